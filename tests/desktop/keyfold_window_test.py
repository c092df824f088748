#!/usr/bin/env python3
"""The real interface in the real window under Xvfb, read from the rendered page.

Usage: keyfold_window_test.py <build folder> <interface|placeholder>

The database is seeded through keyfold-bridge (the desktop's own dispatcher) in the data folder
that XDG_DATA_HOME names. keyfold-window-probe then runs the production shell and desktop host
with the interface embedded as the program embeds it, waits until the page has drawn the loaded
data and reads it through WebKitGTK: the Calendar, the About dialog, a new reservation saved
through the booking dialog, the booking dialog of a saved reservation (each text field focused
shows whole with its label; the footer's buttons keep their places when the reservation is marked
cancelled) and a refused save in it (in English and Croatian, at the window's own width and at
800 px), the Croatian switch, the native question before deleting a price period (cancelled,
then accepted), a voucher issued and saved from a saved reservation's dialog (which Escape and
Close do not close while the run is busy), and the Backup & Restore screen after choosing a
folder.
The file dialogs are scripted. Its screenshots are kept in <build>/artifacts: keyfold-window.png
(the Calendar), keyfold-window-booking.png (the booking dialog),
keyfold-window-dialog-<language>-<width>.png and keyfold-window-refusal-<language>-<width>.png
(the saved reservation's dialog as opened and after the refusal),
keyfold-window-question-cancel.png and -question-accept.png (the whole screen with the question)
and keyfold-window-backup.png (the backup screen); the window's are checked against the colours
the page says it painted.

Exits 77 (skipped) when the program embeds the placeholder page instead of the interface, or
when the Xvfb or image tools are missing.
"""

import calendar
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screenshot import Screenshot, opaque_colour  # noqa: E402

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
# The page tests' reading of an open dialog, run by the probe in the real window.
DIALOG_LAYOUT = os.path.join(HERE, "..", "..", "ui", "tests", "dialog_layout.js")
BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
EMBEDDED = sys.argv.pop(1) if len(sys.argv) > 1 else "interface"
ARTIFACTS = os.path.join(BUILD, "artifacts")
APP_IDENTIFIER = "app.keyfold.Keyfold"
# The saved reservation's dialog is read in each language at the window's own width and at the
# page's narrowest layout.
DIALOG_WINDOWS = [("en", 1320), ("en", 800), ("hr", 1320), ("hr", 800)]
DOCUMENT_BUTTONS = {
    "en": ["Save voucher PDF", "Email voucher", "Save invoice PDF", "Email invoice"],
    "hr": ["Spremi potvrdu PDF", "Pošalji potvrdu e-poštom", "Spremi račun PDF", "Pošalji račun e-poštom"],
}
FOOTER_LABELS = {"en": ["Close", "Save cancelled reservation"], "hr": ["Zatvori", "Spremi otkazanu rezervaciju"]}
PREVIEW_BUTTONS = ["Preview current voucher / Pregled potvrde", "Preview current invoice / Pregled računa"]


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
    # What a voucher needs, and a price period to delete.
    owner = {"Owner name": "Ivo Ivić", "Property address": "Obala 1, Split"}
    period = {"id": None, "name": "Top season", "startDay": "07-01", "endDay": "08-31"}
    # The settings are loaded before they are saved, as the interface does.
    bridge(environment, [{"cmd": "template_load", "args": {}}, {"cmd": "template_save", "args": {"value": json.dumps(owner)}},
                         {"cmd": "pricing_save", "args": {"period": period, "rates": [{"apartmentId": terrace, "periodId": 0, "cents": 15000}]}}])


def missing_tools():
    return [tool for tool in ("xvfb-run", "pngtopnm", "pdfinfo") if shutil.which(tool) is None]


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
        dialog_shots = [f"keyfold-window-{step}-{language}-{width}.png" for language, width in DIALOG_WINDOWS
                        for step in ("dialog", "refusal")]
        for name in ("keyfold-window.png", "keyfold-window-booking.png", "keyfold-window-question-cancel.png",
                     "keyfold-window-question-accept.png", "keyfold-window-backup.png", *dialog_shots):
            if os.path.exists(os.path.join(ARTIFACTS, name)):
                os.remove(os.path.join(ARTIFACTS, name))
        probe_script = os.path.join(cls.home.name, "window_probe.js")
        with open(probe_script, "w", encoding="utf-8") as script:
            for part in (DIALOG_LAYOUT, os.path.join(HERE, "window_probe.js")):
                with open(part, encoding="utf-8") as source:
                    script.write(source.read() + "\n")
        cls.backup_folder = os.path.join(cls.home.name, "Synced Backups")
        os.mkdir(cls.backup_folder)
        cls.voucher_path = os.path.join(cls.home.name, "voucher.pdf")
        process = subprocess.run(
            ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", os.path.join(BUILD, "keyfold-window-probe"),
             probe_script, cls.screenshot_path, cls.backup_folder, cls.voucher_path],
            env=environment, capture_output=True, text=True, timeout=420)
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

    def test_the_booking_dialog_of_a_saved_reservation_in_both_languages_and_widths(self):
        for language, width in DIALOG_WINDOWS:
            with self.subTest(language=language, width=width):
                opened = self.phase(f"dialog-{language}-{width}")
                self.assertEqual((opened["language"], opened["viewport"]), (language, {"width": width, "height": 860}))
                self.assertEqual(opened["title"], "Reservation details" if language == "en" else "Detalji rezervacije")
                # One scrolling body between a header and a footer that stay in view.
                self.assertEqual(opened["scrollers"], ["div.modal-body"])
                self.assert_frame_in_view(opened)
                self.assertEqual(opened["spilled"], [])
                self.assertTrue(opened["panelBeforeForm"])
                self.assertEqual(opened["body"]["scrollTop"], 0)
                self.assertEqual(opened["documents"],
                                 [{"label": label, "inSight": True} for label in DOCUMENT_BUTTONS[language] + PREVIEW_BUTTONS])
                # A field reached by the keyboard shows whole with its label, between header and footer.
                self.assertGreater(opened["focus"]["count"], 10)
                self.assertEqual(opened["focus"]["hidden"], [])
                # A longer submit label moves neither button.
                footer = opened["footerPlaces"]
                self.assertEqual([b["label"] for b in footer["marked"]], FOOTER_LABELS[language])
                self.assertEqual([b["box"] for b in footer["marked"]], [b["box"] for b in footer["opened"]])
                shot = self.phase(f"dialog-{language}-{width}-screenshot")
                self.assertEqual(os.path.basename(shot["path"]), f"keyfold-window-dialog-{language}-{width}.png")
                self.assertEqual((shot["width"], shot["height"], shot["settled"]), (width, 860, True))
                self.assertGreater(Screenshot.from_png(shot["path"]).share_of(opaque_colour(opened["dialog"]["background"]),
                                                                              opened["dialog"]), 0.5)

                # The core's refusal stands below the fields and is brought into sight.
                refused = self.phase(f"refusal-{language}-{width}")
                error = refused["error"]
                self.assertEqual((error["text"], error["role"], error["inSight"]),
                                 ("These dates overlap the reservation for Window Guest.", "alert", True))
                self.assertGreater(refused["body"]["scrollTop"], 0)
                self.assertEqual(refused["scrollers"], ["div.modal-body"])
                self.assertEqual((refused["header"], refused["footer"]), (opened["header"], opened["footer"]))
                self.assertEqual(refused["spilled"], [])
                shot = self.phase(f"refusal-{language}-{width}-screenshot")
                self.assertEqual((shot["width"], shot["height"], shot["settled"]), (width, 860, True))
                self.assertGreater(Screenshot.from_png(shot["path"]).share_of(opaque_colour(error["background"]), error), 0.5,
                                   "the error box on the screen")
        # The refused saves stored nothing.
        loaded, = bridge(self.environment, [{"cmd": "load_data", "args": {}}])
        ana = next(b for b in loaded["bookings"] if b["guest"] == "Ana Kovačić")
        lavanda = next(a for a in loaded["apartments"] if a["name"] == "Kuća Lavanda")
        self.assertEqual(ana["apartmentId"], lavanda["id"])

    def assert_frame_in_view(self, shown):
        dialog, header, footer, viewport = shown["dialog"]["box"], shown["header"], shown["footer"], shown["viewport"]
        self.assertGreaterEqual(dialog["top"], 0)
        self.assertLessEqual(dialog["top"] + dialog["height"], viewport["height"])
        self.assertLessEqual(dialog["left"] + dialog["width"], viewport["width"])
        self.assertAlmostEqual(header["top"], dialog["top"], delta=1)
        self.assertAlmostEqual(footer["top"] + footer["height"], dialog["top"] + dialog["height"], delta=1)

    def test_a_confirm_is_a_native_modal_question_in_the_pages_language(self):
        asked = self.phase("pricing-ask")
        self.assertEqual((asked["language"], asked["rows"]), ("hr", ["Top season"]))
        cancel, accept = self.phase("question-cancel"), self.phase("question-accept")
        for question in (cancel, accept):
            # A message box of the shell's own, modal over the window and titled like it.
            self.assertTrue(question["question"])
            self.assertTrue(question["modal"])
            self.assertTrue(question["overWindow"])
            self.assertEqual(question["title"], "Keyfold")
            self.assertTrue(os.path.isfile(question["path"]))
        self.assertEqual((cancel["message"], cancel["ok"], cancel["cancel"]),
                         ("Izbrisati razdoblje i cjenik? Spremljene cijene rezervacija ostaju nepromijenjene.", "_U redu", "_Odustani"))
        self.assertEqual((accept["message"], accept["ok"], accept["cancel"]),
                         ("Delete this period and its rates? Saved reservation prices remain unchanged.", "_OK", "_Cancel"))
        # Cancelled: the period stays. Accepted: it is deleted, in the database too.
        self.assertEqual(self.phase("pricing-kept"), {"rows": ["Top season"], "error": None})
        self.assertEqual(self.phase("pricing-gone"), {"rows": [], "error": None})
        prices, = bridge(self.environment, [{"cmd": "pricing_load", "args": {}}])
        self.assertEqual(prices["periods"], [])

    def test_a_voucher_issued_and_saved_from_the_booking_dialog(self):
        opened = self.phase("voucher-open")
        self.assertEqual(opened["title"], "Reservation details")
        self.assertEqual(opened["heading"], "Guest documents / Dokumenti gosta")
        self.assertTrue(opened["panelBeforeForm"])
        self.assertEqual(opened["buttons"][:4], ["Save voucher PDF", "Email voucher", "Save invoice PDF", "Email invoice"])
        saved = self.phase("voucher-save")
        # Escape and Close wait while the run is busy, so its outcome shows in the dialog.
        self.assertEqual(saved, {"status": "PDF saved.", "dialogOpen": True,
                                 "whileBusy": {"open": True, "closeDisabled": True, "busy": True}})
        loaded, = bridge(self.environment, [{"cmd": "load_data", "args": {}}])
        ana = next(b for b in loaded["bookings"] if b["guest"] == "Ana Kovačić")
        self.assertIn({"kind": "save", "proposedName": f"voucher-{ana['id']}.pdf"}, self.page["dialogs"])
        info = subprocess.run(["pdfinfo", self.voucher_path], capture_output=True, text=True, check=True, timeout=60).stdout
        fields = dict(line.split(":", 1) for line in info.splitlines() if ":" in line)
        self.assertEqual(fields["Pages"].strip(), "1")
        self.assertRegex(fields["Page size"], r"595\.\d* x 841\.\d* pts \(A4\)")

    def test_the_backup_screen_shows_the_chosen_folder_and_its_last_backup(self):
        backup = self.phase("backup")
        archives = sorted(name for name in os.listdir(self.backup_folder) if re.fullmatch(r"Keyfold-auto-\d+\.zip", name))
        self.assertEqual(len(archives), 1, os.listdir(self.backup_folder))
        self.assertIn({"kind": "folder", "proposedName": ""}, self.page["dialogs"])
        self.assertEqual(backup["heading"], "Backup & Restore")
        self.assertEqual(backup["folder"], f"Folder: {self.backup_folder}")
        self.assertIsNone(backup["error"])
        # The time is in the webview's own format; only its words and the year are pinned.
        self.assertRegex(backup["lastSuccess"], rf"^Last saved backup: .*{self.today.year}")
        self.assertEqual(backup["settings"]["folder"], self.backup_folder)
        self.assertEqual(backup["settings"]["lastPath"], os.path.join(self.backup_folder, archives[0]))
        self.assertEqual(backup["settings"]["error"], "")
        self.assertEqual(backup["buttons"], ["Save ZIP backup", "Choose folder", "Back up now", "Turn off", "Select restore folder"])
        shot = self.phase("backup-screenshot")
        self.assertEqual(shot["path"], os.path.join(ARTIFACTS, "keyfold-window-backup.png"))
        self.assertTrue(shot["settled"], "the window never stopped changing")
        self.assertGreater(Screenshot.from_png(shot["path"]).share_of(opaque_colour(backup["panel"]["background"]), backup["panel"]),
                           0.5, "backup panel")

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
