#include "platform/widgets/filedialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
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
