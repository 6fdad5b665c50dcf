/*
 * Runs a modeless search and replace dialog over whichever document the FindTarget calls active.
 * Each button handler asks for that document afresh, because the user can switch windows while the
 * dialog stays open. Find runs from the start of the text, then from the end of the selection; a
 * miss, or a finished Replace All, puts the dialog back to its first state. Single replacements go
 * through the text box's selection, while Replace All edits the underlying document with cursors.
 * Both take an undo snapshot before they touch the text. Closing stops the assistant and disables
 * the document's find-next menu item.
 */
#include "shell/document/frmfind.h"

#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"
#include "platform/widgets/windowplacement.h"
#include "shell/document/editcommands.h"
#include "shell/document/frmdocument.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>

namespace {

// The two captions are also the search state: cmdFind_Click compares the button's text with
// kFindCaption to choose between a fresh search and a continued one. Set the button only from
// these constants, or the comparison breaks.
const QString kFindCaption = QStringLiteral("&Find");
const QString kFindNextCaption = QStringLiteral("&Find Next");
const QString kNotFound = QStringLiteral("Text not found");
const QString kNoDocument = QStringLiteral("The active window holds no document to search.");

// Replaces every match Replace All finds (EditCommands::replaceAllMatches) in one
// step, from the last to the first so that the positions found in the text as it
// stood stay right; each replacement takes the format of its match's first
// character. The caret ends after the last replacement. Answers the count.
long long replaceEverywhere(platform::RichTextBox& box, const QString& what, const QString& replacement,
                            int options)
{
    const std::vector<int> matches =
        shell::EditCommands::replaceAllMatches(box.Text(), what, replacement, options);
    // Leaving here also protects the later matches.back(), which needs at least one match.
    if (matches.empty())
        return 0;
    const int length = int(what.size());
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(matches.size());
    // Matches are offsets into box.Text(), while cursors need document positions, so both ends are
    // converted. This is done for all matches before the first edit shifts anything.
    for (const int at : matches)
        ranges.emplace_back(box.toDocumentPosition(at), box.toDocumentPosition(at + length));
    QTextCursor cursor(box.document());
    // The edit block joins all the replacements into one undo step of the document.
    cursor.beginEditBlock();
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        QTextCursor first(box.document());
        // charFormat() describes the character before the cursor, so the cursor must stand one
        // past the start to read the match's first character.
        first.setPosition(it->first + 1);
        QTextCharFormat format = first.charFormat();
        // Text inserted with an image format would be treated as a picture, so a match that begins
        // on one gets a plain format instead.
        if (format.isImageFormat())
            format = QTextCharFormat();
        cursor.setPosition(it->first);
        cursor.setPosition(it->second, QTextCursor::KeepAnchor);
        cursor.insertText(replacement, format);
    }
    cursor.endEditBlock();
    const long long count = static_cast<long long>(matches.size());
    // The last match has been shifted by the length change of every match before it. Replacing "a"
    // with "bcd" in "a-a-a" gives matches 0, 2 and 4, so the end is 4 + 2 * 2 + 3 = 11, the length
    // of "bcd-bcd-bcd". The result is an offset in the box's text, not a document position.
    const long long end = matches.back() + (count - 1) * (replacement.size() - length) + replacement.size();
    box.setSelStart(int(end));
    return count;
}

} // namespace

frmFind::frmFind(shell::FindTarget& target, QWidget* owner) : QDialog(owner), target_(target)
{
    setObjectName(QStringLiteral("frmFind"));
    // Closing destroys the dialog, so a pointer kept elsewhere is no longer valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(" Word Find"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    // Sizes are given in twips, 1440 to the inch: at 96 dpi, 5430 by 1845 twips is 362 by 123
    // pixels.
    setFixedSize(toPixels(5430), toPixels(1845));

    // The designed twips, grown to the room each control's content needs (the
    // design was measured with other fonts) and kept inside its parent.
    const auto place = [this](QWidget* w, int left, int top, int width = 0, int height = 0) {
        w->move(toPixels(left), toPixels(top));
        // Without a width the control keeps its current size; with a width but no height it takes
        // the height from its size hint.
        if (width > 0)
            w->resize(toPixels(width), height > 0 ? toPixels(height) : w->sizeHint().height());
        const QRect grown(w->pos(), w->size().expandedTo(w->minimumSizeHint()));
        w->setGeometry(platform::pullInside(grown, w->parentWidget()->rect()));
    };
    // Hands the widget back so that naming can be nested inside the call to place.
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    lblFind_ = new QLabel(QStringLiteral("Find What:"), this);
    place(named(lblFind_, "lblFind"), 75, 120, 1100);
    cboFind_ = new QComboBox(this);
    cboFind_->setEditable(true);
    place(named(cboFind_, "cboFind"), 1200, 75, 3015, 315);
    lblReplace_ = new QLabel(QStringLiteral("Replace With:"), this);
    place(named(lblReplace_, "lblReplace"), 90, 510, 1100);
    cboReplace_ = new QComboBox(this);
    cboReplace_->setEditable(true);
    place(named(cboReplace_, "cboReplace"), 1200, 450, 3015, 315);
    cmdFind_ = new QPushButton(kFindCaption, this);
    place(named(cmdFind_, "cmdFind"), 4350, 75, 975, 330);
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    place(named(cmdCancel_, "cmdCancel"), 4350, 450, 975, 330);

    picBar_ = new QWidget(this);
    // Controls inside picBar_ and the group box use coordinates relative to those parents. Each
    // parent gets its geometry before its children are placed, because place fits a child into the
    // parent's current rectangle.
    picBar_->setGeometry(toPixels(75), toPixels(900), toPixels(5340), toPixels(915));
    named(picBar_, "picBar");
    auto* frame = new QGroupBox(QStringLiteral("Search Options"), picBar_);
    frame->setGeometry(toPixels(75), 0, toPixels(3975), toPixels(855));
    named(frame, "Frame1");
    chkWholeWord_ = new QCheckBox(QStringLiteral("Find Whole Word &Only"), frame);
    place(named(chkWholeWord_, "chkWholeWord"), 170, 240, 3600);
    chkMatchCase_ = new QCheckBox(QStringLiteral("Match Ca&se"), frame);
    place(named(chkMatchCase_, "chkMatchCase"), 170, 550, 3600);
    cmdReplace_ = new QPushButton(QStringLiteral("&Replace..."), picBar_);
    place(named(cmdReplace_, "cmdReplace"), 4275, 525, 975, 330);
    cmdReplaceAll_ = new QPushButton(QStringLiteral("Replace &All"), picBar_);
    place(named(cmdReplaceAll_, "cmdReplaceAll"), 4260, 540, 990, 330);

    connect(cmdFind_, &QPushButton::clicked, this, &frmFind::cmdFind_Click);
    connect(cmdReplace_, &QPushButton::clicked, this, &frmFind::cmdReplace_Click);
    connect(cmdReplaceAll_, &QPushButton::clicked, this, &frmFind::cmdReplaceAll_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmFind::cmdCancel_Click);

    // Comes last because it moves, hides and fills controls created above.
    Form_Load();
}

// Unloading is the close's (closeEvent); a dialog that goes with its frame has
// no active document left to tell.
frmFind::~frmFind() = default;

int frmFind::toPixels(int twips) const
{
    return platform::twipsToPixels(twips, platform::logicalDpi(this));
}

void frmFind::Form_Load()
{
    target_.playAssistant(QStringLiteral("Searching"));
    // Collapsed: no replace row.
    cmdReplace_->move(cmdReplace_->x(), toPixels(525));
    lblReplace_->hide();
    cboReplace_->hide();
    cmdReplaceAll_->hide();
    frmDocument* document = target_.activeDocument();
    // The document's selected text becomes the first search term; with no document the term starts
    // empty.
    const QString selected = document ? document->rtfText()->SelText() : QString();
    cboFind_->addItem(selected);
    cboFind_->setCurrentText(selected);
}

// Runs its work once, however often a close event arrives. It still uses target_, which therefore
// has to outlive the open dialog.
void frmFind::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    target_.stopAssistant();
    setFindNextEnabled(target_.activeDocument(), false);
}

void frmFind::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QDialog::closeEvent(event);
}

void frmFind::showModeless()
{
    show();
    if (parentWidget())
        platform::centreOnOwner(this, parentWidget());
    raise();
    activateWindow();
}

QString frmFind::findText() const
{
    return cboFind_->currentText();
}

int frmFind::options() const
{
    return shell::EditCommands::findOptions(chkWholeWord_->isChecked(), chkMatchCase_->isChecked());
}

bool frmFind::expanded() const
{
    // Replace All's own hidden flag serves as the record of the expanded state. isHidden() is used
    // rather than visibility, which would also depend on whether the dialog itself is on screen.
    return !cmdReplaceAll_->isHidden();
}

// Accepts a null document, and leaves a document without the named menu action alone, so callers
// need not check first.
void frmFind::setFindNextEnabled(frmDocument* document, bool enabled)
{
    if (!document)
        return;
    if (auto* item = document->findChild<QAction*>(QStringLiteral("mnuEditFindNext")))
        item->setEnabled(enabled);
}

// Returns to the fresh-search state: the next click on Find starts at position 0, and both replace
// buttons stay disabled until that search hits.
void frmFind::searchFailed()
{
    cmdFind_->setText(kFindCaption);
    cmdReplace_->setEnabled(false);
    cmdReplaceAll_->setEnabled(false);
}

void frmFind::cmdFind_Click()
{
    const int flags = options();
    frmDocument* document = target_.activeDocument();
    if (!document)
        return target_.showError(kNoDocument, QStringLiteral(" "));
    platform::RichTextBox* text = document->rtfText();
    if (cmdFind_->text() == kFindCaption) {
        if (text->Find(findText(), 0, -1, flags) < 0) {
            target_.showError(kNotFound, QStringLiteral("  !!!"));
            setFindNextEnabled(document, false);
            return;
        }
        text->setFocus();
        cmdReplace_->setEnabled(true);
        cmdReplaceAll_->setEnabled(true);
        cmdFind_->setText(kFindNextCaption);
        setFindNextEnabled(document, true);
        return;
    }
    // Continues behind the current selection so the same match is not found again: a hit at 10
    // with length 4 makes the next search start at 14.
    if (text->Find(findText(), text->SelStart() + text->SelLength(), -1, flags) < 0) {
        target_.showError(kNotFound, QStringLiteral(" !!!"));
        searchFailed();
        setFindNextEnabled(document, false);
        return;
    }
    text->setFocus();
    setFindNextEnabled(document, true);
}

void frmFind::cmdReplace_Click()
{
    // The first click only opens the replace row and changes no text. Replace moves up to 150
    // twips because Replace All appears at 540, where it would otherwise overlap the button at
    // 525.
    if (!expanded()) {
        cmdReplace_->move(cmdReplace_->x(), toPixels(150));
        cmdReplace_->setText(QStringLiteral("&Replace"));
        lblReplace_->show();
        cboReplace_->show();
        cmdReplaceAll_->show();
        return;
    }
    const int flags = options();
    if (findText().isEmpty())
        return;
    frmDocument* document = target_.activeDocument();
    if (!document)
        return;
    platform::RichTextBox* text = document->rtfText();
    // The snapshot must precede setSelText, so that it holds the text as it was before the
    // replacement.
    document->PushUndoSnapshot();
    text->setSelText(cboReplace_->currentText());
    // Moves straight on to the next match, starting from the end of the selection as setSelText
    // leaves it.
    if (text->Find(findText(), text->SelStart() + text->SelLength(), -1, flags) < 0) {
        target_.showError(kNotFound, QStringLiteral(" !!!"));
        searchFailed();
        return;
    }
    text->setFocus();
}

void frmFind::cmdReplaceAll_Click()
{
    // An empty search text ends here, before a snapshot is taken or the document is touched.
    if (findText().isEmpty())
        return;
    const int flags = options();
    frmDocument* document = target_.activeDocument();
    if (!document) {
        platform::showMessage(this, windowTitle(), kNoDocument, platform::MsgButtons::Ok);
        return;
    }
    document->PushUndoSnapshot();
    const long long count = replaceEverywhere(*document->rtfText(), findText(), cboReplace_->currentText(), flags);
    if (count > 0)
        target_.showError(shell::EditCommands::replaceAllSummary(count), QString());
    // Called after success as well: the replacements leave no current match to continue from, so
    // the next Find begins at the top.
    searchFailed();
}

void frmFind::cmdCancel_Click()
{
    // Goes through closeEvent, so Cancel gets the same clean-up as the window's close button.
    close();
}
