#pragma once

#include <QObject>
#include <QString>

class QTimer;
class QWebEnginePage;

namespace platform {

// A web page's renderer held to a bound of memory, as a local page is held to a bound
// of size before it is read: a page from a server tells its size only as it comes,
// and a page of hundreds of megabytes grows its renderer by gigabytes; a local page
// may hold a drawing that asks for gigabytes in a few kilobytes. The renderer's
// resident memory is looked at while the page is shown; past the bound the renderer is
// ended, and once the engine knows, `stopped` is emitted with the memory it had, so
// that the window says why. Every view of the suite holds its page to it
// (RendererEnds::guard).
class RendererMemory : public QObject {
    Q_OBJECT

public:
    // 1 GB: what a drawing asking for gigabytes in a few kilobytes passes at once. A
    // document the user edits is allowed more for its size (allowDocument).
    static constexpr qint64 kBound = 1024LL * 1024 * 1024;
    // What the renderer may take more for each character of a document the user edits:
    // an edited page of 5 million characters grows its renderer by about 180 bytes a
    // character through an edited save (the page's tree, and the strings the save builds
    // that a busy machine collects late); twice that, so that a page as large as the
    // design view takes (16 MiB) is never ended for its size.
    static constexpr qint64 kBytesPerCharacter = 384;

    // The page's one watcher of its renderer's memory, made (a child of `page`,
    // holding it to kBound) the first time it is asked for.
    [[nodiscard]] static RendererMemory& of(QWebEnginePage& page);

    // Holds the renderer to kBound and kBytesPerCharacter for each of the `characters`
    // of the document now shown (0: kBound alone).
    void allowDocument(qint64 characters);
    [[nodiscard]] qint64 bound() const { return bound_; }

    // The resident memory of the process `pid`, in bytes; -1 when it cannot be told.
    [[nodiscard]] static qint64 residentBytes(qint64 pid);
    // The words a window shows for a page stopped so.
    [[nodiscard]] static QString reason(qint64 residentBytes, qint64 bound = kBound);

signals:
    void stopped(qint64 residentBytes);

private:
    RendererMemory(QWebEnginePage& page, qint64 bound);
    void look();

    QWebEnginePage& page_;
    qint64 bound_;
    QTimer* timer_;
    // The memory of the renderer just ended, until the engine says it ended.
    qint64 ended_ = 0;
};

} // namespace platform
