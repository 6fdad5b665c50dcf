#include "hexview/blocktools.h"

#include <QRegularExpression>

#include <algorithm>

namespace hexview::BlockTools {

Range rangeOf(qint64 startOffset, qint64 endOffset, qint64 size)
{
    Range r;
    // Offsets past the end mean the last byte; none lies before the first.
    r.first = std::max<qint64>(1, std::min(std::min(startOffset, endOffset) + 1, size));
    r.last = std::max<qint64>(1, std::min(std::max(startOffset, endOffset) + 1, size));
    return r;
}

QString blockText(const QByteArray& bytes, Format format)
{
    static const QString crlf = QStringLiteral("\r\n");
    QString text;
    text.reserve(bytes.size() * 6 + 64);
    QString prefix;
    QString separator = QStringLiteral(" ");
    QString lineEnd = crlf;
    switch (format) {
    case Format::Hex:
        break;
    case Format::Cpp:
        text += QStringLiteral("unsigned char data[%1] = {").arg(bytes.size()) + crlf + QLatin1Char('\t');
        prefix = QStringLiteral("0x");
        separator = QStringLiteral(", ");
        lineEnd = crlf + QLatin1Char('\t');
        break;
    case Format::Pascal:
        text += QStringLiteral("data: array[0..%1] of byte = (").arg(bytes.size() - 1) + crlf + QLatin1Char('\t');
        prefix = QStringLiteral("$");
        separator = QStringLiteral(", ");
        lineEnd = crlf + QLatin1Char('\t');
        break;
    }
    int counter = 0;
    for (const char b : bytes) {
        text += prefix;
        text += QString::number(static_cast<unsigned char>(b), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        text += separator;
        if (++counter == 16) {
            text += lineEnd;
            counter = 0;
        }
    }
    if (format == Format::Hex)
        return text;
    if (text.endsWith(QLatin1String(", ")))
        text.chop(2);
    else
        text.chop(5);
    text += crlf;
    text += format == Format::Cpp ? QStringLiteral("};") : QStringLiteral(");");
    return text;
}

std::optional<qint64> offsetValue(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

namespace {
qint64 leadingValue(const QString& text)
{
    static const QRegularExpression lead(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto m = lead.match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}
QString written(qint64 v)
{
    return v >= 0 ? QStringLiteral(" %1").arg(v) : QString::number(v);
}
} // namespace

QString stepUp(const QString& text, qint64 size)
{
    return written(std::min(leadingValue(text) + 1, size - 2));
}

QString stepDown(const QString& text)
{
    return written(std::max<qint64>(leadingValue(text) - 1, 0));
}

} // namespace hexview::BlockTools
