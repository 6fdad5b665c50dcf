// Corvello as it runs: the start-up window with its command line, the editor
// window's file commands and close, and the program's own commands, offscreen
// with the suite root and settings in temporary folders.
#include "corvello/frmdocument.h"
#include "corvello/frmtables.h"
#include "corvello/sourcewindow.h"

#include "insertdialogs/form3.h"
#include "insertdialogs/frmsymbols.h"
#include "pagewizards/tidyinputform.h"
#include "pagewizards/wizards.h"

#include "platform/codeedit/codemax.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/core/charsets.h"
#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/charsetpages.h"
#include "tests/support/coarseclockdisk.h"
#include "tests/support/otherprogram.h"
#include "tests/support/recording.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/waitingkernellog.h"
#include "tests/support/watcher.h"
#include "platform/widgets/lockkeys.h"

#include <QAction>
#include <QComboBox>
#include <QTimer>
#include <QStandardPaths>
#include <QCloseEvent>
#include <QFileDialog>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using corvello::frmDocument;
using corvello::SourceWindow;
using platform::MsgAnswer;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class CorvelloProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::EditorGlobals::Reset();
        QDir(platform::Folders::suiteRoot()).removeRecursively();
        QDir(platform::Folders::configFolder()).removeRecursively();
        QDir().mkpath(platform::Folders::suiteRoot());
        corvello::WindowDialogs d;
        d.openFile = [this](QWidget*, const QString& folder, const QString&, const QString&) {
            openFolders.append(folder);
            return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
        };
        d.saveFile = [this](QWidget*, const QString&) {
            ++saveDialogs;
            return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        };
        d.chooseColour = [this](QWidget*, const QColor&) { return colour; };
        SourceWindow::setDialogs(d);
    }
    void TearDown() override
    {
        delete document;
        SourceWindow::setDialogs({});
        SourceWindow::setToolFolder({});
        platform::EditorGlobals::Reset();
    }

    SourceWindow& start(const QStringList& arguments, const QString& workingFolder = QDir::currentPath())
    {
        document = new frmDocument(settings);
        document->Form_Load(arguments, workingFolder);
        return *document->editor();
    }
    SourceWindow* editor() { return document ? document->editor() : nullptr; }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString setting(const char* key) const
    {
        return settings.value(corvello::kProgramTitle, QStringLiteral("Settings"), QString::fromLatin1(key),
                              QStringLiteral("<none>"));
    }
    void trigger(const char* name)
    {
        QAction* a = editor()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // Closes the editor window; true when it went.
    bool closeEditor()
    {
        QPointer<SourceWindow> w = editor();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }

    QTemporaryDir dir;
    platform::SettingsStore settings = platform::SettingsStore::user();
    frmDocument* document = nullptr;
    QStringList openAnswers;
    QStringList openFolders;
    QStringList saveAnswers;
    int saveDialogs = 0;
    QColor colour;
};

TEST_F(CorvelloProgram, StartUpPaths)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("with blanks"));
    const QString blanks = path("with blanks/my page.htm");
    ASSERT_TRUE(writeBytes(blanks, "<p>hello</p>\r\n"));
    const QString rtf = path("note.rtf");
    ASSERT_TRUE(writeBytes(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain {\\b words}\\par}"));

    const struct {
        const char* name;
        QStringList arguments;
        QString panel;
        QString text;
    } cases[] = {
        {"no command line", {}, QStringLiteral("None"), QString()},
        {"quoted path with blanks", {QLatin1Char('"') + blanks + QLatin1Char('"')}, blanks,
         QStringLiteral("<p>hello</p>\r\n")},
        {"path split over arguments", {path("with"), QStringLiteral("blanks/my"), QStringLiteral("page.htm")}, blanks,
         QStringLiteral("<p>hello</p>\r\n")},
        {"relative path", {QStringLiteral("  \"with blanks/my page.htm\"  ")}, blanks,
         QStringLiteral("<p>hello</p>\r\n")},
        {"rich text yields its plain text", {rtf}, rtf, QStringLiteral("plain words\r\n")},
        {"missing file", {path("missing.htm")}, QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::MessageRecorder messages; // no box is expected
        SourceWindow& w = start(c.arguments, dir.path());
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(document->isVisible());
        EXPECT_EQ(w.pathPanel(), c.panel);
        EXPECT_EQ(w.CE1->Text(), c.text);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Quarn Source Editor 1.04.6 "));
        EXPECT_FALSE(w.documentChanged());
        EXPECT_TRUE(closeEditor()); // nothing typed: no question
        EXPECT_TRUE(messages.shown.isEmpty());
        delete document;
        document = nullptr;
    }
}

TEST_F(CorvelloProgram, AFolderOnTheCommandLineGivesAnUnnamedDocumentAndAMessage)
{
    testenv::MessageRecorder messages;
    SourceWindow& w = start({dir.path()});
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, corvello::kProgramTitle);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("folder")));
    EXPECT_TRUE(w.pathPanel().isEmpty());

    // Save cannot write over it: it asks for a name.
    w.CE1->SetText(QStringLiteral("x"));
    EXPECT_FALSE(w.mnuFileSave_Click());
    EXPECT_EQ(saveDialogs, 1);
}

// A start-up message comes from the editor window, once it stands on the screen.
TEST_F(CorvelloProgram, StartUpMessagesComeFromTheShownEditorWindow)
{
    testenv::MessageRecorder failOnOthers;
    QList<bool> editorShown;
    platform::setMessageHook([&](const platform::MessageRequest&) {
        editorShown << (document && document->editor() && document->editor()->isVisible());
        return MsgAnswer::Ok;
    });
    start({dir.path()});
    EXPECT_EQ(editorShown, QList<bool>{true});
}

TEST_F(CorvelloProgram, StartUpFilesTheEditorCannotHoldAsReadAreNeverWrittenOver)
{
    // A NUL: the editor would end the text there, and Save would cut the file.
    const QString nul = path("nul.htm");
    const QByteArray nulBytes("<p>a\0b</p>\r\n", 12);
    ASSERT_TRUE(writeBytes(nul, nulBytes));
    {
        testenv::MessageRecorder messages;
        SourceWindow& w = start({nul});
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("NUL")));
        EXPECT_TRUE(w.pathPanel().isEmpty());
        EXPECT_FALSE(w.mnuFileSave_Click()); // asks for a name, which is not given
        EXPECT_EQ(saveDialogs, 1);
        EXPECT_EQ(readBytes(nul), nulBytes);
        delete document;
        document = nullptr;
    }
    // A device: no end to read to.
    {
        testenv::MessageRecorder messages;
        SourceWindow& w = start({QStringLiteral("/dev/zero")});
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(w.pathPanel().isEmpty());
        EXPECT_TRUE(w.CE1->Text().isEmpty());
        delete document;
        document = nullptr;
    }
    // A UTF-8 byte-order mark before bytes that are not UTF-8: every byte comes back.
    const QString marked = path("marked.htm");
    const QByteArray markedBytes("\xEF\xBB\xBF<p>caf\xE9</p>\r\n");
    ASSERT_TRUE(writeBytes(marked, markedBytes));
    SourceWindow& w = start({marked});
    EXPECT_EQ(w.pathPanel(), marked);
    ASSERT_TRUE(w.mnuFileSave_Click());
    EXPECT_EQ(readBytes(marked), markedBytes);
}

TEST_F(CorvelloProgram, MissingFileSaveAsksForANameAndWritesThere)
{
    SourceWindow& w = start({path("missing.htm")});
    w.CE1->SetText(QStringLiteral("a\nb"));
    saveAnswers = {path("chosen.htm")};
    trigger("mnuFileSave");
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(readBytes(path("chosen.htm")), QByteArray("a\r\nb"));
    EXPECT_EQ(w.pathPanel(), path("chosen.htm"));
    EXPECT_FALSE(QFile::exists(path("missing.htm")));
}

// Save As in the toolkit's own dialog: a file's own folder, and for a text without a file
// the user's documents folder, never the folder the program was started from.
TEST_F(CorvelloProgram, SaveAsStartsInTheFilesFolderOrTheDocuments)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString site = path(QStringLiteral("site"));
    ASSERT_TRUE(QDir().mkpath(site));
    const QString file = site + QStringLiteral("/page.htm");
    ASSERT_TRUE(writeBytes(file, "<p>x</p>"));
    SourceWindow::setDialogs({});
    QString shown;
    const auto answer = [&shown] {
        QTimer::singleShot(0, [&shown] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = dialog->directory().absolutePath();
            dialog->reject();
        });
    };
    for (const auto& [arguments, folder] : {std::pair{QStringList{}, documents}, std::pair{QStringList{file}, site}}) {
        SCOPED_TRACE(folder.toStdString());
        SourceWindow& w = start(arguments, dir.path());
        shown.clear();
        answer();
        trigger("nnuFileSaveAs");
        EXPECT_EQ(shown, QDir(folder).absolutePath());
        w.HTMLString = w.CE1->Text();
        delete document;
        document = nullptr;
    }
}

TEST_F(CorvelloProgram, CloseQuestion)
{
    const QString file = path("page.htm");
    const struct {
        const char* name;
        QString typed;
        QList<MsgAnswer> answers;
        QString saveAs; // the Save As answer, when one is asked
        bool closes;
        QByteArray fileAfter;
    } cases[] = {
        {"unchanged", QStringLiteral("<P>x</P>"), {}, {}, true, "<P>x</P>"},
        {"letter case only is a change", QStringLiteral("<p>x</p>"), {MsgAnswer::No}, {}, true, "<P>x</P>"},
        {"cancel keeps window and text", QStringLiteral("<P>y</P>"), {MsgAnswer::Cancel}, {}, false, "<P>x</P>"},
        {"no closes without saving", QStringLiteral("<P>y</P>"), {MsgAnswer::No}, {}, true, "<P>x</P>"},
        {"yes saves, then closes", QStringLiteral("<P>y</P>"), {MsgAnswer::Yes}, {}, true, "<P>y</P>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(file, "<P>x</P>"));
        QDir(platform::Folders::configFolder()).removeRecursively();
        SourceWindow& w = start({file});
        w.CE1->SetText(c.typed);
        QPointer<SourceWindow> guard(&w);
        QSignalSpy finished(document, &frmDocument::finished);
        {
            testenv::MessageRecorder messages(c.answers.isEmpty() ? QList<MsgAnswer>{MsgAnswer::Cancel} : c.answers);
            EXPECT_EQ(closeEditor(), c.closes);
            EXPECT_EQ(messages.shown.size(), c.answers.size());
            if (!messages.shown.isEmpty()) {
                EXPECT_EQ(messages.shown[0].text, QStringLiteral("Do you want to apply the changes on this Document?"));
                EXPECT_EQ(messages.shown[0].title, corvello::kProgramTitle);
                EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNoCancel);
            }
        }
        EXPECT_EQ(finished.size(), c.closes ? 1 : 0);
        if (!c.closes) {
            ASSERT_FALSE(guard.isNull());
            EXPECT_TRUE(guard->isVisible());
            EXPECT_EQ(guard->CE1->Text(), c.typed);
        }
        // The editor settings are stored whatever the answer.
        EXPECT_NE(setting("cmClrText"), QStringLiteral("<none>"));
        EXPECT_EQ(readBytes(file), c.fileAfter);
        if (guard) {
            guard->HTMLString = guard->CE1->Text();
            EXPECT_TRUE(closeEditor());
        }
        delete document;
        document = nullptr;
    }
}

TEST_F(CorvelloProgram, YesThenACancelledOrFailedSaveKeepsTheWindow)
{
    // Unnamed: Yes leads to Save As, which is cancelled.
    SourceWindow& w = start({});
    w.CE1->SetText(QStringLiteral("typed"));
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_FALSE(closeEditor());
    }
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("typed"));

    // Named, but the write fails: reported, and the window stays.
    ASSERT_TRUE(writeBytes(path("plain"), "file"));
    w.setPathPanel(path("plain/below.htm"));
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_FALSE(closeEditor());
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_EQ(messages.shown[1].title, corvello::kProgramTitle);
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("typed"));
    w.HTMLString = w.CE1->Text();
}

TEST_F(CorvelloProgram, FileNewAsksEvenUntypedAndSaveAsksForANameOfItsOwn)
{
    const QString file = path("a.htm");
    ASSERT_TRUE(writeBytes(file, "old"));
    SourceWindow& w = start({file});
    w.CE1->SetText(QStringLiteral("changed"));
    {
        // Cancel: nothing happens.
        testenv::MessageRecorder messages(MsgAnswer::Cancel);
        trigger("mnuFileNew");
        EXPECT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(w.CE1->Text(), QStringLiteral("changed"));
    }
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        trigger("mnuFileNew");
    }
    EXPECT_TRUE(w.CE1->Text().isEmpty());
    EXPECT_EQ(w.HTMLString, QStringLiteral("0"));
    EXPECT_EQ(w.pathPanel(), file);
    EXPECT_TRUE(w.documentChanged()); // the reference is "0"

    // The new text is not the file's: Save asks for a name instead of writing over the
    // file opened before (cancelled: nothing written), and writes where the user says.
    w.CE1->SetText(QStringLiteral("new"));
    trigger("mnuFileSave");
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(readBytes(file), QByteArray("old")) << "cmp";
    saveAnswers = {path("b.htm")};
    trigger("mnuFileSave");
    EXPECT_EQ(saveDialogs, 2);
    EXPECT_EQ(readBytes(path("b.htm")), QByteArray("new"));
    EXPECT_EQ(readBytes(file), QByteArray("old")) << "cmp";
    // Saving does not move the reference, so the close still asks.
    testenv::MessageRecorder messages(MsgAnswer::No);
    EXPECT_TRUE(closeEditor());
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(CorvelloProgram, OpenSetsCaptionLanguageAndReference)
{
    const QString file = path("a.htm");
    ASSERT_TRUE(writeBytes(file, "<b>opened</b>"));
    SourceWindow& w = start({});
    trigger("mnuFileOpen"); // cancelled before any name: caption with an empty title
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quarn Web Edit: "));
    EXPECT_EQ(setting("Language"), QStringLiteral("<none>"));

    openAnswers = {file};
    trigger("mnuFileOpen");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quarn Web Edit: a.htm"));
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("<b>opened</b>"));
    EXPECT_EQ(w.pathPanel(), file);
    EXPECT_EQ(w.CE1->LanguageName(), QStringLiteral("html"));
    EXPECT_EQ(setting("Language"), QStringLiteral("6"));
    EXPECT_FALSE(w.documentChanged());

    // A file the control refuses (it holds a NUL) is reported; text and path stay.
    const QString binary = path("b.bin");
    ASSERT_TRUE(writeBytes(binary, QByteArray("x\0y", 3)));
    w.CE1->SetText(QStringLiteral("kept"));
    w.HTMLString = w.CE1->Text(); // saved: the Open asks nothing
    openAnswers = {binary};
    {
        testenv::MessageRecorder messages;
        trigger("mnuFileOpen");
        EXPECT_EQ(messages.shown.size(), 1);
    }
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("kept"));
    EXPECT_EQ(w.pathPanel(), file);
    openAnswers = {file};
    trigger("mnuFileOpen");

    // Changes not saved: the Open asks first, and Cancel keeps them, opening nothing.
    w.CE1->SetText(QStringLiteral("typed"));
    openAnswers = {binary};
    {
        testenv::MessageRecorder messages(platform::MsgAnswer::Cancel);
        trigger("mnuFileOpen");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNoCancel);
    }
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("typed"));
    EXPECT_EQ(openAnswers, QStringList{binary}) << "no file was asked for";
    openAnswers.clear();

    // A cancelled Open loads nothing and keeps the dialog's last title.
    w.CE1->SetText(QStringLiteral("edited"));
    w.HTMLString = w.CE1->Text();
    w.setWindowTitle(QStringLiteral("other"));
    trigger("mnuFileOpen");
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("edited"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quarn Web Edit: a.htm"));
    w.HTMLString = w.CE1->Text();
}

// Another program appends to the file while the save's question about UTF-8 is open:
// the write, after the question, asks before going over that change; No keeps it.
TEST_F(CorvelloProgram, AChangeMadeWhileTheSaveAsksIsNotWrittenOverUnasked)
{
    const QString file = path("western.htm");
    const QByteArray theirs = "<meta charset=\"windows-1252\"><p>caf\xe9</p>\nadded elsewhere\n";
    ASSERT_TRUE(writeBytes(file, "<meta charset=\"windows-1252\"><p>caf\xe9</p>\n"));
    SourceWindow& w = start({file});
    w.CE1->SetText(w.CE1->Text() + QStringLiteral("\u0416"));
    testenv::MessageRecorder restore; // the test program's own answer afterwards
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
    EXPECT_FALSE(w.mnuFileSave_Click());
    ASSERT_EQ(asked.size(), 2) << asked.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(asked[1].contains(QStringLiteral("changed by another program"))) << asked[1].toStdString();
    EXPECT_EQ(readBytes(file), theirs) << "cmp";
    w.HTMLString = w.CE1->Text();
}

TEST_F(CorvelloProgram, SaveKeepsTheEncodingTheFileWasReadIn)
{
    const QString file = path("latin.htm");
    ASSERT_TRUE(writeBytes(file, "caf\xe9\n"));
    SourceWindow& w = start({file});
    w.CE1->SetText(QStringLiteral("caf\u00e9!\n"));
    {
        // It declares no charset: Windows-1252 is a guess, confirmed once.
        testenv::CharsetAnswers answers({QByteArray("windows-1252")});
        ASSERT_TRUE(w.mnuFileSave_Click());
        EXPECT_EQ(answers.asked.size(), 1);
    }
    EXPECT_EQ(readBytes(file), QByteArray("caf\xe9!\n")) << "its encoding and its line end";

    // A character the encoding cannot hold: asked before switching to UTF-8.
    w.CE1->SetText(QStringLiteral("\u20ac\u4e2d"));
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_FALSE(w.mnuFileSave_Click());
        EXPECT_EQ(messages.shown.size(), 2); // the question, then the failed save
    }
    EXPECT_EQ(readBytes(file), QByteArray("caf\xe9!\n"));
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_TRUE(w.mnuFileSave_Click());
    }
    EXPECT_EQ(readBytes(file), QString(QStringLiteral("\u20ac\u4e2d")).toUtf8());
    w.HTMLString = w.CE1->Text();
}

// A page that declares its charset far down a long head, or only in its XML
// declaration, is read in it as a browser reads it: shown in its letters, saved unedited
// byte for byte, letters typed saved in its charset; a letter it lacks, after Yes,
// makes the file UTF-8 with its one declaration, wherever it stands, naming UTF-8.
TEST_F(CorvelloProgram, APageDeclaringItsCharsetLateOrInItsXmlDeclarationIsSavedInIt)
{
    using platform::LineEnds;
    using platform::TextFile::convertLineEnds;
    for (const testenv::Declared declared : {testenv::Declared::Late, testenv::Declared::XmlOnly}) {
        for (const testenv::CharsetPage& page : testenv::kLateCharsetPages) {
            SCOPED_TRACE(std::string(page.charset) + (declared == testenv::Declared::Late ? " late" : " xml"));
            const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, declared);
            ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
            const QString file = path(QStringLiteral("late.html"));
            ASSERT_TRUE(writeBytes(file, *bytes));
            SourceWindow& w = start({file});
            ASSERT_EQ(w.pathPanel(), file);
            const QString shown = convertLineEnds(w.CE1->Text(), LineEnds::Lf);
            EXPECT_EQ(shown, convertLineEnds(QString::fromUtf8(testenv::charsetPageUtf8(page, declared)), LineEnds::Lf));

            QFile::remove(file);
            {
                testenv::MessageRecorder messages(MsgAnswer::Yes);
                trigger("mnuFileSave");
            }
            EXPECT_TRUE(readBytes(file) == *bytes) << "an unedited page comes back as it was";

            // The first paragraph's line: its text starts after "<p>".
            const int line = int(shown.left(shown.indexOf(QStringLiteral("<p>"))).count(u'\n'));
            w.CE1->setFocus();
            w.CE1->setCursorPosition(line, 3);
            testenv::typeThroughInputMethod(w.CE1, QString::fromUtf8(page.typed));
            {
                testenv::MessageRecorder messages(MsgAnswer::No);
                trigger("mnuFileSave");
                EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            }
            EXPECT_EQ(testenv::readBackInCharset(readBytes(file), page),
                      testenv::charsetPageUtf8(page, declared, page.typed));

            w.CE1->setCursorPosition(line, 3);
            testenv::typeThroughInputMethod(w.CE1, QString::fromUtf8(page.lacking));
            {
                testenv::MessageRecorder messages(MsgAnswer::Yes);
                trigger("mnuFileSave");
                ASSERT_EQ(messages.shown.size(), 1);
                EXPECT_TRUE(messages.shown[0].text.contains(QString::fromLatin1(
                    platform::Charsets::encodingForLabel(page.charset).value_or("?"))))
                    << messages.shown[0].text.toStdString();
            }
            const QByteArray utf8 = readBytes(file);
            const QByteArray expected = testenv::charsetPageUtf8(page, declared, QByteArray(page.lacking) + page.typed)
                                            .replace("\"" + QByteArray(page.charset) + "\"", "\"utf-8\"");
            EXPECT_TRUE(utf8 == expected) << utf8.right(200).toStdString();
            EXPECT_EQ(platform::Charsets::prescan(utf8).encoding, QByteArray("utf-8"));
            w.HTMLString = w.CE1->Text(); // closes without a question
            delete document;
            document = nullptr;
        }
    }
}

// A page that declares no charset and is not UTF-8, read as Windows-1252 by a guess,
// through the user's whole sequence, for every charset and for a page and a style sheet:
// saved unedited it keeps its bytes and nothing is asked; an edit asks which charset the
// file is in: Cancel writes nothing, the charset chosen rereads the file in it (the
// letters typed where they were typed) and writes it in it; a letter the charset lacks
// then asks for UTF-8, Yes writes the whole file as UTF-8 of the right reading; Undo and
// Save write it without the letter, and it reopens as saved. Every file is read back by
// iconv and compared with the original plus exactly the edits.
TEST_F(CorvelloProgram, AFileReadByAGuessIsReadAgainInTheCharsetChosenBeforeAnEditIsWritten)
{
    using platform::LineEnds;
    using platform::TextFile::convertLineEnds;
    struct Kind {
        const char* name;
        const char* file;
        std::function<QByteArray(const testenv::CharsetPage&, const QByteArray&)> utf8;
        int typedLine;
    };
    const Kind kinds[] = {
        {"page", "guessed.html",
         [](const testenv::CharsetPage& page, const QByteArray& typed) {
             return testenv::charsetPageUtf8(page, testenv::Declared::None, typed);
         },
         3},
        {"sheet", "guessed.css",
         [](const testenv::CharsetPage& page, const QByteArray& typed) {
             return "p.a { font-family: \"" + typed + page.native + "\" }\r\n/* " + page.native + " */\r\n";
         },
         0},
    };
    for (const Kind& kind : kinds) {
        for (const testenv::CharsetPage& page : testenv::kLateCharsetPages) {
            SCOPED_TRACE(std::string(kind.name) + " " + page.charset);
            const QByteArray name = platform::Charsets::encodingForLabel(page.charset).value_or("?");
            const QByteArray original = kind.utf8(page, {});
            const std::optional<QByteArray> bytes =
                testenv::iconv(original, QStringLiteral("UTF-8"), QString::fromLatin1(page.charset));
            ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
            const QString file = path(QString::fromLatin1(kind.file));
            ASSERT_TRUE(writeBytes(file, *bytes));
            SourceWindow& w = start({file});
            ASSERT_EQ(w.pathPanel(), file);
            EXPECT_EQ(convertLineEnds(w.CE1->Text(), LineEnds::Lf),
                      convertLineEnds(platform::TextFile::fromWindows1252(*bytes), LineEnds::Lf))
                << "shown as the guess reads it";

            QFile::remove(file);
            {
                // Asked only whether to write it where it was: nothing was edited.
                testenv::MessageRecorder messages(MsgAnswer::Yes);
                trigger("mnuFileSave");
                EXPECT_EQ(messages.shown.size(), 1);
            }
            EXPECT_TRUE(readBytes(file) == *bytes) << "an unedited file comes back as it was";

            // Typed where the first paragraph's (or the rule's value's) text starts.
            const QString shown = convertLineEnds(w.CE1->Text(), LineEnds::Lf);
            const int at = kind.typedLine == 0 ? int(shown.indexOf(u'"')) + 1 : 3;
            w.CE1->setFocus();
            w.CE1->setCursorPosition(kind.typedLine, at);
            testenv::typeThroughInputMethod(w.CE1, QString::fromUtf8(page.typed));
            {
                testenv::CharsetAnswers answers({std::nullopt});
                testenv::MessageRecorder messages(MsgAnswer::Ok);
                trigger("mnuFileSave");
                ASSERT_EQ(answers.asked.size(), 1);
                EXPECT_TRUE(answers.asked[0].contains(QStringLiteral("Windows-1252, a guess")));
                EXPECT_TRUE(answers.asked[0].contains(QString::fromLatin1(kind.file)));
            }
            EXPECT_TRUE(readBytes(file) == *bytes) << "Cancel writes nothing";
            {
                testenv::CharsetAnswers answers({name});
                trigger("mnuFileSave");
                EXPECT_EQ(answers.asked.size(), 1);
            }
            const QByteArray typed = kind.utf8(page, page.typed);
            EXPECT_EQ(testenv::readBackInCharset(readBytes(file), page), typed);
            EXPECT_EQ(convertLineEnds(w.CE1->Text(), LineEnds::Lf), convertLineEnds(QString::fromUtf8(typed), LineEnds::Lf))
                << "the window shows the file read again";

            // The reading is known now: a letter the charset lacks asks only for UTF-8.
            w.CE1->setCursorPosition(kind.typedLine, at);
            testenv::typeThroughInputMethod(w.CE1, QString::fromUtf8(page.lacking));
            {
                testenv::MessageRecorder messages(MsgAnswer::Yes);
                trigger("mnuFileSave");
                ASSERT_EQ(messages.shown.size(), 1);
                EXPECT_TRUE(messages.shown[0].text.contains(QString::fromLatin1(name))) << messages.shown[0].text.toStdString();
            }
            EXPECT_EQ(readBytes(file), kind.utf8(page, QByteArray(page.lacking) + page.typed));

            w.CE1->undo();
            trigger("mnuFileSave");
            EXPECT_EQ(readBytes(file), typed) << "undone, the letter is gone and the file stays UTF-8";
            w.HTMLString = w.CE1->Text(); // closes without a question
            delete document;
            document = nullptr;

            SourceWindow& again = start({file});
            EXPECT_EQ(convertLineEnds(again.CE1->Text(), LineEnds::Lf), convertLineEnds(QString::fromUtf8(typed), LineEnds::Lf))
                << "reopened as saved";
            again.HTMLString = again.CE1->Text();
            delete document;
            document = nullptr;
        }
    }
}

// A page that declares a charset, 8-bit or multi-byte, opened from the command line:
// shown in its letters, saved unedited byte for byte, letters of the charset typed saved
// in it (every other line with its own bytes and end). A letter it lacks asks: No writes
// nothing; Yes writes UTF-8 and the declaration says UTF-8, in the file and in the editor,
// and the next save keeps it so without asking. A page declaring a charset no converter
// knows is not opened, and the reason said.
TEST_F(CorvelloProgram, APageInItsDeclaredCharsetIsShownAndSavedInIt)
{
    using platform::LineEnds;
    using platform::TextFile::convertLineEnds;
    for (const testenv::CharsetPage& page : testenv::kCharsetPages) {
        SCOPED_TRACE(page.charset);
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page);
        ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
        const QString file = path(QStringLiteral("charset.html"));
        ASSERT_TRUE(writeBytes(file, *bytes));
        SourceWindow& w = start({file});
        ASSERT_EQ(w.pathPanel(), file);
        EXPECT_EQ(convertLineEnds(w.CE1->Text(), LineEnds::Lf),
                  convertLineEnds(QString::fromUtf8(testenv::charsetPageUtf8(page)), LineEnds::Lf));

        QFile::remove(file);
        {
            // Deleted since it was read: the Save asks, and is told to write it there again.
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            trigger("mnuFileSave");
            EXPECT_EQ(messages.shown.size(), 1);
        }
        EXPECT_EQ(readBytes(file).toHex(' '), bytes->toHex(' ')) << "an unedited page comes back as it was";

        w.CE1->setFocus();
        w.CE1->setCursorPosition(3, 3);
        testenv::typeThroughInputMethod(w.CE1, QString::fromUtf8(page.typed));
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            trigger("mnuFileSave");
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        }
        const QByteArray saved = readBytes(file);
        EXPECT_EQ(testenv::readBackInCharset(saved, page),
                  testenv::charsetPageUtf8(page, page.typed));

        if (*page.lacking) {
            w.CE1->setCursorPosition(3, 3);
            testenv::typeThroughInputMethod(w.CE1, QString::fromUtf8(page.lacking));
            {
                testenv::MessageRecorder messages(MsgAnswer::No);
                trigger("mnuFileSave");
                ASSERT_FALSE(messages.shown.isEmpty());
                EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNo);
            }
            EXPECT_EQ(readBytes(file), saved) << "No writes nothing";
            {
                testenv::MessageRecorder messages(MsgAnswer::Yes);
                trigger("mnuFileSave");
                ASSERT_EQ(messages.shown.size(), 1);
            }
            const QByteArray typed = QByteArray(page.lacking) + page.typed;
            const QByteArray utf8 = readBytes(file);
            EXPECT_EQ(testenv::iconv(utf8, QStringLiteral("UTF-8"), QStringLiteral("UTF-8")),
                      std::optional<QByteArray>(testenv::charsetPageAsUtf8(page, typed)));
            EXPECT_EQ(platform::Charsets::prescan(utf8).encoding, QByteArray("utf-8"));
            EXPECT_EQ(convertLineEnds(w.CE1->Text(), LineEnds::Lf),
                      convertLineEnds(QString::fromUtf8(testenv::charsetPageAsUtf8(page, typed)), LineEnds::Lf))
                << "the editor shows the declaration the file has";

            w.CE1->setCursorPosition(3, 3);
            testenv::typeThroughInputMethod(w.CE1, QString::fromUtf8(page.lacking));
            {
                testenv::MessageRecorder messages(MsgAnswer::No);
                trigger("mnuFileSave");
                EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            }
            EXPECT_EQ(readBytes(file), testenv::charsetPageAsUtf8(page, page.lacking + typed));
        }
        w.HTMLString = w.CE1->Text(); // closes without a question
        delete document;
        document = nullptr;
    }

    const QString unknown = path(QStringLiteral("unknown.html"));
    const QByteArray page = "<html><head><meta charset=\"x-unknown-charset\"></head><body>\x82\xA0\xE9</body></html>";
    ASSERT_TRUE(writeBytes(unknown, page));
    {
        testenv::MessageRecorder messages(MsgAnswer::Ok);
        SourceWindow& w = start({unknown});
        EXPECT_TRUE(w.pathPanel().isEmpty()) << "Save has no file to write over";
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("x-unknown-charset")))
            << messages.shown[0].text.toStdString();
        w.HTMLString = w.CE1->Text();
    }
    EXPECT_EQ(readBytes(unknown), page);
}

// A style sheet is in the charset its @charset rule names, not in one a page's meta
// would name (here one inside a comment, which a page's prescan would take): shown in its
// letters, saved unedited byte for byte, letters typed written in its charset; a letter it
// lacks, after Yes, makes the sheet UTF-8 declaring UTF-8.
TEST_F(CorvelloProgram, AStyleSheetIsReadAndSavedInTheCharsetOfItsRule)
{
    for (const testenv::CharsetPage& page : testenv::kCharsetPages) {
        SCOPED_TRACE(page.charset);
        const auto sheet = [&](const QByteArray& charset, const QByteArray& typed) {
            return "@charset \"" + charset + "\";\r\n/* <meta charset=\"koi8-u\"> */\r\nbody { font-family: \"" + typed
                   + page.native + "\"; }\r\n";
        };
        const std::optional<QByteArray> bytes =
            testenv::iconv(sheet(page.charset, {}), QStringLiteral("UTF-8"), QString::fromLatin1(page.charset));
        ASSERT_TRUE(bytes.has_value());
        const QString file = path(QStringLiteral("sheet.css"));
        ASSERT_TRUE(writeBytes(file, *bytes));
        SourceWindow& w = start({file});
        ASSERT_EQ(w.pathPanel(), file);
        EXPECT_EQ(platform::TextFile::convertLineEnds(w.CE1->Text(), platform::LineEnds::CrLf),
                  QString::fromUtf8(sheet(page.charset, {})));

        QFile::remove(file);
        {
            // Deleted since it was read: the Save asks, and is told to write it there again.
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            trigger("mnuFileSave");
            EXPECT_EQ(messages.shown.size(), 1);
        }
        EXPECT_EQ(readBytes(file).toHex(' '), bytes->toHex(' ')) << "an unedited sheet comes back as it was";

        w.CE1->setFocus();
        w.CE1->setCursorPosition(2, 21);
        testenv::typeThroughInputMethod(w.CE1, QString::fromUtf8(page.typed));
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            trigger("mnuFileSave");
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        }
        EXPECT_EQ(testenv::readBackInCharset(readBytes(file), page), sheet(page.charset, page.typed));

        if (*page.lacking) {
            w.CE1->setCursorPosition(2, 21);
            testenv::typeThroughInputMethod(w.CE1, QString::fromUtf8(page.lacking));
            {
                testenv::MessageRecorder messages(MsgAnswer::Yes);
                trigger("mnuFileSave");
                ASSERT_EQ(messages.shown.size(), 1);
            }
            const QByteArray utf8 = readBytes(file);
            const QByteArray typed = QByteArray(page.lacking) + page.typed;
            EXPECT_TRUE(utf8.startsWith("@charset \"utf-8\";\r\n")) << utf8.toStdString();
            EXPECT_TRUE(utf8.endsWith("\r\nbody { font-family: \"" + typed + page.native + "\"; }\r\n"))
                << utf8.toStdString();
            EXPECT_EQ(testenv::iconv(utf8, QStringLiteral("UTF-8"), QStringLiteral("UTF-8")),
                      std::optional<QByteArray>(utf8));
        }
        w.HTMLString = w.CE1->Text(); // closes without a question
        delete document;
        document = nullptr;
    }
}

// Files opened, edited by one character and saved come back as they were apart from
// that character: encoding, byte-order mark and each line's own end; a line typed
// takes the end most lines of the file have.
TEST_F(CorvelloProgram, SavedFilesKeepTheirBytesApartFromTheEdit)
{
    struct Row {
        const char* name;
        QByteArray before;
        QByteArray after;
        bool newLine; // a line end typed after the second line's first character, not an "X" at the start
    };
    const Row rows[] = {
        {"shell script, LF", "#!/bin/sh\necho hi\n", "X#!/bin/sh\necho hi\n", false},
        {"lone CR", "a\rb\r", "Xa\rb\r", false},
        {"CR LF", "a\r\nb\r\n", "Xa\r\nb\r\n", false},
        {"mixed", "a\r\nb\nc\rd", "Xa\r\nb\nc\rd", false},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" "a\nb\n", "\xEF\xBB\xBF" "Xa\nb\n", false},
        {"UTF-16 LE, LF", QByteArray("\xFF\xFE" "a\0\n\0b\0\n\0", 10), QByteArray("\xFF\xFE" "X\0a\0\n\0b\0\n\0", 12), false},
        {"UTF-16 BE, LF", QByteArray("\xFE\xFF\0a\0\n", 6), QByteArray("\xFE\xFF\0X\0a\0\n", 8), false},
        {"Windows-1252", "caf\xE9\r\n\x80\n", "Xcaf\xE9\r\n\x80\n", false},
        {"a typed line end takes the most common end", "a\r\nbc\nd\ne\n", "a\r\nb\nc\nd\ne\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = path(QStringLiteral("file.txt"));
        ASSERT_TRUE(writeBytes(file, row.before));
        SourceWindow& w = start({file});
        ASSERT_EQ(w.pathPanel(), file);
        if (row.newLine) {
            w.CE1->setCursorPosition(1, 1);
            w.CE1->SendScintilla(QsciScintillaBase::SCI_NEWLINE);
        } else {
            w.CE1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "X");
        }
        {
            // A file that declares nothing and is not UTF-8 is Windows-1252 by a guess, confirmed.
            testenv::CharsetAnswers confirm({QByteArray("windows-1252")});
            trigger("mnuFileSave");
            EXPECT_EQ(confirm.asked.size(), QByteArrayView(row.name) == "Windows-1252" ? 1 : 0);
        }
        EXPECT_EQ(readBytes(file).toHex(' '), row.after.toHex(' '));
        w.HTMLString = w.CE1->Text(); // closes without a question
        delete document;
        document = nullptr;
    }
}

// Another program changes or deletes the file between the open and the Save: the
// Save asks first. No leaves the other program's bytes whole and the text changed;
// Yes writes; the next Save, with nothing changed since our own, asks nothing.
TEST_F(CorvelloProgram, SaveAsksBeforeOverwritingAFileAnotherProgramChanged)
{
    for (const testenv::OtherProgramChange& change : testenv::kOtherProgramChanges) {
        SCOPED_TRACE(change.name);
        const QString file = path(QStringLiteral("shared.htm"));
        ASSERT_TRUE(writeBytes(file, "<p>one</p>\n<p>two</p>\n"));
        ASSERT_TRUE(testenv::writtenAnHourAgo(file));
        SourceWindow& w = start({file});
        ASSERT_EQ(w.pathPanel(), file);
        w.CE1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "Q");
        ASSERT_TRUE(testenv::changeByAnotherProgram(file, change.script));
        const QByteArray theirs = readBytes(file);
        ASSERT_NE(theirs, "<p>one</p>\n<p>two</p>\n");
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            trigger("mnuFileSave");
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].title, corvello::kProgramTitle);
            EXPECT_TRUE(messages.shown[0].text.contains(file));
            EXPECT_TRUE(messages.shown[0].text.contains(change.deletes ? "deleted by another program"
                                                                       : "changed by another program"));
            EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNo);
        }
        EXPECT_EQ(readBytes(file), theirs);
        EXPECT_TRUE(w.documentChanged());
        {
            testenv::MessageRecorder messages(MsgAnswer::Yes);
            EXPECT_TRUE(w.mnuFileSave_Click());
            EXPECT_EQ(messages.shown.size(), 1);
        }
        EXPECT_EQ(readBytes(file), "Q<p>one</p>\n<p>two</p>\n");
        // Nothing changed it since our own save: no question (an unexpected box fails).
        w.CE1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "R");
        EXPECT_TRUE(w.mnuFileSave_Click());
        EXPECT_EQ(readBytes(file), "RQ<p>one</p>\n<p>two</p>\n");
        // Changed again, in the same tick of the clock as our save: asked again.
        w.CE1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "S");
        ASSERT_TRUE(testenv::changeByAnotherProgram(file, change.script));
        const QByteArray theirsAgain = readBytes(file);
        ASSERT_NE(theirsAgain, "RQ<p>one</p>\n<p>two</p>\n");
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            EXPECT_FALSE(w.mnuFileSave_Click());
            EXPECT_EQ(messages.shown.size(), 1);
        }
        EXPECT_EQ(readBytes(file), theirsAgain);
        w.HTMLString = w.CE1->Text(); // closes without a question
        delete document;
        document = nullptr;
    }
}

// A large page another program rewrites in place at the same length, its modification
// time put back, in the second it was last written in, on a disk whose clock moves in
// seconds: its times are as they were, only its bytes tell. The window knows the file by
// the bytes it read, so the Save asks; No leaves the other program's bytes whole.
TEST_F(CorvelloProgram, ALargePageRewrittenWithItsTimesKeptIsAskedAboutAtTheSave)
{
    testenv::CoarseClockDisk disk(dir.path(), 40);
    if (!disk.mounted())
        GTEST_SKIP() << "needs root, to mount a disk whose clock moves in seconds";
    const QString file = disk.filePath(QStringLiteral("catalogue.htm"));
    QByteArray original;
    for (int i = 0; original.size() < 6 * 1000 * 1000; ++i)
        original += "<p>item " + QByteArray::number(i) + " of the catalogue</p>\n";
    QByteArray theirs = original;
    theirs.replace(100, 6, "THEIRS");
    bool arranged = false;
    // Written, read and rewritten in one second; begun anew when the machine was slower.
    for (int attempt = 0; attempt < 10 && !arranged; ++attempt) {
        if (document) {
            editor()->HTMLString = editor()->CE1->Text(); // closes without a question
            delete document;
            document = nullptr;
        }
        testenv::CoarseClockDisk::waitForTheStartOfASecond();
        ASSERT_TRUE(writeBytes(file, original));
        struct stat written {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &written), 0);
        SourceWindow& w = start({file});
        ASSERT_EQ(w.pathPanel(), file);
        ASSERT_TRUE(testenv::changeByAnotherProgram(
            file, QStringLiteral("printf THEIRS | dd of=\"$1\" bs=1 seek=100 conv=notrunc 2>/dev/null"
                                 " && touch -m -d @%1 \"$1\"")
                      .arg(written.st_mtim.tv_sec)));
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &now), 0);
        arranged = now.st_size == written.st_size && now.st_mtim.tv_sec == written.st_mtim.tv_sec
                   && now.st_ctim.tv_sec == written.st_ctim.tv_sec;
    }
    if (!arranged)
        GTEST_SKIP() << "the machine never wrote, read and rewrote the file within one second";
    ASSERT_EQ(readBytes(file), theirs);
    SourceWindow& w = *editor();
    w.CE1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "Q");
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_FALSE(w.mnuFileSave_Click());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("changed by another program"))
            << messages.shown[0].text.toStdString();
    }
    EXPECT_EQ(readBytes(file), theirs) << "the other program's bytes were written over";
    w.HTMLString = w.CE1->Text(); // closes without a question
    delete document;
    document = nullptr;
}

// Another program appends to the file the instant Save or Save As wrote it (a watcher
// acting when the file is closed): the window never takes that line for its own, and the
// next Save asks before writing over it; No leaves it in the file.
TEST_F(CorvelloProgram, AnAppendJustAfterASaveIsAskedAboutAtTheNextSave)
{
    struct Row {
        const char* name;
        bool saveAs;
    };
    for (const Row row : {Row{"Save", false}, Row{"Save As", true}}) {
        SCOPED_TRACE(row.name);
        const QString opened = path(QStringLiteral("opened.htm"));
        const QString file = row.saveAs ? path(QStringLiteral("saved-as.htm")) : opened;
        ASSERT_TRUE(writeBytes(opened, "<p>one</p>\n"));
        ASSERT_TRUE(testenv::writtenAnHourAgo(opened));
        SourceWindow& w = start({opened});
        ASSERT_EQ(w.pathPanel(), opened);
        w.CE1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "Q");
        {
            testenv::AppendingWatcher watcher(file, testenv::AppendingWatcher::When::AfterTheWrite);
            if (row.saveAs) {
                saveAnswers = {file};
                EXPECT_TRUE(w.nnuFileSaveAs_Click());
            } else {
                EXPECT_TRUE(w.mnuFileSave_Click());
            }
            ASSERT_TRUE(watcher.appended());
        }
        const QByteArray theirs = QByteArray("Q<p>one</p>\n") + testenv::AppendingWatcher::kLine;
        ASSERT_EQ(readBytes(file), theirs);
        w.CE1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "R");
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            EXPECT_FALSE(w.mnuFileSave_Click());
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains("changed by another program"))
                << messages.shown[0].text.toStdString();
        }
        EXPECT_EQ(readBytes(file), theirs);
        w.HTMLString = w.CE1->Text(); // closes without a question
        delete document;
        document = nullptr;
        QFile::remove(opened);
        QFile::remove(file);
    }
}

// The document opened through a symbolic link whose file another program replaced
// (renamed a new one over it): the Save asks; Yes writes the file the link names,
// and the link stays a link.
TEST_F(CorvelloProgram, SaveThroughALinkAsksWhenTheLinkedFileWasReplaced)
{
    const QString real = path(QStringLiteral("real.htm"));
    const QString link = path(QStringLiteral("link.htm"));
    ASSERT_TRUE(writeBytes(real, "<p>one</p>\n"));
    ASSERT_TRUE(QFile::link(real, link));
    SourceWindow& w = start({link});
    w.CE1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "Q");
    ASSERT_TRUE(testenv::changeByAnotherProgram(real, testenv::kOtherProgramChanges[3].script));
    const QByteArray theirs = readBytes(real);
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_FALSE(w.mnuFileSave_Click());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("changed by another program"));
    }
    EXPECT_EQ(readBytes(real), theirs);
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_TRUE(w.mnuFileSave_Click());
        EXPECT_EQ(messages.shown.size(), 1);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(real), "Q<p>one</p>\n");
    w.HTMLString = w.CE1->Text();
}

// Another program touched the file, changed its permissions or wrote it again with
// the same bytes: nothing of its work for the Save to write over, no question.
TEST_F(CorvelloProgram, SaveAsksNothingWhenAnotherProgramLeftEveryByteAsItWas)
{
    for (const testenv::OtherProgramChange& change : testenv::kBytesKeptChanges) {
        SCOPED_TRACE(change.name);
        const QString file = path(QStringLiteral("shared.htm"));
        ASSERT_TRUE(writeBytes(file, "<p>one</p>\n<p>two</p>\n"));
        ASSERT_TRUE(testenv::writtenAnHourAgo(file));
        SourceWindow& w = start({file});
        ASSERT_EQ(w.pathPanel(), file);
        w.CE1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "Q");
        ASSERT_TRUE(testenv::changeByAnotherProgram(file, change.script));
        ASSERT_EQ(readBytes(file), "<p>one</p>\n<p>two</p>\n");
        {
            testenv::MessageRecorder messages(MsgAnswer::No);
            EXPECT_TRUE(w.mnuFileSave_Click());
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        }
        EXPECT_EQ(readBytes(file), "Q<p>one</p>\n<p>two</p>\n");
        w.HTMLString = w.CE1->Text(); // closes without a question
        delete document;
        document = nullptr;
    }
}

// Save As onto the file itself and the close question's Save ask the same; No to it
// keeps the window and the text.
TEST_F(CorvelloProgram, SaveAsOntoItselfAndTheCloseSaveAskBeforeOverwritingAChangedFile)
{
    const QString file = path(QStringLiteral("shared.htm"));
    ASSERT_TRUE(writeBytes(file, "<p>one</p>\n"));
    ASSERT_TRUE(testenv::writtenAnHourAgo(file));
    SourceWindow& w = start({file});
    w.CE1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "Q");
    ASSERT_TRUE(testenv::changeByAnotherProgram(file, testenv::kOtherProgramChanges[0].script));
    const QByteArray theirs = readBytes(file);
    saveAnswers = {file};
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        EXPECT_FALSE(w.nnuFileSaveAs_Click());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("changed by another program"));
    }
    EXPECT_EQ(readBytes(file), theirs);
    {
        // "Apply the changes?" Yes, then "Overwrite?" No: nothing written, the window stays.
        testenv::MessageRecorder messages({MsgAnswer::Yes, MsgAnswer::No});
        EXPECT_FALSE(closeEditor());
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_TRUE(messages.shown[1].text.contains("changed by another program"));
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(readBytes(file), theirs);
    {
        testenv::MessageRecorder messages(MsgAnswer::Yes);
        EXPECT_TRUE(closeEditor());
        EXPECT_EQ(messages.shown.size(), 2);
    }
    EXPECT_EQ(readBytes(file), "Q<p>one</p>\n");
}

// Keys typed into the editor of a file with mixed line ends: a line keeps its own end
// wherever the typing splits or joins it, a line typed anew takes the end most lines have.
TEST_F(CorvelloProgram, TypedLinesInAMixedFileKeepEachLinesOwnEnd)
{
    struct Row {
        const char* name;
        int line, index; // where the caret goes
        std::function<void(QWidget*)> keys;
        QByteArray after;
    };
    const QByteArray before = "line1\r\nline2\r\nline3 cr\rline4\r\n";
    const Row rows[] = {
        {"A, Enter, B at the start of the lone-CR line", 2, 0,
         [](QWidget* w) {
             QTest::keyClicks(w, QStringLiteral("A"));
             QTest::keyClick(w, Qt::Key_Return);
             QTest::keyClicks(w, QStringLiteral("B"));
         },
         "line1\r\nline2\r\nA\r\nBline3 cr\rline4\r\n"},
        {"Enter inside the lone-CR line", 2, 5, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); },
         "line1\r\nline2\r\nline3\r\n cr\rline4\r\n"},
        {"Enter at the end of the lone-CR line, then a word", 2, 8,
         [](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Return);
             QTest::keyClicks(w, QStringLiteral("new"));
         },
         "line1\r\nline2\r\nline3 cr\rnew\r\nline4\r\n"},
        {"the line before joined onto the lone-CR line", 1, 5, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Delete); },
         "line1\r\nline2line3 cr\rline4\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = path(QStringLiteral("mixed.html"));
        ASSERT_TRUE(writeBytes(file, before));
        SourceWindow& w = start({file});
        ASSERT_EQ(w.pathPanel(), file);
        w.CE1->setFocus();
        w.CE1->setCursorPosition(row.line, row.index);
        row.keys(w.CE1);
        trigger("mnuFileSave");
        EXPECT_EQ(readBytes(file).toHex(' '), row.after.toHex(' ')) << readBytes(file).toStdString();
        w.HTMLString = w.CE1->Text(); // closes without a question
        delete document;
        document = nullptr;
    }
}

TEST_F(CorvelloProgram, MinimizedCloseKeepsPlacementAndWritesTheMemoList)
{
    settings.setInt(corvello::kProgramTitle, QStringLiteral("Settings"), QStringLiteral("MainLeft"), 1234);
    SourceWindow& w = start({});
    auto* memo = w.findChild<QComboBox*>(QStringLiteral("TagCombo"));
    ASSERT_NE(memo, nullptr);
    memo->addItem(QStringLiteral("x"));
    w.move(w.pos() + QPoint(200, 0));
    w.showMinimized();
    ASSERT_TRUE(closeEditor());
    EXPECT_EQ(setting("MainLeft"), QStringLiteral("1234"));
    EXPECT_TRUE(readBytes(platform::Folders::suitePath(QStringLiteral("Temp/TagCombo.tmp"))).contains("x"));
}

TEST_F(CorvelloProgram, ClosingTheEditorClosesTheProgramsOtherWindows)
{
    SourceWindow& w = start({});
    trigger("mnuInsTime");
    trigger("mnuHelpAbout");
    trigger("AddTable");
    const QList<QWidget*> windows = w.ownWindows();
    ASSERT_EQ(windows.size(), 3);
    QList<QPointer<QWidget>> guards(windows.begin(), windows.end());
    QSignalSpy finished(document, &frmDocument::finished);
    ASSERT_TRUE(closeEditor());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget>& g : guards)
        EXPECT_TRUE(g.isNull() || !g->isVisible());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(document->isVisible());
}

TEST_F(CorvelloProgram, BreakpointKeyTwiceLeavesTheLineAsItWas)
{
    SourceWindow& w = start({});
    w.CE1->SetText(QStringLiteral("a\r\nb"));
    w.CE1->setCursorPosition(1, 0);
    const int before = w.CE1->GetLineFlags(1);
    QTest::keyClick(w.CE1, Qt::Key_F9);
    EXPECT_EQ(w.CE1->GetLineFlags(1), before ^ 2);
    QTest::keyClick(w.CE1, Qt::Key_F9);
    EXPECT_EQ(w.CE1->GetLineFlags(1), before);
    w.HTMLString = w.CE1->Text();
}

class CorvelloTools : public CorvelloProgram {
protected:
    void SetUp() override
    {
        CorvelloProgram::SetUp();
        record = tools.filePath(QStringLiteral("record.txt"));
        qputenv("VELMORA_RECORD_FILE", record.toUtf8());
        SourceWindow::setToolFolder(tools.path());
    }
    void TearDown() override
    {
        qunsetenv("VELMORA_RECORD_FILE");
        CorvelloProgram::TearDown();
    }
    QTemporaryDir tools;
    QString record;
};

TEST_F(CorvelloTools, ArgumentLists)
{
    for (const char* name : {"capture", "Scrivane", "Lumbrae", "Calc", "Stylumen", "Tamboret"})
        ASSERT_TRUE(testenv::installRecorder(tools.path(), QString::fromLatin1(name)));
    SourceWindow& w = start({});
    const struct {
        int index;
        QString panel;
        QStringList arguments;
    } cases[] = {
        {1, QStringLiteral("/a b/x.htm"), {}},
        {2, QStringLiteral("None"), {QStringLiteral("None")}},
        {6, QStringLiteral("None"), {QStringLiteral("None")}},
        {2, QString(), {}},
        {3, QStringLiteral("/a b/X.HTM"), {QStringLiteral("/a b/X.HTM")}},
        {3, QStringLiteral("/a/x.txt"), {}},
        {3, QStringLiteral("/a/x.SHTML"), {QStringLiteral("/a/x.SHTML")}},
        {4, QStringLiteral("/a/x.htm"), {}},
        {5, QStringLiteral("/a/x.htm"), {}},
        {6, QStringLiteral("/a b/x.bin"), {QStringLiteral("/a b/x.bin")}},
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        w.setPathPanel(c.panel);
        w.findChild<QAction*>(QStringLiteral("mnuTools(%1)").arg(c.index))->trigger();
        const QList<QStringList> starts = testenv::waitForStarts(record, ++count);
        ASSERT_EQ(starts.size(), count);
        EXPECT_EQ(starts.last(), c.arguments);
    }
}

TEST_F(CorvelloTools, AMissingProgramIsNotConnected)
{
    SourceWindow& w = start({});
    testenv::MessageRecorder messages;
    w.mnuTools_Click(4);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Module Not Connected !!! "));
    EXPECT_FALSE(messages.shown[0].title.isEmpty());
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(CorvelloProgram, OwnInsertions)
{
    SourceWindow& w = start({});
    // The link values go in through the focus hand-over, which needs an active window.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const QString links = platform::Folders::suitePath(QStringLiteral("Links"));
    ASSERT_TRUE(QDir().mkpath(links));
    const QString shortcut = links + QStringLiteral("/site.url");
    ASSERT_TRUE(writeBytes(shortcut, "[InternetShortcut]\r\nURL=http://example.com/a,b\r\n"));

    // My Links: the address without its scheme text, in quotes, at the caret.
    openAnswers = {shortcut};
    trigger("mnuHrafLinks");
    EXPECT_EQ(openFolders.value(0), links);
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("\"example.com/a,b\""));

    // A cancelled pick inserts nothing.
    w.CE1->SetText(QString());
    trigger("mnuHrafFavorites");
    EXPECT_TRUE(w.CE1->Text().isEmpty());

    trigger("Addbgmusic");
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("<embed src=\"INSERT FILE NAME\" hidden=\"False\">\r\n"
                                            "<bgsound src=\"INSERT FILE NAME\">"));

    // The colour memory: black by design, then the chosen colour.
    w.CE1->SetText(QStringLiteral("red"));
    w.CE1->selectAll();
    w.cmdColor1_Click();
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("color=#000000 red"));
    colour = QColor(0x12, 0xab, 0xef);
    w.Command4_Click();
    w.CE1->SetText(QStringLiteral("x"));
    w.CE1->selectAll();
    w.cmdColor1_Click();
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("color=#12ABEF x"));

    // Store takes a one-character selection.
    auto* memo = w.findChild<QComboBox*>(QStringLiteral("TagCombo"));
    const int items = memo->count();
    w.CE1->SetText(QStringLiteral("q"));
    w.CE1->selectAll();
    w.Command1_Click();
    ASSERT_EQ(memo->count(), items + 1);
    EXPECT_EQ(memo->itemText(items), QStringLiteral("q"));

    // Line Braker keeps a backup of the text before.
    w.CE1->SetText(QStringLiteral("<p><b>x</b></p>"));
    trigger("mnnLineBraker");
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("<p>\r\n<b>x</b>\r\n</p>"));
    EXPECT_EQ(readBytes(w.backupPath()), QByteArray("<p><b>x</b></p>"));
    w.HTMLString = w.CE1->Text();
}

} // namespace

namespace {

TEST_F(CorvelloProgram, WizardsAndDialogsWriteIntoTheEditor)
{
    SourceWindow& w = start({});

    trigger("Addmarquee");
    auto* marquee = w.findChild<htmleditor::frmwizMarquee*>();
    ASSERT_NE(marquee, nullptr);
    marquee->Command2_Click();
    EXPECT_TRUE(w.CE1->Text().startsWith(QStringLiteral("<Marquee align=")));
    EXPECT_TRUE(w.CE1->Text().contains(QStringLiteral("bgcolor=\"#FFFFFF\"")));

    w.CE1->SetText(QString());
    trigger("AddTable");
    auto* table = w.findChild<corvello::frmTables*>();
    ASSERT_NE(table, nullptr);
    table->Command1_Click();
    EXPECT_TRUE(w.CE1->Text().startsWith(QStringLiteral("<TABLE Align=\"center\"")));

    // The date dialog stands alone; the symbol dialog belongs to the window.
    trigger("mnuInsTime");
    trigger("mnuInsSymbol");
    QWidget* date = nullptr;
    for (QWidget* window : w.ownWindows()) {
        if (window->inherits("Form3"))
            date = window;
    }
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->parentWidget(), nullptr);
    EXPECT_NE(w.findChild<frmSymbols*>(), nullptr);

    // "&Debug Code" opens the Tidy dialog in this program's form; only a fix ticks it.
    w.CE1->SetText(QStringLiteral("<p>x"));
    trigger("mnuViewFix");
    EXPECT_FALSE(w.mnuViewFix->isChecked());
    htmleditor::TidyInputForm* tidy = nullptr;
    for (QWidget* window : w.ownWindows()) {
        if (auto* t = qobject_cast<htmleditor::TidyInputForm*>(window))
            tidy = t;
    }
    ASSERT_NE(tidy, nullptr);
    EXPECT_TRUE(tidy->isVisible());
    EXPECT_EQ(tidy->label(), QStringLiteral("Output code: HTML"));
    w.HTMLString = w.CE1->Text();
}

TEST_F(CorvelloProgram, YesInTheNewQuestionThenACancelledSaveKeepsTheText)
{
    SourceWindow& w = start({});
    w.CE1->SetText(QStringLiteral("typed"));
    testenv::MessageRecorder messages(MsgAnswer::Yes);
    trigger("mnuFileNew");
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("typed"));
    EXPECT_EQ(w.HTMLString, QString());
    w.HTMLString = w.CE1->Text();
}

} // namespace

namespace {

TEST_F(CorvelloProgram, TheSharedMenusAndToolbarRunTheProgramsCommands)
{
    SourceWindow& w = start({});
    // The snippet menus stand under this program's captions, without its absent items.
    auto caption = [&w](const char* name) {
        QAction* a = w.findChild<QAction*>(QString::fromLatin1(name));
        return a ? a->text() : QStringLiteral("<absent>");
    };
    EXPECT_EQ(caption("mnuTagsComment"), QStringLiteral("<!-- Comments !-->"));
    EXPECT_EQ(caption("Insfilecontrol"), QStringLiteral("File Control"));
    EXPECT_EQ(caption("mnuTagsSpan"), QStringLiteral("<absent>"));
    EXPECT_EQ(caption("InsObject(1)"), QStringLiteral("<absent>"));
    EXPECT_EQ(caption("SendToPad"), QStringLiteral("<absent>"));
    EXPECT_EQ(w.findChild<QMenu*>(QStringLiteral("mnuCommands"))->title(), QStringLiteral("keywords"));
    EXPECT_EQ(w.findChildren<QAction*>(QStringLiteral("mnuFileNew")).size(), 1) << "one New, the program's";
    auto order = [&w](const char* menu) {
        QStringList names;
        for (QAction* a : w.findChild<QMenu*>(QString::fromLatin1(menu))->actions())
            if (!a->isSeparator())
                names << a->objectName();
        return names.join(u',');
    };
    EXPECT_EQ(order("view"), QStringLiteral("mnuView,mnuViewFix,mnuRestoreOld,mnnLineBraker,Options,whitespace,countall"));
    EXPECT_EQ(order("mnuHraf"), QStringLiteral("mnuHrafHttp,mnuHrafmaito,mnuHrafFile,mnuHrafFavorites,mnuHrafLinks"));

    // Tool bar keys reach the program's own commands and its wizards.
    w.CE1->SetText(QStringLiteral("abc"));
    w.CE1->selectAll();
    w.MainToolbar_ButtonClick(QStringLiteral("Bold"));
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("<STRONG>abc</STRONG>"));
    w.MainToolbar_ButtonClick(QStringLiteral("Table"));
    EXPECT_NE(w.findChild<corvello::frmTables*>(), nullptr);
    w.CE1->SetText(QString());
    w.MainToolbar_ButtonClick(QStringLiteral("New"));
    EXPECT_EQ(w.HTMLString, QStringLiteral("0"));

    // The breakpoint and step marks come from the program's image list.
    EXPECT_EQ(w.CE1->ImageCount(), 2);
    w.HTMLString = w.CE1->Text();
}

TEST_F(CorvelloProgram, AFailedSaveFromTheToolbarIsReportedUnderTheToolbarsTitle)
{
    SourceWindow& w = start({});
    // A folder that is a file: the write cannot succeed.
    ASSERT_TRUE(writeBytes(path(QStringLiteral("blocker")), "x"));
    w.setPathPanel(path(QStringLiteral("blocker/page.htm")));
    w.CE1->SetText(QStringLiteral("text"));
    {
        testenv::MessageRecorder messages;
        w.MainToolbar_ButtonClick(QStringLiteral("Save"));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, QStringLiteral("Quarn : Toolbar Click v1.03.1"));
        EXPECT_FALSE(messages.shown[0].text.isEmpty());
    }
    {
        testenv::MessageRecorder messages;
        trigger("mnuFileSave");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, corvello::kProgramTitle);
    }
    w.HTMLString = w.CE1->Text();
}

// A name that is no regular file, given on the command line or chosen in File ›
// Open, is refused at once with a message naming it; nothing is read, the editor
// keeps its text and the window goes on answering.
TEST_F(CorvelloProgram, ANameThatIsNotARegularFileIsRefusedAtOnceFromEveryWayIn)
{
    testenv::UnwrittenPipe pipe(path(QStringLiteral("page.htm")));
    ASSERT_TRUE(pipe.made());
    const QStringList names = testenv::notRegularFiles(dir.path(), QStringLiteral("page.htm"), pipe);
    for (const QString& name : names) {
        for (const char* way : {"command line", "File Open"}) {
            SCOPED_TRACE(std::string(way) + " " + name.toStdString());
            testenv::MessageRecorder messages;
            SourceWindow* w = nullptr;
            if (QLatin1String(way) == QLatin1String("command line")) {
                EXPECT_TRUE(pipe.endsWithoutAWriter([&] { w = &start({name}); }));
            } else {
                w = &start({});
                w->CE1->SetText(QStringLiteral("kept"));
                w->HTMLString = w->CE1->Text();
                openAnswers = {name};
                EXPECT_TRUE(pipe.endsWithoutAWriter([&] { trigger("mnuFileOpen"); }));
                EXPECT_EQ(w->CE1->Text(), QStringLiteral("kept"));
            }
            ASSERT_EQ(messages.shown.size(), 1);
            const QString& text = messages.shown[0].text;
            EXPECT_TRUE(text.contains(name)) << text.toStdString();
            // A folder is said to be one; everything else is no regular file.
            if (QFileInfo(name).isDir())
                EXPECT_TRUE(text.contains(QStringLiteral("folder"))) << text.toStdString();
            else
                EXPECT_TRUE(text.contains(QStringLiteral("not a regular file"))) << text.toStdString();
            EXPECT_NE(w->pathPanel(), name);
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(testenv::eventLoopTurns());
            w->HTMLString = w->CE1->Text();
            delete document;
            document = nullptr;
        }
    }
}

// A file of /proc that waits for something to happen before it gives a byte (the
// kernel's log once its lines are taken), given on the command line or chosen in
// File › Open: said with its name and why nothing was read; the editor keeps its
// text and the window goes on answering and closes.
TEST_F(CorvelloProgram, AFileOfTheSystemThatWaitsLeavesTheWindowAnswering)
{
    const QString log = testenv::WaitingKernelLog::path();
    for (const char* way : {"command line", "File Open"}) {
        SCOPED_TRACE(way);
        if (const QString why = testenv::WaitingKernelLog::waits(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        testenv::MessageRecorder messages;
        SourceWindow* w = nullptr;
        const bool commandLine = QLatin1String(way) == QLatin1String("command line");
        testenv::WaitingKernelLog::endsWithin("open the kernel's log", [&] {
            if (commandLine) {
                w = &start({log});
            } else {
                w = &start({});
                w->CE1->SetText(QStringLiteral("kept"));
                w->HTMLString = w->CE1->Text();
                openAnswers = {log};
                trigger("mnuFileOpen");
            }
        });
        ASSERT_EQ(messages.shown.size(), 1);
        const QString& text = messages.shown[0].text;
        EXPECT_TRUE(text.contains(log)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("makes up as it is read"))) << text.toStdString();
        if (!commandLine)
            EXPECT_EQ(w->CE1->Text(), QStringLiteral("kept"));
        EXPECT_NE(w->pathPanel(), log);
        w->HTMLString = w->CE1->Text();
        bool closed = false;
        testenv::WaitingKernelLog::endsWithin("close the window", [&] {
            EXPECT_TRUE(testenv::eventLoopTurns());
            closed = closeEditor();
        });
        EXPECT_TRUE(closed);
        delete document;
        document = nullptr;
    }
}

TEST_F(CorvelloProgram, SaveAsOntoAPipeIsRefusedAndThePipeStays)
{
    SourceWindow& w = start({});
    w.CE1->SetText(QStringLiteral("text"));
    const QString fifo = path(QStringLiteral("pipe.htm"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    saveAnswers = {fifo};
    {
        testenv::MessageRecorder messages;
        trigger("nnuFileSaveAs");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(fifo)) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("not a regular file")));
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    w.HTMLString = w.CE1->Text();
}

// A name on the command line that is no file to read (a link loop, a pipe) is
// said with the name and the reason; the window opens with no file.
TEST_F(CorvelloProgram, ACommandLineNamingNoReadableFileIsSaid)
{
    ASSERT_EQ(::symlink("loop-b.htm", QFile::encodeName(path(QStringLiteral("loop-a.htm"))).constData()), 0);
    ASSERT_EQ(::symlink("loop-a.htm", QFile::encodeName(path(QStringLiteral("loop-b.htm"))).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.htm"))).constData(), 0600), 0);
    const struct {
        const char* name;
        const char* reason;
    } rows[] = {{"loop-a.htm", "symbolic links"}, {"pipe.htm", "not a regular file"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testenv::MessageRecorder messages;
        SourceWindow& w = start({path(QString::fromLatin1(row.name))});
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(QString::fromLatin1(row.name))) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains(QString::fromLatin1(row.reason))) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(w.CE1->Text().isEmpty());
        delete document;
        document = nullptr;
    }
}

TEST_F(CorvelloProgram, TheBackColourMemoryWritesItsColourNotItsTip)
{
    SourceWindow& w = start({});
    auto* memory = w.findChild<QToolButton*>(QStringLiteral("cmdColor2"));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->toolTip(), QStringLiteral("Back color memory \\ Left click to view palete"));
    EXPECT_EQ(w.findChild<QToolButton*>(QStringLiteral("Command5"))->toolTip(),
              QStringLiteral("Text color Memory / Left click to view palete"));
    w.CE1->SetText(QStringLiteral("abc"));
    w.CE1->selectAll();
    memory->click();
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("style=\"BACKGROUND-COLOR:#000000\"\r\nabc"));

    colour = QColor(Qt::red);
    w.findChild<QToolButton*>(QStringLiteral("Command5"))->click();
    EXPECT_EQ(memory->toolTip(), QStringLiteral("#FF0000"));
    w.CE1->SetText(QStringLiteral("x"));
    w.CE1->selectAll();
    memory->click();
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("style=\"BACKGROUND-COLOR:#FF0000\"\r\nx"));

    // A selected colour text stays out of the text-colour memory here.
    w.CE1->SetText(QStringLiteral("#00FF00"));
    w.CE1->selectAll();
    emit w.CE1->MouseUp(1);
    w.CE1->SetText(QStringLiteral("y"));
    w.CE1->selectAll();
    w.cmdColor1_Click();
    EXPECT_EQ(w.CE1->Text(), QStringLiteral("color=#000000 y"));
    w.HTMLString = w.CE1->Text();
}

} // namespace

namespace {

htmleditor::TidyInputForm* openTidyDialog(SourceWindow& w)
{
    htmleditor::TidyInputForm* tidy = nullptr;
    for (QWidget* window : w.ownWindows()) {
        if (auto* t = qobject_cast<htmleditor::TidyInputForm*>(window); t && t->isVisible())
            tidy = t;
    }
    return tidy;
}

// Debug Code, close, type a line, Debug Code again: the second dialog works on the
// text as it stands then, its backup holds the typed line, and Set then Save writes
// it. The dialog was made once and only shown again, with the first opening's text.
TEST_F(CorvelloProgram, EachDebugCodeTakesTheTextAsItIsThen)
{
    const QString file = path(QStringLiteral("page.html"));
    ASSERT_TRUE(writeBytes(file, "<html><head><title>t</title></head><body><p>first</p></body></html>\r\n"));
    SourceWindow& w = start({file});
    ASSERT_EQ(w.pathPanel(), file);
    const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
    ASSERT_TRUE(QDir().mkpath(debug));
    for (const char* name : {"Config.cfg", "Config2.cfg"})
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/") + QLatin1String(name), debug + "/" + name);
    const QString backup = w.backupPath();

    trigger("mnuViewFix");
    htmleditor::TidyInputForm* first = openTidyDialog(w);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->output().contains(QStringLiteral("<p>first</p>"))) << first->output().toStdString();
    EXPECT_FALSE(first->output().contains(QStringLiteral("typed")));
    first->close();

    w.CE1->setFocus();
    w.CE1->setCursorPosition(0, 0);
    QTest::keyClicks(w.CE1, QStringLiteral("<p>typed</p>"));
    QTest::keyClick(w.CE1, Qt::Key_Return);
    ASSERT_TRUE(w.CE1->Text().startsWith(QStringLiteral("<p>typed</p>\r\n")));

    trigger("mnuViewFix");
    htmleditor::TidyInputForm* second = openTidyDialog(w);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->output().contains(QStringLiteral("<p>typed</p>"))) << second->output().toStdString();
    EXPECT_TRUE(readBytes(backup).contains("<p>typed</p>")) << "the backup is taken of the text as it is";
    auto* set = second->findChild<QPushButton*>(QStringLiteral("Command1"));
    ASSERT_NE(set, nullptr);
    QTest::mouseClick(set, Qt::LeftButton);
    EXPECT_TRUE(w.mnuViewFix->isChecked());
    trigger("mnuFileSave");
    const QByteArray saved = readBytes(file);
    EXPECT_TRUE(saved.contains("<p>typed</p>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<p>first</p>")) << saved.toStdString();
    w.HTMLString = w.CE1->Text();
}

} // namespace

namespace {

// The darkest pixel a panel draws: its text's.
int darkest(QWidget* panel)
{
    const QImage image = panel->grab().toImage();
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            least = std::min(least, qGray(image.pixel(x, y)));
    return least;
}

// The status bar's CAPS, NUM and SCRL stood there in black whatever the keys did. Each
// now shows in the text's colour while its key is on and greyed while it is off,
// looked at again as keys are pressed in the window.
TEST_F(CorvelloProgram, TheLockKeyPanelsFollowTheKeys)
{
    platform::LockKeys keys;
    keys.caps = true;
    platform::setLockKeysSource([&keys] { return std::optional<platform::LockKeys>(keys); });
    SourceWindow& w = start({});
    w.show();
    const auto panel = [&w](int number) {
        return w.findChild<QLabel*>(QStringLiteral("staMainPanel%1").arg(number));
    };
    ASSERT_NE(panel(2), nullptr);
    ASSERT_NE(panel(4), nullptr);
    EXPECT_EQ(panel(2)->text(), QStringLiteral("CAPS"));
    EXPECT_EQ(panel(3)->text(), QStringLiteral("NUM"));
    EXPECT_EQ(panel(4)->text(), QStringLiteral("SCRL"));
    EXPECT_LT(darkest(panel(2)) + 40, darkest(panel(3))) << "CAPS on is drawn like NUM off";

    keys = {};
    keys.num = true;
    keys.scroll = true;
    w.CE1->setFocus();
    QTest::keyClick(w.CE1, Qt::Key_NumLock);
    EXPECT_LT(darkest(panel(3)) + 40, darkest(panel(2))) << "NUM on is drawn like CAPS off";
    EXPECT_LT(darkest(panel(4)) + 40, darkest(panel(2)));
    platform::setLockKeysSource({});
    w.HTMLString = w.CE1->Text();
}

} // namespace

namespace {

// Debug Code on 50,000 nested list items, which the library takes seconds over: the
// editor window's events go on meanwhile (timer ticks are handled), a close sent to it
// waits on nothing (it is not taken while the pass runs, rather than acting when the
// pass ends), and Cancel ends the pass with the editor's text as it was.
TEST_F(CorvelloProgram, ALongDebugCodePassLeavesTheWindowAnsweringAndCancelKeepsTheText)
{
    const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
    ASSERT_TRUE(QDir().mkpath(debug));
    for (const char* name : {"Config.cfg", "Config2.cfg"})
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/") + QLatin1String(name), debug + "/" + name);
    SourceWindow& w = start({});
    w.show();
    constexpr int kLevels = 50000;
    const QString deep = QStringLiteral("<html><head><title>deep</title></head><body>") +
                         QStringLiteral("<ul><li>").repeated(kLevels) + QStringLiteral("bottom") +
                         QStringLiteral("</li></ul>").repeated(kLevels) + QStringLiteral("</body></html>");
    w.CE1->SetText(deep);

    int ticksWhileWorking = 0;
    bool cancelled = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* tidy = qobject_cast<htmleditor::TidyInputForm*>(window);
            if (!tidy || !tidy->passRunning() || cancelled)
                continue;
            if (++ticksWhileWorking < 20)
                continue;
            // The window manager's close of the editor window, while the pass runs.
            QCloseEvent close;
            QCoreApplication::sendEvent(w.windowHandle(), &close);
            cancelled = true;
            tidy->CancelPass_Click();
        }
    });
    timer.start();
    trigger("mnuViewFix");
    timer.stop();
    EXPECT_GE(ticksWhileWorking, 20) << "the window's event loop stood still while the pass ran";
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(w.isVisible()) << "a close sent during the pass was taken";
    htmleditor::TidyInputForm* tidy = openTidyDialog(w);
    ASSERT_NE(tidy, nullptr);
    EXPECT_TRUE(tidy->output().isEmpty());
    QTest::mouseClick(tidy->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton); // Set
    EXPECT_EQ(w.CE1->Text(), deep);
    EXPECT_FALSE(w.mnuViewFix->isChecked());
    w.HTMLString = w.CE1->Text();
}

} // namespace

namespace {

// While a Debug Code pass runs, the editor window's keyboard shortcuts (Select All, Cut,
// Paste, Undo) and the text an input method composes are held back as its typing is: they reached the window's actions, which
// changed the text the pass was cleaning, and Set then put the cleaned old text back
// over the cut or the paste.
TEST_F(CorvelloProgram, TheEditorsShortcutsWaitWhileADebugCodePassRuns)
{
    const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
    ASSERT_TRUE(QDir().mkpath(debug));
    for (const char* name : {"Config.cfg", "Config2.cfg"})
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/") + QLatin1String(name), debug + "/" + name);
    SourceWindow& w = start({});
    w.show();
    constexpr int kLevels = 50000;
    const QString deep = QStringLiteral("<html><head><title>deep</title></head><body>") +
                         QStringLiteral("<ul><li>").repeated(kLevels) + QStringLiteral("bottom") +
                         QStringLiteral("</li></ul>").repeated(kLevels) + QStringLiteral("</body></html>");
    w.CE1->SetText(deep);

    bool pressed = false;
    QString duringPass;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* tidy = qobject_cast<htmleditor::TidyInputForm*>(window);
            if (!tidy || !tidy->passRunning() || pressed)
                continue;
            pressed = true;
            // The user goes back to the editor window and uses its keys.
            QApplication::setActiveWindow(&w);
            w.CE1->setFocus();
            for (Qt::Key key : {Qt::Key_A, Qt::Key_X, Qt::Key_V, Qt::Key_Z})
                QTest::keyClick(w.CE1, key, Qt::ControlModifier);
            // Text composed in an input method arrives as a commit, not as keys.
            QInputMethodEvent composed;
            composed.setCommitString(QStringLiteral("composed"));
            QCoreApplication::sendEvent(w.CE1, &composed);
            duringPass = w.CE1->Text();
            tidy->CancelPass_Click();
        }
    });
    timer.start();
    trigger("mnuViewFix");
    timer.stop();
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(duringPass == deep) << "a shortcut or a commit changed the text under the pass: " << duringPass.size() << " characters";
    EXPECT_TRUE(w.CE1->Text() == deep);
    w.HTMLString = w.CE1->Text();
}

} // namespace

namespace {

// The Tidy dialog stands beside the editor: the user types in the editor while it is
// open, then presses Set. Set put the cleaned text of the opening over the typing
// without a word; it now asks, and No keeps the editor's text (which Save then writes),
// Yes sets the cleaned code as asked.
TEST_F(CorvelloProgram, SetAfterTypingInTheEditorAsksFirst)
{
    const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
    ASSERT_TRUE(QDir().mkpath(debug));
    for (const char* name : {"Config.cfg", "Config2.cfg"})
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/") + QLatin1String(name), debug + "/" + name);
    const struct {
        const char* name;
        MsgAnswer answer;
        bool typedKept;
    } rows[] = {
        {"No keeps the typing", MsgAnswer::No, true},
        {"Yes sets the cleaned code", MsgAnswer::Yes, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = path(QStringLiteral("set-%1.html").arg(static_cast<int>(row.answer)));
        ASSERT_TRUE(writeBytes(file, "<html><head><title>t</title></head><body><p>first</p></body></html>\r\n"));
        SourceWindow& w = start({file});
        ASSERT_EQ(w.pathPanel(), file);
        trigger("mnuViewFix");
        htmleditor::TidyInputForm* tidy = openTidyDialog(w);
        ASSERT_NE(tidy, nullptr);
        ASSERT_TRUE(tidy->output().contains(QStringLiteral("<p>first</p>")));

        w.CE1->setFocus();
        w.CE1->setCursorPosition(0, 0);
        QTest::keyClicks(w.CE1, QStringLiteral("<p>later</p>"));
        ASSERT_TRUE(w.CE1->Text().startsWith(QStringLiteral("<p>later</p>")));

        testenv::MessageRecorder messages(row.answer);
        QTest::mouseClick(tidy->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton); // Set
        ASSERT_EQ(messages.shown.size(), 1) << "Set asks before it writes over the typing";
        EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(w.CE1->Text().contains(QStringLiteral("<p>later</p>")), row.typedKept);
        EXPECT_EQ(w.mnuViewFix->isChecked(), !row.typedKept);
        trigger("mnuFileSave");
        EXPECT_EQ(readBytes(file).contains("<p>later</p>"), row.typedKept) << readBytes(file).toStdString();
        EXPECT_TRUE(readBytes(file).contains("<p>first</p>"));
        w.HTMLString = w.CE1->Text();
        delete document;
        document = nullptr;
    }
}

} // namespace

namespace {

// Debug Code on one file, then File › Open of another, then Set in the dialog still
// open: Set asked a question about typing and, answered Yes, put the first file's
// cleaned code into the second, which Save then wrote over it. The dialog now says that
// the editor holds other code and offers a file of its own for the cleaned code: the
// second file and the editor's text stay as they were, byte for byte. New is the same.
TEST_F(CorvelloProgram, SetNeverPutsOneFilesCleanedCodeIntoAnotherOpenedSince)
{
    const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
    ASSERT_TRUE(QDir().mkpath(debug));
    for (const char* name : {"Config.cfg", "Config2.cfg"})
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/") + QLatin1String(name), debug + "/" + name);
    const QByteArray oneBytes = "<html><head><title>one</title></head><body><p>ONE</p></body></html>\r\n";
    const QByteArray twoBytes = "<html><head><title>two</title></head><body><p>TWO</p></body></html>\r\n";
    const struct {
        const char* name;
        bool open;        // File › Open of two.html; else File › New
        MsgAnswer answer; // to "save the cleaned code as a file of its own?"
        bool saveAsChosen;
    } rows[] = {
        {"Open, then Save As the cleaned code", true, MsgAnswer::Yes, true},
        {"Open, then No", true, MsgAnswer::No, false},
        {"Open, then a cancelled Save As", true, MsgAnswer::Yes, false},
        {"New, then Save As the cleaned code", false, MsgAnswer::Yes, true},
    };
    int round = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++round;
        const QString one = path(QStringLiteral("one%1.html").arg(round));
        const QString two = path(QStringLiteral("two%1.html").arg(round));
        const QString own = path(QStringLiteral("cleaned%1.html").arg(round));
        ASSERT_TRUE(writeBytes(one, oneBytes));
        ASSERT_TRUE(writeBytes(two, twoBytes));
        SourceWindow& w = start({one});
        trigger("mnuViewFix");
        htmleditor::TidyInputForm* tidy = openTidyDialog(w);
        ASSERT_NE(tidy, nullptr);
        ASSERT_TRUE(tidy->output().contains(QStringLiteral("<p>ONE</p>")));
        const bool fixMark = w.mnuViewFix->isChecked();

        if (row.open) {
            openAnswers = {two};
            trigger("mnuFileOpen");
            ASSERT_EQ(w.pathPanel(), two);
        } else {
            testenv::MessageRecorder none(MsgAnswer::No);
            trigger("mnuFileNew");
        }
        const QString held = w.CE1->Text();

        saveAnswers = row.saveAsChosen ? QStringList{own} : QStringList{};
        const int dialogsBefore = saveDialogs;
        testenv::MessageRecorder messages(row.answer);
        QTest::mouseClick(tidy->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton); // Set
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("no longer holds"))) << messages.shown[0].text.toStdString();
        EXPECT_EQ(saveDialogs - dialogsBefore, row.answer == MsgAnswer::Yes ? 1 : 0);
        EXPECT_EQ(w.CE1->Text(), held) << "the editor's code stays as it was";
        EXPECT_EQ(w.mnuViewFix->isChecked(), fixMark);
        EXPECT_EQ(readBytes(two), twoBytes);
        EXPECT_EQ(readBytes(one), oneBytes);
        EXPECT_EQ(QFile::exists(own), row.saveAsChosen);
        if (row.saveAsChosen) {
            EXPECT_TRUE(readBytes(own).contains("<p>ONE</p>")) << readBytes(own).toStdString();
            EXPECT_TRUE(openTidyDialog(w) == nullptr) << "a saved copy closes the dialog";
        } else {
            EXPECT_EQ(openTidyDialog(w), tidy) << "the dialog stays, its code kept";
        }
        if (row.open) {
            // Save writes the editor's own code, the second file's, back as it was.
            trigger("mnuFileSave");
            EXPECT_EQ(readBytes(two), twoBytes);
        }
        w.HTMLString = w.CE1->Text();
        delete document;
        document = nullptr;
    }
}

} // namespace

// A rich-text file named on the command line shows its plain text: that text is not the
// file's, and Save never writes it over the rich text unasked (it asks for a name, as a
// text of no file does); a page named there is the window's own file and Save writes it.
TEST_F(CorvelloProgram, SaveOfTheCommandLinesRichTextAsksForANameAndLeavesTheFile)
{
    const QString rtf = path("note.rtf");
    const QByteArray rich("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain {\\b words}\\par}");
    ASSERT_TRUE(writeBytes(rtf, rich));
    {
        testenv::MessageRecorder messages(MsgAnswer::No);
        SourceWindow& w = start({rtf});
        ASSERT_EQ(w.pathPanel(), rtf);
        w.CE1->SetSelectedText(QStringLiteral("typed "));
        EXPECT_FALSE(w.mnuFileSave_Click()); // the name is not given
        EXPECT_EQ(saveDialogs, 1) << "Save did not ask for a name";
        EXPECT_EQ(readBytes(rtf), rich) << "cmp";
        delete document;
        document = nullptr;
    }
    const QString page = path("page.htm");
    ASSERT_TRUE(writeBytes(page, "<p>hello</p>\r\n"));
    saveDialogs = 0;
    testenv::MessageRecorder messages(MsgAnswer::No);
    SourceWindow& w = start({page});
    w.CE1->SetSelectedText(QStringLiteral("typed "));
    EXPECT_TRUE(w.mnuFileSave_Click());
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_EQ(readBytes(page), QByteArray("typed <p>hello</p>\r\n"));
}
