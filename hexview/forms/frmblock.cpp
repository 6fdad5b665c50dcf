/*
 * Asks for two offsets and for what to do with the bytes between them, and keeps the answers for
 * the caller to read after the dialog has closed. Option1_Click switches the controls between
 * copying and filling, so the format buttons and the fill value are not usable together.
 * Command1_Click checks the fields and accepts; the accessors then return the offsets as text,
 * which BlockTools::offsetValue parses. The outcome also stands in a property on Label1_0, read by
 * Tag.
 */
#include "hexview/forms/frmblock.h"

#include "hexview/forms/keyfilter.h"

#include "platform/widgets/windowplacement.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using hexview::BlockTools::Format;

frmBlock::frmBlock(QWidget* owner, const QString& selectedOffset, qint64 fileSize) : QDialog(owner), fileSize_(fileSize)
{
    setObjectName(QStringLiteral("frmBlock"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    setWindowTitle(selectedOffset + QStringLiteral(" of ") + QString::number(fileSize));
    Label1_0 = new QLabel(QStringLiteral("Line Start:"), this);
    Label1_0->setObjectName(QStringLiteral("Label1(0)"));
    // The property stays empty until OK or Cancel is used; closing by the title bar does not go
    // through either handler and leaves it empty.
    Label1_0->setProperty("Tag", QString());
    Text1 = new QLineEdit(selectedOffset, this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2 = new QLineEdit(selectedOffset, this);
    Text2->setObjectName(QStringLiteral("Text2"));
    // Makes one pair of arrow buttons for a field. The field pointer is copied into the click
    // handlers, since the lambda's parameters are gone when a click comes; fileSize_ is read
    // through this at that moment.
    const auto arrows = [this](const QString& name, QLineEdit* field) {
        auto* box = new QWidget(this);
        box->setObjectName(name);
        auto* up = new QPushButton(QStringLiteral("▲"), box);
        up->setObjectName(name + QStringLiteral("Up"));
        auto* down = new QPushButton(QStringLiteral("▼"), box);
        down->setObjectName(name + QStringLiteral("Down"));
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        for (QPushButton* b : {up, down}) {
            b->setFixedSize(18, 11);
            b->setAutoDefault(false);
            l->addWidget(b);
        }
        connect(up, &QPushButton::clicked, this,
                [this, field] { field->setText(hexview::BlockTools::stepUp(field->text(), fileSize_)); });
        connect(down, &QPushButton::clicked, this,
                [field] { field->setText(hexview::BlockTools::stepDown(field->text())); });
        return box;
    };
    auto* end = new QLabel(QStringLiteral("Liine End:"), this);
    end->setObjectName(QStringLiteral("Label1(1)"));

    auto* frame2 = new QGroupBox(this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* formats = new QVBoxLayout(frame2);
    const char* formatCaptions[] = {"&Hex Format", "&C++ Format", "&Pascal Format"};
    auto* formatGroup = new QButtonGroup(this);
    // The order Hex, C++, Pascal is the one format() decodes by index.
    for (int i = 0; i < 3; ++i) {
        Option2[i] = new QRadioButton(QString::fromLatin1(formatCaptions[i]), frame2);
        Option2[i]->setObjectName(QStringLiteral("Option2(%1)").arg(i));
        formatGroup->addButton(Option2[i]);
        formats->addWidget(Option2[i]);
    }
    Option2[0]->setChecked(true);

    // The action choice stands in sight beside the formats.
    auto* action = new QWidget(this);
    auto* actions = new QVBoxLayout(action);
    auto* actionGroup = new QButtonGroup(this);
    const char* actionCaptions[] = {"Copy to Clipboard", "Feel Block"};
    for (int i = 0; i < 2; ++i) {
        Option1[i] = new QRadioButton(QString::fromLatin1(actionCaptions[i]), action);
        Option1[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        actionGroup->addButton(Option1[i]);
        actions->addWidget(Option1[i]);
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    }
    Option1[0]->setChecked(true);
    Frame1 = new QGroupBox(action);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setEnabled(false);
    auto* value = new QHBoxLayout(Frame1);
    auto* valueLabel = new QLabel(QStringLiteral("Hex Vlaue:"), Frame1);
    valueLabel->setObjectName(QStringLiteral("Label1(2)"));
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text3 = new QLineEdit(Frame1);
    Text3->setObjectName(QStringLiteral("Text3"));
    // Two characters hold one byte's hex digits, so FF is the largest value.
    Text3->setMaxLength(2);
    Text3->setAlignment(Qt::AlignRight);
    Text3->setEnabled(false);
    Text3->setFixedWidth(36);
    value->addWidget(valueLabel);
    value->addWidget(Text3);
    actions->addWidget(Frame1);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Cansel"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    // Without this, QDialog could treat one of the buttons as the default and Enter would press
    // it.
    for (QPushButton* b : {ok, cancel})
        b->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    buttons->addStretch();

    auto* grid = new QGridLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Label1_0);
    top->addWidget(Text1);
    top->addWidget(arrows(QStringLiteral("UpDown1"), Text1));
    top->addWidget(end);
    top->addWidget(Text2);
    top->addWidget(arrows(QStringLiteral("UpDown2"), Text2));
    grid->addLayout(top, 0, 0, 1, 3);
    grid->addWidget(frame2, 1, 0);
    grid->addWidget(action, 1, 1);
    grid->addLayout(buttons, 1, 2);
    // Each call links a control to the one before it, so a control added to the dialog must be put
    // into this chain at its place.
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Option1[0]);
    setTabOrder(Option1[0], Option1[1]);
    setTabOrder(Option1[1], Text3);
    setTabOrder(Text3, Option2[0]);
    setTabOrder(Option2[0], Option2[1]);
    setTabOrder(Option2[1], Option2[2]);
    setTabOrder(Option2[2], ok);
    setTabOrder(ok, cancel);

    connect(ok, &QPushButton::clicked, this, &frmBlock::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &frmBlock::Command2_Click);
    // Digits and Backspace (8) pass; a minus sign is dropped, although offsetValue would accept
    // one, and so is Enter (13).
    const auto digits = [](QLineEdit*, QChar typed, QKeyEvent*) {
        if (typed == QChar(13))
            return KeyVerdict::Drop;
        return typed == QChar(8) || (typed >= QLatin1Char('0') && typed <= QLatin1Char('9')) ? KeyVerdict::Pass
                                                                                             : KeyVerdict::Drop;
    };
    KeyFilter::install(Text1, digits);
    KeyFilter::install(Text2, digits);
    KeyFilter::install(Text3, [](QLineEdit* edit, QChar typed, QKeyEvent*) {
        return typed == QChar(13) ? KeyVerdict::Drop : hexDigitsOnly(edit, typed);
    });
    // Brings colours and enabled states in line with the copy choice, by the same path as a click.
    Option1_Click(0);
    platform::centreOnScreen(this);
}

QString frmBlock::startText() const
{
    return Text1->text();
}

QString frmBlock::endText() const
{
    return Text2->text();
}

bool frmBlock::fill() const
{
    return Option1[1]->isChecked();
}

QString frmBlock::fillText() const
{
    return Text3->text().trimmed();
}

Format frmBlock::format() const
{
    // Hex is the answer when neither of the other two is checked, so there is a result for any
    // state.
    return Option2[1]->isChecked() ? Format::Cpp : Option2[2]->isChecked() ? Format::Pascal : Format::Hex;
}

QString frmBlock::Tag() const
{
    return Label1_0->property("Tag").toString();
}

// The index is ignored and the checked button is read instead. The clicked signal comes after the
// button's state has changed, so the two agree; the constructor's call with 0 works the same way.
void frmBlock::Option1_Click(int)
{
    const bool filling = Option1[1]->isChecked();
    for (QRadioButton* o : Option2)
        o->setEnabled(!filling);
    QPalette p = Text3->palette();
    p.setColor(QPalette::Base, filling ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0));
    Text3->setPalette(p);
    Frame1->setEnabled(filling);
    Text3->setEnabled(filling);
    // The field can take the focus only because it was enabled just above. Going back to copying
    // empties it, so an old value is not carried into a later fill.
    if (filling)
        Text3->setFocus();
    else
        Text3->clear();
}

void frmBlock::Command1_Click()
{
    // The first field that does not parse gets the focus and the dialog stays open. Accepting
    // therefore means that both offsets parse, and the editor dereferences their values on that
    // ground. The file size is not checked here; rangeOf lowers offsets that lie past the end.
    if (!hexview::BlockTools::offsetValue(Text1->text())) {
        Text1->setFocus();
        return;
    }
    if (!hexview::BlockTools::offsetValue(Text2->text())) {
        Text2->setFocus();
        return;
    }
    if (fill() && Text3->text().trimmed().isEmpty()) {
        Text3->setFocus();
        return;
    }
    // Set before accept, so the property is right by the time exec returns.
    Label1_0->setProperty("Tag", QStringLiteral("OK"));
    accept();
}

void frmBlock::Command2_Click()
{
    Label1_0->setProperty("Tag", QStringLiteral("CANCEL"));
    reject();
}

void frmBlock::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through Command2_Click rather than QDialog's own handling, so the property is
    // set to CANCEL here too.
    if (event->key() == Qt::Key_Escape) {
        Command2_Click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // neither button is the default
    QDialog::keyPressEvent(event);
}
