# What `cmake --install` puts in place: the programs, the desktop entry, the
# icon in every size, the metainfo and the manual page; each file passes its
# own format's checker.
#   data_files.sh BUILD_DIR
set -euo pipefail
build=$1
dest=$(mktemp -d /tmp/zant-install.XXXXXX)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$dest/usr" >/dev/null
share=$dest/usr/share
[ -x "$dest/usr/bin/zant" ] || fail "no bin/zant"
desktop=$(ls "$share"/applications/*.desktop) || fail "no desktop entry"
metainfo=$(ls "$share"/metainfo/*.metainfo.xml) || fail "no metainfo"
[ "$(basename "$desktop" .desktop)" = "$(basename "$metainfo" .metainfo.xml)" ] || fail "desktop entry and metainfo differ in name"
[ -f "$share/icons/hicolor/scalable/apps/zant.svg" ] || fail "no scalable icon"
for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/zant.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  file "$png" | grep -q "PNG image data, $size x $size" || fail "$png: $(file -b "$png")"
done
[ -f "$share/man/man1/zant.1.gz" ] || fail "no manual page"
[ -f "$share/doc/zant/copyright" ] || fail "no copyright file"

desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Name\[ru\]=ЗАНТ' "$desktop" || fail "no Russian name"
grep -qx 'Categories=AudioVideo;Audio;' "$desktop" || fail "categories"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "metainfo: $out"
echo "$out" | grep -qE '^(E|W):' && fail "metainfo: $out"
grep -q '<screenshot type="default">' "$metainfo" || fail "metainfo has no screenshot"
# The manual page as Debian's checker reads it: no warning of the formatter.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$share/man/man1/zant.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "manual page: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$share/man/man1/zant.1.gz" 2>/dev/null)
for section in OPTIONS "EXIT STATUS" "SOUND CARD" BUTTONS; do
  echo "$page" | grep -q "^$section" || fail "manual page has no $section section"
done
echo "$page" | grep -q '1241/1683' || fail "manual page lacks the channel table"
echo "PASS"
