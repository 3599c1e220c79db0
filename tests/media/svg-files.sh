#!/bin/sh
# make DIR: SVG drawings and ImageMagick's rendering of each at its own width and height
# (name.svg and name.png), which the SVG tests compare with the program's drawing.
set -eu
dir=$1
mkdir -p "$dir"
head='<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg"'
# Basic shapes in their own colours, the viewBox scaled by two. Every filled shape says
# stroke="none": ImageMagick's own renderer outlines it in black otherwise.
cat >"$dir/shapes.svg" <<SVG
$head width="64" height="48" viewBox="0 0 32 24">
<rect x="2" y="2" width="12" height="10" fill="#ff0000" stroke="none"/>
<circle cx="23" cy="7" r="5" style="fill:blue;stroke:none"/>
<ellipse cx="8" cy="18" rx="6" ry="3" fill="rgb(0,160,0)" stroke="none"/>
<polygon points="18,22 30,22 24,14" fill="#ffcc00" stroke="none"/>
</svg>
SVG
# Paths with a curve and an arc, a group moved and scaled.
cat >"$dir/paths.svg" <<SVG
$head width="60" height="60" viewBox="0 0 60 60">
<path d="M5,25 C5,5 30,5 30,25 Z" fill="#0000ff" stroke="none"/>
<g transform="translate(30 40) scale(2)">
<path d="M-8,0 A8,8 0 0 1 8,0 Z" fill="#ff0000" stroke="none"/>
</g>
<rect x="40" y="4" width="16" height="16" fill="#00ff00" stroke="none"/>
</svg>
SVG
# Stroked lines: across, down and slanted.
cat >"$dir/lines.svg" <<SVG
$head width="48" height="32" viewBox="0 0 48 32">
<line x1="4" y1="4" x2="44" y2="4" stroke="#ff00ff" stroke-width="3"/>
<line x1="8" y1="10" x2="8" y2="28" stroke="#008080" stroke-width="4"/>
<line x1="16" y1="28" x2="44" y2="12" stroke="#0000ff" stroke-width="2"/>
</svg>
SVG
# ImageMagick's own renderer puts pixel centres on whole coordinates where Direct2D puts pixel
# corners: its reference is drawn from the same file moved up and left by half a pixel (in
# user units: half a pixel over the file's scale).
reference() {
  sed -e "s|^\(<svg .*>\)\$|\1<g transform=\"translate($2 $2)\">|" -e 's|^</svg>$|</g></svg>|' "$dir/$1.svg" >"$dir/$1-moved.svg"
  convert -background none "$dir/$1-moved.svg" -depth 8 "PNG32:$dir/$1.png"
  rm -f "$dir/$1-moved.svg"
}
reference shapes -0.25
reference paths -0.5
reference lines -0.5
