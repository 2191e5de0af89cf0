# What `cmake --install` puts in place: the programs, the desktop entry, the
# icon in every size, the metainfo and the manual pages; each file passes its
# own format's checker (the metainfo's also with the network allowed) and
# carries no made-up address; each option the programs accept is in its page,
# and so are every SCPI command and query, the client limit, standard input
# and every exit code.
#   data_files.sh BUILD_DIR
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
dest=$(mktemp -d /tmp/zant-install.XXXXXX)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$dest/usr" >/dev/null
share=$dest/usr/share
for program in zant zant-decode; do
  [ -x "$dest/usr/bin/$program" ] || fail "no bin/$program"
  [ -f "$share/man/man1/$program.1.gz" ] || fail "no manual page of $program"
done
desktop=$(ls "$share"/applications/*.desktop) || fail "no desktop entry"
metainfo=$(ls "$share"/metainfo/*.metainfo.xml) || fail "no metainfo"
[ "$(basename "$desktop" .desktop)" = "$(basename "$metainfo" .metainfo.xml)" ] || fail "desktop entry and metainfo differ in name"
[ -f "$share/icons/hicolor/scalable/apps/zant.svg" ] || fail "no scalable icon"
for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/zant.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  file "$png" | grep -q "PNG image data, $size x $size" || fail "$png: $(file -b "$png")"
done
[ -f "$share/doc/zant/copyright" ] || fail "no copyright file"

desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Name\[ru\]=ЗАНТ' "$desktop" || fail "no Russian name"
grep -qx 'Categories=AudioVideo;Audio;' "$desktop" || fail "categories"
for net in --no-net ""; do
  # shellcheck disable=SC2086  # no word when the network is allowed
  out=$(appstreamcli validate $net "$metainfo" 2>&1) || fail "metainfo ($net): $out"
  echo "$out" | grep -qE '^(E|W):' && fail "metainfo ($net): $out"
done
# A screenshot and a home page only where the project has a real website.
website=$(sed -n 's/^ZANT_WEBSITE:STRING=//p' "$build/CMakeCache.txt")
if [ -n "$website" ]; then
  grep -q '<screenshot type="default">' "$metainfo" || fail "metainfo has no screenshot"
else
  grep -qE 'https?://' "$metainfo" && fail "metainfo names an address without a website: $(grep -E 'https?://' "$metainfo")"
fi
grep -qiE '\.example\b|example\.(com|org|net)' "$metainfo" && fail "metainfo carries a made-up address"
# The manual pages as Debian's checker reads them: no warning of the formatter.
for program in zant zant-decode; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$share/man/man1/$program.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "manual page of $program: $warnings"
done
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$share/man/man1/zant.1.gz" 2>/dev/null)
for section in OPTIONS "EXIT STATUS" "SOUND CARD" BUTTONS; do
  grep -q "^$section" <<<"$page" || fail "manual page has no $section section"
done
grep -q "1241/1683" <<<"$page" || fail "manual page lacks the channel table"
# Every option --help lists is described in the page (a hyphen there may be
# a Unicode one). Here-strings, not pipes: grep -q stops reading early.
options=$("$dest/usr/bin/zant" --help | grep -oE -- '--[a-z-]+' | sort -u)
flat=$(echo "$page" | sed 's/‐/-/g')
for o in $options; do grep -q -- "$o" <<<"$flat" || fail "manual page lacks $o"; done
decode_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$share/man/man1/zant-decode.1.gz" 2>/dev/null | sed 's/‐/-/g')
for o in $("$dest/usr/bin/zant-decode" --help | grep -oE -- '--[a-z-]+' | sort -u); do
  grep -q -- "$o" <<<"$decode_page" || fail "manual page of zant-decode lacks $o"
done
grep -q "standard input" <<<"$decode_page" || fail "manual page of zant-decode does not say what - reads"
# Every exit code the programs use, in their EXIT STATUS sections (each code
# at the start of its line, as .TP lists them).
for program in zant zant-decode; do
  status=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$share/man/man1/$program.1.gz" 2>/dev/null |
    sed -n '/^EXIT STATUS/,/^[A-Z]/p')
  for code in 0 1 2; do
    grep -qE "^ +$code( |\$)" <<<"$status" || fail "manual page of $program lacks exit code $code"
  done
done
# Every SCPI command and query of the server's table, as the table spells
# its header, and the number of clients served at once.
headers=$(sed -n 's/^ *{"\([^"]*\)", [a-zA-Z]*[,}].*/\1/p' "$source_dir/scpi/Commands.cpp")
[ "$(wc -w <<<"$headers")" -ge 30 ] || fail "SCPI headers read from scpi/Commands.cpp: '$headers'"
for h in $headers; do grep -qF -- "$h" <<<"$flat" || fail "manual page lacks the SCPI header $h"; done
clients=$(sed -n 's/.*kMaxClients = \([0-9]*\);.*/\1/p' "$source_dir/scpi/Limits.h")
[ -z "$clients" ] || grep -q "At most $clients clients" <<<"$flat" || fail "manual page lacks the client limit $clients"
echo "PASS"
