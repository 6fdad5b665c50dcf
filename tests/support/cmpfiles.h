#pragma once

// Files a test writes and compares as the user would: whole, and by `cmp`.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

namespace testenv {

inline bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// What `cmp` says of the two files: empty when they are the same.
inline QString cmpFiles(const QString& a, const QString& b)
{
    QProcess cmp;
    cmp.start(QStringLiteral("cmp"), {a, b});
    if (!cmp.waitForFinished(30000))
        return QStringLiteral("cmp did not finish");
    return cmp.exitCode() == 0 ? QString() : QString::fromLocal8Bit(cmp.readAllStandardOutput() + cmp.readAllStandardError());
}

} // namespace testenv
