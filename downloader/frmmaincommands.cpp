// The main window's toolbar and its File, Edit and View commands: open and save,
// print, the clipboard, find, design mode, offline, navigation and favourites.
#include "downloader/frmimagescan.h"
#include "downloader/frmmain.h"
#include "downloader/pagetext.h"
#include "downloader/windowtools.h"

#include "platform/widgets/overwritequestion.h"
#include "platform/webview/pagescripts.h"
#include "platform/core/charsets.h"
#include "platform/core/folders.h"
#include "platform/core/outsidename.h"
#include "platform/core/textfile.h"
#include "platform/core/registrystore.h"
#include "platform/core/registrytext.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"
#include "platform/webview/localframes.h"
#include "platform/webview/pagecommands.h"
#include "platform/webview/webreturns.h"
#include "platform/webview/navigationrules.h"
#include "platform/webview/offlineinterceptor.h"
#include "platform/widgets/windowplacement.h"
#include "platform/widgets/filedialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace downloader {

namespace {

// The order of the pairs is part of the save logic: the dialog reports the chosen pair by its
// position counted from 1, and PageText::saveName is given that number. Rich Text is 1, Text File
// is 3 and All Files is 6, so a pair put in the middle would shift the ones after it.
const QString kSaveFilter = QStringLiteral(
    "Rich Text file (RTF)|*.rtf|Word Documnt (DOC)|*.doc|Text File (TXT)|*.txt|HTM Files|*.HTM|HTML Files|*.HTML|All Files|*.*");
// Patterns within one entry are parted by semicolons and entries by bars; dialogFilters turns both
// into the form Qt's file dialog reads.
const QString kBrowserFilter = QStringLiteral(
    "All Documents |*.htm*; *.xml; *.jpg; *.gif; *.bmp; *.wmf; *.pdf; *.eml; *.nfo; *.txt; *.rtf; *.doc; *.ppt; *.xls; "
    "*.wav; *.cda; *.mid; *.avi; *.wmv; *.mp*; *.ico|Web Documents|*.htm*; *.eml; *.xml|Pictures |*.jpg; *.gif; *.bmp; "
    "*.wmf; *.ico");
const QString kTextFilter = QStringLiteral("Text Files |*.txt");
const QString kFavoritesFilter = QStringLiteral("URL Files|*.URL|Text Files|*.URL|URL Files|*.URL");

// "Description|pattern|..." as the file dialog's filter list.
QStringList dialogFilters(const QString& pairs)
{
    // Descriptions stand at even places and their patterns at odd ones. "Text Files |*.txt" splits
    // into "Text Files " and "*.txt" and comes out as "Text Files (*.txt)".
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // The test on i + 1 drops a last description that has no pattern after it, and lets an empty
    // string give an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        // Qt wants the patterns in the brackets parted by spaces. "*.htm*; *.eml; *.xml" first
        // becomes a text with double spaces, which simplified() folds, giving "*.htm* *.eml
        // *.xml".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts.at(i).trimmed() + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters;
}

// One entry of the toolbar table. The key does three jobs for a button: it finds the picture, is
// the action's text and becomes its object name.
struct ToolButton {
    const char* key; // empty: a separator without a key
    // Null means that no tip is set; Qt then shows a tip made from the action's text, so the
    // Source button shows "Source".
    const char* tip;
    bool separator;
};

// The toolbar in its order; a button's position is its index + 1. Its pictures are
// the suite's (the Downloader's table, by key).
const ToolButton kButtons[] = {
    {"New", "Open a new HTML Document ", false},
    {"Open", "Open  Files ", false},
    {"Save", "Save File as..", false},
    {"", "", true},
    {"Print", "Print Document", false},
    {"Preview", "Preview", false},
    {"", "", true},
    {"Cut", "Cut ", false},
    {"Copy", "Copy", false},
    {"Paste", "Paste", false},
    {"", "", true},
    {"Source", nullptr, false},
    {"Links", nullptr, false},
    {"Downloads", nullptr, false},
    {"spr1", "", true},
    {"Back", "Go Back", false},
    {"For", "Go Forward", false},
    {"Stop", "Stop", false},
    {"Refresh", "Refresh", false},
    {"Home", "Home", false},
    {"Favorites", "Favorites", false},
    {"spr2", "", true},
    {"Minimized", nullptr, false},
};

} // namespace

void frmMain::buildToolbar()
{
    // Separators are counted too, so the numbers have gaps where they stand: Save is 3, the
    // separator after it 4 and Print 5. MainToolbar_ButtonClick relies on exactly this count.
    int position = 0;
    for (const ToolButton& b : kButtons) {
        ++position;
        QAction* a = b.separator ? MainToolbar->addSeparator()
                                 : MainToolbar->addAction(pictures::icon(pictures::tables::downloader, QLatin1String(b.key)),
                                                          QString::fromLatin1(b.key));
        a->setObjectName(QString::fromLatin1(b.key));
        a->setProperty("position", position);
        if (!b.separator) {
            a->setToolTip(b.tip ? QString::fromLatin1(b.tip) : QString());
            // The position is captured by value, so each button keeps its own number after the
            // loop has moved on. Separators get no connection.
            connect(a, &QAction::triggered, this, [this, position] { MainToolbar_ButtonClick(position); });
        }
    }
    MainToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    MainToolbar->setIconSize(QSize(16, 16));
    // Buttons side by side, as the window's 23 entries need to fit its default width.
    MainToolbar->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; }"));

    // The dialogs are held as function objects in members, so the commands below never build a
    // file dialog for opening or saving themselves. An empty path means that the user cancelled,
    // and the callers treat an unset function in the same way.
    chooseOpenFile = [this](const QString& title, const QString& folder, const QString& filter) {
        QFileDialog dialog(this, title);
        dialog.setNameFilters(dialogFilters(filter));
        dialog.setFileMode(QFileDialog::ExistingFile);
        platform::DialogStart::place(dialog, folder, {}, platform::DialogStart::StartName::NotOffered);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    // Gives back the path and the number of the filter chosen, counted from 1. A cancelled dialog
    // gives an empty path and 0, so callers test the path first.
    chooseSaveFile = [this](const QString& name, int filterIndex, const QString& filter) {
        QFileDialog dialog(this, QStringLiteral("Save As"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const QStringList filters = dialogFilters(filter);
        dialog.setNameFilters(filters);
        // The index counts from 1 while the list counts from 0: 3 picks filters.at(2), the text
        // files. A number outside the list leaves the dialog on its own first choice instead of
        // reading past the end.
        if (filterIndex >= 1 && filterIndex <= filters.size())
            dialog.selectNameFilter(filters.at(filterIndex - 1));
        platform::DialogStart::place(dialog, QString(), name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::pair<QString, int>{};
        // indexOf gives -1 for a filter that is not in the list, so the number returned is then 0,
        // which matches no entry.
        return std::pair<QString, int>{dialog.selectedFiles().first(),
                                       int(filters.indexOf(dialog.selectedNameFilter())) + 1};
    };
    // Anything but a plain Yes, such as closing the message, counts as a refusal.
    confirmOverwrite = [this](const QString& path) {
        return platform::showMessage(this, QStringLiteral("Save As"),
                                     QStringLiteral("%1 already exists.\r\nDo you want to replace it?").arg(path),
                                     platform::MsgButtons::YesNo, platform::MsgIcon::Warning)
            == platform::MsgAnswer::Yes;
    };
    // Print, preview, page setup and properties all run their dialogs through this function. Only
    // mnuEditPrint_Click uses the answer; the others act while the dialog is open or have nothing
    // to do afterwards.
    execDialog = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    // Serves the saving of a web page, whereas chooseSaveFile serves the text view. No value means
    // cancelled.
    choosePageSaveFile = [this](const QString& proposed) -> std::optional<QString> {
        const QString path = platform::DialogStart::saveFileName(this, QStringLiteral("Save Web Page"), proposed,
                                                          QStringLiteral("Web Page, complete (*.htm *.html)"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
}

void frmMain::MainToolbar_ButtonClick(int position)
{
    // The case numbers are the positions counted in buildToolbar, with 4, 7, 11, 15 and 22
    // belonging to separators. Adding, removing or moving an entry of kButtons means renumbering
    // the cases after it.
    switch (position) {
    case 1: mnuNewInstanceFile_Click(); break;
    case 2: mnuFileOpen_Click(); break;
    case 3: mnuFileSave_Click(); break;
    case 5: mnuEditPrint_Click(); break;
    case 6: mnuEtitPreview_Click(); break;
    case 8: mnuEditCut_Click(); break;
    case 9: mnuEditCopy_Click(); break;
    case 10: mnuEditPaste_Click(); break;
    // These three buttons only change the tab. The tabs are not in the order of the buttons:
    // Source is tab 3, Links tab 2 and Downloads tab 4.
    case 12: TabStrip1->setCurrentIndex(3); break;
    case 13: TabStrip1->setCurrentIndex(2); break;
    case 14: TabStrip1->setCurrentIndex(4); break;
    case 16: mnuViewBack_Click(); break;
    case 17: mnuViewFor_Click(); break;
    case 18: mnuViewStop_Click(); break;
    case 19: mnuViewRefresh_Click(); break;
    case 20: mnuViewHome_Click(); break;
    case 21: mnuViewFavorites_Click(); break;
    case 23:
        // The toolbar's button flips the tick as the menu item's click does.
        mnuViewMin->setChecked(!mnuViewMin->isChecked());
        // setChecked does not emit the action's triggered signal, so the handler is called here by
        // hand, after the tick has its new value.
        mnuViewMin_Click();
        break;
    default: break; // separators
    }
}

// Decides whether save, copy, cut and paste act on the text box or on the web page. isVisible()
// also asks the parents, so the answer is false while the window or a container around the box is
// hidden, and the commands then go to the page.
bool frmMain::textView() const
{
    return RichTextBox1->isVisible();
}

void frmMain::commandFailed(const QString& title, const QString& text)
{
    platform::showMessage(this, title, text, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

QPrinter& frmMain::printer()
{
    // Made on first use and kept for the window's life. Print, preview and page setup share the
    // one object, which is how the paper and margins chosen in page setup reach a later print.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

// ---- File ----------------------------------------------------------------------

void frmMain::mnuNewInstanceFile_Click()
{
    // The new window shares this one's settings but gets no parent, so closing this window does
    // not delete it. Form_Load runs before the signal, so a receiver is handed a window that is
    // already loaded; no pointer to it is kept here.
    auto* window = new frmMain(setup_);
    window->Form_Load();
    emit newWindowOpened(window);
}

void frmMain::mnuFileOpen_Click()
{
    // Tab 1 is the browser: there the chosen file is shown as a page. On every other tab the
    // command loads a text into RichTextBox1 instead.
    if (TabStrip1->currentIndex() == 1) {
        const QString path = chooseOpenFile ? chooseOpenFile(QStringLiteral("Open"), QString(), kBrowserFilter) : QString();
        if (path.isEmpty())
            return;
        // The file chosen is shown only when it is one: the view would wait for
        // ever on a pipe, and the window would never end.
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        // The check comes before anything is changed, so after a refusal the tab, the page and
        // Form1_ are as they were.
        if (refusesToShow(url))
            return;
        tbBrowser_on();
        WebBrowser1->setUrl(url);
        TabStrip1->setCurrentIndex(1);
        if (Form1_) {
            // The pointer is cleared together with the close, so that later code does not take the
            // closed window for an open one.
            Form1_->close();
            Form1_ = nullptr;
        }
        return;
    }
    const QString path = chooseOpenFile ? chooseOpenFile(QStringLiteral("Open"), QString(), kTextFilter) : QString();
    if (path.isEmpty())
        return;
    // A file that cannot be read leaves the text view as it was, and says why.
    QString error;
    if (!RichTextBox1->LoadFile(path, platform::RichTextBox::FileType::RtfOrText, &error)) {
        commandFailed(QStringLiteral("Open"), error);
        return;
    }
    // The moment is taken once, so date and time in the log line belong together even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    appendLog(QStringLiteral("\r\nDate: ") + QLocale().toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" - ")
              + QLocale().toString(now.time(), QLocale::LongFormat) + QStringLiteral(": Load File: ") + path);
    // The log receives the whole text as the box holds it after loading, not the raw bytes of the
    // file.
    appendLog(RichTextBox1->Text() + QStringLiteral("\r\n"));
}

// Proposes a name for saving the shown page. Only the last part of the address's path counts: for
// a path of /docs/report.html with a query behind it the start is report.html, and a path ending
// in a slash has no name to offer. mnuFileSave_Click hands the result to the dialog.
QString frmMain::pageFileName() const
{
    // The address is the server's: a "~user" part or a leading dot there is no folder the
    // dialog goes to and no hidden file.
    return platform::OutsideName::fileName(
        QFileInfo(platform::LocalFrames::shownUrl(*WebBrowser1->page()).path()).fileName(), QString());
}

void frmMain::mnuFileSave_Click()
{
    // With the page in view the command saves the web page and ends here; all the questions
    // further down concern the text view alone.
    if (!textView()) {
        tbBrowser_on();
        const auto path = choosePageSaveFile ? choosePageSaveFile(pageFileName()) : std::nullopt;
        if (path && !path->isEmpty())
            (void)platform::WebPageCommands::savePageInto(*WebBrowser1->page(), this, *path);
        return;
    }
    // The caption decides which filter the dialog starts on. A successful save sets the caption to
    // the saved path, so the next save starts from the kind of file written last.
    const int start = PageText::saveIndexForCaption(windowTitle());
    const auto [chosen, index] = chooseSaveFile ? chooseSaveFile(QStringLiteral("Report.rtf"), start, kSaveFilter)
                                                : std::pair<QString, int>{};
    if (chosen.isEmpty())
        return;
    // The path can differ from the one chosen, because the filter's number takes part in naming
    // it. From here on only choice.path is used, or the questions would be about a different file
    // than the one written.
    const PageText::SaveChoice choice = PageText::saveName(chosen, index);
    // The dialog asked about the name it showed; a name the extension rule changed is asked about here.
    if (choice.path != chosen && QFileInfo::exists(choice.path) && !(confirmOverwrite && confirmOverwrite(choice.path)))
        return;
    // A rich-text file opened here keeps what the view does not show; what the
    // user's edits took away is named before the save leaves it out.
    if (choice.richText && !RichTextBox1->mayDropUnkeptParts(this, QStringLiteral("Save As"), choice.path))
        return;
    // Asked after every other question: the file under the name as the user agreed to
    // write over it (as it stands now; this window keeps no record of it), which the
    // writer compares with at its last instant.
    platform::FileIdentity agreed;
    if (!platform::mayOverwrite(this, QStringLiteral("Save As"), platform::FileIdentity(), choice.path, true, &agreed))
        return;
    QString error;
    // Lower case makes "Page.HTML" and "page.html" count alike. A rich-text choice is never
    // handled as a page, whatever its suffix. For a page, the placeholder characters that stand
    // for embedded objects in the text are taken out, since they mean nothing in HTML source.
    const QString suffix = QFileInfo(choice.path).suffix().toLower();
    const bool page = !choice.richText && (suffix == QLatin1String("htm") || suffix == QLatin1String("html"));
    // A page's source is written as UTF-8: its charset declarations say UTF-8 with it, so
    // that a browser reads the file as the text shown.
    const bool ok =
        page ? platform::TextFile::write(
                   platform::FileWriter::UsersName(choice.path, agreed),
                   platform::Charsets::declaringUtf8(RichTextBox1->Text().remove(QChar::ObjectReplacementCharacter)),
                   platform::LineEnds::AsIs, &error)
             : RichTextBox1->SaveFile(platform::FileWriter::UsersName(choice.path, agreed), choice.richText ? platform::RichTextBox::FileType::Rtf
                                                                   : platform::RichTextBox::FileType::Text,
                                      &error);
    if (ok) {
        // The caption changes only after a successful write, so a failed save leaves the old name
        // showing.
        setWindowTitle(choice.path);
    } else {
        platform::showMessage(this, QStringLiteral("Save As"),
                              QStringLiteral("%1 could not be saved: %2").arg(choice.path, error),
                              platform::MsgButtons::Ok, platform::MsgIcon::Critical);
    }
    // Sent after success and failure alike, with the outcome. A save that the user cancelled or
    // refused has returned earlier and sends nothing, and neither does the saving of a web page.
    emit reportSaved(ok);
}

// The script runs in the application's own script world. That world shares the document with the
// page, so the mode takes effect, but not its script variables, so nothing the page has defined
// can get in the way.
void frmMain::setDesignMode(bool on)
{
    platform::runInPage(*WebBrowser1->page(), on ? QStringLiteral("document.designMode = 'on';")
                                          : QStringLiteral("document.designMode = 'off';"),
                                       QWebEngineScript::ApplicationWorld);
}

void frmMain::mnuFileEdit_Click()
{
    // The action has flipped its own tick.
    setDesignMode(mnuFileEdit->isChecked());
}

void frmMain::mnuEditPrint_Click()
{
    QPrintDialog dialog(&printer(), this);
    // Without an accepted dialog nothing is sent to the printer.
    if (!execDialog || !execDialog(dialog))
        return;
    // The page is printed in the background and reports through a callback. The local loop keeps
    // this function, and with it the printer dialog's choices, waiting for the answer while the
    // window goes on handling events.
    QEventLoop wait;
    bool ok = false;
    bool over = false;
    // The callback holds the loop by a guarded pointer and the two flags by reference. Should the
    // answer come after this function has ended, the pointer is null and the callback returns
    // before it touches flags that no longer exist.
    QPointer<QEventLoop> waiting(&wait);
    platform::WebPageCommands::printPage(*WebBrowser1, &printer(), [&ok, &over, waiting](bool success) {
        if (!waiting)
            return;
        ok = success;
        over = true;
        waiting->quit();
    });
    // The answer may already have come during the call above. quit() has no effect on a loop that
    // is not running yet, so entering it then would wait for an answer that never comes again.
    if (!over)
        wait.exec();
    if (!ok)
        commandFailed(QStringLiteral("Velmora print v1.03.1"), QStringLiteral("The page could not be printed."));
}

void frmMain::mnuEtitPreview_Click()
{
    tbBrowser_on();
    QPrintPreviewDialog preview(&printer(), this);
    // The preview asks for painting each time it needs its pages afresh, for example after a
    // change of layout. Only failures are noted, the latest one winning, and they are reported
    // once after the dialog has closed.
    platform::WriteResult failed;
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &failed](QPrinter* target) {
        // A print to a file is made in memory and saved by the suite's writer.
        if (const platform::WriteResult painted = platform::WebPageCommands::paintPreviewRequest(*WebBrowser1, target);
            !painted)
            failed = painted;
    });
    if (execDialog)
        execDialog(preview);
    // The detailed message is of use only when it concerns a file. A failure without a path, or
    // whose path is just the printer's name, gets the general sentence instead.
    if (!failed.ok())
        commandFailed(QStringLiteral("Velmora PrintPrev v1.03.1"),
                      failed.path().isEmpty() || failed.path() == printer().printerName()
                          ? QStringLiteral("The page could not be previewed.")
                          : failed.message());
}

void frmMain::mnuEtitSetup_Click()
{
    // The choices are written into the shared printer, so there is no result to store here.
    QPageSetupDialog dialog(&printer(), this);
    if (execDialog)
        execDialog(dialog);
}

void frmMain::mnuEditOffline_Click()
{
    // A checkable action has already flipped its tick when its handler runs, so the tick is the
    // new state and is passed on as it is.
    offline_->setOffline(mnuEditOffline->isChecked());
}

void frmMain::mnuEditPropert_Click()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmProperties"));
    dialog.setWindowTitle(QStringLiteral("Properties"));
    auto* form = new QFormLayout(&dialog);
    const QUrl url = platform::LocalFrames::shownUrl(*WebBrowser1->page());
    // A local page's type is told from the file opened once, never by its name
    // again: a pipe put in its place meanwhile would hold the window for ever.
    QString type = url.isLocalFile() ? platform::TextFile::typeOf(url.toLocalFile()).name()
                                     : QMimeDatabase().mimeTypeForUrl(url).name();
    // For web addresses the name tells little about what the server sent, so they are always shown
    // as text/html: even an address ending in .png is. The same text replaces the general type for
    // unknown data. The test on "http" covers https as well.
    if (url.scheme().startsWith(QLatin1String("http")) || type == QLatin1String("application/octet-stream"))
        type = QStringLiteral("text/html");
    // Adds one row whose value can be selected with the mouse and so copied. The object name lets
    // other code find the label.
    auto field = [&dialog, form](const char* name, const QString& caption, const QString& text) {
        auto* value = new QLabel(text, &dialog);
        value->setObjectName(QString::fromLatin1(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, value);
    };
    field("lblTitle", QStringLiteral("Title:"), platform::LocalFrames::shownTitle(*WebBrowser1->page()));
    field("lblAddress", QStringLiteral("Address:"), url.toString());
    field("lblType", QStringLiteral("Type:"), type);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    form->addRow(buttons);
    if (execDialog)
        execDialog(dialog);
}

void frmMain::mnuExit_Click()
{
    close();
}

// ---- Edit ----------------------------------------------------------------------

void frmMain::mnuEditCopy_Click()
{
    // Cleared first, so that copying with nothing selected leaves an empty clipboard and not the
    // content of an earlier copy.
    QGuiApplication::clipboard()->clear();
    if (textView())
        QGuiApplication::clipboard()->setText(RichTextBox1->SelText());
    else
        WebBrowser1->page()->triggerAction(QWebEnginePage::Copy);
}

void frmMain::mnuEditCut_Click()
{
    QGuiApplication::clipboard()->clear();
    if (textView()) {
        // The selection has to reach the clipboard before the next line replaces it with nothing.
        QGuiApplication::clipboard()->setText(RichTextBox1->SelText());
        RichTextBox1->setSelText(QString());
        return;
    }
    // Cut removes text only where the page can be edited, so the whole document is made editable
    // before the command is sent.
    setDesignMode(true);
    WebBrowser1->page()->triggerAction(QWebEnginePage::Cut);
}

void frmMain::mnuEditPaste_Click()
{
    // In the text view the clipboard's plain text replaces the selection, or goes in at the cursor
    // when nothing is selected; formatting is not carried over. In the page the browser's own
    // paste decides.
    if (textView())
        RichTextBox1->setSelText(QGuiApplication::clipboard()->text());
    else
        WebBrowser1->page()->triggerAction(QWebEnginePage::Paste);
}

void frmMain::mnuEditSelectall_Click()
{
    // The page's own selection command: it acts also while the view is hidden behind the text view.
    platform::runInPage(*WebBrowser1->page(), QStringLiteral("document.execCommand('selectAll');"),
                                       QWebEngineScript::ApplicationWorld);
}

void frmMain::mnuEditFind_Click()
{
    tbBrowser_on();
    WebBrowser1->setFocus();
    // While findBox_ is set the same box is brought to the front again, with the text last
    // searched for still in it.
    if (!findBox_) {
        // A find box of our own drives the page's search; no keystroke is sent anywhere.
        auto* box = new QDialog(this);
        box->setObjectName(QStringLiteral("frmFind"));
        box->setWindowTitle(QStringLiteral("Find"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        auto* row = new QHBoxLayout(box);
        auto* text = new QLineEdit(box);
        text->setObjectName(QStringLiteral("txtFind"));
        auto* next = new QPushButton(QStringLiteral("Find Next"), box);
        next->setObjectName(QStringLiteral("cmdFindNext"));
        // As the default button it is also pressed by Enter in the text field.
        next->setDefault(true);
        row->addWidget(new QLabel(QStringLiteral("Find what:"), box));
        row->addWidget(text);
        row->addWidget(next);
        // The box is the connection's context, so the connection ends when the box is deleted and
        // the captured line edit is not used after that. Searching again for the same text moves
        // on to the next match.
        connect(next, &QPushButton::clicked, box, [this, text] { WebBrowser1->page()->findText(text->text()); });
        findBox_ = box;
    }
    platform::showInFront(findBox_);
}

// ---- View ----------------------------------------------------------------------

void frmMain::navigate(const std::function<void()>& go)
{
    // The timer and the view are made ready before the action runs, so a load that begins at once
    // already finds them so. Back, forward, home and refresh all pass through here;
    // mnuViewStop_Click is the counterpart that stops the timer.
    timTimer.start();
    tbBrowser_on();
    go();
}

QUrl frmMain::homePage() const
{
    // Three outcomes are possible: a usable setting gives its own address, a refused scheme gives
    // an empty address, and a blank or unreadable setting falls back to the suite's start page.
    const QString setting = setup_.user.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("HomePage"));
    if (!setting.trimmed().isEmpty()) {
        // Tested on the raw text before it is made into an address. The empty result is
        // deliberate: the caller then loads nothing, where the fallback would hide that the
        // setting was refused.
        if (platform::NavigationRules::namesRefusedScheme(setting))
            return {};
        const QUrl url = platform::NavigationRules::toUrl(setting);
        if (url.isValid())
            return url;
    }
    return QUrl::fromLocalFile(platform::Folders::suitePath(QStringLiteral("Help/start.htm")));
}

void frmMain::mnuViewBack_Click()
{
    navigate([this] { platform::WebReturns::goBack(*WebBrowser1->page()); });
}

void frmMain::mnuViewFor_Click()
{
    navigate([this] { platform::WebReturns::goForward(*WebBrowser1->page()); });
}

void frmMain::mnuViewHome_Click()
{
    navigate([this] {
        // An empty answer from homePage leaves the present page standing.
        if (const QUrl home = homePage(); home.isValid())
            WebBrowser1->setUrl(home);
    });
}

void frmMain::mnuViewRefresh_Click()
{
    navigate([this] { WebBrowser1->reload(); });
}

void frmMain::mnuViewStop_Click()
{
    // The timer is stopped before the load, and the caption is then set from the title the page
    // has reached so far.
    timTimer.stop();
    tbBrowser_on();
    WebBrowser1->stop();
    setWindowTitle(QStringLiteral("Quarn Download: ") + platform::LocalFrames::shownTitle(*WebBrowser1->page()));
}

void frmMain::mnuViewFavorites_Click()
{
    const platform::RegistryStore registry(platform::Folders::suiteRoot());
    // The suite's own Favorites folder is passed as the fallback for the user's registered one.
    // The result is only where the dialog starts; the user may go elsewhere.
    const QString folder = platform::readRegistryString(registry, platform::RegRoot::CurrentUser,
                                                        QString::fromLatin1(platform::kShellFoldersKey), QStringLiteral("Favorites"),
                                                        platform::Folders::suitePath(QStringLiteral("Favorites")));
    const QString path = chooseOpenFile ? chooseOpenFile(QStringLiteral("Favorites"), folder, kFavoritesFilter) : QString();
    if (path.isEmpty())
        return;
    const QString title = QStringLiteral("Velmora : DA2VadoradurEvov v1.03.1");
    QFile file;
    QString reason;
    // The file is checked and opened in one step and then read through that same handle, so what
    // is read is what was checked, even if the name is given to another file meanwhile.
    if (!platform::TextFile::openRegularFile(path, file, &reason)) {
        commandFailed(title, QStringLiteral("%1 cannot be opened: %2").arg(path, reason));
        return;
    }
    // Two lines are all that is read, however large the file.
    const auto address = PageText::shortcutAddress(file.read(64 * 1024), 15);
    // No value means that no address was found in the part read, at most 65536 bytes.
    if (!address) {
        commandFailed(title, QStringLiteral("%1 holds no address line.").arg(path));
        return;
    }
    // The address goes into the box first, and both the check and the load read it back from
    // there, so the address tested is the one loaded.
    txtURL->setText(*address);
    if (refusesToShow(txtURL->text()))
        return;
    // Hiding the text box also makes textView() false, so that copy, save and the other commands
    // act on the page about to load.
    RichTextBox1->hide();
    Picture1->show();
    tbBrowser_on();
    WebBrowser1->setUrl(QUrl::fromUserInput(txtURL->text()));
}

void frmMain::mnuSetOptions_Click()
{
    // The command changes no setting; it only tells the user where the Downloader's own settings
    // are.
    mDialogHook::SetFormNotTopMost(this);
    commandFailed(QStringLiteral("Velmora : IEsettings v1.03.1"),
                  QStringLiteral("The system's Internet options do not exist here; the Downloader's own settings are in "
                                 "the Settings menu."));
}

} // namespace downloader
