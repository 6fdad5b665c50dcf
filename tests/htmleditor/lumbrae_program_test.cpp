// The program's own editing control: the main window on the web-engine page
// editor, and the Lumbrae program started with a quoted page path.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "platform/core/textfile.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "tests/support/pagescript.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <functional>
#include <utility>
#include <map>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Waits for the control's documents until `done` holds; false after `rounds`
// completed documents (or a minute without one).
template <typename Condition>
bool waitForDocument(EditControl* control, Condition done, int rounds = 6)
{
    QSignalSpy completes(control, &EditControl::DocumentComplete);
    for (int i = 0; i < rounds && !done(); ++i) {
        if (!completes.wait(60000))
            break;
    }
    return done();
}

} // namespace

TEST(LumbraeProgram, MainWindowLoadsAQuotedPathAndSavesItByteForByte)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("my site"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("old page.html"));
    // A page in the engine's own form, in Windows-1252 with CR LF line ends.
    const QByteArray bytes = "<!DOCTYPE html><!-- kept --><html><head><title>Caf\xE9</title></head>\r\n"
                             "<body>\r\n<p>Men\xFC \x80 5</p>\r\n</body></html>";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes));

    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    auto* control = new DhtmlEditControl;
    MainForm form(control, std::move(options));
    form.Form_Load(QLatin1Char('"') + path + QLatin1Char('"'));
    form.show();
    ASSERT_TRUE(waitForDocument(control, [&] { return control->CurrentDocumentPath().value == path; }));

    EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("root/Temp/Undo1.html"))), bytes);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarn Web Edit: old page.html"));
    EXPECT_FALSE(control->BrowseMode());

    // Written over by another program meanwhile: the Save asks, and Yes writes the page back.
    {
        // By other means than this program's writer.
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(other.write("overwritten"), 11);
    }
    {
        testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
        form.FileSave_Click();
        ASSERT_EQ(yes.shown.size(), 1);
        EXPECT_TRUE(yes.shown[0].text.contains(QStringLiteral("changed by another program")))
            << yes.shown[0].text.toStdString();
    }
    EXPECT_EQ(bytesOf(path), bytes);
    EXPECT_FALSE(control->IsDirty().value);
}

// On the engine's own page editor: a link planted at the restore file's name is left
// as it is, the page it leads to untouched; the page loads all the same, the user is
// told why it has no restore point, and the Restore menu offers none.
TEST(LumbraeProgram, ARestorePointThatCannotBeWrittenIsSaidAndNotOffered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    const QByteArray bytes = "<html><body><p>the page</p></body></html>\n";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes));
    const QString thesis = dir.filePath(QStringLiteral("thesis.txt"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(thesis), "my thesis\n"));
    const QString temp = dir.filePath(QStringLiteral("root/Temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString restore = QDir(temp).filePath(QStringLiteral("Undo1.html"));
    ASSERT_TRUE(QFile::link(thesis, restore));

    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    auto* control = new DhtmlEditControl;
    MainForm form(control, std::move(options));
    testenv::MessageRecorder boxes;
    form.Form_Load(path);
    form.show();
    ASSERT_TRUE(waitForDocument(control, [&] { return control->CurrentDocumentPath().value == path; }));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quarn Web Edit: AddRestorePoint"));
    EXPECT_TRUE(boxes.shown[0].text.contains(restore)) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(bytesOf(thesis), QByteArray("my thesis\n"));
    EXPECT_EQ(QFile::symLinkTarget(restore), thesis);
    EXPECT_EQ(bytesOf(path), bytes);
    auto* menu = form.findChild<QMenu*>(QStringLiteral("undoStuck"));
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions())
        EXPECT_FALSE(item->isVisible() && item->text().startsWith(QStringLiteral("Backup"))) << item->text().toStdString();
}

TEST(LumbraeProgram, ProgramStartsOnAQuotedPathWithBlanks)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("a folder"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("index page.html"));
    const QByteArray bytes = "<html>\n<body><p>started</p></body>\n</html>\n";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes));
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString temp = QDir(root).filePath(QStringLiteral("Temp"));
    QDir().mkpath(temp);

    // The restore point of the page shows that the program loaded it.
    QFileSystemWatcher watcher({temp});
    QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_HOME"), root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    // Tests before this one may have left HOME on a folder that is gone; the
    // program's web engine keeps its data there.
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/Lumbrae"), {QLatin1Char('"') + path + QLatin1Char('"')});
    ASSERT_TRUE(program.waitForStarted());
    const QString restore = QDir(temp).filePath(QStringLiteral("Undo1.html"));
    while (!QFile::exists(restore) && program.state() == QProcess::Running)
        if (!changed.wait(60000))
            break;
    program.kill();
    program.waitForFinished();
    EXPECT_EQ(bytesOf(restore), bytes);
}

namespace {

// Every file below `folder`, by relative path, with its bytes.
std::map<QString, QByteArray> treeOf(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files[QDir(folder).relativeFilePath(file)] = bytesOf(file);
    }
    return files;
}

// The files the build lists as shipped with the programs; none when it lists none.
QStringList shippedFiles()
{
    QFile manifest(QStringLiteral(VELMORA_BIN_DIR "/shipped-files.txt"));
    QStringList shipped;
    if (!manifest.open(QIODevice::ReadOnly))
        return shipped;
    for (const QByteArray& line : manifest.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            shipped << QString::fromUtf8(line.trimmed());
    return shipped;
}

// A programs' folder made at `install` as a user copies one: `files` of the build,
// each in its place below the folder.
void copyProgramsFolder(const QString& install, const QStringList& files)
{
    for (const QString& file : files) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(QDir(install).filePath(file)).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/") + file, QDir(install).filePath(file)))
            << file.toStdString();
    }
}

// The root the program makes for a user whose home is `dir` and who names none: in
// the desktop's data folder there.
QString rootMadeFor(const QString& dir)
{
    return QDir(dir).filePath(QStringLiteral("data/velmora"));
}

// Where Lumbrae runs: the user's home is `dir`, the desktop's folders below it.
struct LumbraeRun {
    QString install;         // the programs' folder the program is started from
    QString dir;             // the user's home
    QString workingFolder;   // the folder the program starts in
    QString home;            // VELMORA_HOME; none named when empty
    QString root() const { return rootMadeFor(dir); }
    QString restorePoint() const { return QDir(root()).filePath(QStringLiteral("Temp/Undo1.html")); }

    // Starts the program on `page` and ends it once the page's restore point in the
    // user's root holds `bytes` (the program has loaded it, past its seeding of the
    // root), once `stop` holds, or once the program ended by itself. False when none
    // of these came within two minutes.
    bool untilRestored(const QString& page, const QByteArray& bytes, const std::function<bool()>& stop = {}) const
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (home.isEmpty())
            environment.remove(QStringLiteral("VELMORA_HOME"));
        else
            environment.insert(QStringLiteral("VELMORA_HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(dir).filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("HOME"), dir);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(dir).filePath(QStringLiteral("data")));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(workingFolder);
        program.start(QDir(install).filePath(QStringLiteral("Lumbrae")), {page});
        if (!program.waitForStarted())
            return false;
        const QString undo = restorePoint();
        const bool restored = QTest::qWaitFor(
            [&] { return bytesOf(undo) == bytes || (stop && stop()) || program.state() != QProcess::Running; },
            120000);
        program.kill();
        program.waitForFinished();
        return restored;
    }
};

// The programs' folder `install` as it was `before` the program ran.
void expectUnchanged(const QString& install, const std::map<QString, QByteArray>& before)
{
    const auto after = treeOf(install);
    for (const auto& [name, content] : after)
        EXPECT_TRUE(before.count(name) && before.at(name) == content)
            << name.toStdString() << " was written in the programs' folder";
    EXPECT_EQ(after.size(), before.size());
}

// Each of `files` in `root` whole, as the programs' folder `install` ships it.
void expectAsShipped(const QString& root, const QString& install, const QStringList& files)
{
    for (const QString& file : files)
        EXPECT_TRUE(bytesOf(QDir(root).filePath(file)) == bytesOf(QDir(install).filePath(file)))
            << file.toStdString() << " is not in the root as shipped";
}

} // namespace

// A user runs the program from a folder they may write (a build tree, an install
// made as root) without a suite root of their own: the programs' folder stays as it
// was, another user's working files lying there included, and the root made for the
// user holds the shipped files the build lists and nothing else of that folder.
TEST(LumbraeProgram, ARunFromAWritableProgramFolderLeavesItAsItWas)
{
    QTemporaryDir dir;
    const QString install = dir.filePath(QStringLiteral("install"));
    const QStringList shipped = shippedFiles();
    ASSERT_FALSE(shipped.isEmpty()) << "the build lists no shipped files";
    ASSERT_NO_FATAL_FAILURE(
        copyProgramsFolder(install, shipped + QStringList{QStringLiteral("shipped-files.txt"), QStringLiteral("Lumbrae")}));
    // What another user's run left there: a restore point and a web note.
    ASSERT_TRUE(QDir().mkpath(QDir(install).filePath(QStringLiteral("Temp"))));
    ASSERT_TRUE(QDir().mkpath(QDir(install).filePath(QStringLiteral("Links"))));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::OwnName(QDir(install).filePath(QStringLiteral("Temp/Undo1.html"))),
                                               "<html><body>another user's page</body></html>"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(QDir(install).filePath(QStringLiteral("Links/Day Bank.html"))),
                                               "another user's note"));
    const auto before = treeOf(install);

    const QString page = dir.filePath(QStringLiteral("page.html"));
    const QByteArray bytes = "<html>\n<body><p>mine</p></body>\n</html>\n";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(page), bytes));
    const LumbraeRun run{install, dir.path(), dir.path(), {}};
    // The page's restore point shows the program has loaded it, wherever it was written.
    ASSERT_TRUE(run.untilRestored(page, bytes, [&] { return treeOf(install) != before; }))
        << "the program wrote no restore point";

    expectUnchanged(install, before);
    const QString root = run.root();
    EXPECT_EQ(bytesOf(run.restorePoint()), bytes);
    // The new root: the shipped files, whole, and what the program itself made.
    expectAsShipped(root, install, shipped);
    // Nothing else of the programs' folder came into it.
    for (const auto& [name, content] : treeOf(root))
        EXPECT_TRUE(shipped.contains(name) || !before.count(name) || before.at(name) != content)
            << name.toStdString() << " came into the new root from the programs' folder";
    EXPECT_FALSE(QFile::exists(QDir(root).filePath(QStringLiteral("Links/Day Bank.html"))));
}

// A suite root named (VELMORA_HOME) at the programs' folder, at a folder inside it, or
// at a link leading there, is not taken: the programs' folder is never written, and
// the user's working files go to the root the desktop's data folder gives.
TEST(LumbraeProgram, ARootNamedInsideTheProgramFolderIsNotWritten)
{
    struct Case {
        const char* name;
        std::function<QString(const QString& install, const QString& dir)> root;
    };
    const Case cases[] = {
        {"the programs' folder itself", [](const QString& install, const QString&) { return install; }},
        {"a working folder inside it",
         [](const QString& install, const QString&) { return QDir(install).filePath(QStringLiteral("Help")); }},
        {"a folder inside it not made yet",
         [](const QString& install, const QString&) { return QDir(install).filePath(QStringLiteral("work/root")); }},
        {"a link to it",
         [](const QString& install, const QString& dir) {
             const QString link = QDir(dir).filePath(QStringLiteral("my root"));
             return QFile::link(install, link) ? link : QString();
         }},
        {"spelt relative to the folder the program starts in",
         [](const QString&, const QString&) { return QStringLiteral("./work"); }},
    };
    const QStringList shipped = shippedFiles();
    ASSERT_FALSE(shipped.isEmpty()) << "the build lists no shipped files";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString install = dir.filePath(QStringLiteral("install"));
        ASSERT_NO_FATAL_FAILURE(copyProgramsFolder(
            install, shipped + QStringList{QStringLiteral("shipped-files.txt"), QStringLiteral("Lumbrae")}));
        const auto before = treeOf(install);
        const QString named = c.root(install, dir.path());
        ASSERT_FALSE(named.isEmpty());

        const QString page = dir.filePath(QStringLiteral("page.html"));
        const QByteArray bytes = "<html>\n<body><p>mine</p></body>\n</html>\n";
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(page), bytes));
        const LumbraeRun run{install, dir.path(), install, named};
        // The page's restore point shows the program has loaded it, wherever it was written.
        EXPECT_TRUE(run.untilRestored(page, bytes, [&] { return treeOf(install) != before; }))
            << "the program wrote no restore point";

        expectUnchanged(install, before);
        EXPECT_EQ(bytesOf(run.restorePoint()), bytes);
        expectAsShipped(run.root(), install, shipped);
    }
}

// A root seeded from a list of shipped files that has since grown (a later build ships
// a new page; the list was cut short when the programs were copied) receives the files
// it lacks at the next start; the user's own work there, a shipped file the user changed
// among it, is left as it is.
TEST(LumbraeProgram, ARootSeededFromAnEarlierListReceivesWhatTheListNowAdds)
{
    QTemporaryDir dir;
    const QString install = dir.filePath(QStringLiteral("install"));
    const QStringList shipped = shippedFiles();
    ASSERT_GE(shipped.size(), 4) << "the build lists too few shipped files";
    ASSERT_NO_FATAL_FAILURE(copyProgramsFolder(install, shipped + QStringList{QStringLiteral("Lumbrae")}));
    const QString list = QDir(install).filePath(QStringLiteral("shipped-files.txt"));
    const auto writeList = [&list](const QStringList& files) {
        QFile::remove(list);
        return platform::TextFile::writeBytes(platform::FileWriter::OwnName(list),
                                              (files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    };
    const QStringList earlier = shipped.mid(0, shipped.size() / 2);
    const LumbraeRun lumbrae{install, dir.path(), dir.path(), {}};
    const QString root = lumbrae.root();
    const QString page = dir.filePath(QStringLiteral("page.html"));
    const auto run = [&](const QByteArray& bytes) {
        return platform::TextFile::writeBytes(platform::FileWriter::UsersName(page), bytes)
            && lumbrae.untilRestored(page, bytes) && bytesOf(lumbrae.restorePoint()) == bytes;
    };

    ASSERT_TRUE(writeList(earlier));
    ASSERT_TRUE(run("<html><body><p>first</p></body></html>\n")) << "the program wrote no restore point";
    for (const QString& file : earlier)
        ASSERT_TRUE(QFile::exists(QDir(root).filePath(file))) << file.toStdString();
    ASSERT_FALSE(QFile::exists(QDir(root).filePath(shipped.constLast())));
    // The user's own change to a shipped file of the root.
    const QString changed = QDir(root).filePath(earlier.constFirst());
    QFile::remove(changed);
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(changed), "my own version\n"));

    ASSERT_TRUE(writeList(shipped));
    ASSERT_TRUE(run("<html><body><p>second</p></body></html>\n")) << "the program wrote no restore point";
    expectAsShipped(root, install, shipped.mid(1));
    EXPECT_EQ(bytesOf(changed), QByteArray("my own version\n"));
}

// A shipped file the user deleted from the root stays deleted: a later list of shipped
// files brings only the files no list seeded the root from before, and a user who
// starts the programs from two installs in turn (a build tree and a copy that lists
// fewer files) does not get back at each switch what was deleted.
TEST(LumbraeProgram, AShippedFileTheUserDeletedDoesNotComeBackWhenTheListChanges)
{
    QTemporaryDir dir;
    const QStringList shipped = shippedFiles();
    ASSERT_GE(shipped.size(), 4) << "the build lists too few shipped files";
    const QStringList earlier = shipped.mid(0, shipped.size() / 2);
    const QString older = dir.filePath(QStringLiteral("older"));
    const QString newer = dir.filePath(QStringLiteral("newer"));
    for (const auto& [install, listed] : {std::pair{older, earlier}, std::pair{newer, shipped}}) {
        ASSERT_NO_FATAL_FAILURE(copyProgramsFolder(install, shipped + QStringList{QStringLiteral("Lumbrae")}));
        ASSERT_TRUE(platform::TextFile::writeBytes(
            platform::FileWriter::OwnName(QDir(install).filePath(QStringLiteral("shipped-files.txt"))),
            (listed.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()));
    }
    const QString root = rootMadeFor(dir.path());
    const QString page = dir.filePath(QStringLiteral("page.html"));
    int runs = 0;
    const auto run = [&](const QString& install) {
        const QByteArray bytes = QStringLiteral("<html><body><p>run %1</p></body></html>\n").arg(++runs).toUtf8();
        const LumbraeRun lumbrae{install, dir.path(), dir.path(), {}};
        return platform::TextFile::writeBytes(platform::FileWriter::UsersName(page), bytes)
            && lumbrae.untilRestored(page, bytes) && bytesOf(lumbrae.restorePoint()) == bytes;
    };
    const auto inRoot = [&root](const QString& file) { return QFile::exists(QDir(root).filePath(file)); };

    ASSERT_TRUE(run(older)) << "the program wrote no restore point";
    ASSERT_TRUE(inRoot(earlier.at(1)));
    ASSERT_TRUE(QFile::remove(QDir(root).filePath(earlier.at(1))));

    ASSERT_TRUE(run(newer)) << "the program wrote no restore point";
    EXPECT_EQ(bytesOf(QDir(root).filePath(shipped.constLast())), bytesOf(QDir(newer).filePath(shipped.constLast())))
        << "the file the later list adds was not seeded";
    EXPECT_FALSE(inRoot(earlier.at(1))) << earlier.at(1).toStdString() << " came back after the user deleted it";
    ASSERT_TRUE(QFile::remove(QDir(root).filePath(shipped.constLast())));

    // Back and forth between the two installs.
    ASSERT_TRUE(run(older)) << "the program wrote no restore point";
    ASSERT_TRUE(run(newer)) << "the program wrote no restore point";
    EXPECT_FALSE(inRoot(earlier.at(1))) << earlier.at(1).toStdString() << " came back after the user deleted it";
    EXPECT_FALSE(inRoot(shipped.constLast())) << shipped.constLast().toStdString()
                                              << " came back after the user deleted it";
    for (const QString& file : shipped.mid(2, shipped.size() - 3))
        EXPECT_EQ(bytesOf(QDir(root).filePath(file)), bytesOf(QDir(newer).filePath(file))) << file.toStdString();
}

// The control may finish its first empty page before the window asks for the
// start page (or not finish it at all): the page still loads.
TEST(LumbraeProgram, StartPageLoadsWhenTheControlWasReadyFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start.html"));
    const QByteArray bytes = "<html><body><p>start page</p></body></html>\n";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes));

    auto* control = new DhtmlEditControl;
    QSignalSpy first(control, &EditControl::DocumentComplete);
    ASSERT_TRUE(first.wait(60000));

    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    MainForm form(control, std::move(options));
    form.Form_Load(path);
    form.show();
    ASSERT_TRUE(waitForDocument(control, [&] { return control->CurrentDocumentPath().value == path; }, 2));
    EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("root/Temp/Undo1.html"))), bytes);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarn Web Edit: start.html"));
}

// An object tag on the clipboard (as the object-tag program leaves it) lands in
// the page through Insert from Clipboard, parameters and all.
TEST(LumbraeProgram, InsertFromClipboardKeepsAnObjectTag)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), "<html><body><p>old</p></body></html>\n"));
    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    auto* control = new DhtmlEditControl;
    MainForm form(control, std::move(options));
    form.Form_Load(path);
    form.show();
    ASSERT_TRUE(waitForDocument(control, [&] { return control->CurrentDocumentPath().value == path; }));

    const QString tag = QStringLiteral("<object classid=\"clsid:05589FA1-C356-11CE-BF01-00AA0055595A\" width=\"320\" "
                                       "height=\"240\"><param name=\"FileName\" value=\"clip.avi\"></object>");
    QApplication::clipboard()->setText(tag);
    // The user's caret, inside the paragraph.
    auto* edit = qobject_cast<platform::DhtmlEdit*>(control->widget());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(testenv::runPageScript(edit->view()->page(),
                                       QStringLiteral("getSelection().collapse(document.querySelector('p').firstChild, 1)"),
                                       QWebEngineScript::ApplicationWorld, 60000));
    form.HTMLInsertCLIP_Click();
    const QString page = control->DocumentHTML().value;
    EXPECT_TRUE(page.contains(QStringLiteral("<p>o") + tag + QStringLiteral("ld</p>"))) << page.toStdString();
}
