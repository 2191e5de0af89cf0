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
[ -x /usr/bin/zant ] || fail "no /usr/bin/zant"
man -w zant >/dev/null 2>&1 || fail "manual page not found by man"

# 3. The installed console: its window, and a call of channel 12.
e2e_start_zant
e2e_record_start
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12
sleep 2.5
e2e_record_stop
"$TOOLS/seqcheck" "$E2E_TMP/rec.raw" 1241 1683 30 15 0 || fail "channel 12 not sent exactly"
e2e_close_expect "$ZANT_WIN" 0

# 4. Removed again: nothing of it stays.
$sudo apt-get remove --purge -y -qq zant >/dev/null || fail "apt-get remove failed"
installed=0
[ ! -e /usr/bin/zant ] || fail "/usr/bin/zant left behind"
! dpkg-query -W zant >/dev/null 2>&1 || dpkg-query -W -f='${Status}' zant | grep -qv installed || fail "package still known"
echo "PASS"
