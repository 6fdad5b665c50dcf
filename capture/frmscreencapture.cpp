/*
 * Moves a picture between the screen, files, the clipboard and other programs, with Picture2 as
 * the place where the current one is held. Incoming pictures pass through setPicture, which makes
 * them 32-bit with a pixel ratio of 1; make_default_Image then copies the shown picture to
 * backup_, the copy that Save As puts back before writing. The capture commands hide the frame,
 * wait, grab the screen, and either show the result or open the area window on it. Several
 * handlers process events while they work, so other handlers can run in the middle of them, and
 * the order in which flags are cleared matters.
 */
#include "capture/frmscreencapture.h"

#include "capture/capturehost.h"
#include "capture/frmcapturerectangle.h"
#include "capture/picturebox.h"

#include "imaging/cdibsection.h"
#include "imaging/gif.h"
#include "imaging/minteljpeglibrary.h"
#include "imaging/picturefile.h"
#include "imaging/wholefile.h"

#include "platform/core/filewriter.h"
#include "platform/core/launcher.h"
#include "platform/core/officesuite.h"
#include "platform/core/twips.h"
#include "platform/gui/desktopopen.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/changednamequestion.h"
#include "platform/widgets/windowplacement.h"
#include "platform/widgets/dpi.h"

#include "about/frmabout.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <optional>

frmScreenCapture::frmScreenCapture(CaptureHost* frame) : QWidget(nullptr), frame_(frame)
{
    setObjectName(QStringLiteral("frmScreenCapture"));
    setAutoFillBackground(true);
    QPalette workspace = palette();
    workspace.setColor(QPalette::Window, palette().color(QPalette::Dark));
    setPalette(workspace);
    Picture2 = new PictureBox(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setToolTip(QStringLiteral("Drag me to your aplication"));
    Picture2->setAcceptDrops(true);
    // Drags and drops arrive at Picture2, not at this window; the filter lets eventFilter handle
    // them here.
    Picture2->installEventFilter(this);
    Picture2->move(0, 0);
    connect(Picture2, &PictureBox::mouseDown, this, &frmScreenCapture::Picture2_MouseDown);
    connect(Picture2, &PictureBox::mouseMove, this, &frmScreenCapture::Picture2_MouseMove);
    connect(Picture2, &PictureBox::mouseUp, this, &frmScreenCapture::Picture2_MouseUp);
    createMenus();
}

frmScreenCapture::~frmScreenCapture() = default;

void frmScreenCapture::createMenus()
{
    // One row of a menu table. A null slot makes the row a separator, and its caption is then not
    // used.
    struct Item {
        const char* name;
        const char* caption;
        void (frmScreenCapture::*slot)();
        QKeySequence shortcut;
    };
    // Builds a menu from its rows and appends it to menuActions_, so the order of the calls below
    // is the order that menuActions() returns.
    auto addMenu = [this](const char* name, const char* caption, std::initializer_list<Item> items) {
        auto* menu = new QMenu(QString::fromUtf8(caption), this);
        menu->setObjectName(QString::fromLatin1(name));
        for (const Item& item : items) {
            if (!item.slot) {
                menu->addSeparator()->setObjectName(QString::fromLatin1(item.name));
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.caption));
            action->setObjectName(QString::fromLatin1(item.name));
            action->setShortcut(item.shortcut);
            connect(action, &QAction::triggered, this, item.slot);
        }
        menuActions_.append(menu->menuAction());
        return menu;
    };
    addMenu("mnuFile", "&File",
            {{"mnuOpen", "&Open", &frmScreenCapture::mnuOpen_Click, {}},
             {"mnuSave", "Save &As", &frmScreenCapture::mnuSave_Click, {}},
             {"mnBB", "-", nullptr, {}},
             {"mnuPrint", "&Print", &frmScreenCapture::mnuPrint_Click, {}},
             {"mnuAA", "-", nullptr, {}},
             {"mnuExit", "E&xit", &frmScreenCapture::mnuExit_Click, {}}});
    // The menu is kept in a variable because "Always on top" is added by hand: a table row has no
    // way to make an item checkable.
    QMenu* edit = addMenu("mnuEdit", "&Edit",
                          {{"mnuCopy", "&Copy  ", &frmScreenCapture::mnuCopy_Click, QKeySequence(QStringLiteral("Ctrl+C"))},
                           {"mnuPaste", "&Paste", &frmScreenCapture::mnuPaste_Click, QKeySequence(QStringLiteral("Ctrl+V"))},
                           {"mnuCrop", "C&rop", &frmScreenCapture::mnuCrop_Click, QKeySequence(QStringLiteral("Ctrl+R"))},
                           {"line40990", "-", nullptr, {}}});
    mnuEditTop = edit->addAction(QStringLiteral("Always on top"));
    mnuEditTop->setObjectName(QStringLiteral("mnuEditTop"));
    mnuEditTop->setCheckable(true);
    // setChecked does not emit triggered, so the first tick does not run the handler.
    mnuEditTop->setChecked(true);
    // A checkable item flips its own tick; the handler follows the tick.
    connect(mnuEditTop, &QAction::triggered, this, &frmScreenCapture::mnuEditTop_Click);
    addMenu("mnuB", "&Capture",
            {{"mnuRectangle", "Capture &Area", &frmScreenCapture::mnuRectangle_Click, QKeySequence(QStringLiteral("Ctrl+G"))},
             {"mnuFullScreen", "Capture &Screen", &frmScreenCapture::mnuFullScreen_Click,
              QKeySequence(QStringLiteral("Ctrl+S"))}});
    addMenu("line", "&Send Image",
            {{"mnuSendMy", "Quarn Paint", &frmScreenCapture::mnuSendMy_Click, {}},
             {"mnuSendFilter", "Quarn Filters", &frmScreenCapture::mnuSendFilter_Click, {}},
             {"mnuSendView", "My Viewer", &frmScreenCapture::mnuSendView_Click, {}},
             {"mnuSendPaint", "MS Paint", &frmScreenCapture::mnuSendPaint_Click, {}},
             {"linex", "-", nullptr, {}},
             {"mnuSendToPP", "Power Point", &frmScreenCapture::mnuSendToPP_Click, {}},
             {"mnuSendWord", "MS Word", &frmScreenCapture::mnuSendWord_Click, {}},
             {"mnuSendExcel", "MS Excel", &frmScreenCapture::mnuSendExcel_Click, {}}});
    // A plain action rather than a menu, so choosing it runs mnuC_Click directly.
    auto* about = new QAction(QStringLiteral("&About"), this);
    about->setObjectName(QStringLiteral("mnuC"));
    connect(about, &QAction::triggered, this, &frmScreenCapture::mnuC_Click);
    menuActions_.append(about);
}

QList<QAction*> frmScreenCapture::menuActions() const
{
    return menuActions_;
}

QImage frmScreenCapture::picture() const
{
    return Picture2->picture();
}

// Changes only what is shown. The size of the window and backup_ stay as they are, so a caller
// that wants those to follow uses takePicture or Form_Resize, and make_default_Image.
void frmScreenCapture::setPicture(const QImage& picture)
{
    QImage held = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    // A pasted or dropped image can bring a ratio of its own. With 1.0 a point of Picture2 is a
    // pixel of the picture, which the crop relies on when it uses mouse points as pixel positions.
    held.setDevicePixelRatio(1.0);
    Picture2->setPicture(held);
}

void frmScreenCapture::takePicture(const QImage& picture)
{
    // The picture goes first, because Form_Resize reads the size Picture2 has taken from it.
    setPicture(picture);
    Form_Resize();
}

// `error` is written only on failure and may be null, in which case the failure shows just as a
// null image.
QImage frmScreenCapture::readPicture(const QString& path, QString* error)
{
    QString why;
    QImage picture = imaging::readPictureFile(path, &why, nullptr, kMostPixels);
    if (picture.isNull() && error)
        *error = imaging::unreadablePictureMessage(path, why);
    return picture;
}

void frmScreenCapture::showInfo(const QString& title, const QString& text)
{
    platform::showMessage(frame_->frameWindow(), title, text, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

namespace {

// The picture as a bitmap file's bytes; nothing, with the reason, when there is no picture.
std::optional<QByteArray> bitmapBytes(const QImage& picture, QString* error)
{
    // The whole file is built in memory first, so a picture that cannot be encoded is turned down
    // before a target file is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "BMP")) {
        if (error)
            *error = frmScreenCapture::tr("There is no picture to write.");
        return std::nullopt;
    }
    return bytes;
}

} // namespace

bool frmScreenCapture::writeBmp(const platform::FileWriter::UsersName& path, QString* error) const
{
    const std::optional<QByteArray> bytes = bitmapBytes(picture(), error);
    // A folder that is missing is reported, as for the other formats, not made.
    return bytes && imaging::writeWholeFile(path, *bytes, error);
}

// The type of `path` selects the overload: a caller decides how the file is written by building a
// UsersName or an OwnName.
bool frmScreenCapture::writeBmp(const platform::FileWriter::OwnName& path, QString* error) const
{
    const std::optional<QByteArray> bytes = bitmapBytes(picture(), error);
    if (!bytes)
        return false;
    const platform::WriteResult written = platform::FileWriter::save(path, *bytes);
    if (!written && error)
        *error = written.message();
    return written.ok();
}

void frmScreenCapture::Form_Load()
{
    // No error text is asked for, so an unreadable file quietly leaves the window without a
    // picture. The hand-over commands write this same file, so a shot handed over earlier can be
    // the one shown at the next load.
    setPicture(readPicture(frame_->context().suitePath(QStringLiteral("Temp/default.bmp")).path()));
    make_default_Image();
}

void frmScreenCapture::Form_Resize()
{
    // There are 1440 twips to an inch, so at 96 dpi the margin is 200 * 96 / 1440, about 13
    // pixels, and a picture of 640 × 480 gets a window of about 653 × 493.
    const int extra = platform::twipsToPixels(200, platform::logicalDpi(this));
    const QSize size = Picture2->size() + QSize(extra, extra);
    resize(size);
    if (QMdiSubWindow* sub = frame_->pictureSubWindow())
        sub->resize(size);
}

// Call this once a new picture is final. Without it backup_ still holds the one before, and the
// next Save As would bring that back and write it.
void frmScreenCapture::make_default_Image()
{
    backup_ = picture();
    frame_->setJpegQuality(100);
}

void frmScreenCapture::mnuOpen_Click()
{
    const QStringList filters = {QStringLiteral("All Pictures (*.gif *.jpg *.bmp *.wmf *.ico)"),
                                 QStringLiteral("GIF Files (*.gif)"), QStringLiteral("JPEG Files(*.jpg)"),
                                 QStringLiteral("Bitmap Files (*.bmp)")};
    const auto choice = frame_->context().chooseOpenFile(frame_->frameWindow(), filters, lastFile_);
    if (!choice || choice->path.isEmpty())
        return;
    // Remembered before the file is read, so the next dialog is given this name even if the read
    // fails.
    lastFile_ = choice->path;
    // A file that cannot be read (truncated, hostile, too large, a metafile)
    // keeps the old picture, and the user is told which.
    QString error;
    const QImage opened = readPicture(choice->path, &error);
    if (opened.isNull())
        return showInfo(QStringLiteral("capture"), error);
    takePicture(opened);
    make_default_Image();
}

void frmScreenCapture::mnuSave_Click()
{
    // Tested before the backup is put back, so with nothing shown the command ends without a
    // dialog.
    if (picture().isNull()) {
        showInfo(QStringLiteral("Nothing To Save"), QStringLiteral("Please capture or load an image before saving."));
        return;
    }
    // Save from the backup copy, not from a JPEG preview.
    setPicture(backup_);
    const QStringList filters = {QStringLiteral("JPEG Picture (*.jpg)"),
                                 QStringLiteral("Graphics Interchang Picture (*.gif)"),
                                 QStringLiteral("Bitmap Picture (*.bmp)")};
    // The backup copy is already shown at this point and stays so if the user cancels.
    const auto choice = frame_->context().chooseSaveFile(frame_->frameWindow(), filters, lastFile_);
    if (!choice || choice->path.isEmpty())
        return;
    lastFile_ = choice->path;
    // The filter index counts from 1 in the order of `filters`: 1 gives jpg, 2 gives gif, and
    // other values are saved as a bitmap.
    const QString extension = choice->filterIndex == 1   ? QStringLiteral("jpg")
                              : choice->filterIndex == 2 ? QStringLiteral("gif")
                                                         : QStringLiteral("bmp");
    QString path = CaptureLogic::savePath(choice->path, extension);
    // The dialog asked about the name it showed; a name given the filter's extension
    // since is asked about again. Only the file as the user chose it is replaced.
    platform::FileIdentity chosen;
    if (!platform::mayReplaceChangedName(frame_->frameWindow(), QStringLiteral("capture"), choice->path, path, &chosen))
        return;
    QString error;
    bool saved = false;
    if (choice->filterIndex == 1) {
        imaging::cDIBSection section;
        section.CreateFromPicture(picture());
        // The quality is the one the frame holds at this moment; it is set back to 100 after the
        // save.
        saved = mIntelJPEGLibrary::WriteJpegFile(section, platform::FileWriter::UsersName(path, chosen), frame_->jpegQuality(), &error);
        // A .jpg name gets JPEG data or nothing: there is no bitmap fallback.
        if (!saved)
            platform::showMessage(frame_->frameWindow(), QString(), error, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    } else if (choice->filterIndex == 2) {
        const auto answer = platform::showMessage(frame_->frameWindow(), QStringLiteral("Saving as GIF 256 color deep"),
                                                  QStringLiteral("Saving as GIF you will lose color deep quality!!!"),
                                                  platform::MsgButtons::OkCancel, platform::MsgIcon::Warning);
        // Declining the loss of colours ends the command before a writer is made, so no file is
        // touched.
        if (answer != platform::MsgAnswer::Ok)
            return;
        // The writer lets window messages through while it works; a second Save As
        // started meanwhile must not free it, so it becomes the window's once done.
        auto writer = std::make_unique<imaging::GIF>();
        // A local copy keeps the image and the corner pixel passed with it from the same picture,
        // even if a message handled during the save changes the one shown.
        const QImage current = picture();
        saved = writer->SaveGIF(current, platform::FileWriter::UsersName(path, chosen), true, current.pixel(0, 0));
        error = writer->errorString();
        cGif = std::move(writer);
    } else {
        saved = writeBmp(platform::FileWriter::UsersName(path, chosen), &error);
    }
    if (saved) {
        // Shows what the file really holds, with the losses of JPEG or GIF. backup_ is not renewed
        // here, so another Save As starts again from the picture as it was before those losses.
        const QImage back = readPicture(path);
        if (!back.isNull())
            setPicture(back);
    } else if (choice->filterIndex != 1) {
        // A failed JPEG has already been reported in its own branch, so this message serves the
        // GIF and bitmap branches.
        platform::showMessage(frame_->frameWindow(), QStringLiteral("capture"),
                              tr("The picture could not be saved as %1: %2").arg(path, error), platform::MsgButtons::Ok,
                              platform::MsgIcon::Warning);
    }
    // Reached after a failed save as well as a good one, so a quality set for this file does not
    // carry over to the next.
    frame_->setJpegQuality(100);
    if (saved)
        setWindowTitle(path);
}

void frmScreenCapture::mnuPrint_Click()
{
    if (picture().isNull()) {
        showInfo(QStringLiteral("Nothing To Print"), QStringLiteral("Please capture or load an image before printing."));
        return;
    }
    // Only a part worked out from the picture's size, the screen and the dpi is printed. copy()
    // makes a new image, so the picture shown is not cut.
    const QRect part = CaptureLogic::printedPart(picture().size(), frame_->screenPixels(), platform::logicalDpi(this));
    const QString failure = frame_->context().printPicture(picture().copy(part));
    // An empty string from printPicture means that there is nothing to report.
    if (!failure.isEmpty())
        showInfo(QStringLiteral("capture"), failure);
}

void frmScreenCapture::mnuExit_Click()
{
    // Closes the sub-window, not the frame; when there is none, nothing happens.
    if (QMdiSubWindow* sub = frame_->pictureSubWindow())
        sub->close();
}

void frmScreenCapture::mnuCopy_Click()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Cleared before the test for a picture, so copying with nothing shown leaves the clipboard
    // empty instead of keeping its old content.
    clipboard->clear();
    QCoreApplication::processEvents();
    if (!picture().isNull())
        clipboard->setImage(picture());
    QCoreApplication::processEvents();
}

void frmScreenCapture::mnuPaste_Click()
{
    // A picture offered that cannot be read (too large, damaged) is said; the
    // picture shown stays.
    QString why;
    // There are three outcomes: a picture is taken, a null image with a reason is reported, and a
    // null image without a reason passes in silence.
    const QImage pasted = imaging::offeredPicture(QGuiApplication::clipboard()->mimeData(), &why);
    if (!pasted.isNull())
        takePicture(pasted);
    else if (!why.isEmpty())
        showInfo(QStringLiteral("capture"), tr("The picture on the clipboard cannot be read: %1").arg(why));
    // Runs on all three paths, so even when nothing was pasted the shown picture becomes the
    // backup and the JPEG quality goes back to 100.
    make_default_Image();
}

// Only arms the crop. The next press on Picture2 starts the band, moves stretch it, and the
// release cuts the picture and undoes the cursor, the button and the mode set here.
void frmScreenCapture::Crop()
{
    cropMode_ = true;
    Picture2->setCursor(Qt::CrossCursor);
    if (QAction* button = frame_->button(QStringLiteral("Crop"))) {
        // The button is checkable only while a crop is pending, and it has to be so before it can
        // appear pressed.
        button->setCheckable(true);
        button->setChecked(true);
    }
}

void frmScreenCapture::mnuCrop_Click()
{
    Crop();
    make_default_Image();
}

void frmScreenCapture::Picture2_MouseDown(QMouseEvent* event)
{
    // Two gestures begin with a press: pressed_ allows a drag to another program, dragging_ allows
    // the crop band to follow the mouse. In crop mode both are set, but the move handler looks at
    // cropMode_ first, so no drag to a program starts.
    pressPoint_ = event->position().toPoint();
    pressed_ = event->button() == Qt::LeftButton;
    if (!cropMode_)
        return;
    dragging_ = event->button() == Qt::LeftButton;
    cropStart_ = pressPoint_;
    // Putting both corners on the press point drops the band of an earlier crop. The release takes
    // its area from the band even if the mouse never moved.
    Picture2->setBand(cropStart_, cropStart_);
    Picture2->setBandVisible(true);
}

void frmScreenCapture::Picture2_MouseMove(QMouseEvent* event)
{
    if (cropMode_) {
        if (dragging_)
            Picture2->setBand(cropStart_, event->position().toPoint());
        return;
    }
    // A drag of the picture carries it to other programs, and copies it first.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) || picture().isNull()
        || (event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, which runs an event loop of its own, so that one press starts at most
    // one drag. The distance tested is across plus down: with a start distance of 10, a move of 6
    // across and 4 down gets here.
    pressed_ = false;
    mnuCopy_Click();
    // Neither object is deleted here: setMimeData gives `data` to the drag, and Qt disposes of the
    // drag after exec.
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setImageData(picture());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

void frmScreenCapture::Picture2_MouseUp(QMouseEvent*)
{
    pressed_ = false;
    if (!cropMode_)
        return;
    Picture2->setBandVisible(false);
    Picture2->unsetCursor();
    if (QAction* button = frame_->button(QStringLiteral("Crop"))) {
        // Unticked first, while the button is still checkable, in the reverse order of Crop.
        button->setChecked(false);
        button->setCheckable(false);
    }
    // Left before processEvents below, so a release delivered there does not crop a second time.
    cropMode_ = false;
    // Where the band reaches beyond the picture the crop holds black.
    const QRect area = CaptureLogic::bandRect(Picture2->bandStart(), Picture2->bandEnd());
    const QImage current = picture();
    QImage cut(area.size(), QImage::Format_RGB32);
    cut.fill(Qt::black);
    // An area 40 wide starting at x = 80 on a picture 100 wide overlaps it in 20 columns. Those
    // are drawn from x = 0 of the cut, and the 20 to their right stay black.
    const QRect inside = area.intersected(current.rect());
    if (!inside.isEmpty()) {
        QPainter painter(&cut);
        painter.drawImage(inside.topLeft() - area.topLeft(), current, inside);
    }
    QCoreApplication::processEvents();
    dragging_ = false;
    Picture2->move(0, 0);
    // setPicture rather than takePicture, so the window keeps its size. The line after makes the
    // cut the backup too, and from then on the uncropped picture is no longer held.
    setPicture(cut);
    make_default_Image();
}

void frmScreenCapture::mnuEditTop_Click()
{
    platform::setTopmost(frame_->frameWindow(), mnuEditTop->isChecked());
}

void frmScreenCapture::mnuC_Click()
{
    frmAbout::showFor(AboutProgram::Capture, frame_->frameWindow());
}

// Returns with the frame still hidden, after a failed grab as well; bringing it back is left to
// the caller. Events are processed at several points, so handlers can run before this returns.
bool frmScreenCapture::CaptureAfterDelay()
{
    const int rememberedLeft = frame_->frameWindow()->x();
    QMdiSubWindow* sub = frame_->pictureSubWindow();
    if (sub && sub->isMinimized())
        sub->showNormal();
    // Where the frame lies (with the window manager's frame) and how the screen
    // looks there, to know when the windows beneath have repainted.
    const auto& waitUncovered = frame_->context().waitUncovered;
    QRect covered;
    QImage look;
    // waitUncovered may be empty; then both this first grab and the wait after hiding are skipped.
    if (waitUncovered) {
        const QImage screen = frame_->context().grabScreen();
        // Clipped to the screen, since the frame can reach beyond it: a frame 300 wide at x = -20
        // covers the screen from 0 with a width of 280.
        covered = frame_->frameWindow()->frameGeometry() & QRect(QPoint(0, 0), screen.size());
        look = screen.copy(covered);
    }
    // Beyond the right edge of the screen, then hidden.
    frame_->frameWindow()->move((sub ? sub->x() : 0) + frame_->screenPixels().width(), sub ? sub->height() : height());
    QCoreApplication::processEvents();
    frame_->frameWindow()->hide();
    // The hide and the move reach the screen through the window manager, and
    // the windows beneath repaint after that: a grab before then shows capture.
    if (waitUncovered)
        waitUncovered(frame_->frameWindow(), covered, look);
    const int wait = CaptureLogic::waitMilliseconds(frame_->context().clock(), frame_->delayText());
    if (wait > 0) {
        // A local event loop passes the time, so the program goes on handling events, which a
        // plain sleep would block. A wait of zero or less skips it.
        QEventLoop loop;
        QTimer::singleShot(wait, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
    const QImage grab = frame_->context().grabScreen();
    QCoreApplication::processEvents();
    // Done before the null test, so the frame gets its old x back whether or not the grab worked.
    frame_->frameWindow()->move(rememberedLeft, frame_->frameWindow()->y());
    if (grab.isNull())
        return false;
    setPicture(grab);
    return true;
}

void frmScreenCapture::mnuFullScreen_Click()
{
    frame_->MDIForm_Resize();
    const bool grabbed = CaptureAfterDelay();
    // Brought back on success and failure alike, and before the message below, which has the frame
    // as its parent.
    frame_->showAtSettingsPlace();
    if (QMdiSubWindow* sub = frame_->pictureSubWindow())
        sub->show();
    if (!grabbed)
        showInfo(QStringLiteral("capture"), tr("The screen could not be captured: there is no screen to grab."));
    make_default_Image();
    QCoreApplication::processEvents();
    // The second copy picks up a picture that changed while the events above were handled.
    make_default_Image();
    // CaptureAfterDelay shows the grab with setPicture, which leaves the window's size alone, so
    // the window is fitted here.
    Form_Resize();
}

void frmScreenCapture::mnuRectangle_Click()
{
    frame_->MDIForm_Resize();
    const bool grabbed = CaptureAfterDelay();
    QCoreApplication::processEvents();
    if (!grabbed) {
        // No area window is made on this path, and it is the one that would otherwise restore the
        // frame on closing, so the frame has to come back here.
        frame_->showAtSettingsPlace();
        showInfo(QStringLiteral("capture"), tr("The screen could not be captured: there is no screen to grab."));
        return;
    }
    // Made without a parent and deleted by its own close. The frame gets the pointer before the
    // window is shown.
    auto* area = new frmCaptureRectangle(frame_);
    frame_->setAreaWindow(area);
    // Picture2 now holds the whole screen, and the area window works on that picture. backup_ is
    // still the one from before the capture.
    area->ShowPicture(picture());
}

void frmScreenCapture::mnuSendMy_Click()
{
    // The picture goes out both on the clipboard and in the hand-over file, so a failed write is
    // reported but does not end the command.
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setImage(picture());
    QString error;
    if (!writeBmp(frame_->context().suitePath(QStringLiteral("Temp/default.bmp")), &error))
        showInfo(QStringLiteral("capture"), error);
    make_default_Image();
    frame_->setMessageLine(QStringLiteral("Quarn Paint get data (If don't edit a other picture now)"));
}

void frmScreenCapture::mnuSendFilter_Click()
{
    // The filters read the shot from the hand-over file: one that was not written is
    // said, and neither starts them nor closes the window, so the shot is not lost.
    QString error;
    if (!writeBmp(frame_->context().suitePath(QStringLiteral("Temp/default.bmp")), &error)) {
        showInfo(QStringLiteral("capture"), error);
        return;
    }
    QCoreApplication::processEvents();
    const auto started = platform::Launcher(frame_->context().installFolder).start(QStringLiteral("Siftane"));
    if (!started) {
        showInfo(QStringLiteral("capture"), QStringLiteral("  Module Not Connected !!! "));
        return;
    }
    QCoreApplication::processEvents();
    frame_->frameWindow()->close();
}

void frmScreenCapture::mnuSendView_Click()
{
    const platform::FileWriter::OwnName path = frame_->context().suitePath(QStringLiteral("Temp/default.bmp"));
    QString error;
    if (!writeBmp(path, &error)) {
        showInfo(QStringLiteral("capture"), error);
        return;
    }
    const platform::LaunchResult opened = platform::openWithDesktop(path.path());
    if (!opened)
        showInfo(QStringLiteral("capture"), opened.error);
}

void frmScreenCapture::mnuSendPaint_Click()
{
    // A different file from Temp/default.bmp, so edits made in the paint program do not alter the
    // picture that Form_Load reads.
    const platform::FileWriter::OwnName path = frame_->context().suitePath(QStringLiteral("Temp.bmp"));
    QString error;
    if (!writeBmp(path, &error)) {
        showInfo(QStringLiteral("Paint"), error);
        return;
    }
    // findExecutable returns an empty string when the program is not on the search path; the file
    // is then opened through the desktop instead.
    const QString paint = QStandardPaths::findExecutable(QStringLiteral("kolourpaint"));
    const auto started = paint.isEmpty() ? platform::openWithDesktop(path.path())
                                         : platform::Launcher(QString()).start(paint, {path.path()});
    if (!started)
        showInfo(QStringLiteral("Paint"), started.error);
}

// Copies the picture to the clipboard, writes it into a document of the wanted kind and starts the
// office suite on that file. Each step needs the one before, so the first failure ends it, with
// the picture left on the clipboard.
void frmScreenCapture::sendToOffice(CaptureLogic::OfficeKind kind, const QString& failureTitle)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QCoreApplication::processEvents();
    clipboard->setImage(picture());
    QCoreApplication::processEvents();
    // An empty title turns the message off: the Word command passes one, so its failures pass
    // without a word.
    auto fail = [&](const QString& text) {
        if (!failureTitle.isEmpty())
            showInfo(failureTitle, text);
    };
    const platform::OfficeSuite suite;
    if (!suite.available()) {
        fail(tr("LibreOffice (soffice) is not installed."));
        return;
    }
    // A name of the suite's own for the office suite: never written through a link or
    // into another file planted there.
    const platform::FileWriter::OwnName path = frame_->context().suitePath(QStringLiteral("Temp/") + CaptureLogic::officeFileName(kind));
    if (const platform::WriteResult written = platform::FileWriter::save(path, CaptureLogic::flatOdf(kind, picture()));
        !written) {
        fail(written.message());
        return;
    }
    const auto started = platform::Launcher(QString()).start(
        suite.program(), {CaptureLogic::officeModuleArgument(kind), QStringLiteral("-n"), path.path()});
    if (!started) {
        fail(started.error);
        return;
    }
    // Set again once the suite has been started, replacing whatever was copied since the first
    // time.
    clipboard->setImage(picture());
}

void frmScreenCapture::mnuSendToPP_Click()
{
    sendToOffice(CaptureLogic::OfficeKind::Presentation, QStringLiteral(" This option Need Microsoft PowerPoint"));
}

void frmScreenCapture::mnuSendWord_Click()
{
    sendToOffice(CaptureLogic::OfficeKind::Text, QString());
}

void frmScreenCapture::mnuSendExcel_Click()
{
    sendToOffice(CaptureLogic::OfficeKind::Spreadsheet, QStringLiteral(" This option Need Microsoft Excel !!!"));
}

// The result tells whether the drop has been dealt with, not whether a picture was taken; false
// makes the caller paste from the clipboard. Image data is tried first, then the dropped files.
bool frmScreenCapture::takeDrop(const QMimeData* data)
{
    if (!data)
        return false;
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull()) {
            takePicture(image);
            return true;
        }
    }
    QString refused;
    // The first readable file wins and the rest are ignored. If a text file and then a picture are
    // dropped, the picture is shown and the text file's error is not mentioned; only when no file
    // can be read is the first error reported.
    for (const QUrl& url : data->urls()) {
        // Links to other places are skipped without a message, so a drop of nothing else returns
        // false.
        if (!url.isLocalFile())
            continue;
        QString error;
        const QImage image = readPicture(url.toLocalFile(), &error);
        if (!image.isNull()) {
            takePicture(image);
            return true;
        }
        if (refused.isEmpty())
            refused = error;
    }
    // A dropped file that is no picture is not pasted over either: the user is
    // told and the picture stays.
    if (!refused.isEmpty()) {
        showInfo(QStringLiteral("capture"), refused);
        return true;
    }
    return false;
}

void frmScreenCapture::Picture2_OLEDragDrop(const QMimeData* data)
{
    // A drop that carries a picture gives it; only a drop without one pastes.
    if (takeDrop(data))
        make_default_Image();
    else
        mnuPaste_Click();
}

// True means handled here, and Picture2 does not see the event; the rest goes on to the base
// class, so painting and mouse events reach Picture2 as usual.
bool frmScreenCapture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Picture2) {
        if (event->type() == QEvent::DragEnter) {
            // Accepted whatever the data is, because Qt delivers no drop after a refused enter.
            // The content is examined when it is dropped.
            static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            Picture2_OLEDragDrop(drop->mimeData());
            drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
