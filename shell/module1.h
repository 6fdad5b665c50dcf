#pragma once

#include "platform/core/registrystore.h"

#include <QString>

class QWidget;

// The shell's path, address and registry helpers, shared by the frame, the
// browser windows and the about box. Other operations of the module live beside
// the windows they serve.
namespace Module1 {

// What opening an Internet shortcut needs of the frame: its active browser window.
// A host whose active child is not a browser window ignores both calls.
class ShortcutHost {
public:
    virtual ~ShortcutHost() = default;
    // Puts `address` into the tooltip of the active window's Address button (Command2).
    virtual void setActiveAddressTip(const QString& address) = 0;
    // Makes the active window's web view go to `address`.
    virtual void navigateActive(const QString& address) = 0;
};

// A text value of the registry store (type Sz only, cut at the first NUL);
// `fallback` for a missing key or value or a value of another type.
[[nodiscard]] QString RegReadString(const platform::RegistryStore& store, platform::RegRoot root,
                                    const QString& subKey, const QString& valueName,
                                    const QString& fallback = QString());

// An address or caption made into a title for a file name: separators become
// blanks, "http", "www", "html", "htm", ":", ".", ",", "=" and line breaks go,
// "%" becomes a blank (case-sensitive; nothing is trimmed).
[[nodiscard]] QString UrlToTitle(const QString& text);

// The text without blanks around it and without one pair of surrounding quotes.
[[nodiscard]] QString StripQuotes(const QString& text);

// The absolute path of an existing file or folder; empty text for anything else.
[[nodiscard]] QString LongPathName(const QString& path);

// Everything after the last "/" (the whole text when it holds none).
[[nodiscard]] QString TextAfterLastSlash(const QString& text);

// A local-file address made into a path: when the text begins with "file" or
// "res:" (any case), "file://" and "http://" are removed where they precede a "/"
// and "%20" becomes a blank, all case-sensitive; any other text is returned as it is.
[[nodiscard]] QString UrlToLocalPath(const QString& address);

// Reads the address out of the shortcut file and shows it in the host's active
// browser window: a leading "http://" is removed (the browser completes the
// scheme), the result goes into the Address button's tooltip and is navigated to.
// A file that cannot be read shows its failure in a message box titled "Velmora";
// a file without an address does nothing.
void OpenInternetShortcut(const QString& path, ShortcutHost& host, QWidget* parent = nullptr);

// The path with the extension of its file name replaced (`extension` without the
// dot; empty removes the extension).
[[nodiscard]] QString ChangeExtension(const QString& path, const QString& extension);

// Keeps the window above all windows that are not topmost, without moving or resizing it.
void MakeTopmost(QWidget* window);

} // namespace Module1
