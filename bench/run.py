#!/usr/bin/python3
"""Every speed figure of the README from one run, the commands alternated round by round so that
a machine's noise falls on all of them alike; each figure is the best of the rounds, as a ratio to
a floor measured in the same rounds.

    bench/run.py LOG EXAMPLE-LOG WORK-DIR [--rounds N] [--awk]
LOG is a large caller log held in the page cache; WORK-DIR holds quorlen.cfg and out/.
"""
import argparse
import datetime
import os
import shutil
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QUORLEN = os.path.join(ROOT, "build", "release", "quorlen")
FLOOR = os.path.join(ROOT, "build", "bench", "bench", "quorlen_floor")


def one_core():
    return ["taskset", "-c", str(sorted(os.sched_getaffinity(0))[-1])]


def timed(command, work, env=None, out=subprocess.DEVNULL):
    start = time.perf_counter()
    subprocess.run(command, cwd=work, env=env, stdout=out, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def peak_kib(command, work, env=None):
    run = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=work, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(run.stderr.split()[-1])


def kernels(work, example):
    """The kernels this processor runs, as the program names them, the fastest last."""
    out = subprocess.run([QUORLEN, example], env=dict(os.environ, QUORLEN_SCAN_KERNEL="none"),
                         capture_output=True, text=True, cwd=work).stderr
    return out.rsplit("kernels ", 1)[-1].split()


def thirty_years(work, example):
    """A history of 11,000 days that end before the example log's first, a log a week, made from
    the example log's first row; and a copy of the example log dated in 2026, after them."""
    made = os.path.join(work, "made.csv")
    subprocess.run([QUORLEN, "-q", "--history", made, example], cwd=work, check=True)
    with open(made) as rows:
        header, first = rows.readline(), rows.readline()
    os.remove(made)
    figures = first.split(",", 2)[2]
    start = datetime.date(1996, 1, 1)
    with open(os.path.join(work, "history.csv"), "w") as out:
        out.write(header)
        for day in range(11000):
            mark = (day // 7 * 0x9E3779B97F4A7C15) % 2**64
            out.write(f"{start + datetime.timedelta(days=day)},4096:{mark:016x},{figures}")
    with open(example, "rb") as log, open(os.path.join(work, "NEW.LOG"), "wb") as new:
        new.write(log.read().replace(b"-94 ", b"-26 "))


def best(commands, rounds, before_round=lambda: None):
    times = {name: [] for name in commands}
    for _ in range(rounds):
        before_round()
        for name, run in commands.items():
            times[name].append(run())
    return {name: min(values) for name, values in times.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("example")
    parser.add_argument("work")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--awk", action="store_true")
    parser.add_argument("--flat", help="the log without a line end, for the peak memory")
    args = parser.parse_args()
    log, work = os.path.abspath(args.log), args.work
    env = lambda **settings: dict(os.environ, **settings)
    pin = one_core()
    runs = {
        "read() alone": lambda: timed(pin + ["cat", log], work),
        "floor": lambda: timed(pin + [FLOOR, log], work),
    }
    names = kernels(work, os.path.abspath(args.example))
    for kernel in reversed(names):
        runs[kernel] = (lambda k: lambda: timed(
            pin + [QUORLEN, log], work, env(QUORLEN_SCAN_KERNEL=k, QUORLEN_THREADS="1")))(kernel)
    for threads in (2, 4, 8):
        if threads <= len(os.sched_getaffinity(0)):
            runs[f"{threads} threads"] = (lambda t: lambda: timed(
                [QUORLEN, log], work, env(QUORLEN_THREADS=str(t))))(threads)
    screen = os.path.join(work, "screen.txt")

    def to_file():
        with open(screen, "wb") as out:
            return timed(pin + [QUORLEN, log], work, env(QUORLEN_THREADS="1"), out)
    runs["stdout to a file"] = to_file

    # The page cache of a machine like this one may hold little more than the log and the
    # screen's files, and what is written can push the log out: each round reads it in again.
    def cache_log():
        with open(log, "rb") as f:
            while f.read(1 << 20):
                pass
    figures = best(runs, args.rounds, cache_log)

    # The least that writing the same screen bytes costs, to a file and to /dev/null.
    def copy_to(path):
        def run():
            with open(path, "wb") as out:
                return timed(pin + [FLOOR, "--copy", screen], work, out=out)
        return run
    copied = os.path.join(work, "copied.txt")
    copies = best({"file": copy_to(copied), "null": copy_to(os.devnull)}, args.rounds)
    screen_bytes = os.path.getsize(screen)
    os.remove(screen)
    os.remove(copied)

    small = best({
        "careful floor": lambda: timed([FLOOR, "--careful", args.example], work),
        "example": lambda: timed([QUORLEN, args.example], work),
    }, args.rounds * 6)

    thirty_years(work, os.path.abspath(args.example))
    history = os.path.join(work, "history.csv")
    kept = os.path.join(work, "kept.csv")

    def with_history():
        shutil.copyfile(history, kept)
        return timed([QUORLEN, "-q", "--history", kept, "NEW.LOG"], work)
    nightly = best({
        "careful floor": lambda: timed([FLOOR, "--careful", "NEW.LOG", history], work),
        "history": with_history,
    }, args.rounds * 6)

    floor = figures["floor"]
    size = os.path.getsize(log)
    print(f"log: {size / 2**20:.0f} MiB; best of {args.rounds} alternated rounds, one core unless "
          f"threads are named")
    print(f"{'':28}{'seconds':>9}  {'x the floor':>11}")
    for name, seconds in figures.items():
        label = "Quorlen, " + name if name in names or "thread" in name else name
        if name == names[-1]:
            label += " (the default kernel)"
        print(f"{label:28}{seconds:9.3f}  {seconds / floor:11.2f}")
    default = figures[names[-1]]
    to_file = figures["stdout to a file"]
    print(f"{'stdout to a file / to /dev/null':40}{to_file / default:.2f}")
    file_cost = copies["file"] - copies["null"]
    print(f"  the screen's {screen_bytes / 1e6:.0f} MB: {to_file - default:.3f} s more to a file; "
          f"the copy floor (1 MiB writes) {file_cost:.3f} s more, so at best "
          f"{(default + file_cost) / default:.2f}")
    print(f"example log: Quorlen {small['example'] * 1000:.2f} ms, careful floor "
          f"{small['careful floor'] * 1000:.2f} ms: "
          f"{small['example'] / small['careful floor']:.2f} x the careful floor")
    print(f"a history of 11,000 days (--history, {os.path.getsize(history) / 2**20:.1f} MiB): "
          f"Quorlen {nightly['history'] * 1000:.2f} ms, careful floor with the history's copy "
          f"{nightly['careful floor'] * 1000:.2f} ms: "
          f"{nightly['history'] / nightly['careful floor']:.2f} x; peak memory "
          f"{peak_kib([QUORLEN, '-q', '--history', kept, 'NEW.LOG'], work) / 1024:.1f} MiB")
    for threads in ("1", "8"):
        kib = peak_kib([QUORLEN, log], work, env(QUORLEN_THREADS=threads))
        print(f"peak memory, {threads} thread(s): {kib / 1024:.1f} MiB")
        if args.flat:
            kib = peak_kib([QUORLEN, os.path.abspath(args.flat)], work,
                           env(QUORLEN_THREADS=threads))
            print(f"  on the log without a line end (one line): {kib / 1024:.1f} MiB")
    if args.awk:
        awk = timed(["mawk", "-f", os.path.join(ROOT, "bench", "scan.awk"), log], work)
        print(f"mawk, the same tests: {awk:.1f} s, {awk / figures[names[-1]]:.0f} x Quorlen")


if __name__ == "__main__":
    main()
