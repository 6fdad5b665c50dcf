#include "platform/core/placeclaim.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::PlaceClaim;

// Windows of one program claim places in turn: each takes the first free one of
// the cascade; a place given up, or held by a program that has ended, is free.
TEST(PlaceClaim, WindowsTakeTheFirstFreePlaceOfTheCascade)
{
    QTemporaryDir folder;
    const QPoint start(300, 1000);
    const QPoint step(375, 375);
    PlaceClaim first(folder.path());
    PlaceClaim second(folder.path());
    PlaceClaim third(folder.path());
    PlaceClaim other(folder.path());
    EXPECT_EQ(first.claim("Lumbrae", start, step), start);
    EXPECT_EQ(second.claim("Lumbrae", start, step), start + step);
    EXPECT_EQ(other.claim("Corvello", start, step), start) << "another program's windows are its own";
    second.release();
    EXPECT_EQ(third.claim("Lumbrae", start, step), start + step) << "a place given up is free";
    // Every place of the cascade held: the stored place itself.
    PlaceClaim last(folder.path());
    EXPECT_EQ(last.claim("Lumbrae", start, step, 2), start);

    // A claim left by a program that ended without giving it up.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForStarted(30000));
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(30000));
    const QPoint left(10, 20);
    // Written as a claim of this program is written, with the ended one's id.
    QByteArray content;
    {
        PlaceClaim probe(folder.path());
        ASSERT_EQ(probe.claim("Probe", left, step), left);
        QFile written(QDir(folder.path()).filePath(QStringLiteral("Probe 10 20.lock")));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        content = written.readAll();
    }
    QList<QByteArray> lines = content.split('\n');
    ASSERT_GE(lines.size(), 2);
    lines[0] = QByteArray::number(endedPid);
    QFile stale(QDir(folder.path()).filePath(QStringLiteral("Lumbrae 10 20.lock")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(lines.join('\n'));
    stale.close();
    PlaceClaim after(folder.path());
    EXPECT_EQ(after.claim("Lumbrae", left, step), left);
}
