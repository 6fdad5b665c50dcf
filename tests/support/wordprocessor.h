#pragma once
// The office suite's word processor as a peer: how it reads a file, converted
// headless in a profile of its own so that runs side by side do not meet.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace wordprocessor {

inline QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// `file` converted by `filter` ("fodt", "txt:Text (encoded):UTF8") into a file
// ending `extension`, read as UTF-8; empty where the conversion failed.
inline QString converted(const QString& file, QTemporaryDir& dir, const QString& filter, const QString& extension)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess p;
    p.start(program(), {QStringLiteral("-env:UserInstallation=")
                            + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                        QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                        QStringLiteral("--outdir"), out, file});
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    QFile f(QDir(out).filePath(QFileInfo(file).completeBaseName() + u'.' + extension));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace wordprocessor
