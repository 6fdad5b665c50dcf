/*
 * Shows one font's characters as a grid of labels and collects the clicked ones into a string to
 * insert or copy. Form_Load picks the start font, lays out the grid with FillSymbols and sets the
 * scroll range from the rows that fill counted. Scrolling deletes the cells and fills again from a
 * later code, while a font choice only restyles the existing labels. eventFilter turns mouse moves
 * over a cell into HoverIndex_, which a click on the magnified label then uses. The lists
 * lblsymbols_ and cellTwips_ share their indexes, with the hidden template at 0, and must grow and
 * shrink together.
 */
#include "insertdialogs/frmsymbols.h"

#include "insertdialogs/inserttarget.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/dropdownbox.h"
#include "platform/widgets/windowplacement.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Template cell and holder sizes.
constexpr int kCellW = 315;
constexpr int kCellH = 375;
constexpr int kBigW = 675;
constexpr int kBigH = 720;
constexpr int kHolderW = 5895;
constexpr int kHolderH = 3735;
// With the grid unscrolled, cell 223 shows code 32 + 223 = 255, the last one.
constexpr int kLastCell = 223;

} // namespace

frmSymbols::Style frmSymbols::Style::shell()
{
    Style style;
    style.topmost = false;
    style.inTaskbar = false;
    style.closesOnInsert = false;
    style.cellPointSize = 9.75;
    style.insertCaption = QStringLiteral("&Insert");
    style.copyCaption = QStringLiteral("&Copy");
    style.closeCaption = QStringLiteral("C&lose");
    style.stringInStartFont = true;
    return style;
}

// Code 128 reads high[0] and gives U+20AC, while 65 skips the table and stays U+0041. The mask
// keeps the low eight bits, so 256 would give 0; FillSymbols stops at 255 before that matters.
QChar frmSymbols::ansiChar(int code)
{
    // The Western code page differs from Latin-1 only between 128 and 159; its
    // five unassigned codes there stay the control characters of those numbers.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (code >= 128 && code < 160)
        return QChar(high[code - 128]);
    return QChar(char16_t(code & 0xFF));
}

frmSymbols::frmSymbols(InsertTarget& target, Style style, QWidget* owner)
    : QWidget(owner), target_(target), style_(std::move(style))
{
    setObjectName(QStringLiteral("frmSymbols"));
    setWindowTitle(QStringLiteral("Insert symbol "));
    setAttribute(Qt::WA_DeleteOnClose);
    Qt::WindowFlags flags = Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Qt::Tool contains the Qt::Window bit, so the result is still a window of its own, but one
    // kept out of the taskbar.
    if (!style_.inTaskbar)
        flags = (flags & ~Qt::Window) | Qt::Tool;
    if (style_.topmost)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    setMouseTracking(true);

    lblMessage1_ = new QLabel(QStringLiteral("Font:"), this);
    lblMessage1_->setObjectName(QStringLiteral("lblMessage1"));
    lblMessage1_->move(px(30), px(60));
    auto* fonts = new platform::DropDownBox(this);
    fonts->dropDown = [this] { cboFonts_DropDown(); };
    cboFonts_ = fonts;
    cboFonts_->setObjectName(QStringLiteral("cboFonts"));
    cboFonts_->setGeometry(px(630), px(15), px(3705), px(315));
    // This signal reports only choices made by the user. The setCurrentIndex calls in this class
    // do not raise it, which is why Form_Load calls cboFonts_Click itself.
    connect(cboFonts_, &QComboBox::activated, this, [this] { cboFonts_Click(); });
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setGeometry(px(4380), px(60), px(1725), px(255));

    picHolder_ = new QWidget(this);
    picHolder_->setObjectName(QStringLiteral("picHolder"));
    picHolder_->setGeometry(0, px(360), px(kHolderW), px(kHolderH));
    picHolder_->setAutoFillBackground(true);
    QPalette white = picHolder_->palette();
    white.setColor(QPalette::Window, Qt::white);
    picHolder_->setPalette(white);
    picHolder_->setFocusPolicy(Qt::StrongFocus);
    picHolder_->setMouseTracking(true);

    // The template cell: every cell copies its look and font.
    auto* cell0 = new QLabel(picHolder_);
    cell0->setObjectName(QStringLiteral("lblsymbols"));
    cell0->setAutoFillBackground(true);
    cell0->setPalette(white);
    cell0->setFrameShape(QFrame::Box);
    cell0->setAlignment(Qt::AlignCenter);
    QFont cellFont(QStringLiteral("Tahoma"));
    cellFont.setPointSizeF(style_.cellPointSize);
    cell0->setFont(cellFont);
    cell0->resize(px(kCellW), px(kCellH));
    cell0->hide();
    // The template takes index 0 in both lists, so real cells start at 1 and an index below 1
    // means no cell. Its place far to the left is never used for the magnified label.
    lblsymbols_.append(cell0);
    cellTwips_.append(QPointF(-5000, 0));

    lblBigDisplay_ = new QLabel(picHolder_);
    lblBigDisplay_->setObjectName(QStringLiteral("lblBigDisplay"));
    lblBigDisplay_->setAutoFillBackground(true);
    QPalette yellow = lblBigDisplay_->palette();
    yellow.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));
    yellow.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
    lblBigDisplay_->setPalette(yellow);
    lblBigDisplay_->setFrameShape(QFrame::Box);
    lblBigDisplay_->setAlignment(Qt::AlignCenter);
    QFont bigFont(QStringLiteral("Tahoma"));
    bigFont.setPointSize(24);
    lblBigDisplay_->setFont(bigFont);
    lblBigDisplay_->resize(px(kBigW), px(kBigH));
    lblBigDisplay_->hide();
    lblBigDisplay_->installEventFilter(this);

    VScroll1_ = new QScrollBar(Qt::Vertical, this);
    VScroll1_->setObjectName(QStringLiteral("VScroll1"));
    VScroll1_->setGeometry(px(5880), px(360), px(252), px(3732));
    VScroll1_->setPageStep(1);
    connect(VScroll1_, &QScrollBar::valueChanged, this, &frmSymbols::VScroll1_Change);

    lblLabel_ = new QLabel(QStringLiteral("String:"), this);
    lblLabel_->setObjectName(QStringLiteral("lblLabel"));
    lblLabel_->move(px(60), px(4200));
    txtInsert_ = new QLineEdit(this);
    txtInsert_->setObjectName(QStringLiteral("txtInsert"));
    QFont boxFont(QStringLiteral("Tahoma"));
    boxFont.setPointSize(9);
    txtInsert_->setFont(boxFont);
    txtInsert_->setGeometry(px(600), px(4140), px(2595), px(345));

    const auto button = [this](const char* name, const QString& caption, int x, int y) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // No button reacts to Enter.
        b->setAutoDefault(false);
        b->setGeometry(px(x), px(y), px(900), px(330));
        return b;
    };
    cmdInsert_ = button("cmdInsert", style_.insertCaption, 3240, 4155);
    cmdCopy_ = button("cmdCopy", style_.copyCaption, 4200, 4155);
    cmdClose_ = button("cmdClose", style_.closeCaption, 5160, 4170);
    connect(cmdInsert_, &QPushButton::clicked, this, &frmSymbols::cmdInsert_Click);
    connect(cmdCopy_, &QPushButton::clicked, this, &frmSymbols::cmdCopy_Click);
    connect(cmdClose_, &QPushButton::clicked, this, &frmSymbols::cmdClose_Click);

    // Moving over these hides the magnified cell.
    for (QWidget* w : {static_cast<QWidget*>(txtInsert_), static_cast<QWidget*>(cmdInsert_),
                       static_cast<QWidget*>(cmdCopy_), static_cast<QWidget*>(cmdClose_),
                       static_cast<QWidget*>(lblStatus_), static_cast<QWidget*>(lblLabel_)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // The window filters its own events too, so moves over its bare parts hide the magnified cell
    // as well.
    installEventFilter(this);

    // The size must be fixed before the next loop, which uses rect() as the bounds for the grown
    // controls.
    setFixedSize(px(6180), px(4620));
    // The designed twips were measured with other fonts: each control gets at
    // least the room its content needs, kept inside the window.
    for (QWidget* w : {static_cast<QWidget*>(lblMessage1_), static_cast<QWidget*>(cboFonts_),
                       static_cast<QWidget*>(lblStatus_), static_cast<QWidget*>(lblLabel_),
                       static_cast<QWidget*>(txtInsert_), static_cast<QWidget*>(cmdInsert_),
                       static_cast<QWidget*>(cmdCopy_), static_cast<QWidget*>(cmdClose_)}) {
        const QRect grown(w->pos(), w->size().expandedTo(w->minimumSizeHint()));
        w->setGeometry(platform::pullInside(grown, rect()));
    }
    // Grown buttons of the bottom row would overlap: from the right, each keeps clear of
    // the one after it, and the text box gives up what the buttons need.
    QWidget* row[] = {txtInsert_, cmdInsert_, cmdCopy_, cmdClose_};
    // Each limit comes from the neighbour's final place, so the loop runs from right to left with
    // Close as the fixed end. At 96 dpi Close is at 344, so the limit is 342; a Copy button grown
    // to 80 moves from 280 to 263. Insert, 60 wide, then has the limit 261 and moves from 216 to
    // 202, and the text box at 40 shrinks from 173 to 161.
    for (int i = 2; i >= 0; --i) {
        const int limit = row[i + 1]->x() - 2;
        if (row[i]->geometry().right() <= limit)
            continue;
        if (row[i] == txtInsert_)
            row[i]->setFixedWidth(std::max(0, limit - row[i]->x() + 1));
        else
            row[i]->move(limit + 1 - row[i]->width(), row[i]->y());
    }
    Form_Load();
    // Over the window it was asked from, not where the window manager finds room.
    platform::centreOnOwner(this, owner);
}

frmSymbols::~frmSymbols() = default;

void frmSymbols::closeEvent(QCloseEvent* event)
{
    // The unload stops the assistant's animation of the load.
    target_.stopAssistant();
    QWidget::closeEvent(event);
}

// Takes a double because centring the magnified cell gives half twips: (720 - 375) / 2 = 172.5.
int frmSymbols::px(double twips) const
{
    return int(std::lround(twips * platform::logicalDpi(this) / 1440.0));
}

// The order matters: the template gets the start font before FillSymbols, since new cells copy it,
// and the scroll range can be set only after the fill has counted the rows.
void frmSymbols::Form_Load()
{
    target_.playAssistant(QStringLiteral("Processing"));
    FontsListed_ = false;
    const QString targetFont = target_.startFont();
    // An empty or one-character font name from the target counts as none.
    StartFont_ = targetFont.size() > 1 ? targetFont : style_.fallbackFont;
    setWindowTitle(QStringLiteral("Insert symbol from ") + StartFont_);
    QFont big = lblBigDisplay_->font();
    big.setFamily(StartFont_);
    lblBigDisplay_->setFont(big);
    QFont cell = lblsymbols_.at(0)->font();
    cell.setFamily(StartFont_);
    lblsymbols_.at(0)->setFont(cell);
    if (style_.stringInStartFont) {
        QFont box = txtInsert_->font();
        box.setFamily(StartFont_);
        txtInsert_->setFont(box);
    }

    // Zero tells FillSymbols to measure the columns afresh.
    ColumnsPerRow_ = 0;
    FillSymbols(0);

    // The guard keeps VScroll1_Change from refilling should setRange move the value. It is raised
    // after FillSymbols because that clears it. The range is set only here, from the unscrolled
    // fill; later fills recount HiddenRows_ for fewer characters but leave the range alone.
    LoadingScroll_ = true;
    VScroll1_->setRange(0, HiddenRows_);
    LoadingScroll_ = false;
    HoverIndex_ = 0;

    cboFonts_->insertItem(0, StartFont_);
    cboFonts_->setCurrentIndex(0);
    cboFonts_Click();
}

// Appends one cell whatever the index, so a caller has to ask for indexes in rising order without
// gaps. An existing cell is kept as it is. The new one stays hidden until FillSymbols has given it
// a text and a place.
void frmSymbols::loadCell(int index)
{
    if (index < lblsymbols_.size())
        return;
    const QLabel* model = lblsymbols_.at(0);
    auto* cell = new QLabel(picHolder_);
    cell->setObjectName(QStringLiteral("lblsymbols"));
    cell->setProperty("index", index);
    cell->setAutoFillBackground(true);
    cell->setPalette(model->palette());
    cell->setFrameShape(model->frameShape());
    cell->setAlignment(model->alignment());
    cell->setFont(model->font());
    cell->resize(model->size());
    cell->setMouseTracking(true);
    cell->installEventFilter(this);
    cell->hide();
    lblsymbols_.append(cell);
    cellTwips_.append(QPointF());
}

// Cell i shows code 32 + startnumber + i, so a startnumber of 19 begins at code 52. The public
// method does not delete cells itself: VScroll1_Change removes the old ones first, so that none is
// left over past the last code.
void frmSymbols::FillSymbols(int startnumber)
{
    ++fills_;
    startNumber_ = startnumber;
    LoadingScroll_ = false;
    RowStartIndex_ = 1;
    int row = 1;
    lblsymbols_.at(0)->move(px(-5000), lblsymbols_.at(0)->y());
    HiddenRows_ = 0;
    // Painting is held back while up to 223 labels are created and moved, and must be switched on
    // again after the loop, also when it ends early.
    picHolder_->setUpdatesEnabled(false);
    for (int i = 1; i <= kLastCell; ++i) {
        loadCell(i);
        const int code = 32 + startnumber + i;
        if (code > 255)
            break;
        QLabel* cell = lblsymbols_.at(i);
        cell->setText(ansiChar(code));
        // Cells stand 295 twips apart, 20 less than their width, so neighbouring frames overlap.
        // Cell 19 is at 100 + 18 * 295 = 5410, within the limit of 5895 - 315 = 5580; cell 20
        // would be at 5705 and starts the second row at 100.
        int left = 100 + (i - RowStartIndex_) * (kCellW - 20);
        if (left > kHolderW - kCellW) {
            RowStartIndex_ = i;
            // Measured once, at the first break: cell 20 gives 19 columns. Later fills keep the
            // number, so a scroll step stays one whole row.
            if (ColumnsPerRow_ == 0)
                ColumnsPerRow_ = i - 1;
            ++row;
            // True from row 10 on, as 375 + 355 * 10 = 3925 exceeds 3735. The unscrolled fill has
            // 12 rows and counts 3, which gives the scroll bar the values 0 to 3.
            if (kCellH + (kCellH - 20) * row > kHolderH)
                ++HiddenRows_;
            left = 100 + (i - RowStartIndex_) * (kCellW - 20);
        }
        const double top = (kCellH - 20) * (row - 0.7);
        cellTwips_[i] = QPointF(left, top);
        cell->move(px(left), px(top));
        cell->show();
    }
    picHolder_->setUpdatesEnabled(true);
}

// The value counts rows: 2 means startnumber 2 * 19 = 38, so the first cell shows code 71. The
// magnified label is hidden in any case, since its cell may be gone.
void frmSymbols::VScroll1_Change(int value)
{
    if (!LoadingScroll_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Unload every cell but the template; the new ones copy its font.
        while (lblsymbols_.size() > 1)
            delete lblsymbols_.takeLast();
        // Without this, loadCell would append places behind the old ones and the two lists would
        // no longer match.
        cellTwips_.resize(1);
        FillSymbols(qint16(value * ColumnsPerRow_));
        QApplication::restoreOverrideCursor();
    }
    hideBigDisplay();
    picHolder_->setFocus();
}

// Listing the families waits until the box is first opened and is done once. Until then the box
// holds only StartFont_, so clearing it loses no other choice; the start font is then selected
// again in the full list.
void frmSymbols::cboFonts_DropDown()
{
    if (FontsListed_)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    cboFonts_->clear();
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    cboFonts_->addItems(families);
    QApplication::restoreOverrideCursor();
    FontsListed_ = true;
    const int at = cboFonts_->findText(StartFont_);
    if (at >= 0)
        cboFonts_->setCurrentIndex(at);
}

QString frmSymbols::chosenFont() const
{
    return cboFonts_->currentText();
}

void frmSymbols::cboFonts_Click()
{
    hideBigDisplay();
    const QString chosen = chosenFont();
    // The template's family stands for that of all cells. The loop includes the template, so cells
    // made by later scrolling copy the chosen font too.
    if (chosen != lblsymbols_.at(0)->font().family()) {
        for (QLabel* cell : lblsymbols_) {
            QFont f = cell->font();
            f.setFamily(chosen);
            cell->setFont(f);
        }
    }
    if (chosen != lblBigDisplay_->font().family()) {
        QFont f = lblBigDisplay_->font();
        f.setFamily(chosen);
        lblBigDisplay_->setFont(f);
    }
    setWindowTitle(QStringLiteral("Insert symbol from ") + lblBigDisplay_->font().family());
    QFont box = txtInsert_->font();
    box.setFamily(lblBigDisplay_->font().family());
    txtInsert_->setFont(box);
    hideBigDisplay();
}

// Centres the magnified label on the cell, from the unrounded twips. Cell 21 lies at (395, 461.5),
// so the label goes to (395 - 180, 461.5 - 172.5) = (215, 289). It has to be raised because cells
// created after it are stacked above it. The status number follows the same sum as the code in
// FillSymbols.
void frmSymbols::lblsymbols_MouseMove(int index)
{
    if (index < 1 || index >= lblsymbols_.size())
        return;
    const QPointF at = cellTwips_.at(index);
    lblBigDisplay_->move(px(at.x() - (kBigW - kCellW) / 2.0), px(at.y() - (kBigH - kCellH) / 2.0));
    lblBigDisplay_->setText(lblsymbols_.at(index)->text());
    lblBigDisplay_->show();
    lblBigDisplay_->raise();
    HoverIndex_ = index;
    lblStatus_->setText(QStringLiteral("Special Char ") + QString::number(32 + startNumber_ + index));
}

// The character is added at the end of the string, wherever the cursor is. The range check is
// needed because HoverIndex_ survives a refill that may leave fewer cells.
void frmSymbols::lblBigDisplay_Click()
{
    if (HoverIndex_ >= 1 && HoverIndex_ < lblsymbols_.size())
        txtInsert_->setText(txtInsert_->text() + lblsymbols_.at(HoverIndex_)->text());
}

void frmSymbols::hideBigDisplay()
{
    lblBigDisplay_->hide();
}

void frmSymbols::cmdInsert_Click()
{
    const QString font = chosenFont();
    const QString text = txtInsert_->text();
    // An empty string box has nothing to insert: the target would wrap nothing in the
    // font's tag.
    if (text.isEmpty()) {
        txtInsert_->setFocus();
        return;
    }
    // When the window stays open the string is kept, so it can be inserted again.
    if (!style_.closesOnInsert)
        picHolder_->setFocus();
    QString error;
    // Nothing is reported when the target cannot take the text.
    target_.insertText(text, font, &error);
    if (style_.closesOnInsert) {
        close();
        return;
    }
    hideBigDisplay();
}

// Copies the characters as plain text, without the font, and leaves the window open.
void frmSymbols::cmdCopy_Click()
{
    QApplication::clipboard()->setText(txtInsert_->text());
    picHolder_->setFocus();
}

void frmSymbols::cmdClose_Click()
{
    close();
}

bool frmSymbols::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblBigDisplay_) {
        // Each click of a double click adds the character once more.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            lblBigDisplay_Click();
        // Returning here keeps events of the magnified label away from the test below that hides
        // it.
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        // The status and string labels are filtered QLabels too, so the cast alone is not enough;
        // the list tells cells apart, and a cell's position in it is its index.
        if (auto* cell = qobject_cast<QLabel*>(watched); cell && lblsymbols_.contains(cell)) {
            lblsymbols_MouseMove(int(lblsymbols_.indexOf(cell)));
            return false;
        }
        if (event->type() == QEvent::MouseMove)
            hideBigDisplay();
    }
    return QWidget::eventFilter(watched, event);
}

void frmSymbols::keyPressEvent(QKeyEvent* event)
{
    // Copy is the cancel button: Esc presses it wherever the focus is.
    if (event->key() == Qt::Key_Escape) {
        cmdCopy_Click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
