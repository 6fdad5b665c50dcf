// ClipboardKeeper: serves the clipboard a suite program left when it ended, until
// another program takes the clipboard. Started by the program that ends, with the
// file it wrote the clipboard's formats into; reads and removes that file.
#include "platform/clipboard/clipboardkeeping.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <csignal>

int main(int argc, char** argv)
{
    // Only X11 loses the clipboard with its owner; elsewhere there is nothing to keep.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Whatever its output is joined to may be gone: a closed pipe must not end it.
    std::signal(SIGPIPE, SIG_IGN);
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return 2;
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    file.close();
    file.remove();
    std::unique_ptr<QMimeData> data = platform::unpackMimeData(bytes);
    if (!data)
        return 1;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data.release());
    if (!clipboard->ownsClipboard())
        return 1;
    // Another program took the clipboard: nothing left to keep.
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    return QGuiApplication::exec();
}
