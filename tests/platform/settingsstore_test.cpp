#include "platform/core/inifile.h"
#include "platform/core/settingsstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::SettingsStore;

namespace {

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
    EXPECT_FALSE(store.contains("Velmora", "Settings", "Nothing"));
}

TEST(SettingsStore, KeysAreMatchedWithoutRegardToCaseAndKeepTheirSpelling)
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.setValue("Velmora", "Settings", "MainLeft", "500");
    EXPECT_EQ(store.value("Velmora", "settings", "MAINLEFT"), "500");
    store.setValue("Velmora", "Settings", "mainleft", "600");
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
    const QStringList values = {"C:\\Web\\index.htm", "a, b, c", "  padded  ", "\"quoted\"",
                                "two\r\nlines", "tab\there", "x=y;z", QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"), ""};
    int i = 0;
    for (const QString& v : values)
        store.setValue("Velmora", "Settings", QStringLiteral("Key%1").arg(i++), v);
    SettingsStore again(dir.path());
    i = 0;
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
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
    EXPECT_TRUE(QFile::exists(dir.filePath("Quarn Pad /Untitled.ini")));
    EXPECT_EQ(store.value("Quarn Web Edit", "Settings", "A"), "1");
    EXPECT_EQ(store.value("Velmora", "Settings", "A"), "3");
    // A name cannot climb out of the settings folder.
    store.setValue("..\\..\\escape", "S", "K", "v");
    EXPECT_TRUE(store.filePath("..\\..\\escape").startsWith(dir.path()));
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
    EXPECT_EQ(ini.toText(), QString("; Zoom settings\r\n[Settings]\r\nZoom=2\r\nGrid=0\r\nTopmost=1\r\n\r\n"
                                    "[Positions]\r\n\r\n[New]\r\nA=b\r\n"));
    EXPECT_EQ(ini.sections(), (QStringList{"Settings", "Positions", "New"}));
    EXPECT_EQ(ini.value("SETTINGS", "zoom"), QString("2"));
    EXPECT_FALSE(ini.value("Settings", "Missing"));
}
