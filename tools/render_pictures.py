#!/usr/bin/python3
"""Renders the pictures in docs/images: the two example bulletins as a caller's terminal shows
them, and the console screen of the example run. A terminal emulator (pyte) draws the bytes, and
each cell is painted in the IBM PC's text colours. The web page of the example run, with a
history of four logs, is shot by headless Chromium on a desktop, dark, on a phone and printed,
and its charts of the days and the months, its periods and its weekdays and hours alone.

    tools/render_pictures.py build/release/quorlen
Needs python3-pyte, python3-pil, fonts-dejavu-core, chromium, chromium-driver and python3-selenium.
"""
import os
import re
import pty
import select
import shutil
import subprocess
import sys
import tempfile

import pyte
from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
# The IBM PC's sixteen text colours: normal, then bright.
NORMAL = {"black": (0, 0, 0), "blue": (0, 0, 170), "green": (0, 170, 0), "cyan": (0, 170, 170),
          "red": (170, 0, 0), "magenta": (170, 0, 170), "brown": (170, 85, 0),
          "white": (170, 170, 170), "default": (170, 170, 170)}
BRIGHT = {"black": (85, 85, 85), "blue": (85, 85, 255), "green": (85, 255, 85),
          "cyan": (85, 255, 255), "red": (255, 85, 85), "magenta": (255, 85, 255),
          "brown": (255, 255, 85), "white": (255, 255, 255), "default": (255, 255, 255)}


def paint(screen, path, rows):
    font = ImageFont.truetype(FONT, 16)
    bold = ImageFont.truetype(BOLD, 16)
    width, height = 10, 20
    image = Image.new("RGB", (screen.columns * width + 16, rows * height + 16), (0, 0, 0))
    draw = ImageDraw.Draw(image)
    for y in range(rows):
        for x in range(screen.columns):
            cell = screen.buffer[y][x]
            colour = (BRIGHT if cell.bold else NORMAL).get(cell.fg, NORMAL["white"])
            background = NORMAL.get(cell.bg, (0, 0, 0)) if cell.bg != "default" else (0, 0, 0)
            left, top = 8 + x * width, 8 + y * height
            draw.rectangle([left, top, left + width - 1, top + height - 1], fill=background)
            if cell.data.strip():
                draw.text((left, top), cell.data, font=bold if cell.bold else font, fill=colour)
    image.save(path)


def draw_bytes(data, rows):
    screen = pyte.Screen(80, rows)
    pyte.ByteStream(screen).feed(data)
    return screen


def console_screen(binary, directory):
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execve(binary, [binary, "CALLER.LOG"], dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
    while True:
        ready, _, _ = select.select([fd], [], [], 5)
        if not ready:
            break
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        stream.feed(data)
    os.waitpid(pid, 0)
    return screen


# The views of the page that the README shows: the file, the width and height in CSS pixels, the
# media and the colour scheme.
PAGE_VIEWS = [
    ("web.png", 1100, 1500, "screen", "light"),
    ("web-dark.png", 1100, 1500, "screen", "dark"),
    ("web-phone.png", 390, 1600, "screen", "light"),
    ("web-print.png", 718, 1500, "print", "light"),
]


def shoot_page(page, images):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-sync",
                 "--disable-background-networking", "--disable-component-update",
                 "--hide-scrollbars", "--window-size=1100,1500"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    with tempfile.TemporaryDirectory() as profile:
        options.add_argument("--user-data-dir=" + profile)
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or
                                                  "/usr/bin/chromedriver"), options=options)
        try:
            for name, width, height, media, scheme in PAGE_VIEWS:
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1,
                    "mobile": width < 600})
                driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "media": media, "features": [{"name": "prefers-color-scheme",
                                                  "value": scheme}]})
                driver.get("file://" + page)
                driver.save_screenshot(os.path.join(images, name))
                if name == "web.png":
                    # The parts, with the whole page in the window, where each is shot in place.
                    tall = driver.execute_script("return document.documentElement.scrollHeight")
                    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                        "width": width, "height": tall, "deviceScaleFactor": 1, "mobile": False})
                    for part, selector in (("web-days.png", '.columns[aria-label^="Calls by day"]'),
                                           ("web-months.png",
                                            '.columns[aria-label^="Calls by month"]'),
                                           ("web-periods.png", "section:has(#periods)"),
                                           ("web-week.png", "section:has(#week)")):
                        driver.find_element(By.CSS_SELECTOR, selector).screenshot(
                            os.path.join(images, part))
        finally:
            driver.quit()


def main():
    binary = os.path.abspath(sys.argv[1])
    images = os.path.join(ROOT, "docs", "images")
    os.makedirs(images, exist_ok=True)
    with tempfile.TemporaryDirectory() as directory:
        for name in ("quorlen.cfg", "CALLER.LOG"):
            shutil.copy(os.path.join(ROOT, "examples", name), directory)
        paint(console_screen(binary, directory), os.path.join(images, "console.png"), 25)
        # A history of four logs: three older ones, copies of the example log dated 04-21 to 04-29,
        # 06-11 to 06-19 and 07-21 to 07-29, then the example log itself, whose bulletin the page
        # shows; the days before the last 90 as months.
        log = open(os.path.join(directory, "CALLER.LOG"), "rb").read()
        for month, tens, name in ((b"04", b"2", "CALLER.LOG.3"), (b"06", b"1", "CALLER.LOG.2"),
                                  (b"07", b"2", "CALLER.LOG.1")):
            with open(os.path.join(directory, name), "wb") as copy:
                copy.write(re.sub(rb"08-0([1-9])-94", month + b"-" + tens + rb"\1-94", log))
        for name in ("CALLER.LOG.3", "CALLER.LOG.2", "CALLER.LOG.1", "CALLER.LOG"):
            subprocess.run([binary, "-q", "--history", "history.csv", "--html", "stats.html",
                            name], cwd=directory, check=True,
                           env=dict(os.environ, SOURCE_DATE_EPOCH="1798171500"))
        shoot_page(os.path.join(directory, "stats.html"), images)
        mono = open(os.path.join(directory, "BULLSTAT.TXT"), "rb").read()
        paint(draw_bytes(mono.decode("cp437").encode(), 36), os.path.join(images, "mono.png"), 35)
        # The BBS clears the caller's screen for "@CLS@" and waits for a key at "@PAUSE@".
        ansi = open(os.path.join(directory, "BULLSTAT.ANS"), "rb").read()
        ansi = ansi.replace(b"\x1b@CLS@\r\n", b"").replace(b"@PAUSE@", b"")
        paint(draw_bytes(ansi.decode("cp437").encode(), 36), os.path.join(images, "ansi.png"), 35)


if __name__ == "__main__":
    main()
