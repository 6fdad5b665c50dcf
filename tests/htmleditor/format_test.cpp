// The main window's formatting commands against the fake control: the Edit menu, the
// second band, snapping, the View toggles and preview switch, the Table and Format menus.
#include "htmleditor/mainform.h"
#include "tests/htmleditor/fakeeditcontrol.h"

#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/dialogs/frmmap.h"
#include "platform/core/settingsstore.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "tests/support/recording.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives a marker text, so a missing file never compares equal to an
// empty one.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Creates the parent folders as needed and replaces any earlier content. The result is true only
// if the full length was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Answers file dialogs from a script. The window takes ownership of this object, so the requests
// and answers live in a Log outside it, which the test can still reach and which must outlive the
// window.
class Dialogs : public platform::FileDialogs {
public:
    struct Log {
        QList<std::optional<platform::FileChoice>> answers; // open and save alike, in turn
        QList<platform::FileDialogRequest> requests;
    };
    explicit Dialogs(Log& log) : log_(log) {}
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest& r) override { return answer(r); }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest& r) override { return answer(r); }

private:
    std::optional<platform::FileChoice> answer(const platform::FileDialogRequest& r)
    {
        log_.requests.append(r);
        // An unplanned dialog is a test failure, but it is then answered as cancelled so that the
        // test can run on; takeFirst must not be called on an empty list.
        if (log_.answers.isEmpty()) {
            ADD_FAILURE() << "unexpected file dialog: " << r.title.toStdString();
            return std::nullopt;
        }
        return log_.answers.takeFirst();
    }
    Log& log_;
};

// The fake with what the preview switch needs: a page that comes back shorter from the
// preview, and a source query that fails.
class FormatFake : public FakeEditControl {
public:
    std::optional<QString> htmlAfterPreview;
    Error htmlFailure;

    // Leaving the preview can swap the fake's text for another one, which plays the part of a page
    // that comes back changed. The swap happens at each switch to editing until htmlAfterPreview
    // is reset.
    void SetBrowseMode(bool on) override
    {
        FakeEditControl::SetBrowseMode(on);
        if (!on && htmlAfterPreview)
            html = *htmlAfterPreview;
    }
    Result<QString> DocumentHTML() override
    {
        // This failure is looked at before the fake's own dead flag and affects only the source
        // query, so the other calls go on working.
        if (htmlFailure.failed())
            return {{}, htmlFailure};
        return FakeEditControl::DocumentHTML();
    }
};

// Gives each test a main window on the fake control, with its folders inside a temporary one. The
// member order matters: the paths are built from dir, so dir comes first, and the window comes
// last so that it is destroyed before the dialog log and the folder it uses. The control is a
// plain pointer for looking into the fake; the tests never delete it.
class FormatTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("root"));
    QString site = dir.filePath(QStringLiteral("site"));
    QString bin = dir.filePath(QStringLiteral("bin"));
    Dialogs::Log dialogs;
    FormatFake* control = nullptr;
    std::unique_ptr<MainForm> form;

    void SetUp() override
    {
        QDir().mkpath(site);
        QDir().mkpath(bin);
        MainForm::Options options;
        // The settings go into the temporary folder too, so one test's saved state cannot reach
        // the next one or the user's own settings.
        options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
        options.dialogs = std::make_unique<Dialogs>(dialogs);
        options.suiteRoot = root;
        options.workingDirectory = site;
        // External programs are started from bin, which is empty until a test puts a recorder
        // there.
        options.launcher = platform::Launcher(bin);
        control = new FormatFake;
        form = std::make_unique<MainForm>(control, std::move(options));
        form->Form_Load(QString());
        // The first page's completion arrives through the event loop, and the window may send
        // commands when it hears of it. Those are let through first and then dropped, so a test
        // sees only what it causes itself.
        control->drain();
        control->commands.clear();
    }

    // Finds a child of the window by its exact object name, an action unless another type is
    // given. A missing one is reported here but still returned as null, so callers that go on to
    // use it assert first.
    template <typename T = QAction>
    T* child(const char* name) const
    {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // A page with a file in the site folder, loaded.
    QString loadPage(const QByteArray& text, const QString& name = QStringLiteral("page.html"))
    {
        const QString path = QDir(site).filePath(name);
        EXPECT_TRUE(writeFile(path, text));
        // Loads through the control directly and not through a window command. Draining must come
        // before the two clears, since the completion can still add commands.
        EXPECT_FALSE(control->LoadDocument(path).failed());
        control->drain();
        control->commands.clear();
        control->loads.clear();
        return path;
    }

    // Lists the recorded commands as pairs of identifier and value. The option is left out, so
    // tests that care about it read control->commands themselves; a command without a value gives
    // an empty string.
    [[nodiscard]] QList<std::pair<int, QString>> sent() const
    {
        QList<std::pair<int, QString>> out;
        for (const FakeEditControl::Command& c : control->commands)
            out.append({c.id, c.value.toString()});
        return out;
    }
};

using Sent = QList<std::pair<int, QString>>;

TEST_F(FormatTest, EditMenuSendsEachCommandWithTheDefaultOption)
{
    struct Row {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        int command;
    };
    // Object names and captions are matched letter for letter, in the spelling the window uses.
    const Row rows[] = {
        {"mnuditUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), 5049},
        {"mnuditRedo", "&Redo", QKeySequence(Qt::CTRL | Qt::Key_Y), 5033},
        {"mnuEditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), 5003},
        {"mnuEditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), 5002},
        {"mnuEditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), 5032},
        {"mnuEditSelctall", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), 5035},
        {"mnuEditFind", "&Find Text", QKeySequence(Qt::CTRL | Qt::Key_F), 5008},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QAction* item = child(row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromLatin1(row.caption));
        EXPECT_EQ(item->shortcut(), row.shortcut);
        // Sent whatever the command's state.
        control->statuses[row.command] = EditControl::kDisabled;
        control->commands.clear();
        // Triggering a disabled action does nothing, so the item is enabled by hand. What is
        // tested is that the handler does not look at the command's status.
        item->setEnabled(true);
        item->trigger();
        ASSERT_EQ(control->commands.size(), 1);
        EXPECT_EQ(control->commands[0].id, row.command);
        EXPECT_EQ(control->commands[0].option, EditControl::kDefault);
    }
}

TEST_F(FormatTest, SecondBandHoldsItsControlsInOrder)
{
    auto* band = child<QToolBar>("Toolbar2");
    ASSERT_NE(band, nullptr);
    QStringList names;
    // A widget without a name would appear as an empty string, so the comparison covers extra
    // controls as well as the order.
    for (QAction* action : band->actions())
        if (QWidget* widget = band->widgetForAction(action))
            names.append(widget->objectName());
    EXPECT_EQ(names, (QStringList{"List1", "Command2", "FontCombo", "FontSizeCombo", "Command1", "cmdColor1", "Command4",
                                  "cmdColor2", "Command5", "Command3", "Command6"}));
    EXPECT_EQ(child<QToolButton>("Command3")->toolTip(), QStringLiteral("Quick view Object Source"));
}

TEST_F(FormatTest, FontListsApplyAndGoRepeatsTheLastChoice)
{
    auto* fonts = child<QComboBox>("FontCombo");
    auto* sizes = child<QComboBox>("FontSizeCombo");
    auto* go = child<QToolButton>("Command1");
    ASSERT_TRUE(fonts && sizes && go);
    ASSERT_GE(fonts->count(), 2);
    // Seven entries for the sizes 1 to 7, so index 2 is size 3 and index 5 is size 6.
    ASSERT_EQ(sizes->count(), 7);
    const QString first = fonts->itemText(0);
    const QString second = fonts->itemText(1);
    // A status that is not set answers kNotSupported, and GO sends nothing unless the font name
    // command is available.
    control->statuses[5044] = EditControl::kEnabled;

    // Before any choice GO takes what the lists show, and remembers it.
    fonts->setCurrentIndex(1);
    sizes->setCurrentIndex(2);
    go->click();
    // GO sends the font first (5044) and then the size (5045). Nothing has gone out before the
    // click, because setting an index from code is not a choice by the user.
    EXPECT_EQ(sent(), (Sent{{5044, second}, {5045, QStringLiteral("3")}}));
    EXPECT_EQ(go->property("Tag").toString(), second);
    EXPECT_EQ(go->toolTip(), QStringLiteral("Last Select: ") + second + QStringLiteral("  Size: 3"));

    // A choice from the list applies at once (option 2) and names itself in the tool tip.
    control->commands.clear();
    fonts->setCurrentIndex(0);
    // Qt emits activated only when a user picks an entry, so the test emits it after setting the
    // index.
    emit fonts->activated(0);
    EXPECT_EQ(sent(), (Sent{{5044, first}}));
    EXPECT_EQ(control->commands[0].option, EditControl::kDontPrompt);
    EXPECT_EQ(go->toolTip(), QStringLiteral("Last Select: ") + first + QStringLiteral("  Size: 3"));

    // The selection moves to text in another font: the list follows, GO keeps the choice.
    fonts->setEditText(second);
    control->commands.clear();
    go->click();
    EXPECT_EQ(sent(), (Sent{{5044, first}, {5045, QStringLiteral("3")}}));
    EXPECT_EQ(go->toolTip(), QStringLiteral("Last Select: ") + first + QStringLiteral("  Size: 3"));

    // Where the font name command is unavailable a size still applies; GO applies neither.
    control->statuses[5044] = EditControl::kDisabled;
    control->commands.clear();
    sizes->setCurrentIndex(5);
    emit sizes->activated(5);
    EXPECT_EQ(sent(), (Sent{{5045, QStringLiteral("6")}}));
    EXPECT_EQ(go->toolTip(), QStringLiteral("Last Select: ") + first + QStringLiteral("  Size: 6"));
    control->commands.clear();
    go->click();
    EXPECT_TRUE(control->commands.isEmpty());
}

TEST_F(FormatTest, ChoicesBeforeTheFirstPageAreRememberedForGo)
{
    auto* fonts = child<QComboBox>("FontCombo");
    auto* sizes = child<QComboBox>("FontSizeCombo");
    auto* go = child<QToolButton>("Command1");
    control->statuses[5044] = EditControl::kEnabled;
    // Stands for the time before the first page is there. The font command is marked as available
    // above, so an empty command list can only come from this flag.
    form->DocumentReady = false;
    fonts->setCurrentIndex(1);
    emit fonts->activated(1);
    sizes->setCurrentIndex(3);
    emit sizes->activated(3);
    go->click();
    EXPECT_TRUE(control->commands.isEmpty());
    // Choices made too early are kept in the Tag properties: the font in the button's, the size in
    // that of the size list.
    EXPECT_EQ(go->property("Tag").toString(), fonts->itemText(1));
    EXPECT_EQ(sizes->property("Tag").toString(), QStringLiteral("4"));

    form->DocumentReady = true;
    // The lists are made to show something else, so the values sent afterwards can only be the
    // remembered ones.
    fonts->setEditText(fonts->itemText(0));
    sizes->setEditText(QStringLiteral("1"));
    go->click();
    EXPECT_EQ(sent(), (Sent{{5044, fonts->itemText(1)}, {5045, QStringLiteral("4")}}));
}

TEST_F(FormatTest, BlockFormatsApplyOnlyWhereTheCommandIsAvailable)
{
    auto* list = child<QComboBox>("List1");
    auto* go = child<QToolButton>("Command2");
    // The indexes used below count on the list being empty up to here: 1 is Heading 1.
    list->addItems({QStringLiteral("Paragraph"), QStringLiteral("Heading 1")});
    // The page's readiness plays no part here.
    form->DocumentReady = false;
    struct Row {
        int status;
        bool sent;
    };
    // Enabled and latched let the format through; the value 2 and disabled do not. Each status
    // goes through the same choice, so only the sending differs.
    for (const Row row : {Row{EditControl::kEnabled, true}, Row{EditControl::kLatched, true}, Row{2, false},
                          Row{EditControl::kDisabled, false}}) {
        SCOPED_TRACE(row.status);
        control->statuses[5043] = row.status;
        control->commands.clear();
        list->setCurrentIndex(1);
        emit list->activated(1);
        const Sent expected = row.sent ? Sent{{5043, QStringLiteral("Heading 1")}} : Sent{};
        EXPECT_EQ(sent(), expected);
        // The choice is remembered even when it could not be sent, so the tool tip is the same for
        // all four statuses.
        EXPECT_EQ(go->toolTip(), QStringLiteral("Last Select: Heading 1"));
    }
    // GO repeats the remembered choice, not what the list shows now.
    control->statuses[5043] = EditControl::kEnabled;
    list->setCurrentIndex(0);
    control->commands.clear();
    go->click();
    EXPECT_EQ(sent(), (Sent{{5043, QStringLiteral("Heading 1")}}));
}

TEST_F(FormatTest, GoBeforeAnyBlockFormatTakesTheListsText)
{
    auto* list = child<QComboBox>("List1");
    auto* go = child<QToolButton>("Command2");
    list->addItems({QStringLiteral("Paragraph"), QStringLiteral("Formatted")});
    list->setCurrentIndex(1);
    control->statuses[5043] = EditControl::kEnabled;
    // No activated signal was emitted, so nothing is remembered yet. GO falls back on the text
    // shown and stores it as if it had been chosen.
    go->click();
    EXPECT_EQ(sent(), (Sent{{5043, QStringLiteral("Formatted")}}));
    EXPECT_EQ(go->property("Tag").toString(), QStringLiteral("Formatted"));
    EXPECT_EQ(go->toolTip(), QStringLiteral("Last Select: Formatted"));
}

TEST_F(FormatTest, ColourButtonsResetOnTheRightButtonAndApplyOnTheLeft)
{
    auto* fore = child<QToolButton>("cmdColor1");
    auto* back = child<QToolButton>("cmdColor2");
    ASSERT_TRUE(fore && back);
    fore->setProperty("Tag", QStringLiteral("#FF0000"));
    back->setProperty("Tag", QStringLiteral("#00FF00"));
    struct Row {
        const char* name;
        QToolButton* button;
        Qt::MouseButton mouse;
        Sent sent;
        const char* tag;
        const char* tip;
    };
    // The rows run in order and build on each other: the left click that sends black relies on the
    // right click before it. A right click changes the Tag and sends nothing, and the next left
    // click sends whatever the Tag then holds.
    const Row rows[] = {
        {"fore: left applies the remembered colour", fore, Qt::LeftButton, {{5046, QStringLiteral("#FF0000")}}, "#FF0000",
         "Right Click me to get Black color"},
        {"fore: right turns black, sends nothing", fore, Qt::RightButton, {}, "#000000", "Right Click me to get Black color"},
        {"fore: the next left click sends black", fore, Qt::LeftButton, {{5046, QStringLiteral("#000000")}}, "#000000",
         "Right Click me to get Black color"},
        {"fore: other buttons do nothing", fore, Qt::MiddleButton, {}, "#000000", "Right Click me to get Black color"},
        {"back: left applies", back, Qt::LeftButton, {{5042, QStringLiteral("#00FF00")}}, "#00FF00",
         "Right Click me to get Butonfader default color"},
        {"back: right resets to the face colour", back, Qt::RightButton, {}, "buttonface", "buttonface"},
        {"back: the word itself is applied", back, Qt::LeftButton, {{5042, QStringLiteral("buttonface")}}, "buttonface",
         "buttonface"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        control->commands.clear();
        // Real mouse events are used, since a plain click() could not tell the left button from
        // the right one.
        QTest::mousePress(row.button, row.mouse);
        QTest::mouseRelease(row.button, row.mouse);
        EXPECT_EQ(sent(), row.sent);
        // The option can be read only when a command was sent; indexing an empty list is not
        // allowed.
        if (!row.sent.isEmpty()) {
            EXPECT_EQ(control->commands[0].option, EditControl::kDontPrompt);
        }
        EXPECT_EQ(row.button->property("Tag").toString(), QString::fromLatin1(row.tag));
        EXPECT_EQ(row.button->toolTip(), QString::fromLatin1(row.tip));
    }
    EXPECT_EQ(fore->property("BackColor").toInt(), 0);
    const QColor face = back->palette().color(QPalette::Button);
    // BackColor is one number with red in the lowest byte, then green, then blue. Red 1, green 2
    // and blue 3 would give 1 + 512 + 196608 = 197121. Black is therefore 0, as checked for the
    // other button.
    EXPECT_EQ(back->property("BackColor").toInt(), face.red() | (face.green() << 8) | (face.blue() << 16));

    // What is inserted afterwards takes the word as its background colour.
    form->InsertButton_Click();
    ASSERT_FALSE(control->pasted.isEmpty());
    EXPECT_TRUE(control->pasted.last().contains(QStringLiteral("BACKGROUND-COLOR: buttonface\"")));
}

TEST_F(FormatTest, QuickSourceRunsEditObjectOrEditSourceForASelection)
{
    QAction* source = child("mnuEditObj");
    QAction* object = child("nmuEditObj2");
    int sourceRuns = 0;
    int objectRuns = 0;
    // The counters are connected beside the window's own handlers, so the real actions still run.
    QObject::connect(source, &QAction::triggered, form.get(), [&] { ++sourceRuns; });
    QObject::connect(object, &QAction::triggered, form.get(), [&] { ++objectRuns; });
    struct Row {
        const char* type;
        bool objectShown;
        int sourceRuns;
        int objectRuns;
    };
    // With nothing selected neither action runs, a text selection runs mnuEditObj, and a selected
    // control runs nmuEditObj2.
    const Row rows[] = {
        {"None", true, 0, 0},
        {"Text", false, 1, 0},
        {"Control", true, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        sourceRuns = objectRuns = 0;
        // The ordinary layout is restored before each row, so a code pane opened by the row before
        // does not count in the check below.
        form->form_resize2();
        control->selectionType = QString::fromLatin1(row.type);
        object->setVisible(row.objectShown);
        child<QToolButton>("Command3")->click();
        EXPECT_EQ(sourceRuns, row.sourceRuns);
        EXPECT_EQ(objectRuns, row.objectRuns);
        // With nothing selected only the ordinary layout comes back.
        if (row.sourceRuns + row.objectRuns == 0) {
            EXPECT_FALSE(form->codePaneShown());
        }
    }
}

TEST_F(FormatTest, SnapToGridAndTheViewTogglesFollowTheControl)
{
    QAction* snap = child("mnuEditSnapToGrid");
    ASSERT_TRUE(snap->isEnabled());
    EXPECT_EQ(snap->text(), QStringLiteral("Snap To &Grid"));
    // Triggered twice so that both directions are seen, each time in the control as well as in the
    // check mark.
    snap->trigger();
    EXPECT_TRUE(control->snap);
    EXPECT_TRUE(snap->isChecked());
    snap->trigger();
    EXPECT_FALSE(control->snap);
    EXPECT_FALSE(snap->isChecked());

    // The toggles read the control's own setting, whatever the check mark says.
    struct Row {
        const char* item;
        bool FakeEditControl::*setting;
    };
    for (const Row row : {Row{"ViewSub(0)", &FakeEditControl::borders}, Row{"ViewSub(1)", &FakeEditControl::details}}) {
        SCOPED_TRACE(row.item);
        QAction* item = child(row.item);
        // The setting and the check mark are made to disagree on purpose. The first trigger must
        // then turn the setting off; code that went by the mark would leave it on.
        control->*row.setting = true;
        item->setChecked(false);
        item->trigger();
        EXPECT_FALSE(control->*row.setting);
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        EXPECT_TRUE(control->*row.setting);
        EXPECT_TRUE(item->isChecked());
    }
    // Snapping is not kept between runs.
    snap->trigger();
    // Closing writes the settings file. Snapping was switched on just before, so it would have
    // something to store, and the text is lowered so that the case of the keys does not matter.
    ASSERT_TRUE(form->close());
    const QByteArray stored =
        bytesOf(QDir(dir.filePath(QStringLiteral("config"))).filePath(QStringLiteral("Quarn Web Edit.ini"))).toLower();
    EXPECT_TRUE(stored.contains("viewsub(0)"));
    EXPECT_FALSE(stored.contains("snap"));
}

TEST_F(FormatTest, LeavingThePreviewReloadsAPageThatLostMostOfItsSource)
{
    struct Row {
        int before;
        int after;
        bool reloads;
    };
    // The rows stand on both sides of the limits. 601 falling to 299 reloads, but 600 falling to
    // 299 does not, nor does 601 falling to 300: the page must have had more than 600 characters
    // and come back with fewer than 300.
    const Row rows[] = {{601, 299, true}, {600, 299, false}, {601, 300, false}, {5000, 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.before << " -> " << row.after);
        const QString path = loadPage("<html><head></head><body><p>kept</p></body></html>");
        // The mode is set directly, so the click that follows leaves the preview instead of
        // entering it.
        control->browse = true;
        // The control's text differs in length from the file just written, which lets the sizes
        // checked below tell one source from the other.
        control->html = QString(row.before, u'x');
        control->htmlAfterPreview = QString(row.after, u'y');
        auto* panel2 = child<QLabel>("StatusBar1_Panel2");
        panel2->setText(QStringLiteral("HEAD"));
        form->Preview_Click();
        // Reset so that a later switch to editing leaves the page text alone.
        control->htmlAfterPreview.reset();
        EXPECT_TRUE(panel2->text().isEmpty());
        EXPECT_FALSE(control->browse);
        EXPECT_FALSE(child("Preview")->isChecked());
        EXPECT_EQ(child<QToolButton>("cmdPreview")->property("picture").toString(), QStringLiteral("OFF"));
        // After a reload the source text is the file's. Otherwise it is the text from before the
        // switch, with row.before characters, and not the shorter one the control now holds. The
        // page is plain ASCII, so bytes and characters count the same.
        EXPECT_EQ(form->richTxtBox.Text.size(), row.reloads ? QFile(path).size() : row.before);
        EXPECT_EQ(control->loads, row.reloads ? QList<QString>{path} : QList<QString>{});
    }
}

TEST_F(FormatTest, PreviewSavesThePageAndPagesWithEmbedsGoToTheBrowserWindow)
{
    QAction* own = child("mnuViewQuarn");
    // An action that is disabled would not emit triggered, and the count below depends on that
    // signal.
    own->setEnabled(true);
    int browserOpens = 0;
    QObject::connect(own, &QAction::triggered, form.get(), [&] { ++browserOpens; });
    const QString path = loadPage("<html><body>x</body></html>");
    struct Row {
        const char* page;
        bool embed;
    };
    // The tag name is matched in any case and may be followed by a space or a slash, but a longer
    // name that merely begins with it, such as embedded, does not count.
    const Row rows[] = {
        {"<html><body><embed src=\"a.mid\"></body></html>", true},
        {"<HTML><BODY><EMBED SRC=a.mid></BODY></HTML>", true},
        {"<html><body><Embed/></body></html>", true},
        {"<html><body><embedded>not one</embedded></body></html>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        control->browse = false;
        control->html = QString::fromLatin1(row.page);
        browserOpens = 0;
        // With the file gone beforehand, its presence afterwards shows whether the click saved the
        // page.
        QFile::remove(path);
        form->Preview_Click();
        EXPECT_EQ(browserOpens, row.embed ? 1 : 0);
        // A page with an embed stays in editing mode and opens the other window once instead; the
        // check mark and the button's picture have to agree with that.
        EXPECT_EQ(control->browse, !row.embed);
        EXPECT_EQ(child("Preview")->isChecked(), !row.embed);
        EXPECT_EQ(child<QToolButton>("cmdPreview")->property("picture").toString(),
                  row.embed ? QStringLiteral("OFF") : QStringLiteral("ON"));
        // Previewing saves the page first.
        EXPECT_EQ(QFile::exists(path), !row.embed);
        form->Preview_Click(); // back to editing where it previewed
        EXPECT_FALSE(control->browse);
    }
}

TEST_F(FormatTest, PreviewOfAPageWithoutAFileFollowsACancelledSave)
{
    control->html = QStringLiteral("<html><body>new</body></html>");
    dialogs.answers.append(std::nullopt);
    form->Preview_Click();
    // The save is offered once, because the page has no file. Cancelling it does not stop the
    // preview.
    EXPECT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(control->browse);
    EXPECT_TRUE(child("Preview")->isChecked());
}

TEST_F(FormatTest, PreviewReportsOnlyFailuresOtherThanADeadPageOrACancel)
{
    struct Row {
        std::uint32_t number;
        const char* title; // nullptr: no message
    };
    // The number is appended to the title as a signed 32-bit value: 0x80004005 is 2147500037, and
    // less 4294967296 that gives -2147467259. 0x8000FFFF is the number the fake uses for a dead
    // page, and 32755 is the one for a cancelled dialog.
    const Row rows[] = {{5, "Quarn Web Edit: Preview/Edit5"}, {0x8000FFFFu, nullptr}, {32755, nullptr},
                        {0x80004005u, "Quarn Web Edit: Preview/Edit-2147467259"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        testenv::MessageRecorder messages;
        control->browse = true; // leaving the preview saves nothing
        control->htmlFailure = {row.number, QStringLiteral("it failed")};
        form->Preview_Click();
        control->htmlFailure = {};
        // The switch to editing takes place even when the source query fails, whether or not the
        // failure is shown.
        EXPECT_FALSE(control->browse);
        if (!row.title) {
            EXPECT_TRUE(messages.shown.isEmpty());
            continue;
        }
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, QString::fromLatin1(row.title));
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("it failed"));
        EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Critical);
    }
}

TEST_F(FormatTest, TableMenuEnablesFromStatusAndReportsFailedCommands)
{
    auto* table = child<QMenu>("mnuTable");
    // Items 0, 3, 4 and 11 follow these four commands in turn: 3, 7 and 11 enable an item and 1
    // disables it. Command 5047 is left out, so it answers kNotSupported and item 12 is disabled.
    control->statuses = {{5022, 3}, {5021, 7}, {5020, 1}, {5029, 11}};
    struct Opening {
        const char* tag;
        bool dead;
        bool tableItems;
    };
    // Items 14 and 15 go by the active element's tag. They are on for TABLE, off for TD and P, and
    // on as well when the tag is empty or cannot be read.
    const Opening openings[] = {
        {"TABLE", false, true}, {"TD", false, false}, {"P", false, false}, {"", false, true}, {"TABLE", true, true}};
    for (const Opening& o : openings) {
        SCOPED_TRACE(testing::Message() << o.tag << (o.dead ? " dead" : ""));
        control->activeTag = QString::fromLatin1(o.tag);
        control->dead = o.dead;
        emit table->aboutToShow();
        control->dead = false;
        EXPECT_EQ(child("TableSub(14)")->isEnabled(), o.tableItems);
        EXPECT_EQ(child("TableSub(15)")->isEnabled(), o.tableItems);
        // A dead control cannot answer for a command's status, so the items that depend on one are
        // checked only for a living page.
        if (!o.dead) {
            EXPECT_TRUE(child("TableSub(0)")->isEnabled());
            EXPECT_TRUE(child("TableSub(3)")->isEnabled());
            EXPECT_FALSE(child("TableSub(4)")->isEnabled());
            EXPECT_TRUE(child("TableSub(11)")->isEnabled());
            EXPECT_FALSE(child("TableSub(12)")->isEnabled());
        }
    }

    const std::pair<int, int> items[] = {{3, 5021}, {4, 5020}, {5, 5019}, {7, 5007},
                                         {8, 5006}, {9, 5005}, {11, 5029}, {12, 5047}};
    for (const auto& [index, command] : items) {
        SCOPED_TRACE(index);
        testenv::MessageRecorder messages;
        control->commands.clear();
        form->TableSub_Click(index);
        ASSERT_EQ(control->commands.size(), 1);
        EXPECT_EQ(control->commands[0].id, command);
        EXPECT_EQ(control->commands[0].option, EditControl::kDefault);
        EXPECT_TRUE(messages.shown.isEmpty());
        // The same item is clicked again with its command failing. The entry can stay in the map,
        // because no other item in the list uses that command.
        control->failures[command] = {0x80040100u, QStringLiteral("not here")};
        form->TableSub_Click(index);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, QStringLiteral("Quarn Web Edit: TableSub_Click"));
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("not here"));
    }
}

TEST_F(FormatTest, FormatMenuOffersTheTextItemsForATextSelectionOnly)
{
    auto* forma = child<QMenu>("mnuForma");
    struct Row {
        const char* type;
        bool dead;
        bool enabled;
    };
    // Only a text selection that can be read enables items 1 to 3. The last row has the right
    // type, but its query fails, and the items are then disabled.
    const Row rows[] = {{"Text", false, true}, {"Control", false, false}, {"None", false, false}, {"Text", true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        control->selectionType = QString::fromLatin1(row.type);
        control->dead = row.dead;
        emit forma->aboutToShow();
        control->dead = false;
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("mnuTXTFormat(%1)").arg(i))->isEnabled(), row.enabled) << i;
        // These items need no selection and stay enabled in each of the four cases, the failed
        // query included.
        for (int i : {4, 5, 6, 7, 9})
            EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("mnuTXTFormat(%1)").arg(i))->isEnabled()) << i;
    }
}

TEST_F(FormatTest, FormatItemsCloseAShownMapAndChangeTheSelection)
{
    loadPage("<html><head></head><body><p>word</p></body></html>");
    control->selectionHtml = QStringLiteral("word");
    struct Row {
        int index;
        const char* pasted; // nullptr: nothing pasted
        int command;        // 0: none
    };
    // Items 1 to 3 wrap the selection's markup in a tag. Pasting replaces the selection, so items
    // 4 and 5 put the word back behind what they insert. Item 9 pastes nothing and sends command
    // 5034 instead.
    const Row rows[] = {
        {1, "<STRIKE>word</STRIKE>", 0},
        {2, "<SUP>word</SUP>", 0},
        {3, "<SUB>word</SUB>", 0},
        // Inserted in front of the selection, which stays.
        {4, "<p style=\"page-break-before:always;\">&nbsp;</p>word", 0},
        {5, "<BR>word", 0},
        {9, nullptr, 5034},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        // The map is opened again for each row, because the item triggered in the row before has
        // closed it.
        form->Command6_Click();
        ASSERT_NE(form->pageMap(), nullptr);
        ASSERT_TRUE(form->pageMap()->isVisible());
        control->pasted.clear();
        control->commands.clear();
        form->findChild<QAction*>(QStringLiteral("mnuTXTFormat(%1)").arg(row.index))->trigger();
        EXPECT_EQ(form->pageMap(), nullptr);
        EXPECT_EQ(control->pasted, row.pasted ? QList<QString>{QString::fromLatin1(row.pasted)} : QList<QString>{});
        if (row.command) {
            ASSERT_EQ(control->commands.size(), 1);
            EXPECT_EQ(control->commands[0].id, row.command);
            EXPECT_EQ(control->commands[0].option, EditControl::kDefault);
        }
    }
}

TEST_F(FormatTest, StyleEditorStartsFromTheFormatAndToolsMenus)
{
    const QString record = dir.filePath(QStringLiteral("starts.txt"));
    // Tells the recorder program where to note its starts. The variable belongs to the whole
    // process, so it is removed at the end of the test.
    qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    {
        testenv::MessageRecorder messages;
        // The program is not in bin yet, so the item answers with a message naming it instead of
        // starting anything.
        form->mnuTXTFormat_Click(7);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("Module Not Connected !!! "));
        EXPECT_TRUE(messages.shown[0].title.contains(QStringLiteral("Stylumen")));
        EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Information);
    }
    ASSERT_TRUE(testenv::installRecorder(bin, QStringLiteral("Stylumen")));
    form->mnuTXTFormat_Click(7);
    child("mnutoolCSS")->trigger();
    // Two starts are expected, one from each menu, both without arguments. The programs run on
    // their own, so the test waits for their notes.
    EXPECT_EQ(testenv::waitForStarts(record, 2), (QList<QStringList>{{}, {}}));
    qunsetenv("VELMORA_RECORD_FILE");
}

TEST_F(FormatTest, StyleSheetLinkCopiesIntoThePageFolderOnlyFromElsewhere)
{
    const QString elsewhere = dir.filePath(QStringLiteral("sheets"));
    QDir().mkpath(elsewhere);
    QDir().mkpath(QDir(site).filePath(QStringLiteral("sub")));
    // A file outside the page folder that one row reaches through a link. Its content is checked
    // after each row, since a copy that followed the link would overwrite it.
    const QString thesis = dir.filePath(QStringLiteral("thesis.txt"));
    ASSERT_TRUE(writeFile(thesis, "thesis"));
    const QString sheet = QDir(site).filePath(QStringLiteral("s.css"));
    const QByteArray page = "<html><head><title>T</title></HEAD><body>x</body></html>";
    // The link goes directly before the closing head tag and ends in CR LF. The tag itself is
    // written back in lower case, so </HEAD> becomes </head>.
    const QByteArray linked = "<html><head><title>T</title><link rel=\"stylesheet\" href=\"s.css\">\r\n</head><body>x</body></html>";
    enum class AtName { OldCopy, Link, Folder };
    struct Row {
        const char* name;
        const char* chosen;     // relative to the test folder; "" an empty name; nullptr cancelled
        AtName atName;          // what stands at the page folder's s.css before
        QByteArray sheetAfter;  // the page folder's s.css afterwards (through a link)
        bool linked;
        platform::MsgAnswer replace = platform::MsgAnswer::Ok; // to "Replace it?"; Ok: not asked
    };
    // Three things vary: where the chosen sheet lies, what already stands at the name it would be
    // copied to, and the answer when the user is asked. The page gets its link only if the sheet
    // is in the page folder in the end.
    const Row rows[] = {
        // Another file of that name in the page folder is the user's: asked about first.
        {"from elsewhere, the user replaces the page folder's file", "sheets/s.css", AtName::OldCopy, "new", true,
         platform::MsgAnswer::Yes},
        {"from elsewhere, the user keeps the page folder's file", "sheets/s.css", AtName::OldCopy, "old", false,
         platform::MsgAnswer::No},
        {"already in the page folder: not copied", "site/s.css", AtName::OldCopy, "old", true},
        {"the page folder by another spelling: never onto itself", "site/sub/../s.css", AtName::OldCopy, "old", true},
        {"cancelled", nullptr, AtName::OldCopy, "old", false},
        {"no file name", "", AtName::OldCopy, "old", false},
        // A copy that cannot be made is said, with its reason, and nothing is linked.
        {"a link planted at the copy's name: refused", "sheets/s.css", AtName::Link, "thesis", false},
        {"a folder at the copy's name: refused", "sheets/s.css", AtName::Folder, "<folder>", false},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Answers each message with the row's reply. Ok is the default and marks the rows in which
        // no question is expected.
        testenv::MessageRecorder messages(row.replace);
        // A page of its own each time: the window read none of them itself, so it
        // knows nothing of one it wrote before that asks about another program's change.
        const QString path = loadPage(page, QStringLiteral("page%1.html").arg(++serial));
        // Removing a link takes away the link and not its target. The second call deals with a
        // folder left by an earlier row, so each row starts with the name free.
        QFile::remove(sheet);
        QDir(sheet).removeRecursively();
        switch (row.atName) {
        case AtName::OldCopy: ASSERT_TRUE(writeFile(sheet, "old")); break;
        case AtName::Link: ASSERT_TRUE(QFile::link(QStringLiteral("../thesis.txt"), sheet)); break;
        case AtName::Folder: ASSERT_TRUE(QDir().mkpath(sheet)); break;
        }
        ASSERT_TRUE(writeFile(QDir(elsewhere).filePath(QStringLiteral("s.css")), "new"));
        dialogs.requests.clear();
        control->loads.clear();
        // A null name is a cancelled dialog, while an empty one is an accepted dialog whose path
        // is empty; the handler has to deal with both.
        if (row.chosen)
            dialogs.answers.append(platform::FileChoice{
                *row.chosen ? QDir(dir.path()).filePath(QString::fromLatin1(row.chosen)) : QString(), 1});
        else
            dialogs.answers.append(std::nullopt);
        form->mnuTXTFormat_Click(6);
        ASSERT_EQ(dialogs.requests.size(), 1);
        EXPECT_EQ(dialogs.requests[0].filter, QStringLiteral("Java Aplet |*.css"));
        // Reads through a link, so the row with the link expects the target's text here. A folder
        // cannot be read as a file and gets a marker of its own.
        EXPECT_EQ(QFileInfo(sheet).isDir() ? QByteArray("<folder>") : bytesOf(sheet), row.sheetAfter);
        EXPECT_EQ(QFileInfo(sheet).isSymLink(), row.atName == AtName::Link);
        EXPECT_EQ(bytesOf(thesis), QByteArray("thesis"));
        EXPECT_EQ(bytesOf(path), row.linked ? linked : page);
        // The page is loaded again only when it was changed, and then exactly once.
        EXPECT_EQ(control->loads, row.linked ? QList<QString>{path} : QList<QString>{});
        // There are three outcomes: a yes or no question before a user's file is replaced, silence
        // when nothing has to be copied or the choice was given up, and an error naming the target
        // path when the copy is refused.
        if (row.replace != platform::MsgAnswer::Ok) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown.first().buttons, platform::MsgButtons::YesNo);
        } else if (row.atName == AtName::OldCopy) {
            EXPECT_TRUE(messages.shown.isEmpty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown.first().text.contains(sheet)) << messages.shown.first().text.toStdString();
            EXPECT_EQ(messages.shown.first().icon, platform::MsgIcon::Critical);
        }
    }
}

TEST_F(FormatTest, StyleSheetLinkNeedsASavedPage)
{
    testenv::MessageRecorder messages;
    dialogs.answers.append(std::nullopt); // the save offered first is cancelled
    form->mnuTXTFormat_Click(6);
    // The one dialog seen is the offer to save. With that cancelled, the choice of a style sheet
    // is never reached and the page is neither changed nor loaded.
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].title, QStringLiteral("Save As HTML"));
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(control->pasted.isEmpty());
    EXPECT_TRUE(control->loads.isEmpty());
}

TEST_F(FormatTest, HeadTextNeedsExactlyOneClosingHead)
{
    struct Row {
        const char* page;
        const char* message; // nullptr: written
    };
    // Closing head tags are counted in any case. One is accepted; none and two each give a message
    // of their own, whose wording is compared exactly.
    const Row rows[] = {
        {"<html><head></Head><body></body></html>", nullptr},
        {"<html><body>no head</body></html>", "Scan No </head> error you must debug this error."},
        {"<html><head></head><head></HEAD><body></body></html>", "Scan Bouble </head> error you must debug this error."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        testenv::MessageRecorder messages;
        const QString path = loadPage(row.page);
        form->setupMYPage(QStringLiteral("<meta name=\"a\">"));
        if (row.message) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].title, QStringLiteral("Quarn Web Edit"));
            EXPECT_EQ(messages.shown[0].text, QString::fromLatin1(row.message));
            // A refused page keeps its file byte for byte and is not loaded again.
            EXPECT_EQ(bytesOf(path), QByteArray(row.page));
            EXPECT_TRUE(control->loads.isEmpty());
        } else {
            EXPECT_TRUE(messages.shown.isEmpty());
            // The text is put before the closing tag with a CR LF after it, and </Head> comes back
            // as </head>. The change is made in the file, so the control has to load it again.
            EXPECT_EQ(bytesOf(path), QByteArray("<html><head><meta name=\"a\">\r\n</head><body></body></html>"));
            EXPECT_EQ(control->loads, QList<QString>{path});
        }
    }
}

TEST_F(FormatTest, HeadTextThatCannotBeWrittenKeepsTheUnsavedPage)
{
    const QString path = loadPage("<html><head></head><body></body></html>");
    // The control now holds text that the file never had, so a reload at the wrong moment would
    // lose it.
    control->html = QStringLiteral("<html><head></head><body><p>not saved yet</p></body></html>");
    control->dirty = true;
    // Something that is no file stands where the page was: it cannot be written.
    ASSERT_TRUE(QFile::remove(path));
    // A folder in place of the file makes the write fail on any system, whatever rights the test
    // runs with.
    ASSERT_TRUE(QDir().mkdir(path));
    testenv::MessageRecorder messages;
    form->setupMYPage(QStringLiteral("<meta name=\"a\">"));
    // The failure is told once, and the checks that follow make sure that the page in the control
    // is still the edited one and still counts as changed.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Quarn Web Edit"));
    EXPECT_TRUE(control->loads.isEmpty()) << "nothing reloaded over the page";
    EXPECT_TRUE(control->html.contains(QStringLiteral("not saved yet")));
    EXPECT_TRUE(control->IsDirty().value) << "closing still asks";
    EXPECT_TRUE(QFileInfo(path).isDir());
}

} // namespace

// ---------------------------------------------------------------- the real control

namespace {

// Runs the main window on the real editing control to show that finding, snapping and the display
// aids reach it without leaving anything in the page. The page has a table without a border and a
// style block, and its source is compared before and after.
TEST(FormatOnTheRealControl, FindSnapAndDisplayAidsReachTheControlButNeverThePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    const QByteArray bytes = "<html><head><title>T</title><style>p { color: red; }</style></head><body>"
                             "<table border=\"0\"><tbody><tr><td>cell</td></tr></tbody></table>"
                             "<p>find me here</p></body></html>";
    ASSERT_TRUE(writeFile(path, bytes));
    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    auto* control = new DhtmlEditControl;
    MainForm form(control, std::move(options));
    form.Form_Load(path);
    form.show();
    QSignalSpy completes(control, &EditControl::DocumentComplete);
    // A completion may belong to a page other than the wanted one, so the path decides when to
    // stop. At most four are awaited, each for up to a minute, and the assertion after the loop
    // catches the case where the page never came.
    for (int i = 0; i < 4 && control->CurrentDocumentPath().value != path; ++i)
        ASSERT_TRUE(completes.wait(60000));
    ASSERT_EQ(control->CurrentDocumentPath().value, path);
    // Taken before any aid is switched on; the later comparisons use this text and not the file's
    // bytes.
    const QString before = control->DocumentHTML().value;

    form.findChild<QAction*>(QStringLiteral("mnuEditFind"))->trigger();
    ASSERT_NE(control->edit()->findDialog(), nullptr);
    EXPECT_TRUE(control->edit()->findDialog()->isVisible());

    // All three aids are switched on and stay on for the rest of the test, the preview round trip
    // included.
    for (const char* name : {"ViewSub(0)", "ViewSub(1)", "mnuEditSnapToGrid"})
        form.findChild<QAction*>(QString::fromLatin1(name))->trigger();
    EXPECT_TRUE(control->edit()->ShowBorders());
    EXPECT_TRUE(control->edit()->ShowDetails());
    EXPECT_TRUE(control->edit()->SnapToGrid());

    // A command's answer brings the page's own state along.
    (void)control->ExecCommand(5011, EditControl::kDontPrompt);
    // The aids are still shown here, so anything they added to the page would appear as a changed
    // flag or in its source.
    EXPECT_FALSE(control->IsDirty().value);
    EXPECT_EQ(control->DocumentHTML().value, before);

    // To the preview and back: the page is saved as it is and stays whole.
    form.Preview_Click();
    EXPECT_TRUE(control->BrowseMode());
    // Entering the preview saves the page, and the file must be the same byte for byte. A page
    // written out in the engine's own spelling would not pass.
    EXPECT_EQ(bytesOf(path), bytes);
    form.Preview_Click();
    EXPECT_FALSE(control->BrowseMode());
    // Coming back must give the same source as at the start, although the page has been through
    // the preview with the aids on.
    EXPECT_EQ(control->DocumentHTML().value, before);
    form.close();
}

} // namespace
