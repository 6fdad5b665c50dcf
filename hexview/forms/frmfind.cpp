/*
 * Drives the find and replace windows of the hex editor, one pair for byte patterns and one pair
 * for text. A button press checks the fields, runs the host's search or replace under a wait
 * cursor and passes the resulting offset to outcome(), which updates the slot for that window in
 * the shared SearchMemory and picks the message. In the two replace windows a "Tag" property on
 * the Replace button says whether the remembered hit may be overwritten, so a first press finds
 * and the next one writes there and searches on. Typing in a search field resets the slot, and in
 * the replace windows the tag too, because both belong to the old pattern. Programmatic text
 * changes bypass the key filters and reset neither.
 */
#include "hexview/forms/frmfind.h"

#include "hexview/ansi.h"
#include "hexview/forms/keyfilter.h"
#include "hexview/hexfile.h"
#include "hexview/hexsearch.h"

#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Length limit of the replacement field while the search field is empty. Taking the search length
// itself would give a limit of 0, and nothing could be entered.
constexpr int kNoLimit = 32767;

// The dialog owns the button through its parent. Auto-default is off because QDialog would
// otherwise click a button of its own choice on Enter; what Enter does is decided in the key
// filters.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* field(QWidget* parent, const QString& name, bool arial)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (arial) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(8.25);
        e->setFont(f);
    }
    return e;
}

} // namespace

// Blanks go first, so text that is already tidy comes back unchanged. The padding digit goes at
// the end of the last pair: "4 1F" becomes "41F", then "41F0", then "41 F0 ". Empty or all-blank
// input gives an empty string, which the callers test for. Characters other than blanks are not
// checked here.
QString tidyHexField(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (digits.size() % 2 != 0)
        digits += QLatin1Char('0');
    QString out;
    for (int i = 0; i < digits.size(); i += 2)
        out += digits.mid(i, 2) + QLatin1Char(' ');
    return out;
}

// Works on characters, so for hex both strings must already be tidy or the pairs would not line
// up. With search "41 42 " a replacement "AB " becomes "AB 42 ", keeping the second byte as it
// was, while "AB CD EF " is cut to "AB CD ". An empty replacement yields the search string itself.
QString equalise(const QString& replacement, const QString& search)
{
    if (replacement.size() < search.size())
        return replacement + search.mid(replacement.size());
    return replacement.left(search.size());
}

// ReplaceBytes and ReplaceAll receive their replacement as hex pairs in the text dialogs too, so
// typed text has to pass through here first.
QString textToHexPairs(const QString& text)
{
    return hexview::HexSearch::toHexPairs(hexview::Ansi::bytesOf(text));
}

// The host supplies the parent window and must not be null; its pointer is kept for the searches
// and is not owned. Text1 is still null at this point: each derived constructor has to create it
// before the dialog is shown or setSearchText() is called.
FindDialogBase::FindDialogBase(FindHost* editor, const QString& name, const QString& caption)
    : QDialog(editor->dialogParent()), editor_(editor)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    platform::centreOnScreen(this);
}

// setText() emits textChanged, so in the replace dialogs the length limit of Text2 follows. No key
// is typed, however, so the remembered hit and the Replace tag stay as they are.
void FindDialogBase::setSearchText(const QString& text)
{
    Text1->setText(text);
    Text1->selectAll();
}

void FindDialogBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On activation the search field takes the focus, its text selected.
    Text1->setFocus();
    Text1->selectAll();
}

// Escape must not reach QDialog, which would reject the dialog directly and skip the resets made
// in the Close handler behind escape().
void FindDialogBase::keyPressEvent(QKeyEvent* event)
{
    // Escape is the Close button (the title bar's box is not).
    if (event->key() == Qt::Key_Escape) {
        escape();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FindDialogBase::message(const QString& text)
{
    platform::showMessage(this, windowTitle(), text, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

// Qt keeps override cursors on a stack, so each call with true needs one with false. The handlers
// switch it off before outcome() or message(), so that the message box does not appear under the
// wait cursor.
void FindDialogBase::waitCursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Decides between three cases, where a positive number is a hit and a slot of 0 means no hit so
// far. lastHit refers to the caller's slot in SearchMemory: if it is 0 and the search returns 25,
// it becomes 25. If the next search returns 0, the slot keeps 25 and RepeatSearch is left alone,
// because the pattern did occur earlier. A miss with the slot still at 0 turns RepeatSearch off.
void FindDialogBase::outcome(qint64 hit, qint64& lastHit, bool redrawBeforeEnd)
{
    SearchMemory& memory = editor_->search();
    if (hit > 0) {
        lastHit = hit;
        memory.RepeatSearch = true;
    } else if (lastHit != 0) {
        // True comes from the single-replace handlers, which may have written bytes just before a
        // search that found nothing more, so the grid is refilled before the message.
        if (redrawBeforeEnd)
            editor_->FillGrid();
        message(QStringLiteral("Open File "));
    } else {
        message(QStringLiteral("Quarn Web HEX Editor "));
        memory.RepeatSearch = false;
    }
}

// The button starts as a child of the dialog, but adding it to the frame's layout makes it a child
// of the frame. Radio buttons exclude one another among siblings, so everything placed in one
// frame forms a single choice unless button groups divide it.
QRadioButton* FindDialogBase::addOption(const QString& name, const QString& caption, bool checked)
{
    auto* o = new QRadioButton(caption, this);
    o->setObjectName(name);
    o->setChecked(checked);
    return o;
}

// ---- Find Hex

frmFindHex::frmFindHex(FindHost* editor) : FindDialogBase(editor, QStringLiteral("frmFindHex"), QStringLiteral("Find Hex"))
{
    Text1 = field(this, QStringLiteral("Text1"), true);
    auto* frame = new QGroupBox(QStringLiteral(" Direction: "), this);
    auto* up = addOption(QStringLiteral("Option1(0)"), QStringLiteral("&Up"), false);
    down_ = addOption(QStringLiteral("Option1(1)"), QStringLiteral("&Down"), true);
    auto* fl = new QVBoxLayout(frame);
    fl->addWidget(up);
    fl->addWidget(down_);
    auto* find = button(this, QStringLiteral("Command1"), QStringLiteral("&Find Next"));
    auto* replace = button(this, QStringLiteral("Command3"), QStringLiteral("&Replace"));
    auto* close = button(this, QStringLiteral("Command2"), QStringLiteral("&Close"));
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("&Byte:"), this);
    label->setBuddy(Text1);
    grid->addWidget(label, 0, 0);
    grid->addWidget(Text1, 1, 0);
    grid->addWidget(frame, 2, 0);
    grid->addWidget(find, 0, 1);
    grid->addWidget(replace, 1, 1);
    grid->addWidget(close, 2, 1, Qt::AlignTop);
    connect(find, &QPushButton::clicked, this, &frmFindHex::Command1_Click);
    connect(replace, &QPushButton::clicked, this, &frmFindHex::Command3_Click);
    connect(close, &QPushButton::clicked, this, &frmFindHex::Command2_Click);
    // Enter runs the search and is then dropped. A typed hex digit changes the pattern, so the old
    // hit is forgotten and a following miss is reported as a first miss. toUpper() makes "a" count
    // like "A". Backspace is not in the list and leaves the slot alone.
    KeyFilter::install(Text1, [this](QLineEdit* edit, QChar typed, QKeyEvent*) {
        if (typed == QChar(13)) {
            Command1_Click();
            return KeyVerdict::Drop;
        }
        if (QStringLiteral("0123456789ABCDEF").contains(typed.toUpper()))
            editor_->search().LastHitFindHex = 0;
        return hexDigitsOnly(edit, typed);
    });
}

// The tidied pattern is written back to the field, so the user sees what is searched: "4" turns
// into "40 ". Kind 0 tells the engine that the text is hex pairs; the text dialogs pass 1 or 2.
void frmFindHex::Command1_Click()
{
    Text1->setText(tidyHexField(Text1->text()));
    if (Text1->text().isEmpty()) {
        Text1->setFocus();
        return;
    }
    waitCursor(true);
    const qint64 hit = down_->isChecked() ? editor_->FindDown(Text1->text(), 0) : editor_->FindUp(Text1->text(), 0);
    waitCursor(false);
    outcome(hit, editor_->search().LastHitFindHex, false);
}

// Hands the pattern over to a new replace window at the same place. That window deletes itself on
// closing, as nothing here keeps a pointer to it. It works with LastHitReplaceHex, so the hit
// found here is not carried over.
void frmFindHex::Command3_Click()
{
    hide();
    auto* other = new frmFindReplaceHex(editor_);
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    // Set after show(), so the selection made in showEvent() applied to the still empty field; the
    // text handed over arrives unselected.
    other->searchField()->setText(Text1->text());
    other->move(pos());
    // Lets the new window paint before this one ends.
    QApplication::processEvents();
    done(QDialog::Rejected);
}

// SearchMemory outlasts the window, so the slot is cleared by hand; otherwise the first miss in a
// later window would count as the end of an earlier search. Restoring the cursor does nothing in
// Qt when no override is set.
void frmFindHex::Command2_Click()
{
    QApplication::restoreOverrideCursor();
    editor_->search().LastHitFindHex = 0;
    done(QDialog::Rejected);
}

// ---- Replace Hex

frmFindReplaceHex::frmFindReplaceHex(FindHost* editor)
    : FindDialogBase(editor, QStringLiteral("frmFindReplaceHex"), QStringLiteral(" Replace Hex"))
{
    Text1 = field(this, QStringLiteral("Text1"), true);
    Text2 = field(this, QStringLiteral("Text2"), true);
    auto* frame = new QGroupBox(QStringLiteral(" Direction: "), this);
    auto* up = addOption(QStringLiteral("Option1(0)"), QStringLiteral("&Up"), false);
    down_ = addOption(QStringLiteral("Option1(1)"), QStringLiteral("&Down"), true);
    auto* fl = new QVBoxLayout(frame);
    fl->addWidget(up);
    fl->addWidget(down_);
    auto* find = button(this, QStringLiteral("Command1"), QStringLiteral("&Find Next"));
    Command5 = button(this, QStringLiteral("Command5"), QStringLiteral("&Replase"));
    auto* all = button(this, QStringLiteral("Command4"), QStringLiteral("Replase &All"));
    auto* close = button(this, QStringLiteral("Command2"), QStringLiteral("&Close"));
    auto* l1 = new QLabel(QStringLiteral("&Byte:"), this);
    l1->setBuddy(Text1);
    auto* l2 = new QLabel(QStringLiteral("Replace &With:"), this);
    l2->setBuddy(Text2);
    auto* grid = new QGridLayout(this);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(Text1, 1, 0);
    grid->addWidget(l2, 2, 0);
    grid->addWidget(Text2, 3, 0);
    grid->addWidget(frame, 4, 0);
    grid->addWidget(find, 0, 1);
    grid->addWidget(Command5, 1, 1);
    grid->addWidget(all, 2, 1);
    grid->addWidget(close, 3, 1);
    connect(find, &QPushButton::clicked, this, &frmFindReplaceHex::Command1_Click);
    connect(Command5, &QPushButton::clicked, this, &frmFindReplaceHex::Command5_Click);
    connect(all, &QPushButton::clicked, this, &frmFindReplaceHex::Command4_Click);
    connect(close, &QPushButton::clicked, this, &frmFindReplaceHex::Command2_Click);
    // Keeps the replacement from growing longer than the pattern while either is edited.
    // setMaxLength() also cuts text already in the field, so shortening the pattern shortens the
    // replacement at once.
    connect(Text1, &QLineEdit::textChanged, this,
            [this](const QString& t) { Text2->setMaxLength(t.isEmpty() ? kNoLimit : int(t.size())); });
    // Unlike in frmFindHex, Enter is passed on and starts no search from this field. A hex digit
    // clears both the slot and the tag, so that Replace cannot write at a hit belonging to the
    // previous pattern.
    KeyFilter::install(Text1, [this](QLineEdit* edit, QChar typed, QKeyEvent*) {
        if (typed == QChar(13))
            return KeyVerdict::Pass;
        const KeyVerdict v = hexDigitsOnly(edit, typed);
        if (typed != QChar(8) && QStringLiteral("0123456789ABCDEF").contains(typed.toUpper())) {
            editor_->search().LastHitReplaceHex = 0;
            Command5->setProperty("Tag", QString());
        }
        return v;
    });
    // Edits to the replacement leave hit and tag alone, since they do not change where the pattern
    // occurs.
    KeyFilter::install(Text2, [this](QLineEdit* edit, QChar typed, QKeyEvent*) {
        if (typed == QChar(13)) {
            Command1_Click();
            return KeyVerdict::Drop;
        }
        return hexDigitsOnly(edit, typed);
    });
}

// A property that was never set reads as an empty string, so the dialog starts disarmed.
bool frmFindReplaceHex::armed() const
{
    return Command5->property("Tag").toString() == QLatin1String("replace");
}

// Both fields are tidied and made equally long, so a replacement covers exactly the bytes of the
// pattern. Returns false, with the focus on the field concerned, when there is nothing to work
// with. The fields themselves are changed, so callers read them again afterwards.
bool frmFindReplaceHex::prepare()
{
    Text1->setText(tidyHexField(Text1->text()));
    Text2->setText(tidyHexField(Text2->text()));
    // The limit has to match the tidied pattern before the equalised text goes in: "4142" grows
    // from 4 to 6 characters as "41 42 ", and a limit of 4 would cut the replacement.
    Text2->setMaxLength(Text1->text().isEmpty() ? kNoLimit : int(Text1->text().size()));
    Text2->setText(equalise(Text2->text(), Text1->text()));
    // Shows the rewritten fields before the search occupies this thread.
    QApplication::processEvents();
    if (Text1->text().isEmpty()) {
        Text1->setFocus();
        return false;
    }
    if (Text2->text().isEmpty()) {
        Text2->setFocus();
        return false;
    }
    return true;
}

// Searches without writing anything. A hit arms the Replace button, so the next press on it can
// overwrite that place; a miss leaves the tag as it was.
void frmFindReplaceHex::Command1_Click()
{
    if (!prepare())
        return;
    waitCursor(true);
    const qint64 hit = down_->isChecked() ? editor_->FindDown(Text1->text(), 0) : editor_->FindUp(Text1->text(), 0);
    waitCursor(false);
    outcome(hit, editor_->search().LastHitReplaceHex, false);
    if (hit > 0)
        Command5->setProperty("Tag", QStringLiteral("replace"));
}

// While disarmed, a press just searches and arms. While armed, it first writes over the remembered
// hit and then looks for the next one, so repeated presses walk through the file replacing as they
// go.
void frmFindReplaceHex::Command5_Click()
{
    if (!prepare())
        return;
    waitCursor(true);
    // The field may have changed since the hit (a paste disarms nothing): write only
    // over an occurrence of the pattern now given, never past the one found.
    const qint64 lastHit = editor_->search().LastHitReplaceHex;
    if (armed()
        && hexview::HexSearch::occursAt(editor_->workingCopy(), hexview::HexSearch::makePattern(Text1->text(), 0),
                                        lastHit))
        editor_->ReplaceBytes(Text2->text(), lastHit);
    // Runs after the write, so the search sees the new bytes. The slot is replaced by outcome()
    // below, not before.
    const qint64 hit = down_->isChecked() ? editor_->FindDown(Text1->text(), 0) : editor_->FindUp(Text1->text(), 0);
    waitCursor(false);
    outcome(hit, editor_->search().LastHitReplaceHex, true);
    // A miss does not clear the tag, so on a later press the occursAt() test alone decides whether
    // the old offset is written again.
    if (hit > 0)
        Command5->setProperty("Tag", QStringLiteral("replace"));
}

// The direction buttons are not consulted. After a replacement the remembered hit may no longer
// hold the pattern, so slot and tag are cleared; with a count of 0 both stay as they were.
void frmFindReplaceHex::Command4_Click()
{
    if (!prepare())
        return;
    waitCursor(true);
    const qint64 count = editor_->ReplaceAll(Text1->text(), Text2->text(), 0);
    waitCursor(false);
    if (count > 0) {
        message(QStringLiteral("Open File ") + QStringLiteral(" ") + QString::number(count) + QStringLiteral(" ")
                + QStringLiteral(" Find Bytes "));
        editor_->search().LastHitReplaceHex = 0;
        Command5->setProperty("Tag", QString());
    } else {
        message(QStringLiteral("Quarn Web HEX Editor "));
    }
}

void frmFindReplaceHex::Command2_Click()
{
    QApplication::restoreOverrideCursor();
    editor_->search().LastHitFindHex = 0;
    done(QDialog::Rejected);
    close();
}

// ---- Find Text

frmFindTxt::frmFindTxt(FindHost* editor) : FindDialogBase(editor, QStringLiteral("frmFindTxt"), QStringLiteral("Find Text"))
{
    setModal(false);
    Text1 = field(this, QStringLiteral("Text1"), false);
    auto* frame = new QGroupBox(QStringLiteral(" Direction: "), this);
    auto* up = addOption(QStringLiteral("Option2(0)"), QStringLiteral("&Up"), false);
    down_ = addOption(QStringLiteral("Option2(1)"), QStringLiteral("&Down"), false);
    insensitive_ = addOption(QStringLiteral("Option1(0)"), QStringLiteral("&Insensitive"), false);
    auto* sensitive = addOption(QStringLiteral("Option1(1)"), QStringLiteral("&Sensitive"), true);
    // Two independent choices in one frame.
    auto* directions = new QButtonGroup(this);
    directions->addButton(up);
    directions->addButton(down_);
    auto* cases = new QButtonGroup(this);
    cases->addButton(insensitive_);
    cases->addButton(sensitive);
    auto* fl = new QGridLayout(frame);
    fl->addWidget(up, 0, 0);
    fl->addWidget(down_, 1, 0);
    fl->addWidget(insensitive_, 0, 1);
    fl->addWidget(sensitive, 1, 1);
    auto* find = button(this, QStringLiteral("command1"), QStringLiteral("&Find Next"));
    auto* replace = button(this, QStringLiteral("command3"), QStringLiteral("&Replace"));
    auto* close = button(this, QStringLiteral("Command2"), QStringLiteral("&Close"));
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Text"), this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(Text1, 1, 0);
    grid->addWidget(frame, 2, 0);
    grid->addWidget(find, 0, 1);
    grid->addWidget(replace, 1, 1);
    grid->addWidget(close, 2, 1, Qt::AlignTop);
    connect(find, &QPushButton::clicked, this, &frmFindTxt::command1_Click);
    connect(replace, &QPushButton::clicked, this, &frmFindTxt::command3_Click);
    connect(close, &QPushButton::clicked, this, &frmFindTxt::Command2_Click);
    // Any key passed to this filter forgets the last hit, not just particular characters as in the
    // hex dialog, since any of them may alter the text.
    KeyFilter::install(Text1, [this](QLineEdit*, QChar typed, QKeyEvent*) {
        editor_->search().LastHitFindTxt = 0;
        if (typed == QChar(13)) {
            command1_Click();
            return KeyVerdict::Drop;
        }
        return KeyVerdict::Pass;
    });
}

// Trimming serves the emptiness test alone: the text is searched with its blanks, so " a" looks
// for a blank followed by "a", while a field of blanks starts no search.
void frmFindTxt::command1_Click()
{
    if (Text1->text().trimmed().isEmpty()) {
        Text1->setFocus();
        return;
    }
    // Kind 1 ignores case and kind 2 respects it; both make the engine take the field as text
    // instead of hex pairs.
    const int kind = insensitive_->isChecked() ? 1 : 2;
    waitCursor(true);
    const qint64 hit = down_->isChecked() ? editor_->FindDown(Text1->text(), kind) : editor_->FindUp(Text1->text(), kind);
    waitCursor(false);
    outcome(hit, editor_->search().LastHitFindTxt, false);
}

// Same hand-over as in frmFindHex, with the new window also activated and its search field
// focused, so typing can go on there at once. The replace window uses its own slot,
// LastHitReplaceTxt.
void frmFindTxt::command3_Click()
{
    hide();
    auto* other = new frmFindReplaceTxt(editor_);
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    other->searchField()->setText(Text1->text());
    other->move(pos());
    other->activateWindow();
    other->searchField()->setFocus();
    QApplication::processEvents();
    close();
}

void frmFindTxt::Command2_Click()
{
    editor_->search().LastHitFindTxt = 0;
    close();
}

// ---- Replace Text

frmFindReplaceTxt::frmFindReplaceTxt(FindHost* editor)
    : FindDialogBase(editor, QStringLiteral("frmFindReplaceTxt"), QStringLiteral("Replace Text"))
{
    Text1 = field(this, QStringLiteral("Text1"), false);
    Text2 = field(this, QStringLiteral("Text2"), false);
    auto* frame = new QGroupBox(QStringLiteral(" Direction: "), this);
    auto* up = addOption(QStringLiteral("Option2(0)"), QStringLiteral("&Up"), false);
    down_ = addOption(QStringLiteral("Option2(1)"), QStringLiteral("&Down"), false);
    insensitive_ = addOption(QStringLiteral("Option1(0)"), QStringLiteral("&Insensitive"), false);
    auto* sensitive = addOption(QStringLiteral("Option1(1)"), QStringLiteral("&Sensitive"), true);
    // Without the two groups, the four buttons in this frame would exclude one another, and
    // choosing a direction would clear the case setting.
    auto* directions = new QButtonGroup(this);
    directions->addButton(up);
    directions->addButton(down_);
    auto* cases = new QButtonGroup(this);
    cases->addButton(insensitive_);
    cases->addButton(sensitive);
    auto* fl = new QGridLayout(frame);
    fl->addWidget(up, 0, 0);
    fl->addWidget(down_, 1, 0);
    fl->addWidget(insensitive_, 0, 1);
    fl->addWidget(sensitive, 1, 1);
    auto* find = button(this, QStringLiteral("cmdFind"), QStringLiteral("&Find Next"));
    cmdReplace = button(this, QStringLiteral("cmdReplace"), QStringLiteral("&Replace"));
    auto* all = button(this, QStringLiteral("cmdReplaceAll"), QStringLiteral("Replace &All"));
    auto* close = button(this, QStringLiteral("cmdClose"), QStringLiteral("&Close"));
    auto* l2 = new QLabel(QStringLiteral("&Replace With:"), this);
    l2->setBuddy(Text2);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Text:"), this), 0, 0);
    grid->addWidget(Text1, 1, 0);
    grid->addWidget(l2, 2, 0);
    grid->addWidget(Text2, 3, 0);
    grid->addWidget(frame, 4, 0);
    grid->addWidget(find, 0, 1);
    grid->addWidget(cmdReplace, 1, 1);
    grid->addWidget(all, 2, 1);
    grid->addWidget(close, 3, 1);
    connect(find, &QPushButton::clicked, this, &frmFindReplaceTxt::cmdFind_Click);
    connect(cmdReplace, &QPushButton::clicked, this, &frmFindReplaceTxt::cmdReplace_Click);
    connect(all, &QPushButton::clicked, this, &frmFindReplaceTxt::cmdReplaceAll_Click);
    connect(close, &QPushButton::clicked, this, &frmFindReplaceTxt::cmdClose_Click);
    // Here the limit counts characters of text, not hex pairs: a search for "abcd" allows four
    // characters of replacement.
    connect(Text1, &QLineEdit::textChanged, this,
            [this](const QString& t) { Text2->setMaxLength(t.isEmpty() ? kNoLimit : int(t.size())); });
    // Resets the hit and disarms Replace on any key, Enter included, then passes the key on. Enter
    // starts a search from the replacement field instead.
    KeyFilter::install(Text1, [this](QLineEdit*, QChar, QKeyEvent*) {
        editor_->search().LastHitReplaceTxt = 0;
        cmdReplace->setProperty("Tag", QString());
        return KeyVerdict::Pass;
    });
    KeyFilter::install(Text2, [this](QLineEdit*, QChar typed, QKeyEvent*) {
        if (typed == QChar(13)) {
            cmdFind_Click();
            return KeyVerdict::Drop;
        }
        return KeyVerdict::Pass;
    });
}

// The tag is set by cmdReplace_Click() after a hit and cleared by a key in the search field or by
// a successful replace-all.
bool frmFindReplaceTxt::armed() const
{
    return cmdReplace->property("Tag").toString() == QLatin1String("replace");
}

// Reads the fields as they stand; text needs no tidying, so nothing is written back.
void frmFindReplaceTxt::cmdFind_Click()
{
    if (Text1->text().trimmed().isEmpty()) {
        Text1->setFocus();
        return;
    }
    const int kind = insensitive_->isChecked() ? 1 : 2;
    waitCursor(true);
    const qint64 hit = down_->isChecked() ? editor_->FindDown(Text1->text(), kind) : editor_->FindUp(Text1->text(), kind);
    waitCursor(false);
    outcome(hit, editor_->search().LastHitReplaceTxt, false);
}

// Same walk as in the hex dialog: the armed hit is written first, then the next one is searched
// and armed. Both fields must contain more than blanks.
void frmFindReplaceTxt::cmdReplace_Click()
{
    if (Text1->text().trimmed().isEmpty()) {
        Text1->setFocus();
        return;
    }
    if (Text2->text().trimmed().isEmpty()) {
        Text2->setFocus();
        return;
    }
    // Cuts a long replacement to the search length but does not fill up a short one: with search
    // "abcd" and replacement "xy", just the bytes for "xy" are passed on. cmdReplaceAll_Click()
    // would make it "xycd".
    const QString replacement = textToHexPairs(Text2->text().left(Text1->text().size()));
    const int kind = insensitive_->isChecked() ? 1 : 2;
    // A reference into SearchMemory: it holds the earlier hit during the write and receives the
    // new one from outcome().
    qint64& lastHit = editor_->search().LastHitReplaceTxt;
    waitCursor(true);
    // The armed hit is written whichever way the search then goes, as long as the
    // search text still occurs there.
    if (armed() && hexview::HexSearch::occursAt(editor_->workingCopy(),
                                                hexview::HexSearch::makePattern(Text1->text(), kind), lastHit))
        editor_->ReplaceBytes(replacement, lastHit);
    const qint64 hit = down_->isChecked() ? editor_->FindDown(Text1->text(), kind) : editor_->FindUp(Text1->text(), kind);
    waitCursor(false);
    outcome(hit, lastHit, true);
    if (hit > 0)
        cmdReplace->setProperty("Tag", QStringLiteral("replace"));
}

// The fields are tested without trimming, so blanks can be replaced, or used as the replacement,
// here. The direction buttons play no part.
void frmFindReplaceTxt::cmdReplaceAll_Click()
{
    if (Text1->text().isEmpty()) {
        Text1->setFocus();
        return;
    }
    if (Text2->text().isEmpty()) {
        Text2->setFocus();
        return;
    }
    // Equal length keeps the bytes behind a match in place. The filled-up or cut text is put back
    // into the field, so the user sees what was used.
    Text2->setText(equalise(Text2->text(), Text1->text()));
    const int kind = insensitive_->isChecked() ? 1 : 2;
    waitCursor(true);
    const qint64 count = editor_->ReplaceAll(Text1->text(), textToHexPairs(Text2->text()), kind);
    waitCursor(false);
    if (count > 0) {
        message(QStringLiteral("Open File ") + QStringLiteral(" ") + QString::number(count) + QStringLiteral(" ")
                + QStringLiteral("Msgs(2)"));
        // The remembered offset may now hold replaced text, so neither it nor the armed state can
        // be kept.
        editor_->search().LastHitReplaceTxt = 0;
        cmdReplace->setProperty("Tag", QString());
    } else {
        message(QStringLiteral("Quarn Web HEX Editor "));
    }
}

void frmFindReplaceTxt::cmdClose_Click()
{
    editor_->search().LastHitFindTxt = 0;
    done(QDialog::Rejected);
    close();
}
