#pragma once

class QString;
class QWidget;

namespace downloader {

// What the Images Scan window needs of the main window that opens it. The main
// window implements it and includes the scan window; the scan window includes
// only this.
class ImageScanHost {
public:
    virtual ~ImageScanHost() = default;

    // The main window as a window: the scan window's owner, placed over its upper
    // half and kept on top after a scan.
    [[nodiscard]] virtual QWidget& hostWindow() = 0;
    // The main window's image list shows the scanned list.
    virtual void showImageList(const QString& list) = 0;
};

} // namespace downloader
