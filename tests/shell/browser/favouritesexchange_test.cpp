// The favourites export and import: plain functions against files in a
// temporary folder.
#include "shell/browser/favouritesexchange.h"
#include "platform/core/internetshortcut.h"
#include "shell/browser/pagereports.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace FE = shell::FavouritesExchange;

// The folders above the file are made first, so a name such as Work/Tools/Wiki.URL can be written
// straight away. A failed ASSERT_TRUE returns from this helper alone; the test that called it runs
// on.
void writeShortcut(const QString& path, const QString& address)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(platform::InternetShortcut::bytes(address));
}

// A file that cannot be opened reads as empty instead of failing, so the comparisons below go
// together with the check on how many favourites were written.
QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FavouritesExchange, ExportThenImportGivesTheSameShortcutFiles)
{
    QTemporaryDir from, to;
    writeShortcut(from.filePath(QStringLiteral("News.url")), QStringLiteral("http://news.example/?a=1&b=2"));
    // The suffix is in capitals here, so reading the folder has to match it whatever its case.
    writeShortcut(from.filePath(QStringLiteral("Work/Tools/Wiki.URL")), QStringLiteral("https://wiki.example/"));
    writeShortcut(from.filePath(QStringLiteral("Work/Mail.url")), QStringLiteral("mailto:bob@x.org"));
    // Quotes, angle brackets and an ampersand, in both name and address, have to survive being
    // escaped into HTML and read back.
    writeShortcut(from.filePath(QStringLiteral("Quotes \"<b>\" & more.url")), QStringLiteral("ftp://f.example/\"x\""));
    QFile notes(from.filePath(QStringLiteral("readme.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    const QList<FE::Favourite> read = FE::readFolder(from.path());
    // Five files are in the folder, but readme.txt is no shortcut. The order counts too: Work's
    // own Mail is at index 2, before Wiki from its subfolder Tools at index 3.
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read.at(2), (FE::Favourite{{QStringLiteral("Work")}, QStringLiteral("Mail"), QStringLiteral("mailto:bob@x.org")}));
    EXPECT_EQ(read.at(3).folders, (QStringList{QStringLiteral("Work"), QStringLiteral("Tools")}));

    const QString file = FE::bookmarkFile(read);
    EXPECT_TRUE(file.startsWith(QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n")));
    EXPECT_TRUE(file.contains(QStringLiteral("HREF=\"http://news.example/?a=1&amp;b=2\"")));
    EXPECT_TRUE(file.contains(QStringLiteral(">Quotes &quot;&lt;b&gt;&quot; &amp; more</A>")));
    EXPECT_FALSE(file.contains(QStringLiteral("<b>")));
    // The parser tells a favourite's folders from the nesting of these lists, so each one opened
    // has to be closed.
    EXPECT_EQ(file.count(QStringLiteral("<DL>")), file.count(QStringLiteral("</DL>")));

    // Whole lists are compared, so titles, addresses, folder paths and order must all come back.
    EXPECT_EQ(FE::parseBookmarkFile(file), read);
    const FE::ImportResult imported = FE::importInto(to.path(), FE::parseBookmarkFile(file));
    EXPECT_EQ(imported.written, 4);
    EXPECT_TRUE(imported.error.isEmpty());
    for (const QString& name : {QStringLiteral("News.url"), QStringLiteral("Work/Mail.url")})
        EXPECT_EQ(bytes(to.filePath(name)), bytes(from.filePath(name))) << name.toStdString();
    // Checked apart from the loop because the name changes: a title carries no suffix, and the
    // import writes its own in small letters, so Wiki.URL comes back as Wiki.url.
    EXPECT_EQ(bytes(to.filePath(QStringLiteral("Work/Tools/Wiki.url"))),
              bytes(from.filePath(QStringLiteral("Work/Tools/Wiki.URL"))));

    const FE::ImportResult again = FE::importInto(to.path(), FE::parseBookmarkFile(file));
    EXPECT_EQ(again.written, 0) << "favourites already there are not written twice";
    EXPECT_EQ(again.skipped, 4);
}

TEST(FavouritesExchange, ABrowsersBookmarkFileImportsWithoutLeavingTheFolderOrOverwriting)
{
    // Six links: one at the top, three in a folder whose name climbs out of its place, then two
    // with the same title. The data address has a leading blank and capitals, so refusing it
    // cannot rest on an exact match of the scheme.
    const QString file = QStringLiteral(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>\n<DL><p>\n"
        "  <DT><A HREF=\"https://a.example/\" ADD_DATE=\"1\" ICON=\"data:x\">Caf&eacute; &#x1F600; &amp; co &bogus;</A>\n"
        "  <DT><H3 ADD_DATE=\"2\" PERSONAL_TOOLBAR_FOLDER=\"true\">../../escape</H3>\n"
        "  <DL><p>\n"
        "    <DT><A HREF='https://b.example/'>B/../../x</A>\n"
        "    <DT><A HREF=\"javascript:alert(1)\">Bookmarklet</A>\n"
        "    <DT><A HREF=\" DATA:text/html,x\">Data</A>\n"
        "  </DL><p>\n"
        "  <DT><A HREF=\"https://c.example/\">Same</A>\n"
        "  <DT><A HREF=\"https://d.example/\">Same</A>\n"
        "</DL><p>\n");
    const QList<FE::Favourite> parsed = FE::parseBookmarkFile(file);
    // Parsing keeps the script and data links and the folder name as written; refusing or changing
    // them is left to importInto.
    ASSERT_EQ(parsed.size(), 6);
    EXPECT_EQ(parsed.at(0).title, QString::fromUtf8("Caf\u00e9 \xF0\x9F\x98\x80 & co &bogus;"))
        << "every named reference HTML gives is decoded; an unknown one stays as written";
    EXPECT_EQ(parsed.at(1).folders, QStringList{QStringLiteral("../../escape")});
    EXPECT_EQ(parsed.at(1).address, QStringLiteral("https://b.example/"));
    EXPECT_TRUE(parsed.at(4).folders.isEmpty()) << "the folder's list has ended";

    QTemporaryDir outer;
    // The target lies one level below the temporary folder, so anything written beside it shows up
    // in the listing of the outer folder.
    const QString folder = QDir(outer.path()).filePath(QStringLiteral("Favorites"));
    QDir().mkpath(folder);
    const FE::ImportResult result = FE::importInto(folder, parsed);
    // The links to a, b, c and d are written; the javascript and data ones make up the two
    // skipped.
    EXPECT_EQ(result.written, 4);
    EXPECT_EQ(result.skipped, 2) << "script and data addresses are not imported";
    EXPECT_EQ(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Favorites")});
    QStringList written;
    QDirIterator it(folder, {QStringLiteral("*.url")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        written.append(QDir(folder).relativeFilePath(it.next()));
    written.sort();
    for (const QString& name : written) {
        EXPECT_FALSE(name.contains(QStringLiteral(".."))) << name.toStdString();
        // Canonical paths have links and dot steps resolved, so this compares where the file
        // really is, not how its path is spelt.
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(name)).canonicalFilePath().startsWith(QFileInfo(folder).canonicalFilePath()));
    }
    EXPECT_TRUE(written.contains(QStringLiteral("Same.url")));
    EXPECT_TRUE(written.contains(QStringLiteral("Same (2).url"))) << "a second favourite of the same name keeps the first";
    // The list's order decides who gets the plain name: c comes first and keeps Same.url, d takes
    // the number.
    EXPECT_TRUE(bytes(QDir(folder).filePath(QStringLiteral("Same.url"))).contains("URL=https://c.example/\r\n"));
    EXPECT_TRUE(bytes(QDir(folder).filePath(QStringLiteral("Same (2).url"))).contains("URL=https://d.example/\r\n"));

    // For d, Same.url holds another address, so the search has to go on to Same (2).url to find
    // it; stopping at the first name would add Same (3).url with each import.
    const FE::ImportResult again = FE::importInto(folder, parsed);
    EXPECT_EQ(again.written, 0) << "a favourite under a numbered name is found there too";
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Same (3).url"))));
}

} // namespace
