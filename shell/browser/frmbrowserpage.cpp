// The browser window's page commands: the page reports, web notes, favourites and
// web links, sending the page to other programs, and open, save and print.
#include "shell/browser/frmbrowser.h"
#include "shell/browser/pageedits.h"

#include "platform/core/outsidename.h"
#include "platform/webview/pagescripts.h"
#include "platform/core/detachedstart.h"
#include "platform/core/internetshortcut.h"

#include "mail/sendmail.h"
#include "picture/form1.h"
#include "platform/core/folders.h"
#include "platform/core/registrystore.h"
#include "platform/core/settingsstore.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "platform/core/charsets.h"
#include "platform/core/editmerge.h"
#include "platform/gui/desktopopen.h"
#include "platform/widgets/changednamequestion.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"
#include "shell/browser/browserpage.h"
#include "shell/browser/favouritesexchange.h"
#include "shell/browser/notecleaner.h"
#include "shell/browser/notepictures.h"

#include <QWebEngineHistory>
#include "platform/core/mailreader.h"
#include "platform/webview/localframes.h"
#include "platform/webview/offlineinterceptor.h"
#include "platform/webview/pagecommands.h"
#include "platform/webview/webprofile.h"
#include "platform/webview/webreturns.h"
#include "shell/browser/pagereports.h"
#include "shell/browser/browserhost.h"
#include "platform/core/launcher.h"
#include "shell/module1.h"
#include "shell/module1status.h"
#include "shell/module1windows.h"
#include "shell/tabstrip.h"
#include "shell/childtabtext.h"
#include "platform/widgets/filedialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QListWidget>
#include <QFormLayout>
#include <QDirIterator>
#include <QDialogButtonBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>
#include <utility>

using shell::PageReports::PageLinks;

namespace {

const QString kApp = QStringLiteral("Velmora");
const QString kSection = QStringLiteral("Settings");
const QString kShortcutFilter = QStringLiteral("URL Files (*.URL *.url);;Text Files (*.URL *.url)");

// Without a mail program for "mailto" addresses the desktop opens nothing and
// says nothing, so the user is told here instead.
const QString kNoMailProgram = QStringLiteral("No mail program is set for mailto: addresses.");

[[nodiscard]] bool hasMailProgram()
{
    return !platform::MailReader::desktopMailProgram().program.isEmpty();
}

QString tempPath(const QString& name)
{
    return platform::Folders::suitePath(QStringLiteral("Temp/") + name);
}

QString linksFolder()
{
    return platform::Folders::suitePath(QStringLiteral("Links"));
}

QString shellFolder(const QString& value, const QString& fallback)
{
    const platform::RegistryStore registry(platform::Folders::suiteRoot());
    return Module1::RegReadString(registry, platform::RegRoot::CurrentUser,
                                  QString::fromLatin1(platform::kShellFoldersKey), value, fallback);
}

QString favoritesFolder()
{
    return shellFolder(QStringLiteral("Favorites"), platform::Folders::suitePath(QStringLiteral("Favorites")));
}

// A note or a page for another program, under a name of the window's own making:
// written into a new file, never through a link or into another file of that name.
platform::WriteResult writeText(const QString& path, const QString& text)
{
    return platform::FileWriter::save(platform::FileWriter::OwnName(path), platform::TextFile::encode(text));
}

// A report page in a new browser window of its own: scripts are off in it, so
// nothing a page put into its title or links can run there.
frmBrowser* openReportWindow(BrowserHost& frame, const QString& path, int picture)
{
    shell::ChildFactory* factory = frame.childFactory();
    if (!factory)
        return nullptr;
    auto* browser = dynamic_cast<frmBrowser*>(factory->createBrowser(frame));
    if (!browser)
        return nullptr;
    browser->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    Module1::AddChildTab(frame, path, frame.handleText(browser), picture);
    browser->setStartingAddress(path);
    browser->Navigate(path);
    frame.showChild(browser);
    return browser;
}

// Makes a web-notes window on the note file: design mode on once it is shown.
frmBrowser* openNoteWindow(BrowserHost& frame, const QString& path, std::function<void(frmBrowser*)> ready = {})
{
    shell::ChildFactory* factory = frame.childFactory();
    if (!factory)
        return nullptr;
    auto* browser = dynamic_cast<frmBrowser*>(factory->createBrowser(frame));
    if (!browser)
        return nullptr;
    // A note may hold what another page carried; it is edited, never run, and
    // shows the pictures and style sheets it names on the web.
    platform::runNoScripts(*browser->page()->settings());
    Module1::AddChildTab(frame, path, frame.handleText(browser), 0);
    browser->setStartingAddress(path);
    frame.settings().setValue(kApp, kSection, QStringLiteral("LastOpenedPage"), path);
    frame.showChild(browser);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(browser->page(), &QWebEnginePage::loadFinished, browser,
                                   [browser, connection, ready](bool) {
                                       QObject::disconnect(*connection);
                                       browser->setEditing(true);
                                       browser->askToSaveNote();
                                       if (ready)
                                           ready(browser);
                                   });
    browser->Navigate(QUrl::fromLocalFile(path).toString());
    return browser;
}

// The page's body as a note keeps it (see NoteCleaner).
const QString kCleanBody = shell::NoteCleaner::script();

} // namespace

// ---- Menus ----

QMenu* frmBrowser::createPageMenus(QMenu* file, QMenu* edit, QMenu* view, QMenu* tools)
{
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, auto slot,
                             const QKeySequence& key = QKeySequence()) {
        QAction* action = menu->addAction(caption, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            // The key the menu shows works while the menu is on the frame's bar,
            // wherever in the frame the keyboard is (the search box at start);
            // another browser window's items are off the bar and do not compete.
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
            addAction(action);
        }
        return action;
    };
    QAction* firstFile = file->actions().value(1);
    const auto fileItem = [&](const char* name, const QString& caption, auto slot,
                              const QKeySequence& key = QKeySequence()) {
        QAction* action = item(file, name, caption, slot, key);
        file->removeAction(action);
        file->insertAction(firstFile, action);
        return action;
    };
    fileItem("mnuFileOpen", QStringLiteral("&Open File"), &frmBrowser::mnuFileOpen_Click,
             QKeySequence(Qt::CTRL | Qt::Key_O));
    fileItem("mnuFileCreate", QStringLiteral("New web n&otes"), &frmBrowser::mnuFileCreate_Click);
    fileItem("mnuFileSave", QStringLiteral("&Save"), &frmBrowser::mnuFileSave_Click,
             QKeySequence(Qt::CTRL | Qt::Key_S));
    fileItem("SaveAs", QStringLiteral("Save &As"), &frmBrowser::SaveAs_Click);
    editPage_ = fileItem("EditPage", QStringLiteral("Lumbrae &Edit"), &frmBrowser::EditPage_Click,
                         QKeySequence(Qt::CTRL | Qt::Key_E));
    editPage_->setCheckable(true);
    // Only a page edited since it was shown can hold typing.
    connect(editPage_, &QAction::toggled, this, [this](bool on) { editedSinceNoteShown_ = editedSinceNoteShown_ || on; });
    fileItem("mnuFileComplete", QStringLiteral("&Complete Edit"), &frmBrowser::mnuFileComplete_Click);
    file->insertSeparator(firstFile);
    auto* send = new QMenu(QStringLiteral("Se&nd"), file);
    send->setObjectName(QStringLiteral("mnuFileSend"));
    item(send, "mnuFileBrouser", QStringLiteral("MS &Explorer"), &frmBrowser::mnuFileBrouser_Click);
    item(send, "mnuFileWord", QStringLiteral("MS &Word"), &frmBrowser::mnuFileWord_Click);
    item(send, "mnuFileOut", QStringLiteral("Outlook Express"), &frmBrowser::mnuFileOut_Click);
    item(send, "mnuFoleNote", QStringLiteral("Quarn Pad as &Text"), &frmBrowser::mnuFoleNote_Click);
    item(send, "mnuFoleCode", QStringLiteral("Quarn Pad as &Code"), &frmBrowser::mnuFoleCode_Click);
    item(send, "mnuFileSendSource", QStringLiteral("Quarn &Source Edit"), &frmBrowser::mnuFileSendSource_Click);
    file->insertMenu(firstFile, send);
    fileItem("mnuFileMulti", QStringLiteral("Qu&arn Save"), &frmBrowser::mnuFileMulti_Click);
    file->insertSeparator(firstFile);
    auto* importExport = new QMenu(QStringLiteral("&Import/Export"), file);
    importExport->setObjectName(QStringLiteral("mnuImportExport"));
    item(importExport, "mnuImport1", QStringLiteral("E&xport Favorites"), [this] { mnuImport_Click(1); });
    item(importExport, "mnuImport2", QStringLiteral("&Import Favorites"), [this] { mnuImport_Click(2); });
    file->insertMenu(firstFile, importExport);
    file->insertSeparator(firstFile);
    fileItem("mnuFilePrint", QStringLiteral("&Print"), &frmBrowser::mnuFilePrint_Click,
             QKeySequence(Qt::CTRL | Qt::Key_P));
    fileItem("PrintPrev", QStringLiteral("Print Pre&view"), &frmBrowser::PrintPrev_Click);
    fileItem("PgSetup", QStringLiteral("Page Set&up"), &frmBrowser::PgSetup_Click);
    fileItem("Props", QStringLiteral("P&roperties"), &frmBrowser::Props_Click);
    file->insertSeparator(firstFile);

    edit->addSeparator();
    item(edit, "mnuEditCut", QStringLiteral("Cu&t"), &frmBrowser::mnuEditCut_Click, QKeySequence(Qt::CTRL | Qt::Key_X));
    item(edit, "mnuEditCopy", QStringLiteral("&Copy"), &frmBrowser::mnuEditCopy_Click,
         QKeySequence(Qt::CTRL | Qt::Key_C));
    item(edit, "mnuEditPaste", QStringLiteral("&Paste"), &frmBrowser::mnuEditPaste_Click,
         QKeySequence(Qt::CTRL | Qt::Key_V));
    item(edit, "mnuEditClipboard", QStringLiteral("Clear Clip&board"), &frmBrowser::mnuEditClipboard_Click);
    item(edit, "SelectAll", QStringLiteral("Select &All"), &frmBrowser::SelectAll_Click,
         QKeySequence(Qt::CTRL | Qt::Key_A));
    item(edit, "mnuEditFind", QStringLiteral("Find Text"), &frmBrowser::mnuEditFind_Click,
         QKeySequence(Qt::CTRL | Qt::Key_F));
    edit->addSeparator();
    item(edit, "mnuEditExplore", QStringLiteral("File &Explore"), &frmBrowser::mnuEditExplore_Click);

    view->addSeparator();
    item(view, "mnuSrce", QStringLiteral("&Page Source"), &frmBrowser::mnuSrce_Click);
    item(view, "PageLinks", QStringLiteral("Page Links as &Text"), &frmBrowser::PageLinks_Click);
    item(view, "mnuViewLinkPage", QStringLiteral("Page Links as &Page"), &frmBrowser::mnuViewLinkPage_Click);
    item(view, "mnuViewDownloads", QStringLiteral("Page &Downloads"), &frmBrowser::mnuViewDownloads_Click);
    item(view, "mnuEditPic", QStringLiteral("Page &Emails"), &frmBrowser::mnuEditPic_Click);
    item(view, "mnuViewImages", QStringLiteral("Page &Images"), &frmBrowser::mnuViewImages_Click);

    QAction* firstTool = tools->actions().value(1);
    const auto toolItem = [&](const char* name, const QString& caption, auto slot,
                              const QKeySequence& key = QKeySequence()) {
        QAction* action = item(tools, name, caption, slot, key);
        tools->removeAction(action);
        tools->insertAction(firstTool, action);
        return action;
    };
    toolItem("mnuToolsLumbrae", QStringLiteral("Quarn &Web Edit"), &frmBrowser::mnuToolsLumbrae_Click);
    toolItem("mnuToolCorvello", QStringLiteral("Quarn &Source Edit"), &frmBrowser::mnuToolCorvello_Click);
    toolItem("mnuToolsPad", QStringLiteral("Quarn  &Notepad"), &frmBrowser::mnuToolsPad_Click);
    toolItem("mnuToolsDownloader", QStringLiteral("Quarn &Download"), &frmBrowser::mnuToolsDownloader_Click);
    toolItem("mnuToolsCapture", QStringLiteral("Quarn &Capture"), &frmBrowser::mnuToolsCapture_Click,
             QKeySequence(Qt::CTRL | Qt::Key_G));
    toolItem("mnuToolsImagedit", QStringLiteral("Quarn &Paint "), &frmBrowser::mnuToolsImagedit_Click);
    toolItem("mnuFTP", QStringLiteral("Quarn Web &FTP"), &frmBrowser::mnuFTP_Click);
    auto* mail = new QMenu(QStringLiteral("&Mail and News"), tools);
    mail->setObjectName(QStringLiteral("MailNews"));
    item(mail, "ReadMail", QStringLiteral("Read Mail"), &frmBrowser::ReadMail_Click, QKeySequence(Qt::Key_F7));
    item(mail, "SendMail", QStringLiteral("Send Mail"), &frmBrowser::SendMail_Click, QKeySequence(Qt::Key_F8));
    tools->insertMenu(firstTool, mail);
    toolItem("rlinks", QStringLiteral("Show &Related Links"), &frmBrowser::rlinks_Click);

    auto* favorites = new QMenu(QStringLiteral("F&avorites"), this);
    favorites->setObjectName(QStringLiteral("mnuFavorites"));
    item(favorites, "AddSiteToIEList2", QStringLiteral("Add to F&avorites"), &frmBrowser::AddSiteToIEList2_Click);
    item(favorites, "AddSiteToIEList1", QStringLiteral("Add to &Favorites"), [this] { AddSiteToIEList_Click(1); });
    item(favorites, "AddSiteToIEList2b", QStringLiteral("Add to Web &Links "), [this] { AddSiteToIEList_Click(2); });
    item(favorites, "AddSiteToIEList3", QStringLiteral("Add Today &Notes"), [this] { AddSiteToIEList_Click(3); });
    favorites->addSeparator();
    item(favorites, "DA2VadoradurEvov", QStringLiteral("&Open  Favorites "), &frmBrowser::DA2VadoradurEvov_Click);
    item(favorites, "Favorites", QStringLiteral("Open &Web Links "), &frmBrowser::Favorites_Click);
    item(favorites, "mnuFileNewtarget", QStringLiteral("Open Web &Notes "), &frmBrowser::mnuFileNewtarget_Click);
    favorites->addSeparator();
    item(favorites, "IEFavoritesList1", QStringLiteral("Organize  Favorites "), [this] { IEFavoritesList_Click(1); });
    item(favorites, "IEFavoritesList2", QStringLiteral("Organize Links and Notes"),
         [this] { IEFavoritesList_Click(2); });
    item(favorites, "IEFavoritesList3", QStringLiteral("Organize Web History"), [this] { IEFavoritesList_Click(3); });
    return favorites;
}

// ---- Reading the page ----

void frmBrowser::readPageLinks(std::function<void(const QStringList& links)> done)
{
    // document.links: the page's anchors and areas that carry an address, in
    // document order, each resolved against the page.
    platform::runInPage(*page_, QStringLiteral("Array.from(document.links, function(a){return String(a.href);})"),
                         QWebEngineScript::ApplicationWorld, [done](const QVariant& result) {
                             QStringList links;
                             for (const QVariant& link : result.toList())
                                 links.append(link.toString());
                             done(links);
                         });
}

void frmBrowser::readPageMarkup(std::function<void(const QString& markup)> done)
{
    platform::runInPage(*page_, QStringLiteral("document.documentElement ? document.documentElement.innerHTML : ''"),
                         QWebEngineScript::ApplicationWorld,
                         [done](const QVariant& result) { done(result.toString()); });
}

// ---- Page reports ----

void frmBrowser::showLinksReport(QString (*build)(const shell::PageReports::PageLinks&), int picture,
                                 const QString& failureContext)
{
    QPointer<frmBrowser> self(this);
    readPageLinks([self, build, picture, failureContext](const QStringList& links) {
        if (!self)
            return;
        const QString path = tempPath(QStringLiteral("Links.htm"));
        QString error;
        // A report that could not be written is said, and what stands under its name
        // is not shown as the report.
        if (!platform::TextFile::writeOwnName(platform::FileWriter::OwnName(path), build({self->LocationName(), self->LocationURL(), links}),
                                              platform::LineEnds::AsIs, &error)) {
            Module1::ShowError(self->frame_, error, failureContext);
            return;
        }
        openReportWindow(self->frame_, path, picture);
    });
}

void frmBrowser::mnuViewLinkPage_Click()
{
    showLinksReport(&shell::PageReports::linksPage, 18, QString());
}

void frmBrowser::mnuViewDownloads_Click()
{
    showLinksReport(&shell::PageReports::downloadsPage, 8, QString());
}

void frmBrowser::mnuEditPic_Click()
{
    showLinksReport(&shell::PageReports::emailsPage, 11, QStringLiteral("Velmora : Source v1.04 Vantix"));
}

void frmBrowser::PageLinks_Click()
{
    QPointer<frmBrowser> self(this);
    readPageLinks([self](const QStringList& links) {
        if (!self)
            return;
        const QString path = tempPath(QStringLiteral("Page_Links.txt"));
        QString error;
        if (!platform::TextFile::writeOwnName(platform::FileWriter::OwnName(path), shell::PageReports::linksText(links), platform::LineEnds::AsIs,
                                              &error)) {
            Module1::ShowError(self->frame_, error, QStringLiteral("Velmora : Page Links View v1.04 Vantix  "));
            return;
        }
        self->frame_.newDocumentWindow(path, path, 2, path);
    });
}

void frmBrowser::mnuSrce_Click()
{
    QPointer<frmBrowser> self(this);
    readPageMarkup([self](const QString& markup) {
        if (!self)
            return;
        // A name of the suite's own in its Temp folder: written first as one (never
        // through a link there), and the window opened on it only once it holds the page.
        const QString path = tempPath(QStringLiteral("Source.htm"));
        QString error;
        if (!platform::TextFile::writeOwnName(platform::FileWriter::OwnName(path), markup, platform::LineEnds::AsIs, &error)) {
            Module1::ShowError(self->frame_, error, QStringLiteral("Velmora Vantix"));
            return;
        }
        self->frame_.newDocumentFromText(markup, path, 1, path);
    });
}

void frmBrowser::mnuViewImages_Click()
{
    platform::SettingsStore& store = frame_.settings();
    store.setValue(kApp, kSection, QStringLiteral("DownloadLocation"), LocationURL());
    store.setValue(kApp, kSection, QStringLiteral("DownloadCommand"), QStringLiteral("VIEWIMAG"));
    const platform::LaunchResult started = frame_.launcher().start(QStringLiteral("Downloader"), {LocationURL()});
    activateWindow();
    if (!started)
        platform::showMessage(this, started.error, QStringLiteral("Velmora : Screen Capture !!!"));
}

void frmBrowser::rlinks_Click()
{
    mnuViewLinkPage_Click();
}

// ---- Page editing ----

bool frmBrowser::isEditing() const
{
    return editPage_ && editPage_->isChecked();
}

void frmBrowser::setEditing(bool on)
{
    editPage_->setChecked(on);
    platform::runInPage(*page_, shell::PageEdits::editingScript(on), QWebEngineScript::ApplicationWorld);
}

void frmBrowser::askToSaveNote()
{
    askToSaveNote_ = true;
    markNoteSaved();
}

void frmBrowser::markNoteSaved()
{
    editedSinceNoteShown_ = isEditing();
    if (askToSaveNote_)
        platform::runInPage(*page_, QStringLiteral("window.velmoraNoteSaved = document.documentElement.outerHTML; true"),
                             QWebEngineScript::ApplicationWorld);
}

platform::MsgAnswer frmBrowser::askAboutNoteChanges()
{
    return platform::showMessage(this, QStringLiteral("Velmora"),
                                 QStringLiteral("Save the changes to the web note %1?")
                                     .arg(QDir::toNativeSeparators(platform::LocalFrames::shownUrl(*page_).toLocalFile())),
                                 platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question);
}

bool frmBrowser::mayLeaveNote(const QUrl& url, QWebEnginePage::NavigationType type)
{
    if (std::exchange(leavingNoteAgreed_, false))
        return true;
    if (!askToSaveNote_ || noteAnswered_ || !platform::LocalFrames::shownUrl(*page_).isLocalFile() || !editedSinceNoteShown_)
        return true;
    // A place within the note leaves nothing.
    if (type != QWebEnginePage::NavigationTypeReload &&
        platform::LocalFrames::shownAddress(url).adjusted(QUrl::RemoveFragment) ==
            platform::LocalFrames::shownUrl(*page_).adjusted(QUrl::RemoveFragment))
        return true;
    // Whether anything was typed is in the page: the navigation waits for the answer.
    QPointer<frmBrowser> self(this);
    platform::runInPage(*page_, QStringLiteral("window.velmoraNoteSaved !== undefined && "
                                        "document.documentElement.outerHTML !== window.velmoraNoteSaved"),
                         QWebEngineScript::ApplicationWorld, [self, url, type](const QVariant& changed) {
                             if (self)
                                 self->leaveNote(url, type, changed.toBool());
                         });
    return false;
}

void frmBrowser::leaveNote(const QUrl& url, QWebEnginePage::NavigationType type, bool changed)
{
    if (changed) {
        const platform::MsgAnswer answer = askAboutNoteChanges();
        if (answer == platform::MsgAnswer::Cancel)
            return;
        if (answer == platform::MsgAnswer::Yes) {
            // The note is left once it is on disk; a failed save keeps it shown.
            QPointer<frmBrowser> self(this);
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(this, &frmBrowser::pageSaved, this, [self, connection, url, type](const QString&, bool ok) {
                QObject::disconnect(*connection);
                if (self && ok)
                    self->leaveNote(url, type, false);
            });
            saveLocalPage();
            return;
        }
    }
    leavingNoteAgreed_ = true;
    if (type == QWebEnginePage::NavigationTypeReload) {
        page_->triggerAction(QWebEnginePage::Reload);
        return;
    }
    if (type == QWebEnginePage::NavigationTypeBackForward) {
        if (const std::optional<QWebEngineHistoryItem> item = historyStepTo(url)) {
            platform::WebReturns::goTo(*page_, *item);
            return;
        }
    }
    // The page's own address, not the frame it is shown in: that is no address
    // a window loads from outside.
    page_->load(platform::LocalFrames::shownAddress(url));
}

std::optional<QWebEngineHistoryItem> frmBrowser::historyStepTo(const QUrl& url) const
{
    // Until the engine has undone a step it was refused, the history may still
    // stand at that step's page: the step is taken from the page shown, next to
    // which the history holds the page asked for.
    QWebEngineHistory* history = page_->history();
    const QList<QWebEngineHistoryItem> items = history->items();
    const QUrl shown = platform::LocalFrames::shownUrl(*page_);
    const QUrl wanted = platform::LocalFrames::shownAddress(url);
    const auto at = [&](int index) {
        return index >= 0 && index < items.size() ? platform::LocalFrames::shownAddress(items.at(index).url()) : QUrl();
    };
    const int current = history->currentItemIndex();
    for (const int from : {current, current + 1, current - 1}) {
        if (at(from) != shown)
            continue;
        for (const int to : {from - 1, from + 1}) {
            if (at(to) == wanted)
                return items.at(to);
        }
    }
    return std::nullopt;
}

void frmBrowser::closeNote(bool changed, bool frameToo)
{
    if (changed) {
        const platform::MsgAnswer answer = askAboutNoteChanges();
        if (answer == platform::MsgAnswer::Cancel)
            return;
        noteAnswered_ = true;
        if (answer == platform::MsgAnswer::Yes) {
            closeAfterSave_ = true;
            frameClosingAfterSave_ = frameToo;
            saveLocalPage();
            return;
        }
    }
    noteAnswered_ = true;
    Exit_Click();
    if (frameToo)
        frame_.frameWidget()->close();
}

void frmBrowser::EditPage_Click()
{
    Module1::ShowStatus(frame_, QStringLiteral("CTRL+S to save CTRL+E To edit/view , right click to view edit options !!!"));
    // The item has already flipped its own check mark when it was chosen.
    const bool on = editPage_->isChecked();
    QPointer<frmBrowser> self(this);
    platform::runInPage(*page_, shell::PageEdits::editingScript(on),
        QWebEngineScript::ApplicationWorld, [self, on](const QVariant& result) {
            if (!self || result.toString() == (on ? QLatin1String("on") : QLatin1String("off")))
                return;
            Module1::ShowError(self->frame_,
                               QStringLiteral(" Try to complete edit oject ") +
                                   QStringLiteral("The page cannot be edited in place."),
                               QStringLiteral("Velmora : Edit Page v1.04 Vantix"));
            self->mnuFileComplete_Click();
        });
}

void frmBrowser::mnuEditCut_Click()
{
    QGuiApplication::clipboard()->clear();
    page_->triggerAction(QWebEnginePage::Cut);
}

void frmBrowser::mnuEditCopy_Click()
{
    QGuiApplication::clipboard()->clear();
    page_->triggerAction(QWebEnginePage::Copy);
}

void frmBrowser::mnuEditPaste_Click()
{
    page_->triggerAction(QWebEnginePage::Paste);
}

void frmBrowser::mnuEditClipboard_Click()
{
    QGuiApplication::clipboard()->clear();
}

void frmBrowser::SelectAll_Click()
{
    page_->triggerAction(QWebEnginePage::SelectAll);
}

void frmBrowser::mnuEditFind_Click()
{
    platform::WebPageCommands::find(*page_, this, QStringLiteral("Find Text"));
}

// ---- Favourites and web links ----

void frmBrowser::addShortcut(const QString& chosen)
{
    // The name is the user's words, dots and all ("Flask 2.2 release notes"): ".url" is
    // put after it unless it ends so already, and it never begins with a dot.
    const QFileInfo named(chosen);
    QString file = platform::OutsideName::fileName(named.fileName(), QStringLiteral("Favorite"));
    if (!file.endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
        file += QStringLiteral(".url");
    const QString path = QDir(named.path()).filePath(file);
    const QString context = QStringLiteral("  Velmora: Add Site to IEList v1.04 Vantix");
    // The name written is not the one a dialog asked about. Only the file as the user
    // chose it is replaced.
    platform::FileIdentity agreed;
    if (!platform::mayReplaceChangedName(this, context, chosen, path, &agreed))
        return;
    QString error;
    // The shortcut the user named in the dialog.
    if (!platform::TextFile::writeBytes(platform::FileWriter::UsersName(path, agreed), platform::InternetShortcut::bytes(cboAddress_->currentText()), &error))
        Module1::ShowError(frame_, error, context);
}

void frmBrowser::AddSiteToIEList_Click(int index)
{
    if (index == 3) {
        const QString name = shell::PageReports::keptNoteName(QDateTime::currentDateTime(), windowTitle());
        const QString path = shell::PageReports::freePath(linksFolder(), name);
        const QUrl from = platform::LocalFrames::shownUrl(*page_);
        QPointer<frmBrowser> self(this);
        platform::runInPage(*page_, kCleanBody, QWebEngineScript::ApplicationWorld, [self, path, from](const QVariant& body) {
            if (!self)
                return;
            if (const platform::WriteResult written = writeText(path, shell::PageReports::notePage(shell::NotePictures::keep(body.toString(), path, from)));
                !written) {
                Module1::ShowError(self->frame_, written.message(),
                                   QStringLiteral("  Velmora: Add Today Notes v1.04 Vantix"));
                return;
            }
            if (frmBrowser* note = openNoteWindow(self->frame_, path))
                note->keepOwnNote(platform::FileWriter::OwnName(path));
        });
        return;
    }
    const QString folder = index == 1 ? favoritesFolder() : linksFolder();
    QDir().mkpath(folder);
    const QString suggested = shell::PageReports::safeFileName(Module1::UrlToTitle(LocationName()));
    const QString chosen = platform::DialogStart::saveFileName(this, QString(), QDir(folder).filePath(suggested),
                                                        kShortcutFilter);
    if (chosen.isEmpty())
        return;
    addShortcut(chosen);
}

void frmBrowser::AddSiteToIEList2_Click()
{
    frame_.playAssistant(QStringLiteral("Congratulate"));
    // The desktop has no Add Favorite dialog of its own: this one asks for the
    // shortcut's name and the folder of the Favorites it goes into, where "Add to
    // &Favorites" asks for a file.
    const QString root = favoritesFolder();
    QDir().mkpath(root);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("AddFavorite"));
    dialog->setWindowTitle(QStringLiteral("Add Favorite"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QFormLayout(dialog);
    auto* name = new QLineEdit(shell::PageReports::safeFileName(Module1::UrlToTitle(LocationName())), dialog);
    name->setObjectName(QStringLiteral("FavoriteName"));
    layout->addRow(QStringLiteral("&Name:"), name);
    auto* folders = new QListWidget(dialog);
    folders->setObjectName(QStringLiteral("CreateIn"));
    folders->addItem(QStringLiteral("Favorites"));
    folders->item(0)->setData(Qt::UserRole, root);
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList below;
    while (it.hasNext())
        below.append(it.next());
    below.sort(Qt::CaseInsensitive);
    for (const QString& folder : below) {
        auto* item = new QListWidgetItem(QDir(root).relativeFilePath(folder), folders);
        item->setData(Qt::UserRole, folder);
    }
    folders->setCurrentRow(0);
    layout->addRow(QStringLiteral("Create &in:"), folders);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QPointer<frmBrowser> self(this);
    connect(dialog, &QDialog::accepted, this, [self, name, folders] {
        const QString file = shell::PageReports::safeFileName(name->text().trimmed());
        const QListWidgetItem* in = folders->currentItem();
        if (!self || file.isEmpty() || !in)
            return;
        self->addShortcut(QDir(in->data(Qt::UserRole).toString()).filePath(file));
    });
    dialog->open();
}

void frmBrowser::openShortcut(const QString& path)
{
    command2_->setToolTip(path);
    if (shell::TabStrip* tabs = frame_.tabMain()) {
        const int index = tabs->indexOfKey(shell::ChildTabText::key(handleText()));
        if (index >= 0)
            tabs->setPicture(index, 6);
    }
    Module1::OpenInternetShortcut(path, frame_, this);
}

void frmBrowser::DA2VadoradurEvov_Click()
{
    const QString chosen = platform::DialogStart::openFileName(this, QString(), favoritesFolder(), kShortcutFilter);
    if (!chosen.isEmpty())
        openShortcut(chosen);
}

void frmBrowser::Favorites_Click()
{
    const QString chosen = platform::DialogStart::openFileName(this, QString(), linksFolder(), kShortcutFilter);
    if (!chosen.isEmpty())
        openShortcut(chosen);
}

void frmBrowser::IEFavoritesList_Click(int index)
{
    const QString folder = index == 1 ? favoritesFolder()
                           : index == 2 ? linksFolder()
                                        : shellFolder(QStringLiteral("History"), QString());
    QDir().mkpath(folder);
    const platform::LaunchResult opened = platform::openWithDesktop(folder);
    Module1::ShowStatus(frame_, QStringLiteral("Drag and drop a link to a address box to navigate / Right Click to "
                                               "edit / Double click to default Open file"));
    if (!opened)
        Module1::ShowError(frame_, opened.error, QStringLiteral(" Velmora: OrganizeFavorites v1.04 Vantix"));
}

// ---- Web notes and the HTML editor ----

void frmBrowser::mnuFileCreate_Click()
{
    Module1::ShowStatus(frame_, QStringLiteral("CTL+S to save Notes CTL+E to View/Edit mode , Quarn Web Notes is a "
                                               "QUARN way to keep web memos ,  "));
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = shell::PageReports::freePath(linksFolder(), shell::PageReports::newNoteName(now));
    const platform::WriteResult written = writeText(
        path, shell::PageReports::notesTemplate(
                  shell::PageReports::headingDate(now, shell::PageReports::systemDateSeparator()),
                  shell::PageReports::headingTime(now, shell::PageReports::systemTimeSeparator())));
    if (!written) {
        Module1::ShowError(frame_, written.message(), QStringLiteral("  Velmora: New Web Notes v1.04 Vantix"));
        return;
    }
    if (frmBrowser* note = openNoteWindow(frame_, path)) {
        note->setBrwWebBrowserTag(QStringLiteral("NOTE"));
        note->keepOwnNote(platform::FileWriter::OwnName(path));
    }
}

void frmBrowser::mnuFileNewtarget_Click()
{
    Module1::ShowRandomHint(frame_, 2);
    const QString chosen = platform::DialogStart::openFileName(this, QString(), linksFolder(),
                                                        QStringLiteral("All Targets (*.htm*)"));
    if (chosen.isEmpty())
        return;
    openWebNote(chosen);
}

void frmBrowser::openWebNote(const QString& path)
{
    if (refusesToOpen(path))
        return;
    // A note may hold what another page carried: this window runs no script of
    // a page from now on. It shows the note offline, as kept: nothing it names
    // on the web is asked for, so opening it tells no site it was read.
    platform::runNoScripts(*page_->settings());
    workOfflineAlone();
    // A note is a note wherever it was opened from: each time it is in (opened, or
    // shown again by Back, Forward or Refresh), typing in it is asked about when the
    // window or the program closes or the window leaves it.
    const QUrl note = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    connect(page_, &QWebEnginePage::loadFinished, this, [this, note](bool ok) {
        // The end of a load that was under way before is not the note's, and a load
        // refused (leaving the note, asked about) leaves the typing as it was.
        if (!ok || platform::LocalFrames::shownUrl(*page_).adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) != note)
            return;
        askToSaveNote();
    });
    Navigate(note.toString());
}

bool frmBrowser::pageWorksOffline() const
{
    return pageOffline_ && pageOffline_->offline();
}

namespace {
bool isWebAddress(const QString& address)
{
    const QString head = address.left(4).toUpper();
    return head == QLatin1String("HTTP") || head == QLatin1String("WWW.");
}
bool isLocalAddress(const QString& address)
{
    const QString head = address.left(4).toUpper();
    return head == QLatin1String("FILE") || head == QLatin1String("RES:");
}
} // namespace

namespace {
// The page as it now stands: the character set the view read it in, a line
// break, then its doctype and root element with everything in it.
// A document that is no web page (a picture, a style sheet, a text shown by the
// view) gives false: what the view built around it is not the file.
const QString kSerializedPage = QStringLiteral(
    "(function(){var d=document;if(!d.documentElement)return null;"
    "if(d.contentType!=='text/html'&&d.contentType!=='application/xhtml+xml')return false;"
    "var t=d.doctype?new XMLSerializer().serializeToString(d.doctype)+'\\r\\n':'';"
    "return d.characterSet+'\\n'+t+d.documentElement.outerHTML;})()");

// The page in the encoding its file had (a page read as Windows-1252 stays so,
// with characters that encoding lacks written as character references). The
// view's character set decides where the bytes cannot: a file of plain ASCII
// that declares a Western character set and writes "&eacute;" is read in
// Windows-1252, and the "é" of its page goes back in it, not as UTF-8.
QByteArray pageBytes(const QString& path, const QString& html, const QString& characterSet)
{
    // A file in the charset it declares (Cyrillic, Shift_JIS, GBK, ...), read so by the
    // view, goes back in that charset, characters it lacks as references.
    // The name saved over may be a pipe or a device: it is looked at without waiting.
    QFile file;
    if (platform::TextFile::openRegularFile(path, file)) {
        const std::optional<QByteArray> declared =
            platform::Charsets::charsetOf(file.read(platform::TextFile::kSmallFileLimit));
        if (declared && platform::Charsets::encodingForLabel(characterSet.toLatin1()) == declared)
            return platform::Charsets::encodeWithReferences(html, *declared);
    }
    platform::TextEncoding encoding = platform::TextEncoding::Utf8;
    QString old;
    if (!platform::TextFile::read(path, old, nullptr, platform::TextFile::kSmallFileLimit, &encoding))
        encoding = platform::TextEncoding::Utf8;
    if (encoding == platform::TextEncoding::Utf8 && characterSet.compare(QLatin1String("windows-1252"),
                                                                          Qt::CaseInsensitive) == 0)
        encoding = platform::TextEncoding::Windows1252;
    if (const std::optional<QByteArray> bytes = platform::TextFile::encodeAs(html, encoding))
        return *bytes;
    QString referenced;
    const QList<uint> characters = html.toUcs4();
    for (const uint c : characters) {
        const char32_t one = c;
        const QString text = QString::fromUcs4(&one, 1);
        if (platform::TextFile::encodeAs(text, encoding))
            referenced += text;
        else
            referenced += QStringLiteral("&#%1;").arg(c);
    }
    return platform::TextFile::encodeAs(referenced, encoding).value_or(html.toUtf8());
}
} // namespace

namespace {

// The file's text, read as pageBytes writes it back: in the charset it declares when the
// view read it so, else in the encoding its bytes tell.
std::optional<QString> fileText(const QString& path, const QString& characterSet)
{
    QFile file;
    if (!platform::TextFile::openRegularFile(path, file))
        return std::nullopt;
    const QByteArray bytes = file.read(platform::TextFile::kSmallFileLimit + 1);
    if (bytes.size() > platform::TextFile::kSmallFileLimit)
        return std::nullopt;
    const std::optional<QByteArray> declared = platform::Charsets::charsetOf(bytes);
    if (declared && platform::Charsets::encodingForLabel(characterSet.toLatin1()) == declared)
        return platform::Charsets::decode(bytes, *declared);
    QString text;
    if (!platform::TextFile::read(path, text, nullptr, platform::TextFile::kSmallFileLimit))
        return std::nullopt;
    return text;
}

// Whether `a` and `b` name the same place, spelt as they may be.
bool samePlace(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// A serialised page without the character set line in front of it.
QString pageMarkup(const QString& serialized)
{
    return serialized.mid(serialized.indexOf(QLatin1Char('\n')) + 1);
}

} // namespace

void frmBrowser::saveLocalPage()
{
    static const QString kSaveTitle = QStringLiteral("   Velmora Saveas v1.04 Vantix");
    const QUrl url = platform::LocalFrames::shownUrl(*page_);
    QPointer<frmBrowser> self(this);
    // `wrote`: the file was written (a save with nothing typed leaves it as read).
    const auto finish = [self](const QString& path, bool ok, const QString& error, bool wrote = true) {
        if (!self)
            return;
        // A save the user declined says nothing more.
        if (!ok && !error.isEmpty())
            Module1::ShowError(self->frame_, error, kSaveTitle);
        // The file as this save wrote it, never a look by name afterwards: another
        // program's change made as soon as it was written is asked about at the next save.
        if (ok && wrote)
            self->localPageIdentity_ = self->ownNote_ && samePlace(self->ownNote_->path(), path)
                                           ? platform::FileWriter::lastSaveOf(*self->ownNote_)
                                           : platform::FileWriter::lastSaveOf(platform::FileWriter::UsersName(path));
        if (ok) {
            self->markNoteSaved();
        }
        emit self->pageSaved(path, ok);
        if (!self->closeAfterSave_)
            return;
        self->closeAfterSave_ = false;
        // A note that could not be saved keeps its window: the report says why,
        // and the next close closes it.
        if (!ok)
            return;
        BrowserHost& frame = self->frame_;
        const bool frameToo = self->frameClosingAfterSave_;
        self->Exit_Click();
        if (frameToo)
            frame.frameWidget()->close();
    };
    if (!url.isLocalFile()) {
        finish(QString(), false, QStringLiteral("The page is not a file on this computer."));
        return;
    }
    const QString path = url.toLocalFile();
    // The user's edits since the page was shown (or last saved), and the page now
    // for when they cannot be told apart from the rest of it.
    const QString take = QStringLiteral("(function(){var edits=") + shell::PageEdits::takeScript() +
                         QStringLiteral(";if(!edits||!edits[1].length)return edits;return [edits[0],edits[1],") +
                         kSerializedPage + QStringLiteral("];})()");
    platform::runInPage(*page_, take, QWebEngineScript::ApplicationWorld,
                         [path, finish, self](const QVariant& answer) {
                             if (!self)
                                 return;
                             if (answer.typeId() == QMetaType::Bool) {
                                 finish(path, false,
                                        QStringLiteral("Only web pages are saved in place: %1 is left as it was.")
                                            .arg(QDir::toNativeSeparators(path)));
                                 return;
                             }
                             const QVariantList parts = answer.toList();
                             if (parts.size() < 2) {
                                 finish(path, false, QStringLiteral("The page could not be read."));
                                 return;
                             }
                             const QString characterSet = parts.value(0).toString();
                             const QStringList edits = parts.value(1).toStringList();
                             // Nothing typed: the file stays byte for byte as it was read,
                             // whatever the page's scripts made of the page since.
                             if (edits.isEmpty()) {
                                 finish(path, true, QString(), false);
                                 return;
                             }
                             // The file's own bytes with the user's edits put in: what the
                             // page's scripts built, before or after, stays out of the file.
                             QString markup;
                             bool merged = false;
                             if (const std::optional<QString> own = fileText(path, characterSet)) {
                                 if (const std::optional<QString> withEdits = shell::PageEdits::apply(*own, edits)) {
                                     markup = *withEdits;
                                     merged = true;
                                 }
                             }
                             // Edits too wide to be told apart line by line, or a file gone or
                             // unreadable since: the page as shown is all there is, scripts'
                             // work and all, written only when the user says so.
                             if (!merged) {
                                 if (platform::showMessage(
                                         self, kSaveTitle,
                                         QStringLiteral("Your changes to %1 cannot be told apart from what its scripts "
                                                        "built.\r\nSave the page as it is shown now, with what its "
                                                        "scripts built?")
                                             .arg(QDir::toNativeSeparators(path)),
                                         platform::MsgButtons::YesNo, platform::MsgIcon::Question) !=
                                     platform::MsgAnswer::Yes) {
                                     finish(path, false, QString());
                                     return;
                                 }
                                 markup = pageMarkup(parts.value(2).toString());
                             }
                             // What another program wrote into the page since it was
                             // shown is not lost unasked.
                             platform::FileIdentity agreed;
                             if (!platform::mayOverwrite(self, kSaveTitle, self->localPageIdentity_, path, false,
                                                         &agreed)) {
                                 finish(path, false, QString());
                                 return;
                             }
                             QString error;
                             const QByteArray bytes = pageBytes(path, markup, characterSet);
                             const bool ok = self->ownNote_ && samePlace(self->ownNote_->path(), path)
                                                 ? platform::TextFile::writeBytes(*self->ownNote_, bytes, &error)
                                                 : platform::TextFile::writeBytes(
                                                       platform::FileWriter::UsersName(path, agreed), bytes, &error);
                             // The edits written are the file's now; the next save puts in
                             // those made after them.
                             if (ok)
                                 platform::runInPage(*self->page_, shell::PageEdits::forgetScript(int(edits.size() / 2)),
                                                      QWebEngineScript::ApplicationWorld);
                             finish(path, ok, error);
                         });
}

void frmBrowser::mnuFileSave_Click()
{
    if (isLocalAddress(LocationURL())) {
        ExecWB(3);
        return;
    }
    Module1::ShowStatus(frame_, QStringLiteral("[Save as] or make web Note this page, then Load the Saved Document to "
                                               "lumbrae or Complete edit !!!  "));
}

void frmBrowser::mnuToolsLumbrae_Click()
{
    const QString argument = cboAddress_->currentText();
    const auto start = [this](const QString& what) {
        startProgram(QStringLiteral("Lumbrae"), {what}, QStringLiteral("Velmora : Quarn Edit Page !!!"));
    };
    if (isWebAddress(LocationURL())) {
        const QString question =
            QStringList{QStringLiteral("You Can Complete Edit only Saved Pages: Save this page and then open it as Saved"),
                        QStringLiteral("page, then you can edit your Saved Page in Complete edit Mode: To do this Press:"),
                        QStringLiteral("              [ File ]  [ SaveAs ]  ..................Save page       "),
                        QStringLiteral("              [ File ]  [ Open ] ...................... Load page"),
                        QStringLiteral("              [ File ]  [ Complete Edit ] ......... Edit page         "),
                        QStringLiteral("Or Esle you can create now Online web notes for this page."),
                        QStringLiteral("Do Create Today Web Notes for: ") + windowTitle()}
                .join(QStringLiteral("\r\n"));
        const platform::MsgAnswer answer = platform::showMessage(this, LocationURL(), question, platform::MsgButtons::YesNoCancel,
                                                                 platform::MsgIcon::Question);
        Module1::ShowStatus(frame_, QStringLiteral("Press [ OK ] to Kepp quarn web note All this page !!! "));
        if (answer == platform::MsgAnswer::Cancel)
            return;
        if (answer == platform::MsgAnswer::Yes) {
            const QString path = shell::PageReports::freePath(
                linksFolder(), shell::PageReports::keptNoteName(QDateTime::currentDateTime(), windowTitle()));
            QPointer<frmBrowser> self(this);
            const QUrl from = platform::LocalFrames::shownUrl(*page_);
            platform::runInPage(*page_, kCleanBody, QWebEngineScript::ApplicationWorld,
                                 [self, path, start, from](const QVariant& body) {
                                     if (!self)
                                         return;
                                     const platform::WriteResult written =
                                         writeText(path, shell::PageReports::notePage(shell::NotePictures::keep(body.toString(), path, from)));
                                     if (!written) {
                                         Module1::ShowError(self->frame_, written.message(), self->LocationURL());
                                         return;
                                     }
                                     openNoteWindow(self->frame_, path);
                                     start(path);
                                 });
            return;
        }
    } else if (isLocalAddress(LocationURL()) && webBrowserTag_ == QLatin1String("NOTE")) {
        mnuFileSave_Click();
        webBrowserTag_.clear();
    }
    start(argument);
}

void frmBrowser::mnuFileComplete_Click()
{
    const QString text = cboAddress_->currentText();
    const QString head = text.left(4).toUpper();
    const QString tail = text.right(4).toUpper();
    if (head == QLatin1String("HTTP") || text.toLower() == QLatin1String("about:blank") ||
        tail == QLatin1String(".HTM") || tail == QLatin1String("HTML")) {
        mnuToolsLumbrae_Click();
        return;
    }
    if (tail == QLatin1String(".RTF") || tail == QLatin1String(".TXT")) {
        frame_.newDocumentWindow(text, text, 0, Module1::kEmpty);
        return;
    }
    if (shell::PageReports::openKind(text) == shell::PageReports::OpenKind::Picture &&
        (tail == QLatin1String(".BMP") || tail == QLatin1String(".GIF") || tail == QLatin1String(".JPG") ||
         tail == QLatin1String(".ICO") || tail == QLatin1String(".WMF"))) {
        showPicture(text);
        return;
    }
    // Office documents and the rest go to the desktop's handler, which refuses
    // programs and anything that is not an existing file or a web address.
    (void)platform::openWithDesktop(text);
}

// ---- Sending the page ----

void frmBrowser::startProgram(const QString& program, const QStringList& arguments, const QString& context)
{
    const platform::LaunchResult started = frame_.launcher().start(program, arguments);
    if (!started)
        Module1::ShowError(frame_, started.error, context);
}

void frmBrowser::sendMarkupTo(const QString& program, const QString& context)
{
    QPointer<frmBrowser> self(this);
    readPageMarkup([self, program, context](const QString& markup) {
        if (!self)
            return;
        // The hand-over file is written completely before the program starts, as UTF-8
        // declaring UTF-8 whatever charset the page declares, so that it reads as the page.
        const QString path = tempPath(QStringLiteral("Temp.htm"));
        QString error;
        if (!platform::TextFile::writeOwnName(platform::FileWriter::OwnName(path), platform::Charsets::declaringUtf8(markup),
                                              platform::LineEnds::AsIs, &error)) {
            Module1::ShowError(self->frame_, error, context);
            return;
        }
        self->startProgram(program, {path}, context);
    });
}

void frmBrowser::mnuFileBrouser_Click()
{
    const platform::LaunchResult opened = platform::openWithDesktop(cboAddress_->currentText());
    if (!opened)
        Module1::ShowError(frame_, opened.error, QStringLiteral("  Velmora Send v1.04 Vantix"));
}

void frmBrowser::mnuFileOut_Click()
{
    const QString path = tempPath(QStringLiteral("Send.html"));
    const QString address = LocationURL();
    const QUrl from = platform::LocalFrames::shownUrl(*page_);
    QPointer<frmBrowser> self(this);
    platform::runInPage(*page_, kCleanBody, QWebEngineScript::ApplicationWorld, [self, path, address, from](const QVariant& body) {
        if (!self)
            return;
        const QString note = shell::PageReports::notePage(shell::NotePictures::keep(body.toString(), path, from));
        const QString context = QStringLiteral("Velmora : Send Page v1.04 Vantix");
        if (const platform::WriteResult written = writeText(path, note); !written) {
            Module1::ShowError(self->frame_, written.message(), context);
            return;
        }
        openNoteWindow(self->frame_, path);
        if (!hasMailProgram()) {
            Module1::ShowError(self->frame_, kNoMailProgram, context);
            return;
        }
        SendMail::Mail mail;
        mail.BodyFormat = QStringLiteral("HTML");
        mail.MailTo = mail.Cc = mail.Bcc = QStringLiteral(" ");
        mail.Subject = QStringLiteral("SEND PAGE: ") + address;
        mail.Body = note;
        mail.AttachmentPath = path;
        const SendMail::Result sent = SendMail::ComposeMail(mail);
        if (!sent)
            Module1::ShowError(self->frame_, sent.error, context);
    });
}

void frmBrowser::mnuFoleNote_Click()
{
    QPointer<frmBrowser> self(this);
    platform::runInPage(*page_, QStringLiteral("document.body ? document.body.innerText : ''"),
                         QWebEngineScript::ApplicationWorld, [self](const QVariant& text) {
                             if (!self)
                                 return;
                             const QString path = tempPath(QStringLiteral("default.bak"));
                             QString error;
                             if (!platform::TextFile::writeOwnName(platform::FileWriter::OwnName(path), text.toString(), platform::LineEnds::AsIs, &error)) {
                                 Module1::ShowError(self->frame_, error, QStringLiteral("Velmora : mnuFoleNote_Click"));
                                 return;
                             }
                             self->startProgram(QStringLiteral("Scrivane"), {path},
                                                QStringLiteral("Velmora : mnuFoleNote_Click"));
                         });
}

void frmBrowser::mnuFoleCode_Click()
{
    sendMarkupTo(QStringLiteral("Scrivane"), QStringLiteral("Velmora : Source v1.04 Vantix"));
}

void frmBrowser::mnuToolsPad_Click()
{
    mnuFoleCode_Click();
}

void frmBrowser::mnuToolCorvello_Click()
{
    sendMarkupTo(QStringLiteral("Corvello"), QStringLiteral("Velmora : Quarn Source v1.04 Vantix  "));
}

void frmBrowser::mnuFileSendSource_Click()
{
    mnuToolCorvello_Click();
}

void frmBrowser::mnuToolsDownloader_Click()
{
    platform::SettingsStore& store = frame_.settings();
    store.setValue(kApp, kSection, QStringLiteral("DownloadLocation"), LocationURL());
    store.setValue(kApp, kSection, QStringLiteral("DownloadCommand"), QStringLiteral("DOWNPAGE"));
    startProgram(QStringLiteral("Downloader"), {LocationURL()}, QStringLiteral("Velmora : Download !!!"));
    activateWindow();
}

void frmBrowser::mnuFileMulti_Click()
{
    platform::SettingsStore& store = frame_.settings();
    store.setValue(kApp, kSection, QStringLiteral("DownloadLocation"), LocationURL());
    store.setValue(kApp, kSection, QStringLiteral("DownloadCommand"), QStringLiteral("SAVEPAGE"));
    startProgram(QStringLiteral("Downloader"), {LocationURL()}, QStringLiteral("Velmora : Screen Capture "));
    activateWindow();
}

void frmBrowser::mnuToolsCapture_Click()
{
    startProgram(QStringLiteral("capture"), {}, QStringLiteral("Velmora : Screen Capture !!!"));
}

void frmBrowser::mnuFTP_Click()
{
    startProgram(QStringLiteral("Farrowlink"), {}, QStringLiteral("  Module Not Connected !!! "));
}

void frmBrowser::mnuEditExplore_Click()
{
    const platform::LaunchResult opened = platform::openWithDesktop(platform::Folders::suiteRoot());
    if (!opened)
        Module1::ShowError(frame_, opened.error, QStringLiteral("Velmora : Source v1.04 Vantix"));
}

void frmBrowser::mnuFileWord_Click()
{
    const QString context = QStringLiteral(" This option Need Microsoft Word 9.0 or later !!!");
    const QString path = tempPath(QStringLiteral("SEND.URL"));
    // A name of the suite's own in its Temp folder: never written through a link there.
    if (const platform::WriteResult written =
            platform::FileWriter::save(platform::FileWriter::OwnName(path), platform::InternetShortcut::bytes(cboAddress_->currentText()));
        !written) {
        Module1::ShowError(frame_, written.message(), context);
        return;
    }
    if (!office_.available()) {
        Module1::ShowError(frame_, platform::OfficeSuite::notInstalledMessage(), context);
        return;
    }
    const platform::LaunchResult opened = office_.open(path);
    if (!opened)
        Module1::ShowError(frame_, opened.error, context);
}

void frmBrowser::ReadMail_Click()
{
    const QString context = QStringLiteral("Velmora : ReadMail v1.04 Vantix   ");
    const platform::MailReader::Command command = platform::MailReader::desktopMailProgram();
    if (command.program.isEmpty()) {
        Module1::ShowError(frame_, command.entry.isEmpty() ? kNoMailProgram : command.error, context);
        return;
    }
    if (!platform::startDetachedClean(command.program, command.arguments))
        Module1::ShowError(frame_, QStringLiteral("The mail program %1 could not be started.").arg(command.program),
                           context);
}

void frmBrowser::showPicture(const QString& path)
{
    // A picture the editor cannot read leaves it shown with the canvas it had.
    if (!frame_.showPictureEditor(path))
        (void)frame_.showPictureEditor();
}

void frmBrowser::mnuToolsImagedit_Click()
{
    (void)frame_.showPictureEditor();
    if (picture::Form1* editor = frame_.pictureEditor()) {
        if (editor->isMinimized())
            editor->showNormal();
    }
}

bool frmBrowser::exportFavorites(const QString& path, const platform::FileIdentity& asChosen)
{
    namespace FE = shell::FavouritesExchange;
    QString error;
    if (platform::TextFile::write(platform::FileWriter::UsersName(path, asChosen), FE::bookmarkFile(FE::readFolder(favoritesFolder())),
                                  platform::LineEnds::AsIs, &error))
        return true;
    Module1::ShowError(frame_, error, QStringLiteral("Velmora : Export Favorites"));
    return false;
}

bool frmBrowser::importFavorites(const QString& path)
{
    namespace FE = shell::FavouritesExchange;
    QString html;
    QString error;
    if (!platform::TextFile::read(path, html, &error)) {
        Module1::ShowError(frame_, error, QStringLiteral("Velmora : Import Favorites"));
        return false;
    }
    const FE::ImportResult result = FE::importInto(favoritesFolder(), FE::parseBookmarkFile(html));
    if (!result.error.isEmpty()) {
        Module1::ShowError(frame_, result.error, QStringLiteral("Velmora : Import Favorites"));
        return false;
    }
    return true;
}

void frmBrowser::mnuImport_Click(int index)
{
    const QString filter = QStringLiteral("Bookmark Files (*.htm *.html)");
    if (index == 1) {
        const QString chosen = platform::DialogStart::saveFileName(
            this, QStringLiteral("Export Favorites"), QDir::home().filePath(QStringLiteral("bookmark.htm")), filter);
        // The file as it stood when the user chose the name: only that is replaced.
        if (!chosen.isEmpty())
            (void)exportFavorites(chosen, platform::FileIdentity::ofOrAbsent(chosen));
        return;
    }
    const QString chosen = platform::DialogStart::openFileName(this, QStringLiteral("Import Favorites"), QDir::homePath(), filter);
    if (!chosen.isEmpty())
        (void)importFavorites(chosen);
}

void frmBrowser::SendMail_Click()
{
    if (!hasMailProgram()) {
        Module1::ShowError(frame_, kNoMailProgram, QStringLiteral("Velmora : SendMail v1.04 Vantix   "));
        return;
    }
    const platform::LaunchResult opened = platform::openWithDesktop(QStringLiteral("mailto:"));
    if (!opened)
        Module1::ShowError(frame_, opened.error, QStringLiteral("Velmora : SendMail v1.04 Vantix   "));
}

// ---- Open, save and print ----

bool frmBrowser::refusesToOpen(const QString& path)
{
    // The view would wait for a writer on a pipe without end, or show a folder as
    // a list: whatever is no regular file is refused at once, with the reason.
    QString error;
    if (platform::TextFile::isRegularFile(path, &error))
        return false;
    Module1::ShowError(frame_, error, QString());
    return true;
}

void frmBrowser::openFile(const QString& path)
{
    using shell::PageReports::OpenKind;
    if (refusesToOpen(path))
        return;
    webBrowserTag_.clear();
    switch (shell::PageReports::openKind(path)) {
    case OpenKind::Text:
        frame_.newDocumentWindow(path, path, 2, Module1::kEmpty);
        return;
    case OpenKind::RichText:
        frame_.newDocumentWindow(path, path, 0, Module1::kEmpty);
        break;
    case OpenKind::Shortcut:
        command2_->setToolTip(path);
        Module1::OpenInternetShortcut(path, frame_, this);
        break;
    case OpenKind::Picture:
        showPicture(path);
        return;
    case OpenKind::Page:
        Navigate(QUrl::fromLocalFile(path).toString());
        break;
    }
    if (shell::PageReports::isHtmlName(path))
        frame_.settings().setValue(kApp, kSection, QStringLiteral("LastOpenedPage"), path);
}

void frmBrowser::mnuFileOpen_Click()
{
    webBrowserTag_.clear();
    frame_.playAssistant(QStringLiteral("Read"));
    Module1::ShowRandomHint(frame_, 2);
    const QString chosen = platform::DialogStart::openFileName(
        this, QStringLiteral("Open File Resource "), platform::Folders::dialogFolder(QString()),
        QStringLiteral("All Documents (*.url *.htm* *.xml *.jpg *.gif *.bmp *.wmf *.pdf *.eml *.nfo *.txt *.rtf *.doc "
                       "*.ppt *.xls *.wav *.cda *.mid *.avi *.wmv *.mp* *.ico *.msg);;"
                       "Web Documents (*.htm* *.eml *.xml);;Pictures (*.jpg *.gif *.bmp *.wmf *.ico)"));
    frame_.stopAssistant();
    if (!chosen.isEmpty())
        openFile(chosen);
}

void frmBrowser::SaveAs_Click()
{
    frame_.playAssistant(QStringLiteral("Write"));
    ExecWB(4);
    frame_.stopAssistant();
}

void frmBrowser::mnuFilePrint_Click()
{
    if (!printer_)
        printer_ = std::make_shared<QPrinter>();
    platform::WebPageCommands::print(*view_, printer_, this, [this](bool ok) {
        if (!ok)
            Module1::ShowError(frame_, QStringLiteral("The page could not be printed."),
                               QStringLiteral("Velmora print v1.04 Vantix"));
    });
}

void frmBrowser::PrintPrev_Click()
{
    ExecWB(7);
}

void frmBrowser::PgSetup_Click()
{
    if (!printer_)
        printer_ = std::make_shared<QPrinter>();
    platform::WebPageCommands::pageSetup(*printer_, this);
}

void frmBrowser::Props_Click()
{
    platform::WebPageCommands::showProperties(this, LocationName(), LocationURL());
}
