#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "tests/platform/swap/interpose.h"
#include "tests/support/property.h"
#include "tests/writers/folderbytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <cstdio>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using platform::WriteResult;
using swaptest::Between;
using swaptest::Call;
namespace FileWriter = platform::FileWriter;

using writerstest::contentsOf;
using writerstest::native;
using writerstest::put;

// What the other program does, in the row's folder.
void moveAside(const QDir& d, const char* from, const char* to)
{
    ASSERT_EQ(std::rename(native(d.filePath(from)).constData(), native(d.filePath(to)).constData()), 0);
}

void putLink(const QDir& d, const char* name, const char* target)
{
    ::unlink(native(d.filePath(name)).constData());
    ASSERT_EQ(::symlink(target, native(d.filePath(name)).constData()), 0);
}

// A folder of the writer's swapped for a link to another folder: the folder itself goes on
// under another name.
std::function<void()> folderSwappedForLink(const QDir& d, const char* folder, const char* victim)
{
    return [d, folder, victim] {
        moveAside(d, folder, (std::string(folder) + ".moved").c_str());
        putLink(d, folder, victim);
    };
}

struct Arm {
    Call call;
    std::string name;
    bool prefix;
    std::function<void()> act;
    int skip = 0;
};

struct Row {
    const char* name;
    std::function<void(const QDir&)> plant;
    // What the other program does, and just before which of the writer's calls.
    std::function<std::vector<Arm>(const QDir&)> between;
    std::function<WriteResult(const QDir&)> write;
    bool written;
    std::map<std::string, std::string> after;
};

const QByteArray kPage = "<html>new</html>\n";

// Each way another program may change a name between the writer's look at it and its
// write: nothing is written through a link or into another folder, nothing another
// program put there is replaced or removed, and every file holds what the row says.
TEST(FileWriterSwap, WhatWasLookedAtIsWhatIsWritten)
{
    const std::vector<Row> rows = {
        {"a link put at a side copy's name just after it was looked at",
         [](const QDir& d) {
             ASSERT_TRUE(put(d.filePath("victim.txt"), "victim\n"));
             ASSERT_TRUE(put(d.filePath("index~.html"), "old copy"));
         },
         [](const QDir& d) {
             return std::vector<Arm>{{Call::Rename, "index~.html", false, [d] { putLink(d, "index~.html", "victim.txt"); }}};
         },
         [](const QDir& d) { return FileWriter::save(FileWriter::OwnName(d.filePath("index~.html")), kPage); }, false,
         {{"victim.txt", "victim\n"}, {"index~.html", "-> victim.txt"}}},
        {"a side copy's folder swapped for a link to another folder once it was looked at",
         [](const QDir& d) {
             ASSERT_TRUE(d.mkdir("pages"));
             ASSERT_TRUE(d.mkdir("victim"));
         },
         [](const QDir& d) {
             return std::vector<Arm>{{Call::Create, ".index~.html.", true, folderSwappedForLink(d, "pages", "victim")}};
         },
         [](const QDir& d) { return FileWriter::save(FileWriter::OwnName(d.filePath("pages/index~.html")), kPage); },
         true,
         {{"victim", "<folder>"},
          {"pages", "-> victim"},
          {"pages.moved", "<folder>"},
          {"pages.moved/index~.html", kPage.toStdString()}}},
        {"a user's file replaced by another file after the new one was begun",
         [](const QDir& d) { ASSERT_TRUE(put(d.filePath("report.txt"), "old\n")); },
         [](const QDir& d) {
             return std::vector<Arm>{{Call::Rename, "report.txt", false, [d] {
                                          ASSERT_TRUE(put(d.filePath("theirs.txt"), "theirs\n"));
                                          moveAside(d, "theirs.txt", "report.txt");
                                      }}};
         },
         [](const QDir& d) { return FileWriter::save(FileWriter::UsersName(d.filePath("report.txt")), kPage); }, false,
         {{"report.txt", "theirs\n"}}},
        {"a user's file replaced by a link after the new one was begun",
         [](const QDir& d) {
             ASSERT_TRUE(put(d.filePath("report.txt"), "old\n"));
             ASSERT_TRUE(put(d.filePath("victim.txt"), "victim\n"));
         },
         [](const QDir& d) {
             return std::vector<Arm>{{Call::Rename, "report.txt", false, [d] { putLink(d, "report.txt", "victim.txt"); }}};
         },
         [](const QDir& d) { return FileWriter::save(FileWriter::UsersName(d.filePath("report.txt")), kPage); }, false,
         {{"report.txt", "-> victim.txt"}, {"victim.txt", "victim\n"}}},
        {"a second name made for a user's file just before the new one takes its name",
         [](const QDir& d) { ASSERT_TRUE(put(d.filePath("report.txt"), "old\n")); },
         [](const QDir& d) {
             return std::vector<Arm>{{Call::Rename, "report.txt", false, [d] {
                                          ASSERT_EQ(::link(native(d.filePath("report.txt")).constData(),
                                                           native(d.filePath("backup.txt")).constData()),
                                                    0);
                                      }}};
         },
         [](const QDir& d) { return FileWriter::save(FileWriter::UsersName(d.filePath("report.txt")), kPage); }, true,
         {{"report.txt", kPage.toStdString()}, {"backup.txt", kPage.toStdString()}}},
        {"a user's file removed by another program just before the new one takes its name",
         [](const QDir& d) { ASSERT_TRUE(put(d.filePath("report.txt"), "old\n")); },
         [](const QDir& d) {
             return std::vector<Arm>{{Call::Rename, "report.txt", false,
                                      [d] { ASSERT_EQ(::unlink(native(d.filePath("report.txt")).constData()), 0); }}};
         },
         [](const QDir& d) { return FileWriter::save(FileWriter::UsersName(d.filePath("report.txt")), kPage); }, true,
         {{"report.txt", kPage.toStdString()}}},
        {"a second name made for a side copy just before the new one takes its name",
         [](const QDir& d) { ASSERT_TRUE(put(d.filePath("index~.html"), "old copy")); },
         [](const QDir& d) {
             return std::vector<Arm>{{Call::Rename, "index~.html", false, [d] {
                                          ASSERT_EQ(::link(native(d.filePath("index~.html")).constData(),
                                                           native(d.filePath("kept.html")).constData()),
                                                    0);
                                      }}};
         },
         [](const QDir& d) { return FileWriter::save(FileWriter::OwnName(d.filePath("index~.html")), kPage); }, false,
         {{"index~.html", "old copy"}, {"kept.html", "old copy"}}},
        {"a user's file of two names, written in place, swapped for a link once looked at",
         [](const QDir& d) {
             ASSERT_TRUE(put(d.filePath("a.txt"), "one\n"));
             ASSERT_EQ(::link(native(d.filePath("a.txt")).constData(), native(d.filePath("b.txt")).constData()), 0);
             ASSERT_TRUE(put(d.filePath("victim.txt"), "victim\n"));
         },
         [](const QDir& d) {
             return std::vector<Arm>{{Call::OpenWrite, "a.txt", false, [d] { putLink(d, "a.txt", "victim.txt"); }}};
         },
         [](const QDir& d) { return FileWriter::save(FileWriter::UsersName(d.filePath("a.txt")), kPage); }, false,
         {{"a.txt", "-> victim.txt"}, {"b.txt", "one\n"}, {"victim.txt", "victim\n"}}},
        {"an own folder being removed swapped for a link to another folder",
         [](const QDir& d) {
             for (const char* folder : {"undo", "victim"}) {
                 ASSERT_TRUE(d.mkdir(folder));
                 ASSERT_TRUE(put(d.filePath(QString::fromLatin1(folder) + "/a.bmp"), "a"));
                 ASSERT_TRUE(put(d.filePath(QString::fromLatin1(folder) + "/b.bmp"), "b"));
             }
         },
         [](const QDir& d) {
             const auto swap = std::make_shared<std::function<void()>>(folderSwappedForLink(d, "undo", "victim"));
             const auto once = [swap] {
                 if (*swap)
                     (*swap)();
                 *swap = nullptr;
             };
             return std::vector<Arm>{{Call::Remove, "a.bmp", false, once}, {Call::Remove, "b.bmp", false, once}};
         },
         [](const QDir& d) { return FileWriter::removeOwnFolder(FileWriter::OwnName(d.filePath("undo"))); }, false,
         {{"victim", "<folder>"},
          {"victim/a.bmp", "a"},
          {"victim/b.bmp", "b"},
          {"undo", "-> victim"},
          {"undo.moved", "<folder>"}}},
        {"an own file being removed, its folder swapped for a link to another folder",
         [](const QDir& d) {
             for (const char* folder : {"undo", "victim"}) {
                 ASSERT_TRUE(d.mkdir(folder));
                 ASSERT_TRUE(put(d.filePath(QString::fromLatin1(folder) + "/pic1.bmp"), folder));
             }
         },
         [](const QDir& d) {
             return std::vector<Arm>{{Call::Remove, "pic1.bmp", false, folderSwappedForLink(d, "undo", "victim")}};
         },
         [](const QDir& d) { return FileWriter::removeOwnFile(FileWriter::OwnName(d.filePath("undo/pic1.bmp"))); },
         true,
         {{"victim", "<folder>"}, {"victim/pic1.bmp", "victim"}, {"undo", "-> victim"}, {"undo.moved", "<folder>"}}},
        {"a saved page's parts' folder swapped for a link to another folder before the parts take their names",
         [](const QDir& d) {
             for (const char* folder : {"page_files", "victim"}) {
                 ASSERT_TRUE(d.mkdir(folder));
                 ASSERT_TRUE(put(d.filePath(QString::fromLatin1(folder) + "/a.png"), folder));
             }
             ASSERT_TRUE(put(d.filePath("page.html"), "old page"));
         },
         [](const QDir& d) {
             // The part is renamed twice: into the save's own folder, then to its name.
             return std::vector<Arm>{{Call::Rename, "a.png", false, folderSwappedForLink(d, "page_files", "victim"), 1}};
         },
         [](const QDir& d) {
             FileWriter::EngineSave save(FileWriter::UsersName(d.filePath("page.html")),
                                         FileWriter::EngineSave::Staging::BesideUsersFile);
             if (!save.started())
                 return save.started();
             const QFileInfo engine(save.enginePath());
             if (!put(engine.filePath(), kPage) || !engine.dir().mkdir("page_files")
                 || !put(engine.dir().filePath("page_files/a.png"), "new part"))
                 return WriteResult::failed(engine.filePath(), QStringLiteral("the engine's files were not made"));
             // The user agreed that the page's parts go into their folder of that name.
             return save.commit(true);
         },
         true,
         {{"page.html", kPage.toStdString()},
          {"victim", "<folder>"},
          {"victim/a.png", "victim"},
          {"page_files", "-> victim"},
          {"page_files.moved", "<folder>"},
          {"page_files.moved/a.png", "new part"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QDir d(folder.path());
        row.plant(d);
        std::vector<std::unique_ptr<Between>> armed;
        for (const Arm& arm : row.between(d))
            armed.push_back(std::make_unique<Between>(arm.call, arm.name, arm.act, arm.prefix, arm.skip));
        const WriteResult result = row.write(d);
        bool fired = false;
        for (const auto& a : armed)
            fired = fired || a->fired();
        armed.clear();
        EXPECT_TRUE(fired) << "the other program's change never ran";
        EXPECT_EQ(result.ok(), row.written) << result.message().toStdString();
        EXPECT_EQ(contentsOf(d.path()), row.after);
    }
}

QByteArray attribute(const QString& path, const char* name)
{
    QByteArray value(256, '\0');
    const ssize_t n = ::getxattr(native(path).constData(), name, value.data(), size_t(value.size()));
    return n < 0 ? QByteArray() : value.left(n);
}

// The rights and attributes a replacing save gives the new file are the replaced file's,
// even where another file stood under the name for a while in between.
TEST(FileWriterSwap, TheReplacedFilesAttributesAreTheOnesKept)
{
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/swap-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QDir d(folder.path());
    const QString path = d.filePath("private.txt");
    ASSERT_TRUE(put(path, "secret\n"));
    ASSERT_EQ(::chmod(native(path).constData(), 0600), 0);
    ASSERT_TRUE(put(d.filePath("planted.txt"), "planted\n"));
    ASSERT_EQ(::chmod(native(d.filePath("planted.txt")).constData(), 0644), 0);
    if (::setxattr(native(path).constData(), "user.origin", "camera", 6, 0) != 0
        || ::setxattr(native(d.filePath("planted.txt")).constData(), "user.origin", "planted", 7, 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes";

    // The other program puts its file under the name once the new file is begun, and the
    // user's file back just before the new one takes the name.
    Between plant(Call::Create, ".private.txt.", [&d] {
        moveAside(d, "private.txt", "private.moved");
        moveAside(d, "planted.txt", "private.txt");
    }, true);
    Between back(Call::Rename, "private.txt", [&d] {
        moveAside(d, "private.txt", "planted.txt");
        moveAside(d, "private.moved", "private.txt");
    });
    const WriteResult result = FileWriter::save(FileWriter::UsersName(path), "secret, edited\n");
    ASSERT_TRUE(plant.fired());
    ASSERT_TRUE(back.fired());
    EXPECT_TRUE(result.ok()) << result.message().toStdString();

    EXPECT_EQ(contentsOf(d.path()),
              (std::map<std::string, std::string>{{"private.txt", "secret, edited\n"}, {"planted.txt", "planted\n"}}));
    EXPECT_EQ(attribute(path, "user.origin"), "camera");
    struct stat st {};
    ASSERT_EQ(::stat(native(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A download replaces the file it was started for, or nothing: when another file took
// that name while it was written, the other file stays, and the downloaded bytes are
// kept in a file the refusal names.
TEST(FileWriterSwap, AReplacementCommitsOnlyOverTheFileItWasStartedFor)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir d(folder.path());
    const QString path = d.filePath("report.pdf");
    ASSERT_TRUE(put(path, "old\n"));
    const QByteArray downloaded = "%PDF downloaded\n";

    struct Case {
        const char* name;
        bool atTheRename; // the other file comes just before the new one takes the name, or while it is written
    };
    for (const Case& c : {Case{"while it is written", false}, Case{"just before it takes the name", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(put(path, "old\n"));
        FileWriter::Replacement replacement{FileWriter::UsersName(path)};
        ASSERT_TRUE(replacement.started().ok()) << replacement.started().message().toStdString();
        ASSERT_EQ(::write(replacement.descriptor(), downloaded.constData(), size_t(downloaded.size())),
                  ssize_t(downloaded.size()));
        const auto theirs = [&d] {
            ASSERT_TRUE(put(d.filePath("theirs.pdf"), "theirs\n"));
            moveAside(d, "theirs.pdf", "report.pdf");
        };
        std::unique_ptr<Between> armed;
        if (c.atTheRename)
            armed = std::make_unique<Between>(Call::Rename, "report.pdf", theirs);
        else
            theirs();
        const WriteResult result = replacement.commit();
        if (armed) {
            EXPECT_TRUE(armed->fired());
        }
        EXPECT_FALSE(result.ok());
        auto after = contentsOf(d.path());
        EXPECT_EQ(after["report.pdf"], "theirs\n");
        // The downloaded bytes are in the one other file, and the refusal names it.
        after.erase("report.pdf");
        ASSERT_EQ(after.size(), 1u) << result.message().toStdString();
        EXPECT_EQ(after.begin()->second, downloaded.toStdString());
        EXPECT_TRUE(result.reason().contains(QString::fromStdString(after.begin()->first)))
            << result.reason().toStdString();
        ASSERT_TRUE(QFile::remove(d.filePath(QString::fromStdString(after.begin()->first))));
    }
}

// A download whose file is given a second name just before the new file takes its place
// writes the file itself, so that both names hold the downloaded bytes.
TEST(FileWriterSwap, AReplacementOfAFileGivenASecondNameMeanwhileWritesItInPlace)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir d(folder.path());
    const QString path = d.filePath("report.pdf");
    ASSERT_TRUE(put(path, "old\n"));
    const QByteArray downloaded = "%PDF downloaded\n";
    FileWriter::Replacement replacement{FileWriter::UsersName(path)};
    ASSERT_TRUE(replacement.started().ok()) << replacement.started().message().toStdString();
    ASSERT_EQ(::write(replacement.descriptor(), downloaded.constData(), size_t(downloaded.size())),
              ssize_t(downloaded.size()));
    Between armed(Call::Rename, "report.pdf", [&d] {
        ASSERT_EQ(::link(native(d.filePath("report.pdf")).constData(), native(d.filePath("copy.pdf")).constData()), 0);
    });
    const WriteResult result = replacement.commit();
    EXPECT_TRUE(armed.fired());
    EXPECT_TRUE(result.ok()) << result.message().toStdString();
    EXPECT_EQ(contentsOf(d.path()), (std::map<std::string, std::string>{{"report.pdf", downloaded.toStdString()},
                                                                        {"copy.pdf", downloaded.toStdString()}}));
}

// A download to a name where nothing stood writes a new file there, or nothing: a file
// or a link another program puts under the name between the look and the opening is
// left whole, and the opening refused.
TEST(FileWriterSwap, ANewDownloadNeverOpensWhatWasPutUnderItsNameMeanwhile)
{
    struct Case {
        const char* name;
        std::function<void(const QDir&)> meanwhile;
        std::map<std::string, std::string> after;
    };
    const std::vector<Case> cases = {
        {"a link to the user's other file", [](const QDir& d) { putLink(d, "a.zip", "victim.txt"); },
         {{"a.zip", "-> victim.txt"}, {"victim.txt", "victim\n"}}},
        {"a link to no file", [](const QDir& d) { putLink(d, "a.zip", "elsewhere.txt"); },
         {{"a.zip", "-> elsewhere.txt"}, {"victim.txt", "victim\n"}}},
        {"a file another program saved", [](const QDir& d) { ASSERT_TRUE(put(d.filePath("a.zip"), "theirs\n")); },
         {{"a.zip", "theirs\n"}, {"victim.txt", "victim\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QDir d(folder.path());
        ASSERT_TRUE(put(d.filePath("victim.txt"), "victim\n"));
        Between armed(Call::Create, "a.zip", [&] { c.meanwhile(d); });
        QFile file;
        QString reason;
        const bool opened = platform::TextFile::openRegularForWriting(d.filePath("a.zip"), file, true, &reason);
        EXPECT_TRUE(armed.fired());
        EXPECT_FALSE(opened);
        EXPECT_FALSE(reason.isEmpty());
        file.close();
        EXPECT_EQ(contentsOf(d.path()), c.after);
    }
}

// An edit written over the user's file in place whose flush fails (a disk error) is not
// left in the file: the save says it failed, and the bytes written over are put back, so
// that declining the edit later leaves the file as it was. Where putting them back fails
// too, the save says that as well.
TEST(FileWriterSwap, AFailedInPlaceWritePutsTheEarlierBytesBackAndSaysBoth)
{
    const struct {
        const char* name;
        int failures;
        const char* said;
    } cases[] = {
        {"the flush fails", 1, "the file's earlier bytes were put back"},
        {"putting the bytes back fails too", 2, "could not be put back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = QDir(folder.path()).filePath("data.bin");
        const QByteArray before = QByteArray(8192, 'a') + QByteArray(8192, 'b');
        ASSERT_TRUE(put(path, before));
        std::optional<WriteResult> written;
        {
            const swaptest::FailingFlush failing(EIO, c.failures);
            written = FileWriter::overwriteInPlace(FileWriter::UsersName(path), 8190, "EDITED",
                                                   [](const struct stat&) { return true; }, nullptr);
            EXPECT_EQ(failing.failed(), c.failures);
        }
        ASSERT_TRUE(written.has_value());
        EXPECT_FALSE(written->ok());
        EXPECT_TRUE(written->reason().contains(QString::fromLocal8Bit(std::strerror(EIO))))
            << written->reason().toStdString();
        EXPECT_TRUE(written->reason().contains(QLatin1String(c.said))) << written->reason().toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == before) << "the failed edit stayed in the file";
    }
}

// Another program rewrites the user's file to the same length in the instant between the
// writer's bytes going in place and its own look at what it wrote (a watcher acting on the
// write, in the same tick of the file system's clock): the file the writer says it wrote
// is the one it meant, so the window's next save finds the other program's change rather
// than taking it for its own. Written at an offset (one edited block), and whole (a file
// of two names, which a new file would part), from bytes in memory or streamed; a small
// file and one larger than a window reads whole at once alike.
TEST(FileWriterSwap, ASameLengthRewriteAsAnInPlaceWriteEndsIsNotTakenForTheWritersOwn)
{
    const QByteArray theirs = "ANOTHER PROGRAM";
    for (const qsizetype half : {qsizetype(8192), qsizetype(5) << 19}) {
        const QByteArray before = QByteArray(half, 'a') + QByteArray(half, 'b');
        const qsizetype edited = half - 2;
        const struct {
            const char* name;
            std::function<std::optional<WriteResult>(const QString&)> write;
            QByteArray ours;
        } cases[] = {
            {"one block written over",
             [edited](const QString& path) {
                 return FileWriter::overwriteInPlace(FileWriter::UsersName(path), edited, "EDITED",
                                                     [](const struct stat&) { return true; }, nullptr);
             },
             QByteArray(before).replace(edited, 6, "EDITED")},
            {"a file of two names saved whole",
             [&before](const QString& path) {
                 EXPECT_EQ(::link(native(path).constData(), native(path + ".second").constData()), 0);
                 return std::optional<WriteResult>(
                     FileWriter::save(FileWriter::UsersName(path), QByteArray(before).replace(0, 3, "NEW")));
             },
             QByteArray(before).replace(0, 3, "NEW")},
            {"a streamed copy onto a file of two names",
             [&before](const QString& path) {
                 EXPECT_EQ(::link(native(path).constData(), native(path + ".second").constData()), 0);
                 const QByteArray copy = QByteArray(before).replace(0, 3, "NEW");
                 return std::optional<WriteResult>(FileWriter::save(
                     FileWriter::UsersName(path), copy.size(), [&copy](int fd, bool) {
                         // In two pieces, as a copy from a working file goes.
                         const qsizetype part = copy.size() / 2;
                         return ::write(fd, copy.constData(), size_t(part)) == part
                                        && ::write(fd, copy.constData() + part, size_t(copy.size() - part))
                                               == copy.size() - part
                                    ? 0
                                    : EIO;
                     }));
             },
             QByteArray(before).replace(0, 3, "NEW")},
        };
        for (const auto& c : cases) {
            for (const bool rewritten : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (rewritten ? ", rewritten" : ", left alone") + ", "
                             + std::to_string(before.size()) + " bytes");
                QTemporaryDir folder;
                ASSERT_TRUE(folder.isValid());
                const QString path = QDir(folder.path()).filePath("data.bin");
                ASSERT_TRUE(put(path, before));
                bool fired = false;
                if (rewritten) {
                    FileWriter::Testing::setAtLastInstant(
                        [&](int dir, const QByteArray& temporary, const QByteArray& name) {
                            ASSERT_TRUE(temporary.isEmpty()) << "not written in place";
                            fired = true;
                            const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CLOEXEC);
                            ASSERT_GE(fd, 0);
                            EXPECT_EQ(::pwrite(fd, theirs.constData(), size_t(theirs.size()), 100), theirs.size());
                            ::close(fd);
                        });
                }
                const std::optional<WriteResult> written = c.write(path);
                FileWriter::Testing::setAtLastInstant({});
                EXPECT_EQ(fired, rewritten);
                ASSERT_TRUE(written.has_value());
                ASSERT_TRUE(written->ok()) << written->message().toStdString();
                ASSERT_TRUE(written->written().isKnown());
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_TRUE(file.readAll() == (rewritten ? QByteArray(c.ours).replace(100, theirs.size(), theirs) : c.ours));
                EXPECT_EQ(written->written().changeBeforeWriting(path),
                          rewritten ? platform::FileIdentity::Change::Changed : platform::FileIdentity::Change::None);
                EXPECT_EQ(FileWriter::lastSaveOf(FileWriter::UsersName(path)).changeBeforeWriting(path),
                          written->written().changeBeforeWriting(path));
            }
        }
    }
}

// The writers of a user's file and of an own name, and a download's replacement, each
// writing "new" over "earlier" under "file.txt" in `d`.
struct LastInstantWriter {
    const char* name;
    std::function<WriteResult(const QDir&)> write;
    bool keepsItsNewFile; // a refused download keeps its bytes beside the file
};

const std::vector<LastInstantWriter>& lastInstantWriters()
{
    static const std::vector<LastInstantWriter> writers = {
        {"a save of the user's file",
         [](const QDir& d) { return FileWriter::save(FileWriter::UsersName(d.filePath("file.txt")), "new"); }, false},
        {"a save of an own name",
         [](const QDir& d) { return FileWriter::save(FileWriter::OwnName(d.filePath("file.txt")), "new"); }, false},
        {"a download's replacement",
         [](const QDir& d) {
             FileWriter::Replacement replacement{FileWriter::UsersName(d.filePath("file.txt"))};
             if (!replacement.started())
                 return replacement.started();
             if (::write(replacement.descriptor(), "new", 3) != 3)
                 return WriteResult::failed(d.filePath("file.txt"), QStringLiteral("not written"));
             return replacement.commit();
         },
         true},
    };
    return writers;
}

// The entries of `d` but the hidden ones (a refused download's new file), and how many of
// those there are.
std::pair<std::map<std::string, std::string>, int> shownAndHidden(const QDir& d)
{
    std::map<std::string, std::string> shown;
    int hidden = 0;
    for (const auto& [name, bytes] : contentsOf(d.path())) {
        if (name.front() == '.')
            ++hidden;
        else
            shown[name] = bytes;
    }
    return {shown, hidden};
}

// Another program that exchanges, renames or appends at the writer's last instant (just
// after the writer's new file and the user's file exchanged names, or just before): the
// writer removes only its own file, never the user's, puts back what the exchange took
// from the name, and keeps another program's change.
TEST(FileWriterSwap, AChangeAtTheWritersLastInstantIsKeptAndOnlyTheWritersOwnFileGoes)
{
    struct Act {
        const char* name;
        bool afterExchange; // at the last instant, else just before the exchange
        std::function<void(int folder, const QByteArray& temporary, const QByteArray& name, const QDir& d)> act;
        std::map<std::string, std::string> after;
        bool newFileBeside = true; // the writer's new file is still under its own name
    };
    const std::vector<Act> acts = {
        {"the names exchanged back", true,
         [](int folder, const QByteArray& temporary, const QByteArray& name, const QDir&) {
             ASSERT_EQ(::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE), 0);
         },
         {{"file.txt", "earlier"}}},
        {"the new file renamed away", true,
         [](int folder, const QByteArray&, const QByteArray& name, const QDir&) {
             ASSERT_EQ(::renameat(folder, name.constData(), folder, "moved.txt"), 0);
         },
         {{"file.txt", "earlier"}, {"moved.txt", "new"}}, false},
        {"the file appended to, then exchanged", true,
         [](int folder, const QByteArray& temporary, const QByteArray&, const QDir&) {
             const int fd = ::openat(folder, temporary.constData(), O_WRONLY | O_APPEND);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, " and a line", 11), 11);
             ::close(fd);
         },
         {{"file.txt", "earlier and a line"}}},
        {"the file appended to while the new one was written", false,
         [](int, const QByteArray&, const QByteArray&, const QDir& d) {
             QFile file(d.filePath("file.txt"));
             ASSERT_TRUE(file.open(QIODevice::Append));
             ASSERT_EQ(file.write(" and a line"), 11);
         },
         {{"file.txt", "earlier and a line"}}},
    };
    for (const LastInstantWriter& writer : lastInstantWriters()) {
        for (const Act& act : acts) {
            SCOPED_TRACE(std::string(writer.name) + ", " + act.name);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QDir d(folder.path());
            ASSERT_TRUE(put(d.filePath("file.txt"), "earlier"));
            bool fired = false;
            std::unique_ptr<Between> before;
            if (act.afterExchange) {
                FileWriter::Testing::setAtLastInstant(
                    [&](int dir, const QByteArray& temporary, const QByteArray& name) {
                        fired = true;
                        FileWriter::Testing::setAtLastInstant({});
                        act.act(dir, temporary, name, d);
                    });
            } else {
                before = std::make_unique<Between>(Call::Rename, "file.txt", [&] {
                    fired = true;
                    act.act(-1, {}, {}, d);
                });
            }
            const WriteResult result = writer.write(d);
            FileWriter::Testing::setAtLastInstant({});
            before.reset();
            EXPECT_TRUE(fired) << "the other program's change never ran";
            EXPECT_FALSE(result.ok());
            EXPECT_FALSE(result.reason().isEmpty());
            const auto [shown, hidden] = shownAndHidden(d);
            EXPECT_EQ(shown, act.after) << result.message().toStdString();
            EXPECT_EQ(hidden, writer.keepsItsNewFile && act.newFileBeside ? 1 : 0) << result.message().toStdString();
        }
    }
}

// A soak of the above: saves against another program that exchanges the user's file
// with one of its own in a tight loop. A save replaces whichever of the two it looked at,
// and may be refused; whatever each save says, the last version said saved is never
// removed, and a file left beside them is one a refusal names. A save of the user's file,
// of an own name, streamed onto a file of two names (written in place), and a download's
// replacement.
TEST(FileWriterSwap, SavesRacingAnotherProgramsExchangesLoseNoFile)
{
    const struct {
        const char* name;
        std::function<WriteResult(const QString&, const QByteArray&)> save;
        bool twoNames;
    } writers[] = {
        {"a save of the user's file",
         [](const QString& path, const QByteArray& bytes) { return FileWriter::save(FileWriter::UsersName(path), bytes); },
         false},
        {"a save of an own name",
         [](const QString& path, const QByteArray& bytes) { return FileWriter::save(FileWriter::OwnName(path), bytes); },
         false},
        {"a streamed save onto a file of two names",
         [](const QString& path, const QByteArray& bytes) {
             return FileWriter::save(FileWriter::UsersName(path), bytes.size(), [&bytes](int fd, bool) {
                 return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : EIO;
             });
         },
         true},
        {"a download's replacement",
         [](const QString& path, const QByteArray& bytes) {
             FileWriter::Replacement replacement{FileWriter::UsersName(path)};
             if (!replacement.started())
                 return replacement.started();
             if (::write(replacement.descriptor(), bytes.constData(), size_t(bytes.size())) != bytes.size())
                 return WriteResult::failed(path, QStringLiteral("not written"));
             return replacement.commit();
         },
         false},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QDir d(folder.path());
        ASSERT_TRUE(put(d.filePath("file.txt"), "version 0"));
        ASSERT_TRUE(put(d.filePath("other.txt"), "the other program's file"));
        if (writer.twoNames)
            ASSERT_EQ(::link(native(d.filePath("file.txt")).constData(), native(d.filePath("second.txt")).constData()), 0);
        std::atomic<bool> stop {false};
        std::thread other([&] {
            const QByteArray a = native(d.filePath("file.txt"));
            const QByteArray b = native(d.filePath("other.txt"));
            while (!stop)
                (void)::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
        });
        std::string lastSaved = "version 0";
        QString refusals;
        const int rounds = testenv::sequenceCount(300);
        for (int i = 1; i <= rounds; ++i) {
            const std::string version = "version " + std::to_string(i);
            const WriteResult saved = writer.save(d.filePath("file.txt"), QByteArray::fromStdString(version));
            if (saved)
                lastSaved = version;
            else
                refusals += saved.reason() + u'\n';
        }
        stop = true;
        other.join();
        bool lastKept = false;
        for (const auto& [name, bytes] : contentsOf(d.path())) {
            lastKept = lastKept || bytes == lastSaved;
            if (name != "file.txt" && name != "other.txt" && name != "second.txt")
                EXPECT_TRUE(refusals.contains(QString::fromStdString(name))) << name << " left unsaid, holding " << bytes;
        }
        EXPECT_TRUE(lastKept) << "the last version said saved (" << lastSaved << ") is gone";
    }
}

} // namespace
