// A program of the suite started as a new user starts it on the test's desktop, and
// ended with the window manager the test started for it.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace desktopprogram {

// The environment of a fresh user: the suite root at `suiteRoot`, home, settings and
// data folders of its own below `folder`, the program on the X server, and the web
// engine with neither sandbox nor GPU and nothing fetched in the background.
inline QProcessEnvironment environment(const QTemporaryDir& folder, const QString& suiteRoot)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), suiteRoot);
    env.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               QStringLiteral("--no-sandbox --disable-gpu --disable-background-networking"));
    return env;
}

// `program` readied to start in `folder` with `env`, what it says passed on as `channels` says.
inline void prepare(QProcess& program, const QProcessEnvironment& env, const QTemporaryDir& folder,
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
{
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    program.setProcessChannelMode(channels);
}

// Ends `program` if it still runs, giving it `waitMs` to go.
inline void endProgram(QProcess& program, int waitMs = 10000)
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(waitMs);
    }
}

// Ends the window manager, when one was started.
inline void endWindowManager(const std::unique_ptr<QProcess>& openbox)
{
    if (openbox) {
        openbox->terminate();
        openbox->waitForFinished(5000);
    }
}

} // namespace desktopprogram
