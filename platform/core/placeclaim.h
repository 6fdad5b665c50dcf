#pragma once

#include "platform/core/filewriter.h"

#include <QPoint>
#include <QString>

#include <memory>


namespace platform {

// A spot on the screen that a window of a program holds while it is open, so that
// a second window of the same program (another process started the same way, with
// the same stored place) does not open exactly on top of the first. Claims are lock
// files in `folder` (by default the user's runtime folder); a claim of a program
// that ended, even one that crashed, no longer counts.
class PlaceClaim {
public:
    explicit PlaceClaim(QString folder = QString());
    ~PlaceClaim();
    PlaceClaim(const PlaceClaim&) = delete;
    PlaceClaim& operator=(const PlaceClaim&) = delete;

    // Claims the first free spot of `start`, start + step, start + 2 step ... (at
    // most `tries` of them) for `program` and returns it; when all are held, `start`.
    // A claim made before by this object is given up first.
    QPoint claim(const QString& program, QPoint start, QPoint step, int tries = 10);
    // Gives the spot up (also when the object goes).
    void release();

private:
    QString folder_;
    std::unique_ptr<FileWriter::Lock> lock_;
};

} // namespace platform
