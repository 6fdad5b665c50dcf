#include "platform/core/folders.h"

#include "platform/core/filewriter.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <optional>

#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

TEST(Folders, SuiteRootFollowsVelmoraHome)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("VELMORA_HOME");
    qputenv("VELMORA_HOME", dir.filePath("home").toUtf8());
    EXPECT_EQ(Folders::suiteRoot(), dir.filePath("home"));
    EXPECT_TRUE(QDir(dir.filePath("home")).exists());
    EXPECT_EQ(Folders::suitePath("Temp\\Temp.htm"), dir.filePath("home/Temp/Temp.htm"));
    EXPECT_EQ(Folders::suitePath("Debug/Config.cfg"), dir.filePath("home/Debug/Config.cfg"));

    // Without it, the user's data folder: never the programs' own folder, which this
    // test program's user may write.
    ASSERT_TRUE(QFileInfo(Folders::installFolder()).isWritable());
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    qunsetenv("VELMORA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    EXPECT_EQ(Folders::suiteRoot(), dir.filePath("data/velmora"));
    qputenv("XDG_DATA_HOME", data);
    qputenv("VELMORA_HOME", saved);
}

// A root named by a relative path is the folder of that name below the one the
// program was started in, given by its full path: a file address made of a path in
// it (a start page, a preview) is one a browser can open.
TEST(Folders, ARelativeVelmoraHomeIsTakenFromTheStartFolder)
{
    QTemporaryDir dir;
    const QString start = QDir::currentPath();
    const QByteArray saved = qgetenv("VELMORA_HOME");
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(start);
        qputenv("VELMORA_HOME", saved);
    });
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const char* named : {"root", "./root", "sub/../root"}) {
        SCOPED_TRACE(named);
        qputenv("VELMORA_HOME", named);
        const QString root = Folders::suiteRoot();
        EXPECT_EQ(root, dir.filePath("root"));
        EXPECT_TRUE(QUrl::fromLocalFile(Folders::suitePath("Help/start.htm")).path().startsWith(dir.path() + "/"))
            << QUrl::fromLocalFile(Folders::suitePath("Help/start.htm")).toString().toStdString();
        EXPECT_TRUE(QFileInfo(dir.filePath("root")).isDir());
    }
}

TEST(Folders, ConfigFollowsXdg)
{
    EXPECT_EQ(Folders::configFolder(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/velmora");
}

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// A new root takes the files the build lists as shipped, and nothing else that lies
// in the programs' folder: another user's pages, shots and notes stay where they are;
// a file of the root's own is never written over, and no name leads out of the root.
TEST(Folders, SeedingCopiesTheListedFilesTheRootLacksOnly)
{
    QTemporaryDir dir;
    put(dir.filePath("from/shipped-files.txt"),
        "Help/TIPOFDAY.TXT\nHelp/img/a.png\n\nDatabase/Gallery/Meadow.bmp\n../outside.txt\n/etc/passwd\nHelp/../x\n");
    put(dir.filePath("from/Help/TIPOFDAY.TXT"), "shipped");
    put(dir.filePath("from/Help/img/a.png"), "png");
    put(dir.filePath("from/Database/Gallery/Meadow.bmp"), "bmp");
    put(dir.filePath("from/Temp/default.bmp"), "another user's shot");
    put(dir.filePath("from/Temp/Undo1.html"), "another user's page");
    put(dir.filePath("from/Links/Day Bank.html"), "another user's note");
    put(dir.filePath("from/Help/notes.txt"), "unlisted");
    put(dir.filePath("from/x"), "unlisted");
    put(dir.filePath("outside.txt"), "outside");
    put(dir.filePath("to/Help/TIPOFDAY.TXT"), "user's own");
    EXPECT_EQ(Folders::shippedFiles(dir.filePath("from")),
              (QStringList{"Help/TIPOFDAY.TXT", "Help/img/a.png", "Database/Gallery/Meadow.bmp"}));
    EXPECT_TRUE(Folders::seedRoot(dir.filePath("from"), dir.filePath("to")));
    QFile kept(dir.filePath("to/Help/TIPOFDAY.TXT"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("user's own"));
    QStringList all;
    QDirIterator it(dir.filePath("to"), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(dir.filePath("to")).relativeFilePath(it.next());
    all.sort();
    EXPECT_EQ(all, (QStringList{"Database/Gallery/Meadow.bmp", "Help/TIPOFDAY.TXT", "Help/img/a.png"}));

    // A programs' folder without the list ships nothing.
    EXPECT_TRUE(Folders::shippedFiles(dir.filePath("to")).isEmpty());
}

// A shipped file that cannot be written into the user's root (a link to no file in
// its place, a full disk) makes the seeding fail, so that the root is not marked
// seeded and the next start tries again; the files that could be written are.
TEST(Folders, SeedingSaysWhenAShippedFileCouldNotBeWritten)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("to/Help"));
    ASSERT_TRUE(QFile::link(dir.filePath("gone.txt"), dir.filePath("to/Help/TIPOFDAY.TXT")));
    put(dir.filePath("from/shipped-files.txt"), "Help/TIPOFDAY.TXT\nHelp/index.htm\n");
    put(dir.filePath("from/Help/TIPOFDAY.TXT"), "shipped");
    put(dir.filePath("from/Help/index.htm"), "help");
    EXPECT_FALSE(Folders::seedRoot(dir.filePath("from"), dir.filePath("to")));
    EXPECT_TRUE(QFileInfo(dir.filePath("to/Help/TIPOFDAY.TXT")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone.txt"))) << "nothing is written through the link";
    QFile written(dir.filePath("to/Help/index.htm"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("help"));

    // The way cleared, the next seeding writes what was missing and says so.
    ASSERT_TRUE(QFile::remove(dir.filePath("to/Help/TIPOFDAY.TXT")));
    EXPECT_TRUE(Folders::seedRoot(dir.filePath("from"), dir.filePath("to")));
    QFile tips(dir.filePath("to/Help/TIPOFDAY.TXT"));
    ASSERT_TRUE(tips.open(QIODevice::ReadOnly));
    EXPECT_EQ(tips.readAll(), QByteArray("shipped"));
}

// A programs' folder whose list of shipped files cannot be read (a copy without it, a
// list not readable) has not seeded the root: the root is not marked seeded, and the
// next start seeds it from the list once it is there.
TEST(Folders, SeedingWithoutTheListOfShippedFilesIsNotDone)
{
    QTemporaryDir dir;
    put(dir.filePath("from/Help/TIPOFDAY.TXT"), "shipped");
    EXPECT_FALSE(Folders::seedRoot(dir.filePath("from"), dir.filePath("to")));
    put(dir.filePath("from/shipped-files.txt"), "Help/TIPOFDAY.TXT\n");
    EXPECT_TRUE(Folders::seedRoot(dir.filePath("from"), dir.filePath("to")));
    EXPECT_TRUE(QFileInfo(dir.filePath("to/Help/TIPOFDAY.TXT")).isFile());
}

// A copy of the programs that lacks a file its list names (a copy cut short, a file
// taken out by hand) still seeds the root with the others and marks them: a shipped
// file the user then deletes is not brought back at the next start, and the missing
// one is copied once the install has it.
TEST(Folders, APartialInstallMarksWhatItSeeded)
{
    QTemporaryDir dir;
    const QString install = dir.filePath("install");
    const QString program = install + "/looker";
    ASSERT_TRUE(QDir().mkpath(install));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEMPFOLDER_AT_EXIT), program));
    put(install + "/shipped-files.txt", "Help/TIPOFDAY.TXT\nHelp/index.htm\nHelp/missing.htm\n");
    put(install + "/Help/TIPOFDAY.TXT", "tips");
    put(install + "/Help/index.htm", "help");
    const QString root = dir.filePath("root");
    QString said;
    const auto startAt = [&](const QString& at) {
        QProcess looker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_HOME"), at);
        looker.setProcessEnvironment(env);
        looker.start(program, {});
        const bool ended = looker.waitForFinished(60000);
        said = QString::fromLocal8Bit(looker.readAllStandardError()).trimmed();
        return ended && looker.exitStatus() == QProcess::NormalExit && looker.exitCode() == 0;
    };
    const auto start = [&] { return startAt(root); };
    ASSERT_TRUE(start());
    EXPECT_EQ(said, QString()) << "a file missing beside the programs is no fault of the root's";
    ASSERT_TRUE(QFileInfo(root + "/Help/index.htm").isFile());
    ASSERT_TRUE(QFile::remove(root + "/Help/index.htm"));
    ASSERT_TRUE(start());
    EXPECT_FALSE(QFileInfo::exists(root + "/Help/index.htm")) << "a shipped file the user deleted came back";
    EXPECT_TRUE(QFileInfo(root + "/Help/TIPOFDAY.TXT").isFile());

    put(install + "/Help/missing.htm", "found");
    ASSERT_TRUE(start());
    QFile found(root + "/Help/missing.htm");
    ASSERT_TRUE(found.open(QIODevice::ReadOnly));
    EXPECT_EQ(found.readAll(), QByteArray("found"));
    EXPECT_FALSE(QFileInfo::exists(root + "/Help/index.htm"));

    // A root that cannot be written (here: named below a file, so no folder can be made
    // there) is said, naming the root, for the program to tell its user.
    put(dir.filePath("plain file"), "not a folder");
    const QString blocked = dir.filePath("plain file/root");
    ASSERT_TRUE(startAt(blocked));
    EXPECT_TRUE(said.contains(blocked) && said.contains("could not be written")) << said.toStdString();
}

// A data or configuration folder given by a relative path is no folder: the root
// would follow the folder each program happens to start in (the programs' own one
// among them). The defaults below the home folder hold instead.
TEST(Folders, RelativeXdgFoldersAreIgnored)
{
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    const QByteArray saved[] = {qgetenv("VELMORA_HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_HOME"),
                                qgetenv("HOME")};
    ASSERT_TRUE(QDir().mkpath(dir.filePath("start")));
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("start")));
    qunsetenv("VELMORA_HOME");
    qputenv("XDG_DATA_HOME", "data");
    qputenv("XDG_CONFIG_HOME", "config");
    qputenv("HOME", dir.filePath("home").toUtf8());
    const QString root = Folders::suiteRoot();
    const QString config = Folders::configFolder();
    QDir::setCurrent(cwd);
    qputenv("VELMORA_HOME", saved[0]);
    qputenv("XDG_DATA_HOME", saved[1]);
    qputenv("XDG_CONFIG_HOME", saved[2]);
    qputenv("HOME", saved[3]);
    EXPECT_EQ(root, dir.filePath("home/.local/share/velmora"));
    EXPECT_EQ(config, dir.filePath("home/.config/velmora"));
    EXPECT_EQ(QDir(dir.filePath("start")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// A home folder the environment does not give (HOME unset, as a program started from
// a service or a clean environment finds it, empty, or relative) is the user's own
// from the system's table of users: the root and the settings are not put below the
// file system's root, nor below the folder a program happens to start in.
TEST(Folders, AHomeTheEnvironmentDoesNotGiveIsTheUsersOwn)
{
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const QString home = QDir::cleanPath(QFile::decodeName(user->pw_dir));
    ASSERT_TRUE(QDir::isAbsolutePath(home));
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    const QByteArray saved[] = {qgetenv("VELMORA_HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_HOME"),
                                qgetenv("HOME")};
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(cwd);
        qputenv("VELMORA_HOME", saved[0]);
        qputenv("XDG_DATA_HOME", saved[1]);
        qputenv("XDG_CONFIG_HOME", saved[2]);
        qputenv("HOME", saved[3]);
    });
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    qunsetenv("VELMORA_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const std::optional<QByteArray> homes[] = {std::nullopt, QByteArray(), QByteArray("home")};
    for (const auto& value : homes) {
        SCOPED_TRACE(value ? "HOME=\"" + value->toStdString() + "\"" : std::string("HOME unset"));
        if (value)
            qputenv("HOME", *value);
        else
            qunsetenv("HOME");
        EXPECT_EQ(Folders::configFolder(), home + "/.config/velmora");
        // Which root the program takes as its own, asked without making it (the test
        // would otherwise write into the real home).
        const QString root = home + "/.local/share/velmora";
        EXPECT_EQ(Folders::handOverRootOf(root + "/Temp/page.htm"), root + "/");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The suite's working folders are made when a path in them is asked for (a fresh
// root has none); a folder of any other name is left to whoever names it.
// A temporary folder a program keeps for its whole run (a document's preview folder)
// is removed at exit by the writer, which looks up the suite's folders then. Looks
// first made after that folder must still stand at its removal: read through values
// already destroyed, they corrupted the heap and the program crashed on ending.
// Checked under valgrind, which sees every read of freed memory.
TEST(Folders, TheirLooksStillServeATemporaryFolderRemovedAtExit)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    ASSERT_FALSE(valgrind.isEmpty()) << "valgrind is one of the packages the tests need";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), root.filePath(QStringLiteral("root")));
    helper.setProcessEnvironment(env);
    helper.start(valgrind, {QStringLiteral("--error-exitcode=9"), QStringLiteral("--leak-check=no"),
                            QStringLiteral("--quiet"), QStringLiteral(TEMPFOLDER_AT_EXIT)});
    ASSERT_TRUE(helper.waitForFinished(240000));
    const QString errors = QString::fromLocal8Bit(helper.readAllStandardError());
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0) << errors.toStdString();
    const QString folder = QString::fromLocal8Bit(helper.readAllStandardOutput()).trimmed();
    ASSERT_TRUE(folder.startsWith(QDir::tempPath())) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the temporary folder outlived its program";
}

TEST(Folders, WorkingFoldersAreMadeWhenAPathInThemIsAsked)
{
    QTemporaryDir root;
    const struct {
        const char* relative;
        const char* folder;
        bool made;
    } rows[] = {
        {"Temp/default.bmp", "Temp", true},
        {"Temp\\Temp.htm", "Temp", true},
        {"Links/Deep/x.url", "Links", true},
        {"Help", "Help", true},
        {"/Debug/Config.cfg", "Debug", true},
        {"Database/Gallery/", "Database/Gallery", true},
        {"Database/Gallery/mine.bmp", "Database/Gallery", true},
        {"Pictures/mine.bmp", "Pictures", false},
        {"Temp.bmp", "Temp.bmp", false},
        {"../Temp/x", "../Temp", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.relative);
        const QString path = Folders::suitePathIn(root.path(), QString::fromLatin1(row.relative));
        EXPECT_TRUE(path.startsWith(root.path()) || !row.made) << path.toStdString();
        EXPECT_EQ(QDir(root.filePath(QString::fromLatin1(row.folder))).exists(), row.made);
        if (row.made)
            EXPECT_FALSE(QDir(root.filePath(QString::fromLatin1(row.folder) + "/Deep")).exists()) << "only the working folder";
    }
}

// The suite's hand-over folder that is a link takes no file, whether its root came
// from the environment or was named by a window; a link elsewhere under the root
// (the user's own Links folder kept on another disk) is no hand-over folder.
TEST(Folders, NothingIsWrittenThroughAHandOverFolderThatIsALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray saved = qgetenv("VELMORA_HOME");
    const QString home = dir.filePath("home");
    qputenv("VELMORA_HOME", home.toUtf8());
    const QString root = platform::Folders::suiteRoot();
    qputenv("VELMORA_HOME", saved);
    const QString named = dir.filePath("named");
    ASSERT_TRUE(QDir().mkpath(named));
    (void)platform::Folders::suitePathIn(named, QStringLiteral("Links/a.url"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
    for (const QString& r : {root, named}) {
        SCOPED_TRACE(r.toStdString());
        QDir(r + "/Temp").removeRecursively();
        QDir(r + "/Links").removeRecursively();
        ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), r + "/Temp"));
        ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), r + "/Links"));
        EXPECT_FALSE(platform::Folders::linkedHandOverFolder(r + "/Temp/default.bmp").isEmpty());
        EXPECT_FALSE(platform::Folders::linkedHandOverFolder(r + "/Temp/undo/1.bmp").isEmpty());
        EXPECT_TRUE(platform::Folders::linkedHandOverFolder(r + "/Links/a.url").isEmpty());
        const platform::WriteResult handOver = platform::FileWriter::save(platform::FileWriter::OwnName(r + "/Temp/default.bmp"), "bmp");
        EXPECT_TRUE(handOver.reason().contains("hand-over folder")) << handOver.message().toStdString();
        const platform::WriteResult page = platform::FileWriter::save(platform::FileWriter::UsersName(r + "/Temp/Temp.htm"), "page");
        EXPECT_TRUE(page.reason().contains("hand-over folder")) << page.message().toStdString();
        QFile file;
        QString reason;
        EXPECT_FALSE(platform::TextFile::openRegularForWriting(r + "/Temp/a.zip", file, true, &reason));
        EXPECT_TRUE(reason.contains("hand-over folder")) << reason.toStdString();
        EXPECT_TRUE(QDir(dir.filePath("elsewhere")).isEmpty());
        ASSERT_TRUE(QFile::remove(r + "/Temp"));
        ASSERT_TRUE(QFile::remove(r + "/Links"));
    }
}

// A file one program of the suite handed over in Temp, opened by another (started on
// it, so a user's name to that one): a link or a second name of another file put under
// that name since is never written through, whether the program asked where the suite
// root is or not; a plain file there is saved, and a link in the user's own Links is
// followed as any link of the user's.
TEST(Folders, AHandedOverFileThatBecameALinkOrASecondNameIsNeverWrittenThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray saved = qgetenv("VELMORA_HOME");
    const auto restore = qScopeGuard([&saved] { qputenv("VELMORA_HOME", saved); });
    // The environment's root, never asked about in this process.
    const QString fromEnvironment = dir.filePath("home");
    qputenv("VELMORA_HOME", fromEnvironment.toUtf8());
    const QString named = dir.filePath("named");
    ASSERT_TRUE(QDir().mkpath(named));
    (void)platform::Folders::suitePathIn(named, QStringLiteral("Links/a.url"));
    const QString other = dir.filePath("other.txt");
    using Plant = std::function<bool(const QString& name)>;
    const struct {
        const char* what;
        Plant plant;
    } plantings[] = {
        {"link", [&](const QString& name) { return QFile::link(other, name); }},
        {"second name",
         [&](const QString& name) {
             return ::link(QFile::encodeName(other).constData(), QFile::encodeName(name).constData()) == 0;
         }},
    };
    for (const QString& r : {fromEnvironment, named}) {
        ASSERT_TRUE(QDir().mkpath(r + "/Temp"));
        ASSERT_TRUE(QDir().mkpath(r + "/Links"));
        for (const auto& planting : plantings) {
            SCOPED_TRACE(r.toStdString() + ": " + planting.what);
            const QString handOver = r + "/Temp/Temp.htm";
            QFile::remove(handOver);
            QFile::remove(other);
            ASSERT_TRUE(platform::FileWriter::save(platform::FileWriter::UsersName(other), "other"));
            ASSERT_TRUE(planting.plant(handOver));
            const platform::WriteResult page =
                platform::FileWriter::save(platform::FileWriter::UsersName(handOver), "page");
            EXPECT_FALSE(page.ok());
            EXPECT_TRUE(page.reason().contains("hand-over file")) << page.message().toStdString();
            QString error;
            EXPECT_FALSE(platform::TextFile::write(platform::FileWriter::UsersName(handOver), "page",
                                                   platform::LineEnds::AsIs, &error));
            platform::FileWriter::Replacement download{platform::FileWriter::UsersName(handOver)};
            EXPECT_FALSE(download.started().ok());
            EXPECT_EQ(QFile::symLinkTarget(handOver).isEmpty(), std::string(planting.what) != "link");
            QFile read(other);
            ASSERT_TRUE(read.open(QIODevice::ReadOnly));
            EXPECT_EQ(read.readAll(), "other");
            // The user's own arrangement in Links is theirs.
            const QString note = r + "/Links/a.url";
            QFile::remove(note);
            ASSERT_TRUE(planting.plant(note));
            EXPECT_TRUE(platform::FileWriter::save(platform::FileWriter::UsersName(note), "note"));
            QFile::remove(note);
        }
        // A plain hand-over file is saved as the user's.
        const QString handOver = r + "/Temp/Temp.htm";
        QFile::remove(handOver);
        ASSERT_TRUE(platform::FileWriter::save(platform::FileWriter::OwnName(handOver), "handed over"));
        EXPECT_TRUE(platform::FileWriter::save(platform::FileWriter::UsersName(handOver), "edited"));
        QFile read(handOver);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), "edited");
    }
}

// A download continued in place into the suite's hand-over folder (a part kept from an
// earlier run) opens its file by the core's opening for writing: a link or a second name
// of another file put under that name since is refused there too, and the other file
// keeps its bytes; a plain file there is opened.
TEST(Folders, AHandedOverFileIsNeverOpenedForWritingThroughALinkOrASecondName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray saved = qgetenv("VELMORA_HOME");
    const auto restore = qScopeGuard([&saved] { qputenv("VELMORA_HOME", saved); });
    const QString root = dir.filePath("home");
    qputenv("VELMORA_HOME", root.toUtf8());
    ASSERT_TRUE(QDir().mkpath(root + "/Temp"));
    const QString part = root + "/Temp/tune.zip";
    const QString other = dir.filePath("other.txt");
    const struct {
        const char* what;
        std::function<bool()> plant;
        bool refused;
    } rows[] = {
        {"link", [&] { return QFile::link(other, part); }, true},
        {"second name",
         [&] { return ::link(QFile::encodeName(other).constData(), QFile::encodeName(part).constData()) == 0; }, true},
        {"plain part", [&] { return platform::FileWriter::save(platform::FileWriter::UsersName(part), "part").ok(); },
         false},
    };
    for (const auto& row : rows) {
        for (const bool truncate : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (truncate ? ", emptied" : ", continued"));
            QFile::remove(part);
            QFile::remove(other);
            ASSERT_TRUE(platform::FileWriter::save(platform::FileWriter::UsersName(other), "other"));
            ASSERT_TRUE(row.plant());
            QFile file;
            QString reason;
            const bool opened = platform::TextFile::openRegularForWriting(part, file, truncate, &reason);
            EXPECT_EQ(opened, !row.refused) << reason.toStdString();
            if (opened) {
                ASSERT_TRUE(file.seek(file.size()));
                EXPECT_EQ(file.write("more"), 4);
                file.close();
            }
            EXPECT_TRUE(!row.refused || reason.contains("hand-over file")) << reason.toStdString();
            QFile read(other);
            ASSERT_TRUE(read.open(QIODevice::ReadOnly));
            EXPECT_EQ(read.readAll(), "other");
        }
    }
}

namespace {

// The rights of `path` itself (a link not followed), as `ls -l` shows them.
mode_t rightsOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
}

// The environment a root is asked in, and the umask most desktops start programs with
// (which left the root readable by every account).
class FreshRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"VELMORA_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        oldMask_ = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(oldMask_);
        for (const auto& [name, value, set] : saved_) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    // Every folder under `root` is 0700 and every file 0600.
    static void expectOwnerOnlyBelow(const QString& root)
    {
        int files = 0;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const bool folder = QFileInfo(path).isDir();
            files += folder ? 0 : 1;
            EXPECT_EQ(rightsOf(path), folder ? mode_t(0700) : mode_t(0600)) << path.toStdString();
        }
        EXPECT_GT(files, 0) << "the root holds no file";
    }
    QTemporaryDir dir_;

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> saved_;
    mode_t oldMask_ = 0;
};

} // namespace

// Another account may neither list nor read what the suite keeps: the root, every
// folder made to reach it, the working folders, the shipped files copied into it and a
// restore point written there are their owner's alone; so are the settings folder and
// its files.
TEST_F(FreshRoot, ANewRootAndWhatItHoldsAreTheOwnersAlone)
{
    const QString root = dir_.filePath("made/above/root");
    qputenv("VELMORA_HOME", QFile::encodeName(root));
    ASSERT_EQ(Folders::suiteRoot(), root);
    for (const char* folder : {"made", "made/above", "made/above/root"})
        EXPECT_EQ(rightsOf(dir_.filePath(folder)), mode_t(0700)) << folder;
    // The shipped files it is seeded with.
    put(dir_.filePath("install/shipped-files.txt"), "Help/TIPOFDAY.TXT\nDatabase/Gallery/Meadow.bmp\n");
    put(dir_.filePath("install/Help/TIPOFDAY.TXT"), "tip");
    put(dir_.filePath("install/Database/Gallery/Meadow.bmp"), "bmp");
    ASSERT_TRUE(Folders::seedRoot(dir_.filePath("install"), root));
    ASSERT_TRUE(FileWriter::save(FileWriter::OwnName(Folders::suitePath("Temp/Undo1.html")), "<p>page</p>"));
    ASSERT_TRUE(FileWriter::save(FileWriter::OwnName(Folders::suitePath("Links/Deep/note.html")), "note"));
    expectOwnerOnlyBelow(root);

    // The desktop's data folder, made for the root when missing.
    qunsetenv("VELMORA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath("data/share")));
    ASSERT_EQ(Folders::suiteRoot(), dir_.filePath("data/share/velmora"));
    for (const char* folder : {"data", "data/share", "data/share/velmora"})
        EXPECT_EQ(rightsOf(dir_.filePath(folder)), mode_t(0700)) << folder;
    ASSERT_TRUE(FileWriter::save(FileWriter::OwnName(Folders::suitePath("History/search.txt")), "words"));
    expectOwnerOnlyBelow(dir_.filePath("data/share/velmora"));

    // The settings folder and its files.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config/home")));
    SettingsStore settings = SettingsStore::user();
    settings.setValue("Velmora", "Search", "Last", "private words");
    ASSERT_EQ(settings.value("Velmora", "Search", "Last"), "private words");
    for (const char* folder : {"config", "config/home", "config/home/velmora"})
        EXPECT_EQ(rightsOf(dir_.filePath(folder)), mode_t(0700)) << folder;
    expectOwnerOnlyBelow(dir_.filePath("config/home/velmora"));
}

// A root the user made keeps the rights they gave it (a root shared on purpose);
// what the suite makes inside it is still its owner's alone.
TEST_F(FreshRoot, AnExistingRootKeepsItsRights)
{
    const QString root = dir_.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    qputenv("VELMORA_HOME", QFile::encodeName(root));
    ASSERT_EQ(Folders::suiteRoot(), root);
    ASSERT_TRUE(FileWriter::save(FileWriter::OwnName(Folders::suitePath("Temp/Undo1.html")), "<p>page</p>"));
    EXPECT_EQ(rightsOf(root), mode_t(0755));
    expectOwnerOnlyBelow(root);
}

// A root that is a link to a folder not made yet (kept on a synced disk, say) is made
// where the link points, and the link stays: a restore point can be written at once.
TEST_F(FreshRoot, ARootBehindALinkToNoFolderYetIsMadeWhereItPoints)
{
    const QString link = dir_.filePath("share/velmora");
    const QString target = dir_.filePath("sync/velmora");
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("share")));
    ASSERT_TRUE(QFile::link(target, link));
    qputenv("VELMORA_HOME", QFile::encodeName(link));
    ASSERT_EQ(Folders::suiteRoot(), link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    ASSERT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(rightsOf(dir_.filePath("sync")), mode_t(0700));
    const platform::WriteResult written
        = FileWriter::save(FileWriter::OwnName(Folders::suitePath("Temp/Undo1.html")), "<p>page</p>");
    ASSERT_TRUE(written) << written.message().toStdString();
    QByteArray bytes;
    ASSERT_TRUE(TextFile::readBytes(dir_.filePath("sync/velmora/Temp/Undo1.html"), bytes));
    EXPECT_EQ(bytes, "<p>page</p>");
    expectOwnerOnlyBelow(target);
}
