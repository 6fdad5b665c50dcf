#pragma once

class BrowserHost;

namespace platform {
class SettingsStore;
}

namespace shell {
// Applies the proxy the user chose in Internet Options ("ProxyMode": "none",
// "system" or "manual" with "ProxyHost" and "ProxyPort") to the program's connections.
void applyProxySettings(const platform::SettingsStore& store);
} // namespace shell

// The Internet connection state. There is no dialling here: going offline is the
// suite's own mode, in which its web views refuse network requests.
namespace Module1 {

// Whether the system reports a network connection; a system that cannot tell
// counts as online.
[[nodiscard]] bool systemOnline();

// Online: the system is connected and the suite does not work offline.
[[nodiscard]] bool IsOnline(const BrowserHost& frame);

// Asks the user, then goes online (and reloads the active page) or offline, and
// shows the resulting state on the frame's indicators and the active window.
void ToggleConnection(BrowserHost& frame);

} // namespace Module1
