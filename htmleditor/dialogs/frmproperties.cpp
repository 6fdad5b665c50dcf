/*
 * Lists the attributes of the selected element, offers a fitting editor for the chosen one and
 * writes the changed element back to the page. Form_Activate takes a copy of the element's code
 * and splits it into items; List1_Click loads one into Text1 and shows its editor, and the editors
 * report back through Text1_Changed. Command1_Click applies the current item and Command5_Click
 * the changed list items, both to copy_, which writeBack then puts in the page. While loading_ is
 * set, changes made by the code itself are not taken for the user's.
 */
#include "htmleditor/dialogs/frmproperties.h"

#include "pagewizards/wizardtext.h"

#include "platform/core/colortext.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <utility>

namespace htmleditor {

namespace {

// The number holds red in its lowest byte, then green, then blue: 255 gives pure red, 0xFF0000
// pure blue.
QColor colourOf(const QString& text)
{
    const std::int32_t n = platform::ColorText::htmlToColor(text);
    return QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF);
}

} // namespace

// The host is kept by reference and must outlive the dialog.
frmProperties::frmProperties(InspectorHost& host, QWidget* owner)
    : QDialog(owner), host_(host), chooseColour_(wizards::defaultColourChooser())
{
    setObjectName(QStringLiteral("frmProperties"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    const double dpi = platform::logicalDpi(this);
    // Sizes are given in twips and converted at the dialog's DPI: at 96 DPI a width of 1365
    // becomes 91 pixels.
    auto place = [dpi](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(platform::twipsToPixels(left, dpi), platform::twipsToPixels(top, dpi),
                       platform::twipsToPixels(width, dpi), platform::twipsToPixels(height, dpi));
    };
    setFixedSize(platform::twipsToPixels(6780, dpi), platform::twipsToPixels(2685, dpi));

    auto* picture = new QFrame(this);
    place(picture, "Picture1", 0, 0, 6735, 2205);
    List1 = new QListWidget(picture);
    place(List1, "List1", 120, 30, 6435, 1785);
    Text1 = new QLineEdit(picture);
    place(Text1, "Text1", 120, 1800, 6435, 315);
    Command1 = new QPushButton(QStringLiteral("Set"), picture);
    place(Command1, "Command1", 5370, 1410, 1020, 285);
    Command1->hide();
    // The editors from here to CommandStyle share the strip at 2280 twips, most of them in the
    // very same place. List1_Click and applyFocus decide which are shown, so a new editor must be
    // hidden there too.
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo1->addItems({QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"), QStringLiteral("justify")});
    Combo1->setEditText(QStringLiteral("center"));
    place(Combo1, "Combo1", 150, 2280, 1365, 315);
    Combo2 = new QComboBox(this);
    Combo2->setEditable(true);
    Combo2->addItems({QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom"), QStringLiteral("baseLine")});
    Combo2->setEditText(QStringLiteral("top"));
    place(Combo2, "Combo2", 150, 2280, 1365, 315);
    // The number box and its stepper are one spin box here: 0 to 10000 by 1.
    Text2 = new QSpinBox(this);
    Text2->setRange(0, 10000);
    place(Text2, "Text2", 150, 2280, 1350, 285);
    Command3 = new QPushButton(this);
    Command3->setToolTip(QStringLiteral("Select Color"));
    place(Command3, "Command3", 150, 2280, 1350, 315);
    Command4 = new QPushButton(QStringLiteral("Image"), this);
    Command4->setToolTip(QStringLiteral("View/Replace image"));
    place(Command4, "Command4", 150, 2280, 1005, 315);
    // Shown together with Command4, which ends at 1155 twips, so this one starts at 1200 to sit
    // beside it.
    CommanZoom = new QPushButton(QStringLiteral("@"), this);
    CommanZoom->setToolTip(QStringLiteral("Edit/Add Hyperlink"));
    place(CommanZoom, "CommanZoom", 1200, 2280, 315, 320);
    CommandStyle = new QPushButton(QStringLiteral("Remove Format"), this);
    place(CommandStyle, "CommandStyle", 150, 2280, 1305, 315);
    // The twips were measured with another font: the caption keeps the room it needs.
    CommandStyle->resize(std::max(CommandStyle->width(), CommandStyle->sizeHint().width()), CommandStyle->height());
    auto* frame = new QFrame(this);
    place(frame, "Frame1", 2250, 2190, 2055, 450);
    Option1 = new QRadioButton(QStringLiteral("General"), frame);
    Option1->setObjectName(QStringLiteral("Option1"));
    // General gets half the frame or more if its caption needs it; Local takes what is left.
    const int generalWidth = std::max(frame->width() / 2, Option1->sizeHint().width());
    Option1->setGeometry(0, 0, generalWidth, frame->height());
    Option1->setChecked(true);
    Option2 = new QRadioButton(QStringLiteral("Local"), frame);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(generalWidth, 0, frame->width() - generalWidth, frame->height());
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    place(close, "Command2", 4380, 2280, 1020, 345);
    Command5 = new QPushButton(QStringLiteral("Update"), this);
    place(Command5, "Command5", 5460, 2280, 1110, 345);
    Command5->setEnabled(false);
    // Each item's own editor shows when the item is chosen; none before.
    for (QWidget* w : {static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo2), static_cast<QWidget*>(Text2),
                       static_cast<QWidget*>(Command3), static_cast<QWidget*>(Command4),
                       static_cast<QWidget*>(CommanZoom), static_cast<QWidget*>(CommandStyle)})
        w->hide();

    // Clearing the list reports row -1, and filling it may report a row before the load is done;
    // both are ignored here.
    connect(List1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!loading_ && row >= 0)
            List1_Click(row);
    });
    // textEdited is not sent for setText, so methods that set the text themselves must call
    // Text1_Changed afterwards.
    connect(Text1, &QLineEdit::textEdited, this, &frmProperties::Text1_Changed);
    connect(Combo1, &QComboBox::textActivated, this, [this](const QString& e) { Combo_Click(false, e); });
    connect(Combo2, &QComboBox::textActivated, this, [this](const QString& e) { Combo_Click(true, e); });
    // valueChanged is sent for setValue too, so without the guard merely showing a number would
    // count as an edit.
    connect(Text2, &QSpinBox::valueChanged, this, [this](int v) {
        if (!loading_)
            UpDown1_Change(v);
    });
    connect(Command3, &QPushButton::clicked, this, &frmProperties::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmProperties::Command4_Click);
    connect(CommanZoom, &QPushButton::clicked, this, &frmProperties::CommanZoom_Click);
    connect(CommandStyle, &QPushButton::clicked, this, &frmProperties::CommandStyle_Click);
    connect(Command1, &QPushButton::clicked, this, &frmProperties::Command1_Click);
    connect(Command5, &QPushButton::clicked, this, &frmProperties::Command5_Click);
    connect(close, &QPushButton::clicked, this, &frmProperties::Command2_Click);
    // A colour in a mouse selection of the value box becomes the colour button's target.
    connect(Text1, &QLineEdit::selectionChanged, this, [this] {
        const QString selected = Text1->selectedText();
        if (selected.startsWith(QLatin1Char('#'))) {
            // With no prefix Command3_Click inserts the colour over the selection instead of
            // replacing the whole item.
            colourPrefix_.clear();
            Command3->setStyleSheet(QStringLiteral("background-color: %1;").arg(colourOf(selected).name()));
            Command3->show();
        }
    });
    if (owner) {
        move(owner->geometry().center() - rect().center());
    }
}

bool frmProperties::event(QEvent* event)
{
    // Its own colour dialog and message boxes are no other window of the
    // program: coming back from one keeps the edit in progress.
    if (event->type() == QEvent::WindowDeactivate) {
        // Climbs from the window now active towards its ancestors. Reaching this dialog means a
        // child dialog took over; a null pointer, as when another program becomes active, counts
        // as leaving.
        const QWidget* owner = QApplication::activeWindow();
        while (owner && owner != this)
            owner = owner->parentWidget();
        inOwnDialog_ = owner == this;
    } else if (event->type() == QEvent::WindowActivate) {
        // The flag is read and cleared in one step, so it spares only the one activation that
        // follows an own dialog; any other activation loads the element again.
        if (!std::exchange(inOwnDialog_, false))
            Form_Activate();
    }
    return QDialog::event(event);
}

void frmProperties::Form_Activate()
{
    // The editors read bare values; the engine writes every value in quotes.
    copy_ = inspector::bareValueForm(host_.elementHtml());
    const QString tag = host_.tagWord();
    setWindowTitle(tag + QStringLiteral(" Properties"));
    setWindowIcon(host_.tagIcon());
    // Keeps clear() and addItems() from triggering List1_Click on a half-filled list.
    loading_ = true;
    List1->clear();
    // found_ keeps the items as scanned while edits go to the list rows, so Command5_Click can
    // tell which ones changed.
    found_ = inspector::scanElement(copy_, tag);
    List1->addItems(found_);
    loading_ = false;
    if (!found_.isEmpty())
        List1->setCurrentRow(0);
    // Called directly as well, because an empty list has no row change to trigger it; -1 then
    // empties the value box.
    List1_Click(found_.isEmpty() ? -1 : 0);
}

QStringList frmProperties::items() const
{
    QStringList list;
    for (int i = 0; i < List1->count(); ++i)
        list << List1->item(i)->text();
    return list;
}

QString frmProperties::valueText() const
{
    return Text1->text();
}

bool frmProperties::setVisible() const
{
    // The visible state of Set also serves as the mark of an edit not yet stored, which
    // storePending relies on. isHidden() keeps the answer right while the dialog itself is hidden.
    return !Command1->isHidden();
}

bool frmProperties::updateEnabled() const
{
    return Command5->isEnabled();
}

bool frmProperties::numberEditorVisible() const
{
    return !Text2->isHidden();
}

// The two radio buttons share a parent and exclude each other, so checking one clears the other.
void frmProperties::setLocal(bool local)
{
    (local ? Option2 : Option1)->setChecked(true);
}

// Moves the edit from the value box to its list row and enables Update. The page and copy_ stay
// untouched, and without a visible Set or a valid row nothing happens.
void frmProperties::storePending()
{
    if (setVisible() && pendingIndex_ >= 0 && pendingIndex_ < List1->count()) {
        List1->item(pendingIndex_)->setText(pendingText_);
        Command5->setEnabled(true);
    }
}

void frmProperties::List1_Click(int index)
{
    setLocal(false);
    // Has to run before Set is hidden and pendingIndex_ is overwritten, or the edit of the item
    // being left would be lost.
    storePending();
    Command1->hide();
    const QString item = index >= 0 && index < List1->count() ? List1->item(index)->text() : QString();
    // Keeps setCurrentRow from calling this method again.
    loading_ = true;
    if (index >= 0 && index < List1->count())
        List1->setCurrentRow(index);
    Text1->setText(item);
    Text1->setToolTip(item);
    // Remembers the text as loaded; Text1_Changed and Command1_Click compare against it.
    Text1->setProperty("Tag", item);
    pendingIndex_ = index;
    pendingText_ = item;
    loading_ = false;

    for (QWidget* w : {static_cast<QWidget*>(Command3), static_cast<QWidget*>(Command4),
                       static_cast<QWidget*>(CommanZoom), static_cast<QWidget*>(CommandStyle),
                       static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo2)})
        w->hide();
    colourPrefix_.clear();
    const inspector::ItemEditor editor = inspector::editorFor(item);
    if (editor.actionCaret) {
        // For href="a" the sign is at 4 and the caret goes to 5. Without an equals sign indexOf
        // gives -1, which puts the caret at 0.
        Text1->setCursorPosition(static_cast<int>(item.indexOf(QLatin1Char('=')) + 1));
        Text2->hide();
    } else {
        applyFocus();
    }
    switch (editor.kind) {
    case inspector::ItemEditor::Kind::Colour:
        Command3->setStyleSheet(QStringLiteral("background-color: %1;").arg(colourOf(editor.colourValue).name()));
        Command3->show();
        colourPrefix_ = editor.colourPrefix;
        break;
    case inspector::ItemEditor::Kind::Align:
    case inspector::ItemEditor::Kind::VAlign: {
        QComboBox* list = editor.kind == inspector::ItemEditor::Kind::Align ? Combo1 : Combo2;
        list->setEditText(editor.listText);
        list->show();
        // Set after applyFocus, whose caret it overrides. Combo_Click inserts over this selection,
        // so the chosen entry takes the place of the old value.
        Text1->setSelection(editor.selectionStart, editor.selectionLength);
        break;
    }
    case inspector::ItemEditor::Kind::Style:
        CommandStyle->show();
        break;
    case inspector::ItemEditor::Kind::None:
        break;
    }
    if (editor.local)
        setLocal(true);
    // Comes after the switch, so that a colour button shown there is hidden again for a picture.
    if (editor.picture) {
        Command4->show();
        CommanZoom->show();
        Command3->hide();
    }
}

// Puts the focus in the value box and, if the text has a number to edit, selects it and loads it
// into Text2. It leaves loading_ false, so don't call it inside a stretch that still needs the
// flag.
void frmProperties::applyFocus()
{
    const inspector::NumberFocus focus = inspector::focusNumbers(Text1->text());
    Text1->setFocus();
    if (focus.numberEditor) {
        Text1->setSelection(focus.caret, focus.selectionLength);
        loading_ = true;
        // Kept within Text2's own range and cut to a whole number: 12.7 becomes 12 and 250000
        // becomes 10000.
        Text2->setValue(static_cast<int>(std::clamp(wizards::leadingNumber(focus.number), 0.0, 10000.0)));
        loading_ = false;
        Text2->show();
    } else {
        Text1->setCursorPosition(focus.caret);
        Text2->hide();
    }
}

void frmProperties::showSet()
{
    Command1->show();
}

void frmProperties::Text1_Changed(const QString& text)
{
    // The text is recorded on every call, but Set appears only when it differs from the loaded
    // one. Typing the old text again does not hide Set.
    pendingText_ = text;
    if (text != Text1->property("Tag").toString())
        showSet();
}

void frmProperties::Combo_Click(bool vertical, const QString& entry)
{
    showSet();
    // insert() replaces the selection List1_Click made, or adds at the cursor if there is none.
    Text1->insert(entry);
    Text1->setFocus();
    // In "align=center" the value starts at 6, in "valign=top" at 7, so the selection begins just
    // after the equals sign and a second choice can replace the first.
    Text1->setSelection(vertical ? 7 : 6, 7);
    Text1_Changed(Text1->text());
}

void frmProperties::UpDown1_Change(int value)
{
    showSet();
    // The number is located again in the current text, as typing may have moved it since it was
    // last selected.
    const inspector::NumberFocus focus = inspector::focusNumbers(Text1->text());
    QString text = Text1->text();
    // Only the number changes: with caret 6 and length 3 in "width=100", a value of 120 gives
    // "width=120".
    text.replace(focus.caret, focus.selectionLength, QString::number(value));
    Text1->setText(text);
    Text1_Changed(text);
    // setText drops the selection, and the number may have grown, as from 99 to 100, so it is
    // selected afresh.
    applyFocus();
}

void frmProperties::Command3_Click()
{
    // A missing chooser yields an invalid colour and ends the same way as a cancelled one: nothing
    // changes.
    const QColor colour = chooseColour_ ? chooseColour_(this, Qt::white) : QColor();
    if (!colour.isValid())
        return;
    const QString h = wizards::colourText(colour);
    // With a prefix the item is rebuilt as prefix plus colour; without one the colour goes in at
    // the cursor or over the selection.
    if (!colourPrefix_.isEmpty())
        Text1->setText(colourPrefix_ + h);
    else
        Text1->insert(h);
    Command3->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
    Text1_Changed(Text1->text());
    showSet();
    Command1->setFocus();
}

void frmProperties::CommandStyle_Click()
{
    // Replaces the whole item by an empty style. The page keeps its format until Set or Update
    // writes it back.
    Text1->setText(QStringLiteral("Style = \"\""));
    Text1_Changed(Text1->text());
    showSet();
    Text1->setFocus();
}

void frmProperties::Command4_Click()
{
    const QString tag = Text1->property("Tag").toString();
    // Drops the five characters of src=" and then the closing quote, so src="pics/a%20b.gif"
    // becomes pics/a b.gif. Of the escapes only %20 is turned back.
    QString name = tag.mid(5);
    name.remove(QLatin1Char('"'));
    name.replace(QStringLiteral("%20"), QStringLiteral(" "));
    // The name is taken as relative to the folder of the current page.
    const QString folder = QFileInfo(host_.currentDocumentPath()).absolutePath();
    const QString path = folder + QLatin1Char('/') + name;
    const bool animated = tag.endsWith(QStringLiteral("gif\""), Qt::CaseInsensitive);
    const QString error = host_.openPicture(path, animated);
    // Hidden before a message appears, which is why the message gets the parent window and not
    // this dialog.
    hide();
    if (!error.isEmpty()) {
        platform::showMessage(parentWidget(), QStringLiteral("Quarn Web Edit"), error, platform::MsgButtons::Ok,
                              platform::MsgIcon::Information);
    }
}

void frmProperties::CommanZoom_Click()
{
    hide();
    host_.hyperlinkCommand();
}

void frmProperties::writeBack()
{
    // With nothing selected there is no element to replace.
    if (!host_.tagWord().isEmpty())
        host_.replaceSelectionHtml(copy_);
    host_.focusPage();
    close();
}

void frmProperties::Command1_Click()
{
    const QString loaded = Text1->property("Tag").toString();
    // Unchanged text skips the replacement, but the write-back still runs and closes the dialog.
    // The Option2 state tells ReplaceAttributeText whether Local is chosen.
    if (Text1->text() != loaded)
        inspector::ReplaceAttributeText(copy_, loaded, Text1->text(), Option2->isChecked());
    writeBack();
}

void frmProperties::Command5_Click()
{
    // An edit still in the value box has not reached its row yet; without this call it would be
    // missing from the comparison below.
    storePending();
    // Rows and found_ run in parallel, so the index pairs each new text with its scanned one; both
    // bounds are checked in case the lengths differ.
    for (int i = 0; i < List1->count() && i < found_.size(); ++i) {
        if (List1->item(i)->text() != found_[i])
            inspector::ReplaceAttributeText(copy_, found_[i], List1->item(i)->text(), Option2->isChecked());
    }
    writeBack();
}

void frmProperties::Command2_Click()
{
    // Closes without calling writeBack, so pending edits do not reach the page.
    close();
}

} // namespace htmleditor
