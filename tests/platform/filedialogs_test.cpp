#include "platform/widgets/filedialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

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
