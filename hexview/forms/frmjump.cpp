/*
 * Asks for a place to jump to, as an offset in one modal dialog and as a page number in the other.
 * Neither jumps itself: the caller reads Tag() and text() once the dialog has ended. The tag on
 * Label1 starts as "CANCEL" and turns into "OK" when GO finds that the input reads as a number, so
 * any other way out counts as cancelled. Input that does not read as a number keeps the dialog
 * open for another try.
 */
#include "hexview/forms/frmjump.h"

#include "hexview/forms/keyfilter.h"
#include "hexview/hexsession.h"

#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QFont sansBold(double points)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

// Focus and selection are set after the message, so the next key typed replaces the rejected
// input.
void notANumber(QDialog* dialog, QLineEdit* text)
{
    platform::showMessage(dialog, dialog->windowTitle(), QStringLiteral("Quarn Web HEX Editor "),
                          platform::MsgButtons::Ok, platform::MsgIcon::Information);
    text->selectAll();
    text->setFocus();
}

} // namespace

// The offset text fills both the caption and the box; for offset 256 in a file of 1024 bytes the
// caption reads "256 of 1024". The file size is kept for the spin button that needs it.
frmOffSet::frmOffSet(QWidget* owner, const QString& selectedOffset, qint64 fileSize)
    : QDialog(owner), fileSize_(fileSize)
{
    setObjectName(QStringLiteral("frmOffSet"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    // Form_Activate: the caption tells where the selection is, the box starts there.
    setWindowTitle(selectedOffset + QStringLiteral(" of ") + QString::number(fileSize));
    Label1 = new QLabel(QStringLiteral("Offset"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(sansBold(9.75));
    // Set before anything can be clicked, so closing by the title bar, which runs no handler here,
    // still reads as cancelled.
    Label1->setProperty("Tag", QStringLiteral("CANCEL"));
    Text1 = new QLineEdit(selectedOffset, this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Room for any 64-bit offset, in decimal or as "&H" and hexadecimal digits.
    Text1->setMaxLength(20);
    auto* down = new QPushButton(QStringLiteral("▼"), this);
    down->setObjectName(QStringLiteral("UpDown1Down"));
    auto* up = new QPushButton(QStringLiteral("▲"), this);
    up->setObjectName(QStringLiteral("UpDown1Up"));
    for (QPushButton* b : {up, down}) {
        b->setFixedWidth(20);
        b->setAutoDefault(false);
    }
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* dec = new QRadioButton(QStringLiteral("&Dec"), frame);
    dec->setObjectName(QStringLiteral("Option1(0)"));
    dec->setChecked(true);
    hex_ = new QRadioButton(QStringLiteral("&Hex"), frame);
    hex_->setObjectName(QStringLiteral("Option1(1)"));
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->addWidget(dec);
    frameLayout->addWidget(hex_);
    auto* go = new QPushButton(QStringLiteral("&GO"), this);
    go->setObjectName(QStringLiteral("command1"));
    go->setAutoDefault(false);
    // The cancel button lies below the client area: reached by Escape or its access key.
    auto* cancel = new QPushButton(QStringLiteral("&Cansel"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setAutoDefault(false);
    // The button is left out of the row layout, so it adds nothing to the size hint and is not
    // moved by it. This position is provisional, as the final height is not known yet.
    cancel->setGeometry(0, 630 / 15, 60, 20);
    auto* row = new QHBoxLayout(this);
    row->addWidget(Label1);
    row->addWidget(Text1);
    row->addWidget(up);
    row->addWidget(down);
    row->addWidget(frame);
    row->addWidget(go);
    // As designed, or larger where this machine's fonts make the controls need more.
    setFixedSize(std::max(5205 / 15 + 60, sizeHint().width()), std::max(570 / 15 + 16, sizeHint().height()));
    // Needs the height fixed just above. The minimum works out as 347 + 60 = 407 wide and 38 + 16
    // = 54 high, so the button starts at y 58 or lower, outside the window.
    cancel->move(0, height() + 4);
    connect(go, &QPushButton::clicked, this, &frmOffSet::command1_Click);
    connect(cancel, &QPushButton::clicked, this, &frmOffSet::Command2_Click);
    connect(down, &QPushButton::clicked, this, &frmOffSet::UpDown1_DownClick);
    connect(up, &QPushButton::clicked, this, &frmOffSet::UpDown1_UpClick);
    // The same filter applies whether Dec or Hex is chosen; whether the text makes a number is
    // settled in command1_Click().
    KeyFilter::install(Text1, [this](QLineEdit* edit, QChar typed, QKeyEvent*) {
        if (typed == QChar(13)) {
            command1_Click();
            return KeyVerdict::Drop;
        }
        return hexDigitsOnly(edit, typed);
    });
    Text1->selectAll();
    platform::centreOnScreen(this);
}

// After GO with Hex chosen, the text carries the "&H" prefix, which tells the caller the base.
QString frmOffSet::text() const
{
    return Text1->text();
}

QString frmOffSet::Tag() const
{
    return Label1->property("Tag").toString();
}

// In hex mode "1F" becomes "&H1F" before the test, so the same check serves both bases. The tag is
// set before accept(), because the caller may read it as soon as the dialog ends.
void frmOffSet::command1_Click()
{
    if (hex_->isChecked())
        Text1->setText(QStringLiteral("&H") + Text1->text());
    if (hexview::GoTo::readsAsNumber(Text1->text())) {
        Label1->setProperty("Tag", QStringLiteral("OK"));
        accept();
        return;
    }
    notANumber(this, Text1);
}

void frmOffSet::Command2_Click()
{
    Label1->setProperty("Tag", QStringLiteral("CANCEL"));
    reject();
}

// This step is given the file size along with the text; the opposite one works from the text
// alone.
void frmOffSet::UpDown1_DownClick()
{
    Text1->setText(hexview::GoTo::spinDown(Text1->text(), fileSize_));
}

void frmOffSet::UpDown1_UpClick()
{
    Text1->setText(hexview::GoTo::spinUp(Text1->text()));
}

// The page count goes into the range label and is not kept, so no check against it is made in this
// dialog. The box starts empty.
frmPage::frmPage(QWidget* owner, const QString& pageLabel, qint64 pageCount) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPage"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    setWindowTitle(pageLabel);
    Label1 = new QLabel(QStringLiteral("&Page:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(sansBold(9.75));
    Label1->setProperty("Tag", QStringLiteral("CANCEL"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(20);
    Label1->setBuddy(Text1);
    auto* go = new QPushButton(QStringLiteral("&GO"), this);
    go->setObjectName(QStringLiteral("command1"));
    go->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("Command2"));
    close->setAutoDefault(false);
    auto* range = new QLabel(QStringLiteral("1  -  ") + QString::number(pageCount), this);
    range->setObjectName(QStringLiteral("Label2"));
    range->setFont(sansBold(8.25));
    auto* row = new QHBoxLayout(this);
    row->addWidget(Label1);
    row->addWidget(Text1);
    row->addWidget(go);
    setFixedSize(std::max(3045 / 15 + 40, sizeHint().width()), std::max(510 / 15 + 16, sizeHint().height()));
    // Both widgets stay outside the row layout and are placed below the fixed client height, so
    // this has to follow setFixedSize().
    close->move(0, height() + 4);
    range->move(0, height() + 30);
    connect(go, &QPushButton::clicked, this, &frmPage::command1_Click);
    connect(close, &QPushButton::clicked, this, &frmPage::Command2_Click);
    // Passes digits and backspace, so a sign cannot be typed. Pasted text does not go through this
    // test, which is why GO checks the whole text again.
    KeyFilter::install(Text1, [this](QLineEdit*, QChar typed, QKeyEvent*) {
        if (typed == QChar(13)) {
            command1_Click();
            return KeyVerdict::Drop;
        }
        return typed == QChar(8) || typed.isDigit() ? KeyVerdict::Pass : KeyVerdict::Drop;
    });
    platform::centreOnScreen(this);
}

QString frmPage::text() const
{
    return Text1->text();
}

QString frmPage::Tag() const
{
    return Label1->property("Tag").toString();
}

// Checks that the text is a number before looking at its value, then raises anything below 1 to
// the first page: "0" becomes "1", "12" stays. The corrected text is what text() returns.
void frmPage::command1_Click()
{
    if (!hexview::GoTo::readsAsNumber(Text1->text())) {
        notANumber(this, Text1);
        return;
    }
    // Text without a line value falls back to 1 in the comparison and is therefore left unchanged.
    if (hexview::GoTo::lineValue(Text1->text()).value_or(1) < 1)
        Text1->setText(QStringLiteral("1"));
    Label1->setProperty("Tag", QStringLiteral("OK"));
    accept();
}

void frmPage::Command2_Click()
{
    Label1->setProperty("Tag", QStringLiteral("CANCEL"));
    reject();
}
