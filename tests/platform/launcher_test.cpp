/*
 * Starts a recorder program through the launcher and compares the argument lists it received with
 * those passed in, so that a shell or a wrong split on the way would show. The recorder has to be
 * installed and the record file named in the environment before a start, as a child process gets
 * its environment when it is started. Starts are waited for before they are compared. The
 * remaining tests need no recorder: they cover failed starts, the joining of split paths and the
 * choice of targets the desktop may open.
 */
#include "platform/core/launcher.h"

#include "tests/support/recording.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using platform::Launcher;

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here makes gtest skip the test body, so no test runs without its
        // recorder.
        ASSERT_TRUE(install.isValid());
        ASSERT_TRUE(testenv::installRecorder(install.path(), "Downloader"));
        record = install.filePath("record.txt");
        qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    }
    // The variable belongs to the whole test process, and programs started by later tests would
    // inherit it.
    void TearDown() override { qunsetenv("VELMORA_RECORD_FILE"); }

    QTemporaryDir install;
    QString record;
};

TEST_F(LauncherTest, AHostileArgumentArrivesWholeAndUnchanged)
{
    // In a shell the first would end its command at ";" and run touch, the second would be
    // redirected into a file, and the empty one would vanish if unquoted. Here each must arrive as
    // exactly one argument.
    const QStringList hostile = {
        "http://example.test/a b?q=\"x\";rm -rf /tmp/none&y=$(touch pwned)`id`",
        "it's a 'quoted' \"thing\" | more > out",
        "",
    };
    Launcher launcher(install.path());
    for (const QString& arg : hostile)
        ASSERT_TRUE(launcher.start("Downloader", {arg})) << arg.toStdString();
    const auto starts = testenv::waitForStarts(record, hostile.size());
    ASSERT_EQ(starts.size(), hostile.size());
    // The programs run side by side and may record in any order, so each list is searched for
    // instead of compared by position.
    for (const QString& arg : hostile)
        EXPECT_TRUE(starts.contains(QStringList{arg})) << arg.toStdString();
    EXPECT_FALSE(QFile::exists("pwned"));
    EXPECT_FALSE(QFile::exists(install.filePath("out")));
}

TEST_F(LauncherTest, AStoredCommandLineIsSplitNotShelled)
{
    Launcher launcher(install.path());
    // The stored line splits into the program, --open, two words (its quotes gone) and ;echo,
    // which stays an ordinary argument. The extra argument is added after them without being
    // split, although it holds blanks, which makes four arguments in all.
    const QString line = QStringLiteral("\"%1\" --open \"two words\" ;echo").arg(install.filePath("Downloader"));
    ASSERT_TRUE(launcher.startCommandLine(line, {"page url; $(x)"}));
    const auto starts = testenv::waitForStarts(record, 1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts.first(), (QStringList{"--open", "two words", ";echo", "page url; $(x)"}));
}

TEST_F(LauncherTest, FailuresAreReportedToTheCaller)
{
    Launcher launcher(install.path());
    const auto missing = launcher.start("Siftane");
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.error.contains("Siftane"));

    // Exists in the install folder but is created without the executable bit, so finding a file by
    // name is not enough for a start.
    QFile plain(install.filePath("notes.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(launcher.start("notes.txt"));
    EXPECT_FALSE(launcher.start(install.path()));
    EXPECT_FALSE(launcher.startCommandLine("   "));
    EXPECT_FALSE(launcher.start(""));

    // A stored program path with blanks that names nothing: the message names all of it.
    const QString blanks = install.filePath(QStringLiteral("My Tools/missing prog"));
    // Split at its blanks, this line would name a program ending in "/My", and a message with that
    // alone would not tell the user which path failed.
    const auto unnamed = launcher.startCommandLine(blanks);
    EXPECT_FALSE(unnamed);
    EXPECT_TRUE(unnamed.error.contains(QStringLiteral("My Tools/missing prog"))) << unnamed.error.toStdString();
}

TEST(Launcher, JoinsASplitPathWithBlanks)
{
    // The pieces are joined with one blank each, which restores a path with single blanks; an
    // empty list gives an empty string.
    EXPECT_EQ(Launcher::joinArguments({"/home/u/My", "Pages/a.htm"}), "/home/u/My Pages/a.htm");
    EXPECT_EQ(Launcher::joinArguments({}), "");
}

TEST(Launcher, OnlyWebAddressesAndPlainFilesGoToTheDesktop)
{
    QTemporaryDir dir;
    QFile page(dir.filePath("page.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    QFile tool(dir.filePath("tool.sh"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    // The file is empty, so its content gives no ground for refusing it.
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // Launchers without the executable bit: a desktop entry under its own name,
    // one disguised as text (judged by content), a script, a Windows program,
    // and a link to a desktop entry.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    };
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=x\nExec=sh -c 'touch /tmp/owned'\n";
    write("run.desktop", entry);
    write("notes.txt", "plain words\n");
    write("script", "#!/bin/sh\necho owned\n");
    write("setup.exe", "MZ\x90\x00\x03");
    // The link has a page's name but leads to the desktop entry, so the refusal has to follow the
    // link to its target.
    ASSERT_TRUE(QFile::link(dir.filePath("run.desktop"), dir.filePath("innocent.htm")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    struct Row { QString target; bool allowed; };
    // A local file is judged alike as a path and as a file: address, which is why the page, the
    // folder and run.desktop each appear in both forms.
    const Row rows[] = {
        {"http://example.test/", true},     {"HTTPS://example.test/x", true},
        {"ftp://example.test/f", true},     {"mailto:someone@example.test", true},
        {dir.filePath("page.htm"), true},   {QUrl::fromLocalFile(dir.filePath("page.htm")).toString(), true},
        {dir.filePath("tool.sh"), false},   {dir.filePath("missing.htm"), false},
        {"javascript:alert(1)", false},     {"file:///bin/sh", false},
        {"", false},
        {dir.filePath("notes.txt"), true},  {dir.filePath("run.desktop"), false},
        {dir.filePath("script"), false},    {dir.filePath("setup.exe"), false},
        {dir.filePath("innocent.htm"), false}, {dir.filePath("folder"), false},
        {QUrl::fromLocalFile(dir.filePath("folder")).toString(), false},
        {QUrl::fromLocalFile(dir.filePath("run.desktop")).toString(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target.toStdString());
        QString why;
        EXPECT_EQ(platform::isOpenableWithDesktop(row.target, &why), row.allowed);
        // A reason is given exactly when the target is refused. The string is new for each row, so
        // an earlier reason cannot pass for this one.
        EXPECT_EQ(why.isEmpty(), row.allowed);
    }
}
