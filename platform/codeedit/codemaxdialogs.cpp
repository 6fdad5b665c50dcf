/*
 * Runs the editor control's own modal dialogs for finding, replacing, going to a line, editing
 * options and choosing a printer. Each call builds its dialog from the values passed in, blocks
 * until the user closes it, and then reads the answer from the widgets. Cancelling yields an empty
 * optional or false. The dialogs work on local copies, so the caller's settings change only after
 * acceptance; the printer is the exception, being set up in place. Nothing is kept here between
 * calls: the last search comes in as an argument and the new one goes out as the result.
 */
#include "platform/codeedit/codemaxdialogs.h"

#include "platform/codeedit/codemaxsettings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace platform {
namespace {

// Borrowed pointers to widgets the dialog owns as their parent, so they are usable only while that
// dialog exists.
struct FindControls {
    QLineEdit* what = nullptr;
    QCheckBox* matchCase = nullptr;
    QCheckBox* wholeWord = nullptr;
    QCheckBox* up = nullptr;
};

// Adds the rows find and replace share, filled from the last search. The find text takes row 0 and
// the check boxes follow from row 1; askReplace relies on this order when it inserts its own
// field.
FindControls addFindControls(QDialog& dialog, QFormLayout& form, const CodeMaxFind& last)
{
    FindControls c;
    c.what = new QLineEdit(last.text, &dialog);
    c.what->setObjectName(QStringLiteral("txtFind"));
    form.addRow(QObject::tr("Find what:"), c.what);
    c.matchCase = new QCheckBox(QObject::tr("Match &case"), &dialog);
    c.matchCase->setObjectName(QStringLiteral("chkMatchCase"));
    c.matchCase->setChecked(last.matchCase);
    c.wholeWord = new QCheckBox(QObject::tr("&Whole word"), &dialog);
    c.wholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    c.wholeWord->setChecked(last.wholeWord);
    c.up = new QCheckBox(QObject::tr("Search &up"), &dialog);
    c.up->setObjectName(QStringLiteral("chkUp"));
    c.up->setChecked(last.backwards);
    form.addRow(c.matchCase);
    form.addRow(c.wholeWord);
    form.addRow(c.up);
    return c;
}

// Reads the widgets, so it must run before the dialog goes out of scope. After exec() returns the
// dialog is only hidden and its fields still hold what was entered.
CodeMaxFind takeFind(const FindControls& c)
{
    CodeMaxFind f;
    f.text = c.what->text();
    f.matchCase = c.matchCase->isChecked();
    f.wholeWord = c.wholeWord->isChecked();
    f.backwards = c.up->isChecked();
    return f;
}

// Turns a colour number, red in the lowest byte, into the usual red-first notation: 0x00FF8000 has
// red 00, green 80 and blue FF, giving "#0080FF". The test for -1 has to come first, since masking
// its bytes would show it as white, "#FFFFFF".
QString colorText(int value)
{
    return value == -1 ? QObject::tr("(own colour)")
                       : QStringLiteral("#%1%2%3")
                             .arg(value & 0xFF, 2, 16, QLatin1Char('0'))
                             .arg((value >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                             .arg((value >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                             .toUpper();
}

} // namespace

std::optional<CodeMaxFind> CodeMaxStandardDialogs::askFind(QWidget* parent, const CodeMaxFind& last)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgFind"));
    dialog.setWindowTitle(QObject::tr("Find"));
    auto* form = new QFormLayout(&dialog);
    const FindControls c = addFindControls(dialog, *form, last);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    // As the default button it answers Enter in the text field; its accept role is what makes the
    // button box emit accepted.
    buttons->addButton(QObject::tr("&Find Next"), QDialogButtonBox::AcceptRole)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return takeFind(c);
}

std::optional<CodeMaxReplace> CodeMaxStandardDialogs::askReplace(QWidget* parent, const CodeMaxReplace& last)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgReplace"));
    dialog.setWindowTitle(QObject::tr("Replace"));
    auto* form = new QFormLayout(&dialog);
    const FindControls c = addFindControls(dialog, *form, last.find);
    auto* with = new QLineEdit(last.replaceWith, &dialog);
    with->setObjectName(QStringLiteral("txtReplace"));
    // Row 1 lies directly below the find text and pushes the check boxes down.
    form->insertRow(1, QObject::tr("Replace with:"), with);
    // The field is made after the find controls; Tab must still go from the
    // find text to it, as the rows read, or a user typing both texts puts the
    // replacement into a check box and replaces with nothing.
    QWidget::setTabOrder(c.what, with);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QPushButton* next = buttons->addButton(QObject::tr("&Replace"), QDialogButtonBox::AcceptRole);
    QPushButton* all = buttons->addButton(QObject::tr("Replace &All"), QDialogButtonBox::AcceptRole);
    next->setDefault(true);
    // The click handlers write this local by reference, which holds because exec() returns before
    // the function's locals end.
    CodeMaxReplace::Action action = CodeMaxReplace::Action::ReplaceNext;
    // Both buttons have the accept role, so the box's accepted signal could not tell them apart.
    // Each click therefore records its action first and closes the dialog itself, and accepted is
    // left unconnected.
    QObject::connect(next, &QPushButton::clicked, &dialog, [&] {
        action = CodeMaxReplace::Action::ReplaceNext;
        dialog.accept();
    });
    QObject::connect(all, &QPushButton::clicked, &dialog, [&] {
        action = CodeMaxReplace::Action::ReplaceAll;
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    CodeMaxReplace r;
    r.find = takeFind(c);
    r.replaceWith = with->text();
    r.action = action;
    return r;
}

// Takes and returns line numbers counted from 1, while the control counts from 0, so converting is
// up to the caller. With a lineCount of 0 the upper limit is still 1, which keeps the range valid.
std::optional<int> CodeMaxStandardDialogs::askLine(QWidget* parent, int currentLine, int lineCount)
{
    bool ok = false;
    const int line = QInputDialog::getInt(parent, QObject::tr("Go To Line"), QObject::tr("Line number:"), currentLine,
                                          1, std::max(lineCount, 1), 1, &ok);
    return ok ? std::optional<int>(line) : std::nullopt;
}

// Edits copies and unsaved widget states, and writes to options only after OK, so a cancelled
// dialog leaves every setting as it was.
bool CodeMaxStandardDialogs::editOptions(QWidget* parent, CodeMaxOptions& options)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgEditorOptions"));
    dialog.setWindowTitle(QObject::tr("Editor Options"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const auto check = [&](const char* name, const QString& caption, bool on) {
        auto* box = new QCheckBox(caption, &dialog);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(on);
        form->addRow(box);
        return box;
    };
    QCheckBox* numbers = check("chkNumberLines", QObject::tr("Line &numbers"), options.NumberLines);
    QCheckBox* margin = check("chkLeftMargin", QObject::tr("&Left margin for marks"), options.ShowLeftMargin);
    QCheckBox* bounds = check("chkSelectionBounds", QObject::tr("&Selection to the window's edge"), options.SelectionBounds);
    QCheckBox* tips = check("chkLineTips", QObject::tr("Line &tips while scrolling"), options.ShowLineTips);
    auto* start = new QSpinBox(&dialog);
    start->setObjectName(QStringLiteral("spnFirstLine"));
    // The range must be set before the value: a spin box starts with 0 to 99 and would cut a first
    // line number of 500 down to 99.
    start->setRange(-1000000, 1000000);
    start->setValue(options.FirstLineNumber);
    form->addRow(QObject::tr("First line number:"), start);
    auto* style = new QComboBox(&dialog);
    style->setObjectName(QStringLiteral("cboNumberStyle"));
    style->addItems({QObject::tr("Octal"), QObject::tr("Decimal"), QObject::tr("Hexadecimal"), QObject::tr("Binary")});
    // The item order is the NumberStyle numbering, so the index is stored back unchanged on OK. A
    // style outside 0 to 3 shows as the nearest one, 7 as Binary for example.
    style->setCurrentIndex(std::clamp(options.NumberStyle, 0, 3));
    form->addRow(QObject::tr("Numbering:"), style);

    // The working copy that the font button's handler changes and showFont displays.
    CodeMaxFont font = options.Font;
    auto* fontButton = new QPushButton(&dialog);
    fontButton->setObjectName(QStringLiteral("cmdFont"));
    const auto showFont = [&] { fontButton->setText(QStringLiteral("%1, %2 pt").arg(font.Name).arg(font.Size)); };
    showFont();
    QObject::connect(fontButton, &QPushButton::clicked, &dialog, [&] {
        QFont current(font.Name);
        // Qt accepts only point sizes above zero, so any other stored size opens the font dialog
        // at 8.
        current.setPointSizeF(font.Size > 0 ? font.Size : 8);
        current.setBold(font.Bold);
        current.setItalic(font.Italic);
        current.setUnderline(font.Underline);
        current.setStrikeOut(font.Strikethrough);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, current, &dialog);
        // Cancelling keeps the copy untouched, including the name of a font that is not installed.
        if (!ok)
            return;
        font.Name = chosen.family();
        font.Size = chosen.pointSizeF();
        font.Bold = chosen.bold();
        font.Italic = chosen.italic();
        font.Underline = chosen.underline();
        font.Strikethrough = chosen.strikeOut();
        showFont();
    });
    form->addRow(QObject::tr("Font:"), fontButton);

    auto colors = options.colors;
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstColors"));
    // A row's number is also its colour slot, so the list must stay unsorted and complete.
    const auto refresh = [&](int row) {
        list->item(row)->setText(QStringLiteral("%1: %2")
                                     .arg(QString::fromLatin1(CodeMaxSettings::colorKeys()[row]).mid(5), colorText(colors[row])));
    };
    for (int slot = 0; slot < CodeMaxColor::Count; ++slot) {
        // The item has to exist before refresh can set its text.
        list->addItem(QString());
        refresh(slot);
    }
    layout->addWidget(list);
    auto* colorButtons = new QHBoxLayout;
    auto* pick = new QPushButton(QObject::tr("&Colour..."), &dialog);
    pick->setObjectName(QStringLiteral("cmdColor"));
    auto* own = new QPushButton(QObject::tr("&Own colour"), &dialog);
    own->setObjectName(QStringLiteral("cmdOwnColor"));
    colorButtons->addWidget(pick);
    colorButtons->addWidget(own);
    layout->addLayout(colorButtons);
    QObject::connect(pick, &QPushButton::clicked, &dialog, [&] {
        const int row = list->currentRow();
        // The current row is -1 while no row is selected.
        if (row < 0)
            return;
        const int v = colors[row];
        // A slot without a colour of its own has nothing to show, so the picker starts at white.
        const QColor initial = v == -1 ? QColor(Qt::white) : QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
        const QColor c = QColorDialog::getColor(initial, &dialog);
        if (!c.isValid())
            return;
        // Packs red into the lowest byte: red 0x12, green 0x34 and blue 0x56 become 0x00563412.
        colors[row] = c.red() | (c.green() << 8) | (c.blue() << 16);
        refresh(row);
    });
    QObject::connect(own, &QPushButton::clicked, &dialog, [&] {
        const int row = list->currentRow();
        if (row < 0)
            return;
        // Gives the slot back to the current language's colour.
        colors[row] = -1;
        refresh(row);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options.NumberLines = numbers->isChecked();
    options.ShowLeftMargin = margin->isChecked();
    options.SelectionBounds = bounds->isChecked();
    options.ShowLineTips = tips->isChecked();
    options.FirstLineNumber = start->value();
    options.NumberStyle = style->currentIndex();
    options.Font = font;
    options.colors = colors;
    return true;
}

// Sets up the caller's printer, either through the print dialog, which writes the user's choices
// into it, or silently with the default printer. False means the user cancelled or the system has
// no default printer, and printing should not go ahead.
bool CodeMaxStandardDialogs::preparePrinter(QWidget* parent, QPrinter& printer, bool ask)
{
    if (ask) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    printer.setPrinterName(info.printerName());
    return true;
}

} // namespace platform
