#include "imaging/cdibsection.h"
#include "picture/editorcanvas.h"
#include "picture/form1.h"
#include "picture/frmresize.h"
#include "picture/pagebinding.h"
#include "imaging/minteljpeglibrary.h"
#include "picture/picturehost.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"

#include "tests/picture/bigpictures.h"
#include "tests/picture/cutpictures.h"
#include "tests/picture/editorfakes.h"
#include "tests/imaging/picture_testutil.h"
#include "tests/support/captions.h"
#include "tests/support/cmpfiles.h"
#include "tests/support/coarseclockdisk.h"
#include "tests/support/otherprogram.h"
#include "tests/support/recording.h"
#include "tests/support/slowdown.h"
#include "tests/support/smalldisk.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/support/watcher.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

using namespace picture;
using platform::FileWriter::UsersName;

namespace {

QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether two pictures are alike pixel for pixel; else how they differ.
testing::AssertionResult samePicture(const QImage& seen, const QImage& expected)
{
    const QImage a = seen.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return testing::AssertionFailure() << "size " << a.width() << "x" << a.height() << ", expected "
                                           << b.width() << "x" << b.height();
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += a.pixel(x, y) != b.pixel(x, y);
    if (differ == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << differ << " pixels differ";
}

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        testenv::isolate(home.path());
        QDir().mkpath(platform::Folders::suitePath("Temp"));
        QDir().mkpath(platform::Folders::suitePath("Database/Gallery"));
        ASSERT_TRUE(EditorCanvas::writeBitmap(solid(400, 300, qRgb(0, 0, 255)), UsersName(temp("default.bmp"))));
    }
    void TearDown() override
    {
        if (form) {
            form->hide();
            delete form;
        }
    }
    Form1& open()
    {
        form = new Form1(host, dialogs);
        form->show();
        return *form;
    }
    static QString temp(const QString& name) { return platform::Folders::suitePath("Temp/" + name); }
    // A file of the window's own undo folder.
    QString undo(const QString& name) const { return QDir(form->undoFolder()).filePath(name); }
    template <typename T> T* child(const char* name) { return form->findChild<T*>(QString::fromLatin1(name)); }
    void trigger(const char* name)
    {
        QAction* action = child<QAction>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    // One pen stroke from (x, 10) to (x, 60).
    void stroke(int x)
    {
        form->Picture1_MouseDown(1, Qt::NoModifier, {x, 10});
        form->Picture1_MouseMove(Qt::LeftButton, Qt::NoModifier, {x, 60});
        form->Picture1_MouseUp(1, Qt::NoModifier, {x, 60});
    }
    // A window on a file of `picture` (its path returned; empty when it cannot be
    // opened), with one pen stroke on it.
    QString openAndStroke(const QImage& picture)
    {
        open();
        const QString bmp = home.filePath("small.bmp");
        if (!EditorCanvas::writeBitmap(picture, UsersName(bmp)) || !form->openPicture(bmp))
            return {};
        form->Toolbar1_ButtonClick("k1");
        stroke(20);
        return bmp;
    }
    // The text tool's box dragged from `from` to `to`, `text` typed in it; null when no
    // box shows.
    QLineEdit* type(QPoint from, QPoint to, const char* text)
    {
        form->Toolbar1_ButtonClick("k12");
        form->Picture1_MouseDown(1, Qt::NoModifier, from);
        form->Picture1_MouseMove(Qt::LeftButton, Qt::NoModifier, to);
        form->Picture1_MouseUp(1, Qt::NoModifier, to);
        auto* box = child<QLineEdit>("Text1");
        if (!box || !box->isVisible())
            return nullptr;
        QTest::keyClicks(box, text);
        return box;
    }

    QTemporaryDir home;
    FakeHost host;
    FakeDialogs dialogs;
    Form1* form = nullptr;
};

} // namespace

TEST_F(EditorWindow, OpensOnTheHandOverFileWithoutAnUndoPicture)
{
    Form1& f = open();
    EXPECT_EQ(f.windowTitle(), temp("default.bmp"));
    EXPECT_EQ(f.canvas().size(), QSize(400, 300));
    EXPECT_EQ(f.undo().counter(), 0);
    EXPECT_FALSE(QFile::exists(undo("Undo1.bmp")));
    // No backups are left from before the window: nothing for a ghost to bring back.
    EXPECT_FALSE(child<QAction>("mnuEditGhost")->isVisible());
    auto* combo = child<QComboBox>("Combo1");
    ASSERT_EQ(combo->count(), 7);
    EXPECT_EQ(combo->itemText(6), "Save as web page HTML document");
    EXPECT_EQ(combo->currentIndex(), -1);
}

TEST_F(EditorWindow, StrokesWriteUndoPicturesAndUndoStepsBack)
{
    Form1& f = open();
    f.Toolbar1_ButtonClick("k1");
    EXPECT_EQ(f.toolCode(), ToolPen);
    for (int x : {20, 40, 60})
        stroke(x);
    EXPECT_EQ(f.undo().counter(), 3);
    ASSERT_TRUE(f.waitForWrites(20000));
    for (int n : {1, 2, 3})
        EXPECT_TRUE(QFile::exists(undo(QStringLiteral("Undo%1.bmp").arg(n))));
    const QImage third = EditorCanvas::readPicture(undo("Undo3.bmp"));
    EXPECT_NE(third.pixel(60, 30), qRgb(0, 0, 255));
    EXPECT_EQ(EditorCanvas::readPicture(undo("Undo1.bmp")).pixel(60, 30), qRgb(0, 0, 255));
    EXPECT_FALSE(child<QAction>("mnuEditGhost")->isVisible());
    EXPECT_EQ(child<QAction>("undoSub3")->text(), "Backup 3");

    trigger("mnuEditUndo");
    trigger("mnuEditUndo");
    EXPECT_EQ(f.undo().counter(), 1);
    EXPECT_EQ(f.canvas().working().pixel(40, 30), qRgb(0, 0, 255)); // Undo1 holds only the first stroke
    EXPECT_NE(f.canvas().working().pixel(20, 30), qRgb(0, 0, 255));
    trigger("mnuEditUndo"); // restores the picture file, makes no backup
    EXPECT_EQ(f.undo().counter(), 0);
    EXPECT_EQ(f.canvas().working().pixel(20, 30), qRgb(0, 0, 255));
    trigger("mnuEditUndo");
    EXPECT_EQ(f.undo().counter(), 0);
    // The list still loads the undone backup.
    trigger("undoSub3");
    EXPECT_NE(f.canvas().working().pixel(60, 30), qRgb(0, 0, 255));
    EXPECT_EQ(f.undo().counter(), 0);
}

// Undo pictures that the disk had no room for: the user is told why, once, and Undo
// never brings back an older picture left under the same number (a step the user had
// undone), nor lists a backup that is not on the disk.
TEST_F(EditorWindow, AnUndoPictureTheDiskCouldNotTakeIsSaidAndNeverStandsInForItsStep)
{
    testenv::SmallDisk disk(home.path(), 4096);
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk needs root";
    testenv::isolate(disk.filePath(QStringLiteral("home")));
    QDir().mkpath(platform::Folders::suitePath("Temp"));
    ASSERT_TRUE(EditorCanvas::writeBitmap(solid(400, 300, qRgb(0, 0, 255)), UsersName(temp("default.bmp"))));
    Form1& f = open();
    f.Toolbar1_ButtonClick("k1");
    for (int x : {20, 40, 60})
        stroke(x);
    ASSERT_TRUE(f.waitForWrites(20000));
    trigger("mnuEditUndo");
    trigger("mnuEditUndo");
    ASSERT_EQ(f.undo().counter(), 1);
    ASSERT_EQ(f.canvas().working().pixel(40, 30), qRgb(0, 0, 255));

    // Full for each of the next two backups (the older picture a failure removes
    // frees room of its own).
    testenv::MessageRecorder messages;
    for (int x : {100, 140}) {
        disk.fill();
        stroke(x);
        ASSERT_TRUE(f.waitForWrites(20000));
    }
    // Neither unwritten backup is offered in the list, once the writer's word is in.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !child<QAction>("undoSub2")->isVisible() && !child<QAction>("undoSub3")->isVisible(); }, 60000));
    EXPECT_TRUE(child<QAction>("undoSub1")->isVisible());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << messages.shown[0].text.toStdString();

    // One step back: the stroke the user undid before does not come back.
    trigger("mnuEditUndo");
    EXPECT_EQ(f.canvas().working().pixel(40, 30), qRgb(0, 0, 255));
    EXPECT_EQ(f.canvas().working().pixel(60, 30), qRgb(0, 0, 255));
    trigger("undoSub3");
    EXPECT_EQ(f.canvas().working().pixel(60, 30), qRgb(0, 0, 255));
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(EditorWindow, UndoPicturesAreCompressedAndCappedOldestFirst)
{
    // A plain picture whose uncompressed backups would take 2.9 MB each.
    ASSERT_TRUE(EditorCanvas::writeBitmap(solid(1200, 800, qRgb(255, 255, 255)), UsersName(temp("default.bmp"))));
    Form1& f = open();
    f.Toolbar1_ButtonClick("k1");
    stroke(20);
    ASSERT_TRUE(f.waitForWrites(20000));
    const QImage first = f.canvas().working().copy();
    EXPECT_EQ(EditorCanvas::readPicture(undo("Undo1.bmp")), first);
    const qint64 one = QFileInfo(undo("Undo1.bmp")).size();
    EXPECT_LT(one, 1200 * 800 * 3 / 20);

    // Room for three: each new backup removes the oldest, and the user is told once.
    testenv::MessageRecorder messages;
    f.setUndoCap(3 * one + one / 2);
    for (int x = 30; x <= 70; x += 10) {
        stroke(x);
        ASSERT_TRUE(f.waitForWrites(20000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.isEmpty(); }, 60000));
    EXPECT_FALSE(QFile::exists(undo("Undo1.bmp")));
    EXPECT_FALSE(QFile::exists(undo("Undo2.bmp")));
    EXPECT_FALSE(QFile::exists(undo("Undo3.bmp")));
    for (const char* kept : {"Undo4.bmp", "Undo5.bmp", "Undo6.bmp"})
        EXPECT_TRUE(QFile::exists(undo(kept))) << kept;
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains("Undo1.bmp"));
    // The kept backups still undo: two steps back is the picture of backup 4.
    const QImage fourth = EditorCanvas::readPicture(undo("Undo4.bmp"));
    trigger("mnuEditUndo");
    trigger("mnuEditUndo");
    EXPECT_EQ(f.canvas().working(), fourth);
}

TEST_F(EditorWindow, AnUndoRightAfterAStrokeFindsItsBackup)
{
    Form1& f = open();
    f.Toolbar1_ButtonClick("k1");
    stroke(20);
    const QImage afterFirst = f.canvas().working().copy();
    stroke(40);
    // Whether or not the writer has reached the disk yet.
    trigger("mnuEditUndo");
    EXPECT_EQ(f.canvas().working(), afterFirst);
    ASSERT_TRUE(f.waitForWrites(20000));
    EXPECT_EQ(EditorCanvas::readPicture(undo("Undo1.bmp")), afterFirst);
}

TEST_F(EditorWindow, TwentyFiveAndFiftyOneBackups)
{
    Form1& f = open();
    f.Toolbar1_ButtonClick("k1");
    for (int i = 0; i < 25; ++i)
        stroke(5 + i);
    EXPECT_EQ(child<QAction>("undoSub1")->text(), "Backup 6");
    EXPECT_EQ(child<QAction>("undoSub20")->text(), "Backup 25");
    for (int i = 25; i < 51; ++i)
        stroke(5 + i);
    EXPECT_EQ(f.undo().counter(), 50);
    EXPECT_EQ(child<QAction>("undoSub1")->text(), "Backup 31");
    EXPECT_EQ(child<QAction>("undoSub20")->text(), "Backup 50");
    ASSERT_TRUE(f.waitForWrites(20000));
    EXPECT_FALSE(QFile::exists(undo("Undo51.bmp")));
    // The 51st stroke went over Undo50.
    EXPECT_NE(EditorCanvas::readPicture(undo("Undo50.bmp")).pixel(55, 30), qRgb(0, 0, 255));
}

TEST_F(EditorWindow, SaveWritesBitmapsInPlaceAndProposesOtherwise)
{
    Form1& f = open();
    const QString bmp = home.filePath("a.BMP");
    ASSERT_TRUE(EditorCanvas::writeBitmap(solid(30, 20, qRgb(0, 255, 0)), UsersName(bmp)));
    ASSERT_TRUE(f.openPicture(bmp));
    f.canvas().working().setPixel(1, 1, qRgb(255, 0, 0));
    trigger("mnuFileSave");
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(EditorCanvas::readPicture(bmp).pixel(1, 1), qRgb(255, 0, 0));

    // A JPEG caption: Save runs Save As proposing the JPEG; cancel writes nothing.
    const QString jpg = home.filePath("a.jpg");
    ASSERT_TRUE(solid(30, 20, qRgb(0, 255, 0)).save(jpg));
    ASSERT_TRUE(f.openPicture(jpg));
    dialogs.answers = {{QString(), 0}};
    trigger("mnuFileSave");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].fileName, jpg);
    EXPECT_EQ(dialogs.asked[0].filterIndex, 1);
    EXPECT_EQ(dialogs.asked[0].folder, home.path() + "/");
    EXPECT_EQ(dialogs.asked[0].flags, 7);
    EXPECT_EQ(f.windowTitle(), jpg);

    // By the action button's Tag: GIF proposes .gif, index 2; IMG .bmp, index 3.
    struct Case {
        int action;
        const char* ext;
        int index;
    };
    for (const Case& c : {Case{4, "gif", 2}, Case{5, "bmp", 3}, Case{6, "jpg", 1}}) {
        f.Combo1_Click(c.action);
        dialogs.answers = {{QString(), 0}};
        trigger("mnuFileSaveAs");
        EXPECT_EQ(dialogs.asked.last().fileName, home.filePath(QStringLiteral("a.") + c.ext));
        EXPECT_EQ(dialogs.asked.last().filterIndex, c.index);
    }
}

// Another program that writes the picture's file as soon as a save ends (a watcher, a
// sync tool) is asked about at the next save, whatever kind the save wrote: the window
// keeps what it wrote, never what it finds under the name afterwards.
TEST_F(EditorWindow, AnAppendJustAfterASaveIsAskedAboutAtTheNextSave)
{
    struct Row {
        const char* name;
        int filterIndex; // 0: Save in place; else Save As with this filter
        const char* file;
    };
    for (const Row& row : {Row{"Save", 0, "saved.bmp"}, Row{"Save As bitmap", 3, "asbmp.bmp"},
                           Row{"Save As GIF", 2, "asgif.gif"}, Row{"Save As JPEG", 1, "asjpg.jpg"}}) {
        SCOPED_TRACE(row.name);
        Form1& f = open();
        const QString path = home.filePath(QString::fromLatin1(row.file));
        const QString opened = row.filterIndex == 0 ? path : home.filePath(QStringLiteral("source.bmp"));
        ASSERT_TRUE(EditorCanvas::writeBitmap(solid(30, 20, qRgb(0, 255, 0)), UsersName(opened)));
        ASSERT_TRUE(testenv::writtenAnHourAgo(opened));
        ASSERT_TRUE(f.openPicture(opened));
        f.canvas().working().setPixel(1, 1, qRgb(255, 0, 0));
        {
            testenv::AppendingWatcher watcher(path, testenv::AppendingWatcher::When::AfterTheWrite);
            if (row.filterIndex == 0) {
                trigger("mnuFileSave");
            } else {
                dialogs.answers = {{path, row.filterIndex}};
                trigger("mnuFileSaveAs");
            }
            ASSERT_TRUE(watcher.appended());
        }
        ASSERT_EQ(f.windowTitle(), path);
        const QByteArray theirs = fileBytes(path);
        ASSERT_TRUE(theirs.endsWith(testenv::AppendingWatcher::kLine));
        f.canvas().working().setPixel(2, 2, qRgb(0, 0, 255));
        {
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            dialogs.answers = {{path, row.filterIndex == 0 ? 3 : row.filterIndex}};
            trigger(row.filterIndex == 0 ? "mnuFileSave" : "mnuFileSaveAs");
            ASSERT_FALSE(no.shown.isEmpty());
            EXPECT_TRUE(no.shown.last().text.contains("changed by another program")) << no.shown.last().text.toStdString();
        }
        EXPECT_EQ(fileBytes(path), theirs);
        form->hide();
        delete std::exchange(form, nullptr);
    }
}

// The gallery is one of the suite's working folders: on a freshly installed suite
// it is not there yet, and saving into it makes it.
TEST_F(EditorWindow, TheQualitySliderDownAndBackTo100LeavesThePictureAsItWas)
{
    // A picture opened from its bitmap file, the slider moved down to look at a
    // JPEG of it, File > Save there, and back to 100, then File > Save again: the
    // file holds the picture itself, every pixel as it was, each time.
    const QImage picture = picturetest::noisyGradient(640, 480).convertToFormat(QImage::Format_RGB32);
    const QString bmp = home.filePath("photo.bmp");
    ASSERT_TRUE(EditorCanvas::writeBitmap(picture, UsersName(bmp)));
    Form1& f = open();
    ASSERT_TRUE(f.openPicture(bmp));
    auto* slider = child<QSlider>("Slider1");
    for (int value : {30, 100}) {
        SCOPED_TRACE(value);
        slider->setValue(value);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.jpegPreviewPending(); }, 60000));
        if (value == 30) {
            ASSERT_FALSE(f.jpegPreview().convertToFormat(QImage::Format_RGB32) == picture)
                << "the preview at 30 looks like the picture";
        }
        EXPECT_TRUE(f.canvas().working().convertToFormat(QImage::Format_RGB32) == picture);
        trigger("mnuFileSave");
        ASSERT_TRUE(f.waitForWrites(20000));
        const QImage saved = EditorCanvas::readPicture(bmp).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(saved.size(), picture.size());
        int changed = 0;
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x)
                changed += saved.pixel(x, y) != picture.pixel(x, y);
        EXPECT_EQ(changed, 0) << "pixels the save changed";
    }
}

TEST_F(EditorWindow, SaveToGalleryWorksOnAFreshSuiteRoot)
{
    ASSERT_TRUE(QDir(platform::Folders::suiteRoot() + "/Database").removeRecursively());
    testenv::MessageRecorder messages;
    Form1& f = open();
    const QString gallery = platform::Folders::suiteRoot() + "/Database/Gallery/";
    dialogs.answers = {{gallery + "mine.bmp", 0}};
    trigger("mnuFileGallery");
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_TRUE(QFileInfo(dialogs.asked.last().folder).isDir()) << "the dialog starts in the gallery";
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
    EXPECT_TRUE(picturetest::readAll(gallery + "mine.bmp").startsWith("BM"));
    EXPECT_EQ(f.windowTitle(), gallery + "mine.bmp");
}

TEST_F(EditorWindow, SaveAsWritesEachTypeAndKeepsTheCaptionOnFailure)
{
    testenv::MessageRecorder messages;
    Form1& f = open();
    dialogs.answers = {{home.filePath("b"), 3}};
    trigger("mnuFileSaveAs");
    EXPECT_TRUE(QFile::exists(home.filePath("b.bmp")));
    EXPECT_EQ(f.windowTitle(), home.filePath("b.bmp"));

    dialogs.answers = {{home.filePath("c.bmp"), 2}};
    trigger("mnuFileSaveAs");
    EXPECT_TRUE(picturetest::readAll(home.filePath("c.gif")).startsWith("GIF89a"));
    EXPECT_EQ(f.windowTitle(), home.filePath("c.gif"));

    dialogs.answers = {{home.filePath("d"), 1}};
    trigger("mnuFileSaveAs");
    EXPECT_TRUE(picturetest::readAll(home.filePath("d.jpg")).startsWith("\xFF\xD8"));
    EXPECT_EQ(f.windowTitle(), home.filePath("d.jpg"));

    dialogs.answers = {{home.filePath("missing/e.bmp"), 3}};
    trigger("mnuFileSaveAs");
    EXPECT_EQ(f.windowTitle(), home.filePath("d.jpg"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Quarn Web Edit: Saving");
    EXPECT_TRUE(messages.shown[0].text.contains("e.bmp"));

    // A pipe under the name is refused for every type and stays a pipe.
    const struct {
        const char* name;
        int filter;
    } pipes[] = {{"p.jpg", 1}, {"p.gif", 2}, {"p.bmp", 3}};
    for (const auto& pipe : pipes) {
        SCOPED_TRACE(pipe.name);
        const QString fifo = home.filePath(pipe.name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const qsizetype before = messages.shown.size();
        dialogs.answers = {{fifo, pipe.filter}};
        trigger("mnuFileSaveAs");
        EXPECT_GT(messages.shown.size(), before);
        EXPECT_EQ(f.windowTitle(), home.filePath("d.jpg"));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

// Another program changes the chosen file, or puts one under a name chosen free, after
// the user chose the name (in the dialog, or by its "replace?") and before the write:
// that program's file is kept, byte for byte, and the window says the save was not made.
TEST_F(EditorWindow, SaveAsKeepsAFileAnotherProgramChangedAfterTheChoice)
{
    testenv::MessageRecorder messages(platform::MsgAnswer::Yes);
    Form1& f = open();
    const QString caption = f.windowTitle();
    const QString gallery = platform::Folders::suiteRoot() + "/Database/Gallery/";
    ASSERT_TRUE(QDir().mkpath(gallery));
    const struct {
        const char* command;
        QString chosen;
        int filter;
        QString written;
        bool existed;
    } cases[] = {
        {"mnuFileSaveAs", home.filePath("kept.jpg"), 1, home.filePath("kept.jpg"), true},
        {"mnuFileSaveAs", home.filePath("kept.gif"), 2, home.filePath("kept.gif"), true},
        {"mnuFileSaveAs", home.filePath("kept"), 3, home.filePath("kept.bmp"), true},
        {"mnuFileSaveAs", home.filePath("fresh"), 1, home.filePath("fresh.jpg"), false},
        {"mnuFileGallery", gallery + "kept.bmp", 0, gallery + "kept.bmp", true},
        {"mnuSend_HTM", home.filePath("kept.htm"), 0, home.filePath("kept.html"), true},
    };
    const QByteArray users = "the user's own file\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        if (c.existed)
            ASSERT_TRUE(picturetest::writeAll(c.written, users));
        testenv::AppendingWatcher other(c.written, testenv::AppendingWatcher::When::AsTheWriterBegins);
        const qsizetype before = messages.shown.size();
        dialogs.answers = {{c.chosen, c.filter}};
        trigger(c.command);
        ASSERT_TRUE(other.appended());
        EXPECT_EQ(picturetest::readAll(c.written), other.theirs(c.existed ? users : QByteArray()));
        ASSERT_GT(messages.shown.size(), before);
        EXPECT_TRUE(messages.shown.back().text.contains("another program")) << messages.shown.back().text.toStdString();
        EXPECT_EQ(f.windowTitle(), caption);
    }
}

TEST_F(EditorWindow, NewThenSaveAsksForAName)
{
    Form1& f = open();
    const QString bmp = home.filePath("keep.bmp");
    const QImage kept = solid(30, 20, qRgb(0, 255, 0));
    ASSERT_TRUE(EditorCanvas::writeBitmap(kept, UsersName(bmp)));
    ASSERT_TRUE(f.openPicture(bmp));
    trigger("mnuFileNew");
    EXPECT_EQ(f.windowTitle(), bmp);
    EXPECT_EQ(f.canvas().size(), f.viewport()->size() - QSize(5, 5));
    dialogs.answers = {{QString(), 0}};
    trigger("mnuFileSave");
    EXPECT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(EditorCanvas::readPicture(bmp), kept.convertToFormat(QImage::Format_RGB32));
}

// A bitmap another program wrote stating no resolution (0 pixels per metre in its
// header) is saved stating none: untouched, or with a stroke undone, the file is as
// read, byte for byte; changed, its header still states none.
TEST_F(EditorWindow, ABitmapThatStatesNoResolutionIsSavedStatingNone)
{
    const QString original = QStringLiteral(VELMORA_SOURCE_DIR "/tests/picture/fixtures/unstated-resolution.bmp");
    ASSERT_EQ(fileBytes(original).mid(38, 8), QByteArray(8, '\0'));
    const QString bmp = home.filePath("plain.bmp");
    ASSERT_TRUE(QFile::copy(original, bmp));
    QFile::setPermissions(bmp, QFile::ReadOwner | QFile::WriteOwner);
    Form1& f = open();
    ASSERT_TRUE(f.openPicture(bmp));
    trigger("mnuFileSave");
    EXPECT_EQ(testenv::cmpFiles(original, bmp), QString());

    f.Toolbar1_ButtonClick("k1");
    stroke(10);
    ASSERT_TRUE(f.waitForWrites(20000));
    const QString changed = home.filePath("changed.bmp");
    dialogs.answers.append({changed, 3});
    trigger("mnuFileSaveAs");
    ASSERT_EQ(f.windowTitle(), changed);
    EXPECT_EQ(fileBytes(changed).mid(38, 8), QByteArray(8, '\0'));
    EXPECT_NE(fileBytes(changed).mid(54), fileBytes(original).mid(54));
    trigger("mnuEditUndo");
    trigger("mnuFileSave");
    EXPECT_EQ(testenv::cmpFiles(original, changed), QString());
}

// A picture read from a file of several pictures (an animated GIF's three frames)
// keeps only the first: before a save writes over the file the user is told so, and
// No writes nothing; Yes writes the one picture.
TEST_F(EditorWindow, AnAnimationsFramesAreNotDroppedUnasked)
{
    const QString gif = home.filePath("three.gif");
    ASSERT_TRUE(QFile::copy(VELMORA_SOURCE_DIR "/tests/picture/fixtures/three-frames.gif", gif));
    QFile::setPermissions(gif, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = picturetest::readAll(gif);
    ASSERT_EQ(QImageReader(gif).imageCount(), 3);
    Form1& f = open();
    ASSERT_TRUE(f.openPicture(gif));
    f.Toolbar1_ButtonClick("k1");
    stroke(20);
    for (const auto answer : {platform::MsgAnswer::No, platform::MsgAnswer::Yes}) {
        testenv::MessageRecorder messages(answer);
        dialogs.answers.append({gif, 2});
        f.mnuFileSaveAs_Click();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("3 pictures")) << messages.shown[0].text.toStdString();
        EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNo);
        if (answer == platform::MsgAnswer::No)
            EXPECT_EQ(picturetest::readAll(gif), original) << "No wrote the file";
    }
    EXPECT_NE(picturetest::readAll(gif), original);
    EXPECT_EQ(QImageReader(gif).imageCount(), 1);
    // Said once: the next save of the picture asks nothing.
    dialogs.answers.append({home.filePath("copy.bmp"), 3});
    f.mnuFileSaveAs_Click();
    EXPECT_TRUE(QFile::exists(home.filePath("copy.bmp")));
}

TEST_F(EditorWindow, UnreadablePictureIsNamedAndChangesNothing)
{
    testenv::MessageRecorder messages;
    Form1& f = open();
    const QString bad = home.filePath("bad.wmf");
    ASSERT_TRUE(picturetest::writeAll(bad, "not a picture at all"));
    dialogs.answers = {{bad, 0}};
    trigger("mnuFileOpen");
    EXPECT_EQ(f.windowTitle(), temp("default.bmp"));
    EXPECT_EQ(f.canvas().size(), QSize(400, 300));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(bad));
}

TEST_F(EditorWindow, CutPicturesAreRefusedByOpenAndOpenPicture)
{
    Form1& f = open();
    const QImage before = f.canvas().working().copy();
    for (const auto& cut : picturetest::cutPictureFiles()) {
        SCOPED_TRACE(cut.name.toStdString());
        const QString path = home.filePath(cut.name);
        ASSERT_TRUE(picturetest::writeAll(path, cut.bytes));
        {
            testenv::MessageRecorder messages;
            dialogs.answers = {{path, 0}};
            trigger("mnuFileOpen");
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains(path));
        }
        QString error;
        EXPECT_FALSE(f.openPicture(path, &error));
        EXPECT_TRUE(error.contains(path));
        EXPECT_EQ(f.windowTitle(), temp("default.bmp"));
        EXPECT_EQ(f.canvas().working(), before);
    }
    // The same files whole open.
    for (const auto& whole : picturetest::wholePictureFiles()) {
        SCOPED_TRACE(whole.name.toStdString());
        const QString path = home.filePath(whole.name);
        ASSERT_TRUE(picturetest::writeAll(path, whole.bytes));
        EXPECT_TRUE(f.openPicture(path));
        EXPECT_EQ(f.windowTitle(), path);
        EXPECT_EQ(f.canvas().size(), whole.size);
    }
}

// What is no picture of pixels under a picture's name (a drawing that would take
// a gigabyte to draw, a page holding one) is refused by Open at once, the window as
// it was; a picture another program cuts short and rewrites over and over while
// the window opens it is shown whole or refused with a message, and the window
// never faults on bytes that went away under it.
TEST_F(EditorWindow, OpenRefusesWhatIsNoPictureAndSurvivesAPictureRewrittenWhileRead)
{
    Form1& f = open();
    const QImage before = f.canvas().working().copy();
    const QByteArray drawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16384\" height=\"16384\">"
                               "<rect width=\"16384\" height=\"16384\" fill=\"red\"/></svg>";
    const struct {
        const char* name;
        QByteArray bytes;
    } noPictures[] = {{"drawing.jpg", drawing}, {"page.gif", "<html><body>" + drawing + "</body></html>"}};
    for (const auto& row : noPictures) {
        SCOPED_TRACE(row.name);
        const QString path = home.filePath(row.name);
        ASSERT_TRUE(picturetest::writeAll(path, row.bytes));
        testenv::MessageRecorder messages;
        dialogs.answers = {{path, 0}};
        trigger("mnuFileOpen");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(path));
        EXPECT_TRUE(messages.shown[0].text.contains("not a picture")) << messages.shown[0].text.toStdString();
        EXPECT_EQ(f.canvas().working(), before);
    }

    QImage noise(1200, 900, QImage::Format_RGB32);
    quint32 seed = 777;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    QByteArray content;
    {
        QBuffer buffer(&content);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noise.save(&buffer, "JPEG", 95));
    }
    const QString path = home.filePath("p.jpg");
    ASSERT_TRUE(picturetest::writeAll(path, content));
    std::atomic<bool> stop{false};
    std::thread other([&] {
        const QByteArray native = QFile::encodeName(path);
        while (!stop.load()) {
            const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            (void)!::ftruncate(fd, 4096);
            for (qsizetype at = 0; at < content.size();) {
                const ssize_t put = ::pwrite(fd, content.constData() + at, size_t(content.size() - at), at);
                if (put <= 0)
                    break;
                at += put;
            }
            ::close(fd);
        }
    });
    int answered = 0;
    for (int i = 0; i < 200; ++i) {
        QString error;
        if (f.openPicture(path, &error) ? f.canvas().size() == noise.size() : error.contains(path))
            ++answered;
    }
    stop = true;
    other.join();
    EXPECT_EQ(answered, 200);
}

TEST_F(EditorWindow, PreviewAndWebPageByteForByte)
{
    open();
    trigger("mnuFilePreview");
    const QString caption = temp("default.bmp");
    EXPECT_EQ(picturetest::readAll(temp("Preview.html")),
              "<HTML>\r\n<HEAD>\r\n<META NAME=\"GENERATOR\"Content=\" Lumbrae v1.03\">\r\n<TITLE>Untitled</TITLE>\r\n"
              "</HEAD>\r\n<BODY>\r\n<P align=center><IMG  hspace=0 src=\"" +
                  caption.toUtf8() + "\" align=baseline\r\nborder=0></P>\r\n</BODY></HTML>\r\n");
    ASSERT_EQ(host.browsers.size(), 1);
    EXPECT_EQ(host.browsers[0].first, temp("Preview.html"));
    EXPECT_EQ(host.browsers[0].second, caption);

    trigger("mnuLinkHTTP");
    auto* link = child<QLineEdit>("Text3");
    EXPECT_EQ(link->text(), "http://www.");
    link->setText("http://www.x.org");
    dialogs.answers = {{home.filePath("page.htm"), 0}};
    trigger("mnuSend_HTM");
    EXPECT_EQ(dialogs.asked.last().fileName, temp("default.html"));
    EXPECT_EQ(picturetest::readAll(home.filePath("page.html")),
              "<HTML><HEAD></HEAD>\r\n<BODY>\r\n<P align=center><a href=\"http://www.x.org\"><img alt=\"\" hspace=0 src=\"" +
                  caption.toUtf8() + "\"align=baseline border=0 ></a>\r\n</P></BODY>\r\n</HTML>\r\n");
    EXPECT_EQ(host.browsers.last().first, home.filePath("page.html"));

    // A page already under the name made from the one typed is asked about; "No"
    // keeps it, and no window opens.
    const QByteArray other = "<html>the user's other page</html>";
    ASSERT_TRUE(picturetest::writeAll(home.filePath("other.html"), other));
    const auto windows = host.browsers.size();
    {
        testenv::MessageRecorder messages(platform::MsgAnswer::No);
        dialogs.answers = {{home.filePath("other.htm"), 0}};
        trigger("mnuSend_HTM");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, home.filePath("other.html") + " already exists.\nDo you want to replace it?");
    }
    EXPECT_EQ(picturetest::readAll(home.filePath("other.html")), other);
    EXPECT_EQ(host.browsers.size(), windows);
}

TEST_F(EditorWindow, SendsGoToTheDocumentOrThePreview)
{
    Form1& f = open();
    QGuiApplication::clipboard()->setText("kept");
    host.active = PictureHost::ActiveChild::Document;
    trigger("mnuSend_PIC");
    ASSERT_EQ(host.pasted.size(), 1);
    EXPECT_EQ(host.pasted[0].size(), QSize(400, 300));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    trigger("mnuSend_OBJ");
    EXPECT_EQ(host.embedded, QStringList{QDir(f.undoFolder()).filePath("Temp.bmp")});
    host.active = PictureHost::ActiveChild::Browser;
    trigger("mnuSend_PIC");
    EXPECT_EQ(host.pasted.size(), 1);
    EXPECT_EQ(host.browsers.size(), 1);
    host.active = PictureHost::ActiveChild::Popup;
    trigger("mnuSend_OBJ");
    EXPECT_EQ(host.browsers.size(), 1);
    EXPECT_EQ(host.embedded.size(), 1);

    trigger("mnuSend_BKG");
    EXPECT_EQ(host.background.size(), QSize(400, 300));
    EXPECT_TRUE(QFile::exists(temp("Background.bmp")));
    EXPECT_EQ(platform::SettingsStore::user().value("Velmora", "Settings", "SetBackground"), "BACKGROUND");
    Q_UNUSED(f);
}

// Send > Picture and Send > Object, while another editor process draws: each of its
// strokes writes the shared Temp folder's bitmap. The canvas, the picture pasted
// and the file embedded hold this window's picture every time.
TEST_F(EditorWindow, SendsHandOverThisWindowsPictureWhileAnotherProcessDraws)
{
    const QImage own = picturetest::noisyGradient(200, 150).convertToFormat(QImage::Format_RGB32);
    const QString ownPath = home.filePath("own.bmp");
    ASSERT_TRUE(EditorCanvas::writeBitmap(own, UsersName(ownPath)));
    const QString otherPath = home.filePath("other.bmp");
    ASSERT_TRUE(EditorCanvas::writeBitmap(solid(200, 150, qRgb(255, 0, 255)), UsersName(otherPath)));
    Form1& f = open();
    ASSERT_TRUE(f.openPicture(ownPath));
    host.active = PictureHost::ActiveChild::Document;

    // The other process writes its picture over the shared file, again and again,
    // each time whole (written beside it, then renamed over it).
    const QString shared = temp("Temp.bmp");
    QProcess other;
    other.setProcessEnvironment(testenv::anotherProgramsEnvironment());
    other.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                       QStringLiteral("while :; do cp \"$1\" \"$2.tmp\" && mv -f \"$2.tmp\" \"$2\"; done"),
                                       QStringLiteral("sh"), otherPath, shared});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(shared); }, 20000));
    const auto rgb = [](const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); };
    int wrong = 0;
    for (int i = 0; i < 40; ++i) {
        trigger(i % 2 ? "mnuSend_OBJ" : "mnuSend_PIC");
        wrong += rgb(f.canvas().working()) != own;
        if (i % 2)
            wrong += host.embedded.isEmpty() || rgb(EditorCanvas::readPicture(host.embedded.last())) != own;
        else
            wrong += host.pasted.isEmpty() || rgb(host.pasted.last()) != own;
    }
    other.kill();
    other.waitForFinished();
    EXPECT_EQ(wrong, 0) << "hand-overs that held the other process's picture";
}

// Send > Object and Send > Background hand the picture over through a file of Temp;
// one that cannot be written (a folder under its name) is said with its reason and
// nothing is handed over: no stale file embedded, no background recorded.
TEST_F(EditorWindow, ASendWhoseHandOverCannotBeWrittenIsSaidAndHandsNothingOver)
{
    Form1& f = open();
    const QString object = QDir(f.undoFolder()).filePath("Temp.bmp");
    const QString background = temp("Background.bmp");
    QFile::remove(object);
    QFile::remove(background);
    ASSERT_TRUE(QDir().mkpath(object));
    ASSERT_TRUE(QDir().mkpath(background));
    platform::SettingsStore::user().setValue("Velmora", "Settings", "SetBackground", "");
    host.active = PictureHost::ActiveChild::Document;
    const struct {
        const char* action;
        QString file;
    } rows[] = {{"mnuSend_OBJ", object}, {"mnuSend_BKG", background}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        testenv::MessageRecorder messages;
        trigger(row.action);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown.first().text.contains(row.file)) << messages.shown.first().text.toStdString();
        EXPECT_TRUE(messages.shown.first().text.contains("not a regular file")) << messages.shown.first().text.toStdString();
        EXPECT_TRUE(QFileInfo(row.file).isDir());
        EXPECT_TRUE(QDir(row.file).isEmpty());
    }
    EXPECT_TRUE(host.embedded.isEmpty());
    EXPECT_TRUE(host.background.isNull());
    EXPECT_EQ(platform::SettingsStore::user().value("Velmora", "Settings", "SetBackground"), "");
    EXPECT_TRUE(QDir(object).removeRecursively());
    EXPECT_TRUE(QDir(background).removeRecursively());
    Q_UNUSED(f);
}

// Where the suite's Temp folder cannot be made (something else stands under its name),
// the window has no folder of its own for its hand-over: Send > Picture and Send >
// Object hand nothing over and say why, and never write a file of that name in the
// folder the program was started in, where the user's own picture of that name stays
// byte for byte.
TEST_F(EditorWindow, WithoutAFolderOfItsOwnASendNeverWritesTheUsersFolder)
{
    const QString tempFolder = platform::Folders::suitePath("Temp");
    ASSERT_TRUE(QDir(tempFolder).removeRecursively());
    ASSERT_TRUE(platform::FileWriter::save(platform::FileWriter::OwnName(tempFolder), "not a folder"));
    const QString userFolder = home.filePath("pictures");
    ASSERT_TRUE(QDir().mkpath(userFolder));
    const QString users = QDir(userFolder).filePath("Temp.bmp");
    ASSERT_TRUE(EditorCanvas::writeBitmap(solid(20, 10, qRgb(0, 255, 0)), UsersName(users)));
    QFile file(users);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(userFolder));
    const auto back = qScopeGuard([&started] { QDir::setCurrent(started); });
    {
        testenv::MessageRecorder load;
        open();
    }
    host.active = PictureHost::ActiveChild::Document;
    for (const char* action : {"mnuSend_PIC", "mnuSend_OBJ"}) {
        SCOPED_TRACE(action);
        testenv::MessageRecorder messages;
        trigger(action);
        EXPECT_EQ(messages.shown.size(), 1);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
    }
    EXPECT_TRUE(host.pasted.isEmpty());
    EXPECT_TRUE(host.embedded.isEmpty());
}

TEST_F(EditorWindow, PaperSizeKeepsTheAspectAndStretches)
{
    Form1& f = open();
    trigger("mnuEditResize2");
    auto* dialog = form->findChild<frmResize*>("frmResize");
    ASSERT_NE(dialog, nullptr);
    auto* width = dialog->findChild<QLineEdit*>("txtWidth");
    auto* height = dialog->findChild<QLineEdit*>("txtHeight");
    EXPECT_EQ(width->text(), "400");
    EXPECT_EQ(height->text(), "300");
    dialog->findChild<QCheckBox*>("Check1")->click();
    width->setText("100");
    EXPECT_EQ(height->text(), "75");
    width->setText("");
    EXPECT_EQ(width->text(), "1");
    width->setText("200");
    EXPECT_EQ(height->text(), "150");
    dialog->findChild<QCheckBox*>("Check2")->setChecked(true);
    dialog->findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(f.canvas().size(), QSize(200, 150));
    EXPECT_EQ(f.canvas().working().pixel(100, 75), qRgb(0, 0, 255));
    EXPECT_EQ(f.undo().counter(), 1);

    // Paper only, larger: the new area is white and the clipboard holds the result.
    EXPECT_TRUE(f.applyPaperSize({300, 150}, false));
    EXPECT_EQ(f.canvas().working().pixel(250, 10), qRgb(255, 255, 255));
    EXPECT_EQ(f.canvas().working().pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(300, 150));

    testenv::MessageRecorder messages;
    EXPECT_FALSE(f.applyPaperSize({200000, 200000}, true));
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(f.canvas().size(), QSize(300, 150));
}

TEST_F(EditorWindow, LayoutRowsFollowTheViewport)
{
    Form1& f = open();
    f.resize(700, 500);
    QApplication::processEvents();
    f.Form_Resize();
    QWidget* viewport = f.viewport();
    const int bottom = viewport->y() + viewport->height();
    EXPECT_EQ(child<QPushButton>("Command3")->y(), bottom + 5);
    EXPECT_EQ(child<QPushButton>("CancelButton")->y(), bottom + 5);
    EXPECT_EQ(child<QComboBox>("Combo1")->y(), bottom + 3);
    EXPECT_EQ(child<QWidget>("Frame1")->x(), viewport->width() + 3);
    EXPECT_EQ(viewport->width(), f.centralWidget()->width() - 75);
    EXPECT_EQ(viewport->height(), f.centralWidget()->height() - 54);
    // A 400 x 300 canvas in a larger viewport: no scroll bars.
    EXPECT_TRUE(child<QScrollBar>("HScroll1")->isHidden());
    EXPECT_TRUE(child<QScrollBar>("VScroll1")->isHidden());
    f.applyPaperSize({1500, 1200}, false);
    EXPECT_FALSE(child<QScrollBar>("HScroll1")->isHidden());
    EXPECT_FALSE(child<QScrollBar>("VScroll1")->isHidden());
    EXPECT_FALSE(child<QWidget>("Picture4")->isHidden());
}

TEST_F(EditorWindow, MoveAndCopyModesWithUndoSelect)
{
    Form1& f = open();
    f.canvas().working().fill(qRgb(0, 0, 255));
    f.Toolbar1_ButtonClick("k0");
    auto lift = [&] {
        f.Picture1_MouseDown(1, Qt::NoModifier, {10, 10});
        f.Picture1_MouseMove(Qt::LeftButton, Qt::NoModifier, {50, 40});
        f.Picture1_MouseUp(1, Qt::NoModifier, {50, 40});
        ASSERT_TRUE(f.selection().floating);
        f.PicCopy_MouseDown(1, {5, 5});
        f.PicCopy_MouseMove(Qt::LeftButton, {105, 5}); // 100 pixels to the right
    };
    trigger("mnupopMove");
    lift();
    EXPECT_EQ(f.canvas().working().pixel(20, 20), qRgb(255, 255, 255)); // move mode blanks the lift area
    trigger("mnupopUndo");
    EXPECT_EQ(f.canvas().working().pixel(20, 20), qRgb(0, 0, 255)); // Undo select puts the pixels back
    EXPECT_FALSE(f.selection().floating);

    trigger("mnupopCopy");
    lift();
    EXPECT_EQ(f.canvas().working().pixel(20, 20), qRgb(0, 0, 255)); // copy mode keeps them
    // The next press commits the dragged selection at its new place.
    f.canvas().working().setPixel(130, 20, qRgb(0, 255, 0));
    f.Toolbar1_ButtonClick("k1");
    f.Picture1_MouseDown(1, Qt::NoModifier, {300, 200});
    EXPECT_EQ(f.canvas().stored().pixel(130, 20), qRgb(0, 0, 255));
}

TEST_F(EditorWindow, ADroppedPicturePastesThatPicture)
{
    Form1& f = open();
    QGuiApplication::clipboard()->setImage(solid(8, 8, qRgb(255, 0, 0)));
    f.Picture1_OLEDragDrop(solid(20, 10, qRgb(0, 255, 0)));
    EXPECT_EQ(f.selectionPicture().size(), QSize(20, 10));
    EXPECT_EQ(f.selectionPicture().pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(f.selection().box.topLeft(), QPoint(2, 2));
}

TEST_F(EditorWindow, PastedTransparencyLandsOnWhite)
{
    // A logo copied from a web page: clear all round, red in the middle.
    QImage logo(20, 20, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            logo.setPixel(x, y, qRgb(255, 0, 0));
    Form1& f = open();
    QGuiApplication::clipboard()->setImage(logo);
    f.mnuEditPaste_Click();
    ASSERT_EQ(f.selectionPicture().size(), QSize(20, 20));
    EXPECT_EQ(f.selectionPicture().pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(f.selectionPicture().pixel(10, 10), qRgb(255, 0, 0));
    f.Picture1_OLEDragDrop(logo);
    EXPECT_EQ(f.selectionPicture().pixel(1, 1), qRgb(255, 255, 255));
}

// A picture offered by another program that the toolkit's own reader gives up on
// (beyond its memory limit, as a 16000 x 16000 picture is) is read by the suite's
// reader, pasted or dropped; one that reader cannot take either is said, with why, and
// nothing floats. The offers stand in for what the desktop hands over: the bytes under
// the picture's type, no picture made of them.
TEST_F(EditorWindow, APictureOfferedThatCannotBeReadIsSaidAndOneTheSuiteReadsIsPasted)
{
    using picturetest::detail::be32;
    using picturetest::detail::pngChunk;
    const auto png = [](quint32 side, const QByteArray& rows) {
        QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
        bytes += pngChunk("IHDR", be32(side) + be32(side) + QByteArray::fromHex("0806000000"));
        return bytes + pngChunk("IDAT", rows) + pngChunk("IEND", {});
    };
    const auto offer = [](const QByteArray& bytes) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/x-qt-image"), bytes);
        data->setData(QStringLiteral("image/png"), bytes);
        return data;
    };
    Form1& f = open();
    auto* canvas = child<QWidget>("Picture1");
    ASSERT_NE(canvas, nullptr);
    const auto drop = [&](const QMimeData* data) {
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &enter);
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &dropped);
    };
    const QImage before = f.canvas().stored().copy();
    const QByteArray someRows = qCompress(QByteArray(1 << 12, '\0'), 9).mid(4);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* said;
    } rows[] = {
        {"beyond the suite's limit", png(20000, someRows), "20000"},
        {"within it, its rows cut short", png(16000, someRows), "cannot be read"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QGuiApplication::clipboard()->setMimeData(offer(row.bytes));
        ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
        ASSERT_TRUE(QGuiApplication::clipboard()->image().isNull());
        {
            testenv::MessageRecorder boxes;
            trigger("mnuEditPaste");
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains(QLatin1String("clipboard"))) << boxes.shown[0].text.toStdString();
            EXPECT_TRUE(boxes.shown[0].text.contains(QLatin1String(row.said))) << boxes.shown[0].text.toStdString();
            EXPECT_FALSE(f.selection().floating);
            EXPECT_EQ(f.canvas().stored(), before);
        }
        // Dropped, with a readable picture on the clipboard: the drop is said, and the
        // clipboard's picture is not pasted in its place.
        QGuiApplication::clipboard()->setImage(solid(8, 8, qRgb(255, 0, 0)));
        const std::unique_ptr<QMimeData> dropped(offer(row.bytes));
        testenv::MessageRecorder boxes;
        drop(dropped.get());
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(QLatin1String(row.said))) << boxes.shown[0].text.toStdString();
        EXPECT_FALSE(boxes.shown[0].text.contains(QLatin1String("clipboard"))) << boxes.shown[0].text.toStdString();
        EXPECT_FALSE(f.selection().floating);
        EXPECT_EQ(f.canvas().stored(), before);
    }

    // A picture the toolkit's reader leaves, that the suite's takes, floats as pasted.
    QByteArray smallPng;
    QBuffer buffer(&smallPng);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && solid(30, 20, qRgb(9, 8, 7)).save(&buffer, "PNG"));
    QGuiApplication::clipboard()->setMimeData(offer(smallPng));
    testenv::MessageRecorder none;
    trigger("mnuEditPaste");
    EXPECT_TRUE(f.selection().floating);
    EXPECT_EQ(f.selectionPicture(), solid(30, 20, qRgb(9, 8, 7)));
    const std::unique_ptr<QMimeData> dropped(offer(smallPng));
    QGuiApplication::clipboard()->setImage(solid(8, 8, qRgb(255, 0, 0)));
    drop(dropped.get());
    EXPECT_EQ(f.selectionPicture(), solid(30, 20, qRgb(9, 8, 7)));
    EXPECT_TRUE(none.shown.isEmpty());
}

TEST_F(EditorWindow, GlyphoraStartsOrIsReportedMissing)
{
    QTemporaryDir programs;
    Form1& f = open();
    f.setProgramFolder(programs.path());
    {
        testenv::MessageRecorder messages;
        trigger("mnuTools3D");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, "Module Not Connected !!! ");
        EXPECT_EQ(messages.shown[0].title, "Velmora");
        EXPECT_TRUE(child<QToolButton>("Command4")->isHidden());
    }
    ASSERT_TRUE(testenv::installRecorder(programs.path(), "Glyphora"));
    const QString record = programs.filePath("record.txt");
    qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    trigger("mnuTools3D");
    EXPECT_EQ(testenv::waitForStarts(record, 1).size(), 1);
    auto* stamp = child<QToolButton>("Command4");
    EXPECT_FALSE(stamp->isHidden());
    EXPECT_EQ(stamp->property("Tag").toString(), "CROP");
    EXPECT_TRUE(QFile::exists(temp("default.bmp")));
    // The stamp takes the tool's result from the clipboard.
    QGuiApplication::clipboard()->setImage(solid(50, 40, qRgb(255, 255, 0)));
    f.Command4_MouseDown(1);
    EXPECT_EQ(f.canvas().size(), QSize(50, 40));
    EXPECT_TRUE(stamp->isHidden());

    // The tool ended and its clipboard with it: the stamp takes the hand-over file it wrote.
    trigger("mnuTools3D");
    ASSERT_EQ(testenv::waitForStarts(record, 2).size(), 2);
    ASSERT_TRUE(solid(30, 20, qRgb(0, 128, 255)).save(temp("default.bmp"), "BMP"));
    QGuiApplication::clipboard()->clear();
    f.Command4_MouseDown(1);
    EXPECT_EQ(f.canvas().size(), QSize(30, 20));
    EXPECT_EQ(f.canvas().stored().pixel(5, 5), qRgb(0, 128, 255));
}

TEST_F(EditorWindow, ClosingWritesTheHandOverFileAndThePlacement)
{
    Form1& f = open();
    f.canvas().working().setPixel(3, 3, qRgb(255, 0, 0));
    f.move(150, 120);
    f.close();
    EXPECT_EQ(EditorCanvas::readPicture(temp("default.bmp")).pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(host.closed, 1);
    const platform::SettingsStore store = platform::SettingsStore::user();
    EXPECT_TRUE(store.contains("Velmora", "Settings", "PaintLeft"));
    EXPECT_TRUE(store.contains("Velmora", "Settings", "PaintHeight"));

    // Minimized: the file is written, the placement is not.
    platform::SettingsStore(store).setValue("Velmora", "Settings", "PaintLeft", "777");
    Form1& again = open();
    again.showMinimized();
    again.close();
    EXPECT_EQ(platform::SettingsStore::user().value("Velmora", "Settings", "PaintLeft"), "777");
}

TEST_F(EditorWindow, ClosingKeepsAMovedSelectionInTheHandOverFile)
{
    Form1& f = open();
    f.canvas().working().fill(qRgb(0, 0, 255));
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 50; ++x)
            f.canvas().working().setPixel(x, y, qRgb(255, 0, 0));
    f.canvas().commit();
    trigger("mnupopMove");
    f.Toolbar1_ButtonClick("k0");
    f.Picture1_MouseDown(1, Qt::NoModifier, {10, 10});
    f.Picture1_MouseMove(Qt::LeftButton, Qt::NoModifier, {50, 40});
    f.Picture1_MouseUp(1, Qt::NoModifier, {50, 40});
    f.PicCopy_MouseDown(1, {5, 5});
    f.PicCopy_MouseMove(Qt::LeftButton, {105, 5}); // 100 pixels to the right
    f.PicCopy_MouseUp();
    f.close();
    const QImage written = EditorCanvas::readPicture(temp("default.bmp"));
    EXPECT_EQ(written.pixel(20, 20), qRgb(255, 255, 255)); // where it was lifted from
    EXPECT_EQ(written.pixel(120, 20), qRgb(255, 0, 0));    // where it was put
}

namespace {

// One JPEG pass of the whole picture as the slider made it before it worked in
// parts: written whole by the JPEG writer, read back by the editor's reader.
QImage wholeJpegPass(const QImage& picture, int quality, const QString& file)
{
    imaging::cDIBSection section;
    section.CreateFromPicture(picture);
    if (!mIntelJPEGLibrary::WriteJpegFile(section, UsersName(file), quality))
        return {};
    return EditorCanvas::readPicture(file);
}

} // namespace

// What the viewport shows of the canvas (the scroll bars left out) matches the
// same part of `expected`.
void expectViewportShows(Form1& f, const QImage& expected)
{
    QWidget* viewport = f.viewport();
    const QImage grabbed = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect seen = f.canvasWidget()->geometry() & viewport->rect();
    for (auto* bar : viewport->findChildren<QScrollBar*>())
        if (bar->isVisible())
            seen = bar->orientation() == Qt::Horizontal ? seen & QRect(0, 0, viewport->width(), bar->y())
                                                        : seen & QRect(0, 0, bar->x(), viewport->height());
    ASSERT_FALSE(seen.isEmpty());
    const QRect onCanvas = seen.translated(-f.canvasWidget()->pos());
    EXPECT_TRUE(grabbed.copy(seen) == expected.copy(onCanvas))
        << "canvas area " << onCanvas.x() << "," << onCanvas.y() << " " << onCanvas.width() << "x"
        << onCanvas.height();
}

TEST_F(EditorWindow, QualitySliderShowsTheVisiblePartAtOnceAndFinishesThePictureBehind)
{
    // Large enough that a pass over the whole picture clearly takes long.
    const QImage picture = picturetest::noisyGradient(3200, 2400);
    ASSERT_TRUE(EditorCanvas::writeBitmap(picture, UsersName(temp("default.bmp"))));
    Form1& f = open();
    f.resize(800, 600);
    // Activation takes the canvas as the reference copy: it comes first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ASSERT_EQ(f.canvas().size(), picture.size());
    auto* slider = child<QSlider>("Slider1");

    const QImage expected = wholeJpegPass(picture, 60, home.filePath("direct60.jpg"));
    ASSERT_EQ(expected.size(), picture.size());

    // The preview is a view of the picture: a move is no change to undo.
    slider->setValue(90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.jpegPreviewPending(); }, 60000));
    EXPECT_EQ(f.undo().counter(), 0);

    // The next move returns before the whole picture is made, and the part on
    // screen shows the JPEG look. (How long that takes beside a whole pass is in
    // paint_bench.)
    slider->setValue(60);
    EXPECT_TRUE(f.jpegPreviewPending()) << "the move made the whole picture before it returned";
    f.viewport()->grab(); // paints it
    expectViewportShows(f, expected);
    // Scrolled to the far corner before the rest is done: that part shows right too.
    child<QScrollBar>("HScroll1")->setValue(child<QScrollBar>("HScroll1")->maximum());
    child<QScrollBar>("VScroll1")->setValue(child<QScrollBar>("VScroll1")->maximum());
    expectViewportShows(f, expected);

    // The rest is made behind, off the window's thread (the longest hold of the
    // window's events meanwhile is in paint_bench).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.jpegPreviewPending(); }, 60000));

    // The canvas then shows exactly what the whole pass gives, over the picture
    // left as it was, and the preview file holds the same bytes as the direct write.
    EXPECT_TRUE(f.jpegPreview() == expected);
    expectViewportShows(f, expected);
    EXPECT_TRUE(f.canvas().stored() == picture.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(f.canvas().working() == picture.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(picturetest::readAll(temp("default.jpg")), picturetest::readAll(home.filePath("direct60.jpg")));
    EXPECT_EQ(f.undo().counter(), 0);
}

TEST_F(EditorWindow, QualitySliderMovesInARowAndWhatNeedsTheWholePicture)
{
    const QImage picture = picturetest::noisyGradient(1000, 700);
    ASSERT_TRUE(EditorCanvas::writeBitmap(picture, UsersName(temp("default.bmp"))));
    Form1& f = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    auto* slider = child<QSlider>("Slider1");

    // An undo entry chosen right after a move: the entry's picture comes back
    // without a backup of its own, and the canvas shows it, not the preview.
    f.Toolbar1_ButtonClick("k1");
    stroke(300);
    f.make_default_Image(); // as a press on the slider does
    const QImage stroked = f.canvas().working().copy();
    slider->setValue(50);
    EXPECT_TRUE(f.jpegPreviewPending());
    trigger("undoSub1");
    EXPECT_EQ(f.undo().counter(), 1);
    EXPECT_TRUE(f.canvas().working() == stroked);
    EXPECT_EQ(slider->value(), 100);
    expectViewportShows(f, stroked);
    ASSERT_TRUE(f.waitForWrites(20000));
    EXPECT_FALSE(QFile::exists(undo("Undo2.bmp")));

    // Moves in a row: the newest counts, from the picture before the moves.
    for (int quality : {30, 45, 20})
        slider->setValue(quality);
    const QImage at20 = wholeJpegPass(stroked, 20, home.filePath("direct20.jpg"));
    expectViewportShows(f, at20);
    EXPECT_TRUE(f.jpegPreview() == at20); // waits for the pass when still at work
    EXPECT_FALSE(f.jpegPreviewPending());
    EXPECT_TRUE(f.canvas().stored() == stroked);
    EXPECT_EQ(picturetest::readAll(temp("default.jpg")), picturetest::readAll(home.filePath("direct20.jpg")));

    // Save As a bitmap right after a move: the slider goes back to 100, and the
    // bitmap holds the picture, byte for byte, never its preview.
    slider->setValue(35);
    dialogs.answers.append({home.filePath("saved.bmp"), 3});
    f.mnuFileSaveAs_Click();
    ASSERT_TRUE(EditorCanvas::writeBitmap(stroked, UsersName(home.filePath("expected.bmp"))));
    EXPECT_EQ(picturetest::readAll(home.filePath("saved.bmp")), picturetest::readAll(home.filePath("expected.bmp")));
    EXPECT_EQ(slider->value(), 100);

    // The preview file, a name of the editor's own, cannot be written (a folder, or a
    // link to a file of the user's, planted under it): the writer's message comes,
    // nothing is written where the link leads, and the canvas shows the reference copy.
    const QImage clean = f.canvas().working().copy();
    const QString thesis = home.filePath("thesis.txt");
    const QByteArray thesisBytes = "my thesis\n";
    const struct {
        const char* name;
        std::function<bool()> plant;
        int quality;
        const char* reason;
    } rows[] = {
        {"a folder", [&] { return QDir().mkpath(temp("default.jpg")); }, 40, ""},
        {"a link to the user's file", [&] { return QFile::link(thesis, temp("default.jpg")); }, 41, "link"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(platform::TextFile::writeBytes(UsersName(thesis), thesisBytes));
        QFile::remove(temp("default.jpg"));
        QDir(temp("default.jpg")).removeRecursively();
        ASSERT_TRUE(row.plant());
        testenv::MessageRecorder messages;
        slider->setValue(row.quality);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.jpegPreviewPending(); }, 60000));
        EXPECT_TRUE(f.jpegPreview().isNull());
        expectViewportShows(f, clean);
        EXPECT_TRUE(f.canvas().working() == clean);
        EXPECT_TRUE(f.canvas().stored() == clean);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.startsWith("Failed to save to JPG " + temp("default.jpg") + ": "))
            << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains(row.reason)) << messages.shown[0].text.toStdString();
        EXPECT_EQ(picturetest::readAll(thesis), thesisBytes);
    }
}


TEST_F(EditorWindow, EveryWayAPictureEntersStartsANewUndoHistory)
{
    // Picture A (the hand-over file) is edited first, then B enters the editor;
    // one stroke on B, Undo twice and Save must write B as it entered, never a
    // backup of A. By the hosts' entry, by File › Open, by File › Edit Project
    // Pics and by File › New (whose picture has no file yet: Save asks for one).
    enum class Entry { Host, Open, Edit, New };
    const struct {
        Entry entry;
        const char* name;
    } rows[] = {{Entry::Host, "host"}, {Entry::Open, "open"}, {Entry::Edit, "edit"}, {Entry::New, "new"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString b = home.filePath(QStringLiteral("B-%1.bmp").arg(QLatin1String(row.name)));
        ASSERT_TRUE(EditorCanvas::writeBitmap(solid(300, 200, qRgb(0, 255, 0)), UsersName(b)));
        const QImage onDisk = EditorCanvas::readPicture(b);
        Form1& f = open();
        f.Toolbar1_ButtonClick("k1");
        for (int x : {20, 40, 60})
            stroke(x);
        ASSERT_EQ(f.undo().counter(), 3);

        QString target = b;
        switch (row.entry) {
        case Entry::Host:
            ASSERT_TRUE(f.openPicture(b));
            break;
        case Entry::Open:
            dialogs.answers = {{b, 0}};
            trigger("mnuFileOpen");
            break;
        case Entry::Edit:
            dialogs.answers = {{b, 0}};
            trigger("mnuFileEdit");
            break;
        case Entry::New:
            trigger("mnuFileNew");
            target = home.filePath(QStringLiteral("new.bmp"));
            dialogs.answers = {{target, 3}};
            break;
        }
        const QImage entered = f.canvas().working().copy();
        EXPECT_EQ(f.undo().counter(), 0);
        EXPECT_FALSE(child<QAction>("undoSub3")->isVisible()); // A's backups are not offered
        f.Toolbar1_ButtonClick("k1");
        stroke(100);
        ASSERT_FALSE(f.canvas().working() == entered);
        trigger("mnuEditUndo");
        trigger("mnuEditUndo");
        EXPECT_TRUE(f.canvas().working() == entered);
        trigger("mnuFileSave");
        ASSERT_TRUE(f.waitForWrites(20000));
        const QImage saved = EditorCanvas::readPicture(target);
        ASSERT_FALSE(saved.isNull());
        EXPECT_TRUE(saved.convertToFormat(QImage::Format_RGB32) == entered.convertToFormat(QImage::Format_RGB32));
        if (row.entry != Entry::New)
            EXPECT_TRUE(saved.convertToFormat(QImage::Format_RGB32) == onDisk.convertToFormat(QImage::Format_RGB32));
        form->hide();
        delete form;
        form = nullptr;
        dialogs.answers.clear();
    }
}

TEST_F(EditorWindow, NoOtherPictureComesBackIntoTheCanvas)
{
    // Each way a picture the user did not choose could come back: the canvas,
    // read pixel for pixel, holds the user's own picture afterwards.
    const auto rgb = [](const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); };
    const QImage a = picturetest::noisyGradient(320, 240);
    const QImage b = solid(300, 200, qRgb(0, 255, 0));
    const QString bPath = home.filePath("b.bmp");

    {
        SCOPED_TRACE("activation while the JPEG preview is shown");
        ASSERT_TRUE(EditorCanvas::writeBitmap(a, UsersName(temp("default.bmp"))));
        Form1& f = open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        auto* slider = child<QSlider>("Slider1");
        slider->setValue(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.jpegPreviewPending(); }, 60000));
        ASSERT_FALSE(rgb(f.jpegPreview()) == rgb(a)) << "the preview at 0 looks like the picture";
        // Another window, then back.
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        EXPECT_TRUE(rgb(f.canvas().working()) == rgb(a));
        slider->setValue(100);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.jpegPreviewPending(); }, 60000));
        EXPECT_TRUE(rgb(f.canvas().working()) == rgb(a));
        delete form;
        form = nullptr;
    }
    {
        SCOPED_TRACE("the Undo Ghost after a new picture");
        ASSERT_TRUE(EditorCanvas::writeBitmap(a, UsersName(temp("default.bmp"))));
        ASSERT_TRUE(EditorCanvas::writeBitmap(b, UsersName(bPath)));
        // An earlier window leaves backups of A.
        Form1& first = open();
        first.Toolbar1_ButtonClick("k1");
        for (int x : {20, 40, 60})
            stroke(x);
        ASSERT_TRUE(first.waitForWrites(20000));
        delete form;
        form = nullptr;
        Form1& f = open();
        ASSERT_TRUE(f.openPicture(bPath));
        EXPECT_FALSE(child<QAction>("mnuEditGhost")->isVisible());
        // Even asked for, a ghost entry brings nothing of A back.
        f.mnuEditGhost_Click();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        trigger("undoSub2");
        EXPECT_TRUE(rgb(f.canvas().working()) == rgb(b));
        delete form;
        form = nullptr;
    }
    {
        SCOPED_TRACE("a second editor window");
        ASSERT_TRUE(EditorCanvas::writeBitmap(a, UsersName(temp("default.bmp"))));
        Form1& f = open();
        f.Toolbar1_ButtonClick("k1");
        stroke(20);
        const QImage mine = f.canvas().working().copy();
        stroke(40);
        ASSERT_TRUE(f.waitForWrites(20000));
        // Another window (another program's, as far as the files go) edits B.
        Form1 second(host, dialogs);
        second.show();
        ASSERT_TRUE(second.openPicture(bPath));
        EXPECT_NE(second.undoFolder(), f.undoFolder());
        second.Toolbar1_ButtonClick("k1");
        for (int x : {100, 120, 140}) {
            second.Picture1_MouseDown(1, Qt::NoModifier, {x, 10});
            second.Picture1_MouseMove(Qt::LeftButton, Qt::NoModifier, {x, 60});
            second.Picture1_MouseUp(1, Qt::NoModifier, {x, 60});
        }
        ASSERT_TRUE(second.waitForWrites(20000));
        trigger("mnuEditUndo");
        EXPECT_TRUE(rgb(f.canvas().working()) == rgb(mine));
        // The folder is the window's own: owner-only, and the other window going
        // takes nothing of it.
        const QString folder = second.undoFolder();
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        delete form;
        form = nullptr;
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("Undo1.bmp")));
        second.close();
    }
    {
        SCOPED_TRACE("undo past the arrival after another program wrote the file");
        ASSERT_TRUE(EditorCanvas::writeBitmap(b, UsersName(bPath)));
        Form1& f = open();
        ASSERT_TRUE(f.openPicture(bPath));
        const QImage arrived = f.canvas().working().copy();
        f.Toolbar1_ButtonClick("k1");
        stroke(20);
        ASSERT_TRUE(EditorCanvas::writeBitmap(a, UsersName(bPath))); // another program's later picture
        trigger("mnuEditUndo");
        trigger("mnuEditUndo");
        EXPECT_TRUE(rgb(f.canvas().working()) == rgb(arrived));
        stroke(40);
        trigger("undoSub0"); // "Undo all"
        EXPECT_TRUE(rgb(f.canvas().working()) == rgb(arrived));
        delete form;
        form = nullptr;
    }
}

TEST_F(EditorWindow, AWindowsUndoFolderGoesWithTheWindow)
{
    Form1& f = open();
    f.Toolbar1_ButtonClick("k1");
    stroke(20);
    ASSERT_TRUE(f.waitForWrites(20000));
    const QString folder = f.undoFolder();
    EXPECT_TRUE(folder.startsWith(temp("")));
    EXPECT_TRUE(QFileInfo::exists(undo("Undo1.bmp")));
    f.close();
    delete form;
    form = nullptr;
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(EditorWindow, APipeNamedLikeAPictureIsRefusedAtOnceByEveryEntry)
{
    Form1& f = open();
    testenv::UnwrittenPipe pipe(home.filePath("photo.jpg"));
    ASSERT_TRUE(pipe.made());
    const QString title = f.windowTitle();
    // Not only a pipe: a link to it, a folder, a socket and a device alike.
    for (const QString& path : testenv::notRegularFiles(home.path(), "shot.jpg", pipe)) {
        SCOPED_TRACE(path.toStdString());
        // File › Open says why in a box; the hosts' entry hands the reason back.
        testenv::MessageRecorder messages;
        dialogs.answers = {{path, 0}};
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] { trigger("mnuFileOpen"); }));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(path)) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains("not a regular file")) << messages.shown[0].text.toStdString();
        QString error;
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] { EXPECT_FALSE(f.openPicture(path, &error)); }));
        EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
        EXPECT_EQ(f.windowTitle(), title);
        EXPECT_TRUE(testenv::eventLoopTurns());
    }
}

// The Paper Size dialog shows every caption whole, a large picture's current
// size included, and the editor's border-size box its widest number.
TEST_F(EditorWindow, PaperSizeCaptionsAndTheBorderSizeShowWhole)
{
    ASSERT_TRUE(EditorCanvas::writeBitmap(solid(1200, 1024, qRgb(0, 0, 255)), UsersName(temp("default.bmp"))));
    Form1& f = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    trigger("mnuEditResize2");
    auto* dialog = form->findChild<frmResize*>("frmResize");
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(testenv::cutCaptions(dialog, testenv::TextBoxes::Checked), QStringList());
    dialog->close();

    auto* border = child<QSpinBox>("UpDown1");
    ASSERT_NE(border, nullptr);
    border->setValue(99);
    EXPECT_EQ(child<QLineEdit>("Text2")->text(), "99");
    QStringList cut = testenv::cutCaptions(&f, testenv::TextBoxes::Checked);
    EXPECT_EQ(cut.filter(QRegularExpression("^(Text2|UpDown1|Command941|CancelButton|Command3):")), QStringList());
}

// A save that fails shows one box that names the file and the system's reason,
// whatever the type; Save in place the same.
TEST_F(EditorWindow, AFailedSaveShowsOneBoxWithTheSystemsReason)
{
    Form1& f = open();
    const struct {
        const char* name;
        int filter;
    } rows[] = {{"x.bmp", 3}, {"x.gif", 2}, {"x.jpg", 1}};
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = home.filePath(QStringLiteral("missing/") + QLatin1String(row.name));
        testenv::MessageRecorder messages;
        dialogs.answers = {{path, row.filter}};
        trigger("mnuFileSaveAs");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains(path)) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains(reason)) << messages.shown[0].text.toStdString();
    }
    // Save in place, the file's folder gone meanwhile.
    const QString folder = home.filePath("gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString bmp = folder + "/in-place.bmp";
    ASSERT_TRUE(EditorCanvas::writeBitmap(solid(30, 20, qRgb(0, 255, 0)), UsersName(bmp)));
    ASSERT_TRUE(f.openPicture(bmp));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The file went with its folder: the user is asked first, and says to save it again.
    testenv::MessageRecorder messages({platform::MsgAnswer::Yes, platform::MsgAnswer::Ok});
    trigger("mnuFileSave");
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[0].text.contains("deleted by another program")) << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[1].text.contains(bmp)) << messages.shown[1].text.toStdString();
    EXPECT_TRUE(messages.shown[1].text.contains(reason)) << messages.shown[1].text.toStdString();
}

TEST_F(EditorWindow, SaveWritesThePictureOnScreenUnderItsOwnNameThroughNewOpenAndSaveAs)
{
    const auto rgb = [](const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); };
    const QString b = home.filePath(QStringLiteral("B.bmp"));
    ASSERT_TRUE(EditorCanvas::writeBitmap(solid(300, 200, qRgb(0, 255, 0)), UsersName(b)));
    const QImage bOnDisk = rgb(EditorCanvas::readPicture(b));
    Form1& f = open();

    // New, strokes on the new picture, then B opened: Undo as often as the menu
    // lets goes no further back than B, and Save writes B as it is.
    trigger("mnuFileNew");
    f.Toolbar1_ButtonClick("k1");
    stroke(20);
    stroke(40);
    dialogs.answers = {{b, 0}};
    trigger("mnuFileOpen");
    ASSERT_EQ(f.windowTitle(), b);
    for (int i = 0; i < 4; ++i)
        trigger("mnuEditUndo");
    EXPECT_TRUE(rgb(f.canvas().working()) == bOnDisk);
    trigger("mnuFileSave");
    ASSERT_TRUE(f.waitForWrites(20000));
    EXPECT_TRUE(rgb(EditorCanvas::readPicture(b)) == bOnDisk);

    // A stroke, Save As C, another stroke, Undo and Save: C holds the picture
    // after the first stroke, B is as it was.
    f.Toolbar1_ButtonClick("k1");
    stroke(60);
    const QImage afterFirst = rgb(f.canvas().working());
    const QString c = home.filePath(QStringLiteral("C.bmp"));
    dialogs.answers = {{c, 3}};
    trigger("mnuFileSaveAs");
    ASSERT_TRUE(f.waitForWrites(20000));
    ASSERT_EQ(f.windowTitle(), c);
    stroke(80);
    ASSERT_FALSE(rgb(f.canvas().working()) == afterFirst);
    trigger("mnuEditUndo");
    EXPECT_TRUE(rgb(f.canvas().working()) == afterFirst);
    trigger("mnuFileSave");
    ASSERT_TRUE(f.waitForWrites(20000));
    EXPECT_TRUE(rgb(EditorCanvas::readPicture(c)) == afterFirst);
    EXPECT_TRUE(rgb(EditorCanvas::readPicture(b)) == bOnDisk);
}

// Save writes an opened bitmap back in place: over a change another program
// made to the file since it was read or saved here only when the user says so.
TEST_F(EditorWindow, SaveInPlaceAsksBeforeOverwritingAFileAnotherProgramChanged)
{
    using platform::MsgAnswer;
    const auto rgb = [](const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); };
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    Form1& f = open();
    const QString bmp = home.filePath(QStringLiteral("shared.bmp"));
    // Opens the picture afresh, makes an edit, and lets another program at it.
    const auto openEditAndChange = [&](const testenv::OtherProgramChange& change) {
        QFile::remove(bmp);
        if (!EditorCanvas::writeBitmap(solid(30, 20, qRgb(0, 255, 0)), UsersName(bmp)) || !testenv::writtenAnHourAgo(bmp) ||
            !f.openPicture(bmp))
            return false;
        f.canvas().working().setPixel(1, 1, qRgb(255, 0, 0));
        return testenv::changeByAnotherProgram(bmp, QString::fromLatin1(change.script));
    };
    for (const testenv::OtherProgramChange& change : testenv::kOtherProgramChanges) {
        SCOPED_TRACE(change.name);
        ASSERT_TRUE(openEditAndChange(change));
        const QByteArray theirs = bytesOf(bmp);
        {
            testenv::MessageRecorder boxes(MsgAnswer::No);
            trigger("mnuFileSave");
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains(change.deletes ? "deleted by another program"
                                                                    : "changed by another program"))
                << boxes.shown[0].text.toStdString();
            EXPECT_EQ(QFileInfo::exists(bmp), !change.deletes);
            EXPECT_EQ(bytesOf(bmp), theirs);
            EXPECT_EQ(f.windowTitle(), bmp);
            EXPECT_EQ(rgb(f.canvas().working()).pixel(1, 1), qRgb(255, 0, 0));
        }
        {
            testenv::MessageRecorder boxes(MsgAnswer::Yes);
            trigger("mnuFileSave");
            EXPECT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(rgb(EditorCanvas::readPicture(bmp)).pixel(1, 1), qRgb(255, 0, 0));
        }
        // Saved here since: the next save asks nothing.
        testenv::MessageRecorder boxes(MsgAnswer::Yes);
        f.canvas().working().setPixel(2, 2, qRgb(255, 0, 0));
        trigger("mnuFileSave");
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
        EXPECT_EQ(rgb(EditorCanvas::readPicture(bmp)).pixel(2, 2), qRgb(255, 0, 0));
    }
    for (const testenv::OtherProgramChange& change : testenv::kBytesKeptChanges) {
        SCOPED_TRACE(change.name);
        ASSERT_TRUE(openEditAndChange(change));
        testenv::MessageRecorder boxes(MsgAnswer::Yes);
        trigger("mnuFileSave");
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
        EXPECT_EQ(rgb(EditorCanvas::readPicture(bmp)).pixel(1, 1), qRgb(255, 0, 0));
    }
}

// On a disk whose clock moves in seconds, another program rewrites some pixels of the
// bitmap in the second the window opened it and keeps its times: only the bytes tell.
// Save asks, small picture or large (the window knows the file by the digest of the bytes
// it decoded); No leaves the other program's bytes.
TEST_F(EditorWindow, ARewriteOfTheSameLengthInTheSecondOfTheOpenIsAskedAboutAtTheSave)
{
    using platform::MsgAnswer;
    testenv::CoarseClockDisk disk(home.path(), 40);
    if (!disk.mounted())
        GTEST_SKIP() << "needs root, to mount a disk whose clock moves in seconds";
    Form1& f = open();
    for (const QSize size : {QSize(30, 20), QSize(1500, 1000)}) {
        SCOPED_TRACE(size.width());
        const QString bmp = disk.filePath(QStringLiteral("stamped.bmp"));
        const QString kept = home.filePath(QStringLiteral("kept.bmp"));
        QFile::remove(kept);
        ASSERT_TRUE(EditorCanvas::writeBitmap(solid(size.width(), size.height(), qRgb(0, 255, 0)), UsersName(kept)));
        const QByteArray original = fileBytes(kept);
        ASSERT_EQ(original.size() > platform::FileIdentity::kDigestLimit, size.width() > 30);
        bool arranged = false;
        // The file written, opened and rewritten all in one second; begun anew when the
        // machine was too slow for that.
        for (int attempt = 0; attempt < 10 && !arranged; ++attempt) {
            testenv::CoarseClockDisk::waitForTheStartOfASecond();
            ASSERT_TRUE(picturetest::writeAll(bmp, original));
            struct stat written {};
            ASSERT_EQ(::stat(QFile::encodeName(bmp).constData(), &written), 0);
            ASSERT_TRUE(f.openPicture(bmp));
            ASSERT_TRUE(testenv::changeByAnotherProgram(
                bmp, QStringLiteral("printf '\\377\\377\\377' | dd of=\"$1\" bs=1 seek=%1 conv=notrunc 2>/dev/null"
                                    " && touch -m -d @%2 \"$1\"")
                         .arg(original.size() - 30)
                         .arg(written.st_mtim.tv_sec)));
            arranged = testenv::CoarseClockDisk::statusAsWritten(bmp, written);
        }
        if (!arranged)
            GTEST_SKIP() << "the machine never wrote, opened and rewrote the picture within one second";
        const QByteArray theirs = fileBytes(bmp);
        ASSERT_NE(theirs, original);
        f.canvas().working().setPixel(1, 1, qRgb(255, 0, 0));
        {
            testenv::MessageRecorder boxes(MsgAnswer::No);
            trigger("mnuFileSave");
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains("changed by another program")) << boxes.shown[0].text.toStdString();
        }
        EXPECT_TRUE(fileBytes(bmp) == theirs) << "the other program's pixels were written over";
        QFile::remove(bmp);
    }
}

// Bound to a page, Save As a bitmap: another program that appends to the file the
// instant the save is done (a watcher acting when the file is closed) is not taken for
// the window's own write, and the next Save asks before writing over it.
TEST_F(EditorWindow, BoundToAPageABitmapSavedAsIsKnownAsItsSaveWroteIt)
{
    using platform::MsgAnswer;
    struct Page : PageBinding {
        QString path;
        QString pagePath() const override { return path; }
        QString selectionType() const override { return {}; }
        bool insertHtml(const QString&) override { return true; }
        bool replaceSelectionHtml(const QString&) override { return true; }
        bool setPageBackground(const QString&) override { return true; }
        QString favoritesFolder() const override { return {}; }
        QString readShortcutUrl(const QString&) override { return {}; }
        double nextRandom() override { return 0.5; }
    };
    struct PageHost : FakeHost {
        Page page;
        PageBinding* pageBinding() override { return &page; }
    };
    PageHost pageHost;
    pageHost.page.path = home.filePath(QStringLiteral("index.html"));
    ASSERT_TRUE(picturetest::writeAll(pageHost.page.path, "<html><body></body></html>"));
    form = new Form1(pageHost, dialogs);
    form->show();
    Form1& f = *form;
    const QString bmp = home.filePath(QStringLiteral("drawn.bmp"));
    {
        testenv::AppendingWatcher watcher(bmp, testenv::AppendingWatcher::When::AfterTheWrite);
        testenv::MessageRecorder none;
        dialogs.answers.append({bmp, 3});
        trigger("mnuFileSaveAs");
        ASSERT_TRUE(watcher.appended());
        EXPECT_TRUE(none.shown.isEmpty()) << none.shown.value(0).text.toStdString();
    }
    ASSERT_EQ(f.windowTitle(), bmp);
    const QByteArray theirs = fileBytes(bmp);
    ASSERT_TRUE(theirs.endsWith(testenv::AppendingWatcher::kLine));
    f.canvas().working().setPixel(1, 1, qRgb(255, 0, 0));
    {
        testenv::MessageRecorder boxes(MsgAnswer::No);
        trigger("mnuFileSave");
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains("changed by another program")) << boxes.shown[0].text.toStdString();
    }
    EXPECT_EQ(fileBytes(bmp), theirs);
    form->hide();
    delete form;
    form = nullptr;
}

// Save As gives the name the dialog returned the type of the filter chosen: a file
// already under that other name is asked about (the dialog asked about the name it
// showed), and "No" leaves it as it was, byte for byte. The very name the dialog
// showed is not asked about again.
TEST_F(EditorWindow, SaveAsAsksAgainAboutANameGivenTheFiltersType)
{
    Form1& f = open();
    const struct {
        const char* typed;
        int filter;
        const char* written;
    } rows[] = {
        {"pic", 1, "pic.jpg"},
        {"holiday.png", 2, "holiday.gif"},
        {"scan", 3, "scan.bmp"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const QString written = home.filePath(QString::fromLatin1(row.written));
        const QByteArray photo = QByteArray("a photo of the user's: ") + row.written;
        ASSERT_TRUE(picturetest::writeAll(written, photo));
        {
            testenv::MessageRecorder messages(platform::MsgAnswer::No);
            dialogs.answers.append({home.filePath(QString::fromLatin1(row.typed)), row.filter});
            f.mnuFileSaveAs_Click();
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text, written + " already exists.\nDo you want to replace it?");
            EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNo);
        }
        EXPECT_EQ(picturetest::readAll(written), photo);
        EXPECT_NE(f.windowTitle(), written);
        {
            testenv::MessageRecorder messages(platform::MsgAnswer::Yes);
            dialogs.answers.append({home.filePath(QString::fromLatin1(row.typed)), row.filter});
            f.mnuFileSaveAs_Click();
            EXPECT_EQ(messages.shown.size(), 1);
        }
        EXPECT_EQ(EditorCanvas::readPicture(written).size(), f.canvas().size());
        EXPECT_EQ(f.windowTitle(), written);
    }
    // Typed whole, the name is the dialog's own: no second question.
    const QString control = home.filePath("control.jpg");
    ASSERT_TRUE(picturetest::writeAll(control, "old control"));
    testenv::MessageRecorder none;
    dialogs.answers.append({control, 1});
    f.mnuFileSaveAs_Click();
    EXPECT_TRUE(none.shown.isEmpty());
    EXPECT_TRUE(picturetest::readAll(control).startsWith("\xFF\xD8"));
}

// The picture's own JPEG or GIF file, changed by another program since the editor
// read it: a Save As onto it asks first, and "No" keeps the other program's bytes.
TEST_F(EditorWindow, SaveAsOntoItsOwnFileChangedElsewhereAsksFirst)
{
    Form1& f = open();
    for (const auto& [name, filter] : {std::pair<const char*, int>{"own.jpg", 1}, {"own.gif", 2}}) {
        SCOPED_TRACE(name);
        const QString path = home.filePath(QString::fromLatin1(name));
        {
            testenv::MessageRecorder messages(platform::MsgAnswer::Yes);
            dialogs.answers.append({path, filter});
            f.mnuFileSaveAs_Click();
        }
        ASSERT_EQ(f.windowTitle(), path);
        QByteArray changed = picturetest::readAll(path);
        changed.append("another program's line\n");
        ASSERT_TRUE(picturetest::writeAll(path, changed));
        {
            testenv::MessageRecorder messages(platform::MsgAnswer::No);
            dialogs.answers.append({path, filter});
            f.mnuFileSaveAs_Click();
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains("has been changed by another program"))
                << messages.shown[0].text.toStdString();
        }
        EXPECT_EQ(picturetest::readAll(path), changed);
    }
}

// Tools › Filters and 3D Text hand the picture over in Temp/default.bmp: where it
// cannot be written, the reason is shown and no tool starts on an old file.
TEST_F(EditorWindow, AToolIsNotStartedOnAHandOverThatWasNotWritten)
{
    QTemporaryDir programs;
    Form1& f = open();
    f.setProgramFolder(programs.path());
    ASSERT_TRUE(testenv::installRecorder(programs.path(), "Siftane"));
    ASSERT_TRUE(testenv::installRecorder(programs.path(), "Glyphora"));
    const QString record = programs.filePath("record.txt");
    qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    const QString thesis = home.filePath("thesis.txt");
    ASSERT_TRUE(picturetest::writeAll(thesis, "my thesis\n"));
    ASSERT_TRUE(QFile::remove(temp("default.bmp")));
    const struct {
        const char* name;
        std::function<bool()> plant;
    } rows[] = {
        {"a folder", [&] { return QDir().mkpath(temp("default.bmp")); }},
        {"a link to the user's file", [&] { return QFile::link(thesis, temp("default.bmp")); }},
    };
    for (const auto& row : rows) {
        for (const char* tool : {"mnuToolsFilters", "mnuTools3D"}) {
            SCOPED_TRACE(std::string(row.name) + " " + tool);
            QFile::remove(temp("default.bmp"));
            QDir(temp("default.bmp")).removeRecursively();
            ASSERT_TRUE(row.plant());
            testenv::MessageRecorder messages;
            trigger(tool);
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains(temp("default.bmp"))) << messages.shown[0].text.toStdString();
            EXPECT_TRUE(child<QToolButton>("Command4")->isHidden());
            EXPECT_EQ(picturetest::readAll(thesis), "my thesis\n");
        }
    }
    qunsetenv("VELMORA_RECORD_FILE");
    EXPECT_FALSE(QFile::exists(record)); // no tool started
}

// A hand-over file that is there but cannot be read (cut short) opens as a blank
// canvas; closed without an edit, the editor leaves the file as it was.
TEST_F(EditorWindow, AnUnreadableHandOverIsNotOverwrittenByTheBlankCanvas)
{
    QByteArray whole;
    {
        QBuffer buffer(&whole);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(solid(64, 48, qRgb(10, 200, 30)).save(&buffer, "BMP"));
    }
    const QByteArray cut = whole.left(whole.size() / 2);
    ASSERT_TRUE(picturetest::writeAll(temp("default.bmp"), cut));
    Form1& f = open();
    EXPECT_EQ(f.canvas().size(), QSize(728, 482)); // the blank canvas
    f.close();
    EXPECT_EQ(picturetest::readAll(temp("default.bmp")), cut);
    delete form;
    form = nullptr;

    // Edited, the canvas is the user's work: closing writes it.
    Form1& again = open();
    again.canvas().working().setPixel(3, 3, qRgb(255, 0, 0));
    again.close();
    EXPECT_EQ(EditorCanvas::readPicture(temp("default.bmp")).pixel(3, 3), qRgb(255, 0, 0));
}

// Closing writes the picture back into its hand-over file; where that cannot be done,
// the reason is shown and the window stays open with the picture, so that nothing is
// lost; once the file can be written, the close goes through.
TEST_F(EditorWindow, AClosingWhoseHandOverCannotBeWrittenSaysWhyAndStaysOpen)
{
    const QString tempFolder = platform::Folders::suitePath("Temp");
    const QString elsewhere = home.filePath("elsewhere");
    const struct {
        const char* name;
        std::function<bool()> plant;
        std::function<bool()> clear;
    } rows[] = {
        {"a folder in place of the file", [&] { return QFile::remove(temp("default.bmp")) && QDir().mkpath(temp("default.bmp")); },
         [&] { return QDir(temp("default.bmp")).removeRecursively(); }},
        {"the hand-over folder a link",
         [&] {
             return QDir(tempFolder).removeRecursively() && QDir().mkpath(elsewhere)
                    && QFile::link(elsewhere, tempFolder);
         },
         [&] { return QFile::remove(tempFolder) && QDir().mkpath(tempFolder); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(EditorCanvas::writeBitmap(solid(400, 300, qRgb(0, 0, 255)), UsersName(temp("default.bmp"))));
        Form1& f = open();
        f.canvas().working().setPixel(3, 3, qRgb(255, 0, 0));
        ASSERT_TRUE(row.plant());
        {
            testenv::MessageRecorder messages;
            EXPECT_FALSE(f.close());
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains(temp("default.bmp"))) << messages.shown[0].text.toStdString();
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(host.closed, 0);
            EXPECT_EQ(f.canvas().working().pixel(3, 3), qRgb(255, 0, 0));
            EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "nothing written where a link leads";
        }
        ASSERT_TRUE(row.clear());
        EXPECT_TRUE(f.close());
        EXPECT_EQ(host.closed, 1);
        EXPECT_EQ(EditorCanvas::readPicture(temp("default.bmp")).pixel(3, 3), qRgb(255, 0, 0));
        delete form;
        form = nullptr;
        host.closed = 0;
    }
}

// The slider moved off 100 by keys (arrows, Page Down) rather than by dragging
// its handle: the preview and the picture back at 100 are made from the picture
// as the user left it, the last stroke included.
TEST_F(EditorWindow, TheQualitySliderMovedByKeysKeepsTheLastStroke)
{
    const QImage a = picturetest::noisyGradient(320, 240);
    for (const auto& [down, up] : {std::pair{Qt::Key_Left, Qt::Key_Right}, std::pair{Qt::Key_PageDown, Qt::Key_End}}) {
        SCOPED_TRACE(int(down));
        ASSERT_TRUE(EditorCanvas::writeBitmap(a, UsersName(temp("default.bmp"))));
        Form1& f = open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.Toolbar1_ButtonClick("k1");
        stroke(100);
        const QImage stroked = f.canvas().working().copy();
        ASSERT_FALSE(stroked == a.convertToFormat(QImage::Format_RGB32));
        auto* slider = child<QSlider>("Slider1");
        slider->setFocus();
        QTest::keyClick(slider, down);
        ASSERT_LT(slider->value(), 100);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.jpegPreviewPending(); }, 60000));
        EXPECT_TRUE(f.canvas().working() == stroked);
        EXPECT_TRUE(f.jpegPreview() == wholeJpegPass(stroked, slider->value(), home.filePath("look.jpg")));
        QTest::keyClick(slider, up);
        ASSERT_EQ(slider->value(), 100);
        EXPECT_TRUE(f.canvas().working() == stroked);
        // Save writes the picture with its stroke.
        dialogs.answers.append({home.filePath("kept.bmp"), 3});
        f.mnuFileSaveAs_Click();
        ASSERT_TRUE(f.waitForWrites(20000));
        EXPECT_TRUE(EditorCanvas::readPicture(home.filePath("kept.bmp")) == stroked);
        delete form;
        form = nullptr;
    }
}

// Pictures that state 64 to 256 million pixels in a megabyte or two, and
// run-length bitmaps whose codes set next to none of theirs, opened by File ›
// Open in a window started afresh for each.
class EditorBigPictures : public EditorWindow {
protected:
    picturetest::Opened openBig(const picturetest::BigPicture& picture)
    {
        picturetest::Opened opened;
        const QString path = home.filePath(picture.name);
        if (!picturetest::writeAll(path, picture.bytes)) {
            ADD_FAILURE() << "cannot write " << path.toStdString();
            return opened;
        }
        Form1& f = open();
        testenv::MessageRecorder messages;
        dialogs.answers = {{path, 0}};
        trigger("mnuFileOpen");
        // What the opening hands to other threads (the hand-over file, the undo
        // picture) is part of what it takes.
        EXPECT_TRUE(f.waitForWrites(60000));
        QCoreApplication::processEvents();
        for (const auto& box : messages.shown)
            opened.messages.append(box.text);
        if (opened.messages.isEmpty())
            opened.pixels = qint64(f.canvas().size().width()) * f.canvas().size().height();
        form->hide();
        delete form;
        form = nullptr;
        QFile::remove(path);
        return opened;
    }
};

TEST_F(EditorBigPictures, HollowRunLengthPicturesAreRefusedWithoutTheirMemory)
{
    picturetest::expectOneCopyWithinBound(picturetest::runLengthPictures(), picture::EditorCanvas::kMostPixels,
                                          [&](const auto& picture) { return openBig(picture); });
}

TEST_F(EditorBigPictures, LargeLegalPicturesAreHeldOnceWithinTheStatedBound)
{
    picturetest::expectOneCopyWithinBound(picturetest::largeLegalPictures(), picture::EditorCanvas::kMostPixels,
                                          [&](const auto& picture) { return openBig(picture); });
}

TEST_F(EditorBigPictures, APngOfAGigabyteInAMegabyteIsHeldOnceOrRefusedInMegapixels)
{
    picturetest::expectOneCopyWithinBound(picturetest::largestPng(), picture::EditorCanvas::kMostPixels,
                                          [&](const auto& picture) { return openBig(picture); });
}

// A picture pasted floats where the user sees it, whatever its size (an icon of a
// few pixels included), and whatever then writes or copies the picture puts it
// down there first: the bitmap saved in place, the hand-over file at Close, the
// clipboard and canvas of Auto Size.
TEST_F(EditorWindow, AFloatingPasteOfAnySizeIsInWhatEveryExitWrites)
{
    struct Case {
        QSize pasted;
        std::vector<const char*> actions; // triggered in turn; "close" closes the window
        bool handOver;                    // the file judged is the hand-over file
    };
    const Case cases[] = {
        {{8, 8}, {"mnuFileSave"}, false},
        {{30, 6}, {"mnuFileSave"}, false},
        {{6, 30}, {"close"}, true},
        {{40, 40}, {"mnuEditResize", "mnuFileSave"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pasted.width() << "x" << c.pasted.height() << " " << c.actions.front());
        Form1& f = open();
        const QString bmp = home.filePath("icon.bmp");
        ASSERT_TRUE(EditorCanvas::writeBitmap(solid(100, 80, qRgb(0, 0, 255)), UsersName(bmp)));
        ASSERT_TRUE(f.openPicture(bmp));
        QGuiApplication::clipboard()->setImage(solid(c.pasted.width(), c.pasted.height(), qRgb(255, 0, 0)));
        f.mnuEditPaste_Click();
        ASSERT_TRUE(f.selection().floating);
        const QRect at = f.selection().box;
        for (const char* action : c.actions) {
            if (QByteArray(action) == "close")
                f.close();
            else
                trigger(action);
        }
        const QImage written = EditorCanvas::readPicture(c.handOver ? temp("default.bmp") : bmp);
        ASSERT_FALSE(written.isNull());
        int red = 0;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x)
                red += written.pixel(x, y) == qRgb(255, 0, 0);
        EXPECT_EQ(red, c.pasted.width() * c.pasted.height());
        EXPECT_EQ(written.pixel(at.right() + 1, at.bottom() + 1), qRgb(0, 0, 255));
        form->hide();
        delete form;
        form = nullptr;
    }
}

// Undo while something floats on the canvas (a paste, text typed in its box) takes
// away that alone: the canvas is as it was before it, the stroke before stays, and
// that is what the window shows and Save writes. The next Undo takes the stroke.
TEST_F(EditorWindow, UndoWithSomethingFloatingTakesAwayThatAlone)
{
    struct Case {
        const char* what;
        QSize pasted; // empty: text is typed instead
    };
    for (const Case& c : {Case{"paste", {30, 20}}, Case{"paste that grew the canvas", {130, 20}},
                          Case{"typed text", {}}}) {
        SCOPED_TRACE(c.what);
        testenv::MessageRecorder messages(platform::MsgAnswer::Ok); // Ok to growing the canvas
        const QImage arrival = solid(100, 80, qRgb(0, 0, 255));
        const QString bmp = openAndStroke(arrival);
        ASSERT_FALSE(bmp.isEmpty());
        Form1& f = *form;
        const QImage afterStroke = f.canvas().stored().copy();
        ASSERT_NE(afterStroke, arrival);

        if (c.pasted.isEmpty()) {
            ASSERT_NE(type({40, 30}, {90, 45}, "Hi"), nullptr);
        } else {
            QGuiApplication::clipboard()->setImage(solid(c.pasted.width(), c.pasted.height(), qRgb(255, 0, 0)));
            trigger("mnuEditPaste");
            ASSERT_TRUE(f.selection().floating);
        }

        trigger("mnuEditUndo");
        EXPECT_FALSE(f.selection().floating);
        EXPECT_FALSE(child<QLineEdit>("Text1")->isVisible());
        EXPECT_TRUE(samePicture(f.canvas().working(), afterStroke));
        EXPECT_TRUE(samePicture(f.canvasWidget()->grab().toImage(), afterStroke));
        trigger("mnuFileSave");
        EXPECT_TRUE(samePicture(EditorCanvas::readPicture(bmp), afterStroke));

        trigger("mnuEditUndo");
        EXPECT_TRUE(samePicture(f.canvas().working(), arrival));
        form->hide();
        delete form;
        form = nullptr;
    }
}

// "Undo all" takes away what floats too: the picture as it entered is what shows and
// what Save writes.
TEST_F(EditorWindow, UndoAllTakesAwayWhatFloats)
{
    for (const bool pasted : {true, false}) {
        SCOPED_TRACE(pasted ? "paste" : "typed text");
        const QImage arrival = solid(100, 80, qRgb(0, 0, 255));
        const QString bmp = openAndStroke(arrival);
        ASSERT_FALSE(bmp.isEmpty());
        Form1& f = *form;
        if (pasted) {
            QGuiApplication::clipboard()->setImage(solid(30, 20, qRgb(255, 0, 0)));
            trigger("mnuEditPaste");
        } else {
            ASSERT_NE(type({40, 30}, {90, 45}, "Hi"), nullptr);
        }
        trigger("undoSub0");
        EXPECT_TRUE(samePicture(f.canvasWidget()->grab().toImage(), arrival));
        trigger("mnuFileSave");
        EXPECT_TRUE(samePicture(EditorCanvas::readPicture(bmp), arrival));
        form->hide();
        delete form;
        form = nullptr;
    }
}

// Text typed in its box is put down where the box shows it: the pixels of the text
// on screen before the commit and in the picture after it (and in the file saved)
// are the same, with no shift and nothing cut off. Tolerance is for anti-aliasing only.
TEST_F(EditorWindow, TypedTextIsPutDownWhereItsBoxShowsIt)
{
    // Where the text's ink is: dark pixels, far from the ground.
    const auto ink = [](const QImage& image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 110)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "put down by Enter" : "put down by Save");
        Form1& f = open();
        const QString bmp = home.filePath("ground.bmp");
        ASSERT_TRUE(EditorCanvas::writeBitmap(solid(240, 120, qRgb(160, 200, 240)), UsersName(bmp)));
        ASSERT_TRUE(f.openPicture(bmp));
        QLineEdit* box = type({30, 40}, {200, 52}, "Height gyp");
        ASSERT_NE(box, nullptr);
        box->clearFocus(); // no text cursor among the pixels compared
        const QImage shown = f.canvasWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (byEnter) {
            QTest::keyClick(box, Qt::Key_Return);
            box->clearFocus();
        } else {
            trigger("mnuFileSave");
            ASSERT_FALSE(box->isVisible());
        }
        const QImage put = f.canvasWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(ink(shown).isEmpty());
        EXPECT_EQ(ink(put), ink(shown));
        int apart = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                apart += std::abs(qGray(shown.pixel(x, y)) - qGray(put.pixel(x, y))) > 24;
        EXPECT_EQ(apart, 0) << "pixels that differ by more than anti-aliasing";
        trigger("mnuFileSave");
        EXPECT_TRUE(samePicture(EditorCanvas::readPicture(bmp), put));
        form->hide();
        delete form;
        form = nullptr;
    }
}
