/*
 * Runs the helpers of Module1 against tables of input and expected output: registry text, titles,
 * quotes, paths, addresses and extensions. The registry test works on a store in a temporary
 * folder, and the path test on a real one. The shortcut tests write a .url file, let Module1 open
 * it and read the calls a fake host recorded, so both the address and the order of the calls are
 * checked. A failing row is named by its trace.
 */
#include "shell/module1.h"

#include "platform/core/textfile.h"
#include "platform/widgets/windowplacement.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using platform::RegRoot;
using platform::RegType;

TEST(Module1, RegReadStringReadsOnlyTextValues)
{
    QTemporaryDir root;
    // The store keeps its data below this folder, so root is declared first and is removed only
    // after the store is gone.
    platform::RegistryStore store(root.path());
    const QString key = QStringLiteral("Software\\Velmora\\Test");
    store.setValue(RegRoot::CurrentUser, key, "Plain", {RegType::Sz, QByteArray("/home/a/Favorites")});
    store.setValue(RegRoot::CurrentUser, key, "Empty", {RegType::Sz, QByteArray()});
    // The length 7 is given because the bytes hold a zero after "/x"; without it the array would
    // end there and the row would not show that reading stops at the zero.
    store.setValue(RegRoot::CurrentUser, key, "Cut", {RegType::Sz, QByteArray("/x\0more", 7)});
    store.setValue(RegRoot::CurrentUser, key, "Expand", {RegType::ExpandSz, QByteArray("/home/%USER%")});
    // Four bytes with zeros among them, so the length is explicit here too. The type, not the
    // content, is what makes the reader answer with the fallback.
    store.setValue(RegRoot::CurrentUser, key, "Number", {RegType::Dword, QByteArray("\x01\0\0\0", 4)});
    store.setValue(RegRoot::CurrentUser, key, "Accent", {RegType::Sz, QStringLiteral("caf\u00E9").toUtf8()});

    struct Row {
        RegRoot root;
        const char* key;
        const char* name;
        const char* fallback;
        QString expected;
    };
    const char* subKey = "Software\\Velmora\\Test";
    // Keys and value names are found whatever their case. The fallback stands in for a missing
    // key, a missing name, the other root and a value of a type other than Sz; an ExpandSz value
    // is neither expanded nor returned raw.
    const Row rows[] = {
        {RegRoot::CurrentUser, subKey, "Plain", "dflt", "/home/a/Favorites"},
        {RegRoot::CurrentUser, "software\\VELMORA\\test", "plain", "dflt", "/home/a/Favorites"},
        {RegRoot::CurrentUser, subKey, "Empty", "dflt", ""},     // an existing empty value is no missing value
        {RegRoot::CurrentUser, subKey, "Cut", "dflt", "/x"},
        {RegRoot::CurrentUser, subKey, "Expand", "dflt", "dflt"},
        {RegRoot::CurrentUser, subKey, "Number", "dflt", "dflt"},
        {RegRoot::CurrentUser, subKey, "Accent", "dflt", QStringLiteral("caf\u00E9")},
        {RegRoot::CurrentUser, subKey, "Missing", "dflt", "dflt"},
        {RegRoot::CurrentUser, "Software\\Nothing", "Plain", "dflt", "dflt"},
        {RegRoot::LocalMachine, subKey, "Plain", "dflt", "dflt"},
        {RegRoot::CurrentUser, subKey, "Missing", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " / " + row.name);
        EXPECT_EQ(Module1::RegReadString(store, row.root, row.key, row.name, row.fallback), row.expected);
    }
    // Without a fallback argument the answer has no text. QString compares null and empty as
    // equal, so this does not tell the two apart.
    EXPECT_EQ(Module1::RegReadString(store, RegRoot::CurrentUser, key, "Missing"), QString());
    // The test stores nothing under this key, yet the answer is a folder below the store's root
    // and not the fallback "x".
    EXPECT_EQ(Module1::RegReadString(store, RegRoot::CurrentUser, platform::kShellFoldersKey, "Favorites", "x"),
              QDir(root.path()).filePath("Favorites"));
}

TEST(Module1, UrlToTitle)
{
    struct Row {
        QString text;
        QString expected;
    };
    const Row rows[] = {
        {"C:\\Web\\index.htm", "C Web index"},
        {"my%20page.html", "my 20page"},
        {"Shop: Offers, 50% off", "Shop Offers 50  off"},
        {"http://www.velmora.example/a=b", "  velmoraexample ab"},
        {"HTTP://WWW.X.HTML", "HTTP  WWWXHTML"}, // case-sensitive
        {"two\r\nlines", "twolines"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(Module1::UrlToTitle(row.text), row.expected);
    }
}

TEST(Module1, StripQuotes)
{
    struct Row {
        const char* text;
        const char* expected;
    };
    // Outer spaces go first, then one pair of quotes if the text both starts and ends with one.
    // Inner quotes stay, and a lone quote is not a pair, although it is first and last character
    // at once.
    const Row rows[] = {
        {"  \"/home/a/My Page.htm\"  ", "/home/a/My Page.htm"},
        {"\"/home/a/page.htm", "\"/home/a/page.htm"},
        {" /home/a/page.htm\" ", "/home/a/page.htm\""},
        {"\"a \"b\" c\"", "a \"b\" c"},
        {"\"\"", ""},
        {"\"", "\""},
        {"\t\"a\"\t", "\t\"a\"\t"}, // only spaces are blanks here
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Module1::StripQuotes(row.text), QString(row.expected));
    }
}

TEST(Module1, LongPathNameOfWhatDoesNotExistIsEmpty)
{
    QTemporaryDir dir;
    // An existing folder comes back in its plain form, without the "/./" at the end.
    EXPECT_EQ(Module1::LongPathName(dir.path() + "/./"), dir.path());
    EXPECT_EQ(Module1::LongPathName(dir.path() + "/nothing"), QString());
    // An address is looked up like a path; as nothing has that name on disk, the answer is empty.
    EXPECT_EQ(Module1::LongPathName("https://velmora.example/"), QString());
}

TEST(Module1, TextAfterLastSlash)
{
    struct Row {
        const char* text;
        const char* expected;
    };
    // A text without a slash comes back whole, one that ends in a slash gives nothing, and a
    // backslash does not separate.
    const Row rows[] = {
        {"a/b/c.zip", "c.zip"},
        {"http://velmora.example/files/setup.tar.gz", "setup.tar.gz"},
        {"C:\\files\\c.zip", "C:\\files\\c.zip"},
        {"a/b/", ""},
        {"c.zip", "c.zip"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Module1::TextAfterLastSlash(row.text), QString(row.expected));
    }
}

TEST(Module1, UrlToLocalPath)
{
    struct Row {
        const char* address;
        const char* expected;
    };
    // Escapes are decoded exactly once: "%2520" becomes "%20", not a blank. An encoded "%23" or
    // "%3F" is part of the file name, whereas a bare "#" leaves the whole address undecoded. The
    // scheme matches in either case, and schemes other than file pass through.
    const Row rows[] = {
        {"file:///home/a/My%20Pages/a.htm", "/home/a/My Pages/a.htm"},
        {"file:///home/a/b%2520c.htm", "/home/a/b%20c.htm"},
        {"FILE:///home/x%20y.htm", "/home/x y.htm"},
        {"file:///home/a/caf%C3%A9%20%2341%3F%25zz.htm", "/home/a/caf\u00e9 #41?%zz.htm"},
        // A page's part or query stays in the address, which is entered as it stands.
        {"file:///home/a/a.htm#part", "file:///home/a/a.htm#part"},
        {"res://lib.so/page.htm", "res://lib.so/page.htm"},
        {"/home/x/y", "/home/x/y"},
        {"http://velmora.example/a%20b", "http://velmora.example/a%20b"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        // The expected names are UTF-8 bytes, so "%C3%A9" has to come out as the single character
        // they spell.
        EXPECT_EQ(Module1::UrlToLocalPath(row.address), QString::fromUtf8(row.expected));
    }
}

TEST(Module1, ChangeExtension)
{
    struct Row {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // Only what follows the last dot of the last path part is replaced, and an empty extension
    // takes the dot away too. The extension is given without its dot: ".txt" yields two.
    const Row rows[] = {
        {"/a/page.htm", "txt", "/a/page.txt"},
        {"page.htm", "", "page"},
        {"notes", "url", "notes.url"},
        {"arch.tar.gz", "zip", "arch.tar.zip"},
        {"/a.b/page", "txt", "/a.b/page.txt"}, // a folder's dot is not an extension
        {"/a/page.htm", ".txt", "/a/page..txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " + " + row.extension);
        EXPECT_EQ(Module1::ChangeExtension(row.path, row.extension), QString(row.expected));
    }
}

TEST(Module1, MakeTopmostKeepsTheWindowWhereItIs)
{
    QWidget window;
    window.setGeometry(40, 50, 300, 200);
    window.show();
    // Read after show(), so that a move made while showing the window is not blamed on
    // MakeTopmost.
    const QRect before = window.geometry();
    Module1::MakeTopmost(&window);
    EXPECT_TRUE(platform::isTopmost(&window));
    // Changing a shown widget's flags through QWidget::setWindowFlags hides it, so staying visible
    // is checked along with the place.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    Module1::MakeTopmost(nullptr); // no window: nothing to do
}

namespace {

// Writes both kinds of call into one list, which keeps their order as well as their addresses.
class FakeHost : public Module1::ShortcutHost {
public:
    void setActiveAddressTip(const QString& address) override { calls.append("tip " + address); }
    void navigateActive(const QString& address) override { calls.append("go " + address); }
    QStringList calls;
};

class Module1Shortcut : public ::testing::Test {
protected:
    // Uses the same name each time, so every row replaces the file of the row before. The check is
    // an EXPECT because ASSERT macros cannot be used in a function that returns a value.
    QString write(const QByteArray& bytes)
    {
        const QString path = dir_.filePath("link.url");
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes));
        return path;
    }

    QTemporaryDir dir_;
    FakeHost host_;
};

} // namespace

TEST_F(Module1Shortcut, OpenInternetShortcutShowsTheAddressInTheActiveBrowser)
{
    struct Row {
        const char* name;
        QByteArray file;
        QString shown; // empty: nothing navigated
    };
    const Row rows[] = {
        {"suite shape", " [Default]\r\nBASEURL=http://velmora.example/a\r\n\r\n[InternetShortcut]\r\nURL=http://velmora.example/a\r\n",
         "velmora.example/a"},
        {"secure address keeps its scheme", "[InternetShortcut]\r\nURL=https://velmora.example/\r\n",
         "https://velmora.example/"},
        {"local file keeps its scheme", "[InternetShortcut]\r\nURL=file:///home/a/page.htm\r\n",
         "file:///home/a/page.htm"},
        {"comma kept", "[InternetShortcut]\r\nURL=http://velmora.example/a,b\r\n", "velmora.example/a,b"},
        {"URL= and http:// in the query kept",
         "[InternetShortcut]\r\nURL=http://velmora.example/go?URL=http://velmora.example/b\r\n",
         "velmora.example/go?URL=http://velmora.example/b"},
        {"host without scheme", "[InternetShortcut]\r\nURL=velmora.example\r\n", "velmora.example"},
        {"no address", "[InternetShortcut]\r\nIconIndex=1\r\n", QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One host serves all rows, so calls of the previous row would otherwise be counted here.
        host_.calls.clear();
        Module1::OpenInternetShortcut(write(row.file), host_);
        // The tip is set before the browser navigates, and both get the same shortened address.
        // Without an address the host is not called at all.
        const QStringList expected = row.shown.isEmpty() ? QStringList()
                                                         : QStringList{"tip " + row.shown, "go " + row.shown};
        EXPECT_EQ(host_.calls, expected);
    }
}

TEST_F(Module1Shortcut, AnUnreadableFileIsReportedInABox)
{
    // Has to exist before the call, since it collects the message boxes shown during its life.
    testenv::MessageRecorder boxes;
    QWidget parent;
    Module1::OpenInternetShortcut(dir_.filePath("missing.url"), host_, &parent);
    // Stops the test here if there is no box, because the next lines index the first one.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QString("Velmora"));
    EXPECT_TRUE(boxes.shown[0].text.contains("missing.url")) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(boxes.shown[0].buttons, platform::MsgButtons::Ok);
    EXPECT_TRUE(host_.calls.isEmpty());
}
