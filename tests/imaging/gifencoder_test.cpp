/*
 * Checks the GIF encoder from two sides: the exact LZW codes and bytes it writes, and the pictures
 * that decoders read back from them. Rows of palette indices are encoded with one palette whose
 * 256 colours all differ, so a wrong index shows as a wrong colour. picturetest::codes unpacks a
 * file into 9-bit codes, where 256 restarts the string table and 257 is End. Layout, progress
 * calls and refused input are covered too.
 */
#include "imaging/gifencoder.h"

#include "tests/imaging/picture_testutil.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <random>
#include <vector>

#include <gtest/gtest.h>

using imaging::GifEncoder;
using imaging::GifIndexRows;
using imaging::GifPalette;

namespace {

// Red equals the index, so it alone tells all entries apart. Blue wraps at 256: index 200 gives
// red 200, green 55 and blue 1400 - 1280 = 120.
GifPalette distinctPalette()
{
    GifPalette palette{};
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i);
        palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        palette[3 * i + 2] = static_cast<std::uint8_t>(i * 7);
    }
    return palette;
}

QRgb paletteColour(const GifPalette& palette, int index)
{
    return qRgb(palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]);
}

// Joins the rows without gaps, so the width also serves as the distance between rows. Each row
// must hold exactly `width` indices, or the pixels after it shift.
QByteArray encodeRows(int width, const std::vector<std::vector<std::uint8_t>>& rowList, int trans = -1)
{
    std::vector<std::uint8_t> flat;
    for (const auto& row : rowList)
        flat.insert(flat.end(), row.begin(), row.end());
    GifIndexRows rows{width, static_cast<int>(rowList.size()), flat.data(), width};
    return GifEncoder::encode(rows, distinctPalette(), trans);
}

QImage decodeWithQt(const QByteArray& gif)
{
    // The reader opens the buffer itself. Data it cannot decode gives a null picture, which the
    // callers notice when they compare sizes.
    QBuffer buffer;
    buffer.setData(gif);
    QImageReader reader(&buffer, "gif");
    return reader.read();
}

// The bytes after the minimum code size, to the end of the file.
QByteArray tail(const QByteArray& gif)
{
    // Skips ten bytes of image descriptor and one of code size: without transparency the separator
    // is at 781, so the tail starts at 792.
    return gif.mid(picturetest::imageSeparatorOffset(gif) + 11);
}

} // namespace

struct CodeCase {
    const char* name;
    int width;
    std::vector<std::vector<std::uint8_t>> rows;
    QList<int> codes;
};

TEST(GifEncoder, CodesOfTheEdgeCases)
{
    const CodeCase cases[] = {
        {"two pixels of index 0", 2, {{0, 0}}, {256, 0, 0, 257}},
        // The pair 1 2 at the row's start is never entered, so it is not matched.
        {"row 1 2 1 2", 4, {{1, 2, 1, 2}}, {256, 1, 2, 1, 2, 257}},
        {"one pixel wide", 1, {{5}, {6}, {7}}, {256, 5, 256, 6, 256, 7, 257}},
        {"no rows", 3, {}, {257}},
        // 3 3 is entered (259) after the second pixel's placeholder, then matched.
        {"a run", 6, {{3, 3, 3, 3, 3, 3}}, {256, 3, 3, 259, 259, 257}},
        {"every row restarts", 3, {{4, 4, 4}, {4, 4, 4}}, {256, 4, 4, 4, 256, 4, 4, 4, 257}},
    };
    QTemporaryDir dir;
    const GifPalette palette = distinctPalette();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray gif = encodeRows(c.width, c.rows);
        EXPECT_EQ(picturetest::codes(gif), c.codes);
        // A picture of height 0 has no pixels to compare, so this case ends at its codes.
        if (c.rows.empty())
            continue;
        // Each file reads back through Qt and, where installed, ImageMagick.
        QImage expected(c.width, static_cast<int>(c.rows.size()), QImage::Format_RGB32);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < c.width; ++x)
                expected.setPixel(x, y, paletteColour(palette, c.rows[y][x]));
        EXPECT_TRUE(picturetest::sameColours(decodeWithQt(gif), expected));
        if (picturetest::installed("/usr/bin/convert")) {
            const QString path = dir.filePath(QString::fromLatin1(c.name) + ".gif");
            ASSERT_TRUE(picturetest::writeAll(path, gif));
            EXPECT_TRUE(picturetest::sameColours(picturetest::readWithConvert(path), expected));
        }
    }
}

TEST(GifEncoder, ImageDataBytesByteForByte)
{
    // Four codes of 9 bits make 36 bits, hence five data bytes, filled from the lowest bit up. The
    // last code, 257, starts at bit 27 and sets bits 27 and 35, which are the 08 in bytes 3 and 4.
    // The zero-length block and the trailer 3B follow.
    EXPECT_EQ(tail(encodeRows(2, {{0, 0}})), QByteArray::fromHex("05000100080800" "3B"));
    // No rows: only End, one 9-bit code in two data bytes.
    EXPECT_EQ(tail(encodeRows(3, {})), QByteArray::fromHex("020101" "00" "3B"));
}

TEST(GifEncoder, HeaderPaletteAndTransparencyLayout)
{
    const GifPalette palette = distinctPalette();
    const std::uint8_t pixel = 9;
    const GifIndexRows rows{1, 1, &pixel, 1};

    const QByteArray plain = GifEncoder::encode(rows, palette);
    EXPECT_TRUE(plain.startsWith("GIF87a"));
    // The signature's 6 bytes and these 7 put the palette at 13, and its 3 x 256 bytes end at 781.
    EXPECT_EQ(plain.mid(6, 7), QByteArray::fromHex("01000100F70000"));
    EXPECT_EQ(plain.mid(13, 768), QByteArray(reinterpret_cast<const char*>(palette.data()), 768));
    EXPECT_EQ(plain.mid(781, 11), QByteArray::fromHex("2C00000000010001000708"));

    const QByteArray trans = GifEncoder::encode(rows, palette, 200);
    EXPECT_TRUE(trans.startsWith("GIF89a"));
    // The transparency block holds index 200 as C8, and its 8 bytes move the image separator from
    // 781 to 789.
    EXPECT_EQ(trans.mid(781, 8), QByteArray::fromHex("21F90409" "0000" "C8" "00"));
    EXPECT_EQ(trans.at(789), '\x2C');
}

TEST(GifEncoder, ProgressAfterEveryTenthRow)
{
    struct Case {
        int height;
        QList<int> expected;
    };
    // Each value is the rows done x 100 / height, rounded: 20 of 30 rows give 67. With 25 rows the
    // last call says 80, because row 25 is not a tenth one.
    const Case cases[] = {
        {25, {40, 80}},
        {9, {}},
        {30, {33, 67, 100}},
        {40, {25, 50, 75, 100}},
        {16, {62}}, // 62.5 goes to the even neighbour
        {80, {12, 25, 38, 50, 62, 75, 88, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        std::vector<std::uint8_t> data(static_cast<std::size_t>(c.height) * 2, 1);
        QList<int> seen;
        const QByteArray gif = GifEncoder::encode(GifIndexRows{2, c.height, data.data(), 2}, distinctPalette(), -1,
                                                  [&](int percents) { seen.append(percents); });
        EXPECT_FALSE(gif.isEmpty());
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(GifEncoder, ARowOfManyNewStringsRestartsWithinNineBits)
{
    // Random pixels make a new string at almost every pixel.
    std::mt19937 random(7);
    const int width = 2000;
    std::vector<std::uint8_t> row(width);
    for (auto& p : row)
        p = static_cast<std::uint8_t>(random() % 256);
    const QByteArray gif = encodeRows(width, {row, row});
    const QList<int> all = picturetest::codes(gif);
    // codes returns an empty list when the sub-blocks are broken, and back() must not be called on
    // that.
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.back(), 257);
    int sinceClear = 0;
    int clears = 0;
    for (int code : all) {
        if (code == 256) {
            ++clears;
            sinceClear = 0;
        } else if (code != 257) {
            ++sinceClear;
            // The first code after a restart adds no table entry and each later one adds one from
            // 258 up, so 254 codes reach entry 510. One more would fill 511, and a decoder would
            // then read ten bits a code.
            EXPECT_LE(sinceClear, 254);
        }
    }
    EXPECT_GT(clears, 4); // restarts inside the rows, not only at their starts

    const QImage image = decodeWithQt(gif);
    ASSERT_EQ(image.size(), QSize(width, 2));
    const GifPalette palette = distinctPalette();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, paletteColour(palette, row[x]) & 0xFFFFFF) << x;
}

TEST(GifEncoder, DecodersGiveBackPicturesOfEverySmallShape)
{
    std::mt19937 random(11);
    const GifPalette palette = distinctPalette();
    // One colour makes every index 0, which gives long matches, while 256 random colours at width
    // 300 give short ones.
    const QSize sizes[] = {{1, 1}, {1, 30}, {2, 2}, {3, 7}, {17, 5}, {255, 3}, {300, 40}};
    for (const QSize size : sizes) {
        for (int colours : {1, 2, 16, 256}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 with %3 colours").arg(size.width()).arg(size.height()).arg(colours).toStdString());
            std::vector<std::uint8_t> data(static_cast<std::size_t>(size.width()) * size.height());
            for (auto& p : data)
                p = static_cast<std::uint8_t>(random() % colours);
            const QByteArray gif = GifEncoder::encode(GifIndexRows{size.width(), size.height(), data.data(), size.width()}, palette);
            const QImage image = decodeWithQt(gif);
            ASSERT_EQ(image.size(), size);
            bool same = true;
            for (int y = 0; y < size.height() && same; ++y)
                for (int x = 0; x < size.width() && same; ++x)
                    same = (image.pixel(x, y) & 0xFFFFFF)
                           == (paletteColour(palette, data[static_cast<std::size_t>(y) * size.width() + x]) & 0xFFFFFF);
            EXPECT_TRUE(same);
        }
    }
}

TEST(GifEncoder, RefusesSidesOutsideTheFormat)
{
    // Only one byte stands behind the 32768 stated pixels, so the refusal has to come from the
    // sides, before any row is read.
    const std::uint8_t pixel = 0;
    EXPECT_TRUE(GifEncoder::encode(GifIndexRows{32768, 1, &pixel, 0}, distinctPalette()).isEmpty());
    EXPECT_TRUE(GifEncoder::encode(GifIndexRows{1, 32768, &pixel, 0}, distinctPalette()).isEmpty());
    EXPECT_TRUE(GifEncoder::encode(GifIndexRows{-1, 1, &pixel, 0}, distinctPalette()).isEmpty());
    // The null pointer is refused because there are four pixels to read; with 0 x 0 the same
    // pointer is accepted below.
    EXPECT_TRUE(GifEncoder::encode(GifIndexRows{2, 2, nullptr, 2}, distinctPalette()).isEmpty());
    // A picture with no pixels is a valid file holding only End.
    EXPECT_EQ(picturetest::codes(GifEncoder::encode(GifIndexRows{0, 0, nullptr, 0}, distinctPalette())), QList<int>{257});
}
