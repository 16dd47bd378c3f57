#!/usr/bin/env bash
# Sets up, builds and starts Pressvault.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${PRESSVAULT_BUILD_DIR:-build}
exec "$BUILD_DIR/bin/pressvault" "$@"
