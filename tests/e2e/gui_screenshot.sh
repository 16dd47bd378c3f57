#!/usr/bin/env bash
# Opens the real program in demo mode on a virtual X display (Xvfb, started
# here, with the openbox window manager when it is installed, so that title
# bars show) and saves pictures of the screen as build artefacts:
#   gui_demo.png         the desktop's own colours
#   gui_demo_dark.png    a dark colour scheme (qt6ct's "darker"), when qt6ct is installed
#   gui_demo_scale2.png  QT_SCALE_FACTOR=2 on 1280x1024
#   gui_demo_1920x1080_scale2.png, gui_demo_1280x720_scale2.png  QT_SCALE_FACTOR=2
#   gui_demo_1280x720.png  a 1280x720 screen at scale 1
# Each time both windows must lie whole inside the screen, title bars
# included, and the "Simulated enclosure" window must not cover the main
# window; under the dark scheme the main window must stay light (it draws its
# own picture) while the enclosure window follows the desktop and turns dark.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
OUT_DIR=${PRESSVAULT_ARTIFACT_DIR:-$PWD}
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v import >/dev/null || skip "ImageMagick's import is not installed"
command -v xwininfo >/dev/null || skip "xwininfo is not installed"

T=$(mktemp -d)
PIDS=()
stop_all() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  PIDS=()
}
cleanup() { stop_all; rm -rf "$T"; }
trap cleanup EXIT
mkdir -p "$OUT_DIR"

# The mapped top-level window of that title (hidden dialogs may share it).
window_id() {
  local id
  for id in $(xwininfo -root -tree | grep -F "\"$1\": (\"pressvault\"" | awk '{print $1}'); do
    xwininfo -id "$id" | grep -q "Map State: IsViewable" && { echo "$id"; return 0; }
  done
  return 1
}

# Geometry of a top-level window by title: "X Y W H" of its frame's contents.
window_geometry() {
  local id
  id=$(window_id "$1")
  [ -n "$id" ] || return 1
  xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

# The same with the window manager's frame (title bar and borders) around it.
frame_geometry() {
  local id extents l=0 r=0 t=0 b=0
  id=$(window_id "$1")
  [ -n "$id" ] || return 1
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] && IFS=, read -r l r t b <<<"$extents"
  read -r x y w h <<<"$(window_geometry "$1")"
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}

# inside "X Y W H" SW SH: the rectangle lies within the screen.
inside() {
  read -r x y w h <<<"$1"
  ((x >= 0 && y >= 0 && x + w <= $2 && y + h <= $3))
}

# apart "X Y W H" "X Y W H": the two rectangles do not overlap.
apart() {
  read -r ax ay aw ah <<<"$1"
  read -r bx by bw bh <<<"$2"
  ((ax + aw <= bx || bx + bw <= ax || ay + ah <= by || by + bh <= ay))
}

# The mean lightness (0..1) of a rectangle of a picture.
lightness() { convert "$1" -crop "$4x$5+$2+$3" -colorspace Gray -format "%[fx:mean]" info:; }

# shoot NAME SCREEN [VAR=VALUE...]: one session, one picture.
shoot() {
  local name=$1 screen=$2
  shift 2
  local dir=$T/$name
  mkdir -p "$dir/home"/{Documents,Music,Pictures,Projects} "$dir/run"
  chmod 700 "$dir/run"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  PIDS+=($!)
  for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
  [ -s "$dir/display" ] || skip "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$dir/display")"
  if command -v openbox >/dev/null; then
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    PIDS+=($!)
    # Up once it has loaded its theme: a window mapped earlier in its start-up
    # may never be managed.
    for _ in $(seq 100); do xprop -root _OB_THEME 2>/dev/null | grep -q '=' && break; sleep 0.1; done
  fi
  env HOME="$dir/home" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" \
    XDG_RUNTIME_DIR="$dir/run" QT_QPA_PLATFORM=xcb PRESSVAULT_MESSAGE_LOG="$dir/messages.log" "$@" \
    "$BIN/pressvault" --demo 2>"$dir/stderr" &
  local pv=$!
  PIDS+=($pv)
  local main="" enclosure=""
  for _ in $(seq 100); do
    kill -0 "$pv" 2>/dev/null || fail_now "$name: the program ended: $(cat "$dir/stderr")"
    main=$(window_geometry "Pressvault" || true)
    enclosure=$(window_geometry "Simulated enclosure" || true)
    [ -n "$main" ] && [ -n "$enclosure" ] && break
    sleep 0.1
  done
  [ -n "$main" ] && [ -n "$enclosure" ] || fail_now "$name: the windows did not appear (main \"$main\", enclosure \"$enclosure\"): $(xwininfo -root -tree | grep -F "(\"pressvault\"" | head -5; tail -n 5 "$dir/stderr")"
  # Painted when the picture is more than a few colours; then once more, so
  # that both windows have settled.
  local shot=$OUT_DIR/gui_$name.png colours=0
  for _ in $(seq 100); do
    import -window root "$shot"
    colours=$(identify -format %k "$shot" 2>/dev/null || echo 0)
    [ "$colours" -gt 50 ] && break
    sleep 0.1
  done
  # Settled when neither window has moved or changed size for a while (the
  # windows fit themselves to the screen once the window manager's frames
  # are known).
  local before="" now="" same=0
  for _ in $(seq 40); do
    now="$(frame_geometry "Pressvault") $(frame_geometry "Simulated enclosure")"
    if [ "$now" = "$before" ]; then same=$((same + 1)); else same=0; fi
    [ "$same" -ge 3 ] && break
    before=$now
    sleep 0.2
  done
  main=$(window_geometry "Pressvault")
  enclosure=$(window_geometry "Simulated enclosure")
  import -window root "$shot"
  [ -s "$shot" ] || fail_now "$name: no screenshot"
  colours=$(identify -format %k "$shot")
  [ "$colours" -gt 50 ] || fail_now "$name: the screenshot is nearly blank ($colours colours): $(tail -n 5 "$dir/stderr")"
  [ ! -s "$dir/messages.log" ] || fail_now "$name: unexpected messages: $(cat "$dir/messages.log")"

  # Both windows whole on the screen, title bars included, and the enclosure
  # window beside the main window, never over it.
  local sw=${screen%x*} sh=${screen#*x} main_frame enclosure_frame
  main_frame=$(frame_geometry "Pressvault")
  enclosure_frame=$(frame_geometry "Simulated enclosure")
  inside "$main_frame" "$sw" "$sh" ||
    fail_now "$name: the main window ($main_frame with its frame) is not inside the ${screen} screen"
  inside "$enclosure_frame" "$sw" "$sh" ||
    fail_now "$name: the enclosure window ($enclosure_frame with its frame) is not inside the ${screen} screen"
  apart "$main_frame" "$enclosure_frame" ||
    fail_now "$name: the enclosure window ($enclosure_frame) covers the main window ($main_frame)"
  read -r ex ey ew eh <<<"$enclosure"
  # The main window asks for no maximise button: neither the Motif hints
  # (function 0x10, decoration 0x40) nor, with a window manager, the allowed
  # actions offer it.
  local id motif
  id=$(window_id "Pressvault")
  motif=$(xprop -id "$id" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ' ')
  IFS=, read -r _ mfunc mdeco _ <<<"$motif"
  (((mfunc & 0x10) == 0 && (mdeco & 0x40) == 0)) || fail_now "$name: the Motif hints offer maximising ($motif)"
  ! xprop -id "$id" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE ||
    fail_now "$name: the window manager allows maximising"
  if [ "$name" = demo_dark ]; then
    read -r mx my mw mh <<<"$main"
    local inside outside
    inside=$(lightness "$shot" "$mx" "$my" "$mw" "$mh")
    outside=$(lightness "$shot" "$ex" "$ey" "$ew" "$eh")
    awk -v l="$inside" 'BEGIN{exit !(l > 0.6)}' || fail_now "dark scheme: the main window turned dark ($inside)"
    awk -v l="$outside" 'BEGIN{exit !(l < 0.4)}' ||
      fail_now "dark scheme: the enclosure window did not follow the desktop ($outside)"
  fi
  stop_all
  echo "ok: $shot (main $main, enclosure $enclosure)"
}

shoot demo 1640x640

if [ -d /usr/share/qt6ct/colors ] && ls /usr/lib/*/qt6/plugins/platformthemes/libqt6ct.so >/dev/null 2>&1; then
  mkdir -p "$T/demo_dark/config/qt6ct"
  cat >"$T/demo_dark/config/qt6ct/qt6ct.conf" <<EOF
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
standard_dialogs=default
EOF
  shoot demo_dark 1640x640 QT_QPA_PLATFORMTHEME=qt6ct
else
  echo "note: qt6ct is not installed; no picture under a dark colour scheme"
fi

shoot demo_scale2 1280x1024 QT_SCALE_FACTOR=2
# Screens the template does not fit at scale 2: the main window is made
# smaller, and the enclosure window still finds room beside it.
shoot demo_1920x1080_scale2 1920x1080 QT_SCALE_FACTOR=2
shoot demo_1280x720_scale2 1280x720 QT_SCALE_FACTOR=2
shoot demo_1280x720 1280x720
