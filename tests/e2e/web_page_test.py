#!/usr/bin/python3
"""The web page and the JSON file of a real run, checked by programs of their own: the JSON
against counts made here by the line rule itself; the page's picture of the screen against the
screen a terminal emulator (pyte) draws from the ANSI bulletin; the page against an HTML checker
(tidy); and the page in a real browser (headless Chromium) in each of a table of views, desktop
and phone, light and dark, and printed on A4: no sideways scrolling, the screen shown whole, the
charts' labels readable and apart and their bars as long as their counts, the colours of the
scheme, and no violation that axe-core finds.

    web_page_test.py QUORLEN EXAMPLES-FOLDER AXE-CORE-SCRIPT
"""
import base64
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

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
AXE = os.path.abspath(sys.argv[3])
if not os.path.exists(AXE):
    print(f"axe-core is not installed ({AXE}; tools/need-packages e2e installs it): skipped")
    sys.exit(77)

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


# name, width and height in CSS pixels, the media and colour scheme, and whether axe-core looks.
VIEWS = [
    ("desktop", 1280, 900, "screen", "light", True),
    ("desktop, dark", 1280, 900, "screen", "dark", True),
    ("phone", 390, 844, "screen", "light", True),
    ("phone, dark", 390, 844, "screen", "dark", True),
    ("narrowest phone", 320, 640, "screen", "light", True),
    ("A4, printed", 718, 1040, "print", "light", True),
]
SMALLEST_LABEL = 9  # pixels


def browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-sync",
                 "--disable-background-networking", "--disable-component-update",
                 "--hide-scrollbars", "--window-size=1280,900"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp())
    driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver), options=options)


def show(driver, page, width, height, media, scheme):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "media": media, "features": [{"name": "prefers-color-scheme", "value": scheme}]})
    driver.get("file://" + page)


def screen_cells(page):
    """The cells of the page's picture of the screen: each a character, its foreground, its
    background and whether it blinks, from the texts and rectangles of the SVG."""
    svg = base64.b64decode(re.search(r'<img class="screen" src="data:image/svg\+xml;base64,'
                                     r'([^"]+)"', page).group(1)).decode("utf-8")
    root = ElementTree.fromstring(svg)
    ns = "{http://www.w3.org/2000/svg}"
    width, height = 48, 92
    cells = [[[" ", None, PALETTE[0], False] for _ in range(78)] for _ in range(35)]
    rects = root.findall(ns + "rect")
    for rect in rects[1:]:  # the first is the screen's black
        x, y = int(rect.get("x")), int(rect.get("y"))
        for column in range(x // width, (x + int(rect.get("width"))) // width):
            cells[y // height][column][2] = rect.get("fill")
    for text in root.findall(ns + "text"):
        x, y = int(text.get("x")), int(text.get("y"))
        classes = text.get("class").split()
        assert int(text.get("textLength")) == len(text.text) * width, text.text
        for k, char in enumerate(text.text):
            cell = cells[(y - 74) // height][x // width + k]
            cell[0], cell[1], cell[3] = char, PALETTE[int(classes[0][1:])], "k" in classes
    return cells


class WebPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        shutil.copy(os.path.join(EXAMPLES, "quorlen.cfg"), cls.dir)
        shutil.copy(os.path.join(EXAMPLES, "CALLER.LOG"), cls.dir)
        with open(os.path.join(cls.dir, "ALL.LOG"), "wb") as log:
            log.write(all_phrases_log())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def run_on(self, log, *more):
        run = subprocess.run([QUORLEN, "-q", "--html", "stats.html", "--json=stats.json", *more,
                              log], cwd=self.dir, capture_output=True,
                             env=dict(os.environ, SOURCE_DATE_EPOCH="1798171500"))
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
                self.assertEqual(report["format"], 2)
                self.assertEqual(report["made_at"], "2026-12-25T04:05:00Z")
                self.assertEqual(report["board"], "The Quorlen Example BBS")
                self.assertEqual(report["nodes"], 4)
                self.assertEqual(report["counters"], counters)
                self.assertEqual(report["calls_by_hour"], hours)
                self.assertEqual(report["first_record_date"], first)
                self.assertEqual(report["last_record_date"], last)
                total = sum(counters[name] for name in RATES)
                self.assertEqual(report["total_calls"], total)
                self.assertIn("total_calls", report["notes"])
                self.assertIn("calls_by_hour", report["notes"])
                days = counters["days_logged"]
                self.assertAlmostEqual(report["calls_per_day"], total / days, places=5)
                self.assertAlmostEqual(report["calls_per_hour"], total / days / 24, places=6)
                if log == "ALL.LOG":
                    self.assertTrue(all(count > 0 for count in counters.values()))

    def test_picture_of_the_screen_is_the_bulletin_as_a_terminal_draws_it(self):
        self.run_on("CALLER.LOG")
        page = read(os.path.join(self.dir, "stats.html"))
        for outside in ("<script", "http://", "https://", "<link rel=\"stylesheet\""):
            self.assertNotIn(outside, page)
        self.assertEqual(page.count(" src="), page.count(" src=\"data:"))
        # Bars and unlabelled ticks are empty elements, as HTML allows.
        checked = subprocess.run(["tidy", "-q", "-e", "--drop-empty-elements", "no",
                                  os.path.join(self.dir, "stats.html")],
                                 capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        # The BBS clears the caller's screen for "@CLS@" and waits for a key at "@PAUSE@": the
        # screen as it stands then.
        ansi = read(os.path.join(self.dir, "BULLSTAT.ANS"), "rb")
        ansi = ansi[:ansi.index(b"@PAUSE@")].replace(b"\x1b@CLS@\r\n", b"")
        screen = pyte.Screen(78, 35)
        pyte.Stream(screen).feed(ansi.decode("cp437"))
        cells = screen_cells(page)
        for y in range(35):
            for x in range(78):
                cell = screen.buffer[y][x]
                fg = PALETTE[IBM.get(cell.fg, 7) + (8 if cell.bold else 0)]
                # pyte before 0.8.1 keeps no blinking: then it is not compared.
                blink = getattr(cell, "blink", cells[y][x][3])
                expected = [cell.data, fg, PALETTE[IBM.get(cell.bg, 0)], blink]
                if cell.data == " ":
                    expected[1], expected[3] = None, False  # a blank shows its background alone
                self.assertEqual(cells[y][x], expected, f"row {y + 1}, column {x + 1}")

    def test_every_view_reads_whole(self):
        # A history of the 17 months before the example log, a day of it each calendar day, so
        # that the page shows 90 days of bars and the months before them.
        history = os.path.join(self.dir, "history.csv")
        self.run_on("CALLER.LOG", "--history", history)
        with open(history) as rows:
            header, first = rows.readline(), rows.readline()
        # Each day a row of a log without records, known by its first bytes.
        figures = first.split(",", 2)[2].rstrip("\n").rsplit(",", 4)[0] + ",,,,\n"
        start = datetime.date(1993, 3, 1)
        with open(history, "w") as rows:
            rows.write(header)
            for day in range((datetime.date(1994, 8, 1) - start).days):
                rows.write(f"{start + datetime.timedelta(days=day)},4096:{day:016x},{figures}")
        report = self.run_on("CALLER.LOG", "--history", history)
        page = os.path.join(self.dir, "stats.html")
        axe = read(AXE)
        driver = browser()
        try:
            for name, width, height, media, scheme, audited in VIEWS:
                with self.subTest(view=name):
                    show(driver, page, width, height, media, scheme)
                    self.check_view(driver, report, media, scheme)
                    if audited:
                        driver.execute_script(axe)
                        violations = driver.execute_async_script("""
                            const done = arguments[arguments.length - 1];
                            axe.run(document).then(result => done(result.violations.map(
                                v => v.id + ': ' + v.nodes.map(n => n.target).join(', '))));""")
                        self.assertEqual(violations, [])
        finally:
            driver.quit()

    def check_view(self, driver, report, media, scheme):
        seen = driver.execute_script("""
            const width = document.documentElement.clientWidth;
            const box = e => { const r = e.getBoundingClientRect();
                               return [r.left, r.top, r.right, r.bottom]; };
            const shown = e => e.textContent.trim() !== '';
            const screen = document.querySelector('img.screen');
            const body = getComputedStyle(document.body);
            return {
              width, scrolled: document.documentElement.scrollWidth,
              // The bulletin's picture and the weekday table scroll in boxes of their own.
              past: [...document.querySelectorAll('body *')].filter(
                  e => !e.parentElement.closest('.screenbox, .wide') &&
                       e.getBoundingClientRect().right > width + 0.5).map(e => e.tagName),
              screen: [screen.complete && screen.naturalWidth > 0, box(screen),
                       screen.parentElement.clientWidth],
              colours: [body.color, body.backgroundColor],
              heading: getComputedStyle(document.querySelector('h2')).breakAfter,
              charts: [...document.querySelectorAll('table.rows, .columns')].map(chart => ({
                name: chart.getAttribute('aria-label') || chart.getAttribute('aria-labelledby'),
                labels: [...chart.querySelectorAll('th, td, .ticks span, .scale span, .axis')]
                    .filter(shown).map(e => [e.textContent,
                                             parseFloat(getComputedStyle(e).fontSize), box(e)]),
                bars: [...chart.querySelectorAll('.bar')].map(bar => [
                    Number(bar.dataset.count), bar.getBoundingClientRect().width,
                    bar.getBoundingClientRect().height]),
                tall: chart.classList.contains('columns'),
              })),
            };""")
        self.assertEqual(seen["scrolled"], seen["width"])
        self.assertEqual(seen["past"], [])
        loaded, (left, _, right, _), room = seen["screen"]
        self.assertTrue(loaded)
        # Never so narrow that its text is below 10 pixels: its box scrolls instead.
        self.assertAlmostEqual(right - left, max(480, min(749, room)), delta=1)
        light = {"print": ("rgb(0, 0, 0)", "rgb(255, 255, 255)")}.get(media)
        if light:
            self.assertEqual(tuple(seen["colours"]), light)
            self.assertEqual(seen["heading"], "avoid")
        else:
            text, back = (luminance(colour) for colour in seen["colours"])
            self.assertEqual(back > text, scheme == "light", seen["colours"])
        names = set()
        for chart in seen["charts"]:
            names.add(chart["name"])
            labels = chart["labels"]
            for text, size, _ in labels:
                self.assertGreaterEqual(size, SMALLEST_LABEL, f"{chart['name']}: {text}")
            for i, (text, _, a) in enumerate(labels):
                for other, _, b in labels[i + 1:]:
                    # Cells of a table share their borders: a pixel's touch is no overlap.
                    apart = (a[2] <= b[0] + 1 or b[2] <= a[0] + 1 or a[3] <= b[1] + 1 or
                             b[3] <= a[1] + 1)
                    self.assertTrue(apart, f"{chart['name']}: {text!r} on {other!r}")
            bars = chart["bars"]
            longest = max(bar[2] if chart["tall"] else bar[1] for bar in bars)
            most = max(bar[0] for bar in bars)
            for count, wide, tall in bars:
                self.assertAlmostEqual((tall if chart["tall"] else wide) / longest, count / most,
                                       delta=0.02)
        hours = [bar for chart in seen["charts"] if chart["name"] == "hours"
                 for bar in chart["bars"]]
        self.assertEqual([count for count, _, _ in hours], report["calls_by_hour"])
        days = [chart for chart in seen["charts"] if chart["name"].startswith("Calls by day")]
        calls = report["day_columns"].index("calls")
        self.assertEqual([count for count, _, _ in days[0]["bars"]],
                         [day[calls] for day in report["days"][-90:]])
        self.assertIn("rates", names)
        self.assertIn("Calls by month, 1993-03 to 1994-08", names)
        # 18 months: every second labelled, with the year at January and at the first.
        months = [chart for chart in seen["charts"] if chart["name"].startswith("Calls by month")]
        ticks = [text for text, _, _ in months[0]["labels"] if not text[0].isdigit()]
        self.assertEqual(ticks[:3], ["Mar 1993", "May", "Jul"])
        self.assertIn("Jan 1994", ticks)


def luminance(colour):
    red, green, blue = (int(n) / 255 for n in re.findall(r"\d+", colour)[:3])
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
