/*
 * Drives the source editor window through its named actions, buttons and widgets, and checks the
 * text, files, messages and host calls that follow. The fixture hands the window fakes for the
 * file dialogs, the colour picker, the document launcher and the editor host, and a hook answers
 * its message boxes, so nothing waits for a user. A test sets the answers and host fields, opens
 * the window, triggers a command and then reads what the fakes recorded. The records grow through
 * a test, so loops clear the list they are about to measure. One test builds the window by hand,
 * with another program's profile.
 */
#include "codeview/colourpicker.h"
#include "codeview/editorinserttarget.h"
#include "codeview/frmcodeeditor.h"
#include "codeview/printersetup.h"
#include "codeview/snippets.h"
#include "fakesourceeditorhost.h"

#include "insertdialogs/form3.h"
#include "insertdialogs/frmsymbols.h"
#include "editorutils/medialinks.h"
#include "platform/codeedit/codemax.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/core/charsets.h"
#include "platform/core/folders.h"
#include "platform/core/registrystore.h"
#include "platform/widgets/messagebox.h"
#include "platform/core/textfile.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/charsetpages.h"
#include "tests/support/recording.h"
#include "tests/support/unwrittenpipe.h"

#include <QCoreApplication>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

#include <deque>

namespace {

// QString::fromUtf16 without a length reads up to a zero unit, so the marker array has to end in
// one.
const QString kMarker = QString::fromUtf16(Declares::kMediaMarker);

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are made first, so a fixture such as Links/site.url needs no
    // preparation, even though SetUp removes the whole suite folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as "<missing>", which tells a save that wrote nothing from a
// save that wrote an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Open and save dialogs that answer from a queue (empty: cancelled) and keep
// what they were asked with.
class QueuedFileDialogs : public platform::FileDialogs {
public:
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest& request) override
    {
        return answer("open", request);
    }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest& request) override
    {
        return answer("save", request);
    }
    // Queues one accepted path. Open and save dialogs draw on the same queue in order, so an
    // answer that one command leaves unused goes to the next dialog of either kind.
    void choose(const QString& path) { answers.push_back(platform::FileChoice{path, 1}); }

    // An entry of nullopt cancels its dialog just as an empty queue does, so a cancel can be
    // queued ahead of a later choice.
    std::deque<std::optional<platform::FileChoice>> answers;
    QStringList asked;
    QList<platform::FileDialogRequest> requests;

private:
    // The kind and the request are recorded before the queue is looked at, so cancelled dialogs
    // are counted too. Tests rely on this to prove that a command asked for a name and then gave
    // up.
    std::optional<platform::FileChoice> answer(const char* kind, const platform::FileDialogRequest& request)
    {
        asked << QString::fromLatin1(kind);
        requests << request;
        if (answers.empty())
            return std::nullopt;
        auto next = answers.front();
        answers.pop_front();
        return next;
    }
};

class FakeColourPicker : public codeview::ColourPicker {
public:
    // Unlike the file dialogs, this answer is not used up: the same colour is given to each later
    // pick until the test changes or resets it.
    std::optional<QColor> pick(QWidget*, const QColor& preset) override
    {
        presets << preset;
        return colour;
    }
    std::optional<QColor> colour; // empty: cancelled
    QList<QColor> presets;
};

// Owns the fakes that the window works on. Services carries bare pointers to them and the window
// is built on host itself, so the window must be gone before these members are destroyed; TearDown
// sees to that.
class SourceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::EditorGlobals::Reset();
        // Both folders outlive a single test. Without the clearing, a memo file or stored setting
        // left by an earlier test would change what the next window starts with.
        QDir(platform::Folders::suiteRoot()).removeRecursively();
        QDir(platform::Folders::configFolder()).removeRecursively();
        QDir().mkpath(platform::Folders::suiteRoot());
        // The hook returns `answer` at once for each message box and keeps the request, so a test
        // has to set `answer` before it triggers the command that asks.
        platform::setMessageHook([this](const platform::MessageRequest& request) {
            messages << request;
            return answer;
        });
    }
    void TearDown() override
    {
        // The window goes while the hook is still set, so a message raised during its destruction
        // is answered like the others. A test may have deleted the window already: the QPointer is
        // then null and the delete does nothing.
        delete window;
        platform::setMessageHook({});
        platform::EditorGlobals::Reset();
    }

    // Builds a window on the fakes and leaves it hidden. It does not delete an earlier window but
    // only overwrites the pointer, so a test that opens several must delete each one before the
    // next call; TearDown knows just the last.
    frmCodeEditor& open()
    {
        frmCodeEditor::Services services;
        services.fileDialogs = &files;
        services.colourPicker = &colours;
        // Records the path and reports success instead of starting a program, so `opened` tells
        // both whether and with what a document was launched.
        services.openDocument = [this](const QString& path) {
            opened << path;
            return platform::LaunchResult{true, {}};
        };
        services.installFolder = install.path();
        services.registry = &registry;
        window = new frmCodeEditor(host, std::move(services));
        return *window;
    }

    QAction* action(const QString& name) { return window->findChild<QAction*>(name); }
    // The ASSERT leaves only this helper. A mistyped action name therefore fails the test, but the
    // test's next lines still run and may report failures that merely follow from it.
    void trigger(const QString& name)
    {
        QAction* found = action(name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        found->trigger();
    }
    // Puts `text` in and selects all of it (nothing when `selectAll` is false).
    void setText(const QString& text, bool selectAll)
    {
        window->CE1->SetText(text);
        if (selectAll)
            window->CE1->selectAll();
        else
            window->CE1->setCursorPosition(0, 0);
    }
    // Whether the tool bar shows the widget (a narrow bar may move it into its overflow).
    bool shownOnBar(const char* name)
    {
        // Asks the action that the tool bar made for the widget, not the widget itself: a widget's
        // isVisible() is false as long as its window is hidden, and most of these checks would
        // then say nothing. A widget that is not on this bar counts as not shown.
        auto* bar = window->findChild<QToolBar*>("Toolbar2");
        QWidget* widget = window->findChild<QWidget*>(QString::fromLatin1(name));
        for (QAction* a : bar->actions()) {
            if (bar->widgetForAction(a) == widget)
                return a->isVisible();
        }
        return false;
    }
    // The colour buttons carry their remembered colour as their tool tip, so this is how the tests
    // read the two colour memories.
    QString tip(const char* name) { return window->findChild<QToolButton*>(QString::fromLatin1(name))->toolTip(); }

    FakeSourceEditorHost host;
    QueuedFileDialogs files;
    FakeColourPicker colours;
    // Serves as the window's install folder, where the recorder named Scrivane is put, and also as
    // the place for the page files that the tests open and save.
    QTemporaryDir install;
    platform::RegistryStore registry{platform::Folders::suiteRoot()};
    QStringList opened;
    QList<platform::MessageRequest> messages;
    // Stays in force until it is changed, so a loop whose rows need different answers has to set
    // it in each row.
    platform::MsgAnswer answer = platform::MsgAnswer::Ok;
    QPointer<frmCodeEditor> window;
};

// ---- Snippets ----

// No name that is no regular file keeps the window waiting: its own memo file
// made a pipe is passed over at start, and a pipe, a link to one, a folder, a
// socket or a device chosen in File › Open is refused at once with a message
// naming it, the text kept and the window answering.
TEST_F(SourceCommandsTest, ANameThatIsNotARegularFileIsRefusedAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(platform::Folders::suitePath("Temp")));
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // writes to this one, so a window that simply opened its memo file would hang while it is
    // being built.
    testenv::UnwrittenPipe memos(platform::Folders::suitePath("Temp/TagCombo.tmp"));
    ASSERT_TRUE(memos.made());
    EXPECT_TRUE(memos.endsWithoutAWriter([&] { open(); }));
    EXPECT_EQ(window->findChild<QComboBox*>("TagCombo")->count(), 0);

    QTemporaryDir dir;
    testenv::UnwrittenPipe pipe(dir.filePath("page.html"));
    ASSERT_TRUE(pipe.made());
    for (const QString& name : testenv::notRegularFiles(dir.path(), "page.html", pipe)) {
        SCOPED_TRACE(name.toStdString());
        // Each round starts from known text and no messages, so text lost in one refusal or a
        // second message box cannot be blamed on another name.
        window->CE1->SetText("kept");
        messages.clear();
        files.choose(name);
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] { trigger("mnuFileOpen"); }));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].text.contains(name)) << messages[0].text.toStdString();
        EXPECT_TRUE(messages[0].text.contains("not a regular file")) << messages[0].text.toStdString();
        EXPECT_EQ(window->CE1->Text(), "kept");
        EXPECT_TRUE(testenv::eventLoopTurns());
    }
}

TEST_F(SourceCommandsTest, InsertAndTagItemsWithAndWithoutASelection)
{
    struct Case {
        const char* item;
        QString none; // nothing selected in an empty text
        QString abc;  // "abc" selected
    };
    const QString list = "<select name=\"Name\" size=\"2\">   <option value=\"Option1\">This is option 1</option>"
                         "   <option value=\"Option2\">This is option 2</option>"
                         "   <option value=\"Option3\">This is option 3</option></select>";
    // The second and third strings differ where a snippet has a place for the selection: with
    // "abc" selected, mnuTagsBold gives <STRONG>abc</STRONG>, and Hyperlink puts it in place of
    // "INSERT LINK TEXT". Where they are equal, as for Addbgmusic, the snippet simply replaces the
    // selection. mnuTagsBreak sets its tag behind the selected text, mnuTagsNoBreak before it.
    const Case cases[] = {
        {"AddPicture", "<img alt=\"INSERT ALT TEXT\", src=\"INSEERT PICTURE NAME\">",
         "<img alt=\"abc\", src=\"INSEERT PICTURE NAME\">"},
        {"mnuInsVideo", "<p><img dynsrc=\"INSERT FILE NAME\" start=\"fileopen\" ></p>",
         "<p><img dynsrc=\"abc\" start=\"fileopen\" ></p>"},
        {"Addbgmusic", "<bgsound src=\"INSERT FILE NAME\">", "<bgsound src=\"INSERT FILE NAME\">"},
        {"Hyperlink", "<a href=\"http://www.\">INSERT LINK TEXT</a>", "<a href=\"http://www.\">abc</a>"},
        {"Addbookmark", "<a href=mailto:\"EMAIL ADDRESSE\">INSERT LINK TEXT</a>",
         "<a href=mailto:\"EMAIL ADDRESSE\">abc</a>"},
        {"InsObject(1)", "<HR color=INSERT COLOR style=\"WIDTH: 688px; HEIGHT: 2px\" SIZE=2>",
         "<HR color=INSERT COLOR style=\"WIDTH: 688px; HEIGHT: 2px\" SIZE=2>"},
        {"InsObject(8)", list, list},
        {"Insfilecontrol", "<P><INPUT TYPE=FILE NAME=\"FileControl1\" SIZE=29></P>",
         "<P><INPUT TYPE=FILE NAME=\"FileControl1\" SIZE=29></P>"},
        {"mnuInsJava",
         "<P><!-- START OF SCRIPT -->\r\n<SCRIPT language=javascript>\r\n<!-- Begin\r\n\r\n// End -->\r\n"
         "</SCRIPT>\r\n<!-- END OF SCRIPT -->",
         "<P><!-- START OF SCRIPT -->\r\n<SCRIPT language=javascript>\r\n<!-- Begin\r\n\r\n// End -->\r\n"
         "</SCRIPT>\r\n<!-- END OF SCRIPT -->"},
        {"mnuTagsBreak", "<BR>", "abc<BR>"},
        {"mnuTagsStart", "< >", "<abc>"},
        {"mnuTagsEnd", " </>", "abc</>"},
        {"mnuTagsBold", "<STRONG></STRONG>", "<STRONG>abc</STRONG>"},
        {"mnuTagsBulet", "<UL>\r\n<LI></LI>\r\n</UL>", "<UL>\r\n<LI>abc</LI>\r\n</UL>"},
        {"mnuTagsSpan", "<SPAN> </SPAN>", "<SPAN>abc</SPAN>"},
        {"mnuTagsBLOCKQUOTE", "<BLOCKQUOTE dir=ltr style=\"MARGIN-RIGHT: 0px\">\r\n\r\n</BLOCKQUOTE>",
         "<BLOCKQUOTE dir=ltr style=\"MARGIN-RIGHT: 0px\">\r\nabc\r\n</BLOCKQUOTE>"},
        {"mnuTagsNoBreak", "&nbsp;", "&nbsp;abc"},
        {"mnuTagsComment", "<!--  !-->", "<!-- abc !-->"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The text is set anew before both runs, so the result of one item does not become the
        // input of the next.
        setText(QString(), false);
        trigger(QString::fromLatin1(c.item));
        EXPECT_EQ(window->CE1->Text(), c.none);
        setText("abc", true);
        trigger(QString::fromLatin1(c.item));
        EXPECT_EQ(window->CE1->Text(), c.abc);
    }
    // The stored snippet itself has to be free of line feeds, which the comparison of the editor's
    // text does not show by itself. The result of find() is used unchecked, so the item must stay
    // in the snippet table.
    EXPECT_FALSE(QString::fromUtf16(codeview::snippets::find("InsObject(8)")->before).contains('\n'));
}

TEST_F(SourceCommandsTest, MenusAreShownAndWizardsWaitForAHostThatHasThem)
{
    open();
    for (const char* menu : {"Insert", "mnuTags", "mnuCommands"})
        EXPECT_TRUE(window->findChild<QMenu*>(menu)->menuAction()->isVisible()) << menu;
    for (const char* later : {"mnuFormAction", "AddTable", "Addmarquee", "MainToolbar.Table"})
        EXPECT_FALSE(action(later)->isEnabled()) << later;
    // Calls the handler directly, past the disabled action. The handler must therefore check for
    // itself that the host has wizards, and open none here.
    window->MainToolbar_ButtonClick("Table");
    EXPECT_TRUE(host.openedWizards.isEmpty());
}

TEST_F(SourceCommandsTest, WizardItemsAndTheTableButtonOpenTheHostsWizards)
{
    using W = codeview::SourceWizard;
    // Has to be set before open(), because the items are expected to be enabled as soon as the
    // window is built.
    host.wizards = true;
    open();
    for (const char* name : {"mnuFormAction", "AddTable", "Addmarquee", "MainToolbar.Table"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    trigger("mnuFormAction");
    trigger("AddTable");
    trigger("Addmarquee");
    window->MainToolbar_ButtonClick("Table");
    // Table stands twice in the list: once from the menu item and once from the tool bar key,
    // which must lead to the same wizard.
    EXPECT_EQ(host.openedWizards, (QList<W>{W::FormAction, W::Table, W::Marquee, W::Table}));
    EXPECT_EQ(host.wizardOwner, window.data());
}

TEST_F(SourceCommandsTest, SymbolAndDateDialogsWriteIntoTheEditor)
{
    open();
    setText("abc", true);
    trigger("mnuInsSymbol");
    auto* symbols = window->findChild<frmSymbols*>();
    ASSERT_NE(symbols, nullptr);
    // As a child of the window the dialog is destroyed together with it, so the test need not
    // close it.
    EXPECT_EQ(symbols->parentWidget(), window.data());
    trigger("mnuInsTime");
    ASSERT_NE(window->findChild<Form3*>(), nullptr);

    // The dialogs' target: the text replaces the control's selection, without a font.
    codeview::EditorInsertTarget target(*window->CE1, window, "title");
    EXPECT_TRUE(target.startFont().isEmpty());
    QString error;
    EXPECT_TRUE(target.insertText("&copy;", "Arial", &error));
    EXPECT_EQ(window->CE1->Text(), "&copy;");
}

TEST_F(SourceCommandsTest, KeywordsAreHandedToTheCaret)
{
    // The texts are compared to the last character, including the trailing blank of "text " and
    // the opening quote of the address, which has no closing one.
    const struct {
        const char* item;
        const char* text;
    } cases[] = {
        {"mnuHrafHttp", "\"http://www."}, {"mnuAlign(1)", "Left"},        {"mnuAlign(2)", "center"},
        {"mnuValignBottom", "Bottom"},    {"mnuTypeText", "text "},      {"mnuTypeCheckbox", "Checkbox value= name="},
        {"mnuTypefile", "file value= name= "},
    };
    open(); // hidden: the editor gains no focus, so the text stays pending
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        trigger(QString::fromLatin1(c.item));
        // One window serves all the rows, so each command must replace the pending text; if it
        // were added to, the second row would already differ.
        EXPECT_EQ(window->pendingInsertion(), c.text);
    }
}

TEST_F(SourceCommandsTest, ColourCommandsUseWhiteWhenCancelled)
{
    open();
    trigger("mnuInsertColor");
    EXPECT_EQ(window->pendingInsertion(), "color=#FFFFFF ");
    // The picker is shown even though its answer is a cancel, and it is opened on white, the same
    // colour that a cancel then yields.
    ASSERT_EQ(colours.presets.size(), 1);
    EXPECT_EQ(colours.presets[0], QColor(Qt::white));
    // Each channel is written as two upper-case hex digits: 0x12, 0x34 and 0xAB give "#1234AB ".
    // This second command leaves out the "color=" in front but keeps the blank behind.
    colours.colour = QColor(0x12, 0x34, 0xAB);
    trigger("mnuInsertColor2");
    EXPECT_EQ(window->pendingInsertion(), "#1234AB ");
}

TEST_F(SourceCommandsTest, ShortcutPickersHandOverTheAddress)
{
    const QString links = platform::Folders::suitePath("Links");
    writeFile(links + "/site.url", "[InternetShortcut]\r\nURL=http://example.test/\r\n");
    // A shortcut without a URL line still counts as chosen: it hands over an empty pair of quotes,
    // whereas a cancelled dialog hands over nothing at all.
    writeFile(links + "/empty.url", "[InternetShortcut]\r\n");
    open();

    trigger("mnuHrafLinks"); // cancelled
    EXPECT_TRUE(window->pendingInsertion().isEmpty());
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].filter, "URL Files|*.URL|Text Files|*.URL|URL Files|*.URL");
    // The suggested file name begins with the links folder, which is what makes the dialog start
    // there.
    EXPECT_TRUE(files.requests[0].fileName.startsWith(links));

    files.choose(links + "/site.url");
    trigger("mnuHrafLinks");
    EXPECT_EQ(window->pendingInsertion(), "\"http://example.test/\"");
    files.choose(links + "/empty.url");
    trigger("mnuHrafLinks");
    EXPECT_EQ(window->pendingInsertion(), "\"\"");

    // Favorites: the folder of the registry store's Shell Folders value.
    const QString favorites = platform::Folders::suitePath("Favorites");
    writeFile(favorites + "/fav.url", "[InternetShortcut]\r\nURL=http://fav.test/\r\n");
    files.choose(favorites + "/fav.url");
    trigger("mnuHrafFavorites");
    EXPECT_TRUE(files.requests.last().fileName.startsWith(favorites));
    EXPECT_EQ(window->pendingInsertion(), "\"http://fav.test/\"");
}

TEST_F(SourceCommandsTest, LineBreakSplitsTouchingTags)
{
    // A break goes in only where a ">" is directly followed by a "<". "<a><b><c>" has two such
    // places and gets two breaks; "plain <b> text" has a blank on either side of its tag and stays
    // as it is.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain <b> text", "plain <b> text"},
        {"<B><I>x", "<B>\r\n<I>x"},
        {"<a><b><c>", "<a>\r\n<b>\r\n<c>"},
        {"", ""},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        setText(c.in, false);
        trigger("mnuLineBreak");
        EXPECT_EQ(window->CE1->Text(), c.out);
    }
}

// ---- The "=" help and colour pick-up ----

TEST_F(SourceCommandsTest, EqualsAfterAnAttributeNameOffersItsValues)
{
    open();
    struct Case {
        const char* typed;
        const char* menu; // popped up, or null
        QString pending;
    };
    // The word before the "=" decides, in capitals or not, as the HREF row shows. Some words pop
    // up a menu; the colour words ask the picker, which is cancelled here and so gives white; face
    // takes the font and size of the tool bar. title has no values to offer, and "face" without
    // its "=" does nothing.
    const Case cases[] = {
        {"<a HREF=", "mnuHraf", {}},
        {"<img src=", "mnuHraf", {}},
        {"<td valign=", "mnuValign", {}},
        {"<p align=", "align", {}},
        {"<input type=", "mnuType", {}},
        {"<font color=", nullptr, "#FFFFFF "},
        {"<body bgcolor=", nullptr, "#FFFFFF "},
        {"<font face=", nullptr, "Tahoma size=3"},
        {"<p title=", nullptr, {}},
        {"face", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clears the line before the next row, so that only the attribute typed in this row stands
        // before the "=".
        setText(QString(), false);
        // The text goes in as single key presses because the help reacts to the typing of the "=",
        // as it would with a user.
        QTest::keyClicks(window->CE1, QString::fromLatin1(c.typed));
        for (const char* name : {"mnuHraf", "align", "mnuValign", "mnuType"}) {
            QMenu* menu = window->findChild<QMenu*>(name);
            // All four menus are looked at in each row, so a wrong menu is noticed as well as a
            // lacking one. Hiding it afterwards keeps it from counting as visible in the next row.
            EXPECT_EQ(menu->isVisible(), c.menu && QByteArray(c.menu) == name) << name;
            menu->hide();
        }
        // Row order matters here: the title row comes after the face row and expects nothing
        // pending, so a text left from the row before must be gone by then.
        EXPECT_EQ(window->pendingInsertion(), c.pending);
    }

    // A face with a blank is quoted, or it would name another font.
    window->findChild<QComboBox*>("FontCombo")->setEditText("Times New Roman");
    setText(QString(), false);
    QTest::keyClicks(window->CE1, "face=");
    EXPECT_EQ(window->pendingInsertion(), "\"Times New Roman\" size=3");
}

TEST_F(SourceCommandsTest, SelectingAColourTextFillsTheTextColourMemory)
{
    open();
    setText("FF0000", true);
    // The signal is sent by hand, because a selection made from code involves no mouse event that
    // would set off the pick-up.
    emit window->CE1->MouseUp(1);
    // Without the leading "#" the text is not taken for a colour, and the memory keeps the black
    // it starts with.
    EXPECT_EQ(tip("cmdColor1"), "#000000");
    setText("#ff0000 and more", true);
    emit window->CE1->MouseUp(1);
    // Only the colour at the start of the selection is taken, without " and more", and it is put
    // into upper case.
    EXPECT_EQ(tip("cmdColor1"), "#FF0000");
}

// ---- Tool bars ----

TEST_F(SourceCommandsTest, ToolbarKeysRunTheirCommands)
{
    struct Case {
        const char* key;
        QString none;
        QString abc;
    };
    // "abc" unchanged in the last two rows means that the key was ignored. The Font row uses the
    // same Tahoma and size 3 that the "=" help offers for face.
    const Case cases[] = {
        {"Center", "<P align=center></P>", "<P align=center>abc</P>"},
        {"Left", "<P align=left></P>", "<P align=left>abc</P>"},
        {"Bold", "<STRONG></STRONG>", "<STRONG>abc</STRONG>"},
        {"Number", "<OL>\r\n<LI></LI>\r\n</OL>", "<OL>\r\n<LI>abc</LI>\r\n</OL>"},
        {"Font", "<FONT face=Tahoma size=3 >INSERT TEXT</FONT>", "<FONT face=Tahoma size=3 >abc</FONT>"},
        {"Hyperlink", "<a href=\"http://www.\">INSERT LINK TEXT</a>", "<a href=\"http://www.\">abc</a>"},
        {"center", "", "abc"}, // keys match exactly
        {"Nothing", "", "abc"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        setText(QString(), false);
        window->MainToolbar_ButtonClick(QString::fromLatin1(c.key));
        EXPECT_EQ(window->CE1->Text(), c.none);
        setText("abc", true);
        window->MainToolbar_ButtonClick(QString::fromLatin1(c.key));
        EXPECT_EQ(window->CE1->Text(), c.abc);
    }
    // Color works unlike the keys above: its text does not go straight into the editor but is left
    // pending, here with the white of a cancelled picker.
    window->MainToolbar_ButtonClick("Color");
    EXPECT_EQ(window->pendingInsertion(), "color=#FFFFFF ");
}

TEST_F(SourceCommandsTest, ToolbarButtonsCarryTheirStoredTips)
{
    open();
    auto* bar = window->findChild<QToolBar*>("MainToolbar");
    ASSERT_NE(bar, nullptr);
    // The command key of each button is kept in its action's data; the joined list pins both the
    // set of buttons and their order on the bar.
    QStringList keys;
    for (QAction* a : bar->actions())
        keys << a->data().toString();
    EXPECT_EQ(keys.join(','), "New,Open,Save,Print,Preview,Cut,Copy,Paste,Bold,Italic,Underline,Left,Center,Right,"
                              "Bulet,Number,Block,Color,Font,Picture,Hyperlink,Table,Find");
    EXPECT_EQ(action("MainToolbar.Color")->toolTip(), "Insrt Picture");
    EXPECT_EQ(action("MainToolbar.Table")->toolTip(), "Font");
    EXPECT_EQ(action("MainToolbar.New")->toolTip(), "Open a new HTML Document ");
    // Every button shows a picture of its own; the key stays the dispatch key.
    QSet<QByteArray> pictures;
    for (QAction* a : bar->actions()) {
        ASSERT_FALSE(a->icon().isNull()) << a->data().toString().toStdString();
        const QImage image = a->icon().pixmap(16, 16).toImage();
        // Compares the drawn pixels, not the icon objects. The byte array copies them, which it
        // must, since the image is gone at the end of each round. Equal pictures fall together in
        // the set and make it smaller than the number of buttons.
        pictures.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(pictures.size(), bar->actions().size()) << "no two buttons share a picture";
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);

    // Cut and Copy follow the selection, as "Store" covers "Go".
    window->CE1->SetText("abc");
    window->CE1->selectAll();
    EXPECT_TRUE(action("MainToolbar.Cut")->isEnabled());
    EXPECT_TRUE(shownOnBar("Command1"));
    EXPECT_FALSE(shownOnBar("Command2"));
    window->CE1->setCursorPosition(0, 0);
    EXPECT_FALSE(action("MainToolbar.Copy")->isEnabled());
    EXPECT_FALSE(shownOnBar("Command1"));
    EXPECT_TRUE(shownOnBar("Command2"));
}

TEST_F(SourceCommandsTest, TheCoolBarHoldsTheTwoBandsAboveTheEditor)
{
    open();
    window->show();
    // Positions mean something only after the layout has run, so the window is shown and exposed
    // before anything is measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    auto* cool = window->findChild<QWidget*>("CoolBar1");
    ASSERT_NE(cool, nullptr);
    auto* first = window->findChild<QToolBar*>("MainToolbar");
    auto* second = window->findChild<QToolBar*>("Toolbar2");
    EXPECT_EQ(first->parentWidget(), cool);
    EXPECT_EQ(second->parentWidget(), cool);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. A first band at 0
    // with height 30 has its bottom at 29, and a second band starting at 30 passes as 29 < 31.
    EXPECT_LT(first->geometry().bottom(), second->geometry().top() + 1) << "the main tool bar is the first band";
    const QWidget* strip = window->findChild<QWidget*>("Picture1");
    // Both edges are turned into window coordinates first, since geometry() is relative to each
    // widget's own parent and could not be compared.
    const int coolBottom = cool->mapTo(window.data(), QPoint(0, cool->height())).y();
    EXPECT_LE(coolBottom, strip->mapTo(window.data(), QPoint(0, 0)).y()) << "the editor starts below the bands";
}

TEST_F(SourceCommandsTest, MemoListStoresAndWrites)
{
    open();
    auto* combo = window->findChild<QComboBox*>("TagCombo");
    auto* store = window->findChild<QPushButton*>("Command1");
    auto* go = window->findChild<QPushButton*>("Command2");
    // SetUp has removed the suite folder and with it the memo file, so this is the text that the
    // window offers without one.
    EXPECT_EQ(combo->currentText(), "SCRIPT language=javascript><!--");

    setText(QString(), false);
    go->click();
    EXPECT_EQ(window->CE1->Text(), "SCRIPT language=javascript><!--");

    const int before = combo->count();
    setText("ab", true);
    store->click();
    // Two characters are too short to be stored: the count stays as it was, and no entry is made.
    EXPECT_EQ(combo->count(), before);
    setText("abc", true);
    store->click();
    store->click();
    // The same text stored twice makes two entries. Duplicates are not merged, and new entries go
    // to the end, which is why the last one stands at before + 1.
    ASSERT_EQ(combo->count(), before + 2);
    EXPECT_EQ(combo->itemText(before + 1), "abc");
}

TEST_F(SourceCommandsTest, AHugeMemoFileFillsTheFirstThousandItems)
{
    // Millions of lines, more than the list reader takes whole.
    QByteArray lines;
    for (int n = 0; n < 1000; ++n)
        lines += "m" + QByteArray::number(n) + "\r\n";
    // 3,000,000 lines of six bytes make some 18 MB behind the thousand numbered lines. The numbers
    // show which part of the file was kept.
    lines += QByteArray("more\r\n").repeated(3000000);
    writeFile(platform::Folders::suitePath("Temp/TagCombo.tmp"), lines);
    open();
    auto* combo = window->findChild<QComboBox*>("TagCombo");
    ASSERT_EQ(combo->count(), 1000);
    EXPECT_EQ(combo->itemText(0), "m0");
    // The last item is the thousandth line of the file, so the list keeps the head of the file in
    // order and drops the rest.
    EXPECT_EQ(combo->itemText(999), "m999");
}

TEST_F(SourceCommandsTest, ColourMemories)
{
    open();
    auto click = [this](const char* name) { window->findChild<QToolButton*>(QString::fromLatin1(name))->click(); };

    colours.colour = QColor(Qt::red);
    click("Command4");
    EXPECT_EQ(tip("cmdColor1"), "#FF0000");
    ASSERT_FALSE(colours.presets.isEmpty());
    // The picker opens on the remembered colour, which is black as long as none has been chosen.
    EXPECT_EQ(colours.presets.last(), QColor(Qt::black));
    setText("abc", true);
    click("cmdColor1");
    EXPECT_EQ(window->CE1->Text(), "#FF0000");

    // A cancel does not keep the red picked before: the memory goes back to black. The insert
    // commands fall back to white instead, so the two cases must not be merged.
    colours.colour.reset();
    click("Command4");
    EXPECT_EQ(tip("cmdColor1"), "#000000");

    colours.colour = QColor(0, 0, 255);
    click("Command5");
    EXPECT_EQ(tip("cmdColor2"), "#0000FF");
    setText("abc", true);
    click("cmdColor2");
    // The second memory writes a style attribute in front of the selected text and keeps that
    // text, whereas the first one replaces the selection with the bare colour.
    EXPECT_EQ(window->CE1->Text(), "style=\"BACKGROUND-COLOR:#0000FF\"\r\nabc");
}

TEST_F(SourceCommandsTest, TextStats)
{
    // Words are counted from blanks, not from groups of letters: "a  b" has two blanks and so
    // three words, and "a\r\nb" has none and counts as one. Characters include the line ends, so
    // "a\r\nb" has four. An empty text has no words but one line. 40000 lies beyond a signed
    // 16-bit number.
    const struct {
        QString text;
        const char* message;
    } cases[] = {
        {"", "Words: 0\nCharacters:0\nLines: 1"},
        {"a  b", "Words: 3\nCharacters:4\nLines: 1"},
        {"a\r\nb", "Words: 1\nCharacters:4\nLines: 2"},
        {QString(40000, 'x'), "Words: 1\nCharacters:40000\nLines: 1"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        messages.clear();
        window->CE1->SetText(c.text);
        trigger("countall");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].title, "Count All");
        EXPECT_EQ(messages[0].text, c.message);
    }
}

// ---- Files ----

TEST_F(SourceCommandsTest, SaveWithoutAFileAsksAndRunNeedsASavedFile)
{
    // In this mode Form_Activate puts the word "Object" into the path panel. That names no file,
    // so a save from here has to ask for one.
    host.mode = "Insert";
    open();
    window->Form_Activate();
    ASSERT_EQ(window->pathPanel(), "Object");
    window->CE1->SetText("text");

    trigger("mnuView"); // Run: the save dialog is cancelled
    EXPECT_EQ(files.asked, QStringList{"save"});
    // Run opens a document only after it has been saved. The cancelled dialog ends the command
    // without a launch and without a message.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    const QString path = QDir(install.path()).filePath("page.htm");
    files.choose(path);
    trigger("mnuView");
    EXPECT_EQ(readFile(path), "text");
    EXPECT_EQ(window->pathPanel(), path);
    EXPECT_EQ(opened, QStringList{path});

    // The dialog keeps the last name for the next use.
    trigger("nnuFileSaveAs");
    EXPECT_EQ(files.requests.last().fileName, path);
}

TEST_F(SourceCommandsTest, SaveTakesTheMediaMarkerOutAndSendToPadKeepsIt)
{
    ASSERT_TRUE(testenv::installRecorder(install.path(), "Scrivane"));
    const QString record = QDir(install.path()).filePath("record.txt");
    // Must be set before Send to Pad starts the program, because a process gets its copy of the
    // environment when it is started.
    qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    open();
    const QString path = QDir(install.path()).filePath("clip.htm");
    window->setPathPanel(path);
    window->CE1->SetText("<a href=x.wav" + kMarker + ">");

    trigger("mnuFileSave");
    // Only the marker is missing from the file; the rest of the link is written as it stands.
    EXPECT_EQ(readFile(path), "<a href=x.wav>");

    trigger("SendToPad");
    const QString temp = platform::Folders::suitePath("Temp/Temp.htm");
    EXPECT_EQ(QString::fromUtf8(readFile(temp)), "<a href=x.wav" + kMarker + ">");
    // The started program runs on its own and may write its record after trigger() has returned,
    // so the test has to wait for it.
    const auto starts = testenv::waitForStarts(record, 1);
    // Unset before the next ASSERT: a failure there leaves the test at once, and the variable
    // would stay set for the tests after it.
    qunsetenv("VELMORA_RECORD_FILE");
    ASSERT_EQ(starts.size(), 1);
    // The program gets exactly one argument, the path of the hand-over file.
    EXPECT_EQ(starts[0], QStringList{temp});
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SourceCommandsTest, SendToPadWithoutScrivaneWritesTheFileAndSaysWhy)
{
    open();
    window->CE1->SetText("pad text");
    trigger("SendToPad");
    // The hand-over file is written even though there is no program to take it: the text is in
    // place before the start fails.
    EXPECT_EQ(readFile(platform::Folders::suitePath("Temp/Temp.htm")), "pad text");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Velmora : Snding to Pad v1.04 Vantix");
    EXPECT_FALSE(messages[0].text.isEmpty());
}

// The copies the window makes under names of its own (the hand-over Temp/Temp.htm
// that Send to Pad gives Scrivane, the backup of the page that Save Code keeps)
// never write through a link planted at that name into the file it leads to. Send to
// Pad then says why and starts nothing; Save Code still saves the page.
TEST_F(SourceCommandsTest, ACopyUnderTheWindowsOwnNameNeverWritesThroughALink)
{
    ASSERT_TRUE(testenv::installRecorder(install.path(), "Scrivane"));
    const QString record = QDir(install.path()).filePath("record.txt");
    qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    const QString thesis = QDir(install.path()).filePath("thesis.txt");
    // A null ownName means that the path is known only to the window and is asked from
    // backupPath(). `said` tells whether the row expects a message or a save that goes through.
    const struct {
        const char* name;
        const char* ownName;
        std::function<void()> run;
        bool said;
    } rows[] = {
        {"Send to Pad", "Temp/Temp.htm", [this] { trigger("SendToPad"); }, true},
        {"Save Code's backup", nullptr, [this] { window->CmdOK_Click(); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(thesis, "my thesis\n");
        // Starts the row with an empty call record. The window of the row before has already been
        // deleted, so none is working on the host while it is overwritten.
        host = FakeSourceEditorHost();
        host.mode = "Edit";
        host.path = QDir(install.path()).filePath("index.html");
        open();
        const QString own = row.ownName ? platform::Folders::suitePath(QString::fromLatin1(row.ownName))
                                        : window->backupPath();
        QDir().mkpath(QFileInfo(own).absolutePath());
        // QFile::link fails if the name is already taken, so anything standing there is removed
        // first.
        QFile::remove(own);
        ASSERT_TRUE(QFile::link(thesis, own));
        messages.clear();
        window->CE1->SetText("<p>the page</p>");
        row.run();
        // Two separate checks: the file behind the link keeps its text, and the link is still a
        // link to it, so it has not been replaced by a fresh copy either.
        EXPECT_EQ(readFile(thesis), "my thesis\n");
        EXPECT_EQ(QFileInfo(own).symLinkTarget(), thesis);
        if (row.said) {
            // Said, with the name; the only box, so Scrivane was not asked to start.
            EXPECT_EQ(messages.size(), 1);
            for (const platform::MessageRequest& box : messages)
                EXPECT_TRUE(box.text.contains(own)) << box.text.toStdString();
        } else {
            // A backup that cannot be made does not hold up the save: the page still goes to the
            // host under its own path.
            EXPECT_TRUE(host.calls.contains("writePage:" + host.path)) << host.calls.join(",").toStdString();
        }
        delete window;
    }
    qunsetenv("VELMORA_RECORD_FILE");
}

TEST_F(SourceCommandsTest, FailedSaveSaysSoAndKeepsTheOldFile)
{
    open();
    const QString folder = QDir(install.path()).filePath("folder");
    QDir().mkpath(folder);
    window->setPathPanel(folder); // a folder cannot be written as a file
    window->CE1->SetText("text");
    trigger("mnuFileSave");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, QCoreApplication::applicationName() + " : File Save v1.04");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(SourceCommandsTest, OpenAndSaveKeepTheFilesEncoding)
{
    // The first page holds the single bytes E9 and 80, which are not valid UTF-8, and lacks a
    // final line end. The second has a byte order mark and two bytes for each character. Explicit
    // lengths are needed, since the UTF-16 text contains zero bytes.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"latin.htm", QByteArray("caf\xE9 \x80\r\nzwei", 12)},
        {"utf16.htm", QByteArray("\xFF\xFEh\0i\0\r\0\n\0", 10)},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(install.path()).filePath(c.name);
        writeFile(path, c.bytes);
        files.choose(path);
        trigger("mnuFileOpen");
        EXPECT_EQ(window->pathPanel(), path);
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(window->HTMLString, window->CE1->Text());
        // Deleted behind the window's back: the Save asks, and Yes writes the bytes anew.
        QFile::remove(path);
        // With the file gone, the bytes compared below can only come from the save. Had it stayed,
        // a save that wrote nothing would pass as well.
        answer = platform::MsgAnswer::Yes;
        trigger("mnuFileSave");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].text.contains("deleted by another program")) << messages[0].text.toStdString();
        messages.clear();
        EXPECT_EQ(readFile(path), c.bytes);
    }
}

// A Windows-1252 file given a character that encoding has no byte for: Save and Save
// As ask, and Yes writes the file as UTF-8; No writes nothing.
TEST_F(SourceCommandsTest, ACharacterTheFilesEncodingCannotHoldAsksToSaveAsUtf8)
{
    const struct {
        const char* name;
        const char* command;
        platform::MsgAnswer reply;
    } rows[] = {
        {"save, yes", "mnuFileSave", platform::MsgAnswer::Yes},
        {"save, no", "mnuFileSave", platform::MsgAnswer::No},
        {"save as, yes", "nnuFileSaveAs", platform::MsgAnswer::Yes},
    };
    open();
    const QByteArray latin("caf\xE9\r\n", 6);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QDir(install.path()).filePath("latin.htm");
        // Written anew for each row, because a row answered with Yes leaves the file in UTF-8.
        writeFile(path, latin);
        files.choose(path);
        trigger("mnuFileOpen");
        ASSERT_EQ(window->CE1->FileFormat().encoding, platform::TextEncoding::Windows1252);
        // Windows-1252 has a byte for the euro sign, 0x80, but none for the arrow, so it is the
        // arrow alone that brings up the question.
        window->CE1->SetText(window->CE1->Text() + QStringLiteral("\u20AC\u2192"));
        messages.clear();
        answer = row.reply;
        // Save As takes a path from the dialog queue, Save does not. The same file is chosen, so
        // both commands write over the original.
        if (QLatin1String(row.command) == QLatin1String("nnuFileSaveAs"))
            files.choose(path);
        {
            // It declares no charset: Windows-1252 is a guess, confirmed before the question.
            testenv::CharsetAnswers confirm({QByteArray("windows-1252")});
            trigger(row.command);
            // The guessed charset is confirmed once for each save, apart from the UTF-8 question,
            // which comes as a message box.
            EXPECT_EQ(confirm.asked.size(), 1);
        }
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("UTF-8")));
        if (row.reply == platform::MsgAnswer::Yes) {
            // The whole text changes over, not just the new characters: E9 becomes C3 A9, the euro
            // sign E2 82 AC and the arrow E2 86 92. No byte order mark is put in front.
            EXPECT_EQ(readFile(path), QByteArray("caf\xC3\xA9\r\n\xE2\x82\xAC\xE2\x86\x92"));
            EXPECT_EQ(window->CE1->FileFormat().encoding, platform::TextEncoding::Utf8);
        } else {
            EXPECT_EQ(readFile(path), latin);
        }
    }
}

// A page that declares a charset, 8-bit or multi-byte: the editor shows its letters, an
// unedited page is saved byte for byte, letters of the charset typed are saved in it
// (every other line with its own bytes and end). A character the charset lacks asks: No
// writes nothing; Yes writes UTF-8 with the declaration saying UTF-8, in the file and in
// the editor, and the next save keeps it so unasked. A page declaring a charset no
// converter knows is not opened, and the reason said.
// After "Yes, as UTF-8" the declaration's rewrite is an edit of its own: undone, the page
// declares its old charset again, and the next save writes bytes that this declaration
// reads as the text (asking again where the charset lacks a character), never UTF-8 under
// the old declaration. Redone, it is UTF-8 again.
TEST_F(SourceCommandsTest, UndoingTheDeclarationsRewriteKeepsBytesAndDeclarationAgreeing)
{
    open();
    for (const testenv::CharsetPage& page : testenv::kCharsetPages) {
        // An empty string marks a page for whose charset no lacking character is listed. No
        // question can be provoked there, so there is nothing to undo.
        if (!*page.lacking)
            continue;
        SCOPED_TRACE(page.charset);
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page);
        ASSERT_TRUE(bytes.has_value());
        const QString path = QDir(install.path()).filePath("undo.htm");
        writeFile(path, *bytes);
        files.choose(path);
        messages.clear();
        trigger("mnuFileOpen");
        ASSERT_EQ(window->pathPanel(), path);
        window->CE1->setFocus();
        // Column 3 lies just behind the "<p>" of the line, so the typed letter stands between the
        // tag and the page's own text, where `agree` looks for it.
        window->CE1->setCursorPosition(3, 3);
        testenv::typeThroughInputMethod(window->CE1, QString::fromUtf8(page.lacking));
        answer = platform::MsgAnswer::Yes;
        trigger("mnuFileSave");
        ASSERT_EQ(platform::Charsets::prescan(readFile(path)).encoding, QByteArray("utf-8"));

        // Decodes the saved file by the charset that the file itself declares, and by UTF-8 if it
        // declares none, and then looks for the paragraph. Bytes of one charset under the
        // declaration of another either fail to convert or give other letters.
        const auto agree = [&](const QByteArray& letters) {
            const QByteArray saved = readFile(path);
            const QByteArray declared = platform::Charsets::prescan(saved).encoding;
            const std::optional<QByteArray> text =
                testenv::iconv(saved, QString::fromLatin1(declared.isEmpty() ? "utf-8" : declared), "UTF-8");
            ASSERT_TRUE(text.has_value()) << saved.toStdString();
            EXPECT_TRUE(text->contains("<p>" + letters + page.native + "</p>")) << declared.toStdString() << " "
                                                                               << text->toStdString();
        };
        // Undo the rewrite only: the lacking letter stays, so the save asks again.
        window->CE1->undo();
        EXPECT_TRUE(window->CE1->Text().contains(QString::fromLatin1(page.charset)));
        messages.clear();
        answer = platform::MsgAnswer::No;
        // The file is still the UTF-8 one from the first Yes, while the editor declares the old
        // charset again. No has to leave this file alone, byte for byte.
        const QByteArray before = readFile(path);
        trigger("mnuFileSave");
        EXPECT_EQ(messages.size(), 1) << "the old charset lacks the letter";
        EXPECT_EQ(readFile(path), before) << "No writes nothing";
        answer = platform::MsgAnswer::Yes;
        messages.clear();
        trigger("mnuFileSave");
        agree(page.lacking);

        // Undo the rewrite and the letter: the text is the charset's again and is written in it.
        window->CE1->undo();
        window->CE1->undo();
        window->CE1->undo();
        EXPECT_TRUE(window->CE1->Text().contains(QString::fromLatin1(page.charset)));
        messages.clear();
        trigger("mnuFileSave");
        // With no letters given, the page's own text has to follow the "<p>" directly, which
        // proves that the undone letter is gone from the file too.
        agree({});
        window->CE1->ResetEditState();
    }
}

// A text of no file yet that declares a charset is written in it; a letter it lacks
// asks, and Yes writes UTF-8 declaring UTF-8.
TEST_F(SourceCommandsTest, ANewTextIsWrittenInTheCharsetItDeclares)
{
    open();
    for (const testenv::CharsetPage& page : testenv::kCharsetPages) {
        SCOPED_TRACE(page.charset);
        window->CE1->SetNoFile();
        // A name of its own for each text: no file of that name was read or saved here.
        const QString path = QDir(install.path()).filePath(QStringLiteral("new-%1.htm").arg(page.charset));
        QFile::remove(path);
        window->setPathPanel(path);
        window->CE1->SetText(QString::fromUtf8(testenv::charsetPageUtf8(page)));
        messages.clear();
        trigger("mnuFileSave");
        EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
        // Read back through the charset and compared as UTF-8, so the check is about the letters
        // and not about one particular way to encode them.
        EXPECT_EQ(testenv::readBackInCharset(readFile(path), page), testenv::charsetPageUtf8(page));
        if (*page.lacking) {
            window->CE1->setFocus();
            window->CE1->setCursorPosition(3, 3);
            testenv::typeThroughInputMethod(window->CE1, QString::fromUtf8(page.lacking));
            answer = platform::MsgAnswer::Yes;
            messages.clear();
            trigger("mnuFileSave");
            EXPECT_EQ(messages.size(), 1);
            const QByteArray utf8 = readFile(path);
            EXPECT_EQ(platform::Charsets::prescan(utf8).encoding, QByteArray("utf-8"));
            // A conversion from UTF-8 to UTF-8 changes nothing but fails on bytes that are not
            // valid, so this checks that the file is well formed as well as equal.
            EXPECT_EQ(testenv::iconv(utf8, QStringLiteral("UTF-8"), QStringLiteral("UTF-8")),
                      std::optional<QByteArray>(testenv::charsetPageAsUtf8(page, page.lacking)));
        }
        window->CE1->ResetEditState();
    }
}

TEST_F(SourceCommandsTest, APageInItsDeclaredCharsetIsShownAndSavedInIt)
{
    using platform::LineEnds;
    using platform::TextFile::convertLineEnds;
    open();
    for (const testenv::CharsetPage& page : testenv::kCharsetPages) {
        SCOPED_TRACE(page.charset);
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page);
        ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
        const QString path = QDir(install.path()).filePath("charset.htm");
        writeFile(path, *bytes);
        files.choose(path);
        messages.clear();
        trigger("mnuFileOpen");
        ASSERT_EQ(window->pathPanel(), path);
        // Line ends are brought to one form here, as only the letters matter in the editor. The
        // byte comparison after the save covers the ends in the file.
        EXPECT_EQ(convertLineEnds(window->CE1->Text(), LineEnds::Lf),
                  convertLineEnds(QString::fromUtf8(testenv::charsetPageUtf8(page)), LineEnds::Lf));

        // Deleted behind the window's back: the Save asks, and Yes writes the page anew.
        QFile::remove(path);
        answer = platform::MsgAnswer::Yes;
        trigger("mnuFileSave");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].text.contains("deleted by another program")) << messages[0].text.toStdString();
        messages.clear();
        // Compared as hex so that a failure shows the differing bytes readably, whatever charset
        // they are in.
        EXPECT_EQ(readFile(path).toHex(' '), bytes->toHex(' ')) << "an unedited page comes back as it was";

        window->CE1->setFocus();
        window->CE1->setCursorPosition(3, 3);
        testenv::typeThroughInputMethod(window->CE1, QString::fromUtf8(page.typed));
        // No question is expected. Should one come all the same, No would leave the letters out of
        // the file, and the comparison below would fail too.
        answer = platform::MsgAnswer::No;
        trigger("mnuFileSave");
        EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
        const QByteArray expected = testenv::charsetPageUtf8(page, page.typed);
        EXPECT_EQ(testenv::readBackInCharset(readFile(path), page), expected);
        // Kept to prove that the No given to the next question, still in force from above, leaves
        // the file as it is.
        const QByteArray saved = readFile(path);

        if (*page.lacking) {
            window->CE1->setCursorPosition(3, 3);
            testenv::typeThroughInputMethod(window->CE1, QString::fromUtf8(page.lacking));
            messages.clear();
            trigger("mnuFileSave");
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].buttons, platform::MsgButtons::YesNo);
            EXPECT_EQ(readFile(path), saved) << "No writes nothing";

            answer = platform::MsgAnswer::Yes;
            messages.clear();
            trigger("mnuFileSave");
            ASSERT_EQ(messages.size(), 1);
            // The caret went back to column 3, so the lacking letter stands before the one typed
            // earlier. The third insertion below goes in front once more and gives the lacking
            // letter twice, then the typed one.
            const QByteArray typed = QByteArray(page.lacking) + page.typed;
            const QByteArray utf8 = readFile(path);
            EXPECT_EQ(testenv::iconv(utf8, QStringLiteral("UTF-8"), QStringLiteral("UTF-8")),
                      std::optional<QByteArray>(testenv::charsetPageAsUtf8(page, typed)));
            EXPECT_EQ(platform::Charsets::prescan(utf8).encoding, QByteArray("utf-8"));
            EXPECT_EQ(convertLineEnds(window->CE1->Text(), LineEnds::Lf),
                      convertLineEnds(QString::fromUtf8(testenv::charsetPageAsUtf8(page, typed)), LineEnds::Lf))
                << "the editor shows the declaration the file has";

            window->CE1->setCursorPosition(3, 3);
            testenv::typeThroughInputMethod(window->CE1, QString::fromUtf8(page.lacking));
            // The page is UTF-8 by now and can hold the letter. With No as the answer, a question
            // wrongly asked would show twice: as a message and as a file without the letter.
            answer = platform::MsgAnswer::No;
            messages.clear();
            trigger("mnuFileSave");
            EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
            EXPECT_EQ(readFile(path), testenv::charsetPageAsUtf8(page, page.lacking + typed));
        }
        window->CE1->ResetEditState();
    }

    window->CE1->SetText("kept");
    window->CE1->ResetEditState();
    const QString path = QDir(install.path()).filePath("unknown.htm");
    const QByteArray unknown = "<html><head><meta charset=\"x-unknown-charset\"></head><body>\x82\xA0\xE9</body></html>";
    writeFile(path, unknown);
    files.choose(path);
    messages.clear();
    answer = platform::MsgAnswer::Ok;
    trigger("mnuFileOpen");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("x-unknown-charset"))) << messages[0].text.toStdString();
    // The refusal must come before anything is taken over: the path panel, the editor's text and
    // the file on disk are each checked to be untouched.
    EXPECT_NE(window->pathPanel(), path);
    EXPECT_EQ(window->CE1->Text(), QStringLiteral("kept"));
    EXPECT_EQ(readFile(path), unknown);
}

TEST_F(SourceCommandsTest, OpenOfAnUnreadableFileChangesNothing)
{
    open();
    window->CE1->SetText("kept");
    const QString path = QDir(install.path()).filePath("nul.bin");
    // A zero byte between two letters, in a file without a byte order mark, is what makes this one
    // unreadable as text. The length of 3 keeps that byte in the fixture.
    writeFile(path, QByteArray("a\0b", 3));
    files.choose(path);
    trigger("mnuFileOpen");
    EXPECT_EQ(window->CE1->Text(), "kept");
    EXPECT_EQ(window->pathPanel(), "None");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].text.isEmpty());

    trigger("mnuFileOpen"); // cancelled
    EXPECT_EQ(window->CE1->Text(), "kept");
}

TEST_F(SourceCommandsTest, NewAsksOnlyForARealChangeInEditMode)
{
    struct Case {
        const char* mode;
        QString text;
        platform::MsgAnswer answer;
        bool asks;
        bool emptied;
    };
    // Only Edit mode compares the text with the one held in HTMLString, and it does so exactly: a
    // trailing blank or <P> for <p> is a change. No drops the text, Cancel keeps it. In Insert
    // mode changed text goes unasked, and the Cancel in that row is never used.
    const Case cases[] = {
        {"Edit", "<p>page</p>", platform::MsgAnswer::Yes, false, true},
        {"Edit", "<P>page</P>", platform::MsgAnswer::No, true, true},   // case counts as a change
        {"Edit", "<p>page</p> ", platform::MsgAnswer::Cancel, true, false},
        {"Insert", "changed", platform::MsgAnswer::Cancel, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + c.mode);
        host.mode = c.mode;
        host.html = "<p>page</p>";
        // Deletes the window of the row before, since open() only overwrites the pointer. In the
        // first row it is null and nothing happens.
        delete window;
        open();
        window->HTMLString = "<p>page</p>";
        window->setPathPanel(QDir(install.path()).filePath("old.htm"));
        window->CE1->SetText(c.text);
        messages.clear();
        answer = c.answer;
        trigger("mnuFileNew");
        EXPECT_EQ(messages.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(messages[0].text, "Do you want to apply the changes on this Document?");
            EXPECT_EQ(messages[0].title, "Quarn Web Edit") << "the program's title";
        }
        EXPECT_EQ(window->CE1->Text().isEmpty(), c.emptied);
        if (c.emptied) {
            EXPECT_EQ(window->pathPanel(), "None");
            // After New the text to compare with is "0", not an empty string.
            EXPECT_EQ(window->HTMLString, "0");
        }
    }
}

TEST_F(SourceCommandsTest, NewStopsWhenTheSaveItAskedForIsCancelled)
{
    host.mode = "Edit";
    open();
    window->HTMLString = "old";
    window->CE1->SetText("new");
    answer = platform::MsgAnswer::Yes; // save; the path panel has no file, the dialog is cancelled
    trigger("mnuFileNew");
    // Yes leads to a save, and the save to a dialog, as no file is known. Giving up there has to
    // stop New as well, or the text that the user wanted saved would be emptied away.
    EXPECT_EQ(files.asked, QStringList{"save"});
    EXPECT_EQ(window->CE1->Text(), "new");
}

} // namespace

namespace {

TEST(SourceCommandsProgramTest, AProgramWithItsOwnFileCommandsGetsTheRestUnderItsOwnCaptions)
{
    // There is no fixture here, so neither SetUp nor the message hook has run. The folder is made
    // by hand and may still hold files of earlier tests.
    QDir().mkpath(platform::Folders::suiteRoot());
    FakeSourceEditorHost host(codeview::sourceEditorProgramProfile());
    FakeColourPicker colours;
    frmCodeEditor::Services services;
    services.colourPicker = &colours;
    QPointer<frmCodeEditor> window = new frmCodeEditor(host, std::move(services));
    auto find = [&window](const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); };
    // These commands must not exist at all in this profile; an action merely disabled or hidden
    // would still be found.
    for (const char* absent : {"mnuFileNew", "nnuFileSaveAs", "SendToPad", "mnuLineBreak", "mnuTagsSpan", "InsObject(1)"})
        EXPECT_EQ(find(absent), nullptr) << absent;
    ASSERT_NE(window->findChild<QToolBar*>("MainToolbar"), nullptr);

    const struct {
        const char* name;
        const char* caption;
    } captions[] = {
        {"Addbgmusic", "& Music"},     {"AddTable", "Wizard HTML &Table"}, {"mnuTagsBreak", "Line Break <BR>"},
        {"mnuAlign(1)", "left"},       {"mnuValignBottom", "bottom"},      {"mnuHrafFavorites", "My Favorites"},
        {"InsObject(2)", "Button"},    {"mnuInsertColor", "HTML Color"},   {"countall", "Text &Stats"},
    };
    for (const auto& c : captions) {
        ASSERT_NE(find(c.name), nullptr) << c.name;
        EXPECT_EQ(find(c.name)->text(), QString::fromLatin1(c.caption)) << c.name;
    }
    // File Control is the last form object, not a script item.
    auto* insert = window->findChild<QMenu*>("Insert");
    EXPECT_EQ(insert->title(), "Insert");
    EXPECT_EQ(insert->actions().last()->objectName(), "Insfilecontrol");
    EXPECT_EQ(window->findChild<QMenu*>("mnuInsObject")->findChild<QAction*>("Insfilecontrol"), nullptr);

    // "Store" has no minimum length; a selected colour text stays out of the memory.
    auto* memo = window->findChild<QComboBox*>("TagCombo");
    // Counted first and compared as a difference, because the memo list may already have entries
    // from an earlier test.
    const int items = memo->count();
    window->CE1->SetText("#FF0000");
    // Selects the "#" alone. One character is enough here, while with the full profile two are
    // still refused.
    window->CE1->setSelection(0, 0, 0, 1);
    window->Command1_Click();
    EXPECT_EQ(memo->count(), items + 1);
    window->CE1->selectAll();
    emit window->CE1->MouseUp(1);
    EXPECT_EQ(window->findChild<QToolButton*>("cmdColor1")->toolTip(), "#000000");

    // The "=" help works here too.
    window->CE1->SetText(QString());
    colours.colour = QColor(Qt::red);
    QTest::keyClicks(window->CE1, "<font color=");
    EXPECT_EQ(window->pendingInsertion(), "#FF0000 ");
    // The QPointer does not own the window, and host and colours are locals that end with this
    // function, so the window has to go before them.
    delete window;
}

} // namespace

// A browser's page source in the window: Save Code asks for a file of its own
// and never writes over the edited page; a cancelled dialog keeps everything.
TEST_F(SourceCommandsTest, SaveCodeOfAnotherPagesSourceAsksForItsOwnFile)
{
    QTemporaryDir folder;
    host.mode = "Edit";
    host.path = folder.filePath("edited.html");
    // Known text in the edited page, so that a write to the wrong file would be seen.
    writeFile(host.path, "<p>edited page</p>");
    frmCodeEditor& w = open();
    w.show();
    w.CE1->SetText("<p>other page</p>");
    // Marks the editor's text as not being the host's page. Without this mark, Save Code in Edit
    // mode would write to host.path.
    w.setHoldsOtherPage(true);
    auto* saveCode = w.findChild<QPushButton*>("CmdOK");
    ASSERT_NE(saveCode, nullptr);

    saveCode->click(); // the dialog is cancelled
    EXPECT_EQ(files.asked, QStringList({"save"}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.CE1->Text(), "<p>other page</p>");

    const QString own = folder.filePath("source.html");
    files.choose(own);
    saveCode->click();
    EXPECT_EQ(readFile(own), "<p>other page</p>");
    EXPECT_EQ(readFile(host.path), "<p>edited page</p>");
    // Searches the joined record for the word, so a page write under whatever path is found, not
    // just one for host.path.
    EXPECT_FALSE(host.calls.join(',').contains("writePage"));
    EXPECT_FALSE(w.isVisible());
    // A finished save clears the mark, so the next page put into this window is not taken for a
    // foreign one.
    EXPECT_FALSE(w.holdsOtherPage());
}

// The page's file written from the window (Save, Save As onto it, Run, Save Code) after
// the page was typed in since the window took its copy: each asks, as Save Code does,
// which text to keep; Cancel writes nothing. Without a change in the page nothing is
// asked. A save of the window's own text marks it saved, so that the close says nothing
// about changes "neither saved nor put into the page"; the page's text written in its
// place leaves the window's typing unsaved.
TEST_F(SourceCommandsTest, EveryWriteOfThePageFileAsksWhenThePageChangedSinceTheWindowTookIt)
{
    QTemporaryDir folder;
    const QByteArray before = "<p>FIRST</p>";
    const struct Way {
        const char* name;
        std::function<void(const QString& page)> write;
    } ways[] = {
        {"File > Save", [this](const QString&) { trigger("mnuFileSave"); }},
        {"Save As onto the page", [this](const QString& page) {
             files.choose(page);
             trigger("nnuFileSaveAs");
         }},
        {"Run", [this](const QString&) { trigger("mnuView"); }},
        {"Save Code", [this](const QString&) { window->CmdOK_Click(); }},
    };
    // Each of the four changes is run with each of the four ways, sixteen rounds in all. `written`
    // describes the file and `windowSaved` the window. They part in the No row: the page's text
    // goes to the file, and the window's typing stays unsaved.
    const struct Change {
        const char* name;
        bool pageTyped;
        platform::MsgAnswer answer;
        const char* written; // what the file holds after the write
        bool windowSaved;    // the window's text counts as saved
    } changes[] = {
        {"nothing changed", false, platform::MsgAnswer::Ok, "<p>FIRST</p><p>WINEDIT</p>", true},
        {"page typed, Cancel", true, platform::MsgAnswer::Cancel, "<p>FIRST</p>", false},
        {"page typed, Yes: the window's text", true, platform::MsgAnswer::Yes, "<p>FIRST</p><p>WINEDIT</p>", true},
        {"page typed, No: the page's text", true, platform::MsgAnswer::No, "<p>FIRST SECOND</p>", false},
    };
    int round = 0;
    for (const Way& way : ways) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(way.name) + ", " + change.name);
            host.mode = "Edit";
            host.keepsPage = true;
            // A new file name for each round keeps the content and the records of one round from
            // passing for those of the next.
            host.path = folder.filePath(QStringLiteral("page%1.html").arg(++round));
            host.html = QString::fromLatin1(before);
            host.calls.clear();
            writeFile(host.path, before);
            frmCodeEditor& w = open();
            w.show();
            w.setPathPanel(host.path);
            w.fillAnew(host.html);
            w.takePageOf(host.path);
            w.setPageCopy(host.html);
            w.CE1->SetText("<p>FIRST</p><p>WINEDIT</p>");
            // Changed only after the window has its copy; this order is what makes it a change
            // that the window has not seen. Set earlier, it would be part of the copy and nothing
            // would be asked.
            if (change.pageTyped)
                host.html = "<p>FIRST SECOND</p>";
            messages.clear();
            answer = change.answer;
            opened.clear();
            way.write(host.path);
            ASSERT_EQ(messages.size(), change.pageTyped ? 1 : 0);
            if (change.pageTyped) {
                EXPECT_EQ(messages[0].buttons, platform::MsgButtons::YesNoCancel);
                EXPECT_TRUE(messages[0].text.contains("changed after this window took its copy"));
            }
            // Derived from the expected content: only the Cancel row still expects the starting
            // text. The No row counts as written, since the page's newer text goes to the file.
            const bool wrote = std::string(change.written) != std::string(before.constData());
            // The fake host records what went to the page's file.
            EXPECT_EQ(host.calls.contains("writePage:" + host.path), wrote);
            if (wrote) {
                EXPECT_EQ(host.written, QString::fromLatin1(change.written));
            }
            if (std::string(way.name) == "Run") {
                // Run must not open the page after a Cancel, because the file would not show the
                // text that the user wanted to see.
                EXPECT_EQ(opened, wrote ? QStringList{host.path} : QStringList{});
            }
            if (std::string(way.name) == "Save Code") {
                // Save Code hands back and empties the window, or keeps it all on Cancel.
                EXPECT_EQ(w.isVisible(), !wrote);
            } else {
                // After No the window still counts as modified although a write took place, so
                // closing it can still warn about the typing.
                EXPECT_EQ(!w.CE1->isModified(), change.windowSaved);
                // A second write asks nothing more about the changes already answered.
                messages.clear();
                // Left out after Cancel, where the question has not been settled and may rightly
                // come again.
                if (wrote) {
                    w.CE1->SetText(w.CE1->Text() + "<p>MORE</p>");
                    trigger("mnuFileSave");
                    EXPECT_TRUE(messages.isEmpty());
                }
            }
            // Must happen before the next open(), which would lose this window and leave it
            // working on the same host as the new one.
            delete window;
        }
    }
}

