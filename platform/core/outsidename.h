#pragma once

#include <QString>

namespace platform {

// Names that come from outside the user's hands: a name a server suggests for a
// download, a page's title, a favourite's name in a bookmark file. Each becomes one
// file name inside the folder it is put in: never a path, never hidden, never empty,
// never longer than a file system takes.
namespace OutsideName {

// `text` as one file name: path separators ("/" and "\"), quotes, control and format
// characters (direction and zero-width marks) and line separators taken out, blanks at
// both ends and dots and "~" at the start dropped (so that neither "." nor ".." nor a
// hidden name can come of it, nor a name a file dialog reads as a home folder), then cut
// to 200 UTF-8 bytes before its extension, never inside a character. Dots inside the name
// stay. `fallback` when nothing is left.
[[nodiscard]] QString fileName(const QString& text, const QString& fallback);

// A name a server or a page suggests for a file: only the last part of it, after its
// last "/" or "\", made a file name as fileName does.
[[nodiscard]] QString suggestedFileName(const QString& text, const QString& fallback);

} // namespace OutsideName
} // namespace platform
