#!/bin/sh
# DIR: the same two-line text saved in UTF-8 and in Shift_JIS by iconv, for the text object.
set -eu
mkdir -p "$1"
printf 'テキスト\r\n文字' > "$1/utf8.txt"
iconv -f UTF-8 -t SHIFT_JIS "$1/utf8.txt" > "$1/sjis.txt"
cp "$1/sjis.txt" "$1/UPPER.TXT"
