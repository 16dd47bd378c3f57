#!/usr/bin/env bash
# Sets up, builds and runs every test; ends with CTest's summary.
# PRESSVAULT_SANITIZE=1 scripts/test.sh does the same with AddressSanitizer
# and UBSan in build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ "${PRESSVAULT_SANITIZE:-0}" = 1 ]; then
  BUILD_DIR=${PRESSVAULT_BUILD_DIR:-build-asan}
  # Every finding fails its test: UBSan stops at the first one as ASan does.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  BUILD_DIR=${PRESSVAULT_BUILD_DIR:-build}
fi
cd "$BUILD_DIR"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
