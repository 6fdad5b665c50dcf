/*
 * Turns HTML source into coloured rich text by regular expressions, and picks colours for markup
 * as it is typed. Loading runs from richText into markup, which rewrites the text in successive
 * passes built on replaceMatches; colourRuns then works on the plain text and yields ranges to lay
 * over the result, such as comments, which the passes do not colour. Typing goes through
 * typedCharacter, which judges where the caret stands by comparing the last positions of marks
 * before it, without parsing. The order of the passes and of the runs matters, as later ones build
 * on or cover earlier ones.
 */
#include "shell/document/htmlcolouring.h"

#include "shell/mnew.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <utility>

namespace shell::HtmlColouring {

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
    // `copied` is the end of the last match dealt with. Each round adds the untouched stretch up
    // to the next match and then its replacement; the tail is added after the loop, so a text
    // without a match comes out unchanged.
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
    // The group count decides how "$12" reads: with twelve groups it is group 12, with one group
    // it is group 1 followed by a literal "2".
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
                // `i` is not moved past the digit, so the next round copies it and "$0" comes out
                // as "$0".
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
    // The scan runs backwards over digits, a minus sign if digits follow it, letters, and then
    // looks for a backslash. For "\li-20" `i` goes from 6 to 4, to 3 and to 1, with the backslash
    // at index 0.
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
    // In an odd run the last backslash is unpaired and opens the word; in an even run they pair
    // off as escaped backslashes.
    qsizetype backslashes = 0;
    for (qsizetype j = i - 1; j >= 0 && rtf.at(j) == QLatin1Char('\\'); --j)
        ++backslashes;
    return backslashes % 2 == 1;
}

// The blank at the end is the delimiter of \cf0, which a rich-text reader swallows, so it adds no
// character to the text.
const QString kPlainRun = QStringLiteral("\\plain\\f2\\fs17\\cf0 ");

} // namespace

QString ReplaceText(const QString& patrn, const QString& replStr, const QString& textStr)
{
    return replaceAll(patrn, replStr, textStr);
}

QString colourTable()
{
    // The order of this list sets the colour indexes that markup writes as fixed numbers: \cf1
    // tag, \cf2 attribute name, \cf3 attribute value. Reordering it means changing those strings
    // too. kComment has no entry here; colourRuns hands it out as a colour number.
    QString table = QStringLiteral("{\\colortbl");
    for (const std::int32_t colour : {kPlain, kTag, kAttributeName, kAttributeValue, kBrace})
        table += mNew::RtfColorEntry(colour);
    return table + QLatin1Char('}');
}

QString markup(const QString& plain)
{
    // Escaping must come first: the later passes add backslashes of their own, which would
    // otherwise be escaped as well and show up as text.
    QString text = ReplaceText(QStringLiteral("([{}\\\\])"), QStringLiteral("\\$1"), plain);
    text = ReplaceText(QStringLiteral("(\\r)"), QStringLiteral("\\par \\r"), text);
    text = ReplaceText(QStringLiteral("(<[^>]+>)"), QStringLiteral("\\plain\\f2\\fs17\\cf1 $1") + kPlainRun, text);

    // Attributes: the name (with the blank before it) and the value. A match that
    // starts at the blank ending the formatting word before it (text right after a
    // tag, such as "1 = 2" in a paragraph) leaves that blank where it is, so the
    // text gains no blank.
    static const QRegularExpression attribute(
        QStringLiteral("( \\w[\\w\\d\\s:_\\-\\.]* *= *)(\"[^\"]+\"|'[^']+'|\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern is not tied to tags, so "a b=1" between two tags is coloured too, and colourRuns
    // sets such text back to plain. In <a href="x"> the name part " href=" gets \cf2 and the
    // quoted value \cf3, then \cf1 brings the tag colour back for the closing ">".
    return replaceMatches(attribute, text, [](const QRegularExpressionMatch& match, QStringView before) {
        QString name = match.captured(1);
        QString lead;
        // In "\cf0 1 = 2" the match begins with the delimiter of \cf0. `lead` puts that blank back
        // and the name shrinks to "1 = "; left in the name, the blank would follow the delimiter
        // of \cf2 and become visible.
        if (endsWithControlWord(before)) {
            lead = QStringLiteral(" ");
            name.remove(0, 1);
        }
        return lead + QStringLiteral("\\plain\\f2\\fs17\\cf2 ") + name + QStringLiteral("\\plain\\f2\\fs17\\cf3 ")
            + match.captured(2) + QStringLiteral("\\plain\\f2\\fs17\\cf1 ");
    });
}

QString richText(const QString& plain)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}"
                          "{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fswiss MS Sans Serif;}}")
        + QStringLiteral("\r\n") + colourTable() + QStringLiteral("\r\n")
        + QStringLiteral("\\deflang1033\\pard\\plain\\f0\\fs20 ") + markup(plain) + kPlainRun
        + QStringLiteral("\\par \\plain\\f2\\fs20\\cf0") + QStringLiteral("\r\n") + QStringLiteral("\\par }");
}

std::vector<ColourRun> colourRuns(const QString& text, int searchedLength)
{
    static const QRegularExpression between(QStringLiteral(">[^<]*=[^>]*<"));
    // `[\w\W]` matches line ends too, so a block may span lines. The lazy `+?` stops at the first
    // closing mark, and a block that is not closed gives no run.
    static const QRegularExpression comment(QStringLiteral("<!--[\\w\\W]+?-->"));
    static const QRegularExpression brace(QStringLiteral("{[\\w\\W]+?}"));

    std::vector<ColourRun> runs;
    const QString searched = text.left(std::max(searchedLength, 0));
    for (QRegularExpressionMatchIterator it = between.globalMatch(searched); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The match includes the ">" and "<" around the text, which are cut off so that they keep
        // their colour. In "<b>a=1</b>" it starts at 2 with length 5, giving start 3 and length 3.
        runs.push_back({int(m.capturedStart()) + 1, int(m.capturedLength()) - 2, kPlain});
    }
    // Comments come before braces, so a brace block inside a comment ends in the brace colour.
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
    // The last quote opens a value only if no other quote stands between it and the "=". After
    // `href="x` that holds; after `href="x"` the earlier quote lies behind the "=", so the last
    // one is a closing quote.
    const QStringView opening = before.left(quote);
    return opening.lastIndexOf(QLatin1Char('"')) < opening.lastIndexOf(QLatin1Char('='));
}

TypedCharacter typedCharacter(QStringView before, QChar typed)
{
    // Later assignments override earlier ones: an open brace block beats plain text, and a typed
    // "<" or "{" beats both.
    TypedCharacter result;
    if (CaretInside(before, u">", u"<"))
        result.colour = kPlain;
    if (CaretInside(before, u"{", u"}"))
        result.colour = kBrace;
    if (typed == QLatin1Char('<'))
        result.colour = kTag;
    else if (typed == QLatin1Char('{'))
        result.colour = kBrace;

    // Within a comment or outside a tag the colour found so far stands, and the window is not
    // asked to insert the character.
    if (CaretInside(before, u"<!--", u"-->") || !CaretInside(before, u"<", u">"))
        return result;

    // Inside a tag.
    switch (typed.unicode()) {
    case u'-':
        // `before` does not hold the typed hyphen yet, so the comment is not open at the test
        // above and this case is still reached.
        if (before.endsWith(u"<!-")) {
            result.commentOpener = true;
            result.colour = kComment;
        }
        break;
    case u' ':
        result.colour = CaretInAttributeValue(before) ? kAttributeValue : kAttributeName;
        break;
    case u'=':
        // No colour is chosen for the sign itself; the value colour begins with the character
        // after it.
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

} // namespace shell::HtmlColouring
