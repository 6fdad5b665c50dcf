#include "htmlcolouring/htmlcolouring.h"

#include "platform/gui/rtfformat.h"
#include "platform/gui/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HtmlColouring {

namespace {

// Builds the text with every match of `re` replaced by what `replacement` makes
// of it; `before` is the whole text before the match.
QString replaceMatches(const QRegularExpression& re, const QString& text,
                       const std::function<QString(const QRegularExpressionMatch&, QStringView before)>& replacement)
{
    if (!re.isValid())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        out += replacement(match, QStringView(text).left(match.capturedStart()));
        copied = match.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

// The replacement text with its "$" references filled in from the match.
QString expand(const QString& replacement, const QRegularExpressionMatch& match, const QString& subject)
{
    const int groups = match.regularExpression().captureCount();
    const auto digit = [](QChar ch) {
        return ch >= QLatin1Char('0') && ch <= QLatin1Char('9') ? ch.unicode() - u'0' : -1;
    };
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c != QLatin1Char('$') || i + 1 >= replacement.size()) {
            out += c;
            continue;
        }
        const QChar next = replacement.at(i + 1);
        if (next == QLatin1Char('$')) {
            out += QLatin1Char('$');
            ++i;
        } else if (next == QLatin1Char('&')) {
            out += match.captured(0);
            ++i;
        } else if (next == QLatin1Char('`')) {
            out += QStringView(subject).left(match.capturedStart());
            ++i;
        } else if (next == QLatin1Char('\'')) {
            out += QStringView(subject).mid(match.capturedEnd());
            ++i;
        } else if (digit(next) >= 0) {
            // Two digits when they name a group, else one; "$0" and a group the
            // pattern lacks stay as written.
            int number = digit(next);
            qsizetype used = 1;
            if (i + 2 < replacement.size() && digit(replacement.at(i + 2)) >= 0) {
                const int two = number * 10 + digit(replacement.at(i + 2));
                if (two >= 1 && two <= groups) {
                    number = two;
                    used = 2;
                }
            }
            if (number >= 1 && number <= groups) {
                out += match.captured(number);
                i += used;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QString replaceAll(const QString& pattern, const QString& replacement, const QString& text)
{
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    return replaceMatches(re, text, [&](const QRegularExpressionMatch& match, QStringView) {
        return expand(replacement, match, text);
    });
}

// True when the rich text ends with a control word ("\cf0", "\li-20"), so that a
// blank right after it is the word's delimiter and not text. A backslash that is
// itself escaped ("\\cf0") starts no control word.
bool endsWithControlWord(QStringView rtf)
{
    qsizetype i = rtf.size();
    while (i > 0 && rtf.at(i - 1) >= QLatin1Char('0') && rtf.at(i - 1) <= QLatin1Char('9'))
        --i;
    if (i < rtf.size() && i > 0 && rtf.at(i - 1) == QLatin1Char('-'))
        --i;
    const qsizetype letters = i;
    while (i > 0 && ((rtf.at(i - 1) >= QLatin1Char('a') && rtf.at(i - 1) <= QLatin1Char('z'))
                     || (rtf.at(i - 1) >= QLatin1Char('A') && rtf.at(i - 1) <= QLatin1Char('Z'))))
        --i;
    if (i == letters || i == 0 || rtf.at(i - 1) != QLatin1Char('\\'))
        return false;
    qsizetype backslashes = 0;
    for (qsizetype j = i - 1; j >= 0 && rtf.at(j) == QLatin1Char('\\'); --j)
        ++backslashes;
    return backslashes % 2 == 1;
}

const QString kPlainRun = QStringLiteral("\\plain\\f2\\fs17\\cf0 ");

// The colour-table entry "\redR\greenG\blueB;" of a colour number.
QString colourEntry(std::int32_t colour)
{
    return QStringLiteral("\\red%1\\green%2\\blue%3;")
        .arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}

// The coloured rich text up to its first character of text.
QString header()
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}"
                          "{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fswiss MS Sans Serif;}}")
        + QStringLiteral("\r\n") + colourTable() + QStringLiteral("\r\n")
        + QStringLiteral("\\deflang1033\\pard\\plain\\f0\\fs20 ");
}

} // namespace

QString ReplaceText(const QString& patrn, const QString& replStr, const QString& textStr)
{
    return replaceAll(patrn, replStr, textStr);
}

QString colourTable()
{
    QString table = QStringLiteral("{\\colortbl");
    for (const std::int32_t colour : {kPlain, kTag, kAttributeName, kAttributeValue, kBrace})
        table += colourEntry(colour);
    return table + QLatin1Char('}');
}

namespace {

bool isAsciiWord(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A character of an attribute name: a word character, white space, ":", "-" or ".".
bool isNameChar(QChar c)
{
    switch (c.unicode()) {
    case u' ': case u'\t': case u'\n': case u'\v': case u'\f': case u'\r':
    case u':': case u'-': case u'.':
        return true;
    default:
        return isAsciiWord(c);
    }
}

// The attribute at `start` of the expression
// ( \w[\w\d\s:_\-\.]* *= *)("[^"]+"|'[^']+'|\d+): the end of the name with its
// "=" and blanks, and the end of the value; nothing when none starts there.
// The name's class holds neither "=" nor quotes, so its greedy run is the only
// one that can lead to a match. `nameEnd` is where the name's run ended, when it
// was scanned: a blank inside that run reaches the same end and fares alike.
std::optional<std::pair<qsizetype, qsizetype>> attributeAt(QStringView t, qsizetype start, qsizetype& nameEnd)
{
    const qsizetype n = t.size();
    if (t[start] != u' ' || start + 1 >= n || !isAsciiWord(t[start + 1]))
        return std::nullopt;
    qsizetype k = start + 2;
    while (k < n && isNameChar(t[k]))
        ++k;
    nameEnd = k;
    if (k >= n || t[k] != u'=')
        return std::nullopt;
    ++k;
    while (k < n && t[k] == u' ')
        ++k;
    if (k >= n)
        return std::nullopt;
    const QChar open = t[k];
    if (open == u'"' || open == u'\'') {
        if (k + 1 >= n || t[k + 1] == open)
            return std::nullopt;
        const qsizetype close = t.indexOf(open, k + 2);
        if (close < 0)
            return std::nullopt;
        return std::pair{k, close + 1};
    }
    if (!isAsciiDigit(open))
        return std::nullopt;
    qsizetype end = k + 1;
    while (end < n && isAsciiDigit(t[end]))
        ++end;
    return std::pair{k, end};
}

} // namespace

// The four passes of ReplaceText the coloured rich text is made with, written
// out as scans that give the same text: "{", "}" and "\" escaped; each CR made
// "\par \r"; each "<[^>]+>" in the tag colour; each attribute in the name and
// value colours.
QString markup(const QString& plain)
{
    QString t;
    t.reserve(plain.size() + plain.size() / 4);
    for (const QChar c : plain) {
        if (c == u'{' || c == u'}' || c == u'\\') {
            t += u'\\';
            t += c;
        } else if (c == u'\r') {
            t += QStringLiteral("\\par \\r");
        } else {
            t += c;
        }
    }

    // Tags: from a "<" to the next ">", with at least one character between.
    const QString tagRun = QStringLiteral("\\plain\\f2\\fs17\\cf1 ");
    QString tagged;
    tagged.reserve(t.size() + t.size() / 2);
    qsizetype copied = 0;
    for (qsizetype i = t.indexOf(u'<'); i >= 0; i = t.indexOf(u'<', i)) {
        if (i + 1 >= t.size() || t[i + 1] == u'>') {
            ++i;
            continue;
        }
        const qsizetype close = t.indexOf(u'>', i + 2);
        if (close < 0)
            break;
        tagged += QStringView(t).mid(copied, i - copied);
        tagged += tagRun;
        tagged += QStringView(t).mid(i, close + 1 - i);
        tagged += kPlainRun;
        copied = close + 1;
        i = close + 1;
    }
    tagged += QStringView(t).mid(copied);

    // Attributes: the name (with the blank before it) and the value. A match that
    // starts at the blank ending the formatting word before it (text right after a
    // tag, such as "1 = 2" in a paragraph) leaves that blank where it is, so the
    // text gains no blank.
    QString out;
    out.reserve(tagged.size() + tagged.size() / 2);
    copied = 0;
    const QStringView view(tagged);
    for (qsizetype i = view.indexOf(u' '); i >= 0;) {
        qsizetype nameEnd = i + 1;
        const auto match = attributeAt(view, i, nameEnd);
        if (!match) {
            // No blank up to the end of the failed name starts an attribute either,
            // so a long run of words and blanks is read once, not once per blank.
            i = view.indexOf(u' ', std::max(i + 1, nameEnd));
            continue;
        }
        const auto [valueStart, valueEnd] = *match;
        out += view.mid(copied, i - copied);
        qsizetype nameStart = i;
        if (endsWithControlWord(view.left(i))) {
            out += u' ';
            ++nameStart;
        }
        out += QStringLiteral("\\plain\\f2\\fs17\\cf2 ");
        out += view.mid(nameStart, valueStart - nameStart);
        out += QStringLiteral("\\plain\\f2\\fs17\\cf3 ");
        out += view.mid(valueStart, valueEnd - valueStart);
        out += tagRun;
        copied = valueEnd;
        i = view.indexOf(u' ', valueEnd);
    }
    out += view.mid(copied);
    return out;
}

QString richText(const QString& plain)
{
    return header() + markup(plain) + kPlainRun
        + QStringLiteral("\\par \\plain\\f2\\fs20\\cf0") + QStringLiteral("\r\n") + QStringLiteral("\\par }");
}

std::vector<ColourRun> colourRuns(const QString& text, int searchedLength)
{
    static const QRegularExpression between(QStringLiteral(">[^<]*=[^>]*<"));
    static const QRegularExpression comment(QStringLiteral("<!--[\\w\\W]+?-->"));
    static const QRegularExpression brace(QStringLiteral("{[\\w\\W]+?}"));

    std::vector<ColourRun> runs;
    const QString searched = text.left(std::max(searchedLength, 0));
    for (QRegularExpressionMatchIterator it = between.globalMatch(searched); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        runs.push_back({int(m.capturedStart()) + 1, int(m.capturedLength()) - 2, kPlain});
    }
    for (const auto& [re, colour] : {std::pair{&comment, kComment}, std::pair{&brace, kBrace}}) {
        for (QRegularExpressionMatchIterator it = re->globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            runs.push_back({int(m.capturedStart()), int(m.capturedLength()), colour});
        }
    }
    return runs;
}

bool CaretInside(QStringView before, QStringView open, QStringView close)
{
    if (before.isEmpty())
        return false;
    const qsizetype opened = before.lastIndexOf(open, Qt::CaseInsensitive);
    const qsizetype closed = before.lastIndexOf(close, Qt::CaseInsensitive);
    return opened > closed;
}

bool CaretInAttributeValue(QStringView before)
{
    const qsizetype quote = before.lastIndexOf(QLatin1Char('"'));
    const qsizetype equals = before.lastIndexOf(QLatin1Char('='));
    if (quote <= equals)
        return false;
    const QStringView opening = before.left(quote);
    return opening.lastIndexOf(QLatin1Char('"')) < opening.lastIndexOf(QLatin1Char('='));
}

TypedCharacter typedCharacter(QStringView before, QChar typed)
{
    TypedCharacter result;
    if (CaretInside(before, u">", u"<"))
        result.colour = kPlain;
    if (CaretInside(before, u"{", u"}"))
        result.colour = kBrace;
    if (typed == QLatin1Char('<'))
        result.colour = kTag;
    else if (typed == QLatin1Char('{'))
        result.colour = kBrace;

    if (CaretInside(before, u"<!--", u"-->") || !CaretInside(before, u"<", u">"))
        return result;

    // Inside a tag.
    switch (typed.unicode()) {
    case u'-':
        if (before.endsWith(u"<!-")) {
            result.commentOpener = true;
            result.colour = kComment;
        }
        break;
    case u' ':
        result.colour = CaretInAttributeValue(before) ? kAttributeValue : kAttributeName;
        break;
    case u'=':
        result.insertedByHandler = true;
        result.colourAfter = kAttributeValue;
        break;
    case u'>':
        result.colour = kTag;
        result.insertedByHandler = true;
        result.colourAfter = kPlain;
        break;
    default:
        break;
    }
    return result;
}

// ---- Links ----

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

const QString kLinkStart = QStringLiteral("http:");
const QString kLinkEnds = QStringLiteral("\"< \r\n");

} // namespace

std::vector<ColourRun> linkRuns(QStringView text)
{
    std::vector<ColourRun> runs;
    const qsizetype n = kLinkStart.size();
    qsizetype from = 0;
    for (;;) {
        qsizetype found = text.indexOf(kLinkStart, from, Qt::CaseInsensitive);
        // A match that continues a word is no link; the search goes on after it.
        while (found > 0 && isWordChar(text[found - 1]))
            found = text.indexOf(kLinkStart, found + 1, Qt::CaseInsensitive);
        if (found < 0)
            break;
        qsizetype end = found + n;
        while (end < text.size() && !kLinkEnds.contains(text[end]))
            ++end;
        runs.push_back({int(found), int(end - found), kLinkColour});
        from = found + n;
    }
    return runs;
}

QTextCharFormat linkFormat()
{
    QTextCharFormat format;
    format.setForeground(platform::rtf::colorFromNumber(kLinkColour));
    format.setFontUnderline(true);
    return format;
}

// ---- Applying formats ----

ToDocument paragraphPositions(QStringView text)
{
    // The document position of every text position, CR LF counting one.
    auto positions = std::make_shared<std::vector<int>>(std::size_t(text.size()) + 1);
    int d = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && i > 0 && text[i - 1] == u'\r') {
            (*positions)[std::size_t(i)] = d - 1;
            continue;
        }
        (*positions)[std::size_t(i)] = d++;
    }
    positions->back() = d;
    return [positions](int p) { return (*positions)[std::size_t(std::clamp(p, 0, int(positions->size()) - 1))]; };
}

namespace {

// A change that spans this many characters or more is laid out afresh after it,
// a piece at a time, rather than all at once inside it.
constexpr int kLargeChange = 64 * 1024;

// While it lives, the document's layout ignores changes (it lays out nothing
// on a null page); at its end the layout starts over from the top and lays
// the document out in steps between events, so a view stays responsive.
class LayoutAfterwards {
public:
    LayoutAfterwards(QTextDocument& document, int from, int to) : document_(document)
    {
        page_ = document.pageSize();
        // A view gives the page a width (its height may be open, -1).
        active_ = to - from >= kLargeChange && document.documentLayout() && page_.width() > 0;
        if (active_)
            document_.setPageSize(QSizeF(0, 0));
    }
    ~LayoutAfterwards()
    {
        if (active_)
            document_.setPageSize(page_);
    }
    LayoutAfterwards(const LayoutAfterwards&) = delete;
    LayoutAfterwards& operator=(const LayoutAfterwards&) = delete;

private:
    QTextDocument& document_;
    QSizeF page_;
    bool active_ = false;
};

} // namespace

void mergeFormats(QTextDocument& document, const std::vector<FormatRun>& runs, const ToDocument& toDocument)
{
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(runs.size());
    int first = document.characterCount();
    int last = 0;
    for (const FormatRun& run : runs) {
        ranges.emplace_back(toDocument(run.start), toDocument(run.start + run.length));
        first = std::min(first, ranges.back().first);
        last = std::max(last, ranges.back().second);
    }
    const LayoutAfterwards layout(document, first, last);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        cursor.setPosition(ranges[i].first);
        cursor.setPosition(ranges[i].second, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(runs[i].format);
    }
    cursor.endEditBlock();
}

void markLinks(QTextDocument& document, QStringView text, const ToDocument& toDocument)
{
    const QTextCharFormat look = linkFormat();
    std::vector<FormatRun> runs;
    for (const ColourRun& link : linkRuns(text))
        runs.push_back({link.start, link.length, look});
    mergeFormats(document, runs, toDocument);
}

// ---- The coloured document without rich text in between ----

namespace {

// The character state of the coloured rich text: font number, size in half
// points, colour-table index (-1: none).
struct Style {
    int font = 0;
    int halfPoints = 24;
    int colour = -1;
    friend auto operator<=>(const Style&, const Style&) = default;
};

// Follows the markup the way an RTF reader does and gives the style of each
// document position (paragraph ends included). The markup holds only what
// markup() writes: \plain \f \fs \cf \par, the unknown \r, escaped braces and
// backslashes, raw line feeds (ignored) and text. False when the text it
// describes is not `plain`, position for position.
bool followMarkup(const QString& markupText, const QString& plain, std::vector<Style>& styles,
                  std::vector<std::uint16_t>& ids)
{
    std::map<Style, std::uint16_t> known;
    const auto idOf = [&](const Style& s) -> std::uint16_t {
        const auto it = known.find(s);
        if (it != known.end())
            return it->second;
        const auto id = std::uint16_t(styles.size());
        styles.push_back(s);
        known.emplace(s, id);
        return id;
    };
    Style style{0, 20, -1}; // "\plain\f0\fs20" of the header
    std::uint16_t current = idOf(style);
    qsizetype textPos = 0;
    const qsizetype n = markupText.size();
    const QChar* m = markupText.constData();
    for (qsizetype i = 0; i < n;) {
        const QChar c = m[i];
        if (c == u'\\' && i + 1 < n) {
            const QChar next = m[i + 1];
            if (next == u'\\' || next == u'{' || next == u'}') {
                if (textPos >= plain.size() || plain[textPos] != next)
                    return false;
                ids.push_back(current);
                ++textPos;
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && ((m[j] >= u'a' && m[j] <= u'z') || (m[j] >= u'A' && m[j] <= u'Z')))
                ++j;
            if (j == i + 1)
                return false; // a control symbol markup() never writes
            const QStringView word(m + i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && m[k] == u'-')
                ++k;
            while (k < n && m[k] >= u'0' && m[k] <= u'9')
                ++k;
            const bool hasNumber = k > j;
            const int number = hasNumber ? QStringView(m + j, k - j).toInt() : 0;
            if (k < n && m[k] == u' ')
                ++k; // the blank that ends the word
            i = k;
            if (word == u"plain") {
                style = Style{0, 24, -1};
            } else if (word == u"f" && hasNumber) {
                style.font = number;
            } else if (word == u"fs" && hasNumber) {
                style.halfPoints = number;
            } else if (word == u"cf" && hasNumber) {
                style.colour = number;
            } else if (word == u"par") {
                if (textPos + 1 >= plain.size() || plain[textPos] != u'\r' || plain[textPos + 1] != u'\n')
                    return false;
                ids.push_back(current);
                textPos += 2;
                continue;
            } else if (word != u"r") {
                return false;
            }
            current = idOf(style);
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            ++i;
            continue;
        }
        if (c == u'{' || c == u'}' || c == u'\\')
            return false;
        if (textPos >= plain.size() || plain[textPos] != c)
            return false;
        ids.push_back(current);
        ++textPos;
        ++i;
    }
    return textPos == plain.size() && styles.size() < 0xFFFF;
}

// The formats the RTF reader gives each style: a small coloured rich text with
// one character per style, read the way the whole text would be.
std::vector<QTextCharFormat> readFormats(const std::vector<Style>& styles)
{
    QString rtf = header();
    for (const Style& s : styles) {
        rtf += QStringLiteral("\\plain\\f%1\\fs%2").arg(s.font).arg(s.halfPoints);
        if (s.colour >= 0)
            rtf += QStringLiteral("\\cf%1").arg(s.colour);
        rtf += QStringLiteral(" x");
    }
    rtf += QLatin1Char('}');
    QTextDocument sample;
    platform::RtfReader::read(rtf, &sample);
    std::vector<QTextCharFormat> formats;
    QTextCursor c(&sample);
    for (std::size_t i = 0; i < styles.size(); ++i) {
        c.setPosition(int(i) + 1);
        formats.push_back(c.charFormat());
    }
    return formats;
}

} // namespace

Colouring colouring(const QString& plain, const QTextCharFormat& over, bool braceBlocks)
{
    Colouring result;
    std::vector<Style> styles;
    std::vector<std::uint16_t> ids;
    ids.reserve(std::size_t(plain.size()));
    if (!followMarkup(markup(plain), plain, styles, ids))
        return result;
    const std::vector<QTextCharFormat> base = readFormats(styles);

    // The colour runs over the text, a later one winning: the colour each
    // document position ends with (-1: none laid).
    std::vector<std::int32_t> laid(ids.size(), -1);
    const ToDocument toDocument = paragraphPositions(plain);
    for (const ColourRun& run : colourRuns(plain, int(plain.size()))) {
        if (run.colour == kBrace && !braceBlocks)
            continue;
        const int from = toDocument(run.start);
        const int to = toDocument(run.start + run.length);
        std::fill(laid.begin() + from, laid.begin() + std::max(from, to), run.colour);
    }

    // One format per style and laid colour, as merging the colour gives it.
    std::map<std::pair<std::uint16_t, std::int32_t>, QTextCharFormat> formats;
    const auto formatOf = [&](std::uint16_t id, std::int32_t colour) -> const QTextCharFormat& {
        auto [it, added] = formats.try_emplace({id, colour});
        if (added) {
            it->second = base[id];
            if (colour >= 0) {
                QTextCharFormat laidColour;
                laidColour.setForeground(platform::rtf::colorFromNumber(colour));
                it->second.merge(laidColour);
            }
            it->second.merge(over);
        }
        return it->second;
    };
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i + 1;
        while (j < ids.size() && ids[j] == ids[i] && laid[j] == laid[i])
            ++j;
        result.runs.push_back({int(i), int(j - i), formatOf(ids[i], laid[i])});
        i = j;
    }
    result.paragraphEnds = int(plain.count(QStringLiteral("\r\n")));
    result.valid = true;
    return result;
}

qsizetype richTextSizeAtLeast(const Colouring& colouring)
{
    qsizetype size = 0;
    const QTextCharFormat* previous = nullptr;
    for (const FormatRun& run : colouring.runs) {
        // Two different colours have different colour-table indexes: \cf and
        // at least one digit between them.
        if (previous && previous->hasProperty(QTextFormat::ForegroundBrush)
            && run.format.hasProperty(QTextFormat::ForegroundBrush)
            && previous->foreground().color().rgba() != run.format.foreground().color().rgba())
            size += 4;
        previous = &run.format;
        size += run.length;
    }
    // A paragraph end is one position of the runs, and \par with CR LF in the
    // rich text.
    return size + 5 * qsizetype(colouring.paragraphEnds);
}

void applyColouring(QTextDocument& document, const Colouring& colouring)
{
    const LayoutAfterwards layout(document, 0,
                                  colouring.runs.empty() ? 0 : colouring.runs.back().start + colouring.runs.back().length);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // From the end backwards: setting a range's format also sets the format of
    // the paragraph end before it, which the run holding that paragraph end then
    // puts right.
    for (auto it = colouring.runs.rbegin(); it != colouring.runs.rend(); ++it) {
        cursor.setPosition(it->start);
        cursor.setPosition(it->start + it->length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(it->format);
    }
    cursor.endEditBlock();
}

namespace {

// A document grows its text and its table of pieces by reallocating them. Once
// the process has freed a large block, the allocator keeps blocks up to that
// size (up to 32 MB) in its heap, where growing one means copying the whole
// store into memory never touched before: for a page of a few megabytes a
// single write then holds the window for 50 to 100 ms. With a fixed threshold,
// a block over 1 MB that the heap has no free room for is mapped on its own
// and grows by remapping its pages, without a copy. Set once, for the whole
// process.
void growLargeBlocksInPlace()
{
#ifdef __GLIBC__
    static const bool set = mallopt(M_MMAP_THRESHOLD, 1024 * 1024) == 1;
    Q_UNUSED(set);
#endif
}

} // namespace

ColouredWriter::ColouredWriter(const QString& plain, const Colouring& colouring, int from)
    : plain_(plain), colouring_(colouring)
{
    growLargeBlocksInPlace();
    // Past the whole runs before `from`, into the one that holds it; the text is
    // walked as far, a CR LF being one position.
    int runStart = 0;
    while (run_ < colouring_.runs.size() && runStart + colouring_.runs[run_].length <= from)
        runStart += colouring_.runs[run_++].length;
    const int target = run_ < colouring_.runs.size() ? from : runStart;
    for (; position_ < target && at_ < plain_.size(); ++position_)
        at_ += plain_[at_] == u'\r' && at_ + 1 < plain_.size() && plain_[at_ + 1] == u'\n' ? 2 : 1;
    inRun_ = position_ - runStart;
}

bool ColouredWriter::write(QTextCursor& cursor, int positions)
{
    // A long run is split, so that no single write is much longer than asked.
    const qint64 stop = qint64(position_) + std::max(positions, 1);
    while (run_ < colouring_.runs.size() && position_ < stop) {
        const FormatRun& run = colouring_.runs[run_];
        piece_.clear();
        for (; inRun_ < run.length && at_ < plain_.size() && position_ < stop; ++inRun_, ++position_) {
            if (plain_[at_] == u'\r' && at_ + 1 < plain_.size() && plain_[at_ + 1] == u'\n') {
                piece_ += u'\n';
                at_ += 2;
            } else {
                piece_ += plain_[at_++];
            }
        }
        cursor.insertText(piece_, run.format);
        if (inRun_ >= run.length || at_ >= plain_.size()) {
            ++run_;
            inRun_ = 0;
        }
    }
    return done();
}

bool ColouredWriter::done() const
{
    return run_ >= colouring_.runs.size();
}

void fillDocument(QTextDocument& document, const QString& plain, const Colouring& colouring)
{
    QTextCursor cursor(&document);
    // Cleared inside the edit block, the new content is one change from an empty
    // document, which a view lays out a piece at a time.
    cursor.beginEditBlock();
    document.clear();
    ColouredWriter(plain, colouring).write(cursor, std::numeric_limits<int>::max());
    cursor.endEditBlock();
}

bool colourDocument(QTextDocument& document, const QString& plain)
{
    const Colouring c = colouring(plain);
    if (!c.valid)
        return false;
    applyColouring(document, c);
    return true;
}

} // namespace HtmlColouring
