#!/usr/bin/python3
"""Bytes that Quorlen sends to a terminal per log line, and the run's time on a terminal
against standard output sent to /dev/null, measured in one run.

    bench/terminal_bench.py BINARY [LOG]   (without LOG: a log of 200,000 lines is made)
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def on_terminal(binary, directory, log):
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execv(binary, [binary, log])
    sent = 0
    while True:
        ready, _, _ = select.select([fd], [], [], 1)
        if ready:
            try:
                data = os.read(fd, 1 << 16)
            except OSError:
                data = b""
            if not data:
                break
            sent += len(data)
    os.waitpid(pid, 0)
    return time.monotonic() - start, sent


def redirected(binary, directory, log):
    start = time.monotonic()
    subprocess.run([binary, log], cwd=directory, stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "quorlen.cfg"), "wb") as f:
            f.write(b"Bench\r\nB.TXT\r\nB.ANS\r\n4\r\n")
        if len(sys.argv) > 2:
            log = os.path.abspath(sys.argv[2])
        else:
            log = os.path.join(directory, "caller.log")
            data = subprocess.run([os.path.join(ROOT, "tools/make_caller_log.py"), "--bytes", "9000000"],
                                  capture_output=True, check=True).stdout
            lines = data.split(b"\r\n")[:200000]
            with open(log, "wb") as f:
                f.write(b"\r\n".join(lines) + b"\r\n")
        with open(log, "rb") as f:
            lines = f.read().count(b"\r")
        runs = [(on_terminal(binary, directory, log), redirected(binary, directory, log)) for _ in range(5)]
        terminal = sorted(r[0][0] for r in runs)[2]
        null = sorted(r[1] for r in runs)[2]
        sent = runs[0][0][1]
        print(f"log: {lines} lines")
        print(f"bytes sent to the terminal: {sent} in all, {sent / lines:.4f} per log line")
        print(f"run on a terminal: {terminal:.3f} s; redirected to /dev/null: {null:.3f} s; "
              f"ratio {terminal / null:.2f}")


if __name__ == "__main__":
    main()
