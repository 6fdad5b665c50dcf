#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringView>

#include <span>

// The suite's pictures: every toolbar, menu and status button asks here, so the
// twelve programs show one icon set and a picture always means its command.
namespace pictures {

// Where a picture came from. A test (or a reader) can tell a themed icon from
// one the suite had to draw, and either from a caption or a stray glyph.
enum class Source { None, Theme, Drawn };

// One row of a program's table: the slot the program names a button by, the
// freedesktop icon name shown for it, and the command the button stands for.
struct Slot {
    const char* slot;
    const char* iconName;
    const char* command;
};
using Table = std::span<const Slot>;

// The icon theme the suite ships with its packages.
inline constexpr const char* ThemeName = "breeze";

// Points Qt at the suite's icon theme whatever the desktop (or none, or root)
// says. Safe to call more than once; every lookup below calls it first.
void useSuiteTheme();

// The picture for a freedesktop name: the theme's, else the suite's own drawing
// of that name, else a null icon. The same name always gives the same icon.
[[nodiscard]] QIcon named(const QString& iconName);

// The picture of a program's slot; a slot the table does not hold gives a null icon.
[[nodiscard]] QIcon icon(Table table, const QString& slot);

// The row of a slot, or nullptr.
[[nodiscard]] const Slot* find(Table table, const QString& slot);

// Where an icon handed out above came from; Source::None for any other icon.
[[nodiscard]] Source sourceOf(const QIcon& icon);

// A picture of `side` x `side` device-independent pixels of an icon handed out
// above, for labels and status panels that show a pixmap; it keeps the icon's
// source, so sourceOf tells a suite picture from a drawn one there too.
[[nodiscard]] QPixmap pixmap(const QIcon& icon, int side);
[[nodiscard]] Source sourceOf(const QPixmap& pixmap);

} // namespace pictures
