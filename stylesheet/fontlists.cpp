#include "stylesheet/fontlists.h"

#include "stylesheet/stylesheetmodel.h"

#include <algorithm>

namespace {

const QStringList& startLists()
{
    static const QStringList lists = {
        QStringLiteral("Arial, Helvetica, Sans-serif"),   QStringLiteral("Times New Roman, Times, serif"),
        QStringLiteral("Courier New, Courier, mono"),     QStringLiteral("Georgia, Times New Roman, Times, serif"),
        QStringLiteral("Verdana, Arial, Helvetica, Sans-serif"), QStringLiteral("Geneva, Arial, Helvetica, Sans-serif"),
        QStringLiteral("(New Fonts List)"),
    };
    return lists;
}

} // namespace

FontLists::FontLists(const QStringList& installedFonts) : lists(startLists()), kept(startLists())
{
    for (const QString& font : installedFonts) {
        const QString name = trimBlanks(font);
        if (!name.isEmpty())
            installed.append(name);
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
    if (selected >= 0 && lists[selected].contains(QLatin1Char(','))) {
        for (const QString& piece : lists[selected].split(QLatin1Char(',')))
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
    lists.append(QStringLiteral("(New Fonts List)"));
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
    if (selected >= 0 && selected < lists.size())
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
