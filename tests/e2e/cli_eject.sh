#!/bin/bash
# `pressvault-cli eject` on the simulated machine: the backup disk of the
# saved job (or of a folder named) is ejected, which detaches its enclosure;
# a file held open on it refuses, naming the program; the exit codes.
set -u
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
SIM="$BIN/pressvault-sim"
CLI="$BIN/pressvault-cli"
[ -x "$SIM" ] && [ -x "$CLI" ] || exit 77
WORK=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$WORK"' EXIT
case_name=setup

M="$WORK/machine"
INST="$WORK/inst"
mkdir -p "$INST"
"$SIM" init "$M" >/dev/null || fail_now "init"
"$SIM" add-enclosure "$M" --family 4 --letters E --label Backup >/dev/null || fail_now "add-enclosure"
C=$(awk '/^\[drive C\]/ { c = 1 } c && /^root = / { print $3; exit }' "$M/machine.txt")
E=$(awk '/^\[drive E\]/ { e = 1 } e && /^root = / { print $3; exit }' "$M/machine.txt")
mkdir -p "${C}Docs" "${E}FilesBackup"

# eject ARGS...: keeps stderr in $ERR and the exit code in $RC.
eject() {
    ERR=$("$CLI" --simulate "$M" --install-folder "$INST" eject "$@" 2>&1)
    RC=$?
}
attached() { "$SIM" status "$M" | grep -q "^enclosure 1 .* attached yes"; }

case_name=no_job_no_folder
eject
[ "$RC" = 2 ] || fail "exit $RC, want 2"
[[ $ERR == *"no job is saved"* ]] || fail "said: $ERR"

case_name=bad_arguments
eject a b
[ "$RC" = 2 ] || fail "two folders: exit $RC, want 2"
eject --force
[ "$RC" = 2 ] || fail "an option: exit $RC, want 2"

"$CLI" --simulate "$M" --install-folder "$INST" job write --target "${E}FilesBackup" "${C}Docs" \
    >/dev/null 2>&1 || fail_now "job write"

case_name=busy
sleep 300 <"${E}FilesBackup" &
holder=$!
wait_for 5 test -e "/proc/$holder/fd/0" || fail "holder did not start"
eject
[ "$RC" = 1 ] || fail "exit $RC, want 1"
[[ $ERR == $'Eject Disk\t'*"cannot be ejected while files on it are open: sleep (process $holder) is using ${E}FilesBackup"* ]] ||
    fail "said: $ERR"
attached || fail "detached while busy"
kill "$holder"
wait "$holder" 2>/dev/null
holder=

case_name=folder_in_no_enclosure
eject "${C}Docs"
[ "$RC" = 1 ] || fail "exit $RC, want 1"
[[ $ERR == *"No disk that can be ejected holds ${C}Docs."* ]] || fail "said: $ERR"

case_name=ejected
eject
[ "$RC" = 0 ] || fail "exit $RC, want 0 ($ERR)"
[ "$ERR" = $'Eject Disk\tThe backup disk (Backup) is ejected and can be unplugged now.' ] ||
    fail "said: $ERR"
attached && fail "still attached: $("$SIM" status "$M")"

[ "$failures" = 0 ]
