#include "imaging/wholefile.h"

#include "platform/core/textfile.h"

#include <QFile>
#include <QFileInfo>

namespace imaging {

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    QFileDevice::Permissions oldPermissions;
    const bool madeWritable = info.exists() && info.isFile() && !info.isWritable();
    if (madeWritable) {
        oldPermissions = QFile::permissions(path);
        QFile::setPermissions(path, oldPermissions | QFileDevice::WriteOwner);
    }
    const bool ok = platform::TextFile::saveBytes(path, bytes, error);
    // The owner's choice that the file be read-only holds for the new bytes too; the
    // save kept the rights it found, which were opened for it.
    if (madeWritable)
        QFile::setPermissions(path, oldPermissions);
    return ok;
}

} // namespace imaging
