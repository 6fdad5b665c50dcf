#include "capture/mdiform1.h"

#include "capture/capturelogic.h"
#include "capture/frmcapturerectangle.h"
#include "capture/frmscreencapture.h"
#include "capture/keyindicators.h"
#include "capture/screensettle.h"

#include "imaging/cdibsection.h"
#include "imaging/minteljpeglibrary.h"
#include "imaging/picturefile.h"

#include "platform/core/filewriter.h"
#include "platform/pictures/actionpictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/updown.h"
#include "platform/widgets/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

struct ButtonRow {
    const char* key;
    const char* tooltip;
};

// Left to right; an empty key is a separator or the placeholder.
const ButtonRow kButtons[] = {
    {"Open", "Open a new Image."},
    {"SaveIt", "Save Image As"},
    {"", ""},
    {"Capture1", "Capture Rectangular Area"},
    {"Capture2", "Capture Full Screen"},
    {"", ""},
    {"Copy", "Copy "},
    {"Paste", "Paste"},
    {"Crop", "Select area to crop"},
    {"", ""},
    {"ppoint", "send picture to Microsoft Power Point"},
    {"word", "send picture to Microsoft Word"},
    {"excel", "send picture to Microsoft Excel "},
    {"", ""},
    {"mypicture", "send picture to Quarn Paint"},
    {"mspaint", "send picture to Paint "},
};


} // namespace

MDIForm1::MDIForm1(CaptureContext context, QWidget* parent) : QMainWindow(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Quarn Screen Capture"));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // The picture window takes the picture's size, often the whole screen's: the
    // frame scrolls to the parts that lie beyond its edges.
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);
    createToolbar();
    createStatusBar();
    MDIForm_Load();
    // The first activation places the frame; later ones restore the stored place.
    MDIForm_Activate();
}

MDIForm1::~MDIForm1()
{
    if (areaWindow_)
        delete areaWindow_;
}

void MDIForm1::createToolbar()
{
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    // Tight buttons and separators, so that every button, the delay box, its
    // spinner and the quality slider show at the frame's first size and none
    // goes behind the overflow button.
    Toolbar1->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; } "
                                           "QToolBar::separator { width: 4px; } "
                                           "QToolButton { padding: 0px; margin: 0px; border: 1px solid transparent; } "
                                           "QToolButton:hover { border-color: palette(mid); } "
                                           "QToolButton:pressed, QToolButton:checked { background: palette(midlight); "
                                           "border-color: palette(dark); }"));
    for (const ButtonRow& row : kButtons) {
        const QString key = QString::fromLatin1(row.key);
        if (key.isEmpty()) {
            Toolbar1->addSeparator();
        } else {
            const QIcon icon = pictures::icon(pictures::tables::capture, key);
            QAction* action = Toolbar1->addAction(icon, key);
            action->setObjectName(key);
            if (QWidget* button = Toolbar1->widgetForAction(action))
                button->setFixedSize(Toolbar1->iconSize() + QSize(2, 2));
            action->setToolTip(QString::fromLatin1(row.tooltip));
            connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        }
    }

    Text2 = new QLineEdit(QStringLiteral("0.2"), Toolbar1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAlignment(Qt::AlignCenter);
    Text2->setFixedWidth(platform::twipsToPixels(405, dpi()) + 8);
    Text2->installEventFilter(this);
    Toolbar1->addWidget(Text2);

    UpDown1 = new platform::UpDown(Toolbar1);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setToolTip(QStringLiteral("Wating time"));
    UpDown1->setRange(0, 30);
    UpDown1->setSingleStep(1);
    UpDown1->setValue(0);
    UpDown1->setFixedWidth(platform::twipsToPixels(240, dpi()) + 6);
    Toolbar1->addWidget(UpDown1);
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int value) {
        Text2->setText(QString::number(value));
        UpDown1_Change();
    });

    Slider1 = new QSlider(Qt::Horizontal, Toolbar1);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setRange(0, 100);
    Slider1->setValue(100);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Slider1->setToolTip(QStringLiteral("JPEG Compress Qality 100%"));
    Slider1->setFixedWidth(platform::twipsToPixels(960, dpi()));
    Toolbar1->addWidget(Slider1);
    connect(Slider1, &QSlider::valueChanged, this, &MDIForm1::Slider1_Change);

    cmdOK = new QPushButton(QStringLiteral("OK"), Toolbar1);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->hide();
    connect(cmdOK, &QPushButton::clicked, this, &MDIForm1::cmdOK_Click);
}

void MDIForm1::createStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    const char* texts[4] = {"Capture Area Hotkey: Ctrl + G  ", "CAPS", "NUM", "INS"};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(QString::fromLatin1(texts[i]), StatusBar1);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        if (i == 0) {
            // The messages are longer than the frame's first width has room for:
            // a long one takes a second line rather than losing its end.
            panels_[i]->setWordWrap(true);
            StatusBar1->addWidget(panels_[i], 1);
        } else {
            StatusBar1->addPermanentWidget(panels_[i]);
        }
    }
    keyTimer_ = new QTimer(this);
    keyTimer_->setInterval(300);
    connect(keyTimer_, &QTimer::timeout, this, &MDIForm1::refreshKeyPanels);
    keyTimer_->start();
    refreshKeyPanels();
}

void MDIForm1::refreshKeyPanels()
{
    const KeyIndicators keys = readKeyIndicators();
    // Without an X11 keyboard the lights are unknown and both panels stay as they are.
    if (!keys.known)
        return;
    panels_[1]->setEnabled(keys.caps);
    panels_[2]->setEnabled(keys.num);
}

frmScreenCapture* MDIForm1::loadedPictureWindow() const
{
    return pictureSub_ ? qobject_cast<frmScreenCapture*>(pictureSub_->widget()) : nullptr;
}

QMdiSubWindow* MDIForm1::pictureSubWindow() const
{
    return pictureSub_;
}

frmScreenCapture* MDIForm1::pictureWindow()
{
    if (frmScreenCapture* loaded = loadedPictureWindow())
        return loaded;
    auto* window = new frmScreenCapture(this);
    pictureSub_ = mdiArea->addSubWindow(window, Qt::FramelessWindowHint | Qt::SubWindow);
    pictureSub_->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : window->menuActions())
        menuBar()->addAction(action);
    // The standard commands show the same pictures as their toolbar buttons.
    pictures::pictureActions(*window, pictures::tables::capture);
    window->Form_Load();
    pictureSub_->show();
    window->Form_Resize();
    return window;
}

void MDIForm1::setAreaWindow(QWidget* window)
{
    areaWindow_ = window;
}

void MDIForm1::takeAreaPicture(const QImage& area)
{
    frmScreenCapture* window = pictureWindow();
    window->takePicture(area);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QCoreApplication::processEvents();
    clipboard->setImage(window->picture());
    QCoreApplication::processEvents();
    window->make_default_Image();
}

void MDIForm1::restoreFrame()
{
    showAtSettingsPlace();
    if (QMdiSubWindow* sub = pictureSubWindow())
        sub->show();
}

int MDIForm1::jpegQuality() const
{
    return Slider1->value();
}

void MDIForm1::setJpegQuality(int quality)
{
    Slider1->setValue(quality);
}

QString MDIForm1::delayText() const
{
    return Text2->text();
}

QAction* MDIForm1::button(const QString& key) const
{
    return Toolbar1->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
}

QString MDIForm1::messageLine() const
{
    return panels_[0]->text();
}

void MDIForm1::setMessageLine(const QString& text)
{
    panels_[0]->setText(text);
}

double MDIForm1::dpi() const
{
    return platform::logicalDpi(this);
}

QSize MDIForm1::screenPixels() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

QRect MDIForm1::geometryTwips() const
{
    return placed_.twipsFor(QRect(outerPosition(), size()));
}

QPoint MDIForm1::outerPosition() const
{
    // While the frame is shown, the X server says where the user sees it: the
    // toolkit learns of the place the window manager gave it (after a show or
    // a move) from events that may still wait in the queue, and a shot taken
    // meanwhile would store the place asked for, not the one shown.
    if (isVisible()) {
        const QMargins announced = ScreenSettle::decoration(this);
        const std::optional<QPoint> client = ScreenSettle::clientPosition(this);
        if (client && !announced.isNull()) {
            decoration_ = announced;
            return *client - QPoint(announced.left(), announced.top());
        }
    }
    // The client area's place is always known; the toolkit's idea of the
    // decoration around it is not (none while hidden, and late after a show).
    if (!decoration_.isNull())
        return geometry().topLeft() - QPoint(decoration_.left(), decoration_.top());
    return pos();
}

void MDIForm1::placeFromTwips(const QRect& twips)
{
    placed_ = platform::TwipsGeometry(twips, dpi());
    const QRect pixels = placed_.pixels();
    // The place is the decoration's corner. A hidden frame has no decoration (the
    // window manager takes it away), and the toolkit would put the client area
    // at that corner, the title bar's height higher each time: the client area
    // goes where it lies inside the decoration the frame has had.
    if (!decoration_.isNull()) {
        setGeometry(QRect(pixels.topLeft() + QPoint(decoration_.left(), decoration_.top()), pixels.size()));
        return;
    }
    move(pixels.topLeft());
    resize(pixels.size());
}

void MDIForm1::noteDecoration()
{
    if (!isVisible())
        return;
    const QMargins announced = ScreenSettle::decoration(this);
    if (!announced.isNull()) {
        decoration_ = announced;
        return;
    }
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (outer != inner)
        decoration_ = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                               outer.bottom() - inner.bottom());
}

void MDIForm1::setGeometryFromSettings()
{
    placeFromTwips(CaptureLogic::storedGeometryTwips(context_.settings, geometryTwips()));
}

void MDIForm1::showAtSettingsPlace()
{
    setGeometryFromSettings();
    show();
    // A hang guard only: a busy window manager takes seconds.
    ScreenSettle::placeShown(this, placed_.pixels().topLeft(), 30000);
}

void MDIForm1::MDIForm_Load()
{
    platform::setTopmost(this, true);
}

void MDIForm1::MDIForm_Activate()
{
    const QRect stored = CaptureLogic::storedGeometryTwips(context_.settings, geometryTwips());
    const QSize screen = screenPixels();
    const QSize screenTwips(platform::pixelsToTwips(screen.width(), dpi()), platform::pixelsToTwips(screen.height(), dpi()));
    placeFromTwips(CaptureLogic::pulledBack(stored, screenTwips));
    placedOnce_ = true;
}

void MDIForm1::MDIForm_Resize()
{
    if (isMinimized() || !placedOnce_)
        return;
    // Hidden, or shown and not yet placed by the window manager: the toolkit's
    // idea of the place may be one the frame was only asked to take (beyond the
    // screen's edge during a shot). The place stored last stays.
    if (ScreenSettle::unplacedOnServer(this))
        return;
    CaptureLogic::storeGeometryTwips(context_.settings, geometryTwips());
}

bool MDIForm1::event(QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        noteDecoration();
    if (event->type() == QEvent::WindowActivate && placedOnce_)
        MDIForm_Activate();
    return QMainWindow::event(event);
}

bool MDIForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text2 && event->type() == QEvent::FocusOut)
        Text2_LostFocus();
    return QMainWindow::eventFilter(watched, event);
}

void MDIForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    MDIForm_Resize();
}

void MDIForm1::closeEvent(QCloseEvent* event)
{
    if (!isMinimized())
        MDIForm_Resize();
    if (areaWindow_)
        areaWindow_->close();
    if (pictureSub_)
        pictureSub_->close();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isWindow() && window->parentWidget() == this)
            window->close();
    }
    event->accept();
}

void MDIForm1::Toolbar1_ButtonClick(const QString& key)
{
    using Slot = void (frmScreenCapture::*)();
    struct Row {
        const char* key;
        Slot slot;
    };
    // The office buttons run each other's hand-over no more: each runs the one
    // its tooltip offers.
    static const Row rows[] = {
        {"Open", &frmScreenCapture::mnuOpen_Click},
        {"SaveIt", &frmScreenCapture::mnuSave_Click},
        {"Capture1", &frmScreenCapture::mnuRectangle_Click},
        {"Capture2", &frmScreenCapture::mnuFullScreen_Click},
        {"Copy", &frmScreenCapture::mnuCopy_Click},
        {"Paste", &frmScreenCapture::mnuPaste_Click},
        {"Crop", &frmScreenCapture::mnuCrop_Click},
        {"ppoint", &frmScreenCapture::mnuSendToPP_Click},
        {"word", &frmScreenCapture::mnuSendWord_Click},
        {"excel", &frmScreenCapture::mnuSendExcel_Click},
        {"mypicture", &frmScreenCapture::mnuSendMy_Click},
        {"mspaint", &frmScreenCapture::mnuSendPaint_Click},
    };
    for (const Row& row : rows) {
        if (key == QLatin1String(row.key)) {
            if (key == QLatin1String("Crop"))
                setMessageLine(QStringLiteral("Crop Action Start: Select a rectangle area to cromp "));
            (pictureWindow()->*row.slot)();
            return;
        }
    }
}

void MDIForm1::Text2_LostFocus()
{
    Text2->setText(CaptureLogic::normalizedDelayText(Text2->text()));
}

void MDIForm1::UpDown1_Change()
{
    setMessageLine(QStringLiteral("Capture Action Start: ") + Text2->text()
                   + QStringLiteral(" sec after you click capture button "));
}

void MDIForm1::Slider1_Change()
{
    const int value = Slider1->value();
    if (value < 70)
        setMessageLine(QStringLiteral("Try Compres Level do not Lower than 50%"));
    frmScreenCapture* window = pictureWindow();
    // Every preview starts again from the backup copy, so losses never add up.
    window->setPicture(window->backupPicture());
    imaging::cDIBSection section;
    section.CreateFromPicture(window->picture());
    const platform::FileWriter::OwnName preview = context_.suitePath(QStringLiteral("Temp/default.jpg"));
    QDir().mkpath(QFileInfo(preview.path()).absolutePath());
    QString message;
    // The preview is the program's own file: a link planted under its name is refused,
    // and what it leads to is neither written nor shown.
    const bool written = mIntelJPEGLibrary::WriteJpegFile(section, preview, value, &message);
    Slider1->setToolTip(QStringLiteral("JPEG Compress Qality ") + QString::number(value) + QStringLiteral(" %"));
    if (!written) {
        if (!window->picture().isNull())
            platform::showMessage(this, QString(), message, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return;
    }
    const QImage shown = imaging::readPictureFile(preview.path());
    if (!shown.isNull())
        window->setPicture(shown);
}

void MDIForm1::cmdOK_Click()
{
    frmScreenCapture* window = pictureWindow();
    imaging::cDIBSection section;
    section.CreateFromPicture(window->picture());
    const platform::FileWriter::OwnName path = context_.suitePath(QStringLiteral("Temp1.jpg"));
    QString message;
    // A .jpg name gets JPEG data or nothing. The name is the program's own: a link
    // planted there is refused, never written through.
    if (!mIntelJPEGLibrary::WriteJpegFile(section, path, Slider1->value(), &message)) {
        platform::showMessage(this, QString(), message, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return;
    }
    const QImage shown = imaging::readPictureFile(path.path());
    if (!shown.isNull())
        window->setPicture(shown);
}
