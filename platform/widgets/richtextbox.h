#pragma once

#include "platform/core/textfile.h"

#include <QStringList>
#include <QTextEdit>

#include <cstdint>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QTextDocument;

namespace platform {

// The suite's rich-text control: a QTextEdit that speaks the old rich-text
// control's vocabulary (Text, TextRTF, SelRTF, Sel* formats, LoadFile/SaveFile,
// Find, character-from-point), with RTF read and written by RtfReader/RtfWriter.
//
// Positions. Every position and length of this class (SelStart, SelLength, Find,
// Span, charFromPos, GetLineFromChar, and the length of Text()) counts in the
// characters of Text(), where a paragraph end is CR LF and so counts TWO. Text()
// also writes a line break inside a paragraph (RTF \line) as CR LF, the end of a
// table cell as TAB (the last cell of a row as CR LF), and a picture as one
// U+FFFC. A position that falls between the CR and the LF of a line end is taken
// as the position of the CR. A selection that runs from one table cell into
// another is adjusted by the view to a range of cells; SelStart and SelLength
// then report the selection as adjusted.
// toDocumentPosition/fromDocumentPosition convert to and from QTextCursor
// positions for code that works on the document directly.
//
// Lengths in twips: indents, RightMargin, the target line width and SelCharOffset.
// The document's own layout unit is the pixel at 96 DPI (15 twips).
//
// Mixed selections: every Sel* format query answers std::nullopt when the
// selected text mixes values (paragraph properties: when the selected paragraphs
// differ). With an empty selection the queries answer the format at the caret,
// and the setters change the insertion format (what is typed next); with a
// selection they change the selected characters or paragraphs.
class RichTextBox : public QTextEdit {
    Q_OBJECT

public:
    // LoadFile/SaveFile types. RtfOrText (the old control's default) reads rich
    // text when the file starts with "{\rtf" and plain text otherwise; Rtf refuses
    // a file that is not rich text.
    enum class FileType { Rtf, Text, RtfOrText };

    // Find options, with the old control's values; combine them with |.
    enum FindOption : int { WholeWord = 2, MatchCase = 4, NoHighlight = 8 };

    // SelAlignment values. Justified occurs only in files read from elsewhere.
    enum Alignment : int { AlignLeft = 0, AlignRight = 1, AlignCenter = 2, AlignJustify = 3 };

    // Line layout (the old EM_SETTARGETDEVICE): wrap at the control's width, do not
    // wrap, or wrap at a fixed line width in twips (the printer's line width).
    enum class WrapMode { WindowWidth, NoWrap, FixedWidth };

    // Scroll steps of EM_SCROLL.
    enum class ScrollStep { LineUp, LineDown, PageUp, PageDown };

    explicit RichTextBox(QWidget* parent = nullptr);
    ~RichTextBox() override;

    // ---- Text ----
    // The plain text, paragraphs ending in CR LF (see Positions above).
    [[nodiscard]] QString Text() const;
    // Replaces the whole document by plain text (CR LF, lone CR and lone LF each end
    // a paragraph) in the current insertion format. Hides QTextEdit::setText.
    void setText(const QString& text);
    // Length of Text() without building it.
    [[nodiscard]] int textLength() const;
    // The plain text with each paragraph end as LF (a line break inside a paragraph
    // stays U+2028), read from the document in one pass, for a save that writes lines:
    // it costs a small part of what Text() costs for a large document. Empty
    // optional for a document with a table or frame, whose text is Text()'s only.
    [[nodiscard]] std::optional<QString> paragraphsText() const;

    // The whole document as RTF (what RtfWriter writes).
    [[nodiscard]] QString TextRTF() const;
    // Replaces the whole document. A text that does not start with "{\rtf" is taken
    // as plain text, as the old control did. RTF that cannot be read at all leaves
    // the document as it was and returns false with `error` set; damaged RTF loads
    // what can be read. The caret goes to the start.
    bool setTextRTF(const QString& rtf, QString* error = nullptr);
    // Replaces the text by RTF of the same document (a snapshot of its own, a round
    // trip through another control): what the reader could not keep of the file
    // stays named, and the parts the document carried that this RTF no longer holds
    // stay known as parts a save leaves out (unkeptParts).
    bool restoreTextRTF(const QString& rtf, QString* error = nullptr);

    // The selection as a whole RTF document (an empty selection gives a document
    // without text).
    [[nodiscard]] QString SelRTF() const;
    // Replaces the selection by the RTF's content with its formats (plain text when
    // it does not start with "{\rtf"); the caret then stands after the inserted
    // content with nothing selected. Unreadable RTF changes nothing (false). What
    // the reader could not keep of it is named by the next save (unkeptParts).
    bool setSelRTF(const QString& rtf, QString* error = nullptr);

    // The selected plain text (same conventions as Text()).
    [[nodiscard]] QString SelText() const;
    // Replaces the selection by plain text in the format of the selection's start;
    // the caret stands after the inserted text.
    void setSelText(const QString& text);

    // Selection start (caret position when nothing is selected) and length.
    [[nodiscard]] int SelStart() const;
    // Moves the caret there and empties the selection; clamped to 0..textLength().
    void setSelStart(int start);
    [[nodiscard]] int SelLength() const;
    // Selects `length` characters from SelStart (negative lengths select backwards);
    // clamped to the text.
    void setSelLength(int length);
    // SelStart then SelLength in one step (one SelChange).
    void select(int start, int length);

    // Conversions between the positions of this class and QTextCursor positions.
    [[nodiscard]] int toDocumentPosition(int position) const;
    [[nodiscard]] int fromDocumentPosition(int documentPosition) const;

    // ---- Character formats of the selection ----
    [[nodiscard]] std::optional<bool> SelBold() const;
    void setSelBold(bool on);
    [[nodiscard]] std::optional<bool> SelItalic() const;
    void setSelItalic(bool on);
    [[nodiscard]] std::optional<bool> SelUnderline() const;
    void setSelUnderline(bool on);
    [[nodiscard]] std::optional<bool> SelStrikeThru() const;
    void setSelStrikeThru(bool on);
    // Colour number (red in the low byte, 0x00BBGGRR); text of the default colour
    // answers 0 (black).
    [[nodiscard]] std::optional<std::int32_t> SelColor() const;
    void setSelColor(std::int32_t colour);
    // Font family; text without a font of its own answers the document's font.
    [[nodiscard]] std::optional<QString> SelFontName() const;
    void setSelFontName(const QString& family);
    // Font size in points.
    [[nodiscard]] std::optional<double> SelFontSize() const;
    void setSelFontSize(double points);
    // Vertical offset in twips: positive raises (superscript), negative lowers
    // (subscript), 0 is the base line. The font size is not changed. RTF keeps the
    // offset in half points, so a round trip through RTF rounds it to 10 twips.
    [[nodiscard]] std::optional<int> SelCharOffset() const;
    void setSelCharOffset(int twips);

    // ---- Paragraph formats of the selected paragraphs ----
    // 0 left, 1 right, 2 centre (3 justified).
    [[nodiscard]] std::optional<int> SelAlignment() const;
    void setSelAlignment(int alignment);
    // True when the paragraphs are bulleted (a numbered list is not a bullet).
    [[nodiscard]] std::optional<bool> SelBullet() const;
    void setSelBullet(bool on);
    // SelIndent: left edge of the paragraph's first line, from the left margin.
    // SelHangingIndent: where the other lines start, relative to the first line
    // (positive: further right). SelRightIndent: from the right margin. All twips.
    [[nodiscard]] std::optional<int> SelIndent() const;
    // Moves the first line; the other lines keep their distance from it.
    void setSelIndent(int twips);
    [[nodiscard]] std::optional<int> SelHangingIndent() const;
    void setSelHangingIndent(int twips);
    [[nodiscard]] std::optional<int> SelRightIndent() const;
    void setSelRightIndent(int twips);

    // ---- Layout ----
    // The line width in twips when the mode is FixedWidth, 0 otherwise. Setting a
    // positive value wraps lines at that width; 0 returns to wrapping at the
    // control's width.
    [[nodiscard]] int RightMargin() const;
    void setRightMargin(int twips);
    // EM_SETTARGETDEVICE: FixedWidth with the printer's line width in twips, or
    // WindowWidth / NoWrap (the width is then ignored).
    void setTargetDevice(WrapMode mode, int lineWidthTwips = 0);
    [[nodiscard]] WrapMode wrapMode() const;

    // ---- Files ----
    // Rich-text files above this size (in bytes) are not read: the control takes
    // in and lays out formatted RTF at about a second per one to two megabytes (as
    // fast as unrtf converts it), and a window must not hang much longer than that.
    static constexpr qint64 kRichTextLoadLimit = qint64(16) * 1024 * 1024;

    // Reads the file into the control, replacing the document. Text files are
    // decoded with TextFile::decode. On failure returns false, sets `error` to a
    // readable sentence and leaves the document as it was; a rich-text file above
    // kRichTextLoadLimit is refused, before it is read, with its size and the limit.
    bool LoadFile(const QString& path, FileType type = FileType::RtfOrText,
                  QString* error = nullptr);
    // Writes the document whole or not at all: RTF (RtfOrText writes RTF too) or
    // the plain text Text() as UTF-8 with CR LF line ends, pictures left out. The
    // file is the user's (a link there is followed); a name of the owner's own is
    // written by the owner with `fileBytes`.
    bool SaveFile(const FileWriter::UsersName& path, FileType type = FileType::Rtf,
                  QString* error = nullptr) const;
    // The bytes SaveFile writes for `type`, for an owner that writes them under a
    // name of its own.
    [[nodiscard]] QByteArray fileBytes(FileType type = FileType::Rtf) const;
    // The encoding of the text file the control last loaded (UTF-8 after a
    // rich-text file, and before any file), so that an owner writing the text back
    // to that file can keep the encoding its bytes were read in.
    // The text of a text file read by the caller, as LoadFile puts a text file in: the
    // control's own font, no undo history, the caret at the start. `charset` names the
    // charset other than UTF-8 and Windows-1252 it was read in (a page's declared one).
    void loadText(const QString& text, TextEncoding encoding, const QByteArray& charset = {});
    // The charset `loadText` or `setLoadedEncoding` was given; empty after LoadFile.
    [[nodiscard]] QByteArray loadedCharset() const;
    [[nodiscard]] TextEncoding loadedEncoding() const;
    // Later writes of the owner use `encoding` (and `charset`, as loadText takes it).
    void setLoadedEncoding(TextEncoding encoding, const QByteArray& charset = {});
    // The parts of the rich text read that a save would leave out, each with its
    // count: those the reader could not keep (RtfReader::Result::unkept) and the
    // carried ones whose text was deleted since (RtfWriter::partsLeftOut); empty
    // after a text file.
    [[nodiscard]] QStringList unkeptParts() const;
    // Adds parts that rich text put into this one has lost already (another
    // control's unkeptParts, of a file read there and inserted here).
    void noteUnkeptParts(const QStringList& parts);
    void forgetUnkeptParts();
    // Before a rich-text save onto `target` that would leave out such parts: asks
    // the user, naming them (Yes and No under `title`); true to go on. Yes forgets
    // them: later saves ask only about parts left out after it. Nothing to leave
    // out asks nothing.
    [[nodiscard]] bool mayDropUnkeptParts(QWidget* parent, const QString& title, const QString& target);

    // ---- Searching ----
    // Looks for `text` from `start` up to `end` (-1: the end of the text). Returns
    // the position of the first match, or -1. Unless NoHighlight is given, a match
    // is selected. WholeWord accepts a match only where its first and last
    // characters do not continue a word (letters, digits and "_" form words).
    int Find(const QString& text, int start = 0, int end = -1, int options = 0);
    // Extends the selection from the caret over the characters of `characters`
    // (negate: over characters NOT in the set, i.e. up to the first one of the set),
    // forwards or backwards.
    void Span(const QString& characters, bool forward = true, bool negate = false);

    // ---- Geometry ----
    // EM_CHARFROMPOS: the character nearest to a point in viewport pixels.
    [[nodiscard]] int charFromPos(const QPoint& viewportPoint) const;
    // EM_EXLINEFROMCHAR: the zero-based display line (wrapped lines count) that
    // holds the character.
    [[nodiscard]] int GetLineFromChar(int position) const;
    // EM_GETLINECOUNT: display lines (1 for an empty control).
    [[nodiscard]] int lineCount() const;
    // EM_GETFIRSTVISIBLELINE: the display line at the top of the view.
    [[nodiscard]] int firstVisibleLine() const;
    // EM_SCROLL: one line or one page up or down.
    void scrollBy(ScrollStep step);

    // ---- Printing ----
    // Prints the selection when text is selected, the whole document otherwise.
    void SelPrint(QPagedPaintDevice* device) const;

    // ---- Tag ----
    // Free text that the programs keep with the control (change marks, paths).
    [[nodiscard]] QString Tag() const;
    void setTag(const QString& tag);

signals:
    // The text or its formatting changed (also when changed by code).
    void Change();
    // The selection or the caret moved; emitted once per move.
    void SelChange();
    void TagChanged(const QString& tag);
    // A drag of the selection starts (the old OLEStartDrag), and something was
    // dropped on the control (OLEDragDrop; the drop itself is done as usual).
    void OLEStartDrag();
    void OLEDragDrop();

protected:
    // Copy and drag offer RTF ("text/rtf"), plain text, and the picture when the
    // selection is a single picture; paste takes RTF first, then pictures, then text.
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* event) override;
    // Pictures come only from the document's own resources and from data the
    // clipboard carries (data: addresses): an <img> of pasted or dropped HTML
    // never makes the control read a file or fetch anything.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    // SelChange when the selection or the caret stands elsewhere than last time.
    void noteSelection();
    void leaveFieldAtItsEnd();
    // The caret's paragraph keeps its shaped text between layouts (see the .cpp).
    void keepCaretParagraphShaped();
    // Before the whole document is replaced: the caret goes to the start, where it
    // keeps its place while the new content goes in (see the .cpp).
    void holdCaretAtStart();
    // After it: the caret at the start, SelChange when it moved.
    void caretToStart();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
