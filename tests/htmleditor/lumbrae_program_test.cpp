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
#include <QFile>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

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
    ASSERT_TRUE(platform::TextFile::writeBytes(path, bytes));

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
    ASSERT_TRUE(platform::TextFile::writeBytes(path, "overwritten"));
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
    ASSERT_TRUE(platform::TextFile::writeBytes(path, bytes));
    const QString thesis = dir.filePath(QStringLiteral("thesis.txt"));
    ASSERT_TRUE(platform::TextFile::writeBytes(thesis, "my thesis\n"));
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
    ASSERT_TRUE(platform::TextFile::writeBytes(path, bytes));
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

// The control may finish its first empty page before the window asks for the
// start page (or not finish it at all): the page still loads.
TEST(LumbraeProgram, StartPageLoadsWhenTheControlWasReadyFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start.html"));
    const QByteArray bytes = "<html><body><p>start page</p></body></html>\n";
    ASSERT_TRUE(platform::TextFile::writeBytes(path, bytes));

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
    ASSERT_TRUE(platform::TextFile::writeBytes(path, "<html><body><p>old</p></body></html>\n"));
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
