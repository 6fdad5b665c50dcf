#include "platform/dhtmledit/pagetext.h"

namespace platform::PageText {

Verdict check(const QByteArray& bytes)
{
    // The markers are ASCII, so looking at the bytes finds them in every encoding read
    // except UTF-16, whose pages are decoded first (their NULs are half characters).
    QByteArray text = bytes;
    TextEncoding encoding = TextEncoding::Utf8;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const QString decoded = decode(bytes, &encoding);
        if (encoding != TextEncoding::Windows1252)
            text = decoded.toUtf8();
    }
    if (text.left(8192).contains('\0'))
        return Verdict::NotText;
    if (text.contains("<%"))
        return Verdict::ServerScript;
    for (qsizetype at = text.indexOf("<?"); at >= 0; at = text.indexOf("<?", at + 2)) {
        if (text.mid(at, 5) != "<?xml")
            return Verdict::ServerScript;
    }
    return Verdict::Text;
}

QString decode(const QByteArray& bytes, TextEncoding* encoding)
{
    return TextFile::decodeKeepingBytes(bytes, encoding);
}

QString lineEndOf(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n')
            return QStringLiteral("\n");
        if (text.at(i) == u'\r')
            return i + 1 < text.size() && text.at(i + 1) == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

QString withLineEnds(const QString& text, const QString& end)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += end;
        } else if (c == u'\n') {
            out += end;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray encode(const QString& html, TextEncoding encoding)
{
    if (auto whole = TextFile::encodeAs(html, encoding))
        return *whole;
    // Only a single-byte encoding lacks characters: write those as references.
    QString escaped;
    escaped.reserve(html.size() + 64);
    for (qsizetype i = 0; i < html.size(); ++i) {
        char32_t code = html.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < html.size() && html.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(html.at(i), html.at(i + 1));
            width = 2;
        }
        const QString piece = html.mid(i, width);
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF) || TextFile::encodeAs(piece, encoding))
            escaped += piece;
        else
            escaped += QStringLiteral("&#%1;").arg(quint32(code));
        i += width - 1;
    }
    return TextFile::encodeAs(escaped, encoding).value_or(escaped.toUtf8());
}

} // namespace platform::PageText
