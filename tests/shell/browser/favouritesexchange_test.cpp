// The favourites export and import, and the desktop mail program lookup: plain
// functions against files in a temporary folder.
#include "shell/browser/favouritesexchange.h"
#include "shell/browser/mailreader.h"
#include "shell/browser/pagereports.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace FE = shell::FavouritesExchange;

void writeShortcut(const QString& path, const QString& address)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(shell::PageReports::shortcutBytes(address));
}

QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FavouritesExchange, ExportThenImportGivesTheSameShortcutFiles)
{
    QTemporaryDir from, to;
    writeShortcut(from.filePath(QStringLiteral("News.url")), QStringLiteral("http://news.example/?a=1&b=2"));
    writeShortcut(from.filePath(QStringLiteral("Work/Tools/Wiki.URL")), QStringLiteral("https://wiki.example/"));
    writeShortcut(from.filePath(QStringLiteral("Work/Mail.url")), QStringLiteral("mailto:bob@x.org"));
    writeShortcut(from.filePath(QStringLiteral("Quotes \"<b>\" & more.url")), QStringLiteral("ftp://f.example/\"x\""));
    QFile notes(from.filePath(QStringLiteral("readme.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    const QList<FE::Favourite> read = FE::readFolder(from.path());
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read.at(2), (FE::Favourite{{QStringLiteral("Work")}, QStringLiteral("Mail"), QStringLiteral("mailto:bob@x.org")}));
    EXPECT_EQ(read.at(3).folders, (QStringList{QStringLiteral("Work"), QStringLiteral("Tools")}));

    const QString file = FE::bookmarkFile(read);
    EXPECT_TRUE(file.startsWith(QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n")));
    EXPECT_TRUE(file.contains(QStringLiteral("HREF=\"http://news.example/?a=1&amp;b=2\"")));
    EXPECT_TRUE(file.contains(QStringLiteral(">Quotes &quot;&lt;b&gt;&quot; &amp; more</A>")));
    EXPECT_FALSE(file.contains(QStringLiteral("<b>")));
    EXPECT_EQ(file.count(QStringLiteral("<DL>")), file.count(QStringLiteral("</DL>")));

    EXPECT_EQ(FE::parseBookmarkFile(file), read);
    const FE::ImportResult imported = FE::importInto(to.path(), FE::parseBookmarkFile(file));
    EXPECT_EQ(imported.written, 4);
    EXPECT_TRUE(imported.error.isEmpty());
    for (const QString& name : {QStringLiteral("News.url"), QStringLiteral("Work/Mail.url")})
        EXPECT_EQ(bytes(to.filePath(name)), bytes(from.filePath(name))) << name.toStdString();
    EXPECT_EQ(bytes(to.filePath(QStringLiteral("Work/Tools/Wiki.url"))),
              bytes(from.filePath(QStringLiteral("Work/Tools/Wiki.URL"))));

    const FE::ImportResult again = FE::importInto(to.path(), FE::parseBookmarkFile(file));
    EXPECT_EQ(again.written, 0) << "favourites already there are not written twice";
    EXPECT_EQ(again.skipped, 4);
}

TEST(FavouritesExchange, ABrowsersBookmarkFileImportsWithoutLeavingTheFolderOrOverwriting)
{
    const QString file = QStringLiteral(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>\n<DL><p>\n"
        "  <DT><A HREF=\"https://a.example/\" ADD_DATE=\"1\" ICON=\"data:x\">Caf&eacute; &#x1F600; &amp; co</A>\n"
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
    ASSERT_EQ(parsed.size(), 6);
    EXPECT_EQ(parsed.at(0).title, QStringLiteral("Caf&eacute; ") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(" & co"))
        << "unknown named references stay as written";
    EXPECT_EQ(parsed.at(1).folders, QStringList{QStringLiteral("../../escape")});
    EXPECT_EQ(parsed.at(1).address, QStringLiteral("https://b.example/"));
    EXPECT_TRUE(parsed.at(4).folders.isEmpty()) << "the folder's list has ended";

    QTemporaryDir outer;
    const QString folder = QDir(outer.path()).filePath(QStringLiteral("Favorites"));
    QDir().mkpath(folder);
    const FE::ImportResult result = FE::importInto(folder, parsed);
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
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(name)).canonicalFilePath().startsWith(QFileInfo(folder).canonicalFilePath()));
    }
    EXPECT_TRUE(written.contains(QStringLiteral("Same.url")));
    EXPECT_TRUE(written.contains(QStringLiteral("Same (2).url"))) << "a second favourite of the same name keeps the first";
    EXPECT_TRUE(bytes(QDir(folder).filePath(QStringLiteral("Same.url"))).contains("URL=https://c.example/\r\n"));
    EXPECT_TRUE(bytes(QDir(folder).filePath(QStringLiteral("Same (2).url"))).contains("URL=https://d.example/\r\n"));
}

TEST(MailReader, TheFirstDefaultHandlerNamesTheMailProgram)
{
    const QString type = QStringLiteral("x-scheme-handler/mailto");
    const struct {
        const char* name;
        QStringList files;
        QString expected;
    } rows[] = {
        {"none", {}, QString()},
        {"first file wins",
         {QStringLiteral("[Default Applications]\nx-scheme-handler/mailto=evo.desktop;\n"),
          QStringLiteral("[Default Applications]\nx-scheme-handler/mailto=tb.desktop\n")},
         QStringLiteral("evo.desktop")},
        {"other groups do not count",
         {QStringLiteral("[Added Associations]\nx-scheme-handler/mailto=a.desktop\n[Default Applications]\ntext/html=b.desktop\n"),
          QStringLiteral("[Default Applications]\n x-scheme-handler/mailto = ;mail.desktop;other.desktop\n")},
         QStringLiteral("mail.desktop")},
        {"comments are skipped",
         {QStringLiteral("[Default Applications]\n#x-scheme-handler/mailto=old.desktop\n")},
         QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shell::MailReader::defaultHandler(row.files, type), row.expected);
    }
}

TEST(MailReader, TheDesktopEntryGivesTheCommandWithoutFieldCodes)
{
    const struct {
        const char* name;
        QString entry;
        QString program;
        QStringList arguments;
        bool error;
    } rows[] = {
        {"address code dropped", QStringLiteral("[Desktop Entry]\nExec=/usr/bin/mailer %u\n"),
         QStringLiteral("/usr/bin/mailer"), {}, false},
        {"quoted program and kept options",
         QStringLiteral("[Desktop Entry]\nName=M\nExec=\"/opt/my mail/run\" --profile main %U --rate=50%%\n"),
         QStringLiteral("/opt/my mail/run"), {QStringLiteral("--profile"), QStringLiteral("main"), QStringLiteral("--rate=50%")}, false},
        {"only the entry's own group counts",
         QStringLiteral("[Desktop Action Compose]\nExec=mailer --compose\n[Desktop Entry]\nExec=mailer -mail %u\n"),
         QStringLiteral("mailer"), {QStringLiteral("-mail")}, false},
        {"terminal programs are not started", QStringLiteral("[Desktop Entry]\nExec=mutt %u\nTerminal=true\n"),
         QString(), {}, true},
        {"no command", QStringLiteral("[Desktop Entry]\nName=Nothing\n"), QString(), {}, true},
        {"only a field code", QStringLiteral("[Desktop Entry]\nExec=%u\n"), QString(), {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const shell::MailReader::Command command = shell::MailReader::commandOf(row.entry);
        EXPECT_EQ(command.program, row.program);
        EXPECT_EQ(command.arguments, row.arguments);
        EXPECT_EQ(!command.error.isEmpty(), row.error);
    }
}

TEST(MailReader, TheSessionsMimeappsAndApplicationsFoldersAreUsed)
{
    QTemporaryDir config, data;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    EXPECT_FALSE(shell::MailReader::desktopMailProgram().error.isEmpty()) << "nothing set";

    QFile list(QDir(config.path()).filePath(QStringLiteral("mimeapps.list")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nx-scheme-handler/mailto=velmora-test-mail.desktop\n");
    list.close();
    EXPECT_TRUE(shell::MailReader::desktopMailProgram().program.isEmpty()) << "the entry is not installed";

    QDir(data.path()).mkpath(QStringLiteral("applications"));
    QFile entry(QDir(data.path()).filePath(QStringLiteral("applications/velmora-test-mail.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/test-mailer -mail %u\n");
    entry.close();
    const shell::MailReader::Command command = shell::MailReader::desktopMailProgram();
    EXPECT_EQ(command.program, QStringLiteral("/usr/bin/test-mailer"));
    EXPECT_EQ(command.arguments, QStringList{QStringLiteral("-mail")});
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
}

} // namespace
