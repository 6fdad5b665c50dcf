#include "platform/gui/desktopopen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

LaunchResult openWithDesktop(const QString& urlOrPath)
{
    QString why;
    if (!isOpenableWithDesktop(urlOrPath, &why))
        return launchFailed(why);
    const QString text = urlOrPath.trimmed();
    const QUrl url(text);
    const QUrl target = url.scheme().size() > 1 ? url : QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    if (!QDesktopServices::openUrl(target))
        return launchFailed(QStringLiteral("No program opens %1").arg(text));
    return LaunchResult{true, QString()};
}

} // namespace platform
