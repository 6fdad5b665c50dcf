#pragma once

// Picture files of each type the suite opens, whole and cut short at several
// places, for the tests that open them through each program's open commands.

#include "imaging/gif.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

namespace picturetest {

// Busy enough that a JPEG of it has real coded data all the way down.
inline QImage busyPicture()
{
    QImage image(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 7 + y * 53) % 256, (x * y) % 256));
    return image;
}

struct PictureFile {
    QString name; // file name, its extension the type's
    QByteArray bytes;
    QSize size; // of the picture the whole file holds
};

// A run-length BMP (8 bits, two colours) of 8 x 3 pixels; Qt writes none.
inline QByteArray runLengthBitmap()
{
    const QByteArray runs = QByteArray::fromHex("0801" "0000" "0400" "0401" "0000" "0801" "0001");
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    const quint32 offset = 14 + 40 + 8;
    QByteArray bytes = "BM" + le32(offset + runs.size()) + le32(0) + le32(offset);
    bytes += le32(40) + le32(8) + le32(3) + QByteArray::fromHex("0100" "0800") + le32(1) + le32(runs.size())
             + le32(2835) + le32(2835) + le32(2) + le32(0);
    bytes += QByteArray::fromHex("00000000" "ff000000"); // black, blue
    return bytes + runs;
}

// The busy picture as a JPEG, BMP, GIF and PNG file, and a run-length BMP.
inline QList<PictureFile> wholePictureFiles()
{
    QList<PictureFile> files;
    for (const char* type : {"jpg", "bmp", "png"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        busyPicture().save(&buffer, type);
        files.append({QStringLiteral("whole.") + QLatin1String(type), bytes, busyPicture().size()});
    }
    QTemporaryDir dir;
    imaging::GIF writer;
    const QString gif = dir.filePath(QStringLiteral("whole.gif"));
    if (writer.SaveGIF(busyPicture(), platform::FileWriter::UsersName(gif), false, 0)) {
        QFile f(gif);
        if (f.open(QIODevice::ReadOnly))
            files.append({QStringLiteral("whole.gif"), f.readAll(), busyPicture().size()});
    }
    files.append({QStringLiteral("whole-rle.bmp"), runLengthBitmap(), QSize(8, 3)});
    // Pictures as a Debian package ships them (sqlite3-doc, in the public domain).
    for (const char* name : {"chw.jpg", "SQLite_big.gif", "fts5_formula2.png"}) {
        QFile real(QStringLiteral(VELMORA_SOURCE_DIR "/tests/picture/fixtures/") + QLatin1String(name));
        // A fixture missing stays in the table as an empty file that fails to read.
        const QByteArray bytes = real.open(QIODevice::ReadOnly) ? real.readAll() : QByteArray();
        files.append({QLatin1String(name), bytes, bytes.isEmpty() ? QSize(1, 1) : QImage::fromData(bytes).size()});
    }
    return files;
}

namespace detail {

inline QByteArray le16(quint32 v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

inline QByteArray le32(quint32 v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

inline QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// A PNG chunk with its check.
inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : body) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return be32(quint32(data.size())) + body + be32(crc ^ 0xFFFFFFFFu);
}

} // namespace detail

// Files that end where their own structure says they do, but whose coded data
// is far too little to fill the 16384 x 16384 frame their header states: a
// decoder given one fills a gigabyte from nothing.
inline QList<PictureFile> hollowPictureFiles()
{
    using namespace detail;
    constexpr quint32 kSide = 16384;
    QList<PictureFile> files;
    // A run-length BMP (8 bits) that ends the picture after a few hundred runs.
    {
        QByteArray runs;
        for (int i = 0; i < 500; ++i)
            runs += QByteArray::fromHex("ff01");
        runs += QByteArray::fromHex("0001");
        const quint32 offset = 14 + 40 + 8;
        QByteArray bytes = "BM" + le32(offset + runs.size()) + le32(0) + le32(offset);
        bytes += le32(40) + le32(kSide) + le32(kSide) + le16(1) + le16(8) + le32(1) + le32(runs.size()) +
                 le32(2835) + le32(2835) + le32(2) + le32(0);
        bytes += QByteArray::fromHex("00000000" "ff000000");
        files.append({QStringLiteral("hollow-rle.bmp"), bytes + runs, QSize(kSide, kSide)});
    }
    // A run-length BMP (8 bits) that reaches its last row by moves down, a few
    // hundred bytes in all, and ends the picture there.
    {
        QByteArray runs = QByteArray::fromHex("ff01");
        for (quint32 row = 0; row + 1 < kSide; row += 255)
            runs += QByteArray::fromHex("000200") + char(qMin<quint32>(255, kSide - 1 - row));
        runs += QByteArray::fromHex("ff01" "0000" "0001");
        const quint32 offset = 14 + 40 + 8;
        QByteArray bytes = "BM" + le32(offset + runs.size()) + le32(0) + le32(offset);
        bytes += le32(40) + le32(kSide) + le32(kSide) + le16(1) + le16(8) + le32(1) + le32(runs.size()) +
                 le32(2835) + le32(2835) + le32(2) + le32(0);
        bytes += QByteArray::fromHex("00000000" "ff000000");
        files.append({QStringLiteral("hollow-rle-moves.bmp"), bytes + runs, QSize(kSide, kSide)});
    }
    // A PNG whose compressed rows are a few dozen bytes.
    {
        const QByteArray header = be32(kSide) + be32(kSide) + QByteArray::fromHex("0806000000");
        QByteArray rows = qCompress(QByteArray(1 << 16, '\0'), 9).mid(4); // zlib, its length cut off
        QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
        bytes += pngChunk("IHDR", header) + pngChunk("IDAT", rows) + pngChunk("IEND", {});
        files.append({QStringLiteral("hollow.png"), bytes, QSize(kSide, kSide)});
    }
    // A GIF whose one picture has four bytes of coded data.
    {
        QByteArray bytes = "GIF89a" + le16(kSide) + le16(kSide) + QByteArray::fromHex("800000") +
                           QByteArray::fromHex("000000ffffff");
        bytes += QByteArray::fromHex("2c00000000") + le16(kSide) + le16(kSide) + QByteArray::fromHex("00");
        bytes += QByteArray::fromHex("02" "04" "8c2d9901" "00" "3b");
        files.append({QStringLiteral("hollow.gif"), bytes, QSize(kSide, kSide)});
    }
    // An 8 x 8 JPEG whose frame header is made to state the side.
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "jpg");
        const qsizetype frame = bytes.indexOf("\xFF\xC0");
        if (frame > 0) {
            bytes[frame + 5] = char(kSide >> 8);
            bytes[frame + 6] = char(kSide & 0xFF);
            bytes[frame + 7] = char(kSide >> 8);
            bytes[frame + 8] = char(kSide & 0xFF);
            files.append({QStringLiteral("hollow.jpg"), bytes, QSize(kSide, kSide)});
        }
    }
    return files;
}

// Each whole file cut at a third, at half and two bytes before its end, and the
// files whose data cannot fill their frame.
inline QList<PictureFile> cutPictureFiles()
{
    QList<PictureFile> files = hollowPictureFiles();
    for (const PictureFile& whole : wholePictureFiles()) {
        const qsizetype size = whole.bytes.size();
        for (const qsizetype at : {size / 3, size / 2, size - 2}) {
            const QString type = whole.name.section(QLatin1Char('.'), -1);
            files.append({QStringLiteral("%1-cut%2.%3").arg(whole.name.section(QLatin1Char('.'), 0, 0)).arg(at).arg(type),
                          whole.bytes.left(at), whole.size});
        }
    }
    return files;
}

} // namespace picturetest
