// The writers' rows that look past the bytes: a flush or close that fails, the
// longest names a folder takes, the rights and owner a replaced file keeps (a folder's
// default access list, another user's file), and a download over an earlier file that
// fails after it began.

#include "downloader/httpdownload.h"
#include "hexview/hexfile.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "tests/downloader/peers.h"
#include "tests/support/property.h"
#include "tests/support/unprivileged.h"
#include "tests/writers/failingcalls.h"
#include "tests/writers/folderbytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using writerstest::Contents;
using writerstest::contentsOf;
using writerstest::native;
using writerstest::put;

QByteArray newBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 30; ++i)
        bytes += "new line " + QByteArray::number(i) + "\n";
    return bytes;
}

// A folder's entries told short: each file's length and first bytes.
Contents shortly(const Contents& contents)
{
    Contents told;
    for (const auto& [name, bytes] : contents)
        told[name.size() > 40 ? name.substr(0, 20) + "…(" + std::to_string(name.size()) + ")" : name] =
            std::to_string(bytes.size()) + " bytes: " + bytes.substr(0, 12);
    return told;
}

struct Row {
    const char* name;
    // Writes newBytes() under `path`: whether it says it did, `why` the reason if not.
    std::function<bool(const QString& path, QString* why)> write;
};

std::vector<Row> userFileRows()
{
    return {
        {"FileWriter::save",
         [](const QString& path, QString* why) {
             const platform::WriteResult r = platform::FileWriter::save(platform::FileWriter::UsersName(path), newBytes());
             *why = r.message();
             return r.ok();
         }},
        {"TextFile::writeBytes",
         [](const QString& path, QString* why) { return platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), newBytes(), why); }},
        {"Tamboret's Save (HexFile::saveTo)",
         [](const QString& path, QString* why) {
             QTemporaryDir work;
             const QString source = work.filePath("source.bin");
             hexview::HexFile file;
             hexview::FileStatus status = put(source, newBytes()) ? file.open(source) : hexview::FileStatus::fromErrno(EIO);
             if (status)
                 status = file.saveTo(platform::FileWriter::UsersName(path));
             *why = status.description;
             return bool(status);
         }},
    };
}

Row ownNameRow()
{
    return {"FileWriter::save (OwnName)", [](const QString& path, QString* why) {
                const platform::WriteResult r = platform::FileWriter::save(platform::FileWriter::OwnName(path), newBytes());
                *why = r.message();
                return r.ok();
            }};
}

// A failed flush or close of the new file is a failed save: the earlier file stays
// whole and the save says why, for a new name and over an earlier file.
TEST(WritersRights, AFlushOrCloseThatFailsIsAFailedSave)
{
    std::vector<Row> rows = userFileRows();
    rows.push_back(ownNameRow());
    for (const Row& row : rows) {
        for (const char* call : {"fsync", "fdatasync", "close"}) {
            for (const bool earlier : {false, true}) {
                SCOPED_TRACE(std::string(row.name) + ", failing " + call + (earlier ? ", over an earlier file" : ""));
                QTemporaryDir dir;
                const QString path = dir.filePath("notes.txt");
                if (earlier)
                    ASSERT_TRUE(put(path, "old bytes\n"));
                QString why;
                bool written = true;
                int failed = 0;
                {
                    testenv::FailingCalls failing(dir.path(), call);
                    written = row.write(path, &why);
                    failed = failing.failed();
                }
                if (failed == 0)
                    continue; // this writer does not make that call
                EXPECT_FALSE(written) << "reported saved although " << call << " failed";
                EXPECT_TRUE(why.contains("Input/output error")) << why.toStdString();
                const Contents after = contentsOf(dir.path());
                if (earlier)
                    EXPECT_EQ(after, (Contents{{"notes.txt", "old bytes\n"}}));
                else
                    EXPECT_TRUE(after.empty() || after == (Contents{{"notes.txt", newBytes().toStdString()}}))
                        << "no temporary file is left";
            }
        }
    }
}

// Every name a folder takes can be saved, up to the longest (255 bytes), new or
// over an earlier file; no temporary file is left.
TEST(WritersRights, TheLongestNamesAreSaved)
{
    std::vector<Row> rows = userFileRows();
    rows.push_back(ownNameRow());
    for (const Row& row : rows) {
        for (const int length : {240, 245, 250, NAME_MAX}) {
            for (const bool earlier : {false, true}) {
                SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(length) + " bytes" + (earlier ? ", over an earlier file" : ""));
                QTemporaryDir dir;
                const std::string name = std::string(size_t(length - 4), 'n') + ".txt";
                const QString path = dir.filePath(QString::fromStdString(name));
                if (earlier)
                    ASSERT_TRUE(put(path, "old bytes\n"));
                QString why;
                EXPECT_TRUE(row.write(path, &why)) << why.toStdString();
                EXPECT_EQ(shortly(contentsOf(dir.path())), shortly(Contents{{name, newBytes().toStdString()}}));
            }
        }
    }
}

// The access list of a file, as the system's own tool prints it, and its mode.
std::string rightsOf(const QString& path)
{
    QProcess getfacl;
    getfacl.start("getfacl", {"-cpn", path});
    if (!getfacl.waitForFinished(60000) || getfacl.exitCode() != 0)
        return "<getfacl failed: " + getfacl.readAllStandardError().toStdString() + ">";
    struct stat st {};
    ::stat(native(path).constData(), &st);
    return getfacl.readAllStandardOutput().toStdString() + "mode " + std::to_string(st.st_mode & 07777) + " owner "
           + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
}

bool setfacl(const QStringList& arguments)
{
    QProcess p;
    p.start("setfacl", arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A replacing save leaves the file with exactly the rights it had: what a folder's
// default access list gives a new file is taken away again, and a file's own access
// list comes back as it was.
TEST(WritersRights, AReplacedFileKeepsExactlyItsRights)
{
    std::vector<Row> rows = userFileRows();
    rows.push_back(ownNameRow());
    struct Start {
        const char* name;
        mode_t mode;
        QStringList acl; // the file's own entries, set after its mode
    };
    const Start starts[] = {{"a 0640 file without an access list", 0640, {}},
                            {"a 0600 file with an access list", 0600, {"-m", "u:1001:r"}}};
    for (const Row& row : rows) {
        for (const Start& start : starts) {
            SCOPED_TRACE(std::string(row.name) + ", " + start.name);
            QTemporaryDir dir;
            const QString path = dir.filePath("ledger.txt");
            ASSERT_TRUE(put(path, "old bytes\n"));
            ASSERT_EQ(::chmod(native(path).constData(), start.mode), 0);
            if (!start.acl.isEmpty())
                ASSERT_TRUE(setfacl(QStringList(start.acl) << path));
            ASSERT_TRUE(setfacl({"-d", "-m", "u:1000:rw", dir.path()}));
            const std::string before = rightsOf(path);
            QString why;
            EXPECT_TRUE(row.write(path, &why)) << why.toStdString();
            EXPECT_EQ(rightsOf(path), before);
            EXPECT_EQ(contentsOf(dir.path()), (Contents{{"ledger.txt", newBytes().toStdString()}}));
        }
    }
}

// A user of a file's group saves the 0664 file another user owns with an edit that
// spans blocks: the file stays its owner's, with the new bytes.
TEST(WritersRights, AnotherUsersFileStaysTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root to be made";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(native(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath("shared.bin");
    QByteArray old(3 * 65536, 'o');
    ASSERT_TRUE(put(path, old));
    const uid_t owner = 4321;
    const gid_t group = 65534; // the saver's group below
    ASSERT_EQ(::chown(native(path).constData(), owner, group), 0);
    ASSERT_EQ(::chmod(native(path).constData(), 0664), 0);
    QByteArray expected = old;
    bool saved = false;
    QString why;
    ASSERT_TRUE(testenv::runUnprivilegedHere([&] {
        hexview::HexFile file;
        hexview::FileStatus status = file.open(path);
        if (status && !(file.write(11, "AB", 2) && file.write(2 * 65536 + 8, "CD", 2)))
            status = hexview::FileStatus::failure(EIO, QStringLiteral("edit refused"));
        if (status)
            status = file.saveTo(platform::FileWriter::UsersName(path));
        saved = bool(status);
        why = status.description;
        return true;
    }));
    // Positions count from 1.
    expected.replace(10, 2, "AB");
    expected.replace(2 * 65536 + 7, 2, "CD");
    EXPECT_TRUE(saved) << why.toStdString();
    EXPECT_EQ(shortly(contentsOf(dir.path())), shortly(Contents{{"shared.bin", expected.toStdString()}}));
    EXPECT_TRUE(contentsOf(dir.path()) == (Contents{{"shared.bin", expected.toStdString()}}));
    struct stat st {};
    ASSERT_EQ(::stat(native(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, owner) << "the file went to the user who saved it";
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Overwrite, then a download that fails after it began (the server sends 1,200 of
// 100,000 bytes): the download says it failed and the earlier file is as it was; a
// whole download then replaces it.
TEST(WritersRights, ADownloadThatFailsKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    const QByteArray earlier(35 * 1024, 'e');
    const QByteArray body(100000, 'n');
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "a whole download" : "1,200 of 100,000 bytes");
        ASSERT_TRUE(put(path, earlier));
        peers::ScriptedServer server([&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + (whole ? body : body.left(1200));
        });
        HttpDownload d;
        bool finished = false;
        HttpDownload::Outcome outcome = HttpDownload::Outcome::Refused;
        QString message;
        QObject::connect(&d, &HttpDownload::finished, &d, [&](HttpDownload::Outcome o, const QString& m) {
            finished = true;
            outcome = o;
            message = m;
        });
        QString why;
        ASSERT_TRUE(d.start({server.url(QStringLiteral("/report.pdf")), path}, &why)) << why.toStdString();
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_EQ(outcome == HttpDownload::Outcome::Completed, whole) << message.toStdString();
        EXPECT_EQ(shortly(contentsOf(dir.path())), shortly(Contents{{"report.pdf", (whole ? body : earlier).toStdString()}}));
    }
}

// A download over `path` of newBytes() from a server of the test's own.
bool download(const QString& path, QString* why)
{
    peers::ScriptedServer server([](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(newBytes().size()) + "\r\n\r\n" + newBytes();
    });
    HttpDownload d;
    bool finished = false;
    HttpDownload::Outcome outcome = HttpDownload::Outcome::Refused;
    QObject::connect(&d, &HttpDownload::finished, &d, [&](HttpDownload::Outcome o, const QString& m) {
        finished = true;
        outcome = o;
        *why = m;
    });
    if (!d.start({server.url(QStringLiteral("/ledger.txt")), path}, why))
        return false;
    if (!waitUntil([&] { return finished; })) {
        *why = QStringLiteral("the download did not end");
        return false;
    }
    return outcome == HttpDownload::Outcome::Completed;
}

// While a save over an earlier file writes, what it writes is open to no one the file
// keeps out (a 0600 file in a folder all may pass, a folder whose default access list
// lets a user in): such a user could otherwise open the new file then and keep reading
// or writing the saved file through it, whatever rights it is given at the end.
TEST(WritersRights, WhatASaveWritesIsOpenToNoOneTheFileKeepsOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's view needs root";
    std::vector<Row> rows = userFileRows();
    rows.push_back(ownNameRow());
    rows.push_back({"a download (HttpDownload)", download});
    struct Start {
        const char* name;
        mode_t mode;
        bool folderDefault; // a default access list letting `nobody` read and write
    };
    const Start starts[] = {{"a 0600 file", 0600, false},
                            {"a 0640 file, the folder's default list letting nobody in", 0640, true}};
    for (const Row& row : rows) {
        for (const Start& start : starts) {
            SCOPED_TRACE(std::string(row.name) + ", " + start.name);
            QTemporaryDir dir;
            ASSERT_EQ(::chmod(native(dir.path()).constData(), 0755), 0);
            const QString path = dir.filePath("ledger.txt");
            ASSERT_TRUE(put(path, "old bytes\n"));
            ASSERT_EQ(::chmod(native(path).constData(), start.mode), 0);
            if (start.folderDefault) {
                ASSERT_TRUE(setfacl({"-d", "-m", "u:nobody:rw", dir.path()}));
            }
            int probed = 0;
            std::vector<std::string> opened;
            QString why;
            bool written = false;
            {
                testenv::WhileWriting probe(dir.path(), [&](const QString& file) {
                    ++probed;
                    const QByteArray name = native(file);
                    if (testenv::runUnprivileged([&] { return ::open(name.constData(), O_RDONLY | O_CLOEXEC) >= 0; }))
                        opened.push_back(QFileInfo(file).fileName().toStdString());
                });
                written = row.write(path, &why);
            }
            EXPECT_TRUE(written) << why.toStdString();
            EXPECT_GT(probed, 0) << "the save wrote nothing below its folder";
            EXPECT_EQ(opened, std::vector<std::string>{}) << "nobody opened what the save was writing";
            EXPECT_EQ(contentsOf(dir.path()), (Contents{{"ledger.txt", newBytes().toStdString()}}));
            EXPECT_FALSE(testenv::runUnprivileged([&] { return ::open(native(path).constData(), O_RDONLY | O_CLOEXEC) >= 0; }))
                << "the saved file lets nobody in";
        }
    }
}

// A download over a large file with other names (a 3 GiB disk picture, say) is written
// over it in place and never holds the earlier file in memory: in a process allowed
// only 512 MiB more than it has, it still replaces the file's bytes under both names.
TEST(WritersRights, ADownloadOverALargeFileWithOtherNamesNeedsNoMemoryOfItsSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("disk.img");
    const QString other = dir.filePath("disk-link.img");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(3) << 30)); // a file with holes: no disk taken
    }
    ASSERT_EQ(::link(native(path).constData(), native(other).constData()), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(120);
        // The address space the process has now, and 512 MiB more.
        QFile status(QStringLiteral("/proc/self/status"));
        qint64 kilobytes = -1;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmSize:"))
                    kilobytes = line.mid(7).trimmed().split(' ').value(0).toLongLong();
            }
        }
        const rlimit limit{rlim_t(kilobytes * 1024 + (qint64(512) << 20)), rlim_t(kilobytes * 1024 + (qint64(512) << 20))};
        if (kilobytes <= 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(3);
        try {
            platform::FileWriter::Replacement replacement{platform::FileWriter::UsersName(path)};
            QFile file;
            if (!replacement.started() || !replacement.openFile(file) || file.write(newBytes()) != newBytes().size()
                || !file.flush())
                ::_exit(2);
            file.close();
            ::_exit(replacement.commit() ? 0 : 1);
        } catch (const std::bad_alloc&) {
            ::_exit(4); // the memory for the earlier file could not be had
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status)          ? "the download's process died of signal " + std::to_string(WTERMSIG(status))
            : WEXITSTATUS(status) == 4 ? std::string("the download ran out of memory")
                                       : "the download ended with " + std::to_string(WEXITSTATUS(status)));
    // Sizes first: the earlier file's 3 GiB are not read to be compared.
    ASSERT_EQ(QFileInfo(path).size(), newBytes().size());
    EXPECT_EQ(contentsOf(dir.path()),
              (Contents{{"disk.img", newBytes().toStdString()}, {"disk-link.img", newBytes().toStdString()}}));
}

// A user's and other programs' actions on one file and its folder, in any order: the
// file's rights (mode, access list, folder's default list), saves by the user's name and
// by a name of the suite's, saves whose flush or close fails, and saves met at their last
// instant by another program that exchanges the names back or appends to the file that
// left the name. After each step the
// file holds the last bytes a save said it wrote, and a save leaves its rights exactly
// as they were before it.
struct RightsStep {
    enum Kind {
        SaveUser,
        SaveOwn,
        Mode,
        FolderDefault,
        FileList,
        NoFileList,
        FailFlush,
        FailClose,
        ExchangedAtLastInstant,
        AppendedAtLastInstant,
        Count
    };
    int kind = SaveUser;
    int arg = 0;
};

void showValue(const RightsStep& step, std::ostream& os)
{
    static const char* const names[] = {"save by the user's name", "save by the suite's name", "chmod",
                                        "folder default list u:1000:rw", "file list u:1001:r", "file list removed",
                                        "save whose fsync fails", "save whose close fails",
                                        "save whose names another program exchanges back at its last instant",
                                        "save whose file another program appends to at its last instant"};
    static const mode_t modes[] = {0600, 0640, 0644, 0664};
    os << names[step.kind];
    if (step.kind == RightsStep::Mode)
        os << " " << std::oct << modes[step.arg % 4] << std::dec;
    else if (step.kind == RightsStep::SaveUser || step.kind == RightsStep::SaveOwn || step.kind >= RightsStep::FailFlush)
        os << " #" << step.arg;
}

TEST(WritersRights, GeneratedSequencesKeepBytesAndRights)
{
    testenv::checkSequences(25, [] {
        const auto steps = *rc::gen::container<std::vector<RightsStep>>(rc::gen::build<RightsStep>(
            rc::gen::set(&RightsStep::kind, rc::gen::inRange(0, int(RightsStep::Count))),
            rc::gen::set(&RightsStep::arg, rc::gen::inRange(0, 8))));
        QTemporaryDir dir;
        RC_ASSERT(dir.isValid());
        const QString path = dir.filePath("doc.txt");
        QByteArray expected = "start\n";
        RC_ASSERT(put(path, expected));
        RC_ASSERT(::chmod(native(path).constData(), 0640) == 0);
        static const mode_t modes[] = {0600, 0640, 0644, 0664};
        for (const RightsStep& step : steps) {
            const QByteArray bytes = "bytes of save " + QByteArray::number(step.arg) + "\n";
            const std::string before = rightsOf(path);
            switch (step.kind) {
            case RightsStep::SaveUser:
            case RightsStep::SaveOwn: {
                const platform::WriteResult r = step.kind == RightsStep::SaveUser
                                                    ? platform::FileWriter::save(platform::FileWriter::UsersName(path), bytes)
                                                    : platform::FileWriter::save(platform::FileWriter::OwnName(path), bytes);
                RC_ASSERT(r.ok());
                expected = bytes;
                RC_ASSERT(rightsOf(path) == before);
                break;
            }
            case RightsStep::FailFlush:
            case RightsStep::FailClose: {
                platform::WriteResult r;
                {
                    testenv::FailingCalls failing(dir.path(), step.kind == RightsStep::FailFlush ? "fsync" : "close");
                    r = platform::FileWriter::save(platform::FileWriter::UsersName(path), bytes);
                }
                RC_ASSERT(!r.ok());
                RC_ASSERT(rightsOf(path) == before);
                break;
            }
            case RightsStep::ExchangedAtLastInstant:
            case RightsStep::AppendedAtLastInstant: {
                const bool exchange = step.kind == RightsStep::ExchangedAtLastInstant;
                const QByteArray appended = "appended " + QByteArray::number(step.arg) + "\n";
                bool fired = false;
                platform::FileWriter::Testing::setAtLastInstant(
                    [&](int folder, const QByteArray& temporary, const QByteArray& name) {
                        fired = true;
                        if (exchange) {
                            (void)::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE);
                            return;
                        }
                        const int fd = ::openat(folder, temporary.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                        if (fd >= 0) {
                            (void)!::write(fd, appended.constData(), size_t(appended.size()));
                            ::close(fd);
                        }
                    });
                const platform::WriteResult r = platform::FileWriter::save(platform::FileWriter::UsersName(path), bytes);
                platform::FileWriter::Testing::setAtLastInstant({});
                RC_ASSERT(fired);
                RC_ASSERT(!r.ok());
                if (!exchange)
                    expected += appended;
                RC_ASSERT(rightsOf(path) == before);
                break;
            }
            case RightsStep::Mode:
                RC_ASSERT(::chmod(native(path).constData(), modes[step.arg % 4]) == 0);
                break;
            case RightsStep::FolderDefault:
                RC_ASSERT(setfacl({"-d", "-m", "u:1000:rw", dir.path()}));
                break;
            case RightsStep::FileList:
                RC_ASSERT(setfacl({"-m", "u:1001:r", path}));
                break;
            case RightsStep::NoFileList:
                RC_ASSERT(setfacl({"-b", path}));
                break;
            default:
                break;
            }
            RC_ASSERT(contentsOf(dir.path()) == (Contents{{"doc.txt", expected.toStdString()}}));
        }
    });
}

} // namespace
