/*
 * Builds the header and body text of a mail message. The header functions first strip control
 * characters with headerSafe, then choose between plain and encoded form, so the line breaks in
 * their values are the folds added here. For bodies, crlfText has to run before fitsMailLines,
 * which splits at CR LF alone, and partBoundary needs the finished content. No state is shared
 * between calls.
 */
#include "mail/mimetext.h"

#include <QList>
#include <QStringList>

namespace MimeText {
namespace {

constexpr int kFoldWidth = 78;
// Counted without the closing CR LF; in textHeader the header's name counts too.
constexpr int kLineLimit = 998;
// UTF-8 bytes per encoded word: 52 base64 characters plus "=?UTF-8?B?" and "?="
// keep a folded line within 78 characters even after "Subject: ".
constexpr int kWordBytes = 39;
// Characters of one continued parameter section's value.
constexpr int kSectionChars = 56;

// A literal "=?" has to be encoded as well, or a mail reader could take it for the start of an
// encoded word.
bool needsEncoding(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7E)
            return true;
    return text.contains(QLatin1String("=?"));
}

// `text` as UTF-8 encoded words separated by a fold (CR LF and a blank); a
// character is never split between two words.
QByteArray encodedWords(const QString& text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty())
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
        chunk.clear();
    };
    for (int i = 0; i < text.size();) {
        // A surrogate pair is converted as one, since half a pair has no UTF-8 form of its own.
        const int length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        // Twenty characters of 3 bytes give a word of 13 (39 bytes) and one of 7.
        if (chunk.size() + bytes.size() > kWordBytes)
            flush();
        chunk += bytes;
        i += length;
    }
    flush();
    return words.join("\r\n ");
}

// Splits at the commas that lie outside quotes and angle brackets.
QStringList splitAddresses(const QString& list)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    bool angled = false;
    for (int i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        // An escaped character is taken along with its backslash, so \" does not end the quoted
        // name and a comma after it does not split.
        if (c == QLatin1Char('\\') && quoted && i + 1 < list.size()) {
            current += c;
            current += list.at(++i);
            continue;
        }
        if (c == QLatin1Char('"') && !angled)
            quoted = !quoted;
        else if (c == QLatin1Char('<') && !quoted)
            angled = true;
        else if (c == QLatin1Char('>') && !quoted)
            angled = false;
        if (c == QLatin1Char(',') && !quoted && !angled) {
            parts.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current.trimmed());
    // Empty entries go, so "a,,b" gives two addresses.
    parts.removeAll(QString());
    return parts;
}

QByteArray oneAddress(const QString& address)
{
    // Position 0 or -1 means there is no display name before the bracket, so nothing needs
    // encoding.
    const int open = address.lastIndexOf(QLatin1Char('<'));
    if (open <= 0 || !address.endsWith(QLatin1Char('>')))
        return address.toUtf8();
    QString phrase = address.left(open).trimmed();
    if (!needsEncoding(phrase))
        return address.toUtf8();
    // The quotes and escapes are only header syntax; the encoded word must carry the bare name.
    if (phrase.size() >= 2 && phrase.startsWith(QLatin1Char('"')) && phrase.endsWith(QLatin1Char('"'))) {
        phrase = phrase.mid(1, phrase.size() - 2);
        phrase.replace(QLatin1String("\\\""), QLatin1String("\""));
        phrase.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    }
    return encodedWords(phrase) + ' ' + address.mid(open).toUtf8();
}

bool isAttributeChar(char c)
{
    // RFC 2231 attribute-char: printable ASCII but specials, blank, "*", "'" and "%".
    if (c <= 0x20 || c >= 0x7F)
        return false;
    return !QByteArrayView("()<>@,;:\\\"/[]?=*'%").contains(c);
}

} // namespace

QString headerSafe(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        const bool control = (u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029;
        if (!control)
            out += c;
    }
    return out;
}

QByteArray textHeader(const QByteArray& name, const QString& value)
{
    const QString safe = headerSafe(value);
    const QByteArray head = name + ": ";
    // Past needsEncoding every character is at most 0x7E, so the character count is the byte
    // count. "Subject: " leaves room for 989.
    if (!needsEncoding(safe) && head.size() + safe.size() <= kLineLimit)
        return head + safe.toLatin1();
    return head + encodedWords(safe);
}

QByteArray addressHeader(const QByteArray& name, const QString& value)
{
    QByteArray out = name + ": ";
    int lineLength = out.size();
    const QStringList addresses = splitAddresses(headerSafe(value));
    for (int i = 0; i < addresses.size(); ++i) {
        const QByteArray address = oneAddress(addresses.at(i));
        if (i > 0) {
            out += ',';
            // An encoded name brings its own folds, so only its first line has to fit on the
            // current one.
            const int firstLine = address.indexOf("\r\n");
            const int width = firstLine < 0 ? address.size() : firstLine;
            // The 2 stands for the comma and the blank: at length 50, an address of 26 stays on
            // the line (78) and one of 27 moves to the next.
            if (lineLength + 2 + width > kFoldWidth) {
                out += "\r\n ";
                lineLength = 1;
            } else {
                out += ' ';
                lineLength += 2;
            }
        }
        out += address;
        // The next address continues the line after the last fold, wherever that fold came from.
        const int lastBreak = out.lastIndexOf("\r\n");
        lineLength = lastBreak < 0 ? out.size() : out.size() - lastBreak - 2;
    }
    return out;
}

QByteArray parameterLines(const QByteArray& name, const QString& value)
{
    const QString safe = headerSafe(value);
    bool plain = safe.size() <= kSectionChars;
    // A tab, which headerSafe keeps, also leads to the percent form.
    for (const QChar c : safe)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (plain) {
        QByteArray quoted = safe.toLatin1();
        // Backslashes go first; otherwise those added before quotes would be doubled.
        quoted.replace('\\', "\\\\");
        quoted.replace('"', "\\\"");
        return "\t" + name + "=\"" + quoted + "\"";
    }
    // Percent form, cut only between whole escapes.
    QList<QByteArray> pieces;
    // Works byte by byte, so a two-byte character such as U+00E9 becomes the two escapes %C3%A9.
    for (const char c : safe.toUtf8()) {
        if (isAttributeChar(c))
            pieces.append(QByteArray(1, c));
        else
            pieces.append('%' + QByteArray(1, c).toHex().toUpper());
    }
    QList<QByteArray> sections;
    // The charset prefix stands in the first section alone and counts towards its limit, leaving
    // 49 of the 56 characters.
    QByteArray section = "UTF-8''";
    for (const QByteArray& piece : pieces) {
        if (section.size() + piece.size() > kSectionChars) {
            sections.append(section);
            section.clear();
        }
        section += piece;
    }
    sections.append(section);
    QList<QByteArray> lines;
    for (int i = 0; i < sections.size(); ++i)
        lines.append("\t" + name + "*" + QByteArray::number(i) + "*=" + sections.at(i));
    return lines.join(";\r\n");
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Room for the line ends: 100 encoded characters make two lines, 100 + 2 + 2 = 104 bytes.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray crlfText(const QString& text)
{
    QString normal = text;
    // Pairs are reduced before lone CRs; the other way round, one CR LF would become two line
    // ends.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normal.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return normal.toUtf8();
}

bool fitsMailLines(const QByteArray& data)
{
    if (data.contains('\0'))
        return false;
    qsizetype start = 0;
    // Start equals the size after a final CR LF, which leaves an empty last line; the step past
    // the end then stops the loop.
    while (start <= data.size()) {
        qsizetype end = data.indexOf("\r\n", start);
        if (end < 0)
            end = data.size();
        if (end - start > kLineLimit)
            return false;
        start = end + 2;
    }
    return true;
}

bool isAscii(const QByteArray& data)
{
    for (const char c : data)
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
    return true;
}

QByteArray partBoundary(const QByteArray& data)
{
    // Ends because finite data can hold only finitely many of these names. Base64 content has no
    // underscore, so it gets the first one.
    for (int n = 1;; ++n) {
        const QByteArray boundary = "_NextPart_" + QByteArray::number(n).rightJustified(3, '0') + "_";
        if (!data.contains(boundary))
            return boundary;
    }
}

} // namespace MimeText
