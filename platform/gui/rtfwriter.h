#pragma once

#include <QByteArray>
#include <QStringList>

class QTextDocument;

namespace platform {

// Writes a QTextDocument as RTF that RtfReader reads back unchanged (text,
// character and paragraph formats, bullets and numbering, tables, pictures, links as
// hyperlink fields, the document's information group, and the parts it carries
// unchanged: headers and footers in the head, bookmarks, footnotes, comments and
// other fields at the text they stood at) and
// that other word processors open: \ansicpg1252, characters outside Windows-1252
// as \uN with a "?" fallback, lists in the old \pn form and as lists of a list
// table (each list its own \ls, so that separate lists keep their numbering;
// a list read from a list table with the levels it was read with while its
// style is the one read), fonts with the family, pitch, classification and
// other name, character set and code page they were read with (two of one
// name and other families or character sets as two; the text of a font of a
// code page other than ANSI's as \\uN, a symbol font's as its bytes),
// the default font read first (\\deff0), the fonts of the text's other scripts,
// the text's languages and the document's default languages as read,
// colours with their theme, tint and shade (an entry of a theme's words alone as such),
// tables as \trowd rows (each row with the cells it was read with, from the left edge read),
// pictures as \pngblip, \jpegblip or \dibitmap (the bytes they were read with, or
// PNG for pictures that came from elsewhere). The output is 7-bit ASCII with
// CR LF after each paragraph.
class RtfWriter {
public:
    // The whole document.
    [[nodiscard]] static QByteArray write(const QTextDocument& document);
    // The part of the document between two QTextCursor positions, as a document
    // of its own (an empty range gives a document without text).
    [[nodiscard]] static QByteArray write(const QTextDocument& document, int from, int to);

    // The parts the document carries for the file it was read from (rtf::KeptPart:
    // bookmarks, footnotes, comments, fields...) that a write leaves out because the
    // text they stood at is gone, each kind with its count in a fixed order:
    // "1 bookmark", "2 footnotes", "1 field", "1 piece of hidden text", "1 picture",
    // "1 page break". Headers, footers and the rest of
    // the head are always written.
    [[nodiscard]] static QStringList partsLeftOut(const QTextDocument& document);
    // Forgets those parts: later writes do not name them again (one whose text
    // comes back, by Undo, is written again).
    static void forgetPartsLeftOut(QTextDocument& document);
};

} // namespace platform
