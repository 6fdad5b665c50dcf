#!/usr/bin/env python3
"""Each planted way around the writer and the reader, run alone under the runtime
check, is called a breach; the writer's and reader's own ways are not."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

root, library = sys.argv[1:3]
programs = sys.argv[3:]
check = os.path.join(root, "scripts", "check_file_audit.py")


def png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"\xff\0\0" * 2 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


ways = [(planted, way) for planted in programs
        for way in subprocess.run([planted, "list"], capture_output=True, text=True, check=True).stdout.split()]
failures = []
for planted, way in ways:
    allowed = way.startswith("writer-") or way.startswith("reader-")
    reads = way.startswith("read")
    with tempfile.TemporaryDirectory(prefix="planted-") as folder:
        with open(os.path.join(folder, "other.txt"), "w") as f:
            f.write("[s]\nkey=other\n")
        for name in ("seen.png", "seen.dat"):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(png())
        options = [root, library, "--in", folder] + (["--reads"] if reads or allowed else [])
        run = subprocess.run([sys.executable, check] + options + ["--", planted, way, folder],
                             capture_output=True, text=True)
        said = run.stdout.strip()
        if allowed and run.returncode != 0:
            failures.append("%s: called a breach (%d):\n%s" % (way, run.returncode, said))
        elif not allowed and (run.returncode != 1 or "breach:" not in said):
            failures.append("%s: not found (%d):\n%s" % (way, run.returncode, said))
        else:
            found = [line for line in said.splitlines() if line.startswith("breach:")]
            print("%s: %s" % (way, found[0] if found else "no breach"))
for f in failures:
    print("FAIL " + f)
print("%d ways, %d not as they should be" % (len(ways), len(failures)))
sys.exit(1 if failures else 0)
