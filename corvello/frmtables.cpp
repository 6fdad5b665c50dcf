/*
 * Lays out the table fields and, on Insert, turns them into one string sent out by signal. The
 * widgets themselves hold the state: the fields keep raw text, and a colour button carries its
 * colour text in a dynamic property, Tag, which paintButton() writes and spec() reads. Insert
 * checks the column and row counts first, then passes spec(), the counts and the width to
 * AddTable() or AddTableAsp(). A successful Insert, like Cancel, asks for the editor's focus
 * before closing.
 */
#include "corvello/frmtables.h"

#include "platform/core/colortext.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvello {

namespace {

// No validator is set, so any text can be typed. Columns and rows are checked only when Insert
// calls parseTableSize().
QLineEdit* numberBox(QWidget* parent, const char* name, const QString& value)
{
    auto* box = new QLineEdit(value, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Packs red into the lowest byte, green into the next and blue into the third, dropping alpha: red
// 255, green 128, blue 0 gives 255 + 32768 = 33023.
std::int32_t colourNumber(const QColor& colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

} // namespace

frmTables::frmTables(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTables"));
    setWindowTitle(QStringLiteral("Insert HTML Table"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    // The default chooser, which setColourChooser() can replace. A cancelled dialog returns an
    // invalid QColor, which colourButton_Click() tests for.
    chooseColour_ = [](QWidget* parent, const QColor& start) {
        QColorDialog dialog(start, parent);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
    };

    Text1 = numberBox(this, "Text1", QStringLiteral("3"));
    Text2 = numberBox(this, "Text2", QStringLiteral("3"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    // addItems() has already selected Left, but in an editable box currentText() returns the edit
    // text, so an untouched dialog gives center.
    Combo1->setEditText(QStringLiteral("center"));
    Text3 = numberBox(this, "Text3", QStringLiteral("2"));
    Text4 = numberBox(this, "Text4", QStringLiteral("1"));
    Text5 = numberBox(this, "Text5", QStringLiteral("1"));
    Check1 = new QCheckBox(QStringLiteral("Space Width"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    Text6 = numberBox(this, "Text6", QStringLiteral("500"));
    pixels_ = new QRadioButton(QStringLiteral("In pixels"), this);
    pixels_->setObjectName(QStringLiteral("Option1_0"));
    pixels_->setChecked(true);
    percent_ = new QRadioButton(QStringLiteral("In percent"), this);
    percent_->setObjectName(QStringLiteral("Option1_1"));
    Check2 = new QCheckBox(QStringLiteral("Make table responce write"), this);
    Check2->setObjectName(QStringLiteral("Check2"));

    auto* numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("Columns"), Text1);
    numbers->addRow(QStringLiteral("Rows"), Text2);
    numbers->addRow(QStringLiteral("Alignment"), Combo1);
    numbers->addRow(QStringLiteral("Border size"), Text3);
    numbers->addRow(QStringLiteral("Cell padding"), Text4);
    numbers->addRow(QStringLiteral("Cell Spacing"), Text5);
    auto* width = new QHBoxLayout;
    width->addWidget(Check1);
    width->addWidget(Text6);
    width->addWidget(pixels_);
    width->addWidget(percent_);
    numbers->addRow(width);
    numbers->addRow(Check2);

    auto* colours = new QVBoxLayout;
    auto addColour = [&](QPushButton*& member, const char* name, const QString& caption) {
        member = addColourButton(QString::fromLatin1(name), caption);
        colours->addWidget(member);
    };
    addColour(cmdBackColor, "cmdBackColor", QStringLiteral("Back color"));
    addColour(cmdBorderColor, "cmdBorderColor", QStringLiteral("Border color"));
    addColour(cmdBorderColorLight, "cmdBorderColorLight", QStringLiteral("Border color light"));
    addColour(cmdBorferColorDark, "cmdBorferColorDark", QStringLiteral("border color dark"));
    addColour(Command3, "Command3", QStringLiteral("First colum color"));
    addColour(Command4, "Command4", QStringLiteral("First row color"));
    colours->addStretch();

    auto* insert = new QPushButton(QStringLiteral("Insert"), this);
    insert->setObjectName(QStringLiteral("Command1"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(insert, &QPushButton::clicked, this, &frmTables::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &frmTables::Command2_Click);
    colours->addWidget(insert);
    colours->addWidget(cancel);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(numbers, 1);
    layout->addLayout(colours);

    // A twip is 1/1440 inch, so at 96 dpi the 7215 by 3420 window is 481 by 228 pixels.
    const double dpi = platform::logicalDpi(this);
    setFixedSize(platform::twipsToPixels(7215, dpi), platform::twipsToPixels(3420, dpi));
    platform::centreOnScreen(this);
}

QPushButton* frmTables::addColourButton(const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setToolTip(QStringLiteral("Text color Memory"));
    // The lambda captures the button, so one handler serves all six and can tell them apart.
    connect(button, &QPushButton::clicked, this, [this, button] { colourButton_Click(button); });
    return button;
}

// Tag holds the value that spec() reads; the style sheet only shows it. An empty text clears both.
void frmTables::paintButton(QPushButton* button, const QString& colourText)
{
    button->setProperty("Tag", colourText);
    button->setStyleSheet(colourText.isEmpty() ? QString()
                                               : QStringLiteral("background-color: %1;").arg(colourText));
}

void frmTables::colourButton_Click(QPushButton* button)
{
    // Starts at white whatever the button shows now. With no chooser set the colour stays invalid
    // and ends as white too.
    QColor colour = chooseColour_ ? chooseColour_(this, Qt::white) : QColor();
    if (!colour.isValid())
        colour = Qt::white; // a cancelled choice gives white
    const QString text = platform::ColorText::colorToHtml(colourNumber(colour));
    paintButton(button, text);
    // A new back colour also replaces the first column and first row colours, even ones picked
    // earlier; to differ from it they must be picked afterwards.
    if (button == cmdBackColor) {
        paintButton(Command3, text);
        paintButton(Command4, text);
    }
}

// A colour button never used has no Tag, so its property converts to an empty string. Counts and
// width are not part of this result; Command1_Click() passes them separately.
TableSpec frmTables::spec() const
{
    TableSpec spec;
    spec.align = Combo1->currentText();
    spec.border = Text3->text();
    spec.cellPadding = Text4->text();
    spec.cellSpacing = Text5->text();
    spec.backColor = cmdBackColor->property("Tag").toString();
    spec.borderColor = cmdBorderColor->property("Tag").toString();
    spec.borderColorLight = cmdBorderColorLight->property("Tag").toString();
    spec.borderColorDark = cmdBorferColorDark->property("Tag").toString();
    spec.firstColumnColor = Command3->property("Tag").toString();
    spec.firstRowColor = Command4->property("Tag").toString();
    return spec;
}

void frmTables::Command1_Click()
{
    const TableSize size = parseTableSize(Text1->text(), Text2->text());
    if (!size.error.isEmpty()) {
        // Nothing is inserted and the wizard stays open for a correction.
        platform::showMessage(this, QStringLiteral("Insert HTML Table"), size.error, platform::MsgButtons::Ok,
                              platform::MsgIcon::Information);
        return;
    }
    const WidthParts width = widthParts(Check1->isChecked(), Text6->text(), percent_->isChecked());
    // Each builder gets its own form of the width: script for AddTableAsp(), html for AddTable().
    // The text is stored before the signal, so a connected slot already finds it in TableText().
    tableText_ = Check2->isChecked() ? AddTableAsp(spec(), size.columns, size.rows, width.script)
                                     : AddTable(spec(), size.columns, size.rows, width.html);
    // Directly connected slots run before emit returns, so the editor's selection is replaced
    // before the focus moves back and the dialog closes.
    emit insertText(tableText_);
    emit focusEditor();
    close();
}

void frmTables::Command2_Click()
{
    emit focusEditor();
    close();
}

} // namespace corvello
