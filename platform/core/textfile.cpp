#include "platform/core/textfile.h"

#include "platform/core/charsets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <QHash>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A decoder that hands a leading U+FEFF over as a character: the mark of a file
// has been taken off before the decoder sees the bytes.
QString decodeKeepingMark(QStringDecoder::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// The length of the UTF-8 sequence at `i` as the standard has it (no overlong
// form, no surrogate, nothing above U+10FFFF, nothing cut short); 0 for a byte
// that starts no such sequence.
int utf8SequenceLength(const unsigned char* p, qsizetype n, qsizetype i)
{
    const unsigned char c = p[i];
    if (c < 0x80)
        return 1;
    int extra = 0;
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (n - i <= extra || p[i + 1] < lo || p[i + 1] > hi)
        return 0;
    for (int k = 2; k <= extra; ++k)
        if (p[i + k] < 0x80 || p[i + k] > 0xBF)
            return 0;
    return extra + 1;
}

// UTF-8 bytes as text, each byte that starts no sequence shown as U+FFFD; true
// in `stray` when there was such a byte.
QString decodeMarkingStrays(QByteArrayView bytes, bool* stray)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    qsizetype run = 0;
    qsizetype i = 0;
    while (i < n) {
        const int length = utf8SequenceLength(p, n, i);
        if (length > 0) {
            i += length;
            continue;
        }
        out += decodeKeepingMark(QStringDecoder::Utf8, bytes.sliced(run, i - run));
        out += QChar(QChar::ReplacementCharacter);
        *stray = true;
        run = ++i;
    }
    out += decodeKeepingMark(QStringDecoder::Utf8, bytes.sliced(run));
    return out;
}

// UTF-8 but for a few stray bytes: more well-formed characters beyond ASCII than
// bytes that fit none. Text of a single-byte code page seldom holds a well-formed
// sequence at all, binary data far more strays than sequences.
bool isMostlyUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype sequences = 0;
    qsizetype strays = 0;
    for (qsizetype i = 0; i < n;) {
        const int length = utf8SequenceLength(p, n, i);
        if (length == 0) {
            ++strays;
            ++i;
        } else {
            sequences += length > 1;
            i += length;
        }
    }
    return sequences > strays;
}

QString describe(const QFileDevice& file, const QString& path, const char* action)
{
    return QStringLiteral("%1 \"%2\": %3").arg(QString::fromLatin1(action), QDir::toNativeSeparators(path),
                                               file.errorString());
}

// The file's bytes; empty optional with `error` when it cannot be read or holds
// more than `maxBytes`.
QString notRegular(const QString& path)
{
    return QStringLiteral("Cannot open \"%1\": it is not a regular file (a folder, a device, a pipe or a socket).")
        .arg(QDir::toNativeSeparators(path));
}

std::optional<QByteArray> readAtMost(const QString& path, QString* error, qint64 maxBytes)
{
    if (!isRegularFile(path, error))
        return std::nullopt;
    // Opened without waiting, and looked at again once open, so that a pipe put
    // in the file's place meanwhile is refused rather than waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("Cannot open \"%1\": %2")
                         .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = notRegular(path);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = describe(file, path, "Cannot open");
        return std::nullopt;
    }
    const auto tooLarge = [&](qint64 size) {
        if (error)
            *error = QStringLiteral("The file \"%1\" is too large to read (%2 bytes; the limit is %3 bytes).")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(size)
                         .arg(maxBytes);
        return std::nullopt;
    };
    // The size is asked first, and no more than the limit is read, so a huge or
    // endless file (a sparse file, a device) is refused without being read.
    if (file.size() > maxBytes)
        return tooLarge(file.size());
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = describe(file, path, "Cannot read");
        return std::nullopt;
    }
    if (bytes.size() > maxBytes)
        return tooLarge(bytes.size());
    return bytes;
}

} // namespace

bool isRegularFile(const QString& path, QString* error)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (error)
            *error = QStringLiteral("Cannot open \"%1\": %2")
                         .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = notRegular(path);
        return false;
    }
    return true;
}

bool isStrictUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const int length = utf8SequenceLength(p, n, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

QString fromUtf8(QByteArrayView bytes)
{
    return decodeKeepingMark(QStringDecoder::Utf8, bytes);
}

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
        return fromUtf8(QByteArrayView(bytes).sliced(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = TextEncoding::Utf16Le;
        return decodeKeepingMark(QStringDecoder::Utf16LE, QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        encoding = TextEncoding::Utf16Be;
        return decodeKeepingMark(QStringDecoder::Utf16BE, QByteArrayView(bytes).sliced(2));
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
    const std::optional<QByteArray> bytes = readAtMost(path, error, maxBytes);
    if (!bytes)
        return false;
    text = decode(*bytes, encoding);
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

namespace {

constexpr const char* kNotRegularReason = "it is not a regular file (a folder, a device, a pipe or a socket)";

QString systemReason(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Overwrites the file itself: its folder takes no new file. The bytes go over the
// old ones before the file is cut to their length, so a shorter text needs no
// new space, and they are on the disk before the save reports success.
bool writeInPlace(const QString& path, const QByteArray& bytes, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Not waiting on a pipe put in the file's place since it was looked at.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(systemReason(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QString::fromLatin1(kNotRegularReason));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    qsizetype done = 0;
    int failure = 0;
    while (done < bytes.size() && failure == 0) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            failure = errno;
    }
    if (failure == 0 && ::ftruncate(fd, off_t(bytes.size())) != 0)
        failure = errno;
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    return failure == 0 || fail(systemReason(failure));
}

} // namespace

bool saveBytes(const QString& path, const QByteArray& bytes, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    // Renaming over a pipe or a device node would replace it (a system device,
    // for an administrator), and writing into one would wait or go nowhere.
    if (exists && !S_ISREG(st.st_mode))
        return fail(QString::fromLatin1(kNotRegularReason));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString why = file.errorString();
        // No temporary file can be made beside a file whose folder the user may
        // not write in; the file itself may still be writable.
        const QByteArray folder = QFile::encodeName(QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath());
        if (exists && ::access(folder.constData(), W_OK) != 0 && ::access(native.constData(), W_OK) == 0)
            return writeInPlace(path, bytes, reason);
        return fail(why);
    }
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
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
    QString reason;
    if (saveBytes(path, bytes, &reason))
        return true;
    if (error)
        *error = QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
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

namespace platform {
namespace {

constexpr qsizetype kMaxDiffSteps = 1024;

QString endText(int end)
{
    switch (end) {
    case 1: return QStringLiteral("\n");
    case 2: return QStringLiteral("\r");
    case 3: return QStringLiteral("\r\n");
    case 4: return QString(QChar::LineSeparator);
    case 5: return QString(QChar::ParagraphSeparator);
    default: return QString();
    }
}

// How many characters the line end at `at` takes: 2 for CR LF, 0 at the end.
qsizetype endWidth(const QString& text, qsizetype at)
{
    if (at >= text.size())
        return 0;
    return text.at(at) == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n' ? 2 : 1;
}

} // namespace

TextFileRecord::End TextFileRecord::endOf(const QString& end)
{
    if (end == QLatin1String("\n"))
        return End::Lf;
    if (end == QLatin1String("\r"))
        return End::Cr;
    return End::CrLf;
}

TextFileRecord::TextFileRecord(LineBreaks breaks, const QString& newLineEnd) : breaks_(breaks)
{
    fallbackEnd_ = endText(int(endOf(newLineEnd)));
    lines_ = split(QStringView(), &text_);
}

TextFileRecord TextFileRecord::fromBytes(const QByteArray& bytes, LineBreaks breaks, const QString& newLineEnd,
                                         Charsets::Declares kind)
{
    TextFileRecord record(breaks, newLineEnd);
    record.declares_ = kind;
    QString decoded;
    const auto asWindows1252 = [&](const QByteArray& body) {
        record.codec_ = Codec::Windows1252;
        record.trailing_.clear();
        decoded = TextFile::fromWindows1252(body);
    };
    const bool utf16Le = bytes.startsWith("\xFF\xFE");
    record.unreadable_ = Charsets::unreadableCharset(bytes, kind);
    if (std::optional<QByteArray> charset = Charsets::charsetOf(bytes, kind)) {
        record.codec_ = Codec::Declared;
        record.charset_ = std::move(*charset);
        decoded = record.decodeDeclared(bytes);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        record.mark_ = bytes.left(3);
        const QByteArray body = bytes.mid(3);
        if (TextFile::isValidUtf8(body))
            decoded = TextFile::fromUtf8(body);
        else if (TextFile::isMostlyUtf8(body))
            decoded = record.decodeKeepingStrays(body);
        else
            asWindows1252(body);
    } else if (utf16Le || bytes.startsWith("\xFE\xFF")) {
        record.mark_ = bytes.left(2);
        record.codec_ = utf16Le ? Codec::Utf16Le : Codec::Utf16Be;
        const QByteArray body = bytes.mid(2);
        // A last byte without its pair is no character: it is kept aside and
        // written back after the text.
        const qsizetype even = body.size() & ~qsizetype(1);
        record.trailing_ = body.mid(even);
        decoded = TextFile::decodeKeepingMark(utf16Le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                                              QByteArrayView(body).first(even));
        if (record.encodeBody(decoded) != std::optional<QByteArray>(body.left(even)))
            asWindows1252(body);
    } else if (TextFile::isValidUtf8(bytes)) {
        decoded = QString::fromUtf8(bytes);
    } else if (TextFile::isMostlyUtf8(bytes)) {
        decoded = record.decodeKeepingStrays(bytes);
    } else {
        asWindows1252(bytes);
    }
    record.lines_ = record.split(decoded, &record.text_);
    record.dominant_ = dominantOf(record.lines_);
    return record;
}

QString TextFileRecord::decodeKeepingStrays(QByteArrayView body)
{
    // Line by line, as `split` will cut the text: a line that holds a stray byte
    // keeps its bytes as read, to be written back while the line is unchanged.
    // Line ends are ASCII (or well-formed separators), never part of a stray.
    const bool unicode = breaks_ == LineBreaks::CrLfAndUnicodeSeparators;
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const qsizetype n = body.size();
    QString out;
    out.reserve(n);
    strayLines_.clear();
    qsizetype line = 0;
    qsizetype start = 0;
    const auto addLine = [&](qsizetype end) {
        const QByteArrayView content = body.sliced(start, end - start);
        bool stray = false;
        out += TextFile::decodeMarkingStrays(content, &stray);
        if (stray)
            strayLines_.emplace(line, content.toByteArray());
    };
    for (qsizetype i = 0; i < n;) {
        qsizetype width = 0;
        if (p[i] == '\n')
            width = 1;
        else if (p[i] == '\r')
            width = i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
        else if (unicode && p[i] == 0xE2 && i + 2 < n && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9))
            width = 3;
        if (width == 0) {
            ++i;
            continue;
        }
        addLine(i);
        out += TextFile::fromUtf8(body.sliced(i, width));
        ++line;
        i += width;
        start = i;
    }
    addLine(n);
    return out;
}

QString TextFileRecord::decodeDeclared(QByteArrayView body)
{
    strayLines_.clear();
    if (std::optional<QString> whole = Charsets::decode(body, charset_))
        return *whole;
    // Line by line, as `split` will cut the text: a line whose bytes its text would not
    // give back (a byte that is no character of the charset, a character with two
    // spellings) keeps its bytes as read, to be written back while it is unchanged.
    // Line ends are ASCII in every charset read this way, never part of a character.
    const bool unicode = breaks_ == LineBreaks::CrLfAndUnicodeSeparators;
    QString out;
    out.reserve(body.size());
    qsizetype line = 0;
    qsizetype start = 0;
    const auto addLine = [&](qsizetype end) {
        const QByteArrayView content = body.sliced(start, end - start);
        const std::optional<QString> exact = Charsets::decode(content, charset_);
        const QString text = exact ? *exact : Charsets::decodeAnyway(content, charset_);
        // A rich-text view's separators end lines of their own too.
        const qsizetype separators =
            unicode ? text.count(QChar::LineSeparator) + text.count(QChar::ParagraphSeparator) : 0;
        if (!exact && separators == 0)
            strayLines_.emplace(line, content.toByteArray());
        out += text;
        line += separators;
    };
    const qsizetype n = body.size();
    for (qsizetype i = 0; i < n;) {
        const char c = body.at(i);
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        addLine(i);
        const qsizetype width = c == '\r' && i + 1 < n && body.at(i + 1) == '\n' ? 2 : 1;
        out += QString::fromLatin1(body.sliced(i, width));
        ++line;
        i += width;
        start = i;
    }
    addLine(n);
    return out;
}

std::optional<TextFileRecord> TextFileRecord::read(const QString& path, QString* error, qint64 maxBytes,
                                                   LineBreaks breaks, const QString& newLineEnd)
{
    const std::optional<QByteArray> bytes = TextFile::readAtMost(path, error, maxBytes);
    if (!bytes)
        return std::nullopt;
    return fromBytes(*bytes, breaks, newLineEnd, Charsets::declarationKindOf(path));
}

TextEncoding TextFileRecord::encoding() const
{
    switch (codec_) {
    case Codec::Utf8: return mark_.isEmpty() ? TextEncoding::Utf8 : TextEncoding::Utf8Bom;
    case Codec::Utf16Le: return TextEncoding::Utf16Le;
    case Codec::Utf16Be: return TextEncoding::Utf16Be;
    case Codec::Windows1252:
    case Codec::Declared: return TextEncoding::Windows1252;
    }
    return TextEncoding::Utf8;
}

QString TextFileRecord::dominantLineEnd() const
{
    return dominant_ == End::None ? fallbackEnd_ : endText(int(dominant_));
}

QString TextFileRecord::lineEnd(qsizetype index) const
{
    return index >= 0 && index < lineCount() ? endText(int(lines_[size_t(index)].end)) : QString();
}

bool TextFileRecord::canHold(const QString& text) const
{
    // An unchanged line kept as its own bytes needs no character of the encoding.
    return encodeBody(text).has_value() || (!strayLines_.empty() && bytesFor(text).has_value());
}

void TextFileRecord::setEncoding(TextEncoding encoding)
{
    const Codec before = codec_;
    trailing_.clear();
    mark_.clear();
    charset_.clear();
    switch (encoding) {
    case TextEncoding::Utf8: codec_ = Codec::Utf8; break;
    case TextEncoding::Utf8Bom: codec_ = Codec::Utf8; mark_ = QByteArray("\xEF\xBB\xBF"); break;
    case TextEncoding::Utf16Le: codec_ = Codec::Utf16Le; mark_ = QByteArray("\xFF\xFE"); break;
    case TextEncoding::Utf16Be: codec_ = Codec::Utf16Be; mark_ = QByteArray("\xFE\xFF"); break;
    case TextEncoding::Windows1252: codec_ = Codec::Windows1252; break;
    }
    // The stray bytes kept aside belong to UTF-8 text: in another encoding they
    // would be other characters.
    if (codec_ != before)
        strayLines_.clear();
}

void TextFileRecord::setCharset(const QByteArray& name)
{
    if (name == "utf-8" || name == "windows-1252") {
        setEncoding(name == "utf-8" ? TextEncoding::Utf8 : TextEncoding::Windows1252);
        return;
    }
    if (codec_ == Codec::Declared && charset_ == name)
        return;
    setEncoding(TextEncoding::Windows1252);
    codec_ = Codec::Declared;
    charset_ = name;
}

void TextFileRecord::followDeclaration(const QString& text)
{
    if (!mark_.isEmpty())
        return;
    const std::optional<QByteArray> now = Charsets::declaredIn(text, declares_);
    if (now && now != Charsets::declaredIn(text_, declares_))
        setCharset(*now);
}

std::optional<QByteArray> TextFileRecord::encodeBody(const QString& text) const
{
    switch (codec_) {
    case Codec::Utf8: return text.toUtf8();
    case Codec::Utf16Le:
    case Codec::Utf16Be: {
        QStringEncoder encoder(codec_ == Codec::Utf16Le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::Stateless);
        return QByteArray(encoder.encode(text));
    }
    case Codec::Windows1252: return TextFile::toWindows1252(text);
    case Codec::Declared: return Charsets::encode(text, charset_);
    }
    return std::nullopt;
}

std::vector<TextFileRecord::Line> TextFileRecord::split(QStringView text, QString* lf) const
{
    const bool unicode = breaks_ == LineBreaks::CrLfAndUnicodeSeparators;
    std::vector<Line> lines;
    if (lf) {
        lf->clear();
        lf->reserve(text.size());
    }
    qsizetype start = 0;
    const qsizetype n = text.size();
    const QChar* data = text.data();
    const auto addLine = [&](qsizetype end, End kind) {
        const QStringView content = text.mid(start, end - start);
        lines.push_back({qHash(content), content.size(), kind});
        if (lf) {
            lf->append(content);
            if (kind != End::None)
                lf->append(QLatin1Char('\n'));
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c > u'\r' && (!unicode || (c != 0x2028 && c != 0x2029)))
            continue;
        End kind = End::None;
        qsizetype width = 1;
        if (c == u'\n') {
            kind = End::Lf;
        } else if (c == u'\r') {
            kind = End::Cr;
            if (i + 1 < n && data[i + 1] == u'\n') {
                kind = End::CrLf;
                width = 2;
            }
        } else if (c == 0x2028) {
            kind = End::LineSeparator;
        } else if (c == 0x2029) {
            kind = End::ParagraphSeparator;
        } else {
            continue;
        }
        addLine(i, kind);
        i += width - 1;
        start = i + 1;
    }
    addLine(n, End::None);
    return lines;
}

TextFileRecord::End TextFileRecord::dominantOf(const std::vector<Line>& lines)
{
    // The separators of a rich-text view are no end that a new line should get.
    std::array<qsizetype, 6> count{};
    End dominant = End::None;
    for (const Line& line : lines) {
        if (line.end != End::Lf && line.end != End::Cr && line.end != End::CrLf)
            continue;
        // Of ends used equally often, the one used first wins.
        if (++count[size_t(line.end)] > count[size_t(dominant)])
            dominant = line.end;
    }
    return dominant;
}

namespace {

// A line's identity for matching: its content's hash and length.
struct LineKey {
    size_t hash;
    qsizetype length;
    friend bool operator==(const LineKey&, const LineKey&) = default;
};
struct LineKeyHash {
    size_t operator()(const LineKey& key) const noexcept { return key.hash ^ (size_t(key.length) * 0x9E3779B97F4A7C15ull); }
};

// The longest run of `pairs` (ordered by their second index) whose first indexes rise too.
std::vector<std::pair<qsizetype, qsizetype>> longestRising(const std::vector<std::pair<qsizetype, qsizetype>>& pairs)
{
    std::vector<size_t> tops;          // index into pairs of the smallest end of each length
    std::vector<qsizetype> previous(pairs.size(), -1);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto at = std::lower_bound(tops.begin(), tops.end(), pairs[i].first,
                                         [&](size_t top, qsizetype first) { return pairs[top].first < first; });
        if (at != tops.begin())
            previous[i] = qsizetype(*(at - 1));
        if (at == tops.end())
            tops.push_back(i);
        else
            *at = i;
    }
    std::vector<std::pair<qsizetype, qsizetype>> run;
    for (qsizetype i = tops.empty() ? -1 : qsizetype(tops.back()); i >= 0; i = previous[size_t(i)])
        run.push_back(pairs[size_t(i)]);
    std::reverse(run.begin(), run.end());
    return run;
}

// Appends the pairs of lines found unchanged between was[oldFrom, oldFrom + n) and
// now[newFrom, newFrom + m), in order: the shortest edit script, bounded so that a
// stretch rewritten throughout costs no more than a bounded search (and then no
// line of it is taken as unchanged).
template<typename Lines>
void shortestScript(const Lines& was, const Lines& now, qsizetype oldFrom, qsizetype n, qsizetype newFrom,
                    qsizetype m, std::vector<std::pair<qsizetype, qsizetype>>& same)
{
    const auto a = [&](qsizetype i) -> const auto& { return was[size_t(oldFrom + i)]; };
    const auto b = [&](qsizetype j) -> const auto& { return now[size_t(newFrom + j)]; };
    const qsizetype limit = std::min(n + m, kMaxDiffSteps);
    const qsizetype offset = limit + 1;
    std::vector<qsizetype> v(size_t(2 * limit + 3), 0);
    std::vector<std::vector<qsizetype>> trace;
    bool found = false;
    for (qsizetype d = 0; d <= limit && !found; ++d) {
        // What the furthest reaches were before this step, for k in -d-1 .. d+1.
        trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)])
                              ? v[size_t(offset + k + 1)]
                              : v[size_t(offset + k - 1)] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && a(x) == b(y)) {
                ++x;
                ++y;
            }
            v[size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                found = true;
                break;
            }
        }
    }
    if (!found)
        return;
    std::vector<std::pair<qsizetype, qsizetype>> found_;
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = qsizetype(trace.size()) - 1; d >= 0; --d) {
        const std::vector<qsizetype>& before = trace[size_t(d)];
        const auto at = [&](qsizetype k) { return before[size_t(k + d + 1)]; };
        const qsizetype k = x - y;
        const qsizetype prevK = k == -d || (k != d && at(k - 1) < at(k + 1)) ? k + 1 : k - 1;
        const qsizetype prevX = at(prevK);
        const qsizetype prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
            found_.emplace_back(oldFrom + x, newFrom + y);
        }
        if (d > 0) {
            x = prevX;
            y = prevY;
        }
    }
    same.insert(same.end(), found_.rbegin(), found_.rend());
}

} // namespace

std::vector<qsizetype> TextFileRecord::match(const std::vector<Line>& now, bool endsKept) const
{
    const std::vector<Line>& was = lines_;
    std::vector<qsizetype> source(now.size(), -1);
    std::vector<std::pair<qsizetype, qsizetype>> same;

    // Stretches still to match, taken in order so that `same` comes out in order.
    struct Stretch {
        qsizetype oldFrom, oldTo, newFrom, newTo;
        int depth = 0;
    };
    // Each round of anchoring works through its stretches once; a text that would
    // need many rounds is finished by the bounded search instead.
    constexpr int kMaxRounds = 32;
    std::vector<Stretch> todo{{0, qsizetype(was.size()), 0, qsizetype(now.size())}};
    std::unordered_map<LineKey, std::pair<qsizetype, qsizetype>, LineKeyHash> counts; // (count, where) per side
    while (!todo.empty()) {
        Stretch s = todo.back();
        todo.pop_back();
        if (s.oldFrom < 0) {
            // A marker: an anchor pair to emit once the stretch before it is done.
            same.emplace_back(s.oldTo, s.newTo);
            continue;
        }
        while (s.oldFrom < s.oldTo && s.newFrom < s.newTo && was[size_t(s.oldFrom)] == now[size_t(s.newFrom)])
            same.emplace_back(s.oldFrom++, s.newFrom++);
        qsizetype tail = 0;
        while (tail < s.oldTo - s.oldFrom && tail < s.newTo - s.newFrom
               && was[size_t(s.oldTo - 1 - tail)] == now[size_t(s.newTo - 1 - tail)])
            ++tail;
        s.oldTo -= tail;
        s.newTo -= tail;
        // The tail is emitted after the middle: pushed first, popped last.
        for (qsizetype t = tail - 1; t >= 0; --t)
            todo.push_back({-1, s.oldTo + t, -1, s.newTo + t});
        const qsizetype n = s.oldTo - s.oldFrom;
        const qsizetype m = s.newTo - s.newFrom;
        if (n == 0 || m == 0)
            continue;

        // Lines that occur once on each side.
        counts.clear();
        for (qsizetype i = s.oldFrom; i < s.oldTo; ++i) {
            auto& entry = counts[{was[size_t(i)].hash, was[size_t(i)].length}];
            entry.first += 1;
            entry.second = i;
        }
        std::unordered_map<LineKey, qsizetype, LineKeyHash> newCounts;
        for (qsizetype j = s.newFrom; j < s.newTo; ++j)
            ++newCounts[{now[size_t(j)].hash, now[size_t(j)].length}];
        std::vector<std::pair<qsizetype, qsizetype>> unique;
        for (qsizetype j = s.newFrom; j < s.newTo; ++j) {
            const LineKey key{now[size_t(j)].hash, now[size_t(j)].length};
            const auto old = counts.find(key);
            if (old != counts.end() && old->second.first == 1 && newCounts[key] == 1)
                unique.emplace_back(old->second.second, j);
        }
        const std::vector<std::pair<qsizetype, qsizetype>> anchors =
            s.depth < kMaxRounds ? longestRising(unique) : std::vector<std::pair<qsizetype, qsizetype>>();
        if (!anchors.empty()) {
            // Taken in order: the stretch before each anchor, then the anchor.
            qsizetype oldTo = s.oldTo;
            qsizetype newTo = s.newTo;
            for (auto it = anchors.rbegin(); it != anchors.rend(); ++it) {
                todo.push_back({it->first + 1, oldTo, it->second + 1, newTo, s.depth + 1});
                todo.push_back({-1, it->first, -1, it->second});
                oldTo = it->first;
                newTo = it->second;
            }
            todo.push_back({s.oldFrom, oldTo, s.newFrom, newTo, s.depth + 1});
            continue;
        }
        shortestScript(was, now, s.oldFrom, n, s.newFrom, m, same);
    }

    // Between unchanged lines, removed and added lines pair up: such a line was edited
    // and keeps its end; the added lines left over are new. A line's end stays where an
    // editor leaves it as the text around it changes (Enter typed inside a line puts the
    // new end before the line's own; joining two lines keeps the second one's), so the
    // lines pair up from the end of each stretch. Where the text still carries the ends
    // its editor kept, a removed line pairs with the added line that still has its end,
    // as long as more lines are left on that side than on the other.
    const auto pairUp = [&](qsizetype fromOld, qsizetype toOld, qsizetype fromNew, qsizetype toNew) {
        qsizetype i = toOld;
        qsizetype j = toNew;
        while (i > fromOld && j > fromNew) {
            const qsizetype oldLeft = i - fromOld;
            const qsizetype newLeft = j - fromNew;
            if (!endsKept || oldLeft == newLeft || was[size_t(i - 1)].end == now[size_t(j - 1)].end) {
                source[size_t(j - 1)] = i - 1;
                --i;
                --j;
            } else if (oldLeft > newLeft) {
                --i; // a removed line
            } else {
                --j; // a new line
            }
        }
    };
    qsizetype i = 0;
    qsizetype j = 0;
    same.emplace_back(qsizetype(was.size()), qsizetype(now.size()));
    for (const auto& [si, sj] : same) {
        pairUp(i, si, j, sj);
        if (si < qsizetype(was.size()))
            source[size_t(sj)] = si;
        i = si + 1;
        j = sj + 1;
    }
    return source;
}

TextFileRecord::Written TextFileRecord::plan(const QString& text) const
{
    Written out;
    out.lines = split(text, nullptr);
    // A text handed back with every end made LF says nothing about its lines' ends.
    const std::vector<qsizetype> source = match(out.lines, text.contains(QLatin1Char('\r')));
    const End dominantKind = dominant_ == End::None ? endOf(fallbackEnd_) : dominant_;
    out.body.reserve(text.size() + qsizetype(out.lines.size()));
    qsizetype start = 0;
    for (size_t j = 0; j < out.lines.size(); ++j) {
        Line& line = out.lines[j];
        // Where the line ended in the text given; its content runs up to there.
        out.body.append(QStringView(text).mid(start, line.length));
        start += line.length + endWidth(text, start + line.length);
        if (j + 1 == out.lines.size()) {
            line.end = End::None;
            break;
        }
        const qsizetype from = source[j];
        line.end = from >= 0 && lines_[size_t(from)].end != End::None ? lines_[size_t(from)].end : dominantKind;
        out.body.append(endText(int(line.end)));
    }
    keepStrays(out, source);
    return out;
}

void TextFileRecord::keepStrays(Written& out, const std::vector<qsizetype>& source) const
{
    if (strayLines_.empty())
        return;
    qsizetype at = 0;
    for (size_t j = 0; j < out.lines.size(); ++j) {
        const Line& line = out.lines[j];
        const qsizetype from = source[j];
        // Unchanged (not merely paired with an edited line): its own bytes go back.
        if (from >= 0 && lines_[size_t(from)] == line) {
            const auto kept = strayLines_.find(from);
            if (kept != strayLines_.end())
                out.raw.push_back({at, line.length, qsizetype(j), kept->second});
        }
        at += line.length + endText(int(line.end)).size();
    }
}

std::optional<QByteArray> TextFileRecord::encodeWritten(const Written& written) const
{
    if (written.raw.empty())
        return encodeBody(written.body);
    QByteArray out;
    qsizetype from = 0;
    for (const RawLine& raw : written.raw) {
        const std::optional<QByteArray> piece = encodeBody(written.body.mid(from, raw.at - from));
        if (!piece)
            return std::nullopt;
        out += *piece;
        out += raw.bytes;
        from = raw.at + raw.length;
    }
    const std::optional<QByteArray> rest = encodeBody(written.body.mid(from));
    if (!rest)
        return std::nullopt;
    return out + *rest;
}

std::optional<QByteArray> TextFileRecord::bytesFor(const QString& text) const
{
    const std::optional<QByteArray> body = encodeWritten(plan(text));
    if (!body)
        return std::nullopt;
    return mark_ + *body + trailing_;
}

bool TextFileRecord::write(const QString& path, const QString& text, QString* error)
{
    const Written written = plan(text);
    const std::optional<QByteArray> body = encodeWritten(written);
    if (!body) {
        if (error)
            *error = QStringLiteral("The text holds characters that the file's encoding cannot hold.");
        return false;
    }
    if (!TextFile::writeBytes(path, mark_ + *body + trailing_, error))
        return false;
    lines_ = split(written.body, &text_);
    dominant_ = dominantOf(lines_);
    strayLines_.clear();
    for (const RawLine& raw : written.raw)
        strayLines_.emplace(raw.line, raw.bytes);
    return true;
}

} // namespace platform
