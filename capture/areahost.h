#pragma once

class QImage;

// What the area selection needs of the frame that opened it: the frame's picture
// window takes the cut rectangle, and the frame comes back when the selection
// closes. The frame implements it, so the selection includes neither the frame
// nor the picture window.
class AreaHost {
public:
    virtual ~AreaHost() = default;

    // The picture window (loaded when it is not) shows `area`, puts it on the
    // clipboard and keeps it as the backup copy.
    virtual void takeAreaPicture(const QImage& area) = 0;
    // The frame back at its place from the settings, shown with the picture window.
    virtual void restoreFrame() = 0;
};
