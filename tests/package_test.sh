#!/bin/sh
# The Debian package as a packager ships it: built by cpack from the build folder (its binary,
# not a new one), accepted by lintian with no error and no warning, and holding what Debian
# wants of a game: the program in /usr/games, stripped, with its manual page, the copyright file
# and changelog, the extended description, the example scenarios.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian > /dev/null || fail "lintian is not installed (scripts/install-deps.sh)"

cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" > cpack.txt 2>&1 || fail "cpack: $(cat cpack.txt)"
deb=$(ls "$work"/package/fpsgame_*.deb)

# Errors and warnings fail; the informational tags are listed for whoever reads the log.
lintian --fail-on error,warning --tag-display-limit 0 --display-info "$deb" > lintian.txt 2>&1 || fail "lintian: $(cat lintian.txt)"
grep -E '^[EW]: ' lintian.txt && fail "lintian reported the above"
cat lintian.txt

dpkg-deb -x "$deb" root
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = games ] || fail "section $(field Section)"
field Recommends | grep -qw chromium || fail "no Recommends: chromium"
[ "$(field Description | wc -l)" -ge 5 ] || fail "no extended description: $(field Description)"
[ -x root/usr/games/fpsgame ] || fail "no /usr/games/fpsgame"
[ ! -e root/usr/bin ] || fail "something in /usr/bin: $(ls root/usr/bin)"
readelf -S root/usr/games/fpsgame | grep -q '\.symtab' && fail "the binary is not stripped"
zcat root/usr/share/man/man6/fpsgame.6.gz | grep -q '^\.SS record' || fail "the manual page lacks the commands"
head -1 root/usr/share/doc/fpsgame/copyright | grep -q 'copyright-format/1.0' || fail "copyright is not machine-readable"
zcat root/usr/share/doc/fpsgame/changelog.gz | head -1 | grep -q "^fpsgame ($(field Version))" || fail "changelog"
[ -f root/usr/share/doc/fpsgame/scenarios.md ] || fail "no scenarios.md"
ls root/usr/share/doc/fpsgame/examples/*.scn > /dev/null 2>&1 || fail "no example scenarios"

# The installed program finds its files beside itself and runs an example.
root/usr/games/fpsgame --version | grep -q '^fpsgame ' || fail "--version"
root/usr/games/fpsgame run root/usr/share/doc/fpsgame/examples/menus_main_menu.scn > run.txt 2>&1 \
    || fail "an example on the installed program: $(tail -5 run.txt)"
echo "the package is clean: $(basename "$deb")"
