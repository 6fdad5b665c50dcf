#include "platform/dhtmledit/pagetext.h"

#include "platform/core/charsets.h"
#include "platform/core/textfile.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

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

// The next place of a fixed string at or after a position, for a scan that asks with
// positions that only grow: each answer is kept until the scan passes it, and a string
// found nowhere after a place is found nowhere after any later place either. So every
// byte of the page is looked at once per string, however many times the scan asks (a
// page with a comment, or an unclosed "<%", on every line asks once a line).
class NextPlace {
public:
    NextPlace(const QByteArray& text, const char* what) : text_(text), what_(what) {}

    qsizetype from(qsizetype at)
    {
        if (none_)
            return -1;
        if (found_ >= at)
            return found_;
        found_ = text_.indexOf(what_, at);
        none_ = found_ < 0;
        return found_;
    }

private:
    const QByteArray& text_;
    const char* what_;
    qsizetype found_ = -1;
    bool none_ = false;
};

// "<%" at `at` with its "%>" after it and before `limit`: a run of server script as a
// server reads it. A lone "<%" ("use <% to open") is prose.
bool closedServerRun(const QByteArray& text, qsizetype at, NextPlace& closes, qsizetype limit)
{
    if (text.mid(at, 2) != "<%")
        return false;
    const qsizetype close = closes.from(at + 2);
    return close >= 0 && close + 2 <= limit;
}

// The ">" that ends a comment whose text starts at `from` (after its "<!--"), as a
// browser ends it: "<!-->" and "<!--->" are empty comments, and "--!>" closes one as
// "-->" does. -1 when it runs to the end of the page.
qsizetype commentEnd(const QByteArray& text, qsizetype from, NextPlace& plainEnds, NextPlace& bangEnds)
{
    if (text.mid(from, 1) == ">")
        return from;
    if (text.mid(from, 2) == "->")
        return from + 1;
    const qsizetype plain = plainEnds.from(from);
    const qsizetype bang = bangEnds.from(from);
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
    NextPlace serverEnds(text, "%>"), commentEnds(text, "-->"), bangCommentEnds(text, "--!>");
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
            const qsizetype end = commentEnd(text, at + 4, commentEnds, bangCommentEnds);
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
        if (next == '%' && closedServerRun(text, at, serverEnds, size))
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
                const qsizetype insideEnd = end < 0 ? size : end;
                for (qsizetype i = at + 1; i < insideEnd; ++i) {
                    if (text[i] != '<' || i + 1 >= insideEnd)
                        continue;
                    if (closedServerRun(text, i, serverEnds, insideEnd) || opensServerScript(text, i))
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
        if (const std::optional<QString> decoded = Charsets::read(bytes, *charset))
            text = decoded->toUtf8();
    }
    if (text.left(8192).contains('\0'))
        return Verdict::NotText;
    // Every closed run of server script or template code reaches the engine as a
    // placeholder it cannot change, and a save puts the run back as read: only a run that
    // no placeholder covers (never closed) is left for the engine to read as its own.
    PageEncoding readIn;
    const QByteArray masked = maskTemplates(decode(bytes, &readIn), fileName).masked.toUtf8();
    return holdsServerScript(masked, fileName) ? Verdict::ServerScript : Verdict::Text;
}

bool holdsServerScript(const QByteArray& html, const QString& fileName)
{
    return namesServerPage(fileName) ? anyServerScript(html) : markupServerScript(html);
}

QString decode(const QByteArray& bytes, PageEncoding* encoding)
{
    TextEncoding kind = TextEncoding::Utf8;
    QString text = TextFile::decodeKeepingBytes(bytes, &kind);
    PageEncoding found(kind);
    if (const std::optional<QByteArray> charset = Charsets::charsetOf(bytes)) {
        // Read as a browser reads it also where its text alone would not give its bytes back
        // (a character of two codes, ISO-2022-JP's JIS-Roman run): a save writes each line
        // not edited as its bytes (MainForm's bytesKeepingStrays).
        if (const std::optional<QString> read = Charsets::read(bytes, *charset)) {
            text = *read;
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
    if (charset && !Charsets::read(bytes, *charset))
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

namespace {

// Every name a page may give a character by: the HTML standard's list. The old ones
// (Latin-1's and the markup's own) a browser reads without their ";" too, as old pages
// write them; any other "&" with no ";" after its name is shown as written.
struct HtmlName {
    const char* name;
    const char16_t* value; // one character or two
    bool legacy;           // read without its ";" too
};
constexpr HtmlName kHtmlNames[] = {
#include "platform/dhtmledit/htmlnames.inc"
};

// The entry named `name` exactly (without its ";"), or null.
const HtmlName* htmlName(QStringView name)
{
    const auto* it = std::lower_bound(std::begin(kHtmlNames), std::end(kHtmlNames), name,
                                      [](const HtmlName& n, QStringView v) {
                                          return QStringView(v).compare(QLatin1StringView(n.name)) > 0;
                                      });
    return it != std::end(kHtmlNames) && name.compare(QLatin1StringView(it->name)) == 0 ? it : nullptr;
}

// The longest name a browser reads without its ";" at `at` (just after the "&"), with
// the character it stands for: 0 when none.
qsizetype legacyNameAt(QStringView text, qsizetype at, QString* value = nullptr)
{
    // The longest of the old names has six letters.
    for (qsizetype length = qMin<qsizetype>(6, text.size() - at); length >= 2; --length) {
        const HtmlName* n = htmlName(text.mid(at, length));
        if (n && n->legacy) {
            if (value)
                *value = QString::fromUtf16(n->value);
            return length;
        }
    }
    return 0;
}

// The same for a name ended by its ";" (included in the length): 0 for a name the
// standard does not know.
qsizetype namedReferenceAt(QStringView text, qsizetype at, QString* value)
{
    qsizetype end = at;
    while (end < text.size() && end - at < 32 && isAsciiLetterOrDigit(text.at(end)))
        ++end;
    if (end == at || end >= text.size() || text.at(end) != u';')
        return 0;
    const HtmlName* n = htmlName(text.mid(at, end - at));
    if (!n)
        return 0;
    *value = QString::fromUtf16(n->value);
    return end + 1 - at;
}

qsizetype legacyReferenceAt(QStringView text, qsizetype at)
{
    return 1 + legacyNameAt(text, at + 1);
}

// Elements a reader sees that hold no letters of their own, which the parser moves as it
// moves text (a picture between a table's rows goes before the table).
bool showsWithoutLetters(QStringView text, qsizetype nameAt)
{
    qsizetype end = nameAt;
    while (end < text.size() && isAsciiLetterOrDigit(text.at(end)))
        ++end;
    const QStringView name = text.mid(nameAt, end - nameAt);
    for (const char16_t* shown : {u"img", u"image", u"input", u"hr", u"br", u"iframe", u"embed", u"object", u"applet",
                                  u"video", u"audio", u"canvas", u"svg", u"math", u"select", u"textarea", u"button"}) {
        if (name.compare(QStringView(shown), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// `textLetters`; with `asShown`, a bare "&" before letters not naming a character
// leaves them counted, as the engine writes it "&amp;" before those letters. With
// `objects`, the elements `showsWithoutLetters` tells are counted there ("</br>" is
// one: the parser makes it a line break).
// With `upTo` (and `objectsUpTo`, given with `objects`), for each place of `text` how
// many letters (and objects) stand before it, a tag's or a reference's counted after it.
qsizetype lettersOf(QStringView text, bool asShown, qsizetype* objects = nullptr,
                    std::vector<qsizetype>* upTo = nullptr, std::vector<qsizetype>* objectsUpTo = nullptr)
{
    const qsizetype n = text.size();
    qsizetype count = 0;
    qsizetype i = 0;
    qsizetype marked = 0;
    const auto mark = [&](qsizetype to) {
        for (; marked <= qMin(to, n); ++marked) {
            (*upTo)[size_t(marked)] = count;
            if (objectsUpTo)
                (*objectsUpTo)[size_t(marked)] = objects ? *objects : 0;
        }
    };
    if (upTo) {
        upTo->assign(size_t(n + 1), 0);
        if (objectsUpTo)
            objectsUpTo->assign(size_t(n + 1), 0);
    }
    while (i < n) {
        if (upTo)
            mark(i);
        const QChar c = text.at(i);
        if (c == u'<' && i + 1 < n) {
            const QChar next = text.at(i + 1);
            if (startsWithAt(text, i, QLatin1String("<!--"))) {
                const qsizetype end = text.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            if (next.isLetter() || next == u'/' || next == u'!' || next == u'?') {
                if (objects
                    && ((next.isLetter() && showsWithoutLetters(text, i + 1))
                        || (next == u'/' && startsWithAt(text, i + 2, QLatin1String("br"))
                            && !(i + 4 < n && isAsciiLetterOrDigit(text.at(i + 4))))))
                    ++*objects;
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
            // A reference stands for the characters it names, not for its own letters: the
            // letters among them count ("&fjlig;" is "fj", "&#102;" an "f"), as the same
            // text written plainly does.
            qsizetype j = i + 1;
            const bool numeric = j < n && text.at(j) == u'#';
            if (numeric)
                ++j;
            while (j < n && j - i < 40 && isAsciiLetterOrDigit(text.at(j)))
                ++j;
            const QStringView name = text.mid(i + (numeric ? 2 : 1), j - i - (numeric ? 2 : 1));
            if (j < n && text.at(j) == u';') {
                ++j;
                if (!numeric) {
                    QString value;
                    if (namedReferenceAt(text, i + 1, &value) > 0)
                        count += std::count_if(value.cbegin(), value.cend(), [](QChar l) { return isAsciiLetterOrDigit(l); });
                }
            } else if (asShown && !numeric) {
                j = i + qMax<qsizetype>(1, legacyReferenceAt(text, i));
            }
            if (numeric && !name.isEmpty()) {
                const bool hex = name.front() == u'x' || name.front() == u'X';
                bool read = false;
                const uint code = (hex ? name.mid(1) : name).toUInt(&read, hex ? 16 : 10);
                if (read && code < 0x80 && isAsciiLetterOrDigit(QChar(char16_t(code))))
                    ++count;
            }
            i = j;
            continue;
        }
        if (isAsciiLetterOrDigit(c))
            ++count;
        ++i;
    }
    if (upTo) {
        // (A tag or reference at the end counts at the end.)
        marked = qMin(marked, n);
        mark(n);
    }
    return count;
}

} // namespace

qsizetype textLetters(const QString& html)
{
    return lettersOf(html, false);
}

namespace {

// The template syntaxes a page is scanned for, beyond "<% … %>" and "<? … ?>".
struct TemplateKinds {
    bool braces = false;   // "{{ … }}", "{% … %}", "{# … #}"
    bool razor = false;    // "@…", "@{ … }", "@( … )", "@* … *@"
    bool smarty = false;   // "{$…}", "{if …}", "{/if}", "{* … *}"
    bool dollar = false;   // "${…}", "#{…}"
    bool phpToEnd = false; // a "<?php" never closed runs to the page's end
};

QString lastExtension(const QString& fileName, QString* secondLast = nullptr)
{
    const QString name = QFileInfo(fileName).fileName().toLower();
    const QStringList parts = name.split(u'.');
    if (parts.size() < 2 || parts.first().isEmpty())
        return {};
    if (secondLast && parts.size() >= 3)
        *secondLast = parts.at(parts.size() - 2);
    return parts.last();
}

bool oneOf(const QString& extension, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (extension == QLatin1String(name))
            return true;
    }
    return false;
}

TemplateKinds templateKindsOf(QStringView text, const QString& fileName)
{
    QString before;
    const QString extension = lastExtension(fileName, &before);
    TemplateKinds kinds;
    kinds.braces = oneOf(extension, {"twig", "j2", "jinja", "jinja2", "hbs", "handlebars", "mustache", "njk", "liquid",
                                     "djhtml", "tmpl", "gohtml", "volt", "jet", "peb", "html5"})
                   || before == QLatin1String("blade") || text.contains(QLatin1String("{{"))
                   || text.contains(QLatin1String("{%"));
    kinds.razor = oneOf(extension, {"cshtml", "vbhtml", "razor"}) || before == QLatin1String("blade")
                  || text.contains(QLatin1String("@{"));
    kinds.smarty = oneOf(extension, {"tpl", "smarty"});
    kinds.dollar = oneOf(extension, {"jsp", "jspx", "jsf", "ftl", "ftlh", "vm"});
    kinds.phpToEnd = oneOf(extension, {"php", "php3", "php4", "php5", "php7", "phtml", "inc"});
    return kinds;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isBlankChar(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Finds where the runs of template code end, with every byte of the page looked at a
// bounded number of times: a closing string's place is kept as `NextPlace` keeps it, and
// a bracket never closed stops the search for that kind of bracket.
class TemplateScanner {
public:
    TemplateScanner(QStringView text, TemplateKinds kinds) : text_(text), kinds_(kinds) {}

    // The end (past its last character) of the run of code that starts at `at`, or -1.
    // `lineStart` tells that only blanks stand before `at` on its line; `inText` that
    // the parser reads the page's text there (not a tag, comment, script or style).
    qsizetype runEnd(qsizetype at, bool lineStart, bool inText)
    {
        const QChar c = text_[at];
        const QChar next = at + 1 < text_.size() ? text_[at + 1] : QChar();
        if (c == u'<' && next == u'%')
            return closed(aspEnds_, at + 2, 2);
        if (c == u'<' && next == u'?') {
            const qsizetype end = closed(phpEnds_, at + 2, 2);
            if (end < 0 && kinds_.phpToEnd && startsWith(at, u"<?php"))
                return text_.size();
            return end;
        }
        if (c == u'{' && kinds_.braces) {
            if (next == u'{') {
                qsizetype end = closed(braceEnds_, at + 2, 2);
                if (end >= 0 && at + 2 < text_.size() && text_[at + 2] == u'{' && end < text_.size()
                    && text_[end] == u'}')
                    ++end; // "{{{ … }}}"
                return end;
            }
            if (next == u'%')
                return closed(tagEnds_, at + 2, 2);
            if (next == u'#')
                return closed(noteEnds_, at + 2, 2);
        }
        if (c == u'{' && kinds_.smarty) {
            if (next == u'*')
                return closed(smartyNoteEnds_, at + 2, 2);
            if (next == u'$' || next == u'/' || (next.isLetter() && next.unicode() < 0x80))
                return closed(closeBraces_, at + 1, 1);
        }
        if ((c == u'$' || c == u'#') && next == u'{' && kinds_.dollar)
            return closed(closeBraces_, at + 2, 1);
        if (kinds_.razor) {
            if (c == u'@')
                return razorRun(at);
            if (c == u'}' && lineStart && inText)
                return razorClose(at);
        }
        return -1;
    }

private:
    bool startsWith(qsizetype at, QStringView what) const
    {
        return text_.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
    }

    // A closing string's next place, kept as the scan goes on.
    struct Closing {
        const char16_t* what;
        qsizetype found = -1;
        bool none = false;
    };
    qsizetype closed(Closing& closing, qsizetype from, qsizetype width)
    {
        if (closing.none)
            return -1;
        if (closing.found < from) {
            closing.found = text_.indexOf(QStringView(closing.what), from);
            closing.none = closing.found < 0;
            if (closing.none)
                return -1;
        }
        return closing.found + width;
    }

    // Past the bracket that closes the one at `at`, strings in double quotes (and
    // C#'s character literals) skipped. A bracket never closed gives -1 and stops the
    // search for brackets, so that a page of them is not read to its end each time.
    qsizetype balanced(qsizetype at)
    {
        if (bracketsBroken_)
            return -1;
        const QChar open = text_[at];
        const QChar close = open == u'(' ? u')' : open == u'[' ? u']' : u'}';
        int depth = 0;
        for (qsizetype i = at; i < text_.size(); ++i) {
            const QChar c = text_[i];
            if (c == u'"') {
                for (++i; i < text_.size() && text_[i] != u'"' && text_[i] != u'\n'; ++i) {
                    if (text_[i] == u'\\')
                        ++i;
                }
                continue;
            }
            if (c == u'\'' && i + 2 < text_.size() && (text_[i + 2] == u'\'' || (text_[i + 1] == u'\\' && i + 3 < text_.size() && text_[i + 3] == u'\''))) {
                i += text_[i + 1] == u'\\' ? 3 : 2;
                continue;
            }
            if (c == open) {
                ++depth;
            } else if (c == close && --depth == 0) {
                return i + 1;
            }
        }
        bracketsBroken_ = true;
        return -1;
    }

    qsizetype skipBlanks(qsizetype at) const
    {
        while (at < text_.size() && (text_[at] == u' ' || text_[at] == u'\t'))
            ++at;
        return at;
    }

    qsizetype nameEnd(qsizetype at) const
    {
        while (at < text_.size() && isNameChar(text_[at]))
            ++at;
        return at;
    }

    qsizetype lineEnd(qsizetype at) const
    {
        while (at < text_.size() && text_[at] != u'\n' && text_[at] != u'\r')
            ++at;
        return at;
    }

    // Razor's code after an "@": a comment, a block, an expression, a directive to the
    // end of its line, or a statement up to the brace that opens its markup.
    qsizetype razorRun(qsizetype at)
    {
        if (at > 0 && (isNameChar(text_[at - 1]) || text_[at - 1] == u'@' || text_[at - 1] == u'.'))
            return -1; // an e-mail address, or the second "@" of "@@"
        if (at + 1 >= text_.size())
            return -1;
        const QChar next = text_[at + 1];
        if (next == u'*')
            return closed(razorNoteEnds_, at + 2, 2);
        if (next == u'{' || next == u'(')
            return balanced(at + 1);
        if (!(next.isLetter() || next == u'_'))
            return -1;
        const qsizetype wordEnd = nameEnd(at + 1);
        const QString word = text_.mid(at + 1, wordEnd - at - 1).toString();
        static const QStringList directives = {
            QStringLiteral("model"),      QStringLiteral("inherits"),       QStringLiteral("page"),
            QStringLiteral("layout"),     QStringLiteral("inject"),         QStringLiteral("namespace"),
            QStringLiteral("addTagHelper"), QStringLiteral("removeTagHelper"), QStringLiteral("tagHelperPrefix"),
            QStringLiteral("implements"), QStringLiteral("attribute"),      QStringLiteral("rendermode"),
            QStringLiteral("typeparam"),  QStringLiteral("preservewhitespace")};
        static const QStringList statements = {
            QStringLiteral("if"),      QStringLiteral("for"),   QStringLiteral("foreach"), QStringLiteral("while"),
            QStringLiteral("switch"),  QStringLiteral("lock"),  QStringLiteral("try"),     QStringLiteral("do"),
            QStringLiteral("using"),   QStringLiteral("section"), QStringLiteral("functions"), QStringLiteral("code")};
        qsizetype end = wordEnd;
        if (directives.contains(word) || (word == QLatin1String("using") && skipBlanks(end) < text_.size() && text_[skipBlanks(end)] != u'('))
            return lineEnd(end);
        if (statements.contains(word)) {
            end = skipBlanks(end);
            if (word == QLatin1String("section"))
                end = skipBlanks(nameEnd(end));
            if (end < text_.size() && text_[end] == u'(') {
                const qsizetype closedAt = balanced(end);
                if (closedAt < 0)
                    return wordEnd;
                end = skipBlanks(closedAt);
            }
            if (end < text_.size() && text_[end] == u'{') {
                if (word == QLatin1String("functions") || word == QLatin1String("code")) {
                    const qsizetype closedAt = balanced(end);
                    return closedAt < 0 ? end + 1 : closedAt;
                }
                return end + 1;
            }
            return end > wordEnd ? end : wordEnd;
        }
        // An expression: names, calls and indexes joined by dots.
        while (end < text_.size()) {
            const QChar c = text_[end];
            if (c == u'.' && end + 1 < text_.size() && (text_[end + 1].isLetter() || text_[end + 1] == u'_')) {
                end = nameEnd(end + 1);
            } else if (c == u'(' || c == u'[') {
                const qsizetype closedAt = balanced(end);
                if (closedAt < 0)
                    break;
                end = closedAt;
            } else {
                break;
            }
        }
        return end;
    }

    // A brace that closes a Razor statement's markup, first on its line, with what
    // continues the statement ("} else {", "} catch (e) {").
    qsizetype razorClose(qsizetype at)
    {
        qsizetype end = at + 1;
        qsizetype c = skipBlanks(end);
        for (const char16_t* word : {u"else", u"catch", u"finally", u"while"}) {
            const QStringView w(word);
            if (text_.mid(c, w.size()) != w || (c + w.size() < text_.size() && isNameChar(text_[c + w.size()])))
                continue;
            c = skipBlanks(c + w.size());
            if (w == u"else" && text_.mid(c, 2) == u"if" && !(c + 2 < text_.size() && isNameChar(text_[c + 2])))
                c = skipBlanks(c + 2);
            if (c < text_.size() && text_[c] == u'(') {
                const qsizetype closedAt = balanced(c);
                if (closedAt < 0)
                    return end;
                c = skipBlanks(closedAt);
            }
            if (c < text_.size() && (text_[c] == u'{' || text_[c] == u';'))
                return c + 1;
            return end;
        }
        return end;
    }

    QStringView text_;
    TemplateKinds kinds_;
    Closing aspEnds_{u"%>"}, phpEnds_{u"?>"}, braceEnds_{u"}}"}, tagEnds_{u"%}"}, noteEnds_{u"#}"},
        smartyNoteEnds_{u"*}"}, closeBraces_{u"}"}, razorNoteEnds_{u"*@"};
    bool bracketsBroken_ = false;
};

bool holdsRawTextElement(QStringView name)
{
    for (const char16_t* raw : {u"script", u"style", u"textarea", u"title", u"xmp", u"iframe", u"noembed", u"noframes",
                                u"plaintext"}) {
        if (name.compare(QStringView(raw), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString placeholderPrefix(const QString& html)
{
    for (int n = 0;; ++n) {
        const QString prefix = n == 0 ? QStringLiteral("zqvtpl") : QStringLiteral("zqvtpl%1q").arg(n);
        if (!html.contains(prefix, Qt::CaseInsensitive))
            return prefix;
    }
}

} // namespace

TemplateRuns maskTemplates(const QString& html, const QString& fileName)
{
    TemplateRuns out;
    const QStringView text(html);
    TemplateScanner scanner(text, templateKindsOf(text, fileName));
    enum class State { Text, Tag, Comment, Declaration, Raw };
    State state = State::Text;
    QStringView rawName;
    QChar quote;
    bool afterEquals = false, unquotedValue = false, lineStart = true, endTag = false;
    QStringView tagName;
    qsizetype copied = 0;
    QString masked;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'<' || c == u'{' || c == u'@' || c == u'}' || c == u'$' || c == u'#') {
            const qsizetype end = scanner.runEnd(i, lineStart, state == State::Text);
            if (end > i) {
                if (out.prefix.isEmpty()) {
                    out.prefix = placeholderPrefix(html);
                    masked.reserve(html.size());
                }
                const qsizetype number = out.runs.size();
                out.runs.append(html.mid(i, end - i));
                // An attribute of its own, without a value: masked with the ="" the engine
                // writes after it, so that the page and the engine's text of it agree.
                const bool asName = state == State::Tag && quote.isNull() && !afterEquals && !unquotedValue
                                    && (end >= n || isBlankChar(text[end]) || text[end] == u'>' || text[end] == u'/');
                out.bare.append(asName);
                out.comment.append(state == State::Text);
                masked.append(text.mid(copied, i - copied));
                const QString word = out.prefix + QString::number(number) + u'z';
                // In the page's text a comment, which the parser keeps where it stands;
                // elsewhere a word the engine writes back as it is.
                masked.append(state == State::Text ? QStringLiteral("<!--") + word + QStringLiteral("-->")
                              : asName               ? word + QStringLiteral("=\"\"")
                                                     : word);
                copied = end;
                if (state == State::Tag && quote.isNull() && afterEquals)
                    unquotedValue = true;
                afterEquals = false;
                lineStart = false;
                i = end - 1;
                continue;
            }
        }
        if (c == u'\n' || c == u'\r')
            lineStart = true;
        else if (!isBlankChar(c))
            lineStart = false;
        switch (state) {
        case State::Text:
            if (c != u'<' || i + 1 >= n)
                break;
            if (text.mid(i, 4) == u"<!--") {
                if (text.mid(i + 4, 1) == u">")
                    i += 4;
                else if (text.mid(i + 4, 2) == u"->")
                    i += 5;
                else {
                    state = State::Comment;
                    i += 3;
                }
            } else if (text[i + 1] == u'!' || text[i + 1] == u'?'
                       || (text[i + 1] == u'/' && i + 2 < n && !text[i + 2].isLetter())) {
                state = State::Declaration;
            } else if (text[i + 1].isLetter() || (text[i + 1] == u'/' && i + 2 < n && text[i + 2].isLetter())) {
                endTag = text[i + 1] == u'/';
                qsizetype e = i + (endTag ? 2 : 1);
                const qsizetype start = e;
                while (e < n && !isBlankChar(text[e]) && text[e] != u'>' && text[e] != u'/' && text[e] != u'<'
                       && text[e] != u'{' && text[e] != u'@' && text[e] != u'$' && text[e] != u'#')
                    ++e;
                tagName = text.mid(start, e - start);
                state = State::Tag;
                quote = QChar();
                afterEquals = unquotedValue = false;
                i = e - 1;
            }
            break;
        case State::Tag:
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'>') {
                state = !endTag && holdsRawTextElement(tagName) ? State::Raw : State::Text;
                rawName = tagName;
            } else if (afterEquals && (c == u'"' || c == u'\'')) {
                quote = c;
                afterEquals = false;
            } else if (c == u'=') {
                afterEquals = true;
                unquotedValue = false;
            } else if (isBlankChar(c)) {
                unquotedValue = false;
            } else {
                unquotedValue = afterEquals || unquotedValue;
                afterEquals = false;
            }
            break;
        case State::Comment:
            if (c == u'-' && text.mid(i, 3) == u"-->") {
                state = State::Text;
                i += 2;
            } else if (c == u'-' && text.mid(i, 4) == u"--!>") {
                state = State::Text;
                i += 3;
            }
            break;
        case State::Declaration:
            if (c == u'>')
                state = State::Text;
            break;
        case State::Raw:
            if (c == u'<' && rawName.compare(u"plaintext", Qt::CaseInsensitive) != 0 && text.mid(i + 1, 1) == u"/"
                && text.mid(i + 2, rawName.size()).compare(rawName, Qt::CaseInsensitive) == 0
                && (i + 2 + rawName.size() >= n || isBlankChar(text[i + 2 + rawName.size()])
                    || text[i + 2 + rawName.size()] == u'>' || text[i + 2 + rawName.size()] == u'/')) {
                state = State::Tag;
                endTag = true;
                tagName = rawName;
                quote = QChar();
                afterEquals = unquotedValue = false;
                i += 1 + rawName.size();
            }
            break;
        }
    }
    if (out.runs.isEmpty()) {
        out.masked = html;
        return out;
    }
    masked.append(text.mid(copied));
    out.masked = std::move(masked);
    return out;
}

QString unmaskTemplates(const QString& html, const TemplateRuns& runs)
{
    if (runs.runs.isEmpty() || runs.prefix.isEmpty())
        return html;
    const QStringView text(html);
    QString out;
    out.reserve(html.size() + html.size() / 8);
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(runs.prefix); at >= 0; at = text.indexOf(runs.prefix, at + 1)) {
        qsizetype end = at + runs.prefix.size();
        qsizetype digits = end;
        while (digits < text.size() && text[digits].isDigit() && text[digits].unicode() < 0x80)
            ++digits;
        if (digits == end || digits >= text.size() || text[digits] != u'z')
            continue;
        bool ok = false;
        const qsizetype number = text.mid(end, digits - end).toLongLong(&ok);
        if (!ok || number < 0 || number >= runs.runs.size())
            continue;
        qsizetype start = at;
        end = digits + 1;
        if (runs.comment.value(number) && start >= copied + 4 && text.mid(start - 4, 4) == u"<!--"
            && text.mid(end, 3) == u"-->") {
            start -= 4;
            end += 3;
        } else if (runs.bare.value(number) && text.mid(end, 3) == u"=\"\"") {
            end += 3;
        }
        out.append(text.mid(copied, start - copied));
        out.append(runs.runs.at(number));
        copied = end;
        at = end - 1;
    }
    out.append(text.mid(copied));
    return out;
}

QString maskFurther(const QString& html, TemplateRuns* runs, const QString& page, const QString& fileName)
{
    TemplateRuns more = maskTemplates(html, fileName);
    if (more.runs.isEmpty())
        return html;
    if (runs->prefix.isEmpty())
        runs->prefix = placeholderPrefix(page + html);
    else if (html.contains(runs->prefix, Qt::CaseInsensitive))
        return html; // not to be told from the page's own placeholders
    const qsizetype first = runs->runs.size();
    QString out;
    out.reserve(more.masked.size());
    const QStringView text(more.masked);
    qsizetype copied = 0, next = 0;
    // The fragment's own prefix stands nowhere else in it: each one found is a placeholder.
    for (qsizetype at = text.indexOf(more.prefix); at >= 0; at = text.indexOf(more.prefix, next)) {
        qsizetype digits = at + more.prefix.size();
        while (digits < text.size() && text[digits] != u'z')
            ++digits;
        const qsizetype number = text.mid(at + more.prefix.size(), digits - at - more.prefix.size()).toLongLong();
        const bool comment = more.comment.value(number);
        out.append(text.mid(copied, at - (comment ? 4 : 0) - copied));
        out.append(runs->prefix + QString::number(first + number) + u'z');
        next = digits + 1;
        copied = next + (comment ? 3 : 0);
    }
    out.append(text.mid(copied));
    runs->runs.append(more.runs);
    runs->bare.append(more.bare);
    // Code in the text is made a comment again once the engine put it in the page.
    runs->comment.append(more.comment);
    return out;
}

QString maskFurtherInText(const QString& text, TemplateRuns* runs, const QString& page, const QString& fileName)
{
    const QStringView t(text);
    TemplateScanner scanner(t, templateKindsOf(t, fileName));
    QStringList found;
    QList<std::pair<qsizetype, qsizetype>> places;
    bool lineStart = true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'<' || c == u'{' || c == u'@' || c == u'}' || c == u'$' || c == u'#') {
            const qsizetype end = scanner.runEnd(i, lineStart, true);
            if (end > i) {
                places.append({i, end});
                i = end - 1;
                lineStart = false;
                continue;
            }
        }
        if (c == u'\n' || c == u'\r')
            lineStart = true;
        else if (!isBlankChar(c))
            lineStart = false;
    }
    if (places.isEmpty())
        return text;
    if (runs->prefix.isEmpty())
        runs->prefix = placeholderPrefix(page + text);
    else if (text.contains(runs->prefix, Qt::CaseInsensitive))
        return text; // not to be told from the page's own placeholders
    QString out;
    qsizetype copied = 0;
    for (const auto& [from, to] : places) {
        out.append(t.mid(copied, from - copied));
        out.append(runs->prefix + QString::number(runs->runs.size()) + u'z');
        runs->runs.append(text.mid(from, to - from));
        runs->bare.append(false);
        runs->comment.append(true);
        copied = to;
    }
    out.append(t.mid(copied));
    return out;
}

namespace {

// `text` with every line end a line feed, and where each of its places came from in it.
struct LineFeedText {
    QString text;
    bool same = true; // no CR in the original: places are the same

    explicit LineFeedText(const QString& original)
    {
        same = !original.contains(u'\r');
        text = same ? original : withLineEnds(original, QStringLiteral("\n"));
    }
    // The place in `original` of place `at` of `text` (a CR LF is one line feed).
    qsizetype inOriginal(const QString& original, qsizetype at) const
    {
        if (same)
            return at;
        qsizetype o = 0;
        for (qsizetype t = 0; t < at && o < original.size(); ++t) {
            if (original.at(o) == u'\r' && o + 1 < original.size() && original.at(o + 1) == u'\n')
                o += 2;
            else
                ++o;
        }
        return o;
    }
};

// A page's text with its character references read as the characters they stand for,
// and where each place of it came from: the engine spells a character one way ("&nbsp;",
// "&amp;", the letter itself for "&eacute;" or "&#233;"), a file any way, with its ";"
// or, for the old names, without. Read alike, the two tell the same text by its letters.
// A name followed by a letter, digit or "=" without its ";" stays as written in a tag, as
// a browser leaves it in an attribute's value ("?a=1&copy=2").
struct ReadReferences {
    QString text;
    // After each reference: its place in `text`, and in the original.
    QList<std::pair<qsizetype, qsizetype>> after;

    // Whether `at` is inside a tag: its last "<" before a name comes after its last ">".
    static bool inTag(QStringView text, qsizetype at)
    {
        const qsizetype closed = text.lastIndexOf(u'>', at);
        for (qsizetype open = text.lastIndexOf(u'<', at); open > closed; open = text.lastIndexOf(u'<', open - 1)) {
            if (open + 1 < at && text.at(open + 1).isLetter())
                return true;
            if (open == 0)
                break;
        }
        return false;
    }

    explicit ReadReferences(QStringView original)
    {
        if (!original.contains(u'&')) {
            text = original.toString();
            return;
        }
        text.reserve(original.size());
        qsizetype copied = 0;
        const qsizetype n = original.size();
        for (qsizetype at = original.indexOf(u'&'); at >= 0 && at < n; at = original.indexOf(u'&', at)) {
            char32_t code = 0;
            QString named; // a name's characters
            qsizetype length = 0;
            if (at + 1 < n && original.at(at + 1) == u'#') {
                qsizetype j = at + 2;
                const bool hex = j < n && (original.at(j) == u'x' || original.at(j) == u'X');
                if (hex)
                    ++j;
                const qsizetype digits = j;
                char32_t value = 0;
                while (j < n && j - digits < 8
                       && (original.at(j).isDigit() || (hex && QStringView(u"abcdefABCDEF").contains(original.at(j))))
                       && original.at(j).unicode() < 0x80) {
                    value = value * (hex ? 16 : 10) + char32_t(QString(original.at(j)).toUInt(nullptr, 16));
                    ++j;
                }
                if (j > digits && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                    // Browsers read the C1 codes as Windows-1252's characters there.
                    static constexpr char16_t kC1[32] = {
                        0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
                        0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                        0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
                    if (value >= 0x80 && value < 0xA0)
                        value = kC1[value - 0x80];
                    code = value;
                    length = j - at + (j < n && original.at(j) == u';' ? 1 : 0);
                }
            } else {
                length = namedReferenceAt(original, at + 1, &named);
                if (length == 0) {
                    length = legacyNameAt(original, at + 1, &named);
                    const qsizetype next = at + 1 + length;
                    if (length > 0 && next < n && (isAsciiLetterOrDigit(original.at(next)) || original.at(next) == u'=')
                        && inTag(original, at))
                        length = 0;
                }
                if (length > 0)
                    ++length;
            }
            if (length == 0) {
                ++at;
                continue;
            }
            text.append(original.mid(copied, at - copied));
            text.append(named.isEmpty() ? QString::fromUcs4(&code, 1) : named);
            copied = at + length;
            after.append({text.size(), copied});
            at = copied;
        }
        text.append(original.mid(copied));
    }
    // The place in the original of place `at` of `text` (a reference's character: where
    // the reference starts).
    qsizetype original(qsizetype at) const
    {
        const auto it = std::upper_bound(after.cbegin(), after.cend(), at,
                                         [](qsizetype v, const std::pair<qsizetype, qsizetype>& p) { return v < p.first; });
        return it == after.cbegin() ? at : at + (std::prev(it)->second - std::prev(it)->first);
    }
    // The place in `text` of place `at` of the original, which is no place inside a
    // reference.
    qsizetype read(qsizetype at) const
    {
        const auto it = std::upper_bound(after.cbegin(), after.cend(), at,
                                         [](qsizetype v, const std::pair<qsizetype, qsizetype>& p) { return v < p.second; });
        return it == after.cbegin() ? at : at - (std::prev(it)->second - std::prev(it)->first);
    }
};

// Whether `what` stands exactly once in `text`, at `at` when it does.
bool standsOnce(QStringView text, QStringView what, qsizetype* at)
{
    const qsizetype first = text.indexOf(what);
    if (first < 0 || text.indexOf(what, first + 1) >= 0)
        return false;
    *at = first;
    return true;
}

// The edges of markup and lines from `from` toward the page's start (`step` -1) or end
// (+1), not `from` itself: a tag's "<", the place after its ">", a line's start or end.
qsizetype nextEdge(QStringView text, qsizetype from, int step)
{
    for (qsizetype at = from + step; at > 0 && at < text.size(); at += step) {
        if (text[at] == u'<' || text[at - 1] == u'>' || text[at - 1] == u'\n' || text[at] == u'\n')
            return at;
    }
    return step < 0 ? 0 : text.size();
}

// Where place `at` of `base` is in `file`, told by the text between it and one of the
// nearest edges before it (`step` -1) or after it (+1) standing once in both, each read
// with its references as characters (`readBase`, `readFile`): -1 when none does. A place
// after the end found must not come before `notBefore`.
qsizetype placeInFile(QStringView base, QStringView file, const ReadReferences& readBase, const ReadReferences& readFile,
                      qsizetype at, int step, qsizetype notBefore, qsizetype* tied = nullptr)
{
    constexpr int kEdges = 8;
    constexpr qsizetype kShortest = 6, kLongest = 400;
    // Blanks next to the place are the file's: the engine moves a page's blanks (the
    // line end between "</body>" and "</html>" goes into the body), so they tie nothing.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == u'\f'; };
    // (After the place only: before it, the blanks are the edit's own as often.)
    const qsizetype given = at;
    if (step > 0) {
        while (at < base.size() && blank(base[at]))
            ++at;
    }
    // Where the file has no blanks there, the engine's are the edit's own (a line end
    // between a table's rows that stood before a picture the parser moved).
    const auto fileBlanks = [&](qsizetype place) {
        if (tied)
            *tied = at;
        if (step > 0 && at > given && place > notBefore && blank(file[place - 1])) {
            while (place > notBefore && blank(file[place - 1]))
                --place;
            if (tied)
                *tied = given;
        }
        return place;
    };
    if (at == 0 || at == base.size())
        return step < 0 ? fileBlanks(0) : fileBlanks(file.size());
    const QStringView readB(readBase.text), readF(readFile.text);
    qsizetype edge = at;
    for (int i = 0; i < kEdges; ++i) {
        edge = nextEdge(base, edge, step);
        const qsizetype from = step < 0 ? edge : at;
        const qsizetype length = step < 0 ? at - edge : edge - at;
        if (length > kLongest)
            return -1;
        const bool atPageEdge = edge == 0 || edge == base.size();
        if (length < kShortest && !atPageEdge)
            continue;
        const qsizetype readFrom = readBase.read(from);
        const QStringView anchor = readB.mid(readFrom, readBase.read(from + length) - readFrom);
        qsizetype inBase = -1, inFile = -1;
        if (!anchor.isEmpty() && standsOnce(readB, anchor, &inBase) && standsOnce(readF, anchor, &inFile)) {
            const qsizetype place = readFile.original(step < 0 ? inFile + anchor.size() : inFile);
            if (place >= notBefore)
                return fileBlanks(place);
        }
        if (atPageEdge)
            return -1;
    }
    return -1;
}

// The runs two texts have in common, in order, as few letters apart as can be (Myers's
// shortest edit): each as its place in `a`, in `b` and its length. Nothing when more
// than `most` letters differ, or finding them would cost too much.
struct Run {
    qsizetype a, b, length;
};
// `length` letters more in common at `at` and `in`, joined to the last run where they go on from it.
void addRun(QList<Run>& runs, qsizetype at, qsizetype in, qsizetype length)
{
    if (length <= 0)
        return;
    if (!runs.isEmpty() && runs.back().a + runs.back().length == at && runs.back().b + runs.back().length == in)
        runs.back().length += length;
    else
        runs.append({at, in, length});
}
std::optional<QList<Run>> commonRuns(QStringView a, QStringView b, qsizetype most, qsizetype mostWork = 40'000'000)
{
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const QStringView x = a.mid(head, a.size() - head - tail), y = b.mid(head, b.size() - head - tail);
    const qsizetype n = x.size(), m = y.size();
    QList<Run> runs;
    const auto add = [&](qsizetype at, qsizetype in, qsizetype length) { addRun(runs, at, in, length); };
    add(0, 0, head);
    if (n > 0 && m > 0) {
        const qsizetype limit = qMin(n + m, most);
        const qsizetype offset = limit + 1;
        std::vector<qsizetype> v(size_t(2 * limit + 3), 0);
        // Each step's reach, kept for the walk back: diagonals -d … d of it only.
        std::vector<std::vector<qsizetype>> trace;
        qsizetype found = -1;
        // Letters compared at most: a save of a large page far apart in many places stays
        // quick.
        qsizetype work = 0;
        for (qsizetype d = 0; d <= limit && found < 0; ++d) {
            trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
            for (qsizetype k = -d; k <= d; k += 2) {
                qsizetype i = (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)]))
                                  ? v[size_t(offset + k + 1)]
                                  : v[size_t(offset + k - 1)] + 1;
                qsizetype j = i - k;
                const qsizetype from = i;
                while (i < n && j < m && x[i] == y[j])
                    ++i, ++j;
                work += i - from + 1;
                if (work > mostWork)
                    return std::nullopt;
                v[size_t(offset + k)] = i;
                if (i >= n && j >= m) {
                    found = d;
                    break;
                }
            }
        }
        if (found < 0)
            return std::nullopt;
        // Back from the end, the diagonals walked, each a run in common.
        QList<Run> back;
        qsizetype i = n, j = m;
        for (qsizetype d = found; d > 0; --d) {
            // (Step d's trace holds the reach before it, diagonal k at k + d + 1.)
            const std::vector<qsizetype>& w = trace[size_t(d)];
            const auto at = [&](qsizetype k) { return w[size_t(k + d + 1)]; };
            const qsizetype k = i - j;
            const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
            const qsizetype prevK = down ? k + 1 : k - 1;
            const qsizetype prevI = at(prevK), prevJ = prevI - prevK;
            const qsizetype startI = down ? prevI : prevI + 1, startJ = startI - k;
            if (i > startI)
                back.append({head + startI, head + startJ, i - startI});
            i = prevI;
            j = prevJ;
        }
        if (i > 0)
            back.append({head, head, i});
        for (auto it = back.crbegin(); it != back.crend(); ++it)
            add(it->a, it->b, it->length);
    } else if (n + m > most) {
        return std::nullopt;
    }
    add(a.size() - tail, b.size() - tail, tail);
    return runs;
}

// The letters `a` from `a0` and `b` from `b0` start with alike, added as a run and stepped
// over; and how many letters alike the two end with before `a1` and `b1`.
qsizetype stepOverCommonEnds(QStringView a, QStringView b, qsizetype& a0, qsizetype a1, qsizetype& b0, qsizetype b1,
                             const std::function<void(qsizetype, qsizetype, qsizetype)>& add)
{
    qsizetype head = 0;
    while (a0 + head < a1 && b0 + head < b1 && a[a0 + head] == b[b0 + head])
        ++head;
    add(a0, b0, head);
    a0 += head;
    b0 += head;
    qsizetype tail = 0;
    while (a1 - tail > a0 && b1 - tail > b0 && a[a1 - 1 - tail] == b[b1 - 1 - tail])
        ++tail;
    return tail;
}

// The runs `a` and `b` have in common between `a0`…`a1` and `b0`…`b1`, in order and as few
// letters apart as can be, however many differ: Myers's shortest edit found from both ends
// at once, the halves either side of where the two searches meet found the same way. Space
// grows with the texts, time with the texts times the letters apart; nothing is given up.
void wholeRuns(QStringView a, QStringView b, qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1,
               const std::function<void(qsizetype, qsizetype, qsizetype)>& add)
{
    const qsizetype tail = stepOverCommonEnds(a, b, a0, a1, b0, b1, add);
    const qsizetype n = a1 - tail - a0, m = b1 - tail - b0;
    if (n > 0 && m > 0) {
        const QStringView x = a.mid(a0, n), y = b.mid(b0, m);
        const qsizetype maxD = (n + m + 1) / 2, offset = maxD, length = 2 * maxD + 2;
        std::vector<qsizetype> forward(size_t(length), -1), backward(size_t(length), -1);
        forward[size_t(offset + 1)] = 0;
        backward[size_t(offset + 1)] = 0;
        const qsizetype delta = n - m;
        const bool front = delta % 2 != 0;
        qsizetype k1start = 0, k1end = 0, k2start = 0, k2end = 0, splitX = -1, splitY = -1;
        for (qsizetype d = 0; d < maxD && splitX < 0; ++d) {
            for (qsizetype k1 = -d + k1start; k1 <= d - k1end && splitX < 0; k1 += 2) {
                const qsizetype at = offset + k1;
                qsizetype x1 = (k1 == -d || (k1 != d && forward[size_t(at - 1)] < forward[size_t(at + 1)]))
                                   ? forward[size_t(at + 1)]
                                   : forward[size_t(at - 1)] + 1;
                qsizetype y1 = x1 - k1;
                while (x1 < n && y1 < m && x[x1] == y[y1])
                    ++x1, ++y1;
                forward[size_t(at)] = x1;
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (front) {
                    const qsizetype other = offset + delta - k1;
                    if (other >= 0 && other < length && backward[size_t(other)] != -1 && x1 >= n - backward[size_t(other)]) {
                        splitX = x1;
                        splitY = y1;
                    }
                }
            }
            for (qsizetype k2 = -d + k2start; k2 <= d - k2end && splitX < 0; k2 += 2) {
                const qsizetype at = offset + k2;
                qsizetype x2 = (k2 == -d || (k2 != d && backward[size_t(at - 1)] < backward[size_t(at + 1)]))
                                   ? backward[size_t(at + 1)]
                                   : backward[size_t(at - 1)] + 1;
                qsizetype y2 = x2 - k2;
                while (x2 < n && y2 < m && x[n - x2 - 1] == y[m - y2 - 1])
                    ++x2, ++y2;
                backward[size_t(at)] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    const qsizetype other = offset + delta - k2;
                    if (other >= 0 && other < length && forward[size_t(other)] != -1) {
                        const qsizetype x1 = forward[size_t(other)];
                        if (x1 >= n - x2) {
                            splitX = x1;
                            splitY = offset + x1 - other;
                        }
                    }
                }
            }
        }
        // (Both searches start where the texts differ, so they meet strictly inside.)
        if (splitX >= 0 && (splitX > 0 || splitY > 0) && (splitX < n || splitY < m)) {
            // (The searches' tables are let go before the halves are compared.)
            std::vector<qsizetype>().swap(forward);
            std::vector<qsizetype>().swap(backward);
            wholeRuns(a, b, a0, a0 + splitX, b0, b0 + splitY, add);
            wholeRuns(a, b, a0 + splitX, a0 + n, b0 + splitY, b0 + m, add);
        }
    }
    add(a1 - tail, b1 - tail, tail);
}

// A tag as the engine would write it but for its letters: without its quotes, blanks, the
// "=" of a value left empty or the "/" before its ">", so that the file's `<IMG SRC=x
// WIDTH=1 />` and the engine's `<img src="x" width="1">` (case already folded) are one
// key. Text that is not a tag is its own key.
QString tagKey(QStringView piece)
{
    if (piece.size() < 3 || piece.front() != u'<' || piece.back() != u'>' || !piece[1].isLetter())
        return piece.toString();
    QString bare;
    bare.reserve(piece.size());
    for (const QChar c : piece) {
        if (c != u'"' && c != u'\'')
            bare.append(c);
    }
    QString key;
    key.reserve(bare.size());
    for (qsizetype i = 0; i < bare.size(); ++i) {
        const QChar c = bare[i];
        const QChar next = i + 1 < bare.size() ? bare[i + 1] : QChar(u'>');
        if (c.isSpace() || ((c == u'=' || c == u'/') && (next == u'>' || next.isSpace())))
            continue;
        key.append(c);
    }
    return key;
}

// The runs two texts have in common, in order, however far apart they are: the letters
// of the two are compared where few differ, and elsewhere the pieces of text between
// markup and line ends that stand once in each tie them (the longest chain of such pieces
// in the same order in both; where none does, tags alike but for their spelling), with
// the parts between them compared the same way. A part no such piece ties, or left when
// the work allowed for tying is spent, is compared letter by letter whatever its length
// (`wholeRuns`). A page the engine respells in every tag, or an edit that takes much away,
// so keeps all the two share, and a stretch of tags with no text between them, each
// respelled, is tied tag by tag rather than compared letter by letter.
QList<Run> alignedRuns(QStringView a, QStringView b)
{
    QList<Run> runs;
    const auto add = [&](qsizetype at, qsizetype in, qsizetype length) { addRun(runs, at, in, length); };
    // Letters looked at in all, beyond which what is left stays apart.
    qsizetype budget = 400'000'000;
    constexpr qsizetype kFew = 1000, kComparedAtOnce = 20'000;
    struct Piece {
        qsizetype countA = 0, countB = 0, slot = -1, nextA = 0, nextB = 0;
    };
    // The pieces of a text: a tag (from its "<" to the next ">"), a line end, the text
    // between them.
    const auto pieces = [](QStringView text, const std::function<void(qsizetype, qsizetype)>& each) {
        qsizetype from = 0;
        for (qsizetype at = 0; at < text.size(); ++at) {
            const QChar c = text[at];
            if (c == u'<' || c == u'\n') {
                if (at > from)
                    each(from, at);
                from = at;
                if (c == u'\n') {
                    each(at, at + 1);
                    from = at + 1;
                }
            } else if (c == u'>') {
                each(from, at + 1);
                from = at + 1;
            }
        }
        if (text.size() > from)
            each(from, text.size());
    };
    std::function<void(qsizetype, qsizetype, qsizetype, qsizetype, int)> align;
    // Ties the pieces of `n` letters of `a` from `a0` and `m` of `b` from `b0` whose keys stand
    // as often in each, and aligns what lies between them; false when none tie.
    const auto tieBy = [&](auto keyOf, qsizetype a0, qsizetype n, qsizetype b0, qsizetype m, int depth) {
        using Key = decltype(keyOf(QStringView()));
        const QStringView x = a.mid(a0, n), y = b.mid(b0, m);
        QHash<Key, Piece> seen;
        seen.reserve((x.size() + y.size()) / 16);
        pieces(x, [&](qsizetype from, qsizetype to) { ++seen[keyOf(x.mid(from, to - from))].countA; });
        pieces(y, [&](qsizetype from, qsizetype to) {
            const auto it = seen.find(keyOf(y.mid(from, to - from)));
            if (it != seen.end())
                ++it->countB;
        });
        qsizetype ties = 0;
        for (auto it = seen.begin(); it != seen.end(); ++it) {
            if (it->countA == it->countB) {
                it->slot = ties;
                ties += it->countA;
            }
        }
        if (ties == 0)
            return false;
        struct Once {
            qsizetype inX = -1, inY = -1, lengthX = 0, lengthY = 0;
        };
        std::vector<Once> once(static_cast<size_t>(ties));
        pieces(x, [&](qsizetype from, qsizetype to) {
            Piece& p = seen[keyOf(x.mid(from, to - from))];
            if (p.slot < 0)
                return;
            Once& o = once[size_t(p.slot + p.nextA++)];
            o.inX = from;
            o.lengthX = to - from;
        });
        pieces(y, [&](qsizetype from, qsizetype to) {
            const auto it = seen.find(keyOf(y.mid(from, to - from)));
            if (it == seen.end() || it->slot < 0)
                return;
            Once& o = once[size_t(it->slot + it->nextB++)];
            o.inY = from;
            o.lengthY = to - from;
        });
        // Of those ties, in the order of `x`, the longest chain whose places in `y`
        // grow too (patience sorting).
        std::sort(once.begin(), once.end(), [](const Once& l, const Once& r) { return l.inX < r.inX; });
        std::vector<size_t> tops, before(once.size(), size_t(-1));
        for (size_t i = 0; i < once.size(); ++i) {
            const auto at = std::lower_bound(tops.begin(), tops.end(), once[i].inY,
                                             [&](size_t t, qsizetype v) { return once[t].inY < v; });
            if (at != tops.begin())
                before[i] = *std::prev(at);
            if (at == tops.end())
                tops.push_back(i);
            else
                *at = i;
        }
        std::vector<size_t> chain;
        for (size_t i = tops.back(); i != size_t(-1); i = before[i])
            chain.push_back(i);
        qsizetype xAt = 0, yAt = 0;
        for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
            const Once& piece = once[*it];
            align(a0 + xAt, a0 + piece.inX, b0 + yAt, b0 + piece.inY, depth + 1);
            if (x.mid(piece.inX, piece.lengthX) == y.mid(piece.inY, piece.lengthY))
                add(a0 + piece.inX, b0 + piece.inY, piece.lengthX);
            else
                align(a0 + piece.inX, a0 + piece.inX + piece.lengthX, b0 + piece.inY, b0 + piece.inY + piece.lengthY,
                      depth + 1);
            xAt = piece.inX + piece.lengthX;
            yAt = piece.inY + piece.lengthY;
        }
        align(a0 + xAt, a0 + x.size(), b0 + yAt, b0 + y.size(), depth + 1);
        return true;
    };
    align = [&](qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1, int depth) {
        const qsizetype tail = stepOverCommonEnds(a, b, a0, a1, b0, b1, add);
        const auto finish = [&] { add(a1 - tail, b1 - tail, tail); };
        const QStringView x = a.mid(a0, a1 - tail - a0), y = b.mid(b0, b1 - tail - b0);
        if (x.isEmpty() || y.isEmpty())
            return finish();
        // What no piece ties is compared letter by letter, however long.
        const auto letterByLetter = [&] {
            wholeRuns(a, b, a0, a0 + x.size(), b0, b0 + y.size(), add);
            finish();
        };
        if (budget <= 0 || depth > 64)
            return letterByLetter();
        budget -= x.size() + y.size();
        if (x.size() + y.size() <= kComparedAtOnce) {
            if (const std::optional<QList<Run>> close =
                    commonRuns(x, y, kFew, qMin(budget, qsizetype(4'000'000)))) {
                for (const Run& run : *close)
                    add(a0 + run.a, b0 + run.b, run.length);
                return finish();
            }
        }
        // Each piece standing as often in `x` as in `y` (not changed in number by the
        // parser or an edit) ties its first place in each, its second, and so on: pieces
        // read alike, or where none do, tags alike but for their spelling (the engine
        // quotes every value, drops the "/" before ">"), each pair of which is then
        // compared letter by letter on its own.
        const auto same = [](QStringView piece) { return piece; };
        if (!tieBy(same, a0, x.size(), b0, y.size(), depth) && !tieBy(tagKey, a0, x.size(), b0, y.size(), depth))
            return letterByLetter();
        finish();
    };
    align(0, a.size(), 0, b.size(), 0);
    return runs;
}

// The edited text `edited` of a part of the page that stood as `base` (the engine's
// spelling) and as `file` in the page's file, with everything the edit left as it was
// spelled as the file spells it: where the file differs from the engine's spelling (a
// reference written otherwise, a tag's case or quotes, a line end) and the edit did not
// reach, the file's text; where the edit changed something, its own text, grown to the
// whole of a reference or of the file's difference it met. Places in `file` are given
// through `fileText`, which takes a part of it: the caller's text may spell line ends
// otherwise. Nothing when the file's text is more than a respelling of the engine's
// (letters or pictures moved by the parser).
std::optional<QString> respelledEdit(QStringView base, QStringView file, QStringView edited,
                                     const std::function<QString(qsizetype, qsizetype)>& fileText,
                                     const QString& lineEnd)
{
    const ReadReferences readBase(base), readFile(file);
    // Compared with ASCII letters in one case: a tag the file writes in capitals ("<HR>")
    // is then the engine's tag whole, not its "<" and ">" paired with whatever stands near.
    // (The parser changes no letter of the page's text, so no text is paired wrongly.)
    const auto folded = [](const QString& text) {
        QString out = text;
        for (QChar& c : out) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        }
        return out;
    };
    const QList<Run> spelled = alignedRuns(folded(readBase.text), folded(readFile.text));
    // Each place of `base` between the letters the file reads alike: where it stands in
    // the file, first and last (a place where the file holds more has two).
    std::vector<qsizetype> first(size_t(base.size() + 1), -1), last(size_t(base.size() + 1), -1);
    const auto map = [&](qsizetype at, qsizetype inFile) {
        if (first[size_t(at)] < 0)
            first[size_t(at)] = inFile;
        last[size_t(at)] = inFile;
    };
    map(0, 0);
    qsizetype baseAt = 0, fileAt = 0;
    // The letters and objects of the two between runs, each counted in its whole text, so
    // that a run ending inside a tag (the engine's "</p></center>" against the file's
    // "</CENTER>") counts no letters of the tag's name on either side.
    std::vector<qsizetype> baseLetters, baseObjectsUpTo, fileLetters, fileObjectsUpTo;
    qsizetype baseObjects = 0, fileObjects = 0;
    (void)lettersOf(base, true, &baseObjects, &baseLetters, &baseObjectsUpTo);
    (void)lettersOf(file, true, &fileObjects, &fileLetters, &fileObjectsUpTo);
    const auto differs = [&](qsizetype baseTo, qsizetype fileTo) {
        const auto between = [](const std::vector<qsizetype>& upTo, qsizetype from, qsizetype to) {
            return upTo[size_t(to)] - upTo[size_t(from)];
        };
        return between(baseLetters, baseAt, baseTo) != between(fileLetters, fileAt, fileTo)
               || between(baseObjectsUpTo, baseAt, baseTo) != between(fileObjectsUpTo, fileAt, fileTo);
    };
    for (const Run& run : spelled) {
        const qsizetype baseFrom = readBase.original(run.a), fileFrom = readFile.original(run.b);
        if (differs(baseFrom, fileFrom))
            return std::nullopt;
        for (qsizetype k = 0; k <= run.length; ++k)
            map(readBase.original(run.a + k), readFile.original(run.b + k));
        baseAt = readBase.original(run.a + run.length);
        fileAt = readFile.original(run.b + run.length);
    }
    if (differs(base.size(), file.size()))
        return std::nullopt;
    map(base.size(), file.size());
    // (Where the two are too far apart to tell, what lies between is the edit's.)
    const QList<Run> kept = alignedRuns(base, edited);
    // A tag the edit changed is written whole as the engine spells it: the file's way of
    // quoting a value may not hold the engine's value.
    std::vector<bool> inTag(size_t(base.size() + 1), false);
    for (qsizetype at = 0; at < base.size(); ++at) {
        if (base[at] != u'<' || at + 1 >= base.size()
            || !(base[at + 1].isLetter() || base[at + 1] == u'/' || base[at + 1] == u'!'))
            continue;
        qsizetype end = at + 1;
        if (startsWithAt(base, at, QLatin1String("<!--"))) {
            end = base.indexOf(QLatin1String("-->"), at + 4);
            end = end < 0 ? base.size() : end + 2;
        } else {
            for (QChar quote; end < base.size(); ++end) {
                if (!quote.isNull()) {
                    if (base[end] == quote)
                        quote = QChar();
                } else if (base[end] == u'"' || base[end] == u'\'') {
                    quote = base[end];
                } else if (base[end] == u'>') {
                    break;
                }
            }
        }
        // (A tag the part's end cuts reaches past it.)
        for (qsizetype k = at + 1; k <= qMin(end, base.size()); ++k)
            inTag[size_t(k)] = true;
        at = end;
    }
    // A tag the part's start cuts: its end comes before any tag's start.
    if (const qsizetype close = base.indexOf(u'>'); close >= 0 && !base.left(close).contains(u'<')) {
        for (qsizetype k = 0; k <= close; ++k)
            inTag[size_t(k)] = true;
    }
    const auto apart = [&](qsizetype at) { return first[size_t(at)] >= 0 && !inTag[size_t(at)]; };
    // The places the edit changed, each grown to places the file reads alike on both sides.
    struct Change {
        qsizetype from, to, editedFrom, editedTo;
    };
    QList<Change> changes;
    qsizetype b = 0, e = 0;
    QList<Run> runs = kept;
    runs.append({base.size(), edited.size(), 0});
    for (const Run& run : runs) {
        if (run.a > b || run.b > e)
            changes.append({b, run.a, e, run.b});
        b = run.a + run.length;
        e = run.b + run.length;
    }
    // Between two changes the texts are alike letter by letter: a change grows there
    // a letter at a time, and one that meets the next takes it in.
    for (qsizetype i = 0; i < changes.size(); ++i) {
        Change& c = changes[i];
        const auto meetsLast = [&] { return i > 0 && c.from <= changes[i - 1].to; };
        while (!apart(c.from) && !meetsLast()) {
            if (c.from == 0)
                return std::nullopt; // the change's tag reaches out of the part
            --c.from;
            --c.editedFrom;
        }
        if (meetsLast()) {
            changes[i - 1].to = c.to;
            changes[i - 1].editedTo = c.editedTo;
            changes.removeAt(i);
            --i;
        }
    }
    for (qsizetype i = 0; i < changes.size(); ++i) {
        Change& c = changes[i];
        for (;;) {
            if (i + 1 < changes.size() && c.to >= changes[i + 1].from) {
                c.to = changes[i + 1].to;
                c.editedTo = changes[i + 1].editedTo;
                changes.removeAt(i + 1);
            } else if (!apart(c.to)) {
                if (c.to == base.size())
                    return std::nullopt;
                ++c.to;
                ++c.editedTo;
            } else {
                break;
            }
        }
    }
    QString out;
    qsizetype copied = 0; // in the file
    for (const Change& c : changes) {
        out.append(fileText(copied, last[size_t(c.from)]));
        const QString own = edited.mid(c.editedFrom, c.editedTo - c.editedFrom).toString();
        out.append(lineEnd == QLatin1String("\n") ? own : withLineEnds(own, lineEnd));
        copied = first[size_t(c.to)];
    }
    out.append(fileText(copied, file.size()));
    return out;
}

} // namespace

QString withEdit(const QString& read, const QString& base, const QString& edited, const QString& lineEnd)
{
    const auto whole = [&] { return lineEnd == QLatin1String("\n") ? edited : withLineEnds(edited, lineEnd); };
    if (base == edited)
        return read;
    const QStringView b(base), e(edited);
    qsizetype prefix = 0;
    const qsizetype shorter = qMin(b.size(), e.size());
    while (prefix < shorter && b[prefix] == e[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && b[b.size() - 1 - suffix] == e[e.size() - 1 - suffix])
        ++suffix;
    // An edit's edges are no places inside a character reference ("&lt;" typed over
    // "&gt;" differs at its second letter): the whole reference is the edit's.
    const auto referenceAround = [&](qsizetype at, qsizetype* from, qsizetype* to) {
        const qsizetype amp = b.lastIndexOf(u'&', qMax<qsizetype>(0, at - 1));
        if (amp < 0 || at - amp > 34 || amp >= at)
            return false;
        qsizetype end = amp + 1;
        while (end < b.size() && (isAsciiLetterOrDigit(b[end]) || (end == amp + 1 && b[end] == u'#')))
            ++end;
        if (end < b.size() && b[end] == u';')
            ++end;
        if (at >= end)
            return false;
        *from = amp;
        *to = end;
        return true;
    };
    if (qsizetype from = 0, to = 0; referenceAround(prefix, &from, &to))
        prefix = from;
    if (qsizetype from = 0, to = 0; referenceAround(b.size() - suffix, &from, &to))
        suffix = qMax<qsizetype>(0, qMin(b.size() - to, e.size() - prefix));
    const LineFeedText file(read);
    const QStringView f(file.text);
    const ReadReferences readBase(b), readFile(f);
    // How far to look: many places in a small page, fewer in a large one, where each
    // place looked for costs a reading of the whole page.
    const int kTries = int(qBound(qsizetype(48), qsizetype(40000000) / qMax(qsizetype(1), f.size()), qsizetype(4000)));
    // The start: moved toward the page's start until the text before it is found in the
    // file; then the end, the same way toward the page's end.
    const qsizetype firstEnd = b.size() - suffix;
    qsizetype start = prefix, end = firstEnd, fileStart = -1, fileEnd = -1;
    int tries = 0;
    const auto spent = [&] { return ++tries >= kTries; };
    for (;;) {
        fileStart = start == 0 ? 0 : -1;
        while (fileStart < 0) {
            fileStart = placeInFile(b, f, readBase, readFile, start, -1, 0);
            if (fileStart >= 0)
                break;
            start = spent() ? 0 : nextEdge(b, start, -1);
            if (start == 0)
                fileStart = 0;
        }
        // The file's text between the two places must be what the engine wrote between
        // them. Where the parser moved text (a paragraph between a table's rows comes
        // before the table), text found once on each side may lie on either side of the
        // moved text, and the file's text between would be lost or written twice: the
        // end then moves on past the moved text, and failing that the start back.
        bool paired = false;
        for (end = firstEnd;;) {
            fileEnd = end == b.size() ? f.size() : -1;
            while (fileEnd < 0) {
                fileEnd = placeInFile(b, f, readBase, readFile, end, 1, fileStart, &end);
                if (fileEnd >= 0)
                    break;
                end = spent() ? b.size() : nextEdge(b, end, 1);
                if (end == b.size())
                    fileEnd = f.size();
            }
            // The whole page: what the edit did not reach may still keep the file's
            // spelling, however little of it stands once.
            if (start == 0 && end == b.size()) {
                paired = true;
                break;
            }
            qsizetype fileObjects = 0, baseObjects = 0;
            if (lettersOf(f.mid(fileStart, fileEnd - fileStart), true, &fileObjects)
                    == lettersOf(b.mid(start, end - start), true, &baseObjects)
                && fileObjects == baseObjects) {
                paired = true;
                break;
            }
            if (end == b.size() || spent())
                break;
            end = nextEdge(b, end, 1);
        }
        if (paired)
            break;
        if (start == 0 || spent())
            return whole();
        start = nextEdge(b, start, -1);
    }
    // Where the file and the engine write the span's ends letter for letter alike, far
    // from the edit, the span is tied there as well as at an edge: a long stretch without
    // tags (a megabyte of text in one paragraph) is not compared whole for one letter.
    {
        constexpr qsizetype kMargin = 4096;
        // No place inside a tag or a character reference.
        const auto clear = [&](qsizetype at) {
            return !b.mid(qMax<qsizetype>(0, at - 40), qMin<qsizetype>(at, 40)).contains(u'&')
                   && !ReadReferences::inTag(b, at);
        };
        qsizetype head = 0;
        const qsizetype headMost = qMin(prefix - kMargin - start, fileEnd - fileStart);
        while (head < headMost && b[start + head] == f[fileStart + head])
            ++head;
        for (qsizetype back = 0; head > 0 && back < 64 && !clear(start + head); ++back)
            --head;
        if (head > 0 && clear(start + head)) {
            start += head;
            fileStart += head;
        }
        qsizetype tail = 0;
        const qsizetype tailMost = qMin(end - (b.size() - suffix) - kMargin, fileEnd - fileStart);
        while (tail < tailMost && b[end - 1 - tail] == f[fileEnd - 1 - tail])
            ++tail;
        for (qsizetype back = 0; tail > 0 && back < 64 && !clear(end - tail); ++back)
            --tail;
        if (tail > 0 && clear(end - tail)) {
            end -= tail;
            fileEnd -= tail;
        }
    }
    const qsizetype editedEnd = end + (e.size() - b.size());
    const qsizetype from = file.inOriginal(read, fileStart);
    const qsizetype to = file.inOriginal(read, fileEnd);
    // Inside the span, what the edit did not reach keeps the file's spelling: an edit over
    // a tag, or two edits with text between them, change only their own places.
    const auto fileText = [&](qsizetype at, qsizetype upTo) {
        const qsizetype o = file.inOriginal(read, fileStart + at);
        return read.mid(o, file.inOriginal(read, fileStart + upTo) - o);
    };
    if (const std::optional<QString> respelled =
            respelledEdit(b.mid(start, end - start), f.mid(fileStart, fileEnd - fileStart),
                          e.mid(start, editedEnd - start), fileText, lineEnd))
        return read.left(from) + *respelled + read.mid(to);
    // Too much between the edit's places reads otherwise in the file (tables the engine
    // gives a body, references it writes as letters) to tell in one: each change the
    // edit made is written on its own, the first, then the rest, so that the text between
    // them keeps the file's spelling.
    if (const std::optional<QList<Run>> kept = commonRuns(b.mid(prefix, b.size() - prefix - suffix),
                                                          e.mid(prefix, e.size() - prefix - suffix), 1000);
        kept && kept->size() >= 1) {
        // The first change ends where the first run in common after it starts.
        qsizetype firstTo = -1, editedFirstTo = -1;
        qsizetype bAt = 0, eAt = 0;
        for (const Run& run : *kept) {
            if (run.a > bAt || run.b > eAt) {
                firstTo = run.a;
                editedFirstTo = run.b;
                break;
            }
            bAt = run.a + run.length;
            eAt = run.b + run.length;
        }
        // More changes after the first one: the base with the first one alone made.
        if (firstTo >= 0 && firstTo + prefix < b.size() - suffix) {
            const QString middle = e.left(prefix + editedFirstTo).toString() + b.mid(prefix + firstTo).toString();
            if (middle != edited && middle != base)
                return withEdit(withEdit(read, base, middle, lineEnd), middle, edited, lineEnd);
        }
    }
    QString span = e.mid(start, editedEnd - start).toString();
    if (lineEnd != QLatin1String("\n"))
        span = withLineEnds(span, lineEnd);
    return read.left(from) + span + read.mid(to);
}

} // namespace platform::PageText
