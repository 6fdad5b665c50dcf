#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The favourites export and import: the Favorites folder's Internet shortcut
// files to and from a bookmark file, the HTML list of links that browsers write
// and read when they hand their favourites over. No window involved.
namespace shell::FavouritesExchange {

// One favourite: the sub-folders it sits in (outermost first), its name and address.
struct Favourite {
    QStringList folders;
    QString title;
    QString address;
    friend bool operator==(const Favourite&, const Favourite&) = default;
};

// Every shortcut file (".url", any case) under `folder` and its sub-folders, in
// name order, folders after the files beside them; the name is the file name
// without its extension. Files that hold no address are left out.
[[nodiscard]] QList<Favourite> readFolder(const QString& folder);

// The bookmark file of the favourites: nested lists per folder, names and
// addresses HTML-escaped, every line ended by CR LF.
[[nodiscard]] QString bookmarkFile(const QList<Favourite>& favourites);

// The links of a bookmark file with the folders (headings) they are listed
// under. Character references in names and addresses are decoded.
[[nodiscard]] QList<Favourite> parseBookmarkFile(const QString& html);

struct ImportResult {
    int written = 0;  // new shortcut files
    int skipped = 0;  // script addresses, and favourites already there
    QString error;    // the first file that could not be written
};

// Writes a shortcut file for each favourite into `folder`, in its sub-folders.
// Names are made file names that stay inside `folder`; a favourite whose file is
// already there with the same address is skipped, another file of the same name
// is kept and the new one gets " (2)" and so on. Script and data addresses are
// not imported.
[[nodiscard]] ImportResult importInto(const QString& folder, const QList<Favourite>& favourites);

} // namespace shell::FavouritesExchange
