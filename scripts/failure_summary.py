#!/usr/bin/env python3
"""Prints, for each test that did not pass in CTest's last run, the lines of its output
that say why (assertion failures, falsified properties, the file check's breaches, the
program's own last words), so that a long run's log ends with what to look at.

Usage: failure_summary.py BUILD_DIR
"""
import re
import sys
from pathlib import Path

WHY = re.compile(r"Failure|Expected|Which is|Value of|Actual|Falsifiable|RC_FAIL|RC_ASSERT|"
                 r"breach|BREACH|around the|\[  FAILED  \]|terminate called|pure virtual|"
                 r"Segmentation|Aborted|Timeout|what\(\)|error:|Error:|^\s*\[[A-Z][A-Za-z, ]+\]$|"
                 r"^std::vector|^\[[A-Za-z]")
MOST_LINES = 40


def main():
    log = Path(sys.argv[1]) / "Testing" / "Temporary" / "LastTest.log"
    if not log.exists():
        return
    name, lines, failed = None, [], []
    for line in log.read_text(errors="replace").splitlines():
        start = re.match(r"\d+/\d+ Testing: (.*)$", line)
        if start:
            name, lines = start.group(1), []
            continue
        if name is None:
            continue
        if line.startswith("Test time"):
            continue
        if line.startswith("Test Passed."):
            name = None
        elif re.match(r"Test [A-Z]", line):  # Test Failed., a timeout, an exception
            failed.append((name, lines))
            name = None
        else:
            lines.append(line)
    for name, output in failed:
        print(f"==== why {name} failed")
        picked = [l for l in output if WHY.search(l)]
        tail = [l for l in output if l.strip() and l.strip() != "<end of output>"][-8:]
        for l in (picked[:MOST_LINES] + ["  ... its last lines:"] + tail):
            print("  " + l[:400])


if __name__ == "__main__":
    main()
