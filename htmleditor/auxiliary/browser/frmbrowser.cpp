// Lumbrae's browser window: loading and placement, layout, the address box and
// its history, navigation, the load light, status texts, text size, full
// screen, offline working and the web view's notifications.
#include "htmleditor/auxiliary/browser/frmbrowser.h"

#include "htmleditor/auxiliary/browser/browserrules.h"
#include "htmleditor/auxiliary/browser/previewpage.h"

#include "platform/core/detachedstart.h"
#include "platform/core/folders.h"
#include "platform/gui/desktopopen.h"
#include "platform/webview/localdocuments.h"
#include "platform/webview/localframes.h"
#include "platform/webview/navigationrules.h"
#include "platform/webview/webreturns.h"
#include "platform/webview/offlineinterceptor.h"
#include "platform/webview/pagecommands.h"
#include "platform/webview/webprofile.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/filedialogs.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"
#include "platform/widgets/webviewhost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QNetworkInformation>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <utility>

namespace htmleditor {

namespace {

const QString kApp = QStringLiteral("Quarn Web Edit");
const QString kSection = QStringLiteral("Settings");

// How long whenLoaded waits for a page.
constexpr int kLoadWaitMs = 30000;

// The window's places, in twips. The toolbar's children are placed from its
// left edge; the page frame from the top of the area below the menu bar.
constexpr int kToolBarHeight = 360;
constexpr int kStatusBarHeight = 300;
constexpr int kButtonCell = 384;      // ten buttons end at the Address button
constexpr int kAddressButtonLeft = 3840;
constexpr int kAddressButtonWidth = 720;
constexpr int kProgressWidth = 680;
constexpr int kProgressTop = 30;
constexpr int kProgressHeight = 300;
constexpr int kAddressLeft = 4590;
constexpr int kAddressStartWidth = 870; // as wide as the layout makes it in the narrowest window it widens
constexpr int kAddressWideFrom = 6000;  // a window this wide or narrower keeps the box's width
constexpr int kAddressMargin = 5130;
constexpr int kLightWidth = 400;
constexpr int kLightFromRight = 515;
constexpr int kPageFrameRightGap = 20;
constexpr int kPageFrameBelow = 670; // the toolbar, the status bar and a small gap
constexpr int kStatusPanelRightGap = 200;
constexpr int kClockPanelPadding = 120;
constexpr int kNudge = 100;

QWebEngineProfile* sharedProfile()
{
    // One profile for every browser window of Lumbrae, made safe before its first page.
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile(qApp);
        platform::secureProfile(*p);
        return p;
    }();
    return profile;
}

bool defaultIsOnline()
{
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    // Without a way to ask, the machine is taken to be online.
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

platform::LaunchResult defaultStart(const QString& program, const QStringList& arguments)
{
    if (platform::startDetachedClean(program, arguments))
        return {true, {}};
    return platform::launchFailed(QStringLiteral("%1 could not be started.").arg(program));
}

// The pictures of the window icon and of the status panel, by position.
QIcon picture(int number)
{
    static const QStyle::StandardPixmap pixmaps[] = {
        QStyle::SP_FileIcon,          QStyle::SP_DriveNetIcon,         QStyle::SP_DriveFDIcon,
        QStyle::SP_MediaPlay,         QStyle::SP_FileDialogDetailedView, QStyle::SP_DirIcon,
        QStyle::SP_DialogApplyButton, QStyle::SP_MessageBoxCritical,
    };
    if (number < 1 || number > 8)
        return QIcon();
    return QApplication::style()->standardIcon(pixmaps[number - 1]);
}

} // namespace

frmBrowser::frmBrowser(BrowserEnvironment environment, QWidget* owner)
    // A tool window stays out of the desktop's task bar, keeping its title and buttons.
    : QMainWindow(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                             Qt::WindowCloseButtonHint),
      env_(std::move(environment))
{
    setObjectName(QStringLiteral("frmBrowser"));
    // Its page comes up after it is shown: readied for it, the window keeps the
    // native window the window manager placed.
    platform::holdWebViews(this);
    if (env_.suiteRoot.isEmpty())
        env_.suiteRoot = platform::Folders::suiteRoot();
    if (!env_.dialogs)
        env_.dialogs = std::make_shared<platform::QtFileDialogs>();
    if (!env_.start)
        env_.start = defaultStart;
    if (!env_.openUrl)
        env_.openUrl = [](const QString& address) { return platform::openWithDesktop(address); };
    if (!env_.isOnline)
        env_.isOnline = defaultIsOnline;
    if (!env_.findProgram)
        env_.findProgram = [](const QString& name) { return QStandardPaths::findExecutable(name); };
    if (!env_.profile)
        env_.profile = sharedProfile();

    // Closing a browser window never ends the program that opened it.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The page frame is placed by Form_Resize, not by the window's own layout.
    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    view_ = new QWebEngineView(picture1_);
    view_->setObjectName(QStringLiteral("brwWebBrowser"));
    page_ = new PreviewPage(env_.profile, *this);
    interceptor_ = std::make_unique<platform::OfflineInterceptor>();
    page_->setUrlRequestInterceptor(interceptor_.get());
    view_->setPage(page_);

    loadTimeout_ = new QTimer(this);
    loadTimeout_->setSingleShot(true);
    connect(loadTimeout_, &QTimer::timeout, this, [this] { finishLoadWaits(false); });

    buildToolbar();
    buildMenus();
    buildStatusBar();
    wireView();
    setLight(QColor(255, 0, 0));
}

frmBrowser::~frmBrowser()
{
    going_ = true;
    finishLoadWaits(false);
    // The page goes before the interceptor it uses.
    view_->setPage(nullptr);
    delete page_;
}

int frmBrowser::twips(int px) const
{
    return platform::pixelsToTwips(px, platform::logicalDpi(this));
}

int frmBrowser::pixels(int tw) const
{
    return platform::twipsToPixels(tw, platform::logicalDpi(this));
}

QString frmBrowser::suitePath(const QString& relative) const
{
    return platform::Folders::suitePathIn(env_.suiteRoot, relative);
}

void frmBrowser::report(const QString& title, const QString& text)
{
    platform::showMessage(this, title, text, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

// ---- Building ----

void frmBrowser::buildToolbar()
{
    tbToolBar_ = addToolBar(QStringLiteral("Navigation"));
    tbToolBar_->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar_->setMovable(false);
    struct Button {
        const char* key;
        QStyle::StandardPixmap icon;
        const char* tip;
    };
    const Button buttons[] = {
        {"Back", QStyle::SP_ArrowBack, ""},
        {"Forward", QStyle::SP_ArrowForward, ""},
        {"Stop", QStyle::SP_BrowserStop, ""},
        {"Refresh", QStyle::SP_BrowserReload, ""},
        {"Home", QStyle::SP_DirHomeIcon, ""},
        {"Search", QStyle::SP_FileDialogContentsView, ""},
        {"Myfavorites", QStyle::SP_DirLinkIcon, "Open my favorites "},
        {"Favorites", QStyle::SP_DirOpenIcon, "Open Microoft Explorer Favorites"},
        {"Ie", QStyle::SP_DesktopIcon, "Send this page to Microsoft Internet Explore"},
        {"UP", QStyle::SP_TitleBarMaxButton, "Full Screen style "},
    };
    // The toolbar's children are placed in twips by Form_Resize, each button in
    // a cell of its own, so none of them is left to the toolbar's own layout.
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        auto* action = new QAction(style()->standardIcon(b.icon), key, tbToolBar_);
        action->setObjectName(QStringLiteral("tb") + key);
        action->setToolTip(QString::fromLatin1(b.tip).isEmpty() ? key : QString::fromLatin1(b.tip));
        connect(action, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
        if (key == QLatin1String("UP")) {
            action->setCheckable(true);
            upButton_ = action;
        }
        auto* button = new QToolButton(tbToolBar_);
        button->setObjectName(QStringLiteral("tbButton") + key);
        button->setAutoRaise(true);
        button->setDefaultAction(action);
        buttons_.append(button);
    }

    // The Address button lies over the progress bar and hides while a page loads.
    progressBar1_ = new QProgressBar(tbToolBar_);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setTextVisible(false);
    command2_ = new QPushButton(QStringLiteral("Address"), tbToolBar_);
    command2_->setObjectName(QStringLiteral("Command2"));
    connect(command2_, &QPushButton::pressed, this, &frmBrowser::Command2_MouseDown);

    cboAddress_ = new QComboBox(tbToolBar_);
    cboAddress_->setObjectName(QStringLiteral("cboAddress"));
    cboAddress_->setEditable(true);
    cboAddress_->setInsertPolicy(QComboBox::NoInsert);
    cboAddress_->resize(pixels(kAddressStartWidth), cboAddress_->sizeHint().height());
    connect(cboAddress_, &QComboBox::activated, this, [this](int) { cboAddress_Click(); });
    connect(cboAddress_->lineEdit(), &QLineEdit::returnPressed, this, [this] { cboAddress_KeyPress(13); });

    command1_ = new QPushButton(tbToolBar_);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setAutoFillBackground(true);
    connect(command1_, &QPushButton::clicked, this, &frmBrowser::Command1_Click);
}

void frmBrowser::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbStatusBar"));
    bar->setToolTip(QStringLiteral("URL Scan Memory  "));
    // The panels are placed by Form_Resize: panel 1 (picture and text) takes
    // nearly the whole width, the date and the time follow it.
    panel1_ = new QWidget(bar);
    panel1_->setObjectName(QStringLiteral("sbPanel1Box"));
    auto* panel1Layout = new QHBoxLayout(panel1_);
    panel1Layout->setContentsMargins(2, 0, 2, 0);
    panel1Picture_ = new QLabel(panel1_);
    panel1Picture_->setObjectName(QStringLiteral("sbPanel1Picture"));
    panel1Text_ = new QLabel(panel1_);
    panel1Text_->setObjectName(QStringLiteral("sbPanel1"));
    panel1Layout->addWidget(panel1Picture_);
    panel1Layout->addWidget(panel1Text_, 1);
    panelDate_ = new QLabel(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), bar);
    panelDate_->setObjectName(QStringLiteral("sbPanel2"));
    panelTime_ = new QLabel(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat), bar);
    panelTime_->setObjectName(QStringLiteral("sbPanel3"));
    // The clock panels keep the time.
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, [this] {
        panelDate_->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        panelTime_->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
    });
    clock->start(30000);
}

void frmBrowser::wireView()
{
    connect(page_, &QWebEnginePage::linkHovered, this,
            [this](const QString& link) { StatusTextChange(platform::LocalFrames::shownText(link)); });
    connect(page_, &QWebEnginePage::loadProgress, this, [this](int percent) { ProgressChange(percent, 100); });
    connect(page_, &QWebEnginePage::urlChanged, this,
            [this](const QUrl& url) { NavigateComplete2(platform::LocalFrames::shownAddress(url)); });
    connect(page_, &QWebEnginePage::loadStarted, this, [this] { loading_ = true; });
    // The engine may tell a page's title only after it said the page finished
    // loading (until then the title is the address): the window takes it then.
    connect(page_, &QWebEnginePage::titleChanged, this, [this] {
        if (!loading_)
            setWindowTitle(LocationName());
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // A step the engine refused ends with the load asked for again.
        if (!ok && platform::WebReturns::refusedLoad(*page_))
            return;
        loading_ = false;
        lastComplete_ = ok;
        if (ok)
            DocumentComplete(platform::LocalFrames::shownUrl(*page_));
        else
            NavigateError(platform::LocalFrames::shownAddress(page_->requestedUrl()));
        finishLoadWaits(ok);
    });
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                loading_ = false;
                lastComplete_ = false;
                finishLoadWaits(false);
            });
    // A page asking to move or size its window only has the window laid out again.
    connect(page_, &QWebEnginePage::geometryChangeRequested, this, [this](const QRect&) { Form_Resize(); });
    connect(page_, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
        request.reject();
        Form_Resize();
    });
}

// ---- Loading, layout, closing ----

void frmBrowser::Form_Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    const int left = env_.settings.value(kApp, kSection, QStringLiteral("frmBrowserLeft"), QStringLiteral("50")).toInt();
    const int top = env_.settings.value(kApp, kSection, QStringLiteral("frmBrowserTop"), QStringLiteral("50")).toInt();
    const int width =
        env_.settings.value(kApp, kSection, QStringLiteral("frmBrowserWidth"), QStringLiteral("11520")).toInt();
    const int height =
        env_.settings.value(kApp, kSection, QStringLiteral("frmBrowserHeight"), QStringLiteral("6000")).toInt();
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize screenTwips = screen ? QSize(twips(screen->geometry().width()), twips(screen->geometry().height()))
                                     : QSize(INT_MAX, INT_MAX);
    const QPoint topLeft = BrowserRules::pullOntoScreen(QPoint(left, top), screenTwips);
    placement_ = platform::TwipsGeometry(QRect(topLeft, QSize(width, height)), platform::logicalDpi(this));
    const QRect px = placement_.pixels();
    move(px.topLeft());
    resize(px.size());

    setStatusPicture(2);
    Tag = QStringLiteral("Browser");
    setWindowTitle(QStringLiteral("Quarn Searching: "));
    platform::showInFront(this);
    Form_Resize();
    if (!env_.isOnline()) {
        workOffline_->setChecked(true);
        interceptor_->setOffline(true);
    }
    if (!StartingAddress.isEmpty()) {
        AddressListUpdating = true;
        cboAddress_->setEditText(StartingAddress);
        cboAddress_->insertItem(cboAddress_->count(), StartingAddress);
        AddressListUpdating = false;
        Navigate(StartingAddress);
    }
}

void frmBrowser::Form_Resize()
{
    if (isMinimized())
        return;
    // The bars keep their heights; the window's own layout then puts the menu
    // bar and the toolbar at the top and the status bar at the bottom.
    tbToolBar_->setFixedHeight(pixels(kToolBarHeight));
    statusBar()->setFixedHeight(pixels(kStatusBarHeight));
    if (layout())
        layout()->activate();
    const QWidget* menu = menuWidget();
    const int clientTop = menu && !menu->isHidden() ? menu->geometry().bottom() + 1 : 0;
    const int innerWidth = twips(width());
    const int innerHeight = twips(height() - clientTop);
    const int outerWidth = twips(frameGeometry().width());

    const int barHeight = pixels(kToolBarHeight);
    for (int i = 0; i < buttons_.size(); ++i) {
        const int left = pixels(i * kButtonCell);
        buttons_.at(i)->setGeometry(left, 0, pixels((i + 1) * kButtonCell) - left, barHeight);
    }
    command2_->setGeometry(pixels(kAddressButtonLeft), 0, pixels(kAddressButtonWidth), barHeight);
    progressBar1_->setGeometry(pixels(kAddressButtonLeft), pixels(kProgressTop), pixels(kProgressWidth),
                               pixels(kProgressHeight));
    progressBar1_->lower();
    const int addressWidth =
        outerWidth > kAddressWideFrom ? std::max(0, pixels(innerWidth - kAddressMargin)) : cboAddress_->width();
    const int addressHeight = std::min(cboAddress_->sizeHint().height(), barHeight);
    cboAddress_->setGeometry(pixels(kAddressLeft), (barHeight - addressHeight) / 2, addressWidth, addressHeight);
    command1_->setGeometry(pixels(innerWidth - kLightFromRight), 0, pixels(kLightWidth), barHeight);

    picture1_->setGeometry(0, clientTop + pixels(kToolBarHeight), std::max(0, pixels(innerWidth - kPageFrameRightGap)),
                           std::max(0, pixels(innerHeight - kPageFrameBelow)));
    view_->setGeometry(0, 0, picture1_->width(), picture1_->height());

    const int panelHeight = pixels(kStatusBarHeight);
    // The clock panels keep the room their text needs (a long date format is wider than
    // the designed gap); panel 1 gives it up.
    const int dateWidth = panelDate_->sizeHint().width() + pixels(kClockPanelPadding);
    const int timeWidth = panelTime_->sizeHint().width() + pixels(kClockPanelPadding);
    const int barWidth = width();
    panel1_->setGeometry(0, 0,
                         std::max(0, std::min(pixels(outerWidth - kStatusPanelRightGap), barWidth - dateWidth - timeWidth)),
                         panelHeight);
    int x = panel1_->x() + panel1_->width();
    for (const auto& [panel, panelWidth] : {std::pair{panelDate_, dateWidth}, std::pair{panelTime_, timeWidth}}) {
        panel->setGeometry(x, 0, panelWidth, panelHeight);
        x += panelWidth;
    }
}

void frmBrowser::storePlacement()
{
    if (isMinimized() || !loaded_)
        return;
    const QRect stored = placement_.twipsFor(QRect(pos(), size()));
    env_.settings.setValue(kApp, kSection, QStringLiteral("frmBrowserLeft"), QString::number(stored.left()));
    env_.settings.setValue(kApp, kSection, QStringLiteral("frmBrowserTop"), QString::number(stored.top()));
    env_.settings.setValue(kApp, kSection, QStringLiteral("frmBrowserWidth"), QString::number(stored.width()));
    env_.settings.setValue(kApp, kSection, QStringLiteral("frmBrowserHeight"), QString::number(stored.height()));
}

void frmBrowser::closeEvent(QCloseEvent* event)
{
    storePlacement();
    QMainWindow::closeEvent(event);
}

void frmBrowser::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmBrowser::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Form_Activate: the web view takes the focus.
    view_->setFocus(Qt::ActiveWindowFocusReason);
}

void frmBrowser::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Coming back from minimized lays the window out again, whether or not its size changed.
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        view_->setFocus(Qt::ActiveWindowFocusReason);
}

// ---- Navigation ----

void frmBrowser::navigateTo(const QUrl& url)
{
    if (const QString refusal = platform::NavigationRules::localRefusal(url); !refusal.isEmpty()) {
        platform::showMessage(this, QStringLiteral("Open"), refusal, platform::MsgButtons::Ok, platform::MsgIcon::Critical);
        lastComplete_ = false;
        finishLoadWaits(false);
        return;
    }
    loading_ = true;
    page_->load(url);
}

void frmBrowser::Navigate(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty()) {
        navigateTo(QUrl(QStringLiteral("about:blank")));
        return;
    }
    const QUrl url = platform::NavigationRules::toUrl(text);
    if (!url.isValid()) {
        // Not an address this window opens: shown as a failed navigation.
        NavigateError(QUrl(text));
        lastComplete_ = false;
        finishLoadWaits(false);
        return;
    }
    navigateTo(url);
}

void frmBrowser::whenLoaded(std::function<void(bool complete)> then)
{
    if (!then)
        return;
    if (!loading_) {
        QTimer::singleShot(0, this, [then = std::move(then), complete = lastComplete_] { then(complete); });
        return;
    }
    loadWaits_.push_back(std::move(then));
    if (!loadTimeout_->isActive())
        loadTimeout_->start(kLoadWaitMs);
}

void frmBrowser::finishLoadWaits(bool complete)
{
    loadTimeout_->stop();
    std::vector<std::function<void(bool)>> waits;
    waits.swap(loadWaits_);
    for (auto& then : waits)
        then(complete);
}

QString frmBrowser::LocationName() const
{
    const QString title = platform::LocalFrames::shownTitle(*page_);
    return title.isEmpty() ? platform::LocalFrames::shownUrl(*page_).toString() : title;
}

QString frmBrowser::LocationURL() const
{
    return platform::LocalFrames::shownUrl(*page_).toString();
}

bool frmBrowser::offline() const
{
    return interceptor_->offline();
}

void frmBrowser::cboAddress_KeyPress(int keyAscii)
{
    if (keyAscii == 13 && !AddressListUpdating)
        Navigate(cboAddress_->currentText());
}

void frmBrowser::cboAddress_Click()
{
    if (!AddressListUpdating)
        Navigate(cboAddress_->currentText());
}

void frmBrowser::Command1_Click()
{
    StartingAddress = cboAddress_->currentText();
    Navigate(StartingAddress);
}

void frmBrowser::Command2_MouseDown()
{
    cboAddress_->setEditText(QStringLiteral("http://www."));
    cboAddress_->lineEdit()->setCursorPosition(11);
}

void frmBrowser::back_Click()
{
    platform::WebReturns::goBack(*view_->page());
}

void frmBrowser::forward_Click()
{
    platform::WebReturns::goForward(*view_->page());
}

void frmBrowser::stop_Click()
{
    view_->stop();
}

void frmBrowser::refresh_Click()
{
    view_->reload();
}

void frmBrowser::homepage_Click()
{
    const QUrl home = platform::NavigationRules::homePage(
        env_.settings.value(QStringLiteral("Velmora"), kSection, QStringLiteral("HomePage")),
        suitePath(QStringLiteral("Help/start.htm")));
    if (home.isValid())
        navigateTo(home);
    else
        NavigateError(QUrl(QStringLiteral("about:home")));
}

void frmBrowser::tbToolBar_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Back")) {
        back_Click();
    } else if (key == QLatin1String("Forward")) {
        forward_Click();
    } else if (key == QLatin1String("Stop")) {
        stop_Click();
        setWindowTitle(LocationName());
    } else if (key == QLatin1String("Refresh")) {
        refresh_Click();
    } else if (key == QLatin1String("Home")) {
        homepage_Click();
    } else if (key == QLatin1String("Myfavorites")) {
        DA2VadoradurEvov_Click(2);
    } else if (key == QLatin1String("Favorites")) {
        DA2VadoradurEvov_Click(1);
    } else if (key == QLatin1String("Ie")) {
        const platform::LaunchResult opened = env_.openUrl(cboAddress_->currentText());
        if (!opened)
            report(QStringLiteral("Quarn Web Edit: tbToolBar_ButtonClick"), opened.error);
    } else if (key == QLatin1String("UP")) {
        fullscreen_Click();
    }
    // "Search" does nothing.
}

// ---- Notifications ----

void frmBrowser::NavigateComplete2(const QUrl& url)
{
    setWindowTitle(LocationName());
    // The blank page a refused first page's reason is drawn on is no address of the user's.
    if (platform::LocalDocuments::showsFirstRefusal(*page_)) {
        Form_Resize();
        return;
    }
    const QString address = url.toString();
    AddressListUpdating = true;
    // The entry equal to the page's own location goes; the notification's address
    // comes first.
    const int found = cboAddress_->findText(LocationURL(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        cboAddress_->removeItem(found);
    cboAddress_->insertItem(0, address);
    cboAddress_->setCurrentIndex(0);
    AddressListUpdating = false;
    Form_Resize();
}

void frmBrowser::DocumentComplete(const QUrl& url)
{
    setWindowTitle(LocationName());
    if (!platform::LocalDocuments::showsFirstRefusal(*page_)) {
        AddressListUpdating = true;
        cboAddress_->setEditText(url.toString());
        AddressListUpdating = false;
    }
    Form_Resize();
    if (windowState() == Qt::WindowNoState) {
        // Taller by a little and back: the page is laid out again, the window ends as it was.
        resize(width(), height() + pixels(kNudge));
        resize(width(), height() - pixels(kNudge));
        view_->move(0, 0);
    }
}

void frmBrowser::NavigateError(const QUrl& url)
{
    // The web view shows its own error page; the window reports nothing more.
    silent_ = true;
    setStatusPicture(8);
    panel1Text_->setText(url.toString());
}

void frmBrowser::setLight(const QColor& colour)
{
    light_ = colour;
    command1_->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

void frmBrowser::ProgressChange(qint64 received, qint64 total)
{
    // A value the bar cannot take is skipped; the rest still runs.
    if (total >= 0 && total <= INT_MAX)
        progressBar1_->setMaximum(int(total));
    if (received >= progressBar1_->minimum() && received <= progressBar1_->maximum())
        progressBar1_->setValue(int(received));
    if (received > 1)
        command2_->hide();
    const bool complete = progressBar1_->value() == progressBar1_->maximum();
    setLight(BrowserRules::light(received, complete));
    if (complete)
        command2_->show();
    progressBar1_->update();
}

void frmBrowser::setStatusPicture(int number)
{
    statusPicture_ = number;
    panel1Picture_->setPixmap(picture(number).pixmap(16, 16));
}

void frmBrowser::setWindowIconPicture(int number)
{
    iconPicture_ = number;
    setWindowIcon(picture(number));
}

QString frmBrowser::statusPanelText() const
{
    return panel1Text_->text();
}

void frmBrowser::StatusTextChange(const QString& text)
{
    // The pointer leaving a link gives an empty text: the caption shows the page again.
    setWindowTitle(text.isEmpty() ? LocationName() : text);
    const BrowserRules::StatusText sorted = BrowserRules::statusText(text);
    if (sorted.webAddress) {
        panel1Text_->setText(text);
        setStatusPicture(2);
        statusBar()->setToolTip(QStringLiteral("URL Scan: ") + text);
    }
    setWindowIconPicture(sorted.picture);
    if (sorted.statusPicture)
        setStatusPicture(sorted.picture);
    if (sorted.mail)
        panel1Text_->setText(text);
}

QWebEnginePage* frmBrowser::NewWindow2()
{
    frmBrowser* popup = openWindow(QString(), true);
    // A window the page opens works offline when the page's does.
    popup->setOffline(offline());
    popup->setWindowTitle(QStringLiteral("New Popup Window"));
    popup->hide();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // A pop-up of a hidden window (a print preview) stays hidden.
    popup->setVisible(isVisible());
    if (isVisible())
        activateWindow();
    return popup->page_;
}

frmBrowser* frmBrowser::openWindow(const QString& startingAddress, bool scripts)
{
    auto* window = new frmBrowser(env_, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, scripts);
    window->StartingAddress = startingAddress;
    opened_.append(window);
    window->Form_Load();
    return window;
}

QList<frmBrowser*> frmBrowser::openedWindows() const
{
    QList<frmBrowser*> windows;
    for (const QPointer<frmBrowser>& window : opened_)
        if (window)
            windows.append(window.data());
    return windows;
}

// ---- View ----

void frmBrowser::setTextSize(int level)
{
    TextSizeLevel = level;
    const bool done = platform::WebPageCommands::setTextSize(*view_, level);
    for (int i = 0; i < sizeItems_.size(); ++i)
        sizeItems_.at(i)->setChecked(i == level);
    const QString title = BrowserRules::textSizeErrorTitle(level);
    if (!done && !title.isEmpty())
        report(title, QStringLiteral("The text size cannot be changed."));
}

void frmBrowser::Largest_Click()
{
    setTextSize(4);
}

void frmBrowser::Larger_Click()
{
    setTextSize(3);
}

void frmBrowser::Medium_Click()
{
    setTextSize(2);
}

void frmBrowser::Smaller_Click()
{
    setTextSize(1);
}

void frmBrowser::Smallest_Click()
{
    setTextSize(0);
}

void frmBrowser::fullscreen_Click()
{
    const bool on = !fullScreen_->isChecked();
    fullScreen_->setChecked(on);
    upButton_->setChecked(on);
    if (on) {
        showMaximized();
        statusBar()->hide();
    } else {
        showNormal();
        statusBar()->show();
    }
}

void frmBrowser::workofline_Click()
{
    setOffline(!workOffline_->isChecked());
}

void frmBrowser::setOffline(bool on)
{
    workOffline_->setChecked(on);
    interceptor_->setOffline(on);
}

PreviewBrowserFactory browserFactory(BrowserEnvironment environment)
{
    return [environment](QWidget* owner) -> PreviewBrowser* {
        auto* window = new frmBrowser(environment, owner);
        window->Form_Load();
        return window;
    };
}

} // namespace htmleditor
