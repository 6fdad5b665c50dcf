#include "imaging/wholefile.h"

#include "platform/core/textfile.h"

namespace imaging {

bool writeWholeFile(const platform::FileWriter::UsersName& path, const QByteArray& bytes, QString* error)
{
    // A picture its owner made read-only is refused as every file is: it is never made
    // writable to be replaced.
    return platform::TextFile::saveBytes(path, bytes, error);
}

bool writeWholeFile(const platform::FileWriter::OwnName& path, const QByteArray& bytes, QString* error)
{
    const platform::WriteResult written = platform::FileWriter::save(path, bytes);
    if (!written && error)
        *error = written.reason();
    return written.ok();
}

const QString& pathOf(const PictureName& name)
{
    return std::visit([](const auto& kind) -> const QString& { return kind.path(); }, name);
}

bool writeWholeFile(const PictureName& name, const QByteArray& bytes, QString* error)
{
    return std::visit([&](const auto& kind) { return writeWholeFile(kind, bytes, error); }, name);
}

} // namespace imaging
