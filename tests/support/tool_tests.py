"""Running a unittest module whose tests need command-line tools that scripts/install-deps
installs: skipped (exit code 77 for CTest) when one is missing."""

import shutil
import unittest

SKIPPED = 77


def run_tests_needing(tools):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/install-deps installs them)")
        return SKIPPED
    program = unittest.main(verbosity=2, exit=False)
    return 0 if program.result.wasSuccessful() else 1
