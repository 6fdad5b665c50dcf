#include "platform/widgets/filedialogs.h"

#include "platform/core/folders.h"
#include "tests/support/hungmount.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using platform::fileDialogFilters;

TEST(FileDialogFilters, EveryFilterNamesWhatItLists)
{
    const struct {
        const char* filter;
        QStringList names;
    } rows[] = {
        {"Text (*.txt)|*.txt|All|*.*", {"Text (*.txt) (*.txt)", "All (*.*)"}},
        {"Web Page (*.html)|*.htm*", {"Web Page (*.html) (*.htm*)"}},
        {"Pictures|*.jpg; *.gif ;", {"Pictures (*.jpg *.gif)"}},
        {"", {"All Files (*)"}},
        {"Internet Files(*.*}", {"Internet Files(*.*} (*)"}},
        {"Text|*.txt|Rest", {"Text (*.txt)", "Rest (*)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filter);
        EXPECT_EQ(fileDialogFilters(QString::fromUtf8(row.filter)), row.names);
    }
}

// The save dialog a window shows with no filter of its own (the source window's
// Save As after an earlier Open set none) still offers a type to choose.
TEST(FileDialogFilters, ADialogWithNoFilterStillListsFiles)
{
    QStringList shown;
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->nameFilters();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        dialog->reject();
        ASSERT_NE(types, nullptr);
        EXPECT_GT(types->count(), 0);
    });
    platform::QtFileDialogs dialogs;
    EXPECT_FALSE(dialogs.saveFile(nullptr, platform::FileDialogRequest{}).has_value());
    EXPECT_EQ(shown, QStringList{"All Files (*)"});
}

// A dialog given a name without a folder (Save As of "Untitled.txt"), or nothing,
// opens in the home folder, as the programs' first dialogs do: not in the folder the
// program was started from, often the programs' own.
TEST(FileDialogFolder, ANameWithoutAFolderIsOfferedInTheHomeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("home")) && QDir().mkpath(dir.filePath("programs")));
    const QByteArray home = qgetenv("HOME");
    const QString started = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(dir.filePath("home")));
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("programs")));
    platform::FileDialogsTesting::forgetLastFolder();
    struct Row {
        const char* name;
        bool save;
        const char* fileName;
    };
    for (const Row& row : {Row{"open, nothing given", false, ""}, Row{"save, a bare name", true, "Untitled.txt"},
                           Row{"open, the last bare name", false, "notes.txt"}}) {
        SCOPED_TRACE(row.name);
        QString shown;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&shown] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shown = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        driver.start(20);
        platform::QtFileDialogs dialogs;
        platform::FileDialogRequest request;
        request.fileName = QString::fromLatin1(row.fileName);
        (void)(row.save ? dialogs.saveFile(nullptr, request) : dialogs.openFile(nullptr, request));
        EXPECT_EQ(shown, dir.filePath("home"));
    }
    QDir::setCurrent(started);
    qputenv("HOME", home);
}

// A folder on a mount that no longer answers, given to a window's file dialog as its folder,
// as a file's own Save As or to the one-file dialogs: it is asked about off the window's
// thread and, after the bound, the user is told and the dialog opens in the home folder.
// The window's events go on meanwhile.
TEST(FileDialogFolder, AFolderWhoseFileSystemHangsIsSaidSoAndTheDialogOpensAtHome)
{
    // The toolkit's dialogs open first where the last one of the run was: an earlier test's
    // folder, removed since, whose parent would hold the mount. This run's starts at home.
    {
        QFileDialog earlier;
        earlier.setDirectory(platform::Folders::dialogFolder(QString()));
    }
    testenv::HungMount hung;
    if (!hung.mounted())
        GTEST_SKIP() << "no user-space file system can be mounted here (it needs root and /dev/fuse)";
    platform::FileDialogsTesting::forgetLastFolder();
    const QString home = platform::Folders::dialogFolder(QString());
    const QString inside = hung.path() + "/report.txt";
    const struct {
        const char* name;
        std::function<void()> show;
    } rows[] = {
        {"save, the folder asked for", [&] {
             platform::FileDialogRequest request;
             request.initialFolder = hung.path();
             request.fileName = "report.txt";
             (void)platform::QtFileDialogs().saveFile(nullptr, request);
         }},
        {"save as, a file there", [&] {
             platform::FileDialogRequest request;
             request.fileName = inside;
             (void)platform::QtFileDialogs().saveFile(nullptr, request);
         }},
        {"open, the folder asked for", [&] {
             platform::FileDialogRequest request;
             request.initialFolder = hung.path();
             (void)platform::QtFileDialogs().openFile(nullptr, request);
         }},
        {"one file to save", [&] { (void)platform::DialogStart::saveFileName(nullptr, "Save", inside); }},
        {"one file to open", [&] { (void)platform::DialogStart::openFileName(nullptr, "Open", hung.path()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testenv::FreezeWatch watch(hung, std::chrono::seconds(60));
        testenv::MessageRecorder boxes;
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(100);
        QString shown;
        QString offered;
        int ticksWhenShown = -1;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shown = dialog->directory().absolutePath();
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    offered = name->text();
                ticksWhenShown = ticks;
                dialog->reject();
            }
        });
        driver.start(20);
        row.show();
        watch.over();
        ASSERT_FALSE(watch.frozen()) << "FROZEN: the dialog still waited on the file system after 60 s";
        EXPECT_GT(ticksWhenShown, 5) << "no events were handled while the folder was asked about";
        EXPECT_EQ(shown, home);
        if (QString(row.name).contains("save"))
            EXPECT_EQ(offered, "report.txt");
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains("does not answer")) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains(hung.path())) << boxes.shown[0].text.toStdString();
    }
}
