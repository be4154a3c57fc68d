#!/usr/bin/env bash
# Side by side: a baseline commit's game against this build's, on one core.
#
#   bash bench/compare-baseline.sh [BASELINE_COMMIT=7ad023b] [RUNS=5] [CORE]
#
# Builds BASELINE_COMMIT's fpsgame (Release, g++, no tests or benchmarks) from a temporary git
# worktree into build/baseline-<commit>/ (kept, with the commit's scenes and config: a second run
# reuses it), then runs the baseline
# and build/fpsgame `play --data-dir <fresh temp dir>` in turn, RUNS times each, pinned to CORE
# with taskset (default: the last core). Prints for each the median wall time, the median
# real-time factor (game seconds of the summary line over wall seconds) and the highest peak memory,
# then the ratio of the two medians of the real-time factor (this build over the baseline).
# Build this tree first (cmake --build --preset default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

baseline=${1:-7ad023b}
runs=${2:-5}
core=${3:-$(($(nproc --all) - 1))}

current="$root/build/fpsgame"
[ -x "$current" ] || { echo "compare-baseline: $current is missing; build this tree first" >&2; exit 2; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "compare-baseline: RUNS must be a positive number" >&2; exit 2; }
commit=$(git rev-parse --verify --quiet "$baseline^{commit}") ||
  { echo "compare-baseline: unknown commit $baseline" >&2; exit 2; }
short=$(git rev-parse --short=7 "$commit")
basedir="$root/build/baseline-$short"
base="$basedir/fpsgame"

if [ ! -x "$base" ]; then
  echo "building $short's fpsgame in $basedir ..." >&2
  src=$(mktemp -d /tmp/fps-baseline-src.XXXXXX)
  trap 'git -C "$root" worktree remove --force "$src" 2>/dev/null || rm -rf "$src"' EXIT
  git worktree add --detach --quiet "$src" "$commit"
  # The build is kept by commit; a half-done one is started over.
  rm -rf "$basedir"
  cmake -S "$src" -B "$basedir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
    -DFPS_TESTS=OFF -DFPS_BENCH=OFF -DFPS_SANITIZE=OFF -DFPS_FUZZ=OFF >"$basedir.log" 2>&1 &&
    cmake --build "$basedir" --target fpsgame >>"$basedir.log" 2>&1 ||
    { echo "compare-baseline: the baseline build failed, see $basedir.log" >&2; rm -f "$base"; exit 1; }
  git worktree remove --force "$src"
  trap - EXIT
fi

# The baseline finds its scenes and build settings through FPSGAME_DIR: its source tree is gone.
if [ ! -f "$basedir/game/scenes/manifest.json" ]; then
  rm -rf "$basedir/game"
  mkdir -p "$basedir/game"
  git archive "$commit" scenes config | tar -x -C "$basedir/game"
fi

# One run: prints "WALL_SECONDS GAME_SECONDS PEAK_KB".
run_once() {
  local program=$1 data out stats start end game
  data=$(mktemp -d /tmp/fps-compare-data.XXXXXX)
  out=$(mktemp /tmp/fps-compare-out.XXXXXX)
  stats=$(mktemp /tmp/fps-compare-time.XXXXXX)
  local env=()
  [ "$program" = "$base" ] && env=(FPSGAME_DIR="$basedir/game")
  start=$(date +%s%N)
  env "${env[@]}" /usr/bin/time -f "%M" -o "$stats" taskset -c "$core" "$program" play --data-dir "$data" >"$out"
  end=$(date +%s%N)
  game=$(sed -n 's/.*summary after \([0-9.]*\) s of game time.*/\1/p' "$out" | tail -1)
  [ -n "$game" ] || { echo "compare-baseline: no summary line from $program" >&2; exit 1; }
  echo "$(((end - start) / 1000)) $game $(tail -1 "$stats")" |
    awk '{ printf "%.6f %s %s\n", $1 / 1e6, $2, $3 }'
  rm -rf "$data" "$out" "$stats"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A wall rtf peak
for ((i = 1; i <= runs; i++)); do
  for who in baseline current; do
    if [ "$who" = baseline ]; then program=$base; else program=$current; fi
    read -r w g m < <(run_once "$program")
    wall[$who]+="$w"$'\n'
    rtf[$who]+=$(awk -v g="$g" -v w="$w" 'BEGIN { printf "%.3f", g / w }')$'\n'
    peak[$who]+="$m"$'\n'
    echo "run $i $who: ${w} s wall, ${g} s of game time, ${m} KB peak" >&2
  done
done

printf '%-10s %-12s %14s %14s %12s\n' build commit "wall (median)" "x real time" "peak memory"
declare -A rtfmed
for who in baseline current; do
  if [ "$who" = baseline ]; then id=$short; else id="$(git rev-parse --short=7 HEAD)$(git diff --quiet HEAD -- . ':!build' || echo +)"; fi
  w=$(printf '%s' "${wall[$who]}" | median)
  r=$(printf '%s' "${rtf[$who]}" | median)
  m=$(printf '%s' "${peak[$who]}" | sort -n | tail -1)
  rtfmed[$who]=$r
  printf '%-10s %-12s %12.3f s %13.0fx %9.1f MB\n' "$who" "$id" "$w" "$r" "$(awk -v k="$m" 'BEGIN { print k / 1024 }')"
done
awk -v c="${rtfmed[current]}" -v b="${rtfmed[baseline]}" \
  'BEGIN { printf "real-time factor, this build / baseline: %.3f (%d runs each on core %s)\n", c / b, '"$runs"', "'"$core"'" }'
