/*
 * Drives the attribute inspector against a fake host that supplies one element's HTML and logs
 * what is sent back. Activation splits the tag into a list of items and loads the first; clicking
 * an item loads it for editing, and an edit reaches the host as the whole element's HTML, either
 * at once through Command1_Click or gathered with others through Command5_Click. The scope in
 * force when writing decides whether equal attributes further inside the element change too.
 * Handlers are mostly called directly, while one test relies on real window activation.
 */
#include "htmleditor/dialogs/frmproperties.h"
#include "tests/support/captions.h"

#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <utility>

using namespace htmleditor;

namespace {

struct FakeHost : InspectorHost {
    QString html;
    QString tag;
    QString path = "/site/index.html";
    QStringList written;
    QStringList pictures;
    int hyperlinks = 0;
    QString elementHtml() const override { return html; }
    QString tagWord() const override { return tag; }
    QString currentDocumentPath() const override { return path; }
    void replaceSelectionHtml(const QString& h) override { written << h; }
    void hyperlinkCommand() override { ++hyperlinks; }
    QString openPicture(const QString& p, bool animated) override
    {
        // Path and flag go into one string, so a single comparison checks both the resolved
        // address and the animated choice.
        pictures << p + (animated ? " (animated)" : "");
        return {};
    }
    void focusPage() override {}
};

} // namespace

TEST(Inspector, NumberStepThenSet)
{
    FakeHost host;
    host.tag = "TABLE";
    host.html = "<table width=\"100\" border=\"1\"><tr><td width=\"100\">x</td></tr></table>";
    frmProperties inspector(host);
    inspector.Form_Activate();
    EXPECT_EQ(inspector.windowTitle(), "TABLE Properties");
    EXPECT_EQ(inspector.items(), (QStringList{"width=100", "border=1"}));
    // Activation loads the first item without a click; as its value is a number, the number editor
    // shows, but Set stays hidden until something changes.
    EXPECT_EQ(inspector.valueText(), "width=100");
    EXPECT_TRUE(inspector.numberEditorVisible());
    EXPECT_FALSE(inspector.setVisible());

    inspector.UpDown1_Change(101);
    EXPECT_EQ(inspector.valueText(), "width=101");
    EXPECT_TRUE(inspector.setVisible());
    inspector.Command1_Click();
    // "General": the first whole-word occurrence only.
    ASSERT_EQ(host.written.size(), 1);
    // The cell's width stays 100 although it matched the old value too. The HTML written back is
    // unquoted throughout, including the border nobody edited.
    EXPECT_EQ(host.written[0], "<table width=101 border=1><tr><td width=100>x</td></tr></table>");
}

TEST(Inspector, ColourInLocalScopeAndUpdateOfTwoEdits)
{
    FakeHost host;
    host.tag = "TABLE";
    host.html = "<table bgcolor=\"#ff0000\" border=\"1\"><tr><td bgcolor=\"#ff0000\">x</td></tr></table>";
    frmProperties inspector(host);
    // An invalid QColor is what Qt's colour dialog returns on cancel, so this chooser plays a user
    // who backs out.
    inspector.setColourChooser([](QWidget*, const QColor&) { return QColor(); });
    inspector.Form_Activate();
    // The list does not keep the tag's order: bgcolor comes first in the source but second here,
    // so the clicks below go by list index.
    ASSERT_EQ(inspector.items(), (QStringList{"border=1", "bgcolor=#ff0000"}));
    inspector.List1_Click(1);
    EXPECT_TRUE(inspector.findChild<QRadioButton*>("Option2")->isChecked()) << "a colour item works locally";
    inspector.Command3_Click(); // cancelled
    EXPECT_FALSE(inspector.setVisible());
    inspector.setColourChooser([](QWidget*, const QColor&) { return QColor(0, 0x80, 0xFF); });
    inspector.Command3_Click();
    // The picked colour replaces the whole item: the name is respelled bgColor and the value
    // becomes uppercase hex, 0, 0x80, 0xFF giving #0080FF.
    EXPECT_EQ(inspector.valueText(), "bgColor=#0080FF");
    EXPECT_TRUE(inspector.setVisible());

    // Switching items stores the edit and enables Update, which applies both.
    inspector.List1_Click(0);
    EXPECT_TRUE(inspector.updateEnabled());
    auto* value = inspector.findChild<QLineEdit*>("Text1");
    value->setText("border=3");
    // Called by hand so that the edit is registered however the field's own signal is connected.
    inspector.Text1_Changed("border=3");
    inspector.Command5_Click();
    ASSERT_EQ(host.written.size(), 1);
    EXPECT_EQ(host.written[0], "<table bgColor=#0080FF border=3><tr><td bgcolor=#ff0000>x</td></tr></table>")
        << "Update replaces in the scope selected at that moment (General after loading an item)";
}

TEST(Inspector, PicturesHyperlinksAndNothingSelected)
{
    FakeHost host;
    host.tag = "IMG";
    host.html = "<img src=\"my%20pic.gif\" ISMAP>";
    frmProperties inspector(host);
    inspector.Form_Activate();
    // The address keeps its quotes, unlike the numbers and colours above, and an attribute without
    // a value is an item by its bare name.
    EXPECT_EQ(inspector.items(), (QStringList{"src=\"my%20pic.gif\"", "ISMAP"}));
    inspector.Command4_Click();
    // The address is unescaped, %20 becoming a blank, and joined to the folder of the current
    // document, /site/.
    EXPECT_EQ(host.pictures, QStringList{"/site/my pic.gif (animated)"});
    inspector.CommanZoom_Click();
    EXPECT_EQ(host.hyperlinks, 1);
    inspector.List1_Click(1);
    EXPECT_FALSE(inspector.numberEditorVisible());

    FakeHost empty;
    frmProperties none(empty);
    none.Form_Activate();
    EXPECT_TRUE(none.items().isEmpty());
    EXPECT_EQ(none.valueText(), "");
    none.Command1_Click();
    EXPECT_TRUE(empty.written.isEmpty()) << "no selection: nothing is written back";
}

TEST(Inspector, AColourPickedInItsOwnDialogSurvivesTheReturnToTheInspector)
{
    FakeHost host;
    host.tag = "TABLE";
    host.html = "<table bgcolor=\"#ff0000\" border=\"1\"><tr><td>x</td></tr></table>";
    frmProperties inspector(host);
    inspector.show();
    QApplication::setActiveWindow(&inspector); // the window system's activation, as a desktop sends it
    // No Form_Activate call here: the list is filled by the activation event alone.
    ASSERT_EQ(inspector.items(), (QStringList{"border=1", "bgcolor=#ff0000"}));
    inspector.List1_Click(1);
    // The chooser takes the activation away and hands it back before the colour is returned.
    // Reading the page anew at that moment would reload the list and lose the item being edited.
    inspector.setColourChooser([](QWidget* parent, const QColor&) {
        QDialog chooser(parent);
        chooser.show();
        QApplication::setActiveWindow(&chooser);
        chooser.hide();
        QApplication::setActiveWindow(parent); // focus goes back to the inspector
        return QColor(0, 0x80, 0xFF);
    });
    inspector.Command3_Click();
    EXPECT_EQ(inspector.valueText(), "bgColor=#0080FF");
    EXPECT_TRUE(inspector.setVisible());

    // Coming back from another window still reads the page anew.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    // Changed while the other window is active, so the new border can only show up if the return
    // triggers a fresh read.
    host.html = "<table border=\"2\"></table>";
    QApplication::setActiveWindow(&inspector);
    EXPECT_EQ(inspector.items(), (QStringList{"border=2"}));
}

// Every button, box and label of the inspector is drawn whole at the default font,
// when it opens and for each kind of item it edits.
TEST(Inspector, CaptionsAreNotCut)
{
    FakeHost host;
    frmProperties inspector(host);
    inspector.show();
    // The host has no element yet, so this measures the inspector in its empty state.
    QStringList cut = testenv::cutCaptions(&inspector);
    EXPECT_TRUE(cut.isEmpty()) << "on opening: " << cut.join(QStringLiteral(" | ")).toStdString();
    const std::pair<const char*, const char*> elements[] = {
        {"IMG", "<img src=\"a.gif\" width=\"10\" align=\"left\" alt=\"x\">"},
        {"P", "<p style=\"color: red\" align=\"center\">x</p>"},
        {"FONT", "<font color=\"#ff0000\" size=\"3\">x</font>"},
    };
    for (const auto& [tag, html] : elements) {
        host.tag = QString::fromLatin1(tag);
        host.html = QString::fromLatin1(html);
        inspector.Form_Activate();
        for (int i = 0; i < inspector.items().size(); ++i) {
            // Each click can show or hide controls, as the number editor does for a width but not
            // for ISMAP, so the captions are measured again after every item.
            inspector.List1_Click(i);
            cut = testenv::cutCaptions(&inspector);
            EXPECT_TRUE(cut.isEmpty()) << inspector.items()[i].toStdString() << ": "
                                       << cut.join(QStringLiteral(" | ")).toStdString();
        }
    }
}
