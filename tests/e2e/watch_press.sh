#!/bin/bash
# A press of the enclosure's button while pressvault-cli watch runs backs up
# the saved job; a press read by the warm-up ticks after start or after the
# run starts nothing; a later press runs again, checking the destination
# volume; the style option; another disk refused.
set -u
. "$(dirname "$0")/watch_lib.bash"

make_machine 3
mkdir -p "$WORK/c/docs/sub" "$WORK/c/photos"
echo "first file" >"$WORK/c/docs/a.txt"
head -c 300000 /dev/urandom >"$WORK/c/docs/sub/b.bin"
head -c 5000 /dev/urandom >"$WORK/c/photos/p.jpg"
# Enough files that the run lasts a moment.
mkdir -p "$WORK/c/docs/many"
for f in $(seq 1 1500); do echo "$f" >"$WORK/c/docs/many/$f.txt"; done
save_job "$WORK/c/docs" "$WORK/c/photos"
"$SIM" trace "$M" --clear >/dev/null
start_watch --new-job
# A press in the first second after start is read by the warm-up ticks and
# discarded.
"$SIM" press "$M" E >/dev/null
wait_detecting "X507GetGPIO"
"$SIM" status "$M" | grep -q '^enclosure .* press 0 ' || fail "the warm-up did not read the press"

"$SIM" press "$M" E >/dev/null
copy_started() { [ -d "$TARGET/docs" ]; }
wait_for 20 copy_started || fail "the press started no copy"
# Pressed again while the run works: the polls are stopped, and the warm-up
# ticks after the run read the press and discard it.
"$SIM" press "$M" E >/dev/null
wait_for 20 log_has "Copy complete!" || fail "no 'Copy complete!' after the press"

same_tree "$WORK/c/docs" "$TARGET/docs" || fail "docs not copied"
same_tree "$WORK/c/photos" "$TARGET/photos" || fail "photos not copied"
[ -s "$INSTALL/SerailNo.txt" ] || fail "no marker file"
grep -q -P '^Information\tCopy complete!$' "$LOG" || fail "message line: $(cat "$LOG")"

"$SIM" trace "$M" --clear >/dev/null
wait_detecting "X507GetGPIO"
sleep 1
[ "$(log_count "Copy complete!")" = 1 ] || fail "a press during warm-up started a run"
[ "$(wc -l <"$LOG")" = 1 ] || fail "other messages: $(cat "$LOG")"

# After the warm-up the next press runs again; the volume now matches the
# marker file the first run wrote.
echo "changed" >>"$WORK/c/docs/a.txt"
"$SIM" press "$M" E >/dev/null
wait_for 20 log_has "Copy complete!" 2 || fail "no second run"
cmp -s "$WORK/c/docs/a.txt" "$TARGET/docs/a.txt" || fail "second run did not copy the change"

stop_watch

# Started again without --new-job the destination is checked against the
# marker file, which the runs wrote; in Synchronize style a file deleted at
# the source comes back from the backup.
rm "$WORK/c/docs/a.txt"
"$SIM" trace "$M" --clear >/dev/null
start_watch --style sync
wait_detecting "X507GetGPIO"
"$SIM" press "$M" E >/dev/null
wait_for 20 log_has "Copy complete!" 3 || fail "no run in Synchronize style"
cmp -s "$TARGET/docs/a.txt" "$WORK/c/docs/a.txt" || fail "Synchronize did not restore a.txt"
stop_watch
# Each of the three runs left its record, as watch started it.
[ "$(end_records "$M/state/runs.tsv" | cut -f3,4,6 | tr '\t\n' ', ')" = \
  "watch,copy,complete watch,copy,complete watch,sync,complete " ] ||
  fail "run records: $(cat "$M/state/runs.tsv")"

# Another disk in the enclosure's place is refused while the volume is checked.
"$SIM" init "$WORK/other" --system-root "$WORK/c" >/dev/null
"$SIM" add-enclosure "$WORK/other" --family 3 --letters E --serial 0BADF00D >/dev/null
M="$WORK/other"
TARGET=$("$CLI" --simulate "$M" devices | awk -F'\t' '$1 == 4 { print $2 }')FilesBackup
# The job is saved again for this machine's drive, which records the new
# disk; the marker of the disk that got the last backup is put back.
cp "$INSTALL/SerailNo.txt" "$WORK/marker.kept"
save_job "$WORK/c/docs"
cp "$WORK/marker.kept" "$INSTALL/SerailNo.txt"
start_watch
wait_detecting "X507GetGPIO"
"$SIM" press "$M" E >/dev/null
wait_for 20 log_has "Different Volume" || fail "another disk was not refused"
[ ! -e "$TARGET" ] || fail "wrote to another disk"
stop_watch
[ "$failures" = 0 ]
