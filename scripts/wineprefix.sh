#!/usr/bin/env bash
# Creates the project's Wine prefix in BUILD_DIR/wineprefix once: Wine's own fonts in
# C:\windows\Fonts, undecorated windows (no window manager on Xvfb) and Japanese-capable UI fonts
# (for GDI through FontSubstitutes, for DirectWrite through Wine's font replacements), and Direct3D
# without Wine's command thread: a window's present then runs on the thread that draws it, so it can
# never read the X errors another thread's window making leaves while that thread holds the X display
# lock (the X library deadlocks there). The render test program is the exception: it draws from
# fresh worker threads test after test, and without the command thread Wine's Direct3D now and
# then resumes its command buffer at a position read from a register that a call below it did not
# keep (a write fault in wined3d.dll's shader-view command under load).
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh" "$build"
# Wine's own fonts (fonts-wine: Marlett, whose glyphs draw the caption buttons, Tahoma and the
# others the system's own drawing asks for by name), copied into every prefix, an older one too.
copy_wine_fonts() {
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
}
if [ -f "$WINEPREFIX/.kelvra2-ready4" ]; then
  copy_wine_fonts
  exit 0
fi
echo "setup: creating the Wine prefix"
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
copy_wine_fonts

face="Noto Sans CJK JP"
# LOGFONTW of a 9-point regular face: 28 bytes of metrics, then the 32-character face name.
hexface=$(printf '%s' "$face" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
nbytes=$(( $(printf '%s' "$face" | wc -c) * 2 ))
pad=""; for _ in $(seq $(( 64 - nbytes ))); do pad="$pad 00"; done
logfont="f4 ff ff ff 00 00 00 00 00 00 00 00 00 00 00 00 90 01 00 00 00 00 00 01 00 00 00 00 $hexface$pad"
logfont=$(echo "$logfont" | sed 's/ /,/g')
reg="$build/wineprefix-setup.reg"
{
  echo "REGEDIT4"
  echo
  echo "[HKEY_CURRENT_USER\\Software\\Wine\\Direct3D]"
  echo "\"csmt\"=dword:00000000"
  echo
  echo "[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\render_tests.exe\\Direct3D]"
  echo "\"csmt\"=dword:00000001"
  echo
  echo "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]"
  echo "\"Decorated\"=\"N\""
  echo
  echo "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]"
  for f in "Segoe UI" "Yu Gothic UI" "Meiryo UI" "MS Shell Dlg 2" "MS Shell Dlg" "MS UI Gothic" "Meiryo"; do
    echo "\"$f\"=\"$face\""
  done
  echo
  echo "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]"
  echo "\"Yu Gothic UI\"=\"$face\""
  echo
  echo "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]"
  echo "\"Debugger\"=\"false\""
  echo "\"Auto\"=\"1\""
  echo
  echo "[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]"
  for k in CaptionFont SmCaptionFont MenuFont StatusFont MessageFont IconFont; do
    echo "\"$k\"=hex:$logfont"
  done
} > "$reg"
wine regedit "$(winepath -w "$reg")" >/dev/null 2>&1 </dev/null
wineserver -w
touch "$WINEPREFIX/.kelvra2-ready4"
