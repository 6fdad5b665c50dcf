#include "platform/core/charsets.h"
#include "platform/core/textfile.h"
#include "tests/support/iconv.h"
#include "tests/support/smalldisk.h"
#include "tests/support/unprivileged.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tf = platform::TextFile;

namespace {

// The kind of a name is part of its type: the writers of the user's files take the
// user's name alone, never a plain string nor a name the suite made for itself (which
// goes to the writers of own names, and to those alone).
using platform::FileWriter::OwnName;
using platform::FileWriter::UsersName;
template <typename Name>
concept WrittenAsUsersFile = requires(const Name& name, platform::TextFileRecord& record) {
    tf::write(name, QString());
    tf::writeLines(name, QStringList());
    tf::saveBytes(name, QByteArray());
    record.write(name, QString());
};
template <typename Name>
concept WrittenAsOwnFile = requires(const Name& name) { tf::writeOwnName(name, QString()); };
static_assert(WrittenAsUsersFile<UsersName> && WrittenAsOwnFile<OwnName>);
static_assert(!WrittenAsUsersFile<QString> && !WrittenAsUsersFile<OwnName> && !WrittenAsOwnFile<QString>
              && !WrittenAsOwnFile<UsersName>);

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TextFile, DecodesByMarkUtf8OrWindows1252)
{
    struct Row { const char* name; QByteArray bytes; QString text; };
    const Row rows[] = {
        {"utf8 bom", QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9")},
        {"utf16le bom", QByteArray("\xFF\xFE" "h\0i\0", 6), "hi"},
        {"utf16be bom", QByteArray("\xFE\xFF\0h\0i", 6), "hi"},
        {"plain utf8", QByteArray("\xE2\x82\xAC 5"), QString::fromUtf8("\xE2\x82\xAC 5")},
        {"cp1252 euro and quotes", QByteArray("\x80 \x93q\x94 caf\xE9"), QString::fromUtf8("\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D caf\xC3\xA9")},
        {"cp1252 undefined bytes kept", QByteArray("\x81\x8D\x8F\x90\x9D"), QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")},
        {"empty", QByteArray(), QString()},
        // After its mark, a text's own U+FEFF is a character like any other.
        {"utf8 bom, then U+FEFF", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx"), QChar(0xFEFF) + QString("x")},
        {"utf16le bom, then U+FEFF", QByteArray("\xFF\xFE\xFF\xFEx\0", 6), QChar(0xFEFF) + QString("x")},
        {"utf16be bom, then U+FEFF", QByteArray("\xFE\xFF\xFE\xFF\0x", 6), QChar(0xFEFF) + QString("x")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tf::decode(row.bytes), row.text);
    }
}

TEST(TextFile, Windows1252MapsEveryByteToOneCharacter)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = tf::fromWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    EXPECT_EQ(text.at(0xFF), QChar(0x00FF));
}

TEST(TextFile, LineEndsAreConverted)
{
    const QString mixed = "a\r\nb\nc\rd";
    EXPECT_EQ(tf::convertLineEnds(mixed, platform::LineEnds::CrLf), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(tf::convertLineEnds(mixed, platform::LineEnds::Lf), "a\nb\nc\nd");
    EXPECT_EQ(tf::convertLineEnds(mixed, platform::LineEnds::AsIs), mixed);
    EXPECT_EQ(tf::encode(QString::fromUtf8("\xC3\xA9\n"), platform::LineEnds::CrLf), QByteArray("\xC3\xA9\r\n"));
}

TEST(TextFile, WritesUtf8WithoutMarkAndReadsLinesBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/folder/list.txt");
    ASSERT_TRUE(tf::writeLines(platform::FileWriter::UsersName(path), {"one, with comma", QString::fromUtf8("z\xC3\xBC"), ""}));
    EXPECT_EQ(readBytes(path), QByteArray("one, with comma\r\nz\xC3\xBC\r\n\r\n"));
    QStringList lines;
    ASSERT_TRUE(tf::readLines(path, lines));
    EXPECT_EQ(lines, (QStringList{"one, with comma", QString::fromUtf8("z\xC3\xBC"), ""}));
}

TEST(TextFile, AFailedReadOrWriteSaysWhyAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    QString text, error;
    EXPECT_FALSE(tf::read(dir.filePath("missing.txt"), text, &error));
    EXPECT_TRUE(error.contains("missing.txt"));

    const QString path = dir.filePath("keep.txt");
    ASSERT_TRUE(tf::write(platform::FileWriter::UsersName(path), "old"));
    // A folder where the file's parent should be makes the write fail.
    const QString blocked = dir.filePath("keep.txt/inner.txt");
    error.clear();
    EXPECT_FALSE(tf::write(platform::FileWriter::UsersName(blocked), "new", platform::LineEnds::AsIs, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(path), QByteArray("old"));
    // Writing over an existing file replaces it whole.
    ASSERT_TRUE(tf::write(platform::FileWriter::UsersName(path), "new\ntext", platform::LineEnds::CrLf));
    EXPECT_EQ(readBytes(path), QByteArray("new\r\ntext"));
}

namespace {

mode_t typeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

} // namespace

TEST(TextFile, ANameThatIsNotARegularFileIsNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toFifo = dir.filePath("to-pipe.txt");
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    const QString folder = dir.filePath("folder.txt");
    ASSERT_TRUE(QDir().mkdir(folder));
    QStringList names = {fifo, toFifo, folder};
    // A device node of its own (never a system device): only an administrator
    // may make one.
    const QString device = dir.filePath("device.txt");
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
        names.append(device);
    }
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const mode_t before = typeOf(name);
        QString error;
        EXPECT_FALSE(tf::writeBytes(platform::FileWriter::UsersName(name), "text", &error));
        EXPECT_TRUE(error.contains(name)) << error.toStdString();
        EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
        EXPECT_EQ(typeOf(name), before);
        QString reason;
        EXPECT_FALSE(tf::saveBytes(platform::FileWriter::UsersName(name), "text", &reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(typeOf(name), before);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
              names.size()) << "no file was left beside them";
    // A link to a regular file is followed: the file takes the bytes, the link stays.
    const QString target = dir.filePath("target.txt");
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(target), "old"));
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(link), "new"));
    EXPECT_EQ(typeOf(link), mode_t(S_IFLNK));
    EXPECT_EQ(readBytes(target), "new");
}

// Every reader of the core refuses a name that is no regular file at once, names
// it and says what it is, the socket (which cannot even be opened) included; a
// pipe nobody writes to is never waited on.
TEST(TextFile, EveryReaderRefusesANameThatIsNotARegularFileAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testenv::UnwrittenPipe pipe(dir.filePath("page.html"));
    ASSERT_TRUE(pipe.made());
    struct Reader {
        const char* name;
        std::function<bool(const QString&, QString&)> read; // false, with the sentence shown to the user
        bool namesTheFile;
    };
    const std::vector<Reader> readers = {
        {"openRegularFile",
         [](const QString& path, QString& error) {
             QFile file;
             const bool opened = tf::openRegularFile(path, file, &error);
             return opened || file.isOpen();
         },
         false},
        {"readBytes", [](const QString& path, QString& error) { QByteArray b; return tf::readBytes(path, b, &error); }, true},
        {"read", [](const QString& path, QString& error) { QString t; return tf::read(path, t, &error); }, true},
        {"readLines", [](const QString& path, QString& error) { QStringList l; return tf::readLines(path, l, &error); }, true},
        {"TextFileRecord::read",
         [](const QString& path, QString& error) { return platform::TextFileRecord::read(path, &error).has_value(); },
         true},
        {"isRegularFile", [](const QString& path, QString& error) { return tf::isRegularFile(path, &error); }, true},
    };
    for (const QString& path : testenv::notRegularFiles(dir.path(), "page.html", pipe)) {
        for (const Reader& reader : readers) {
            SCOPED_TRACE(std::string(reader.name) + " " + path.toStdString());
            QString error;
            bool read = true;
            EXPECT_TRUE(pipe.endsWithoutAWriter([&] { read = reader.read(path, error); }));
            EXPECT_FALSE(read);
            EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
            if (reader.namesTheFile)
                EXPECT_TRUE(error.contains(path)) << error.toStdString();
        }
    }
    // A name that is missing still says so, as the system puts it.
    QString error;
    QFile file;
    EXPECT_FALSE(tf::openRegularFile(dir.filePath("gone.html"), file, &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// A writer that keeps the file open (a download) opens it through the core: a name
// that is no regular file, a link loop or a name under a pipe is refused at once,
// nothing there is opened, emptied, removed or written; the savers refuse them too.
TEST(TextFile, AWriterRefusesEveryNameThatIsNoRegularFileAndLeavesItAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testenv::UnwrittenPipe pipe(dir.filePath("a.bin"));
    ASSERT_TRUE(pipe.made());
    for (const testenv::WriteTarget& t : testenv::notRegularTargets(dir.path(), "a.bin", pipe)) {
        SCOPED_TRACE(t.path.toStdString());
        const mode_t before = typeOf(t.path);
        for (const bool truncate : {false, true}) {
            QFile file;
            QString reason;
            EXPECT_TRUE(pipe.endsWithoutHelp([&] { EXPECT_FALSE(tf::openRegularForWriting(t.path, file, truncate, &reason)); }));
            EXPECT_FALSE(file.isOpen());
            EXPECT_TRUE(reason.contains(t.reason)) << reason.toStdString();
        }
        QString error;
        EXPECT_FALSE(tf::isRegularFileOrMissing(t.path, &error));
        EXPECT_TRUE(error.contains(t.path) && error.contains(t.reason)) << error.toStdString();
        tf::removeRegularFile(t.path); // left as it was: checked below
        EXPECT_TRUE(pipe.endsWithoutHelp([&] { EXPECT_FALSE(tf::writeBytes(platform::FileWriter::UsersName(t.path), "text", &error)); }));
        EXPECT_TRUE(error.contains(t.path)) << error.toStdString();
        EXPECT_EQ(typeOf(t.path), before);
    }

    // A regular file, a link to one and a missing name: opened for both ways, made
    // when missing, emptied only when asked.
    const QString file = dir.filePath("kept.bin");
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(file), "12345"));
    const QString link = dir.filePath("to-kept.bin");
    ASSERT_TRUE(QFile::link(file, link));
    for (const QString& path : {file, link}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(tf::isRegularFileOrMissing(path));
        QFile kept;
        ASSERT_TRUE(tf::openRegularForWriting(path, kept, false));
        EXPECT_EQ(kept.readAll(), "12345");
        ASSERT_TRUE(kept.seek(5));
        EXPECT_EQ(kept.write("6"), 1);
        kept.close();
        EXPECT_EQ(readBytes(file), "123456");
        QFile emptied;
        ASSERT_TRUE(tf::openRegularForWriting(path, emptied, true));
        EXPECT_EQ(emptied.size(), 0);
        emptied.close();
        ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(file), "12345"));
    }
    const QString fresh = dir.filePath("fresh.bin");
    EXPECT_TRUE(tf::isRegularFileOrMissing(fresh));
    QFile made;
    ASSERT_TRUE(tf::openRegularForWriting(fresh, made, false));
    EXPECT_EQ(made.write("new"), 3);
    made.close();
    EXPECT_EQ(readBytes(fresh), "new");
    EXPECT_TRUE(tf::removeRegularFile(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(file), "12345");
    EXPECT_TRUE(tf::removeRegularFile(fresh));
    EXPECT_FALSE(QFile::exists(fresh));

    // A link to no file (one deleted, or on a disk not mounted): no file is made
    // where it points, and the link stays; the reason names where it leads.
    const QString dangling = dir.filePath("to-gone.bin");
    ASSERT_TRUE(QFile::link(dir.filePath("gone.bin"), dangling));
    for (const bool truncate : {false, true}) {
        QFile opened;
        QString reason;
        EXPECT_FALSE(tf::openRegularForWriting(dangling, opened, truncate, &reason));
        EXPECT_FALSE(opened.isOpen());
        EXPECT_TRUE(reason.contains(dir.filePath("gone.bin"))) << reason.toStdString();
        int error = 0;
        EXPECT_LT(tf::openRegularDescriptorForWriting(dangling, truncate, &error), 0);
        EXPECT_NE(error, 0);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone.bin")));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
}

TEST(TextFile, AWritableFileInAFolderThatTakesNoNewFileIsSavedInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.txt");
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(path), "the old and longer text"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
    const QString locked = dir.filePath("locked.txt");
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(locked), "locked"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    {
        testenv::ReadOnlyFolder readOnly(dir.path());
        EXPECT_TRUE(testenv::runUnprivileged([&] {
            QString error;
            return tf::writeBytes(platform::FileWriter::UsersName(path), "new", &error) && readBytes(path) == "new"
                   // A file the user may not write stays refused, with the system's reason.
                   && !tf::writeBytes(platform::FileWriter::UsersName(locked), "x", &error) && !error.isEmpty()
                   // A new file there cannot be made at all.
                   && !tf::writeBytes(platform::FileWriter::UsersName(dir.filePath("new.txt")), "x", &error);
        }));
    }
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(readBytes(locked), "locked");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("new.txt")));
    EXPECT_EQ(QFile::permissions(path), QFileDevice::Permissions(0x6666)) << "the file itself was written";
}

// Saved by the administrator, another user's file stays that user's, with its rights;
// a file of the saver's own stays theirs.
TEST(TextFile, ASavedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    QTemporaryDir dir;
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    const QString theirs = dir.filePath("theirs.txt");
    const QString mine = dir.filePath("mine.txt");
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(theirs), "old"));
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(mine), "old"));
    const QByteArray name = QFile::encodeName(theirs);
    ASSERT_EQ(::chown(name.constData(), uid, gid), 0);
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(theirs), "new text", &error)) << error.toStdString();
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(mine), "new text", &error)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(readBytes(theirs), "new text");
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(0));
}

// A save through a new file beside the old one, on a disk that fills up while it is
// written (part of it written first): refused with the system's reason, the old file whole.
TEST(TextFile, ASaveOnAFullDiskSaysWhyAndLeavesTheFileWhole)
{
    QTemporaryDir dir;
    testenv::SmallDisk disk(dir.path(), 64);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString path = disk.filePath(QStringLiteral("page.txt"));
    const QByteArray original(20000, 'o');
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(path), original));
    // Room for part of the new file only: the disk fills up midway.
    ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(disk.filePath(QStringLiteral("filler"))), QByteArray(24 * 1024, 'f')));
    QString error;
    EXPECT_FALSE(tf::writeBytes(platform::FileWriter::UsersName(path), QByteArray(30000, 'n'), &error));
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
    EXPECT_TRUE(readBytes(path) == original);
}

// A file saved in place (its folder takes no new file) on a disk too full for the new
// text: the save fails with the system's reason and the file keeps every byte. A text
// no longer than the old one needs no new room and is saved.
TEST(TextFile, AnInPlaceSaveOnAFullDiskLeavesTheFileWhole)
{
    QTemporaryDir dir;
    testenv::SmallDisk disk(dir.path(), 64);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString path = disk.filePath(QStringLiteral("page.txt"));
    QByteArray original;
    for (int i = 0; original.size() < 27000; ++i)
        original += "<p>line " + QByteArray::number(i) + " of the page as it was</p>\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(original), original.size());
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
    disk.fill();
    const QByteArray larger = QByteArray(28672, 'n') + original;
    const QByteArray shorter = original.left(20000).replace("as it was", "as it is!");
    testenv::ReadOnlyFolder passable(dir.path()); // `nobody` may reach the disk's folder, not write in it
    EXPECT_TRUE(testenv::runUnprivileged([&] {
        QString error;
        const bool refused = !tf::writeBytes(platform::FileWriter::UsersName(path), larger, &error);
        return refused && error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))
               && readBytes(path) == original;
    }));
    const QByteArray after = readBytes(path);
    EXPECT_TRUE(after == original) << "the file now holds " << after.size() << " bytes, "
                                   << after.left(16).toStdString() << "...";
    EXPECT_TRUE(testenv::runUnprivileged([&] { return tf::writeBytes(platform::FileWriter::UsersName(path), shorter) && readBytes(path) == shorter; }));
    EXPECT_EQ(readBytes(path), shorter);
}

// A file that is more than the one name (another hard link to it) or whose owner a new
// file of the saver's could not take (another user's file the saver may write) is
// written in place: every name sees the new text, the owner and group stay.
TEST(TextFile, AFileOfOtherNamesOrOfAnOwnerASaverCannotGiveIsWrittenInPlace)
{
    QTemporaryDir dir;
    const auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    {
        SCOPED_TRACE("hard link");
        const QString path = dir.filePath("linked.txt");
        const QString other = dir.filePath("other name.txt");
        ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(path), "the old and longer text"));
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        const ino_t before = inode(path);
        QString error;
        ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(path), "new", &error)) << error.toStdString();
        EXPECT_EQ(inode(path), before);
        EXPECT_EQ(readBytes(path), "new");
        EXPECT_EQ(readBytes(other), "new");
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another user needs root to make";
    {
        SCOPED_TRACE("another user's file the saver may write, in a folder everyone writes in");
        QTemporaryDir shared;
        ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
        const QString path = shared.filePath("theirs.txt");
        ASSERT_TRUE(tf::writeBytes(platform::FileWriter::UsersName(path), "the old and longer text"));
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(::chmod(name.constData(), 0666), 0);
        const ino_t before = inode(path);
        EXPECT_TRUE(testenv::runUnprivileged([&] { return tf::writeBytes(platform::FileWriter::UsersName(path), "new"); }));
        struct stat st {};
        ASSERT_EQ(::stat(name.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, uid_t(0)) << "the file stays its owner's";
        EXPECT_EQ(st.st_gid, gid_t(0));
        EXPECT_EQ(st.st_ino, before);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0666));
        EXPECT_EQ(readBytes(path), "new");
    }
}

namespace {

using Record = platform::TextFileRecord;

QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray out;
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

QByteArray binaryBytes()
{
    // Every byte value, NULs and lone CRs and LFs among them, in an order that
    // is not valid UTF-8.
    QByteArray out;
    for (int i = 0; i < 4096; ++i)
        out += char((i * 7 + i / 256) & 0xFF);
    return out;
}

struct FileRow {
    const char* name;
    QByteArray bytes;
    platform::TextEncoding encoding;
    Record::LineBreaks breaks = Record::LineBreaks::CrLf;
};

std::vector<FileRow> fileRows()
{
    using E = platform::TextEncoding;
    const auto unicode = Record::LineBreaks::CrLfAndUnicodeSeparators;
    return {
        {"empty", QByteArray(), E::Utf8},
        {"lf", "one\ntwo\n", E::Utf8},
        {"cr", "one\rtwo\rthree", E::Utf8},
        {"cr lf", "one\r\ntwo\r\n\r\n", E::Utf8},
        {"mixed", "a\r\nb\nc\rd\r\n", E::Utf8},
        {"cr cr lf", "a\r\r\nb\r\r\n", E::Utf8},
        {"unicode separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\r\n", E::Utf8, unicode},
        {"unicode separators, plain breaks", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\n", E::Utf8},
        {"frame characters", "\xEF\xB7\x90" "a\xEF\xB7\x91\r\xEF\xB7\x90\nb\xEF\xB7\x91", E::Utf8, unicode},
        {"frame characters, plain breaks", "a\xEF\xB7\x90" "b\xEF\xB7\x91" "c\n", E::Utf8},
        {"utf-16 be, frame characters", QByteArray("\xFE\xFF") + utf16(QString::fromUtf16(u"x\uFDD0y\uFDD1"), false),
         E::Utf16Be, unicode},
        {"frame characters and stray bytes", "\xC3\xA9\xC3\xA9\xFF\xEF\xB7\x90\x80\xEF\xB7\x91\xC3\xA9", E::Utf8,
         unicode},
        {"binary with nuls", binaryBytes(), E::Windows1252, unicode},
        {"utf-16 le, odd length", QByteArray("\xFF\xFE") + utf16("a\r\nb\rc", true) + "\x41", E::Utf16Le},
        {"utf-16 be, odd length", QByteArray("\xFE\xFF") + utf16("a\nb\r\n", false) + "\x00", E::Utf16Be},
        {"utf-16 le, separators", QByteArray("\xFF\xFE") + utf16(QString::fromUtf16(u"x\u2028y\u2029z"), true),
         E::Utf16Le, unicode},
        {"utf-8 mark", "\xEF\xBB\xBF" "caf\xC3\xA9\r\nline\n", E::Utf8Bom},
        {"utf-8 mark before bytes that are not utf-8", "\xEF\xBB\xBF" "caf\xE9\r\n", E::Windows1252},
        {"utf-8 mark, then U+FEFF", "\xEF\xBB\xBF\xEF\xBB\xBF" "mixed\r\nend\nshere\r", E::Utf8Bom},
        {"utf-16 be mark, then U+FEFF", QByteArray("\xFE\xFF") + utf16(QChar(0xFEFF) + QString("a\nb"), false),
         E::Utf16Be},
        {"windows-1252", "caf\xE9 \x80\x81\x9D\xA0\r\nq\x93x\x94\n", E::Windows1252},
        {"utf-8 with stray bytes", "caf\xC3\xA9 \xC3\xA9\xC3\xA9\r\nbad \xFF\r\n\xE2\x82\xAC\xE2\r\n\xC3", E::Utf8},
        {"utf-8 mark, stray bytes and separators", "\xEF\xBB\xBF\xEF\xBB\xBF\xC3\xA9\xFF\xE2\x80\xA8\xE2\x80\xA9\x80\xC3\xA9",
         E::Utf8Bom, unicode},
    };
}

} // namespace

TEST(TextFileRecord, AnUnchangedTextIsWrittenAsTheBytesRead)
{
    QTemporaryDir dir;
    for (const FileRow& row : fileRows()) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QString::fromLatin1(row.name) + ".txt");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(row.bytes);
        }
        QString error;
        std::optional<Record> record = Record::read(path, &error, tf::kSmallFileLimit, row.breaks);
        ASSERT_TRUE(record) << error.toStdString();
        EXPECT_EQ(record->encoding(), row.encoding);
        EXPECT_FALSE(record->text().contains(u'\r'));
        // The text as an editor hands it back: every line end CR LF.
        const QString fromEditor = tf::convertLineEnds(record->text(), platform::LineEnds::CrLf);
        ASSERT_TRUE(record->write(platform::FileWriter::UsersName(path), fromEditor, &error)) << error.toStdString();
        EXPECT_EQ(readBytes(path), row.bytes);
        // A second save of the same text still writes the same bytes.
        ASSERT_TRUE(record->write(platform::FileWriter::UsersName(path), record->text(), &error));
        EXPECT_EQ(readBytes(path), row.bytes);
    }
}

TEST(TextFileRecord, OnlyEditedLinesChange)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        QString edited; // LF line ends
        QByteArray expected;
    };
    const Row rows[] = {
        {"a changed line keeps its end", "a\r\nb\nc\rd\r\n", "a\nB\nc\nd\n", "a\r\nB\nc\rd\r\n"},
        {"a new line takes the most used end", "a\r\nb\nc\rd\r\n", "a\nb\nnew\nc\nd\n", "a\r\nb\nnew\r\nc\rd\r\n"},
        {"lines removed, the rest keep theirs", "a\r\nb\nc\rd\r\n", "a\nd\n", "a\r\nd\r\n"},
        {"lines added at the start", "a\rb\rc\r\n", "x\ny\na\nb\nc\n", "x\ry\ra\rb\rc\r\n"},
        {"a line appended after a last line without end", "a\nb", "a\nb\nc", "a\nb\nc"},
        {"the last line end removed", "a\r\nb\r\n", "a\nb", "a\r\nb"},
        {"edits apart, each line keeps its end", "1\r\n2\n3\r4\r\n5\n6\r", "1\nTWO\n3\n4\nFIVE\n6\n",
         "1\r\nTWO\n3\r4\r\nFIVE\n6\r"},
        {"a file without line ends gives CR LF", "one", "one\ntwo", "one\r\ntwo"},
        {"Enter inside a line: its own end stays with its second part", "a\r\nb\r\nline cr\rc\r\n",
         "a\nb\nA\nBline cr\nc\n", "a\r\nb\r\nA\r\nBline cr\rc\r\n"},
        {"two lines joined keep the second one's end", "a\r\nb\rc\r\n", "ab\nc\n", "ab\rc\r\n"},
        {"ends an editor kept: the edited line keeps its end, the new one after it the most used",
         "a\r\nb\nc\r\n", "a\r\nB\nnew\r\nc\r\n", "a\r\nB\nnew\r\nc\r\n"},
        {"ends an editor kept: Enter at a line's start", "a\r\nb\r\nline cr\rc\r\n",
         "a\r\nb\r\nA\r\nBline cr\rc\r\n", "a\r\nb\r\nA\r\nBline cr\rc\r\n"},
        {"windows-1252 keeps its bytes", "caf\xE9\n\x81\x9D\n", QString::fromUtf16(u"caf\u00E9!\n\u0081\u009D\n"),
         "caf\xE9!\n\x81\x9D\n"},
        {"utf-16 keeps its mark and odd byte", QByteArray("\xFF\xFE") + utf16("a\rb", true) + "Z",
         "a\nbc", QByteArray("\xFF\xFE") + utf16("a\rbc", true) + "Z"},
        // UTF-8 but for a stray byte: the lines nobody edited keep their bytes,
        // the stray byte's among them; an edited line is written as UTF-8.
        {"another line edited, the stray byte's line kept", "caf\xC3\xA9\r\nbad \xFF\r\n\xE2\x82\xAC\r\n",
         QString::fromUtf16(u"caf\u00E9!\nbad \uFFFD\n\u20AC\n"), "caf\xC3\xA9!\r\nbad \xFF\r\n\xE2\x82\xAC\r\n"},
        {"the stray byte's line edited: the byte the edit did not touch stays", "caf\xC3\xA9\r\nbad \xFF\r\n\xE2\x82\xAC\r\n",
         QString::fromUtf16(u"caf\u00E9\nbad \uFFFD\u2713\n\u20AC\n"),
         "caf\xC3\xA9\r\nbad \xFF\xE2\x9C\x93\r\n\xE2\x82\xAC\r\n"},
        {"lines added before a stray byte's line", "\xC3\xA9\xC3\xA9\n\xFF\xFEx\n\xC3\xA9\xC3\xA9\xC3\xA9",
         QString::fromUtf16(u"new\n\u00E9\u00E9\n\uFFFD\uFFFDx\n\u00E9\u00E9\u00E9"),
         "new\n\xC3\xA9\xC3\xA9\n\xFF\xFEx\n\xC3\xA9\xC3\xA9\xC3\xA9"},
        // Lines moved: each is the line it was, with its own end and bytes.
        {"a line cut and pasted below its neighbour: both keep their bytes",
         "caf\xC3\xA9\r\nmoved \xC3\xA9\r\nPrud\x92hommeaux\r\nend\n",
         QString::fromUtf16(u"caf\u00E9\nPrud\uFFFDhommeaux\nmoved \u00E9\nend\n"),
         "caf\xC3\xA9\r\nPrud\x92hommeaux\r\nmoved \xC3\xA9\r\nend\n"},
        {"a stray byte's line moved to the end", "Prud\x92hommeaux\r\ncaf\xC3\xA9\n\xC3\xA9\xC3\xA9\n",
         QString::fromUtf16(u"caf\u00E9\n\u00E9\u00E9\nPrud\uFFFDhommeaux\n"),
         "caf\xC3\xA9\n\xC3\xA9\xC3\xA9\nPrud\x92hommeaux\r\n"},
        {"a line moved keeps its end", "a\r\nb\nc\rd\n", "b\nc\nd\na\n", "b\nc\rd\na\r\n"},
        {"a block moved up keeps its ends", "1\n2\n3\n4\r5\r\n6\n", "4\n5\n1\n2\n3\n6\n", "4\r5\r\n1\n2\n3\n6\n"},
        // Lines alike in a text that carries its lines' ends: each is the line it is.
        {"ends kept: the first of two braces removed", "}\n}\r\nx\n", "}\r\nx\n", "}\r\nx\n"},
        {"ends kept: blank lines of other ends, one removed", "a\n\r\n\n\rb\n", "a\n\n\rb\n", "a\n\n\rb\n"},
        // Ends made alike but for a line typed with the editor's end: lines alike are
        // found by their places, not by ends the editor did not keep.
        {"ends made LF but for a typed line", "}\r\n}\n}\r\nx\r\n", "}\n}\n}\nx\nnew\r\n",
         "}\r\n}\n}\r\nx\r\nnew\r\n"},
        // A lone CR before an empty line ended by LF would read back as one CR LF: the
        // empty line takes another end, so that the file reads back as the text.
        {"Enter after a line ended by a lone CR", "a\nq = \"\r\" && b\nc\n", "a\nq = \"\n\n\" && b\nc\n",
         "a\nq = \"\r\r\n\" && b\nc\n"},
        {"the line after a lone CR cleared", "q\rx\nc\n", "q\n\nc\n", "q\r\r\nc\n"},
        {"an empty line moved after a lone CR", "q\rx\n\n", "q\n\nx\n", "q\r\r\nx\n"},
        {"in a file of lone CRs a new empty line takes CR", "a\rb\rc\n", "a\n\nb\nc\n", "a\r\rb\rc\n"},
        {"utf-16: Enter after a lone CR", QByteArray("\xFF\xFE") + utf16("q\rx\nz\n", true), "q\n\nx\nz\n",
         QByteArray("\xFF\xFE") + utf16("q\r\r\nx\nz\n", true)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Record record = Record::fromBytes(row.bytes);
        EXPECT_EQ(record.bytesFor(row.edited), std::optional<QByteArray>(row.expected));
    }
}

TEST(TextFileRecord, MostlyUtf8IsReadAsUtf8WithItsStrayBytesMarked)
{
    using E = platform::TextEncoding;
    const struct {
        const char* name;
        QByteArray bytes;
        E encoding;
        QString text;
    } rows[] = {
        {"one stray byte among characters", "caf\xC3\xA9\r\nbad \xFF\r\n\xE2\x82\xAC\r\n", E::Utf8,
         QString::fromUtf16(u"caf\u00E9\nbad \uFFFD\n\u20AC\n")},
        {"a sequence cut short", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC \xE2\x82", E::Utf8,
         QString::fromUtf16(u"\u20AC\u20AC\u20AC \uFFFD\uFFFD")},
        {"behind a mark", "\xEF\xBB\xBF\xC3\xA9\xC3\xA9\x80", E::Utf8Bom, QString::fromUtf16(u"\u00E9\u00E9\uFFFD")},
        // As many strays as characters, or no character at all: a code page's text.
        {"as many strays as characters", "\xC3\xA9 \xE9", E::Windows1252, QString::fromUtf16(u"\u00C3\u00A9 \u00E9")},
        {"no character beyond ASCII", "caf\xE9", E::Windows1252, QString::fromUtf16(u"caf\u00E9")},
    };
    QTemporaryDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Record record = Record::fromBytes(row.bytes);
        EXPECT_EQ(record.encoding(), row.encoding);
        EXPECT_EQ(record.text(), row.text);
        EXPECT_TRUE(record.canHold(QString::fromUtf16(u"\u2713")) == (row.encoding != E::Windows1252));
    }
    // Saved, edited on its first line and saved again: the stray byte's line still
    // has its own bytes, since the record follows what it wrote.
    const QString path = dir.filePath("stray.txt");
    Record record = Record::fromBytes("caf\xC3\xA9 \xC3\xA9\r\nbad \xFF\r\n");
    QString error;
    ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), QString::fromUtf16(u"new\ncaf\u00E9 \u00E9\nbad \uFFFD\n"), &error)) << error.toStdString();
    EXPECT_EQ(readBytes(path), "new\r\ncaf\xC3\xA9 \xC3\xA9\r\nbad \xFF\r\n");
    ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), QString::fromUtf16(u"NEW\ncaf\u00E9 \u00E9\nbad \uFFFD\n")));
    EXPECT_EQ(readBytes(path), "NEW\r\ncaf\xC3\xA9 \xC3\xA9\r\nbad \xFF\r\n");
    // Another encoding chosen: the stray bytes, UTF-8's own, are not carried into it.
    record.setEncoding(E::Utf16Le);
    EXPECT_EQ(record.bytesFor(QString::fromUtf16(u"bad \uFFFD")),
              std::optional<QByteArray>(QByteArray("\xFF\xFE") + utf16(QString::fromUtf16(u"bad \uFFFD"), true)));
}

// Lines of stray bytes edited, saved, edited again and saved again: every stray byte
// the edits did not take away is written back as it was read, wherever on its line
// (or on the line it went to) it now stands. A stray byte edited away is gone; a
// U+FFFD the file held as UTF-8 stays EF BF BD. (Of two marks side by side, which
// one an edit took away cannot be told from the text: those rows delete a lone one.)
TEST(TextFileRecord, AnEditedLineKeepsTheStrayBytesTheEditDidNotTouch)
{
    const QByteArray file = "head \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\x01\xDE\x12\x04\x95 one \xFF two \xFE\xEF\xBF\xBD three \x80\x81\n"
                            "tail \xC3\xA9\xC3\xA9\n";
    // The file's second line as read: each stray byte one U+FFFD.
    const QString line = QString::fromUtf16(u"\u0001\uFFFD\u0012\u0004\uFFFD one \uFFFD two \uFFFD\uFFFD three \uFFFD\uFFFD");
    const QString head = QString::fromUtf16(u"head \u00E9\u00E9\u00E9\u00E9\u00E9\n");
    const QString tail = QString::fromUtf16(u"\ntail \u00E9\u00E9\n");
    const QByteArray headBytes = "head \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n";
    const QByteArray tailBytes = "\ntail \xC3\xA9\xC3\xA9\n";
    struct Row {
        const char* name;
        QString first; // the second line after the first edit
        QByteArray firstBytes;
        QString second; // after the second edit
        QByteArray secondBytes;
    };
    const Row rows[] = {
        {"typed at the start, then deleted again", "abcd" + line,
         "abcd\x01\xDE\x12\x04\x95 one \xFF two \xFE\xEF\xBF\xBD three \x80\x81", line,
         "\x01\xDE\x12\x04\x95 one \xFF two \xFE\xEF\xBF\xBD three \x80\x81"},
        {"typed in the middle, then at the end", QString(line).insert(12, QStringLiteral("X")),
         "\x01\xDE\x12\x04\x95 one \xFF Xtwo \xFE\xEF\xBF\xBD three \x80\x81", QString(line).insert(12, QStringLiteral("X")) + "!",
         "\x01\xDE\x12\x04\x95 one \xFF Xtwo \xFE\xEF\xBF\xBD three \x80\x81!"},
        {"two edits apart, stray bytes between them", QString(line).replace(6, 3, QStringLiteral("ONE")).replace(19, 5, QStringLiteral("THREE")),
         "\x01\xDE\x12\x04\x95 ONE \xFF two \xFE\xEF\xBF\xBD THREE \x80\x81",
         QString(line).replace(6, 3, QStringLiteral("1")).replace(17, 5, QStringLiteral("3")), "\x01\xDE\x12\x04\x95 1 \xFF two \xFE\xEF\xBF\xBD 3 \x80\x81"},
        {"a stray byte deleted: only that one goes", QString(line).remove(10, 1),
         "\x01\xDE\x12\x04\x95 one  two \xFE\xEF\xBF\xBD three \x80\x81", QString(line).remove(10, 1).remove(4, 1),
         "\x01\xDE\x12\x04 one  two \xFE\xEF\xBF\xBD three \x80\x81"},
        {"a stray byte deleted and a word typed over further on", QString(line).remove(10, 1).replace(18, 5, QStringLiteral("3")),
         "\x01\xDE\x12\x04\x95 one  two \xFE\xEF\xBF\xBD 3 \x80\x81",
         "Q" + QString(line).remove(10, 1).replace(18, 5, QStringLiteral("3")).remove(15, 1),
         "Q\x01\xDE\x12\x04\x95 one  two \xEF\xBF\xBD 3 \x80\x81"},
        {"Enter inside the line, then the two parts joined again", QString(line).insert(9, QStringLiteral("\n")),
         "\x01\xDE\x12\x04\x95 one\n \xFF two \xFE\xEF\xBF\xBD three \x80\x81", line,
         "\x01\xDE\x12\x04\x95 one \xFF two \xFE\xEF\xBF\xBD three \x80\x81"},
        {"a line typed before it and the line edited", "new\n" + QString(line).insert(5, QStringLiteral("+")),
         "new\n\x01\xDE\x12\x04\x95+ one \xFF two \xFE\xEF\xBF\xBD three \x80\x81",
         "new\n" + QString(line).insert(5, QStringLiteral("+")).insert(0, QLatin1Char('-')),
         "new\n-\x01\xDE\x12\x04\x95+ one \xFF two \xFE\xEF\xBF\xBD three \x80\x81"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("catalogue.mo");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Record record = Record::fromBytes(file);
        ASSERT_EQ(record.text(), head + line + tail);
        QString error;
        ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), head + row.first + tail, &error)) << error.toStdString();
        EXPECT_EQ(readBytes(path).toHex(' '), (headBytes + row.firstBytes + tailBytes).toHex(' '));
        ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), head + row.second + tail, &error)) << error.toStdString();
        EXPECT_EQ(readBytes(path).toHex(' '), (headBytes + row.secondBytes + tailBytes).toHex(' '));
        // Read back, the file shows the text saved.
        EXPECT_EQ(Record::fromBytes(readBytes(path)).text(), head + row.second + tail);
    }
}

TEST(TextFileRecord, ARewrittenTextKeepsTheEndsOfItsLinesInOrder)
{
    // Every line edited: beyond what is compared line by line, the lines pair up
    // in order, so each keeps its own end.
    QByteArray bytes;
    QString edited;
    QByteArray expected;
    const char* ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 5000; ++i) {
        const QByteArray end = ends[i % 3];
        bytes += "line " + QByteArray::number(i) + end;
        edited += "LINE " + QString::number(i) + u'\n';
        expected += "LINE " + QByteArray::number(i) + end;
    }
    const Record record = Record::fromBytes(bytes);
    EXPECT_EQ(record.bytesFor(edited), std::optional<QByteArray>(expected));
}

TEST(TextFileRecord, AnEncodingThatCannotHoldTheTextRefusesAndCanBeChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cp.txt");
    Record record = Record::fromBytes("caf\xE9\r\nx\n");
    const QString text = QString::fromUtf16(u"caf\u00E9 \u2713\nx\n");
    EXPECT_FALSE(record.canHold(text));
    QString error;
    EXPECT_FALSE(record.write(platform::FileWriter::UsersName(path), text, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    record.setEncoding(platform::TextEncoding::Utf8);
    ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), text, &error));
    EXPECT_EQ(readBytes(path), QByteArray("caf\xC3\xA9 \xE2\x9C\x93\r\nx\n"));
}

// A page that declares a charset, found as a browser finds it, is read in it when it has
// no mark and is ASCII or not UTF-8; otherwise as before. It goes back byte for byte
// (a line whose bytes are not the charset's with its own bytes), and a typed letter of
// the charset is written in it.
TEST(TextFileRecord, APageDeclaringACharsetIsReadInIt)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray charset; // empty: read as before
        QString text;
    } rows[] = {
        {"windows-1251", "<meta charset=\"windows-1251\">\r\n\xCF\xF0\xE8\r", "windows-1251",
         QString::fromUtf8("<meta charset=\"windows-1251\">\n\xD0\x9F\xD1\x80\xD0\xB8\n")},
        {"ascii declaring KOI8-R", "<META http-equiv=Content-Type content='text/html; charset=KOI8-R'>\n", "koi8-r",
         QStringLiteral("<META http-equiv=Content-Type content='text/html; charset=KOI8-R'>\n")},
        {"iso-8859-9 as browsers read it", "<meta charset=iso-8859-9>\n\xFD", "windows-1254",
         QString::fromUtf8("<meta charset=iso-8859-9>\n\xC4\xB1")},
        {"utf-8 whatever it declares", "<meta charset=windows-1251>\n\xD0\x9F", "",
         QString::fromUtf8("<meta charset=windows-1251>\n\xD0\x9F")},
        {"a mark decides", "\xEF\xBB\xBF<meta charset=windows-1251>\n", "", "<meta charset=windows-1251>\n"},
        {"western names are Windows-1252", "<meta charset=iso-8859-1>\n\xE9", "",
         QString::fromUtf8("<meta charset=iso-8859-1>\n\xC3\xA9")},
        {"a multi-byte charset", "<meta charset=shift_jis>\n\x82\xA0", "shift_jis",
         QString::fromUtf8("<meta charset=shift_jis>\n\xE3\x81\x82")},
        {"a label as browsers read it", "<meta charset=x-sjis>\r\n\x82\xA0", "shift_jis",
         QString::fromUtf8("<meta charset=x-sjis>\n\xE3\x81\x82")},
        {"gb2312 is read as GBK", "<meta charset=gb2312>\n\xD6\xD0", "gbk",
         QString::fromUtf8("<meta charset=gb2312>\n\xE4\xB8\xAD")},
        {"a declaration in a comment is none", "<!-- <meta charset=windows-1251> -->\n\xCF", "",
         QString::fromUtf8("<!-- <meta charset=windows-1251> -->\n\xC3\x8F")},
        {"an unknown label is passed over", "<meta charset=x-klingon><meta charset=koi8-r>\n\xF0", "koi8-r",
         QString::fromUtf8("<meta charset=x-klingon><meta charset=koi8-r>\n\xD0\x9F")},
        {"a character cut short between CR and LF stays a line of its own", "<meta charset=shift_jis>\r\x82\n\x82\xA0",
         "shift_jis", QString::fromUtf8("<meta charset=shift_jis>\n\xEF\xBF\xBD\n\xE3\x81\x82")},
        {"a line that is not the charset keeps its bytes", "<meta charset=shift_jis>\n\x82\xA0\n\x82\xFF\r\n\x82\xA0",
         "shift_jis", QString::fromUtf8("<meta charset=shift_jis>\n\xE3\x81\x82\n\xEF\xBF\xBD\xEF\xBF\xBD\n\xE3\x81\x82")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Record record = Record::fromBytes(row.bytes);
        EXPECT_EQ(record.charset(), row.charset);
        EXPECT_EQ(record.text(), row.text);
        EXPECT_EQ(record.bytesFor(record.text()), std::optional<QByteArray>(row.bytes));
    }
    const Record cyrillic = Record::fromBytes("<meta charset=\"windows-1251\">\r\n\xCF\xF0\xE8\r");
    EXPECT_EQ(cyrillic.encoding(), platform::TextEncoding::Windows1252);
    EXPECT_EQ(cyrillic.bytesFor(cyrillic.text() + QString::fromUtf8("\xD0\x96")),
              std::optional<QByteArray>("<meta charset=\"windows-1251\">\r\n\xCF\xF0\xE8\r\xC6"));
    EXPECT_FALSE(cyrillic.canHold(QStringLiteral("caf\u00E9")));

    // Typed into a Shift_JIS page: a letter of the charset in it (the unedited line that
    // is not the charset keeps its bytes), "é", which it lacks, not at all.
    const Record japanese = Record::fromBytes("<meta charset=shift_jis>\n\x82\xA0\n\x82\xFF\r\n\x82\xA0");
    EXPECT_EQ(japanese.bytesFor(japanese.text() + QString::fromUtf8("\xE6\xBC\xA2")),
              std::optional<QByteArray>("<meta charset=shift_jis>\n\x82\xA0\n\x82\xFF\r\n\x82\xA0\x8A\xBF"));
    EXPECT_FALSE(japanese.canHold(japanese.text() + QStringLiteral("\u00E9")));
    EXPECT_TRUE(japanese.canHold(japanese.text())) << "the line kept as its bytes needs no character";
    EXPECT_TRUE(japanese.unreadableCharset().isEmpty());

    // A rich-text view's line separator (GB18030 holds it) ends a line of its own: the
    // line after it that is not the charset still keeps its bytes.
    const QByteArray separated = "<meta charset=gb18030>\n\x81\x36\xA6\x36x\n\xFF\n";
    const Record rich = Record::fromBytes(separated, Record::LineBreaks::CrLfAndUnicodeSeparators);
    EXPECT_EQ(rich.charset(), QByteArray("gb18030"));
    EXPECT_EQ(rich.bytesFor(rich.text()), std::optional<QByteArray>(separated));
    EXPECT_EQ(rich.bytesFor(rich.text() + QStringLiteral("\u4E2D")),
              std::optional<QByteArray>(separated + "\xD6\xD0"));

    // A charset no converter knows: read keeping its bytes, and said.
    const Record unknown = Record::fromBytes("<meta charset=x-klingon>\n\xE9");
    EXPECT_TRUE(unknown.unreadableCharset().contains("x-klingon"));
    EXPECT_EQ(unknown.bytesFor(unknown.text()), std::optional<QByteArray>("<meta charset=x-klingon>\n\xE9"));
}

// A line whose bytes its text would not give back (a character of two codes, a byte
// that is no character) keeps every byte the edit did not touch: only what was typed is
// written from the text.
TEST(TextFileRecord, AnEditedLineOfADeclaredCharsetKeepsTheCodesItHeld)
{
    const QString a = QString::fromUtf8("\xE3\x81\x82"); // 82 A0 in Shift_JIS
    const struct {
        const char* name;
        QByteArray bytes;
        std::function<QString(QString)> edit;
        QByteArray expected;
    } rows[] = {
        {"typed between two characters of two codes", "<meta charset=shift_jis>\n\xED\x40x\xFA\x5C\n",
         [&](QString t) { return t.insert(t.indexOf(u'x'), a); },
         "<meta charset=shift_jis>\n\xED\x40\x82\xA0x\xFA\x5C\n"},
        {"typed at both ends and taken away between", "<meta charset=shift_jis>\n\xED\x40xy\xED\x40\n",
         [&](QString t) {
             t.remove(t.indexOf(u'y'), 1);
             t.insert(t.indexOf(u'\n') + 1, a);
             return t + a;
         },
         "<meta charset=shift_jis>\n\x82\xA0\xED\x40x\xED\x40\n\x82\xA0"},
        {"two lines joined", "<meta charset=shift_jis>\n\xED\x40\n\xFA\x5C\n",
         [](QString t) { return t.remove(t.lastIndexOf(u'\n', t.size() - 2), 1); },
         "<meta charset=shift_jis>\n\xED\x40\xFA\x5C\n"},
        {"a byte that is no character beside the edit", "<meta charset=shift_jis>\nx\x82\xFFy\n",
         [&](QString t) { return t.insert(t.indexOf(u'y'), a); }, "<meta charset=shift_jis>\nx\x82\xFF\x82\xA0y\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Record record = Record::fromBytes(row.bytes);
        ASSERT_EQ(record.bytesFor(record.text()), std::optional<QByteArray>(row.bytes));
        const QString edited = row.edit(record.text());
        EXPECT_EQ(record.bytesFor(edited), std::optional<QByteArray>(row.expected));
        EXPECT_TRUE(record.canHold(edited));
    }
    // A letter the charset lacks is still one the file cannot hold.
    const Record twoCodes = Record::fromBytes("<meta charset=shift_jis>\n\xED\x40\n");
    EXPECT_FALSE(twoCodes.canHold(twoCodes.text() + QStringLiteral("\u00E9")));
}

// A file read by its name declares its charset as what it is: a style sheet by its
// @charset rule (a meta in its comment is no declaration), a page by its meta.
// A character of two codes or bytes that are no character, deleted in one save and
// brought back by Undo for the next, go back as the codes the file held: the line they
// come back to is a line the file held, and so are its bytes.
TEST(TextFileRecord, CodesDeletedInOneSaveAndUndoneForTheNextComeBackAsTheyWere)
{
    const struct Row {
        const char* name;
        QByteArray charset;
        QByteArray code; // between two letters of the charset, on the page's second line
    } rows[] = {
        {"Shift_JIS, an NEC-selected IBM code", "shift_jis", "\xED\x40"},
        {"Shift_JIS, an NEC code", "shift_jis", "\x87\x90"},
        {"Shift_JIS, bytes that are no character", "shift_jis", "\x82\xFF"},
        {"EUC-JP, a JIS X 0212 code", "euc-jp", "\x8F\xB7\xC2"},
        {"EUC-JP, an NEC code", "euc-jp", "\xAD\xF0"},
        {"Big5, a code of two", "big5", "\xA2\xCC"},
        {"GBK, a byte that is no character", "gbk", "\x81 "},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray letter = *platform::Charsets::encode(QStringLiteral("\u4E2D"), row.charset);
        const QByteArray file = "<meta charset=" + row.charset + ">\n" + letter + row.code + "ab" + letter + "\nend\n";
        Record record = Record::fromBytes(file);
        ASSERT_EQ(record.charset(), row.charset);
        ASSERT_EQ(record.bytesFor(record.text()), std::optional<QByteArray>(file));
        const QString text = record.text();
        const qsizetype code = text.indexOf(u'\n') + 2; // after the first letter
        const qsizetype length = text.indexOf(QStringLiteral("ab")) - code;
        // Deleted alone, or with the letter before it; undone; saved.
        for (const qsizetype before : {0, 1}) {
            ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), QString(text).remove(code - before, length + before)));
            EXPECT_TRUE(record.write(platform::FileWriter::UsersName(path), text)) << "deleted with " << before << " letter before";
            EXPECT_EQ(readBytes(path).toHex(' '), file.toHex(' ')) << "deleted with " << before << " letter before";
        }
    }
}

// A pair of bytes that is no character (a lead and a trail byte its table leaves empty)
// reads as one mark, as a lead byte before a letter of ASCII reads as one of its own: an
// edit beside either keeps their bytes, as it does a page's Shift_JIS read again as Big5.
TEST(TextFileRecord, AnEditBesideBytesThatAreNoCharacterKeepsThem)
{
    const struct Row {
        const char* name;
        QByteArray charset;
        QByteArray odd; // on the page's second line, between two letters
    } rows[] = {
        {"Big5, a pair its table leaves empty", "big5", "\x83\x93"},
        {"Big5, pairs of Shift_JIS kana", "big5", "\x83\x43\x83\x93\x83\x58"},
        {"Big5, a lead byte before ASCII", "big5", "\x81 "},
        {"Shift_JIS, a lead byte and a byte no trail", "shift_jis", "\x82\xFF"},
        {"GBK, a lead byte before ASCII", "gbk", "\x81 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray letter = *platform::Charsets::encode(QStringLiteral("\u4E2D"), row.charset);
        const QByteArray head = "<meta charset=" + row.charset + ">\n";
        const QByteArray file = head + letter + row.odd + "ab" + letter + "\nend\n";
        const Record record = Record::fromBytes(file);
        ASSERT_EQ(record.charset(), row.charset);
        const qsizetype line = record.text().indexOf(u'\n') + 1;
        const qsizetype ab = record.text().indexOf(QStringLiteral("ab"));
        // Typed at the line's start, right after the odd bytes, at the line's end.
        const struct { qsizetype at; qsizetype byte; } places[] = {
            {line, head.size()}, {ab, head.size() + letter.size() + row.odd.size()},
            {ab + 3, head.size() + 2 * letter.size() + row.odd.size() + 2}};
        for (const auto& place : places) {
            const std::optional<QByteArray> bytes =
                record.bytesFor(QString(record.text()).insert(place.at, QStringLiteral("\u4E2D")));
            EXPECT_EQ(bytes.value_or("<none>").toHex(' '), QByteArray(file).insert(place.byte, letter).toHex(' '))
                << "typed at " << place.at - line;
        }
    }
}

TEST(TextFileRecord, ACharacterOfTwoHalvesReplacedBesideBytesThatAreNoCharacterKeepsThem)
{
    // U+20000 and U+20001 share their first half: the edit keeps that half, and the
    // character typed is written whole, the bytes beside it as they were.
    const QByteArray head = "<meta charset=gb18030>\n";
    const auto code = [](char32_t c) { return *platform::Charsets::encode(QString::fromUcs4(&c, 1), "gb18030"); };
    const QByteArray file = head + "\x81 " + code(U'\U00020000') + "q" + code(U'\U0001F600') + "\nend\n";
    const Record record = Record::fromBytes(file);
    ASSERT_EQ(record.charset(), QByteArray("gb18030"));
    const QString text = record.text();
    const struct Row {
        const char* name;
        QString edited;
        QByteArray bytes;
    } rows[] = {
        {"the second half replaced", QString(text).replace(QString::fromUcs4(U"\U00020000"), QString::fromUcs4(U"\U00020001")),
         head + "\x81 " + code(U'\U00020001') + "q" + code(U'\U0001F600') + "\nend\n"},
        {"the first half replaced", QString(text).replace(QString::fromUcs4(U"\U0001F600"), QString::fromUcs4(U"\U0002F600")),
         head + "\x81 " + code(U'\U00020000') + "q" + code(U'\U0002F600') + "\nend\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(record.bytesFor(row.edited).value_or("<none>").toHex(' '), row.bytes.toHex(' '));
    }
}

TEST(TextFileRecord, AnEditThatCannotKeepBytesThatAreNoCharacterNeverWritesThemAsTheMark)
{
    // A letter typed right after a lone lead byte would read with it as another character;
    // GB18030 has a code for the mark U+FFFD, and writing it would put a character where
    // the file held none: the save is refused, as in a charset without that code.
    for (const QByteArray& charset : {QByteArray("gb18030"), QByteArray("shift_jis")}) {
        SCOPED_TRACE(charset.constData());
        const QByteArray file = "<meta charset=" + charset + ">\n<p>\x81</p>\nend\n";
        const Record record = Record::fromBytes(file);
        ASSERT_EQ(record.charset(), charset);
        const QString text = record.text();
        const std::optional<QByteArray> bytes = record.bytesFor(QString(text).insert(text.indexOf(u'\uFFFD') + 1, u'A'));
        EXPECT_FALSE(bytes) << bytes->toHex(' ').constData();
        // An edit on another line keeps it.
        EXPECT_EQ(record.bytesFor(QString(text).append(u'x')).value_or("<none>"), file + "x");
    }
}

TEST(TextFileRecord, AStyleSheetFileIsReadInTheCharsetOfItsRule)
{
    const QByteArray sheet = "@charset \"shift_jis\";\n/* <meta charset=koi8-r> */\n\x82\xA0\n";
    const QByteArray cyrillic = "@charset \"windows-1251\";\n/* <meta charset=koi8-r> */\nb{}\n";
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray charset;
    } rows[] = {
        {"sheet.css", sheet, "shift_jis"},
        {"SHEET.CSS", cyrillic, "windows-1251"},
        {"sheet.html", cyrillic, "koi8-r"},
        {"sheet.txt", sheet, "koi8-r"},
    };
    QTemporaryDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QString::fromLatin1(row.name));
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), row.bytes));
        const std::optional<Record> record = Record::read(path);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->charset(), row.charset);
        EXPECT_EQ(record->bytesFor(record->text()), std::optional<QByteArray>(row.bytes));
    }
    const std::optional<Record> japanese = Record::read(dir.filePath(QStringLiteral("sheet.css")));
    ASSERT_TRUE(japanese.has_value());
    EXPECT_TRUE(japanese->text().contains(QStringLiteral("\u3042")));
    const QString unknownSheet = dir.filePath(QStringLiteral("unknown.css"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(unknownSheet), "@charset \"x-klingon\";\n\xE9"));
    const std::optional<Record> unknown = Record::read(unknownSheet);
    ASSERT_TRUE(unknown.has_value());
    EXPECT_TRUE(unknown->unreadableCharset().contains("x-klingon"));
}

TEST(TextFileRecord, ANewTextIsUtf8WithTheEndAskedFor)
{
    EXPECT_EQ(Record().bytesFor("a\nb"), std::optional<QByteArray>("a\r\nb"));
    EXPECT_EQ(Record(Record::LineBreaks::CrLf, "\n").bytesFor(QString::fromUtf16(u"\u00E9\r\nb\n")),
              std::optional<QByteArray>("\xC3\xA9\nb\n"));
    EXPECT_EQ(Record().encoding(), platform::TextEncoding::Utf8);
}

namespace {

// A file as lines with their own ends, and an edit of it: each line of the edited
// text is either an original line (its index) or a new one (-1).
struct EditedFile {
    QStringList contents;
    QStringList ends;
    platform::TextEncoding encoding = platform::TextEncoding::Utf8;
    QStringList editedContents;
    std::vector<qsizetype> origin;
};

QByteArray encodeAs(const QString& text, platform::TextEncoding encoding)
{
    return tf::encodeAs(text, encoding).value_or(QByteArray());
}

// The edited text written through the record: every line taken unedited comes back
// with the bytes it had, whatever the size of the edit around it.
void expectUneditedLinesKeepTheirBytes(const EditedFile& file)
{
    QString original;
    for (qsizetype i = 0; i < file.contents.size(); ++i)
        original += file.contents[i] + file.ends[i];
    const Record record = Record::fromBytes(encodeAs(original, file.encoding));
    ASSERT_EQ(record.encoding(), file.encoding);
    const QString edited = file.editedContents.join(u'\n') + u'\n'; // as an editor hands it back
    const std::optional<QByteArray> bytes = record.bytesFor(edited);
    ASSERT_TRUE(bytes);
    // Read back with the same record rules: every end kept as it was written.
    const QString written = tf::decode(*bytes);
    QStringList lines;
    QStringList ends;
    qsizetype start = 0;
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (written[i] != u'\r' && written[i] != u'\n')
            continue;
        const qsizetype width = written[i] == u'\r' && i + 1 < written.size() && written[i + 1] == u'\n' ? 2 : 1;
        lines << written.mid(start, i - start);
        ends << written.mid(i, width);
        i += width - 1;
        start = i + 1;
    }
    ASSERT_EQ(start, written.size()) << "the text given ends with a line end";
    ASSERT_EQ(lines.size(), file.editedContents.size());
    for (qsizetype j = 0; j < lines.size(); ++j)
        ASSERT_EQ(lines[j], file.editedContents[j]) << "line " << j;
    qsizetype changed = 0;
    for (size_t j = 0; j < file.origin.size(); ++j) {
        const qsizetype from = file.origin[j];
        if (from >= 0 && ends[qsizetype(j)] != file.ends[from])
            ++changed;
    }
    EXPECT_EQ(changed, 0) << "unedited lines whose end changed";
}

} // namespace

TEST(TextFileRecord, NoEditSizeChangesTheEndOfAnUneditedLine)
{
    const QStringList kinds = {"\r\n", "\n", "\r"};
    // A 3,000-line file of mixed ends: "foo" becomes "bar" on 600 lines and a line
    // is added at the top.
    {
        SCOPED_TRACE("600 of 3,000 lines edited, one added at the top");
        EditedFile file;
        file.editedContents << QStringLiteral("// added");
        file.origin.push_back(-1);
        for (int i = 0; i < 3000; ++i) {
            const bool edited = i % 5 == 2;
            file.contents << QStringLiteral("line %1 %2").arg(i).arg(edited ? "foo" : "plain");
            file.ends << kinds[(i * 7 / 3) % 2];
            file.editedContents << QStringLiteral("line %1 %2").arg(i).arg(edited ? "bar" : "plain");
            file.origin.push_back(edited ? -1 : i);
        }
        expectUneditedLinesKeepTheirBytes(file);
    }

    // Random edits of every size (lines replaced, added and removed in runs of one
    // line to half the file) on files of mixed ends in every encoding. Lines that
    // repeat (blank lines, closing braces) keep one end each, so whichever of them is
    // taken for whichever, an unedited line's bytes are the same.
    using E = platform::TextEncoding;
    const E encodings[] = {E::Utf8, E::Utf8Bom, E::Utf16Le, E::Utf16Be, E::Windows1252};
    std::mt19937 random(68);
    const auto below = [&](qsizetype n) { return qsizetype(random() % quint32(std::max<qsizetype>(n, 1))); };
    int fresh = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        EditedFile file;
        file.encoding = encodings[round % 5];
        const qsizetype count = 1 + below(round % 10 == 0 ? 4000 : 300);
        for (qsizetype i = 0; i < count; ++i) {
            switch (i == 0 ? 7 : below(8)) {
            // Not empty: a line ended by a lone CR and an empty line ended by LF
            // would read back as one line ended by CR LF.
            case 0: file.contents << QStringLiteral("\t"); file.ends << "\n"; break;
            case 1: file.contents << QStringLiteral("}"); file.ends << "\r\n"; break;
            default:
                file.contents << QStringLiteral("l%1 caf\u00e9 %2").arg(i).arg(below(1000));
                file.ends << kinds[below(3)];
            }
        }
        std::vector<qsizetype> lines(static_cast<size_t>(count), 0);
        for (qsizetype i = 0; i < count; ++i)
            lines[size_t(i)] = i;
        const qsizetype edits = 1 + below(6);
        for (qsizetype e = 0; e < edits; ++e) {
            const qsizetype size = 1 + below(below(2) ? 4 : std::max<qsizetype>(qsizetype(lines.size()) / 2, 1));
            const qsizetype at = below(qsizetype(lines.size()) + 1);
            const qsizetype end = std::min(at + size, qsizetype(lines.size()));
            switch (below(3)) {
            case 0: // replaced
                for (qsizetype k = at; k < end; ++k)
                    lines[size_t(k)] = -1 - fresh++;
                break;
            case 1: // added
                lines.insert(lines.begin() + at, size_t(size), 0);
                for (qsizetype k = at; k < at + size; ++k)
                    lines[size_t(k)] = -1 - fresh++;
                break;
            default: // removed
                lines.erase(lines.begin() + at, lines.begin() + end);
            }
        }
        for (const qsizetype line : lines) {
            file.editedContents << (line >= 0 ? file.contents[line] : QStringLiteral("edited %1").arg(-line));
            file.origin.push_back(line);
        }
        if (file.editedContents.isEmpty()) {
            file.editedContents << QStringLiteral("all gone");
            file.origin.push_back(-1);
        }
        expectUneditedLinesKeepTheirBytes(file);
        if (HasFailure())
            break;
    }
}

// An editor that hands each line back with its own end, on texts that make it look
// like one that made its ends alike (lines alike changing places, a file of empty
// lines, CR LF text pasted into an LF file, a file of one line, a last line without an
// end): the file is written as the editor's lines, each unedited line with its end.
TEST(TextFileRecord, TheEndsAnEditorKeptAreToldFromEndsMadeAlike)
{
    struct Case {
        const char* name;
        QByteArray file;
        QString text; // the editor's text, each line with its own end
        QByteArray expected;
    };
    const Case cases[] = {
        // Two empty lines of different ends change places: each keeps its end.
        {"empty lines swapped", "\n\r\nx\r\nlast", "\r\n\nx\r\nlast", "\r\n\nx\r\nlast"},
        {"empty lines swapped, then Enter", "\n\r\nx\nlast", "\r\n\n\nx\n\nlast", "\r\n\n\nx\n\nlast"},
        // A block moved to the top, lines typed and CR LF text pasted: too few lines are
        // shared at the start and end to tell anything by.
        {"a block moved to the top", "t\r\"b\n\n! \r\r\r", "! \r\r\r\rt\rp\r\n\"b\n\n", "! \r\r\r\rt\rp\r\"b\n\n"},
        // Most lines typed over, with ends of all three kinds: the empty line left of the
        // file keeps its LF among typed empty lines of other ends; the typed lines take
        // the file's LF, but the one before it, which a CR would join to it.
        {"three kinds of ends, lines typed over", "\x02\n\nxk\n\x02\n\nx\r\r\r",
         "edited 1\n}\r\r\nedited 2!\n!\nedited 3\redited 4\r\r\n\n",
         "edited 1\n}\n\nedited 2!\n!\nedited 3\nedited 4\n\r\n\n"},
        // An empty line of LF after a lone CR, which the editor can only give as CR LF,
        // in a file mostly of lone CRs, lines typed around: it keeps its LF or takes CR LF.
        {"an empty line the editor gives as CR LF after a lone CR",
         "}\" = \"\r\" && b\n\n\nx\r\x11\r=\r\xEF",
         "edited 2\n}\" = \"\r\r\nx\r\x11\r=\redited 1\n\u00EF",
         "edited 2\r}\" = \"\r\r\nx\r\x11\r=\redited 1\r\xEF"},
        {"an empty line of LF comes to follow a lone CR", "\r:\r\xC3\xB6\nf\n\n\xE2\x80\x99" "end",
         "\u00F6\nf\n:!\r\r\n\u2019end", "\xC3\xB6\nf\n:!\n\n\xE2\x80\x99" "end"},
        // A file of empty lines only, its first line removed: the others keep their ends.
        {"empty lines only, the first removed", "\n\r\n\n\r\n", "\r\n\n\r\n", "\r\n\n\r\n"},
        {"empty lines only, one added at the top", "\n\r\n\n\r\n", "\n\n\r\n\n\r\n", "\n\n\r\n\n\r\n"},
        // Lines of CR LF pasted into a file of LF ends: new lines take the file's end.
        {"CR LF text pasted", "a\nb\nc", "a\nx\r\ny\r\nb\nc", "a\nx\ny\nb\nc"},
        // Every end made CR LF (all lines pasted again): the lines are unchanged, and
        // their ends stay.
        {"ends made alike", "a\nb\r\n\rc", "a\r\nb\r\n\r\nc", "a\nb\r\n\rc"},
        {"one line, a line added", "abc", "abc\r\nx", "abc\r\nx"},
        {"last line without an end moved up", "a\r\nb\nc", "c\r\na\r\nb", "c\r\na\r\nb"},
        // A file that ends in a lone CR: a line typed at its end takes the file's end.
        {"ends in a lone CR, a line typed", "a\r\nb\r", "a\r\nb\r\rx", "a\r\nb\r\r\nx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::TextFileRecord record = platform::TextFileRecord::fromBytes(c.file);
        const std::optional<QByteArray> bytes = record.bytesFor(c.text);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(bytes->toHex(' ').toStdString(), c.expected.toHex(' ').toStdString());
    }
}

namespace {

// Bytes of a literal, NULs included.
template<size_t N>
QByteArray literalBytes(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

} // namespace

// An editor's text cannot hold an empty line ended by LF after a lone CR (the two read
// as one CR LF), so it gives such a line as CR LF: an empty line of CR LF after a lone
// CR is either a line of LF the CR came to join or a line of CR LF. Where the file held
// both and the one of CR LF went, whichever the empty line is, it keeps its end (or
// takes the CR LF the CR joins it into), and the line before it, edited, typed or
// moved, its lone CR.
TEST(TextFileRecord, AnEmptyLineOfCrLfAfterALoneCrKeepsItsEndWhicheverEmptyLineItIs)
{
    struct Case {
        const char* name;
        QByteArray file;
        QByteArray text; // UTF-8, each line with the end the editor gives it
        QByteArray expected;
    };
    const Case cases[] = {
        // A line ended by a lone CR edited and the lines up to an empty line of LF
        // removed, with the empty line of CR LF at the top.
        {"a lone CR's line edited, lines after it removed", "\r\nx\nq\ry\n\nz\r\nlast", "Q\r\r\nz\r\nlast",
         "Q\r\r\nz\r\nlast"},
        {"the same in a file mostly of CR LF", "\r\nx\r\nq\ry\n\nz\r\nw\r\nlast", "Q\r\r\nz\r\nw\r\nlast",
         "Q\r\r\nz\r\nw\r\nlast"},
        {"a lone CR's line cleared", "\r\nx\nq\ry\n\nz\r\nlast", "\r\r\nz\r\nlast", "\r\r\nz\r\nlast"},
        {"a line of lone CR typed at the top", "\r\ny\n\nz\r\nlast", "T\r\r\nz\r\nlast", "T\r\r\nz\r\nlast"},
        // The empty line of LF cut and pasted below an edited line of lone CR.
        {"an empty line of LF moved after a lone CR's line", "\r\nq\rx\nz\r\n\nlast", "Q\r\r\nx\nz\r\nlast",
         "Q\r\r\nx\nz\r\nlast"},
        // No LF left in the text: two kinds of end, which the text still keeps.
        {"ends of CR and CR LF only", "\r\nq\ry\r\n\nz\rlast", "Q\r\r\nz\rlast", "Q\r\r\nz\rlast"},
        {"the last line without an end", "\r\nx\nq\ry\n\nz", "Q\r\r\nz", "Q\r\r\nz"},
        {"the last line empty", "\r\nx\nq\ry\n\n", "Q\r\r\n", "Q\r\r\n"},
        // The empty line of CR LF kept at the top: the other is the line of LF, which
        // keeps its end, and the line typed before it takes the file's.
        {"the empty line of CR LF kept elsewhere", "\r\nx\ny\n\nz\r\nlast", "\r\nx\nT\r\r\nz\r\nlast",
         "\r\nx\nT\n\nz\r\nlast"},
        // Found by fuzzing: the second save of a file of all three ends, a line typed
        // over, lines removed and CR LF text pasted.
        {"fuzzed: lines typed over and removed, CR LF text pasted",
         literalBytes("\r\n#cJ\n<c\n\n\x0C\n}d\x01\x04\xC3\xA7` }\r\xC3\xA3"
                      "cJ\n\xC3\xBF\x0C\x00\x09\x02\x01\x04 }\r\nd\r|\x0E}\r\n\r\r\n#cJ\n<c\n\n\x0C\n}d\x01\x04"
                      "\xC3\xA7` }\r\xC3\xA3"
                      "cJ\n<c<c\n\x00\x0C"),
         literalBytes("}\r\r\n\x0C\n}d\x01\x04\xC3\xA7` }\r\xC3\xA3"
                      "cJ\n<c<c\npasted 7\r\npasted 6\r\npasted 5\r\npasted 4\r\npasted 3\r\npasted 2\r\n\x00\x0C"),
         literalBytes("}\r\r\n\x0C\n}d\x01\x04\xC3\xA7` }\r\xC3\xA3"
                      "cJ\n<c<c\npasted 7\npasted 6\npasted 5\npasted 4\npasted 3\npasted 2\n\x00\x0C")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("ends.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = tf::fromUtf8(c.text);
        ASSERT_EQ(Record::fromBytes(c.expected).text(), tf::convertLineEnds(text, platform::LineEnds::Lf))
            << "the bytes expected read back as the editor's lines";
        Record record = Record::fromBytes(c.file);
        QString error;
        ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), text, &error)) << error.toStdString();
        EXPECT_EQ(readBytes(path).toHex(' ').toStdString(), c.expected.toHex(' ').toStdString());
        // Saved again, with the ends given or with every end LF: the same bytes.
        ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), text, &error)) << error.toStdString();
        EXPECT_EQ(readBytes(path).toHex(' ').toStdString(), c.expected.toHex(' ').toStdString());
        ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), record.text(), &error)) << error.toStdString();
        EXPECT_EQ(readBytes(path).toHex(' ').toStdString(), c.expected.toHex(' ').toStdString());
    }
}

// Stray bytes that an edit brings together, or moves next to bytes they make a
// character with, would read back as another text: such a line is written as the
// editor's text (each mark as U+FFFD), and the file reads back as the editor's lines.
TEST(TextFileRecord, StrayBytesThatWouldMakeACharacterAreWrittenAsTheText)
{
    const struct Row {
        const char* name;
        QByteArray file;
        QString edited;
        QByteArray expected;
    } rows[] = {
        {"a lead byte and a continuation byte brought together", "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3 X \xA9\nend\n",
         QString::fromUtf16(u"\u00E9\u00E9\u00E9 \uFFFD\uFFFD\nend\n"),
         "\xC3\xA9\xC3\xA9\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD\nend\n"},
        {"three bytes of a euro sign brought together", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xE2-\x82-\xAC\nend\n",
         QString::fromUtf16(u"\u00E9\u00E9\u00E9\u00E9 \uFFFD\uFFFD\uFFFD\nend\n"),
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\nend\n"},
        {"apart still: kept", "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3 X \xA9\nend\n",
         QString::fromUtf16(u"\u00E9\u00E9\u00E9 \uFFFD Y \uFFFD\nend\n"), "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3 Y \xA9\nend\n"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Record record = Record::fromBytes(row.file, Record::LineBreaks::CrLfAndUnicodeSeparators);
        ASSERT_TRUE(record.text().contains(QChar(QChar::ReplacementCharacter)));
        ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), row.edited));
        const QByteArray written = readBytes(path);
        EXPECT_EQ(written.toHex(' '), row.expected.toHex(' '));
        EXPECT_EQ(Record::fromBytes(written, Record::LineBreaks::CrLfAndUnicodeSeparators).text(), row.edited);
    }
}

// A replacement made all over a file of stray bytes (Replace All, thousands of
// places) with a stray byte deleted among them: past what the shortest edit is
// searched for, every stray byte the edit did not touch is still written back, on a
// single long line (a binary file's) as on lines edited one after the other.
TEST(TextFileRecord, StrayBytesOutliveAnEditSpreadOverALongText)
{
    const int entries = 4000;
    struct Row {
        const char* name;
        const char* between; // what follows each entry: the line goes on, or ends
        int deleted;         // the entry whose stray byte is deleted, or -1
    };
    const Row rows[] = {
        {"one long line, a stray byte deleted", " ", entries / 2},
        {"one long line", " ", -1},
        {"a line each, a stray byte deleted", "\n", 3},
        {"a line each, a stray byte deleted near the end", "\n", entries - 3},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("catalogue.mo");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray bytes = "head \xC3\xA9\n";
        QByteArray expected = bytes;
        QString edited = QString::fromUtf8(bytes);
        for (int i = 0; i < entries; ++i) {
            const QByteArray number = QByteArray::number(i);
            bytes += "entry " + number + " has some text \xFF\xC3\xA9\xC3\xA9" + row.between;
            const QByteArray stray = i == row.deleted ? QByteArray() : QByteArray("\xFF");
            expected += "entry " + number + " has any text " + stray + "\xC3\xA9\xC3\xA9" + row.between;
            edited += QStringLiteral("entry %1 has any text ").arg(i)
                      + (i == row.deleted ? QString() : QString(QChar(QChar::ReplacementCharacter)))
                      + QString::fromUtf16(u"\u00E9\u00E9") + QLatin1String(row.between);
        }
        bytes += "tail\n";
        expected += "tail\n";
        edited += "tail\n";
        Record record = Record::fromBytes(bytes);
        ASSERT_EQ(record.encoding(), platform::TextEncoding::Utf8);
        QString error;
        ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), edited, &error)) << error.toStdString();
        const QByteArray written = readBytes(path);
        EXPECT_EQ(written.count("\xEF\xBF\xBD"), 0) << "stray bytes written as U+FFFD";
        EXPECT_TRUE(written == expected);
    }
}

// A page in its declared charset but for one line of stray bytes: a letter typed in
// another line that the charset lacks becomes a reference, and the stray line's
// replacement marks stay marks, so that the line goes back as its own bytes.
TEST(TextFileRecordReferences, TheMarksOfALineKeptAsItsBytesAreNoLettersToReference)
{
    const QByteArray head = "<html><head><meta charset=\"shift_jis\"></head><body>\r\n";
    const QByteArray stray = "<p>\x82\xA0\x82\xFF</p>\r\n";
    const QByteArray bytes = head + "<p>\x8A\xBF</p>\r\n" + stray + "</body></html>\r\n";
    const platform::TextFileRecord record = platform::TextFileRecord::fromBytes(bytes);
    QString text = record.text();
    ASSERT_TRUE(text.contains(QChar(0xFFFD))) << "the stray line is not read with marks";
    text.replace(QStringLiteral("<p>\u6F22</p>"), QStringLiteral("<p>\u6F22\u00E9</p>"));
    const std::optional<QString> referenced = record.withReferences(text);
    ASSERT_TRUE(referenced.has_value());
    EXPECT_TRUE(referenced->contains(QStringLiteral("\u6F22&#233;</p>"))) << referenced->toStdString();
    EXPECT_FALSE(referenced->contains(QStringLiteral("&#65533;"))) << referenced->toStdString();
    const std::optional<QByteArray> written = record.bytesFor(*referenced);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->toHex(' '), QByteArray(head + "<p>\x8A\xBF&#233;</p>\r\n" + stray + "</body></html>\r\n").toHex(' '));
}

// The reader's opener looks at the name before it opens anything, as the writer's
// does: opening a pipe, device or socket has effects of its own. A writer that
// waits for a reader to open a pipe is let go by any open of it for reading, so it
// tells whether the opener opened the pipe before it saw what it was.
TEST(TextFile, TheReadersOpenerLooksBeforeItOpensAPipe)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    std::atomic<bool> writerLetGo{false};
    std::atomic<pid_t> writerThread{0};
    std::thread writer([&] {
        writerThread = static_cast<pid_t>(::syscall(SYS_gettid));
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_CLOEXEC);
        writerLetGo = true;
        if (fd >= 0)
            ::close(fd);
    });
    // Waits until the writer is inside its open (the system call it is in is
    // openat, and it sleeps there).
    const auto waiting = [&] {
        if (writerThread.load() == 0)
            return false;
        QFile call(QStringLiteral("/proc/self/task/%1/syscall").arg(writerThread.load()));
        return call.open(QIODevice::ReadOnly) &&
               call.readAll().startsWith(QByteArray::number(SYS_openat) + ' ');
    };
    for (int i = 0; i < 20000 && !waiting(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(waiting());
    int error = -1;
    EXPECT_LT(tf::openRegularDescriptor(pipe, &error), 0);
    EXPECT_EQ(error, 0);
    QFile file;
    EXPECT_FALSE(tf::openRegularFile(pipe, file));
    QByteArray bytes;
    EXPECT_FALSE(tf::readBytes(pipe, bytes));
    // Had the opener opened the pipe, the writer would be on its way out: it is
    // given a while to show that (nothing else lets it go meanwhile), then let
    // go by this test's own open.
    for (int i = 0; i < 3000 && !writerLetGo.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool before = writerLetGo.load();
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0)
        ::close(reader);
    EXPECT_FALSE(before) << "the reader's opener opened the pipe before it looked";
}

namespace {

// A declaration typed into a guessed page that its bytes do not fit is written naming the
// charset chosen, also when typed twice; the page's own text that looks like one (a
// script's string past where a declaration is looked for) keeps its bytes.
TEST(TextFileRecord, ADeclarationTypedIsRenamedButNotTheSameWordsThePageHeld)
{
    using Record = platform::TextFileRecord;
    const QString script = QStringLiteral("<script>var head = '<meta charset=\"utf-8\">';</script>");
    const QString page = QStringLiteral("<html><head><title>t</title></head><body>\n<p id=\"p\">")
                         + QString::fromUtf8("日本語のページ") + QStringLiteral("</p>\n")
                         + (QStringLiteral("<p>") + QString::fromUtf8("漢字かな交じりの文です") + QStringLiteral("</p>\n")).repeated(4000) + script
                         + QStringLiteral("\n</body></html>\n");
    for (const bool oneLine : {false, true}) {
        SCOPED_TRACE(oneLine ? "on one line" : "on lines");
        const QString text = oneLine ? QString(page).remove(u'\n') : page;
        const std::optional<QByteArray> bytes =
            testenv::iconv(text.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("EUC-JP"));
        ASSERT_TRUE(bytes.has_value());
        Record record = Record::fromBytes(*bytes);
        ASSERT_TRUE(record.readByGuess());
        const QString typed = QStringLiteral("<meta charset=\"utf-8\">");
        QString edited = record.text();
        edited.insert(edited.indexOf(QStringLiteral("<title>")), typed);
        edited.insert(edited.indexOf(QStringLiteral("</title>")) + 8, typed);
        ASSERT_EQ(record.typedMisfit(edited), std::optional<QByteArray>("utf-8"));
        QByteArray expected = *bytes;
        const QByteArray named = "<meta charset=\"euc-jp\">";
        expected.insert(expected.indexOf("<title>"), named);
        expected.insert(expected.indexOf("</title>") + 8, named);
        EXPECT_EQ(record.bytesWithEdit("euc-jp", edited), std::optional<QByteArray>(expected));
        QString expectedText = text;
        expectedText.insert(expectedText.indexOf(QStringLiteral("<title>")), QString::fromLatin1(named));
        expectedText.insert(expectedText.indexOf(QStringLiteral("</title>")) + 8, QString::fromLatin1(named));
        EXPECT_EQ(record.rereadIn("euc-jp", edited), std::optional<QString>(expectedText));
    }
}

} // namespace

namespace {

// A guessed page on one line of paragraphs alike (a minified page), edited at places near
// each other and far apart: written in its charset, every byte not edited is as it was, at
// any length, never a run of the guessed reading written as if typed.
TEST(TextFileRecord, EditsInALongLineOfRunsAlikeKeepTheOtherBytes)
{
    using Record = platform::TextFileRecord;
    for (const qsizetype paragraphs : {100, 1000, 20000}) {
        SCOPED_TRACE(paragraphs);
        const QString page = QStringLiteral("<html><head><title>t</title></head><body><p id=\"p\">")
                             + QString::fromUtf8("日本語のページ") + QStringLiteral("</p>")
                             + (QStringLiteral("<p>") + QString::fromUtf8("漢字かな交じりの文です")
                                + QStringLiteral("</p>")).repeated(paragraphs)
                             + QStringLiteral("</body></html>");
        const std::optional<QByteArray> bytes =
            testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("EUC-JP"));
        ASSERT_TRUE(bytes.has_value());
        Record record = Record::fromBytes(*bytes);
        ASSERT_TRUE(record.readByGuess());
        QString edited = record.text();
        QByteArray expected = *bytes;
        QString expectedText = page;
        // Before and after the title, in the middle paragraph, before the body's end.
        const auto edit = [paragraphs](auto& text) {
            text.insert(text.indexOf("<title>"), "X");
            text.insert(text.indexOf("</title>") + 8, "Y");
            qsizetype middle = -1;
            for (qsizetype k = 0; k <= paragraphs / 2; ++k)
                middle = text.indexOf("</p>", middle + 1);
            text.insert(middle, "M");
            text.insert(text.indexOf("</body>"), "Z");
        };
        edit(edited);
        edit(expected);
        edit(expectedText);
        EXPECT_EQ(record.bytesWithEdit("euc-jp", edited), std::optional<QByteArray>(expected));
        EXPECT_EQ(record.rereadIn("euc-jp", edited), std::optional<QString>(expectedText));
    }
}

} // namespace

// An ISO-2022-JP page whose JIS-Roman run goes on across line ends, as iconv reads it: the
// record reads every line in the set the line before left in force, writes the lines not
// edited byte for byte, and an edited line with the escapes it held where the edit left
// them, only what was typed written anew; iconv reads every file written as the text.
TEST(TextFileRecordCharsets, AnIso2022JpRunAcrossLineEndsIsReadAndKeptAsTheFileHasIt)
{
    const QByteArray bytes = "<meta charset=\"iso-2022-jp\">\n"
                             "a \x1B$B$3$s\x1B(B price \x1B(J100\\\n"
                             "\\200~ yen\n"
                             "still \\\x1B(B back \\\n"
                             "kana \x1B(I6E\x1B(B end\n";
    const std::optional<QByteArray> read = testenv::iconv(bytes, QStringLiteral("ISO-2022-JP-3"), QStringLiteral("UTF-8"));
    ASSERT_TRUE(read.has_value());
    const QString text = QString::fromUtf8(*read);
    const platform::TextFileRecord record = platform::TextFileRecord::fromBytes(bytes);
    ASSERT_EQ(record.charset(), QByteArray("iso-2022-jp"));
    EXPECT_EQ(record.text().toStdString(), text.toStdString());
    EXPECT_EQ(record.bytesFor(text), std::optional<QByteArray>(bytes));
    const struct {
        const char* name;
        QString from, to;      // the edit: `from` replaced by `to`
        QByteArray kept;       // bytes the file still holds after it
    } edits[] = {
        {"typed after the run's yen", QStringLiteral("100\u00A5"), QStringLiteral("100\u00A5\u30C6"),
         "price \x1B(J100\\\x1B$B%F\x1B(J\n\\200~ yen\nstill \\\x1B(B back \\\n"},
        {"typed in the line the run goes on in", QStringLiteral("200"), QStringLiteral("2\u30C60"),
         "price \x1B(J100\\\n"},
        {"typed before the line the run ends in", QStringLiteral("still"), QStringLiteral("\u30C6still"),
         " back \\\nkana \x1B(I6E\x1B(B end\n"},
        {"half-width katakana typed", QStringLiteral("end"), QStringLiteral("\uFF76end"), "kana \x1B(I6E"},
        {"the yen sign typed in ASCII", QStringLiteral("back \\"), QStringLiteral("back \u00A5\\"),
         "kana \x1B(I6E\x1B(B end\n"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        QString edited = text;
        ASSERT_TRUE(edited.contains(edit.from));
        edited.replace(edited.indexOf(edit.from), edit.from.size(), edit.to);
        const std::optional<QByteArray> written = record.bytesFor(edited);
        ASSERT_TRUE(written.has_value());
        EXPECT_TRUE(written->contains(edit.kept)) << written->toStdString();
        EXPECT_TRUE(written->startsWith(bytes.left(bytes.indexOf("price")))) << written->toStdString();
        const std::optional<QByteArray> back =
            testenv::iconv(*written, QStringLiteral("ISO-2022-JP-3"), QStringLiteral("UTF-8"));
        ASSERT_TRUE(back.has_value()) << written->toHex(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(*back).toStdString(), edited.toStdString());
    }
}

TEST(TextFileRecordCharsets, AnIso2022JpRunLeftOpenAtALineEndOrTheEndIsWrittenBackAsRead)
{
    // Only a JIS-Roman run goes on past a line end; a file that leaves a run of double-byte
    // letters or katakana open there (or at its very end) is read from ASCII on the next
    // line, and an unedited save must not close the run with an escape the file lacks.
    const QByteArray head = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-2022-jp\">\n";
    const QByteArray files[] = {
        head + "\x1B$B$3$s\nplain\n",
        head + "\x1B(I6E\nplain\n",
        head + "\x1B$B$3$s",
        head + "\x1B$B`$\"$ B(\x1B$abc\n",
        "<p>{{{{{" + head + "\x1B$B`a{l",
    };
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        const platform::TextFileRecord record = platform::TextFileRecord::fromBytes(bytes);
        ASSERT_EQ(record.charset(), QByteArray("iso-2022-jp"));
        const std::optional<QByteArray> written = record.bytesFor(record.text());
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->toHex(' ').toStdString(), bytes.toHex(' ').toStdString());
    }
}

TEST(TextFileRecordCharsets, LettersTypedBesideAnEscapeThatShareItsLastLetterAreReadAgainAsTyped)
{
    // A page in ISO-2022-JP read by a guess (each byte a character), then typed into and
    // given its declaration: letters typed right after "ESC ( B" that end in "B" matched
    // that "B" and left the escape cut in two, and the read again was refused.
    const QByteArray bytes = "<html><head><title>apt</title></head><body><p id=\"p\">\x1B$B<:GT$7$^$7$?!#\x1B(B</p>"
                             "</body></html>";
    const QString paragraph = QString::fromUtf8("\xE5\xA4\xB1\xE6\x95\x97\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97"
                                                "\xE3\x81\x9F\xE3\x80\x82"); // as iconv reads the run
    const platform::TextFileRecord read = platform::TextFileRecord::fromBytes(bytes);
    for (const QString& typed : {QStringLiteral("%sB"), QStringLiteral("(B"), QStringLiteral("B"), QStringLiteral("x(B")}) {
        SCOPED_TRACE(typed.toStdString());
        QString edited = read.text();
        edited.insert(edited.indexOf(QStringLiteral("</p>")), typed);
        edited.insert(edited.indexOf(QStringLiteral("</head>")), QStringLiteral("<meta charset=\"iso-2022-jp\">"));
        platform::TextFileRecord record = read;
        QString why;
        const std::optional<QString> again = record.rereadIn("iso-2022-jp", edited, &why);
        ASSERT_TRUE(again.has_value()) << why.toStdString();
        EXPECT_TRUE(again->contains(QStringLiteral("<p id=\"p\">") + paragraph + typed + QStringLiteral("</p>")))
            << again->toStdString();
        const std::optional<QByteArray> written = record.bytesFor(*again);
        ASSERT_TRUE(written.has_value());
        EXPECT_TRUE(written->contains("\x1B$B<:GT$7$^$7$?!#\x1B(B" + typed.toLatin1() + "</p>"))
            << written->toStdString();
    }
}
