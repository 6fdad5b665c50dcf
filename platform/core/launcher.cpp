#include "platform/core/launcher.h"

#include "platform/core/detachedstart.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace platform {
namespace {

LaunchResult failed(const QString& why)
{
    return LaunchResult{false, why};
}

// Files the desktop runs rather than shows, even without the executable bit:
// desktop entries, scripts, Windows programs (through an emulator), installers,
// Java archives, AppImages. Judged by the name and by the content, since the
// desktop's handler may go by either.
bool isLauncherFile(const QFileInfo& info)
{
    static const QStringList launcherTypes{
        QStringLiteral("application/x-desktop"),          QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"),   QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),      QStringLiteral("application/x-csh"),
        QStringLiteral("application/x-perl"),             QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),                 QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-msi"),              QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/x-bat"),              QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-java-jnlp-file"),   QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-iso9660-appimage"), QStringLiteral("application/x-deb"),
        QStringLiteral("application/vnd.debian.binary-package"), QStringLiteral("application/x-rpm"),
        QStringLiteral("application/x-flatpak"),          QStringLiteral("application/vnd.flatpak.ref"),
        QStringLiteral("application/x-desktop-entry"),    QStringLiteral("application/x-theme"),
    };
    static const QStringList launcherSuffixes{
        QStringLiteral("desktop"), QStringLiteral("directory"), QStringLiteral("exe"),  QStringLiteral("com"),
        QStringLiteral("bat"),     QStringLiteral("cmd"),       QStringLiteral("msi"),  QStringLiteral("lnk"),
        QStringLiteral("pif"),     QStringLiteral("scr"),       QStringLiteral("vbs"),
        QStringLiteral("wsf"),     QStringLiteral("ps1"),       QStringLiteral("sh"),
        QStringLiteral("bash"),    QStringLiteral("run"),       QStringLiteral("appimage"),
        QStringLiteral("jar"),     QStringLiteral("jnlp"),      QStringLiteral("py"),   QStringLiteral("pl"),
        QStringLiteral("rb"),      QStringLiteral("deb"),       QStringLiteral("rpm"),  QStringLiteral("flatpakref"),
    };
    // A link is judged by what it points at as well as by its own name.
    for (const QFileInfo& file : {info, QFileInfo(info.canonicalFilePath())}) {
        if (launcherSuffixes.contains(file.suffix().toLower()))
            return true;
    }
    static const QMimeDatabase types;
    for (const QMimeType& type : {types.mimeTypeForFile(info, QMimeDatabase::MatchExtension),
                                  TextFile::typeOf(info.canonicalFilePath(), QMimeDatabase::MatchContent)}) {
        for (const QString& launcher : launcherTypes)
            if (type.inherits(launcher))
                return true;
    }
    return false;
}

} // namespace

Launcher::Launcher(QString installFolder) : installFolder_(std::move(installFolder)) {}

LaunchResult Launcher::start(const QString& program, const QStringList& arguments) const
{
    if (program.trimmed().isEmpty())
        return failed(QStringLiteral("No program was given."));
    QString path = program;
    if (QFileInfo(program).isRelative())
        path = QDir(installFolder_).filePath(program);
    const QFileInfo info(path);
    if (!info.exists())
        return failed(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path)));
    if (info.isDir() || !info.isExecutable())
        return failed(QStringLiteral("Not a program: %1").arg(QDir::toNativeSeparators(path)));
    // The started program keeps none of this program's descriptors: it would hold
    // its files and sockets open, and keep its web engine's helpers running, for
    // as long as it runs itself.
    if (!startDetachedClean(info.absoluteFilePath(), arguments))
        return failed(QStringLiteral("Cannot start %1").arg(QDir::toNativeSeparators(path)));
    return LaunchResult{true, QString()};
}

LaunchResult Launcher::startCommandLine(const QString& commandLine, const QStringList& extraArguments) const
{
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return failed(QStringLiteral("No program was given."));
    // An unquoted program path may hold blanks (a path chosen with a browse
    // button is stored as it is): when the first word names no file, the
    // shortest run of words that names an existing file is the program, and
    // what follows it are the arguments.
    const QString line = commandLine.trimmed();
    const auto isFile = [this](const QString& program) {
        return QFileInfo(QFileInfo(program).isRelative() ? QDir(installFolder_).filePath(program) : program).isFile();
    };
    if (!line.startsWith(QLatin1Char('"')) && !isFile(parts.first())) {
        for (qsizetype blank = line.indexOf(QLatin1Char(' ')); blank > 0;
             blank = line.indexOf(QLatin1Char(' '), blank + 1)) {
            if (isFile(line.left(blank)))
                return start(line.left(blank), QProcess::splitCommand(line.mid(blank + 1)) + extraArguments);
        }
        if (isFile(line))
            return start(line, extraArguments);
        // Nothing on the line names a program: say which line, not its first word.
        if (parts.size() > 1) {
            const QString shown = QFileInfo(line).isRelative() ? QDir(installFolder_).filePath(line) : line;
            return failed(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(shown)));
        }
    }
    const QString program = parts.takeFirst();
    return start(program, parts + extraArguments);
}

QString Launcher::joinArguments(const QStringList& arguments)
{
    return arguments.join(QLatin1Char(' '));
}

bool isOpenableWithDesktop(const QString& urlOrPath, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QString text = urlOrPath.trimmed();
    if (text.isEmpty())
        return refuse(QStringLiteral("Nothing to open."));
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    static const QStringList webSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                        QStringLiteral("mailto")};
    if (scheme.size() > 1 && webSchemes.contains(scheme))
        return url.isValid() ? true : refuse(QStringLiteral("Not a valid address: %1").arg(text));
    QString path = text;
    if (scheme == QLatin1String("file"))
        path = url.toLocalFile();
    else if (scheme.size() > 1)
        return refuse(QStringLiteral("Addresses of the kind \"%1:\" are not opened.").arg(scheme));
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!info.exists())
        return refuse(QStringLiteral("File not found: %1").arg(shown));
    // A folder opens a file manager, which runs what is double-clicked in it.
    if (info.isDir())
        return refuse(QStringLiteral("Folders are not opened this way: %1").arg(shown));
    if (info.isFile() && info.isExecutable())
        return refuse(QStringLiteral("Programs are not opened this way: %1").arg(shown));
    if (isLauncherFile(info))
        return refuse(QStringLiteral("Programs are not opened this way: %1").arg(shown));
    return true;
}

LaunchResult launchFailed(const QString& why)
{
    return failed(why);
}

} // namespace platform
