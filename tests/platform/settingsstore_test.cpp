/*
 * Checks how settings are stored as INI text, from typed values down to the bytes on disk. Each
 * test of the store roots it in a temporary folder of its own, where an application name becomes a
 * file, so no test depends on another. Values go in through the store and are checked through it,
 * through a second store, or by reading the file directly. One test drives the INI parser alone,
 * without a disk. The last ones put pipes, folders, devices and links where a settings file
 * belongs and check that neither they nor the files behind them are changed.
 */
#include "platform/core/inifile.h"
#include "platform/core/settingsstore.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "tests/support/unwrittenpipe.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using platform::SettingsStore;

namespace {

// Gives an empty array when the file cannot be opened, which no caller here expects.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SettingsStore, MissingValuesGiveTheFallback)
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    EXPECT_EQ(store.value("Velmora", "Settings", "Nothing", "dflt"), "dflt");
    EXPECT_TRUE(store.boolValue("Velmora", "Settings", "Nothing", true));
    EXPECT_EQ(store.intValue("Velmora", "Settings", "Nothing", 42), 42);
    // A fallback looks just like a stored value, so only contains() can tell that the key is
    // absent.
    EXPECT_FALSE(store.contains("Velmora", "Settings", "Nothing"));
}

TEST(SettingsStore, KeysAreMatchedWithoutRegardToCaseAndKeepTheirSpelling)
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.setValue("Velmora", "Settings", "MainLeft", "500");
    EXPECT_EQ(store.value("Velmora", "settings", "MAINLEFT"), "500");
    store.setValue("Velmora", "Settings", "mainleft", "600");
    // The second write found the existing line despite its other spelling: there is still one key,
    // under the name it was first given.
    EXPECT_EQ(store.keys("Velmora", "Settings"), QStringList{"MainLeft"});
    EXPECT_EQ(store.value("Velmora", "Settings", "MainLeft"), "600");
    EXPECT_TRUE(fileBytes(dir.filePath("Velmora.ini")).contains("[Settings]\r\nMainLeft=600\r\n"));
}

TEST(SettingsStore, BooleansAreWrittenAsTrueFalseText)
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.setBool("Velmora", "Settings", "Flag", true);
    EXPECT_EQ(store.value("Velmora", "Settings", "Flag"), "True");
    store.setBool("Velmora", "Settings", "Flag", false);
    EXPECT_EQ(store.value("Velmora", "Settings", "Flag"), "False");

    struct Row { const char* text; bool expected; };
    // The fallback passed below is true throughout, so the rows expecting false show that the
    // stored text wins over it.
    const Row rows[] = {{"true", true}, {"FALSE", false}, {"-1", true}, {"0", false}, {"maybe", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        store.setValue("Velmora", "Settings", "Flag", row.text);
        EXPECT_EQ(store.boolValue("Velmora", "Settings", "Flag", true), row.expected);
    }
}

TEST(SettingsStore, ValuesSurviveWhateverTheyHold)
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    // These are values a plain key=value line could lose or alter: blanks at the ends, quotes that
    // belong to the value, a line break, a tab, the separators themselves, letters outside ASCII,
    // and nothing at all.
    const QStringList values = {"C:\\Web\\index.htm", "a, b, c", "  padded  ", " 0.15", " \"quoted\"", "\"quoted\"",
                                "two\r\nlines", "tab\there", "x=y;z", QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"), ""};
    int i = 0;
    for (const QString& v : values)
        store.setValue("Velmora", "Settings", QStringLiteral("Key%1").arg(i++), v);
    // A new store has nothing in memory from the writes, so its answers must come from the file.
    SettingsStore again(dir.path());
    i = 0;
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        // The fallback differs from every value in the list, so the empty value, the last one,
        // cannot be mistaken for a lost key.
        EXPECT_EQ(again.value("Velmora", "Settings", QStringLiteral("Key%1").arg(i++), "missing"), v);
    }
}

TEST(SettingsStore, ApplicationsAreFilesAndBackslashesMakeFolders)
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.setValue("Quarn Web Edit", "Settings", "A", "1");
    store.setValue("Quarn Pad \\Untitled", "Settings", "B", "2");
    store.setValue("Velmora", "Settings", "A", "3");
    EXPECT_TRUE(QFile::exists(dir.filePath("Quarn Web Edit.ini")));
    // The backslash splits the name into a folder and a file, and the blank before it stays in the
    // folder's name. The folder did not exist; the write made it.
    EXPECT_TRUE(QFile::exists(dir.filePath("Quarn Pad /Untitled.ini")));
    EXPECT_EQ(store.value("Quarn Web Edit", "Settings", "A"), "1");
    EXPECT_EQ(store.value("Velmora", "Settings", "A"), "3");
    // A name cannot climb out of the settings folder.
    store.setValue("..\\..\\escape", "S", "K", "v");
    EXPECT_TRUE(store.filePath("..\\..\\escape").startsWith(dir.path()));
    // The check above is not enough alone: a path such as dir/../../escape also starts with the
    // folder's name.
    EXPECT_FALSE(store.filePath("..\\..\\escape").contains("/../"));
}

TEST(SettingsStore, ReadsWhatAnotherProgramWroteAndRemovesKeysAndSections)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("Velmora.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; written by hand\r\n[Settings]\r\nSetText1=Notes\r\nSetPath1=/usr/bin/notes --new\r\n\r\n[Other]\r\nX = 7\r\n");
    f.close();
    SettingsStore store(dir.path());
    EXPECT_EQ(store.value("Velmora", "Settings", "settext1"), "Notes");
    EXPECT_EQ(store.value("Velmora", "Settings", "SetPath1"), "/usr/bin/notes --new");
    // The blanks around "=" hinder neither the key lookup nor the conversion to a number.
    EXPECT_EQ(store.intValue("Velmora", "Other", "X", 0), 7);
    store.remove("Velmora", "Settings", "SETTEXT1");
    EXPECT_FALSE(store.contains("Velmora", "Settings", "SetText1"));
    EXPECT_TRUE(store.contains("Velmora", "Settings", "SetPath1"));
    store.removeSection("Velmora", "Other");
    EXPECT_TRUE(store.keys("Velmora", "Other").isEmpty());
}

TEST(IniFile, EditsKeepCommentsOrderAndSpelling)
{
    platform::IniFile ini;
    ini.parse("; Zoom settings\r\n[Settings]\r\nZoom=2\r\nGrid=1\r\n\r\n[Positions]\r\nLeft=10\r\n");
    ini.setValue("settings", "GRID", "0");
    ini.setValue("Settings", "Topmost", "1");
    ini.setValue("New", "A", "b");
    EXPECT_TRUE(ini.remove("Positions", "left"));
    // Topmost goes after the last key of its section, ahead of the blank line, and the new section
    // is set off by a blank line. Removing the only key of [Positions] leaves its header, so
    // sections() below still lists it.
    EXPECT_EQ(ini.toText(), QString("; Zoom settings\r\n[Settings]\r\nZoom=2\r\nGrid=0\r\nTopmost=1\r\n\r\n"
                                    "[Positions]\r\n\r\n[New]\r\nA=b\r\n"));
    EXPECT_EQ(ini.sections(), (QStringList{"Settings", "Positions", "New"}));
    EXPECT_EQ(ini.value("SETTINGS", "zoom"), QString("2"));
    // A missing key gives a result that tests false, which keeps it apart from a key stored with
    // an empty value.
    EXPECT_FALSE(ini.value("Settings", "Missing"));
}

// A settings file that is no regular file (a pipe, a link to one, a folder, a
// socket, a link to a device) is never waited on: reading gives the fallback at
// once and writing leaves the name as it was.
TEST(SettingsStore, ASettingsFileThatIsNotARegularFileIsPassedOverAtOnce)
{
    QTemporaryDir elsewhere;
    testenv::UnwrittenPipe linked(elsewhere.filePath("pipe.ini"));
    ASSERT_TRUE(linked.made());
    // Each `make` puts one kind of thing at the settings file's name and says whether that worked.
    // /dev/zero never comes to an end, so a reader that accepted it would have no natural point to
    // stop.
    const struct {
        const char* kind;
        std::function<bool(const QString&)> make;
    } kinds[] = {
        {"pipe", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
        {"link to a pipe", [&](const QString& at) { return QFile::link(linked.path(), at); }},
        {"folder", [](const QString& at) { return QDir().mkdir(at); }},
        {"socket", [](const QString& at) { return testenv::makeSocket(at); }},
        {"link to a device", [](const QString& at) { return QFile::link(QStringLiteral("/dev/zero"), at); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        QTemporaryDir config;
        const QString ini = config.filePath("Velmora.ini");
        ASSERT_TRUE(kind.make(ini));
        // lstat looks at the name itself, where stat would follow a link and describe what it
        // leads to.
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &before), 0);
        // The pipe a waiting reader would wait on is watched (the name is there
        // already, so the watcher makes nothing).
        testenv::UnwrittenPipe watched(QFileInfo(ini).isSymLink() ? linked.path() : ini);
        SettingsStore store(config.path());
        QString value;
        // Both the read and the write run inside the watched call, since either one could open the
        // pipe and wait.
        EXPECT_TRUE(watched.endsWithoutAWriter([&] {
            value = store.value("Velmora", "Settings", "MainLeft", "dflt");
            store.setValue("Velmora", "Settings", "MainLeft", "500");
        }));
        EXPECT_EQ(value, "dflt");
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the name stays what it was";
        // The same inode shows that the entry was not removed and made again as the same kind.
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

// The suite's settings files are its own names: a link planted at one (to a file of
// the user's, or of another user's that the saver may write) is never written
// through, and the link stays as it was.
TEST(SettingsStore, ALinkPlantedAtASettingsFileIsNeverWrittenThrough)
{
    QTemporaryDir config, elsewhere;
    const QString victim = elsewhere.filePath("notes.txt");
    {
        // The block closes the file, so its bytes are on disk before the store runs.
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\r\nMine=1\r\n");
    }
    const QString ini = config.filePath("Velmora.ini");
    ASSERT_TRUE(QFile::link(victim, ini));
    SettingsStore store(config.path());
    store.setValue("Velmora", "Settings", "MainLeft", "500");
    // The victim is itself valid settings text, so a write through the link would have added
    // MainLeft to it.
    EXPECT_EQ(fileBytes(victim), QByteArray("[Settings]\r\nMine=1\r\n"));
    EXPECT_EQ(QFile::symLinkTarget(ini), victim) << "the link stays a link";
}

// A settings file kept for its owner alone (the Downloader's, with the passwords of
// its resume records) is made or narrowed under its own name: a link planted there
// leaves the file it leads to with the rights it had.
TEST(SettingsStore, AFileKeptForItsOwnerAloneIsNarrowedOnlyUnderItsOwnName)
{
    QTemporaryDir config, elsewhere;
    const QString victim = elsewhere.filePath("shared.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The rights of a new file depend on the process's umask, so they are set outright to make
    // 0644 a known starting point.
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0644), 0);
    const QString linked = config.filePath("Linked.ini");
    ASSERT_TRUE(QFile::link(victim, linked));
    // stat follows links, so this gives the rights of the file itself; 07777 drops the file type
    // bits. A missing file gives -1, which equals no expected mode.
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_FALSE(platform::TextFile::makeOwnerOnly(platform::FileWriter::OwnName(linked)));
    EXPECT_EQ(mode(victim), 0644);
    EXPECT_EQ(QFile::symLinkTarget(linked), victim);

    const QString fresh = config.filePath("sub/Fresh.ini");
    // Neither the folder "sub" nor the file exists yet: the call makes both, and the file ends
    // with 0600.
    EXPECT_TRUE(platform::TextFile::makeOwnerOnly(platform::FileWriter::OwnName(fresh)));
    EXPECT_EQ(mode(fresh), 0600);
    const QString open = config.filePath("Open.ini");
    {
        QFile f(open);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\r\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0644), 0);
    EXPECT_TRUE(platform::TextFile::makeOwnerOnly(platform::FileWriter::OwnName(open)));
    EXPECT_EQ(mode(open), 0600);
    // Narrowing the rights of an existing file must not cost it its contents.
    EXPECT_EQ(fileBytes(open), QByteArray("[Settings]\r\n"));
}
