# The README's tables of what each button sends are the console's own: they
# equal what console_tables reads from the console now (scripts/docs writes
# them anew after a change).
#   readme_tables.sh CONSOLE_TABLES README
set -euo pipefail
tables=$1 readme=$2
want=$(QT_QPA_PLATFORM=offscreen "$tables" --markdown 2>/dev/null)
got=$(sed -n '/^<!-- console-tables:begin -->$/,/^<!-- console-tables:end -->$/p' "$readme" | sed '1d;$d')
[ -n "$got" ] || { echo "FAIL: no console-tables section in $readme" >&2; exit 1; }
if [ "$got" != "$want" ]; then
  echo "FAIL: the README's tables differ from the console's (run scripts/docs):" >&2
  diff <(echo "$got") <(echo "$want") >&2 || true
  exit 1
fi
echo "PASS"
