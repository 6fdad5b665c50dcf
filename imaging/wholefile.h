#pragma once

#include "platform/core/filewriter.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace imaging {

// Writes `bytes` to the user's file `path` through the suite's safe save (whole or not at all: the
// old file stays when anything fails; a name that is not a regular file is
// refused; no folder is created). A read-only file is replaced, as the writers
// always did, and stays read-only. `error` receives the reason of a failure.
[[nodiscard]] bool writeWholeFile(const platform::FileWriter::UsersName& path, const QByteArray& bytes, QString* error = nullptr);
// The same for a picture the suite keeps under a name of its own (a preview in its Temp
// folder, say): a link, a second name, a folder or a pipe planted there is refused and
// never written through.
[[nodiscard]] bool writeWholeFile(const platform::FileWriter::OwnName& path, const QByteArray& bytes, QString* error = nullptr);

// The name a picture writer is given: the user's, or one the suite made for itself.
using PictureName = std::variant<platform::FileWriter::UsersName, platform::FileWriter::OwnName>;
[[nodiscard]] const QString& pathOf(const PictureName& name);
[[nodiscard]] bool writeWholeFile(const PictureName& name, const QByteArray& bytes, QString* error = nullptr);

} // namespace imaging
