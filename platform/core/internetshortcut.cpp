#include "platform/core/internetshortcut.h"

#include "platform/core/textfile.h"


namespace platform::InternetShortcut {

QString addressFromLines(const QStringList& lines)
{
    static const QString keys[] = {QStringLiteral("BASEURL="), QStringLiteral("URL=")};
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        for (const QString& key : keys) {
            if (line.startsWith(key, Qt::CaseInsensitive))
                return line.mid(key.size()).trimmed();
        }
    }
    return {};
}

ReadResult read(const QString& path)
{
    ReadResult result;
    QStringList lines;
    QString error;
    if (!TextFile::readLines(path, lines, &error)) {
        result.error = error;
        return result;
    }
    result.readable = true;
    result.address = addressFromLines(lines);
    return result;
}

QByteArray bytes(const QString& address)
{
    QString oneLine = address;
    oneLine.remove(QLatin1Char('\r'));
    oneLine.remove(QLatin1Char('\n'));
    const QString text = QStringLiteral(" [Default]\r\nBASEURL=") + oneLine +
                         QStringLiteral("\r\n\r\n[InternetShortcut]\r\nURL=") + oneLine + QStringLiteral("\r\n");
    return text.toUtf8();
}

} // namespace platform::InternetShortcut
