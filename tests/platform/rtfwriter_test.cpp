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
    return bmp.mid(14).toHex();
}

QByteArray fixtureBytes(const QString& name)
{
    QFile f(rtftest::fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

struct RoundTrip {
    const char* name;
    QByteArray rtf;
};

// Documents the suite writes and users bring, as RTF.
std::vector<RoundTrip> documents()
{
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
        ASSERT_TRUE(RtfReader::read(c.rtf, &first).ok);
        const QByteArray written = RtfWriter::write(first);
        QTextDocument second;
        ASSERT_TRUE(RtfReader::read(written, &second).ok);
        EXPECT_EQ(describe(second).toStdString(), describe(first).toStdString());
        EXPECT_EQ(RtfWriter::write(second), written);
        for (const char ch : written)
            ASSERT_TRUE(uchar(ch) < 0x80) << "the output is 7-bit";
    }
}

TEST(RtfWriterTest, TextWithoutAFontTakesTheDefaultFont)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont("Tahoma", 11));
    QTextCursor(&doc).insertText("x");
    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc), &back).ok);
    EXPECT_EQ(describe(back), "[]{f=Tahoma sz=11}x");
}

TEST(RtfWriterTest, PicturesKeepTheirBytes)
{
    const QByteArray png = pngBytes();
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read("{\\rtf1 {\\pict\\pngblip " + png.toHex() + "}}", &doc).ok);
    const QByteArray written = RtfWriter::write(doc);
    EXPECT_TRUE(written.contains("\\pngblip"));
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
    EXPECT_EQ(back.begin().begin().fragment().charFormat().fontPointSize(), 15);
    EXPECT_EQ(back.begin().next().begin().fragment().charFormat().fontPointSize(),
              doc.begin().next().begin().fragment().charFormat().font().pointSizeF());
    EXPECT_GT(back.begin().next().begin().fragment().charFormat().fontPointSize(), 10);
}

TEST(RtfWriterTest, RangeOfADocument)
{
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(QByteArray("{\\rtf1 one {\\b two} three\\par four}"), &doc).ok);
    QTextDocument part;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc, 4, 13), &part).ok);
    EXPECT_EQ(plain(part), "two three");
    EXPECT_GE(part.begin().begin().fragment().charFormat().fontWeight(), QFont::DemiBold);
    QTextDocument empty;
    ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc, 5, 5), &empty).ok);
    EXPECT_EQ(plain(empty), "");
}

// ---------------------------------------------------------------------------
// Other programs open what we write. CI installs both tools; without them the
// tests say what is missing.

namespace {

QTextDocument* sampleDocument(QTextDocument* doc)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
        "\\pard\\qc{\\b Title}\\par\\pard {\\cf1 Red} text caf\\u233? \\u945?\\u946?\\par"
        "\\trowd\\cellx2000\\cellx4000\\intbl left\\cell right\\cell\\row\\pard Last line}";
    EXPECT_TRUE(RtfReader::read(rtf, doc).ok);
    return doc;
}

QString runTool(const QString& program, const QStringList& args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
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
    f.close();
    const QString text = runTool(unrtf, {"--text", path});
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
    runTool(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                      "--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(), path});
    QFile out(dir.filePath("sample.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << "LibreOffice wrote no text";
    QString text = QString::fromUtf8(out.readAll());
    text.remove(QChar(0xFEFF));
    const QStringList lines = text.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{"Title", QString::fromUtf16(u"Red text caf\u00e9 \u03b1\u03b2"), "left",
                                  "right", "Last line"}))
        << text.toStdString();
}
