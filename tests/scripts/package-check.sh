#!/usr/bin/env bash
# Checks a built Debian package of Circuiteer without installing it: unpacked into a temporary
# folder, it must hold both programs, the desktop entry, the icon as SVG and at every PNG size,
# the AppStream metainfo, both man pages (naming every command of circuiteer-cli), the handbook
# with every picture it shows, the copyright and the changelog; the entry and the metainfo must
# pass their validators, lintian must find no error, and Depends must come from the libraries
# the programs use. The versions of the package, its changelog and its metainfo must agree.
# Usage: package-check.sh DEB        (scripts/package.sh --check builds the package and runs it)
set -uo pipefail
[[ $# -eq 1 && -f "$1" ]] || { echo "usage: package-check.sh circuiteer_VERSION_ARCH.deb" >&2; exit 2; }
deb=$(realpath "$1")
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/check-lib.sh"
for tool in dpkg-deb lintian desktop-file-validate appstreamcli file; do
  command -v "$tool" >/dev/null || { echo "package-check.sh needs $tool (scripts/install-deps.sh --package)" >&2; exit 2; }
done

id=io.github.circuiteer.Circuiteer
root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL dpkg-deb cannot unpack $deb"; exit 1; }
doc=$root/usr/share/doc/circuiteer
version=$(dpkg-deb -f "$deb" Version)

# What must be there. The programs are in /usr/games, as the package is in section games.
for program in circuiteer circuiteer-cli; do
  check "usr/games/$program, executable and stripped" \
    bash -c 'test -x "$1" && file -b "$1" | grep -q "ELF.*, stripped"' _ "$root/usr/games/$program"
  check "man page $program.6.gz" test -s "$root/usr/share/man/man6/$program.6.gz"
done
entry=$root/usr/share/applications/$id.desktop
check "desktop entry" test -f "$entry"
exec_path=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry" 2>/dev/null)
check "the entry starts ${exec_path:-nothing}, a program of the package" test -n "$exec_path" -a -x "$root$exec_path"
check "icon $id.svg" test -s "$root/usr/share/icons/hicolor/scalable/apps/$id.svg"
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  check "icon ${size}x${size}, a PNG of that size" \
    bash -c 'file -b "$1" | grep -q "^PNG image data, $2 x $2,"' _ "$png" "$size"
done
check "metainfo" test -f "$root/usr/share/metainfo/$id.metainfo.xml"
check "copyright, machine-readable" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
check "changelog.gz" test -s "$doc/changelog.gz"
check "handbook" test -s "$doc/handbook.md"
pictures=$(grep -oE '\]\([^)/]+\.png\)' "$doc/handbook.md" 2>/dev/null | sed -E 's/^\]\((.*)\)$/\1/' | sort -u)
check "the handbook shows pictures" test -n "$pictures"
for picture in $pictures; do
  check "handbook picture $picture" bash -c 'file -b "$1" | grep -q "^PNG image data"' _ "$doc/$picture"
done

# The man pages say what the programs say: every command of circuiteer-cli (those of records
# and season too) has its entry, and every option its --help-all names is in the page.
# (help2man writes "\-" for every "-".)
page=$(zcat "$root/usr/share/man/man6/circuiteer-cli.6.gz" 2>/dev/null | sed 's/\\-/-/g')
check "circuiteer-cli.6 is in section 6" contains "$page" '.TH CIRCUITEER-CLI "6"'
for section in COMMANDS ENVIRONMENT FILES "SEE ALSO"; do
  check "circuiteer-cli.6 has $section" grep -qE "^\.SH \"?$section\"?$" <<<"$page"
done
help_all=$(CIRCUITEER_CONFIG_DIR=$work/config "$root/usr/games/circuiteer-cli" --help-all 2>/dev/null)
commands=$(awk '/^Subcommands:$/ { on = 1; next } !on { next }
  /^[a-z][a-z-]*$/ { top = $1; print top; next }
  /^  Subcommands:$/ { nested = 1; next } /^$/ || /^  [^ ]/ { nested = 0 }
  nested && /^    [a-z]/ { print top " " $1 }' <<<"$help_all")
check "circuiteer-cli --help-all lists commands" test -n "$commands"
while read -r command; do
  [[ -n "$command" ]] && check "circuiteer-cli.6 has an entry for '$command'" contains "$page" ".SS \"$command\""
done <<<"$commands"
options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help_all" | sort -u)
check "circuiteer-cli --help-all names options" test -n "$options"
for option in $options; do
  check "circuiteer-cli.6 has $option" contains "$page" "$option"
done
gui_page=$(zcat "$root/usr/share/man/man6/circuiteer.6.gz" 2>/dev/null | sed 's/\\-/-/g')
check "circuiteer.6 is in section 6" contains "$gui_page" '.TH CIRCUITEER "6"'
for option in --help --version; do
  check "circuiteer.6 has $option" contains "$gui_page" "$option"
done

# Versions agree: the package, the changelog's newest entry, the metainfo's newest release.
check "changelog version is $version" \
  bash -c 'zcat "$1" | head -1 | grep -qF "circuiteer ($2) "' _ "$doc/changelog.gz" "$version"
check "metainfo's newest release is $version" \
  bash -c 'grep -m1 -o "<release version=\"[^\"]*\"" "$1" | grep -qF "\"$2\""' _ \
  "$root/usr/share/metainfo/$id.metainfo.xml" "$version"

# The validators.
check "desktop-file-validate" desktop-file-validate "$entry"
check "appstreamcli validate --pedantic --no-net" \
  appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1; rc=$?
sed 's/^/     lintian: /' "$work/lintian"
check "lintian finds no error" test $rc -eq 0

# Depends, from dpkg-shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
echo "     Depends: $depends"
check "Depends names libqt6widgets6" contains "$depends" libqt6widgets6
check "Depends names libc6" contains "$depends" libc6
# Loaded when first needed (archives, digests, map --png), so dpkg-shlibdeps cannot see them.
for lib in libarchive13 libssl3 libcairo2; do
  check "Depends names $lib" contains "$depends" "$lib"
done

if [[ $fails -eq 0 ]]; then
  echo "package-check: $(basename "$deb") passed"
else
  echo "package-check: $(basename "$deb") FAILED $fails check(s)"
  exit 1
fi
