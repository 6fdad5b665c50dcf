#pragma once

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace platform {
class SettingsStore;
}

// The decisions of the capture program that need no window.
namespace CaptureLogic {

inline const QString kApp = QStringLiteral("capture");
inline const QString kSection = QStringLiteral("Settings");
inline constexpr int kMaxDelaySeconds = 30;

// The leading decimal number of `text` ("." is the decimal point), 0 when there
// is none: "2,5" → 2, ".5" → 0.5, "3 sec" → 3, "abc" → 0, "-1" → -1.
[[nodiscard]] double leadingNumber(const QString& text);
// The delay box's text after it loses the focus: the number written back
// without a leading blank ("1.50" → "1.5", "abc" → "0").
[[nodiscard]] QString normalizedDelayText(const QString& text);

// Milliseconds to wait before the grab for a delay typed as `delayText` at
// `now`: none for a delay of 0 or less; otherwise until the clock's whole
// second is later than now + the delay rounded to whole seconds. A delay over
// 30 s counts as 30 s.
[[nodiscard]] int waitMilliseconds(const QDateTime& now, const QString& delayText);

// The frame's stored place and size in twips, with the defaults; a stored
// value that is not a number keeps `current`'s coordinate.
[[nodiscard]] QRect storedGeometryTwips(const platform::SettingsStore& store, const QRect& currentTwips);
void storeGeometryTwips(platform::SettingsStore& store, const QRect& twips);
// Pulls a frame whose left (top) edge lies beyond the screen's width (height)
// back to 2000 twips inside it; nothing else moves.
[[nodiscard]] QRect pulledBack(const QRect& twips, const QSize& screenTwips);

// The file name a save writes: `extension` appended after a "." when the path
// holds no "." anywhere, else the last component's extension replaced.
[[nodiscard]] QString savePath(const QString& path, const QString& extension);

// The rectangle a rubber band from `start` to `end` selects: normalised, and at
// least 1 × 1 pixel.
[[nodiscard]] QRect bandRect(QPoint start, QPoint end);

// The part of a printed picture that the print page window holds: the picture
// from its top-left corner, cut to the screen's size plus 150 × 300 twips.
[[nodiscard]] QRect printedPart(const QSize& picture, const QSize& screenPixels, double dpi);

// What the office hand-overs open.
enum class OfficeKind { Text, Spreadsheet, Presentation };
// A flat OpenDocument file holding the picture: in a text paragraph, in a
// spreadsheet anchored at cell A1, or on one blank slide.
[[nodiscard]] QByteArray flatOdf(OfficeKind kind, const QImage& picture);
[[nodiscard]] QString officeFileName(OfficeKind kind);      // "capture.fodt" …
[[nodiscard]] QString officeModuleArgument(OfficeKind kind); // "--writer" …

} // namespace CaptureLogic
