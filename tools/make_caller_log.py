#!/usr/bin/env python3
"""Writes a made-up but realistic BBS caller log (CR LF line ends, fixed seed) to stdout.

    make_caller_log.py --calls 400          # a small log, for the example
    make_caller_log.py --bytes 1073741824   # a log of about 1 GiB, for the benchmark
"""
import argparse
import datetime
import random
import sys

RATES = [1200, 2400, 2400, 9600, 9600, 14400, 14400, 14400, 16800, 19200, 21600, 24000,
         26400, 28800, 28800, 28800, 38400, 57600, 12000, 4800]
NAMES = ["JOHN SMITH", "MARY JONES", "DAVE WILSON", "SUSAN CLARK", "RICK MORALES", "ANN LEE",
         "TOM BAKER", "LINDA HALL", "PETE NGUYEN", "KAREN WHITE", "BOB MARSH", "JILL KING"]
FILES = ["QUORL21.ZIP", "PKZ204G.EXE", "TELIX322.ZIP", "DOOM19S.ZIP", "NEWS1294.TXT",
         "QMODEM50.ZIP", "LORD403.ZIP", "ARJ241A.EXE"]
DOORS = ["LORD", "TRADEWARS", "BRE", "USURPER", "BLACKJACK"]


def call_lines(rng, when, node, first_of_day):
    stamp = when.strftime("%m-%d-%y %H:%M")
    name = rng.choice(NAMES)
    if rng.random() < 0.04:
        yield f"{stamp}  Local logon at 0 baud on Node {node}"
    else:
        yield f"{stamp}  Connect at {rng.choice(RATES)} baud on Node {node}"
    if first_of_day:
        yield f"{stamp}  Call 1 for the Day."
    if rng.random() < 0.03:
        yield f"{stamp}  {name} previously locked out or deleted"
        return
    yield f"{stamp}  {name} on line"
    if rng.random() < 0.05:
        yield f"{stamp}  Incorrect password given"
    if rng.random() < 0.03:
        yield f"{stamp}  NEW USER added: {name}"
    mode = rng.choices(["ANSI", "ASCII", "RIPScrip"], [70, 20, 10])[0]
    yield f"{stamp}  {mode} graphics mode"
    for _ in range(rng.randint(1, 5)):
        when += datetime.timedelta(minutes=rng.randint(1, 4))
        stamp = when.strftime("%m-%d-%y %H:%M")
        event = rng.random()
        if event < 0.25:
            yield f"{stamp}  Downloaded {rng.choice(FILES)}"
        elif event < 0.40:
            yield f"{stamp}  Read Bulletin {rng.randint(1, 9)}"
        elif event < 0.47:
            yield f"{stamp}  Read Door Bulletin {rng.randint(1, 4)}"
        elif event < 0.62:
            yield f"{stamp}  Entered message to ALL"
        elif event < 0.72:
            yield f"{stamp}  Executed door {rng.choice(DOORS)}"
        elif event < 0.78:
            yield f"{stamp}  Uploaded file {rng.choice(FILES)}"
        elif event < 0.80:
            yield f"{stamp}  Upload of {rng.choice(FILES)} refused: bad file"
        elif event < 0.83:
            yield f"{stamp}  Requested chat with the SysOp"
        else:
            yield f"{stamp}  Viewed the file list"
    ending = rng.random()
    if ending < 0.06:
        yield f"{stamp}  Loss of carrier"
    elif ending < 0.09:
        yield f"{stamp}  Keyboard input timed out"
    elif ending < 0.11:
        yield f"{stamp}  Exceeded log on time"
    yield f"{stamp}  {name} logged off at {when.strftime('%m-%d-%y %H:%M')}."


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=0)
    parser.add_argument("--bytes", type=int, default=0)
    parser.add_argument("--nodes", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1994)
    # Calls a day: a day's calls fill it at random where none is given; 1 gives a new date at
    # every record, which a scan in parts keeps for its replay.
    parser.add_argument("--calls-a-day", type=int, default=0)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    day = datetime.datetime(1994, 8, 1)
    out = sys.stdout.buffer
    written = calls = 0
    chunk = []
    while (args.calls and calls < args.calls) or (args.bytes and written < args.bytes):
        when = day + datetime.timedelta(minutes=rng.randint(0, 40))
        first = True
        while when.date() == day.date():
            for line in call_lines(rng, when, rng.randint(1, args.nodes), first):
                chunk.append(line)
            first = False
            calls += 1
            when += datetime.timedelta(minutes=rng.randint(5, 60))
            if args.calls and calls >= args.calls:
                break
            if args.calls_a_day and (calls % args.calls_a_day) == 0:
                break
        data = ("\r\n".join(chunk) + "\r\n").encode("ascii")
        if args.bytes and written + len(data) > args.bytes:
            data = data[: max(0, data.rfind(b"\r\n", 0, args.bytes - written) + 2)]
            if not data:
                break
        out.write(data)
        written += len(data)
        chunk = []
        day += datetime.timedelta(days=1)


if __name__ == "__main__":
    main()
