/*
 * Decides whether the suite counts as online, lets the user switch its offline mode by answering a
 * question, and applies the stored proxy choice to the whole application. Being online takes both
 * the frame's own mode and the system's network state, so ToggleConnection offers to connect when
 * either one says no.
 */
#include "shell/connection.h"

#include "platform/core/settingsstore.h"
#include "platform/widgets/messagebox.h"
#include "shell/childwindow.h"
#include "shell/frmmain.h"
#include "shell/module1status.h"

#include <QAction>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

namespace Module1 {

bool systemOnline()
{
    // The backend is loaded on first use. When none can be loaded the state is unknown, and the
    // answer is online so that work is not blocked.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true;
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return true;
    // Only a definite Disconnected counts as offline; an unknown or merely local reach counts as
    // online.
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

bool IsOnline(const BrowserHost& frame)
{
    return !frame.worksOffline() && systemOnline();
}

void ToggleConnection(BrowserHost& frame)
{
    shell::ChildWindow* child = frame.activeChild();
    QWidget* parent = child ? child->form() : frame.frameWidget();
    if (!IsOnline(frame)) {
        const platform::MsgAnswer answer =
            platform::showMessage(parent, QStringLiteral("Connecting to Web!"), QStringLiteral("Connect to Web ?"),
                                  platform::MsgButtons::OkCancel, platform::MsgIcon::Question);
        if (answer == platform::MsgAnswer::Ok) {
            // Offline mode has to end before the refresh is triggered, or the reload would still
            // run under it.
            frame.setWorkOffline(false);
            if (child)
                if (QAction* refresh = child->form()->findChild<QAction*>(QStringLiteral("refresh")))
                    refresh->trigger();
        } else {
            frame.setWorkOffline(true);
        }
        return;
    }
    const platform::MsgAnswer answer =
        platform::showMessage(parent, QStringLiteral("Disconecting !"), QStringLiteral("Are you soure Disconnect !"),
                              platform::MsgButtons::OkCancel, platform::MsgIcon::Question);
    ShowError(frame, QStringLiteral("Are you soure Disconnect !"), QStringLiteral(" Disconecting !!!"));
    // Cancel passes false, which changes nothing, as this point is reached only with offline mode
    // off.
    frame.setWorkOffline(answer == platform::MsgAnswer::Ok);
}

} // namespace Module1

namespace shell {

void applyProxySettings(const platform::SettingsStore& store)
{
    const QString app = QStringLiteral("Velmora");
    const QString section = QStringLiteral("Settings");
    const QString mode = store.value(app, section, QStringLiteral("ProxyMode"), QStringLiteral("system"));
    if (mode == QLatin1String("manual")) {
        const QString host = store.value(app, section, QStringLiteral("ProxyHost"));
        // Text that is not a number becomes 0 and fails the range check below; an unusable manual
        // entry then ends up with the system's proxy settings.
        const int port = store.value(app, section, QStringLiteral("ProxyPort"), QStringLiteral("8080")).toInt();
        if (!host.isEmpty() && port > 0 && port < 65536) {
            QNetworkProxyFactory::setUseSystemConfiguration(false);
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port)));
            return;
        }
    }
    if (mode == QLatin1String("none")) {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    // The order matters: setting an application proxy turns the system configuration off in Qt, so
    // it is cleared first and the system's settings are switched on last.
    QNetworkProxy::setApplicationProxy(QNetworkProxy());
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

} // namespace shell
