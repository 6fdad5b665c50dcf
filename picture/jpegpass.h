#pragma once

#include "platform/core/filewriter.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

namespace picture {

// One JPEG pass of a whole picture, made behind the event loop: the picture as
// it looks after being written as a JPEG file at a quality and read back (in
// tiles on a few threads, each tile pixel for pixel what the whole file gives),
// and that file written. A picture of tens of megapixels takes seconds; the
// window shows the part the user sees at once (`mIntelJPEGLibrary::jpegLook`)
// and takes the whole picture from here when it is needed. Only the newest
// pass matters: starting one drops the one before.
class JpegPass : public QObject {
    Q_OBJECT
public:
    struct Result {
        // The picture after the pass; null when the file could not be written.
        QImage picture;
        // Why the file could not be written, for the user; empty otherwise.
        QString message;
    };

    explicit JpegPass(QObject* parent = nullptr);
    // Stops a pass at work.
    ~JpegPass() override;
    JpegPass(const JpegPass&) = delete;
    JpegPass& operator=(const JpegPass&) = delete;

    // Starts the pass of `picture` (32-bit) at `quality`, writing the file
    // `path`, a name of the program's own (a link planted there is refused); a pass at
    // work is stopped and forgotten first.
    void start(const QImage& picture, int quality, const platform::FileWriter::OwnName& path);
    // Stops and forgets the pass at work, if any; the file keeps what it held.
    void cancel();
    // Waits until the pass is done and hands over its result; the pass is then
    // forgotten. Without a pass, an empty result.
    Result take();

    [[nodiscard]] bool active() const { return bool(state_); }
    // The picture and quality of the pass (a null picture without one).
    [[nodiscard]] QImage source() const;
    [[nodiscard]] int quality() const;

signals:
    // The pass is done (raised on this object's thread): `take` will not wait.
    void finished();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace picture
