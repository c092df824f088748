#!/usr/bin/env python3
"""Process-level tests of the program entry and of keyfold-bridge, without a display.

Usage: process_test.py <build folder>
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from bridge_process import BridgeProcess, headless_environment  # noqa: E402

BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else "build"
KEYFOLD = os.path.join(BUILD, "keyfold")
BRIDGE = os.path.join(BUILD, "keyfold-bridge")
DESKTOP_NOTICE = "Unable to start the Keyfold window"


def run_keyfold(args, home):
    return run_keyfold_at(KEYFOLD, args, home)


def run_keyfold_at(program, args, home):
    return subprocess.run([program] + args, env=headless_environment(HOME=home, XDG_DATA_HOME=os.path.join(home, "share")),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


class Bridge(BridgeProcess):
    def __init__(self, env):
        super().__init__(BRIDGE, env)

    def call(self, request):
        self.send(request)
        return self.receive()


class ModeTable(unittest.TestCase):
    """Only the first argument chooses the program; everything but the two flags is the desktop."""

    def setUp(self):
        self.home = tempfile.TemporaryDirectory(prefix="keyfold-entry-")
        self.addCleanup(self.home.cleanup)

    def test_everything_else_starts_the_desktop(self):
        cases = [[], ["--Assistant"], ["--ASSISTANT"], ["--assistant=1"], ["--assistant "], [" --assistant"],
                 ["--assistant-doc"], ["--assistant-Document"], ["--assistant-document2"], ["x", "--assistant"],
                 ["", "--assistant-document"], [b"--assistant\xff".decode("utf-8", "surrogateescape")]]
        for args in cases:
            with self.subTest(args=args):
                result = run_keyfold(args, self.home.name)
                self.assertEqual(result.returncode, 101, result.stderr)
                self.assertIn(DESKTOP_NOTICE.encode(), result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_the_two_flags_choose_the_command_line_modes_whatever_follows(self):
        for args in (["--assistant"], ["--assistant", "--anything"], ["--assistant-document"],
                     ["--assistant-document", "extra"]):
            with self.subTest(args=args):
                result = run_keyfold(args, self.home.name)
                self.assertNotIn(DESKTOP_NOTICE.encode(), result.stderr)
                self.assertNotEqual(result.returncode, 101)
                self.assertTrue(result.stdout.startswith(b"{"), result.stdout)

    def test_keyfold_itself_does_not_load_gtk(self):
        linked = subprocess.run(["ldd", KEYFOLD], stdout=subprocess.PIPE, text=True, check=True).stdout
        for library in ("gtk", "webkit", "gdk", "javascriptcore"):
            self.assertNotIn(library, linked.lower())


class Installation(unittest.TestCase):
    def test_installed_tree_finds_its_shell_and_carries_the_menu_entry_and_icons(self):
        with tempfile.TemporaryDirectory(prefix="keyfold-install-") as prefix:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
            identifier = "app.keyfold.Keyfold"
            with open(os.path.join(prefix, "share", "applications", identifier + ".desktop")) as entry:
                lines = entry.read().splitlines()
            for expected in ("[Desktop Entry]", "Type=Application", "Name=Keyfold", "Exec=keyfold",
                             "Icon=" + identifier, "StartupWMClass=" + identifier, "Terminal=false"):
                self.assertIn(expected, lines)
            icons = os.path.join(prefix, "share", "icons", "hicolor")
            self.assertTrue(os.path.isfile(os.path.join(icons, "scalable", "apps", identifier + ".svg")))
            for size in (32, 48, 128, 256):
                with open(os.path.join(icons, f"{size}x{size}", "apps", identifier + ".png"), "rb") as icon:
                    header = icon.read(24)
                self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(int.from_bytes(header[16:20], "big"), size)
            # The installed program loads its shell from ../lib/keyfold: without a display it gets as
            # far as opening the display.
            result = run_keyfold_at(os.path.join(prefix, "bin", "keyfold"), [], prefix)
            self.assertEqual(result.returncode, 101)
            self.assertIn(b"Unable to start the Keyfold window: cannot open display", result.stderr)


class HeadlessBridge(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.TemporaryDirectory(prefix="keyfold-bridge-")
        self.addCleanup(self.home.cleanup)
        self.data_home = os.path.join(self.home.name, "share")

    def start(self, **env):
        bridge = Bridge(headless_environment(HOME=self.home.name, XDG_DATA_HOME=self.data_home, **env))
        self.addCleanup(lambda: bridge.process.poll() is None and bridge.process.kill())
        return bridge

    def test_protocol(self):
        bridge = self.start()
        self.assertEqual(bridge.call({"cmd": "Load_data", "args": {}}),
                         {"ok": False, "error": "Command `Load_data` not found."})
        self.assertEqual(bridge.call({"cmd": "pricing_delete", "args": {"id": "3"}, "id": "a"}),
                         {"ok": False, "id": "a",
                          "error": "Invalid argument `id` of command `pricing_delete`: invalid type: string \"3\", expected i64"})
        self.assertEqual(bridge.call({"cmd": "pricing_delete"}),
                         {"ok": False, "error": "Command `pricing_delete` is missing the argument `id`."})
        self.assertEqual(bridge.call("not json")["ok"], False)
        self.assertEqual(bridge.call("[1]"), {"ok": False, "error": "A request is one JSON object."})
        self.assertEqual(bridge.call({"dialogs": ["/tmp/x.pdf", None, True, {"hold": True}]}), {"ok": True})
        self.assertEqual(bridge.call({"dialogs": [3]})["ok"], False)
        self.assertEqual(bridge.call({"launcherFailure": "No mail program"}), {"ok": True})
        code, rest = bridge.close()
        self.assertEqual((code, rest), (0, ""))
        self.assertTrue(os.path.isfile(os.path.join(self.data_home, "app.keyfold.Keyfold", "keyfold.sqlite")))

    def test_task_replies_carry_their_id_and_the_dialogs_they_showed(self):
        bridge = self.start()
        folder_dialog = {"kind": "folder", "title": "", "proposedName": "", "filters": [], "message": ""}
        # Without an id a task is awaited: its reply comes before the next line is read.
        self.assertEqual(bridge.call({"dialogs": [None]}), {"ok": True})
        self.assertEqual(bridge.call({"cmd": "backup_select_auto_folder"}),
                         {"ok": True, "value": None, "shown": [folder_dialog]})
        # With an id, a held dialog leaves the task open while other commands are answered.
        self.assertEqual(bridge.call({"dialogs": [{"hold": True}]}), {"ok": True})
        bridge.send({"cmd": "backup_select_auto_folder", "id": "task"})
        loaded = bridge.call({"cmd": "load_data", "id": "load"})
        self.assertEqual((loaded["id"], loaded["ok"]), ("load", True))
        self.assertNotIn("shown", loaded)
        bridge.send({"dialogs": ["/srv/backups"]})
        replies = sorted((bridge.receive(), bridge.receive()), key=lambda reply: "id" in reply)
        self.assertEqual(replies, [{"ok": True},
                                   {"ok": True, "value": "/srv/backups", "id": "task", "shown": [folder_dialog]}])
        # A dialog still held when the input ends is cancelled, and its task still answers.
        self.assertEqual(bridge.call({"dialogs": [{"hold": True}]}), {"ok": True})
        bridge.send({"cmd": "backup_select_auto_folder", "id": 9})
        code, rest = bridge.close()
        self.assertEqual(code, 0)
        self.assertEqual(json.loads(rest), {"ok": True, "value": None, "id": 9, "shown": [folder_dialog]})

    def test_blocked_data_folder_answers_the_open_error_on_every_database_command(self):
        os.makedirs(self.data_home)
        with open(os.path.join(self.data_home, "app.keyfold.Keyfold"), "w") as blocker:
            blocker.write("not a folder")
        bridge = self.start()
        expected = "Could not open local data: File exists Your existing files have been preserved."
        # Commands that need no database still work.
        self.assertEqual(bridge.call({"dialogs": ["/srv/backups"]}), {"ok": True})
        self.assertEqual(bridge.call({"cmd": "backup_select_auto_folder"})["value"], "/srv/backups")
        for request in ({"cmd": "load_data"}, {"cmd": "pricing_load"},
                        {"cmd": "template_load"}, {"cmd": "template_save", "args": {"value": "{}"}},
                        {"cmd": "advance_save", "args": {"percentBps": 100}},
                        {"cmd": "pricing_delete", "args": {"id": 1}}):
            with self.subTest(request=request):
                self.assertEqual(bridge.call(request), {"ok": False, "error": expected})
        # Checks that come before the lock still answer first.
        self.assertEqual(bridge.call({"cmd": "advance_save", "args": {"percentBps": 10001}}),
                         {"ok": False, "error": "Advance percentage must be 0–100%."})
        self.assertEqual(bridge.close()[0], 0)
        with open(os.path.join(self.data_home, "app.keyfold.Keyfold")) as blocker:
            self.assertEqual(blocker.read(), "not a folder")

    def test_newer_schema_database_is_left_unchanged(self):
        import sqlite3
        folder = os.path.join(self.data_home, "app.keyfold.Keyfold")
        os.makedirs(folder)
        path = os.path.join(folder, "keyfold.sqlite")
        connection = sqlite3.connect(path)
        connection.executescript("CREATE TABLE apartments(id INTEGER PRIMARY KEY); PRAGMA user_version=6;")
        connection.close()
        with open(path, "rb") as file:
            before = file.read()
        bridge = self.start()
        expected = ("Could not open local data: This database needs a newer version of Keyfold. No changes were "
                    "made. Your existing files have been preserved.")
        for request in ({"cmd": "load_data"}, {"cmd": "template_load"}, {"cmd": "pricing_quote",
                        "args": {"apartmentId": 1, "arrival": "2025-07-01", "departure": "2025-07-02"}}):
            self.assertEqual(bridge.call(request), {"ok": False, "error": expected})
        self.assertEqual(bridge.call({"cmd": "template_save", "args": {"value": "{"}})["error"],
                         "EOF while parsing an object at line 1 column 1")
        self.assertEqual(bridge.close()[0], 0)
        with open(path, "rb") as file:
            self.assertEqual(file.read(), before)

    def test_a_message_quoting_bytes_that_are_no_utf8_stays_a_utf8_answer(self):
        import sqlite3
        self.assertEqual(self.start().close()[0], 0)  # creates the database
        path = os.path.join(self.data_home, "app.keyfold.Keyfold", "keyfold.sqlite")
        connection = sqlite3.connect(path, isolation_level=None)
        connection.execute("CREATE INDEX damaged ON apartments(name)")
        connection.execute("PRAGMA writable_schema=ON")
        connection.execute("UPDATE sqlite_master SET sql=CAST(? AS TEXT) WHERE name='damaged'",
                           (b"CREATE INDEX damaged ON apartments(\xb4)",))
        connection.close()
        bridge = self.start()  # reads its answers as UTF-8 text
        reply = bridge.call({"cmd": "load_data"})
        self.assertEqual(reply["ok"], False)
        self.assertIn("malformed database schema (damaged) - no such column: \ufffd", reply["error"])
        self.assertEqual(bridge.close()[0], 0)

    def test_an_integer_beyond_the_64_bit_range_is_refused_with_its_own_digits(self):
        bridge = self.start()
        apartment = {"id": None, "name": "Sea", "adults": 2, "children": 0, "color": "sage", "archived": False}
        for number in (-9223372036854775809, 9223372036854775808, 18446744073709551616,
                       -123456789012345678901234567890):
            integer = f"invalid value: integer `{number}`, expected"
            cases = [
                ({"cmd": "pricing_delete", "args": {"id": number}},
                 f"Invalid argument `id` of command `pricing_delete`: {integer} i64"),
                ({"cmd": "save_apartment", "args": {"apartment": dict(apartment, adults=number)}},
                 f"Invalid argument `apartment` of command `save_apartment`: {integer} i64"),
                ({"cmd": "save_apartment", "args": {"apartment": [None, "Sea", 2, number, "sage", False]}},
                 f"Invalid argument `apartment` of command `save_apartment`: {integer} i64"),
                ({"cmd": "document_complete", "args": {"id": 1, "bytes": [37, 80, number]}},
                 f"Invalid argument `bytes` of command `document_complete`: {integer} u8"),
                ({"cmd": "template_save", "args": {"value": number}},
                 f"Invalid argument `value` of command `template_save`: invalid type: integer `{number}`, expected a string"),
            ]
            for request, error in cases:
                with self.subTest(request=request):
                    self.assertEqual(bridge.call(request), {"ok": False, "error": error})
        # Where it is not read, it is written back as before: the float it rounds to.
        self.assertEqual(bridge.call('{"cmd":"load_data","args":{"x":18446744073709551616},"id":-9223372036854775809}')["id"],
                         -9.223372036854776e+18)
        self.assertEqual(bridge.close()[0], 0)

    def test_end_to_end_save_and_load(self):
        bridge = self.start()
        apartment = {"name": "Sea", "adults": 2, "children": 0, "color": "sage", "archived": False}
        self.assertEqual(bridge.call({"cmd": "save_apartment", "args": {"apartment": apartment}}), {"ok": True, "value": 1})
        booking = {"apartmentId": 1, "guest": "Ana", "email": "", "phone": "", "country": "", "source": "Direct",
                   "arrival": "2025-07-01", "departure": "2025-07-03", "adults": 2, "children": 0, "totalCents": 100,
                   "depositCents": 0, "depositPaid": False, "balancePaid": False, "currency": "EUR", "notes": "",
                   "cancelled": False}
        self.assertEqual(bridge.call({"cmd": "save_booking", "args": {"booking": booking}}), {"ok": True, "value": 1})
        loaded = bridge.call({"cmd": "load_data", "id": 1})
        self.assertEqual(loaded["id"], 1)
        self.assertEqual([b["guest"] for b in loaded["value"]["bookings"]], ["Ana"])
        self.assertEqual(loaded["value"]["databasePath"],
                         os.path.join(self.data_home, "app.keyfold.Keyfold", "keyfold.sqlite"))
        self.assertEqual(bridge.call({"cmd": "template_load"}), {"ok": True, "value": "{}"})
        self.assertEqual(bridge.close()[0], 0)

    def test_unresolvable_data_folder_stops_start_up(self):
        env = {k: v for k, v in headless_environment().items() if k not in ("HOME", "XDG_DATA_HOME")}
        result = subprocess.run([BRIDGE], env=env, input=b"", stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=30)
        self.assertEqual(result.returncode, 101)
        self.assertIn(b"User data directory unavailable", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
