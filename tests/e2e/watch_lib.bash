# Shared by the watch_*.sh scripts (sourced, not run on its own): a simulated
# machine with one enclosure, a saved job, and pressvault-cli watch running.
. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
SIM="$BIN/pressvault-sim"
CLI="$BIN/pressvault-cli"
[ -x "$SIM" ] && [ -x "$CLI" ] || exit 77
"$CLI" --help | grep -q ' watch ' || exit 77
"$CLI" --help | grep -q ' job ' || exit 77

WORK=$(mktemp -d)
M="$WORK/machine"
INSTALL="$WORK/install"
LOG="$WORK/messages.log"
ERR="$WORK/watch.err"
WATCH_PID=

cleanup() {
    [ -n "$WATCH_PID" ] && kill "$WATCH_PID" 2>/dev/null && wait "$WATCH_PID" 2>/dev/null
    if [ "$failures" != 0 ]; then
        echo "--- watch stderr" >&2
        cat "$ERR" >&2
        echo "--- messages" >&2
        cat "$LOG" >&2 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

log_count() {
    local n
    n=$(grep -c -F -- "$1" "$LOG" 2>/dev/null)
    echo "${n:-0}"
}
log_has() { [ "$(log_count "$1")" -ge "${2:-1}" ]; }
err_has() { grep -q -F -- "$1" "$ERR"; }

# make_machine FAMILY: drive C with the sources, an enclosure with drive E.
make_machine() {
    "$SIM" init "$M" --system-root "$WORK/c" >/dev/null || exit 1
    "$SIM" add-enclosure "$M" --family "$1" --letters E >/dev/null || exit 1
    mkdir -p "$INSTALL"
    E_ROOT=$("$CLI" --simulate "$M" devices | awk -F'\t' '$1 == 4 { print $2 }')
    [ -n "$E_ROOT" ] || { echo "no drive E" >&2; exit 1; }
    TARGET="${E_ROOT}FilesBackup"
}

save_job() {
    "$CLI" --install-folder "$INSTALL" --simulate "$M" job write --target "$TARGET" "$@" >/dev/null ||
        { echo "job write failed" >&2; exit 1; }
}

start_watch() {
    PRESSVAULT_MESSAGE_LOG="$LOG" "$CLI" --install-folder "$INSTALL" --simulate "$M" \
        watch "$@" 2>"$ERR" &
    WATCH_PID=$!
    wait_for 10 err_has "backup device present" || fail "watch did not find the enclosure"
}

# stop_watch: SIGTERM; the watcher ends by it (143), after a run at work has
# stopped at its next file.
stop_watch() {
    kill -TERM "$WATCH_PID"
    local rc=0
    wait "$WATCH_PID" || rc=$?
    WATCH_PID=
    [ "$rc" = 143 ] || fail "watch ended with $rc, want 143"
}

# polls_seen PATTERN N: the trace shows at least N lines of the poll.
polls_seen() { [ "$("$SIM" trace "$M" | grep -c -F -- "$1")" -ge "$2" ]; }

# wait_detecting PATTERN: the two warm-up ticks have passed since the trace
# was cleared and the watcher polls in the detecting pass.
wait_detecting() {
    wait_for 10 polls_seen "$1" 3 || fail "the watcher does not poll"
}

# same_tree SOURCE COPY: every file of SOURCE is in COPY with the same bytes.
same_tree() {
    diff -r "$1" "$2" >/dev/null
}
