#pragma once

#include <QIcon>
#include <QPixmap>

namespace shell::Pictures {

// The frame's tab pictures, by number (1 to 18; 0 and unknown numbers give an
// empty icon), from the suite's icon set.
[[nodiscard]] QIcon tabPicture(int number);

// The two pictures of the status line: information (also the tip of the day's,
// larger) and error.
[[nodiscard]] QPixmap statusInformation(int side = 16);
[[nodiscard]] QPixmap statusError();

// The icon a document window takes in HTML view.
[[nodiscard]] QIcon htmlDocument();

// The program's own icon and the splash picture, drawn here: they are its face,
// not commands.
[[nodiscard]] QIcon programIcon();
[[nodiscard]] QPixmap splash(const QSize& size);

// The two connection lights of the status line's panel 4, whose colour is the news. Which one stands for
// which state depends on who shows it (see frmMain::setWorkOffline).
enum class Light { Red, Green };
[[nodiscard]] QPixmap connectionLight(Light light);

} // namespace shell::Pictures
