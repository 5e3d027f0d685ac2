#!/usr/bin/env bash
# Runs Quorlen on the example caller log, then shows the two bulletins it wrote. The bulletins
# are code page 437; they are shown converted for a UTF-8 terminal, and the files keep their bytes.
set -euo pipefail
binary=$(realpath "$1")
cd "$(dirname "$0")"
mkdir -p out
"$binary" CALLER.LOG
status=$?
printf '\n\033[0m== out/BULLSTAT.TXT: the MONO bulletin ==\n'
iconv -f CP437 -t UTF-8 out/BULLSTAT.TXT
printf '\n== out/BULLSTAT.ANS: the ANSI bulletin, as an ANSI terminal shows it ==\n'
# Row places become line ends and the display codes are dropped, so that the bulletin shows
# below the run instead of clearing it.
iconv -f CP437 -t UTF-8 out/BULLSTAT.ANS |
  sed -e $'s/\x1b@CLS@//; s/\x1b\\[2J//; s/\x1b\\[[0-9]*H//g; s/@PAUSE@//'
printf '\033[0m\n'
exit "$status"
