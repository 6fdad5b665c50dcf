#pragma once

#include <QString>
#include <QUrl>

namespace shell::NotePictures {

// A note is kept in the Links folder, away from the local page it was made
// of, and shows only files of its own folder tree. So the pictures the page
// showed as its own (the local files a picture or background address of the
// note's markup names) are copied beside the note, into a folder named after
// it ("<note name>_files"), and the markup names the copies; a file the page
// could not show (outside its tree, hidden, not a picture by its name) is not
// copied and keeps its address. Every other address of a local page (a link)
// becomes the file address it stands for, as the user knows it.
//
// `markup` is the note's body as the note cleaner gives it (attributes in
// double quotes); `page` the address of the page it was made of. Gives the
// markup to write into the note at `notePath`.
[[nodiscard]] QString keep(const QString& markup, const QString& notePath, const QUrl& page);

} // namespace shell::NotePictures
