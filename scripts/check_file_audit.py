#!/usr/bin/env python3
"""Runs a command with the file-audit library preloaded and fails when the suite's
code wrote, renamed, linked, cut short or removed a file around the suite's writer
(platform/core/filewriter.cpp), or read a regular file around its reader
(platform/core/textfile.cpp), below the folder the run keeps its files in.

The library (tests/fileaudit/fileaudit.cpp) notes each such call with its stack; each
stack is told here by the source files its frames come from (addr2line on the
programs' own debugging information, inlined calls included), whatever the call was
spelled as in the code:
  - the first frame of the suite's code decides: the writer's (the reader's) own code
    is the rule kept; a test's own code (tests/, apart from the check's planted
    program) is a fixture; any other code of the suite is a breach;
  - a call with no frame of the suite's code on a thread the suite's code started, or in
    a task it handed to a thread pool (a library function handed to std::thread,
    std::async, QThread::create, QtConcurrent::run or QThreadPool), is told by the stack
    that started the thread or handed the task over, as noted by the library; a thread a
    library started for needs of its own (the web engine's, a file dialog's) is not;
  - a call with no frame of the suite's code, in a program the suite or a test started
    (a copy tool, a shell), is told by the stack that started the program, save that
    such a program's writes inside a folder the writer made for the task (its
    TemporaryFolder) are the writer's;
  - a call with no frame of the suite's code in a process of the suite is a library's
    own, on a thread of its own (the web engine, the font cache): it is a breach where
    it writes the user's files, and not where it keeps the library's own files (the
    folders named in LIBRARY_FILES) or writes into a folder the writer made for it;
  - a read of a user's file by the web engine (its library on the stack of a thread of
    its own, or in a process of its own) is the suite's page loading the file by its file
    address around the reader: the suite shows local files through its own scheme, whose
    files the reader opens, so nothing of the suite's has the engine open one itself.

Usage: check_file_audit.py SOURCE_ROOT LIBRARY [--reads] [--expect-breach] [--in FOLDER] -- COMMAND...
The run keeps its files in FOLDER (its temporary folder), or in a new one.
Prints each breach; exits 1 when there is one (or, with --expect-breach, when there is
none), 2 when the command itself failed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from collections import defaultdict

# Folders below the run's folder that libraries keep their own files in, relative to
# the isolated home the tests set: caches (fonts, shaders), the web engine's storage
# (Orbisk's web profile keeps its own in "Browser" below the suite's root) and its
# runtime folder. Nothing of the suite's is kept there.
LIBRARY_FILES = (r"(^|/)\.cache/", r"(^|/)\.local/share/", r"(^|/)\.pki/", r"(^|/)data/[^/]+/QtWebEngine/",
                 r"(^|/)Browser/",
                 r"(^|/)runtime-[^/]+/", r"(^|/)\.org\.chromium\.", r"(^|/)\.com\.google\.Chrome\.",
                 r"(^|/)\.fontconfig/")

# Files a library keeps for itself whatever code of the suite called it: Qt's own file
# and colour dialogs keep their history (the last folder, the custom colours) in
# QtProject.conf in the user's settings folder, written by Qt's settings (its lock, a
# new file made in the folder and linked or renamed over the old one); Qt's drawing on an
# X server keeps the shaders it built in a cache folder of its own, on the thread that
# draws a window (whatever the suite's code was doing there).
# Qt's settings make that new file without a name first (an unnamed file in the folder,
# linked in as QtProject.conf when whole): a write through its descriptor is seen under
# the name the kernel gives such a file, "#<inode> (deleted)", in the settings folder.
LIBRARY_OWN_NAMES = (r"(^|/)QtProject\.conf(\.lock|\.[A-Za-z0-9]{6})?$", r"(^|/)config/#[0-9]+ \(deleted\)$",
                     r"(^|/)\.cache/qtshadercache-[^/]+(/|$)")

# Files a library of the system reads by itself by the name it is given, whatever code
# of the suite called it: the X library reads the authority file the X server's
# starter made (xvfb-run, named by XAUTHORITY) when a program connects to the server;
# the toolkit's standard paths read the desktop's list of the user's folders
# (user-dirs.dirs in the settings folder) when asked for the download folder.
LIBRARY_READ_NAMES = (r"(^|/)xvfb-run\.[^/]+/Xauthority$", r"(^|/)user-dirs\.dirs$")

WRITES = {"write", "rename", "link", "unlink", "rmdir", "mkdir"}

# Code that still writes files of its own around the writer, each with why; a row goes
# when its code is moved onto the writer. Matched against "source-file function".
ALLOWED = (
    (r"^notepad/commands/modass\.cpp scrivane::ModAss::Associations::refreshCache",
     "the desktop's own tool (update-desktop-database) rewrites its cache of the user's "
     "applications folder after the association changed, as the desktop does after any change "
     "there; the suite names only that folder and writes nothing itself"),
    (r"^platform/core/officesuite\.cpp platform::OfficeSuite::convert",
     "the word processor is a program of its own, started to convert a file: it reads the "
     "source by the name it is given, keeps its profile in a folder the writer made for it, "
     "its own temporary and lock files, and writes the converted file into the folder named"),
)

# Reads of the user's files that a library of the system makes by itself when the
# suite's code opens one of its windows, each with why; matched as ALLOWED is, for reads
# alone.
ALLOWED_READS = (
    (r"^platform/core/spellchecker\.cpp platform::SpellChecker::load",
     "Hunspell reads its dictionaries by their names; the programs name only the system's "
     "dictionary folders (/usr/share), which hold the system's files as its fonts do"),
)

# Qt's own file dialog looks into the files of the folder it shows (to tell their
# kinds, draw their icons): the dialog's reads, not the suite's, wherever the suite
# opened one. Told by the code of Qt's file dialog and the model of the folder it
# shows between the read and the first frame of the suite's code (Qt's exported
# functions, found by the library's own symbols).
# The code that starts a thread, or hands a task to a thread pool, on behalf of its caller
# (told by the exported function of a system library): a thread started so runs work its
# caller asked for. Any other library function on the way to a thread's start is a
# library starting a thread for needs of its own (its own pools and workers, the web
# engine's threads, a file dialog's), whose calls stay the library's.
THREAD_STARTS = re.compile(r"^(std::thread::_M_start_thread|QThread::start|QThreadPool::(start|tryStart|startOnReservedThread))\b")

# The web engine's library and its helper program (the processes that draw pages).
WEB_ENGINE = re.compile(r"(^|/)(libQt6WebEngineCore\.so[.0-9]*|QtWebEngineProcess)$")

QT_FILE_DIALOG = re.compile(r"^(QFileDialog|QFileSystemModel|QFileIconProvider|QAbstractFileIconProvider)(Private)?::")


class Frames:
    """Source files and functions of (module, offset) addresses, asked of addr2line."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.cache = {}

    def ours(self, module):
        """Whether a module may hold the suite's code: any program or library that is not
        the system's (a test's helper program copied into a test's folder included); a
        program named without its folder (a shell started by name) is the system's."""
        return module.startswith("/") and not re.match(r"/(usr|lib|lib64|bin|sbin|etc)/", os.path.realpath(module))

    def resolve(self, wanted):
        by_module = defaultdict(set)
        for module, offset in wanted:
            if (module, offset) not in self.cache and self.ours(module):
                by_module[module].add(offset)
        for module, offsets in by_module.items():
            offsets = sorted(offsets)
            for start in range(0, len(offsets), 500):
                chunk = offsets[start:start + 500]
                out = subprocess.run(["addr2line", "-a", "-f", "-i", "-C", "-e", module] + chunk,
                                     capture_output=True, text=True).stdout.splitlines()
                current = None
                lines = []
                for line in out:
                    if re.fullmatch(r"0x[0-9a-f]+", line):
                        if current is not None:
                            self.cache[(module, current)] = lines
                        current = "0x%x" % int(line, 16)
                        lines = []
                    else:
                        lines.append(line)
                if current is not None:
                    self.cache[(module, current)] = lines
                for offset in chunk:
                    self.cache.setdefault((module, "0x%x" % int(offset, 16)), [])

    def chain(self, module, offset):
        """The (function, source file) of a frame, innermost inlined call first."""
        lines = self.cache.get((module, "0x%x" % int(offset, 16)), [])
        pairs = []
        for i in range(0, len(lines) - 1, 2):
            pairs.append((lines[i], lines[i + 1].split(":")[0]))
        return pairs


class LibrarySymbols:
    """The exported function of a system library an offset lies in, from its own table."""

    def __init__(self):
        self.tables = {}

    def function(self, module, offset):
        if module not in self.tables:
            table = []
            out = subprocess.run(["nm", "-D", "-C", "-S", "--defined-only", module],
                                 capture_output=True, text=True).stdout.splitlines()
            for line in out:
                fields = line.split(" ", 3)
                if len(fields) == 4 and fields[2] in ("T", "t", "W", "w"):
                    table.append((int(fields[0], 16), int(fields[1], 16), fields[3]))
            self.tables[module] = sorted(table)
        where = int(offset, 16)
        for start, size, name in self.tables[module]:
            if start <= where < start + size:
                return name
            if start > where:
                break
        return ""


def kind_of(root, function, source, reads):
    """writer, reader, fixture, suite, or None for code that is not the suite's."""
    # The sources as the compiler named them: from the build folder of this tree or of
    # another copy of it (a compiler cache shares objects between copies).
    if "/build/../" in source:
        relative = os.path.normpath(source.split("/build/../")[-1])
    elif source.startswith(root + os.sep):
        relative = os.path.relpath(source, root)
    elif source.startswith("../") and not source.startswith("../../"):
        relative = os.path.normpath(source[3:])
    else:
        return None, None
    if not os.path.exists(os.path.join(root, relative)):
        return None, None
    parts = relative.split(os.sep)
    # Generated code (moc) below the build folder counts as the folder it was made for.
    if parts[0].startswith("build") and len(parts) > 1:
        relative = os.sep.join(p for p in parts[1:] if not p.endswith("_autogen"))
    if relative.startswith("tests" + os.sep) and not relative.startswith(os.path.join("tests", "fileaudit", "planted")):
        return "fixture", relative
    if relative == os.path.join("platform", "core", "filewriter.cpp"):
        return "writer", relative
    if relative == os.path.join("platform", "core", "textfile.cpp"):
        # The reader; its openers for writing (a download written over time, a file
        # made for its owner alone) are the writer's.
        return ("writer" if ("ForWriting" in function or "OwnerOnly" in function) else "reader"), relative
    for pattern, _why in ALLOWED:
        if re.search(pattern, relative + " " + function):
            return "allowed", relative
    if reads:
        for pattern, _why in ALLOWED_READS:
            if re.search(pattern, relative + " " + function):
                return "allowed-read", relative
    return "suite", relative


def main():
    args = sys.argv[1:]
    if "--" not in args or len(args) < 4:
        print(__doc__)
        return 2
    split = args.index("--")
    options, command = args[:split], args[split + 1:]
    root, library = os.path.realpath(options[0]), os.path.realpath(options[1])
    reads = "--reads" in options
    expect_breach = "--expect-breach" in options

    run = tempfile.mkdtemp(prefix="file-audit-")
    log = os.path.join(run, "audit.log")
    folder = os.path.join(run, "tmp")
    if "--in" in options:
        folder = os.path.realpath(options[options.index("--in") + 1])
    else:
        # Open to every user, as the system's temporary folder is (tests run steps as another).
        os.chmod(run, 0o711)
        os.mkdir(folder)
        os.chmod(folder, 0o1777)
    env = dict(os.environ)
    env["LD_PRELOAD"] = library + ((":" + env["LD_PRELOAD"]) if env.get("LD_PRELOAD") else "")
    env["VELMORA_FILE_AUDIT"] = log
    env["VELMORA_FILE_AUDIT_ROOT"] = folder
    env["TMPDIR"] = folder
    result = subprocess.run(command, env=env)
    try:
        events = []
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as f:
                for line in f:
                    fields = line.rstrip("\n").split("\t")
                    if len(fields) < 7:
                        continue
                    # Processes are named "number.start": a number is used again once its
                    # process is gone, the moment it started is not.
                    pid, ppid, op, path, path2, flags, stack = fields[:7]
                    child = fields[7] if len(fields) > 7 else ""
                    # The library's own frames are not the caller's. After the thread's
                    # own frames, each "@" begins the stack that started the work the
                    # thread runs (then that stack's own starter, and so on).
                    segments = [[]]
                    for item in stack.split(";"):
                        if item == "@":
                            segments.append([])
                        elif "+" in item and os.path.realpath(item.rsplit("+", 1)[0]) != library:
                            segments[-1].append(tuple(item.rsplit("+", 1)))
                    frames, starters = segments[0], segments[1:]
                    # The parent, then its parents.
                    ancestors = ppid.split(",")
                    ppid = ancestors[0]
                    events.append({"pid": pid, "ppid": ppid, "ancestors": ancestors, "op": op, "path": path, "path2": path2,
                                   "flags": flags, "child": child, "frames": frames, "starters": starters})
        resolver = Frames(root)
        resolver.resolve([frame for e in events for frames in [e["frames"]] + e["starters"] for frame in frames])
        symbols = LibrarySymbols()

        def first_of_ours(frames):
            for module, offset in frames:
                for function, source in resolver.chain(module, offset):
                    kind, relative = kind_of(root, function, source, reads)
                    if kind:
                        return kind, function, relative
            return None, None, None

        def started_by(starter):
            """The kind of the code that started a thread's work with the stack `starter`
            (None, None, None where no code of the suite did, "stop" where a library
            started it for needs of its own)."""
            for module, offset in starter:
                if not resolver.ours(module):
                    if THREAD_STARTS.match(symbols.function(module, offset)):
                        continue
                    return "stop", None, None
                for function, source in resolver.chain(module, offset):
                    kind, relative = kind_of(root, function, source, reads)
                    if kind:
                        return kind, function, relative
            return None, None, None

        def decide(event):
            found = first_of_ours(event["frames"])
            if found[0]:
                return found
            # A thread with no code of the suite on its stack runs work the code that
            # started it asked for (a library function handed to a new thread or a pool):
            # its calls are that code's.
            for starter in event.get("starters", []):
                kind, function, relative = started_by(starter)
                if kind == "stop":
                    break
                if kind:
                    event["on_thread"] = True
                    return kind, function, relative
            return None, None, None

        def in_qt_file_dialog(event):
            for module, offset in event["frames"]:
                if resolver.ours(module):
                    return False
                if re.search(r"libQt6(Widgets|Gui)\.so", module) and QT_FILE_DIALOG.match(symbols.function(module, offset)):
                    return True
            return False

        # The stack that started each process, and each process's parent.
        started = {}
        spawns = defaultdict(list)  # parent pid -> [(index, event)]
        spawned_by = {}  # pid -> the spawn that started it, where its number was noted
        has_ours = defaultdict(bool)
        for i, e in enumerate(events):
            # A program's start is noted in its process before the program replaces the
            # starter's code there: it says nothing of the program's own code.
            if e["op"] != "exec" and any(resolver.ours(m) for m, _ in e["frames"]):
                has_ours[e["pid"]] = True
            if e["op"] == "exec" and e["pid"] not in started:
                started[e["pid"]] = e
            if e["op"] == "spawn":
                spawns[e["pid"]].append((i, e))
                # A spawn noted with the new process's number (negative): that process
                # was started by this very stack.
                if e["child"]:
                    spawned_by[e["child"]] = e
        parents = {e["pid"]: e["ppid"] for e in events}
        ancestors = {e["pid"]: e["ancestors"] for e in events}
        noted = {e["pid"] for e in events}
        writer_folders = [e["path"] for e in events if e["op"] == "mkdir" and decide(e)[0] == "writer"]

        # Files a test wrote itself: a program among them (a stand-in for another
        # program, a recorder copied into a test's folder) is the test's.
        fixture_files = {e["path"] for e in events if e["op"] in ("write", "rename", "link") and decide(e)[0] == "fixture"}

        def starter(pid, index, depth=0):
            """The kind of the code that started the program `pid` runs."""
            if depth > 8:
                return None, None, None
            if pid in started and started[pid]["path"] in fixture_files:
                return "fixture", None, None
            if pid in started:
                kind = decide(started[pid])
                if kind[0]:
                    return kind
            parent = parents.get(pid)
            if parent is None:
                return None, None, None
            if parent not in noted:
                # A parent that noted nothing (a program that does not use the C library)
                # is passed over for the nearest of its own parents that did.
                parent = next((p for p in ancestors.get(pid, [])[1:] if p in noted), parent)
            # The stack that started this very process, where its number was noted;
            # otherwise the parent's last start before the event.
            exact = spawned_by.get(pid)
            if exact is not None and exact["pid"] == parent:
                kind = decide(exact)
                if kind[0]:
                    return kind
            else:
                earlier = [e for i, e in spawns.get(parent, []) if i < index]
                if earlier:
                    kind = decide(earlier[-1])
                    if kind[0]:
                        return kind
            return starter(parent, index, depth + 1)

        def by_web_engine(event):
            """Whether the web engine made the call: on its own thread in the suite's process
            (its library on the stack), or in a process of its own."""
            if any(WEB_ENGINE.search(module) for module, _ in event["frames"]):
                return True
            program = started.get(event["pid"])
            return bool(program and WEB_ENGINE.search(program["path"]))

        # The library's own files, and the folders it makes new ones in for them.
        def library_own(path):
            return any(re.search(p, path) for p in LIBRARY_OWN_NAMES)
        library_folders = {os.path.dirname(e[k]) for e in events for k in ("path", "path2") if library_own(e[k])}

        breaches = []
        for i, e in enumerate(events):
            op = e["op"]
            # Folders are made and removed freely; what goes into them is what counts.
            if op in ("exec", "spawn", "mkdir", "rmdir") or (op == "read" and not reads):
                continue
            if library_own(e["path"]) or (op == "write" and e["path"] in library_folders):
                continue
            if op == "read" and any(re.search(p, e["path"]) for p in LIBRARY_READ_NAMES):
                continue
            kind, function, source = decide(e)
            how = ""
            if kind is None and e["pid"] in started and started[e["pid"]]["path"] in fixture_files:
                continue
            if kind is None and not has_ours[e["pid"]]:
                kind, function, source = starter(e["pid"], i)
                how = " (in a program it started)"
                # A program the suite started to work in a folder the writer made for the
                # task (a conversion's output and the program's own files, a cache made
                # from copies) writes nothing of the user's there: the writer made the
                # folder new and for the suite alone, and the suite's code takes what it
                # needs out of it through the writer.
                if kind == "suite" and op in WRITES and all(
                        any(p.startswith(w + "/") for w in writer_folders) for p in (e["path"], e["path2"]) if p):
                    continue
            if kind is None:
                relative = os.path.relpath(e["path"], folder)
                if any(re.search(p, relative) for p in LIBRARY_FILES):
                    continue
                if any(e["path"].startswith(w + "/") for w in writer_folders):
                    continue
                if op == "read":
                    # The web engine reads a user's file by itself only where a page of the
                    # suite loads it by its file address (the suite shows its local files
                    # through its own scheme, whose files the reader opens): the suite's page
                    # read it around the reader, whichever of the engine's threads or
                    # processes opened it.
                    if by_web_engine(e):
                        breaches.append("read %s by the web engine, for a page of the suite that loaded it by its "
                                        "file address (around the reader)" % e["path"])
                    continue
                breaches.append("%s %s by a library's own thread (no code of the suite on its stack)" % (op, e["path"]))
                continue
            # A copy the suite made for a library that reads only by name (the Tidy
            # pass's configuration) lies in a folder the writer made for the suite alone:
            # no other program puts a pipe there, so the library's read of it by name is
            # no way around the reader.
            if op == "read" and any(e["path"].startswith(w + "/") for w in writer_folders):
                continue
            if op == "read" and in_qt_file_dialog(e):
                continue
            # The writer reads what it keeps itself (a lock's holder); the reader never writes.
            if kind in ("fixture", "allowed", "writer") or (kind in ("reader", "allowed-read") and op == "read"):
                continue
            if kind in ("reader", "allowed-read") and op in WRITES:
                kind = "suite"
            if e.get("on_thread"):
                how = " (on a thread it started)"
            what = "read" if op == "read" else op
            rule = "reader" if op == "read" else "writer"
            breaches.append("%s %s around the %s, from %s (%s)%s" % (what, e["path"], rule, function, source, how))
        for b in sorted(set(breaches)):
            print("breach: " + b)
        if result.returncode != 0:
            print("the command failed (%d)" % result.returncode)
            return 2
        if expect_breach:
            return 0 if breaches else 1
        return 1 if breaches else 0
    finally:
        shutil.rmtree(run, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
