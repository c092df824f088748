"""The --assistant mode's command line, input rules and answer line, run as a process."""

import json
import os
import sqlite3
import subprocess
import time
import unittest

import support
from support import REQUEST_LIMIT, error_line, read_bytes, run

NOT_FOUND = "Keyfold database not found. Open the app first."
USAGE = "Usage: --assistant [--database ABSOLUTE_EXISTING_PATH]"
DESCRIBE = b'{"action":"describe"}'


def padded_request(size):
    head, tail = b'{"action":"describe","pad":"', b'"}'
    return head + b"x" * (size - len(head) - len(tail)) + tail


def user_version(path):
    connection = sqlite3.connect(path)
    try:
        return connection.execute("PRAGMA user_version").fetchone()[0]
    finally:
        connection.close()


class AssistantProtocolTest(unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.ws = self.db.ws

    def assistant(self, args=(), stdin=DESCRIBE, **env):
        code, out, err = run(support.BINARY, ["--assistant", *args], stdin=stdin,
                             env=self.db.env(**env))
        self.assertEqual(err, b"")
        return code, out

    def assert_describes(self, outcome):
        code, out = outcome
        self.assertEqual(code, 0, out)
        answer = support.answer_of(out)
        self.assertEqual(list(answer), ["data", "ok"])
        self.assertEqual(answer["data"]["protocolVersion"], 2)

    def assert_error(self, outcome, message):
        self.assertEqual(outcome, (1, error_line(message)))

    def test_argument_table(self):
        other = self.ws.path("other.sqlite")
        open(other, "wb").close()
        folder = self.ws.path("a-folder")
        os.makedirs(folder)
        os.symlink(folder, self.ws.path("folder-link"))
        os.symlink(other, self.ws.path("file-link"))
        cases = [
            ((), None),
            (("--database", other), None),
            (("--database", self.ws.path("file-link")), None),
            (("--database", "relative.sqlite"), "Database override must be absolute"),
            (("--database", ""), "Database override must be absolute"),
            (("--database", "./keyfold.sqlite"), "Database override must be absolute"),
            (("--database",), USAGE),
            (("--Database", other), USAGE),
            (("--database", other, "extra"), USAGE),
            (("--database=" + other,), USAGE),
            (("describe",), USAGE),
            (("x", "y"), USAGE),
            (("--database", folder), NOT_FOUND),
            (("--database", self.ws.path("folder-link")), NOT_FOUND),
            (("--database", self.ws.path("missing.sqlite")), NOT_FOUND),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                outcome = self.assistant(args)
                if message is None:
                    self.assert_describes(outcome)
                else:
                    self.assert_error(outcome, message)
        self.assertFalse(os.path.exists(self.ws.path("missing.sqlite")))
        self.assertEqual(user_version(other), 5)

    def test_default_database_place(self):
        os.remove(self.db.path)
        # No file at the default place: even describe is refused, and nothing is created.
        self.assert_error(self.assistant(), NOT_FOUND)
        self.assertFalse(os.path.exists(self.db.path))
        # XDG_DATA_HOME, when absolute, is the data home.
        data_home = self.ws.path("xdg")
        os.makedirs(os.path.join(data_home, support.APP_IDENTIFIER))
        open(os.path.join(data_home, support.APP_IDENTIFIER, "keyfold.sqlite"), "wb").close()
        self.assert_describes(self.assistant(XDG_DATA_HOME=data_home))
        self.assert_error(self.assistant(XDG_DATA_HOME="relative/xdg"), NOT_FOUND)
        # Without any resolvable folder the mode fails first, also with an override.
        for env in [{"HOME": None}, {"HOME": "relative-home"}, {"HOME": None, "XDG_DATA_HOME": "rel"}]:
            for args in [(), ("--database", self.ws.path("other.sqlite")), ("bad",)]:
                with self.subTest(env=env, args=args):
                    code, out, err = run(support.BINARY, ["--assistant", *args], stdin=DESCRIBE,
                                         env=support.base_environment(**env))
                    self.assertEqual((code, out, err),
                                     (1, error_line("User data directory unavailable"), b""))

    def test_requests_the_json_reader_refuses_leave_the_file_unopened(self):
        fresh = self.ws.path("fresh.sqlite")
        cases = [b"", b"  \n", b"\xef\xbb\xbf" + DESCRIBE, DESCRIBE + b" {}", DESCRIBE + b"x",
                 b'{"action":"describe",}', b"{\"action\":\"describe\",\"deep\":" + b"[" * 129 + b"]" * 129 + b"}",
                 b"[" * 100000 + b"]" * 100000, b'"\xff"']
        for stdin in cases:
            with self.subTest(stdin=stdin[:30]):
                open(fresh, "wb").close()
                code, out = self.assistant(("--database", fresh), stdin=stdin)
                self.assertEqual(code, 1)
                answer = support.answer_of(out)
                self.assertEqual(list(answer), ["error", "ok"])
                self.assertNotEqual(answer["error"], "")
                # An empty file that had been opened would now hold the schema.
                self.assertEqual(read_bytes(fresh), b"")

    def test_accepted_request_shapes(self):
        self.assert_describes(self.assistant(stdin=b" \t\r\n" + DESCRIBE + b"\n\r\t "))
        deep = b'{"action":"describe","deep":' + b"[" * 127 + b"]" * 127 + b"}"
        self.assert_describes(self.assistant(stdin=deep))
        # Any JSON value that is not an object with an action opens and upgrades the database.
        for stdin in [b"[]", b"null", b'"describe"', b'{"action":5}', b"{}"]:
            with self.subTest(stdin=stdin):
                fresh = self.ws.path("fresh.sqlite")
                open(fresh, "wb").close()
                self.assert_error(self.assistant(("--database", fresh), stdin=stdin), "Missing action")
                self.assertEqual(user_version(fresh), 5)

    def test_standard_input_that_cannot_be_read(self):
        folder_fd = os.open(self.ws.root, os.O_RDONLY | os.O_DIRECTORY)
        try:
            proc = subprocess.run([support.BINARY, "--assistant"], stdin=folder_fd,
                                  capture_output=True, env=self.db.env(), timeout=30)
        finally:
            os.close(folder_fd)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr),
                         (1, error_line(os.strerror(21)), b""))

        def close_stdin():
            os.close(0)

        proc = subprocess.run([support.BINARY, "--assistant"], stdin=subprocess.DEVNULL,
                              capture_output=True, env=self.db.env(), preexec_fn=close_stdin,
                              timeout=30)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr),
                         (1, error_line(os.strerror(9)), b""))

    def test_request_size_limit(self):
        self.assert_describes(self.assistant(stdin=padded_request(REQUEST_LIMIT)))
        self.assert_error(self.assistant(stdin=padded_request(REQUEST_LIMIT + 1)), "Request too large")
        # Far more input than the limit: refused without reading it all.
        self.assert_error(self.assistant(stdin=padded_request(3 * REQUEST_LIMIT)), "Request too large")

    def test_refused_database_files_stay_unchanged(self):
        def newer(path):
            c = sqlite3.connect(path)
            c.executescript("CREATE TABLE t(x); INSERT INTO t VALUES (1); PRAGMA user_version=6;")
            c.close()

        def foreign(path):
            c = sqlite3.connect(path)
            c.executescript("CREATE TABLE SQLiteData(x); INSERT INTO SQLiteData VALUES (1);")
            c.close()

        def garbage(path):
            with open(path, "wb") as f:
                f.write(b"this is not a database file, just some text" * 100)

        for arrange in [newer, foreign, garbage]:
            with self.subTest(case=arrange.__name__):
                path = self.ws.path(arrange.__name__ + ".sqlite")
                arrange(path)
                before = read_bytes(path)
                code, out = self.assistant(("--database", path), stdin=b'{"action":"list_apartments"}')
                self.assertEqual(code, 1)
                self.assertIs(support.answer_of(out)["ok"], False)
                self.assertEqual(read_bytes(path), before)
        code, out = self.assistant(("--database", self.ws.path("newer.sqlite")))
        self.assertEqual(out, error_line("This database needs a newer version of Keyfold. No changes were made."))

    def test_answer_framing(self):
        code, out = self.assistant(stdin=b'{"action":"list_pricing"}')
        self.assertEqual(code, 0)
        self.assertTrue(out.startswith(b'{"data":{') and out.endswith(b'},"ok":true}\n'), out)
        code, out = self.assistant(stdin=b'{"action":"quote"}')
        self.assertEqual((code, out), (1, b'{"error":"Missing apartmentId","ok":false}\n'))

    def test_closed_standard_output_fails_the_request(self):
        # Nobody read the answer: no success, whatever it was.
        def close_stdout():
            os.close(1)

        for stdin in [DESCRIBE, b'{"action":"nope"}', b""]:
            with self.subTest(stdin=stdin):
                proc = subprocess.run([support.BINARY, "--assistant"], input=stdin,
                                      stderr=subprocess.PIPE, env=self.db.env(),
                                      preexec_fn=close_stdout, timeout=30)
                self.assertEqual((proc.returncode, proc.stderr), (1, b""))

    def test_reader_that_goes_away_fails_the_request_without_a_signal(self):
        # Standard output is a pipe whose reader has already closed it.
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            proc = subprocess.run([support.BINARY, "--assistant"], input=DESCRIBE, stdout=write_end,
                                  stderr=subprocess.PIPE, env=self.db.env(), timeout=30)
        finally:
            os.close(write_end)
        self.assertEqual((proc.returncode, proc.stderr), (1, b""))

    def test_non_blocking_standard_streams_are_waited_on(self):
        # A parent may hand down its own non-blocking pipes: the mode meets an empty input first,
        # then an answer longer than the output pipe holds.
        self.db.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
                    "INSERT INTO apartments(name,adults,children,color,archived) "
                    "SELECT printf('Apartment %04d ', i) || hex(randomblob(30)), 2, 0, 'blue', 0 FROM n")
        expected = self.db.data({"action": "list_apartments"})
        in_read, in_write = os.pipe()
        out_read, out_write = os.pipe()
        os.set_blocking(in_read, False)
        os.set_blocking(out_write, False)
        proc = subprocess.Popen([support.BINARY, "--assistant"], stdin=in_read, stdout=out_write,
                                stderr=subprocess.PIPE, env=self.db.env())
        os.close(in_read)
        os.close(out_write)
        try:
            time.sleep(0.3)
            os.write(in_write, b'{"action":"list_apartments"}')
            os.close(in_write)
            time.sleep(0.3)
            with os.fdopen(out_read, "rb") as output:
                out = output.read()
            self.assertEqual(proc.wait(timeout=30), 0)
        finally:
            proc.stderr.close()
        self.assertGreater(len(out), 65536)
        self.assertEqual(support.answer_of(out), {"data": expected, "ok": True})

    def test_a_message_quoting_bytes_that_are_no_utf8_stays_a_utf8_answer(self):
        # A damaged schema: SQLite's message quotes the stray byte.
        self.db.sql("CREATE INDEX damaged ON apartments(name)")
        connection = sqlite3.connect(self.db.path, isolation_level=None)
        connection.execute("PRAGMA writable_schema=ON")
        connection.execute("UPDATE sqlite_master SET sql=CAST(? AS TEXT) WHERE name='damaged'",
                           (b"CREATE INDEX damaged ON apartments(\xb4)",))
        connection.close()
        code, out = self.assistant()
        self.assertEqual(code, 1)
        self.assertEqual(support.answer_of(out),
                         {"error": "malformed database schema (damaged) - no such column: \ufffd", "ok": False})

    def test_stored_text_that_is_not_utf8_ends_in_an_error_line(self):
        self.db.sql("INSERT INTO apartments(id,name,adults,children,color,archived) "
                    "VALUES (1, CAST(x'4ac3' AS TEXT), 2, 0, 'blue', 0)")
        code, answer = self.db.answer({"action": "list_apartments"})
        self.assertEqual(code, 1)
        self.assertEqual(list(answer), ["error", "ok"])
        self.assertIs(answer["ok"], False)


if __name__ == "__main__":
    unittest.main()
