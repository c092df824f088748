"""keyfold-bridge as a child process for the process-level tests: one JSON line in, one JSON
line out, with no display in its environment."""

import json
import os
import resource
import subprocess


def headless_environment(**extra):
    """This process's environment without a display, and with `extra` on top."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(extra)
    return env


class BridgeProcess:
    def __init__(self, executable, env, address_space=None):
        """`address_space`: the bridge's RLIMIT_AS in bytes, or None for no limit."""
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        self.process = subprocess.Popen([executable], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True,
                                        preexec_fn=limit if address_space is not None else None)

    def send(self, request):
        """Writes one request line: a JSON value, or a text sent as it is."""
        line = request if isinstance(request, str) else json.dumps(request)
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def receive(self):
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError("keyfold-bridge ended: " + self.process.stderr.read())
        return json.loads(line)

    def close(self):
        """Ends the input; answers the exit code and what the bridge wrote after its last answer."""
        self.process.stdin.close()
        rest = self.process.stdout.read()
        code = self.process.wait(timeout=60)
        self.process.stderr.close()
        self.process.stdout.close()
        return code, rest
