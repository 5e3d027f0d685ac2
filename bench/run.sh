#!/usr/bin/env bash
# Measures, in one run and on the same 1 GiB caller log held in the page cache: Quorlen's whole
# run with standard output sent to /dev/null, with the fastest scan kernel and with the SSE2
# one, the floor (large reads plus memchr for each CR), and a plain single-pass awk script doing
# the same 39 tests per line. Then the peak memory of a run on that log and on a log of 1 GiB
# without a single line end, which is one line.
#   bench/run.sh [--quick]   (--quick: a 256 MiB log, and no awk run)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
size=$((1024 * 1024 * 1024))
awk_runs=1
if [ "${1:-}" = "--quick" ]; then size=$((256 * 1024 * 1024)); awk_runs=0; fi
data=bench/data
mkdir -p "$data"
log=$data/caller-$size.log
flat=$data/no-line-end-$size.log
[ -s "$log" ] || { echo "making $log"; tools/make_caller_log.py --bytes "$size" > "$log"; }
[ -s "$flat" ] || { echo "making $flat"; tr -d '\r\n' < "$log" > "$flat"; }

quorlen=$root/build/release/quorlen
floor=$root/build/bench/bench/quorlen_floor
[ -x "$quorlen" ] || make -s build
[ -x "$floor" ] || { cmake --preset bench >/dev/null && cmake --build --preset bench -j "$(nproc)" >/dev/null; }
awk_bin=$(command -v mawk || command -v awk)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"
printf 'Benchmark BBS\r\nout/BULL.TXT\r\nout/BULL.ANS\r\n4\r\n' > "$work/quorlen.cfg"
cd "$work"
cat "$root/$log" "$root/$flat" > /dev/null

hyperfine --warmup 1 --runs 7 --export-json times.json -N \
  -n quorlen "$quorlen $root/$log" \
  -n sse2 "env QUORLEN_SCAN_KERNEL=sse2 $quorlen $root/$log" \
  -n floor "$floor $root/$log" > /dev/null
if [ "$awk_runs" -gt 0 ]; then
  hyperfine --runs "$awk_runs" --export-json awk.json \
    -n awk "$awk_bin -f $root/bench/scan.awk $root/$log > /dev/null 2>&1" > /dev/null
fi
peak_kib=$( { /usr/bin/time -f %M "$quorlen" "$root/$log" > /dev/null; } 2>&1 | tail -n 1)
flat_kib=$( { /usr/bin/time -f %M "$quorlen" "$root/$flat" > /dev/null; } 2>&1 | tail -n 1)
lines=$(tr -cd '\r' < "$root/$log" | wc -c)

python3 - "$size" "$lines" "$peak_kib" "$flat_kib" <<'PY'
import json, os, sys
size, lines, peak, flat = (int(x) for x in sys.argv[1:])
times = {r["command"]: r for r in json.load(open("times.json"))["results"]}
if os.path.exists("awk.json"):
    times.update({r["command"]: r for r in json.load(open("awk.json"))["results"]})
q, s, f = (times[name]["median"] for name in ("quorlen", "sse2", "floor"))
print(f"log: {size / 2**20:.0f} MiB, {lines} lines")
print(f"quorlen: {q:.3f} s median, {size / q / 1e6:.0f} MB/s, {lines / q / 1e6:.1f} M lines/s")
print(f"sse2:    {s:.3f} s median")
print(f"floor:   {f:.3f} s median")
print(f"quorlen / floor: {q / f:.2f}; sse2 / floor: {s / f:.2f}")
if "awk" in times:
    a = times["awk"]["median"]
    print(f"awk:     {a:.1f} s")
    print(f"awk / quorlen: {a / q:.0f}")
print(f"peak memory: {peak / 1024:.1f} MiB; on the log without a line end (one line): {flat / 1024:.1f} MiB")
PY
