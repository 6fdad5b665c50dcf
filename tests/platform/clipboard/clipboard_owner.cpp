// A program that sets the clipboard the way the suite's programs do and ends at
// once: "text <words>", "image <width> <height> <#rrggbb>", "raw <format> <file>"
// (the file's bytes under that format), "cleartext <words>" (empties the
// clipboard first, then copies) or "clear" (only empties it).
#include "platform/clipboard/clipboardkeeping.h"

#include <QClipboard>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    platform::keepClipboardOnExit();
    const QStringList args = QCoreApplication::arguments();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (args.size() == 3 && args[1] == QLatin1String("text")) {
        clipboard->setText(args[2]);
    } else if (args.size() == 3 && args[1] == QLatin1String("cleartext")) {
        clipboard->clear();
        clipboard->setText(args[2]);
    } else if (args.size() == 2 && args[1] == QLatin1String("clear")) {
        clipboard->clear();
    } else if (args.size() == 4 && args[1] == QLatin1String("raw")) {
        QFile file(args[3]);
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        auto* data = new QMimeData;
        data->setData(args[2], file.readAll());
        clipboard->setMimeData(data);
    } else if (args.size() == 5 && args[1] == QLatin1String("image")) {
        QImage image(args[2].toInt(), args[3].toInt(), QImage::Format_RGB32);
        image.fill(QColor::fromString(args[4]));
        image.setPixel(0, 0, qRgb(1, 2, 3)); // a pixel to tell a scaled or shifted copy by
        clipboard->setImage(image);
    } else {
        return 2;
    }
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QGuiApplication::exec();
}
