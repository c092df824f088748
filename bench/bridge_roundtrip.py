#!/usr/bin/env python3
"""PDF bytes through keyfold-bridge and back (not run by CI).

Stores a PDF-sized invoice once, then times `document_complete` with bytes of the same size:
the request line (the bytes as a JSON array) goes in, the stored bytes come back as a JSON
array. Beside it, the time to read the same request text with a JSON reader that keeps nothing
is printed by `keyfold_bridge_bench` (BM_ReadTheSameMessageKeepingNothing).

Usage: bench/bridge_roundtrip.py [build/keyfold-bridge]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = int(os.environ.get("ROUNDS", "15"))


def main() -> None:
    executable = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "keyfold-bridge")
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_STATE_HOME=os.path.join(home, "state"))
        child = subprocess.Popen([executable], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)

        def call(line: str) -> bytes:
            child.stdin.write(line.encode() + b"\n")
            child.stdin.flush()
            return child.stdout.readline()

        def command(cmd: str, args: dict) -> object:
            reply = json.loads(call(json.dumps({"cmd": cmd, "args": args})))
            assert reply["ok"], reply
            return reply["value"]

        apartment = command("save_apartment", {"apartment": {"id": None, "name": "A", "adults": 2, "children": 0, "color": "sage", "archived": False}})
        booking = command("save_booking", {"booking": {
            "id": None, "apartmentId": apartment, "guest": "G", "email": "", "phone": "", "country": "", "source": "",
            "arrival": "2026-07-01", "departure": "2026-07-02", "adults": 1, "children": 0, "totalCents": 100,
            "depositCents": 0, "depositPaid": False, "balancePaid": False, "currency": "EUR", "notes": "", "cancelled": False}})
        for size in (1 << 20, 5 << 20):
            kind = "invoice" if size == 1 << 20 else "voucher"
            prepared = json.loads(command("document_prepare", {"bookingId": booking, "kind": kind, "snapshot": "{}"}))
            payload = b"%PDF" + bytes((i * 131 + 7) % 256 for i in range(size - 4))
            line = '{"cmd":"document_complete","args":{"id":%d,"bytes":[%s]}}' % (prepared["id"], ",".join(map(str, payload)))
            first = call(line)
            assert first.startswith(b'{"ok":true,"value":[37,80,68,70'), first[:80]
            times = []
            for _ in range(ROUNDS):
                start = time.perf_counter()
                reply = call(line)
                times.append((time.perf_counter() - start) * 1000)
                assert len(reply) > size
            print(f"{size >> 20} MB through keyfold-bridge and back: median {statistics.median(times):.1f} ms, "
                  f"min {min(times):.1f} ms ({len(line) / 1e6:.1f} MB of request text)")
        child.stdin.close()
        child.wait()


if __name__ == "__main__":
    main()
