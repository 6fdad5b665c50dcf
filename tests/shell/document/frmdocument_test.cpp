#include "shell/document/frmdocument.h"

#include "platform/widgets/dpi.h"
#include "platform/core/charsets.h"
#include "platform/core/folders.h"
#include "platform/widgets/richtextbox.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "platform/gui/rtfformat.h"
#include "platform/gui/rtfreader.h"
#include "shell/document/documentfiles.h"
#include "tests/shell/document/fakes.h"
#include "tests/support/testenv.h"
#include "tests/support/otherprogram.h"
#include "platform/core/fileidentity.h"
#include "tests/support/fakeoffice.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/watcher.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/charsetpages.h"
#include "tests/support/rtfwords.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::MsgAnswer;
using shell::FileChoice;
namespace F = shell::DocumentFiles;

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Key presses as the keyboard sends them to the text control.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text);
    QCoreApplication::sendEvent(target, &shortcut);
    if (!shortcut.isAccepted() && modifiers != Qt::NoModifier)
        return; // a shortcut elsewhere would take it
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

void typeText(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        int key = c.toUpper().unicode();
        if (c == QLatin1Char(' '))
            key = Qt::Key_Space;
        else if (c == QLatin1Char('\r'))
            key = Qt::Key_Return;
        pressKey(target, key, Qt::NoModifier, QString(c));
    }
}

void clickText(platform::RichTextBox* text, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, text->viewport()->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(text->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, text->viewport()->mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(text->viewport(), &release);
}

class DocumentWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        const QDir fixtures(QStringLiteral(DOCUMENT_FIXTURES));
        for (const QString& name : fixtures.entryList(QDir::Files))
            QFile::copy(fixtures.filePath(name), work.filePath(name));
    }

    // A window as the frame makes it: loaded, then its history started afresh.
    std::unique_ptr<frmDocument> make()
    {
        frmDocument::Services services;
        services.dialogs = std::make_unique<fakes::FakeDialogs>(dialogs);
        services.office = platform::OfficeSuite(officeProgram);
        services.printerPageWidth = [this] { return printerWidth; };
        auto window = std::make_unique<frmDocument>(host, std::move(services));
        window->ReserUndoCounter();
        return window;
    }

    QString path(const QString& name) const { return work.filePath(name); }

    QAction* item(frmDocument& w, const char* name) { return w.findChild<QAction*>(QLatin1String(name)); }

    // Opens through the File menu, the dialog answering with the file.
    void open(frmDocument& w, const QString& file)
    {
        dialogs.openAnswers.append(FileChoice{file, 1});
        w.mnuFileOpen_Click();
    }

    // A window shown with `file` opened through the File menu and "Typed " typed
    // at its start, or typed at its end and taken back (a save then is unedited).
    std::unique_ptr<frmDocument> openAndType(const QString& file, bool typed)
    {
        auto w = make();
        w->show();
        open(*w, file);
        w->rtfText()->moveCursor(typed ? QTextCursor::Start : QTextCursor::End);
        typeText(w->rtfText(), QStringLiteral("Typed "));
        if (!typed) {
            for (int i = 0; i < 6; ++i)
                QTest::keyClick(w->rtfText(), Qt::Key_Backspace);
        }
        return w;
    }

    QTemporaryDir work;
    fakes::FakeHost host;
    fakes::FakeDialogs::State dialogs;
    QString officeProgram;
    std::optional<int> printerWidth;
};

// ---- Load set-up ----

TEST_F(DocumentWindow, LoadSetUpWithoutPrinterAndFontBoxes)
{
    struct Row {
        const char* size;
        double expected;
    };
    const Row rows[] = {{"10", 10}, {"12", 12}, {"14", 12}, {"", 12}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.size);
        host.fontName = QStringLiteral("Courier New");
        host.fontSize = QString::fromLatin1(r.size);
        auto w = make();
        EXPECT_EQ(w->rtfText()->font().family(), QStringLiteral("Courier New"));
        EXPECT_DOUBLE_EQ(w->rtfText()->font().pointSizeF(), r.expected);
        EXPECT_EQ(w->Tag(), QStringLiteral("Document"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Document"));
        EXPECT_EQ(w->PageWidth(), 11800);
        EXPECT_EQ(w->TextWidth(), 10400);
        const double dpi = platform::logicalDpi(w.get());
        EXPECT_EQ(w->width(), platform::twipsToPixels(10800, dpi));
        EXPECT_EQ(w->height(), platform::twipsToPixels(5000, dpi));
        EXPECT_EQ(w->rtfText()->width(), platform::twipsToPixels(10400, dpi));
        EXPECT_TRUE(item(*w, "mode3")->isChecked());
        EXPECT_FALSE(item(*w, "mode1")->isChecked());
        EXPECT_FALSE(item(*w, "mode2")->isChecked());
        EXPECT_TRUE(w->rtfText()->Tag().isEmpty()) << "a new window has nothing to save";
    }
}

TEST_F(DocumentWindow, PrinterLineWidthAndPageSetup)
{
    printerWidth = 12240;
    auto w = make();
    EXPECT_EQ(w->TextWidth(), 10799);
    EXPECT_EQ(w->rtfText()->wrapMode(), platform::RichTextBox::WrapMode::FixedWidth);
    EXPECT_EQ(w->rtfText()->RightMargin(), 10799);

    w->mode1_Click();
    EXPECT_EQ(w->rtfText()->wrapMode(), platform::RichTextBox::WrapMode::NoWrap);
    printerWidth = 11906; // another printer chosen in the set-up dialog
    w->mnuFilePageSetup_Click();
    EXPECT_EQ(dialogs.pageSetups, 1);
    EXPECT_EQ(w->TextWidth(), 10465);
    EXPECT_EQ(w->wrapMode(), shell::DocumentLayout::WrapMode::Wysiwyg);
    EXPECT_TRUE(item(*w, "mode3")->isChecked());
    EXPECT_EQ(w->rtfText()->RightMargin(), 10465);
}

TEST_F(DocumentWindow, WrapModesAndLayout)
{
    auto w = make();
    const double dpi = platform::logicalDpi(w.get());
    w->mode1_Click();
    EXPECT_EQ(w->rtfText()->wrapMode(), platform::RichTextBox::WrapMode::NoWrap);
    EXPECT_TRUE(item(*w, "mode1")->isChecked());
    EXPECT_FALSE(item(*w, "mode3")->isChecked());
    EXPECT_EQ(w->rtfText()->pos(), QPoint(platform::twipsToPixels(120, dpi), platform::twipsToPixels(340, dpi)));

    w->mode2_Click();
    EXPECT_EQ(w->rtfText()->wrapMode(), platform::RichTextBox::WrapMode::WindowWidth);
    EXPECT_TRUE(item(*w, "mode2")->isChecked());
    EXPECT_FALSE(item(*w, "mode1")->isChecked());

    w->mode3_Click();
    EXPECT_TRUE(item(*w, "mode3")->isChecked());
    EXPECT_FALSE(item(*w, "mode2")->isChecked());
    EXPECT_EQ(w->rtfText()->width(), platform::twipsToPixels(10400, dpi)) << "the window is wider than a line";
}

TEST_F(DocumentWindow, ActivationShowsTheBarsAndSetsTheWindowState)
{
    struct Row {
        const char* name;
        shell::DocumentLayout::WindowStyleChecks style;
        bool maximized;
        bool visible;
    };
    const Row rows[] = {
        {"full screen MDI", {true, false, false, false}, true, false},
        {"normal MDI", {false, true, false, false}, false, false},
        {"explorer", {false, false, true, false}, true, false},
        {"full screen", {false, false, false, true}, true, true},
        {"none", {}, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host.calls.clear();
        host.style = r.style;
        auto w = make();
        w->Form_Activate();
        EXPECT_EQ(host.calls, (QStringList{QStringLiteral("showDocumentBar"), QStringLiteral("selectTab")}));
        EXPECT_EQ(w->isMaximized(), r.maximized);
        EXPECT_EQ(w->isVisible(), r.visible);
    }
}

TEST_F(DocumentWindow, BarToggles)
{
    auto w = make();
    w->mnuViewToolbar_Click();
    EXPECT_FALSE(item(*w, "mnuViewToolbar")->isChecked());
    w->WindowsBar_Click();
    EXPECT_TRUE(item(*w, "WindowsBar")->isChecked());
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("toggleDocumentBar"), QStringLiteral("toggleCategoryBar")}));
    w->mnuViewStatusBar_Click();
    EXPECT_EQ(host.statusBarVisible, std::optional<bool>(false));
    w->mnuViewStatusBar_Click();
    EXPECT_EQ(host.statusBarVisible, std::optional<bool>(true));
}

// ---- Typing, undo and redo ----

TEST_F(DocumentWindow, TypingUndoAndRedoThroughTheHistory)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    typeText(text, QStringLiteral("one two "));
    ASSERT_EQ(text->Text(), QStringLiteral("one two "));
    EXPECT_EQ(text->Tag(), F::kChanged);
    EXPECT_EQ(w->history().last(), 3);

    QAction* undo = item(*w, "mnuEditUndo");
    QAction* redo = item(*w, "Redo");
    struct Step {
        const char* action;
        const char* text;
        bool undoEnabled;
        bool redoEnabled;
    };
    const Step steps[] = {
        {"undo", "one", true, true},          {"undo", "", true, true},          {"undo", "", false, true},
        {"undo", "", false, true},            {"redo", "", true, true},          {"redo", "one", true, true},
        {"redo", "one two", true, true},      {"redo", "one two ", true, false},
    };
    int row = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << row++ << ' ' << s.action);
        if (QLatin1String(s.action) == QLatin1String("undo"))
            w->mnuEditUndo_Click();
        else
            w->Redo_Click();
        EXPECT_EQ(text->Text(), QString::fromLatin1(s.text));
        EXPECT_EQ(undo->isEnabled(), s.undoEnabled);
        EXPECT_EQ(redo->isEnabled(), s.redoEnabled);
    }
    EXPECT_EQ(text->Tag(), F::kChanged) << "every restore marks the document changed";
}

TEST_F(DocumentWindow, KeysAndClicksTakeSnapshots)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    typeText(text, QStringLiteral("ab"));
    EXPECT_EQ(w->history().last(), 1) << "letters take no snapshot";
    clickText(text, Qt::RightButton);
    EXPECT_EQ(w->history().last(), 1) << "a right press takes none";
    typeText(text, QStringLiteral("c"));
    clickText(text);
    EXPECT_EQ(w->history().last(), 2) << "a press after typing takes one";
    EXPECT_EQ(w->history().slot(2).caret, 3) << "taken before the press moves the caret";
    clickText(text);
    EXPECT_EQ(w->history().last(), 2);
    typeText(text, QStringLiteral("\r"));
    EXPECT_EQ(w->history().last(), 3) << "Enter takes one before it goes down";
}

TEST_F(DocumentWindow, CtrlZIsTheWindowsUndoNotTheControls)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    typeText(text, QStringLiteral("one two"));
    pressKey(text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text->Text(), QString()) << "the first undo lands before the last word";
    pressKey(text, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(text->Text(), QStringLiteral("one"));
}

TEST_F(DocumentWindow, ClipboardCommands)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    text->setText(QStringLiteral("hello world"));
    QClipboard* clipboard = QGuiApplication::clipboard();

    text->select(6, 5);
    clipboard->setText(QStringLiteral("junk"));
    w->mnuEditCopy_Click();
    EXPECT_EQ(clipboard->text(), QStringLiteral("world"));
    EXPECT_EQ(w->history().last(), 1) << "copy takes no snapshot";

    w->mnuEditCut_Click();
    EXPECT_EQ(text->Text(), QStringLiteral("hello "));
    EXPECT_EQ(clipboard->text(), QStringLiteral("world"));
    EXPECT_EQ(w->history().last(), 2);

    w->mnuEditPaste_Click();
    EXPECT_EQ(text->Text(), QStringLiteral("hello world"));
    EXPECT_EQ(w->history().last(), 3);

    text->setSelStart(0);
    w->mnuEditCut_Click();
    EXPECT_EQ(w->history().last(), 4) << "a cut of nothing still takes a snapshot";
    EXPECT_TRUE(clipboard->text().isEmpty()) << "and still empties the clipboard";
}

TEST_F(DocumentWindow, PlainLayout)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    text->setTextRTF(QStringLiteral("{\\rtf1\\ansi {\\b\\i\\ul bold} \\qc centred\\par}"));
    w->mode4_Click();
    text->select(0, text->textLength());
    EXPECT_EQ(text->SelBold(), std::optional<bool>(false));
    EXPECT_EQ(text->SelItalic(), std::optional<bool>(false));
    EXPECT_EQ(text->SelUnderline(), std::optional<bool>(false));
    EXPECT_EQ(text->SelAlignment(), std::optional<int>(0));
    EXPECT_EQ(text->SelIndent(), std::optional<int>(200));
    EXPECT_EQ(text->SelRightIndent(), std::optional<int>(1000));
    EXPECT_EQ(host.clearedPanels, 1);
}

// ---- Open ----

TEST_F(DocumentWindow, OpenLoadsEachKindOfTextFile)
{
    struct Row {
        const char* file;
        const char* text;
        int plainLayouts; // the plain layout ran (it clears the frame's status panel)
        const char* browser;
    };
    const Row rows[] = {
        {"sample.rtf", "Hello rich text.", 0, nullptr},
        {"notes.txt", "Plain notes\r\nsecond line", 1, nullptr},
        {"page.htm", "<html><body><p class=\"x\">Page</p></body></html>", 0, nullptr},
        {"notes.html", "<html><body><p class=\"x\">Page</p></body></html>", 0, nullptr},
        {"data.xml", "<?xml version=\"1.0\"?>\r\n<data>1</data>", 0, nullptr},
        {"readme.nfo", "NFO text", 0, nullptr},
        {"message.eml", "From: a@example.com\r\nSubject: Hi\r\n\r\nBody http://example.com/x", 1, "|11"},
        {"photo.jpeg", "not really a picture", 1, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        host = fakes::FakeHost();
        auto w = make();
        typeText(w->rtfText(), QStringLiteral("old "));
        w->rtfText()->setTag(F::kNotChanged);
        const QString file = path(QString::fromLatin1(r.file));
        open(*w, file);

        EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(w->rtfText()->Text().startsWith(QString::fromLatin1(r.text)))
            << w->rtfText()->Text().toStdString();
        EXPECT_EQ(w->windowTitle(), file);
        EXPECT_EQ(w->rtfText()->Tag(), F::kNotChanged);
        EXPECT_EQ(w->rtfText()->SelStart(), 0);
        EXPECT_EQ(w->history().pos(), 1);
        EXPECT_EQ(w->history().last(), 1);
        EXPECT_EQ(w->history().slot(0).text, w->rtfText()->TextRTF()) << "the history holds only the opened text";
        EXPECT_EQ(host.tabUpdates, QStringList{file + QStringLiteral("|3")});
        EXPECT_EQ(host.animations, QStringList{QStringLiteral("Read")});
        EXPECT_EQ(host.clearedPanels, r.plainLayouts);
        EXPECT_EQ(host.browsers, r.browser ? QStringList{file + QString::fromLatin1(r.browser)} : QStringList{});
        ASSERT_EQ(dialogs.openRequests.size(), 1);
        EXPECT_EQ(dialogs.openRequests[0].title, QStringLiteral("Open File Resource "));
        EXPECT_EQ(dialogs.openRequests[0].filter, F::kOpenFilter);
        dialogs.openRequests.clear();
    }
}

TEST_F(DocumentWindow, OpenNfoShowsBlackTerminal)
{
    auto w = make();
    open(*w, path(QStringLiteral("readme.nfo")));
    platform::RichTextBox* text = w->rtfText();
    text->select(0, text->textLength());
    EXPECT_EQ(text->SelFontName(), std::optional<QString>(QStringLiteral("Terminal")));
    EXPECT_EQ(text->SelFontSize(), std::optional<double>(10));
    EXPECT_EQ(text->SelColor(), std::optional<std::int32_t>(0));
}

TEST_F(DocumentWindow, OpenAppliesThePlainLayoutBelow300000Bytes)
{
    // Lines of 100 bytes with their CR LF, the last one cut to the size.
    QByteArray lines;
    while (lines.size() < 300'000)
        lines += QByteArray(98, 'a') + "\r\n";
    writeBytes(path(QStringLiteral("small.txt")), lines.left(299'999));
    writeBytes(path(QStringLiteral("large.txt")), lines.left(300'000));
    auto w = make();
    open(*w, path(QStringLiteral("small.txt")));
    EXPECT_EQ(host.clearedPanels, 1);
    open(*w, path(QStringLiteral("large.txt")));
    EXPECT_EQ(host.clearedPanels, 1);
    EXPECT_EQ(w->windowTitle(), path(QStringLiteral("large.txt")));
}

TEST_F(DocumentWindow, OpenOfPicturesAndOfficeFilesKeepsTheDocument)
{
    auto w = make();
    typeText(w->rtfText(), QStringLiteral("mine"));
    w->rtfText()->setTag(F::kNotChanged);

    open(*w, path(QStringLiteral("picture.gif")));
    EXPECT_EQ(host.pictures, QStringList{path(QStringLiteral("picture.gif"))});
    EXPECT_EQ(host.errors, QStringList{QStringLiteral("The picture editor is not available.| Opening a new file !!!")});

    host.errors.clear();
    host.pictureResult = platform::LaunchResult{true, QString()};
    open(*w, path(QStringLiteral("picture.gif")));
    EXPECT_TRUE(host.errors.isEmpty());
    EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("mine"));

    open(*w, path(QStringLiteral("sheet.xls")));
    EXPECT_TRUE(host.errors.isEmpty());
    EXPECT_TRUE(w->rtfText()->Text().contains(QStringLiteral("sheet.xls")));
    EXPECT_TRUE(w->rtfText()->Text().startsWith(QStringLiteral("mine"))) << "the object goes in at the caret";

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Document"));
    EXPECT_TRUE(host.tabUpdates.isEmpty());
    EXPECT_EQ(w->history().last(), 1) << "the history is not reset";
}

TEST_F(DocumentWindow, OpenWordDocuments)
{
    QTemporaryDir tools;
    struct Row {
        const char* name;
        bool office;
        const char* file;
        const char* text;     // the document after Open, or null when it failed
        const char* error;
    };
    const Row rows[] = {
        {"converted by the office suite", true, "letter.doc", "Converted letter", nullptr},
        {"rich text needs no office suite", false, "ours.doc", "Saved by us", nullptr},
        {"no office suite", false, "letter.doc", nullptr,
         "This needs the word processor, and LibreOffice (soffice) is not installed.| Opening a new file !!!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host = fakes::FakeHost();
        officeProgram = r.office ? fakes::installFakeOffice(tools.path()) : QString();
        auto w = make();
        typeText(w->rtfText(), QStringLiteral("mine"));
        const QString file = path(QString::fromLatin1(r.file));
        testenv::MessageRecorder boxes(MsgAnswer::No);
        open(*w, file);
        EXPECT_EQ(boxes.shown.size(), 1);
        if (r.text) {
            EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(w->rtfText()->Text().startsWith(QString::fromLatin1(r.text)))
                << w->rtfText()->Text().toStdString();
            EXPECT_EQ(w->windowTitle(), file);
        } else {
            EXPECT_EQ(host.errors, QStringList{QString::fromLatin1(r.error)});
            EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("mine"));
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Document"));
            EXPECT_EQ(w->rtfText()->Tag(), F::kChanged);
        }
    }
}

TEST_F(DocumentWindow, OpenWordDocumentThroughTheInstalledOfficeSuite)
{
    officeProgram = platform::OfficeSuite::findInstalled();
    if (officeProgram.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    auto w = make();
    open(*w, path(QStringLiteral("word.doc")));
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w->rtfText()->Text().startsWith(QStringLiteral("Hello from Word")))
        << w->rtfText()->Text().toStdString();
    EXPECT_EQ(w->windowTitle(), path(QStringLiteral("word.doc")));
}

TEST_F(DocumentWindow, OpenOfAnUnreadableFileLeavesTheWindowAsItWas)
{
    auto w = make();
    typeText(w->rtfText(), QStringLiteral("mine"));
    w->rtfText()->setTag(F::kNotChanged);
    open(*w, path(QStringLiteral("missing.txt")));
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].endsWith(QStringLiteral("| Opening a new file !!!")));
    EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("mine"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Document"));
    EXPECT_TRUE(host.tabUpdates.isEmpty());
}

TEST_F(DocumentWindow, OpenAsksAboutUnsavedChanges)
{
    struct Row {
        const char* name;
        MsgAnswer answer;
        bool saveAs;     // the Save As dialog answers with a file
        bool opened;
    };
    const Row rows[] = {
        {"cancel", MsgAnswer::Cancel, false, false},
        {"no", MsgAnswer::No, false, true},
        {"yes, saved", MsgAnswer::Yes, true, true},
        {"yes, Save As cancelled", MsgAnswer::Yes, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        dialogs = fakes::FakeDialogs::State();
        auto w = make();
        typeText(w->rtfText(), QStringLiteral("unsaved"));
        if (r.saveAs)
            dialogs.saveAnswers.append(FileChoice{path(QStringLiteral("kept.txt")), 3});
        testenv::MessageRecorder boxes(r.answer);
        open(*w, path(QStringLiteral("notes.txt")));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, F::saveQuestion(QStringLiteral("Document")));
        EXPECT_EQ(w->windowTitle() == path(QStringLiteral("notes.txt")), r.opened);
        EXPECT_EQ(dialogs.openRequests.size(), r.opened ? 1 : 0) << "a refused question opens no dialog";
        if (r.saveAs) {
            EXPECT_EQ(readBytes(path(QStringLiteral("kept.txt"))), QByteArray("unsaved"));
        }
    }
}

// ---- Save and Save As ----

TEST_F(DocumentWindow, SaveWritesTheFormatOfTheName)
{
    struct Row {
        const char* file;
        bool rich;
    };
    const Row rows[] = {{"report.doc", true}, {"report.RTF", true}, {"page.htm", false}, {"page.html", false},
                        {"notes.txt", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        auto w = make();
        const QString file = path(QString::fromLatin1(r.file));
        w->setWindowTitle(file);
        w->rtfText()->setText(QStringLiteral("line one\r\nline two"));
        ASSERT_EQ(w->rtfText()->Tag(), F::kChanged);
        EXPECT_TRUE(w->mnuFileSave_Click());
        const QByteArray written = readBytes(file);
        if (r.rich) {
            EXPECT_TRUE(written.startsWith("{\\rtf")) << written.toStdString();
        } else {
            EXPECT_EQ(written, QByteArray("line one\r\nline two"));
        }
        EXPECT_EQ(w->rtfText()->Tag(), F::kNotChanged);
        EXPECT_TRUE(dialogs.saveRequests.isEmpty());
    }
}

// A hidden paragraph mark ("{\\v note\\par}") hides the end of its paragraph with the
// note: the text before and after it shows as one paragraph. A save wrote the mark as
// a paragraph break that shows, after the note, so the file read again had one
// paragraph more. Saved unedited and after typing, the mark is written hidden again,
// inside the note's group, and the file reads as the original read.
TEST_F(DocumentWindow, AHiddenParagraphMarkIsSavedHiddenWithItsNote)
{
    const QString file = path(QStringLiteral("hidden-mark.rtf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard First part{\\v  hidden note\\par} continues "
                "here.\\par\\pard Second{\\v\\par}{\\v\\b  bold note\\par\\par} end.\\par}");
    }
    const QString shown = QStringLiteral("First part continues here.\nSecond end.\n");
    // The hidden runs of a file's text, each with the paragraph marks it holds.
    const auto hiddenGroups = [](const QByteArray& rtf) {
        QStringList groups;
        static const QRegularExpression group(QStringLiteral("\\{\\\\v[^{}]*\\}"));
        for (auto it = group.globalMatch(QString::fromLatin1(rtf)); it.hasNext();) {
            const QString g = it.next().captured(0);
            const QString text = QString(g).remove(QRegularExpression(QStringLiteral("\\\\(?!par)[a-z]+-?\\d* ?")));
            groups << text.simplified().remove(QLatin1Char(' '));
        }
        return groups;
    };
    const QStringList hidden{QStringLiteral("{hiddennote\\par}"), QStringLiteral("{\\par}"),
                             QStringLiteral("{boldnote\\par\\par}")};
    const auto readBack = [&](const char* step, const QString& expected) {
        SCOPED_TRACE(step);
        const QByteArray saved = readBytes(file);
        QTextDocument doc;
        ASSERT_TRUE(platform::RtfReader::read(saved, &doc).ok);
        EXPECT_EQ(doc.toPlainText(), expected);
        EXPECT_EQ(hiddenGroups(saved), hidden) << saved.toStdString();
    };
    auto w = make();
    w->show();
    open(*w, file);
    ASSERT_EQ(w->windowTitle(), file);
    EXPECT_EQ(w->rtfText()->toPlainText(), shown);
    ASSERT_EQ(hiddenGroups(readBytes(file)), hidden);

    w->rtfText()->moveCursor(QTextCursor::End);
    typeText(w->rtfText(), QStringLiteral(" "));
    QTest::keyClick(w->rtfText(), Qt::Key_Backspace);
    ASSERT_TRUE(w->mnuFileSave_Click());
    readBack("saved unedited", shown);

    w->rtfText()->moveCursor(QTextCursor::Start);
    typeText(w->rtfText(), QStringLiteral("Typed "));
    ASSERT_TRUE(w->mnuFileSave_Click());
    readBack("saved after typing", QStringLiteral("Typed ") + shown);
}

// The word processor's plain-text reading of RTF files (list items with their
// numbers as it numbers them), one line a paragraph; one start of it for all.
QMap<QString, QStringList> wordProcessorText(const QStringList& files)
{
    QMap<QString, QStringList> read;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return read;
    QTemporaryDir dir;
    QProcess lo;
    lo.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                                  QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                  QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path()}
                         + files);
    if (!lo.waitForFinished(300000))
        lo.kill();
    for (const QString& file : files) {
        QString text = QString::fromUtf8(readBytes(dir.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".txt"))));
        text.remove(QChar(0xFEFF));
        read.insert(file, text.split(QLatin1Char('\n')));
    }
    return read;
}

// A list of two levels of a word processor's list table, and a second list of
// the table's that takes the same list.
QByteArray twoLevelList()
{
    return
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\r\n"
        "{\\*\\listtable{\\list\\listtemplateid7"
        "{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
        "{\\listlevel\\levelnfc4\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360\\li1440}"
        "\\listid1001}}\r\n"
        "{\\*\\listoverridetable{\\listoverride\\listid1001\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid1001\\listoverridecount0\\ls2}}\r\n"
        "\\pard Steps.\\par\r\n"
        "\\pard\\ls1\\ilvl0\\fi-360\\li720 One\\par\r\n"
        "\\pard\\ls1\\ilvl1\\fi-360\\li1440 One first\\par\r\n"
        "\\pard\\ls1\\ilvl1\\fi-360\\li1440 One second\\par\r\n"
        "\\pard\\ls1\\ilvl0\\fi-360\\li720 Two\\par\r\n"
        "\\pard\\ls1\\ilvl1\\fi-360\\li1440 Two first\\par\r\n"
        "\\pard Between.\\par\r\n"
        "\\pard\\ls2\\ilvl0\\fi-360\\li720 Three\\par\r\n"
        "\\pard\\ls2\\ilvl1\\fi-360\\li1440 Three first\\par\r\n"
        "\\pard End.\\par}";
}

// A list of two levels of a word processor's list table, and a second list of
// the table's that takes the same list: saved unedited and after typing, the
// word processor numbers each item as in the file read (the second level starts
// again after each item of the first; the second list goes on from the first).
TEST_F(DocumentWindow, TheWordProcessorNumbersASavedListsItemsAsInTheFileRead)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the word processor (soffice) is not installed";
    const QByteArray rtf = twoLevelList();
    const QString original = path(QStringLiteral("steps.rtf"));
    writeBytes(original, rtf);
    const QString unedited = path(QStringLiteral("steps-unedited.rtf"));
    const QString typed = path(QStringLiteral("steps-typed.rtf"));
    for (const QString& file : {unedited, typed}) {
        writeBytes(file, rtf);
        auto w = openAndType(file, file == typed);
        ASSERT_EQ(w->windowTitle(), file);
        ASSERT_TRUE(w->mnuFileSave_Click());
    }
    const QMap<QString, QStringList> read = wordProcessorText({original, unedited, typed});
    const QStringList before = read.value(original);
    const auto item = [&](const QString& text) {
        for (const QString& line : before)
            if (line.endsWith(text))
                return line.trimmed();
        return QString();
    };
    // The word processor's own numbering of the file read.
    ASSERT_EQ(item(QStringLiteral(" Two first")), QStringLiteral("a) Two first")) << before.join(u'\n').toStdString();
    ASSERT_EQ(item(QStringLiteral(" Three")), QStringLiteral("3. Three")) << before.join(u'\n').toStdString();
    EXPECT_EQ(read.value(unedited), before);
    QStringList withTyping = before;
    withTyping.first().prepend(QStringLiteral("Typed "));
    EXPECT_EQ(read.value(typed), withTyping);
}

// The window numbers that list as the word processor does: the second level
// from 1 again after an item of the first, the second list on from the first.
// The list copied and pasted twice into another document is two lists, there
// and in the word processor's reading of its save.
TEST_F(DocumentWindow, TheWindowNumbersAListOfAListTableAsTheWordProcessorDoes)
{
    const QString file = path(QStringLiteral("steps.rtf"));
    writeBytes(file, twoLevelList());
    auto w = make();
    w->show();
    open(*w, file);
    ASSERT_EQ(w->windowTitle(), file);
    const auto numbers = [](QTextDocument* document) {
        QStringList items;
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            if (b.textList())
                items << QStringLiteral("%1 %2").arg(b.textList()->itemNumber(b) + 1).arg(b.text());
        return items;
    };
    EXPECT_EQ(numbers(w->rtfText()->document()),
              (QStringList{"1 One", "1 One first", "2 One second", "2 Two", "1 Two first", "3 Three", "1 Three first"}));

    // Copied from "Two" to the end of "Three first", pasted before two paragraphs.
    QTextDocument* document = w->rtfText()->document();
    const QTextCursor from = document->find(QStringLiteral("Two"));
    const QTextCursor to = document->find(QStringLiteral("Three first"));
    ASSERT_FALSE(from.isNull());
    ASSERT_FALSE(to.isNull());
    QTextCursor selection(document);
    selection.setPosition(from.selectionStart());
    selection.setPosition(to.block().next().position(), QTextCursor::KeepAnchor);
    w->rtfText()->setTextCursor(selection);
    w->rtfText()->copy();
    const QString other = path(QStringLiteral("pasted.rtf"));
    writeBytes(other, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\pard First.\\par\\pard Second.\\par\\pard End.\\par}");
    auto second = make();
    second->show();
    open(*second, other);
    ASSERT_EQ(second->windowTitle(), other);
    for (const char* before : {"Second.", "End."}) {
        QTextCursor at = second->rtfText()->document()->find(QLatin1String(before));
        ASSERT_FALSE(at.isNull());
        at.setPosition(at.selectionStart());
        second->rtfText()->setTextCursor(at);
        second->rtfText()->paste();
    }
    const QStringList pasted{"1 Two", "1 Two first", "2 Three", "1 Three first"};
    EXPECT_EQ(numbers(second->rtfText()->document()), pasted + pasted);
    ASSERT_TRUE(second->mnuFileSave_Click());
    QTextDocument saved;
    ASSERT_TRUE(platform::RtfReader::read(readBytes(other), &saved).ok);
    EXPECT_EQ(numbers(&saved), pasted + pasted);

    const QStringList read = wordProcessorText({other}).value(other);
    if (read.isEmpty())
        GTEST_SKIP() << "the word processor (soffice) is not installed";
    QStringList labels;
    for (const QString& line : read)
        if (line.contains(QStringLiteral("Two")) || line.contains(QStringLiteral("Three")))
            labels << line.trimmed();
    const QStringList once{"1. Two", "a) Two first", "2. Three", "a) Three first"};
    EXPECT_EQ(labels, once + once) << read.join(u'\n').toStdString();
}

// A list numbered again from 1 by a list override of its own (as a word
// processor's "restart numbering" makes it): the window numbers it again, the
// save names the override and writes the list as a list of its own.
TEST_F(DocumentWindow, AListNumberedAgainByItsOverrideIsSavedNumberedAgain)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\r\n"
        "{\\*\\listtable{\\list\\listtemplateid7\\listsimple"
        "{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
        "\\listid1001}}\r\n"
        "{\\*\\listoverridetable{\\listoverride\\listid1001\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid1001\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat1}\\ls2}}\r\n"
        "\\pard\\ls1\\fi-360\\li720 One\\par\\pard\\ls1\\fi-360\\li720 Two\\par\r\n"
        "\\pard Between.\\par\r\n"
        "\\pard\\ls2\\fi-360\\li720 Again one\\par\\pard\\ls2\\fi-360\\li720 Again two\\par}";
    const QString saved = path(QStringLiteral("again.rtf"));
    writeBytes(saved, rtf);
    auto w = make();
    w->show();
    open(*w, saved);
    ASSERT_EQ(w->windowTitle(), saved);
    const auto numbers = [](QTextDocument* document) {
        QStringList items;
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            if (b.textList() && !b.text().isEmpty())
                items << QStringLiteral("%1 %2").arg(b.textList()->itemNumber(b) + 1).arg(b.text());
        return items;
    };
    EXPECT_EQ(numbers(w->rtfText()->document()), (QStringList{"1 One", "2 Two", "1 Again one", "2 Again two"}));
    w->rtfText()->moveCursor(QTextCursor::Start);
    typeText(w->rtfText(), QStringLiteral("Typed "));
    {
        testenv::MessageRecorder yes(MsgAnswer::Yes);
        ASSERT_TRUE(w->mnuFileSave_Click());
        ASSERT_EQ(yes.shown.size(), 1);
    }
    // Read again, the save has the two lists (the word processor here reads
    // the override itself in a way of its own, numbering only its first item again).
    QTextDocument again;
    ASSERT_TRUE(platform::RtfReader::read(readBytes(saved), &again).ok);
    EXPECT_EQ(numbers(&again), (QStringList{"1 Typed One", "2 Two", "1 Again one", "2 Again two"}));
}

// A file whose footnotes are numbered from 5 in lower-case Roman numerals and
// whose endnotes from 3 in capitals: saved unedited and after typing, the word
// processor numbers the notes as in the file read, and the save asks nothing.
TEST_F(DocumentWindow, TheWordProcessorNumbersASavesNotesAsInTheFileRead)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the word processor (soffice) is not installed";
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\generator Msftedit 5.41;}\r\n"
                           "\\ftnbj\\ftnstart5\\ftnnrlc\\aenddoc\\aftnnruc\\aftnstart3\r\n"
                           "\\pard A sentence{\\super\\chftn{\\footnote\\pard{\\super\\chftn} A footnote.}} and"
                           "{\\super\\chftn{\\footnote\\ftnalt\\pard{\\super\\chftn} An endnote.}} more.\\par}";
    const QString original = path(QStringLiteral("notes.rtf"));
    writeBytes(original, rtf);
    const QString unedited = path(QStringLiteral("notes-unedited.rtf"));
    const QString typed = path(QStringLiteral("notes-typed.rtf"));
    for (const QString& file : {unedited, typed}) {
        writeBytes(file, rtf);
        auto w = openAndType(file, file == typed);
        ASSERT_EQ(w->windowTitle(), file);
        ASSERT_TRUE(w->mnuFileSave_Click()); // an unexpected box fails the test
    }
    const QMap<QString, QStringList> read = wordProcessorText({original, unedited, typed});
    const QStringList before = read.value(original);
    ASSERT_EQ(before.value(0), QStringLiteral("A sentencev andIII more.")) << before.join(u'\n').toStdString();
    EXPECT_EQ(read.value(unedited), before);
    QStringList withTyping = before;
    withTyping.first().prepend(QStringLiteral("Typed "));
    EXPECT_EQ(read.value(typed), withTyping);
}

// The word processor's flat documents (fodt) of RTF files, by file; one start of
// it for all. Empty without the word processor.
QMap<QString, QByteArray> wordProcessorFlat(const QStringList& files)
{
    QMap<QString, QByteArray> flat;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return flat;
    QTemporaryDir dir;
    QProcess lo;
    lo.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                                  QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fodt"),
                                  QStringLiteral("--outdir"), dir.path()}
                         + files);
    if (!lo.waitForFinished(300000))
        lo.kill();
    for (const QString& file : files)
        flat.insert(file, readBytes(dir.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".fodt"))));
    return flat;
}

// The word processor's reading of each file's paragraphs as runs of text in
// their languages: "[de-DE]Ein Satz. [fr-FR]Une phrase." (the language of the
// text, then "/" and that of East Asian text where the run has its own; a run of
// no language of its own "[-]"). Empty for each file without the word processor.
QMap<QString, QStringList> wordProcessorLanguages(const QStringList& files)
{
    QMap<QString, QStringList> read;
    const QMap<QString, QByteArray> flat = wordProcessorFlat(files);
    for (const QString& file : flat.keys()) {
        QXmlStreamReader xml(flat.value(file));
        QMap<QString, QString> styles; // automatic style -> its language
        QString style;
        QStringList paragraphs;
        QList<QString> open; // the languages of the paragraph and the spans open
        QString last;
        bool inText = false;
        while (!xml.atEnd()) {
            xml.readNext();
            const QStringView name = xml.qualifiedName();
            if (xml.isStartElement()) {
                const QXmlStreamAttributes a = xml.attributes();
                if (name == u"style:style") {
                    style = a.value(QStringLiteral("style:name")).toString();
                } else if (name == u"style:text-properties" && !style.isEmpty()
                           && (a.hasAttribute(QStringLiteral("fo:language")) || a.hasAttribute(QStringLiteral("style:language-asian")))) {
                    QString language = a.value(QStringLiteral("fo:language")).toString();
                    if (a.hasAttribute(QStringLiteral("fo:country")))
                        language += u'-' + a.value(QStringLiteral("fo:country")).toString();
                    if (a.hasAttribute(QStringLiteral("style:language-asian")))
                        language += u'/' + a.value(QStringLiteral("style:language-asian")).toString();
                    styles.insert(style, language);
                } else if (name == u"office:text") {
                    inText = true;
                } else if (inText && (name == u"text:p" || name == u"text:h")) {
                    paragraphs.append(QString());
                    last.clear();
                    open = {styles.value(a.value(QStringLiteral("text:style-name")).toString(), QStringLiteral("-"))};
                } else if (inText && name == u"text:span") {
                    const QString own = styles.value(a.value(QStringLiteral("text:style-name")).toString());
                    open.append(own.isEmpty() ? open.value(open.size() - 1) : own);
                } else if (inText && name == u"text:s" && !paragraphs.isEmpty()) {
                    paragraphs.last() += QString(std::max(1, a.value(QStringLiteral("text:c")).toInt()), u' ');
                }
            } else if (xml.isEndElement()) {
                if (name == u"style:style")
                    style.clear();
                else if (inText && name == u"text:span" && open.size() > 1)
                    open.removeLast();
            } else if (xml.isCharacters() && inText && !paragraphs.isEmpty() && !open.isEmpty()
                       && !xml.isWhitespace()) {
                if (open.last() != last) {
                    last = open.last();
                    paragraphs.last() += u'[' + last + u']';
                }
                paragraphs.last() += xml.text();
            } else if (xml.isCharacters() && inText && !paragraphs.isEmpty() && !open.isEmpty() && !xml.text().isEmpty()
                       && xml.text().contains(u' ') && !xml.text().contains(u'\n')) {
                paragraphs.last() += xml.text();
            }
        }
        read.insert(file, paragraphs);
    }
    return read;
}

// A document whose runs are in several languages (the document's default
// German, French with Italian inside it, text back to no language of its own by
// \plain, East Asian and right-to-left languages, text not to be proofed), saved
// unedited and after typing at the start and inside the French: the word
// processor reads each run of a save in the language it reads the file in, and
// the typed text in the language of the text it was typed into.
TEST_F(DocumentWindow, TheWordProcessorReadsASavesTextInTheLanguageOfTheFileRead)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the word processor (soffice) is not installed";
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0\\deflang1031\\deflangfe1041{\\fonttbl{\\f0\\fswiss Arial;}}"
                           "{\\*\\generator Msftedit 5.41;}\r\n"
                           "\\pard\\lang1031 Ein deutscher Satz.\\par\r\n"
                           "\\pard\\lang1036 Une phrase, {\\lang1040 una frase} et la fin.\\par\r\n"
                           "\\pard\\plain Nach plain.\\par\r\n"
                           "\\pard\\lang2057\\langfe2052\\noproof Colour and \\lang3082 color.\\par\r\n"
                           "\\pard\\lang1036\\langfe1041\\alang1037 Trois.\\par}";
    const QString original = path(QStringLiteral("languages.rtf"));
    writeBytes(original, rtf);
    const QString unedited = path(QStringLiteral("languages-unedited.rtf"));
    const QString typed = path(QStringLiteral("languages-typed.rtf"));
    for (const QString& file : {unedited, typed}) {
        writeBytes(file, rtf);
        auto w = make();
        w->show();
        open(*w, file);
        ASSERT_EQ(w->windowTitle(), file);
        if (file == typed) {
            w->rtfText()->moveCursor(QTextCursor::Start);
            typeText(w->rtfText(), QStringLiteral("Typed "));
            QTextCursor at = w->rtfText()->document()->find(QStringLiteral("et la fin"));
            ASSERT_FALSE(at.isNull());
            at.setPosition(at.selectionStart());
            w->rtfText()->setTextCursor(at);
            typeText(w->rtfText(), QStringLiteral("puis "));
        } else {
            w->rtfText()->moveCursor(QTextCursor::End);
            typeText(w->rtfText(), QStringLiteral("x"));
            QTest::keyClick(w->rtfText(), Qt::Key_Backspace);
        }
        ASSERT_TRUE(w->mnuFileSave_Click()); // an unexpected box fails the test
    }
    const QMap<QString, QStringList> read = wordProcessorLanguages({original, unedited, typed});
    const QStringList before = read.value(original);
    // The word processor's own reading of the file (it takes a right-to-left
    // language given after the others as the text's).
    ASSERT_EQ(before, (QStringList{QStringLiteral("[de-DE]Ein deutscher Satz."),
                                   QStringLiteral("[fr-FR]Une phrase, [it-IT]una frase[fr-FR] et la fin."),
                                   QStringLiteral("[-]Nach plain."),
                                   QStringLiteral("[en-GB/zh]Colour and [es-ES/zh]color."),
                                   QStringLiteral("[he-IL/ja]Trois.")}))
        << before.join(u'\n').toStdString();
    EXPECT_EQ(read.value(unedited), before);
    QStringList withTyping = before;
    withTyping[0] = QStringLiteral("[de-DE]Typed Ein deutscher Satz.");
    withTyping[1] = QStringLiteral("[fr-FR]Une phrase, [it-IT]una frase[fr-FR] puis et la fin.");
    EXPECT_EQ(read.value(typed), withTyping);
}

// Runs of spaces (code set out by hand in a proportional font), in a word processor's file: saved
// unedited and after typing, the word processor reads them as the spaces they
// were, as it reads the file; it reads a file that does not name the program
// that wrote it as an old one's, and every second space as a narrow one.
TEST_F(DocumentWindow, TheWordProcessorReadsASavesRunsOfSpacesAsInTheFileRead)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the word processor (soffice) is not installed";
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fprq2 Arial;}}"
                           "{\\*\\generator LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2}\r\n"
                           "\\pard\\f0 while (x) \\{\\par\r\n\\pard\\f0    x = next(x);   // three\\par\r\n"
                           "\\pard\\f0 \\}  two  spaces\\par}";
    const QString original = path(QStringLiteral("code.rtf"));
    writeBytes(original, rtf);
    const QString unedited = path(QStringLiteral("code-unedited.rtf"));
    const QString typed = path(QStringLiteral("code-typed.rtf"));
    for (const QString& file : {unedited, typed}) {
        writeBytes(file, rtf);
        auto w = openAndType(file, file == typed);
        ASSERT_EQ(w->windowTitle(), file);
        ASSERT_TRUE(w->mnuFileSave_Click());
    }
    const QMap<QString, QStringList> read = wordProcessorText({original, unedited, typed});
    const QStringList before = read.value(original);
    ASSERT_TRUE(before.contains(QStringLiteral("   x = next(x);   // three"))) << before.join(u'\n').toStdString();
    EXPECT_EQ(read.value(unedited), before);
    QStringList withTyping = before;
    withTyping.first().prepend(QStringLiteral("Typed "));
    EXPECT_EQ(read.value(typed), withTyping);
}

// A file with text in fonts of other scripts (Cyrillic in a second font of the
// first font's name, Greek with its code page, Japanese in a font named in its
// script, a Symbol font's letters): saved unedited and after typing Cyrillic
// into the Cyrillic, the word processor reads each save's characters as it
// reads the file's, and the save asks nothing.
TEST_F(DocumentWindow, TheWordProcessorReadsASavesTextInFontsOfOtherScriptsAsInTheFileRead)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the word processor (soffice) is not installed";
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}"
                           "{\\f1\\froman\\fcharset204\\fprq2 Times New Roman;}{\\f2\\fswiss\\fcharset161\\cpg1253\\fprq2 Arial;}"
                           "{\\f3\\fnil\\fcharset128\\fprq1 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}{\\f4\\ftech\\fcharset2 Symbol;}}\r\n"
                           "{\\*\\generator Msftedit 5.41;}\r\n"
                           "\\pard\\f0 Caf\\'e9 {\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} {\\f2 \\'c1\\'e5\\'e9\\'e1} "
                           "{\\f3 \\'93\\'fa\\'96\\'7b} {\\f4 a\\'b7} end.\\par}";
    const QString original = path(QStringLiteral("scripts.rtf"));
    writeBytes(original, rtf);
    const QString unedited = path(QStringLiteral("scripts-unedited.rtf"));
    const QString typed = path(QStringLiteral("scripts-typed.rtf"));
    for (const QString& file : {unedited, typed}) {
        writeBytes(file, rtf);
        auto w = make();
        w->show();
        open(*w, file);
        ASSERT_EQ(w->windowTitle(), file);
        if (file == typed) {
            QTextCursor at = w->rtfText()->document()->find(QString::fromUtf8("Привет"));
            ASSERT_FALSE(at.isNull());
            at.setPosition(at.selectionStart() + 2);
            w->rtfText()->setTextCursor(at);
            typeText(w->rtfText(), QString::fromUtf8("жи"));
        } else {
            w->rtfText()->moveCursor(QTextCursor::End);
            typeText(w->rtfText(), QStringLiteral("x"));
            QTest::keyClick(w->rtfText(), Qt::Key_Backspace);
        }
        ASSERT_TRUE(w->mnuFileSave_Click()); // an unexpected box fails the test
    }
    const QMap<QString, QStringList> read = wordProcessorText({original, unedited, typed});
    const QStringList before = read.value(original);
    // The word processor's reading: the Symbol font's letters as its own characters.
    ASSERT_EQ(before.value(0), QString::fromUtf8("Café Привет Αεια 日本 \uF061\uF0B7 end."))
        << before.join(u'\n').toStdString();
    EXPECT_EQ(read.value(unedited), before);
    QStringList withTyping = before;
    withTyping.first().replace(QString::fromUtf8("Привет"), QString::fromUtf8("Пржиивет"));
    EXPECT_EQ(read.value(typed), withTyping);
}

// The word processor's reading of each file's tables and paragraphs, a line
// each, indented by how deep in tables it stands: a table's left margin, its
// direction and its columns' widths, a row's cells (with the columns each spans),
// a paragraph's direction and text; a table's width where it is given. Empty for
// each file without the word processor.
QMap<QString, QStringList> wordProcessorTables(const QStringList& files)
{
    QMap<QString, QStringList> read;
    const QMap<QString, QByteArray> flat = wordProcessorFlat(files);
    for (const QString& file : flat.keys()) {
        QXmlStreamReader xml(flat.value(file));
        QMap<QString, QString> styles; // automatic style -> what it sets
        QString style;
        QStringList lines;
        int depth = 0;
        bool inText = false;
        bool inParagraph = false;
        const auto line = [&](const QString& text) { lines.append(QString(depth * 2, u' ') + text); };
        while (!xml.atEnd()) {
            xml.readNext();
            const QStringView name = xml.qualifiedName();
            const QXmlStreamAttributes a = xml.attributes();
            const auto styleOf = [&]() { return styles.value(a.value(QStringLiteral("table:style-name")).toString()); };
            if (xml.isStartElement()) {
                if (name == u"style:style") {
                    style = a.value(QStringLiteral("style:name")).toString();
                } else if (!style.isEmpty()
                           && (name == u"style:paragraph-properties" || name == u"style:table-properties"
                               || name == u"style:table-column-properties")) {
                    QStringList set;
                    for (const char* what : {"style:writing-mode", "fo:margin-left", "style:width", "style:column-width"})
                        if (a.hasAttribute(QLatin1String(what)))
                            set << QLatin1String(what).mid(QLatin1String(what).indexOf(u':') + 1) + u'='
                                       + a.value(QLatin1String(what)).toString();
                    styles.insert(style, set.join(u' '));
                } else if (name == u"office:text") {
                    inText = true;
                } else if (!inText) {
                    continue;
                } else if (name == u"table:table") {
                    line(QStringLiteral("table ") + styleOf());
                    ++depth;
                } else if (name == u"table:table-column") {
                    line(QStringLiteral("column ") + styleOf());
                } else if (name == u"table:table-row") {
                    line(QStringLiteral("row"));
                    ++depth;
                } else if (name == u"table:table-cell") {
                    line(QStringLiteral("cell ") + a.value(QStringLiteral("table:number-columns-spanned")).toString());
                    ++depth;
                } else if (name == u"table:covered-table-cell") {
                    line(QStringLiteral("covered"));
                } else if (name == u"text:p" || name == u"text:h") {
                    line(u'[' + styles.value(a.value(QStringLiteral("text:style-name")).toString()) + QStringLiteral("] "));
                    inParagraph = true;
                }
            } else if (xml.isEndElement()) {
                if (name == u"style:style")
                    style.clear();
                else if (inText && (name == u"table:table" || name == u"table:table-row" || name == u"table:table-cell"))
                    --depth;
                else if (name == u"text:p" || name == u"text:h")
                    inParagraph = false;
            } else if (xml.isCharacters() && inParagraph) {
                lines.last() += xml.text();
            }
        }
        read.insert(file, lines);
    }
    return read;
}

// A file with a table whose second row gives fewer cell edges than it has cells
// and begins at another left edge, a table inside a table's cell, a right-to-left
// paragraph, a right-to-left row and a row fitted to a preferred width of its
// own, with spacing between its cells and an indent: saved unedited and after typing a word
// elsewhere, the word processor reads each save's tables and paragraphs as it
// reads the file's, and the save asks nothing. What a reader of the save has in
// force at the rows' and paragraphs' words is what it had in the file.
TEST_F(DocumentWindow, TheWordProcessorReadsASavesTablesAndDirectionsAsInTheFileRead)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
        "\\pard Opening words\\par\r\n"
        "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl One\\cell Two\\cell\\row\r\n"
        "\\trowd\\trgaph108\\trleft500\\cellx2500\\pard\\intbl Short row\\cell Four\\cell\\row\r\n"
        "\\pard Between\\par\r\n"
        "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\r\n"
        "\\pard\\intbl\\itap1 Outer one\\cell\r\n"
        "\\pard\\intbl\\itap2 Inner one\\nestcell Inner two\\nestcell\r\n"
        "{\\*\\nesttableprops\\trowd\\trgaph108\\trleft0\\cellx1500\\cellx2900\\nestrow}{\\nonesttables\\par}\r\n"
        "\\pard\\intbl\\itap1 Outer two\\cell\\row\r\n"
        "\\pard\\rtlpar\\qr Right words\\par\r\n"
        "\\trowd\\rtlrow\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl\\rtlpar Row right\\cell Two right\\cell\\row\r\n"
        "\\pard Fitting\\par\r\n"
        "\\trowd\\trgaph108\\trleft0\\trautofit1\\trftsWidth3\\trwWidth7000\\trspdl200\\trspdfl3\\trspdr200\\trspdfr3"
        "\\tblind300\\tblindtype3\\clftsWidth3\\clwWidth3000\\cellx2000\\clftsWidth3\\clwWidth4000\\cellx4000"
        "\\pard\\intbl Fitted one\\cell Fitted two\\cell\\row\r\n"
        "\\pard Closing words\\par}";
    const QString original = path(QStringLiteral("tables.rtf"));
    writeBytes(original, rtf);
    const QString unedited = path(QStringLiteral("tables-unedited.rtf"));
    const QString typed = path(QStringLiteral("tables-typed.rtf"));
    for (const QString& file : {unedited, typed}) {
        writeBytes(file, rtf);
        auto w = openAndType(file, file == typed);
        ASSERT_EQ(w->windowTitle(), file);
        EXPECT_EQ(w->rtfText()->unkeptParts().join(u',').toStdString(), "");
        ASSERT_TRUE(w->mnuFileSave_Click()); // an unexpected box fails the test
        const QByteArray saved = readBytes(file);
        for (const char* marker : {"Short row", "Four", "Inner one", "Outer two", "Right words", "Row right", "Fitted two"}) {
            SCOPED_TRACE(marker);
            EXPECT_EQ(rtfwords::shown(rtfwords::inForceAt(saved, QLatin1String(marker))),
                      rtfwords::shown(rtfwords::inForceAt(rtf, QLatin1String(marker))))
                << saved.toStdString();
        }
    }
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the word processor (soffice) is not installed";
    const QMap<QString, QStringList> read = wordProcessorTables({original, unedited, typed});
    const QStringList before = read.value(original);
    // The word processor's own reading: the table inside the cell, the paragraph
    // and the row right to left.
    ASSERT_TRUE(before.contains(QStringLiteral("            [] Inner one"))) << before.join(u'\n').toStdString();
    ASSERT_TRUE(before.contains(QStringLiteral("[writing-mode=rl-tb] Right words"))) << before.join(u'\n').toStdString();
    // The fitted row's preferred width, not its cell edges, sets the table's.
    ASSERT_TRUE(before.join(u'\n').contains(QStringLiteral("width=4.86"))) << before.join(u'\n').toStdString();
    EXPECT_EQ(read.value(unedited).join(u'\n').toStdString(), before.join(u'\n').toStdString());
    QStringList withTyping = before;
    withTyping.first().replace(QStringLiteral("] Opening"), QStringLiteral("] Typed Opening"));
    EXPECT_EQ(read.value(typed).join(u'\n').toStdString(), withTyping.join(u'\n').toStdString());
}

// Rows carrying many words of fitting, widths, spacing and paddings (as a writer
// that repeats them for each kind of table width does): saved unedited, a row
// keeps all of them in the order read; a row whose words pass what a row carries
// is named when read, so the save asks before writing it shorter.
TEST_F(DocumentWindow, ARowsManyWordsAreKeptInOrderOrNamedBeforeTheSave)
{
    const auto rowOf = [](int repeats) {
        QByteArray words;
        for (int i = 0; i < repeats; ++i)
            for (const char* w : {"trautofit1", "trftsWidth3", "trwWidth", "trftsWidthB3", "trwWidthB", "trftsWidthA3",
                                  "trwWidthA", "trspdl", "trspdfl3", "trspdr", "trspdfr3", "trspdt", "trspdft3", "trspdb",
                                  "trspdfb3", "trpaddl", "trpaddfl3", "trpaddr", "trpaddfr3", "tblind", "tblindtype3"}) {
                words += '\\' + QByteArray(w);
                if (!std::isdigit(static_cast<unsigned char>(words.back())))
                    words += QByteArray::number(1000 + i * 7);
            }
        return words;
    };
    struct Case {
        int repeats;
        bool kept; // all kept in order (else named)
    };
    for (const Case& c : {Case{3, true}, Case{12, false}}) {
        const QByteArray words = rowOf(c.repeats);
        SCOPED_TRACE(words.size());
        const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\r\n"
                               "\\pard Before\\par\r\n"
                               "\\trowd\\trgaph108\\trleft0" + words
                               + "\\clftsWidth3\\clwWidth3000\\cellx3000\\cellx6000\r\n"
                                 "\\pard\\intbl Many one\\cell Many two\\cell\\row\r\n"
                                 "\\pard After\\par}";
        const QString file = path(QStringLiteral("many-%1.rtf").arg(c.repeats));
        writeBytes(file, rtf);
        auto w = openAndType(file, false);
        const QStringList named = w->rtfText()->unkeptParts();
        if (!c.kept) {
            EXPECT_FALSE(named.isEmpty()) << "the row's words past what a row carries are dropped unnamed";
            continue;
        }
        EXPECT_EQ(named.join(u',').toStdString(), "");
        ASSERT_TRUE(w->mnuFileSave_Click());
        const QByteArray saved = readBytes(file);
        for (const char* marker : {"Many one", "Many two"}) {
            SCOPED_TRACE(marker);
            EXPECT_EQ(rtfwords::shown(rtfwords::inForceAt(saved, QLatin1String(marker))),
                      rtfwords::shown(rtfwords::inForceAt(rtf, QLatin1String(marker))));
        }
    }
}


// A frame's tables and non-empty paragraphs, a line each: "p text" or
// "table [one, two|second paragraph] / [three, <[inner one, inner two]>]"; with
// emptyInCells a cell's empty paragraphs too ("[one|]").
QString shownTableText(const QTextTable* table, bool emptyInCells);
QStringList shownShape(QTextFrame* frame, bool emptyInCells = false)
{
    QStringList lines;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const auto* table = qobject_cast<QTextTable*>(it.currentFrame()))
            lines.append(QStringLiteral("table ") + shownTableText(table, emptyInCells));
        else if (it.currentBlock().isValid() && !it.currentBlock().text().isEmpty())
            lines.append(QStringLiteral("p ") + it.currentBlock().text().remove(QChar::ObjectReplacementCharacter));
    }
    return lines;
}

QString shownTableText(const QTextTable* table, bool emptyInCells)
{
    QStringList rows;
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue;
            QStringList parts;
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (const auto* inner = qobject_cast<QTextTable*>(it.currentFrame()))
                    parts.append(u'<' + shownTableText(inner, emptyInCells) + u'>');
                else if (it.currentBlock().isValid() && (emptyInCells || !it.currentBlock().text().isEmpty()))
                    parts.append(it.currentBlock().text().remove(QChar::ObjectReplacementCharacter));
            }
            cells.append(parts.join(u'|'));
        }
        // A row the reader fills out to the table's columns shows empty cells at its end.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        rows.append(u'[' + cells.join(QStringLiteral(", ")) + u']');
    }
    return rows.join(QStringLiteral(" / "));
}

// The word processor's reading of each file in the form above (without comments
// and pictures, which the window does not show as text). Empty for each
// file without the word processor.
QMap<QString, QStringList> wordProcessorShape(const QStringList& files, bool emptyInCells = false)
{
    QMap<QString, QStringList> read;
    const QMap<QString, QByteArray> flat = wordProcessorFlat(files);
    for (const QString& file : flat.keys()) {
        QXmlStreamReader xml(flat.value(file));
        // What is open: tables' rows so far, the row's cells, the cell's parts.
        struct Open {
            QStringList rows, cells, parts;
        };
        QList<Open> open;
        QStringList lines;
        QString paragraph;
        bool inText = false;
        int inParagraph = 0;
        int unshown = 0; // inside a comment or a picture's data
        while (!xml.atEnd()) {
            xml.readNext();
            const QStringView name = xml.qualifiedName();
            const bool skipped = name == u"office:annotation" || name == u"draw:frame";
            if (xml.isStartElement() && (skipped || unshown > 0)) {
                unshown += skipped ? 1 : 0;
            } else if (xml.isEndElement() && unshown > 0) {
                unshown -= skipped ? 1 : 0;
            } else if (xml.isStartElement()) {
                if (name == u"office:text")
                    inText = true;
                else if (inText && name == u"table:table")
                    open.append(Open{});
                else if (inText && name == u"table:table-row" && !open.isEmpty())
                    open.last().cells.clear();
                else if (inText && name == u"table:table-cell" && !open.isEmpty())
                    open.last().parts.clear();
                else if (inText && (name == u"text:p" || name == u"text:h") && inParagraph++ == 0)
                    paragraph.clear();
                else if (inText && name == u"text:s" && inParagraph > 0)
                    paragraph += QString(std::max(1, xml.attributes().value(QStringLiteral("text:c")).toInt()), u' ');
                else if (inText && name == u"text:tab" && inParagraph > 0)
                    paragraph += u'\t';
                else if (inText && name == u"text:line-break" && inParagraph > 0)
                    paragraph += QChar::LineSeparator;
            } else if (xml.isEndElement()) {
                if (!inText)
                    continue;
                if ((name == u"text:p" || name == u"text:h") && --inParagraph == 0) {
                    if (!open.isEmpty() && (emptyInCells || !paragraph.isEmpty()))
                        open.last().parts.append(paragraph);
                    else if (!paragraph.isEmpty())
                        lines.append(QStringLiteral("p ") + paragraph);
                } else if (name == u"table:table-cell" && !open.isEmpty()) {
                    open.last().cells.append(open.last().parts.join(u'|'));
                } else if (name == u"table:table-row" && !open.isEmpty()) {
                    QStringList cells = open.last().cells;
                    while (!cells.isEmpty() && cells.last().isEmpty())
                        cells.removeLast();
                    open.last().rows.append(u'[' + cells.join(QStringLiteral(", ")) + u']');
                } else if (name == u"table:table" && !open.isEmpty()) {
                    const QString table = open.takeLast().rows.join(QStringLiteral(" / "));
                    if (open.isEmpty())
                        lines.append(QStringLiteral("table ") + table);
                    else
                        open.last().parts.append(u'<' + table + u'>');
                } else if (name == u"office:text") {
                    inText = false;
                }
            } else if (xml.isCharacters() && inParagraph > 0 && unshown == 0) {
                paragraph += xml.text();
            }
        }
        read.insert(file, lines);
    }
    return read;
}

// Rows the file leaves open: cells that no \row ends before the next row's
// \trowd, a \trowd in the middle of a row, a paragraph outside the table before
// the row's \row, text after a row's last cell, a row no \row ends before the end
// of the file, section breaks among a row's paragraphs before its \row. The
// window shows each file's tables and text (a cell's empty paragraphs too) as
// the word processor reads them, except that it keeps the text the word
// processor leaves out; after an unedited save the word processor reads the save
// as the window shows it (or, where the save keeps a row's own cell edges that
// leave a cell out, as it reads the file).
TEST_F(DocumentWindow, RowsLeftOpenReadAsTheWordProcessorReadsThemAndKeepTheirText)
{
    struct Case {
        const char* name;
        const char* rows;
        const char* dropped; // what the word processor leaves out, a line each
        bool savedAsShown = true; // else the save reads as the file
    };
    const Case cases[] = {
        {"next-row",
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl A one\\cell A two\\cell\r\n"
         "\\trowd\\trgaph108\\cellx3000\\pard\\intbl A three\\cell\\row\r\n",
         ""},
        {"mid-row",
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl C one\\cell\r\n"
         "\\trowd\\trgaph108\\cellx3000\\cellx5000\\cellx7000\\pard\\intbl C two\\cell C three\\cell\\row\r\n",
         ""},
        {"unended-cell",
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl E one\\cell E two\r\n"
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl E three\\cell E four\\cell\\row\r\n",
         ""},
        {"paragraph-then-row",
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl I one\\par\r\n"
         "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl I two\\cell I three\\cell\\row\r\n",
         ""},
        {"outside-paragraph",
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl J one\\cell J two\\cell\r\n"
         "\\pard Middle\\par\r\n"
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl J three\\cell J four\\cell\\row\r\n",
         ""},
        {"after-last-cell",
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl G one\\cell G two\\cell G tail\\row\r\n",
         "G tail", false},
        {"unended-before-paragraph",
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl K one\\cell K two\\cell\\row\r\n"
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl K three\\cell K four\\cell\r\n"
         "\\pard\\plain Kept after\\par\r\n",
         "K three\nK four\nKept after\nAfter"},
        {"held-then-row",
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl L one\\cell L two\\cell\r\n"
         "\\pard Held\\par\r\n\\pard\\intbl\\row\r\n",
         ""},
        {"ended-paragraph-then-row",
         "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl M one\\cell M two\\par\\row\r\n",
         ""},
        {"section-breaks-held",
         "\\trowd\\trgaph108\\cellx2000\\pard\\intbl S one\\par\r\n"
         "\\pard S held\\par \\sect\\sectd\\pard\\par \\sect\\sectd\\pard\\intbl S two\\cell\\row\r\n",
         ""},
    };
    QStringList files;
    QMap<QString, QStringList> shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray rtf = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\r\n"
                                          "\\pard Before\\par\r\n")
                               + c.rows + "\\pard After\\par}";
        const QString original = path(QString::fromLatin1(c.name) + QStringLiteral(".rtf"));
        const QString saved = path(QString::fromLatin1(c.name) + QStringLiteral("-saved.rtf"));
        writeBytes(original, rtf);
        writeBytes(saved, rtf);
        auto w = openAndType(saved, false);
        ASSERT_EQ(w->windowTitle(), saved);
        shown.insert(c.name, shownShape(w->rtfText()->document()->rootFrame(), true));
        ASSERT_TRUE(w->mnuFileSave_Click());
        files << original << saved;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the word processor (soffice) is not installed";
    const QMap<QString, QStringList> read = wordProcessorShape(files, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList window = shown.value(c.name);
        const QStringList original = read.value(path(QString::fromLatin1(c.name) + QStringLiteral(".rtf")));
        ASSERT_FALSE(original.isEmpty());
        const QStringList saved = read.value(path(QString::fromLatin1(c.name) + QStringLiteral("-saved.rtf")));
        EXPECT_EQ(saved.join(u'\n').toStdString(), (c.savedAsShown ? window : original).join(u'\n').toStdString());
        const QString dropped = QString::fromLatin1(c.dropped);
        if (dropped.isEmpty()) {
            EXPECT_EQ(window.join(u'\n').toStdString(), original.join(u'\n').toStdString());
            continue;
        }
        // The word processor leaves text out: the window keeps it, and shows
        // what the word processor reads as it does.
        for (const QString& text : dropped.split(u'\n')) {
            EXPECT_FALSE(original.join(u'\n').contains(text)) << text.toStdString();
            EXPECT_TRUE(window.join(u'\n').contains(text)) << text.toStdString();
        }
        for (const QString& line : original)
            EXPECT_TRUE(window.join(u'\n').contains(line.chopped(line.endsWith(u']') ? 1 : 0)))
                << line.toStdString() << "\n" << window.join(u'\n').toStdString();
    }
}

// The widths of the columns of each file's first table as the word processor
// reads them, in twips. Empty for each file without the word processor.
QMap<QString, QList<int>> wordProcessorColumns(const QStringList& files)
{
    QMap<QString, QList<int>> read;
    const QMap<QString, QByteArray> flat = wordProcessorFlat(files);
    for (const QString& file : flat.keys()) {
        QXmlStreamReader xml(flat.value(file));
        QMap<QString, int> widths; // column style -> its width
        QString style;
        QList<int> columns;
        while (!xml.atEnd() && !(xml.isEndElement() && xml.qualifiedName() == u"table:table")) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.qualifiedName() == u"style:style") {
                style = a.value(QStringLiteral("style:name")).toString();
            } else if (xml.qualifiedName() == u"style:table-column-properties") {
                const QStringView width = a.value(QStringLiteral("style:column-width"));
                widths.insert(style, qRound(width.chopped(2).toDouble() * 1440));
            } else if (xml.qualifiedName() == u"table:table-column") {
                const int repeated = std::max(1, a.value(QStringLiteral("table:number-columns-repeated")).toInt());
                for (int k = 0; k < repeated; ++k)
                    columns.append(widths.value(a.value(QStringLiteral("table:style-name")).toString()));
            }
        }
        read.insert(file, columns);
    }
    return read;
}

// Rows restated by a \trowd before their \row with fewer edges than cells:
// the word processor shares the width out to the row's farthest edge evenly
// among its cells. The window shows the columns so, and the word processor
// reads an unedited save with the columns it reads from the file.
TEST_F(DocumentWindow, RowsRestatedMidRowShowAndSaveTheColumnsTheWordProcessorReads)
{
    const std::pair<const char*, const char*> cases[] = {
        {"farther-last", "\\trowd\\trgaph108\\cellx1000\\cellx3000\\pard\\intbl N one\\cell\r\n"
                         "\\trowd\\trgaph108\\cellx6285\\cellx7171\\pard\\intbl N two\\cell N three\\cell\r\n"
                         "\\trowd\\trgaph108\\cellx6285\\cellx7171\\row\r\n"},
        {"farther-first", "\\trowd\\trgaph108\\cellx1000\\cellx5000\\pard\\intbl T one\\cell\r\n"
                          "\\trowd\\trgaph108\\cellx2000\\pard\\intbl T two\\cell\r\n"
                          "\\trowd\\trgaph108\\cellx3000\\cellx3500\\pard\\intbl T three\\cell T four\\cell\\row\r\n"},
        {"left-edge", "\\trowd\\trgaph108\\trleft500\\cellx1000\\pard\\intbl Q one\\cell\r\n"
                      "\\trowd\\trgaph108\\trleft500\\cellx2000\\cellx3000\\pard\\intbl Q two\\cell Q three\\cell\\row\r\n"},
        {"edge-for-each", "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl C one\\cell\r\n"
                          "\\trowd\\trgaph108\\cellx3000\\cellx5000\\cellx7000\\pard\\intbl C two\\cell C three\\cell\\row\r\n"},
    };
    QStringList files;
    QMap<QString, QList<int>> shown;
    for (const auto& [name, rows] : cases) {
        SCOPED_TRACE(name);
        const QByteArray rtf = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\r\n"
                                          "\\pard Before\\par\r\n")
                               + rows + "\\pard After\\par}";
        const QString original = path(QString::fromLatin1(name) + QStringLiteral(".rtf"));
        const QString saved = path(QString::fromLatin1(name) + QStringLiteral("-saved.rtf"));
        writeBytes(original, rtf);
        writeBytes(saved, rtf);
        auto w = openAndType(saved, false);
        ASSERT_EQ(w->windowTitle(), saved);
        const QTextTable* table = QTextCursor(w->rtfText()->document()->findBlockByNumber(1)).currentTable();
        ASSERT_NE(table, nullptr);
        QList<int>& columns = shown[name];
        for (const QTextLength& width : table->format().columnWidthConstraints())
            columns.append(qRound(width.rawValue() * platform::rtf::kTwipsPerUnit));
        ASSERT_TRUE(w->mnuFileSave_Click());
        files << original << saved;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the word processor (soffice) is not installed";
    const QMap<QString, QList<int>> read = wordProcessorColumns(files);
    const auto near = [](const QList<int>& a, const QList<int>& b, int within) {
        if (a.size() != b.size())
            return false;
        for (qsizetype k = 0; k < a.size(); ++k)
            if (std::abs(a[k] - b[k]) > within)
                return false;
        return true;
    };
    const auto text = [](const QList<int>& widths) {
        QStringList parts;
        for (const int w : widths)
            parts << QString::number(w);
        return parts.join(u' ').toStdString();
    };
    for (const auto& [name, rows] : cases) {
        SCOPED_TRACE(name);
        const QList<int> original = read.value(path(QString::fromLatin1(name) + QStringLiteral(".rtf")));
        const QList<int> saved = read.value(path(QString::fromLatin1(name) + QStringLiteral("-saved.rtf")));
        ASSERT_FALSE(original.isEmpty());
        EXPECT_TRUE(near(saved, original, 2)) << text(saved) << " / " << text(original);
        // A unit of the window's widths is 15 twips.
        EXPECT_TRUE(near(shown.value(name), original, 15)) << text(shown.value(name)) << " / " << text(original);
    }
}

// A real manual page the word processor converts to RTF at test time (tables of
// rows it ends by a second \trowd before the \row, and tables inside cells): the
// window shows its tables and text as the word processor reads them, and the word
// processor reads an unedited save, and one with a word typed in a table's cell,
// as it reads the file (plus the word). The save names only formatting it
// leaves out, nothing of the tables' rows.
TEST_F(DocumentWindow, AWordProcessorsManualPageShowsAndSavesItsTablesAsItReadsThem)
{
    const QString page = QStringLiteral("/usr/share/doc/lmdb-doc/html/group__internal.html");
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty() || !QFileInfo::exists(page))
        GTEST_SKIP() << "the word processor (soffice) or the manual page is not installed";
    QTemporaryDir profile;
    QProcess lo;
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.filePath(QStringLiteral("p"))).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--infilter=HTML (StarWriter)"),
                       QStringLiteral("--convert-to"), QStringLiteral("rtf:Rich Text Format"), QStringLiteral("--outdir"),
                       work.path(), page});
    ASSERT_TRUE(lo.waitForFinished(300000));
    const QString original = path(QStringLiteral("group__internal.rtf"));
    const QByteArray rtf = readBytes(original);
    ASSERT_GT(rtf.size(), 1000000);
    ASSERT_GT(rtf.count("\\cell\\trowd"), 100);
    ASSERT_GT(rtf.count("\\nestrow"), 100);
    const QString unedited = path(QStringLiteral("internal-unedited.rtf"));
    const QString typed = path(QStringLiteral("internal-typed.rtf"));
    QStringList shown;
    QString typedAt; // the cell's text the word was typed before
    for (const QString& file : {unedited, typed}) {
        writeBytes(file, rtf);
        auto w = make();
        w->show();
        open(*w, file);
        ASSERT_EQ(w->windowTitle(), file);
        const QString named = w->rtfText()->unkeptParts().join(u',');
        EXPECT_FALSE(named.contains(QStringLiteral("row"))) << named.toStdString();
        if (file == unedited) {
            shown = shownShape(w->rtfText()->document()->rootFrame());
        } else {
            // At the start of the first table's first cell with text.
            QTextCursor at(w->rtfText()->document());
            const QTextDocument* doc = w->rtfText()->document();
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                if (QTextCursor(b).currentTable() && !b.text().isEmpty()) {
                    at = QTextCursor(b);
                    typedAt = b.text();
                    break;
                }
            ASSERT_FALSE(typedAt.isEmpty());
            w->rtfText()->setTextCursor(at);
            typeText(w->rtfText(), QStringLiteral("Typed "));
        }
        testenv::MessageRecorder restore;
        QStringList asked;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            asked << r.text;
            return MsgAnswer::Yes;
        });
        ASSERT_TRUE(w->mnuFileSave_Click());
        ASSERT_LE(asked.size(), 1) << asked.join(QStringLiteral(" | ")).toStdString();
    }
    const QMap<QString, QStringList> read = wordProcessorShape({original, unedited, typed});
    const QStringList before = read.value(original);
    ASSERT_GT(before.size(), 100);
    // Among them a table of over 5,000 cells, shown and saved as one.
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("table ")) && line.count(QStringLiteral(" / ")) >= 400;
    }));
    EXPECT_EQ(shown.join(u'\n').toStdString(), before.join(u'\n').toStdString());
    EXPECT_EQ(read.value(unedited).join(u'\n').toStdString(), before.join(u'\n').toStdString());
    QString withTyping = before.join(u'\n');
    const qsizetype cell = withTyping.indexOf(typedAt);
    ASSERT_GE(cell, 0);
    withTyping.insert(cell, QStringLiteral("Typed "));
    EXPECT_EQ(read.value(typed).join(u'\n').toStdString(), withTyping.toStdString());
}
// The word processor's reading of each file's paragraphs, "[page]" before one
// that begins a page. Empty for each file without the word processor.
QMap<QString, QStringList> wordProcessorPages(const QStringList& files)
{
    QMap<QString, QStringList> read;
    const QMap<QString, QByteArray> flat = wordProcessorFlat(files);
    for (const QString& file : flat.keys()) {
        QXmlStreamReader xml(flat.value(file));
        QSet<QString> breaking; // the styles of paragraphs that begin a page
        QString style;
        QStringList paragraphs;
        bool inText = false;
        int depth = 0; // of the paragraph being read
        while (!xml.atEnd()) {
            xml.readNext();
            const QStringView name = xml.qualifiedName();
            if (xml.isStartElement()) {
                const QXmlStreamAttributes a = xml.attributes();
                if (name == u"style:style")
                    style = a.value(QStringLiteral("style:name")).toString();
                else if (name == u"style:paragraph-properties" && a.value(QStringLiteral("fo:break-before")) == u"page")
                    breaking.insert(style);
                else if (name == u"office:text")
                    inText = true;
                if (inText && (name == u"text:p" || name == u"text:h")) {
                    paragraphs.append(breaking.contains(a.value(QStringLiteral("text:style-name")).toString())
                                          ? QStringLiteral("[page]") : QString());
                    ++depth;
                } else if (inText && name == u"text:s" && depth > 0) {
                    paragraphs.last() += QString(std::max(1, a.value(QStringLiteral("text:c")).toInt()), u' ');
                }
            } else if (xml.isEndElement()) {
                if (name == u"style:style")
                    style.clear();
                else if (inText && (name == u"text:p" || name == u"text:h"))
                    --depth;
            } else if (xml.isCharacters() && inText && depth > 0) {
                paragraphs.last() += xml.text();
            }
        }
        read.insert(file, paragraphs);
    }
    return read;
}

// Page breaks as word processors write them (after a paragraph mark, inside a
// paragraph's text, in a paragraph of their own, in a table's cell): saved unedited and after
// typing, the word processor begins a page at each paragraph it began one at
// in the file read, and reads no other paragraphs.
TEST_F(DocumentWindow, TheWordProcessorBeginsASavesPagesAsInTheFileRead)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "the word processor (soffice) is not installed";
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}{\\*\\generator Msftedit 5.41;}\r\n"
                           "\\pard First page.\\par\r\n\\pard\\page Second page.\\par\r\n"
                           "\\pard Before {\\page} after a break inside.\\par\r\n"
                           "\\pard Last of the third.\\par\r\n\\pard\\page\\par\r\n\\pard Fourth page.\\par\r\n"
                           "\\trowd\\cellx3000\\pard\\intbl In a cell{\\page} broken.\\cell\\row\r\n\\pard After.\\par}";
    const QString original = path(QStringLiteral("pages.rtf"));
    writeBytes(original, rtf);
    const QString unedited = path(QStringLiteral("pages-unedited.rtf"));
    const QString typed = path(QStringLiteral("pages-typed.rtf"));
    for (const QString& file : {unedited, typed}) {
        writeBytes(file, rtf);
        auto w = make();
        w->show();
        open(*w, file);
        ASSERT_EQ(w->windowTitle(), file);
        QTextCursor at = w->rtfText()->document()->find(QStringLiteral("after a break"));
        ASSERT_FALSE(at.isNull());
        at.setPosition(at.selectionStart());
        w->rtfText()->setTextCursor(at);
        typeText(w->rtfText(), QStringLiteral("Typed "));
        if (file == unedited) {
            for (int i = 0; i < 6; ++i)
                QTest::keyClick(w->rtfText(), Qt::Key_Backspace);
        }
        ASSERT_TRUE(w->mnuFileSave_Click()); // an unexpected box fails the test
    }
    const QMap<QString, QStringList> read = wordProcessorPages({original, unedited, typed});
    const QStringList before = read.value(original);
    // The word processor's reading: a page break begins a paragraph of the text after it.
    // (It reads a paragraph of a page break alone as an empty paragraph before the page.)
    ASSERT_EQ(before.mid(0, 8), (QStringList{QStringLiteral("First page."), QStringLiteral("[page]Second page."),
                                             QStringLiteral("Before "), QStringLiteral("[page] after a break inside."),
                                             QStringLiteral("Last of the third."), QString(),
                                             QStringLiteral("[page]Fourth page."), QStringLiteral("In a cell broken.")}))
        << before.join(u'|').toStdString();
    EXPECT_EQ(read.value(unedited), before);
    QStringList withTyping = before;
    withTyping.replaceInStrings(QStringLiteral("after a break"), QStringLiteral("Typed after a break"));
    EXPECT_EQ(read.value(typed), withTyping);
}

// A page an office suite saved as RTF, with links and its title and author: edited
// and saved, edited and saved again, the file still holds every link, as a link of
// its text, and the information.
TEST_F(DocumentWindow, SavingTwiceKeepsHyperlinksAndTheDocumentsInformation)
{
    const QString file = path(QStringLiteral("links.rtf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/tests/platform/fixtures/rtf/lo_links.rtf"), file));
    auto w = make();
    w->show();
    open(*w, file);
    ASSERT_EQ(w->windowTitle(), file);
    w->rtfText()->moveCursor(QTextCursor::Start);
    typeText(w->rtfText(), QStringLiteral("Edited "));
    ASSERT_TRUE(w->mnuFileSave_Click());
    w->rtfText()->moveCursor(QTextCursor::End);
    typeText(w->rtfText(), QStringLiteral(" More"));
    ASSERT_TRUE(w->mnuFileSave_Click());

    QTextDocument saved;
    ASSERT_TRUE(platform::RtfReader::read(readBytes(file), &saved).ok);
    EXPECT_TRUE(saved.toPlainText().startsWith(QStringLiteral("Edited Read the guide"))) << saved.toPlainText().toStdString();
    EXPECT_TRUE(saved.toPlainText().endsWith(QStringLiteral(" More"))) << saved.toPlainText().toStdString();
    QList<QPair<QString, QString>> links;
    for (QTextBlock b = saved.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isAnchor())
                continue;
            if (!links.isEmpty() && links.last().first == f.anchorHref() && it != b.begin())
                links.last().second += it.fragment().text();
            else
                links.append({f.anchorHref(), it.fragment().text()});
        }
    }
    const QList<QPair<QString, QString>> expected = {
        {"https://example.test/guide/", "guide"},
        {"https://example.test/faq?x=1&y=2", "questions in bold"},
        {"https://example.test/page.html#part-two", "part two"},
        {"mailto:ada@example.test", "write to Ada"},
        {QString::fromUtf8("https://example.test/café"), QString::fromUtf8("café crème")},
    };
    EXPECT_EQ(links, expected);
    const QMap<QString, QString> info = platform::rtf::documentInfo(saved);
    EXPECT_EQ(info.value("title"), "Links of the page");
    EXPECT_EQ(info.value("author"), "Ada Quill");

    if (QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), file});
    ASSERT_TRUE(unrtf.waitForFinished(60000));
    const QByteArray html = unrtf.readAllStandardOutput();
    EXPECT_TRUE(html.contains("<title>Links of the page</title>")) << html.toStdString();
    EXPECT_TRUE(html.contains("Ada Quill")) << html.toStdString();
}

TEST_F(DocumentWindow, SaveOfAnUntitledDocumentGoesThroughSaveAs)
{
    for (const char* caption : {"Document", "Notes without a dot", "Source of www.example.com"}) {
        SCOPED_TRACE(caption);
        dialogs = fakes::FakeDialogs::State();
        auto w = make();
        w->setWindowTitle(QString::fromLatin1(caption));
        typeText(w->rtfText(), QStringLiteral("x"));
        EXPECT_FALSE(w->mnuFileSave_Click()) << "the Save As dialog is cancelled";
        ASSERT_EQ(dialogs.saveRequests.size(), 1);
        EXPECT_EQ(dialogs.saveRequests[0].title, QStringLiteral("Save As"));
        EXPECT_EQ(dialogs.saveRequests[0].fileName, QString::fromLatin1(caption));
        EXPECT_EQ(dialogs.saveRequests[0].filter, F::kSaveAsFilter);
        EXPECT_EQ(w->rtfText()->Tag(), F::kChanged);
        EXPECT_EQ(w->windowTitle(), QString::fromLatin1(caption));
    }
}

TEST_F(DocumentWindow, AFailedSaveKeepsTheDocumentUnsaved)
{
    writeBytes(path(QStringLiteral("afile")), "x");
    auto w = make();
    const QString impossible = path(QStringLiteral("afile/inside.txt"));
    w->setWindowTitle(impossible);
    typeText(w->rtfText(), QStringLiteral("text"));
    EXPECT_FALSE(w->mnuFileSave_Click());
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].endsWith(QStringLiteral("| Saving.. File problem !!!")));
    EXPECT_EQ(w->rtfText()->Tag(), F::kChanged);

    dialogs.saveAnswers.append(FileChoice{impossible, 3});
    EXPECT_FALSE(w->mnuFileSaveAs_Click());
    ASSERT_EQ(host.errors.size(), 2);
    EXPECT_TRUE(host.errors[1].endsWith(QStringLiteral("| Saving as.. File problem !!!")));
    EXPECT_EQ(w->rtfText()->Tag(), F::kChanged);
    EXPECT_EQ(host.animations, (QStringList{QStringLiteral("Write"), QStringLiteral("Write")}));
}

TEST_F(DocumentWindow, SaveAsByFilterIndex)
{
    struct Row {
        const char* caption;
        int preselected;
        const char* typed;
        int filter;
        const char* written;
        bool rich;
    };
    const Row rows[] = {
        {"Document", 1, "letter", 3, "letter.txt", false},
        {"Document", 1, "letter.rtf", 3, "letter.txt", false},
        {"Document", 1, "run.cmd", 7, "run.cmd", false},
        {"Document", 1, "letter", 1, "letter.rtf", true},
        {"Document", 1, "memo", 2, "memo.doc", true},
        {"/x/page.html", 5, "page", 5, "page.HTML", false},
        {"/x/page.htm", 4, "page2.html", 4, "page2.HTM", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.typed << " filter " << r.filter);
        dialogs = fakes::FakeDialogs::State();
        auto w = make();
        w->setWindowTitle(QString::fromLatin1(r.caption));
        w->rtfText()->setText(QStringLiteral("body"));
        dialogs.saveAnswers.append(FileChoice{path(QString::fromLatin1(r.typed)), r.filter});
        EXPECT_TRUE(w->mnuFileSaveAs_Click());
        ASSERT_EQ(dialogs.saveRequests.size(), 1);
        EXPECT_EQ(dialogs.saveRequests[0].filterIndex, r.preselected);
        const QString written = path(QString::fromLatin1(r.written));
        EXPECT_EQ(w->windowTitle(), written);
        EXPECT_EQ(w->rtfText()->Tag(), F::kNotChanged);
        const QByteArray bytes = readBytes(written);
        if (r.rich) {
            EXPECT_TRUE(bytes.startsWith("{\\rtf"));
        } else {
            EXPECT_EQ(bytes, QByteArray("body"));
        }
        QFile::remove(written);
    }
}

TEST_F(DocumentWindow, SaveAsAsksBeforeReplacingTheFileTheExtensionLeadsTo)
{
    const QString existing = path(QStringLiteral("letter.txt"));
    writeBytes(existing, "precious");
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        auto w = make();
        w->rtfText()->setText(QStringLiteral("new"));
        dialogs.saveAnswers.append(FileChoice{path(QStringLiteral("letter")), 3});
        testenv::MessageRecorder boxes(answer);
        const bool saved = w->mnuFileSaveAs_Click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(existing));
        EXPECT_EQ(saved, answer == MsgAnswer::Yes);
        EXPECT_EQ(readBytes(existing), answer == MsgAnswer::Yes ? QByteArray("new") : QByteArray("precious"));
        EXPECT_EQ(w->windowTitle(), answer == MsgAnswer::Yes ? existing : QStringLiteral("Document"));
    }
}

TEST_F(DocumentWindow, SaveWritesTextBackInTheEncodingItWasReadIn)
{
    struct Row {
        const char* file;
        QByteArray before;
        const char* typed;
        QByteArray after;
    };
    const Row rows[] = {
        {"western.txt", "caf\xE9\r\nend", "x", "xcaf\xE9\r\nend"},
        {"bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9", "x", "\xEF\xBB\xBF" "xcaf\xC3\xA9"},
        {"wide.txt", QByteArray("\xFF\xFE" "a\0\xE9\0", 6), "x", QByteArray("\xFF\xFE" "x\0a\0\xE9\0", 8)},
        // A UTF-8 mark before bytes that are not UTF-8 keeps every byte.
        {"marked.txt", "\xEF\xBB\xBF" "caf\xE9", "x", "x\xEF\xBB\xBF" "caf\xE9"},
        // A page keeps its declared charset true: what it cannot hold becomes a reference.
        {"western.htm", "<p>caf\xE9</p>", "\u03A9", "&#937;<p>caf\xE9</p>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const QString file = path(QString::fromLatin1(r.file));
        writeBytes(file, r.before);
        auto w = make();
        open(*w, file);
        typeText(w->rtfText(), QString::fromUtf8(r.typed));
        ASSERT_EQ(w->rtfText()->Tag(), F::kChanged);
        // A page that declares no charset is Windows-1252 by a guess, confirmed once.
        testenv::CharsetAnswers confirm({QByteArray("windows-1252")});
        EXPECT_TRUE(w->mnuFileSave_Click());
        EXPECT_EQ(readBytes(file), r.after);
        EXPECT_EQ(confirm.asked.size(), QByteArray(r.file).endsWith(".htm") ? 1 : 0);
    }

    // A text file that cannot hold a typed character is switched to UTF-8 only when the user agrees.
    const QString file = path(QStringLiteral("western.txt"));
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        writeBytes(file, "caf\xE9");
        auto w = make();
        open(*w, file);
        typeText(w->rtfText(), QStringLiteral("\u03A9"));
        testenv::MessageRecorder boxes(answer);
        EXPECT_EQ(w->mnuFileSave_Click(), answer == MsgAnswer::Yes);
        EXPECT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(readBytes(file), answer == MsgAnswer::Yes ? QByteArray("\xCE\xA9" "caf\xC3\xA9") : QByteArray("caf\xE9"));
        EXPECT_EQ(w->rtfText()->Tag(), answer == MsgAnswer::Yes ? F::kNotChanged : F::kChanged);
    }
}

// A file saved without an edit is written as it was read, its line ends, tail and
// no-break spaces included; a letter typed changes its own line only.
TEST_F(DocumentWindow, AnUneditedSaveWritesTheFileAsReadAndAnEditOnlyItsLine)
{
    const struct {
        const char* file;
        QByteArray bytes;
    } rows[] = {
        {"page.htm", "<!DOCTYPE html>\n<html><body>\n<p>one\ntwo\xC2\xA0three</p>\n</body>\n</html>\n"},
        {"wide.htm", QByteArray("\xFF\xFE<\0p\0>\0\n\0a\0\n\0", 14)},
        {"marked.htm", "\xEF\xBB\xBF<p>a</p>\n<p>\xC3\xA9</p>\r\n"},
        {"lone.htm", "<p>a</p>\r<p>b</p>\n\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const QString file = path(QString::fromLatin1(row.file));
        writeBytes(file, row.bytes);
        auto w = make();
        open(*w, file);
        EXPECT_TRUE(w->mnuFileSave_Click());
        EXPECT_EQ(readBytes(file), row.bytes);
        typeText(w->rtfText(), QStringLiteral("x"));
        ASSERT_EQ(w->rtfText()->Tag(), F::kChanged);
        EXPECT_TRUE(w->mnuFileSave_Click());
        QByteArray typed = row.bytes;
        if (typed.startsWith("\xFF\xFE"))
            typed.insert(2, QByteArray("x\0", 2));
        else
            typed.insert(typed.startsWith("\xEF\xBB\xBF") ? 3 : 0, "x");
        EXPECT_EQ(readBytes(file), typed);
    }
}

// A page declaring a charset, 8-bit or multi-byte, shows its letters; letters of the
// charset typed are written in it (iconv reads the file back in the charset it declares),
// one it lacks as a reference, and a page with a line it cannot read back stays as read.
TEST_F(DocumentWindow, APageIsReadAndWrittenInTheCharsetItDeclares)
{
    for (const testenv::CharsetPage& page : testenv::kCharsetPages) {
        SCOPED_TRACE(page.charset);
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page);
        ASSERT_TRUE(bytes.has_value());
        const QString file = path(QStringLiteral("page.htm"));
        writeBytes(file, *bytes);
        auto w = make();
        open(*w, file);
        EXPECT_TRUE(w->rtfText()->Text().contains(QString::fromUtf8(page.native))) << w->rtfText()->Text().toStdString();
        w->rtfText()->setSelStart(0);
        testenv::typeThroughInputMethod(w->rtfText(), QString::fromUtf8(page.typed));
        ASSERT_EQ(w->rtfText()->Tag(), F::kChanged);
        EXPECT_TRUE(w->mnuFileSave_Click());
        // Each line keeps its own end (CR LF, LF, a lone CR), as in the file.
        EXPECT_EQ(testenv::readBackInCharset(readBytes(file), page), page.typed + testenv::charsetPageUtf8(page));
        if (*page.lacking) {
            w->rtfText()->setSelStart(0);
            testenv::typeThroughInputMethod(w->rtfText(), QString::fromUtf8(page.lacking));
            EXPECT_TRUE(w->mnuFileSave_Click());
            const QByteArray reference = "&#" + QByteArray::number(QString::fromUtf8(page.lacking).toUcs4().value(0)) + ';';
            EXPECT_EQ(testenv::readBackInCharset(readBytes(file), page),
                      reference + page.typed + testenv::charsetPageUtf8(page));
        }
    }

    // A letter the charset lacks inside a script asks: Yes writes UTF-8, and the page
    // declares UTF-8 in the file and in the window, so the next save agrees too.
    {
        const testenv::CharsetPage& page = testenv::kCharsetPages[0];
        const QString file = path(QStringLiteral("script.htm"));
        writeBytes(file, *testenv::charsetPageBytes(page));
        auto w = make();
        open(*w, file);
        const QString script = QStringLiteral("<script>var s = '") + QString::fromUtf8(page.lacking)
                               + QStringLiteral("';</script>");
        w->rtfText()->setSelStart(0);
        testenv::typeThroughInputMethod(w->rtfText(), script);
        {
            testenv::MessageRecorder boxes(MsgAnswer::Yes);
            EXPECT_TRUE(w->mnuFileSave_Click());
            EXPECT_EQ(boxes.shown.size(), 1);
        }
        const QByteArray utf8 = readBytes(file);
        EXPECT_EQ(platform::Charsets::prescan(utf8).encoding, QByteArray("utf-8"));
        EXPECT_TRUE(utf8.startsWith(script.toUtf8())) << utf8.toStdString();
        EXPECT_TRUE(w->rtfText()->Text().contains(QStringLiteral("charset=utf-8")));
        testenv::typeThroughInputMethod(w->rtfText(), QStringLiteral("x"));
        EXPECT_TRUE(w->mnuFileSave_Click());
        EXPECT_EQ(platform::Charsets::prescan(readBytes(file)).encoding, QByteArray("utf-8"));
    }

    // The "Yes" undone: the text declares its charset again (a meta at the start, one
    // after a long head, an XML declaration's encoding), and the save follows the
    // declaration, never writing UTF-8 under it.
    const struct {
        const testenv::CharsetPage* page;
        std::optional<testenv::Declared> declared; // nothing: the meta at the start
    } undone[] = {
        {&testenv::kCharsetPages[0], std::nullopt},
        {&testenv::kLateCharsetPages[0], testenv::Declared::Late},
        {&testenv::kLateCharsetPages[0], testenv::Declared::XmlOnly},
    };
    for (const auto& row : undone) {
        const testenv::CharsetPage& page = *row.page;
        SCOPED_TRACE(std::string(page.charset) + (row.declared ? " declared late or in XML" : ""));
        const QByteArray utf8Page =
            row.declared ? testenv::charsetPageUtf8(page, *row.declared) : testenv::charsetPageUtf8(page);
        const QString file = path(QStringLiteral("undone.htm"));
        writeBytes(file, *testenv::iconv(utf8Page, QStringLiteral("UTF-8"), QString::fromLatin1(page.charset)));
        auto w = make();
        open(*w, file);
        const QString original = w->rtfText()->Text();
        const QString script = QStringLiteral("<script>var s = '") + QString::fromUtf8(page.lacking)
                               + QStringLiteral("';</script>");
        // After an XML declaration, which declares only at the very start.
        w->rtfText()->setSelStart(int(original.indexOf(QStringLiteral("<html>"))));
        testenv::typeThroughInputMethod(w->rtfText(), script);
        {
            testenv::MessageRecorder boxes(MsgAnswer::Yes);
            ASSERT_TRUE(w->mnuFileSave_Click());
        }
        ASSERT_EQ(platform::Charsets::declared(QString::fromUtf8(readBytes(file))), QByteArray("utf-8"));
        // The window's undo may take the declaration and the typing back in one step.
        for (int i = 0; i < 3 && w->rtfText()->Text() != original; ++i)
            QTest::keyClick(w->rtfText(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(w->rtfText()->Text(), original) << "the declaration is back";
        EXPECT_TRUE(w->mnuFileSave_Click());
        EXPECT_EQ(testenv::readBackInCharset(readBytes(file), page), utf8Page) << "each line keeps its own end";
    }

    // Bytes that are not all the charset's: read as before, every byte written back.
    const QString broken = path(QStringLiteral("broken.htm"));
    const QByteArray bytes = "<meta charset=shift_jis><p>\x82\xA0\x82\xFF</p>";
    writeBytes(broken, bytes);
    auto w = make();
    open(*w, broken);
    w->rtfText()->setSelStart(0);
    typeText(w->rtfText(), QStringLiteral("x"));
    EXPECT_TRUE(w->mnuFileSave_Click());
    EXPECT_EQ(readBytes(broken), "x" + bytes);
}

// A page whose bytes are not all the charset's it declares is shown as Windows-1252,
// every byte kept: a letter typed into it goes into the file in the declared charset (a
// reference for one it lacks), never as a Windows-1252 byte that joins the next byte,
// and the lines not edited keep their bytes and their own ends.
TEST_F(DocumentWindow, ALetterTypedIntoAPageWithStrayBytesIsWrittenInItsDeclaredCharset)
{
    const QByteArray stray = "<meta charset=shift_jis>\n<p>\x82\xA0\x82\xFF</p>\r<p>end</p>";
    const struct {
        const char* typed;
        QByteArray line; // the last line as written
    } rows[] = {
        {"\u00E9", "<p>&#233;end</p>"},
        {"\u6F22", "<p>\x8A\xBF" "end</p>"},
        {"x", "<p>xend</p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const QString file = path(QStringLiteral("stray.htm"));
        writeBytes(file, stray);
        auto w = make();
        open(*w, file);
        const int end = int(w->rtfText()->Text().lastIndexOf(QStringLiteral("end")));
        ASSERT_GT(end, 0);
        w->rtfText()->setSelStart(end);
        testenv::typeThroughInputMethod(w->rtfText(), QString::fromUtf8(row.typed));
        EXPECT_TRUE(w->mnuFileSave_Click());
        EXPECT_EQ(readBytes(file).toHex(' '),
                  QByteArray("<meta charset=shift_jis>\n<p>\x82\xA0\x82\xFF</p>\r" + row.line).toHex(' '));
    }
}

// A page that declares no charset and is not UTF-8 is read as Windows-1252, a guess:
// saved unedited it keeps its bytes; before an edit is written the window asks which
// charset it is in. Cancel writes nothing; the charset chosen rereads the page in it (the
// window shows its letters, the typing where it was typed) and writes it in it, read
// back by iconv; a letter it lacks then goes in as a reference.
TEST_F(DocumentWindow, APageReadByAGuessIsReadAgainInTheCharsetChosenBeforeAnEditIsWritten)
{
    for (const testenv::CharsetPage& page : testenv::kLateCharsetPages) {
        SCOPED_TRACE(page.charset);
        const QByteArray name = platform::Charsets::encodingForLabel(page.charset).value_or("?");
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, testenv::Declared::None);
        ASSERT_TRUE(bytes.has_value());
        const QString file = path(QStringLiteral("guessed.htm"));
        writeBytes(file, *bytes);
        auto w = make();
        open(*w, file);
        EXPECT_TRUE(w->mnuFileSave_Click()) << "unedited, nothing is asked";
        EXPECT_EQ(readBytes(file).toHex(' '), bytes->toHex(' ')) << "unedited, every byte is as read";

        w->rtfText()->setSelStart(0);
        testenv::typeThroughInputMethod(w->rtfText(), QString::fromUtf8(page.typed));
        const QByteArray before = readBytes(file);
        {
            testenv::CharsetAnswers answers({std::nullopt});
            testenv::MessageRecorder boxes(MsgAnswer::Ok);
            EXPECT_FALSE(w->mnuFileSave_Click());
            EXPECT_EQ(answers.asked.size(), 1);
        }
        EXPECT_EQ(readBytes(file), before) << "Cancel writes nothing";
        {
            testenv::CharsetAnswers answers({name});
            EXPECT_TRUE(w->mnuFileSave_Click());
            EXPECT_EQ(answers.asked.size(), 1);
        }
        // Written through the bytes read: each line keeps its own end, the edited line
        // ends as most lines do.
        const QByteArray typed = page.typed + testenv::charsetPageUtf8(page, testenv::Declared::None);
        EXPECT_EQ(testenv::readBackInCharset(readBytes(file), page), typed);
        EXPECT_TRUE(w->rtfText()->Text().contains(QString::fromUtf8(page.native))) << "the window shows its letters";

        w->rtfText()->setSelStart(0);
        testenv::typeThroughInputMethod(w->rtfText(), QString::fromUtf8(page.lacking));
        EXPECT_TRUE(w->mnuFileSave_Click());
        const QByteArray reference = "&#" + QByteArray::number(QString::fromUtf8(page.lacking).toUcs4().value(0)) + ';';
        EXPECT_EQ(testenv::readBackInCharset(readBytes(file), page), reference + typed);
    }
}

// An ISO-2022-JP page is 7-bit text whose escapes shift it into the double-byte set:
// Undo gives them back with the text, so that a save after it writes the page as read.
TEST_F(DocumentWindow, UndoKeepsTheEscapesOfAnIso2022JpPage)
{
    const testenv::CharsetPage& page = testenv::kLateCharsetPages[2];
    ASSERT_EQ(QByteArray(page.charset), QByteArray("ISO-2022-JP"));
    const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, testenv::Declared::XmlOnly);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(bytes->contains('\x1b'));
    const QString file = path(QStringLiteral("shifted.htm"));
    writeBytes(file, *bytes);
    auto w = make();
    open(*w, file);
    const QString original = w->rtfText()->Text();
    w->rtfText()->setSelStart(0);
    typeText(w->rtfText(), QStringLiteral("x y "));
    clickText(w->rtfText());
    for (int i = 0; i < 4 && w->rtfText()->Text() != original; ++i)
        QTest::keyClick(w->rtfText(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(w->rtfText()->Text().size(), original.size()) << "Undo did not take the typing back";
    EXPECT_EQ(w->rtfText()->Text(), original);
    EXPECT_TRUE(w->mnuFileSave_Click());
    EXPECT_EQ(readBytes(file).toHex(' '), bytes->toHex(' '));
}

// Once a page read by a guess is read again in the charset the user names, Undo never
// brings back the letters of the guess (which a save would write in the charset named
// as other letters): the window's history starts anew with the page read again.
TEST_F(DocumentWindow, UndoAfterAGuessedPageIsReadAgainKeepsItsLetters)
{
    const testenv::CharsetPage& page = testenv::kLateCharsetPages[0];
    const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, testenv::Declared::None);
    ASSERT_TRUE(bytes.has_value());
    const QString file = path(QStringLiteral("guessed.htm"));
    writeBytes(file, *bytes);
    auto w = make();
    open(*w, file);
    w->rtfText()->setSelStart(0);
    typeText(w->rtfText(), QString::fromUtf8(page.typed) + QLatin1Char(' '));
    clickText(w->rtfText());
    {
        testenv::CharsetAnswers answers({platform::Charsets::encodingForLabel(page.charset)});
        ASSERT_TRUE(w->mnuFileSave_Click());
    }
    const QByteArray typed = page.typed + QByteArray(" ") + testenv::charsetPageUtf8(page, testenv::Declared::None);
    ASSERT_EQ(testenv::readBackInCharset(readBytes(file), page), typed);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w->rtfText(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->rtfText()->Text().contains(QString::fromUtf8(page.native))) << w->rtfText()->Text().toStdString();
    EXPECT_TRUE(w->mnuFileSave_Click());
    EXPECT_EQ(testenv::readBackInCharset(readBytes(file), page), typed);
}

// The record of a page's bytes belongs to that page: a text file opened after it in the
// same window is written as its own bytes were read, and no question about the page's
// charset comes with it.
TEST_F(DocumentWindow, AFileOpenedAfterAGuessedPageIsWrittenInItsOwnEncoding)
{
    const testenv::CharsetPage& page = testenv::kLateCharsetPages[0];
    const QString guessed = path(QStringLiteral("guessed.htm"));
    writeBytes(guessed, *testenv::charsetPageBytes(page, testenv::Declared::None));
    const QString text = path(QStringLiteral("notes.txt"));
    writeBytes(text, "caf\xC3\xA9\r\nend\r\n");
    auto w = make();
    open(*w, guessed);
    open(*w, text);
    ASSERT_EQ(w->windowTitle(), text);
    w->rtfText()->setSelStart(0);
    testenv::typeThroughInputMethod(w->rtfText(), QStringLiteral("\u00E9"));
    EXPECT_TRUE(w->mnuFileSave_Click());
    EXPECT_EQ(readBytes(text), QByteArray("\xC3\xA9" "caf\xC3\xA9\r\nend\r\n"));
}

// ---- Close ----

TEST_F(DocumentWindow, CloseWritesTheHandOverFileAndAsksAboutChanges)
{
    const QString handOver = platform::Folders::suitePath(QStringLiteral("Temp/default.bak"));
    struct Row {
        const char* name;
        bool changed;
        const char* caption;    // a file name in the work folder, or "Document"
        QList<MsgAnswer> answers; // the question, then a replace question if any
        bool saveAsAnswers;
        bool closes;
        bool savedFile;
    };
    const Row rows[] = {
        {"unchanged", false, "Document", {}, false, true, false},
        {"cancel", true, "Document", {MsgAnswer::Cancel}, false, false, false},
        {"no", true, "Document", {MsgAnswer::No}, false, true, false},
        {"yes, titled", true, "closing.txt", {MsgAnswer::Yes}, false, true, true},
        {"yes, untitled, Save As cancelled", true, "Document", {MsgAnswer::Yes}, false, false, false},
        {"yes, untitled, saved as", true, "Document", {MsgAnswer::Yes}, true, true, true},
        {"yes, save fails", true, "afile/closing.txt", {MsgAnswer::Yes}, false, false, false},
    };
    writeBytes(path(QStringLiteral("afile")), "x");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host = fakes::FakeHost();
        dialogs = fakes::FakeDialogs::State();
        QFile::remove(handOver);
        QFile::remove(path(QStringLiteral("closing.txt")));
        auto w = make();
        const QString caption = QLatin1String(r.caption) == QLatin1String("Document")
                                    ? QStringLiteral("Document")
                                    : path(QString::fromLatin1(r.caption));
        w->setWindowTitle(caption);
        w->rtfText()->setText(QStringLiteral("last words"));
        if (!r.changed)
            w->rtfText()->setTag(F::kNotChanged);
        if (r.saveAsAnswers)
            dialogs.saveAnswers.append(FileChoice{path(QStringLiteral("closing.txt")), 3});

        std::optional<testenv::MessageRecorder> boxes;
        if (!r.answers.isEmpty())
            boxes.emplace(r.answers);
        EXPECT_EQ(w->close(), r.closes);

        EXPECT_EQ(readBytes(handOver), QByteArray("last words")) << "written on every close";
        if (boxes) {
            ASSERT_EQ(boxes->shown.size(), 1);
            EXPECT_EQ(boxes->shown[0].title, host.caption);
            EXPECT_EQ(boxes->shown[0].text, F::saveQuestion(caption));
            EXPECT_EQ(boxes->shown[0].buttons, platform::MsgButtons::YesNoCancel);
            EXPECT_EQ(boxes->shown[0].icon, platform::MsgIcon::Warning);
            EXPECT_TRUE(host.animations.contains(QStringLiteral("Suggest")));
        }
        EXPECT_EQ(host.calls.contains(QStringLiteral("removeTab")), r.closes);
        EXPECT_EQ(host.calls.contains(QStringLiteral("hideDocumentBar")), r.closes);
        EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("closing.txt"))), r.savedFile);
        if (!r.closes) {
            EXPECT_EQ(w->rtfText()->Tag(), F::kChanged) << "the document is still unsaved";
        }
    }
}

// The close's copy for the other programs that cannot be written (a folder, or a
// link, in its place) is said with its reason before the window goes: No keeps the
// window and its text, Yes closes it; nothing is written where the name points.
TEST_F(DocumentWindow, ACloseThatCannotWriteTheHandOverFileSaysWhyAndAsks)
{
    const QString handOver = platform::Folders::suitePath(QStringLiteral("Temp/default.bak"));
    const QString elsewhere = path(QStringLiteral("elsewhere.txt"));
    const struct {
        const char* name;
        bool link; // a link to another file, else a folder, at the name
        MsgAnswer answer;
        bool closes;
    } rows[] = {
        {"a folder there, No", false, MsgAnswer::No, false},
        {"a folder there, Yes", false, MsgAnswer::Yes, true},
        {"a link there, No", true, MsgAnswer::No, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        host = fakes::FakeHost();
        QFile::remove(handOver);
        QDir(handOver).removeRecursively();
        writeBytes(elsewhere, "another file");
        if (r.link)
            ASSERT_TRUE(QFile::link(elsewhere, handOver));
        else
            ASSERT_TRUE(QDir().mkpath(handOver));
        auto w = make();
        w->rtfText()->setText(QStringLiteral("last words"));
        w->rtfText()->setTag(F::kNotChanged);
        {
            testenv::MessageRecorder boxes(r.answer);
            EXPECT_EQ(w->close(), r.closes);
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains(QDir::toNativeSeparators(handOver)) ||
                        boxes.shown[0].text.contains(handOver))
                << boxes.shown[0].text.toStdString();
            EXPECT_EQ(boxes.shown[0].buttons, platform::MsgButtons::YesNo);
        }
        EXPECT_EQ(host.calls.contains(QStringLiteral("removeTab")), r.closes);
        EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("last words"));
        EXPECT_EQ(readBytes(elsewhere), QByteArray("another file"));
        QFile::remove(handOver);
        QDir(handOver).removeRecursively();
    }
}

TEST_F(DocumentWindow, ClosingTheFramesSubWindowAsksTheDocument)
{
    QMdiArea area;
    auto* w = make().release();
    QMdiSubWindow* sub = area.addSubWindow(w);
    sub->show();
    typeText(w->rtfText(), QStringLiteral("unsaved"));
    {
        testenv::MessageRecorder boxes(MsgAnswer::Cancel);
        EXPECT_FALSE(sub->close());
        EXPECT_EQ(boxes.shown.size(), 1);
    }
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_FALSE(sub->isHidden());
    EXPECT_FALSE(w->isHidden()) << "the form shows inside its sub-window";

    QPointer<QMdiSubWindow> watched(sub);
    testenv::MessageRecorder boxes(MsgAnswer::No);
    w->mnuFileExit_Click(); // "C&lose" closes the whole sub-window
    EXPECT_EQ(boxes.shown.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(DocumentWindow, NewDocumentLeavesThisWindowsMarkAlone)
{
    auto w = make();
    typeText(w->rtfText(), QStringLiteral("x"));
    w->mnuFileNew_Click();
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("newDocument")});
    EXPECT_EQ(w->rtfText()->Tag(), F::kChanged);
}

// ---- Print and preview ----

TEST_F(DocumentWindow, PrintOffersTheSelection)
{
    auto w = make();
    w->rtfText()->setText(QStringLiteral("print me please"));
    const QString pdf = path(QStringLiteral("out.pdf"));

    w->rtfText()->select(0, 5);
    w->mnuFilePrint_Click();
    EXPECT_EQ(dialogs.printSelections, QList<bool>{true});
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "a cancelled dialog prints nothing";

    dialogs.printAccepted = true;
    dialogs.preparePrinter = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    w->rtfText()->setSelStart(0);
    w->mnuFilePrint_Click();
    EXPECT_EQ(dialogs.printSelections, (QList<bool>{true, false}));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(DocumentWindow, PrintPreviewGoesThroughATemporaryFile)
{
    QTemporaryDir tools;
    officeProgram = fakes::installFakeOffice(tools.path());
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled ? "titled" : "untitled");
        QFile::remove(QDir(tools.path()).filePath(QStringLiteral("calls.log")));
        auto w = make();
        if (titled)
            w->setWindowTitle(path(QStringLiteral("notes.txt")));
        w->rtfText()->setText(QStringLiteral("preview"));
        const QStringList before = QDir(work.path()).entryList(QDir::Files);
        w->mnuFilePrintPreview_Click();

        EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(QLatin1Char('\n')).toStdString();
        const QList<QStringList> calls = fakes::fakeOfficeCalls(tools.path(), 1);
        ASSERT_EQ(calls.size(), 1);
        ASSERT_EQ(calls[0].size(), 2);
        EXPECT_EQ(calls[0][0], QStringLiteral("--view"));
        const QString preview = calls[0][1];
        EXPECT_EQ(QFileInfo(preview).fileName(), titled ? QStringLiteral("notes.rtf") : QStringLiteral("Document.rtf"));
        EXPECT_TRUE(readBytes(preview).startsWith("{\\rtf"));
        EXPECT_FALSE(preview.startsWith(work.path()));
        EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), before) << "nothing beside the user's document";
        EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("Document.bak"))));
    }
}

TEST_F(DocumentWindow, PrintPreviewWithoutTheOfficeSuite)
{
    auto w = make();
    w->mnuFilePrintPreview_Click();
    EXPECT_EQ(host.errors,
              QStringList{QStringLiteral("This needs the word processor, and LibreOffice (soffice) is not installed.| "
                                         "Preview action use Microsoft Word 9.0 or newest !!!")});
}


TEST_F(DocumentWindow, APipeOrAFolderIsRefusedAtOnceWhateverItsName)
{
    officeProgram = fakes::installFakeOffice(work.path());
    for (const char* name : {"letter.rtf", "notes.txt", "report.doc"}) {
        testenv::UnwrittenPipe pipe(path(QStringLiteral("fifo-") + QLatin1String(name)));
        ASSERT_TRUE(pipe.made());
        QStringList specials = testenv::notRegularFiles(work.path(), QLatin1String(name), pipe);
        specials.removeAll(QStringLiteral("/dev/zero")); // named for no kind the window opens
        for (const QString& special : specials) {
            SCOPED_TRACE(special.toStdString());
            auto w = make();
            const QString title = w->windowTitle();
            host.errors.clear();
            EXPECT_TRUE(pipe.endsWithoutAWriter([&] { open(*w, special); }));
            ASSERT_EQ(host.errors.size(), 1);
            EXPECT_TRUE(host.errors.first().contains(QStringLiteral("not a regular file"))) << host.errors.first().toStdString();
            EXPECT_EQ(w->windowTitle(), title);
            EXPECT_TRUE(w->rtfText()->Text().trimmed().isEmpty());
        }
    }
}

// ---- A file another program changed ----

// Another program changes or deletes the document's file between the open and the
// Save: the Save asks first. No leaves the other program's bytes whole and the
// document changed; Yes writes; the next Save asks only about a change made after
// it; a change that left every byte as it was asks nothing.
TEST_F(DocumentWindow, SaveAsksBeforeOverwritingAFileAnotherProgramChangedAndOnlyThen)
{
    const auto openEdited = [this](const QString& file) {
        writeBytes(file, "one\r\ntwo\r\n");
        EXPECT_TRUE(testenv::writtenAnHourAgo(file));
        auto w = make();
        open(*w, file);
        EXPECT_EQ(w->windowTitle(), file);
        w->rtfText()->moveCursor(QTextCursor::Start);
        typeText(w->rtfText(), QStringLiteral("Q"));
        EXPECT_EQ(w->rtfText()->Tag(), F::kChanged);
        return w;
    };
    for (const testenv::OtherProgramChange& change : testenv::kOtherProgramChanges) {
        SCOPED_TRACE(change.name);
        host = fakes::FakeHost();
        const QString file = path(QStringLiteral("shared.txt"));
        auto w = openEdited(file);
        ASSERT_TRUE(testenv::changeByAnotherProgram(file, change.script));
        const QByteArray theirs = readBytes(file);
        ASSERT_NE(theirs, "one\r\ntwo\r\n");
        {
            testenv::MessageRecorder no(MsgAnswer::No);
            item(*w, "mnuFileSave")->trigger();
            EXPECT_EQ(no.shown.size(), 1);
            EXPECT_EQ(no.shown.value(0).title, host.caption);
            EXPECT_EQ(no.shown.value(0).text,
                      platform::FileIdentity::describe(file, change.deletes ? platform::FileIdentity::Change::Deleted
                                                                            : platform::FileIdentity::Change::Changed)
                          + (change.deletes ? "\nDo you want to save it there again?" : "\nDo you want to overwrite it?"));
            EXPECT_EQ(no.shown.value(0).buttons, platform::MsgButtons::YesNo);
        }
        EXPECT_EQ(readBytes(file), theirs);
        EXPECT_EQ(QFileInfo::exists(file), !change.deletes);
        EXPECT_EQ(w->rtfText()->Tag(), F::kChanged);
        {
            testenv::MessageRecorder yes(MsgAnswer::Yes);
            EXPECT_TRUE(w->mnuFileSave_Click());
            EXPECT_EQ(yes.shown.size(), 1);
        }
        EXPECT_EQ(readBytes(file).toHex(), QByteArray("Qone\r\ntwo\r\n").toHex());
        EXPECT_EQ(w->rtfText()->Tag(), F::kNotChanged);
        // Nothing changed it since our own save: no question (an unexpected box fails).
        typeText(w->rtfText(), QStringLiteral("R"));
        EXPECT_TRUE(w->mnuFileSave_Click());
        EXPECT_EQ(readBytes(file).toHex(), QByteArray("QRone\r\ntwo\r\n").toHex());
        // Changed again after our save: asked again.
        typeText(w->rtfText(), QStringLiteral("S"));
        ASSERT_TRUE(testenv::changeByAnotherProgram(file, change.script));
        const QByteArray theirsAgain = readBytes(file);
        ASSERT_NE(theirsAgain, "QRone\r\ntwo\r\n");
        {
            testenv::MessageRecorder no(MsgAnswer::No);
            EXPECT_FALSE(w->mnuFileSave_Click());
            EXPECT_EQ(no.shown.size(), 1);
        }
        EXPECT_EQ(readBytes(file), theirsAgain);
        w->rtfText()->setTag(F::kNotChanged);
        EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('\n').toStdString();
    }
    for (const testenv::OtherProgramChange& change : testenv::kBytesKeptChanges) {
        SCOPED_TRACE(change.name);
        const QString file = path(QStringLiteral("kept.txt"));
        auto w = openEdited(file);
        ASSERT_TRUE(testenv::changeByAnotherProgram(file, change.script));
        ASSERT_EQ(readBytes(file), "one\r\ntwo\r\n");
        {
            testenv::MessageRecorder boxes(MsgAnswer::No);
            EXPECT_TRUE(w->mnuFileSave_Click());
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
        }
        EXPECT_EQ(readBytes(file).toHex(), QByteArray("Qone\r\ntwo\r\n").toHex());
    }
}

// Save As onto the file itself, the Save of the close and Open questions and the
// rich-text file saved in place for the word processor ask the same; No keeps the
// window, the text and the other program's bytes. Save As onto the name of the
// deleted file, chosen in the dialog, asks nothing.
TEST_F(DocumentWindow, EverySaveOntoAFileAnotherProgramChangedAsks)
{
    QTemporaryDir tools;
    officeProgram = fakes::installFakeOffice(tools.path());
    struct Row {
        const char* name;
        const char* file;
        std::function<bool(frmDocument&)> save; // true when the command went on
        bool deleted;
        bool asks;
        bool savePrompt; // a "save the changes?" question comes first
    };
    const Row rows[] = {
        {"Save As onto the file", "shared.txt", [](frmDocument& w) { return w.mnuFileSaveAs_Click(); }, false, true,
         false},
        {"Save As onto the deleted file's name", "shared.txt",
         [](frmDocument& w) { return w.mnuFileSaveAs_Click(); }, true, false, false},
        {"the close question's Save", "shared.txt", [](frmDocument& w) { return w.close(); }, false, true, true},
        {"the close question's Save, file deleted", "shared.txt", [](frmDocument& w) { return w.close(); }, true, true,
         true},
        {"the Open question's Save", "shared.txt",
         [this](frmDocument& w) {
             open(w, path(QStringLiteral("notes.txt")));
             return w.windowTitle() == path(QStringLiteral("notes.txt"));
         },
         false, true, true},
        {"the rich-text file saved for the word processor", "shared.rtf",
         [this, &tools](frmDocument& w) {
             item(w, "mnuFileSend1")->trigger();
             return !fakes::fakeOfficeCalls(tools.path()).isEmpty(); // started, or not
         },
         false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host = fakes::FakeHost();
        dialogs = fakes::FakeDialogs::State();
        const QString file = path(QString::fromLatin1(row.file));
        writeBytes(file, "{\\rtf1 one\\par two}");
        if (!file.endsWith(QLatin1String(".rtf")))
            writeBytes(file, "one\r\ntwo\r\n");
        ASSERT_TRUE(testenv::writtenAnHourAgo(file));
        auto w = make();
        open(*w, file);
        ASSERT_EQ(w->windowTitle(), file);
        w->rtfText()->moveCursor(QTextCursor::Start);
        typeText(w->rtfText(), QStringLiteral("Q"));
        dialogs.saveAnswers.append(FileChoice{file, file.endsWith(QLatin1String(".rtf")) ? 1 : 3});
        ASSERT_TRUE(testenv::changeByAnotherProgram(
            file, row.deleted ? "rm -- \"$1\"" : "printf 'added elsewhere\\n' >> \"$1\""));
        const QByteArray theirs = readBytes(file);
        if (row.asks) {
            testenv::MessageRecorder boxes(row.savePrompt ? QList<MsgAnswer>{MsgAnswer::Yes, MsgAnswer::No}
                                                          : QList<MsgAnswer>{MsgAnswer::No});
            EXPECT_FALSE(row.save(*w));
            EXPECT_EQ(boxes.shown.size(), row.savePrompt ? 2 : 1);
            EXPECT_TRUE(boxes.shown.value(boxes.shown.size() - 1).text.contains(row.deleted ? "deleted by another program"
                                                                     : "changed by another program"))
                << boxes.shown.value(boxes.shown.size() - 1).text.toStdString();
            EXPECT_EQ(readBytes(file), theirs);
            EXPECT_EQ(QFileInfo::exists(file), !row.deleted);
            EXPECT_EQ(w->windowTitle(), file);
            EXPECT_EQ(w->rtfText()->Tag(), F::kChanged);
        } else {
            testenv::MessageRecorder boxes(MsgAnswer::Yes);
            EXPECT_TRUE(row.save(*w));
            for (const platform::MessageRequest& shown : boxes.shown)
                EXPECT_FALSE(shown.text.contains("another program")) << shown.text.toStdString();
            EXPECT_EQ(readBytes(file).toHex(), QByteArray("Qone\r\ntwo\r\n").toHex());
        }
        w->rtfText()->setTag(F::kNotChanged);
        QFile::remove(file);
    }
}

} // namespace

// Another program appends to the file while a save's own question is open (whether to
// write UTF-8, whether to drop what rich text cannot keep): the write, after that
// question, asks before going over the line; No keeps it. Save and Save As alike.
TEST_F(DocumentWindow, AChangeMadeWhileTheSaveAsksIsNotWrittenOverUnasked)
{
    struct Row {
        const char* name;
        bool saveAs;
    };
    for (const Row& row : {Row{"Save", false}, Row{"Save As onto the same file", true}}) {
        SCOPED_TRACE(row.name);
        dialogs = fakes::FakeDialogs::State();
        const QString file = path(QStringLiteral("western.txt"));
        writeBytes(file, "caf\xE9");
        auto w = make();
        open(*w, file);
        typeText(w->rtfText(), QStringLiteral("\u03A9")); // a letter Windows-1252 has no byte for
        if (row.saveAs)
            dialogs.saveAnswers.append(FileChoice{file, 3});
        testenv::MessageRecorder restore;
        QStringList asked;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            asked << r.text;
            if (r.text.contains(QStringLiteral("UTF-8"))) {
                QFile other(file);
                EXPECT_TRUE(other.open(QIODevice::Append));
                other.write("added elsewhere\n");
                return MsgAnswer::Yes;
            }
            return MsgAnswer::No;
        });
        EXPECT_FALSE(row.saveAs ? w->mnuFileSaveAs_Click() : w->mnuFileSave_Click());
        ASSERT_GE(asked.size(), 2) << asked.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(asked.last().contains(QStringLiteral("changed by another program"))) << asked.last().toStdString();
        EXPECT_EQ(readBytes(file), QByteArray("caf\xE9" "added elsewhere\n")) << "cmp";
    }
}

// Another program appends to the file the instant Save or Save As wrote it (a watcher
// acting when the file is closed): the window never takes that line for its own, and the
// next Save asks before writing over it; No leaves it in the file.
TEST_F(DocumentWindow, AnAppendJustAfterASaveIsAskedAboutAtTheNextSave)
{
    struct Row {
        const char* name;
        bool saveAs;
    };
    for (const Row row : {Row{"Save", false}, Row{"Save As", true}}) {
        SCOPED_TRACE(row.name);
        host = fakes::FakeHost();
        dialogs = fakes::FakeDialogs::State();
        const QString opened = path(QStringLiteral("watched.txt"));
        const QString file = row.saveAs ? path(QStringLiteral("saved-as.txt")) : opened;
        writeBytes(opened, "one\r\ntwo\r\n");
        ASSERT_TRUE(testenv::writtenAnHourAgo(opened));
        auto w = make();
        open(*w, opened);
        ASSERT_EQ(w->windowTitle(), opened);
        w->rtfText()->moveCursor(QTextCursor::Start);
        typeText(w->rtfText(), QStringLiteral("Q"));
        {
            testenv::AppendingWatcher watcher(file, testenv::AppendingWatcher::When::AfterTheWrite);
            testenv::MessageRecorder boxes(MsgAnswer::Yes);
            if (row.saveAs) {
                dialogs.saveAnswers.append(FileChoice{file, 3});
                EXPECT_TRUE(w->mnuFileSaveAs_Click());
            } else {
                EXPECT_TRUE(w->mnuFileSave_Click());
            }
            ASSERT_TRUE(watcher.appended());
        }
        const QByteArray theirs = QByteArray("Qone\r\ntwo\r\n") + testenv::AppendingWatcher::kLine;
        ASSERT_EQ(readBytes(file).toHex(), theirs.toHex());
        ASSERT_EQ(w->windowTitle(), file);
        typeText(w->rtfText(), QStringLiteral("R"));
        {
            testenv::MessageRecorder boxes(MsgAnswer::No);
            EXPECT_FALSE(w->mnuFileSave_Click());
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains("changed by another program"))
                << boxes.shown[0].text.toStdString();
        }
        EXPECT_EQ(readBytes(file).toHex(), theirs.toHex());
        w->rtfText()->setTag(F::kNotChanged);
        QFile::remove(opened);
        QFile::remove(file);
    }
}
