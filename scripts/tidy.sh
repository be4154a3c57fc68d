#!/usr/bin/env bash
# clang-tidy with .clang-tidy (bug-prone constructs, needless copies) over the project's sources.
# It reads a clang compile database of its own in build-tidy/ (configured only, not built): the
# default build's has g++ flags and precompiled headers clang cannot read. Fails on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
[ -n "$tidy" ] || { echo "tidy.sh: clang-tidy is not installed (scripts/install-deps.sh)" >&2; exit 2; }
cmake -S . -B build-tidy -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFPS_PCH=OFF -DCMAKE_BUILD_TYPE=Release > /dev/null
"$tidy" -p build-tidy -quiet -j "${JOBS:-2}" "$@" \
  "$(pwd)/(platform|progress|missions|combat|menus|ads|link|app|tests|bench)/.*\.cpp$"
