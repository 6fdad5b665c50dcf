#include "hexview/forms/frmansi.h"
#include "hexview/forms/frmblock.h"
#include "hexview/forms/frmconvert.h"
#include "hexview/forms/frmeditor.h"
#include "hexview/forms/frmfind.h"
#include "hexview/forms/frmjump.h"
#include "hexview/pagemath.h"

#include "platform/core/settingsstore.h"
#include "about/frmabout.h"
#include "tests/hexview/sizelimit.h"
#include "tests/support/captions.h"
#include "tests/support/coarseclockdisk.h"
#include "tests/support/otherprogram.h"
#include "tests/support/recording.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/waitingkernellog.h"
#include "tests/support/watcher.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLayout>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::MsgAnswer;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Acts on the next modal dialog of type D once it shows; the act must close it.
// The look is bounded by time, not by a count of looks: a busy machine may take
// longer than any count of short timers to show the dialog.
template <typename D>
void onDialog(std::function<void(D*)> act, QDeadlineTimer deadline = QDeadlineTimer(60000))
{
    QTimer::singleShot(10, [act, deadline] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            act(d);
            return;
        }
        if (!deadline.hasExpired())
            onDialog<D>(act, deadline);
        else
            ADD_FAILURE() << "the dialog did not show";
    });
}

// Gives a widget the keyboard focus, activating its window first (offscreen windows
// take the focus only once active).
bool focusOn(QWidget* widget)
{
    widget->window()->activateWindow();
    QApplication::setActiveWindow(widget->window());
    widget->setFocus();
    return waitFor([widget] { return widget->hasFocus(); }, 60000);
}

// Whether two files hold the same bytes, as `cmp` says.
bool sameBytes(const QString& a, const QString& b)
{
    QProcess cmp;
    cmp.start(QStringLiteral("cmp"), {QStringLiteral("-s"), a, b});
    return cmp.waitForFinished(60000) && cmp.exitStatus() == QProcess::NormalExit && cmp.exitCode() == 0;
}

QByteArray counting(qint64 n)
{
    QByteArray b(int(n), '\0');
    for (qint64 i = 0; i < n; ++i)
        b[int(i)] = char(i % 251);
    return b;
}

// A small tmpfs mounted over a folder while it lives; only an administrator may
// mount one, so `mounted()` says whether it is there.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const QString& folder) : folder_(QFile::encodeName(folder))
    {
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=256k,mode=0700") == 0;
    }
    ~SmallTmpfs()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }

    // Writes a file until no space is left; true when the store said so.
    bool fill()
    {
        const int fd = ::open((folder_ + "/filler").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, '\x5A');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

class Editor : public ::testing::Test {
protected:
    // Each test has a temporary folder of its own, so what the editor leaves there shows.
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
    }

    void TearDown() override
    {
        frmEditor::setFileDialogHook({});
        if (w) {
            testenv::MessageRecorder answers(MsgAnswer::No);
            w->close();
        }
        w.reset();
        if (previousTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemp);
    }

    // What the temporary folder holds.
    QStringList tempEntries() const
    {
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    void start(const QString& commandLine)
    {
        w = std::make_unique<frmEditor>(commandLine);
        w->show();
        QApplication::setActiveWindow(w.get());
    }

    // Opens through the command line and waits for the page.
    void open(const QString& path)
    {
        start(QStringLiteral("\"") + path + QStringLiteral("\""));
        ASSERT_TRUE(waitFor([&] { return w->FileLoaded() && !w->isCopying(); }));
    }

    template <typename T = QWidget>
    T* child(const QString& name)
    {
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }

    QAction* action(const QString& name) { return child<QAction>(name); }
    QString info(int i) { return w->infoText(i); }
    int byteAt(qint64 pos) { return w->workingCopy().byteAt(pos); }

    void type(const QString& pane, const QString& text)
    {
        QWidget* p = child(pane);
        EXPECT_TRUE(focusOn(p));
        QTest::keyClicks(p, text);
    }

    QTemporaryDir dir;
    QTemporaryDir temp;
    QByteArray previousTemp;
    std::unique_ptr<frmEditor> w;
};

} // namespace

TEST_F(Editor, StartsWithoutAFile)
{
    start(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quarn Hex Editor v1.04.6"));
    EXPECT_FALSE(w->FileLoaded());
    EXPECT_TRUE(action(QStringLiteral("sm1(0)"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("sm1(1)"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("sm1(7)"))->isEnabled()); // Exit waits for a file
    EXPECT_TRUE(action(QStringLiteral("sm1(4)"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("sm1(5)"))->isEnabled());
    EXPECT_TRUE(action(QStringLiteral("Sm3(0)"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("Sm3(1)"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("Sm2(10)"))->isEnabled());
    EXPECT_TRUE(action(QStringLiteral("mnuEditCopy"))->isEnabled());
    EXPECT_FALSE(child(QStringLiteral("HexPane"))->isEnabled());
    EXPECT_EQ(info(4), QStringLiteral("0 of 0 "));
    // The scroll buttons move nothing without a file, and nothing is reported.
    child<QPushButton>(QStringLiteral("Command4"))->click();
    EXPECT_EQ(w->PageStart(), 0);
    EXPECT_TRUE(tempEntries().isEmpty());
}

// The issue's walk: a quoted command line, "4" then "1" on byte 0, Save, and only
// that byte changes on disk; nothing is left in the temporary folder.
TEST_F(Editor, TypesTwoDigitsAndSavesOneByte)
{
    const QByteArray bytes = counting(1024001);
    const QString path = file(QStringLiteral("big file.bin"), bytes);
    QFile::copy(path, dir.filePath(QStringLiteral("before.bin")));
    open(path);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quarn Hex Editor v1.04.6"));
    EXPECT_EQ(w->SourcePath(), path);
    EXPECT_EQ(info(5), QStringLiteral("1024001 Bytes"));
    EXPECT_EQ(info(4), QStringLiteral("1  of  3201"));
    EXPECT_TRUE(child(QStringLiteral("Image1"))->isVisible());
    EXPECT_TRUE(tempEntries().isEmpty()); // the working copy has no name

    type(QStringLiteral("HexPane"), QStringLiteral("4"));
    EXPECT_EQ(w->grid1().Value(0, 0), QStringLiteral("4"));
    EXPECT_EQ(w->grid2().Value(0, 0), QStringLiteral("."));
    EXPECT_EQ(byteAt(1), 0); // not written until the second digit
    type(QStringLiteral("HexPane"), QStringLiteral("1"));
    EXPECT_EQ(w->grid1().Value(0, 0), QStringLiteral("41"));
    EXPECT_EQ(w->grid2().Value(0, 0), QStringLiteral("A"));
    EXPECT_EQ(byteAt(1), 0x41);
    EXPECT_EQ(w->grid1().Col(), 0); // typing does not move on
    EXPECT_TRUE(w->Modified());

    {
        testenv::MessageRecorder answers(MsgAnswer::Yes);
        action(QStringLiteral("sm1(1)"))->trigger();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("Seve:  \"") + path + QStringLiteral("\"?"));
        EXPECT_EQ(answers.shown[0].buttons, platform::MsgButtons::YesNo);
    }
    EXPECT_FALSE(w->Modified());
    QProcess cmp;
    cmp.start(QStringLiteral("cmp"), {QStringLiteral("-l"), dir.filePath(QStringLiteral("before.bin")), path});
    ASSERT_TRUE(cmp.waitForFinished(10000));
    EXPECT_EQ(cmp.readAllStandardOutput().trimmed(), QByteArray("1   0 101"));

    {
        testenv::MessageRecorder answers(MsgAnswer::No);
        w->close();
        EXPECT_TRUE(answers.shown.isEmpty()); // nothing unsaved: no question
    }
    EXPECT_TRUE(tempEntries().isEmpty());
    w.reset();
}

TEST_F(Editor, ClosingAsksAndNeverLeavesTheWorkingCopy)
{
    const QByteArray bytes = counting(100);
    const QString path = file(QStringLiteral("a.bin"), bytes);
    open(path);
    type(QStringLiteral("TextPane"), QStringLiteral("Z"));
    EXPECT_EQ(byteAt(1), 'Z');
    EXPECT_EQ(w->grid2().Col(), 1); // the text pane moves on
    const QString kept = dir.filePath(QStringLiteral("kept.bin"));
    ASSERT_TRUE(QFile::copy(path, kept));
    {
        // Yes to the closing question, No to Save's own: the user asked to keep the
        // changes and then not to write them now, never to drop them, so the window
        // and its changes stay, and nothing is written.
        testenv::MessageRecorder answers({MsgAnswer::Yes, MsgAnswer::No});
        w->close();
        ASSERT_EQ(answers.shown.size(), 2);
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("\"") + path + QStringLiteral("\"  Save File"));
        EXPECT_EQ(answers.shown[0].icon, platform::MsgIcon::Question);
        EXPECT_TRUE(answers.shown[1].text.startsWith(QStringLiteral("Seve:")));
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Modified());
    EXPECT_EQ(byteAt(1), 'Z');
    EXPECT_TRUE(sameBytes(path, kept));
    {
        // The same when another file is to be opened: it is not, the changes stay.
        const QString other = file(QStringLiteral("b.bin"), counting(10));
        testenv::MessageRecorder answers({MsgAnswer::Yes, MsgAnswer::No});
        EXPECT_FALSE(w->OpenSequence(other));
        EXPECT_EQ(answers.shown.size(), 2);
    }
    EXPECT_EQ(w->SourcePath(), path);
    EXPECT_EQ(byteAt(1), 'Z');
    EXPECT_TRUE(w->Modified());
    {
        // No to the closing question is the user's word to drop them.
        testenv::MessageRecorder answers(MsgAnswer::No);
        w->close();
        EXPECT_EQ(answers.shown.size(), 1);
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(tempEntries().isEmpty());
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), bytes);
    w.reset();
}

TEST_F(Editor, AFailedSaveKeepsTheWindowAndTheChanges)
{
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString path = file(QStringLiteral("sub/a.bin"), counting(64));
    open(path);
    type(QStringLiteral("TextPane"), QStringLiteral("Q"));
    QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively();
    {
        // Close, Save, and Save the deleted file there again: the folder is gone.
        testenv::MessageRecorder answers({MsgAnswer::Yes, MsgAnswer::Yes, MsgAnswer::Yes, MsgAnswer::Ok});
        w->close();
        ASSERT_EQ(answers.shown.size(), 4);
        EXPECT_TRUE(answers.shown[2].text.contains(QStringLiteral("deleted by another program")));
        EXPECT_EQ(answers.shown[3].title, QStringLiteral("Hex Editor"));
        // The system's own error number and words: the folder is gone.
        EXPECT_EQ(answers.shown[3].text,
                  QString::number(ENOENT) + QChar(10) + QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Modified());
    // Save As elsewhere that fails keeps the source as it was.
    frmEditor::setFileDialogHook([&](bool, const QString&) { return dir.filePath(QStringLiteral("none/x.bin")); });
    {
        testenv::MessageRecorder answers(MsgAnswer::Ok);
        action(QStringLiteral("sm1(2)"))->trigger();
        EXPECT_EQ(answers.shown.size(), 1);
    }
    EXPECT_EQ(w->SourcePath(), path);
    EXPECT_TRUE(w->Modified());
    // Save As onto a pipe: refused with the reason alone, no error number beside it.
    const QString fifo = dir.filePath(QStringLiteral("pipe.bin"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    frmEditor::setFileDialogHook([&](bool, const QString&) { return fifo; });
    {
        testenv::MessageRecorder answers(MsgAnswer::Ok);
        action(QStringLiteral("sm1(2)"))->trigger();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("Not a regular file"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe stays a pipe";
    const QString saved = dir.filePath(QStringLiteral("saved.bin"));
    frmEditor::setFileDialogHook([&](bool saveAs, const QString& proposed) {
        EXPECT_TRUE(saveAs);
        EXPECT_EQ(proposed, path);
        return saved;
    });
    action(QStringLiteral("sm1(2)"))->trigger();
    EXPECT_EQ(w->SourcePath(), saved);
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label7"))->text(), saved);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quarn Hex Editor v1.04.6"));
    EXPECT_FALSE(w->Modified());
    QFile f(saved);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll().at(0), 'Q');
}

// Another program changes or deletes the file between the open and the Save (the
// issue's 3-byte change and appended line among them): the Save asks first. No
// leaves the other program's bytes whole and the file modified; Yes writes the
// working copy; the next Save, with nothing changed since our own, asks only its
// usual question.
TEST_F(Editor, SaveAsksBeforeOverwritingAFileAnotherProgramChanged)
{
    for (const testenv::OtherProgramChange& change : testenv::kOtherProgramChanges) {
        SCOPED_TRACE(change.name);
        const QByteArray bytes = counting(300);
        const QString path = file(QStringLiteral("shared.bin"), bytes);
        ASSERT_TRUE(testenv::writtenAnHourAgo(path));
        open(path);
        type(QStringLiteral("TextPane"), QStringLiteral("Q"));
        ASSERT_TRUE(testenv::changeByAnotherProgram(path, change.script));
        QFile changed(path);
        const QByteArray theirs = changed.open(QIODevice::ReadOnly) ? changed.readAll() : QByteArray("<gone>");
        changed.close();
        ASSERT_NE(theirs, bytes);
        {
            testenv::MessageRecorder answers({MsgAnswer::Yes, MsgAnswer::No});
            action(QStringLiteral("sm1(1)"))->trigger();
            ASSERT_EQ(answers.shown.size(), 2);
            EXPECT_TRUE(answers.shown[1].text.contains(path));
            EXPECT_TRUE(answers.shown[1].text.contains(change.deletes ? "deleted by another program"
                                                                      : "changed by another program"));
            EXPECT_EQ(answers.shown[1].buttons, platform::MsgButtons::YesNo);
        }
        QFile left(path);
        EXPECT_EQ(left.open(QIODevice::ReadOnly) ? left.readAll() : QByteArray("<gone>"), theirs);
        left.close();
        EXPECT_TRUE(w->Modified());
        {
            testenv::MessageRecorder answers(MsgAnswer::Yes);
            action(QStringLiteral("sm1(1)"))->trigger();
            EXPECT_EQ(answers.shown.size(), 2);
        }
        EXPECT_FALSE(w->Modified());
        QByteArray ours = bytes;
        ours[0] = 'Q';
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), ours);
        written.close();
        // Nothing changed it since our own save: Save's own question alone.
        type(QStringLiteral("TextPane"), QStringLiteral("R"));
        {
            testenv::MessageRecorder answers(MsgAnswer::Yes);
            action(QStringLiteral("sm1(1)"))->trigger();
            EXPECT_EQ(answers.shown.size(), 1);
        }
        ours[1] = 'R';
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), ours);
        written.close();
        // Changed again, in the same tick of the clock as our save: asked again.
        type(QStringLiteral("TextPane"), QStringLiteral("S"));
        ASSERT_TRUE(testenv::changeByAnotherProgram(path, change.script));
        const QByteArray theirsAgain = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("<gone>");
        written.close();
        ASSERT_NE(theirsAgain, ours);
        {
            testenv::MessageRecorder answers({MsgAnswer::Yes, MsgAnswer::No});
            action(QStringLiteral("sm1(1)"))->trigger();
            EXPECT_EQ(answers.shown.size(), 2);
        }
        EXPECT_EQ(written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("<gone>"), theirsAgain);
        written.close();
        {
            testenv::MessageRecorder answers(MsgAnswer::No);
            w->close();
        }
        w.reset();
        QFile::remove(path);
    }
}

// Another program that appends to the file as the save writes its bytes over it, or the
// instant the save is done (a watcher acting when the file is closed): the window never
// takes the line for its own, and the next Save asks before writing over it; No leaves
// it. A file's end rewritten to the same length as the save's edit goes in place is asked
// about too, a file larger than a window reads whole at once as a small one: the window
// keeps the digest of what the save wrote.
TEST_F(Editor, AnotherProgramsAppendDuringOrJustAfterASaveIsAskedAboutAtTheNextSave)
{
    using When = testenv::AppendingWatcher::When;
    using Change = testenv::AppendingWatcher::Change;
    struct Row {
        const char* name;
        When when;
        qint64 size;
        Change change = Change::Append;
    };
    const Row rows[] = {
        {"300 bytes, appended just after the write", When::AfterTheWrite, 300},
        {"20 MB, appended just after the write", When::AfterTheWrite, 20 << 20},
        {"20 MB, appended while the save writes", When::WhileWriting, 20 << 20},
        {"300 bytes, its end rewritten while the save writes", When::WhileWriting, 300, Change::SameLengthRewrite},
        {"5 MiB, its end rewritten while the save writes", When::WhileWriting, 5 << 20, Change::SameLengthRewrite},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = counting(row.size);
        const QString path = file(QStringLiteral("watched.bin"), bytes);
        ASSERT_TRUE(testenv::writtenAnHourAgo(path));
        open(path);
        type(QStringLiteral("TextPane"), QStringLiteral("Q"));
        QByteArray ours = bytes;
        ours[0] = 'Q';
        QByteArray theirs;
        {
            testenv::AppendingWatcher watcher(path, row.when, row.change);
            testenv::MessageRecorder answers(MsgAnswer::Yes);
            action(QStringLiteral("sm1(1)"))->trigger();
            ASSERT_TRUE(waitFor([&] { return !w->isCopying(); }));
            EXPECT_EQ(answers.shown.size(), 1);
            ASSERT_TRUE(watcher.appended());
            theirs = watcher.theirs(ours);
        }
        EXPECT_FALSE(w->Modified());
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll() == theirs);
        written.close();
        type(QStringLiteral("TextPane"), QStringLiteral("R"));
        {
            testenv::MessageRecorder answers({MsgAnswer::Yes, MsgAnswer::No});
            action(QStringLiteral("sm1(1)"))->trigger();
            ASSERT_TRUE(waitFor([&] { return !w->isCopying(); }));
            ASSERT_EQ(answers.shown.size(), 2);
            EXPECT_TRUE(answers.shown[1].text.contains("changed by another program"))
                << answers.shown[1].text.toStdString();
        }
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll() == theirs);
        written.close();
        EXPECT_TRUE(w->Modified());
        {
            testenv::MessageRecorder answers(MsgAnswer::No);
            w->close();
        }
        w.reset();
        QFile::remove(path);
    }
}

// On a disk whose clock moves in seconds, another program rewrites a few bytes of the
// file in the second the window opened it and keeps its times: nothing of the file's
// status tells, only its bytes. Save asks, small file or large (the window knows the
// file by the digest of the bytes it copied); No leaves the other program's bytes, Yes
// writes the window's.
TEST_F(Editor, ARewriteOfTheSameLengthInTheSecondOfTheOpenIsAskedAboutAtTheSave)
{
    testenv::CoarseClockDisk disk(dir.path(), 40);
    if (!disk.mounted())
        GTEST_SKIP() << "needs root, to mount a disk whose clock moves in seconds";
    for (const qint64 size : {qint64(300), qint64(6) << 20}) {
        SCOPED_TRACE(size);
        const QString path = disk.filePath(QStringLiteral("stamped.bin"));
        const QByteArray original = counting(size);
        QByteArray theirs = original;
        theirs.replace(100, 6, "THEIRS");
        bool arranged = false;
        // The file written, opened and rewritten all in one second; begun anew when the
        // machine was too slow for that.
        for (int attempt = 0; attempt < 10 && !arranged; ++attempt) {
            if (w) {
                testenv::MessageRecorder answers(MsgAnswer::No);
                w->close();
                w.reset();
            }
            testenv::CoarseClockDisk::waitForTheStartOfASecond();
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(f.write(original), original.size());
            }
            struct stat written {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &written), 0);
            open(path);
            ASSERT_TRUE(testenv::changeByAnotherProgram(
                path, QStringLiteral("printf THEIRS | dd of=\"$1\" bs=1 seek=100 conv=notrunc 2>/dev/null"
                                     " && touch -m -d @%1 \"$1\"")
                          .arg(written.st_mtim.tv_sec)));
            arranged = testenv::CoarseClockDisk::statusAsWritten(path, written);
        }
        if (!arranged)
            GTEST_SKIP() << "the machine never wrote, opened and rewrote the file within one second";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.readAll() == theirs);
        f.close();
        ASSERT_EQ(byteAt(101), int(original[100]) & 0xFF) << "the window holds the bytes it opened";
        type(QStringLiteral("TextPane"), QStringLiteral("Q"));
        {
            testenv::MessageRecorder answers({MsgAnswer::Yes, MsgAnswer::No});
            action(QStringLiteral("sm1(1)"))->trigger();
            ASSERT_TRUE(waitFor([&] { return !w->isCopying(); }));
            ASSERT_EQ(answers.shown.size(), 2);
            EXPECT_TRUE(answers.shown[1].text.contains("changed by another program"))
                << answers.shown[1].text.toStdString();
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == theirs) << "the other program's bytes were written over";
        f.close();
        {
            testenv::MessageRecorder answers(MsgAnswer::Yes);
            action(QStringLiteral("sm1(1)"))->trigger();
            ASSERT_TRUE(waitFor([&] { return !w->isCopying(); }));
            EXPECT_EQ(answers.shown.size(), 2);
        }
        QByteArray ours = original;
        ours[0] = 'Q';
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == ours);
        f.close();
        w->close();
        w.reset();
        QFile::remove(path);
    }
}

// Save As is the user's own choice of a file: onto the file itself, which another
// program deleted, it asks nothing more than the dialog did and writes it; saved as
// another name, that file is the one a later Save guards, a large one too (judged
// by its status, not its bytes).
TEST_F(Editor, SaveAsChoosesTheFileALaterSaveGuards)
{
    for (const qint64 size : {qint64(300), platform::FileIdentity::kDigestLimit + 4096}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = counting(size);
        const QString path = file(QStringLiteral("shared.bin"), bytes);
        ASSERT_TRUE(testenv::writtenAnHourAgo(path));
        open(path);
        type(QStringLiteral("TextPane"), QStringLiteral("Q"));
        ASSERT_TRUE(QFile::remove(path));
        frmEditor::setFileDialogHook([&](bool, const QString&) { return path; });
        {
            testenv::MessageRecorder answers(MsgAnswer::No);
            action(QStringLiteral("sm1(2)"))->trigger();
            EXPECT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();
        }
        QByteArray ours = bytes;
        ours[0] = 'Q';
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), ours);
        f.close();

        // Saved as another name, which another program then changes: Save asks.
        const QString copy = dir.filePath(QStringLiteral("copy.bin"));
        frmEditor::setFileDialogHook([&](bool, const QString&) { return copy; });
        action(QStringLiteral("sm1(2)"))->trigger();
        ASSERT_TRUE(testenv::writtenAnHourAgo(copy));
        type(QStringLiteral("TextPane"), QStringLiteral("R"));
        ASSERT_TRUE(testenv::changeByAnotherProgram(copy, testenv::kOtherProgramChanges[1].script));
        QFile g(copy);
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        const QByteArray theirs = g.readAll();
        g.close();
        {
            testenv::MessageRecorder answers({MsgAnswer::Yes, MsgAnswer::No});
            action(QStringLiteral("sm1(1)"))->trigger();
            ASSERT_EQ(answers.shown.size(), 2);
            EXPECT_TRUE(answers.shown[1].text.contains(copy));
            EXPECT_TRUE(answers.shown[1].text.contains("changed by another program"));
        }
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        EXPECT_EQ(g.readAll(), theirs);
        g.close();
        {
            testenv::MessageRecorder answers(MsgAnswer::Yes);
            action(QStringLiteral("sm1(1)"))->trigger();
            EXPECT_EQ(answers.shown.size(), 2);
        }
        ours[1] = 'R';
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        EXPECT_EQ(g.readAll(), ours) << "the working copy whole, the other program's bytes written over";
        g.close();
        w->close();
        w.reset();
        QFile::remove(path);
        QFile::remove(copy);
    }
}

// The file opened through a symbolic link whose file another program replaced
// (renamed a new one over it): the Save asks; Yes writes the file the link names,
// and the link stays a link.
TEST_F(Editor, SaveThroughALinkAsksWhenTheLinkedFileWasReplaced)
{
    const QByteArray bytes = counting(300);
    const QString real = file(QStringLiteral("real.bin"), bytes);
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    ASSERT_TRUE(QFile::link(real, link));
    open(link);
    type(QStringLiteral("TextPane"), QStringLiteral("Q"));
    ASSERT_TRUE(testenv::changeByAnotherProgram(real, testenv::kOtherProgramChanges[3].script));
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray theirs = f.readAll();
    f.close();
    {
        testenv::MessageRecorder answers({MsgAnswer::Yes, MsgAnswer::No});
        action(QStringLiteral("sm1(1)"))->trigger();
        ASSERT_EQ(answers.shown.size(), 2);
        EXPECT_TRUE(answers.shown[1].text.contains("changed by another program"));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), theirs);
    f.close();
    {
        testenv::MessageRecorder answers(MsgAnswer::Yes);
        action(QStringLiteral("sm1(1)"))->trigger();
        EXPECT_EQ(answers.shown.size(), 2);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QByteArray ours = bytes;
    ours[0] = 'Q';
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ours);
}

// Another program touched the file, changed its permissions or wrote it again with
// the same bytes: nothing of its work for the Save to write over; the Save asks its
// own question alone and writes.
TEST_F(Editor, SaveAsksNothingMoreWhenAnotherProgramLeftEveryByteAsItWas)
{
    for (const testenv::OtherProgramChange& change : testenv::kBytesKeptChanges) {
        SCOPED_TRACE(change.name);
        const QByteArray bytes = counting(300);
        const QString path = file(QStringLiteral("shared.bin"), bytes);
        ASSERT_TRUE(testenv::writtenAnHourAgo(path));
        open(path);
        type(QStringLiteral("TextPane"), QStringLiteral("Q"));
        ASSERT_TRUE(testenv::changeByAnotherProgram(path, change.script));
        {
            testenv::MessageRecorder answers(MsgAnswer::Yes);
            action(QStringLiteral("sm1(1)"))->trigger();
            EXPECT_EQ(answers.shown.size(), 1) << answers.shown.value(1).text.toStdString();
        }
        EXPECT_FALSE(w->Modified());
        QByteArray ours = bytes;
        ours[0] = 'Q';
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), ours);
        written.close();
        w->close();
        w.reset();
        QFile::remove(path);
    }
}

// Save As onto the file itself and the close prompt's Save ask the same; No to the
// question on closing keeps the window and the changes.
TEST_F(Editor, SaveAsOntoItselfAndClosingAskBeforeOverwritingAChangedFile)
{
    const QByteArray bytes = counting(300);
    const QString path = file(QStringLiteral("shared.bin"), bytes);
    ASSERT_TRUE(testenv::writtenAnHourAgo(path));
    open(path);
    type(QStringLiteral("TextPane"), QStringLiteral("Q"));
    ASSERT_TRUE(testenv::changeByAnotherProgram(path, testenv::kOtherProgramChanges[1].script));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray theirs = f.readAll();
    f.close();
    frmEditor::setFileDialogHook([&](bool, const QString&) { return path; });
    {
        testenv::MessageRecorder answers(MsgAnswer::No);
        action(QStringLiteral("sm1(2)"))->trigger();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_TRUE(answers.shown[0].text.contains("changed by another program"));
    }
    {
        // Save the file? Yes; Save? Yes; Overwrite? No.
        testenv::MessageRecorder answers({MsgAnswer::Yes, MsgAnswer::Yes, MsgAnswer::No});
        w->close();
        ASSERT_EQ(answers.shown.size(), 3);
        EXPECT_TRUE(answers.shown[2].text.contains("changed by another program"));
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Modified());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), theirs);
    f.close();
    {
        testenv::MessageRecorder answers(MsgAnswer::Yes);
        w->close();
        EXPECT_EQ(answers.shown.size(), 3);
    }
    EXPECT_FALSE(w->isVisible());
    QByteArray ours = bytes;
    ours[0] = 'Q';
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ours);
    w.reset();
}

// Closing while a save runs: the save finishes, then the window closes; it does not
// stay open only to close itself after some later open.
TEST_F(Editor, ClosingDuringASaveClosesOnceTheSaveIsDone)
{
    const QString path = file(QStringLiteral("s.bin"), counting(64));
    open(path);
    type(QStringLiteral("TextPane"), QStringLiteral("Q"));
    bool closedDuringSave = false;
    QTimer::singleShot(0, w.get(), [&] {
        closedDuringSave = w->isCopying();
        w->close();
    });
    {
        testenv::MessageRecorder answers(MsgAnswer::Yes);
        w->SaveToSource();
        EXPECT_EQ(answers.shown.size(), 1); // Save's own question only
    }
    ASSERT_TRUE(closedDuringSave);
    EXPECT_FALSE(w->Modified());
    {
        testenv::MessageRecorder answers(MsgAnswer::No);
        EXPECT_TRUE(waitFor([&] { return !w->isVisible(); }, 60000));
        EXPECT_TRUE(answers.shown.isEmpty());
    }
    EXPECT_TRUE(tempEntries().isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().at(0), 'Q');
}

TEST_F(Editor, BadPathsGiveTheErrorAndNoFile)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QProcess::execute(QStringLiteral("mkfifo"), {fifo});
    // A folder is the system's own error; a pipe or a device is no error of the
    // system's, so no number is shown beside it.
    // The box names the file the user gave, then the reason.
    const struct {
        QString path;
        QString title;
        QString reason;
    } rows[] = {
        {dir.path(), QStringLiteral("Error %1").arg(EISDIR), QString::fromLocal8Bit(std::strerror(EISDIR))},
        {fifo, QStringLiteral("Error"), QStringLiteral("Not a regular file")},
        {QStringLiteral("/dev/zero"), QStringLiteral("Error"), QStringLiteral("Not a regular file")},
    };
    for (const auto& [path, title, reason] : rows) {
        SCOPED_TRACE(path.toStdString());
        testenv::MessageRecorder answers(MsgAnswer::Ok);
        start(QStringLiteral("\"") + path + QStringLiteral("\""));
        ASSERT_TRUE(waitFor([&] { return !answers.shown.isEmpty() && !w->isCopying(); }));
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].title, title);
        const QString text = answers.shown[0].text;
        EXPECT_TRUE(text.startsWith(QLatin1Char('"') + path + QLatin1Char('"'))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(reason)) << text.toStdString();
        EXPECT_EQ(answers.shown[0].icon, platform::MsgIcon::Information);
        EXPECT_FALSE(w->FileLoaded());
        EXPECT_EQ(w->FileSize(), 0);
        EXPECT_EQ(info(4), QStringLiteral("0 of 0 "));
        EXPECT_EQ(info(5), QStringLiteral("0 Bytes"));
        EXPECT_FALSE(child(QStringLiteral("HexPane"))->isEnabled());
        w->close();
        w.reset();
    }
}

// A file of /proc that waits for something to happen before it gives a byte (the
// kernel's log once its lines are taken): the window opens it as the empty file the
// system says it is, goes on answering and closes.
TEST_F(Editor, AFileOfTheSystemThatWaitsLeavesTheWindowAnswering)
{
    if (const QString why = testenv::WaitingKernelLog::waits(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString log = testenv::WaitingKernelLog::path();
    testenv::MessageRecorder answers(MsgAnswer::Ok);
    bool loaded = false;
    bool turned = false;
    bool closed = false;
    testenv::WaitingKernelLog::endsWithin("open the kernel's log, then close", [&] {
        start(QStringLiteral("\"") + log + QStringLiteral("\""));
        loaded = waitFor([&] { return w->FileLoaded() && !w->isCopying(); });
        turned = testenv::eventLoopTurns();
        closed = w->close();
    });
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(turned);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->FileSize(), 0);
    EXPECT_TRUE(answers.shown.isEmpty()) << answers.shown[0].text.toStdString();
    w.reset();
}

TEST_F(Editor, PagesThroughA650ByteFile)
{
    open(file(QStringLiteral("p.bin"), counting(650)));
    auto* down = child<QPushButton>(QStringLiteral("Command5"));
    down->click();
    EXPECT_EQ(w->PageStart(), 321);
    EXPECT_EQ(info(4), QStringLiteral("2  of  3"));
    down->click();
    EXPECT_EQ(w->PageStart(), 641);
    EXPECT_EQ(info(4), QStringLiteral("3  of  3"));
    EXPECT_EQ(w->grid1().Rows(), 2);
    down->click();
    child<QPushButton>(QStringLiteral("Command6"))->click();
    EXPECT_EQ(w->PageStart(), 641);
    child<QPushButton>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(w->PageStart(), 1);
    // Ctrl+End in the pane: the last page with its last byte selected.
    QWidget* pane = child(QStringLiteral("HexPane"));
    ASSERT_TRUE(focusOn(pane));
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w->PageStart(), 337);
    EXPECT_EQ(info(3), QStringLiteral("649"));
    EXPECT_EQ(info(2), QStringLiteral("289"));
    // Offsets in hexadecimal, and back.
    auto* radix = child<QLabel>(QStringLiteral("lblSelect"));
    QTest::mouseClick(radix, Qt::LeftButton);
    EXPECT_EQ(radix->text(), QStringLiteral("OFFSET > HEX"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label2(10)"))->text(), QStringLiteral("0A"));
    QTest::mouseClick(radix, Qt::LeftButton);
    EXPECT_EQ(radix->text(), QStringLiteral("OFFSET > DEC"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label2(10)"))->text(), QStringLiteral("10"));
}

// The offset caption the user clicks to switch the radix reads whole either way,
// clear of the column numbers beside it.
TEST_F(Editor, TheOffsetCaptionReadsWholeInEitherRadix)
{
    open(file(QStringLiteral("small.bin"), QByteArray(100, 'a')));
    auto* radix = child<QLabel>(QStringLiteral("lblSelect"));
    for (const char* shown : {"OFFSET > DEC", "OFFSET > HEX"}) {
        SCOPED_TRACE(shown);
        ASSERT_EQ(radix->text(), QLatin1String(shown));
        testenv::expectCaptionReadable(radix);
        EXPECT_LE(radix->geometry().right(), child<QLabel>(QStringLiteral("Label2(0)"))->geometry().left());
        QTest::mouseClick(radix, Qt::LeftButton);
    }
}

TEST_F(Editor, UndoRestoresBytesAndMarksTheFileChanged)
{
    open(file(QStringLiteral("u.bin"), counting(1000)));
    type(QStringLiteral("TextPane"), QStringLiteral("Hi"));
    EXPECT_EQ(byteAt(1), 'H');
    EXPECT_EQ(byteAt(2), 'i');
    {
        testenv::MessageRecorder answers(MsgAnswer::Yes);
        w->SaveToSource();
    }
    EXPECT_FALSE(w->Modified());
    child<QPushButton>(QStringLiteral("Command5"))->click(); // another page
    action(QStringLiteral("Sm2(0)"))->trigger();
    EXPECT_EQ(w->PageStart(), 1); // the page of the write shows again
    EXPECT_EQ(byteAt(2), 1);
    EXPECT_TRUE(w->Modified()); // an undo after a save is a change to save
    action(QStringLiteral("Sm2(0)"))->trigger();
    EXPECT_EQ(byteAt(1), 0);
    action(QStringLiteral("Sm2(0)"))->trigger(); // nothing left
    EXPECT_EQ(byteAt(1), 0);
    // Paste Special writes characters by the table; one without a byte writes nothing.
    child<QLineEdit>(QStringLiteral("txtPasteSpecial"))->setText(QString::fromUtf8("A\u03A9\u20AC"));
    child<QPushButton>(QStringLiteral("cmdPasteSpecial"))->click();
    EXPECT_EQ(byteAt(1), 'A');
    EXPECT_EQ(byteAt(2), 0x80);
    EXPECT_EQ(byteAt(3), 2);
}

// An undo that moves off a half-typed byte completes that byte; the completion is
// itself a write the next undo takes back, and the record undone is the one dropped.
TEST_F(Editor, UndoOffAHalfTypedByteKeepsItsRecord)
{
    open(file(QStringLiteral("h.bin"), counting(100)));
    type(QStringLiteral("HexPane"), QStringLiteral("41"));
    QTest::keyClick(child(QStringLiteral("HexPane")), Qt::Key_Right);
    type(QStringLiteral("HexPane"), QStringLiteral("7"));
    EXPECT_EQ(byteAt(2), 1); // not written yet
    QAction* undo = action(QStringLiteral("Sm2(0)"));
    undo->trigger();
    EXPECT_EQ(byteAt(1), 0);
    EXPECT_EQ(byteAt(2), 7); // completed as the selection left it
    undo->trigger();
    EXPECT_EQ(byteAt(2), 1);
    EXPECT_EQ(byteAt(1), 0);
}

TEST_F(Editor, CopyAndPasteOneByte)
{
    open(file(QStringLiteral("c.bin"), QByteArray("A\nxyz")));
    ASSERT_TRUE(focusOn(child(QStringLiteral("HexPane"))));
    action(QStringLiteral("mnuEditCopy"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("41"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("Clipboard1"))->text(), QStringLiteral("41"));
    w->grid1().SelectCell(0, 3);
    action(QStringLiteral("mnuEditPaste"))->trigger();
    EXPECT_EQ(byteAt(4), 'A');
    EXPECT_EQ(w->grid1().Col(), 3);
    ASSERT_TRUE(focusOn(child(QStringLiteral("TextPane"))));
    w->grid2().SelectCell(0, 1);
    action(QStringLiteral("mnuEditCopy"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\n"));
}

TEST_F(Editor, FindHexTidiesTheFieldAndF3Repeats)
{
    QByteArray bytes(2000, 'x');
    bytes[100] = char(0xAB);
    bytes[101] = char(0xC0);
    bytes[1500] = char(0xAB);
    bytes[1501] = char(0xC0);
    open(file(QStringLiteral("f.bin"), bytes));
    onDialog<frmFindHex>([](frmFindHex* d) {
        QLineEdit* t = d->searchField();
        QTest::keyClicks(t, QStringLiteral("a-b c"));
        EXPECT_EQ(t->text(), QStringLiteral("ABC"));
        QTest::keyClick(t, Qt::Key_Return);
        EXPECT_EQ(t->text(), QStringLiteral("AB C0 "));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    action(QStringLiteral("Sm2(3)"))->trigger();
    EXPECT_EQ(w->PageStart(), 97);
    EXPECT_EQ(w->grid1().Col(), 4);
    EXPECT_TRUE(w->search().RepeatSearch);
    QWidget* pane = child(QStringLiteral("HexPane"));
    ASSERT_TRUE(focusOn(pane));
    QTest::keyClick(pane, Qt::Key_F3);
    EXPECT_EQ(w->PageStart(), 1489);
    EXPECT_EQ(w->grid1().Col(), 12);
    {
        testenv::MessageRecorder answers(MsgAnswer::Ok);
        QTest::keyClick(pane, Qt::Key_F3);
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("Open File "));
    }
}

TEST_F(Editor, ReplaceHexAndReplaceText)
{
    open(file(QStringLiteral("r.bin"), QByteArray("HELLO HELLO hello")));
    onDialog<frmFindReplaceTxt>([](frmFindReplaceTxt* d) {
        d->searchField()->setText(QStringLiteral("HELLO"));
        d->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("HI"));
        d->findChild<QRadioButton*>(QStringLiteral("Option1(0)"))->click(); // insensitive
        {
            testenv::MessageRecorder answers(MsgAnswer::Ok);
            d->cmdReplaceAll_Click();
            ASSERT_EQ(answers.shown.size(), 1);
            EXPECT_EQ(answers.shown[0].text, QStringLiteral("Open File  3 Msgs(2)"));
            EXPECT_EQ(answers.shown[0].title, QStringLiteral("Replace Text"));
        }
        d->cmdClose_Click();
    });
    action(QStringLiteral("Sm2(6)"))->trigger();
    QByteArray now(int(w->FileSize()), '\0');
    w->workingCopy().read(1, now.data(), now.size());
    EXPECT_EQ(now, QByteArray("HILLO HILLO HILLO"));
    EXPECT_TRUE(w->Modified());

    w->grid1().SelectCell(0, 0);
    onDialog<frmFindReplaceHex>([](frmFindReplaceHex* d) {
        d->searchField()->setText(QStringLiteral("4C 4C 4F"));
        auto* with = d->findChild<QLineEdit*>(QStringLiteral("Text2"));
        with->setText(QStringLiteral("21"));
        d->Command1_Click(); // finds the first, arms Replace
        EXPECT_EQ(with->text(), QStringLiteral("21 4C 4F "));
        EXPECT_TRUE(d->armed());
        d->Command5_Click(); // writes over that one, moves on
        d->Command2_Click();
    });
    action(QStringLiteral("Sm2(5)"))->trigger();
    now.fill('\0');
    w->workingCopy().read(1, now.data(), now.size());
    EXPECT_EQ(now, QByteArray("HI!LO HILLO HILLO"));
    EXPECT_EQ(w->PageStart(), 1);
    EXPECT_EQ(w->grid1().Col(), 8);
}

// A replace dialog left open while another file is opened: its armed hit belongs to
// the file before, so Replace writes nothing into the new one.
TEST_F(Editor, AReplaceArmedInOneFileWritesNothingIntoTheNext)
{
    open(file(QStringLiteral("one.bin"), QByteArray("xxABxxxx")));
    auto* d = new frmFindReplaceHex(w.get());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    d->searchField()->setText(QStringLiteral("41 42"));
    d->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("43 44"));
    d->Command1_Click();
    ASSERT_TRUE(d->armed());
    // The same pattern at the same place, but not found in this file yet.
    const QByteArray next("zzABzzzz");
    ASSERT_TRUE(w->OpenSequence(file(QStringLiteral("two.bin"), next)));
    d->Command5_Click(); // only finds it
    EXPECT_EQ(w->grid1().Col(), 2);
    QByteArray now(int(w->FileSize()), '\0');
    w->workingCopy().read(1, now.data(), now.size());
    EXPECT_EQ(now, next);
    EXPECT_FALSE(w->Modified());
    d->Command2_Click();
}

// A longer pattern pasted into the search field after a hit: Replace writes only over
// an occurrence of the pattern it is given, never over the bytes after the old hit.
TEST_F(Editor, ReplaceWritesOnlyOverAnOccurrenceOfTheCurrentPattern)
{
    const QByteArray bytes("ABxxxxxx");
    open(file(QStringLiteral("p.bin"), bytes));
    w->grid1().SelectCell(0, 1);
    onDialog<frmFindReplaceHex>([](frmFindReplaceHex* d) {
        QLineEdit* search = d->searchField();
        search->setText(QStringLiteral("41 42"));
        d->findChild<QRadioButton*>(QStringLiteral("Option1(0)"))->click(); // up
        d->Command1_Click();
        ASSERT_TRUE(d->armed());
        QApplication::clipboard()->setText(QStringLiteral("41 42 43 44 "));
        search->selectAll();
        QTest::keyClick(search, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(search->text(), QStringLiteral("41 42 43 44 "));
        d->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("11 22 33 44 "));
        {
            testenv::MessageRecorder answers(MsgAnswer::Ok);
            d->Command5_Click();
        }
        d->Command2_Click();
    });
    action(QStringLiteral("Sm2(5)"))->trigger();
    QByteArray now(int(w->FileSize()), '\0');
    w->workingCopy().read(1, now.data(), now.size());
    EXPECT_EQ(now, bytes);
}

// Go to Line and Go to Page as shown: every control their rows lay out has the
// height it needs and lies whole inside what holds it (the Dec and Hex choices
// inside their frame), whatever the font makes them need.
TEST(JumpDialogs, ShowEveryLaidOutControlWhole)
{
    frmOffSet offset(nullptr, QStringLiteral("1234"), 99999);
    frmPage page(nullptr, QStringLiteral("Page 1 of 7"), 7);
    for (QDialog* d : std::initializer_list<QDialog*>{&offset, &page}) {
        SCOPED_TRACE(d->objectName().toStdString());
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        int checked = 0;
        for (QWidget* w : d->findChildren<QWidget*>()) {
            QWidget* holder = w->parentWidget();
            if (!w->isVisible() || !holder || !holder->layout() || holder->layout()->indexOf(w) < 0)
                continue;
            ++checked;
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_GE(w->height(), w->minimumSizeHint().height());
            EXPECT_TRUE(holder->rect().contains(w->geometry()))
                << w->geometry().y() << "+" << w->height() << " in " << holder->height();
        }
        EXPECT_GT(checked, 2);
        d->close();
    }
}

TEST_F(Editor, GoToLineAndPageAndBookmarks)
{
    open(file(QStringLiteral("g.bin"), counting(1000)));
    onDialog<frmOffSet>([](frmOffSet* d) {
        auto* t = d->findChild<QLineEdit*>(QStringLiteral("Text1"));
        t->selectAll();
        QTest::keyClicks(t, QStringLiteral("100"));
        d->command1_Click();
    });
    action(QStringLiteral("Sm2(10)"))->trigger();
    EXPECT_EQ(w->PageStart(), 101);
    EXPECT_EQ(info(3), QStringLiteral("100"));
    onDialog<frmOffSet>([](frmOffSet* d) {
        auto* t = d->findChild<QLineEdit*>(QStringLiteral("Text1"));
        t->setText(QStringLiteral("FFFFFFFF"));
        d->findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->setChecked(true);
        d->command1_Click();
    });
    action(QStringLiteral("Sm2(10)"))->trigger();
    EXPECT_EQ(w->PageStart(), 1000); // read unsigned: the last byte
    onDialog<frmPage>([](frmPage* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("4  of  4"));
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("1  -  4"));
        d->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("2"));
        d->command1_Click();
    });
    action(QStringLiteral("Sm2(11)"))->trigger();
    EXPECT_EQ(w->PageStart(), 321);
    onDialog<frmPage>([](frmPage* d) { QTest::keyClick(d, Qt::Key_Escape); });
    action(QStringLiteral("Sm2(11)"))->trigger();
    EXPECT_EQ(w->PageStart(), 321);

    for (int cell : {5, 1, 3}) {
        w->grid1().SelectCell(0, cell);
        action(QStringLiteral("Sm3(0)"))->trigger();
    }
    action(QStringLiteral("Sm3(1)"))->trigger();
    EXPECT_EQ(w->PageStart(), 322);
    action(QStringLiteral("Sm3(1)"))->trigger();
    EXPECT_EQ(w->PageStart(), 326);
    action(QStringLiteral("Sm3(2)"))->trigger();
    action(QStringLiteral("Sm3(2)"))->trigger();
    action(QStringLiteral("Sm3(2)"))->trigger();
    EXPECT_EQ(w->PageStart(), 324);
    action(QStringLiteral("Sm3(3)"))->trigger();
    action(QStringLiteral("Sm3(1)"))->trigger();
    EXPECT_EQ(w->PageStart(), 324);
}

TEST_F(Editor, BlockCopiesTextAndFills)
{
    open(file(QStringLiteral("b.bin"), QByteArray("\x41\x0A\xFF\x00\x00", 5)));
    onDialog<frmBlock>([](frmBlock* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("0 of 5")); // the selected byte is byte 0
        d->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("2"));
        d->findChild<QRadioButton*>(QStringLiteral("Option2(1)"))->setChecked(true);
        d->Command1_Click();
    });
    action(QStringLiteral("Sm2(1)"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("unsigned char data[3] = {\r\n\t0x41, 0x0A, 0xFF\r\n};"));
    EXPECT_FALSE(w->Modified());
    onDialog<frmBlock>([](frmBlock* d) {
        d->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("9"));
        d->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("3"));
        auto* fill = d->findChild<QRadioButton*>(QStringLiteral("Option1(1)"));
        EXPECT_TRUE(fill->isVisibleTo(d)); // the action choice is in sight
        fill->click();
        auto* value = d->findChild<QLineEdit*>(QStringLiteral("Text3"));
        EXPECT_TRUE(value->isEnabled());
        QTest::keyClicks(value, QStringLiteral("7f"));
        EXPECT_EQ(value->text(), QStringLiteral("7F"));
        d->Command1_Click();
    });
    action(QStringLiteral("Sm2(1)"))->trigger();
    EXPECT_EQ(byteAt(3), 0xFF);
    EXPECT_EQ(byteAt(4), 0x7F);
    EXPECT_EQ(byteAt(5), 0x7F);
    EXPECT_EQ(w->FileSize(), 5);
    EXPECT_TRUE(w->Modified()); // a fill is a change to save
    EXPECT_EQ(w->grid1().Value(0, 4), QStringLiteral("7F"));
}

// The page label of a file of eight- and nine-digit page counts (4 GB and 40 GB:
// sparse files, nothing written) shows its page numbers whole, beside its
// neighbours, not over them.
TEST_F(Editor, ThePageLabelShowsLongPageNumbersWhole)
{
    for (const qint64 pages : {qint64(13421773), qint64(123456789)}) {
        SCOPED_TRACE(pages);
        const QString path = dir.filePath(QStringLiteral("huge%1.bin").arg(pages));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(pages * 320));
        }
        open(path);
        w->MoveLastPage();
        for (int i = 0; i < 3; ++i)
            w->MovePreviousPage();
        QLabel* page = child<QLabel>(QStringLiteral("lblInfo(4)"));
        ASSERT_EQ(page->text(), QStringLiteral("%1  of  %2").arg(pages - 3).arg(pages));
        for (const char* name : {"lblInfo(4)", "lblInfo(8)"}) {
            SCOPED_TRACE(name);
            auto* label = child<QLabel>(QString::fromLatin1(name));
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
            // Drawn: a right-aligned text too wide for its label is cut at the left edge.
            const QImage drawn = label->grab().toImage();
            const QRgb background = drawn.pixel(0, 0);
            for (int x = 0; x < 2; ++x)
                for (int y = 0; y < drawn.height(); ++y)
                    ASSERT_EQ(drawn.pixel(x, y), background) << "ink at the left edge, column " << x;
        }
        for (const char* neighbour : {"lblInfo(3)", "lblInfo(8)", "Label1(9)", "Label1(1)"})
            EXPECT_FALSE(page->geometry().intersects(child(QString::fromLatin1(neighbour))->geometry())) << neighbour;
        EXPECT_FALSE(child(QStringLiteral("lblInfo(8)"))
                         ->geometry()
                         .intersects(child(QStringLiteral("Label1(1)"))->geometry()));
        w->close();
        w.reset();
        QFile::remove(path);
    }
}

// A block too large to become clipboard text is reported, not cut short in silence.
TEST_F(Editor, ABlockTooLargeToCopyIsReported)
{
    const QString path = dir.filePath(QStringLiteral("sparse.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(300000000)); // holes: nothing is written
    }
    open(path);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    onDialog<frmBlock>([](frmBlock* d) {
        d->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("299999999"));
        d->Command1_Click();
    });
    {
        testenv::MessageRecorder answers(MsgAnswer::Ok);
        action(QStringLiteral("Sm2(1)"))->trigger();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_TRUE(answers.shown[0].title.startsWith(QLatin1String("Error ")));
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(Editor, ToolsPassTheShownPathAsOneArgument)
{
    QTemporaryDir install;
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    start(QString());
    w->setInstallFolder(install.path());
    {
        testenv::MessageRecorder answers(MsgAnswer::Ok);
        action(QStringLiteral("Sm4(3)"))->trigger();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("Module Not Connected !!! "));
        EXPECT_EQ(answers.shown[0].icon, platform::MsgIcon::Information);
    }
    ASSERT_TRUE(testenv::installRecorder(install.path(), QStringLiteral("Scrivane")));
    action(QStringLiteral("Sm4(3)"))->trigger(); // no file: no argument
    w->close();
    w.reset();
    const QString path = file(QStringLiteral("with space.bin"), "abc");
    open(path);
    w->setInstallFolder(install.path());
    action(QStringLiteral("Sm4(3)"))->trigger();
    const QList<QStringList> starts = testenv::waitForStarts(record, 2);
    qunsetenv("VELMORA_RECORD_FILE");
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0], QStringList());
    EXPECT_EQ(starts[1], QStringList{path});
}

TEST_F(Editor, OpeningAnotherFileAsksFirstAndAnOpenClearsModified)
{
    const QString first = file(QStringLiteral("1.bin"), counting(50));
    const QString second = file(QStringLiteral("2.bin"), counting(60));
    open(first);
    type(QStringLiteral("TextPane"), QStringLiteral("k"));
    EXPECT_TRUE(w->Modified());
    frmEditor::setFileDialogHook([&](bool, const QString&) { return second; });
    {
        testenv::MessageRecorder answers(MsgAnswer::No);
        action(QStringLiteral("sm1(0)"))->trigger();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("\"") + first + QStringLiteral("\"  Save File"));
    }
    EXPECT_EQ(w->SourcePath(), second);
    EXPECT_EQ(w->FileSize(), 60);
    EXPECT_FALSE(w->Modified());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quarn HEX Edit: 2.bin"));
    EXPECT_TRUE(child(QStringLiteral("HexPane"))->isEnabled());
    platform::SettingsStore settings = platform::SettingsStore::user();
    EXPECT_EQ(settings.value(QStringLiteral("Marrowby"), QStringLiteral("General"), QStringLiteral("LastDir")),
              dir.path() + QLatin1Char('/'));
}

TEST_F(Editor, EscapeCancelsAnOpenAndKeepsTheFileBefore)
{
    const QString first = file(QStringLiteral("1.bin"), counting(50));
    const QString big = file(QStringLiteral("big.bin"), counting(4 * 512000));
    open(first);
    QWidget* pane = child(QStringLiteral("HexPane"));
    QTimer::singleShot(0, [pane] { QTest::keyClick(pane, Qt::Key_Escape); });
    EXPECT_FALSE(w->OpenSequence(big));
    EXPECT_EQ(w->SourcePath(), first);
    EXPECT_EQ(w->FileSize(), 50);
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label7"))->text(), first);
    EXPECT_EQ(byteAt(50), 49);
}

TEST_F(Editor, ConverterTableAboutAndProperties)
{
    start(QString());
    onDialog<frmConvert>([](frmConvert* d) {
        auto* dec = d->findChild<QLineEdit*>(QStringLiteral("Text1"));
        EXPECT_TRUE(focusOn(dec));
        QTest::keyClicks(dec, QStringLiteral("25x5"));
        EXPECT_EQ(dec->text(), QStringLiteral("255"));
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Text2"))->text(), QStringLiteral("FF"));
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Text3"))->text(), QStringLiteral("11111111"));
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Text4"))->text(), QStringLiteral("377"));
        auto* hex = d->findChild<QLineEdit*>(QStringLiteral("Text2"));
        EXPECT_TRUE(focusOn(hex));
        hex->selectAll();
        QTest::keyClicks(hex, QStringLiteral("a"));
        EXPECT_EQ(hex->text(), QStringLiteral("A"));
        EXPECT_EQ(dec->text(), QStringLiteral("10"));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    action(QStringLiteral("Sm4(6)"))->trigger();
    onDialog<frmAnsi>([](frmAnsi* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral(" Quarn Web HEX Editor "));
        d->Option1_Click(1);
        EXPECT_EQ(d->windowTitle(), QStringLiteral(" Open File "));
        EXPECT_EQ(frmAnsi::cellText(65), QStringLiteral("41  065  A"));
        EXPECT_EQ(frmAnsi::cellText(0x80), QStringLiteral("80  128  ") + QChar(0x20AC)); // not a Greek letter
        EXPECT_EQ(frmAnsi::cellText(0xE1), QStringLiteral("E1  225  ") + QChar(0xE1));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    action(QStringLiteral("mnuHelpTable"))->trigger();
    action(QStringLiteral("Sm5"))->trigger();
    frmAbout* about = nullptr;
    ASSERT_TRUE(waitFor([&] {
        about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
        return about != nullptr;
    }));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    about->close();
    w->close();
    w.reset();

    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
    open(file(QStringLiteral("prop.bin"), "x"));
    action(QStringLiteral("sm1(5)"))->trigger();
    auto* sheet = w->findChild<QDialog*>(QStringLiteral("FileProperties"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("prop.bin Properties"));
    sheet->close();
}

TEST_F(Editor, ReplaceTextArmsOnItsFirstReplaceAndGoToLineRefusesNonNumbers)
{
    open(file(QStringLiteral("t.bin"), QByteArray("ab ab ab")));
    onDialog<frmFindReplaceTxt>([](frmFindReplaceTxt* d) {
        d->searchField()->setText(QStringLiteral("ab"));
        d->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("XY"));
        d->findChild<QRadioButton*>(QStringLiteral("Option2(1)"))->click(); // Down
        d->cmdFind_Click();  // finds the second "ab" (the search starts after the cursor)
        EXPECT_FALSE(d->armed());
        d->cmdReplace_Click(); // not armed: only moves on, and arms
        EXPECT_TRUE(d->armed());
        d->cmdReplace_Click(); // writes over the hit it armed on, then finds none
        d->cmdClose_Click();
    });
    {
        testenv::MessageRecorder answers(MsgAnswer::Ok);
        action(QStringLiteral("Sm2(6)"))->trigger();
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("Open File "));
    }
    QByteArray now(8, '\0');
    w->workingCopy().read(1, now.data(), 8);
    EXPECT_EQ(now, QByteArray("ab ab XY"));

    onDialog<frmOffSet>([](frmOffSet* d) {
        auto* t = d->findChild<QLineEdit*>(QStringLiteral("Text1"));
        t->setText(QStringLiteral("1F"));
        {
            testenv::MessageRecorder answers(MsgAnswer::Ok);
            d->command1_Click(); // Dec: not a number, the dialog stays
            ASSERT_EQ(answers.shown.size(), 1);
            EXPECT_EQ(answers.shown[0].text, QStringLiteral("Quarn Web HEX Editor "));
        }
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(t->text(), QStringLiteral("1F"));
        d->findChild<QPushButton*>(QStringLiteral("UpDown1Down"))->click();
        EXPECT_EQ(t->text(), QStringLiteral("6")); // 1 + 16, at most size - 2
        d->findChild<QPushButton*>(QStringLiteral("UpDown1Up"))->click();
        EXPECT_EQ(t->text(), QStringLiteral("0"));
        d->Command2_Click();
    });
    action(QStringLiteral("Sm2(10)"))->trigger();
    EXPECT_EQ(w->PageStart(), 1);
}

// A byte the working copy refuses (its temporary folder full, or past the file-size
// limit) is reported with the system's reason; the panes go on showing the byte the
// copy holds, and nothing counts as changed.
TEST_F(Editor, AWriteTheWorkingCopyRefusesIsReportedAndNotShown)
{
    for (const bool fullFolder : {true, false}) {
        SCOPED_TRACE(fullFolder ? "full temporary folder" : "file-size limit");
        std::unique_ptr<SmallTmpfs> disk;
        if (fullFolder) {
            disk = std::make_unique<SmallTmpfs>(temp.path());
            if (!disk->mounted()) {
                std::printf("[   NOTE   ] no tmpfs can be mounted here: the full-folder row is left out\n");
                continue;
            }
        }
        // 64 KiB of zeros without data blocks: a write into it needs new space.
        const QString path = dir.filePath(QStringLiteral("zeros.bin"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(65536));
        }
        open(path);
        QWidget* hex = child(QStringLiteral("HexPane"));
        ASSERT_TRUE(focusOn(hex));
        w->grid1().SelectCell(10, 0); // position 161
        const QImage before = hex->grab().toImage();
        const int expected = fullFolder ? ENOSPC : EFBIG;
        {
            std::unique_ptr<SizeLimit> limit;
            if (fullFolder)
                ASSERT_TRUE(disk->fill());
            else
                limit = std::make_unique<SizeLimit>(100);
            testenv::MessageRecorder answers(MsgAnswer::Ok);
            QTest::keyClicks(hex, QStringLiteral("41"));
            ASSERT_EQ(answers.shown.size(), 1);
            EXPECT_EQ(answers.shown[0].title, QStringLiteral("Error %1").arg(expected));
            EXPECT_EQ(answers.shown[0].text, QString::fromLocal8Bit(std::strerror(expected)));
            EXPECT_EQ(answers.shown[0].icon, platform::MsgIcon::Information);
        }
        EXPECT_EQ(byteAt(161), 0);
        EXPECT_EQ(w->grid1().Value(10, 0), QStringLiteral("00"));
        EXPECT_EQ(w->grid2().Value(10, 0), QStringLiteral("."));
        EXPECT_EQ(hex->grab().toImage(), before);
        EXPECT_FALSE(w->Modified());
        action(QStringLiteral("Sm2(0)"))->trigger(); // nothing was written, so nothing to undo
        EXPECT_EQ(byteAt(161), 0);
        EXPECT_EQ(w->grid1().Value(10, 0), QStringLiteral("00"));
        w->close();
        w.reset();
    }
}

// The working copy has no name in the temporary folder, so even an editor killed
// outright leaves nothing there.
TEST_F(Editor, AKilledEditorLeavesNothingInTheTemporaryFolder)
{
    const QString path = file(QStringLiteral("big.bin"), counting(3 * 512000));
    // The program's own runtime folder, owner-only as Qt wants it, so that it does not
    // make one in the temporary folder.
    QDir(dir.path()).mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // TMPDIR: this test's folder
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VELMORA_BIN_DIR "/Tamboret"), {path});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString fds = QStringLiteral("/proc/%1/fd").arg(program.processId());
    const QByteArray folder = QFile::encodeName(temp.path()) + '/';
    const auto holdsWorkingCopy = [&] {
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target,
                                         sizeof target);
            if (n > 0 && QByteArray(target, int(n)).startsWith(folder))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitFor(holdsWorkingCopy, 20000));
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(QLatin1Char(' ')).toStdString();
}

// A notch of the wheel over either pane moves the page three rows, as three clicks
// on Line Down or Line Up do, and stops where they stop.
TEST_F(Editor, TheWheelMovesThePageThreeRowsANotch)
{
    open(file(QStringLiteral("w.bin"), counting(2000)));
    QWidget* hex = child(QStringLiteral("HexPane"));
    for (int i = 0; i < 3; ++i)
        child<QPushButton>(QStringLiteral("Command6"))->click();
    ASSERT_EQ(w->PageStart(), 49);
    const QImage threeLinesDown = hex->grab().toImage();
    w->MoveFirstPage();

    const auto wheel = [&](const QString& pane, int delta) {
        QWidget* target = child(pane);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    struct Row {
        const char* what;
        const char* pane;
        QList<int> deltas;
        qint64 to;
    };
    const Row rows[] = {
        {"one notch down", "HexPane", {-120}, 49},
        {"two notches down", "TextPane", {-240}, 145},
        {"one notch up", "HexPane", {120}, 97},
        {"up past the top", "TextPane", {360}, 1},
        {"two half notches", "HexPane", {-60, -60}, 49},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const int d : r.deltas)
            wheel(QString::fromLatin1(r.pane), d);
        EXPECT_EQ(w->PageStart(), r.to);
        EXPECT_EQ(w->grid1().Value(0, 0), hexview::PageMath::byteToHex(int((r.to - 1) % 251)));
    }
    w->MoveFirstPage();
    wheel(QStringLiteral("HexPane"), -120);
    EXPECT_EQ(hex->grab().toImage(), threeLinesDown);
    w->MoveLastPage();
    const qint64 last = w->PageStart();
    wheel(QStringLiteral("HexPane"), -120); // Line Down does nothing on the last page
    EXPECT_EQ(w->PageStart(), last);
}

// An open that fails part way (another program shortens the file while it is
// copied, the file-size limit, a full working-copy folder) leaves the window with no
// file: nothing shown as loaded, Save and Save As off, and neither command, however
// it is reached, writes the empty working copy over the file.
TEST_F(Editor, AFailedOpenLeavesNoFileThatCanBeSavedOverTheFile)
{
    enum class Way { Shortened, TooLarge, FullFolder };
    const struct {
        const char* what;
        Way way;
        qint64 size;
    } rows[] = {
        // Past the first span of chunks, so the other program's truncate lands mid-copy.
        {"shortened by another program while copied", Way::Shortened, 80 * 512000},
        {"file-size limit", Way::TooLarge, 3 * 512000},
        {"full working-copy folder", Way::FullFolder, 3 * 512000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = file(QStringLiteral("f.bin"), counting(row.size));
        std::unique_ptr<SmallTmpfs> disk;
        if (row.way == Way::FullFolder) {
            disk = std::make_unique<SmallTmpfs>(temp.path());
            if (!disk->mounted()) {
                std::printf("[   NOTE   ] no tmpfs can be mounted here: the full-folder row is left out\n");
                continue;
            }
            ASSERT_TRUE(disk->fill());
        }
        start(QString());
        bool shortened = false;
        if (row.way == Way::Shortened) {
            // The other program runs once the copy is under way and before it ends.
            std::function<void()> shorten = [&] {
                if (!w->isCopying()) {
                    QTimer::singleShot(1, w.get(), shorten);
                    return;
                }
                shortened = testenv::changeByAnotherProgram(path, QStringLiteral("truncate -s 512000 \"$1\""));
            };
            QTimer::singleShot(0, w.get(), shorten);
        }
        {
            std::unique_ptr<SizeLimit> limit;
            if (row.way == Way::TooLarge)
                limit = std::make_unique<SizeLimit>(600000);
            testenv::MessageRecorder answers(MsgAnswer::Ok);
            w->OpenSequence(path);
            ASSERT_EQ(answers.shown.size(), 1);
            EXPECT_TRUE(answers.shown[0].title.startsWith(QStringLiteral("Error")));
        }
        if (row.way == Way::Shortened) {
            ASSERT_TRUE(shortened);
        }
        const QString kept = dir.filePath(QStringLiteral("kept.bin"));
        QFile::remove(kept);
        ASSERT_TRUE(QFile::copy(path, kept));

        EXPECT_FALSE(w->FileLoaded());
        EXPECT_EQ(child<QLabel>(QStringLiteral("Label7"))->text(), QString());
        for (const char* name : {"sm1(1)", "sm1(2)", "Save", "SaveAs"})
            EXPECT_FALSE(action(QString::fromLatin1(name))->isEnabled()) << name;
        EXPECT_FALSE(child(QStringLiteral("HexPane"))->isEnabled());
        // Save As by its slot, as a shortcut or another window would reach it: the
        // dialog is not even shown, and the file keeps its bytes.
        bool asked = false;
        frmEditor::setFileDialogHook([&](bool, const QString& proposed) {
            asked = true;
            return proposed.isEmpty() ? path : proposed;
        });
        {
            testenv::MessageRecorder answers(MsgAnswer::Yes);
            w->SaveFileAs();
            w->SaveToSource();
        }
        EXPECT_FALSE(asked);
        EXPECT_TRUE(sameBytes(path, kept));
        EXPECT_EQ(QFileInfo(path).size(), QFileInfo(kept).size());
        frmEditor::setFileDialogHook({});
        w->close();
        w.reset();
    }
}

namespace {

// Polls for the progress box of long work while it runs; `act` is given it once.
void onProgressBox(bool& seen, const std::function<void(QProgressDialog*)>& act,
                   QDeadlineTimer deadline = QDeadlineTimer(60000))
{
    QTimer::singleShot(5, [&seen, act, deadline] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = top->findChild<QProgressDialog*>(QStringLiteral("LongWork"));
            if (!box)
                box = qobject_cast<QProgressDialog*>(top);
            if (box && box->objectName() == QLatin1String("LongWork") && box->isVisible()) {
                seen = true;
                act(box);
                return;
            }
        }
        if (!deadline.hasExpired())
            onProgressBox(seen, act, deadline);
    });
}

// Cancel as the user clicks it.
void clickCancel(QProgressDialog* box)
{
    for (QPushButton* b : box->findChildren<QPushButton*>()) {
        if (b->text() == QLatin1String("Cancel")) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "the progress box has no Cancel";
}

qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

// Replace All over a big file: a progress box with Cancel stands over the window
// while it runs, and Cancel stops it with every occurrence before the stop replaced
// and none after; nothing is written to the file itself.
TEST_F(Editor, ReplaceAllOverABigFileShowsProgressAndCancels)
{
    constexpr int kStride = 4096;
    constexpr int kBlocks = 48 * 1024; // 192 MiB, an occurrence in every block
    QByteArray block = counting(kStride);
    block.replace(100, 6, "NEEDLE");
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < kBlocks; ++i)
            ASSERT_EQ(f.write(block), kStride);
    }
    const QString kept = dir.filePath(QStringLiteral("kept.bin"));
    ASSERT_TRUE(QFile::copy(path, kept));
    open(path);
    bool seen = false;
    qint64 count = -1;
    onDialog<frmFindReplaceTxt>([&](frmFindReplaceTxt* d) {
        d->searchField()->setText(QStringLiteral("NEEDLE"));
        d->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("PLANTS"));
        d->findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->click(); // exact
        onProgressBox(seen, [](QProgressDialog* box) { clickCancel(box); });
        testenv::MessageRecorder answers(MsgAnswer::Ok);
        d->cmdReplaceAll_Click();
        if (!answers.shown.isEmpty())
            count = QRegularExpression(QStringLiteral("\\d+")).match(answers.shown[0].text).captured(0).toLongLong();
        else
            count = 0;
        d->cmdClose_Click();
    });
    action(QStringLiteral("Sm2(6)"))->trigger();
    EXPECT_TRUE(seen) << "no progress box while Replace All ran: the window was held";
    // Replaced from the start up to where Cancel stopped it, nothing after.
    qint64 replaced = 0;
    bool stopped = false;
    for (qint64 i = 0; i < kBlocks; ++i) {
        QByteArray here(6, '\0');
        ASSERT_EQ(w->workingCopy().read(i * kStride + 101, here.data(), 6), 6);
        if (here == "PLANTS") {
            ASSERT_FALSE(stopped) << "an occurrence replaced after one left at block " << i;
            ++replaced;
        } else {
            ASSERT_EQ(here, QByteArray("NEEDLE"));
            stopped = true;
        }
    }
    EXPECT_EQ(count, replaced);
    EXPECT_EQ(w->Modified(), replaced > 0);
    EXPECT_TRUE(sameBytes(path, kept));
}

// A big block to the clipboard: a progress box while its text is made, the text
// byte for byte what `od` makes of the block, and no more memory than the text
// itself with some room; Cancel leaves the clipboard as it was.
TEST_F(Editor, ABigBlockCopiesWithProgressCancelAndTheMemoryOfItsTextAlone)
{
    constexpr qint64 kSize = 32 * 1024 * 1024;
    const QString path = dir.filePath(QStringLiteral("block.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray chunk = counting(1 << 20);
        for (qint64 i = 0; i < kSize / chunk.size(); ++i)
            ASSERT_EQ(f.write(chunk), chunk.size());
    }
    open(path);
    const auto copyAll = [&](bool cancel) {
        bool seen = false;
        onDialog<frmBlock>([&](frmBlock* d) {
            d->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("0"));
            d->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QString::number(kSize - 1));
            onProgressBox(seen, [cancel](QProgressDialog* box) {
                if (cancel)
                    clickCancel(box);
            });
            d->Command1_Click();
        });
        action(QStringLiteral("Sm2(1)"))->trigger();
        return seen;
    };
    QApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_TRUE(copyAll(true)) << "no progress box while the block was copied";
    EXPECT_TRUE(QApplication::clipboard()->text() == QStringLiteral("before"));

    // The peak is counted from here.
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        ASSERT_TRUE(refs.open(QIODevice::WriteOnly));
        refs.write("5");
    }
    const qint64 before = peakResidentKb();
    EXPECT_TRUE(copyAll(false));
    const qint64 peak = peakResidentKb();
    const QByteArray text = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
    const qint64 textKb = text.size() / 1024;
    EXPECT_LT(peak - before, textKb + textKb / 4 + 32 * 1024) << "text " << textKb << " KiB";

    const QString copied = dir.filePath(QStringLiteral("copied.txt"));
    {
        QFile f(copied);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }
    const QString expected = dir.filePath(QStringLiteral("expected.txt"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sh"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("od -An -v -tx1 -w16 \"$1\" | tr a-f A-F | sed 's/^ //; s/$/ \\r/' > \"$2\""),
                                 QStringLiteral("sh"), path, expected}),
              0);
    EXPECT_TRUE(sameBytes(copied, expected));
}
