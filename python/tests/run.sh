#!/bin/sh
# The kavo package installed as a user installs it, into a fresh virtual environment that
# sees the system's packages (pytest is Debian's python3-pytest), then its tests.
#   run.sh PYTHON PACKAGE_DIR BUILD_DIR WORKDIR [CORPUS]
# PYTHON is Debian's python3; BUILD_DIR the build whose libraries the wheel carries and whose
# kavo the pages are compared with; CORPUS a folder of DOCX files to sample as well.
set -eu
python=$1 package=$2 build=$3 work=$4
export KAVO_COMMAND="$build/kavo" KAVO_CORPUS="${5:-}"
rm -rf "$work" && mkdir -p "$work"
"$python" -m venv --system-site-packages "$work/venv"
KAVO_BUILD_DIR=$build "$work/venv/bin/pip" install --no-index --quiet --disable-pip-version-check "$package"
cd "$work"
exec "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$package/tests"
