// A program that sets the clipboard the way the suite's programs do and ends at
// once: "text <words>", "image <width> <height> <#rrggbb>", "raw <format> <file>"
// (the file's bytes under that format), "textfile <file>" (the file's text),
// "holding <file> <words>" (copies the words while it holds the file open, its
// descriptor left open across exec as a library may leave one), "cleartext
// <words>" (empties the clipboard first, then copies) or "clear" (only empties it).
// "listfds <file>" writes the descriptors it was started with into the file, one
// number a line, and ends.
#include "platform/clipboard/clipboardkeeping.h"

#include <QClipboard>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "listfds") {
        // Before anything of the toolkit opens descriptors of its own.
        DIR* fds = opendir("/proc/self/fd");
        FILE* out = std::fopen(argv[2], "w");
        if (!fds || !out)
            return 2;
        while (dirent* entry = readdir(fds)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && std::stoi(name) != dirfd(fds) && std::stoi(name) != fileno(out))
                std::fprintf(out, "%s\n", name.c_str());
        }
        closedir(fds);
        return std::fclose(out) == 0 ? 0 : 2;
    }
    QGuiApplication app(argc, argv);
    platform::keepClipboardOnExit();
    const QStringList args = QCoreApplication::arguments();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (args.size() == 3 && args[1] == QLatin1String("text")) {
        clipboard->setText(args[2]);
    } else if (args.size() == 3 && args[1] == QLatin1String("cleartext")) {
        clipboard->clear();
        clipboard->setText(args[2]);
    } else if (args.size() == 3 && args[1] == QLatin1String("textfile")) {
        QFile file(args[2]);
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        clipboard->setText(QString::fromUtf8(file.readAll()));
    } else if (args.size() == 4 && args[1] == QLatin1String("holding")) {
        if (::open(QFile::encodeName(args[2]).constData(), O_RDONLY) < 0) // no O_CLOEXEC
            return 2;
        clipboard->setText(args[3]);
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
