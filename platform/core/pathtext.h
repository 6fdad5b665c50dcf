#pragma once

#include <QString>

namespace platform {

// Path and text helpers shared by the programs' utility modules. Paths are
// native: "/" is the only separator.
namespace PathText {

// Removes blanks (spaces only) at both ends; then, when the first and the last
// character are both a double quote, drops that one pair. Inner quotes stay.
[[nodiscard]] QString stripQuotes(const QString& text);

// The absolute, cleaned path of an existing file or folder; empty text for a
// path that does not exist (an address such as a URL included). There are no
// short names here, so nothing else is expanded.
[[nodiscard]] QString longPathName(const QString& path);

// Replaces the extension of the last path component: the base is the path up to
// the last "." of the file name (the whole path when the name has none; a dot in
// a folder name is never taken). A non-empty `extension` (given without the
// dot) is appended after a "."; an empty one removes the old extension.
[[nodiscard]] QString changeExtension(const QString& path, const QString& extension);

// Everything after the last "/"; the whole text when it holds none.
[[nodiscard]] QString textAfterLastSlash(const QString& text);

} // namespace PathText
} // namespace platform
