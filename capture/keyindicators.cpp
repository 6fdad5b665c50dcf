/*
 * Asks the X server by name for two keyboard lights and reports them as known once either name has
 * answered.
 */
#include "capture/keyindicators.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace {

bool namedIndicator(Display* display, const char* name, bool* on)
{
    // True finds existing atoms only, so an unknown name gives None and is not created on the
    // server.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return false;
    Bool state = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
        return false;
    *on = state;
    return true;
}

} // namespace

KeyIndicators readKeyIndicators()
{
    KeyIndicators result;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return result;
    const bool caps = namedIndicator(display, "Caps Lock", &result.caps);
    const bool num = namedIndicator(display, "Num Lock", &result.num);
    // One answer is enough; a light not found stays false.
    result.known = caps || num;
    return result;
}
