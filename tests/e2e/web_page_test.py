#!/usr/bin/python3
"""The web page and the JSON file of a real run, checked by programs of their own: the JSON
against counts made here by the line rule itself, the page in a real browser (headless Chromium)
against the screen a terminal emulator (pyte) draws from the ANSI bulletin, its charts against
the counts, and the page against an HTML checker (tidy).

    web_page_test.py QUORLEN EXAMPLES-FOLDER
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# CTest counts status 77 as skipped.
try:
    import pyte
    import selenium  # noqa: F401
except ImportError as missing:
    print(f"{missing.name} is not installed (python3-pyte, python3-selenium): skipped")
    sys.exit(77)
for tool in ("chromium", "chromedriver", "tidy"):
    if shutil.which(tool) is None and not os.path.exists("/usr/bin/" + tool):
        print(f"{tool} is not installed: skipped")
        sys.exit(77)

QUORLEN = os.path.abspath(sys.argv[1])
EXAMPLES = os.path.abspath(sys.argv[2])

PHRASES = [  # the phrase and its name in the JSON file, in the order of the phrase table
    ("at 0 baud", "local_logons"), ("at 1200", "baud_1200"), ("at 2400", "baud_2400"),
    ("at 4800", "baud_4800"), ("at 9600", "baud_9600"), ("at 12000", "baud_12000"),
    ("at 14400", "baud_14400"), ("at 16800", "baud_16800"), ("at 19200", "baud_19200"),
    ("at 21600", "baud_21600"), ("at 24000", "baud_24000"), ("at 26400", "baud_26400"),
    ("at 28800", "baud_28800"), ("at 38400", "baud_38400"), ("at 57600", "baud_57600"),
    ("Exceeded log on", "time_limit_exceeded"), ("Downloaded", "files_downloaded"),
    ("Entered message", "messages_entered"), ("Executed door", "doors_executed"),
    ("NEW USER added", "new_users"), ("Read Bulletin", "bulletins_read"),
    ("Requested chat", "sysop_paged"), ("Loss of carrier", "dropped_carriers"),
    ("Uploaded file", "files_uploaded"), ("Incorrect password", "incorrect_passwords"),
    ("Keyboard input", "keyboard_timeouts"), ("baud on Node 1", "node_1_calls"),
    ("baud on Node 2", "node_2_calls"), ("baud on Node 3", "node_3_calls"),
    ("baud on Node 4", "node_4_calls"), ("baud on Node 5", "node_5_calls"),
    ("previously locked out or deleted", "locked_out_calls"),
    ("Read Door Bulletin", "door_bulletins_read"), ("bad file", "bad_uploads"),
    ("Call 1 for the Day.", "days_logged"), ("ASCII graphics mode", "ascii_calls"),
    ("ANSI graphics mode", "ansi_calls"), ("RIPScrip graphics mode", "ripscrip_calls"),
]
RATES = [name for text, name in PHRASES if name.startswith("baud_")]

# The IBM PC's sixteen colours, by pyte's names for the eight ANSI ones.
PALETTE = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
           "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]
IBM = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6,
       "white": 7}


def read(path, mode="r"):
    with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as f:
        return f.read()


def lines_of(data):
    """The log's lines by the line rule: CR, LF or CR LF ends one, NUL is dropped, 26 ends all."""
    data = data.split(b"\x1a")[0].replace(b"\0", b"")
    return data.replace(b"\r\n", b"\n").replace(b"\r", b"\n").split(b"\n")


def holds(line, text, rate):
    at = line.find(text)
    while at >= 0:
        after = at + len(text)
        if not rate or after == len(line) or not line[after:after + 1].isdigit():
            return True
        at = line.find(text, at + 1)
    return False


def counts_of(data):
    counters = {name: 0 for _, name in PHRASES}
    hours = [0] * 24
    first = last = None
    for line in lines_of(data):
        for text, name in PHRASES:
            if holds(line, text.encode(), name.startswith("baud_") and name != "local_logons"):
                counters[name] += 1
        if b"logged off at" in line:
            date = line[-15:][:8].decode("cp437")
            first = first if first is not None else date
            last = date
            hour = line[-6:][:2].strip()
            if hour.isdigit() and int(hour) < 24:
                hours[int(hour)] += 1
    return counters, hours, first, last


def all_phrases_log():
    lines = ["Call 1 for the Day.", "Call 1 for the Day."]
    for i, (text, _) in enumerate(PHRASES):
        lines += [f"{i:02d}:00  {text} (seen {i} times)"] * (i + 1)
        lines.append(f"USER {i} logged off at 08-{10 + i % 20:02d}-94 {i % 24:02d}:30.")
    return ("\r\n".join(lines) + "\r\n").encode()


def browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-sync",
                 "--disable-background-networking", "--disable-component-update",
                 "--window-size=1280,1600"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp())
    driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver), options=options)


class WebPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        os.mkdir(os.path.join(cls.dir, "out"))
        shutil.copy(os.path.join(EXAMPLES, "quorlen.cfg"), cls.dir)
        shutil.copy(os.path.join(EXAMPLES, "CALLER.LOG"), cls.dir)
        with open(os.path.join(cls.dir, "ALL.LOG"), "wb") as log:
            log.write(all_phrases_log())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def run_on(self, log):
        run = subprocess.run([QUORLEN, "-q", "--html", "stats.html", "--json=stats.json", log],
                             cwd=self.dir, capture_output=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, b"")
        with open(os.path.join(self.dir, "stats.json"), encoding="utf-8") as f:
            return json.load(f)

    def test_json_holds_the_counts_of_the_line_rule(self):
        for log in ("CALLER.LOG", "ALL.LOG"):
            with self.subTest(log=log):
                data = read(os.path.join(self.dir, log), "rb")
                counters, hours, first, last = counts_of(data)
                report = self.run_on(log)
                self.assertEqual(report["format"], 1)
                self.assertEqual(report["board"], "The Quorlen Example BBS")
                self.assertEqual(report["nodes"], 4)
                self.assertEqual(report["counters"], counters)
                self.assertEqual(report["calls_by_hour"], hours)
                self.assertEqual(report["first_record_date"], first)
                self.assertEqual(report["last_record_date"], last)
                total = sum(counters[name] for name in RATES)
                self.assertEqual(report["total_calls"], total)
                days = counters["days_logged"]
                self.assertAlmostEqual(report["calls_per_day"], total / days, places=5)
                self.assertAlmostEqual(report["calls_per_hour"], total / days / 24, places=6)
                if log == "ALL.LOG":
                    self.assertTrue(all(count > 0 for count in counters.values()))

    def test_page_shows_the_bulletin_as_a_terminal_draws_it(self):
        self.run_on("CALLER.LOG")
        page = read(os.path.join(self.dir, "stats.html"))
        for outside in ("<script", "http://", "https://", " src=", "<link"):
            self.assertNotIn(outside, page)
        checked = subprocess.run(["tidy", "-q", "-e", os.path.join(self.dir, "stats.html")],
                                 capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stderr)

        # The BBS clears the caller's screen for "@CLS@" and waits for a key at "@PAUSE@": the
        # screen as it stands then.
        ansi = read(os.path.join(self.dir, "out", "BULLSTAT.ANS"), "rb")
        ansi = ansi[:ansi.index(b"@PAUSE@")].replace(b"\x1b@CLS@\r\n", b"")
        screen = pyte.Screen(78, 35)
        pyte.Stream(screen).feed(ansi.decode("cp437"))

        driver = browser()
        try:
            driver.get("file://" + os.path.join(self.dir, "stats.html"))
            self.assertEqual(driver.title, "The Quorlen Example BBS")
            rows = driver.execute_script("""
                const rgb = c => '#' + c.match(/\\d+/g).slice(0, 3)
                    .map(n => Number(n).toString(16).padStart(2, '0')).join('');
                return [...document.querySelectorAll('.screen .row')].map(row =>
                    [...row.children].map(run => {
                        const style = getComputedStyle(run);
                        return [run.textContent, rgb(style.color), rgb(style.backgroundColor)];
                    }));""")
            bars = driver.execute_script("""
                return Object.fromEntries([...document.querySelectorAll('svg')].map(svg =>
                    [svg.getAttribute('aria-label'),
                     [...svg.querySelectorAll('rect.bar')].map(bar =>
                        [Number(bar.dataset.count), bar.getBBox().height])]));""")
        finally:
            driver.quit()

        self.assertEqual(len(rows), 35)
        for y, row in enumerate(rows):
            cells = [(char, fg, bg) for text, fg, bg in row for char in text]
            expected = []
            for x in range(78):
                cell = screen.buffer[y][x]
                fg = IBM.get(cell.fg, 7) + (8 if cell.bold else 0)
                expected.append((cell.data, PALETTE[fg], PALETTE[IBM.get(cell.bg, 0)]))
            self.assertEqual(cells, expected, f"row {y + 1}")

        report = json.loads(read(os.path.join(self.dir, "stats.json")))
        hours = bars["Calls by hour of the day"]
        rates = bars["Calls by connect rate"]
        days = bars["Calls by day, the last 9 days"]
        self.assertEqual([count for count, _ in hours], report["calls_by_hour"])
        self.assertEqual([count for count, _ in rates], [report["counters"][r] for r in RATES])
        self.assertEqual([count for count, _ in days], [day["calls"] for day in report["days"]])
        for chart in (hours, rates, days):
            tallest = max(count for count, _ in chart)
            full = max(height for _, height in chart)
            for count, height in chart:
                self.assertAlmostEqual(height / full, count / tallest, places=3)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
