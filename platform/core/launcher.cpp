#include "platform/core/launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {
namespace {

LaunchResult failed(const QString& why)
{
    return LaunchResult{false, why};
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
    qint64 pid = 0;
    if (!QProcess::startDetached(info.absoluteFilePath(), arguments, QString(), &pid))
        return failed(QStringLiteral("Cannot start %1").arg(QDir::toNativeSeparators(path)));
    return LaunchResult{true, QString()};
}

LaunchResult Launcher::startCommandLine(const QString& commandLine, const QStringList& extraArguments) const
{
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return failed(QStringLiteral("No program was given."));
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
    if (!info.exists())
        return refuse(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path)));
    if (info.isFile() && info.isExecutable())
        return refuse(QStringLiteral("Programs are not opened this way: %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

LaunchResult launchFailed(const QString& why)
{
    return failed(why);
}

} // namespace platform
