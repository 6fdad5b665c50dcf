#include "shell/browser/frmbrowser.h"
#include "shell/browser/pageedits.h"

#include "platform/widgets/captionfit.h"
#include "platform/webview/pagescripts.h"
#include "platform/widgets/menupopup.h"
#include "platform/widgets/dpi.h"
#include "platform/core/fileanswer.h"
#include "platform/core/folders.h"
#include "platform/core/filewriter.h"
#include "platform/core/outsidename.h"
#include "platform/pictures/menus.h"
#include "platform/widgets/messagebox.h"
#include "platform/core/twips.h"
#include "shell/browser/browserpage.h"
#include "shell/browser/browserpictures.h"
#include "shell/browser/navigationrules.h"
#include "platform/webview/engineproxy.h"
#include "platform/webview/localframes.h"
#include "platform/webview/navigationrules.h"
#include "platform/webview/refusedsteps.h"
#include "platform/webview/webreturns.h"
#include "platform/webview/offlineinterceptor.h"
#include "platform/webview/pagecommands.h"
#include "platform/webview/pagedialogs.h"
#include "platform/webview/renderermemory.h"
#include "shell/browser/statusscan.h"
#include "shell/connection.h"
#include "shell/childtabtext.h"
#include "shell/frameclientarea.h"
#include "shell/browser/browserhost.h"
#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "shell/framesettings.h"
#include "shell/searchbar.h"
#include "shell/module1.h"
#include "shell/module1status.h"
#include "shell/module1windows.h"
#include "shell/tabstrip.h"
#include "platform/widgets/filedialogs.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QWebEngineCookieStore>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace {

const QString kApp = QStringLiteral("Velmora");
const QString kSection = QStringLiteral("Settings");

// Progress reported by the web view in per cent, scaled to the old control's
// units so the load light's steps spread over the whole load.
constexpr qint64 kProgressPerPercent = 10000;
constexpr qint64 kProgressMax = 100 * kProgressPerPercent;

// Chromium's code for a load that was cut off (stopped, replaced, or handed on
// as a download): like the old control's download failure, it is not reported.
constexpr int kLoadAborted = -3;

// How long a click or key press in the web view counts as the user's action.
constexpr qint64 kUserActionMs = 5000;

// Reports clicks and key presses that reach a web view (its render widget is
// made and replaced by the view, so the application's events are watched).
class UserInputWatch : public QObject {
public:
    UserInputWatch(QWidget* view, std::function<void()> seen) : QObject(view), view_(view), seen_(std::move(seen))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::TouchBegin) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == view_ || view_->isAncestorOf(widget)))
                seen_();
        }
        return false;
    }

private:
    QWidget* view_;
    std::function<void()> seen_;
};

QString lightStyle(const QColor& colour)
{
    return QStringLiteral("QPushButton { background-color: %1; border: 1px solid #606060; border-radius: 2px; }")
        .arg(colour.name());
}

} // namespace

frmBrowser::frmBrowser(BrowserHost& frame, QWebEngineProfile* profile, QWidget* parent)
    : QWidget(parent), frame_(frame), timTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("frmBrowser"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);
    const double dpi = platform::logicalDpi(frame_.frameWidget());
    resize(platform::twipsToPixels(9525, dpi), platform::twipsToPixels(4035, dpi));

    timTimer_->setObjectName(QStringLiteral("timTimer"));
    timTimer_->setInterval(5);
    connect(timTimer_, &QTimer::timeout, this, &frmBrowser::timTimer_Timer);

    createToolbar();

    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    view_ = new QWebEngineView(picture1_);
    view_->setObjectName(QStringLiteral("brwWebBrowser"));
    page_ = new shell::BrowserPage(profile, *this);
    view_->setPage(page_);
    new UserInputWatch(view_, [this] { userInput(); });
    shell::PageEdits::watch(*page_);

    connect(page_, &QWebEnginePage::loadStarted, this, [this] { busy_ = true; });
    // The engine may tell a page's title only after it said the page finished
    // loading (until then the title is the address): the window takes it then.
    connect(page_, &QWebEnginePage::titleChanged, this, [this] {
        if (busy_)
            return;
        setCaption(LocationName());
        updateTab(shell::ChildTabText::KeepPicture);
    });
    // Every window of the profile hears of every download; each takes its own.
    connect(page_->profile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
        if (download->page() == page_)
            DownloadRequested(download);
    });
    connect(page_, &QWebEnginePage::loadProgress, this,
            [this](int percent) { ProgressChange(qint64(percent) * kProgressPerPercent, kProgressMax); });
    connect(page_, &QWebEnginePage::urlChanged, this,
            [this](const QUrl& url) { NavigateComplete2(platform::LocalFrames::shownAddress(url)); });
    connect(page_, &QWebEnginePage::linkHovered, this,
            [this](const QString& link) { StatusTextChange(platform::LocalFrames::shownText(link)); });
    connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            const QUrl shown = platform::LocalFrames::shownAddress(info.url());
            localPageIdentity_ =
                shown.isLocalFile() ? platform::FileIdentity::of(shown.toLocalFile()) : platform::FileIdentity();
            showOpening(shown);
        }
        // A load that failed, and a page the server answered with an error status.
        const bool httpError = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                               info.errorCode() >= 400;
        if ((info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
             !platform::WebReturns::refusedLoad(*page_) && !platform::RefusedSteps::isRefused(*page_)) ||
            (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && httpError))
            NavigateError(platform::LocalFrames::shownAddress(info.url()), info.errorCode(), info.errorCode() == kLoadAborted);
    });
    // A local page's script refused a step to the web: the window is back on
    // the page, and says where the script was not let go.
    connect(&platform::RefusedSteps::of(*page_), &platform::RefusedSteps::refused, this,
            [this](const QUrl& to) { showError(platform::RefusedSteps::words(to)); });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // A step the engine refused ends with the load asked for again.
        if (!ok && platform::WebReturns::refusedLoad(*page_))
            return;
        busy_ = false;
        DownloadComplete();
        if (ok)
            DocumentComplete(platform::LocalFrames::shownUrl(*page_));
    });
    // A page may not move, size, hide or enlarge its window: a request to change
    // the geometry only lays the window out again.
    connect(page_, &QWebEnginePage::geometryChangeRequested, this, [this](const QRect&) { Form_Resize(); });
    connect(page_, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });

    // A page whose renderer grows past the bound of memory is stopped, and the status
    // line says why (in place of the failed load's address that follows).
    connect(&platform::RendererMemory::of(*page_), &platform::RendererMemory::stopped, this, [this](qint64 resident) {
        stoppedWhy_ = platform::RendererMemory::reason(resident);
        showError(stoppedWhy_);
    });
    connect(page_, &QWebEnginePage::loadStarted, this, [this] { stoppedWhy_.clear(); });
    // window.print() of a page shows the print dialog only when the user has just
    // acted in the page, as a popup does: a page cannot hold the user in print dialogs.
    connect(view_, &QWebEngineView::printRequested, this, [this] {
        if (takeUserAction(inputForPrint_))
            mnuFilePrint_Click();
    });
    // A close asked for while a box of the page was up is done once the box's call has
    // returned: the window, and the frame when it was the frame's close.
    connect(&page_->boxes(), &platform::PageDialogs::ended, this, [this] {
        if (!closeWhenBoxesEnd_)
            return;
        closeWhenBoxesEnd_ = false;
        const bool frameToo = std::exchange(frameClosingWhenBoxesEnd_, false);
        QPointer<QWidget> frame = frame_.frameWidget();
        Exit_Click();
        if (frameToo && frame)
            frame->close();
    });

    createMenus();
    Form_Resize();
}

frmBrowser::~frmBrowser()
{
    // The page goes before the view that shows it.
    view_->setPage(nullptr);
    delete page_;
}

// ---- Building the window ----

void frmBrowser::createToolbar()
{
    tbToolBar_ = new QWidget(this);
    tbToolBar_->setObjectName(QStringLiteral("tbToolBar"));
    struct Button {
        const char* key;
        const char* tip;
    };
    static const Button table[] = {{"Back", "Go back"},   {"Forward", "Go Forward"}, {"Stop", "Stop"},
                                   {"Refresh", "Refresh"}, {"Home", "Home"}};
    for (const Button& b : table) {
        auto* button = new QToolButton(tbToolBar_);
        const QString key = QString::fromLatin1(b.key);
        button->setObjectName(key);
        button->setToolTip(QString::fromLatin1(b.tip));
        button->setIcon(shell::BrowserPictures::toolbar(key));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, key] { tbToolBar_ButtonClick(key); });
        buttons_.append(button);
    }
    // The two check buttons: the frame's search bar, and the Full Screen style.
    const auto check = [this](const char* key, const char* tip) {
        auto* button = new QToolButton(tbToolBar_);
        const QString name = QString::fromLatin1(key);
        button->setObjectName(name);
        button->setToolTip(QString::fromLatin1(tip));
        button->setIcon(shell::BrowserPictures::toolbar(name));
        button->setAutoRaise(true);
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this, [this, name] { tbToolBar_ButtonClick(name); });
        buttons_.append(button);
        return button;
    };
    searchButton_ = check("Search", "Quarn Search");
    upButton_ = check("UP", "Full Screen style ");

    progressBar1_ = new QProgressBar(tbToolBar_);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setTextVisible(false);
    progressBar1_->setRange(0, 100);
    progressBar1_->setValue(0);

    command2_ = new QPushButton(QStringLiteral("Address"), tbToolBar_);
    command2_->setObjectName(QStringLiteral("Command2"));
    command2_->setFocusPolicy(Qt::NoFocus);
    command2_->installEventFilter(this);

    cboAddress_ = new QComboBox(tbToolBar_);
    cboAddress_->setObjectName(QStringLiteral("cboAddress"));
    cboAddress_->setEditable(true);
    cboAddress_->setInsertPolicy(QComboBox::NoInsert);
    cboAddress_->setMaxVisibleItems(20);
    cboAddress_->setAcceptDrops(true);
    cboAddress_->lineEdit()->setAcceptDrops(true);
    cboAddress_->lineEdit()->installEventFilter(this);
    cboAddress_->installEventFilter(this);
    connect(cboAddress_, &QComboBox::activated, this, [this](int) { cboAddress_Click(); });
    // Pages visited before that begin with what is typed are offered below the box,
    // never written into it: Enter goes where the user typed, or to the offer the
    // user picked with the arrow keys.
    cboAddress_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    cboAddress_->completer()->popup()->installEventFilter(this);
    cboAddress_->resize(platform::twipsToPixels(4575, platform::logicalDpi(frame_.frameWidget())), cboAddress_->height());

    command1_ = new QPushButton(tbToolBar_);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->installEventFilter(this);
    setLight(QColor(0xff, 0x00, 0x00));
}

void frmBrowser::createMenus()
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

    auto* file = new QMenu(QStringLiteral("&File"), this);
    file->setObjectName(QStringLiteral("File"));
    item(file, "mnuFileNewEx", QStringLiteral("&New Explorer"), &frmBrowser::mnuFileNewEx_Click,
         QKeySequence(Qt::CTRL | Qt::Key_N));
    file->addSeparator();
    workofline_ = item(file, "workofline", QStringLiteral("&Work Offline"), &frmBrowser::workofline_Click);
    workofline_->setCheckable(true);
    mnuToolsMy7_ = item(file, "mnuToolsMy7", QStringLiteral("My7"), &frmBrowser::mnuToolsMy7_Click);
    mnuToolsMy7_->setVisible(false);
    file->addSeparator();
    item(file, "Exit", QStringLiteral("C&lose"), &frmBrowser::Exit_Click);

    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->setObjectName(QStringLiteral("edit"));
    item(edit, "ffind", QStringLiteral("Find (Fi&le or Foalder)..."), &frmBrowser::ffind_Click);

    auto* view = new QMenu(QStringLiteral("&View"), this);
    view->setObjectName(QStringLiteral("view"));
    QMenu* toolbars = view->addMenu(QStringLiteral("&Toolbars"));
    toolbars->setObjectName(QStringLiteral("toolbar"));
    const auto styleItem = [&](QMenu* menu, const char* name, const QString& caption, auto slot) {
        QAction* action = item(menu, name, caption, slot);
        action->setCheckable(true);
        return action;
    };
    viewStyles_ = {styleItem(toolbars, "NormalStyle", QStringLiteral("&Normal MDI Style"), &frmBrowser::NormalStyle_Click),
                   styleItem(toolbars, "MicrosoftStyle", QStringLiteral("&Microsoft Explorer Style"),
                             &frmBrowser::MicrosoftStyle_Click),
                   styleItem(toolbars, "mnuFullScreen", QStringLiteral("&Full Screen Style"),
                             &frmBrowser::mnuFullScreen_Click),
                   styleItem(toolbars, "mnuFullScreenMDI", QStringLiteral("Full Screen M&DI Style"),
                             &frmBrowser::mnuFullScreenMDI_Click)};
    toolbars->addSeparator();
    mnuStandartBar_ = styleItem(toolbars, "mnuStandartBar", QStringLiteral("Standard &Bar"),
                                &frmBrowser::mnuStandartBar_Click);
    mnuSearchBar_ = styleItem(toolbars, "mnuSearchBar", QStringLiteral("&Search Bar"), &frmBrowser::mnuSearchBar_Click);
    windowsBar_ = styleItem(toolbars, "WindowsBar", QStringLiteral("&Category  Bar"), &frmBrowser::WindowsBar_Click);
    mnuTabsBar_ = item(toolbars, "mnuTabsBar", QStringLiteral("Tabs Bar"), &frmBrowser::mnuTabsBar_Click);
    mnuTabsBar_->setCheckable(true);
    mnuViewProgress_ =
        item(toolbars, "mnuViewProgress", QStringLiteral("Progress Bar"), &frmBrowser::mnuViewProgress_Click);
    mnuViewProgress_->setCheckable(true);
    mnuViewProgress_->setChecked(true);
    view->addSeparator();
    QMenu* go = view->addMenu(QStringLiteral("&Go to"));
    go->setObjectName(QStringLiteral("goto"));
    item(go, "back", QStringLiteral("&Back"), [this] { tbToolBar_ButtonClick(QStringLiteral("Back")); });
    item(go, "forward", QStringLiteral("&Forward"), [this] { tbToolBar_ButtonClick(QStringLiteral("Forward")); });
    go->addSeparator();
    item(go, "homepage", QStringLiteral("&Home Page"), [this] { tbToolBar_ButtonClick(QStringLiteral("Home")); });
    item(view, "stop", QStringLiteral("&Stop"), [this] { tbToolBar_ButtonClick(QStringLiteral("Stop")); },
         QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    item(view, "refresh", QStringLiteral("&Refresh"), [this] { tbToolBar_ButtonClick(QStringLiteral("Refresh")); },
         QKeySequence(Qt::Key_F5));
    view->addSeparator();
    popupItems_ = {item(view, "mnuViewON", QStringLiteral("Popup Windows &ON"), &frmBrowser::mnuViewON_Click),
                   item(view, "mnuViewASK", QStringLiteral("Popup Windows &ASK"), &frmBrowser::mnuViewASK_Click),
                   item(view, "mnuViewOFF", QStringLiteral("Popup Windows O&FF"), &frmBrowser::mnuViewOFF_Click)};
    for (QAction* popupItem : popupItems_)
        popupItem->setCheckable(true);
    view->addSeparator();
    item(view, "mnuViewScan", QStringLiteral("Status Smart Scan"), &frmBrowser::mnuViewScan_Click);
    statusBarItem_ = item(view, "statusBar", QStringLiteral("Status Mesages  Lock"), &frmBrowser::statusBar_Click);
    statusBarItem_->setCheckable(true);
    view->addSeparator();
    QMenu* sizes = view->addMenu(QStringLiteral("&Font(Text Size)..."));
    sizes->setObjectName(QStringLiteral("FontSize"));
    const std::array<QAction*, 5> byCaption{
        item(sizes, "Largest", QStringLiteral("Lar&gest"), &frmBrowser::Largest_Click),
        item(sizes, "Larger", QStringLiteral("&Larger"), &frmBrowser::Larger_Click),
        item(sizes, "Medium", QStringLiteral("&Medium"), &frmBrowser::Medium_Click),
        item(sizes, "Smaller", QStringLiteral("&Smaller"), &frmBrowser::Smaller_Click),
        item(sizes, "Smallest", QStringLiteral("Smallest"), &frmBrowser::Smallest_Click)};
    sizeItems_ = {byCaption[4], byCaption[3], byCaption[2], byCaption[1], byCaption[0]};
    for (QAction* size : sizeItems_)
        size->setCheckable(true);
    fullScreen_ = item(view, "FullScreen", QStringLiteral("&Full Screen"), &frmBrowser::FullScreen_Click,
                       QKeySequence(Qt::Key_F11));
    fullScreen_->setCheckable(true);

    auto* tools = new QMenu(QStringLiteral("&Tools"), this);
    tools->setObjectName(QStringLiteral("tools"));
    item(tools, "mnuCalc", QStringLiteral("Quarn Ca&lculator"), &frmBrowser::mnuCalc_Click);
    tools->addSeparator();
    mnuUseDownloader_ =
        item(tools, "mnuUseDownloader", QStringLiteral("USE &Quarn download"), &frmBrowser::mnuUseDownloader_Click);
    mnuUseDownloader_->setCheckable(true);
    mnuToolsMy8_ = item(tools, "mnuToolsMy8", QStringLiteral("My8"), &frmBrowser::mnuToolsMy8_Click);
    mnuToolsMy8_->setVisible(false);
    tools->addSeparator();
    item(tools, "Webupdat", QStringLiteral("Web browser &Update"), &frmBrowser::Webupdat_Click);
    item(tools, "WebHelp", QStringLiteral("Web browser &Manual"), &frmBrowser::WebHelp_Click);
    tools->addSeparator();
    item(tools, "IEsettings", QStringLiteral("Internet &Options"), &frmBrowser::IEsettings_Click);

    window_ = new QMenu(QStringLiteral("&Window"), this);
    window_->setObjectName(QStringLiteral("Window"));
    windowStyles_ = {
        styleItem(window_, "StandartStule", QStringLiteral("&Standart MDI Stule"), &frmBrowser::NormalStyle_Click),
        styleItem(window_, "MicrooftExplorerStyle", QStringLiteral("&Microoft Explorer Style"),
                  &frmBrowser::MicrosoftStyle_Click),
        styleItem(window_, "FullScreenStyle", QStringLiteral("&Full Screen Style"), &frmBrowser::mnuFullScreen_Click),
        styleItem(window_, "FullScreenMDI", QStringLiteral("Full Screen M&DI"), &frmBrowser::mnuFullScreenMDI_Click)};
    window_->addSeparator();
    item(window_, "mnuWindowCascade", QStringLiteral("&Cascade"),
         [this] { frame_.runMenuCommand(BrowserHost::MenuCommand::WindowCascade); });
    item(window_, "mnuWindowTileHorizontal", QStringLiteral("Tile &Horizontal"),
         [this] { frame_.runMenuCommand(BrowserHost::MenuCommand::WindowTileHorizontal); });
    item(window_, "mnuWindowTileVertical", QStringLiteral("Tile &Vertical"),
         [this] { frame_.runMenuCommand(BrowserHost::MenuCommand::WindowTileVertical); });
    item(window_, "mnuWindowArrangeIcons", QStringLiteral("Ma&ximized"), &frmBrowser::mnuWindowArrangeIcons_Click);
    item(window_, "mnuWindowNext", QStringLiteral("Minimized and &Next"), &frmBrowser::mnuWindowNext_Click);
    QAction* f1 = item(window_, "mnuF1", QStringLiteral("mnuF1"), &frmBrowser::mnuHelp_Click, QKeySequence(Qt::Key_F1));
    f1->setVisible(false);

    auto* plugs = new QAction(QStringLiteral("Plugs"), this);
    plugs->setObjectName(QStringLiteral("mnuPlugs"));
    connect(plugs, &QAction::triggered, this, &frmBrowser::mnuPlugs_Click);

    auto* help = new QAction(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(help, &QAction::triggered, this, &frmBrowser::mnuHelp_Click);

    QMenu* favorites = createPageMenus(file, edit, view, tools);
    menuBarItems_ = {file->menuAction(), edit->menuAction(), view->menuAction(), favorites->menuAction(),
                     tools->menuAction(), plugs, window_->menuAction(), help};
    pictures::applyMenuIcons(menuBarItems_);
}

QList<QAction*> frmBrowser::menuBarItems()
{
    return menuBarItems_;
}

QMenu* frmBrowser::windowListMenu()
{
    return window_;
}

// ---- Load, activation, layout, close ----

void frmBrowser::Form_Load()
{
    if (QMdiSubWindow* sub = frame_.subWindow(this)) {
        sub->hide();
        sub->setWindowState(frame_.frameSettings().mdi ? Qt::WindowNoState : Qt::WindowMaximized);
    }
    command2_->setToolTip(QStringLiteral("http://www."));
    // The user's web editor and chat tool: Plugs entries 7 and 8.
    for (const auto& [item, n] : {std::pair{mnuToolsMy7_, 7}, std::pair{mnuToolsMy8_, 8}}) {
        const QString caption = frame_.settings().value(kApp, kSection, QStringLiteral("SetText%1").arg(n));
        const QString path = frame_.settings().value(kApp, kSection, QStringLiteral("SetPath%1").arg(n));
        item->setText(caption);
        item->setProperty("tag", path);
        item->setVisible(path.size() > 4);
    }
    mnuUseDownloader_->setChecked(
        frame_.settings().boolValue(kApp, kSection, QStringLiteral("USEDownloader"), false));
    tag_ = QStringLiteral("Browser");
    // The indicators show the connection as the system reports it; only the
    // user's Work Offline makes the web views refuse the network.
    const bool online = Module1::IsOnline(frame_);
    frame_.showConnectionState(online);
    workofline_->setChecked(!online);
    if (startingAddress_.isEmpty())
        return;
    timTimer_->start();
    const QString text = shell::NavigationRules::addressBoxText(startingAddress_);
    cboAddress_->addItem(text);
    cboAddress_->setEditText(text);
    if (shell::NavigationRules::isDownloadAddress(startingAddress_)) {
        passState_ = QStringLiteral("ZIP");
        command2_->setToolTip(startingAddress_);
    }
    Navigate(startingAddress_);
}

void frmBrowser::Form_Activate()
{
    shell::TabStrip* tabs = frame_.tabMain();
    if (tabs->count() >= 2) {
        const int index = tabs->indexOfKey(shell::ChildTabText::key(handleText()));
        if (index >= 0)
            tabs->setCurrentIndex(index);
    }
    mnuTabsBar_->setChecked(frame_.frameMenus().mnuTabsBar->isChecked());
    mnuViewProgress_->setChecked(frame_.frameMenus().mnuViewProgress->isChecked());
    mnuStandartBar_->setChecked(!frame_.cbrBrowser()->isHidden());
    mnuSearchBar_->setChecked(frame_.searchBandVisible());
    windowsBar_->setChecked(!frame_.cbrCategory()->isHidden());
    searchButton_->setChecked(frame_.searchBandVisible());
    cboAddress_->lineEdit()->end(false);
    const BrowserHost::PopupMode mode = frame_.popupMode();
    popupItems_.at(0)->setChecked(mode == BrowserHost::PopupMode::On);
    popupItems_.at(1)->setChecked(mode == BrowserHost::PopupMode::Ask);
    popupItems_.at(2)->setChecked(mode == BrowserHost::PopupMode::Off);
    workofline_->setChecked(worksOffline());
    // The frame's view style follows the window that was activated last.
    if (frame_.frameMenus().mnuMaximizdMDI->isChecked())
        mnuFullScreenMDI_Click();
    else if (frame_.frameMenus().mnuMDI->isChecked())
        NormalStyle_Click();
    else if (frame_.frameMenus().mnuMicrosoft->isChecked())
        MicrosoftStyle_Click();
    else if (frame_.frameMenus().mnuMaximizd->isChecked())
        mnuFullScreen_Click();
    fitToFrame();
}

void frmBrowser::fitToFrame()
{
    QMdiSubWindow* sub = frame_.subWindow(this);
    if (sub && !(sub->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        const double dpi = platform::logicalDpi(frame_.frameWidget());
        const int height = platform::pixelsToTwips(frame_.frameWidget()->height(), dpi) - 3500;
        const int width = platform::pixelsToTwips(frame_.frameWidget()->width(), dpi) - 1300;
        sub->resize(std::max(0, platform::twipsToPixels(width, dpi)), std::max(0, platform::twipsToPixels(height, dpi)));
    }
}

void frmBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmBrowser::Form_Resize()
{
    QMdiSubWindow* sub = frame_.subWindow(this);
    if (sub && sub->isMinimized())
        return;
    const double dpi = platform::logicalDpi(frame_.frameWidget());
    const auto px = [dpi](int twips) { return platform::twipsToPixels(twips, dpi); };
    const int innerWidth = platform::pixelsToTwips(width(), dpi);
    const int innerHeight = platform::pixelsToTwips(height(), dpi);

    tbToolBar_->setGeometry(0, 0, width(), px(330));
    int x = 0;
    for (QToolButton* button : buttons_) {
        button->setGeometry(x, 0, px(330), px(330));
        x += px(345);
    }
    command2_->setGeometry(px(3840), 0, px(720), px(338));
    progressBar1_->setGeometry(px(3840), px(15), px(720), px(300));
    progressBar1_->lower();
    // A narrow window (its outer width) leaves the address box as wide as it was.
    const int windowWidth = platform::pixelsToTwips(sub ? sub->width() : width(), dpi);
    const int addressWidth = windowWidth > 6000 ? px(innerWidth - 5130) : cboAddress_->width();
    cboAddress_->setGeometry(px(4590), px(5), addressWidth, px(330) - px(10));
    command1_->setGeometry(px(innerWidth - 515), 0, px(435), px(320));
    picture1_->setGeometry(0, px(340), std::max(0, px(innerWidth - 25)), std::max(0, px(innerHeight - 340)));
    view_->setGeometry(0, 0, picture1_->width(), picture1_->height());
}

void frmBrowser::closeEvent(QCloseEvent* event)
{
    // A box of the page holds the engine's call into this window: the box ends first
    // (every page's box when the whole program closes, as one shown inside another
    // holds that one), and the window goes once the call has returned.
    if (page_->boxes().showing()) {
        event->ignore();
        closeWhenBoxesEnd_ = true;
        frameClosingWhenBoxesEnd_ = frameClosingWhenBoxesEnd_ || frame_.closingChildren();
        if (frame_.closingChildren())
            platform::PageDialogs::endEvery();
        else
            page_->boxes().endForGood();
        return;
    }
    // A web note is saved before its window goes; the save reads the page, so the
    // close waits for it and is done again once the note is on disk.
    if (webBrowserTag_ == QLatin1String("NOTE")) {
        webBrowserTag_.clear();
        if (platform::LocalFrames::shownUrl(*page_).isLocalFile()) {
            closeAfterSave_ = true;
            frameClosingAfterSave_ = frame_.closingChildren();
            event->ignore();
            saveLocalPage();
            return;
        }
        mnuFileSave_Click();
    }
    if (askToSaveNote_ && !noteAnswered_ && platform::LocalFrames::shownUrl(*page_).isLocalFile()) {
        // Whether anything was typed is in the page: the close waits for the
        // answer and is done again once the user has decided.
        event->ignore();
        const bool frameToo = frame_.closingChildren();
        QPointer<frmBrowser> self(this);
        platform::runInPage(*page_, 
            QStringLiteral("window.velmoraNoteSaved !== undefined && "
                           "document.documentElement.outerHTML !== window.velmoraNoteSaved"),
            QWebEngineScript::ApplicationWorld, [self, frameToo](const QVariant& changed) {
                if (self)
                    self->closeNote(changed.toBool(), frameToo);
            });
        return;
    }
    Module1::RemoveChildTab(frame_, handleText());
    event->accept();
}

void frmBrowser::Exit_Click()
{
    if (QMdiSubWindow* sub = frame_.subWindow(this))
        sub->close();
    else
        close();
}

// ---- Navigation commands ----

void frmBrowser::Navigate(const QString& address)
{
    const QUrl url = platform::NavigationRules::toUrl(address);
    if (!url.isValid()) {
        // What cannot be an address fails like a navigation that found nothing.
        showError(address);
        return;
    }
    if (const QString refusal = platform::NavigationRules::localRefusal(url); !refusal.isEmpty()) {
        showError(refusal);
        return;
    }
    page_->load(url);
}

QUrl frmBrowser::homePage() const
{
    return platform::NavigationRules::homePage(frame_.settings().value(kApp, kSection, QStringLiteral("HomePage")),
                                               platform::Folders::suitePath(QStringLiteral("Help/start.htm")));
}

void frmBrowser::GoHome()
{
    const QUrl home = homePage();
    if (!home.isValid()) {
        showError(frame_.settings().value(kApp, kSection, QStringLiteral("HomePage")));
        return;
    }
    page_->load(home);
}

void frmBrowser::setAddressTip(const QString& address)
{
    command2_->setToolTip(address);
}

void frmBrowser::tbToolBar_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Back")) {
        timTimer_->start();
        ownHistoryStep_ = true;
        platform::WebReturns::goBack(*page_);
    } else if (key == QLatin1String("Forward")) {
        timTimer_->start();
        ownHistoryStep_ = true;
        platform::WebReturns::goForward(*page_);
    } else if (key == QLatin1String("Refresh")) {
        timTimer_->start();
        ownHistoryStep_ = true;
        page_->triggerAction(QWebEnginePage::Reload);
    } else if (key == QLatin1String("Home")) {
        timTimer_->start();
        GoHome();
    } else if (key == QLatin1String("Search")) {
        tag_ = QStringLiteral("Browser");
        const bool pressed = searchButton_->isChecked();
        frame_.setSearchBandVisible(pressed);
        frame_.cbrCategory()->setVisible(pressed);
    } else if (key == QLatin1String("UP")) {
        tag_ = QStringLiteral("Browser");
        if (upButton_->isChecked())
            mnuFullScreen_Click();
        else
            NormalStyle_Click();
    } else if (key == QLatin1String("Stop")) {
        timTimer_->stop();
        page_->triggerAction(QWebEnginePage::Stop);
        setCaption(LocationName());
        updateTab(shell::ChildTabText::PictureStopped);
    }
}

void frmBrowser::timTimer_Timer()
{
    if (busy_)
        return;
    timTimer_->stop();
    setCaption(LocationName());
    updateTab(shell::ChildTabText::KeepPicture);
}

void frmBrowser::cboAddress_Click()
{
    if (addressUpdating_ || leavingAddress_)
        return;
    timTimer_->start();
    // The user goes where the box says: from here on it names the page again.
    cboAddress_->lineEdit()->setModified(false);
    Navigate(cboAddress_->currentText());
}

void frmBrowser::cboAddress_Enter()
{
    if (addressUpdating_)
        return;
    timTimer_->start();
    cboAddress_->lineEdit()->setModified(false);
    Navigate(cboAddress_->currentText());
}

bool frmBrowser::userIsTyping() const
{
    const QLineEdit* edit = cboAddress_->lineEdit();
    return edit->hasFocus() && edit->isModified();
}

void frmBrowser::cboAddress_OLEDragDrop(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    const bool onlyFiles = !urls.isEmpty() && std::all_of(urls.cbegin(), urls.cend(),
                                                          [](const QUrl& url) { return url.isLocalFile(); });
    if (data->hasText() && !onlyFiles) {
        const QString address = shell::NavigationRules::droppedAddress(data->text());
        if (address.isEmpty())
            return;
        cboAddress_->addItem(address);
        cboAddress_->setEditText(address);
        Navigate(address);
        return;
    }
    for (const QUrl& url : urls) {
        const QFileInfo file(url.toLocalFile());
        if (!url.isLocalFile() || file.isDir())
            continue;
        if (file.fileName().endsWith(QLatin1String(".url"), Qt::CaseInsensitive)) {
            command2_->setToolTip(file.filePath());
            Module1::OpenInternetShortcut(file.filePath(), frame_, this);
            break;
        }
    }
}

void frmBrowser::Command2_MouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        cboAddress_->setFocus();
        cboAddress_->setEditText(QStringLiteral("http://www."));
        cboAddress_->lineEdit()->setSelection(0, 1);
        cboAddress_->lineEdit()->setCursorPosition(11);
        Module1::ShowStatus(frame_,
                            QStringLiteral("Left Click to View Smart Scan , Right Click to get text:  http://www."));
    } else if (button == Qt::LeftButton) {
        cboAddress_->setEditText(command2_->toolTip());
    }
    cboAddress_->setFocus();
}

void frmBrowser::Command1_MouseDown(Qt::MouseButton button)
{
    timTimer_->start();
    if (button == Qt::RightButton) {
        QGuiApplication::clipboard()->setText(windowTitle());
        Module1::ShowStatus(frame_, QStringLiteral("Clipboard Get Caption"));
        return;
    }
    startingAddress_ = cboAddress_->currentText();
    Navigate(startingAddress_);
}

bool frmBrowser::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn && watched == command1_)
        frame_.tbrSearch()->setFocusFlag(QStringLiteral("FOCUS"));
    else if (type == QEvent::FocusIn && view_ && watched == view_->focusProxy())
        frame_.tbrSearch()->setFocusFlag(QString());
    if (type == QEvent::MouseButtonPress && (watched == command1_ || watched == command2_)) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (watched == command1_)
            Command1_MouseDown(button);
        else
            Command2_MouseDown(button);
        return true;
    }
    if (type == QEvent::KeyPress && cboAddress_->completer() && watched == cboAddress_->completer()->popup()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cboAddress_->completer()->popup()->hide();
            cboAddress_Enter();
            return true;
        }
    }
    if (watched == cboAddress_->lineEdit() || watched == cboAddress_) {
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                cboAddress_Enter();
                return true;
            }
        } else if (type == QEvent::FocusOut) {
            // Leaving the box goes nowhere. As it loses the keyboard (the combo box, or
            // its text, which the combo box hands the event on to directly) the combo box
            // activates the page of its list that the text equals (the page a redirect
            // led to, shown there, or an address typed and left without Enter); that
            // activation comes within this event, before the flag is cleared.
            leavingAddress_ = true;
            QTimer::singleShot(0, this, [this] { leavingAddress_ = false; });
        } else if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasText() || drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (type == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            cboAddress_OLEDragDrop(drop->mimeData());
            drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Menu commands ----

void frmBrowser::mnuUseDownloader_Click()
{
    // The item has already flipped its own check mark.
    frame_.settings().setBool(kApp, kSection, QStringLiteral("USEDownloader"), mnuUseDownloader_->isChecked());
}

// ---- Popup mode, smart scan, connection ----

void frmBrowser::mnuViewON_Click()
{
    frame_.setPopupMode(BrowserHost::PopupMode::On);
    for (int i = 0; i < 3; ++i)
        popupItems_.at(i)->setChecked(i == 0);
}

void frmBrowser::mnuViewASK_Click()
{
    frame_.setPopupMode(BrowserHost::PopupMode::Ask);
    for (int i = 0; i < 3; ++i)
        popupItems_.at(i)->setChecked(i == 1);
}

void frmBrowser::mnuViewOFF_Click()
{
    frame_.setPopupMode(BrowserHost::PopupMode::Off);
    for (int i = 0; i < 3; ++i)
        popupItems_.at(i)->setChecked(i == 2);
}

void frmBrowser::mnuViewScan_Click()
{
    frame_.setStatusTag(frame_.statusText());
    frame_.playAssistant(QStringLiteral("DoMagic1"));
}

void frmBrowser::statusBar_Click()
{
    QAction* lock = frame_.StatusStop();
    lock->setChecked(!lock->isChecked());
    statusBarItem_->setChecked(lock->isChecked());
}

void frmBrowser::workofline_Click()
{
    if (pageWorksOffline() && !frame_.worksOffline()) {
        // This window alone works offline (a web note): the user connects it,
        // and only it; the rest of the suite is online already.
        const platform::MsgAnswer answer =
            platform::showMessage(this, QStringLiteral("Connecting to Web!"), QStringLiteral("Connect to Web ?"),
                                  platform::MsgButtons::OkCancel, platform::MsgIcon::Question);
        if (answer == platform::MsgAnswer::Ok) {
            pageOffline_->setOffline(false);
            tbToolBar_ButtonClick(QStringLiteral("Refresh"));
        }
        workofline_->setChecked(worksOffline());
        return;
    }
    Module1::ToggleConnection(frame_);
    // The window's own switch follows the connection the user chose here.
    if (pageOffline_)
        pageOffline_->setOffline(frame_.worksOffline());
    workofline_->setChecked(worksOffline());
}

bool frmBrowser::worksOffline() const
{
    return frame_.worksOffline() || pageWorksOffline();
}

void frmBrowser::workOfflineAlone()
{
    if (!pageOffline_) {
        pageOffline_ = new platform::PageOfflineInterceptor(page_);
        page_->setUrlRequestInterceptor(pageOffline_);
    }
    pageOffline_->setOffline(true);
    workofline_->setChecked(true);
}

void frmBrowser::setStatusIcon(int number)
{
    statusIconNumber_ = number;
    statusIcon_ = shell::BrowserPictures::statusIcon(number);
    setWindowIcon(statusIcon_);
}

void frmBrowser::showOpening(const QUrl& shown)
{
    const QString address = shown.toString(QUrl::FullyEncoded);
    if (address.isEmpty() || address == QLatin1String("about:blank"))
        return;
    // The status text of a load is the address it opens, as a hovered link's is; the
    // scan puts only a web address into the line, and another address (a page on disk)
    // takes the place of the one of the page left just the same, so that Back or a
    // typed address never leaves the line naming where the window no longer is.
    StatusTextChange(address);
    if (!frame_.StatusStop()->isChecked() && address != frame_.statusTag() && frame_.statusText() != address)
        frame_.setStatusText(address);
}

void frmBrowser::StatusTextChange(const QString& text)
{
    const shell::StatusScan::Result r =
        shell::StatusScan::classify(text, frame_.statusTag(), frame_.StatusStop()->isChecked());
    if (r.ignored)
        return;
    if (r.plain) {
        frame_.setStatusText(text);
        return;
    }
    if (r.webAddress) {
        frame_.setStatusText(text);
        frame_.setStatusPicture(shell::BrowserPictures::status(2), QStringLiteral("ImageList2(2)"));
        frame_.sbStatusBar()->setToolTip(QStringLiteral("URL Scan: ") + text);
    }
    setCaption(text.isEmpty() ? LocationName() : text);
    using shell::StatusScan::Kind;
    if (r.kind == Kind::Other) {
        setStatusIcon(1);
        return;
    }
    if (r.kind == Kind::Mail) {
        Module1::AgentPleased(frame_, r.announcement);
    } else if (!r.announcement.isEmpty() && r.name != picture1Tag_) {
        Module1::AgentPleased(frame_, r.announcement);
        picture1Tag_ = r.name;
    }
    setStatusIcon(r.picture);
    frame_.setStatusPicture(shell::BrowserPictures::status(r.picture), QStringLiteral("ImageList2(%1)").arg(r.picture));
    if (r.setsAddressTip)
        command2_->setToolTip(text);
    if (r.kind == Kind::Mail)
        frame_.setStatusText(text);
}

// ---- Page commands, text size, help ----

bool frmBrowser::ExecWB(int command, int input)
{
    switch (command) {
    case 3: // save in place: a page on disk
        if (!platform::LocalFrames::shownUrl(*page_).isLocalFile())
            return false;
        saveLocalPage();
        return true;
    case 4: { // save as
        // A cancelled dialog is nothing to report.
        platform::WebPageCommands::saveAs(*page_, this, Module1::UrlToTitle(windowTitle()).trimmed());
        return true;
    }
    case 7: { // print preview
        QPrinter printer;
        platform::WebPageCommands::printPreview(*view_, printer, this);
        return true;
    }
    case 12:
        page_->triggerAction(QWebEnginePage::Copy);
        return true;
    case 13:
        page_->triggerAction(QWebEnginePage::Paste);
        return true;
    case 19:
        return platform::WebPageCommands::setTextSize(*view_, input);
    default:
        return false;
    }
}

void frmBrowser::setTextSize(int level, const char* context)
{
    zoomLevel_ = level;
    const bool done = ExecWB(19, level);
    for (int i = 0; i < sizeItems_.size(); ++i)
        sizeItems_.at(i)->setChecked(i == level);
    if (!done && context)
        Module1::ShowError(frame_, QStringLiteral("The text size cannot be changed."), QString::fromLatin1(context));
}

void frmBrowser::Largest_Click()
{
    setTextSize(4, nullptr);
}

void frmBrowser::Larger_Click()
{
    setTextSize(3, "Velmora : Larger v1.04 Vantix");
}

void frmBrowser::Medium_Click()
{
    setTextSize(2, "Velmora : Medium v1.04 Vantix");
}

void frmBrowser::Smaller_Click()
{
    setTextSize(1, "Velmora : Smaller v1.04 Vantix");
}

void frmBrowser::Smallest_Click()
{
    setTextSize(0, nullptr);
}

void frmBrowser::WebHelp_Click()
{
    // The web view's manual is the suite's own help page.
    const QString page = platform::Folders::suitePath(QStringLiteral("Help/Orbisk/index.htm"));
    if (!QFileInfo(page).isFile()) {
        platform::showMessage(this, QStringLiteral(" : Help v1.04"),
                              QStringLiteral("The help page %1 was not found.").arg(page), platform::MsgButtons::Ok,
                              platform::MsgIcon::Information);
        return;
    }
    Module1::OpenBrowserWindow(frame_, page, shell::ChildTabText::PictureLinks);
}

void frmBrowser::Webupdat_Click()
{
    // The web view is the toolkit's: its updates come with the system's packages.
    Navigate(QStringLiteral("https://doc.qt.io/qt-6/qtwebengine-index.html"));
}

void frmBrowser::IEsettings_Click()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("InternetOptions"));
    dialog.setWindowTitle(QStringLiteral("Internet Options"));
    auto* form = new QFormLayout(&dialog);
    auto* noProxy = new QRadioButton(QStringLiteral("&No proxy"), &dialog);
    noProxy->setObjectName(QStringLiteral("NoProxy"));
    auto* systemProxy = new QRadioButton(QStringLiteral("Use the &system's proxy"), &dialog);
    systemProxy->setObjectName(QStringLiteral("SystemProxy"));
    auto* manualProxy = new QRadioButton(QStringLiteral("&Manual proxy"), &dialog);
    manualProxy->setObjectName(QStringLiteral("ManualProxy"));
    auto* host = new QLineEdit(&dialog);
    host->setObjectName(QStringLiteral("ProxyHost"));
    auto* port = new QSpinBox(&dialog);
    port->setObjectName(QStringLiteral("ProxyPort"));
    port->setRange(1, 65535);
    auto* offline = new QCheckBox(QStringLiteral("Work &offline"), &dialog);
    offline->setObjectName(QStringLiteral("WorkOffline"));
    auto* cache = new QCheckBox(QStringLiteral("Clear the &cache"), &dialog);
    cache->setObjectName(QStringLiteral("ClearCache"));
    auto* cookies = new QCheckBox(QStringLiteral("Clear the coo&kies"), &dialog);
    cookies->setObjectName(QStringLiteral("ClearCookies"));
    form->addRow(noProxy);
    form->addRow(systemProxy);
    form->addRow(manualProxy);
    form->addRow(QStringLiteral("&Host:"), host);
    form->addRow(QStringLiteral("&Port:"), port);
    form->addRow(offline);
    form->addRow(cache);
    form->addRow(cookies);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    platform::SettingsStore& store = frame_.settings();
    const QString mode = store.value(kApp, kSection, QStringLiteral("ProxyMode"), QStringLiteral("system"));
    (mode == QLatin1String("none") ? noProxy : mode == QLatin1String("manual") ? manualProxy : systemProxy)
        ->setChecked(true);
    host->setText(store.value(kApp, kSection, QStringLiteral("ProxyHost")));
    port->setValue(store.value(kApp, kSection, QStringLiteral("ProxyPort"), QStringLiteral("8080")).toInt());
    offline->setChecked(frame_.worksOffline());
    // As wide as its controls need, and as its title needs for the window manager to draw it whole.
    dialog.adjustSize();
    platform::fitTitle(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const QString chosen = noProxy->isChecked() ? QStringLiteral("none")
                           : manualProxy->isChecked() ? QStringLiteral("manual")
                                                      : QStringLiteral("system");
    store.setValue(kApp, kSection, QStringLiteral("ProxyMode"), chosen);
    store.setValue(kApp, kSection, QStringLiteral("ProxyHost"), host->text().trimmed());
    store.setValue(kApp, kSection, QStringLiteral("ProxyPort"), QString::number(port->value()));
    shell::applyProxySettings(store);
    if (offline->isChecked() != frame_.worksOffline())
        frame_.setWorkOffline(offline->isChecked());
    // The next page goes the way chosen, in every window of the profile; OK returns
    // once it does. An engine that asks nothing for a minute is said to.
    if (!platform::EngineProxy::takeUp(*page_->profile()))
        platform::showMessage(this, QStringLiteral("Internet Options"),
                              QStringLiteral("The connection settings are saved, but the pages asked for next may "
                                             "still go the way chosen before."),
                              platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    if (cache->isChecked())
        page_->profile()->clearHttpCache();
    if (cookies->isChecked())
        page_->profile()->cookieStore()->deleteAllCookies();
}

void frmBrowser::startMyTool(QAction* item, const QStringList& arguments)
{
    const platform::LaunchResult started =
        frame_.launcher().startCommandLine(item->property("tag").toString(), arguments);
    if (started)
        return;
    Module1::ShowError(frame_, started.error,
                       QStringLiteral("   Locate Your Application from quarn setup : Quarn call Tools !!!"));
    frame_.showOptions();
}

void frmBrowser::mnuToolsMy7_Click()
{
    // The page's address goes whole, as one argument after the user's command line.
    startMyTool(mnuToolsMy7_, {LocationURL()});
}

void frmBrowser::mnuToolsMy8_Click()
{
    startMyTool(mnuToolsMy8_, {});
}

void frmBrowser::mnuPlugs_Click()
{
    platform::SettingsStore& store = frame_.settings();
    store.setValue(kApp, kSection, QStringLiteral("LocationName"), LocationName());
    store.setValue(kApp, kSection, QStringLiteral("LocationURL"), LocationURL());
    store.setValue(kApp, kSection, QStringLiteral("CommandLineURL"), cboAddress_->currentText());
    store.setValue(kApp, kSection, QStringLiteral("ScanLineURL"), frame_.statusText());
    platform::popupMenuAt(frame_.frameMenus().mnuPlugs, QCursor::pos());
}

void frmBrowser::state(bool normal, bool explorer, bool fullScreen, bool fullScreenMDI)
{
    const bool flags[] = {normal, explorer, fullScreen, fullScreenMDI};
    for (int i = 0; i < 4; ++i) {
        viewStyles_.at(i)->setChecked(flags[i]);
        windowStyles_.at(i)->setChecked(flags[i]);
    }
}

void frmBrowser::setSearchPressed(bool pressed)
{
    searchButton_->setChecked(pressed);
}

void frmBrowser::NormalStyle_Click()
{
    frame_.runMenuCommand(BrowserHost::MenuCommand::MDI);
}

void frmBrowser::MicrosoftStyle_Click()
{
    frame_.runMenuCommand(BrowserHost::MenuCommand::Microsoft);
}

void frmBrowser::mnuFullScreen_Click()
{
    frame_.runMenuCommand(BrowserHost::MenuCommand::Maximizd);
}

void frmBrowser::mnuFullScreenMDI_Click()
{
    frame_.runMenuCommand(BrowserHost::MenuCommand::MaximizdMDI);
}

void frmBrowser::FullScreen_Click()
{
    // The item has already flipped its own check mark.
    if (fullScreen_->isChecked())
        mnuFullScreen_Click();
    else
        NormalStyle_Click();
}

void frmBrowser::mnuStandartBar_Click()
{
    QWidget* bar = frame_.cbrBrowser();
    bar->setVisible(bar->isHidden());
    mnuStandartBar_->setChecked(!bar->isHidden());
}

void frmBrowser::mnuSearchBar_Click()
{
    frame_.setSearchBandVisible(!frame_.searchBandVisible());
    mnuSearchBar_->setChecked(frame_.searchBandVisible());
    searchButton_->setChecked(frame_.searchBandVisible());
}

void frmBrowser::WindowsBar_Click()
{
    QWidget* bar = frame_.cbrCategory();
    bar->setVisible(bar->isHidden());
    windowsBar_->setChecked(!bar->isHidden());
}

void frmBrowser::mnuCalc_Click()
{
    // The calculator panel, without owner.
    frame_.showCalculator(nullptr);
}

void frmBrowser::mnuTabsBar_Click()
{
    frame_.runMenuCommand(BrowserHost::MenuCommand::TabsBar);
}

void frmBrowser::mnuViewProgress_Click()
{
    frame_.frameMenus().mnuViewProgress->setChecked(!frame_.frameMenus().mnuViewProgress->isChecked());
}

void frmBrowser::mnuFileNewEx_Click()
{
    Module1::OpenBrowserWindow(frame_, QStringLiteral("Home Page"), shell::ChildTabText::PictureNewBrowser);
}

void frmBrowser::ffind_Click()
{
    platform::WebPageCommands::find(*page_, this, QStringLiteral("Find"));
}

void frmBrowser::mnuWindowArrangeIcons_Click()
{
    if (QMdiSubWindow* sub = frame_.subWindow(this))
        sub->showMaximized();
}

void frmBrowser::mnuWindowNext_Click()
{
    if (QMdiSubWindow* sub = frame_.subWindow(this))
        sub->showMinimized();
}

void frmBrowser::mnuHelp_Click()
{
    platform::popupMenuAt(frame_.frameMenus().mnuHelp, QCursor::pos());
}

// ---- Events of the web view ----

QWebEnginePage* frmBrowser::page() const
{
    return page_;
}

QString frmBrowser::LocationName() const
{
    const QString title = platform::LocalFrames::shownTitle(*page_);
    return title.isEmpty() ? platform::LocalFrames::shownUrl(*page_).toString() : title;
}

QString frmBrowser::LocationURL() const
{
    return platform::LocalFrames::shownUrl(*page_).toString(QUrl::FullyEncoded);
}

void frmBrowser::userInput()
{
    lastUserInput_.start();
    inputForNavigation_ = true;
    inputForPopup_ = true;
    inputForPrint_ = true;
}

bool frmBrowser::takeUserAction(bool& pending)
{
    const bool fresh = pending && lastUserInput_.isValid() && lastUserInput_.elapsed() < kUserActionMs;
    pending = false;
    return fresh;
}

bool frmBrowser::takeNavigationAction(bool backForwardOrReload)
{
    if (backForwardOrReload && ownHistoryStep_) {
        ownHistoryStep_ = false;
        return true;
    }
    return takeUserAction(inputForNavigation_);
}

bool frmBrowser::BeforeNavigate2(const QUrl& url, bool userStarted)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    const shell::NavigationRules::BeforeNavigate decision =
        shell::NavigationRules::beforeNavigate(address, passState_, mnuUseDownloader_->isChecked());
    passState_ = decision.passState;
    if (decision.intercept && !userStarted) {
        // A page going to a download on its own starts nothing.
        focusThisWindow();
        return true;
    }
    if (decision.intercept) {
        frame_.setStatusPicture(shell::BrowserPictures::status(3), QStringLiteral("ImageList2(3)"));
        frame_.settings().setValue(kApp, kSection, QStringLiteral("DownloadLocation"), address);
        frame_.settings().setValue(kApp, kSection, QStringLiteral("DownloadCommand"), QStringLiteral("DOWNPAGE"));
        // The address goes whole as the one argument; a start that fails is not reported.
        (void)frame_.launcher().start(QStringLiteral("Downloader"), {address});
        focusThisWindow();
        return true;
    }
    if (decision.updateCaption)
        setCaption(LocationName());
    lastNavigation_ = url;
    lastNavigationByUser_ = userStarted;
    return false;
}

void frmBrowser::DownloadRequested(QWebEngineDownloadRequest* download)
{
    // Saving the page itself is started and placed by the suite's own commands.
    if (!download || download->isSavePageDownload() || download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    const QString context = QStringLiteral("Velmora : Download !!!");
    // A local file is offered from the address of the suite's scheme it was
    // served at: the user is told of, and asked about, the file's own.
    const QUrl from = platform::LocalFrames::shownAddress(download->url());
    const QString address = from.toString();
    const bool byUser = from == platform::LocalFrames::shownAddress(lastNavigation_)
                            ? lastNavigationByUser_
                            : lastUserInput_.isValid() && lastUserInput_.elapsed() < kUserActionMs;
    if (!byUser) {
        download->cancel();
        Module1::ShowError(frame_, QStringLiteral("The page asked to download %1 on its own; nothing was saved.").arg(address),
                           context);
        return;
    }
    // The download folder may be on a mount that no longer answers: it is asked about off
    // this window's thread first, and when no answer comes the file is offered at home.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!folder.isEmpty() && !platform::FileAnswer::within(folder)) {
        const QString home = platform::Folders::dialogFolder(QString());
        Module1::ShowError(frame_,
                           QStringLiteral("The download folder %1 does not answer: its file system (a network or other "
                                          "mounted drive) gave no answer within %2 seconds, so the file is offered in %3 "
                                          "instead.")
                               .arg(QDir::toNativeSeparators(folder))
                               .arg(platform::FileAnswer::kBound.count() / 1000)
                               .arg(QDir::toNativeSeparators(home)),
                           context);
        folder = home;
    }
    folder = platform::Folders::dialogFolder(folder);
    // The server names the file, never the place: only the last part of its name, made
    // one visible file name, is offered, and always in the download folder.
    const QString suggested = QDir(folder).filePath(
        platform::OutsideName::suggestedFileName(download->suggestedFileName(), QStringLiteral("download")));
    const QString chosen = choosePath_ ? choosePath_(this, suggested)
                                       : platform::DialogStart::saveFileName(this, QStringLiteral("Save File"), suggested);
    if (chosen.isEmpty()) {
        download->cancel();
        Module1::ShowStatus(frame_, QStringLiteral("Download of %1 cancelled.").arg(address));
        return;
    }
    // The place chosen is asked about off this window's thread before anything touches it.
    if (!platform::FileAnswer::within(chosen)) {
        download->cancel();
        Module1::ShowError(frame_, platform::FileAnswer::noAnswerText(chosen), context);
        return;
    }
    // The file as it stood when the user chose the name: only that is replaced, so that a
    // change another program makes there meanwhile is kept and said.
    const platform::FileIdentity asChosen = platform::FileIdentity::ofOrAbsent(chosen);
    // The web view writes the file beside the name and renames it over what is there: a
    // pipe, device or socket (or one behind a link) would be replaced, a folder waited on.
    if (QString bad; !platform::TextFile::isRegularFileOrMissing(chosen, &bad)) {
        download->cancel();
        Module1::ShowError(frame_, bad, context);
        return;
    }
    // The engine writes into a folder of the writer's beside the chosen name, and what it
    // wrote takes the user's name, whole, only once the engine said it finished well.
    auto saving = std::make_shared<platform::FileWriter::EngineSave>(
        platform::FileWriter::UsersName(chosen, asChosen), platform::FileWriter::EngineSave::Staging::BesideUsersFile);
    if (!saving->started()) {
        download->cancel();
        Module1::ShowError(frame_, saving->started().message(), context);
        return;
    }
    const QFileInfo target(saving->enginePath());
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    QPointer<frmBrowser> self(this);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [self, download, context, saving, chosen] {
        if (!self || !download->isFinished())
            return;
        const QString path = QDir::toNativeSeparators(chosen);
        if (download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
            if (const platform::WriteResult written = saving->commit(); written)
                Module1::ShowStatus(self->frame_, QStringLiteral("Saved %1").arg(path));
            else
                Module1::ShowError(self->frame_, written.message(), context);
        } else {
            saving->discard();
            if (download->state() == QWebEngineDownloadRequest::DownloadInterrupted)
                Module1::ShowError(self->frame_, download->interruptReasonString(), context);
        }
    });
    download->accept();
    frame_.setStatusPicture(shell::BrowserPictures::status(3), QStringLiteral("ImageList2(3)"));
}

void frmBrowser::NavigateComplete2(const QUrl& url)
{
    const QString address = Module1::UrlToLocalPath(LocationURL());
    if (address == cboAddress_->currentText())
        return;
    setCaption(LocationName());
    updateTab(shell::ChildTabText::KeepPicture);
    const QString event = url.toString(QUrl::FullyEncoded);
    if (!event.isEmpty() && event != QLatin1String("about:blank")) {
        addressUpdating_ = true;
        // The list takes the page's address; what the user is typing in the box stays
        // as it is, so that Enter goes where typed and not where the page went meanwhile.
        QLineEdit* edit = cboAddress_->lineEdit();
        const bool typing = userIsTyping();
        const QString typed = edit->text();
        const int cursor = edit->cursorPosition();
        const int selectionStart = edit->selectionStart();
        const int selectionLength = edit->selectedText().size();
        const int index = cboAddress_->findText(address, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            cboAddress_->removeItem(index);
        cboAddress_->insertItem(0, address);
        if (!typing) {
            cboAddress_->setEditText(address);
        } else if (edit->text() != typed) {
            edit->setText(typed);
            if (selectionStart >= 0)
                edit->setSelection(selectionStart, selectionLength);
            else
                edit->setCursorPosition(cursor);
            edit->setModified(true);
        }
    }
    addressUpdating_ = false;
    Form_Resize();
}

void frmBrowser::DocumentComplete(const QUrl& url)
{
    setCaption(LocationName());
    updateTab(shell::ChildTabText::KeepPicture);
    // A blank page (one a refused first page's reason is drawn on) leaves the
    // address box as it is, as its arrival does.
    const QString address = url.toString(QUrl::FullyEncoded);
    if (!address.isEmpty() && address != QLatin1String("about:blank") && !userIsTyping())
        cboAddress_->setEditText(Module1::UrlToLocalPath(address));
}

void frmBrowser::DownloadComplete()
{
    setCaption(LocationName());
    Form_Resize();
    updateTab(shell::ChildTabText::KeepPicture);
}

void frmBrowser::NavigateError(const QUrl& url, int, bool aborted)
{
    silent_ = true;
    if (!stoppedWhy_.isEmpty()) {
        showError(stoppedWhy_);
        return;
    }
    if (aborted)
        return;
    showError(url.toString(QUrl::FullyEncoded));
}

void frmBrowser::showError(const QString& text)
{
    frame_.setStatusPicture(shell::BrowserPictures::status(8), QStringLiteral("ImageList2(8)"));
    frame_.setStatusText(text);
}

QWebEnginePage* frmBrowser::NewWindow2()
{
    // One popup per user action, whatever the popup mode: a page's further
    // window requests are dropped without a word.
    if (!takeUserAction(inputForPopup_))
        return nullptr;
    const QString caption = windowTitle();
    switch (frame_.popupMode()) {
    case BrowserHost::PopupMode::Off:
        frame_.playAssistant(QStringLiteral("DoMagic2"));
        Module1::ShowStatus(frame_, QStringLiteral("Kill popup window ") + caption);
        focusThisWindow();
        return nullptr;
    case BrowserHost::PopupMode::Ask: {
        frame_.playAssistant(QStringLiteral("Greet"));
        Module1::ShowStatus(frame_, QStringLiteral("Popup window ") + caption + QStringLiteral(" ? "));
        const platform::MsgAnswer answer =
            platform::showMessage(this, LocationURL(), QStringLiteral("Open a New Popup from : ") + caption.left(60) +
                                                           QStringLiteral("?"),
                                  platform::MsgButtons::YesNo, platform::MsgIcon::Question);
        if (answer != platform::MsgAnswer::Yes) {
            focusThisWindow();
            return nullptr;
        }
        break;
    }
    case BrowserHost::PopupMode::On:
        break;
    }
    shell::ChildFactory* factory = frame_.childFactory();
    auto* popup = factory ? dynamic_cast<frmBrowser*>(factory->createBrowser(frame_)) : nullptr;
    if (!popup)
        return nullptr;
    Module1::AddChildTab(frame_, QStringLiteral("POPUP ") + caption, frame_.handleText(popup),
                         shell::ChildTabText::PicturePopup);
    popup->setWindowTitle(QStringLiteral("New Popup Window"));
    popup->setTag(QStringLiteral("Popup"));
    // A window opened from one that works offline on its own (a web note)
    // works offline too: following the note's link asks the web for nothing.
    if (pageWorksOffline())
        popup->workOfflineAlone();
    frame_.showChild(popup);
    focusThisWindow();
    return popup->page();
}

void frmBrowser::ProgressChange(qint64 progress, qint64 progressMax)
{
    if (!mnuViewProgress_->isChecked())
        return;
    if (progressMax > 0 && progressMax <= INT_MAX)
        progressBar1_->setMaximum(static_cast<int>(progressMax));
    if (progress >= progressBar1_->minimum() && progress <= progressBar1_->maximum())
        progressBar1_->setValue(static_cast<int>(progress));
    if (progress > 1)
        command2_->hide();
    const bool complete = progressBar1_->maximum() == progressBar1_->value();
    setLight(platform::NavigationRules::progressLight(progress, frame_.worksOffline(), complete));
    if (complete)
        command2_->show();
    progressBar1_->update();
}

// ---- Helpers ----

void frmBrowser::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void frmBrowser::updateTab(int picture)
{
    Module1::UpdateChildTab(frame_, windowTitle(), handleText(), picture);
}

QString frmBrowser::handleText() const
{
    return frame_.handleText(this);
}

void frmBrowser::focusThisWindow()
{
    if (QMdiSubWindow* sub = frame_.subWindow(this); sub && sub->isVisible())
        frame_.mdiArea()->setActiveSubWindow(sub);
}

void frmBrowser::setLight(const QColor& colour)
{
    light_ = colour;
    command1_->setStyleSheet(lightStyle(colour));
}
