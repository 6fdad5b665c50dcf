#pragma once

#include "platform/core/fileidentity.h"
#include "platform/core/filewriter.h"

#include <QList>
#include <QString>

class QAction;
class QMenu;
class QWidget;
class BrowserHost;
class frmMain;

namespace platform {
class RichTextBox;
}

namespace shell {

// What the frame asks of every child window. The frame wraps the child's form in
// an MDI sub-window; the form is the child's own widget.
class ChildWindow {
public:
    virtual ~ChildWindow() = default;

    // The child's form (the widget inside its sub-window).
    [[nodiscard]] virtual QWidget* form() = 0;

    // The kind: "Browser", "Popup" or "Document".
    [[nodiscard]] virtual QString Tag() const = 0;

    // What the frame's menu bar shows while this child is active: menus (their menu
    // actions) and plain items; empty: the frame keeps its own menus. The window
    // list menu (may be null) ends with the list of child windows.
    [[nodiscard]] virtual QList<QAction*> menuBarItems() = 0;
    [[nodiscard]] virtual QMenu* windowListMenu() = 0;

    // Runs each time the child becomes the frame's active window.
    virtual void Form_Activate() = 0;
};

// A web browser window as the frame and its module operations drive it.
class BrowserChild : public ChildWindow {
public:
    // The address the window goes to when it loads; also set by its load light.
    [[nodiscard]] virtual QString StartingAddress() const = 0;
    virtual void setStartingAddress(const QString& address) = 0;

    // The web view's commands: go to an address, go to the home page.
    virtual void Navigate(const QString& address) = 0;
    virtual void GoHome() = 0;

    // The tooltip of the Address button, `Command2`: the address a left click puts
    // into the address box.
    virtual void setAddressTip(const QString& address) = 0;

    // Lays the window's controls out for its current size.
    virtual void Form_Resize() = 0;
    // Sizes a window in the normal state to the frame (the frame's width less
    // 1300 twips, its height less 3500), as its activation does; a maximized or
    // minimized window stays as it is.
    virtual void fitToFrame() = 0;

    // The check marks of the window's style items, in the order Normal MDI,
    // Ms Explorer, Full Screen, Full Screen MDI; nothing else changes.
    virtual void state(bool normal, bool explorer, bool fullScreen, bool fullScreenMDI) = 0;
    // The toolbar's "Search" button, pressed or released.
    virtual void setSearchPressed(bool pressed) = 0;
};

// A rich-text document window as the frame's module operations drive it.
class DocumentChild : public ChildWindow {
public:
    [[nodiscard]] virtual platform::RichTextBox* rtfText() = 0;

    virtual void HTMLViewMode() = 0;        // HTML colouring of the text
    virtual void HTMLLink() = 0;            // link marking
    virtual void mode4_Click() = 0;         // the plain "My Format" layout
    virtual void mnuEditPaste_Click() = 0;  // undo snapshot, then paste the clipboard
    virtual void ReserUndoCounter() = 0;    // the undo history starts at the current text
    // The file the text was read from or written to, as it was then: a later save
    // onto it asks first when another program has changed or deleted it since.
    virtual void keepFileIdentity(const platform::FileIdentity& identity) = 0;
    // The window's file is `file`, a name the suite made for itself (a report or a page's
    // source in its Temp): while the window is captioned with it, its Save writes it as
    // such, never through a link or into another file put there since.
    virtual void keepOwnName(const platform::FileWriter::OwnName& file) = 0;
};

// Makes the children. The frame knows only this interface, so it does not depend
// on the web view; the program installs the factory that knows the windows.
class ChildFactory {
public:
    virtual ~ChildFactory() = default;

    // A new browser window, loaded (its load step has run with `startingAddress`)
    // and attached to the frame, not yet shown.
    [[nodiscard]] virtual BrowserChild* createBrowser(BrowserHost& frame, const QString& startingAddress = QString()) = 0;

    // Whether this program has document windows.
    [[nodiscard]] virtual bool makesDocuments() const = 0;

    // A new document window, loaded and attached to the frame, not yet shown; null
    // when the program has no document window.
    [[nodiscard]] virtual DocumentChild* createDocument(frmMain& frame) = 0;

    // The suite's offline mode: while on, the windows' web views refuse network
    // requests (local files still load). A factory without web views has nothing to do.
    virtual void setOffline(bool offline) { (void)offline; }
};

} // namespace shell
