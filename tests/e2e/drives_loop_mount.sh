#!/usr/bin/env bash
# pressvault-cli drives on the real machine: a filesystem image mounted from a
# loop device shows up with its label and serial, a bind mount of it does not
# count twice, and it is gone once unmounted. Needs root; skips otherwise.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
CLI="${PRESSVAULT_BIN_DIR:?}/pressvault-cli"
[ -x "$CLI" ] || exit 77
[ "$(id -u)" = 0 ] || skip "needs root"
command -v mkfs.ext4 >/dev/null && command -v losetup >/dev/null || skip "no mkfs.ext4/losetup"
work=$(mktemp -d)
loop=""
cleanup() {
  umount "$work/bind" 2>/dev/null || true
  umount "$work/mnt" 2>/dev/null || true
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

truncate -s 16M "$work/image"
mkfs.ext4 -q -U 5eedc0de-1234-4000-8000-000000000001 -L "PV TEST" "$work/image"
loop=$(losetup --find --show "$work/image" 2>/dev/null) || skip "no loop device"
mkdir -p "$work/mnt" "$work/bind"
mount "$loop" "$work/mnt" 2>/dev/null || skip "cannot mount"
mkdir "$work/mnt/sub"
mount --bind "$work/mnt" "$work/bind"

"$CLI" drives >"$work/drives"
grep -q "^2	/	" "$work/drives" || fail_now "no system drive: $(cat "$work/drives")"
line=$(grep "	$work/mnt/	" "$work/drives") || fail_now "image not listed: $(cat "$work/drives")"
[ "$(cut -f3- <<<"$line")" = "fixed	PV TEST	5EEDC0DE" ] || fail_now "image line: $line"
index=$(cut -f1 <<<"$line")
[ "$index" -ge 3 ] && [ "$index" -le 25 ] || fail_now "index $index"
! grep -q "	$work/bind/	" "$work/drives" || fail_now "bind mount listed"

umount "$work/bind"
umount "$work/mnt"
"$CLI" drives >"$work/after"
! grep -q "	$work/mnt/	" "$work/after" || fail_now "still listed after unmount"
echo "ok"
