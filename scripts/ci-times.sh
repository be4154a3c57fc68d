#!/usr/bin/env bash
# The CI budget: runs .ci/run on a fresh clone of HEAD, pinned to N cores (default 2, the
# smallest machine CI runs on), and prints the time of each step and the total. The whole run
# has to stay under 40 minutes on 2 cores.
#   scripts/ci-times.sh [CORES]     CORES: a count (the first N cores) or a taskset list (0,1)
set -euo pipefail
cores=${1:-2}
case "$cores" in
  *[,-]*) list=$cores ;;
  *[!0-9]* | "" | 0) echo "ci-times.sh: CORES is a count of cores or a list like 0,1" >&2; exit 2 ;;
  *) list="0-$((cores - 1))" ;;
esac
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
work=$(mktemp -d)
git clone -q --no-hardlinks "$repo" "$work/src"
git -C "$work/src" checkout -q "$(git -C "$repo" rev-parse HEAD)"
log="$work/ci.log"
echo "ci-times: $(git -C "$work/src" log --oneline -1) on cores $list ($(nproc --all) on the machine); log $log"
rc=0
taskset -c "$list" bash "$work/src/.ci/run" > "$log" 2>&1 || rc=$?
# The step lines .ci/run ends with; a failed run's clone and log stay for a look.
sed -n '/^== step times$/,$p' "$log"
if [ "$rc" -eq 0 ]; then rm -rf "$work"; else echo "ci-times: failed; the clone and its log are in $work"; fi
exit "$rc"
