/*
 * Offers ready-made date and time texts, or one from the user's own pattern, and hands the choice
 * to the opener's InsertTarget. A calendar click refills the list through DateText::entries; a key
 * or click in the pattern box renders the sample through DateText::format. The insert slots send
 * the selected entry or the sample's text by way of insert(). The constructor has to create the
 * controls before placeControls measures them, and sizes the window only after that has set
 * narrowSize_.
 */
#include "insertdialogs/form3.h"

#include "insertdialogs/datetext.h"
#include "insertdialogs/inserttarget.h"
#include "platform/widgets/dpi.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// A list whose dragged entries carry their text, so a document takes them.
class TextDragList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // The base call supplies Qt's own item format; the plain text is added to it. Several entries
    // become one text, joined by spaces.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        QMimeData* data = QListWidget::mimeData(items);
        QStringList texts;
        for (const QListWidgetItem* item : items)
            texts.append(item->text());
        data->setText(texts.join(QLatin1Char(' ')));
        return data;
    }
};

constexpr int kWidth = 2715;
constexpr int kWideWidth = 5415;
} // namespace

Form3::Style Form3::Style::shell()
{
    Style style;
    style.topmost = false;
    style.doubleClickCloses = false;
    style.dragEntries = true;
    // A non-empty context also switches on the report in cmdInsCusFor_Click; the default style
    // leaves it empty and reports nothing.
    style.customErrorContext = QStringLiteral("Velmora : date & time v1.04 Vantix");
    return style;
}

Form3::Form3(InsertTarget& target, Style style, QWidget* owner, Clock clock, QLocale locale)
    : QDialog(owner), target_(target), style_(std::move(style)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      locale_(std::move(locale))
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Insert Time & Date"));
    // Closing also deletes the dialog, so it must be created with new. The deletion waits for the
    // event loop, so a slot may still finish after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style_.topmost)
        flags |= Qt::WindowStaysOnTopHint;
    // Qt::Tool includes the bits of Qt::Dialog, so adding it turns the dialog into a tool window.
    if (!style_.inTaskbar)
        flags |= Qt::Tool;
    setWindowFlags(flags);

    MonthView1_ = new QCalendarWidget(this);
    MonthView1_->setObjectName(QStringLiteral("MonthView1"));
    MonthView1_->setFirstDayOfWeek(Qt::Sunday);
    // This signal comes from mouse clicks only, so setSelectedDate below does not fill the list
    // and the constructor calls fillList itself.
    connect(MonthView1_, &QCalendarWidget::clicked, this, &Form3::MonthView1_DateClick);

    lstDates_ = new TextDragList(this);
    lstDates_->setObjectName(QStringLiteral("lstDates"));
    if (style_.dragEntries) {
        lstDates_->setDragEnabled(true);
        lstDates_->setDragDropMode(QAbstractItemView::DragOnly);
        lstDates_->setToolTip(QStringLiteral("Mark me and drag me to your document"));
    }
    connect(lstDates_, &QListWidget::itemDoubleClicked, this, [this] { lstDates_DblClick(); });

    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a QDialog a focused auto-default button takes over Enter; without it Enter stays with
        // Insert even while Close has the focus.
        b->setAutoDefault(false);
        return b;
    };
    cmdInsert_ = button("cmdInsert", QStringLiteral("&Insert"));
    cmdInsert_->setDefault(true);
    cmdClose_ = button("cmdClose", QStringLiteral("&Close"));
    cmdCustom_ = button("cmdCustom", QStringLiteral("Custom >"));
    connect(cmdInsert_, &QPushButton::clicked, this, &Form3::cmdInsert_Click);
    connect(cmdClose_, &QPushButton::clicked, this, &Form3::cmdClose_Click);
    connect(cmdCustom_, &QPushButton::clicked, this, &Form3::cmdCustom_Click);

    Frame2_ = new QGroupBox(QStringLiteral("Custom"), this);
    Frame2_->setObjectName(QStringLiteral("Frame2"));
    lblSample_ = new QLabel(Frame2_);
    lblSample_->setObjectName(QStringLiteral("lblSample"));
    lblSample_->setFrameShape(QFrame::Box);
    Label1_ = new QLabel(QStringLiteral("Enter custom format:"), Frame2_);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setAlignment(Qt::AlignCenter);
    txtCustom_ = new QLineEdit(Frame2_);
    txtCustom_->setObjectName(QStringLiteral("txtCustom"));
    txtCustom_->installEventFilter(this);
    // Enter in the pattern box still presses Insert.
    connect(txtCustom_, &QLineEdit::returnPressed, this, &Form3::cmdInsert_Click);
    cmdInsCusFor_ = new QPushButton(QStringLiteral("Insert Custom Format"), Frame2_);
    cmdInsCusFor_->setObjectName(QStringLiteral("cmdInsCusFor"));
    cmdInsCusFor_->setAutoDefault(false);
    connect(cmdInsCusFor_, &QPushButton::clicked, this, &Form3::cmdInsCusFor_Click);

    placeControls();
    // The custom pane stays out of sight until "Custom >" widens the window.
    Frame2_->hide();
    if (style_.sizable)
        resize(narrowSize_);
    else
        setFixedSize(narrowSize_);

    // The load: the calendar on today, the list of today and now, nothing selected.
    const QDate today = clock_().date();
    MonthView1_->setSelectedDate(today);
    fillList(today);
}

// The designed places and sizes in twips, each control grown to what its own
// content needs (the calendar's seven day columns, a caption in a wider font) and
// the controls after it moved on by as much, so no control is cut off.
void Form3::placeControls()
{
    // The designed size is a floor: a button designed 57 pixels wide whose caption needs 75 gets
    // 75.
    const auto grown = [](const QWidget* w, int width, int height) {
        return QSize(width, height).expandedTo(w->minimumSizeHint()).expandedTo(w->minimumSize());
    };
    const QSize calendar = grown(MonthView1_, px(2700), px(2370));
    MonthView1_->setGeometry(QRect(QPoint(0, 0), calendar));

    // The buttons in one row below the list, as far apart as designed or more.
    const QSize insert = grown(cmdInsert_, px(855), px(330));
    const QSize close = grown(cmdClose_, px(855), px(330));
    const QSize custom = grown(cmdCustom_, px(855), px(330));
    // A button keeps its designed place unless the one before it reaches too far. At 96 dpi Insert
    // is 57 wide and Close stays at 64; with Insert at 75, Close moves to 2 + 75 + 1 = 78 and
    // Custom from 122 to 78 + 57 + 1 = 136.
    const int closeX = std::max(px(960), px(30) + insert.width() + px(15));
    const int customX = std::max(px(1830), closeX + close.width() + px(15));
    const int width = std::max({px(kWidth), calendar.width() + px(15), customX + custom.width() + px(30)});

    const QSize list = grown(lstDates_, width - px(60), px(2010));
    lstDates_->setGeometry(QRect(QPoint(px(30), calendar.height() + px(30)), list));
    const int buttonsY = lstDates_->geometry().bottom() + 1 + px(30);
    cmdInsert_->setGeometry(QRect(QPoint(px(30), buttonsY), insert));
    cmdClose_->setGeometry(QRect(QPoint(closeX, buttonsY), close));
    cmdCustom_->setGeometry(QRect(QPoint(customX, buttonsY), custom));
    const int buttonsHeight = std::max({insert.height(), close.height(), custom.height()});
    const int height = buttonsY + buttonsHeight + px(45);

    // The custom pane, beside the calendar, as high as the window.
    const int inner = std::max({px(2175), lblSample_->minimumSizeHint().width(), Label1_->minimumSizeHint().width(),
                                txtCustom_->minimumSizeHint().width(), cmdInsCusFor_->minimumSizeHint().width()});
    const auto below = [](const QWidget* w, int gap) { return w->geometry().bottom() + 1 + gap; };
    // Each control is placed from the geometry just given to the one above it, so these four lines
    // must keep their order. Positions are relative to Frame2_.
    lblSample_->setGeometry(QRect(QPoint(px(120), px(240)), grown(lblSample_, inner, px(375))));
    Label1_->setGeometry(QRect(QPoint(px(120), below(lblSample_, px(105))), grown(Label1_, inner, px(240))));
    txtCustom_->setGeometry(QRect(QPoint(px(120), below(Label1_, 0)), grown(txtCustom_, inner, px(285))));
    cmdInsCusFor_->setGeometry(QRect(QPoint(px(120), below(txtCustom_, px(75))), grown(cmdInsCusFor_, inner, px(330))));
    const int paneWidth = inner + px(240);
    const int paneHeight = std::max(height, below(cmdInsCusFor_, px(120)));
    Frame2_->setGeometry(width + px(165), 0, paneWidth, paneHeight);

    // The narrow window already has the pane's height, so only the width changes later. With the
    // designed sizes at 96 dpi the pane starts at 181 + 11 = 192, is 145 + 16 = 161 wide, and the
    // margin of 8 gives 361.
    narrowSize_ = QSize(width, paneHeight);
    wideWidth_ = std::max(px(kWideWidth), Frame2_->geometry().right() + 1 + px(120));
}

// A twip is 1/1440 inch: 855 twips are 57 pixels at 96 dpi and 71 (from 71.25) at 120.
int Form3::px(int twips) const
{
    return int(std::lround(twips * platform::logicalDpi(this) / 1440.0));
}

// The time is read anew on each call, so picking a date refreshes the time texts too. With no row
// current or selected at the end, Insert sends an empty text until the user picks an entry.
void Form3::fillList(const QDate& day)
{
    lstDates_->clear();
    lstDates_->addItems(DateText::entries(day, clock_().time(), locale_));
    lstDates_->setCurrentRow(-1);
    lstDates_->clearSelection();
}

void Form3::MonthView1_DateClick(const QDate& day)
{
    fillList(day);
}

// The second argument is where frmSymbols passes its font name; this dialog has no font to offer.
bool Form3::insert(const QString& text, QString* error)
{
    return target_.insertText(text, QString(), error);
}

void Form3::lstDates_DblClick()
{
    const QListWidgetItem* item = lstDates_->currentItem();
    QString error;
    // An item can be current without being selected, so both are checked; otherwise an entry the
    // user had not picked could be inserted.
    insert(item && item->isSelected() ? item->text() : QString(), &error);
    if (style_.doubleClickCloses)
        close();
}

void Form3::cmdInsert_Click()
{
    const QListWidgetItem* item = lstDates_->currentItem();
    QString error;
    // An empty text (no entry chosen) reaches the target, which ignores it.
    insert(item && item->isSelected() ? item->text() : QString(), &error);
    close();
}

// Sends the sample's text as it stands, without formatting the pattern again, so the time inserted
// is the one shown and not that of the click. The insert stands first in the condition and so runs
// under every style.
void Form3::cmdInsCusFor_Click()
{
    QString error;
    if (!insert(lblSample_->text(), &error) && !style_.customErrorContext.isEmpty())
        target_.reportError(error, style_.customErrorContext);
    close();
}

// Keeps the present height and uses the width worked out by placeControls. Pressing the button
// again sets the same width; it does not fold the pane away.
void Form3::cmdCustom_Click()
{
    if (style_.sizable)
        resize(wideWidth_, height());
    else
        setFixedSize(wideWidth_, height());
    Frame2_->show();
}

void Form3::cmdClose_Click()
{
    close();
}

// The clock is read here, so the sample shows the time of the last key or click in the pattern
// box.
void Form3::showSample(const QString& pattern)
{
    lblSample_->setText(DateText::format(clock_(), pattern, locale_));
}

bool Form3::eventFilter(QObject* watched, QEvent* event)
{
    // The sample follows the pattern as it stood before the key took effect, and
    // catches up when the box is clicked.
    if (watched == txtCustom_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress))
        showSample(txtCustom_->text());
    // The event still goes on to the box, so the key takes effect after the sample was drawn:
    // typing "dd" leaves the sample at "d" until the next key or click.
    return QDialog::eventFilter(watched, event);
}

void Form3::keyPressEvent(QKeyEvent* event)
{
    // Esc does nothing: the dialog has no cancel button.
    if (event->key() == Qt::Key_Escape) {
        // Passed on to QDialog, Esc would call reject() and hide the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
