#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Corvello's own editor commands, as plain functions the window calls.
namespace corvello {

// The address of an Internet shortcut file, for "My Favorites" and "My Links":
// the first line holding "http", its enclosing quotes dropped, with "BASEURL=",
// "URL=", "[DEFAULT]", "[InternetShortcut]", "http://", line feeds, NULs and
// CR LF removed (exact case, in that order). A comma stays part of the address.
// No such line gives the empty text.
[[nodiscard]] QString getSortcutFromBytes(const QByteArray& bytes);

struct ShortcutRead {
    bool readable = false;
    QString error;
    QString address;
};

// The file's bytes through getSortcutFromBytes; an unreadable file says why.
[[nodiscard]] ShortcutRead getSortcut(const QString& path);

// "& Music": the embed line before the bgsound tag, at the caret.
[[nodiscard]] QString backgroundMusicText();

// "&Line Braker": every "><" becomes ">", CR LF, "<".
[[nodiscard]] QString breakLines(const QString& text);

// The text-colour memory button: "color=", the colour, a blank, then the selection.
[[nodiscard]] QString colourMemoryText(const QString& colour, const QString& selection);

// A Tools menu item (1 to 6): the program of the install folder and its arguments.
struct ToolCommand {
    QString program;
    QStringList arguments;
};

// `path` is the status bar's path text: the document's file, "None" or empty.
// Items that take the path pass it as one argument, "None" included; an empty
// path passes none. Index out of range gives an empty program.
[[nodiscard]] ToolCommand toolCommand(int index, const QString& path);

} // namespace corvello
