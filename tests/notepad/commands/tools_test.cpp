/*
 * Checks first which program and arguments a tool index and file path lead to, then that the menu
 * command really starts them. For the second part, recorder programs are installed under the
 * tools' names in a temporary folder, and each start is logged in a file that the test reads back.
 * The path comes from the editor's tag.
 */
#include "notepad/commands/notepadcommands.h"
#include "notepad/commands/tools.h"

#include "tests/notepad/commands/fakehost.h"
#include "tests/support/recording.h"
#include "tests/support/testenv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace scrivane;

TEST(NotepadTools, CommandLines)
{
    // Index 2 passes the path only for htm and html, in either case of letters, while 3 and 6 pass
    // any path that is not empty. The others start without arguments. Spaces and quotes stay
    // unescaped because each argument is a separate list entry.
    struct Row {
        int index;
        const char* path;
        const char* program;
        QStringList arguments;
    } rows[] = {
        {1, "/d/a.txt", "capture", {}},
        {2, "/d/page.HTML", "Lumbrae", {"/d/page.HTML"}},
        {2, "/d/page.htm", "Lumbrae", {"/d/page.htm"}},
        {2, "/d/feed.xml", "Lumbrae", {}},
        {2, "", "Lumbrae", {}},
        {3, "/d/my notes.txt", "Corvello", {"/d/my notes.txt"}},
        {3, "", "Corvello", {}},
        {4, "/d/a.txt", "Calc", {}},
        {5, "/d/a.txt", "Stylumen", {}},
        {6, "", "Tamboret", {}},
        {6, "/d/a b \"c\".bin", "Tamboret", {"/d/a b \"c\".bin"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(row.index).arg(row.path).toStdString());
        const NotepadTools::Command c = NotepadTools::command(row.index, QString::fromUtf8(row.path));
        EXPECT_EQ(c.program, row.program);
        EXPECT_EQ(c.arguments, row.arguments);
    }
    // An index outside the known tools gives an empty program name.
    EXPECT_TRUE(NotepadTools::command(7, "/d/a.txt").program.isEmpty());
}

struct ToolsFixture : ::testing::Test {
    QTemporaryDir install;
    QString record;
    FakeHost host;
    std::unique_ptr<NotepadCommands> commands;
    void SetUp() override
    {
        record = install.filePath("starts.log");
        // Set before any tool is started, since a child process takes its environment at the
        // start. TearDown removes it so that later tests do not inherit it.
        qputenv("VELMORA_RECORD_FILE", record.toUtf8());
        // Calc is left out on purpose: the missing program test relies on its absence.
        for (const char* name : {"capture", "Lumbrae", "Corvello", "Stylumen", "Tamboret"})
            ASSERT_TRUE(testenv::installRecorder(install.path(), name));
        commands = std::make_unique<NotepadCommands>(host);
        commands->launcher = platform::Launcher(install.path());
    }
    void TearDown() override { qunsetenv("VELMORA_RECORD_FILE"); }
};

TEST_F(ToolsFixture, TheToolsStartWithTheFileAsOneArgument)
{
    host.editor()->setTag("/home/u/web page.HTML");
    commands->mnuTools_Click(2);
    host.editor()->setTag("/home/u/data.xml");
    commands->mnuTools_Click(2);
    host.editor()->setTag(QString());
    commands->mnuTools_Click(6);
    host.editor()->setTag("/home/u/web page.HTML");
    commands->mnuTools_Click(3);
    const QList<QStringList> starts = testenv::waitForStarts(record, 4);
    ASSERT_EQ(starts.size(), 4);
    // Started programs are not waited for, so their records may come in any order.
    EXPECT_TRUE(starts.contains(QStringList{"/home/u/web page.HTML"}));
    // The two starts without arguments are the xml file with tool 2 and the untitled document with
    // tool 6. The two with the path are tools 2 and 3, where the space in it must not split the
    // argument.
    EXPECT_EQ(starts.count(QStringList{}), 2);
    EXPECT_EQ(starts.count(QStringList{"/home/u/web page.HTML"}), 2);
}

TEST_F(ToolsFixture, AMissingProgramIsReported)
{
    testenv::MessageRecorder boxes;
    commands->mnuTools_Click(4); // no Calc in this install folder
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().text, "Module Not Connected !!! ");
    EXPECT_EQ(boxes.shown.first().icon, platform::MsgIcon::Information);
    EXPECT_TRUE(boxes.shown.first().title.contains("Calc"));
    // The failed start is reported in one box, and no other tool is started in its place.
    EXPECT_TRUE(testenv::recordedStarts(record).isEmpty());
}

} // namespace
