#pragma once

#include <QString>

namespace platform {

struct FolderCopyResult {
    bool copied = false;   // a new file now stands in the folder
    bool sameFile = false; // the source already is the folder's file (no copy made)
    QString target;        // the file in the folder
    QString error;         // why the copy failed; empty otherwise
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// Copies a file into a folder under its own name, replacing a plain file of that
// name whole: the copy is written beside the target and renamed over it, so a failed
// copy leaves the old file as it was. A link under that name, or a file with other
// names, is never written through nor replaced: the copy is refused. A source that already is the target, under
// any spelling (a link, "./", another letter case on a folding file system), is
// never copied onto itself.
[[nodiscard]] FolderCopyResult copyIntoFolder(const QString& source, const QString& folder);

} // namespace platform
