#!/usr/bin/env bash
# SOURCE_DIR BUILD_DIR: builds the box test font with fontTools, installs it in the test prefix
# (file in C:\windows\Fonts, entry in the Fonts key) and writes what fontTools reads from the
# Noto Sans CJK JP face (names, vertical forms) for the tests to compare with.
set -euo pipefail
src=$1; build=$2
. "$src/scripts/wine-env.sh" "$build"
data="$build/tests/bin/data/fonts"
mkdir -p "$data" "$WINEPREFIX/drive_c/windows/Fonts"
noto=$(fc-match -f '%{file}' 'Noto Sans CJK JP')
/usr/bin/python3 "$src/tests/media/make-test-fonts.py" "$data/kelvrabox.ttf" "$noto" "$data/noto.txt" "$data/kelvrapicture.ttf"
# Programs of the session that run meanwhile map every installed font file: a copy written over
# the installed file empties it under them for a moment, and one that reads it then crashes. A new
# file is renamed in place instead, so they keep the one they mapped (in the test prefixes that link
# to it too).
install_font() {  # file, name in the Fonts key
  local installed="$WINEPREFIX/drive_c/windows/Fonts/$(basename "$1")"
  if ! cmp -s "$1" "$installed"; then
    cp "$1" "$WINEPREFIX/drive_c/windows/$(basename "$1").new"
    mv -f "$WINEPREFIX/drive_c/windows/$(basename "$1").new" "$installed"
  fi
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v "$2 (TrueType)" /t REG_SZ \
    /d "$(basename "$1")" /f >/dev/null 2>&1 </dev/null
}
install_font "$data/kelvrabox.ttf" "Kelvra Box"
install_font "$data/kelvrapicture.ttf" "Kelvra Picture"
# A colour font of pictures only (PNG glyphs in bitmap strikes, no outlines), from the system.
install_font /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf "Noto Color Emoji"
