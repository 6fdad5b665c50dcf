#include "imaging/picturefile.h"
#include "imaging/wholepicture.h"

#include "tests/picture/bigpictures.h"
#include "tests/picture/cutpictures.h"
#include "tests/support/bytesread.h"
#include "tests/support/unwrittenpipe.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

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

namespace {

// A PNG of a header, no data and an end, whose header states `width` x
// `height` pixels: a few dozen bytes, whatever the size it claims.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    const auto crc32 = [](const QByteArray& bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char c : bytes) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto be32 = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const QByteArray& kind, const QByteArray& data) {
        return be32(quint32(data.size())) + kind + data + be32(crc32(kind + data));
    };
    return QByteArray("\x89PNG\r\n\x1a\n") + chunk("IHDR", be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5))
           + chunk("IDAT", {}) + chunk("IEND", {});
}

} // namespace

// A file is decoded as the kind of picture its bytes say, whatever its name, and
// what is no picture of pixels (a drawing, a page, a text) is refused before any
// decoding: a drawing of 16384 x 16384 named like a photo would take a gigabyte
// and many seconds to draw. A header that states more pixels than the suite's
// limit is refused from the header alone.
TEST(PictureFile, AFileIsReadAsWhatItsBytesSayAndNoPictureIsRefusedAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 90));
    const auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, format)) << format;
        return bytes;
    };
    const QByteArray drawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16384\" height=\"16384\">"
                               "<rect width=\"16384\" height=\"16384\" fill=\"red\"/></svg>";
    const struct {
        const char* name;
        QByteArray bytes;
        bool read; // else refused, the reason holding `why`
        const char* why;
    } rows[] = {
        {"drawing.jpg", drawing, false, "it is not a picture"},
        {"page.png", "<!DOCTYPE html><html><body><p>hello</p>" + drawing + "</body></html>", false,
         "it is not a picture"},
        {"notes.bmp", "just some words, no picture at all\n", false, "it is not a picture"},
        {"empty.gif", QByteArray(), false, "it is not a picture"},
        {"huge.png", pngHeaderOnly(70000, 70000), false, "more than the 268 megapixels (1024 MB) a picture may take here"},
        {"huge-named.bmp", pngHeaderOnly(70000, 70000), false, "more than the 268 megapixels (1024 MB) a picture may take here"},
        {"ico-named.bmp", encoded("ICO"), true, ""},
        {"bmp-named.gif", encoded("BMP"), true, ""},
        {"png-named.jpg", encoded("PNG"), true, ""},
        {"ppm-named.png", encoded("PPM"), true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QLatin1String(row.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(row.bytes), row.bytes.size());
        file.close();
        QString why;
        const QImage read = imaging::readPictureFile(path, &why);
        if (row.read) {
            ASSERT_FALSE(read.isNull()) << why.toStdString();
            EXPECT_EQ(read.size(), picture.size());
            EXPECT_EQ(read.pixel(5, 3), qRgb(200, 40, 90));
        } else {
            EXPECT_TRUE(read.isNull());
            EXPECT_TRUE(why.contains(QLatin1String(row.why))) << why.toStdString();
        }
    }
}

// Another program cuts a picture short and writes it again, over and over, while
// the reader reads it (as a picture rewritten while a program opens it): every one
// of 200 reads gives the whole picture or refuses it with a reason, and the reader
// never faults on bytes that went away under it.
TEST(PictureFile, APictureCutShortAndRewrittenWhileReadIsReadOrRefusedNeverFaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage noise(1600, 1200, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (seed >> 8);
        }
    }
    QByteArray content;
    {
        QBuffer buffer(&content);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noise.save(&buffer, "JPEG", 95));
    }
    ASSERT_GT(content.size(), 1024 * 1024);
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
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
        QString why;
        const QImage read = imaging::readPictureFile(path, &why);
        (void)imaging::pictureFileCutShort(path);
        if (read.isNull() ? !why.isEmpty() : read.size() == noise.size())
            ++answered;
    }
    stop = true;
    other.join();
    EXPECT_EQ(answered, 200);
}

namespace {

// A JPEG of `size`, one colour, in the layout the writer picks for `format`,
// progressive or in one scan.
QByteArray jpegOf(QSize size, QImage::Format format, bool progressive = false)
{
    QImage picture(size, format);
    picture.fill(QColor(30, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    return bytes;
}

// The same bytes with the frame header's size changed: the scan stays the
// small picture's, ending with its end-of-image marker.
QByteArray withFrameSize(QByteArray jpeg, int width, int height)
{
    for (qsizetype i = 2; i + 8 < jpeg.size(); ++i) {
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

} // namespace

// A JPEG of a few hundred bytes whose frame header states a picture at the limit
// has far too little coded data for it: the decoder would fill a gigabyte of
// pixels for many seconds from nothing. Every block of a picture costs at least a
// bit of coded data, so such a file is refused as cut short before any pixel is
// decoded, while real pictures of one colour, which cost little more, are read.
TEST(PictureFile, AJpegWhoseHeaderStatesMoreThanItsDataHoldsIsRefusedUndecoded)
{
    const QByteArray colour = jpegOf(QSize(16, 16), QImage::Format_RGB32);
    const QByteArray grey = jpegOf(QSize(16, 16), QImage::Format_Grayscale8);
    QImage greyPixel(1, 1, QImage::Format_Grayscale8);
    greyPixel.fill(QColor(30, 160, 90));
    const int greyGreen = qGreen(greyPixel.pixel(0, 0));
    const struct {
        const char* name;
        QByteArray bytes;
        QSize read; // empty: refused as cut short
        int green;
    } rows[] = {
        {"colour stated 16384 x 16384", withFrameSize(colour, 16384, 16384), {}, 0},
        {"grey stated 16384 x 16384", withFrameSize(grey, 16384, 16384), {}, 0},
        {"colour stated 4000 x 3000", withFrameSize(colour, 4000, 3000), {}, 0},
        {"colour as written", colour, {16, 16}, 160},
        {"grey as written", grey, {16, 16}, greyGreen},
        {"large picture of one colour", jpegOf(QSize(3000, 2000), QImage::Format_RGB32), {3000, 2000}, 160},
        {"large grey picture of one colour", jpegOf(QSize(3000, 2000), QImage::Format_Grayscale8), {3000, 2000},
         greyGreen},
        {"large progressive picture of one colour", jpegOf(QSize(3000, 2000), QImage::Format_RGB32, true),
         {3000, 2000}, 160},
        {"progressive stated 16384 x 16384", withFrameSize(jpegOf(QSize(16, 16), QImage::Format_RGB32, true), 16384, 16384),
         {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString why;
        const QImage image = imaging::readPictureBytes(row.bytes, &why);
        EXPECT_EQ(imaging::pictureCutShort(reinterpret_cast<const uchar*>(row.bytes.constData()), row.bytes.size()),
                  row.read.isEmpty());
        if (row.read.isEmpty()) {
            EXPECT_TRUE(image.isNull());
            EXPECT_EQ(why, imaging::cutShortReason());
        } else {
            ASSERT_FALSE(image.isNull()) << why.toStdString();
            EXPECT_EQ(image.size(), row.read);
            EXPECT_LT(qAbs(qGreen(image.pixel(row.read.width() - 1, row.read.height() - 1)) - row.green), 12);
        }
    }
}

// Files of every coded kind that end where their structure says, but whose data
// could never fill the 16384 x 16384 frame their header states, are refused as
// cut short before a pixel is decoded; pictures of one colour, which pack the
// most pixels into the fewest bytes a writer makes, are still read.
TEST(PictureFile, APictureWhoseDataCannotFillItsFrameIsRefusedUndecoded)
{
    for (const picturetest::PictureFile& hollow : picturetest::hollowPictureFiles()) {
        SCOPED_TRACE(hollow.name.toStdString());
        EXPECT_TRUE(imaging::pictureCutShort(reinterpret_cast<const uchar*>(hollow.bytes.constData()),
                                             hollow.bytes.size()));
        QString why;
        EXPECT_TRUE(imaging::readPictureBytes(hollow.bytes, &why).isNull());
        EXPECT_EQ(why, imaging::cutShortReason());
    }
    EXPECT_EQ(picturetest::hollowPictureFiles().size(), 5);

    QImage plain(4000, 3000, QImage::Format_RGB32);
    plain.fill(qRgb(30, 160, 90));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<picturetest::PictureFile> whole = picturetest::wholePictureFiles();
    for (const char* type : {"png", "bmp"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(plain.save(&buffer, type));
        whole.append({QStringLiteral("plain.") + QLatin1String(type), bytes, plain.size()});
    }
    imaging::GIF writer;
    const QString gif = dir.filePath(QStringLiteral("plain.gif"));
    ASSERT_TRUE(writer.SaveGIF(plain, platform::FileWriter::UsersName(gif), false, 0));
    QFile written(gif);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    whole.append({QStringLiteral("plain.gif"), written.readAll(), plain.size()});
    for (const picturetest::PictureFile& file : whole) {
        SCOPED_TRACE(file.name.toStdString());
        QString why;
        const QImage image = imaging::readPictureBytes(file.bytes, &why);
        ASSERT_FALSE(image.isNull()) << why.toStdString();
        EXPECT_EQ(image.size(), file.size);
    }
}

// A file is judged by its first bytes before the rest is read: a gigabyte of
// zeros under a picture's name is told no picture after a few bytes read.
TEST(PictureFile, AFileIsJudgedByItsFirstBytesBeforeTheRestIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"zeros.png", "zeros.jpg", "zeros.bmp"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(1000) * 1024 * 1024)); // sparse: no disk taken
        file.close();
        const qint64 before = testenv::bytesRead();
        ASSERT_GE(before, 0);
        QString why;
        EXPECT_TRUE(imaging::readPictureFile(path, &why).isNull());
        EXPECT_TRUE(why.startsWith(QLatin1String("it is not a picture"))) << why.toStdString();
        EXPECT_FALSE(imaging::pictureFileCutShort(path));
        EXPECT_LT(testenv::bytesRead() - before, 1024 * 1024);
    }
}

// Files of hundreds of megabytes that start as a picture does and hold no header
// after it are told damaged from their first bytes, never read whole first; one
// whose header states more than the reader's bound is refused in megapixels the
// same way, whatever follows it.
TEST(PictureFile, AHeaderIsJudgedBeforeTheFileIsRead)
{
    QTemporaryDir dir;
    const QString zeros = dir.filePath(QStringLiteral("zeros.jpg"));
    ASSERT_TRUE(picturetest::writeSparseJpegStart(zeros, 300LL * 1024 * 1024));
    const QString stated = dir.filePath(QStringLiteral("stated.png"));
    {
        QByteArray png = picturetest::blackPng(4096, 4096);
        QFile f(stated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(png), png.size());
        ASSERT_TRUE(f.resize(300LL * 1024 * 1024)); // zeros after the end chunk
    }
    // What is read past the head: the signature, the file's own buffer.
    constexpr qint64 kSlack = 1024 * 1024;
    const struct {
        QString path;
        qint64 mostPixels;
        const char* reason;
    } rows[] = {
        {zeros, imaging::kMaxPicturePixels, "header is damaged"},
        {stated, 1000 * 1000, "megapixels"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        QString why;
        QImage image;
        const qint64 before = testenv::bytesRead();
        ASSERT_GE(before, 0);
        const qint64 peak = picturetest::peakMegabytes([&] { image = imaging::readPictureFile(row.path, &why, nullptr, row.mostPixels); });
        ASSERT_GE(peak, 0);
        EXPECT_TRUE(image.isNull());
        EXPECT_TRUE(why.contains(QLatin1String(row.reason))) << why.toStdString();
        // At most the head the header is looked for in, and the reader's buffers.
        EXPECT_LE(peak, 48) << "MB";
        EXPECT_LE(testenv::bytesRead() - before, imaging::kPictureHeaderBytes + kSlack);
    }
    const qint64 before = testenv::bytesRead();
    EXPECT_FALSE(imaging::pictureFileCutShort(zeros));
    EXPECT_LE(testenv::bytesRead() - before, imaging::kPictureHeaderBytes + kSlack);
}

// The rule every reader takes, on run-length bitmaps: codes that set next to
// none of the pixels they claim are cut short however long they are, and whole
// ones are read.
TEST(PictureFile, RunLengthBitmapsAreBoundedByThePixelsTheirCodesSet)
{
    for (const auto& picture : picturetest::runLengthPictures()) {
        SCOPED_TRACE(picture.name.toStdString());
        QString why;
        EXPECT_TRUE(imaging::checkPictureBytes(picture.bytes, &why).isEmpty());
        EXPECT_EQ(why, imaging::cutShortReason());
    }
    // Whole, small, of every shape that sets its pixels: runs, absolute runs, moves
    // across a part of a row already set.
    const QByteArray absolute = QByteArray("\x00\x04\x01\x00\x01\x00", 6) + QByteArray("\x00\x00", 2);
    const QByteArray moved = QByteArray("\x02\x01\x00\x02\x02\x00", 6) + QByteArray("\x00\x00", 2);
    const struct {
        const char* name;
        QByteArray bytes;
    } whole[] = {
        {"runs", picturetest::runLengthBmp(600, 40, picturetest::fullRuns(600, 40))},
        {"runs, 4 bits", picturetest::runLengthBmp(600, 40, picturetest::fullRuns(600, 40), true)},
        {"absolute", picturetest::runLengthBmp(4, 30, absolute.repeated(30) + QByteArray("\x00\x01", 2))},
        {"a move across", picturetest::runLengthBmp(4, 30, moved.repeated(30) + QByteArray("\x00\x01", 2))},
    };
    for (const auto& row : whole) {
        SCOPED_TRACE(row.name);
        QString why;
        EXPECT_EQ(imaging::checkPictureBytes(row.bytes, &why), QByteArray("bmp")) << why.toStdString();
        EXPECT_FALSE(imaging::readPictureBytes(row.bytes, &why).isNull()) << why.toStdString();
    }
}
