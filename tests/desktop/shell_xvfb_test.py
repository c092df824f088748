#!/usr/bin/env python3
"""The desktop shell in real WebKitGTK under Xvfb, driven by keyfold-shell-test and its test page.

Usage: shell_xvfb_test.py <build folder>
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else "build"


def run_shell_test(phase, data_folder, timeout=120):
    env = dict(os.environ, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
    process = subprocess.run(
        ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", os.path.join(BUILD, "keyfold-shell-test"), phase, data_folder],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, text=True)
    reports = {}
    lines = []
    for line in process.stdout.splitlines():
        lines.append(line)
        if line.startswith("REPORT "):
            _, name, value = line.split(" ", 2)
            reports[name] = json.loads(value)
    return process.returncode, reports, lines, process.stderr


class ShellUnderXvfb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="keyfold-shell-")
        cls.first = run_shell_test("first", cls.folder.name)
        cls.second = run_shell_test("second", cls.folder.name)
        cls.dialogs = run_shell_test("dialogs", cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def reports(self, run):
        code, reports, lines, stderr = run
        self.assertEqual(reports.get("done"), True, f"page did not finish:\n{lines}\n{stderr}")
        self.assertNotIn("page_failure", reports)
        return reports

    def test_invoke_resolves_values_and_rejects_with_the_plain_message(self):
        reports = self.reports(self.first)
        self.assertEqual(reports["echo"], {"resolved": {"list": [1, 2], "text": "é\"\n"}})
        self.assertEqual(reports["bytes"], {"resolved": [37, 80, 68, 70, 255]})
        self.assertEqual(reports["failure"], {"rejected": "Enter a valid total.", "kind": "string"})
        self.assertEqual(reports["not_found"], {"rejected": "Command `Load_data` not found.", "kind": "string"})
        # Real commands of the core, answered by the real dispatcher and the real setup step.
        self.assertEqual(reports["core_rejection"], {"rejected": "Advance percentage must be 0–100%.", "kind": "string"})
        self.assertEqual(reports["core_value"], {"apartments": [], "path_end": "/data/keyfold.sqlite"})

    def test_policy_blocks_inline_script_foreign_fetch_and_foreign_image(self):
        reports = self.reports(self.first)
        self.assertIs(reports["inline_script_ran"], False)
        self.assertIs(reports["late_inline_script_ran"], False)
        self.assertEqual(reports["foreign_fetch"], {"failed": True})
        self.assertEqual(reports["images"], {"data_url_shown": True, "foreign_shown": False})
        directives = {(v["directive"], v["blocked"]) for v in reports["violations"]}
        self.assertIn(("connect-src", "http://127.0.0.1:9/data.json"), directives)
        self.assertIn(("img-src", "http://127.0.0.1:9/late.png"), directives)
        self.assertTrue(any(d.startswith("script-src") for d, _ in directives), directives)

    def test_navigation_away_and_new_windows_are_refused(self):
        reports = self.reports(self.first)
        self.assertEqual(reports["after_navigation"], {"href": "keyfold://app/index.html?phase=first", "opened": False})

    def test_window_size(self):
        reports = self.reports(self.first)
        self.assertEqual(reports["viewport"], {"width": 1320, "height": 860})

    def test_local_storage_survives_a_restart(self):
        self.assertEqual(self.reports(self.second)["stored"], "kept across restarts")

    def test_commands_answered_while_a_dialog_is_open_and_closing_exits_zero(self):
        reports = self.reports(self.second)
        self.assertEqual(reports["answered_while_dialog_open"], {"resolved": "still answering"})
        code, _, lines, stderr = self.second
        self.assertIn('DIALOG "opening"', lines)
        self.assertNotIn('DIALOG "chosen"', lines)
        self.assertEqual(code, 0, stderr)

    def test_gtk_dialogs(self):
        reports = self.reports(self.dialogs)
        folder = self.folder.name
        self.assertEqual(reports["save_adds_extension"], os.path.join(folder, "report.pdf"))
        self.assertEqual(reports["save_keeps_extension"], os.path.join(folder, "Report.PDF"))
        # The completed name exists: the user is asked; declining keeps the chooser open.
        self.assertIsNone(reports["save_replace_declined"])
        self.assertEqual(reports["save_replace_confirmed"], os.path.join(folder, "existing.pdf"))
        with open(os.path.join(folder, "existing.pdf")) as file:
            self.assertEqual(file.read(), "old")  # the dialog only chooses; it writes nothing
        self.assertIsNone(reports["save_cancelled"])
        self.assertIsNone(reports["save_hidden"])
        self.assertEqual(reports["folder_chosen"], {"same": True})
        self.assertIsNone(reports["folder_escaped"])
        self.assertEqual([reports[f"message_{a}"] for a in ("accept", "cancel", "escape", "hide")],
                         [True, False, False, False])
        self.assertEqual(reports["message_icon"], "information")
        self.assertEqual(self.dialogs[0], 0)

    def test_closing_the_window_exits_zero(self):
        code, _, _, stderr = self.first
        self.assertEqual(code, 0, stderr)


def run_keyfold(env, seconds):
    """Starts the real program under Xvfb; returns its exit code, or None while it still runs."""
    process = subprocess.Popen(["xvfb-run", "-a", os.path.join(BUILD, "keyfold")], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = process.communicate(timeout=seconds)
        return process.returncode, err
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, 9)
        out, err = process.communicate()
        return None, err


class ProgramStartUnderXvfb(unittest.TestCase):
    def environment(self, **values):
        env = {k: v for k, v in os.environ.items() if k not in ("HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")}
        env.update(GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1", **values)
        return env

    def test_unresolvable_data_folder_ends_start_up_with_101(self):
        code, err = run_keyfold(self.environment(), 60)
        self.assertEqual(code, 101, err)
        self.assertIn("Unable to start Keyfold: the setup step failed: User data directory unavailable", err)

    def test_blocked_data_folder_still_opens_the_window(self):
        with tempfile.TemporaryDirectory(prefix="keyfold-blocked-") as home:
            share = os.path.join(home, ".local", "share")
            os.makedirs(share)
            with open(os.path.join(share, "app.keyfold.Keyfold"), "w") as blocker:
                blocker.write("not a folder")
            code, err = run_keyfold(self.environment(HOME=home), 8)
            self.assertIsNone(code, f"the program ended: {err}")
            with open(os.path.join(share, "app.keyfold.Keyfold")) as blocker:
                self.assertEqual(blocker.read(), "not a folder")


if __name__ == "__main__":
    unittest.main(verbosity=2)
