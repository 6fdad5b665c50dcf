// The real frame with real document windows: the start-up clipboard tokens, the
// frame's new-document command, and the save question at shut-down.
#include "tests/shell/fakechildren.h"
#include "tests/support/coarseclockdisk.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"

#include "platform/widgets/dpi.h"
#include "platform/widgets/richtextbox.h"
#include "platform/core/settingsstore.h"
#include "platform/core/twips.h"
#include "platform/core/fileidentity.h"
#include "shell/document/documentfactory.h"
#include "shell/document/frmdocument.h"
#include "shell/document/frmfind.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"
#include "shell/tabstrip.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTextCursor>
#include <QMimeData>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FrameWithDocuments : public ::testing::Test {
protected:
    std::unique_ptr<frmMain> makeFrame()
    {
        return std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                         platform::Launcher(installDir.path()), &documents);
    }
    QList<frmDocument*> documentWindows(const frmMain& frame) const
    {
        QList<frmDocument*> found;
        for (shell::ChildWindow* child : frame.children())
            if (auto* doc = dynamic_cast<frmDocument*>(child))
                found.append(doc);
        return found;
    }

    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    FakeFactory browsers{false};
    shell::DocumentFactory documents{browsers};
};

TEST_F(FrameWithDocuments, ClipboardTokensOpenADocumentHoldingTheClipboard)
{
    const QString html = QStringLiteral("<p class=\"x\">Hello</p>");
    struct Row {
        const char* token;
        bool coloured;
    };
    for (const Row& row : {Row{"CLIPPASTE_TXT_OBJECT", false}, Row{"CLIPPASTE_HTM_OBJECT", true}}) {
        SCOPED_TRACE(row.token);
        QApplication::clipboard()->setText(html);
        auto frame = makeFrame();
        frame->MDIForm_Load(QString::fromLatin1(row.token));
        const auto docs = documentWindows(*frame);
        ASSERT_EQ(docs.size(), 1);
        platform::RichTextBox* text = docs.first()->rtfText();
        EXPECT_EQ(text->Text().trimmed(), html);
        EXPECT_TRUE(browsers.browsers.isEmpty()) << "no home page beside the pasted document";
        // In the HTML view the tag is in the tag colour (blue 192), else the text stays black.
        text->select(1, 1);
        ASSERT_TRUE(text->SelColor().has_value());
        EXPECT_EQ(*text->SelColor(), row.coloured ? 0xC00000 : 0);
        text->setTag(QStringLiteral("Documnt not changed"));
    }
}

// Started with an RTF file, the frame opens it in a document window (the browser
// would offer to save it): its text shown, named by its path, and no home page.
TEST_F(FrameWithDocuments, ARichTextFileOnTheCommandLineOpensInADocumentWindow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("My Letter.RTF"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi Dear {\\b reader}\\par}");
    file.close();
    auto frame = makeFrame();
    frame->MDIForm_Load(QStringLiteral("\"") + path + QStringLiteral("\""));
    const auto docs = documentWindows(*frame);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first()->rtfText()->Text().trimmed(), QStringLiteral("Dear reader"));
    EXPECT_EQ(docs.first()->windowTitle(), path);
    EXPECT_TRUE(browsers.browsers.isEmpty()) << "no browser window beside the document";
}

TEST_F(FrameWithDocuments, NewDocumentOpensAnEmptyDocumentWithItsOwnTab)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    const int tabsBefore = frame->tabMain()->count();
    frame->NewDocument();
    const auto docs = documentWindows(*frame);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first()->Tag(), QStringLiteral("Document"));
    EXPECT_TRUE(docs.first()->rtfText()->Text().isEmpty());
    EXPECT_EQ(frame->tabMain()->count(), tabsBefore + 1);
    // The frame has the document band and the category bar, so the window offers
    // its items to flip them.
    for (const char* item : {"mnuViewToolbar", "WindowsBar"}) {
        auto* action = docs.first()->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        EXPECT_TRUE(action->isVisible()) << item;
    }
    // The sub-window takes the size the window gave itself: 5000 twips high.
    QMdiSubWindow* sub = frame->subWindow(docs.first());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->height(), platform::twipsToPixels(5000, platform::logicalDpi(sub)));
}

TEST_F(FrameWithDocuments, PointerInADocumentIsTheDocumentsNotTheFrameClientArea)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    frame->NewDocument();
    frmDocument* doc = documentWindows(*frame).first();
    platform::RichTextBox* text = doc->rtfText();
    text->setText(QStringLiteral("see http://x.org/page"));
    frame->setStatusText(QString());

    // Hovering a link shows it in the frame's status line with the web-link picture.
    QTextCursor cursor(text->document());
    cursor.setPosition(10);
    const QPointF over(text->cursorRect(cursor).left() + 2, text->cursorRect(cursor).center().y());
    QMouseEvent move(QEvent::MouseMove, over, text->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(text->viewport(), &move);
    EXPECT_EQ(frame->statusPictureName(), QStringLiteral("Image6"));
    EXPECT_EQ(frame->statusText(), QStringLiteral("http://x.org/page"));

    // A right press in the text pops up the document's Edit menu only; a press the
    // window leaves unhandled does not reach the frame's client-area handler.
    const auto pressOn = [](QWidget* target, Qt::MouseButton button) {
        const QPointF at(4, 4);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
    pressOn(text->viewport(), Qt::RightButton);
    auto* edit = doc->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    edit->close();
    pressOn(doc, Qt::RightButton);
    EXPECT_FALSE(frame->mnuWindow()->isVisible()) << "no Start menu over a document";
    EXPECT_EQ(frame->statusText(), QStringLiteral("http://x.org/page")) << "no wallpaper hint";
    doc->rtfText()->setTag(QStringLiteral("Documnt not changed"));
}

TEST_F(FrameWithDocuments, ShutDownAsksAboutUnsavedTextAndCancelKeepsEverythingOpen)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->NewDocument();
    frmDocument* doc = documentWindows(*frame).first();
    doc->rtfText()->setText(QStringLiteral("unsaved words"));
    ASSERT_EQ(doc->rtfText()->Tag(), QStringLiteral("Document Changed"));

    {
        testenv::MessageRecorder cancel(platform::MsgAnswer::Cancel);
        QCloseEvent close;
        QApplication::sendEvent(frame.get(), &close);
        EXPECT_FALSE(close.isAccepted());
        ASSERT_EQ(cancel.shown.size(), 1);
        EXPECT_TRUE(cancel.shown.first().text.contains(QStringLiteral("has changed")));
        EXPECT_EQ(cancel.shown.first().buttons, platform::MsgButtons::YesNoCancel);
    }
    ASSERT_EQ(documentWindows(*frame).size(), 1);
    EXPECT_EQ(documentWindows(*frame).first()->rtfText()->Text(), QStringLiteral("unsaved words"));
    EXPECT_FALSE(platform::SettingsStore(settingsDir.path()).contains("Velmora", "Settings", "MainLeft"))
        << "a cancelled shut-down stores nothing";

    testenv::MessageRecorder no(platform::MsgAnswer::No);
    QCloseEvent close;
    QApplication::sendEvent(frame.get(), &close);
    EXPECT_TRUE(close.isAccepted());
}

} // namespace

namespace {

TEST_F(FrameWithDocuments, TheFindDialogIsTheFramesAndSearchesTheActiveDocument)
{
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->show();
    frame->NewDocument();
    frame->NewDocument();
    const auto docs = documentWindows(*frame);
    ASSERT_EQ(docs.size(), 2);
    docs[0]->rtfText()->setText(QStringLiteral("find me here"));
    docs[1]->rtfText()->setText(QStringLiteral("and find me there"));
    frame->showChild(docs[0]);
    docs[0]->rtfText()->select(0, 4);
    docs[0]->mnuEditFind_Click();
    auto* find = frame->findChild<frmFind*>(QStringLiteral("frmFind"));
    ASSERT_NE(find, nullptr) << "the dialog belongs to the frame";
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->findText(), QStringLiteral("find"));

    // Another document becomes active: the next search is there.
    frame->showChild(docs[1]);
    find->cmdFind_Click();
    EXPECT_EQ(docs[1]->rtfText()->SelStart(), 4);
    EXPECT_EQ(docs[1]->rtfText()->SelLength(), 4);
    // Its Find Next goes on with the same dialog and reports on the frame's line.
    docs[1]->mnuEditFindNext_Click();
    EXPECT_EQ(frame->findChildren<frmFind*>().size(), 1);
    EXPECT_TRUE(frame->statusText().contains(QStringLiteral("Text not found"))) << frame->statusText().toStdString();
    for (frmDocument* doc : docs)
        doc->rtfText()->setTag(QStringLiteral("Documnt not changed"));
}

} // namespace

namespace {

// The browser window opens a text or rich-text file, or a text it wrote to a file, in
// a new document window named after the file. That window's Save asks before writing
// over a change another program made to the file since it was read or written; No
// writes nothing and keeps the text changed; Yes writes; the next Save asks nothing.
TEST_F(FrameWithDocuments, ADocumentTheFrameOpensAsksBeforeSavingOverAnotherProgramsChange)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const auto readFile = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    struct Row {
        const char* name;
        const char* file;
        QByteArray bytes;
        std::function<void(frmMain&, const QString&)> open;
    };
    const Row rows[] = {
        {"a text file", "notes.txt", "one\ntwo\n",
         [](frmMain& frame, const QString& path) { frame.newDocumentWindow(path, path, 2, Module1::kEmpty); }},
        {"a rich-text file", "letter.rtf", "{\\rtf1\\ansi one\\par}",
         [](frmMain& frame, const QString& path) { frame.newDocumentWindow(path, path, 0, Module1::kEmpty); }},
        {"a file written again as it opens", "links.txt", "one\ntwo\n",
         [](frmMain& frame, const QString& path) { frame.newDocumentWindow(path, path, 2, path); }},
        {"a text written to the file it is named after", "source.txt", QByteArray(),
         [](frmMain& frame, const QString& path) {
             frame.newDocumentFromText(QStringLiteral("one\ntwo\n"), path, 0, path);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto frame = makeFrame();
        frame->MDIForm_Load(QString());
        const QString path = files.filePath(QString::fromLatin1(row.file));
        if (!row.bytes.isEmpty())
            ASSERT_TRUE(writeFile(path, row.bytes));
        row.open(*frame, path);
        ASSERT_FALSE(documentWindows(*frame).isEmpty());
        frmDocument* doc = documentWindows(*frame).last();
        ASSERT_EQ(doc->windowTitle(), path);
        QTextCursor cursor = doc->rtfText()->textCursor();
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(QStringLiteral("Q"));
        doc->rtfText()->setTag(QStringLiteral("Document Changed"));

        ASSERT_TRUE(writeFile(path, readFile(path) + "added elsewhere\n"));
        const QByteArray theirs = readFile(path);
        {
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            EXPECT_FALSE(doc->mnuFileSave_Click());
            ASSERT_EQ(no.shown.size(), 1);
            EXPECT_TRUE(no.shown[0].text.contains(QStringLiteral("changed by another program")))
                << no.shown[0].text.toStdString();
        }
        EXPECT_EQ(readFile(path), theirs);
        EXPECT_EQ(doc->rtfText()->Tag(), QStringLiteral("Document Changed"));
        {
            testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
            EXPECT_TRUE(doc->mnuFileSave_Click());
            EXPECT_EQ(yes.shown.size(), 1);
        }
        EXPECT_NE(readFile(path), theirs);
        EXPECT_TRUE(readFile(path).contains("Q")) << readFile(path).toStdString();
        // Nothing changed it since this save: no question (an unexpected box fails).
        doc->rtfText()->textCursor().insertText(QStringLiteral("R"));
        EXPECT_TRUE(doc->mnuFileSave_Click());
        EXPECT_TRUE(readFile(path).contains("R")) << readFile(path).toStdString();
        doc->rtfText()->setTag(QStringLiteral("Documnt not changed"));
    }
}

// Another program that rewrites six bytes of `path` at offset 100, keeping its times, as
// soon as this process has read the file to its end (one of its descriptors on the file
// stands at its end): while the window still builds its text of what it read.
class RewriteOnceRead {
public:
    RewriteOnceRead(const QString& path, const struct stat& written) : thread_([this, path, written] {
        const QByteArray native = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        while (!stop_) {
            for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
                char target[4096];
                const ssize_t n = ::readlink(("/proc/self/fd/" + fd.toLatin1()).constData(), target, sizeof target);
                if (n <= 0 || QByteArray(target, int(n)) != native)
                    continue;
                QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
                if (!info.open(QIODevice::ReadOnly) || !info.readLine().startsWith("pos:"))
                    continue;
                info.seek(0);
                const qint64 at = info.readLine().mid(4).trimmed().toLongLong();
                if (at < qint64(written.st_size))
                    continue;
                const int out = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
                const timespec times[2] = {{0, UTIME_OMIT}, written.st_mtim};
                done_ = out >= 0 && ::pwrite(out, "THEIRS", 6, 100) == 6 && ::futimens(out, times) == 0;
                if (out >= 0)
                    ::close(out);
                return;
            }
            std::this_thread::yield();
        }
    })
    {
    }
    ~RewriteOnceRead()
    {
        stop_ = true;
        thread_.join();
    }
    RewriteOnceRead(const RewriteOnceRead&) = delete;
    RewriteOnceRead& operator=(const RewriteOnceRead&) = delete;
    [[nodiscard]] bool done() const { return done_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// On a disk whose clock moves in seconds, another program rewrites a few bytes of a large
// text just after the frame read it into a document window, and keeps its times: only
// the bytes tell. The window's Save asks; No leaves the other program's bytes.
TEST_F(FrameWithDocuments, ALargeTextRewrittenWithItsTimesKeptIsAskedAboutAtTheSave)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    testenv::CoarseClockDisk disk(files.path(), 40);
    if (!disk.mounted())
        GTEST_SKIP() << "needs root, to mount a disk whose clock moves in seconds";
    const QString path = disk.filePath(QStringLiteral("service.log"));
    QByteArray original;
    for (int i = 0; original.size() < 4400 * 1000; ++i)
        original += "2026-12-15 01:00:00 INFO service[" + QByteArray::number(i) + "]: request served\n";
    ASSERT_GT(original.size(), platform::FileIdentity::kDigestLimit);
    QByteArray theirs = original;
    theirs.replace(100, 6, "THEIRS");
    const auto readFile = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frmDocument* doc = nullptr;
    bool arranged = false;
    // The file written, read by the window and rewritten all in one second; begun anew
    // when the machine was too slow for that.
    for (int attempt = 0; attempt < 10 && !arranged; ++attempt) {
        if (doc)
            doc->rtfText()->setTag(QStringLiteral("Documnt not changed"));
        testenv::CoarseClockDisk::waitForTheStartOfASecond();
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(original), original.size());
        }
        struct stat written {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &written), 0);
        {
            const RewriteOnceRead other(path, written);
            frame->newDocumentWindow(path, path, 0, Module1::kEmpty);
            ASSERT_TRUE(other.done());
        }
        ASSERT_FALSE(documentWindows(*frame).isEmpty());
        doc = documentWindows(*frame).last();
        arranged = testenv::CoarseClockDisk::statusAsWritten(path, written);
    }
    if (!arranged)
        GTEST_SKIP() << "the machine never wrote, read and rewrote the file within one second";
    ASSERT_TRUE(readFile(path) == theirs);
    ASSERT_EQ(doc->windowTitle(), path);
    ASSERT_TRUE(doc->rtfText()->Text().startsWith(QString::fromLatin1(original.left(original.indexOf('\n')))));
    QTextCursor cursor = doc->rtfText()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(QStringLiteral("Q"));
    doc->rtfText()->setTag(QStringLiteral("Document Changed"));
    {
        testenv::MessageRecorder no(platform::MsgAnswer::No);
        EXPECT_FALSE(doc->mnuFileSave_Click());
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_TRUE(no.shown[0].text.contains(QStringLiteral("changed by another program")))
            << no.shown[0].text.toStdString();
    }
    EXPECT_TRUE(readFile(path) == theirs) << "the other program's bytes were written over";
    doc->rtfText()->setTag(QStringLiteral("Documnt not changed"));
}

} // namespace

namespace {

// A rich-text file of LibreOffice's with parts the document window does not show
// (bookmarks, a header, a footer, a footnote, a date field): a word typed, Save
// writes them all back unasked; the first paragraph deleted, Save names the
// bookmark and footnote it would leave out; No writes nothing, Yes writes, and
// the next Save, with nothing more to lose, asks nothing.
TEST_F(FrameWithDocuments, SavingARichTextFileNamesThePartsItWouldDrop)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString path = files.filePath(QStringLiteral("report.rtf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/tests/platform/fixtures/rtf/lo_parts.rtf"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const auto readFile = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    const QByteArray original = readFile(path);
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->newDocumentWindow(path, path, 0, Module1::kEmpty);
    ASSERT_FALSE(documentWindows(*frame).isEmpty());
    frmDocument* doc = documentWindows(*frame).last();
    QTextCursor cursor = doc->rtfText()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(QStringLiteral("Draft "));
    doc->rtfText()->setTag(QStringLiteral("Document Changed"));
    EXPECT_TRUE(doc->mnuFileSave_Click()); // an unexpected box fails the test
    QByteArray saved = readFile(path);
    for (const char* part : {"{\\*\\bkmkstart intro}", "{\\*\\bkmkstart second}", "{\\*\\footnote", "{\\header",
                             "{\\footer", "{\\*\\fldinst  DATE", "Draft"})
        EXPECT_TRUE(saved.contains(part)) << part << " in\n" << saved.toStdString();
    cursor = doc->rtfText()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    doc->rtfText()->setTag(QStringLiteral("Document Changed"));
    {
        testenv::MessageRecorder no(platform::MsgAnswer::No);
        EXPECT_FALSE(doc->mnuFileSave_Click());
        ASSERT_EQ(no.shown.size(), 1);
        for (const char* part : {"1 bookmark", "1 footnote"})
            EXPECT_TRUE(no.shown[0].text.contains(QLatin1String(part))) << no.shown[0].text.toStdString();
    }
    EXPECT_EQ(readFile(path), saved);
    EXPECT_NE(saved, original);
    EXPECT_EQ(doc->rtfText()->Tag(), QStringLiteral("Document Changed"));
    {
        testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
        EXPECT_TRUE(doc->mnuFileSave_Click());
        EXPECT_EQ(yes.shown.size(), 1);
    }
    EXPECT_FALSE(readFile(path).contains("Draft")) << readFile(path).toStdString();
    EXPECT_TRUE(readFile(path).contains("{\\header")) << readFile(path).toStdString();
    doc->rtfText()->textCursor().insertText(QStringLiteral("Final "));
    EXPECT_TRUE(doc->mnuFileSave_Click()); // an unexpected box fails the test
    EXPECT_TRUE(readFile(path).contains("Final")) << readFile(path).toStdString();
    doc->rtfText()->setTag(QStringLiteral("Documnt not changed"));
}

} // namespace

namespace {

// The window's Undo and Redo put back snapshots of the document: a paragraph with
// a bookmark and a footnote deleted, undone and redone, is still the deletion the
// next Save names; undone, it saves them unasked.
TEST_F(FrameWithDocuments, UndoAndRedoKeepTrackOfTheRichTextPartsADeletionTookAway)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString path = files.filePath(QStringLiteral("report.rtf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/tests/platform/fixtures/rtf/lo_parts.rtf"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const auto readFile = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    auto frame = makeFrame();
    frame->MDIForm_Load(QString());
    frame->newDocumentWindow(path, path, 0, Module1::kEmpty);
    ASSERT_FALSE(documentWindows(*frame).isEmpty());
    frmDocument* doc = documentWindows(*frame).last();
    doc->PushUndoSnapshot();
    QTextCursor cursor = doc->rtfText()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    doc->PushUndoSnapshot();
    doc->rtfText()->setTag(QStringLiteral("Document Changed"));

    doc->mnuEditUndo_Click();
    ASSERT_TRUE(doc->rtfText()->Text().startsWith(QStringLiteral("Introduction"))) << doc->rtfText()->Text().toStdString();
    EXPECT_TRUE(doc->rtfText()->unkeptParts().isEmpty());
    doc->Redo_Click();
    ASSERT_FALSE(doc->rtfText()->Text().contains(QStringLiteral("Introduction")));
    {
        testenv::MessageRecorder no(platform::MsgAnswer::No);
        EXPECT_FALSE(doc->mnuFileSave_Click());
        ASSERT_EQ(no.shown.size(), 1);
        for (const char* part : {"1 bookmark", "1 footnote"})
            EXPECT_TRUE(no.shown[0].text.contains(QLatin1String(part))) << no.shown[0].text.toStdString();
    }
    doc->mnuEditUndo_Click();
    ASSERT_TRUE(doc->rtfText()->Text().startsWith(QStringLiteral("Introduction")));
    EXPECT_TRUE(doc->mnuFileSave_Click()); // nothing to ask: an unexpected box fails the test
    const QByteArray saved = readFile(path);
    for (const char* part : {"{\\*\\bkmkstart intro}", "{\\*\\footnote", "{\\header"})
        EXPECT_TRUE(saved.contains(part)) << part << " in\n" << saved.toStdString();
    doc->rtfText()->setTag(QStringLiteral("Documnt not changed"));
}

} // namespace
