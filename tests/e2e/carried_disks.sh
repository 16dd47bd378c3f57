#!/bin/bash
# Backups onto the disks people carry, as their FUSE drivers mount them here:
# exFAT (exfat-fuse), NTFS (ntfs-3g, also with windows_names), exFAT as a
# desktop's automounter mounts it for an ordinary user (uid, gid, fmask,
# dmask), and FAT32 (fusefat, with a small tree: it is slow). The tree is this
# project's own checkout with its .git (names with colons, links, a name
# with an escape), the kernel's headers (names that differ only in case) and
# a few names no such disk holds. Each disk gets a Copy, a Copy with nothing
# changed and a Synchronize, mounted again between runs as if unplugged:
# every entry the disk can hold lands (as many files as `rsync -a` leaves
# there, each as its source), the rest are named in one message and the run
# exits 23, the runs after copy nothing and change nothing in the source, and
# no temporary or work folder is left. Needs root; skips otherwise.
set -u
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
SIM="$BIN/pressvault-sim"
CLI="$BIN/pressvault-cli"
REPO=$(cd "$(dirname "$0")/../.." && pwd)
[ -x "$SIM" ] && [ -x "$CLI" ] || exit 77
[ "$(id -u)" = 0 ] || skip "needs root (loop devices and mounts)"
for tool in mkfs.exfat mount.exfat-fuse mkntfs ntfs-3g mkfs.vfat fusefat losetup rsync setpriv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

WORK=$(mktemp -d)
chmod 755 "$WORK"
MOUNT="$WORK/disk"
loop=""
unmount() {
    mountpoint -q "$MOUNT" && { umount "$MOUNT" 2>/dev/null || umount -l "$MOUNT"; }
    return 0
}
cleanup() {
    unmount
    [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# The trees: the checkout (without build folders), the kernel's headers, and
# names for the disks to refuse.
SRC="$WORK/src"
mkdir -p "$SRC/extra" "$SRC/small"
rsync -a --exclude '/build*' "$REPO/" "$SRC/checkout/" || fail_now "copying the checkout"
[ -d /usr/include/linux ] && cp -a /usr/include/linux "$SRC/linux"
printf 'colon' >"$SRC/extra/a:b.txt"
printf 'not UTF-8' >"$SRC/extra/caf$(printf '\351').txt"
printf 'plain' >"$SRC/extra/plain.txt"
ln -s plain.txt "$SRC/extra/link"
cp -a "$REPO/tests/data/drives" "$SRC/small/drives"
printf 'small' >"$SRC/small/plain.txt"
chmod -R a+rX "$SRC"
# new_machine: a simulated machine whose drive E is the disk, with its own
# install folder and message log, belonging to whoever runs the cli (the
# program trusts no job file in another user's folder).
new_machine() {
    M="$WORK/machine-$kind"
    INST="$WORK/inst-$kind"
    LOG="$WORK/messages-$kind.log"
    mkdir -p "$INST"
    "$SIM" init "$M" --system-root "$SRC" >/dev/null || fail_now "init"
    "$SIM" add-drive "$M" E --root "$MOUNT" --type removable --serial 1A2B3C4D >/dev/null ||
        fail_now "add-drive"
    mkdir -p "$M/state"
    : >"$LOG"
    if [ ${#as_user[@]} -gt 0 ]; then chown -R 65534:65534 "$M" "$INST" "$LOG"; fi
}
mkdir -p "$MOUNT"

as_user=()
# mount_disk: mounts the loop device with the kind's driver.
mount_disk() {
    case $kind in
    exfat) mount.exfat-fuse "$loop" "$MOUNT" >/dev/null ;;
    exfat_user) mount.exfat-fuse -o uid=65534,gid=65534,fmask=0022,dmask=0022 "$loop" "$MOUNT" >/dev/null ;;
    ntfs) ntfs-3g "$loop" "$MOUNT" ;;
    ntfs_windows_names) ntfs-3g -o windows_names "$loop" "$MOUNT" ;;
    fat32) fusefat -o rw+ "$loop" "$MOUNT" >/dev/null 2>&1 ;;
    esac
}
# make_disk: a fresh volume of the kind on a loop device, mounted.
make_disk() {
    unmount
    [ -n "$loop" ] && losetup -d "$loop"
    rm -f "$WORK/image"
    truncate -s 512M "$WORK/image"
    case $kind in
    exfat | exfat_user) mkfs.exfat "$WORK/image" >/dev/null ;;
    ntfs | ntfs_windows_names) mkntfs -F -Q "$WORK/image" >/dev/null 2>&1 ;;
    fat32) mkfs.vfat -F 32 "$WORK/image" >/dev/null ;;
    esac || fail_now "mkfs"
    loop=$(losetup --find --show "$WORK/image") || skip "no loop device"
    mount_disk || fail_now "mount"
}
remount() {
    unmount
    mount_disk || fail_now "mount again"
}
# run ARGS...: pressvault-cli run; stderr in $ERR, the exit code in $RC.
run() {
    truncate -s 0 "$LOG"
    ERR=$(PRESSVAULT_MESSAGE_LOG="$LOG" "${as_user[@]}" "$CLI" --simulate "$M" --install-folder "$INST" run "$@" 2>&1)
    RC=$?
}
# The files of a tree, relative, with their sizes and times: what a run must
# leave alone in the source.
snapshot() { (cd "$1" && find . -printf '%p %s %T@ %m\n' | LC_ALL=C sort); }
files_in() { (cd "$1" && find . -type f | wc -l); }
leftovers() { find "$MOUNT" "$SRC" \( -name '.pressvault.*.tmp' -o -name '.pressvault-work-*' \) | head -3; }

for kind in exfat exfat_user ntfs ntfs_windows_names fat32; do
    case_name=$kind
    as_user=()
    [ "$kind" = exfat_user ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    sources=("$SRC/checkout" "$SRC/linux" "$SRC/extra")
    [ "$kind" = fat32 ] && sources=("$SRC/small")
    make_disk
    # What rsync -a leaves on this disk of the same trees is what it can
    # hold; rsync leaves nothing on fusefat (it refuses rsync's temporary
    # names), where the files whose names are ASCII and hold none of the
    # characters FAT refuses are what it can hold.
    if [ "$kind" = fat32 ]; then
        held=$(cd "$SRC" && find small -type f | LC_ALL=C grep -v '[:?*"<>|\]' |
            LC_ALL=C grep -cv $'[\x80-\xff]')
    else
        mkdir "$MOUNT/rsync"
        rsync -a "${sources[@]}" "$MOUNT/rsync/" 2>/dev/null
        held=$(files_in "$MOUNT/rsync")
        rm -rf "$MOUNT/rsync"
    fi
    new_machine
    "${as_user[@]}" "$CLI" --simulate "$M" --install-folder "$INST" job write \
        --target "$MOUNT/FilesBackup" "${sources[@]}" >/dev/null || fail_now "job write"
    before=$(snapshot "$SRC")

    run --new-job --style copy
    [ "$RC" = 23 ] || fail "first Copy: exit $RC, want 23: $ERR"
    grep -qE $'^Entries Passed Over\t[0-9]+ entr(y was|ies were) passed over; everything else was copied:' "$LOG" ||
        fail "first Copy: no summary of the entries passed over: $(head -c 400 "$LOG")"
    grep -q 'Copy complete!' "$LOG" && fail "first Copy said Copy complete!"
    [ "$(files_in "$MOUNT/FilesBackup")" = "$held" ] ||
        fail "first Copy left $(files_in "$MOUNT/FilesBackup") files, rsync -a $held"
    for source in "${sources[@]}"; do
        name=$(basename "$source")
        [ -d "$MOUNT/FilesBackup/$name" ] || { fail "$name not backed up"; continue; }
        (cd "$MOUNT/FilesBackup/$name" && find . -type f -print0) |
            while IFS= read -r -d '' f; do
                cmp -s "$MOUNT/FilesBackup/$name/$f" "$source/$f" || echo "$name/$f"
            done >"$WORK/differ"
        [ -s "$WORK/differ" ] && fail "files that differ from their source: $(head -3 "$WORK/differ")"
    done
    [ -z "$(leftovers)" ] || fail "left behind: $(leftovers)"

    for style in copy sync; do
        remount
        run --style "$style"
        [ "$RC" = 23 ] || fail "no-change $style: exit $RC, want 23: $ERR"
        printf '%s\n' "$ERR" | grep -qE '^0 files, 0 bytes copied in ' ||
            fail "no-change $style copied: $(printf '%s\n' "$ERR" | tail -1)"
    done
    [ "$(snapshot "$SRC")" = "$before" ] || fail "the source changed: $(diff <(echo "$before") <(snapshot "$SRC") | head -5)"
    [ -z "$(leftovers)" ] || fail "left behind: $(leftovers)"
done

[ "$failures" = 0 ]
