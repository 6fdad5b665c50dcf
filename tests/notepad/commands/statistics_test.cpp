/*
 * Checks the word count on its own, then the message text built from the counts, and finally the
 * menu commands that show this message for the document in the fake host. The fixture fixes the
 * locale and uses a bus address without a listener, so results do not depend on the machine.
 * Message boxes are caught by a recorder and compared word for word.
 */
#include "notepad/commands/notepadcommands.h"
#include "notepad/commands/statistics.h"

#include "tests/notepad/commands/fakehost.h"
#include "tests/support/testenv.h"

#include <QDBusConnection>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace scrivane;

// Spaces separate words here, but tabs and line breaks do not. That is why "one\r\ntwo" counts as
// one word and "one \r\n two" as two.
TEST(TextStatistics, Words)
{
    struct Row {
        const char* text;
        qint64 words;
    } rows[] = {
        {"", 0},
        {"one", 1},
        {"one two", 2},
        {"one\r\ntwo", 1},     // only a line break between them
        {"one \r\n two", 2},   // blanks around the break
        {"one\ttwo", 1},
        {"  one   two  ", 2},
        {"one \r\n", 1},       // a lone line end is no word
        {"one \r two", 2},     // nor a lone CR
        {"\r\n", 0},           // a line end alone is no word
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TextStatistics::countWords(QString::fromLatin1(row.text)), row.words);
    }
}

TEST(TextStatistics, MessageGroupsThousandsTheLocaleWay)
{
    TextStatistics s;
    s.words = 1234;
    s.characters = 1234567;
    s.lines = 1;
    // Follows the given locale and not the system's: 1234 is grouped with a comma here and with a
    // point in the German case. An empty path is replaced by the line about an unsaved file.
    EXPECT_EQ(s.message("/home/a.txt", QLocale("en_US")),
              "/home/a.txt\r\nWords :1,234\r\nCharacters :1,234,567\r\nLines :1");
    EXPECT_EQ(s.message("", QLocale("de_DE")),
              "File not yet saved.\r\nWords :1.234\r\nCharacters :1.234.567\r\nLines :1");
    // The C locale leaves groups out by default; the box groups anyway.
    EXPECT_EQ(s.message("", QLocale::c()), "File not yet saved.\r\nWords :1,234\r\nCharacters :1,234,567\r\nLines :1");
}

// The commands object works on the host, so host is declared first and is destroyed last.
struct CommandsFixture : ::testing::Test {
    FakeHost host;
    std::unique_ptr<NotepadCommands> commands;
    void SetUp() override
    {
        commands = std::make_unique<NotepadCommands>(host);
        commands->locale = QLocale("en_US");
        // A bus nobody listens on: no file manager answers.
        commands->propertiesBus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("scrivane-test-nobus"));
    }
};

TEST_F(CommandsFixture, StatisticsOfANewDocument)
{
    testenv::MessageRecorder boxes;
    commands->mnuFormatStats_Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    // The trailing space belongs to the expected title; the find dialog's message box has the
    // title without it.
    EXPECT_EQ(boxes.shown.first().title, "Quarn Pad ");
    EXPECT_EQ(boxes.shown.first().icon, platform::MsgIcon::Information);
    // An empty text has no words or characters but still counts as one line.
    EXPECT_EQ(boxes.shown.first().text, "File not yet saved.\r\nWords :0\r\nCharacters :0\r\nLines :1");
}

TEST_F(CommandsFixture, StatisticsCountLineEndsAsTwoCharacters)
{
    // Each "word " has 5 characters, so 300 of them make 1500; the line end adds 2 and "end" 3,
    // giving 1,505. The blank before the line end separates the last "word" from "end", hence 301
    // words.
    host.editor()->setText(QString("word ").repeated(300) + "\r\nend");
    host.editor()->setTag("/tmp/notes.txt");
    testenv::MessageRecorder boxes;
    commands->mnuFormatStats_Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    const QStringList lines = boxes.shown.first().text.split("\r\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "/tmp/notes.txt");
    EXPECT_EQ(lines[1], "Words :301");
    EXPECT_EQ(lines[2], "Characters :1,505");
    EXPECT_TRUE(lines[3].startsWith("Lines :"));
    // Skips the 7 characters of "Lines :" and checks only a lower bound, the two lines that the
    // break itself makes.
    EXPECT_GE(lines[3].mid(7).toInt(), 2);
}

TEST_F(CommandsFixture, PropertiesWithoutAFileOrAFileManagerShowTheStatistics)
{
    // The saved file must really exist, because a path whose file is gone is treated like an
    // untitled document. Its content does not matter: the counts come from the editor's "a b", 2
    // words and 3 characters.
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.txt");
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    struct Row {
        const char* name;
        QString tag;
        QString firstLine;
    } rows[] = {
        {"untitled", QString(), "File not yet saved."},
        {"deleted file", dir.filePath("gone.txt"), "File not yet saved."},
        {"no file manager", saved, saved},
    };
    host.editor()->setText("a b");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.editor()->setTag(row.tag);
        // A fresh recorder for each row, so the check for exactly one box does not see those of
        // earlier rows.
        testenv::MessageRecorder boxes;
        commands->mnuFileProperties_Click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.first().title, "Quarn Pad ");
        EXPECT_EQ(boxes.shown.first().text, row.firstLine + "\r\nWords :2\r\nCharacters :3\r\nLines :1");
    }
}

} // namespace
