#!/bin/sh
# The installed program, run from a folder of its own: `cmake --install` and the Debian package
# lay out games/fpsgame with share/fpsgame/{scenes,config}, and the program uses those files, not
# the source folder it was built from.
set -eu
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The program on the installed layout: its own scenes and build settings.
try_layout() {
    bin=$1 data=$2
    ls "$data"/navmesh/*.navmesh > /dev/null 2>&1 || fail "no navigation meshes baked ahead in $data/navmesh"
    "$bin" check > check.txt || fail "check on $bin: $(cat check.txt)"
    grep -q ' scenes checked, 0 errors' check.txt || fail "check: $(cat check.txt)"
    sed -i 's|https://fpsgame.example.com/privacy-policy|https://installed.example/privacy|' "$data/config/build-settings.json"
    printf 'load "MainMenu"\ncall Main_Menu.privacy\nexpect url "https://installed.example/privacy"\n' > links.scn
    "$bin" run links.scn > run.txt || fail "run on $bin: $(cat run.txt)"
    "$bin" play --data-dir "$work/data" --until MainMenu > play.txt 2> play.err || fail "play on $bin: $(cat play.err)"
    grep -q 'stopped: reached scene "MainMenu"' play.txt || fail "play: $(cat play.txt)"
    # A folder named on purpose decides, and a wrong one is said.
    if FPSGAME_DIR="$work/nothing" "$bin" check > wrong.txt 2>&1; then fail "FPSGAME_DIR without scenes was accepted"; fi
    grep -q 'FPSGAME_DIR is ".*nothing", which holds no scenes/manifest.json' wrong.txt || fail "$(cat wrong.txt)"
    rm -rf "$work/data"
}

cmake --install "$build" --prefix "$work/prefix" > /dev/null
try_layout "$work/prefix/games/fpsgame" "$work/prefix/share/fpsgame"

# The Debian package holds the same layout under /usr, and says what it needs.
if command -v dpkg-shlibdeps > /dev/null; then
    cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" > cpack.txt || fail "cpack: $(cat cpack.txt)"
    deb=$(ls "$work"/package/fpsgame_*.deb)
    dpkg-deb -f "$deb" Depends | grep -q libsqlite3 || fail "the package names no dependencies"
    dpkg-deb -x "$deb" "$work/root"
    try_layout "$work/root/usr/games/fpsgame" "$work/root/usr/share/fpsgame"
fi
echo "installed layouts work"
