#include "downloader/frmmain.h"

#include "downloader/downloadtext.h"
#include "downloader/frmexist.h"
#include "downloader/frmimagescan.h"
#include "downloader/frmsettings.h"
#include "downloader/ftpconnection.h"
#include "downloader/pagetext.h"

#include "htmlcolouring/htmlcolouring.h"
#include "downloader/windowsourceview.h"
#include "downloader/windowtools.h"

#include "platform/webview/pagescripts.h"
#include "platform/core/folders.h"
#include "platform/core/fileanswer.h"
#include "platform/core/outsidename.h"
#include "platform/core/textfile.h"
#include "platform/webview/navigationrules.h"
#include "platform/webview/externallinks.h"
#include "platform/webview/localdocuments.h"
#include "platform/webview/localframes.h"
#include "platform/webview/locallinksteps.h"
#include "platform/webview/offlineinterceptor.h"
#include "platform/webview/pagecommands.h"
#include "platform/webview/webprofile.h"
#include "platform/webview/webreturns.h"
#include "platform/core/twips.h"
#include "platform/gui/desktopopen.h"
#include "platform/pictures/menus.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"
#include "platform/widgets/webviewhost.h"
#include "platform/widgets/windowplacement.h"
#include "about/frmabout.h"
#include "platform/widgets/filedialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QTextBlock>
#include <QWebEnginePage>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QWebEngineDownloadRequest>
#include <QWebEngineScript>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>
#include <thread>
#include <tuple>

namespace downloader {

namespace {

const QString kTitle = QStringLiteral("Quarn Download");
const QString kApp = QStringLiteral("Velmora");
const QString kSection = QStringLiteral("Settings");

template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void setBackColour(QWidget* w, const QColor& colour)
{
    // No colour: the style's own button face again (an invalid colour would paint black).
    if (!colour.isValid()) {
        w->setPalette(QPalette());
        w->setProperty("backColour", QString());
        return;
    }
    QPalette p = w->palette();
    p.setColor(QPalette::Button, colour);
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setProperty("backColour", colour.isValid() ? colour.name() : QString());
}

// A stored number as the numeric conversion reads it; `fallback` when it is not one.
double numberOf(const QString& text, double fallback)
{
    return DownloaderSettings::number(text).value_or(fallback);
}

// "True", "False" or a number; nothing for other text.
std::optional<bool> truthOf(const QString& text)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto n = DownloaderSettings::number(text))
        return *n != 0;
    return std::nullopt;
}

const char* const kNotFound =
    "The file requested was not found on the server!\r\n\r\nPossible Reasons:\r\n- File Does Not Exist On Server\r\n"
    "- URL Given Was Script And Data Returned Was Invalid\r\n- URL Entered Was Incorrect\r\n- Server Is Excessively Busy\r\n"
    "\r\nYou may reattempt to download.  If its still failure then most likely invalid url.";

// The page of the analyzer's view: navigations go through the window's test first, and a
// page gets no second window.
class AnalyzerPage : public QWebEnginePage {
public:
    AnalyzerPage(frmMain* owner) : QWebEnginePage(owner), owner_(owner)
    {
        platform::LocalDocuments::guard(*this);
        platform::WebReturns::guard(*this);
        platform::ExternalLinks::guard(*this);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (platform::LocalFrames::showFileInstead(*this, url, isMainFrame))
            return false;
        return !owner_->BeforeNavigate2(platform::LocalFrames::shownAddress(url));
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // A frame's word of the user's click on a link to the web takes the view there.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        if (!platform::LocalLinkSteps::pageMessage(*this, message))
            QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

private:
    frmMain* owner_;
};

// The view's progress as the shell's browser maps it: each percent 10000, the end 1000000.
constexpr qint64 kProgressPerPercent = 10000;
constexpr qint64 kProgressMax = 100 * kProgressPerPercent;

} // namespace

frmMain::frmMain(Setup setup, QWidget* parent)
    : QMainWindow(parent), setup_(std::move(setup)), resumeRecords_(setup_.user)
{
    resumeRecords_.prepare();
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quarn Download 1.02 Betta"));
    setProperty("Tag", QStringLiteral("0"));
    // The page view comes up after the window is shown: readied for it, the window
    // keeps the native window the window manager stacks and places.
    platform::holdWebViews(this);
    buildControls();
    buildMenus();
    buildToolbar();
    // Stop's caption and the Settings menu's both take Alt+S: while Stop applies, the key is Stop's.
    new ButtonMnemonicsFirst(menuBar(), {cmdDownload, cmdRun, cmdPause, cmdStop});

    chooseTarget = [this](const QString& folder, const QString& name) -> std::optional<QString> {
        QFileDialog dialog(this);
        dialog.setNameFilter(QStringLiteral("All Files (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // An existing file is the file-exists dialog's question (overwrite, resume or cancel);
        // a "replace it?" here first would ask about replacing a file the user may mean to resume.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        platform::DialogStart::place(dialog, folder, name, platform::DialogStart::StartName::NotOffered);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    };
    askExisting = [this](const QString& target) {
        if (!frmExist_)
            frmExist_ = new frmExist(this);
        frmExist_->target = target;
        frmExist_->exec();
        return frmExist_->eResumeFile;
    };

    connect(&sckDownload_, &HttpDownload::requestWritten, this, [this] { startTime_.start(); });
    connect(&sckDownload_, &HttpDownload::headReceived, this, [this](const QString& head, qint64 total) {
        // Kept for a later resume of the same file, in this run or a later one: a changed
        // file then comes back whole. A part resumed with nothing kept of how the file
        // began tells the version from now on.
        if (!resumeMode_ || keptRecord().empty())
            keepWhatTheServerSaid({sckDownload_.validator(), total, sckDownload_.weakTag(), sckDownload_.modified()});
        // The file is open now: its other names (hard links made to it) are held too, as
        // the writer's thread saw it.
        if (seenFile_)
            targetLock_.holdFile(*seenFile_);
        partIsOurs_ = true;
        // Written again from now on: what the last transfer left says nothing of it.
        if (!part_) {
            resumeRecords_.clearLeft(targetFile_);
            asChosen_.reset();
        }
        headerText_ += head + QStringLiteral("\r\n");
        TxtHeader->setText(headerText_);
        bytesReceived_ = resumeMode_ ? resumeOffset_ : 0;
        totalSize_ = total > 0 ? total : 0;
    });
    connect(&sckDownload_, &HttpDownload::progress, this, [this](qint64 position) {
        bytesReceived_ = position;
        updateSpeed();
    });
    connect(&sckDownload_, &HttpDownload::finished, this, &frmMain::onHttpFinished);

    timTimer.setInterval(5);
    connect(&timTimer, &QTimer::timeout, this, &frmMain::timTimer_Timer);
    tmrUpdateProgress.setInterval(1);
    connect(&tmrUpdateProgress, &QTimer::timeout, this, &frmMain::tmrUpdateProgress_Timer);
    tmrUpdateProgress.start();
    tmrTimeLeft.setInterval(1000);
    connect(&tmrTimeLeft, &QTimer::timeout, this, &frmMain::tmrTimeLeft_Timer);
    tmrTimeLeft.start();
}

frmMain::~frmMain()
{
    // Scripts still running answer when the page goes; their results are dropped.
    closing_ = true;
    stopFtpJob();
    // The interceptor goes before the page does.
    if (WebBrowser1)
        WebBrowser1->page()->setUrlRequestInterceptor(nullptr);
}

void frmMain::buildControls()
{
    const double dpi = platform::logicalDpi(this);
    auto place = [dpi](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(platform::twipsToPixels(QRect(left, top, width, height), dpi));
    };
    auto* client = new QWidget(this);
    setCentralWidget(client);

    MainToolbar = named(new QToolBar(this), "MainToolbar");
    MainToolbar->setMovable(false);
    addToolBar(MainToolbar);

    Command1 = named(new QPushButton(client), "Command1");
    place(Command1, 0, 0, 555, 325);
    txtURL = named(new QLineEdit(client), "txtURL");
    txtURL->setFont(QFont(QStringLiteral("Tahoma"), 8));
    place(txtURL, 570, 0, 6135, 320);
    Command2 = named(new QPushButton(QStringLiteral(">"), client), "Command2");
    place(Command2, 6720, 0, 500, 325);
    connect(Command2, &QPushButton::clicked, this, &frmMain::Command2_Click);
    // Enter in the address box does what the browse button beside it does.
    connect(txtURL, &QLineEdit::returnPressed, this, &frmMain::Command2_Click);

    fraDownloadProgress = named(new QGroupBox(QStringLiteral("File Download Progress"), client), "fraDownloadProgress");
    place(fraDownloadProgress, 0, 360, 7215, 975);
    auto* grid = new QGridLayout(fraDownloadProgress);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(0);
    picDownloadProgress = named(new ProgressPicture(fraDownloadProgress), "picDownloadProgress");
    picDownloadProgress->setMinimumHeight(8);
    lblStatus = named(new QLabel(QStringLiteral("Download Completed"), fraDownloadProgress), "lblStatus");
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setAutoFillBackground(true);
    setBackColour(lblStatus, QColor(0, 192, 0));
    lblStatus->hide();
    grid->addWidget(picDownloadProgress, 0, 0, 1, 6);
    grid->addWidget(lblStatus, 0, 0, 1, 6);
    auto value = [this](const char* name) { return named(new QLabel(fraDownloadProgress), name); };
    lblSize = value("lblSize");
    lblRecieve = value("lblRecieve");
    lblRemaining = value("lblRemaining");
    lblSpeed = value("lblSpeed");
    lblElapsed = value("lblElapsed");
    const std::pair<const char*, QLabel*> rows[] = {{"Total Size:", lblSize},  {"Recieved:", lblRecieve},
                                                    {"Remaining:", lblRemaining}, {"Speed:", lblSpeed},
                                                    {"Elapsed Time:", lblElapsed}};
    int i = 0;
    for (const auto& [caption, label] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), fraDownloadProgress), 1 + i % 2, (i / 2) * 2);
        grid->addWidget(label, 1 + i % 2, (i / 2) * 2 + 1);
        ++i;
    }

    cmdDownload = named(new QPushButton(QStringLiteral("&Download"), client), "cmdDownload");
    cmdDownload->setAutoFillBackground(true);
    place(cmdDownload, 0, 1380, 1215, 345);
    cmdRun = named(new QPushButton(QStringLiteral("&Open"), client), "cmdRun");
    place(cmdRun, 1200, 1380, 1215, 345);
    cmdPause = named(new QPushButton(QStringLiteral("&Pause"), client), "cmdPause");
    place(cmdPause, 5040, 1380, 1095, 345);
    cmdStop = named(new QPushButton(QStringLiteral("&Stop"), client), "cmdStop");
    place(cmdStop, 6120, 1380, 1095, 345);
    cmdRun->setEnabled(false);
    cmdPause->setEnabled(false);
    cmdStop->setEnabled(false);
    connect(cmdDownload, &QPushButton::clicked, this, &frmMain::cmdDownload_Click);
    connect(cmdRun, &QPushButton::clicked, this, &frmMain::cmdRun_Click);
    connect(cmdPause, &QPushButton::clicked, this, &frmMain::cmdPause_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmMain::cmdStop_Click);

    TabStrip1 = named(new QTabBar(client), "TabStrip1");
    for (const char* caption : {"Report", "Browser", "Links", "Sourse", "Douwoads", "Images"})
        TabStrip1->addTab(QString::fromLatin1(caption));
    const char* const keys[] = {"Report", "Browser", "Links", "Sourse", "Dounloads", "Images"};
    for (int t = 0; t < 6; ++t)
        TabStrip1->setTabData(t, QString::fromLatin1(keys[t]));
    place(TabStrip1, 0, 1800, 7215, 360);
    connect(TabStrip1, &QTabBar::currentChanged, this, &frmMain::TabStrip1_Click);

    Picture1 = named(new QWidget(client), "Picture1");
    Picture1->setAutoFillBackground(true);
    setBackColour(Picture1, QColor(64, 64, 64));
    place(Picture1, 120, 2160, 6645, 1935);
    WebBrowser1 = named(new QWebEngineView(Picture1), "WebBrowser1");
    // The program's views share the default profile, made safe like every view of the suite.
    platform::secureProfile(*QWebEngineProfile::defaultProfile());
    WebBrowser1->setPage(new AnalyzerPage(this));
    WebBrowser1->page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Work Offline refuses this view's network requests.
    offline_ = std::make_unique<platform::OfflineInterceptor>();
    WebBrowser1->page()->setUrlRequestInterceptor(offline_.get());
    WebBrowser1->setGeometry(Picture1->rect());
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, &frmMain::DocumentComplete);
    connect(WebBrowser1, &QWebEngineView::loadProgress, this,
            [this](int percent) {
                if (!navigationCaught_)
                    ProgressChange(qint64(percent) * kProgressPerPercent, kProgressMax);
            });
    connect(WebBrowser1->page(), &QWebEnginePage::linkHovered, this,
            [this](const QString& link) { StatusTextChange(platform::LocalFrames::shownText(link)); });
    ProgressBar1 = named(new QProgressBar(client), "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(Command1->geometry());
    ProgressBar1->lower();
    // The page view has no busy state of its own: a page is loading from its start to its end.
    connect(WebBrowser1, &QWebEngineView::loadStarted, this, [this] { pageLoading_ = true; });
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, [this] { pageLoading_ = false; });
    RichTextBox1 = named(new platform::RichTextBox(client), "RichTextBox1");
    place(RichTextBox1, 120, 2160, 4395, 615);
    TxtHeader = named(new platform::RichTextBox(client), "TxtHeader");
    TxtHeader->hide();

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    panel1Picture_ = named(new QLabel(StatusBar1), "Panel1Picture");
    panel1Text_ = named(new QLabel(StatusBar1), "Panel1");
    StatusBar1->addWidget(panel1Picture_);
    StatusBar1->addWidget(panel1Text_, 1);
    setStatusBar(StatusBar1);
    connect(txtURL, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString trimmed = text.trimmed();
        if (trimmed != text) {
            txtURL->setText(trimmed); // itself a change, handled the same way
            return;
        }
        ClassifyUrl();
    });
    txtURL->setAcceptDrops(true);
    txtURL->installEventFilter(this);
    RichTextBox1->viewport()->setMouseTracking(true);
    RichTextBox1->viewport()->installEventFilter(this);
    StatusBar1->hide();
}

void frmMain::buildMenus()
{
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, auto slot, bool checkable = false) {
        QAction* a = menu->addAction(caption, this, slot);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        return a;
    };
    const auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    QMenu* file = menu("mnuFile", QStringLiteral("&File"));
    item(file, "mnuNewInstanceFile", QStringLiteral("&New "), &frmMain::mnuNewInstanceFile_Click);
    file->addSeparator();
    item(file, "mnuFileOpen", QStringLiteral("Open"), &frmMain::mnuFileOpen_Click);
    item(file, "mnuFileSave", QStringLiteral("Save As"), &frmMain::mnuFileSave_Click);
    mnuFileEdit = item(file, "mnuFileEdit", QStringLiteral("Lumbrae"), &frmMain::mnuFileEdit_Click, true);
    file->addSeparator();
    item(file, "mnuEditPrint", QStringLiteral("&Print"), &frmMain::mnuEditPrint_Click);
    item(file, "mnuEtitPreview", QStringLiteral("Print Pre&view"), &frmMain::mnuEtitPreview_Click);
    item(file, "mnuEtitSetup", QStringLiteral("Page Setup"), &frmMain::mnuEtitSetup_Click);
    file->addSeparator();
    mnuEditOffline = item(file, "mnuEditOffline", QStringLiteral("Work Offline"), &frmMain::mnuEditOffline_Click, true);
    file->addSeparator();
    item(file, "mnuEditPropert", QStringLiteral("Properties"), &frmMain::mnuEditPropert_Click);
    item(file, "mnuExit", QStringLiteral("E&xit"), &frmMain::mnuExit_Click);

    QMenu* edit = menu("mnuEdit", QStringLiteral("Edit"));
    item(edit, "mnuEditCut", QStringLiteral("Cut"), &frmMain::mnuEditCut_Click);
    item(edit, "mnuEditCopy", QStringLiteral("Copy"), &frmMain::mnuEditCopy_Click);
    item(edit, "mnuEditPaste", QStringLiteral("Paste"), &frmMain::mnuEditPaste_Click);
    edit->addSeparator();
    item(edit, "mnuEditSelectall", QStringLiteral("Select All"), &frmMain::mnuEditSelectall_Click);
    item(edit, "mnuEditFind", QStringLiteral("Find"), &frmMain::mnuEditFind_Click);

    QMenu* view = menu("mnuView", QStringLiteral("View"));
    QMenu* go = view->addMenu(QStringLiteral("Go to"));
    go->setObjectName(QStringLiteral("mnuViewGo"));
    item(go, "mnuViewBack", QStringLiteral("Backward"), &frmMain::mnuViewBack_Click);
    item(go, "mnuViewFor", QStringLiteral("Forward"), &frmMain::mnuViewFor_Click);
    view->addSeparator();
    item(view, "mnuViewHome", QStringLiteral("Home"), &frmMain::mnuViewHome_Click);
    item(view, "mnuViewStop", QStringLiteral("Stop"), &frmMain::mnuViewStop_Click);
    item(view, "mnuViewRefresh", QStringLiteral("Refresh"), &frmMain::mnuViewRefresh_Click);
    view->addSeparator();
    mnuViewMin = item(view, "mnuViewMin", QStringLiteral("Minimized"), &frmMain::mnuViewMin_Click, true);
    mnuViewTop = item(view, "mnuViewTop", QStringLiteral("Always on Top"), &frmMain::mnuViewTop_Click, true);
    view->addSeparator();
    item(view, "mnuViewCode", QStringLiteral("Source"), &frmMain::mnuViewCode_Click)->setVisible(false);
    item(view, "mnuFileSource", QStringLiteral("&Links"), &frmMain::mnuFileSource_Click)->setVisible(false);
    item(view, "mnuFileDownloads", QStringLiteral("&Downloads"), &frmMain::mnuFileDownloads_Click)->setVisible(false);
    item(view, "mnuViewFavorites", QStringLiteral("Favorites"), &frmMain::mnuViewFavorites_Click);

    mnuSettings = menu("mnuSettings", QStringLiteral("&Settings"));
    item(mnuSettings, "mnuDownloadOptions", QStringLiteral("&Downloader Options"), &frmMain::mnuDownloadOptions_Click);
    mnuSettingsProxy = item(mnuSettings, "mnuSettingsProxy", QStringLiteral("&Proxy Server"), &frmMain::mnuSettingsProxy_Click, true);
    mnuSettings->addSeparator();
    item(mnuSettings, "mnuSetOptions", QStringLiteral("&Internet Options"), &frmMain::mnuSetOptions_Click);
    connect(mnuSettings, &QMenu::aboutToShow, this, [this] {
        mnuSettingsProxy->setChecked(
            numberOf(DownloaderSettings::read(setup_.machine, QStringLiteral("Proxy Use"), QStringLiteral("0")), 0) == 1);
    });

    QAction* about = menuBar()->addAction(QStringLiteral("&About"), this, &frmMain::mnuAbout_Click);
    about->setObjectName(QStringLiteral("mnuAbout"));
    pictures::applyMenuIcons(menuBar()->actions());
}

void frmMain::setTwipsSize(int widthTwips, int heightTwips)
{
    const double dpi = platform::logicalDpi(this);
    resize(platform::twipsToPixels(widthTwips, dpi), platform::twipsToPixels(heightTwips, dpi));
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::Form_Resize()
{
    if (isMinimized() || !centralWidget())
        return;
    const double dpi = platform::logicalDpi(this);
    const int w = platform::pixelsToTwips(centralWidget()->width(), dpi);
    const int h = platform::pixelsToTwips(height(), dpi);
    auto px = [dpi](int twips) { return platform::twipsToPixels(twips, dpi); };
    auto width = [&](QWidget* c, int twips) {
        if (twips > 0)
            c->resize(px(twips), c->height());
    };
    width(fraDownloadProgress, w - 50);
    width(txtURL, w - 1200);
    width(TabStrip1, w - 50);
    width(RichTextBox1, w - 300);
    width(Picture1, w - 300);
    if (h >= 3500) {
        TabStrip1->resize(TabStrip1->width(), TabStrip1->height());
        RichTextBox1->resize(RichTextBox1->width(), px(h - 3050));
        Picture1->resize(Picture1->width(), px(h - 3050));
    }
    WebBrowser1->setGeometry(Picture1->rect());
    Command2->move(px(w - 555), Command2->y());
    cmdStop->move(px(w - 1160), cmdStop->y());
    cmdPause->move(px(w - 2255), cmdPause->y());
}

// ---- start-up and closing ------------------------------------------------------

void frmMain::Form_Load()
{
    mDialogHook::SetFormTopMost(this);
    resumeMode_ = false;
    if (numberOf(DownloaderSettings::read(setup_.machine, QStringLiteral("Clipboard"), QStringLiteral("1")), 0) != 0) {
        const QString clip = QGuiApplication::clipboard()->text();
        if (clip.contains(QLatin1String("ftp://")) || clip.contains(QLatin1String("http://")))
            txtURL->setText(clip.trimmed());
    }
    show();
    tbBrowser_off();
    PROBas::DrawProgressBar(picDownloadProgress, 0, false);
    if (TabStrip1->currentIndex() == 1)
        TabStrip1_Click(1);
    else
        TabStrip1->setCurrentIndex(1);
    loadOrdersSub();
}

void frmMain::loadOrdersSub()
{
    const QString commandLine = setup_.arguments.join(QLatin1Char(' '));
    if (!commandLine.isEmpty())
        txtURL->setText(commandLine);
    const QString mode = setup_.user.value(kApp, kSection, QStringLiteral("DownloadCommand"), QString());
    Command1->setProperty("Tag", mode);
    Command1->setToolTip(commandLine);
    cmdDownload->setToolTip(commandLine + QStringLiteral(" COMMAND=") + mode);
    const QString upper = mode.toUpper();
    if (upper == QLatin1String("SAVEPAGE") || upper == QLatin1String("VIEWIMAG")) {
        showMinimized();
        mDialogHook::SetFormNotTopMost(this);
        const QDateTime now = QDateTime::currentDateTime();
        appendLog(QStringLiteral("Date: ") + QLocale().toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" - ")
                  + QLocale().toString(now.time(), QLocale::LongFormat) + QStringLiteral(" Navigate Page: ")
                  + PageText::maskPassword(txtURL->text())
                  + QStringLiteral("\r\n"));
        if (refusesToShow(txtURL->text()))
            return;
        tbBrowser_on();
        timTimer.start();
        Picture1->show();
        RichTextBox1->hide();
        pageLoading_ = true;
        WebBrowser1->setUrl(QUrl::fromUserInput(txtURL->text()));
        return;
    }
    Picture1->show();
    RichTextBox1->hide();
    RichTextBox1->setText(TxtHeader->Text());
    // The first window shows the tab pages: the full size, not the compact one,
    // which hid them below the transfer buttons until the user found the toggle.
    StatusBar1->show();
    setTwipsSize(8350, 5790);
    mnuViewMin->setChecked(false);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // While a file system is asked whether it answers (for a few seconds at most), the
    // download being started is still on this window's stack: the window closes once the
    // question is given up.
    if (askingFileSystem_) {
        closeAsked_ = true;
        event->ignore();
        return;
    }
    setup_.user.setValue(kApp, kSection, QStringLiteral("DownloadCommand"), QStringLiteral("DOWNPAGE"));
    const QScopedValueRollback closing(windowClosing_, true);
    CloseSocket();
    // Its last step had begun to put the whole file in place: it completed instead.
    if (stopFtpJob())
        completeDownload();
    noteWhatIsLeft();
    event->accept();
}

bool frmMain::stopFtpJob()
{
    bool completed = false;
    if (FtpDownloadJob* job = CFtpConnection_) {
        job->disconnect(this);
        job->stop();
        job->wait();
        if (job->fileLetGo())
            leaveUnanswered();
        completed = job->completed();
        delete job;
    }
    return completed;
}

// ---- state -------------------------------------------------------------------

bool frmMain::transferRunning() const
{
    return sckDownload_.active() || (CFtpConnection_ && CFtpConnection_->isRunning());
}

void frmMain::setIdleButtons()
{
    cmdPause->setEnabled(false);
    cmdStop->setEnabled(false);
    cmdDownload->setEnabled(true);
}

void frmMain::setAlwaysOnTopTick(bool on)
{
    mnuViewTop->setChecked(on);
}

void frmMain::Reset()
{
    CloseSocket();
    noteWhatIsLeft();
    // Ended: a part that never became whole goes, the earlier file stays.
    part_.reset();
    asChosen_.reset();
    targetLock_.release();
    progressPercent_ = 0;
    startTime_.invalidate();
    bytesReceived_ = 0;
    totalSize_ = 0;
    headerText_.clear();
    resumeMode_ = false;
    elapsedSeconds_ = elapsedMinutes_ = elapsedHours_ = 0;
    PROBas::DrawProgressBar(picDownloadProgress, 0, false);
    setIdleButtons();
}

void frmMain::CloseSocket()
{
    // Closing the file may wait for its file system (up to the bound): the window's events
    // go on meanwhile, and a close of the window asked for then comes once it is done.
    bool letGo = false;
    {
        const QScopedValueRollback asking(askingFileSystem_, true);
        const bool closing = std::exchange(closeAsked_, false);
        letGo = sckDownload_.close();
        if (std::exchange(closeAsked_, closing))
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    if (letGo) {
        appendLog(platform::FileAnswer::noAnswerText(targetFile_) + QStringLiteral("\r\n"));
        leaveUnanswered();
    }
}

void frmMain::appendLog(const QString& text)
{
    QTextCursor cursor = TxtHeader->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    TxtHeader->setTextCursor(cursor);
}

void frmMain::message(const QString& title, const QString& text, int icon)
{
    platform::showMessage(this, title, text, platform::MsgButtons::Ok, static_cast<platform::MsgIcon>(icon));
}

// ---- download ----------------------------------------------------------------

void frmMain::StartUpdate(const QString& url)
{
    bytesReceived_ = 0;
    if (url.isEmpty())
        return;
    downloadUrl_ = url;
    const qsizetype sep = url.indexOf(QStringLiteral("://"));
    const QString rest = sep < 0 ? url : url.mid(sep + 3);
    if (!rest.contains(QLatin1Char('/')))
        return;
    remoteFileName_ = rest.mid(rest.lastIndexOf(QLatin1Char('/')) + 1);
    if (const qsizetype colon = remoteFileName_.indexOf(QLatin1Char(':')); colon >= 0)
        remoteFileName_.truncate(colon);
    if (!useProxy_)
        downloadHost_ = rest.left(rest.indexOf(QLatin1Char('/')));
}

void frmMain::cmdDownload_Click()
{
    if (!cmdDownload->isEnabled())
        return;
    setProperty("Tag", QStringLiteral("0"));
    const CRegister& reg = setup_.machine;
    useProxy_ = numberOf(DownloaderSettings::read(reg, QStringLiteral("Proxy Use"), QStringLiteral("0")), 0) == 1;
    if (useProxy_) {
        downloadHost_ = DownloaderSettings::read(reg, QStringLiteral("Proxy IP"), QString());
        downloadPort_ = DownloaderSettings::read(reg, QStringLiteral("Proxy Port"), QString());
        if (const auto ftp = truthOf(DownloaderSettings::read(reg, QStringLiteral("Proxy FTP"), QString())))
            proxyFtp_ = *ftp;
    } else {
        downloadHost_ = txtURL->text();
        downloadPort_ = QStringLiteral("80");
        proxyFtp_ = false;
    }
    StartUpdate(txtURL->text());
    const QString folder = DownloaderSettings::savePath(reg);
    // The address is often a page's link: its last part is offered as one visible file name.
    const QString proposed = platform::OutsideName::suggestedFileName(txtURL->text(), QString());
    const auto chosen = chooseTarget ? chooseTarget(folder, proposed) : std::nullopt;
    targetFile_ = chosen.value_or(proposed);
    cmdRun->setToolTip(targetFile_);
    if (!chosen || chosen->isEmpty())
        return;
    setBackColour(cmdDownload, QColor());
    StartDownload(targetFile_);
}

void frmMain::StartDownload(const QString& target)
{
    // Open is for the file of a download that completed: from now on the window's file is
    // this download's, whole only once it completes.
    cmdRun->setEnabled(false);
    cmdPause->setEnabled(true);
    cmdStop->setEnabled(true);
    cmdDownload->setEnabled(false);
    // Every way out that starts no transfer gives back what this took: the target's lock
    // and the buttons. The progress frame changes only once a transfer starts.
    bool started = false;
    const auto giveBack = qScopeGuard([this, &started] {
        if (started) {
            lblStatus->hide();
            picDownloadProgress->show();
        } else {
            Reset();
        }
    });
    // The lock and the first look at the file are taken where the file system was just asked,
    // off this thread.
    struct FirstLook {
        TargetLock::Taken lock;
        QString bad;
        bool exists = false;
        platform::FileIdentity found; // the earlier file as it stood when the name was chosen
    };
    auto look = std::make_shared<FirstLook>();
    if (!targetAnswers(target, [look, target, held = targetLock_.key()] {
            // Before anything asks about the file or touches it: another download may be writing it.
            look->lock = TargetLock::take(target, held);
            if (look->lock.refused())
                return;
            // A pipe, device, folder or socket under the name is neither asked about nor
            // replaced nor written into.
            if (!platform::TextFile::isRegularFileOrMissing(target, &look->bad))
                return;
            // A new file an earlier run began in this folder, to replace a file there, and left
            // behind when it was killed goes now (never one a running download still writes).
            platform::FileWriter::Replacement::clearLeftovers(QFileInfo(target).absolutePath());
            look->exists = PROBas::FileExists(target);
            look->found = platform::FileIdentity::of(target);
        }))
        return;
    // An earlier file as it stood when the name was chosen, before any question: what
    // another program does to it while the user answers is theirs, not this download's to
    // replace. (A name of no file is written by the download itself, which may then find
    // its own file there on a resume.)
    if (look->found.isKnown())
        asChosen_ = std::move(look->found);
    else
        asChosen_.reset();
    if (!targetLock_.adopt(std::move(look->lock))) {
        message(kTitle, QStringLiteral("The file %1 is being written by another download; it is left as it is.").arg(target),
                int(platform::MsgIcon::Critical));
        return;
    }
    // Refused at once.
    if (!look->bad.isEmpty()) {
        message(kTitle, look->bad, int(platform::MsgIcon::Critical));
        return;
    }
    // A new download holds nothing of its own until the user chooses to resume the file
    // there or it writes, whatever the last download of this window wrote.
    resumeMode_ = false;
    partIsOurs_ = false;
    if (look->exists) {
        const int answer = askExisting ? askExisting(target) : -2;
        if (answer == -2)
            return;
        // The file system may have stopped answering while the user thought: it is asked
        // again, off this thread, before the file is measured or a new file made beside it.
        auto kept = std::make_shared<qint64>(0);
        if (!targetAnswers(target, [kept, target] { *kept = QFileInfo(target).size(); })) {
            leaveUnanswered();
            return;
        }
        if (answer == -1) {
            resumeMode_ = true;
            partIsOurs_ = true;
            asChosen_.reset();
            resumeOffset_ = resumeStart(*kept);
        } else if (answer == 0) {
            resumeMode_ = false;
            partIsOurs_ = false;
            // Whatever becomes of this download, the earlier file is no part of it: a later
            // Resume of it, from this window or another, fetches the file again.
            resumeRecords_.noteReplacing(target);
        } else if (PROBas::FileExists(target)) {
            message(kTitle, QStringLiteral("The file %1 cannot be replaced.").arg(target), int(platform::MsgIcon::Critical));
            return;
        }
    }
    targetFile_ = target;
    part_.reset();
    ftpMode_ = false;
    if (const QString bad = DownloadAddress::refusal(downloadUrl_); !bad.isEmpty()) {
        message(kTitle, bad, int(platform::MsgIcon::Critical));
        return;
    }
    const QString lower = txtURL->text().toLower();
    const bool ftp = lower.startsWith(QLatin1String("ftp://"));
    if (ftp && !(proxyFtp_ && useProxy_)) {
        ftpMode_ = true;
        ftpPaused_ = false;
        ftpCompleted_ = false;
        started = StartFtpDownload();
    } else if (ftp || lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) {
        started = startHttp();
    } else {
        message(kTitle, QStringLiteral("Only http://, https:// and ftp:// addresses can be downloaded."),
                int(platform::MsgIcon::Warning));
    }
}

bool frmMain::targetAnswers(const QString& target, std::function<void()> more)
{
    // The first question about the file, each time a transfer is to start, goes to a thread
    // of its own: on a folder whose file system hangs (from the start, or since the last
    // transfer), every later one would hold this window for good.
    const QScopedValueRollback asking(askingFileSystem_, true);
    closeAsked_ = false;
    // The key of the file's records is asked there too, once the file system answered, so
    // the records the transfer keeps as it runs ask nothing of it.
    auto key = std::make_shared<QString>();
    const bool answered = platform::FileAnswer::within(target, platform::FileAnswer::kBound,
                                                       [key, target, more = std::move(more)] {
                                                           *key = ResumeRecords::askKeyOf(target);
                                                           if (more)
                                                               more();
                                                       });
    if (closeAsked_) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return false;
    }
    if (!answered) {
        message(kTitle, platform::FileAnswer::noAnswerText(target), int(platform::MsgIcon::Critical));
        return false;
    }
    resumeRecords_.learnKey(target, *key);
    return true;
}

void frmMain::leaveUnanswered()
{
    // The new file beside an earlier one is let go on a thread of its own (removing it would
    // wait there too).
    if (part_) {
        std::thread([file = std::move(part_->file)]() mutable { file.reset(); }).detach();
        part_.reset();
    }
    leaveToNote_ = false;
}

void frmMain::endUnanswered()
{
    // Nothing more is asked of the file system that gave no answer.
    leaveUnanswered();
    cmdPause->setText(QStringLiteral("&Pause"));
    ftpPaused_ = false;
    picDownloadProgress->hide();
    lblStatus->setText(QStringLiteral("Download Aborted"));
    lblStatus->show();
    showEnd(QStringLiteral("Download Aborted"));
    Reset();
    emit transferEnded(QStringLiteral("aborted"));
}

void frmMain::continueFromKept()
{
    // Nothing kept (paused or dropped before the first byte): the download starts afresh,
    // as a server may answer a range from the first byte with the whole file. Nor is a
    // file the user chose to overwrite continued before this download wrote into it: only
    // the new file beside it (which holds nothing but this download's bytes) or a file
    // this download wrote is.
    const qint64 kept = keptLength();
    resumeMode_ = kept > 0 && (part_ || partIsOurs_);
    resumeOffset_ = resumeMode_ ? resumeStart(kept) : 0;
}

qint64 frmMain::keptLength() const
{
    if (part_)
        return std::max<qint64>(part_->file->size(), 0);
    const QFileInfo kept(targetFile_);
    return kept.isFile() ? kept.size() : 0;
}

bool frmMain::keptPartAsLeft()
{
    // Only a part in the target itself is continued from what another program can reach;
    // the new file beside an earlier one is this window's alone.
    if (!resumeMode_ || part_)
        return true;
    // The user chose to replace the file with a download that never wrote into it (stopped,
    // or its window closed, before a byte came): what it holds is the earlier file.
    const bool replacing = resumeRecords_.beingReplaced(targetFile_);
    if (!replacing && !resumeRecords_.changedSinceLeft(targetFile_, downloadUrl_))
        return true;
    // Bytes this download never wrote are not continued, however its last bytes compare.
    const QString text = replacing
        ? QStringLiteral("%1 is the earlier file a download was to replace, and nothing of that download was "
                         "written into it, so what it holds is not a part of it.")
              .arg(targetFile_)
        : QStringLiteral("%1 has changed since this download left it: another program rewrote or "
                         "replaced it, so what it holds is not this download's part.")
              .arg(targetFile_);
    appendLog(text + QStringLiteral("\r\n"));
    const auto answer = platform::showMessage(this, kTitle, text + QStringLiteral("\r\n\r\nDownload the whole file again?"),
                                              platform::MsgButtons::YesNo, platform::MsgIcon::Question);
    if (answer != platform::MsgAnswer::Yes) {
        // Declined: nothing is written, the file stays as the other program left it.
        showAborted(QString());
        return false;
    }
    // As after any question, the file system is asked again before the file is touched.
    if (!targetAnswers(targetFile_)) {
        endUnanswered();
        return false;
    }
    // The whole file again replaces the earlier one once whole, as Overwrite does.
    if (!replacing)
        resumeRecords_.forget(targetFile_);
    resumeMode_ = false;
    partIsOurs_ = false;
    resumeOffset_ = 0;
    bytesReceived_ = 0;
    totalSize_ = 0;
    return true;
}

void frmMain::noteWhatIsLeft()
{
    // An FTP transfer told to stop may still write its last bytes, or may have let its file go
    // on a file system that does not answer: noted once the window has taken its end, which
    // says which (a job that ended a moment ago has not told it yet).
    if (!leaveToNote_ || CFtpConnection_)
        return;
    leaveToNote_ = false;
    // A new file beside an earlier one goes with the window; the target is the earlier file.
    if (part_)
        return;
    // The writer's thread noted what the transfer left as it ended; a transfer the window
    // stopped (Pause, Stop) left it as the window closed it.
    if (const auto left = seenFile_ ? seenFile_->left() : std::nullopt)
        resumeRecords_.noteLeft(targetFile_, downloadUrl_, left->stamp);
    else
        resumeRecords_.noteLeft(targetFile_, downloadUrl_);
}

void frmMain::makePartBesideAnEarlierFile()
{
    if (!resumeMode_ && !part_ && QFileInfo::exists(targetFile_))
        part_ = NewFile{std::make_shared<platform::FileWriter::Replacement>(
                            asChosen_ ? platform::FileWriter::UsersName(targetFile_, *asChosen_)
                                      : platform::FileWriter::UsersName(targetFile_)),
                        {}};
}

ResumeRecord frmMain::keptRecord()
{
    return part_ ? part_->record : resumeRecords_.recordFor(targetFile_, downloadUrl_);
}

void frmMain::keepWhatTheServerSaid(const ResumeRecord& record)
{
    if (part_)
        part_->record = record;
    else
        resumeRecords_.remember(targetFile_, downloadUrl_, record);
}

bool frmMain::startHttp()
{
    if (!keptPartAsLeft())
        return false;
    leaveToNote_ = true;
    HttpDownload::Job job;
    job.url = downloadUrl_;
    job.targetFile = targetFile_;
    job.resume = resumeMode_;
    job.resumeOffset = resumeOffset_;
    makePartBesideAnEarlierFile();
    job.part = part_ ? part_->file : nullptr;
    job.seen = seenFile_ = std::make_shared<TargetLock::SeenFile>();
    job.useProxy = useProxy_;
    job.proxyHost = downloadHost_;
    job.proxyPort = downloadPort_;
    if (resumeMode_) {
        const ResumeRecord kept = keptRecord();
        job.ifRange = kept.validator;
        job.expectedTotal = kept.total;
        job.weakTag = kept.weakTag;
        job.modified = kept.modified;
    }
    QString why;
    if (!sckDownload_.start(job, &why)) {
        message(kTitle, why, int(platform::MsgIcon::Critical));
        Reset();
        emit transferEnded(QStringLiteral("refused"));
        return false;
    }
    startTime_.start();
    return true;
}

void frmMain::onHttpFinished(HttpDownload::Outcome outcome, const QString& text)
{
    using O = HttpDownload::Outcome;
    switch (outcome) {
    case O::Completed:
        PROBas::SetWindowTopMost(this, false);
        completeDownload();
        return;
    case O::Aborted:
        showAborted(text);
        return;
    case O::NoAnswer:
        // The file is let go as it was; nothing more is asked of its file system.
        appendLog(text + QStringLiteral("\r\n"));
        message(kTitle, text, int(platform::MsgIcon::Critical));
        endUnanswered();
        return;
    case O::Dropped:
        offerRetry(text);
        return;
    case O::NotFound:
        message(QStringLiteral("File Not Found"), QString::fromLatin1(kNotFound), int(platform::MsgIcon::None));
        break;
    case O::ResumeRefused:
        message(QStringLiteral("No Resuming Support"), QStringLiteral("Server did not accept resuming."),
                int(platform::MsgIcon::Critical));
        break;
    case O::Changed: {
        appendLog(text + QStringLiteral("\r\n"));
        const auto answer = platform::showMessage(this, kTitle, text + QStringLiteral("\r\n\r\nDownload the whole file again?"),
                                                  platform::MsgButtons::YesNo, platform::MsgIcon::Question);
        if (answer == platform::MsgAnswer::Yes) {
            // As after any question, the file system is asked again before the file is touched.
            if (!targetAnswers(targetFile_)) {
                endUnanswered();
                return;
            }
            // A fresh download over the old file; the resume state of the other file goes.
            resumeMode_ = false;
            partIsOurs_ = false;
            resumeOffset_ = 0;
            bytesReceived_ = 0;
            totalSize_ = 0;
            cmdPause->setText(QStringLiteral("&Pause"));
            cmdPause->setEnabled(true);
            cmdStop->setEnabled(true);
            cmdDownload->setEnabled(false);
            lblStatus->hide();
            picDownloadProgress->show();
            setProperty("Tag", QStringLiteral("0"));
            startHttp();
            return;
        }
        // Declined: nothing was written, the file stays as it was.
        showAborted(QString());
        return;
    }
    case O::ConnectFailed:
    case O::OtherStatus:
    case O::BadReply:
    case O::Refused:
        appendLog(text + QStringLiteral("\r\n"));
        message(kTitle, text, int(platform::MsgIcon::Critical));
        break;
    }
    showEnd(kTitle);
    Reset();
    emit transferEnded(QStringLiteral("idle"));
}

void frmMain::offerRetry(const QString& why)
{
    noteWhatIsLeft();
    appendLog(why + QStringLiteral("\r\n"));
    // The same words and buttons as an FTP download's prompt after a lost connection.
    const auto answer = platform::showMessage(this, kTitle, FtpDownloadJob::failureText(QString(), why),
                                              platform::MsgButtons::RetryCancel, platform::MsgIcon::None);
    if (answer != platform::MsgAnswer::Retry) {
        showAborted(QString());
        return;
    }
    // Retry goes on from the bytes that arrived, fetching the last of them again.
    if (!targetAnswers(targetFile_)) {
        endUnanswered();
        return;
    }
    continueFromKept();
    startHttp();
}

void frmMain::showAborted(const QString& why)
{
    picDownloadProgress->hide();
    lblStatus->setText(QStringLiteral("Download Aborted"));
    lblStatus->show();
    showEnd(QStringLiteral("Download Aborted"));
    if (!why.isEmpty()) {
        appendLog(why + QStringLiteral("\r\n"));
        // The reason in the same words as an FTP download's prompt gives it.
        message(kTitle, FtpDownloadJob::failureText(QString(), why), int(platform::MsgIcon::None));
    }
    Reset();
    emit transferEnded(QStringLiteral("aborted"));
}

void frmMain::showEnd(const QString& title)
{
    // A percentage of a transfer that did not end is not left standing in the title,
    // nor a time left beside it.
    setWindowTitle(title);
    setProperty("Tag", QStringLiteral("0"));
    lblRemaining->clear();
}

std::pair<bool, int> frmMain::rollbackSetting() const
{
    const CRegister& reg = setup_.machine;
    const bool rollback = numberOf(DownloaderSettings::read(reg, QStringLiteral("Rollback"), QStringLiteral("1")), 0) != 0;
    bool amountOk = false;
    const int amount = DownloaderSettings::read(reg, QStringLiteral("Rollback Amount"), QStringLiteral("1024")).trimmed().toInt(&amountOk);
    // An amount that does not fit 16 bits gives no rollback.
    const bool on = rollback && amountOk && amount >= -32768 && amount <= 32767;
    return {on, on ? amount : 0};
}

qint64 frmMain::resumeStart(qint64 keptLength) const
{
    const auto [on, amount] = rollbackSetting();
    return ResumePoint::startOf(keptLength, on, amount);
}

void frmMain::completeDownload()
{
    lblSpeed->setText(QStringLiteral("0"));
    CloseSocket();
    lblElapsed->setText(DownloadText::clockText(elapsedHours_, elapsedMinutes_, elapsedSeconds_));
    // A download faster than the progress timer still ends with its size and 100 %; one
    // whose length was not announced ends with the length it turned out to have.
    // The length as the writer's thread found it once the file was whole: the file system is
    // not asked from here.
    const auto left = seenFile_ ? seenFile_->left() : std::nullopt;
    const qint64 length = left && left->length >= 0 ? left->length : bytesReceived_;
    lblRecieve->setText(PROBas::FormatByteSize(static_cast<double>(length)));
    lblSize->setText(PROBas::FormatByteSize(static_cast<double>(totalSize_ > 0 ? totalSize_ : length)));
    progressPercent_ = 100;
    if (property("Tag").toString().toInt() < 100 || !windowTitle().endsWith(QLatin1Char('%'))) {
        setWindowTitle(QStringLiteral("100%"));
        setProperty("Tag", QStringLiteral("100"));
    }
    cmdDownload->setEnabled(false);
    cmdRun->setEnabled(true);
    picDownloadProgress->hide();
    lblStatus->setText(QStringLiteral("Download Completed"));
    lblStatus->show();
    PROBas::DrawProgressBar(picDownloadProgress, 100, false);
    // The new file took the earlier one's place, and what the server said of its bytes with
    // it. The record stays once the file is whole: a later Resume of it then finds a newer
    // version of the same length changed, instead of taking the old bytes as complete.
    if (part_) {
        resumeRecords_.remember(targetFile_, downloadUrl_, part_->record);
        part_.reset();
    }
    Reset();
    ++completions_;
    // Closed as the download's last step put it in place: the file is whole now, not as it was.
    if (windowClosing_)
        message(kTitle, QStringLiteral("The download completed as the window closed: %1 now holds the whole file.").arg(targetFile_),
                int(platform::MsgIcon::Information));
    emit transferEnded(QStringLiteral("completed"));
}

bool frmMain::StartFtpDownload()
{
    stopFtpJob();
    if (!keptPartAsLeft())
        return false;
    leaveToNote_ = true;
    const auto address = DownloadAddress::splitFtp(downloadUrl_, CFTPConnection::placeholderPassword());
    FtpDownloadJob::Setup s;
    if (address)
        s.address = *address;
    s.targetFile = targetFile_;
    s.startPoint = 0;
    // The restart fetches the last bytes kept again, to compare them. A fresh download
    // empties the file when its transfer begins (written where it is: a link the user
    // chose and the file's other names keep it).
    if (resumeMode_ && (part_ || QFileInfo::exists(targetFile_)))
        s.startPoint = resumeOffset_ = resumeStart(keptLength());
    makePartBesideAnEarlierFile();
    s.part = part_ ? part_->file : nullptr;
    s.seen = seenFile_ = std::make_shared<TargetLock::SeenFile>();
    std::tie(s.rollbackOn, s.rollbackAmount) = rollbackSetting();
    if (s.startPoint > 0) {
        const ResumeRecord kept = keptRecord();
        s.expectedStamp = kept.validator;
        s.expectedSize = kept.total;
    }
    bool ok = false;
    int timeout = DownloaderSettings::read(setup_.machine, QStringLiteral("FTP Timeout"), QStringLiteral("30")).trimmed().toInt(&ok);
    if (!ok || timeout == 0 || timeout < -32768 || timeout > 32767)
        timeout = 30;
    s.timeoutSeconds = timeout;
    s.passive = numberOf(DownloaderSettings::read(setup_.machine, QStringLiteral("FTP PASV"), QStringLiteral("1")), 0) != 0;
    startTime_.start();
    ftpCompleted_ = false;

    auto* job = new FtpDownloadJob(s);
    CFtpConnection_ = job;
    connect(job, &FtpDownloadJob::replyMessage, this, &frmMain::appendLog);
    connect(job, &FtpDownloadJob::stateChanged, this, [this](int state) {
        const QString name = FtpReply::stateName(state);
        if (!name.isEmpty())
            appendLog(name + QStringLiteral("\r\n"));
    });
    auto writing = std::make_shared<bool>(false);
    connect(job, &FtpDownloadJob::downloadProgress, this, [this, writing](qint64 bytes) {
        if (!*writing) {
            // The file is written now (made, maybe): its other names (hard links made to it)
            // are held too, as the writer's thread saw it.
            if (seenFile_)
                targetLock_.holdFile(*seenFile_);
            // Written again from now on: what the last transfer left says nothing of it.
            if (!part_)
                resumeRecords_.clearLeft(targetFile_);
        }
        *writing = true;
        bytesReceived_ = bytes;
        updateSpeed();
    });
    connect(job, &FtpDownloadJob::writingKept, this, [this] {
        partIsOurs_ = true;
        if (!part_)
            asChosen_.reset();
    });
    connect(job, &FtpDownloadJob::totalSizeKnown, this, [this](qint64 size) { totalSize_ = size; });
    connect(job, &FtpDownloadJob::fileKnown, this, [this](qint64 size, const QString& stamp) {
        keepWhatTheServerSaid({stamp, size});
    });
    connect(job, &FtpDownloadJob::promptRequested, this, [this, job](FtpDownloadJob::PromptKind kind, const QString& text) {
        if (kind == FtpDownloadJob::PromptKind::NoResume) {
            message(QStringLiteral("No Resuming Support"), text, int(platform::MsgIcon::Critical));
            return;
        }
        if (kind == FtpDownloadJob::PromptKind::Changed) {
            appendLog(text.left(text.indexOf(QStringLiteral("\r\n\r\n"))) + QStringLiteral("\r\n"));
            const auto answer = platform::showMessage(this, kTitle, text, platform::MsgButtons::YesNo, platform::MsgIcon::Question);
            if (answer == platform::MsgAnswer::Yes) {
                // A fresh download: its sizes and percentage start again.
                resumeMode_ = false;
                partIsOurs_ = false;
                resumeOffset_ = 0;
                bytesReceived_ = 0;
                totalSize_ = 0;
                setProperty("Tag", QStringLiteral("0"));
            }
            job->answerPrompt(answer == platform::MsgAnswer::Yes);
            return;
        }
        const auto icon = kind == FtpDownloadJob::PromptKind::Download ? platform::MsgIcon::None : platform::MsgIcon::Critical;
        const auto answer = platform::showMessage(this, kTitle, text, platform::MsgButtons::RetryCancel, icon);
        job->answerPrompt(answer == platform::MsgAnswer::Retry);
    });
    // The end of a job another one has replaced (its signal already on its way) is not this
    // transfer's: waiting for the new job there would hold the window.
    const quint64 generation = ++ftpJobs_;
    connect(job, &FtpDownloadJob::finishedWith, this, [this, generation](FtpDownloadJob::Outcome outcome, const QString& text) {
        if (generation == ftpJobs_)
            onFtpFinished(outcome, text);
    });
    job->start();
    return true;
}

void frmMain::onFtpFinished(FtpDownloadJob::Outcome outcome, const QString& text)
{
    if (FtpDownloadJob* job = CFtpConnection_) {
        job->wait();
        if (job->fileLetGo())
            leaveUnanswered();
        job->deleteLater();
        CFtpConnection_ = nullptr;
    }
    switch (outcome) {
    case FtpDownloadJob::Outcome::NoAnswer:
        // The file is let go as it was; nothing more is asked of its file system.
        message(kTitle, text, int(platform::MsgIcon::Critical));
        endUnanswered();
        break;
    case FtpDownloadJob::Outcome::Completed:
        ftpCompleted_ = true;
        completeDownload();
        break;
    case FtpDownloadJob::Outcome::Paused:
        noteWhatIsLeft();
        emit transferEnded(QStringLiteral("paused"));
        break;
    case FtpDownloadJob::Outcome::Stopped:
        noteWhatIsLeft();
        emit transferEnded(QStringLiteral("stopped"));
        break;
    case FtpDownloadJob::Outcome::GaveUp:
        // The user gave up after a failure (the prompt said why): back to idle, the partial
        // file kept for Resume.
        showAborted(QString());
        break;
    }
}

void frmMain::updateSpeed()
{
    if (!startTime_.isValid())
        return;
    const qint64 transferred = resumeMode_ ? bytesReceived_ - resumeOffset_ : bytesReceived_;
    if (const auto speed = DownloadText::transferSpeed(transferred, startTime_.elapsed() / 1000.0))
        transferSpeed_ = *speed;
}

void frmMain::cmdPause_Click()
{
    // A click that no longer applies changes nothing: the toolkit delivers a shortcut's
    // click a moment after the key, when the download may have ended meanwhile.
    const bool pausing = cmdPause->text() == QLatin1String("&Pause");
    if (!cmdPause->isEnabled() || (pausing && !transferRunning()))
        return;
    // Any running transfer pauses, of a known length or not, before its reply or its first
    // byte too; only one over HTTP whose announced bytes are all in has nothing left to
    // pause. An FTP transfer with every byte in still waits for the server's final reply,
    // which may never come: it pauses, and Resume ends it.
    if (pausing && !ftpMode_ && totalSize_ > 0 && bytesReceived_ >= totalSize_)
        return;
    cmdDownload->setEnabled(false);
    // A paused download can still be given up: Stop stays for it.
    cmdStop->setEnabled(pausing);
    if (pausing) {
        cmdPause->setText(QStringLiteral("&Resume"));
        ftpPaused_ = true;
        tmrTimeLeft.stop();
        // Nothing comes while paused: no time left can be told.
        lblRemaining->clear();
        if (ftpMode_) {
            picDownloadProgress->hide();
            lblStatus->setText(QStringLiteral("Download Paused"));
            lblStatus->show();
            if (CFtpConnection_)
                CFtpConnection_->pause();
        } else {
            if (!sckDownload_.active())
                return;
            startTime_.invalidate();
            headerText_.clear();
            const quint64 before = completions_;
            CloseSocket();
            // Its last step had begun to put the whole file in place: it completed instead.
            if (completions_ != before) {
                cmdPause->setText(QStringLiteral("&Pause"));
                ftpPaused_ = false;
                tmrTimeLeft.start();
                return;
            }
            noteWhatIsLeft();
            picDownloadProgress->hide();
            lblStatus->setText(QStringLiteral("Download Paused"));
            lblStatus->show();
        }
        return;
    }
    // The part is asked about before anything else: its folder may have stopped answering
    // while the download was paused.
    if (!targetAnswers(targetFile_)) {
        endUnanswered();
        return;
    }
    cmdStop->setEnabled(true);
    cmdPause->setText(QStringLiteral("&Pause"));
    ftpPaused_ = false;
    tmrTimeLeft.start();
    if (ftpMode_) {
        if (FtpDownloadJob* old = CFtpConnection_) {
            old->disconnect(this);
            old->stop();
            old->wait();
            if (old->fileLetGo())
                leaveUnanswered();
            delete old;
        }
        picDownloadProgress->show();
        lblStatus->hide();
        continueFromKept();
        StartFtpDownload();
    } else if (!sckDownload_.active()) {
        picDownloadProgress->show();
        lblStatus->hide();
        continueFromKept();
        startHttp();
    }
}

void frmMain::cmdStop_Click()
{
    // As with Pause: a click that arrives after the download ended changes nothing.
    const bool paused = cmdPause->text() == QLatin1String("&Resume");
    if (!cmdStop->isEnabled() || (!transferRunning() && !paused))
        return;
    setBackColour(cmdDownload, QColor(255, 128, 0));
    if (paused) {
        // Given up while paused: an FTP job still ending its transfer ends here, the part is
        // left as a Stop leaves it, and the file is let go.
        stopFtpJob();
        cmdPause->setText(QStringLiteral("&Pause"));
        ftpPaused_ = false;
        tmrTimeLeft.start();
        picDownloadProgress->hide();
        lblStatus->setText(QStringLiteral("Download Aborted"));
        lblStatus->show();
        showEnd(QStringLiteral("Download Aborted"));
        Reset();
        emit transferEnded(QStringLiteral("stopped"));
        return;
    }
    if (ftpMode_) {
        ftpPaused_ = true;
        if (!CFtpConnection_)
            return;
        picDownloadProgress->hide();
        lblStatus->setText(QStringLiteral("Download Aborted"));
        lblStatus->show();
        CFtpConnection_->stop();
        showEnd(QStringLiteral("Download Aborted"));
        Reset();
        return;
    }
    if (!sckDownload_.active())
        return;
    const quint64 before = completions_;
    CloseSocket();
    // Its last step had begun to put the whole file in place: it completed instead.
    if (completions_ != before)
        return;
    picDownloadProgress->hide();
    lblStatus->setText(QStringLiteral("Download Aborted"));
    lblStatus->show();
    showEnd(QStringLiteral("Download Aborted"));
    Reset();
}

void frmMain::cmdRun_Click()
{
    if (!cmdRun->isEnabled())
        return;
    setPanel(int(PageText::Kind::None), QStringLiteral("Open ") + targetFile_);
    (void)platform::openWithDesktop(targetFile_);
}

void frmMain::Command2_Click()
{
    if (refusesToShow(txtURL->text()))
        return;
    tbBrowser_on();
    timTimer.start();
    pageLoading_ = true; // busy from the navigation on, as the page view reports no state before it starts
    navigationCaught_ = false;
    WebBrowser1->setUrl(QUrl::fromUserInput(txtURL->text()));
}

bool frmMain::refusesToShow(const QString& address)
{
    return refusesToShow(QUrl::fromUserInput(address));
}

bool frmMain::refusesToShow(const QUrl& url)
{
    const QString refusal = platform::NavigationRules::localRefusal(url);
    if (refusal.isEmpty())
        return false;
    message(kTitle, refusal, int(platform::MsgIcon::Critical));
    return true;
}

// ---- timers ------------------------------------------------------------------

void frmMain::timTimer_Timer()
{
    if (pageLoading_) {
        setWindowTitle(QStringLiteral("Quarn Download v1.03 "));
        return;
    }
    timTimer.stop();
    setWindowTitle(QStringLiteral("Quarn Download: ") + txtURL->text());
}

void frmMain::tmrUpdateProgress_Timer()
{
    if (bytesReceived_ <= 0)
        return;
    lblRecieve->setText(PROBas::FormatByteSize(static_cast<double>(bytesReceived_)));
    if (totalSize_ <= 0) {
        lblSize->setText(QStringLiteral("Unknown"));
        return;
    }
    lblSize->setText(PROBas::FormatByteSize(static_cast<double>(totalSize_)));
    // Never past 100: more bytes than the size announced is no progress beyond the whole.
    progressPercent_ = static_cast<int>(
        std::lround(static_cast<double>(qMin(bytesReceived_, totalSize_)) / static_cast<double>(totalSize_) * 100.0));
    PROBas::DrawProgressBar(picDownloadProgress, progressPercent_, false);
    // The title tells a transfer under way: once one ended (a box may be saying why while
    // this timer goes on), its end stands there, not the percentage it had reached.
    if (transferRunning() && property("Tag").toString().toInt() < progressPercent_) {
        setWindowTitle(QStringLiteral("%1%").arg(progressPercent_));
        setProperty("Tag", QString::number(progressPercent_));
    }
}

void frmMain::tmrTimeLeft_Timer()
{
    // The clock goes on while a box says why a transfer ended; the numbers of that
    // transfer, still held until it is reset, tell no time left.
    if (!transferRunning() || totalSize_ <= 0 || bytesReceived_ <= 0 || !(transferSpeed_ > 0))
        return;
    if (totalSize_ <= bytesReceived_)
        return; // the engine reports the end; the count alone proves nothing
    if (++elapsedSeconds_ == 60) {
        elapsedSeconds_ = 0;
        if (++elapsedMinutes_ == 60) {
            elapsedMinutes_ = 0;
            ++elapsedHours_;
        }
    }
    cmdRun->setEnabled(false);
    lblElapsed->setText(DownloadText::clockText(elapsedHours_, elapsedMinutes_, elapsedSeconds_));
    lblRemaining->setText(DownloadText::ConvertTime(DownloadText::secondsLeft(totalSize_ - bytesReceived_, transferSpeed_)));
    lblSpeed->setText(DownloadText::speedText(transferSpeed_) + QStringLiteral(" Kbps"));
}

// ---- views and menus ---------------------------------------------------------

void frmMain::tbBrowser_on()
{
    if (mnuViewMin->isChecked()) {
        setTwipsSize(8350, 5790);
        StatusBar1->show();
        mnuViewMin->setChecked(false);
    }
    Picture1->show();
    RichTextBox1->hide();
    for (const char* key : {"spr1", "Back", "For", "Stop", "Refresh", "Home", "Favorites", "spr2"})
        for (QAction* a : MainToolbar->actions())
            if (a->objectName() == QLatin1String(key))
                a->setVisible(true);
}

void frmMain::tbBrowser_off()
{
    for (const char* key : {"spr1", "Back", "For", "Stop", "Refresh", "Home", "Favorites", "spr2"})
        for (QAction* a : MainToolbar->actions())
            if (a->objectName() == QLatin1String(key))
                a->setVisible(false);
    Picture1->hide();
    RichTextBox1->show();
}

void frmMain::TabStrip1_Click(int index)
{
    const QString key = TabStrip1->tabData(index).toString();
    if (key == QLatin1String("Browser")) {
        tbBrowser_on();
    } else if (key == QLatin1String("Report")) {
        tbBrowser_off();
        showPlainText(TxtHeader->Text());
    } else if (key == QLatin1String("Links")) {
        tbBrowser_off();
        mnuFileSource_Click();
    } else if (key == QLatin1String("Sourse")) {
        tbBrowser_off();
        mnuViewCode_Click();
    } else if (key == QLatin1String("Dounloads")) {
        tbBrowser_off();
        mnuFileDownloads_Click();
    } else if (key == QLatin1String("Images")) {
        tbBrowser_off();
        mDialogHook::SetFormNotTopMost(this);
        if (!Form1_) {
            Form1_ = new frmImageScan(*this, *WebBrowser1);
            Form1_->Form_Load();
        } else {
            Form1_->show();
            Form1_->raise();
        }
        if (Form1_->isMinimized())
            Form1_->showNormal();
    }
}

void frmMain::showImageList(const QString& list)
{
    tbBrowser_off();
    Picture1->hide();
    RichTextBox1->show();
    RichTextBox1->setText(list);
    if (TabStrip1->currentIndex() != 5)
        TabStrip1->setCurrentIndex(5);
}

frmImageScan* frmMain::imagesWindow() const
{
    return Form1_;
}

void frmMain::mnuViewMin_Click()
{
    if (!mnuViewMin->isChecked()) {
        setTwipsSize(8350, 5790);
        StatusBar1->show();
        return;
    }
    if (isMaximized())
        showNormal();
    StatusBar1->hide();
    setTwipsSize(7350, 2890);
}

void frmMain::mnuViewTop_Click()
{
    if (mnuViewTop->isChecked())
        mDialogHook::SetFormTopMost(this);
    else
        mDialogHook::SetFormNotTopMost(this);
}

void frmMain::mnuDownloadOptions_Click()
{
    mDialogHook::SetFormNotTopMost(this);
    auto* dialog = new frmDownloadItOptions(setup_.machine, this);
    dialog->show();
}

void frmMain::mnuSettingsProxy_Click()
{
    mDialogHook::SetFormNotTopMost(this);
    // The tick follows the stored setting, not the click.
    mnuSettingsProxy->setChecked(
        numberOf(DownloaderSettings::read(setup_.machine, QStringLiteral("Proxy Use"), QStringLiteral("0")), 0) == 1);
    auto* dialog = new frmProxy(setup_.machine, this);
    dialog->show();
}

void frmMain::mnuAbout_Click()
{
    mDialogHook::SetFormNotTopMost(this);
    frmAbout* about = frmAbout::showFor(AboutProgram::Downloader, nullptr);
    if (about)
        connect(about, &frmAbout::madeTopmost, this, [this] { setAlwaysOnTopTick(true); }, Qt::UniqueConnection);
}


// ---- page analyzer ---------------------------------------------------------------

QIcon frmMain::kindPicture(int kind) const
{
    switch (static_cast<PageText::Kind>(kind)) {
    case PageText::Kind::Download: return pictures::icon(pictures::tables::downloader, QStringLiteral("Image5"));
    case PageText::Kind::Media: return pictures::icon(pictures::tables::downloader, QStringLiteral("Image8"));
    case PageText::Kind::Mail: return pictures::icon(pictures::tables::downloader, QStringLiteral("Image4"));
    case PageText::Kind::Page: return pictures::icon(pictures::tables::downloader, QStringLiteral("Image6"));
    case PageText::Kind::None: break;                                                           // imgBlank
    }
    return {};
}

void frmMain::setPanel(int kind, const QString& text)
{
    panel1Kind_ = kind;
    const QIcon picture = kindPicture(kind);
    panel1Picture_->setPixmap(picture.isNull() ? QPixmap() : pictures::pixmap(picture, 16));
    panel1Text_->setText(text);
}

QString frmMain::statusPanelText() const
{
    return panel1Text_->text();
}

int frmMain::statusPanelKind() const
{
    return panel1Kind_;
}

void frmMain::ClassifyUrl()
{
    const QString address = txtURL->text();
    const PageText::Kind kind = PageText::ClassifyUrl(address);
    const QColor orange(255, 128, 0);
    if (kind == PageText::Kind::Download || kind == PageText::Kind::Media) {
        const QDateTime now = QDateTime::currentDateTime();
        appendLog(QStringLiteral("Date: ") + QLocale().toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" - ")
                  + QLocale().toString(now.time(), QLocale::LongFormat)
                  + (kind == PageText::Kind::Download ? QStringLiteral(" Scan Download: ") : QStringLiteral(" Scan Media: "))
                  + PageText::maskPassword(address) + QStringLiteral("\r\n"));
        setBackColour(cmdDownload, orange);
        Command1->setIcon(kindPicture(int(kind)));
        Command1->setProperty("kind", int(kind));
        setBackColour(Command2, QColor());
        return;
    }
    Command1->setIcon(kindPicture(int(PageText::Kind::Page)));
    Command1->setProperty("kind", int(PageText::Kind::Page));
    setBackColour(cmdDownload, QColor());
    setBackColour(Command2, orange);
}

bool frmMain::BeforeNavigate2(const QUrl& url)
{
    const QString address = url.toString();
    if (PageText::catchesNavigation(address)) {
        setPanel(int(PageText::Kind::Download), panel1Text_->text());
        Command1->setIcon(kindPicture(int(PageText::Kind::Download)));
        txtURL->setText(address);
        // The view ends the navigation we cancelled as a failed load; that end is not an error.
        navigationCaught_ = true;
        return true;
    }
    setWindowTitle(QStringLiteral("Quarn Download: ") + txtURL->text());
    return false;
}

void frmMain::DocumentComplete(bool ok)
{
    const bool caught = navigationCaught_;
    navigationCaught_ = false;
    if ((caught || platform::WebReturns::refusedLoad(*WebBrowser1->page())) && !ok)
        return;
    // The blank page a refused first page's reason is drawn on is none to save or scan.
    if (platform::LocalDocuments::showsFirstRefusal(*WebBrowser1->page()))
        return;
    // The next showing of the images window scans the new page.
    if (Form1_) {
        Form1_->close();
        Form1_ = nullptr;
    }
    if (!ok)
        setPanel(int(PageText::Kind::None), QStringLiteral("Navigation Error auto ignore in ") + platform::LocalFrames::shownUrl(*WebBrowser1->page()).toString());
    setWindowTitle(QStringLiteral("Quarn Download: ") + txtURL->text());
    const QString mode = Command1->property("Tag").toString();
    if (mode == QLatin1String("SAVEPAGE")) {
        mDialogHook::SetFormNotTopMost(this);
        showMinimized();
        setTwipsSize(8350, 5790);
        Command1->setProperty("Tag", QString());
        const auto chosen = choosePageFile ? choosePageFile(pageFileName()) : std::nullopt;
        if (chosen && !chosen->isEmpty())
            (void)platform::WebPageCommands::savePageInto(*WebBrowser1->page(), this, *chosen); // a refusal is said there
    } else if (mode == QLatin1String("VIEWIMAG")) {
        mDialogHook::SetFormTopMost(this);
        showNormal();
        setTwipsSize(8350, 5790);
        Command1->setProperty("Tag", QString());
        Form1_ = new frmImageScan(*this, *WebBrowser1);
        Form1_->Form_Load();
        mDialogHook::SetFormTopMost(Form1_);
    }
    Form_Resize();
}

void frmMain::ProgressChange(qint64 progress, qint64 progressMax)
{
    if (progressMax > 0 && progressMax <= INT_MAX)
        ProgressBar1->setMaximum(static_cast<int>(progressMax));
    if (progress >= ProgressBar1->minimum() && progress <= ProgressBar1->maximum())
        ProgressBar1->setValue(static_cast<int>(progress));
    if (progress > 1)
        Command1->hide();
    const bool complete = ProgressBar1->value() == ProgressBar1->maximum();
    setBackColour(Command2, platform::NavigationRules::progressLight(progress, false, complete));
    if (complete)
        Command1->show();
    ProgressBar1->update();
}

void frmMain::StatusTextChange(const QString& text)
{
    setPanel(int(PageText::statusKind(text)), text);
}

QString frmMain::GetHyperlink(const QPoint& pos)
{
    const QTextCursor cursor = RichTextBox1->cursorForPosition(pos);
    const QTextBlock block = cursor.block();
    // Only the point's line is read: the word never crosses a line end.
    const QString line = block.text() + QStringLiteral("\r\n");
    const auto h = PageText::GetHyperlink(line, cursor.position() - block.position(), cursor.position() <= 0);
    if (!h.changed)
        return {};
    setPanel(int(h.picture), h.panelText);
    RichTextBox1->viewport()->setCursor(h.hand ? Qt::PointingHandCursor : Qt::IBeamCursor);
    return h.word;
}

void frmMain::txtURL_Drop(const QMimeData* data)
{
    // A list of local files is a file drop even where the desktop also offers it as text.
    const bool files = data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile();
    const bool text = !files && data->hasText();
    if (text) {
        const QString address = PageText::droppedAddress(data->text());
        if (address.isEmpty())
            return;
        txtURL->setText(address);
    } else if (files) {
        for (const QUrl& url : data->urls()) {
            const QFileInfo file(url.toLocalFile());
            if (!file.isFile() || !file.fileName().toUpper().endsWith(QLatin1String(".URL")))
                continue;
            QFile f;
            if (!platform::TextFile::openRegularFile(file.filePath(), f))
                continue;
            // Two lines are all that is read, however large the file.
            const QByteArray head = f.read(64 * 1024);
            if (const auto address = PageText::shortcutAddress(head))
                txtURL->setText(*address);
        }
    }
    if (text && numberOf(DownloaderSettings::read(setup_.machine, QStringLiteral("Download Drop"), QStringLiteral("0")), 0) == 1)
        StartUpdate(data->text());
    ClassifyUrl();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtURL && event->type() == QEvent::Drop) {
        txtURL_Drop(static_cast<QDropEvent*>(event)->mimeData());
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        return true;
    }
    if (watched == RichTextBox1->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            sLinkUnderMouse = GetHyperlink(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            txtURL->setText(sLinkUnderMouse);
            ClassifyUrl();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::readPageLinks(const std::function<void(const QStringList&)>& done)
{
    // Read by a script of the suite's own world, so the page's scripts neither see nor change it.
    platform::runInPage(*WebBrowser1->page(), QStringLiteral("Array.from(document.links, function (a) { return a.href; })"),
                                       QWebEngineScript::ApplicationWorld, [this, done](const QVariant& value) {
                                           if (closing_)
                                               return;
                                           done(value.toStringList());
                                           emit listBuilt();
                                       });
}

void frmMain::mnuFileDownloads_Click()
{
    Picture1->hide();
    RichTextBox1->show();
    RichTextBox1->clear();
    readPageLinks([this](const QStringList& links) { showPlainText(PageText::downloadsList(links)); });
}

void frmMain::mnuFileSource_Click()
{
    Picture1->hide();
    RichTextBox1->show();
    RichTextBox1->clear();
    readPageLinks([this](const QStringList& links) { showPlainText(PageText::linksList(links)); });
}

void frmMain::showPlainText(const QString& text)
{
    // Plain text takes the format at the caret, which the Source tab's colouring left
    // in a colour of its own: the list is in the view's colour.
    QTextCharFormat plain = RichTextBox1->currentCharFormat();
    plain.clearForeground();
    plain.clearBackground();
    RichTextBox1->setCurrentCharFormat(plain);
    RichTextBox1->setPlainText(text);
}

namespace {

// The page's HTML read a piece at a time: a large page's text handed over in
// one piece holds the window while it is converted. Each reading keeps the
// text in a variable of its own in the page's application world; a piece never
// ends between the two halves of a surrogate pair (a lone half would not come
// through). A page that went away meanwhile is read again in one piece.
class SourceReader : public std::enable_shared_from_this<SourceReader> {
public:
    using Done = std::function<void(const QString&)>;
    static void read(QWebEnginePage* page, Done done)
    {
        static int readings = 0;
        auto reader = std::shared_ptr<SourceReader>(new SourceReader(page, std::move(done), ++readings));
        reader->start();
    }

private:
    static constexpr int kPiece = 256 * 1024;

    SourceReader(QWebEnginePage* page, Done done, int number)
        : page_(page), done_(std::move(done)), name_(QStringLiteral("velmoraSource%1").arg(number))
    {
    }
    void start()
    {
        auto self = shared_from_this();
        run(QStringLiteral("window.%1 = document.documentElement ? document.documentElement.innerHTML : ''; %1.length")
                .arg(name_),
            [self](const QVariant& length) {
                self->total_ = length.toLongLong();
                self->text_.reserve(self->total_);
                self->next();
            });
    }
    void next()
    {
        if (text_.size() >= total_) {
            run(QStringLiteral("delete window.%1;").arg(name_), [](const QVariant&) {});
            done_(text_);
            return;
        }
        auto self = shared_from_this();
        run(QStringLiteral("(function (s, i, n) {"
                           "  if (typeof s !== 'string') return null;"
                           "  var e = Math.min(s.length, i + n), c = s.charCodeAt(e - 1);"
                           "  if (e < s.length && c >= 0xD800 && c <= 0xDBFF) e--;"
                           "  return s.substring(i, e);"
                           "})(window.%1, %2, %3)")
                .arg(name_)
                .arg(text_.size())
                .arg(kPiece),
            [self](const QVariant& piece) {
                if (piece.typeId() != QMetaType::QString || piece.toString().isEmpty()) {
                    self->run(QStringLiteral("document.documentElement ? document.documentElement.innerHTML : ''"),
                              [self](const QVariant& whole) { self->done_(whole.toString()); });
                    return;
                }
                self->text_ += piece.toString();
                self->next();
            });
    }
    void run(const QString& script, const std::function<void(const QVariant&)>& then)
    {
        if (page_)
            platform::runInPage(*page_, script, QWebEngineScript::ApplicationWorld, then);
    }

    QPointer<QWebEnginePage> page_;
    Done done_;
    QString name_;
    QString text_;
    qsizetype total_ = 0;
};

} // namespace

void frmMain::mnuViewCode_Click()
{
    Picture1->hide();
    // The page's source replaces what the view held: emptied while hidden, it
    // is not laid out again only to be replaced.
    RichTextBox1->setText(QString());
    RichTextBox1->show();
    QPointer<frmMain> self(this);
    SourceReader::read(WebBrowser1->page(), [self](const QString& html) {
        if (!self || self->closing_)
            return;
        self->showSource(html);
        emit self->listBuilt();
    });
}

QString frmMain::ReplaceText(const QString& patrn, const QString& replStr, const QString& textStr)
{
    return ::HtmlColouring::ReplaceText(patrn, replStr, textStr);
}

void frmMain::HTMLViewMode()
{
    showSource(RichTextBox1->Text());
}

// The page's source in the text view in the HTML colours: the start at once,
// the rest between events. The title says so meanwhile.
void frmMain::showSource(const QString& html)
{
    const QString converting = QStringLiteral("Converting Text......");
    if (!sourceView_) {
        sourceView_ = new SourceView(*RichTextBox1, this);
        connect(sourceView_, &SourceView::finished, this, [this, converting] {
            // A title set meanwhile (a page that loaded) stays.
            if (windowTitle() == converting)
                setWindowTitle(sourceCaption_);
            emit sourceColoured();
        });
    }
    sourceView_->cancel();
    sourceCaption_ = windowTitle();
    setWindowTitle(converting);
    sourceView_->show(html);
}

} // namespace downloader
