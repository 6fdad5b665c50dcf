// The main window's previews, printing, project files, help pages and the
// programs it starts.
#include "htmleditor/mainform.h"
#include "htmleditor/menuitems.h"

#include "mail/sendmail.h"
#include "editorutils/declares.h"

#include "calculator/clipboardhost.h"
#include "platform/core/charsets.h"
#include "platform/core/filewriter.h"
#include "platform/core/folders.h"
#include "platform/core/twips.h"
#include "platform/gui/desktopopen.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QTimer>

namespace {

const QString kToolMessage = QStringLiteral("Module Not Connected !!! ");
const QString kPlugTitle = QStringLiteral("Locate Your Application from Velmora setup : Quarn call Tools !!!");
// The maker's web host: a reserved name, so no address of someone else's is ever asked for.
const QString kHomePage = QStringLiteral("https://velmora.example/");
const QString kDownloadPage = QStringLiteral("https://velmora.example/Download.html");
const QString kSendFile = QStringLiteral("Send.html");

// Runs `closed` when the watched window takes a close event: a closed panel is
// on its way out (it deletes itself) and must not be shown again.
class CloseWatch : public QObject {
public:
    CloseWatch(QWidget* window, std::function<void()> closed) : QObject(window), closed_(std::move(closed))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Close)
            closed_();
        return false;
    }

private:
    std::function<void()> closed_;
};

} // namespace

// The calculator panel in this window: the page takes what the panel sends, as
// HTML at the selection; the start value comes from the clipboard; the report's
// lines end in "<BR>" and the data list starts afresh after it.
class MainForm::PanelHost : public calculator::ClipboardHost {
public:
    explicit PanelHost(MainForm& form) : form_(form) {}

    [[nodiscard]] calculator::PanelKind kind() const override { return calculator::PanelKind::HtmlEditor; }
    [[nodiscard]] QString settingsApplication() const override { return MainForm::kAppName; }
    void sendToHost(const QString& text) override { form_.insertAtSelection(text); }
    [[nodiscard]] calculator::ReportShape reportShape() const override
    {
        return calculator::ReportShape{QString(8, QLatin1Char(' ')), QStringLiteral(" ") + QString(32, QLatin1Char('-')),
                                       QStringLiteral("<BR>"), false, true};
    }
    [[nodiscard]] QString startValueText() override { return clipboardHasText() ? clipboardText() : QString(); }
    [[nodiscard]] std::optional<QPoint> mainWindowTwips() const override
    {
        const double dpi = platform::logicalDpi(&form_);
        const QPoint at = form_.pos();
        return QPoint(platform::pixelsToTwips(at.x(), dpi), platform::pixelsToTwips(at.y(), dpi));
    }

private:
    MainForm& form_;
};

// ---------------------------------------------------------------- wiring

void MainForm::wirePreview()
{
    if (!desktopOpen)
        desktopOpen = [](const QString& path) { return platform::openWithDesktop(path); };
    if (!printDialog) {
        printDialog = [this](QPrinter& printer, const QString& title) {
            QPrintDialog dialog(&printer, this);
            dialog.setWindowTitle(title);
            return dialog.exec() == QDialog::Accepted;
        };
    }

    QMenuBar* bar = menuBar();
    auto menu = [bar](const char* name) { return bar->findChild<QMenu*>(QString::fromLatin1(name)); };
    // Items whose window this program does not have stay disabled.
    const bool browser = static_cast<bool>(options_.browsers);
    auto wire = [this](QMenu* in, const QString& caption, const QString& name, auto handler, bool enabled = true) {
        QAction* item = htmleditor::menuItemCaptioned(in, caption);
        if (!item)
            return;
        item->setObjectName(name);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, handler);
    };

    QMenu* file = menu("File");
    wire(file, QStringLiteral("&View Project Objects"), QStringLiteral("mnuViewObjects"), [this] { mnuFileDocs_Click(); });
    wire(file, QStringLiteral("Sav&e As Web Page"), QStringLiteral("nnuFileWebPage"), [this] { nnuFileWebPage_Click(); }, browser);
    wire(file, QStringLiteral("P&rint Preview"), QStringLiteral("mnuFilePrintPreview"), [this] { mnuFilePrintPreview_Click(); },
         browser);
    wire(file, QStringLiteral("&Print"), QStringLiteral("mnuFilePrint"), [this] { mnuFilePrint_Click(); });
    wire(file, QStringLiteral("Printer Set&up"), QStringLiteral("mnuFilePrinterSetup"), [this] { mnuFileSetup_Click(); });
    wire(file, QStringLiteral("Pa&ge Setup"), QStringLiteral("mnuFilePageSetup"), [this] { mnuFileSetupPage_Click(); }, browser);

    QMenu* view = menu("View");
    wire(view, QStringLiteral(" Pre&view in Default Browser"), QStringLiteral("mnuViewBrowser"), [this] { mnuViewBrowser_Click(); });
    wire(view, QStringLiteral(" Preview in Q&uarn Browser"), QStringLiteral("mnuViewQuarn"), [this] { mnuViewQuarn_Click(); },
         browser);
    wire(view, QStringLiteral(" Preview in Microsoft  &Word"), QStringLiteral("mnuViewWord"), [this] { mnuViewWord_Click(); });
    wire(view, QStringLiteral(" Preview in &Outlook express"), QStringLiteral("mnuViewOutlook"), [this] { mnuViewOutlook_Click(); });
    wire(view, QStringLiteral(" Preview in &Printer"), QStringLiteral("mnuViewPrint"), [this] { mnuViewPrint_Click(); }, browser);

    QMenu* help = menu("Help");
    wire(help, QStringLiteral("&Lumbrae Help and Tips"), QStringLiteral("mnuHelpLumbrae"), [this] { mnuHelpLumbrae_Click(); },
         browser);
    wire(help, QStringLiteral("Home Page"), QStringLiteral("nmuHelpOnline"), [this] { nmuHelpOnline_Click(); }, browser);
    wire(help, QStringLiteral("DHTML &SDK"), QStringLiteral("mnuHelpSDK"), [this] { mnuHelpSDK_Click(); }, browser);
    wire(help, QStringLiteral("&WDG HTML Help"), QStringLiteral("mnuHelpWDG"), [this] { mnuHelpWDG_Click(); }, browser);
    wire(help, QStringLiteral("WDG &CSS Help"), QStringLiteral("mnuHelpCSS"), [this] { mnuHelpCSS_Click(); }, browser);
    wire(help, QStringLiteral("Updates"), QStringLiteral("mnuHelpLive"), [this] { mnuHelpLive_Click(); });

    QMenu* tools = menu("mnutool");
    for (int index : {1, 3, 4}) {
        if (QAction* item = tools->findChild<QAction*>(QStringLiteral("mnuTools(%1)").arg(index))) {
            item->setEnabled(true);
            connect(item, &QAction::triggered, this, [this, index] { mnuTools_Click(index); });
        }
    }
    tools->findChild<QAction*>(QStringLiteral("mnuTools(1)"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    wire(tools, QStringLiteral("Quarn Web &FTP"), QStringLiteral("mnutoolFTP"), [this] { mnutoolFTP_Click(); });
    wire(tools, QStringLiteral("Quarn HEX Editor"), QStringLiteral("mnutoolHEX"), [this] { mnutoolHEX_Click(); });
    QMenu* insert = menu("insert");
    wire(insert, QStringLiteral("Wizard ActiveX Build"), QStringLiteral("mnutoolOCX"), [this] { mnutoolOCX_Click(); });
    wire(insert, QStringLiteral("Wizard Database Build"), QStringLiteral("mnutoolDATA"), [this] { mnutoolDATA_Click(); });
    QMenu* html = menu("ViewWindows");
    wire(html, QStringLiteral("To &Notepad"), QStringLiteral("mnuHTMPad"), [this] { mnuHTMPad_Click(); });
    wire(html, QStringLiteral("To Quarn &Pad"), QStringLiteral("mnuHTMScrivane"), [this] { mnuHTMScrivane_Click(); });

    for (int n = 1; n <= 20; ++n) {
        mnuPlug[n]->setEnabled(true);
        connect(mnuPlug[n], &QAction::triggered, this, [this, n] { mnuPlug_Click(n); });
    }

    toolButtons_.value(QStringLiteral("Print"))->setEnabled(true);
    toolButtons_.value(QStringLiteral("Preview"))->setEnabled(browser);
}

QString MainForm::suiteRootPath() const
{
    return options_.suiteRoot.isEmpty() ? platform::Folders::suiteRoot() : options_.suiteRoot;
}

platform::LaunchResult MainForm::openOnDesktop(const QString& path)
{
    return desktopOpen ? desktopOpen(path) : platform::openWithDesktop(path);
}

QString MainForm::writeHandOver(const QString& path, const QString& text)
{
    // The other program (a notepad, a mail reader) reads the file by the charset it
    // declares: UTF-8 goes with a declaration of UTF-8, whatever the page declares.
    // A name of the editor's own: never written through a link or into another file
    // planted there.
    const platform::WriteResult written =
        platform::FileWriter::save(platform::FileWriter::OwnName(path), platform::Charsets::declaringUtf8(text).toUtf8());
    return written ? QString() : written.message();
}

// ---------------------------------------------------------------- the preview browser

htmleditor::PreviewBrowser* MainForm::frmBrowser()
{
    // A window closed for good took its browser with it.
    if (browser_ && !browserWindow_)
        (void)browser_.release();
    if (!browser_ && options_.browsers) {
        browser_.reset(options_.browsers(this));
        browserWindow_ = browser_ ? browser_->window() : nullptr;
    }
    return browser_.get();
}

void MainForm::unloadBrowser()
{
    if (browserWindow_)
        browserWindow_->close();
    if (browserWindow_)
        browser_.reset();
    else
        (void)browser_.release();
}

void MainForm::showInBrowser(const QString& page, bool offline, bool captionFromPage)
{
    htmleditor::PreviewBrowser* browser = frmBrowser();
    if (!browser)
        return;
    QWidget* window = browser->window();
    window->show();
    if (captionFromPage) {
        window->setWindowTitle(page);
        if (auto* address = window->findChild<QWidget*>(QStringLiteral("Command2")))
            address->setToolTip(page);
    }
    if (offline)
        browser->setOffline(true);
    browser->Navigate(page);
    if (window->isMinimized())
        window->showNormal();
    platform::showInFront(window);
}

QPrinter& MainForm::printerSetting()
{
    // At the screen's resolution, as the preview browser's own: the preview paints every
    // sheet before it opens, and at a printer's full resolution that took minutes.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

// ---------------------------------------------------------------- previews

// Every preview shows only a copy written for this page: when the page has no
// file and the user does not save it, there is nothing to show.

void MainForm::mnuViewBrowser_Click()
{
    if (!SaveTempCopy())
        return;
    (void)openOnDesktop(TempCopyPath);
}

void MainForm::mnuViewQuarn_Click()
{
    if (!SaveTempCopy())
        return;
    showInBrowser(TempCopyPath, true, true);
    if (browserWindow_)
        browserWindow_->setProperty("Tag", TempCopyPath);
}

void MainForm::mnuViewWord_Click()
{
    if (!SaveTempCopy())
        return;
    // Without the word processor nothing is shown.
    (void)wordProcessor.view(TempCopyPath);
}

void MainForm::mnuViewOutlook_Click()
{
    const QString title = kAppName + QStringLiteral(": mnuViewOutlook_Click");
    // The page goes as the control holds it; a page without a file sends from Temp.
    const EditControl::Result<QString> html = control_->DocumentHTML();
    if (!html.ok()) {
        showError(title, html.error.description);
        return;
    }
    QString folder = Declares::FolderOf(currentPath());
    if (folder.isEmpty())
        folder = Declares::AddBackslash(QDir(suiteRootPath()).filePath(QStringLiteral("Temp")));
    const QString attachment = folder + kSendFile;
    const QString written = writeHandOver(attachment, html.value);
    if (!written.isEmpty()) {
        showError(title, written);
        return;
    }
    SendMail::Mail mail;
    mail.BodyFormat = QStringLiteral("HTML");
    mail.MailTo = QStringLiteral(" ");
    mail.Cc = QStringLiteral(" ");
    mail.Bcc = QStringLiteral(" ");
    mail.Subject = QStringLiteral("SEND PAGE: ") + kSendFile;
    mail.Body = html.value;
    mail.AttachmentPath = attachment;
    // The composer opens the message unsent; the user sends it.
    const SendMail::Result composed = SendMail::ComposeMail(
        mail, Declares::AddBackslash(suiteRootPath()), [this](const QString& path) { return openOnDesktop(path); });
    if (!composed)
        showError(title, composed.error);
}

void MainForm::mnuViewPrint_Click()
{
    if (!SaveTempCopy())
        return;
    htmleditor::PreviewBrowser* browser = frmBrowser();
    if (!browser)
        return;
    browser->window()->hide();
    browser->Navigate(TempCopyPath);
    // The preview shows the page once it is there; the browser stays loaded and hidden.
    browser->whenLoaded([this, browser](bool) {
        if (browser_.get() == browser)
            browser->PrintPrev_Click(printerSetting());
    });
}

void MainForm::mnuFilePrintPreview_Click()
{
    mnuViewPrint_Click();
}

void MainForm::mnuFileSetupPage_Click()
{
    if (!SaveTempCopy())
        return;
    htmleditor::PreviewBrowser* browser = frmBrowser();
    if (!browser)
        return;
    browser->window()->hide();
    browser->Navigate(TempCopyPath);
    browser->whenLoaded([this, browser](bool) {
        if (browser_.get() != browser)
            return;
        browser->PgSetup_Click(printerSetting());
        activateWindow();
        // Not from inside the browser's own call.
        QTimer::singleShot(0, this, [this, browser] {
            if (browser_.get() == browser)
                unloadBrowser();
        });
    });
}

void MainForm::nnuFileWebPage_Click()
{
    // The browser saves the page's own file, so it is saved first; a declined or
    // failed save stops here.
    if (!saveHtml())
        return;
    const QString path = currentPath();
    htmleditor::PreviewBrowser* browser = path.isEmpty() ? nullptr : frmBrowser();
    if (!browser)
        return;
    browser->window()->hide();
    browser->Navigate(path);
    browser->whenLoaded([this, browser](bool) {
        if (browser_.get() != browser)
            return;
        browser->Saveas_Click();
        activateWindow();
        QTimer::singleShot(0, this, [this, browser] {
            if (browser_.get() == browser)
                unloadBrowser();
        });
    });
}

void MainForm::nmuHelpOnline_Click()
{
    showInBrowser(kHomePage, false, false);
}

// ---------------------------------------------------------------- printing

void MainForm::mnuFilePrint_Click()
{
    QPrinter& printer = printerSetting();
    if (!printDialog(printer, QStringLiteral("Print"))) {
        emit printFinished(false);
        return;
    }
    QPointer<MainForm> self(this);
    const EditControl::Error error = control_->PrintDocument(printer, [self](bool ok) {
        if (self)
            emit self->printFinished(ok);
    });
    if (error.failed())
        emit printFinished(false);
}

void MainForm::mnuFileSetup_Click()
{
    QPrinter& printer = printerSetting();
    if (!printer.isValid()) {
        showError(kAppName + QStringLiteral(": mnuFileSetup_Click"), QStringLiteral("No printer is set up."));
        return;
    }
    (void)printDialog(printer, QStringLiteral("Page Setup"));
}

// ---------------------------------------------------------------- project objects

void MainForm::mnuFileDocs_Click()
{
    const QString title = kAppName + QStringLiteral(": mnuFileDocs_Click");
    docsRequest_.filter = QStringLiteral("All Files |*.*");
    docsRequest_.filterIndex = 1;
    docsRequest_.fileName = Declares::FolderOf(currentPath()) + QStringLiteral("*.*");
    const std::optional<platform::FileChoice> choice = options_.dialogs->openFile(this, docsRequest_);
    if (!choice || choice->path.isEmpty())
        return;
    const QString path = choice->path;
    const QString kind = path.right(4).toUpper();
    if (kind == QLatin1String(".GIF") || kind == QLatin1String(".JPG")) {
        if (pictureOpener) {
            pictureOpener(path);
            return;
        }
        if (const QString error = openPictureEditor(path); !error.isEmpty())
            showError(title, error);
        return;
    }
    if (kind == QLatin1String(".HTM") || kind == QLatin1String("HTML")) {
        const platform::LaunchResult started = options_.launcher.start(QStringLiteral("Lumbrae"), {path});
        if (!started)
            showError(title, started.error);
        return;
    }
    // Anything else goes to the desktop, which never runs a program from here.
    QString why;
    if (!platform::isOpenableWithDesktop(path, &why)) {
        showError(title, why);
        return;
    }
    (void)openOnDesktop(path);
}

// ---------------------------------------------------------------- help pages

void MainForm::showHelpPage(const QString& relativePath, bool sdk)
{
    // Each program of the suite keeps its help pages in a folder of its own.
    const QString page = QDir(suiteRootPath()).filePath(QStringLiteral("Help/Lumbrae/") + relativePath);
    showInBrowser(page, sdk, sdk);
}

void MainForm::mnuHelpLumbrae_Click()
{
    showHelpPage(QStringLiteral("index.htm"), false);
}

void MainForm::mnuHelpSDK_Click()
{
    showHelpPage(QStringLiteral("SDK.htm"), true);
}

void MainForm::mnuHelpWDG_Click()
{
    showHelpPage(QStringLiteral("wdg/index.html"), false);
}

void MainForm::mnuHelpCSS_Click()
{
    showHelpPage(QStringLiteral("css/index.html"), false);
}

// ---------------------------------------------------------------- programs started

void MainForm::startTool(const QString& program, const QStringList& arguments)
{
    const platform::LaunchResult started = options_.launcher.start(program, arguments);
    if (!started)
        platform::showMessage(this, started.error, kToolMessage, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

void MainForm::mnutoolHEX_Click()
{
    startTool(QStringLiteral("Tamboret"));
}

void MainForm::mnutoolOCX_Click()
{
    startTool(QStringLiteral("Cobbleton"));
}

void MainForm::mnutoolDATA_Click()
{
    startTool(QStringLiteral("Dorrimore"));
}

void MainForm::mnuHTMPad_Click()
{
    const QString title = kAppName + QStringLiteral(": mnuHTMPad_Click");
    // The page text as the control holds it, media marker and all.
    const EditControl::Result<QString> html = control_->DocumentHTML();
    if (!html.ok()) {
        showError(title, html.error.description);
        return;
    }
    const QDir root(suiteRootPath());
    QString failure = writeHandOver(root.filePath(QStringLiteral("Temp/default.bak")), html.value);
    const QString notepadFile = root.filePath(QStringLiteral("Temp.txt"));
    // The notepad is opened only on a file this page was written into.
    if (const QString error = writeHandOver(notepadFile, html.value); !error.isEmpty())
        failure = error;
    else if (const platform::LaunchResult opened = openOnDesktop(notepadFile); !opened)
        failure = opened.error;
    if (!failure.isEmpty())
        showError(title, failure);
}

void MainForm::mnuHTMScrivane_Click()
{
    const QString title = kAppName + QStringLiteral(": mnuHTMScrivane_Click");
    const EditControl::Result<QString> html = control_->DocumentHTML();
    if (!html.ok()) {
        showError(title, html.error.description);
        return;
    }
    const QString handOver = QDir(suiteRootPath()).filePath(QStringLiteral("Temp/Temp.htm"));
    QString failure = writeHandOver(handOver, html.value);
    if (!failure.isEmpty()) {
        showError(title, failure);
        return;
    }
    if (const platform::LaunchResult started = options_.launcher.start(QStringLiteral("Scrivane"), {handOver}); !started)
        failure = started.error;
    if (!failure.isEmpty())
        showError(title, failure);
}

void MainForm::mnuPlug_Click(int index)
{
    if (index < 1 || index > 20)
        return;
    // Plug-ins read the page they work on from the shared settings.
    options_.settings.setValue(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("DHTMLDocumentPath"),
                               currentPath());
    const platform::LaunchResult started = options_.launcher.startCommandLine(mnuPlug[index]->data().toString());
    if (!started)
        showError(kPlugTitle, started.error);
}

void MainForm::mnuHelpLive_Click()
{
    if (options_.launcher.start(QStringLiteral("Renewick")))
        return;
    showInBrowser(kDownloadPage, false, false);
}

void MainForm::mnuTools_Click(int index)
{
    QString failure;
    switch (index) {
    case 1:
        if (const platform::LaunchResult started = options_.launcher.start(QStringLiteral("capture")); !started)
            failure = started.error;
        break;
    case 3: {
        // Scrivane gets the code pane's text; it is not started on a file that was not
        // written (it would show what an earlier hand-over left there).
        const QString handOver = QDir(suiteRootPath()).filePath(QStringLiteral("Temp/Temp.htm"));
        if (const QString unwritten = writeHandOver(handOver, codePaneText()); !unwritten.isEmpty()) {
            showError(kAppName, unwritten);
            return;
        }
        if (const platform::LaunchResult started = options_.launcher.start(QStringLiteral("Scrivane"), {handOver}); !started)
            failure = started.error;
        break;
    }
    case 4:
        // The selection goes to the clipboard first, where the panel's load reads its start value.
        if (mnuEditCopy->isEnabled()) {
            (void)control_->ExecCommand(5002, EditControl::kDefault);
            QCoreApplication::processEvents();
        }
        if (!calc_) {
            calc_ = new scientific(std::make_unique<PanelHost>(*this), options_.settings, this);
            new CloseWatch(calc_, [this] { calc_ = nullptr; });
        }
        platform::showInFront(calc_);
        break;
    default:
        return;
    }
    if (!failure.isEmpty())
        platform::showMessage(this, failure, kToolMessage, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

void MainForm::mnutoolFTP_Click()
{
    // The page folder as one argument; a page without a file gives none.
    const QString folder = Declares::FolderOf(currentPath());
    startTool(QStringLiteral("Farrowlink"), folder.isEmpty() ? QStringList() : QStringList{folder});
}
