/*
 * Keeps four line edits showing one number in four bases. A key passes the field's filter, changes
 * its text and so calls fieldChanged, which uses decimal text as the step between the bases.
 * ActiveField_, set when a field gains the focus, tells typed changes from those fieldChanged
 * makes itself.
 */
#include "hexview/forms/frmconvert.h"

#include "hexview/forms/keyfilter.h"
#include "hexview/numconvert.h"

#include "platform/widgets/windowplacement.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace hexview::NumConvert;

frmConvert::frmConvert(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmConvert"));
    setWindowTitle(QStringLiteral("Convert"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    struct Field {
        int number;
        const char* label;
        const char* labelName;
        int limit;
        const char* allowed;
    };
    // The limits fit 32 bits: 8 hex digits, 32 binary digits and 11 octal digits, since 32 / 3
    // rounds up to 11. A limit of 0 leaves the decimal field's length as Qt sets it.
    const Field fields[] = {
        {1, "&DEC", "Label1(1)", 0, "0123456789-"},
        {2, "&HEX", "Label1(0)", 8, "0123456789ABCDEF"},
        {3, "&BIN", "Label1(2)", 32, "01"},
        {4, "&OCT", "Label1(3)", 11, "01234567"},
    };
    auto* grid = new QGridLayout(this);
    for (const Field& f : fields) {
        auto* label = new QLabel(QString::fromLatin1(f.label), this);
        label->setObjectName(QString::fromLatin1(f.labelName));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Text%1").arg(f.number));
        if (f.limit > 0)
            edit->setMaxLength(f.limit);
        label->setBuddy(edit);
        grid->addWidget(label, f.number - 1, 0);
        grid->addWidget(edit, f.number - 1, 1);
        // Fields are kept under their numbers 1 to 4; slot 0 stays null.
        Text[f.number] = edit;
        edit->installEventFilter(this);
        const QString allowed = QString::fromLatin1(f.allowed);
        const bool raise = f.number == 2;
        KeyFilter::install(edit, [allowed, raise](QLineEdit* e, QChar typed, QKeyEvent*) {
            if (typed == QChar(8))
                return KeyVerdict::Pass;
            if (typed == QChar(13))
                return KeyVerdict::Drop;
            const QChar c = raise ? typed.toUpper() : typed;
            if (!allowed.contains(c))
                return KeyVerdict::Drop;
            // A typed "a" becomes "A": the capital is inserted here and the original key dropped,
            // or both would appear.
            if (c != typed) {
                e->insert(QString(c));
                return KeyVerdict::Drop;
            }
            return KeyVerdict::Pass;
        });
        connect(edit, &QLineEdit::textChanged, this, [this, n = f.number] { fieldChanged(n); });
    }
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(close, 4, 1, Qt::AlignRight);
    platform::centreOnScreen(this);
}

void frmConvert::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Text[1]->setFocus();
    ActiveField_ = 1; // the DEC field has the focus
}

bool frmConvert::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        for (int i = 1; i <= 4; ++i) {
            if (watched == Text[i]) {
                ActiveField_ = i;
                // Selecting waits for the event loop, as the mouse press that gave the focus would
                // otherwise clear the selection when it is handled.
                QTimer::singleShot(0, Text[i], &QLineEdit::selectAll);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmConvert::keyPressEvent(QKeyEvent* event)
{
    // Enter is swallowed so that QDialog does not look for a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event); // Escape closes
}

void frmConvert::fieldChanged(int field)
{
    // setText below emits textChanged too; without this test the fields would rewrite one another,
    // and the typed text with them.
    if (field != ActiveField_)
        return;
    const auto set = [this](int i, const QString& text) { Text[i]->setText(text); };
    switch (field) {
    case 1: {
        const QString dec = Text[1]->text();
        set(2, cvDecToHex(dec));
        set(3, cvDecToBin(dec));
        set(4, cvDecToOct(dec));
        break;
    }
    case 2: {
        // Decimal text is the common step: the hex value becomes decimal first, and the other two
        // bases are made from that.
        const QString v = cvHexToDec(Text[2]->text());
        set(1, v);
        set(3, cvDecToBin(v));
        set(4, cvDecToOct(v));
        break;
    }
    case 3: {
        const QString v = cvBinToDec(Text[3]->text());
        set(1, v);
        set(2, cvDecToHex(v));
        set(4, cvDecToOct(v));
        break;
    }
    case 4: {
        const QString v = cvOctToDec(Text[4]->text());
        set(1, v);
        set(2, cvDecToHex(v));
        set(3, cvDecToBin(v));
        break;
    }
    default: break;
    }
}
