#!/bin/bash
# The README's "Without a window" example on the real machine where nothing is
# mounted at the backup folder's mount point: `job write` refuses the target,
# a job saved without the system disk's permission is refused by `run` with
# nothing written, and `job write --allow-system-disk` (what the tests that
# back up into plain folders use) lets exactly that target run.
set -u
. "$(dirname "$0")/lib.bash"
CLI="${PRESSVAULT_BIN_DIR:?}/pressvault-cli"
[ -x "$CLI" ] || exit 77
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
# The runs' records go to the test's own folder, never the user's.
export HOME=$T/home XDG_STATE_HOME=$T/state
unset PRESSVAULT_SIM
INST=$T/inst
mkdir -p "$INST" "$HOME/Documents" "$HOME/Photos" "$T/media/backup"
printf 'letter' >"$HOME/Documents/letter.txt"
printf 'photo' >"$HOME/Photos/p.jpg"
TARGET=$T/media/backup/FilesBackup
cli() { "$CLI" --install-folder "$INST" "$@"; }
# run ARGS...: stderr in $ERR, exit code in $RC.
run() { ERR=$(cli run "$@" 2>&1); RC=$?; }

case_name=job_write_refuses
if cli job write --target "$TARGET" "$HOME/Documents" "$HOME/Photos" 2>"$T/err"; then
    fail "accepted a target on the system disk"
fi
grep -qF "pressvault-cli: job not saved: the target $TARGET is on the system disk (/), so its own disk is not mounted; mount the backup disk first, or add --allow-system-disk" "$T/err" ||
    fail "reason: $(cat "$T/err")"
[ ! -e "$INST/path.txt" ] || fail "a job was written"

case_name=allowed
cli job write --allow-system-disk --target "$TARGET" "$HOME/Documents" "$HOME/Photos" 2>"$T/err" ||
    fail "job write --allow-system-disk: $(cat "$T/err")"
# The system disk may have no volume serial to record; then the first run
# needs --new-job, as job write says.
run
if [ "$RC" != 0 ]; then
    grep -qF "first run needs --new-job" "$T/err" || fail "run refused without a word from job write: $ERR"
    run --new-job
fi
[ "$RC" = 0 ] || fail "exit $RC: $ERR"
printf '%s\n' "$ERR" | grep -qx $'Information\tCopy complete!' || fail "stderr: $ERR"
[ "$(cat "$TARGET/Documents/letter.txt")" = letter ] || fail "letter.txt not backed up"

case_name=saved_without_permission
# A job saved for the backup disk while it was mounted, before the
# permission existed: the permission file is not there.
cli job write --allow-system-disk --target "$T/media/backup/Other" "$HOME/Documents" 2>/dev/null ||
    fail "job write"
rm "$INST/AllowSystemDisk.txt"
run --new-job
[ "$RC" = 1 ] || fail "exit $RC, want 1: $ERR"
printf '%s\n' "$ERR" | grep -qxF "Disk Not Mounted	The backup folder $T/media/backup/Other is on the system disk (/), so its own disk is not mounted. Nothing was copied; mount the backup disk and try again." ||
    fail "stderr: $ERR"
[ ! -e "$T/media/backup/Other" ] || fail "the backup folder was made on the system disk"

case_name=permission_goes_with_its_job
cli job write --allow-system-disk --target "$TARGET" "$HOME/Documents" 2>/dev/null || fail "job write"
printf '%s\n' "$TARGET" | cmp -s - "$INST/AllowSystemDisk.txt" || fail "permission: $(cat "$INST/AllowSystemDisk.txt")"
cli job write --target "$TARGET" "$HOME/Documents" 2>/dev/null && fail "accepted without the option"
[ -e "$INST/AllowSystemDisk.txt" ] || fail "a refused job withdrew the permission"
[ "$failures" = 0 ]
