#include "downloader/resumerecord.h"
#include "downloader/targetlock.h"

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

// What the server said is kept as said, in files that are the user's alone.
TEST(ResumeRecords, LengthsAreKeptWithoutValidatorsAndRecordsAreTheUsersAlone)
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
    const QDir folder(ResumeRecords::folderOf(store));
    const QStringList kept = folder.entryList(QDir::Files);
    EXPECT_EQ(kept.size(), 40);
    for (const QString& name : kept) {
        EXPECT_EQ(modeOf(folder.filePath(name)), 0600u) << name.toStdString();
        EXPECT_FALSE(peers::readFile(folder.filePath(name)).contains("secret"));
    }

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

    // A settings file an earlier version left readable to others becomes the user's alone.
    const QString file = store.filePath(QStringLiteral("Quarn Download"));
    ASSERT_TRUE(peers::writeFile(file, "[Options]\n"));
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
    records.prepare();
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

    // A record the last build kept in the settings file, keyed by the file itself, with its
    // path, its length, its date and what the download left, beside the user's options.
    const QString last = downloads.filePath(QStringLiteral("last.bin"));
    ASSERT_TRUE(peers::writeFile(last, "part of last"));
    const QString lastKey = sha1(TargetLock::keyOf(last));
    store.setValue(app, section, lastKey + QStringLiteral(" Url"), sha1(url));
    store.setValue(app, section, lastKey + QStringLiteral(" Target"), QFileInfo(last).absoluteFilePath());
    store.setValue(app, section, lastKey + QStringLiteral(" Total"), QStringLiteral("6891520"));
    store.setValue(app, section, lastKey + QStringLiteral(" Modified"), QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT"));
    store.setValue(app, section, lastKey + QStringLiteral(" Left"), QStringLiteral("1 2 12 3.4 5.6"));
    store.setValue(app, QStringLiteral("Options"), QStringLiteral("Rollback"), QStringLiteral("4096"));
    // A hand-edited line names no file: nothing is written outside the records' folder.
    store.setValue(app, section, QStringLiteral("../escape Url"), sha1(url));

    ResumeRecords records(store);
    records.prepare();
    // Met, they moved out of the settings file, which keeps the user's options.
    EXPECT_TRUE(store.keys(app, section).isEmpty());
    EXPECT_EQ(store.value(app, QStringLiteral("Options"), QStringLiteral("Rollback")), "4096");
    EXPECT_EQ(QDir(ResumeRecords::folderOf(store)).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(QDir(settings.path()).filePath(QStringLiteral("escape"))));
    const ResumeRecord moved = records.recordFor(last, url);
    EXPECT_EQ(moved.total, 6891520);
    EXPECT_EQ(moved.modified, "Mon, 14 Dec 2026 20:27:04 GMT");
    EXPECT_TRUE(moved.validator.isEmpty());
    // What it left is not what is there now: the file was replaced since.
    EXPECT_TRUE(records.changedSinceLeft(last, url));
    records.clearLeft(last);
    EXPECT_FALSE(records.changedSinceLeft(last, url));
    // Another download's record written meanwhile leaves it as it is; used, it names its path.
    const QString other = downloads.filePath(QStringLiteral("other.bin"));
    records.remember(other, url, {QString(), 7});
    EXPECT_EQ(records.recordFor(target, url).validator, "\"old\"");
    EXPECT_EQ(records.recordFor(target, url).total, -1);
    EXPECT_TRUE(peers::readFile(QDir(ResumeRecords::folderOf(store)).filePath(sha1(TargetLock::keyOf(target))))
                    .contains("Target="));
}

// A record is read only for the file in hand. One whose file is gone stays until its key
// is met under another path (its folder removed and the folder's number given to a new
// one, or the folder renamed): it is dropped then, and names no version of that file.
// A record of a file still being begun (not made yet) is kept.
TEST(ResumeRecords, ARecordWhoseFileWentIsDroppedWhenItsKeyIsMetUnderAnotherPath)
{
    QTemporaryDir settings;
    QTemporaryDir downloads;
    const platform::SettingsStore store(settings.path());
    ResumeRecords records(store);
    const QString url = QStringLiteral("http://127.0.0.1/f.bin");
    ASSERT_TRUE(QDir(downloads.path()).mkpath(QStringLiteral("a")));
    const QString target = downloads.filePath(QStringLiteral("a/f.bin"));
    ASSERT_TRUE(peers::writeFile(target, "part"));
    records.remember(target, url, {QStringLiteral("\"v1\""), 4000});
    const QString begun = downloads.filePath(QStringLiteral("a/begun.bin"));
    records.remember(begun, url, {QStringLiteral("\"v2\""), 5000});
    EXPECT_EQ(records.recordFor(begun, url).validator, "\"v2\"") << "being begun: its file is not made yet";
    const QDir folder(ResumeRecords::folderOf(store));
    ASSERT_EQ(folder.entryList(QDir::Files).size(), 2);

    ASSERT_TRUE(QDir(downloads.path()).rename(QStringLiteral("a"), QStringLiteral("b")));
    const QString moved = downloads.filePath(QStringLiteral("b/f.bin"));
    ASSERT_EQ(TargetLock::keyOf(moved), TargetLock::keyOf(downloads.filePath(QStringLiteral("b/../b/f.bin"))));
    EXPECT_TRUE(records.recordFor(moved, url).empty());
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 1) << "the record met is gone, the other stays till met";
    records.noteLeft(moved, url);
    EXPECT_FALSE(records.changedSinceLeft(moved, url));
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

namespace {
// Bytes this process has read and written through the system so far (every read and
// write call, whatever the file): what keeping a record costs, counted, not timed.
qint64 bytesMoved()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:") || line.startsWith("wchar:"))
            total += line.mid(6).trimmed().toLongLong();
    return total;
}
} // namespace

// A window's start, and keeping, reading and noting one download's record, cost the same
// however many records of finished downloads are kept beside it: records are never capped
// (a dropped one would let an older finished file pass for complete), so a cost that grew
// with them would make every window's start and download slower than the last.
TEST(ResumeRecords, OneRecordCostsTheSameHoweverManyAreKept)
{
    const QString url = QStringLiteral("http://127.0.0.1/l.tar");
    const ResumeRecord record{QStringLiteral("\"v1\""), 6891520, QString(), QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT")};
    // What one more download's record costs, its start to its stop, with `kept` others kept.
    auto costWith = [&](int kept) -> qint64 {
        QTemporaryDir settings;
        QTemporaryDir downloads;
        ResumeRecords records{platform::SettingsStore(settings.path())};
        for (int i = 0; i < kept; ++i) {
            const QString target = downloads.filePath(QStringLiteral("finished%1.tar").arg(i));
            EXPECT_TRUE(peers::writeFile(target, "done"));
            records.remember(target, url, record);
        }
        const QString target = downloads.filePath(QStringLiteral("new.tar"));
        EXPECT_TRUE(peers::writeFile(target, "part"));
        const qint64 before = bytesMoved();
        // A window's start, then its download's record.
        ResumeRecords started{platform::SettingsStore(settings.path())};
        started.prepare();
        records.remember(target, url, record);
        EXPECT_EQ(records.recordFor(target, url).validator, record.validator);
        records.noteLeft(target, url);
        EXPECT_FALSE(records.changedSinceLeft(target, url));
        records.clearLeft(target);
        const qint64 cost = bytesMoved() - before;
        EXPECT_GT(cost, 0);
        return cost;
    };
    const qint64 few = costWith(10);
    const qint64 many = costWith(300);
    ASSERT_GE(few, 0);
    // The same work on one record: the same bytes, but for a few of the others' traces
    // (a longer folder listing, say), never a share of each kept record.
    EXPECT_LE(many, few + 4096) << "with 10 kept: " << few << " bytes; with 300 kept: " << many;
}
