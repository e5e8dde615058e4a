#!/bin/sh
# The kavo package installed as a user installs it, into a fresh virtual environment that
# sees the system's packages (pytest is Debian's python3-pytest), then its tests.
#   run.sh PYTHON PACKAGE_DIR BUILD_DIR WORKDIR
# PYTHON is Debian's python3; BUILD_DIR the build whose libraries the wheel carries.
set -eu
python=$1 package=$2 build=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
"$python" -m venv --system-site-packages "$work/venv"
KAVO_BUILD_DIR=$build "$work/venv/bin/pip" install --no-index --quiet --disable-pip-version-check "$package"
cd "$work"
exec "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$package/tests"
