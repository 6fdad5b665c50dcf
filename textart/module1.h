#pragma once

#include "platform/core/filewriter.h"

#include <QImage>
#include <QString>

class QWidget;

namespace textart {

// Glyphora's shared module: the error box, the colour text and picture files.
namespace Module1 {

// The program's title, used by the error and activation boxes.
inline const QString AppTitle = QStringLiteral("Glyphora");
// The title of the toolbar commands' failure box.
inline const QString ToolbarTitle = QStringLiteral("Velmora Vantix");

// One OK box titled "Glyphora": the place, CR LF, the error number, five blanks, the description.
void ShowErrorBox(QWidget* parent, const QString& place, int number, const QString& description);

// "RGB(r, g, b)  Hex: #RRGGBB".
[[nodiscard]] QString colourText(int r, int g, int b);

// The largest picture Glyphora holds: a third of the suite's largest. A picture
// is held once until text is rendered on it; then the canvas holds the picture,
// what lies under the floating text and the picture shown with the text on it,
// three copies together within the memory of one of the suite's largest
// pictures. A larger one is refused in megapixels.
inline constexpr qint64 kMostPixels = 256LL * 1024 * 1024 / 3;

// Reads a picture file as every program of the suite does (imaging's rule); a
// null image with `error` set when it cannot (missing, truncated, not a picture,
// more than kMostPixels, no memory for it).
[[nodiscard]] QImage readPicture(const QString& path, QString* error);
// Whether a picture from elsewhere (the clipboard) is within kMostPixels.
[[nodiscard]] bool withinLimit(const QImage& image);
// Writes a 24-bit Windows bitmap, whole or not at all, under one of the suite's own
// names (a hand-over file for the other programs).
bool writeBmp(const QImage& image, const platform::FileWriter::OwnName& name, QString* error);

} // namespace Module1

} // namespace textart
