#!/usr/bin/env bash
# Runs Quorlen on the example caller log, then shows the two bulletins it wrote. The bulletins
# are code page 437; they are shown converted for a UTF-8 terminal, and the files keep their bytes.
set -euo pipefail
# The example is copied into build/demo and run there, as a sysop runs it in a folder of their own.
binary=$(realpath "$1")
examples=$(cd "$(dirname "$0")" && pwd)
demo=$examples/../build/demo
mkdir -p "$demo"
cp "$examples/quorlen.cfg" "$examples/CALLER.LOG" "$demo/"
cd "$demo"
status=0
"$binary" --html stats.html --json stats.json CALLER.LOG || status=$?
printf '\n\033[0m== build/demo/BULLSTAT.TXT: the MONO bulletin ==\n'
iconv -f CP437 -t UTF-8 BULLSTAT.TXT
printf '\n== build/demo/BULLSTAT.ANS: the ANSI bulletin, as an ANSI terminal shows it ==\n'
# Row places become line ends and the display codes are dropped, so that the bulletin shows
# below the run instead of clearing it.
iconv -f CP437 -t UTF-8 BULLSTAT.ANS |
  sed -e $'s/\x1b@CLS@//; s/\x1b\\[2J//; s/\x1b\\[[0-9]*H//g; s/@PAUSE@//'
printf '\033[0m\n== build/demo/stats.html and stats.json: the web page and the figures ==\n'
page=$PWD/stats.html
echo "The web page, to open in a browser: file://$page"
if command -v xdg-open > /dev/null 2>&1 && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "(or: xdg-open $page)"
fi
echo "The figures as JSON, $(wc -c < stats.json) bytes, in $PWD/stats.json; their first lines:"
head -n 8 stats.json
echo "  ..."
exit "$status"
