# The shell tests' one helper, sourced by each: `check WHAT COMMAND...` runs COMMAND and says
# "ok: WHAT" or "FAILED: WHAT"; a failure sets $failed, which the script exits with.
failed=0
check() {
    what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
