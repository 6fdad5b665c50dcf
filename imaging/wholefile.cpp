#include "imaging/wholefile.h"

#include "platform/core/textfile.h"

namespace imaging {

bool writeWholeFile(const platform::FileWriter::UsersName& path, const QByteArray& bytes, QString* error)
{
    // A picture its owner made read-only is refused as every file is: it is never made
    // writable to be replaced.
    return platform::TextFile::saveBytes(path, bytes, error);
}

} // namespace imaging
