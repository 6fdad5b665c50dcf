#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

namespace picture {

class PageBinding;

// What the picture editor window needs of the program that hosts it: the
// program's title, its documents, background, browser windows and menus. Orbisk
// implements it in its shell; tests give a fake.
class PictureHost {
public:
    virtual ~PictureHost() = default;

    // The program's title: the settings store's application name and the title
    // of the editor's own messages.
    [[nodiscard]] virtual QString programTitle() const = 0;

    // The kind of the host's active child window.
    enum class ActiveChild { None, Document, Browser, Popup };
    [[nodiscard]] virtual ActiveChild activeChild() const = 0;

    // Pastes a picture at the caret of the active document's rich text.
    virtual void pasteIntoDocument(const QImage& picture) = 0;
    // Embeds a picture file as an object at the caret of the active document. `picture` is
    // what the file holds, as the editor holds it: the document shares its pixels instead of
    // reading a second copy back from the file.
    virtual void embedIntoDocument(const QString& path, const QImage& picture) = 0;

    // The frame's background picture.
    virtual void setBackground(const QImage& picture) = 0;

    // A new browser window on `address` with a tab captioned `caption`.
    virtual void openBrowserWindow(const QString& address, const QString& caption) = 0;

    // The frame's Plugs and Help menus, popped up at a screen point.
    virtual void popupPlugs(const QPoint& globalPos) = 0;
    virtual void popupHelp(const QPoint& globalPos) = 0;

    // The window closed: the frame selects the tab of its active child.
    virtual void editorClosed() = 0;

    // The web page the window is bound to, for a host that edits pages; none
    // by default. The binding must outlive the window.
    [[nodiscard]] virtual PageBinding* pageBinding() { return nullptr; }
};

} // namespace picture
