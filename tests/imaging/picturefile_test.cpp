#include "imaging/picturefile.h"
#include "imaging/wholepicture.h"

#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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

namespace {

// Writes a PNG of `width` x `height` pixels at 16 bits a channel (RGB), every
// pixel (0x1234, 0x8000, 0xffff), streamed through zlib by python3 so that the
// file stays small however large the picture.
bool writeSixteenBitPng(const QString& path, int width, int height)
{
    const char* script = "import sys, zlib, struct\n"
                         "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
                         "def chunk(kind, data):\n"
                         "    c = struct.pack('>I', len(data)) + kind + data\n"
                         "    return c + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)\n"
                         "row = b'\\x00' + bytes.fromhex('12348000ffff') * w\n"
                         "z = zlib.compressobj(9)\n"
                         "parts = [z.compress(row) for _ in range(h)]\n"
                         "parts.append(z.flush())\n"
                         "with open(sys.argv[1], 'wb') as f:\n"
                         "    f.write(b'\\x89PNG\\r\\n\\x1a\\n')\n"
                         "    f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 16, 2, 0, 0, 0)))\n"
                         "    f.write(chunk(b'IDAT', b''.join(parts)))\n"
                         "    f.write(chunk(b'IEND', b''))\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), path, QString::number(width), QString::number(height)});
    return python.waitForFinished(300000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

} // namespace

// A picture under the suite's pixel limit is read whatever its file's bits a
// channel: a 16-bit PNG decodes to 8 bytes a pixel, twice what the limit's
// memory was once reckoned at.
TEST(PictureFile, ASixteenBitPngUnderThePixelLimitIsRead)
{
    QTemporaryDir dir;
    const struct {
        int width;
        int height;
    } rows[] = {{12000, 12000}, {40, 30}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        const QString path = dir.filePath(QStringLiteral("deep.png"));
        ASSERT_TRUE(writeSixteenBitPng(path, row.width, row.height));
        ASSERT_TRUE(imaging::pictureSizeAllowed(QSize(row.width, row.height)));
        QString why;
        const QImage read = imaging::readPictureFile(path, &why);
        ASSERT_FALSE(read.isNull()) << why.toStdString();
        EXPECT_EQ(read.size(), QSize(row.width, row.height));
        EXPECT_EQ(read.pixel(row.width - 1, row.height - 1), qRgb(0x12, 0x80, 0xff));
        EXPECT_EQ(read.pixel(0, 0), qRgb(0x12, 0x80, 0xff));
    }
}
