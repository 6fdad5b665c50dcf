// Tables keep the cells of each row, separate lists keep their numbering, and
// formatting the editor cannot carry is named before a save drops it.

#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"

#include "rtf_testutil.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

using platform::RtfReader;
using platform::RtfWriter;

namespace {

const QByteArray kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";

// The number of \cell words in each \row of written RTF.
QList<int> cellsPerRow(const QByteArray& rtf)
{
    QList<int> rows;
    int cells = 0;
    static const QRegularExpression word(QStringLiteral("\\\\(cell|row)(?![a-z])"));
    for (auto it = word.globalMatch(QString::fromLatin1(rtf)); it.hasNext();) {
        if (it.next().captured(1) == QLatin1String("cell")) {
            ++cells;
        } else {
            rows.append(cells);
            cells = 0;
        }
    }
    return rows;
}

} // namespace

// Rows shorter than the table's widest row are written as short as they were read:
// one whose edges are among the wider row's, one whose edges are not, and one
// that ends early. A cell past a row's end that the user types into is the row's.
TEST(RtfStructure, TableRowsKeepTheirCellCounts)
{
    const QByteArray rtf = kHead
        + "\\pard Before\\par"
          "\\trowd\\cellx1000\\cellx2000\\cellx3000\\cellx4000\\pard\\intbl a\\cell b\\cell c\\cell d\\cell\\row"
          "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl e\\cell f\\cell g\\cell\\row"
          "\\trowd\\cellx1500\\cellx4000\\pard\\intbl h\\cell i\\cell\\row"
          "\\trowd\\cellx1000\\pard\\intbl j\\cell\\row"
          "\\pard After\\par}";
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(rtf, &doc).ok);
    const QByteArray written = RtfWriter::write(doc);
    EXPECT_EQ(cellsPerRow(written), (QList<int>{4, 3, 2, 1})) << written.toStdString();

    // Read again, the same rows.
    QTextDocument again;
    ASSERT_TRUE(RtfReader::read(written, &again).ok);
    EXPECT_EQ(cellsPerRow(RtfWriter::write(again)), (QList<int>{4, 3, 2, 1}));

    // Typing into the grid's cell after "g" makes it a cell of that row.
    QTextBlock e = doc.begin();
    while (e.isValid() && e.text() != QLatin1String("e"))
        e = e.next();
    QTextTable* table = QTextCursor(e).currentTable();
    ASSERT_TRUE(table);
    QTextCursor past = table->cellAt(1, table->columns() - 1).firstCursorPosition();
    past.insertText(QStringLiteral("typed"));
    const QByteArray edited = RtfWriter::write(doc);
    EXPECT_EQ(cellsPerRow(edited), (QList<int>{4, 4, 2, 1})) << edited.toStdString();
    EXPECT_TRUE(edited.contains("typed\\cell")) << edited.toStdString();
}

// Two numbered lists made in the editor with a paragraph between them are two
// lists in the file: each its own list of the list table, so that other word
// processors number the second from 1 again; read back, they are two lists again.
TEST(RtfStructure, SeparateListsKeepTheirNumbering)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    const auto list = [&](QTextListFormat::Style style, const QStringList& items) {
        c.insertBlock(QTextBlockFormat());
        c.insertText(items.first());
        c.createList(style);
        for (qsizetype k = 1; k < items.size(); ++k) {
            c.insertBlock(); // as Enter does: the paragraph joins the list
            c.insertText(items[k]);
        }
    };
    c.insertText(QStringLiteral("Before"));
    list(QTextListFormat::ListDecimal, {QStringLiteral("one"), QStringLiteral("two")});
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("Between"));
    list(QTextListFormat::ListDecimal, {QStringLiteral("uno"), QStringLiteral("dos")});
    list(QTextListFormat::ListDisc, {QStringLiteral("dot")});
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("End"));
    const QByteArray written = RtfWriter::write(doc);
    EXPECT_TRUE(written.contains("{\\*\\listtable")) << written.toStdString();
    EXPECT_TRUE(written.contains("{\\*\\listoverridetable")) << written.toStdString();
    // Each paragraph names its list.
    static const QRegularExpression item(QStringLiteral("\\\\ls(\\d+)[^\\r]*? (one|two|uno|dos|dot)\\\\par"));
    QStringList lists;
    for (auto it = item.globalMatch(QString::fromLatin1(written)); it.hasNext();) {
        const auto m = it.next();
        lists << m.captured(2) + QLatin1Char('=') + m.captured(1);
    }
    EXPECT_EQ(lists, (QStringList{"one=1", "two=1", "uno=2", "dos=2", "dot=3"})) << written.toStdString();

    QTextDocument again;
    ASSERT_TRUE(RtfReader::read(written, &again).ok);
    QStringList numbers;
    for (QTextBlock b = again.begin(); b.isValid(); b = b.next())
        if (const QTextList* list = b.textList())
            numbers << (list->format().style() == QTextListFormat::ListDisc ? QStringLiteral("*") : list->itemText(b))
                           + b.text();
    EXPECT_EQ(numbers, (QStringList{"1.one", "2.two", "1.uno", "2.dos", "*dot"}));
}

// Formatting the editor shows without (a border or shading of characters or
// paragraphs, letters shadowed, outlined, embossed or engraved, spacing and
// scaling of characters, underlines other than single, a double strike-through,
// tab leaders) is named by the reading, each where it is switched on; switched
// off, or set to what it is without it, it is nothing.
TEST(RtfStructure, FormattingNotCarriedIsNamed)
{
    const struct {
        const char* body;
        QStringList named;
    } rows[] = {
        {"{\\chbrdr\\brdrs\\brdrw10 boxed} {\\chbrdr\\brdrnone plain}\\par", {"1 character border"}},
        {"{\\shad a}{\\outl b}{\\embo c}{\\impr d}{\\shad0 e}\\par",
         {"1 run of shadowed text", "1 run of outlined text", "1 run of embossed text", "1 run of engraved text"}},
        {"{\\expndtw20 a}{\\expnd4 b}{\\expndtw0 c}{\\charscalex150 d}{\\charscalex100 e}\\par",
         {"2 character spacings", "1 character scaling"}},
        {"{\\uldb a}{\\ulwave b}{\\uld c}{\\ul d}{\\striked1 e}{\\striked0 f}\\par",
         {"1 double underline", "1 wave underline", "1 other underline style", "1 double strike-through"}},
        {"\\pard\\shading2000 a\\par\\pard\\cbpat2 b\\par\\pard\\shading0 c\\par{\\chshdng5000 d}\\par",
         {"1 character shading", "2 paragraph shadings"}},
        {"\\pard\\tldot\\tx2000\\tlhyph\\tqr\\tx4000\\tx5000 a\\tab b\\par", {"2 tab leaders"}},
        {"\\trowd\\clcbpat2\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row\\pard\\par", {"1 cell shading"}},
        {"plain {\\b bold} {\\ul under}\\par", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        QTextDocument doc;
        const RtfReader::Result read =
            RtfReader::read(kHead + "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}" + row.body + "}", &doc);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.unkept, row.named);
    }
}

// A cell merged with the one above or beside it, and a cell's vertical
// alignment, are written back with the cell.
TEST(RtfStructure, CellsKeepTheirMergingAndAlignment)
{
    const QByteArray rtf = kHead
        + "\\trowd\\clvmgf\\clvertalc\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000"
          "\\pard\\intbl a\\cell b\\cell\\cell\\row"
          "\\trowd\\clvmrg\\clvertalc\\cellx1000\\clvertalb\\cellx2000\\cellx3000"
          "\\pard\\intbl\\cell c\\cell d\\cell\\row\\pard After\\par}";
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(rtf, &doc).ok);
    const QByteArray written = RtfWriter::write(doc);
    for (const char* def : {"\\clvmgf\\clvertalc\\cellx", "\\clmgf\\cellx", "\\clmrg\\cellx", "\\clvmrg\\clvertalc\\cellx",
                            "\\clvertalb\\cellx"})
        EXPECT_TRUE(written.contains(def)) << def << "\n" << written.toStdString();
    EXPECT_EQ(cellsPerRow(written), (QList<int>{3, 3}));
}
