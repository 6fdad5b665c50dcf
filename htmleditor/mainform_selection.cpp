// The page's selection: HTML put at it and read from it (the latter through a hidden
// scratch page), file links, the display-change handler and the page's context menu.
#include "editorutils/declares.h"
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"
#include "htmleditor/insertsnippets.h"

#include "platform/core/foldercopy.h"
#include "platform/widgets/foldercopyquestion.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QStatusBar>

namespace {

constexpr int kCopy = 5002;
constexpr int kCut = 5003;
constexpr int kPaste = 5032;
constexpr int kHyperlink = 5016;

// The page the scratch control starts from, line by line.
const QString kSkeleton = QStringLiteral("<HTML>\r\n<HEAD>\r\n<TITLE></TITLE>\r\n</HEAD>\r\n<BODY>\r\n</BODY>\r\n</HTML>\r\n");

// The scratch page's content without the skeleton around it. The engine writes the page
// back in its own form (lower-case tags, the skeleton's line ends moved into the body), so
// the skeleton is taken off by structure: what stands inside the body, without the line
// ends at its two edges.
QString withoutSkeleton(const QString& page)
{
    static const QRegularExpression bodyStart(QStringLiteral("<body\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch start = bodyStart.match(page);
    if (!start.hasMatch())
        return {};
    const qsizetype from = start.capturedEnd();
    qsizetype to = page.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    if (to < from)
        to = page.size();
    qsizetype first = from;
    qsizetype last = to;
    const auto lineEnd = [](QChar c) { return c == u'\r' || c == u'\n'; };
    while (first < last && lineEnd(page.at(first)))
        ++first;
    while (last > first && lineEnd(page.at(last - 1)))
        --last;
    return page.mid(first, last - first);
}

// What the clipboard gives back as HTML: its HTML, else its text as text.
QString clipboardHtml()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    if (data->hasHtml() && !data->html().isEmpty())
        return data->html();
    return data->hasText() ? data->text().toHtmlEscaped() : QString();
}

// A web address is linked whole; anything else is a local file.
bool isAddress(const QString& path)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://|mailto:)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return scheme.match(path).hasMatch();
}

} // namespace

void MainForm::wireSelection()
{
    // The context menu: a hidden top-level menu, popped up over the page.
    POP = new QMenu(QStringLiteral("mnuPOP"), this);
    POP->setObjectName(QStringLiteral("POP"));
    static const char* const kItems[25] = {
        "&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste", "-", "Select &All", "-", "Font", "-", "Edit &Source", "Edit &Object",
        "-", "Set Position to 1D", "Set  Position to 2D", "-", "Insert Row", "Insert Column", "-", "Delete Row", "Delete Column",
        "-", "Remove Format", "Properties"};
    for (int i = 0; i < 25; ++i) {
        const QString caption = QString::fromLatin1(kItems[i]);
        QAction* item = caption == QLatin1String("-") ? POP->addSeparator() : POP->addAction(caption);
        item->setObjectName(QStringLiteral("mnuPopup(%1)").arg(i));
        if (!item->isSeparator())
            connect(item, &QAction::triggered, this, [this, i] { mnuPopup_Click(i); });
        mnuPopup[i] = item;
    }
    // Handled after the control has finished reporting, as the display change is.
    connect(control_, &EditControl::ShowContextMenu, this, &MainForm::DHTMLEdit1_ShowContextMenu, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- HTML at the selection

EditControl* MainForm::DHTMLEdit2()
{
    if (scratch_)
        return scratch_;
    scratch_ = scratchFactory_ ? scratchFactory_() : new DhtmlEditControl;
    // The scratch page is never shown; its widget stays without a parent, so that the
    // control, which goes with the window, takes it along.
    scratch_->setParent(this);
    scratch_->widget()->setObjectName(QStringLiteral("DHTMLEdit2"));
    scratch_->widget()->hide();
    return scratch_;
}

void MainForm::InsertHTMLAtSelection(const QString& html)
{
    (void)putAtSelection(html, true, true);
}

void MainForm::ReplaceSelectionHTML(const QString& html)
{
    (void)putAtSelection(html, false, true);
}

EditControl::Error MainForm::putAtSelection(const QString& html, bool keepSelected, bool report)
{
    if (html.isEmpty())
        return {};
    EditControl::Error last;
    const auto keep = [&last](const EditControl::Error& error) {
        if (error.failed())
            last = error;
    };
    QGuiApplication::clipboard()->clear();
    // The selected content goes to the clipboard, then the HTML (and, for an insertion, that
    // content behind it) takes the selection's place in one edit: the page and the clipboard
    // end as a cut, an insertion and a paste back would leave them, in one undo step.
    keep(control_->ExecCommand(kCopy, EditControl::kDefault).error);
    QString text = QStringLiteral("<body>\r\n") + html;
    if (keepSelected)
        text += clipboardHtml();
    keep(control_->PasteHTML(text));
    if (report && last.failed()) {
        platform::showMessage(this, QStringLiteral("DeActivate UI Objrct error ") + QString::number(static_cast<qint32>(last.number)),
                              QStringLiteral("DeActivate UI Objrct: ") + last.description, platform::MsgButtons::Ok,
                              platform::MsgIcon::Critical);
    }
    return last;
}

QString MainForm::GetSelectionHTML()
{
    return selectionThroughScratch(nullptr);
}

QString MainForm::selectionThroughScratch(EditControl::Error* failure)
{
    QGuiApplication::clipboard()->clear();
    EditControl* scratch = DHTMLEdit2();
    (void)scratch->SetDocumentHTML(kSkeleton);
    QCoreApplication::processEvents();
    const EditControl::Error copied = control_->ExecCommand(kCopy, EditControl::kDefault).error;
    if (failure)
        *failure = copied;
    QCoreApplication::processEvents();
    (void)scratch->ExecCommand(kPaste, EditControl::kDefault);
    QCoreApplication::processEvents();
    const EditControl::Result<QString> page = scratch->DocumentHTML();
    return page.ok() ? withoutSkeleton(page.value) : QString();
}

void MainForm::InsertFileHyperlink(const QString& path, const QString& destination)
{
    const bool address = isAddress(path);
    const QString folder = address ? QString() : Declares::FolderOf(path);
    const QString name = address ? path : Declares::FileNameOf(path);
    // The copy never lands on the file itself, nor writes through what stands under
    // its name; another file of that name there is replaced only when the user says so,
    // and while it is kept nothing is linked. One that could not be made is said.
    QString failure;
    const auto copyBeside = [&] {
        if (destination.size() <= 1 || destination == folder)
            return true;
        const platform::FolderCopyResult copy = platform::copyIntoFolderAsking(this, kAppName, path, destination);
        if (copy.anotherFileThere && !copy.copied)
            return false;
        failure = copy.error;
        return true;
    };
    const EditControl::Result<int> status = control_->QueryStatus(kHyperlink);
    if (status.ok() && status.value == EditControl::kEnabled) {
        if (!copyBeside())
            return;
        (void)control_->ExecCommand(kHyperlink, EditControl::kDontPrompt, name);
    } else {
        const QString tag = statusBar()->toolTip();
        QString refusal;
        if (tag == QLatin1String("TABLE"))
            refusal = QStringLiteral("You cant Put Hyperlink on this Table, mark a object in the table. ");
        else if (tag == QLatin1String("BUTTON"))
            refusal = QStringLiteral("You cant Put Hyperlink on this Button , Use code to do that ");
        else if (QStringList{QStringLiteral("EMBED"), QStringLiteral("INPUT"), QStringLiteral("SELECT"), QStringLiteral("HR"),
                             QStringLiteral("DIV")}
                     .contains(tag))
            refusal = QStringLiteral("You cant Put Hyperlink on this <") + tag + QStringLiteral("> Object Unmark object. ");
        if (!refusal.isEmpty()) {
            platform::showMessage(this, kAppName, refusal, platform::MsgButtons::Ok, platform::MsgIcon::Information);
            return;
        }
        if (!copyBeside())
            return;
        // The name goes into the markup as text: a quote or bracket in it builds nothing.
        InsertHTMLAtSelection(InsertSnippets::linkParagraph(name));
    }
    if (!failure.isEmpty())
        showError(kAppName, failure);
}

// ---------------------------------------------------------------- display change

void MainForm::DHTMLEdit1_DisplayChanged()
{
    // The handler waits on the page; a change reported meanwhile is handled once it is
    // done, not inside it.
    if (displayChanging_) {
        displayChangePending_ = true;
        return;
    }
    displayChanging_ = true;
    do {
        displayChangePending_ = false;
        displayChangedOnce();
    } while (displayChangePending_);
    displayChanging_ = false;
}

void MainForm::displayChangedOnce()
{
    UpdateSelectionStatus();
    EditControl::Error failure;
    const auto keep = [&failure](const EditControl::Error& error) {
        if (error.failed())
            failure = error;
    };
    static const std::pair<const char*, int> kLatches[] = {{"Bold", 5000},   {"Italic", 5023}, {"Underline", 5048},
                                                           {"Left", 5025},   {"Center", 5024}, {"Right", 5026},
                                                           {"Numbers", 5030}, {"Bullets", 5051}};
    for (const auto& [key, id] : kLatches) {
        const EditControl::Result<int> status = control_->QueryStatus(id);
        keep(status.error);
        if (QAction* button = toolButtons_.value(QString::fromLatin1(key)))
            button->setChecked(status.ok() && status.value == EditControl::kLatched);
    }
    UpdateFontCombos();
    List1->setCurrentIndex(-1);
    List1->setEditText(QString());
    const EditControl::Result<int> format = control_->QueryStatus(5011);
    keep(format.error);
    if (format.ok() && format.value >= EditControl::kEnabled) {
        const EditControl::Result<QVariant> name = control_->ExecCommand(5011, EditControl::kDontPrompt);
        keep(name.error);
        if (name.ok())
            List1->setCurrentIndex(List1->findText(name.value.toString()));
    }
    // A page that is gone keeps the status display's "Link Error", which the save commands
    // go by; any other failure shows its description.
    if (failure.failed()) {
        setPicture(panel2_, QStringLiteral("ERR"));
        if (failure.number != 0x8000FFFFu)
            panel2_->setText(failure.description);
    }
}

// ---------------------------------------------------------------- context menu

void MainForm::DHTMLEdit1_ShowContextMenu()
{
    // One question per group of items, in menu order; a failing one counts as unavailable.
    const auto status = [this](int id) {
        const EditControl::Result<int> answer = control_->QueryStatus(id);
        return answer.ok() ? answer.value : EditControl::kNotSupported;
    };
    mnuPopup[3]->setEnabled(status(kCut) >= EditControl::kEnabled);
    const bool copy = status(kCopy) >= EditControl::kEnabled;
    mnuPopup[4]->setEnabled(copy);
    mnuPopup[11]->setVisible(copy);
    mnuPopup[5]->setEnabled(status(kPaste) >= EditControl::kEnabled);
    mnuPopup[7]->setEnabled(status(5035) >= EditControl::kEnabled);
    const bool font = status(5009) >= EditControl::kEnabled;
    mnuPopup[8]->setVisible(font);
    mnuPopup[9]->setVisible(font);
    const bool editObject = nmuEditObj2->isVisible();
    mnuPopup[12]->setVisible(editObject);
    mnuPopup[24]->setVisible(editObject);
    const int position = status(5028);
    mnuPopup[13]->setVisible(position == EditControl::kLatched || position == EditControl::kEnabled);
    mnuPopup[14]->setVisible(position == EditControl::kLatched);
    mnuPopup[15]->setVisible(position == EditControl::kEnabled);
    const bool table = status(5021) >= EditControl::kEnabled;
    for (int i = 16; i <= 21; ++i)
        mnuPopup[i]->setVisible(table);
    const bool removeFormat = status(5034) >= EditControl::kEnabled;
    mnuPopup[22]->setVisible(removeFormat);
    mnuPopup[23]->setVisible(removeFormat);
    QCoreApplication::processEvents();
    if (popupHook_)
        popupHook_(POP, QCursor::pos());
    else
        POP->popup(QCursor::pos());
}

void MainForm::mnuPopup_Click(int index)
{
    // Commands the control refuses are passed over without a word.
    const auto run = [this](int id, int option = EditControl::kDefault) { (void)control_->ExecCommand(id, option); };
    switch (index) {
    case 0: run(5049); break;
    case 1: run(5033); break;
    case 3: run(kCut); break;
    case 4: run(kCopy); break;
    case 5: run(kPaste); break;
    case 7: run(5035); break;
    case 9: run(5009, EditControl::kPrompt); break;
    case 11: mnuEditObj_Click(); break;
    case 12: nmuEditObj2_Click(); break;
    case 14:
    case 15: run(5028); break;
    case 17: run(5021); break;
    case 18: run(5020); break;
    case 20: run(5007); break;
    case 21: run(5006); break;
    case 23: run(5034); break;
    case 24: showInspector(); break;
    default: break;
    }
}
