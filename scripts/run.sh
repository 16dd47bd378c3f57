#!/usr/bin/env bash
# Sets up, builds and starts Pressvault. It builds only the programs (the
# tests build with scripts/test.sh). Started without arguments on a machine
# where no supported enclosure is attached, it starts the demo with a
# simulated enclosure instead, and says so. The window needs a desktop
# session; without one it says so and stops before building anything.
set -euo pipefail
cd "$(dirname "$0")/.."
# The platforms that draw on a desktop need its display; any other platform
# asked for (offscreen, vnc, ...) brings its own.
case "${QT_QPA_PLATFORM:-xcb}" in
  xcb* | wayland*)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "scripts/run.sh: no desktop session (DISPLAY and WAYLAND_DISPLAY are not set): the window needs one; without it use pressvault-cli, see README.md" >&2
      exit 1
    fi
    ;;
esac
scripts/setup.sh programs
BUILD_DIR=${PRESSVAULT_BUILD_DIR:-build}
if [ $# -eq 0 ] && [ -z "${PRESSVAULT_SIM:-}" ] &&
   ! "$BUILD_DIR/bin/pressvault-cli" devices 2>/dev/null | grep -q $'^backupDrives\t[1-9]'; then
  echo "No supported enclosure is attached: starting the demo with a simulated one." >&2
  echo "Check folders on the left, pick a folder on drive E on the right, press Save," >&2
  echo "then \"Press the backup button\" in the \"Simulated enclosure\" window." >&2
  exec "$BUILD_DIR/bin/pressvault" --demo
fi
exec "$BUILD_DIR/bin/pressvault" "$@"
