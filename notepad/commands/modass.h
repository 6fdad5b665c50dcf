#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace scrivane {

// Making Scrivane the desktop's text editor and giving that back. The program's
// class is a desktop entry of the user's, velmora-scrivane.desktop; the user's
// mimeapps.list names it the default for plain text and logs and adds it for
// the script types it edits.
namespace ModAss {

inline const QByteArray kDesktopId = "velmora-scrivane.desktop";
// The types Scrivane opens by default, and the ones it is only offered for.
inline const QList<QByteArray> kDefaultTypes = {"text/plain", "text/x-log"};
inline const QList<QByteArray> kEditTypes = {"application/javascript", "text/vbscript", "text/x-ms-regedit"};

// Blanks trimmed at both ends, then one pair of surrounding double quotes dropped.
[[nodiscard]] QString StripQuotes(const QString& text);

// An Exec argument written as desktop entries want it: '%' doubled, and when
// it holds a reserved character (a blank, a quote, '$' and the like) in double
// quotes, with '"', '`', '$' and '\' escaped by a backslash, then the value's
// own escaping ('\' doubled).
[[nodiscard]] QString execArgument(const QString& argument);
// The entry's text for the program at `programPath`.
[[nodiscard]] QByteArray desktopEntry(const QString& programPath);

// The folders the desktop reads, from the environment as the base directory
// rules give them (tests point them at temporary folders).
struct Places {
    QString configHome;        // $XDG_CONFIG_HOME or ~/.config
    QStringList configDirs;    // $XDG_CONFIG_DIRS or /etc/xdg
    QString dataHome;          // $XDG_DATA_HOME or ~/.local/share
    QStringList dataDirs;      // $XDG_DATA_DIRS or /usr/local/share, /usr/share
    QStringList desktops;      // $XDG_CURRENT_DESKTOP, lower case
    QString program;           // the install folder's Scrivane

    [[nodiscard]] static Places fromEnvironment();
    [[nodiscard]] QString userList() const;     // configHome/mimeapps.list
    [[nodiscard]] QString entryPath() const;    // dataHome/applications/velmora-scrivane.desktop
    [[nodiscard]] QString cachePath() const;    // dataHome/applications/mimeinfo.cache
    // Where taking the association keeps what it found, for giving it back:
    // configHome/velmora/Quarn Pad/Associations.
    [[nodiscard]] QString keptFolder() const;
};

class Associations {
public:
    explicit Associations(Places places = Places::fromEnvironment());

    [[nodiscard]] const Places& places() const { return places_; }

    // Writes the desktop entry, makes it the default for text/plain and
    // text/x-log and adds it for the script types, then refreshes the desktop's
    // cache when update-desktop-database is installed. The first time (until it
    // is given back) it first keeps what was there: the entry, the cache, the
    // user's list. False when a file could not be written (the user's list
    // stays as it was).
    bool AssociateTextFiles();
    // Gives back what AssociateTextFiles found: the lines it wrote into the
    // user's list go, and the entry, the desktop's cache (which otherwise still
    // names Scrivane for plain text) and a list or folder that it made are put
    // back as they were or removed. Without a record of them, the cache is
    // built again from the entries.
    bool RestoreNotepadAssociation();

    // Why the last AssociateTextFiles or RestoreNotepadAssociation wrote nothing more, where
    // a file of the desktop's was refused (another program changed it meanwhile, say); empty
    // otherwise.
    [[nodiscard]] const QString& lastError() const { return lastError_; }

    // The desktop's default for plain text (as xdg-mime answers it) is our entry.
    [[nodiscard]] bool IsTextAssociated() const;
    // The user has chosen no default for plain text.
    [[nodiscard]] bool IsNotepadAssociated() const;

    // The default the desktop would use for `type`: the first id of a
    // [Default Applications] entry, in the lists in order, whose desktop entry exists.
    [[nodiscard]] QByteArray defaultFor(const QByteArray& type, bool userFilesOnly = false) const;

private:
    [[nodiscard]] QStringList listFiles(bool userFilesOnly) const;
    [[nodiscard]] bool entryExists(const QByteArray& id) const;
    void refreshCache() const;

    Places places_;
    QString lastError_;
};

} // namespace ModAss

} // namespace scrivane
