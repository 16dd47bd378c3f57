#!/bin/bash
# Every chip family's button, read the family's own way on the simulated
# machine, starts a run under pressvault-cli watch; the key-reporting family
# gets its run notifications, and refuses a value-2 press onto its key drive.
set -u
. "$(dirname "$0")/watch_lib.bash"

mkdir -p "$WORK/c/docs/sub"
echo "one" >"$WORK/c/docs/a.txt"
echo "two" >"$WORK/c/docs/sub/b.txt"

# The trace line each family's poll leaves.
poll_line() {
    case $1 in
    1 | 2) echo "cdb F5 41 50 49 58 F0 00" ;;
    3 | 4) echo "X507GetGPIO" ;;
    5) echo "cdb 3C 01 00 02 00 0C" ;;
    6) echo "JMGetButtonLayout" ;;
    7) echo "cdb FF 41 50 49 58 F0 00" ;;
    8 | 9) echo "Set_Get_GPIO_Index" ;;
    10) echo "JMButtonControl" ;;
    esac
}

# fresh_watch NAME FAMILY: a machine of its own with a saved job, watched.
fresh_watch() {
    M="$WORK/$1"
    INSTALL="$WORK/$1.install"
    LOG="$WORK/$1.log"
    ERR="$WORK/$1.err"
    make_machine "$2"
    save_job "$WORK/c/docs"
    "$SIM" trace "$M" --clear >/dev/null
    start_watch --new-job
    wait_detecting "$(poll_line "$2")"
}

# Each case watches a machine of its own, all at once; a case's output is
# shown when it fails.
family_case() {
    fresh_watch "family$1" "$1"
    "$SIM" press "$M" E >/dev/null
    wait_for 20 log_has "Copy complete!" || fail "family $1: no run after the press"
    same_tree "$WORK/c/docs" "$TARGET/docs" || fail "family $1: docs not copied"
    stop_watch
    # The enclosure that started the run hears of every item and of the end.
    if [ "$1" = 1 ]; then
        notes=$("$SIM" trace "$M" | grep -o 'cdb F5 41 50 49 58 F0 6[0-2]' | awk '{ print $NF }' |
            tr '\n' ' ')
        [ "$notes" = "62 61 " ] || fail "family 1 notifications: '$notes', want '62 61 '"
    fi
}

# A family 7 enclosure that rejects the status command is not asked the
# second command: its press waits until the status command is answered again.
rejecting_case() {
    fresh_watch rejecting 7
    "$SIM" reject-status "$M" E on >/dev/null
    "$SIM" trace "$M" --clear >/dev/null
    "$SIM" press "$M" E >/dev/null
    wait_for 10 polls_seen "cdb FF 41 50 49 58 F0 00" 3 || fail "rejecting family 7 not polled"
    "$SIM" trace "$M" | grep -q 'cdb DF 10' && fail "second command sent after a rejected status"
    [ "$(log_count "Copy complete!")" = 0 ] || fail "rejecting family 7 ran"
    "$SIM" reject-status "$M" E off >/dev/null
    wait_for 20 log_has "Copy complete!" || fail "family 7: no run once the status is answered"
    stop_watch
}

# Value 2 asks for the key; a destination on the key drive is refused.
key_case() {
    fresh_watch key 1
    "$SIM" press "$M" E --value 2 >/dev/null
    wait_for 20 log_has "Key Lost" || fail "value-2 press onto the key drive not refused"
    grep -q -P '^Key Lost\tPlease check your Key!$' "$LOG" || fail "key message: $(cat "$LOG")"
    [ ! -e "$TARGET/docs" ] || fail "copied despite the refused key"
    "$SIM" trace "$M" | grep -q 'cdb F5 41 50 49 58 F0 60' || fail "no failure notification"
    stop_watch
}

# Started without an enclosure, the watcher waits; the first one attached is
# polled, and its press runs.
arrival_case() {
    M="$WORK/arrival"
    INSTALL="$WORK/arrival.install"
    LOG="$WORK/arrival.log"
    ERR="$WORK/arrival.err"
    make_machine 4
    save_job "$WORK/c/docs"
    "$SIM" detach "$M" E >/dev/null
    PRESSVAULT_MESSAGE_LOG="$LOG" "$CLI" --install-folder "$INSTALL" --simulate "$M" \
        watch --new-job 2>"$ERR" &
    WATCH_PID=$!
    wait_for 10 err_has "no backup device" || fail "watch did not start without a device"
    "$SIM" trace "$M" --clear >/dev/null
    "$SIM" attach "$M" E >/dev/null
    wait_for 10 err_has "backup device present" || fail "the arrival was not seen"
    wait_detecting "X507GetGPIO"
    "$SIM" press "$M" E >/dev/null
    wait_for 20 log_has "Copy complete!" || fail "no run after the arrival"
    stop_watch
}

# run_case NAME COMMAND...: in the background, in a subshell of its own.
pids=()
names=()
run_case() {
    local name=$1
    shift
    (
        trap - EXIT
        "$@"
        if [ "$failures" != 0 ]; then
            cat "$ERR" >&2
            exit 1
        fi
    ) >"$WORK/$name.out" 2>&1 &
    pids+=($!)
    names+=("$name")
}

for family in 1 2 3 4 5 6 7 8 9 10; do run_case "family$family" family_case "$family"; done
run_case rejecting rejecting_case
run_case key key_case
run_case arrival arrival_case
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        failures=$((failures + 1))
        echo "--- ${names[$i]}" >&2
        cat "$WORK/${names[$i]}.out" >&2
    fi
done
[ "$failures" = 0 ]
