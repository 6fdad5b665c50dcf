#include "platform/core/foldercopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(FolderCopy, NeverOntoItselfAndWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("page"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    ASSERT_TRUE(writeFile(dir.filePath("page/a.wav"), "old"));
    ASSERT_TRUE(writeFile(dir.filePath("elsewhere/a.wav"), "newer sound"));
    ASSERT_TRUE(QFile::link(dir.filePath("page"), dir.filePath("linked")));

    const platform::FolderCopyResult self = platform::copyIntoFolder(dir.filePath("linked/a.wav"), dir.filePath("page"));
    EXPECT_TRUE(self.ok());
    EXPECT_TRUE(self.sameFile);
    EXPECT_EQ(readFile(dir.filePath("page/a.wav")), "old");

    const platform::FolderCopyResult over = platform::copyIntoFolder(dir.filePath("elsewhere/a.wav"), dir.filePath("page"));
    EXPECT_TRUE(over.copied);
    EXPECT_EQ(readFile(dir.filePath("page/a.wav")), "newer sound");

    const platform::FolderCopyResult missing = platform::copyIntoFolder(dir.filePath("none.wav"), dir.filePath("page"));
    EXPECT_FALSE(missing.ok());
    const platform::FolderCopyResult noFolder =
        platform::copyIntoFolder(dir.filePath("elsewhere/a.wav"), dir.filePath("absent/deeper"));
    EXPECT_FALSE(noFolder.ok());
}
