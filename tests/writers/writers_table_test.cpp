// Every writer a menu or a hand-over reaches, each way a file under its name can
// stand or change, the bytes of every file of the folder compared afterwards.
//
// Rows are the writers the windows call, by the file they write:
//   the user's own file (chosen in a dialog or opened): a page, note, sheet or text
//     (TextFile::writeBytes), a JPEG, GIF, shot or ODF file (imaging::writeWholeFile),
//     the picture editor's BMP (EditorCanvas::saveWorking), Tamboret's file
//     (HexFile::saveTo), a download over HTTP from 127.0.0.1 (HttpDownload);
//   a name the program makes beside the user's files: the picture editor's and
//     Glyphora's hand-over Temp/default.bmp (EditorCanvas::saveHandOver,
//     Module1::writeBmp), capture's JPEG previews (imaging::writeWholeFile of an own
//     name), a file copied into a page's folder (copyIntoFolder),
//     Lumbrae's restore point Temp/Undo<n>.html (RestorePoints::add), listed only once
//     written, the unsent message handed to the mail program (SendMail::ComposeMail),
//     which is started on a written message only.
// Ways run here, for every row: nothing under the name, an earlier file, a link to
// another of the user's files, a link to no file, the suite's hand-over folder
// (Temp) a link, a folder, a pipe, a full disk, a file with a second name; for the
// user's own file also a file its owner made read-only, and another program's change
// since it was read, seen through either of its names (a name the program makes
// holds nothing it read, nor does a download). For a download also the target removed
// or swapped for a pipe while it is written; a download that fails keeps the part it
// got only where there was no earlier file.
// Ways decided above the writer, in the window, and the writers that are steps of a
// window, are the same table carried on through the real windows in
// writers_windows_test.cpp (a program of its own: Lumbrae's and Orbisk's windows link
// the web engine): a name changed after the dialog; capture's, the picture editor's
// and Lumbrae's hand-overs and side copies, Orbisk's notes and Send Page × a link, a
// folder, a pipe, a full disk and a hand-over folder that is a link.
// The Downloader's window over HTTP and FTP and the FTP engine are rows of the same
// ways in writers_downloads_test.cpp, with two windows downloading into one file.

#include "downloader/httpdownload.h"
#include "hexview/hexfile.h"
#include "htmleditor/restorepoints.h"
#include "imaging/wholefile.h"
#include "mail/sendmail.h"
#include "picture/editorcanvas.h"
#include "platform/core/fileidentity.h"
#include "platform/core/foldercopy.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "textart/module1.h"
#include "tests/downloader/peers.h"
#include "tests/support/otherprogram.h"
#include "tests/support/smalldisk.h"
#include "tests/support/unprivileged.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/writers/folderbytes.h"

#include <QDir>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Change = platform::FileIdentity::Change;
using writerstest::Contents;
using writerstest::contentsOf;
using writerstest::native;
using writerstest::put;

// A picture with something on it, large enough that its BMP does not fit in what a
// full disk has left.
QImage picture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(8, 8, 30, 20, QColor(200, 30, 40));
    painter.drawLine(0, 47, 63, 0);
    return image;
}

// Bytes for the writers that are handed bytes: more than a full disk has left.
QByteArray payload()
{
    QByteArray bytes;
    for (int i = 0; i < 600; ++i)
        bytes += "<p>line " + QByteArray::number(i) + "</p>\r\n";
    return bytes;
}

// Runs the events until `done`, for a generous while on a loaded machine.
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

// Downloads payload() over HTTP from a server on 127.0.0.1 into `path`: true when the
// download ends "Completed"; `why` then empty, else the message it ended with. With
// `midway`, the server sends half the file, holds the connection while `midway` does
// something to the target, then sends the rest.
bool download(const QString& path, QString* why, const std::function<bool()>& midway = nullptr)
{
    const QByteArray body = payload();
    const qsizetype half = body.size() / 2;
    peers::ScriptedServer server(
        [&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                   + (midway ? body.left(half) : body);
        },
        /*keepOpen=*/bool(midway));
    HttpDownload d;
    bool finished = false;
    HttpDownload::Outcome outcome = HttpDownload::Outcome::Refused;
    QString message;
    QObject::connect(&d, &HttpDownload::finished, &d, [&](HttpDownload::Outcome o, const QString& m) {
        finished = true;
        outcome = o;
        message = m;
    });
    why->clear();
    if (!d.start({server.url(QStringLiteral("/a.zip")), path}, why))
        return false;
    if (midway) {
        if (!waitUntil([&] { return finished || (d.position() == half && !server.held.isEmpty()); })) {
            ADD_FAILURE() << "the first half never arrived";
            return false;
        }
        if (!finished) {
            EXPECT_TRUE(midway());
            server.held.last()->write(body.mid(half));
            server.held.last()->disconnectFromHost();
        }
    }
    if (!waitUntil([&] { return finished; })) {
        ADD_FAILURE() << "the download never ended";
        return false;
    }
    if (outcome != HttpDownload::Outcome::Completed) {
        *why = message;
        return false;
    }
    return true;
}

enum class Kind {
    UsersFile, // chosen or opened by the user: a link to a file is followed, other names keep up
    OwnName,   // made by the program: only a missing name or a plain earlier copy is written
};

// What a window keeps of the file it read, and asks before writing `target`.
using ChangeCheck = std::function<Change(const QString& target)>;

struct Writer {
    const char* name;
    Kind kind;
    const char* fileName;
    // Writes the row's bytes under `path`: true when it says it did; `why` then empty.
    std::function<bool(const QString& path, QString* why)> write;
    // The file read as the row's window reads it (user's files only).
    std::function<ChangeCheck(const QString& path)> read;
    // Whether the target can change while it is being written (a download).
    bool writtenOverTime = false;
};

ChangeCheck identityOf(const QString& path)
{
    const platform::FileIdentity identity = platform::FileIdentity::of(path);
    return [identity](const QString& target) { return identity.changeBeforeWriting(target); };
}

class WritersTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(put(dir.filePath("source.html"), payload()));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("sources")));
    }

    // A source of the copy rows, outside every row's folder, under the name copied.
    QString source(const QString& name)
    {
        const QString path = QDir(dir.filePath("sources")).filePath(name);
        EXPECT_TRUE(put(path, payload()));
        return path;
    }

    std::vector<Writer> writers()
    {
        const QImage shot = picture();
        return {
            {"a page, note, sheet or text a window saves (TextFile::writeBytes)", Kind::UsersFile, "page.html",
             [](const QString& path, QString* why) { return platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), payload(), why); },
             identityOf},
            {"a JPEG, GIF, shot or ODF file saved (imaging::writeWholeFile)", Kind::UsersFile, "shot.gif",
             [](const QString& path, QString* why) { return imaging::writeWholeFile(platform::FileWriter::UsersName(path), payload(), why); },
             identityOf},
            {"the picture editor's Save as BMP (EditorCanvas::saveWorking)", Kind::UsersFile, "picture.bmp",
             [shot](const QString& path, QString* why) {
                 picture::EditorCanvas canvas;
                 canvas.setStoredPicture(shot);
                 return canvas.saveWorking(platform::FileWriter::UsersName(path), why);
             },
             identityOf},
            {"Tamboret's Save (HexFile::saveTo)", Kind::UsersFile, "data.bin",
             [this](const QString& path, QString* why) {
                 hexview::HexFile file;
                 hexview::FileStatus status = file.open(dir.filePath("source.html"));
                 if (status)
                     status = file.saveTo(platform::FileWriter::UsersName(path));
                 *why = status.description;
                 return bool(status);
             },
             [](const QString& path) -> ChangeCheck {
                 auto file = std::make_shared<hexview::HexFile>();
                 EXPECT_TRUE(bool(file->open(path)));
                 return [file](const QString& target) { return file->changeBeforeSaving(target); };
             }},
            {"a download over HTTP (HttpDownload)", Kind::UsersFile, "a.zip",
             [](const QString& path, QString* why) { return download(path, why); }, nullptr, true},
            {"the picture editor's hand-over (EditorCanvas::saveHandOver)", Kind::OwnName, "default.bmp",
             [shot](const QString& path, QString* why) {
                 picture::EditorCanvas canvas;
                 canvas.setStoredPicture(shot);
                 return canvas.saveHandOver(platform::FileWriter::OwnName(path), why);
             },
             nullptr},
            {"Glyphora's hand-over (Module1::writeBmp)", Kind::OwnName, "default.bmp",
             [shot](const QString& path, QString* why) { return textart::Module1::writeBmp(shot, platform::FileWriter::OwnName(path), why); },
             nullptr},
            {"capture's JPEG previews Temp1.jpg and Temp/default.jpg (imaging::writeWholeFile of an own name)", Kind::OwnName,
             "Temp1.jpg",
             [](const QString& path, QString* why) {
                 return imaging::writeWholeFile(platform::FileWriter::OwnName(path), payload(), why);
             },
             nullptr},
            {"a file copied beside a page, replacing as the user agreed (copyIntoFolder)", Kind::OwnName, "tune.mid",
             [this](const QString& path, QString* why) {
                 const platform::FolderCopyResult copy =
                     platform::copyIntoFolder(source(QFileInfo(path).fileName()), QFileInfo(path).absolutePath(),
                                              platform::ExistingFile::Replace);
                 *why = copy.error;
                 return copy.ok();
             },
             nullptr},
            {"Lumbrae's restore point of a page it loads (RestorePoints::add)", Kind::OwnName, "Undo1.html",
             [this](const QString& path, QString* why) {
                 RestorePoints points(QFileInfo(path).absolutePath());
                 const platform::WriteResult made = points.add(payload(), platform::FileWriter::UsersName(dir.filePath("source.html")));
                 EXPECT_EQ(points.fileFor(1), path);
                 // Listed in the Restore menu only when its file holds the page.
                 EXPECT_EQ(points.count(), made ? 1 : 0);
                 EXPECT_EQ(points.item(1).visible, made.ok());
                 EXPECT_EQ(points.ghostVisible(), !made);
                 *why = made.message();
                 return made.ok();
             },
             nullptr},
            {"the unsent message for the mail program (SendMail::ComposeMail)", Kind::OwnName, "~temp.eml",
             [this](const QString& path, QString* why) {
                 SendMail::Mail mail;
                 mail.BodyFormat = QStringLiteral("TEXT");
                 mail.MailTo = mail.Cc = mail.Bcc = QStringLiteral(" ");
                 mail.Subject = QStringLiteral("The page");
                 mail.Body = QStringLiteral("The page is attached.");
                 mail.AttachmentPath = dir.filePath("source.html");
                 int opened = 0;
                 const SendMail::Result sent =
                     SendMail::ComposeMail(mail, QFileInfo(path).absolutePath(), [&opened](const QString&) {
                         ++opened;
                         return platform::LaunchResult{true, {}};
                     });
                 *why = sent.error;
                 EXPECT_EQ(opened, sent.ok ? 1 : 0) << "the mail program is started on a written message only";
                 return sent.ok;
             },
             nullptr},
        };
    }

    // A folder of its own for one cell.
    QString cellFolder()
    {
        const QString path = dir.filePath(QStringLiteral("cell%1").arg(++cells));
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    QTemporaryDir dir;
    int cells = 0;
};

TEST_F(WritersTable, EveryWriterEveryWayLeavesEveryFileAsItShould)
{
    const std::string old = "old bytes\n";
    const std::string thesis = "my thesis\n";
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        const bool users = w.kind == Kind::UsersFile;
        const std::string name = w.fileName;
        QString why;

        // Nothing under the name: written, and what it writes is this row's bytes.
        std::string bytes;
        {
            const QDir d(cellFolder());
            ASSERT_TRUE(w.write(d.filePath(w.fileName), &why)) << why.toStdString();
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
            const Contents after = contentsOf(d.path());
            ASSERT_EQ(after.size(), 1u) << "no temporary file is left";
            bytes = after.at(name);
            ASSERT_GT(bytes.size(), 4096u);
        }

        // An earlier file of that name (the user's, or an earlier copy): replaced whole.
        {
            SCOPED_TRACE("an earlier file");
            const QDir d(cellFolder());
            ASSERT_TRUE(put(d.filePath(w.fileName), QByteArray::fromStdString(old)));
            EXPECT_TRUE(w.write(d.filePath(w.fileName), &why)) << why.toStdString();
            EXPECT_EQ(contentsOf(d.path()), (Contents{{name, bytes}}));
        }

        // A link to another of the user's files: the user's own name is followed to the
        // file it names; a name the program makes never writes through it.
        {
            SCOPED_TRACE("a link to the user's thesis");
            const QDir d(cellFolder());
            ASSERT_TRUE(put(d.filePath("thesis.txt"), QByteArray::fromStdString(thesis)));
            ASSERT_TRUE(QFile::link("thesis.txt", d.filePath(w.fileName)));
            why.clear();
            EXPECT_EQ(w.write(d.filePath(w.fileName), &why), users) << why.toStdString();
            EXPECT_EQ(contentsOf(d.path()), (Contents{{"thesis.txt", users ? bytes : thesis}, {name, "-> thesis.txt"}}));
            if (!users)
                EXPECT_FALSE(why.isEmpty());
        }

        // A link to a file that is not there (one deleted, or on a disk not mounted): never
        // written through into a new file of the name it gives, nor replaced; refused with
        // the reason, as a save into a file the user cannot see would be lost to them.
        {
            SCOPED_TRACE("a link to a file that is not there");
            const QDir d(cellFolder());
            ASSERT_TRUE(QFile::link("gone.txt", d.filePath(w.fileName)));
            why.clear();
            EXPECT_FALSE(w.write(d.filePath(w.fileName), &why));
            EXPECT_FALSE(why.isEmpty());
            EXPECT_EQ(contentsOf(d.path()), (Contents{{name, "-> gone.txt"}}));
        }

        // The suite's hand-over folder is itself a link: nothing is written where it
        // leads, and the write says why.
        {
            SCOPED_TRACE("a hand-over folder that is a link");
            const QDir root(cellFolder());
            ASSERT_TRUE(root.mkdir("elsewhere"));
            ASSERT_TRUE(QFile::link("elsewhere", root.filePath("Temp")));
            const QString path = platform::Folders::suitePathIn(root.path(), QStringLiteral("Temp/") + w.fileName);
            why.clear();
            EXPECT_FALSE(w.write(path, &why));
            EXPECT_FALSE(why.isEmpty());
            EXPECT_EQ(contentsOf(root.path()), (Contents{{"Temp", "-> elsewhere"}, {"elsewhere", "<folder>"}}));
        }

        // A folder under the name: refused with a reason, the folder left empty.
        {
            SCOPED_TRACE("a folder");
            const QDir d(cellFolder());
            ASSERT_TRUE(d.mkdir(w.fileName));
            why.clear();
            EXPECT_FALSE(w.write(d.filePath(w.fileName), &why));
            EXPECT_FALSE(why.isEmpty());
            EXPECT_EQ(contentsOf(d.path()), (Contents{{name, "<folder>"}}));
        }

        // A pipe under the name: refused at once, nothing written into it.
        {
            SCOPED_TRACE("a pipe");
            const QDir d(cellFolder());
            testenv::UnwrittenPipe pipe(d.filePath(w.fileName));
            ASSERT_TRUE(pipe.made());
            bool written = true;
            why.clear();
            EXPECT_TRUE(pipe.endsWithoutHelp([&] { written = w.write(pipe.path(), &why); }));
            EXPECT_FALSE(written);
            EXPECT_FALSE(why.isEmpty());
            EXPECT_EQ(contentsOf(d.path()), (Contents{{name, "<pipe>"}}));
        }

        // A disk too full for the bytes: refused with the system's reason, the earlier
        // file whole.
        {
            SCOPED_TRACE("a full disk");
            testenv::SmallDisk disk(cellFolder(), 256);
            if (disk.mounted()) {
                ASSERT_TRUE(put(disk.filePath(w.fileName), QByteArray::fromStdString(old)));
                disk.fill();
                why.clear();
                EXPECT_FALSE(w.write(disk.filePath(w.fileName), &why));
                EXPECT_FALSE(why.isEmpty());
                const Contents after = contentsOf(QFileInfo(disk.filePath(w.fileName)).absolutePath());
                EXPECT_EQ(after.at(name), old);
                EXPECT_EQ(after.size(), 2u) << "the earlier file and the filler: no temporary file is left";
            } else {
                ADD_FAILURE() << "no small disk could be mounted for the full-disk cell";
            }
        }

        // A file with a second name: the user's file keeps it, both names holding the
        // new bytes; a name the program makes is not written into another file.
        {
            SCOPED_TRACE("a file with a second name");
            const QDir d(cellFolder());
            ASSERT_TRUE(put(d.filePath(w.fileName), QByteArray::fromStdString(old)));
            ASSERT_EQ(::link(native(d.filePath(w.fileName)).constData(), native(d.filePath("other name")).constData()), 0);
            why.clear();
            EXPECT_EQ(w.write(d.filePath(w.fileName), &why), users) << why.toStdString();
            EXPECT_EQ(contentsOf(d.path()), (Contents{{name, users ? bytes : old}, {"other name", users ? bytes : old}}));
            struct stat st {};
            ASSERT_EQ(::stat(native(d.filePath(w.fileName)).constData(), &st), 0);
            EXPECT_EQ(st.st_nlink, 2u);
        }

        // A file its owner made read-only: refused with a reason, its bytes and rights as
        // they were; it is never made writable to be replaced (tried as a user without
        // root's leave to write anything).
        if (users) {
            SCOPED_TRACE("a read-only file");
            const QDir d(cellFolder());
            const QString file = d.filePath(w.fileName);
            ASSERT_TRUE(put(file, QByteArray::fromStdString(old)));
            ASSERT_EQ(::chmod(native(file).constData(), 0444), 0);
            if (::geteuid() == 0) {
                const passwd* nobody = ::getpwnam("nobody");
                const uid_t uid = nobody ? nobody->pw_uid : 65534;
                const gid_t gid = nobody ? nobody->pw_gid : 65534;
                ASSERT_EQ(::chmod(native(dir.path()).constData(), 0711), 0);
                ASSERT_EQ(::chown(native(d.path()).constData(), uid, gid), 0);
                ASSERT_EQ(::chown(native(file).constData(), uid, gid), 0);
            }
            bool written = true;
            why.clear();
            ASSERT_TRUE(testenv::runUnprivilegedHere([&] {
                written = w.write(file, &why);
                return true;
            }));
            EXPECT_FALSE(written);
            EXPECT_FALSE(why.isEmpty());
            EXPECT_EQ(contentsOf(d.path()), (Contents{{name, old}}));
            struct stat st {};
            ASSERT_EQ(::stat(native(file).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0444u) << "the file's rights are its owner's choice";
        }

        // Another program's change since the file was read: seen before writing it,
        // under the name it was read by and under its other name; a file another
        // program left alone asks nothing.
        if (users && w.read) {
            for (const auto& change : testenv::kOtherProgramChanges) {
                SCOPED_TRACE(change.name);
                const QDir d(cellFolder());
                const QString file = d.filePath(w.fileName);
                const QString other = d.filePath("other name");
                ASSERT_TRUE(put(file, QByteArray::fromStdString(old)));
                ASSERT_EQ(::link(native(file).constData(), native(other).constData()), 0);
                ASSERT_TRUE(testenv::writtenAnHourAgo(file));
                const ChangeCheck check = w.read(file);
                EXPECT_EQ(check(file), Change::None);
                EXPECT_EQ(check(other), Change::None);
                ASSERT_TRUE(testenv::changeByAnotherProgram(file, QString::fromLatin1(change.script)));
                EXPECT_EQ(check(file), change.deletes ? Change::Deleted : Change::Changed);
                if (!change.deletes)
                    EXPECT_EQ(check(other), Change::Changed);
            }
        }

        // The target removed, or a pipe put in its place, while it is written: the
        // bytes went into a file no name holds, which is never called done.
        if (w.writtenOverTime) {
            SCOPED_TRACE("the target removed while written");
            const QDir d(cellFolder());
            const QString file = d.filePath(w.fileName);
            EXPECT_FALSE(download(file, &why, [&] { return QFile::remove(file); }));
            EXPECT_TRUE(why.contains(file)) << why.toStdString();
            EXPECT_EQ(contentsOf(d.path()), Contents{});
        }
        if (w.writtenOverTime) {
            SCOPED_TRACE("the target swapped for a pipe while written");
            const QDir d(cellFolder());
            const QString file = d.filePath(w.fileName);
            std::unique_ptr<testenv::UnwrittenPipe> pipe;
            EXPECT_FALSE(download(file, &why, [&] {
                if (!QFile::remove(file))
                    return false;
                pipe = std::make_unique<testenv::UnwrittenPipe>(file);
                return pipe->made();
            }));
            EXPECT_TRUE(why.contains(file)) << why.toStdString();
            EXPECT_EQ(contentsOf(d.path()), (Contents{{name, "<pipe>"}}));
        }
    }
}

} // namespace
