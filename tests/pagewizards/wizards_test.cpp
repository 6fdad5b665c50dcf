/*
 * Drives the wizard dialogs the way a user would, but with no user and no real editor or page
 * behind them. Fake targets record what a wizard hands over and in which order, lambdas stand in
 * for the colour and file choosers, and a message hook answers the boxes. A test fills the
 * controls by object name, calls the click handlers directly and then compares the recorded calls,
 * the text and, for copied files, the bytes on disk. The hook and the current folder belong to the
 * whole process, so the tests that change them put them back.
 */
#include "pagewizards/wizards.h"

#include "platform/widgets/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace htmleditor;

namespace {

// Logs the calls in order and joins the texts, so a test sees both a wrong order and a second
// handing over, which would double the text.
struct FakeEditor : wizards::CodeEditorTarget {
    QStringList calls;
    QString text;
    void showCodeEditor() override { calls << "show"; }
    void setSelectedText(const QString& t) override
    {
        // Logged apart from the text: an empty text handed over still leaves a "put", which tells
        // it from no handing over at all.
        calls << "put";
        text += t;
    }
    void focusCodeEditor() override { calls << "focus editor"; }
    void focusMainWindow() override { calls << "focus main"; }
};

// The path stays empty unless a test sets it, which stands for a page not saved yet. Each
// insertion is kept as an entry of its own, so nothing inserted and an empty text inserted stay
// different.
struct FakePage : wizards::PageTarget {
    QString path;
    QStringList inserted;
    QString currentDocumentPath() const override { return path; }
    void insertHtmlAtSelection(const QString& html) override { inserted << html; }
    void focusMainWindow() override {}
};

// Looks a control up by object name and type; both must match, or the result is null. The failure
// is recorded but the test runs on, since a fatal check cannot be used in a function that returns
// a value. Callers use the pointer at once, so a renamed control ends the test program there.
template <typename T>
T* child(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// True only when the file opened and every byte was taken. WriteOnly empties a file that exists
// already, and the file is closed on return, so the caller can read it back.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array. The callers compare with texts that
// are not empty, so a missing file still fails the check.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(TableWizardDialog, InsertsThroughTheSourceEditor)
{
    FakeEditor editor;
    frmTables wizard(editor);
    // An invalid QColor is what Qt's own colour dialog returns on Cancel.
    wizard.setColourChooser([](QWidget*, const QColor&) { return QColor(); });
    wizard.colourButton_Click(child<QPushButton>(wizard, "Command4"));
    EXPECT_TRUE(wizard.values().firstRowColor.isEmpty()) << "a cancelled choice changes nothing";
    wizard.setColourChooser([](QWidget*, const QColor&) { return QColor(255, 0, 0); });
    // This one button sets two values, the first-row and the first-column colour; hence the two
    // checks after it.
    wizard.colourButton_Click(child<QPushButton>(wizard, "cmdBackColor"));
    EXPECT_EQ(wizard.values().firstRowColor, "#FF0000");
    EXPECT_EQ(wizard.values().firstColumnColor, "#FF0000");

    // Shown first, because a dialog that was never shown is not visible either and the last check
    // would then prove nothing.
    wizard.show();
    wizard.Command1_Click();
    EXPECT_EQ(editor.calls, (QStringList{"show", "put", "focus editor"}));
    // The expected text is built from the wizard's own values, so this checks the starting size of
    // 3 by 3, the width of 500 and the handing over, not the markup itself.
    EXPECT_EQ(editor.text, wizards::tableWizardText(wizard.values(), 3, 3, " width=500"));
    EXPECT_FALSE(wizard.isVisible());

    FakeEditor second;
    frmTables broken(second);
    // The count is checked only on Insert: the editor is still shown, given the empty text and
    // focused.
    child<QLineEdit>(broken, "Text2")->setText("many");
    broken.Command1_Click();
    EXPECT_EQ(second.calls, (QStringList{"show", "put", "focus editor"}));
    EXPECT_TRUE(second.text.isEmpty()) << "rows that are not a number hand over the empty text";
}

TEST(MarqueeWizardDialog, BuildsAndHandsOver)
{
    FakeEditor editor;
    frmwizMarquee wizard(editor, QColor(0xC0, 0xC0, 0xC0));
    child<QLineEdit>(wizard, "Text1")->setText("Hello");
    EXPECT_FALSE(child<QLineEdit>(wizard, "Text4")->isEnabled());
    // click() emits clicked as well as toggled, as a user's click does; setChecked() would give
    // only toggled. The width field is locked until this box is ticked.
    child<QCheckBox>(wizard, "Check1")->click();
    EXPECT_TRUE(child<QLineEdit>(wizard, "Text4")->isEnabled());
    child<QLineEdit>(wizard, "Text4")->setText("300");
    child<QRadioButton>(wizard, "Option3_2")->setChecked(true);
    child<QRadioButton>(wizard, "Option1_3")->setChecked(true);
    // The choice is cancelled, so the colour given to the constructor must come out as
    // bgcolor="#C0C0C0". The height is not filled in, which gives 0px beside the 300px width.
    wizard.setColourChooser([](QWidget*, const QColor&) { return QColor(); });
    wizard.Command1_Click();
    wizard.Command2_Click();
    EXPECT_EQ(editor.text, "<Marquee Style = \"WIDTH: 300px; HEIGHT: 0px;\" align=\"Right\" behavior=\"Scroll\" "
                           "bgcolor=\"#C0C0C0\" direction=\"Down\" scrollamount=\"10\" scrolldelay=\"90\">"
                           "Hello</Marquee>");
    // A single "put" for two clicks: Command1_Click hands nothing over in this wizard,
    // Command2_Click does.
    EXPECT_EQ(editor.calls, (QStringList{"show", "put", "focus editor"}));

    FakeEditor corvelloEditor;
    // This build differs in more than its title: red goes in but #FFFFFF is written, Option1_1
    // means Right, and the editor is neither shown nor focused.
    frmwizMarquee corvello(corvelloEditor, Qt::red, wizards::Build::Corvello);
    EXPECT_EQ(corvello.windowTitle(), "Marquee");
    // Searched directly, since child() would count the missing button as a failure.
    EXPECT_EQ(corvello.findChild<QRadioButton*>("Option1_2"), nullptr) << "Left and Right only";
    child<QRadioButton>(corvello, "Option1_1")->setChecked(true);
    corvello.Command2_Click();
    EXPECT_EQ(corvelloEditor.calls, QStringList{"put"});
    EXPECT_TRUE(corvelloEditor.text.contains("bgcolor=\"#FFFFFF\" direction=\"Right\"")) << qPrintable(corvelloEditor.text);
    EXPECT_TRUE(corvelloEditor.text.contains("behavior=\"Scoll\""));
}

TEST(FormActionWizardDialog, SamplesAndPrefixes)
{
    FakeEditor editor;
    frmAction wizard(editor);
    // The prefix goes into the address field with the cursor behind it, at 7, the length of
    // "mailto:", so that typing continues the address.
    wizard.ComboType_Click("mailto:");
    EXPECT_EQ(child<QLineEdit>(wizard, "TextURL")->text(), "mailto:");
    EXPECT_EQ(child<QLineEdit>(wizard, "TextURL")->cursorPosition(), 7);

    // Ticking toggles the sample; the area keeps CR LF in its tag.
    auto* area = child<QCheckBox>(wizard, "CheckArea");
    area->click();
    EXPECT_TRUE(wizard.findChild<QWidget*>("TextArea")->isEnabled());
    child<QCheckBox>(wizard, "CheckList")->click();
    child<QRadioButton>(wizard, "OptionGET")->setChecked(true);
    wizard.CommandInsert_Click();
    EXPECT_TRUE(editor.text.startsWith("<form name=\"form1_Name\" action=mailto: method=\"get\">\r\n"));
    EXPECT_TRUE(editor.text.contains("<select size=3 name=\"\">")) << "no entry selected";
    EXPECT_TRUE(editor.text.contains("<textarea name=Area1_Name\r\n cols=")) << qPrintable(editor.text);

    // Nothing is typed here, so the area's name comes out empty, where the other build starts with
    // Area1_Name.
    FakeEditor corvelloEditor;
    frmAction corvello(corvelloEditor, wizards::Build::Corvello);
    EXPECT_EQ(corvello.windowTitle(), "Form Action");
    child<QCheckBox>(corvello, "CheckArea")->click();
    corvello.CommandInsert_Click();
    EXPECT_TRUE(corvelloEditor.text.contains("<textarea name= cols=")) << "the sample starts empty";
    EXPECT_EQ(corvelloEditor.calls, QStringList{"put"});
}

// The wizard opens with the method it writes chosen: POST is drawn as the chosen button,
// GET as not chosen, in both programs' wizards.
TEST(FormActionWizardDialog, OpensWithPostChosenAsItWrites)
{
    for (const wizards::Build build : {wizards::Build::Lumbrae, wizards::Build::Corvello}) {
        SCOPED_TRACE(build == wizards::Build::Lumbrae ? "Lumbrae" : "Corvello");
        FakeEditor editor;
        frmAction wizard(editor, build);
        wizard.show();
        // Each option as drawn against a button of the same caption and size drawn chosen or not.
        const auto drawnAs = [](QRadioButton* shown, bool chosen) {
            // Made a child of the same parent so that it inherits the same font, palette and
            // style; otherwise the two pictures could differ for reasons other than the chosen
            // mark. It is destroyed on return, before the next option is compared.
            QRadioButton reference(shown->text(), shown->parentWidget());
            // Radio buttons of one parent exclude each other by default. Without this line,
            // choosing the reference would clear the wizard's own choice, the very thing being
            // tested.
            reference.setAutoExclusive(false);
            reference.setChecked(chosen);
            // The images can only be equal at equal size. That the reference covers the button
            // does no harm, since grab() draws the widget itself and not the screen.
            reference.setGeometry(shown->geometry());
            reference.show();
            return shown->grab().toImage() == reference.grab().toImage();
        };
        auto* post = child<QRadioButton>(wizard, "OptionPOST");
        auto* get = child<QRadioButton>(wizard, "OptionGET");
        EXPECT_TRUE(drawnAs(post, true)) << "POST is not shown chosen";
        EXPECT_TRUE(drawnAs(get, false)) << "GET is shown chosen";
        wizard.CommandInsert_Click();
        EXPECT_TRUE(editor.text.contains(" method=\"post\"")) << qPrintable(editor.text);
    }
}

TEST(MenuWizardDialog, RowsFromPickedFiles)
{
    // The picked files are never created; the targets are worked out from the paths alone.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("site/docs"));
    const QString page = dir.filePath("site/index.html");
    FakeEditor editor;
    frmMenu wizard(editor, page);
    QString next = dir.filePath("site/docs/a.html");
    // Takes next by reference, so each browse_Click below gets the value set just before it. The
    // picker has to start in the folder of the page, here site.
    wizard.setFilePicker([&](QWidget*, const QString& start, const QString& filter) {
        EXPECT_EQ(start, dir.filePath("site"));
        EXPECT_EQ(filter, "All Files |*.*");
        return next;
    });
    wizard.browse_Click(1);
    EXPECT_EQ(wizard.rowTarget(1), "docs/a.html");
    // Outside the page's folder, so the target climbs one level: from site to ../img/b.gif.
    next = dir.filePath("img/b.gif");
    wizard.browse_Click(2);
    EXPECT_EQ(wizard.rowTarget(2), "../img/b.gif");
    next.clear(); // cancelled: the row stays
    wizard.browse_Click(1);
    EXPECT_EQ(wizard.rowTarget(1), "docs/a.html");

    // Gives row 1 a caption and keeps its target. Row 2 has a target but was given no caption, so
    // the list closes right after Docs.
    wizard.setRow(1, "Docs", wizard.rowTarget(1));
    wizard.CommandGenerate_Click();
    EXPECT_TRUE(editor.text.contains("<OPTION value=docs/a.html>Docs\r\n</OPTION></SELECT>"));
    EXPECT_EQ(editor.calls, (QStringList{"show", "put", "focus editor"}));
}

TEST(IframeWizardDialog, InternalCopiesIntoThePageFolderAndAsksBeforeReplacingAFileThere)
{
    // A page in site and files to pick in site/sub: inner.html has a namesake with other bytes,
    // twin.html one with the same bytes, and own.html is in the page's folder already.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("site/sub"));
    ASSERT_TRUE(writeFile(dir.filePath("site/sub/inner.html"), "new page"));
    ASSERT_TRUE(writeFile(dir.filePath("site/inner.html"), "old page"));
    ASSERT_TRUE(writeFile(dir.filePath("site/own.html"), "own"));
    ASSERT_TRUE(writeFile(dir.filePath("site/sub/twin.html"), "twin"));
    ASSERT_TRUE(writeFile(dir.filePath("site/twin.html"), "twin"));
    FakePage page;
    page.path = dir.filePath("site/index.html");
    QStringList boxes;
    platform::MsgAnswer answer = platform::MsgAnswer::Ok;
    // Yes/No boxes are noted as "question" and get the answer of the current case; others are
    // noted by title and get Ok.
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        boxes << (r.buttons == platform::MsgButtons::YesNo ? QStringLiteral("question") : r.title);
        return r.buttons == platform::MsgButtons::YesNo ? answer : platform::MsgAnswer::Ok;
    });

    // The cases share one folder and depend on their order: the second replaces site/inner.html,
    // so from then on each expects "new page" there.
    struct Case {
        const char* what;
        QString picked;
        platform::MsgAnswer answer; // to "Replace it?"
        const char* source;         // the SRC inserted; nullptr: nothing inserted
        QStringList boxes;
        const char* innerAfter;     // site/inner.html afterwards
    } cases[] = {
        {"another file of that name, the user keeps it", dir.filePath("site/sub/inner.html"), platform::MsgAnswer::No,
         nullptr, {"question"}, "old page"},
        {"another file of that name, the user replaces it", dir.filePath("site/sub/inner.html"), platform::MsgAnswer::Yes,
         "inner.html", {"question", "Transfering Object to Project Folder !!!"}, "new page"},
        {"its own file under another spelling", dir.filePath("site/sub/../own.html"), platform::MsgAnswer::No, "own.html",
         {}, "new page"},
        {"a file of the same bytes there", dir.filePath("site/sub/twin.html"), platform::MsgAnswer::No, "twin.html",
         {"Transfering Object to Project Folder !!!"}, "new page"},
        {"a file that went before it was copied", dir.filePath("site/sub/gone.html"), platform::MsgAnswer::Yes, nullptr,
         {"EMBED"}, "new page"},
        {"cancelled", QString(), platform::MsgAnswer::No, "", {}, "new page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        answer = c.answer;
        page.inserted.clear();
        FrmEmbed wizard(page, true);
        wizard.setFilePicker([&](QWidget*, const QString&, const QString&) { return c.picked; });
        // A width without a leading number is written as 0, while the untouched height keeps its
        // 120.
        child<QLineEdit>(wizard, "TextW")->setText("abc");
        wizard.CommandGenerate_Click();
        // Null and "" differ: null expects no frame at all, while the cancelled pick expects a
        // frame whose SRC is empty.
        if (c.source) {
            ASSERT_EQ(page.inserted.size(), 1);
            EXPECT_TRUE(page.inserted.last().startsWith(QStringLiteral("<IFRAME SRC=\"") + c.source
                                                        + QStringLiteral("\" NAME=\"\" WIDTH=0 HEIGHT=120")))
                << qPrintable(page.inserted.last());
        } else {
            EXPECT_TRUE(page.inserted.isEmpty()) << qPrintable(page.inserted.value(0));
        }
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(readFile(dir.filePath("site/inner.html")), c.innerAfter);
    }
    // The hook refers to local variables of this test and would outlive them.
    platform::setMessageHook({});
    EXPECT_EQ(readFile(dir.filePath("site/own.html")), "own");
    EXPECT_EQ(readFile(dir.filePath("site/twin.html")), "twin");

    FakePage external;
    FrmEmbed outside(external, false);
    outside.CommandGenerate_Click();
    EXPECT_EQ(external.inserted.value(0),
              "<IFRAME SRC=\"http://www.\" NAME=\"\" WIDTH=120 HEIGHT=120 ALIGN=top FRAMEBORDER=0 MARGINWIDTH=0 "
              "MARGINHEIGHT=0></IFRAME>\r\n");
}

// A page not saved yet has no folder: a picked file is not put into it, nor into the
// folder the program was started in, and the frame is not made.
TEST(IframeWizardDialog, APageWithoutAFileTakesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("inner.html"), "picked"));
    const QString before = QDir::currentPath();
    // Makes the temporary folder the current one, so that a copy to a bare file name would land
    // where the last check sees it, and the relative pick names a real file.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    FakePage page;
    QStringList boxes;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        boxes << r.title;
        return platform::MsgAnswer::Ok;
    });
    for (const QString& picked : {dir.filePath("inner.html"), QStringLiteral("inner.html")}) {
        SCOPED_TRACE(picked.toStdString());
        boxes.clear();
        page.inserted.clear();
        FrmEmbed wizard(page, true);
        wizard.setFilePicker([&](QWidget*, const QString&, const QString&) { return picked; });
        wizard.CommandGenerate_Click();
        EXPECT_TRUE(page.inserted.isEmpty()) << qPrintable(page.inserted.value(0));
        EXPECT_EQ(boxes, QStringList{"EMBED"});
    }
    platform::setMessageHook({});
    // Restored before the temporary folder is removed at the end of the test, and for the tests
    // that run after it.
    QDir::setCurrent(before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"inner.html"});
}

// Every caption of the wizards is drawn whole at the default font: no button, box
// or label is narrower than its text needs.
TEST(WizardDialogs, CaptionsAreNotCut)
{
    // Declared before the dialogs, which are handed references to them: locals are destroyed in
    // reverse order, so the dialogs go first.
    FakeEditor editor;
    FakePage page;
    QTemporaryDir dir;
    page.path = dir.filePath(QStringLiteral("page.htm"));
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<frmTables>(editor));
    dialogs.push_back(std::make_unique<frmwizMarquee>(editor, QColor(Qt::white)));
    dialogs.push_back(std::make_unique<frmAction>(editor));
    dialogs.push_back(std::make_unique<frmMenu>(editor, page.path));
    dialogs.push_back(std::make_unique<FrmEmbed>(page, true));
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        // Collected per dialog, so one failure names all the captions that are too narrow.
        QStringList cut;
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(w))
                text = l->text();
            // Hidden widgets are passed over, and a child counts as visible only once its dialog
            // is shown. sizeHint() is the width Qt asks for the text in the current style and
            // font.
            if (!text.isEmpty() && w->isVisible() && w->width() < w->sizeHint().width())
                cut << text;
        }
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    }
}
