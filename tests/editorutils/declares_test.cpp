/*
 * Pins down the exact results of the Declares helpers: path splitting, title and colour
 * conversion, registry reads, list files and shortcut files. The pure string helpers run through
 * tables of input and expected output, with the input or the row's name traced so that a failure
 * shows its row. The list tests share a fixture holding a temporary folder and a combo box; they
 * save, compare the raw bytes on disk, and load again. Several of them pass the folder's own path
 * as the file name to make reading or writing fail.
 */
#include "editorutils/declares.h"

#include "platform/core/colortext.h"
#include "platform/core/textfile.h"
#include "platform/widgets/windowplacement.h"
#include "tests/support/testenv.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QStringList itemsOf(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    return items;
}

// A file that cannot be opened gives the marker text instead of an empty array, so a test
// expecting an empty file fails when the file is missing.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(Declares, FileNameFolderAndSeparator)
{
    struct Row {
        const char* path;
        const char* fileName;
        const char* folder;
        const char* withSeparator;
    };
    // The split is at the last forward slash and the folder keeps that slash, so folder plus file
    // name gives back the path in every row. AddBackslash appends a forward slash unless one
    // already ends the path: "/web/" stays as it is, while an empty path becomes "/".
    const Row rows[] = {
        {"/web/page.htm", "page.htm", "/web/", "/web/page.htm/"},
        {"/web/", "", "/web/", "/web/"},
        {"page.htm", "page.htm", "", "page.htm/"},
        {"C:\\web\\page.htm", "C:\\web\\page.htm", "", "C:\\web\\page.htm/"}, // a backslash is a character
        {"/", "", "/", "/"},
        {"", "", "", "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(Declares::FileNameOf(row.path), QString(row.fileName));
        EXPECT_EQ(Declares::FolderOf(row.path), QString(row.folder));
        EXPECT_EQ(Declares::AddBackslash(row.path), QString(row.withSeparator));
    }
}

TEST(Declares, ChangeExtension)
{
    struct Row {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // Only the part after the last dot is replaced, and a name without a dot gains one. An empty
    // extension takes the dot away too, so "a.b.c" becomes "a.b" and not "a.b.".
    const Row rows[] = {
        {"/web/page.htm", "html", "/web/page.html"},
        {"readme", "txt", "readme.txt"},
        {"/my.site/index", "htm", "/my.site/index.htm"}, // the folder's dot is not the extension
        {"a.b.c", "", "a.b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(Declares::ChangeExtension(row.path, row.extension), QString(row.expected));
    }
}

TEST(Declares, StripQuotesAndLongPathName)
{
    // Outer spaces go first, then one pair of enclosing quotes. A lone quote cannot serve as both
    // ends of a pair, so it stays, and an unmatched opening quote stays although the spaces around
    // it are trimmed.
    EXPECT_EQ(Declares::StripQuotes(" \"/home/a/b c.htm\" "), QString("/home/a/b c.htm"));
    EXPECT_EQ(Declares::StripQuotes("\""), QString("\""));
    EXPECT_EQ(Declares::StripQuotes("\"\""), QString());
    EXPECT_EQ(Declares::StripQuotes("  \"open only "), QString("\"open only"));

    QTemporaryDir dir;
    // The path must exist to get an answer: the temporary folder comes back without its extra
    // slashes, a missing file gives an empty string.
    EXPECT_EQ(Declares::LongPathName(dir.path() + "//"), dir.path());
    EXPECT_EQ(Declares::LongPathName(dir.path() + "/missing.htm"), QString());
}

TEST(Declares, UrlToTitle)
{
    struct Row {
        const char* text;
        const char* expected;
    };
    // Colon, dot, percent sign and backslash each turn into a space; comma, slash and equals sign
    // vanish. In the address row "http" and "www" vanish as well, so the two leading spaces come
    // from the colon and the first dot, and "/a=b" shrinks to "ab". The removal is case-sensitive,
    // as "HTTP Guide" shows.
    const Row rows[] = {
        {"My Page: Step 1.5, 100% done", "My Page  Step 1 5 100  done"},
        {"HTTP Guide", "HTTP Guide"},
        {"http://www.velmora.example/a=b", "  velmora exampleab"},
        {"C:\\Web\\index.htm", "C  Web index htm"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Declares::UrlToTitle(row.text), QString(row.expected));
    }
}

TEST(Declares, ColourConversions)
{
    // Red sits in the lowest byte of a colour number, so 255 is pure red.
    EXPECT_EQ(Declares::ColorToHtml(255), QString("#FF0000"));
    EXPECT_EQ(Declares::ColorToHtml(-1), QString("#FFFFFF"));
    // The same digits give different numbers: HexToLong reads them as one hexadecimal value,
    // HtmlToColor takes pairs from red upwards, so "12" lands in the low byte and "34" above it.
    EXPECT_EQ(Declares::HexToLong("1234"), 0x1234);
    EXPECT_EQ(Declares::HtmlToColor("1234"), 0x3412);
    // Colour names are not looked up: 3328 is 0x0D00, the "d" of the second pair read as a green
    // of 13.
    EXPECT_EQ(Declares::HtmlToColor("red"), 3328);
    EXPECT_EQ(Declares::HtmlToColor("#FFFFFFFF"), -2147483633);
    EXPECT_EQ(Declares::HtmlToColor("#FFFFFFFF"), platform::ColorText::kButtonFace);
}

TEST(Declares, RegReadStringAndMakeTopmost)
{
    QTemporaryDir root;
    platform::RegistryStore store(root.path());
    const QString key = "Software\\Velmora";
    // The explicit length of 4 keeps the zero byte and the "y" in the stored data; the read must
    // stop at that zero and return "/x".
    store.setValue(platform::RegRoot::CurrentUser, key, "Text", {platform::RegType::Sz, QByteArray("/x\0y", 4)});
    store.setValue(platform::RegRoot::CurrentUser, key, "Expand", {platform::RegType::ExpandSz, QByteArray("/x")});
    EXPECT_EQ(Declares::RegReadString(store, platform::RegRoot::CurrentUser, key, "Text", "d"), QString("/x"));
    // A value of type ExpandSz is not taken as a string here, so the caller's default comes back
    // although data is stored.
    EXPECT_EQ(Declares::RegReadString(store, platform::RegRoot::CurrentUser, key, "Expand", "d"), QString("d"));

    QWidget window;
    Declares::MakeTopmost(&window);
    EXPECT_TRUE(platform::isTopmost(&window));
}

namespace {

// Each test gets a new fixture, so files and items never carry over from one to another. The combo
// box is a widget, so the application object must exist before the fixture is built.
class DeclaresLists : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    QComboBox combo_;
};

} // namespace

TEST_F(DeclaresLists, SaveWritesTheFirstTwentyOneItemsOfThreeCharactersOrMore)
{
    // Thirty items test both limits at once: the cut falls after index 20 by position in the list,
    // counting the short items that are skipped. So 21 positions less 5 short ones leave 16 lines,
    // not 21.
    QStringList expected;
    for (int i = 0; i < 30; ++i) {
        const QString item = i % 5 == 0 ? QString::number(i) : QStringLiteral("item %1, with comma").arg(i);
        combo_.addItem(item);
        if (i <= 20 && item.size() >= 3)
            expected.append(item);
    }
    ASSERT_EQ(expected.size(), 16); // items 0, 5, 10, 15 and 20 are too short
    Declares::SaveComboToFile(&combo_, path("TagCombo.tmp"));
    EXPECT_EQ(bytesOf(path("TagCombo.tmp")), (expected.join("\r\n") + "\r\n").toUtf8());
    // Saving also empties the list, so the items compared after the load can only come from the
    // file.
    EXPECT_EQ(combo_.count(), 0);

    Declares::LoadComboFromFile(&combo_, path("TagCombo.tmp"));
    EXPECT_EQ(itemsOf(combo_), expected);
}

TEST_F(DeclaresLists, SaveOfAnEmptyListWritesAnEmptyFile)
{
    // Old content is put there first, to show that saving an empty list truncates the file instead
    // of leaving it alone.
    ASSERT_TRUE(platform::TextFile::write(platform::FileWriter::UsersName(path("TagCombo.tmp")), "old\r\n"));
    Declares::SaveComboToFile(&combo_, path("TagCombo.tmp"));
    EXPECT_EQ(bytesOf(path("TagCombo.tmp")), QByteArray());
}

TEST_F(DeclaresLists, SourceEditorRulesWriteShortItemsAndKeepTheListOnFailure)
{
    combo_.addItems({"a", "", "<b>"});
    Declares::SaveComboToFile(&combo_, path("list.tmp"), Declares::ListRules::SourceEditor);
    // One character is enough under these rules, but the empty item is still left out.
    EXPECT_EQ(bytesOf(path("list.tmp")), QByteArray("a\r\n<b>\r\n"));
    EXPECT_EQ(combo_.count(), 0);

    combo_.addItems({"kept", "too"});
    Declares::SaveComboToFile(&combo_, dir_.path(), Declares::ListRules::SourceEditor); // a folder: cannot write
    EXPECT_EQ(itemsOf(combo_), QStringList({"kept", "too"}));

    Declares::SaveComboToFile(&combo_, dir_.path()); // the editor's rules empty it all the same
    EXPECT_EQ(combo_.count(), 0);
}

TEST_F(DeclaresLists, LoadAddsEachLineWhole)
{
    // Both line endings occur, and the last line has none. Blank lines, leading spaces, commas and
    // quotes must survive, and loading appends after the items already in the list.
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path("list.tmp")), "a, b\r\n\"quoted\", tail\r\n\r\n  indented\nlast"));
    combo_.addItem("before");
    Declares::LoadComboFromFile(&combo_, path("list.tmp"));
    EXPECT_EQ(itemsOf(combo_), QStringList({"before", "a, b", "\"quoted\", tail", "", "  indented", "last"}));
}

TEST_F(DeclaresLists, AMissingListIsEmptyAndAnUnreadableOneIsReported)
{
    Declares::LoadComboFromFile(&combo_, path("missing.tmp")); // no box expected
    EXPECT_EQ(combo_.count(), 0);

    combo_.addItem("stays");
    {
        testenv::MessageRecorder boxes;
        Declares::LoadComboFromFile(&combo_, dir_.path(), Declares::ListRules::HtmlEditor, "Quarn Web Edit");
        Declares::LoadComboFromFile(&combo_, dir_.path());
        // Stops the test here if the count differs, since the checks below index both boxes. The
        // first load passed a title; the second did not and falls back to the application's name.
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown[0].title, QString("Quarn Web Edit"));
        EXPECT_FALSE(boxes.shown[0].text.isEmpty());
        EXPECT_EQ(boxes.shown[0].buttons, platform::MsgButtons::Ok);
        EXPECT_EQ(boxes.shown[1].title, QCoreApplication::applicationName());
    }
    Declares::LoadComboFromFile(&combo_, dir_.path(), Declares::ListRules::SourceEditor); // silent
    EXPECT_EQ(itemsOf(combo_), QStringList({"stays"}));
}

TEST_F(DeclaresLists, ReadUrlFromShortcutGivesTheAddressAsItStands)
{
    struct Row {
        const char* name;
        QByteArray file;
        const char* address;
    };
    // The first row has a BASEURL= line in another section ahead of the URL= line. In the third,
    // the second "URL=" belongs to the address, so only the leading key may be cut off.
    const Row rows[] = {
        {"suite shape", " [Default]\r\nBASEURL=http://velmora.example/\r\n\r\n[InternetShortcut]\r\nURL=http://velmora.example/\r\n",
         "http://velmora.example/"},
        {"comma kept", "[InternetShortcut]\r\nURL=http://velmora.example/a,b\r\n", "http://velmora.example/a,b"},
        {"URL= kept", "[InternetShortcut]\r\nURL=http://velmora.example/?URL=x\r\n", "http://velmora.example/?URL=x"},
        {"no address", "[InternetShortcut]\r\nIconIndex=0\r\n", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path("link.url")), row.file));
        EXPECT_EQ(Declares::ReadUrlFromShortcut(path("link.url")), QString(row.address));
    }

    testenv::MessageRecorder boxes;
    // Unlike a missing list, a missing shortcut is reported: the result is empty and one box names
    // the file under the title passed in.
    EXPECT_EQ(Declares::ReadUrlFromShortcut(path("missing.url"), "Quarn Web Edit"), QString());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QString("Quarn Web Edit"));
    EXPECT_TRUE(boxes.shown[0].text.contains("missing.url")) << boxes.shown[0].text.toStdString();
}
