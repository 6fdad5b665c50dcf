// The system's file calls, defined in the test program so that an armed action runs just
// before each is passed on (see interpose.h). Built without large-file renaming, so that
// each name below is the symbol of that name.
#undef _FILE_OFFSET_BITS
#include "interpose.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace swaptest {
namespace {

// One armed action. An entry stays in the list after it has fired or its Between is gone; the two
// flags only take it out of matching.
struct Armed {
    Call call;
    std::string name;
    bool prefix;
    std::function<void()> act;
    int skip = 0;
    bool fired = false;
    bool live = true;
};

// Guards the list and the entries' flags and counts. Being a function-local static, it is built on
// first use, so file calls made during static initialisation find it ready.
std::mutex& lock()
{
    static std::mutex m;
    return m;
}

// Only ever appended to, because each Between finds its entry by index.
std::vector<Armed>& armed()
{
    static std::vector<Armed> all;
    return all;
}

// An action's own calls are passed on untouched.
thread_local bool acting = false;

// Runs at most one action for the call. Only the text after the last slash is compared: "a/b.txt"
// is matched as "b.txt", while "a/b/" leaves an empty name, which does not match "b".
void before(Call call, const char* path)
{
    if (acting || !path)
        return;
    const char* slash = std::strrchr(path, '/');
    const std::string last = slash ? slash + 1 : path;
    std::function<void()> act;
    {
        const std::lock_guard<std::mutex> guard(lock());
        for (Armed& a : armed()) {
            if (!a.live || a.fired || a.call != call)
                continue;
            // A name shorter than the prefix compares unequal, so prefix "tmp" takes "tmp1" but
            // not "tm".
            if (a.prefix ? last.compare(0, a.name.size(), a.name) != 0 : last != a.name)
                continue;
            // With skip 2, the first two matching calls bring it to 1 and then 0, and the third
            // fires. A skipped call still goes on to later entries, so it may count down or fire
            // one of those too.
            if (a.skip > 0) {
                --a.skip;
                continue;
            }
            // Marked under the lock before the action runs, so that no other thread can claim the
            // same entry.
            a.fired = true;
            act = a.act;
            break;
        }
    }
    // Run from a copy after the lock is released: the mutex is not recursive, so an action that
    // creates or queries a Between would otherwise block on itself.
    if (act) {
        acting = true;
        act();
        acting = false;
    }
}

template <typename Fn>
Fn real(const char* name)
{
    // RTLD_NEXT starts the search after this object; an ordinary lookup could return the wrapper
    // itself and recurse without end.
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// Expects flags that passed watchedOpen. O_CREAT decides alone, so opening a file that already
// exists with it still counts as Create.
Call openCall(int flags)
{
    return (flags & O_CREAT) ? Call::Create : Call::OpenWrite;
}

bool watchedOpen(int flags)
{
    return (flags & O_CREAT) || (flags & O_ACCMODE) != O_RDONLY;
}

mode_t modeOf(int flags, va_list args)
{
    // O_TMPFILE shares a bit with O_DIRECTORY, so all its bits are compared; otherwise a plain
    // directory open would read an argument that was never passed.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

Between::Between(Call call, std::string name, std::function<void()> act, bool prefix, int skip)
{
    const std::lock_guard<std::mutex> guard(lock());
    armed().push_back({call, std::move(name), prefix, std::move(act), skip});
    // An index, not a pointer, since a later push_back may move the entries.
    slot_ = int(armed().size()) - 1;
}

Between::~Between()
{
    const std::lock_guard<std::mutex> guard(lock());
    // Erasing the entry would shift the slots held by later Between objects.
    armed()[size_t(slot_)].live = false;
}

bool Between::fired() const
{
    const std::lock_guard<std::mutex> guard(lock());
    return armed()[size_t(slot_)].fired;
}

namespace {
// Zero means no flush is made to fail. These counters are shared by the whole program, so one
// FailingFlush should live at a time.
std::atomic<int> flushError {0};
std::atomic<int> flushesToFail {0};
std::atomic<int> flushesFailed {0};

// Whether the flush just passed on is to fail.
bool failThisFlush()
{
    if (acting || flushError.load() == 0)
        return false;
    // fetch_sub returns the old value, so each failure is claimed by one thread. With a count of
    // 2, the old values 2 and 1 fail; the next call sees 0 and puts back what it took.
    if (flushesToFail.fetch_sub(1) <= 0) {
        flushesToFail.fetch_add(1);
        return false;
    }
    ++flushesFailed;
    errno = flushError.load();
    return true;
}
} // namespace

FailingFlush::FailingFlush(int error, int count)
{
    flushesFailed = 0;
    flushesToFail = count;
    // Set last, since a nonzero error is what switches the failures on.
    flushError = error;
}

FailingFlush::~FailingFlush()
{
    flushError = 0;
    flushesToFail = 0;
}

int FailingFlush::failed() const
{
    return flushesFailed.load();
}

} // namespace swaptest

using swaptest::Call;

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = swaptest::modeOf(flags, args);
    va_end(args);
    if (swaptest::watchedOpen(flags))
        swaptest::before(swaptest::openCall(flags), path);
    // Looked up once, on the first call, and kept.
    static const auto next = swaptest::real<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

// A symbol of its own, which callers built with large-file renaming reach instead of open.
int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = swaptest::modeOf(flags, args);
    va_end(args);
    if (swaptest::watchedOpen(flags))
        swaptest::before(swaptest::openCall(flags), path);
    static const auto next = swaptest::real<int (*)(const char*, int, ...)>("open64");
    return next(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = swaptest::modeOf(flags, args);
    va_end(args);
    // The directory behind dirfd plays no part in the match.
    if (swaptest::watchedOpen(flags))
        swaptest::before(swaptest::openCall(flags), path);
    static const auto next = swaptest::real<int (*)(int, const char*, int, ...)>("openat");
    return next(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = swaptest::modeOf(flags, args);
    va_end(args);
    if (swaptest::watchedOpen(flags))
        swaptest::before(swaptest::openCall(flags), path);
    static const auto next = swaptest::real<int (*)(int, const char*, int, ...)>("openat64");
    return next(dirfd, path, flags, mode);
}

int rename(const char* from, const char* to)
{
    swaptest::before(Call::Rename, to);
    static const auto next = swaptest::real<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to)
{
    swaptest::before(Call::Rename, to);
    static const auto next = swaptest::real<int (*)(int, const char*, int, const char*)>("renameat");
    return next(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned int flags)
{
    swaptest::before(Call::Rename, to);
    static const auto next = swaptest::real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return next(fromfd, from, tofd, to, flags);
}

int unlink(const char* path)
{
    swaptest::before(Call::Remove, path);
    static const auto next = swaptest::real<int (*)(const char*)>("unlink");
    return next(path);
}

int unlinkat(int dirfd, const char* path, int flags)
{
    // Flags are not looked at, so removing a directory through AT_REMOVEDIR is a Remove as well.
    swaptest::before(Call::Remove, path);
    static const auto next = swaptest::real<int (*)(int, const char*, int)>("unlinkat");
    return next(dirfd, path, flags);
}

int fsync(int fd)
{
    static const auto next = swaptest::real<int (*)(int)>("fsync");
    const int result = next(fd);
    // Checked after the real flush, so that errno set for the made-up failure is not overwritten
    // by it.
    return swaptest::failThisFlush() ? -1 : result;
}

int fdatasync(int fd)
{
    static const auto next = swaptest::real<int (*)(int)>("fdatasync");
    const int result = next(fd);
    return swaptest::failThisFlush() ? -1 : result;
}

int rmdir(const char* path)
{
    swaptest::before(Call::Remove, path);
    static const auto next = swaptest::real<int (*)(const char*)>("rmdir");
    return next(path);
}

} // extern "C"
