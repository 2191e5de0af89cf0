# The Debian package as a user gets it: built with CPack from this build,
# clean for lintian, installed with apt-get, /usr/bin/zant started under the
# test run's X server and private sound server, its window shown and a call
# of channel 12 sent exactly; then removed again, leaving nothing behind.
#   install_package.sh BUILD_DIR TOOLS_DIR
set -euo pipefail
build=$1
source "$(dirname "$0")/../e2e/lib.bash" /usr/bin/zant "$2"
source "$(dirname "$0")/../../scripts/common.sh"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

# A console installed by hand is not ours to replace.
if dpkg-query -W -f='${Status}' zant 2>/dev/null | grep -q 'install ok installed'; then
  fail "a zant package is already installed on this machine; remove it first"
fi
installed=0
pkg_cleanup() {
  [ "$installed" = 1 ] && $sudo apt-get remove --purge -y -qq zant >/dev/null 2>&1
  e2e_cleanup
}
trap pkg_cleanup EXIT

# 1. The package, and lintian's verdict.
(cd "$build" && cpack -G DEB -B "$E2E_TMP/pkg" >/dev/null) || fail "cpack failed"
deb=$(ls "$E2E_TMP"/pkg/zant_*_*.deb) || fail "no package built"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(basename "$deb")" = "zant_${version}_$(dpkg --print-architecture).deb" ] || fail "package name $(basename "$deb")"
zant_lintian "$deb" || fail "lintian"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "library dependencies not computed"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-dejavu-core' || fail "fonts not named"

# 2. Installed as a user would.
cp "$deb" "$E2E_TMP/"
installed=1
(cd "$E2E_TMP" && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "./$(basename "$deb")" >/dev/null) ||
  fail "apt-get install failed"
for program in zant zant-decode; do
  [ -x /usr/bin/$program ] || fail "no /usr/bin/$program"
  man -w $program >/dev/null 2>&1 || fail "manual page of $program not found by man"
done
/usr/bin/zant-decode --help >/dev/null || fail "zant-decode does not start"

# 3. The installed console: its window, and a call of channel 12.
e2e_start_zant
e2e_record_start
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12
# The call's 1.5 s and a second of silence after it.
e2e_record_wait 110250 "$(e2e_record_size)"
e2e_record_stop
"$TOOLS/seqcheck" "$E2E_TMP/rec.raw" 1241 1683 30 15 0 || fail "channel 12 not sent exactly"
e2e_close_expect "$ZANT_WIN" 0

# 4. Removed again: nothing of it stays.
$sudo apt-get remove --purge -y -qq zant >/dev/null || fail "apt-get remove failed"
installed=0
for program in zant zant-decode; do [ ! -e /usr/bin/$program ] || fail "/usr/bin/$program left behind"; done
! dpkg-query -W zant >/dev/null 2>&1 || dpkg-query -W -f='${Status}' zant | grep -qv installed || fail "package still known"
echo "PASS"
