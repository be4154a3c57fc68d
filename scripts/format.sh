#!/usr/bin/env bash
# The C++ style of .clang-format over the tracked C++ files.
#   scripts/format.sh check [FILE...]   lists files whose formatting differs; fails if any
#   scripts/format.sh apply [FILE...]   formats them in place
#   scripts/format.sh apply-all         formats every tracked file and empties the pending list
#   scripts/format.sh pending           writes the files not yet formatted to the pending list
# Without FILEs, every tracked .h/.hpp/.cpp except those in scripts/format-pending.txt, the
# files written before the style was set down; once the whole tree is formatted the list is
# empty and every file is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-check}
shift || true
pending=scripts/format-pending.txt
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "format.sh: clang-format is not installed (scripts/install-deps.sh)" >&2; exit 2; }

files() {
  if [ $# -gt 0 ]; then printf '%s\n' "$@"; return; fi
  if [ -s "$pending" ]; then
    git ls-files '*.h' '*.hpp' '*.cpp' | grep -vxF -f "$pending" || true
  else
    git ls-files '*.h' '*.hpp' '*.cpp'
  fi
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
  apply-all)
    git ls-files '*.h' '*.hpp' '*.cpp' | xargs -r "$format" --style=file -i
    : > "$pending"
    ;;
  pending)
    : > "$pending.new"
    while IFS= read -r f; do differs "$f" && echo "$f" >> "$pending.new" || true; done < <(git ls-files '*.h' '*.hpp' '*.cpp')
    mv "$pending.new" "$pending"
    echo "$(wc -l < "$pending") files pending"
    ;;
  *) echo "usage: scripts/format.sh check|apply [FILE...] | apply-all | pending" >&2; exit 2 ;;
esac
