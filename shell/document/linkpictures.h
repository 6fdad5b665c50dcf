#pragma once

#include <QCursor>
#include <QPixmap>
#include <QString>

// The status-line pictures of links in documents, by their names in the options
// dialog's picture store, and the hand the text shows over a link.
namespace shell::LinkPictures {

// "Image4" mail, "Image5" download, "Image6" web link, "Image8" media, from the
// suite's icon set like the store's other pictures; "Image3" and names the store
// does not hold give the empty picture.
[[nodiscard]] QPixmap picture(const QString& name);

// A 32 x 32 pointing hand with its hot spot at the fingertip (12, 4).
[[nodiscard]] QCursor hand();

} // namespace shell::LinkPictures
