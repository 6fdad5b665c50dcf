// The main window's command tables, its Table and 2D menus and its main toolbar.
#include "htmleditor/mainform.h"

#include "htmleditor/dialogs/inserttabledlg.h"

#include "platform/pictures/tables.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr std::uint32_t kUnexpected = 0x8000FFFFu; // a dead page: passed over
constexpr std::uint32_t kCancelled = 32755;        // a cancelled dialog: passed over

// Check and Group buttons are both checkable, and Group buttons also join one exclusive action
// group, so checking Center unchecks Left. DropDown adds a menu beside a button that can still be
// clicked by itself.
enum class Style { Plain, Check, Group, DropDown };

// The key ties everything together: it picks the picture, forms the object name, indexes
// toolButtons_ and selects the branch in Toolbar1_ButtonClick. MainForm::displayChangedOnce looks
// up the same strings, such as "Bold", so a key renamed here must be renamed there too.
struct ButtonRow {
    const char* key; // nullptr: a separator
    const char* tooltip;
    Style style;
    int command; // 0: a handler of the window
    // Passed on to ExecCommand with the command; a row whose command is 0 never uses it.
    int option;
};

// ToolBar1 in its order; tooltips keep their blanks.
constexpr ButtonRow kButtons[] = {
    {"New", "Open a new HTML Document ", Style::Plain, 0, 0},
    {"Open", "Open  Files ", Style::Plain, 0, 0},
    {"Save", "Save File", Style::Plain, 0, 0},
    {nullptr, nullptr, Style::Plain, 0, 0},
    {"Print", "Print Document", Style::Plain, 0, 0},
    {"Preview", "Preview Document", Style::Plain, 0, 0},
    {nullptr, nullptr, Style::Plain, 0, 0},
    {"Cut", "Cut ", Style::Plain, 0, 0},
    {"Copy", "Copy", Style::Plain, 0, 0},
    {"Paste", "Paste", Style::Plain, 0, 0},
    {nullptr, nullptr, Style::Plain, 0, 0},
    {"Bold", "Bold", Style::Check, 5000, 2},
    {"Italic", "Italic", Style::Check, 5023, 2},
    {"Underline", "Underline", Style::Check, 5048, 2},
    {nullptr, nullptr, Style::Plain, 0, 0},
    {"Left", "Left", Style::Group, 5025, 2},
    {"Center", "Center", Style::Group, 5024, 2},
    {"Right", "Right", Style::Group, 5026, 2},
    {nullptr, nullptr, Style::Plain, 0, 0},
    {"Bullets", "Bullets", Style::Check, 5051, 2},
    {"Numbers", "Numbers", Style::Check, 5030, 2},
    {nullptr, nullptr, Style::Plain, 0, 0},
    {"Outdent", "Outdent", Style::Plain, 5031, 0},
    {"Indent", "Indent", Style::Plain, 5018, 0},
    {nullptr, nullptr, Style::Plain, 0, 0},
    {"Color", "Color", Style::DropDown, 0, 0},
    {"Font", "Font", Style::Plain, 5009, 1},
    {nullptr, nullptr, Style::Plain, 0, 0},
    {"Picture", "Picture", Style::Plain, 0, 0},
    {"Hyperlink", "Hyperlink", Style::Plain, 5016, 1},
    {"Table", "Table", Style::Plain, 0, 0},
};

// Separator rows have no key and are skipped before the comparison. The result points into the
// constant table, so it stays valid; an unknown key gives nullptr.
const ButtonRow* rowFor(const QString& key)
{
    for (const ButtonRow& row : kButtons)
        if (row.key && key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

} // namespace

// What the insert table dialog reaches of this window and its page.
class MainForm::TableTarget : public QObject, public htmleditor::InsertTableTarget {
public:
    // The window is the QObject parent, so this object goes with it and needs no delete of its
    // own.
    explicit TableTarget(MainForm& form) : QObject(&form), form_(form) {}

    QString pageBackground() const override
    {
        const EditControl::Result<QString> html = form_.control_->DocumentHTML();
        // The match stays inside the body tag because [^>] cannot cross its end. The value may be
        // quoted or bare: <BODY text=red bgColor="#FFFFFF"> and bgcolor=#FFFFFF both capture
        // #FFFFFF. A body without the attribute gives an empty string.
        static const QRegularExpression body(QStringLiteral("<body\\b[^>]*?\\bbgcolor\\s*=\\s*[\"']?([^\"'\\s>]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = body.match(html.value);
        return m.hasMatch() ? m.captured(1) : QString();
    }
    QString backColourTag() const override { return form_.cmdColor2->property("Tag").toString(); }
    QColor backColour() const override { return form_.textBackColour(); }
    void setModeWord(const QString& word) override { form_.Tag = word; }
    void clearClipboard() override { QApplication::clipboard()->clear(); }
    void execCommand(int command, int option, htmleditor::InsertTableParam* param) override
    {
        // Without a param the variant stays invalid, so the command runs with no table
        // description.
        QVariant value;
        if (param) {
            value = QVariantMap{{QStringLiteral("NumRows"), param->NumRows},
                                {QStringLiteral("NumCols"), param->NumCols},
                                {QStringLiteral("TableAttrs"), param->TableAttrs},
                                {QStringLiteral("CellAttrs"), param->CellAttrs},
                                {QStringLiteral("Caption"), param->Caption}};
        }
        const EditControl::Error error = form_.control_->ExecCommand(command, option, value).error;
        // The cut before and the paste after may find nothing to do; the table itself must land.
        if (command == 5022 && error.failed())
            form_.refuseInsert(error.description);
    }
    void focusMainWindow() override
    {
        // Setting the focus alone would only choose which widget gets the keys once the window is
        // active, so the window is activated as well.
        form_.activateWindow();
        if (QWidget* page = form_.control_->widget())
            page->setFocus();
    }

private:
    MainForm& form_;
};

QColor MainForm::textBackColour() const
{
    // The button keeps its colour as blue, green, red in one number.
    const int value = cmdColor2->property("BackColor").toInt();
    // The lowest byte is red: 0xFF8000 gives red 0, green 128, blue 255. Reading it in the usual
    // RGB order would swap red and blue.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QIcon MainForm::statusPicture(const QString& key)
{
    return pictures::icon(pictures::tables::lumbrae, key);
}

void MainForm::InitCommandTables()
{
    // The position is the index of the item in TableSub. A 0 means no control command:
    // SetMenuItemState leaves such an item as it is and TableSub_Click returns. Items 0 and 1
    // carry 5022 only for their enabled state, since clicking them never reaches the ExecCommand
    // in TableSub_Click.
    TableCmdIds = {5022, 5022, 0, 5021, 5020, 5019, 0, 5007, 5006, 5005, 0, 5029, 5047, 0, 0};
    // Indexed like D2DSub, again with 0 for no command. The last entry, 5027, is also the one
    // whose latched state D2D_Click shows as a check mark.
    D2DCmdIds = {5028, 5041, 5040, 5037, 5036, 5039, 5038, 0, 0, 5027};
}

void MainForm::SetMenuItemState(QAction* item, qint32 id)
{
    if (id == 0 || !item)
        return;
    const EditControl::Result<int> status = control_->QueryStatus(id);
    // A query that fails disables the item, just as a status below kEnabled does.
    item->setEnabled(status.ok() && status.value >= EditControl::kEnabled);
}

void MainForm::buildToolBar1()
{
    auto* align = new QActionGroup(ToolBar1);
    align->setExclusive(true);
    for (const ButtonRow& row : kButtons) {
        if (!row.key) {
            ToolBar1->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(row.key);
        QAction* button = ToolBar1->addAction(pictures::icon(pictures::tables::lumbrae, key), key);
        button->setObjectName(QStringLiteral("ToolBar1_") + key);
        button->setData(key);
        button->setToolTip(QString::fromLatin1(row.tooltip));
        // A click flips the check at once; the next display change then sets it from the control's
        // latched state, which has the last word.
        button->setCheckable(row.style == Style::Check || row.style == Style::Group);
        if (row.style == Style::Group)
            align->addAction(button);
        toolButtons_.insert(key, button);
        // Connected to triggered, not toggled: displayChangedOnce calls setChecked on these
        // buttons, and toggled would run the command again on every such update. The key is
        // captured by value because the loop's copy is gone by then.
        connect(button, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        if (row.style == Style::DropDown) {
            auto* menu = new QMenu(ToolBar1);
            for (const auto& [text, entry] : {std::pair{"Text Force Color", "Color1"}, std::pair{"Text Back Color", "Color2"},
                                              std::pair{"Page Link Color", "Color3"}}) {
                QAction* item = menu->addAction(QString::fromLatin1(text));
                item->setData(QString::fromLatin1(entry));
                connect(item, &QAction::triggered, this, [this, entry = QString::fromLatin1(entry)] { Toolbar1_ButtonMenuClick(entry); });
            }
            button->setMenu(menu);
            // The split button keeps its two halves apart: the arrow opens the menu, while the
            // face still triggers the button, which Toolbar1_ButtonClick treats as Color1.
            if (auto* tool = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(button)))
                tool->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    // Printing, the printer preview and the picture editor are not part of this window
    // yet; the colour commands enable Color when they are wired.
    for (const char* key : {"Print", "Preview", "Color", "Picture"})
        toolButtons_.value(QString::fromLatin1(key))->setEnabled(false);
}

void MainForm::Toolbar1_ButtonClick(const QString& key)
{
    // A shown page map describes the page as it was: any button closes it first.
    closeVisiblePageMap();
    const ButtonRow* row = rowFor(key);
    if (!row)
        return;
    // Only the ExecCommand branches fill this in. The window's own handlers leave it as made, so
    // their failures are not shown by the report at the end.
    EditControl::Error error;
    // The link command is the one table command with a condition: when selectionTakesLink says no,
    // nothing runs and no error is reported.
    if (row->command == 5016) {
        if (selectionTakesLink())
            error = control_->ExecCommand(row->command, row->option).error;
    } else if (row->command != 0) {
        error = control_->ExecCommand(row->command, row->option).error;
    } else if (key == QLatin1String("New")) {
        FileNew_Click();
    } else if (key == QLatin1String("Open")) {
        FileOpen_Click();
    } else if (key == QLatin1String("Save")) {
        FileSave_Click();
    } else if (key == QLatin1String("Cut")) {
        mnuEditCut_Click();
    } else if (key == QLatin1String("Copy")) {
        mnuEditCopy_Click();
    } else if (key == QLatin1String("Paste")) {
        mnuEditPaste_Click();
    } else if (key == QLatin1String("Print")) {
        mnuFilePrint_Click();
    } else if (key == QLatin1String("Preview")) {
        mnuViewPrint_Click();
    } else if (key == QLatin1String("Table")) {
        showInsertTable(true);
    } else if (key == QLatin1String("Color")) {
        Toolbar1_ButtonMenuClick(QStringLiteral("Color1"));
    }
    reportToolbarError(error);
}

void MainForm::reportToolbarError(const EditControl::Error& error)
{
    // For these two numbers the status panel keeps both its picture and its text. The
    // display-change handler differs: for 0x8000FFFF it still sets the ERR picture and spares only
    // the text.
    if (!error.failed() || error.number == kUnexpected || error.number == kCancelled)
        return;
    setPicture(panel2_, QStringLiteral("ERR"));
    panel2_->setText(error.description);
}

void MainForm::Toolbar1_ButtonMenuClick(const QString& key)
{
    // The Color button's drop-down runs the Setup menu's colour commands.
    if (key == QLatin1String("Color1"))
        mnuFormatColor_Click();
    else if (key == QLatin1String("Color2"))
        mnuFormatBack_Click();
    else if (key == QLatin1String("Color3"))
        mnuFormatLinks_Click();
}

void MainForm::showInsertTable(bool modal)
{
    // Made on first use and shared by every later dialog, since it holds nothing but the reference
    // to the window.
    if (!tableTarget_)
        tableTarget_ = new TableTarget(*this);
    // The toolbar's dialog is owned by the window and modal; the menu's has no owner and
    // leaves the window usable.
    auto* dialog = new htmleditor::InsertTableDlg(*tableTarget_, modal ? this : nullptr);
    // The dialog deletes itself when closed, so each call builds a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    insertTable_ = dialog;
    if (modal) {
        // open returns at once, so the toolbar handler has finished before the user confirms. A
        // failed insertion is therefore reported from TableTarget::execCommand, not by
        // reportToolbarError.
        dialog->open();
    } else {
        // A window without an owner still goes when the main window does.
        connect(this, &QObject::destroyed, dialog, &QObject::deleteLater);
        dialog->show();
    }
}

void MainForm::TableSub_Open()
{
    // Item 14 has id 0 and is left untouched here; it and item 15, which lies beyond the command
    // table, are set below from the selected element.
    for (int i = 0; i < 15; ++i)
        SetMenuItemState(TableSub[i], TableCmdIds[i]);
    // "Edit Table" and "P&roperties" are for a selected table; where no element can be
    // told at the selection they stay available.
    const EditControl::Result<QString> tag = control_->ActiveElementTag();
    // The comparison is case-sensitive, so only the upper-case name counts as a table. A failed or
    // empty answer enables both items.
    const bool onTable = !tag.ok() || tag.value.isEmpty() || tag.value == QLatin1String("TABLE");
    TableSub[14]->setEnabled(onTable);
    TableSub[15]->setEnabled(onTable);
}

void MainForm::TableSub_Click(int index)
{
    // TableSub also has an item 15, but TableCmdIds ends at 14, so this check keeps the index
    // inside the table.
    if (index < 0 || index >= 15)
        return;
    closeVisiblePageMap();
    // Handled before the table lookup: item 0 has a command id of its own, but the dialog must
    // collect the rows and columns first.
    if (index == 0) {
        showInsertTable(false);
        return;
    }
    // Item 1 (the table wizard) and item 14 (Edit Table) have handlers of their own.
    if (index == 1 || TableCmdIds[index] == 0)
        return;
    const EditControl::Result<QVariant> done = control_->ExecCommand(TableCmdIds[index], EditControl::kDefault);
    if (done.error.failed())
        showError(kAppName + QStringLiteral(": TableSub_Click"), done.error.description);
}

void MainForm::D2D_Click()
{
    for (int i = 0; i < 10; ++i)
        if (i != 7)
            SetMenuItemState(D2DSub[i], D2DCmdIds[i]);
    // The loop has already used this command's status for enabling; here it is asked for the
    // latched state, which becomes the check mark. A failed query clears the mark.
    const EditControl::Result<int> lock = control_->QueryStatus(5027);
    D2DSub[9]->setChecked(lock.ok() && lock.value == EditControl::kLatched);
}

void MainForm::D2DSub_Click(int index)
{
    if (index < 0 || index >= 10)
        return;
    if (D2DCmdIds[index] != 0)
        (void)control_->ExecCommand(D2DCmdIds[index], EditControl::kDefault);
    // Asked after the command, so the caption describes the new state. If the command has just
    // made 5028 latched, item 0 offers "Set Position to 1D"; otherwise it offers 2D. It is
    // disabled when the status is neither latched nor enabled.
    const EditControl::Result<int> position = control_->QueryStatus(5028);
    const int state = position.ok() ? position.value : EditControl::kNotSupported;
    D2DSub[0]->setText(state == EditControl::kLatched ? QStringLiteral("Set Position to 1D") : QStringLiteral("Set Position to 2D"));
    D2DSub[0]->setEnabled(state == EditControl::kLatched || state == EditControl::kEnabled);
}

// Returns the markup handed to the page, or an empty string when the kind is unknown or the
// selection could not be copied. The kind is matched without regard to case: "supscript" over the
// text 2 gives <SUP>2</SUP>.
QString MainForm::WrapSelection(const QString& kind)
{
    static const std::pair<const char*, const char*> kTags[] = {
        {"STRIKE", "STRIKE"}, {"SUPSCRIPT", "SUP"}, {"SUBSCRIPT", "SUB"}};
    const QString word = kind.toUpper();
    for (const auto& [name, tag] : kTags) {
        if (word != QLatin1String(name))
            continue;
        // A page that cannot be read is left alone.
        EditControl::Error failure;
        // This read goes through the clipboard and replaces what the user had there. The failure
        // covers only the copy from the page; a failed paste into the scratch page is not told
        // apart from an empty selection.
        const QString selection = selectionThroughScratch(&failure);
        if (failure.failed())
            return {};
        // Both values go into one arg call on purpose: they are substituted in a single pass, so a
        // "%1" within the selected text stays as it is. Chained calls would replace it.
        const QString wrapped = QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), selection);
        // Any paste error is shown to the user inside this call and not returned, so the wrapped
        // text is returned even when the page refused it.
        ReplaceSelectionHTML(wrapped);
        return wrapped;
    }
    return {};
}
