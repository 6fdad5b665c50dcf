#include "downloader/resumerecord.h"

#include "tests/downloader/peers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // A weak tag alone is a record too, given back as kept.
    records.remember(targets[3], url, {QString(), -1, QStringLiteral("W/\"v3\"")});
    EXPECT_EQ(records.recordFor(targets[3], url).weakTag, "W/\"v3\"");
    EXPECT_TRUE(records.recordFor(targets[3], url).validator.isEmpty());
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

// A record the build before this one wrote (the address's hash and the validator, keyed by
// the path's hash, no path): a window's start cannot tell whether its file went, so it
// stays and still names the version for the resume; once used it names its path, and
// goes with its file.
TEST(ResumeRecords, AnOlderBuildsRecordStaysResumableAndGoesWithItsFileOnceUsed)
{
    QTemporaryDir settings;
    QTemporaryDir downloads;
    platform::SettingsStore store(settings.path());
    const QString app = QStringLiteral("Quarn Download"), section = QStringLiteral("Resume");
    const QString url = QStringLiteral("http://127.0.0.1/f.bin");
    const QString target = downloads.filePath(QStringLiteral("old.bin"));
    ASSERT_TRUE(peers::writeFile(target, "part"));
    auto sha1 = [](const QString& text) {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
    };
    const QString key = sha1(QFileInfo(target).absoluteFilePath());
    store.setValue(app, section, key + QStringLiteral(" Url"), sha1(url));
    store.setValue(app, section, key + QStringLiteral(" Validator"), QStringLiteral("\"old\""));

    ResumeRecords records(store);
    records.dropAbandoned();
    // Another download's record written meanwhile drops abandoned records too.
    const QString other = downloads.filePath(QStringLiteral("other.bin"));
    records.remember(other, url, {QString(), 7});
    EXPECT_EQ(records.recordFor(target, url).validator, "\"old\"");
    EXPECT_EQ(records.recordFor(target, url).total, -1);
    ASSERT_TRUE(QFile::remove(target));
    records.dropAbandoned();
    EXPECT_TRUE(records.recordFor(target, url).empty());
}

// How a download began is found again through any spelling of its file: a link to its
// folder, a path through "..": a resume by another spelling still checks the version.
TEST(ResumeRecords, ARecordIsFoundThroughAnySpellingOfItsFile)
{
    QTemporaryDir settings;
    QTemporaryDir downloads;
    const platform::SettingsStore store(settings.path());
    ResumeRecords records(store);
    const QString url = QStringLiteral("http://127.0.0.1/l.tar");
    ASSERT_TRUE(QDir(downloads.path()).mkpath(QStringLiteral("realdir")));
    ASSERT_TRUE(QFile::link(downloads.filePath(QStringLiteral("realdir")), downloads.filePath(QStringLiteral("linkdir"))));
    const QString real = downloads.filePath(QStringLiteral("realdir/l.tar"));
    ASSERT_TRUE(peers::writeFile(real, "part"));
    records.remember(real, url, {QStringLiteral("\"v1\""), 6891520, QString(), QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT")});
    for (const QString& spelling : {downloads.filePath(QStringLiteral("linkdir/l.tar")),
                                    downloads.filePath(QStringLiteral("linkdir/../realdir/./l.tar"))}) {
        SCOPED_TRACE(spelling.toStdString());
        const ResumeRecord r = records.recordFor(spelling, url);
        EXPECT_EQ(r.validator, "\"v1\"");
        EXPECT_EQ(r.total, 6891520);
        EXPECT_EQ(r.modified, "Mon, 14 Dec 2026 20:27:04 GMT");
    }
    records.forget(downloads.filePath(QStringLiteral("linkdir/l.tar")));
    EXPECT_TRUE(records.recordFor(real, url).empty());
}
