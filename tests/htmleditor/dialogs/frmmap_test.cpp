/*
 * Drives the page map against an in-memory page: a tree of the page's elements, a code pane for
 * the chosen one, and a Set command that writes the pane back. Set either replaces the element in
 * place or rewrites the page's text, and the window title reports the outcome. FakePage records
 * what the map asks of it. Steps within a test build on the state left by earlier ones, so their
 * order matters.
 */
#include "htmleditor/dialogs/frmmap.h"
#include "tests/support/captions.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace htmleditor;

namespace {

struct FakePage : MapHost {
    // The number is the parent's index in this same list, -1 at the top: TITLE and both METAs
    // point at 2, the HEAD, and TH points at 6, the BODY.
    QList<MapElement> all = {
        {"!", -1, "<!DOCTYPE html>"},
        {"HTML", -1, "<html><head><title>T</title><meta name=a><meta name=a></head><body><th>x</th></body></html>"},
        {"HEAD", 1, "<head>…</head>"},
        {"TITLE", 2, "<title>T</title>"},
        {"META", 2, "<meta name=a>"},
        {"META", 2, "<meta name=a>"},
        {"BODY", 1, "<body>…</body>"},
        {"TH", 6, "\r\n<th>x</th>"},
    };
    QString pane;
    // The first META differs in letter case from its entry in the list, so only a search that
    // ignores case finds both.
    QString text = "<!DOCTYPE html><html><head><title>T</title><META name=a><meta name=a></head><body><th>x</th></body></html>";
    QStringList written;
    bool refuse = false;
    bool buttonShown = false;
    bool iconNull = false;
    QList<MapElement> elements() const override { return all; }
    bool setOuterHtml(int index, const QString& html) override
    {
        if (refuse)
            return false;
        all[index].outerHtml = html.toLower(); // the page gives its own form back
        return true;
    }
    QString pageText() const override { return text; }
    QString writePageAndReload(const QString& t) override
    {
        written << t;
        // Only the text changes here and the element list keeps its old entries, just as
        // setOuterHtml leaves the text alone.
        text = t;
        return {};
    }
    QString codePaneText() const override { return pane; }
    void setCodePaneText(const QString& t) override { pane = t; }
    void showSetButton(const QIcon& icon, const QString&) override
    {
        buttonShown = true;
        iconNull = icon.isNull();
    }
    void hideSetButton() override { buttonShown = false; }
};

} // namespace

TEST(PageMap, TreeInSourceOrder)
{
    FakePage page;
    frmMap map(page);
    QTreeWidget* tree = map.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "<!>");
    EXPECT_FALSE(tree->topLevelItem(0)->icon(0).isNull());
    QTreeWidgetItem* html = tree->topLevelItem(1);
    EXPECT_TRUE(html->isExpanded());
    ASSERT_EQ(html->childCount(), 2);
    EXPECT_EQ(html->child(0)->childCount(), 3);
    QTreeWidgetItem* th = html->child(1)->child(0);
    EXPECT_EQ(th->text(0), "<TH>");
    EXPECT_TRUE(th->icon(0).isNull());
}

TEST(PageMap, ChooseAndSetInPlaceOrByRewriting)
{
    FakePage page;
    frmMap map(page);
    map.chooseIndex(7);
    EXPECT_EQ(page.pane, "<th>x</th>") << "the leading line break is not shown";
    EXPECT_EQ(map.windowTitle(), "(7) <TH>");
    EXPECT_TRUE(page.buttonShown);
    EXPECT_TRUE(page.iconNull) << "a tag without an icon gets a blank picture";
    map.CommanSet_Click();
    EXPECT_EQ(map.windowTitle(), "No Changes.");

    page.pane = "<TH>y</TH>";
    map.CommanSet_Click();
    EXPECT_EQ(map.windowTitle(), "Update Elenent done !");
    page.pane = "<th>y</th>"; // the page's own form of what was written
    map.CommanSet_Click();
    EXPECT_EQ(map.windowTitle(), "No Changes.");

    // A META takes the rewriting path: every equal element, any letter case.
    map.chooseIndex(4);
    page.pane = "<meta name=b>";
    map.CommanSet_Click();
    ASSERT_EQ(page.written.size(), 1);
    EXPECT_EQ(page.written[0],
              "<!DOCTYPE html><html><head><title>T</title><meta name=b><meta name=b></head><body><th>x</th></body></html>");
    // 43 characters stand before the first META (15 + 6 + 6 + 16), so 44 is its one-based place,
    // not a count of replacements.
    EXPECT_EQ(map.windowTitle(), "Object scan:44 done");

    // A refused in-place write whose text is gone: " Error", nothing written.
    page.refuse = true;
    map.chooseIndex(7);
    page.all[7].outerHtml = "<th>x</th>";
    // With no TH left in the text, the search that follows the refusal finds nothing to replace.
    page.text = "<html></html>";
    page.pane = "<th>z</th>";
    map.CommanSet_Click();
    EXPECT_EQ(map.windowTitle(), "Meta scan: Error");
    EXPECT_EQ(page.written.size(), 1);
}

TEST(PageMap, ReplaceAllNoCase)
{
    QString text = "aXbxcX";
    // Three letters are replaced, yet 2 comes back: the one-based place of the first match, with 0
    // for none. The replacement holds the searched letter itself, so the search has to go on
    // behind what it inserted or it would never end.
    EXPECT_EQ(map::replaceAllNoCase(text, "x", "xx"), 2);
    EXPECT_EQ(text, "axxbxxcxx");
    QString none = "abc";
    EXPECT_EQ(map::replaceAllNoCase(none, "z", "y"), 0);
    EXPECT_EQ(map::replaceAllNoCase(none, "", "y"), 0);
    EXPECT_EQ(map::shownHtml("\r\n<p>\r\n</p>"), "<p>\r\n</p>");
}

// Every button, box and label of the page map is drawn whole at the default font.
TEST(PageMap, CaptionsAreNotCut)
{
    FakePage page;
    frmMap map(page);
    map.show();
    const QStringList cut = testenv::cutCaptions(&map);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
}
