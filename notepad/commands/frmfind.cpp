/*
 * Connects the find and replace controls to a FindReplace engine, which does the searching. The
 * engine reaches the editor through the nested Editor adapter and reaches the dialog and host
 * through a set of hooks. A click first hands over the check box options, then starts the search,
 * and the texts used go into histories that are loaded on opening and saved on closing. Because a
 * Replace All lets events through while it runs, the dialog can be clicked or even closed in the
 * middle of it; running(), cancel() and deleteWhenIdle_ deal with that.
 */
#include "notepad/commands/frmfind.h"

#include "notepad/commands/notepadhost.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"
#include "platform/widgets/windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace scrivane {

namespace {

// Works on a copy and takes out spaces only, so "  " counts as blank while a tab counts as text to
// search for.
bool hasMoreThanBlanks(const QString& text)
{
    return !QString(text).remove(QLatin1Char(' ')).isEmpty();
}

// Loading and saving both take the section name from here; if they differed, a saved history would
// not be found again.
QString findSection()
{
    return QStringLiteral("FindText");
}

QString replaceSection()
{
    return QStringLiteral("ReplaceText");
}

} // namespace

// The editor as the search sees it: the notepad's rich text box, its changes
// made through the host's undo object.
class frmFind::Editor : public FindEditor {
public:
    // Keeps the host and not the text box, and asks for the box on each use. When the host has no
    // editor, searches report -1, reads give an empty string, and caret or focus calls do nothing.
    explicit Editor(NotepadHost& host) : host_(host) {}

    int find(const QString& text, int start, int options) override
    {
        platform::RichTextBox* box = host_.editor();
        // A start equal to the text length is let through; one position further, or a negative
        // one, counts as no match.
        if (!box || start < 0 || start > box->textLength())
            return -1;
        return box->Find(text, start, -1, options);
    }
    QString selectedText() const override
    {
        const platform::RichTextBox* box = host_.editor();
        return box ? box->SelText() : QString();
    }
    void insertText(const QString& text, bool update) override { host_.insertText(text, update); }
    void updateStateChange() override { host_.updateStateChange(); }
    void setCaret(int position) override
    {
        if (platform::RichTextBox* box = host_.editor())
            box->setSelStart(position);
    }
    void focusEditor() override
    {
        if (platform::RichTextBox* box = host_.editor())
            box->setFocus();
    }
    QString text() const override
    {
        const platform::RichTextBox* box = host_.editor();
        return box ? box->Text() : QString();
    }
    void replaceRanges(const std::vector<TextRange>& ranges, const QString& replacement) override
    {
        host_.replaceRanges(ranges, replacement);
    }

private:
    NotepadHost& host_;
};

// search_ refers to *editor_, so the adapter is created first; the order of the members in the
// class also destroys search_ before it. The host is held by reference throughout and must outlive
// the dialog.
frmFind::frmFind(NotepadHost& host, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      host_(host), editor_(std::make_unique<Editor>(host))
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find and Replace"));
    // Not modal, so the user can go on working in the editor while the dialog is open.
    setModal(false);

    // The hooks capture this and read members such as cmdReplace when they are called, which is
    // why they can be set up before the buttons exist.
    FindHooks hooks;
    hooks.message = [this](const QString& text) {
        platform::showMessage(this, host_.programTitle(), text, platform::MsgButtons::Ok);
    };
    // A whole turn of the event loop (a look at the window system's input) costs more
    // than a search: taken before every search of a Replace All over tens of thousands
    // of matches it was most of the command's time. Before every search the events
    // posted to the program are let through; the window system's input every few
    // milliseconds, so that a click on Cancel is still seen at once.
    hooks.processEvents = [sinceTurn = std::make_shared<QElapsedTimer>()] {
        // After a full turn at 0 ms, calls at 4 and 9 ms deliver posted events only, and a call at
        // 11 ms takes a full turn again. The first call finds the timer invalid and so takes a
        // full turn. A larger value makes Replace All quicker but Cancel slower to respond.
        constexpr qint64 kTurnEveryMs = 10;
        if (sinceTurn->isValid() && !sinceTurn->hasExpired(kTurnEveryMs)) {
            QCoreApplication::sendPostedEvents();
            return;
        }
        QCoreApplication::processEvents();
        // Started after the turn, so the time spent handling events does not count towards the
        // next interval. The timer sits in a shared_ptr so that copies of the hook use the same
        // one.
        sinceTurn->start();
    };
    hooks.setDocumentChanged = [this] { host_.setDocumentChanged(true); };
    // Qt keeps override cursors on a stack, so a call with true needs a matching call with false,
    // or the wait cursor stays.
    hooks.setEditorBusy = [this](bool busy) {
        host_.setEditorBusy(busy);
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    hooks.setReplaceEnabled = [this](bool on) { cmdReplace->setEnabled(on); };
    hooks.lockUpdates = [this](bool locked) { host_.freezeDrawing(locked); };
    search_ = std::make_unique<FindReplace>(*editor_, std::move(hooks));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Label1 = new QLabel(QStringLiteral("Find..."), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Replace..."), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // NoInsert stops Enter from adding the typed text to the list by itself. New texts enter
    // through addToHistory, which keeps the list and the stored history the same.
    auto makeCombo = [this](const char* name) {
        auto* box = new QComboBox(Frame1);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(240);
        return box;
    };
    cboFind = makeCombo("cboFind");
    cboReplace = makeCombo("cboReplace");
    // Index 0 fills the find box and index 1 the replace box, as cmdSelection_Click expects.
    for (int i = 0; i < 2; ++i) {
        cmdSelection[i] = new QPushButton(QStringLiteral("."), Frame1);
        cmdSelection[i]->setObjectName(QStringLiteral("cmdSelection(%1)").arg(i));
        cmdSelection[i]->setToolTip(QStringLiteral("Get selected text"));
        cmdSelection[i]->setFixedWidth(24);
        connect(cmdSelection[i], &QPushButton::clicked, this, [this, i] { cmdSelection_Click(i); });
    }
    ChCase = new QCheckBox(QStringLiteral("Match Case"), Frame1);
    ChCase->setObjectName(QStringLiteral("ChCase"));
    ChWord = new QCheckBox(QStringLiteral("Whole word"), Frame1);
    ChWord->setObjectName(QStringLiteral("ChWord"));

    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(cboFind, 1, 0);
    grid->addWidget(cmdSelection[0], 1, 1);
    grid->addWidget(Label2, 2, 0, 1, 2);
    grid->addWidget(cboReplace, 3, 0);
    grid->addWidget(cmdSelection[1], 3, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(ChCase);
    checks->addWidget(ChWord);
    checks->addStretch();
    grid->addLayout(checks, 4, 0, 1, 2);

    auto makeButton = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise; with this off, Enter
        // typed in a text box does not press one of these four.
        b->setAutoDefault(false);
        return b;
    };
    cmdFindNext = makeButton("cmdFindNext", QStringLiteral("Find Next"));
    cmdReplace = makeButton("cmdReplace", QStringLiteral("Replace"));
    cmdReplaceAll = makeButton("cmdReplaceAll", QStringLiteral("Replace All"));
    cmdCancel = makeButton("cmdCancel", QStringLiteral("Cancel"));
    auto* column = new QVBoxLayout;
    for (QPushButton* b : {cmdFindNext, cmdReplace, cmdReplaceAll, cmdCancel})
        column->addWidget(b);
    column->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(column);
    // The dialog keeps to the size its contents ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // cboFind_Change uses search_ and three of the buttons, so this connection has to come after
    // they are created. It comes before Form_Load, which changes the text of the box.
    connect(cboFind, &QComboBox::editTextChanged, this, [this] { cboFind_Change(); });
    connect(cmdFindNext, &QPushButton::clicked, this, &frmFind::cmdFindNext_Click);
    connect(cmdReplace, &QPushButton::clicked, this, &frmFind::cmdReplace_Click);
    connect(cmdReplaceAll, &QPushButton::clicked, this, &frmFind::cmdReplaceAll_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFind::cmdCancel_Click);

    Form_Load();
}

frmFind::~frmFind() = default;

// Takes the main window out of topmost while the dialog is open; Form_Unload puts it back if the
// host still wants it there.
void frmFind::Form_Load()
{
    if (QWidget* main = host_.mainWindow())
        platform::setTopmost(main, false);
    if (platform::RichTextBox* box = host_.editor()) {
        const QColor background = box->palette().color(QPalette::Base);
        for (QComboBox* combo : {cboFind, cboReplace}) {
            QPalette p = combo->palette();
            p.setColor(QPalette::Base, background);
            combo->setPalette(p);
        }
    }
    const QString app = QStringLiteral("Quarn Pad \\") + host_.programTitle();
    findHistory_.load(host_.settings(), app, findSection());
    replaceHistory_.load(host_.settings(), app, replaceSection());
    cboFind->addItems(findHistory_.items());
    cboReplace->addItems(replaceHistory_.items());
    // Adding items to an empty combo box makes the first one current and shows its text, so both
    // boxes are cleared again to open blank.
    cboFind->setEditText(QString());
    cboReplace->setEditText(QString());
}

// Appends the history's own last item, so that the list shows exactly what is stored. The typed
// text is put back afterwards because the first item added to an empty box would become current.
void frmFind::addToHistory(QComboBox* box, FindHistory& history)
{
    if (history.add(box->currentText())) {
        const QString text = box->currentText();
        box->addItem(history.items().last());
        box->setEditText(text);
    }
}

// Called at the start of each search command, so a check box changed between two searches counts
// from the next one.
void frmFind::takeOptions()
{
    search_->setOptions(ChCase->isChecked(), ChWord->isChecked());
}

void frmFind::cboFind_Change()
{
    const bool any = hasMoreThanBlanks(cboFind->currentText());
    cmdFindNext->setEnabled(any);
    cmdReplace->setEnabled(any);
    cmdReplaceAll->setEnabled(any);
    search_->findTextChanged();
}

void frmFind::cmdSelection_Click(int index)
{
    platform::RichTextBox* box = host_.editor();
    if (!box || index < 0 || index > 1)
        return;
    (index == 0 ? cboFind : cboReplace)->setEditText(box->SelText());
}

void frmFind::cmdFindNext_Click()
{
    takeOptions();
    addToHistory(cboFind, findHistory_);
    search_->findNext(cboFind->currentText());
}

void frmFind::cmdReplace_Click()
{
    takeOptions();
    search_->replace(cboFind->currentText(), cboReplace->currentText());
    addToHistory(cboFind, findHistory_);
    addToHistory(cboReplace, replaceHistory_);
}

void frmFind::cmdReplaceAll_Click()
{
    // The event turns during a running Replace All can deliver another click on this button;
    // without this check a second loop would start inside the first.
    if (search_->running())
        return;
    takeOptions();
    addToHistory(cboFind, findHistory_);
    addToHistory(cboReplace, replaceHistory_);
    search_->replaceAll(cboFind->currentText(), cboReplace->currentText());
    // Set by closeEvent if the dialog was closed during the loop. Only here, with replaceAll off
    // the call stack, can the deletion be scheduled without destroying search_ while it is in use.
    if (deleteWhenIdle_)
        deleteLater();
}

// The first click during a Replace All only stops it, and the dialog stays open; with nothing
// running, the click closes it.
void frmFind::cmdCancel_Click()
{
    if (search_->cancel())
        return;
    close();
}

void frmFind::Form_QueryUnload()
{
    // The histories are the boxes' lists, item for item.
    const QString app = QStringLiteral("Quarn Pad \\") + host_.programTitle();
    findHistory_.save(host_.settings(), app, findSection());
    replaceHistory_.save(host_.settings(), app, replaceSection());
}

void frmFind::Form_Unload()
{
    if (host_.alwaysOnTop()) {
        if (QWidget* main = host_.mainWindow())
            platform::setTopmost(main, true);
    }
    host_.EditEnable();
}

// QDialog's own reject would merely hide the dialog, and the histories would not be saved nor the
// host released; close() leads to closeEvent.
void frmFind::reject()
{
    close();
}

// The closing work is done once, however often a close arrives, and the dialog cannot be reused
// afterwards. QDialog::closeEvent is not called, since it would call reject(), which leads back to
// close().
void frmFind::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        unloaded_ = true;
        Form_QueryUnload();
        // A Replace All still running stops before its next search; the dialog
        // goes once the loop has returned.
        const bool wasRunning = search_->cancel();
        Form_Unload();
        if (wasRunning)
            deleteWhenIdle_ = true;
        else
            deleteLater();
    }
    event->accept();
}

} // namespace scrivane
