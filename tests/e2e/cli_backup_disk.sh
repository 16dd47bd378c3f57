#!/bin/bash
# The README's "Without a window" example where the backup disk is mounted: an
# ext4 loop volume at the mount point. `job write` records the disk, so the
# first `run` needs no --new-job; unmounted again, with only the empty mount
# point folder left, the run is refused and nothing lands on the system disk.
# Needs root; skips otherwise.
set -u
. "$(dirname "$0")/lib.bash"
CLI="${PRESSVAULT_BIN_DIR:?}/pressvault-cli"
[ -x "$CLI" ] || exit 77
[ "$(id -u)" = 0 ] || skip "needs root"
command -v mkfs.ext4 >/dev/null && command -v losetup >/dev/null || skip "no mkfs.ext4/losetup"
T=$(mktemp -d)
loop=""
cleanup() {
    umount "$T/media/backup" 2>/dev/null || true
    [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT
export HOME=$T/home XDG_STATE_HOME=$T/state
unset PRESSVAULT_SIM
INST=$T/inst
mkdir -p "$INST" "$HOME/Documents" "$HOME/Photos" "$T/media/backup"
printf 'letter' >"$HOME/Documents/letter.txt"
printf 'photo' >"$HOME/Photos/p.jpg"
truncate -s 16M "$T/image"
mkfs.ext4 -q -U 5eedc0de-1234-4000-8000-00000000b0d1 "$T/image"
loop=$(losetup --find --show "$T/image" 2>/dev/null) || skip "no loop device"
mount "$loop" "$T/media/backup" 2>/dev/null || skip "cannot mount"
TARGET=$T/media/backup/FilesBackup
cli() { "$CLI" --install-folder "$INST" "$@"; }
run() { ERR=$(cli run "$@" 2>&1); RC=$?; }

case_name=mounted
cli job write --target "$TARGET" "$HOME/Documents" "$HOME/Photos" || fail_now "job write"
[ "$(stat -c %s "$INST/SerailNo.txt")" = 100 ] || fail "no marker file for the disk"
run
[ "$RC" = 0 ] || fail "exit $RC: $ERR"
printf '%s\n' "$ERR" | grep -qx $'Information\tCopy complete!' || fail "stderr: $ERR"
[ "$(cat "$TARGET/Photos/p.jpg")" = photo ] || fail "p.jpg not on the backup disk"

case_name=unmounted
umount "$T/media/backup"
run
[ "$RC" = 1 ] || fail "exit $RC, want 1: $ERR"
printf '%s\n' "$ERR" | grep -qF "Disk Not Mounted	The backup folder $TARGET is on the system disk (/), so its own disk is not mounted." ||
    fail "stderr: $ERR"
[ -z "$(ls -A "$T/media/backup")" ] || fail "written below the mount point: $(ls -A "$T/media/backup")"
run --new-job
[ "$RC" = 1 ] || fail "--new-job wrote onto the system disk"
[ -z "$(ls -A "$T/media/backup")" ] || fail "written below the mount point with --new-job"

case_name=mounted_again
mount "$loop" "$T/media/backup" || fail_now "mount again"
run
[ "$RC" = 0 ] || fail "exit $RC: $ERR"
[ "$failures" = 0 ]
