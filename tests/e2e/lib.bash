# Shared by the e2e scripts (sourced, not run on its own; the name does not end
# in .sh, so it is not taken for a test).
#
# A script either checks on after a failed check and ends with
# `[ "$failures" = 0 ]` (fail), or stops at the first one when what follows
# depends on it (fail_now). Either way the script's EXIT trap cleans up.

failures=0

# fail MESSAGE...: reports a failed check and goes on. The report names
# $case_name when the script sets it.
fail() {
    if [ -n "${case_name:-}" ]; then
        echo "FAIL [$case_name]: $*" >&2
    else
        echo "FAIL: $*" >&2
    fi
    failures=$((failures + 1))
}

# fail_now MESSAGE...: reports a failed check and ends the script.
fail_now() {
    fail "$@"
    exit 1
}

# skip REASON...: ends the script as skipped (CTest's SKIP_RETURN_CODE).
skip() {
    echo "skipped: $*"
    exit 77
}

# end_records FILE: the run records of FILE that tell how a run ended,
# without the line each run writes as it begins (outcome "started").
end_records() { awk -F'\t' '$6 != "started"' "$1" 2>/dev/null; }

# wait_for SECONDS COMMAND...: true as soon as the command succeeds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}
