/*
 * Extracts the address from the text of an internet shortcut and builds the bytes of a new one.
 * Input from a file or from memory is decoded, brought to LF line ends and scanned line by line,
 * without regard to section headers.
 */
#include "platform/core/internetshortcut.h"

#include "platform/core/textfile.h"


namespace platform::InternetShortcut {

QString addressFromLines(const QStringList& lines)
{
    static const QString keys[] = {QStringLiteral("BASEURL="), QStringLiteral("URL=")};
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        for (const QString& key : keys) {
            // The key must open the trimmed line, so "IconURL=x" is no match; the first matching
            // line in the file decides.
            if (line.startsWith(key, Qt::CaseInsensitive))
                return line.mid(key.size()).trimmed();
        }
    }
    return {};
}

namespace {

QString addressFromText(QString text)
{
    text = TextFile::convertLineEnds(text, LineEnds::Lf);
    return addressFromLines(text.split(QLatin1Char('\n')));
}

} // namespace

QString addressFromBytes(const QByteArray& bytes)
{
    return addressFromText(TextFile::decode(bytes));
}

ReadResult read(const QString& path)
{
    ReadResult result;
    QString text;
    QString error;
    if (!TextFile::read(path, text, &error)) {
        result.error = error;
        return result;
    }
    // Set even when no address is found, which tells such a file from an unreadable one.
    result.readable = true;
    result.address = addressFromText(text);
    return result;
}

QByteArray bytes(const QString& address)
{
    // Line breaks are dropped so that the address cannot start a further line: "a", LF, "URL=b"
    // becomes "aURL=b".
    QString oneLine = address;
    oneLine.remove(QLatin1Char('\r'));
    oneLine.remove(QLatin1Char('\n'));
    const QString text = QStringLiteral(" [Default]\r\nBASEURL=") + oneLine +
                         QStringLiteral("\r\n\r\n[InternetShortcut]\r\nURL=") + oneLine + QStringLiteral("\r\n");
    return text.toUtf8();
}

} // namespace platform::InternetShortcut
