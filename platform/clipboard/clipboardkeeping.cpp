#include "platform/clipboard/clipboardkeeping.h"

#include "platform/core/detachedstart.h"
#include "platform/core/filewriter.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace platform {

namespace {

constexpr quint32 kMagic = 0x56434c50; // "VCLP"
constexpr quint32 kVersion = 1;

Display* x11Display()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t* xcbConnection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A server time at which this program's own connection owned the clipboard, or
// 0 when it did not (another program took or emptied it, and this program has
// not heard yet). Asked over a connection of its own, so that the toolkit's
// event queue sees nothing of it.
unsigned long ownedClipboardSince()
{
    Display* ours = x11Display();
    xcb_connection_t* connection = xcbConnection();
    if (!ours || !connection)
        return 0;
    Display* display = XOpenDisplay(DisplayString(ours));
    if (!display)
        return 0;
    // The server's time now: the time stamp of a property change on a window of ours.
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, probe, PropertyChangeMask);
    const Atom stamp = XInternAtom(display, "VELMORA_TIME_STAMP", False);
    XChangeProperty(display, probe, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, probe, PropertyChangeMask, &event);
    const unsigned long now = event.xproperty.time;
    // Asked after that time: an owner of ours now was the owner then too, and the
    // clipboard has not changed hands since its last change, which was ours.
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const bool mine = owner != None && (owner & ~setup->resource_id_mask) == setup->resource_id_base;
    return mine ? now : 0;
}

void handOver()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->ownsClipboard() || clipboardManagerRunning())
        return;
    const QMimeData* data = clipboard->mimeData();
    if (!data || data->formats().isEmpty())
        return;
    const QString keeper = QCoreApplication::applicationDirPath() + QStringLiteral("/ClipboardKeeper");
    if (!QFileInfo(keeper).isExecutable())
        return;
    // The keeper takes the clipboard only if it has not changed hands since this
    // time: a copy the user makes in another program while this one packs and
    // the keeper starts is newer and stays.
    const unsigned long since = ownedClipboardSince();
    if (since == 0)
        return;
    const QByteArray packed = packMimeData(*data);
    if (packed.isEmpty())
        return;
    // Owner-only file in the user's runtime (or temporary) folder; the keeper removes it once read.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    // A name of the suite's own, never written through a link planted there.
    const FileWriter::OwnName file(folder + QStringLiteral("/velmora-clipboard-")
                                   + QString::number(QRandomGenerator::global()->generate64(), 36));
    if (!FileWriter::save(file, packed, FileWriter::Rights::OwnerOnly))
        return;
    // The keeper outlives this program: it must not hold on to this program's
    // terminal, pipes, files or sockets (a web engine's helpers end only when the
    // pipes to their program close). It serves on the display this program used,
    // which need not be $DISPLAY (-display).
    const QString display = QString::fromLocal8Bit(DisplayString(x11Display()));
    if (!startDetachedClean(keeper, {file.path(), QString::number(since), display}, true))
        (void)FileWriter::removeOwnFile(file);
}

} // namespace

bool clipboardManagerRunning()
{
    Display* display = x11Display();
    if (!display)
        return false;
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    return manager != None && XGetSelectionOwner(display, manager) != None;
}

void keepClipboardOnExit()
{
    if (!qGuiApp || !x11Display())
        return;
    QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, qGuiApp, &handOver);
}

QByteArray packMimeData(const QMimeData& data)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    QStringList formats = data.formats();
    // A picture is kept as PNG, from which the keeper offers every picture format again.
    QByteArray png;
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull()) {
            QDataStream pngStream(&png, QIODevice::WriteOnly);
            pngStream << image;
        }
    }
    out << kMagic << kVersion << png;
    QList<QPair<QString, QByteArray>> entries;
    for (const QString& format : formats) {
        // Qt's own picture format is carried by the PNG above; every other format,
        // a picture's raw bytes under an image/ name too, is kept as it was given.
        if (format == QLatin1String("application/x-qt-image"))
            continue;
        entries.append({format, data.data(format)});
    }
    out << quint32(entries.size());
    for (const auto& [format, value] : entries)
        out << format << value;
    return out.status() == QDataStream::Ok ? bytes : QByteArray();
}

std::unique_ptr<QMimeData> unpackMimeData(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    QByteArray picture;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return nullptr;
    in >> picture;
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > 10000)
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    for (quint32 i = 0; i < count; ++i) {
        QString format;
        QByteArray value;
        in >> format >> value;
        if (in.status() != QDataStream::Ok)
            return nullptr;
        data->setData(format, value);
    }
    if (!picture.isEmpty()) {
        QDataStream pictureStream(picture);
        QImage image;
        pictureStream >> image;
        if (!image.isNull())
            data->setImageData(image);
    }
    return data;
}

} // namespace platform
