#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The magnifier's arithmetic, kept apart from the window so it can be checked
// without a screen.
namespace ZoomMath {

inline constexpr int MinPercent = 25;
inline constexpr int MaxPercent = 1000;
inline constexpr double GridFrom = 3.0;

// What one refresh copies: the screen rectangle `source` stretched into the
// rectangle (0, 0, destination) of the view. The destination is at least the
// view's size and at most one magnified pixel larger, so the last column and
// row are whole magnified pixels cut by the view's edge.
struct ViewGeometry {
    QRect source;
    QSize destination;
};

// `view` is the view's inner size in pixels, `cursor` the screen point at the
// centre, `zoom` the factor (1.0 = 100 %).
[[nodiscard]] ViewGeometry ZoomAt(QSize view, QPoint cursor, double zoom);

// The factor limited to the scroll bar's range (compared in percent as a 32-bit float).
[[nodiscard]] float ClampZoom(float factor, int minPercent = MinPercent, int maxPercent = MaxPercent);

// "####%": the number in digits without leading zeros (nothing for 0), then "%".
[[nodiscard]] QString percentText(double percent);

// The decimal number a text starts with (sign, digits, point, exponent; blanks
// between them skipped); 0 when it starts with none.
[[nodiscard]] double leadingNumber(const QString& text);

// Nearest integer, halves to the even neighbour.
[[nodiscard]] double roundHalfEven(double value);
// The conversions to 16- and 32-bit integers: nothing when out of range or not finite.
[[nodiscard]] std::optional<int> toInt16(double value);
[[nodiscard]] std::optional<int> toInt32(double value);

// The pixel columns (or rows) of the grid over a view `extent` pixels across:
// floor(x) for x = 0, z, 2z, ... while x <= extent. Empty below the grid's factor.
[[nodiscard]] QList<int> gridLines(double zoom, int extent);

// The marker's side in twips for a percentage: p / 2 - p / 3.
[[nodiscard]] int markerSideTwips(double percent);

} // namespace ZoomMath
