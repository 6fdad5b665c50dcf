#include "platform/core/filewriter.h"
#include "platform/core/fileidentity.h"
#include "tests/support/smalldisk.h"
#include "tests/support/unprivileged.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using platform::WriteResult;
namespace FileWriter = platform::FileWriter;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every file under `folder` (links not followed) by its name there: a regular file's
// bytes, "-> name" for a link (the name of what it leads to), "<folder>" and "<pipe>" for the others.
std::map<std::string, std::string> contentsOf(const QString& folder)
{
    std::map<std::string, std::string> seen;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const std::string name = QDir(folder).relativeFilePath(path).toStdString();
        struct stat st {};
        if (::lstat(native(path).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            seen[name] = "-> " + QFileInfo(QFile::symLinkTarget(path)).fileName().toStdString();
        } else if (S_ISDIR(st.st_mode)) {
            seen[name] = "<folder>";
        } else if (S_ISFIFO(st.st_mode)) {
            seen[name] = "<pipe>";
        } else {
            QFile file(path);
            seen[name] = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
        }
    }
    return seen;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A row: what stands in a folder before, the write, and every file of the folder after.
struct Row {
    const char* name;
    std::function<void(const QDir&)> plant;
    std::function<WriteResult(const QDir&)> write;
    bool written;
    std::map<std::string, std::string> after;
    const char* reason = ""; // a piece of the reason a refused write gives
};

class FileWriterTable : public ::testing::Test {
protected:
    QTemporaryDir dir_;
};

// Each writer, each thing that may stand under the name it writes: the bytes of every
// file in the folder afterwards are what the row says, no temporary file is left, and
// a refused write says why (and names the file in its message).
TEST_F(FileWriterTable, EveryFileOfTheFolderHoldsWhatItShould)
{
    const QByteArray page = "<html>page</html>\r\n";
    const auto own = [&page](const char* name) {
        return [&page, name](const QDir& d) { return FileWriter::save(FileWriter::OwnName(d.filePath(name)), page); };
    };
    const auto save = [&page](const char* name) {
        return [&page, name](const QDir& d) { return FileWriter::save(FileWriter::UsersName(d.filePath(name)), page); };
    };
    const auto thesisAndLink = [](const char* link) {
        return [link](const QDir& d) {
            ASSERT_TRUE(put(d.filePath("thesis.txt"), "my thesis\n"));
            ASSERT_TRUE(QFile::link("thesis.txt", d.filePath(link)));
        };
    };
    const std::vector<Row> rows = {
        {"a side copy under a new name", [](const QDir&) {}, own("index~.html"), true,
         {{"index~.html", page.toStdString()}}},
        {"a side copy over an earlier one", [](const QDir& d) { ASSERT_TRUE(put(d.filePath("index~.html"), "old")); },
         own("index~.html"), true, {{"index~.html", page.toStdString()}}},
        {"a swap copy where a link to the user's file stands", thesisAndLink("index~.html"), own("index~.html"), false,
         {{"thesis.txt", "my thesis\n"}, {"index~.html", "-> thesis.txt"}},
         "link"},
        {"a preview copy where a link to the user's file stands", thesisAndLink("~index.html"), own("~index.html"),
         false,
         {{"thesis.txt", "my thesis\n"}, {"~index.html", "-> thesis.txt"}},
         "link"},
        {"a side copy where a link to nothing stands",
         [](const QDir& d) { ASSERT_TRUE(QFile::link("made-through-link.txt", d.filePath("index~.html"))); },
         own("index~.html"), false,
         {{"index~.html", "-> made-through-link.txt"}}, "link"},
        {"a side copy where another name of the user's file stands",
         [](const QDir& d) {
             ASSERT_TRUE(put(d.filePath("thesis.txt"), "my thesis\n"));
             ASSERT_EQ(::link(native(d.filePath("thesis.txt")).constData(), native(d.filePath("index~.html")).constData()),
                       0);
         },
         own("index~.html"), false, {{"thesis.txt", "my thesis\n"}, {"index~.html", "my thesis\n"}}, "hard links"},
        {"a hand-over file where a folder stands", [](const QDir& d) { ASSERT_TRUE(d.mkdir("default.bmp")); },
         own("default.bmp"), false, {{"default.bmp", "<folder>"}}, "not a regular file"},
        {"a hand-over file in a folder that is missing", [](const QDir&) {}, own("Temp/default.bmp"), true,
         {{"Temp", "<folder>"}, {"Temp/default.bmp", page.toStdString()}}},
        {"a user's file through a link to it", thesisAndLink("linked.txt"), save("linked.txt"), true,
         {{"thesis.txt", page.toStdString()}, {"linked.txt", "-> thesis.txt"}}},
        {"a user's file with another name",
         [](const QDir& d) {
             ASSERT_TRUE(put(d.filePath("a.txt"), "old text\n"));
             ASSERT_EQ(::link(native(d.filePath("a.txt")).constData(), native(d.filePath("b.txt")).constData()), 0);
         },
         save("a.txt"), true, {{"a.txt", page.toStdString()}, {"b.txt", page.toStdString()}}},
        {"a user's file where a folder stands", [](const QDir& d) { ASSERT_TRUE(d.mkdir("page.html")); },
         save("page.html"), false, {{"page.html", "<folder>"}}, "not a regular file"},
        {"an own folder removed where a link to the user's folder stands",
         [](const QDir& d) {
             ASSERT_TRUE(d.mkdir("photos"));
             ASSERT_TRUE(put(d.filePath("photos/a.jpg"), "mine"));
             ASSERT_TRUE(QFile::link("photos", d.filePath("undo")));
         },
         [](const QDir& d) { return FileWriter::removeOwnFolder(FileWriter::OwnName(d.filePath("undo"))); }, true,
         {{"photos", "<folder>"}, {"photos/a.jpg", "mine"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder(dir_.filePath("rowXXXXXX"));
        ASSERT_TRUE(folder.isValid());
        const QDir d(folder.path());
        row.plant(d);
        const WriteResult result = row.write(d);
        EXPECT_EQ(result.ok(), row.written) << result.message().toStdString();
        if (!row.written) {
            EXPECT_TRUE(result.reason().contains(QLatin1String(row.reason))) << result.reason().toStdString();
            EXPECT_TRUE(result.message().contains(result.path())) << result.message().toStdString();
        }
        EXPECT_EQ(contentsOf(d.path()), row.after);
    }
}

// A name the suite makes for itself beside the user's files replaces only a file the
// suite wrote there and nobody changed since; the user's own file of that name keeps
// its bytes, and the refusal says it is the user's, until the user agrees.
TEST(FileWriter, AnOwnNameBesideTheUsersFilesReplacesOnlyWhatTheSuiteMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath("~index.html");
    const FileWriter::OwnName own = FileWriter::OwnName::besideUsersFiles(copy);

    // The user's own file under the name.
    ASSERT_TRUE(put(copy, "the user's notes\n"));
    WriteResult r = FileWriter::save(own, "copy 1");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.usersFileStandsThere()) << r.message().toStdString();
    EXPECT_EQ(contentsOf(dir.path()), (std::map<std::string, std::string>{{"~index.html", "the user's notes\n"}}));

    // Nothing there: written, and then the suite's own, replaced by its next copies.
    ASSERT_TRUE(QFile::remove(copy));
    ASSERT_TRUE(FileWriter::save(own, "copy 1").ok());
    r = FileWriter::save(own, "copy 2");
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    EXPECT_EQ(contentsOf(dir.path()), (std::map<std::string, std::string>{{"~index.html", "copy 2"}}));

    // Written over by another program (same length), or replaced by another file: the
    // user's again.
    const std::vector<std::function<bool()>> others{
        [&] { return put(copy, "mine 2"); },
        [&] { return QFile::remove(copy) && put(copy, "copy 2"); },
    };
    for (std::size_t i = 0; i < others.size(); ++i) {
        ASSERT_TRUE(FileWriter::save(own, "copy 2").ok()) << i;
        ASSERT_TRUE(others[i]()) << i;
        r = FileWriter::save(own, "copy 3");
        EXPECT_TRUE(r.usersFileStandsThere()) << i << ' ' << r.message().toStdString();
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_NE(file.readAll(), QByteArray("copy 3")) << i;
        file.close();
        // Once the user agreed, it is replaced, and the suite's own from then on.
        ASSERT_TRUE(FileWriter::replaceUsersFile(own, "agreed").ok()) << i;
        r = FileWriter::save(own, "copy 4");
        EXPECT_TRUE(r.ok()) << i << ' ' << r.message().toStdString();
        EXPECT_EQ(contentsOf(dir.path()), (std::map<std::string, std::string>{{"~index.html", "copy 4"}})) << i;
    }

    // A plain own name (in the suite's folders) replaces an earlier copy as before.
    const QString handOver = dir.filePath("default.bmp");
    ASSERT_TRUE(put(handOver, "earlier"));
    EXPECT_TRUE(FileWriter::save(FileWriter::OwnName(handOver), "BM").ok());
}

// Another program that appends to the suite's copy beside the user's files as soon as it
// takes its name (a watcher acting on the new name): the copy is the user's from then on,
// and the next save of it is refused as one of the user's, the line kept.
TEST(FileWriter, AnOwnNameChangedAsItTakesItsNameIsTheUsersFromThenOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath("~index.html");
    const FileWriter::OwnName own = FileWriter::OwnName::besideUsersFiles(copy);
    ASSERT_TRUE(FileWriter::save(own, "copy 1").ok());
    bool appended = false;
    FileWriter::Testing::setAtLastInstant([&](int folder, const QByteArray&, const QByteArray& name) {
        const int fd = ::openat(folder, name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
        appended = fd >= 0 && ::write(fd, " and theirs", 11) == 11;
        if (fd >= 0)
            ::close(fd);
    });
    const WriteResult second = FileWriter::save(own, "copy 2");
    FileWriter::Testing::setAtLastInstant({});
    ASSERT_TRUE(appended);
    ASSERT_TRUE(second.ok()) << second.message().toStdString();
    ASSERT_EQ(contentsOf(dir.path()), (std::map<std::string, std::string>{{"~index.html", "copy 2 and theirs"}}));
    const WriteResult third = FileWriter::save(own, "copy 3");
    EXPECT_TRUE(third.usersFileStandsThere()) << third.message().toStdString();
    EXPECT_EQ(contentsOf(dir.path()), (std::map<std::string, std::string>{{"~index.html", "copy 2 and theirs"}}));
}

// The user agreed to save over their file as it stood (or onto a name with no file): another
// program's change between that decision and the writer's rename (as the save begins, or at
// its last instant, the file's length and times kept) leaves the other program's file as it
// is, takes the name from nobody and leaves no new file behind; the save says why. A file
// only touched still holds what the user agreed to write over, as the window's decision
// judges it, and is saved over.
TEST(FileWriter, ASaveReplacesOnlyTheFileAsTheUserAgreedToWriteOverIt)
{
    using Change = std::function<void(const QString& path)>;
    const auto rewriteKeepingTimes = [](int folder, const QByteArray& name) {
        const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat st {};
        bool done = fd >= 0 && ::fstat(fd, &st) == 0 && ::pwrite(fd, "THEIRS", 6, 0) == 6;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        done = done && ::futimens(fd, times) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    };
    struct Row {
        const char* name;
        bool existed;     // the user's file stood there at the decision
        Change asBegun;   // another program, as the save begins
        bool atLastInstant; // another program rewrites the file at the writer's last instant
        const char* after; // the file's bytes after the save; null: no file
        bool saved;
    };
    const auto append = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append) && file.write(" and theirs") == 11);
    };
    const Row rows[] = {
        {"appended after the decision", true, append, false, "the user's file and theirs", false},
        {"rewritten at the last instant, times kept", true, {}, true, "THEIRSer's file", false},
        {"deleted after the decision", true, [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, false,
         nullptr, false},
        {"a file put under a name agreed empty", false, [](const QString& path) { ASSERT_TRUE(put(path, "theirs")); },
         false, "theirs", false},
        {"touched only", true, [](const QString& path) {
             ASSERT_TRUE(QFile(path).open(QIODevice::ReadWrite)); // nothing written
             ASSERT_EQ(::utimensat(AT_FDCWD, native(path).constData(), nullptr, 0), 0);
         }, false, "ours", true},
        {"untouched", true, {}, false, "ours", true},
        {"a new name left empty", false, {}, false, "ours", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("note.txt");
        if (row.existed)
            ASSERT_TRUE(put(path, "the user's file"));
        const platform::FileIdentity agreed = platform::FileIdentity::ofOrAbsent(path);
        bool changed = false;
        if (row.asBegun) {
            FileWriter::Testing::setBeforeLookUp([&](const QString& saved) {
                if (!std::exchange(changed, true))
                    row.asBegun(saved);
            });
        }
        if (row.atLastInstant) {
            FileWriter::Testing::setAtLastInstant([&](int folder, const QByteArray& temporary, const QByteArray&) {
                changed = changed || rewriteKeepingTimes(folder, temporary);
            });
        }
        const WriteResult result = FileWriter::save(FileWriter::UsersName(path, agreed), "ours");
        FileWriter::Testing::setBeforeLookUp({});
        FileWriter::Testing::setAtLastInstant({});
        EXPECT_EQ(changed, row.asBegun || row.atLastInstant);
        EXPECT_EQ(result.ok(), row.saved) << result.message().toStdString();
        if (!row.saved)
            EXPECT_TRUE(result.reason().contains("another program")) << result.message().toStdString();
        using Files = std::map<std::string, std::string>;
        const Files expected = row.after ? Files{{"note.txt", row.after}} : Files{};
        EXPECT_EQ(contentsOf(dir.path()), expected);
    }
}

// While the user is asked whether their file under the suite's name may go, another
// program may put a link or a second name of another file there: the user's Yes is
// for the file they were asked about, and no other file of theirs takes the bytes.
TEST(FileWriter, AnAgreedReplaceNeverWritesIntoAnotherFileOfTheUsers)
{
    const std::vector<std::pair<const char*, std::function<bool(const QString& copy, const QString& other)>>> swaps = {
        {"a link to another file", [](const QString& copy, const QString& other) {
             return QFile::remove(copy) && ::symlink(native(other).constData(), native(copy).constData()) == 0;
         }},
        {"another file's second name", [](const QString& copy, const QString& other) {
             return QFile::remove(copy) && ::link(native(other).constData(), native(copy).constData()) == 0;
         }},
    };
    for (const auto& [swap, make] : swaps) {
        QTemporaryDir dir;
        const QString copy = dir.filePath("~page.html");
        const QString other = dir.filePath("notes.html");
        ASSERT_TRUE(put(copy, "the user's own copy") && put(other, "the user's notes")) << swap;
        const FileWriter::OwnName own = FileWriter::OwnName::besideUsersFiles(copy);
        ASSERT_TRUE(FileWriter::save(own, "preview").usersFileStandsThere()) << swap;
        // The question is open: the name changes under it.
        ASSERT_TRUE(make(copy, other)) << swap;
        (void)FileWriter::replaceUsersFile(own, "preview");
        QFile notes(other);
        ASSERT_TRUE(notes.open(QIODevice::ReadOnly)) << swap;
        EXPECT_EQ(notes.readAll(), QByteArray("the user's notes")) << swap;
    }
}

// A page's folder reached through a link is the same folder: what the suite wrote there
// by one way in is its own by the other too, and is replaced without asking.
TEST(FileWriter, AnOwnNameWrittenThroughALinkedFolderIsTheSuitesByItsRealPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("site"));
    ASSERT_TRUE(QFile::link(dir.filePath("site"), dir.filePath("shortcut")));
    const struct {
        const char* first;
        const char* second;
    } ways[] = {{"shortcut/~page.html", "site/~page.html"}, {"site/~index.html", "shortcut/~index.html"}};
    for (const auto& way : ways) {
        ASSERT_TRUE(FileWriter::save(FileWriter::OwnName::besideUsersFiles(dir.filePath(way.first)), "first").ok())
            << way.first;
        const WriteResult again = FileWriter::save(FileWriter::OwnName::besideUsersFiles(dir.filePath(way.second)), "second");
        EXPECT_TRUE(again.ok()) << way.second << ": " << again.message().toStdString();
        QFile file(dir.filePath(way.first));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("second")) << way.second;
    }
}

// A hand-over name with a pipe under it (or behind a link there) is refused at once:
// nothing waits for a reader, and the pipe stays.
TEST(FileWriter, APipeUnderAnOwnNameIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    testenv::UnwrittenPipe pipe(dir.filePath("default.bmp"));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QFile::link(pipe.path(), dir.filePath("Send.html")));
    for (const QString& name : {QStringLiteral("default.bmp"), QStringLiteral("Send.html")}) {
        SCOPED_TRACE(name.toStdString());
        WriteResult result;
        EXPECT_TRUE(pipe.endsWithoutHelp([&] { result = FileWriter::save(FileWriter::OwnName(dir.filePath(name)), "BM"); }));
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(contentsOf(dir.path()).at("default.bmp"), "<pipe>");
    }
}

// A disk too full for the bytes: the write says so, and what stood under the name
// (an earlier hand-over, the user's file) holds its old bytes.
TEST(FileWriter, AFullDiskRefusesAndKeepsTheOldBytes)
{
    QTemporaryDir dir;
    testenv::SmallDisk disk(dir.path(), 256);
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk of its own needs root";
    ASSERT_TRUE(put(disk.filePath("default.bmp"), "old shot"));
    ASSERT_TRUE(put(disk.filePath("page.html"), "old page"));
    disk.fill();
    const QByteArray big(512 * 1024, 'x');
    const WriteResult own = FileWriter::save(FileWriter::OwnName(disk.filePath("default.bmp")), big);
    const WriteResult save = FileWriter::save(FileWriter::UsersName(disk.filePath("page.html")), big);
    EXPECT_FALSE(own.ok());
    EXPECT_FALSE(save.ok());
    EXPECT_TRUE(own.reason().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << own.reason().toStdString();
    const auto after = contentsOf(QFileInfo(disk.filePath("x")).absolutePath());
    EXPECT_EQ(after.at("default.bmp"), "old shot");
    EXPECT_EQ(after.at("page.html"), "old page");
    EXPECT_EQ(after.size(), 3u); // and the filler: no temporary file is left
}

// A file with two names keeps both: the save writes the file itself, the same inode.
TEST(FileWriter, ASaveKeepsTheFilesOtherNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(put(dir.filePath("a.txt"), "one\n"));
    ASSERT_EQ(::link(native(dir.filePath("a.txt")).constData(), native(dir.filePath("b.txt")).constData()), 0);
    const ino_t before = inodeOf(dir.filePath("a.txt"));
    ASSERT_TRUE(FileWriter::save(FileWriter::UsersName(dir.filePath("b.txt")), "two\n").ok());
    EXPECT_EQ(inodeOf(dir.filePath("a.txt")), before);
    EXPECT_EQ(inodeOf(dir.filePath("b.txt")), before);
    EXPECT_EQ(contentsOf(dir.path()), (std::map<std::string, std::string>{{"a.txt", "two\n"}, {"b.txt", "two\n"}}));
}

// A writable file in a folder that takes no new file is saved, in place.
TEST(FileWriter, AFileInAFolderThatTakesNoNewFileIsSaved)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/writer-XXXXXX"));
    const QString path = dir.filePath("notes.txt");
    ASSERT_TRUE(put(path, "first\n"));
    ASSERT_EQ(::chmod(native(path).constData(), 0666), 0);
    testenv::ReadOnlyFolder closed(dir.path());
    EXPECT_TRUE(testenv::runUnprivileged([&path] {
        const QByteArray longer(3 * 4096 + 17, 'z');
        return FileWriter::save(FileWriter::UsersName(path), longer).ok();
    }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(3 * 4096 + 17, 'z'));
}

// The ACL entries a file holds as a system attribute, raw: version 2, then each entry
// as tag, rights and id, little-endian.
QByteArray aclOf(std::initializer_list<std::tuple<quint16, quint16, quint32>> entries)
{
    QByteArray raw;
    const auto add32 = [&raw](quint32 v) {
        for (int i = 0; i < 4; ++i)
            raw.append(char((v >> (8 * i)) & 0xff));
    };
    const auto add16 = [&raw](quint16 v) {
        raw.append(char(v & 0xff));
        raw.append(char(v >> 8));
    };
    add32(2);
    for (const auto& [tag, perm, id] : entries) {
        add16(tag);
        add16(perm);
        add32(id);
    }
    return raw;
}

QByteArray attribute(const QString& path, const char* name)
{
    QByteArray value(4096, '\0');
    const ssize_t n = ::getxattr(native(path).constData(), name, value.data(), size_t(value.size()));
    return n < 0 ? QByteArray() : value.left(n);
}

// A replacing save gives away no rights: a file of mode 0600 whose access list lets
// one more user read and write it comes back with the same list, the same rights and
// its other extended attributes.
TEST(FileWriter, AReplacingSaveKeepsTheAccessListAndAttributes)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/acl-XXXXXX"));
    const QString path = dir.filePath("private.txt");
    ASSERT_TRUE(put(path, "secret\n"));
    ASSERT_EQ(::chmod(native(path).constData(), 0600), 0);
    // user::rw-, user:65534:rw-, group::---, mask::rw-, other::---
    const QByteArray acl = aclOf({{0x01, 6, 0xffffffff}, {0x02, 6, 65534}, {0x04, 0, 0xffffffff},
                                  {0x10, 6, 0xffffffff}, {0x20, 0, 0xffffffff}});
    if (::setxattr(native(path).constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0
        || ::setxattr(native(path).constData(), "user.origin", "camera", 6, 0) != 0)
        GTEST_SKIP() << "this file system keeps no access lists or extended attributes";
    struct stat before {};
    ASSERT_EQ(::stat(native(path).constData(), &before), 0);
    const ino_t inode = before.st_ino;

    ASSERT_TRUE(FileWriter::save(FileWriter::UsersName(path), "secret, edited\n").ok());

    struct stat after {};
    ASSERT_EQ(::stat(native(path).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), acl);
    EXPECT_EQ(attribute(path, "user.origin"), "camera");
    EXPECT_EQ(contentsOf(dir.path()), (std::map<std::string, std::string>{{"private.txt", "secret, edited\n"}}));
    // It was replaced (the common path), not written in place.
    EXPECT_NE(after.st_ino, inode);
}

// A name of the longest length a folder takes, in letters of two bytes each, cut for
// the writer's own names beside it: what the writer says it made, and made, are one
// name. A new download the engine writes beside it lands in a folder that is there and
// goes, and a download refused at its end is kept under the name the refusal gives.
TEST(FileWriter, TheLongestNameInTwoByteLettersKeepsTheWritersOwnNamesFindable)
{
    QTemporaryDir dir;
    // 1 + 125 * 2 + 4 = 255 bytes: cut at 240 bytes, a letter is split unless the cut
    // is made between letters.
    QString name = QStringLiteral("a");
    for (int i = 0; i < 125; ++i)
        name += QChar(0xe9);
    name += QStringLiteral(".txt");
    ASSERT_EQ(native(name).size(), 255);
    const QString path = dir.filePath(name);
    ASSERT_TRUE(put(path, "earlier\n"));
    {
        FileWriter::EngineSave download(FileWriter::UsersName(path), FileWriter::EngineSave::Staging::BesideUsersFile);
        ASSERT_TRUE(download.started().ok()) << download.started().message().toStdString();
        EXPECT_TRUE(QFileInfo(QFileInfo(download.enginePath()).path()).isDir()) << download.enginePath().toStdString();
    }
    EXPECT_EQ(contentsOf(dir.path()), (std::map<std::string, std::string>{{name.toStdString(), "earlier\n"}}));

    FileWriter::Replacement replacement{FileWriter::UsersName(path)};
    ASSERT_TRUE(replacement.started().ok()) << replacement.started().message().toStdString();
    ASSERT_EQ(::write(replacement.descriptor(), "new\n", 4), 4);
    // Another program puts another file under the name meanwhile.
    ASSERT_TRUE(put(dir.filePath("other"), "other\n"));
    ASSERT_EQ(::rename(native(dir.filePath("other")).constData(), native(path).constData()), 0);
    const WriteResult refused = replacement.commit();
    ASSERT_FALSE(refused.ok());
    const QString reason = refused.reason();
    const qsizetype from = reason.indexOf(QStringLiteral("kept as \""));
    ASSERT_GE(from, 0) << reason.toStdString();
    const QString kept = reason.mid(from + 9, reason.size() - from - 10);
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly)) << kept.toStdString();
    EXPECT_EQ(keptFile.readAll(), "new\n");
}

// The bytes of this process's address space in use now (VmSize).
qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// A finished download takes the user's name as the very file the engine wrote: nothing
// of it is read into memory (a download larger than the memory left to the program is
// put in place all the same) and nothing is copied (a disk with room for the download
// once takes it), and it keeps the rights of the file it replaces.
TEST(FileWriter, AFinishedDownloadTakesTheNameWithoutBeingReadOrCopied)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("image.iso");
    ASSERT_TRUE(put(path, "earlier"));
    ASSERT_EQ(::chmod(native(path).constData(), 0640), 0);
    constexpr qint64 kBig = qint64(1) << 30;
    struct stat engines {};
    WriteResult committed;
    {
        FileWriter::EngineSave download(FileWriter::UsersName(path), FileWriter::EngineSave::Staging::BesideUsersFile);
        ASSERT_TRUE(download.started().ok()) << download.started().message().toStdString();
        // The engine's file: a gigabyte (sparse, so that the disk need not hold it).
        const int fd = ::open(native(download.enginePath()).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
        ASSERT_EQ(::pwrite(fd, "tail", 4, kBig - 4), 4);
        ASSERT_EQ(::fstat(fd, &engines), 0);
        ::close(fd);
        // Less memory left than the download holds.
        const qint64 inUse = addressSpaceInUse();
        ASSERT_GT(inUse, 0);
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
        struct rlimit limited = before;
        limited.rlim_cur = rlim_t(inUse + (qint64(256) << 20));
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
        committed = download.commit();
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &before), 0);
    }
    ASSERT_TRUE(committed.ok()) << committed.message().toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(native(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, engines.st_ino) << "the download was copied";
    EXPECT_EQ(qint64(after.st_size), kBig);
    EXPECT_EQ(after.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"image.iso"});

    // Under a new name, a new file's rights, whatever rights the engine gave its own file.
    {
        const mode_t mask = ::umask(022);
        FileWriter::EngineSave fresh(FileWriter::UsersName(dir.filePath("new.bin")),
                                     FileWriter::EngineSave::Staging::BesideUsersFile);
        ASSERT_TRUE(fresh.started().ok());
        ASSERT_TRUE(put(fresh.enginePath(), "fresh"));
        ASSERT_EQ(::chmod(native(fresh.enginePath()).constData(), 0600), 0);
        const WriteResult made = fresh.commit();
        ::umask(mask);
        ASSERT_TRUE(made.ok()) << made.message().toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(native(dir.filePath("new.bin")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0644));
    }

    // A disk with room for the download once, beside the file it replaces.
    testenv::SmallDisk disk(dir.path(), 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk of its own needs root";
    const QString onDisk = disk.filePath("report.pdf");
    ASSERT_TRUE(put(onDisk, QByteArray(300 * 1024, 'o')));
    const QByteArray downloaded(600 * 1024, 'n');
    FileWriter::EngineSave download(FileWriter::UsersName(onDisk), FileWriter::EngineSave::Staging::BesideUsersFile);
    ASSERT_TRUE(download.started().ok()) << download.started().message().toStdString();
    ASSERT_TRUE(put(download.enginePath(), downloaded));
    const WriteResult small = download.commit();
    ASSERT_TRUE(small.ok()) << small.message().toStdString();
    const auto files = contentsOf(QFileInfo(onDisk).absolutePath());
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"report.pdf", downloaded.toStdString()}}));
}

// A page saved beside a folder of its parts' name that the user keeps files in (their
// own sheet under a part's name): nothing is written until the user agrees; then the
// part replaces their file, and the folder is the writer's, written into unasked later.
TEST(FileWriter, APagesPartsGoIntoAFolderOfTheUsersOnlyOnceTheyAgreed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("quick_files"));
    ASSERT_TRUE(put(dir.filePath("quick_files/flask.css"), "my own sheet"));
    const auto engineWrites = [&](FileWriter::EngineSave& save, const QByteArray& sheet) {
        const QFileInfo engine(save.enginePath());
        return put(engine.filePath(), "<html>page</html>") && engine.dir().mkdir("quick_files")
               && put(engine.dir().filePath("quick_files/flask.css"), sheet);
    };
    const auto before = contentsOf(dir.path());
    {
        FileWriter::EngineSave save(FileWriter::UsersName(dir.filePath("quick.htm")),
                                    FileWriter::EngineSave::Staging::OnTemporaryDisk);
        ASSERT_TRUE(save.started().ok());
        ASSERT_TRUE(engineWrites(save, "the site's sheet"));
        const WriteResult refused = save.commit();
        EXPECT_TRUE(refused.usersFileStandsThere()) << refused.message().toStdString();
        EXPECT_EQ(refused.path(), dir.filePath("quick_files"));
        EXPECT_EQ(contentsOf(dir.path()), before) << "written unasked";
        const WriteResult agreed = save.commit(true);
        ASSERT_TRUE(agreed.ok()) << agreed.message().toStdString();
    }
    EXPECT_EQ(contentsOf(dir.path()), (std::map<std::string, std::string>{{"quick.htm", "<html>page</html>"},
                                                                          {"quick_files", "<folder>"},
                                                                          {"quick_files/flask.css", "the site's sheet"}}));
    FileWriter::EngineSave again(FileWriter::UsersName(dir.filePath("quick.htm")),
                                 FileWriter::EngineSave::Staging::OnTemporaryDisk);
    ASSERT_TRUE(engineWrites(again, "the site's new sheet"));
    const WriteResult later = again.commit();
    ASSERT_TRUE(later.ok()) << later.message().toStdString();
    EXPECT_EQ(contentsOf(dir.path()).at("quick_files/flask.css"), "the site's new sheet");
}

// A download refused at its end because something the writer will not replace took the
// name while it was written (a link to no file, a pipe, the file made read-only) keeps
// the downloaded bytes in the file the refusal names, and leaves what took the name.
TEST(FileWriter, ADownloadRefusedAtItsEndKeepsItsBytesWhereTheRefusalSays)
{
    struct Case {
        const char* name;
        bool existed;                          // a file stood under the name when the download began
        std::function<void(const QString&)> meanwhile; // what another program does to the name
        std::string after;                     // what stands under the name after
    };
    const std::vector<Case> cases = {
        {"a link to no file put where nothing stood", false,
         [](const QString& path) { ASSERT_EQ(::symlink("missing.pdf", native(path).constData()), 0); }, "-> missing.pdf"},
        {"the file swapped for a pipe", true,
         [](const QString& path) {
             ASSERT_EQ(::unlink(native(path).constData()), 0);
             ASSERT_EQ(::mkfifo(native(path).constData(), 0600), 0);
         },
         "<pipe>"},
    };
    const QByteArray downloaded = "%PDF downloaded\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("report.pdf");
        if (c.existed)
            ASSERT_TRUE(put(path, "old\n"));
        FileWriter::Replacement replacement{FileWriter::UsersName(path)};
        ASSERT_TRUE(replacement.started().ok()) << replacement.started().message().toStdString();
        ASSERT_EQ(::write(replacement.descriptor(), downloaded.constData(), size_t(downloaded.size())),
                  ssize_t(downloaded.size()));
        c.meanwhile(path);
        const WriteResult result = replacement.commit();
        EXPECT_FALSE(result.ok());
        auto after = contentsOf(dir.path());
        EXPECT_EQ(after["report.pdf"], c.after);
        after.erase("report.pdf");
        ASSERT_EQ(after.size(), 1u) << result.message().toStdString();
        EXPECT_EQ(after.begin()->second, downloaded.toStdString());
        EXPECT_TRUE(result.reason().contains(QString::fromStdString(after.begin()->first))) << result.reason().toStdString();
    }
}

// A download whose folder is renamed away while it runs, another folder put under its
// name, is refused at its end, and the refusal names where the downloaded bytes are.
TEST(FileWriter, ADownloadWhoseFolderWasSwappedNamesWhereItsBytesAre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Downloads"));
    const QString path = dir.filePath("Downloads/report.pdf");
    ASSERT_TRUE(put(path, "old\n"));
    FileWriter::Replacement replacement{FileWriter::UsersName(path)};
    ASSERT_TRUE(replacement.started().ok()) << replacement.started().message().toStdString();
    ASSERT_EQ(::write(replacement.descriptor(), "new\n", 4), 4);
    ASSERT_EQ(::rename(native(dir.filePath("Downloads")).constData(), native(dir.filePath("Moved")).constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("Downloads"));
    const WriteResult refused = replacement.commit();
    ASSERT_FALSE(refused.ok());
    const QString reason = refused.reason();
    const qsizetype from = reason.indexOf(QStringLiteral("kept as \""));
    ASSERT_GE(from, 0) << reason.toStdString();
    QFile kept(reason.mid(from + 9, reason.size() - from - 10));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << reason.toStdString();
    EXPECT_EQ(kept.readAll(), "new\n");
    EXPECT_EQ(contentsOf(dir.filePath("Moved"))["report.pdf"], "old\n");
}

// A download given up after another program took its new file's name and put a file of
// its own there: that file is not the download's, and stays.
TEST(FileWriter, AGivenUpDownloadLeavesWhatAnotherProgramPutUnderItsNewFilesName)
{
    const std::vector<std::pair<const char*, std::function<bool(const QString& name, const QString& other)>>> puts = {
        {"another file", [](const QString& name, const QString&) { return put(name, "another program's file"); }},
        {"a link", [](const QString& name, const QString& other) {
             return ::symlink(native(other).constData(), native(name).constData()) == 0;
         }},
    };
    for (const auto& [what, plant] : puts) {
        QTemporaryDir dir;
        const QString target = dir.filePath("report.pdf");
        ASSERT_TRUE(put(target, "old\n")) << what;
        std::optional<FileWriter::Replacement> download(std::in_place, FileWriter::UsersName(target));
        ASSERT_TRUE(download->started().ok()) << what;
        ASSERT_EQ(::write(download->descriptor(), "new\n", 4), 4) << what;
        const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        ASSERT_EQ(names.size(), 2) << what;
        const QString temporary = dir.filePath(names.at(names.at(0) == "report.pdf" ? 1 : 0));
        ASSERT_TRUE(QFile::remove(temporary)) << what;
        ASSERT_TRUE(plant(temporary, target)) << what;
        const std::map<std::string, std::string> before = contentsOf(dir.path());
        download.reset();
        EXPECT_EQ(contentsOf(dir.path()), before) << what;
    }
}

// A download's new file that another program renamed while it was written (moved aside,
// or into another folder) still ends under the target's name, whole; the target is a
// file of its own, never another name of the file the other program now holds (a later
// save of the target, written in place, would change that file too).
TEST(FileWriter, ADownloadWhoseNewFileWasRenamedEndsInAFileOfItsOwn)
{
    for (const char* moved : {"moved.part", "Elsewhere/moved.part"}) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("Elsewhere"));
        const QString target = dir.filePath("report.pdf");
        ASSERT_TRUE(put(target, "old\n")) << moved;
        FileWriter::Replacement download{FileWriter::UsersName(target)};
        ASSERT_TRUE(download.started().ok()) << moved;
        const QByteArray bytes = QByteArray("downloaded bytes\n").repeated(5000);
        ASSERT_EQ(::write(download.descriptor(), bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size())) << moved;
        const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        ASSERT_EQ(names.size(), 2) << moved;
        const QString temporary = dir.filePath(names.at(names.at(0) == "report.pdf" ? 1 : 0));
        ASSERT_TRUE(QFile::rename(temporary, dir.filePath(moved))) << moved;
        const WriteResult done = download.commit();
        ASSERT_TRUE(done.ok()) << moved << ": " << done.message().toStdString();
        EXPECT_EQ(contentsOf(dir.path())["report.pdf"], bytes.toStdString()) << moved;
        struct stat st {};
        ASSERT_EQ(::lstat(native(target).constData(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << moved;
    }
}

} // namespace
