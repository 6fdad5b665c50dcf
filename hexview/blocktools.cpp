/*
 * Formats a block's bytes as hex pairs or as a C++ or Pascal array, and does the arithmetic behind
 * the offset fields. A BlockTextWriter writes its header when built, takes the bytes through add
 * in pieces of any size, and gives up its text in finish, which closes the array. blockText runs
 * these steps for bytes already in memory.
 */
#include "hexview/blocktools.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace hexview::BlockTools {

// With offsets 20 and 5 and 16 bytes of data, first is min(5 + 1, 16) = 6 and last is min(21, 16)
// = 16. Size 0 still gives positions 1 to 1, so a caller must test for empty data itself.
Range rangeOf(qint64 startOffset, qint64 endOffset, qint64 size)
{
    Range r;
    // Offsets past the end mean the last byte; none lies before the first.
    r.first = std::max<qint64>(1, std::min(std::min(startOffset, endOffset) + 1, size));
    r.last = std::max<qint64>(1, std::min(std::max(startOffset, endOffset) + 1, size));
    return r;
}

namespace {

QByteArray header(Format format, qint64 length)
{
    switch (format) {
    case Format::Hex: return {};
    case Format::Cpp: return "unsigned char data[" + QByteArray::number(length) + "] = {\r\n\t";
    case Format::Pascal: return "data: array[0.." + QByteArray::number(length - 1) + "] of byte = (\r\n\t";
    }
    return {};
}

} // namespace

BlockTextWriter::BlockTextWriter(Format format, qint64 length) : format_(format)
{
    text_.reserve(qsizetype(textLength(format, length)));
    text_ += header(format, length);
}

qint64 BlockTextWriter::textLength(Format format, qint64 length)
{
    // One byte takes "FF " (3), "0xFF, " (6) or "$FF, " (5).
    const qint64 entry = format == Format::Hex ? 3 : format == Format::Cpp ? 6 : 5;
    const qint64 lineEnd = format == Format::Hex ? 2 : 3;
    // The 8 leaves room for the closing line, so the result is an upper bound: 16 bytes in Hex
    // give 48 + 2 + 8 = 58 for a text of 50.
    return header(format, length).size() + length * entry + (length / 16) * lineEnd + 8;
}

void BlockTextWriter::add(const char* bytes, qint64 count)
{
    static const char digits[] = "0123456789ABCDEF";
    const bool hex = format_ == Format::Hex;
    const char* prefix = format_ == Format::Cpp ? "0x" : format_ == Format::Pascal ? "$" : "";
    const qsizetype prefixLength = qsizetype(std::strlen(prefix));
    for (qint64 i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text_.append(prefix, prefixLength);
        text_ += digits[b >> 4];
        text_ += digits[b & 15];
        text_.append(hex ? " " : ", ", hex ? 1 : 2);
        // The count runs on from one add to the next, so lines break by place in the block and not
        // by piece.
        if (++counter_ == 16) {
            text_.append(hex ? "\r\n" : "\r\n\t", hex ? 2 : 3);
            counter_ = 0;
        }
    }
}

QByteArray BlockTextWriter::finish()
{
    if (format_ != Format::Hex) {
        // After a full line the text ends in ", " plus CR LF and a tab, five characters to take
        // off instead of two.
        if (text_.endsWith(", "))
            text_.chop(2);
        else
            text_.chop(5);
        text_ += "\r\n";
        text_ += format_ == Format::Cpp ? "};" : ");";
    }
    return std::move(text_);
}

QString blockText(const QByteArray& bytes, Format format)
{
    BlockTextWriter writer(format, bytes.size());
    writer.add(bytes.constData(), bytes.size());
    return QString::fromLatin1(writer.finish());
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
    // Text after the number is ignored: "12x" counts as 12, and text without a leading number as
    // 0.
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
