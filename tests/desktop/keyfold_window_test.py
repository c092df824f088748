#!/usr/bin/env python3
"""The real interface in the real window under Xvfb, read from the rendered page.

Usage: keyfold_window_test.py <build folder> <interface|placeholder>

The database is seeded through keyfold-bridge (the desktop's own dispatcher) in the data folder
that XDG_DATA_HOME names. keyfold-window-probe then runs the production shell and desktop host
with the interface embedded as the program embeds it, waits until the page has drawn the loaded
data and reads it through WebKitGTK: the Calendar, the About dialog, a new reservation saved
through the booking dialog and the Croatian switch. Its screenshots of the window are kept as
<build>/artifacts/keyfold-window.png (the Calendar) and keyfold-window-booking.png (the booking
dialog) and checked against the colours the page says it painted.

Exits 77 (skipped) when the program embeds the placeholder page instead of the interface, or
when the Xvfb or image tools are missing.
"""

import calendar
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screenshot import Screenshot, opaque_colour  # noqa: E402

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
EMBEDDED = sys.argv.pop(1) if len(sys.argv) > 1 else "interface"
ARTIFACTS = os.path.join(BUILD, "artifacts")
APP_IDENTIFIER = "app.keyfold.Keyfold"


def bridge(environment, requests):
    """Sends request lines to keyfold-bridge; answers the values, failing on any refusal."""
    process = subprocess.run([os.path.join(BUILD, "keyfold-bridge")], input="".join(json.dumps(r) + "\n" for r in requests),
                             env=environment, capture_output=True, text=True, timeout=60)
    replies = [json.loads(line) for line in process.stdout.splitlines()]
    if len(replies) != len(requests) or not all(reply.get("ok") for reply in replies):
        raise RuntimeError(f"seeding failed: {replies} {process.stderr}")
    return [reply.get("value") for reply in replies]


def booking(apartment_id, guest, arrival, departure):
    return {
        "id": None, "apartmentId": apartment_id, "guest": guest, "email": "", "phone": "", "country": "",
        "source": "Direct", "arrival": arrival.isoformat(), "departure": departure.isoformat(), "adults": 2, "children": 0,
        "totalCents": 120000, "depositCents": 30000, "depositPaid": True, "balancePaid": False, "currency": "EUR",
        "notes": "", "cancelled": False,
    }


def seed(environment, today):
    """Two apartments; a stay over the whole current month, and a guest arriving today."""
    apartments = [
        {"id": None, "name": "Terrace Suite", "adults": 4, "children": 2, "color": "terracotta", "archived": False},
        {"id": None, "name": "Kuća Lavanda", "adults": 2, "children": 0, "color": "lavender", "archived": False},
    ]
    terrace, lavanda = bridge(environment, [{"cmd": "save_apartment", "args": {"apartment": a}} for a in apartments])
    first = today.replace(day=1)
    whole_month = booking(terrace, "Window Guest", first - datetime.timedelta(days=1),
                          (first + datetime.timedelta(days=32)).replace(day=2))
    arriving = booking(lavanda, "Ana Kovačić", today, today + datetime.timedelta(days=3))
    bridge(environment, [{"cmd": "save_booking", "args": {"booking": b}} for b in (whole_month, arriving)])


def missing_tools():
    return [tool for tool in ("xvfb-run", "pngtopnm") if shutil.which(tool) is None]


class KeyfoldWindowUnderXvfb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.TemporaryDirectory(prefix="keyfold-window-")
        cls.data_home = os.path.join(cls.home.name, "data")
        environment = dict(os.environ, HOME=cls.home.name, XDG_DATA_HOME=cls.data_home,
                           XDG_STATE_HOME=os.path.join(cls.home.name, "state"), GSETTINGS_BACKEND="memory",
                           NO_AT_BRIDGE="1", LANG="en_GB.UTF-8")
        cls.environment = environment
        cls.today = datetime.date.today()
        seed(environment, cls.today)
        cls.screenshot_path = os.path.join(ARTIFACTS, "keyfold-window.png")
        for name in ("keyfold-window.png", "keyfold-window-booking.png"):
            if os.path.exists(os.path.join(ARTIFACTS, name)):
                os.remove(os.path.join(ARTIFACTS, name))
        process = subprocess.run(
            ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", os.path.join(BUILD, "keyfold-window-probe"),
             os.path.join(HERE, "window_probe.js"), cls.screenshot_path],
            env=environment, capture_output=True, text=True, timeout=240)
        cls.code, cls.stderr = process.returncode, process.stderr
        lines = [line for line in process.stdout.splitlines() if line.startswith("{")]
        cls.page = json.loads(lines[-1]) if lines else {}

    @classmethod
    def tearDownClass(cls):
        cls.home.cleanup()

    def phase(self, name):
        self.assertNotIn("failure", self.page, self.stderr)
        self.assertIn(name, self.page, f"exit {self.code}: {self.page}\n{self.stderr}")
        return self.page[name]

    def test_the_calendar_shows_the_seeded_data(self):
        calendar_screen = self.phase("calendar")
        self.assertIsNone(calendar_screen["error"])
        self.assertEqual(calendar_screen["heading"], "Every stay, in one place.")
        self.assertEqual(calendar_screen["breadcrumb"], "Calendar")
        self.assertEqual(calendar_screen["month"], f"{calendar.month_name[self.today.month]} {self.today.year}")
        self.assertCountEqual(calendar_screen["gridApartments"], ["Terrace Suite", "Kuća Lavanda"])
        self.assertCountEqual([block["guest"] for block in calendar_screen["stayBlocks"]], ["Window Guest", "Ana Kovačić"])
        self.assertEqual(calendar_screen["arrivals"], ["Ana Kovačić"])
        for text in ("Next arrivals", "2 active apartments", "Terrace Suite", "Window Guest"):
            self.assertIn(text, calendar_screen["text"])

    def test_the_about_dialog_names_the_database_the_setup_step_opened(self):
        about = self.phase("about")
        self.assertEqual(about["title"], "Your local booking notebook")
        self.assertEqual(about["databasePath"], os.path.join(self.data_home, APP_IDENTIFIER, "keyfold.sqlite"))

    def test_croatian_switch(self):
        english, croatian = self.phase("calendar"), self.phase("croatian")
        self.assertEqual(croatian["language"], "hr")
        self.assertEqual(croatian["storedLanguage"], "hr")
        self.assertEqual(croatian["heading"], "Svi boravci na jednom mjestu.")
        self.assertEqual(croatian["breadcrumb"], "Kalendar")
        self.assertIn("Sljedeći dolasci", croatian["text"])
        self.assertNotEqual(croatian["month"], english["month"])
        self.assertIn(str(self.today.year), croatian["month"])
        # User text is never translated.
        self.assertCountEqual(croatian["gridApartments"], english["gridApartments"])
        # The reservation saved through the booking dialog arrives after Ana.
        self.assertEqual(croatian["arrivals"], ["Ana Kovačić", "Window Booking"])

    def test_the_screenshot_shows_what_the_page_painted(self):
        calendar_screen = self.phase("calendar")
        facts = self.phase("screenshot")
        self.assertTrue(os.path.isfile(self.screenshot_path))
        self.assertTrue(facts["settled"], "the window never stopped changing")
        screen = Screenshot.from_png(self.screenshot_path)
        viewport = calendar_screen["viewport"]
        self.assertEqual(viewport["pixelRatio"], 1)
        self.assertEqual((screen.width, screen.height), (viewport["width"], viewport["height"]))
        self.assertEqual((screen.width, screen.height), (1320, 860), "the window's default size")
        for name in ("sidebar", "brandTile"):
            painted = calendar_screen[name]
            self.assertGreater(screen.share_of(opaque_colour(painted["background"]), painted), 0.5, name)
        # The whole-month stay: a block over the month in its apartment's colour, which only the
        # interface drawing the loaded data can produce.
        block = next(b for b in calendar_screen["stayBlocks"] if b["guest"] == "Window Guest")
        self.assertGreater(block["box"]["width"], 400)
        self.assertGreater(screen.share_of(opaque_colour(block["background"]), block, calendar_screen["calendarScroll"]), 0.5,
                           "stay block")

    def test_a_new_reservation_saved_through_the_booking_dialog(self):
        opened = self.phase("booking-open")
        self.assertEqual(opened["title"], "A new reservation")
        arrival = datetime.date.fromisoformat(opened["arrival"])
        departure = arrival + datetime.timedelta(days=3)
        self.assertEqual(opened["fields"][:3], [arrival.isoformat(), departure.isoformat(), "Window Booking"])
        self.assertEqual(opened["payment"], "€0.00 received · €0.00 outstanding")
        shot = self.phase("booking-screenshot")
        self.assertTrue(os.path.isfile(shot["path"]))
        self.assertEqual(os.path.basename(shot["path"]), "keyfold-window-booking.png")
        # The form fills the dialog up to its height limit (WebKit once collapsed it to its header).
        self.assertGreater(opened["dialog"]["box"]["height"], 600)
        # The dialog is painted white over the dimmed window.
        self.assertGreater(Screenshot.from_png(shot["path"]).share_of(opaque_colour(opened["dialog"]["background"]), opened["dialog"]), 0.5)

        saved = self.phase("booking-save")
        self.assertEqual(saved["toast"], "Reservation saved")
        self.assertIn("Window Booking", [block["guest"] for block in saved["stayBlocks"]])
        loaded, = bridge(self.environment, [{"cmd": "load_data", "args": {}}])
        stored = [b for b in loaded["bookings"] if b["guest"] == "Window Booking"]
        self.assertEqual(len(stored), 1)
        self.assertEqual((stored[0]["arrival"], stored[0]["departure"]), (arrival.isoformat(), departure.isoformat()))
        lavanda = next(a for a in loaded["apartments"] if a["name"] == "Kuća Lavanda")
        self.assertEqual((stored[0]["apartmentId"], stored[0]["adults"], stored[0]["children"]), (lavanda["id"], 2, 0))

    def test_the_probe_ends_cleanly(self):
        self.assertEqual(self.code, 0, f"{self.page}\n{self.stderr}")


def main():
    if EMBEDDED != "interface":
        print("skipped: the program embeds the placeholder page; build the interface (ui/dist) first")
        return SKIPPED
    missing = missing_tools()
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/install-deps installs them)")
        return SKIPPED
    program = unittest.main(verbosity=2, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
