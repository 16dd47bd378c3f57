#!/usr/bin/env bash
# Opens the real program in demo mode on a virtual X display (Xvfb, started
# here) and saves a picture of the screen as a build artefact.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
OUT_DIR=${PRESSVAULT_ARTIFACT_DIR:-$PWD}
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v import >/dev/null || skip "ImageMagick's import is not installed"

T=$(mktemp -d)
XVFB_PID=
PV_PID=
cleanup() {
  for pid in $PV_PID $XVFB_PID; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$T"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1640x640x24 -nolisten tcp 3>"$T/display" 2>"$T/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 50); do [ -s "$T/display" ] && break; sleep 0.1; done
[ -s "$T/display" ] || skip "Xvfb did not start"
export DISPLAY=":$(head -n1 "$T/display")"

# A home folder with a few folders to show in the source tree.
mkdir -p "$T/home"/{Documents,Music,Pictures,Projects} "$T/run"
chmod 700 "$T/run"
HOME=$T/home XDG_DATA_HOME=$T/data XDG_RUNTIME_DIR=$T/run QT_QPA_PLATFORM=xcb \
  PRESSVAULT_MESSAGE_LOG=$T/messages.log "$BIN/pressvault" --demo 2>"$T/stderr" &
PV_PID=$!

# Both windows are up when the screen shows their titles' windows.
for _ in $(seq 100); do
  kill -0 "$PV_PID" 2>/dev/null || fail_now "the program ended: $(cat "$T/stderr")"
  if command -v xwininfo >/dev/null; then
    tree=$(xwininfo -root -tree 2>/dev/null || true)
    grep -q '"Pressvault"' <<<"$tree" && grep -q '"Simulated enclosure"' <<<"$tree" && break
  elif [ -d "$T/data/pressvault/demo" ]; then
    break
  fi
  sleep 0.1
done
sleep 1  # let both windows paint once

mkdir -p "$OUT_DIR"
SHOT=$OUT_DIR/gui_demo.png
import -window root "$SHOT"
[ -s "$SHOT" ] || fail_now "no screenshot"
colours=$(identify -format %k "$SHOT")
[ "$colours" -gt 50 ] || fail_now "the screenshot is nearly blank ($colours colours)"
[ ! -s "$T/messages.log" ] || fail_now "unexpected messages: $(cat "$T/messages.log")"
echo "ok: $SHOT"
