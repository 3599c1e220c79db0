#!/usr/bin/env bash
# Lists every include that breaks the layering of the code and fails when there is one:
#   core/ includes only core/;
#   only window/, ui/ and app/ include window/ or ui/ headers;
#   project/ includes nothing of render/, effects/ or ui/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bad=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' \
        --include='*.h' --include='*.cpp' --include='*.hlsl' \
        core project effect media render effects script plugin 2>/dev/null |
  awk -F: '{
    file = $1; line = $2
    match($0, /"[^"]+"/); inc = substr($0, RSTART + 1, RLENGTH - 2)
    split(file, from, "/"); split(inc, to, "/")
    if (index(inc, "/") == 0) next               # a header beside the file or a system header
    if (from[1] == "core" && to[1] != "core") print file ":" line ": core/ includes " inc
    else if (to[1] == "window" || to[1] == "ui") print file ":" line ": " from[1] "/ includes " inc
    else if (from[1] == "project" && (to[1] == "render" || to[1] == "effects"))
      print file ":" line ": project/ includes " inc
  }')
if [ -n "$bad" ]; then
  echo "layering: includes that break the rules of the code map:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "layering: no include breaks the rules"
