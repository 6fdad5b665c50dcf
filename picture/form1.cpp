/*
 * Runs the picture editor's window: it builds the controls and menus, turns pointer and key events
 * into drawing, and opens, saves, prints and hands over the picture. Tools draw into the canvas's
 * working image; a commit brings that into the stored picture, whose change signal leads to
 * Picture1_Change, the repaint and the undo picture written behind. A selection, a paste or typed
 * text floats in a box of its own until commitFloating puts it down, so most commands that read
 * the picture call that first. The window title serves as the current picture's path, and the
 * quality slider below 100 shows a JPEG look laid over the canvas without changing it.
 */
#include "picture/form1.h"

#include "imaging/cdibsection.h"
#include "picture/editorlayout.h"
#include "picture/editortexts.h"
#include "picture/frmresize.h"
#include "imaging/gif.h"
#include "imaging/minteljpeglibrary.h"
#include "imaging/picturefile.h"
#include "picture/pagebinding.h"
#include "picture/pagetexts.h"
#include "picture/picturehost.h"

#include "platform/core/filewriter.h"
#include "platform/core/folders.h"
#include "platform/core/launcher.h"
#include "platform/core/officesuite.h"
#include "platform/core/pathtext.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "platform/gui/desktopopen.h"
#include "platform/pictures/actionpictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/captionfit.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/changednamequestion.h"
#include "platform/widgets/overwritequestion.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>

namespace picture {

namespace {

// Names the file and, when known, why it cannot be read.
QString unreadableMessage(const QString& path, const QString& why)
{
    const QString message = QStringLiteral("The picture %1 cannot be read").arg(path);
    return why.isEmpty() ? message + QLatin1Char('.') : message + QStringLiteral(": ") + why;
}

// Form_Load reads the window's place under this section and Form_Unload writes it there, so both
// must keep using the same text.
const QString kSection = QStringLiteral("Settings");
const QString kActionTitle = QStringLiteral("Radura Zirudar o1.01.1 Vuvod");
const QString kSavingTitle = QStringLiteral("Quarn Web Edit: Saving");
const QString kOpenFilter = QStringLiteral(
    "All Pictures |*.gif;*.jpg;*.jpeg;*.bmp;*.dib;*.ico|Joint Photogrophers Expert Group (*.jpg *.jpeg)|*.jpg;*.jpeg|"
    "Bitmap Image (*.bmp)|*.bmp|Device Independant Bitmap (*.dib)|*.dib|Graphic Interchange Format (*.gif)|*.gif");
// The order of the pairs gives the filter index that saveAsProposal, mayWriteChosen and
// mnuFileSaveAs_Click go by: 1 JPEG, 2 GIF, 3 bitmap.
const QString kSaveAsFilter = QStringLiteral(
    "JPEG Picture (*.jpg)|*.jpg|Graphics Interchang Picture (*.gif)|*.gif|Bitmap Picture (*.bmp)|*.bmp");
const QString kGalleryFilter =
    QStringLiteral("Graphics Interchang Picture (*.bmp)|*.bmp|JPEG Picture (*.jpg)|*.jpg|Bitmap Picture "
                   "(*.bmp)|*.bmp|WMF Picture (*.wmf)|*.wmf");

int buttonNumber(Qt::MouseButton button)
{
    // The handlers compare with 1 for left and 2 for right; whatever else was pressed arrives as
    // 4.
    return button == Qt::RightButton ? 2 : button == Qt::LeftButton ? 1 : 4;
}

bool hasModifier(Qt::KeyboardModifiers shift)
{
    // One of the three keys is enough. The drag preview and the release both ask this, so the
    // shape shown and the shape drawn follow the same keys.
    return shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// A picture from the clipboard or a drop as the canvas keeps it: what is
// transparent shows white, as in an opened file, not the colour hidden under it.
QImage flatOnWhite(const QImage& picture)
{
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    QImage flat(picture.size(), QImage::Format_RGB32);
    // An image whose memory could not be had is null. It is returned as it is, and offeredPicture
    // then reports the lack of memory.
    if (flat.isNull())
        return flat;
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

// The palette picture: a hue field over a grid of 25 fixed colours.
QImage paletteImage()
{
    // The grey fill stays visible as the lines between the colour cells. The hue field takes rows
    // 0 to 115, row 116 stays grey, and the grid starts at row 117.
    QImage image(57, 175, QImage::Format_RGB32);
    const QRgb grey = qRgb(212, 212, 212);
    image.fill(grey);
    for (int y = 0; y < 116; ++y) {
        // The hue runs once round the colour circle from top to bottom: row 0 is red and row 58,
        // half way, is cyan.
        const QColor hue = QColor::fromHsvF(float(y) / 116.0f, 1.0f, 1.0f);
        for (int x = 0; x < 57; ++x) {
            const double t = x / 56.0;
            QColor c;
            if (t < 0.5) {
                // The left half goes from a tenth of the hue's brightness at x = 0 up to the full
                // hue near the middle.
                const double k = 0.1 + 0.9 * t * 2;
                c = QColor::fromRgbF(float(hue.redF() * k), float(hue.greenF() * k), float(hue.blueF() * k));
            } else {
                // The right half mixes in white: x = 28 gives k = 0, the pure hue, and x = 56
                // gives k = 0.85, so red ends as a pale pink and not as white.
                const double k = (t - 0.5) * 2 * 0.85;
                c = QColor::fromRgbF(float(hue.redF() + (1 - hue.redF()) * k),
                                     float(hue.greenF() + (1 - hue.greenF()) * k),
                                     float(hue.blueF() + (1 - hue.blueF()) * k));
            }
            image.setPixel(x, y, c.rgb());
        }
    }
    // A negative first number marks a cell that is not painted and keeps the grey ground.
    static const int cells[5][5][3] = {
        {{0, 0, 0}, {128, 64, 64}, {128, 128, 0}, {128, 0, 128}, {0, 0, 128}},
        {{128, 128, 128}, {187, 0, 0}, {0, 128, 0}, {205, 12, 233}, {9, 9, 232}},
        {{192, 192, 192}, {255, 0, 0}, {0, 128, 128}, {255, 128, 64}, {105, 105, 250}},
        {{-1, -1, -1}, {255, 0, 128}, {0, 255, 0}, {255, 255, 0}, {0, 255, 255}},
        {{255, 255, 255}, {255, 179, 179}, {0, 255, 128}, {255, 255, 174}, {191, 255, 255}},
    };
    // Widths, heights and the one-pixel gaps must stay within the 57 by 175 image: the last column
    // covers x = 45 to 55 and the last row y = 164 to 173, which leaves a grey line at the right
    // and bottom edges.
    static const int widths[5] = {10, 10, 10, 10, 11};
    static const int heights[5] = {11, 11, 11, 10, 10};
    int top = 117;
    for (int row = 0; row < 5; ++row) {
        int left = 1;
        for (int col = 0; col < 5; ++col) {
            const int* c = cells[row][col];
            if (c[0] >= 0)
                for (int y = top; y < top + heights[row]; ++y)
                    for (int x = left; x < left + widths[col]; ++x)
                        image.setPixel(x, y, qRgb(c[0], c[1], c[2]));
            left += widths[col] + 1;
        }
        top += heights[row] + 1;
    }
    return image;
}

// The canvas: paints the working image and the previews, and reports the pointer.
class CanvasWidget : public QWidget {
public:
    CanvasWidget(Form1& form, QWidget* parent) : QWidget(parent), form_(form)
    {
        // Tells Qt not to clear the widget before painting. This holds because paintCanvas fills
        // the whole widget with white first; a paint that left parts out would show old pixels
        // there.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Moves are reported with no button held too, which the position read-out needs.
        setMouseTracking(true);
        setAcceptDrops(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override { form_.paintCanvas(this); }
    void mousePressEvent(QMouseEvent* e) override
    {
        form_.Picture1_MouseDown(buttonNumber(e->button()), e->modifiers(), e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // A move event has no single button that caused it, so the set of buttons held is passed
        // on; press and release pass the one button that changed.
        form_.Picture1_MouseMove(e->buttons(), e->modifiers(), e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        form_.Picture1_MouseUp(buttonNumber(e->button()), e->modifiers(), e->position().toPoint());
    }
    // Each drag is accepted without a look at its data. Whether it holds a picture is found out at
    // the drop, where a reason can be said.
    void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override
    {
        e->acceptProposedAction();
        form_.Picture1_OLEDragDrop(e->mimeData());
    }

private:
    Form1& form_;
};

// The floating selection box.
class SelectionWidget : public QWidget {
public:
    SelectionWidget(Form1& form, QWidget* parent) : QWidget(parent), form_(form) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // White lies under the picture in case the box is larger than it: a selection without
        // extent still gets a picture of one pixel.
        painter.fillRect(rect(), Qt::white);
        painter.drawImage(0, 0, form_.selectionPicture());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        form_.PicCopy_MouseDown(buttonNumber(e->button()), e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override { form_.PicCopy_MouseMove(e->buttons(), e->position().toPoint()); }
    // Which button was released is not passed on: PicCopy_MouseUp shows the stamp for each release
    // over the box.
    void mouseReleaseEvent(QMouseEvent*) override { form_.PicCopy_MouseUp(); }

private:
    Form1& form_;
};

// A label that reports presses: the palette, the swatch and the width sample.
class PressLabel : public QLabel {
public:
    explicit PressLabel(QWidget* parent, std::function<void(QMouseEvent*)> onPress)
        : QLabel(parent), onPress_(std::move(onPress))
    {
    }

protected:
    // Called for each mouse button; a handler that cares which one reads it from the event. The
    // function must not be empty, since calling an empty std::function throws.
    void mousePressEvent(QMouseEvent* e) override { onPress_(e); }

private:
    std::function<void(QMouseEvent*)> onPress_;
};

} // namespace

Form1::Form1(PictureHost& host, PictureDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), host_(host), dialogs_(dialogs), page_(host.pageBinding())
{
    setObjectName(QStringLiteral("Form1"));
    // QTemporaryDir makes its folder inside an existing one, so Temp has to be there before the
    // next line.
    QDir().mkpath(platform::Folders::suitePath(QStringLiteral("Temp")));
    // The X letters are replaced by random ones, so two editor windows open at once do not share
    // undo pictures.
    undoFolder_ = std::make_unique<QTemporaryDir>(tempPath(QStringLiteral("Undo-XXXXXX")).path());
    // Removed by the writer when the window goes.
    undoFolder_->setAutoRemove(false);
    programFolder_ = platform::Folders::installFolder();
    // Closing only hides the window; the object stays until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Va Radiduz"));
    pen_ = palette().color(QPalette::WindowText);
    sample_ = pen_;
    textFont_ = QFont(QStringLiteral("Tahoma"), 9);
    // The order matters from here on. The slots connected below touch the controls and the undo
    // menu, so both must exist first, and Form_Load brings in the first picture, so the
    // connections must stand before it.
    buildControls();
    buildMenus();
    connect(&canvas_, &EditorCanvas::changed, this, &Form1::Picture1_Change);
    connect(&writer_, &PictureWriter::undoPicturesRemoved, this, &Form1::undoPicturesRemoved);
    connect(&writer_, &PictureWriter::undoPictureFailed, this, &Form1::undoPictureFailed);
    connect(&jpegPass_, &JpegPass::finished, this, &Form1::takeJpegPreview);
    Form_Load();
}

Form1::~Form1()
{
    // The window's undo pictures go with it.
    if (undoFolder_ && undoFolder_->isValid())
        (void)platform::FileWriter::removeOwnFolder(platform::FileWriter::OwnName(undoFolder_->path()));
}

// Joins a name to the suite's shared Temp folder. With an empty name it gives the folder itself,
// which handOverToSend uses to say where the trouble is.
platform::FileWriter::OwnName Form1::tempPath(const QString& name)
{
    return platform::FileWriter::OwnName(platform::Folders::suitePath(QStringLiteral("Temp/") + name));
}

platform::FileWriter::OwnName Form1::handOverPath() const
{
    // In the window's own folder: the shared Temp folder's files are written by
    // every editor window of every program, and a document must embed this
    // window's picture, not the one another window wrote last. A window without one
    // has none: the name alone would be a file of the folder the program was started in.
    if (!undoFolder_->isValid())
        return platform::FileWriter::OwnName(QString());
    // Not the same file as the "Temp.bmp" strokeCommit writes: that one lies in the shared Temp
    // folder, this one in the window's own.
    return platform::FileWriter::OwnName(QDir(undoFolder()).filePath(QStringLiteral("Temp.bmp")));
}

// Puts down what floats, ends the JPEG preview and writes the picture for another program to take.
// On true, path names the file written; on false the user has already been told why, so a caller
// only has to stop.
bool Form1::handOverToSend(QString& path)
{
    commitFloating();
    setSliderValue(100);
    QCoreApplication::processEvents();
    const platform::FileWriter::OwnName handOver = handOverPath();
    path = handOver.path();
    QString reason;
    if (path.isEmpty()) {
        // There is no file name to show in this case, so the message names the Temp folder
        // instead.
        path = tempPath(QString()).path();
        reason = QStringLiteral("the editor could not make a folder of its own there.");
    } else if (canvas_.handOver(handOver, &reason)) {
        return true;
    }
    showWriteFailure(host_.programTitle(), path, reason);
    return false;
}

QString Form1::undoFolder() const
{
    return undoFolder_->path();
}

QString Form1::undoPath(int backup) const
{
    // Without a folder of its own (Temp not writable) the window keeps no undo
    // pictures: a path in no folder is never written nor read.
    if (!undoFolder_->isValid())
        return QString();
    return undoFolder_->filePath(UndoPictures::fileName(backup));
}

QString Form1::settingsApp() const
{
    return host_.programTitle();
}

void Form1::showInfo(const QString& title, const QString& text)
{
    platform::showMessage(this, title, text, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

// ---- Building ----

void Form1::buildToolbar()
{
    toolbar1_ = new QToolBar(central_);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar1_->setIconSize(QSize(16, 16));
    // The pictures come from the suite's table, by key.
    struct Button {
        const char* key;
        const char* tip;
    };
    // The key is used three times: to find the icon, as the action's object name and as the
    // argument of the click handler. A null key makes a separator.
    static const Button buttons[] = {
        {"New", "Open a New picture"},
        {"Open", "Open a picture"},
        {"Save", "Save a picture as.."},
        {nullptr, nullptr},
        {"Copy", "Copy Picture"},
        {"Paste", "Paste Picture"},
        {"k0", "Select area to Move, Copy or Crop"},
        {"k1", "Get Pen"},
        {"k2", "Get Eraser"},
        {"k3", "Get Fill "},
        {"k4", "Get Painter"},
        {"k5", "Get Spray"},
        {"k6", "Get colour Picker"},
        {nullptr, nullptr},
        {"k8", "Draw Line"},
        {"k9", "Draw Square"},
        {"k10", "Draw Oval"},
        {"k11", "Draw Rectange with round edges"},
        {nullptr, nullptr},
        {"k12", "Write Text"},
        {"Font", "Text Font"},
    };
    auto* group = new QActionGroup(this);
    // At most one tool is checked, and none may be, which is the state ResetTool leaves behind.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const Button& b : buttons) {
        if (!b.key) {
            toolbar1_->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QAction* action = toolbar1_->addAction(pictures::icon(pictures::tables::pictureEditor, key), QString());
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(b.tip));
        // The leading "k" marks a drawing tool as opposed to a command. ResetTool goes by the same
        // letter, so a command's key must not begin with it.
        if (key.startsWith(QLatin1Char('k'))) {
            action->setCheckable(true);
            group->addAction(action);
        }
        connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
    }
    textXY_ = new QLineEdit(toolbar1_);
    textXY_->setObjectName(QStringLiteral("TextXY"));
    textXY_->setFrame(false);
    textXY_->setReadOnly(true);
    textXY_->setFont(QFont(QStringLiteral("Arial"), 8));
    textXY_->setFixedSize(98, 17);
    // A press on the read-out reaches eventFilter, which gives the keyboard focus back to the
    // canvas.
    textXY_->installEventFilter(this);
    toolbar1_->addWidget(textXY_);
}

void Form1::buildControls()
{
    central_ = new QWidget(this);
    setCentralWidget(central_);
    buildToolbar();
    toolbar1_->move(1, 0);

    picture3_ = new QWidget(central_);
    picture3_->setObjectName(QStringLiteral("Picture3"));
    picture3_->setAutoFillBackground(true);
    QPalette workspace = picture3_->palette();
    workspace.setColor(QPalette::Window, QColor(171, 171, 171));
    picture3_->setPalette(workspace);
    picture3_->setGeometry(0, 27, 400, 300);

    // The canvas is a child of the viewport: it may be larger, is clipped by it, and is scrolled
    // by moving it to negative positions.
    picture1_ = new CanvasWidget(*this, picture3_);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    // Selection box, stamp button and text box are children of the canvas, so their positions are
    // picture pixels and they scroll along with it.
    picCopy_ = new SelectionWidget(*this, picture1_);
    picCopy_->setObjectName(QStringLiteral("PicCopy"));
    picCopy_->hide();
    command4_ = new QToolButton(picture1_);
    command4_->setObjectName(QStringLiteral("Command4"));
    command4_->setFixedSize(24, 22);
    command4_->setText(QStringLiteral("+"));
    command4_->hide();
    // The filter takes the press before the button does, because Command4_MouseDown has to tell
    // left from right.
    command4_->installEventFilter(this);
    text1_ = new QLineEdit(picture1_);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setFont(textFont_);
    text1_->setFrame(false);
    // The box shows the canvas under its text: what it shows is what is put down.
    {
        QPalette p = text1_->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        text1_->setPalette(p);
    }
    text1_->hide();
    text1_->installEventFilter(this);

    hScroll1_ = new QScrollBar(Qt::Horizontal, picture3_);
    hScroll1_->setObjectName(QStringLiteral("HScroll1"));
    vScroll1_ = new QScrollBar(Qt::Vertical, picture3_);
    vScroll1_->setObjectName(QStringLiteral("VScroll1"));
    for (QScrollBar* bar : {hScroll1_, vScroll1_}) {
        bar->setSingleStep(20);
        bar->setPageStep(20);
        bar->setMinimum(0);
        bar->hide();
    }
    hScroll1_->setFixedHeight(16);
    vScroll1_->setFixedWidth(16);
    // The canvas moves against the bar: a value of 40 puts its left edge at x = -40.
    connect(hScroll1_, &QScrollBar::valueChanged, this, [this](int v) {
        picture1_->move(-v, picture1_->y());
        picture1_->setFocus();
    });
    connect(vScroll1_, &QScrollBar::valueChanged, this, [this](int v) {
        picture1_->move(picture1_->x(), -v);
        mnupopCopy_Click();
        picture1_->setFocus();
    });
    picture4_ = new QWidget(picture3_);
    picture4_->setObjectName(QStringLiteral("Picture4"));
    picture4_->setFixedSize(19, 19);
    picture4_->setAutoFillBackground(true);
    picture4_->hide();

    frame1_ = new QWidget(central_);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame1_->setGeometry(0, 21, 70, 286);
    slider1_ = new QSlider(Qt::Horizontal, frame1_);
    slider1_->setObjectName(QStringLiteral("Slider1"));
    slider1_->setGeometry(6, 12, 59, 17);
    slider1_->setRange(0, 100);
    slider1_->setSingleStep(1);
    slider1_->setPageStep(5);
    slider1_->setTickInterval(10);
    slider1_->setValue(100);
    // Without tracking, dragging the handle reports a value when it is let go, so a JPEG look is
    // not begun for each position passed on the way.
    slider1_->setTracking(false);
    slider1_->setToolTip(QStringLiteral("JPEG Compress Quality 100%"));
    slider1_->installEventFilter(this);
    // Connected after the value was set to 100 above. Slider1_Change writes to the action button,
    // which is only created further down.
    connect(slider1_, &QSlider::valueChanged, this, &Form1::Slider1_Change);
    connect(slider1_, &QSlider::sliderPressed, this, [this] {
        if (slider1_->value() == 100)
            make_default_Image();
    });

    shape1_ = new PressLabel(frame1_, [this](QMouseEvent*) { Image1_Click(); });
    shape1_->setObjectName(QStringLiteral("Image1"));
    shape1_->setGeometry(6, 36, 58, 21);
    shape1_->setAutoFillBackground(true);
    shape1_->setToolTip(QStringLiteral("Pen color : Click to view Complete Palete"));
    shape1_->setMouseTracking(true);
    shape1_->installEventFilter(this);

    mseColor_ = new PressLabel(frame1_, [this](QMouseEvent* e) { mseColor_MouseDown(e->position().toPoint()); });
    mseColor_->setObjectName(QStringLiteral("mseColor"));
    mseColor_->setGeometry(6, 57, 58, 176);
    mseColor_->setPixmap(QPixmap::fromImage(paletteImage()));
    // With the pixmap at the top left and unscaled, a position in the label is the same position
    // in the palette image. mseColor_MouseDown and eventFilter read colours on that basis.
    mseColor_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mseColor_->setMouseTracking(true);
    mseColor_->installEventFilter(this);

    frame2_ = new QWidget(frame1_);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    frame2_->setGeometry(6, 231, 58, 25);
    line1_ = new PressLabel(frame2_, [this](QMouseEvent* e) { Linewidth_MouseDown(buttonNumber(e->button())); });
    line1_->setObjectName(QStringLiteral("Linewidth"));
    line1_->setGeometry(0, 6, 59, 17);
    line1_->setToolTip(QStringLiteral("Line +/-  :  mouse right/left click    "));
    line1_->setMouseTracking(true);
    line1_->installEventFilter(this);

    cmdSize_ = new QPushButton(QStringLiteral("G"), frame1_);
    cmdSize_->setObjectName(QStringLiteral("cmdSize"));
    cmdSize_->setGeometry(6, 260, 57, 20);
    cmdSize_->setToolTip(QStringLiteral("My Web Models"));
    connect(cmdSize_, &QPushButton::clicked, this, &Form1::cmdSize_Click);

    statusBar1_ = new QWidget(central_);
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    combo1_ = new QComboBox(central_);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setFont(QFont(QStringLiteral("Tahoma"), 9));
    combo1_->setGeometry(3, 0, 259, 22);
    // "activated" comes when the user picks an item, not when code sets the index, so Form_Load
    // can clear the choice without changing the button.
    connect(combo1_, &QComboBox::activated, this, &Form1::Combo1_Click);
    command3_ = new QPushButton(QStringLiteral("&Copy to document as Picture"), central_);
    command3_->setObjectName(QStringLiteral("Command3"));
    // The Tag property decides what a press does: Command3_Click branches on it, and
    // mnuFileSaveAs_Click takes the proposed file type from it.
    command3_->setProperty("Tag", QStringLiteral("PIC"));
    command3_->setToolTip(QStringLiteral("Copy picture to project path as Picture"));
    command3_->setGeometry(5, 0, 239, 18);
    connect(command3_, &QPushButton::clicked, this, &Form1::Command3_Click);
    text2_ = new QLineEdit(QStringLiteral("0"), central_);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setToolTip(QStringLiteral("Picture border size"));
    text2_->setGeometry(265, 0, 16, 18);
    upDown1_ = new QSpinBox(central_);
    upDown1_->setObjectName(QStringLiteral("UpDown1"));
    upDown1_->setToolTip(QStringLiteral("Picture border size"));
    upDown1_->setRange(0, 99);
    upDown1_->setGeometry(282, 0, 17, 18);
    // One way only: the spin box writes its number into the text box, and a number typed there
    // does not go back. The web page takes its border from the text box.
    connect(upDown1_, &QSpinBox::valueChanged, this, [this](int v) { text2_->setText(QString::number(v)); });
    command941_ = new QPushButton(QStringLiteral("Hyper&Link"), central_);
    command941_->setObjectName(QStringLiteral("Command941"));
    command941_->setToolTip(QStringLiteral(" Hyperlink If you save as Web Page"));
    command941_->setGeometry(303, 0, 72, 18);
    connect(command941_, &QPushButton::clicked, this, &Form1::Command941_Click);
    cancelButton_ = new QPushButton(QStringLiteral("&Close"), central_);
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    cancelButton_->setToolTip(QStringLiteral("Close Application"));
    cancelButton_->setGeometry(378, 0, 74, 18);
    connect(cancelButton_, &QPushButton::clicked, this, &Form1::CancelButton_Click);
    // The link box starts at the same x as the Close button and is created after it, so it lies
    // over the button while it is shown.
    text3_ = new QLineEdit(central_);
    text3_->setObjectName(QStringLiteral("Text3"));
    text3_->setGeometry(378, 0, 137, 16);
    // The border-size box shows its widest number, "99", whole with the fonts
    // here; the controls right of it move along by what it grows.
    if (const int grow = platform::textBoxWidth(text2_, QStringLiteral("99")) - text2_->width(); grow > 0) {
        // If "99" needs 22 pixels, the box grows from 16 by 6 and the controls to its right move
        // from 282, 303 and 378 to 288, 309 and 384.
        text2_->resize(text2_->width() + grow, text2_->height());
        for (QWidget* w : std::initializer_list<QWidget*>{upDown1_, command941_, cancelButton_, text3_})
            w->move(w->x() + grow, w->y());
    }
    text3_->hide();
    command3_->raise();
    // Draws the first width sample, so the label for it must have been made by now.
    setLineWidth(1);
    shape1_->setStyleSheet(QStringLiteral("background:%1;").arg(swatch_.name()));
}

void Form1::buildMenus()
{
    QMenuBar* bar = menuBar();
    // Makes one menu item that calls a method of this window. Without a key sequence the item gets
    // no shortcut.
    auto add = [this](QMenu* menu, const char* name, const QString& caption, auto slot,
                      const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    add(file, "mnuFileNew", QStringLiteral("New"), &Form1::mnuFileNew_Click, QKeySequence(QStringLiteral("Ctrl+N")));
    add(file, "mnuFileOpen", QStringLiteral("Open"), &Form1::mnuFileOpen_Click, QKeySequence(QStringLiteral("Ctrl+O")));
    add(file, "mnuFileEdit", QStringLiteral("Edit Project Pics"), &Form1::mnuFileEdit_Click,
        QKeySequence(QStringLiteral("Ctrl+E")));
    add(file, "mnuFileSave", QStringLiteral("Save"), &Form1::mnuFileSave_Click);
    // Ctrl+S belongs to Save As; plain Save has no key of its own.
    add(file, "mnuFileSaveAs", QStringLiteral("Save As"), &Form1::mnuFileSaveAs_Click,
        QKeySequence(QStringLiteral("Ctrl+S")));
    add(file, "mnuFileGallery", QStringLiteral("Save to Gallery"), &Form1::mnuFileGallery_Click);
    file->addSeparator();
    add(file, "mnuFilePreview", QStringLiteral("Preview"), &Form1::mnuFilePreview_Click);
    add(file, "mnuFilePrint", QStringLiteral("Print"), &Form1::mnuFilePrint_Click,
        QKeySequence(QStringLiteral("Ctrl+P")));
    file->addSeparator();
    add(file, "mnuFileExit", QStringLiteral("E&xit"), &Form1::mnuFileExit_Click);

    mnuEdit_ = bar->addMenu(QStringLiteral("Edit"));
    mnuEdit_->setObjectName(QStringLiteral("mnuEdit"));
    add(mnuEdit_, "mnuEditUndo", QStringLiteral("Undo"), &Form1::mnuEditUndo_Click,
        QKeySequence(QStringLiteral("Ctrl+Z")));
    undoStuck_ = new QMenu(QStringLiteral("Undo Stuck"), this);
    undoStuck_->setObjectName(QStringLiteral("undoStuck"));
    // Entry 0 is the fixed "Undo all" and the rest start empty and hidden until updateUndoMenu
    // names them. The loop includes kListEntries, so the array needs one place more than that
    // number.
    for (int i = 0; i <= UndoPictures::kListEntries; ++i) {
        undoSub_[i] = undoStuck_->addAction(i == 0 ? QStringLiteral("Undo all") : QString());
        undoSub_[i]->setObjectName(QStringLiteral("undoSub%1").arg(i));
        undoSub_[i]->setVisible(i == 0);
        connect(undoSub_[i], &QAction::triggered, this, [this, i] { undoSub_Click(i); });
    }
    // The action standing for the submenu is kept, because hiding it is what hides the submenu
    // from the Edit menu.
    undoStuckAction_ = mnuEdit_->addMenu(undoStuck_);
    undoStuckAction_->setVisible(false);
    mnuEditGhost_ = add(mnuEdit_, "mnuEditGhost", QStringLiteral("Undo Ghost"), &Form1::mnuEditGhost_Click);
    mnuEditGhost_->setVisible(undo_.ghostShown());
    mnuEdit_->addSeparator();
    add(mnuEdit_, "mnuEditCromp", QStringLiteral("Crop"), &Form1::mnuEditCromp_Click);
    mnuEdit_->addSeparator();
    add(mnuEdit_, "mnuEditCut", QStringLiteral("Cut"), &Form1::mnuEditCut_Click, QKeySequence(QStringLiteral("Ctrl+X")));
    add(mnuEdit_, "mnuEditCopy", QStringLiteral("Copy"), &Form1::mnuEditCopy_Click,
        QKeySequence(QStringLiteral("Ctrl+C")));
    add(mnuEdit_, "mnuEditPaste", QStringLiteral("Paste"), &Form1::mnuEditPaste_Click,
        QKeySequence(QStringLiteral("Ctrl+V")));
    mnuEdit_->addSeparator();
    add(mnuEdit_, "mnuEditResize", QStringLiteral("Auto Size"), &Form1::mnuEditResize_Click);
    mnuEdit_->addSeparator();
    add(mnuEdit_, "mnuEditFont", QStringLiteral(" Font"), &Form1::mnuEditFont_Click);
    mnuLink_ = mnuEdit_->addMenu(QStringLiteral("HyperLink"));
    mnuLink_->setObjectName(QStringLiteral("mnuLink"));
    struct Link {
        const char* name;
        const char* caption;
        const char* prefix;
    };
    if (page_) {
        add(mnuLink_, "mnuLinkFile", QStringLiteral("File Link"), &Form1::mnuLinkFile_Click);
        add(mnuLink_, "mnuLinkMy", QStringLiteral("My Links"), &Form1::mnuLinkMy_Click);
        add(mnuLink_, "mnuLinkFavorites", QStringLiteral("My Favorites"), &Form1::mnuLinkFavorites_Click);
    }
    const Link prefixLinks[] = {{"mnuLinkHTTP", "http://www.", "http://www."}, {"mnuLinkmailto", "mailto:", "mailto:"},
                                {"mnuLinkMy", "News:", "news:"}, {"mnuLinkFavorites", "ftp://", "ftp://"}};
    for (const Link& l : prefixLinks) {
        // Two of the prefix links carry object names that the page-bound items above already use.
        // Bound to a page they are left out, and only the first two prefixes remain.
        if (page_ && QLatin1String(l.name) != QLatin1String("mnuLinkHTTP") &&
            QLatin1String(l.name) != QLatin1String("mnuLinkmailto"))
            continue;
        QAction* action = mnuLink_->addAction(QString::fromLatin1(l.caption));
        action->setObjectName(QString::fromLatin1(l.name));
        // Captured by value as a string of its own, since the lambda runs long after this loop has
        // ended.
        const QString prefix = QString::fromLatin1(l.prefix);
        connect(action, &QAction::triggered, this, [this, prefix] { mnuLinkPrefix(prefix); });
    }
    if (!page_)
        add(mnuLink_, "mnuLinkFile", QStringLiteral("File"), &Form1::mnuLinkFile_Click);

    QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    add(tools, "mnuToolsFilters", QStringLiteral("Quarn Filters"), &Form1::mnuToolsFilters_Click);
    add(tools, "mnuTools3D", QStringLiteral("3D Text add"), &Form1::mnuTools3D_Click);
    add(tools, "mnuEditResize2", QStringLiteral("Paper &Size "), &Form1::mnuEditResize2_Click);
    add(tools, "mnuZoonin", QStringLiteral("Zoon in"), &Form1::mnuZoonin_Click);
    add(tools, "mnuToolCapture", QStringLiteral("Quarn Capture"), &Form1::mnuToolCapture_Click);

    mnupop_ = bar->addMenu(QStringLiteral("Select"));
    mnupop_->setObjectName(QStringLiteral("mnupop"));
    mnupopMove_ = add(mnupop_, "mnupopMove", QStringLiteral("Move mode"), &Form1::mnupopMove_Click);
    mnupopCopy_ = add(mnupop_, "mnupopCopy", QStringLiteral("Copy mode"), &Form1::mnupopCopy_Click);
    add(mnupop_, "mnupopOLE", QStringLiteral("OLE Drag mode"), &Form1::mnupopOLE_Click);
    mnupop_->addSeparator();
    mnupopCromp_ = add(mnupop_, "mnupopCromp", QStringLiteral("Crop"), &Form1::mnuEditCromp_Click);
    // The three are in no action group, and a click toggles the item by itself. setModeChecks
    // therefore sets all three marks each time the mode changes.
    for (QAction* a : {mnupopMove_, mnupopCopy_, mnupopCromp_})
        a->setCheckable(true);
    mnupop_->addSeparator();
    // The keys are part of the caption here. The real shortcuts sit on the Edit menu's items, and
    // a second action with the same keys would make them ambiguous, so that Qt ran neither.
    add(mnupop_, "mnupopCut", QStringLiteral("Cut        Ctrl+X"), &Form1::mnuEditCut_Click);
    add(mnupop_, "mnupopCopy1", QStringLiteral("Copy     Ctrl+C"), &Form1::mnuEditCopy_Click);
    add(mnupop_, "mnupopPaste", QStringLiteral("Paste    Ctrl+V"), &Form1::mnuEditPaste_Click);
    add(mnupop_, "mnupopClear", QStringLiteral("Clear"), &Form1::mnupopClear_Click);
    mnupop_->addSeparator();
    add(mnupop_, "mnupopResize", QStringLiteral("Auto Size"), &Form1::mnuEditResize_Click);
    mnupop_->addSeparator();
    add(mnupop_, "mnupopUndo", QStringLiteral("Undo select "), &Form1::mnupopUndo_Click);

    QMenu* send = bar->addMenu(QStringLiteral("S&end"));
    send->setObjectName(QStringLiteral("mnuSend"));
    if (page_) {
        // The page-bound build's four page items carry no command.
        int item = 1;
        for (const char* caption : {"To Page as JPG picture", "To Page as GIF picture", "To Page as GIF animation",
                                    "To Page as Background"}) {
            QAction* action = send->addAction(QString::fromLatin1(caption));
            action->setObjectName(QStringLiteral("mnuSendToPage(%1)").arg(item++));
        }
    } else {
        add(send, "mnuSend_PIC", QStringLiteral("To Document as Pictute"), &Form1::mnuSend_PIC_Click);
        add(send, "mnuSend_OBJ", QStringLiteral("To Document as Object"), &Form1::mnuSend_OBJ_Click);
        add(send, "mnuSend_BKG", QStringLiteral("Set as Background picture"), &Form1::mnuSend_BKG_Click);
        add(send, "mnuSend_HTM", QStringLiteral("To Orvanex as Web Page"), &Form1::mnuSend_HTM_Click);
    }
    send->addSeparator();
    add(send, "mnuSendClip", QStringLiteral("To Clipboard"), &Form1::mnuSendClip_Click);
    add(send, "mnuSendPaint", QStringLiteral("To MS Paint"), &Form1::mnuSendPaint_Click);
    add(send, "mnuSendWord", QStringLiteral("To Ms Word"), &Form1::mnuSendWord_Click);

    QAction* plugs = bar->addAction(page_ ? QStringLiteral("&Plugs") : QStringLiteral("&Plugins"));
    // An action placed straight on the bar opens no menu but reports the click; the handler then
    // lets the host show its popup at the pointer.
    plugs->setObjectName(QStringLiteral("mnuPlugs"));
    connect(plugs, &QAction::triggered, this, &Form1::mnuPlugs_Click);
    QAction* help = bar->addAction(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(help, &QAction::triggered, this, &Form1::mnuHelp_Click);
    // The standard commands show the same pictures as their tool bar buttons.
    pictures::pictureActions(*this, pictures::tables::pictureEditor);
}

// ---- Load, close and layout ----

void Form1::Form_Load()
{
    QDir().mkpath(platform::Folders::suitePath(QStringLiteral("Temp")));
    const platform::SettingsStore store = platform::SettingsStore::user();
    const double dpi = platform::logicalDpi(this);
    // Reads a number stored as text. It is parsed as a floating-point value and cut, so "3000.5"
    // gives 3000; text that is no number gives the fallback.
    auto read = [&](const char* key, int fallback) {
        bool ok = false;
        const double v = store.value(settingsApp(), kSection, QString::fromLatin1(key), QString::number(fallback))
                             .toDouble(&ok);
        return ok ? int(v) : fallback;
    };
    int left = read("PaintLeft", 3000);
    int top = read("PaintTop", 1500);
    const int width = read("PaintWidth", 8880);
    const int height = read("PaintHeight", 5055);
    // A window stored beyond the right or bottom edge, perhaps from a larger screen, is brought
    // back. At 96 dpi a screen 1920 pixels wide is 28800 twips, so a left of 30000 becomes 26800.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const int screenW = platform::pixelsToTwips(screen->geometry().width(), dpi);
        const int screenH = platform::pixelsToTwips(screen->geometry().height(), dpi);
        if (left > screenW)
            left = screenW - 2000;
        if (top > screenH)
            top = screenH - 2000;
    }
    // Kept as a member because Form_Unload asks the same object for the twips to store.
    placement_ = platform::TwipsGeometry(QRect(left, top, width, height), dpi);
    move(placement_.pixels().topLeft());
    resize(placement_.pixels().size());

    undo_.setMark(QStringLiteral("3"));
    // A hand-over file that is there but cannot be read (cut short, say) is kept: the
    // blank canvas shown in its place is not written over it unless it is edited.
    handOverKept_ = QImage();
    if (!canvas_.loadStored(tempPath(QStringLiteral("default.bmp")).path())) {
        // No picture could be read, so a white one takes its place and the window still has
        // something to draw on.
        canvas_.setStoredPicture(EditorCanvas::blank(728, 482));
        // lstat looks at the name itself and does not follow a link, so a link to nothing also
        // counts as a file that is there. When the name does not exist, handOverKept_ stays null
        // and closing writes the file.
        if (struct stat st {}; ::lstat(QFile::encodeName(tempPath(QStringLiteral("default.bmp")).path()).constData(), &st) == 0)
            handOverKept_ = canvas_.stored();
    }
    canvas_.commitUnchanged();
    // Kept for "Undo all", which goes back to this image and not to the file.
    arrival_ = canvas_.stored();
    // The title is more than a caption: saving, the proposed names, the lift mark of a selection
    // and the HTML pages all read the picture's path from it.
    setWindowTitle(tempPath(QStringLiteral("default.bmp")).path());
    combo1_->addItems(page_ ? pageActionItems() : actionItems());
    combo1_->setCurrentIndex(-1);
    // Until this is set, Form_Resize returns at once, so moving and resizing the window above lays
    // nothing out. The call that follows does it for the first time.
    loaded_ = true;
    Form_Resize();
    if (page_)
        pageFormLoad();
}

// Gives false when the picture could not be written, and closeEvent then keeps the window open.
// Settings are stored and the host is told only after the picture has been dealt with.
bool Form1::Form_Unload()
{
    // A dragged or pasted selection and typed text live only in their boxes;
    // closing would drop them (and leave a white hole where a moved one was
    // lifted), so they are put down as the next press on the canvas would.
    commitFloating();
    // The picture goes back into its hand-over file; where that cannot be written,
    // the reason is said and the window stays open with the picture.
    if (handOverKept_.isNull() || canvas_.working() != handOverKept_) {
        const platform::FileWriter::OwnName handOver = tempPath(QStringLiteral("default.bmp"));
        if (QString reason; !canvas_.saveHandOver(handOver, &reason)) {
            showWriteFailure(host_.programTitle(), handOver.path(), reason);
            return false;
        }
    }
    undo_.resetCounter();
    // A minimized window has no place worth keeping, so the one stored earlier stays.
    if (!isMinimized()) {
        platform::SettingsStore store = platform::SettingsStore::user();
        const QRect twips = placement_.twipsFor(QRect(pos(), size()));
        store.setValue(settingsApp(), kSection, QStringLiteral("PaintLeft"), QString::number(twips.x()));
        store.setValue(settingsApp(), kSection, QStringLiteral("PaintTop"), QString::number(twips.y()));
        store.setValue(settingsApp(), kSection, QStringLiteral("PaintWidth"), QString::number(twips.width()));
        store.setValue(settingsApp(), kSection, QStringLiteral("PaintHeight"), QString::number(twips.height()));
    }
    host_.editorClosed();
    return true;
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (!Form_Unload()) {
        event->ignore();
        return;
    }
    // The paper size window works on this one and must not stay open without it.
    if (resize_)
        resize_->close();
    event->accept();
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes on losing the focus as well as on gaining it; the test lets only the gain
    // through. Before loading is finished there is nothing to lay out.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && loaded_) {
        Form_Resize();
        if (page_)
            pageActivate();
    }
}

// Collects the sizes, lets layoutEditor work out the places, and applies them to the widgets. It
// is called for a resized window, a canvas of another size and an activated window alike.
void Form1::Form_Resize()
{
    if (!loaded_ || isMinimized())
        return;
    const double dpi = platform::logicalDpi(this);
    const int minWidth = platform::twipsToPixels(3000, dpi);
    const int minHeight = platform::twipsToPixels(1700, dpi);
    // The minimum is 200 pixels at 96 dpi. The resize asked for here brings a new resizeEvent,
    // which comes back to this method, so the present call stops.
    if (width() < minWidth) {
        resize(minWidth, height());
        return;
    }
    if (height() < minHeight) {
        resize(width(), minHeight);
        return;
    }
    EditorLayoutInput in;
    in.inner = central_->size();
    in.viewportTop = picture3_->y();
    in.viewport = picture3_->size();
    in.canvas = canvas_.size();
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // window is not yet on the screen.
    in.hBarShown = !hScroll1_->isHidden();
    const EditorLayoutResult r = layoutEditor(in);
    toolbar1_->resize(qMax(0, r.bandWidth), 26);
    picture3_->resize(r.viewport);
    vScroll1_->setVisible(r.vBarShown);
    hScroll1_->setVisible(r.hBarShown);
    hScroll1_->setGeometry(r.hBar);
    vScroll1_->setGeometry(r.vBar);
    picture4_->move(r.corner);
    picture4_->setVisible(r.cornerShown);
    frame1_->move(r.panelLeft, frame1_->y());
    // Only the height on the window changes; the x positions stay as buildControls set them,
    // including the shift made for a wider border box.
    for (QWidget* w : std::initializer_list<QWidget*>{command3_, command941_, upDown1_, text2_, cancelButton_, text3_})
        w->move(w->x(), r.rowTop);
    combo1_->move(combo1_->x(), r.listTop);
    statusBar1_->setGeometry(0, central_->height() - 27, central_->width(), 27);
    statusBar1_->lower();
    // scrollMaximum can be negative: a canvas of 300 in a viewport of 400 gives -100 + 20 = -80,
    // which is raised to 0 here. A canvas of 900 gives 500. Lowering the maximum below the present
    // value also moves the canvas back.
    hScroll1_->setMaximum(qMax(0, r.hMax));
    vScroll1_->setMaximum(qMax(0, r.vMax));
    // Bars and corner box are siblings of the canvas in the viewport, so they are lifted above it
    // to stay in sight.
    hScroll1_->raise();
    vScroll1_->raise();
    picture4_->raise();
}

// For a picture that replaces another: the canvas widget takes its size first, the view goes back
// to the top left corner, and the layout is worked out last from the new size.
void Form1::updateScrollBars()
{
    picture1_->resize(canvas_.size());
    hScroll1_->setValue(0);
    vScroll1_->setValue(0);
    Form_Resize();
}

// An empty path only brings the window to the front. When reading fails, the present picture
// stays; the message goes into error if the caller passed one, else into a box.
bool Form1::openPicture(const QString& path, QString* error)
{
    if (!path.isEmpty()) {
        QString why;
        int frames = 1;
        const FileRead read = readFile(path, &why, &frames);
        if (read.picture.isNull()) {
            const QString message = unreadableMessage(path, why);
            if (error)
                *error = message;
            else
                showInfo(host_.programTitle(), message);
            return false;
        }
        enterPicture(read.picture, path, false, read);
        // Set after enterPicture, which puts the count back to 1.
        fileFrames_ = frames;
    }
    showNormal();
    raise();
    activateWindow();
    return true;
}

// ---- The canvas and its undo pictures ----

void Form1::Picture1_Change()
{
    // The preview shows the picture before this change: it goes, and the canvas
    // shows the picture itself.
    if (slider1_->value() < slider1_->maximum())
        setSliderValue(slider1_->maximum());
    // Shown before the undo question is settled, because the picture has changed on screen whether
    // or not this change gets an undo picture.
    showCanvasChange();
    const auto backup = undo_.onChange();
    if (!backup)
        return;
    // Written on the writer's thread, compressed (only this window reads it back);
    // the stored picture is the working image at every change.
    if (const QString path = undoPath(*backup); !path.isEmpty())
        writer_.write(path, canvas_.stored(), PictureWriter::Form::Compressed, true);
    picture3_->setToolTip(QStringLiteral("Undo: %1").arg(undo_.counter()));
    updateUndoMenu();
}

void Form1::showCanvasChange()
{
    if (picture1_->size() != canvas_.size()) {
        // The writer's buffers were prepared for the former size; the next press on a large canvas
        // prepares them again.
        writerReady_ = false;
        picture1_->resize(canvas_.size());
        Form_Resize();
    }
    picture1_->update();
}

void Form1::updateUndoMenu()
{
    undoStuckAction_->setVisible(undo_.stuckShown());
    mnuEditGhost_->setVisible(undo_.ghostShown());
    // Starts at 1, since entry 0 is the fixed "Undo all". An entry without a caption is hidden.
    for (int i = 1; i <= UndoPictures::kListEntries; ++i) {
        const QString caption = undo_.entryCaption(i);
        if (!caption.isEmpty())
            undoSub_[i]->setText(caption);
        undoSub_[i]->setVisible(!caption.isEmpty());
    }
}

void Form1::undoPicturesRemoved(const QStringList& names)
{
    if (toldUndoRemoved_)
        return;
    // Set before the box opens: while it is open further signals can arrive, and they must find
    // the flag already set.
    toldUndoRemoved_ = true;
    showInfo(host_.programTitle(),
             QStringLiteral("The oldest undo pictures (%1) were removed to keep all undo pictures within %2 MB; "
                            "Undo cannot go back to them. Older ones are removed the same way from now on.")
                 .arg(names.join(QStringLiteral(", ")))
                 .arg(writer_.undoCap() / (1024 * 1024)));
}

void Form1::undoPictureFailed(const QString& path, const QString& reason)
{
    // A newer picture for the same step is on its way: it is the one that counts.
    if (writer_.pending(path))
        return;
    // The writer's signal carries a path, not a step number, so the step is found by building each
    // step's path and comparing.
    for (int backup = 1; backup <= UndoPictures::kCap; ++backup)
        if (undoPath(backup) == path)
            undo_.unwritten(backup);
    // Done even when the message was shown before, so the menu does not go on offering a step
    // whose picture is missing.
    updateUndoMenu();
    if (toldUndoUnwritten_)
        return;
    toldUndoUnwritten_ = true;
    showInfo(host_.programTitle(),
             QStringLiteral("The undo picture %1 could not be written: %2\nUndo cannot go back to that change. "
                            "Changes made from now on are backed up only as long as their pictures can be written.")
                 .arg(QFileInfo(path).fileName(), reason));
}

void Form1::loadAndCommit(const QString& path)
{
    // An undo picture still on its way to the disk is taken from the writer.
    if (const auto queued = writer_.pending(path))
        canvas_.setStoredPicture(*queued);
    else
        canvas_.loadStep(path);
    canvas_.commit();
}

void Form1::strokeCommit()
{
    // The stroke's load-back through the stroke file gives the working image
    // itself: the stored picture takes only the rectangle the stroke changed
    // (that change makes the undo picture), then the commit. The stroke file is
    // written behind, by the writer.
    canvas_.commitChanged();
    canvas_.commitUnchanged();
    writer_.write(tempPath(QStringLiteral("Temp.bmp")).path(), canvas_.stored(), PictureWriter::Form::Bitmap, false);
}

Form1::FileRead Form1::readFile(const QString& path, QString* why, int* frames)
{
    // The picture is decoded from the bytes the suite's reader read once, and the file
    // known by the digest of those very bytes, taken as they were read: a rewrite of the
    // same length another program makes after the read, stamped in the same tick of the
    // clock, is asked about at the save however large the file.
    const platform::WholeRead reading(path);
    FileRead read;
    read.picture = EditorCanvas::readPicture(path, why, frames, &read.stated);
    // Without a picture the identity stays empty; the callers stop at the null picture before they
    // would use it.
    if (!read.picture.isNull())
        read.identity = reading.identity();
    return read;
}

// Makes a picture the window's current one and resets everything tied to the former: title, frame
// count, identity, undo list, scroll position and preview. Open, New and openPicture come through
// here, so a new piece of per-picture state belongs here as well.
void Form1::enterPicture(const QImage& picture, const QString& title, bool isNew, const FileRead& read)
{
    // Neither the picture's arrival nor its commit is a step to undo.
    undo_.setMark(QStringLiteral("3"));
    // The stored picture is the one read, the working image its one copy; the
    // picture as it arrived shares the stored one's memory until that changes.
    canvas_.setStoredPicture(picture);
    canvas_.setStatedResolution(read.stated);
    canvas_.commitUnchanged();
    setWindowTitle(title);
    // New keeps the former title, so this flag is what stops Save from writing the blank picture
    // over the file named there.
    newPicture_ = isNew;
    fileFrames_ = 1;
    // Taken after the commit, so that "Undo all" has the picture exactly as the canvas first held
    // it.
    arrival_ = canvas_.stored();
    fileIdentity_ = isNew ? platform::FileIdentity() : read.identity;
    undo_.startAfresh();
    for (int i = 1; i <= UndoPictures::kListEntries; ++i)
        undoSub_[i]->setVisible(false);
    updateUndoMenu();
    picture3_->setToolTip(QStringLiteral("Undo: %1").arg(undo_.counter()));
    updateScrollBars();
    make_default_Image();
}

void Form1::recordSave(const QString& path)
{
    // As the writer wrote it: another program may write the file as soon as the save
    // ends, and a look by name would take its change for this window's.
    fileIdentity_ = platform::FileWriter::lastSaveOf(platform::FileWriter::UsersName(path));
}

void Form1::RestoreDefaultImage()
{
    // The picture as it entered, not its file read again: another program may
    // have written another picture there since.
    canvas_.setStoredPicture(arrival_);
    canvas_.commit();
    // The hand-over file is brought back to the same picture, so that it does not keep the state
    // just undone. A failure is said, but the picture on the canvas stays restored.
    const platform::FileWriter::OwnName handOver = tempPath(QStringLiteral("default.bmp"));
    if (QString reason; !canvas_.saveHandOver(handOver, &reason))
        showWriteFailure(host_.programTitle(), handOver.path(), reason);
    Form_Resize();
    undo_.resetCounter();
}

// Asks before an animation is saved as a single picture; false means the save must not go on. With
// 12 frames the message speaks of 12 pictures and of the other 11. The callers ask this last, so
// no question about frames follows a refused overwrite.
bool Form1::mayDropFrames()
{
    if (fileFrames_ <= 1)
        return true;
    const auto answer = platform::showMessage(
        this, host_.programTitle(),
        QStringLiteral("%1 holds %2 pictures (the frames of an animation). The editor keeps only the first: "
                       "the file saved holds that picture alone, and the other %3 are not in it.\r\n\r\nSave it?")
            .arg(QDir::toNativeSeparators(windowTitle()))
            .arg(fileFrames_)
            .arg(fileFrames_ - 1),
        platform::MsgButtons::YesNo, platform::MsgIcon::Question);
    if (answer != platform::MsgAnswer::Yes)
        return false;
    // Said once for this picture: the user knows it is one picture now.
    fileFrames_ = 1;
    return true;
}

void Form1::make_default_Image()
{
    // Despite the name, no picture is made: the slider goes to 100, and Slider1_Change then drops
    // the preview. If it stands at 100 already, Qt reports no change and nothing runs.
    setSliderValue(100);
}

// Puts a floating selection and then open text into the picture. Each goes in by a commit of its
// own, so they can be undone one at a time. Code that reads the stored or working picture for a
// file or another program has to call this first, or the boxes are missing from it.
void Form1::commitFloating()
{
    if (selection_.floating && picCopy_->isVisible())
        CommitSelection();
    if (text1_->isVisible())
        CommitText();
}

const QImage& Form1::jpegPreview()
{
    // A pass still under way is taken over first, so the caller gets the look that belongs to the
    // slider's present setting.
    if (jpegPass_.active())
        takeJpegPreview();
    return preview_;
}

void Form1::setSliderValue(int value)
{
    slider1_->setValue(value);
}

void Form1::mngFocus()
{
    showInfo(QStringLiteral("Edit Object v1.01.1 Betta"), QStringLiteral("This Editor can't edit animation GIF'S Images !"));
    if (isMinimized())
        showNormal();
    activateWindow();
}

void Form1::ResetTool()
{
    // Does not put down what floats; a caller that needs that calls commitFloating itself, as
    // startTool does.
    toolCode_ = ToolNone;
    picture1_->setCursor(Qt::ArrowCursor);
    for (QAction* action : toolbar1_->actions())
        if (action->objectName().startsWith(QLatin1Char('k')))
            action->setChecked(false);
}

void Form1::setLineWidth(int width)
{
    // Clicks can move the width without end, so it is held between 1 and 8192.
    lineWidth_ = qBound(1, width, 8192);
    QPixmap sample(59, 17);
    sample.fill(Qt::transparent);
    QPainter painter(&sample);
    // The sample line stops growing at 15 to fit the 17 pixel high label; beyond that, only the
    // read-out tells the width. The colour is sample_, so whoever changes that calls this method
    // again with the same width to have the sample redrawn.
    painter.setPen(QPen(sample_, qMin(lineWidth_, 15)));
    painter.drawLine(12, 9, 45, 9);
    painter.end();
    line1_->setPixmap(sample);
}

// ---- Drawing ----

void Form1::paintCanvas(QWidget* widget)
{
    // Below 100 the canvas shows the JPEG look of the picture over it. While the
    // whole look is made behind, the part on screen is made here first
    // (scrolling shows more of it).
    const bool previewing = slider1_->value() < slider1_->maximum();
    if (previewing && preview_.isNull() && jpegPass_.active())
        showJpegPreview(widget->visibleRegion().boundingRect());
    QPainter painter(widget);
    // Covers the whole widget, which the opaque-paint attribute set in CanvasWidget relies on.
    painter.fillRect(widget->rect(), Qt::white);
    // The finished look replaces the picture. Until it is ready the working image is drawn with
    // the pieces made so far laid over it at their own places.
    if (previewing && !preview_.isNull()) {
        painter.drawImage(0, 0, preview_);
    } else {
        painter.drawImage(0, 0, canvas_.working());
        if (previewing)
            for (const auto& [at, piece] : std::as_const(previewPieces_))
                painter.drawImage(at, piece);
    }
    // The shapes of a drag are painted on the widget alone. The working image gets the shape on
    // release, so a drag leaves no trail in the picture.
    if (onflyShown_) {
        painter.setPen(QPen(swatch_, lineWidth_));
        painter.setBrush(Qt::NoBrush);
        const QRect shape = onflyForm_ == PreviewForm::Square || onflyForm_ == PreviewForm::Circle ||
                                    onflyForm_ == PreviewForm::RoundSquare
                                ? centredSquare(onfly_)
                                : onfly_;
        switch (onflyForm_) {
        case PreviewForm::Oval:
        case PreviewForm::Circle:
            painter.drawEllipse(shape);
            break;
        case PreviewForm::RoundRect:
        case PreviewForm::RoundSquare:
            // The corner radii are an eighth of each side: a box of 80 by 40 gets radii of 10 and
            // 5.
            painter.drawRoundedRect(shape, shape.width() / 8.0, shape.height() / 8.0);
            break;
        default:
            painter.drawRect(shape);
        }
    }
    if (onfly2Shown_) {
        painter.setPen(QPen(swatch_, lineWidth_));
        painter.drawLine(onfly2_);
    }
    if (onfly3Shown_) {
        // The dotted frame marks the selection and is not part of the picture.
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(onfly3_);
    }
}

void Form1::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("New"))
        return mnuFileNew_Click();
    if (key == QLatin1String("Open"))
        return mnuFileOpen_Click();
    if (key == QLatin1String("Save"))
        return mnuFileSave_Click();
    if (key == QLatin1String("Copy"))
        return mnuEditCopy_Click();
    if (key == QLatin1String("Paste"))
        return mnuEditPaste_Click();
    if (key == QLatin1String("Font"))
        return mnuEditFont_Click();
    struct Tool {
        const char* key;
        int code;
        const char* cursor;
    };
    // Ties a button's key to the tool code and the cursor file; a tool with no file gets the
    // cross.
    static const Tool tools[] = {
        {"k0", ToolSelect, "selectarea.cur"}, {"k1", ToolPen, "NormDraw.cur"},  {"k2", ToolEraser, "Erase.cur"},
        {"k3", ToolFill, "FillRgn.cur"},      {"k4", ToolBrush, "Brush2.cur"},  {"k5", ToolSpray, "Sprey.cur"},
        {"k6", ToolPicker, "pinp.cur"},       {"k8", ToolLine, nullptr},        {"k9", ToolRectangle, "rect.cur"},
        {"k10", ToolOval, "Circle.cur"},      {"k11", ToolRoundRect, "rect2.cur"}, {"k12", ToolText, "Text.cur"},
    };
    for (const Tool& t : tools) {
        if (key != QLatin1String(t.key))
            continue;
        // What floats (a paste, typed text) is put down as shown, not taken off
        // the canvas.
        commitFloating();
        // Clicking the tool already in use would uncheck it, as the group allows. Setting the
        // marks again keeps the button in step with the tool, which stays on.
        for (QAction* action : toolbar1_->actions())
            action->setChecked(action->objectName() == key && action->isCheckable());
        toolCode_ = t.code;
        if (!t.cursor) {
            picture1_->setCursor(Qt::CrossCursor);
            return;
        }
        const QString file = platform::Folders::suitePath(QStringLiteral("Help/") + QString::fromLatin1(t.cursor));
        // Read once, as every file is read: a pipe under the name is refused, not waited on.
        QByteArray bytes;
        // The tool has been chosen by now, so a cursor file that cannot be read only leaves the
        // former cursor in place.
        if (!platform::TextFile::readBytes(file, bytes))
            return;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QImage cursor;
        if (!reader.read(&cursor) || cursor.isNull())
            return;
        // A cursor file keeps its hot spot in its directory entry.
        QPoint hot(-1, -1);
        // Type 2 in the header marks a cursor. The two numbers are stored low byte first, so 5, 0,
        // 9, 0 gives the point (5, 9); the casts keep bytes above 127 from turning negative.
        // Without an entry the hot spot stays (-1, -1), which Qt takes as the centre.
        if (bytes.size() >= 14 && bytes[2] == 2 && bytes[3] == 0)
            hot = QPoint(quint8(bytes[10]) | quint8(bytes[11]) << 8, quint8(bytes[12]) | quint8(bytes[13]) << 8);
        picture1_->setCursor(QCursor(QPixmap::fromImage(cursor), hot.x(), hot.y()));
        return;
    }
}

void Form1::Picture1_MouseDown(int button, Qt::KeyboardModifiers shift, QPoint at)
{
    Q_UNUSED(shift);
    // Copies of a large picture for the writer's undo pictures need buffers that
    // take long to come by the first time: they are made ready behind as the user
    // starts to draw, not when the picture only opens (a picture opened and saved
    // is held once beside its working copy).
    constexpr qint64 kLargePicture = 16LL * 1024 * 1024;
    // The product is taken in 64 bits, since the sides of a large picture can overflow an int.
    // 4096 by 4096 pixels just reach the limit.
    if (!writerReady_ && qint64(canvas_.size().width()) * canvas_.size().height() >= kLargePicture) {
        writer_.prepare(canvas_.stored().sizeInBytes());
        writerReady_ = true;
    }
    setSliderValue(100);
    // The tooltip doubles as a state. "Copy ON" is set when the stamp puts a selection down, and
    // the canvas then ignores presses and moves until the next release on it clears the text.
    if (picture1_->toolTip() == QLatin1String("Copy ON"))
        return;
    if (picCopy_->isVisible())
        CommitSelection();
    if (text1_->isVisible())
        CommitText();
    picCopy_->setToolTip(QStringLiteral("Left click to view options menu"));
    if (button == 2)
        mnuEdit_->exec(picture1_->mapToGlobal(at));
    // The start of the drag. Pen and brush move it along with the pointer, while line, shapes and
    // selection measure from it until the release.
    anchor_ = at;
    // An empty box at the press point, so that a click without a drag does not reuse the box of
    // the shape before.
    if (!text1_->isVisible())
        onfly_ = QRect(anchor_, QSize(0, 0));
}

void Form1::Picture1_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint at)
{
    if (picture1_->toolTip() == QLatin1String("Copy ON"))
        return;
    textXY_->setText(readoutXY(at));
    if (page_)
        text3_->hide();
    // The left button must be the only one held; a move with two buttons down draws nothing.
    if (buttons != Qt::LeftButton)
        return;
    QImage& image = canvas_.working();
    QPainter painter(&image);
    const QPen pen(pen_, lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Where the pen-like tools drew: only that part of a large canvas is
    // repainted; the other tools repaint their previews over the whole canvas.
    QRect drawn;
    // Gives the area a segment can have touched, with room for the pen and smoothing. From (10,
    // 10) to (20, 12) with width 3 the margin is 5, so the area runs from (5, 5) to (25, 17).
    const auto around = [](QPoint a, QPoint b, int width) {
        const int margin = width + 2;
        return QRect(a, b).normalized().adjusted(-margin, -margin, margin, margin);
    };
    switch (toolCode_) {
    case ToolPen:
        painter.setPen(pen);
        painter.drawLine(anchor_, at);
        drawn = around(anchor_, at, lineWidth_);
        // The next segment starts where this one ended, so the single moves join into one stroke.
        anchor_ = at;
        break;
    case ToolEraser:
        painter.setPen(QPen(Qt::white, lineWidth_));
        painter.setBrush(Qt::white);
        painter.drawRect(eraserBox(at));
        drawn = eraserBox(at).adjusted(-lineWidth_ - 2, -lineWidth_ - 2, lineWidth_ + 2, lineWidth_ + 2);
        break;
    case ToolPicker:
        // During a drag the pointer can leave the picture, and a pixel outside cannot be read.
        if (image.rect().contains(at)) {
            pen_ = QColor(image.pixel(at));
            swatch_ = pen_;
            shape1_->setStyleSheet(QStringLiteral("background:%1;").arg(swatch_.name()));
        }
        break;
    case ToolBrush:
        painter.setPen(QPen(pen_, lineWidth_ * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(anchor_, at);
        drawn = around(anchor_, at, lineWidth_ * 2);
        anchor_ = at;
        break;
    case ToolSpray: {
        const int w = lineWidth_;
        // More dots for a wider line: width 4 sets 20 on each move. The repaint area below reaches
        // 5 * w + 2 pixels each way, so the spread given by sprayOffset must stay within that.
        for (int i = 0; i < 5 * w; ++i) {
            const QPoint dot(at.x() + sprayOffset(w, QRandomGenerator::global()->generateDouble()),
                             at.y() + sprayOffset(w, QRandomGenerator::global()->generateDouble()));
            if (image.rect().contains(dot))
                image.setPixel(dot, pen_.rgb());
        }
        drawn = around(at, at, 5 * w);
        break;
    }
    case ToolLine:
        // A release leaves the anchor null, that is at (0, 0); a drag that finds it so starts from
        // the present point.
        if (anchor_.isNull())
            anchor_ = at;
        onfly2_ = QLine(anchor_, at);
        onfly2Shown_ = true;
        break;
    case ToolRectangle:
    case ToolOval:
    case ToolRoundRect:
    case ToolText:
        if (anchor_.isNull())
            anchor_ = at;
        // Asked again on each move, so pressing or letting go of a modifier key during the drag
        // changes the shape at once.
        onflyForm_ = previewForm(toolCode_, hasModifier(shift));
        onfly_ = dragBox(anchor_, at, onfly_);
        onflyShown_ = true;
        break;
    case ToolSelect:
        if (anchor_.isNull())
            anchor_ = at;
        onfly3_ = dragBox(anchor_, at, onfly3_);
        onfly3Shown_ = true;
        break;
    default:
        break;
    }
    painter.end();
    // An empty rectangle means that no pen-like tool drew; previews are then repainted over the
    // whole canvas, which also removes the one shown before.
    if (drawn.isNull())
        picture1_->update();
    else
        picture1_->update(drawn);
}

// Ends a drag. Free-hand tools have already drawn into the working image and only need the commit;
// line and shapes are drawn now; text opens its box; a selection is lifted into its box. The
// picture changes as one step for each release.
void Form1::Picture1_MouseUp(int button, Qt::KeyboardModifiers shift, QPoint at)
{
    Q_UNUSED(button);
    command4_->hide();
    if (!page_)
        text3_->hide();
    if (picture1_->toolTip() == QLatin1String("Copy ON")) {
        picture1_->setToolTip(QString());
        return;
    }
    const bool modifier = hasModifier(shift);
    QImage& image = canvas_.working();
    const QPen pen(pen_, lineWidth_);
    switch (toolCode_) {
    case ToolPen:
    case ToolEraser:
    case ToolBrush:
    case ToolSpray:
        strokeCommit();
        break;
    case ToolFill:
        // The fill starts at the point of release, not where the button went down.
        floodFill(image, at, pen_.rgb());
        strokeCommit();
        break;
    case ToolLine:
        // A click without a drag draws no earlier line.
        if (onfly2Shown_) {
            QPainter painter(&image);
            painter.setPen(QPen(pen_, lineWidth_, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(onfly2_);
        }
        onfly2Shown_ = false;
        anchor_ = QPoint();
        strokeCommit();
        break;
    case ToolRectangle:
    case ToolOval:
    case ToolRoundRect: {
        const QRect shape = shapeOnRelease(onfly_, modifier);
        QPainter painter(&image);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (toolCode_ == ToolOval) {
            painter.drawEllipse(shape);
        } else if (toolCode_ == ToolRoundRect) {
            const QPoint corner = roundCorner(shape);
            painter.drawRoundedRect(shape, corner.x() / 2.0, corner.y() / 2.0);
        } else {
            painter.drawRect(shape);
        }
        painter.end();
        // The preview is switched off and the anchor cleared before the commit, whose change
        // signal repaints the canvas.
        onflyShown_ = false;
        anchor_ = QPoint();
        strokeCommit();
        break;
    }
    case ToolText: {
        // The typing box shows the colour the text will have; putDownTypedText draws the box
        // itself, so what is set here is what lands in the picture.
        QPalette p = text1_->palette();
        p.setColor(QPalette::Text, sample_);
        text1_->setPalette(p);
        // As tall as a line of its font: the text shown whole, nothing cut off.
        text1_->setGeometry(onfly_.left(), onfly_.top(), qMax(onfly_.width(), 10), text1_->sizeHint().height());
        text1_->show();
        text1_->setFocus();
        onflyShown_ = false;
        anchor_ = QPoint();
        break;
    }
    case ToolSelect: {
        // A click without a drag selects an empty box at the press point, not the box of the
        // selection before.
        if (!onfly3Shown_)
            onfly3_ = QRect(anchor_, QSize(0, 0));
        const QRect box = onfly3_;
        selection_.box = box;
        selection_.liftArea = box;
        // White of the selection's size, to be painted where the selection is lifted from once it
        // moves. At least one pixel, because an empty box would give no image.
        liftPicture_ = EditorCanvas::blank(qMax(1, box.width()), qMax(1, box.height()));
        QImage lifted = EditorCanvas::blank(qMax(1, box.width()), qMax(1, box.height()));
        if (!lifted.isNull()) {
            QPainter painter(&lifted);
            // Parts of the box outside the picture have no source pixels and stay white.
            painter.drawImage(QPoint(0, 0), canvas_.stored(), box);
        }
        selectionPicture_ = lifted;
        selection_.floating = true;
        // Ties the lifted area to this picture. If another has been opened since, its title
        // differs and the area is not painted into it.
        selection_.liftMark = windowTitle();
        picCopy_->setGeometry(box);
        picCopy_->show();
        picCopy_->update();
        // The dotted frame lies one pixel outside, or the selection box would cover it.
        onfly3_ = box.adjusted(-1, -1, 1, 1);
        // Crop was chosen before anything was selected. Now that a box is visible, the same
        // command cuts the picture to it.
        if (selection_.mode == SelectionState::Mode::CropArmed)
            mnuEditCromp_Click();
        break;
    }
    default:
        break;
    }
    picture1_->update();
}

void Form1::putDownTypedText()
{
    pen_ = sample_;
    if (text1_->text().isEmpty())
        return;
    // The box itself draws its text into the picture, so the text lands on the very
    // pixels it was shown on: same place, same clipping, same glyphs. Read-only for
    // the drawing, it draws no text cursor; its ground is clear. The piece of the
    // picture it is drawn on has the screen's resolution, so the font has the size shown.
    const QRect area = text1_->geometry().intersected(canvas_.working().rect());
    // The box can lie wholly outside the picture, and then there is nothing to draw on.
    if (area.isEmpty())
        return;
    QImage piece = canvas_.working().copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Qt counts image resolution in dots per metre and an inch is 0.0254 m: 96 dpi become 3780.
    // With another value the font would come out in a different size than on screen.
    piece.setDotsPerMeterX(qRound(text1_->logicalDpiX() / 0.0254));
    piece.setDotsPerMeterY(qRound(text1_->logicalDpiY() / 0.0254));
    // A selected stretch would otherwise be drawn into the picture with its highlight.
    text1_->deselect();
    const bool readOnly = text1_->isReadOnly();
    text1_->setReadOnly(true);
    // The offset matters when the box sticks out at the left or top: a box at x = -5 gives an area
    // starting at 0 and an offset of -5, so its first five pixels are cut off as on screen.
    text1_->render(&piece, text1_->geometry().topLeft() - area.topLeft(), QRegion(), QWidget::RenderFlags());
    text1_->setReadOnly(readOnly);
    QPainter painter(&canvas_.working());
    painter.drawImage(area.topLeft(), piece);
}

void Form1::CommitText()
{
    putDownTypedText();
    // Noted before the box is cleared. An empty box is just closed, without a commit.
    const bool typed = !text1_->text().isEmpty();
    text1_->hide();
    text1_->clear();
    // The text is a change of its own, to be undone alone.
    if (typed)
        strokeCommit();
    picture1_->update();
}

// Sees each key before the line edit does. Enter puts the line into the picture and moves the
// empty box one line down for the next; for other keys only the width may change.
void Form1::Text1_KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        putDownTypedText();
        // Each line put down is a change of its own, to be undone alone.
        if (!text1_->text().isEmpty())
            strokeCommit();
        const int step = QFontMetrics(text1_->font()).lineSpacing();
        // The box moves by the font's line spacing, so lines put down one after another stand as
        // in a paragraph.
        text1_->move(text1_->x(), text1_->y() + step);
        text1_->clear();
        onfly_.moveTo(text1_->x(), onfly_.top() + step);
        picture1_->update();
    }
    const double size = text1_->font().pointSizeF();
    // Widened before the character arrives, so that the text does not scroll inside the box. At 10
    // points it grows by 8 pixels.
    if (textBoxWidens(text1_->width(), int(text1_->text().size()), size))
        text1_->resize(text1_->width() + qRound(0.8 * size), text1_->height());
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text1_ && event->type() == QEvent::KeyPress) {
        Text1_KeyDown(static_cast<QKeyEvent*>(event)->key());
    } else if (watched == command4_ && event->type() == QEvent::MouseButtonPress) {
        Command4_MouseDown(buttonNumber(static_cast<QMouseEvent*>(event)->button()));
        // The press ends here, so the tool button does not go down itself. The other cases fall
        // through and let the widget have its event too.
        return true;
    } else if (watched == textXY_ && event->type() == QEvent::MouseButtonPress) {
        picture1_->setFocus();
    } else if (watched == slider1_ && event->type() == QEvent::MouseMove) {
        textXY_->setText(QStringLiteral(" JPEG Qality: %1 %").arg(slider1_->value()));
        text3_->hide();
    } else if (watched == shape1_ && event->type() == QEvent::MouseMove) {
        text3_->hide();
        textXY_->setText(readoutRGB(swatch_));
    } else if (watched == mseColor_ && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QImage palette = mseColor_->pixmap().toImage();
        // The label is 58 by 176 and the image 57 by 175, so a position on the last row or column
        // has no colour to read.
        if (palette.rect().contains(at)) {
            const QColor c(palette.pixel(at));
            text3_->hide();
            textXY_->setText(readoutRGB(c));
        }
    } else if (watched == line1_ && event->type() == QEvent::MouseMove) {
        textXY_->setText(QStringLiteral("     Line: %1").arg(lineWidth_));
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Right panel and bottom row ----

void Form1::Linewidth_MouseDown(int button)
{
    textXY_->setText(QStringLiteral("     Line: %1").arg(lineWidth_));
    if (button == 1)
        setLineWidth(lineWidth_ + 1);
    else if (button == 2)
        setLineWidth(lineWidth_ - 1);
}

void Form1::mseColor_MouseDown(QPoint at)
{
    const QImage palette = mseColor_->pixmap().toImage();
    if (!palette.rect().contains(at))
        return;
    const QColor colour(palette.pixel(at));
    // Four uses of one colour: the swatch and shape previews, the drawing pen, the starting colour
    // of the dialogs, and the colour of typed text and width sample.
    swatch_ = pen_ = dialogColour_ = sample_ = colour;
    shape1_->setStyleSheet(QStringLiteral("background:%1;").arg(swatch_.name()));
    // The width stays; the call redraws the sample in the new colour.
    setLineWidth(lineWidth_);
    if (text1_->isVisible()) {
        QPalette p = text1_->palette();
        p.setColor(QPalette::Text, sample_);
        text1_->setPalette(p);
        text1_->setFocus();
    }
}

void Form1::Image1_Click()
{
    // The dialog works on dialogColour_ itself, so whatever stands there afterwards is taken over.
    dialogs_.chooseColour(this, dialogColour_);
    swatch_ = pen_ = dialogColour_;
    shape1_->setStyleSheet(QStringLiteral("background:%1;").arg(swatch_.name()));
}

void Form1::cmdSize_Click()
{
    fileDialog_.folder = platform::Folders::suitePath(QStringLiteral("Database/Gallery"));
    fileDialog_.cancelError = false;
    mnuFileOpen_Click();
}

void Form1::Combo1_Click(int index)
{
    if (page_) {
        const PageAction action = pageActionFor(index, slider1_->value());
        if (action.tag.isEmpty())
            return;
        command3_->setText(action.caption);
        command3_->setProperty("Tag", action.tag);
        command3_->setToolTip(action.tooltip);
        if (action.disablesClose)
            cancelButton_->setEnabled(false);
        return;
    }
    // Choosing an item prepares the button and does nothing else; Command3_Click carries the
    // action out. An index without an action gives an empty tag and leaves the button as it was.
    const ActionButton action = actionFor(index, slider1_->value());
    if (action.tag.isEmpty())
        return;
    command3_->setText(action.caption);
    command3_->setProperty("Tag", action.tag);
    command3_->setToolTip(action.tooltip);
}

void Form1::Command3_Click()
{
    if (page_) {
        (void)pageAction();
        return;
    }
    // Tags for a file type ("JPG", "GIF", "IMG") end in the last branch, Save As, which reads the
    // tag again to propose the type.
    commitFloating();
    const QString tag = command3_->property("Tag").toString();
    if (tag == QLatin1String("PIC"))
        mnuSend_PIC_Click();
    else if (tag == QLatin1String("OBJ"))
        mnuSend_OBJ_Click();
    else if (tag == QLatin1String("BKG"))
        mnuSend_BKG_Click();
    else if (tag == QLatin1String("HTM"))
        mnuSend_HTM_Click();
    else
        mnuFileSaveAs_Click();
}

void Form1::CancelButton_Click()
{
    // The page-bound build's Close button replaces the page's picture instead.
    if (page_)
        return pageReplace();
    close();
}

void Form1::Command941_Click()
{
    mnuLink_->exec(QCursor::pos());
    QCoreApplication::processEvents();
    // Bound to a page, each link item shows the box itself.
    if (!page_)
        text3_->show();
    text3_->setFocus();
}

void Form1::mnuZoonin_Click()
{
    (void)platform::Launcher(programFolder_).start(QStringLiteral("Zoom"));
}

// ---- JPEG quality slider ----

void Form1::Slider1_Change(int value)
{
    // The preview is a view of the picture, never stored in it: only the
    // newest setting matters, and a preview still being made for an earlier one
    // is dropped.
    jpegPass_.cancel();
    // The old look goes before anything else, as the early returns below must leave a canvas that
    // shows the picture itself.
    preview_ = QImage();
    previewPieces_.clear();
    jpegShown_ = QRegion();
    const platform::FileWriter::OwnName jpeg = tempPath(QStringLiteral("default.jpg"));
    // At 100 no JPEG is made: the canvas shows the picture itself.
    const bool itself = value >= slider1_->maximum();
    // Moving the slider also turns the action button into "save as JPEG" at that quality, in place
    // of what was chosen in the list.
    if (page_) {
        const PageAction action = pageSliderAction(value);
        command3_->setText(action.caption);
        command3_->setProperty("Tag", action.tag);
        command3_->setToolTip(action.tooltip);
    } else {
        command3_->setText(QStringLiteral("Save as JPG Picture quality %1%").arg(value));
        command3_->setProperty("Tag", QStringLiteral("JPG"));
        command3_->setToolTip(QStringLiteral("Save picture to project path as JPG Picture"));
    }
    slider1_->setToolTip(QStringLiteral("JPEG Compress Qality %1 %").arg(value));
    picture1_->update();
    if (itself)
        return;
    // A picture the JPEG file cannot hold is refused before any work.
    if (const QString refused = mIntelJPEGLibrary::refusalMessage(canvas_.size(), jpeg.path()); !refused.isEmpty()) {
        platform::showMessage(this, host_.programTitle(), refused, platform::MsgButtons::Ok,
                              platform::MsgIcon::Warning);
        return;
    }
    // The whole look (and the file) is made behind; the part on screen is made
    // by the next paint.
    jpegPass_.start(canvas_.working(), value, jpeg);
}

void Form1::showJpegPreview(const QRect& area)
{
    // What is in view, lies inside the picture and has not been made yet. After scrolling down by
    // 50 rows only the new strip of 50 is left.
    const QRegion missing = QRegion(area & QRect(QPoint(0, 0), canvas_.size())) - jpegShown_;
    if (missing.isEmpty())
        return;
    const QRect part = missing.boundingRect();
    const QImage look = mIntelJPEGLibrary::jpegLook(jpegPass_.source(), part, jpegPass_.quality());
    // A look of another size could not be laid over its place, so none is added and the picture
    // itself shows there.
    if (look.size() != part.size())
        return;
    previewPieces_.append({part.topLeft(), look});
    jpegShown_ += part;
}

void Form1::takeJpegPreview()
{
    // Both the pass's signal and jpegPreview come here. Whichever is second finds no active pass
    // and changes nothing.
    if (!jpegPass_.active())
        return;
    JpegPass::Result result = jpegPass_.take();
    // The pieces stood in for the whole look; with that here, or failed, they are dropped.
    previewPieces_.clear();
    jpegShown_ = QRegion();
    picture1_->update();
    if (result.picture.isNull()) {
        // The file could not be written: the canvas shows the picture, and why.
        if (!result.message.isEmpty())
            platform::showMessage(this, host_.programTitle(), result.message, platform::MsgButtons::Ok,
                                  platform::MsgIcon::Warning);
        return;
    }
    preview_ = result.picture;
}

// ---- Files ----

void Form1::showSavingError(const QString& title, const QString& text)
{
    showInfo(title, text);
}

void Form1::mnuFileNew_Click()
{
    text3_->hide();
    text3_->clear();
    // Five pixels smaller than the viewport each way: 400 by 300 gives a picture of 395 by 295.
    // qMax keeps the size valid in a very small window.
    QImage blank = EditorCanvas::blank(qMax(1, picture3_->width() - 5), qMax(1, picture3_->height() - 5));
    if (blank.isNull())
        blank = EditorCanvas::blank(728, 482);
    enterPicture(blank, windowTitle(), true);
}

void Form1::mnuFileOpen_Click()
{
    ResetTool();
    fileDialog_.filter = kOpenFilter;
    // The dialog works on a copy, so a cancelled one leaves the remembered folder and filter
    // alone.
    FileDialogSettings settings = fileDialog_;
    if (!dialogs_.openFile(this, settings) || settings.fileName.isEmpty())
        return;
    fileDialog_ = settings;
    const QString path = settings.fileName;
    QString why;
    int frames = 1;
    const FileRead read = readFile(path, &why, &frames);
    if (read.picture.isNull()) {
        showInfo(host_.programTitle(), unreadableMessage(path, why));
        return;
    }
    // The link belonged to the former picture. It is cleared only once the new one has been read,
    // so a failed opening loses nothing.
    text3_->hide();
    text3_->clear();
    enterPicture(read.picture, path, false, read);
    fileFrames_ = frames;
}

void Form1::mnuFileEdit_Click()
{
    fileDialog_.folder = page_ ? folderOf(page_->pagePath()) : folderOf(windowTitle());
    mnuFileOpen_Click();
}

// Writes in place when the picture came from a ".bmp" file; a new picture or another type goes to
// Save As. Floating parts are put down first, so both ways save what the user sees.
void Form1::mnuFileSave_Click()
{
    commitFloating();
    if (newPicture_ || !saveWritesInPlace(windowTitle()))
        return mnuFileSaveAs_Click();
    // Filled by the question below and handed to the writer, so that the file replaced is the one
    // the user agreed to.
    platform::FileIdentity agreed;
    if (!platform::mayOverwrite(this, host_.programTitle(), fileIdentity_, windowTitle(), false, &agreed)
        || !mayDropFrames())
        return;
    QString reason;
    if (!canvas_.saveWorking(platform::FileWriter::UsersName(windowTitle(), agreed), &reason))
        return showWriteFailure(kSavingTitle, windowTitle(), reason);
    recordSave(windowTitle());
    // A bitmap holds the working picture without loss: it becomes the stored
    // picture as reading the file back would make it, without the reading (and
    // without a copy or an undo step when the two are alike).
    canvas_.commitIfChanged();
    make_default_Image();
}

bool Form1::saveAsJpeg(QString& path, const platform::FileIdentity& agreed)
{
    imaging::cDIBSection section;
    section.CreateFromPicture(canvas_.stored());
    // The type is added or changed here, and the caller's path changes with it, so messages name
    // the file really meant.
    path = pathWithType(path, QStringLiteral("jpg"));
    QString message;
    if (!mIntelJPEGLibrary::WriteJpegFile(section, platform::FileWriter::UsersName(path, agreed), jpegQuality_, &message)) {
        // One box: the writer's message names the file and the reason.
        platform::showMessage(this, host_.programTitle(),
                              message.isEmpty() ? QStringLiteral("FAILT TO SAVE JPEG ") + path : message,
                              platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return false;
    }
    // JPEG loses detail, so the file is read back: the canvas then shows what was saved, not the
    // picture before compression.
    canvas_.loadStored(path);
    canvas_.commit();
    setWindowTitle(path);
    recordSave(path);
    return true;
}

bool Form1::saveAsGif(QString& path, const platform::FileIdentity& agreed, QString* reason)
{
    path = pathWithType(path, QStringLiteral("gif"));
    imaging::GIF writer;
    const QImage& picture = canvas_.stored();
    // The null test must come first: pixel(0, 0) needs a picture to read from.
    if (picture.isNull() || !writer.SaveGIF(picture, platform::FileWriter::UsersName(path, agreed), true, picture.pixel(0, 0))) {
        if (reason)
            *reason = picture.isNull() ? QStringLiteral("there is no picture to write.") : writer.errorString();
        return false;
    }
    canvas_.loadStored(path);
    canvas_.commit();
    setWindowTitle(path);
    recordSave(path);
    return true;
}

void Form1::mnuFileSaveAs_Click()
{
    commitFloating();
    if (page_)
        return pageSaveAs();
    // The JPEG is written from the picture at the slider's quality.
    jpegQuality_ = slider1_->value();
    // Everything that reads the slider has to come before this point, because make_default_Image
    // moves it to 100. The quality for saveAsJpeg was noted for that reason.
    canvas_.commitIfChanged();
    make_default_Image();
    FileDialogSettings settings = fileDialog_;
    settings.cancelError = true;
    settings.folder = folderOf(windowTitle());
    settings.filter = kSaveAsFilter;
    const SaveAsProposal proposal = saveAsProposal(windowTitle(), command3_->property("Tag").toString());
    settings.fileName = proposal.path;
    settings.filterIndex = proposal.filterIndex;
    settings.flags = 7;
    const bool chosen = dialogs_.saveFile(this, settings);
    // Kept even after a cancel, unlike in mnuFileOpen_Click, so folder and filter carry over to
    // the next dialog.
    fileDialog_ = settings;
    if (!chosen || settings.fileName.isEmpty())
        return;
    QString path = settings.fileName;
    platform::FileIdentity agreed;
    // Permission is asked before the first byte is written, and a refusal leaves file and picture
    // as they are.
    if (!mayWriteChosen(settings.fileName, settings.filterIndex, &agreed) || !mayDropFrames())
        return;
    bool ok = false;
    QString reason;
    if (settings.filterIndex == 1) {
        ok = saveAsJpeg(path, agreed);
        make_default_Image();
        // saveAsJpeg has shown its own message, so the general one at the end is skipped.
        if (!ok)
            return;
    } else if (settings.filterIndex == 2) {
        ok = saveAsGif(path, agreed, &reason);
        make_default_Image();
    } else {
        path = pathWithType(path, QStringLiteral("bmp"));
        ok = canvas_.saveWorking(platform::FileWriter::UsersName(path, agreed), &reason);
        if (ok) {
            canvas_.commitIfChanged(); // the bitmap holds the working picture without loss
            make_default_Image();
            setWindowTitle(path);
            recordSave(path);
        }
    }
    setSliderValue(100);
    // Only a save that worked gives the picture a file of its own; after a failure Save still
    // leads to this dialog.
    if (ok)
        newPicture_ = false;
    else
        showWriteFailure(kSavingTitle, path, reason);
}

bool Form1::mayWriteChosen(const QString& chosen, int filterIndex, platform::FileIdentity* agreed)
{
    // Must build the name just as the savers do, or the question would be about another file than
    // the one written. "cat" with filter 1 is asked about as "cat.jpg".
    const QString written = pathWithType(chosen, filterIndex == 1   ? QStringLiteral("jpg")
                                                 : filterIndex == 2 ? QStringLiteral("gif")
                                                                    : QStringLiteral("bmp"));
    // The dialog asked about the name it showed: a name given the filter's type since
    // is asked about again, and the picture's own file, changed by another program
    // since it was read or saved here, is not written over unasked.
    platform::FileIdentity asChosen;
    return platform::mayReplaceChangedName(this, host_.programTitle(), chosen, written, &asChosen)
           && platform::mayOverwrite(this, host_.programTitle(), fileIdentity_, written, true, agreed);
}

void Form1::showWriteFailure(const QString& title, const QString& path, const QString& reason)
{
    showSavingError(title, reason.isEmpty() ? QStringLiteral("The picture cannot be written to %1.").arg(path)
                                            : QStringLiteral("The picture cannot be written to %1: %2").arg(path, reason));
}

void Form1::mnuFileGallery_Click()
{
    commitFloating();
    const QString folder = platform::Folders::suitePath(QStringLiteral("Database/Gallery/"));
    FileDialogSettings settings = fileDialog_;
    if (!page_)
        settings.folder = folder;
    // Proposes the present file name inside the gallery folder, whatever folder the picture came
    // from.
    settings.fileName = folder + fileNameOf(windowTitle());
    settings.cancelError = true;
    settings.filter = kGalleryFilter;
    const bool chosen = dialogs_.saveFile(this, settings);
    fileDialog_ = settings;
    if (!chosen || settings.fileName.isEmpty())
        return;
    const QString path = settings.fileName;
    // Only the file as the user chose it is replaced (the picture's own, changed by
    // another program since it was read or saved here, is asked about first).
    platform::FileIdentity chosenFile;
    if (!platform::mayOverwrite(this, host_.programTitle(), fileIdentity_, path, true, &chosenFile) || !mayDropFrames())
        return;
    QString reason;
    if (!canvas_.saveWorking(platform::FileWriter::UsersName(path, chosenFile), &reason))
        return showWriteFailure(QStringLiteral("Quarn Web Edit: Saving.."), path, reason);
    canvas_.loadStored(path);
    canvas_.commit();
    // From now on the gallery file is the current picture, and a later Save goes there.
    setWindowTitle(path);
    recordSave(path);
    newPicture_ = false;
    Form_Resize();
    make_default_Image();
}

void Form1::mnuFilePreview_Click()
{
    const platform::FileWriter::OwnName page = tempPath(QStringLiteral("Preview.html"));
    QCoreApplication::processEvents();
    // A name of the editor's own: never written through a link or into another file there.
    if (!platform::FileWriter::save(page, previewPage(windowTitle())).ok())
        return showInfo(QStringLiteral(" : Source v1.04"), QStringLiteral("The page %1 cannot be written.").arg(page.path()));
    // The page points at the file named in the title, so the browser shows the picture as it is on
    // disk.
    host_.openBrowserWindow(page.path(), windowTitle());
}

void Form1::mnuFilePrint_Click()
{
    QPrinter printer;
    if (!printer.isValid())
        return;
    // Floating parts are put down only once a printer is known to exist; without one the command
    // changes nothing.
    commitFloating();
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    painter.drawImage(0, 0, canvas_.stored());
    painter.end();
}

void Form1::mnuFileExit_Click()
{
    close();
}

// ---- Undo ----

void Form1::mnuEditUndo_Click()
{
    // What floats (a paste, text typed in its box) is not in the picture yet: Undo
    // takes it away alone, and the canvas is as it was before it.
    if (takeAwayFloating())
        return;
    undoStep();
}

bool Form1::takeAwayFloating()
{
    // An open but empty text box does not count: there is nothing to take away, and undoStep
    // closes the box itself.
    const bool pasted = selection_.floating && picCopy_->isVisible();
    const bool typed = text1_->isVisible() && !text1_->text().isEmpty();
    if (!pasted && !typed)
        return false;
    // Read now because mnupopUndo_Click leads to hideSelection, which clears the flag.
    const bool grew = pasteGrewCanvas_;
    if (pasted)
        mnupopUndo_Click();
    text1_->hide();
    text1_->clear();
    // The canvas grown to take the paste was part of the paste.
    if (pasted && grew)
        undoStep();
    make_default_Image();
    return true;
}

// Goes back by one change. When the undo list has no earlier picture left, the one the window
// started with is restored. Floating boxes are hidden, not put down, or they would land in the
// picture just fetched.
void Form1::undoStep()
{
    const auto backup = undo_.undoStep();
    hideSelection();
    text1_->hide();
    if (!backup)
        RestoreDefaultImage();
    else
        loadAndCommit(undoPath(*backup));
    textXY_->setToolTip(QStringLiteral("undo: %1").arg(undo_.counter()));
    make_default_Image();
}

void Form1::undoSub_Click(int index)
{
    undo_.setMark(QStringLiteral("3"));
    const auto backup = undo_.entryBackup(index);
    // An entry without a picture does nothing, and what floats stays. Entry 0 has no backup of its
    // own and is let through to "Undo all".
    if (index != 0 && !backup)
        return;
    // What floats is not in the picture the list goes back to.
    command4_->hide();
    hideSelection();
    text1_->hide();
    text1_->clear();
    if (index == 0)
        return RestoreDefaultImage();
    loadAndCommit(undoPath(*backup));
    picture3_->setToolTip(QStringLiteral("Undo: %1").arg(undo_.counter()));
}

void Form1::mnuEditGhost_Click()
{
    // The entries must be named and made visible before the menu pops up, so the update stands
    // between the two calls.
    undo_.showGhostEntries();
    updateUndoMenu();
    undoStuck_->popup(QCursor::pos());
}

// ---- Selection and clipboard ----

void Form1::hideSelection()
{
    // Takes the box off the canvas without drawing anything. Its place and placement text stay in
    // selection_, and CommitSelection still reads them after this call.
    picCopy_->hide();
    onfly3Shown_ = false;
    selection_.floating = false;
    pasteGrewCanvas_ = false;
    picture1_->update();
}

void Form1::placeStamp()
{
    // Five pixels inside the selection's corner. PicCopy_MouseMove uses the same offset to carry
    // the stamp along.
    command4_->move(selection_.box.left() + 5, selection_.box.top() + 5);
    command4_->show();
    command4_->raise();
}

void Form1::setModeChecks(SelectionState::Mode mode)
{
    selection_.mode = mode;
    mnupopMove_->setChecked(mode == SelectionState::Mode::Move);
    mnupopCopy_->setChecked(mode == SelectionState::Mode::Copy);
    mnupopCromp_->setChecked(mode == SelectionState::Mode::CropArmed);
}

void Form1::PicCopy_MouseDown(int button, QPoint at)
{
    if (button == 2) {
        mnupop_->exec(picCopy_->mapToGlobal(at));
        return;
    }
    // The point inside the box where it was taken hold of; the drag keeps this point under the
    // pointer.
    grab_ = at;
}

void Form1::PicCopy_MouseMove(Qt::MouseButtons buttons, QPoint at)
{
    picture1_->setCursor(Qt::ArrowCursor);
    textXY_->setText(readoutXY(at));
    if (!(buttons & Qt::LeftButton))
        return;
    picture1_->setToolTip(QStringLiteral("Select ON"));
    selection_.placement = QStringLiteral("Select ON");
    // The hole left by a lifted selection is painted into the working image while dragging. It
    // reaches the stored picture only with the next commit.
    if (selection_.repaintsLiftArea(windowTitle())) {
        QPainter painter(&canvas_.working());
        painter.drawImage(selection_.liftArea.topLeft(), liftPicture_);
    }
    // Positions count from the box, which moves too, so the difference is just the step still
    // missing. Held at (5, 5) with the pointer at (12, 6), the box moves by (7, 1), and the
    // pointer is over (5, 5) again.
    selection_.box.translate(at - grab_);
    onfly3_.translate(at - grab_);
    picCopy_->move(selection_.box.topLeft());
    command4_->move(selection_.box.left() + 5, selection_.box.top() + 5);
    picture1_->update();
}

void Form1::PicCopy_MouseUp()
{
    command4_->setToolTip(
        QStringLiteral("Paste area %1 X %2").arg(selection_.box.width()).arg(selection_.box.height()));
    // Sets the stamp back to putting down a copy, in case startTool had left it on "CROP".
    command4_->setProperty("Tag", QStringLiteral("COPY"));
    placeStamp();
}

void Form1::CommitSelection()
{
    // Asked while the selection still floats, since hideSelection on the next line clears that
    // flag.
    const bool paints = selection_.commitPaints();
    hideSelection();
    command4_->hide();
    if (selection_.box.isEmpty())
        return;
    // A selection that was drawn but not moved has no such placement. It is still part of the
    // picture, so hiding its box is enough.
    if (selection_.placement != QLatin1String("Select ON"))
        return;
    selection_.placement.clear();
    picture1_->setToolTip(QString());
    if (!paints)
        return;
    QPainter painter(&canvas_.working());
    painter.drawImage(selection_.box.topLeft(), selectionPicture_);
    painter.end();
    // Put down, the selection is a change of its own, to be undone alone.
    strokeCommit();
}

void Form1::Command4_MouseDown(int button)
{
    // The right button just dismisses the stamp; the selection stays as it is.
    if (button == 2) {
        command4_->hide();
        return;
    }
    // The stamp has two jobs. Tagged "CROP" by startTool, it fetches the picture an outside tool
    // has left; otherwise it puts a copy of the selection down at its present place.
    if (command4_->property("Tag").toString() == QLatin1String("CROP")) {
        // The tool puts its result on the clipboard and into the hand-over file; the
        // clipboard may have ended with the tool, the file is always there.
        QImage picture;
        if (pictureFromClipboard(&picture)) {
            canvas_.setStoredPicture(picture);
        } else {
            picture = EditorCanvas::readPicture(tempPath(QStringLiteral("default.bmp")).path());
            if (!picture.isNull())
                canvas_.setStoredPicture(picture);
        }
    } else if (selection_.placement == QLatin1String("Select ON")) {
        selection_.placement = QStringLiteral("Copy ON");
        picture1_->setToolTip(QStringLiteral("Copy ON"));
        QPainter painter(&canvas_.working());
        painter.drawImage(selection_.box.topLeft(), selectionPicture_);
    }
    canvas_.commit();
    command4_->hide();
    hideSelection();
}

// When it gives false, why tells the cases apart: empty if the clipboard holds no picture, filled
// if it holds one that could not be read.
bool Form1::pictureFromClipboard(QImage* picture, QString* why) const
{
    return offeredPicture(QGuiApplication::clipboard()->mimeData(), picture, why);
}

bool Form1::offeredPicture(const QMimeData* data, QImage* picture, QString* why)
{
    // Read as every program of the suite reads what another program offers: the
    // toolkit's reader gives nothing for a picture beyond a memory limit of its own.
    QString reason;
    const QImage offered = imaging::offeredPicture(data, &reason);
    if (why)
        *why = reason;
    // On this path the caller's picture stays untouched.
    if (offered.isNull())
        return false;
    *picture = flatOnWhite(offered);
    if (picture->isNull() && why)
        *why = imaging::notEnoughMemory(offered.size());
    return !picture->isNull();
}

void Form1::putOnClipboard(const QImage& picture)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(picture);
}

void Form1::mnuEditCopy_Click()
{
    // A selection is copied as it floats; else typed text goes into the picture
    // as shown, and the picture is copied.
    if (!picCopy_->isVisible())
        commitFloating();
    setModeChecks(SelectionState::Mode::Copy);
    // Dragging may have painted into the working image already; the commit brings that into the
    // stored picture, which is what goes to the clipboard when nothing is selected.
    strokeCommit();
    putOnClipboard(picCopy_->isVisible() ? selectionPicture_ : canvas_.stored());
}

void Form1::mnuEditCut_Click()
{
    if (!picCopy_->isVisible())
        return;
    // Copy has to run while the box is visible. Once mnupopUndo_Click has hidden it, a copy would
    // take the whole picture.
    mnuEditCopy_Click();
    mnupopUndo_Click();
}

void Form1::Picture1_OLEDragDrop(const QImage& dropped)
{
    // A drop without a picture acts as Paste. Drops that hold an unreadable picture are stopped in
    // the overload below and do not get here.
    if (dropped.isNull())
        return mnuEditPaste_Click();
    pasteImage(dropped);
}

void Form1::Picture1_OLEDragDrop(const QMimeData* data)
{
    // A picture dropped that cannot be read is said; the clipboard's picture is
    // not pasted in its place.
    QImage picture;
    QString why;
    if (!offeredPicture(data, &picture, &why) && !why.isEmpty())
        return showInfo(host_.programTitle(), QStringLiteral("The picture dropped cannot be read: %1").arg(why));
    Picture1_OLEDragDrop(picture);
}

void Form1::mnuEditPaste_Click()
{
    QImage picture;
    QString why;
    if (!pictureFromClipboard(&picture, &why)) {
        // Silent when the clipboard just has no picture; a message appears only for one that
        // failed to be read.
        if (!why.isEmpty())
            showInfo(host_.programTitle(), QStringLiteral("The picture on the clipboard cannot be read: %1").arg(why));
        setModeChecks(SelectionState::Mode::Copy);
        hideSelection();
        Form_Resize();
        return;
    }
    pasteImage(picture);
}

void Form1::pasteImage(const QImage& picture)
{
    // A paste floating before this one is put down where the user sees it.
    if (selection_.floating && picCopy_->isVisible())
        CommitSelection();
    setModeChecks(SelectionState::Mode::Copy);
    hideSelection();
    selectionPicture_ = flatOnWhite(picture);
    // Marks the paste as moved from the start, so that CommitSelection draws it even if the user
    // never drags it.
    selection_.placement = QStringLiteral("Select ON");
    picture1_->setToolTip(QStringLiteral("Select ON"));
    command4_->setProperty("Tag", QStringLiteral("COPY"));
    const QSize size = selectionPicture_.size();
    if (size.width() > canvas_.size().width() || size.height() > canvas_.size().height()) {
        const auto answer = platform::showMessage(this, QStringLiteral("Resize"), QStringLiteral("Do resize this picture ?"),
                                                  platform::MsgButtons::OkCancel, platform::MsgIcon::Question);
        if (answer == platform::MsgAnswer::Ok) {
            // Each side grows only as far as needed: a canvas of 400 by 300 and a paste of 200 by
            // 500 give 400 by 500. If the user declines, the paste still floats, and what lies
            // beyond the canvas is lost when it is put down.
            const QSize grown = canvas_.size().expandedTo(size);
            QImage larger = EditorCanvas::blank(grown.width(), grown.height());
            if (larger.isNull()) {
                showInfo(host_.programTitle(), QStringLiteral("The picture is too large."));
            } else {
                QPainter painter(&larger);
                painter.drawImage(0, 0, canvas_.working());
                painter.end();
                canvas_.working() = larger;
                canvas_.commit();
                // Growing was committed as a change of its own. The flag lets takeAwayFloating
                // undo it together with the paste. It must be set after the hideSelection call
                // above, which clears it.
                pasteGrewCanvas_ = true;
            }
        }
    }
    // Places the paste in the part of the canvas now in view; a bar that is not shown counts as 0.
    const QPoint scroll(hScroll1_->isVisible() ? hScroll1_->value() : 0,
                        vScroll1_->isVisible() ? vScroll1_->value() : 0);
    selection_.box = QRect(scroll + QPoint(2, 2), size);
    selection_.floating = true;
    // Two pixels of room on each side: at scroll (40, 0) a paste of 100 by 50 lies at (42, 2) and
    // its frame is 104 by 54 from (40, 0).
    onfly3_ = QRect(scroll, size + QSize(4, 4));
    onfly3Shown_ = true;
    picCopy_->setGeometry(selection_.box);
    picCopy_->show();
    picCopy_->update();
    placeStamp();
    Form_Resize();
}

void Form1::mnupopMove_Click()
{
    setModeChecks(SelectionState::Mode::Move);
    picCopy_->setToolTip(QStringLiteral("Move me"));
}

void Form1::mnupopCopy_Click()
{
    setModeChecks(SelectionState::Mode::Copy);
    picCopy_->setToolTip(QStringLiteral("Copy me"));
}

void Form1::mnupopOLE_Click()
{
    setModeChecks(SelectionState::Mode::Copy);
    if (!picCopy_->isVisible())
        return;
    picCopy_->setToolTip(QStringLiteral("Drag me to your document"));
    mnuEditCopy_Click();
}

void Form1::mnupopClear_Click()
{
    setModeChecks(SelectionState::Mode::Move);
    if (!picCopy_->isVisible())
        return;
    hideSelection();
    // The area is whitened only if the title is still the one noted when the selection was lifted.
    if (selection_.liftMark == windowTitle()) {
        QPainter painter(&canvas_.working());
        painter.drawImage(selection_.liftArea.topLeft(), liftPicture_);
    }
    make_default_Image();
    picture1_->update();
}

void Form1::mnupopUndo_Click()
{
    command4_->hide();
    // The lift picture was white; replaced by the selection itself, painting the lift area puts
    // the lifted part back where it was.
    liftPicture_ = selectionPicture_;
    selection_.liftArea.setSize(selectionPicture_.size());
    hideSelection();
    if (selection_.repaintsLiftArea(windowTitle())) {
        QPainter painter(&canvas_.working());
        painter.drawImage(selection_.liftArea.topLeft(), liftPicture_);
    }
    picture1_->update();
}

void Form1::mnuEditCromp_Click()
{
    // Without a selection the command only arms itself; Picture1_MouseUp calls it again once a box
    // has been drawn.
    if (!picCopy_->isVisible()) {
        setModeChecks(SelectionState::Mode::CropArmed);
        picCopy_->setToolTip(QStringLiteral("Crop mode"));
        return;
    }
    putOnClipboard(selectionPicture_);
    hideSelection();
    canvas_.setStoredPicture(selectionPicture_);
    canvas_.commit();
    // Leaves the armed state, or the next selection would crop the picture at once.
    setModeChecks(SelectionState::Mode::Move);
    updateScrollBars();
}

void Form1::mnuEditResize_Click()
{
    // The picture copied and resized is the one shown, a paste or text floating on it included.
    commitFloating();
    hideSelection();
    // The picture is not scaled: it is cut at the right and bottom where it is larger than the
    // viewport less six pixels, and gets a white margin where it is smaller.
    const QImage box = EditorCanvas::blank(qMax(1, picture3_->width() - 6), qMax(1, picture3_->height() - 6));
    if (box.isNull())
        return;
    QImage sized = box;
    QPainter painter(&sized);
    painter.drawImage(0, 0, canvas_.stored());
    painter.end();
    putOnClipboard(sized);
    canvas_.setStoredPicture(sized);
    canvas_.commit();
    updateScrollBars();
    make_default_Image();
}

void Form1::mnuEditResize2_Click()
{
    ResetTool();
    // Made on first use and then shown again each time, so at most one such window belongs to the
    // editor.
    if (!resize_)
        resize_ = new frmResize(*this);
    resize_->show();
    resize_->raise();
    resize_->activateWindow();
}

// Gives the picture a new size, scaled to fit when stretch is set, else cut or filled up with
// white at the right and bottom. On false the user has been told that no such picture can be made,
// and the size is unchanged.
bool Form1::applyPaperSize(QSize size, bool stretch)
{
    commitFloating();
    QImage picture = EditorCanvas::blank(size.width(), size.height());
    if (picture.isNull()) {
        showInfo(host_.programTitle(),
                 QStringLiteral("A picture of %1 x %2 pixels cannot be made.").arg(size.width()).arg(size.height()));
        return false;
    }
    QPainter painter(&picture);
    if (stretch)
        painter.drawImage(picture.rect(), canvas_.stored());
    else
        painter.drawImage(0, 0, canvas_.stored());
    painter.end();
    if (!stretch) {
        hideSelection();
        putOnClipboard(picture);
    }
    canvas_.setStoredPicture(picture);
    canvas_.commit();
    updateScrollBars();
    return true;
}

void Form1::mnuEditFont_Click()
{
    QFont font = text1_->font();
    QColor colour = dialogColour_;
    dialogs_.chooseFont(this, font, colour);
    // A font without a family or a size in points would leave the text box unusable, so the former
    // one is kept.
    if (!font.family().isEmpty() && font.pointSizeF() > 0) {
        QFont applied = font;
        applied.setUnderline(text1_->font().underline());
        text1_->setFont(applied);
        // The box takes the height of a line in the new font; its width stays.
        text1_->resize(text1_->width(), text1_->sizeHint().height());
    }
    dialogColour_ = colour;
    sample_ = colour;
    QPalette p = text1_->palette();
    p.setColor(QPalette::Text, sample_);
    text1_->setPalette(p);
    // Same width again, to redraw the sample in the chosen colour.
    setLineWidth(lineWidth_);
}

// ---- Links and hand-over ----

void Form1::mnuLinkPrefix(const QString& prefix)
{
    text3_->show();
    text3_->setText(prefix);
    text3_->setFocus();
    // The cursor stands behind the prefix, ready for the rest of the address.
    text3_->setCursorPosition(int(prefix.size()));
}

void Form1::mnuLinkFile_Click()
{
    if (page_)
        return pageLinkFile();
    FileDialogSettings settings = fileDialog_;
    settings.cancelError = true;
    settings.flags = 8;
    settings.folder = folderOf(windowTitle());
    settings.filter = QStringLiteral("Internet Files(*.*}");
    const bool chosen = dialogs_.openFile(this, settings);
    fileDialog_ = settings;
    if (!chosen || settings.fileName.isEmpty())
        return;
    text3_->show();
    text3_->setText(settings.fileName);
    text3_->setFocus();
}

void Form1::mnuSend_PIC_Click()
{
    if (QString temp; !handOverToSend(temp))
        return;
    canvas_.commit();
    // The target depends on what is in front in the host: a document takes the picture itself, a
    // browser or nothing at all gets the preview page, and a popup gets nothing.
    switch (host_.activeChild()) {
    case PictureHost::ActiveChild::None:
    case PictureHost::ActiveChild::Browser:
        mnuFilePreview_Click();
        break;
    case PictureHost::ActiveChild::Document:
        host_.pasteIntoDocument(canvas_.stored());
        break;
    case PictureHost::ActiveChild::Popup:
        break;
    }
}

void Form1::mnuSend_OBJ_Click()
{
    // A hand-over that could not be written is said, and nothing is handed over: a
    // file left there from before is not this picture.
    QString temp;
    if (!handOverToSend(temp))
        return;
    canvas_.commit();
    switch (host_.activeChild()) {
    case PictureHost::ActiveChild::None:
    case PictureHost::ActiveChild::Browser:
        mnuFilePreview_Click();
        break;
    case PictureHost::ActiveChild::Document:
        // Looked at once more, because the document is given a file name here and not just the
        // picture.
        if (QFileInfo::exists(temp))
            host_.embedIntoDocument(temp, canvas_.stored());
        break;
    case PictureHost::ActiveChild::Popup:
        break;
    }
}

void Form1::mnuSend_BKG_Click()
{
    commitFloating();
    setSliderValue(100);
    QCoreApplication::processEvents();
    // The background's file first: one that could not be written is said, and no
    // background is set or recorded to be read from it.
    const platform::FileWriter::OwnName temp = tempPath(QStringLiteral("Background.bmp"));
    if (QString reason; !canvas_.saveHandOver(temp, &reason)) {
        showWriteFailure(host_.programTitle(), temp.path(), reason);
        return;
    }
    host_.setBackground(canvas_.stored());
    platform::SettingsStore store = platform::SettingsStore::user();
    store.setValue(settingsApp(), kSection, QStringLiteral("SetBackground"), QStringLiteral("BACKGROUND"));
}

void Form1::mnuSend_HTM_Click()
{
    FileDialogSettings settings = fileDialog_;
    settings.cancelError = true;
    settings.folder = folderOf(windowTitle());
    settings.filter = QStringLiteral("Web Page (*.html)|*.htm*");
    settings.flags = 7;
    settings.fileName = platform::PathText::changeExtension(windowTitle(), QStringLiteral("html"));
    const bool chosen = dialogs_.saveFile(this, settings);
    fileDialog_ = settings;
    if (!chosen || settings.fileName.isEmpty())
        return;
    // The name may have been typed without or with another extension, so the page's real name is
    // settled first and the question below is about that one.
    const QString page = platform::PathText::changeExtension(settings.fileName, QStringLiteral("html"));
    // Only the file as the user chose it is replaced.
    platform::FileIdentity chosenFile;
    if (!platform::mayReplaceChangedName(this, host_.programTitle(), settings.fileName, page, &chosenFile))
        return;
    // Writes the page alone. It refers to the picture by the path in the title, and takes link and
    // border from the text boxes of the bottom row.
    if (const platform::WriteResult written = platform::FileWriter::save(
            platform::FileWriter::UsersName(page, chosenFile), webPage(windowTitle(), text3_->text(), text2_->text()));
        !written)
        return showSavingError(kSavingTitle, written.message());
    host_.openBrowserWindow(page, windowTitle());
}

void Form1::mnuSendClip_Click()
{
    mnuEditCopy_Click();
}

void Form1::mnuSendPaint_Click()
{
    commitFloating();
    const QString path = platform::Folders::suitePath(QStringLiteral("Temp.bmp"));
    if (QString reason; !canvas_.saveHandOver(platform::FileWriter::OwnName(path), &reason))
        return showWriteFailure(host_.programTitle(), path, reason);
    // Uses KolourPaint when it is installed, else the program the desktop has set for bitmaps.
    const QString paint = QStandardPaths::findExecutable(QStringLiteral("kolourpaint"));
    (void)(paint.isEmpty() ? platform::openWithDesktop(path) : platform::Launcher(QString()).start(paint, {path}));
}

void Form1::mnuSendWord_Click()
{
    commitFloating();
    const platform::OfficeSuite office;
    // With an office suite at hand the picture goes into a small document of its own. If there is
    // none, or writing or starting fails, the code runs on to the end and leaves the picture on
    // the clipboard.
    if (office.available()) {
        // A new document from a flat text document that holds the picture.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        canvas_.stored().save(&buffer, "PNG");
        // Pixels are turned into points at 96 dpi, 0.75 each: 400 pixels become 300 pt.
        const QSize size = canvas_.stored().size();
        const QByteArray document =
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                       "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                       "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                       "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
                       "<office:body><office:text><text:p><draw:frame text:anchor-type=\"as-char\" svg:width=\"") +
            QByteArray::number(size.width() * 0.75) + "pt\" svg:height=\"" + QByteArray::number(size.height() * 0.75) +
            "pt\"><draw:image><office:binary-data>" + png.toBase64() +
            "</office:binary-data></draw:image></draw:frame></text:p></office:text></office:body></office:document>\n";
        const platform::FileWriter::OwnName path = tempPath(QStringLiteral("Picture.fodt"));
        if (platform::FileWriter::save(path, document).ok() &&
            platform::Launcher(QString()).start(office.program(), {QStringLiteral("-n"), path.path()}))
            return;
    }
    putOnClipboard(canvas_.stored());
}

void Form1::startTool(const QString& program)
{
    ResetTool();
    commitFloating();
    // The tool reads the picture from the hand-over file: one that was not written is
    // said, and the tool is not started on an old one.
    const platform::FileWriter::OwnName handOver = tempPath(QStringLiteral("default.bmp"));
    if (QString reason; !canvas_.saveHandOver(handOver, &reason))
        return showWriteFailure(host_.programTitle(), handOver.path(), reason);
    // The file now holds this window's picture, so the unreadable one that was being kept is no
    // longer there to protect, and closing may write again.
    handOverKept_ = QImage();
    QCoreApplication::processEvents();
    const platform::LaunchResult started = platform::Launcher(programFolder_).start(program);
    if (!started) {
        showInfo(host_.programTitle(), QStringLiteral("Module Not Connected !!! "));
        return;
    }
    // Only once the tool has started does the stamp appear. Pressing it runs the "CROP" branch of
    // Command4_MouseDown, which fetches the tool's result; starting does not wait for the tool to
    // end.
    command4_->setProperty("Tag", QStringLiteral("CROP"));
    command4_->show();
    command4_->raise();
}

void Form1::mnuToolsFilters_Click()
{
    startTool(QStringLiteral("Siftane"));
}

void Form1::mnuTools3D_Click()
{
    startTool(QStringLiteral("Glyphora"));
}

void Form1::mnuToolCapture_Click()
{
    const platform::LaunchResult started = platform::Launcher(programFolder_).start(QStringLiteral("capture"));
    if (!started)
        showInfo(QStringLiteral(" : Screen Capture "), started.error);
}

void Form1::mnuPlugs_Click()
{
    platform::SettingsStore store = platform::SettingsStore::user();
    if (page_)
        store.setValue(QStringLiteral("Velmora"), kSection, QStringLiteral("DHTMLDocumentPath"), page_->pagePath());
    // Stored before the popup opens, so the entry names the current picture by the time something
    // is chosen there.
    store.setValue(QStringLiteral("Velmora"), kSection, QStringLiteral("LocationPicture"), windowTitle());
    host_.popupPlugs(QCursor::pos());
}

void Form1::mnuHelp_Click()
{
    host_.popupHelp(QCursor::pos());
}

} // namespace picture
