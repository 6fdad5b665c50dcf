#include "platform/gui/desktopopen.h"

#include "platform/core/detachedstart.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

// Set while an address handed over is opened: the toolkit's open, where it is
// the way left, must not come back here.
bool handingOver = false;

class EngineHandOvers : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void open(const QUrl& url)
    {
        if (handingOver)
            return;
        handingOver = true;
        (void)openWithDesktop(url.toString(QUrl::FullyEncoded));
        handingOver = false;
    }
};

} // namespace

void openEngineHandOversWithDesktop()
{
    static EngineHandOvers* handOvers = nullptr;
    if (handOvers || !QCoreApplication::instance())
        return;
    handOvers = new EngineHandOvers(QCoreApplication::instance());
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), handOvers, "open");
}

LaunchResult openWithDesktop(const QString& urlOrPath)
{
    QString why;
    if (!isOpenableWithDesktop(urlOrPath, &why))
        return launchFailed(why);
    const QString text = urlOrPath.trimmed();
    const QUrl url(text);
    const QUrl target = url.scheme().size() > 1 ? url : QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The toolkit's open runs xdg-open as a plain child, which hands every
    // descriptor it got on to the browser or viewer it starts: a web engine's
    // helpers of this program then live as long as that program does. Started
    // clean, it gets none; the toolkit's way is left for a system without it.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        QString error;
        if (!startDetachedClean(opener, {QString::fromLatin1(target.toEncoded())}, false, nullptr, &error))
            return launchFailed(QStringLiteral("No program opens %1: %2").arg(text, error));
        return LaunchResult{true, QString()};
    }
#endif
    if (!QDesktopServices::openUrl(target))
        return launchFailed(QStringLiteral("No program opens %1").arg(text));
    return LaunchResult{true, QString()};
}

} // namespace platform

#include "desktopopen.moc"
