// A library preloaded into the suite's processes while tests run: it notes every file
// a process opens for writing or reading, renames, links, cuts short or removes, whose
// rights, owner, attributes or times it changes, or that it makes as a pipe or node, and
// every program it starts, each with the calling stack, in the log named by
// VELMORA_FILE_AUDIT (one line a call). scripts/check_file_audit.py then tells from the
// stacks which code made each call; a call on a thread is noted with the stack that
// started the thread, or handed the task it runs to a thread pool, too. Only calls on
// names below VELMORA_FILE_AUDIT_ROOT are noted. Each call is passed on unchanged (a task
// handed to a Qt thread pool is run inside a task of Qt's own making that notes who
// handed it over).

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <utime.h>
#include <unistd.h>

namespace {

thread_local bool inside = false;

template <typename Fn>
Fn real(const char* name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

struct Guard {
    bool was;
    Guard() : was(inside) { inside = true; }
    ~Guard() { inside = was; }
};

const char* root()
{
    static const char* value = ::getenv("VELMORA_FILE_AUDIT_ROOT");
    return value;
}

// The name as an absolute path: relative names joined to the folder they are looked up in.
bool absolute(int dirfd, const char* path, char* out, size_t size)
{
    if (!path)
        return false;
    if (path[0] == '/') {
        std::snprintf(out, size, "%s", path);
        return true;
    }
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!::getcwd(base, sizeof base))
            return false;
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = ::readlink(link, base, sizeof base - 1);
        if (n <= 0)
            return false;
        base[n] = '\0';
    }
    if (path[0] == '\0')
        std::snprintf(out, size, "%s", base);
    else
        std::snprintf(out, size, "%s/%s", base, path);
    return true;
}

// A descriptor's name in /proc (or /dev/fd) as the file it names: a file opened again
// through it is that file, wherever it is.
void throughDescriptorName(char* out, size_t size)
{
    if (std::strncmp(out, "/proc/", 6) != 0 && std::strncmp(out, "/dev/fd/", 8) != 0)
        return;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(out, target, sizeof target - 1);
    if (n <= 0)
        return;
    target[n] = '\0';
    if (target[0] == '/')
        std::snprintf(out, size, "%s", target);
}

bool watched(const char* path)
{
    const char* r = root();
    if (!r || !*r || !path)
        return false;
    const size_t n = std::strlen(r);
    return std::strncmp(path, r, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

// The parent of the process `pid`, from the system's table; 0 when unknown.
// A process's parent and the moment it started (clock ticks after boot): a process
// number is used again once its process is gone, so a process is told by both.
struct Incarnation {
    int parent = 0;
    unsigned long long start = 0;
};

Incarnation incarnationOf(int pid)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/stat", pid);
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, name, O_RDONLY | O_CLOEXEC));
    if (fd < 0)
        return {};
    char text[1024];
    const long n = ::syscall(SYS_read, fd, text, sizeof text - 1);
    ::syscall(SYS_close, fd);
    if (n <= 0)
        return {};
    text[n] = '\0';
    // "pid (name) state ppid ... starttime ...": the name may hold spaces and parentheses.
    const char* end = std::strrchr(text, ')');
    Incarnation result;
    if (!end
        || std::sscanf(end + 1,
                       " %*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                       &result.parent, &result.start)
               != 2)
        return {};
    return result;
}

// The stack of the code that started the work this thread runs (a new thread's starter,
// or the code that handed a task to a thread pool), then its own starters', each after
// "@;": set on the thread while that work runs, so that a call with no frame of the
// suite's code on its own stack is told by the code that asked for it.
thread_local const char* startedBy = nullptr;
constexpr size_t kStartedByLimit = 6000;

// The calling stack as "module+0xoffset;" items, from `at` in `line` up to `limit`.
int putFrames(char* line, int at, int limit)
{
    void* frames[48];
    const int count = ::backtrace(frames, 48);
    for (int i = 1; i < count && at < limit; ++i) {
        Dl_info info {};
        if (::dladdr(frames[i], &info) && info.dli_fname) {
            // The address of the call, one byte back from where it returns to.
            const auto offset = reinterpret_cast<char*>(frames[i]) - reinterpret_cast<char*>(info.dli_fbase) - 1;
            // The program itself is named as it was started (a bare name, say): by its file.
            const char* module = info.dli_fname;
            char self[PATH_MAX] = "";
            if (module[0] != '/') {
                const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
                self[n > 0 ? n : 0] = '\0';
                module = self;
            }
            at += std::snprintf(line + at, size_t(limit + 600 - at), "%s+0x%lx;", module, long(offset));
        }
    }
    return at;
}

// This stack and its own starters' (see startedBy), for work it starts elsewhere: a new
// string, or null where nothing is noted.
char* startedHere()
{
    if (inside || !::getenv("VELMORA_FILE_AUDIT"))
        return nullptr;
    Guard guard;
    char* text = static_cast<char*>(std::malloc(kStartedByLimit + 700));
    if (!text)
        return nullptr;
    int at = putFrames(text, 0, int(kStartedByLimit) / 2);
    if (startedBy)
        at += std::snprintf(text + at, kStartedByLimit + 700 - size_t(at), "@;%.*s", int(kStartedByLimit / 2), startedBy);
    // Never cut inside an item: the rest after the last whole one goes.
    if (char* last = std::strrchr(text, ';'))
        last[1] = '\0';
    return text;
}

void note(const char* op, int dirfd, const char* path, long flags, const char* path2 = nullptr, int dirfd2 = AT_FDCWD)
{
    if (inside)
        return;
    Guard guard;
    const char* log = ::getenv("VELMORA_FILE_AUDIT");
    if (!log || !*log)
        return;
    char where[PATH_MAX + 2];
    char where2[PATH_MAX + 2] = "";
    if (!absolute(dirfd, path, where, sizeof where))
        return;
    if (path2 && !absolute(dirfd2, path2, where2, sizeof where2))
        return;
    throughDescriptorName(where, sizeof where);
    if (path2)
        throughDescriptorName(where2, sizeof where2);
    if (!watched(where) && !(path2 && watched(where2)) && std::strcmp(op, "exec") != 0 && std::strcmp(op, "spawn") != 0)
        return;
    char line[16384];
    const int self = int(::getpid());
    Incarnation parent = incarnationOf(int(::getppid()));
    int at = std::snprintf(line, sizeof line, "%d.%llu\t%d.%llu", self, incarnationOf(self).start,
                           int(::getppid()), parent.start);
    // The parent's own parents too: a program that does not go through the C library (a
    // compiler linked statically) notes nothing, and its children are told by who started it.
    for (int depth = 0; parent.parent > 1 && depth < 8; ++depth) {
        const int number = parent.parent;
        parent = incarnationOf(number);
        if (parent.start == 0)
            break;
        at += std::snprintf(line + at, sizeof line - size_t(at), ",%d.%llu", number, parent.start);
    }
    at += std::snprintf(line + at, sizeof line - size_t(at), "\t%s\t%s\t%s\t%ld\t", op, where, where2, flags);
    at = putFrames(line, at, int(sizeof line) - int(kStartedByLimit) - 1600);
    // The code that started this thread's work, for a thread with none of the suite's
    // code on its own stack (a library function handed to a pool or a new thread).
    if (startedBy)
        at += std::snprintf(line + at, sizeof line - size_t(at), "@;%s", startedBy);
    // A new process's own start, so that its calls are told by this very stack.
    if (std::strcmp(op, "spawn") == 0 && flags < 0)
        at += std::snprintf(line + at, sizeof line - size_t(at), "\t%ld.%llu", -flags,
                            incarnationOf(int(-flags)).start);
    at += std::snprintf(line + at, sizeof line - size_t(at), "\n");
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (fd < 0)
        return;
    (void)::syscall(SYS_write, fd, line, size_t(at));
    ::syscall(SYS_close, fd);
}

bool writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// Reads are noted for regular files only (not folders, pipes or devices looked at).
void noteOpen(int fd, int dirfd, const char* path, int flags)
{
    if (fd < 0 || inside)
        return;
    // A name opened only to hold its file or folder (O_PATH) gives no way to its bytes.
    if ((flags & O_PATH) == O_PATH)
        return;
    if (writes(flags)) {
        note("write", dirfd, path, flags);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        note("read", dirfd, path, flags);
}

int modeFlags(const char* mode)
{
    if (!mode)
        return 0;
    if (std::strchr(mode, '+'))
        return O_RDWR;
    if (mode[0] == 'w' || mode[0] == 'a')
        return O_WRONLY;
    return O_RDONLY;
}

} // namespace

extern "C" {

#define VA_MODE(flags)                                                                                                 \
    mode_t mode = 0;                                                                                                   \
    if ((flags) & O_CREAT || ((flags) & O_TMPFILE) == O_TMPFILE) {                                                     \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        mode = va_arg(args, mode_t);                                                                                   \
        va_end(args);                                                                                                  \
    }

int open(const char* path, int flags, ...)
{
    VA_MODE(flags)
    static const auto next = real<int (*)(const char*, int, ...)>("open");
    const int fd = next(path, flags, mode);
    noteOpen(fd, AT_FDCWD, path, flags);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    VA_MODE(flags)
    static const auto next = real<int (*)(const char*, int, ...)>("open64");
    const int fd = next(path, flags, mode);
    noteOpen(fd, AT_FDCWD, path, flags);
    return fd;
}

int openat(int dirfd, const char* path, int flags, ...)
{
    VA_MODE(flags)
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    const int fd = next(dirfd, path, flags, mode);
    noteOpen(fd, dirfd, path, flags);
    return fd;
}

// The checked openers a fortified build calls in place of open and openat.
int __open_2(const char* path, int flags)
{
    static const auto next = real<int (*)(const char*, int)>("__open_2");
    const int fd = next(path, flags);
    noteOpen(fd, AT_FDCWD, path, flags);
    return fd;
}

int __open64_2(const char* path, int flags)
{
    static const auto next = real<int (*)(const char*, int)>("__open64_2");
    const int fd = next(path, flags);
    noteOpen(fd, AT_FDCWD, path, flags);
    return fd;
}

int __openat_2(int dirfd, const char* path, int flags)
{
    static const auto next = real<int (*)(int, const char*, int)>("__openat_2");
    const int fd = next(dirfd, path, flags);
    noteOpen(fd, dirfd, path, flags);
    return fd;
}

int __openat64_2(int dirfd, const char* path, int flags)
{
    static const auto next = real<int (*)(int, const char*, int)>("__openat64_2");
    const int fd = next(dirfd, path, flags);
    noteOpen(fd, dirfd, path, flags);
    return fd;
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    VA_MODE(flags)
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat64");
    const int fd = next(dirfd, path, flags, mode);
    noteOpen(fd, dirfd, path, flags);
    return fd;
}

int creat(const char* path, mode_t mode)
{
    static const auto next = real<int (*)(const char*, mode_t)>("creat");
    const int fd = next(path, mode);
    noteOpen(fd, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC);
    return fd;
}

int creat64(const char* path, mode_t mode)
{
    static const auto next = real<int (*)(const char*, mode_t)>("creat64");
    const int fd = next(path, mode);
    noteOpen(fd, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC);
    return fd;
}

FILE* fopen(const char* path, const char* mode)
{
    static const auto next = real<FILE* (*)(const char*, const char*)>("fopen");
    FILE* f = next(path, mode);
    if (f)
        noteOpen(::fileno(f), AT_FDCWD, path, modeFlags(mode));
    return f;
}

FILE* fopen64(const char* path, const char* mode)
{
    static const auto next = real<FILE* (*)(const char*, const char*)>("fopen64");
    FILE* f = next(path, mode);
    if (f)
        noteOpen(::fileno(f), AT_FDCWD, path, modeFlags(mode));
    return f;
}

FILE* freopen(const char* path, const char* mode, FILE* stream)
{
    static const auto next = real<FILE* (*)(const char*, const char*, FILE*)>("freopen");
    FILE* f = next(path, mode, stream);
    if (f && path)
        noteOpen(::fileno(f), AT_FDCWD, path, modeFlags(mode));
    return f;
}

int rename(const char* from, const char* to)
{
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    const int r = next(from, to);
    if (r == 0)
        note("rename", AT_FDCWD, to, 0, from);
    return r;
}

int renameat(int fromfd, const char* from, int tofd, const char* to)
{
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    const int r = next(fromfd, from, tofd, to);
    if (r == 0)
        note("rename", tofd, to, 0, from, fromfd);
    return r;
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned int flags)
{
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int r = next(fromfd, from, tofd, to, flags);
    if (r == 0)
        note("rename", tofd, to, long(flags), from, fromfd);
    return r;
}

int link(const char* from, const char* to)
{
    static const auto next = real<int (*)(const char*, const char*)>("link");
    const int r = next(from, to);
    if (r == 0)
        note("link", AT_FDCWD, to, 0, from);
    return r;
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags)
{
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int r = next(fromfd, from, tofd, to, flags);
    if (r == 0 && from)
        note("link", tofd, to, flags, from, fromfd);
    return r;
}

int symlink(const char* target, const char* path)
{
    static const auto next = real<int (*)(const char*, const char*)>("symlink");
    const int r = next(target, path);
    if (r == 0)
        note("link", AT_FDCWD, path, 0);
    return r;
}

int symlinkat(const char* target, int dirfd, const char* path)
{
    static const auto next = real<int (*)(const char*, int, const char*)>("symlinkat");
    const int r = next(target, dirfd, path);
    if (r == 0)
        note("link", dirfd, path, 0);
    return r;
}

int unlink(const char* path)
{
    static const auto next = real<int (*)(const char*)>("unlink");
    const int r = next(path);
    if (r == 0)
        note("unlink", AT_FDCWD, path, 0);
    return r;
}

int unlinkat(int dirfd, const char* path, int flags)
{
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    const int r = next(dirfd, path, flags);
    if (r == 0)
        note((flags & AT_REMOVEDIR) ? "rmdir" : "unlink", dirfd, path, flags);
    return r;
}

int rmdir(const char* path)
{
    static const auto next = real<int (*)(const char*)>("rmdir");
    const int r = next(path);
    if (r == 0)
        note("rmdir", AT_FDCWD, path, 0);
    return r;
}

int mkdir(const char* path, mode_t mode)
{
    static const auto next = real<int (*)(const char*, mode_t)>("mkdir");
    const int r = next(path, mode);
    if (r == 0)
        note("mkdir", AT_FDCWD, path, long(mode));
    return r;
}

// A change of a name's rights, owner or attributes: a write of the file (it decides who
// may read it). A folder's are free, as its making is: what goes into it is what counts.
static void noteRights(int dirfd, const char* path, int flags)
{
    struct stat st {};
    const bool folder = ::fstatat(dirfd, path, &st, flags & AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    note(folder ? "mkdir" : "write", dirfd, path, 0);
}

// The same of the file open as `fd`, told by its name in /proc.
static void noteRightsOf(int fd)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    noteRights(AT_FDCWD, name, 0);
}

int fchmod(int fd, mode_t mode)
{
    static const auto next = real<int (*)(int, mode_t)>("fchmod");
    const int r = next(fd, mode);
    if (r == 0)
        noteRightsOf(fd);
    return r;
}

int fchown(int fd, uid_t owner, gid_t group)
{
    static const auto next = real<int (*)(int, uid_t, gid_t)>("fchown");
    const int r = next(fd, owner, group);
    if (r == 0)
        noteRightsOf(fd);
    return r;
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    static const auto next = real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    const int r = next(fd, name, value, size, flags);
    if (r == 0)
        noteRightsOf(fd);
    return r;
}

int fremovexattr(int fd, const char* name)
{
    static const auto next = real<int (*)(int, const char*)>("fremovexattr");
    const int r = next(fd, name);
    if (r == 0)
        noteRightsOf(fd);
    return r;
}

// A change of a file's times: it hides when the file was last written, as a write does.
int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags)
{
    static const auto next = real<int (*)(int, const char*, const struct timespec*, int)>("utimensat");
    const int r = next(dirfd, path, times, flags);
    if (r == 0) {
        if (path)
            noteRights(dirfd, path, flags);
        else
            noteRightsOf(dirfd);
    }
    return r;
}

int futimens(int fd, const struct timespec times[2])
{
    static const auto next = real<int (*)(int, const struct timespec*)>("futimens");
    const int r = next(fd, times);
    if (r == 0)
        noteRightsOf(fd);
    return r;
}

int utimes(const char* path, const struct timeval times[2])
{
    static const auto next = real<int (*)(const char*, const struct timeval*)>("utimes");
    const int r = next(path, times);
    if (r == 0)
        noteRights(AT_FDCWD, path, 0);
    return r;
}

int lutimes(const char* path, const struct timeval times[2])
{
    static const auto next = real<int (*)(const char*, const struct timeval*)>("lutimes");
    const int r = next(path, times);
    if (r == 0)
        noteRights(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
    return r;
}

int futimes(int fd, const struct timeval times[2])
{
    static const auto next = real<int (*)(int, const struct timeval*)>("futimes");
    const int r = next(fd, times);
    if (r == 0)
        noteRightsOf(fd);
    return r;
}

int utime(const char* path, const struct utimbuf* times)
{
    static const auto next = real<int (*)(const char*, const struct utimbuf*)>("utime");
    const int r = next(path, times);
    if (r == 0)
        noteRights(AT_FDCWD, path, 0);
    return r;
}

// A pipe or a node made under a name: a file of the folder, made around the writer.
int mkfifoat(int dirfd, const char* path, mode_t mode)
{
    static const auto next = real<int (*)(int, const char*, mode_t)>("mkfifoat");
    const int r = next(dirfd, path, mode);
    if (r == 0)
        note("write", dirfd, path, O_CREAT);
    return r;
}

int mkfifo(const char* path, mode_t mode)
{
    static const auto next = real<int (*)(const char*, mode_t)>("mkfifo");
    const int r = next(path, mode);
    if (r == 0)
        note("write", AT_FDCWD, path, O_CREAT);
    return r;
}

int mknodat(int dirfd, const char* path, mode_t mode, dev_t device)
{
    static const auto next = real<int (*)(int, const char*, mode_t, dev_t)>("mknodat");
    const int r = next(dirfd, path, mode, device);
    if (r == 0)
        note("write", dirfd, path, O_CREAT);
    return r;
}

int mknod(const char* path, mode_t mode, dev_t device)
{
    static const auto next = real<int (*)(const char*, mode_t, dev_t)>("mknod");
    const int r = next(path, mode, device);
    if (r == 0)
        note("write", AT_FDCWD, path, O_CREAT);
    return r;
}

int chmod(const char* path, mode_t mode)
{
    static const auto next = real<int (*)(const char*, mode_t)>("chmod");
    const int r = next(path, mode);
    if (r == 0)
        noteRights(AT_FDCWD, path, 0);
    return r;
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags)
{
    static const auto next = real<int (*)(int, const char*, mode_t, int)>("fchmodat");
    const int r = next(dirfd, path, mode, flags);
    if (r == 0)
        noteRights(dirfd, path, flags);
    return r;
}

int chown(const char* path, uid_t owner, gid_t group)
{
    static const auto next = real<int (*)(const char*, uid_t, gid_t)>("chown");
    const int r = next(path, owner, group);
    if (r == 0)
        noteRights(AT_FDCWD, path, 0);
    return r;
}

int lchown(const char* path, uid_t owner, gid_t group)
{
    static const auto next = real<int (*)(const char*, uid_t, gid_t)>("lchown");
    const int r = next(path, owner, group);
    if (r == 0)
        noteRights(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
    return r;
}

int fchownat(int dirfd, const char* path, uid_t owner, gid_t group, int flags)
{
    static const auto next = real<int (*)(int, const char*, uid_t, gid_t, int)>("fchownat");
    const int r = next(dirfd, path, owner, group, flags);
    if (r == 0)
        noteRights(dirfd, path, flags);
    return r;
}

int setxattr(const char* path, const char* name, const void* value, size_t size, int flags)
{
    static const auto next = real<int (*)(const char*, const char*, const void*, size_t, int)>("setxattr");
    const int r = next(path, name, value, size, flags);
    if (r == 0)
        noteRights(AT_FDCWD, path, 0);
    return r;
}

int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags)
{
    static const auto next = real<int (*)(const char*, const char*, const void*, size_t, int)>("lsetxattr");
    const int r = next(path, name, value, size, flags);
    if (r == 0)
        noteRights(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
    return r;
}

int removexattr(const char* path, const char* name)
{
    static const auto next = real<int (*)(const char*, const char*)>("removexattr");
    const int r = next(path, name);
    if (r == 0)
        noteRights(AT_FDCWD, path, 0);
    return r;
}

int lremovexattr(const char* path, const char* name)
{
    static const auto next = real<int (*)(const char*, const char*)>("lremovexattr");
    const int r = next(path, name);
    if (r == 0)
        noteRights(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
    return r;
}

// A file made under a name of its own making: the C library opens it without calling
// open through its table, so it is noted here.
int mkstemp(char* pattern)
{
    static const auto next = real<int (*)(char*)>("mkstemp");
    const int fd = next(pattern);
    if (fd >= 0)
        note("write", AT_FDCWD, pattern, O_CREAT);
    return fd;
}

int mkostemp(char* pattern, int flags)
{
    static const auto next = real<int (*)(char*, int)>("mkostemp");
    const int fd = next(pattern, flags);
    if (fd >= 0)
        note("write", AT_FDCWD, pattern, O_CREAT | flags);
    return fd;
}

int mkstemps(char* pattern, int suffix)
{
    static const auto next = real<int (*)(char*, int)>("mkstemps");
    const int fd = next(pattern, suffix);
    if (fd >= 0)
        note("write", AT_FDCWD, pattern, O_CREAT);
    return fd;
}

int mkostemps(char* pattern, int suffix, int flags)
{
    static const auto next = real<int (*)(char*, int, int)>("mkostemps");
    const int fd = next(pattern, suffix, flags);
    if (fd >= 0)
        note("write", AT_FDCWD, pattern, O_CREAT | flags);
    return fd;
}

// A folder made under a name of its own making (the writer's folders for one task):
// the C library makes it without calling mkdir through its table, so it is noted here.
char* mkdtemp(char* pattern)
{
    static const auto next = real<char* (*)(char*)>("mkdtemp");
    char* r = next(pattern);
    if (r)
        note("mkdir", AT_FDCWD, r, 0700);
    return r;
}

int truncate(const char* path, off_t length)
{
    static const auto next = real<int (*)(const char*, off_t)>("truncate");
    const int r = next(path, length);
    if (r == 0)
        note("write", AT_FDCWD, path, O_TRUNC);
    return r;
}

int truncate64(const char* path, off64_t length)
{
    static const auto next = real<int (*)(const char*, off64_t)>("truncate64");
    const int r = next(path, length);
    if (r == 0)
        note("write", AT_FDCWD, path, O_TRUNC);
    return r;
}

// A program started: the stack that started it stands for the program's own calls
// where the program has no code of the suite (a copy tool, a shell).
int execve(const char* path, char* const argv[], char* const envp[])
{
    static const auto next = real<int (*)(const char*, char* const[], char* const[])>("execve");
    note("exec", AT_FDCWD, path, 0);
    return next(path, argv, envp);
}

int execvp(const char* file, char* const argv[])
{
    static const auto next = real<int (*)(const char*, char* const[])>("execvp");
    note("exec", AT_FDCWD, file, 0);
    return next(file, argv);
}

int execv(const char* path, char* const argv[])
{
    static const auto next = real<int (*)(const char*, char* const[])>("execv");
    note("exec", AT_FDCWD, path, 0);
    return next(path, argv);
}

// A file a started program's stream is sent into is opened by the C library in the new
// process, out of reach of the wrappers above: it is noted where the code asks for it, with
// that code's stack (a name that is no regular file read is no read).
int posix_spawn_file_actions_addopen(void* actions, int fd, const char* path, int flags, mode_t mode)
{
    static const auto next = real<int (*)(void*, int, const char*, int, mode_t)>("posix_spawn_file_actions_addopen");
    const int r = next(actions, fd, path, flags, mode);
    if (r == 0 && !inside && (flags & O_PATH) != O_PATH) {
        struct stat st {};
        if (writes(flags))
            note("write", AT_FDCWD, path, flags);
        else if (::stat(path, &st) == 0 && S_ISREG(st.st_mode))
            note("read", AT_FDCWD, path, flags);
    }
    return r;
}

int posix_spawn(pid_t* pid, const char* path, const void* actions, const void* attr, char* const argv[],
                char* const envp[])
{
    static const auto next =
        real<int (*)(pid_t*, const char*, const void*, const void*, char* const[], char* const[])>("posix_spawn");
    const int r = next(pid, path, actions, attr, argv, envp);
    if (r == 0 && pid)
        note("spawn", AT_FDCWD, path, -long(*pid));
    return r;
}

int posix_spawnp(pid_t* pid, const char* file, const void* actions, const void* attr, char* const argv[],
                 char* const envp[])
{
    static const auto next =
        real<int (*)(pid_t*, const char*, const void*, const void*, char* const[], char* const[])>("posix_spawnp");
    const int r = next(pid, file, actions, attr, argv, envp);
    if (r == 0 && pid)
        note("spawn", AT_FDCWD, file, -long(*pid));
    return r;
}

// A new process made by the program: the stack that made it stands for the calls of
// the program the new process starts (Qt makes its processes by a clone of its own,
// whose child runs on a stack of its own).
pid_t fork()
{
    static const auto next = real<pid_t (*)()>("fork");
    note("spawn", AT_FDCWD, "/", 0);
    const pid_t child = next();
    // Noted again with the new process's number once there is one, so its calls are told
    // by this very stack, whatever other threads start meanwhile.
    if (child > 0)
        note("spawn", AT_FDCWD, "/", -long(child));
    return child;
}

long syscall(long number, ...)
{
    static const auto next = real<long (*)(long, ...)>("syscall");
    va_list args;
    va_start(args, number);
    long a[6];
    for (long& v : a)
        v = va_arg(args, long);
    va_end(args);
    const bool spawns = number == SYS_clone || number == SYS_clone3;
    if (spawns)
        note("spawn", AT_FDCWD, "/", number);
    const long r = next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    if (spawns && r > 0)
        note("spawn", AT_FDCWD, "/", -r);
    // The file calls made through the raw entry, past the C library's wrappers above. (The
    // library's own log is written this way too, from inside a note: not noted again.)
    const auto name = [](long value) { return reinterpret_cast<const char*>(value); };
    if (r >= 0 && !inside) {
        switch (number) {
        case SYS_open:
            noteOpen(int(r), AT_FDCWD, name(a[0]), int(a[1]));
            break;
        case SYS_openat:
            noteOpen(int(r), int(a[0]), name(a[1]), int(a[2]));
            break;
        case SYS_openat2:
            if (a[2])
                noteOpen(int(r), int(a[0]), name(a[1]), int(reinterpret_cast<const open_how*>(a[2])->flags));
            break;
        case SYS_creat:
            noteOpen(int(r), AT_FDCWD, name(a[0]), O_CREAT | O_WRONLY | O_TRUNC);
            break;
        case SYS_rename:
            note("rename", AT_FDCWD, name(a[1]), 0, name(a[0]));
            break;
        case SYS_renameat:
        case SYS_renameat2:
            note("rename", int(a[2]), name(a[3]), number == SYS_renameat2 ? a[4] : 0, name(a[1]), int(a[0]));
            break;
        case SYS_unlink:
            note("unlink", AT_FDCWD, name(a[0]), 0);
            break;
        case SYS_unlinkat:
            note((a[2] & AT_REMOVEDIR) ? "rmdir" : "unlink", int(a[0]), name(a[1]), a[2]);
            break;
        case SYS_link:
            note("link", AT_FDCWD, name(a[1]), 0, name(a[0]));
            break;
        case SYS_linkat:
            note("link", int(a[2]), name(a[3]), a[4], name(a[1]), int(a[0]));
            break;
        case SYS_truncate:
            note("write", AT_FDCWD, name(a[0]), O_TRUNC);
            break;
        case SYS_chmod:
            noteRights(AT_FDCWD, name(a[0]), 0);
            break;
        case SYS_fchmodat:
            noteRights(int(a[0]), name(a[1]), 0);
            break;
        case SYS_setxattr:
            noteRights(AT_FDCWD, name(a[0]), 0);
            break;
        case SYS_fchmod:
        case SYS_fchown:
        case SYS_fsetxattr:
            noteRightsOf(int(a[0]));
            break;
        case SYS_utimensat:
            if (a[1])
                noteRights(int(a[0]), name(a[1]), int(a[3]));
            else
                noteRightsOf(int(a[0]));
            break;
        case SYS_mknod:
            note("write", AT_FDCWD, name(a[0]), O_CREAT);
            break;
        case SYS_mknodat:
            note("write", int(a[0]), name(a[1]), O_CREAT);
            break;
        default:
            break;
        }
    }
    return r;
}

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    static const auto next = real<int (*)(int (*)(void*), void*, int, void*, ...)>("clone");
    va_list args;
    va_start(args, arg);
    void* parentTid = va_arg(args, void*);
    void* tls = va_arg(args, void*);
    void* childTid = va_arg(args, void*);
    va_end(args);
    // Threads are no new processes.
    if (!(flags & CLONE_THREAD))
        note("spawn", AT_FDCWD, "/", flags);
    const int child = next(fn, stack, flags, arg, parentTid, tls, childTid);
    if (!(flags & CLONE_THREAD) && child > 0)
        note("spawn", AT_FDCWD, "/", -long(child));
    return child;
}

// A new thread: the stack that started it stands for the calls of the work it runs where
// that work has no code of the suite on its own stack (a library function handed to
// std::thread, std::async or QThread::create). Only a thread its starter asked for
// directly is told so; the check passes over the threads libraries start for themselves.
struct ThreadStart {
    void* (*routine)(void*);
    void* arg;
    char* startedBy;
};

static void* startedThread(void* given)
{
    const ThreadStart start = *static_cast<ThreadStart*>(given);
    std::free(given);
    startedBy = start.startedBy;
    void* result = start.routine(start.arg);
    startedBy = nullptr;
    std::free(start.startedBy);
    return result;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg)
{
    static const auto next = real<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    char* here = startedHere();
    if (!here)
        return next(thread, attr, routine, arg);
    auto* start = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
    if (!start) {
        std::free(here);
        return next(thread, attr, routine, arg);
    }
    *start = ThreadStart{routine, arg, here};
    const int r = next(thread, attr, startedThread, start);
    if (r != 0) {
        std::free(here);
        std::free(start);
    }
    return r;
}

// A shell started for a command line: its child's calls stand for this stack's.
int system(const char* command)
{
    static const auto next = real<int (*)(const char*)>("system");
    note("spawn", AT_FDCWD, "/bin/sh", 0);
    return next(command);
}

} // extern "C"

// Tasks handed to Qt's thread pools (QtConcurrent::run, QThreadPool::start): a pool's
// thread runs the tasks of whoever hands it one, so each task carries the stack that
// handed it over, set on the pool's thread while the task runs. The task is handed on
// wrapped in one of Qt's own (QRunnable::create), which runs it as the pool would have:
// its autoDelete read before it runs, and deleted after where that is set. Declared here
// without Qt's headers: the library is loaded into programs without Qt too, and these are
// only ever called in a program that has it.
class QRunnable;
class QThreadPool {
public:
    void start(QRunnable* runnable, int priority);
    bool tryStart(QRunnable* runnable);
    void start(std::function<void()> functionToRun, int priority);
    bool tryStart(std::function<void()> functionToRun);
    void startOnReservedThread(QRunnable* runnable);
    void startOnReservedThread(std::function<void()> functionToRun);
};

namespace {

// A QRunnable as Qt 6 lays it out: its table's first entries are run(), then the
// destructor and the deleting destructor; autoDelete is the flag after the table.
using RunnableCall = void (*)(QRunnable*);
RunnableCall runnableEntry(QRunnable* r, int slot)
{
    return (*reinterpret_cast<RunnableCall* const*>(r))[slot];
}
bool autoDeletes(QRunnable* r)
{
    return *reinterpret_cast<const bool*>(reinterpret_cast<const char*>(r) + sizeof(void*));
}
void deleteRunnable(QRunnable* r)
{
    runnableEntry(r, 2)(r);
}

// Sets startedBy on the pool's thread while a task runs, as it was before after.
struct RunningFor {
    const char* was;
    explicit RunningFor(const std::shared_ptr<char>& by) : was(startedBy) { startedBy = by.get(); }
    ~RunningFor() { startedBy = was; }
};

std::shared_ptr<char> handedOverHere()
{
    return std::shared_ptr<char>(startedHere(), [](char* text) { std::free(text); });
}

std::function<void()> carrying(std::function<void()> task)
{
    std::shared_ptr<char> by = handedOverHere();
    if (!by)
        return task;
    return [by = std::move(by), task = std::move(task)] {
        const RunningFor running(by);
        task();
    };
}

// The runnable handed on in place of `r`, or `r` itself where nothing is noted.
QRunnable* carrying(QRunnable* r)
{
    static const auto create = real<QRunnable* (*)(std::function<void()>)>("_ZN9QRunnable6createESt8functionIFvvEE");
    std::shared_ptr<char> by = r && create ? handedOverHere() : nullptr;
    if (!by)
        return r;
    QRunnable* wrapped = create([by = std::move(by), r] {
        const RunningFor running(by);
        const bool del = autoDeletes(r);
        runnableEntry(r, 0)(r);
        if (del)
            deleteRunnable(r);
    });
    return wrapped ? wrapped : r;
}

} // namespace

void QThreadPool::start(QRunnable* runnable, int priority)
{
    static const auto next = real<void (*)(QThreadPool*, QRunnable*, int)>("_ZN11QThreadPool5startEP9QRunnablei");
    next(this, carrying(runnable), priority);
}

bool QThreadPool::tryStart(QRunnable* runnable)
{
    static const auto next = real<bool (*)(QThreadPool*, QRunnable*)>("_ZN11QThreadPool8tryStartEP9QRunnable");
    QRunnable* handed = carrying(runnable);
    if (next(this, handed))
        return true;
    // Not taken: the caller keeps its own runnable; the wrapping one goes.
    if (handed != runnable)
        deleteRunnable(handed);
    return false;
}

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    static const auto next =
        real<void (*)(QThreadPool*, std::function<void()>, int)>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    next(this, carrying(std::move(functionToRun)), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    static const auto next =
        real<bool (*)(QThreadPool*, std::function<void()>)>("_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    return next(this, carrying(std::move(functionToRun)));
}

void QThreadPool::startOnReservedThread(QRunnable* runnable)
{
    static const auto next =
        real<void (*)(QThreadPool*, QRunnable*)>("_ZN11QThreadPool21startOnReservedThreadEP9QRunnable");
    next(this, carrying(runnable));
}

void QThreadPool::startOnReservedThread(std::function<void()> functionToRun)
{
    static const auto next = real<void (*)(QThreadPool*, std::function<void()>)>(
        "_ZN11QThreadPool21startOnReservedThreadESt8functionIFvvEE");
    next(this, carrying(std::move(functionToRun)));
}

// The stack walker loads what it needs now, not first in a started child.
__attribute__((constructor)) static void loadStackWalker()
{
    void* frames[2];
    (void)::backtrace(frames, 2);
}
