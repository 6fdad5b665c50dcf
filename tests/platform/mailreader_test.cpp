// The desktop mail program lookup: plain functions against files in a
// temporary folder.
#include "platform/core/mailreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The files are given in order of precedence, and a later one counts only when those before it
// name no handler for the type.
TEST(MailReader, TheFirstDefaultHandlerNamesTheMailProgram)
{
    const QString type = QStringLiteral("x-scheme-handler/mailto");
    // In the row on other groups, the first file has the mailto key only under Added Associations,
    // so the search goes on to the second. There the blanks around the key and value are ignored
    // and the empty item before the first ";" is passed over, which leaves mail.desktop.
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
        EXPECT_EQ(platform::MailReader::defaultHandler(row.files, type), row.expected);
    }
}

TEST(MailReader, TheDesktopEntryGivesTheCommandWithoutFieldCodes)
{
    // Traced for the quoted program: the quotes keep /opt/my mail/run in one piece, %U is dropped
    // without leaving an empty argument, and %% becomes a single percent sign, giving --rate=50%.
    // An entry whose command is only %u has no program left after that, which is an error.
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
        const platform::MailReader::Command command = platform::MailReader::commandOf(row.entry);
        // Rows with an error expect an empty program and no arguments, so a caller never gets half
        // a command, such as mutt without its terminal.
        EXPECT_EQ(command.program, row.program);
        EXPECT_EQ(command.arguments, row.arguments);
        // Only the presence of a message is compared, not its wording.
        EXPECT_EQ(!command.error.isEmpty(), row.error);
    }
}

// Builds the session's setup step by step and repeats the same lookup after each step: no default
// handler, a handler whose entry is missing, then a complete entry. The lookup must therefore read
// the folders and files anew on each call; a remembered first answer would fail the later checks.
TEST(MailReader, TheSessionsMimeappsAndApplicationsFoldersAreUsed)
{
    QTemporaryDir config, data;
    // The environment is shared by the whole test process, so the old values are kept here and put
    // back in the last lines of the test.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    EXPECT_FALSE(platform::MailReader::desktopMailProgram().error.isEmpty()) << "nothing set";

    QFile list(QDir(config.path()).filePath(QStringLiteral("mimeapps.list")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nx-scheme-handler/mailto=velmora-test-mail.desktop\n");
    // QFile buffers what is written; closing it puts the text on disk before the lookup opens the
    // file by its path.
    list.close();
    EXPECT_TRUE(platform::MailReader::desktopMailProgram().program.isEmpty()) << "the entry is not installed";

    // Entries are looked up in the applications folder below XDG_DATA_HOME, under the same file
    // name that mimeapps.list gives.
    QDir(data.path()).mkpath(QStringLiteral("applications"));
    QFile entry(QDir(data.path()).filePath(QStringLiteral("applications/velmora-test-mail.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/test-mailer -mail %u\n");
    entry.close();
    const platform::MailReader::Command command = platform::MailReader::desktopMailProgram();
    EXPECT_EQ(command.program, QStringLiteral("/usr/bin/test-mailer"));
    EXPECT_EQ(command.arguments, QStringList{QStringLiteral("-mail")});
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
}

} // namespace
