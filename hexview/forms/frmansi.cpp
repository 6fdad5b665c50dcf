/*
 * Draws a table of 128 character codes into one pixmap and shows it through a lower view that a
 * scroll bar moves over it. The constructor builds the widgets and then calls Option1_Click, which
 * picks the lower or upper half of the codes and has DrawTable repaint table_, reset the scroll
 * bar and hand the pixmap to Picture1. The characters come from hexview::Ansi, the same table the
 * editor uses for typed text.
 */
#include "hexview/forms/frmansi.h"

#include "hexview/ansi.h"

#include "platform/widgets/windowplacement.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kTableWidth = 528;
// The height holds 32 rows of 24 pixels, 768 in all; the view shows 408 of them, 17 rows.
constexpr int kTableHeight = 768;
constexpr int kViewHeight = 408;
const QColor kHexColour(128, 0, 0);
const QColor kDecColour(0, 64, 0);
const QColor kCharColour(0, 0, 192);

// Codes whose character is a control: drawn as nothing.
bool isControl(QChar c)
{
    // Covers codes 0 to 31, 127 and the bytes that keep a C1 control value.
    return c.category() == QChar::Other_Control;
}

} // namespace

frmAnsi::frmAnsi(QWidget* owner) : QDialog(owner), table_(kTableWidth, kTableHeight)
{
    setObjectName(QStringLiteral("frmAnsi"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    auto* headers = new QWidget(this);
    headers->setObjectName(QStringLiteral("Label6(0)"));
    auto* hl = new QHBoxLayout(headers);
    hl->setContentsMargins(5, 0, 0, 0);
    // The twelve headings are four groups of Hex, Dec and Char, one group for each column of 32
    // codes.
    for (int i = 0; i < 12; ++i) {
        const char* names[] = {"Hex", "Dec", "Char"};
        auto* l = new QLabel(QString::fromLatin1(names[i % 3]), headers);
        l->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, i % 3 == 0 ? kHexColour : i % 3 == 1 ? kDecColour
                                                      : i == 2              ? QColor(0, 0, 128)
                                                                            : kCharColour);
        l->setPalette(p);
        hl->addWidget(l);
    }
    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    // 8250 twips at 15 a pixel make 550 pixels, enough for the 528-pixel table and the 17-pixel
    // scroll bar side by side.
    Picture2->setFixedSize(8250 / 15, kViewHeight);
    // As a child of Picture2 the taller label is clipped to the view, and scrolling moves it to a
    // negative y.
    Picture1 = new QLabel(Picture2);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(0, 0, kTableWidth, kTableHeight);
    VScroll1 = new QScrollBar(Qt::Vertical, Picture2);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setGeometry(Picture2->width() - 17, 0, 17, kViewHeight);
    // The scroll value is how far the table is moved up.
    VScroll1->setRange(0, kTableHeight - kViewHeight);
    VScroll1->setPageStep(kViewHeight);
    // One step is one row of the table.
    VScroll1->setSingleStep(24);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { Picture1->move(0, -v); });

    auto* group = new QButtonGroup(this);
    auto* low = new QPushButton(QStringLiteral("0 - 127"), this);
    low->setObjectName(QStringLiteral("Option1(0)"));
    auto* high = new QPushButton(QStringLiteral("128 - 255"), this);
    high->setObjectName(QStringLiteral("Option1(1)"));
    for (QPushButton* b : {low, high}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        group->addButton(b);
    }
    low->setChecked(true);
    connect(low, &QPushButton::clicked, this, [this] { Option1_Click(0); });
    connect(high, &QPushButton::clicked, this, [this] { Option1_Click(1); });
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(low);
    buttons->addWidget(high);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headers);
    layout->addWidget(Picture2);
    layout->addLayout(buttons);
    // Comes last because DrawTable uses both VScroll1 and Picture1.
    Option1_Click(0);
    platform::centreOnScreen(this);
}

QString frmAnsi::TwoDigitHex(int code)
{
    return QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString frmAnsi::cellText(int code)
{
    const QChar c = hexview::Ansi::charOf(std::uint8_t(code));
    // Code 65 gives "41  065  A"; a control code leaves the last part empty.
    return TwoDigitHex(code) + QStringLiteral("  ") + QString::number(code).rightJustified(3, QLatin1Char('0'))
           + QStringLiteral("  ") + (isControl(c) ? QString() : QString(c));
}

void frmAnsi::DrawTable(int firstCode)
{
    table_.fill(palette().color(QPalette::Base));
    VScroll1->setValue(0);
    QPainter p(&table_);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(11.25);
    p.setFont(f);
    const QFontMetrics fm(f);
    p.setPen(Qt::gray);
    // The dividers at pixels 126, 261 and 394 stand just left of the second, third and fourth
    // columns, whose text starts at 138, 271 and 404.
    p.drawLine(1890 / 15, 0, 1890 / 15, kTableHeight);
    p.setPen(Qt::black);
    p.drawLine(3915 / 15, 0, 3915 / 15, kTableHeight);
    p.drawLine(5910 / 15, 0, 5910 / 15, kTableHeight);
    for (int k = 0; k < 128; ++k) {
        const int code = firstCode + k;
        // Codes run down 32 rows before the next column starts: code 65 in the lower half has k =
        // 65, so it stands in column 2 at x = 271 and in row 1, whose top is 24.
        int x = 133 * (k / 32) + 5;
        // drawText takes the baseline, so the ascent is added to the row's top.
        const int y = 24 * (k % 32) + fm.ascent();
        const QString hex = TwoDigitHex(code) + QStringLiteral("  ");
        const QString dec = QString::number(code).rightJustified(3, QLatin1Char('0')) + QStringLiteral("  ");
        p.setPen(kHexColour);
        p.drawText(x, y, hex);
        x += fm.horizontalAdvance(hex);
        p.setPen(kDecColour);
        p.drawText(x, y, dec);
        x += fm.horizontalAdvance(dec);
        const QChar c = hexview::Ansi::charOf(std::uint8_t(code));
        if (!isControl(c)) {
            p.setPen(kCharColour);
            p.drawText(x, y, QString(c));
        }
    }
    // The painter must be finished with the pixmap before the label takes it.
    p.end();
    Picture1->setPixmap(table_);
}

void frmAnsi::Option1_Click(int index)
{
    if (index == 0) {
        DrawTable(0);
        setWindowTitle(QStringLiteral(" ") + QStringLiteral("Quarn Web HEX Editor "));
    } else {
        DrawTable(128);
        setWindowTitle(QStringLiteral(" ") + QStringLiteral("Open File "));
    }
}
