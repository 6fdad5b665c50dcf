// A program that sets the clipboard the way the suite's programs do and ends at
// once: "text <words>" or "image <width> <height> <#rrggbb>".
#include "platform/clipboard/clipboardkeeping.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    platform::keepClipboardOnExit();
    const QStringList args = QCoreApplication::arguments();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (args.size() == 3 && args[1] == QLatin1String("text")) {
        clipboard->setText(args[2]);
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
