#include "platform/codeedit/plaintextbox.h"

#include <QEvent>
#include <QFontInfo>

namespace platform {

PlainTextBox::PlainTextBox(QWidget* parent) : QsciScintillaBase(parent)
{
    // A document without a colouring byte per character: nothing here is coloured,
    // and a big page would otherwise cost as much again.
    auto* document = reinterpret_cast<void*>(
        SendScintilla(SCI_CREATEDOCUMENT, 0ul, static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE)));
    SendScintilla(SCI_SETDOCPOINTER, 0ul, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0ul, document); // the box holds it now
    SendScintilla(SCI_SETCODEPAGE, static_cast<unsigned long>(SC_CP_UTF8));
    SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(SCLEX_NULL));
    SendScintilla(SCI_SETWRAPMODE, static_cast<unsigned long>(SC_WRAP_NONE));
    for (unsigned long margin = 0; margin < 5; ++margin)
        SendScintilla(SCI_SETMARGINWIDTHN, margin, 0l);
    // The horizontal scroll bar follows the widest line drawn so far, as a box that
    // measured every line would show it, without measuring them all.
    SendScintilla(SCI_SETSCROLLWIDTH, 1ul);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1ul);
    // Typed line ends are line feeds, as a text box's are.
    SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(SC_EOL_LF));
    applyLook();
}

void PlainTextBox::applyLook()
{
    const QFont shown = font();
    const QFontInfo info(shown);
    SendScintilla(SCI_STYLERESETDEFAULT);
    SendScintilla(SCI_STYLESETFONT, static_cast<uintptr_t>(STYLE_DEFAULT), shown.family().toUtf8().constData());
    SendScintilla(SCI_STYLESETSIZEFRACTIONAL, static_cast<unsigned long>(STYLE_DEFAULT),
                  static_cast<long>(info.pointSizeF() * static_cast<double>(SC_FONT_SIZE_MULTIPLIER) + 0.5));
    SendScintilla(SCI_STYLESETWEIGHT, static_cast<unsigned long>(STYLE_DEFAULT), static_cast<long>(shown.weight()));
    SendScintilla(SCI_STYLESETITALIC, static_cast<unsigned long>(STYLE_DEFAULT), static_cast<long>(shown.italic()));
    const QPalette colours = palette();
    SendScintilla(SCI_STYLESETFORE, static_cast<unsigned long>(STYLE_DEFAULT), colours.color(QPalette::Text));
    SendScintilla(SCI_STYLESETBACK, static_cast<unsigned long>(STYLE_DEFAULT), colours.color(QPalette::Base));
    SendScintilla(SCI_STYLECLEARALL);
    SendScintilla(SCI_SETSELFORE, 1ul, colours.color(QPalette::HighlightedText));
    SendScintilla(SCI_SETSELBACK, 1ul, colours.color(QPalette::Highlight));
    SendScintilla(SCI_SETCARETFORE, colours.color(QPalette::Text));
}

void PlainTextBox::changeEvent(QEvent* event)
{
    QsciScintillaBase::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        applyLook();
}

void PlainTextBox::setPlainText(const QString& text)
{
    setUtf8(text.toUtf8());
}

void PlainTextBox::setUtf8(const QByteArray& bytes)
{
    // Collected, the new text would be kept a second time in the undo history.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0ul);
    // Told of the insertion, the widget would copy the whole text for its change
    // signal and decode it once more for assistive tools: a big page's worth twice.
    const long told = SendScintilla(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETMODEVENTMASK, 0ul);
    SendScintilla(SCI_CLEARALL);
    // Appended as it is (no room reserved first: reserving also makes room for a
    // colouring byte per character, which this document does without).
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(told));
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1ul);
    SendScintilla(SCI_GOTOPOS, 0ul);
}

QString PlainTextBox::toPlainText() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    // The buffer itself, made one piece: no copy of the bytes before they are decoded.
    const auto* bytes = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QString::fromUtf8(bytes, length);
}

} // namespace platform
