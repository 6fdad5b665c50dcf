// ClipboardKeeper: serves the clipboard a suite program left when it ended, until
// the clipboard is taken or emptied by anyone. Started by the program that ends,
// with the file it wrote the clipboard's formats into (read and removed here), the
// server time at which that program still owned the clipboard, and the display it
// used (which need not be $DISPLAY).
//
// It speaks to the X server itself rather than through the toolkit's clipboard:
// it must take the clipboard only if nobody changed it after that time (the
// server refuses an owner change stamped earlier than the last change), and it
// must hear every loss, also to a program that only empties the clipboard.
#include "platform/clipboard/clipboardkeeping.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <csignal>
#include <map>
#include <utility>
#include <vector>

namespace {

// One format the keeper offers, its bytes made each time it is asked for. The
// keeper holds one copy of what it serves: kept per target, a text of 50 MB asked
// for as UTF8_STRING, STRING, TEXT and text/plain took four (and its picture one
// per picture format).
struct Offer {
    Atom target = None;
    QByteArray (*make)(const QMimeData&, const QByteArray& name) = nullptr;
    QByteArray name;
};

QByteArray rawBytes(const QMimeData& data, const QByteArray& name)
{
    return data.data(QString::fromLatin1(name));
}

QByteArray utf8Text(const QMimeData& data, const QByteArray&)
{
    // Plain text is held as UTF-8 already: the held bytes, shared, not a copy.
    const QByteArray held = data.data(QStringLiteral("text/plain"));
    return held.isEmpty() ? data.text().toUtf8() : held;
}

QByteArray latin1Text(const QMimeData& data, const QByteArray&)
{
    return data.text().toLatin1();
}

QByteArray encodedImage(const QMimeData& data, const QByteArray& name)
{
    const QImage image = qvariant_cast<QImage>(data.imageData());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(name);
    const QByteArray format = formats.isEmpty() ? QByteArray("png") : formats.first();
    if (!image.save(&buffer, format.constData()))
        return {};
    return bytes;
}

// A hand-over in pieces (INCR) to a requestor that asked for more than one request holds.
struct Transfer {
    Atom target = None;
    QByteArray bytes;
    qsizetype sent = 0;
    bool done = false;
};

class Keeper {
public:
    Keeper(Display* display, std::unique_ptr<QMimeData> data) : display_(display), data_(std::move(data))
    {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        timestamp_ = atom("TIMESTAMP");
        incr_ = atom("INCR");
        // The server's limit on one request, less room for the request's own fields.
        chunk_ = std::min<long>(XMaxRequestSize(display_) * 4 - 1024, 256 * 1024);
        buildOffers();
    }

    // Takes the clipboard with the time at which the ending program still owned
    // it: refused by the server when anyone has changed it since.
    bool take(Time since)
    {
        XSetSelectionOwner(display_, clipboard_, window_, since);
        since_ = since;
        return XGetSelectionOwner(display_, clipboard_) == window_;
    }

    // Serves until the clipboard is lost and no hand-over is under way (or a
    // hand-over stalls for a few seconds after the loss).
    void serve()
    {
        for (;;) {
            if (lost_ && transfers_.empty())
                return;
            if (lost_ && !XPending(display_)) {
                XFlush(display_);
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                if (poll(&fd, 1, 5000) <= 0)
                    return;
            }
            XEvent event;
            XNextEvent(display_, &event);
            switch (event.type) {
            case SelectionClear:
                if (event.xselectionclear.selection == clipboard_)
                    lost_ = true;
                break;
            case SelectionRequest:
                answer(event.xselectionrequest);
                break;
            case PropertyNotify:
                if (event.xproperty.state == PropertyDelete)
                    continueTransfer(event.xproperty.window, event.xproperty.atom);
                break;
            case DestroyNotify:
                dropTransfers(event.xdestroywindow.window);
                break;
            default:
                break;
            }
        }
    }

private:
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    void offer(const QByteArray& name, QByteArray (*make)(const QMimeData&, const QByteArray&))
    {
        const Atom target = atom(name.constData());
        for (const Offer& o : offers_)
            if (o.target == target)
                return;
        offers_.push_back(Offer{target, make, name});
    }

    void buildOffers()
    {
        // Every format as the bytes it was given comes first, so that a picture's
        // own bytes win over one made from the picture.
        for (const QString& format : data_->formats())
            if (format != QLatin1String("application/x-qt-image"))
                offer(format.toLatin1(), &rawBytes);
        if (data_->hasText()) {
            offer("UTF8_STRING", &utf8Text);
            offer("text/plain;charset=utf-8", &utf8Text);
            offer("TEXT", &utf8Text);
            offer("STRING", &latin1Text);
        }
        if (data_->hasImage()) {
            offer("application/x-qt-image", &encodedImage);
            for (const QByteArray& format : QImageWriter::supportedMimeTypes())
                if (format.startsWith("image/"))
                    offer(format, &encodedImage);
        }
    }

    Offer* find(Atom target)
    {
        for (Offer& o : offers_)
            if (o.target == target)
                return &o;
        return nullptr;
    }

    void answer(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display_;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        // Obsolete requestors name no property: the target's name is used.
        const Atom property = request.property == None ? request.target : request.property;
        if (request.selection == clipboard_ && !lost_) {
            if (request.target == targets_) {
                std::vector<Atom> list{targets_, timestamp_};
                for (const Offer& o : offers_)
                    list.push_back(o.target);
                XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
                reply.property = property;
            } else if (request.target == timestamp_) {
                const long time = long(since_);
                XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&time), 1);
                reply.property = property;
            } else if (Offer* o = find(request.target)) {
                // Raw formats come back shared with what the keeper holds; the others
                // live as long as their hand-over.
                const QByteArray bytes = o->make(*data_, o->name);
                if (bytes.size() <= chunk_) {
                    XChangeProperty(display_, request.requestor, property, o->target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
                } else {
                    // In pieces: each next piece once the requestor has deleted the last.
                    XSelectInput(display_, request.requestor, PropertyChangeMask | StructureNotifyMask);
                    const long size = long(bytes.size());
                    XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                    transfers_[{request.requestor, property}] = Transfer{o->target, bytes, 0, false};
                }
                reply.property = property;
            }
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    void continueTransfer(Window requestor, Atom property)
    {
        const auto it = transfers_.find({requestor, property});
        if (it == transfers_.end())
            return;
        Transfer& t = it->second;
        if (t.done) {
            transfers_.erase(it);
            return;
        }
        const qsizetype size = std::min<qsizetype>(chunk_, t.bytes.size() - t.sent);
        // The last piece is an empty one.
        XChangeProperty(display_, requestor, property, t.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(t.bytes.constData() + t.sent), int(size));
        t.sent += size;
        t.done = size == 0;
        XFlush(display_);
    }

    void dropTransfers(Window requestor)
    {
        for (auto it = transfers_.begin(); it != transfers_.end();)
            it = it->first.first == requestor ? transfers_.erase(it) : std::next(it);
    }

    Display* display_;
    std::unique_ptr<QMimeData> data_;
    Window window_ = None;
    Atom clipboard_ = None, targets_ = None, timestamp_ = None, incr_ = None;
    long chunk_ = 0;
    Time since_ = CurrentTime;
    bool lost_ = false;
    std::vector<Offer> offers_;
    std::map<std::pair<Window, Atom>, Transfer> transfers_;
};

// A requestor that went away mid hand-over makes the server report its window
// unknown; that ends only that hand-over, never the keeper.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever its output is joined to may be gone: a closed pipe must not end it.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool timeOk = false;
    const Time since = args.size() == 3 || args.size() == 4 ? args.at(2).toULong(&timeOk) : 0;
    if (!timeOk || since == CurrentTime)
        return 2;
    std::unique_ptr<QMimeData> data;
    {
        // The packed block goes once unpacked: the formats are the one copy kept.
        // Only a regular file is read (and removed): a pipe under the name would
        // keep the keeper waiting for ever.
        QFile file;
        if (!platform::TextFile::openRegularFile(args.at(1), file))
            return 1;
        const QByteArray bytes = file.readAll();
        file.close();
        (void)platform::FileWriter::removeOwnFile(platform::FileWriter::OwnName(args.at(1)));
        data = platform::unpackMimeData(bytes);
    }
    if (!data)
        return 1;
    const QByteArray displayName = args.size() == 4 ? args.at(3).toLocal8Bit() : QByteArray();
    Display* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return 1;
    XSetErrorHandler(&ignoreErrors);
    Keeper keeper(display, std::move(data));
    // Taken or emptied since the program ended: there is nothing left to keep.
    if (keeper.take(since))
        keeper.serve();
    XCloseDisplay(display);
    return 0;
}
