#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextCursor;
class QTextDocument;

namespace platform {

// Reads RTF into a QTextDocument: font and colour tables (a font's other words,
// its family, pitch, theme font, character set, code page, classification and other
// name, as rtf::fontWords; a second font of one name with other words as
// rtf::FontOwnWords; a colour's theme, tint and shade, an entry of such words
// and no colour too, with the characters, the cells' borders and the parts carried in that
// colour), character formats
// (font, size, bold, italic, underline, strike-through, colour, highlight, caps,
// \up/\dn offsets, \super/\sub, the text's languages \lang, \langfe, \alang,
// \noproof as rtf::Language, the document's \deflang as rtf::documentLanguages;
// the fonts and formats of the text's other scripts, \af \afs \ab \ai \acf
// \aexpnd \aul \aup... after \loch \hich \dbch \rtlch, and the script \f was
// given in, as rtf::AssociatedWords; the default font \deff as rtf::documentFont),
// paragraph formats (alignment, \li \fi \ri, space
// before/after, tab stops, line spacing \sl \slmult, \keep, \keepn, \outlinelevel,
// the paragraph style \s with the style sheet carried in the head), bullets and
// numbering (\pn and list tables, each list's group carried whole with the list
// for the writer: its levels' number text, indents, alignment), tables (\trowd \cellx \cell \row, the row
// definition carried to the following rows, the leftmost row's left edge \trleft
// as rtf::TableLeftTwips, another row's as rtf::RowLeftTwips), the section's page settings and page numbering,
// pictures (\pngblip, \jpegblip, \dibitmap, \wbitmap; hex or \bin data; \picwgoal,
// \pichgoal, \picscalex, \picscaley), Unicode (\uN with \ucN) and \'hh in the
// document's or the font's code page (\ansicpg, \fcharset; 1252 by default), and
// \par \line \tab \page, escaped \{ \} \\ and the special-character words, hyperlink
// fields (the result's text a link to the field's address: anchor and href of its
// format; other fields show their result, their instruction carried), and the
// information group (title, author, ... and times: rtf::documentInfo, when the
// document is read whole). Bookmarks, headers, footers, footnotes, comments, index
// and contents entries, hidden text (\v), pictures it cannot draw (metafiles, ones
// past the size limits or that do not decode), embedded objects (\object), page
// breaks (\page: the editor shows no pages) and
// unknown \* destinations are carried as they were read (rtf::KeptPart: at the
// character they stood before, or in the head), for RtfWriter to write back.
// Formatting it does not show (character borders and shading, shadowed, outlined,
// embossed or engraved letters, character spacing and scaling, underlines other
// than single, double strike-through, paragraph and cell shading, tab leaders) is
// counted in `unkept`. What is not carried follows from what is: every other
// destination is carried as another program's part, or named where it cannot be
// placed, but those a save states anew (list texts, the writer's name, a drawn
// picture's alternatives); every other control word of the text is named by
// name, but those read past with nothing lost (other scripts' formats but their fonts,
// layout a reader decides, defaults the writer writes): one list, passedWords,
// for the text and the tables alike (a list override's own levels are named).
//
// Damaged input loads what can be read: a truncated file stops at its end, text
// after the closing brace is ignored, groups nested deeper than maxDepth are
// skipped. Only input that is not RTF
// at all, or is larger than maxInputSize, fails. Reading is linear in the input.
class RtfReader {
public:
    struct Result {
        bool ok = false;
        // A readable sentence when ok is false.
        QString error;
        // True when the input was damaged (unbalanced braces, truncated data) and
        // only what could be read was loaded.
        bool damaged = false;
        // The parts of the document read past and so not carried (cut off by the
        // end of a damaged file, in an RTF document nested in the document, or in
        // a drawing shape), each with its count, in a fixed order: "28 bookmarks",
        // "1 header", "2 footers", "3 footnotes", "4 fields", comments, index
        // entries, table of contents entries, text frames, drawing shapes,
        // pictures, objects, later sections' page settings, column layouts, column
        // breaks, headings' outline numbering, paragraph borders, rows' own
        // borders where their cells have none, tables inside table cells, rows
        // begun at another left edge than their table kept (\\trleft), then
        // the formatting not shown ("2 character borders",
        // "1 paragraph shading", ...), "3 other parts" (destinations that could
        // not be carried), then the control words not read, by name ("2
        // control words it does not read (\\chpgn, \\rtlpar)"); first
        // of all, for a damaged document, its end. A document
        // written back from what was read leaves them out.
        QStringList unkept;
    };

    static constexpr int kMaxDepth = 200;
    static constexpr qsizetype kMaxInputSize = qsizetype(256) * 1024 * 1024;

    // True when the data starts with "{\rtf" (after blanks and line ends).
    [[nodiscard]] static bool looksLikeRtf(const QByteArray& data);
    [[nodiscard]] static bool looksLikeRtf(const QString& text);

    // Replaces the document's content by the RTF document.
    static Result read(const QByteArray& rtf, QTextDocument* document);
    // Inserts the RTF document's content at the cursor, replacing its selection
    // (a font of a name the document has, with another family or character set,
    // stays a font of its own);
    // the cursor ends after the inserted content. The first paragraph of the RTF
    // continues the cursor's paragraph and its last paragraph runs on into the
    // text after the cursor.
    static Result insert(const QByteArray& rtf, QTextCursor& cursor);

    // The same for RTF held in a string: characters above 0x7F are taken as the
    // Unicode characters they are (not as bytes of the code page).
    static Result read(const QString& rtf, QTextDocument* document);
    static Result insert(const QString& rtf, QTextCursor& cursor);
};

} // namespace platform
