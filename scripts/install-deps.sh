#!/usr/bin/env bash
# Installs the Debian packages the project needs that are missing; does nothing when all are there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev libqt6svg6
  libcurl4-openssl-dev libsodium-dev libssl-dev
  # The window's fonts (DejaVu; a Courier for the fixed-pitch memos): the GUI tests measure
  # captions, so they need the same faces as the program.
  fonts-dejavu-core fonts-urw-base35
  # The install test checks the desktop entry with desktop-file-validate.
  desktop-file-utils
  # The fuzz targets: clang with its libFuzzer runtime.
  clang libclang-rt-14-dev
  # The engine and eraser tests on FAT and exFAT images: mkfs, and FUSE mounts where the kernel
  # has no driver.
  dosfstools exfatprogs fusefat exfat-fuse
  # Qt's translations of its own buttons and dialogs, loaded for the system's language.
  qt6-translations-l10n
)
if [ "${1:-}" = "--run" ]; then
  # A virtual display for machines without one.
  packages+=(xvfb xauth)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
