#!/bin/bash
# Detaching the enclosure during a long run ends the run with no message and
# nothing corrupted; SIGTERM waits for the run's end. Attached again, the next
# press completes the backup.
set -u
. "$(dirname "$0")/watch_lib.bash"

make_machine 5
POLL="3C 01 00 02 00 0C"
for d in $(seq 1 100); do
    mkdir -p "$WORK/c/data/d$d"
    for f in $(seq 1 200); do echo "folder $d file $f" >"$WORK/c/data/d$d/f$f"; done
done
save_job "$WORK/c/data"

"$SIM" trace "$M" --clear >/dev/null
start_watch --new-job
wait_detecting "$POLL"
"$SIM" press "$M" E >/dev/null
copy_started() { [ -n "$(find "$TARGET" -type f -print -quit 2>/dev/null)" ]; }
wait_for 20 copy_started || fail "the press started no copy"
"$SIM" detach "$M" E >/dev/null
wait_for 10 err_has "no backup device" || fail "the watcher did not see the removal"
stop_watch

copied=$(cd "$TARGET" && find . -type f | wc -l)
echo "copied $copied files before the removal" >&2
[ "$copied" -lt 20000 ] || fail "the run did not stop ($copied files copied)"
[ ! -s "$LOG" ] || fail "messages after the removal: $(cat "$LOG")"
[ ! -e "$INSTALL/SerailNo.txt" ] || fail "marker file written by a broken run"
# Every file at the destination is a whole copy of its source; nothing else
# is there.
(cd "$TARGET" && find . -type f) | while read -r f; do
    cmp -s "$WORK/c/$f" "$TARGET/$f" || echo "$f"
done >"$WORK/bad"
[ ! -s "$WORK/bad" ] || fail "damaged or foreign files: $(head -3 "$WORK/bad")"

"$SIM" attach "$M" E >/dev/null
"$SIM" trace "$M" --clear >/dev/null
start_watch --new-job
wait_detecting "$POLL"
"$SIM" press "$M" E >/dev/null
wait_for 60 log_has "Copy complete!" || fail "no 'Copy complete!' after attaching again"
same_tree "$WORK/c/data" "$TARGET/data" || fail "the second run left the copy incomplete"
stop_watch
[ "$failures" = 0 ]
