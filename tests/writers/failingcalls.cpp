#include "tests/writers/failingcalls.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The test program's own fsync, fdatasync and close (and its writes, watched by a
// probe) come before the C library's for every piece linked into it; they pass every
// call on, except the armed ones.
namespace {

// Guards the strings, the probe and the set. The two atomics can also be read without it.
std::mutex armedLock;
std::string armedFolder;
std::string armedCall;
std::atomic<int> failedCount{0};
std::string probedFolder;
std::function<void(const QString&)> probe;
std::set<std::string> probedFiles;
std::atomic<bool> probeSet{false};
// Per thread, so that writes made by the probe itself do not start it again, while other threads
// are still watched.
thread_local bool probing = false;

// The name of the regular file open as `fd` when it lies below `folder`; empty otherwise.
std::string regularBelow(const std::string& folder, int fd)
{
    struct stat st {};
    if (folder.empty() || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminator, so the extra byte leaves room for one after a result of
    // PATH_MAX bytes.
    char target[PATH_MAX + 1];
    const ssize_t n = ::readlink(link, target, PATH_MAX);
    if (n <= 0)
        return {};
    target[n] = '\0';
    // The folder ends in a slash, so "/tmp/a/" does not match "/tmp/ab/x". The kernel's path has
    // its links resolved, so the folder must be given that way too.
    return std::strncmp(target, folder.c_str(), folder.size()) == 0 ? std::string(target) : std::string();
}

bool armedFor(const char* call, int fd)
{
    std::lock_guard<std::mutex> lock(armedLock);
    if (armedCall != call || armedFolder.empty())
        return false;
    return !regularBelow(armedFolder, fd).empty();
}

// Runs the probe, when one is set, on the file open as `fd` about to be written, the
// first time that file is.
void probeBeforeWrite(int fd)
{
    if (probing || !probeSet)
        return;
    std::function<void(const QString&)> run;
    std::string file;
    {
        std::lock_guard<std::mutex> lock(armedLock);
        if (!probe || probedFolder.empty())
            return;
        // The name is recorded before the probe runs, so a second write to the same path finds it
        // in the set and returns.
        file = regularBelow(probedFolder, fd);
        if (file.empty() || !probedFiles.insert(file).second)
            return;
        // Copied to be run after the lock is released: a probe that closes a file comes back
        // through armedFor, which takes this same non-recursive mutex.
        run = probe;
    }
    probing = true;
    run(QFile::decodeName(QByteArray::fromStdString(file)));
    probing = false;
}

template <typename Fn>
Fn next(const char* name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (armedFor("fsync", fd)) {
        ++failedCount;
        errno = EIO;
        return -1;
    }
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    if (armedFor("fdatasync", fd)) {
        ++failedCount;
        errno = EIO;
        return -1;
    }
    return real(fd);
}

extern "C" ssize_t write(int fd, const void* data, size_t count)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    probeBeforeWrite(fd);
    return real(fd, data, count);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    probeBeforeWrite(fd);
    return real(fd, data, count, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t count, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    probeBeforeWrite(fd);
    return real(fd, data, count, offset);
}

extern "C" int ftruncate(int fd, off_t length)
{
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    probeBeforeWrite(fd);
    return real(fd, length);
}

extern "C" int ftruncate64(int fd, off64_t length)
{
    static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
    probeBeforeWrite(fd);
    return real(fd, length);
}

extern "C" ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t count,
                                   unsigned int flags)
{
    static const auto real = next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
    // Only the receiving file counts as written.
    probeBeforeWrite(out);
    return real(in, inOffset, out, outOffset, count, flags);
}

extern "C" int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    if (armedFor("close", fd)) {
        ++failedCount;
        // Closed after the path check, which needs the descriptor open, and before errno is set,
        // which the real call could change.
        real(fd);
        errno = EIO;
        return -1;
    }
    return real(fd);
}

namespace testenv {

FailingCalls::FailingCalls(const QString& folder, const char* call)
{
    std::lock_guard<std::mutex> lock(armedLock);
    // With the slash added this is never empty while armed; empty means disarmed.
    armedFolder = QFile::encodeName(folder).toStdString() + "/";
    armedCall = call;
    failedCount = 0;
}

FailingCalls::~FailingCalls()
{
    std::lock_guard<std::mutex> lock(armedLock);
    armedFolder.clear();
    armedCall.clear();
}

int FailingCalls::failed() const
{
    return failedCount;
}

WhileWriting::WhileWriting(const QString& folder, std::function<void(const QString& file)> run)
{
    std::lock_guard<std::mutex> lock(armedLock);
    probedFolder = QFile::encodeName(folder).toStdString() + "/";
    probe = std::move(run);
    probedFiles.clear();
    probeSet = true;
}

WhileWriting::~WhileWriting()
{
    std::lock_guard<std::mutex> lock(armedLock);
    probeSet = false;
    probedFolder.clear();
    probe = nullptr;
    probedFiles.clear();
}

} // namespace testenv
