"""The build backend of the kavo package (PEP 517), so that `pip install ./python` needs no
index: a wheel is a zip file of the package, its metadata and a list of its files.

The converter's shared libraries go into the wheel (kavo/_lib/) when a build of the
repository has them: the folder KAVO_BUILD_DIR names, else ../build/linux beside this
package. The wheel is then for this platform. Without them it is a pure one, and the package
loads lib_kavo_docx2html.so.0 as the system's loader finds it (an installed kavo)."""

import base64
import csv
import hashlib
import io
import os
import sysconfig
import tomllib
import zipfile

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The libraries, each under its soname, in the order the package loads them.
LIBRARIES = [
    ("companion", "lib_zlib.so.0"),
    ("", "lib_kavo.so.0"),
    ("", "lib_kavo_docx2html.so.0"),
]


def _project():
    with open(os.path.join(HERE, "pyproject.toml"), "rb") as f:
        return tomllib.load(f)["project"]


def _libraries():
    """(path in the build, name in the wheel) of each library, or [] when a build lacks one."""
    build = os.environ.get("KAVO_BUILD_DIR") or os.path.join(HERE, "..", "build", "linux")
    found = []
    for folder, name in LIBRARIES:
        path = os.path.join(build, folder, name)
        if not os.path.isfile(path):
            return []
        found.append((os.path.realpath(path), "kavo/_lib/" + name))
    return found


def _metadata(project):
    return (
        "Metadata-Version: 2.1\n"
        f"Name: {project['name']}\n"
        f"Version: {project['version']}\n"
        f"Summary: {project['description']}\n"
        f"Requires-Python: {project['requires-python']}\n"
    )


def _tag(libraries):
    if not libraries:
        return "py3-none-any"
    return "py3-none-" + sysconfig.get_platform().replace("-", "_").replace(".", "_")


def _files(libraries):
    """(name in the wheel, bytes) of the package's own files."""
    package = os.path.join(HERE, "kavo")
    for name in sorted(os.listdir(package)):
        if name.endswith(".py"):
            with open(os.path.join(package, name), "rb") as f:
                yield "kavo/" + name, f.read()
    for path, name in libraries:
        with open(path, "rb") as f:
            yield name, f.read()


def _record_hash(data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
    return "sha256=" + digest.decode("ascii")


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    libraries = _libraries()
    tag = _tag(libraries)
    dist_info = f"{project['name']}-{project['version']}.dist-info"
    wheel_name = f"{project['name']}-{project['version']}-{tag}.whl"
    entries = list(_files(libraries))
    entries.append((dist_info + "/METADATA", _metadata(project).encode()))
    entries.append((dist_info + "/WHEEL", (
        "Wheel-Version: 1.0\nGenerator: kavo_build\n"
        f"Root-Is-Purelib: {'false' if libraries else 'true'}\nTag: {tag}\n").encode()))
    entries.append((dist_info + "/top_level.txt", b"kavo\n"))
    record = io.StringIO()
    writer = csv.writer(record, lineterminator="\n")
    for name, data in entries:
        writer.writerow([name, _record_hash(data), len(data)])
    writer.writerow([dist_info + "/RECORD", "", ""])
    entries.append((dist_info + "/RECORD", record.getvalue().encode()))
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.external_attr = (0o755 if name.endswith(".so.0") else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    raise NotImplementedError("kavo is installed from its repository: pip install ./python")
