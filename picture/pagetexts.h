#pragma once

#include <QString>
#include <QStringList>

namespace picture {

// The page-bound action list: what choosing an entry sets on the action
// button, and whether it disables the Close button.
struct PageAction {
    QString caption;
    QString tag;
    QString tooltip;
    bool disablesClose = false;
};
[[nodiscard]] QStringList pageActionItems();
[[nodiscard]] PageAction pageActionFor(int index, int quality);
// The action button after a change of the JPEG quality slider.
[[nodiscard]] PageAction pageSliderAction(int quality);

// The random part of a new picture name: the whole part of
// r1 x 273291 + r2 x 523681 for r1, r2 in [0, 1), as plain decimal digits.
[[nodiscard]] QString randomPart(double r1, double r2);
// The first three characters of the picture's file name (all of a shorter
// name), the random part and ".extension": "photo.bmp", "482", "jpg" give "pho482.jpg".
[[nodiscard]] QString newPictureName(const QString& pictureFileName, const QString& random,
                                     const QString& extension);

// The picture tag put into the page, wrapped in a link when `link` is not
// empty. The border text goes in as typed; a double quote in the source or the
// link is written %22 so it cannot end the attribute.
[[nodiscard]] QString pictureTag(const QString& source, const QString& link, const QString& border);

// True when the path's last three characters are "gif" in any letter case.
[[nodiscard]] bool isGifPath(const QString& path);

} // namespace picture
