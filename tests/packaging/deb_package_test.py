#!/usr/bin/env python3
"""The Debian package, built from the CMake install target of the build folder.

Usage: deb_package_test.py <build folder>

Builds the package with packaging/make_deb.sh, reads it back with dpkg-deb, runs lintian (no
error allowed; its warnings are printed), unpacks it into a scratch root and runs the unpacked
program there: the desktop window under xvfb-run on a temporary data folder, then the assistant
mode's describe on the database the window created.

  deb_package_test.py --window <program> <picture.png>

is the part that runs inside xvfb-run: it starts the program, waits until its window shows the
interface's sidebar, keeps the window's picture, prints the window's facts as one JSON line and
ends the program.
"""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from screenshot import Screenshot  # noqa: E402
from tool_tests import run_tests_needing  # noqa: E402

APP_IDENTIFIER = "app.keyfold.Keyfold"
# The page's colours (the style sheet's): its ground and the sidebar's.
PAGE_GROUND = (247, 248, 245)
SIDEBAR_GROUND = (240, 243, 237)


def keyfold_window():
    """The largest top-level window titled "Keyfold" (GTK also makes a small, unmapped leader)."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    found = [{"id": wid, "width": int(width), "height": int(height)}
             for wid, width, height in re.findall(r"^\s*(0x[0-9a-f]+) \"Keyfold\":.*?\s(\d+)x(\d+)[+-]", tree, re.M)]
    return max(found, key=lambda w: w["width"] * w["height"], default=None)


def window_picture(program, picture):
    """Inside xvfb-run: the program's window, once the interface has drawn its sidebar."""
    child = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    facts = {"shown": False}
    try:
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            if child.poll() is not None:
                facts["exit"] = child.returncode
                facts["stderr"] = child.stderr.read().decode(errors="replace")
                break
            window = keyfold_window()
            if window is not None:
                xwd = subprocess.run(["xwd", "-silent", "-id", window["id"]], capture_output=True)
                ppm = subprocess.run(["xwdtopnm"], input=xwd.stdout, capture_output=True).stdout if xwd.returncode == 0 else b""
                if ppm:
                    screen = Screenshot(ppm)
                    # The left 200 pixels are the sidebar once the page has painted.
                    sidebar = screen.share_of(SIDEBAR_GROUND, {"box": {"left": 0, "top": 0, "width": 200, "height": screen.height}})
                    if sidebar > 0.5:
                        with open(picture, "wb") as out:
                            subprocess.run(["pnmtopng"], input=ppm, stdout=out, check=True)
                        facts.update(shown=True, width=window["width"], height=window["height"], sidebarShare=sidebar,
                                     groundShare=screen.share_of(PAGE_GROUND, {"box": {"left": 260, "top": 0, "width": screen.width - 260, "height": screen.height}}))
                        break
            time.sleep(0.25)
    finally:
        if child.poll() is None:
            child.send_signal(signal.SIGTERM)
            child.wait(timeout=30)
    print(json.dumps(facts))
    return 0 if facts["shown"] else 1


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=600, **options)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="keyfold-deb-test-")
        made = run([os.path.join(ROOT, "packaging", "make_deb.sh"), BUILD, cls.scratch.name])
        if made.returncode != 0:
            raise AssertionError(f"make_deb.sh failed:\n{made.stdout}\n{made.stderr}")
        cls.package = made.stdout.strip().splitlines()[-1]
        with open(os.path.join(ROOT, "VERSION")) as version_file:
            cls.version = version_file.readline().strip()
        cls.root = os.path.join(cls.scratch.name, "root")
        subprocess.run(["dpkg", "-x", cls.package, cls.root], check=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def field(self, name):
        return run(["dpkg-deb", "--field", self.package, name]).stdout.strip()

    def test_the_control_fields(self):
        architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(os.path.basename(self.package), f"keyfold_{self.version}_{architecture}.deb")
        self.assertEqual(self.version, "0.2.3")
        info = run(["dpkg-deb", "--info", self.package]).stdout
        self.assertIn(" Package: keyfold\n", info)
        self.assertIn(f" Version: {self.version}\n", info)
        self.assertIn(" Description: Private offline booking notebook\n", info)
        self.assertEqual(self.field("Architecture"), architecture)
        # Computed from the binaries: the C library, the core's libraries and the window's; and ICU,
        # which the program opens when it first needs it.
        depends = [entry.split(" ")[0] for entry in re.split(r",\s*", self.field("Depends"))]
        for library in ("libc6", "libsqlite3-0", "zlib1g", "libbrotli1", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libicu72"):
            self.assertIn(library, depends)
        # The interface is embedded and the PDF runtime is no part of the system.
        for absent in ("nodejs", "libnode108", "libssl3"):
            self.assertNotIn(absent, depends)

    def test_the_contents(self):
        listing = run(["dpkg-deb", "--contents", self.package]).stdout.splitlines()
        entries = {line.split()[-1]: line.split()[:2] for line in listing}
        expected = [
            "./usr/bin/keyfold",
            "./usr/lib/keyfold/libkeyfold-shell.so",
            f"./usr/share/applications/{APP_IDENTIFIER}.desktop",
            f"./usr/share/icons/hicolor/scalable/apps/{APP_IDENTIFIER}.svg",
            "./usr/share/doc/keyfold/copyright",
            "./usr/share/doc/keyfold/changelog.gz",
            "./usr/share/man/man1/keyfold.1.gz",
        ] + [f"./usr/share/icons/hicolor/{size}x{size}/apps/{APP_IDENTIFIER}.png" for size in (32, 48, 128, 256)]
        for path in expected:
            self.assertIn(path, entries)
        self.assertEqual(entries["./usr/bin/keyfold"], ["-rwxr-xr-x", "root/root"])
        self.assertEqual(entries["./usr/lib/keyfold/libkeyfold-shell.so"], ["-rw-r--r--", "root/root"])
        files = [path for path, (mode, _) in entries.items() if not mode.startswith("d")]
        self.assertEqual(sorted(files), sorted(expected))
        with open(os.path.join(self.root, "usr/share/applications", f"{APP_IDENTIFIER}.desktop")) as entry:
            desktop = entry.read()
        for line in ("Exec=keyfold", f"Icon={APP_IDENTIFIER}", "Comment=Private offline booking notebook"):
            self.assertIn(line + "\n", desktop)

    def test_lintian_finds_no_error(self):
        checked = run(["lintian", "--tag-display-limit", "0", "--display-info", self.package])
        tags = [line for line in checked.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
        print("\nlintian:\n" + "\n".join(tags or ["(no tags)"]), file=sys.stderr)
        self.assertEqual([tag for tag in tags if tag.startswith("E: ")], [], checked.stderr)
        self.assertIn(checked.returncode, (0, 1), checked.stderr)

    def test_the_unpacked_program_opens_its_window_and_answers_describe(self):
        home = os.path.join(self.scratch.name, "home")
        data_home = os.path.join(home, "data")
        os.makedirs(home)
        environment = dict(os.environ, HOME=home, XDG_DATA_HOME=data_home, XDG_STATE_HOME=os.path.join(home, "state"),
                           GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1", LANG="en_GB.UTF-8")
        program = os.path.join(self.root, "usr", "bin", "keyfold")
        picture = os.path.join(BUILD, "artifacts", "keyfold-deb-window.png")
        os.makedirs(os.path.dirname(picture), exist_ok=True)
        window = run(["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", sys.executable, os.path.abspath(__file__),
                      "--window", program, picture], env=environment)
        lines = [line for line in window.stdout.splitlines() if line.startswith("{")]
        facts = json.loads(lines[-1]) if lines else {}
        self.assertTrue(facts.get("shown"), f"{window.stdout}\n{window.stderr}")
        self.assertEqual((facts["width"], facts["height"]), (1320, 860))
        self.assertGreater(facts["groundShare"], 0.1)
        # The window's setup step created the database in the temporary data folder.
        database = os.path.join(data_home, APP_IDENTIFIER, "keyfold.sqlite")
        self.assertTrue(os.path.isfile(database))

        described = run([program, "--assistant"], input='{"action":"describe"}', env=environment)
        self.assertEqual(described.returncode, 0, described.stdout + described.stderr)
        self.assertEqual(described.stderr, "")
        answer = json.loads(described.stdout)
        self.assertTrue(answer["ok"])
        self.assertEqual(answer["data"]["appVersion"], "0.2.3")
        self.assertFalse(answer["data"]["bundledPdfRuntime"])

        # The guest filter lowers its text with ICU, opened on this first use.
        listed = run([program, "--assistant"], input='{"action":"list_bookings","guest":"\u017dELJKO"}', env=environment)
        self.assertEqual(listed.stderr, "")
        self.assertEqual(json.loads(listed.stdout), {"ok": True, "data": []}, listed.stdout)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--window":
        return window_picture(sys.argv[2], sys.argv[3])
    global BUILD
    BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
    return run_tests_needing(("dpkg-deb", "dpkg-shlibdeps", "lintian", "xvfb-run", "xwd", "xwdtopnm", "pnmtopng", "xwininfo"))


if __name__ == "__main__":
    sys.exit(main())
