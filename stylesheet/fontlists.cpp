#include "stylesheet/fontlists.h"

#include "stylesheet/stylesheetmodel.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QStringList& startLists()
{
    static const QStringList lists = {
        QStringLiteral("Arial, Helvetica, Sans-serif"),   QStringLiteral("Times New Roman, Times, serif"),
        QStringLiteral("Courier New, Courier, mono"),     QStringLiteral("Georgia, Times New Roman, Times, serif"),
        QStringLiteral("Verdana, Arial, Helvetica, Sans-serif"), QStringLiteral("Geneva, Arial, Helvetica, Sans-serif"),
        FontLists::placeholder(),
    };
    return lists;
}

// Whether `word` is one CSS identifier: a letter, "_" or a non-ASCII character
// first (after at most one "-"), then those, digits and "-".
bool isIdentifier(const QString& word)
{
    const auto starts = [](QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; };
    const auto goesOn = [&starts](QChar c) {
        return starts(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
    };
    qsizetype i = 0;
    if (word.startsWith(QLatin1Char('-')))
        ++i;
    if (i >= word.size() || !starts(word[i]))
        return false;
    for (; i < word.size(); ++i)
        if (!goesOn(word[i]))
            return false;
    return true;
}

} // namespace

QString FontLists::cssFamily(const QString& family)
{
    static const QRegularExpression foundry(QStringLiteral("^(.*\\S) \\[[^\\[\\]]*\\]$"));
    QString name = trimBlanks(family);
    if (const QRegularExpressionMatch m = foundry.match(name); m.hasMatch())
        name = m.captured(1);
    // No word of an unquoted name may be a keyword every property takes, and a
    // name of one word may not be a generic family, which it would then mean.
    static const QStringList everyProperty = {
        QStringLiteral("inherit"), QStringLiteral("initial"), QStringLiteral("unset"),
        QStringLiteral("revert"),  QStringLiteral("revert-layer"), QStringLiteral("default"),
    };
    static const QStringList generic = {
        QStringLiteral("serif"),     QStringLiteral("sans-serif"),   QStringLiteral("monospace"),
        QStringLiteral("cursive"),   QStringLiteral("fantasy"),      QStringLiteral("system-ui"),
        QStringLiteral("ui-serif"),  QStringLiteral("ui-sans-serif"), QStringLiteral("ui-monospace"),
        QStringLiteral("ui-rounded"), QStringLiteral("math"),        QStringLiteral("emoji"),
        QStringLiteral("fangsong"),
    };
    const QStringList words = name.split(QLatin1Char(' '));
    bool plain = !name.isEmpty() && !(words.size() == 1 && generic.contains(name, Qt::CaseInsensitive));
    for (const QString& word : words)
        plain = plain && isIdentifier(word) && !everyProperty.contains(word, Qt::CaseInsensitive);
    if (plain)
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

FontLists::FontLists(const QStringList& installedFonts) : lists(startLists()), kept(startLists())
{
    QSet<QString> seen;
    for (const QString& font : installedFonts) {
        if (trimBlanks(font).isEmpty())
            continue;
        const QString name = cssFamily(font);
        if (!seen.contains(name)) {
            seen.insert(name);
            installed.append(name);
        }
    }
    std::sort(installed.begin(), installed.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    shown_ = -1;
    select(0);
}

void FontLists::select(int index, bool afresh)
{
    selected = (index >= 0 && index < lists.size()) ? index : -1;
    if (selected == shown_ && !afresh)
        return;
    chosen.clear();
    chosenSelected = -1;
    // A quoted family name may hold a comma of its own: only the commas that part
    // names count.
    if (selected >= 0 && lists[selected].contains(QLatin1Char(','))) {
        for (const QString& piece : splitOutside(lists[selected], QLatin1Char(',')))
            chosen.append(trimBlanks(piece));
    }
    shown_ = selected;
}

void FontLists::rewriteSelected()
{
    if (selected < 0 || selected >= lists.size())
        return; // no line to rewrite
    QString text;
    for (const QString& font : chosen)
        text += font + QStringLiteral(", ");
    text = trimBlanks(text);
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    lists[selected] = text;
}

void FontLists::choose()
{
    if (fontSelected < 0 || fontSelected >= installed.size())
        return;
    const QString font = installed[fontSelected];
    if (chosen.contains(font))
        return;
    chosen.append(font);
    rewriteSelected();
}

void FontLists::unchoose()
{
    if (chosenSelected < 0 || chosenSelected >= chosen.size())
        return;
    chosen.removeAt(chosenSelected);
    chosenSelected = -1;
    rewriteSelected();
}

void FontLists::addList()
{
    lists.append(placeholder());
    select(static_cast<int>(lists.size()) - 1);
}

void FontLists::removeList()
{
    if (selected < 0 || selected >= lists.size())
        return;
    lists.removeAt(selected);
    selected = -1;
}

std::optional<QString> FontLists::ok()
{
    kept = lists;
    std::optional<QString> result;
    // A line that names no font (the placeholder of a list just added, or a line
    // emptied of its fonts) is no value: handed over, it would replace the rule's
    // fonts with text a browser drops.
    if (selected >= 0 && selected < lists.size() && lists[selected] != placeholder()
        && !trimBlanks(lists[selected]).isEmpty())
        result = lists[selected];
    fontSelected = installed.isEmpty() ? -1 : 0;
    if (!lists.isEmpty())
        select(0, true);
    return result;
}

void FontLists::cancel()
{
    lists = kept;
    fontSelected = installed.isEmpty() ? -1 : 0;
    if (!lists.isEmpty()) {
        select(0, true);
    } else {
        selected = -1;
        chosen.clear();
        shown_ = -1;
    }
}
