#!/usr/bin/env bash
# The C++ style of .clang-format over the tracked C++ files.
#   scripts/format.sh check [FILE...]   lists files whose formatting differs; fails if any
#   scripts/format.sh apply [FILE...]   formats them in place
# Without FILEs, every tracked .h/.hpp/.cpp but the test fixtures under tests/*/data/, whose
# text is what the tests read.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-check}
shift || true
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "format.sh: clang-format is not installed (scripts/install-deps.sh)" >&2; exit 2; }

files() {
  if [ $# -gt 0 ]; then printf '%s\n' "$@"; return; fi
  git ls-files '*.h' '*.hpp' '*.cpp' | grep -vE '^tests/[^/]+/data/' || true
}

differs() { ! "$format" --style=file "$1" | cmp -s - "$1"; }

case "$mode" in
  check)
    bad=0
    while IFS= read -r f; do
      if differs "$f"; then echo "not formatted: $f"; bad=1; fi
    done < <(files "$@")
    [ "$bad" -eq 0 ] && echo "format: clean" || { echo "run scripts/format.sh apply FILE to format"; exit 1; }
    ;;
  apply)
    files "$@" | xargs -r "$format" --style=file -i
    ;;
  *) echo "usage: scripts/format.sh check|apply [FILE...]" >&2; exit 2 ;;
esac
