/*
 * Carries through a QTextDocument the RTF details that its own formats do not hold, and converts
 * between RTF's numbers and Qt's values. Per-text details sit in custom format properties, while
 * whole-document ones sit in dynamic properties of the document object. Words stored beside a font
 * or colour begin with that font or colour, so they lapse once the text is given another. Raw RTF
 * pieces are numbered by their place in the document's kept list, and formats refer to them by
 * those numbers. Bytes become text by way of a character set, its code page, then a table or
 * iconv.
 */
#include "platform/gui/rtfformat.h"

#include "platform/core/textfile.h"

#include <QCryptographicHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextCharFormat>

#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include <iconv.h>

namespace platform::rtf {

QUrl pictureBytesUrl(const QString& imageName)
{
    return QUrl(QStringLiteral("rtfpictdata:") + imageName);
}

// Stores the picture twice under one name: decoded for display, and as its source bytes behind
// their kind and a colon. The name is made from the MD5 of the bytes, so adding the same bytes
// again replaces the resources instead of adding more. The kind must hold no colon, or the place
// where the bytes start becomes ambiguous.
QString addPicture(QTextDocument* document, const QImage& image, const QByteArray& kind,
                   const QByteArray& bytes)
{
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    const QString name = QString::fromLatin1(kPictureScheme) + u':' + QString::fromLatin1(hash);
    document->addResource(QTextDocument::ImageResource, QUrl(name), image);
    document->addResource(kPictureBytesResource, pictureBytesUrl(name), QByteArray(kind + ':' + bytes));
    return name;
}

int unitsToTwips(double units)
{
    return static_cast<int>(std::lround(units * kTwipsPerUnit));
}

// LeftIndentTwips stands for all three properties: when it is present the other two are read
// without a check and give 0 if absent. The exact twips are preferred because setBlockIndents
// shifts the margins of list paragraphs, so margins alone cannot give the RTF indents back.
Indents blockIndents(const QTextBlockFormat& format)
{
    Indents in;
    if (format.hasProperty(LeftIndentTwips)) {
        in.left = format.intProperty(LeftIndentTwips);
        in.first = format.intProperty(FirstIndentTwips);
        in.right = format.intProperty(RightIndentTwips);
        return in;
    }
    // Paragraphs that never went through RTF (typed, pasted HTML): their margins.
    in.left = unitsToTwips(format.leftMargin());
    in.first = unitsToTwips(format.textIndent());
    in.right = unitsToTwips(format.rightMargin());
    return in;
}

// Writes the exact twips for blockIndents to read back, and beside them the margins Qt lays the
// paragraph out with. The two must be changed together, since blockIndents ignores the margins
// once the twips are there.
void setBlockIndents(QTextBlockFormat& format, const Indents& in, bool inList)
{
    format.setProperty(LeftIndentTwips, in.left);
    format.setProperty(FirstIndentTwips, in.first);
    format.setProperty(RightIndentTwips, in.right);
    if (inList) {
        // The bullet stands at left + first and the text at the hanging indent,
        // or a bullet's width further when the first line does not hang.
        const int textStart = std::max(in.left, in.left + in.first + 360);
        format.setLeftMargin(twipsToUnits(textStart));
        format.setTextIndent(0);
    } else {
        format.setLeftMargin(twipsToUnits(in.left));
        format.setTextIndent(twipsToUnits(in.first));
    }
    format.setRightMargin(twipsToUnits(in.right));
}

int charOffsetTwips(const QTextCharFormat& format)
{
    return format.intProperty(CharOffsetTwips);
}

// Keeps the offset in twips as the exact value and derives Qt's percentage from it for display.
// The percentage depends on the font size, so it has to be set again when the size changes.
void setCharOffsetTwips(QTextCharFormat& format, int twips, double pointSize)
{
    // Superscript or subscript alignment would move the text as well as the offset, so it is
    // cleared first, even when the offset is 0.
    format.setVerticalAlignment(QTextCharFormat::AlignNormal);
    if (twips == 0) {
        format.clearProperty(CharOffsetTwips);
        format.clearProperty(QTextFormat::TextBaselineOffset);
        return;
    }
    format.setProperty(CharOffsetTwips, twips);
    // The baseline offset is a percentage of the font's height (about 1.15 em).
    const double heightTwips = (pointSize > 0 ? pointSize : 12.0) * 20.0 * 1.15;
    format.setBaselineOffset(twips * 100.0 / heightTwips);
}

// Red is in the lowest byte, then green, then blue: 255 is red and 16711680 is blue. The top byte
// is ignored.
QColor colorFromNumber(std::int32_t number)
{
    const auto n = static_cast<std::uint32_t>(number);
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

// The inverse of colorFromNumber. Alpha is lost, and an invalid colour gives 0, the same number as
// black, so callers that tell the two apart must test for it first.
std::int32_t colorToNumber(const QColor& colour)
{
    const QColor c = colour.toRgb();
    return static_cast<std::int32_t>(std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8)
                                     | (std::uint32_t(c.blue()) << 16));
}

// Qt may hold the family as a list or as a single string. The first name of the list wins, and the
// single string serves when the list is absent or empty.
QString fontFamily(const QTextCharFormat& format)
{
    const QVariant families = format.property(QTextFormat::FontFamilies);
    if (families.isValid()) {
        const QStringList list = families.toStringList();
        if (!list.isEmpty())
            return list.first();
    }
    return format.stringProperty(QTextFormat::FontFamily);
}

// A result of 0 means that the character set names no code page of its own and the caller must
// supply the document's.
int codePageForCharset(int charset)
{
    switch (charset) {
    // A symbol font's bytes name its own pictures, in no code page of the
    // document's: they are taken as Windows-1252's, the bytes a save writes
    // back, whatever code page the document names.
    case 2: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0; // ANSI, default: the document's code page
    }
}

namespace {

// Null for any code page not listed, 1252 and 0 among them; decodeCodePage then decodes as
// Windows-1252.
const char* iconvName(int codePage)
{
    switch (codePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    default: return nullptr;
    }
}

// Converts in pieces of up to 512 UTF-16 units, appending each to the result. It does not fail: an
// unknown converter falls back to Windows-1252, and bytes that cannot be converted become
// replacement characters.
QString decodeWithIconv(const char* name, const QByteArray& bytes)
{
    // Naming the byte order keeps iconv from putting a byte order mark in front of the text.
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return TextFile::fromWindows1252(bytes);
    QString out;
    std::array<char16_t, 512> buffer{};
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * sizeof(char16_t);
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Whatever was converted before an error or a full buffer is kept, so this comes before
        // the result is examined. On a full buffer iconv has already moved the input on, and the
        // next round continues from there with the buffer empty again.
        out.append(reinterpret_cast<const QChar*>(buffer.data()),
                   qsizetype((buffer.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t)));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // An invalid or incomplete sequence: one replacement character per byte.
            out.append(QChar(0xFFFD));
            // Stepping over one byte guarantees that the loop ends, and lets a valid character
            // starting at the very next byte still be read.
            ++in;
            --inLeft;
            // Puts the converter back in its initial state, so that the bad sequence does not
            // affect the bytes after it.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // A converter that joins a letter with the accent after it (Hebrew's,
    // Vietnamese's) holds the last letter back until told the bytes are done.
    {
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * sizeof(char16_t);
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1))
            out.append(reinterpret_cast<const QChar*>(buffer.data()),
                       qsizetype((buffer.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t)));
    }
    iconv_close(cd);
    return out;
}

// Single-byte code pages are decoded through a table built once.
using Table = std::array<char16_t, 256>;

// The pointer stays good after the lock is released: a std::map does not move its entries when
// others are added, and no table is changed or removed once stored.
const Table* singleByteTable(int codePage, const char* name)
{
    static std::mutex mutex;
    static std::map<int, Table> tables;
    const std::lock_guard lock(mutex);
    const auto it = tables.find(codePage);
    if (it != tables.end())
        return &it->second;
    Table table{};
    for (int b = 0; b < 256; ++b) {
        const QString s = decodeWithIconv(name, QByteArray(1, char(b)));
        // Every byte must map to exactly one UTF-16 unit, because decodeCodePage writes one
        // character per byte. A byte that gives none or several becomes U+FFFD.
        table[b] = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
    }
    return &tables.emplace(codePage, table).first->second;
}

// In these code pages a character may take two bytes, so a table of 256 entries cannot decode
// them.
bool isDoubleByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950
           || codePage == 1361;
}

} // namespace

// Double-byte text must be passed with its pairs whole: a lead byte at the end of one call and its
// second byte at the start of the next would be decoded separately. Single-byte pages may be split
// anywhere.
QString decodeCodePage(int codePage, const QByteArray& bytes)
{
    const char* name = iconvName(codePage);
    if (!name)
        return TextFile::fromWindows1252(bytes);
    if (isDoubleByte(codePage))
        return decodeWithIconv(name, bytes);
    const Table* table = singleByteTable(codePage, name);
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* o = out.data();
    // The cast matters where char is signed: byte 0xE9 would otherwise be the index -23.
    for (const char c : bytes)
        *o++ = QChar((*table)[static_cast<unsigned char>(c)]);
    return out;
}

// Tells a caller whether the byte opens a two-byte character and so needs the next one before
// decoding. Single-byte code pages have no such bytes.
bool isLeadByte(int codePage, unsigned char b)
{
    switch (codePage) {
    // The gap from 0xA0 to 0xDF holds the single-byte half-width katakana, so 0xB1 is a character
    // by itself.
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
    case 1361: return b >= 0x81 && b <= 0xFE;
    default: return false;
    }
}

// Gives the byte for a character, or -1 when Windows-1252 has none. ASCII and U+00A0 to U+00FF
// equal their bytes; the rest is looked up in a map made by decoding bytes 0x80 to 0x9F, so that
// U+20AC gives 0x80.
int toWindows1252(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    static const std::map<char16_t, int> reverse = [] {
        std::map<char16_t, int> m;
        QByteArray high;
        for (int b = 0x80; b < 0xA0; ++b)
            high.append(char(b));
        const QString s = TextFile::fromWindows1252(high);
        for (int i = 0; i < s.size(); ++i)
            m.emplace(s.at(i).unicode(), 0x80 + i);
        return m;
    }();
    const auto it = reverse.find(ch);
    return it == reverse.end() ? -1 : it->second;
}

namespace {
constexpr char kInfoProperty[] = "velmoraDocumentInfo";
} // namespace

// A document that was never given any information yields an empty map, as do the other map and
// list getters here that read a document property.
QMap<QString, QString> documentInfo(const QTextDocument& document)
{
    return document.property(kInfoProperty).value<QMap<QString, QString>>();
}

// Replaces the whole map, so a caller changing one entry must start from documentInfo. The title
// is also given to Qt's own metadata, and a map without one empties it there.
void setDocumentInfo(QTextDocument& document, const QMap<QString, QString>& info)
{
    document.setProperty(kInfoProperty, QVariant::fromValue(info));
    document.setMetaInformation(QTextDocument::DocumentTitle, info.value(QStringLiteral("title")));
}

const QStringList& infoTextNames()
{
    static const QStringList names{QStringLiteral("title"),    QStringLiteral("subject"),  QStringLiteral("author"),
                                   QStringLiteral("manager"),  QStringLiteral("company"),  QStringLiteral("operator"),
                                   QStringLiteral("category"), QStringLiteral("keywords"), QStringLiteral("comment"),
                                   QStringLiteral("doccomm"),  QStringLiteral("hlinkbase")};
    return names;
}

const QStringList& infoTimeNames()
{
    static const QStringList names{QStringLiteral("creatim"), QStringLiteral("revtim"), QStringLiteral("printim"),
                                   QStringLiteral("buptim")};
    return names;
}

namespace {
constexpr char kKeptProperty[] = "velmoraRtfKeptParts";
}

namespace {
constexpr char kFontWordsProperty[] = "velmoraRtfFontWords";
}

QMap<QString, QString> fontWords(const QTextDocument& document)
{
    return document.property(kFontWordsProperty).value<QMap<QString, QString>>();
}

void setFontWords(QTextDocument& document, const QMap<QString, QString>& words)
{
    document.setProperty(kFontWordsProperty, QVariant::fromValue(words));
}

namespace {
constexpr char kLanguagesProperty[] = "velmoraRtfDocumentLanguages";
}

QString documentLanguages(const QTextDocument& document)
{
    return document.property(kLanguagesProperty).toString();
}

void setDocumentLanguages(QTextDocument& document, const QString& words)
{
    document.setProperty(kLanguagesProperty, words);
}

namespace {
constexpr char kDocumentFontProperty[] = "velmoraRtfDocumentFont";
}

QString documentFont(const QTextDocument& document)
{
    return document.property(kDocumentFontProperty).toString();
}

void setDocumentFont(QTextDocument& document, const QString& key)
{
    document.setProperty(kDocumentFontProperty, key);
}

namespace {
// A word of AssociatedWords: the words that gave it, ending in the word; its
// value (a font or colour in <>, or a number); \\ltrch after right-to-left
// text's words.
const QRegularExpression& associatedPattern()
{
    // Capture 1 is everything before the value, 2 the bare word, 3 a value in angle brackets and 4
    // a number. The lookahead takes \loch, \hich or \dbch as a prefix only when another word
    // follows; alone, each is a word of its own. The closing \ltrch is consumed here so that it
    // does not come out as a separate word.
    static const QRegularExpression pattern(QStringLiteral(
        "((?:\\\\(?:loch|hich|dbch)(?=\\\\[a-z]))?(?:\\\\rtlch)?\\\\([a-z]+))(?:<([^<>]*)>|(-?[0-9]+))?(?:\\\\ltrch)?"));
    return pattern;
}

// Words whose value is a name in <> rather than a number: a font said for
// another kind of text than the last \\f's is kept by its name.
bool namedValue(QStringView word)
{
    return word == QLatin1String("af") || word == QLatin1String("acf") || word == QLatin1String("f");
}
} // namespace

// Splits stored words into entries: \rtlch\af<Arial>\ltrch gives the words \rtlch\af, the word af
// and the value Arial. A word without a value gets an empty one.
QList<AssociatedWord> associatedWords(const QString& words)
{
    QList<AssociatedWord> out;
    for (auto it = associatedPattern().globalMatch(words); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.append({m.captured(1), m.captured(2),
                    m.hasCaptured(3) ? QUrl::fromPercentEncoding(m.captured(3).toLatin1()) : m.captured(4)});
    }
    return out;
}

// Builds one entry in the form associatedWords reads. Names are percent-encoded, so Times New
// Roman is stored as <Times%20New%20Roman> and a > within a name cannot end the value early.
QString associatedWord(const QString& given, const QString& value)
{
    const qsizetype word = given.lastIndexOf(u'\\') + 1;
    // Inside right-to-left text's words, as word processors write them; the
    // text's own words after them are left-to-right again.
    return given
           + (namedValue(QStringView(given).mid(word)) && !value.isEmpty()
                  ? u'<' + QString::fromLatin1(QUrl::toPercentEncoding(value)) + u'>'
                  : value)
           + (given.contains(QLatin1String("\\rtlch")) ? QStringLiteral("\\ltrch") : QString());
}

// Turns stored words into RTF for one particular file: the callbacks give the numbers that fonts
// and colours have in its tables. An \f stored without a name means the text's own font and gets
// textFont; other values are written as stored.
QString associatedWordsRtf(const QString& words, const std::function<int(const QString& font)>& font,
                           const std::function<int(const QString& colour)>& colour, int textFont)
{
    QString out;
    for (const AssociatedWord& w : associatedWords(words)) {
        out += w.given;
        if (w.word == QLatin1String("af"))
            out += QString::number(font(w.value));
        else if (w.word == QLatin1String("acf"))
            out += QString::number(colour(w.value));
        else if (w.word == QLatin1String("f"))
            out += QString::number(w.value.isEmpty() ? textFont : font(w.value));
        else
            out += w.value;
        if (w.given.contains(QLatin1String("\\rtlch")))
            out += QStringLiteral("\\ltrch");
    }
    return out;
}

// Undoes colourAndWords: #ff0000\ctint128 gives red and \ctint128. A value starting with auto
// gives an invalid colour and the words after it; anything else gives an invalid colour and no
// words.
std::pair<QColor, QString> colourOfWords(const QString& value)
{
    if (value.startsWith(u'#') && value.size() >= 7)
        return {QColor(value.left(7)), value.mid(7)};
    return {QColor(), value.startsWith(QLatin1String("auto")) ? value.mid(4) : QString()};
}

// Pairs each word's bare name with its full text: \lang1033\langfe2052 gives lang with \lang1033,
// then langfe with \langfe2052. The text runs to the next backslash, and a piece that does not
// start with a small letter is skipped.
QList<std::pair<QString, QString>> languageWords(const QString& words)
{
    QList<std::pair<QString, QString>> out;
    for (qsizetype i = words.indexOf(u'\\'); i >= 0;) {
        const qsizetype next = words.indexOf(u'\\', i + 1);
        const QString word = words.mid(i, next < 0 ? -1 : next - i);
        qsizetype letters = 1;
        while (letters < word.size() && word[letters] >= u'a' && word[letters] <= u'z')
            ++letters;
        if (letters > 1)
            out.append({word.mid(1, letters - 1), word});
        i = next;
    }
    return out;
}

// The property holds the family the words were given for, a line break, then the words. They are
// returned only while the text still has that family. The line break is checked so that words kept
// for Arial Black are not taken for Arial's.
QString ownFontWords(const QTextCharFormat& format)
{
    const QString words = format.stringProperty(FontOwnWords);
    const QString name = fontFamily(format);
    return !name.isEmpty() && words.size() > name.size() && words.startsWith(name) && words[name.size()] == u'\n'
               ? words.mid(name.size() + 1) : QString();
}

// Returns the stored words only while the text still has the colour they begin with: words kept as
// #ff0000 are dropped once the text is blue. Any property other than ForegroundWords is compared
// with the background.
QString colourWords(const QTextCharFormat& format, int property)
{
    const QString words = format.stringProperty(property);
    const QTextFormat::Property brush = property == ForegroundWords ? QTextFormat::ForegroundBrush
                                                                     : QTextFormat::BackgroundBrush;
    if (words.isEmpty())
        return {};
    // A missing brush and one that paints nothing both count as automatic colour, matching words
    // stored with auto.
    const bool painted = format.hasProperty(brush) && format.brushProperty(brush).style() != Qt::NoBrush;
    const QString colour = colourAndWords(painted ? format.brushProperty(brush).color() : QColor(), QString());
    return words.startsWith(colour) ? words.mid(colour.size()) : QString();
}

// QColor's name is # and six digits, the seven characters colourOfWords cuts off.
QString colourAndWords(const QColor& colour, const QString& words)
{
    return (colour.isValid() ? colour.name() : QStringLiteral("auto")) + words;
}

// Words inside braces are passed over, and of those outside the last that counts wins.
// \fcharset204 gives 1251, and a \cpg1252 after it leaves that unchanged. The result 0 means the
// document's code page.
int fontCodePage(QStringView words)
{
    // As the reader takes them: a character set gives its code page (or the
    // document's), a code page other than ANSI's stands for itself.
    int codePage = 0;
    int depth = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QChar c = words[i];
        if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            --depth;
        } else if (c == u'\\' && depth == 0) {
            qsizetype end = i + 1;
            while (end < words.size() && words[end].isLower())
                ++end;
            const QStringView word = words.mid(i + 1, end - i - 1);
            qsizetype digits = end;
            while (digits < words.size() && (words[digits].isDigit() || (digits == end && words[digits] == u'-')))
                ++digits;
            bool ok = false;
            const int number = words.mid(end, digits - end).toInt(&ok);
            if (ok && word == u"fcharset")
                codePage = codePageForCharset(number);
            else if (ok && word == u"cpg" && number > 0 && number != 1252)
                codePage = number;
            // The loop's own step then lands on the first character after the number, which may be
            // the next backslash.
            i = digits - 1;
        }
    }
    return codePage;
}

QList<KeptPart> keptParts(const QTextDocument& document)
{
    return document.property(kKeptProperty).value<QList<KeptPart>>();
}

// Formats and the parts' own outer links refer to parts by position, so removing or reordering
// entries requires renumbering all of these.
void setKeptParts(QTextDocument& document, const QList<KeptPart>& parts)
{
    document.setProperty(kKeptProperty, QVariant::fromValue(parts));
}

// Reads the space-separated form keptValue writes. A property holding a plain integer works too,
// as its text is a single number. Anything negative or not a number is dropped.
QList<int> keptNumbers(const QVariant& value)
{
    QList<int> numbers;
    // The pieces below are views into this string, so it must be a named variable that outlives
    // the loop.
    const QString text = value.toString();
    for (const QStringView n : QStringView(text).split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = n.toInt(&ok);
        if (ok && v >= 0)
            numbers.append(v);
    }
    return numbers;
}

QString keptValue(const QList<int>& numbers)
{
    QStringList parts;
    for (const int n : numbers)
        parts.append(QString::number(n));
    return parts.join(u' ');
}

// Copies the RTF and passes each control word's number through the map. Text, symbols, words
// without a number and binary data are copied unchanged. A caller that only wants to visit the
// words may return the number as it is and ignore the result.
QString mapWordNumbers(QStringView rtf, const std::function<int(QStringView word, int number)>& map)
{
    QString out;
    out.reserve(rtf.size());
    auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (i < rtf.size()) {
        const QChar c = rtf[i];
        // A lone backslash at the very end has nothing to introduce and is copied like text.
        if (c != u'\\' || i + 1 >= rtf.size()) {
            out.append(c);
            ++i;
            continue;
        }
        if (!letter(rtf[i + 1])) {
            // A symbol: \'hh keeps its digits with it.
            const qsizetype len = rtf[i + 1] == u'\'' ? std::min<qsizetype>(4, rtf.size() - i) : 2;
            out.append(rtf.mid(i, len));
            i += len;
            continue;
        }
        qsizetype j = i + 1;
        while (j < rtf.size() && letter(rtf[j]))
            ++j;
        const QStringView word = rtf.mid(i + 1, j - i - 1);
        qsizetype k = j;
        // A hyphen belongs to the number only when a digit follows; otherwise it is text after the
        // word.
        if (k < rtf.size() && rtf[k] == u'-' && k + 1 < rtf.size() && digit(rtf[k + 1]))
            ++k;
        const qsizetype numberStart = k;
        while (k < rtf.size() && digit(rtf[k]))
            ++k;
        // Eleven characters are a sign and ten digits, the longest an int can need. Longer runs
        // are copied unchanged.
        if (k > numberStart && k - j <= 11) {
            const int number = rtf.mid(j, k - j).toInt();
            out.append(u'\\');
            out.append(word);
            out.append(QString::number(map(word, number)));
        } else {
            out.append(rtf.mid(i, k - i));
        }
        i = k;
        // One space after a word ends it and is not text, so it is kept with the word. It must be
        // passed before binary data is counted, because the data begins after it.
        if (i < rtf.size() && rtf[i] == u' ') {
            out.append(u' ');
            ++i;
        }
        if (word == u"bin" && k > numberStart) {
            // Binary data follows the word's delimiter, copied as it stands.
            const qsizetype n = std::clamp<qsizetype>(rtf.mid(numberStart, k - numberStart).toLongLong(), 0, rtf.size() - i);
            out.append(rtf.mid(i, n));
            i += n;
        }
    }
    return out;
}

// A key by which parts can be compared although their font and colour tables are numbered
// differently. With font 3 in one and font 7 in the other both Arial, \f3 x and \f7 x each give
// \f0 x, a line break and |Arial. A number without an entry adds an empty name.
QString keptKey(const KeptPart& part)
{
    QString key = mapWordNumbers(part.rtf, [](QStringView w, int n) {
        if (isFontWord(w) || isColourWord(w))
            return 0;
        return n;
    });
    // The names in the order of the words that use them.
    QString names;
    (void)mapWordNumbers(part.rtf, [&](QStringView w, int n) {
        if (isFontWord(w))
            names += u'|' + part.fonts.value(n);
        else if (isColourWord(w))
            names += u'|' + (part.colours.value(n).isValid() ? part.colours.value(n).name() : QString())
                     + part.colourWords.value(n);
        return n;
    });
    return key + u'\n' + names;
}

// Lists a field and those around it, outermost first: if part 5 lies in part 2 and part 2 in none,
// 5 gives 2, 5. The walk stops at a number outside the list or one already met, so links that form
// a circle still end. An invalid field gives an empty list.
QList<int> fieldChain(const QList<KeptPart>& parts, int field)
{
    QList<int> chain;
    for (int n = field; n >= 0 && n < parts.size() && !chain.contains(n); n = parts[n].outer)
        chain.prepend(n);
    return chain;
}

// Collects the numbers of the kept parts that the text still refers to. Numbers may repeat, as a
// field is added again for each fragment it covers, and a block's KeptAtEnd numbers come before
// those of its fragments.
QList<int> placedKeptParts(const QTextDocument& document)
{
    const QList<KeptPart> parts = keptParts(document);
    QList<int> found;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().hasProperty(KeptAtEnd))
            found += keptNumbers(b.blockFormat().property(KeptAtEnd));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.hasProperty(KeptBefore))
                found += keptNumbers(f.property(KeptBefore));
            if (f.hasProperty(FieldPart)) {
                const int field = f.intProperty(FieldPart);
                const QList<int> chain = fieldChain(parts, field);
                // A field number with no entry in the list is still reported, so the result may
                // hold numbers that are no valid index.
                found += chain.isEmpty() ? QList<int>{field} : chain;
            }
        }
    }
    return found;
}

// The whole word must match, so \fs, whose number is a size, is not taken for a font.
bool isFontWord(QStringView word)
{
    return word == u"f" || word == u"af" || word == u"pnf";
}

// keptKey replaces only the numbers of words named here by their colours. A word that takes a
// colour number but is not listed keeps the raw number in the key, and equal parts with different
// tables would then compare as different.
bool isColourWord(QStringView word)
{
    static const char* const words[] = {"cf", "cb", "highlight", "chcbpat", "chcfpat", "cbpat", "cfpat",
                                        "clcbpat", "clcfpat", "brdrcf", "ulc", "trcbpat", "trcfpat"};
    for (const char* w : words)
        if (word == QLatin1String(w))
            return true;
    return false;
}

} // namespace platform::rtf
