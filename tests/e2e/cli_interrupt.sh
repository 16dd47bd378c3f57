#!/bin/bash
# `pressvault-cli run` stopped by SIGTERM, SIGINT or SIGHUP in the middle of
# its copy: it stops at the next file, flushes what it copied, says so,
# records the run as interrupted and ends by the signal (143, 130, 129);
# every file at the destination is whole and no temporary is left.
set -u
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
SIM="$BIN/pressvault-sim"
CLI="$BIN/pressvault-cli"
[ -x "$SIM" ] && [ -x "$CLI" ] || exit 77
WORK=$(mktemp -d)
RUN_PID=
cleanup() {
    [ -n "$RUN_PID" ] && kill -KILL "$RUN_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
M="$WORK/machine"
INST="$WORK/inst"
RUNS="$M/state/runs.tsv"
mkdir -p "$INST"
"$SIM" init "$M" --system-root "$WORK/c" >/dev/null || fail_now "init"
"$SIM" add-drive "$M" E --serial 1A2B3C4D >/dev/null || fail_now "add-drive"
E=$(awk '/^\[drive E\]/ { e = 1 } e && /^root = / { print $3; exit }' "$M/machine.txt")
# Enough files that the copy takes a while.
for d in $(seq 1 60); do
    mkdir -p "$WORK/c/Docs/d$d"
    for f in $(seq 1 200); do printf 'folder %s file %s' "$d" "$f" >"$WORK/c/Docs/d$d/f$f"; done
done
total=$(find "$WORK/c/Docs" -type f | wc -l)
cli() { "$CLI" --simulate "$M" --install-folder "$INST" "$@"; }
copied() { find "$1" -type f 2>/dev/null | wc -l; }

for signal in TERM INT HUP; do
    case_name=$signal
    target="${E}FB-$signal"
    cli job write --target "$target" "$WORK/c/Docs" >/dev/null || fail_now "job write"
    cp "$INST/SerailNo.txt" "$WORK/marker.saved"
    # The program itself in the background (a shell function would be a
    # subshell, and a background shell ignores SIGINT).
    "$CLI" --simulate "$M" --install-folder "$INST" run >"$WORK/out" 2>"$WORK/err" &
    RUN_PID=$!
    started() { [ "$(copied "$target")" -ge 20 ]; }
    wait_for 30 started || fail "the copy did not start"
    kill -s "$signal" "$RUN_PID"
    rc=0
    wait "$RUN_PID" || rc=$?
    RUN_PID=
    want=$((128 + $(kill -l "$signal")))
    [ "$rc" = "$want" ] || fail "exit $rc, want $want: $(cat "$WORK/err")"
    n=$(copied "$target")
    [ "$n" -lt "$total" ] || fail "it did not stop ($n of $total files)"
    grep -qF "Backup Interrupted	The backup into $target was stopped by SIG$signal before it was complete" "$WORK/err" ||
        fail "stderr: $(cat "$WORK/err")"
    [ "$(end_records "$RUNS" | tail -n 1 | cut -f3,5,6)" = "cli	$target	interrupted" ] ||
        fail "record: $(tail -n 2 "$RUNS")"
    out=$(cli status 2>/dev/null)
    grep -qx "lastOutcome	interrupted" <<<"$out" || fail "status: $out"
    cmp -s "$INST/SerailNo.txt" "$WORK/marker.saved" || fail "the marker changed"
    [ -z "$(find "$target" -name '.pressvault.*' | head -1)" ] || fail "a temporary was left"
    # What is there is whole; the rest is only missing.
    diff -rq "$WORK/c/Docs" "$target/Docs" | grep -v "^Only in $WORK/c/Docs" >"$WORK/bad"
    [ ! -s "$WORK/bad" ] || fail "damaged files: $(head -3 "$WORK/bad")"
done

case_name=run_again_completes
cli run >/dev/null 2>&1 || fail "the next run did not complete"
[ "$(copied "${E}FB-HUP")" = "$total" ] || fail "the next run left files out"
[ "$failures" = 0 ]
