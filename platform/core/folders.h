#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Where the suite's programs and their files live. Every program asks these
// functions; nothing else decides a folder.
namespace Folders {

// The folder of the running program; shipped files (Help, Debug, Temp seeds) lie beside it.
[[nodiscard]] QString installFolder();

// Where Temp, Debug, Help, Links and the other working folders are read and written:
// $VELMORA_HOME when set (a relative one below the current folder, given by its full path),
// otherwise $XDG_DATA_HOME/velmora (~/.local/share/velmora);
// never the install folder, which no program writes: a root that would be that folder
// or lie inside it (named there, through a link, or relative to it) is passed over.
// A root is created and seeded with the shipped files (shippedFiles()) it lacks on first use, and
// later with a file a list names that the root was never seeded with (a file the user deleted
// stays deleted).
[[nodiscard]] QString suiteRoot();

// Why the suite root could not be set up when this program made or seeded it (a full
// disk, a folder that cannot be written): a sentence that names the root and the
// reason, for a program to say at its start. Empty when it could, or was not seeded.
[[nodiscard]] QString rootTrouble();

// A path below the suite root. Backslashes in `relative` are taken as separators,
// so "Temp\\Temp.htm" and "Temp/Temp.htm" name the same file.
[[nodiscard]] QString suitePath(const QString& relative);

// A path below `root`, a suite root, as suitePath() gives one below the suite's own.
// The suite's working folders (workingFolders()) are the suite's, not the user's:
// the one `relative` lies in is made when missing, as on a freshly installed suite,
// so that whatever writes there finds it. (Folders a user names are never made.)
[[nodiscard]] QString suitePathIn(const QString& root, const QString& relative);

// Why `path` may not be written, when it lies in the hand-over folder (Temp) of a
// suite root that suiteRoot() gives or suitePathIn() was asked about, and that folder,
// or one between it and the file, is a link: the files one program leaves there for
// another would be written wherever the link leads. Empty when the path is no such
// file. The one writer of files (FileWriter) and the core's opening of a file to
// write (TextFile::openRegularForWriting) refuse such a path with this reason.
[[nodiscard]] QString linkedHandOverFolder(const QString& path);
// The root (ending in "/") whose hand-over folder `path` lies in, the shortest where it
// lies in more than one; empty when it lies in none. Every folder below it, down to the
// file, is the suite's own: no link there is followed.
[[nodiscard]] QString handOverRootOf(const QString& path);
// Why `path`, a file in that hand-over folder (or one the suite hands over in the root
// itself: Temp.bmp, Temp1.jpg, Temp.txt, temp.rtf, default.txt, default.rtf, ~temp.eml;
// the root spelt any way that leads to it), may not be written even where a user opened
// it (a program started on a file another one handed over): the name is a link, or a file that has other names, put
// there since it was handed over; writing it would write another file. Empty when the
// path is no such file. The writer's save of a user's file and the core's opening of a
// file to write refuse such a path with this reason.
[[nodiscard]] QString handOverNameNotOwn(const QString& path);

// Makes the folder `path` and each folder missing on the way to it for their owner alone
// (0700): the suite's root, its working folders, its settings folder and whatever the
// suite makes to reach them hold a user's pages, shots, notes and history. A folder
// already there keeps the rights its user gave it. A link on the way, one that leads to
// no folder yet among them, is followed: the folder is made where it points. False when
// one could not be made.
bool makeOwnerOnlyFolder(const QString& path);
// Whether `path` lies in a suite root (one suiteRoot() gives or paths were asked below)
// or in the settings folder: a file or folder the suite makes there is its owner's alone.
[[nodiscard]] bool isPrivatePlace(const QString& path);

// The folders below a suite root that the suite itself reads and writes (a
// folder of its own inside one, as the picture gallery, among them).
[[nodiscard]] const QStringList& workingFolders();

// A base folder of the desktop's, as the variable `name` (XDG_DATA_HOME,
// XDG_CONFIG_HOME, ...) gives it, or `fallback` when it is unset, empty or relative:
// a relative value is ignored, or the folder would change with the one a program
// starts in.
[[nodiscard]] QString xdgBaseFolder(const char* name, const QString& fallback);
// The same for a list of base folders (XDG_DATA_DIRS, XDG_CONFIG_DIRS): its absolute
// entries, or `fallback` when it has none.
[[nodiscard]] QStringList xdgBaseFolders(const char* name, const QStringList& fallback);

// The folder a file dialog offered `folder` (a save folder from the settings, the
// desktop's download folder) opens in: that folder when it is one, else the user's home
// folder, else the file system's root. Never the folder the program was started from,
// which the toolkit falls back to for a folder that is not there (a disk not mounted):
// one press of Save would write there, the programs' own folder perhaps.
[[nodiscard]] QString dialogFolder(const QString& folder);

// Per-user INI files: $XDG_CONFIG_HOME/velmora (~/.config/velmora). Here and in
// suiteRoot(), ~ is $HOME when it is an absolute path, else the user's home folder as
// the system's table of users gives it.
[[nodiscard]] QString configFolder();

// Machine-wide INI files: /etc/velmora when it exists and is writable, else <configFolder>/machine.
[[nodiscard]] QString machineConfigFolder();

// The files the suite ships beside its programs, as the build listed them in the
// install folder's "shipped-files.txt": paths relative to `install`, none leading out
// of it. Nothing else that lies in the install folder is the suite's.
[[nodiscard]] QStringList shippedFiles(const QString& install);

// Copies every shipped file of `install` that `root` lacks (no file is overwritten,
// nothing is written through a link). False when the list cannot be read or one of them could not be read or
// written (a full disk, a link to no file under its name): the others are copied all the same.
bool seedRoot(const QString& install, const QString& root);

} // namespace Folders
} // namespace platform
