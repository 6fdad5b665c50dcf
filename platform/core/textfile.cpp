#include "platform/core/textfile.h"

#include "platform/core/bytesdigest.h"
#include "platform/core/charsets.h"
#include "platform/core/fileidentity.h"
#include "platform/core/filewriter.h"
#include "platform/core/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <QHash>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace platform::TextFile {
namespace {

// The file systems whose files the kernel makes up as they are read. CONFIGFS has
// no name in the system's header.
constexpr std::array<unsigned long, 15> kMadeAsReadSystems = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,    DEBUGFS_MAGIC,       TRACEFS_MAGIC,       SECURITYFS_MAGIC,
    SELINUX_MAGIC,    SMACK_MAGIC,    CGROUP_SUPER_MAGIC,  CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,
    PSTOREFS_MAGIC,   EFIVARFS_MAGIC, BINFMTFS_MAGIC,      NSFS_MAGIC,          0x62656570 /* configfs */,
};

bool isMadeAsReadSystem(const struct statfs& system)
{
    return std::find(kMadeAsReadSystems.begin(), kMadeAsReadSystems.end(),
                     static_cast<unsigned long>(system.f_type)) != kMadeAsReadSystems.end();
}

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

} // namespace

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
        if (stray)
            *stray = true;
        run = ++i;
    }
    out += decodeKeepingMark(QStringDecoder::Utf8, bytes.sliced(run));
    return out;
}

namespace {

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

constexpr const char* kNotRegularSentence = "it is not a regular file (a folder, a device, a pipe or a socket).";
constexpr const char* kWaitsSentence =
    "it is a file the system makes up as it is read, and it has nothing to give until something happens; "
    "it was not waited for.";

QString notRegular(const QString& path)
{
    return QStringLiteral("Cannot open \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), QString::fromLatin1(kNotRegularSentence));
}

// The bytes of the open file; empty optional with `error` (naming `path`) when it
// cannot be read or holds more than `maxBytes`.
std::optional<QByteArray> readOpenAtMost(QFile& file, const QString& path, QString* error, qint64 maxBytes)
{
    QByteArray bytes;
    QString reason;
    bool tooLarge = false;
    if (!readOpenFile(file, bytes, &reason, maxBytes, &tooLarge)) {
        if (error)
            *error = tooLarge ? QStringLiteral("The file \"%1\" is too large to read (%2).")
                                    .arg(QDir::toNativeSeparators(path), reason)
                              : QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
        return std::nullopt;
    }
    return bytes;
}

// The file's bytes; empty optional with `error` when it cannot be read or holds
// more than `maxBytes`.
std::optional<QByteArray> readAtMost(const QString& path, QString* error, qint64 maxBytes)
{
    QFile file;
    QString reason;
    if (!openRegularFile(path, file, &reason)) {
        if (error)
            *error = QStringLiteral("Cannot open \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
        return std::nullopt;
    }
    return readOpenAtMost(file, path, error, maxBytes);
}

} // namespace

qint64 shownFileLimit(const QString& mimeName)
{
    if (mimeName.startsWith(QLatin1String("audio/")) || mimeName.startsWith(QLatin1String("video/")))
        return -1;
    return mimeName.startsWith(QLatin1String("image/")) ? kShownPictureLimit : kShownTextLimit;
}

int openRegularDescriptor(const QString& path, int* error, bool followLink)
{
    const auto fail = [error](int number) {
        if (error)
            *error = number;
        return -1;
    };
    // Looked at first, so that no pipe, device or socket is ever opened (opening
    // one has effects of its own: a writer waiting on a pipe is let go, a device
    // may act); then opened without blocking (a pipe with no writer would wait for
    // one) and looked at again: a name swapped for a pipe between the look and the
    // open cannot make the reader wait either.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const int look = followLink ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (!path.isEmpty() && look == 0 && S_ISLNK(st.st_mode))
        return fail(ELOOP);
    if (!path.isEmpty() && look == 0 && !S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? EISDIR : 0);
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
    const int fd = path.isEmpty() ? -1 : ::open(native.constData(), flags);
    if (fd < 0) {
        const int why = path.isEmpty() ? ENOENT : errno;
        // A socket (or a device without its driver) cannot be opened at all: the
        // system's reason ("No such device or address") would not tell the user
        // that the name is simply not a file to read.
        if (why != ENOENT && ::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return fail(S_ISDIR(st.st_mode) ? EISDIR : 0);
        return fail(why);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? EISDIR : 0);
    }
    // A file the kernel makes up as it is read may have nothing to give until
    // something happens (the kernel's log waits for its next line): a read of it
    // would hold the reader, and a window that reads, for ever, closing included.
    // Its reads are left not waiting: it gives what it holds now, or fails at once.
    if (!isMadeAsRead(fd))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool isMadeAsRead(int fd)
{
    struct statfs system {};
    return fd >= 0 && ::fstatfs(fd, &system) == 0 && isMadeAsReadSystem(system);
}

bool isMadeAsRead(const QString& path)
{
    struct statfs system {};
    return !path.isEmpty() && ::statfs(QFile::encodeName(path).constData(), &system) == 0 &&
           isMadeAsReadSystem(system);
}

QString madeAsReadReason()
{
    return QString::fromLatin1(kWaitsSentence);
}

QString readFailure(const QFile& file)
{
    // The system's "temporarily unavailable" tells the user nothing of a file
    // that may never answer.
    return isMadeAsRead(int(file.handle())) ? madeAsReadReason() : file.errorString();
}

bool openRegularFile(const QString& path, QFile& file, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    int error = 0;
    const int fd = openRegularDescriptor(path, &error);
    if (fd < 0) {
        if (error == 0 || error == EISDIR)
            return fail(QString::fromLatin1(kNotRegularSentence));
        return fail(QString::fromLocal8Bit(std::strerror(error)));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

QMimeType typeOf(const QString& path, QMimeDatabase::MatchMode mode)
{
    static const QMimeDatabase types;
    QFile file;
    if (mode == QMimeDatabase::MatchExtension || !openRegularFile(path, file))
        // By the name alone; the database tells a folder, pipe, device or socket
        // by what it is without opening it.
        return types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return mode == QMimeDatabase::MatchContent ? types.mimeTypeForData(&file)
                                               : types.mimeTypeForFileNameAndData(path, &file);
}

bool isRegularFileOrMissing(const QString& path, QString* error)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT && !path.isEmpty())
            return true;
        if (error)
            *error = QStringLiteral("Cannot open \"%1\": %2")
                         .arg(QDir::toNativeSeparators(path),
                              QString::fromLocal8Bit(std::strerror(path.isEmpty() ? ENOENT : errno)));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = notRegular(path);
        return false;
    }
    return true;
}

bool removeRegularFile(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    // The name itself goes by the writer, as every removal of the suite's does.
    return !QFileInfo(path).exists() || bool(FileWriter::removeOwnFile(FileWriter::OwnName(path)));
}

int openRegularDescriptorForWriting(const QString& path, bool truncate, int* error)
{
    const auto fail = [error](int number) {
        if (error)
            *error = number;
        return -1;
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Looked at first, so that no device is ever opened (opening some has effects of
    // their own); then opened without blocking and looked at again, for a name swapped
    // meanwhile. A pipe opened for writing would take bytes until it is full and then
    // stop the writer for good.
    if (path.isEmpty())
        return fail(ENOENT);
    const bool existed = ::stat(native.constData(), &st) == 0;
    if (!existed && errno != ENOENT)
        return fail(errno);
    if (existed && !S_ISREG(st.st_mode))
        return fail(0);
    // A link to no file would make one where it points, out of the user's sight; a
    // hand-over folder that is a link would take the file elsewhere.
    if (!FileWriter::linkToNoFile(path).isEmpty())
        return fail(ENOENT);
    if (!Folders::linkedHandOverFolder(path).isEmpty())
        return fail(ELOOP);
    // Nor a link or a second name of another file put in the hand-over folder, whoever
    // names it: the file another program handed over there is the suite's.
    if (!Folders::handOverNameNotOwn(path).isEmpty())
        return fail(ELOOP);
    // Only what was looked at is opened: a name where nothing stood is made new, never
    // opening a file or following a link another program puts there meanwhile; a file
    // that stood there is opened only as that very file.
    const int kFlags = (existed ? 0 : O_CREAT | O_EXCL) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(native.constData(), O_RDWR | kFlags, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(native.constData(), O_WRONLY | kFlags, 0666);
    if (fd < 0)
        return fail(errno == EISDIR || errno == ENXIO ? 0 : errno);
    const struct stat looked = st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(0);
    }
    if (existed && (st.st_dev != looked.st_dev || st.st_ino != looked.st_ino)) {
        ::close(fd);
        return fail(EEXIST);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A file made just now is empty already. Emptying it all the same is not free: the
    // file system takes an emptied file for one being rewritten in place and, to keep its
    // old contents from being lost half-written, pushes every page out to the disk when
    // it is closed; after a gigabyte downloaded that close took half a second, longer on
    // a busy machine.
    if (truncate && existed && ::ftruncate(fd, 0) != 0) {
        const int why = errno;
        ::close(fd);
        return fail(why);
    }
    return fd;
}

bool openRegularForWriting(const QString& path, QFile& file, bool truncate, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (const QString why = FileWriter::linkToNoFile(path); !why.isEmpty())
        return fail(why);
    if (const QString why = Folders::linkedHandOverFolder(path); !why.isEmpty())
        return fail(why);
    if (const QString why = Folders::handOverNameNotOwn(path); !why.isEmpty())
        return fail(why);
    int error = 0;
    const int fd = openRegularDescriptorForWriting(path, truncate, &error);
    if (fd < 0)
        return fail(error == 0 ? QString::fromLatin1(kNotRegularSentence) : QString::fromLocal8Bit(std::strerror(error)));
    // This reader reads what it wrote: a file it may only write is refused as before.
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR) {
        ::close(fd);
        return fail(QString::fromLocal8Bit(std::strerror(EACCES)));
    }
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

bool readOpenFile(QFile& file, QByteArray& bytes, QString* reason, qint64 maxBytes, bool* tooLarge)
{
    const auto fail = [&](const QString& why, bool large) {
        if (reason)
            *reason = why;
        if (tooLarge)
            *tooLarge = large;
        return false;
    };
    const auto over = [&](qint64 size) {
        return fail(QStringLiteral("%1 bytes; the limit is %2 bytes").arg(size).arg(maxBytes), true);
    };
    // The size is asked first, and no more than the limit is read, so a huge or
    // endless file (a sparse file, a device) is refused without being read.
    const qint64 size = file.size();
    if (size > maxBytes)
        return over(size);
    if (!file.seek(0))
        return fail(file.errorString(), false);
    // A window that reads this file whole is told what it read: the file's status as
    // the reading began and the digest of the bytes as they pass, so that it knows
    // the file by its bytes at any size without reading it a second time.
    struct stat before {};
    const bool told = ::fstat(file.handle(), &before) == 0 && S_ISREG(before.st_mode) && WholeRead::wanted(before);
    std::optional<BytesDigest> digest;
    if (told)
        digest.emplace();
    // Read, not mapped: a mapping of a file another program cuts short faults on
    // the pages past its new end. A file that grew since its size was asked is read
    // on, up to the limit and one byte more, which tells that it is over.
    QByteArray read;
    if (digest) {
        // In pieces, each digested while it is still in the processor's cache: a pass
        // over the whole afterwards would read it all from memory again.
        read.resize(std::min(size, maxBytes) + 1);
        qint64 at = 0;
        while (at < read.size()) {
            const qint64 got = file.read(read.data() + at, std::min<qint64>(read.size() - at, 1 << 20));
            if (got <= 0)
                break;
            digest->add(QByteArrayView(read.constData() + at, got));
            at += got;
        }
        read.truncate(at);
    } else {
        read = file.read(std::min(size, maxBytes) + 1);
    }
    while (file.error() == QFileDevice::NoError && read.size() <= maxBytes) {
        const QByteArray more = file.read(std::min<qint64>(maxBytes + 1 - read.size(), 1 << 20));
        if (more.isEmpty())
            break;
        if (digest)
            digest->add(more);
        read += more;
    }
    if (file.error() != QFileDevice::NoError)
        return fail(readFailure(file), false);
    if (read.size() > maxBytes)
        return over(read.size());
    if (struct stat after {}; told && ::fstat(file.handle(), &after) == 0)
        WholeRead::note(before, after, digest->result());
    bytes = std::move(read);
    return true;
}

bool readBytes(const QString& path, QByteArray& bytes, QString* error, qint64 maxBytes)
{
    std::optional<QByteArray> read = readAtMost(path, error, maxBytes);
    if (!read)
        return false;
    bytes = std::move(*read);
    return true;
}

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
    // Written in place: pages of many megabytes are read so.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *to++ = b >= 0x80 && b < 0xA0 ? QChar(kHighControls[b - 0x80]) : QChar(b);
    }
    return out;
}

std::optional<QByteArray> toWindows1252(const QString& text)
{
    // For each UTF-16 unit, its byte plus one; 0 where there is none.
    static const std::vector<quint16> kBytes = [] {
        std::vector<quint16> table(0x10000, 0);
        for (char16_t u = 0; u < 0x100; ++u)
            if (u < 0x80 || u >= 0xA0)
                table[u] = quint16(u + 1);
        for (size_t k = 0; k < std::size(kHighControls); ++k)
            table[kHighControls[k]] = quint16(0x80 + k + 1);
        return table;
    }();
    QByteArray out(text.size(), Qt::Uninitialized);
    char* to = out.data();
    for (const QChar c : text) {
        const quint16 byte = kBytes[c.unicode()];
        if (byte == 0)
            return std::nullopt;
        *to++ = static_cast<char>(byte - 1);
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

QString lostInUtf8(const QString& reading, const QString& text)
{
    constexpr QChar kMark(QChar::ReplacementCharacter);
    if (!reading.contains(kMark) || !text.contains(kMark))
        return {};
    return QStringLiteral("The file holds bytes that are no characters of the charset it is read in (each shown as "
                          "\u00AB\uFFFD\u00BB); saved as UTF-8 they would be lost. Save it in its own charset, or "
                          "name the charset it is really in.");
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

bool saveBytes(const FileWriter::UsersName& path, const QByteArray& bytes, QString* reason)
{
    const WriteResult written = FileWriter::save(path, bytes);
    if (!written && reason)
        *reason = written.reason();
    return written.ok();
}

bool writeBytes(const FileWriter::UsersName& path, const QByteArray& bytes, QString* error)
{
    const WriteResult written = FileWriter::saveMakingFolder(path, bytes);
    if (!written && error)
        *error = written.message();
    return written.ok();
}

bool makeOwnerOnly(const FileWriter::OwnName& name)
{
    const QString& path = name.path();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray native = QFile::encodeName(path);
    // Made new, or narrowed: either way on the name itself, never on what a link there
    // leads to, and never on another user's file or one with other names.
    int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0)
        return ::close(fd) == 0;
    if (errno != EEXIST)
        return false;
    fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()
                    && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

bool write(const FileWriter::UsersName& path, const QString& text, LineEnds ends, QString* error)
{
    return writeBytes(path, encode(text, ends), error);
}

bool writeOwnName(const FileWriter::OwnName& path, const QString& text, LineEnds ends, QString* error)
{
    return writeBytes(path, encode(text, ends), error);
}

bool writeBytes(const FileWriter::OwnName& path, const QByteArray& bytes, QString* error)
{
    const WriteResult written = FileWriter::save(path, bytes);
    if (!written && error)
        *error = written.message();
    return written.ok();
}

namespace {

QByteArray linesBytes(const QStringList& lines, LineEnds ends)
{
    const QString eol = ends == LineEnds::Lf ? QStringLiteral("\n") : QStringLiteral("\r\n");
    QString text;
    for (const QString& line : lines)
        text += line + eol;
    return text.toUtf8();
}

} // namespace

bool writeLines(const FileWriter::OwnName& path, const QStringList& lines, LineEnds ends, QString* error)
{
    return writeBytes(path, linesBytes(lines, ends), error);
}

bool writeLines(const FileWriter::UsersName& path, const QStringList& lines, LineEnds ends, QString* error)
{
    return writeBytes(path, linesBytes(lines, ends), error);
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
    case 6: return QString(QChar(0xFDD0));
    case 7: return QString(QChar(0xFDD1));
    default: return QString();
    }
}

// The characters of an end, by its number, without making a string.
QStringView endView(int end)
{
    static constexpr char16_t kEnds[8][3] = {u"", u"\n", u"\r", u"\r\n", u"\u2028", u"\u2029", u"\uFDD0", u"\uFDD1"};
    return end >= 1 && end <= 7 ? QStringView(kEnds[end]) : QStringView();
}

// The characters other than CR and LF at which a rich-text view breaks a line and
// which it hands back as a line end: the line and paragraph separators, and the
// two it reserves for the start and end of a frame.
bool isViewBreak(char16_t c)
{
    return c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

bool hasViewBreak(QStringView text)
{
    // One search for each: the toolkit's search for a character is vectorised.
    return text.contains(QChar(0x2028)) || text.contains(QChar(0x2029)) || text.contains(QChar(0xFDD0))
           || text.contains(QChar(0xFDD1));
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

bool TextFileRecord::readsAsUtf8WithStrays(const QByteArray& bytes)
{
    // Whole UTF-8 needs no rule; anything else is read as the record reads it.
    return !TextFile::isValidUtf8(bytes) && fromBytes(bytes).encoding() == TextEncoding::Utf8;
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
    } else if (Charsets::looksShifted(bytes) && record.unreadable_.isEmpty()
               && (kind == Charsets::Declares::Sheet ? Charsets::sheetCharset(bytes) : Charsets::prescan(bytes))
                      .encoding.isEmpty()) {
        asWindows1252(bytes); // the same characters as ASCII, but a guess
    } else if (TextFile::isValidUtf8(bytes)) {
        decoded = QString::fromUtf8(bytes);
    } else if (TextFile::isMostlyUtf8(bytes)) {
        decoded = record.decodeKeepingStrays(bytes);
    } else {
        asWindows1252(bytes);
    }
    record.guessed_ = record.codec_ == Codec::Windows1252 && record.mark_.isEmpty() && record.unreadable_.isEmpty()
                      && (kind == Charsets::Declares::Sheet ? Charsets::sheetCharset(bytes) : Charsets::prescan(bytes))
                             .encoding.isEmpty();
    record.lines_ = record.split(decoded, &record.text_);
    record.dominant_ = dominantOf(record.lines_);
    record.keepOwnBytes(bytes);
    for (const auto& [line, bytes] : record.strayLines_)
        if (line < qsizetype(record.lines_.size()))
            record.remember(record.lines_[size_t(line)], bytes);
    return record;
}

TextFileRecord TextFileRecord::asWindows1252(const QByteArray& bytes, LineBreaks breaks, const QString& newLineEnd,
                                             Charsets::Declares kind)
{
    TextFileRecord record(breaks, newLineEnd);
    record.declares_ = kind;
    record.codec_ = Codec::Windows1252;
    record.guessed_ = (kind == Charsets::Declares::Sheet ? Charsets::sheetCharset(bytes) : Charsets::prescan(bytes))
                          .encoding.isEmpty();
    record.lines_ = record.split(TextFile::fromWindows1252(bytes), &record.text_);
    record.dominant_ = dominantOf(record.lines_);
    record.keepOwnBytes(bytes);
    return record;
}

void TextFileRecord::keepOwnBytes(const QByteArray& bytes)
{
    // Only a reading of one character per byte, with nothing kept aside and no view's own
    // breaks, gives its bytes back as they came.
    if (codec_ != Codec::Windows1252 || !mark_.isEmpty() || !trailing_.isEmpty()
        || breaks_ != LineBreaks::CrLf)
        return;
    ownBytes_ = bytes;
    ownBytesOf_ = text_;
}

void TextFileRecord::remember(const Line& line, const QByteArray& bytes)
{
    // Bounded: past the limit, lines brought back are written as their text.
    constexpr qsizetype kLimit = 64 * 1024 * 1024;
    if ((codec_ != Codec::Utf8 && codec_ != Codec::Declared) || rememberedBytes_ + bytes.size() > kLimit)
        return;
    const auto [it, added] = remembered_.try_emplace({line.hash, line.length}, bytes);
    if (added)
        rememberedBytes_ += bytes.size();
    else if (it->second != bytes) {
        rememberedBytes_ += bytes.size() - it->second.size();
        it->second = bytes;
    }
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
        else if (unicode && p[i] == 0xEF && i + 2 < n && p[i + 1] == 0xB7 && (p[i + 2] == 0x90 || p[i + 2] == 0x91))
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
    // In a charset of shifts a line is read in the set the line before left in force (a
    // JIS-Roman run goes on across a line end): its bytes are kept behind the escape to
    // that set, which the writer drops where the set is in force already.
    const bool shifted = Charsets::shifts(charset_);
    Charsets::Shift set = Charsets::Shift::Ascii;
    QString out;
    out.reserve(body.size());
    qsizetype line = 0;
    qsizetype start = 0;
    const auto addLine = [&](qsizetype end) {
        const QByteArrayView content = body.sliced(start, end - start);
        const QByteArray own = shifted ? Charsets::escapeTo(set) + content.toByteArray() : content.toByteArray();
        const std::optional<QString> exact =
            set == Charsets::Shift::Ascii ? Charsets::decode(content, charset_) : std::nullopt;
        const QString text = exact     ? *exact
                             : shifted ? Charsets::decodeFrom(content, set)
                                       : Charsets::decodeAnyway(content, charset_);
        // A rich-text view's separators end lines of their own too.
        const qsizetype separators =
            unicode ? std::count_if(text.begin(), text.end(), [](QChar c) { return isViewBreak(c.unicode()); }) : 0;
        if (!exact && separators == 0)
            strayLines_.emplace(line, own);
        out += text;
        line += separators;
        if (shifted)
            set = Charsets::shiftAfter(content, set) == Charsets::Shift::Roman ? Charsets::Shift::Roman
                                                                               : Charsets::Shift::Ascii;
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

std::optional<TextFileRecord> TextFileRecord::read(QFile& file, const QString& path, QString* error, qint64 maxBytes,
                                                   LineBreaks breaks, const QString& newLineEnd)
{
    const std::optional<QByteArray> bytes = TextFile::readOpenAtMost(file, path, error, maxBytes);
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

std::vector<TextFileRecord::End> TextFileRecord::ends() const
{
    std::vector<End> ends;
    ends.reserve(lines_.size());
    for (size_t i = 0; i + 1 < lines_.size(); ++i)
        ends.push_back(lines_[i].end);
    return ends;
}

QString TextFileRecord::lineEnd(qsizetype index) const
{
    return index >= 0 && index < lineCount() ? endText(int(lines_[size_t(index)].end)) : QString();
}

bool TextFileRecord::isGuessedReading(const QString& text) const
{
    return guessedBefore_ && !guessedBefore_->differs(text);
}

bool TextFileRecord::canHold(const QString& text) const
{
    if (isGuessedReading(text))
        return true;
    // UTF-8 and UTF-16 hold every character: nothing to encode to know it.
    if (codec_ == Codec::Utf8 || codec_ == Codec::Utf16Le || codec_ == Codec::Utf16Be)
        return true;
    // An unchanged line kept as its own bytes needs no character of the encoding.
    return encodeBody(text).has_value() || (!strayLines_.empty() && bytesFor(text).has_value());
}

std::optional<QString> TextFileRecord::withReferences(const QString& html) const
{
    if (isGuessedReading(html))
        return html;
    return Charsets::withReferences(html, [this](QStringView piece) {
        return canHold(piece.toString()) || (!strayLines_.empty() && piece == QStringView(u"\uFFFD"));
    });
}

void TextFileRecord::setEncoding(TextEncoding encoding)
{
    const Codec before = codec_;
    guessed_ = false; // an encoding chosen is no guess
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
    if (codec_ != before) {
        strayLines_.clear();
        remembered_.clear();
        rememberedBytes_ = 0;
    }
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

bool TextFileRecord::differs(const QString& text) const
{
    QString lf;
    (void)split(text, &lf);
    return lf != text_;
}

namespace {

using Pairs = std::vector<std::pair<qsizetype, qsizetype>>;

// Pairs of places of equal elements of `a` and `b`, in order: the longest common
// subsequence where the table it takes is small; beyond that the elements each side
// holds once anchor the rest, and the stretches between anchors are aligned the same
// way (a bounded shortest edit where none is unique). Linear in the length of the two
// for edits here and there, at any length, so that what was not edited is always found
// unchanged (elements are numbers: lines or pieces of text as `intern` numbers them).
// `weights` (one per element of `a`, or none for all alike): what keeping each is worth,
// so that a letter of the file (a byte beyond ASCII, a byte of a shifted run) is kept
// before ASCII typed beside it that looks alike.
Pairs alignIds(const std::vector<quint32>& a, const std::vector<quint32>& b,
               const std::vector<quint32>* weights = nullptr);
// Pairs of lines of `a` (the text read) and `b` (the text edited) that an editor's breaks
// say are one line: for each break of `b`, the index of the break of `a` it is, or -1
// (`sources`). A line of `b` is the line of `a` that starts after the break before it, or
// ends with the break after it (the first line starts either text, the last ends it),
// where its content is that line's: the most such pairs in order (lines moved break the
// order: the longest increasing run of them), and then the others (lines moved).
std::pair<Pairs, Pairs> pairsByBreaks(const std::vector<quint32>& a, const std::vector<quint32>& b,
                                      const std::vector<qsizetype>& sources)
{
    const auto n = qsizetype(a.size());
    const auto m = qsizetype(b.size());
    Pairs found;
    for (qsizetype j = 0; j < m; ++j) {
        const qsizetype after = j == 0 ? 0 : sources[size_t(j - 1)] < 0 ? -1 : sources[size_t(j - 1)] + 1;
        const qsizetype ending = j == m - 1 ? n - 1 : sources[size_t(j)];
        for (const qsizetype i : {after, ending}) {
            if (i >= 0 && i < n && a[size_t(i)] == b[size_t(j)]) {
                found.emplace_back(i, j);
                break;
            }
        }
    }
    // The longest run increasing in `a` (it is in `b`): patience sorting, each pair
    // linked to the one before it in the run it ends.
    std::vector<size_t> tails;
    std::vector<qsizetype> previous(found.size(), -1);
    for (size_t k = 0; k < found.size(); ++k) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), found[k].first,
                                         [&](size_t t, qsizetype i) { return found[t].first < i; });
        if (at != tails.begin())
            previous[k] = qsizetype(*(at - 1));
        if (at == tails.end())
            tails.push_back(k);
        else
            *at = k;
    }
    std::vector<char> inRun(found.size(), 0);
    for (qsizetype k = tails.empty() ? -1 : qsizetype(tails.back()); k >= 0; k = previous[size_t(k)])
        inRun[size_t(k)] = 1;
    Pairs run;
    Pairs moved;
    for (size_t k = 0; k < found.size(); ++k)
        (inRun[k] ? run : moved).push_back(found[k]);
    return {run, moved};
}
// The same for two texts, character by character; a long text is cut into pieces where
// its content says (so that a piece an edit does not touch is cut alike in both), the
// pieces aligned as above, and the characters between pieces matched.
// Of a guessed reading of a charset that shifts, a letter in a run shifted out of ASCII is
// matched only with one in such a run: `shiftedA` and `shiftedB` tell whether `a` and `b`
// start inside one (when they are pieces of longer texts, cut after the escape).
Pairs alignText(QStringView a, QStringView b, bool shiftedA = false, bool shiftedB = false);

// The shift state of a guessed reading (each byte one letter) of a charset that shifts,
// followed from a place whose state is known to places further on: each ESC $ starts a
// run shifted out of ASCII, each ESC ( ends one. A place's state is that of the escapes
// before it.
class ShiftFollower {
public:
    explicit ShiftFollower(QStringView text, bool shifted = false) : text_(text), shifted_(shifted) {}
    // Whether the letter at `place` (no place before the last one asked) is in a shifted run.
    bool at(qsizetype place)
    {
        for (; at_ < place; ++at_)
            if (text_[at_] == u'\x1B' && at_ + 1 < text_.size() && (text_[at_ + 1] == u'$' || text_[at_ + 1] == u'('))
                shifted_ = text_[at_ + 1] == u'$';
        return shifted_;
    }

private:
    QStringView text_;
    qsizetype at_ = 0;
    bool shifted_;
};
// How many characters `a` and `b` share at their start, and then at their end.
std::pair<qsizetype, qsizetype> sharedStartAndEnd(QStringView a, QStringView b);
// `a` and `b` numbered alike: equal strings, equal numbers.
std::pair<std::vector<quint32>, std::vector<quint32>> intern(const std::vector<QStringView>& a,
                                                             const std::vector<QStringView>& b);
// The same with the hash of each element given (one per element, equal strings equal
// hashes): lines a record has already hashed are not hashed again.
std::pair<std::vector<quint32>, std::vector<quint32>> intern(const std::vector<QStringView>& a,
                                                             const std::vector<quint64>& hashesOfA,
                                                             const std::vector<QStringView>& b,
                                                             const std::vector<quint64>& hashesOfB);
// The lines of `text` as views into it: cut at each LF (the LF left out) or, with
// `keepEnds`, after each LF and lone CR (each line with its end).
std::vector<QStringView> lineViews(QStringView text, bool keepEnds);
// The lines of `text` (a record's text, every end LF) as views into it, with the hashes
// `lines` (the record's lines of it) hold, without reading the text again; false when
// the two do not agree line for line.
template <typename LineList>
bool viewsOfLines(QStringView text, const LineList& lines, std::vector<QStringView>& views,
                  std::vector<quint64>& hashes)
{
    views.clear();
    hashes.clear();
    views.reserve(lines.size());
    hashes.reserve(lines.size());
    qsizetype from = 0;
    for (const auto& line : lines) {
        if (line.length > text.size() - from)
            return false;
        views.push_back(text.sliced(from, line.length));
        hashes.push_back(quint64(line.hash));
        from += line.length;
        if (line.end != decltype(line.end)::None) {
            if (from >= text.size() || text[from] != u'\n')
                return false;
            ++from;
        }
    }
    return from == text.size();
}
// Lines [from, to) of `lines` (views of one text, in order) as one view, the ends between
// them with it.
QStringView spanOf(const std::vector<QStringView>& lines, qsizetype from, qsizetype to)
{
    if (from >= to)
        return {};
    const QChar* start = lines[size_t(from)].data();
    const QStringView last = lines[size_t(to - 1)];
    return QStringView(start, last.data() + last.size() - start);
}

// The longest common subsequence of `a` and `b` as pairs of indices, in order; nothing
// when the table it takes would be larger than `limit` cells. `weights` (from `a`'s first
// element on): as alignIds, the run of the most weight.
template <typename List>
std::optional<std::vector<std::pair<qsizetype, qsizetype>>> commonRun(const List& a, const List& b, qsizetype limit,
                                                                       const quint32* weights = nullptr)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    if (n * m > limit)
        return std::nullopt;
    std::vector<quint32> table(size_t((n + 1) * (m + 1)), 0);
    const auto at = [m](qsizetype i, qsizetype j) { return size_t(i * (m + 1) + j); };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            table[at(i, j)] = std::max({a[i] == b[j] ? table[at(i + 1, j + 1)] + (weights ? weights[i] : 1) : 0u,
                                        table[at(i + 1, j)], table[at(i, j + 1)]});
    std::vector<std::pair<qsizetype, qsizetype>> pairs;
    for (qsizetype i = 0, j = 0; i < n && j < m;) {
        if (a[i] == b[j] && table[at(i, j)] == table[at(i + 1, j + 1)] + (weights ? weights[i] : 1)) {
            pairs.emplace_back(i++, j++);
        } else if (table[at(i + 1, j)] >= table[at(i, j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

// The bytes kept of an edit read in a charset, and where their characters end: for a cut
// after `at` bytes, how many characters the bytes before it read as, when they read as
// the start of the whole (no character cut in two). Each cut is read from the last
// resting place before it (a place no character spans, where a charset that shifts says
// its state afresh), so that cuts all over a long text cost no more than the text.
class KeptReading {
public:
    KeptReading(const QByteArray& kept, const QByteArray& name)
        : kept_(kept), name_(name), whole_(Charsets::decodeAnyway(kept, name))
    {
        // At most one resting place per stretch this long: each cut reads no more.
        constexpr qsizetype kStretch = 256;
        const bool shifts = name.contains("2022");
        resting_.push_back(0);
        chars_.push_back(0);
        QString joined;
        for (qsizetype k = 1; k < kept.size(); ++k) {
            const uchar before = uchar(kept[k - 1]);
            // A byte below '@' other than a digit is a character of its own in every charset
            // read so; ISO-2022 starts each escape in the state the escape names.
            const bool rests = shifts ? kept[k] == '\x1B' : before < 0x40 && !(before >= '0' && before <= '9');
            if (!rests || k - resting_.back() < kStretch)
                continue;
            const QString piece = Charsets::decodeAnyway(QByteArrayView(kept).sliced(resting_.back(), k - resting_.back()), name);
            joined += piece;
            resting_.push_back(k);
            chars_.push_back(chars_.back() + piece.size());
        }
        joined += Charsets::decodeAnyway(QByteArrayView(kept).sliced(resting_.back()), name);
        if (joined != whole_) { // read apart otherwise than together: every cut from the start
            resting_.assign(1, 0);
            chars_.assign(1, 0);
        }
    }
    [[nodiscard]] const QString& whole() const { return whole_; }
    // The characters the first `at` bytes read as, when they read as the start of the whole
    // with no more unknown marks than it has there; nothing otherwise.
    [[nodiscard]] std::optional<qsizetype> cut(qsizetype at) const
    {
        auto from = size_t(std::upper_bound(resting_.begin(), resting_.end(), at) - resting_.begin() - 1);
        // A cut within or right after the escape a resting place opens with is read from the
        // one before: an escape read alone, no character after it, is an error to the decoder.
        while (from > 0 && at - resting_[from] <= kLongestEscape)
            --from;
        const QString head = Charsets::decodeAnyway(QByteArrayView(kept_).sliced(resting_[from], at - resting_[from]), name_);
        const QStringView rest = QStringView(whole_).sliced(chars_[from]);
        if (!rest.startsWith(head) || unknown(head) > unknown(rest.first(head.size())))
            return std::nullopt;
        return chars_[from] + head.size();
    }
    static qsizetype unknown(QStringView t) { return t.count(QChar(QChar::ReplacementCharacter)); }

private:
    static constexpr qsizetype kLongestEscape = 4; // ESC $ ( D
    const QByteArray& kept_;
    QByteArray name_;
    QString whole_;
    std::vector<qsizetype> resting_; // byte places, rising
    std::vector<qsizetype> chars_;   // the characters before each
};

// An edit of a reading in which each character is one byte: the bytes kept, each run
// followed by what was typed (or nothing, where bytes were taken away) after it.
struct EditPiece {
    QByteArray kept;
    QString typed;
};

// `now` as an edit of `old` (each character one byte), matched character by character;
// nothing when an edit cuts a character of charset `name` in two: the bytes kept around
// it, read together in `name` (so that a charset that shifts, ISO-2022-JP, reads the bytes
// after an edit in the state the bytes before it leave), then read otherwise than alone.
std::optional<std::vector<EditPiece>> alignEdit(const QString& old, const QString& now, const QByteArray& name)
{
    const QByteArray oldBytes = *TextFile::toWindows1252(old);
    const auto unknown = [](QStringView t) { return t.count(QChar(QChar::ReplacementCharacter)); };
    const qsizetype unknownBefore = unknown(Charsets::decodeAnyway(oldBytes, name));
    const auto piecesFor = [&](const Pairs& pairs) -> std::optional<std::vector<EditPiece>> {
        std::vector<EditPiece> pieces(1);
        qsizetype i = 0;
        qsizetype j = 0;
        const auto gap = [&](qsizetype toOld, qsizetype toNew) {
            if (toOld > i || toNew > j) {
                pieces.back().typed = now.mid(j, toNew - j);
                pieces.emplace_back();
            }
            i = toOld;
            j = toNew;
        };
        for (const auto& [a, b] : pairs) {
            gap(a, b);
            pieces.back().kept.append(oldBytes[a]);
            ++i;
            ++j;
        }
        gap(old.size(), now.size());
        // Every cut is where a character of the charset read from all the kept bytes ends.
        QByteArray kept;
        for (const EditPiece& piece : pieces)
            kept += piece.kept;
        const KeptReading reading(kept, name);
        if (unknown(reading.whole()) > unknownBefore)
            return std::nullopt;
        qsizetype at = 0;
        for (size_t k = 0; k + 1 < pieces.size(); ++k) {
            at += pieces[k].kept.size();
            if (!reading.cut(at))
                return std::nullopt;
        }
        return pieces;
    };
    Pairs pairs = alignText(old, now);
    if (std::optional<std::vector<EditPiece>> fine = piecesFor(pairs))
        return fine;
    // Whole lines of the file found in the edit as they were, in order, are kept whole,
    // and only what lies between them is matched letter by letter: typed letters are
    // then not taken for bytes inside a line's characters.
    {
        Pairs byLines;
        qsizetype oldAt = 0; // where the stretch not yet matched starts
        qsizetype nowAt = 0;
        ShiftFollower oldState(old);
        ShiftFollower nowState(now);
        const auto between = [&](qsizetype oldTo, qsizetype nowTo) {
            for (const auto& [a, b] : alignText(QStringView(old).sliced(oldAt, oldTo - oldAt),
                                                QStringView(now).sliced(nowAt, nowTo - nowAt), oldState.at(oldAt),
                                                nowState.at(nowAt)))
                byLines.emplace_back(oldAt + a, nowAt + b);
        };
        for (qsizetype start = 0; start < old.size();) {
            const qsizetype lf = old.indexOf(u'\n', start);
            const qsizetype end = lf < 0 ? old.size() : lf + 1;
            const QStringView line = QStringView(old).sliced(start, end - start);
            const qsizetype found = line.size() > 1 ? now.indexOf(line, nowAt) : -1;
            if (found >= 0) {
                between(start, found);
                for (qsizetype k = 0; k < line.size(); ++k)
                    byLines.emplace_back(start + k, found + k);
                oldAt = end;
                nowAt = found + line.size();
            }
            start = end;
        }
        between(old.size(), now.size());
        // Only as many letters kept as the closest match keeps: a line found further on
        // must not leave letters of the file behind as typed.
        if (byLines.size() >= pairs.size())
            if (std::optional<std::vector<EditPiece>> lined = piecesFor(byLines))
                return lined;
    }
    // Bytes taken away between bytes kept may be found a little earlier or later among
    // bytes alike (a run of the same byte, the same markup): the run taken away slides
    // to where it takes whole characters of the charset.
    {
        QByteArray kept;
        for (const auto& [a, b] : pairs)
            kept.append(oldBytes[a]);
        const QString whole = Charsets::decodeAnyway(kept, name);
        const auto cutIsWhole = [&](qsizetype at) {
            if (at <= 0 || at >= kept.size())
                return true;
            const QString head = Charsets::decodeAnyway(QByteArrayView(kept).first(at), name);
            return whole.startsWith(head) && unknown(head) <= unknown(QStringView(whole).first(head.size()));
        };
        constexpr qsizetype kSlide = 64;
        // The run between pairs r and r + 1, `gap` letters on one side (`side`: the
        // file's for a run taken away, the edit's for a run typed), slides left or right
        // among letters alike (`alike`) to the nearest place that cuts no character.
        using Pair = Pairs::value_type;
        const auto slide = [&](size_t r, qsizetype gap, qsizetype Pair::*side, const auto& alike) {
            for (qsizetype s = 1; s <= kSlide; ++s) {
                // Left: the last s letters kept before the run are taken from after it.
                bool left = s <= qsizetype(r) + 1;
                for (qsizetype k = 0; left && k < s; ++k) {
                    const Pair& p = pairs[r - size_t(k)];
                    const Pair& next = pairs[r - size_t(k) + 1];
                    left = (k == 0 || (next.first == p.first + 1 && next.second == p.second + 1))
                           && alike(p.*side, p.*side + gap);
                }
                if (left && cutIsWhole(qsizetype(r) + 1 - s)) {
                    for (qsizetype k = 0; k < s; ++k)
                        pairs[r - size_t(k)].*side += gap;
                    return;
                }
                // Right: the first s letters kept after the run are taken from before it.
                bool right = r + size_t(s) < pairs.size();
                for (qsizetype k = 0; right && k < s; ++k) {
                    const Pair& p = pairs[r + 1 + size_t(k)];
                    const Pair& before = pairs[r + size_t(k)];
                    right = (k == 0 || (before.first == p.first - 1 && before.second == p.second - 1))
                            && alike(p.*side, p.*side - gap);
                }
                if (right && cutIsWhole(qsizetype(r) + 1 + s)) {
                    for (qsizetype k = 0; k < s; ++k)
                        pairs[r + 1 + size_t(k)].*side -= gap;
                    return;
                }
            }
        };
        for (size_t r = 0; r + 1 < pairs.size(); ++r) {
            const qsizetype d = pairs[r + 1].first - pairs[r].first - 1;
            const qsizetype g = pairs[r + 1].second - pairs[r].second - 1;
            if ((d > 0) == (g > 0) || cutIsWhole(qsizetype(r) + 1))
                continue;
            // A run typed slides the same way as one taken away: "%sB" typed after an
            // escape that ends in "B" was matched as "B%s" typed inside the escape.
            if (d > 0)
                slide(r, d, &Pair::first, [&](qsizetype a, qsizetype b) { return oldBytes[a] == oldBytes[b]; });
            else
                slide(r, g, &Pair::second, [&](qsizetype a, qsizetype b) { return now[a] == now[b]; });
        }
        if (std::optional<std::vector<EditPiece>> slid = piecesFor(pairs))
            return slid;
    }
    // Letters typed may be found as bytes inside the file's characters (a charset that
    // shifts writes its characters as ASCII bytes): then only the start and end the two
    // share are kept, and all between counts as typed.
    const auto [head, tail] = sharedStartAndEnd(old, now);
    // Only where what counts as typed cannot be letters of the file: no byte of the
    // reading beyond ASCII, no shift.
    for (const QChar c : QStringView(now).sliced(head, now.size() - head - tail)) {
        const std::optional<QByteArray> byte = TextFile::toWindows1252(QString(c));
        if (c == u'\x1B' || (byte && uchar(byte->at(0)) >= 0x80))
            return std::nullopt;
    }
    Pairs coarse;
    for (qsizetype k = 0; k < head; ++k)
        coarse.emplace_back(k, k);
    for (qsizetype k = tail; k > 0; --k)
        coarse.emplace_back(old.size() - k, now.size() - k);
    return piecesFor(coarse);
}

// The pieces of an edit read in charset `name`: the bytes kept read together, each piece's
// own cut from them where its characters end, each run typed as typed. Nothing when a cut
// falls inside a character.
std::optional<QString> readPieces(const std::vector<EditPiece>& list, const QByteArray& name)
{
    const std::vector<EditPiece>* pieces = &list;
    QByteArray kept;
    for (const EditPiece& piece : *pieces)
        kept += piece.kept;
    const KeptReading reading(kept, name);
    const QString& whole = reading.whole();
    QString out;
    qsizetype taken = 0;
    qsizetype at = 0;
    for (size_t k = 0; k < pieces->size(); ++k) {
        at += (*pieces)[k].kept.size();
        const std::optional<qsizetype> cut = k + 1 == pieces->size() ? std::nullopt : reading.cut(at);
        if (k + 1 < pieces->size() && !cut)
            return std::nullopt;
        const qsizetype upTo = cut ? *cut : whole.size();
        out += QStringView(whole).sliced(taken, upTo - taken);
        out += (*pieces)[k].typed;
        taken = upTo;
    }
    return out;
}

// Whether a character left as typed in a guessed reading is more likely a byte of the
// file than a letter the user typed: one beyond ASCII (the guess's reading of a byte of
// a character), or a control character no one types (in a charset of shifts, whose
// letters are all ASCII in the guess, the escape that opens a run).
bool strayLike(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0x80 || (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f');
}

// `now`, an edit of `old` (a guessed reading), with every character kept from `old` read
// again in charset `name` and every character typed as typed. `strays` counts the
// characters left as typed that are more likely a letter of the file matched against
// the wrong place than one the user typed.
std::optional<QString> readEditAgain(const QString& old, const QString& now, const QByteArray& name,
                                     qsizetype* strays = nullptr)
{
    const std::optional<std::vector<EditPiece>> pieces = alignEdit(old, now, name);
    if (!pieces)
        return std::nullopt;
    if (strays)
        for (const EditPiece& piece : *pieces)
            for (const QChar c : piece.typed)
                *strays += strayLike(c) ? 1 : 0;
    return readPieces(*pieces, name);
}

// The characters of `now` that the editor's account `kept` (as readKeptAgain takes it)
// gives as typed and that are more likely the file's (as readEditAgain counts them).
qsizetype typedStrays(const QString& old, const QString& now, const std::vector<TextFileRecord::Span>& kept)
{
    qsizetype count = 0;
    qsizetype at = 0;
    for (const TextFileRecord::Span& span : kept) {
        for (qsizetype k = 0; k < span.length && at < now.size(); ++k, ++at) {
            const qsizetype from = span.from < 0 ? -1 : span.from + k;
            const bool typed = from < 0 || from >= old.size() || old[from] != now[at];
            count += typed && strayLike(now[at]) ? 1 : 0;
        }
    }
    return count;
}

// A line of the file whose bytes are no text of the charset it is read again in: where its
// letters stand in the guessed reading (its end aside), and how many marks of unknown
// bytes it reads with.
struct StrayLine {
    qsizetype from = 0;
    qsizetype length = 0;
    qsizetype marks = 0;
};

// The pieces of an edit read in charset `name` where the file's own characters lie: the
// bytes each piece keeps (the stretch of `oldBytes` from `runFrom`) read as the file read
// in `name` reads there (`reading`, whose characters end where `ends` says), each run
// typed as typed. Bytes that are no character of `name` are the file's own wherever they
// stand, so a line of them edited or cut up is read as any other. Nothing when a stretch
// starts or ends inside a character of the file (a character, or a run of bytes read as
// one mark, cut in two), or when the bytes kept read together otherwise than apart
// (bytes that join anew across a cut into another character).
std::optional<QString> readRunsAgain(const QByteArray& oldBytes, const QString& reading,
                                     const std::vector<qsizetype>& ends, const std::vector<EditPiece>& pieces,
                                     const std::vector<qsizetype>& runFrom, const QByteArray& name)
{
    // For each place between bytes, the units of the reading before it where no character
    // spans it, or -1.
    std::vector<qsizetype> unitAt(size_t(oldBytes.size()) + 1, -1);
    unitAt[0] = 0;
    for (size_t i = 0; i < ends.size(); ++i)
        unitAt[size_t(ends[i])] = qsizetype(i) + 1;
    QString out;
    out.reserve(reading.size());
    QString keptReading;
    QByteArray keptBytes;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const EditPiece& piece = pieces[k];
        if (!piece.kept.isEmpty()) {
            const qsizetype a = unitAt[size_t(runFrom[k])];
            const qsizetype b = unitAt[size_t(runFrom[k] + piece.kept.size())];
            if (a < 0 || b < 0)
                return std::nullopt;
            const QStringView part = QStringView(reading).sliced(a, b - a);
            out += part;
            keptReading += part;
            keptBytes += piece.kept;
        }
        out += piece.typed;
    }
    if (Charsets::decodeAnyway(keptBytes, name) != keptReading)
        return std::nullopt;
    return out;
}

// `now`, an edit of `old` (a guessed reading, each character one byte), read again in
// charset `name` by the editor's own account of where each of its characters came from
// (`kept`, as `TextFileRecord::rereadIn` takes it): each character of the file read again
// wherever it now stands, each one typed as typed. Nothing when the account does not
// cover the text or when a piece moved or cut cuts a character of `name` in two
// (readRunsAgain). In a charset of shifts, whose characters' bytes depend on the ones
// before, the bytes kept are read together instead, and then they must hold no bytes that
// are no character of `name` other than those of the file's lines of such bytes
// (`strays`, in order) kept whole (a line of them edited is matched line by line, which
// keeps them).
std::optional<QString> readKeptAgain(const QString& old, const QString& now,
                                     const std::vector<TextFileRecord::Span>& kept, const QByteArray& name,
                                     const std::vector<StrayLine>& strays)
{
    qsizetype total = 0;
    for (const TextFileRecord::Span& span : kept)
        total += span.length;
    if (total != now.size())
        return std::nullopt;
    const std::optional<QByteArray> oldBytes = TextFile::toWindows1252(old);
    if (!oldBytes || oldBytes->size() != old.size())
        return std::nullopt;
    std::vector<EditPiece> pieces(1);
    std::vector<qsizetype> runFrom(1, 0); // where each piece's bytes start in `old`
    // The stretches of `old` the bytes kept come from, in the order kept.
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    qsizetype at = 0;
    qsizetype next = -1; // the byte that continues the piece's bytes without a cut
    for (const TextFileRecord::Span& span : kept) {
        for (qsizetype k = 0; k < span.length; ++k, ++at) {
            const qsizetype from = span.from < 0 ? -1 : span.from + k;
            if (from < 0 || from >= old.size() || old[from] != now[at]) {
                pieces.back().typed += now[at];
                continue;
            }
            if (!pieces.back().typed.isEmpty() || (from != next && !pieces.back().kept.isEmpty())) {
                pieces.emplace_back();
                runFrom.push_back(from);
            }
            if (pieces.back().kept.isEmpty())
                runFrom.back() = from;
            pieces.back().kept.append(oldBytes->at(from));
            if (!strays.empty()) {
                if (!ranges.empty() && ranges.back().second == from)
                    ++ranges.back().second;
                else
                    ranges.emplace_back(from, from + 1);
            }
            next = from + 1;
        }
    }
    if (!Charsets::shifts(name))
        if (const std::optional<std::vector<qsizetype>> ends = Charsets::characterEnds(*oldBytes, name))
            return readRunsAgain(*oldBytes, Charsets::decodeAnyway(*oldBytes, name), *ends, pieces, runFrom, name);
    // The marks of the file's own unknown bytes: those of each line of them whose every
    // byte is kept as often (moved, copied, cut up), once for each time. Any other mark
    // is a character cut in two, and so is a line of them kept in part.
    qsizetype marks = 0;
    if (!strays.empty()) {
        std::vector<std::vector<std::pair<qsizetype, int>>> edges(strays.size());
        for (const auto& [from, to] : ranges) {
            auto line = std::upper_bound(strays.begin(), strays.end(), from,
                                         [](qsizetype f, const StrayLine& l) { return f < l.from; });
            if (line != strays.begin() && std::prev(line)->from + std::prev(line)->length > from)
                --line;
            for (; line != strays.end() && line->from < to; ++line) {
                const qsizetype a = std::max(from, line->from);
                const qsizetype b = std::min(to, line->from + line->length);
                if (a >= b)
                    continue;
                auto& e = edges[size_t(line - strays.begin())];
                e.emplace_back(a, 1);
                e.emplace_back(b, -1);
            }
        }
        for (size_t l = 0; l < strays.size(); ++l) {
            auto& e = edges[l];
            if (e.empty())
                continue;
            std::sort(e.begin(), e.end());
            const StrayLine& line = strays[l];
            int times = -1;
            int cover = 0;
            qsizetype place = line.from;
            for (size_t k = 0; k < e.size();) {
                if (e[k].first > place) {
                    if (times < 0)
                        times = cover;
                    if (cover != times)
                        return std::nullopt;
                    place = e[k].first;
                }
                cover += e[k].second;
                ++k;
            }
            if (e.front().first != line.from || e.back().first != line.from + line.length || times <= 0)
                return std::nullopt;
            marks += qsizetype(times) * line.marks;
        }
    }
    QByteArray bytes;
    for (const EditPiece& piece : pieces)
        bytes += piece.kept;
    if (Charsets::decodeAnyway(bytes, name).count(QChar(QChar::ReplacementCharacter)) > marks)
        return std::nullopt;
    return readPieces(pieces, name);
}

} // namespace

namespace {

// The bytes an edit `now` of a guessed reading `old` (each character one byte, LF ends)
// is in charset `name` by the editor's account `kept` (as `TextFileRecord::rereadIn` takes
// it): each character of the file its own byte wherever it stands, each one typed in
// `name`. Nothing when the account does not cover the text or a character typed has no
// bytes in `name` (the save then asks otherwise).
std::optional<QByteArray> keptBytes(const QString& old, const QString& now,
                                    const std::vector<TextFileRecord::Span>& kept, const QByteArray& name)
{
    const std::optional<QByteArray> oldBytes = TextFile::toWindows1252(old);
    if (!oldBytes || oldBytes->size() != old.size())
        return std::nullopt;
    QByteArray out;
    out.reserve(now.size());
    QString typed;
    const auto flush = [&] {
        if (typed.isEmpty())
            return true;
        const std::optional<QByteArray> bytes = name == "utf-8" ? typed.toUtf8() : Charsets::encode(typed, name);
        if (!bytes)
            return false;
        out += *bytes;
        typed.clear();
        return true;
    };
    qsizetype at = 0;
    for (const TextFileRecord::Span& span : kept) {
        for (qsizetype k = 0; k < span.length; ++k, ++at) {
            if (at >= now.size())
                return std::nullopt;
            const qsizetype from = span.from < 0 ? -1 : span.from + k;
            if (from < 0 || from >= old.size() || old[from] != now[at]) {
                typed += now[at];
                continue;
            }
            if (!flush())
                return std::nullopt;
            out += oldBytes->at(from);
        }
    }
    if (at != now.size() || !flush())
        return std::nullopt;
    return out;
}

// The lines of `bytes`, ended by any of CR LF, CR and LF (an end after the last line
// leaves an empty line, as a split at LF does).
QList<QByteArrayView> linesOfBytes(QByteArrayView bytes)
{
    QList<QByteArrayView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        out.append(bytes.sliced(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    out.append(bytes.sliced(start));
    return out;
}

// Whether `written` (lines with any of CR LF, CR and LF for ends) holds the lines of
// `expected` (lines with LF ends), line ends aside: ends are never part of a character of
// the charsets a guessed file is read again in.
bool sameLines(QByteArrayView written, QByteArrayView expected)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < written.size() && j < expected.size()) {
        const char w = written[i];
        const char e = expected[j];
        if (w == '\r' || w == '\n') {
            if (e != '\n')
                return false;
            i += w == '\r' && i + 1 < written.size() && written[i + 1] == '\n' ? 2 : 1;
            ++j;
            continue;
        }
        if (w != e)
            return false;
        ++i;
        ++j;
    }
    return i == written.size() && j == expected.size();
}

// `edited` with the declarations the user typed that name `from` made to name `to`. One
// whose label stands, with what is beside it on its line, in `read` (the text the file was
// read as) was not typed but is the file's own text (a script's string, a sample of markup
// past where a declaration is looked for), and keeps its bytes.
QString declaringTyped(const QString& edited, QStringView read, const QByteArray& from, const QByteArray& to)
{
    const auto isEnd = [](QChar c) { return c == u'\n' || c == u'\r'; };
    return Charsets::declaring(edited, from, to, [&](qsizetype at, qsizetype length) {
        constexpr qsizetype kBeside = 64;
        qsizetype left = at;
        while (left > 0 && at - left < kBeside && !isEnd(edited.at(left - 1)))
            --left;
        qsizetype right = at + length;
        while (right < edited.size() && right - (at + length) < kBeside && !isEnd(edited.at(right)))
            ++right;
        // Where the piece reaches its line's start or end, so must the piece read.
        const bool fromLineStart = left == 0 || isEnd(edited.at(left - 1));
        const bool toLineEnd = right == edited.size() || isEnd(edited.at(right));
        const QStringView piece = QStringView(edited).mid(left, right - left);
        for (qsizetype found = read.indexOf(piece); found >= 0; found = read.indexOf(piece, found + 1)) {
            const qsizetype end = found + piece.size();
            if ((!fromLineStart || found == 0 || isEnd(read.at(found - 1)))
                && (!toLineEnd || end == read.size() || isEnd(read.at(end))))
                return true;
        }
        return false;
    });
}

} // namespace

std::optional<QString> TextFileRecord::rereadIn(const QByteArray& name, const QString& edited, QString* why,
                                               const std::vector<qsizetype>* sources, const std::vector<Span>* kept)
{
    const auto refuse = [why](const QString& reason) -> std::optional<QString> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString charsetName = QString::fromLatin1(name);
    if (codec_ != Codec::Windows1252 || !mark_.isEmpty() || !Charsets::canConvert(name))
        return refuse(QStringLiteral("The file cannot be read again as %1.").arg(charsetName));
    // A declaration typed that the bytes do not fit is written naming the charset they are in.
    const std::optional<QByteArray> misfit = typedMisfit(edited);
    // `read`: the file's text in the reading `text` is of.
    const auto declaringName = [&](QString text, const QString& read) {
        return misfit && *misfit != name ? declaringTyped(text, read, *misfit, name) : text;
    };
    // A text whose ends are all LF is its own text with LF ends: shared, not copied.
    const bool editedLf = hasLfEndsOnly(edited);
    QString now = editedLf ? edited : QString();
    const std::vector<Line> editedSplit = split(edited, editedLf ? nullptr : &now);
    if (name == "windows-1252") {
        guessed_ = false;
        return declaringName(std::move(now), text_);
    }
    const std::optional<QByteArray> bytes = ownWindows1252Bytes();
    if (!bytes)
        return refuse(QStringLiteral("The file cannot be read again as %1.").arg(charsetName));
    TextFileRecord again(breaks_, fallbackEnd_);
    again.declares_ = declares_;
    // UTF-8 named for bytes that are not all UTF-8: read as a page of UTF-8 with stray
    // bytes is, each line holding one keeping its bytes.
    const bool utf8 = name == "utf-8";
    again.codec_ = utf8 ? Codec::Utf8 : Codec::Declared;
    if (!utf8)
        again.charset_ = name;
    const QString decoded = utf8 ? again.decodeKeepingStrays(*bytes) : again.decodeDeclared(*bytes);
    // Line ends are the bytes' own (ASCII in every charset offered, never part of a
    // character): without a CR among the bytes, every end read is LF.
    const bool decodedLf =
        breaks_ == LineBreaks::CrLf ? !bytes->contains('\r') : again.hasLfEndsOnly(decoded);
    again.lines_ = again.split(decoded, decodedLf ? nullptr : &again.text_);
    if (decodedLf)
        again.text_ = decoded;
    again.dominant_ = dominantOf(again.lines_);
    // Line ends are ASCII in every charset offered, never part of a character: the
    // file's lines read again are its lines, and the edit is matched line by line first.
    // The lines and their hashes come from the records' own lines where they agree with
    // the texts (they always should): a long page is then neither cut nor hashed again.
    std::vector<QStringView> oldLines;
    std::vector<QStringView> newLines;
    std::vector<QStringView> editedLines;
    std::vector<quint64> oldHashes;
    std::vector<quint64> newHashes;
    std::vector<quint64> editedHashes;
    const bool hashed = viewsOfLines(text_, lines_, oldLines, oldHashes)
                        && viewsOfLines(again.text_, again.lines_, newLines, newHashes)
                        && viewsOfLines(now, editedSplit, editedLines, editedHashes);
    if (!hashed) {
        oldLines = lineViews(text_, false);
        newLines = lineViews(again.text_, false);
        editedLines = lineViews(now, false);
    }
    if (oldLines.size() != newLines.size())
        return refuse(QStringLiteral("The file's lines do not read alike as %1.").arg(charsetName));
    const auto [oldIds, editedIds] =
        hashed ? intern(oldLines, oldHashes, editedLines, editedHashes) : intern(oldLines, editedLines);
    // The edit read again with lines `pairs` kept whole and what lies between them matched
    // letter by letter; `strays` as readEditAgain counts them.
    // For each line of the edit, the file's line it is where the editor moved it there, or -1.
    std::vector<qsizetype> movedFrom(editedLines.size(), -1);
    const auto readWith = [&](const Pairs& pairs, qsizetype& strays) -> std::optional<QString> {
        QString out;
        out.reserve(now.size());
        qsizetype i = 0;
        qsizetype j = 0;
        bool first = true;
        const auto line = [&](QStringView text) {
            if (!first)
                out += u'\n';
            out += text;
            first = false;
        };
        const auto hunk = [&](qsizetype toOld, qsizetype toNew) -> bool {
            // The lines moved here from elsewhere in the file are read again as their own
            // lines; the rest against the file's lines here, letter by letter.
            std::vector<qsizetype> rest;
            for (qsizetype k = j; k < toNew; ++k)
                if (movedFrom[size_t(k)] < 0)
                    rest.push_back(k);
            if (toOld > i && qsizetype(rest.size()) == toNew - j && toNew > j) {
                const std::optional<QString> text = readEditAgain(
                    spanOf(oldLines, i, toOld).toString(), spanOf(editedLines, j, toNew).toString(), name, &strays);
                if (!text)
                    return false;
                line(*text);
            } else if (toNew > j) {
                std::vector<QString> restRead;
                if (toOld > i && !rest.empty()) {
                    QStringList restLines;
                    for (const qsizetype k : rest)
                        restLines.append(editedLines[size_t(k)].toString());
                    const std::optional<QString> text = readEditAgain(
                        spanOf(oldLines, i, toOld).toString(), restLines.join(u'\n'), name, &strays);
                    if (!text)
                        return false;
                    // Line ends are never part of a character: the lines come back as many.
                    const QStringList read = text->split(u'\n');
                    if (read.size() != restLines.size())
                        return false;
                    restRead.assign(read.begin(), read.end());
                }
                size_t next = 0;
                for (qsizetype k = j; k < toNew; ++k) {
                    if (movedFrom[size_t(k)] >= 0)
                        line(newLines[size_t(movedFrom[size_t(k)])]);
                    else if (!restRead.empty())
                        line(restRead[next++]);
                    else
                        line(editedLines[size_t(k)]);
                }
            }
            i = toOld;
            j = toNew;
            return true;
        };
        for (const auto& [a, b] : pairs) {
            if (!hunk(a, b))
                return std::nullopt;
            line(newLines[size_t(a)]);
            ++i;
            ++j;
        }
        if (!hunk(qsizetype(oldLines.size()), qsizetype(editedLines.size())))
            return std::nullopt;
        return out;
    };
    // Each character where the editor followed it from, or else the lines the editor's
    // breaks tell are the file's, or else lines alike matched as most are.
    std::vector<StrayLine> strayLines;
    if (kept)
        for (const auto& [index, lineBytes] : again.strayLines_) {
            if (index < 0 || size_t(index) >= oldLines.size())
                continue;
            const QStringView line = oldLines[size_t(index)];
            const qsizetype from = line.data() - text_.constData();
            if (from < 0 || from + line.size() > text_.size()) {
                strayLines.clear(); // not where the text is: no line of them known
                break;
            }
            strayLines.push_back({from, line.size(), newLines[size_t(index)].count(QChar(QChar::ReplacementCharacter))});
        }
    const std::optional<QString> byKept = kept ? readKeptAgain(text_, now, *kept, name, strayLines) : std::nullopt;
    const bool byBreaks = sources && sources->size() + 1 == editedLines.size();
    Pairs pairs;
    if (byBreaks) {
        Pairs moved;
        std::tie(pairs, moved) = pairsByBreaks(oldIds, editedIds, *sources);
        for (const auto& [from, to] : moved)
            movedFrom[size_t(to)] = from;
    } else {
        pairs = alignIds(oldIds, editedIds);
    }
    qsizetype strays = 0;
    std::optional<QString> read = readWith(pairs, strays);
    // Lines alike all over a file ("{", "}", "</div>") match wherever the most
    // of them do: where the user took lines away, the lines between two such
    // are then matched against other lines than their own (one rule's
    // declarations against the next rule's), and the file's letters there are
    // either cut in two or left as typed, in the misread letters of the guess.
    // Matched only at lines that stand once in each text, the stretches between
    // are matched letter by letter, where a letter of the file finds its own
    // place.
    if (!read || strays > 0) {
        std::unordered_map<quint32, std::pair<int, int>> seen;
        for (const quint32 id : oldIds)
            ++seen[id].first;
        for (const quint32 id : editedIds)
            ++seen[id].second;
        Pairs anchors;
        for (const auto& pair : pairs)
            if (seen[oldIds[size_t(pair.first)]] == std::pair(1, 1))
                anchors.push_back(pair);
        qsizetype fewer = 0;
        if (anchors.size() < pairs.size())
            if (std::optional<QString> anchored = readWith(anchors, fewer); anchored && (!read || fewer < strays)) {
                read = std::move(anchored);
                strays = fewer;
            }
    }
    // The editor's account of where each character came from places a letter of the file
    // wherever it was moved; it is taken unless it gives more characters as typed that
    // look like the file's (beyond ASCII, or an escape) than the lines matched leave so (an
    // account that lost track of the file's letters, which would then be written as first
    // misread, or, an escape among them, not be written at all).
    if (byKept && (!read || typedStrays(text_, now, *kept) <= strays))
        read = byKept;
    if (!read)
        return refuse(QStringLiteral("An edit cuts a character of %1 in two, so what its other bytes were cannot "
                                     "be told. Undo that edit, or type it beside the character, and save again.")
                          .arg(charsetName));
    for (const auto& [index, bytes] : again.strayLines_)
        if (index < qsizetype(again.lines_.size()))
            again.remember(again.lines_[size_t(index)], bytes);
    // What the user did not touch goes back as it was: where the editor tells where each
    // character came from, the bytes the text read again would be written as must be the
    // file's own bytes of each of its characters, wherever it was moved, and each character
    // typed in `name`. Otherwise a piece of the file moved (or a line matched in its stead)
    // would be written otherwise: a character of `name` cut in two and left in the guess's
    // letters, or bytes that are no character of it written as marks. A line that such bytes
    // were moved into keeps them where they still read as the line shown.
    if (kept && !Charsets::shifts(name) && !(misfit && *misfit != name))
        if (const std::optional<QByteArray> expected = keptBytes(text_, now, *kept, name))
            if (!again.keepsLinesOf(*read, *expected))
                return refuse(QStringLiteral("An edit puts bytes of the file that are no character of %1 (shown as "
                                             "\u00AB\uFFFD\u00BB) beside letters they would be read with, or cuts one "
                                             "of its characters in two, so they cannot be written as they were. Undo "
                                             "that edit and save again, or name the charset the file is really in.")
                                  .arg(charsetName));
    // Read alike in both (no letter of the file other in `name`), the guess is the reading.
    if (again.text_ != text_)
        again.guessedBefore_ = std::make_shared<const TextFileRecord>(*this);
    *this = std::move(again);
    return declaringName(std::move(*read), text_);
}

bool TextFileRecord::keepsLinesOf(const QString& text, const QByteArray& expected)
{
    std::optional<QByteArray> written = bytesFor(text);
    if (written && sameLines(*written, expected))
        return true;
    // A line not written as its `expected` bytes (bytes that are no character moved into
    // it, which its text cannot give) is written as them where they read as the line, as a
    // line of stray bytes the file held is: the record remembers them by the line's content.
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    const QList<QByteArray> expectedLines = expected.split('\n');
    if (lines.size() != expectedLines.size())
        return false;
    QList<QByteArrayView> writtenLines;
    if (written)
        writtenLines = linesOfBytes(*written);
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QByteArray& own = expectedLines[k];
        if (writtenLines.size() == lines.size() && writtenLines[k] == own)
            continue;
        const QString reads = codec_ == Codec::Utf8 ? TextFile::decodeMarkingStrays(own) : keptText(own);
        if (reads == lines[k])
            remember({qHash(lines[k]), lines[k].size()}, own);
    }
    written = bytesFor(text);
    return written && sameLines(*written, expected);
}

std::optional<QByteArray> TextFileRecord::bytesWithEdit(const QByteArray& name, const QString& edited,
                                                        QString* why) const
{

    const auto refuse = [why](const QString& reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const std::optional<QByteArray> bytes = ownWindows1252Bytes();
    if (codec_ != Codec::Windows1252 || !bytes || !Charsets::canConvert(name))
        return refuse(QStringLiteral("The file cannot be written in %1.").arg(QString::fromLatin1(name)));
    // A declaration typed that the bytes do not fit is written naming the charset they are in.
    const std::optional<QByteArray> misfit = typedMisfit(edited);
    // Lines with their own ends, matched as a whole first. Each byte is one character of
    // the reading: a line's place in the reading is its place in the bytes.
    const QString reading = TextFile::fromWindows1252(*bytes);
    const QString given = misfit && *misfit != name ? declaringTyped(edited, reading, *misfit, name) : edited;
    const std::vector<QStringView> oldLines = lineViews(reading, true);
    const std::vector<QStringView> newLines = lineViews(given, true);
    const auto [oldIds, newIds] = intern(oldLines, newLines);
    const Pairs pairs = alignIds(oldIds, newIds);
    QByteArray out;
    out.reserve(bytes->size());
    qsizetype i = 0;
    qsizetype j = 0;
    const auto hunk = [&](qsizetype toOld, qsizetype toNew) {
        if (toNew > j) {
            const std::optional<std::vector<EditPiece>> pieces =
                alignEdit(spanOf(oldLines, i, toOld).toString(), spanOf(newLines, j, toNew).toString(), name);
            if (!pieces)
                return false;
            for (const EditPiece& piece : *pieces)
                out += piece.kept + Charsets::encodeWithReferences(piece.typed, name);
        }
        i = toOld;
        j = toNew;
        return true;
    };
    const QString cut = QStringLiteral("An edit cuts a character of %1 in two, so what its other bytes were cannot "
                                       "be told. Undo that edit, or type it beside the character, and save again.")
                            .arg(QString::fromLatin1(name));
    for (const auto& [a, b] : pairs) {
        if (!hunk(a, b))
            return refuse(cut);
        const QStringView line = oldLines[size_t(a)];
        out += QByteArrayView(*bytes).sliced(line.data() - reading.data(), line.size());
        ++i;
        ++j;
    }
    if (!hunk(qsizetype(oldLines.size()), qsizetype(newLines.size())))
        return refuse(cut);
    return out;
}

std::optional<QByteArray> TextFileRecord::typedAnswer(const QString& text) const
{
    if (!guessed_)
        return std::nullopt;
    const std::optional<QByteArray> now = Charsets::declaredIn(text, declares_);
    if (!now || *now == "utf-8" || Charsets::declaredIn(text_, declares_) || !Charsets::canConvert(*now))
        return std::nullopt;
    if (*now == "windows-1252")
        return now;
    const std::optional<QByteArray> bytes = ownWindows1252Bytes();
    if (!bytes || !Charsets::decode(*bytes, *now))
        return std::nullopt;
    return now;
}

std::optional<QByteArray> TextFileRecord::typedMisfit(const QString& text) const
{
    if (!guessed_ || Charsets::declaredIn(text_, declares_))
        return std::nullopt;
    const std::optional<QByteArray> now = Charsets::declaredIn(text, declares_);
    if (!now || *now == "windows-1252")
        return std::nullopt;
    // The file was read by a guess: it is not UTF-8.
    if (*now == "utf-8")
        return now;
    const std::optional<QByteArray> bytes = ownWindows1252Bytes();
    if (bytes && Charsets::decode(*bytes, *now))
        return std::nullopt;
    return now;
}

void TextFileRecord::followDeclaration(const QString& text)
{
    if (!mark_.isEmpty() || guessed_)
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
    // Room for as many lines as the text before had: an edit seldom adds many.
    lines.reserve(lines_.size() + lines_.size() / 8 + 1);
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
    // A text whose every end is LF (as most editors hand a text back) is cut at each
    // LF found by the toolkit's fast search.
    if (!text.contains(u'\r') && (!unicode || !hasViewBreak(text))) {
        for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', start)) {
            addLine(at, End::Lf);
            start = at + 1;
        }
        addLine(n, End::None);
        return lines;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c > u'\r' && (!unicode || !isViewBreak(c)))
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
        } else if (c == 0xFDD0) {
            kind = End::FrameStart;
        } else if (c == 0xFDD1) {
            kind = End::FrameEnd;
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

bool TextFileRecord::hasLfEndsOnly(const QString& text) const
{
    return !text.contains(u'\r')
           && (breaks_ != LineBreaks::CrLfAndUnicodeSeparators
               || !hasViewBreak(text));
}

std::vector<TextFileRecord::Line> TextFileRecord::splitGiven(const QString& text, bool lfEnds) const
{
    // Only a text of LF ends reads as the text kept, whose ends are all LF.
    if (lines_.size() < 2 || !lfEnds)
        return split(text, nullptr);
    const qsizetype shorter = std::min(text.size(), text_.size());
    const char16_t* a = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* b = reinterpret_cast<const char16_t*>(text_.constData());
    // Compared a block at a time, then a character at a time in the block that differs.
    constexpr qsizetype kBlock = 2048;
    qsizetype prefix = 0;
    while (prefix + kBlock <= shorter && std::memcmp(a + prefix, b + prefix, kBlock * sizeof(char16_t)) == 0)
        prefix += kBlock;
    while (prefix < shorter && a[prefix] == b[prefix])
        ++prefix;
    const char16_t* aEnd = a + text.size();
    const char16_t* bEnd = b + text_.size();
    qsizetype suffix = 0;
    while (suffix + kBlock <= shorter - prefix
           && std::memcmp(aEnd - suffix - kBlock, bEnd - suffix - kBlock, kBlock * sizeof(char16_t)) == 0)
        suffix += kBlock;
    while (suffix < shorter - prefix && aEnd[-1 - suffix] == bEnd[-1 - suffix])
        ++suffix;
    // The lines before the first difference, each with its LF.
    size_t head = 0;
    qsizetype from = 0;
    while (head + 1 < lines_.size() && from + lines_[head].length + 1 <= prefix)
        from += lines_[head++].length + 1;
    // The lines after the last difference, each with the LF before it.
    size_t tail = 0;
    qsizetype covered = 0;
    while (tail + head + 1 < lines_.size()) {
        const qsizetype next = covered + lines_[lines_.size() - 1 - tail].length + 1;
        if (next > suffix || text.size() - next < from || text_.size() - next < from)
            break;
        covered = next;
        ++tail;
    }
    std::vector<Line> lines;
    lines.reserve(lines_.size() + lines_.size() / 8 + 1);
    for (size_t i = 0; i < head; ++i)
        lines.push_back({lines_[i].hash, lines_[i].length, End::Lf});
    std::vector<Line> middle = split(QStringView(text).mid(from, text.size() - covered - from), nullptr);
    if (tail > 0)
        middle.back().end = End::Lf;
    lines.insert(lines.end(), middle.begin(), middle.end());
    for (size_t i = lines_.size() - tail; i < lines_.size(); ++i)
        lines.push_back({lines_[i].hash, lines_[i].length, i + 1 == lines_.size() ? End::None : End::Lf});
    return lines;
}

TextFileRecord::End TextFileRecord::dominantOf(const std::vector<Line>& lines)
{
    // The separators of a rich-text view are no end that a new line should get.
    std::array<qsizetype, 8> count{};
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

// The lines' keys, read as they are needed: with each line's end mixed in, or not.
template<typename Lines>
struct KeyViewOf {
    const Lines& lines;
    bool withEnds;
    // An empty line of CR LF after a lone CR taken as one of LF: a text cannot hold LF
    // there, so an editor gives the empty line of LF that comes to follow a CR so.
    bool joinedAsLf = false;
    LineKey operator[](size_t i) const
    {
        const auto& line = lines[i];
        auto end = line.end;
        if (joinedAsLf && end == decltype(end)::CrLf && line.length == 0 && i > 0
            && lines[i - 1].end == decltype(end)::Cr)
            end = decltype(end)::Lf;
        return {withEnds ? line.hash ^ (size_t(end) + 1) * 0xC2B2AE3D27D4EB4Full : line.hash, line.length};
    }
};

// The old lines by key, open addressed in one array of line numbers: a million lines
// are looked up without a node to make or a pointer to chase each, and the table
// holds four bytes a slot. A slot keeps the first line put in it, by which its key is
// known; what the caller keeps for a key it keeps by slot.
template<typename Keys>
class LineTable {
public:
    static constexpr size_t kNone = size_t(-1);

    LineTable(const Keys& keys, size_t count) : keys_(keys)
    {
        size_t size = 16;
        while (size < count + count / 2)
            size *= 2;
        slots_.assign(size, 0);
        mask_ = size - 1;
    }
    [[nodiscard]] size_t size() const { return slots_.size(); }
    // The slot of old line `line`'s key, taken for it when new.
    size_t put(qsizetype line)
    {
        const LineKey key = keys_[size_t(line)];
        size_t at = start(key);
        while (slots_[at] != 0 && !(keys_[slots_[at] - 1] == key))
            at = (at + 1) & mask_;
        if (slots_[at] == 0)
            slots_[at] = quint32(line + 1);
        return at;
    }
    // The slot of `key`, or kNone.
    [[nodiscard]] size_t find(const LineKey& key) const
    {
        for (size_t at = start(key);; at = (at + 1) & mask_) {
            if (slots_[at] == 0)
                return kNone;
            if (keys_[slots_[at] - 1] == key)
                return at;
        }
    }
    // The line the slot was taken for.
    [[nodiscard]] qsizetype line(size_t slot) const { return qsizetype(slots_[slot]) - 1; }

private:
    size_t start(const LineKey& key) const
    {
        size_t h = LineKeyHash()(key);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h & mask_;
    }
    const Keys& keys_;
    std::vector<quint32> slots_; // a line's number plus one; 0 for a free slot
    size_t mask_ = 0;
};

// The longest run of `pairs` (ordered by their second index) whose first indexes rise
// too. Of runs equally long the one of the earliest pairs is taken: where a line and
// its neighbour change places, the line that stayed is the first one, and the line
// cut and pasted after it is the one that moved.
std::vector<std::pair<qsizetype, qsizetype>> longestRising(const std::vector<std::pair<qsizetype, qsizetype>>& pairs)
{
    // Worked from the last pair back as the longest falling run: each length keeps
    // the pair seen last, which is the earliest.
    const size_t count = pairs.size();
    const auto at = [&](size_t k) -> const std::pair<qsizetype, qsizetype>& { return pairs[count - 1 - k]; };
    std::vector<size_t> tops; // for each length, the run's last pair with the largest first index
    std::vector<qsizetype> previous(count, -1);
    for (size_t k = 0; k < count; ++k) {
        const auto top = std::lower_bound(tops.begin(), tops.end(), at(k).first,
                                          [&](size_t t, qsizetype first) { return at(t).first > first; });
        if (top != tops.begin())
            previous[k] = qsizetype(*(top - 1));
        if (top == tops.end())
            tops.push_back(k);
        else
            *top = k;
    }
    std::vector<std::pair<qsizetype, qsizetype>> run;
    for (qsizetype k = tops.empty() ? -1 : qsizetype(tops.back()); k >= 0; k = previous[size_t(k)])
        run.push_back(at(size_t(k)));
    return run;
}

// Appends the pairs of lines found unchanged between was[oldFrom, oldFrom + n) and
// now[newFrom, newFrom + m), in order: the shortest edit script, bounded so that a
// stretch rewritten throughout costs no more than a bounded search (and then no
// line of it is taken as unchanged).
template<typename Lines>
bool shortestScript(const Lines& was, const Lines& now, qsizetype oldFrom, qsizetype n, qsizetype newFrom,
                    qsizetype m, std::vector<std::pair<qsizetype, qsizetype>>& same)
{
    const auto a = [&](qsizetype i) -> auto { return was[size_t(oldFrom + i)]; };
    const auto b = [&](qsizetype j) -> auto { return now[size_t(newFrom + j)]; };
    const qsizetype limit = std::min(n + m, kMaxDiffSteps);
    const qsizetype offset = limit + 1;
    std::vector<qsizetype> v(size_t(2 * limit + 3), 0);
    std::vector<std::vector<qsizetype>> trace;
    // The steps and the lines compared are bounded too: long stretches of lines
    // alike (a text of identical lines, edited here and there) would compare each
    // line once per step, and the lines paired in order do as well there.
    qsizetype budget = std::max<qsizetype>(qsizetype(1) << 20, 4 * (n + m));
    bool found = false;
    for (qsizetype d = 0; d <= limit && !found && budget > 0; ++d) {
        // What the furthest reaches were before this step, for k in -d-1 .. d+1.
        trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)])
                              ? v[size_t(offset + k + 1)]
                              : v[size_t(offset + k - 1)] + 1;
            qsizetype y = x - k;
            const qsizetype from = x;
            while (x < n && y < m && a(x) == b(y)) {
                ++x;
                ++y;
            }
            budget -= x - from + 1;
            v[size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;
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
    return true;
}

// How many characters `a` and `b` share at their start, and then at their end.
std::pair<qsizetype, qsizetype> sharedStartAndEnd(QStringView a, QStringView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype start = 0;
    while (start < shorter && a[start] == b[start])
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && a[a.size() - 1 - end] == b[b.size() - 1 - end])
        ++end;
    return {start, end};
}

void keptMarks(QStringView was, QStringView now, qsizetype oldFrom, qsizetype newFrom,
               std::vector<std::pair<qsizetype, qsizetype>>& kept);

// keptMarks of `was` and `now` cut at a piece of text near the middle of `now` that
// each holds once (the piece itself kept); false when no such piece was found.
bool splitAtPieceFoundOnce(QStringView was, QStringView now, qsizetype oldFrom, qsizetype newFrom,
                           std::vector<std::pair<qsizetype, qsizetype>>& kept)
{
    constexpr QChar kMark(QChar::ReplacementCharacter);
    constexpr qsizetype kPiece = 16;
    for (int attempt = 0; attempt < 32 && now.size() >= 2 * kPiece; ++attempt) {
        const qsizetype at = now.size() / 2 + (attempt % 2 ? 1 : -1) * ((attempt + 1) / 2) * (kPiece / 2);
        if (at < 0 || at + kPiece > now.size())
            continue;
        const QStringView piece = now.sliced(at, kPiece);
        const qsizetype in = was.indexOf(piece);
        if (in < 0 || was.indexOf(piece, in + 1) >= 0 || now.indexOf(piece) != at || now.indexOf(piece, at + 1) >= 0)
            continue;
        keptMarks(was.first(in), now.first(at), oldFrom, newFrom, kept);
        for (qsizetype k = 0; k < kPiece; ++k)
            if (piece[k] == kMark)
                kept.emplace_back(oldFrom + in + k, newFrom + at + k);
        keptMarks(was.sliced(in + kPiece), now.sliced(at + kPiece), oldFrom + in + kPiece, newFrom + at + kPiece, kept);
        return true;
    }
    return false;
}

// Appends the pairs of places (in `was` from `oldFrom`, in `now` from `newFrom`) of
// the replacement marks that the edit from `was` to `now` keeps, in order: those of
// the start and end the two share, and between them those the shortest edit keeps.
// Where that search is beyond its bound (edits spread all over a long text), the two
// are cut at a piece of text found once in each and each side is told apart the same
// way; a side that still cannot be told takes its marks in order when it holds as
// many on each side.
void keptMarks(QStringView was, QStringView now, qsizetype oldFrom, qsizetype newFrom,
               std::vector<std::pair<qsizetype, qsizetype>>& kept)
{
    constexpr QChar kMark(QChar::ReplacementCharacter);
    const auto [prefix, suffix] = sharedStartAndEnd(was, now);
    for (qsizetype i = was.indexOf(kMark); i >= 0 && i < prefix; i = was.indexOf(kMark, i + 1))
        kept.emplace_back(oldFrom + i, newFrom + i);
    const QStringView a = was.sliced(prefix, was.size() - suffix - prefix);
    const QStringView b = now.sliced(prefix, now.size() - suffix - prefix);
    oldFrom += prefix;
    newFrom += prefix;
    if (a.contains(kMark) && b.contains(kMark)) {
        // A long text is cut first: the search would be beyond its bound for edits
        // spread all over it, and would cost the most finding so.
        constexpr qsizetype kSearchedWhole = 4096;
        bool told = a.size() + b.size() > kSearchedWhole && splitAtPieceFoundOnce(a, b, oldFrom, newFrom, kept);
        if (!told) {
            std::vector<std::pair<qsizetype, qsizetype>> same;
            told = shortestScript(a, b, 0, a.size(), 0, b.size(), same);
            for (const auto& [i, j] : same)
                if (a[i] == kMark)
                    kept.emplace_back(oldFrom + i, newFrom + j);
        }
        if (!told && a.size() + b.size() <= kSearchedWhole)
            told = splitAtPieceFoundOnce(a, b, oldFrom, newFrom, kept);
        if (!told && a.count(kMark) == b.count(kMark)) {
            for (qsizetype i = a.indexOf(kMark), j = b.indexOf(kMark); i >= 0 && j >= 0;
                 i = a.indexOf(kMark, i + 1), j = b.indexOf(kMark, j + 1))
                kept.emplace_back(oldFrom + i, newFrom + j);
        }
    }
    for (qsizetype i = a.size(); i < a.size() + suffix; ++i)
        if (was[prefix + i] == kMark)
            kept.emplace_back(oldFrom + i, newFrom + b.size() + (i - a.size()));
}

// A quick hash of a line's characters, eight bytes at a time: pages of a hundred thousand
// lines are numbered so, both sides, at each save.
quint64 quickHash(QStringView text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = size_t(text.size()) * sizeof(QChar);
    quint64 h = 0x9E3779B97F4A7C15ull ^ n;
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        quint64 w;
        std::memcpy(&w, p + k, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    quint64 w = 0;
    std::memcpy(&w, p + k, n - k);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 32);
}

std::pair<std::vector<quint32>, std::vector<quint32>> intern(const std::vector<QStringView>& a,
                                                             const std::vector<QStringView>& b)
{
    std::vector<quint64> hashesOfA;
    hashesOfA.reserve(a.size());
    for (const QStringView item : a)
        hashesOfA.push_back(quickHash(item));
    std::vector<quint64> hashesOfB;
    hashesOfB.reserve(b.size());
    for (const QStringView item : b)
        hashesOfB.push_back(quickHash(item));
    return intern(a, hashesOfA, b, hashesOfB);
}

std::pair<std::vector<quint32>, std::vector<quint32>> intern(const std::vector<QStringView>& a,
                                                             const std::vector<quint64>& hashesOfA,
                                                             const std::vector<QStringView>& b,
                                                             const std::vector<quint64>& hashesOfB)
{
    // Open addressing over the hashes; a hit is compared in full.
    size_t size = 16;
    while (size < 2 * (a.size() + b.size()))
        size *= 2;
    const size_t mask = size - 1;
    std::vector<quint32> places(size, 0); // a number plus one; 0 for a free slot
    std::vector<QStringView> first;      // by number: the first line that took it
    std::vector<quint64> hashes;
    const auto number = [&](const std::vector<QStringView>& list, const std::vector<quint64>& hashesOfList) {
        std::vector<quint32> out;
        out.reserve(list.size());
        for (size_t k = 0; k < list.size(); ++k) {
            const QStringView item = list[k];
            // Mixed again: a hash given may vary little in its low bits.
            quint64 h = hashesOfList[k] * 0x9E3779B97F4A7C15ull;
            h ^= h >> 32;
            size_t at = size_t(h) & mask;
            while (places[at] != 0 && !(hashes[places[at] - 1] == h && first[places[at] - 1] == item))
                at = (at + 1) & mask;
            if (places[at] == 0) {
                first.push_back(item);
                hashes.push_back(h);
                places[at] = quint32(first.size());
            }
            out.push_back(places[at] - 1);
        }
        return out;
    };
    std::vector<quint32> numbersOfA = number(a, hashesOfA);
    return {std::move(numbersOfA), number(b, hashesOfB)};
}

// Aligns a[a0, a1) with b[b0, b1), appending the pairs to `out` in order.
void alignStretch(const std::vector<quint32>& a, const std::vector<quint32>& b, qsizetype a0, qsizetype a1,
                  qsizetype b0, qsizetype b1, int depth, const std::vector<quint32>* weights, Pairs& out);

// Pairs of a[a0, a1) and b[b0, b1) by runs alike found step by step: from where the two
// were last matched, the run of `kRun` elements alike that lies nearest ahead on both
// sides (the least taken away and typed before it) is taken and followed as far as the
// two stay alike; the short stretches between runs are matched in full. Linear in the
// stretch for edits spread all over it, where no element is found once to anchor on.
void nearestRuns(const std::vector<quint32>& a, const std::vector<quint32>& b, qsizetype a0, qsizetype a1,
                 qsizetype b0, qsizetype b1, const std::vector<quint32>* weights, Pairs& out)
{
    constexpr qsizetype kRun = 8;
    // The stretches between runs are matched without searching for runs again.
    constexpr int kNoMoreRuns = 1 << 20;
    const auto runHash = [](const std::vector<quint32>& v, qsizetype at) {
        quint64 h = 0x9E3779B97F4A7C15ull;
        for (qsizetype k = 0; k < kRun; ++k)
            h = (h ^ v[size_t(at + k)]) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 31);
    };
    const auto alike = [&](qsizetype x, qsizetype y) {
        for (qsizetype k = 0; k < kRun; ++k)
            if (a[size_t(x + k)] != b[size_t(y + k)])
                return false;
        return true;
    };
    // Every run of `b` by its hash, then by where it starts.
    std::vector<std::pair<quint64, qsizetype>> runs;
    for (qsizetype y = b0; y + kRun <= b1; ++y)
        runs.emplace_back(runHash(b, y), y);
    std::sort(runs.begin(), runs.end());
    qsizetype i = a0;
    qsizetype j = b0;
    while (i + kRun <= a1 && j + kRun <= b1) {
        qsizetype bestX = -1;
        qsizetype bestY = -1;
        for (qsizetype x = i; x + kRun <= a1 && (bestX < 0 || x - i < (bestX - i) + (bestY - j)); ++x) {
            const quint64 h = runHash(a, x);
            for (auto it = std::lower_bound(runs.begin(), runs.end(), std::pair(h, j)); it != runs.end() && it->first == h;
                 ++it) {
                if (!alike(x, it->second))
                    continue;
                if (bestX < 0 || (x - i) + (it->second - j) < (bestX - i) + (bestY - j)) {
                    bestX = x;
                    bestY = it->second;
                }
                break; // the nearest of this run in `b`
            }
        }
        if (bestX < 0)
            break;
        alignStretch(a, b, i, bestX, j, bestY, kNoMoreRuns, weights, out);
        i = bestX;
        j = bestY;
        while (i < a1 && j < b1 && a[size_t(i)] == b[size_t(j)])
            out.emplace_back(i++, j++);
    }
    alignStretch(a, b, i, a1, j, b1, kNoMoreRuns, weights, out);
}

void alignStretch(const std::vector<quint32>& a, const std::vector<quint32>& b, qsizetype a0, qsizetype a1,
                  qsizetype b0, qsizetype b1, int depth, const std::vector<quint32>* weights, Pairs& out)
{
    // The table of the whole common subsequence is taken only where it is small.
    constexpr qsizetype kCells = 4 * 1024 * 1024;
    // Each round of anchoring works through its stretch once; a stretch that would need
    // many rounds is finished by the bounded search.
    constexpr int kMaxRounds = 48;
    while (a0 < a1 && b0 < b1 && a[size_t(a0)] == b[size_t(b0)])
        out.emplace_back(a0++, b0++);
    qsizetype tail = 0;
    while (tail < a1 - a0 && tail < b1 - b0 && a[size_t(a1 - 1 - tail)] == b[size_t(b1 - 1 - tail)])
        ++tail;
    a1 -= tail;
    b1 -= tail;
    const qsizetype n = a1 - a0;
    const qsizetype m = b1 - b0;
    if (n > 0 && m > 0) {
        if (n * m <= kCells) {
            const auto slice = [](const std::vector<quint32>& v, qsizetype from, qsizetype count) {
                return std::vector<quint32>(v.begin() + from, v.begin() + from + count);
            };
            const std::optional<Pairs> run = commonRun(slice(a, a0, n), slice(b, b0, m), kCells,
                                                         weights ? weights->data() + a0 : nullptr);
            for (const auto& [i, j] : *run)
                out.emplace_back(a0 + i, b0 + j);
        } else {
            // Elements found once on each side, in the longest run that keeps their order.
            Pairs unique;
            quint32 largest = 0;
            for (qsizetype i = a0; i < a1; ++i)
                largest = std::max(largest, a[size_t(i)]);
            for (qsizetype j = b0; j < b1; ++j)
                largest = std::max(largest, b[size_t(j)]);
            if (qsizetype(largest) < 4 * (n + m)) {
                // Numbered densely (lines and pieces as `intern` numbers them): counted in
                // a table by number, which costs a fraction of a hash map's look-ups.
                struct Count {
                    qsizetype where = 0; // in `a`
                    quint8 inA = 0;      // how often, at most 2
                    quint8 inB = 0;
                };
                std::vector<Count> counts(size_t(largest) + 1);
                for (qsizetype i = a0; i < a1; ++i) {
                    Count& c = counts[a[size_t(i)]];
                    c.where = i;
                    c.inA = quint8(std::min(c.inA + 1, 2));
                }
                for (qsizetype j = b0; j < b1; ++j) {
                    Count& c = counts[b[size_t(j)]];
                    c.inB = quint8(std::min(c.inB + 1, 2));
                }
                for (qsizetype j = b0; j < b1; ++j) {
                    const Count& c = counts[b[size_t(j)]];
                    if (c.inA == 1 && c.inB == 1)
                        unique.emplace_back(c.where, j);
                }
            } else {
                std::unordered_map<quint32, std::pair<qsizetype, int>> seen; // where in `a`, and how often (at most 2)
                seen.reserve(size_t(n));
                for (qsizetype i = a0; i < a1; ++i) {
                    auto [it, added] = seen.try_emplace(a[size_t(i)], i, 0);
                    it->second.second = std::min(it->second.second + 1, 2);
                }
                std::unordered_map<quint32, int> inB;
                inB.reserve(size_t(m));
                for (qsizetype j = b0; j < b1; ++j)
                    if (seen.count(b[size_t(j)]))
                        ++inB[b[size_t(j)]];
                for (qsizetype j = b0; j < b1; ++j) {
                    const auto it = seen.find(b[size_t(j)]);
                    if (it != seen.end() && it->second.second == 1 && inB[b[size_t(j)]] == 1)
                        unique.emplace_back(it->second.first, j);
                }
            }
            const Pairs anchors = depth < kMaxRounds ? longestRising(unique) : Pairs();
            if (!anchors.empty()) {
                qsizetype i = a0;
                qsizetype j = b0;
                for (const auto& [ai, bj] : anchors) {
                    alignStretch(a, b, i, ai, j, bj, depth + 1, weights, out);
                    out.emplace_back(ai, bj);
                    i = ai + 1;
                    j = bj + 1;
                }
                alignStretch(a, b, i, a1, j, b1, depth + 1, weights, out);
            } else if (!shortestScript(a, b, a0, n, b0, m, out) && depth < kMaxRounds) {
                // Nothing unique, and the shortest edit beyond its bound: edits all over a
                // long stretch of elements each found many times (Replace All over a page
                // that repeats its lines). Runs alike are found nearest ahead instead.
                nearestRuns(a, b, a0, a1, b0, b1, weights, out);
            }
        }
    }
    for (qsizetype k = 0; k < tail; ++k)
        out.emplace_back(a1 + k, b1 + k);
}

Pairs alignIds(const std::vector<quint32>& a, const std::vector<quint32>& b, const std::vector<quint32>* weights)
{
    Pairs out;
    out.reserve(std::min(a.size(), b.size()));
    alignStretch(a, b, 0, qsizetype(a.size()), 0, qsizetype(b.size()), 0, weights, out);
    return out;
}

// `text` cut into pieces where its content says: after a character whose hash of the
// characters up to it (the last 32 weigh) has its low bits clear, about every 64
// characters, and at the latest every 1024. An edit changes the cuts only near it.
std::vector<QStringView> piecesOf(QStringView text)
{
    constexpr quint32 kMask = 63;
    constexpr qsizetype kLongest = 1024;
    std::vector<QStringView> out;
    quint32 h = 0;
    qsizetype from = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        quint32 c = text[k].unicode();
        c = (c + 0x9E3779B9u) * 0x85EBCA6Bu;
        h = (h << 1) + (c ^ (c >> 15));
        if ((h & kMask) == 0 || k + 1 - from >= kLongest) {
            out.push_back(text.sliced(from, k + 1 - from));
            from = k + 1;
        }
    }
    if (from < text.size())
        out.push_back(text.sliced(from));
    return out;
}

std::vector<QStringView> lineViews(QStringView text, bool keepEnds)
{
    std::vector<QStringView> out;
    qsizetype from = 0;
    if (!keepEnds || !text.contains(u'\r')) {
        for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', from)) {
            out.push_back(text.sliced(from, lf + (keepEnds ? 1 : 0) - from));
            from = lf + 1;
        }
        out.push_back(text.sliced(from));
        return out;
    }
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] == u'\n' || (text[k] == u'\r' && (k + 1 == text.size() || text[k + 1] != u'\n'))) {
            out.push_back(text.sliced(from, k + 1 - from));
            from = k + 1;
        }
    }
    out.push_back(text.sliced(from));
    return out;
}

// Characters of `a` and `b` matched, appended to `out` in order, as pairs of places from
// `aFrom` and `bFrom` on; `shiftedA` and `shiftedB` as alignText takes them.
void alignCharacters(QStringView a, QStringView b, qsizetype aFrom, qsizetype bFrom, Pairs& out, bool shiftedA,
                     bool shiftedB)
{
    // A letter of the file outweighs any ASCII typed, and is never taken for it: a byte
    // beyond ASCII, and every byte of a run shifted out of ASCII (from ESC $ to ESC ( ,
    // its escapes too) counts apart from the same byte outside such a run.
    constexpr quint32 kLetter = 4096;
    constexpr quint32 kShifted = 0x10000;
    // A piece of a longer text may start inside a shifted run: its letters there are
    // shifted as in the whole, not taken for ASCII until the piece's first escape.
    const auto number = [](QStringView text, bool shifted) {
        std::vector<quint32> out(size_t(text.size()));
        ShiftFollower state(text, shifted);
        for (qsizetype k = 0; k < text.size(); ++k) {
            const char16_t c = text[k].unicode();
            out[size_t(k)] = c | (state.at(k) || c == 0x1B ? kShifted : 0);
        }
        return out;
    };
    const std::vector<quint32> x = number(a, shiftedA);
    const std::vector<quint32> y = number(b, shiftedB);
    std::vector<quint32> weights(x.size(), 1);
    for (size_t k = 0; k < x.size(); ++k)
        if (x[k] >= 0x80)
            weights[k] = kLetter;
    for (const auto& [i, j] : alignIds(x, y, &weights))
        out.emplace_back(aFrom + i, bFrom + j);
}

// The pairs of characters an alignment of `a` and `b` with the fewest characters taken
// away and typed keeps (the greedy walk along diagonals), or nothing when that takes more
// than `maxEdits` of them. Its cost grows with the length times the edits, not with the
// square of the length: a few edits anywhere in a long text are found exactly, however
// alike its parts are.
std::optional<Pairs> fewestEdits(QStringView a, QStringView b, qsizetype maxEdits)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    const qsizetype offset = maxEdits + 1;
    std::vector<qsizetype> v(size_t(2 * offset + 1), 0);
    std::vector<std::vector<qsizetype>> trace; // v after each number d of edits, from -d-1 to d+1
    qsizetype edits = -1;
    for (qsizetype d = 0; d <= maxEdits && edits < 0; ++d) {
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)])
                              ? v[size_t(offset + k + 1)]
                              : v[size_t(offset + k - 1)] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                edits = d;
                break;
            }
        }
        trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
    }
    if (edits < 0)
        return std::nullopt;
    Pairs out;
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = edits; d > 0; --d) {
        const std::vector<qsizetype>& before = trace[size_t(d - 1)];
        const qsizetype at = d; // where diagonal 0 stands in `before`
        const qsizetype k = x - y;
        const qsizetype from =
            k == -d || (k != d && before[size_t(at + k - 1)] < before[size_t(at + k + 1)]) ? k + 1 : k - 1;
        const qsizetype fromX = before[size_t(at + from)];
        const qsizetype fromY = fromX - from;
        while (x > fromX && y > fromY)
            out.emplace_back(--x, --y);
        x = fromX;
        y = fromY;
    }
    while (x > 0 && y > 0)
        out.emplace_back(--x, --y);
    std::reverse(out.begin(), out.end());
    return out;
}

Pairs alignText(QStringView a, QStringView b, bool shiftedA, bool shiftedB)
{
    constexpr qsizetype kLetterByLetter = 4 * 1024 * 1024;
    Pairs out;
    // At most one pair a letter of the shorter: grown a pair at a time, a megabyte's
    // pairs are copied and their memory faulted in again at every growth.
    out.reserve(size_t(std::min(a.size(), b.size())));
    // What the two share at their start and end stays paired as it stands: between edits
    // in a long run of pieces alike, the pieces would otherwise pair equally well one
    // piece along, one piece of the file then taken away and its like taken for typed.
    if (const auto [start, end] = sharedStartAndEnd(a, b); start + end > 0) {
        for (qsizetype k = 0; k < start; ++k)
            out.emplace_back(k, k);
        // The two share their start, but not the escape a shared start may end with.
        const bool middleA = ShiftFollower(a, shiftedA).at(start);
        const bool middleB = ShiftFollower(b, shiftedB).at(start);
        for (const auto& [i, j] : alignText(a.sliced(start, a.size() - start - end),
                                            b.sliced(start, b.size() - start - end), middleA, middleB))
            out.emplace_back(start + i, start + j);
        for (qsizetype k = end; k > 0; --k)
            out.emplace_back(a.size() - k, b.size() - k);
        return out;
    }
    // A few edits are found exactly, within a bounded cost: the pieces' alignment below
    // may pair runs alike one run along.
    if (a.size() * b.size() > kLetterByLetter) {
        constexpr qsizetype kSteps = 256 * 1024 * 1024;
        const qsizetype maxEdits = std::min<qsizetype>(1024, std::max<qsizetype>(16, kSteps / (a.size() + b.size())));
        if (std::optional<Pairs> fewest = fewestEdits(a, b, maxEdits))
            return *fewest;
    }
    if (a.size() * b.size() <= kLetterByLetter) {
        alignCharacters(a, b, 0, 0, out, shiftedA, shiftedB);
        return out;
    }
    const std::vector<QStringView> pa = piecesOf(a);
    const std::vector<QStringView> pb = piecesOf(b);
    std::vector<qsizetype> startA(pa.size() + 1, 0);
    std::vector<qsizetype> startB(pb.size() + 1, 0);
    for (size_t k = 0; k < pa.size(); ++k)
        startA[k + 1] = startA[k] + pa[k].size();
    for (size_t k = 0; k < pb.size(); ++k)
        startB[k + 1] = startB[k] + pb[k].size();
    const auto [ia, ib] = intern(pa, pb);
    qsizetype i = 0; // next piece of `a` not yet matched
    qsizetype j = 0;
    ShiftFollower stateA(a, shiftedA);
    ShiftFollower stateB(b, shiftedB);
    const auto between = [&](qsizetype toA, qsizetype toB) {
        const qsizetype fromA = startA[size_t(i)];
        const qsizetype fromB = startB[size_t(j)];
        const QStringView gapA = a.sliced(fromA, startA[size_t(toA)] - fromA);
        const QStringView gapB = b.sliced(fromB, startB[size_t(toB)] - fromB);
        if (!gapA.isEmpty() && !gapB.isEmpty())
            alignCharacters(gapA, gapB, fromA, fromB, out, stateA.at(fromA), stateB.at(fromB));
    };
    for (const auto& [pi, pj] : alignIds(ia, ib)) {
        between(pi, pj);
        for (qsizetype k = 0; k < pa[size_t(pi)].size(); ++k)
            out.emplace_back(startA[size_t(pi)] + k, startB[size_t(pj)] + k);
        i = pi + 1;
        j = pj + 1;
    }
    between(qsizetype(pa.size()), qsizetype(pb.size()));
    return out;
}

// alignText's pairs of `a` and `b` (neither starting shifted), each put as `from[j] = i`:
// the start and end the two share, a long line's whole but for an edit, are not listed
// pair by pair first.
void alignInto(QStringView a, QStringView b, std::vector<qsizetype>& from)
{
    const auto [start, end] = sharedStartAndEnd(a, b);
    if (start + end == 0) {
        for (const auto& [i, j] : alignText(a, b))
            from[size_t(j)] = i;
        return;
    }
    for (qsizetype k = 0; k < start; ++k)
        from[size_t(k)] = k;
    const bool middleA = ShiftFollower(a).at(start);
    const bool middleB = ShiftFollower(b).at(start);
    for (const auto& [i, j] :
         alignText(a.sliced(start, a.size() - start - end), b.sliced(start, b.size() - start - end), middleA, middleB))
        from[size_t(start + j)] = start + i;
    for (qsizetype k = end; k > 0; --k)
        from[size_t(b.size() - k)] = a.size() - k;
}

} // namespace

std::vector<qsizetype> TextFileRecord::match(const std::vector<Line>& now, bool endsKept,
                                             std::vector<char>* paired, bool* endsTold) const
{
    if (paired)
        paired->assign(now.size(), 0);
    using KeyView = KeyViewOf<std::vector<Line>>;
    const std::vector<Line>& was = lines_;
    std::vector<qsizetype> source(now.size(), -1);
    std::vector<std::pair<qsizetype, qsizetype>> same;
    same.reserve(std::min(was.size(), now.size()) + 1);

    // A text whose lines end in more than one way carries the ends its editor kept:
    // there a line is its content and its end, so that of lines alike (blank lines,
    // braces) each is found as the line it is. A text of one end throughout says
    // nothing about its lines' ends (an editor that makes every end alike).
    bool mixedEnds = false;
    // All three of LF, CR and CR LF: no editor that makes its ends alike hands that back.
    bool threeKinds = false;
    {
        std::array<bool, 4> seen{};
        for (const Line& line : now)
            if (line.end == End::Lf || line.end == End::Cr || line.end == End::CrLf)
                seen[size_t(line.end)] = true;
        const int kinds = int(seen[size_t(End::Lf)]) + int(seen[size_t(End::Cr)]) + int(seen[size_t(End::CrLf)]);
        mixedEnds = kinds > 1;
        threeKinds = kinds == 3;
    }
    // An editor given the text with its ends made alike hands it back so, but for the
    // lines typed, which carry the end it types: the lines it shares with the file at
    // their start and end then end otherwise than in the file, most of them (some may
    // be lines alike taken for one another there).
    // The ends are compared as a whole over each shared stretch, not line by line:
    // lines alike of different ends that changed places there (two blank lines, one
    // moved past the other) still end as they did in the file, only in another order.
    // Such an editor types one end, so a text of all three kinds is not one of its.
    if (mixedEnds && !threeKinds) {
        const size_t shorter = std::min(was.size(), now.size());
        size_t head = 0;
        while (head + 1 < shorter && head < 4096 && was[head] == now[head])
            ++head;
        size_t tail = 0;
        while (tail + 1 < shorter - head && tail < 4096
               && was[was.size() - 2 - tail] == now[now.size() - 2 - tail])
            ++tail;
        // How many lines of the stretches keep their content and end, and how many their
        // content, in whatever order.
        std::vector<std::tuple<size_t, qsizetype, End>> olds;
        std::vector<std::tuple<size_t, qsizetype, End>> news;
        const auto take = [](std::vector<std::tuple<size_t, qsizetype, End>>& into, const std::vector<Line>& lines,
                             size_t from, size_t count) {
            for (size_t k = from; k < from + count; ++k)
                into.emplace_back(lines[k].hash, lines[k].length, lines[k].end);
        };
        // Too few lines shared at the start and end say little (a block moved to the top
        // leaves a line or two there): the whole texts are compared instead.
        constexpr size_t kEnoughShared = 32;
        if (head + tail >= kEnoughShared) {
            take(olds, was, 0, head);
            take(olds, was, was.size() - 1 - tail, tail);
            take(news, now, 0, head);
            take(news, now, now.size() - 1 - tail, tail);
        } else {
            take(olds, was, 0, was.size() - 1);
            take(news, now, 0, now.size() - 1);
        }
        std::sort(olds.begin(), olds.end());
        std::sort(news.begin(), news.end());
        const auto shared = [&](bool withEnds) {
            const auto key = [withEnds](const std::tuple<size_t, qsizetype, End>& line) {
                return std::tuple(std::get<0>(line), std::get<1>(line), withEnds ? std::get<2>(line) : End::None);
            };
            size_t same = 0;
            for (auto o = olds.begin(), w = news.begin(); o != olds.end() && w != news.end();) {
                if (key(*o) < key(*w)) {
                    ++o;
                } else if (key(*w) < key(*o)) {
                    ++w;
                } else {
                    ++same;
                    ++o;
                    ++w;
                }
            }
            return same;
        };
        if (shared(true) * 2 < shared(false))
            mixedEnds = false;
    }
    if (endsTold)
        *endsTold = mixedEnds;
    const KeyView a{was, mixedEnds};
    const KeyView b{now, mixedEnds};

    // Stretches still to match, taken in order so that `same` comes out in order.
    struct Stretch {
        qsizetype oldFrom, oldTo, newFrom, newTo;
        int depth = 0;
    };
    // Each round of anchoring works through its stretches once; a text that would
    // need many rounds is finished by the bounded search instead.
    constexpr int kMaxRounds = 32;
    std::vector<Stretch> todo{{0, qsizetype(was.size()), 0, qsizetype(now.size())}};
    while (!todo.empty()) {
        Stretch s = todo.back();
        todo.pop_back();
        if (s.oldFrom < 0) {
            // A marker: -oldFrom pairs from (oldTo, newTo) on (an anchor, or the lines
            // a stretch ends with), to emit once the stretch before them is done.
            for (qsizetype k = 0; k < -s.oldFrom; ++k)
                same.emplace_back(s.oldTo + k, s.newTo + k);
            continue;
        }
        while (s.oldFrom < s.oldTo && s.newFrom < s.newTo && a[size_t(s.oldFrom)] == b[size_t(s.newFrom)])
            same.emplace_back(s.oldFrom++, s.newFrom++);
        qsizetype tail = 0;
        while (tail < s.oldTo - s.oldFrom && tail < s.newTo - s.newFrom
               && a[size_t(s.oldTo - 1 - tail)] == b[size_t(s.newTo - 1 - tail)])
            ++tail;
        s.oldTo -= tail;
        s.newTo -= tail;
        // The tail is emitted after the middle: pushed first, popped last.
        if (tail > 0)
            todo.push_back({-tail, s.oldTo, -1, s.newTo});
        const qsizetype n = s.oldTo - s.oldFrom;
        const qsizetype m = s.newTo - s.newFrom;
        if (n == 0 || m == 0)
            continue;

        // Lines that occur once on each side. The tables are the stretch's own, sized
        // for it: one table kept for the whole text would cost its full size to clear
        // for every stretch, and a text edited every other line has a stretch per edit.
        // For each key of the stretch's old lines: how often it occurs on each side (no
        // more than twice counted) and, where once, on which old line.
        LineTable<KeyView> table(a, size_t(n));
        std::vector<quint8> oldCount(table.size(), 0);
        std::vector<quint8> newCount(table.size(), 0);
        for (qsizetype i = s.oldFrom; i < s.oldTo; ++i) {
            quint8& count = oldCount[table.put(i)];
            count = quint8(std::min(count + 1, 2));
        }
        for (qsizetype j = s.newFrom; j < s.newTo; ++j) {
            const size_t slot = table.find(b[size_t(j)]);
            if (slot != table.kNone)
                newCount[slot] = quint8(std::min(newCount[slot] + 1, 2));
        }
        std::vector<std::pair<qsizetype, qsizetype>> unique;
        for (qsizetype j = s.newFrom; j < s.newTo; ++j) {
            const size_t slot = table.find(b[size_t(j)]);
            if (slot != table.kNone && oldCount[slot] == 1 && newCount[slot] == 1)
                unique.emplace_back(table.line(slot), j);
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
        shortestScript(a, b, s.oldFrom, n, s.newFrom, m, same);
    }
    std::vector<char> taken(was.size(), 0);
    const size_t sameCount = same.size();
    for (const auto& [si, sj] : same) {
        source[size_t(sj)] = si;
        taken[size_t(si)] = 1;
    }

    // Lines moved (cut and pasted elsewhere, or passed by a neighbour that moved) are
    // the lines they were: each new line left over takes the first old line left over
    // that is alike, as a whole with its end, then by its content alone (the last
    // line, which has no end, moved before another one).
    size_t oldLeft = was.size() - sameCount;
    size_t newLeft = now.size() - sameCount;
    const auto takeMoved = [&](bool withEnds, bool joinedAsLf) {
        if (oldLeft == 0 || newLeft == 0)
            return;
        const KeyView oldKeys{was, withEnds};
        const KeyView newKeys{now, withEnds, joinedAsLf};
        // For each content, the first old line left over, each chained to the next.
        LineTable<KeyView> table(oldKeys, oldLeft);
        std::vector<qsizetype> first(table.size(), 0); // by slot: one more than the first line left; 0 for none
        std::vector<qsizetype> next(was.size(), 0);
        for (size_t i = was.size(); i-- > 0;) {
            if (taken[i])
                continue;
            qsizetype& head = first[table.put(qsizetype(i))];
            next[i] = head;
            head = qsizetype(i) + 1;
        }
        for (size_t j = 0; j < now.size(); ++j) {
            if (source[j] >= 0)
                continue;
            const size_t slot = table.find(newKeys[j]);
            if (slot == table.kNone || first[slot] == 0)
                continue;
            const qsizetype i = first[slot] - 1;
            source[j] = i;
            taken[size_t(i)] = 1;
            first[slot] = next[size_t(i)];
            --oldLeft;
            --newLeft;
        }
    };
    if (mixedEnds) {
        takeMoved(true, false);
        takeMoved(true, true);
    }
    takeMoved(false, false);

    // Between unchanged lines, removed and added lines pair up: such a line was edited
    // and keeps its end; the added lines left over are new. A line's end stays where an
    // editor leaves it as the text around it changes (Enter typed inside a line puts the
    // new end before the line's own; joining two lines keeps the second one's), so the
    // lines pair up from the end of each stretch. Where the text still carries the ends
    // its editor kept, a removed line pairs with the added line that still has its end,
    // as long as more lines are left on that side than on the other.
    std::vector<qsizetype> removed;
    std::vector<qsizetype> added;
    const auto pairUp = [&](qsizetype fromOld, qsizetype toOld, qsizetype fromNew, qsizetype toNew) {
        if (fromOld == toOld || fromNew == toNew)
            return;
        removed.clear();
        added.clear();
        for (qsizetype i = fromOld; i < toOld; ++i)
            if (!taken[size_t(i)])
                removed.push_back(i);
        for (qsizetype j = fromNew; j < toNew; ++j)
            if (source[size_t(j)] < 0)
                added.push_back(j);
        size_t i = removed.size();
        size_t j = added.size();
        while (i > 0 && j > 0) {
            const qsizetype oldLine = removed[i - 1];
            const qsizetype newLine = added[j - 1];
            if (!endsKept || i == j || was[size_t(oldLine)].end == now[size_t(newLine)].end) {
                source[size_t(newLine)] = oldLine;
                if (paired)
                    (*paired)[size_t(newLine)] = 1;
                --i;
                --j;
            } else if (i > j) {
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
        i = si + 1;
        j = sj + 1;
    }
    return source;
}

TextFileRecord::Written TextFileRecord::plan(const QString& text) const
{
    Written out;
    out.lfEnds = hasLfEndsOnly(text);
    out.lines = splitGiven(text, out.lfEnds);
    // A text handed back with every end made LF says nothing about its lines' ends.
    std::vector<char> paired;
    bool endsTold = false;
    const std::vector<qsizetype> source =
        match(out.lines, !out.lfEnds && text.contains(QLatin1Char('\r')), &paired, &endsTold);
    // The ends the text gave, where they tell its lines apart.
    std::vector<End> given;
    if (endsTold)
        for (const Line& line : out.lines)
            given.push_back(line.end);
    const End dominantKind = dominant_ == End::None ? endOf(fallbackEnd_) : dominant_;
    const size_t count = out.lines.size();
    // The editor named each break: the end it was read or written with, or the end new
    // lines take for one typed. Nothing is guessed from the lines' content.
    const bool named = out.lfEnds && !breakEnds_.empty() && breakEnds_.size() + 1 == count;
    for (size_t j = 0; named && j + 1 < count; ++j)
        out.lines[j].end = breakEnds_[j] == End::None ? dominantKind : breakEnds_[j];
    for (size_t j = 0; !named && j + 1 < count; ++j) {
        const qsizetype from = source[j];
        // A line not taken unchanged that ends where a break the file had was
        // taken away (a join undone) gets that break's end back; so does the line
        // that was last, without an end, and has one again (the file's last end
        // taken away, then brought back).
        if (!formerEnds_.empty()
            && (from < 0 || (!paired[j] && !(lines_[size_t(from)] == out.lines[j]))
                || lines_[size_t(from)].end == End::None)) {
            const auto former = formerEnds_.find(pairOf(out.lines[j], out.lines[j + 1]));
            if (former != formerEnds_.end()) {
                out.lines[j].end = former->second;
                continue;
            }
        }
        out.lines[j].end = from >= 0 && lines_[size_t(from)].end != End::None ? lines_[size_t(from)].end : dominantKind;
    }
    out.lines.back().end = End::None;
    // A lone CR followed by an empty line ended by LF reads back as one CR LF: a line
    // would vanish and the CR become CR LF. Where the lines now meet that way (an empty
    // line typed after a CR line, lines moved together) one end changes so that the
    // file reads back as the text: that of a line not taken unchanged (where the editor
    // named each break: that of a break typed), the empty line's when both are.
    // A line taken as edited from an old line is not unchanged, even where its content
    // is that line's, nor, where the text's ends tell lines apart, a line given with
    // another end than the old line's (an empty line typed where an empty line of
    // another end went); but LF, which an editor may give every line it did not type.
    // (An empty line of LF after a lone CR is given as CR LF: a text cannot hold it.)
    const auto unchanged = [&](size_t j) {
        // Named by the editor: a break it kept is the file's, with its end.
        if (named)
            return j < breakEnds_.size() && breakEnds_[j] != End::None;
        const qsizetype from = source[j];
        if (from < 0 || paired[j] || !(lines_[size_t(from)] == out.lines[j]))
            return false;
        if (given.empty() || given[j] == End::None || given[j] == End::Lf || given[j] == lines_[size_t(from)].end)
            return true;
        return given[j] == End::CrLf && lines_[size_t(from)].end == End::Lf && out.lines[j].length == 0 && j > 0
               && given[j - 1] == End::Cr;
    };
    // An empty line given as CR LF after a line given a lone CR may be a line of CR LF
    // or one of LF that the CR came to join. Taken as one of CR LF (or new with that
    // end), it may still be the line of LF: the line before keeps the lone CR the text
    // gave it, unless it is unchanged, so that the file holds the text's own ends there
    // and the empty line reads back with its end whichever line it is, or with the CR
    // LF that the CR joins a line of LF into.
    if (!given.empty()) {
        for (size_t j = 1; j + 1 < count; ++j) {
            if (given[j] == End::CrLf && given[j - 1] == End::Cr && out.lines[j].length == 0
                && out.lines[j].end == End::CrLf && out.lines[j - 1].end != End::Cr && !unchanged(j - 1))
                out.lines[j - 1].end = End::Cr;
        }
    }
    for (size_t j = 1; j < count; ++j) {
        Line& line = out.lines[j];
        Line& before = out.lines[j - 1];
        if (before.end != End::Cr || line.length != 0 || line.end != End::Lf)
            continue;
        if (!unchanged(j) || unchanged(j - 1))
            line.end = unchanged(j) || dominantKind == End::Lf ? End::CrLf : dominantKind;
        else
            before.end = End::CrLf;
    }
    keepStrays(out, source, text);
    return out;
}

void TextFileRecord::keepStrays(Written& out, const std::vector<qsizetype>& source, const QString& text) const
{
    if (strayLines_.empty() && remembered_.empty())
        return;
    const size_t count = out.lines.size();
    // Where each line starts in the text as it will be written, and in the text given.
    std::vector<qsizetype> at(count);
    std::vector<qsizetype> given(count);
    for (qsizetype written = 0, from = 0, j = 0; j < qsizetype(count); ++j) {
        const Line& line = out.lines[size_t(j)];
        at[size_t(j)] = written;
        given[size_t(j)] = from;
        written += line.length + endView(int(line.end)).size();
        from += line.length + endWidth(text, from + line.length);
    }
    // Unchanged (not merely paired with an edited line): its own bytes go back.
    const auto unchanged = [&](size_t j) { return source[j] >= 0 && lines_[size_t(source[j])] == out.lines[j]; };
    std::vector<qsizetype> oldStarts;
    // The old lines that are some new line's: unchanged, or among an edit's old lines.
    std::vector<char> oldTaken(lines_.size(), 0);
    for (size_t j = 0; j < count; ++j) {
        if (unchanged(j)) {
            oldTaken[size_t(source[j])] = 1;
            const auto kept = strayLines_.find(source[j]);
            if (kept != strayLines_.end())
                out.raw.push_back({at[j], out.lines[j].length, qsizetype(j), kept->second});
            continue;
        }
        // A run of edited or new lines, between lines found unchanged.
        size_t end = j;
        while (end < count && !unchanged(end))
            ++end;
        if (codec_ == Codec::Declared) {
            if (oldStarts.empty()) {
                oldStarts.resize(lines_.size() + 1);
                for (size_t i = 0; i < lines_.size(); ++i)
                    oldStarts[i + 1] = oldStarts[i] + lines_[i].length + 1;
            }
            const size_t before = out.raw.size();
            keepOwnBytesOfEdit(out, j, end, source, text, given, at, oldStarts);
            keepRemembered(out, j, end, before, text, given, at);
        } else if (codec_ == Codec::Utf8) {
            if (oldStarts.empty()) {
                oldStarts.resize(lines_.size() + 1);
                for (size_t i = 0; i < lines_.size(); ++i)
                    oldStarts[i + 1] = oldStarts[i] + lines_[i].length + 1;
            }
            const qsizetype oldFirst = j > 0 ? source[j - 1] + 1 : 0;
            const qsizetype oldEnd = end < count ? source[end] : qsizetype(lines_.size());
            for (qsizetype i = oldFirst; i < oldEnd; ++i)
                oldTaken[size_t(i)] = 1;
            const size_t before = out.raw.size();
            keepStraysOfEdit(out, j, end, source, text, given, at, oldStarts);
            keepRemembered(out, j, end, before, text, given, at);
        }
        j = end - 1;
    }
    if (codec_ != Codec::Utf8 || oldStarts.empty())
        return;
    // A line of stray bytes moved (cut and pasted elsewhere) and edited in one go is
    // no edit of the lines around its new place: the edited lines that kept no stray
    // byte are told apart with the lines of stray bytes that went from their places.
    std::vector<qsizetype> gone;
    for (const auto& [line, bytes] : strayLines_)
        if (line < qsizetype(oldTaken.size()) && !oldTaken[size_t(line)])
            gone.push_back(line);
    if (gone.empty())
        return;
    std::vector<char> planned(count, 0);
    for (const RawLine& raw : out.raw)
        planned[size_t(raw.line)] = 1;
    // A line that went is taken for an edited line only where the two share most of
    // their text at their start and end (what an edit of a moved line leaves), found by
    // the first and last characters they share.
    constexpr qsizetype kEdge = 4;
    const auto oldLine = [&](qsizetype i) { return QStringView(text_).mid(oldStarts[size_t(i)], lines_[size_t(i)].length); };
    QHash<QStringView, std::vector<qsizetype>> byStart;
    QHash<QStringView, std::vector<qsizetype>> byEnd;
    for (const qsizetype i : gone) {
        const QStringView line = oldLine(i);
        if (line.size() >= kEdge) {
            byStart[line.first(kEdge)].push_back(i);
            byEnd[line.last(kEdge)].push_back(i);
        }
    }
    std::vector<char> goneUsed(lines_.size(), 0);
    bool added = false;
    for (size_t j = 0; j < count; ++j) {
        if (planned[j] || unchanged(j))
            continue;
        const QStringView line = QStringView(text).mid(given[j], out.lines[j].length);
        if (line.size() < kEdge || !line.contains(QChar(QChar::ReplacementCharacter)))
            continue;
        const auto alike = [&](qsizetype i) {
            const QStringView was = oldLine(i);
            const auto [start, end] = sharedStartAndEnd(was, line);
            return 2 * (start + end) >= std::max(was.size(), line.size());
        };
        qsizetype found = -1;
        for (const auto* candidates : {&byStart, &byEnd}) {
            const auto it = candidates->constFind(candidates == &byStart ? line.first(kEdge) : line.last(kEdge));
            if (it == candidates->constEnd())
                continue;
            for (const qsizetype i : *it)
                if (!goneUsed[size_t(i)] && alike(i)) {
                    found = i;
                    break;
                }
            if (found >= 0)
                break;
        }
        if (found < 0)
            continue;
        goneUsed[size_t(found)] = 1;
        keepStraysOfLines(out, {found}, {j}, text, given, at, oldStarts);
        added = true;
    }
    if (added)
        std::stable_sort(out.raw.begin(), out.raw.end(), [](const RawLine& a, const RawLine& b) { return a.line < b.line; });
}

// The edited lines [first, end) of `out` came from the old lines between the unchanged
// lines around them. In a charset read from the file's declaration, an old line whose
// text would not give its bytes back (a character of two codes, a byte that is no
// character) is written, edited, as the bytes of every character the edit keeps, and
// only what was typed as the text: the file keeps the codes it held.
void TextFileRecord::keepOwnBytesOfEdit(Written& out, size_t first, size_t end, const std::vector<qsizetype>& source,
                                        const QString& text, const std::vector<qsizetype>& given,
                                        const std::vector<qsizetype>& at,
                                        const std::vector<qsizetype>& oldStarts) const
{
    const qsizetype oldFirst = first > 0 ? source[first - 1] + 1 : 0;
    const qsizetype oldEnd = end < out.lines.size() ? source[end] : qsizetype(lines_.size());
    if (oldEnd <= oldFirst)
        return;
    const auto stray = strayLines_.lower_bound(oldFirst);
    if (stray == strayLines_.end() || stray->first >= oldEnd)
        return;
    // The old lines joined by LF, their bytes, and where each character's bytes end; in a
    // charset of shifts also the set each character's bytes are read from, and the set
    // the first line starts in.
    const bool shifted = Charsets::shifts(charset_);
    QString old;
    QByteArray oldBytes;
    std::vector<qsizetype> ends;
    std::vector<Charsets::Shift> sets;
    Charsets::Shift firstSet = Charsets::Shift::Ascii;
    Charsets::Shift lastSet = Charsets::Shift::Ascii; // in force after the last old line
    {
        qsizetype characters = oldEnd - oldFirst - 1;
        for (qsizetype line = oldFirst; line < oldEnd; ++line)
            characters += lines_[size_t(line)].length;
        ends.reserve(size_t(characters));
        if (shifted)
            sets.reserve(size_t(characters));
    }
    for (qsizetype line = oldFirst; line < oldEnd; ++line) {
        if (line > oldFirst) {
            old += QLatin1Char('\n');
            oldBytes += '\n';
            ends.push_back(oldBytes.size());
            sets.push_back(Charsets::Shift::Ascii);
        }
        const QStringView content = QStringView(text_).mid(oldStarts[size_t(line)], lines_[size_t(line)].length);
        const auto kept = strayLines_.find(line);
        std::optional<QByteArray> bytes =
            kept != strayLines_.end() ? std::optional<QByteArray>(kept->second) : Charsets::encode(content, charset_);
        if (!bytes)
            return;
        std::optional<std::vector<qsizetype>> lineEnds;
        if (shifted) {
            // A line kept as its bytes opens with the escape to the set it starts in.
            Charsets::Shift from = Charsets::Shift::Ascii;
            if (kept != strayLines_.end()) {
                from = Charsets::escapeAt(*bytes).value_or(Charsets::Shift::Ascii);
                bytes->remove(0, 3);
            }
            if (line == oldFirst)
                firstSet = from;
            std::vector<Charsets::Shift> lineSets;
            lineEnds = Charsets::shiftedCharacterEnds(*bytes, from, &lineSets);
            lastSet = Charsets::shiftAfter(*bytes, from);
            sets.insert(sets.end(), lineSets.begin(), lineSets.end());
        } else {
            lineEnds = Charsets::characterEnds(*bytes, charset_);
        }
        if (!lineEnds || qsizetype(lineEnds->size()) != content.size())
            return;
        for (const qsizetype e : *lineEnds)
            ends.push_back(oldBytes.size() + e);
        old += content;
        oldBytes += *bytes;
    }
    QString joined;
    std::vector<qsizetype> starts; // each new line's start in `joined`
    for (size_t j = first; j < end; ++j) {
        if (!starts.empty())
            joined += QLatin1Char('\n');
        starts.push_back(joined.size());
        joined += QStringView(text).mid(given[j], out.lines[j].length);
    }
    // For each character of the new lines, the old one the edit keeps there, or -1.
    std::vector<qsizetype> from(size_t(joined.size()), -1);
    alignInto(old, joined, from);
    // A character of two halves is kept whole or typed whole: of one whose first half
    // alone the edit kept (another character sharing it typed), the bytes are the old
    // character's, and its second half cannot be written alone.
    for (qsizetype y = 0; y < joined.size(); ++y) {
        const qsizetype x = from[size_t(y)];
        if (x < 0)
            continue;
        const bool whole = old[x].isHighSurrogate()  ? y + 1 < joined.size() && from[size_t(y + 1)] == x + 1
                           : old[x].isLowSurrogate() ? y > 0 && from[size_t(y - 1)] == x - 1
                                                     : true;
        if (!whole) {
            from[size_t(y)] = -1;
            if (old[x].isLowSurrogate())
                from[size_t(y - 1)] = -1;
        }
    }
    // The charset's own code for the mark, if it has one: a mark the file held as bytes
    // that are no character must not become it.
    const std::optional<QByteArray> markCode = Charsets::encode(QStringView(u"\uFFFD"), charset_);
    for (size_t j = first; j < end; ++j) {
        const qsizetype start = starts[j - first];
        const QStringView line = QStringView(joined).mid(start, out.lines[j].length);
        QByteArray bytes;
        // The set the line's bytes start in, and the one in force after them so far.
        const Charsets::Shift lineSet = j == first ? firstSet : Charsets::Shift::Ascii;
        Charsets::Shift state = lineSet;
        const auto append = [&](QByteArrayView piece, Charsets::Shift from) {
            if (shifted)
                Charsets::appendShifted(bytes, state, piece, from);
            else
                bytes += piece;
        };
        QString typed;
        bool typedHeld = true;
        const auto writeTyped = [&] {
            if (typed.isEmpty())
                return;
            const std::optional<QByteArray> encoded = Charsets::encode(typed, charset_);
            typedHeld = typedHeld && encoded.has_value();
            append(encoded.value_or(QByteArray()), Charsets::Shift::Ascii);
            typed.clear();
        };
        for (qsizetype y = 0; y < line.size();) {
            const qsizetype x = from[size_t(start + y)];
            if (x < 0 || old[x] == QLatin1Char('\n')) {
                typed += line[y++];
                continue;
            }
            // A run of characters kept one after the other, within one old line.
            qsizetype n = 1;
            while (y + n < line.size() && from[size_t(start + y + n)] == x + n && old[x + n] != QLatin1Char('\n'))
                ++n;
            writeTyped();
            const qsizetype b0 = x > 0 ? ends[size_t(x - 1)] : 0;
            append(QByteArrayView(oldBytes).sliced(b0, ends[size_t(x + n - 1)] - b0),
                   shifted ? sets[size_t(x)] : Charsets::Shift::Ascii);
            y += n;
        }
        writeTyped();
        // A JIS-Roman run the last old line left open goes on into the line after, which
        // is not edited: the edit leaves it open too, so that line keeps its bytes.
        if (shifted && j + 1 == end && end < out.lines.size() && lastSet == Charsets::Shift::Roman
            && state != Charsets::Shift::Roman)
            Charsets::appendShifted(bytes, state, Charsets::escapeTo(Charsets::Shift::Roman), Charsets::Shift::Roman);
        const QString reads =
            shifted ? Charsets::decodeFrom(bytes, lineSet) : Charsets::decodeAnyway(bytes, charset_);
        if (shifted)
            bytes.prepend(Charsets::escapeTo(lineSet));
        // Written so only where the bytes read as the line (a character cut in two by the
        // edit, or a letter the charset lacks, leaves the line to the text).
        if (typedHeld && reads == line) {
            out.raw.push_back({at[j], line.size(), qsizetype(j), bytes});
            continue;
        }
        for (qsizetype y = 0; markCode && y < line.size(); ++y) {
            const qsizetype x = from[size_t(start + y)];
            if (x < 0 || old[x] != QChar(QChar::ReplacementCharacter))
                continue;
            const qsizetype b0 = x > 0 ? ends[size_t(x - 1)] : 0;
            if (QByteArrayView(oldBytes).sliced(b0, ends[size_t(x)] - b0) != *markCode) {
                out.marksOfBytes.push_back(qsizetype(j));
                break;
            }
        }
    }
}

// Of the edited lines [first, end) of `out`, whose bytes from index `before` of
// `out.raw` on were planned from the old lines, each one that is again a line with
// stray bytes read or written before (an edit undone after a save, a line cut,
// saved without and pasted back) takes those bytes, unless the plan kept more of
// its stray bytes than they hold.
QString TextFileRecord::keptText(const QByteArray& bytes) const
{
    // In a charset of shifts the bytes open with the escape to the set they are read from.
    if (const std::optional<Charsets::Shift> set = Charsets::shifts(charset_) ? Charsets::escapeAt(bytes) : std::nullopt)
        return Charsets::decodeFrom(QByteArrayView(bytes).sliced(3), *set);
    return Charsets::decodeAnyway(bytes, charset_);
}

void TextFileRecord::keepRemembered(Written& out, size_t first, size_t end, size_t before, const QString& text,
                                    const std::vector<qsizetype>& given, const std::vector<qsizetype>& at) const
{
    if (remembered_.empty())
        return;
    constexpr char16_t kMark = QChar::ReplacementCharacter;
    const auto marksWritten = [](const QByteArray& bytes) { return bytes.count("\xEF\xBF\xBD"); };
    std::vector<RawLine> planned(std::make_move_iterator(out.raw.begin() + qsizetype(before)),
                                 std::make_move_iterator(out.raw.end()));
    out.raw.resize(before);
    auto next = planned.begin();
    for (size_t j = first; j < end; ++j) {
        const RawLine* plan = next != planned.end() && next->line == qsizetype(j) ? &*next++ : nullptr;
        const QStringView line = QStringView(text).mid(given[j], out.lines[j].length);
        // In UTF-8 only a line with a mark can have bytes of its own; in a declared
        // charset any line can (a character of two codes), and one the file held is
        // written as it held it.
        const bool declared = codec_ == Codec::Declared;
        const auto known = declared || line.contains(QChar(kMark))
                               ? remembered_.find({out.lines[j].hash, out.lines[j].length})
                               : remembered_.end();
        if (known != remembered_.end()
            && (declared ? keptText(known->second) == line
                         : TextFile::decodeMarkingStrays(known->second) == line)
            && (!plan || declared || marksWritten(known->second) < marksWritten(plan->bytes))) {
            out.raw.push_back({at[j], out.lines[j].length, qsizetype(j), known->second});
            continue;
        }
        if (plan)
            out.raw.push_back(*plan);
    }
}

// The edited lines [first, end) of `out` came from the old lines between the unchanged
// lines around them. Compared as one text with those old lines, the characters before
// the first difference and after the last one are the old ones, and so are those the
// shortest edit keeps between: each replacement mark among them that stood for a stray
// byte is written as that byte again. A mark the file held as UTF-8, or one typed, is
// written as UTF-8.
void TextFileRecord::keepStraysOfEdit(Written& out, size_t first, size_t end, const std::vector<qsizetype>& source,
                                      const QString& text, const std::vector<qsizetype>& given,
                                      const std::vector<qsizetype>& at,
                                      const std::vector<qsizetype>& oldStarts) const
{
    const qsizetype oldFirst = first > 0 ? source[first - 1] + 1 : 0;
    const qsizetype oldEnd = end < out.lines.size() ? source[end] : qsizetype(lines_.size());
    // Lines moved past one another: the edit's old lines are not told.
    if (oldEnd < oldFirst)
        return;
    const auto stray = strayLines_.lower_bound(oldFirst);
    if (stray == strayLines_.end() || stray->first >= oldEnd)
        return;
    std::vector<qsizetype> was(size_t(oldEnd - oldFirst));
    std::iota(was.begin(), was.end(), oldFirst);
    std::vector<size_t> now(end - first);
    std::iota(now.begin(), now.end(), first);
    keepStraysOfLines(out, was, now, text, given, at, oldStarts);
}

// The new lines `now` of `out` (in order) were edited from the old lines `was` (in
// order). Compared as one text with those old lines, each joined by LF, each
// replacement mark the edit keeps that stood for a stray byte is written as that byte
// again. A mark the file held as UTF-8, or one typed, is written as UTF-8.
void TextFileRecord::keepStraysOfLines(Written& out, const std::vector<qsizetype>& was,
                                       const std::vector<size_t>& now, const QString& text,
                                       const std::vector<qsizetype>& given, const std::vector<qsizetype>& at,
                                       const std::vector<qsizetype>& oldStarts) const
{
    constexpr char16_t kMark = QChar::ReplacementCharacter;
    // The old lines' stray bytes, by their place in the old lines joined by LF.
    std::vector<std::pair<qsizetype, char>> strays;
    QString old;
    for (const qsizetype line : was) {
        if (line != was.front())
            old += QLatin1Char('\n');
        const qsizetype from = old.size();
        old += QStringView(text_).mid(oldStarts[size_t(line)], lines_[size_t(line)].length);
        const auto kept = strayLines_.find(line);
        if (kept == strayLines_.end())
            continue;
        const QByteArray& bytes = kept->second;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        const qsizetype n = bytes.size();
        qsizetype c = from;
        for (qsizetype i = 0; i < n;) {
            const int length = TextFile::utf8SequenceLength(p, n, i);
            if (length == 0) {
                strays.emplace_back(c++, char(p[i++]));
                continue;
            }
            c += length == 4 ? 2 : 1;
            i += length;
        }
    }
    QString joined;
    std::vector<qsizetype> starts; // each new line's start in `joined`
    for (const size_t j : now) {
        if (!starts.empty())
            joined += QLatin1Char('\n');
        starts.push_back(joined.size());
        joined += QStringView(text).mid(given[j], out.lines[j].length);
    }
    // The characters the edit keeps: a mark among them that stood for a stray byte
    // stands for it still (several edits apart, a mark removed here and text typed there).
    std::vector<std::pair<qsizetype, qsizetype>> kept; // (old, new) places of marks kept
    keptMarks(old, joined, 0, 0, kept);
    // The old place of the mark at `x` in the new lines, or -1.
    const auto oldPlace = [&](qsizetype x) -> qsizetype {
        const auto it = std::lower_bound(kept.begin(), kept.end(), x,
                                         [](const std::pair<qsizetype, qsizetype>& p, qsizetype j) { return p.second < j; });
        return it != kept.end() && it->second == x ? it->first : -1;
    };
    const auto strayAt = [&](qsizetype place) -> std::optional<char> {
        const auto it = std::lower_bound(strays.begin(), strays.end(), place,
                                         [](const std::pair<qsizetype, char>& s, qsizetype p) { return s.first < p; });
        if (place < 0 || it == strays.end() || it->first != place)
            return std::nullopt;
        return it->second;
    };
    for (size_t k = 0; k < now.size(); ++k) {
        const size_t j = now[k];
        const qsizetype x = starts[k];
        const QStringView line = QStringView(joined).mid(x, out.lines[j].length);
        QByteArray bytes;
        bool kept = false;
        qsizetype run = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] != kMark)
                continue;
            const std::optional<char> byte = strayAt(oldPlace(x + i));
            if (!byte)
                continue;
            bytes += line.mid(run, i - run).toUtf8();
            bytes += *byte;
            run = i + 1;
            kept = true;
        }
        if (!kept)
            continue;
        bytes += line.mid(run).toUtf8();
        // Stray bytes an edit brought together (or next to a lead byte typed) may make
        // a character of UTF-8: such a line is written as its text, not as other text.
        if (TextFile::decodeMarkingStrays(bytes) == line)
            out.raw.push_back({at[j], line.size(), qsizetype(j), bytes});
    }
}

std::optional<QByteArray> TextFileRecord::encodeWritten(const Written& written, const QString& text) const
{
    for (const qsizetype line : written.marksOfBytes)
        if (std::none_of(written.raw.begin(), written.raw.end(), [&](const RawLine& raw) { return raw.line == line; }))
            return std::nullopt;
    // A text whose every end is LF, in an encoding where LF is the byte 0A and no other
    // character holds that byte: encoded whole in one pass, then cut at its LFs, each
    // line followed by the end planned for it. No copy of the text with those ends is
    // made: for a big text that copy costs more than the encoding.
    if ((codec_ == Codec::Utf8 || codec_ == Codec::Windows1252) && written.lfEnds) {
        std::array<QByteArray, 8> ends;
        bool endsHeld = true;
        for (int k = 1; k < 8; ++k) {
            const std::optional<QByteArray> end = encodeBody(endView(k).toString());
            endsHeld = endsHeld && end.has_value();
            ends[size_t(k)] = end.value_or(QByteArray());
        }
        const std::optional<QByteArray> whole = endsHeld ? encodeBody(text) : std::nullopt;
        if (endsHeld && !whole)
            return std::nullopt;
        if (whole) {
            // Each end takes at most three bytes where the LF took one.
            qsizetype room = whole->size() + 2 * qsizetype(written.lines.size());
            for (const RawLine& raw : written.raw)
                room += raw.bytes.size();
            QByteArray out(room, Qt::Uninitialized);
            char* to = out.data();
            const char* bytes = whole->constData();
            const qsizetype size = whole->size();
            qsizetype at = 0;
            auto raw = written.raw.begin();
            for (size_t j = 0; j < written.lines.size(); ++j) {
                const auto* lf = static_cast<const char*>(std::memchr(bytes + at, '\n', size_t(size - at)));
                const qsizetype end = lf ? lf - bytes : size;
                if (raw != written.raw.end() && raw->line == qsizetype(j)) {
                    to = std::copy_n(raw->bytes.constData(), raw->bytes.size(), to);
                    ++raw;
                } else {
                    to = std::copy_n(bytes + at, end - at, to);
                }
                const QByteArray& ending = ends[size_t(written.lines[j].end)];
                to = std::copy_n(ending.constData(), ending.size(), to);
                at = end + 1;
            }
            out.truncate(to - out.constData());
            return out;
        }
    }
    // Otherwise the text with its planned ends, encoded around the lines that keep
    // their own bytes.
    QString body;
    {
        qsizetype size = 0;
        for (const Line& line : written.lines)
            size += line.length + endView(int(line.end)).size();
        body.resize(size);
        QChar* to = body.data();
        const QChar* from = text.constData();
        qsizetype start = 0;
        for (const Line& line : written.lines) {
            // Where the line ended in the text given; its content runs up to there.
            std::copy_n(from + start, line.length, to);
            to += line.length;
            start += line.length + endWidth(text, start + line.length);
            const QStringView end = endView(int(line.end));
            std::copy_n(end.data(), end.size(), to);
            to += end.size();
        }
    }
    if (written.raw.empty())
        return encodeBody(body);
    // In a charset of shifts each piece is put after the last in the set it is read from
    // (a line kept as its bytes opens with the escape to it), escapes written only where
    // that set is not in force already: lines not edited keep their bytes.
    const bool shifted = codec_ == Codec::Declared && Charsets::shifts(charset_);
    Charsets::Shift state = Charsets::Shift::Ascii;
    QByteArray out;
    const auto append = [&](QByteArrayView piece, Charsets::Shift set) {
        if (shifted)
            Charsets::appendShifted(out, state, piece, set);
        else
            out += piece;
    };
    qsizetype from = 0;
    for (const RawLine& raw : written.raw) {
        const std::optional<QByteArray> piece = encodeBody(body.mid(from, raw.at - from));
        if (!piece)
            return std::nullopt;
        append(*piece, Charsets::Shift::Ascii);
        const std::optional<Charsets::Shift> set = shifted ? Charsets::escapeAt(raw.bytes) : std::nullopt;
        append(set ? QByteArrayView(raw.bytes).sliced(3) : QByteArrayView(raw.bytes), set.value_or(Charsets::Shift::Ascii));
        from = raw.at + raw.length;
    }
    const std::optional<QByteArray> rest = encodeBody(body.mid(from));
    if (!rest)
        return std::nullopt;
    append(*rest, Charsets::Shift::Ascii);
    return out;
}

std::optional<QByteArray> TextFileRecord::ownWindows1252Bytes() const
{
    if (codec_ != Codec::Windows1252 || !mark_.isEmpty() || !trailing_.isEmpty())
        return std::nullopt;
    // The bytes read, while the text is still the one read from them (any change of it
    // is a text of its own).
    if (!ownBytesOf_.isNull() && text_.isSharedWith(ownBytesOf_))
        return ownBytes_;
    const std::optional<QByteArray> body = TextFile::toWindows1252(text_);
    if (!body)
        return std::nullopt;
    // `text_` ends each line in LF: each takes its own end back (nothing to do where
    // every end was LF).
    if (std::all_of(lines_.begin(), lines_.end(), [](const Line& line) { return line.end == End::Lf || line.end == End::None; }))
        return body;
    QByteArray out;
    out.reserve(body->size() + qsizetype(lines_.size()));
    qsizetype from = 0;
    for (const Line& line : lines_) {
        out += QByteArrayView(*body).sliced(from, line.length);
        from += line.length;
        if (line.end != End::None) {
            const std::optional<QByteArray> end = TextFile::toWindows1252(endText(int(line.end)));
            if (!end)
                return bytesFor(text_); // a rich-text view's own break: written as planned
            out += *end;
            ++from; // the LF
        }
    }
    return out;
}

std::optional<QByteArray> TextFileRecord::bytesFor(const QString& text) const
{
    if (isGuessedReading(text))
        return guessedBefore_->bytesFor(text);
    const std::optional<QByteArray> body = encodeWritten(plan(text), text);
    if (!body)
        return std::nullopt;
    return mark_ + *body + trailing_;
}

bool TextFileRecord::write(const FileWriter::UsersName& path, const QString& text, QString* error)
{
    return writeWith(text, error,
                     [&path](const QByteArray& bytes, QString* why) { return TextFile::writeBytes(path, bytes, why); });
}

bool TextFileRecord::write(const FileWriter::OwnName& path, const QString& text, QString* error)
{
    return writeWith(text, error,
                     [&path](const QByteArray& bytes, QString* why) { return TextFile::writeBytes(path, bytes, why); });
}

bool TextFileRecord::writeWith(const QString& text, QString* error,
                               const std::function<bool(const QByteArray& bytes, QString* error)>& writeBytes)
{
    if (isGuessedReading(text)) {
        TextFileRecord before = *guessedBefore_;
        before.breakEnds_ = std::exchange(breakEnds_, {});
        if (!before.writeWith(text, error, writeBytes))
            return false;
        *this = std::move(before);
        return true;
    }
    Written written = plan(text);
    breakEnds_.clear(); // for this write only
    const std::optional<QByteArray> body = encodeWritten(written, text);
    if (!body) {
        if (error)
            *error = QStringLiteral("The text holds characters that the file's encoding cannot hold.");
        return false;
    }
    if (!writeBytes(mark_.isEmpty() && trailing_.isEmpty() ? *body : mark_ + *body + trailing_, error))
        return false;
    // The lines as planned are the lines written; the text read back is the text
    // given with its ends made LF.
    rememberEndsGone(written.lines);
    lines_ = std::move(written.lines);
    text_ = written.lfEnds || !text.contains(u'\r') ? text : TextFile::convertLineEnds(text, LineEnds::Lf);
    if (!written.lfEnds && breaks_ == LineBreaks::CrLfAndUnicodeSeparators) {
        for (QChar& c : text_)
            if (isViewBreak(c.unicode()))
                c = u'\n';
    }
    // A text left without line ends (every line but one deleted) has new lines end
    // as the file's did before, not as a file that never had any.
    if (const End was = dominant_; (dominant_ = dominantOf(lines_)) == End::None)
        dominant_ = was;
    strayLines_.clear();
    for (const RawLine& raw : written.raw) {
        strayLines_.emplace(raw.line, raw.bytes);
        remember(lines_[size_t(raw.line)], raw.bytes);
    }
    return true;
}

TextFileRecord::LinePair TextFileRecord::pairOf(const Line& line, const Line& next)
{
    return {line.hash, line.length, next.hash, next.length};
}

void TextFileRecord::rememberEndsGone(const std::vector<Line>& now)
{
    // Only the part between the lines that stay as they were at both ends can have
    // lost a break: the rest is not looked at, so a save of a long file costs little.
    size_t head = 0;
    while (head < lines_.size() && head < now.size() && lines_[head] == now[head] && lines_[head].end == now[head].end)
        ++head;
    size_t tail = 0;
    while (tail < lines_.size() - head && tail < now.size() - head
           && lines_[lines_.size() - 1 - tail] == now[now.size() - 1 - tail]
           && lines_[lines_.size() - 1 - tail].end == now[now.size() - 1 - tail].end)
        ++tail;
    const size_t oldEnd = lines_.size() - tail;
    const size_t newEnd = now.size() - tail;
    const size_t first = head > 0 ? head - 1 : 0;
    std::set<LinePair> kept;
    for (size_t j = first; j + 1 < now.size() && j < newEnd; ++j)
        kept.insert(pairOf(now[j], now[j + 1]));
    for (size_t i = first; i + 1 < lines_.size() && i < oldEnd; ++i) {
        const Line& line = lines_[i];
        if (line.end == End::None || kept.count(pairOf(line, lines_[i + 1])) > 0)
            continue;
        // The break before the lines that stay at the end is still there (the line
        // before them carries it): a line like it elsewhere that did lose its break
        // must not be told this one's end.
        if (tail > 0 && newEnd > 0 && i + 1 == oldEnd)
            continue;
        if (formerEnds_.size() >= kMaxFormerEnds)
            return;
        formerEnds_.insert_or_assign(pairOf(line, lines_[i + 1]), line.end);
    }
}

} // namespace platform
