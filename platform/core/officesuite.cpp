#include "platform/core/officesuite.h"

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {
namespace {

// Headless conversions use a profile of their own, so they neither wait for nor
// disturb a suite window the user has open: a folder the writer made for the suite
// alone, one per process, removed at exit.
QString conversionProfile()
{
    static FileWriter::TemporaryFolder profile;
    return profile.isValid() ? profile.path() : QString();
}

// The largest document a conversion copies to work on.
constexpr qint64 kLargestDocument = qint64(256) << 20;

} // namespace

OfficeSuite::OfficeSuite() : OfficeSuite(findInstalled()) {}

OfficeSuite::OfficeSuite(QString program) : program_(std::move(program)) {}

QString OfficeSuite::findInstalled()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString OfficeSuite::notInstalledMessage()
{
    return QStringLiteral("This needs the word processor, and LibreOffice (soffice) is not installed.");
}

OfficeSuite::Conversion OfficeSuite::convert(const QString& source, const QString& format, int timeoutMs) const
{
    Conversion result;
    if (!available()) {
        result.error = notInstalledMessage();
        return result;
    }
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) {
        result.error = QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(source));
        return result;
    }
    // The word processor works on a copy in a folder of the suite's own, with its
    // temporary files there too, and writes the result into another: the lock files it
    // keeps beside a document it opens or writes, and its own files, never go beside
    // the user's document.
    FileWriter::TemporaryFolder work;
    result.folder = std::make_shared<FileWriter::TemporaryFolder>();
    for (const FileWriter::TemporaryFolder* folder : {&work, result.folder.get()}) {
        if (!folder->isValid()) {
            result.error = QStringLiteral("No temporary folder for the conversion: %1").arg(folder->errorString());
            return result;
        }
    }
    // A format may name its filter after the extension ("txt:Text (encoded):UTF8").
    const QString output = result.folder->filePath(sourceInfo.completeBaseName() + QLatin1Char('.')
                                                   + format.section(QLatin1Char(':'), 0, 0));
    QByteArray document;
    QString why;
    if (!TextFile::readBytes(source, document, &why, kLargestDocument)) {
        result.error = why;
        return result;
    }
    const QString copy = work.filePath(sourceInfo.fileName());
    if (const WriteResult copied = FileWriter::save(FileWriter::OwnName(copy), document); !copied) {
        result.error = copied.message();
        return result;
    }

    QStringList arguments;
    const QString profile = conversionProfile();
    if (!profile.isEmpty())
        arguments << QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString();
    // Absolute paths: a name starting with "-" must not be read as an option.
    arguments << QStringLiteral("--headless") << QStringLiteral("--norestore") << QStringLiteral("--convert-to")
              << format << QStringLiteral("--outdir") << result.folder->path() << copy;

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), work.path());
    // The settings cache of the desktop that the word processor's libraries keep.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), work.filePath(QStringLiteral("cache")));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program_, arguments);
    if (!process.waitForStarted()) {
        result.error = QStringLiteral("Cannot start %1: %2").arg(program_, process.errorString());
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.error = QStringLiteral("The word processor took too long to convert %1.")
                           .arg(QDir::toNativeSeparators(source));
        return result;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo(output).isFile()) {
        result.error = QStringLiteral("The word processor could not convert %1.").arg(QDir::toNativeSeparators(source));
        return result;
    }
    result.ok = true;
    result.output = output;
    return result;
}

platform::LaunchResult OfficeSuite::view(const QString& path) const
{
    if (!available())
        return platform::LaunchResult{false, notInstalledMessage()};
    const QStringList arguments{QStringLiteral("--view"), QFileInfo(path).absoluteFilePath()};
    return platform::Launcher(QString()).start(program_, arguments);
}

platform::LaunchResult OfficeSuite::open(const QString& path) const
{
    if (!available())
        return platform::LaunchResult{false, notInstalledMessage()};
    // An absolute path never reads as one of the program's options.
    return platform::Launcher(QString()).start(program_, {QFileInfo(path).absoluteFilePath()});
}

} // namespace platform
