/*
 * Converts the case of text and finds where a search matches, working on plain strings without any
 * state. Both searches read the option bits built by findOptions and share isWholeWordAt, which
 * gets the preceding character from its caller. replaceAllMatches changes no text itself: it
 * returns positions in the original and only follows the replacements as far as the whole-word
 * test needs them.
 */
#include "shell/document/editcommands.h"

#include <optional>

namespace shell::EditCommands {

namespace {

constexpr int kWholeWord = 2;
constexpr int kMatchCase = 4;

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Punctuation is not in the list, so "well-KNOWN" counts as one word and sentenceCase makes it
// "Well-known".
bool separatesWords(QChar c)
{
    switch (c.unicode()) {
    case 0:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 32:
    case 0x2028: // line and paragraph ends inside a rich-text document
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The whole-word rule with the character before `at` given by the caller (it
// may belong to a replacement that is not in `text`); none at the start.
bool isWholeWordAt(const QString& text, int at, int length, QChar before, bool hasBefore)
{
    // A neighbour matters only where the match's own edge is a word character: "-a" is found in
    // "b-a" even as a whole word.
    if (isWordChar(text[at]) && hasBefore && isWordChar(before))
        return false;
    const int end = at + length;
    if (isWordChar(text[end - 1]) && end < text.size() && isWordChar(text[end]))
        return false;
    return true;
}

} // namespace

QString lowerCase(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        c = c.toLower();
    return result;
}

// Must keep the length: convertSelection in frmDocument drops a result of another size, as it
// pairs characters by index.
QString upperCase(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        c = c.toUpper();
    return result;
}

QString sentenceCase(const QString& text)
{
    QString result = text;
    bool wordStart = true;
    for (QChar& c : result) {
        if (separatesWords(c)) {
            wordStart = true;
            continue;
        }
        // The first character after a separator uses up the word start even when it is no letter:
        // "(ABC" becomes "(abc".
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return result;
}

int findOptions(bool wholeWord, bool matchCase)
{
    return (wholeWord ? kWholeWord : 0) | (matchCase ? kMatchCase : 0);
}

int find(const QString& text, const QString& what, int start, int options)
{
    if (what.isEmpty() || start < 0)
        return -1;
    const Qt::CaseSensitivity cs = (options & kMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = start; at + what.size() <= text.size();) {
        const qsizetype found = text.indexOf(what, at, cs);
        if (found < 0)
            return -1;
        const bool hasBefore = found > 0;
        if (!(options & kWholeWord)
            || isWholeWordAt(text, int(found), int(what.size()), hasBefore ? text[found - 1] : QChar(), hasBefore))
            return int(found);
        // One step, not the match's length, since a refused match may overlap a good one: whole
        // word "a a" in "ba a a" is refused at 1 and found at 3.
        at = found + 1;
    }
    return -1;
}

std::vector<int> replaceAllMatches(const QString& text, const QString& what, const QString& replacement,
                                   int options)
{
    std::vector<int> matches;
    if (what.isEmpty())
        return matches;
    const Qt::CaseSensitivity cs = (options & kMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The search goes on in the text as it stands after each replacement: what
    // was built so far (ending in `lastBuilt`, if anything), then the original
    // text from `resume` on.
    int resume = 0;
    std::optional<QChar> lastBuilt;
    for (qsizetype at = 0; at + what.size() <= text.size();) {
        const qsizetype found = text.indexOf(what, at, cs);
        if (found < 0)
            break;
        // Right at `resume` the neighbour is the replacement's end, not the original text. Whole
        // word "a-" in "a-a-" replaced by "x" gives only 0, as the second match then follows "x";
        // replaced by "." it gives 0 and 2.
        const std::optional<QChar> before = found > resume ? std::optional<QChar>(text[found - 1]) : lastBuilt;
        if ((options & kWholeWord)
            && !isWholeWordAt(text, int(found), int(what.size()), before.value_or(QChar()), before.has_value())) {
            at = found + 1;
            continue;
        }
        matches.push_back(int(found));
        // An empty replacement adds nothing, so the character before the removed match becomes the
        // neighbour of what follows.
        if (!replacement.isEmpty())
            lastBuilt = replacement.back();
        else
            lastBuilt = before;
        resume = int(found + what.size());
        at = resume;
    }
    return matches;
}

QString replaceAllSummary(long long count)
{
    return QStringLiteral("The specified region has been searched.") + QString::number(count)
        + QStringLiteral(" replacements have been made.");
}

} // namespace shell::EditCommands
