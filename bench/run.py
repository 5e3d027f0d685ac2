#!/usr/bin/python3
"""Every speed figure of the README from one run, and the table of the speed goals: the commands
are alternated round by round so that a machine's noise falls on all of them alike, each figure
is the best of the rounds, and each is a ratio to a floor measured in the same rounds.

    bench/run.py LOG EXAMPLE-LOG WORK-DIR [--rounds N] [--awk] [--flat FLAT-LOG]
LOG is a large caller log held in the page cache; WORK-DIR holds quorlen.cfg and out/.
"""
import argparse
import datetime
import json
import os
import shutil
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QUORLEN = os.path.join(ROOT, "build", "release", "quorlen")
BENCH = os.path.join(ROOT, "build", "bench", "bench")
FLOOR = os.path.join(BENCH, "quorlen_floor")
CAREFUL = os.path.join(BENCH, "quorlen_careful_floor")
THREADS = (2, 4, 8)


def one_core():
    return ["taskset", "-c", str(sorted(os.sched_getaffinity(0))[-1])]


def timed(command, work, env=None, out=subprocess.DEVNULL):
    start = time.perf_counter()
    subprocess.run(command, cwd=work, env=env, stdout=out, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def cpu_timed(command, work, env=None):
    """The processor time, user and system, of a run and its threads."""
    run = subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(run.pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0, command
    return usage.ru_utime + usage.ru_stime


def peak_kib(command, work, env=None):
    run = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=work, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(run.stderr.split()[-1])


def kernels(work, example):
    """The kernels this processor runs, as the program names them, the fastest last."""
    out = subprocess.run([QUORLEN, example], env=dict(os.environ, QUORLEN_SCAN_KERNEL="none"),
                         capture_output=True, text=True, cwd=work).stderr
    return out.rsplit("kernels ", 1)[-1].split()


def best(commands, rounds, before_round=lambda: None):
    times = {name: [] for name in commands}
    for _ in range(rounds):
        before_round()
        for name, run in commands.items():
            times[name].append(run())
    return {name: min(values) for name, values in times.items()}


def thirty_years(work, example):
    """A history of 11,000 days that end before the example log's first, a log a week, each day's
    calls the example log's first day's, each week's log with its head and its tail; and a copy of
    the example log dated in 2026, after them."""
    made = os.path.join(work, "made.csv")
    subprocess.run([QUORLEN, "-q", "--history", made, example], cwd=work, check=True)
    with open(made) as rows:
        header = rows.readline()
        fields = next(row for row in rows if row.split(",")[2] != "0").rstrip("\n").split(",")
    os.remove(made)
    counts = ",".join(fields[2:65])
    lines = ",".join(["0"] + fields[3:41] + ["0"] * 24)
    key = lambda day, end: f"{((2 * day + end + 1) * 0x9E3779B97F4A7C15) % 2**64:016x}"
    start = datetime.date(1996, 1, 1)
    rows = []
    for day in range(11000):
        date, week = start + datetime.timedelta(days=day), key(day - day % 7, 0)
        if day % 7 == 0:
            rows.append((date, week, lines, key(day, 0), "", "", ""))
        rows.append((date, week, counts, key(day, 0), key(day, 1), "00:10", "23:50"))
        if day % 7 == 6:
            # A week's tail waits for the next record, the next day's, as the program places it.
            rows.append((date + datetime.timedelta(days=1), week, lines, "", key(day, 1), "", ""))
    # In the order the program writes them: by date, log, first record (none first) and kind.
    rows.sort(key=lambda r: (r[0], int(r[1], 16), r[3] != "", int(r[3] or "0", 16), r[4] != ""))
    with open(os.path.join(work, "history.csv"), "w") as out:
        out.write(header)
        for row in rows:
            out.write(",".join(str(field) for field in row) + "\n")
    with open(example, "rb") as log, open(os.path.join(work, "NEW.LOG"), "wb") as new:
        new.write(log.read().replace(b"-94 ", b"-26 "))


def folders(work, count):
    """`count` folders of their own, each with the work folder's quorlen.cfg and its out/: runs in
    one folder would wait for each other's lock of it."""
    made = []
    for k in range(count):
        folder = os.path.join(work, f"apart-{k}")
        os.makedirs(os.path.join(folder, "out"), exist_ok=True)
        shutil.copy(os.path.join(work, "quorlen.cfg"), folder)
        made.append(folder)
    return made


def at_once(command, cores, work, env=None):
    """The time until the last of `cores` copies of a command, each pinned to a core of its own, in
    a folder of its own, and all started together, has ended."""
    start = time.perf_counter()
    runs = [subprocess.Popen(["taskset", "-c", str(core)] + command, cwd=folder, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for core, folder in zip(cores, folders(work, len(cores)))]
    for run in runs:
        run.wait()
    return time.perf_counter() - start


def side_by_side(log, work, threads, rounds):
    """How much slower a one-thread run on an Nth of the log gets when N of them run at once, each
    on a core of its own and sharing nothing but the machine, for Quorlen and for the floor: what
    the machine itself takes from N threads before any of the program's threading."""
    part = os.path.join(work, "part.log")
    with open(log, "rb") as whole, open(part, "wb") as out:
        out.write(whole.read(os.path.getsize(log) // threads))
    cores = sorted(os.sched_getaffinity(0))[-threads:]
    one = dict(os.environ, QUORLEN_THREADS="1")
    figures = best({
        "quorlen alone": lambda: timed(["taskset", "-c", str(cores[0]), QUORLEN, "-q", part],
                                       work, one),
        "quorlen at once": lambda: at_once([QUORLEN, "-q", part], cores, work, one),
        "floor alone": lambda: timed(["taskset", "-c", str(cores[0]), FLOOR, part], work),
        "floor at once": lambda: at_once([FLOOR, part], cores, work),
    }, rounds)
    os.remove(part)
    return (figures["quorlen at once"] / figures["quorlen alone"],
            figures["floor at once"] / figures["floor alone"])


def fresh_in_cache(path):
    """The file dropped from the page cache and read back once: a file that has sat in the cache a
    long time can be copied at half the speed of one freshly read, which would move every ratio."""
    with open(path, "rb") as f:
        os.posix_fadvise(f.fileno(), 0, 0, os.POSIX_FADV_DONTNEED)
        while f.read(1 << 24):
            pass


def kernels_alone(pin):
    """Each kernel alone and the whole scan of 32 MiB in memory, median of five, in ms by name."""
    out = subprocess.run(pin + [os.path.join(BENCH, "quorlen_benchmarks"),
                                "--benchmark_filter=Kernel|Streamed", "--benchmark_repetitions=5",
                                "--benchmark_report_aggregates_only=true",
                                "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    medians = {}
    for run in json.loads(out)["benchmarks"]:
        if run.get("aggregate_name") == "median":
            kind, kernel = run["run_name"].removeprefix("BM_").split("/")
            medians[(kind, kernel)] = run["real_time"] / 1e6 if run["time_unit"] == "ns" else (
                run["real_time"] / 1e3 if run["time_unit"] == "us" else run["real_time"])
    return medians


def goal_row(what, now, goal, met):
    print(f"  {what:70}{now:>10}  {goal:>7}  {'met' if met else 'not met'}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("example")
    parser.add_argument("work")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--awk", action="store_true")
    parser.add_argument("--flat", help="the log without a line end, for the peak memory")
    parser.add_argument("--dense", help="a log with a new date at every record, for the peak "
                        "memory of a scan in parts whose screen goes to a file")
    args = parser.parse_args()
    log, work, example = os.path.abspath(args.log), args.work, os.path.abspath(args.example)
    fresh_in_cache(log)
    env = lambda **settings: dict(os.environ, **settings)
    pin = one_core()
    cores = len(os.sched_getaffinity(0))
    threads = [t for t in THREADS if t <= cores]

    # The large log: the floors, each kernel on one core, the threads against the parallel floor.
    runs = {
        "read() alone": lambda: timed(pin + ["cat", log], work),
        "floor": lambda: timed(pin + [FLOOR, log], work),
        "block floor": lambda: timed(pin + [FLOOR, "--block", log], work),
    }
    names = kernels(work, example)
    for kernel in reversed(names):
        runs[kernel] = (lambda k: lambda: timed(
            pin + [QUORLEN, log], work, env(QUORLEN_SCAN_KERNEL=k, QUORLEN_THREADS="1")))(kernel)
    for t in threads:
        runs[f"{t} threads"] = (lambda t: lambda: timed(
            [QUORLEN, log], work, env(QUORLEN_THREADS=str(t))))(t)
        runs[f"parallel floor, {t}"] = (lambda t: lambda: timed(
            [FLOOR, "--threads", str(t), log], work))(t)
    # The screen: quiet, to /dev/null (where no text is made either), and to a file against the
    # copy floor, which writes the same bytes in 1 MiB blocks.
    screen = os.path.join(work, "screen.txt")
    copied = os.path.join(work, "copied.txt")
    one = env(QUORLEN_THREADS="1")

    def to(path, command):
        def run():
            with open(path, "wb") as out:
                return timed(command, work, one, out)
        return run
    runs["quiet"] = lambda: timed(pin + [QUORLEN, "-q", log], work, one)
    runs["to /dev/null"] = lambda: timed(pin + [QUORLEN, log], work, one)
    runs["to a file"] = to(screen, pin + [QUORLEN, log])
    figures = best(runs, args.rounds, lambda: subprocess.run(["cat", log],
                                                             stdout=subprocess.DEVNULL))
    copies = best({"file": to(copied, pin + [FLOOR, "--copy", screen]),
                   "null": lambda: timed(pin + [FLOOR, "--copy", screen], work)}, args.rounds)
    screen_bytes = os.path.getsize(screen)
    os.remove(screen)
    os.remove(copied)

    # The ordinary night, and a night with a history of thirty years.
    thirty_years(work, example)
    history = os.path.join(work, "history.csv")
    kept = os.path.join(work, "kept.csv")

    def with_history(*web, settings=None):
        def run():
            shutil.copyfile(history, kept)
            return timed([QUORLEN, "-q", "--history", kept, *web, "NEW.LOG"], work,
                         env(**(settings or {})))
        return run
    web = ("--html", "out/p.html", "--json", "out/f.json")
    # The floor of the night with the web outputs puts files of their sizes in place too.
    with_history(*web)()
    web_sizes = [str(os.path.getsize(os.path.join(work, "out", name))) for name in ("p.html", "f.json")]
    small = best({
        "careful floor": lambda: timed([CAREFUL, example], work),
        "guarded floor": lambda: timed([CAREFUL, "--guarded", example], work),
        "example": lambda: timed([QUORLEN, example], work),
        "careful floor, processor": lambda: cpu_timed([CAREFUL, example], work),
        "example, processor": lambda: cpu_timed([QUORLEN, example], work),
        "careful floor, history": lambda: timed([CAREFUL, "NEW.LOG", history], work),
        "history": with_history(),
        "careful floor, history and web": lambda: timed([CAREFUL, "NEW.LOG", history, *web_sizes],
                                                        work),
        "history and web": with_history(*web),
        "figures floor, history and web": lambda: timed(
            [CAREFUL, "--figures", "NEW.LOG", history, *web_sizes], work),
        # Controls: the same night on one thread, and with every allocation of the C library in
        # large pages (what the page faults that are left still cost).
        "history and web, one thread": with_history(*web, settings={"QUORLEN_THREADS": "1"}),
        "history and web, large pages": with_history(
            *web, settings={"GLIBC_TUNABLES": "glibc.malloc.hugetlb=1"}),
    }, args.rounds * 6)

    floor = figures["floor"]
    size = os.path.getsize(log)
    print(f"log: {size / 2**20:.0f} MiB; best of {args.rounds} alternated rounds, one core unless "
          f"threads are named")
    print(f"{'':30}{'seconds':>9}  {'x the floor':>11}")
    for name, seconds in figures.items():
        label = "Quorlen, " + name if name in names or name.endswith("threads") else name
        if name == names[-1]:
            label += " (default)"
        print(f"{label:30}{seconds:9.3f}  {seconds / floor:11.2f}")
    if args.awk:
        awk = timed(["mawk", "-f", os.path.join(ROOT, "bench", "scan.awk"), log], work)
        print(f"mawk, the same tests: {awk:.1f} s, {awk / figures[names[-1]]:.0f} x Quorlen")

    if 8 in threads:
        slower, floor_slower = side_by_side(log, work, 8, args.rounds)
        print(f"8 one-thread runs at once, each on a core of its own and an eighth of the log: "
              f"Quorlen {slower:.2f} x its time alone, the floor {floor_slower:.2f} x")

    kib = {t: peak_kib([QUORLEN, log], work, env(QUORLEN_THREADS=str(t))) for t in (1, 8)}
    flat = args.flat and {t: peak_kib([QUORLEN, os.path.abspath(args.flat)], work,
                                      env(QUORLEN_THREADS=str(t))) for t in (1, 8)}
    history_kib = peak_kib([QUORLEN, "-q", "--history", kept, "NEW.LOG"], work)
    dense_kib = None
    if args.dense:
        def dense_to_file():
            with open(os.path.join(work, "dense-screen.txt"), "wb") as out:
                command = ["/usr/bin/time", "-f", "%M", QUORLEN, args.dense]
                done = subprocess.run(command, cwd=work, env=env(QUORLEN_THREADS="8"), stdout=out,
                                      stderr=subprocess.PIPE, check=True)
            return int(done.stderr.split()[-1])
        dense_kib = dense_to_file()
        os.remove(os.path.join(work, "dense-screen.txt"))

    alone = kernels_alone(pin)

    def kernel_control(kernel):
        whole, kernel_ms = alone[("StreamedScan", kernel)], alone[("KernelAlone", kernel)]
        print(f"    control, 32 MiB in memory: the {kernel} kernel alone {kernel_ms:.2f} ms of its "
              f"whole scan's {whole:.2f} ms; the rest, listing, identifying and counting the "
              f"candidates and taking the records, {whole - kernel_ms:.2f} ms")

    print("\nthe goals:")
    print(f"  {'':70}{'now':>10}  {'goal':>7}")
    best_kernel = figures[names[-1]] / floor
    goal_row(f"best kernel ({names[-1]}), one thread / the memchr floor", f"{best_kernel:.2f}",
             "<= 1.2", best_kernel <= 1.2)
    block = figures[names[-1]] / figures["block floor"]
    goal_row("best kernel, one thread / the block floor (128 KiB reads, one vector pass)",
             f"{block:.2f}", "<= 4.0", block <= 4.0)
    kernel_control(names[-1])
    if "sse2" in figures:
        sse2 = figures["sse2"] / floor
        goal_row("SSE2 / the memchr floor", f"{sse2:.2f}", "<= 1.5", sse2 <= 1.5)
        kernel_control("sse2")
    portable = figures["portable"] / floor
    goal_row("portable / the memchr floor", f"{portable:.2f}", "<= 2.0", portable <= 2.0)
    kernel_control("portable")
    if 8 in threads:
        eight = figures["8 threads"] / floor
        goal_row("8 threads / the single-core floor", f"{eight:.2f}", "<= 0.18", eight <= 0.18)
    for t in threads:
        parallel = figures[f"{t} threads"] / figures[f"parallel floor, {t}"]
        goal_row(f"{t} threads / {t} threads reading and memchr-ing their parts",
                 f"{parallel:.2f}", "<= 1.2", parallel <= 1.2)
    night = small["example"] / small["careful floor"]
    goal_row(f"the example log / the careful floor in C ({small['example'] * 1000:.2f} ms, "
             f"{small['careful floor'] * 1000:.2f})", f"{night:.2f}", "<= 1.1", night <= 1.1)
    print(f"    controls: the floor with a lock file and links to the old files "
          f"{small['guarded floor'] * 1000:.2f} ms; processor time, Quorlen "
          f"{small['example, processor'] * 1000:.2f} ms and the floor "
          f"{small['careful floor, processor'] * 1000:.2f} ms")
    quiet = figures["quiet"] / figures["to /dev/null"]
    goal_row("--quiet / the default run to /dev/null (neither makes a screen)", f"{quiet:.2f}",
             "<= 0.95", quiet <= 0.95)
    made = figures["quiet"] / figures["to a file"]
    goal_row("--quiet / the default run to a file (the screen made and kept)", f"{made:.2f}",
             "<= 0.8", made <= 0.8)
    beyond = (figures["to a file"] - figures["to /dev/null"]) / (copies["file"] - copies["null"])
    goal_row(f"to a file: the cost beyond /dev/null / the copy floor's "
             f"({screen_bytes / 1e6:.0f} MB)", f"{beyond:.2f}", "<= 1.1", beyond <= 1.1)
    goal_row("peak RSS, 1 and 8 threads (MiB)", f"{kib[1] / 1024:.1f}, {kib[8] / 1024:.1f}",
             "<= 16", max(kib.values()) <= 16 * 1024)
    if flat:
        print(f"  (on the log without a line end, one line: {flat[1] / 1024:.1f} and "
              f"{flat[8] / 1024:.1f} MiB)")
    if dense_kib is not None:
        goal_row(f"peak RSS, 8 threads, a new date at every record, the screen to a file (MiB)",
                 f"{dense_kib / 1024:.1f}", "<= 16", dense_kib <= 16 * 1024)
    with_kept = small["history"] / small["careful floor, history"]
    print(f"a history of 11,000 days ({os.path.getsize(history) / 2**20:.1f} MiB): Quorlen "
          f"{small['history'] * 1000:.2f} ms, the careful floor with the history's copy "
          f"{small['careful floor, history'] * 1000:.2f} ms: {with_kept:.2f} x; peak memory "
          f"{history_kib / 1024:.1f} MiB")
    web_night = small["history and web"] / small["careful floor, history and web"]
    goal_row(f"the night with --html, --json and that history / its floor, every output put in "
             f"place ({small['history and web'] * 1000:.1f} ms, "
             f"{small['careful floor, history and web'] * 1000:.1f})", f"{web_night:.2f}",
             "<= 1.5", web_night <= 1.5)
    figures_floor = small["figures floor, history and web"]
    print(f"    controls: on one thread {small['history and web, one thread'] * 1000:.1f} ms; with "
          f"every allocation in large pages {small['history and web, large pages'] * 1000:.1f} ms; "
          f"the floor that also reads every figure of the history and writes the copy from them "
          f"{figures_floor * 1000:.1f} ms, Quorlen / it "
          f"{small['history and web'] / figures_floor:.2f}")


if __name__ == "__main__":
    main()
