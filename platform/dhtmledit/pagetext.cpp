#include "platform/dhtmledit/pagetext.h"

#include "platform/core/charsets.h"
#include "platform/core/textfile.h"

#include <QFileInfo>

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

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The opening of server script at `at`: "<%", or "<?" other than "<?xml".
bool opensServerScript(const QByteArray& text, qsizetype at)
{
    if (text[at] != '<' || at + 1 >= text.size())
        return false;
    const char next = text[at + 1];
    return next == '%' || (next == '?' && text.mid(at, 5) != "<?xml");
}

// The elements whose text runs to their end tag as text.
bool holdsRawText(const QByteArray& name)
{
    static const char* const kRaw[] = {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                                       "noframes"};
    for (const char* raw : kRaw) {
        if (name == raw)
            return true;
    }
    return false;
}

// Of those, the ones whose text the engine writes back with "<" escaped: server script
// there would come back as "&lt;%", so it counts.
bool escapesRawText(const QByteArray& name)
{
    return name == "title" || name == "textarea";
}

// "<%" at `at` with its "%>" somewhere after it: a run of server script as a server reads
// it. A lone "<%" ("use <% to open") is prose.
bool closedServerRun(const QByteArray& text, qsizetype at)
{
    return text.mid(at, 2) == "<%" && text.indexOf("%>", at + 2) >= 0;
}

// The ">" that ends a comment whose text starts at `from` (after its "<!--"), as a
// browser ends it: "<!-->" and "<!--->" are empty comments, and "--!>" closes one as
// "-->" does. -1 when it runs to the end of the page.
qsizetype commentEnd(const QByteArray& text, qsizetype from)
{
    if (text.mid(from, 1) == ">")
        return from;
    if (text.mid(from, 2) == "->")
        return from + 1;
    const qsizetype plain = text.indexOf("-->", from);
    const qsizetype bang = text.indexOf("--!>", from);
    if (plain < 0 && bang < 0)
        return -1;
    if (bang < 0 || (plain >= 0 && plain < bang))
        return plain + 2;
    return bang + 3;
}

// Where the two-byte runs of an ISO-2022 charset are, whose characters are pairs of
// ASCII bytes (a kanji may read "<%"): `skip` answers whether the byte at `at` is one
// of them (or an escape or shift that starts or ends them).
class Iso2022Runs {
public:
    bool skip(const QByteArray& text, qsizetype at)
    {
        constexpr char kEscape = 0x1B, kShiftOut = 0x0E, kShiftIn = 0x0F;
        const char c = text[at];
        if (c == kEscape && at + 2 < text.size()) {
            const char first = text[at + 1];
            const char second = text[at + 2];
            if (first == '$') {
                if (second == ')')
                    shiftable_ = true;
                else
                    twoByte_ = true;
            } else if (first == '(') {
                twoByte_ = second == 'I';
            }
            return true;
        }
        if (shiftable_ && c == kShiftOut) {
            shiftedOut_ = true;
            return true;
        }
        if (c == kShiftIn) {
            shiftedOut_ = false;
            return true;
        }
        return twoByte_ || shiftedOut_;
    }

private:
    bool twoByte_ = false;    // after ESC $ … (or ESC ( I), until ESC ( B or ESC ( J
    bool shiftable_ = false;  // an ESC $ ) designation makes SO … SI a two-byte run
    bool shiftedOut_ = false;
};

// A server page: anywhere in it, "<%" and "<?" (but "<?xml") are the server's.
bool anyServerScript(const QByteArray& text)
{
    Iso2022Runs runs;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!runs.skip(text, at) && opensServerScript(text, at))
            return true;
    }
    return false;
}

// A plain page: server script where its markup stands, that is where a browser would
// read a tag or take it out of the page as a processing instruction ("<?php … ?>"),
// or inside a tag between its attributes ("<div <%= attrs %>>") or as an unquoted
// value; and a closed "<% … %>" run in the text the page shows, a title or a text area
// too. A server that runs its script in pages named ".html" runs those, and the design
// view would write them back as text ("&lt;% … %&gt;"), so the page is in doubt and
// is not opened for editing there. Not in a quoted attribute value, a comment, or the
// text of a script or style, which come back as they stand.
bool markupServerScript(const QByteArray& text)
{
    Iso2022Runs runs;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        if (runs.skip(text, at) || text[at] != '<' || at + 1 >= size)
            continue;
        const char next = text[at + 1];
        if (next == '?') {
            if (opensServerScript(text, at))
                return true;
            continue;
        }
        if (text.mid(at, 4) == "<!--") {
            const qsizetype end = commentEnd(text, at + 4);
            if (end < 0)
                return false; // the rest of the page is a comment
            at = end;
            continue;
        }
        if (next == '!') {
            // A doctype (written back from its name alone), or what a browser reads as a
            // comment to its ">" (written back as "<!--…-->"): neither keeps a server's
            // script as it stands.
            const qsizetype end = text.indexOf('>', at + 2);
            for (qsizetype i = at + 2; i < (end < 0 ? size : end); ++i) {
                if (opensServerScript(text, i))
                    return true;
            }
            if (end < 0)
                return false;
            at = end;
            continue;
        }
        const bool endTag = next == '/';
        qsizetype name = at + (endTag ? 2 : 1);
        if (next == '%' && closedServerRun(text, at))
            return true;
        if (name >= size || !isAsciiLetter(text[name]))
            continue; // any other "<" in the page's text is text
        // The tag: its name, then attributes to its ">".
        qsizetype c = name;
        while (c < size && !isBlank(text[c]) && text[c] != '>' && text[c] != '/' && text[c] != '<')
            ++c;
        const QByteArray tagName = text.mid(name, c - name).toLower();
        bool afterEquals = false;
        for (; c < size && text[c] != '>'; ++c) {
            const char k = text[c];
            if (opensServerScript(text, c))
                return true;
            if (afterEquals && (k == '"' || k == '\'')) {
                const qsizetype close = text.indexOf(k, c + 1);
                if (close < 0)
                    return false; // a value that never ends takes the rest of the page
                c = close;
                afterEquals = false;
                continue;
            }
            if (k == '=')
                afterEquals = true;
            else if (!isBlank(k))
                afterEquals = false;
        }
        if (c >= size)
            return false;
        at = c;
        if (!endTag && holdsRawText(tagName)) {
            // The element's text runs to its end tag (or to the end of the page).
            qsizetype end = at + 1;
            while ((end = text.indexOf("</", end)) >= 0 &&
                   text.mid(end + 2, tagName.size()).toLower() != tagName)
                end += 2;
            if (escapesRawText(tagName)) {
                const QByteArray inside = text.mid(at + 1, (end < 0 ? size : end) - at - 1);
                for (qsizetype i = 0; i < inside.size(); ++i) {
                    if (closedServerRun(inside, i) || (inside[i] == '<' && opensServerScript(inside, i)))
                        return true;
                }
            }
            if (end < 0)
                return false;
            at = end - 1; // the end tag itself is read next, as a tag
        }
    }
    return false;
}

// Whether the file's name makes it a server page, by its extension.
bool namesServerPage(const QString& fileName)
{
    // Templates a server fills in before sending (".ejs", ".erb") count as its pages too:
    // their "<%= … %>" in the page's text is the server's, not text to show.
    static const char* const kServerPages[] = {"asp",  "aspx",  "ascx", "asax", "ashx", "asa",  "master",
                                               "php",  "php3",  "php4", "php5", "php7", "phtml", "jsp",
                                               "jspx", "cfm",   "cfml", "ejs",  "erb",  "rhtml"};
    // The extension of the last component only: a dot in a folder's name is none.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const QString extension = name.mid(dot + 1).toLower();
    for (const char* server : kServerPages) {
        if (extension == QLatin1String(server))
            return true;
    }
    return false;
}

} // namespace

Verdict check(const QByteArray& bytes, const QString& fileName)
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
    const bool serverScript = namesServerPage(fileName) ? anyServerScript(text) : markupServerScript(text);
    return serverScript ? Verdict::ServerScript : Verdict::Text;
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
    } else if (kind == TextEncoding::Windows1252 && TextFileRecord::readsAsUtf8WithStrays(bytes)) {
        // A page of UTF-8 with a stray byte or two is UTF-8 still, declared or not, as every
        // editor reads it: its letters read as such, each stray byte shown as U+FFFD (never
        // the whole page as Windows-1252, which would write a letter typed as one byte into
        // the UTF-8 around it).
        text = TextFile::decodeMarkingStrays(bytes);
        found = PageEncoding(TextEncoding::Utf8);
    } else if (!startsWithMark(bytes) && Charsets::looksShifted(bytes) && Charsets::prescan(bytes).encoding.isEmpty()) {
        // ISO-2022 shifts without a declaration: the same characters as ASCII, but a guess,
        // as a text file's record reads it, so that an edit asks which charset it is in.
        found = PageEncoding(TextEncoding::Windows1252);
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
    const auto notAll = [](const QByteArray& name) {
        return QStringLiteral("Its bytes are not all characters of the charset it declares (%1), so a save could "
                              "not give them back.")
            .arg(QString::fromLatin1(name));
    };
    if (charset && !Charsets::decode(bytes, *charset))
        return notAll(*charset);
    // ISO-2022 escapes without a declaration: the 7-bit runs between the shifts are
    // letters, but the page view would read them as markup and write them out so.
    if (!charset && !startsWithMark(bytes) && Charsets::looksShifted(bytes) && Charsets::prescan(bytes).encoding.isEmpty())
        return QStringLiteral("It holds ISO-2022 shifts (Japanese letters written as 7-bit runs) but declares no "
                              "charset, so the page view would read its letters as markup. Declare its charset "
                              "(in a source editor) to edit it here.");
    if (!charset && TextFileRecord::readsAsUtf8WithStrays(bytes))
        return QStringLiteral("It is UTF-8 but for a few stray bytes (shown as \u00AB\uFFFD\u00BB), which a save "
                              "from the page view could not give back. Edit it in a source editor.");
    return {};
}

QString noBreakSpacesAsRead(const QString& html, const QString& read)
{
    static const QString reference = QStringLiteral("&nbsp;");
    if (read.contains(reference, Qt::CaseInsensitive) || !html.contains(reference))
        return html;
    QString out = html;
    return out.replace(reference, QString(QChar(0x00A0)));
}

QString noBreakSpacesAsRead(const QString& html, const QString& read, const PageEncoding& encoding)
{
    if (encoding.kind != TextEncoding::Windows1252 || encode(QStringLiteral("\u00A0"), encoding) != "\xA0")
        return html;
    return noBreakSpacesAsRead(html, read);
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
