#pragma once

// The system's iconv, for tests that must not trust the suite's own charset tables:
// fixtures are written by it, and what the editors save is read back by it.
#include <QByteArray>
#include <QProcess>
#include <QString>

#include <optional>

namespace testenv {

// Runs the system's iconv over `bytes`; nothing when it refuses them.
inline std::optional<QByteArray> iconv(const QByteArray& bytes, const QString& from, const QString& to)
{
    constexpr int kWait = 10000;
    QProcess process;
    process.start(QStringLiteral("iconv"), {QStringLiteral("-f"), from, QStringLiteral("-t"), to});
    if (!process.waitForStarted(kWait))
        return std::nullopt;
    process.write(bytes);
    process.closeWriteChannel();
    if (!process.waitForFinished(kWait) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace testenv
