#include "downloader/resumerecord.h"

#include "tests/downloader/peers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777u : 0u;
}
} // namespace

// The records of abandoned downloads go, and the file that keeps them is the user's alone.
TEST(ResumeRecords, LengthsAreKeptWithoutValidatorsAndAbandonedRecordsGo)
{
    QTemporaryDir settings;
    QTemporaryDir downloads;
    const platform::SettingsStore store(settings.path());
    ResumeRecords records(store);
    const QString url = QStringLiteral("http://u:secret@127.0.0.1/f.bin");
    QStringList targets;
    for (int i = 0; i < 40; ++i) {
        const QString target = downloads.filePath(QStringLiteral("f%1.bin").arg(i));
        ASSERT_TRUE(peers::writeFile(target, "part"));
        records.remember(target, url, {i % 2 ? QStringLiteral("\"tag%1\"").arg(i) : QString(), 1000 + i});
        targets << target;
    }
    const QString file = store.filePath(QStringLiteral("Quarn Download"));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_FALSE(peers::readFile(file).contains("secret"));

    // A record without a validator keeps the length; another address has none.
    EXPECT_EQ(records.recordFor(targets[0], url).total, 1000);
    EXPECT_TRUE(records.recordFor(targets[0], url).validator.isEmpty());
    EXPECT_EQ(records.recordFor(targets[1], url).validator, "\"tag1\"");
    EXPECT_TRUE(records.recordFor(targets[1], QStringLiteral("http://127.0.0.1/g.bin")).empty());
    // A record of nothing forgets.
    records.remember(targets[2], url, {});
    EXPECT_TRUE(records.recordFor(targets[2], url).empty());

    // The partial files deleted, all but two: the next record written drops the others,
    // and a window's start (dropAbandoned) drops those whose files went since.
    for (int i = 3; i < 40; ++i)
        ASSERT_TRUE(QFile::remove(targets[i]));
    const QString next = downloads.filePath(QStringLiteral("next.bin"));
    records.remember(next, url, {QString(), 5});
    EXPECT_EQ(store.keys(QStringLiteral("Quarn Download"), QStringLiteral("Resume")).size(), 4 + 3 + 3);
    EXPECT_EQ(records.recordFor(targets[0], url).total, 1000);
    EXPECT_TRUE(records.recordFor(targets[39], url).empty());
    EXPECT_EQ(records.recordFor(next, url).total, 5); // not there yet, being begun: kept
    ASSERT_TRUE(QFile::remove(targets[0]));
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
    records.dropAbandoned();
    EXPECT_TRUE(records.recordFor(targets[0], url).empty());
    EXPECT_TRUE(records.recordFor(next, url).empty());
    EXPECT_EQ(records.recordFor(targets[1], url).total, 1001);
    EXPECT_EQ(modeOf(file), 0600u);
}
