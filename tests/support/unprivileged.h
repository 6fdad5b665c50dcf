#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

// Makes a folder (a temporary one, directly below the system's temporary folder)
// one that the user of `runUnprivileged` may not write in. As root the folder
// stays root's own with mode 755 (others may only read it and pass through) and
// the step runs as `nobody`; otherwise it is made read-only for its owner too.
// Its rights come back when it goes, so that it can be removed.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path) : path_(std::move(path))
    {
        ::chmod(QFile::encodeName(path_).constData(), ::geteuid() == 0 ? 0755 : 0555);
    }
    ~ReadOnlyFolder() { ::chmod(QFile::encodeName(path_).constData(), 0700); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    QString path_;
};

// Runs `step` in a child process without the test's privileges (as `nobody` when
// the test runs as root) and answers what the step answered. A child that does not
// end within half a minute is stopped, and the answer is false.
inline bool runUnprivileged(const std::function<bool()>& step)
{
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::alarm(30);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(2);
        ::_exit(step() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `step` in this process without the test's privileges and answers what it
// answered: as root, the real and effective user and group become `nobody`'s for the step
// and root's again after it (every thread of the process takes them). For a step
// that starts threads of its own, which a forked child of a process with threads
// cannot do safely.
inline bool runUnprivilegedHere(const std::function<bool()>& step)
{
    if (::geteuid() != 0)
        return step();
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    // Real and effective ids both (access() asks by the real one); the saved ones
    // stay root's, so that they can come back.
    if (::setresgid(gid, gid, 0) != 0)
        return false;
    if (::setresuid(uid, uid, 0) != 0) {
        (void)::setresgid(0, 0, 0);
        return false;
    }
    const bool answer = step();
    const bool restored = ::setresuid(0, 0, 0) == 0 && ::setresgid(0, 0, 0) == 0;
    return answer && restored;
}

} // namespace testenv
