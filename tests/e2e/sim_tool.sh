#!/usr/bin/env bash
# pressvault-sim: the command forms other tools rely on, their output and
# their exit codes.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
SIM="$BIN/pressvault-sim"
[ -x "$SIM" ] || { echo "no pressvault-sim in $BIN"; exit 77; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
M="$WORK/m"

expect_exit() {  # CODE COMMAND...
    local want=$1; shift
    set +e; "$@" >/dev/null 2>&1; local got=$?; set -e
    [ "$got" = "$want" ] || fail_now "exit $got (want $want): $*"
}

"$SIM" init "$M" --system-root "$WORK/sysroot"
[ -d "$WORK/sysroot" ] || fail_now "system root not made"
for lib in libPLx507.so libJMESata.so libJMUsbDll.so libsp216.so; do
    [ -f "$M/lib/$lib" ] || fail_now "$lib not in the machine's lib folder"
done
"$SIM" add-drive "$M" N --type network --serial 1a2b3c4d --label "Team share"
"$SIM" add-drive "$M" d --type cdrom --root "$WORK/cd"
"$SIM" add-enclosure "$M" --family 1 --letters E,F --offsets 32256,1048576 --serial 11,22 --label Backup
"$SIM" add-enclosure "$M" --family 7 --letters G
"$SIM" press "$M" F --value 2
"$SIM" key "$M" E absent
"$SIM" reject-status "$M" G on
"$SIM" detach "$M" G

status=$("$SIM" status "$M")
grep -q "^drive C index 2 root $WORK/sysroot/ type fixed label System" <<<"$status" || fail_now "drive C: $status"
grep -q "^drive N index 13 root $M/drives/N/ type network label Team share serial 1A2B3C4D present$" <<<"$status" || fail_now "drive N: $status"
grep -q "^drive D index 3 root $WORK/cd/ type cdrom" <<<"$status" || fail_now "drive D: $status"
grep -q "^drive E .* serial 00000011 disk 2 offset 32256 present$" <<<"$status" || fail_now "drive E: $status"
grep -q "^drive F .* serial 00000022 disk 2 offset 1048576 present$" <<<"$status" || fail_now "drive F: $status"
grep -q "^drive G .* absent$" <<<"$status" || fail_now "drive G: $status"
grep -q "^enclosure 1 family 1 disk 2 letters E,F attached yes press 2 key absent reject-status off$" <<<"$status" || fail_now "enclosure 1: $status"
grep -q "^enclosure 2 family 7 disk 3 letters G attached no press 0 key present reject-status on$" <<<"$status" || fail_now "enclosure 2: $status"

"$SIM" attach "$M" G
"$SIM" status "$M" | grep -q "^drive G .* present$" || fail_now "G not back"

# The trace: printed, then cleared on request.
echo "X507CloseDevice" >>"$M/trace.txt"
[ "$("$SIM" trace "$M" --clear)" = "X507CloseDevice" ] || fail_now "trace not printed"
[ -z "$("$SIM" trace "$M")" ] || fail_now "trace not cleared"

# Refusals: bad forms exit 2, impossible changes exit 1; neither changes the machine.
before=$(cat "$M/machine.txt")
expect_exit 2 "$SIM"
expect_exit 2 "$SIM" frobnicate "$M"
expect_exit 2 "$SIM" press "$M"
expect_exit 2 "$SIM" press "$M" E --value 3
expect_exit 2 "$SIM" key "$M" E maybe
expect_exit 2 "$SIM" add-enclosure "$M" --family 11 --letters H
expect_exit 2 "$SIM" add-enclosure "$M" --letters H
expect_exit 2 "$SIM" add-drive "$M" H --type floppy
expect_exit 2 "$SIM" status "$M" --clear
expect_exit 1 "$SIM" add-drive "$M" E
expect_exit 1 "$SIM" add-enclosure "$M" --family 3 --letters H,E
expect_exit 1 "$SIM" key "$M" G present
expect_exit 1 "$SIM" press "$M" C
expect_exit 1 "$SIM" init "$M"
expect_exit 1 "$SIM" status "$WORK/none"
[ "$before" = "$(cat "$M/machine.txt")" ] || fail_now "a refused command changed the machine"
echo "ok"
