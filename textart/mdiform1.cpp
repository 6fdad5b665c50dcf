/*
 * Builds the main frame: a toolbar with the text controls, a scrolling area with the canvas, and a
 * lower panel with the sample, the text box and the buttons. The controls themselves hold the text
 * settings; currentSettings() gathers them when 3D text is asked for, while WriteSample1() shows
 * font, style and colour in the small sample after each change. The colour is kept twice, in
 * swatch_ for drawing and in the hidden lblTextColor1 for the canvas, and both have to change
 * together. Toolbar buttons are told apart by object name, and their commands hand a failure back
 * as text for one message box. The picture comes in when the window is first shown and goes out
 * through Temp/default.bmp and the clipboard.
 */
#include "textart/mdiform1.h"

#include "platform/widgets/captionfit.h"

#include "textart/frmglyphora.h"
#include "textart/module1.h"
#include "imaging/picturefile.h"
#include "platform/core/folders.h"
#include "platform/core/twips.h"
#include "platform/gui/desktopopen.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/captionfit.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace textart {

namespace {

// "Arial" where it is installed; otherwise the family the font system puts in
// its place for a sans-serif Arial, or failing that the first sans-serif family
// of the list that is not fixed-pitch.
QString startFontFamily(const QStringList& families)
{
    // The result is an entry of the given list, or an empty string when the list is empty, so the
    // caller can look it up in a box filled from the same list.
    const QString arial = QStringLiteral("Arial");
    if (families.contains(arial))
        return arial;
    QFont wanted(arial);
    wanted.setStyleHint(QFont::SansSerif);
    // QFontInfo tells the family the font system really matched, not the one asked for. It still
    // has to be in the list, or the font box could not select it.
    const QString substitute = QFontInfo(wanted).family();
    if (families.contains(substitute) && !QFontDatabase::isFixedPitch(substitute))
        return substitute;
    // The first match in list order wins. The name test passes over a family such as "DejaVu Sans
    // Mono" before its pitch is looked up.
    for (const QString& family : families) {
        if (family.contains(QLatin1String("Sans")) && !family.contains(QLatin1String("Mono"))
            && !QFontDatabase::isFixedPitch(family))
            return family;
    }
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    return families.value(0);
}

// The four directions the depth can run in: pictures of the text art itself, so
// they are drawn here rather than taken from the suite's icon set.
QIcon directionPicture(const QString& key)
{
    // A new pixmap has undefined content, so it is cleared before anything is painted. An unknown
    // key therefore gives an empty, transparent icon.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    const QMap<QString, QPointF> arrows = {{QStringLiteral("UpperLeft"), {-1, -1}},
                                           {QStringLiteral("UpperRight"), {1, -1}},
                                           {QStringLiteral("LowerLeft"), {1, 1}},  // trails to the lower right
                                           {QStringLiteral("LowerRight"), {-1, 1}}};
    if (arrows.contains(key)) {
        // The y axis points down. For "UpperLeft" the step is (-1, -1), so the line runs from the
        // centre (8, 8) to (1, 1), out of a square that covers 5 to 11 both ways.
        const QPointF d = arrows.value(key);
        const QPointF c(8, 8);
        p.setBrush(QColor(0, 64, 128));
        p.drawRect(QRectF(c - QPointF(3, 3), QSizeF(6, 6)));
        p.drawLine(c, c + d * 7);
    }
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

} // namespace

// A small button that stays on or off, with one letter on it. Clicks write no flag: the state lies
// in the frame style, flat for off and raised for on, so a change of frame style from elsewhere
// would also switch the toggle. It starts flat.
StyleToggle::StyleToggle(const QString& letter, bool italic, QWidget* parent)
    : QFrame(parent), letter_(letter), italic_(italic)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

// Acts on release, and within the bounds, so a press can be taken back by dragging off the toggle.
// The frame style changes before clicked() goes out, because the connected WriteSample1() reads
// isOn() at once.
void StyleToggle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Three-dimensional becomes flat, anything else three-dimensional.
        setFrameStyle(isOn() ? (QFrame::Box | QFrame::Plain) : (QFrame::Panel | QFrame::Raised));
        emit clicked();
    }
}

// The base class paints the frame, then the letter goes inside contentsRect(), clear of the
// border. The letter's style tells which toggle it is, not whether it is on.
void StyleToggle::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    QFont f = font();
    f.setBold(!italic_);
    f.setItalic(italic_);
    p.setFont(f);
    p.drawText(contentsRect(), Qt::AlignCenter, letter_);
}

// The order matters: the toolbar and panel are built first because the layout and the start values
// below use their controls, and the canvas is made before any slot that gives it the focus can
// run. An empty installFolder means the suite's own folder.
MDIForm1::MDIForm1(const QString& installFolder, QWidget* parent)
    : QMainWindow(parent), launcher_(installFolder.isEmpty() ? platform::Folders::installFolder() : installFolder)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Quarn Filter Glyphora v1.02"));
    // Kept as a replaceable function, so the colour can come from something other than the dialog.
    // No value means the choice was cancelled.
    chooseColour = [](const QColor& start, QWidget* owner) -> std::optional<QColor> {
        QColorDialog dialog(start, owner);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedColor();
    };

    buildToolbar();
    buildPanel();

    mdiArea = new QMdiArea;
    mdiArea->setObjectName(QStringLiteral("MDIClient"));
    // The canvas takes the handed-over picture's size: the frame scrolls to the
    // parts that lie beyond its edges.
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mdiArea, 1);
    layout->addWidget(Picture2);
    setCentralWidget(central);

    canvas_ = new frmGlyphora(platform::logicalDpi(this));
    canvasSub_ = mdiArea->addSubWindow(canvas_, Qt::FramelessWindowHint);
    canvasSub_->setWindowTitle(canvas_->windowTitle());
    canvasSub_->move(0, 0);
    canvasSub_->resize(canvas_->size());
    // The canvas sets its own size from the picture, and its sub-window follows. Without this a
    // larger picture would be cut off at the old size and the area would have nothing more to
    // scroll to.
    connect(canvas_, &frmGlyphora::sizeChanged, this, [this](QSize size) {
        if (canvasSub_)
            canvasSub_->resize(size);
    });

    // The start place and size are in twips, 1440 to the inch. At 96 dpi, 15 twips make a pixel,
    // so the frame starts at (104, 123) and is 559 by 305 pixels.
    const QRect placed = platform::twipsToPixels(QRect(1560, 1845, 8385, 4575), platform::logicalDpi(this));
    move(placed.topLeft());
    resize(placed.size());

    // Start-up values: first font named exactly "Arial", size "24", colour (0, 64, 128).
    // Where Arial is not installed, the sans-serif family the system puts in its
    // place, so the box never starts empty.
    const QStringList families = QFontDatabase::families();
    cboFontName1->addItems(families);
    cboFontName1->setCurrentIndex(cboFontName1->findText(startFontFamily(families), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    // Entry 0 is 6 points and each entry adds one, so size is index + 6. currentSettings() and
    // WriteSample1() count on this; a different first size or a gap has to be carried over there.
    for (int size = 6; size <= 99; ++size)
        txtFontSize1->addItem(QString::number(size));
    // Index 18 is 18 + 6 = 24 points.
    txtFontSize1->setCurrentIndex(18);
    lblTextColor1->setText(Module1::colourText(0, 64, 128));
    // The signals are connected further down, so filling the boxes does not refresh the sample for
    // each step; this one call does it when all start values stand.
    WriteSample1();

    connect(cboFontName1, &QComboBox::activated, this, &MDIForm1::WriteSample1);
    // activated also comes when the same entry is picked again, and currentIndexChanged also when
    // code changes the index. A new choice by the user raises both and refreshes the sample twice,
    // with the same result.
    connect(cboFontName1, &QComboBox::currentIndexChanged, this, &MDIForm1::WriteSample1);
    connect(txtFontSize1, &QComboBox::currentIndexChanged, this, &MDIForm1::WriteSample1);
    connect(imgBold1, &StyleToggle::clicked, this, &MDIForm1::WriteSample1);
    connect(imgItalic1, &StyleToggle::clicked, this, &MDIForm1::WriteSample1);
    connect(icb1Color3D, &QComboBox::activated, this, [this] { canvas_->picX()->setFocus(); });
    connect(cmd1Color3D, &QPushButton::clicked, this, &MDIForm1::cmd1Color3D_Click);
    connect(cmdTextColor1, &QToolButton::clicked, this, &MDIForm1::cmdTextColor1_Click);
    connect(cmdOk, &QPushButton::clicked, this, &MDIForm1::cmdOk_Click);
    connect(Toolbar1, &QToolBar::actionTriggered, this, &MDIForm1::Toolbar1_ButtonClick);
}

// Converts at the resolution of this window, so the layout keeps its proportions on other screens.
// At 96 dpi, 360 twips give 24 pixels.
int MDIForm1::px(int twips) const
{
    return platform::twipsToPixels(twips, platform::logicalDpi(this));
}

void MDIForm1::buildToolbar()
{
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setFixedHeight(px(360));
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    // Each key serves as the name of the picture and as the object name by which
    // Toolbar1_ButtonClick() picks the command. A key changed here alone would leave its button
    // without effect.
    const struct {
        const char* key;
        const char* tip;
    } buttons[] = {{"Undo", "Save Image As"}, {"Save", ""}, {"Print", ""}, {"Preview", ""}, {"Copy", "Copy "}, {"Paste", "Paste"}};
    for (const auto& b : buttons) {
        QAction* a = Toolbar1->addAction(pictures::icon(pictures::tables::textArt, QLatin1String(b.key)), QString());
        a->setObjectName(QLatin1String(b.key));
        a->setToolTip(QLatin1String(b.tip));
    }
    // The controls sit at their own places on the toolbar, right of the buttons.
    auto* strip = new QWidget;
    strip->setFixedSize(px(7700 - 2460), px(360));
    Toolbar1->addWidget(strip);
    // Positions are given in twips from the left of the whole toolbar, and the strip begins at
    // 2460. The font box at 3330 thus lies 870 twips into the strip, 58 pixels at 96 dpi.
    const auto at = [this](QWidget* w, int l, int t, int wd, int h) {
        w->setGeometry(px(l - 2460), px(t), px(wd), px(h));
    };
    frafont = new QFrame(strip);
    frafont->setObjectName(QStringLiteral("frafont"));
    at(frafont, 2460, 0, 825, 360);
    imgBold1 = new StyleToggle(QStringLiteral("B"), false, frafont);
    imgBold1->setObjectName(QStringLiteral("imgBold1"));
    imgBold1->setToolTip(QStringLiteral("Bold"));
    imgBold1->setGeometry(px(90), px(30), px(270), px(270));
    imgItalic1 = new StyleToggle(QStringLiteral("I"), true, frafont);
    imgItalic1->setObjectName(QStringLiteral("imgItalic1"));
    imgItalic1->setToolTip(QStringLiteral("Italic"));
    imgItalic1->setGeometry(px(450), px(30), px(270), px(270));

    cboFontName1 = new QComboBox(strip);
    cboFontName1->setObjectName(QStringLiteral("cboFontName1"));
    at(cboFontName1, 3330, 0, 1665, 315);
    txtFontSize1 = new QComboBox(strip);
    txtFontSize1->setObjectName(QStringLiteral("txtFontSize1"));
    at(txtFontSize1, 5040, 0, 585, 315);

    picColor = new QLabel(strip);
    picColor->setObjectName(QStringLiteral("picColor"));
    picColor->setAutoFillBackground(true);
    picColor->setFrameStyle(QFrame::Box | QFrame::Plain);
    at(picColor, 5670, 30, 465, 270);
    QPalette swatch = picColor->palette();
    swatch.setColor(QPalette::Window, swatch_);
    picColor->setPalette(swatch);
    // A style sheet background takes precedence over the palette, so the colour is written to both
    // here and again in DispDialogColor().
    picColor->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid black; }").arg(swatch_.name()));
    cmdTextColor1 = new QToolButton(strip);
    cmdTextColor1->setObjectName(QStringLiteral("cmdTextColor1"));
    cmdTextColor1->setArrowType(Qt::DownArrow);
    at(cmdTextColor1, 6150, 30, 200, 270);

    cboShadeThickness = new QSlider(Qt::Horizontal, strip);
    cboShadeThickness->setObjectName(QStringLiteral("cboShadeThickness"));
    cboShadeThickness->setToolTip(QStringLiteral("Filter Quarn"));
    // The slider's value goes unchanged into the settings as the depth, so this range is also the
    // range of depths that can be asked for.
    cboShadeThickness->setRange(1, 10);
    cboShadeThickness->setValue(5);
    cboShadeThickness->setSingleStep(1);
    cboShadeThickness->setPageStep(1);
    cboShadeThickness->setTickPosition(QSlider::TicksBelow);
    cboShadeThickness->setTickInterval(1);
    at(cboShadeThickness, 6420, 60, 1275, 225);

    // The size box shows its widest number whole with the fonts here; what it
    // grows by moves the controls right of it along.
    const int grow = std::max(0, platform::comboBoxWidth(txtFontSize1, QStringLiteral("99")) - txtFontSize1->width());
    // At 96 dpi the box is 39 pixels wide. If the font needs 50, grow is 11 and the slider moves
    // from 264 to 275. The strip widens by the same amount, or the slider's right end would be cut
    // off.
    if (grow > 0) {
        txtFontSize1->resize(txtFontSize1->width() + grow, txtFontSize1->height());
        for (QWidget* w : std::initializer_list<QWidget*>{picColor, cmdTextColor1, cboShadeThickness})
            w->move(w->x() + grow, w->y());
        strip->setFixedWidth(strip->width() + grow);
    }
}

void MDIForm1::buildPanel()
{
    // Made without a parent; the layout in the constructor takes it over, and with it the controls
    // created on it here.
    Picture2 = new QWidget;
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setFixedHeight(px(945));
    const auto at = [this](QWidget* w, int l, int t, int wd, int h) { w->setGeometry(px(l), px(t), px(wd), px(h)); };

    shpTextSample1 = new QFrame(Picture2);
    shpTextSample1->setObjectName(QStringLiteral("shpTextSample1"));
    shpTextSample1->setFrameStyle(QFrame::Box | QFrame::Plain);
    at(shpTextSample1, 60, 60, 915, 825);
    // Created after the frame, so it lies on top of it, and set in by 30 twips on each side so
    // that the border stays visible.
    lblTextSample1 = new QLabel(QStringLiteral("Ab"), Picture2);
    lblTextSample1->setObjectName(QStringLiteral("lblTextSample1"));
    lblTextSample1->setAutoFillBackground(true);
    lblTextSample1->setAlignment(Qt::AlignCenter);
    at(lblTextSample1, 90, 90, 855, 765);

    Text1 = new QLineEdit(QStringLiteral("Insert text"), Picture2);
    Text1->setObjectName(QStringLiteral("Text1"));
    at(Text1, 1050, 60, 2985, 315);

    icb1Color3D = new QComboBox(Picture2);
    icb1Color3D->setObjectName(QStringLiteral("icb1Color3D"));
    const struct {
        const char* key;
        const char* text;
    } items[] = {{"UpperLeft", "Up Left"}, {"UpperRight", "Up Right"}, {"LowerLeft", "Low Left"}, {"LowerRight", "Low Right"}};
    // The order of the entries carries meaning: currentSettings() passes the index + 1 as the
    // direction, so moving an entry would change what it produces.
    for (const auto& item : items)
        icb1Color3D->addItem(directionPicture(QLatin1String(item.key)), QLatin1String(item.text), QLatin1String(item.key));
    icb1Color3D->setCurrentIndex(0);
    at(icb1Color3D, 1080, 480, 1365, 330);

    cmd1Color3D = new QPushButton(QStringLiteral("Create 3D Text"), Picture2);
    cmd1Color3D->setObjectName(QStringLiteral("cmd1Color3D"));
    at(cmd1Color3D, 2490, 510, 1515, 315);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), Picture2);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    at(cmdCancel, 4650, 510, 915, 315);
    cmdOk = new QPushButton(QStringLiteral("&OK"), Picture2);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    at(cmdOk, 5640, 510, 885, 315);

    // Never seen: hidden and of no size. Its label stores the text form of the colour, which
    // currentSettings() reads back.
    fraMainColor = new QFrame(Picture2);
    fraMainColor->setObjectName(QStringLiteral("fraMainColor"));
    fraMainColor->setGeometry(px(4695), px(150), 0, 0);
    fraMainColor->hide();
    lblTextColor1 = new QLabel(fraMainColor);
    lblTextColor1->setObjectName(QStringLiteral("lblTextColor1"));
    lblTextColor1->setGeometry(px(570), px(240), px(435), px(255));
}

// Takes a fresh snapshot of the controls at each call, so nothing has to be kept in step between
// clicks.
TextSettings MDIForm1::currentSettings() const
{
    TextSettings s;
    s.text = Text1->text();
    s.fontName = cboFontName1->currentText();
    s.points = txtFontSize1->currentIndex() + 6;
    s.bold = imgBold1->isOn();
    s.italic = imgItalic1->isOn();
    s.colourText = lblTextColor1->text();
    s.depth = cboShadeThickness->value();
    // The box counts from 0 and the setting from 1: "Up Left" is 1 and "Low Right" is 4.
    s.direction = icb1Color3D->currentIndex() + 1;
    return s;
}

// Rebuilds the whole sample from the controls and swatch_, whichever of them changed. That lets
// one slot without arguments serve all the signals.
void MDIForm1::WriteSample1()
{
    lblTextSample1->setText(QStringLiteral("Ab"));
    QPalette pal = lblTextSample1->palette();
    // White letters would vanish on the white ground, so pure white gets a blue one. Any other
    // colour, however pale, is shown on white.
    pal.setColor(QPalette::Window, swatch_.rgb() == qRgb(255, 255, 255) ? QColor(0, 0, 255) : QColor(Qt::white));
    pal.setColor(QPalette::WindowText, swatch_);
    lblTextSample1->setPalette(pal);
    QFont f = lblTextSample1->font();
    if (!cboFontName1->currentText().isEmpty())
        f.setFamily(cboFontName1->currentText());
    else
        f.setFamily(QStringLiteral("Arial"));
    // No selection has index -1 and is taken as the first entry, 6 points, since a font needs a
    // size above zero.
    f.setPointSize(std::max(txtFontSize1->currentIndex(), 0) + 6);
    f.setBold(imgBold1->isOn());
    f.setItalic(imgItalic1->isOn());
    lblTextSample1->setFont(f);
}

// Brings all holders of the colour into line: swatch_, the swatch on the toolbar, the sample and
// the stored text. swatch_ is set first because WriteSample1() reads it. Any transparency in the
// colour is dropped.
void MDIForm1::DispDialogColor(QRgb colour)
{
    const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    swatch_ = QColor(r, g, b);
    QPalette swatch = picColor->palette();
    swatch.setColor(QPalette::Window, swatch_);
    picColor->setPalette(swatch);
    picColor->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid black; }").arg(swatch_.name()));
    WriteSample1();
    lblTextColor1->setText(Module1::colourText(r, g, b));
    canvas_->picX()->setFocus();
}

void MDIForm1::cmdTextColor1_Click()
{
    // The dialog starts at the colour the swatch shows.
    const std::optional<QColor> chosen = chooseColour ? chooseColour(swatch_, this) : std::nullopt;
    // A cancelled dialog, or no chooser at all, leaves the colour as it was. The focus returns to
    // the canvas either way.
    if (!chosen) {
        canvas_->picX()->setFocus();
        return;
    }
    DispDialogColor(chosen->rgb());
    canvas_->picX()->setFocus();
}

void MDIForm1::cmd1Color3D_Click()
{
    canvas_->cmd1Color3D(currentSettings());
}

void MDIForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown. The flag is set before the
    // call because Form_Activate() processes events, and another show event may arrive in the
    // middle of it.
    if (!opened_) {
        opened_ = true;
        canvas_->Form_Activate();
    }
}

void MDIForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Topmost at every activation; it does not steal the activation it answers.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        platform::setTopmost(this, true);
}

void MDIForm1::cmdOk_Click()
{
    // The text is finished before keepsHandOver() is asked, since that answers false while a layer
    // still floats. If it then answers true, the window closes with neither the file nor the
    // clipboard touched.
    canvas_->NewTextDone();
    if (canvas_->keepsHandOver())
        return (void)close();
    const QString path = platform::Folders::suitePath(QStringLiteral("Temp/default.bmp"));
    QString error;
    // The file is the hand-over that always survives the program, so a failed write keeps it open.
    if (!Module1::writeBmp(canvas_->canvas().picture(), platform::FileWriter::OwnName(path), &error)) {
        platform::showMessage(this, Module1::AppTitle, error, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return;
    }
    QString reread;
    // The saved file is read back, so the canvas and the clipboard hold what a reader of the file
    // will get. If it cannot be read, the canvas keeps its own picture and that one is copied.
    const QImage saved = Module1::readPicture(path, &reread);
    if (!saved.isNull())
        canvas_->canvas().setPicture(saved);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(canvas_->canvas().picture());
    close();
}

// Runs the command that belongs to the button's object name and reports its failure here, so the
// commands show no message themselves. ok stays true for "Undo", which has no result, and for a
// name that matches nothing.
void MDIForm1::Toolbar1_ButtonClick(QAction* button)
{
    const QString key = button->objectName();
    QString error;
    bool ok = true;
    if (key == QLatin1String("Undo"))
        cmdUndo();
    else if (key == QLatin1String("Save"))
        ok = cmdSave(&error);
    else if (key == QLatin1String("Print"))
        ok = cmdPrint(&error);
    else if (key == QLatin1String("Preview"))
        ok = cmdPreview(&error);
    else if (key == QLatin1String("Copy"))
        ok = cmdCopy(&error);
    else if (key == QLatin1String("Paste"))
        ok = cmdPaste(&error);
    if (!ok)
        platform::showMessage(this, Module1::ToolbarTitle, error, platform::MsgButtons::Ok);
}

void MDIForm1::cmdUndo()
{
    canvas_->canvas().undo();
    // The picture put back may differ in size from the present one, for instance after a paste, so
    // the window is fitted again as well as repainted.
    canvas_->pictureChanged();
}

bool MDIForm1::cmdSave(QString* error)
{
    // The picture as it is, with a floating layer but without its on-screen frame.
    // capture is started on a hand-over that holds the picture, never on one that failed.
    if (!canvas_->keepsHandOver()
        && !Module1::writeBmp(canvas_->canvas().picture(),
                              platform::FileWriter::OwnName(platform::Folders::suitePath(QStringLiteral("Temp/default.bmp"))), error))
        return false;
    bool ok = true;
    // Events that wait, such as repaints, are dealt with before the other program is started. A
    // failed write has already returned above, so nothing is started after it.
    QCoreApplication::processEvents();
    const platform::LaunchResult started = launcher_.start(QStringLiteral("capture"));
    if (!started) {
        *error = started.error;
        ok = false;
    }
    return ok;
}

bool MDIForm1::cmdPrint(QString* error)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        *error = QStringLiteral("No default printer is set up.");
        return false;
    }
    // The painter is declared after the printer and so is destroyed before it, on the early return
    // too. A painter must not outlive the device it paints on.
    QPrinter printer(info, QPrinter::HighResolution);
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = QStringLiteral("The printer \"%1\" cannot print.").arg(info.printerName());
        return false;
    }
    // The picture in its own size: screen pixels at the printer's resolution.
    const QImage& picture = canvas_->canvas().picture();
    // With 600 dots per inch on paper and 100 on screen the scale is 6: a picture 400 pixels wide
    // takes 2400 dots, 4 inches in both places. It is not fitted to the page, so what reaches
    // beyond the paper is lost.
    const double scale = printer.resolution() / platform::logicalDpi(this);
    painter.drawImage(QRectF(0, 0, picture.width() * scale, picture.height() * scale), picture);
    // The job is handed over when painting ends, so the result of end() decides whether printing
    // succeeded.
    return painter.end();
}

bool MDIForm1::cmdPreview(QString* error)
{
    // The preview has a file of its own, so looking at the picture leaves the hand-over in
    // Temp/default.bmp unchanged.
    const QString path = platform::Folders::suitePath(QStringLiteral("Temp.bmp"));
    if (!Module1::writeBmp(canvas_->canvas().picture(), platform::FileWriter::OwnName(path), error))
        return false;
    (void)platform::openWithDesktop(path); // the viewer's answer is not looked at
    return true;
}

bool MDIForm1::cmdCopy(QString* error)
{
    const QString path = platform::Folders::suitePath(QStringLiteral("Temp/default.bmp"));
    // A hand-over that is to be kept counts as success without a write. The clipboard below gets
    // the picture even when the write fails; the failure is still returned for the message.
    const bool ok = canvas_->keepsHandOver() || Module1::writeBmp(canvas_->canvas().picture(), platform::FileWriter::OwnName(path), error);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(canvas_->canvas().picture());
    return ok;
}

bool MDIForm1::cmdPaste(QString* error)
{
    // A picture offered that cannot be read (too large, damaged) is said, not taken
    // for no picture; text alone on the clipboard pastes nothing, without a word.
    QString why;
    const QImage image = imaging::offeredPicture(QGuiApplication::clipboard()->mimeData(), &why);
    if (image.isNull()) {
        if (why.isEmpty())
            return true;
        *error = QStringLiteral("The picture on the clipboard cannot be read: %1").arg(why);
        return false;
    }
    // Checked before the copy below is made, so an oversized picture does not claim its memory a
    // second time.
    if (!Module1::withinLimit(image)) {
        *error = QStringLiteral("The picture on the clipboard is too large (%1 x %2).").arg(image.width()).arg(image.height());
        return false;
    }
    // Clear parts show white, not the colour hidden under them.
    QImage picture = image;
    // The copy has no alpha channel and the picture is blended onto white: a clear pixel becomes
    // white, and black at alpha 128 of 255 becomes a mid grey of about 127.
    if (image.hasAlphaChannel()) {
        picture = QImage(image.size(), QImage::Format_RGB32);
        // QImage throws nothing when its memory cannot be had; it comes back null, and painting on
        // it would do nothing.
        if (picture.isNull()) {
            *error = QStringLiteral("The picture on the clipboard is too large (%1 x %2).").arg(image.width()).arg(image.height());
            return false;
        }
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawImage(0, 0, image);
    }
    // The canvas takes the new picture first, because pictureChanged() works out the window size
    // from what the canvas then holds.
    canvas_->canvas().setPicture(picture);
    canvas_->pictureChanged();
    return true;
}

} // namespace textart
