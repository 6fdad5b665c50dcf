/*
 * Builds the texts for placing a picture in a web page: the action entries with their button
 * settings, new file names and the HTML tag. The functions keep no state and depend on their
 * arguments alone. An entry's position in pageActionItems is the index pageActionFor switches on,
 * so the two must change together.
 */
#include "picture/pagetexts.h"

#include <cmath>

namespace picture {

namespace {

QString quoteSafe(QString text)
{
    return text.replace(QLatin1Char('"'), QStringLiteral("%22"));
}

} // namespace

QStringList pageActionItems()
{
    return {QStringLiteral("Copy as JPG Picture quality 100%"),
            QStringLiteral("Copy as internet GIF Picture 256 color"),
            QStringLiteral("Copy as original image (animated GIF)"),
            QStringLiteral("Copy as Page Background Picture"),
            QStringLiteral("Use as Global project object (Disable edit)"),
            QStringLiteral("Refresh Global project object(Enable edit)")};
}

PageAction pageSliderAction(int quality)
{
    // Also serves entry 0, so the button shows the slider's value, such as 80%, where the list has
    // a fixed 100%.
    return {QStringLiteral("Copy as JPG Picture quality ") + QString::number(quality) + QLatin1Char('%'),
            QStringLiteral("JPG"), QStringLiteral("Copy picture to project path as JPG Picture"), false};
}

PageAction pageActionFor(int index, int quality)
{
    const QStringList items = pageActionItems();
    switch (index) {
    case 0:
        return pageSliderAction(quality);
    case 1:
        return {items[1], QStringLiteral("GIF"), QStringLiteral("Copy picture to project path as GIF Picture 256 color deep"),
                false};
    case 2:
        return {items[2], QStringLiteral("IMG"), QStringLiteral("Copy object to project path as original object"), true};
    case 3:
        return {items[3], QStringLiteral("BKG"), QStringLiteral("Copy picture to project as page background"), true};
    case 4:
        return {items[4], QStringLiteral("GLO"), QStringLiteral("Use image as Global project object (Disable Global edit)"),
                true};
    case 5:
        return {items[5], QStringLiteral("REF"), QStringLiteral("Refresh Global project object (Enable Global edit)"), true};
    // An index outside the list gives empty texts and leaves Close enabled.
    default:
        return {};
    }
}

QString randomPart(double r1, double r2)
{
    // For 0.5 and 0.25 the sum is 267565.75, giving "267565". Arguments below 1 keep the result
    // under 796972, so at most six digits.
    const double value = std::floor(r1 * 273291.0 + r2 * 523681.0);
    return QString::number(qint64(value < 0 ? 0 : value));
}

QString newPictureName(const QString& pictureFileName, const QString& random, const QString& extension)
{
    return pictureFileName.left(3) + random + QLatin1Char('.') + extension;
}

QString pictureTag(const QString& source, const QString& link, const QString& border)
{
    QString html;
    // The link's opening and closing parts hang on the same test; only a linked picture ends with
    // a line break.
    if (!link.isEmpty())
        html += QStringLiteral("<a href=\"") + quoteSafe(link) + QStringLiteral("\">");
    html += QStringLiteral("<img alt=\"\" hspace=0 src=\"") + quoteSafe(source) + QStringLiteral("\"align=baseline border=") +
            border + QStringLiteral(" >");
    if (!link.isEmpty())
        html += QStringLiteral("</a>\r\n");
    return html;
}

bool isGifPath(const QString& path)
{
    // A path shorter than three characters is compared whole and gives false.
    return path.right(3).toUpper() == QLatin1String("GIF");
}

} // namespace picture
