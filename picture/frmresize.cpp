/*
 * Runs a modeless dialog whose inputs all end in the width and height boxes. An option click or a
 * percent change asks size_ for a proposal and writes both boxes; each changed box then passes its
 * text to size_, which corrects it and, with the aspect kept, answers with the other side.
 * updating_ stops these writes from answering each other. Every activation starts again from the
 * editor's current canvas, and OK reads the box texts rather than size_. The constructor places
 * the widgets in twips and fitToFonts widens them before the text box slots are connected.
 */
#include "picture/frmresize.h"

#include "platform/widgets/captionfit.h"

#include "picture/form1.h"

#include "platform/core/twips.h"
#include "platform/widgets/captionfit.h"
#include "platform/widgets/dpi.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

namespace picture {

frmResize::frmResize(Form1& editor) : QDialog(&editor), editor_(editor)
{
    setObjectName(QStringLiteral("frmResize"));
    setWindowTitle(QStringLiteral("Paper Size"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing deletes the dialog, so it must be created with new, and a pointer kept by a caller
    // is dead after either button closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    const double dpi = platform::logicalDpi(&editor);
    // A twip is 1/1440 inch: at 96 dpi 15 twips make a pixel, so the dialog's 4455 x 2850 become
    // 297 x 190.
    auto px = [dpi](int l, int t, int w, int h) { return platform::twipsToPixels(QRect(l, t, w, h), dpi); };
    setFixedSize(px(0, 0, 4455, 2850).size());
    move(editor.pos() + px(500, 900, 0, 0).topLeft());

    auto* frame = new QGroupBox(QStringLiteral("Choose paper size options"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(px(30, 30, 4335, 2325));
    label1_ = new QLabel(frame);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(px(150, 270, 1875, 255));
    auto* label2 = new QLabel(QStringLiteral("Width:"), frame);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->move(px(240, 690, 0, 0).topLeft());
    auto* label3 = new QLabel(QStringLiteral("Height:"), frame);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->move(px(240, 1140, 0, 0).topLeft());
    txtWidth_ = new QLineEdit(frame);
    txtWidth_->setObjectName(QStringLiteral("txtWidth"));
    txtWidth_->setGeometry(px(810, 660, 765, 315));
    txtHeight_ = new QLineEdit(frame);
    txtHeight_->setObjectName(QStringLiteral("txtHeight"));
    txtHeight_->setGeometry(px(810, 1110, 735, 315));
    // Bars signs, points and letters from typing but sets no limit on length, so a number too
    // large for int can still be entered and has to be caught where the text is converted.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    for (QLineEdit* box : {txtWidth_, txtHeight_}) {
        box->setAlignment(Qt::AlignRight);
        box->setValidator(new QRegularExpressionValidator(digits, box));
    }
    check1_ = new QCheckBox(QStringLiteral("&Preserve aspect ratio"), frame);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setGeometry(px(270, 1590, 1875, 255));
    check2_ = new QCheckBox(QStringLiteral("&Resize Picture"), frame);
    check2_->setObjectName(QStringLiteral("Check2"));
    check2_->setGeometry(px(240, 1860, 1875, 435));
    // The position in this array is the number handed to PaperSize::choose. Numbers 0 to 5 propose
    // a size there; 6, the percent option, has no case, so clicking it leaves the proposal as it
    // was.
    const char* captions[7] = {"&600 x 480 Pixels", "&800 x 600 Pixels",  "&1024 x 768 Pixels", "Best &fit to desktop",
                               "&Half size",        "&Double size",       "                %"};
    const int tops[7] = {180, 480, 780, 1110, 1410, 1680, 1950};
    for (int i = 0; i < 7; ++i) {
        opt_[i] = new QRadioButton(QString::fromLatin1(captions[i]), frame);
        opt_[i]->setObjectName(QStringLiteral("optResize%1").arg(i));
        opt_[i]->setGeometry(px(2340, tops[i], 1755, 255));
        connect(opt_[i], &QRadioButton::clicked, this, [this, i] { optResize_Click(i); });
    }
    // The percent box and its arrows are children of the dialog, not of the frame, and are created
    // after it, so they lie on top of the last option. Their coordinates therefore count from the
    // dialog's corner.
    text2_ = new QLineEdit(QStringLiteral("100"), this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setGeometry(px(2670, 1980, 405, 285));
    text2_->setValidator(new QRegularExpressionValidator(digits, text2_));
    upDown1_ = new QSpinBox(this);
    upDown1_->setObjectName(QStringLiteral("UpDown1"));
    upDown1_->setRange(1, 1000);
    upDown1_->setValue(100);
    upDown1_->setGeometry(px(3060, 1980, 240, 285));
    // Connected after setValue, so the starting 100 sends nothing. Later an arrow click changes
    // the text, which runs Text2_Change and through it the width and height boxes.
    connect(upDown1_, &QSpinBox::valueChanged, this, [this](int v) { text2_->setText(QString::number(v)); });
    constrain_ = new QLabel(QStringLiteral("]"), frame);
    constrain_->setObjectName(QStringLiteral("Constrain"));
    constrain_->setGeometry(px(1590, 750, 405, 675));
    constrain_->hide();
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(px(3090, 2430, 1245, 315));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(px(1800, 2430, 1245, 315));

    // Needs every widget in place with its twip geometry, since it only widens and shifts what it
    // finds.
    fitToFonts(frame, ok, cancel);

    connect(check1_, &QCheckBox::clicked, this, &frmResize::Check1_Click);
    connect(text2_, &QLineEdit::textChanged, this, &frmResize::Text2_Change);
    connect(txtWidth_, &QLineEdit::textChanged, this, &frmResize::txtWidth_Change);
    connect(txtHeight_, &QLineEdit::textChanged, this, &frmResize::txtHeight_Change);
    connect(ok, &QPushButton::clicked, this, &frmResize::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &frmResize::Command2_Click);
    size_ = PaperSize(canvasSize());
}

void frmResize::fitToFonts(QWidget* frame, QWidget* ok, QWidget* cancel)
{
    // The layout is given in twips for a font the machine may not have: with the
    // fonts here each caption, the current size of a large picture and the
    // percent box's "1000" get the room they need, the columns move apart and
    // the dialog grows to hold them.
    constexpr int kGap = 6;
    // The first free pixel after a widget; QRect::right() would give one less.
    const auto right = [](const QWidget* w) { return w->x() + w->width(); };
    // The text boxes start past the longer of their two captions.
    auto* widthLabel = frame->findChild<QLabel*>(QStringLiteral("Label2"));
    auto* heightLabel = frame->findChild<QLabel*>(QStringLiteral("Label3"));
    for (QLabel* label : {widthLabel, heightLabel})
        label->resize(platform::captionWidth(label), label->height());
    // The boxes only ever move right. With captions ending at 60 and the boxes at 54, the shift is
    // 60 + 6 - 54 = 12.
    const int boxShift = std::max(0, std::max(right(widthLabel), right(heightLabel)) + kGap - txtWidth_->x());
    for (QWidget* w : std::initializer_list<QWidget*>{txtWidth_, txtHeight_, constrain_})
        w->move(w->x() + boxShift, w->y());
    // The left column: the current size of a picture up to 99999 pixels a side,
    // the check boxes and the text boxes.
    label1_->setText(QStringLiteral("Current size: 99999 x 99999"));
    label1_->resize(std::max(label1_->width(), platform::captionWidth(label1_)), label1_->height());
    // The text was only there to be measured; Form_Activate writes the real size, and the label
    // keeps the width.
    label1_->clear();
    for (QCheckBox* box : {check1_, check2_})
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    int leftEnd = 0;
    for (const QWidget* w : std::initializer_list<const QWidget*>{label1_, check1_, check2_, txtWidth_, txtHeight_})
        leftEnd = std::max(leftEnd, right(w));
    // The percent box holds "1000"; the blanks of the last option's caption keep
    // room for it and its arrows before the "%".
    text2_->resize(std::max(text2_->width(), platform::textBoxWidth(text2_, QStringLiteral("1000"))), text2_->height());
    // The options and the left column share the frame as parent, so their positions compare
    // directly. Zero when the column already ends at least kGap before the options.
    const int optionShift = std::max(0, leftEnd + kGap - opt_[0]->x());
    int optionWidth = 0;
    const QFontMetrics metrics(opt_[6]->font());
    // Measured from the option's left edge. The option counts from the frame and the percent box
    // from the dialog, hence frame->x(). With the unwidened layout at 96 dpi: 178 - (2 + 156) + 27
    // + 16 + 2 = 65 pixels. The shift below moves both by the same amount, so the value stays
    // right.
    const int blankRoom = text2_->x() - (frame->x() + opt_[0]->x()) + text2_->width() + upDown1_->width() + 2;
    // What the style puts beside the caption, such as the round button and its spacing: the whole
    // hint less the width of the text.
    const int textStart = opt_[6]->sizeHint().width() - metrics.horizontalAdvance(opt_[6]->text());
    QString padded;
    while (textStart + metrics.horizontalAdvance(padded) < blankRoom)
        padded += QLatin1Char(' ');
    opt_[6]->setText(padded + QLatin1Char('%'));
    upDown1_->move(text2_->x() + text2_->width(), upDown1_->y());
    // Runs after the padded caption is set, so the last option's new width counts too. All seven
    // options get the widest width, which is why opt_[0] alone can stand for the column's right
    // edge below.
    for (QRadioButton* option : opt_)
        optionWidth = std::max({optionWidth, option->width(), option->sizeHint().width()});
    for (QRadioButton* option : opt_)
        option->setGeometry(option->x() + optionShift, option->y(), optionWidth, option->height());
    for (QWidget* w : std::initializer_list<QWidget*>{text2_, upDown1_})
        w->move(w->x() + optionShift, w->y());
    // The frame and the dialog grow to hold the options; the buttons keep to the right.
    const int frameGrow = std::max(0, right(opt_[0]) + kGap - frame->width());
    frame->resize(frame->width() + frameGrow, frame->height());
    setFixedSize(width() + frameGrow, height());
    for (QWidget* w : {ok, cancel})
        w->move(w->x() + frameGrow, w->y());
}

QSize frmResize::canvasSize() const
{
    return editor_.canvas().size();
}

void frmResize::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

// ActivationChange arrives on losing activation as well, so isActiveWindow() lets only the gain
// through. The editor stays usable while the dialog is open, and its canvas may have another size
// when the user comes back.
void frmResize::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

// Starts over from the canvas: typed sizes and the Resize Picture check are dropped, while the
// aspect setting is carried over to the new PaperSize.
void frmResize::Form_Activate()
{
    const QSize canvas = canvasSize();
    const bool keep = size_.keepAspect();
    size_ = PaperSize(canvas);
    // With the aspect kept, writing the width would make its slot compute a height from the old
    // proposal and write it too. The setting is off until both boxes hold the canvas size.
    size_.setKeepAspect(false);
    label1_->setText(QStringLiteral("Current size: %1 x %2").arg(canvas.width()).arg(canvas.height()));
    platform::fitCaption(label1_);
    txtWidth_->setText(QString::number(canvas.width()));
    txtHeight_->setText(QString::number(canvas.height()));
    size_.setKeepAspect(keep);
    check2_->setChecked(false);
}

void frmResize::Check1_Click()
{
    size_.setKeepAspect(check1_->isChecked());
    constrain_->setVisible(check1_->isChecked());
}

void frmResize::optResize_Click(int index)
{
    QSize screen;
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen = s->geometry().size();
    size_.choose(index, screen);
    // A copy is needed: writing the width box runs txtWidth_Change, which can change the proposal
    // inside size_ before the height is written.
    const QSize proposed = size_.proposed();
    txtWidth_->setText(QString::number(proposed.width()));
    txtHeight_->setText(QString::number(proposed.height()));
}

// Text that is no number, such as an emptied box, leaves the proposal alone, and the boxes are
// written with it again. A percent of 0 proposes 0 x 0, which the box slots turn into 1.
void frmResize::Text2_Change()
{
    size_.percent(text2_->text());
    const QSize proposed = size_.proposed();
    txtWidth_->setText(QString::number(proposed.width()));
    txtHeight_->setText(QString::number(proposed.height()));
}

void frmResize::txtWidth_Change()
{
    if (updating_)
        return;
    // setText raises textChanged at once. Without the flag the height's slot would compute the
    // width back from a rounded height: on a 1000 x 300 canvas, typing 5 gives height 2, which
    // would turn the 5 into 7.
    updating_ = true;
    const PaperSize::Edit edit = size_.widthEdited(txtWidth_->text());
    if (txtWidth_->text() != edit.ownText)
        txtWidth_->setText(edit.ownText);
    // Empty when the aspect is not kept or the text did not convert; the height box then keeps its
    // text.
    if (!edit.otherText.isEmpty())
        txtHeight_->setText(edit.otherText);
    updating_ = false;
}

// The same exchange with the sides swapped; it shares updating_ with the width's slot, so
// whichever box changed first leads.
void frmResize::txtHeight_Change()
{
    if (updating_)
        return;
    updating_ = true;
    const PaperSize::Edit edit = size_.heightEdited(txtHeight_->text());
    if (txtHeight_->text() != edit.ownText)
        txtHeight_->setText(edit.ownText);
    if (!edit.otherText.isEmpty())
        txtWidth_->setText(edit.otherText);
    updating_ = false;
}

void frmResize::Command2_Click()
{
    close();
}

void frmResize::Command1_Click()
{
    bool okW = false;
    bool okH = false;
    const int width = txtWidth_->text().toInt(&okW);
    const int height = txtHeight_->text().toInt(&okH);
    // Text beyond int, such as 3000000000, fails the conversion and counts like no change: the
    // dialog closes and the editor is not called.
    if (!okW || !okH || width <= 0 || height <= 0 || PaperSize::unchanged(canvasSize(), QSize(width, height))) {
        close();
        return;
    }
    // When the editor answers false the dialog stays open with its entries, so another size can be
    // tried.
    if (!editor_.applyPaperSize(QSize(width, height), check2_->isChecked()))
        return;
    close();
}

} // namespace picture
