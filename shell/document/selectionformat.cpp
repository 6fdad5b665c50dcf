/*
 * Reads the state of a selection from the text control without changing it. One function gathers
 * the format values, turning mixed ones into released buttons or empty texts; the other tests for
 * a lone picture.
 */
#include "shell/document/selectionformat.h"

#include "platform/widgets/richtextbox.h"

#include <QTextCursor>

namespace shell {

SelectionFormat selectionFormat(const platform::RichTextBox& text)
{
    using platform::RichTextBox;
    SelectionFormat format;
    format.bold = text.SelBold().value_or(false);
    format.italic = text.SelItalic().value_or(false);
    format.underline = text.SelUnderline().value_or(false);
    const std::optional<int> alignment = text.SelAlignment();
    // An empty optional equals none of the three values, so mixed alignments release all three
    // buttons.
    format.alignLeft = alignment == RichTextBox::AlignLeft;
    format.center = alignment == RichTextBox::AlignCenter;
    format.alignRight = alignment == RichTextBox::AlignRight;
    format.bullet = text.SelBullet().value_or(false);
    format.fontName = text.SelFontName();
    // The number is written without trailing zeros: 12.0 becomes "12" and 10.5 stays "10.5".
    if (const std::optional<double> size = text.SelFontSize())
        format.fontSize = QString::number(*size);
    format.hasSelection = text.SelLength() != 0;
    return format;
}

bool selectionIsPicture(const platform::RichTextBox& text)
{
    const QTextCursor cursor = text.textCursor();
    if (cursor.selectionEnd() - cursor.selectionStart() != 1)
        return false;
    QTextCursor probe(text.document());
    // charFormat() describes the character before the cursor, so the probe stands at the
    // selection's end, whichever way the user selected.
    probe.setPosition(cursor.selectionEnd());
    return probe.charFormat().isImageFormat();
}

} // namespace shell
