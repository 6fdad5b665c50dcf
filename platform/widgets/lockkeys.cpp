/*
 * Reads the lock keys' indicators from the X server and shows one of them as a label's enabled
 * state. lockKeys() asks the replaceable source if one is set, else the display. A panel installs
 * itself as an event filter on the application and calls refresh() from there, so the application
 * object must exist before a panel is made.
 */
#include "platform/widgets/lockkeys.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

#include <X11/XKBlib.h>
// X11 names these as macros; here they are the toolkit's event types.
#undef KeyPress
#undef KeyRelease

namespace platform {

namespace {

std::function<std::optional<LockKeys>()>& source()
{
    static std::function<std::optional<LockKeys>()> current;
    return current;
}

std::optional<LockKeys> fromDisplay()
{
    // nativeInterface gives null when the application does not run on X11.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    // By the indicators' names: which bit stands for which key is the keyboard map's.
    const auto lit = [display](const char* name) {
        Bool on = False;
        const Atom atom = XInternAtom(display, name, False);
        // A false result means the keyboard has no indicator of that name, which reads as off.
        return XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
    };
    LockKeys keys;
    keys.caps = lit("Caps Lock");
    keys.num = lit("Num Lock");
    keys.scroll = lit("Scroll Lock");
    return keys;
}

} // namespace

std::optional<LockKeys> lockKeys()
{
    return source() ? source()() : fromDisplay();
}

void setLockKeysSource(std::function<std::optional<LockKeys>()> newSource)
{
    source() = std::move(newSource);
}

LockKeyPanel::LockKeyPanel(Key key, const QString& text, QWidget* parent) : QLabel(text, parent), key_(key)
{
    qApp->installEventFilter(this);
    refresh();
}

LockKeyPanel::~LockKeyPanel() = default;

void LockKeyPanel::refresh()
{
    const std::optional<LockKeys> keys = lockKeys();
    on_ = keys && (key_ == Key::Caps ? keys->caps : key_ == Key::Num ? keys->num : keys->scroll);
    setEnabled(on_);
}

bool LockKeyPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::WindowActivate) {
        // The filter sees events of the whole application: the cast drops objects that are not
        // widgets, and the window() test drops other windows' widgets.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window())
            refresh();
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace platform
