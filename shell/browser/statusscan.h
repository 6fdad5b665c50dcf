#pragma once

#include <QString>

// The status smart scan of the browser window: what a status text of the web
// view does to the status line, the window's icon and the Address button.
namespace shell::StatusScan {

enum class Kind { Other, File, Media, Document, Picture, Mail };

struct Result {
    bool ignored = false;     // equal to the text the frame ignores: nothing happens
    bool plain = false;       // Status Lock: the text goes to the status line unsorted
    bool webAddress = false;  // starts with "HTTP:": the status line shows it with picture 2
    Kind kind = Kind::Other;
    int picture = 1;          // the window's icon: ImageList2 position
    QString name;             // the text after its last "/"
    QString announcement;     // "File: " or "Media: " and the name; for mail the text and " ? "
    bool setsAddressTip = false; // the Address button's tooltip becomes the text
    bool setsStatusText = false; // the status line's text becomes the text
};

// Sorts status text `text`; `ignoreTag` is the frame status bar's Tag and `lock`
// the frame's Status Lock check.
[[nodiscard]] Result classify(const QString& text, const QString& ignoreTag, bool lock);

} // namespace shell::StatusScan
