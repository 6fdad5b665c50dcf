#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The magnifier's settings module: single text values in the program's own INI
// file ("Zoom.ini" in the suite root) and the window's stored position record.
// It keeps the private-profile format and never lets QSettings rewrite the file.
namespace basInitEntry {

// Values read back are cut to this many characters.
inline constexpr int MaxValueLength = 2047;

// A non-empty `iniFile` is used as given; an empty one means the program's own
// file, whose path is worked out once and kept.
[[nodiscard]] QString iniPath(const QString& iniFile = {});

// The stored value, or `defaultValue` when the file, the section or the key is missing.
[[nodiscard]] QString GetIniEntry(const QString& section, const QString& key, const QString& defaultValue,
                                  const QString& iniFile = {});

// Key and value given: writes the value. Empty key: removes the whole section,
// whatever the value. Empty value: removes the key. The first write creates
// the file; a new section goes after the others. Returns nonzero on success.
int SetIniEntry(const QString& section, const QString& key, const QString& value, const QString& iniFile = {});

enum class FormState { Normal, Minimized, Maximized };

// The record to store for a window ("Left,Top,Width,Height,Maximized", twips):
// a normal window gives its own numbers; a minimized or maximized one keeps the
// numbers of `stored` (cut or padded to five fields, "-1" each when nothing
// was stored) and only sets the flag.
[[nodiscard]] QString positionRecord(const QString& stored, FormState state, const QRect& twips);

struct RestoredPosition {
    QRect twips;
    bool maximized = false;
};

// Where a window goes for a stored `record`: missing numbers, a width or height
// below 150 and a negative left or top keep the window's current value; the
// size is cut to the screen and the window pulled back so its right and bottom
// edges stay on it. Nothing when a number is beyond the 32-bit range (the
// window then stays where it is).
[[nodiscard]] std::optional<RestoredPosition> restoredPosition(const QString& record, const QRect& currentTwips,
                                                               bool currentlyMaximized, QSize screenTwips);

} // namespace basInitEntry
