#!/bin/sh
# Runs a test program as an ordinary user, for the cases that need permissions to be enforced:
# the super-user is never refused. Started by root, it copies the program and the libraries it
# loads from outside the system folders into a fresh folder owned by user and group 65534, and
# runs it there through setpriv, with TMPDIR inside that folder; the build tree need not be
# readable by that user. Started by anyone else, it runs the program as it is.
#   run_unprivileged.sh PROGRAM [ARGUMENT...]
set -eu
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kavo-unprivileged-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$program" "$work/"
ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }' | while read -r lib; do
    case "$lib" in
        /lib/* | /lib64/* | /usr/*) ;;
        *) cp "$lib" "$work/" ;;
    esac
done
mkdir "$work/tmp"
chown -R 65534:65534 "$work"

# A coverage build writes its profile where the user may write, and it is fetched from there.
profile_dir=
if [ -n "${LLVM_PROFILE_FILE:-}" ]; then
    profile_dir=$(dirname "$LLVM_PROFILE_FILE")
    LLVM_PROFILE_FILE="$work/tmp/unprivileged-%p.profraw"
    export LLVM_PROFILE_FILE
fi

status=0
(cd "$work" && TMPDIR="$work/tmp" HOME="$work/tmp" LD_LIBRARY_PATH="$work" \
    setpriv --reuid=65534 --regid=65534 --clear-groups "./$(basename "$program")" "$@") || status=$?
if [ -n "$profile_dir" ]; then
    cp "$work"/tmp/*.profraw "$profile_dir/" 2>/dev/null || true
fi
exit $status
