#include "platform/core/folders.h"

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    qputenv("VELMORA_HOME", saved);
}

TEST(Folders, ConfigFollowsXdg)
{
    EXPECT_EQ(Folders::configFolder(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/velmora");
}

TEST(Folders, SeedingCopiesMissingFilesOnly)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("from/Help/img"));
    QDir().mkpath(dir.filePath("to/Help"));
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(dir.filePath("from/Help/TIPOFDAY.TXT"), "shipped");
    put(dir.filePath("from/Help/img/a.png"), "png");
    put(dir.filePath("to/Help/TIPOFDAY.TXT"), "user's own");
    Folders::seedFolder(dir.filePath("from/Help"), dir.filePath("to/Help"));
    QFile kept(dir.filePath("to/Help/TIPOFDAY.TXT"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("user's own"));
    EXPECT_TRUE(QFile::exists(dir.filePath("to/Help/img/a.png")));
}

// A shipped file that cannot be written into the user's root (a link to no file in
// its place, a full disk) makes the seeding fail, so that the root is not marked
// seeded and the next start tries again; the files that could be written are.
TEST(Folders, SeedingSaysWhenAShippedFileCouldNotBeWritten)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("from/Help"));
    QDir().mkpath(dir.filePath("to/Help"));
    ASSERT_TRUE(QFile::link(dir.filePath("gone.txt"), dir.filePath("to/Help/TIPOFDAY.TXT")));
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(dir.filePath("from/Help/TIPOFDAY.TXT"), "shipped");
    put(dir.filePath("from/Help/index.htm"), "help");
    EXPECT_FALSE(Folders::seedFolder(dir.filePath("from/Help"), dir.filePath("to/Help")));
    EXPECT_TRUE(QFileInfo(dir.filePath("to/Help/TIPOFDAY.TXT")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone.txt"))) << "nothing is written through the link";
    QFile written(dir.filePath("to/Help/index.htm"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("help"));

    // The way cleared, the next seeding writes what was missing and says so.
    ASSERT_TRUE(QFile::remove(dir.filePath("to/Help/TIPOFDAY.TXT")));
    EXPECT_TRUE(Folders::seedFolder(dir.filePath("from/Help"), dir.filePath("to/Help")));
    QFile tips(dir.filePath("to/Help/TIPOFDAY.TXT"));
    ASSERT_TRUE(tips.open(QIODevice::ReadOnly));
    EXPECT_EQ(tips.readAll(), QByteArray("shipped"));
}

// The suite's working folders are made when a path in them is asked for (a fresh
// root has none); a folder of any other name is left to whoever names it.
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
        const platform::WriteResult handOver = platform::FileWriter::saveOwnName(r + "/Temp/default.bmp", "bmp");
        EXPECT_TRUE(handOver.reason().contains("hand-over folder")) << handOver.message().toStdString();
        const platform::WriteResult page = platform::FileWriter::save(r + "/Temp/Temp.htm", "page");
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
