/*
 * Checks how numbered macro recordings are kept as files in one folder: which file names stand for
 * a slot, how one file is read or written, and what loading and saving a whole folder do. Each
 * test that touches the disk works in a temporary folder of its own, so the tests share no state
 * and need no order. Fixtures are written and results read with plain QFile helpers, not with the
 * functions under test.
 */
#include "codeview/macrofiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace MacroFiles = codeview::MacroFiles;

namespace {

// An ASSERT leaves only the function it stands in: after a failure here the test is marked failed,
// but the caller runs on.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// An unreadable file gives the text "<missing>", so it cannot be taken for an empty one.
QByteArray readRaw(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

TEST(MacroFilesTest, FileNameRules)
{
    // An empty slot means the name is refused. "03.dem" gives 3 and "1.2.dem" gives 1, while
    // 99999999999 does not fit a 32-bit int and must be refused, not wrapped into some slot.
    const struct {
        const char* name;
        std::optional<int> slot;
    } rows[] = {
        {"0.dem", 0},     {"9.dem", 9},        {"03.dem", 3},           {"1.2.dem", 1},
        {"readme.dem", {}}, {"5.DEM", {}},     {"5.Dem", {}},           {"12.dem", {}},
        {".dem", {}},     {"-1.dem", {}},      {"4.dem.bak", {}},       {"4 .dem", {}},
        {"4dem", {}},     {"99999999999.dem", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MacroFiles::slotFromFileName(QString::fromLatin1(row.name)), row.slot);
    }
}

TEST(MacroFilesTest, ReadAddsOneZeroByte)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("4.dem");
    writeRaw(empty, {});
    EXPECT_EQ(MacroFiles::readMacroFile(empty), QByteArray(1, '\0'));

    const QString some = dir.filePath("1.dem");
    // The length must be given: built from the literal alone, the array would end before the zero
    // byte, at "ab".
    writeRaw(some, QByteArray("ab\0c", 4));
    EXPECT_EQ(MacroFiles::readMacroFile(some), QByteArray("ab\0c\0", 5));

    EXPECT_FALSE(MacroFiles::readMacroFile(dir.filePath("missing.dem")));
}

TEST(MacroFilesTest, FileOverTheLimitIsPassedOver)
{
    QTemporaryDir dir;
    const QString atLimit = dir.filePath("1.dem");
    writeRaw(atLimit, QByteArray(MacroFiles::kMaxFileBytes, 'x'));
    const auto read = MacroFiles::readMacroFile(atLimit);
    ASSERT_TRUE(read);
    // The limit counts the file's own bytes, without the added zero, so a file of exactly the
    // limit still reads.
    EXPECT_EQ(read->size(), MacroFiles::kMaxFileBytes + 1);

    const QString over = dir.filePath("2.dem");
    writeRaw(over, QByteArray(MacroFiles::kMaxFileBytes + 1, 'x'));
    EXPECT_FALSE(MacroFiles::readMacroFile(over));
}

TEST(MacroFilesTest, LoadGivesEachNamedSlotItsFile)
{
    QTemporaryDir dir;
    writeRaw(dir.filePath("4.dem"), {});
    writeRaw(dir.filePath("03.dem"), "three");
    writeRaw(dir.filePath("readme.dem"), "readme");
    writeRaw(dir.filePath("5.DEM"), "five");
    writeRaw(dir.filePath("7.dem"), QByteArray(MacroFiles::kMaxFileBytes + 1, 'x'));
    QDir(dir.path()).mkdir("8.dem"); // a folder is no macro file

    QMap<int, QByteArray> loaded;
    MacroFiles::loadMacros(dir.path(), [&](int slot, const QByteArray& data) { loaded.insert(slot, data); });

    QMap<int, QByteArray> expected;
    expected.insert(3, QByteArray("three\0", 6));
    expected.insert(4, QByteArray(1, '\0'));
    EXPECT_EQ(loaded, expected);
}

TEST(MacroFilesTest, SaveWritesRecordedSlotsOnlyAndWhole)
{
    QTemporaryDir dir;
    // Each old file carries its slot number, so a write to the wrong slot shows up.
    for (int slot = 0; slot < MacroFiles::kSlotCount; ++slot)
        writeRaw(MacroFiles::pathFor(dir.path(), slot), "old recording of some length " + QByteArray::number(slot));

    MacroFiles::saveMacros(dir.path(), [](int slot) { return slot == 2 ? QByteArray("new") : QByteArray(); });

    // The shorter new recording replaces the longer old file whole.
    EXPECT_EQ(readRaw(MacroFiles::pathFor(dir.path(), 2)), QByteArray("new"));
    for (int slot = 0; slot < MacroFiles::kSlotCount; ++slot) {
        if (slot == 2)
            continue;
        SCOPED_TRACE(slot);
        EXPECT_EQ(readRaw(MacroFiles::pathFor(dir.path(), slot)),
                  "old recording of some length " + QByteArray::number(slot));
    }
}

TEST(MacroFilesTest, WriteRefusesNoBytesAndReportsFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("0.dem");
    writeRaw(path, "kept");
    // Opening the file for writing would empty it, so the refusal has to come first.
    EXPECT_FALSE(MacroFiles::writeMacroFile(path, {}));
    EXPECT_EQ(readRaw(path), QByteArray("kept"));

    EXPECT_FALSE(MacroFiles::writeMacroFile(dir.filePath("no/such/folder/0.dem"), "x"));
    EXPECT_TRUE(MacroFiles::writeMacroFile(path, "x"));
    EXPECT_EQ(readRaw(path), QByteArray("x"));
}

} // namespace
