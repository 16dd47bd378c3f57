#!/usr/bin/env bash
# Sets up, builds and starts Pressvault. Started without arguments on a
# machine where no supported enclosure is attached, it starts the demo with a
# simulated enclosure instead, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${PRESSVAULT_BUILD_DIR:-build}
if [ $# -eq 0 ] && [ -z "${PRESSVAULT_SIM:-}" ] &&
   ! "$BUILD_DIR/bin/pressvault-cli" devices >/dev/null 2>&1; then
  echo "No supported enclosure is attached: starting the demo with a simulated one." >&2
  echo "Check folders on the left, pick a folder on drive E on the right, press Save," >&2
  echo "then \"Press the backup button\" in the \"Simulated enclosure\" window." >&2
  exec "$BUILD_DIR/bin/pressvault" --demo
fi
exec "$BUILD_DIR/bin/pressvault" "$@"
