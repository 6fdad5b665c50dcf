#pragma once

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QStringList>
#include <QString>
#include <QTextFormat>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <utility>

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
    // Character: the parts of the document carried before this character (see
    // KeptPart), as their numbers separated by blanks ("3 4").
    KeptBefore,
    // Paragraph: the parts carried at the paragraph's end, after its last character.
    KeptAtEnd,
    // Character: the field whose shown result this text is: the number of its
    // instruction, a KeptPart of kind "field".
    FieldPart,
    // Table: its cells' borders are their own (CellBorders), as the file gave them.
    TableCellBorders,
    // Character format of a table cell: its borders as read, a side each
    // ("t brdrhair 1 #000000": side, style word, width in twips or -1, colour or
    // "-", a theme colour's words after its colour: "#000000\\ctextone", or
    // after "auto" for an entry of no colour: "auto\\ctextone"), joined by
    // ";"; none for a cell without borders.
    CellBorders,
    // Paragraph: kept on the page with the next paragraph (RTF \keepn).
    KeepWithNext,
    // Paragraph: its outline level, 0 for the highest (RTF \outlinelevel), as
    // the file gave it; a paragraph in no outline has none.
    OutlineLevel,
    // Paragraph: the number of its paragraph style (RTF \s) in the style sheet
    // the document came with, which is carried in its head.
    ParagraphStyle,
    // Characters: the number of their character style (RTF \cs) in the style
    // sheet carried in the head.
    CharacterStyle,
    // Paragraph: the empty paragraph the editor holds before a table that begins
    // the document, which the file did not have (not written while it is empty).
    BeforeFirstTable,
    // Table: the number of its table style (RTF \ts on each row) in the style
    // sheet carried in the head.
    TableStyle,
    // Character format of a table cell: the cell stands past the last cell of its
    // row in the file (the grid is as wide as the widest row). While it is empty
    // it is no cell of the row's and is not written.
    PastRowEnd,
    // Character format of a table cell: its merging with the cells beside or
    // above it, its vertical alignment and its paddings, as the words the file
    // gave them ("\\clvmrg\\clvertalc\\clpadl55\\clpadfl3"), written back with the cell.
    CellWords,
    // List: the level (\\ilvl, 1 and up) its items had in the file's list; a list
    // of the first level has none.
    ListLevel,
    // List: the number its first item has in the file's list (\\levelstartat)
    // where that is not 1; written back with the list.
    ListStart,
    // Character: the words of the colour table's entry the foreground or the
    // background was read from beyond its red, green and blue (a theme colour,
    // its tint and shade: "\\ctextone\\ctint255"), after the colour they go with
    // ("#000000\\ctextone\\ctint255"); written back while the colour is that one.
    ForegroundWords,
    BackgroundWords,
    // List: the list group of the file's list table its items were read from, a
    // KeptPart (its levels' number text, indents, alignment and fonts), and the
    // style the list had then; written back as the list's while it has that style.
    ListDefinition,
    ListDefinitionStyle,
    // List: the reading of a file the list's items came from (a number of the
    // process's): the lists of one reading with one ListDefinition are one list
    // of the file's list table, written as one.
    ListReading,
    // List: the \\ls of the file's list it was read from where that list's
    // override had levels of its own (it numbered the list again): not one
    // list with the others of its ListDefinition.
    ListOwnOverride,
    // List: the style of a list read from paragraphs numbered each by a group
    // of its own (\\pn) and no list table. Other word processors number such
    // paragraphs by what each group says, one list for the document however the
    // paragraphs stand; written back so while the list has that style.
    ListOwnGroups,
    // Character: the language words in force for the text as read, in the order
    // they were last given ("\\lang1031\\langfe1033\\noproof": the text's
    // language, that of East Asian and of right-to-left text, the same with no
    // proofing, and no proofing itself); written back where they change. Text
    // typed takes them from the text it is typed into, as it takes the font.
    Language,
    // Character: the name and words of the font of the file read the text is in
    // ("Courier\n\\fmodern\\fprq1"), where an earlier font of the file's table has
    // its name with other words: written as a font of its own, not as the first,
    // while the text is in a font of that name (ownFontWords()).
    FontOwnWords,
    // Table: where its rows begin from the paragraphs' left edge, in twips, as
    // the file gave it (\\trleft; word processors put a table's cell text in
    // line with the paragraphs by beginning the row a cell's gap to the left).
    TableLeftTwips,
    // Character: the words that gave the text of other scripts its fonts and
    // formats and placed the text's own font among them, as read: \\af, \\afs,
    // \\ab, \\ai, \\acf, \\aexpnd, \\aul, \\aup... after \\loch, \\hich,
    // \\dbch, inside \\rtlch, each once in the order last given, then \\f in the
    // script it was given in, then the script the text is of. A font is
    // "\\af<name>" (the name, or the name and the words of a font of its own as
    // FontOwnWords, percent-encoded), a colour "\\acf<colour>" (colourAndWords(),
    // percent-encoded): see associatedWords().
    AssociatedWords,
    // Character format of a row's first cell: where the row begins from the
    // paragraphs' left edge, in twips (\\trleft), where the file began it
    // elsewhere than the table (TableLeftTwips, the leftmost of its rows').
    RowLeftTwips,
    // Character format of a row's first cell, in a table whose rows' cells do
    // not line up by their edges (a row gives fewer \\cellx than it has cells):
    // the row's cells, its left edge and the cells' right edges as the file gave
    // them, in twips ("2 500 2500"). Written back as they are while the row has
    // as many cells.
    RowCellEdges,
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

// The colour table's words of a character's foreground or background
// (ForegroundWords, BackgroundWords) while its colour is the one they came with;
// "" otherwise. An entry of words and no red, green and blue (a theme's
// "auto") goes with the text while it has no colour of its own.
[[nodiscard]] QString colourWords(const QTextCharFormat& format, int property);
// A colour of the colour table with its words, as the text and the cells keep
// it: "#rrggbb", or "auto" for an entry of no red, green and blue, then the
// words ("auto\\cmaindarkone\\ctint255").
[[nodiscard]] QString colourAndWords(const QColor& colour, const QString& words);

// The code page a font's table entry gives its text, from its words (\\fcharset
// and \\cpg in their order): 0 for the document's own (ANSI, default and
// symbol character sets, none given).
[[nodiscard]] int fontCodePage(QStringView words);

// The words of each font of the font tables read into the document, by its name,
// beyond its number, charset and code page: its family and pitch, the theme
// font it stands for ("\\froman\\fprq2"). The writer gives them back; a font
// read again keeps the words it was first read with.
[[nodiscard]] QMap<QString, QString> fontWords(const QTextDocument& document);
void setFontWords(QTextDocument& document, const QMap<QString, QString>& words);

// The document's default languages as read (\\deflang, \\deflangfe,
// \\adeflang: "\\deflang1031\\deflangfe1033"); "" when the file named none.
// The writer gives them back, \\deflang1033 where none was read.
[[nodiscard]] QString documentLanguages(const QTextDocument& document);
void setDocumentLanguages(QTextDocument& document, const QString& words);
// The document's default font as read (\\deff): its name, or for a font of its
// own its name and words as FontOwnWords; "" for a document not read from RTF.
// The writer makes it the first font of the table, the default again.
[[nodiscard]] QString documentFont(const QTextDocument& document);
void setDocumentFont(QTextDocument& document, const QString& key);
// The control words of language words in their order: {"lang", "\\lang1031"}, ...
[[nodiscard]] QList<std::pair<QString, QString>> languageWords(const QString& words);

// One word of AssociatedWords: the words that gave it ("\\dbch\\rtlch\\af"),
// the word itself ("af", "afs", "f", or "loch", "hich", "dbch" for the script
// the text is of) and its value: a font's name (and words), a colour as
// colourAndWords(), a number, or "" for none.
struct AssociatedWord {
    QString given;
    QString word;
    QString value;
};
[[nodiscard]] QList<AssociatedWord> associatedWords(const QString& words);
// The AssociatedWords form of one word (the script and "\\rtlch" first, then
// the word); `value` as associatedWords() gives it.
[[nodiscard]] QString associatedWord(const QString& given, const QString& value);
// The words as RTF: each font by the number `font` gives it, each colour by
// the number `colour` gives it, \\f with `textFont` ("\\rtlch\\af3\\ltrch\\loch\\f1").
[[nodiscard]] QString associatedWordsRtf(const QString& words, const std::function<int(const QString& font)>& font,
                                         const std::function<int(const QString& colour)>& colour, int textFont);
// The colour and colour-table words of an \\acf value (colourAndWords()).
[[nodiscard]] std::pair<QColor, QString> colourOfWords(const QString& value);

// Colour numbers: red in the low byte (0x00BBGGRR).
[[nodiscard]] QColor colorFromNumber(std::int32_t number);
[[nodiscard]] std::int32_t colorToNumber(const QColor& colour);

// The words of FontOwnWords while the format's font has the name they came
// with; "" otherwise.
[[nodiscard]] QString ownFontWords(const QTextCharFormat& format);

// The first family of a character format ("" when it has none).
[[nodiscard]] QString fontFamily(const QTextCharFormat& format);

// Code pages. The code page of an RTF \fcharset value (0 when the charset says
// "use the document's code page"); a symbol font's is 1252, the bytes as they are.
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
// words that give them ("\yr2024\mo3\dy1\hr9\min5"). A text entry given again
// is the next of its name: "author", "author 2", ... The title is also the
// document's DocumentTitle.
[[nodiscard]] QMap<QString, QString> documentInfo(const QTextDocument& document);
void setDocumentInfo(QTextDocument& document, const QMap<QString, QString>& info);
[[nodiscard]] const QStringList& infoTextNames();
[[nodiscard]] const QStringList& infoTimeNames();

// A part of an RTF document the editor does not show but carries through a save
// unchanged: a bookmark's start or end, a header or footer, a footnote, a comment,
// an index or contents entry, a field's instruction, another \* destination.
struct KeptPart {
    // What the user is told when it is left out: "bookmark", "header", "footer",
    // "footnote", "comment", "index entry", "table of contents entry", "field",
    // "hidden text", "picture" (one not drawn), "object", "page break" or "other part"; empty for a companion of another part (a bookmark's end, a
    // footnote's mark) that is not named on its own.
    QString kind;
    // The group as RTF, 7-bit: characters outside ASCII as \uN, font and colour
    // numbers as in the file it was read from. Empty for a part not to be written
    // (a head's part copied with text).
    QString rtf;
    // The fonts and colours those numbers stand for (an invalid colour is "auto";
    // a font of its own of its name is its name and words, as FontOwnWords).
    QMap<int, QString> fonts;
    QMap<int, QColor> colours;
    // The colour table's words of those colours that have more than red, green
    // and blue (a theme colour's, its tint and shade).
    QMap<int, QString> colourWords;
    // Written in the document's head (headers, footers, page tables...); the
    // others stand at their place in the text (KeptBefore, KeptAtEnd, FieldPart).
    bool head = false;
    // A field shown inside another field's result: that field's number (-1 for none).
    int outer = -1;
    // The user agreed to a save that left it out: it is not named again, and it is
    // written again when its text comes back (Undo).
    bool forgotten = false;
};

// The parts a document carries, by number (append-only: a number keeps its part).
[[nodiscard]] QList<KeptPart> keptParts(const QTextDocument& document);
void setKeptParts(QTextDocument& document, const QList<KeptPart>& parts);
// What a part is whatever file it was read from: its RTF with the fonts and
// colours it names in place of their numbers. Parts with one key are one part.
[[nodiscard]] QString keptKey(const KeptPart& part);
// The numbers of the parts that stand in the document's text (KeptBefore,
// KeptAtEnd, FieldPart).
// A field's number and those of the fields whose results hold it, outermost first.
[[nodiscard]] QList<int> fieldChain(const QList<KeptPart>& parts, int field);
[[nodiscard]] QList<int> placedKeptParts(const QTextDocument& document);
// The numbers of a KeptBefore / KeptAtEnd value, and the value for numbers.
[[nodiscard]] QList<int> keptNumbers(const QVariant& value);
[[nodiscard]] QString keptValue(const QList<int>& numbers);

// Rewrites the numbers of control words in RTF text: `map` is called for each
// control word with a number and gives the number to write (or the same). \bin
// data, \'hh and the other symbols are copied as they stand.
[[nodiscard]] QString mapWordNumbers(QStringView rtf, const std::function<int(QStringView word, int number)>& map);
// The control words whose number is a font or a colour of the tables.
[[nodiscard]] bool isFontWord(QStringView word);
[[nodiscard]] bool isColourWord(QStringView word);

} // namespace platform::rtf
