/*
 * Builds the windows that turn filled-in fields into HTML for a table, a marquee, a form, a menu
 * or an inline frame. Each constructor creates the widgets with their starting values and wires
 * the buttons. Insert collects the fields into a plain value (or menu rows), passes it to a text
 * builder in the wizards namespace, hands the text to the target given at construction and closes
 * the window. The targets are held by reference, so they must outlive the window. Colour and file
 * choices go through replaceable functions, where an empty function counts as a cancelled choice.
 */
#include "pagewizards/wizards.h"

#include "platform/core/colortext.h"
#include "platform/core/foldercopy.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"
#include "platform/widgets/filedialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace htmleditor {

namespace wizards {

// Runs Qt's colour dialog modally and waits for it. Leaving it without accepting returns a default
// QColor, which is invalid; callers test isValid() to tell a cancel from a colour.
ColourChooser defaultColourChooser()
{
    return [](QWidget* parent, const QColor& start) {
        QColorDialog dialog(start, parent);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
    };
}

// The picker returns the empty text when the user cancels, so callers test isEmpty() before they
// use the path. The filter text is translated on each call.
FilePicker defaultFilePicker()
{
    return [](QWidget* parent, const QString& startFolder, const QString& filter) {
        // The filters are written "description|patterns"; Qt wants "description (patterns)".
        const QStringList parts = filter.split(QLatin1Char('|'));
        // Parts are taken in pairs, so "All Files |*.*" becomes "All Files (*.*)". A description
        // without a pattern after it is dropped, and an empty filter gives no Qt filter, because
        // the split then yields a single part. Patterns joined by semicolons are joined by spaces
        // instead, as Qt expects within one filter, and ";;" separates the filters.
        QStringList qtFilters;
        for (int i = 0; i + 1 < parts.size(); i += 2)
            qtFilters << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), QString(parts[i + 1]).replace(';', ' '));
        return platform::DialogStart::openFileName(parent, QString(), startFolder, qtFilters.join(QStringLiteral(";;")));
    };
}

// Packs the colour with red in the lowest byte and blue in the highest before the conversion: red
// 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. Alpha is dropped, so a translucent colour
// reads the same as an opaque one.
QString colourText(const QColor& colour)
{
    return platform::ColorText::colorToHtml(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

} // namespace wizards

namespace {

// The object name is copied out of `name`, so a caller may pass a pointer to a temporary, as the
// qPrintable calls in the constructors do. The parent owns the widget; the returned pointer is
// only for access.
QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The box is editable, so the user may enter a text that is not in the list; readers must take
// currentText(), not the index. The starting text is set after the items, because adding items to
// an empty box selects the first one and would overwrite it.
QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items, const QString& text)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    combo->addItems(items);
    combo->setEditText(text);
    return combo;
}

// Qt makes radio buttons with the same parent exclude each other, so the parent given here, or the
// one a layout moves the button to later, decides which group it belongs to.
QRadioButton* radio(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Replaces the widget's whole style sheet, so painting again leaves nothing of the colour before.
// This is display only; the colour handed to the text builders is kept elsewhere.
void paint(QWidget* widget, const QColor& colour)
{
    widget->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

// Offered by both the form wizard and the inline-frame wizard. A chosen entry becomes the complete
// text of the URL box, so each one must be a usable start of an address.
const QStringList kAddressTypes = {
    QStringLiteral("http://www."), QStringLiteral("file://"),  QStringLiteral("ftp://"),
    QStringLiteral("gopher://"),   QStringLiteral("https://"), QStringLiteral("mailto:"),
    QStringLiteral("news:"),       QStringLiteral("telnet:"),  QStringLiteral("wais:"),
};

// Call this before the window is shown: changing the flags of a visible window hides it. Without
// delete-on-close the object survives close(), so its fields and results can still be read
// afterwards and its owner decides when it goes.
void fixedDialog(QDialog* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setModal(false);
}

} // namespace

// ---- frmTables -------------------------------------------------------------------

frmTables::frmTables(wizards::CodeEditorTarget& editor, QWidget* owner)
    : QDialog(owner), editor_(editor), chooseColour_(wizards::defaultColourChooser())
{
    // The starting values describe a 3 by 3 table, 500 pixels wide, with border 2, padding 1 and
    // spacing 1, so Insert works without any typing.
    setObjectName(QStringLiteral("frmTables"));
    setWindowTitle(QStringLiteral("Wizard HTML Table"));
    fixedDialog(this);

    Text1 = lineEdit(this, "Text1", QStringLiteral("3"));
    Text2 = lineEdit(this, "Text2", QStringLiteral("3"));
    Combo1 = comboBox(this, "Combo1",
                      {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"), QStringLiteral("justify")},
                      QStringLiteral("center"));
    Combo2 = comboBox(this, "Combo2",
                      {QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom"), QStringLiteral("baseLine")},
                      QStringLiteral("top"));
    Text3 = lineEdit(this, "Text3", QStringLiteral("2"));
    Text4 = lineEdit(this, "Text4", QStringLiteral("1"));
    Text5 = lineEdit(this, "Text5", QStringLiteral("1"));
    Check1 = checkBox(this, "Check1", QStringLiteral("Space Width"));
    Check1->setChecked(true);
    Text6 = lineEdit(this, "Text6", QStringLiteral("500"));
    // The two units exclude each other because they share a parent, first the dialog and then the
    // Size box when the form layout takes them over. Only the percent button is kept as a member:
    // when it is not checked, the width is in pixels.
    auto* inPixels = radio(this, "Option1_0", QStringLiteral("In pixels"));
    inPixels->setChecked(true);
    inPercent_ = radio(this, "Option1_1", QStringLiteral("In percent"));

    auto* size = new QGroupBox(QStringLiteral("Size"), this);
    auto* sizeForm = new QFormLayout(size);
    sizeForm->addRow(QStringLiteral("Columns"), Text1);
    sizeForm->addRow(QStringLiteral("Rows"), Text2);
    // The check box stands in the label column, so it reads as the caption of the width field it
    // governs.
    sizeForm->addRow(Check1, Text6);
    sizeForm->addRow(inPixels, inPercent_);
    auto* layoutBox = new QGroupBox(QStringLiteral("Layout"), this);
    auto* layoutForm = new QFormLayout(layoutBox);
    layoutForm->addRow(QStringLiteral("Alignment"), Combo1);
    layoutForm->addRow(QStringLiteral("Vertical Align"), Combo2);
    layoutForm->addRow(QStringLiteral("Border size"), Text3);
    layoutForm->addRow(QStringLiteral("Cell padding"), Text4);
    layoutForm->addRow(QStringLiteral("Cell Spacing"), Text5);

    auto* colours = new QVBoxLayout;
    // A colour button has no "Tag" property until a colour is chosen for it, and values() then
    // reads the empty text. That is how an unset colour differs from a chosen white.
    cmdBackColor = colourButton("cmdBackColor", QStringLiteral("Back color"));
    cmdBorderColor = colourButton("cmdBorderColor", QStringLiteral("Border color"));
    cmdBorderColorLight = colourButton("cmdBorderColorLight", QStringLiteral("Border color light"));
    cmdBorferColorDark = colourButton("cmdBorferColorDark", QStringLiteral("border color dark"));
    Command3 = colourButton("Command3", QStringLiteral("First colum color"));
    Command4 = colourButton("Command4", QStringLiteral("First row color"));
    for (QPushButton* b : {cmdBackColor, cmdBorderColor, cmdBorderColorLight, cmdBorferColorDark, Command3, Command4})
        colours->addWidget(b);
    auto* insert = button(this, "Command1", QStringLiteral("Insert"));
    auto* cancel = button(this, "Command2", QStringLiteral("Cancel"));
    connect(insert, &QPushButton::clicked, this, &frmTables::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &frmTables::Command2_Click);
    colours->addStretch();
    colours->addWidget(insert);
    colours->addWidget(cancel);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(size);
    layout->addWidget(layoutBox);
    layout->addLayout(colours);
    platform::centreOnScreen(this);
}

// Creates a button that passes itself to colourButton_Click, so one handler serves all the
// colours. The pointer is captured by value because the lambda runs long after this call has
// returned.
QPushButton* frmTables::colourButton(const char* name, const QString& caption)
{
    auto* b = button(this, name, caption);
    b->setToolTip(QStringLiteral("Text color Memory"));
    connect(b, &QPushButton::clicked, this, [this, b] { colourButton_Click(b); });
    return b;
}

// The choice starts at white each time, whatever colour the button holds already. A missing
// chooser behaves like a cancelled one.
void frmTables::colourButton_Click(QPushButton* clicked)
{
    const QColor colour = chooseColour_ ? chooseColour_(this, Qt::white) : QColor();
    if (!colour.isValid())
        return; // cancelled: nothing changes
    const QString text = wizards::colourText(colour);
    // The "Tag" property is where the chosen colour lives and what values() reads; painting the
    // button only shows it. Both are set together so that the window never shows a colour other
    // than the one it will insert.
    auto set = [&](QPushButton* b) {
        b->setProperty("Tag", text);
        paint(b, colour);
    };
    set(clicked);
    // The back colour spreads to the first column and the first row, replacing what was chosen
    // there before. To give those their own colour the user picks them after the back colour: back
    // blue and then first row red leaves the column blue and the row red.
    if (clicked == cmdBackColor) {
        set(Command3);
        set(Command4);
    }
}

// Takes the texts as they stand, without checking them. The counts and the width are left out
// because the text builders receive them as separate arguments. A colour that was never chosen
// comes back as the empty text, since a missing property converts to one.
wizards::TableWizardValues frmTables::values() const
{
    wizards::TableWizardValues v;
    v.align = Combo1->currentText();
    v.valign = Combo2->currentText();
    v.border = Text3->text();
    v.cellPadding = Text4->text();
    v.cellSpacing = Text5->text();
    v.backColor = cmdBackColor->property("Tag").toString();
    v.borderColor = cmdBorderColor->property("Tag").toString();
    v.borderColorLight = cmdBorderColorLight->property("Tag").toString();
    v.borderColorDark = cmdBorferColorDark->property("Tag").toString();
    v.firstColumnColor = Command3->property("Tag").toString();
    v.firstRowColor = Command4->property("Tag").toString();
    return v;
}

// Builds the table from counts and a width attribute given by the caller instead of the window's
// own fields, while alignment, border and colours still come from values(). The text is kept in
// tableHtml_ and the editor is shown, but nothing is put into it and the window stays open.
void frmTables::AddTable(int columns, int rows, const QString& widthAttribute)
{
    tableHtml_ = wizards::tableWizardText(values(), columns, rows, widthAttribute);
    editor_.showCodeEditor();
}

// The width attribute is worked out first from the tick, the typed number and the unit, because
// the builder takes it ready made. The counts go over as typed text, so that the builder does the
// number check.
void frmTables::Command1_Click()
{
    const QString width = wizards::tableWizardWidth(Check1->isChecked(), Text6->text(), inPercent_->isChecked());
    // A count that is not a number, or a table too large, hands over the empty text.
    tableHtml_ = wizards::tableWizardInsertText(values(), Text1->text(), Text2->text(), width);
    // The editor is shown before it receives the text and is focused after that, so the user can
    // go on typing there. tableHtml_ keeps the text after the window has closed.
    editor_.showCodeEditor();
    editor_.setSelectedText(tableHtml_);
    editor_.focusCodeEditor();
    close();
}

// Leaves tableHtml_ as it was, so after a cancel it still holds the text of an earlier insert, if
// there was one.
void frmTables::Command2_Click()
{
    editor_.focusCodeEditor();
    close();
}

// ---- frmwizMarquee --------------------------------------------------------------

frmwizMarquee::frmwizMarquee(wizards::CodeEditorTarget& editor, const QColor& mainBackColour, wizards::Build build,
                             QWidget* owner)
    : QDialog(owner), editor_(editor), build_(build), chooseColour_(wizards::defaultColourChooser()),
      swatch_(build == wizards::Build::Corvello ? QColor(Qt::white) : mainBackColour)
{
    // The swatch starts white for Corvello and at the caller's main back colour otherwise. Its
    // colour is handed over even when the user never touches it, so this start value can end up in
    // the markup.
    setObjectName(QStringLiteral("frmwizMarquee"));
    setWindowTitle(build == wizards::Build::Corvello ? QStringLiteral("Marquee") : QStringLiteral("Wizard Marquee"));
    fixedDialog(this);

    Text1 = lineEdit(this, "Text1");
    auto* textBox = new QGroupBox(QStringLiteral("Text"), this);
    (new QVBoxLayout(textBox))->addWidget(Text1);

    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* directionLayout = new QVBoxLayout(direction);
    // These captions are also data: values() hands over the text of the checked button as the
    // direction, so rewording or translating a caption changes what the text builder receives.
    const QStringList directions = build == wizards::Build::Corvello
                                       ? QStringList{QStringLiteral("Left"), QStringLiteral("Right")}
                                       : QStringList{QStringLiteral("Left"), QStringLiteral("Right"),
                                                     QStringLiteral("Up"), QStringLiteral("Down")};
    // Only as many slots of Option1 are filled as there are directions: two for Corvello, four
    // otherwise. The loop in values() passes over null slots, so the unfilled ones have to be
    // null.
    for (int i = 0; i < directions.size(); ++i) {
        Option1[i] = radio(direction, qPrintable(QStringLiteral("Option1_%1").arg(i)), directions[i]);
        directionLayout->addWidget(Option1[i]);
    }
    Option1[0]->setChecked(true);

    Text2 = lineEdit(this, "Text2", QStringLiteral("90"));
    Text3 = lineEdit(this, "Text3", QStringLiteral("10"));
    auto* speed = new QGroupBox(QStringLiteral("Speed"), this);
    auto* speedForm = new QFormLayout(speed);
    speedForm->addRow(QStringLiteral("Delay"), Text2);
    speedForm->addRow(QStringLiteral("Amount"), Text3);

    // Builds a titled box with three options and stores the buttons in `options`. It needs exactly
    // three captions, as the loop indexes them directly. The box is the parent of its buttons, so
    // Behavior and Align Text exclude only among themselves and not across the window.
    auto group = [this](const QString& title, const char* prefix, const QStringList& captions,
                        std::array<QRadioButton*, 3>& options) {
        auto* box = new QGroupBox(title, this);
        auto* layout = new QVBoxLayout(box);
        for (int i = 0; i < 3; ++i) {
            options[i] = radio(box, qPrintable(QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(i)), captions[i]);
            layout->addWidget(options[i]);
        }
        // With the first option checked and Qt keeping one checked per group, values() finds a
        // choice in each group.
        options[0]->setChecked(true);
        return box;
    };
    auto* behavior = group(QStringLiteral("Behavior"), "Option2",
                           build == wizards::Build::Corvello
                               ? QStringList{QStringLiteral("Scoll"), QStringLiteral("Slide"), QStringLiteral("Alternate")}
                               : QStringList{QStringLiteral("Scroll"), QStringLiteral("Slide"), QStringLiteral("Alternate")},
                           Option2);
    auto* align = group(QStringLiteral("Align Text"), "Option3",
                        {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")}, Option3);

    Check1 = checkBox(this, "Check1", QStringLiteral("Width"));
    Text4 = lineEdit(this, "Text4");
    Text4->setEnabled(false);
    Check2 = checkBox(this, "Check2", QStringLiteral("Height"));
    Text5 = lineEdit(this, "Text5");
    Text5->setEnabled(false);
    auto* size = new QGroupBox(QStringLiteral("Size"), this);
    auto* sizeGrid = new QGridLayout(size);
    sizeGrid->addWidget(Check1, 0, 0);
    sizeGrid->addWidget(Text4, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("px"), size), 0, 2);
    sizeGrid->addWidget(Check2, 1, 0);
    sizeGrid->addWidget(Text5, 1, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("px"), size), 1, 2);
    // Ticking enables the box; unticking leaves it as it is.
    connect(Check1, &QCheckBox::clicked, this, [this](bool on) {
        // The signal is clicked, which follows the user's action and not setChecked(), so ticking
        // the box from code does not enable the field.
        if (on) {
            Text4->setEnabled(true);
            Text4->setFocus();
        }
    });
    connect(Check2, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            Text5->setEnabled(true);
            Text5->setFocus();
        }
    });

    auto* background = new QGroupBox(QStringLiteral("Background color"), this);
    auto* backgroundLayout = new QHBoxLayout(background);
    backgroundcolor = new QWidget(background);
    backgroundcolor->setObjectName(QStringLiteral("backgroundcolor"));
    // An empty widget has no size of its own, so without this minimum the layout could shrink the
    // swatch to nothing.
    backgroundcolor->setMinimumSize(40, 20);
    paint(backgroundcolor, swatch_);
    auto* choose = button(background, "Command1", QStringLiteral("..."));
    connect(choose, &QPushButton::clicked, this, &frmwizMarquee::Command1_Click);
    backgroundLayout->addWidget(backgroundcolor);
    backgroundLayout->addWidget(choose);

    auto* insert = button(this, "Command2", QStringLiteral("&Insert"));
    auto* cancel = button(this, "Command3", QStringLiteral("&Cancel"));
    connect(insert, &QPushButton::clicked, this, &frmwizMarquee::Command2_Click);
    connect(cancel, &QPushButton::clicked, this, &frmwizMarquee::Command3_Click);

    auto* grid = new QGridLayout(this);
    // The grid has three columns; the text box and the button row span all of them, and the six
    // option boxes fill the two rows between.
    grid->addWidget(textBox, 0, 0, 1, 3);
    grid->addWidget(direction, 1, 0);
    grid->addWidget(behavior, 1, 1);
    grid->addWidget(align, 1, 2);
    grid->addWidget(speed, 2, 0);
    grid->addWidget(size, 2, 1);
    grid->addWidget(background, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(insert);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 3);
}

// Starts at black, not at the current swatch. On a cancel the old colour stays. swatch_ is the
// value that gets inserted and the painted widget only mirrors it, so the two must change
// together.
void frmwizMarquee::Command1_Click()
{
    const QColor colour = chooseColour_ ? chooseColour_(this, Qt::black) : QColor();
    if (!colour.isValid())
        return;
    swatch_ = colour;
    paint(backgroundcolor, swatch_);
}

wizards::MarqueeValues frmwizMarquee::values() const
{
    wizards::MarqueeValues v;
    v.text = Text1->text();
    // The last selected direction wins; Corvello has Left and Right only.
    v.direction = Option1[0]->text();
    // The first direction is set beforehand as a fallback, so the value is not empty even if no
    // button is checked. Null entries are the directions this build does not offer.
    for (QRadioButton* option : Option1) {
        if (option && option->isChecked())
            v.direction = option->text();
    }
    v.delay = Text2->text();
    v.amount = Text3->text();
    // Tests the left and right buttons and takes the middle one as the remaining case: with
    // "Right" checked the first test fails and the second yields "Right"; with neither checked the
    // result is "Center". The behaviour below is chosen the same way.
    v.align = Option3[0]->isChecked() ? Option3[0]->text() : Option3[2]->isChecked() ? Option3[2]->text()
                                                                                      : Option3[1]->text();
    v.behavior = Option2[0]->isChecked() ? Option2[0]->text() : Option2[2]->isChecked() ? Option2[2]->text()
                                                                                         : Option2[1]->text();
    v.sized = Check1->isChecked();
    v.width = Text4->text();
    v.height = Text5->text();
    v.backgroundColor = wizards::colourText(swatch_);
    return v;
}

// The text is built before the editor is touched. For Corvello it is only put in at the caret, and
// showing and focusing the editor is left out; otherwise the editor is shown first and focused
// last.
void frmwizMarquee::Command2_Click()
{
    const QString text = wizards::marqueeText(values(), build_);
    if (build_ == wizards::Build::Corvello) {
        editor_.setSelectedText(text);
    } else {
        editor_.showCodeEditor();
        editor_.setSelectedText(text);
        editor_.focusCodeEditor();
    }
    close();
}

// Nothing is inserted. In the Lumbrae build the focus goes to the main window, unlike the table
// wizard, whose Cancel returns to the code editor.
void frmwizMarquee::Command3_Click()
{
    if (build_ == wizards::Build::Lumbrae)
        editor_.focusMainWindow();
    close();
}

// ---- frmAction ------------------------------------------------------------------

frmAction::frmAction(wizards::CodeEditorTarget& editor, wizards::Build build, QWidget* owner)
    : QDialog(owner), editor_(editor), build_(build)
{
    // This window does not go through fixedDialog, so it keeps the ordinary dialog flags and can
    // be resized.
    setObjectName(QStringLiteral("frmAction"));
    setWindowTitle(build == wizards::Build::Corvello ? QStringLiteral("Form Action")
                                                     : QStringLiteral("Wizard Form Action"));
    setModal(false);

    TextName = lineEdit(this, "TextName", QStringLiteral("form1_Name"));
    ComboType = comboBox(this, "ComboType", kAddressTypes, QStringLiteral("http://www."));
    TextURL = lineEdit(this, "TextURL", QStringLiteral("http://www."));
    // Puts the caret behind the prefix, so that typing continues the address instead of going in
    // front of it.
    TextURL->setCursorPosition(TextURL->text().size());
    // textActivated comes from the user's choice in the list, not from setting the text in code,
    // so building the window does not run the handler. It also comes when the same entry is picked
    // again, which resets the URL box to that prefix.
    connect(ComboType, &QComboBox::textActivated, this, &frmAction::ComboType_Click);
    OptionGET = radio(this, "OptionGET", QStringLiteral("GET"));
    OptionPOST = radio(this, "OptionPOST", QStringLiteral("POST"));
    OptionType0 = radio(this, "OptionType0",
                        build == wizards::Build::Corvello ? QStringLiteral("------") : QStringLiteral("----"));
    // At this point all five option buttons still share the dialog as parent and so exclude each
    // other. Checking GET or POST before they move into their own boxes would untick this one.
    OptionType0->setChecked(true);
    OptionTypeMIME = radio(this, "OptionTypeMIME", QStringLiteral("MIME mode"));
    OptionTypeTEXT = radio(this, "OptionTypeTEXT", QStringLiteral("TEXT mode"));
    // The empty first entry stands for no target. The box is editable, so the name of a frame can
    // be typed as well.
    ComboTarget = comboBox(this, "ComboTarget",
                           {QString(), QStringLiteral("_blank"), QStringLiteral("_self"), QStringLiteral("_parent"),
                            QStringLiteral("_top"), QStringLiteral("_search")},
                           QString());

    auto* formName = new QGroupBox(QStringLiteral("Form Name"), this);
    (new QVBoxLayout(formName))->addWidget(TextName);
    auto* action = new QGroupBox(QStringLiteral("Action"), this);
    auto* actionForm = new QFormLayout(action);
    actionForm->addRow(QStringLiteral("Type"), ComboType);
    actionForm->addRow(QStringLiteral("URL"), TextURL);
    // The two groups of option buttons must not exclude each other.
    auto* method = new QGroupBox(QStringLiteral("Send Method"), this);
    auto* methodLayout = new QHBoxLayout(method);
    methodLayout->addWidget(OptionGET);
    methodLayout->addWidget(OptionPOST);
    auto* encoding = new QGroupBox(QStringLiteral("Encoding type"), this);
    auto* encodingLayout = new QVBoxLayout(encoding);
    encodingLayout->addWidget(OptionType0);
    encodingLayout->addWidget(OptionTypeMIME);
    encodingLayout->addWidget(OptionTypeTEXT);
    OptionGET->setParent(method);
    OptionPOST->setParent(method);
    // Without a choice the form is sent by post: the window shows it chosen (once in its
    // own group, where no other option button unticks it).
    OptionPOST->setChecked(true);
    auto* target = new QGroupBox(QStringLiteral("Target"), this);
    (new QVBoxLayout(target))->addWidget(ComboTarget);

    auto* samples = new QGroupBox(QStringLiteral("Embed  Name"), this);
    auto* sampleGrid = new QGridLayout(samples);
    int row = 0;
    // Adds one line to the grid: a tick in column 0 and its sample in column 1. The tick is stored
    // through the reference into the member that values() reads later. `row` moves on with each
    // call, so the order of the calls is the order on screen. `sample` may be null, and then the
    // second column stays free.
    auto addSample = [&](QCheckBox*& tick, const char* tickName, QWidget* sample) {
        tick = checkBox(samples, tickName, QString());
        sampleGrid->addWidget(tick, row, 0);
        sampleGrid->addWidget(sample, row, 1);
        ++row;
        if (sample)
            sample->setEnabled(false);
        // Each tick toggles its sample's enabled state.
        connect(tick, &QCheckBox::clicked, this, [sample] {
            // Flips the state instead of copying the tick's. Both start off, tick clear and sample
            // disabled, so they agree as long as only clicks change them; setting a tick or
            // enabling a sample from code would leave them opposite.
            if (sample)
                sample->setEnabled(!sample->isEnabled());
        });
    };
    TextText = lineEdit(samples, "TextText", QStringLiteral("Text1_Name"));
    TextPasword = lineEdit(samples, "TextPasword", QStringLiteral("Pasword1_Name"));
    ComboCombo = comboBox(samples, "ComboCombo", {}, QStringLiteral("Combo1_Name"));
    // The list gets an entry only in the Lumbrae build, and no entry is selected at the start.
    // Until the user selects one, values() reports an empty list name.
    ListList = new QListWidget(samples);
    ListList->setObjectName(QStringLiteral("ListList"));
    if (build == wizards::Build::Lumbrae)
        ListList->addItem(QStringLiteral("List1_Name"));
    TextArea = new QPlainTextEdit(samples);
    TextArea->setObjectName(QStringLiteral("TextArea"));
    // The line feed at the end is part of the name: values() turns it into CR LF, so the untouched
    // sample is handed over as "Area1_Name\r\n".
    if (build == wizards::Build::Lumbrae)
        TextArea->setPlainText(QStringLiteral("Area1_Name\n"));
    Check1 = checkBox(samples, "Check1", QStringLiteral("Check1"));
    OptionOption = radio(samples, "OptionOption", QStringLiteral("Option1"));
    OptionOption->setAutoExclusive(false); // alone in its group: once selected it stays
    // Without auto-exclusion a click on a checked radio button would untick it, so the handler
    // checks it again after each click.
    connect(OptionOption, &QRadioButton::clicked, OptionOption, [this] { OptionOption->setChecked(true); });
    auto* submitSample = button(samples, "CommandSubmit", QStringLiteral("Submit"));
    auto* resetSample = button(samples, "CommandReset", QStringLiteral("Reset"));
    auto* hiddenSample = new QLabel(QStringLiteral("Hidden"), samples);
    hiddenSample->setObjectName(QStringLiteral("LabelHidden"));
    addSample(CheckText, "CheckText", TextText);
    addSample(CheckPasword, "CheckPasword", TextPasword);
    addSample(CheckCombo, "CheckCombo", ComboCombo);
    addSample(CheckList, "CheckList", ListList);
    addSample(CheckArea, "CheckArea", TextArea);
    addSample(CheckCheck, "CheckCheck", Check1);
    addSample(CheckOption, "CheckOption", OptionOption);
    addSample(CheckSublit, "CheckSublit", submitSample);
    addSample(CheckReset, "CheckReset", resetSample);
    addSample(CheckHidden, "CheckHidden", nullptr);
    // addSample has already moved on to the next line, hence the minus one: after ten calls `row`
    // is 10 and the label goes into row 9, beside the CheckHidden tick. The label was not passed
    // as a sample, so the tick does not enable it and it stays grey.
    sampleGrid->addWidget(hiddenSample, row - 1, 1);
    hiddenSample->setEnabled(false);

    auto* insert = button(this, "CommandInsert", QStringLiteral("&Insert"));
    auto* cancel = button(this, "CommandCansel", QStringLiteral("&Cancel"));
    connect(insert, &QPushButton::clicked, this, &frmAction::CommandInsert_Click);
    connect(cancel, &QPushButton::clicked, this, &frmAction::CommandCansel_Click);

    auto* left = new QVBoxLayout;
    left->addWidget(formName);
    left->addWidget(action);
    left->addWidget(method);
    left->addWidget(encoding);
    left->addWidget(target);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(insert);
    buttons->addWidget(cancel);
    left->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(samples);
}

// Replaces the whole address, so anything typed behind the former prefix is lost. The caret ends
// up behind the new prefix, ready for the rest.
void frmAction::ComboType_Click(const QString& prefix)
{
    TextURL->setText(prefix);
    TextURL->setFocus();
    TextURL->setCursorPosition(prefix.size());
}

// Collects everything, ticked or not: a flag such as textField says whether the element is wanted,
// and the name beside it is read in either case. The text builder has to go by the flags.
wizards::FormActionValues frmAction::values() const
{
    wizards::FormActionValues v;
    v.formName = TextName->text();
    v.url = TextURL->text();
    // Only GET is asked for; whatever else is checked counts as post, which matches the button
    // checked at the start.
    v.methodGet = OptionGET->isChecked();
    v.encoding = OptionTypeMIME->isChecked()   ? wizards::FormActionValues::Encoding::Mime
                 : OptionTypeTEXT->isChecked() ? wizards::FormActionValues::Encoding::Text
                                               : wizards::FormActionValues::Encoding::None;
    v.target = ComboTarget->currentText();
    // Two different boxes: CheckCheck says whether the form gets a check box at all, Check1 is the
    // sample and says whether that check box starts ticked. The radio button below has the same
    // pair in CheckOption and OptionOption.
    v.checkBox = CheckCheck->isChecked();
    v.checkBoxChecked = Check1->isChecked();
    v.radio = CheckOption->isChecked();
    v.radioChecked = OptionOption->isChecked();
    v.textField = CheckText->isChecked();
    v.textName = TextText->text();
    v.password = CheckPasword->isChecked();
    v.passwordName = TextPasword->text();
    v.combo = CheckCombo->isChecked();
    v.comboName = ComboCombo->currentText();
    v.list = CheckList->isChecked();
    // An item can be current without being selected, for instance after the list merely received
    // the focus, so both are tested; otherwise a name the user never chose would be inserted.
    v.listName = ListList->currentItem() && ListList->currentItem()->isSelected() ? ListList->currentItem()->text()
                                                                                   : QString();
    v.area = CheckArea->isChecked();
    // A text box gives LF; the tag keeps the page's CR LF.
    v.areaName = TextArea->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    v.hidden = CheckHidden->isChecked();
    v.submit = CheckSublit->isChecked();
    v.reset = CheckReset->isChecked();
    return v;
}

// The fields are read and the text is finished before the editor is involved. The text goes in for
// either build; showing the editor before and focusing it after is done for Lumbrae only.
void frmAction::CommandInsert_Click()
{
    const QString text = wizards::formActionText(values(), build_);
    if (build_ == wizards::Build::Lumbrae)
        editor_.showCodeEditor();
    editor_.setSelectedText(text);
    if (build_ == wizards::Build::Lumbrae)
        editor_.focusCodeEditor();
    close();
}

void frmAction::CommandCansel_Click()
{
    if (build_ == wizards::Build::Lumbrae)
        editor_.focusMainWindow();
    close();
}

// ---- frmMenu --------------------------------------------------------------------

frmMenu::frmMenu(wizards::CodeEditorTarget& editor, const QString& documentPath, QWidget* owner)
    : QDialog(owner), editor_(editor), pickFile_(wizards::defaultFilePicker()),
      documentFolder_(documentPath.isEmpty() ? QString() : QFileInfo(documentPath).absolutePath())
{
    // documentFolder_ is fixed at construction from the page's path and stays empty for a page
    // without a file. A page saved under another path while this window exists does not change it.
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("Wizard Menu Build"));
    setModal(false);

    auto* grid = new QGridLayout(this);
    auto* captionHead = button(this, "CommandCaption", QStringLiteral("Caption"));
    captionHead->setToolTip(QStringLiteral("Add link caption"));
    captionHead->setProperty("Tag", documentFolder_);
    auto* fileHead = button(this, "CommandFile", QStringLiteral("File or URL"));
    fileHead->setToolTip(QStringLiteral("Add Project File or URL"));
    grid->addWidget(captionHead, 0, 0);
    grid->addWidget(fileHead, 0, 1);
    // Builds ten rows below the headings in grid row 0. The first row gets the names Text1, Text11
    // and Command1, the last Text10, Text20 and Command10, which is why Cancel carries the name
    // Command11 and the buttons sit in grid row 11.
    for (int i = 0; i < 10; ++i) {
        captions_[i] = lineEdit(this, qPrintable(QStringLiteral("Text%1").arg(i + 1)));
        targets_[i] = lineEdit(this, qPrintable(QStringLiteral("Text%1").arg(i + 11)));
        auto* browse = button(this, qPrintable(QStringLiteral("Command%1").arg(i + 1)), QStringLiteral("..."));
        // The handler counts rows from 1, as setRow and rowTarget do, while the arrays count from
        // 0. The index is captured by value, since the loop variable is gone when the button is
        // clicked.
        connect(browse, &QPushButton::clicked, this, [this, i] { browse_Click(i + 1); });
        grid->addWidget(captions_[i], i + 1, 0);
        grid->addWidget(targets_[i], i + 1, 1);
        grid->addWidget(browse, i + 1, 2);
    }
    auto* generate = button(this, "CommandGenerate", QStringLiteral("&Insert"));
    auto* cancel = button(this, "Command11", QStringLiteral("&Cansel"));
    connect(generate, &QPushButton::clicked, this, &frmMenu::CommandGenerate_Click);
    connect(cancel, &QPushButton::clicked, this, &frmMenu::Command11_Click);
    grid->addWidget(generate, 11, 1, Qt::AlignRight);
    grid->addWidget(cancel, 11, 2);
}

// Rows run from 1 to 10; row 1 is array entry 0. Both fields are overwritten, so an empty argument
// clears its field.
void frmMenu::setRow(int row, const QString& caption, const QString& target)
{
    captions_.at(row - 1)->setText(caption);
    targets_.at(row - 1)->setText(target);
}

QString frmMenu::rowTarget(int row) const
{
    return targets_.at(row - 1)->text();
}

// Fills in only the target; the caption stays as typed. The picker starts in the page's folder,
// and menuTargetFor receives that same folder along with the chosen path to form the text for the
// field. A cancel keeps the old target.
void frmMenu::browse_Click(int row)
{
    const QString picked = pickFile_ ? pickFile_(this, documentFolder_, QStringLiteral("All Files |*.*")) : QString();
    if (picked.isEmpty())
        return;
    targets_.at(row - 1)->setText(wizards::menuTargetFor(documentFolder_, picked));
}

// All ten rows are handed over in their order, blank ones included, so what becomes of an unfilled
// row is for menuText to decide.
void frmMenu::CommandGenerate_Click()
{
    std::array<wizards::MenuRow, 10> rows;
    for (int i = 0; i < 10; ++i)
        rows[i] = {captions_[i]->text(), targets_[i]->text()};
    editor_.showCodeEditor();
    editor_.setSelectedText(wizards::menuText(rows));
    editor_.focusCodeEditor();
    close();
}

// Closes without touching the editor or moving the focus explicitly, unlike the Cancel buttons of
// the table, marquee and form wizards.
void frmMenu::Command11_Click()
{
    close();
}

// ---- FrmEmbed -------------------------------------------------------------------

FrmEmbed::FrmEmbed(wizards::PageTarget& page, bool internal, QWidget* owner)
    : QDialog(owner), page_(page), internal_(internal), pickFile_(wizards::defaultFilePicker()),
      copy_(&platform::copyIntoFolder)
{
    // `internal` selects one of two uses: a file picked at Insert and copied beside the page, or
    // an address typed into the window. It is settled at construction and changes both the Action
    // box and what Insert does. The copying goes through copy_, so it can be replaced like the
    // file picker.
    setObjectName(QStringLiteral("FrmEmbed"));
    setWindowTitle(QStringLiteral("EMBED"));
    setModal(false);

    auto* action = new QGroupBox(QStringLiteral("Action"), this);
    action->setObjectName(internal ? QStringLiteral("Frame3") : QStringLiteral("Frame2"));
    auto* actionForm = new QFormLayout(action);
    // Both are created in either mode, because the connection below and the members need them. In
    // the internal mode they are hidden and left out of the form layout.
    ComboType = comboBox(action, "ComboType", kAddressTypes, QStringLiteral("http://www."));
    TextURL = lineEdit(action, "TextURL", QStringLiteral("http://www."));
    TextURL->setCursorPosition(TextURL->text().size());
    if (internal) {
        // These two fields only show what the mode is. They are disabled and never read: the
        // source comes from the file picked at Insert.
        auto* mode = comboBox(action, "Combo1", {}, QStringLiteral("Internal"));
        mode->setEnabled(false);
        auto* url = lineEdit(action, "Text1", QStringLiteral("http://www."));
        url->setEnabled(false);
        actionForm->addRow(QStringLiteral("Type"), mode);
        actionForm->addRow(QStringLiteral("URL"), url);
        ComboType->hide();
        TextURL->hide();
    } else {
        actionForm->addRow(QStringLiteral("Type"), ComboType);
        actionForm->addRow(QStringLiteral("URL"), TextURL);
    }
    connect(ComboType, &QComboBox::textActivated, this, &FrmEmbed::ComboType_Click);

    auto* properties = new QGroupBox(QStringLiteral("Properties"), this);
    properties->setObjectName(QStringLiteral("Frame1"));
    auto* form = new QFormLayout(properties);
    // The name starts empty; the other fields give a frame of 120 by 120 without border or
    // margins.
    TextName = lineEdit(properties, "TextName");
    TextW = lineEdit(properties, "TextW", QStringLiteral("120"));
    TextH = lineEdit(properties, "TextH", QStringLiteral("120"));
    ComboAlignment = comboBox(properties, "ComboAlignment",
                              {QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom"),
                               QStringLiteral("left"), QStringLiteral("right")},
                              QStringLiteral("top"));
    ComboFrameborder = comboBox(properties, "ComboFrameborder", {QStringLiteral("0"), QStringLiteral("1")},
                                QStringLiteral("0"));
    TextMarginW = lineEdit(properties, "TextMarginW", QStringLiteral("0"));
    TextMarginH = lineEdit(properties, "TextMarginH", QStringLiteral("0"));
    ComboScrol = comboBox(properties, "ComboScrol", {QStringLiteral("no"), QStringLiteral("yes"), QStringLiteral("auto")},
                          QStringLiteral("auto"));
    form->addRow(QStringLiteral("Name"), TextName);
    form->addRow(QStringLiteral("Width"), TextW);
    form->addRow(QStringLiteral("Height"), TextH);
    form->addRow(QStringLiteral("Alignment"), ComboAlignment);
    form->addRow(QStringLiteral("Frame border"), ComboFrameborder);
    form->addRow(QStringLiteral("Margin width"), TextMarginW);
    form->addRow(QStringLiteral("Margin height"), TextMarginH);
    form->addRow(QStringLiteral("Ability to scroll"), ComboScrol);

    auto* generate = button(this, "CommandGenerate", QStringLiteral("&Insert"));
    auto* cancel = button(this, "Command11", QStringLiteral("&Cansel"));
    connect(generate, &QPushButton::clicked, this, &FrmEmbed::CommandGenerate_Click);
    connect(cancel, &QPushButton::clicked, this, &FrmEmbed::Command11_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(action);
    layout->addWidget(properties);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(generate);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// Works as in the form wizard: the chosen prefix replaces the whole address and the caret is set
// behind it.
void FrmEmbed::ComboType_Click(const QString& prefix)
{
    TextURL->setText(prefix);
    TextURL->setFocus();
    TextURL->setCursorPosition(prefix.size());
}

// For an internal frame the source is left empty on purpose, since the hidden URL box still holds
// its starting text. CommandGenerate_Click fills it in once a file has been picked.
wizards::IframeValues FrmEmbed::values() const
{
    wizards::IframeValues v;
    v.source = internal_ ? QString() : TextURL->text();
    v.name = TextName->text();
    v.width = TextW->text();
    v.height = TextH->text();
    v.align = ComboAlignment->currentText();
    v.frameBorder = ComboFrameborder->currentText();
    v.marginWidth = TextMarginW->text();
    v.marginHeight = TextMarginH->text();
    return v;
}

// An external frame goes straight to the insertion. An internal one first asks for a file and
// brings it into the page's folder; a refused replacement or a failed copy returns early, with the
// page untouched and the window still open for another try.
void FrmEmbed::CommandGenerate_Click()
{
    wizards::IframeValues v = values();
    if (internal_) {
        // A page with no file yet has no folder (not the one the program runs in).
        const QString documentPath = page_.currentDocumentPath();
        const QString documentFolder = documentPath.isEmpty() ? QString() : QFileInfo(documentPath).absolutePath();
        const QString picked =
            pickFile_ ? pickFile_(this, QString(), QStringLiteral("All Project objects |*.*")) : QString();
        // Cancelling the picker does not cancel the insert: the block is skipped and the frame
        // goes into the page with an empty source.
        if (!picked.isEmpty()) {
            // Only the bare file name is written into the page, as the file will lie beside it:
            // picking /home/docs/a.htm gives the source "a.htm". That holds only if the copy
            // succeeds, so its result is checked before anything is inserted.
            const QString name = QFileInfo(picked).fileName();
            v.source = name;
            // The page's own file under another spelling is never copied onto itself; another
            // file of that name in the page's folder is the user's, replaced only when they say
            // so. Nothing is put into the page that its folder does not hold.
            platform::FolderCopyResult copied = copy_(picked, documentFolder, platform::ExistingFile::Keep);
            // The first try uses Keep, so it reports another file of that name instead of
            // overwriting it. Only a Yes leads to the second try with Replace; any other answer,
            // including closing the question, ends the insert.
            if (copied.anotherFileThere) {
                if (platform::showMessage(this, QStringLiteral("EMBED"),
                                          QStringLiteral("A file named ") + name
                                              + QStringLiteral(" is in the page's folder already.\r\n\r\nReplace it?"),
                                          platform::MsgButtons::YesNo, platform::MsgIcon::Question)
                    != platform::MsgAnswer::Yes)
                    return;
                // The result of the second try replaces the first one, so the single check below
                // covers both ways.
                copied = copy_(picked, documentFolder, platform::ExistingFile::Replace);
            }
            if (!copied.ok()) {
                platform::showMessage(this, QStringLiteral("EMBED"), copied.error, platform::MsgButtons::Ok,
                                      platform::MsgIcon::Critical);
                return;
            }
            // The copy took just the one picked file, so for a web page from another folder the
            // user is told about objects that page may embed itself. The message is information
            // only and the insert goes on after it.
            if (QFileInfo(picked).absolutePath() != documentFolder
                && wizards::iframeSourceIsPage(name)) {
                platform::showMessage(this, QStringLiteral("Transfering Object to Project Folder !!!"),
                                      QStringLiteral("If this web Document Embed onther object [ Save as Web Page ] : ")
                                          + name + QStringLiteral(" to your Project Folder !!!"),
                                      platform::MsgButtons::Ok, platform::MsgIcon::Information);
            }
        }
    }
    // Reached by an external frame, by a picked file that is in place, and by a cancelled pick.
    // The frame is inserted before the main window takes the focus and this window closes.
    page_.insertHtmlAtSelection(wizards::iframeText(v));
    page_.focusMainWindow();
    close();
}

// Closes without inserting or copying anything; files are touched only by Insert.
void FrmEmbed::Command11_Click()
{
    close();
}

} // namespace htmleditor
