/*
 * Checks the page setup wizard against a fake page. The wizard reads colours, body properties and
 * the title through PageSetupHost and writes back through the same interface, so the fake keeps
 * values in maps and writes in a log. The tests drive the wizard's slots directly, then compare
 * the log with the exact order of writes expected. Captions are measured on a shown wizard.
 */
#include "htmleditor/dialogs/frmwizmeta.h"

#include "tests/support/captions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace htmleditor;

namespace {

struct FakePage : PageSetupHost {
    std::map<QString, QString> colours;
    // These are the body properties the wizard may ask for. bodyProperty uses at(), so a name
    // missing here throws instead of passing as empty.
    std::map<QString, QString> body{{"bgProperties", ""}, {"topMargin", "5"}, {"bottomMargin", ""},
                                    {"leftMargin", "0"}, {"rightMargin", "0"}};
    QStringList setups;
    QStringList log;
    QString documentTitle() const override { return "Home"; }
    QString documentColour(const QString& p) const override
    {
        // Looks the name up without inserting it, so an unset colour reads as a null string and
        // stays absent from the map.
        auto it = colours.find(p);
        return it == colours.end() ? QString() : it->second;
    }
    void setDocumentColour(const QString& p, const QString& c) override { colours[p] = c; }
    QString bodyProperty(const QString& n) const override { return body.at(n); }
    void setBodyProperty(const QString& n, const QString& v) override
    {
        body[n] = v;
        log << n + "=" + v;
    }
    void setupMYPage(const QString& head) override { setups << head; }
    void showElementMap(int) override { log << "map"; }
    void startBackgroundPicture() override { log << "picture"; }
};

} // namespace

TEST(PageSetup, MetaTags)
{
    EXPECT_EQ(metaTagsText("web, pages", "A \"quoted\" site"),
              "<meta name=\"Keywords\" content=\"web, pages\">\r\n"
              "<Meta name=\"description\" content=\"A &quot;quoted&quot; site\">");
    // A one-letter keyword text yields no Keywords tag, and a one-letter description yields no
    // description tag. The line end appears only between two tags.
    EXPECT_EQ(metaTagsText("k", "About us"), "<Meta name=\"description\" content=\"About us\">");
    EXPECT_EQ(metaTagsText("k", "d"), "");
}

TEST(PageSetup, ColoursFixedBackgroundAndMargins)
{
    FakePage page;
    page.colours["linkColor"] = "#00ff00";
    frmWizMeta wizard(page);
    EXPECT_EQ(wizard.shownColour("bgColor"), QColor(Qt::white)) << "an unset background shows white, not black";
    EXPECT_EQ(wizard.shownColour("linkColor"), QColor(0, 255, 0));
    EXPECT_EQ(wizard.findChild<QLineEdit*>("txtTop")->text(), "5");
    EXPECT_FALSE(wizard.findChild<QCheckBox*>("chkFix")->isChecked());
    EXPECT_TRUE(page.log.isEmpty()) << "opening changes nothing in the page";

    wizard.setColourChooser([](QWidget*, const QColor&) { return QColor(); });
    wizard.pickColour("bgColor");
    // count() is used because reading through operator[] would itself add the entry.
    EXPECT_EQ(page.colours.count("bgColor"), 0u) << "a cancelled choice changes nothing";
    wizard.setColourChooser([](QWidget*, const QColor&) { return QColor(0x12, 0x34, 0x56); });
    wizard.pickColour("vlinkColor");
    EXPECT_EQ(page.colours["vlinkColor"], "#123456");

    wizard.chkFix_Click(true);
    wizard.chkFix_Click(false);
    wizard.findChild<QLineEdit*>("txtLeft")->setText("");
    wizard.Command2_Click();
    // Both clicks on the check box write at once, while the margins wait for Command2_Click and
    // then go out together, changed or not.
    EXPECT_EQ(page.log, (QStringList{"bgProperties=fixed", "bgProperties=", "topMargin=5", "bottomMargin=",
                                     "leftMargin=", "rightMargin=0"}));
}

TEST(PageSetup, InsertNeedsAKeyInKeywords)
{
    FakePage page;
    frmWizMeta wizard(page);
    auto* insert = wizard.findChild<QPushButton*>("Command1");
    wizard.findChild<QLineEdit*>("Text2")->setText("Only a description");
    EXPECT_FALSE(insert->isEnabled());
    // A real key event is sent to Text1, since text in the description alone leaves Insert
    // disabled.
    QTest::keyClick(wizard.findChild<QLineEdit*>("Text1"), Qt::Key_A);
    EXPECT_TRUE(insert->isEnabled());
    wizard.Command1_Click();
    // The single letter typed is enough to enable the button but too short to give a Keywords tag.
    EXPECT_EQ(page.setups, QStringList{"<Meta name=\"description\" content=\"Only a description\">"});
    EXPECT_TRUE(page.log.isEmpty()) << "Insert does not apply the margins";
}

// Every button, box and label of the wizard is drawn whole at the default font.
TEST(PageSetup, CaptionsAreNotCut)
{
    FakePage page;
    frmWizMeta wizard(page);
    wizard.show();
    const QStringList cut = testenv::cutCaptions(&wizard);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
}
