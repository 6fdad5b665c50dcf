#pragma once

// A user-space file system that never answers, mounted for a test: every question about a
// path under it (stat, open) waits until the file system is ended, as on a network mount
// whose server went away. Needs root and /dev/fuse; mounted() says whether it could be.
// Mounted as AnswersUntilHung, it is a folder that takes files in memory until hang() is
// called: from then on, as a mount whose server went away mid-work, nothing is answered.
// Mounted as HangsAtANameAfterOpen (or AfterClose) it answers the same way until a file in
// it has been opened or made (or closed), then stops answering at the next question that
// names a file (a look-up by name: stat, open): the moment a program asks about the file
// it has just opened (or closed). Mounted as HoldsRenames it answers everything but a rename,
// which it holds (answering the rest meanwhile) until release(): a file put in another's
// place that is still under way for as long as the test wants.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <sys/mount.h>
#include <sys/types.h>

namespace testenv {

class HungMount {
public:
    // Records answers always and notes which thread asked each question (see asked()).
    enum class Mode { NeverAnswers, AnswersUntilHung, HangsAtANameAfterOpen, HangsAtANameAfterClose, Records, HoldsRenames };
    explicit HungMount(Mode mode = Mode::NeverAnswers)
    {
        if (!dir_.isValid())
            return;
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QString::fromLatin1(mode == Mode::NeverAnswers ? kServer : kAnswering),
                        dir_.path(),
                        mode == Mode::HangsAtANameAfterOpen    ? QStringLiteral("open")
                        : mode == Mode::HangsAtANameAfterClose ? QStringLiteral("close")
                        : mode == Mode::Records                ? QStringLiteral("record")
                        : mode == Mode::HoldsRenames           ? QStringLiteral("rename")
                                                               : QString(),
                        recordPath()});
        if (!process_.waitForStarted(10000))
            return;
        pid_ = process_.processId();
        // The server says "mounted" once the kernel took the mount, or why not.
        while (process_.state() == QProcess::Running && !process_.canReadLine())
            process_.waitForReadyRead(10000);
        mounted_ = process_.readLine().trimmed() == "mounted";
    }
    ~HungMount()
    {
        end();
        process_.waitForFinished(10000);
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
        QFile::remove(recordPath());
    }
    HungMount(const HungMount&) = delete;
    HungMount& operator=(const HungMount&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    // Records: the thread (its kernel number) that asked each question so far, in order.
    [[nodiscard]] QList<qint64> asked() const
    {
        QList<qint64> threads;
        QFile log(recordPath());
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n'))
                if (!line.isEmpty())
                    threads.append(line.split(' ').first().toLongLong());
        }
        return threads;
    }
    [[nodiscard]] QString path() const { return dir_.path(); }
    // HoldsRenames: whether a rename is held now.
    [[nodiscard]] bool renameHeld()
    {
        process_.waitForReadyRead(10);
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line == "held")
                held_ = true;
            else if (line == "released")
                held_ = false;
        }
        return held_;
    }
    // HoldsRenames: the renames held are done and answered, and no more are held.
    void release()
    {
        if (pid_ > 0)
            ::kill(static_cast<pid_t>(pid_), SIGUSR2);
    }
    // From now on nothing under the mount is answered (AnswersUntilHung), until end().
    void hang()
    {
        if (pid_ > 0)
            ::kill(static_cast<pid_t>(pid_), SIGUSR1);
    }
    // Ends the file system: whatever waits on it gets an error at once. Safe from any thread.
    void end()
    {
        if (pid_ > 0)
            ::kill(static_cast<pid_t>(pid_), SIGKILL);
    }

private:
    // The FUSE protocol by hand: the mount's INIT is answered, nothing else ever is.
    static constexpr const char* kServer = R"(import os, sys, struct, ctypes
mnt = sys.argv[1]
try:
    fd = os.open("/dev/fuse", os.O_RDWR)
except OSError as e:
    print("no /dev/fuse:", e, flush=True); sys.exit(1)
libc = ctypes.CDLL(None, use_errno=True)
opts = ("fd=%d,rootmode=40000,user_id=0,group_id=0" % fd).encode()
if libc.mount(b"hung", mnt.encode(), b"fuse.hung", 0, opts) != 0:
    print("mount failed:", os.strerror(ctypes.get_errno()), flush=True); sys.exit(1)
print("mounted", flush=True)
while True:
    request = os.read(fd, 1 << 20)
    length, opcode, unique = struct.unpack_from("<IIQ", request, 0)
    if opcode == 26:
        out = struct.pack("<IIIIHHIIHH", 7, 31, 0x1000, 0, 0, 0, 0x20000, 0, 0, 0) + bytes(28)
        os.write(fd, struct.pack("<IiQ", 16 + len(out), 0, unique) + out)
)";
    // A folder of files held in memory, by the same protocol, that answers until SIGUSR1.
    // Attributes and names are never kept by the kernel: every stat asks the file system.
    static constexpr const char* kAnswering = R"(import os, sys, struct, ctypes, signal, errno
mnt = sys.argv[1]
arm = sys.argv[2] if len(sys.argv) > 2 else ""
record = open(sys.argv[3], "a", buffering=1) if arm == "record" else None
armed = False
hung = False
def on_hang(*_):
    global hung
    hung = True
signal.signal(signal.SIGUSR1, on_hang)
held = []
released = False
def rename(old, new, flags):
    if old not in names:
        return errno.ENOENT
    if flags & 2:
        if new not in names:
            return errno.ENOENT
        names[old], names[new] = names[new], names[old]
        return 0
    if flags & 1 and new in names:
        return errno.EEXIST
    names[new] = names.pop(old)
    return 0
def on_release(*_):
    global released
    released = True
    for unique, old, new, flags in held:
        reply(unique, rename(old, new, flags))
    held.clear()
    print("released", flush=True)
signal.signal(signal.SIGUSR2, on_release)
try:
    fd = os.open("/dev/fuse", os.O_RDWR)
except OSError as e:
    print("no /dev/fuse:", e, flush=True); sys.exit(1)
libc = ctypes.CDLL(None, use_errno=True)
opts = ("fd=%d,rootmode=40000,user_id=0,group_id=0" % fd).encode()
if libc.mount(b"hung", mnt.encode(), b"fuse.hung", 0, opts) != 0:
    print("mount failed:", os.strerror(ctypes.get_errno()), flush=True); sys.exit(1)
print("mounted", flush=True)
nodes = {1: {"mode": 0o40777, "data": bytearray(), "name": None}}
names = {}
next_ino = [2]
def attr(ino):
    n = nodes[ino]
    size = len(n["data"])
    return struct.pack("<QQQQQQIIIIIIIIII", ino, size, (size + 511) // 512, 0, 0, 0, 0, 0, 0, n["mode"],
                       2 if ino == 1 else 1, 0, 0, 0, 4096, 0)
def entry(ino):
    return struct.pack("<QQQQII", ino, 0, 0, 0, 0, 0) + attr(ino)
def reply(unique, err=0, out=b""):
    os.write(fd, struct.pack("<IiQ", 16 + len(out), -err, unique) + out)
def cname(b):
    return bytes(b).split(b"\0", 1)[0].decode("utf-8", "surrogateescape")
while True:
    try:
        request = os.read(fd, 1 << 21)
    except OSError as e:
        if e.errno == errno.EINTR:
            continue
        break
    length, opcode, unique, nodeid, uid, gid, pid = struct.unpack_from("<IIQQIII", request, 0)
    if record and opcode not in (2, 42, 36, 26):
        record.write("%d %d\n" % (pid, opcode))
    body = request[40:length]
    if opcode in (2, 42, 36):
        continue
    if armed and opcode == 1:
        hung = True
    if hung and opcode != 26:
        continue
    if (arm == "open" and opcode in (14, 35)) or (arm == "close" and opcode == 25):
        armed = True
    try:
        if opcode == 26:
            reply(unique, 0, struct.pack("<IIIIHHIIHH", 7, 31, 0x1000, 0x20, 0, 0, 0x20000, 0, 0, 0) + bytes(28))
        elif opcode == 1:
            name = cname(body)
            if nodeid == 1 and name in names:
                reply(unique, 0, entry(names[name]))
            else:
                reply(unique, errno.ENOENT)
        elif opcode == 3:
            reply(unique, 0, struct.pack("<QII", 0, 0, 0) + attr(nodeid))
        elif opcode == 4:
            valid = struct.unpack_from("<I", body, 0)[0]
            size = struct.unpack_from("<Q", body, 16)[0]
            mode = struct.unpack_from("<I", body, 68)[0]
            n = nodes[nodeid]
            if valid & 8:
                del n["data"][size:]
                n["data"].extend(bytes(size - len(n["data"])))
            if valid & 1:
                n["mode"] = (n["mode"] & ~0o7777) | (mode & 0o7777)
            reply(unique, 0, struct.pack("<QII", 0, 0, 0) + attr(nodeid))
        elif opcode == 35:
            flags, mode = struct.unpack_from("<II", body, 0)
            name = cname(body[16:])
            ino = names.get(name)
            if ino is None:
                ino = next_ino[0]; next_ino[0] += 1
                nodes[ino] = {"mode": 0o100000 | (mode & 0o7777), "data": bytearray(), "name": name}
                names[name] = ino
            elif flags & os.O_TRUNC:
                nodes[ino]["data"] = bytearray()
            reply(unique, 0, entry(ino) + struct.pack("<QII", ino, 0, 0))
        elif opcode in (14, 27):
            flags = struct.unpack_from("<I", body, 0)[0]
            if opcode == 14 and flags & os.O_TRUNC:
                nodes[nodeid]["data"] = bytearray()
            reply(unique, 0, struct.pack("<QII", nodeid, 0, 0))
        elif opcode == 15:
            fh, offset, size = struct.unpack_from("<QQI", body, 0)
            reply(unique, 0, bytes(nodes[nodeid]["data"][offset:offset + size]))
        elif opcode == 16:
            fh, offset, size = struct.unpack_from("<QQI", body, 0)
            data = body[40:40 + size]
            d = nodes[nodeid]["data"]
            if len(d) < offset:
                d.extend(bytes(offset - len(d)))
            d[offset:offset + len(data)] = data
            reply(unique, 0, struct.pack("<II", len(data), 0))
        elif opcode == 28:
            fh, offset, size = struct.unpack_from("<QQI", body, 0)
            out = b""
            entries = [(".", 1, 4), ("..", 1, 4)] + [(k, v, 4 if nodes[v]["mode"] & 0o40000 else 8) for k, v in names.items()]
            for i, (name, ino, kind) in enumerate(entries[offset:], offset + 1):
                raw = name.encode("utf-8", "surrogateescape")
                rec = struct.pack("<QQII", ino, i, len(raw), kind) + raw
                rec += bytes((8 - len(rec) % 8) % 8)
                if len(out) + len(rec) > size:
                    break
                out += rec
            reply(unique, 0, out)
        elif opcode == 10:
            name = cname(body)
            ino = names.pop(name, None)
            reply(unique, 0 if ino else errno.ENOENT)
        elif opcode in (12, 45):
            skip = 8 if opcode == 12 else 16
            parts = bytes(body[skip:]).split(b"\0")
            old, new = parts[0].decode("utf-8", "surrogateescape"), parts[1].decode("utf-8", "surrogateescape")
            flags = struct.unpack_from("<I", body, 8)[0] if opcode == 45 else 0
            if arm == "rename" and not released:
                held.append((unique, old, new, flags))
                print("held", flush=True)
                continue
            reply(unique, rename(old, new, flags))
        elif opcode == 17:
            reply(unique, 0, struct.pack("<QQQQQIIII", 1 << 20, 1 << 19, 1 << 19, 1000, 900, 4096, 255, 4096, 0) + bytes(24))
        elif opcode in (18, 20, 25, 29, 30):
            reply(unique, 0)
        else:
            reply(unique, errno.ENOSYS)
    except Exception:
        reply(unique, errno.EIO)
)";
    [[nodiscard]] QString recordPath() const { return dir_.path() + QStringLiteral(".asked"); }
    QTemporaryDir dir_;
    QProcess process_;
    bool held_ = false;
    qint64 pid_ = 0;
    bool mounted_ = false;
};

// Lets a test go on when the window it drives froze on a mount: unless over() is called
// within the bound, the mount is ended (whatever waits on it gets an error) and frozen()
// says so.
class FreezeWatch {
public:
    FreezeWatch(HungMount& mount, std::chrono::seconds bound)
        : thread_([this, &mount, bound] {
              std::unique_lock lock(mutex_);
              if (!cond_.wait_for(lock, bound, [this] { return done_; })) {
                  frozen_ = true;
                  mount.end();
              }
          })
    {
    }
    ~FreezeWatch() { over(); }
    FreezeWatch(const FreezeWatch&) = delete;
    FreezeWatch& operator=(const FreezeWatch&) = delete;
    void over()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        cond_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    [[nodiscard]] bool frozen() const { return frozen_; }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool done_ = false;
    std::atomic<bool> frozen_{false};
    std::thread thread_;
};

} // namespace testenv
