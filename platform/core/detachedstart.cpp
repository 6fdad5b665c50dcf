/*
 * Launches a program through two forks, so that the caller neither waits for it nor has to reap
 * it. The first child opens a new session, forks the process that will run the program, and exits
 * at once. That second process cleans up its descriptors and signals before exec. One
 * close-on-exec pipe ties the three together: it carries the process id and any exec error back,
 * and its closing without an error tells the caller that the program runs.
 */
#include "platform/core/detachedstart.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Closes every descriptor from `first` on but `keep`. Runs between fork and exec:
// no allocation, no locks.
void closeDescriptorsFrom(int first, int keep)
{
#ifdef SYS_close_range
    // With `keep` inside the range, the descriptors on each side of it go separately: first 3 and
    // keep 5 close 3 to 4, then 6 upwards. When `keep` equals `first` the lower range is empty and
    // is skipped.
    if (keep < first) {
        if (::syscall(SYS_close_range, unsigned(first), ~0U, 0) == 0)
            return;
    } else if ((keep == first || ::syscall(SYS_close_range, unsigned(first), unsigned(keep - 1), 0) == 0)
               && ::syscall(SYS_close_range, unsigned(keep + 1), ~0U, 0) == 0) {
        return;
    }
#endif
    // Reached when the range call is not available or fails; descriptors already closed only make
    // close fail harmlessly.
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (int fd = first; fd < (most > 0 ? most : 65536); ++fd) {
        if (fd != keep)
            ::close(fd);
    }
}

// False also when the pipe ends before `size` bytes have come, which the caller uses as a signal.
bool readAll(int fd, void* buffer, size_t size)
{
    auto* at = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= size_t(got);
    }
    return true;
}

void writeAll(int fd, const void* buffer, size_t size)
{
    const auto* at = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        at += put;
        size -= size_t(put);
    }
}

} // namespace

bool startDetachedClean(const QString& program, const QStringList& arguments, bool quiet, qint64* pid,
                        QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Everything the child needs is made before the fork; a bare name is looked
    // up on the search path here.
    const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return fail(QStringLiteral("%1 was not found").arg(program));
    const QByteArray path = QFile::encodeName(found);
    std::vector<QByteArray> words{path};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    // These pointers lead into the buffers of `words`, which must stay unchanged until exec.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The grandchild's id, then (only when exec fails) its errno, come back through
    // a pipe that exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const pid_t middle = ::fork();
    if (middle < 0) {
        // Kept first, since close may overwrite errno.
        const int why = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(QString::fromLocal8Bit(std::strerror(why)));
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t child = ::fork();
        // Taken in the middle process and also when the fork failed; the id sent is then -1, which
        // the caller rejects.
        if (child != 0) {
            const qint64 id = child;
            writeAll(report[1], &id, sizeof id);
            ::_exit(child < 0 ? 1 : 0);
        }
        if (quiet) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
        }
        // The pipe's write end stays open to report a failed exec.
        closeDescriptorsFrom(3, report[1]);
        // A program starts with the signals as a fresh process has them.
        sigset_t none;
        // Blocked and ignored signals would otherwise carry over through exec.
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal = 1; signal < NSIG; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP)
                ::signal(signal, SIG_DFL);
        }
        ::execve(argv[0], argv.data(), environ);
        const int why = errno;
        writeAll(report[1], &why, sizeof why);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    // Reaps the middle process, so no zombie is left.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    qint64 id = -1;
    const bool forked = readAll(report[0], &id, sizeof id) && id > 0;
    int why = 0;
    // Waits until exec or exit closes the last write end, so this process must have closed its
    // own. End of file gives false: exec succeeded.
    const bool failed = readAll(report[0], &why, sizeof why);
    ::close(report[0]);
    if (!forked)
        return fail(QStringLiteral("the process could not be made"));
    if (failed)
        return fail(QString::fromLocal8Bit(std::strerror(why)));
    if (pid)
        *pid = id;
    return true;
}

} // namespace platform
