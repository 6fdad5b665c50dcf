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
    if (writer.SaveGIF(busyPicture(), gif, false, 0)) {
        QFile f(gif);
        if (f.open(QIODevice::ReadOnly))
            files.append({QStringLiteral("whole.gif"), f.readAll(), busyPicture().size()});
    }
    files.append({QStringLiteral("whole-rle.bmp"), runLengthBitmap(), QSize(8, 3)});
    return files;
}

// Each whole file cut at a third, at half and two bytes before its end.
inline QList<PictureFile> cutPictureFiles()
{
    QList<PictureFile> files;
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
