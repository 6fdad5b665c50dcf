#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <iterator>

namespace platform::TextFile {
namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the upper half equals Latin-1.
// The five bytes the code page leaves undefined keep their C1 control value,
// so every byte maps to a character and none is lost.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes); // the decoder works only when its result is taken
    return !decoder.hasError();
}

QString describe(const QFileDevice& file, const QString& path, const char* action)
{
    return QStringLiteral("%1 \"%2\": %3").arg(QString::fromLatin1(action), QDir::toNativeSeparators(path),
                                               file.errorString());
}

} // namespace

QString fromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0)
            out += QChar(kHighControls[b - 0x80]);
        else
            out += QChar(b);
    }
    return out;
}

std::optional<QByteArray> toWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        const auto* begin = std::begin(kHighControls);
        const auto* found = std::find(begin, std::end(kHighControls), u);
        if (found == std::end(kHighControls))
            return std::nullopt;
        out += static_cast<char>(0x80 + (found - begin));
    }
    return out;
}

std::optional<QByteArray> encodeAs(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return text.toUtf8();
    case TextEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16Le: {
        QStringEncoder e(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(e.encode(text));
    }
    case TextEncoding::Utf16Be: {
        QStringEncoder e(QStringEncoder::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(e.encode(text));
    }
    case TextEncoding::Windows1252: return toWindows1252(text);
    }
    return std::nullopt;
}

QString decode(const QByteArray& bytes, TextEncoding* detected)
{
    TextEncoding dummy;
    TextEncoding& encoding = detected ? *detected : dummy;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = TextEncoding::Utf8Bom;
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = TextEncoding::Utf16Le;
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        encoding = TextEncoding::Utf16Be;
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(bytes.mid(2));
    }
    if (isValidUtf8(bytes)) {
        encoding = TextEncoding::Utf8;
        return QString::fromUtf8(bytes);
    }
    encoding = TextEncoding::Windows1252;
    return fromWindows1252(bytes);
}

QString decodeKeepingBytes(const QByteArray& bytes, TextEncoding* detected)
{
    TextEncoding found = TextEncoding::Utf8;
    QString text = decode(bytes, &found);
    if (found != TextEncoding::Windows1252 && found != TextEncoding::Utf8 &&
        encodeAs(text, found) != std::optional<QByteArray>(bytes)) {
        found = TextEncoding::Windows1252;
        text = fromWindows1252(bytes);
    }
    if (detected)
        *detected = found;
    return text;
}

QString convertLineEnds(const QString& text, LineEnds ends)
{
    if (ends == LineEnds::AsIs)
        return text;
    const QString eol = ends == LineEnds::CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += eol;
        } else if (c == QLatin1Char('\n')) {
            out += eol;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray encode(const QString& text, LineEnds ends)
{
    return convertLineEnds(text, ends).toUtf8();
}

bool read(const QString& path, QString& text, QString* error, qint64 maxBytes, TextEncoding* encoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = describe(file, path, "Cannot open");
        return false;
    }
    const auto tooLarge = [&](qint64 size) {
        if (error)
            *error = QStringLiteral("The file \"%1\" is too large to read (%2 bytes; the limit is %3 bytes).")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(size)
                         .arg(maxBytes);
        return false;
    };
    // The size is asked first, and no more than the limit is read, so a huge or
    // endless file (a sparse file, a device) is refused without being read.
    if (file.size() > maxBytes)
        return tooLarge(file.size());
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = describe(file, path, "Cannot read");
        return false;
    }
    if (bytes.size() > maxBytes)
        return tooLarge(bytes.size());
    text = decode(bytes, encoding);
    return true;
}

bool readLines(const QString& path, QStringList& lines, QString* error, qint64 maxBytes)
{
    QString text;
    if (!read(path, text, error, maxBytes))
        return false;
    text = convertLineEnds(text, LineEnds::Lf);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    return true;
}

bool writeBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder \"%1\"").arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = describe(file, path, "Cannot write");
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = describe(file, path, "Cannot write");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = describe(file, path, "Cannot save");
        return false;
    }
    return true;
}

bool makeOwnerOnly(const QString& path)
{
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        return true;
    return file.setPermissions(ownerOnly);
}

bool write(const QString& path, const QString& text, LineEnds ends, QString* error)
{
    return writeBytes(path, encode(text, ends), error);
}

bool writeLines(const QString& path, const QStringList& lines, LineEnds ends, QString* error)
{
    const QString eol = ends == LineEnds::Lf ? QStringLiteral("\n") : QStringLiteral("\r\n");
    QString text;
    for (const QString& line : lines)
        text += line + eol;
    return writeBytes(path, text.toUtf8(), error);
}

} // namespace platform::TextFile
