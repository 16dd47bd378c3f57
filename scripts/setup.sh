#!/usr/bin/env bash
# Installs what building and testing Pressvault needs on Debian, then
# configures the build folder and builds: everything, or only the targets
# named (scripts/setup.sh programs builds the programs without the tests).
# As root it runs apt-get itself; otherwise it prints the apt-get line to run
# and stops when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libblkid-dev libicu-dev libsystemd-dev
  xvfb xauth imagemagick x11-utils openbox qt6ct dbus-daemon python3-dbusmock rsync fdisk util-linux e2fsprogs dosfstools
  clang clang-format
  libglib2.0-bin udisks2
  exfatprogs exfat-fuse ntfs-3g fusefat
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Pressvault needs these Debian packages. Run:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

# PRESSVAULT_SANITIZE=1 builds with AddressSanitizer and UBSan, in a folder of
# its own (build-asan unless PRESSVAULT_BUILD_DIR says otherwise).
# PRESSVAULT_WERROR=ON (as CI sets it) turns compiler warnings into errors; it
# is passed on to an existing build folder too, so that it always holds.
cmake_args=()
if [ "${PRESSVAULT_SANITIZE:-0}" = 1 ]; then
  BUILD_DIR=${PRESSVAULT_BUILD_DIR:-build-asan}
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  cmake_args+=("-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags")
else
  BUILD_DIR=${PRESSVAULT_BUILD_DIR:-build}
fi
options=()
[ -n "${PRESSVAULT_WERROR:-}" ] && options+=("-DPRESSVAULT_WERROR=$PRESSVAULT_WERROR")
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}" "${options[@]}"
elif ((${#options[@]})); then
  cmake -S . -B "$BUILD_DIR" "${options[@]}"
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" "${targets[@]}"
