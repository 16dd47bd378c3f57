#!/usr/bin/env bash
# The command-line programs follow the conventions people know: --help and -h
# on stdout with exit 0, --version on every program, a bad argument named with
# the reason and exit 2; --simulate DIR keeps its job in DIR/install.
set -uo pipefail
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
CLI="$BIN/pressvault-cli"
SIM="$BIN/pressvault-sim"
[ -x "$CLI" ] && [ -x "$SIM" ] || exit 77
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

# runs PROGRAM ARGS...: stdout in $OUT, stderr in $ERR, the exit code in $RC.
runs() {
  "$@" >"$T/out" 2>"$T/err"
  RC=$?
  OUT=$(cat "$T/out")
  ERR=$(cat "$T/err")
}

case_name=help
for args in "--help" "-h" "run --help" "job -h" "status --history 3 --help" "job write --help"; do
  # shellcheck disable=SC2086
  runs "$CLI" $args
  [ "$RC" = 0 ] || fail "pressvault-cli $args: exit $RC"
  [ -z "$ERR" ] || fail "pressvault-cli $args: on stderr: $ERR"
  grep -q '^usage: pressvault-cli ' <<<"$OUT" || fail "pressvault-cli $args: no usage: $OUT"
done
runs "$CLI" --help
grep -q '^  watch \[--style copy|sync\] \[--new-job\]$' <<<"$OUT" || fail "--help lists no watch: $OUT"
runs "$CLI" run --help
grep -q -- '^  --bytes ' <<<"$OUT" || fail "run --help names no --bytes: $OUT"
for args in "--help" "-h" "press --help"; do
  # shellcheck disable=SC2086
  runs "$SIM" $args
  [ "$RC" = 0 ] && [ -z "$ERR" ] && grep -q 'pressvault-sim init DIR' <<<"$OUT" ||
    fail "pressvault-sim $args: exit $RC, stdout '$OUT', stderr '$ERR'"
done

case_name=version
runs "$BIN/pressvault-cli" version
want=$OUT
grep -qE '^Pressvault [0-9.]+$' <<<"$want" || fail "version: $want"
for program in pressvault-cli pressvault-sim pressvault; do
  runs env QT_QPA_PLATFORM=offscreen "$BIN/$program" --version
  [ "$RC" = 0 ] && [ "$OUT" = "$want" ] && [ -z "$ERR" ] ||
    fail "$program --version: exit $RC, '$OUT', '$ERR'"
done

# bad ARGS... -- WANTED: exit 2, and stderr holds every wanted text (the
# word at fault and the reason).
bad() {
  local args=()
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  runs "${args[@]}"
  [ "$RC" = 2 ] || fail "${args[*]}: exit $RC, want 2"
  [ -z "$OUT" ] || fail "${args[*]}: on stdout: $OUT"
  local want
  for want in "$@"; do
    grep -qF -- "$want" <<<"$ERR" || fail "${args[*]}: '$want' not said: $ERR"
  done
}
case_name=bad_arguments
bad "$CLI" -- 'no command given'
bad "$CLI" bogus -- '"bogus"' 'unknown command'
bad "$CLI" --frob devices -- '"--frob"' 'unknown option'
bad "$CLI" --simulate -- '--simulate needs a value'
bad "$CLI" run --style foo -- '--style takes copy or sync, not "foo"' 'usage: pressvault-cli run'
bad "$CLI" run --style -- '--style needs a value: copy|sync'
bad "$CLI" run --frobnicate -- 'unknown option "--frobnicate"'
bad "$CLI" watch --animate -- 'unknown option "--animate"'
bad "$CLI" status --history 0 -- '--history takes a number of records, 1 or more, not "0"'
bad "$CLI" status --history x -- '"x"'
bad "$CLI" status now -- 'unexpected argument "now"'
bad "$CLI" devices all -- 'unexpected argument "all"'
bad "$CLI" job -- 'write or show is missing'
bad "$CLI" job shew -- 'unknown job command "shew"'
bad "$CLI" job write /a -- '--target PATH is missing'
bad "$CLI" job write --target /t -- 'no SOURCE given'
bad "$CLI" job write --target /t --target /u /a -- '--target is given twice'
bad "$SIM" press -- 'press takes DIR and LETTER'
bad "$SIM" bogus -- 'unknown command bogus'

case_name=simulated_install_folder
mkdir -p "$T/c/Docs"
"$SIM" init "$T/m" --system-root "$T/c" >/dev/null
"$SIM" add-enclosure "$T/m" --family 1 --letters E >/dev/null
runs "$CLI" --simulate "$T/m" job write --target "$T/m/drives/E/FilesBackup" "$T/c/Docs"
[ "$RC" = 0 ] || fail "job write: exit $RC: $ERR"
[ -f "$T/m/install/path.txt" ] || fail "no job in DIR/install: $(ls -R "$T/m" | head)"
grep -qF "Saved in $T/m/install/path.txt" <<<"$OUT" || fail "job write does not say where: $OUT"
PRESSVAULT_SIM=$T/m "$CLI" job show >"$T/shown" || fail "job show through PRESSVAULT_SIM"
grep -qx "item	1	$T/c/Docs" "$T/shown" || fail "job show: $(cat "$T/shown")"
# --install-folder still wins.
mkdir "$T/own"
"$CLI" --simulate "$T/m" --install-folder "$T/own" job write --target "$T/m/drives/E/FB" \
  "$T/c/Docs" >/dev/null || fail "job write with --install-folder"
[ -f "$T/own/path.txt" ] || fail "--install-folder not used"
"$CLI" --simulate "$T/m" status >"$T/status"
grep -qx "target	$T/m/drives/E/FilesBackup" "$T/status" || fail "status does not read DIR/install"

[ "$failures" = 0 ]
