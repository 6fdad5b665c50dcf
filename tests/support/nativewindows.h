#pragma once

// Every native window each top-level widget of the process is given, in turn, as
// the toolkit makes them. A window that holds a web view and is given a second
// native window while it stays open leaves the window manager, and every window
// it owns, holding a window that is gone.

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWebEngineView>
#include <QWidget>

#include <utility>

namespace testenv {

class NativeWindows : public QObject {
public:
    NativeWindows() { qApp->installEventFilter(this); }
    ~NativeWindows() override { qApp->removeEventFilter(this); }
    NativeWindows(const NativeWindows&) = delete;
    NativeWindows& operator=(const NativeWindows&) = delete;

    // The top-level windows still open that hold a web view and were given more
    // than one native window, each with how many.
    QStringList remadeWebViewHosts() const
    {
        QStringList remade;
        for (const auto& [window, made] : windows_)
            if (window && made.size() > 1 && window->findChild<QWebEngineView*>())
                remade << QStringLiteral("%1 \"%2\" made %3 times")
                              .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle())
                              .arg(made.size());
        return remade;
    }

    // How many top-level windows holding a web view were seen given a native window.
    int webViewHosts() const
    {
        int hosts = 0;
        for (const auto& [window, made] : windows_)
            hosts += window && !made.isEmpty() && window->findChild<QWebEngineView*>() ? 1 : 0;
        return hosts;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WinIdChange || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const WId id = widget->internalWinId();
        if (!widget->isWindow() || id == 0)
            return false;
        for (auto& [window, made] : windows_)
            if (window == widget) {
                if (made.last() != id)
                    made.append(id);
                return false;
            }
        windows_.append({QPointer<QWidget>(widget), QList<WId>{id}});
        return false;
    }

private:
    QList<std::pair<QPointer<QWidget>, QList<WId>>> windows_;
};

} // namespace testenv
