// The editing control's page text on any bytes: the design-view checks, reading and
// writing back byte for byte, line ends, and character references for what an encoding
// lacks.
#include "platform/dhtmledit/pagetext.h"
#include "platform/core/charsets.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace PageText = platform::PageText;
using platform::TextEncoding;

namespace {

QString resolveReferences(const QString& text)
{
    static const QRegularExpression reference(QStringLiteral("&#([0-9]+);"));
    QString out;
    qsizetype at = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const char32_t code = m.captured(1).toUInt();
        out += QChar::fromUcs4(code); // (fromUcs4 on a string would drop a U+FEFF)
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)PageText::check(bytes);

    // A page's text encoded again is the file it was read from, unless it is named as one
    // the page view cannot give back (a stray byte in UTF-8, an undeclared ISO-2022 page).
    // In a charset of shifts the encoder writes escapes of its own (one where a set
    // begins, none twice), so there the letters come back; an unedited save keeps such a
    // page's bytes as read by the record of what was read, not by this encoder.
    platform::PageEncoding encoding;
    const QString text = PageText::decode(bytes, &encoding);
    if (PageText::charsetProblem(bytes).isEmpty()) {
        const QByteArray again = PageText::encode(text, encoding);
        platform::PageEncoding encodingAgain;
        if (platform::Charsets::shifts(encoding.charset) ? PageText::decode(again, &encodingAgain) != text
                                                         : again != bytes)
            __builtin_trap();
    }

    // Line ends: any mix made one kind, and back.
    const QString crlf = PageText::withLineEnds(text, QStringLiteral("\r\n"));
    if (PageText::withLineEnds(crlf, QStringLiteral("\n")) != PageText::withLineEnds(text, QStringLiteral("\n")))
        __builtin_trap();
    if (crlf.contains(u'\n') && PageText::lineEndOf(crlf) != QLatin1String("\r\n"))
        __builtin_trap();

    // Any text written as Windows-1252 reads back as that text once its references resolve.
    const QString utf8 = QString::fromUtf8(bytes).remove(u'&').remove(QChar(0xFFFD));
    const QByteArray written = PageText::encode(utf8, TextEncoding::Windows1252);
    if (resolveReferences(platform::TextFile::fromWindows1252(written)) != utf8)
        __builtin_trap();
    return 0;
}
