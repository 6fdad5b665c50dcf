/*
 * Checks the RTF writer mainly by a trip through the reader: a QTextDocument, read from an RTF
 * literal or a fixture or built with a cursor, is written to bytes, and those bytes are read into
 * a second document. The two documents are then compared by a textual description, their plain
 * text, their links or their information entries. Some tests also look for exact control words in
 * the written bytes, since a reader and writer that agree with each other could still both stray
 * from RTF. Three tests hand the output to unrtf or LibreOffice and skip that part when the
 * program is not installed. Tests share helpers and fixtures but no documents, so they can run in
 * any order.
 */
#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"

#include "rtf_testutil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

using platform::RtfReader;
using platform::RtfWriter;
using rtftest::describe;
using rtftest::plain;

namespace {

// Unequal sides and a single red pixel make a swapped axis or lost detail visible.
// PicturesKeepTheirBytes expects the 5 by 4 size in the output, so the two must change together.
QByteArray pngBytes()
{
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    image.setPixel(1, 1, qRgb(255, 0, 0));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return png;
}

QByteArray dibHex()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    QByteArray bmp;
    QBuffer b(&bmp);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "BMP");
    // A BMP file is a 14-byte file header followed by the device-independent bitmap. RTF's
    // \dibitmap takes only the bitmap, as hex digits, so the file header is cut off.
    return bmp.mid(14).toHex();
}

QByteArray fixtureBytes(const QString& name)
{
    QFile f(rtftest::fixture(name));
    // ASSERT_TRUE works only in functions returning void, so this one records the failure and goes
    // on. A fixture that can't be opened then enters the table as an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// One row of the round-trip table. The name goes into the failure trace and points to a string
// literal, so nothing has to own it.
struct RoundTrip {
    const char* name;
    QByteArray rtf;
};

// Documents the suite writes and users bring, as RTF.
std::vector<RoundTrip> documents()
{
    // Sizes are in RTF's own units: \fs counts half points, so \fs20 is 10 points, and indents
    // count twips, so \li720 is 720 / 20 = 36 points. In the tables entry the second row has no
    // \trowd and relies on the cell edges of the row before it. The PNG's goal of 150 by 120 twips
    // gives 30 twips per pixel both ways, which keeps the proportions of its 5 by 4 pixels.
    return {
        {"empty", "{\\rtf1}"},
        {"plain text with special characters",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}} one \\{braces\\} and \\\\ back\\tab tab\\line line\\par"
         "caf\\'e9 \\'80 \\~nbsp \\u945?\\u946? \\u26085?\\u-10179?\\u-8704? end\\par }"},
        {"character formats",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
         "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
         "\\f0\\fs20 n{\\b b}{\\i i}{\\ul u}{\\strike s}{\\f1\\fs36 t}{\\cf1 r}{\\cf2\\highlight1 g}"
         "{\\up6 p}{\\dn4 d}{\\super x}{\\sub y}{\\caps c}\\par {\\b bold paragraph end\\par }}"},
        {"paragraph formats",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\qc centre\\par\\pard\\qr right\\par\\pard\\qj\\li720\\fi-360\\ri480 just\\par"
         "\\pard\\sb120\\sa240\\tx1440\\tqr\\tx4320 a\\tab b\\tab c\\par\\pard\\fi300 first}"},
        {"bullets and numbers",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
         "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\fi-360\\li360 b1\\par"
         "{\\pntext\\f1\\'b7\\tab}b2\\par"
         "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}\\li360 n1\\par"
         "{\\pntext 2.\\tab}n2\\par"
         "\\pard{\\pntext A.\\tab}{\\*\\pn\\pnlvlbody\\pnucltr{\\pntxta .}}a1\\par"
         "\\pard after}"},
        {"tables",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}} before\\par\\trowd\\trgaph75\\clbrdrt\\brdrs\\cellx2000\\cellx5000 "
         "\\pard\\intbl{\\b head}\\cell\\pard\\intbl\\qc two\\par lines\\cell\\row"
         "\\intbl x\\cell y\\cell\\row\\pard middle\\par"
         "\\trowd\\cellx1000\\intbl single\\cell\\row\\pard after}"},
        {"table at the start", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx3000\\intbl cell\\cell\\row\\pard after}"},
        {"pictures",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}} png {\\pict\\pngblip\\picwgoal150\\pichgoal120 " + pngBytes().toHex()
             + "} dib {\\pict\\dibitmap0\\picwgoal300\\pichgoal300 " + dibHex() + "} end}"},
        {"LibreOffice formats", fixtureBytes("lo_formats.rtf")},
        {"LibreOffice lists", fixtureBytes("lo_lists.rtf")},
        {"LibreOffice table", fixtureBytes("lo_table.rtf")},
        {"LibreOffice picture", fixtureBytes("lo_picture.rtf")},
        {"LibreOffice unicode", fixtureBytes("lo_unicode.rtf")},
    };
}

} // namespace

// What the writer writes, the reader reads back unchanged; and writing again
// gives the same bytes. (Every document has a font table: text without a font
// of its own is written in the document's default font.)
TEST(RtfWriterTest, RoundTrip)
{
    for (const RoundTrip& c : documents()) {
        SCOPED_TRACE(c.name);
        QTextDocument first;
        // A failed read ends the whole test here, because the comparisons below would mean
        // nothing. The EXPECT checks let the remaining documents run.
        ASSERT_TRUE(RtfReader::read(c.rtf, &first).ok);
        const QByteArray written = RtfWriter::write(first);
        QTextDocument second;
        ASSERT_TRUE(RtfReader::read(written, &second).ok);
        // Compared as std::string so that a mismatch is printed as readable text.
        EXPECT_EQ(describe(second).toStdString(), describe(first).toStdString());
        // The first output need not equal the source RTF, but from then on the bytes must stay the
        // same. This also catches differences that the description doesn't show.
        EXPECT_EQ(RtfWriter::write(second), written);
        // The cast matters where char is signed: a stray byte 0xE9 would be -23 there and would
        // pass a plain comparison with 0x80.
        for (const char ch : written)
            ASSERT_TRUE(uchar(ch) < 0x80) << "the output is 7-bit";
    }
}

TEST(RtfWriterTest, TextWithoutAFontTakesTheDefaultFont)
{
    QTextDocument doc;
    // The inserted text has no font properties of its own, and the document read back is never
    // given this default font. Tahoma 11 can therefore reach the result only through the written
    // RTF.
    doc.setDefaultFont(QFont("Tahoma", 11));
    QTextCursor(&doc).insertText("x");
    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc), &back).ok);
    EXPECT_EQ(describe(back), "[]{f=Tahoma sz=11}x");
}

TEST(RtfWriterTest, PicturesKeepTheirBytes)
{
    // The picture goes in without a stated size, so the \picw5\pich4 expected at the end has to
    // come from the image data.
    const QByteArray png = pngBytes();
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read("{\\rtf1 {\\pict\\pngblip " + png.toHex() + "}}", &doc).ok);
    const QByteArray written = RtfWriter::write(doc);
    EXPECT_TRUE(written.contains("\\pngblip"));
    // Cuts the picture's hex out of the output: from \pngblip to the end of that line, then up to
    // the closing brace, with the line breaks removed. This relies on the writer starting the data
    // on a new line after the picture's control words. Hex digits contain no brace, so the first
    // one found ends the data.
    QByteArray hex = written.mid(written.indexOf("\\pngblip"));
    hex = hex.mid(hex.indexOf("\r\n") + 2);
    hex = hex.left(hex.indexOf('}'));
    hex.replace("\r\n", "");
    EXPECT_EQ(QByteArray::fromHex(hex), png);
    EXPECT_TRUE(written.contains("\\picw5\\pich4"));
}

TEST(RtfWriterTest, PicturesFromElsewhereAreWrittenAsPng)
{
    QTextDocument doc;
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // The resource is a decoded QImage instead of encoded file bytes, so there is nothing to copy
    // through and the writer has to encode it. The image format below finds it by the same name,
    // mem:pic.
    doc.addResource(QTextDocument::ImageResource, QUrl("mem:pic"), image);
    QTextCursor c(&doc);
    c.insertText("x");
    QTextImageFormat f;
    f.setName("mem:pic");
    c.insertImage(f);
    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc), &back).ok);
    const QImage read = rtftest::firstImage(back);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(3, 3));
    // pixel() returns the alpha too, and qRgb() sets it to 255, so this also checks that the
    // picture came back opaque.
    EXPECT_EQ(read.pixel(1, 1), qRgb(0, 0, 255));
}

TEST(RtfWriterTest, TextEncoding)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QString::fromUtf16(u"a{b}c\\ \u00e9\u20ac \u03b1 \U0001F600"));
    const QByteArray rtf = RtfWriter::write(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_TRUE(rtf.contains("a\\{b\\}c\\\\ \\'e9\\'80 \\u945? \\u-10179?\\u-8704?")) << rtf.toStdString();
}

// A control character of the text (ISO-2022-JP's escapes, a form feed) is text too:
// written as its byte and read back as it was, never dropped.
TEST(RtfWriterTest, ControlCharactersComeBack)
{
    // A \x escape takes in all the hex digits that follow it. The character after each one here
    // must stay a non-hex one, such as $, ( or n, or the literal changes its meaning.
    const QString text = QString::fromUtf16(u"\x1b$BF|K\\\x1b(B page\x0cnext\x01");
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc), &back).ok);
    EXPECT_EQ(back.toPlainText(), text);
}

// Pasted HTML often carries a transparent background: it has no RTF colour and
// must not come back as black (text on black).
TEST(RtfWriterTest, TransparentColoursAreLeftOut)
{
    QTextDocument doc;
    QTextCursor(&doc).insertHtml("<span style=\"background-color:transparent\">x</span>"
                                 "<span style=\"background-color:#ff0000\">y</span>");
    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc), &back).ok);
    const QTextBlock b = back.begin();
    ASSERT_EQ(b.text(), "xy");
    // Formats belong to fragments, so this walks the block's fragments to the one holding the
    // given offset. Fragments use document positions, hence the block's position is added. An
    // offset that isn't found gives an empty brush, which also has the style NoBrush; the check of
    // the text before this makes sure both offsets exist.
    auto background = [&](int at) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().contains(b.position() + at))
                return it.fragment().charFormat().background();
        return QBrush();
    };
    EXPECT_EQ(background(0).style(), Qt::NoBrush);
    EXPECT_EQ(background(1).color(), QColor(255, 0, 0));
}

// Pasted HTML gives sizes in pixels and headings a step from the document's
// size; both keep the size they are shown in.
TEST(RtfWriterTest, PixelAndHeadingSizesKeepTheirSize)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont("Arial", 10));
    QTextCursor(&doc).insertHtml("<p><span style=\"font-size:20px\">px</span></p><h1>head</h1>");
    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc), &back).ok);
    ASSERT_EQ(plain(back), "px|head");
    // At 96 dots per inch 20 pixels are 20 * 72 / 96 = 15 points.
    EXPECT_EQ(back.begin().begin().fragment().charFormat().fontPointSize(), 15);
    // The read document must carry the size as an explicit number of points. The source heading
    // holds only a step, so its side asks for the resolved font.
    EXPECT_EQ(back.begin().next().begin().fragment().charFormat().fontPointSize(),
              doc.begin().next().begin().fragment().charFormat().font().pointSizeF());
    // Without this the comparison above would also hold if both headings had fallen back to the
    // document's 10 points.
    EXPECT_GT(back.begin().next().begin().fragment().charFormat().fontPointSize(), 10);
}

TEST(RtfWriterTest, RangeOfADocument)
{
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(QByteArray("{\\rtf1 one {\\b two} three\\par four}"), &doc).ok);
    QTextDocument part;
    // Positions count from 0 and the end is exclusive: "one " fills 0 to 3, "two" starts at 4, and
    // "three" ends at 12, so 4 to 13 leaves out the paragraph break at 13.
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc, 4, 13), &part).ok);
    EXPECT_EQ(plain(part), "two three");
    // The cut starts exactly where the bold run does, and its format must come along.
    EXPECT_GE(part.begin().begin().fragment().charFormat().fontWeight(), QFont::DemiBold);
    QTextDocument empty;
    // An empty range still has to give a complete RTF document that reads without error, not empty
    // bytes.
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc, 5, 5), &empty).ok);
    EXPECT_EQ(plain(empty), "");
}

// ---------------------------------------------------------------------------
// Other programs open what we write. CI installs both tools; without them the
// tests say what is missing.

namespace {

// Fills the caller's document and returns the same pointer, so that the call can stand inside the
// write expression. The caller keeps ownership.
QTextDocument* sampleDocument(QTextDocument* doc)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
        "\\pard\\qc{\\b Title}\\par\\pard {\\cf1 Red} text caf\\u233? \\u945?\\u946?\\par"
        "\\trowd\\cellx2000\\cellx4000\\intbl left\\cell right\\cell\\row\\pard Last line}";
    EXPECT_TRUE(RtfReader::read(rtf, doc).ok);
    return doc;
}

// Returns what the program printed to standard output, or an empty string if it didn't start or
// finish in time. The exit code is not reported, so callers judge the run by its output.
QString runTool(const QString& program, const QStringList& args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits for the killed process to be gone, since a QProcess must not be destroyed while
        // its program is still running.
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(RtfWriterTest, UnrtfReadsOurOutput)
{
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed (Debian package unrtf)";
    QTemporaryDir dir;
    QTextDocument doc;
    const QString path = dir.filePath("sample.rtf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(RtfWriter::write(*sampleDocument(&doc)));
    // Closing flushes Qt's buffer; before that the other program could find an incomplete file.
    f.close();
    const QString text = runTool(unrtf, {"--text", path});
    // Looks for pieces rather than the full text, since the layout of unrtf's text output is its
    // own. "Red text caf" stops before the é, so the check doesn't depend on how the tool encodes
    // other characters.
    for (const QString& expected : {QStringLiteral("Title"), QStringLiteral("Red text caf"),
                                    QStringLiteral("left"), QStringLiteral("right"),
                                    QStringLiteral("Last line")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in\n" << text.toStdString();
}

TEST(RtfWriterTest, LibreOfficeReadsOurOutput)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed (Debian package libreoffice-writer-nogui)";
    QTemporaryDir dir;
    QTextDocument doc;
    const QString path = dir.filePath("sample.rtf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(RtfWriter::write(*sampleDocument(&doc)));
    f.close();
    // A profile inside the temporary directory keeps this run apart from the user's settings and
    // from a LibreOffice that is already open. The converted file takes the input's base name, so
    // sample.rtf becomes sample.txt in the output directory.
    runTool(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                      "--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(), path});
    QFile out(dir.filePath("sample.txt"));
    // The result of runTool is not used above, so a missing file is how a failed or timed-out
    // conversion shows.
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << "LibreOffice wrote no text";
    QString text = QString::fromUtf8(out.readAll());
    // A byte order mark at the start would otherwise become part of the first line, and "Title"
    // would not match.
    text.remove(QChar(0xFEFF));
    // Blank lines are dropped, so only the order and wording of the paragraphs and cells count.
    // Each table cell is expected on a line of its own.
    const QStringList lines = text.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{"Title", QString::fromUtf16(u"Red text caf\u00e9 \u03b1\u03b2"), "left",
                                  "right", "Last line"}))
        << text.toStdString();
}

// ---- Hyperlink fields and the information group ----

namespace {

using LinkList = QList<QPair<QString, QString>>;

// Writes the RTF into the caller's directory, which must outlive the call, and returns unrtf's
// HTML. The result is empty if the file can't be written in full or unrtf doesn't finish within a
// minute.
QByteArray unrtfHtml(const QByteArray& rtf, QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("written.rtf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size())
        return {};
    file.close();
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
    if (!unrtf.waitForFinished(60000))
        return {};
    return unrtf.readAllStandardOutput();
}

} // namespace

// A page with links that an office suite saved as RTF: each link comes in as a
// link of its text, the title, author and the rest of the information too; the
// writer writes them back as hyperlink fields and an information group that the
// reader, and unrtf, read again.
TEST(RtfHyperlinks, AnOfficeDocumentKeepsItsLinksAndInformationThroughWriteAndRead)
{
    QFile file(rtftest::fixture(QStringLiteral("lo_links.rtf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument first;
    ASSERT_TRUE(RtfReader::read(file.readAll(), &first).ok);
    // Pairs of target and link text in document order. The same list is checked again after
    // writing, so the links have to survive in both directions.
    const LinkList expected = {
        {"https://example.test/guide/", "guide"},
        {"https://example.test/faq?x=1&y=2", "questions in bold"},
        {"https://example.test/page.html#part-two", "part two"},
        {"mailto:ada@example.test", "write to Ada"},
        {QString::fromUtf8("https://example.test/café"), QString::fromUtf8("café crème")},
    };
    EXPECT_EQ(rtftest::links(first), expected);
    EXPECT_TRUE(first.toPlainText().contains(QStringLiteral("and plain text after")));
    // The entries are keyed by their RTF control word without the backslash. The title is also
    // kept as Qt's own document title, which is checked separately below.
    const QMap<QString, QString> info = platform::rtf::documentInfo(first);
    EXPECT_EQ(info.value("title"), "Links of the page");
    EXPECT_EQ(info.value("author"), "Ada Quill");
    EXPECT_EQ(info.value("keywords"), "links, fields");
    EXPECT_EQ(info.value("doccomm"), "A page of links");
    EXPECT_EQ(first.metaInformation(QTextDocument::DocumentTitle), "Links of the page");

    const QByteArray written = RtfWriter::write(first);
    // The match ends at \fldrslt because formatting for the link's text may follow it.
    EXPECT_TRUE(written.contains("{\\field{\\*\\fldinst HYPERLINK \"https://example.test/guide/\"}{\\fldrslt"))
        << written.toStdString();
    EXPECT_TRUE(written.contains("{\\info{\\title Links of the page}")) << written.toStdString();
    QTextDocument second;
    ASSERT_TRUE(RtfReader::read(written, &second).ok);
    EXPECT_EQ(rtftest::links(second), expected);
    EXPECT_EQ(platform::rtf::documentInfo(second), info);
    EXPECT_EQ(second.toPlainText(), first.toPlainText());
    EXPECT_EQ(RtfWriter::write(second), written);

    // Placed after the checks that need only the reader, so those run on machines without unrtf
    // too.
    if (QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    QTemporaryDir dir;
    const QByteArray html = unrtfHtml(written, dir);
    EXPECT_TRUE(html.contains("<title>Links of the page</title>")) << html.toStdString();
    EXPECT_TRUE(html.contains("Ada Quill")) << html.toStdString();
    EXPECT_TRUE(html.contains("questions")) << html.toStdString();
}

// The forms a hyperlink field's instruction takes, and fields that are no links.
TEST(RtfHyperlinks, FieldInstructionsGiveTheLinkOfTheirResult)
{
    // The literals are raw, so a single backslash is RTF's own and a doubled one gives the
    // instruction one backslash: \\l reaches the field as the switch \l. That switch names a
    // place, which is joined to the address with #, while the quoted text after \o is a tip and
    // must not be taken for the address. The last column is the plain text of the whole document:
    // a field that is no link keeps its result as text, and a link without a result leaves neither
    // link nor text.
    const struct {
        const char* name;
        QByteArray rtf;
        LinkList links;
        const char* text;
    } rows[] = {
        {"quoted address", R"({\rtf1 a {\field{\*\fldinst HYPERLINK "http://q.test/"}{\fldrslt link}} b})",
         {{"http://q.test/", "link"}}, "a link b"},
        {"bare address", R"({\rtf1 {\field{\*\fldinst HYPERLINK http://bare.test/ }{\fldrslt x}}})",
         {{"http://bare.test/", "x"}}, "x"},
        {"a place in the address's page",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://p.test/a.html" \\l "two"}{\fldrslt y}}})",
         {{"http://p.test/a.html#two", "y"}}, "y"},
        {"a place of this document", R"({\rtf1 {\field{\*\fldinst HYPERLINK \\l "top"}{\fldrslt up}}})",
         {{"#top", "up"}}, "up"},
        {"a tip before the address",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK \\o "the tip" "http://o.test/"}{\fldrslt z}}})",
         {{"http://o.test/", "z"}}, "z"},
        {"instruction in groups with data, result formatted",
         R"({\rtf1 {\field{\*\fldinst {\rtlch\fcs1 HYPERLINK "http://w.test/" }{\rtlch {\*\datafield 00d0c9ea}}}{\fldrslt {\b\ul bold}{ plain}}} after})",
         {{"http://w.test/", "bold plain"}}, "bold plain after"},
        {"escaped characters in the address",
         R"({\rtf1\ansi {\field{\*\fldinst HYPERLINK "http://e.test/caf\'e9\\x"}{\fldrslt e}}})",
         {{QString::fromUtf8("http://e.test/café\\x"), "e"}}, "e"},
        {"a field that is no link", R"({\rtf1 page {\field{\*\fldinst PAGE}{\fldrslt 3}}})", {}, "page 3"},
        {"a link without a result", R"({\rtf1 a{\field{\*\fldinst HYPERLINK "http://n.test/"}}b})", {}, "ab"},
        {"two links in a row",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://1.test/"}{\fldrslt one}}{\field{\*\fldinst HYPERLINK "http://2.test/"}{\fldrslt two}}})",
         {{"http://1.test/", "one"}, {"http://2.test/", "two"}}, "onetwo"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTextDocument doc;
        ASSERT_TRUE(RtfReader::read(row.rtf, &doc).ok);
        // Neighbouring runs with one target count as one link, whatever their formatting: the bold
        // and the plain part of one row come out as "bold plain".
        EXPECT_EQ(rtftest::links(doc), row.links);
        EXPECT_EQ(doc.toPlainText(), QString::fromLatin1(row.text));
        // Written and read again, the same links.
        QTextDocument again;
        ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc), &again).ok);
        EXPECT_EQ(rtftest::links(again), row.links);
        EXPECT_EQ(again.toPlainText(), doc.toPlainText());
    }
}

// The information group's entries, the document's title among them, come back as
// they were, in any characters; one in a nested document or out of place is not
// the document's.
TEST(RtfHyperlinks, TheInformationGroupIsKept)
{
    // \version and \nofpages are present but absent from the expected entries. The nested document
    // brings its own title, which must not replace the outer one.
    const QByteArray source = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\info{\title Caf\'e9 \u8364?}{\author A. \{Quill\}}{\company Q}{\version2}{\nofpages3}{\creatim\yr2024\mo3\dy9\hr10\min5}{\revtim\yr2025\mo1\dy2\hr3\min4}}text{\*\shppict{\rtf1{\info{\title inner}}}}})";
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(source, &doc).ok);
    const QMap<QString, QString> expected = {
        {"title", QString::fromUtf8("Café €")},
        {"author", "A. {Quill}"},
        {"company", "Q"},
        {"creatim", "\\yr2024\\mo3\\dy9\\hr10\\min5"},
        {"revtim", "\\yr2025\\mo1\\dy2\\hr3\\min4"},
    };
    EXPECT_EQ(platform::rtf::documentInfo(doc), expected);
    EXPECT_EQ(doc.metaInformation(QTextDocument::DocumentTitle), QString::fromUtf8("Café €"));
    EXPECT_EQ(doc.toPlainText(), "text");
    const QByteArray written = RtfWriter::write(doc);
    EXPECT_TRUE(written.contains("{\\creatim\\yr2024\\mo3\\dy9\\hr10\\min5}")) << written.toStdString();
    QTextDocument again;
    ASSERT_TRUE(RtfReader::read(written, &again).ok);
    EXPECT_EQ(platform::rtf::documentInfo(again), expected);

    // An entry given twice, as LibreOffice writes its document's creator and its
    // last author, keeps both, in their order.
    const QByteArray twoAuthors =
        R"({\rtf1\ansi{\info{\author dkuhlman}{\creatim\yr2006\mo8\dy15\hr13\min56}{\author Dave Kuhlman}}text})";
    // Reuses a document that still holds the entries of the last read, which this read must
    // replace.
    ASSERT_TRUE(RtfReader::read(twoAuthors, &again).ok);
    // A QMap holds one value per key, so documentInfo can't show two authors; the written bytes
    // are searched instead.
    const QByteArray withBoth = RtfWriter::write(again);
    const qsizetype first = withBoth.indexOf("{\\author dkuhlman}");
    // indexOf gives -1 for a missing entry, and any position found for the second author would
    // then pass the order check below.
    EXPECT_GE(first, 0) << withBoth.toStdString();
    EXPECT_GT(withBoth.indexOf("{\\author Dave Kuhlman}"), first) << withBoth.toStdString();

    // A document read without information has none, whatever was there before.
    ASSERT_TRUE(RtfReader::read(QByteArray("{\\rtf1 plain}"), &again).ok);
    EXPECT_TRUE(platform::rtf::documentInfo(again).isEmpty());
    EXPECT_TRUE(again.metaInformation(QTextDocument::DocumentTitle).isEmpty());
    EXPECT_FALSE(RtfWriter::write(again).contains("\\info"));
}

// Link targets of any characters come back as they were: a quote or a backslash
// in the target is escaped in the field's instruction as field instructions
// escape them, and an instruction written so by another program reads back
// unescaped. Fields in a table cell and fields inside a link's text keep their
// links too.
TEST(RtfHyperlinks, TargetsOfAnyCharactersAndFieldsInAnyPlaceComeBack)
{
    // The third target ends in a backslash, which then stands directly before the quote that
    // closes the address; unescaped, it would be read as escaping that quote. The fourth starts
    // with two backslashes and has one right before a quote, so the two kinds of escape meet.
    const QString targets[] = {
        QStringLiteral("file:///tmp/say \"hi\".rtf"),
        QStringLiteral("C:\\Docs\\a.doc"),
        QStringLiteral("C:\\Docs\\"),
        QStringLiteral("\\\\server\\share\\\"q\""),
        QString::fromUtf8("https://example.test/été/日本#部分"),
        QStringLiteral("#top"),
        QStringLiteral("http://a.test/{b}?c=\\d"),
    };
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        QTextDocument doc;
        QTextCursor cursor(&doc);
        cursor.insertText(QStringLiteral("before "));
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(target);
        cursor.insertText(QStringLiteral("the link"), link);
        // The empty format is passed on purpose: without it the cursor would go on with the link's
        // format and " after" would become part of the link.
        cursor.insertText(QStringLiteral(" after"), QTextCharFormat());
        const QByteArray written = RtfWriter::write(doc);
        QTextDocument again;
        ASSERT_TRUE(RtfReader::read(written, &again).ok);
        EXPECT_EQ(rtftest::links(again), (LinkList{{target, QStringLiteral("the link")}})) << written.toStdString();
        EXPECT_EQ(again.toPlainText(), doc.toPlainText());
    }

    // Two layers of escaping meet here: the four backslashes in the first row are two after RTF's
    // own escapes and one after the instruction's. In a nested link the inner target wins for its
    // own text and the outer one resumes after it, giving three entries. A plain field inside a
    // link leaves it whole, and the result of a field within the instruction ends up in neither
    // the address nor the text.
    const struct {
        const char* name;
        QByteArray rtf;
        LinkList links;
    } rows[] = {
        {"backslashes escaped in the instruction",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK "C:\\\\Docs\\\\a.doc"}{\fldrslt doc}}})",
         {{"C:\\Docs\\a.doc", "doc"}}},
        {"a quote escaped in the instruction",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://a.test/say \\"hi\\""}{\fldrslt hi}}})",
         {{"http://a.test/say \"hi\"", "hi"}}},
        {"a link in a table cell",
         R"({\rtf1 \trowd\cellx2000\cellx4000 \intbl {\field{\*\fldinst HYPERLINK "http://cell.test/"}{\fldrslt in cell}}\cell \intbl plain\cell\row after\par})",
         {{"http://cell.test/", "in cell"}}},
        {"a field inside a link's text",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://outer.test/"}{\fldrslt page {\field{\*\fldinst PAGE}{\fldrslt 3}} of}}})",
         {{"http://outer.test/", "page 3 of"}}},
        {"a link inside a link's text",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://outer.test/"}{\fldrslt a {\field{\*\fldinst HYPERLINK "http://inner.test/"}{\fldrslt b}} c}}})",
         {{"http://outer.test/", "a "}, {"http://inner.test/", "b"}, {"http://outer.test/", " c"}}},
        {"a field in the instruction",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://i.test/" {\field{\*\fldinst PAGE}{\fldrslt 9}}}{\fldrslt i}}})",
         {{"http://i.test/", "i"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTextDocument doc;
        ASSERT_TRUE(RtfReader::read(row.rtf, &doc).ok);
        EXPECT_EQ(rtftest::links(doc), row.links);
        QTextDocument again;
        const QByteArray written = RtfWriter::write(doc);
        ASSERT_TRUE(RtfReader::read(written, &again).ok);
        EXPECT_EQ(rtftest::links(again), row.links) << written.toStdString();
        // These rows state no expected text, so the text is only compared between the two reads;
        // the link lists are checked against fixed values.
        EXPECT_EQ(again.toPlainText(), doc.toPlainText());
    }
}
