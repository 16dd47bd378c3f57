#!/usr/bin/env bash
# The demo on a virtual X display (Xvfb, with openbox when it is installed),
# on a session bus of its own where python-dbusmock plays the desktop's
# notification service. A press of the simulated enclosure's button runs the
# saved job; a notification arrives naming the outcome, the backup folder and
# the figures, with "Open backup folder" and "Eject disk"; choosing "Eject
# disk" ejects the disk, which detaches the simulated enclosure. Saves
# gui_after_run.png, the screen once the notification has come.
set -uo pipefail
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
OUT_DIR=${PRESSVAULT_ARTIFACT_DIR:-$PWD}
for tool in Xvfb dbus-daemon gdbus import; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || skip "python3-dbusmock is not installed"

T=$(mktemp -d)
PIDS=()
BUS_PID=
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT
mkdir -p "$OUT_DIR" "$T/home" "$T/run"
chmod 700 "$T/run"
case_name=setup

Xvfb -displayfd 3 -screen 0 1640x640x24 -nolisten tcp 3>"$T/display" 2>"$T/xvfb.log" &
PIDS+=($!)
wait_for 5 test -s "$T/display" || skip "Xvfb did not start"
export DISPLAY=":$(head -n1 "$T/display")"
if command -v openbox >/dev/null; then
  openbox --sm-disable >"$T/openbox.log" 2>&1 &
  PIDS+=($!)
  wait_for 10 sh -c 'xprop -root _OB_THEME 2>/dev/null | grep -q ='
fi

{ read -r DBUS_SESSION_BUS_ADDRESS; read -r BUS_PID; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || skip "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS
/usr/bin/python3 -m dbusmock --session -t notification_daemon -l "$T/notifications.log" &
PIDS+=($!)
gdbus wait --session --timeout 15 org.freedesktop.Notifications || fail_now "the notification service did not start"

export HOME=$T/home XDG_DATA_HOME=$T/data XDG_CONFIG_HOME=$T/config XDG_RUNTIME_DIR=$T/run
LOG=$T/messages.log
QT_QPA_PLATFORM=xcb PRESSVAULT_MESSAGE_LOG="$LOG" "$BIN/pressvault" --demo 2>"$T/stderr" &
PV=$!
PIDS+=($PV)
DEMO=$XDG_DATA_HOME/pressvault/demo
root_of() { awk -v s="[drive $1]" '$0 == s { d = 1 } d && /^root = / { print $3; exit }' "$DEMO/machine.txt" 2>/dev/null; }
# The machine is made step by step; it is whole once its enclosure's drive is in.
has_drive_e() { [ -n "$(root_of E)" ]; }
wait_for 20 has_drive_e || fail_now "the demo machine was not made: $(cat "$T/stderr")"
C=$(root_of C)
E=$(root_of E)
TARGET=${E}FilesBackup
SOURCE=$(find "$C" -mindepth 1 -maxdepth 1 -type d | sort | head -n1)
[ -d "$SOURCE" ] || fail_now "the demo's sample home holds no folder: $C"
"$BIN/pressvault-cli" --simulate "$DEMO" --install-folder "$DEMO/install" job write \
  --target "$TARGET" "$SOURCE" >/dev/null 2>"$T/job.err" || fail_now "job write: $(cat "$T/job.err")"

case_name=notification
# A press is seen once the enclosure's warm-up is over; one during it is
# taken by the warm-up, so the button is pressed until a run is recorded.
RUNS=$DEMO/state/runs.tsv
for _ in $(seq 20); do
  kill -0 "$PV" 2>/dev/null || fail_now "the program ended: $(cat "$T/stderr")"
  "$BIN/pressvault-sim" press "$DEMO" E >/dev/null
  wait_for 3 test -s "$RUNS" && break
done
wait_for 20 grep -q "^[0-9.]* Notify " "$T/notifications.log" ||
  fail_now "no notification: runs $(cat "$RUNS" 2>/dev/null), messages $(cat "$LOG" 2>/dev/null)"
# The log keeps the call's arguments as they came, line feeds of the body too.
notice=$(tr '\n' ' ' <"$T/notifications.log")
[[ $notice == *'"Pressvault" 0 "pressvault" "Backup complete" "'"$TARGET"* ]] || fail "notice: $notice"
[[ $notice == *' files, '* || $notice == *' file, '* ]] || fail "no figures: $notice"
[[ $notice == *'["open", "Open backup folder", "eject", "Eject disk"]'* ]] || fail "actions: $notice"
grep -qx $'Information\tCopy complete!' "$LOG" || fail "messages: $(cat "$LOG")"
sleep 0.5
import -window root "$OUT_DIR/gui_after_run.png" || fail "no screenshot"

case_name=eject_from_the_notification
# The run's notice is the service's first, id 1.
gdbus call --session -d org.freedesktop.Notifications -o /org/freedesktop/Notifications \
  -m org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.Notifications ActionInvoked us \
  "[<uint32 1>, <'eject'>]" >/dev/null || fail_now "the action was not sent"
wait_for 20 sh -c "'$BIN/pressvault-sim' status '$DEMO' | grep -q '^enclosure 1 .* attached no'" ||
  fail "the enclosure is still attached: $("$BIN/pressvault-sim" status "$DEMO" | grep enclosure)"
wait_for 10 grep -q $'^Eject Disk\t.* is ejected and can be unplugged now.$' "$LOG" ||
  fail "messages: $(cat "$LOG")"
kill -0 "$PV" 2>/dev/null || fail "the program ended: $(cat "$T/stderr")"

[ "$failures" = 0 ] && echo "ok: $OUT_DIR/gui_after_run.png"
