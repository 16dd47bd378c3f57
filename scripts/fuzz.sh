#!/usr/bin/env bash
# Builds the parsers' fuzz targets with clang's libFuzzer and AddressSanitizer
# and runs each for a while: scripts/fuzz.sh [SECONDS_EACH] [TARGET...]
# (targets: job marker profile; default all, 30 seconds each). Findings land
# in the build folder as crash-* files; the corpus grows in BUILD/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed (Debian package clang); without it the fuzz" >&2
  echo "targets only replay their seed inputs in the normal test run." >&2
  exit 1
fi
seconds=${1:-30}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(job marker profile)
BUILD_DIR=${PRESSVAULT_FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPRESSVAULT_BUILD_GUI=OFF -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address"
fi
cmake --build "$BUILD_DIR" -j6 --target "${targets[@]/%/_fuzz}"
seeds="$PWD/fuzz/corpus"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$BUILD_DIR/corpus/$t"
  log="$BUILD_DIR/${t}_fuzz.log"
  echo "== ${t}_fuzz for ${seconds}s (log: $log)"
  if (cd "$BUILD_DIR" && "bin/${t}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
        "corpus/$t" "$seeds/$t") >"$log" 2>&1; then
    grep -E "^Done|stat::number_of_executed_units|cov:" "$log" | tail -n 3
  else
    tail -n 60 "$log"
    echo "== ${t}_fuzz FAILED" >&2
    status=1
  fi
done
exit $status
