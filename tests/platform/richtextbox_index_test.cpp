// The control's position index is kept up to date edit by edit. These tests hold
// it against an index built afresh from the document after every edit: Text(),
// its length, both position conversions at every position, the selection
// properties and Find.
#include "platform/widgets/richtextbox.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

using platform::RichTextBox;

namespace {

// An index built from scratch by walking the document's frames: paragraph ends
// CR LF, a line separator CR LF, a cell end TAB (CR LF at the end of a row, only
// for the outermost table), nothing after the last paragraph.
class FreshIndex {
public:
    // First collects the paragraphs in document order, then gives each its place in the text while
    // building it. Paragraphs "ab" and "c" become "ab\r\nc", with places 0 and 4.
    explicit FreshIndex(const QTextDocument& doc) : doc_(doc)
    {
        walkFrame(doc.rootFrame());
        if (!blocks_.empty()) {
            // The walk gives every paragraph an ending; only here is it known which one is last
            // and has none.
            blocks_.back().sep = 0;
        }
        int pos = 0;
        for (Block& b : blocks_) {
            b.pos = pos;
            // A line separator is one character in the document but two in the text, which is why
            // the two kinds of position drift apart within a paragraph.
            for (const QChar c : b.text)
                text += c == QChar::LineSeparator ? QStringLiteral("\r\n") : QString(c);
            text += b.sep == 2 ? QStringLiteral("\r\n") : b.sep == 1 ? QStringLiteral("\t") : QString();
            pos = int(text.size());
        }
    }

    QString text;

    // Document position of a Text() position (a position inside a CR LF is the CR's).
    int toDoc(int position) const
    {
        // Positions outside the text are taken to its nearest end. Reading the first block needs
        // no check for an empty list, as a QTextDocument holds at least one paragraph.
        position = std::clamp(position, 0, int(text.size()));
        const Block* at = &blocks_.front();
        // Places rise from block to block, so the last one that starts at or before the position
        // holds it.
        for (const Block& b : blocks_) {
            if (b.pos <= position)
                at = &b;
        }
        int legacy = at->pos;
        for (int i = 0; i < at->text.size(); ++i) {
            const int w = at->text[i] == QChar::LineSeparator ? 2 : 1;
            // With "a", a line separator and "b", the separator covers text positions 1 and 2. For
            // position 2 the sum 1 + 2 exceeds 2 at i = 1, so both halves of the CR LF give the
            // separator's own document position.
            if (legacy + w > position)
                return at->docPos + i;
            legacy += w;
        }
        // Reached for the paragraph's end and for a position inside the ending that follows it,
        // such as the LF; both give the end of the paragraph's text.
        return at->docPos + int(at->text.size());
    }

    int fromDoc(int documentPosition) const
    {
        const Block* at = &blocks_.front();
        for (const Block& b : blocks_) {
            if (b.docPos <= documentPosition)
                at = &b;
        }
        // A document position beyond the paragraph's own characters is held at its end, so the
        // result never runs into the ending that follows.
        const int off = std::clamp(documentPosition - at->docPos, 0, int(at->text.size()));
        int legacy = at->pos;
        for (int i = 0; i < off; ++i)
            legacy += at->text[i] == QChar::LineSeparator ? 2 : 1;
        return legacy;
    }

private:
    // One paragraph: where it starts in the document, its characters, the code of its ending (2
    // for CR LF, 1 for TAB, 0 for none) and where it starts in the text.
    struct Block {
        int docPos = 0;
        QString text;
        int sep = 2;
        int pos = 0;
    };

    // The place in the text stays 0 until the constructor has seen all paragraphs.
    void add(const QTextBlock& b, int sep) { blocks_.push_back({b.position(), b.text(), sep, 0}); }

    // Goes through a frame in document order. Frames that are not tables add no endings of their
    // own, so their paragraphs are treated like those around them.
    void walkFrame(QTextFrame* frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child))
                    walkTable(table);
                else
                    walkFrame(child);
            } else {
                add(it.currentBlock(), 2);
            }
        }
    }

    void walkTable(QTextTable* table)
    {
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // Every grid place covered by a merged cell returns that same cell, so it is taken
                // only at its first row and column and counted once.
                if (cell.row() != r || cell.column() != c)
                    continue;
                // Every paragraph of the cell, those of tables inside it included.
                std::vector<QTextBlock> blocks;
                for (QTextBlock b = doc_.findBlock(cell.firstPosition());
                     b.isValid() && b.position() <= cell.lastPosition(); b = b.next())
                    blocks.push_back(b);
                for (std::size_t i = 0; i < blocks.size(); ++i) {
                    const bool last = i + 1 == blocks.size();
                    // Only a cell's last paragraph can end in a TAB, and only if the cell stops
                    // short of the last column. In a table of three columns, column 0 gives 0 + 1
                    // < 3 and a TAB, while a cell merged over columns 1 and 2 gives 1 + 2 = 3 and
                    // a CR LF.
                    add(blocks[i], !last ? 2 : c + cell.columnSpan() >= table->columns() ? 2 : 1);
                }
            }
        }
    }

    // Read only during the walk. The paragraphs are copies, so after an edit a new index has to be
    // built.
    const QTextDocument& doc_;
    std::vector<Block> blocks_;
};

// Every query of the control answers as the fresh index does.
void expectMatchesFreshIndex(RichTextBox& box, const char* where)
{
    // The ASSERTs below leave only this function, not the test that calls it; a caller that must
    // stop has to ask HasFatalFailure itself. The trace names the edit after which the answers
    // differed.
    SCOPED_TRACE(where);
    const FreshIndex fresh(*box.document());
    ASSERT_EQ(box.textLength(), fresh.text.size());
    ASSERT_EQ(box.Text(), fresh.text);
    for (int p = 0; p < box.document()->characterCount(); ++p)
        ASSERT_EQ(box.fromDocumentPosition(p), fresh.fromDoc(p)) << "document position " << p;
    // The end of the text is a position too, hence the "<=".
    for (int p = 0; p <= int(fresh.text.size()); ++p)
        ASSERT_EQ(box.toDocumentPosition(p), fresh.toDoc(p)) << "text position " << p;
}

QTextCursor cursorAt(RichTextBox& box, int documentPosition)
{
    QTextCursor c(box.document());
    // The character count includes the final paragraph's own end mark, so the last place a cursor
    // can take is one less.
    c.setPosition(std::clamp(documentPosition, 0, box.document()->characterCount() - 1));
    return c;
}

// A paragraph, a 2 x 3 table with a table in one cell, and a closing paragraph.
void buildTableDocument(RichTextBox& box)
{
    // Position 6 is the end of "before", so the table comes between the two paragraphs.
    box.setText("before\r\nlast");
    QTextCursor c = cursorAt(box, 6);
    c.insertBlock();
    QTextTable* table = c.insertTable(2, 3);
    for (int r = 0; r < 2; ++r) {
        for (int col = 0; col < 3; ++col) {
            QTextCursor cell = table->cellAt(r, col).firstCursorPosition();
            cell.insertText(QStringLiteral("r%1c%2").arg(r).arg(col));
        }
    }
    // The nested table follows the cell's own text in a new paragraph. Its second cell stays
    // empty, so empty paragraphs inside a cell are covered as well.
    QTextCursor inner = table->cellAt(1, 1).lastCursorPosition();
    inner.insertBlock();
    QTextTable* nested = inner.insertTable(1, 2);
    nested->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("in"));
    // Without this, undoing in a test would go past the finished document and take the table
    // apart.
    box.document()->clearUndoRedoStacks();
}

} // namespace

TEST(RichTextBoxIndexTest, EditsInsideTables)
{
    RichTextBox box;
    buildTableDocument(box);
    expectMatchesFreshIndex(box, "built");
    EXPECT_TRUE(box.Text().contains(QStringLiteral("r0c0\tr0c1\tr0c2\r\nr1c0\t")));

    // indexOf gives a position in the text, which must be converted before a document cursor can
    // use it.
    QTextTable* table = cursorAt(box, box.toDocumentPosition(box.Text().indexOf("r0c1"))).currentTable();
    ASSERT_NE(table, nullptr);
    const auto cellCursor = [&](int r, int c) { return table->cellAt(r, c).lastCursorPosition(); };

    // The steps run in this order on one table, each on what the one before left, so the row and
    // column numbers hold only in this sequence: the table grows to four columns and shrinks back
    // to three before a row is inserted and cells are merged.
    struct Step {
        const char* name;
        std::function<void()> edit;
    } steps[] = {
        {"type in a cell", [&] { cellCursor(0, 1).insertText(QStringLiteral("xy")); }},
        {"paragraph in a cell", [&] { cellCursor(0, 0).insertBlock(); }},
        {"paragraph ends the last cell of a row", [&] { cellCursor(0, 2).insertText(QStringLiteral("\nz")); }},
        {"line separator in a cell", [&] { cellCursor(1, 0).insertText(QString(QChar::LineSeparator)); }},
        {"delete across cells", [&] {
             // Selects from the first row into the second and removes the contents. The table
             // itself has to remain, since the later steps still use its pointer.
             QTextCursor c = table->cellAt(0, 0).firstCursorPosition();
             c.setPosition(table->cellAt(1, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
             c.removeSelectedText();
         }},
        {"column added at the end", [&] { table->appendColumns(1); }},
        {"column removed from the end", [&] { table->removeColumns(table->columns() - 1, 1); }},
        {"row inserted", [&] { table->insertRows(1, 1); }},
        {"cells merged to the row's end", [&] { table->mergeCells(0, 1, 1, 2); }},
        {"cells split", [&] { table->splitCell(0, 1, 1, 1); }},
        {"first column removed", [&] { table->removeColumns(0, 1); }},
        {"row removed", [&] { table->removeRows(0, 1); }},
    };
    for (const Step& s : steps) {
        s.edit();
        expectMatchesFreshIndex(box, s.name);
    }
    // This selection takes the table along with the text, so the table pointer is not used from
    // here on.
    box.select(0, box.textLength());
    box.setSelText(QStringLiteral("gone"));
    expectMatchesFreshIndex(box, "everything replaced");
    EXPECT_EQ(box.Text(), QStringLiteral("gone"));
}

TEST(RichTextBoxIndexTest, EditsAtTheEndAndAcrossParagraphEnds)
{
    RichTextBox box;
    // The text is 3 + 2 + 3 + 2 + 5 = 15 long, so 15 is its end in the first step. Each further
    // step counts in the text left by the one before: after "!" the end is 16, after a CR LF 18.
    // The step that joins paragraphs takes six characters from 2, "e\r\ntwo". A length of 100
    // reaches past the end and is cut there.
    box.setText("one\r\ntwo\r\nthree");
    struct Step {
        const char* name;
        std::function<void()> edit;
        const char* text;
    } steps[] = {
        {"typed at the end", [&] { box.setSelStart(15); box.setSelText("!"); }, "one\r\ntwo\r\nthree!"},
        {"paragraph at the end", [&] { box.setSelStart(16); box.setSelText("\r\n"); }, "one\r\ntwo\r\nthree!\r\n"},
        {"typed into the empty last paragraph", [&] { box.setSelStart(18); box.setSelText("4"); },
         "one\r\ntwo\r\nthree!\r\n4"},
        {"last paragraph end removed", [&] { box.select(16, 2); box.setSelText(""); }, "one\r\ntwo\r\nthree!4"},
        {"paragraph ends joined", [&] { box.select(2, 6); box.setSelText("-"); }, "on-\r\nthree!4"},
        {"paragraphs inserted in the middle", [&] { box.setSelStart(2); box.setSelText("a\r\nb\rc\nd"); },
         "ona\r\nb\r\nc\r\nd-\r\nthree!4"},
        {"from the middle to the end", [&] { box.select(5, 100); box.setSelText(""); }, "ona\r\n"},
        {"everything", [&] { box.select(0, 100); box.setSelText(""); }, ""},
        {"into the empty document", [&] { box.setSelText("x\r\n"); }, "x\r\n"},
    };
    for (const Step& s : steps) {
        s.edit();
        expectMatchesFreshIndex(box, s.name);
        // Agreement with the fresh index shows only that control and document match; the
        // written-out text shows that the edit itself did what it should.
        EXPECT_EQ(box.Text(), QString::fromLatin1(s.text)) << s.name;
    }
}

TEST(RichTextBoxIndexTest, LineSeparatorsCountTwo)
{
    RichTextBox box;
    box.setText("abc\r\ndef");
    QTextCursor c = cursorAt(box, 1);
    c.insertText(QString(QChar::LineSeparator) + QStringLiteral("x") + QString(QChar::LineSeparator));
    expectMatchesFreshIndex(box, "separators inserted");
    EXPECT_EQ(box.Text(), QStringLiteral("a\r\nx\r\nbc\r\ndef"));
    // The text is a, CR, LF, x, so the match starts at 3 although x is at document position 2. A
    // successful Find also selects what it found.
    EXPECT_EQ(box.Find("x\r\nb"), 3);
    EXPECT_EQ(box.SelText(), QStringLiteral("x\r\nb"));
    box.select(2, 3); // from inside the first separator's CR LF
    EXPECT_EQ(box.SelStart(), 1);
    c = cursorAt(box, 1);
    // Deleting the one separator character takes both CR and LF out of the text.
    c.deleteChar();
    expectMatchesFreshIndex(box, "first separator removed");
    EXPECT_EQ(box.Text(), QStringLiteral("ax\r\nbc\r\ndef"));
}

TEST(RichTextBoxIndexTest, UndoAndRedoOfTheDocument)
{
    RichTextBox box;
    buildTableDocument(box);
    QTextDocument* doc = box.document();
    const QString start = box.Text();
    QTextCursor c = cursorAt(box, 2);
    c.insertText(QStringLiteral("one\ntwo"));
    c.insertText(QString(QChar::LineSeparator));
    // The cursor stands before the rest of "before", so four characters on selects "fore".
    c.setPosition(c.position() + 4, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    // Two edits at distant places, made through different cursors, are joined into one undo step,
    // so undo has to bring the index up to date for both at once.
    c.beginEditBlock();
    c.insertText(QStringLiteral("grouped"));
    cursorAt(box, doc->characterCount() - 1).insertText(QStringLiteral("\nend"));
    c.endEditBlock();
    if (QTextTable* t = cursorAt(box, box.toDocumentPosition(box.Text().indexOf("r0c1"))).currentTable())
        t->appendRows(1);
    const QString edited = box.Text();
    expectMatchesFreshIndex(box, "edited");

    int undone = 0;
    while (doc->isUndoAvailable()) {
        doc->undo();
        ++undone;
        expectMatchesFreshIndex(box, "undo");
    }
    // Shows that the loop really ran. Only a lower bound is asked for, because Qt may join
    // neighbouring edits into one step.
    EXPECT_GT(undone, 3);
    EXPECT_EQ(box.Text(), start);
    while (doc->isRedoAvailable()) {
        doc->redo();
        expectMatchesFreshIndex(box, "redo");
    }
    EXPECT_EQ(box.Text(), edited);
}

// A few thousand random edits of every kind the index must follow, each held
// against a fresh index, with queries in between that leave the running sums
// valid only part of the way.
TEST(RichTextBoxIndexTest, RandomEditsAgreeWithAFreshIndex)
{
    RichTextBox box;
    buildTableDocument(box);
    QTextDocument* doc = box.document();
    // The fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Gives 0 to n - 1, and 0 without drawing a number when n is not positive.
    const auto pick = [&](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
    // Eight pieces, matching the pick(8) calls below; a change in their number has to be made
    // there too.
    const QString pieces[] = {"a", "bc", "\n", "d\ne", QString(QChar::LineSeparator), "\t", "fgh ij", "\r\n"};
    // Tries four random places and may find no table, in which case the step changes nothing and
    // is still checked.
    const auto anyTable = [&]() -> QTextTable* {
        for (int tries = 0; tries < 4; ++tries) {
            if (QTextTable* t = cursorAt(box, pick(doc->characterCount())).currentTable())
                return t;
        }
        return nullptr;
    };

    for (int step = 0; step < 3000; ++step) {
        const int size = doc->characterCount() - 1;
        QTextCursor c = cursorAt(box, pick(size + 1));
        const int kind = pick(100);
        if (size > 4000 && kind < 60) {
            // Keep the document small: cut a long stretch.
            c.setPosition(std::min(size, c.position() + 400), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        } else if (kind < 30) {
            c.insertText(pieces[pick(8)]);
        } else if (kind < 45) {
            // Removes one to twelve characters, fewer at the document's end. The stretch may cross
            // paragraph and cell borders.
            c.setPosition(std::min(size, c.position() + 1 + pick(12)), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        } else if (kind < 50) {
            c.insertBlock();
        } else if (kind < 55) {
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            c.setPosition(std::min(size, c.position() + pick(30)), QTextCursor::KeepAnchor);
            // Changes formatting but no characters, so the index has to give the same answers as
            // before.
            c.mergeCharFormat(bold);
        } else if (kind < 58) {
            // Inside a table, only about one try in four inserts another, which keeps the nesting
            // from growing deep.
            if (!c.currentTable() || pick(4) == 0)
                c.insertTable(1 + pick(3), 1 + pick(3));
        } else if (kind < 66) {
            if (QTextTable* t = anyTable()) {
                // Rows and columns may be inserted at the far end as well, hence the + 1. One row
                // and one column are left in place, since removing the last would remove the whole
                // table.
                switch (pick(7)) {
                case 0: t->insertRows(pick(t->rows() + 1), 1); break;
                case 1: t->insertColumns(pick(t->columns() + 1), 1); break;
                case 2: if (t->rows() > 1) t->removeRows(pick(t->rows()), 1); break;
                case 3: if (t->columns() > 1) t->removeColumns(pick(t->columns()), 1); break;
                case 4: t->mergeCells(pick(t->rows()), pick(t->columns()), 1 + pick(2), 1 + pick(2)); break;
                case 5: t->splitCell(pick(t->rows()), pick(t->columns()), 1, 1); break;
                default: t->cellAt(pick(t->rows()), pick(t->columns())).lastCursorPosition().insertText("\ncell"); break;
                }
            }
        } else if (kind < 76) {
            // With nothing to undo this does nothing. Otherwise it may take back an edit from many
            // steps ago, far from where this step's cursor stands.
            doc->undo();
        } else if (kind < 82) {
            doc->redo();
        } else if (kind < 88) {
            // Inserts, removes somewhere else and inserts again within one edit block, so the
            // index has to cope with a grouped change that covers separate places.
            c.beginEditBlock();
            c.insertText(pieces[pick(8)]);
            QTextCursor other = cursorAt(box, pick(doc->characterCount()));
            other.setPosition(std::min(doc->characterCount() - 1, other.position() + pick(5)),
                              QTextCursor::KeepAnchor);
            other.removeSelectedText();
            c.insertText(pieces[pick(8)]);
            c.endEditBlock();
        } else if (kind < 94) {
            // Through the control: a selection replaced by plain text.
            box.select(pick(box.textLength() + 1), pick(6));
            box.setSelText(pieces[pick(8)]);
        } else {
            box.select(pick(box.textLength() + 1), pick(4));
            // Brings in a paragraph end and a line break in one go, through the RTF reader instead
            // of plain text.
            box.setSelRTF(QStringLiteral("{\\rtf1 p\\par q\\line r}"));
        }

        // A query near the edit, then one anywhere, before the full comparison.
        const FreshIndex fresh(*doc);
        const int caret = box.fromDocumentPosition(c.position());
        ASSERT_EQ(caret, fresh.fromDoc(c.position())) << "step " << step;
        const int anywhere = pick(int(fresh.text.size()) + 1);
        ASSERT_EQ(box.toDocumentPosition(anywhere), fresh.toDoc(anywhere)) << "step " << step;
        if (fresh.text.size() > 3) {
            // The search starts at or before a place where the two characters are known to stand,
            // so there is always a match. An earlier one counts first, and both sides ignore case.
            const int from = pick(int(fresh.text.size()) - 2);
            const QString what = fresh.text.mid(from, 2);
            const int start = pick(from + 1);
            ASSERT_EQ(box.Find(what, start, -1, RichTextBox::NoHighlight),
                      int(fresh.text.indexOf(what, start, Qt::CaseInsensitive)))
                << "step " << step;
        }
        // Only every third step compares every position, which is slow with the fresh index. In
        // between, several edits pile up on an index that was only partly queried.
        if (step % 3 == 0)
            expectMatchesFreshIndex(box, "random edit");
        // Stops at the first mismatch, as later steps would only repeat it, and names the step and
        // kind needed to find the edit.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "after step " << step << " (kind " << kind << ")";
            return;
        }
    }
}
