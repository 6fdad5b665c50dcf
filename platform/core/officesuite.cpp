/*
 * Runs LibreOffice either to convert a document or to show one. convert() starts it without a
 * window, blocks until it ends or the time is up, and reports success only if the expected file is
 * there. view() and open() pass the document to Launcher and return without waiting. The program's
 * path is settled when the object is made, and each of the three gives up with the same message
 * when there is none.
 */
#include "platform/core/officesuite.h"

#include "platform/core/filewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {
namespace {

// Headless conversions use a profile of their own, so they neither wait for nor
// disturb a suite window the user has open. One per process, removed at exit.
QString conversionProfile()
{
    // Made at the first conversion and shared by the later ones. If the folder cannot be created
    // the result is empty, and convert() then leaves the profile option out.
    static const platform::FileWriter::TemporaryFolder profile;
    return profile.isValid() ? profile.path() : QString();
}

} // namespace

OfficeSuite::OfficeSuite() : OfficeSuite(findInstalled()) {}

OfficeSuite::OfficeSuite(QString program) : program_(std::move(program)) {}

QString OfficeSuite::findInstalled()
{
    // Gives an absolute path found through PATH, or an empty string when there is none.
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString OfficeSuite::notInstalledMessage()
{
    return QStringLiteral("This needs the word processor, and LibreOffice (soffice) is not installed.");
}

OfficeSuite::Conversion OfficeSuite::convert(const QString& source, const QString& format,
                                             const QString& outputFolder, int timeoutMs) const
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
    // A format may name its filter after the extension ("txt:Text (encoded):UTF8").
    const QString output = QDir(outputFolder).filePath(sourceInfo.completeBaseName() + QLatin1Char('.')
                                                       + format.section(QLatin1Char(':'), 0, 0));
    // A file left by an earlier conversion would otherwise pass the check at the end even if this
    // run wrote nothing. For "report.v2.odt" and "txt:Text (encoded):UTF8" the name is
    // "report.v2.txt".
    QFile::remove(output);

    QStringList arguments;
    const QString profile = conversionProfile();
    if (!profile.isEmpty())
        arguments << QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString();
    // Absolute paths: a name starting with "-" must not be read as an option.
    arguments << QStringLiteral("--headless") << QStringLiteral("--norestore") << QStringLiteral("--convert-to")
              << format << QStringLiteral("--outdir") << QFileInfo(outputFolder).absoluteFilePath()
              << sourceInfo.absoluteFilePath();

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program_, arguments);
    if (!process.waitForStarted()) {
        result.error = QStringLiteral("Cannot start %1: %2").arg(program_, process.errorString());
        return result;
    }
    // Blocks the calling thread for up to timeoutMs; QProcess takes -1 as no limit.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Gives the killed process a moment to end, so that `process` is not destroyed while it
        // still runs.
        process.waitForFinished(5000);
        result.error = QStringLiteral("The word processor took too long to convert %1.")
                           .arg(QDir::toNativeSeparators(source));
        return result;
    }
    // A clean exit is not enough: the output file must exist as well.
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
    // Launcher does not search PATH. The empty install folder does no harm while program_ is
    // absolute, as findInstalled() returns it; a relative one would be looked up from the current
    // folder.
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
