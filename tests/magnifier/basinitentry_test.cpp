/*
 * Exercises the reading and writing of one settings file and the window-position record kept in
 * it. The IniEntry tests work on a file in a temporary folder: they write through SetIniEntry or
 * plant raw bytes with writeAll, then check both what GetIniEntry returns and the exact bytes left
 * on disk. The PositionRecord tests need no file: positionRecord turns a window state and a
 * rectangle in twips into text, and restoredPosition turns such text back into a place that fits
 * the given screen.
 */
#include "magnifier/basinitentry.h"

#include "platform/core/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Gives an empty array when the file can't be opened, so a missing file and an empty one look
// alike here; tests that care about the difference ask QFile::exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a helper returns from the helper only: after a failed open the calling test still
// runs on, already marked as failed.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class IniEntry : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared above it. Only the path is made here; no file
    // exists until a test writes one.
    QString file = dir.filePath(QStringLiteral("Zoom.ini"));
};

TEST_F(IniEntry, OwnFileIsZoomIniInTheSuiteRoot)
{
    EXPECT_EQ(basInitEntry::iniPath(), QDir(platform::Folders::suiteRoot()).filePath(QStringLiteral("Zoom.ini")));
    EXPECT_EQ(basInitEntry::iniPath(file), file);
}

TEST_F(IniEntry, FirstRunReadsDefaultsAndFirstSaveCreatesTheFileInWriteOrder)
{
    EXPECT_EQ(basInitEntry::GetIniEntry("Settings", "Zoom", "200", file), QStringLiteral("200"));
    EXPECT_FALSE(QFile::exists(file));
    // Positions is written before Settings because the byte comparison below expects sections in
    // the order of their first write, with a blank line between them.
    EXPECT_NE(basInitEntry::SetIniEntry("Positions", "frmMain", "1200,900,5925,3315,False", file), 0);
    EXPECT_NE(basInitEntry::SetIniEntry("Settings", "Zoom", "350", file), 0);
    EXPECT_EQ(readAll(file), QByteArray("[Positions]\r\nfrmMain=1200,900,5925,3315,False\r\n\r\n[Settings]\r\nZoom=350\r\n"));
    // Section and key are found whatever their case, and the 350 can't be mistaken for the default
    // of 200.
    EXPECT_EQ(basInitEntry::GetIniEntry("settings", "ZOOM", "200", file), QStringLiteral("350"));
    EXPECT_EQ(basInitEntry::GetIniEntry("Settings", "Other", "x", file), QStringLiteral("x"));
    EXPECT_EQ(basInitEntry::GetIniEntry("Nowhere", "Zoom", "y", file), QStringLiteral("y"));
}

TEST_F(IniEntry, EmptyKeyDeletesTheSectionAndEmptyValueTheKey)
{
    writeAll(file, "[A]\r\nk1=1\r\nk2=2\r\n[B]\r\nk=3\r\n");
    EXPECT_NE(basInitEntry::SetIniEntry("A", "k1", "", file), 0);
    EXPECT_EQ(basInitEntry::GetIniEntry("A", "k1", "gone", file), QStringLiteral("gone"));
    EXPECT_EQ(basInitEntry::GetIniEntry("A", "k2", "", file), QStringLiteral("2"));
    // The empty key decides: the whole section goes and the value passed along is not stored
    // anywhere.
    EXPECT_NE(basInitEntry::SetIniEntry("B", "", "a value", file), 0);
    EXPECT_EQ(basInitEntry::GetIniEntry("B", "k", "gone", file), QStringLiteral("gone"));
    EXPECT_EQ(readAll(file), QByteArray("[A]\r\nk2=2\r\n"));

    // Deleting from a file that does not exist creates none.
    const QString absent = dir.filePath(QStringLiteral("absent.ini"));
    EXPECT_NE(basInitEntry::SetIniEntry("A", "", "", absent), 0);
    EXPECT_FALSE(QFile::exists(absent));
}

TEST_F(IniEntry, LongValuesReadBackCutTo2047Characters)
{
    const QString value(3000, QLatin1Char('v'));
    EXPECT_NE(basInitEntry::SetIniEntry("S", "Long", value, file), 0);
    // 3000 characters go in and the first 2047 come back; the rest is dropped without an error.
    EXPECT_EQ(basInitEntry::GetIniEntry("S", "Long", "", file), value.left(2047));
}

TEST_F(IniEntry, FailedWriteReturnsZero)
{
    // A plain file stands where the path needs a folder, so the open fails whatever rights the
    // test runs with.
    const QString blocked = dir.filePath(QStringLiteral("plain-file/Zoom.ini"));
    writeAll(dir.filePath(QStringLiteral("plain-file")), "not a folder");
    EXPECT_EQ(basInitEntry::SetIniEntry("Settings", "Zoom", "200", blocked), 0);
}

// Zoom.ini is the suite's own file: a link or a second name planted there is never
// written through, and the file it leads to stays byte for byte as it was.
TEST_F(IniEntry, PlantedLinkOrHardLinkAtTheFileIsNeverWrittenThrough)
{
    // A valid settings file with another zoom, so a write that followed the link would show as 450
    // in place of 300.
    const QByteArray victimBytes("[Settings]\r\nZoom=300\r\n");
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        const QString victim = dir.filePath(hard ? QStringLiteral("victim-hard") : QStringLiteral("victim-soft"));
        writeAll(victim, victimBytes);
        // Both link calls fail if the name is already taken, so the link of the first pass must go
        // before the second is made.
        QFile::remove(file);
        if (hard)
            ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(file).constData()), 0);
        else
            ASSERT_TRUE(QFile::link(victim, file));
        EXPECT_EQ(basInitEntry::SetIniEntry("Settings", "Zoom", "450", file), 0);
        EXPECT_EQ(readAll(victim), victimBytes);
        // The refused write must also leave the planted entry in place: the symbolic link is still
        // one, and a hard link is an ordinary directory entry.
        EXPECT_EQ(QFileInfo(file).isSymLink(), !hard);
    }
}

TEST_F(IniEntry, DamagedFilesReadByTheRules)
{
    // The length is given because the bytes hold zeros, at which a plain C string would end. 17
    // bytes of damaged line, 12 of section header and 10 of the Zoom line make 39.
    QByteArray bytes("\x01\x02\xff\x00garbage\x80\x81=\x00\r\n[Settings]\r\nZoom=450\r\n", 39);
    bytes += "[Big]\r\nline=" + QByteArray(10 * 1024 * 1024, 'x') + "\r\n";
    bytes += "[Positions]\r\nfrmMain=" + QByteArray("1,").repeated(50) + "\r\n";
    writeAll(file, bytes);
    EXPECT_EQ(basInitEntry::GetIniEntry("Settings", "Zoom", "200", file), QStringLiteral("450"));
    EXPECT_EQ(basInitEntry::GetIniEntry("Big", "line", "", file), QString(2047, QLatin1Char('x')));
    const QString record = basInitEntry::GetIniEntry("Positions", "frmMain", "", file);
    // The record holds fifty ones. Left and top become 1, the width and height of 1 are under the
    // minimum of 150 and give way to the current 3000 x 3000, and a fifth field of 1 does not
    // count as True.
    const auto restored = basInitEntry::restoredPosition(record, QRect(0, 0, 3000, 3000), false, QSize(15360, 11520));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->twips, QRect(1, 1, 3000, 3000));
    EXPECT_FALSE(restored->maximized);
}

TEST(PositionRecord, WhatIsStoredForEachWindowState)
{
    using basInitEntry::FormState;
    struct Row {
        const char* name;
        const char* stored;
        FormState state;
        const char* record;
    };
    const QRect now(1200, 900, 5925, 3315);
    // Only a normal window stores its present rectangle. Minimized and maximized keep the first
    // four stored fields and replace the fifth, so "5,6" becomes "5,6,,,True" with its two gaps
    // kept.
    const Row rows[] = {
        {"normal", "", FormState::Normal, "1200,900,5925,3315,False"},
        {"normal ignores the stored record", "1,2,3,4,True", FormState::Normal, "1200,900,5925,3315,False"},
        {"minimized, nothing stored", "", FormState::Minimized, "-1,-1,-1,-1,False"},
        {"maximized, nothing stored", "", FormState::Maximized, "-1,-1,-1,-1,True"},
        {"maximized keeps the normal numbers", "10,20,3000,2000,False", FormState::Maximized, "10,20,3000,2000,True"},
        {"minimized is stored as not maximized", "10,20,3000,2000,True", FormState::Minimized, "10,20,3000,2000,False"},
        {"extra fields are dropped", "1,2,3,4,True,6,7", FormState::Maximized, "1,2,3,4,True"},
        {"missing fields become empty", "5,6", FormState::Maximized, "5,6,,,True"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(basInitEntry::positionRecord(QString::fromLatin1(row.stored), row.state, now),
                  QString::fromLatin1(row.record));
    }
}

TEST(PositionRecord, RestoreTable)
{
    // A 1024 x 768 screen at 96 dpi; the window is at its design place before the restore.
    const QSize screen(15360, 11520);
    const QRect current(4000, 3000, 5805, 2850);
    struct Row {
        const char* name;
        const char* record;
        QRect place;
        bool maximized;
    };
    // A window too big or too far out is shrunk first and then moved back: 20000 is cut to 15360,
    // which leaves 0 for the left edge, and 14000 with a width of 3000 becomes 15360 - 3000 =
    // 12360. Fields that are missing or unreadable count as 0 for the position but keep the
    // current size.
    const Row rows[] = {
        {"first run: the current place", "", current, false},
        {"closed minimized before: the design place", "-1,-1,-1,-1,False", current, false},
        {"as stored", "1200,900,5925,3315,False", {1200, 900, 5925, 3315}, false},
        {"closed maximized: normal numbers, then maximized", "1200,900,5925,3315,True", {1200, 900, 5925, 3315}, true},
        {"wider than the screen", "500,100,20000,3000,False", {0, 100, 15360, 3000}, false},
        {"beyond the right and bottom edges", "14000,11000,3000,2000,False", {12360, 9520, 3000, 2000}, false},
        {"two fields", "100,100", {100, 100, 5805, 2850}, false},
        {"TRUE with blanks", "100,100,3000,2000, TRUE ", {100, 100, 3000, 2000}, true},
        {"blanks inside numbers", " 1 00 ,200,3000,2000,False", {100, 200, 3000, 2000}, false},
        {"no numbers", "a,b,c,d,yes", {0, 0, 5805, 2850}, false},
        {"smaller than 150", "10,10,149,100,False", {10, 10, 5805, 2850}, false},
        {"fractions to even", "10.5,11.5,3000,2000,False", {10, 12, 3000, 2000}, false},
        {"fifty fields", "1,2,3000,2000,True,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x",
         {1, 2, 3000, 2000}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto restored = basInitEntry::restoredPosition(QString::fromLatin1(row.record), current, false, screen);
        ASSERT_TRUE(restored.has_value());
        EXPECT_EQ(restored->twips, row.place);
        EXPECT_EQ(restored->maximized, row.maximized);
    }
    // A number beyond the 32-bit range ends the restore: the window stays where it is.
    for (const char* record : {"99999999999,0,3000,2000,False", "0,1e308,3000,2000,False", "0,0,-1e12,2000"}) {
        SCOPED_TRACE(record);
        // One field out of range refuses the whole record, even where the other fields are usable.
        EXPECT_FALSE(basInitEntry::restoredPosition(QString::fromLatin1(record), current, false, screen).has_value());
    }
}

} // namespace
