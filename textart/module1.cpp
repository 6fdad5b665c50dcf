/*
 * Turns colours, picture files and errors into the forms the rest of textart uses: a fixed text
 * line, an image within the pixel limit, a message box, a bitmap on disk. The functions share no
 * state. The two file functions report failure through their result and fill an error text only if
 * the caller passed somewhere to put it.
 */
#include "textart/module1.h"

#include "imaging/picturefile.h"
#include "platform/core/filewriter.h"
#include "platform/widgets/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QBuffer>

namespace textart {

namespace Module1 {

void ShowErrorBox(QWidget* parent, const QString& place, int number, const QString& description)
{
    platform::showMessage(parent, AppTitle,
                          place + QStringLiteral("\r\n") + QString::number(number) + QStringLiteral("     ") + description,
                          platform::MsgButtons::Ok);
}

QString colourText(int r, int g, int b)
{
    // At least two digits, so 10 becomes 0A. Channels from 0 to 255 thus end the text in exactly
    // six digits, which TextCanvas::colourFromText reads back.
    const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("RGB(%1, %2, %3)  Hex: #%4%5%6").arg(r).arg(g).arg(b).arg(hex(r), hex(g), hex(b));
}

QImage readPicture(const QString& path, QString* error)
{
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path));
        return {};
    }
    QString why;
    QImage image = imaging::readPictureFile(path, &why, nullptr, kMostPixels);
    if (image.isNull() && error)
        *error = imaging::unreadablePictureMessage(path, why);
    return image;
}

bool withinLimit(const QImage& image)
{
    return !image.isNull() && imaging::pictureSizeAllowed(image.size(), kMostPixels);
}

bool writeBmp(const QImage& image, const platform::FileWriter::OwnName& name, QString* error)
{
    const QString& path = name.path();
    // The bitmap is encoded in memory first, so a failed encoding returns before the file is
    // touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    // RGB888 has no alpha channel, which keeps the bitmap at 24 bits a pixel.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), writer.errorString());
        return false;
    }
    // The suite's own names in its Temp folder, for the other programs: never written
    // through a link or into another file planted there.
    const platform::WriteResult written = platform::FileWriter::save(name, bytes);
    if (!written && error)
        *error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), written.reason());
    return written.ok();
}

} // namespace Module1

} // namespace textart
