#include "tests/writers/failingcalls.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

// The test program's own fsync, fdatasync and close come before the C library's for
// every piece linked into it; they pass every call on, except the armed ones.
namespace {

std::mutex armedLock;
std::string armedFolder;
std::string armedCall;
std::atomic<int> failedCount{0};

bool armedFor(const char* call, int fd)
{
    std::lock_guard<std::mutex> lock(armedLock);
    if (armedCall != call || armedFolder.empty())
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX + 1];
    const ssize_t n = ::readlink(link, target, PATH_MAX);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return std::strncmp(target, armedFolder.c_str(), armedFolder.size()) == 0;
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

extern "C" int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    if (armedFor("close", fd)) {
        ++failedCount;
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

} // namespace testenv
