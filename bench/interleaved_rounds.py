#!/usr/bin/env python3
"""Times assistant requests as whole processes beside sqlite3 answering the same question.

Usage: interleaved_rounds.py PROGRAM DATABASE WORK ROUNDS GOAL ACTION...
For each ACTION, WORK/ACTION.json goes to `PROGRAM --assistant --database DATABASE` and
WORK/ACTION.sql to `sqlite3 -json DATABASE`. On a machine shared with other work the load
changes between two separate series, so each round runs both back to back (in alternating
order) and the median of the per-round ratios is the figure to compare with GOAL.
"""
import statistics
import subprocess
import sys
import time


def main() -> None:
    program, database, work, rounds, goal, *actions = sys.argv[1:]
    rounds = int(rounds)
    for action in actions:
        commands = {
            "keyfold": ([program, "--assistant", "--database", database], f"{work}/{action}.json"),
            "sqlite3": (["sqlite3", "-json", database], f"{work}/{action}.sql"),
        }
        times = {"keyfold": [], "sqlite3": []}
        for round_number in range(rounds):
            order = ["keyfold", "sqlite3"] if round_number % 2 == 0 else ["sqlite3", "keyfold"]
            for name in order:
                argv, request = commands[name]
                with open(request, "rb") as stdin:
                    started = time.perf_counter()
                    subprocess.run(argv, stdin=stdin, stdout=subprocess.DEVNULL, check=True)
                    times[name].append(time.perf_counter() - started)
        ratios = [k / s for k, s in zip(times["keyfold"], times["sqlite3"])]
        print(f"{action} (interleaved, {rounds} rounds): "
              f"keyfold median {statistics.median(times['keyfold']) * 1000:.2f} ms, "
              f"sqlite3 median {statistics.median(times['sqlite3']) * 1000:.2f} ms, "
              f"median ratio {statistics.median(ratios):.2f} (goal <= {goal})")


if __name__ == "__main__":
    main()
