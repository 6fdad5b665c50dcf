#include "imaging/picturefile.h"
#include "imaging/wholepicture.h"

#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Names that are not regular files, each named like a picture: the one reader
// every program uses refuses them at once, saying why, and never waits for a
// writer; the check for a file cut short does not wait either.
TEST(PictureFile, APipeAFolderOrALinkToAPipeIsRefusedAtOnce)
{
    QTemporaryDir dir;
    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("photo.jpg")), dir.filePath(QStringLiteral("link.png"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bmp")));
    for (const char* name : {"photo.jpg", "link.png", "folder.bmp"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        QImage read;
        QString why;
        bool cut = true;
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
            read = imaging::readPictureFile(path, &why);
            cut = imaging::pictureFileCutShort(path);
        }));
        EXPECT_TRUE(read.isNull());
        EXPECT_FALSE(cut);
        EXPECT_EQ(why, QStringLiteral("it is not a regular file (a folder, a device, a pipe or a socket)."));
    }
    // A missing file names the system's reason; a whole one is read as before.
    QString why;
    EXPECT_TRUE(imaging::readPictureFile(dir.filePath(QStringLiteral("none.png")), &why).isNull());
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(ENOENT)));
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("png-named.jpg")), "PNG"));
    EXPECT_EQ(imaging::readPictureFile(dir.filePath(QStringLiteral("png-named.jpg"))).pixel(4, 2), qRgb(10, 200, 30));
}
