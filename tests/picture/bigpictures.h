#pragma once

// Pictures of large legal sizes and run-length bitmaps of every shape, made at
// test time (a megabyte or two each, however many pixels they state), and the
// peak memory a step takes, for the tests that open them through each program
// that shows pictures.

#include <QByteArray>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <malloc.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace picturetest {

namespace big {

inline QByteArray le16(quint32 v)
{
    const char b[] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    return QByteArray(b, 2);
}

inline QByteArray le32(quint32 v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

inline QByteArray be32(quint32 v)
{
    const char b[] = {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    return QByteArray(b, 4);
}

inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : typed) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return be32(quint32(data.size())) + typed + be32(~crc);
}

// A zlib stream of `count` zero bytes: one block of the fixed codes, a literal
// zero and then copies of the 258 bytes before, 13 bits each.
inline QByteArray zeroStream(qint64 count)
{
    QByteArray out("\x78\x01", 2);
    quint32 acc = 0;
    int bits = 0;
    const auto put = [&](quint32 value, int n) { // value's bits lowest first
        acc |= value << bits;
        bits += n;
        while (bits >= 8) {
            out.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    const auto code = [&](quint32 value, int n) { // a code's bits highest first
        for (int i = n - 1; i >= 0; --i)
            put((value >> i) & 1, 1);
    };
    put(1, 1); // the last block
    put(1, 2); // fixed codes
    const auto literalZero = [&] { code(0x30, 8); };
    literalZero();
    qint64 left = count - 1;
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258 (code 285)
        code(0, 5); // distance 1
    }
    for (; left > 0; --left)
        literalZero();
    code(0, 7); // end of block
    if (bits > 0)
        put(0, 8 - bits);
    const quint32 adler = quint32((count % 65521) << 16) | 1u;
    return out + be32(adler);
}

} // namespace big

// A legal PNG of `width` x `height` RGB pixels, all black: every row a filter
// byte of none and zeros (about 800 KB for 16384 x 16384).
inline QByteArray blackPng(int width, int height)
{
    using namespace big;
    const QByteArray ihdr = be32(quint32(width)) + be32(quint32(height)) + QByteArray("\x08\x02\x00\x00\x00", 5);
    const QByteArray data = zeroStream(qint64(height) * (1 + 3 * qint64(width)));
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", ihdr) + pngChunk("IDAT", data) + pngChunk("IEND", {});
}

// A run-length bitmap (8 bits a pixel, or 4 with `fourBit`) of the size stated,
// holding `codes` as its data, with a black and a white colour.
inline QByteArray runLengthBmp(int width, int height, const QByteArray& codes, bool fourBit = false)
{
    using namespace big;
    const quint32 offset = 14 + 40 + 8;
    QByteArray bytes = "BM" + le32(offset + quint32(codes.size())) + le32(0) + le32(offset);
    bytes += le32(40) + le32(quint32(width)) + le32(quint32(height)) + le16(1) + le16(fourBit ? 4 : 8);
    bytes += le32(fourBit ? 2 : 1) + le32(quint32(codes.size())) + le32(2835) + le32(2835) + le32(2) + le32(0);
    bytes += QByteArray::fromHex("00000000" "ffffff00");
    return bytes + codes;
}

// Run-length codes that fill each of `height` rows of `width` pixels with runs of
// 255 (and the rest), each row ended, the picture ended.
inline QByteArray fullRuns(int width, int height)
{
    QByteArray row;
    for (int left = width; left > 0; left -= 255)
        row += QByteArray(1, char(qMin(left, 255))) + '\x01';
    row += QByteArray("\x00\x00", 2);
    return row.repeated(height) + QByteArray("\x00\x01", 2);
}

struct BigPicture {
    QString name;
    QByteArray bytes;
    qint64 pixels; // stated by its header
    bool hollow; // its data sets too few of those pixels to be a picture
};

// Run-length bitmaps of 8192 x 8192 pixels whose codes set next to nothing
// (only row ends, only moves down or across, a dot or a few pixels a row, the
// picture ended early), however long their data; and one of 16384 x 16384 in
// 64 KB of row ends.
inline QList<BigPicture> runLengthPictures()
{
    const int side = 8192;
    const qint64 frame = qint64(side) * side;
    const QByteArray rowEnd("\x00\x00", 2);
    // Moves of 255 across and none down, then a row end: many bytes, no pixel set.
    const QByteArray across = QByteArray("\x00\x02\xff\x00", 4).repeated(32) + rowEnd;
    // A run of one pixel and a row end: 4 bytes per row, one pixel in 16384.
    const QByteArray dotted = QByteArray("\x01\x01\x00\x00", 4).repeated(side) + QByteArray("\x00\x01", 2);
    // Absolute runs of three pixels (each padded to a whole word) then a row end.
    const QByteArray absolute = QByteArray("\x00\x03\x01\x00\x01\x00", 6).repeated(4) + rowEnd;
    QList<BigPicture> list{
        // Two row ends a row: as long as a data byte for every 4096 pixels.
        {"rle8-row-ends.bmp", runLengthBmp(side, side, rowEnd.repeated(2 * side) + QByteArray("\x00\x01", 2)), frame, true},
        {"rle4-row-ends.bmp", runLengthBmp(side, side, rowEnd.repeated(2 * side), true), frame, true},
        {"rle8-moves-down.bmp", runLengthBmp(side, side, QByteArray("\x00\x02\x00\xff", 4).repeated(side / 255 + 1) + QByteArray("\x00\x01", 2)), frame, true},
        {"rle8-moves-across.bmp", runLengthBmp(side, side, across.repeated(side) + QByteArray("\x00\x01", 2)), frame, true},
        {"rle4-moves-across.bmp", runLengthBmp(side, side, across.repeated(side), true), frame, true},
        {"rle8-one-dot-a-row.bmp", runLengthBmp(side, side, dotted), frame, true},
        {"rle8-absolute-few.bmp", runLengthBmp(side, side, absolute.repeated(side) + QByteArray("\x00\x01", 2)), frame, true},
        {"rle8-ended-early.bmp", runLengthBmp(side, side, rowEnd.repeated(side - 1) + QByteArray("\x04\x01\x00\x01", 4)), frame, true},
        {"rle8-row-ends-16384.bmp", runLengthBmp(2 * side, 2 * side, rowEnd.repeated(4 * side)), 4 * frame, true},
    };
    return list;
}

// A JPEG of `width` x `height` grey pixels, flat with a square in a corner.
inline QByteArray greyJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(90);
    for (int y = height - 64; y < height; ++y)
        std::fill_n(image.scanLine(y) + width - 64, 64, uchar(200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 30);
    return bytes;
}

// A GIF of `width` x `height` pixels of one colour, its codes written by hand: a
// minimal code size of 2 and codes of 3 bits that each stand for one pixel, a
// clear code after every two so that the codes never grow. Its data is over half
// a byte a pixel, so this is for middling sizes.
inline QByteArray flatGif(int width, int height)
{
    using namespace big;
    QByteArray bytes = "GIF89a" + le16(quint32(width)) + le16(quint32(height)) + QByteArray("\x80\x00\x00", 3);
    bytes += QByteArray::fromHex("204060" "ffffff");
    bytes += "," + le16(0) + le16(0) + le16(quint32(width)) + le16(quint32(height)) + QByteArray("\x00\x02", 2);
    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    const auto put = [&](quint32 code) {
        acc |= code << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    const qint64 pixels = qint64(width) * height;
    put(4); // clear
    int sinceClear = 0;
    for (qint64 i = 0; i < pixels; ++i) {
        put(0);
        // The second code after a clear adds entry 6; one more and the codes grow.
        if (++sinceClear == 2) {
            put(4);
            sinceClear = 0;
        }
    }
    put(5); // end of information
    if (bits > 0)
        data.append(char(acc & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        bytes += char(block.size()) + block;
    }
    return bytes + QByteArray("\x00\x3b", 2);
}

// The largest legal picture in the least room: a PNG of 16384 x 16384 black
// pixels (1 GB to hold) in under a megabyte.
inline QList<BigPicture> largestPng()
{
    return {{"black-16384.png", blackPng(16384, 16384), 16384LL * 16384, false}};
}

// Large legal pictures of each other compressed type: a JPEG of 8192 x 8192, a
// GIF and whole run-length bitmaps of 8 and 4 bits of 8192 x 4096. Made once for
// the process.
inline const QList<BigPicture>& largeLegalPictures()
{
    static const QList<BigPicture> pictures{
        {"grey-8192.jpg", greyJpeg(8192, 8192), 8192LL * 8192, false},
        {"flat-8192x4096.gif", flatGif(8192, 4096), 8192LL * 4096, false},
        {"rle8-whole-8192x4096.bmp", runLengthBmp(8192, 4096, fullRuns(8192, 4096)), 8192LL * 4096, false},
        {"rle4-whole-8192x4096.bmp", runLengthBmp(8192, 4096, fullRuns(8192, 4096), true), 8192LL * 4096, false},
    };
    return pictures;
}

// A file of `bytes` that starts as a JPEG does (FF D8 FF) and holds nothing but
// zeros after: it takes no room on the disk.
inline bool writeSparseJpegStart(const QString& path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write("\xFF\xD8\xFF", 3) == 3 && f.resize(bytes);
}

namespace big {

inline qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace big

// The most memory `step` takes above what the process held when it began, in
// MB: the kernel's peak of the process's resident memory is reset first, and
// read after. -1 where the kernel does not allow that.
inline qint64 peakMegabytes(const std::function<void()>& step)
{
    malloc_trim(0);
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
            return -1;
    }
    const qint64 before = big::statusKb("VmRSS:");
    step();
    const qint64 peak = big::statusKb("VmHWM:");
    return before < 0 || peak < 0 ? -1 : (peak - before) / 1024;
}

// What a program may take to show a picture of `pixels`: one full copy at four
// bytes a pixel, a quarter more for what the decoder hands over before it is
// made the program's own (a picture of one byte a pixel), and room for the
// window and the reader's buffers.
inline qint64 oneCopyMegabytes(qint64 pixels)
{
    return pixels * 5 / (1024 * 1024) + 96;
}

// What opening a picture file left: the messages shown, and the pixels of the
// picture held (0 when none was taken).
struct Opened {
    QStringList messages;
    qint64 pixels = 0;
};

// Each picture of `table` opened by `open` (which writes its bytes where the
// program reads them and opens them as the user does): a hollow one is refused
// as cut short, one of more than `mostPixels` is refused in megapixels, the rest
// are taken whole; and none takes more memory than one copy of what is held.
inline void expectOneCopyWithinBound(const QList<BigPicture>& table, qint64 mostPixels,
                                     const std::function<Opened(const BigPicture&)>& open)
{
    for (const BigPicture& picture : table) {
        SCOPED_TRACE(picture.name.toStdString());
        Opened opened;
        QElapsedTimer clock;
        clock.start();
        const qint64 peak = peakMegabytes([&] { opened = open(picture); });
        ASSERT_GE(peak, 0) << "the kernel keeps no peak to reset";
        if (!picture.hollow && picture.pixels <= mostPixels) {
            EXPECT_EQ(opened.messages, QStringList());
            EXPECT_EQ(opened.pixels, picture.pixels);
        } else {
            // The header is looked at first: a picture larger than the program
            // holds is told so, hollow or not.
            const char* word = picture.pixels > mostPixels ? "megapixels" : "cut short";
            EXPECT_EQ(opened.messages.size(), 1);
            EXPECT_TRUE(!opened.messages.isEmpty() && opened.messages[0].contains(QLatin1String(word)))
                << opened.messages.join(QLatin1Char('\n')).toStdString();
        }
        const qint64 bound = oneCopyMegabytes(opened.pixels) + picture.bytes.size() / (1024 * 1024);
        EXPECT_LE(peak, bound);
        std::cout << "  " << picture.name.toStdString() << ": peak " << peak << " MB (bound " << bound << " MB), " << clock.elapsed() << " ms\n";
    }
}

} // namespace picturetest
