#!/usr/bin/env bash
# The alias and preset files the project tests keep in data/edit_files, read by `file`: UTF-8
# text with CR LF line ends and no byte-order mark.
set -euo pipefail
folder=$1
shopt -s nullglob
files=("$folder"/*)
if [ ${#files[@]} -lt 4 ]; then
  echo "FAIL expected alias and preset files in $folder, found ${#files[@]}"
  exit 1
fi
fail=0
for f in "${files[@]}"; do
  kind=$(file -b "$f")
  if [[ "$kind" != *UTF-8* || "$kind" != *CRLF* || "$kind" == *BOM* ]]; then
    echo "FAIL $f: $kind"
    fail=1
  else
    echo "ok $(basename "$f"): $kind"
  fi
done
exit $fail
