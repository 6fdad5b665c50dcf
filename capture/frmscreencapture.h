#pragma once

#include "capture/capturelogic.h"

#include "imaging/picturefile.h"
#include "platform/core/filewriter.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class CaptureHost;
class PictureBox;
class QAction;
class QMenu;
class QMimeData;
class QMouseEvent;

namespace imaging {
class GIF;
}

// The picture window: holds the current picture in Picture2 and its backup copy,
// and owns the commands on it (open, save, print, copy, paste, crop, capture,
// the hand-overs and the about box); its menus live in the frame's menu bar.
class frmScreenCapture : public QWidget {
    Q_OBJECT
public:
    // The largest picture the window holds: the suite's largest. It holds a
    // picture once, shown from that copy, and draws nothing on it.
    static constexpr qint64 kMostPixels = imaging::kMaxPicturePixels;

    explicit frmScreenCapture(CaptureHost* frame);
    ~frmScreenCapture() override;

    // The frame's menu bar entries of this window, in order.
    [[nodiscard]] QList<QAction*> menuActions() const;

    // The current picture (a 32-bit image, like a screen bitmap) and the backup
    // copy (frmBackup.Picture2) that the JPEG preview and Save As go back to.
    [[nodiscard]] QImage picture() const;
    [[nodiscard]] QImage backupPicture() const { return backup_; }
    // Shows `picture` as a 32-bit image; Picture2 takes its size.
    void setPicture(const QImage& picture);
    // A new picture (opened, pasted, dropped, an area captured): shown as setPicture
    // shows it, and the window takes its size, so that the frame scrolls to all of it.
    void takePicture(const QImage& picture);
    [[nodiscard]] bool cropMode() const { return cropMode_; }

    void Form_Load();
    void Form_Resize();
    void make_default_Image();
    void Crop();
    // Hides the frame, waits the delay and grabs the screen into Picture2; false
    // (and Picture2 unchanged) when the grab gave nothing.
    bool CaptureAfterDelay();

    PictureBox* Picture2 = nullptr;
    QAction* mnuEditTop = nullptr;

public slots:
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuPrint_Click();
    void mnuExit_Click();
    void mnuCopy_Click();
    void mnuPaste_Click();
    void mnuCrop_Click();
    void mnuEditTop_Click();
    void mnuC_Click();
    void mnuRectangle_Click();
    void mnuFullScreen_Click();
    void mnuSendMy_Click();
    void mnuSendFilter_Click();
    void mnuSendView_Click();
    void mnuSendPaint_Click();
    void mnuSendToPP_Click();
    void mnuSendWord_Click();
    void mnuSendExcel_Click();
    // Something dropped on Picture2.
    void Picture2_OLEDragDrop(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    void Picture2_MouseDown(QMouseEvent* event);
    void Picture2_MouseMove(QMouseEvent* event);
    void Picture2_MouseUp(QMouseEvent* event);
    bool takeDrop(const QMimeData* data);
    // Loads a picture file; a null image when it cannot be read.
    // A null image, and the message naming the file in `error`, when it cannot be
    // read (cut short, not a picture, too large).
    [[nodiscard]] static QImage readPicture(const QString& path, QString* error = nullptr);
    // Writes the picture as BMP, whole or not at all, under a name the user chose...
    bool writeBmp(const platform::FileWriter::UsersName& path, QString* error) const;
    // ...or under one of the suite's own for another program (the hand-over files in
    // Temp): never written through a link or into another file planted there.
    bool writeBmp(const platform::FileWriter::OwnName& path, QString* error) const;
    void sendToOffice(CaptureLogic::OfficeKind kind, const QString& failureTitle);
    void showInfo(const QString& title, const QString& text);

    CaptureHost* frame_;
    QImage backup_;
    QString lastFile_; // CD1's file name, shared by Open and Save As
    bool cropMode_ = false;
    bool dragging_ = false;
    QPoint cropStart_;
    QPoint pressPoint_;
    bool pressed_ = false;
    std::unique_ptr<imaging::GIF> cGif;
    QList<QAction*> menuActions_;
};
