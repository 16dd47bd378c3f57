#!/bin/bash
# A run that passes over entries it cannot back up: `pressvault-cli run`
# copies everything else, ends with one message naming them instead of "Copy
# complete!", exits 23 as rsync does for a partial transfer, and the run's
# record and `status` say "incomplete". Run as an ordinary user (as root the
# cli is started as nobody), since root reads every file.
set -u
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
SIM="$BIN/pressvault-sim"
CLI="$BIN/pressvault-cli"
[ -x "$SIM" ] && [ -x "$CLI" ] || exit 77
WORK=$(mktemp -d)
trap 'chmod -R u+rwX "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
case_name=setup

as_user=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || skip "setpriv is needed to run as an ordinary user"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 755 "$WORK"
fi
M="$WORK/machine"
INST="$WORK/inst"
LOG="$WORK/messages.log"
mkdir -p "$INST"
"$SIM" init "$M" >/dev/null || fail_now "init"
"$SIM" add-drive "$M" E --serial 1A2B3C4D >/dev/null || fail_now "add-drive"
C=$(awk '/^\[drive C\]/ { c = 1 } c && /^root = / { print $3; exit }' "$M/machine.txt")
E=$(awk '/^\[drive E\]/ { e = 1 } e && /^root = / { print $3; exit }' "$M/machine.txt")
C=${C%/}
mkdir -p "$C/Docs/Private" "$C/Docs/sub"
printf 'alpha' >"$C/Docs/a.txt"
printf 'beta' >"$C/Docs/sub/b.txt"
printf 'secret' >"$C/Docs/secret.txt"
printf 'private' >"$C/Docs/Private/p.txt"
"$CLI" --simulate "$M" --install-folder "$INST" job write --target "${E}FilesBackup" "$C/Docs" ||
    fail_now "job write"
: >"$LOG"
[ "$(id -u)" = 0 ] && chown -R 65534:65534 "$WORK"
chmod 000 "$C/Docs/secret.txt" "$C/Docs/Private"

# cli ARGS...: as the ordinary user; stderr in $ERR, stdout in $OUT, the exit code in $RC.
cli() {
    truncate -s 0 "$LOG"
    OUT=$(PRESSVAULT_MESSAGE_LOG="$LOG" "${as_user[@]}" "$CLI" --simulate "$M" --install-folder "$INST" "$@" 2>"$WORK/err")
    RC=$?
    ERR=$(cat "$WORK/err")
}

for case_name in first_run no_change_run; do
    cli run --new-job --style copy
    [ "$RC" = 23 ] || fail "exit $RC, want 23: $ERR"
    [ "$(wc -l <"$LOG")" = 1 ] || fail "want one message: $(cat "$LOG")"
    grep -q $'^Entries Passed Over\t2 entries were passed over; everything else was copied:' "$LOG" ||
        fail "log: $(cat "$LOG")"
    for entry in "$C/Docs/secret.txt" "$C/Docs/Private"; do
        grep -qF "\\n$entry: it cannot be read: Permission denied" "$LOG" || fail "$entry not named: $(cat "$LOG")"
    done
    grep -q 'Copy complete!' "$LOG" && fail "said Copy complete!"
    [ "$(cat "${E}FilesBackup/Docs/sub/b.txt" 2>/dev/null)" = beta ] || fail "b.txt not copied"
    [ -e "${E}FilesBackup/Docs/Private" ] && fail "an empty backup of the unreadable folder"
done
printf '%s\n' "$ERR" | grep -qE '^0 files, 0 bytes copied in ' || fail "the repeat run copied again: $ERR"

case_name=status
cli status
[ "$RC" = 1 ] || fail "status exit $RC, want 1"
printf '%s\n' "$OUT" | grep -qx $'lastOutcome\tincomplete' || fail "status: $OUT"
printf '%s\n' "$OUT" | grep -qx $'lastComplete\tnever' || fail "status: $OUT"
[ "$(end_records "$M/state/runs.tsv" | cut -f6 | sort -u)" = incomplete ] ||
    fail "records: $(cat "$M/state/runs.tsv")"

[ "$failures" = 0 ]
