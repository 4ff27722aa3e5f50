#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs that are missing; does nothing when all are
# there. Installing takes root or sudo; without either it names the packages and the command
# and stops (exit 1).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev libqt6svg6
  libcurl4-openssl-dev libsodium-dev libssl-dev
  # The window's fonts (DejaVu; a Courier for the fixed-pitch memos): the GUI tests measure
  # captions, so they need the same faces as the program.
  fonts-dejavu-core fonts-urw-base35
  # The install tests check the desktop entry, the metainfo and the Debian package, and start
  # the installed program on a virtual display to read its window's class and icon.
  desktop-file-utils appstream lintian dpkg-dev fakeroot file xvfb xauth x11-utils
  # The fuzz targets: clang with its libFuzzer runtime; the format check: clang-format.
  clang libclang-rt-14-dev clang-format
  # The engine and eraser tests on FAT and exFAT images: mkfs, and FUSE mounts where the kernel
  # has no driver.
  dosfstools exfatprogs fusefat exfat-fuse
  # The eraser tests on btrfs and xfs images (copy-on-write, reflink copies).
  btrfs-progs xfsprogs
  # Qt's translations of its own buttons and dialogs, loaded for the system's language.
  qt6-translations-l10n
  # Qt's lrelease and lupdate: the engine's sentence catalogues.
  qt6-l10n-tools
  # The settings tests build a German and an English locale (localedef) and read the C
  # library's German messages, to run as on a system of the other language.
  locales libc-l10n
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    {
      echo "install-deps.sh: these packages are missing: ${missing[*]}"
      echo "Installing them needs root, and sudo is not installed. Run as root (su asks for"
      echo "root's password):"
      echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'"
    } >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
