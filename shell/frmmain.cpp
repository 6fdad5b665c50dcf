/*
 * Builds the main window and runs what its child windows, menus, bars, tabs and status line share.
 * The constructor makes the widgets; MDIForm_Load then applies the stored settings, starts the
 * assistant and opens the first window, and closeEvent ends in MDIForm_Unload, which stores the
 * settings again. attachChild gives a child window an id, whose text form links its entry in
 * children_ with its tab. Activating a child leads to subWindowActivated, which swaps the menu bar
 * and calls the child's Form_Activate. Many toolbar commands reach the active child by the name of
 * a slot, and new windows are opened through Module1.
 */
#include "shell/frmmain.h"

#include "picture/form1.h"
#include "picture/picturedialogs.h"
#include "imaging/picturefile.h"
#include "shell/framepicturehost.h"
#include "insertdialogs/inserttarget.h"
#include <QComboBox>

#include "platform/pictures/menus.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "about/frmabout.h"
#include "shell/frmoptions.h"
#include "shell/frmtip.h"
#include "shell/plugs.h"

#include "calculator/scientific.h"

#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"
#include "platform/core/folders.h"
#include "platform/widgets/spelldialog.h"
#include "shell/assistant.h"
#include "platform/widgets/webviewhost.h"
#include "platform/widgets/windowowner.h"
#include "shell/childtabtext.h"
#include "shell/childwindow.h"
#include "shell/frameclientarea.h"
#include "shell/module1status.h"
#include "shell/module1windows.h"
#include "shell/pictures.h"
#include "shell/searchbar.h"
#include "shell/connection.h"
#include "shell/viewstyles.h"
#include "shell/startupcommand.h"
#include "shell/tabstrip.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QPushButton>
#include <QClipboard>
#include <QCursor>
#include <QMetaObject>
#include <QVBoxLayout>

#include <algorithm>

using shell::ChildTabText::PictureHomePage;
using shell::ChildTabText::PictureNewBrowser;
using shell::ChildTabText::PicturePicture;

namespace {

// One property name with two uses: on a menu it says that addWindowList has hooked it already, on
// an action it marks an entry of the window list, which the next rebuild deletes.
constexpr const char* kWindowListEntry = "velmoraWindowListEntry";

// The address of the character's home in the install hint: the file the suite's
// own assistant is drawn from.
QString characterFile()
{
    return platform::Folders::suitePath(QStringLiteral("Help/Help.dat"));
}

} // namespace

frmMain::frmMain(platform::SettingsStore settings, platform::Launcher launcher, shell::ChildFactory* factory,
                 QWidget* parent)
    : QMainWindow(parent), settings_(std::move(settings)), launcher_(std::move(launcher)), factory_(factory)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmora Vantix"));
    setWindowIcon(shell::Pictures::programIcon());
    // The frame's native window is made before its first page (the assistant is
    // owned by it): made of the kind web views need, it is never made again.
    platform::holdWebViews(this);
    // The order counts: createBrowserBars needs cbrBrowser_ and cbrCategory_, and createTabStrip
    // needs picTabs_, all three made by createClientArea. createMenus comes after them and ends by
    // filling the menu bar.
    createClientArea();
    createBrowserBars();
    createTabStrip();
    createStatusBar();
    createMenus();
    createDocumentBand();
    // The form as designed, until the settings place it.
    const double dpi = platform::logicalDpi(this);
    const QRect designed = platform::twipsToPixels(shell::FrameSettings::designedGeometry(), dpi);
    move(designed.topLeft());
    resize(designed.size());
}

frmMain::~frmMain()
{
    // The calculator panel writes into this frame: it goes first.
    delete calculator_.data();
    // The children go after this object's members: they must not call back.
    for (const Child& c : children_)
        disconnect(c.child->form(), nullptr, this, nullptr);
    // The MDI area and the tab strip are destroyed by the base class, when this class's members
    // are gone. A signal they send while emptying themselves would otherwise still run
    // subWindowActivated or tabMain_Click.
    mdiArea_->disconnect(this);
    tabMain_->disconnect(this);
    delete assistant_;
}

// ---- Building the form ----

void frmMain::createClientArea()
{
    auto* central = new QWidget(this);
    // From top to bottom: the cool bar, the category bar beside the MDI area, the tab strip. The
    // stretch factor of 1 on the middle row and on the MDI area gives them the space that a hidden
    // bar leaves free.
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdiArea_ = new shell::FrameClientArea(central);
    mdiArea_->setObjectName(QStringLiteral("MDIClient"));
    // Makes activateNextSubWindow, used by mnuWindowNext_Click, go by recent use instead of by
    // creation.
    mdiArea_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // Mouse presses and size changes of the client area arrive at the viewport, so the filter sits
    // there and not on mdiArea_ itself.
    mdiArea_->viewport()->installEventFilter(this);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &frmMain::subWindowActivated);
    // The browser cool bar across the top, the category bar at the left edge.
    cbrBrowser_ = new QWidget(central);
    cbrBrowser_->setObjectName(QStringLiteral("cbrBrowser"));
    auto* bands = new QVBoxLayout(cbrBrowser_);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    layout->addWidget(cbrBrowser_);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    cbrCategory_ = new shell::CategoryBar(central);
    // Stays hidden until MDIForm_Load has read the stored style.
    cbrCategory_->hide();
    middle->addWidget(cbrCategory_);
    middle->addWidget(mdiArea_, 1);
    layout->addLayout(middle, 1);
    picTabs_ = new QWidget(central);
    picTabs_->setObjectName(QStringLiteral("picTabs"));
    layout->addWidget(picTabs_);
    setCentralWidget(central);
}

void frmMain::createBrowserToolbars()
{
    struct Button {
        const char* key;
        const char* tip;
    };
    static const Button band1[] = {
        {"New", "Open a new text Document"},
        {"Ie", "Open a new Internet Explorer"},
        {"Open", "Open a web page"},
        {"Save", "Save active Page as"},
        {"Print", "Print active web page"},
        {"Preview", "Print Preview web page"},
        {"Copy", "Copy selectec objects to clipboard"},
        {"Paste", "Paste clipboard objects  ( you must be in Edit mode ) "},
        {"PopupON", "LET open all popup windows"},
        {"PopupASK", "ASK you beafore open a popup window"},
        {"PopupOFF", "KILL all popup windows"},
        {"Offline", "Work OFF line using disk cash memory (Read  Help for more details)"},
        {"capture", "Quarn Screen Capture"},
        {"Gallery", "Quarn Paint"},
        {"Pad", "Quarn Notepad"},
        {"Lumbrae", "Quarn Web Edit"},
    };
    static const Button band2[] = {
        {"Source", "Page Source"}, {"Code", "Source Code Edit"},
        {"Links2", "Page Links as Text"}, {"Links", "Page Links as Page"},
        {"Mails", "Page Mails"}, {"Downloads", "Page Downloads"},
        {"Style", "Navigation Style Button"},
    };
    // A key has three jobs: it picks the icon, becomes the object name by which browserButton
    // finds the action, and is the argument of the click handler. Renaming one in the tables means
    // changing the comparisons in the two ButtonClick methods and the browserButton calls too.
    const auto fill = [this](QToolBar* bar, const auto& table, void (frmMain::*handler)(const QString&)) {
        bar->setIconSize(QSize(16, 16));
        for (const Button& b : table) {
            const QString key = QString::fromLatin1(b.key);
            QAction* action = bar->addAction(pictures::icon(pictures::tables::orbiskFrame, key), key);
            action->setObjectName(key);
            action->setToolTip(QString::fromLatin1(b.tip));
            // The lambda copies handler and key, since it runs long after the loop and its locals
            // are gone.
            connect(action, &QAction::triggered, this, [this, handler, key] { (this->*handler)(key); });
        }
    };
    tbrBrowser1_ = new QToolBar(cbrBrowser_);
    tbrBrowser1_->setObjectName(QStringLiteral("tbrBrowser1"));
    fill(tbrBrowser1_, band1, &frmMain::tbrBrowser1_ButtonClick);
    // browserButton looks through the first bar before the second, which is not made yet. Offline
    // is in the first, so the search ends there; a button of the second bar could not be looked up
    // at this point.
    browserButton(QStringLiteral("Offline"))->setCheckable(true);
    tbrBrowser2_ = new QToolBar(cbrBrowser_);
    tbrBrowser2_->setObjectName(QStringLiteral("tbrBrowser2"));
    fill(tbrBrowser2_, band2, &frmMain::tbrBrowser2_ButtonClick);
    cbrBrowser_->layout()->addWidget(tbrBrowser1_);
    cbrBrowser_->layout()->addWidget(tbrBrowser2_);
    // Comes after the buttons are made, because it looks three of them up by key. Until then all
    // three popup buttons would show side by side.
    setPopupMode(PopupMode::On);
}

QAction* frmMain::browserButton(const QString& key) const
{
    // Gives null for a key that is in neither bar. The callers in this file use the result at
    // once, so the keys they pass must stay in the tables of createBrowserToolbars.
    for (QToolBar* bar : {tbrBrowser1_, tbrBrowser2_})
        for (QAction* action : bar->actions())
            if (action->objectName() == key)
                return action;
    return nullptr;
}

void frmMain::setPopupMode(PopupMode mode)
{
    // The mode is kept in no field of its own: which of the three buttons is visible is the state,
    // and popupMode reads it back. A change that shows two of them would leave the mode to the
    // order of the tests there.
    browserButton(QStringLiteral("PopupON"))->setVisible(mode == PopupMode::On);
    browserButton(QStringLiteral("PopupASK"))->setVisible(mode == PopupMode::Ask);
    browserButton(QStringLiteral("PopupOFF"))->setVisible(mode == PopupMode::Off);
}

bool frmMain::callActive(const char* member)
{
    shell::ChildWindow* child = activeChild();
    // The form is called by slot name through Qt's meta-object, so the frame needs no common
    // interface for these commands. False means that there is no active child or that its form has
    // no such slot without arguments. The direct connection finishes the command before this
    // returns.
    return child && QMetaObject::invokeMethod(child->form(), member, Qt::DirectConnection);
}

bool frmMain::pageCommand(int command, QString* error)
{
    // There are two kinds of failure: error is filled when the active form could not be called at
    // all, while false with error left alone means that ExecWB ran and returned false. A caller
    // that looks at error alone shows no message in the second case.
    shell::ChildWindow* child = activeChild();
    bool done = false;
    if (!child || !QMetaObject::invokeMethod(child->form(), "ExecWB", Qt::DirectConnection, Q_RETURN_ARG(bool, done),
                                             Q_ARG(int, command))) {
        *error = QStringLiteral("Object doesn't support this property or method");
        return false;
    }
    return done;
}

void frmMain::tbrBrowser1_ButtonClick(const QString& key)
{
    // The branches leave their trouble in error, and the one test at the end reports it, so a
    // click gives at most one error message from here. An unknown key runs no branch and stays
    // silent.
    QString error;
    const auto notSupported = [&error] { error = QStringLiteral("Object doesn't support this property or method"); };
    const auto start = [&](const QString& program) {
        const platform::LaunchResult started = launcher_.start(program);
        if (!started)
            error = started.error;
    };
    if (key == QLatin1String("New")) {
        NewDocument();
    } else if (key == QLatin1String("Ie")) {
        Module1::OpenBrowserWindow(*this, QStringLiteral("Home Page"), shell::ChildTabText::PictureNewBrowser);
    } else if (key == QLatin1String("Open")) {
        if (!callActive("mnuFileOpen_Click"))
            notSupported();
    } else if (key == QLatin1String("Save")) {
        shell::ChildWindow* child = activeChild();
        // The form's brwWebBrowserTag property picks the command number: NOTE sends 3, any other
        // text sends 4. Without an active child note is false, and pageCommand then fills error.
        const bool note = child && child->form()->property("brwWebBrowserTag").toString() == QLatin1String("NOTE");
        pageCommand(note ? 3 : 4, &error);
    } else if (key == QLatin1String("Print")) {
        if (!callActive("mnuFilePrint_Click"))
            notSupported();
    } else if (key == QLatin1String("Preview")) {
        pageCommand(7, &error);
    } else if (key == QLatin1String("Copy")) {
        // Emptied first so that text found after the command must come from it. Old clipboard text
        // would otherwise switch the two buttons although nothing was copied.
        QApplication::clipboard()->clear();
        if (pageCommand(12, &error) && !QApplication::clipboard()->text().isEmpty()) {
            tbrSearch_->Command4()->show();
            tbrSearch_->Command2()->hide();
        }
    } else if (key == QLatin1String("Paste")) {
        pageCommand(13, &error);
        Module1::ShowStatus(*this, QStringLiteral(" This option work in Lumbrae edit mode only !"));
    } else if (key == QLatin1String("PopupON")) {
        // The key names the mode that was shown when the button was clicked, so each of these
        // branches sets the one after it: ON leads to ASK, ASK to OFF and OFF back to ON.
        setPopupMode(PopupMode::Ask);
    } else if (key == QLatin1String("PopupASK")) {
        setPopupMode(PopupMode::Off);
        Module1::ShowStatus(*this,
                            QStringLiteral(" Warning: Some web pages need to open a popup window to work correctly !"));
    } else if (key == QLatin1String("PopupOFF")) {
        setPopupMode(PopupMode::On);
    } else if (key == QLatin1String("Offline")) {
        // The button shows the state, which the active window's command decides.
        browserButton(QStringLiteral("Offline"))->setChecked(offline_);
        // Qt has flipped the checkable button before this handler runs, hence the reset above. If
        // the active form lacks the command, the button therefore still agrees with offline_ and
        // just the error is shown.
        if (!callActive("workofline_Click"))
            notSupported();
    } else if (key == QLatin1String("capture")) {
        start(QStringLiteral("capture"));
    } else if (key == QLatin1String("Gallery")) {
        // The editor is a window of this program, unlike the three tools run by start, but it
        // reports its outcome in the same LaunchResult form.
        const platform::LaunchResult shown = showPictureEditor();
        if (!shown)
            error = shown.error;
    } else if (key == QLatin1String("Pad")) {
        start(QStringLiteral("Scrivane"));
    } else if (key == QLatin1String("Lumbrae")) {
        start(QStringLiteral("Lumbrae"));
    }
    if (!error.isEmpty())
        Module1::ShowError(*this, error, QStringLiteral(" tbrBrowser1 Button Click."));
}

void frmMain::tbrBrowser2_ButtonClick(const QString& key)
{
    // Handled ahead of the table, because it opens the Start menu at the mouse and needs no active
    // child.
    if (key == QLatin1String("Style")) {
        mnuWindow_->popup(QCursor::pos());
        return;
    }
    // Pairs a button key with the slot that callActive looks for in the active form. The slot is a
    // plain string, so a misspelled or renamed one is not noticed until the click, which then
    // shows the error below.
    static const std::pair<const char*, const char*> tools[] = {
        {"Source", "mnuSrce_Click"},        {"Code", "mnuToolCorvello_Click"}, {"Links2", "PageLinks_Click"},
        {"Links", "mnuViewLinkPage_Click"}, {"Mails", "mnuEditPic_Click"},     {"Downloads", "mnuViewDownloads_Click"},
    };
    for (const auto& [name, member] : tools) {
        if (key != QLatin1String(name))
            continue;
        shell::ChildWindow* child = activeChild();
        if (!child) {
            Module1::ShowError(*this, QStringLiteral("Object variable or With block variable not set"),
                               QStringLiteral("Velmora : tbrBrowser_ButtonClick v1.04 Vantix"));
            return;
        }
        const QString tag = child->Tag();
        // For a child with another tag, such as a document, the click ends here without a message.
        if (tag != QLatin1String("Browser") && tag != QLatin1String("Popup"))
            return;
        if (!callActive(member))
            Module1::ShowError(*this, QStringLiteral("Object doesn't support this property or method"),
                               QStringLiteral("Velmora : tbrBrowser_ButtonClick v1.04 Vantix"));
        return;
    }
}

void frmMain::setWorkOffline(bool offline)
{
    // offline_ is what the Offline button is set back to when it is clicked. showConnectionState
    // changes the display too, but leaves this field alone.
    offline_ = offline;
    if (factory_)
        factory_->setOffline(offline);
    // The connection toggle pairs its lights the other way round from a browser
    // window's load: offline shows the green light, online the red one.
    showIndicators(offline, offline ? shell::Pictures::Light::Green : shell::Pictures::Light::Red);
}

void frmMain::showConnectionState(bool online)
{
    // Compare the two ways in: showConnectionState(true) gives the tip Online with a green light,
    // setWorkOffline(false) the same tip with a red one. That is why showIndicators takes the
    // light apart from the state.
    showIndicators(!online, online ? shell::Pictures::Light::Green : shell::Pictures::Light::Red);
}

void frmMain::showIndicators(bool offline, shell::Pictures::Light light)
{
    browserButton(QStringLiteral("Offline"))->setChecked(offline);
    panel4_->setPixmap(shell::Pictures::connectionLight(light));
    panel4_->setToolTip(offline ? QStringLiteral("Offline") : QStringLiteral("Online"));
    // The active child's own workofline item follows, if its form has one. The items of the other
    // children are not touched here.
    if (shell::ChildWindow* child = activeChild())
        if (QAction* item = child->form()->findChild<QAction*>(QStringLiteral("workofline")))
            item->setChecked(offline);
}

void frmMain::createBrowserBars()
{
    // The layout stacks its widgets in the order they are added, so the two button bars must be
    // made before the search bar to stand above it.
    createBrowserToolbars();
    // The search bar reaches the frame through these callbacks, which look up the active child or
    // a control at the moment they are called. None may run during construction: wizardOn, for
    // one, reads a menu item that createMenus makes later.
    shell::SearchBar::Host host;
    host.openSearch = [this](const QString& address) {
        Module1::OpenBrowserWindow(*this, address, shell::ChildTabText::PictureSearch);
    };
    host.focusActiveLoadLight = [this] {
        // True tells the search bar that the focus has moved. With no child, no Command1 in its
        // form or a hidden one, nothing happens and the answer is false.
        shell::ChildWindow* child = activeChild();
        QWidget* light = child ? child->form()->findChild<QWidget*>(QStringLiteral("Command1")) : nullptr;
        if (!light || !light->isVisible())
            return false;
        light->setFocus(Qt::OtherFocusReason);
        return true;
    };
    host.showHint = [this] { Module1::ShowRandomHint(*this, 1); };
    host.playAssistant = [this](const QString& animation) { playAssistant(animation); };
    host.wizardOn = [this] { return wizardOn(); };
    host.showError = [this](const QString& message, const QString& context) {
        Module1::ShowError(*this, message, context);
    };
    host.showCategoryBar = [this] { cbrCategory_->show(); };
    host.spellCheck = [this](const QString& text, QString* error) -> std::optional<QString> {
        // The word list is loaded at the first check and used again for later ones. When loading
        // fails the result is nullopt, and a later check tries to load again.
        if (!spelling_.loaded() && !spelling_.load(QStringLiteral("en_US"), {}, error))
            return std::nullopt;
        return platform::SpellDialog::check(spelling_, text, this);
    };
    tbrSearch_ = new shell::SearchBar(std::move(host), cbrCategory_, cbrBrowser_);
    cbrBrowser_->layout()->addWidget(tbrSearch_);
}

void frmMain::setSearchBandVisible(bool visible)
{
    // Kept in a field so that applyStyle can ask for the band's own state: isVisible would also
    // say false while the cool bar around it or the whole frame is hidden.
    searchBandVisible_ = visible;
    tbrSearch_->setVisible(visible);
}

QString frmMain::historyFile()
{
    return platform::Folders::suitePath(QStringLiteral("Temp/TagSerch.tmp"));
}

void frmMain::createTabStrip()
{
    coolBar1_ = new QWidget(picTabs_);
    coolBar1_->setObjectName(QStringLiteral("CoolBar1"));
    tabMain_ = new shell::TabStrip(coolBar1_);
    // The picture editor's tab stays first.
    tabMain_->addKeyedTab(QStringLiteral("Paint"), QStringLiteral("Paint"), PicturePicture);
    // Connected after the Paint tab is in, because adding the first tab makes it current and would
    // run tabMain_Click while the frame is still being built.
    connect(tabMain_, &QTabBar::currentChanged, this, [this] { tabMain_Click(); });
    // currentChanged says nothing when the current tab is clicked again. The editor therefore
    // opens on tabBarClicked, so that a click on Paint works also when that tab is the current
    // one.
    connect(tabMain_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (tabMain_->key(index) == QLatin1String("Paint"))
            showPictureEditor();
    });
    // The three nested widgets get one fixed height, the tabs' own plus 2 pixels. Their widths
    // come from elsewhere: MDIForm_Resize sets those of coolBar1_ and tabMain_.
    const int height = tabMain_->sizeHint().height() + 2;
    picTabs_->setFixedHeight(height);
    coolBar1_->setFixedHeight(height);
    tabMain_->setFixedHeight(height);
}

void frmMain::createStatusBar()
{
    sbStatusBar_ = new QStatusBar(this);
    sbStatusBar_->setObjectName(QStringLiteral("sbStatusBar"));
    auto* panel = new QWidget(sbStatusBar_);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    panelPicture_ = new QLabel(panel);
    panelPicture_->setObjectName(QStringLiteral("Panel1Picture"));
    panelPicture_->setFixedSize(16, 16);
    panelText_ = new QLabel(panel);
    panelText_->setObjectName(QStringLiteral("Panel1Text"));
    // Dropped and pasted text ends up in this label. As plain text, tags in it are shown as typed
    // and not rendered.
    panelText_->setTextFormat(Qt::PlainText);
    // A label normally asks for the full width of its text. With a minimum of 1 pixel a long
    // address is cut off instead of forcing the frame to grow.
    panelText_->setMinimumWidth(1);
    layout->addWidget(panelPicture_);
    layout->addWidget(panelText_, 1);
    sbStatusBar_->addWidget(panel, 1);
    sbStatusBar_->setToolTip(QStringLiteral("URL Scan Memory  "));
    sbStatusBar_->setAcceptDrops(true);
    // Mouse tracking delivers moves without a pressed button. Tracking and filter are set on the
    // bar, the panel and the text label alike, because an event goes first to the widget under the
    // mouse.
    sbStatusBar_->setMouseTracking(true);
    sbStatusBar_->installEventFilter(this);
    panel->setMouseTracking(true);
    panel->installEventFilter(this);
    panelText_->setMouseTracking(true);
    panelText_->installEventFilter(this);
    panel4_ = new QLabel(sbStatusBar_);
    panel4_->setObjectName(QStringLiteral("Panel4"));
    panel4_->setFixedSize(18, 16);
    panel4_->setPixmap(shell::Pictures::connectionLight(shell::Pictures::Light::Green));
    sbStatusBar_->addPermanentWidget(panel4_);
    setStatusBar(sbStatusBar_);
}

void frmMain::createMenus()
{
    mnuWindow_ = new QMenu(QStringLiteral("&Start"), this);
    mnuWindow_->setObjectName(QStringLiteral("mnuWindow"));
    mnuFileNewEx_ = mnuWindow_->addAction(QStringLiteral("&New Explorer"), this, &frmMain::mnuFileNewEx_Click);
    mnuFileNewEx_->setObjectName(QStringLiteral("mnuFileNewEx"));
    // Without a factory that makes documents the menu has no New Document entry and mnuFileNew_ is
    // not set here, so other code must not count on it.
    if (factory_ && factory_->makesDocuments()) {
        mnuFileNew_ = mnuWindow_->addAction(QStringLiteral("&New Document"), this, &frmMain::mnuFileNew_Click);
        mnuFileNew_->setObjectName(QStringLiteral("mnuFileNew"));
    }
    mnuWindow_->addSeparator();
    // The four style items are plain check items without an action group. A click flips just its
    // own mark; applyStyle then sets all four, which keeps them in step.
    const auto styleItem = [this](const char* name, const QString& caption, void (frmMain::*slot)(), bool checked) {
        QAction* action = mnuWindow_->addAction(caption, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };
    mnuMDI_ = styleItem("mnuMDI", QStringLiteral("&Normal MDI Style"), &frmMain::mnuMDI_Click, true);
    mnuMicrosoft_ = styleItem("mnuMicrosoft", QStringLiteral("&Ms  Explorer Style"), &frmMain::mnuMicrosoft_Click, false);
    mnuMaximizd_ = styleItem("mnuMaximizd", QStringLiteral("&Full Screen Style"), &frmMain::mnuMaximizd_Click, false);
    mnuMaximizdMDI_ =
        styleItem("mnuMaximizdMDI", QStringLiteral("Full Screen &MDI"), &frmMain::mnuMaximizdMDI_Click, false);
    mnuWindow_->addSeparator();
    mnuTabsBar_ = mnuWindow_->addAction(QStringLiteral("Tabs Bar"), this, &frmMain::mnuTabsBar_Click);
    mnuTabsBar_->setObjectName(QStringLiteral("mnuTabsBar"));
    mnuTabsBar_->setCheckable(true);
    mnuTabsBar_->setChecked(true);
    mnuWindow_->addSeparator();
    const auto add = [this](const char* name, const QString& caption, void (frmMain::*slot)()) {
        QAction* action = mnuWindow_->addAction(caption, this, slot);
        action->setObjectName(QString::fromLatin1(name));
    };
    add("mnuWindowCascade", QStringLiteral("&Cascade"), &frmMain::mnuWindowCascade_Click);
    add("mnuWindowTileHorizontal", QStringLiteral("Tile &Horizontal"), &frmMain::mnuWindowTileHorizontal_Click);
    add("mnuWindowTileVertical", QStringLiteral("Tile &Vertical"), &frmMain::mnuWindowTileVertical_Click);
    add("mnuWindowArrangeIcons", QStringLiteral("Ma&ximized"), &frmMain::mnuWindowArrangeIcons_Click);
    add("mnuWindowNext", QStringLiteral("Minimized and &Next"), &frmMain::mnuWindowNext_Click);
    mnuWindow_->addSeparator();
    add("mnuWindowExit", QStringLiteral("C&lose All"), &frmMain::mnuWindowExit_Click);
    addWindowList(mnuWindow_);

    mnuHelp_ = new QMenu(QStringLiteral("&Help"), this);
    mnuHelp_->setObjectName(QStringLiteral("mnuHelp"));
    const auto helpItem = [this](const char* name, const QString& caption, void (frmMain::*slot)()) {
        QAction* action = mnuHelp_->addAction(caption, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    helpItem("nmuHelpFast", QStringLiteral("Fast &Help"), &frmMain::nmuHelpFast_Click);
    helpItem("nmuHelpHome", QStringLiteral("Home Page"), &frmMain::nmuHelpHome_Click);
    helpItem("mnuHelpTip", QStringLiteral("&Tip of the day"), &frmMain::mnuHelpTip_Click);
    mnuHelpWizard_ = mnuHelp_->addAction(QStringLiteral("&Wizard"), this, &frmMain::mnuhelpWizard_Click);
    mnuHelpWizard_->setObjectName(QStringLiteral("mnuHelpWizard"));
    mnuHelpWizard_->setCheckable(true);
    mnuHelpWizard_->setChecked(true);
    helpItem("mnuHelpLive", QStringLiteral("Updates"), &frmMain::mnuHelpLive_Click);
    mnuHelp_->addSeparator()->setObjectName(QStringLiteral("lime05"));
    QAction* about = mnuHelp_->addAction(QStringLiteral("&About"), this, &frmMain::mnuHelpAbout_Click);
    about->setObjectName(QStringLiteral("mnuHelpAbout"));

    // "Status Lock": read by the browser windows' status scan, flipped from their menus.
    statusStop_ = new QAction(QStringLiteral("Status Lock"), this);
    statusStop_->setObjectName(QStringLiteral("StatusStop"));
    statusStop_->setCheckable(true);
    statusStop_->setVisible(false);

    // A check item of no menu: browser windows copy it into their "Progress Bar".
    mnuViewProgress_ = new QAction(QStringLiteral("Progress Bar"), this);
    mnuViewProgress_->setObjectName(QStringLiteral("mnuViewProgress"));
    mnuViewProgress_->setCheckable(true);
    mnuViewProgress_->setChecked(true);
    mnuViewProgress_->setVisible(false);

    // These two make mnuPlugs_ and mnuStatus_, which the icon loop uses; showMenusOf below also
    // puts mnuPlugs_ into the bar. Both calls must stay ahead of them.
    createPlugsMenu();
    createStatusMenu();
    for (QMenu* menu : {mnuWindow_, mnuPlugs_, mnuHelp_, mnuStatus_})
        pictures::applyMenuIcons(menu);
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    showMenusOf(nullptr);
}

void frmMain::addWindowList(QMenu* menu)
{
    // showMenusOf comes here each time it shows a child's own menus. The mark on the menu keeps
    // the signal from being connected again, which would add one more rebuild of the list at each
    // activation. A child without such a menu passes null.
    if (!menu || menu->property(kWindowListEntry).toBool())
        return;
    menu->setProperty(kWindowListEntry, true);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Works on a copy of the list, because deleting an action takes it out of the menu while
        // the loop is running.
        const QList<QAction*> actions = menu->actions();
        for (QAction* action : actions)
            if (action->property(kWindowListEntry).toBool())
                delete action;
        // In creation order a window keeps its number while the user switches between windows; the
        // number changes when an earlier window goes or is hidden.
        const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
        int number = 0;
        for (QMdiSubWindow* sub : windows) {
            // A minimized window stays in the list so that it can be brought back from there. A
            // hidden one, such as a child that attachChild has added and showChild has not shown
            // yet, is left out and uses up no number.
            if (!sub->isVisible() && !sub->isMinimized())
                continue;
            // The separator comes with the first entry, so an empty list leaves none behind. It
            // carries the mark too, or the separators would pile up with each opening of the menu.
            if (number == 0)
                menu->addSeparator()->setProperty(kWindowListEntry, true);
            ++number;
            // The number is filled in before the title, so a percent sign in a title is not taken
            // for a placeholder. The first window gets "&1" and its title, which makes 1 its
            // access key.
            QAction* entry = menu->addAction(QStringLiteral("&%1 %2").arg(number).arg(sub->windowTitle()));
            entry->setProperty(kWindowListEntry, true);
            entry->setCheckable(true);
            entry->setChecked(sub == mdiArea_->currentSubWindow());
            // The entry can outlive its window, as it stays in the menu until the next rebuild.
            // The guarded pointer is null by then and the pick does nothing.
            QPointer<QMdiSubWindow> target(sub);
            connect(entry, &QAction::triggered, this, [this, target] {
                if (!target)
                    return;
                // Restored first, so that picking a minimized window brings back its content and
                // not just its title bar.
                if (target->isMinimized())
                    target->showNormal();
                mdiArea_->setActiveSubWindow(target);
            });
        }
    });
}

// ---- Load, resize, mouse, unload ----

void frmMain::MDIForm_Load(const QString& commandLine)
{
    // Comes first, as the background, the placement, the check marks and the popup mode below are
    // all taken from state_.
    state_ = shell::FrameSettings::read(settings_);

    // The picture editor's tab.
    tabMain_->setPicture(0, PicturePicture);

    applyBackground();

    const double dpi = platform::logicalDpi(this);
    // placed_ must be set before StartAssistant, which runs further down, and before
    // MDIForm_Unload: both use it to turn the frame's pixels back into twips.
    placed_ = platform::TwipsGeometry(state_.geometry, dpi);
    const QRect shown = platform::keepOnAScreen(placed_.pixels());
    move(shown.topLeft());
    resize(shown.size());

    // setChecked does not send triggered, the signal these menu items are connected to. Restoring
    // the marks therefore starts no style change and no assistant.
    mnuHelpWizard_->setChecked(state_.wizard);
    mnuViewProgress_->setChecked(state_.viewProgress);
    mnuTabsBar_->setChecked(state_.tabsBar);
    mnuMDI_->setChecked(state_.mdi);
    mnuMicrosoft_->setChecked(state_.microsoft);
    mnuMaximizd_->setChecked(state_.maximizd);
    mnuMaximizdMDI_->setChecked(state_.maximizdMDI);

    // Exactly one popup button is the mode; a damaged store falls back to ON.
    const int modes = int(state_.popupON) + int(state_.popupASK) + int(state_.popupOFF);
    // The sum counts the stored flags that are true: ON and OFF together give 2, none of them
    // gives 0, and both cases end as On. With a sum of 1 the flag that is set decides.
    if (modes != 1)
        setPopupMode(PopupMode::On);
    else
        setPopupMode(state_.popupOFF ? PopupMode::Off : state_.popupASK ? PopupMode::Ask : PopupMode::On);

    loadDocumentBand();

    // The search band and the category bar start shown only in the Normal MDI style.
    setSearchBandVisible(state_.mdi);
    cbrCategory_->setVisible(state_.mdi);
    tbrSearch_->loadHistory(historyFile());
    shell::applyProxySettings(settings_);
    LoadPlugsMenu();

    // A suite root that could not be set up (a full disk, a folder not writable) leaves
    // the help pages, the assistant and the pages the suite keeps without their files:
    // said at once, naming the root, rather than left to a page that is not there.
    if (const QString trouble = platform::Folders::rootTrouble(); !trouble.isEmpty())
        platform::showMessage(this, QStringLiteral("Velmora"), trouble, platform::MsgButtons::Ok,
                              platform::MsgIcon::Warning);
    StartAssistant();

    // From here on MDIForm_Unload may store the settings. A frame that was built but not loaded
    // would otherwise write its built-in marks over the user's values when it closes.
    loaded_ = true;
    handleCommandLine(commandLine);
    // handleCommandLine has just set mycommand. The home page opens when that text is empty, so a
    // start with a command does not get this window on top.
    if (mycommand.isEmpty())
        Module1::OpenBrowserWindow(*this, QStringLiteral("Home Page"), PictureHomePage);
}

void frmMain::applyBackground()
{
    if (!state_.background)
        return;
    const QString path = platform::Folders::suitePath(QStringLiteral("Temp/Background.bmp"));
    // The client area keeps its own look when there is no such file, and also when the file gives
    // no picture further down. Neither case is reported.
    if (!QFileInfo(path).isFile())
        return;
    // Read as every picture is read: a pipe put under the name is refused, not waited on.
    const QImage picture = imaging::readPictureFile(path);
    if (!picture.isNull())
        mdiArea_->setPicture(QPixmap::fromImage(picture));
}

void frmMain::handleCommandLine(const QString& commandLine)
{
    const shell::StartupCommand command = shell::StartupCommand::classify(commandLine);
    mycommand = command.text;
    switch (command.kind) {
    case shell::StartupCommand::Kind::PasteText:
    case shell::StartupCommand::Kind::PasteHtml:
        Module1::PasteClipboardAsDocument(*this, mycommand);
        break;
    case shell::StartupCommand::Kind::OpenPath:
        Module1::OpenBrowserWindow(*this, mycommand, PictureNewBrowser);
        break;
    case shell::StartupCommand::Kind::OpenDocument:
        Module1::NewDocumentWindow(*this, mycommand, mycommand, 0, Module1::kEmpty);
        break;
    case shell::StartupCommand::Kind::None:
    case shell::StartupCommand::Kind::NotFound:
        // Nothing named an existing file: the home-page window follows.
        break;
    }
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    MDIForm_Resize();
}

bool frmMain::event(QEvent* event)
{
    // Should the frame's native window be made again (it is made for web views
    // from the start, so the first page does not), the windows it owns would still
    // name the old one, which the window manager no longer knows, and would drop
    // to the bottom of the stack.
    // The window manager learns the new owner only for a frame it already
    // manages: told too early, it takes the owned windows for windows of no one,
    // so they are told again once the frame is active.
    if (event->type() == QEvent::WinIdChange) {
        ownersToTell_ = true;
        // After a change the owners are told twice: at the next turn of the event loop, and at the
        // next activation of the frame. The flag is cleared there, so that later activations leave
        // them alone.
        QTimer::singleShot(0, this, &frmMain::ownWindows);
    }
    // Back from the picture editor (whose tab the user picked) or another
    // program: the tab names the active child again.
    if (event->type() == QEvent::WindowActivate) {
        if (ownersToTell_) {
            ownersToTell_ = false;
            ownWindows();
        }
        selectTabOf(entryOf(mdiArea_->currentSubWindow()));
        // Done once, at the first activation. A frame that the user later moves partly off the
        // screen is left where it is.
        if (!borderedOnScreen_) {
            borderedOnScreen_ = true;
            keepBordersOnScreen();
        }
    }
    return QMainWindow::event(event);
}

void frmMain::keepBordersOnScreen()
{
    // The stored size is the frame's inside: its title bar and borders, known only
    // once the window manager has framed it, must fit on the screen as well, or
    // the bottom of the frame, where new child windows open, is out of sight.
    if (isMaximized() || isFullScreen() || isMinimized())
        return;
    const QRect outer = frameGeometry();
    const QRect kept = platform::keepOnAScreen(outer);
    // Equal rectangles mean that the frame with its borders fits already, and then its position is
    // not touched.
    if (kept == outer)
        return;
    const QRect inner = geometry();
    // The margins are the differences between the outer and the inner rectangle: with the outer
    // left edge at 100 and the inner one at 108, the left border is 8.
    const QMargins borders(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
    // setGeometry takes the inside of a window, while kept includes the borders, so they come off
    // first. With a border of 8, a kept left edge of 60 puts the inside at 68.
    setGeometry(kept.marginsRemoved(borders));
}

void frmMain::ownWindows()
{
    QWindow* frameWindow = windowHandle();
    if (!frameWindow)
        return;
    // Of the frame's direct children just those that are windows of their own and have a native
    // window can be given an owner. The bars and panels inside the frame are skipped.
    for (QWidget* owned : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!owned->isWindow() || !owned->windowHandle())
            continue;
        platform::setWindowOwner(owned, frameWindow);
    }
}

void frmMain::MDIForm_Resize()
{
    // A twip is 1/1440 inch, so at 96 dpi a pixel has 15 of them. A frame 800 pixels wide has
    // 12000 twips: the bar gets 11920, nearly 795 pixels, and the tabs 11910, which is 794.
    const double dpi = platform::logicalDpi(this);
    const int width = platform::pixelsToTwips(this->width(), dpi);
    // The lower bound of 0 covers a frame narrower than the 80 or 90 twips taken off, for which
    // the width would be negative.
    coolBar1_->setFixedWidth(std::max(0, platform::twipsToPixels(width - 80, dpi)));
    tabMain_->setFixedWidth(std::max(0, platform::twipsToPixels(width - 90, dpi)));
    // Browser windows in the normal state follow the frame's size (maximized,
    // restored), not only when they are next activated.
    for (shell::ChildWindow* child : children())
        if (auto* browser = dynamic_cast<shell::BrowserChild*>(child))
            browser->fitToFrame();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Stands for the bar itself, the panel in it and the text label in the panel, hence the test
    // of the parent and its parent. The pointer is tested as well, because the viewport's filter
    // is installed before the status bar is made.
    const bool onStatusBar = watched == sbStatusBar_ || (sbStatusBar_ && watched->parent() &&
                                                         (watched->parent() == sbStatusBar_ ||
                                                          watched->parent()->parent() == sbStatusBar_));
    if (onStatusBar && sbStatusBar_) {
        switch (event->type()) {
        case QEvent::MouseMove:
            if (statusText().isEmpty())
                sbStatusBar_->setToolTip(QString());
            break;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Returning true ends the event here. Passed on, the same release would travel from
            // the label to the panel and the bar, whose filters would handle it again and could
            // open the page more than once.
            sbStatusBar_MouseUp(mouse->button(), mouse->globalPosition().toPoint());
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Drag enter and drag move events both derive from QDropEvent, so one cast serves the
            // two cases.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasText()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData()->hasText())
                setStatusText(drop->mimeData()->text());
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    // The viewport changes size with the frame and also when a bar beside it is shown or hidden.
    // Both can leave a child outside the area, so the check hangs on this event and not on the
    // frame's own resize.
    if (watched == mdiArea_->viewport() && event->type() == QEvent::Resize)
        keepChildrenInside();
    if (watched == mdiArea_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a press on the empty client area: one that a child window left
        // unhandled travels up to here too and is not the frame's.
        if (!mdiArea_->viewport()->childAt(mouse->position().toPoint()))
            MDIForm_MouseDown(mouse->button(), mouse->globalPosition().toPoint());
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::MDIForm_MouseDown(Qt::MouseButton button, const QPoint& globalPos)
{
    // The hint below appears for any button; the right one opens the Start menu as well.
    if (button == Qt::RightButton)
        mnuWindow_->popup(globalPos);
    Module1::ShowStatus(*this,
                        QStringLiteral("You can put your Walpaper here From Quarn paint tool click [Set Background] "));
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Every child closes first, one after the other; the first that refuses keeps
    // the whole program open, and the children after it are not asked.
    closingChildren_ = true;
    bool refused = false;
    // Closing a child can take others with it, so the loop runs over guarded pointers. A window
    // that has gone in the meantime is skipped and does not count as a refusal.
    QList<QPointer<QMdiSubWindow>> children;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        children.append(sub);
    for (const QPointer<QMdiSubWindow>& sub : children) {
        if (sub && !sub->close()) {
            refused = true;
            break;
        }
    }
    closingChildren_ = false;
    // Ignoring the event keeps the frame open. Children closed before the refusal stay closed, and
    // no settings are written, as MDIForm_Unload is not reached.
    if (refused) {
        event->ignore();
        return;
    }
    MDIForm_Unload();
    event->accept();
}

void frmMain::MDIForm_Unload()
{
    if (loaded_) {
        const bool minimized = isMinimized();
        // pos() includes the window's borders and size() does not, the same pair that move and
        // resize take in MDIForm_Load. A minimized frame keeps the geometry read at the start, and
        // write then leaves those keys alone.
        if (!minimized)
            state_.geometry = placed_.twipsFor(QRect(pos(), size()));
        state_.wizard = mnuHelpWizard_->isChecked();
        state_.viewProgress = mnuViewProgress_->isChecked();
        state_.tabsBar = mnuTabsBar_->isChecked();
        state_.mdi = mnuMDI_->isChecked();
        state_.microsoft = mnuMicrosoft_->isChecked();
        state_.maximizd = mnuMaximizd_->isChecked();
        state_.maximizdMDI = mnuMaximizdMDI_->isChecked();
        // Turned into three flags of which exactly one is true, as MDIForm_Load expects at the
        // next start.
        const PopupMode mode = popupMode();
        state_.popupON = mode == PopupMode::On;
        state_.popupASK = mode == PopupMode::Ask;
        state_.popupOFF = mode == PopupMode::Off;
        state_.fontName = list1_->currentText();
        state_.fontSize = list2_->currentText();
        state_.write(settings_, !minimized);
        // A history that cannot be written is lost for this run, as before.
        (void)tbrSearch_->saveHistory(historyFile());
    }
    // Every other window of the program goes with the frame, the calculator
    // panel also when it is hidden.
    if (assistant_)
        assistant_->close();
    if (calculator_)
        calculator_->close();
    // The editor writes its hand-over picture and placement as it closes.
    if (paint_)
        paint_->close();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window == this || !window->isVisible())
            continue;
        // Menus, tool tips and the desktop are passed over. The loop is meant for windows still on
        // the screen such as the About window, which has no owner and would not go with the frame.
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        window->close();
    }
}

// ---- Status line and assistant ----

void frmMain::setStatusPicture(const QPixmap& picture, const QString& name)
{
    panelPicture_->setPixmap(picture);
    // The name is kept beside the picture because a pixmap on the label does not tell which one it
    // is.
    statusPictureName_ = name;
}

void frmMain::setStatusText(const QString& text)
{
    panelText_->setText(text);
}

QString frmMain::statusText() const
{
    return panelText_->text();
}

bool frmMain::wizardOn() const
{
    return mnuHelpWizard_->isChecked();
}

void frmMain::playAssistant(const QString& animation)
{
    // Callers need no test of their own: with the Wizard item unchecked, or with no assistant
    // made, nothing happens. Both are tested because a hidden assistant still exists.
    if (wizardOn() && assistant_)
        assistant_->Play(animation);
}

void frmMain::stopAssistant()
{
    if (wizardOn() && assistant_)
        assistant_->Stop();
}

void frmMain::StartAssistant()
{
    if (!mnuHelpWizard_->isChecked())
        return;
    bool failed = false;
    // Made once. When the Wizard item is switched on again, the assistant from before is used and
    // no character is loaded. After a failed load assistant_ is still empty, so the next start
    // tries again.
    if (!assistant_) {
        const auto character = shell::AssistantCharacter::load(QStringLiteral("Merlin"), characterFile());
        if (character) {
            assistant_ = new shell::Assistant(*character, this);
            connect(assistant_, &shell::Assistant::Click, this, &frmMain::assistantClicked);
        } else {
            failed = true;
        }
    }
    if (assistant_) {
        // The frame's outer size in twips, divided, taken as screen pixels.
        const QRect twips = placed_.twipsFor(QRect(pos(), size()));
        // The divisors are applied to twips and the results used as pixels, cut to whole numbers:
        // a frame of 11400 by 8000 twips puts the assistant at 600, 400.
        assistant_->MoveTo(static_cast<int>(static_cast<float>(twips.width()) / 19.0f),
                           static_cast<int>(static_cast<float>(twips.height()) / 20.0f));
        assistant_->Show();
        // The OR adds one bit and leaves the rest of the balloon style as it was.
        assistant_->setBalloonStyle(assistant_->balloonStyle() | shell::Assistant::BalloonSizeToText);
        assistant_->setSoundEffectsOn(false);
        if (!assistant_->Play(QStringLiteral("Announce")))
            failed = true;
    }
    Module1::AgentSpeak(*this, QStringLiteral("Welcome to Velmora.!!!"));
    if (failed) {
        // This does not run mnuhelpWizard_Click, since setChecked sends no triggered. The cleared
        // mark silences playAssistant and is also what gets stored, so the next start does not try
        // the assistant until the user checks the item again.
        mnuHelpWizard_->setChecked(false);
        const QString trouble = platform::Folders::rootTrouble();
        // Trouble with the suite's root folder is named first, because the character file lies
        // below that root and would be absent for that reason.
        setStatusText(trouble.isEmpty()
                          ? QStringLiteral("To view wizard install Microsoft agent control from ") + characterFile()
                          : trouble);
    }
}

// ---- View styles ----

void frmMain::mnuMDI_Click()
{
    applyStyle(static_cast<int>(shell::ViewStyles::Style::NormalMDI));
}

void frmMain::mnuMicrosoft_Click()
{
    applyStyle(static_cast<int>(shell::ViewStyles::Style::Explorer));
}

void frmMain::mnuMaximizd_Click()
{
    applyStyle(static_cast<int>(shell::ViewStyles::Style::FullScreen));
}

void frmMain::mnuMaximizdMDI_Click()
{
    applyStyle(static_cast<int>(shell::ViewStyles::Style::FullScreenMDI));
}

void frmMain::applyStyle(int which)
{
    using namespace shell::ViewStyles;
    // Comes in as an int and is cast back without a range check, so callers must pass a value of
    // Style. The four menu handlers above do.
    const Style style = static_cast<Style>(which);
    const std::array<bool, 4> marks = checks(style);
    mnuMDI_->setChecked(marks[0]);
    mnuMicrosoft_->setChecked(marks[1]);
    mnuMaximizd_->setChecked(marks[2]);
    mnuMaximizdMDI_->setChecked(marks[3]);

    shell::ChildWindow* child = activeChild();
    const ChildKind kind = child ? kindOf(child->Tag()) : ChildKind::None;
    // Without an active child, or with one of no known kind, just the marks change. They still
    // count later: showChild reads mnuMDI_ to choose the window state of a new document.
    if (kind == ChildKind::None)
        return;
    Bars current;
    // isHidden asks for a bar's own flag. isVisible would report the bars as gone whenever the
    // frame itself is not on the screen, and apply would then start from a wrong picture.
    current.browserBar = !cbrBrowser_->isHidden();
    current.searchBand = searchBandVisible_;
    current.categoryBar = !cbrCategory_->isHidden();
    current.statusBar = !sbStatusBar_->isHidden();
    current.tabs = !picTabs_->isHidden();
    // apply works out what the style means for this kind of child, given what is shown now and the
    // Tabs Bar mark. The statements below carry its answer out on the widgets.
    const Outcome out = apply(style, kind, current, mnuTabsBar_->isChecked());
    // The frame's bars are rearranged for a browser window alone. For another kind they stay, and
    // just the child's own state is changed below.
    if (kind == ChildKind::Browser) {
        setSearchBandVisible(out.bars.searchBand);
        cbrBrowser_->setVisible(out.bars.browserBar);
        cbrCategory_->setVisible(out.bars.categoryBar);
        sbStatusBar_->setVisible(out.bars.statusBar);
        // The tab strip sits directly above the status bar in the layout, so the
        // order of the bottom edge needs no restacking.
        picTabs_->setVisible(out.bars.tabs);
    }
    // The bars' new sizes reach the client area now, not at the next turn of the
    // event loop, so the child is placed in the area it will really have.
    if (QLayout* frameLayout = layout())
        frameLayout->activate();
    if (QLayout* clientLayout = centralWidget()->layout())
        clientLayout->activate();
    if (QMdiSubWindow* sub = subWindow(child)) {
        // Both branches clear the minimized bit, so choosing a style also brings back a minimized
        // child. The other bits of the window state are kept.
        if (out.maximized)
            sub->setWindowState((sub->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        else
            sub->setWindowState(sub->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    }
    // Comes after the window state is set, because keepChildInside passes over maximized and
    // minimized windows.
    keepChildrenInside();
    if (out.callState) {
        if (auto* browser = dynamic_cast<shell::BrowserChild*>(child)) {
            browser->state(out.flags[0], out.flags[1], out.flags[2], out.flags[3]);
            if (out.releaseSearch)
                browser->setSearchPressed(false);
        }
    }
}

// ---- Plugs ----

void frmMain::createPlugsMenu()
{
    mnuPlugs_ = new QMenu(QStringLiteral("Plugs"), this);
    mnuPlugs_->setObjectName(QStringLiteral("mnuPlugs"));
    for (int n = 1; n <= shell::Plugs::kEntries; ++n) {
        QAction* item = mnuPlugs_->addAction(QStringLiteral("my%1").arg(n));
        item->setObjectName(QStringLiteral("mnuPlug%1").arg(n));
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, n] { mnuPlug_Click(n); });
        mnuPlug_.append(item);
    }
    mnuPlugs_->addSeparator()->setObjectName(QStringLiteral("line04"));
    QAction* add = mnuPlugs_->addAction(QStringLiteral("Add application"), this, &frmMain::mnuAddPlug_Click);
    add->setObjectName(QStringLiteral("mnuAddPlug"));
}

QAction* frmMain::mnuPlug(int n) const
{
    // n counts from 1, as the entries in the settings do, while the list counts from 0: item 1 is
    // at position 0. A number outside the range gives null.
    return n >= 1 && n <= mnuPlug_.size() ? mnuPlug_.at(n - 1) : nullptr;
}

void frmMain::LoadPlugsMenu()
{
    for (int n = 1; n <= shell::Plugs::kEntries; ++n) {
        // Can be run again after the settings have changed: caption, command and visibility of
        // each item are set anew, so nothing of an earlier entry remains.
        const shell::Plugs::Entry entry = shell::Plugs::read(settings_, n);
        QAction* item = mnuPlug(n);
        item->setText(entry.caption);
        // mnuPlug_Click starts what this property holds, not what the settings hold at that
        // moment. After a change in the settings this method must run before the menu follows.
        item->setProperty("tag", entry.commandLine);
        item->setVisible(entry.shown());
    }
}

void frmMain::mnuPlug_Click(int index)
{
    QAction* item = mnuPlug(index);
    if (!item)
        return;
    // The user's own command line: split as a shell would, started without one.
    const platform::LaunchResult started = launcher_.startCommandLine(item->property("tag").toString());
    if (started)
        return;
    Module1::ShowError(*this, started.error,
                       QStringLiteral("Locate Your Application from quarn setup : Quarn call Tools !!!"));
    frmOptions::showFor(*this);
}

void frmMain::mnuAddPlug_Click()
{
    Module1::ShowStatus(*this, QStringLiteral("Add your favorite applications here, Example: "
                                              "C:\\Program Files\\MSN\\MSNCoreFiles\\msn6.exe "));
    frmOptions::showFor(*this);
}

// ---- Help menu and status menu ----

QString frmMain::suiteHomePage() const
{
    // A SuiteHomePage value in the settings takes the place of the built-in address.
    return settings_.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("SuiteHomePage"),
                           QStringLiteral("https://velmora.example/"));
}

QString frmMain::suiteUpdatePage() const
{
    return settings_.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("SuiteUpdatePage"),
                           QStringLiteral("https://velmora.example/Download.html"));
}

void frmMain::nmuHelpFast_Click()
{
    playAssistant(QStringLiteral("GestureRight"));
    Module1::OpenBrowserWindow(*this, platform::Folders::suitePath(QStringLiteral("Help/Orbisk/index.htm")),
                               shell::ChildTabText::PictureLinks);
}

void frmMain::nmuHelpHome_Click()
{
    Module1::OpenBrowserWindow(*this, suiteHomePage(), shell::ChildTabText::PictureLinks);
    if (wizardOn()) {
        playAssistant(QStringLiteral("Wave"));
        Module1::AgentSpeak(*this, QStringLiteral("Honey I'm home!"));
    }
}

void frmMain::mnuHelpTip_Click()
{
    auto* tip = new frmTip(this, {}, this);
    tip->show();
}

void frmMain::assistantSpeak(const QString& text)
{
    Module1::AgentSpeak(*this, text);
}

void frmMain::mnuHelpLive_Click()
{
    // The page is the way out when the program does not start; the launcher's own error is not
    // shown.
    if (!launcher_.start(QStringLiteral("Renewick")))
        Module1::OpenBrowserWindow(*this, suiteUpdatePage(), shell::ChildTabText::PictureLinks);
}

void frmMain::createStatusMenu()
{
    mnuStatus_ = new QMenu(QStringLiteral("Status menu"), this);
    mnuStatus_->setObjectName(QStringLiteral("mnuStatus"));
    QAction* scan = mnuStatus_->addAction(QStringLiteral("&Scan"), this, &frmMain::mnuScan_Click);
    scan->setObjectName(QStringLiteral("mnuScan"));
    const QString captions[] = {QStringLiteral("Cu&t"), QStringLiteral("&Copy"), QStringLiteral("&Paste")};
    // Counts from 1 because the object names and mnuStatus1_Click do; the captions array starts at
    // 0, hence the i - 1.
    for (int i = 1; i <= 3; ++i) {
        QAction* item = mnuStatus_->addAction(captions[i - 1]);
        item->setObjectName(QStringLiteral("mnuStatus1_%1").arg(i));
        connect(item, &QAction::triggered, this, [this, i] { mnuStatus1_Click(i); });
    }
}

void frmMain::sbStatusBar_MouseUp(Qt::MouseButton button, const QPoint& globalPos)
{
    // With an empty status line neither button does anything. The text is read once, so the
    // address is taken from the same text that was tested.
    const QString text = statusText();
    if (text.isEmpty())
        return;
    if (button == Qt::LeftButton) {
        // Only an address is opened: a report or a hint in the status line is not a page.
        const QString address = Module1::StatusAddress(text);
        if (!address.isEmpty())
            Module1::OpenBrowserWindow(*this, address, shell::ChildTabText::PictureNewBrowser);
    } else if (button == Qt::RightButton)
        mnuStatus_->popup(globalPos);
}

void frmMain::mnuScan_Click()
{
    statusTag_ = statusText();
}

void frmMain::mnuStatus1_Click(int index)
{
    QClipboard* clipboard = QApplication::clipboard();
    // The numbers are those given in createStatusMenu: 1 is Cut, 2 is Copy, 3 is Paste. Cut must
    // copy before it clears the line, or the clipboard would get an empty text.
    switch (index) {
    case 1:
        clipboard->setText(statusText());
        setStatusText(QString());
        break;
    case 2:
        clipboard->setText(statusText());
        break;
    case 3:
        setStatusText(clipboard->text());
        break;
    default:
        break;
    }
}

void frmMain::mnuHelpAbout_Click()
{
    // Modeless and without owner: it stays up while the user goes on working.
    frmAbout::showFor(AboutProgram::Orbisk);
}

void frmMain::mnuhelpWizard_Click()
{
    // The action has already flipped its own check mark.
    if (!mnuHelpWizard_->isChecked()) {
        // Hidden and not deleted, so that StartAssistant can show the same one again.
        if (assistant_)
            assistant_->Hide();
        return;
    }
    StartAssistant();
}

void frmMain::assistantClicked(Qt::MouseButton, const QPoint& globalPos)
{
    if (assistant_)
        assistant_->Play(QStringLiteral("Explain"));
    mnuHelp_->popup(globalPos);
}

// ---- Children ----

qint64 frmMain::attachChild(shell::ChildWindow* child)
{
    QWidget* form = child->form();
    QMdiSubWindow* sub = mdiArea_->addSubWindow(form);
    // A closed window deletes itself and its form with it. The form's destroyed signal, connected
    // below, then takes the entry out of children_.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Stays hidden until showChild, which takes a hidden window as the sign that it is shown for
    // the first time.
    sub->hide();
    // A child restored from maximized or minimized gets back the geometry it had
    // before, which may lie outside today's area or be a bare title bar.
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this, target = QPointer<QMdiSubWindow>(sub)](Qt::WindowStates, Qt::WindowStates now) {
                // Going into the maximized or minimized state needs no check; the geometry matters
                // when the child returns to the normal state.
                if (now & (Qt::WindowMaximized | Qt::WindowMinimized))
                    return;
                // Queued, so that the check runs when the state change is over and the restored
                // geometry is in place. The window may be gone by then: the guarded pointer is
                // null in that case, and keepChildInside accepts that.
                QMetaObject::invokeMethod(
                    this, [this, target] { keepChildInside(target); }, Qt::QueuedConnection);
            });
    // The id counts up with each child attached and is not given out again here, so the handle
    // text of a closed window does not lead to a newer one.
    const qint64 id = nextId_++;
    children_.push_back(Child{child, sub, id});
    // The lambda carries the id and not the child: when destroyed is sent, the form is already
    // taken apart and must not be called any more.
    connect(form, &QObject::destroyed, this, [this, id] { childDestroyed(id); });
    return id;
}

void frmMain::childDestroyed(qint64 id)
{
    const auto it = std::find_if(children_.begin(), children_.end(), [id](const Child& c) { return c.id == id; });
    if (it == children_.end())
        return;
    // The entry goes before the tab. Removing a tab can make another one current, and
    // tabMain_Click would then still find the dead child in the list.
    children_.erase(it);
    // A window that went without removing its tab leaves none behind.
    Module1::RemoveChildTab(*this, shell::ChildTabText::handleText(id));
    // With no window left in the area the bar goes back to the frame's own menus.
    if (mdiArea_->subWindowList().isEmpty())
        showMenusOf(nullptr);
}

const frmMain::Child* frmMain::entryOf(const shell::ChildWindow* child) const
{
    // The result points into children_ and must not be kept while children are added or removed.
    // Both entryOf methods give null for a window that is not in the list.
    for (const Child& c : children_)
        if (c.child == child)
            return &c;
    return nullptr;
}

const frmMain::Child* frmMain::entryOf(const QMdiSubWindow* sub) const
{
    // A null sub must match nothing. Without that test, an entry whose guarded window pointer has
    // become null would pass for the active child when there is none.
    for (const Child& c : children_)
        if (sub && c.sub == sub)
            return &c;
    return nullptr;
}

QMdiSubWindow* frmMain::subWindow(const shell::ChildWindow* child) const
{
    const Child* c = entryOf(child);
    return c ? c->sub.data() : nullptr;
}

QString frmMain::handleText(const shell::ChildWindow* child) const
{
    // Turns a child into the text form of its id, from which its tab key is built; childByHandle
    // goes the other way. A child that is not in the list gives an empty text.
    const Child* c = entryOf(child);
    return c ? shell::ChildTabText::handleText(c->id) : QString();
}

shell::ChildWindow* frmMain::childByHandle(const QString& handleText) const
{
    for (const Child& c : children_)
        if (shell::ChildTabText::handleText(c.id) == handleText)
            return c.child;
    return nullptr;
}

shell::ChildWindow* frmMain::activeChild() const
{
    // currentSubWindow still names the child when the frame has lost the focus, where
    // activeSubWindow would give null. Commands that come from another window of the program
    // therefore still find their target.
    const Child* c = entryOf(mdiArea_->currentSubWindow());
    return c ? c->child : nullptr;
}

shell::BrowserChild* frmMain::activeBrowser() const
{
    return dynamic_cast<shell::BrowserChild*>(activeChild());
}

QList<shell::ChildWindow*> frmMain::children() const
{
    QList<shell::ChildWindow*> list;
    for (const Child& c : children_)
        list.append(c.child);
    return list;
}

void frmMain::showChild(shell::ChildWindow* child)
{
    QMdiSubWindow* sub = subWindow(child);
    if (!sub)
        return;
    // Must be read before show(), which changes it. It limits the window state set below to the
    // first showing, so that a document the user has resized since is left as it is.
    const bool first = sub->isHidden();
    if (first)
        sub->show();
    // For a child that was not the active one this leads to subWindowActivated, and so to the menu
    // bar and the child's Form_Activate.
    mdiArea_->setActiveSubWindow(sub);
    // A new document window takes the window state of the marked style at once;
    // a browser window applies the whole style itself when it becomes active.
    if (first && child->Tag() == QLatin1String("Document")) {
        // With the Normal MDI mark a new document opens in the normal state, without it maximized.
        if (mnuMDI_->isChecked())
            sub->setWindowState(sub->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        else
            sub->setWindowState((sub->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
    // Activating a window may have restored another from maximized.
    keepChildrenInside();
    sub->update();
}

void frmMain::keepChildInside(QMdiSubWindow* sub)
{
    // A frame not shown yet has no area to measure; its first layout comes back here.
    if (!sub || !sub->isVisible() || sub->isMaximized() || sub->isMinimized())
        return;
    // The sizes are in twips to stay the same on screens of different density: at 96 dpi, 4800 by
    // 3000 twips are 320 by 200 pixels.
    const double dpi = platform::logicalDpi(this);
    // Room for the title bar, a toolbar and some of the page or text.
    const QSize usable(platform::twipsToPixels(4800, dpi), platform::twipsToPixels(3000, dpi));
    // fitInside works out the rectangle from the child's place, the area and the least usable
    // size. A child that already fits gets the same rectangle back and is not moved.
    const QRect fitted = shell::ViewStyles::fitInside(sub->geometry(), mdiArea_->viewport()->rect(), usable);
    if (fitted != sub->geometry())
        sub->setGeometry(fitted);
}

void frmMain::keepChildrenInside()
{
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        keepChildInside(sub);
}

void frmMain::subWindowActivated(QMdiSubWindow* sub)
{
    // The frame itself losing the focus deactivates no child.
    if (!sub && mdiArea_->currentSubWindow())
        return;
    // Coming back from another program activates the child that was active
    // before; running its activation again would put it back into the view
    // style's window state (a maximized document restored) and re-lay its bars.
    if (sub && sub == activated_) {
        selectTabOf(entryOf(sub));
        return;
    }
    // Also takes null, when no child is left. The frame's own menus then return to the bar and no
    // Form_Activate is called.
    activated_ = sub;
    const Child* c = entryOf(sub);
    // A browser window hides the document band.
    if (c && dynamic_cast<shell::BrowserChild*>(c->child))
        setDocumentBandVisible(false);
    // In this order the child's Form_Activate runs with its own menus already in the bar.
    showMenusOf(c ? c->child : nullptr);
    if (c)
        c->child->Form_Activate();
}

void frmMain::selectTabOf(const Child* c)
{
    if (!c)
        return;
    // The key is built from the child's handle text. A child without a tab gives a negative index,
    // and then the selection stays as it is.
    const int index = tabMain_->indexOfKey(shell::ChildTabText::key(shell::ChildTabText::handleText(c->id)));
    if (index < 0 || index == tabMain_->currentIndex())
        return;
    // The child is active already: the tab's own handler must not take the focus
    // from where the user clicked.
    selectingTab_ = true;
    // currentChanged is sent from within this call, so the flag needs to be up no longer than
    // that. Left up, it would make tabMain_Click ignore the user's next choice.
    tabMain_->setCurrentIndex(index);
    selectingTab_ = false;
}

void frmMain::showMenusOf(shell::ChildWindow* child)
{
    // While a child with menus of its own is active, the menu bar shows them in
    // place of the frame's.
    const QList<QAction*> items = child ? child->menuBarItems() : QList<QAction*>();
    QMenuBar* bar = menuBar();
    // clear() takes the actions off the bar without deleting the menus, which belong to the frame
    // or to a child and are put in again at a later activation.
    bar->clear();
    if (items.isEmpty()) {
        bar->addMenu(mnuWindow_);
        bar->addMenu(mnuPlugs_);
        bar->addMenu(mnuHelp_);
        return;
    }
    // The child's items take the place of all three frame menus. The window list is then hooked
    // into the menu the child names for it, so that the other windows can still be reached.
    bar->addActions(items);
    addWindowList(child->windowListMenu());
}

// ---- Tabs and the Start menu ----

void frmMain::tabMain_Click()
{
    // The flag is up when selectTabOf moves the tab to a child that is active already; nothing
    // must be activated then.
    if (selectingTab_)
        return;
    const int index = tabMain_->currentIndex();
    if (index < 0)
        return;
    const QString key = tabMain_->key(index);
    // The picture editor's tab: a click on it shows the editor (tabBarClicked);
    // becoming current because another tab went away shows nothing.
    if (key == QLatin1String("Paint"))
        return;
    // Activating the child comes back through subWindowActivated and Form_Activate. With the flag
    // up, a change of tab made on that way does not start this handler again.
    selectingTab_ = true;
    for (const Child& c : children_) {
        if (shell::ChildTabText::key(shell::ChildTabText::handleText(c.id)) != key || !c.sub)
            continue;
        mdiArea_->setActiveSubWindow(c.sub);
        // Puts the keyboard focus into the page or text instead of leaving it on the tab strip.
        c.child->form()->setFocus();
    }
    selectingTab_ = false;
}

picture::Form1* frmMain::pictureEditor() const
{
    return paint_.data();
}

platform::LaunchResult frmMain::showPictureEditor(const QString& path)
{
    // There is one editor at a time. It deletes itself on closing, which sets paint_ back to null,
    // and the next call makes a new one. The host and the dialogs are made at the first call and
    // kept for later editors.
    if (!paint_) {
        if (!pictureHost_)
            pictureHost_ = std::make_unique<shell::FramePictureHost>(*this);
        if (!pictureDialogs_)
            pictureDialogs_ = std::make_unique<picture::StandardPictureDialogs>();
        // testPictureDialogs_, when set, is used in place of the standard dialogs. It is looked at
        // here alone, so setting it has no effect on an editor that is already open.
        paint_ = new picture::Form1(*pictureHost_, testPictureDialogs_ ? *testPictureDialogs_ : *pictureDialogs_, this);
        paint_->setAttribute(Qt::WA_DeleteOnClose);
    }
    QString error;
    // On failure the editor's text is handed back for the caller to show, as a failed start of
    // another program would be. The editor object itself is kept in paint_.
    if (!paint_->openPicture(path, &error))
        return platform::LaunchResult{false, error};
    return platform::LaunchResult{true, QString()};
}

void frmMain::NewDocument()
{
    Module1::NewDocumentWindow(*this, Module1::kEmpty, QStringLiteral("Document"), 0, Module1::kEmpty);
}

void frmMain::mnuFileNewEx_Click()
{
    Module1::OpenBrowserWindow(*this, QStringLiteral("Home Page"), PictureNewBrowser);
}

void frmMain::mnuFileNew_Click()
{
    NewDocument();
}

void frmMain::mnuTabsBar_Click()
{
    // Called from the frame's item (already flipped by the click) and from the
    // browser windows' own "Tabs Bar" items.
    if (sender() != mnuTabsBar_)
        mnuTabsBar_->setChecked(!mnuTabsBar_->isChecked());
    // A call through runMenuCommand does not come from the frame's own item, so the mark is
    // flipped by hand above: checked becomes unchecked and the strip hides. The strip is set from
    // the mark, so both ways in leave the two agreeing.
    picTabs_->setVisible(mnuTabsBar_->isChecked());
}

void frmMain::mnuWindowCascade_Click()
{
    mdiArea_->cascadeSubWindows();
}

namespace {

// Lays the visible, not minimized children out in one row (side by side) or one
// column (one above the other), sharing the area evenly.
void tileChildren(QMdiArea* area, Qt::Orientation orientation)
{
    // Gathered first, because the number of windows decides the size of each. An empty list must
    // end the work here, or the division below would be by zero.
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->isVisible() && !sub->isMinimized())
            shown.append(sub);
    if (shown.isEmpty())
        return;
    const QRect rect = area->viewport()->rect();
    const int count = static_cast<int>(shown.size());
    // Whole pixels: three children side by side in an area 1000 wide get 333 each, at 0, 333 and
    // 666, and the last pixel stays free.
    const int step = orientation == Qt::Horizontal ? rect.width() / count : rect.height() / count;
    int at = 0;
    for (QMdiSubWindow* sub : shown) {
        // A maximized child must return to the normal state first, or it would go on filling the
        // area instead of taking its share.
        sub->showNormal();
        if (orientation == Qt::Horizontal)
            sub->setGeometry(at, 0, step, rect.height());
        else
            sub->setGeometry(0, at, rect.width(), step);
        at += step;
    }
}

} // namespace

void frmMain::mnuWindowTileHorizontal_Click()
{
    // Children stacked one above the other, each as wide as the area.
    tileChildren(mdiArea_, Qt::Vertical);
}

void frmMain::mnuWindowTileVertical_Click()
{
    // Children side by side, each as high as the area.
    tileChildren(mdiArea_, Qt::Horizontal);
}

void frmMain::mnuWindowArrangeIcons_Click()
{
    // Maximizes the current child, as the menu caption says; no icons are arranged.
    if (QMdiSubWindow* sub = mdiArea_->currentSubWindow())
        sub->showMaximized();
}

void frmMain::mnuWindowNext_Click()
{
    QMdiSubWindow* sub = mdiArea_->currentSubWindow();
    if (!sub)
        return;
    // The current child is minimized while sub still names it; then the area moves on to the next
    // one in its activation order.
    sub->showMinimized();
    mdiArea_->activateNextSubWindow();
}

void frmMain::mnuWindowExit_Click()
{
    // Closes the frame itself: closeEvent asks the children one after the other, and if none
    // refuses, the settings are stored and the program's other windows close too.
    close();
}

// ---- What the children ask of the frame ----

frmMain::PopupMode frmMain::popupMode() const
{
    // An action's isVisible is its own flag, as setPopupMode left it, and does not depend on the
    // bar being shown. The mode can therefore be read also in a style that hides the bar.
    if (browserButton(QStringLiteral("PopupOFF"))->isVisible())
        return PopupMode::Off;
    if (browserButton(QStringLiteral("PopupASK"))->isVisible())
        return PopupMode::Ask;
    return PopupMode::On;
}

void frmMain::setActiveAddressTip(const QString& address)
{
    // activeBrowser gives null when there is no child and also when the active one is a document;
    // the tip is then dropped without a message. navigateActive does the same with its address.
    if (shell::BrowserChild* browser = activeBrowser())
        browser->setAddressTip(address);
}

void frmMain::navigateActive(const QString& address)
{
    if (shell::BrowserChild* browser = activeBrowser())
        browser->Navigate(address);
}

BrowserHost::FrameMenus frmMain::frameMenus() const
{
    // The braces fill FrameMenus by position, so the order must follow its declaration. The last
    // six are check items made alike, and the compiler would not notice two of them swapped.
    return {mnuHelp_, mnuPlugs_, mnuTabsBar_, mnuViewProgress_, mnuMDI_, mnuMicrosoft_, mnuMaximizd_, mnuMaximizdMDI_};
}

void frmMain::runMenuCommand(MenuCommand command)
{
    // Runs the same handlers as the frame's own menu, so a command given by a child window has the
    // same effect. There is no default branch, which lets a compiler warn about a new MenuCommand
    // value without a case.
    switch (command) {
    case MenuCommand::MDI: mnuMDI_Click(); break;
    case MenuCommand::Microsoft: mnuMicrosoft_Click(); break;
    case MenuCommand::Maximizd: mnuMaximizd_Click(); break;
    case MenuCommand::MaximizdMDI: mnuMaximizdMDI_Click(); break;
    case MenuCommand::TabsBar: mnuTabsBar_Click(); break;
    case MenuCommand::WindowCascade: mnuWindowCascade_Click(); break;
    case MenuCommand::WindowTileHorizontal: mnuWindowTileHorizontal_Click(); break;
    case MenuCommand::WindowTileVertical: mnuWindowTileVertical_Click(); break;
    }
}

void frmMain::showOptions()
{
    frmOptions::showFor(*this);
}

void frmMain::newDocumentWindow(const QString& path, const QString& caption, int mode, const QString& saveAs)
{
    Module1::NewDocumentWindow(*this, path, caption, mode, saveAs);
}

void frmMain::newDocumentFromText(const QString& text, const QString& caption, int mode, const QString& saveAs)
{
    Module1::NewDocumentFromText(*this, text, caption, mode, saveAs);
}
