#!/usr/bin/env bash
# The run records and `pressvault-cli status` on a simulated machine: no job,
# a saved job without a run, a failed run, bad arguments, then one press of
# the enclosure's button in the real program and its record afterwards. The
# user's own state folder is never touched.
set -uo pipefail
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
[ -x "$BIN/pressvault-cli" ] && [ -x "$BIN/pressvault-sim" ] || exit 77
export QT_QPA_PLATFORM=offscreen
T=$(mktemp -d)
PV_PID=
cleanup() {
  if [ -n "$PV_PID" ]; then kill "$PV_PID" 2>/dev/null || true; wait "$PV_PID" 2>/dev/null || true; fi
  rm -rf "$T"
}
trap cleanup EXIT
failures=0
case_name=setup

export HOME=$T/home XDG_STATE_HOME=$T/home/state XDG_RUNTIME_DIR=$T/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
SIM=$T/machine
INST=$T/install
RUNS=$SIM/state/runs.tsv
mkdir -p "$T/c/Docs/sub" "$INST"
echo "dear reader" >"$T/c/Docs/sub/one.txt"
printf 'notes' >"$T/c/notes.txt"
"$BIN/pressvault-sim" init "$SIM" --system-root "$T/c" >/dev/null || fail "init"
"$BIN/pressvault-sim" add-enclosure "$SIM" --family 1 --letters E >/dev/null || fail "enclosure"
DEST=$SIM/drives/E/FilesBackup
CLI=("$BIN/pressvault-cli" --install-folder "$INST" --simulate "$SIM")

# status ARGS...: stdout in $OUT, exit code in $RC.
status() { OUT=$("${CLI[@]}" status "$@" 2>"$T/status.err"); RC=$?; }
value() { printf '%s\n' "$OUT" | awk -F '\t' -v k="$1" '$1 == k { print substr($0, length(k) + 2) }'; }
expect() { [ "$(value "$1")" = "$2" ] || fail "$1 is '$(value "$1")', want '$2'"; }

case_name=no_job
status
[ "$RC" = 1 ] || fail "exit $RC, want 1"
expect job none
expect target none
expect style none
expect serial none
expect lastRun none
expect lastOutcome none
expect lastComplete never
[ "$(printf '%s\n' "$OUT" | cut -f1 | tr '\n' ' ')" = \
  "job target style serial lastRun lastOutcome lastMessage lastFiles lastBytes lastSeconds lastComplete " ] ||
  fail "keys: $OUT"

case_name=bad_arguments
for args in "--history" "--history 0" "--history many" "--history 2 3" "--verbose"; do
  # shellcheck disable=SC2086
  status $args
  [ "$RC" = 2 ] || fail "'$args': exit $RC, want 2"
done

case_name=saved_job_no_run
"${CLI[@]}" job write --target "$DEST" "$T/c/Docs" "$T/c/notes.txt" >/dev/null || fail "job write"
status
[ "$RC" = 1 ] || fail "exit $RC, want 1"
expect job "$INST/path.txt"
expect target "$DEST"
[ "$(value source | tr '\n' ' ')" = "$T/c/Docs $T/c/notes.txt " ] || fail "sources: $(value source)"
expect lastRun none
[ ! -e "$RUNS" ] || fail "a record without a run"

case_name=failed_run
"${CLI[@]}" job write --target "$DEST" "$T/c/notes.txt" >/dev/null || fail "job write"
"${CLI[@]}" run --new-job >/dev/null 2>&1 && fail "a job of files only ran in Copy style"
status
[ "$RC" = 1 ] || fail "exit $RC, want 1"
expect lastOutcome failed
expect lastMessage "Copy Fail: The copy cannot complete! Please check your source folder!"
expect lastComplete never
[ "$(stat -c %a "$SIM/state")" = 700 ] || fail "state folder mode $(stat -c %a "$SIM/state")"
[ "$(end_records "$RUNS" | cut -f3,4,6)" = $'cli\tcopy\tfailed' ] || fail "record: $(cat "$RUNS")"
# Each run writes its start first; the end's record has the same start time.
[ "$(cut -f1,3,6 "$RUNS" | head -1)" = "$(end_records "$RUNS" | cut -f1,3 | head -1)"$'\tstarted' ] ||
  fail "no start before the end: $(cat "$RUNS")"

case_name=refused_run
"${CLI[@]}" job write --target "$DEST" "$T/c/Docs" >/dev/null || fail "job write"
# Without --new-job and without a marker file the volume check refuses (the
# job written above recorded its disk in the marker file).
rm "$INST/SerailNo.txt"
"${CLI[@]}" run >/dev/null 2>&1 && fail "ran without a marker"
status
[ "$RC" = 1 ] || fail "exit $RC, want 1"
expect lastOutcome refused
expect lastMessage "Different Volume: The volume with last setting is different!"
# A completed run for the marker file, so the window's press passes the check.
"${CLI[@]}" run --new-job >/dev/null 2>&1 || fail "run --new-job"
rm -rf "$DEST"

case_name=button_press
if [ ! -x "$BIN/pressvault" ]; then
  echo "no window program; skipping the press" >&2
else
  before=$(end_records "$RUNS" | wc -l)
  # With a message log the window answers its message boxes at once.
  PRESSVAULT_MESSAGE_LOG=$T/messages.log "$BIN/pressvault" --simulate "$SIM" --install-folder "$INST" \
    2>"$T/gui.err" &
  PV_PID=$!
  # Presses during the warm-up ticks are ignored: press until a run started.
  for _ in $(seq 40); do
    [ -d "$DEST" ] && break
    kill -0 "$PV_PID" 2>/dev/null || { fail "the program ended: $(cat "$T/gui.err")"; break; }
    "$BIN/pressvault-sim" press "$SIM" E >/dev/null
    for _ in 1 2 3 4 5; do [ -d "$DEST" ] && break; sleep 0.2; done
  done
  [ -d "$DEST" ] || fail "no run started"
  for _ in $(seq 150); do
    [ "$(end_records "$RUNS" | wc -l)" -gt "$before" ] && break
    sleep 0.2
  done
  status
  [ "$RC" = 0 ] || fail "exit $RC, want 0: $OUT"
  expect lastOutcome complete
  expect lastMessage "Information: Copy complete!"
  expect lastFiles 1
  expect lastBytes 12
  expect style copy
  [ "$(value lastComplete)" = "$(value lastRun)" ] || fail "lastComplete $(value lastComplete)"
  [[ "$(value lastRun)" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}$ ]] ||
    fail "start time $(value lastRun)"
  status --history 1
  [ "$RC" = 0 ] || fail "history exit $RC"
  [ "$(printf '%s\n' "$OUT" | cut -f3,4,5,6)" = $'button\tcopy\t'"$DEST"$'\tcomplete' ] ||
    fail "record: $OUT"
  cmp "$T/c/Docs/sub/one.txt" "$DEST/Docs/sub/one.txt" || fail "not backed up"
fi

case_name=history
status --history 2
[ "$OUT" = "$(tail -n 2 "$RUNS")" ] || fail "history: $OUT"
status --history 100
[ "$(printf '%s\n' "$OUT" | wc -l)" = "$(wc -l <"$RUNS")" ] || fail "all records: $OUT"

case_name=killed_run
# A run killed outright is the last run: started, never ended; the last
# complete one stays what it was.
status
complete_before=$(value lastComplete)
[ "$complete_before" != never ] || fail "no complete run before"
"${CLI[@]}" job write --target "$DEST" "$T/c/Docs" >/dev/null || fail "job write"
head -c 64M /dev/zero >"$T/c/Docs/big.bin"
# The final animation of 64 MiB takes seconds: time to kill the run in it.
"${CLI[@]}" run --animate >/dev/null 2>&1 &
RUN_PID=$!
started_lines() { grep -c $'\tstarted\t' "$RUNS"; }
starts_before=$(started_lines)
more_starts() { [ "$(started_lines)" -gt "$starts_before" ]; }
wait_for 30 more_starts || fail "no start line"
kill -KILL "$RUN_PID"
wait "$RUN_PID" 2>/dev/null
rm "$T/c/Docs/big.bin"
status
[ "$RC" = 1 ] || fail "exit $RC, want 1"
expect lastOutcome started
expect lastMessage ""
expect lastComplete "$complete_before"

case_name=torn_line
# A record cut short (a writer killed in the middle of it): the next run's
# record is a line of its own.
printf '2026-12-18T18:02:05+01:00\t\tcli\tco' >>"$RUNS"
"${CLI[@]}" run >/dev/null 2>&1 || fail "run"
status
expect lastOutcome complete
[ "$(tail -n 1 "$RUNS" | cut -f3,6)" = $'cli\tcomplete' ] || fail "last line: $(tail -n 1 "$RUNS")"

case_name=pipe_in_place
# A pipe in the records' place holds nothing up.
mv "$RUNS" "$T/runs.kept"
mkfifo "$RUNS"
OUT=$(timeout 20 "${CLI[@]}" status 2>"$T/status.err"); RC=$?
[ "$RC" = 1 ] || fail "exit $RC, want 1 (124: it waited on the pipe)"
grep -qF "cannot read $RUNS" "$T/status.err" || fail "stderr: $(cat "$T/status.err")"
OUT=$(timeout 20 "${CLI[@]}" status --history 3 2>/dev/null); RC=$?
[ "$RC" = 1 ] || fail "--history: exit $RC, want 1"
rm "$RUNS"
mv "$T/runs.kept" "$RUNS"

case_name=own_state_untouched
[ ! -e "$XDG_STATE_HOME" ] || fail "made $XDG_STATE_HOME"
[ -z "$(find "$HOME" -name 'runs.tsv' | head -1)" ] || fail "a record below HOME: $(find "$HOME" -name runs.tsv)"

[ "$failures" = 0 ] || exit 1
echo ok
