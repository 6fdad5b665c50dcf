#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The font-family lists of the Fonts List dialog: the lists (one text each), the
// copy kept at the last Ok for Cancel, the installed fonts and the fonts of the
// selected list. They live in memory for the run of the program.
class FontLists {
public:
    explicit FontLists(const QStringList& installedFonts);

    // An installed family as a style sheet names it: without the " [foundry]"
    // the font database adds to a family that two foundries install, and quoted
    // where the name is not a run of CSS identifiers or is one of CSS's own
    // keywords ("serif", "inherit", ...).
    [[nodiscard]] static QString cssFamily(const QString& family);
    // The line "+" adds: a list of no fonts yet.
    [[nodiscard]] static QString placeholder() { return QStringLiteral("(New Fonts List)"); }

    QStringList lists;      // lsFontsList
    QStringList kept;       // lsFontslist_b
    QStringList installed;  // lsFonts: each family once, as CSS names it, sorted; blank names left out
    QStringList chosen;     // lsChosen
    int selected = -1;      // line of `lists`
    int fontSelected = -1;  // line of `installed`
    int chosenSelected = -1;

    // Selects a list and shows its fonts (not again for the list already shown,
    // unless `afresh`).
    void select(int index, bool afresh = false);
    void choose();      // ">>"
    void unchoose();    // "<<"
    void addList();     // "+"
    void removeList();  // "-"
    // Ok: keeps the lists for Cancel and gives the selected line for the font-family
    // field; nothing when that line names no font (the placeholder, or blank).
    std::optional<QString> ok();
    void cancel();

private:
    void rewriteSelected();
    int shown_ = -1;
};
