#pragma once

#include <QString>

#include <optional>

namespace platform::EditMerge {

// A file's text with the user's edits put into it, where the edits are known only as
// two readings of another text: `base`, the text as it stood before the user edited it,
// and `edited`, after. A browser window's page is such a reading: the engine writes the
// page back in its own spelling, with what the page's scripts built, so writing the
// page as it stands would rewrite nearly every line of its file and keep the scripts'
// work in it. Here the file keeps its own lines, and only the lines the user changed
// are taken from `edited`.
//
// Lines are the unit, compared without their line ends. Each run of lines the user
// changed goes in between the nearest lines before and after it that stand once in
// `base` and once in `file`; the file's lines between those two are replaced by the
// edited lines between them (a run at the start or end reaches the file's start or
// end). Lines taken from `edited` get the file's line end (its first one). Blanks with a
// line end that the engine spelled as spaces beside the edit keep their lines.
//
// Nothing, when `base` and `edited` differ too widely to be told apart line by line
// (more than `maxChangedLines` lines added or removed): the caller then decides.
[[nodiscard]] std::optional<QString> apply(const QString& file, const QString& base, const QString& edited,
                                           int maxChangedLines = 4000);

} // namespace platform::EditMerge
