#pragma once

#include <QString>

namespace picture {

// "#RRGGBB" of a colour number (red in the low byte), as the read-out shows it.
[[nodiscard]] QString colorToHtml(unsigned int colourNumber);
// The colour number of an RGB colour (red low, blue high).
[[nodiscard]] unsigned int colourNumber(int red, int green, int blue);

// The text after the last "/", the whole text when there is none.
[[nodiscard]] QString fileNameOf(const QString& path);
// The text up to and including the last "/", empty when there is none.
[[nodiscard]] QString folderOf(const QString& path);

// The path a save of that type writes: ".ext" appended when the file name has
// no dot, else its extension replaced (a dot in a folder name is not taken).
[[nodiscard]] QString pathWithType(const QString& path, const QString& extension);

// Save As's proposal by the action button's Tag: the path with the extension
// gif (index 2), bmp (index 3) or jpg (index 1).
struct SaveAsProposal {
    QString path;
    int filterIndex = 1;
};
[[nodiscard]] SaveAsProposal saveAsProposal(const QString& currentPath, const QString& tag);

// Save writes in place only when the path ends in ".bmp" (any case).
[[nodiscard]] bool saveWritesInPlace(const QString& currentPath);

// The action list's items and what choosing one sets on the action button.
struct ActionButton {
    QString caption;
    QString tag;
    QString tooltip;
};
[[nodiscard]] QStringList actionItems();
[[nodiscard]] ActionButton actionFor(int index, int quality);

// The preview page (lines ending CR LF) and the web page of the Send menu
// (followed by CR LF). The picture path, link text and border text are
// HTML-escaped, and "#", "?" and "%" in the path are written as URL escapes so
// the browser finds the file; an ordinary path stays as it is.
[[nodiscard]] QByteArray previewPage(const QString& picturePath);
[[nodiscard]] QByteArray webPage(const QString& picturePath, const QString& link, const QString& border);

} // namespace picture
