#!/usr/bin/python3
"""Runs the quorlen binary in a pseudo-terminal of 80 x 25 and checks the screen a terminal
emulator (pyte) draws from its output: every cell's character and colour, the cursor, the
break prompt and the exit status.

    terminal_test.py PATH-TO-QUORLEN [EMULATOR...]
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest

try:
    import pyte
except ImportError:
    print("python3-pyte is not installed: skipped")
    sys.exit(77)  # CTest counts it as skipped

QUORLEN = None
EMULATOR = []  # the command that runs the binary of a cross build
BANNER = [
    (1, 25, "Quorlen (V 2.1)     August 26, 1994", ("white", True)),
    (3, 22, "Caller-Log Statistics Bulletin Maker", ("white", True)),
    (5, 17, "Writes MONO and ANSI statistics bulletins for your BBS", ("green", True)),
]
CYAN = ("cyan", False)
YELLOW = ("brown", True)
LOG = (b"Connect at 2400 baud on Node 1\r\nCall 1 for the Day.\r\n"
       b"BOB logged off at 08-26-94 13:05.\r\nRead Bulletin 1\r\n")
CONFIG = b"Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n"


class Terminal:
    """The binary on a pseudo-terminal, and the screen that its output draws."""

    def __init__(self, directory, arguments, rows=25, columns=80, stdin_terminal=True,
                 environment=None):
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.output = b""
        self.status = None
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(directory)
            if not stdin_terminal:
                null = os.open("/dev/null", os.O_RDONLY)
                os.dup2(null, 0)
            env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
            env.update(environment or {})
            try:
                command = EMULATOR + [QUORLEN]
                os.execvpe(command[0], command + arguments, env)
            finally:
                # A child whose exec failed must not go on running the tests itself.
                os._exit(127)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def pump(self, seconds=0.05):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data
            self.stream.feed(data)

    def wait_for(self, text, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.05)
            if any(text in line for line in self.screen.display):
                return True
        return False

    def send(self, data):
        try:
            os.write(self.fd, data)
        except OSError:  # the run has ended and closed the terminal
            pass

    def finish(self, seconds=20, press=None):
        end = time.monotonic() + seconds
        pressed = 0.0
        while time.monotonic() < end:
            self.pump(0.02)
            # A key typed during the prompt's pause is discarded: press again if it was.
            if press is not None and time.monotonic() - pressed > 2:
                self.send(press)
                pressed = time.monotonic()
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pump(0.1)
                self.status = os.waitstatus_to_exitcode(status)
                os.close(self.fd)
                return self.status
        os.kill(self.pid, signal.SIGKILL)
        raise AssertionError("quorlen did not end")

    def text(self, row, column, length):
        line = self.screen.buffer[row - 1]
        return "".join(line[c].data for c in range(column - 1, column - 1 + length))

    def colour(self, row, column):
        cell = self.screen.buffer[row - 1][column - 1]
        return (cell.fg, cell.bold)


class ScreenTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quorlen-pty-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def assert_screen(self, term, expected):
        """Every cell of rows 1 to 14: the expected texts at their places, blanks elsewhere."""
        wanted = {}
        for row, column, text, colour in expected:
            for i, ch in enumerate(text):
                wanted[(row, column + i)] = (ch, colour)
        for row in range(1, 15):
            for column in range(1, 81):
                cell = term.screen.buffer[row - 1][column - 1]
                if (row, column) in wanted:
                    ch, colour = wanted[(row, column)]
                    self.assertEqual(cell.data, ch, f"row {row} column {column}")
                    if ch != " ":
                        self.assertEqual((cell.fg, cell.bold), colour, f"row {row} column {column}")
                else:
                    self.assertEqual(cell.data, " ", f"row {row} column {column}")

    def test_full_run(self):
        self.write("quorlen.cfg", CONFIG)
        self.write("caller.log", LOG)
        term = Terminal(self.dir, ["caller.log"])
        self.assertEqual(term.finish(), 0)
        self.assert_screen(term, BANNER + [
            (8, 28, "Log Start Date Is:", CYAN), (8, 47, "08-26-94", YELLOW),
            (10, 28, "Reading Data From:", CYAN), (10, 47, "08-26-94", YELLOW),
            (13, 30, "Creating MONO Bulletin!", ("white", False)),
            (14, 30, "Creating ANSI Bulletin!", ("blue", True))])
        self.assertEqual((term.screen.cursor.y + 1, term.screen.cursor.x + 1), (15, 1))
        self.assertTrue(term.output.endswith(b"\x1b[0m"), "attributes reset at the end")
        self.assertTrue(self.read("BULL.TXT").endswith(b"@PAUSE@\r\n"))

    def test_log_without_records(self):
        self.write("quorlen.cfg", CONFIG)
        self.write("caller.log", b"Call 1 for the Day.\r\nConnect at 2400 baud\r\n")
        term = Terminal(self.dir, ["caller.log"])
        self.assertEqual(term.finish(), 0)
        self.assert_screen(term, BANNER + [
            (10, 28, "Reading Data From:", CYAN),
            (13, 30, "Creating MONO Bulletin!", ("white", False)),
            (14, 30, "Creating ANSI Bulletin!", ("blue", True))])

    def test_missing_configuration_leaves_the_screen_cleared(self):
        term = Terminal(self.dir, ["caller.log"])
        self.assertEqual(term.finish(), 53)
        self.assert_screen(term, [])
        self.assertIn("quorlen: File not found (error 53): quorlen.cfg", term.screen.display[14])
        self.assert_cursor_below_the_text(term)

    def test_missing_log_shows_the_banner_only(self):
        self.write("quorlen.cfg", CONFIG)
        term = Terminal(self.dir, ["caller.log"])
        self.assertEqual(term.finish(), 53)
        self.assert_screen(term, BANNER)
        self.assertIn("quorlen: File not found (error 53): caller.log (caller log)",
                      term.screen.display[14])
        self.assert_cursor_below_the_text(term)

    def test_log_bytes_never_reach_the_terminal_as_controls(self):
        self.write("quorlen.cfg", CONFIG)
        self.write("caller.log", b"Call 1 for the Day.\r\nlogged off at \x1b[2J\x07\x0c.13:05.\r\n")
        term = Terminal(self.dir, ["caller.log"])
        self.assertEqual(term.finish(), 0)
        # A date a caller chose shows each control byte as "?".
        self.assertEqual(term.text(10, 47, 8), "t ?[2J??")
        self.assertEqual(term.text(1, 25, 7), "Quorlen")

    def assert_cursor_below_the_text(self, term):
        """The shell's prompt comes after everything the run wrote, at the start of a row."""
        last = max(row for row, line in enumerate(term.screen.display) if line.strip())
        self.assertEqual((term.screen.cursor.y, term.screen.cursor.x), (last + 1, 0))

    def test_failure_after_the_banner_leaves_the_cursor_below_the_diagnostic(self):
        self.write("quorlen.cfg", b"Example\r\nnodir/BULL.TXT\r\nBULL.ANS\r\n4\r\n")
        self.write("caller.log", LOG)
        term = Terminal(self.dir, ["caller.log"])
        self.assertEqual(term.finish(), 76)
        self.assertIn("quorlen: Path not found (error 76)", term.screen.display[14])
        self.assert_cursor_below_the_text(term)

    def test_no_color_draws_without_colour_attributes(self):
        self.write("quorlen.cfg", CONFIG)
        self.write("caller.log", LOG)
        term = Terminal(self.dir, ["caller.log"], environment={"NO_COLOR": "1"})
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.text(14, 30, 23), "Creating ANSI Bulletin!")
        self.assertNotIn(b"\x1b[0;", term.output)
        self.assertNotIn(b"\x1b[0m", term.output)
        for row in (1, 5, 8, 10, 14):
            for column in range(1, 81):
                self.assertEqual(term.colour(row, column), ("default", False), (row, column))

    def test_dumb_terminal_gets_plain_lines(self):
        self.write("quorlen.cfg", CONFIG)
        self.write("caller.log", LOG)
        term = Terminal(self.dir, ["caller.log"], environment={"TERM": "dumb"})
        self.assertEqual(term.finish(), 0)
        # The terminal turns each line feed into CR LF on its way.
        lines = term.output.replace(b"\r\r\n", b"\r\n")
        self.assertNotIn(b"\x1b", lines)
        self.assertTrue(lines.startswith(b"Quorlen (V 2.1)     August 26, 1994\r\n"))
        self.assertTrue(lines.endswith(b"Creating ANSI Bulletin!\r\n"))

    def test_small_terminal_keeps_the_rows_in_place(self):
        self.write("quorlen.cfg", CONFIG)
        self.write("caller.log", LOG)
        term = Terminal(self.dir, ["caller.log"], rows=12, columns=40)
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.text(1, 25, 16), "Quorlen (V 2.1) ")
        self.assertEqual(term.text(10, 28, 13), "Reading Data ")
        self.assertEqual(term.text(8, 28, 13), "Log Start Dat")


class BreakTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quorlen-pty-")
        with open(os.path.join(self.dir, "quorlen.cfg"), "wb") as f:
            f.write(CONFIG)
        for name, data in (("BULL.TXT", b"old mono"), ("BULL.ANS", b"old ansi")):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
        # A log that never ends: the scan is still running when the break comes.
        os.mkfifo(os.path.join(self.dir, "caller.log"))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def start(self, **options):
        term = Terminal(self.dir, ["caller.log"], **options)
        log = os.open(os.path.join(self.dir, "caller.log"), os.O_WRONLY)
        os.write(log, LOG * 1000)
        self.assertTrue(term.wait_for("Reading Data From:"))
        return term, log

    def assert_untouched(self):
        self.assertEqual(sorted(os.listdir(self.dir)), ["BULL.ANS", "BULL.TXT", "caller.log", "quorlen.cfg"])
        with open(os.path.join(self.dir, "BULL.TXT"), "rb") as f:
            self.assertEqual(f.read(), b"old mono")

    def test_control_c_shows_break_and_prompt_and_ends_by_the_signal(self):
        term, log = self.start()
        term.send(b"\x03")
        self.assertTrue(term.wait_for("Hit any key to return to system"))
        self.assertEqual(term.text(11, 1, 7), "*Break*")
        self.assertEqual(term.text(12, 1, 31), "Hit any key to return to system")
        time.sleep(0.6)
        self.assertEqual(term.finish(press=b"x"), -signal.SIGINT)
        os.close(log)
        self.assertNotIn("x", "".join(term.screen.display))
        self.assertNotIn("^C", "".join(term.screen.display))
        self.assert_untouched()

    def test_control_c_without_terminal_input_ends_at_once(self):
        term, log = self.start(stdin_terminal=False)
        term.send(b"\x03")
        self.assertEqual(term.finish(5), -signal.SIGINT)
        os.close(log)
        self.assertEqual(term.text(11, 1, 7), "*Break*")
        self.assertNotIn("Hit any key", "".join(term.screen.display))
        self.assert_untouched()

    def test_terminate_at_the_prompt_ends_the_wait(self):
        term, log = self.start()
        term.send(b"\x03")
        self.assertTrue(term.wait_for("Hit any key to return to system"))
        time.sleep(0.7)
        os.kill(term.pid, signal.SIGTERM)
        self.assertEqual(term.finish(5), -signal.SIGTERM)
        os.close(log)
        self.assert_untouched()

    def test_terminate_ends_quietly(self):
        term, log = self.start()
        os.kill(term.pid, signal.SIGTERM)
        self.assertEqual(term.finish(5), -signal.SIGTERM)
        os.close(log)
        self.assertNotIn("*Break*", "".join(term.screen.display))
        self.assert_untouched()


if __name__ == "__main__":
    QUORLEN = os.path.abspath(sys.argv.pop(1))
    EMULATOR, sys.argv[1:] = sys.argv[1:], []
    unittest.main(verbosity=2)
