/*
 * Works out the capture program's values without a window: the delay before a grab, the frame's
 * stored place, rectangles, file names and the office documents. Apart from the two functions that
 * read and write the settings store, results depend only on the arguments. Frame geometry is in
 * twips, 1440 to the inch, while pictures and selections are in pixels. For a hand-over, the file
 * name, module argument and document content are chosen from the same OfficeKind and must stay in
 * step.
 */
#include "capture/capturelogic.h"

#include "platform/core/pathtext.h"
#include "platform/core/settingsstore.h"

#include <QBuffer>
#include <QRegularExpression>

#include <cmath>

namespace CaptureLogic {

namespace {

// Both arrays run left, top, width, height, the same order as the value arrays below; the shared
// index ties them together.
const char* const kKeys[4] = {"PaintLeft", "PaintTop", "PaintWidth", "PaintHeight"};
constexpr int kDefaults[4] = {1500, 1500, 5565, 3510};

QString numberText(double value)
{
    // Format 'g' drops trailing zeros, and 15 digits keep binary rounding noise out of the text,
    // so 0.1 stays "0.1".
    return QString::number(value, 'g', 15);
}

} // namespace

double leadingNumber(const QString& text)
{
    // The exponent counts only when digits follow it, so "3e" gives 3 and "3e1" gives 30.
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)"));
    const auto match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // A number too large for a double, such as "1e999", gives 0 and not infinity.
    return ok && std::isfinite(value) ? value : 0;
}

QString normalizedDelayText(const QString& text)
{
    return numberText(leadingNumber(text));
}

int waitMilliseconds(const QDateTime& now, const QString& delayText)
{
    double delay = leadingNumber(delayText);
    if (!(delay > 0))
        return 0;
    // Capping before the rounding also keeps the later conversion to int in range: the longest
    // wait is 31000 ms.
    delay = std::min<double>(delay, kMaxDelaySeconds);
    // The clock counts whole seconds: the grab comes when its second is later than
    // the second of now plus the rounded delay.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Rounds down to the whole second; the doubled remainder keeps that true for times before
    // 1970, where % is negative: -300 gives -1000, not 0.
    const qint64 second = nowMs - ((nowMs % 1000) + 1000) % 1000;
    // At 12:00:00.400 with a delay of 2, the grab is due at 12:00:03, so the wait is 2600 ms. A
    // delay of 0.4 rounds to 0 and still waits 600 ms for the next second.
    const qint64 grabAt = second + (static_cast<qint64>(std::llround(delay)) + 1) * 1000;
    return static_cast<int>(std::max<qint64>(0, grabAt - nowMs));
}

QRect storedGeometryTwips(const platform::SettingsStore& store, const QRect& currentTwips)
{
    int values[4] = {currentTwips.x(), currentTwips.y(), currentTwips.width(), currentTwips.height()};
    for (int i = 0; i < 4; ++i) {
        // A missing key takes the default, while a stored text that fails the check below leaves
        // the current coordinate in place.
        const QString text = store.value(kApp, kSection, QString::fromLatin1(kKeys[i]), QString::number(kDefaults[i]));
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        // The bound keeps the rounded value within an int; "12.6" becomes 13.
        if (ok && std::isfinite(value) && std::abs(value) < 1e9)
            values[i] = static_cast<int>(std::lround(value));
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

void storeGeometryTwips(platform::SettingsStore& store, const QRect& twips)
{
    const int values[4] = {twips.x(), twips.y(), twips.width(), twips.height()};
    for (int i = 0; i < 4; ++i)
        store.setValue(kApp, kSection, QString::fromLatin1(kKeys[i]), QString::number(values[i]));
}

// Each axis is checked by itself and the size is kept. On a screen 15360 twips wide, a left edge
// of 16000 moves to 13360, while one at exactly 15360 or below 0 stays.
QRect pulledBack(const QRect& twips, const QSize& screenTwips)
{
    QRect result = twips;
    if (result.x() > screenTwips.width())
        result.moveLeft(screenTwips.width() - 2000);
    if (result.y() > screenTwips.height())
        result.moveTop(screenTwips.height() - 2000);
    return result;
}

QString savePath(const QString& path, const QString& extension)
{
    // The dot is looked for in the whole path, folders included. "/tmp/pic" with "jpg" has none
    // and becomes "/tmp/pic.jpg".
    if (!path.contains(QLatin1Char('.')))
        return path + QLatin1Char('.') + extension;
    return platform::PathText::changeExtension(path, extension);
}

QRect bandRect(QPoint start, QPoint end)
{
    int left = std::min(start.x(), end.x());
    int right = std::max(start.x(), end.x());
    int top = std::min(start.y(), end.y());
    int bottom = std::max(start.y(), end.y());
    if (left == right)
        right = left + 1;
    if (top == bottom)
        bottom = top + 1;
    // Right and bottom are exclusive here, hence the rectangle from a size: two corner points
    // would make QRect one pixel larger each way. A band from (10,20) to (4,20) gives left 4, top
    // 20 and 6 × 1 pixels.
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QRect printedPart(const QSize& picture, const QSize& screenPixels, double dpi)
{
    // At 96 dpi the extras are 10 and 20 pixels, so a 1920 × 1080 screen holds up to 1930 × 1100
    // of the picture; a smaller picture stays whole.
    const int extraWidth = static_cast<int>(std::lround(150 * dpi / 1440.0));
    const int extraHeight = static_cast<int>(std::lround(300 * dpi / 1440.0));
    const QSize window(screenPixels.width() + extraWidth, screenPixels.height() + extraHeight);
    return QRect(QPoint(0, 0), picture.boundedTo(window));
}

QString officeFileName(OfficeKind kind)
{
    switch (kind) {
    case OfficeKind::Text:
        return QStringLiteral("capture.fodt");
    case OfficeKind::Spreadsheet:
        return QStringLiteral("capture.fods");
    case OfficeKind::Presentation:
        // Leaves the switch for the final return, so a value outside the enum also gets the
        // presentation's name.
        break;
    }
    return QStringLiteral("capture.fodp");
}

QString officeModuleArgument(OfficeKind kind)
{
    switch (kind) {
    case OfficeKind::Text:
        return QStringLiteral("--writer");
    case OfficeKind::Spreadsheet:
        return QStringLiteral("--calc");
    case OfficeKind::Presentation:
        break;
    }
    return QStringLiteral("--impress");
}

QByteArray flatOdf(OfficeKind kind, const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // A pixel is 1/96 inch.
    const QByteArray width = QByteArray::number(picture.width() / 96.0, 'f', 4) + "in";
    const QByteArray height = QByteArray::number(picture.height() / 96.0, 'f', 4) + "in";
    // The frame is shared by the three kinds, with %ANCHOR% standing where the text document needs
    // one more attribute. Base64 has no percent sign, so the replacement cannot touch the picture
    // data.
    const QByteArray frame = "<draw:frame draw:name=\"Picture\" svg:x=\"0in\" svg:y=\"0in\" svg:width=\"" + width
                             + "\" svg:height=\"" + height + "\"%ANCHOR%><draw:image><office:binary-data>"
                             + png.toBase64() + "</office:binary-data></draw:image></draw:frame>";
    QByteArray mime;
    QByteArray body;
    switch (kind) {
    case OfficeKind::Text:
        mime = "application/vnd.oasis.opendocument.text";
        // Anchored as a character, the picture sits in the paragraph's line; the other two kinds
        // just remove the placeholder.
        body = "<office:text><text:p>" + QByteArray(frame).replace("%ANCHOR%", " text:anchor-type=\"as-char\"")
               + "</text:p></office:text>";
        break;
    case OfficeKind::Spreadsheet:
        mime = "application/vnd.oasis.opendocument.spreadsheet";
        body = "<office:spreadsheet><table:table table:name=\"Sheet1\"><table:table-row><table:table-cell>"
               + QByteArray(frame).replace("%ANCHOR%", "")
               + "</table:table-cell></table:table-row></table:table></office:spreadsheet>";
        break;
    case OfficeKind::Presentation:
        mime = "application/vnd.oasis.opendocument.presentation";
        body = "<office:presentation><draw:page draw:name=\"page1\">" + QByteArray(frame).replace("%ANCHOR%", "")
               + "</draw:page></office:presentation>";
        break;
    }
    // The mimetype on the root element tells the reader which kind of document it is, so it must
    // match the element inside the body.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
           " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
           " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
           " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
           " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
           " office:version=\"1.2\" office:mimetype=\""
           + mime + "\"><office:body>" + body + "</office:body></office:document>\n";
}

} // namespace CaptureLogic
