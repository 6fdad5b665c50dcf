#pragma once

#include "platform/core/filewriter.h"

#include <QByteArray>
#include <QString>

namespace imaging {

// Writes `bytes` to the user's file `path` through the suite's safe save (whole or not at all: the
// old file stays when anything fails; a name that is not a regular file is
// refused; no folder is created). A read-only file is replaced, as the writers
// always did, and stays read-only. `error` receives the reason of a failure.
[[nodiscard]] bool writeWholeFile(const platform::FileWriter::UsersName& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace imaging
