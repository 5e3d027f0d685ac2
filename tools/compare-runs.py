#!/usr/bin/env python3
"""Runs two quorlen binaries on the same logs, with every scan kernel and thread count, and says
where what they write differs: both bulletins, the web page, the JSON file, the history, the
redirected screen, standard error and the exit status. For a change that must leave every byte as
it was.

    tools/compare-runs.py [--plain] OLD NEW [LOG...]

--plain runs both without --html, --json and --history: the bulletins, the screen, standard error
and the status of an ordinary run, for a change that leaves those alone and the others not.

Without logs it uses the example log, the scan fuzz corpus and a 40 MB log made by
tools/make_caller_log.py (with Unix line ends, NULs and a byte 26 mixed in).
"""
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
THREADS = ["1", "2", "3", "8"]
OUTPUTS = ["BULL.TXT", "BULL.ANS", "page.html", "figures.json", "history.csv"]


def kernels(binary):
    """The kernels this machine runs, as the binary names them when asked for one it lacks."""
    env = dict(os.environ, QUORLEN_SCAN_KERNEL="none")
    with tempfile.TemporaryDirectory() as work:
        (pathlib.Path(work) / "quorlen.cfg").write_bytes(b"K\r\nA.TXT\r\nA.ANS\r\n4\r\n")
        (pathlib.Path(work) / "log").write_bytes(b"Call 1 for the Day.\r\n")
        err = subprocess.run([binary, "log"], cwd=work, env=env, capture_output=True).stderr
    return err.decode().rsplit("kernels ", 1)[-1].split()


def large_log(path):
    made = subprocess.run([sys.executable, str(ROOT / "tools/make_caller_log.py"), "--bytes",
                           "40000000"], check=True, capture_output=True).stdout
    lines = made.split(b"\r\n")
    out = []
    for i, line in enumerate(lines):
        if i % 977 == 0:
            line = line[:5] + b"\0" + line[5:]
        out.append(line + (b"\n" if i % 10 == 0 else b"\r\n"))
    path.write_bytes(b"".join(out) + b"\x1aafter the end\r\n")


def run(binary, log, kernel, threads, work, plain):
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir()
    (work / "quorlen.cfg").write_bytes(b"Same BBS\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\nThe Sysop\r\n")
    env = dict(os.environ, QUORLEN_SCAN_KERNEL=kernel, QUORLEN_THREADS=threads,
               SOURCE_DATE_EPOCH="946684800")
    web = [] if plain else [
        "--html", "page.html", "--json", "figures.json", "--history", "history.csv"]
    done = subprocess.run([binary, *web, str(log)], cwd=work, env=env, capture_output=True)
    digest = hashlib.sha256()
    for part in (done.stdout, done.stderr, str(done.returncode).encode()):
        digest.update(hashlib.sha256(part).digest())
    for name in OUTPUTS:
        path = work / name
        digest.update(hashlib.sha256(path.read_bytes() if path.exists() else b"-").digest())
    return digest.hexdigest()


def main():
    arguments = sys.argv[1:]
    plain = arguments[:1] == ["--plain"]
    arguments = arguments[1:] if plain else arguments
    if len(arguments) < 2:
        sys.exit(__doc__)
    old, new = (str(pathlib.Path(b).resolve()) for b in arguments[:2])
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        logs = [pathlib.Path(p).resolve() for p in arguments[2:]]
        if not logs:
            logs = [ROOT / "examples/CALLER.LOG"]
            logs += sorted((ROOT / "fuzz/corpus/scan").iterdir())
            large_log(scratch / "large.log")
            logs.append(scratch / "large.log")
        names = kernels(new)
        differ = 0
        runs = 0
        for log in logs:
            for kernel in names:
                for threads in THREADS:
                    runs += 1
                    before = run(old, log, kernel, threads, scratch / "old", plain)
                    after = run(new, log, kernel, threads, scratch / "new", plain)
                    if before != after:
                        differ += 1
                        print(f"differ: {log.name} {kernel} {threads} threads")
        print(f"{runs} runs ({len(logs)} logs, kernels {' '.join(names)}, threads "
              f"{' '.join(THREADS)}): {differ} differ")
        sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
