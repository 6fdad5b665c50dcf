// The document window's pointer actions in link mode, and its sending and
// launching commands, driven offscreen with a fake frame, fake programs and a
// fake desktop.
#include "shell/document/frmdocument.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/overwritequestion.h"
#include "platform/widgets/richtextbox.h"
#include "tests/shell/document/fakes.h"
#include "tests/support/recording.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a check of its content fails in the ordinary way
// without a separate test for existence.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The window's surroundings are replaced by records: errors and status go to the fake host, file
// choices come from prepared answers, programs are started from a temporary directory, and opening
// on the desktop only adds to a list. A test hovers, presses or triggers an action and then reads
// these records.
class DocumentLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programs.isValid());
        ASSERT_TRUE(records.isValid());
        recordFile = records.filePath(QStringLiteral("starts.log"));
        // Has to be set before a test starts a program: the recorders find their log through the
        // environment, and waitForStarts reads the same file.
        qputenv("VELMORA_RECORD_FILE", recordFile.toUtf8());
        // The hand-over files lie under the suite's root, which outlasts a single test. Without
        // this, a file left by an earlier test could satisfy a check in a later one.
        QDir(root()).removeRecursively();
    }
    void TearDown() override { qunsetenv("VELMORA_RECORD_FILE"); }

    std::unique_ptr<frmDocument> make()
    {
        frmDocument::Services services;
        services.dialogs = std::make_unique<fakes::FakeDialogs>(dialogs);
        // The program is handed over when the window is made, so a test that changes officeProgram
        // does so before calling make().
        services.office = platform::OfficeSuite(officeProgram);
        services.printerPageWidth = [] { return std::optional<int>(); };
        services.launcher = platform::Launcher(programs.path());
        // The target is noted before the answer is given, so refused openings are in the list too.
        // The answer is read at each call, which lets a test change it while the window is open.
        services.openWithDesktop = [this](const QString& target) {
            desktop.append(target);
            return desktopAnswer;
        };
        auto window = std::make_unique<frmDocument>(host, std::move(services));
        window->ReserUndoCounter();
        window->resize(800, 400);
        window->show();
        return window;
    }

    static QString root() { return platform::Folders::suiteRoot(); }

    // A pointer move over the character at `index` of the control's text.
    static void moveOver(platform::RichTextBox* text, int index)
    {
        // An index counts the "\r\n" that Text() gives for a line end as two characters, while the
        // document has one position for it, hence the conversion.
        QTextCursor cursor(text->document());
        cursor.setPosition(text->toDocumentPosition(index));
        const QRect left = text->cursorRect(cursor);
        cursor.setPosition(text->toDocumentPosition(index + 1));
        const QRect right = text->cursorRect(cursor);
        // Aims at the middle of the character when the next one starts on the same line: edges 40
        // and 48 give 44.5. When the next one is on another line its left edge is of no use, and a
        // width of 6 is assumed: 40 gives 43.5.
        const QPointF at((left.left() + (right.top() == left.top() ? right.left() : left.left() + 6)) / 2.0 + 0.5,
                         left.center().y());
        // Stops the move if the layout puts another character under the point. The assertion
        // leaves this helper only; the test that called it goes on to its own checks.
        ASSERT_EQ(text->charFromPos(at.toPoint()), index) << "the point lies on the character";
        // No button is held, so the window sees a plain hover and not the start of a drag. The
        // event goes to the viewport because that is the widget of a scrolling text control that
        // receives the mouse.
        QMouseEvent move(QEvent::MouseMove, at, text->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(text->viewport(), &move);
    }

    // A move that starts the scans on the first character of `anchor`.
    static void hover(platform::RichTextBox* text, const QString& anchor)
    {
        // The first match counts, so an anchor has to be chosen with the text before it in mind.
        // The pointer is put one character further on: "ords" in "words" places it on the 'r'. A
        // missing anchor gives -1 and is caught before the move.
        const int index = int(text->Text().indexOf(anchor));
        ASSERT_GE(index, 0) << anchor.toStdString();
        moveOver(text, index + 1);
    }

    // The point is fixed near the corner and no move is sent, so a test relies on the link
    // remembered from its last hover, not on the text at (5, 5). For a double click, the single
    // press that would normally come before it is left out.
    static void press(platform::RichTextBox* text, Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress)
    {
        const QPointF at(5, 5);
        QMouseEvent event(type, at, text->viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(text->viewport(), &event);
        QMouseEvent release(QEvent::MouseButtonRelease, at, text->viewport()->mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(text->viewport(), &release);
    }

    // A key as the application delivers it: asked as a shortcut first, then pressed
    // on the focus widget and passed up to its parents while nobody takes it.
    static void keyClick(QWidget* target, Qt::Key key)
    {
        // The answer to the shortcut question is not looked at; press and release follow in either
        // case. Return and Enter carry "\r" as their text, other keys none.
        QKeyEvent shortcut(QEvent::ShortcutOverride, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &shortcut);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                        key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : QString());
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

    // Finds an action by its object name and gives null for an unknown one, so the names in the
    // tests must match the window's exactly.
    static QAction* item(frmDocument& w, const char* name) { return w.findChild<QAction*>(QLatin1String(name)); }

    QTemporaryDir programs;
    QTemporaryDir records;
    QString recordFile;
    fakes::FakeHost host;
    fakes::FakeDialogs::State dialogs;
    QString officeProgram;
    QStringList desktop;
    platform::LaunchResult desktopAnswer{true, QString()};
};

// ---- Pointer in link mode ----

TEST_F(DocumentLinks, HoverShowsWhatKindOfLinkIsUnderThePointer)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    text->setText(QStringLiteral("get http://x.org/a.zip or http://x.org/page and http://x.org/b.mp3 "
                                 "mailto:bob@x.org plain words"));
    QAction* navigate = item(*w, "NavigatAsWebpage");
    QAction* line95 = item(*w, "line95");
    ASSERT_TRUE(navigate && line95);
    // LinkUnderPointer keeps the whole word, while the status text drops "mailto:" from an
    // address. A plain word such as "words" is remembered as well, but gets Image3, an empty
    // status text and no visible menu items.
    const struct {
        const char* anchor;
        const char* link;
        const char* picture;
        const char* status;
        bool isLink;
    } rows[] = {
        {"x.org/a.zip", "http://x.org/a.zip", "Image5", "http://x.org/a.zip", true},
        {"x.org/page", "http://x.org/page", "Image6", "http://x.org/page", true},
        {"x.org/b.mp3", "http://x.org/b.mp3", "Image8", "http://x.org/b.mp3", true},
        {"bob@", "mailto:bob@x.org", "Image4", "bob@x.org", true},
        {"ords", "words", "Image3", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.anchor);
        hover(text, QString::fromLatin1(row.anchor));
        EXPECT_EQ(w->LinkUnderPointer(), row.link);
        EXPECT_EQ(host.statusPicture, row.picture);
        EXPECT_EQ(host.statusText, row.status);
        EXPECT_EQ(navigate->isVisible(), row.isLink);
        EXPECT_EQ(line95->isVisible(), row.isLink);
        EXPECT_EQ(text->viewport()->cursor().shape(), row.isLink ? Qt::BitmapCursor : Qt::IBeamCursor);
    }
    // The last row left the pointer on a plain word with the text cursor, so a link is hovered
    // again before the cursor is read; the comma puts the two in that order.
    const QCursor hand = (hover(text, QStringLiteral("x.org/page")), text->viewport()->cursor());
    EXPECT_EQ(hand.hotSpot(), QPoint(12, 4));
    EXPECT_EQ(hand.bitmap().size(), QSize(32, 32));
}

TEST_F(DocumentLinks, TheAssistantAnnouncesADownloadOrMediaOnceUntilAWebLinkWasUnderThePointer)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    text->setText(QStringLiteral("http://x.org/a.zip http://x.org/b.exe http://x.org/c.avi bob@x.org http://x.org/ end"));
    // Of these five hovers only the first is announced: the same link again and a second download
    // stay silent, and the address between them does not reset that.
    hover(text, QStringLiteral("x.org/a.zip"));
    hover(text, QStringLiteral("x.org/a.zip"));
    hover(text, QStringLiteral("x.org/b.exe"));
    hover(text, QStringLiteral("bob@"));     // an address leaves the memo alone
    hover(text, QStringLiteral("x.org/b.exe"));
    EXPECT_EQ(host.pleased, QStringList{QStringLiteral("Found a download Here ! http://x.org/a.zip")});
    // Media is remembered apart from downloads, so the film is announced although a download
    // already was. The plain web link then clears the memo, and b.exe, silent twice before, is
    // announced.
    hover(text, QStringLiteral("x.org/c.avi"));
    hover(text, QStringLiteral("x.org/ "));  // a plain web link
    hover(text, QStringLiteral("x.org/b.exe"));
    EXPECT_EQ(host.pleased, (QStringList{QStringLiteral("Found a download Here ! http://x.org/a.zip"),
                                         QStringLiteral("Found a Media http://x.org/c.avi"),
                                         QStringLiteral("Found a download Here ! http://x.org/b.exe")}));
}

TEST_F(DocumentLinks, LineEndsResetAndTheStartOfTheTextOrLinkModeOffChangeNothing)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    // The text is given with "\n" but read back with "\r\n", which is why the line's end is looked
    // up below as '\r'.
    text->setText(QStringLiteral("http://x.org/a\nsecond line"));
    hover(text, QStringLiteral("x.org"));
    ASSERT_EQ(host.statusPicture, QStringLiteral("Image6"));

    moveOver(text, 0); // the first character: index 0
    EXPECT_EQ(host.statusPicture, QStringLiteral("Image6")) << "nothing changes";
    EXPECT_TRUE(w->LinkUnderPointer().isEmpty());

    hover(text, QStringLiteral("x.org"));
    moveOver(text, int(text->Text().indexOf(QLatin1Char('\r')))); // the line's end
    EXPECT_EQ(host.statusPicture, QStringLiteral("Image3"));
    EXPECT_TRUE(host.statusText.isEmpty());
    EXPECT_TRUE(w->LinkUnderPointer().isEmpty());
    EXPECT_FALSE(item(*w, "NavigatAsWebpage")->isVisible());

    // Puts a link back under the pointer first, because the line end just cleared it and the check
    // below needs a value that can be kept.
    hover(text, QStringLiteral("x.org"));
    item(*w, "mode5")->trigger(); // link mode off
    // Emptied by hand so that a status update made while link mode is off would be noticed.
    host.statusPicture.clear();
    hover(text, QStringLiteral("line"));
    EXPECT_EQ(w->LinkUnderPointer(), QStringLiteral("http://x.org/a")) << "keeps its last value";
    EXPECT_TRUE(host.statusPicture.isEmpty());
}

TEST_F(DocumentLinks, AnAddressShowsSendEmailWhichComposesAnUnsentMessage)
{
    auto w = make();
    // The caption is what the message takes as its subject, as the header check below shows.
    w->setWindowTitle(QStringLiteral("/docs/report.txt"));
    platform::RichTextBox* text = w->rtfText();
    text->setText(QStringLiteral("write to bob@x.org\r\nthanks"));
    auto* button = w->findChild<QPushButton*>(QStringLiteral("cmdContact"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Send e-mail"));

    hover(text, QStringLiteral("ob@x"));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->toolTip(), QStringLiteral("bob@x.org"));
    hover(text, QStringLiteral("hanks"));
    EXPECT_TRUE(button->isVisible()) << "moving on leaves it shown";

    // One click hides the button, writes the message file and asks the desktop once to open it.
    button->click();
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('\n').toStdString();
    const QString message = QDir(root()).filePath(QStringLiteral("~temp.eml"));
    ASSERT_EQ(desktop, QStringList{message});
    const QByteArray mail = readBytes(message);
    // The file must begin with these two headers in this order. X-Unsent is the header that makes
    // Microsoft's mail programs open a message file as a draft to be edited.
    EXPECT_TRUE(mail.startsWith("To: bob@x.org\r\nSubject: /docs/report.txt\r\n")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("X-Unsent: 1\r\n"));
    EXPECT_TRUE(mail.contains("write to bob@x.org\r\nthanks"));
    // The document is also written out as rich and as plain text. The plain copy is trimmed before
    // comparing, so a line end added at its end does not matter.
    EXPECT_TRUE(readBytes(QDir(root()).filePath(QStringLiteral("default.rtf"))).startsWith("{\\rtf"));
    EXPECT_EQ(readBytes(QDir(root()).filePath(QStringLiteral("default.txt"))).trimmed(),
              "write to bob@x.org\r\nthanks");

    // The click above hid the button, so it is shown again before the press in the text is tried.
    hover(text, QStringLiteral("ob@x"));
    press(text, Qt::LeftButton);
    EXPECT_FALSE(button->isVisible()) << "a press in the text hides it";
}

TEST_F(DocumentLinks, SendEmailIsTheDefaultAndCancelButtonOnlyWhileItShows)
{
    struct Row {
        const char* name;
        bool shown;
        bool focusInText;
        Qt::Key key;
        bool composes;
    };
    // `shown` tells whether an address was hovered first, and `composes` whether the key must act
    // as a click on the button. Return is the one key here that the text keeps for itself, even
    // while the button shows.
    const Row rows[] = {
        {"Esc in the text", true, true, Qt::Key_Escape, true},
        {"Enter in the text stays a paragraph", true, true, Qt::Key_Return, false},
        {"Enter on the button", true, false, Qt::Key_Return, true},
        {"keypad Enter on the button", true, false, Qt::Key_Enter, true},
        {"Esc on the button", true, false, Qt::Key_Escape, true},
        {"Esc in the text, button hidden", false, true, Qt::Key_Escape, false},
        {"Enter outside the text, button hidden", false, false, Qt::Key_Return, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The list belongs to the fixture and would carry over from the row before, while the
        // window is new for each row.
        desktop.clear();
        auto w = make();
        platform::RichTextBox* text = w->rtfText();
        text->setText(QStringLiteral("write to bob@x.org"));
        auto* button = w->findChild<QPushButton*>(QStringLiteral("cmdContact"));
        ASSERT_NE(button, nullptr);
        if (row.shown) {
            hover(text, QStringLiteral("ob@x"));
            ASSERT_TRUE(button->isVisible());
        }
        // Puts the caret at the very start, so a Return typed into the text shows up as a "\r\n"
        // in front of it.
        text->setSelStart(0);
        // Works out to three cases: the text when the row says so, the button when it is shown,
        // and otherwise the window itself, since a hidden button cannot have the focus.
        QWidget* target = row.focusInText || !row.shown ? static_cast<QWidget*>(text) : button;
        if (!row.focusInText && !row.shown)
            target = w.get();
        keyClick(target, row.key);

        const QString message = QDir(root()).filePath(QStringLiteral("~temp.eml"));
        EXPECT_EQ(desktop, row.composes ? QStringList{message} : QStringList());
        // A button that was shown goes away only if the key composed the message; the Return that
        // makes a new paragraph leaves it in place.
        EXPECT_EQ(button->isVisible(), row.shown && !row.composes);
        const bool newline = row.focusInText && row.key == Qt::Key_Return;
        EXPECT_EQ(text->Text(), newline ? QStringLiteral("\r\nwrite to bob@x.org") : QStringLiteral("write to bob@x.org"));
    }
}

TEST_F(DocumentLinks, NavigateOpensBrowserLinksAndMailsAddressesWhileLinkModeIsOn)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    text->setText(QStringLiteral("a www.x.org b https://x.org c bob@x.org\td"));
    hover(text, QStringLiteral("x.org b"));
    press(text, Qt::LeftButton, QEvent::MouseButtonDblClick);
    EXPECT_EQ(host.browsers, QStringList{QStringLiteral("http://www.x.org|2")});

    hover(text, QStringLiteral("//x.org"));
    w->NavigatAsWebpage_Click();
    EXPECT_EQ(host.browsers.size(), 1) << "https: is shown but not opened";
    EXPECT_TRUE(desktop.isEmpty());

    // A tab does not end the word: the address with it goes whole into one URL.
    hover(text, QStringLiteral("ob@"));
    w->NavigatAsWebpage_Click();
    EXPECT_EQ(desktop, QStringList{QStringLiteral("mailto:bob@x.org\td")});

    // The address is still the last one hovered, so the same command now meets a refusal. The host
    // notes an error as the message, a bar and the label.
    desktopAnswer = platform::LaunchResult{false, QStringLiteral("No mail program")};
    w->NavigatAsWebpage_Click();
    EXPECT_EQ(host.errors, QStringList{QStringLiteral("No mail program|  You must select a address ")});

    // The remembered address stays in place, so link mode alone decides here. The two entries in
    // `desktop` are the successful and the refused opening above.
    item(*w, "mode5")->trigger();
    w->NavigatAsWebpage_Click();
    EXPECT_EQ(desktop.size(), 2) << "nothing with link mode off";
}

TEST_F(DocumentLinks, RightClickPopsUpTheEditMenuWithoutASnapshot)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    text->setText(QStringLiteral("http://x.org"));
    // Brings the history to a known state after the text was set, so that `last()` can be compared
    // before and after the press.
    w->ReserUndoCounter();
    const int snapshots = w->history().last();
    auto* edit = w->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    ASSERT_NE(edit, nullptr);
    hover(text, QStringLiteral("x.org"));
    // The menu has to be popped up without waiting for a choice, or this call would not return.
    // The hover before it is what makes the link item visible in the menu.
    press(text, Qt::RightButton);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(item(*w, "NavigatAsWebpage")->isVisible());
    EXPECT_EQ(w->history().last(), snapshots);
    // An open popup holds the mouse and keyboard, so it is closed before the window goes away.
    edit->close();
}

TEST_F(DocumentLinks, DraggingASelectionPutsItOnTheClipboard)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    text->setText(QStringLiteral("drag these words"));
    text->select(0, 4);
    // A known old value, so the last check cannot pass on something left on the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("old"));
    QTextCursor cursor(text->document());
    // Position 1 lies inside the selected "drag", so the press is one on the selection and not one
    // that starts a new selection.
    cursor.setPosition(1);
    const QPointF from = text->cursorRect(cursor).center();
    QMouseEvent down(QEvent::MouseButtonPress, from, text->viewport()->mapToGlobal(from), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text->viewport(), &down);
    // Moves farther than the platform's drag distance, so the movement counts as a drag and not as
    // an unsteady click. The left button is given as held, while no button changes in the move
    // itself.
    const QPointF to = from + QPointF(0, QApplication::startDragDistance() + 40);
    QMouseEvent move(QEvent::MouseMove, to, text->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // The text control would start a real drag here; only the window's part is checked.
    static_cast<QObject*>(w.get())->eventFilter(text->viewport(), &move);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("drag"));
}

// ---- Sending and launching ----

TEST_F(DocumentLinks, SuiteProgramsGetTheHandOverFileAsOneArgument)
{
    // The recorders stand in for the suite's programs under the names the launcher looks for, in
    // the directory that make() gives it.
    ASSERT_TRUE(testenv::installRecorder(programs.path(), QStringLiteral("Scrivane")));
    ASSERT_TRUE(testenv::installRecorder(programs.path(), QStringLiteral("Corvello")));
    auto w = make();
    // The quotes are there to show that the text travels in the file and leaves the command line
    // alone.
    w->rtfText()->setText(QStringLiteral("hand \"over\" text"));
    item(*w, "mnuFileSendQuarn")->trigger();
    item(*w, "mnuToolsSource")->trigger();
    const QString handOver = QDir(root()).filePath(QStringLiteral("Temp/default.bak"));
    // The programs run on their own, so the log is awaited until it holds two starts. Both get the
    // same path, which makes their order in the log unimportant.
    const QList<QStringList> starts = testenv::waitForStarts(recordFile, 2);
    EXPECT_EQ(starts, (QList<QStringList>{{handOver}, {handOver}}));
    EXPECT_EQ(readBytes(handOver).trimmed(), "hand \"over\" text");
    EXPECT_EQ(readBytes(QDir(root()).filePath(QStringLiteral("Temp.txt"))).trimmed(), "hand \"over\" text");
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('\n').toStdString();
}

// The copies the window hands to other programs are names of the suite's own: a link
// planted at one is never written through into the user's file it leads to. The
// failure is said with the name, and nothing is opened on what stands there.
TEST_F(DocumentLinks, AHandOverCopyNeverWritesThroughALinkAtItsName)
{
    QTemporaryDir user;
    const QString thesis = QDir(user.path()).filePath(QStringLiteral("thesis.txt"));
    // The command is tried with a link at each name it writes: mnuFileSend3 writes both
    // Temp/default.bak and Temp.txt, so it has two rows, and either one being taken must stop it.
    const struct {
        const char* command;
        const char* name;
    } rows[] = {
        {"mnuFileSendQuarn", "Temp/default.bak"},
        {"mnuFileSend3", "Temp/default.bak"},
        {"mnuFileSend3", "Temp.txt"},
        {"mnuFileSend4", "temp.rtf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " " + row.name);
        // Takes away the link and the copies of the row before, so that one planted name at a time
        // is tested. Removing a link this way leaves its target alone.
        QDir(root()).removeRecursively();
        QFile mine(thesis);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mine.write("my thesis\n");
        mine.close();
        const QString own = QDir(root()).filePath(QString::fromLatin1(row.name));
        // A name such as Temp/default.bak needs its directory first, since the root was just
        // removed and the window has not created it yet.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(own).absolutePath()));
        ASSERT_TRUE(QFile::link(thesis, own));
        auto w = make();
        w->rtfText()->setText(QStringLiteral("the document"));
        host.errors.clear();
        desktop.clear();
        item(*w, row.command)->trigger();
        EXPECT_EQ(readBytes(thesis), "my thesis\n");
        // The link itself must still stand: the window neither writes through it nor replaces it
        // with a file of its own.
        EXPECT_EQ(QFileInfo(own).symLinkTarget(), thesis);
        EXPECT_TRUE(desktop.isEmpty()) << desktop.join(',').toStdString();
        // Exactly one error also shows that nothing was started afterwards: no recorder is
        // installed in this test, so a start would have added a second error for the program not
        // found.
        ASSERT_EQ(host.errors.size(), 1);
        EXPECT_TRUE(host.errors[0].contains(own)) << host.errors[0].toStdString();
    }
}

TEST_F(DocumentLinks, FailedStartsAreReportedWithTheirLabelsOrNotAtAll)
{
    auto w = make();
    // The programs directory is empty at first, so each of these starts fails. The label is the
    // part the host notes after the bar; the last row expects silence.
    const struct {
        const char* item;
        const char* label; // empty: not reported
    } rows[] = {
        {"mnuFileSendQuarn", "Velmora : Sending to Pad v1.04 Vantix"},
        {"mnuFileSendSource", "Velmora : Sending to Pad v1.04 Vantix"},
        {"mnuToolsPad", "Velmora : Sending to Pad v1.04 Vantix"},
        {"mnuToolsCapture", " Screen Capture file found error !!!"},
        {"mnuToolsWebedit", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        host.errors.clear();
        item(*w, row.item)->trigger();
        if (*row.label) {
            ASSERT_EQ(host.errors.size(), 1);
            EXPECT_TRUE(host.errors.first().endsWith(QLatin1Char('|') + QLatin1String(row.label)));
            EXPECT_TRUE(host.errors.first().startsWith(QLatin1String("File not found"))) << host.errors.first().toStdString();
        } else {
            EXPECT_TRUE(host.errors.isEmpty());
        }
    }
    // The programs appear while the window is already open, and its next start finds them, so the
    // launcher looks for a program each time it is asked.
    ASSERT_TRUE(testenv::installRecorder(programs.path(), QStringLiteral("capture")));
    ASSERT_TRUE(testenv::installRecorder(programs.path(), QStringLiteral("Lumbrae")));
    host.errors.clear();
    item(*w, "mnuToolsCapture")->trigger();
    item(*w, "mnuToolsWebedit")->trigger();
    // One inner list per start holds its arguments, so two empty lists mean two starts with
    // nothing passed.
    EXPECT_EQ(testenv::waitForStarts(recordFile, 2), (QList<QStringList>{{}, {}})) << "started without arguments";
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(DocumentLinks, NotepadAndWordpadOpenTheirFilesOnTheDesktop)
{
    auto w = make();
    w->rtfText()->setText(QStringLiteral("some text"));
    item(*w, "mnuFileSend3")->trigger();
    item(*w, "mnuFileSend4")->trigger();
    const QString textCopy = QDir(root()).filePath(QStringLiteral("Temp.txt"));
    const QString richCopy = QDir(root()).filePath(QStringLiteral("temp.rtf"));
    EXPECT_EQ(desktop, (QStringList{textCopy, richCopy}));
    EXPECT_EQ(readBytes(textCopy).trimmed(), "some text");
    EXPECT_TRUE(readBytes(richCopy).startsWith("{\\rtf"));

    // Both openings are refused now, yet one message is expected: one of the two commands passes
    // over the failure in silence.
    desktopAnswer = platform::LaunchResult{false, QStringLiteral("No editor")};
    item(*w, "mnuFileSend3")->trigger();
    item(*w, "mnuFileSend4")->trigger();
    EXPECT_EQ(host.errors, QStringList{QStringLiteral("No editor|Velmora : Snding to Pad v1.04 Vantix")});
}

TEST_F(DocumentLinks, WordGetsRichTextWithoutOverwritingOtherFilesOfTheUser)
{
    QTemporaryDir tools, docs;
    // Has to come before make(), which hands the program to the window.
    officeProgram = fakes::installFakeOffice(tools.path());
    const QString plain = docs.filePath(QStringLiteral("notes.txt"));
    const QString rich = docs.filePath(QStringLiteral("letter.rtf"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("user's own text");
    f.close();
    // A caption that is no rich-text file leads to a copy under Temp, with its ending changed to
    // .rtf: notes.txt becomes Temp/notes.rtf. A caption that already names an .rtf file is written
    // in place; letter.rtf does not exist beforehand, so there is nothing to overwrite.
    const struct {
        QString caption;
        QString expected;
    } rows[] = {
        {QStringLiteral("Document"), QDir(root()).filePath(QStringLiteral("Temp/Document.rtf"))},
        {plain, QDir(root()).filePath(QStringLiteral("Temp/notes.rtf"))},
        {rich, rich},
    };
    int calls = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption.toStdString());
        auto w = make();
        w->setWindowTitle(row.caption);
        w->rtfText()->setText(QStringLiteral("for the word processor"));
        item(*w, "mnuFileSend1")->trigger();
        // The log grows over the rows, so each row waits for one call more than the last and looks
        // at the newest entry.
        const QList<QStringList> logged = fakes::fakeOfficeCalls(tools.path(), ++calls);
        ASSERT_EQ(logged.size(), calls);
        EXPECT_EQ(logged.last(), QStringList{row.expected});
        EXPECT_TRUE(readBytes(row.expected).startsWith("{\\rtf"));
    }
    EXPECT_EQ(readBytes(plain), "user's own text");
    // The caption "Document" could also be read as a relative path; no such file may appear in the
    // working directory.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("Document"))));
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('\n').toStdString();

    // An empty name stands for no word processor. The open windows already have theirs, so a new
    // one is made.
    officeProgram.clear();
    auto w = make();
    item(*w, "mnuFileSend1")->trigger();
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors.first().endsWith(QStringLiteral("| This option Need Microsoft Word 9.0 or newest !!!")));
}

// A rich-text file of LibreOffice's, its first paragraph (with a bookmark and a
// footnote) deleted: sending it to the word processor saves it in place, and so asks
// first, naming the parts the save would leave out, as Save does. No writes nothing
// and sends nothing; Yes writes and sends.
TEST_F(DocumentLinks, WordAsksBeforeARichTextFileLosesPartsTheSaveWouldLeaveOut)
{
    QTemporaryDir tools, docs;
    officeProgram = fakes::installFakeOffice(tools.path());
    const QString path = docs.filePath(QStringLiteral("report.rtf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/tests/platform/fixtures/rtf/lo_parts.rtf"), path));
    // QFile::copy takes over the permissions of the source, and a read-only fixture would
    // otherwise make the save fail for the wrong reason.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = readBytes(path);
    auto w = make();
    dialogs.openAnswers.append(shell::FileChoice{path, 1});
    w->mnuFileOpen_Click();
    ASSERT_EQ(QFileInfo(w->windowTitle()).fileName(), QStringLiteral("report.rtf"));
    // Selects from the start of the text to the start of the second paragraph, so the first
    // paragraph goes together with its end and with the parts attached to it.
    QTextCursor cursor = w->rtfText()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    {
        // The recorder answers the question in place of a user. It lives in its own block so that
        // it is gone before the one that answers Yes takes over.
        testenv::MessageRecorder no(platform::MsgAnswer::No);
        item(*w, "mnuFileSend1")->trigger();
        ASSERT_EQ(no.shown.size(), 1);
        for (const char* part : {"1 bookmark", "1 footnote"})
            EXPECT_TRUE(no.shown[0].text.contains(QLatin1String(part))) << no.shown[0].text.toStdString();
    }
    EXPECT_EQ(readBytes(path), original) << "cmp";
    // After No the file must be unchanged to the byte, and the word processor must not have been
    // called.
    EXPECT_TRUE(fakes::fakeOfficeCalls(tools.path(), 0).isEmpty());
    // Clears the record of writes, so that the check after the second round speaks of that round
    // alone.
    platform::forgetTextWritesAroundTheDecision();
    {
        testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
        item(*w, "mnuFileSend1")->trigger();
        EXPECT_EQ(yes.shown.size(), 1);
    }
    // The write came right after the overwrite decision, with no question between.
    EXPECT_TRUE(platform::textWritesAroundTheDecision().isEmpty())
        << platform::textWritesAroundTheDecision().join(' ').toStdString();
    // The count starts from nothing because the refused round made no call; the one argument is
    // the user's own file, not a copy under Temp.
    EXPECT_EQ(fakes::fakeOfficeCalls(tools.path(), 1), QList<QStringList>{QStringList{path}});
    EXPECT_NE(readBytes(path), original);
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('\n').toStdString();
    // The tag is where the document's changed mark is kept. It is set back to unchanged before the
    // window goes, as no recorder is left to answer a question.
    w->rtfText()->setTag(QStringLiteral("Documnt not changed"));
}

TEST_F(DocumentLinks, OutlookExpressComposesAMessageWithoutRecipients)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    text->setText(QStringLiteral("Quarterly figures\r\nare attached"));
    // The first nine characters, "Quarterly", become the subject, while the message body still
    // holds the whole text. The first header being Subject also shows that no recipient line was
    // written.
    text->select(0, 9);
    item(*w, "mnuFileSend2")->trigger();
    const QString message = QDir(root()).filePath(QStringLiteral("~temp.eml"));
    ASSERT_EQ(desktop, QStringList{message});
    const QByteArray mail = readBytes(message);
    EXPECT_TRUE(mail.startsWith("Subject: Quarterly\r\nMIME-Version: 1.0\r\n")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("filename=\"default.rtf\""));
    EXPECT_TRUE(mail.contains("Quarterly figures\r\nare attached"));

    // Without a selection the subject is empty; a mail handler that fails is reported.
    text->setSelStart(0);
    desktopAnswer = platform::LaunchResult{false, QStringLiteral("No mail program")};
    item(*w, "mnuFileSend2")->trigger();
    EXPECT_TRUE(readBytes(message).startsWith("Subject: \r\n"));
    EXPECT_EQ(host.errors, QStringList{QStringLiteral("No mail program| Sending e-mail !!!")});
}

TEST_F(DocumentLinks, FrameMenusAndThePlugsLocation)
{
    auto w = make();
    w->setWindowTitle(QStringLiteral("/docs/page.htm"));
    // These three menus belong to the frame, so the window only passes the request to its host.
    // Plugs also stores the window's caption in the user's settings, which is read back below.
    item(*w, "mnuPlugs")->trigger();
    item(*w, "mnuWindow")->trigger();
    item(*w, "mnuHelp")->trigger();
    using Menu = shell::DocumentHost::FrameMenu;
    EXPECT_EQ(host.frameMenus, (QList<Menu>{Menu::Plugs, Menu::Windows, Menu::Help}));
    EXPECT_EQ(platform::SettingsStore::user().value(QStringLiteral("Velmora"), QStringLiteral("Settings"),
                                                    QStringLiteral("LocationText")),
              QStringLiteral("/docs/page.htm"));
    // An entry that opens a menu is known by the menu's name, and an entry without one by its own,
    // so the list shows the order of the whole bar whichever kind each entry is.
    const QList<QAction*> bar = w->menuBarItems();
    QStringList names;
    for (QAction* action : bar)
        names.append(action->menu() ? action->menu()->objectName() : action->objectName());
    EXPECT_EQ(names, (QStringList{"mnuFile", "mnuEdit", "mnuMode", "mnuFormat", "mnuTools", "mnuPlugs", "mnuWindow", "mnuHelp"}));
}

} // namespace
