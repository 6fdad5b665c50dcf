// Tamboret started as a user starts it, under a file size limit (`ulimit -f`) smaller
// than the file it opens: the copy fails as a write does, and the program goes on.
#include "tests/shell/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr qint64 kLimit = 1024 * 1024;

TEST(TamboretUnderAFileSizeLimit, AnOpenPastTheLimitFailsAndTheProgramGoesOn)
{
    // Under the runtime file check every process appends to the check's own log, which
    // is past the limit long before the program's first line runs.
    if (qEnvironmentVariableIsSet("VELMORA_FILE_AUDIT"))
        GTEST_SKIP() << "not applicable: the file check's log is a file the limit applies to";
    // An installed library, some megabytes: its working copy passes a limit of one.
    const QString installed = QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6");
    ASSERT_GT(QFileInfo(installed).size(), 2 * 1024 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lib.so"));
    ASSERT_TRUE(QFile::copy(installed, path));
    QDir(dir.path()).mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    program.setProcessEnvironment(env);
    program.setChildProcessModifier([] {
        // As a shell's `ulimit -f 1024` leaves it: the signal at its default.
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_CLOSE_NOWRITE), 0);
    program.start(QStringLiteral(VELMORA_BIN_DIR "/Tamboret"), {path});
    ASSERT_TRUE(program.waitForStarted(10000));
    const qint64 pid = program.processId();
    // The open is over once the program has let the file go (it is read by nothing
    // else) and waits in its event loop again; or the program has ended.
    const auto waiting = [pid] {
        QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
        return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("poll");
    };
    bool closed = false;
    ASSERT_TRUE(waitFor([&] {
        char events[4096];
        while (::read(watch, events, sizeof events) > 0)
            closed = true;
        return program.state() != QProcess::Running || (closed && waiting());
    }));
    EXPECT_EQ(program.state(), QProcess::Running)
        << "ended by signal " << (program.exitStatus() == QProcess::CrashExit ? program.exitCode() : 0);
    program.kill();
    program.waitForFinished(10000);
    // Nothing was written over the file.
    QFile a(installed);
    QFile b(path);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());
}

} // namespace
