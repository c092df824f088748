"""Shared helpers for the process-level tests of the keyfold executable."""

import hashlib
import json
import os
import shutil
import sqlite3
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.environ.get("KEYFOLD_BINARY", "")
# keyfold-bridge, the window's dispatcher without a window, is built beside keyfold.
BRIDGE_BINARY = os.path.join(os.path.dirname(BINARY), "keyfold-bridge")

sys.path.insert(0, os.path.join(HERE, "..", "support"))
from bridge_process import BridgeProcess, headless_environment  # noqa: E402
REQUEST_LIMIT = 16 * 1024 * 1024
DOCUMENT_LIMIT = 1024 * 1024


def base_environment(**extra):
    """A small, predictable environment; None removes a variable."""
    env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
    for key, value in extra.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def run(binary, args, stdin=b"", env=None, timeout=60):
    """Runs the program; returns (exit code, stdout bytes, stderr bytes)."""
    completed = subprocess.run(
        [binary] + list(args),
        input=stdin,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        env=env if env is not None else base_environment(),
        timeout=timeout,
    )
    return completed.returncode, completed.stdout, completed.stderr


def copy_program(folder):
    """Copies the executable into `folder`, so that files beside it can be arranged freely."""
    target = os.path.join(folder, "keyfold")
    try:
        # A hard link is as good as a copy here: /proc/self/exe names the path it was run by.
        os.link(BINARY, target)
    except OSError:
        shutil.copy2(BINARY, target)
    return target


def install_fake_runtime(folder, program=True, script=True):
    if program:
        target = os.path.join(folder, "keyfold-pdf-node")
        shutil.copy(os.path.join(HERE, "fake_pdf_runtime.sh"), target)
        os.chmod(target, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP)
    if script:
        os.makedirs(os.path.join(folder, "pdf"), exist_ok=True)
        with open(os.path.join(folder, "pdf", "document.mjs"), "w") as f:
            f.write("// stand-in\n")


def answer_of(stdout):
    """The one answer line, parsed; fails the caller when the framing is wrong."""
    assert stdout.endswith(b"\n"), stdout
    assert stdout.count(b"\n") == 1, stdout
    assert b"\r" not in stdout, stdout
    return json.loads(stdout.decode("utf-8"))


def error_line(message):
    return (json.dumps({"error": message, "ok": False}, ensure_ascii=False,
                       separators=(",", ":")) + "\n").encode("utf-8")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class Workspace:
    """A temporary folder with a data home, so the default database place is known."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="keyfold-process-")
        self.root = self._dir.name
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)

    def cleanup(self):
        self._dir.cleanup()

    def path(self, *parts):
        return os.path.join(self.root, *parts)


APP_IDENTIFIER = os.environ.get("KEYFOLD_APP_IDENTIFIER", "app.keyfold.Keyfold")


def compact(value):
    """JSON text as the program writes answers: compact, keys in byte order, UTF-8 as is."""
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"), sort_keys=True)


def document_token(snapshot_text, pdf):
    """An issued document's token computed apart from the program: the SHA-256 of the JSON array
    [snapshot text as a string, the PDF's bytes as numbers or null]."""
    second = "null" if pdf is None else "[" + ",".join(str(b) for b in pdf) + "]"
    text = "[" + json.dumps(snapshot_text, ensure_ascii=False) + "," + second + "]"
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def request_bytes(value):
    return json.dumps(value, ensure_ascii=False).encode("utf-8")


class AssistantDatabase:
    """A workspace whose default database file exists and is brought to the current schema by
    one `describe` request, with helpers to seed it through SQL and to send requests."""

    def __init__(self, binary=None):
        self.ws = Workspace()
        self.binary = binary or BINARY
        self.folder = os.path.join(self.ws.home, ".local", "share", APP_IDENTIFIER)
        os.makedirs(self.folder)
        self.path = os.path.join(self.folder, "keyfold.sqlite")
        open(self.path, "wb").close()
        code, out, _ = self.send({"action": "describe"})
        assert code == 0, out

    def cleanup(self):
        self.ws.cleanup()

    def env(self, **extra):
        return base_environment(HOME=self.ws.home, **extra)

    def send_bytes(self, stdin, args=("--assistant",), **extra):
        return run(self.binary, args, stdin=stdin, env=self.env(**extra))

    def send(self, request, **extra):
        return self.send_bytes(request_bytes(request), **extra)

    def start(self, request, **extra):
        """The assistant started on a request and not waited for: its Popen, input already sent."""
        process = subprocess.Popen([self.binary, "--assistant"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=self.env(**extra))
        process.stdin.write(request_bytes(request))
        process.stdin.close()
        process.stdin = None  # sent whole: communicate() only collects the answer
        return process

    def answer(self, request):
        """(exit code, parsed answer) for a request; stderr must stay empty."""
        code, out, err = self.send(request)
        assert err == b"", err
        return code, answer_of(out)

    def data(self, request):
        code, answer = self.answer(request)
        assert code == 0 and answer["ok"] is True, answer
        return answer["data"]

    def error(self, request):
        code, answer = self.answer(request)
        assert code == 1 and answer["ok"] is False, answer
        return answer["error"]

    def sql(self, statements, params=()):
        connection = sqlite3.connect(self.path, isolation_level=None)
        try:
            connection.execute("PRAGMA foreign_keys=ON")
            if params:
                return connection.execute(statements, params).fetchall()
            connection.executescript(statements)
            return None
        finally:
            connection.close()

    def rows(self, query, params=()):
        connection = sqlite3.connect(self.path)
        try:
            return connection.execute(query, params).fetchall()
        finally:
            connection.close()

    def file_bytes(self):
        return read_bytes(self.path)

    def window(self, executable=BRIDGE_BINARY, **extra):
        """keyfold-bridge (or `executable`, standing in for it) on the same database file, as the
        window would use it; `extra` joins its environment."""
        return WindowBridge(self.ws.home, executable, **extra)


class RefusalChecks:
    """For a test case whose `db` is an AssistantDatabase: a request refused with an exact message
    that leaves every byte of the database file as it was."""

    def refused(self, request, message):
        before = self.db.file_bytes()
        self.assertEqual(self.db.error(request), message)
        self.assertEqual(self.db.file_bytes(), before)


class WindowBridge(BridgeProcess):
    """The window's dispatcher over the data folder in `home`; `call` answers the envelope."""

    def __init__(self, home, executable=BRIDGE_BINARY, **extra):
        super().__init__(executable, headless_environment(
            HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"), **extra))

    def call(self, cmd, args=None):
        self.send({"cmd": cmd, "args": args or {}})
        return self.receive()


# A price list: a whole-year period for apartments 1 and 2 at 10000 cents a night; apartment 3
# exists but has no rate. Apartment 2 has capacity 1 and no stored defaults; apartment 1 has
# capacity 4 adults, 2 children and no stored defaults either.
STANDARD_SEED = """
INSERT INTO apartments(id,name,adults,children,color,archived) VALUES
  (1,'Sea View',4,2,'blue',0),(2,'Garden Nook',1,0,'sage',0),(3,'Attic',3,1,'terracotta',0);
INSERT INTO pricing_periods(id,name,start_day,end_day) VALUES (1,'Year','01-01','12-31');
INSERT INTO apartment_rates(apartment_id,period_id,cents) VALUES (1,1,10000),(2,1,8000);
"""
