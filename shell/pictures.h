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

} // namespace shell::Pictures
