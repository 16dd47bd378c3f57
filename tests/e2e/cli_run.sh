#!/bin/bash
# One backup run of the saved job through `pressvault-cli run` on the
# simulated machine: files, messages on stderr and in the message log, the
# summary line, the volume check and the exit codes.
set -u
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
SIM="$BIN/pressvault-sim"
CLI="$BIN/pressvault-cli"
[ -x "$SIM" ] && [ -x "$CLI" ] || exit 77
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
case_name=setup

M="$WORK/machine"
INST="$WORK/inst"
LOG="$WORK/messages.log"
mkdir -p "$INST"
"$SIM" init "$M" >/dev/null || fail "init"
"$SIM" add-drive "$M" E --serial 1A2B3C4D >/dev/null || fail "add-drive"
C=$(awk '/^\[drive C\]/ { c = 1 } c && /^root = / { print $3; exit }' "$M/machine.txt")
E=$(awk '/^\[drive E\]/ { e = 1 } e && /^root = / { print $3; exit }' "$M/machine.txt")
[ -d "$C" ] && [ -d "$E" ] || fail "drive roots '$C' '$E'"

# run ARGS...: keeps stderr in $ERR and the exit code in $RC.
run() {
    : >"$LOG"
    ERR=$(PRESSVAULT_MESSAGE_LOG="$LOG" "$CLI" --simulate "$M" --install-folder "$INST" run "$@" 2>&1)
    RC=$?
}
temporaries() { find "$@" -name '.pressvault.*.tmp' | head -1; }

case_name=no_job
run --new-job
[ "$RC" = 1 ] || fail "exit $RC, want 1"
grep -qx $'No Path File\tThe source file of path isn\'t exist, please reset!' "$LOG" ||
    fail "log: $(cat "$LOG")"

case_name=bad_arguments
for args in "--style both" "--frobnicate" "--style"; do
    # shellcheck disable=SC2086
    run $args
    [ "$RC" = 2 ] || fail "'$args': exit $RC, want 2"
done

case_name=first_copy
mkdir -p "$C/Docs/sub" "$C/Docs/empty"
printf 'alpha' >"$C/Docs/a.txt"
printf 'beta!' >"$C/Docs/sub/b.txt"
touch -d '2020-02-02 12:00:00.123456789' "$C/Docs/a.txt"
"$CLI" --simulate "$M" --install-folder "$INST" job write --target "${E}FilesBackup" "${C}Docs" ||
    fail "job write"
run --new-job
[ "$RC" = 0 ] || fail "exit $RC: $ERR"
[ "$(cat "$LOG")" = $'Information\tCopy complete!' ] || fail "log: $(cat "$LOG")"
printf '%s\n' "$ERR" | grep -qx $'Information\tCopy complete!' || fail "stderr: $ERR"
printf '%s\n' "$ERR" | grep -qE '^2 files, 10 bytes copied in [0-9]+\.[0-9]{3} s$' || fail "summary: $ERR"
[ "$(cat "${E}FilesBackup/Docs/sub/b.txt")" = "beta!" ] || fail "b.txt not copied"
[ -d "${E}FilesBackup/Docs/empty" ] || fail "empty folder not copied"
[ "$(stat -c %y "${E}FilesBackup/Docs/a.txt")" = "$(stat -c %y "$C/Docs/a.txt")" ] ||
    fail "last-write time not kept"
[ "$(stat -c %s "$INST/SerailNo.txt")" = 100 ] || fail "marker file"
[ -z "$(temporaries "$E" "$C")" ] || fail "temporary left: $(temporaries "$E" "$C")"

case_name=same_volume_again
run
[ "$RC" = 0 ] || fail "exit $RC: $ERR"

case_name=sync_restores
rm "$C/Docs/sub/b.txt"
run --style sync
[ "$RC" = 0 ] || fail "exit $RC: $ERR"
[ "$(cat "$C/Docs/sub/b.txt" 2>/dev/null)" = "beta!" ] || fail "b.txt not restored"
printf '%s\n' "$ERR" | grep -qE '^1 file, 5 bytes copied in ' || fail "summary: $ERR"
grep -q 'BackupType = SYNC' <(iconv -f UTF-16LE -t UTF-8 "$INST/SerailNo.txt" 2>/dev/null | tr -d '\0') ||
    fail "marker does not record Synchronize"

case_name=style_from_the_marker
run
[ "$RC" = 0 ] || fail "exit $RC: $ERR"
printf '%s\n' "$ERR" | grep -qE '^0 files, 0 bytes copied in ' || fail "not a Synchronize run: $ERR"

case_name=other_volume
sed -i '/^\[drive E\]/,/^\[/ s/^serial = .*/serial = 0BADF00D/' "$M/machine.txt"
run
[ "$RC" = 1 ] || fail "exit $RC, want 1"
[ "$(cat "$LOG")" = $'Different Volume\tThe volume with last setting is different!' ] ||
    fail "log: $(cat "$LOG")"
run --new-job --style copy
[ "$RC" = 0 ] || fail "after a new job: exit $RC: $ERR"

# Sizes are rounded for people; --bytes gives the exact count for scripts.
case_name=sizes
head -c 2500000 /dev/zero >"$C/Docs/big.bin"
run --style copy --bytes
[ "$RC" = 0 ] || fail "exit $RC: $ERR"
printf '%s\n' "$ERR" | grep -qE '^1 files, 2500000 bytes copied in [0-9]+\.[0-9]{3} s$' || fail "--bytes summary: $ERR"
touch "$C/Docs/big.bin"
run --style copy
printf '%s\n' "$ERR" | grep -qE '^1 file, 2\.5 MB copied in [0-9]+\.[0-9]{3} s$' || fail "summary: $ERR"
rm "$C/Docs/big.bin"

case_name=message_log_escapes_like_the_records
# A tab and a backslash in a language file's text: still two fields.
printf '[MAIN]\nMsg_String=Test\n' >"$INST/Setup.txt"
printf '[Test]\nMSG_COPY_OVER=Copy\tdone \\o/\n' >"$INST/Msg_String(U).txt"
run
[ "$RC" = 0 ] || fail "exit $RC: $ERR"
[ "$(cat "$LOG")" = 'Information	Copy\tdone \\o/' ] || fail "log: $(cat "$LOG")"
rm "$INST/Setup.txt" "$INST/Msg_String(U).txt"

case_name=failed_copy_says_why
rm -rf "${E}FilesBackup/Docs/sub"
printf 'a file where the folder goes' >"${E}FilesBackup/Docs/sub"
run --new-job --style copy
[ "$RC" = 1 ] || fail "exit $RC, want 1"
[ "$(wc -l <"$LOG")" = 1 ] || fail "want one message: $(cat "$LOG")"
grep -q $'^Copy Fail\tCould not copy '"${C}Docs/sub" "$LOG" || fail "log: $(cat "$LOG")"
[ "$(cat "${E}FilesBackup/Docs/sub")" = 'a file where the folder goes' ] || fail "file replaced"

[ "$failures" = 0 ]
