#include "platform/widgets/changednamequestion.h"

#include "platform/widgets/messagebox.h"

#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace platform {

bool mayReplaceChangedName(QWidget* parent, const QString& title, const QString& chosen, const QString& written,
                           FileIdentity* agreed)
{
    *agreed = FileIdentity::ofOrAbsent(written);
    const auto absolute = [](const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); };
    if (absolute(chosen) == absolute(written))
        return true;
    // A file there (or a link to one) is what a save would replace; anything else
    // under the name is refused by the writer with its reason.
    struct stat st {};
    if (::stat(QFile::encodeName(written).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    return showMessage(parent, title,
                       QStringLiteral("%1 already exists.").arg(QDir::toNativeSeparators(written)) + QChar(10)
                           + QStringLiteral("Do you want to replace it?"),
                       MsgButtons::YesNo, MsgIcon::Warning)
           == MsgAnswer::Yes;
}

} // namespace platform
