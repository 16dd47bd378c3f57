#!/usr/bin/env bash
# cmake --install puts the program, its library folder, the menu entry, the
# autostart entry and the icons in place.
set -euo pipefail
BIN=${PRESSVAULT_BIN_DIR:?}
BUILD=$(cd "$BIN/.." && pwd)
[ -f "$BUILD/cmake_install.cmake" ] || { echo "skipped: no build folder"; exit 77; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$T/prefix" >/dev/null
P=$T/prefix
for f in bin/pressvault bin/pressvault-cli bin/pressvault-sim; do
  [ -x "$P/$f" ] || fail "$f missing"
done
LIBDIR=$(find "$P" -type d -path '*/lib*/pressvault' | head -n1)
[ -n "$LIBDIR" ] || fail "no library folder"
[ -f "$LIBDIR/sim/libPLx507.so" ] || fail "no simulated vendor libraries"
[ -f "$P/share/applications/pressvault.desktop" ] || fail "no menu entry"
[ -f "$P/etc/xdg/autostart/pressvault.desktop" ] || fail "no autostart entry"
for size in 16x16 48x48 128x128 256x256 scalable; do
  ls "$P/share/icons/hicolor/$size/apps/pressvault".* >/dev/null 2>&1 || fail "no $size icon"
done
grep -qx 'Exec=pressvault' "$P/share/applications/pressvault.desktop" || fail "menu entry Exec"
grep -qx 'Icon=pressvault' "$P/etc/xdg/autostart/pressvault.desktop" || fail "autostart Icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$P/share/applications/pressvault.desktop"
  desktop-file-validate "$P/etc/xdg/autostart/pressvault.desktop"
fi
"$P/bin/pressvault" --help | grep -q -- --demo || fail "installed program does not run"
echo ok
