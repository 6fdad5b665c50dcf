#pragma once

#include "platform/core/fileidentity.h"

#include <QString>

namespace platform {

struct FolderCopyResult {
    bool copied = false;   // a new file now stands in the folder
    bool sameFile = false; // the source already is the folder's file (no copy made)
    bool sameBytes = false;     // the folder's file of that name holds the source's bytes already (no copy made)
    bool anotherFileThere = false; // another file of that name is in the folder: left as it is, nothing copied
    QString target;        // the file in the folder
    QString error;         // why the copy failed; empty otherwise
    // The file in the folder as the copy made it (from the writer, never a look at the name
    // afterwards); where no copy was made (sameFile, sameBytes), as it was compared.
    FileIdentity written;
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

enum class ExistingFile { Keep, Replace };

// Copies a file into a folder under its own name. A plain file of that name holding
// other bytes is the user's: it is kept and the copy not made (`anotherFileThere`)
// unless `existing` says to replace it, which the user is asked first; it is then
// replaced whole: the copy is written beside the target and renamed over it, so a
// failed copy leaves the old file as it was. One holding the same bytes is left as it is. A link under that name, or a file with other
// names, is never written through nor replaced: the copy is refused. A source that already is the target, under
// any spelling (a link, "./", another letter case on a folding file system), is
// never copied onto itself.
// No folder at all (an empty name) is refused, never taken for the current one.
[[nodiscard]] FolderCopyResult copyIntoFolder(const QString& source, const QString& folder,
                                              ExistingFile existing = ExistingFile::Keep);

} // namespace platform
