#pragma once

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QStringList>
#include <QString>
#include <QTextFormat>
#include <QUrl>

#include <cstdint>

class QImage;
class QTextDocument;

// What the RTF reader, the RTF writer and the rich-text control agree on: where
// RTF values that QTextDocument has no slot for are kept, and the conversions.
namespace platform::rtf {

// Twips per layout unit: the document's layout unit is the pixel at 96 DPI.
inline constexpr double kTwipsPerUnit = 15.0;

[[nodiscard]] inline double twipsToUnits(int twips) { return twips / kTwipsPerUnit; }
[[nodiscard]] int unitsToTwips(double units);

// Format properties of our own (QTextFormat::UserProperty range).
enum Property : int {
    // Character: vertical offset in twips (RTF \up, \dn); drawn with a baseline offset.
    CharOffsetTwips = QTextFormat::UserProperty + 0x5201,
    // Paragraph: the RTF indents \li, \fi, \ri in twips. The layout margins are
    // derived from them (a bulleted paragraph draws its bullet in the indent).
    LeftIndentTwips,
    FirstIndentTwips,
    RightIndentTwips,
};

// Picture resources: the image itself is an ImageResource named "rtfpict:" and
// a hash of its data; the bytes it was read from (kept so that a picture is
// written back unchanged) are a resource of this type under pictureBytesUrl(),
// as "<kind>:" followed by the data, kind being "png", "jpeg" or "dib".
// (A document keeps one resource per URL whatever its type.)
inline constexpr int kPictureBytesResource = 100 + 0x52;
inline constexpr char kPictureScheme[] = "rtfpict";

[[nodiscard]] QUrl pictureBytesUrl(const QString& imageName);
// Adds a picture to the document and returns the name to put in its image format.
QString addPicture(QTextDocument* document, const QImage& image, const QByteArray& kind,
                   const QByteArray& bytes);

// Paragraph indents as RTF has them: left (all lines), first-line offset from the
// left indent, right.
struct Indents {
    int left = 0;
    int first = 0;
    int right = 0;
    bool operator==(const Indents&) const = default;
};

[[nodiscard]] Indents blockIndents(const QTextBlockFormat& format);
// Stores the indents and lays the paragraph out by them. In a list the first line
// is not pulled left by the layout: the bullet is drawn in the indent instead.
void setBlockIndents(QTextBlockFormat& format, const Indents& indents, bool inList);

// Vertical character offset in twips (0 when none).
[[nodiscard]] int charOffsetTwips(const QTextCharFormat& format);
// Sets the offset, drawn as a baseline shift of the font's height, and clears
// the super/subscript alignment.
void setCharOffsetTwips(QTextCharFormat& format, int twips, double pointSize);

// Colour numbers: red in the low byte (0x00BBGGRR).
[[nodiscard]] QColor colorFromNumber(std::int32_t number);
[[nodiscard]] std::int32_t colorToNumber(const QColor& colour);

// The first family of a character format ("" when it has none).
[[nodiscard]] QString fontFamily(const QTextCharFormat& format);

// Code pages. The code page of an RTF \fcharset value (0 when the charset says
// "use the document's code page").
[[nodiscard]] int codePageForCharset(int charset);
// Decodes bytes of a Windows code page; bytes that do not decode give U+FFFD.
// Unknown code pages are read as 1252.
[[nodiscard]] QString decodeCodePage(int codePage, const QByteArray& bytes);
// True for the lead bytes of the double-byte code pages 932, 936, 949, 950.
[[nodiscard]] bool isLeadByte(int codePage, unsigned char byte);
// Windows-1252 byte for a character, or -1 when it has none.
[[nodiscard]] int toWindows1252(char16_t ch);

// The document's information (the RTF \info group), kept with the document so that
// it is written back: text entries by their RTF names (infoTextNames(): "title",
// "author", ...) and times by theirs (infoTimeNames(): "creatim", ...) as the RTF
// words that give them ("\yr2024\mo3\dy1\hr9\min5"). The title is also the
// document's DocumentTitle.
[[nodiscard]] QMap<QString, QString> documentInfo(const QTextDocument& document);
void setDocumentInfo(QTextDocument& document, const QMap<QString, QString>& info);
[[nodiscard]] const QStringList& infoTextNames();
[[nodiscard]] const QStringList& infoTimeNames();

} // namespace platform::rtf
