#pragma once

#include "shell/module1.h"

#include <QString>

class QAction;
class QMdiSubWindow;
class QMenu;
class QPixmap;
class QStatusBar;
class QWidget;

namespace picture {
class Form1;
}

namespace platform {
class Launcher;
class SettingsStore;
struct LaunchResult;
}

namespace shell {
class Assistant;
class CategoryBar;
class ChildFactory;
class ChildWindow;
class FrameClientArea;
struct FrameSettings;
class SearchBar;
class TabStrip;
}

// What a browser window needs of the frame that holds it: the frame's settings,
// children, bars, status line, menus and assistant, and the windows it opens for
// the browser. The frame implements it and includes the browser window; the
// browser window includes only this. Opening an Internet shortcut goes through
// the frame as its ShortcutHost.
class BrowserHost : public Module1::ShortcutHost {
public:
    enum class PopupMode { On, Ask, Off };

    // The frame's own window (its size, its screen's resolution, closing it).
    [[nodiscard]] virtual QWidget* frameWidget() = 0;

    [[nodiscard]] virtual platform::SettingsStore& settings() = 0;
    [[nodiscard]] virtual const shell::FrameSettings& frameSettings() const = 0;
    [[nodiscard]] virtual const platform::Launcher& launcher() const = 0;

    // The child windows: made by the factory, attached, captioned by handle text,
    // wrapped in sub-windows of the MDI area, and listed on the tab strip.
    [[nodiscard]] virtual shell::ChildFactory* childFactory() const = 0;
    virtual qint64 attachChild(shell::ChildWindow* child) = 0;
    [[nodiscard]] virtual QString handleText(const shell::ChildWindow* child) const = 0;
    [[nodiscard]] virtual QMdiSubWindow* subWindow(const shell::ChildWindow* child) const = 0;
    virtual void showChild(shell::ChildWindow* child) = 0;
    [[nodiscard]] virtual shell::ChildWindow* activeChild() const = 0;
    // Whether the frame is closing all its children (it is being closed).
    [[nodiscard]] virtual bool closingChildren() const = 0;
    [[nodiscard]] virtual shell::FrameClientArea* mdiArea() const = 0;
    [[nodiscard]] virtual shell::TabStrip* tabMain() const = 0;

    // The bars: the browser bar, the category bar, the search bar and its band.
    [[nodiscard]] virtual QWidget* cbrBrowser() const = 0;
    [[nodiscard]] virtual shell::CategoryBar* cbrCategory() const = 0;
    [[nodiscard]] virtual shell::SearchBar* tbrSearch() const = 0;
    [[nodiscard]] virtual bool searchBandVisible() const = 0;
    virtual void setSearchBandVisible(bool visible) = 0;

    // The status line: its picture, text, tag and lock button.
    [[nodiscard]] virtual QStatusBar* sbStatusBar() const = 0;
    virtual void setStatusPicture(const QPixmap& picture, const QString& name) = 0;
    virtual void setStatusText(const QString& text) = 0;
    [[nodiscard]] virtual QString statusText() const = 0;
    [[nodiscard]] virtual QString statusTag() const = 0;
    virtual void setStatusTag(const QString& tag) = 0;
    [[nodiscard]] virtual QAction* StatusStop() const = 0;

    // Working offline, and the connection light.
    [[nodiscard]] virtual bool worksOffline() const = 0;
    virtual void setWorkOffline(bool offline) = 0;
    virtual void showConnectionState(bool online) = 0;

    // What happens to the windows a page opens on its own.
    [[nodiscard]] virtual PopupMode popupMode() const = 0;
    virtual void setPopupMode(PopupMode mode) = 0;

    // The assistant character.
    [[nodiscard]] virtual bool wizardOn() const = 0;
    [[nodiscard]] virtual shell::Assistant* AssistantCharacter() const = 0;
    virtual void playAssistant(const QString& animation) = 0;
    virtual void stopAssistant() = 0;

    // The frame's menus and menu items the browser window mirrors, and the frame's
    // commands behind its view style, tab bar and window arrangement items.
    struct FrameMenus {
        QMenu* mnuHelp;
        QMenu* mnuPlugs;
        QAction* mnuTabsBar;
        QAction* mnuViewProgress;
        QAction* mnuMDI;
        QAction* mnuMicrosoft;
        QAction* mnuMaximizd;
        QAction* mnuMaximizdMDI;
    };
    enum class MenuCommand {
        MDI,
        Microsoft,
        Maximizd,
        MaximizdMDI,
        TabsBar,
        WindowCascade,
        WindowTileHorizontal,
        WindowTileVertical,
    };
    [[nodiscard]] virtual FrameMenus frameMenus() const = 0;
    virtual void runMenuCommand(MenuCommand command) = 0;

    // The windows the frame opens for the browser: calculator, picture editor,
    // options, and document windows (Module1::NewDocumentWindow, NewDocumentFromText).
    virtual void showCalculator(QWidget* owner) = 0;
    virtual platform::LaunchResult showPictureEditor(const QString& path = QString()) = 0;
    [[nodiscard]] virtual picture::Form1* pictureEditor() const = 0;
    virtual void showOptions() = 0;
    virtual void newDocumentWindow(const QString& path, const QString& caption, int mode, const QString& saveAs) = 0;
    virtual void newDocumentFromText(const QString& text, const QString& caption, int mode,
                                     const QString& saveAs) = 0;
};
