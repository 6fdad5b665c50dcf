#pragma once

#include "imaging/picturefile.h"
#include "platform/core/filewriter.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>


namespace picture {

// The editor's canvas without its widget: the working image (what drawing
// changes) and the stored picture (what was last loaded, pasted or committed).
// Every change of the stored picture raises `changed`, from which the undo
// pictures are kept.
class EditorCanvas : public QObject {
    Q_OBJECT
public:
    // The largest picture the editor holds: half the suite's largest. A picture
    // opened is held once (the working image shares the stored picture), but a
    // change is drawn on a copy of it and compared with the stored one, so while
    // the user works two copies are held, together within the memory of one of
    // the suite's largest pictures. A larger one is refused in megapixels.
    static constexpr qint64 kMostPixels = 128LL * 1024 * 1024;

    explicit EditorCanvas(QObject* parent = nullptr);

    [[nodiscard]] QImage& working() { return working_; }
    [[nodiscard]] const QImage& working() const { return working_; }
    [[nodiscard]] const QImage& stored() const { return stored_; }
    [[nodiscard]] QSize size() const { return working_.size(); }

    // A new stored picture; the canvas takes its size and the working image
    // starts again from it. A null picture changes nothing.
    void setStoredPicture(const QImage& picture);
    // The stored picture becomes a copy of the working image.
    void commit();
    // The same, copying only the rectangle where the two differ (found row by
    // row), which is returned (empty when nothing changed). On a picture of tens
    // of megapixels a stroke then costs a comparison, not a whole copy.
    QRect commitChanged();
    // The notification of a commit whose copy `commitChanged` just made: the
    // stored picture already is the working image.
    void commitUnchanged();
    // As commitChanged, but without a change when the two are alike: then no copy
    // is made and nothing is notified. False when nothing changed.
    bool commitIfChanged();
    // Loads a picture file (the content decides the type; transparency lands on
    // white) as the stored picture. False, and nothing changes, when the file
    // cannot be read whole.
    bool loadStored(const QString& path);
    // As loadStored for a picture of the same file (an undo picture): the resolution
    // its file stated stays.
    bool loadStep(const QString& path);
    // The resolution the bitmap file the picture came from states (see
    // imaging::readPictureFile), which the bitmaps saved write as read, a file that
    // states none included; nothing for a picture from anywhere else, saved with its
    // own. A new picture or a file opened sets it; changes of the picture keep it.
    void setStatedResolution(const std::optional<imaging::StatedResolution>& stated) { stated_ = stated; }
    [[nodiscard]] const std::optional<imaging::StatedResolution>& statedResolution() const { return stated_; }
    // Writes the working image as the user's BMP file, whole or not at all.
    bool saveWorking(const platform::FileWriter::UsersName& path, QString* reason = nullptr) const;
    // As saveWorking, under a name of the suite's own for another program (a hand-over
    // file in Temp): never written through a link or into another file planted there.
    bool saveHandOver(const platform::FileWriter::OwnName& path, QString* reason = nullptr) const;
    // As saveHandOver, and the stored picture becomes the picture written, taken
    // from the bytes in memory: the file is never read back, so a picture another
    // program put under that name cannot come into the canvas.
    bool handOver(const platform::FileWriter::OwnName& path, QString* reason = nullptr);

    // Reads a picture file onto white in 32-bit RGB; a null image when it cannot
    // be read or is too large to hold. `frames` as imaging::readPictureFile gives it.
    // `stated` as imaging::readPictureFile gives it.
    [[nodiscard]] static QImage readPicture(const QString& path, QString* error = nullptr, int* frames = nullptr,
                                            std::optional<imaging::StatedResolution>* stated = nullptr);
    // Writes `image` as the user's BMP file, whole or not at all.
    static bool writeBitmap(const QImage& image, const platform::FileWriter::UsersName& path, QString* reason = nullptr);
    // A white picture of that size, or a null image when it cannot be allocated.
    [[nodiscard]] static QImage blank(int width, int height);

signals:
    void changed();

private:
    // Copies into the stored picture the rows where the working image differs;
    // the rectangle copied (empty when none).
    QRect copyChanged();

    QImage working_;
    QImage stored_;
    std::optional<imaging::StatedResolution> stated_;
};

} // namespace picture
