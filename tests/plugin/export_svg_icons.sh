#!/usr/bin/env bash
# SVG drawings as figure objects, exported by kelvra2-export at their own size and compared with
# librsvg's rendering of the same files (rsvg-convert, over the same black), a PSNR bound per
# file: icons of the Tango theme as Debian installs them (gradients with href chains, user-space
# and bounding-box units, gradient transforms, radial focal points, even-odd fills, round joins,
# opacity), and a drawing made here with what those icons lack (<use> of shapes and symbols, a
# style sheet, clip paths, dashes, caps, joins, reflected and repeated gradients, named colours).
# A one-colour drawing is still recoloured by the figure's colour.
# export_svg_icons.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/script_checks.sh" export_svg_icons_out
winpath() { echo "Z:${1//\//\\}"; }
tango=/usr/share/icons/Tango/scalable

cat >"$out/features.svg" <<'SVG'
<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="48" height="48" viewBox="0 0 96 96">
<style>
  rect.box { fill: darkorange; stroke: #204a87; stroke-width: 4 }
  #disc { fill: url(#spot) }
  polyline { fill: none; stroke: crimson; stroke-width: 6; stroke-linecap: round; stroke-linejoin: round }
</style>
<defs>
  <linearGradient id="base" x1="0" y1="0" x2="0.25" y2="0" spreadMethod="reflect">
    <stop offset="0" stop-color="gold"/><stop offset="1" style="stop-color:teal;stop-opacity:0.8"/>
  </linearGradient>
  <linearGradient id="repeat" xlink:href="#base" spreadMethod="repeat" gradientTransform="rotate(90 0.5 0.5)"/>
  <radialGradient id="spot" cx="0.5" cy="0.5" r="0.5" fx="0.3" fy="0.3">
    <stop offset="0" stop-color="white"/><stop offset="100%" stop-color="mediumseagreen"/>
  </radialGradient>
  <clipPath id="half"><rect x="0" y="0" width="96" height="60"/></clipPath>
  <clipPath id="corner"><polygon points="52,36 88,36 52,56"/><circle cx="84" cy="52" r="5"/></clipPath>
  <circle id="dot" r="6" fill="rebeccapurple"/>
  <symbol id="tri" viewBox="0 0 10 10"><path d="M5 0 L10 10 L0 10 Z" fill="steelblue"/></symbol>
</defs>
<rect x="2" y="2" width="44" height="28" fill="url(#base)"/>
<rect x="50" y="2" width="44" height="28" fill="url(#repeat)"/>
<g clip-path="url(#half)"><circle id="disc" cx="24" cy="58" r="20"/></g>
<rect class="box" x="52" y="36" width="36" height="20" rx="4" clip-path="url(#corner)"/>
<use xlink:href="#dot" x="60" y="72"/>
<g opacity="0.5"><use href="#dot" x="80" y="72"/><circle cx="86" cy="78" r="5" fill="gold" stroke="black"/></g>
<use xlink:href="#tri" x="4" y="80" width="14" height="14"/>
<polyline points="24,90 34,76 44,90"/>
<line x1="50" y1="92" x2="92" y2="92" stroke="navy" stroke-width="4" stroke-dasharray="8 4" stroke-dashoffset="2"/>
</svg>
SVG
# Strokes: joins, caps (a figure of no length among them) and a half-opaque stroke over itself.
cat >"$out/joins.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">
<g fill="none" stroke-width="7">
<polyline points="6,18 20,6 34,18 48,6 58,16" stroke="crimson" stroke-linejoin="round"/>
<polyline points="6,40 20,28 34,40 48,28 58,38" stroke="teal" stroke-linejoin="miter"/>
<polyline points="6,60 20,48 34,60 48,48 58,58" stroke="navy" stroke-linejoin="bevel"/>
</g>
</svg>
SVG
cat >"$out/caps.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">
<g stroke-width="10" stroke="darkorange">
<line x1="12" y1="10" x2="52" y2="10" stroke-linecap="butt"/>
<line x1="12" y1="30" x2="52" y2="30" stroke-linecap="round"/>
<line x1="12" y1="50" x2="40" y2="50" stroke-linecap="square"/>
<path d="M54 50 z" stroke-linecap="round" stroke="green"/>
</g>
</svg>
SVG
cat >"$out/overlap.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">
<polyline points="8,8 56,56 56,8 8,56" fill="none" stroke="blue" stroke-width="10" stroke-opacity="0.5" stroke-linejoin="round" stroke-linecap="round"/>
<polygon points="20,20 44,20 32,40" fill="none" stroke="gold" stroke-width="6" stroke-linejoin="miter" opacity="0.5"/>
</svg>
SVG
# Radial gradients with see-through stops over two colours: a focus, a reflected one and one turned
# in the shape's box.
cat >"$out/radial.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48">
<defs>
  <radialGradient id="glow" cx="0.5" cy="0.5" r="0.5" fx="0.3" fy="0.3">
    <stop offset="0" stop-color="white"/><stop offset="0.5" stop-color="orange" stop-opacity="0.7"/>
    <stop offset="1" stop-color="orange" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="rings" gradientUnits="userSpaceOnUse" cx="36" cy="36" r="5" spreadMethod="reflect">
    <stop offset="0" stop-color="crimson"/><stop offset="1" stop-color="crimson" stop-opacity="0.15"/>
  </radialGradient>
  <radialGradient id="turned" cx="0.5" cy="0.5" r="0.5" fx="0.2" gradientTransform="rotate(40 0.5 0.5)">
    <stop offset="0" stop-color="lime"/><stop offset="1" stop-color="royalblue" stop-opacity="0.1"/>
  </radialGradient>
</defs>
<rect width="30" height="20" fill="#204a87"/><rect x="30" width="18" height="20" fill="darkgreen"/>
<circle cx="16" cy="16" r="14" fill="url(#glow)"/>
<rect x="26" y="26" width="20" height="20" fill="url(#rings)"/>
<ellipse cx="13" cy="36" rx="12" ry="9" fill="url(#turned)"/>
</svg>
SVG
# One colour (red at two opacities): drawn in the figure's colour, keeping each opacity.
cat >"$out/mono.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48">
<rect width="24" height="48" fill="red"/><rect x="24" width="24" height="48" style="fill:#ff0000;fill-opacity:0.5"/>
</svg>
SVG

# name, file, colour, PSNR bound (dB), optionally the size (48) and the most pixels that may
# differ from librsvg's by more than a fifth. A drawing whose plain fills share one colour takes
# the figure's colour (gradients do not count): the music note is given its own green, and the
# copy icon, whose only plain fills are black, black. The bounds sit a little under what Wine's
# Direct2D reaches; what is left of the differences is mostly where edges and the steps of
# repeated gradients fall within a pixel. Copy and print hold groups at half opacity, the template
# dashed strokes.
icons=(
  "mail_attachment $tango/status/mail-attachment.svg ffffff 41"
  "go_next $tango/actions/go-next.svg ffffff 46.5"
  "emblem_important $tango/emblems/emblem-important.svg ffffff 47"
  "audio_generic $tango/mimetypes/audio-x-generic.svg 9db029 43.5"
  "edit_undo $tango/actions/edit-undo.svg ffffff 44.5"
  "terminal $tango/apps/utilities-terminal.svg ffffff 41"
  "edit_copy $tango/actions/edit-copy.svg 000000 44"
  "document_print $tango/actions/document-print.svg ffffff 43.5"
  "document_template $tango/mimetypes/x-office-document-template.svg ffffff 38.5"
  "features $out/features.svg ffffff 25"
  "radial $out/radial.svg ffffff 46"
  "mono $out/mono.svg 00ff00 30"
  "joins $out/joins.svg ffffff 49 64 10"
  "caps $out/caps.svg ffffff 57 64 10"
  "overlap $out/overlap.svg ffffff 53 64 10"
)

run() {  # name file colour size
  wait_for_slot
  printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath "$out/$1.kvp2")" "display.scene=0" \
    "[scene.0]" "scene=0" "video.width=$4" "video.height=$4" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0" \
    "[0]" "layer=0" "frame=0,1" "[0.0]" "effect.name=図形" "図形の種類=$(winpath "$2")" "サイズ=$4" "色=$3" \
    "[0.1]" "effect.name=標準描画" >"$out/$1.kvp2"
  (timeout 120 "$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/$1.kvp2" \
    "$out/$1.avi" >"$out/$1.out" 2>"$out/$1.err"; echo $? >"$out/$1.rc") &
}
n=0
for entry in "${icons[@]}"; do
  read -r name file colour bound size off <<<"$entry"
  [ -f "$file" ] || { fail "$name: $file is not installed (scripts/setup.sh installs tango-icon-theme)"; continue; }
  run "$name" "$file" "$colour" "${size:-48}"
  n=$((n + 1))
  [ $((n % 2)) -eq 0 ] && wait
done
wait

for entry in "${icons[@]}"; do
  read -r name file colour bound size off <<<"$entry"
  size=${size:-48}
  [ -f "$out/$name.rc" ] || continue
  expect "$name exit code" "$(cat "$out/$name.rc")" 0
  ffmpeg -v error -y -i "$out/$name.avi" -vframes 1 "$out/$name.png" || { fail "$name: no frame"; continue; }
  if [ "$name" = mono ]; then
    convert -size 48x48 xc:black \( -size 24x48 xc:'rgb(0,255,0)' \) -geometry +0+0 -composite \
      \( -size 24x48 xc:'rgb(0,128,0)' \) -geometry +24+0 -composite "$out/$name-reference.png"
  else
    rsvg_reference "$file" "$size" "$out/$name-reference.png"
  fi
  psnr_at_least "$name" "$out/$name.png" "$out/$name-reference.png" "$bound"
  if [ -n "${off:-}" ]; then
    differ=$(compare -metric AE -fuzz 20% "$out/$name.png" "$out/$name-reference.png" null: 2>&1 | cut -d' ' -f1)
    echo "$name: $differ pixels differ by more than a fifth (at most $off)"
    [ "${differ%.*}" -le "$off" ] 2>/dev/null || fail "$name: $differ pixels differ from librsvg's, more than $off"
  fi
done

[ "$failures" -eq 0 ] && echo "export_svg_icons: all checks passed"
exit $((failures > 0))
