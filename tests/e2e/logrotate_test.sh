#!/usr/bin/env bash
# The example logrotate stanza run on its own, as a sysop without other logrotate set-up would:
# twice over a log, it keeps the log and the old ones and makes the bulletins before each rotation,
# and the history holds each week's days once.
#   logrotate_test.sh QUORLEN EXAMPLES-FOLDER
set -euo pipefail
quorlen=$1
examples=$2
# CTest counts status 77 as skipped.
command -v logrotate > /dev/null || { echo "logrotate is not installed: skipped"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/logs" "$scratch/quorlen" "$scratch/bin"
cp "$quorlen" "$scratch/bin/quorlen"
cp "$examples/quorlen.cfg" "$scratch/quorlen/"
cp "$examples/CALLER.LOG" "$scratch/logs/CALLER.LOG"
# The board's user: nobody, where the test may become another user; the test's own otherwise.
if [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1 && command -v runuser > /dev/null; then
  board=nobody
  group=$(id -gn nobody)
  chmod 755 "$scratch"
  chown -R nobody:"$group" "$scratch/logs" "$scratch/quorlen"
else
  board=$(id -un)
  group=$(id -gn)
fi
sed -e "s#/bbs/logs#$scratch/logs#g" -e "s#/bbs/quorlen#$scratch/quorlen#g" \
  -e "s#su bbs bbs#su $board $group#" -e "s#runuser -u bbs -- quorlen -q#runuser -u $board -- $scratch/bin/quorlen -q#" \
  "$examples/quorlen.logrotate" > "$scratch/stanza"
if [ "$(id -u)" -ne 0 ]; then sed -i -e "s#runuser -u $board -- ##" "$scratch/stanza"; fi
chmod 644 "$scratch/stanza"

logrotate -f -s "$scratch/state" "$scratch/stanza"
test -s "$scratch/logs/CALLER.LOG.1"
test -f "$scratch/logs/CALLER.LOG"
tail -c 9 "$scratch/quorlen/BULLSTAT.TXT" | grep -q '@PAUSE@'
# The header, the example log's lines before its first record, its nine days and its end.
test "$(wc -l < "$scratch/quorlen/history.csv")" -eq 12
# A week later: the new log holds calls again, and the first old log is kept as the second.
cp "$examples/CALLER.LOG" "$scratch/logs/CALLER.LOG"
rm "$scratch/quorlen/BULLSTAT.TXT"
logrotate -f -s "$scratch/state" "$scratch/stanza"
test -s "$scratch/logs/CALLER.LOG.1"
test -s "$scratch/logs/CALLER.LOG.2"
test -f "$scratch/logs/CALLER.LOG"
tail -c 9 "$scratch/quorlen/BULLSTAT.TXT" | grep -q '@PAUSE@'
# The same calls again, in a log of its own: each is counted once.
test "$(wc -l < "$scratch/quorlen/history.csv")" -eq 12
# A week of other calls adds its own days.
sed 's/-94 /-95 /g' "$examples/CALLER.LOG" > "$scratch/logs/CALLER.LOG"
logrotate -f -s "$scratch/state" "$scratch/stanza"
test "$(wc -l < "$scratch/quorlen/history.csv")" -eq 23
# Every file the runs made is the board's user's.
test -z "$(find "$scratch/quorlen" "$scratch/logs" ! -user "$board")"
echo "logrotate stanza: the log and the old ones kept, bulletins and history made before each" \
  "rotation, all the board's user's"
