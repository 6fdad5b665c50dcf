#pragma once

#include <QString>
#include <QStringList>

namespace platform {

struct LaunchResult {
    bool started = false;
    QString error; // why not, in words a user can read
    explicit operator bool() const { return started; }
};

// Starts other programs: always an argument list, never a shell, never a joined
// command string; the caller learns whether the start failed so its own failure
// path can run. Started programs are not waited for.
class Launcher {
public:
    explicit Launcher(QString installFolder);

    [[nodiscard]] QString installFolder() const { return installFolder_; }

    // `program` is an absolute path, or a name looked up in the install folder.
    [[nodiscard]] LaunchResult start(const QString& program, const QStringList& arguments = {}) const;

    // A command line the user stored (a Plugs entry): split with QProcess::splitCommand,
    // `extraArguments` appended whole. A program path with blanks may be quoted or not.
    [[nodiscard]] LaunchResult startCommandLine(const QString& commandLine,
                                                const QStringList& extraArguments = {}) const;

    // Programs that take one path or URL also accept it split over several arguments.
    [[nodiscard]] static QString joinArguments(const QStringList& arguments);

private:
    QString installFolder_;
};

// Whether the shell's "open" verb may take this: http, https, ftp and mailto
// addresses, and existing local files that are not programs. Folders, files with
// the executable bit, and launcher files (desktop entries, scripts, Windows
// programs, installers and the like, by name or content) are refused with a
// reason, like anything else (platform/gui/desktopopen.h does the opening).
[[nodiscard]] LaunchResult launchFailed(const QString& why);
[[nodiscard]] bool isOpenableWithDesktop(const QString& urlOrPath, QString* why = nullptr);

} // namespace platform
