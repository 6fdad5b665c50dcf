/*
 * Checks the binary language record, its reader and writer, and the loading of a folder of such
 * files into the registry that EditorGlobals objects share. The helpers build records byte by byte
 * without calling LanguageFile::write, so a mistake made alike in reader and writer would still
 * show. A record is 17 fields in fixed order: texts with a two-byte count in front, and two-byte
 * integers at 11 and 17. The LanguageFile tests work on bytes in memory, while the LanguageFolder
 * tests write files, load the folder and then query the registry.
 */
#include "platform/codeedit/editorglobals.h"
#include "platform/codeedit/languagefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Puts the count in front, low byte first: "Perl" becomes 04 00 and its four bytes, and a text of
// 40000 bytes starts with 40 9C.
QByteArray text(const QByteArray& bytes)
{
    QByteArray out;
    out += static_cast<char>(bytes.size() & 0xFF);
    out += static_cast<char>((bytes.size() >> 8) & 0xFF);
    return out + bytes;
}

QByteArray integer(qint16 v)
{
    // Made unsigned first, so that the shift below brings in no sign bits: -1 gives FF FF.
    const auto u = static_cast<quint16>(v);
    QByteArray out;
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
    return out;
}

// A record built field by field, as a file on disk holds it.
QByteArray record(const QByteArray& name, qint16 field11 = 7, qint16 field17 = 1)
{
    QByteArray out = text(name);
    // Each text carries its own field number, so a test can see which property a field ended up
    // in.
    for (int field = 2; field <= 10; ++field)
        out += text("f" + QByteArray::number(field));
    out += integer(field11);
    for (int field = 12; field <= 16; ++field)
        out += text("f" + QByteArray::number(field));
    out += integer(field17);
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class LanguageFolder : public ::testing::Test {
protected:
    // The registry outlives a test, so it is emptied on both sides; languages registered by one
    // test would otherwise be found by the next.
    void SetUp() override { EditorGlobals::Reset(); }
    void TearDown() override { EditorGlobals::Reset(); }
    QStringList load()
    {
        QStringList items;
        // The callback is told of each language added, so `items` shows the order and leaves
        // refused files out.
        LanguageFile::LoadLanguages(dir.path(), [&](const QString& name) { items << name; });
        return items;
    }
    QTemporaryDir dir;
};

} // namespace

TEST(LanguageFile, FieldsFeedTheirPropertiesWithTheCrossings)
{
    const auto r = LanguageFile::read(record("Perl", 7, 1));
    ASSERT_TRUE(r);
    const CodeMaxLanguage& l = r->language;
    EXPECT_EQ(r->name, "Perl");
    EXPECT_EQ(l.Keywords, "f2");
    EXPECT_EQ(l.Operators, "f3");
    EXPECT_EQ(l.LineComments, "f4");
    EXPECT_EQ(l.BlockCommentStart, "f5");
    EXPECT_EQ(l.BlockCommentEnd, "f6");
    EXPECT_EQ(l.ScopeKeywords1, "f7");
    EXPECT_EQ(l.ScopeKeywords2, "f8");
    EXPECT_EQ(l.EscapeChar, "f9") << "field 9 feeds property 10";
    EXPECT_EQ(l.StringDelimiters, "f10") << "field 10 feeds property 9";
    EXPECT_EQ(l.Style, 7);
    EXPECT_EQ(l.TagAttributeNames, "f12") << "field 12 feeds property 13";
    EXPECT_EQ(l.TagElementNames, "f13") << "field 13 feeds property 12";
    EXPECT_EQ(l.TagEntities, "f14");
    EXPECT_EQ(l.Terminator, "f15") << "field 15 feeds property 11";
    EXPECT_EQ(r->extensions, "f16");
    EXPECT_TRUE(l.CaseSensitive);
    EXPECT_EQ(LanguageFile::write(*r), record("Perl", 7, 1));
}

TEST(LanguageFile, IntegersAndTexts)
{
    const struct {
        const char* name;
        QByteArray bytes;
        int style;
        bool caseSensitive;
    } rows[] = {
        {"field 17 of 2 is true", record("A", 0, 2), 0, true},
        {"field 17 of 0 is false", record("A", 0, 0), 0, false},
        {"field 11 of FF FF is -1", record("A", -1, 0), -1, false},
        {"bytes after the record are ignored", record("A", 3, 1) + "trailing junk", 3, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto r = LanguageFile::read(row.bytes);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->language.Style, row.style);
        EXPECT_EQ(r->language.CaseSensitive, row.caseSensitive);
    }
    // All texts empty: the 34-byte record.
    QByteArray empty;
    // An empty text and an integer 0 are both two zero bytes, so 17 fields make 34.
    for (int field = 1; field <= 17; ++field)
        empty += QByteArray(2, '\0');
    ASSERT_EQ(empty.size(), 34);
    const auto r = LanguageFile::read(empty);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->name.isEmpty());
    EXPECT_TRUE(r->language.Keywords.isEmpty());
}

TEST(LanguageFile, CountsAreUnsignedAndTextsKeepTheirBytes)
{
    // Read as a signed number, the count 40000 would be -25536.
    const QByteArray longWords(40000, 'w'); // a count above 32767
    QByteArray bytes = text("Long") + text(longWords);
    for (int field = 3; field <= 10; ++field)
        bytes += text({});
    bytes += integer(0);
    for (int field = 12; field <= 16; ++field)
        bytes += text({});
    bytes += integer(0);
    const auto r = LanguageFile::read(bytes);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->language.Keywords.size(), 40000);

    const auto ansi = LanguageFile::read(record("Caf\xE9"));
    ASSERT_TRUE(ansi);
    EXPECT_EQ(ansi->name, QString::fromUtf8("Caf\xC3\xA9")) << "Windows-1252 text";
}

TEST(LanguageFile, EveryCutShortRecordIsRefused)
{
    const QByteArray full = record("Cut");
    // The whole record is 71 bytes, so lengths 0 to 70 cover cuts inside a count, inside a text
    // and between two fields.
    for (qsizetype n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(LanguageFile::read(full.left(n)).has_value());
    }
    EXPECT_TRUE(LanguageFile::read(full).has_value());
}

TEST_F(LanguageFolder, EmptyOrMissingFolderAddsNothing)
{
    EXPECT_TRUE(load().isEmpty());
    EXPECT_EQ(LanguageFile::LoadLanguages(dir.filePath("missing")), 0);
    EXPECT_TRUE(EditorGlobals().LanguageNames().isEmpty());
}

TEST_F(LanguageFolder, FilesRegisterInListingOrderAndOnlyNamesEndingInLng)
{
    writeFile(dir.filePath("a.lng"), record("Alpha"));
    writeFile(dir.filePath("b.LNG"), record("Beta"));
    writeFile(dir.filePath("cxlng"), record("Gamma")); // no dot needed
    writeFile(dir.filePath("d.txt"), record("Delta"));
    writeFile(dir.filePath(".hidden.lng"), record("Hidden"));
    QDir(dir.path()).mkdir("folder.lng");
    EXPECT_EQ(load(), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_TRUE(EditorGlobals().FindLanguage("beta").has_value()) << "names match without regard to case";
    EXPECT_FALSE(EditorGlobals().FindLanguage("Delta").has_value());
    EXPECT_FALSE(EditorGlobals().FindLanguage("Hidden").has_value());
}

TEST_F(LanguageFolder, RefusedFilesAddNoItem)
{
    // These 20 bytes hold fields 1 to 4 (7 + 4 + 4 + 4 = 19) and half the count of field 5.
    writeFile(dir.filePath("1.lng"), record("Short").left(20));
    // A complete record, refused for its name alone.
    writeFile(dir.filePath("2.lng"), record("HTML"));
    // LanguageFile::read accepts an empty name; such a record is turned away only when a folder is
    // loaded.
    writeFile(dir.filePath("3.lng"), record(""));
    writeFile(dir.filePath("4.lng"), record("Fine"));
    EXPECT_EQ(load(), QStringList{"Fine"});
    EXPECT_EQ(EditorGlobals().LanguageNames(), QStringList{"Fine"});
}

TEST_F(LanguageFolder, ALaterFileOfTheSameNameReplacesTheLanguage)
{
    writeFile(dir.filePath("1.lng"), record("Same", 0));
    // The same name but for case, with field 11 set to 1 instead of 0 to show which file won.
    writeFile(dir.filePath("2.lng"), record("same", 1));
    load();
    const auto l = EditorGlobals().FindLanguage("SAME");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Style, 1);
    EXPECT_EQ(EditorGlobals().LanguageNames().size(), 1);
}
