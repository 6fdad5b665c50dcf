/*
 * Saves small pictures with GIF::SaveGIF into a temporary folder and checks the result by decoding
 * it again and by reading bytes at fixed offsets. Pictures with direct colours are mapped onto a
 * cube of 125 colours, five levels per channel, while indexed ones keep their own table, padded
 * with black to 256 entries. The other tests cover the transparent index, refused sizes and
 * targets, and the progress signal during a save. ImageMagick's convert serves as a second decoder
 * where it is installed.
 */
#include "imaging/gif.h"

#include "tests/imaging/picture_testutil.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using imaging::GIF;
using platform::FileWriter::UsersName;

namespace {

QImage cubeColoursPicture()
{
    // One pixel for each cube colour, placed by its index: red + 5 * green + 25 * blue. Index 53
    // has levels 3, 0 and 2 and lands at x = 3, y = 2.
    QImage image(25, 5, QImage::Format_RGB32);
    for (int i = 0; i < 125; ++i) {
        const int r = GIF::kCubeLevels[i % 5];
        const int g = GIF::kCubeLevels[(i / 5) % 5];
        const int b = GIF::kCubeLevels[i / 25];
        image.setPixel(i % 25, i / 25, qRgb(r, g, b));
    }
    return image;
}

class GifTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test writes without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

} // namespace

TEST(GifCube, ChannelLevelsAndTies)
{
    // The levels are 0, 64, 128, 192 and 255, and a tie goes up: 32 lies midway between 0 and 64
    // and gives 1. The last step is 63 wide with its middle at 223.5, so 223 stays at 3 and 224
    // goes to 4.
    const std::pair<int, int> cases[] = {
        {0, 0}, {31, 0}, {32, 1}, {33, 1}, {64, 1}, {95, 1}, {96, 2}, {159, 2},
        {160, 3}, {192, 3}, {223, 3}, {224, 4}, {255, 4},
    };
    for (const auto& [value, level] : cases)
        EXPECT_EQ(GIF::cubeLevel(value), level) << value;
    EXPECT_EQ(GIF::cubeIndex(qRgb(255, 0, 0)), 4);
    EXPECT_EQ(GIF::cubeIndex(qRgb(0, 255, 0)), 20);
    EXPECT_EQ(GIF::cubeIndex(qRgb(0, 0, 255)), 100);
    // 200 is level 3, 10 is level 0 and 100 is level 2, which makes 3 + 0 + 50 = 53.
    EXPECT_EQ(GIF::cubeIndex(qRgb(200, 10, 100)), 25 * 2 + 0 + 3);

    const auto& palette = GIF::cubePalette();
    // Entry 124 is the last cube colour, white; the entries from 125 to 255 must be black.
    EXPECT_EQ(palette[3 * 124], 255);
    EXPECT_EQ(palette[3 * 124 + 2], 255);
    for (int i = 125 * 3; i < 768; ++i)
        ASSERT_EQ(palette[i], 0) << i;
}

TEST_F(GifTest, CubeColoursAreKeptExactly)
{
    const QImage picture = cubeColoursPicture();
    GIF writer;
    ASSERT_TRUE(writer.SaveGIF(picture, UsersName(path("cube.gif")), false, 0));
    const QByteArray file = picturetest::readAll(path("cube.gif"));
    EXPECT_TRUE(file.startsWith("GIF87a"));
    // The header and screen descriptor take 13 bytes and the colour table 768, so at 781 the image
    // descriptor follows directly when no transparent colour is asked for.
    EXPECT_EQ(file.at(781), '\x2C');
    EXPECT_TRUE(picturetest::sameColours(QImage(path("cube.gif")), picture));
    if (picturetest::installed("/usr/bin/convert")) {
        EXPECT_TRUE(picturetest::sameColours(picturetest::readWithConvert(path("cube.gif")), picture));
    }
}

TEST_F(GifTest, OtherColoursGoToTheirNearestCubeColour)
{
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(31, 33, 250, 255));
    // The half alpha must not affect the colour: 100, 160 and 223 go to 128, 192 and 192. Scaled
    // by the alpha, red would be about 50 and go to 64 instead.
    picture.setPixel(1, 0, qRgba(100, 160, 223, 128));
    picture.setPixel(2, 0, qRgba(1, 2, 3, 255));
    GIF writer;
    ASSERT_TRUE(writer.SaveGIF(picture, UsersName(path("near.gif")), false, 0));
    const QImage back(path("near.gif"));
    ASSERT_EQ(back.size(), QSize(3, 1));
    // The alpha byte is masked off on both sides, so only the colour counts.
    EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFF, qRgb(0, 64, 255) & 0xFFFFFF);
    EXPECT_EQ(back.pixel(1, 0) & 0xFFFFFF, qRgb(128, 192, 192) & 0xFFFFFF);
    EXPECT_EQ(back.pixel(2, 0) & 0xFFFFFF, 0u);
}

TEST_F(GifTest, AnIndexedPictureKeepsItsTableAndIndexes)
{
    QImage picture(4, 2, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(7, 8, 9)});
    const uchar indexes[2][4] = {{0, 1, 2, 1}, {2, 2, 0, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, indexes[y][x]);
    GIF writer;
    ASSERT_TRUE(writer.SaveGIF(picture, UsersName(path("indexed.gif")), false, 0));
    const QByteArray file = picturetest::readAll(path("indexed.gif"));
    // Three entries of three bytes right after the 13 header bytes: 0A141E is 10, 20, 30.
    EXPECT_EQ(file.mid(13, 9), QByteArray::fromHex("0A141EC8643207" "0809"));
    EXPECT_EQ(file.mid(22, 768 - 9), QByteArray(768 - 9, '\0')); // padded with black
    // 256 is the clear code and 257 the end code. Between them each pixel appears as its plain
    // index, and here the second clear falls between the two rows.
    EXPECT_EQ(picturetest::codes(file), (QList<int>{256, 0, 1, 2, 1, 256, 2, 2, 0, 1, 257}));
    EXPECT_TRUE(picturetest::sameColours(QImage(path("indexed.gif")), picture));
    if (picturetest::installed("/usr/bin/convert")) {
        EXPECT_TRUE(picturetest::sameColours(picturetest::readWithConvert(path("indexed.gif")), picture));
    }
}

TEST_F(GifTest, AShortTableMakesIndexesPastItBlack)
{
    QImage picture(2, 1, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(255, 255, 255)});
    picture.bits()[0] = 0;
    // Written straight into the pixel data, because setPixel refuses an index beyond the colour
    // table. On reading, 200 falls into the black padding.
    picture.bits()[1] = 200; // no table entry
    GIF writer;
    ASSERT_TRUE(writer.SaveGIF(picture, UsersName(path("short.gif")), false, 0));
    const QImage back(path("short.gif"));
    ASSERT_EQ(back.size(), QSize(2, 1));
    EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(back.pixel(1, 0) & 0xFFFFFF, 0u);
}

TEST_F(GifTest, TheTransparentIndex)
{
    QImage indexed(1, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 255, 0)});
    indexed.fill(0);
    const QImage rgb = cubeColoursPicture();
    // Holds a reference to the picture, so the images must outlive the array.
    struct Case {
        const char* name;
        const QImage& picture;
        QRgb colour;
        int index;
    };
    // (64, 128, 255) is 1 + 10 + 100 = 111. In the four-entry table green stands at 1 and 3 and
    // the lower wins, (10, 10, 240) is nearest to blue at 2, and black first matches exactly at 4,
    // the first padded entry.
    const Case cases[] = {
        // Black is at 0 and at 125..255 in the cube: the lower index wins.
        {"black on the cube", rgb, qRgb(0, 0, 0), 0},
        {"a cube colour", rgb, qRgb(64, 128, 255), 25 * 4 + 5 * 2 + 1},
        // Off the cube: the index the colour maps to, not 0.
        {"off the cube", rgb, qRgb(200, 10, 100), 53},
        {"two equal entries", indexed, qRgb(0, 255, 0), 1},
        {"nearest own entry", indexed, qRgb(10, 10, 240), 2},
        // The padding is black, and an exact match counts.
        {"black padding", indexed, qRgb(0, 0, 0), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GIF writer;
        ASSERT_TRUE(writer.SaveGIF(c.picture, UsersName(path("trans.gif")), true, c.colour));
        const QByteArray file = picturetest::readAll(path("trans.gif"));
        EXPECT_TRUE(file.startsWith("GIF89a"));
        // The graphic control extension takes 8 bytes from 781: these six, the transparent index
        // at 787 and a terminator. The image descriptor therefore moves to 789.
        EXPECT_EQ(file.mid(781, 6), QByteArray::fromHex("21F904090000"));
        EXPECT_EQ(static_cast<unsigned char>(file.at(787)), c.index);
        EXPECT_EQ(file.at(789), '\x2C');
    }
}

TEST_F(GifTest, TheTransparentPixelsReadBackAsTransparent)
{
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 255, 255));
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    GIF writer;
    // This colour is not in the picture; it maps to 124 like the white pixel, which thereby
    // becomes transparent.
    ASSERT_TRUE(writer.SaveGIF(picture, UsersName(path("t.gif")), true, qRgb(250, 250, 250)));
    const QImage back = QImage(path("t.gif")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), QSize(2, 1));
    EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
    EXPECT_EQ(back.pixel(1, 0), qRgb(0, 0, 255));
}

TEST_F(GifTest, SmallAndOversizedPictures)
{
    // The same writer serves every step, so the last save also shows that failures leave it
    // usable.
    GIF writer;
    // One pixel.
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(writer.SaveGIF(one, UsersName(path("one.gif")), false, 0));
    EXPECT_EQ(picturetest::codes(picturetest::readAll(path("one.gif"))), (QList<int>{256, 4, 257}));
    EXPECT_TRUE(picturetest::sameColours(QImage(path("one.gif")), one));

    // No pixels: no reader opens a 0 x 0 file, so none is written and the old file stays.
    ASSERT_TRUE(picturetest::writeAll(path("empty.gif"), "old"));
    EXPECT_FALSE(writer.SaveGIF(QImage(), UsersName(path("empty.gif")), false, 0));
    EXPECT_EQ(writer.errorString(), "The picture is empty.");
    EXPECT_EQ(picturetest::readAll(path("empty.gif")), "old");
    EXPECT_FALSE(writer.Busy());

    // A side of 32768 fails before the old file is touched, and the writer stays usable.
    ASSERT_TRUE(picturetest::writeAll(path("old.gif"), "old"));
    for (const QSize size : {QSize(32768, 1), QSize(1, 32768)}) {
        QImage huge(size, QImage::Format_Indexed8);
        // Makes sure the picture really exists, so the refusal comes from its size and not from
        // being empty.
        ASSERT_FALSE(huge.isNull());
        huge.setColorTable({qRgb(0, 0, 0)});
        huge.fill(0);
        EXPECT_FALSE(writer.SaveGIF(huge, UsersName(path("old.gif")), false, 0));
        EXPECT_FALSE(writer.Busy());
        EXPECT_EQ(picturetest::readAll(path("old.gif")), "old");
    }
    EXPECT_TRUE(writer.SaveGIF(one, UsersName(path("old.gif")), false, 0));
    EXPECT_TRUE(picturetest::readAll(path("old.gif")).startsWith("GIF87a"));
}

TEST_F(GifTest, ReadOnlyTargetIsReplacedAndFailuresKeepTheOldFile)
{
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(qRgb(0, 64, 128));
    ASSERT_TRUE(picturetest::writeAll(path("ro.gif"), "old"));
    // Without write permission an ordinary user could not open the file in place, so success means
    // that it was replaced.
    ASSERT_TRUE(QFile::setPermissions(path("ro.gif"), QFile::ReadOwner | QFile::ReadGroup));
    GIF writer;
    ASSERT_TRUE(writer.SaveGIF(picture, UsersName(path("ro.gif")), false, 0));
    EXPECT_TRUE(picturetest::sameColours(QImage(path("ro.gif")), picture));

    // A folder in the way: false with a reason, nothing written.
    ASSERT_TRUE(picturetest::writeAll(path("notafolder"), "x"));
    // The path goes through a regular file as if it were a folder, so the target cannot be
    // created.
    EXPECT_FALSE(writer.SaveGIF(picture, UsersName(path("notafolder") + "/x.gif"), false, 0));
    EXPECT_FALSE(writer.errorString().isEmpty());
    EXPECT_FALSE(writer.Busy());
    EXPECT_EQ(picturetest::readAll(path("notafolder")), "x");
}

TEST_F(GifTest, ProgressAndBusyDuringASave)
{
    QImage picture(4, 25, QImage::Format_RGB32);
    picture.fill(qRgb(255, 255, 255));
    GIF writer;
    QList<int> progress;
    QList<bool> nested;
    // The handler runs inside the outer SaveGIF call, where Busy must be true. If the nested save
    // did run, its own progress would enter this handler again.
    QObject::connect(&writer, &GIF::Progress, [&](int percents) {
        progress.append(percents);
        EXPECT_TRUE(writer.Busy());
        // A second save while the first runs does nothing.
        nested.append(writer.SaveGIF(picture, UsersName(path("nested.gif")), false, 0));
    });
    ASSERT_TRUE(writer.SaveGIF(picture, UsersName(path("p.gif")), false, 0));
    // With 25 rows the reports match 10 and 20 finished rows: 10 / 25 is 40 percent and 20 / 25 is
    // 80. No 100 is sent.
    EXPECT_EQ(progress, (QList<int>{40, 80}));
    EXPECT_EQ(nested, (QList<bool>{false, false}));
    EXPECT_FALSE(QFile::exists(path("nested.gif")));
    EXPECT_FALSE(writer.Busy());
}
