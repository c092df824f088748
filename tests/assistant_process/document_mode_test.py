"""The --assistant-document mode against a recording stand-in for the PDF runtime."""

import json
import os
import shutil
import signal
import subprocess
import unittest

import support
from support import DOCUMENT_LIMIT, error_line, read_bytes, run

MISSING = ("Bundled PDF runtime missing. Reinstall Keyfold 0.2.1 or later; "
           "no separate Node.js installation is needed.")


def padded_object(size):
    """A JSON object of exactly `size` bytes."""
    head, tail = b'{"pad":"', b'"}'
    return head + b"x" * (size - len(head) - len(tail)) + tail


class DocumentModeTest(unittest.TestCase):
    def setUp(self):
        self.ws = support.Workspace()
        self.addCleanup(self.ws.cleanup)
        self.folder = self.ws.path("app")
        os.makedirs(self.folder)
        self.program = support.copy_program(self.folder)
        support.install_fake_runtime(self.folder)
        self.log = self.ws.path("log")
        os.makedirs(self.log)

    def env(self, **extra):
        return support.base_environment(KEYFOLD_FAKE_LOG=self.log, **extra)

    def document(self, stdin, args=("--assistant-document",), **extra):
        return run(self.program, args, stdin=stdin, env=self.env(**extra))

    def runtime_ran(self):
        return os.path.exists(os.path.join(self.log, "argv"))

    def test_hands_the_canonical_request_to_the_runtime(self):
        code, out, err = self.document(
            b' \n{"zeta": [1, 2.5, "\\u00e9/"], "executable": "mine", "alpha": {"b": null, "a": true}}\r\n',
            NODE_OPTIONS="--inspect", NODE_PATH="/tmp/modules", KEYFOLD_KEEP="kept value")
        self.assertEqual((code, out, err), (0, b"", b""))
        expected = ('{"alpha":{"a":true,"b":null},"executable":' + json.dumps(self.program)
                    + ',"zeta":[1,2.5,"\u00e9/"]}').encode("utf-8")
        self.assertEqual(read_bytes(os.path.join(self.log, "stdin")), expected)

        argv = read_bytes(os.path.join(self.log, "argv")).split(b"\0")[:-1]
        self.assertEqual(argv, [os.path.join(self.folder, "keyfold-pdf-node").encode(), b"--jitless",
                                b"--no-warnings",
                                os.path.join(self.folder, "pdf/document.mjs").encode()])

        environ = read_bytes(os.path.join(self.log, "environ")).split(b"\0")[:-1]
        expected_env = self.env(KEYFOLD_KEEP="kept value")
        self.assertEqual(sorted(environ),
                         sorted(f"{k}={v}".encode() for k, v in expected_env.items()))

        # The runtime gets the default actions for SIGPIPE and SIGXFSZ back although the mode
        # ignores them.
        mask = int(read_bytes(os.path.join(self.log, "sigign")).split()[1], 16)
        for signal_number in (signal.SIGPIPE, signal.SIGXFSZ):
            self.assertEqual(mask & (1 << (signal_number - 1)), 0, signal_number)

    def test_request_shapes(self):
        cases = [
            (b"{}", 0, None),
            (b'{"executable":5}', 0, None),
            (padded_object(DOCUMENT_LIMIT), 0, None),
            (padded_object(DOCUMENT_LIMIT + 1), 1, "Request too large"),
            (b"[]", 1, "Expected a JSON object"),
            (b"3", 1, "Expected a JSON object"),
            (b"null", 1, "Expected a JSON object"),
            (b'"text"', 1, "Expected a JSON object"),
        ]
        for stdin, code, message in cases:
            with self.subTest(stdin=stdin[:40]):
                shutil.rmtree(self.log)
                os.makedirs(self.log)
                got_code, out, err = self.document(stdin)
                self.assertEqual(got_code, code)
                self.assertEqual(err, b"")
                if message is None:
                    self.assertEqual(out, b"")
                    sent = json.loads(read_bytes(os.path.join(self.log, "stdin")))
                    self.assertEqual(sent["executable"], self.program)
                else:
                    self.assertEqual(out, error_line(message))
                    self.assertFalse(self.runtime_ran())

    def test_input_the_json_reader_refuses(self):
        for stdin in [b"", b"   ", b"\xef\xbb\xbf{}", b"{} {}", b"{", b"[" * 200 + b"]" * 200,
                      b'{"a":' + b"[" * 5000 + b"]" * 5000 + b"}"]:
            with self.subTest(stdin=stdin[:20]):
                code, out, err = self.document(stdin)
                self.assertEqual((code, err), (1, b""))
                answer = support.answer_of(out)
                self.assertEqual(list(answer), ["error", "ok"])
                self.assertIs(answer["ok"], False)
                self.assertNotEqual(answer["error"], "")
                self.assertFalse(self.runtime_ran())

    def test_standard_input_that_cannot_be_read(self):
        folder_fd = os.open(self.folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            proc = subprocess.run([self.program, "--assistant-document"], stdin=folder_fd,
                                  capture_output=True, env=self.env(), timeout=30)
        finally:
            os.close(folder_fd)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr),
                         (1, error_line(os.strerror(21)), b""))
        self.assertFalse(self.runtime_ran())

    def test_exit_codes_pass_through(self):
        cases = [({"KEYFOLD_FAKE_EXIT": "0"}, 0), ({"KEYFOLD_FAKE_EXIT": "2"}, 2),
                 ({"KEYFOLD_FAKE_EXIT": "3"}, 3), ({"KEYFOLD_FAKE_EXIT": "1"}, 1),
                 ({"KEYFOLD_FAKE_MODE": "signal", "KEYFOLD_FAKE_SIGNAL": "9"}, 128 + 9),
                 ({"KEYFOLD_FAKE_MODE": "signal", "KEYFOLD_FAKE_SIGNAL": "15"}, 128 + 15)]
        for extra, code in cases:
            with self.subTest(extra=extra):
                self.assertEqual(self.document(b"{}", **extra), (code, b"", b""))

    def test_exit_code_passes_through_from_a_caller_that_ignores_sigchld(self):
        # The ignored disposition is inherited, as from a shell's `trap '' CHLD`.
        script = 'trap "" CHLD; exec "$0" --assistant-document'
        for code in [0, 3]:
            with self.subTest(code=code):
                proc = subprocess.run(["/bin/sh", "-c", script, self.program], input=b"{}",
                                      capture_output=True, timeout=30,
                                      env=self.env(KEYFOLD_FAKE_EXIT=str(code)))
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (code, b"", b""))

    def test_runtime_output_reaches_the_caller(self):
        code, out, err = self.document(b"{}", KEYFOLD_FAKE_MODE="print")
        self.assertEqual((code, out, err), (0, b"runtime output\n", b"runtime complaint\n"))

    def test_runtime_that_ends_without_reading_its_input(self):
        # More than a pipe holds: the write fails, and the failure is told after the runtime ended.
        code, out, err = self.document(padded_object(DOCUMENT_LIMIT), KEYFOLD_FAKE_MODE="noread",
                                       KEYFOLD_FAKE_EXIT="4")
        self.assertEqual((code, out, err), (1, error_line(os.strerror(32)), b""))
        # A request that fits into the pipe is written in full; the runtime's code stands.
        self.assertEqual(self.document(b"{}", KEYFOLD_FAKE_MODE="noread", KEYFOLD_FAKE_EXIT="4"),
                         (4, b"", b""))

    def test_usage_comes_before_the_runtime_and_the_input(self):
        shutil.rmtree(os.path.join(self.folder, "pdf"))
        for args in [("--assistant-document", "extra"), ("--assistant-document", ""),
                     ("--assistant-document", "--assistant-document")]:
            with self.subTest(args=args):
                # Standard input is never closed: the mode must answer without reading it.
                proc = subprocess.Popen([self.program, *args], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=self.env())
                try:
                    out, err = proc.stdout.read(), proc.stderr.read()
                    self.assertEqual(proc.wait(timeout=20), 1)
                finally:
                    proc.stdin.close()
                    proc.stdout.close()
                    proc.stderr.close()
                self.assertEqual((out, err),
                                 (error_line("Usage: --assistant-document (JSON request on stdin)"), b""))

    def test_missing_runtime_files(self):
        program = os.path.join(self.folder, "keyfold-pdf-node")
        script = os.path.join(self.folder, "pdf", "document.mjs")

        def remove_program():
            os.remove(program)

        def remove_script():
            os.remove(script)

        def folder_as_program():
            os.remove(program)
            os.makedirs(program)

        def folder_as_script():
            os.remove(script)
            os.makedirs(script)

        def dangling_link_as_script():
            os.remove(script)
            os.symlink(self.ws.path("nowhere.mjs"), script)

        for arrange in [remove_program, remove_script, folder_as_program, folder_as_script,
                        dangling_link_as_script]:
            with self.subTest(case=arrange.__name__):
                shutil.rmtree(self.folder)
                os.makedirs(self.folder)
                support.copy_program(self.folder)
                support.install_fake_runtime(self.folder)
                arrange()
                self.assertEqual(self.document(b"{}"), (1, error_line(MISSING), b""))
                self.assertFalse(self.runtime_ran())

    def test_runtime_reached_through_links(self):
        # Links to regular files count, as the regular-file test follows them.
        os.rename(os.path.join(self.folder, "keyfold-pdf-node"), self.ws.path("real-runtime"))
        os.symlink(self.ws.path("real-runtime"), os.path.join(self.folder, "keyfold-pdf-node"))
        self.assertEqual(self.document(b"{}", KEYFOLD_FAKE_EXIT="5"), (5, b"", b""))

    def test_runtime_that_cannot_be_started(self):
        os.chmod(os.path.join(self.folder, "keyfold-pdf-node"), 0o644)
        self.assertEqual(self.document(b"{}"),
                         (1, error_line("Could not start bundled PDF helper: " + os.strerror(13)), b""))
        self.assertFalse(self.runtime_ran())

    def test_closed_standard_output_keeps_the_exit_code(self):
        def close_stdout():
            os.close(1)

        for args, code in [(("--assistant-document",), 6), (("--assistant-document", "x"), 1)]:
            with self.subTest(args=args):
                proc = subprocess.run([self.program, *args], input=b"{}", stderr=subprocess.PIPE,
                                      env=self.env(KEYFOLD_FAKE_EXIT="6"), preexec_fn=close_stdout,
                                      timeout=20)
                self.assertEqual((proc.returncode, proc.stderr), (code, b""))


if __name__ == "__main__":
    unittest.main()
