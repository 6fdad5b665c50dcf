/*
 * Tests the way from a picture to a JPEG file. QImage pixels go into a cDIBSection, whose
 * bottom-up memory is checked byte by byte, and WriteJpegFile turns the section, or the picture
 * itself, into a file that is decoded and compared. Command-line tools serve as outside witnesses
 * where they are installed. jpegLook, which gives a part of the picture as the written file would
 * show it, must match the whole file pixel for pixel. Compile-time checks fix which kinds of file
 * name each writer takes.
 */
#include "imaging/cdibsection.h"
#include "imaging/gif.h"
#include "imaging/minteljpeglibrary.h"
#include "imaging/wholefile.h"

#include "tests/imaging/picture_testutil.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using imaging::cDIBSection;

namespace {

// Whose name a picture is written under is part of the name's type: a bare path does
// not compile, nor a name of the suite's own where only the user's file is written.
using platform::FileWriter::OwnName;
using platform::FileWriter::UsersName;
// These have to be templates: only with a dependent type does a call that cannot compile make the
// concept false instead of stopping the build. Nothing is run, so the argument values do not
// matter.
template <typename Name>
concept JpegOfSection = requires(const cDIBSection& s, const Name& n) { mIntelJPEGLibrary::WriteJpegFile(s, n, 75); };
template <typename Name>
concept JpegOfPicture = requires(const QImage& p, const Name& n) { mIntelJPEGLibrary::WriteJpegFile(p, n, 75); };
template <typename Name>
concept Gif = requires(imaging::GIF& g, const QImage& p, const Name& n) { g.SaveGIF(p, n, false, QRgb()); };
template <typename Name>
concept WholeFile = requires(const Name& n) { imaging::writeWholeFile(n, QByteArray()); };
// An implicit conversion from QString to an accepted name type would make the QString checks fail
// and break the build.
static_assert(JpegOfSection<UsersName> && JpegOfSection<OwnName> && !JpegOfSection<QString>);
static_assert(JpegOfPicture<UsersName> && JpegOfPicture<OwnName> && !JpegOfPicture<QString>);
static_assert(Gif<UsersName> && !Gif<OwnName> && !Gif<QString>);
static_assert(WholeFile<UsersName> && WholeFile<OwnName> && !WholeFile<QString>);

// Quarters of distinct colours, so a flipped or mirrored picture shows.
QImage quarters(int width, int height)
{
    // Halves round down, so odd sides give the larger part to the right and bottom: at 37 x 23 the
    // right half starts at column 18 and the bottom half at row 11.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(x, y, bottom ? (right ? qRgb(255, 255, 0) : qRgb(0, 0, 255))
                                        : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
        }
    return image;
}

// Takes the largest of the three channel differences, so an error in one channel is not averaged
// away. Alpha is left out.
int maxChannelError(const QImage& a, const QImage& b, QPoint at)
{
    const QRgb p = a.pixel(at);
    const QRgb q = b.pixel(at);
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
}

} // namespace

TEST(cDIBSection, ScanLinesAndPadBytes)
{
    struct Case {
        int width;
        int bytesPerScanLine;
        int pad;
    };
    // A line is three bytes a pixel, rounded up to a multiple of 4: width 5 needs 15 bytes and
    // takes 16, one of them padding, and its two rows make biSizeImage 32. Width 4 needs exactly
    // 12, so its padding loop has nothing to visit.
    const Case cases[] = {{1, 4, 1}, {2, 8, 2}, {4, 12, 0}, {5, 16, 1}, {7, 24, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        QImage picture(c.width, 2, QImage::Format_RGB32);
        picture.fill(qRgb(1, 2, 3));
        picture.setPixel(0, 0, qRgb(10, 20, 30)); // top left
        cDIBSection section;
        section.CreateFromPicture(picture);
        ASSERT_EQ(section.Width(), c.width);
        ASSERT_EQ(section.Height(), 2);
        EXPECT_EQ(section.BytesPerScanLine(), c.bytesPerScanLine);
        EXPECT_EQ(section.BytesPerScanLine() - 3 * section.Width(), c.pad);
        const auto& header = section.Header();
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, 24);
        EXPECT_EQ(header.biSizeImage, static_cast<std::uint32_t>(c.bytesPerScanLine * 2));
        const std::uint8_t* bits = section.DIBSectionBitsPtr();
        // Bottom-up: the top row is the second in memory, blue first.
        const std::uint8_t* top = bits + c.bytesPerScanLine;
        EXPECT_EQ(top[0], 30);
        EXPECT_EQ(top[1], 20);
        EXPECT_EQ(top[2], 10);
        // Memory begins with the bottom row, which kept the fill colour (1, 2, 3), so blue 3 comes
        // first and red 1 third.
        EXPECT_EQ(bits[0], 3);
        EXPECT_EQ(bits[2], 1);
        for (int row = 0; row < 2; ++row)
            for (int i = 3 * c.width; i < c.bytesPerScanLine; ++i)
                EXPECT_EQ(bits[row * c.bytesPerScanLine + i], 0) << "pad byte " << i;
    }
}

TEST(cDIBSection, BlocksCreationAndRelease)
{
    const QImage picture = quarters(8, 6);
    cDIBSection section;
    ASSERT_TRUE(section.Create(4, 3));
    // Negative sizes stand for the section's whole size.
    section.LoadPictureBlt(picture, 4, 3, -1, -1);
    // QImage treats pictures of different formats as unequal, so the section's picture is brought
    // to the source's RGB32 first. The block from (4, 3) is exactly the yellow quarter.
    EXPECT_EQ(section.toImage().convertToFormat(QImage::Format_RGB32), picture.copy(4, 3, 4, 3));
    // A block partly outside the source copies only what exists.
    ASSERT_TRUE(section.Create(4, 3));
    // Only source columns 6 and 7 exist, and they land in columns 0 and 1. The section was created
    // anew just before, so columns 2 and 3 are black and not the yellow of the earlier block.
    section.LoadPictureBlt(picture, 6, 0, 4, 3);
    const QImage partial = section.toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(partial.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(partial.pixel(2, 0), qRgb(0, 0, 0));

    // A second Create replaces the first section.
    ASSERT_TRUE(section.Create(2, 2));
    EXPECT_EQ(section.Width(), 2);
    EXPECT_EQ(section.DIBSectionBitsPtr()[0], 0);

    section.ClearUp();
    EXPECT_EQ(section.DIBSectionBitsPtr(), nullptr);
    EXPECT_EQ(section.Width(), 0);
    EXPECT_EQ(section.BytesPerScanLine(), 0);

    // Failures leave the instance empty.
    for (const QSize size : {QSize(0, 0), QSize(-1, 4), QSize(4, 0), QSize(40000, 40000)}) {
        // 40000 x 40000 needs 120000 bytes a line and 4.8 billion in all, more than the 32 bits of
        // biSizeImage can state.
        EXPECT_FALSE(section.Create(size.width(), size.height()));
        EXPECT_EQ(section.DIBSectionBitsPtr(), nullptr);
        EXPECT_EQ(section.Header().biSize, 0u);
    }
    section.CreateFromPicture(QImage());
    EXPECT_EQ(section.DIBSectionBitsPtr(), nullptr);
}

// Gives each test its own temporary folder, removed with its files when the test ends, so tests
// can reuse file names.
class JpegTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(JpegTest, WritesTheSectionUprightAtItsSize)
{
    const QImage picture = quarters(37, 23);
    cDIBSection section;
    section.CreateFromPicture(picture);
    // Starts non-empty, so that the check after the write proves that success clears the message.
    QString message = "stale";
    ASSERT_TRUE(mIntelJPEGLibrary::WriteJpegFile(section, UsersName(path("q.jpg")), 90, &message));
    EXPECT_TRUE(message.isEmpty());
    const QImage back = QImage(path("q.jpg")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), picture.size());
    // The points lie eight or more pixels from the borders between quarters, where JPEG blurs
    // colours. The tolerance of 24 covers the loss, while swapped quarters would differ by 255 in
    // some channel.
    for (const QPoint at : {QPoint(3, 3), QPoint(33, 3), QPoint(3, 19), QPoint(33, 19)})
        EXPECT_LE(maxChannelError(back, picture, at), 24) << at.x() << "," << at.y();

    if (picturetest::installed("/usr/bin/djpeg")) {
        const auto decoded = picturetest::run("/usr/bin/djpeg", {"-pnm", path("q.jpg")});
        ASSERT_EQ(decoded.exitCode, 0);
        EXPECT_TRUE(decoded.out.startsWith("P6\n37 23\n255\n"));
    }
}

TEST_F(JpegTest, TheLibraryDefaultsMatchTheReferenceEncoder)
{
    if (!picturetest::installed("/usr/bin/cjpeg"))
        GTEST_SKIP() << "cjpeg is not installed";
    // Neither 61 nor 29 is a multiple of 8, so the incomplete blocks at the edges are compared
    // too. Red and green stay within a byte, at most 240 and 224; blue is wrapped at 256.
    QImage picture(61, 29, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 8, (x * y) % 256));
    // PPM stores the pixels without loss, so cjpeg starts from the same ones as the section.
    ASSERT_TRUE(picture.save(path("in.ppm"), "PPM"));
    cDIBSection section;
    section.CreateFromPicture(picture);
    for (int quality : {75, 30}) {
        SCOPED_TRACE(quality);
        ASSERT_TRUE(mIntelJPEGLibrary::WriteJpegFile(section, UsersName(path("ours.jpg")), quality));
        const auto reference = picturetest::run("/usr/bin/cjpeg", {"-quality", QString::number(quality), path("in.ppm")});
        ASSERT_EQ(reference.exitCode, 0);
        // Comparing whole files covers the markers and tables as well as the picture data.
        EXPECT_EQ(picturetest::readAll(path("ours.jpg")), reference.out);
    }
}

TEST_F(JpegTest, QualityGoesToTheLibraryUnchanged)
{
    const QImage picture = quarters(64, 64);
    cDIBSection section;
    section.CreateFromPicture(picture);
    qint64 previous = -1;
    // The order matters: quality 1 is compared with the q0.jpg of the round before, and each later
    // file must be larger than its predecessor. The start value -1 lets the first one pass.
    for (int quality : {0, 1, 50, 100}) {
        const QString name = path("q") + QString::number(quality) + ".jpg";
        ASSERT_TRUE(mIntelJPEGLibrary::WriteJpegFile(section, UsersName(name), quality));
        const qint64 size = QFileInfo(name).size();
        if (quality == 1) {
            EXPECT_EQ(picturetest::readAll(name), picturetest::readAll(path("q0.jpg"))); // 0 acts as 1
        } else {
            EXPECT_GT(size, previous) << quality;
        }
        previous = size;
        // Quality 0 is left out because its file equals that of quality 1, so the tool cannot
        // report 0 for it.
        if (picturetest::installed("/usr/bin/identify") && quality > 0) {
            const auto q = picturetest::run("/usr/bin/identify", {"-format", "%Q", name});
            EXPECT_EQ(q.out.trimmed(), QByteArray::number(quality));
        }
    }
}

TEST_F(JpegTest, FailuresNameThePathAndTheReason)
{
    EXPECT_EQ(mIntelJPEGLibrary::initFailedMessage(3), "Failed to initialise the IJL library: 3");

    QString message;
    cDIBSection empty;
    EXPECT_FALSE(mIntelJPEGLibrary::WriteJpegFile(empty, UsersName(path("empty.jpg")), 75, &message));
    EXPECT_EQ(message, "Failed to save to JPG " + path("empty.jpg") + ": the picture is empty.");
    EXPECT_FALSE(QFile::exists(path("empty.jpg")));

    // The system's own reason: a file stands where a folder should be.
    cDIBSection section;
    section.CreateFromPicture(quarters(4, 4));
    ASSERT_TRUE(picturetest::writeAll(path("file"), "x"));
    // Cleared so that the text of the previous failure cannot satisfy the next checks.
    message.clear();
    const QString inAFile = path("file") + "/in-a-file.jpg";
    EXPECT_FALSE(mIntelJPEGLibrary::WriteJpegFile(section, UsersName(inAFile), 75, &message));
    EXPECT_TRUE(message.startsWith("Failed to save to JPG " + inAFile + ": ")) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR)))) << message.toStdString();

    // A read-only target is replaced whole.
    ASSERT_TRUE(picturetest::writeAll(path("ro.jpg"), "old"));
    ASSERT_TRUE(QFile::setPermissions(path("ro.jpg"), QFile::ReadOwner));
    // The old bytes are no picture, so reading 4 x 4 back proves that the new content is in place.
    EXPECT_TRUE(mIntelJPEGLibrary::WriteJpegFile(section, UsersName(path("ro.jpg")), 75));
    EXPECT_EQ(QImage(path("ro.jpg")).size(), QSize(4, 4));

    // A section too tall for the format is refused before any file is touched.
    cDIBSection tall;
    // At 4 bytes a line this takes only 280000 bytes, so the section itself is made and the
    // refusal comes from the writer's limit of 65500. Reading 4 x 4 at the end shows that the
    // earlier ro.jpg is still there.
    ASSERT_TRUE(tall.Create(1, 70000));
    message.clear();
    EXPECT_FALSE(mIntelJPEGLibrary::WriteJpegFile(tall, UsersName(path("ro.jpg")), 75, &message));
    EXPECT_EQ(message, "Failed to save to JPG " + path("ro.jpg") + ": the picture is larger than 65500 pixels on a side.");
    EXPECT_EQ(QImage(path("ro.jpg")).size(), QSize(4, 4));
}

TEST_F(JpegTest, ThePartOfAPictureLooksAsInTheWholePass)
{
    const QImage picture = picturetest::noisyGradient(1000, 700);
    cDIBSection section;
    section.CreateFromPicture(picture);
    struct Area {
        const char* what;
        QRect rect;
    };
    // The last area spans columns -20 to 39 and rows 690 to 729; only 40 x 10 pixels of it, from
    // (0, 690), lie in the picture, and the look has just that size.
    const Area areas[] = {
        {"whole", picture.rect()},
        {"inside, off the blocks", QRect(37, 45, 301, 203)},
        {"on the blocks", QRect(320, 160, 64, 48)},
        {"top left corner", QRect(0, 0, 17, 17)},
        {"right and bottom edges (not whole blocks)", QRect(903, 650, 97, 50)},
        {"one pixel", QRect(500, 351, 1, 1)},
        {"partly outside", QRect(-20, 690, 60, 40)},
    };
    for (int quality : {0, 30, 75, 100}) {
        SCOPED_TRACE(quality);
        const QString name = path("whole") + QString::number(quality) + ".jpg";
        ASSERT_TRUE(mIntelJPEGLibrary::WriteJpegFile(section, UsersName(name), quality));
        // The picture is written without a section to the same bytes.
        const QString direct = path("direct") + QString::number(quality) + ".jpg";
        ASSERT_TRUE(mIntelJPEGLibrary::WriteJpegFile(picture, UsersName(direct), quality));
        EXPECT_EQ(picturetest::readAll(direct), picturetest::readAll(name));
        const QImage whole = QImage(name).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(whole.size(), picture.size());
        for (const Area& area : areas) {
            SCOPED_TRACE(area.what);
            const QRect inside = area.rect & picture.rect();
            const QImage look = mIntelJPEGLibrary::jpegLook(picture, area.rect, quality);
            ASSERT_EQ(look.size(), inside.size());
            // Equality is exact, so the excerpt must be divided into the same blocks as the whole
            // picture; shifted blocks would lose different detail. That is why the source has to
            // start on multiples of kJpegBlock.
            EXPECT_TRUE(look == whole.copy(inside));
            // Only the area and a block around it were encoded.
            const QRect source = mIntelJPEGLibrary::jpegLookSource(area.rect, picture.size());
            EXPECT_TRUE(source.contains(inside));
            EXPECT_TRUE(picture.rect().contains(source));
            // The margin is counted in blocks and does not grow with the picture, so the cost of a
            // look follows the area asked for.
            EXPECT_LE(source.width(), inside.width() + 4 * mIntelJPEGLibrary::kJpegBlock);
            EXPECT_LE(source.height(), inside.height() + 4 * mIntelJPEGLibrary::kJpegBlock);
            EXPECT_EQ(source.left() % mIntelJPEGLibrary::kJpegBlock, 0);
            EXPECT_EQ(source.top() % mIntelJPEGLibrary::kJpegBlock, 0);
        }
    }
    // Nothing to look at, and a cancelled pass.
    EXPECT_TRUE(mIntelJPEGLibrary::jpegLook(picture, QRect(1000, 0, 10, 10), 75).isNull());
    EXPECT_TRUE(mIntelJPEGLibrary::jpegLook(QImage(), QRect(0, 0, 10, 10), 75).isNull());
    // The flag is set before either pass begins. A cancelled write returns false as a failure
    // does, but it empties the message, which lets a caller tell the two apart.
    const std::atomic_bool cancelled{true};
    EXPECT_TRUE(mIntelJPEGLibrary::jpegLook(picture, picture.rect(), 75, &cancelled).isNull());
    QString message = QStringLiteral("x");
    EXPECT_FALSE(mIntelJPEGLibrary::WriteJpegFile(picture, UsersName(path("cancelled.jpg")), 75, &message, &cancelled));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(QFile::exists(path("cancelled.jpg")));
}
