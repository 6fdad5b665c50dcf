#include "platform/dhtmledit/pagetext.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <array>
#include <memory>

namespace platform::PageText {

namespace {

// A declaration belongs in the page's head: the start of the page is enough, and a save
// of a large page does not read it all over.
constexpr qsizetype kDeclarationWindow = 64 * 1024;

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

bool isAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

bool startsWithMark(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

QString reference(char32_t code)
{
    return QStringLiteral("&#%1;").arg(quint32(code));
}

// `html` in the single-byte charset of `table` (all but ASCII as references without one).
QByteArray encodeSingleByte(const QString& html, const ByteTable* table)
{
    QByteArray out;
    out.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const char16_t unit = html.at(i).unicode();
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
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < html.size() && html.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(unit, html.at(++i).unicode());
        out += reference(code).toLatin1();
    }
    return out;
}

} // namespace

Verdict check(const QByteArray& bytes)
{
    // The markers are ASCII, so looking at the bytes finds them in every encoding read
    // except UTF-16, whose pages are decoded first (their NULs are half characters).
    QByteArray text = bytes;
    PageEncoding encoding;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const QString decoded = decode(bytes, &encoding);
        if (encoding != TextEncoding::Windows1252)
            text = decoded.toUtf8();
    }
    if (text.left(8192).contains('\0'))
        return Verdict::NotText;
    if (text.contains("<%"))
        return Verdict::ServerScript;
    for (qsizetype at = text.indexOf("<?"); at >= 0; at = text.indexOf("<?", at + 2)) {
        if (text.mid(at, 5) != "<?xml")
            return Verdict::ServerScript;
    }
    return Verdict::Text;
}

QString decode(const QByteArray& bytes, PageEncoding* encoding)
{
    TextEncoding kind = TextEncoding::Utf8;
    QString text = TextFile::decodeKeepingBytes(bytes, &kind);
    PageEncoding found(kind);
    if (!startsWithMark(bytes) && (kind == TextEncoding::Utf8 || kind == TextEncoding::Windows1252)) {
        const bool ascii = isAscii(bytes);
        // Bytes that are UTF-8 beyond ASCII are UTF-8 whatever the page says; in ASCII the
        // text is the same in every charset, and the declared one takes what is typed.
        if (ascii || kind == TextEncoding::Windows1252) {
            const std::optional<PageEncoding> declared =
                declaredEncoding(QString::fromLatin1(bytes.left(kDeclarationWindow)));
            if (declared && !declared->charset.isEmpty()) {
                if (std::optional<QString> read = decodeSingleByte(bytes, declared->charset)) {
                    text = std::move(*read);
                    found = *declared;
                }
            } else if (declared && ascii) {
                found = *declared;
            }
        }
    }
    if (encoding)
        *encoding = found;
    return text;
}

std::optional<QString> decodeSingleByte(const QByteArray& bytes, const QByteArray& name)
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

QString lineEndOf(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n')
            return QStringLiteral("\n");
        if (text.at(i) == u'\r')
            return i + 1 < text.size() && text.at(i + 1) == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

QString withLineEnds(const QString& text, const QString& end)
{
    // The engine writes line feeds only: copied a line at a time, the new ends between.
    if (!text.contains(u'\r')) {
        if (end == QLatin1String("\n"))
            return text;
        const QStringView all(text);
        QString out;
        out.reserve(text.size() + text.count(u'\n') * (end.size() - 1));
        qsizetype from = 0;
        for (qsizetype at = all.indexOf(u'\n'); at >= 0; at = all.indexOf(u'\n', from)) {
            out.append(all.mid(from, at - from));
            out.append(end);
            from = at + 1;
        }
        out.append(all.mid(from));
        return out;
    }
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += end;
        } else if (c == u'\n') {
            out += end;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray encode(const QString& html, const PageEncoding& page)
{
    if (!page.charset.isEmpty())
        return encodeSingleByte(html, tableFor(page.charset));
    const TextEncoding encoding = page.kind;
    if (auto whole = TextFile::encodeAs(html, encoding))
        return *whole;
    // Only a single-byte encoding lacks characters: write those as references.
    QString escaped;
    escaped.reserve(html.size() + 64);
    for (qsizetype i = 0; i < html.size(); ++i) {
        char32_t code = html.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < html.size() && html.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(html.at(i), html.at(i + 1));
            width = 2;
        }
        const QString piece = html.mid(i, width);
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF) || TextFile::encodeAs(piece, encoding))
            escaped += piece;
        else
            escaped += reference(code);
        i += width - 1;
    }
    return TextFile::encodeAs(escaped, encoding).value_or(escaped.toUtf8());
}

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool startsWithAt(QStringView text, qsizetype at, QLatin1StringView what)
{
    return text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Where the tag that opens at `at` ends (after its ">"): quoted values may hold ">", but
// a quote whose value runs into markup ("<" and a letter or "/") was left open, and the
// tag then ends at the first ">" after it.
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

} // namespace

std::optional<PageEncoding> declaredEncoding(const QString& html)
{
    const QStringView text = QStringView(html).left(kDeclarationWindow);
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
        const QString name = tag.mid(i, end - i).toString().toLower();
        if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
            return TextEncoding::Utf8;
        static const char* const kWestern[] = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1",
                                               "iso_8859-1", "latin1", "l1", "us-ascii", "ascii"};
        for (const char* western : kWestern) {
            if (name == QLatin1String(western))
                return TextEncoding::Windows1252;
        }
        const QByteArray label = browsersCharset(name.toLatin1());
        if (label == "windows-1252")
            return TextEncoding::Windows1252;
        if (!label.isEmpty() && tableFor(label))
            return PageEncoding::singleByte(label);
        return std::nullopt;
    }
    return std::nullopt;
}

PageEncoding encodingToWrite(const QString& html, const PageEncoding& readIn,
                             const std::optional<PageEncoding>& declaredWhenRead)
{
    const std::optional<PageEncoding> declared = declaredEncoding(html);
    if (!declared || declared == declaredWhenRead || *declared == readIn)
        return readIn;
    if (*declared == TextEncoding::Utf8 && readIn == TextEncoding::Utf8Bom)
        return readIn;
    return *declared;
}

qsizetype textLetters(const QString& html)
{
    const QStringView text(html);
    const qsizetype n = text.size();
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'<' && i + 1 < n) {
            const QChar next = text.at(i + 1);
            if (startsWithAt(text, i, QLatin1String("<!--"))) {
                const qsizetype end = text.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            if (next.isLetter() || next == u'/' || next == u'!' || next == u'?') {
                bool raw = false;
                for (const char* element : {"script", "style"}) {
                    const QLatin1StringView name(element);
                    if (startsWithAt(text, i + 1, name) && i + 1 + name.size() < n
                        && !isAsciiLetterOrDigit(text.at(i + 1 + name.size()))) {
                        const qsizetype close =
                            text.indexOf(QLatin1String("</") + name, i + 1 + name.size(), Qt::CaseInsensitive);
                        i = close < 0 ? n : close;
                        raw = true;
                        break;
                    }
                }
                if (raw && i < n)
                    i = tagEnd(text, i);
                else if (!raw)
                    i = tagEnd(text, i);
                continue;
            }
        } else if (c == u'&') {
            // A reference stands for a character of its own, not for its letters.
            qsizetype j = i + 1;
            if (j < n && text.at(j) == u'#')
                ++j;
            while (j < n && j - i < 40 && isAsciiLetterOrDigit(text.at(j)))
                ++j;
            if (j < n && text.at(j) == u';')
                ++j;
            i = j;
            continue;
        }
        if (isAsciiLetterOrDigit(c))
            ++count;
        ++i;
    }
    return count;
}

} // namespace platform::PageText
