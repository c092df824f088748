#!/usr/bin/env python3
"""Times assistant requests as whole processes beside sqlite3 answering the same question.

Usage: interleaved_rounds.py PROGRAM DATABASE WORK ROUNDS GOAL ACTION...
For each ACTION, WORK/ACTION.json goes to `PROGRAM --assistant --database DATABASE` and
WORK/ACTION.sql to `sqlite3 -json DATABASE`. On a machine shared with other work the load
changes between two separate series, so each round runs both back to back (in alternating
order) and the median of the per-round ratios is the figure to compare with GOAL.

Other benchmarks import `run_rounds` for pairs of commands of their own.
"""
import os
import statistics
import subprocess
import sys
import time


def run_rounds(pairs, rounds, goal):
    """pairs: {label: (ours, theirs)}, each a function answering (argv, stdin bytes) for one run;
    prints one line per label and answers {label: (our median, their median, median ratio)}."""
    figures = {}
    for label, (ours, theirs) in pairs.items():
        times = {"keyfold": [], "sqlite3": []}
        for round_number in range(rounds):
            order = [("keyfold", ours), ("sqlite3", theirs)]
            if round_number % 2:
                order.reverse()
            for name, make in order:
                argv, stdin = make()
                started = time.perf_counter()
                subprocess.run(argv, input=stdin, stdout=subprocess.DEVNULL, check=True)
                times[name].append(time.perf_counter() - started)
        ratios = [k / s for k, s in zip(times["keyfold"], times["sqlite3"])]
        figures[label] = (statistics.median(times["keyfold"]), statistics.median(times["sqlite3"]),
                          statistics.median(ratios))
        print(f"{label} ({rounds} interleaved rounds, load {os.getloadavg()[0]:.1f}): "
              f"keyfold median {figures[label][0] * 1000:.2f} ms (min {min(times['keyfold']) * 1000:.2f}), "
              f"sqlite3 median {figures[label][1] * 1000:.2f} ms (min {min(times['sqlite3']) * 1000:.2f}), "
              f"median ratio {figures[label][2]:.2f} (goal <= {goal})", flush=True)
    return figures


def main() -> None:
    program, database, work, rounds, goal, *actions = sys.argv[1:]

    def request(argv, path):
        with open(path, "rb") as f:
            stdin = f.read()
        return lambda: (argv, stdin)

    pairs = {action: (request([program, "--assistant", "--database", database], f"{work}/{action}.json"),
                      request(["sqlite3", "-json", database], f"{work}/{action}.sql"))
             for action in actions}
    run_rounds(pairs, int(rounds), goal)


if __name__ == "__main__":
    main()
