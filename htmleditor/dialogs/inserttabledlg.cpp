/*
 * Lets the user lay out a table and inserts it into the page through a target interface. A five by
 * five grid of buttons previews the table: a click fills the row and column boxes and colours the
 * cells up to it. Chosen colours are held twice, in fields and cell colours for the preview and as
 * text in the colour buttons' "Tag" property for the HTML. On Insert the inputs are collected,
 * helpers from wizards turn them into counts and attribute text, and the target runs a series of
 * commands with the result.
 */
#include "htmleditor/dialogs/inserttabledlg.h"

#include "platform/core/colortext.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace htmleditor {

namespace {

// The lowest byte is red, the next green, the third blue: 0xFF8000 becomes red 0, green 128, blue
// 255.
QColor colourOfNumber(std::int32_t number)
{
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

// Replaces the widget's whole style sheet, so any other style given to it before is lost.
void paint(QWidget* widget, const QColor& colour)
{
    widget->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

} // namespace

InsertTableDlg::InsertTableDlg(InsertTableTarget& target, QWidget* owner)
    : QDialog(owner), target_(target), chooseColour_(wizards::defaultColourChooser())
{
    setObjectName(QStringLiteral("InsertTableDlg"));
    setWindowTitle(QStringLiteral("Insert Simble Table"));
    // setWindowFlags replaces the whole set, so the title bar and close button have to be named
    // along with the fixed size and staying on top.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    // The palette's Base colour is the window-background colour the grid starts in.
    windowBackground_ = palette().color(QPalette::Base);
    const double dpi = platform::logicalDpi(this);
    // Form measures are in twips, 1440 to the inch. At 96 dpi one pixel is 15 twips, so 3225
    // becomes 215 pixels.
    auto px = [dpi](int twips) { return platform::twipsToPixels(twips, dpi); };

    auto* frame1 = new QGroupBox(QStringLiteral("Table"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setFixedSize(px(3225), px(2715));
    lightOutline_ = darkOutline_ = windowBackground_;
    // Both outlines share their top left corner, and this one is larger: 123 by 112 pixels at 96
    // dpi against 117 by 107 for Command26. Siblings made later lie on top, so this order leaves
    // the dark outline showing at the right and bottom, with the grid cells above both.
    Command27 = new QFrame(frame1);
    Command27->setObjectName(QStringLiteral("Command27"));
    Command27->setGeometry(px(105), px(225), px(1845), px(1680));
    Command26 = new QFrame(frame1);
    Command26->setObjectName(QStringLiteral("Command26"));
    Command26->setGeometry(px(105), px(225), px(1755), px(1605));
    for (int n = 0; n < 25; ++n) {
        // Cells are numbered row by row from 0, while rows and columns count from 1: n = 7 is row
        // 2, column 3, named "Command8".
        const int row = n / 5 + 1;
        const int column = n % 5 + 1;
        auto* cell = new QPushButton(frame1);
        cell->setObjectName(QStringLiteral("Command%1").arg(n + 1));
        cell->setFlat(true);
        cell->setAutoFillBackground(true);
        // Two blanks in "2 X  4" are the form's own text.
        cell->setToolTip(n == 8 ? QStringLiteral("2 X  4") : QStringLiteral("%1 X %2").arg(row).arg(column));
        // Row and column are captured by value because they end with this pass of the loop.
        connect(cell, &QPushButton::clicked, this, [this, row, column] { gridPick(row, column); });
        // Has to be stored before paintCell, which reaches the button through grid_.
        grid_[n] = cell;
        paintCell(n, windowBackground_);
    }
    // The cells have had no position until now.
    applyCellSize();

    cmdBackColor = new QPushButton(QStringLiteral("Back color"), frame1);
    cmdBackColor->setObjectName(QStringLiteral("cmdBackColor"));
    cmdBackColor->setToolTip(QStringLiteral("Right Click = No Back Color"));
    // A button's clicked signal answers to the left button alone, so the right click needs the
    // event filter.
    cmdBackColor->installEventFilter(this);
    auto colourButton = [&](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, frame1);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QStringLiteral("Text color Memory"));
        return button;
    };
    cmdBorderColor = colourButton("cmdBorderColor", QStringLiteral("Border color"));
    cmdBorderColorLight = colourButton("cmdBorderColorLight", QStringLiteral("Border color light"));
    cmdBorferColorDark = colourButton("cmdBorferColorDark", QStringLiteral("border color dark"));
    connect(cmdBorderColor, &QPushButton::clicked, this, &InsertTableDlg::cmdBorderColor_Click);
    connect(cmdBorderColorLight, &QPushButton::clicked, this, &InsertTableDlg::cmdBorderColorLight_Click);
    connect(cmdBorferColorDark, &QPushButton::clicked, this, &InsertTableDlg::cmdBorferColorDark_Click);
    const int buttonsLeft = px(2000);
    // The form's widths, or wider where the caption needs it at the font in use.
    int buttonsWidth = px(1100);
    for (QPushButton* b : {cmdBackColor, cmdBorderColor, cmdBorderColorLight, cmdBorferColorDark})
        buttonsWidth = std::max(buttonsWidth, b->sizeHint().width());
    int top = px(240);
    for (QPushButton* b : {cmdBackColor, cmdBorderColor, cmdBorderColorLight, cmdBorferColorDark}) {
        b->setGeometry(buttonsLeft, top, buttonsWidth, px(330));
        top += px(390);
    }
    // Widens the frame if the buttons outgrew it. At 96 dpi a 110 pixel button needs about 133 +
    // 110 + 7 = 250 pixels, more than the 215 set above.
    frame1->setFixedWidth(std::max(frame1->width(), buttonsLeft + buttonsWidth + px(105)));
    Cols = new QLineEdit(QStringLiteral("1"), frame1);
    Cols->setObjectName(QStringLiteral("Cols"));
    Rows = new QLineEdit(QStringLiteral("1"), frame1);
    Rows->setObjectName(QStringLiteral("Rows"));
    auto* colsLabel = new QLabel(QStringLiteral("Columns:"), frame1);
    auto* rowsLabel = new QLabel(QStringLiteral("Rows:"), frame1);
    // One width for both labels keeps the two boxes beside them aligned.
    const int labelsWidth = std::max({px(700), colsLabel->sizeHint().width(), rowsLabel->sizeHint().width()});
    colsLabel->setGeometry(px(120), px(2000), labelsWidth, px(285));
    Cols->setGeometry(px(120) + labelsWidth, px(1980), px(600), px(285));
    rowsLabel->setGeometry(px(120), px(2340), labelsWidth, px(285));
    Rows->setGeometry(px(120) + labelsWidth, px(2320), px(600), px(285));

    auto* frame2 = new QGroupBox(QStringLiteral("Layout"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    // At least the form's size; its rows widen it where their captions need more.
    frame2->setMinimumSize(px(2655), px(2715));
    auto* form = new QFormLayout(frame2);
    Combo1 = new QComboBox(frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"), QStringLiteral("justify")});
    // The box is editable, and values() reads its text rather than the chosen entry, so a typed
    // word is passed on as it stands.
    Combo1->setEditText(QStringLiteral("center"));
    Combo2 = new QComboBox(frame2);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setEditable(true);
    Combo2->addItems({QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom"), QStringLiteral("baseLine")});
    Combo2->setEditText(QStringLiteral("top"));
    Text3 = new QLineEdit(QStringLiteral("2"), frame2);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text4 = new QLineEdit(QStringLiteral("1"), frame2);
    Text4->setObjectName(QStringLiteral("Text4"));
    Text5 = new QLineEdit(QStringLiteral("1"), frame2);
    Text5->setObjectName(QStringLiteral("Text5"));
    Check1 = new QCheckBox(QStringLiteral("Space Width"), frame2);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    Text6 = new QLineEdit(QStringLiteral("500"), frame2);
    Text6->setObjectName(QStringLiteral("Text6"));
    auto* inPixels = new QRadioButton(QStringLiteral("In pixels"), frame2);
    inPixels->setObjectName(QStringLiteral("Option1_0"));
    inPixels->setChecked(true);
    inPercent_ = new QRadioButton(QStringLiteral("In percent"), frame2);
    inPercent_->setObjectName(QStringLiteral("Option1_1"));
    form->addRow(QStringLiteral("Alignment"), Combo1);
    form->addRow(QStringLiteral("VAlignment"), Combo2);
    form->addRow(QStringLiteral("Border size"), Text3);
    form->addRow(QStringLiteral("Cell padding"), Text4);
    form->addRow(QStringLiteral("Cell Spacing"), Text5);
    form->addRow(Check1, inPixels);
    form->addRow(Text6, inPercent_);
    // Changes the preview alone; the border attribute is taken from the box's text on Insert.
    // Being connected after the box got its first text, this does not run for the initial "2".
    connect(Text3, &QLineEdit::textChanged, this, [this](const QString& text) {
        outlineWidth_ = wizards::previewOutlineWidth(text);
        for (QFrame* shape : {Command26, Command27})
            shape->setLineWidth(outlineWidth_);
    });
    connect(Text5, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The current size goes in together with the text, and the result becomes the current size
        // for the next edit.
        cellSize_ = wizards::previewCellSize(text, cellSize_);
        applyCellSize();
    });

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    auto* ok = new QPushButton(QStringLiteral("Insert"), this);
    ok->setObjectName(QStringLiteral("OkCmd"));
    // Enter in one of the boxes therefore inserts the table.
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &InsertTableDlg::CancelCmd_Click);
    connect(ok, &QPushButton::clicked, this, &InsertTableDlg::OkCmd_Click);

    auto* layout = new QGridLayout(this);
    // The table frame spans both rows, leaving the buttons under the layout frame alone. Its own
    // contents are placed by hand, which is why it needs a fixed size.
    layout->addWidget(frame1, 0, 0, 2, 1);
    layout->addWidget(frame2, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons, 1, 1);

    // The back colour comes from the main window; "buttonface" means none: the
    // button shows the page's background and the table gets no colour.
    if (target_.backColourTag() == QStringLiteral("buttonface")) {
        backColour_ = pageColour();
    } else {
        // The Tag begins with a blank so that it can follow other attributes directly. In the
        // other branch no Tag is set, and values() then reads an empty string.
        backColour_ = target_.backColour();
        cmdBackColor->setProperty("Tag", QStringLiteral(" bgColor=") + wizards::colourText(backColour_));
    }
    paint(cmdBackColor, backColour_);
    // Has to follow the choice of backColour_, which it paints the first cell with. It also sets
    // both boxes to 1.
    gridPick(1, 1);
    if (owner)
        platform::centreOnOwner(this, owner);
}

// The page colour is asked for on each call, so a right click on the back colour button shows the
// page as it is then.
QColor InsertTableDlg::pageColour() const
{
    const QString text = target_.pageBackground().trimmed();
    // An unset page colour shows as the page does: white.
    if (text.isEmpty())
        return Qt::white;
    return colourOfNumber(platform::ColorText::htmlToColor(text));
}

// The recorded colour is what isLit and cellColour look at, so cells should be coloured through
// here and not by style sheet alone; otherwise record and display drift apart.
void InsertTableDlg::paintCell(int index, const QColor& colour)
{
    gridColours_[index] = colour;
    // A flat button with a background but no border of its own is drawn without the
    // background: the cell gets a thin outline so that its colour shows.
    grid_[index]->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; }").arg(colour.name()));
}

// Positions follow a fixed step of 360 by 330 twips, and just the size comes from cellSize_, so
// smaller cells leave wider gaps. Cell 7, in the second row and third column, starts at 840 by 570
// twips, or 56 by 38 pixels at 96 dpi.
void InsertTableDlg::applyCellSize()
{
    const double dpi = platform::logicalDpi(this);
    for (int n = 0; n < 25; ++n) {
        const int row = n / 5;
        const int column = n % 5;
        grid_[n]->setGeometry(platform::twipsToPixels(120 + 360 * column, dpi),
                              platform::twipsToPixels(240 + 330 * row, dpi),
                              platform::twipsToPixels(cellSize_.width, dpi),
                              platform::twipsToPixels(cellSize_.height, dpi));
    }
}

// Resets the colours but leaves the row and column boxes alone.
void InsertTableDlg::ClearGridSelection()
{
    for (int n = 0; n < 25; ++n)
        paintCell(n, windowBackground_);
}

// Both arguments run from 1 to 5. The old selection is cleared first, since a smaller pick would
// otherwise leave cells of a larger one coloured. Row 2, column 3 colours cells 0, 1, 2 and 5, 6,
// 7. It works one way: typing in the boxes does not change the grid.
void InsertTableDlg::gridPick(int row, int column)
{
    ClearGridSelection();
    Rows->setText(QString::number(row));
    Cols->setText(QString::number(column));
    for (int r = 1; r <= row; ++r) {
        for (int c = 1; c <= column; ++c)
            paintCell((r - 1) * 5 + (c - 1), backColour_);
    }
}

// Row and column count from 1 and must stay within 5: row 2, column 3 is entry 5 + 2 = 7. Lit
// means that the recorded colour differs from the window background.
bool InsertTableDlg::isLit(int row, int column) const
{
    return gridColours_[(row - 1) * 5 + (column - 1)] != windowBackground_;
}

QColor InsertTableDlg::cellColour(int row, int column) const
{
    return gridColours_[(row - 1) * 5 + (column - 1)];
}

bool InsertTableDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The back colour acts on the press, and the right button means "no colour".
    if (watched == cmdBackColor && event->type() == QEvent::MouseButtonPress) {
        cmdBackColor_MouseDown(static_cast<QMouseEvent*>(event)->button());
        // Swallows the press, so the button neither sinks nor emits clicked for it. Other events
        // go on to the base class.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The left button asks for a colour, and a cancelled or missing chooser leaves everything as it
// was. The right button empties the Tag, so no colour is written, and shows the page's colour
// instead. Other buttons do nothing.
void InsertTableDlg::cmdBackColor_MouseDown(Qt::MouseButton button)
{
    QColor colour;
    if (button == Qt::LeftButton) {
        colour = chooseColour_ ? chooseColour_(this, Qt::white) : QColor();
        if (!colour.isValid())
            return;
        cmdBackColor->setProperty("Tag", QStringLiteral(" bgColor=") + wizards::colourText(colour));
    } else if (button == Qt::RightButton) {
        cmdBackColor->setProperty("Tag", QString());
        colour = pageColour();
    } else {
        return;
    }
    backColour_ = colour;
    paint(cmdBackColor, colour);
    for (int n = 0; n < 25; ++n) {
        if (gridColours_[n] != windowBackground_) // the lit cells
            paintCell(n, colour);
    }
}

// One border colour stands for both edges in the preview, so all three buttons and both outlines
// take it. A later light or dark pick repaints just its own button and outline.
void InsertTableDlg::cmdBorderColor_Click()
{
    const QColor colour = chooseColour_ ? chooseColour_(this, Qt::white) : QColor();
    if (!colour.isValid())
        return;
    cmdBorderColor->setProperty("Tag", QStringLiteral(" borderColor=") + wizards::colourText(colour));
    for (QPushButton* b : {cmdBorderColor, cmdBorderColorLight, cmdBorferColorDark})
        paint(b, colour);
    lightOutline_ = darkOutline_ = colour;
    paint(Command26, colour);
    paint(Command27, colour);
}

void InsertTableDlg::cmdBorderColorLight_Click()
{
    const QColor colour = chooseColour_ ? chooseColour_(this, Qt::white) : QColor();
    if (!colour.isValid())
        return;
    // Unlike the back and border Tags, this one holds the bare colour text without an attribute
    // name. values() passes it on as it is, so the helper that builds the attributes depends on
    // this form.
    cmdBorderColorLight->setProperty("Tag", wizards::colourText(colour));
    paint(cmdBorderColorLight, colour);
    lightOutline_ = colour;
    paint(Command26, colour);
}

// Works like the light colour, but on the larger outline behind, Command27. Its Tag is bare colour
// text too.
void InsertTableDlg::cmdBorferColorDark_Click()
{
    const QColor colour = chooseColour_ ? chooseColour_(this, Qt::white) : QColor();
    if (!colour.isValid())
        return;
    cmdBorferColorDark->setProperty("Tag", wizards::colourText(colour));
    paint(cmdBorferColorDark, colour);
    darkOutline_ = colour;
    paint(Command27, colour);
}

// Gathers the inputs as raw text without judging them. A Tag that was never set reads as an empty
// string. Rows and columns are left out, as OkCmd_Click has them checked separately.
wizards::InsertTableValues InsertTableDlg::values() const
{
    wizards::InsertTableValues v;
    v.align = Combo1->currentText();
    v.valign = Combo2->currentText();
    v.border = Text3->text();
    v.cellPadding = Text4->text();
    v.cellSpacing = Text5->text();
    v.backColorTag = cmdBackColor->property("Tag").toString();
    v.borderColorTag = cmdBorderColor->property("Tag").toString();
    v.borderColorLightTag = cmdBorderColorLight->property("Tag").toString();
    v.borderColorDarkTag = cmdBorferColorDark->property("Tag").toString();
    v.writeWidth = Check1->isChecked();
    v.width = Text6->text();
    v.widthInPercent = inPercent_->isChecked();
    return v;
}

void InsertTableDlg::OkCmd_Click()
{
    const wizards::InsertTableValues v = values();
    const wizards::TableCounts counts = wizards::insertTableCounts(Rows->text(), Cols->text());
    // A message means the counts were refused. The dialog stays open with its inputs, and the page
    // has not been touched yet.
    if (!counts.message.isEmpty()) {
        platform::showMessage(this, QStringLiteral("Quarn Web Edit"), counts.message, platform::MsgButtons::Ok,
                              platform::MsgIcon::Critical);
        return;
    }
    // Lives on the stack and is passed by address, so the target must be done with it before this
    // handler returns.
    InsertTableParam param;
    param.NumRows = counts.rows;
    param.NumCols = counts.columns;
    param.CellAttrs = wizards::insertTableCellAttrs(v);
    param.TableAttrs = wizards::insertTableAttrs(v);
    target_.clearClipboard();
    target_.setModeWord(QStringLiteral("Insert"));
    target_.execCommand(5003, 0);
    // The one command of the three that receives the table's counts and attributes; the mode word
    // and the command before it come first.
    target_.execCommand(5022, 2, &param);
    target_.execCommand(5032, 0);
    close();
}

void InsertTableDlg::CancelCmd_Click()
{
    // Hands the focus back before the dialog goes away. Insert closes without this step.
    target_.focusMainWindow();
    close();
}

} // namespace htmleditor
