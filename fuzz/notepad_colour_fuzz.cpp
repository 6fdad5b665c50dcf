// The notepad's way from a file's bytes to a coloured page: the bytes decoded
// as a text file, the text coloured as HTML (straight into a document, and as
// the coloured rich text read back by our RTF reader), with links marked. No
// input may crash, and the coloured document must hold the plain text exactly
// as it was: colouring never changes the text.
#include "htmlcolouring/htmlcolouring.h"
#include "platform/core/textfile.h"
#include "platform/gui/rtfreader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

namespace {

// The document's text with CR LF paragraph ends, as the editor gives it.
QString editorText(const QTextDocument& doc)
{
    // The raw text: the plain-text form would turn no-break spaces into blanks.
    QString text = doc.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return platform::TextFile::convertLineEnds(text, platform::LineEnds::CrLf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As the editor holds a loaded file: decoded, each line end a CR LF.
    QString plain = platform::TextFile::convertLineEnds(platform::TextFile::decode(bytes), platform::LineEnds::CrLf);
    // Characters the editor itself turns into line ends.
    plain.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    plain.replace(QChar::LineSeparator, QStringLiteral("\r\n"));

    namespace HC = HtmlColouring;
    QTextDocument direct;
    const HC::Colouring colouring = HC::colouring(plain);
    if (colouring.valid) {
        HC::fillDocument(direct, plain, colouring);
        HC::markLinks(direct, plain, HC::paragraphPositions(plain));
        if (editorText(direct) != plain)
            std::abort();
        return 0;
    }

    // A text the engine cannot colour in place goes through the coloured rich
    // text; the window takes the result only when the reader gave the text back
    // (the closing paragraph marks perhaps adding empty lines at the end), so
    // what the reader does with any text must not crash, whatever it gives.
    QTextDocument read;
    const platform::RtfReader::Result r = platform::RtfReader::read(HC::richText(plain), &read);
    if (r.ok)
        (void)editorText(read);
    return 0;
}
