#pragma once

#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QIcon;
class QMenu;
class QWebEngineProfile;
class QWidget;

namespace platform {
class FileDialogs;
}

namespace htmleditor {

// What Lumbrae's browser window asks of the editor window that hosts it.
class BrowserHost {
public:
    virtual ~BrowserHost() = default;

    enum class Menu { Plugs, Help };
    // The editor's own menu of that role, popped up over the browser; null when
    // the host has none.
    [[nodiscard]] virtual QMenu* lentMenu(Menu which) = 0;
    // The path of the page being edited (empty for a page never saved).
    [[nodiscard]] virtual QString documentPath() = 0;
    // Shows the source editor window in its page-source mode, owned by `owner`,
    // captioned "Source.html" with `icon`, holding `markup`; empty when the
    // browser shows no HTML document.
    virtual void showPageSource(QWidget* owner, const QIcon& icon, const std::optional<QString>& markup) = 0;
};

// Everything a browser window uses of the world outside it. The defaults are
// the real ones; tests put in their own.
struct BrowserEnvironment {
    platform::SettingsStore settings = platform::SettingsStore::user();
    QString suiteRoot;                              // default: the suite's own root
    std::shared_ptr<platform::FileDialogs> dialogs; // default: the toolkit's dialogs
    std::shared_ptr<BrowserHost> host;              // none: Plugs, Help and Source have nothing to show
    // Starts a program without waiting (absolute path or a name on the PATH).
    std::function<platform::LaunchResult(const QString& program, const QStringList& arguments)> start;
    // The desktop's "open" verb.
    std::function<platform::LaunchResult(const QString& address)> openUrl;
    // Whether the machine has a connection.
    std::function<bool()> isOnline;
    // A program's full path on the PATH, or empty.
    std::function<QString(const QString& name)> findProgram;
    // The web profile of the window's pages; default: one profile for all of
    // Lumbrae's browser windows.
    QWebEngineProfile* profile = nullptr;
};

} // namespace htmleditor
