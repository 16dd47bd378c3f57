#!/usr/bin/env bash
# scripts/run.sh as a newcomer meets it: without a desktop session one line
# and exit 1 before anything is built; with one, only the programs are built
# (no test), and the demo starts when no enclosure is attached. The build and
# the programs are stood in for by recorders on PATH and in a build folder of
# the test's own, so that nothing of the real build tree is touched; the last
# check asks the real build tree what its `programs` target is made of.
set -uo pipefail
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

# Recorders: each call appends "NAME ARGS" to $T/calls.
mkdir -p "$T/path" "$T/build/bin"
recorder() {  # FILE NAME [BODY]
  printf '#!/bin/bash\necho "%s $*" >>"%s"\n%s\n' "$2" "$T/calls" "${3:-}" >"$1"
  chmod +x "$1"
}
recorder "$T/path/cmake" cmake
recorder "$T/path/dpkg-query" dpkg-query 'echo "install ok installed"'
recorder "$T/build/bin/pressvault" pressvault
touch "$T/build/build.ninja"
devices_found() {  # N: what the stand-in pressvault-cli devices reports
  recorder "$T/build/bin/pressvault-cli" pressvault-cli "printf 'backupDrives\t$1\n'"
}
# run_script [VAR=VALUE...] [-- ARGS...]: $OUT (stdout and stderr) and $RC.
run_script() {
  local vars=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  : >"$T/calls"
  OUT=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u PRESSVAULT_SIM \
    -u PRESSVAULT_WERROR -u PRESSVAULT_SANITIZE PATH="$T/path:$PATH" \
    PRESSVAULT_BUILD_DIR="$T/build" "${vars[@]}" timeout 60 "$ROOT/scripts/run.sh" "$@" 2>&1)
  RC=$?
  CALLS=$(cat "$T/calls")
}

case_name=no_display
devices_found 0
run_script
[ "$RC" = 1 ] || fail "exit $RC: $OUT"
[ "$(printf '%s\n' "$OUT" | wc -l)" = 1 ] || fail "more than one line: $OUT"
grep -q '^scripts/run.sh: no desktop session .*the window needs one; without it use pressvault-cli' <<<"$OUT" ||
  fail "said: $OUT"
[ -z "$CALLS" ] || fail "set up or built without a display: $CALLS"

case_name=a_display_and_no_enclosure
run_script DISPLAY=:99
[ "$RC" = 0 ] || fail "exit $RC: $OUT"
grep -qx "cmake --build $T/build --target programs" <<<"$CALLS" || fail "built: $CALLS"
[ "$(grep -c '^cmake --build' <<<"$CALLS")" = 1 ] || fail "built more: $CALLS"
grep -qx 'pressvault --demo' <<<"$CALLS" || fail "no demo started: $CALLS"
grep -q 'starting the demo with a simulated one' <<<"$OUT" || fail "the demo was not announced: $OUT"

case_name=an_enclosure
devices_found 1
run_script WAYLAND_DISPLAY=wayland-0
grep -qx 'pressvault ' <<<"$CALLS" || fail "the program was not started as it is: $CALLS"
run_script DISPLAY=:99 -- --install-folder /x
grep -qx 'pressvault --install-folder /x' <<<"$CALLS" || fail "arguments not passed on: $CALLS"

case_name=another_platform
devices_found 0
run_script QT_QPA_PLATFORM=offscreen
[ "$RC" = 0 ] && grep -qx 'pressvault --demo' <<<"$CALLS" || fail "offscreen refused: $OUT"

# The programs target of the real build holds the programs and the demo's
# libraries, and no test.
case_name=programs_target
BUILD=$(dirname "$BIN")
if command -v ninja >/dev/null && [ -f "$BUILD/build.ninja" ]; then
  ninja -C "$BUILD" -t inputs programs >"$T/inputs" 2>"$T/ninja.err" || fail "ninja: $(cat "$T/ninja.err")"
  for want in src/gui/main.cpp tools/cli/CliMain.cpp tools/sim/SimMain.cpp \
    src/platform/sim/vendorlibs/PLx507.cpp src/platform/sim/vendorlibs/sp216.cpp; do
    grep -qx "$ROOT/$want" "$T/inputs" || fail "programs does not build $want"
  done
  ! grep -E "^$ROOT/(tests|bench|fuzz)/" "$T/inputs" >"$T/extra" ||
    fail "programs builds tests: $(head -3 "$T/extra")"
fi

[ "$failures" = 0 ]
