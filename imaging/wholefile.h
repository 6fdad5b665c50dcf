#pragma once

#include <QByteArray>
#include <QString>

namespace imaging {

// Writes `bytes` to `path` through the suite's safe save (whole or not at all: the
// old file stays when anything fails; a name that is not a regular file is
// refused; no folder is created). A read-only file is replaced, as the writers
// always did, and stays read-only. `error` receives the reason of a failure.
[[nodiscard]] bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace imaging
