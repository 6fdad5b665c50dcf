#include "platform/core/foldercopy.h"
#include "tests/support/unwrittenpipe.h"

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

// A name that is no regular file is never copied: refused at once, named, and
// nothing is left in the folder.
TEST(FolderCopy, ANameThatIsNotARegularFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("page"));
    testenv::UnwrittenPipe pipe(dir.filePath("sound.wav"));
    ASSERT_TRUE(pipe.made());
    for (const QString& name : testenv::notRegularFiles(dir.path(), "sound.wav", pipe)) {
        SCOPED_TRACE(name.toStdString());
        platform::FolderCopyResult copy;
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] { copy = platform::copyIntoFolder(name, dir.filePath("page")); }));
        EXPECT_FALSE(copy.ok());
        EXPECT_TRUE(copy.error.contains(name)) << copy.error.toStdString();
        EXPECT_TRUE(copy.error.contains("not a regular file")) << copy.error.toStdString();
        EXPECT_TRUE(QDir(dir.filePath("page")).isEmpty());
    }
}
