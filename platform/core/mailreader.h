#pragma once

#include <QString>
#include <QStringList>

// The desktop's mail program, found the way the desktop itself finds it: the
// default application for "mailto" addresses in the mimeapps.list files, and
// the command of its desktop entry. The command is the user's own setting; no
// text of a page or address goes into it.
namespace platform::MailReader {

// The default handler's desktop entry id for `mimeType` in the mimeapps.list
// file texts, most important first: the first "[Default Applications]" entry
// found names it (the first id of its list). Empty when none does.
[[nodiscard]] QString defaultHandler(const QStringList& mimeappsTexts, const QString& mimeType);

// The mimeapps.list files of this session, most important first (the
// desktop-specific ones before the general ones in each folder).
[[nodiscard]] QStringList mimeappsFiles();

struct Command {
    QString program;
    QStringList arguments;
    QString error; // why there is no command, in words a user can read
    QString entry; // the desktop entry file the command comes from, when known
};

// The program and arguments of a desktop entry's "Exec" key with its field
// codes taken out (nothing is passed: the program opens on its own), "%%"
// made "%". Entries that run in a terminal, are hidden or have no command give
// an error.
[[nodiscard]] Command commandOf(const QString& desktopEntryText);

// The command of the desktop's mail program, or the reason there is none.
[[nodiscard]] Command desktopMailProgram();

} // namespace platform::MailReader
