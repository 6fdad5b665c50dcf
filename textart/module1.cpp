#include "textart/module1.h"

#include "imaging/wholepicture.h"
#include "platform/widgets/messagebox.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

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
    const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("RGB(%1, %2, %3)  Hex: #%4%5%6").arg(r).arg(g).arg(b).arg(hex(r), hex(g), hex(b));
}

QImage readPicture(const QString& path, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    QFile file(path);
    if (!file.exists())
        return fail(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path)));
    if (file.size() > static_cast<qint64>(PictureLimitMB) * 1024 * 1024)
        return fail(QStringLiteral("Picture too large: %1").arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (imaging::pictureCutShort(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()))
        return fail(imaging::cutShortMessage(path));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(PictureLimitMB);
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("Invalid picture: %1 (%2)").arg(QDir::toNativeSeparators(path), reader.errorString()));
    return image;
}

bool withinLimit(const QImage& image)
{
    return !image.isNull() && static_cast<qint64>(image.width()) * image.height() * 4
        <= static_cast<qint64>(PictureLimitMB) * 1024 * 1024;
}

bool writeBmp(const QImage& image, const QString& path, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    QImageWriter writer(&file, "bmp");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)) || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path),
                                                              writer.error() != QImageWriter::UnknownError
                                                                  ? writer.errorString()
                                                                  : file.errorString());
        return false;
    }
    return true;
}

} // namespace Module1

} // namespace textart
