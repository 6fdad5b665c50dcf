#include "imaging/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write(bytes) == bytes.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok) {
        if (error)
            *error = file.errorString();
        if (madeWritable)
            QFile::setPermissions(path, oldPermissions);
    }
    return ok;
}

} // namespace imaging
