// Lumbrae's browser window: its menus, and the commands on the page shown, the
// favourites and links folders, mail and system programs and the host editor.
#include "htmleditor/auxiliary/browser/browserrules.h"
#include "htmleditor/auxiliary/browser/frmbrowser.h"
#include "htmleditor/auxiliary/browser/previewpage.h"

#include "editorutils/declares.h"

#include "platform/webview/pagescripts.h"
#include "platform/widgets/changednamequestion.h"
#include "platform/widgets/menupopup.h"
#include "platform/core/filewriter.h"
#include "platform/core/internetshortcut.h"
#include "platform/core/mailreader.h"
#include "platform/core/registrystore.h"
#include "platform/core/textfile.h"
#include "platform/webview/pagecommands.h"
#include "platform/widgets/filedialogs.h"
#include "platform/widgets/messagebox.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace htmleditor {

namespace {

// Group and section under which Open_Click and mnuPlugs_Click store their values through
// env_.settings.
const QString kShared = QStringLiteral("Velmora");
const QString kSection = QStringLiteral("Settings");
// Captions and patterns alternate between the bars. AddSiteIE_Click and DA2VadoradurEvov_Click
// share this one string.
const QString kShortcutFilter = QStringLiteral("URL Files|*.URL|Text Files|*.URL|URL Files|*.URL");
const QString kAddSiteTitle = QStringLiteral("  Velmora: Add Site to IEList v1.04 Vantix");

// A checkable item whose handler does the flipping: the toolkit's own flip on a
// click is undone first, so the tick follows the handler alone.
template <typename Handler>
void flipWith(QAction* item, QObject* context, Handler handler)
{
    QObject::connect(item, &QAction::triggered, context, [item, handler] {
        // setChecked emits toggled but not triggered, so undoing the flip here cannot call this
        // lambda again. The handler then sees the state from before the click and sets the new one
        // itself.
        item->setChecked(!item->isChecked());
        handler();
    });
}

} // namespace

// Builds the whole menu bar and fills editPage_, workOffline_, fullScreen_ and sizeItems_, which
// stay unset until it has run. It appends to the window's own bar, so a second call would add
// every menu again.
void frmBrowser::buildMenus()
{
    QMenuBar* bar = menuBar();
    // Shared path for plain items: caption, object name, optional shortcut, then the handler. The
    // window is the connection's context, so the handler is no longer called once the window is
    // destroyed.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, auto handler,
                       const QKeySequence& key = QKeySequence()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    item(file, "New", QStringLiteral("&New"), [this] { New_Click(); }, QKeySequence(QStringLiteral("Ctrl+N")));
    item(file, "Open", QStringLiteral("&Open"), [this] { Open_Click(); }, QKeySequence(QStringLiteral("Ctrl+O")));
    item(file, "Saveas", QStringLiteral("Save &As"), [this] { Saveas_Click(); }, QKeySequence(QStringLiteral("Ctrl+S")));
    // Made by hand rather than through item(), which would connect the handler without undoing the
    // toolkit's flip. EditPage_Click would then find the new state already set and flip it back.
    editPage_ = file->addAction(QStringLiteral("Lumbrae "));
    editPage_->setObjectName(QStringLiteral("EditPage"));
    editPage_->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    editPage_->setCheckable(true);
    flipWith(editPage_, this, [this] { EditPage_Click(); });
    file->addSeparator();
    item(file, "print", QStringLiteral("&Print"), [this] { print_Click(); }, QKeySequence(QStringLiteral("Ctrl+P")));
    item(file, "PrintPrev", QStringLiteral("Print Pre&view"), [this] {
        // The printer is made at the first command that needs one and kept in printer_. Preview,
        // page setup and print_Click all work on that same object, so settings changed in it by
        // one are there for the next.
        if (!printer_)
            printer_ = std::make_shared<QPrinter>();
        PrintPrev_Click(*printer_);
    });
    item(file, "PgSetup", QStringLiteral("Page Set&up"), [this] {
        if (!printer_)
            printer_ = std::make_shared<QPrinter>();
        PgSetup_Click(*printer_);
    });
    item(file, "Props", QStringLiteral("P&roperties"), [this] { Props_Click(); });
    file->addSeparator();
    workOffline_ = file->addAction(QStringLiteral("&Work Offline"));
    workOffline_->setObjectName(QStringLiteral("workofline"));
    workOffline_->setCheckable(true);
    flipWith(workOffline_, this, [this] { workofline_Click(); });
    item(file, "Exit", QStringLiteral("&Close"), [this] { Exit_Click(); });

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    item(edit, "cut", QStringLiteral("C&ut"), [this] { cut_Click(); }, QKeySequence(QStringLiteral("Ctrl+X")));
    item(edit, "copy", QStringLiteral("&Copy"), [this] { copy_Click(); }, QKeySequence(QStringLiteral("Ctrl+C")));
    item(edit, "paste", QStringLiteral("&Paste"), [this] { paste_Click(); }, QKeySequence(QStringLiteral("Ctrl+V")));
    item(edit, "selectall", QStringLiteral("Select &All"), [this] { selectall_Click(); },
         QKeySequence(QStringLiteral("Ctrl+A")));
    item(edit, "find", QStringLiteral("&Find(on This Page)..."), [this] { find_Click(); },
         QKeySequence(QStringLiteral("Ctrl+F")));

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    QMenu* go = view->addMenu(QStringLiteral("&Go to"));
    go->setObjectName(QStringLiteral("mnuGoTo"));
    item(go, "back", QStringLiteral("&Back"), [this] { back_Click(); });
    item(go, "forward", QStringLiteral("&Forward"), [this] { forward_Click(); });
    item(go, "homepage", QStringLiteral("&Home Page"), [this] { homepage_Click(); });
    item(view, "stop", QStringLiteral("&Stop"), [this] { stop_Click(); }, QKeySequence(QStringLiteral("Shift+Del")));
    item(view, "refresh", QStringLiteral("&Refresh"), [this] { refresh_Click(); }, QKeySequence(Qt::Key_F5));
    QMenu* font = view->addMenu(QStringLiteral("&Font(Text Size)..."));
    font->setObjectName(QStringLiteral("mnuFont"));
    // One row per text size, with the handler as a member pointer so that a single loop can build
    // all five items.
    struct Size {
        const char* name;
        const char* caption;
        void (frmBrowser::*handler)();
    };
    const Size sizes[] = {
        {"Largest", "Lar&gest", &frmBrowser::Largest_Click}, {"Larger", "&Larger", &frmBrowser::Larger_Click},
        {"Medium", "&Medium", &frmBrowser::Medium_Click},    {"Smaller", "&Smaller", &frmBrowser::Smaller_Click},
        {"Smallest", "Smallest", &frmBrowser::Smallest_Click},
    };
    QList<QAction*> byMenuOrder;
    for (const Size& size : sizes) {
        // h is copied into the lambda. Capturing size by reference would leave the handler with a
        // dangling reference, since the table is gone when buildMenus returns.
        QAction* action = item(font, size.name, QString::fromLatin1(size.caption), [this, h = size.handler] { (this->*h)(); });
        // These items do not go through flipWith, so the toolkit has already flipped the tick when
        // the size handler runs.
        action->setCheckable(true);
        byMenuOrder.prepend(action); // the menu runs from largest to smallest
    }
    // Index 0 is now Smallest and index 4 is Largest: Largest is added first and each later item
    // is put in front of it. Changing the order of the table changes these indexes too.
    sizeItems_ = byMenuOrder;
    fullScreen_ = view->addAction(QStringLiteral("&Full Screen"));
    fullScreen_->setObjectName(QStringLiteral("fullscreen"));
    fullScreen_->setShortcut(QKeySequence(Qt::Key_F11));
    fullScreen_->setCheckable(true);
    flipWith(fullScreen_, this, [this] { fullscreen_Click(); });
    view->addSeparator();
    item(view, "mnuSrce", QStringLiteral("&Source"), [this] { mnuSrce_Click(); });
    item(view, "PageLinks", QStringLiteral("&Page Links"), [this] { PageLinks_Click(); });

    QMenu* favorites = bar->addMenu(QStringLiteral("F&avorites"));
    favorites->setObjectName(QStringLiteral("mnuFavorites"));
    // The number picks the folder in AddSiteIE_Click: 1 is Favorites, 2 is the suite's Links
    // folder.
    item(favorites, "AddSiteIE1", QStringLiteral("Add to Favorites"), [this] { AddSiteIE_Click(1); });
    item(favorites, "AddSiteIE2", QStringLiteral("Add  To Links"), [this] { AddSiteIE_Click(2); },
         QKeySequence(QStringLiteral("Ctrl+T")));
    favorites->addSeparator();
    // Here 1 opens Favorites and 2 opens Links, while 3 starts in Links as well but with an *.htm*
    // pattern as the file name.
    item(favorites, "DA2VadoradurEvov1", QStringLiteral("Open Favorites "), [this] { DA2VadoradurEvov_Click(1); });
    item(favorites, "DA2VadoradurEvov2", QStringLiteral("Open Links"), [this] { DA2VadoradurEvov_Click(2); });
    item(favorites, "DA2VadoradurEvov3", QStringLiteral("Open Notes"), [this] { DA2VadoradurEvov_Click(3); });
    favorites->addSeparator();
    item(favorites, "OrganizeFavorites", QStringLiteral("Organize My Links"), [this] { OrganizeFavorites_Click(); });
    item(favorites, "IEhistory", QStringLiteral("Open/Organized History"), [this] { IEhistory_Click(); });

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    QMenu* mail = tools->addMenu(QStringLiteral("Mail and News"));
    mail->setObjectName(QStringLiteral("mnuMail"));
    item(mail, "ReadMail", QStringLiteral("Read Mail"), [this] { ReadMail_Click(); }, QKeySequence(Qt::Key_F7));
    item(mail, "SendMail", QStringLiteral("Send Mail"), [this] { SendMail_Click(); }, QKeySequence(Qt::Key_F8));
    item(tools, "AdreseBook", QStringLiteral("Adrese Book"), [this] { AdreseBook_Click(); });
    item(tools, "IEsettings", QStringLiteral("Internet &Options"), [this] { IEsettings_Click(); });

    // Plugs and Help act when their title is clicked: they lend the editor's menus.
    QAction* plugs = bar->addAction(QStringLiteral("&Plugs"));
    plugs->setObjectName(QStringLiteral("mnuPlugs"));
    connect(plugs, &QAction::triggered, this, &frmBrowser::mnuPlugs_Click);
    QAction* help = bar->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("help"));
    connect(help, &QAction::triggered, this, &frmBrowser::help_Click);
}

// ---- Folders ----

QString frmBrowser::folder(const QString& value) const
{
    // The shell folders come from the suite's registry store.
    const platform::RegistryStore store(env_.suiteRoot);
    // The value names the folder wanted. For History the last argument is an empty string, and
    // IEhistory_Click treats an empty answer as no folder at all. For another name it is that name
    // under the suite root, so Favorites gives suiteRoot/Favorites.
    return Declares::RegReadString(store, platform::RegRoot::CurrentUser, QString::fromLatin1(platform::kShellFoldersKey),
                                   value, value == QLatin1String("History") ? QString()
                                                                            : QDir(env_.suiteRoot).filePath(value));
}

// ---- Page commands ----

void frmBrowser::PgSetup_Click(QPrinter& printer)
{
    platform::WebPageCommands::pageSetup(printer, this);
}

void frmBrowser::PrintPrev_Click(QPrinter& printer)
{
    platform::WebPageCommands::printPreview(*view_, printer, this);
}

void frmBrowser::Saveas_Click()
{
    (void)platform::WebPageCommands::saveAs(*page_, this, Declares::UrlToTitle(LocationName()).trimmed());
}

void frmBrowser::print_Click()
{
    // print_Click can be the first command to need a printer, so it makes one just as the menu
    // handlers do. It passes the shared pointer itself, which lets the callee hold the printer
    // beyond this call; preview and page setup get only a reference.
    if (!printer_)
        printer_ = std::make_shared<QPrinter>();
    (void)platform::WebPageCommands::print(*view_, printer_, this, {});
}

void frmBrowser::Props_Click()
{
    platform::WebPageCommands::showProperties(this, LocationName(), LocationURL());
}

// Cut, copy, paste and select all are left to the web engine's own actions, which work on the
// selection or the focused field inside the page.
void frmBrowser::cut_Click()
{
    page_->triggerAction(QWebEnginePage::Cut);
}

void frmBrowser::copy_Click()
{
    page_->triggerAction(QWebEnginePage::Copy);
}

void frmBrowser::paste_Click()
{
    page_->triggerAction(QWebEnginePage::Paste);
}

void frmBrowser::selectall_Click()
{
    page_->triggerAction(QWebEnginePage::SelectAll);
}

void frmBrowser::find_Click()
{
    // Focus goes to the view before the search starts, taking it away from the address box or
    // wherever else it was.
    view_->setFocus();
    platform::WebPageCommands::find(*page_, this, QStringLiteral("Find"));
}

void frmBrowser::EditPage_Click()
{
    // The tick is the only record of the mode that is read here. With the item unticked, a click
    // makes the toolkit tick it, flipWith unticks it, and this line then gives on = true, so the
    // tick is set and designMode becomes 'on'. The next click runs the same way to 'off'.
    const bool on = !editPage_->isChecked();
    editPage_->setChecked(on);
    // The script runs in the application world, apart from the page's own script variables. Both
    // worlds share one document, so designMode still takes effect on the page shown.
    platform::runInPage(*page_, on ? QStringLiteral("document.designMode = 'on';") : QStringLiteral("document.designMode = 'off';"),
                         QWebEngineScript::ApplicationWorld);
}

// Opens a window with an empty address. The second argument is true here, where PageLinks_Click
// passes false to keep scripts from running.
void frmBrowser::New_Click()
{
    (void)openWindow(QString(), true);
}

void frmBrowser::Exit_Click()
{
    close();
}

// ---- Favourites and links ----

void frmBrowser::AddSiteIE_Click(int index)
{
    // Favorites is looked up through folder(), whereas Links always lies in the suite's own tree.
    // Every index other than 1 means Links.
    const QString start = index == 1 ? folder(QStringLiteral("Favorites")) : suitePath(QStringLiteral("Links"));
    platform::FileDialogRequest request;
    request.title = index == 1 ? QStringLiteral("Add to Favorites") : QStringLiteral("Add To Links");
    request.filter = kShortcutFilter;
    // The suggested name is built from the title of the page shown and joined to the start folder,
    // so the dialog gets both in one path.
    request.fileName = QDir(start).filePath(Declares::UrlToTitle(LocationName()));
    const std::optional<platform::FileChoice> choice = env_.dialogs->saveFile(this, request);
    if (!choice || choice->path.isEmpty())
        return;
    // shortcutPath may give a name different from the one chosen. From here on path is the file
    // written, and choice->path serves only for the comparison in the question below.
    const QString path = BrowserRules::shortcutPath(choice->path);
    // The name written is not the one the dialog asked about. Only the file as the user
    // chose it is replaced.
    platform::FileIdentity agreed;
    // A refusal ends the command before anything is written. On consent, agreed carries the
    // identity of the file the answer was about, and UsersName takes it along with the path to the
    // writer.
    if (!platform::mayReplaceChangedName(this, kAddSiteTitle, choice->path, path, &agreed))
        return;
    QString error;
    // The address stored is the text now in the address box, which can differ from LocationURL()
    // if the user has typed there since the page loaded.
    if (!platform::TextFile::writeBytes(platform::FileWriter::UsersName(path, agreed), platform::InternetShortcut::bytes(cboAddress_->currentText()), &error))
        report(kAddSiteTitle, error);
}

void frmBrowser::DA2VadoradurEvov_Click(int index)
{
    // Index 3 has no folder of its own: it falls to the Links branch, and only the file name below
    // sets it apart from index 2.
    const QString start = index == 1 ? folder(QStringLiteral("Favorites")) : suitePath(QStringLiteral("Links"));
    platform::FileDialogRequest request;
    request.title = QStringLiteral("Open");
    request.filter = kShortcutFilter;
    request.filterIndex = 1;
    request.fileName = index == 3 ? QDir(start).filePath(QStringLiteral("*.htm*")) : start;
    const std::optional<platform::FileChoice> choice = env_.dialogs->openFile(this, request);
    // A cancelled dialog ends the command: no earlier file is read as a shortcut.
    if (!choice || choice->path.isEmpty())
        return;
    // The address read from the chosen file is kept in StartingAddress before the window goes
    // there, so that variable holds the new address while Navigate runs.
    StartingAddress = Declares::ReadUrlFromShortcut(choice->path, QString(), this);
    Navigate(StartingAddress);
}

void frmBrowser::OrganizeFavorites_Click()
{
    const QString links = suitePath(QStringLiteral("Links"));
    // mkpath also succeeds when the folder already exists, so this makes Links at first use and
    // does nothing later. Only a real failure stops the command.
    if (!QDir().mkpath(links)) {
        report(QStringLiteral(" : OrganizeFavorites v1.04"), QStringLiteral("The folder %1 cannot be made.").arg(links));
        return;
    }
    // The closing slash marks the address as a folder, so relative names on the listing resolve
    // inside Links and not beside it.
    navigateTo(QUrl::fromLocalFile(links + QLatin1Char('/')));
}

void frmBrowser::IEhistory_Click()
{
    const QString history = folder(QStringLiteral("History"));
    // The empty test must come first: with an empty name, the address built below would be just
    // "/", the root of the file system.
    if (history.isEmpty() || !QDir().mkpath(history)) {
        report(QStringLiteral(" : IEhistory v1.04"), QStringLiteral("There is no history folder."));
        return;
    }
    navigateTo(QUrl::fromLocalFile(history + QLatin1Char('/')));
}

void frmBrowser::Open_Click()
{
    platform::FileDialogRequest request;
    request.title = QStringLiteral("Open");
    request.filter = QStringLiteral("Internet Files(*.html,*.htm)|*.htm*|(*.xml)|*.xml|Picture Files (*.jpg)|*.jpg*|"
                                    "Picture Files (*.gif)|*.gif|Picture Files(*.bmp)|*.bmp");
    request.filterIndex = 1;
    const std::optional<platform::FileChoice> choice = env_.dialogs->openFile(this, request);
    if (!choice || choice->path.isEmpty())
        return;
    // The view would wait for a writer on a pipe without end: whatever is no regular
    // file is refused at once, with the reason.
    if (QString error; !platform::TextFile::isRegularFile(choice->path, &error)) {
        platform::showMessage(this, QStringLiteral("Open"), error, platform::MsgButtons::Ok, platform::MsgIcon::Critical);
        return;
    }
    // The path is made absolute because fromLocalFile turns a relative path into a relative
    // address, which names no place by itself.
    navigateTo(QUrl::fromLocalFile(QFileInfo(choice->path).absoluteFilePath()));
    // Stored only after the file has passed the check, so a refused choice leaves the last opened
    // page as it was. The path is kept as the dialog gave it.
    env_.settings.setValue(kShared, kSection, QStringLiteral("LastOpenedPage"), choice->path);
}

// ---- Page source and page links ----

void frmBrowser::mnuSrce_Click()
{
    // The script's answer arrives later, when the window may have been deleted. The guarded
    // pointer then reads as null, where a captured this would dangle.
    const QPointer<frmBrowser> self(this);
    // Read by a script of our own, so the page's scripts take no part.
    platform::runInPage(*page_, 
        QStringLiteral("(document.contentType === 'text/html' && document.documentElement) ? "
                       "document.documentElement.innerHTML : null"),
        QWebEngineScript::ApplicationWorld, [self](const QVariant& result) {
            // going_ is tested as well as the pointer, because a window can still exist as an
            // object and yet be marked as going.
            if (!self || self->going_)
                return;
            // The script returns null for anything but HTML, and null does not arrive as a
            // QString. An XML page therefore gives nullopt, while an HTML page with empty markup
            // gives an empty string and still counts as a document.
            const std::optional<QString> markup =
                result.typeId() == QMetaType::QString ? std::optional<QString>(result.toString()) : std::nullopt;
            // The host is called even without markup, and nullopt tells it that there is none to
            // show.
            if (self->env_.host)
                self->env_.host->showPageSource(self, self->windowIcon(), markup);
            // At most one message appears. A page that is not HTML is reported first, whether or
            // not there is a host; the missing editor is mentioned only when there was markup to
            // show.
            if (!markup)
                self->report(QStringLiteral(" : Source v1.04"), QStringLiteral("The page shown is no HTML document."));
            else if (!self->env_.host)
                self->report(QStringLiteral(" : Source v1.04"), QStringLiteral("There is no source editor window."));
        });
}

void frmBrowser::PageLinks_Click()
{
    const QPointer<frmBrowser> self(this);
    // href yields the address as resolved by the browser, so a link written as "a.htm" comes back
    // in full and still works from the list, which lies in another folder.
    platform::runInPage(*page_, QStringLiteral("Array.from(document.links, function (a) { return a.href; })"),
                         QWebEngineScript::ApplicationWorld, [self](const QVariant& result) {
                             if (!self || self->going_)
                                 return;
                             // A name of the suite's own: never written through a link
                             // or into another file planted there.
                             const QString path = self->suitePath(QStringLiteral("Temp/test.htm"));
                             // A page without links gives an empty list. That does not stop the
                             // command: the file is still written and opened.
                             const QString text = BrowserRules::pageLinksText(result.toStringList());
                             if (const platform::WriteResult written =
                                     platform::FileWriter::save(platform::FileWriter::OwnName(path), text.toUtf8());
                                 !written) {
                                 // Returning here keeps a list left from an earlier call from
                                 // being opened as if it belonged to this page.
                                 self->report(QStringLiteral(" : Source v1.04"), written.message());
                                 return;
                             }
                             // The list is a local page of outside addresses: no scripts run in it.
                             frmBrowser* window = self->openWindow(path, false);
                             // Sent last, once the file is written and its window has been asked
                             // for, so a receiver gets the path and the window together.
                             emit self->pageLinksShown(path, window);
                         });
}

// ---- Mail and system programs ----

void frmBrowser::startOutside(const QString& program, const QStringList& arguments, const QString& title)
{
    // Common end of the mail and settings commands: a failed start is reported under the title of
    // the command that asked for it.
    const platform::LaunchResult started = env_.start(program, arguments);
    if (!started)
        report(title, started.error);
}

void frmBrowser::startMailProgram(const QString& title)
{
    // An empty program means that no mail program was found, and command.error then holds the text
    // for the user.
    const platform::MailReader::Command command = platform::MailReader::desktopMailProgram();
    if (command.program.isEmpty()) {
        report(title, command.error);
        return;
    }
    // The desktop starts its own entry where it can; otherwise the entry's command runs.
    const QString gio = env_.findProgram(QStringLiteral("gio"));
    // gio launch needs a desktop entry to work on, so both gio and the entry must be there. If
    // either is missing, the program is started directly with its own arguments.
    if (!gio.isEmpty() && !command.entry.isEmpty())
        startOutside(gio, {QStringLiteral("launch"), command.entry}, title);
    else
        startOutside(command.program, command.arguments, title);
}

void frmBrowser::ReadMail_Click()
{
    startMailProgram(QStringLiteral(" : ReadMail v1.04"));
}

void frmBrowser::AdreseBook_Click()
{
    // The desktop's mail program keeps the address book too.
    startMailProgram(QStringLiteral(": Adrese Book v1.04"));
}

void frmBrowser::SendMail_Click()
{
    // A mailto address without a recipient leaves the choice of program to whatever handles that
    // scheme, so startMailProgram is not used here.
    const platform::LaunchResult opened = env_.openUrl(QStringLiteral("mailto:"));
    if (!opened)
        report(QStringLiteral(" : SendMail v1.04"), opened.error);
}

void frmBrowser::IEsettings_Click()
{
    // Looked up before the start so that a missing program gets its own message in place of a
    // general launch error.
    const QString program = env_.findProgram(QStringLiteral("nm-connection-editor"));
    if (program.isEmpty()) {
        report(QStringLiteral(" : IEsettings v1.04"),
               QStringLiteral("The network connection settings (nm-connection-editor) are not installed."));
        return;
    }
    startOutside(program, {}, QStringLiteral(" : IEsettings v1.04"));
}

// ---- The host's menus ----

void frmBrowser::mnuPlugs_Click()
{
    // All five values are stored before the menu opens, so they describe this window by the time
    // an entry can be chosen.
    env_.settings.setValue(kShared, kSection, QStringLiteral("LocationName"), LocationName());
    env_.settings.setValue(kShared, kSection, QStringLiteral("LocationURL"), LocationURL());
    // The address box text is stored beside LocationURL, since the two differ while the user is
    // typing a new address.
    env_.settings.setValue(kShared, kSection, QStringLiteral("CommandLineURL"), cboAddress_->currentText());
    env_.settings.setValue(kShared, kSection, QStringLiteral("ScanLineURL"), statusPanelText());
    // Without a host an empty path is written, which replaces the path left by an earlier call.
    env_.settings.setValue(kShared, kSection, QStringLiteral("DHTMLDocumentPath"),
                           env_.host ? env_.host->documentPath() : QString());
    platform::popupMenuAt(env_.host ? env_.host->lentMenu(BrowserHost::Menu::Plugs) : nullptr, QCursor::pos());
}

void frmBrowser::help_Click()
{
    // Unlike mnuPlugs_Click this stores nothing first. With no host the menu passed is null.
    platform::popupMenuAt(env_.host ? env_.host->lentMenu(BrowserHost::Menu::Help) : nullptr, QCursor::pos());
}

} // namespace htmleditor
