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
/usr/bin/python3 "$src/tests/media/make-test-fonts.py" "$data/kelvrabox.ttf" "$noto" "$data/noto.txt"
# Programs of the session that run meanwhile map every installed font file: a copy written over
# the installed file empties it under them for a moment, and one that reads it then crashes. A new
# file is renamed in place instead, so they keep the one they mapped (in the test prefixes that link
# to it too).
installed="$WINEPREFIX/drive_c/windows/Fonts/kelvrabox.ttf"
if ! cmp -s "$data/kelvrabox.ttf" "$installed"; then
  cp "$data/kelvrabox.ttf" "$WINEPREFIX/drive_c/windows/kelvrabox.ttf.new"
  mv -f "$WINEPREFIX/drive_c/windows/kelvrabox.ttf.new" "$installed"
fi
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Kelvra Box (TrueType)' /t REG_SZ \
  /d kelvrabox.ttf /f >/dev/null 2>&1 </dev/null
