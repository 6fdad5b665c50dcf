#pragma once

// A user-space file system that never answers, mounted for a test: every question about a
// path under it (stat, open) waits until the file system is ended, as on a network mount
// whose server went away. Needs root and /dev/fuse; mounted() says whether it could be.

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/mount.h>
#include <sys/types.h>

namespace testenv {

class HungMount {
public:
    HungMount()
    {
        if (!dir_.isValid())
            return;
        process_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kServer), dir_.path()});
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
    }
    HungMount(const HungMount&) = delete;
    HungMount& operator=(const HungMount&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] QString path() const { return dir_.path(); }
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
    QTemporaryDir dir_;
    QProcess process_;
    qint64 pid_ = 0;
    bool mounted_ = false;
};

} // namespace testenv
