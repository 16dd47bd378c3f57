#!/usr/bin/env bash
# cmake --install puts the program, its library folder, the menu entry, the
# autostart entry and the icons in place.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
BUILD=$(cd "$BIN/.." && pwd)
[ -f "$BUILD/cmake_install.cmake" ] || skip "no build folder"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

cmake --install "$BUILD" --prefix "$T/prefix" >/dev/null
P=$T/prefix
for f in bin/pressvault bin/pressvault-cli bin/pressvault-sim; do
  [ -x "$P/$f" ] || fail_now "$f missing"
done
LIBDIR=$(find "$P" -type d -path '*/lib*/pressvault' | head -n1)
[ -n "$LIBDIR" ] || fail_now "no library folder"
[ -f "$LIBDIR/sim/libPLx507.so" ] || fail_now "no simulated vendor libraries"
[ -f "$P/share/applications/pressvault.desktop" ] || fail_now "no menu entry"
[ -f "$P/etc/xdg/autostart/pressvault.desktop" ] || fail_now "no autostart entry"
for size in 16x16 48x48 128x128 256x256 scalable; do
  ls "$P/share/icons/hicolor/$size/apps/pressvault".* >/dev/null 2>&1 || fail_now "no $size icon"
done
grep -qx 'Exec=pressvault' "$P/share/applications/pressvault.desktop" || fail_now "menu entry Exec"
grep -qx 'Icon=pressvault' "$P/etc/xdg/autostart/pressvault.desktop" || fail_now "autostart Icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$P/share/applications/pressvault.desktop"
  desktop-file-validate "$P/etc/xdg/autostart/pressvault.desktop"
fi
"$P/bin/pressvault" --help | grep -q -- --demo || fail_now "installed program does not run"
echo ok
