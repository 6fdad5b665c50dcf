#pragma once

#include <QIcon>
#include <QPixmap>

namespace shell::Pictures {

// The frame's tab pictures, by number (1 to 18; 0 and unknown numbers give an empty icon).
[[nodiscard]] QIcon tabPicture(int number);

// The two pictures of the status line: information and error.
[[nodiscard]] QPixmap statusInformation();
[[nodiscard]] QPixmap statusError();

// The icon a document window takes in HTML view.
[[nodiscard]] QIcon htmlDocument();

// The program's icon and the splash picture.
[[nodiscard]] QIcon programIcon();
[[nodiscard]] QPixmap splash(const QSize& size);

// A small round badge with a letter: the pictures of toolbar buttons, engines and
// categories that have no drawing of their own.
[[nodiscard]] QIcon letterBadge(const QString& letter, const QColor& colour);

// The two connection lights of the status line's panel 4. Which one stands for
// which state depends on who shows it (see frmMain::setWorkOffline).
enum class Light { Red, Green };
[[nodiscard]] QPixmap connectionLight(Light light);

} // namespace shell::Pictures
