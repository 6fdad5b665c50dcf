#pragma once

#include "calculator/calchost.h"
#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "platform/core/spellchecker.h"
#include "platform/core/twips.h"
#include "shell/assistant.h"
#include "shell/browser/browserhost.h"
#include "shell/framesettings.h"
#include "shell/module1.h"
#include "shell/pictures.h"
#include "shell/tiphost.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;
class scientific;
class Form3;
class frmSymbols;
class InsertTarget;

namespace picture {
class Form1;
class PictureDialogs;
}

namespace shell {
class CategoryBar;
class ChildFactory;
class SearchBar;
class ChildWindow;
class BrowserChild;
class FrameClientArea;
class TabStrip;
class FramePictureHost;
} // namespace shell

// The suite shell's frame, "Velmora Vantix": an MDI area holding the browser and
// document windows, the tab strip that follows them, the status line and the
// assistant character. The children are made by the factory the program installs.
class frmMain : public QMainWindow, public BrowserHost, public TipHost {
    Q_OBJECT

public:
    frmMain(platform::SettingsStore settings, platform::Launcher launcher, shell::ChildFactory* factory,
            QWidget* parent = nullptr);
    ~frmMain() override;

    // The load handler: restores the settings, starts the assistant and handles the
    // command line (opening the first child window).
    void MDIForm_Load(const QString& commandLine);

    // The command line as start-up left it.
    QString mycommand;

    // ---- What the children and the module operations use ----
    [[nodiscard]] platform::SettingsStore& settings() { return settings_; }
    [[nodiscard]] const platform::Launcher& launcher() const { return launcher_; }
    [[nodiscard]] shell::ChildFactory* childFactory() const { return factory_; }
    [[nodiscard]] shell::FrameClientArea* mdiArea() const { return mdiArea_; }
    [[nodiscard]] shell::TabStrip* tabMain() const { return tabMain_; }
    [[nodiscard]] const shell::FrameSettings& frameSettings() const { return state_; }
    [[nodiscard]] PopupMode popupMode() const;
    // Makes the mode's button the one visible popup button.
    void setPopupMode(PopupMode mode);

    // The Start menu, the Help menu and the check items children read or flip.
    [[nodiscard]] QMenu* mnuWindow() const { return mnuWindow_; }
    [[nodiscard]] QMenu* mnuHelp() const { return mnuHelp_; }
    [[nodiscard]] QMenu* mnuPlugs() const { return mnuPlugs_; }
    [[nodiscard]] QMenu* mnuStatus() const { return mnuStatus_; }
    // Plugs item `n` (1 to 20); its Tag, the command line, is the "tag" property.
    [[nodiscard]] QAction* mnuPlug(int n) const;
    // Rebuilds the twenty Plugs items from the settings.
    void LoadPlugsMenu();

    // The suite's home page and its update page on the web.
    [[nodiscard]] QString suiteHomePage() const;
    [[nodiscard]] QString suiteUpdatePage() const;
    [[nodiscard]] QAction* mnuHelpWizard() const { return mnuHelpWizard_; }
    [[nodiscard]] QAction* mnuViewProgress() const { return mnuViewProgress_; }
    [[nodiscard]] QAction* mnuTabsBar() const { return mnuTabsBar_; }
    [[nodiscard]] QWidget* picTabs() const { return picTabs_; }
    [[nodiscard]] QStatusBar* sbStatusBar() const { return sbStatusBar_; }

    // ---- Bars of the browser windows ----
    // The browser cool bar: its bands stacked; band 3 is the search bar.
    [[nodiscard]] QWidget* cbrBrowser() const { return cbrBrowser_; }
    [[nodiscard]] shell::SearchBar* tbrSearch() const { return tbrSearch_; }
    [[nodiscard]] shell::CategoryBar* cbrCategory() const { return cbrCategory_; }
    // Band 3's visibility within the cool bar (kept while the whole bar is hidden).
    [[nodiscard]] bool searchBandVisible() const { return searchBandVisible_; }
    void setSearchBandVisible(bool visible);
    // The browser toolbars and their buttons by key (exact, with case).
    [[nodiscard]] QToolBar* tbrBrowser1() const { return tbrBrowser1_; }
    [[nodiscard]] QToolBar* tbrBrowser2() const { return tbrBrowser2_; }
    [[nodiscard]] QAction* browserButton(const QString& key) const;

    // The status bar's scan memory (its Tag), the "Status Lock" check and panel 4,
    // the connection light.
    [[nodiscard]] QString statusTag() const { return statusTag_; }
    void setStatusTag(const QString& tag) { statusTag_ = tag; }
    [[nodiscard]] QAction* StatusStop() const { return statusStop_; }
    [[nodiscard]] QLabel* panel4() const { return panel4_; }

    // The suite's offline mode: the web views refuse network requests while it is on.
    [[nodiscard]] bool worksOffline() const { return offline_; }
    // Sets the mode and shows it: the Offline button, panel 4's light and the
    // active browser window's "Work Offline" check.
    void setWorkOffline(bool offline);
    // Shows a connection state on the indicators without changing the mode, as a
    // browser window does when it loads: offline red, online green.
    void showConnectionState(bool online);

    // The search history file.
    [[nodiscard]] static QString historyFile();

    // The view-style check items of the Start menu.
    [[nodiscard]] QAction* mnuMDI() const { return mnuMDI_; }
    [[nodiscard]] QAction* mnuMicrosoft() const { return mnuMicrosoft_; }
    [[nodiscard]] QAction* mnuMaximizd() const { return mnuMaximizd_; }
    [[nodiscard]] QAction* mnuMaximizdMDI() const { return mnuMaximizdMDI_; }

    // The assistant: null until it has been started; the switch is "&Wizard".
    [[nodiscard]] shell::Assistant* AssistantCharacter() const { return assistant_; }
    [[nodiscard]] bool wizardOn() const override;
    // Ends the assistant's animation when "&Wizard" is checked.
    void stopAssistant();
    // True while the frame is closing its children on its way to closing.
    [[nodiscard]] bool closingChildren() const { return closingChildren_; }
    // Plays an animation while the switch is on and the character is loaded.
    void playAssistant(const QString& animation) override;
    // The assistant speaks the text (Module1::AgentSpeak).
    void assistantSpeak(const QString& text) override;

    // Panel 1 of the status line: a picture (with the name it is known by) and a text.
    void setStatusPicture(const QPixmap& picture, const QString& name);
    void setStatusText(const QString& text);
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString statusPictureName() const { return statusPictureName_; }

    // ---- Child windows ----
    // Wraps the child's form in a sub-window of the MDI area and gives it its id;
    // the child is hidden until it is shown.
    qint64 attachChild(shell::ChildWindow* child);
    [[nodiscard]] QMdiSubWindow* subWindow(const shell::ChildWindow* child) const;
    // The window's handle text: its id with a leading blank ("" for an unknown window).
    [[nodiscard]] QString handleText(const shell::ChildWindow* child) const;
    [[nodiscard]] shell::ChildWindow* childByHandle(const QString& handleText) const;
    [[nodiscard]] shell::ChildWindow* activeChild() const;
    [[nodiscard]] shell::BrowserChild* activeBrowser() const;
    [[nodiscard]] QList<shell::ChildWindow*> children() const;
    // Shows the child's sub-window and makes it the active one.
    void showChild(shell::ChildWindow* child);

    // The picture editor (made when first needed), shown with the picture file or,
    // for an empty path, with the last hand-over picture.
    platform::LaunchResult showPictureEditor(const QString& path = QString());
    [[nodiscard]] picture::Form1* pictureEditor() const;
    // Tests answer the editor's file dialogs; set before the editor is made.
    void setPictureDialogs(picture::PictureDialogs* dialogs) { testPictureDialogs_ = dialogs; }

    // Ends the menu with the list of child windows each time it opens.
    void addWindowList(QMenu* menu);

    // ShortcutHost: the active browser window's Address button and navigation.
    void setActiveAddressTip(const QString& address) override;
    void navigateActive(const QString& address) override;

    // BrowserHost: the frame's own window, and windows it opens for a browser window.
    [[nodiscard]] QWidget* frameWidget() override { return this; }
    [[nodiscard]] FrameMenus frameMenus() const override;
    void runMenuCommand(MenuCommand command) override;
    void showOptions() override;
    void newDocumentWindow(const QString& path, const QString& caption, int mode, const QString& saveAs) override;
    void newDocumentFromText(const QString& text, const QString& caption, int mode, const QString& saveAs) override;

    // Loads, places, shows and greets with the assistant when "&Wizard" is checked.
    void StartAssistant();

    // ---- The document band (cool bar `cbrDocument`) ----
    // Band 1, the document toolbar, and its buttons by key (exact, with case:
    // "Preview" and "preview" are two buttons).
    [[nodiscard]] QWidget* cbrDocument() const { return cbrDocument_; }
    [[nodiscard]] QToolBar* tbToolBar() const { return tbToolBar_; }
    [[nodiscard]] QAction* documentButton(const QString& key) const;
    // Band 2: the font name and size boxes with their "GO" button `OKButton`, the
    // calculator value box, the text colour buttons. The remembered font name is
    // the "Tag" property of `OKButton`, the size that of `Command1`.
    [[nodiscard]] QComboBox* list1() const { return list1_; }
    [[nodiscard]] QComboBox* list2() const { return list2_; }
    [[nodiscard]] QPushButton* OKButton() const { return okButton_; }
    [[nodiscard]] QPushButton* cmdColor1() const { return cmdColor1_; }
    [[nodiscard]] QPushButton* Command5() const { return command5_; }
    // The current text colour (a colour number, red in the low byte); nothing
    // while no colour has been chosen (the button shows the button face).
    [[nodiscard]] std::optional<std::int32_t> textColour() const { return textColour_; }
    void setTextColour(std::optional<std::int32_t> colour);
    // What the active document shows of its selection: a toolbar button pressed
    // or released, enabled or not, and the font boxes' texts (nothing leaves a
    // box as it is).
    void setDocumentButtonPressed(const QString& key, bool pressed);
    void setDocumentButtonEnabled(const QString& key, bool enabled);
    void setDocumentFontTexts(const std::optional<QString>& name, const std::optional<QString>& size);
    // The insert dialogs the band opens (null while closed).
    [[nodiscard]] Form3* dateDialog() const;
    [[nodiscard]] frmSymbols* symbolDialog() const;

    // ---- The document band's calculator value box ----
    [[nodiscard]] QToolBar* Toolbar2() const { return toolbar2_; }
    [[nodiscard]] QComboBox* Combo2() const { return combo2_; }
    [[nodiscard]] QPushButton* Command1() const { return command1_; }
    // The value box as the calculator panel's data list.
    [[nodiscard]] calculator::DataList* combo2List() const;
    // Shown while a document window is active.
    void setDocumentBandVisible(bool visible);
    // The calculator panel, loaded when it is not (asking for it loads it).
    scientific* calculatorPanel();
    [[nodiscard]] bool calculatorLoaded() const { return !calculator_.isNull(); }
    // Shows the panel modeless above `owner`, or without owner when null.
    void showCalculator(QWidget* owner);

public slots:
    void tbrBrowser1_ButtonClick(const QString& key);
    void tbrBrowser2_ButtonClick(const QString& key);

    // The four view styles; browser windows call them from their own style items.
    void mnuMDI_Click();
    void mnuMicrosoft_Click();
    void mnuMaximizd_Click();
    void mnuMaximizdMDI_Click();

    void tabMain_Click();
    void NewDocument();
    void mnuFileNewEx_Click();
    void mnuFileNew_Click();
    void mnuTabsBar_Click();
    void mnuWindowCascade_Click();
    void mnuWindowTileHorizontal_Click();
    void mnuWindowTileVertical_Click();
    void mnuWindowArrangeIcons_Click();
    void mnuWindowNext_Click();
    void mnuWindowExit_Click();
    void mnuHelpAbout_Click();
    void mnuPlug_Click(int index);
    void mnuAddPlug_Click();
    void nmuHelpFast_Click();
    void nmuHelpHome_Click();
    void mnuHelpTip_Click();
    void mnuHelpLive_Click();
    void mnuScan_Click();
    void mnuStatus1_Click(int index);
    void mnuhelpWizard_Click();
    void Combo2_DropDown();
    void Command1_Click();
    // The document band's handlers.
    void tbToolBar_ButtonClick(const QString& key);
    void list1_Click();
    void list2_Click();
    void OKButton_Click();
    void cmdColor1_MouseDown(Qt::MouseButton button);
    void cmdColor1_MouseUp();
    void Command5_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Points the frame's own windows (the assistant, dialogs) at the frame's
    // native window as it is now, so that the window manager keeps them above it.
    void ownWindows();
    void keepBordersOnScreen();
    void showIndicators(bool offline, shell::Pictures::Light light);
    struct Child {
        shell::ChildWindow* child;
        QPointer<QMdiSubWindow> sub;
        qint64 id;
    };

    void createClientArea();
    void createTabStrip();
    void createStatusBar();
    void createMenus();
    void createBrowserBars();
    void createPlugsMenu();
    void createStatusMenu();
    void sbStatusBar_MouseUp(Qt::MouseButton button, const QPoint& globalPos);
    void createBrowserToolbars();
    // Calls a member of the active child by name, as the toolbars do; false when
    // there is no child or it has no such member.
    bool callActive(const char* member);
    // Runs a page command of the active browser window's web view.
    bool pageCommand(int command, QString* error);
    void applyStyle(int style);
    // Keeps a child window in its normal state inside the client area with a usable size.
    void keepChildInside(QMdiSubWindow* sub);
    void keepChildrenInside();
    void createDocumentBand();
    void createDocumentToolbar();
    void createCalculatorBox();
    // The start-up fill of the font boxes and the remembered font.
    void loadDocumentBand();
    void showLastSelectTip();

    void MDIForm_Resize();
    void MDIForm_MouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void MDIForm_Unload();
    void applyBackground();
    void handleCommandLine(const QString& commandLine);
    void subWindowActivated(QMdiSubWindow* sub);
    void showMenusOf(shell::ChildWindow* child);
    void childDestroyed(qint64 id);
    [[nodiscard]] const Child* entryOf(const shell::ChildWindow* child) const;
    [[nodiscard]] const Child* entryOf(const QMdiSubWindow* sub) const;
    // Makes the child's tab the current one, the child left as it is.
    void selectTabOf(const Child* c);
    void assistantClicked(Qt::MouseButton button, const QPoint& globalPos);

    platform::SettingsStore settings_;
    platform::Launcher launcher_;
    shell::ChildFactory* factory_;
    shell::FrameSettings state_;
    platform::TwipsGeometry placed_;
    bool borderedOnScreen_ = false; // the framed window was fitted to the screen once
    bool ownersToTell_ = false;
    bool loaded_ = false;

    shell::FrameClientArea* mdiArea_ = nullptr;
    QWidget* picTabs_ = nullptr;
    QWidget* coolBar1_ = nullptr;
    QWidget* cbrBrowser_ = nullptr;
    shell::SearchBar* tbrSearch_ = nullptr;
    shell::CategoryBar* cbrCategory_ = nullptr;
    bool searchBandVisible_ = true;
    QToolBar* tbrBrowser1_ = nullptr;
    QToolBar* tbrBrowser2_ = nullptr;
    QString statusTag_ = QStringLiteral("NOTAG");
    QAction* statusStop_ = nullptr;
    QLabel* panel4_ = nullptr;
    bool offline_ = false;
    shell::TabStrip* tabMain_ = nullptr;
    QStatusBar* sbStatusBar_ = nullptr;
    QLabel* panelPicture_ = nullptr;
    QLabel* panelText_ = nullptr;
    QString statusPictureName_;

    QMenu* mnuWindow_ = nullptr;
    QMenu* mnuHelp_ = nullptr;
    QMenu* mnuPlugs_ = nullptr;
    QMenu* mnuStatus_ = nullptr;
    QList<QAction*> mnuPlug_;
    QAction* mnuFileNewEx_ = nullptr;
    QAction* mnuFileNew_ = nullptr;
    QAction* mnuTabsBar_ = nullptr;
    QAction* mnuMDI_ = nullptr;
    QAction* mnuMicrosoft_ = nullptr;
    QAction* mnuMaximizd_ = nullptr;
    QAction* mnuMaximizdMDI_ = nullptr;
    QAction* mnuHelpWizard_ = nullptr;
    QAction* mnuViewProgress_ = nullptr;

    QWidget* cbrDocument_ = nullptr;
    QToolBar* tbToolBar_ = nullptr;
    QComboBox* list1_ = nullptr;
    QComboBox* list2_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cmdColor1_ = nullptr;
    QPushButton* command5_ = nullptr;
    std::optional<std::int32_t> textColour_;
    std::unique_ptr<InsertTarget> insertTarget_;
    QPointer<Form3> dateDialog_;
    QPointer<frmSymbols> symbolDialog_;
    QToolBar* toolbar2_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QPushButton* command1_ = nullptr;
    std::unique_ptr<calculator::DataList> combo2List_;
    QPointer<scientific> calculator_;

    QPointer<shell::Assistant> assistant_;
    bool closingChildren_ = false;
    QPointer<picture::Form1> paint_;
    std::unique_ptr<shell::FramePictureHost> pictureHost_;
    std::unique_ptr<picture::PictureDialogs> pictureDialogs_;
    picture::PictureDialogs* testPictureDialogs_ = nullptr;
    std::vector<Child> children_;
    qint64 nextId_ = 1;
    bool selectingTab_ = false;
    // The child whose activation ran last: the frame getting the focus back
    // re-activates it without the user having left it.
    QPointer<QMdiSubWindow> activated_;
    platform::SpellChecker spelling_; // loaded on first use
};
