#pragma once

#include <QRect>

class QComboBox;
class QLabel;
class QLineEdit;
class QString;
class QWidget;

namespace platform {

// Window layouts are given in twips for a font the machine may not have; with
// the fonts here a caption can need more room than its twips give. These widen
// a one-line label to what its text needs, and never narrow it.

// Widens `label` to its text's width. When `right` (the control that follows it
// on the same row) then starts under the caption, its left edge moves to the
// caption's end and its right edge stays.
void fitCaption(QLabel* label, QWidget* right = nullptr);

// The width a one-line label's text needs, frame and margins included.
[[nodiscard]] int captionWidth(const QLabel* label);

// Where a one-line text box draws its text, in its own coordinates: inside its
// frame and text margins, less the two pixels it keeps clear on either side.
[[nodiscard]] QRect textBoxRoom(const QLineEdit* box);

// The width a one-line text box needs to show `text` whole.
[[nodiscard]] int textBoxWidth(const QLineEdit* box, const QString& text);

// The width a combo box needs to show `text` whole in its text field, beside
// its arrow, as its style lays the two out.
[[nodiscard]] int comboBoxWidth(const QComboBox* box, const QString& text);

// The width a window needs for the window manager to draw `title` whole in its
// title bar: the title in a bold face at least as large as the desktop's, beside
// the window's icon and its minimize, maximize and close buttons, each about as
// wide as the bar is high, with the manager's gaps and borders between them.
[[nodiscard]] int titleBarWidth(const QWidget* window, const QString& title);

// The widest `window` may be for the window manager's frame around it to lie on
// its screen: the screen's free width less the frame's borders (the window's own
// once it is shown, else a few pixels each side as most managers draw them).
[[nodiscard]] int widestOnScreen(const QWidget* window);

// A title whose program part is empty (" : Page Setup") named with the program:
// the manager shows a title that opens with a colon as if the name were cut off.
[[nodiscard]] QString wholeTitle(const QString& title);

// Widens a window that does not grow by itself (a fixed size, a box) to its
// title's width, no wider than its frame lets it lie on the screen; never
// narrows it. Returns the width it has now.
int fitTitle(QWidget* window);

} // namespace platform
