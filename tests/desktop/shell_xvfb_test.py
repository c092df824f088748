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
        # A real command of the core, answered by the real dispatcher.
        self.assertEqual(reports["core_rejection"]["kind"], "string")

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

    def test_closing_the_window_exits_zero(self):
        code, _, _, stderr = self.first
        self.assertEqual(code, 0, stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
