#pragma once

#include <QByteArray>

class QTextDocument;

namespace platform {

// Writes a QTextDocument as RTF that RtfReader reads back unchanged (text,
// character and paragraph formats, bullets and numbering, tables, pictures, links as
// hyperlink fields, the document's information group) and
// that other word processors open: \ansicpg1252, characters outside Windows-1252
// as \uN with a "?" fallback, bullets in the old \pn form, tables as \trowd rows,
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
};

} // namespace platform
