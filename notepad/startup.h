#pragma once

#include <QString>

// What Scrivane makes of its command line and of a file's name: the start-up
// request, how a file of a type is loaded and the sizes up to which a loaded
// file is coloured and its links marked.
namespace Startup {

enum class Kind { Empty, RichText, ClipboardText, ClipboardHtml, File };

struct Request {
    Kind kind = Kind::Empty;
    QString path; // RichText and File: the path as given (File: still quoted)
    friend bool operator==(const Request&, const Request&) = default;
};

// The command line (its arguments joined with blanks): empty; ending in "/RTF"
// (exact case: a rich-text file, the trailing token removed and the rest
// trimmed); one of the two clipboard tokens; anything else a path.
[[nodiscard]] Request parse(const QString& commandLine);

enum class LoadKind { Text, RichText, Word, Html };

// By the type after the last dot of the file name, in lower case, as the
// command line loads: "rtf", "doc", "htm"/"html"/"xml", anything else text.
[[nodiscard]] LoadKind commandLineKind(const QString& path);
// By the last three characters of the path, in upper case, as File Open loads
// ("TML" is a web page too, so .shtml is one). "NFO" is text (shown in Terminal).
[[nodiscard]] LoadKind openKind(const QString& path);
[[nodiscard]] bool isNfo(const QString& path);

// Web pages up to this many bytes are coloured; files up to kLinkLimit bytes
// have their links marked.
inline constexpr qint64 kColourLimit = 199'999;
inline constexpr qint64 kLinkLimit = 299'999;

} // namespace Startup
