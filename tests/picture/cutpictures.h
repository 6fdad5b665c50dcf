#pragma once

// Picture files of each type the suite opens, whole and cut short at several
// places, for the tests that open them through each program's open commands.

#include "picture/gif.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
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
    QString name;     // file name, its extension the type's
    QByteArray bytes;
};

// The busy picture as a JPEG, BMP, GIF and PNG file.
inline QList<PictureFile> wholePictureFiles()
{
    QList<PictureFile> files;
    for (const char* type : {"jpg", "bmp", "png"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        busyPicture().save(&buffer, type);
        files.append({QStringLiteral("whole.") + QLatin1String(type), bytes});
    }
    QTemporaryDir dir;
    imaging::GIF writer;
    const QString gif = dir.filePath(QStringLiteral("whole.gif"));
    if (writer.SaveGIF(busyPicture(), gif, false, 0)) {
        QFile f(gif);
        if (f.open(QIODevice::ReadOnly))
            files.append({QStringLiteral("whole.gif"), f.readAll()});
    }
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
            files.append({QStringLiteral("cut%1.%2").arg(at).arg(type), whole.bytes.left(at)});
        }
    }
    return files;
}

} // namespace picturetest
