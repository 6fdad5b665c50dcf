#pragma once

#include <QString>

namespace picture {

// What the picture editor needs of the web page it is bound to when a page
// editor hosts it: the page's file, its selection, and the ways a picture gets
// into it. With a binding the window writes its pictures into the page's folder
// and its action list puts them into the page.
class PageBinding {
public:
    virtual ~PageBinding() = default;

    // The full path of the page file, read afresh each time; empty while the
    // page has never been saved.
    [[nodiscard]] virtual QString pagePath() const = 0;
    // The tag word of the element selected in the page ("IMG" for a picture).
    [[nodiscard]] virtual QString selectionType() const = 0;

    // Puts HTML at the page's selection, or in place of the selected element;
    // false when the page did not take it (the host has said why).
    virtual bool insertHtml(const QString& html) = 0;
    virtual bool replaceSelectionHtml(const QString& html) = 0;
    // Makes the named file (beside the page) the page body's background.
    virtual bool setPageBackground(const QString& name) = 0;

    // The user's Favorites folder.
    [[nodiscard]] virtual QString favoritesFolder() const = 0;
    // The address an Internet shortcut file holds, empty when it has none; a
    // file that cannot be read is reported by the host.
    [[nodiscard]] virtual QString readShortcutUrl(const QString& path) = 0;

    // A number uniform in [0, 1): the random part of new picture names.
    virtual double nextRandom() = 0;
};

} // namespace picture
