#!/usr/bin/env bash
# Measures, in one run and on a 1 GiB caller log held in the page cache, everything the README's
# speed table shows and the table of the speed goals: the floor (1 MiB reads plus memchr for each
# CR), Quorlen with every kernel on one core, on 2, 4 and 8 threads against the parallel floor
# (as many threads reading and memchr-ing their parts), quiet and with standard output to
# /dev/null and to a file against the copy floor, the example log against the careful floor in C
# (read, find each line end, put two small files in place durably), a history of thirty years,
# and the peak memory; with the full run also a plain single-pass awk script doing the same tests.
#   bench/run.sh [--quick] [LOG]   (--quick: a 256 MiB log, three rounds, and no awk run; LOG: a
#                                   log of your own in place of the one made here)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
size=$((1024 * 1024 * 1024))
options=(--rounds 5 --awk)
if [ "${1:-}" = "--quick" ]; then size=$((256 * 1024 * 1024)); options=(--rounds 3); shift; fi
data=bench/data
mkdir -p "$data"
log=$data/caller-$size.log
[ -n "${1:-}" ] && log=$(realpath "$1")
flat=$data/no-line-end-$(basename "$log")
# A log with a new date at every record, whose dates a scan in parts keeps for its replay.
dense=$data/dense-$((size / 4)).log
[ -s "$log" ] || { echo "making $log"; tools/make_caller_log.py --bytes "$size" > "$log"; }
[ -s "$flat" ] || { echo "making $flat"; tr -d '\r\n' < "$log" > "$flat"; }
[ -s "$dense" ] || {
  echo "making $dense"
  tools/make_caller_log.py --bytes $((size / 4)) --calls-a-day 1 > "$dense"
}

[ -x build/release/quorlen ] || make -s build
cmake --preset bench > /dev/null && cmake --build --preset bench -j "$(nproc)" > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"
printf 'Benchmark BBS\r\nout/BULL.TXT\r\nout/BULL.ANS\r\n4\r\n' > "$work/quorlen.cfg"
cat "$log" > /dev/null
python3 bench/run.py "$(realpath "$log")" "$root/examples/CALLER.LOG" "$work" \
  --flat "$(realpath "$flat")" --dense "$(realpath "$dense")" "${options[@]}"
echo "the history of 30 years (11,000 days) in memory, one core, median of five:"
core=$(python3 -c 'import os; print(sorted(os.sched_getaffinity(0))[-1])')
taskset -c "$core" build/bench/bench/quorlen_benchmarks --benchmark_filter='History' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2> /dev/null |
  awk '/^History.*_median/ { sub(/_median$/, "", $1); printf "  %-26s %7s ms\n", $1, $2 }'
