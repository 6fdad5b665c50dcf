#pragma once

#include <QIcon>
#include <QPixmap>

namespace shell::BrowserPictures {

// The status pictures of a browser window, by number: 1 status text, 2 web
// address, 3 file to download, 4 media, 5 document, 6 picture, 7 mail, 8 failed
// navigation. The icon serves as the window's icon, the pixmap as the frame's
// status picture; other numbers give none.
[[nodiscard]] QIcon statusIcon(int number);
[[nodiscard]] QPixmap status(int number);

// The navigation toolbar's pictures, by button key ("Back", "Forward", "Stop",
// "Refresh", "Home").
[[nodiscard]] QIcon toolbar(const QString& key);

} // namespace shell::BrowserPictures
