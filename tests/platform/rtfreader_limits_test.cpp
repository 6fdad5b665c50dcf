// Documents built to be expensive to lay out: the reader keeps the table grid
// within its limits and loses no text doing so.
#include "platform/gui/rtfreader.h"
#include "rtf_testutil.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using platform::RtfReader;

namespace {

// Cells of every table in the document, as laid out (rows times columns).
qint64 gridCells(const QTextFrame* frame)
{
    qint64 cells = 0;
    for (const QTextFrame* child : frame->childFrames()) {
        if (const auto* table = qobject_cast<const QTextTable*>(child))
            cells += qint64(table->rows()) * table->columns();
        cells += gridCells(child);
    }
    return cells;
}

qint64 gridCells(const QTextDocument& doc)
{
    return gridCells(doc.rootFrame());
}

// Reads `rtf` into a text control of fixed width and lays it out; the time taken.
qint64 showTime(const QByteArray& rtf, QTextEdit& edit)
{
    QElapsedTimer timer;
    timer.start();
    QTextDocument* doc = edit.document();
    EXPECT_TRUE(RtfReader::read(rtf, doc).ok);
    edit.resize(600, 400);
    (void)doc->documentLayout()->documentSize();
    return timer.elapsed();
}

} // namespace

TEST(RtfReaderLimits, BareRowsCountAgainstTheTableGrid)
{
    // 14 KB: one row of 63 cells and 3,173 bare \row.
    QFile file(rtftest::fixture(QStringLiteral("bare_rows.rtf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    QTextEdit edit;
    EXPECT_LT(showTime(rtf, edit), 10000);
    const qint64 cells = gridCells(*edit.document());
    EXPECT_GT(cells, 63);
    EXPECT_LE(cells, 30000) << "grid cells of one table";
    EXPECT_TRUE(edit.toPlainText().contains(QStringLiteral("c0")));
    EXPECT_TRUE(edit.toPlainText().contains(QStringLiteral("c62")));
}

TEST(RtfReaderLimits, TheCellsOfAWholeDocumentAreCappedAndNoTextIsLost)
{
    // Many tables, each within the limit of one table; every cell holds a word.
    QByteArray rtf = "{\\rtf1\\ansi ";
    int words = 0;
    for (int table = 0; table < 200; ++table) {
        for (int row = 0; row < 60; ++row) {
            rtf += "\\trowd\\cellx500\\cellx1000\\cellx1500\\cellx2000\\cellx2500\\cellx3000\\cellx3500\\cellx4000";
            for (int cell = 0; cell < 8; ++cell)
                rtf += "\\intbl w" + QByteArray::number(words++) + "\\cell";
            rtf += "\\row\n";
        }
        rtf += "\\pard between\\par\n"; // ends the table
    }
    rtf += "}";
    QTextEdit edit;
    EXPECT_LT(showTime(rtf, edit), 10000);
    const qint64 cells = gridCells(*edit.document());
    EXPECT_GT(cells, 30000) << "the tables are there";
    EXPECT_LE(cells, 60000);
    const QString text = edit.toPlainText();
    for (const int word : {0, words / 2, words - 1}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(text.contains(QStringLiteral("w%1\n").arg(word)) || text.endsWith(QStringLiteral("w%1").arg(word))
                    || text.contains(QStringLiteral("w%1").arg(word)));
    }
    EXPECT_EQ(text.count(QStringLiteral("between")), 200);
}
