#!/usr/bin/env python3
"""The real keyfold window under Xvfb shows the interface, with data seeded into its database.

Usage: keyfold_window_test.py <build folder>

The database is seeded through keyfold-bridge (the desktop's own dispatcher) in the same data
folder that keyfold then opens. A screenshot of the screen is kept as
<build>/artifacts/keyfold-window.png. The proof reads the screenshot: the sidebar, the brand
tile and the page ground in the style sheet's colours, and the seeded stay drawn as a booking
block in its apartment's colour, which only the interface drawing loaded data can produce.
"""

import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ARTIFACTS = os.path.join(BUILD, "artifacts")
SCREEN = (1600, 1000)


def rgb(hex_text):
    return tuple(int(hex_text[i:i + 2], 16) for i in (1, 3, 5))


def read_ppm(data):
    """Width, height and RGB bytes of a binary PPM (P6) as xwdtopnm writes it."""
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit P6 image")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + width * height * 3]


class Screenshot:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.pixels[offset:offset + 3])

    def count(self, colour, box):
        left, top, right, bottom = box
        return sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2) if self.at(x, y) == colour)


def seed(environment):
    """Saves one terracotta apartment and a stay that covers the whole current month."""
    today = datetime.date.today()
    first = today.replace(day=1)
    arrival = first - datetime.timedelta(days=1)
    departure = (first + datetime.timedelta(days=32)).replace(day=2)
    apartment = {"id": None, "name": "Terrace Suite", "adults": 4, "children": 2, "color": "terracotta", "archived": False}
    requests = [{"cmd": "save_apartment", "args": {"apartment": apartment}}]
    process = subprocess.run([os.path.join(BUILD, "keyfold-bridge")], input="\n".join(json.dumps(r) for r in requests) + "\n",
                             env=environment, capture_output=True, text=True, timeout=60)
    apartment_id = json.loads(process.stdout.splitlines()[0])["value"]
    booking = {
        "id": None, "apartmentId": apartment_id, "guest": "Window Guest", "email": "", "phone": "", "country": "",
        "source": "Direct", "arrival": arrival.isoformat(), "departure": departure.isoformat(), "adults": 2, "children": 0,
        "totalCents": 120000, "depositCents": 30000, "depositPaid": True, "balancePaid": False, "currency": "EUR",
        "notes": "", "cancelled": False,
    }
    process = subprocess.run([os.path.join(BUILD, "keyfold-bridge")], input=json.dumps({"cmd": "save_booking", "args": {"booking": booking}}) + "\n",
                             env=environment, capture_output=True, text=True, timeout=60)
    reply = json.loads(process.stdout.splitlines()[0])
    if not reply.get("ok"):
        raise RuntimeError(f"seeding failed: {reply}")


SHOOT = r"""
"$1" & pid=$!
sleep "$2"
xwd -root -silent > "$3"
status=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
"""


class KeyfoldWindowUnderXvfb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("xvfb-run", "xwd", "xwdtopnm", "pamdepth", "pnmtopng"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(f"{tool} is not installed (scripts/install-deps installs it)")
        cls.home = tempfile.TemporaryDirectory(prefix="keyfold-window-")
        environment = dict(os.environ, HOME=cls.home.name, XDG_DATA_HOME=os.path.join(cls.home.name, "data"),
                           XDG_STATE_HOME=os.path.join(cls.home.name, "state"), GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1",
                           LANG="en_GB.UTF-8")
        seed(environment)
        capture = os.path.join(cls.home.name, "screen.xwd")
        # The page needs a few seconds to start WebKit's processes under Xvfb; take the picture
        # after a generous wait, then again once more if the page was not drawn yet.
        for wait in ("8", "20"):
            subprocess.run(["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN[0]}x{SCREEN[1]}x24", "sh", "-c", SHOOT, "shoot",
                            os.path.join(BUILD, "keyfold"), wait, capture], env=environment, capture_output=True, timeout=120)
            wide = subprocess.run(["xwdtopnm", capture], capture_output=True, timeout=60).stdout
            ppm = subprocess.run(["pamdepth", "255"], input=wide, capture_output=True, timeout=60).stdout
            cls.screen = Screenshot(*read_ppm(ppm))
            if cls.screen.count(rgb("#f2e5dc"), (400, 300, 1300, 850)) > 0:
                break
        os.makedirs(ARTIFACTS, exist_ok=True)
        png = subprocess.run(["pnmtopng"], input=ppm, capture_output=True, timeout=60).stdout
        with open(os.path.join(ARTIFACTS, "keyfold-window.png"), "wb") as out:
            out.write(png)

    @classmethod
    def tearDownClass(cls):
        cls.home.cleanup()

    def test_the_window_shows_the_interface_frame(self):
        # No window manager: the 1320 x 860 window sits at the top left corner.
        self.assertEqual(self.screen.at(110, 400), rgb("#f0f3ed"), "sidebar ground")
        self.assertEqual(self.screen.at(1000, 300 - 250), rgb("#f7f8f5"), "page ground under the top bar")
        self.assertGreater(self.screen.count(rgb("#234e42"), (10, 20, 70, 90)), 50, "brand tile")
        self.assertEqual(self.screen.at(1500, 500), (0, 0, 0), "nothing drawn outside the window")

    def test_the_seeded_stay_is_drawn_in_its_apartments_colour(self):
        self.assertGreater(self.screen.count(rgb("#f2e5dc"), (400, 300, 1300, 850)), 500, "booking block ground")
        self.assertGreater(self.screen.count(rgb("#c59b7c"), (200, 300, 1300, 850)), 5, "block border and marker")


if __name__ == "__main__":
    unittest.main(verbosity=2)
