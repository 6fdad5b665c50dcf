#include "platform/core/textfile.h"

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

TextFileRecord TextFileRecord::fromBytes(const QByteArray& bytes, LineBreaks breaks, const QString& newLineEnd)
{
    TextFileRecord record(breaks, newLineEnd);
    QString decoded;
    const auto asWindows1252 = [&](const QByteArray& body) {
        record.codec_ = Codec::Windows1252;
        record.trailing_.clear();
        decoded = TextFile::fromWindows1252(body);
    };
    const bool utf16Le = bytes.startsWith("\xFF\xFE");
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        record.mark_ = bytes.left(3);
        const QByteArray body = bytes.mid(3);
        if (TextFile::isValidUtf8(body))
            decoded = QString::fromUtf8(body);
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
        QStringDecoder decoder(utf16Le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        decoded = decoder.decode(QByteArrayView(body).first(even));
        if (record.encodeBody(decoded) != std::optional<QByteArray>(body.left(even)))
            asWindows1252(body);
    } else if (TextFile::isValidUtf8(bytes)) {
        decoded = QString::fromUtf8(bytes);
    } else {
        asWindows1252(bytes);
    }
    record.lines_ = record.split(decoded, &record.text_);
    record.dominant_ = dominantOf(record.lines_);
    return record;
}

std::optional<TextFileRecord> TextFileRecord::read(const QString& path, QString* error, qint64 maxBytes,
                                                   LineBreaks breaks, const QString& newLineEnd)
{
    const std::optional<QByteArray> bytes = TextFile::readAtMost(path, error, maxBytes);
    if (!bytes)
        return std::nullopt;
    return fromBytes(*bytes, breaks, newLineEnd);
}

TextEncoding TextFileRecord::encoding() const
{
    switch (codec_) {
    case Codec::Utf8: return mark_.isEmpty() ? TextEncoding::Utf8 : TextEncoding::Utf8Bom;
    case Codec::Utf16Le: return TextEncoding::Utf16Le;
    case Codec::Utf16Be: return TextEncoding::Utf16Be;
    case Codec::Windows1252: return TextEncoding::Windows1252;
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
    return encodeBody(text).has_value();
}

void TextFileRecord::setEncoding(TextEncoding encoding)
{
    trailing_.clear();
    mark_.clear();
    switch (encoding) {
    case TextEncoding::Utf8: codec_ = Codec::Utf8; break;
    case TextEncoding::Utf8Bom: codec_ = Codec::Utf8; mark_ = QByteArray("\xEF\xBB\xBF"); break;
    case TextEncoding::Utf16Le: codec_ = Codec::Utf16Le; mark_ = QByteArray("\xFF\xFE"); break;
    case TextEncoding::Utf16Be: codec_ = Codec::Utf16Be; mark_ = QByteArray("\xFE\xFF"); break;
    case TextEncoding::Windows1252: codec_ = Codec::Windows1252; break;
    }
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

std::vector<qsizetype> TextFileRecord::match(const std::vector<Line>& now, bool endsKept) const
{
    const std::vector<Line>& was = lines_;
    std::vector<qsizetype> source(now.size(), -1);
    // Lines alike at both ends are the same lines; only the middle is compared.
    qsizetype head = 0;
    const qsizetype oldCount = qsizetype(was.size());
    const qsizetype newCount = qsizetype(now.size());
    while (head < oldCount && head < newCount && was[size_t(head)] == now[size_t(head)]) {
        source[size_t(head)] = head;
        ++head;
    }
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head
           && was[size_t(oldCount - 1 - tail)] == now[size_t(newCount - 1 - tail)]) {
        source[size_t(newCount - 1 - tail)] = oldCount - 1 - tail;
        ++tail;
    }
    const qsizetype n = oldCount - head - tail;
    const qsizetype m = newCount - head - tail;
    const auto a = [&](qsizetype i) -> const Line& { return was[size_t(head + i)]; };
    const auto b = [&](qsizetype j) -> const Line& { return now[size_t(head + j)]; };

    // Lines of the middle found unchanged (shortest edit script, bounded so that
    // a text rewritten throughout costs no more than a bounded search); pairs of
    // indexes into the middle, in order.
    std::vector<std::pair<qsizetype, qsizetype>> same;
    if (n > 0 && m > 0) {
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
        if (found) {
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
                    same.emplace_back(x, y);
                }
                if (d > 0) {
                    x = prevX;
                    y = prevY;
                }
            }
            std::reverse(same.begin(), same.end());
        }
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
            if (!endsKept || oldLeft == newLeft || a(i - 1).end == b(j - 1).end) {
                source[size_t(head + j - 1)] = head + i - 1;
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
    same.emplace_back(n, m);
    for (const auto& [si, sj] : same) {
        pairUp(i, si, j, sj);
        if (si < n)
            source[size_t(head + sj)] = head + si;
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
    return out;
}

std::optional<QByteArray> TextFileRecord::bytesFor(const QString& text) const
{
    const std::optional<QByteArray> body = encodeBody(plan(text).body);
    if (!body)
        return std::nullopt;
    return mark_ + *body + trailing_;
}

bool TextFileRecord::write(const QString& path, const QString& text, QString* error)
{
    const Written written = plan(text);
    const std::optional<QByteArray> body = encodeBody(written.body);
    if (!body) {
        if (error)
            *error = QStringLiteral("The text holds characters that the file's encoding cannot hold.");
        return false;
    }
    if (!TextFile::writeBytes(path, mark_ + *body + trailing_, error))
        return false;
    lines_ = split(written.body, &text_);
    dominant_ = dominantOf(lines_);
    return true;
}

} // namespace platform
