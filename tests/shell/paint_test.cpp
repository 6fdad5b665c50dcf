// The frame's way into the picture editor: the Paint tab, the Gallery button,
// pictures handed over by path, and shut-down.
#include "tests/shell/fakechildren.h"
#include "tests/support/testenv.h"

#include "picture/editorcanvas.h"
#include "picture/form1.h"
#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "shell/frmmain.h"
#include "shell/tabstrip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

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
