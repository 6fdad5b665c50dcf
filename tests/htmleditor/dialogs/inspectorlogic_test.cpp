/*
 * Checks the text functions behind the attribute inspector, which work on an element's outer HTML
 * as a plain string. Scanning finds items such as width=50 by looking up attribute names,
 * replacing changes an item in place and returns how many were changed, and editorFor and
 * focusNumbers decide how a found item is edited. Tables of small inputs fix the exact results,
 * including those that come from plain text search rather than parsing.
 */
#include "htmleditor/dialogs/inspectorlogic.h"

#include <gtest/gtest.h>

using namespace htmleditor::inspector;

TEST(InspectorScan, ItemsAsThePageWritesThem)
{
    // One search of copy for lookup; an item of nullopt means that nothing usable is found.
    struct Case {
        QString copy;
        QString lookup;
        std::optional<QString> item;
    } cases[] = {
        // The whole outer HTML is searched: a cell's width is found for the table.
        {"<table border=1><tr><td width=50>x</td></tr></table>", "WIDTH=", "width=50"},
        {"<iframe marginWidth=0 width=200>", "Width=", "Width=0"},
        {"<img src=\"a b.gif\" alt=x>", "src=", "src=\"a b.gif\""},
        {"<input onclick=\"if (a>b) go()\">", "onclick=", std::nullopt}, // ">" before the closing quote
        {"<img src=a.gif alt=hello world>", "alt=", "alt=hello"},
        {"<img src=a.gif ISMAP>", "ISMAP", "ISMAP"},
        {"<input DISABLED value=1>", "DISABLED", "DISABLED"}, // the word alone, also with text after it
        {"<img align=middle>", "align", "align=middle"},
        {"<img alt=>", "alt=", std::nullopt}, // four characters or fewer
        {"<p id=\"x\">", "Id=", "id=\"x\""},
        {"<p>", "class=", std::nullopt},
        {"<img src=\"", "src=", std::nullopt},
        {"<img src=", "src=", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanAttribute(c.copy, c.lookup), c.item) << qPrintable(c.copy) << " / " << qPrintable(c.lookup);

    EXPECT_FALSE(lookupsFor("OBJECT").contains("Id="));
    // A TD has no lookups beyond the three common ones, and an empty tag name gets three as well.
    EXPECT_EQ(lookupsFor("TD"), (QStringList{"Id=", "style=", "class="}));
    EXPECT_EQ(lookupsFor("").size(), 3);
    // The results follow the order of the lookups, not of the page: valign comes before id here
    // although it stands later in the text.
    EXPECT_EQ(scanElement("<table width=100 bgcolor=#ff0000 id=\"t1\"><tr><td valign=top>", "TABLE"),
              (QStringList{"width=100", "align=top", "bgcolor=#ff0000", "valign=top", "id=\"t1\""}))
        << "\"align=\" is found inside \"valign=\" too";
}

TEST(InspectorReplace, WholeWordsInScope)
{
    QString copy = "<iframe marginWidth=0 Width=0>";
    EXPECT_EQ(ReplaceAttributeText(copy, "Width=0", "Width=10", false), 1);
    EXPECT_EQ(copy, "<iframe marginWidth=0 Width=10>") << "the match inside marginWidth is not whole";

    QString cells = "<table bgcolor=#ff0000><tr><td BGCOLOR=#FF0000>a</td><td bgcolor=#ff0000>b";
    // The search ignores case, so BGCOLOR=#FF0000 counts as well, and the cells inside the table
    // are changed along with it: three in all.
    EXPECT_EQ(ReplaceAttributeText(cells, "bgcolor=#ff0000", "bgColor=#00FF00", true), 3);
    EXPECT_FALSE(cells.contains("ff0000", Qt::CaseInsensitive));
    // The same colour again: each occurrence once, and the loop ends.
    QString same = "<td bgcolor=#ff0000><td bgcolor=#ff0000>";
    // The new text contains the old one, so the search has to go on behind what it has just
    // written; starting over would never finish.
    EXPECT_EQ(ReplaceAttributeText(same, "bgcolor=#ff0000", "bgcolor=#ff0000 bgcolor=#ff0000", true), 2);
    QString none = "<p>";
    EXPECT_EQ(ReplaceAttributeText(none, "width=1", "width=2", true), 0);
    // An empty search text changes nothing and returns 0.
    EXPECT_EQ(ReplaceAttributeText(none, "", "x", true), 0);
}

TEST(InspectorForms, BareValuesEditorsAndNumbers)
{
    // Quotes go only from simple values inside tags: 500 and #ff0000 lose them, a value with a
    // space keeps them, and quoted text between tags is untouched.
    EXPECT_EQ(bareValueForm("<table width=\"500\" bgcolor=\"#ff0000\"><td title=\"a b\">\"x\"=\"y\"</td></table>"),
              "<table width=500 bgcolor=#ff0000><td title=\"a b\">\"x\"=\"y\"</td></table>");
    // A file name with a dot and a value with a percent sign keep their quotes.
    EXPECT_EQ(bareValueForm("<img src=\"a.gif\" width=\"50%\">"), "<img src=\"a.gif\" width=\"50%\">");

    const ItemEditor colour = editorFor("bgcolor=#ff0000");
    EXPECT_EQ(colour.kind, ItemEditor::Kind::Colour);
    EXPECT_EQ(colour.colourValue, "#ff0000");
    // The prefix comes back in a fixed spelling, bgColor=, whatever the case in the page.
    EXPECT_EQ(colour.colourPrefix, "bgColor=");
    EXPECT_TRUE(colour.local);
    const ItemEditor valign = editorFor("valign=top");
    EXPECT_EQ(valign.kind, ItemEditor::Kind::VAlign);
    EXPECT_EQ(valign.listText, "top");
    EXPECT_TRUE(valign.local);
    EXPECT_EQ(editorFor("align=center").kind, ItemEditor::Kind::Align);
    EXPECT_EQ(editorFor("BorderColorDark=#123456").colourPrefix, "BorderColorDark=");
    EXPECT_EQ(editorFor("bordercolor=#123456").colourValue, "#123456");
    EXPECT_EQ(editorFor("style=\"color:red\"").kind, ItemEditor::Kind::Style);
    EXPECT_TRUE(editorFor("src=\"my%20pic.GIF\"").picture);
    EXPECT_TRUE(editorFor("action=x.asp").actionCaret);

    struct Focus {
        QString value;
        int caret;
        bool number;
        QString text;
    } focuses[] = {
        {"width=100", 6, true, "100"}, {"width=/5", 6, true, "/5"}, {"alt=\"12\"", 5, false, ""},
        {"ISMAP", 0, false, ""},       {"name=abc", 5, false, ""},
    };
    // The caret goes to the start of the value: 6 after width=, 5 after alt= and its opening
    // quote, and 0 for a word without an equals sign. A quoted 12 does not open the number editor.
    for (const Focus& f : focuses) {
        const NumberFocus focus = focusNumbers(f.value);
        EXPECT_EQ(focus.caret, f.caret) << qPrintable(f.value);
        EXPECT_EQ(focus.numberEditor, f.number) << qPrintable(f.value);
        EXPECT_EQ(focus.number, f.text) << qPrintable(f.value);
    }
}
