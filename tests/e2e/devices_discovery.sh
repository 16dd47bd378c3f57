#!/bin/bash
# Device discovery on the simulated machine, through `pressvault-cli devices`:
# which drives are backup drives, which tree may show each, the key drives and
# the default destination.
set -u
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
SIM="$BIN/pressvault-sim"
CLI="$BIN/pressvault-cli"
[ -x "$SIM" ] && [ -x "$CLI" ] || exit 77
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Runs discovery on machine $M; keeps its output in $OUT, what it said on
# stderr in $SAID and its exit code; the first line is always the header.
discover() {
    OUT=$("$CLI" --simulate "$M" devices 2>"$WORK/said")
    RC=$?
    SAID=$(cat "$WORK/said")
    [ "$(printf '%s\n' "$OUT" | head -1)" = $'INDEX\tROOT\tFAMILY\tBACKUP\tSIGNATURE\tOFFSET\tPHYSICAL\tDEST\tSOURCE' ] ||
        fail "no header line: $OUT"
}

# field INDEX COLUMN: one column of a drive's line (2 ROOT ... 9 SOURCE).
field() { printf '%s\n' "$OUT" | awk -F'\t' -v i="$1" -v c="$2" '$1 == i { print $c }'; }
value() { printf '%s\n' "$OUT" | awk -F'\t' -v k="$1" '$1 == k { print $2 }'; }

# expect_drive INDEX FAMILY BACKUP DEST SOURCE
expect_drive() {
    local got
    got="$(field "$1" 3) $(field "$1" 4) $(field "$1" 8) $(field "$1" 9)"
    [ "$got" = "$2 $3 $4 $5" ] || fail "drive $1: family/backup/dest/source '$got', want '$2 $3 $4 $5'"
}

new_machine() {
    case_name=$1
    M="$WORK/$1"
    "$SIM" init "$M" >/dev/null || fail "init"
}

# No enclosure is an answer: exit 0, and it says so.
new_machine no_device
"$SIM" add-drive "$M" H --type network >/dev/null
discover
[ "$RC" = 0 ] || fail "exit $RC, want 0"
[ "$(value backupDrives)" = 0 ] || fail "backupDrives '$(value backupDrives)'"
[ "$SAID" = "pressvault-cli: no supported enclosure was found" ] || fail "said: '$SAID'"
expect_drive 2 0 0 0 1
expect_drive 7 0 0 0 1
[ -z "$(value defaultDestination)" ] || fail "default destination '$(value defaultDestination)'"
# The system disk sits on an ATA bus and is asked for its firmware like any other.
"$SIM" trace "$M" | grep -q 'JMIdentifyFirmware volume C' || fail "system disk not asked"

new_machine one_disk_two_partitions
"$SIM" add-enclosure "$M" --family 4 --letters E,F >/dev/null
discover
[ "$RC" = 0 ] || fail "exit $RC, want 0"
[ "$(value backupDrives)" = 2 ] || fail "backupDrives '$(value backupDrives)'"
[ -z "$SAID" ] || fail "said: '$SAID'"
expect_drive 2 0 0 0 1
expect_drive 4 4 1 1 0
expect_drive 5 4 1 1 0
[ "$(field 4 5)" = "$(field 5 5)" ] || fail "E and F on different signatures"
[ "$(value defaultDestination)" = "$(field 4 2)FilesBackup" ] ||
    fail "default destination '$(value defaultDestination)'"
[ "$(field 4 7)" != -1 ] && [ "$(field 4 7)" = "$(field 5 7)" ] ||
    fail "physical drives '$(field 4 7)' '$(field 5 7)'"

new_machine key_drive
"$SIM" add-enclosure "$M" --family 1 --letters E,F --offsets 32256,1073774080 >/dev/null
discover
expect_drive 4 1 1 1 0
expect_drive 5 1 1 1 0
[ "$(field 4 6)" = 32256 ] || fail "E offset $(field 4 6)"
[ "$(value keyDriveCount)" = 2 ] || fail "keyDriveCount $(value keyDriveCount)"
[ "$(value keyDrives)" = "4,0,0,0,0" ] || fail "keyDrives $(value keyDrives)"

new_machine usb_and_esata
"$SIM" add-enclosure "$M" --family 7 --letters D >/dev/null
"$SIM" add-enclosure "$M" --family 10 --letters G >/dev/null
"$SIM" add-drive "$M" H --type cdrom >/dev/null
discover
[ "$RC" = 0 ] || fail "exit $RC, want 0"
expect_drive 3 7 1 1 0
expect_drive 6 10 1 1 0
expect_drive 7 0 0 0 1
[ "$(value defaultDestination)" = "$(field 3 2)FilesBackup" ] ||
    fail "default destination '$(value defaultDestination)'"

new_machine detached
"$SIM" add-enclosure "$M" --family 5 --letters E >/dev/null
"$SIM" detach "$M" E >/dev/null
discover
[ "$RC" = 0 ] || fail "exit $RC, want 0"
[ "$(value backupDrives)" = 0 ] || fail "backupDrives '$(value backupDrives)'"
[ -z "$(field 4 1)" ] || fail "detached drive E still listed"

# A simulated machine that cannot be read: the reason, and nothing discovered.
ERR=$("$CLI" --simulate "$WORK/nowhere" devices 2>&1 >/dev/null)
RC=$?
[ "$RC" = 2 ] || fail "unreadable machine: exit $RC, want 2"
case "$ERR" in
*"the simulated machine cannot be read: "*"$WORK/nowhere/machine.txt"*) ;;
*) fail "unreadable machine: '$ERR' names no reason" ;;
esac

[ "$failures" = 0 ]
