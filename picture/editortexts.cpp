/*
 * Makes the texts the editor works with: colour numbers and their "#RRGGBB" form, the file names a
 * save proposes or writes, the captions and tags of the action button, and two HTML pages that
 * show a picture. The functions keep no state and touch no file; a result depends on the arguments
 * alone. Two chains hold them together: a choice in the action list gives an index, actionFor
 * turns it into a tag, and saveAsProposal turns the tag into a path and filter index. Both pages
 * pass the picture's path through pictureAddress before it enters the src attribute.
 */
#include "picture/editortexts.h"

#include "platform/core/pathtext.h"

#include <QStringList>

namespace picture {

namespace {

// A file path as a picture address in a page. The browser reads src as an
// address, so the characters that would cut the path short ("#", "?") or start
// an escape ("%") are written as escapes; then the whole is HTML-escaped.
QString pictureAddress(const QString& path)
{
    // Each character of the path is looked at once, so the "%" of an escape written here is not
    // escaped again: "a%#.bmp" becomes "a%25%23.bmp". A chain of replacements would need "%" to be
    // done first.
    QString address;
    address.reserve(path.size());
    for (const QChar c : path) {
        if (c == QLatin1Char('%'))
            address += QStringLiteral("%25");
        else if (c == QLatin1Char('#'))
            address += QStringLiteral("%23");
        else if (c == QLatin1Char('?'))
            address += QStringLiteral("%3F");
        else
            address += c;
    }
    return address.toHtmlEscaped();
}

} // namespace

QString colorToHtml(unsigned int colourNumber)
{
    // Red sits in the low byte and so at the end of the hex text, which is why the pairs are put
    // together backwards. Orange (255, 128, 0) is 0x0080FF: "80FF" is padded to "0080FF" and read
    // as FF, 80, 00, giving "#FF8000". Without the padding the pairs would be cut at the wrong
    // places.
    QString hex = QString::number(colourNumber, 16).toUpper();
    if (hex.size() < 6)
        hex = hex.rightJustified(6, QLatin1Char('0'));
    return QLatin1Char('#') + hex.right(2) + hex.mid(2, 2) + hex.left(2);
}

unsigned int colourNumber(int red, int green, int blue)
{
    // The mask keeps each part within its own byte, so a value out of range wraps and does not
    // spill into the next colour: 256 counts as 0.
    return unsigned(red & 0xFF) | unsigned(green & 0xFF) << 8 | unsigned(blue & 0xFF) << 16;
}

QString fileNameOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString pathWithType(const QString& path, const QString& extension)
{
    // The dot is looked for in the file name alone: "/my.pics/cat" with "jpg" becomes
    // "/my.pics/cat.jpg", not a change to the folder's name.
    const QString name = fileNameOf(path);
    if (!name.contains(QLatin1Char('.')))
        return path + QLatin1Char('.') + extension;
    return platform::PathText::changeExtension(path, extension);
}

SaveAsProposal saveAsProposal(const QString& currentPath, const QString& tag)
{
    if (tag == QLatin1String("GIF"))
        return {platform::PathText::changeExtension(currentPath, QStringLiteral("gif")), 2};
    if (tag == QLatin1String("IMG"))
        return {platform::PathText::changeExtension(currentPath, QStringLiteral("bmp")), 3};
    // Every other tag, "PIC" and an empty one included, proposes JPEG. The index counts from 1 in
    // the order of the Save As filter.
    return {platform::PathText::changeExtension(currentPath, QStringLiteral("jpg")), 1};
}

bool saveWritesInPlace(const QString& currentPath)
{
    return currentPath.right(4).toUpper() == QLatin1String(".BMP");
}

QStringList actionItems()
{
    // The order is tied to the index actionFor switches on; an item moved here must move there
    // too.
    return {QStringLiteral("Copy to document as Picture"),       QStringLiteral("Copy to document as Object"),
            QStringLiteral("Set this Picrure as Backround"),     QStringLiteral("Save as JPG Picture quality 100%"),
            QStringLiteral("Save as internet GIF Picture 256 color"),
            QStringLiteral("Save as Bitmap BMP Picture true color"), QStringLiteral("Save as web page HTML document")};
}

ActionButton actionFor(int index, int quality)
{
    const QString q = QString::number(quality);
    switch (index) {
    case 0:
        return {QStringLiteral("Copy to document as Picture"), QStringLiteral("PIC"),
                QStringLiteral("Copy to active document as Picture")};
    case 1:
        return {QStringLiteral("Copy to document as Object"), QStringLiteral("OBJ"),
                QStringLiteral("Copy to active document as Object")};
    case 2:
        return {QStringLiteral("Set this Picrure as Backround"), QStringLiteral("BKG"),
                QStringLiteral("Set this Picrure as my Backround Image")};
    case 3:
        return {QStringLiteral("Save as JPG Picture quality ") + q + QLatin1Char('%'), QStringLiteral("JPG"),
                QStringLiteral("Save picture as JPG Picture ") + q + QLatin1Char('%')};
    case 4:
        return {QStringLiteral("Save as internet GIF Picture 256 color"), QStringLiteral("GIF"),
                QStringLiteral("Save picture as GIF Picture 256 color deep")};
    case 5:
        return {QStringLiteral("Save picture as Bitmap BMP Picture true color"), QStringLiteral("IMG"),
                QStringLiteral("Save picture as Bitmap BMP Picture true color")};
    case 6:
        return {QStringLiteral("Save as web page HTML document"), QStringLiteral("HTM"),
                QStringLiteral("Save as web page image preview")};
    default:
        // An index outside the list, such as -1, gives empty texts; the caller takes the empty tag
        // as nothing chosen.
        return {};
    }
}

QByteArray previewPage(const QString& picturePath)
{
    const QString lines[] = {
        QStringLiteral("<HTML>"),
        QStringLiteral("<HEAD>"),
        QStringLiteral("<META NAME=\"GENERATOR\"Content=\" Lumbrae v1.03\">"),
        QStringLiteral("<TITLE>Untitled</TITLE>"),
        QStringLiteral("</HEAD>"),
        QStringLiteral("<BODY>"),
        QStringLiteral("<P align=center><IMG  hspace=0 src=\"") + pictureAddress(picturePath) +
            QStringLiteral("\" align=baseline"),
        QStringLiteral("border=0></P>"),
        QStringLiteral("</BODY></HTML>"),
    };
    QString page;
    for (const QString& line : lines)
        page += line + QStringLiteral("\r\n");
    return page.toUtf8();
}

QByteArray webPage(const QString& picturePath, const QString& link, const QString& border)
{
    QString page = QStringLiteral("<HTML><HEAD></HEAD>\r\n<BODY>\r\n<P align=center>");
    if (!link.isEmpty())
        page += QStringLiteral("<a href=\"") + link.toHtmlEscaped() + QStringLiteral("\">");
    page += QStringLiteral("<img alt=\"\" hspace=0 src=\"") + pictureAddress(picturePath) +
            QStringLiteral("\"align=baseline border=") + border.toHtmlEscaped() + QStringLiteral(" >");
    // Closed under the same test that opened it, so a page without a link gets neither tag.
    if (!link.isEmpty())
        page += QStringLiteral("</a>\r\n");
    page += QStringLiteral("</P></BODY>\r\n</HTML>\r\n");
    return page.toUtf8();
}

} // namespace picture
