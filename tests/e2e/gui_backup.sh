#!/usr/bin/env bash
# The real program on the offscreen platform with a simulated machine: a saved
# job, a press of the enclosure's button, the backup, the marker file,
# "Copy complete!" and the enclosure's protocol trace; then a second copy of
# the program ends at once.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
export QT_QPA_PLATFORM=offscreen
T=$(mktemp -d)
PV_PID=
# A failed run shows the messages the program wrote.
cleanup() {
  local status=$?
  [ "$status" = 0 ] || cat "$T/messages.log" >&2 2>/dev/null || true
  if [ -n "$PV_PID" ]; then kill "$PV_PID" 2>/dev/null || true; wait "$PV_PID" 2>/dev/null || true; fi
  rm -rf "$T"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$T/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export PRESSVAULT_MESSAGE_LOG=$T/messages.log
SIM=$T/machine
INST=$T/install
mkdir -p "$T/c/Docs/Letters" "$INST"
echo "dear reader" > "$T/c/Docs/Letters/one.txt"
head -c 300000 /dev/urandom > "$T/c/Docs/photo.bin"

"$BIN/pressvault-sim" init "$SIM" --system-root "$T/c" >/dev/null
"$BIN/pressvault-sim" add-enclosure "$SIM" --family 1 --letters E >/dev/null
DEST=$SIM/drives/E/FilesBackup
CLI=("$BIN/pressvault-cli" --install-folder "$INST" --simulate "$SIM")
"${CLI[@]}" job write --target "$DEST" "$T/c/Docs" >/dev/null
# After a restart the destination volume must match the marker file of an
# earlier run, which the terminal makes here; the window's run rewrites it.
PRESSVAULT_MESSAGE_LOG= "${CLI[@]}" run --new-job >/dev/null 2>&1 || fail_now "first run failed"
rm -rf "$DEST"
touch -d "2001-01-01" "$INST/SerailNo.txt"

"$BIN/pressvault" --simulate "$SIM" --install-folder "$INST" 2>"$T/stderr" &
PV_PID=$!

# Presses during the two warm-up ticks are taken and ignored, so press until
# a run has started (it creates the destination folder first).
started=0
for _ in $(seq 40); do
  kill -0 "$PV_PID" 2>/dev/null || fail_now "the program ended: $(cat "$T/stderr")"
  if [ -d "$DEST" ]; then started=1; break; fi
  "$BIN/pressvault-sim" press "$SIM" E >/dev/null
  for _ in 1 2 3 4 5; do [ -d "$DEST" ] && break; sleep 0.2; done
done
[ "$started" = 1 ] || fail_now "no run started"

for _ in $(seq 300); do
  grep -q $'^Information\tCopy complete!$' "$T/messages.log" 2>/dev/null && break
  sleep 0.2
done
grep -q $'^Information\tCopy complete!$' "$T/messages.log" || fail_now "no Copy complete!"
cmp "$T/c/Docs/Letters/one.txt" "$DEST/Docs/Letters/one.txt" || fail_now "letter not backed up"
cmp "$T/c/Docs/photo.bin" "$DEST/Docs/photo.bin" || fail_now "photo not backed up"
[ "$(stat -c %Y "$INST/SerailNo.txt")" -gt "$(date -d 2001-01-02 +%s)" ] || fail_now "marker file not written"
"$BIN/pressvault-sim" trace "$SIM" | grep -q . || fail_now "no protocol trace"
[ "$(wc -l < "$T/messages.log")" = 1 ] || fail_now "unexpected messages"

# A second copy asks the first to show its window and ends at once.
start=$(date +%s)
timeout 20 "$BIN/pressvault" --simulate "$SIM" --install-folder "$INST" || fail_now "second copy failed"
# It ends by itself (timeout would end it with 124); a busy machine may take
# some seconds to start it.
[ $(( $(date +%s) - start )) -le 15 ] || fail_now "second copy took too long"
kill -0 "$PV_PID" 2>/dev/null || fail_now "the first copy ended"
echo "ok"
