#!/usr/bin/env python3
"""Prints, for each test that did not pass in CTest's last run, the lines of its output
that say why (assertion failures, falsified properties, the file check's breaches, the
program's own last words), so that a long run's log ends with what to look at. A test
that was skipped (a test program's "[  SKIPPED ]", a skip return code) did not fail and
is not listed.

Usage: failure_summary.py BUILD_DIR
"""
import os
import re
import sys
import time
from pathlib import Path

WHY = re.compile(r"Failure|Expected|Which is|Value of|Actual|Falsifiable|RC_FAIL|RC_ASSERT|"
                 r"breach|BREACH|around the|\[  FAILED  \]|terminate called|pure virtual|"
                 r"Segmentation|Aborted|Timeout|what\(\)|error:|Error:|^\s*\[[A-Z][A-Za-z, ]+\]$|"
                 r"^std::vector|^\[[A-Za-z]")
MOST_LINES = 40

# CTest's word on a test, on the lines after its output: "Test Passed.", "Test Failed.",
# "Test Skipped.", "Test Not Run.", or a reason ("Test Pass Reason:", "Test Fail
# Reason:", "Test Skip Reason:"), depending on its version and the test's properties.
PASSED = re.compile(r"^Test (Passed\.|Pass Reason:)")
SKIPPED = re.compile(r"^Test (Skipped\.|Skip Reason:)")
VERDICT = re.compile(r"^Test (Passed|Failed|Skipped|Not Run)\.|^Test [A-Z][a-z]+ Reason:")


def runs(log_text):
    """Each test of the run: its name, its output's lines and CTest's word on it (None
    when the log ends before it)."""
    name, lines, verdict, in_output = None, [], None, False
    for line in log_text.splitlines():
        start = re.match(r"\d+/\d+ Testing: (.*)$", line)
        if start and not in_output:
            if name is not None:
                yield name, lines, verdict
            name, lines, verdict = start.group(1), [], None
            continue
        if name is None:
            continue
        if line == "Output:":
            in_output = True
        elif line == "<end of output>":
            in_output = False
        elif in_output:
            # A test's own output may hold anything, a line starting "Test " too.
            lines.append(line)
        elif verdict is None and VERDICT.match(line):
            verdict = line
    if name is not None:
        yield name, lines, verdict


def failed_by_ctest(temporary, log_text):
    """The names CTest noted as failed in this run (LastTestsFailed.log, which names no
    skipped test, and names a test whose program was not found even where the log says
    it passed); none when the file is from an earlier run (CTest leaves it as it was when
    nothing failed)."""
    path = temporary / "LastTestsFailed.log"
    start = re.search(r"^Start testing: (.+)$", log_text, re.MULTILINE)
    if not path.exists() or not start:
        return set()
    # The log gives the start to the minute, without the year.
    mtime = path.stat().st_mtime
    year = time.localtime(mtime).tm_year
    for form in ("%b %d %H:%M %Z", "%b %d %H:%M"):
        try:
            started = time.mktime(time.strptime(f"{year} {start.group(1).strip()}", f"%Y {form}"))
            break
        except ValueError:
            continue
    else:
        return set()
    if mtime < started:
        return set()
    names = set()
    for line in path.read_text(errors="replace").splitlines():
        number, _, name = line.partition(":")
        if number.isdigit() and name:
            names.add(name)
    return names


def main():
    temporary = Path(sys.argv[1]) / "Testing" / "Temporary"
    log = temporary / "LastTest.log"
    if not log.exists():
        return
    text = log.read_text(errors="replace")
    noted = failed_by_ctest(temporary, text)
    failed = []
    for name, lines, verdict in runs(text):
        if verdict is not None and SKIPPED.match(verdict):
            continue
        if verdict is not None and PASSED.match(verdict) and name not in noted:
            continue
        failed.append((name, lines))
    for name, output in failed:
        print(f"==== why {name} failed")
        picked = [l for l in output if WHY.search(l)]
        tail = [l for l in output if l.strip() and l.strip() != "<end of output>"][-8:]
        for l in (picked[:MOST_LINES] + ["  ... its last lines:"] + tail):
            print("  " + l[:400])


if __name__ == "__main__":
    main()
