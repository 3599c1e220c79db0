#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, builds the cross-compiled dependencies,
# prepares the Wine prefix and configures the build folder (default: ./build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVRA2_BUILD:-$top/build}
mkdir -p "$build"

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb xauth
  libgl1-mesa-dri fonts-noto-cjk locales googletest libboost-math-dev bison flex ffmpeg imagemagick libmagickcore-6.q16-6-extra
  sox pulseaudio pulseaudio-utils python3 python3-fonttools libz-mingw-w64-dev zip cmake ninja-build dpkg-dev debian-archive-keyring xz-utils patch gcc make x11-apps x11-utils
  librsvg2-bin tango-icon-theme fonts-noto-color-emoji fonts-wine)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "setup: generating the ja_JP.UTF-8 locale"
  $sudo sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

"$top/scripts/build-deps.sh" "$build/_deps"

# The ALSA null device for Wine runs without a sound card.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$build/alsa-null.conf"
# A card that does not exist: runs that test playback without any audio device.
printf 'pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n' > "$build/alsa-none.conf"
"$top/scripts/wineprefix.sh" "$build"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" -DKELVRA2_DEPS="$build/_deps" >/dev/null
fi
