// The snapshot history's memory: shared pieces held once, and a byte budget
// that drops the oldest snapshots first.
#include "shell/document/documenthistory.h"
#include "tests/support/testenv.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using shell::DocumentHistory;

// A picture as the RTF writer writes it: hex digits, 64 bytes to a line.
QString pictureText(qsizetype bytes, quint32 seed)
{
    QRandomGenerator random(seed);
    QString text = QStringLiteral("{\\pict\\pngblip\\picw100\\pich100\r\n");
    text.reserve(bytes * 2 + bytes / 32 + 64);
    for (qsizetype i = 0; i < bytes; ++i) {
        text += QString::number(random.bounded(256) | 0x100, 16).right(2);
        if (i % 64 == 63)
            text += QStringLiteral("\r\n");
    }
    return text + QStringLiteral("}");
}

} // namespace

TEST(DocumentHistoryMemory, WordsTypedBeforeAPictureShareThePicture)
{
    const QString picture = pictureText(512 * 1024, 7); // 512 KB of picture, 1 MB of text
    QString words;
    DocumentHistory h;
    h.reset(QStringLiteral("{\\rtf1 ") + picture + QStringLiteral("}"), 0);
    // (The time of these pushes beside the snapshots' own making is in complexity_bench.)
    for (int i = 0; i < 520; ++i) {
        words += QStringLiteral("word%1 ").arg(i);
        // Typed at the start of the document: everything after it moves.
        h.push(QStringLiteral("{\\rtf1 ") + words + QStringLiteral("\\par\r\n") + picture + QStringLiteral("}"),
               int(words.size()));
    }
    const qint64 oneSnapshot = (QStringLiteral("{\\rtf1 ") + words + picture).toUtf8().size();
    // The picture once; each snapshot its own words and the piece they share a line with.
    EXPECT_LT(h.storedBytes(), oneSnapshot + 500 * (words.size() + 16 * 1024))
        << "500 whole snapshots would be " << 500 * oneSnapshot;
    EXPECT_EQ(h.pos(), 499) << "a full history, nothing dropped";

    // The snapshots read back whole: the newest, and the one before (the full
    // history overwrote only the newest slot).
    EXPECT_TRUE(h.slot(499).text.contains(QStringLiteral("word519 \\par")));
    const auto back = h.undo([&] { return DocumentHistory::Snapshot{h.slot(h.pos()).text, 0}; });
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->text.endsWith(picture + QStringLiteral("}")));
    EXPECT_TRUE(back->text.contains(QStringLiteral("word496 \\par")));
}

TEST(DocumentHistoryMemory, PastTheBudgetTheOldestSnapshotsGoFirst)
{
    // Snapshots that share nothing: each is new bytes.
    constexpr qint64 budget = 1024 * 1024;
    DocumentHistory h(budget);
    h.reset(pictureText(40 * 1024, 0), 0);
    for (quint32 i = 1; i <= 60; ++i)
        h.push(pictureText(40 * 1024, i), int(i));
    const qint64 oneSnapshot = pictureText(40 * 1024, 0).toUtf8().size();
    EXPECT_LE(h.storedBytes(), budget + oneSnapshot);
    EXPECT_LT(h.pos(), 60);
    EXPECT_GT(h.pos(), 5);
    EXPECT_EQ(h.pos(), h.last());
    // The newest are kept in order, the oldest went.
    EXPECT_EQ(h.slot(h.pos()).caret, 60);
    EXPECT_EQ(h.slot(h.pos()).text, pictureText(40 * 1024, 60));
    EXPECT_EQ(h.slot(0).caret, 60 - h.pos());
    int steps = 0;
    while (const auto s = h.undo([] { return DocumentHistory::Snapshot{QStringLiteral("live"), 0}; })) {
        EXPECT_EQ(s->caret, 59 - steps);
        ++steps;
    }
    EXPECT_GT(steps, 5);
    // The live slot is kept and restored by redo at the top.
    while (!h.redo().disableRedo) {
    }
    EXPECT_EQ(h.slot(DocumentHistory::kLive).text, QStringLiteral("live"));
}
