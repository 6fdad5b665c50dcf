// Documents built to be expensive to lay out: the reader keeps the table grid
// within its limits and loses no text doing so.
#include "platform/gui/rtfreader.h"
#include "tests/support/testenv.h"
#include "rtf_testutil.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using platform::RtfReader;

namespace {

// Cells of every table in the document, as laid out (rows times columns).
// The grid cells (rows times columns) of each table in the document.
void tableGrids(const QTextFrame* frame, QList<qint64>& grids)
{
    for (const QTextFrame* child : frame->childFrames()) {
        if (const auto* table = qobject_cast<const QTextTable*>(child))
            grids.append(qint64(table->rows()) * table->columns());
        tableGrids(child, grids);
    }
}

QList<qint64> tableGrids(const QTextDocument& doc)
{
    QList<qint64> grids;
    tableGrids(doc.rootFrame(), grids);
    return grids;
}

qint64 gridCells(const QTextDocument& doc)
{
    qint64 cells = 0;
    for (const qint64 grid : tableGrids(doc))
        cells += grid;
    return cells;
}

// Reads `rtf` into a text control 600 pixels wide, which lays the document out
// as it is read, and finishes the layout. (The time this takes beside unrtf on the
// same text is in complexity_bench.)
void show(const QByteArray& rtf, QTextEdit& edit)
{
    edit.setLineWrapMode(QTextEdit::FixedPixelWidth);
    edit.setLineWrapColumnOrWidth(600);
    QTextDocument* doc = edit.document();
    EXPECT_TRUE(RtfReader::read(rtf, doc).ok);
    EXPECT_GT(doc->documentLayout()->documentSize().height(), 0);
}

} // namespace

TEST(RtfReaderLimits, BareRowsCountAgainstTheTableGrid)
{
    // 14 KB: one row of 63 cells and 3,173 bare \row.
    QFile file(rtftest::fixture(QStringLiteral("bare_rows.rtf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    QTextEdit edit;
    show(rtf, edit);
    const QList<qint64> grids = tableGrids(*edit.document());
    ASSERT_FALSE(grids.isEmpty());
    // The table takes as many rows as the document's cells allow, as one table.
    EXPECT_EQ(grids.first(), 158 * 63);
    EXPECT_LE(gridCells(*edit.document()), 10000);
    EXPECT_TRUE(edit.toPlainText().contains(QStringLiteral("c0")));
    EXPECT_TRUE(edit.toPlainText().contains(QStringLiteral("c62")));
}

TEST(RtfReaderLimits, TheCellsOfAWholeDocumentAreCappedAndNoTextIsLost)
{
    // Many tables, each within the limit of one table; every cell holds a word.
    QByteArray rtf = "{\\rtf1\\ansi ";
    int words = 0;
    for (int table = 0; table < 40; ++table) {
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
    show(rtf, edit);
    const qint64 cells = gridCells(*edit.document());
    EXPECT_GT(cells, 5000) << "the tables are there";
    EXPECT_LE(cells, 10000);
    const QString text = edit.toPlainText();
    for (const int word : {0, words / 2, words - 1}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(text.contains(QStringLiteral("w%1\n").arg(word)) || text.endsWith(QStringLiteral("w%1").arg(word))
                    || text.contains(QStringLiteral("w%1").arg(word)));
    }
    EXPECT_EQ(text.count(QStringLiteral("between")), 40);
}

// The cells of tables inside table cells count with the document's: a table of
// 6,000 rows inside a cell stays within the limit, and every word of it is there.
TEST(RtfReaderLimits, TablesInsideCellsCountAgainstTheDocumentsCells)
{
    QByteArray rtf = "{\\rtf1\\ansi \\trowd\\cellx4000\\cellx8000\\pard\\intbl Outer\\cell\n";
    int words = 0;
    for (int row = 0; row < 6000; ++row) {
        for (int cell = 0; cell < 2; ++cell)
            rtf += "\\pard\\intbl\\itap2 w" + QByteArray::number(words++) + "\\nestcell";
        rtf += "{\\*\\nesttableprops\\trowd\\cellx1500\\cellx3000\\nestrow}{\\nonesttables\\par}\n";
    }
    rtf += "\\pard\\intbl After\\cell\\row\\pard End\\par}";
    QTextEdit edit;
    show(rtf, edit);
    EXPECT_GT(gridCells(*edit.document()), 5000) << "the table inside the cell is there";
    EXPECT_LE(gridCells(*edit.document()), 10000);
    const QString text = edit.toPlainText();
    for (const int word : {0, words / 2, words - 1}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(text.contains(QStringLiteral("w%1\n").arg(word)) || text.contains(QStringLiteral("w%1 ").arg(word)))
            << "w" << word;
    }
    for (const char* word : {"Outer", "After", "End"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
}

// Tables nested deeper than the window lays out keep their text at its deepest level,
// and reading them says so, so that a save asks before it writes them shallower.
TEST(RtfReaderLimits, TablesNestedBeyondTheDeepestAreNamedAndKeepTheirText)
{
    for (const int deepest : {8, 10}) {
        SCOPED_TRACE(deepest);
        QByteArray rtf = "{\\rtf1\\ansi \\trowd\\cellx8000\n\\pard\\intbl\\itap" + QByteArray::number(deepest)
                         + " Deep\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}\n";
        for (int level = deepest - 1; level >= 2; --level)
            rtf += "\\pard\\intbl\\itap" + QByteArray::number(level) + " L" + QByteArray::number(level)
                   + "\\nestcell{\\*\\nesttableprops\\trowd\\cellx" + QByteArray::number(1000 + 100 * (10 - level))
                   + "\\nestrow}\n";
        rtf += "\\pard\\intbl Outer\\cell\\row\\pard End\\par}";
        QTextDocument doc;
        const RtfReader::Result result = RtfReader::read(rtf, &doc);
        ASSERT_TRUE(result.ok);
        const QString text = doc.toPlainText();
        for (const char* word : {"Deep", "L2", "Outer", "End"})
            EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
        const QString named = result.unkept.join(QStringLiteral("; "));
        if (deepest > 8)
            EXPECT_TRUE(named.contains(QStringLiteral("2 paragraphs of tables nested over 8 deep"))) << named.toStdString();
        else
            EXPECT_FALSE(named.contains(QStringLiteral("nested"))) << named.toStdString();
    }
}
