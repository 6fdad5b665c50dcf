#include "platform/core/charsets.h"

#include "platform/core/textfile.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <array>
#include <memory>

namespace platform::Charsets {

namespace {

// A single-byte charset as the toolkit reads it: the character of each byte (U+FFFD for a
// byte without one of its own), and the byte of each character.
struct ByteTable {
    std::array<char16_t, 256> unit{};
    std::array<qint16, 128> low{}; // the byte of each character below 0x80; -1 for none
    QHash<char16_t, char> bytes;   // the byte of every other character
};

std::shared_ptr<const ByteTable> makeTable(const QByteArray& name)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QStringDecoder whole(name.constData(), QStringDecoder::Flag::Stateless);
    if (!whole.isValid())
        return nullptr;
    const QString text = whole.decode(all);
    // One character for every byte, read alone as in a run: no byte starts a sequence.
    if (text.size() != 256)
        return nullptr;
    auto table = std::make_shared<ByteTable>();
    table->low.fill(-1);
    int high = 0;
    for (int i = 0; i < 256; ++i) {
        QStringDecoder alone(name.constData(), QStringDecoder::Flag::Stateless);
        const QString one = alone.decode(QByteArrayView(all).sliced(i, 1));
        const char16_t unit = text.at(i).unicode();
        if (one.size() != 1 || one.at(0).unicode() != unit)
            return nullptr;
        // Markup is ASCII and is looked for in the bytes: the charset must read it as such
        // (some code pages swap control characters around, which markup never holds).
        const bool markup = (i >= 0x20 && i < 0x7F) || i == '\t' || i == '\n' || i == '\r';
        if (markup && unit != char16_t(i))
            return nullptr;
        // A byte without a character, or with one another byte has already, could not be
        // written back as it was read.
        if (unit == 0xFFFD || QChar::isSurrogate(unit) || table->bytes.contains(unit)
            || (unit < 0x80 && table->low[unit] >= 0)) {
            table->unit[i] = 0xFFFD;
            continue;
        }
        table->unit[i] = unit;
        if (unit < 0x80)
            table->low[unit] = qint16(i);
        else
            table->bytes.insert(unit, char(i));
        if (i >= 0x80)
            ++high;
    }
    // A charset that gives the upper half no characters (UTF-8 read a byte at a time,
    // ASCII-only encodings) is no 8-bit charset.
    if (high < 64)
        return nullptr;
    return table;
}

// The table of charset `name`, made once; null for a name the toolkit does not know as a
// single-byte charset.
const ByteTable* tableFor(const QByteArray& name)
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const ByteTable>> tables;
    const QMutexLocker lock(&mutex);
    auto it = tables.find(name);
    if (it == tables.end())
        it = tables.insert(name, makeTable(name));
    return it->get();
}

// The name browsers read a charset label by, where it differs from what the label names
// on its own: browsers read ISO-8859-9 as Windows-1254, ISO-8859-11 and TIS-620 as
// Windows-874, and the logical Hebrew label as ISO-8859-8.
QByteArray browsersCharset(const QByteArray& label)
{
    static const QHash<QByteArray, QByteArray> names = [] {
        QHash<QByteArray, QByteArray> map;
        for (const char* l : {"iso-8859-9", "iso8859-9", "iso88599", "iso_8859-9", "iso_8859-9:1989", "iso-ir-148",
                              "l5", "latin5", "csisolatin5", "cp1254", "x-cp1254"})
            map.insert(l, "windows-1254");
        for (const char* l : {"iso-8859-11", "iso8859-11", "iso885911", "tis-620", "dos-874"})
            map.insert(l, "windows-874");
        for (const char* l : {"iso-8859-8-i", "csiso88598i", "logical"})
            map.insert(l, "iso-8859-8");
        return map;
    }();
    return names.value(label, label);
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

} // namespace

qsizetype tagEnd(QStringView text, qsizetype at)
{
    const qsizetype n = text.size();
    for (qsizetype i = at + 1; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'>')
            return i + 1;
        if (c != u'"' && c != u'\'')
            continue;
        qsizetype j = i + 1;
        for (; j < n && text.at(j) != c; ++j) {
            if (text.at(j) == u'<' && j + 1 < n && (text.at(j + 1).isLetter() || text.at(j + 1) == u'/'))
                break;
        }
        if (j < n && text.at(j) == c) {
            i = j;
            continue;
        }
        const qsizetype close = text.indexOf(u'>', i + 1);
        return close < 0 ? n : close + 1;
    }
    return n;
}

std::optional<QByteArray> declared(QStringView html)
{
    const QStringView text = html.left(kDeclarationWindow);
    for (qsizetype at = text.indexOf(QLatin1String("<meta"), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QLatin1String("<meta"), at + 5, Qt::CaseInsensitive)) {
        const QStringView tag = text.mid(at, tagEnd(text, at) - at);
        const qsizetype charset = tag.indexOf(QLatin1String("charset"), 0, Qt::CaseInsensitive);
        if (charset < 0)
            continue;
        qsizetype i = charset + 7;
        while (i < tag.size() && tag.at(i).isSpace())
            ++i;
        if (i >= tag.size() || tag.at(i) != u'=')
            continue;
        ++i;
        while (i < tag.size() && (tag.at(i).isSpace() || tag.at(i) == u'"' || tag.at(i) == u'\''))
            ++i;
        qsizetype end = i;
        while (end < tag.size() && (isAsciiLetterOrDigit(tag.at(end)) || tag.at(end) == u'-' || tag.at(end) == u'_'
                                    || tag.at(end) == u'.' || tag.at(end) == u':'))
            ++end;
        const QByteArray name = tag.mid(i, end - i).toLatin1().toLower();
        if (name == "utf-8" || name == "utf8")
            return QByteArray("utf-8");
        static const char* const kWestern[] = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1",
                                               "iso_8859-1", "latin1", "l1", "us-ascii", "ascii"};
        for (const char* western : kWestern) {
            if (name == western)
                return QByteArray("windows-1252");
        }
        const QByteArray label = browsersCharset(name);
        if (label == "windows-1252" || (!label.isEmpty() && tableFor(label)))
            return label;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArray> singleByteOf(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return std::nullopt;
    // Bytes that are UTF-8 beyond ASCII are UTF-8 whatever the page says; in ASCII the
    // text is the same in every charset, and the declared one takes what is typed.
    if (!isAscii(bytes) && TextFile::isStrictUtf8(bytes))
        return std::nullopt;
    const std::optional<QByteArray> name =
        declared(QString::fromLatin1(bytes.first(std::min(bytes.size(), kDeclarationWindow))));
    if (!name || *name == "utf-8" || *name == "windows-1252" || !decode(bytes, *name))
        return std::nullopt;
    return name;
}

std::optional<QString> decode(QByteArrayView bytes, const QByteArray& name)
{
    const ByteTable* table = tableFor(name);
    if (!table)
        return std::nullopt;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char16_t unit = table->unit[uchar(bytes.at(i))];
        if (unit == 0xFFFD)
            return std::nullopt;
        out[i] = QChar(unit);
    }
    return text;
}

namespace {

// `text` in the charset of `table` (ASCII without one); a character without a byte is
// written as a reference when `references`, else the whole fails.
std::optional<QByteArray> encodeWith(QStringView text, const ByteTable* table, bool references)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80 && (!table || table->low[unit] >= 0)) {
            out += table ? char(table->low[unit]) : char(unit);
            continue;
        }
        if (table && unit >= 0x80) {
            const auto byte = table->bytes.constFind(unit);
            if (byte != table->bytes.cend()) {
                out += *byte;
                continue;
            }
        }
        if (!references)
            return std::nullopt;
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(unit, text.at(++i).unicode());
        out += "&#" + QByteArray::number(quint32(code)) + ';';
    }
    return out;
}

} // namespace

std::optional<QByteArray> encode(QStringView text, const QByteArray& name)
{
    const ByteTable* table = tableFor(name);
    if (!table)
        return std::nullopt;
    return encodeWith(text, table, false);
}

QByteArray encodeWithReferences(QStringView text, const QByteArray& name)
{
    return *encodeWith(text, tableFor(name), true);
}

} // namespace platform::Charsets
