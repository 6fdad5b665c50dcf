/*
 * Checks how changeExtension replaces or adds an extension as plain text, and how longPathName
 * resolves paths on the real file system. The first needs no files, so its rows are made-up paths;
 * the second works on a folder and file created for the test.
 */
#include "platform/core/pathtext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::PathText::changeExtension;
using platform::PathText::longPathName;

TEST(PathText, ChangeExtensionLooksOnlyAtTheFileName)
{
    struct Row {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const Row rows[] = {
        {"/a.b/page", "txt", "/a.b/page.txt"},        // a folder's dot is no extension
        {"/a.b/page.htm", "txt", "/a.b/page.txt"},
        {"/a.b/page", "", "/a.b/page"},
        {"/a.b/", "txt", "/a.b/.txt"},                // no file name: nothing to cut
        {"/a/.profile", "bak", "/a/.bak"},            // the last dot of the name, wherever it stands
        {"/a/page.", "htm", "/a/page.htm"},
        {"", "txt", ".txt"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(changeExtension(row.path, row.extension), QString(row.expected));
    }
}

TEST(PathText, LongPathNameGivesTheAbsolutePathOfWhatExists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("My Pages");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/index.htm");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString root = dir.path();

    EXPECT_EQ(longPathName(folder + "/index.htm"), root + "/My Pages/index.htm");
    EXPECT_EQ(longPathName(folder), root + "/My Pages");
    EXPECT_EQ(longPathName(folder + "/../My Pages/./index.htm"), root + "/My Pages/index.htm");

    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow. The check in between is an EXPECT, which does not return early and so cannot skip
    // the restore.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    EXPECT_EQ(longPathName("index.htm"), root + "/My Pages/index.htm");
    QDir::setCurrent(saved);

    // A missing file in a real folder, a web address and an empty path each give an empty string.
    for (const QString& missing : {folder + "/nothing.htm", QString("http://velmora.example/index.htm"), QString()}) {
        SCOPED_TRACE(missing.toStdString());
        EXPECT_EQ(longPathName(missing), QString());
    }
}
