#include "platform/core/folders.h"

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
