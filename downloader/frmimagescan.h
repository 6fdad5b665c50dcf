#pragma once

#include "downloader/imagescanhost.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QWebEngineView;
namespace platform {
class RichTextBox;
}

namespace downloader {

// The Images Scan window: lists the pictures of the page the main window shows and
// shows them on a page of its own (Temp/ImageScan.html). It scans once, when it is
// loaded; the main window unloads it at the next completed page.
class frmImageScan : public QWidget {
    Q_OBJECT
public:
    frmImageScan(ImageScanHost& owner, QWebEngineView& mainBrowser);
    ~frmImageScan() override;

    // The scan: the main page's HTML through the editable blank page, the image page
    // and the main window's image list. Runs once; scanned() follows.
    void Form_Load();
    // The source search over RichTextBox1 into RichTextBox2 (image page) and RichTextBox3 (list).
    void HTMLLink();
    // Writes one of the scan's working pages under its own name; a failure is said.
    bool writeOwnPage(const QString& path, const QByteArray& bytes);
    // Save Notes: the image page saved through the page view.
    void Command1_Click();

    // The Save Notes dialog: the chosen path, or nothing when cancelled.
    std::function<std::optional<QString>(const QString& proposed)> chooseNotesFile;

    [[nodiscard]] static QString blankPagePath();
    [[nodiscard]] static QString imagePagePath();

signals:
    // The image page was written and the main window shows the list.
    void scanned();
    // The picture page finished loading in this window's view.
    void pictureComplete();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void pasteInto();
    void finishScan(const QString& html);
    void WebBrowser1_DocumentComplete();

    ImageScanHost& owner_;
    QPointer<QWebEngineView> mainBrowser_;
    QPushButton* Command1 = nullptr;
    QWidget* Picture1 = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;
    QWebEngineView* WebBrowser2 = nullptr;
    platform::RichTextBox* RichTextBox1 = nullptr;
    platform::RichTextBox* RichTextBox2 = nullptr;
    platform::RichTextBox* RichTextBox3 = nullptr;
    bool loaded_ = false;
    bool closing_ = false;
};

} // namespace downloader
