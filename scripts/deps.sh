#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6opengl6-dev libgl-dev libgl1-mesa-dri libxcb1-dev
  libpugixml-dev libmd-dev libasound2-dev libfontconfig-dev
  libgtest-dev libgmock-dev
  xvfb xauth fonts-dejavu-core
  qt6-translations-l10n  # Qt's own buttons and file dialogs in the user's language
  valgrind  # counts the start-up benchmark's instructions
  clang-14 libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
