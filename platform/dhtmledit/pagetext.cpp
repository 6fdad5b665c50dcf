#include "platform/dhtmledit/pagetext.h"

#include "platform/core/charsets.h"

namespace platform::PageText {

namespace {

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

bool startsWithNoCase(const QByteArray& text, qsizetype at, const char* word)
{
    for (; *word; ++word, ++at) {
        if (at >= text.size() || (text[at] | 0x20) != *word)
            return false;
    }
    return true;
}

// Server script ("<%", or "<?" other than "<?xml") where the page's markup stands. Not
// in the text of a script element (a script's string may hold "<%", and the parser
// keeps that text as it is), nor in the two-byte runs of an ISO-2022 charset, whose
// characters are pairs of ASCII bytes (a kanji may read "<%").
bool holdsServerScript(const QByteArray& text)
{
    constexpr char kEscape = 0x1B, kShiftOut = 0x0E, kShiftIn = 0x0F;
    bool twoByte = false;     // after ESC $ … (or ESC ( I), until ESC ( B or ESC ( J
    bool shiftable = false;   // an ESC $ ) designation makes SO … SI a two-byte run
    bool shiftedOut = false;
    bool inScriptTag = false; // between "<script" and its ">"
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char c = text[at];
        if (c == kEscape && at + 2 < size) {
            const char first = text[at + 1];
            const char second = text[at + 2];
            if (first == '$') {
                if (second == ')')
                    shiftable = true;
                else
                    twoByte = true;
            } else if (first == '(') {
                twoByte = second == 'I';
            }
            continue;
        }
        if (shiftable && c == kShiftOut) {
            shiftedOut = true;
            continue;
        }
        if (c == kShiftIn) {
            shiftedOut = false;
            continue;
        }
        if (twoByte || shiftedOut)
            continue;
        if (inScriptTag && c == '>') {
            inScriptTag = false;
            // The script's text runs to its end tag (or to the end of the page).
            qsizetype end = at + 1;
            while ((end = text.indexOf("</", end)) >= 0 && !startsWithNoCase(text, end + 2, "script"))
                end += 2;
            if (end < 0)
                return false;
            at = end + 1;
            continue;
        }
        if (c != '<' || at + 1 >= size)
            continue;
        const char next = text[at + 1];
        if (next == '%')
            return true;
        if (next == '?' && text.mid(at, 5) != "<?xml")
            return true;
        if (!inScriptTag && startsWithNoCase(text, at + 1, "script")) {
            const char after = at + 7 < size ? text[at + 7] : '>';
            if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n' || after == '\r' ||
                after == '\f') {
                inScriptTag = true;
                at += 6;
            }
        }
    }
    return false;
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
    } else if (const std::optional<QByteArray> charset = Charsets::charsetOf(bytes)) {
        // So are the pages of a charset whose letters are ASCII bytes between shifts
        // (ISO-2022-JP writes a kanji as two of "<%?" and the like).
        if (const std::optional<QString> decoded = Charsets::decode(bytes, *charset))
            text = decoded->toUtf8();
    }
    if (text.left(8192).contains('\0'))
        return Verdict::NotText;
    return holdsServerScript(text) ? Verdict::ServerScript : Verdict::Text;
}

QString decode(const QByteArray& bytes, PageEncoding* encoding)
{
    TextEncoding kind = TextEncoding::Utf8;
    QString text = TextFile::decodeKeepingBytes(bytes, &kind);
    PageEncoding found(kind);
    if (const std::optional<QByteArray> charset = Charsets::charsetOf(bytes)) {
        if (const std::optional<QString> exact = Charsets::decode(bytes, *charset)) {
            text = *exact;
            found = PageEncoding::singleByte(*charset);
        }
    } else if (!startsWithMark(bytes) && isAscii(bytes)) {
        // In ASCII the text is the same in every charset: the declared one takes what is
        // typed.
        const std::optional<PageEncoding> declared =
            declaredEncoding(QString::fromLatin1(bytes));
        if (declared && declared->charset.isEmpty())
            found = *declared;
    }
    if (encoding)
        *encoding = found;
    return text;
}

QString charsetProblem(const QByteArray& bytes)
{
    const QString unknown = Charsets::unreadableCharset(bytes);
    if (!unknown.isEmpty())
        return unknown;
    const std::optional<QByteArray> charset = Charsets::charsetOf(bytes);
    if (charset && !Charsets::decode(bytes, *charset))
        return QStringLiteral("Its bytes are not all characters of the charset it declares (%1), so a save could "
                              "not give them back.")
            .arg(QString::fromLatin1(*charset));
    return {};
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
        return Charsets::encodeWithReferences(html, page.charset);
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

bool referencesStandFor(const QString& html, const PageEncoding& encoding)
{
    if (encoding.charset.isEmpty() && encoding.kind != TextEncoding::Windows1252)
        return true; // UTF-8 and UTF-16 hold every character
    const auto holds = [&](QStringView text) {
        return encoding.charset.isEmpty() ? TextFile::encodeAs(text.toString(), encoding.kind).has_value()
                                          : Charsets::encode(text, encoding.charset).has_value();
    };
    return holds(html) || Charsets::withReferences(html, holds).has_value();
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

using Charsets::tagEnd;

} // namespace

std::optional<PageEncoding> declaredEncoding(const QString& html)
{
    const std::optional<QByteArray> name = Charsets::declared(html);
    if (!name)
        return std::nullopt;
    if (*name == "utf-8")
        return TextEncoding::Utf8;
    if (*name == "windows-1252")
        return TextEncoding::Windows1252;
    return PageEncoding::singleByte(*name);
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
