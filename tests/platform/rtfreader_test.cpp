/*
 * Feeds small RTF sources, hand-written or loaded from fixtures, to the reader and compares the
 * resulting QTextDocument with what the words in the source ask for. Text goes through readPlain
 * or plain, which show paragraphs joined by a bar. Formats go through describe or direct queries
 * on blocks, lists, tables and fragments. Table-driven tests name the running case with
 * SCOPED_TRACE, since their cases share the same assertions. Later tests turn to insertion at a
 * cursor, input that is cut short or oversized, and fixture files, where the result must still be
 * ok and the damaged flag is checked separately.
 */
#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"
#include "tests/support/testenv.h"

#include "rtf_testutil.h"

#include <QBuffer>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

using platform::RtfReader;
using rtftest::describe;
using rtftest::plain;

namespace {

// The document is new on each call, so no format or text leaks between cases. The check is an
// EXPECT, not an ASSERT, because a function that returns a value cannot use ASSERT; after a failed
// read the comparison still runs and shows what text was produced.
QString readPlain(const QByteArray& rtf)
{
    QTextDocument doc;
    const RtfReader::Result r = RtfReader::read(rtf, &doc);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    return plain(doc);
}

// The name serves only the failure trace. A QByteArray built from a literal ends at the first zero
// byte, so a source that needs one inside must be built with an explicit length.
struct TextCase {
    const char* name;
    QByteArray rtf;
    QString text;
};

// Takes UTF-16 up to the terminating zero, so the expected characters do not depend on the
// encoding of the source file. A character beyond U+FFFF arrives as two units and is compared as
// such.
QString u(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

TEST(RtfReaderTest, TextAndCharacters)
{
    const TextCase cases[] = {
        {"plain paragraphs", "{\\rtf1 one\\par two}", "one|two"},
        {"final par gives an empty last paragraph", "{\\rtf1 one\\par }", "one|"},
        {"escapes", "{\\rtf1 a\\{b\\}c\\\\d}", "a{b}c\\d"},
        {"line and tab", "{\\rtf1 a\\line b\\tab c}", u(u"a\u2028b\tc")},
        {"control word delimiter space is eaten", "{\\rtf1\\b bold\\b0  two}", "bold two"},
        {"line ends in the source are not text", "{\\rtf1 a\r\nb\nc\r}", "abc"},
        {"special characters", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\-}",
         u(u"\u2014\u2013\u2022\u2018\u2019\u201C\u201D\u00A0\u00AD")},
        {"code page 1252 bytes", "{\\rtf1\\ansi caf\\'e9 \\'80}", u(u"caf\u00E9 \u20AC")},
        {"raw high bytes are code-page text", "{\\rtf1\\ansi caf\xe9}", u(u"caf\u00E9")},
        {"document code page 1253", "{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2}", u(u"\u03B1\u03B2")},
        {"font charset decides the code page",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f1 \\'c0\\f0 \\'c0}",
         u(u"\u0410\u00C0")},
        {"double-byte code page", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'93\\'fa}",
         u(u"\u65E5")},
        {"double-byte character with a plain trail byte",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'81Ax}", u(u"\u3001x")},
        {"double-byte characters with escaped trail bytes",
         "{\\rtf1\\ansi\\ansicpg932 \\'95\\\\x\\'83\\\\ \\'8e\\}\\'8e\\{}", u(u"\u8868x\u30BD \u679D\u65BD")},
        {"unicode with one fallback", "{\\rtf1 \\u8364?x}", u(u"\u20ACx")},
        {"unicode with two fallbacks", "{\\rtf1\\uc2 \\u8364\\'80\\'80x}", u(u"\u20ACx")},
        {"unicode without fallback", "{\\rtf1\\uc0 \\u8364 x}", u(u"\u20ACx")},
        {"negative unicode", "{\\rtf1 \\u-3913?}", u(u"\uF0B7")},
        {"fallback count ends with the group", "{\\rtf1 {\\uc3 \\u8364}abc}", u(u"\u20ACabc")},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", u(u"\U0001F600")},
        {"unknown words are ignored", "{\\rtf1 \\foo a\\bar12 b\\baz-3 c}", "abc"},
        {"unknown starred destination skipped", "{\\rtf1 a{\\*\\foo {x}y\\}z}b}", "ab"},
        {"known destinations hold no text",
         "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\header H}{\\*\\generator G;}a}", "a"},
        {"field shows its result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link"},
        {"picture fallback of a shape is not text",
         "{\\rtf1 a{\\shp{\\*\\shpinst x}{\\shprslt y}}b}", "ab"},
        {"hidden text", "{\\rtf1 a{\\v hidden}b}", "ab"},
        {"text after the closing brace", "{\\rtf1 a}b\\par c", "a"},
        {"carriage-return word of the colouring", "{\\rtf1 a\\par \\r\nb}", "a|b"},
        {"nested document groups", "{\\rtf1{\\fonttbl{\\f0 A;}}x{\\rtf1\\ansi{\\fonttbl{\\f0 Z;}}}y}", "xy"},
        {"upr keeps the unicode part", "{\\rtf1 {\\upr{a}{\\*\\ud{b}}}c}", "bc"},
        {"bullet list text is not doubled",
         "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}item\\par}",
         "item|"},
        {"binary data outside a picture", "{\\rtf1 a\\bin3 xyzb}", "ab"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed comparison does not stop the loop, so one run reports all the cases that
        // differ.
        EXPECT_EQ(readPlain(c.rtf), c.text);
    }
}

TEST(RtfReaderTest, CharacterFormats)
{
    QTextDocument doc;
    // Sizes are in half points, so \fs20 gives 10 and \fs36 gives 18. Colour 0 is the empty entry
    // before the first semicolon, which makes \cf1 red and \highlight2 blue. Each format sits in
    // its own group and must end with it: the plain z at the end has only the font and size set
    // before the groups.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "\\pard\\f0\\fs20 n{\\b b}{\\i i}{\\ul u}{\\strike s}{\\f1\\fs36 t}{\\cf1 r}{\\highlight2 h}"
        "{\\up6 p}{\\dn4 d}{\\super x}{\\sub y}{\\b\\plain q}{\\caps c}{\\ul\\ulnone z}\\par}";
    ASSERT_TRUE(RtfReader::read(rtf, &doc).ok);
    EXPECT_EQ(describe(doc).toStdString(),
              "[]{f=Arial sz=10}n{b f=Arial sz=10}b{i f=Arial sz=10}i{u f=Arial sz=10}u"
              "{s f=Arial sz=10}s{f=Times New Roman sz=18}t{f=Arial sz=10 c=#ff0000}r"
              "{f=Arial sz=10 bg=#0000ff}h{f=Arial sz=10 up=60}p{f=Arial sz=10 up=-40}d"
              "{f=Arial sz=10 sup}x{f=Arial sz=10 sub}y{f=Arial sz=12}q{f=Arial sz=10 caps}c"
              "{f=Arial sz=10}z\n[]");
}

TEST(RtfReaderTest, ParagraphFormatsAndLists)
{
    QTextDocument doc;
    // Two ways of writing lists are read here. The bullets carry their own \pn description, while
    // the numbers go by reference: \ls1 names the override, the override names list 7, and its
    // level has \levelnfc0, decimal numbering. The paragraphs b2 and n2 have no \pard, so they
    // keep the list and indents of the paragraph before.
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
        "\\pard\\qc centre\\par"
        "\\pard\\qr\\li720\\fi-360\\ri240 right\\par"
        "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-720\\li720 b1\\par"
        "{\\pntext\\f1\\'b7\\tab}b2\\par"
        "\\pard{\\listtext 1.\\tab}\\ls1 n1\\par"
        "{\\listtext 2.\\tab}n2\\par"
        "\\pard\\qj plain}";
    ASSERT_TRUE(RtfReader::read(rtf, &doc).ok);
    EXPECT_EQ(plain(doc), "centre|right|b1|b2|n1|n2|plain");
    QTextBlock b = doc.begin();
    // The mask leaves only the horizontal bits, since an alignment value may also hold vertical
    // ones and a direct comparison would then fail.
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    b = b.next();
    EXPECT_TRUE(b.blockFormat().alignment() & Qt::AlignRight);
    const platform::rtf::Indents in = platform::rtf::blockIndents(b.blockFormat());
    // The members are left, first-line and right indent, in the units of the file: \li720, \fi-360
    // and \ri240 come back unrounded.
    EXPECT_EQ(in, (platform::rtf::Indents{720, -360, 240}));
    b = b.next();
    ASSERT_NE(b.textList(), nullptr);
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(platform::rtf::blockIndents(b.blockFormat()), (platform::rtf::Indents{720, -720, 0}));
    // Kept so that the next paragraph can be compared by pointer. Two lists of the same style
    // would look alike but would number or save separately.
    QTextList* bullets = b.textList();
    b = b.next();
    EXPECT_EQ(b.textList(), bullets) << "consecutive bulleted paragraphs form one list";
    b = b.next();
    ASSERT_NE(b.textList(), nullptr);
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(b.next().textList(), b.textList());
    // Steps over n1 and n2 to the last paragraph, where \pard must have ended the list.
    b = b.next().next();
    EXPECT_EQ(b.textList(), nullptr);
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
}

// The table the document window inserts: a label row and a text row sharing one
// row definition, with a double line above and below.
QByteArray suiteTable(int n)
{
    // Rounded once and then multiplied, so the columns are equal but their sum may miss 8600:
    // three columns give 2867 and right edges at 2867, 5734 and 8601.
    const int w = qRound(8600.0 / n);
    QByteArray t = "{\\rtf1\\ansi\\ansicpg1253\\deff0\\deflang1032{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                   "{\\f1\\fnil\\fcharset161{\\*\\fname Times New Roman;}Times New Roman Greek;}}\r\n"
                   "\\viewkind4\\uc1\\pard\\f0\\fs24\r\n"
                   "\\par \\trowd\\trgaph75\\trbrdrt\\brdrdb\\brdrw10 \\trbrdrb\\brdrdb\\brdrw10 \\clbrdrt\\brdrw15\\brdrs";
    // \cellx takes the right edge of a cell measured from the row's start, not its width, hence
    // the product with j. The borders come before the \cellx they belong to.
    for (int j = 1; j <= n; ++j)
        t += "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs \\cellx"
             + QByteArray::number(w * j);
    t += "\\pard\\intbl";
    for (int j = 1; j <= n; ++j)
        t += "\\b LABEL " + QByteArray::number(j) + "\\b0\\cell";
    // No new \trowd follows the \row, so the second row relies on the reader keeping the row
    // definition in force.
    t += "\\row\r\n\\intbl Text 1\\cell";
    // Starts at 2 because the first cell of the text row is written together with the end of the
    // label row.
    for (int j = 2; j <= n; ++j)
        t += "  Text " + QByteArray::number(j) + "\\cell";
    t += "\\row\r\n\\pard  \\f1\r\n\\par }\r\n";
    return t;
}

TEST(RtfReaderTest, SuiteTableTemplate)
{
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(suiteTable(3), &doc).ok);
    // The frame iterator also stops at ordinary blocks, where currentFrame is null and the cast
    // gives null, so only a table sets the pointer.
    QTextTable* table = nullptr;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame()))
            table = t;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    // Rows and columns count from zero, so this is the third label.
    const QTextTableCell label = table->cellAt(0, 2);
    EXPECT_EQ(doc.findBlock(label.firstPosition()).text(), "LABEL 3");
    EXPECT_GE(label.firstCursorPosition().charFormat().fontWeight(), QFont::DemiBold);
        // The blank after the cell word ends the word; the second blank is text.
    EXPECT_EQ(doc.findBlock(table->cellAt(1, 1).firstPosition()).text(), " Text 2");
    // The \b0 ahead of the \cell in the label row has to reach the next row, which sets no weight
    // itself.
    EXPECT_LT(doc.findBlock(table->cellAt(1, 1).firstPosition()).begin().fragment().charFormat().fontWeight(),
              QFont::DemiBold);
    // Widths are held in layout units of 15 twips (1440 twips to the inch over 96), so multiplying
    // by 15 gives back the file's numbers. The size is asserted first because the lines below
    // index into the list.
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    EXPECT_DOUBLE_EQ(widths[0].rawValue() * 15, 2867);
    EXPECT_DOUBLE_EQ(widths[2].rawValue() * 15, 2867); // 8601 - 5734
    EXPECT_GT(table->format().border(), 0);
    // A paragraph before the table; after it the paragraph holding the blank
    // after the pard word, and the last one.
    EXPECT_EQ(plain(doc), "|LABEL 1|LABEL 2|LABEL 3|Text 1| Text 2| Text 3| |");
}

// (Their time beside unrtf on the same text is in complexity_bench.)
TEST(RtfReaderTest, ATableOfManyRowsIsReadAsOneTable)
{
    // The row definition is given once, before the loop, and all 4,000 rows reuse it.
    QByteArray rtf = "{\\rtf1\\trowd\\cellx1000\\cellx2000 ";
    for (int r = 0; r < 4000; ++r)
        rtf += "\\intbl a" + QByteArray::number(r) + "\\cell b\\cell\\row ";
    rtf += "\\pard after}";
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(rtf, &doc).ok);
    // findBlock takes a character position, not a block number. Position 0 is the empty paragraph
    // that stands before a table opening the document, so position 1 lies in the first cell.
    QTextTable* table = QTextCursor(doc.findBlock(1)).currentTable();
    ASSERT_NE(table, nullptr);
    // 8,000 cells: one table, as the file has it, for it saves as it shows.
    EXPECT_EQ(table->rows(), 4000);
    // Checking the last row shows that rows were neither dropped nor shifted on the way.
    EXPECT_EQ(doc.findBlock(table->cellAt(3999, 0).firstPosition()).text(), "a3999");
    EXPECT_EQ(doc.lastBlock().text(), "after");
}

TEST(RtfReaderTest, Pictures)
{
    // One blue corner on red makes the orientation visible: a bitmap whose bottom-up rows were
    // read in the wrong order would show red at the top left.
    QImage source(3, 2, QImage::Format_RGB32);
    source.fill(Qt::red);
    source.setPixel(0, 0, qRgb(0, 0, 255));
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        source.save(&b, "PNG");
    }
    QByteArray bmp;
    {
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        source.save(&b, "BMP");
    }
    const QByteArray dib = bmp.mid(14); // without the file header
    // A 1-bit device-dependent bitmap, 8 x 2, rows of 2 bytes: first row black.
    const QByteArray ddbHex = "0000ffff";

    // The expected size is the goal in twips over 15, times the scale: 90 by 60 gives 6 by 4, and
    // 45 at 200 percent by 30 at 100 gives 6 by 2. Without a goal the pixel size stands, as with
    // the 3 by 2 binary picture.
    struct Case {
        const char* name;
        QByteArray rtf;
        QSize size; // layout units
        QRgb topLeft;
    } cases[] = {
        {"png in hex", "{\\rtf1 a{\\pict\\pngblip\\picw3\\pich2\\picwgoal90\\pichgoal60 " + png.toHex() + "}b}",
         QSize(6, 4), qRgb(0, 0, 255)},
        {"png as binary", "{\\rtf1 a{\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}b}",
         QSize(3, 2), qRgb(0, 0, 255)},
        {"scaled dib", "{\\rtf1 a{\\pict\\dibitmap0\\picwgoal45\\pichgoal30\\picscalex200\\picscaley100 "
                           + dib.toHex() + "}b}",
         QSize(6, 2), qRgb(0, 0, 255)},
        {"device-dependent bitmap",
         "{\\rtf1 a{\\pict\\wbitmap0\\picw8\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 " + ddbHex + "}b}",
         QSize(8, 2), qRgb(0, 0, 0)},
        {"shape picture read once", "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip " + png.toHex()
                                        + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b}",
         QSize(3, 2), qRgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        ASSERT_TRUE(RtfReader::read(c.rtf, &doc).ok);
        EXPECT_EQ(plain(doc), QString("a") + QChar::ObjectReplacementCharacter + "b");
        const QImage image = rtftest::firstImage(doc);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixel(0, 0), c.topLeft);
        // The picture has a character format of its own, so the block splits into the fragments a,
        // picture and b; one step from the start reaches the picture.
        QTextBlock block = doc.begin();
        auto it = block.begin();
        ++it;
        const QTextImageFormat img = it.fragment().charFormat().toImageFormat();
        EXPECT_EQ(QSize(qRound(img.width()), qRound(img.height())), c.size);
    }
    // Pictures that cannot be drawn or decoded are not shown: they are carried as
    // they were read, before the character that follows them, and a write puts
    // them back there.
    for (const QByteArray picture : {QByteArray("{\\pict\\wmetafile8\\picw10\\pich10 0102030405}"),
                                     QByteArray("{\\pict\\pngblip 0102030405}"),
                                     QByteArray("{\\pict\\dibitmap0 28000000ffffff7f}")}) {
        SCOPED_TRACE(picture.toStdString());
        QTextDocument doc;
        const RtfReader::Result r = RtfReader::read("{\\rtf1 a" + picture + "b}", &doc);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(plain(doc), "ab");
        EXPECT_TRUE(r.unkept.isEmpty()) << r.unkept.join(", ").toStdString();
        // Searching for the exact source bytes between the two letters checks both that the data
        // is unchanged and that its place in the text was kept.
        EXPECT_TRUE(platform::RtfWriter::write(doc).contains("a" + picture + "b"));
    }
}

TEST(RtfReaderTest, InsertAtCursor)
{
    // The blank is selected, so the insertion has to replace it. Afterwards the cursor must stand
    // behind the inserted text, before the old remainder: four characters into the second
    // paragraph, after "two]".
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("left right");
    c.setPosition(4);
    c.setPosition(5, QTextCursor::KeepAnchor); // the blank
    ASSERT_TRUE(RtfReader::insert(QByteArray("{\\rtf1 [{\\b one}\\par two]}"), c).ok);
    EXPECT_EQ(plain(doc), "left[one|two]right");
    EXPECT_EQ(c.position(), doc.findBlockByNumber(1).position() + 4);
    QTextCursor bold(&doc);
    bold.setPosition(6); // after "left[o"
    // A cursor reports the format of the character before it, here the o of the bold word.
    EXPECT_GE(bold.charFormat().fontWeight(), QFont::DemiBold);

    // A table inserted in the middle of a paragraph splits it.
    QTextDocument doc2;
    QTextCursor c2(&doc2);
    c2.insertText("ab");
    c2.setPosition(1);
    ASSERT_TRUE(RtfReader::insert(suiteTable(2), c2).ok);
    // The template's opening \par ends the paragraph of a, and its empty last paragraph merges
    // with the b that was behind the cursor, so no empty paragraph is left at the end.
    EXPECT_EQ(plain(doc2), "a|LABEL 1|LABEL 2|Text 1| Text 2| |b");
}

TEST(RtfReaderTest, NotRtfAndTooLarge)
{
    // Text put in beforehand shows that a refused read leaves the document as it was.
    QTextDocument doc;
    doc.setPlainText("kept");
    const RtfReader::Result r = RtfReader::read(QByteArray("plain text"), &doc);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(doc.toPlainText(), "kept");
    // Blanks and line ends may come before the opening brace, but the whole word \rtf has to be
    // there.
    EXPECT_TRUE(RtfReader::looksLikeRtf(QByteArray("\r\n {\\rtf1}")));
    EXPECT_FALSE(RtfReader::looksLikeRtf(QByteArray("{\\rt")));
}

TEST(RtfReaderTest, DamagedInputLoadsWhatCanBeRead)
{
    // The flag separates input that ends while groups are still open, which is damaged, from odd
    // input that is complete. Extra closing braces are not damage, because reading stops at the
    // brace that closes the document. A row still open at the end is closed with the cells it has,
    // giving a and b in a table between two empty paragraphs.
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
        bool damaged;
    } cases[] = {
        {"truncated inside a group", "{\\rtf1 one\\par {\\b two", "one|two", true},
        {"truncated control word", "{\\rtf1 one\\", "one", true},
        {"truncated hex byte", "{\\rtf1 one\\'", "one", true},
        {"truncated picture", "{\\rtf1 one{\\pict\\pngblip 89504e", "one", true},
        {"truncated unicode fallback", "{\\rtf1 a\\u8364", u(u"a\u20AC"), true},
        {"truncated binary", "{\\rtf1 a\\bin999999 xy", "a", true},
        {"truncated table", "{\\rtf1 \\trowd\\cellx100\\intbl a\\cell b", "|a|b|", true},
        {"extra closing braces", "{\\rtf1 a}}}}", "a", false},
        {"huge parameters", "{\\rtf1 \\fs99999999999999999999 a\\u99999999999 b\\uc999999999 c\\cellx-99999999999999}",
         "ac", false}, // b is the fallback of a Unicode word without a value
        {"bad colour table", "{\\rtf1{\\colortbl\\red999\\green-5;;}\\cf77 a\\cf-1 b}", "ab", false},
        {"font table without names", "{\\rtf1{\\fonttbl\\f0\\f1{\\f2}}\\f2 a\\f9 b}", "ab", false},
        {"destination word inside the document's group", "{\\rtf1 a\\*\\pgdsctbl b{\\b c}{\\i d}}", "abcd",
         false},
        {"cell and row without a table", "{\\rtf1 a\\cell b\\row c}", "|a|b|c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        const RtfReader::Result r = RtfReader::read(c.rtf, &doc);
        // Damage alone does not make a read fail; the caller gets the text and learns of the
        // damage from the flag.
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(plain(doc), c.text);
        EXPECT_EQ(r.damaged, c.damaged);
    }
}

// Each of these is read to its end (their time beside unrtf is in complexity_bench).
TEST(RtfReaderTest, HostileNestingAndSizesAreRead)
{
    // There is no expected text here: a case passes if the read comes to its end and reports ok.
    struct Case {
        const char* name;
        QByteArray rtf;
    };
    // A million nested groups would exhaust the stack of a reader that recursed without a limit.
    QByteArray deep = "{\\rtf1 a";
    deep += QByteArray(1000000, '{');
    deep += "b";
    deep += QByteArray(1000000, '}');
    deep += "c}";
    QByteArray manyGroups = "{\\rtf1 ";
    for (int i = 0; i < 200000; ++i)
        manyGroups += "{\\b x}";
    manyGroups += "}";
    // 2,000 cell edges are defined, yet 20,000 cells arrive before the single \row, so there are
    // far more cells than definitions.
    QByteArray manyCells = "{\\rtf1 \\trowd";
    for (int i = 0; i < 2000; ++i)
        manyCells += "\\cellx" + QByteArray::number(i * 10);
    for (int i = 0; i < 20000; ++i)
        manyCells += "\\intbl x\\cell";
    manyCells += "\\row}";
    // The five bytes after \bin5 are data although they are closing braces. Passing over an
    // unknown destination therefore has to honour binary lengths and cannot just match braces.
    QByteArray manyStars = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i)
        manyStars += "{\\*\\unknown{\\bin5 }}}}}";
    manyStars += "}";
    QByteArray trailBytes = "{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0 ";
    for (int i = 0; i < 250000; ++i)
        trailBytes += "\\'81A";
    trailBytes += "}";
    // A grid as wide as its widest row would need 63 columns for 100,001 rows, over 6.3 million
    // cells, for about 100,000 words of text.
    QByteArray ragged = "{\\rtf1 \\trowd";
    for (int i = 0; i < 63; ++i)
        ragged += "\\intbl w\\cell";
    ragged += "\\row";
    for (int i = 0; i < 100000; ++i)
        ragged += "\\intbl n\\cell\\row";
    ragged += "}";
    const Case cases[] = {{"deep nesting", deep},
                          {"many groups", manyGroups},
                          {"many cells in a row", manyCells},
                          {"skipped binary data", manyStars},
                          {"double-byte characters with plain trail bytes", trailBytes},
                          {"one wide row over many narrow ones", ragged}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        EXPECT_TRUE(RtfReader::read(c.rtf, &doc).ok);
    }
    // The b lies inside the deepest group and is lost, but the c must come through, which needs
    // the closing braces to be counted even past the depth limit.
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(deep, &doc).ok);
    EXPECT_EQ(plain(doc), "ac") << "groups past the depth limit are passed over";
}

// RTF written by LibreOffice from small HTML pages (the .html files beside the
// fixtures): their text and formats come through.
TEST(RtfReaderTest, LibreOfficeFixtures)
{
    // A failed ASSERT inside the lambda leaves only the lambda, not the test. The calling block
    // then goes on with an empty document, and its own checks fail as well.
    auto load = [](const char* name, QTextDocument* doc) {
        QFile f(rtftest::fixture(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const RtfReader::Result r = RtfReader::read(f.readAll(), doc);
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(r.damaged) << name;
    };
    {
        QTextDocument doc;
        load("lo_formats.rtf", &doc);
        // Pieces are looked up one at a time, so the fixture may hold other text around them, and
        // a failure prints the whole description beside the missing piece.
        const QString d = describe(doc);
        for (const char* piece : {"{b f=DejaVu Serif sz=12}Bold", "{i f=DejaVu Serif sz=12}Italic",
                                  "{u f=DejaVu Serif sz=12}Under", "{s f=DejaVu Serif sz=12}Strike",
                                  "{f=DejaVu Serif sz=12 c=#ff0000}Red", "{f=Courier New sz=12}Mono",
                                  "{f=DejaVu Serif sz=18}Big", "{f=DejaVu Serif sz=12 up=-20}2",
                                  "{f=DejaVu Serif sz=12 up=80}2", "[qc]{f=DejaVu Serif sz=12}Centred",
                                  "[qr]{f=DejaVu Serif sz=12}Right", "[li=1440]{f=DejaVu Serif sz=12}Indented"})
            EXPECT_TRUE(d.contains(QString::fromUtf8(piece))) << piece << "\nin\n" << d.toStdString();
    }
    {
        QTextDocument doc;
        load("lo_lists.rtf", &doc);
        EXPECT_EQ(plain(doc), "First bullet|Second bullet|One|Two|After|");
        QTextBlock b = doc.begin();
        ASSERT_NE(b.textList(), nullptr);
        EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDisc);
        EXPECT_EQ(b.next().textList(), b.textList());
        // Skips the two bullets to reach the first numbered paragraph.
        b = b.next().next();
        ASSERT_NE(b.textList(), nullptr);
        EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDecimal);
        // itemText builds the label from the list's format and the item's place in it, so "2."
        // also proves that both numbers belong to one list.
        EXPECT_EQ(b.textList()->itemText(b.next()), "2.");
        EXPECT_EQ(platform::rtf::blockIndents(b.blockFormat()), (platform::rtf::Indents{709, -283, 0}));
    }
    {
        QTextDocument doc;
        load("lo_table.rtf", &doc);
        EXPECT_EQ(describe(doc).toStdString(),
                  "[]{f=DejaVu Serif sz=12}Before\n<table 2x2\n  <row>\n"
                  "    <cell>[]{b f=DejaVu Serif sz=12}Name\n    <cell>[]{b f=DejaVu Serif sz=12}Value\n"
                  "  <row>\n    <cell>[]{f=DejaVu Serif sz=12}alpha\n    <cell>[]{f=DejaVu Serif sz=12}1\n>\n"
                  "[]{f=DejaVu Serif sz=12}After\n[]");
    }
    {
        QTextDocument doc;
        load("lo_picture.rtf", &doc);
        EXPECT_EQ(plain(doc), QString("Picture: ") + QChar::ObjectReplacementCharacter + " end|");
        // The size drawn and the size stored differ: the picture is shown at 40 by 30 while its
        // image keeps its own 4 by 3 pixels, so scaling must stay in the format and not resample
        // the image.
        EXPECT_TRUE(describe(doc).contains("img=40x30"));
        const QImage image = rtftest::firstImage(doc);
        ASSERT_EQ(image.size(), QSize(4, 3));
        EXPECT_EQ(image.pixel(2, 1), qRgb(0, 128, 255));
    }
    {
        QTextDocument doc;
        // Latin, Greek, Cyrillic and East Asian text in one file checks that decoding follows the
        // changes of script from one run to the next.
        load("lo_unicode.rtf", &doc);
        EXPECT_EQ(plain(doc), QString::fromUtf8("Café € naïve|Ελληνικά Кириллица|日本語 中文|"));
    }
}
