#include "platform/core/foldercopy.h"
#include "platform/core/filewriter.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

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

    // Another file of that name is the user's: kept, unless they said to replace it.
    const platform::FolderCopyResult kept = platform::copyIntoFolder(dir.filePath("elsewhere/a.wav"), dir.filePath("page"));
    EXPECT_FALSE(kept.ok());
    EXPECT_TRUE(kept.anotherFileThere);
    EXPECT_FALSE(kept.copied);
    EXPECT_EQ(readFile(dir.filePath("page/a.wav")), "old");
    const platform::FolderCopyResult over = platform::copyIntoFolder(dir.filePath("elsewhere/a.wav"), dir.filePath("page"),
                                                                     platform::ExistingFile::Replace);
    EXPECT_TRUE(over.copied);
    EXPECT_EQ(readFile(dir.filePath("page/a.wav")), "newer sound");
    // The same bytes there already: nothing to copy, nothing asked.
    const platform::FolderCopyResult same = platform::copyIntoFolder(dir.filePath("elsewhere/a.wav"), dir.filePath("page"));
    EXPECT_TRUE(same.ok());
    EXPECT_TRUE(same.sameBytes);
    EXPECT_FALSE(same.copied);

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

// A pipe, device, folder or socket in the folder under the file's name (or behind a
// link of that name), a link loop there or a folder that is a pipe: the copy is
// refused with the reason, and what is there is not replaced.
TEST(FolderCopy, ATargetThatIsNotARegularFileIsNeverReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("page"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("sources"));
    testenv::UnwrittenPipe pipe(dir.filePath("page/sound.wav"));
    ASSERT_TRUE(pipe.made());
    const auto kindOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : mode_t(0);
    };
    for (const testenv::WriteTarget& t : testenv::notRegularTargets(dir.filePath("page"), "sound.wav", pipe)) {
        SCOPED_TRACE(t.path.toStdString());
        const QFileInfo target(t.path);
        const QString source = QDir(dir.filePath("sources")).filePath(target.fileName());
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        file.close();
        const mode_t before = kindOf(t.path);
        platform::FolderCopyResult copy;
        EXPECT_TRUE(pipe.endsWithoutHelp([&] { copy = platform::copyIntoFolder(source, target.path()); }));
        EXPECT_FALSE(copy.ok());
        EXPECT_FALSE(copy.copied);
        EXPECT_TRUE(copy.error.contains(t.path)) << copy.error.toStdString();
        EXPECT_TRUE(copy.error.contains(t.reason)) << copy.error.toStdString();
        EXPECT_EQ(kindOf(t.path), before);
    }
}

// A file of that name the user cannot read is still theirs: not being able to
// compare it is no leave to replace it.
TEST(FolderCopy, AnUnreadableFileOfThatNameIsKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("page"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    const uid_t user = ::geteuid() == 0 ? uid_t(65534) : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? gid_t(65534) : ::getegid();
    for (const char* path : {"", "page", "elsewhere"})
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(path)).constData(), user, group), 0);
    // Root reads every file: the copy is made as an ordinary user.
    ASSERT_EQ(::setegid(group), 0);
    ASSERT_EQ(::seteuid(user), 0);
    const bool made = writeFile(dir.filePath("page/a.wav"), "mine") && writeFile(dir.filePath("elsewhere/a.wav"), "other")
        && QFile::setPermissions(dir.filePath("page/a.wav"), QFile::WriteOwner);
    platform::FolderCopyResult kept;
    if (made)
        kept = platform::copyIntoFolder(dir.filePath("elsewhere/a.wav"), dir.filePath("page"));
    QFile::setPermissions(dir.filePath("page/a.wav"), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(::seteuid(::getuid()), 0);
    ASSERT_EQ(::setegid(::getgid()), 0);
    ASSERT_TRUE(made);
    EXPECT_FALSE(kept.ok());
    EXPECT_TRUE(kept.anotherFileThere);
    EXPECT_FALSE(kept.copied);
    EXPECT_EQ(readFile(dir.filePath("page/a.wav")), "mine");
}

// A large file of the same size whose bytes differ only near the end (past the
// first pieces compared) is another file; one of the same bytes needs no copy.
TEST(FolderCopy, ALargeFileOfTheSameSizeIsComparedWhole)
{
    QFile real(QStringLiteral("/usr/share/doc/libboost-filesystem1.74.0/copyright"));
    if (!real.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no large file to copy here";
    const QByteArray bytes = real.readAll();
    ASSERT_GT(bytes.size(), 1 << 20);
    QByteArray changed = bytes;
    changed[changed.size() - 2] = changed[changed.size() - 2] ^ 1;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("page"));
    ASSERT_TRUE(writeFile(dir.filePath("page/copyright"), changed));
    const platform::FolderCopyResult kept = platform::copyIntoFolder(real.fileName(), dir.filePath("page"));
    EXPECT_TRUE(kept.anotherFileThere);
    EXPECT_EQ(readFile(dir.filePath("page/copyright")), changed);
    const platform::FolderCopyResult over =
        platform::copyIntoFolder(real.fileName(), dir.filePath("page"), platform::ExistingFile::Replace);
    EXPECT_TRUE(over.copied);
    EXPECT_EQ(readFile(dir.filePath("page/copyright")), bytes);
    const platform::FolderCopyResult same = platform::copyIntoFolder(real.fileName(), dir.filePath("page"));
    EXPECT_TRUE(same.sameBytes);
    EXPECT_FALSE(same.copied);
}

// A link under the name, or a file with other names, is never replaced: asking the
// user whether to replace it would be a question whose Yes fails. The copy is
// refused at once, and what stands there is left as it was.
TEST(FolderCopy, ALinkOrAFileWithOtherNamesIsNoFileToAskAbout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("page"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    ASSERT_TRUE(writeFile(dir.filePath("elsewhere/a.png"), "picked"));
    ASSERT_TRUE(writeFile(dir.filePath("thesis.txt"), "thesis"));
    const QString target = dir.filePath("page/a.png");
    const std::pair<const char*, std::function<bool()>> rows[] = {
        {"a link", [&] { return QFile::link(dir.filePath("thesis.txt"), target); }},
        {"a hard link", [&] { return ::link(QFile::encodeName(dir.filePath("thesis.txt")).constData(),
                                             QFile::encodeName(target).constData()) == 0; }},
    };
    for (const auto& [what, make] : rows) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(make());
        for (const platform::ExistingFile existing : {platform::ExistingFile::Keep, platform::ExistingFile::Replace}) {
            const platform::FolderCopyResult copy =
                platform::copyIntoFolder(dir.filePath("elsewhere/a.png"), dir.filePath("page"), existing);
            EXPECT_FALSE(copy.ok());
            EXPECT_FALSE(copy.anotherFileThere);
            EXPECT_FALSE(copy.copied);
            EXPECT_TRUE(copy.error.contains(target)) << copy.error.toStdString();
        }
        EXPECT_EQ(readFile(dir.filePath("thesis.txt")), "thesis");
        ASSERT_TRUE(QFile::remove(target));
    }
}

// Another program rewrites the copy the instant it took its name in the folder (a watcher,
// a sync tool): the copy is given as the writer made it, so a window that takes it as its
// file finds that change at its next save, and never takes it for its own.
TEST(FolderCopy, TheCopyIsGivenAsTheWriterMadeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("page")));
    const QString source = dir.filePath(QStringLiteral("pic.bmp"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'p')) == 4096);
    }
    const QString target = dir.filePath(QStringLiteral("page/pic.bmp"));
    bool changed = false;
    platform::FileWriter::Testing::setAfterSave([&](const QString& saved) {
        if (changed || QFileInfo(saved).absoluteFilePath() != QFileInfo(target).absoluteFilePath())
            return;
        QFile file(saved);
        changed = file.open(QIODevice::ReadWrite) && file.write("another program's bytes") > 0;
    });
    const auto unhook = qScopeGuard([] { platform::FileWriter::Testing::setAfterSave({}); });
    const platform::FolderCopyResult copy = platform::copyIntoFolder(source, dir.filePath(QStringLiteral("page")));
    ASSERT_TRUE(copy.copied) << copy.error.toStdString();
    ASSERT_TRUE(changed);
    ASSERT_TRUE(copy.written.isKnown());
    EXPECT_EQ(copy.written.changeNow(), platform::FileIdentity::Change::Changed);
}
