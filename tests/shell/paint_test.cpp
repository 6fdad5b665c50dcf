// The frame's way into the picture editor: the Paint tab, the Gallery button,
// pictures handed over by path, and shut-down.
#include "tests/shell/fakechildren.h"
#include "tests/support/testenv.h"

#include "picture/editorcanvas.h"
#include "picture/form1.h"
#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "shell/frameclientarea.h"
#include "shell/frmmain.h"
#include "shell/tabstrip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiSubWindow>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>

#include <memory>

#include <malloc.h>

#include <gtest/gtest.h>

namespace {

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::isolate(home.path());
        QDir().mkpath(platform::Folders::suitePath(QStringLiteral("Temp")));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::green);
        ASSERT_TRUE(picture::EditorCanvas::writeBitmap(picture, platform::FileWriter::UsersName(platform::Folders::suitePath("Temp/default.bmp"))));
        factory = std::make_unique<FakeFactory>(false);
        frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                          platform::Launcher(installDir.path()), factory.get());
    }
    void TearDown() override { frame.reset(); }

    QTemporaryDir home;
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    std::unique_ptr<FakeFactory> factory;
    std::unique_ptr<frmMain> frame;
};

} // namespace

TEST_F(PaintTest, GalleryButtonAndPaintTabShowTheEditor)
{
    EXPECT_EQ(frame->pictureEditor(), nullptr);
    frame->tbrBrowser1_ButtonClick(QStringLiteral("Gallery"));
    picture::Form1* editor = frame->pictureEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->canvas().size(), QSize(40, 30));
    editor->hide();
    emit frame->tabMain()->tabBarClicked(0);
    EXPECT_EQ(frame->pictureEditor(), editor); // one editor
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(PaintTest, PicturesByPathAndUnreadableOnes)
{
    const QString path = home.filePath(QStringLiteral("photo.png"));
    QImage photo(12, 9, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(photo.save(path));
    ASSERT_TRUE(frame->showPictureEditor(path));
    EXPECT_EQ(frame->pictureEditor()->windowTitle(), path);
    EXPECT_EQ(frame->pictureEditor()->canvas().size(), QSize(12, 9));

    const QString broken = home.filePath(QStringLiteral("broken.bmp"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BM not really");
    file.close();
    const platform::LaunchResult shown = frame->showPictureEditor(broken);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(shown.error.contains(broken));
    EXPECT_EQ(frame->pictureEditor()->windowTitle(), path);
}

TEST_F(PaintTest, ShutDownClosesTheEditorWhichWritesItsPicture)
{
    ASSERT_TRUE(frame->showPictureEditor());
    frame->pictureEditor()->canvas().working().setPixel(2, 2, qRgb(0, 0, 255));
    frame->show();
    EXPECT_TRUE(frame->close());
    const QImage written = picture::EditorCanvas::readPicture(platform::Folders::suitePath("Temp/default.bmp"));
    EXPECT_EQ(written.pixel(2, 2), qRgb(0, 0, 255));
}

namespace {

// The anonymous memory this process holds now, in bytes (what pictures' pixels take),
// after the allocator gave back what was freed.
qint64 anonymousBytes()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace

TEST_F(PaintTest, APictureSentToTheBackgroundOrIntoADocumentIsHeldOnce)
{
    // The editor keeps its picture while the frame shows it behind the windows or a
    // document holds it: both hold the same pixels, not one copy each.
    const QSize size(4000, 3000);
    const qint64 pictureBytes = qint64(size.width()) * size.height() * 4;
    QImage made(size, QImage::Format_RGB32);
    made.fill(qRgb(10, 140, 200));
    const QString path = home.filePath(QStringLiteral("large.png"));
    ASSERT_TRUE(made.save(path));
    made = QImage();
    factory = std::make_unique<FakeFactory>(true);
    factory->documentsWithText = true;
    frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                      platform::Launcher(installDir.path()), factory.get());
    frame->resize(800, 600);
    frame->show();
    ASSERT_TRUE(frame->showPictureEditor(path));
    picture::Form1* editor = frame->pictureEditor();
    ASSERT_EQ(editor->canvas().size(), size);
    QCoreApplication::processEvents();

    // Object into the active document: it holds the picture the editor holds.
    shell::DocumentChild* document = factory->createDocument(*frame);
    ASSERT_NE(document, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(document->form()->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->show();
    frame->mdiArea()->setActiveSubWindow(sub);
    ASSERT_EQ(frame->activeChild(), document);
    // The first hand-over settles what the editor keeps for itself (its view of the
    // picture); the second shows what a document adds.
    // Each reading is taken once the editor's own undo pictures are on disk: the copy
    // queued for one is the editor's, and is let go when written.
    editor->mnuSend_OBJ_Click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->waitForWrites());
    qint64 before = anonymousBytes();
    ASSERT_GT(before, 0);
    editor->mnuSend_OBJ_Click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->waitForWrites());
    QTextCursor at(document->rtfText()->document());
    at.movePosition(QTextCursor::End);
    ASSERT_TRUE(at.charFormat().isImageFormat()) << document->rtfText()->toHtml().left(300).toStdString();
    const QImage held = document->rtfText()->document()
                            ->resource(QTextDocument::ImageResource, QUrl(at.charFormat().toImageFormat().name()))
                            .value<QImage>();
    EXPECT_EQ(held.size(), size);
    EXPECT_EQ(held.pixel(5, 5), qRgb(10, 140, 200));
    EXPECT_LT(anonymousBytes() - before, pictureBytes / 2)
        << "the document holds a copy of " << pictureBytes << " bytes";

    // Background: shown in the middle of the frame's empty area.
    sub->hide();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->waitForWrites());
    before = anonymousBytes();
    editor->mnuSend_BKG_Click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->waitForWrites());
    const QImage shown = frame->mdiArea()->viewport()->grab().toImage();
    EXPECT_EQ(shown.pixel(shown.rect().center()), qRgb(10, 140, 200));
    EXPECT_LT(anonymousBytes() - before, pictureBytes / 2)
        << "the background holds a copy of " << pictureBytes << " bytes";
}
