/*
 * Checks how Scrivane becomes the desktop's program for text files and how it gives that role
 * back. The first tests cover the building blocks: paths, base folders, the list of file types and
 * the quoting of the start command. The fixture's tests then let Associations work on temporary
 * folders, all named by one Places object, and compare the files byte for byte or ask the
 * desktop's own tools. Their usual course is to lay down files, take the types, perhaps change a
 * file as another program would, give back and compare. The dialog tests drive the same
 * Associations through its buttons. Tests that depend on a desktop tool are skipped where it is
 * not installed.
 */
#include "notepad/commands/frmassoc.h"
#include "notepad/commands/mimeappslist.h"
#include "notepad/commands/modass.h"
#include "notepad/commands/notepadcommands.h"

#include "platform/core/textfile.h"
#include "tests/notepad/commands/fakehost.h"
#include "tests/support/bytesread.h"
#include "tests/support/testenv.h"
#include "tests/support/watcher.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace scrivane;

// An unreadable file and an empty one both give an empty array, so tests that care whether a file
// is there ask QFile::exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folders above the file as needed and replaces what the file held. False when it
// cannot be opened or takes fewer bytes than given.
bool writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

TEST(ModAss, StripQuotes)
{
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {
        {"  \"/home/a b.txt\" ", "/home/a b.txt"},
        {"\"/home/a.txt", "\"/home/a.txt"},
        {"  plain  ", "plain"},
        {"\"", "\""},
        {"\"\"", ""},
        {"\"\"x\"\"", "\"x\""}, // one pair only
        {"", ""},
    };
    // Blanks at the ends go first, then one pair of quotes, and only when both ends have one. A
    // lone quote stays, because one character cannot be both ends of a pair.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(ModAss::StripQuotes(QString::fromUtf8(row.in)), QString::fromUtf8(row.out));
    }
}

// The desktop's base folders as the environment names them: a relative value is
// ignored (its folder would follow the one the program starts in), absolute entries
// of a list are kept.
TEST(ModAss, RelativeBaseFoldersAreIgnored)
{
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
    QMap<QByteArray, QByteArray> before;
    // qgetenv gives a null array for a variable that is not set and an empty one for a variable
    // set to nothing; the restoring below relies on that difference.
    for (const char* name : names)
        before[name] = qgetenv(name);
    qputenv("HOME", "/home/tester");
    qputenv("XDG_CONFIG_HOME", "config");
    qputenv("XDG_CONFIG_DIRS", "etc/xdg:/etc/velmora-xdg");
    qputenv("XDG_DATA_HOME", "./share");
    qputenv("XDG_DATA_DIRS", "share:usr/share");
    // Must run while the changed variables are in place. They are put back before the checks, so
    // later tests see the real environment.
    const ModAss::Places p = ModAss::Places::fromEnvironment();
    for (const char* name : names)
        before[name].isNull() ? qunsetenv(name) : qputenv(name, before[name]);
    // "config" is relative, so the folder falls back to .config below HOME.
    EXPECT_EQ(p.configHome, "/home/tester/.config");
    // Only the relative entry of the list is dropped; the absolute one beside it still counts.
    EXPECT_EQ(p.configDirs, QStringList{"/etc/velmora-xdg"});
    EXPECT_EQ(p.dataHome, "/home/tester/.local/share");
    // Both entries were relative, so nothing is left of the list and the standard pair of folders
    // takes its place.
    EXPECT_EQ(p.dataDirs, (QStringList{"/usr/local/share", "/usr/share"}));
    EXPECT_EQ(p.userList(), "/home/tester/.config/mimeapps.list");
}

TEST(MimeAppsList, EveryLineComesBackByteForByte)
{
    const QByteArray samples[] = {
        "",
        "[Default Applications]\ntext/html=firefox.desktop\n",
        "no newline at the end",
        "[Added Associations]\r\nimage/png=gimp.desktop;eog.desktop;\r\n\r\n# comment\r\n",
        QByteArray("\x00\xff\xfe[bad\n=nokey\n[Default Applications\n\xc3(\n", 32),
        "[Default Applications]\n[Default Applications]\ntext/plain=a.desktop\n",
    };
    // Malformed lines, repeated groups, CR LF and a last line without an end must all survive
    // parsing, because the file belongs to the user and is written back whole.
    for (const QByteArray& data : samples) {
        SCOPED_TRACE(data.toStdString());
        EXPECT_EQ(MimeAppsList::parse(data).toBytes(), data);
    }
}

TEST(MimeAppsList, TakingAndGivingBackLeavesOtherLinesAlone)
{
    const QByteArray before = "# mine\r\n"
                              "[Default Applications]\r\n"
                              "text/html=firefox.desktop\r\n"
                              "text/x-log=viewer.desktop;\r\n"
                              "\r\n"
                              "[Added Associations]\r\n"
                              "application/javascript=code.desktop;\r\n"
                              "odd line without equals\r\n";
    MimeAppsList list = MimeAppsList::parse(before);
    // Default types get Scrivane as the program that opens them. Edit types only get it as an
    // added choice, which leaves their default alone.
    for (const QByteArray& type : ModAss::kDefaultTypes)
        list.setDefault(type, ModAss::kDesktopId);
    for (const QByteArray& type : ModAss::kEditTypes)
        list.addAssociation(type, ModAss::kDesktopId);

    EXPECT_EQ(list.ids(MimeAppsList::kDefaultGroup, "text/plain"), QList<QByteArray>{ModAss::kDesktopId});
    // text/html is not among the types taken, so its line must not change.
    EXPECT_EQ(list.ids(MimeAppsList::kDefaultGroup, "text/html"), QList<QByteArray>{"firefox.desktop"});
    // The new id goes in front, where the desktop looks first, and the former one stays behind it.
    // That is what makes giving back possible from the line alone.
    EXPECT_EQ(list.ids(MimeAppsList::kDefaultGroup, "text/x-log"),
              (QList<QByteArray>{ModAss::kDesktopId, "viewer.desktop"}));
    EXPECT_EQ(list.ids(MimeAppsList::kAddedGroup, "application/javascript"),
              (QList<QByteArray>{ModAss::kDesktopId, "code.desktop"}));
    const QByteArray taken = list.toBytes();
    // A line that is added takes over the CR LF of the file around it.
    EXPECT_TRUE(taken.contains("text/plain=velmora-scrivane.desktop;\r\n"));
    EXPECT_TRUE(taken.contains("odd line without equals\r\n"));
    // Taking twice changes nothing more.
    list.setDefault("text/plain", ModAss::kDesktopId);
    list.addAssociation("text/vbscript", ModAss::kDesktopId);
    EXPECT_EQ(list.toBytes(), taken);

    // removeId answers true only when it found the id. A line left without ids goes altogether,
    // while text/x-log keeps its viewer.desktop.
    for (const QByteArray& type : ModAss::kDefaultTypes)
        EXPECT_TRUE(list.removeId(MimeAppsList::kDefaultGroup, type, ModAss::kDesktopId));
    for (const QByteArray& type : ModAss::kEditTypes)
        EXPECT_TRUE(list.removeId(MimeAppsList::kAddedGroup, type, ModAss::kDesktopId));
    const QByteArray back = list.toBytes();
    // Put together from the beginning of `before` and its last two lines, the expected bytes equal
    // `before` itself: the lines added for text/plain and text/vbscript are gone.
    EXPECT_EQ(back, before.left(before.indexOf("application/javascript")) + "application/javascript=code.desktop;\r\n"
                        + "odd line without equals\r\n");
    // The id was taken out above, so a second try finds nothing and says so.
    EXPECT_FALSE(list.removeId(MimeAppsList::kDefaultGroup, "text/plain", ModAss::kDesktopId));
}

TEST(MimeAppsList, AnEmptyFileGetsBothGroups)
{
    // With no lines to take the line end from, the list uses a plain LF, and it puts a blank line
    // between the two groups it makes.
    MimeAppsList list;
    list.setDefault("text/plain", "x.desktop");
    list.addAssociation("text/vbscript", "x.desktop");
    EXPECT_EQ(list.toBytes(), "[Default Applications]\ntext/plain=x.desktop;\n\n"
                              "[Added Associations]\ntext/vbscript=x.desktop;\n");
    EXPECT_TRUE(list.removeId(MimeAppsList::kDefaultGroup, "text/plain", "x.desktop"));
    EXPECT_TRUE(list.removeId(MimeAppsList::kAddedGroup, "text/vbscript", "x.desktop"));
    // Removing ids leaves the group headings standing. Taking away a group that was made for
    // Scrivane is up to RestoreNotepadAssociation.
    EXPECT_EQ(list.toBytes(), "[Default Applications]\n\n[Added Associations]\n");
}

TEST(ModAss, ExecQuotesThePathAsDesktopEntriesWant)
{
    EXPECT_EQ(ModAss::execArgument("/opt/velmora/bin/Scrivane"), "/opt/velmora/bin/Scrivane");
    // A percent sign starts a field code such as %f in an Exec line, so a literal one is doubled.
    EXPECT_EQ(ModAss::execArgument("/opt/100%/Scrivane"), "/opt/100%%/Scrivane");
    // The blank makes quotes necessary. Inside them $, the quote, the backquote and the backslash
    // each get a backslash, and then every backslash is doubled again because the value is also an
    // escaped string. So $ has two backslashes before it, and the one backslash of the path
    // becomes four.
    EXPECT_EQ(ModAss::execArgument("/a b/$x\"`y\\z%"), "\"/a b/\\\\$x\\\\\"\\\\`y\\\\\\\\z%%\"");
}

// Temporary XDG folders for the desktop's lookups, and the real tools on them.
struct DesktopFixture : ::testing::Test {
    // Each test has its own folder, deleted with its contents when the fixture goes.
    QTemporaryDir dir;
    ModAss::Places places;
    void SetUp() override
    {
        places.configHome = dir.filePath("config");
        places.configDirs = {dir.filePath("etc")};
        places.dataHome = dir.filePath("data");
        places.dataDirs = {dir.filePath("share")};
        // The blank and the $ make the entry's Exec line need quoting, so the tests that write it
        // cover that as well.
        places.program = dir.filePath("install dir/$bin/Scrivane");
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // xdg-mime chooses a desktop's own tool by these variables. Without them it takes its
        // generic way through the XDG folders, whatever session the tests run in.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "MATE_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP"})
            env.remove(QString::fromLatin1(name));
        // The tools must look in the same folders that Associations writes to; otherwise their
        // answers would be about the real desktop.
        env.insert("XDG_CONFIG_HOME", places.configHome);
        env.insert("XDG_CONFIG_DIRS", places.configDirs.join(':'));
        env.insert("XDG_DATA_HOME", places.dataHome);
        env.insert("XDG_DATA_DIRS", places.dataDirs.join(':'));
        env.insert("HOME", dir.path());
        return env;
    }
    // Gives the standard and the error output together, trimmed. When the tool does not start or
    // takes over 20 seconds the answer is a fixed text, and *exitCode keeps the value the caller
    // gave it.
    QString run(const QString& tool, const QStringList& args, int* exitCode = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(tool, args);
        if (!p.waitForFinished(20000))
            return QStringLiteral("<no answer>");
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }
    QString queryDefault(const QString& type) const { return run("xdg-mime", {"query", "default", type}); }
    void writeOtherEntry(const QString& id) const
    {
        // Written to the first system data folder and not to the user's, so it stands for a
        // program installed for everybody.
        writeAll(QDir(places.dataDirs.first()).filePath("applications/" + id),
                 "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=text/plain;\n");
    }
};

TEST_F(DesktopFixture, TheDesktopNamesScrivaneAfterTakingAndTheFormerDefaultAfterGivingBack)
{
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
        GTEST_SKIP() << "xdg-utils is not installed";
    writeOtherEntry("other.desktop");
    ASSERT_TRUE(writeAll(places.userList(), "[Default Applications]\ntext/plain=other.desktop;\n"));
    // The desktop's lookup wants the program to exist.
    places.program = dir.filePath("bin/Scrivane");
    ASSERT_TRUE(writeAll(places.program, "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::setPermissions(places.program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ModAss::Associations assoc(places);
    EXPECT_EQ(queryDefault("text/plain"), "other.desktop");
    EXPECT_FALSE(assoc.IsTextAssociated());

    ASSERT_TRUE(assoc.AssociateTextFiles());
    // Asked through xdg-mime, so the check does not depend on Scrivane's own reading of the files.
    for (const char* type : {"text/plain", "text/x-log"})
        EXPECT_EQ(queryDefault(type), "velmora-scrivane.desktop") << type;
    EXPECT_TRUE(assoc.IsTextAssociated());
    EXPECT_FALSE(assoc.IsNotepadAssociated());
    const QByteArray list = readAll(places.userList());
    // The edit types are only looked up in the list's text: for them Scrivane is an added choice,
    // which a query for the default would not show.
    for (const QByteArray& type : ModAss::kEditTypes)
        EXPECT_TRUE(list.contains(type + "=velmora-scrivane.desktop;")) << type.constData();

    ASSERT_TRUE(assoc.RestoreNotepadAssociation());
    EXPECT_EQ(queryDefault("text/plain"), "other.desktop");
    EXPECT_FALSE(assoc.IsTextAssociated());
    EXPECT_FALSE(QFile::exists(places.entryPath())); // it was not there before
}

// Every file and folder below `root`, with the files' bytes.
QMap<QString, QByteArray> tree(const QString& root)
{
    // Keyed by the path relative to root, so two maps taken at different times can be compared
    // directly.
    QMap<QString, QByteArray> out;
    // Hidden files are listed too, so a temporary or kept file left behind cannot go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A folder gets a marker in place of bytes, so that even an empty one left behind makes
        // two trees differ. fileInfo() describes the entry that next() has just returned, which is
        // why next() comes first.
        out.insert(QDir(root).relativeFilePath(path), it.fileInfo().isDir() ? QByteArray("<folder>") : readAll(path));
    }
    return out;
}

TEST_F(DesktopFixture, GivingBackPutsTheDesktopsFilesBackAsTheyWereBeforeTaking)
{
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty()
        || QStandardPaths::findExecutable("update-desktop-database").isEmpty())
        GTEST_SKIP() << "xdg-utils or desktop-file-utils is not installed";
    // No default of the user's: the desktop goes by the cache of the entries.
    writeOtherEntry("other.desktop");
    run("update-desktop-database", {QDir(places.dataDirs.first()).filePath("applications")});
    // Both folders exist before the snapshot, so the final comparison is about what is made or
    // changed inside them.
    QDir().mkpath(places.configHome);
    QDir().mkpath(places.dataHome);
    const QMap<QString, QByteArray> before = tree(dir.path());
    ASSERT_EQ(queryDefault("text/plain"), "other.desktop");

    ModAss::Associations assoc(places);
    ASSERT_TRUE(assoc.AssociateTextFiles());
    ASSERT_EQ(queryDefault("text/plain"), "velmora-scrivane.desktop");
    // Taken twice, given back once: what was there before the first comes back.
    ASSERT_TRUE(assoc.AssociateTextFiles());
    ASSERT_TRUE(assoc.RestoreNotepadAssociation());
    EXPECT_EQ(queryDefault("text/plain"), "other.desktop");
    // Compares names and bytes of the whole folder, so nothing the two takings made may remain.
    EXPECT_EQ(tree(dir.path()), before);
}

// Taking remakes the desktop's cache of entries, and the cache then names Scrivane for
// the types it takes (the desktop goes by it where the user's list names nothing).
TEST_F(DesktopFixture, TakingRemakesTheDesktopsCacheOfEntries)
{
    if (QStandardPaths::findExecutable("update-desktop-database").isEmpty())
        GTEST_SKIP() << "desktop-file-utils is not installed";
    // An entry in a subfolder has its folder in its id, joined by a dash: sub/nested.desktop
    // becomes sub-nested.desktop.
    writeAll(QDir(places.dataHome).filePath("applications/sub/nested.desktop"),
             "[Desktop Entry]\nType=Application\nName=Nested\nExec=true %f\nMimeType=text/x-nested;\n");
    ModAss::Associations assoc(places);
    ASSERT_TRUE(assoc.AssociateTextFiles());
    const QByteArray cache = readAll(places.cachePath());
    EXPECT_TRUE(cache.startsWith("[MIME Cache]")) << cache.constData();
    EXPECT_TRUE(cache.contains("text/plain=velmora-scrivane.desktop;")) << cache.constData();
    EXPECT_TRUE(cache.contains("text/x-nested=sub-nested.desktop;")) << "entries in subfolders keep their ids";
    // Nothing but the cache itself was made beside the entries.
    EXPECT_EQ(QDir(QFileInfo(places.cachePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"mimeinfo.cache", "velmora-scrivane.desktop"}));
}

// What Scrivane keeps of the desktop's files to put back is its own: a link planted
// where it keeps them is never written through.
TEST_F(DesktopFixture, ALinkPlantedWhereTheFormerFilesAreKeptIsNotWrittenThrough)
{
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Earlier\nExec=true\n";
    // There must be an earlier entry, since that is what gets copied to the kept folder before
    // Scrivane writes its own.
    ASSERT_TRUE(writeAll(places.entryPath(), entry));
    const QString victim = dir.filePath("victim.txt");
    ASSERT_TRUE(writeAll(victim, "the user's own file\n"));
    QDir().mkpath(places.keptFolder());
    // The link bears the name under which the former entry is kept, so a write that followed it
    // would land in victim.txt.
    ASSERT_TRUE(QFile::link(victim, QDir(places.keptFolder()).filePath("entry")));
    ModAss::Associations assoc(places);
    // Taking stops when the former entry cannot be kept, because without the copy it could not be
    // given back.
    EXPECT_FALSE(assoc.AssociateTextFiles());
    EXPECT_EQ(readAll(victim), "the user's own file\n");
    EXPECT_EQ(readAll(places.entryPath()), entry) << "nothing was taken";
}

TEST_F(DesktopFixture, WithoutAFormerDefaultGivingBackLeavesTheUserNone)
{
    ModAss::Associations assoc(places);
    EXPECT_FALSE(assoc.IsTextAssociated());
    // With no default for text at all, IsNotepadAssociated is true.
    // AnotherProgramsDefaultIsNeither shows the third state, where both answers are false.
    EXPECT_TRUE(assoc.IsNotepadAssociated());
    ASSERT_TRUE(assoc.AssociateTextFiles());
    EXPECT_TRUE(assoc.IsTextAssociated());
    EXPECT_FALSE(assoc.IsNotepadAssociated());
    ASSERT_TRUE(assoc.RestoreNotepadAssociation());
    EXPECT_FALSE(assoc.IsTextAssociated());
    EXPECT_TRUE(assoc.IsNotepadAssociated());
}

TEST_F(DesktopFixture, TheEntryIsValidAndStartsTheProgramWithOneFile)
{
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        GTEST_SKIP() << "desktop-file-utils is not installed";
    ModAss::Associations assoc(places);
    ASSERT_TRUE(assoc.AssociateTextFiles());
    // run() leaves this as it is when the tool gives no answer, so -1 then fails the check for 0.
    int code = -1;
    const QString report = run("desktop-file-validate", {places.entryPath()}, &code);
    EXPECT_EQ(code, 0) << report.toStdString();
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    EXPECT_TRUE(report.isEmpty()) << report.toStdString();
    const QByteArray entry = readAll(places.entryPath());
    EXPECT_TRUE(entry.contains("Comment=Scrivane plain text\n"));
    EXPECT_TRUE(entry.contains("MimeType=text/plain;text/x-log;application/javascript;text/vbscript;text/x-ms-regedit;\n"));
    // %f stands for a single file: the desktop starts the program once for each file chosen.
    EXPECT_TRUE(entry.contains(" %f\n"));
}

TEST_F(DesktopFixture, GivingBackRestoresTheUsersFileExactly)
{
    // The user's file comes back byte for byte, its tail too: a last line that
    // had no line end gets none, whether the taking rewrote it or wrote after it.
    const QByteArray cases[] = {
        "[Default Applications]\ntext/html=firefox.desktop\n\n"
        "[Added Associations]\ntext/vbscript=wine.desktop;\n# end\n",
        "[Default Applications]\r\ntext/html=firefox.desktop\r\n\r\n"
        "[Added Associations]\r\ntext/vbscript=wine.desktop;",
        "[Added Associations]\r\nimage/png=viewer.desktop;\r\n\r\n"
        "[Default Applications]\r\ntext/plain=other.desktop;",
        "# written by hand, no groups and no line end",
    };
    // The cases differ in line ends, in the order of the groups and in whether the last line is
    // one that gets rewritten. The last has no groups, so both are written after a line without an
    // end.
    for (const QByteArray& before : cases) {
        SCOPED_TRACE(before.toStdString());
        ASSERT_TRUE(writeAll(places.userList(), before));
        ModAss::Associations assoc(places);
        ASSERT_TRUE(assoc.AssociateTextFiles());
        // Without this the test would also pass if taking had written nothing.
        EXPECT_NE(readAll(places.userList()), before);
        ASSERT_TRUE(assoc.RestoreNotepadAssociation());
        EXPECT_EQ(readAll(places.userList()), before);
    }
}

TEST_F(DesktopFixture, AnotherProgramsDefaultIsNeither)
{
    writeOtherEntry("other.desktop");
    ASSERT_TRUE(writeAll(places.userList(), "[Default Applications]\ntext/plain=other.desktop;\n"));
    ModAss::Associations assoc(places);
    EXPECT_FALSE(assoc.IsTextAssociated());
    EXPECT_FALSE(assoc.IsNotepadAssociated());
    // The name of the other program is still to be had from defaultFor, even though neither
    // question is answered with yes.
    EXPECT_EQ(assoc.defaultFor("text/plain"), "other.desktop");
    if (!QStandardPaths::findExecutable("xdg-mime").isEmpty()) {
        EXPECT_EQ(queryDefault("text/plain"), "other.desktop");
    }
}

TEST_F(DesktopFixture, AFileTooLargeToReadIsNeitherReadNorRewritten)
{
    // Ten bytes past the bound. A file read only in part and then written back would lose its
    // tail, so taking has to refuse and the size must stay.
    QByteArray huge(int(MimeAppsList::kMaxBytes) + 10, 'x');
    ASSERT_TRUE(writeAll(places.userList(), huge));
    ModAss::Associations assoc(places);
    EXPECT_FALSE(assoc.AssociateTextFiles());
    EXPECT_EQ(QFileInfo(places.userList()).size(), huge.size());
    EXPECT_FALSE(assoc.IsTextAssociated());
}

// The desktop's cache of entries is kept aside before taking; one past the bound
// (a sparse file: it takes no disk) is not read whole, and nothing is taken.
TEST_F(DesktopFixture, ACachePastTheBoundIsNotReadAndNothingIsTaken)
{
    QDir().mkpath(QFileInfo(places.cachePath()).absolutePath());
    {
        QFile cache(places.cachePath());
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
        // Only the length is set. The block then closes the file before Associations looks at it.
        ASSERT_TRUE(cache.resize(platform::TextFile::kSmallFileLimit + 1));
    }
    ModAss::Associations assoc(places);
    const qint64 before = testenv::bytesRead();
    EXPECT_FALSE(assoc.AssociateTextFiles());
    // The counter covers what was read during the taking. The bound leaves room for small files
    // looked at on the way, but not for the whole cache.
    EXPECT_LT(testenv::bytesRead() - before, 1024 * 1024);
    // The cache is checked before the entry is written, so a refusal leaves no half-done taking.
    EXPECT_FALSE(QFileInfo::exists(places.entryPath()));
    EXPECT_FALSE(assoc.IsTextAssociated());
}

TEST_F(DesktopFixture, ApplyIsEnabledOnlyWhenAChoiceDiffers)
{
    writeOtherEntry("other.desktop");
    ASSERT_TRUE(writeAll(places.userList(), "[Default Applications]\ntext/plain=other.desktop;\n"));
    ModAss::Associations assoc(places);
    {
        frmAssoc dialog(assoc);
        dialog.show();
        // Another program holds text/plain, so neither choice describes the present state and
        // there is nothing to apply yet.
        EXPECT_FALSE(dialog.Option1->isChecked());
        EXPECT_FALSE(dialog.Option2->isChecked());
        EXPECT_FALSE(dialog.cmdApply->isEnabled());
        EXPECT_FALSE(dialog.ChSendto->isVisible());
        EXPECT_FALSE(dialog.ChSC->isVisible());
        dialog.Option1->click();
        EXPECT_TRUE(dialog.cmdApply->isEnabled());
        dialog.cmdApply->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(assoc.IsTextAssociated());
    {
        // A second dialog is built to see that it reads its state from the files that the first
        // one changed.
        frmAssoc dialog(assoc);
        dialog.show();
        EXPECT_TRUE(dialog.Option1->isChecked());
        EXPECT_FALSE(dialog.cmdApply->isEnabled());
        // Choosing what is already so is no difference, and Apply stays off.
        dialog.Option1->click();
        EXPECT_FALSE(dialog.cmdApply->isEnabled());
        dialog.Option2->click();
        EXPECT_TRUE(dialog.cmdApply->isEnabled());
        dialog.cmdApply->click();
    }
    EXPECT_FALSE(assoc.IsTextAssociated());
    EXPECT_EQ(assoc.defaultFor("text/plain"), "other.desktop");
    // The taking had to add an [Added Associations] group to this list. Giving back takes away the
    // heading along with the lines.
    EXPECT_EQ(readAll(places.userList()), "[Default Applications]\ntext/plain=other.desktop;\n")
        << "the user's list as it was, without the group the taking made";
}

TEST_F(DesktopFixture, TheSetupCommandClearsAlwaysOnTopAndOpensTheDialog)
{
    FakeHost host;
    host.onTop = true;
    NotepadCommands commands(host);
    commands.assocPlaces = places;
    bool shown = false;
    // Stands in for running the dialog, which would wait for a user. It notes which dialog was
    // opened and answers as if it had been cancelled.
    commands.assocRunner = [&](QDialog& d) {
        shown = d.objectName() == "frmAssoc";
        return int(QDialog::Rejected);
    };
    commands.mnuFileAssociations_Click();
    EXPECT_TRUE(shown);
    // Always-on-top is cleared even though the dialog was cancelled, so it does not hang on the
    // answer.
    EXPECT_FALSE(host.onTop);
    EXPECT_FALSE(QFile::exists(places.userList())); // cancelled: nothing written
}

} // namespace

// Another program changes the desktop's list of file types, or the user's own launcher
// entry of Scrivane's name, after Scrivane looked at it and before its write: the change
// stays byte for byte, and the dialog says so.
TEST_F(DesktopFixture, TakingKeepsAChangeAnotherProgramMadeBeforeTheWrite)
{
    writeOtherEntry("other.desktop");
    const QByteArray list = "[Default Applications]\ntext/plain=other.desktop;\n";
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=My Scrivane\nExec=scrivane %f\n";
    for (const bool inEntry : {false, true}) {
        SCOPED_TRACE(inEntry ? "the launcher entry" : "the list of file types");
        // Both files are written anew in each round, because the round before left one of them
        // changed.
        ASSERT_TRUE(writeAll(places.userList(), list));
        ASSERT_TRUE(writeAll(places.entryPath(), entry));
        const QString changed = inEntry ? places.entryPath() : places.userList();
        ModAss::Associations assoc(places);
        // The watcher has to be in place before Apply is clicked, since it adds its change just as
        // the write begins, after Scrivane has looked at the file.
        testenv::AppendingWatcher other(changed, testenv::AppendingWatcher::When::AsTheWriterBegins);
        testenv::MessageRecorder said;
        frmAssoc dialog(assoc);
        dialog.show();
        dialog.Option1->click();
        dialog.cmdApply->click();
        // If the watcher never got to write, the checks below would prove nothing, so the test
        // ends here.
        ASSERT_TRUE(other.appended());
        EXPECT_EQ(readAll(changed), other.theirs(inEntry ? entry : list));
        ASSERT_EQ(said.shown.size(), 1);
        EXPECT_TRUE(said.shown[0].text.contains("another program")) << said.shown[0].text.toStdString();
    }
}

// Another program changes Scrivane's launcher entry after taking wrote it: giving back
// leaves that entry as it now is (not the earlier one, nor none) and says so.
TEST_F(DesktopFixture, GivingBackLeavesALauncherEntryAnotherProgramChangedSinceTaking)
{
    writeOtherEntry("other.desktop");
    ASSERT_TRUE(writeAll(places.userList(), "[Default Applications]\ntext/plain=other.desktop;\n"));
    ModAss::Associations assoc(places);
    ASSERT_TRUE(assoc.AssociateTextFiles());
    // The bytes Scrivane wrote with one more line, as when a menu editor gives the entry an icon.
    const QByteArray theirs = readAll(places.entryPath()) + "Icon=their-icon\n";
    ASSERT_TRUE(writeAll(places.entryPath(), theirs));
    testenv::MessageRecorder said;
    frmAssoc dialog(assoc);
    dialog.show();
    dialog.Option2->click();
    dialog.cmdApply->click();
    // Both putting back an earlier entry and deleting this one would lose the other program's
    // line.
    EXPECT_EQ(readAll(places.entryPath()), theirs);
    ASSERT_EQ(said.shown.size(), 1);
    EXPECT_TRUE(said.shown[0].text.contains("another program")) << said.shown[0].text.toStdString();
    // The entry left alone does not hold up the rest: the list is given back all the same.
    EXPECT_EQ(assoc.defaultFor("text/plain"), "other.desktop");
}

// Given back twice, with the user's list changed between: the second changes nothing,
// and an edit the user made while Scrivane held the types stays after giving back.
TEST_F(DesktopFixture, GivingBackTwiceAndAfterTheUsersEditKeepsTheUsersLines)
{
    writeOtherEntry("other.desktop");
    const QByteArray list = "[Default Applications]\ntext/plain=other.desktop;\n";
    ASSERT_TRUE(writeAll(places.userList(), list));
    ModAss::Associations assoc(places);
    ASSERT_TRUE(assoc.AssociateTextFiles());
    ASSERT_TRUE(assoc.RestoreNotepadAssociation());
    EXPECT_EQ(readAll(places.userList()), list) << "a group the taking made goes with it";
    const QByteArray edited = list + "image/png=viewer.desktop;\n";
    ASSERT_TRUE(writeAll(places.userList(), edited));
    // Taken after the user's edit, so the second giving back is measured against the edited list.
    const QMap<QString, QByteArray> between = tree(dir.path());
    (void)assoc.RestoreNotepadAssociation();
    EXPECT_EQ(tree(dir.path()), between) << "a second giving back with nothing taken makes or changes no file";

    ASSERT_TRUE(assoc.AssociateTextFiles());
    QByteArray held = readAll(places.userList());
    // The new line goes in right below the heading, among the lines Scrivane holds at that moment.
    held.replace("[Default Applications]\n", "[Default Applications]\napplication/x-mine=mine.desktop;\n");
    ASSERT_TRUE(writeAll(places.userList(), held));
    ASSERT_TRUE(assoc.RestoreNotepadAssociation());
    // The list has changed since the taking, so a plain copy of the former file would lose the new
    // line. Only what Scrivane put in may go.
    const QByteArray after = readAll(places.userList());
    EXPECT_TRUE(after.contains("application/x-mine=mine.desktop;")) << after.constData();
    EXPECT_TRUE(after.contains("image/png=viewer.desktop;")) << after.constData();
    EXPECT_TRUE(after.contains("text/plain=other.desktop;")) << after.constData();
    // The word is part of Scrivane's desktop id, so this covers every type in both groups.
    EXPECT_FALSE(after.contains("velmora")) << after.constData();

    // A group the user had, empty, stays.
    const QByteArray withEmptyGroup = list + "\n[Added Associations]\n";
    ASSERT_TRUE(writeAll(places.userList(), withEmptyGroup));
    ASSERT_TRUE(assoc.AssociateTextFiles());
    ASSERT_TRUE(assoc.RestoreNotepadAssociation());
    // The empty heading was there before the taking, so it must be told apart from one that the
    // taking made, which goes as checked above.
    EXPECT_EQ(readAll(places.userList()), withEmptyGroup);
}

// An entry beside the others that cannot be read (too large for one) is left out of the
// cache, as the desktop's tool leaves out what it cannot read: the cache is still remade.
TEST_F(DesktopFixture, AnEntryThatCannotBeReadLeavesTheCacheRemadeWithoutIt)
{
    if (QStandardPaths::findExecutable("update-desktop-database").isEmpty())
        GTEST_SKIP() << "desktop-file-utils is not installed";
    const QString huge = QDir(places.dataHome).filePath("applications/huge.desktop");
    ASSERT_TRUE(writeAll(huge, "[Desktop Entry]\n"));
    // One byte past the bound for a small file, so the entry is not read.
    ASSERT_TRUE(QFile::resize(huge, platform::TextFile::kSmallFileLimit + 1)); // sparse: takes no disk
    ModAss::Associations assoc(places);
    // An unreadable entry does not stop the taking. An oversized cache does, as in
    // ACachePastTheBoundIsNotReadAndNothingIsTaken, because the cache has to be kept aside first.
    ASSERT_TRUE(assoc.AssociateTextFiles());
    const QByteArray cache = readAll(places.cachePath());
    EXPECT_TRUE(cache.contains("text/plain=velmora-scrivane.desktop;")) << cache.constData();
}

// The desktop's cache remade by another program while Scrivane held the types (a
// program installed since): giving back keeps what that program added to it.
TEST_F(DesktopFixture, GivingBackKeepsWhatTheCacheGainedSinceTaking)
{
    if (QStandardPaths::findExecutable("update-desktop-database").isEmpty())
        GTEST_SKIP() << "desktop-file-utils is not installed";
    const QString applications = QDir(places.dataHome).filePath("applications");
    ASSERT_TRUE(writeAll(QDir(applications).filePath("other.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=text/plain;\n"));
    // Makes the first cache, so that the taking finds a former one to keep.
    run("update-desktop-database", {applications});
    ModAss::Associations assoc(places);
    ASSERT_TRUE(assoc.AssociateTextFiles());
    ASSERT_TRUE(writeAll(QDir(applications).filePath("viewer.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=image/x-later;\n"));
    run("update-desktop-database", {applications});
    // Makes sure the cache really gained the line before giving back is put to the test.
    ASSERT_TRUE(readAll(places.cachePath()).contains("image/x-later=viewer.desktop;"));
    ASSERT_TRUE(assoc.RestoreNotepadAssociation());
    const QByteArray cache = readAll(places.cachePath());
    // The copy kept at the taking does not know viewer.desktop, so putting it back as it was would
    // drop this line.
    EXPECT_TRUE(cache.contains("image/x-later=viewer.desktop;")) << cache.constData();
    // other.desktop must be named for text again, and Scrivane's id must be gone from the same
    // cache.
    EXPECT_TRUE(cache.contains("text/plain=other.desktop;")) << cache.constData();
    EXPECT_FALSE(cache.contains("velmora")) << cache.constData();
}
