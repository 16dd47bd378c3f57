#!/bin/bash
# Detaching the enclosure during a long run ends the run with no message and
# nothing corrupted. Attached again, a SIGTERM during the next press's run
# stops it at its next file: recorded as interrupted, every file whole, and
# the watcher ends by the signal; a later run completes the backup.
set -u
. "$(dirname "$0")/watch_lib.bash"

make_machine 5
POLL="3C 01 00 02 00 0C"
for d in $(seq 1 100); do
    mkdir -p "$WORK/c/data/d$d"
    for f in $(seq 1 100); do echo "folder $d file $f" >"$WORK/c/data/d$d/f$f"; done
done
save_job "$WORK/c/data"
# The job's disk as job write recorded it; a broken run changes nothing of it.
cp "$INSTALL/SerailNo.txt" "$WORK/marker.saved"
target_files() { find "$TARGET" -type f 2>/dev/null | wc -l; }
# More files at the destination than before the press.
copy_started() { [ "$(target_files)" -gt "$before" ]; }
before=0

"$SIM" trace "$M" --clear >/dev/null
start_watch --new-job
wait_detecting "$POLL"
"$SIM" press "$M" E >/dev/null
wait_for 20 copy_started || fail "the press started no copy"
"$SIM" detach "$M" E >/dev/null
wait_for 10 err_has "no backup device" || fail "the watcher did not see the removal"
stop_watch

copied=$(cd "$TARGET" && find . -type f | wc -l)
echo "copied $copied files before the removal" >&2
[ "$copied" -lt 10000 ] || fail "the run did not stop ($copied files copied)"
[ ! -s "$LOG" ] || fail "messages after the removal: $(cat "$LOG")"
cmp -s "$INSTALL/SerailNo.txt" "$WORK/marker.saved" || fail "marker file written by a broken run"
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
before=$(target_files)
"$SIM" press "$M" E >/dev/null
wait_for 20 copy_started || fail "no run after attaching again"
# SIGTERM in the middle of a run: it stops at its next file, then the watcher.
stop_watch
log_has "Copy complete!" && fail "the run went on to its end"
log_has "Backup Interrupted	The backup into $TARGET was stopped by SIGTERM" ||
    fail "no word of the interruption"
[ "$(end_records "$M/state/runs.tsv" | tail -n 1 | cut -f3,6)" = $'watch\tinterrupted' ] ||
    fail "record: $(tail -n 2 "$M/state/runs.tsv")"
diff -rq "$WORK/c/data" "$TARGET/data" | grep -v "^Only in $WORK/c/data" >"$WORK/bad"
[ ! -s "$WORK/bad" ] || fail "damaged files after the stop: $(head -3 "$WORK/bad")"

"$SIM" trace "$M" --clear >/dev/null
start_watch --new-job
wait_detecting "$POLL"
"$SIM" press "$M" E >/dev/null
wait_for 60 log_has "Copy complete!" || fail "no complete run after the interrupted one"
stop_watch
same_tree "$WORK/c/data" "$TARGET/data" || fail "the last run left the copy incomplete"
[ "$failures" = 0 ]
