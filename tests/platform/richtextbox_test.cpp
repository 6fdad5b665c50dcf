/*
 * Drives the rich text control from the outside: text, RTF or a file goes in, a selection is set,
 * and the text, formats, signals or files that come out are compared with fixed values. Positions
 * are counted in the control's own text, where a line end takes two characters, so the numbers in
 * the tables can be checked by hand against the strings. The format calls work on the current
 * selection or caret, so a check depends on the selection made before it. Where a property must
 * survive writing, the control's RTF is loaded into a second control and read there.
 */
#include "platform/widgets/richtextbox.h"

#include "platform/gui/rtfreader.h"
#include "platform/widgets/messagebox.h"

#include "rtf_testutil.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"

#include <QFile>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

using platform::RichTextBox;

namespace {

// RichTextBox::SaveFile writes the user's file: neither a plain string nor a name the
// suite made for itself is taken.
template <typename Name>
concept SavedAsUsersFile = requires(const Name& name, const platform::RichTextBox& box) { box.SaveFile(name); };
// The concept holds where the call compiles, so a change that lets SaveFile take a plain string or
// the other name type stops the build here and not in a test run.
static_assert(SavedAsUsersFile<platform::FileWriter::UsersName>);
static_assert(!SavedAsUsersFile<QString> && !SavedAsUsersFile<platform::FileWriter::OwnName>);


// Reaches the control's clipboard conversions.
class Box : public RichTextBox {
public:
    using RichTextBox::canInsertFromMimeData;
    using RichTextBox::createMimeDataFromSelection;
    using RichTextBox::insertFromMimeData;
};

QString u(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// A file that cannot be opened reads as empty, just like an empty file; a check against non-empty
// contents still tells them apart.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held; the data is flushed and the file closed when f goes out of scope,
// so it can be loaded right after the call. A failed ASSERT leaves this helper but not the test
// that called it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Leaves the outermost group open: each case appends its own text and the closing brace. Colour 1
// is red, colour 0 the empty default entry, and \fs20 sets 10 points as the size a case departs
// from.
const char kTwoFonts[] = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                         "{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs20 ";

} // namespace

// Both \par and \line read as CR LF, so three pairs of letters and two line ends make 2+2+2+2+2 =
// 10 characters.
TEST(RichTextBoxTest, TextCountsLineEndsAsTwoCharacters)
{
    RichTextBox box;
    ASSERT_TRUE(box.setTextRTF("{\\rtf1 ab\\par cd\\line ef}"));
    EXPECT_EQ(box.Text(), "ab\r\ncd\r\nef");
    EXPECT_EQ(box.textLength(), 10);

    // The columns are the start and length asked for, then the text, start and length reported.
    // Start 3 with length 2 ends at 5; the start falls back to the CR at 2 while the end stays, so
    // the length becomes 3. Start -4 becomes 0 and keeps its length of 1.
    struct Case {
        int start;
        int length;
        QString selText;
        int selStart;
        int selLength;
    } cases[] = {
        {0, 2, "ab", 0, 2},
        {1, 4, "b\r\nc", 1, 4},
        {5, 3, "d\r\n", 5, 3},
        {8, 2, "ef", 8, 2},
        {3, 2, "\r\nc", 2, 3}, // a start between CR and LF is the CR
        {9, 50, "f", 9, 1}, // clamped to the text
        {-4, 1, "a", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        box.select(c.start, c.length);
        EXPECT_EQ(box.SelText(), c.selText);
        EXPECT_EQ(box.SelStart(), c.selStart);
        EXPECT_EQ(box.SelLength(), c.selLength);
    }
    // Setting the start collapses the selection to a caret, and setting the length then extends it
    // from there: 4 and 2 give "cd".
    box.setSelStart(4);
    EXPECT_EQ(box.SelStart(), 4);
    EXPECT_EQ(box.SelLength(), 0);
    box.setSelLength(2);
    EXPECT_EQ(box.SelText(), "cd");
    // The document counts a paragraph end as one character and the text as two, so each position
    // must survive the way there and back. Positions 3 and 7 lie between a CR and its LF and have
    // no document position of their own.
    for (int p = 0; p <= box.textLength(); ++p) {
        if (p == 3 || p == 7)
            continue; // inside a CR LF
        EXPECT_EQ(box.fromDocumentPosition(box.toDocumentPosition(p)), p);
    }
}

TEST(RichTextBoxTest, TableCellsInTextAndSelectionRtf)
{
    RichTextBox box;
    box.setText("ab");
    box.setSelStart(1);
    // The leading \par splits "ab" after the a; then come two rows of two cells and a paragraph
    // holding one blank. A cell end inside a row reads as a tab and a row end as CR LF.
    const QString table =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs24\r\n"
        "\\par \\trowd\\trgaph75\\clbrdrt\\brdrw15\\brdrs \\cellx4300\\cellx8600"
        "\\pard\\intbl\\b LABEL 1\\b0\\cell\\b LABEL 2\\b0\\cell\\row\r\n"
        "\\intbl Text 1\\cell  Text 2\\cell\\row\r\n\\pard  \\f1\r\n\\par }\r\n";
    ASSERT_TRUE(box.setSelRTF(table));
    EXPECT_EQ(box.Text(), "a\r\nLABEL 1\tLABEL 2\r\nText 1\t Text 2\r\n \r\nb");
    // The b that stood after the caret is still the last character, so the caret is one short of
    // the text's length.
    EXPECT_EQ(box.SelStart(), box.textLength() - 1) << "the caret stands after the insertion";
    EXPECT_EQ(box.SelLength(), 0);
    // Position 20 follows from the text: "a" and its line end take 0 to 2, the first row 3 to 17,
    // its line end 18 and 19. Find also selects what it found, which the next check reads.
    EXPECT_EQ(box.Find("Text 1"), 20);
    EXPECT_EQ(box.SelText(), "Text 1");
    box.select(3, 7);
    EXPECT_EQ(box.SelText(), "LABEL 1");
    EXPECT_EQ(box.SelBold(), true);
    // A selection from one cell into the next is adjusted by the view; the
    // selection properties report it as adjusted.
    box.select(10, 8);
    EXPECT_LE(box.SelStart(), 10);
    EXPECT_EQ(box.SelText(), box.Text().mid(box.SelStart(), box.SelLength()));
}

// Each getter gives an empty optional when the selection holds differing values. A case has to
// show both sides: the getter is empty over x and y together and has the value of x when x alone
// is selected.
TEST(RichTextBoxTest, MixedSelectionsReadAsNull)
{
    struct Case {
        const char* name;
        QByteArray rtf; // "x" and "y" differ in one property
        std::function<bool(RichTextBox&)> isMixed;
        std::function<bool(RichTextBox&)> firstValueOk;
    } cases[] = {
        {"bold", "\\b x\\b0 y}", [](RichTextBox& b) { return !b.SelBold(); },
         [](RichTextBox& b) { return b.SelBold() == true; }},
        {"italic", "\\i x\\i0 y}", [](RichTextBox& b) { return !b.SelItalic(); },
         [](RichTextBox& b) { return b.SelItalic() == true; }},
        {"underline", "\\ul x\\ulnone y}", [](RichTextBox& b) { return !b.SelUnderline(); },
         [](RichTextBox& b) { return b.SelUnderline() == true; }},
        {"strike", "\\strike x\\strike0 y}", [](RichTextBox& b) { return !b.SelStrikeThru(); },
         [](RichTextBox& b) { return b.SelStrikeThru() == true; }},
        {"colour", "\\cf1 x\\cf0 y}", [](RichTextBox& b) { return !b.SelColor(); },
         [](RichTextBox& b) { return b.SelColor() == 0x0000FF; }},
        {"font", "\\f1 x\\f0 y}", [](RichTextBox& b) { return !b.SelFontName(); },
         [](RichTextBox& b) { return b.SelFontName() == QString("Courier New"); }},
        {"size", "\\fs30 x\\fs20 y}", [](RichTextBox& b) { return !b.SelFontSize(); },
         [](RichTextBox& b) { return b.SelFontSize() == 15.0; }},
        {"offset", "\\up3 x\\up0 y}", [](RichTextBox& b) { return !b.SelCharOffset(); },
         [](RichTextBox& b) { return b.SelCharOffset() == 30; }},
        {"alignment", "\\qc x\\par\\pard y}", [](RichTextBox& b) { return !b.SelAlignment(); },
         [](RichTextBox& b) { return b.SelAlignment() == RichTextBox::AlignCenter; }},
        {"indent", "\\li300 x\\par\\pard y}", [](RichTextBox& b) { return !b.SelIndent(); },
         [](RichTextBox& b) { return b.SelIndent() == 300; }},
        {"hanging indent", "\\li300\\fi-100 x\\par\\pard\\li200 y}",
         [](RichTextBox& b) { return !b.SelHangingIndent() && b.SelIndent() == 200; },
         [](RichTextBox& b) { return b.SelHangingIndent() == 100; }},
        {"right indent", "\\ri500 x\\par\\pard y}", [](RichTextBox& b) { return !b.SelRightIndent(); },
         [](RichTextBox& b) { return b.SelRightIndent() == 500; }},
        {"bullet",
         "{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}x\\par\\pard y}", [](RichTextBox& b) { return !b.SelBullet(); },
         [](RichTextBox& b) { return b.SelBullet() == true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichTextBox box;
        ASSERT_TRUE(box.setTextRTF(QString::fromLatin1(QByteArray(kTwoFonts) + c.rtf)));
        // The paragraph cases put a line end between x and y, so the length is taken from the
        // control and not assumed to be 2.
        box.select(0, box.textLength());
        EXPECT_TRUE(c.isMixed(box));
        box.select(0, 1);
        EXPECT_EQ(box.SelText(), "x");
        EXPECT_TRUE(c.firstValueOk(box));
        box.setSelStart(1); // the caret after "x" reads x's format
        EXPECT_TRUE(c.firstValueOk(box));
    }
}

// The setters have two targets: with characters selected they change those, with a bare caret they
// set the format for the text inserted there next.
TEST(RichTextBoxTest, SettersChangeTheSelectionOrTheInsertionFormat)
{
    RichTextBox box;
    box.setText("one two");
    box.select(0, 3);
    box.setSelBold(true);
    // Colours hold red in the low byte, then green, then blue; green is the one value here that
    // would look the same in the reverse order.
    box.setSelColor(0x00FF00); // green
    box.setSelFontName("Courier New");
    box.setSelFontSize(20);
    box.setSelItalic(true);
    box.setSelUnderline(true);
    box.setSelStrikeThru(true);
    box.setSelCharOffset(-60);
    EXPECT_EQ(box.SelBold(), true);
    EXPECT_EQ(box.SelColor(), 0x00FF00);
    EXPECT_EQ(box.SelFontName(), QString("Courier New"));
    EXPECT_EQ(box.SelFontSize(), 20.0);
    EXPECT_EQ(box.SelCharOffset(), -60);
    // The blank and "two" were outside the selection, so they must still have the default format.
    box.select(3, 4);
    EXPECT_EQ(box.SelBold(), false);
    EXPECT_EQ(box.SelColor(), 0);

    // An empty selection sets what is typed next.
    box.setSelStart(box.textLength());
    box.setSelBold(true);
    box.setSelStrikeThru(true);
    box.setSelText("!");
    // The inserted character is selected again to read the format it was stored with, not the
    // caret's format.
    box.select(box.textLength() - 1, 1);
    EXPECT_EQ(box.SelText(), "!");
    EXPECT_EQ(box.SelBold(), true);
    EXPECT_EQ(box.SelStrikeThru(), true);

    // The formats survive the document's RTF; offsets in half points.
    RichTextBox copy;
    copy.setTextRTF(box.TextRTF());
    copy.select(0, 3);
    EXPECT_EQ(copy.SelBold(), true);
    EXPECT_EQ(copy.SelItalic(), true);
    EXPECT_EQ(copy.SelColor(), 0x00FF00);
    EXPECT_EQ(copy.SelFontSize(), 20.0);
    EXPECT_EQ(copy.SelCharOffset(), -60);
    box.select(0, 3);
    // RTF writes offsets in half points, which are 10 units each: 55 is 5.5 half points, is
    // written as 6 and comes back as 60. The earlier -60 was a whole number of half points and
    // came back unchanged.
    box.setSelCharOffset(55);
    copy.setTextRTF(box.TextRTF());
    copy.select(0, 3);
    EXPECT_EQ(copy.SelCharOffset(), 60);
    box.setSelCharOffset(0);
    EXPECT_EQ(box.SelCharOffset(), 0);
}

// The indent is where the first line starts, and the hanging indent is how much further in the
// other lines start. RTF stores it the other way round, as a left indent for the paragraph and an
// offset for its first line.
TEST(RichTextBoxTest, ParagraphIndentsAndBullets)
{
    RichTextBox box;
    box.setText("first\nsecond");
    // A bare caret is enough for paragraph properties: they go to the paragraph it stands in, and
    // "second" keeps its own.
    box.setSelStart(0);
    box.setSelIndent(720);
    EXPECT_EQ(box.SelIndent(), 720);
    EXPECT_EQ(box.SelHangingIndent(), 0);
    // The hanging indent keeps the first line where it is.
    box.setSelHangingIndent(360);
    EXPECT_EQ(box.SelIndent(), 720);
    EXPECT_EQ(box.SelHangingIndent(), 360);
    // Moving the first line keeps the other lines' distance from it.
    box.setSelIndent(-100);
    EXPECT_EQ(box.SelIndent(), -100);
    EXPECT_EQ(box.SelHangingIndent(), 360);
    box.setSelRightIndent(240);
    EXPECT_EQ(box.SelRightIndent(), 240);
    // With the first line at -100 and a hanging indent of 360, the other lines start at -100+360 =
    // 260, so \li is 260 and \fi takes the first line back by 360.
    EXPECT_TRUE(box.TextRTF().contains("\\fi-360\\li260\\ri240")) << box.TextRTF().toStdString();

    box.select(0, box.textLength());
    // The first paragraph stands at -100 and the second at 0, so there is no common indent to
    // report.
    EXPECT_FALSE(box.SelIndent().has_value());
    box.setSelAlignment(RichTextBox::AlignRight);
    EXPECT_EQ(box.SelAlignment(), RichTextBox::AlignRight);
    EXPECT_EQ(box.SelBullet(), false);
    box.setSelBullet(true);
    EXPECT_EQ(box.SelBullet(), true);
    EXPECT_FALSE(box.SelIndent().has_value()) << "bullets keep the indents";
    box.setSelStart(0);
    EXPECT_EQ(box.SelIndent(), -100);
    const QString rtf = box.TextRTF();
    EXPECT_TRUE(rtf.contains("\\pnlvlblt")) << rtf.toStdString();
    RichTextBox copy;
    copy.setTextRTF(rtf);
    copy.select(0, copy.textLength());
    EXPECT_EQ(copy.SelBullet(), true);
    EXPECT_EQ(copy.SelAlignment(), RichTextBox::AlignRight);
    box.select(0, box.textLength());
    // Taking the bullets away must not leave the indents changed either, which the last check
    // reads from the first paragraph.
    box.setSelBullet(false);
    EXPECT_EQ(box.SelBullet(), false);
    box.setSelStart(0);
    EXPECT_EQ(box.SelIndent(), -100);
}

TEST(RichTextBoxTest, Find)
{
    RichTextBox box;
    // Matches of "http:" without regard to case start at 4 (inside a word), 13, 23 (in capitals)
    // and 32. The line end at 21 and 22 counts as two characters, and the text is 37 long.
    box.setText("Go xhttp://a http://b\r\nHTTP://c http:");
    // An end of -1 searches to the end of the text. With the end at 34 the match at 32 does not
    // count, since it would run to 37. The "across a line end" row shows that a search string
    // holds line ends as CR LF, just as the text does.
    struct Case {
        const char* name;
        QString what;
        int start;
        int end;
        int options;
        int expected;
    } cases[] = {
        {"first match", "http:", 0, -1, 0, 4},
        {"whole word skips a match inside a word", "http:", 0, -1, RichTextBox::WholeWord, 13},
        {"from a start position", "http:", 14, -1, RichTextBox::WholeWord, 23},
        {"match case", "HTTP:", 0, -1, RichTextBox::MatchCase, 23},
        {"case-insensitive by default", "HTTP:", 14, -1, 0, 23},
        {"up to an end position", "http:", 24, 34, 0, -1},
        {"match at the very end", "http:", 24, -1, RichTextBox::WholeWord, 32},
        {"across a line end", "b\r\nH", 0, -1, 0, 20},
        {"not found", "ftp:", 0, -1, 0, -1},
        {"empty text", "", 0, -1, 0, -1},
        {"start past the end", "Go", 99, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same selection, so a search without a match can be seen to
        // have left the start at 1.
        box.select(1, 1);
        const int found = box.Find(c.what, c.start, c.end, c.options);
        EXPECT_EQ(found, c.expected);
        if (found >= 0) {
            EXPECT_EQ(box.SelStart(), found);
            EXPECT_EQ(box.SelLength(), c.what.size());
        } else {
            EXPECT_EQ(box.SelStart(), 1) << "no match leaves the selection";
        }
    }
    // With NoHighlight the position comes back but the selection stays put; without the flag the
    // start would have moved to 0.
    box.select(1, 1);
    EXPECT_EQ(box.Find("Go", 0, -1, RichTextBox::NoHighlight), 0);
    EXPECT_EQ(box.SelStart(), 1);
}

// Span extends the selection from the caret over a set of characters. The first flag chooses
// forward or backward, the second whether to stop at a character of the set or to go on while the
// characters belong to it.
TEST(RichTextBoxTest, Span)
{
    RichTextBox box;
    box.setText("ab cd,ef");
    box.setSelStart(3);
    box.Span(" ,", true, true); // up to the first blank or comma
    EXPECT_EQ(box.SelText(), "cd");
    // Backward from the comma at 5 the span runs over d and c and stops at the blank at 2, which
    // stays outside.
    box.setSelStart(5);
    box.Span(" ,", false, true);
    EXPECT_EQ(box.SelText(), "cd");
    box.setSelStart(2);
    box.Span(" ", true, false); // over blanks
    EXPECT_EQ(box.SelText(), " ");
}

// Covers the three ways to read a file: as rich text, which refuses other contents; as either
// kind, which falls back to plain text; and as text, which shows RTF source as it stands.
TEST(RichTextBoxTest, LoadAndSaveFiles)
{
    QTemporaryDir dir;
    RichTextBox box;
    QString error;

    const QString rtfPath = dir.filePath("doc.rtf");
    writeFile(rtfPath, "{\\rtf1 {\\b bold} text\\par }");
    ASSERT_TRUE(box.LoadFile(rtfPath, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    EXPECT_EQ(box.Text(), "bold text\r\n");
    box.select(0, 4);
    EXPECT_EQ(box.SelBold(), true);
    EXPECT_EQ(box.SelStart(), 0);

    const QString textPath = dir.filePath("plain.txt");
    // The single byte E9 is not valid UTF-8 before a CR, so the é expected below shows that the
    // loader also decodes single-byte text.
    writeFile(textPath, "caf\xe9\r\nline");
    EXPECT_FALSE(box.LoadFile(textPath, RichTextBox::FileType::Rtf, &error));
    EXPECT_TRUE(error.contains("not a rich-text")) << error.toStdString();
    EXPECT_EQ(box.Text(), "bold text\r\n") << "a refused file leaves the document";
    ASSERT_TRUE(box.LoadFile(textPath, RichTextBox::FileType::RtfOrText, &error));
    EXPECT_EQ(box.Text(), u(u"caf\u00e9\r\nline"));
    // The same file that gave formatted text above now gives its source, because the type asked
    // for decides and not the contents.
    ASSERT_TRUE(box.LoadFile(rtfPath, RichTextBox::FileType::Text, &error));
    EXPECT_EQ(box.Text(), "{\\rtf1 {\\b bold} text\\par }");

    EXPECT_FALSE(box.LoadFile(dir.filePath("missing.rtf"), RichTextBox::FileType::Rtf, &error));
    EXPECT_TRUE(error.contains("missing.rtf")) << error.toStdString();

    box.setTextRTF("{\\rtf1 {\\i a}\\par b}");
    const QString saved = dir.filePath("out.txt");
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(saved), RichTextBox::FileType::Text, &error));
    // As text the italics are lost, the line end is CR LF, and nothing is added after the last
    // paragraph.
    EXPECT_EQ(readFile(saved), "a\r\nb");
    const QString savedRtf = dir.filePath("out.rtf");
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(savedRtf), RichTextBox::FileType::Rtf, &error));
    RichTextBox back;
    ASSERT_TRUE(back.LoadFile(savedRtf));
    EXPECT_EQ(back.Text(), "a\r\nb");
    back.select(0, 1);
    EXPECT_EQ(back.SelItalic(), true);

    // A save that cannot be made reports it and leaves nothing half written.
    const QString blocked = dir.filePath("file-not-folder");
    // An ordinary file stands where the path needs a folder, so the save fails whatever rights the
    // user running the test has.
    writeFile(blocked, "x");
    EXPECT_FALSE(box.SaveFile(platform::FileWriter::UsersName(blocked + "/out.rtf"), RichTextBox::FileType::Rtf, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(blocked), "x");
}

TEST(RichTextBoxTest, TextRtfAcceptsPlainTextAndKeepsInsertionFormat)
{
    RichTextBox box;
    // Input that is not RTF is still accepted and the call returns true; its braces come in as
    // plain characters.
    EXPECT_TRUE(box.setTextRTF("not rtf {at all}"));
    EXPECT_EQ(box.Text(), "not rtf {at all}");
    // Empty the control, choose the insertion format, then give it text: the text
    // takes that format (what the HTML colouring does with its scratch control).
    box.setText("");
    // These calls have no text to act on, so they can set nothing but the insertion format. It has
    // to outlast the following setText, which replaces the document.
    box.setSelUnderline(false);
    box.setSelColor(0x0000C0);
    box.setText("plain\r\nsecond");
    box.select(0, box.textLength());
    EXPECT_EQ(box.SelColor(), 0x0000C0);
    EXPECT_EQ(box.Text(), "plain\r\nsecond");
}

// The document window colours HTML by building RTF from the plain text (a
// backslash before braces and backslashes, "\par \r" for each carriage return,
// colour words around tags) and the control's RTF of empty ranges.
TEST(RichTextBoxTest, ReadsTheColouringDocumentOfTheDocumentWindow)
{
    RichTextBox scratch;
    scratch.setText("<p class='x'>a {b}</p>\r\nnext");
    scratch.select(0, 0);
    // The RTF of an empty range is a whole document without text. It is spliced into the body
    // twice below, so the reader must take a nested document in its stride and add no characters
    // for it.
    const QString pieceA = scratch.SelRTF();
    QString body = scratch.Text();
    // Backslashes are doubled first; done after the braces, this step would double the backslashes
    // just put before them.
    body.replace("\\", "\\\\").replace("{", "\\{").replace("}", "\\}");
    // The line feed that followed the carriage return stays in the text and ends the control word
    // \r; without it the word would run on into "next".
    body.replace("\r", "\\par \\r");
    // The colour words go in after the escaping, which would otherwise have doubled their
    // backslashes too. The tag holds no braces or backslashes, so it is still found unchanged.
    body.replace("<p class='x'>", "\\plain\\f2\\fs17\\cf1 <p\\plain\\f2\\fs17\\cf2  class=\\plain\\f2\\fs17\\cf3 'x'"
                                  "\\plain\\f2\\fs17\\cf1 >\\plain\\f2\\fs17\\cf0 ");
    // This colour table has no empty first entry, so \cf0 is black and \cf1, \cf2 and \cf3 are the
    // dark blue, purple and green that follow it. The two \par words at the end give the two line
    // ends that close the expected text.
    const QString rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}"
        "{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fswiss MS Sans Serif;}}\r\n"
        "{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue192;\\red128\\green0\\blue128;"
        "\\red0\\green128\\blue0;\\red192\\green64\\blue0;}\r\n"
        "\\deflang1033\\pard\\plain\\f0\\fs20 "
        + pieceA + body + "\\plain\\f2\\fs17\\cf0 " + pieceA + "\\par \\plain\\f2\\fs20\\cf0\r\n\\par }";
    RichTextBox box;
    ASSERT_TRUE(box.setTextRTF(rtf));
    EXPECT_EQ(box.Text(), "<p class='x'>a {b}</p>\r\nnext\r\n\r\n");
    // "<p" is at 0 and 1, "class=" at 3 to 8 and the quoted value at 9 to 11. Blue is the high
    // byte of a colour, so a blue of 192 reads as 0xC00000.
    box.select(0, 2);
    EXPECT_EQ(box.SelColor(), 0xC00000) << "tag colour";
    box.select(3, 6);
    EXPECT_EQ(box.SelText(), "class=");
    EXPECT_EQ(box.SelColor(), 0x800080) << "attribute-name colour";
    box.select(9, 3);
    EXPECT_EQ(box.SelColor(), 0x008000) << "attribute-value colour";
    // The value is still selected here; \fs17 is 17 half points, so 8.5.
    EXPECT_EQ(box.SelFontSize(), 8.5);
    EXPECT_EQ(box.SelFontName(), QString("MS Sans Serif"));
}

TEST(RichTextBoxTest, LayoutLinesAndPoints)
{
    RichTextBox box;
    box.resize(400, 300);
    // The first paragraph takes positions 0 to 38 and its line end 39 and 40, so position 45 is
    // the n of "second".
    box.setText("aaaa bbbb cccc dddd eeee ffff gggg hhhh\r\nsecond");
    box.setTargetDevice(RichTextBox::WrapMode::NoWrap);
    EXPECT_EQ(box.wrapMode(), RichTextBox::WrapMode::NoWrap);
    EXPECT_EQ(box.lineCount(), 2);
    EXPECT_EQ(box.GetLineFromChar(45), 1);

    box.setRightMargin(1500); // about 100 pixels
    EXPECT_EQ(box.RightMargin(), 1500);
    EXPECT_EQ(box.wrapMode(), RichTextBox::WrapMode::FixedWidth);
    // How many lines the text wraps to depends on the font, so the checks compare with this count
    // instead of a fixed one. Lines are numbered from 0, and the end of the text is on number
    // lines - 1.
    const int lines = box.lineCount();
    EXPECT_GT(lines, 2);
    EXPECT_EQ(box.GetLineFromChar(0), 0);
    EXPECT_EQ(box.GetLineFromChar(box.textLength()), lines - 1);
    EXPECT_GT(box.GetLineFromChar(35), 0);
    // A margin of 0 means none, and the control goes back to wrapping at the window's width.
    box.setRightMargin(0);
    EXPECT_EQ(box.wrapMode(), RichTextBox::WrapMode::WindowWidth);
    EXPECT_EQ(box.RightMargin(), 0);

    // The character under a point: a point on a character names it.
    box.setTargetDevice(RichTextBox::WrapMode::NoWrap);
    for (int p : {0, 3, 7, 43}) {
        SCOPED_TRACE(p);
        box.setSelStart(p);
        const QRect caret = box.cursorRect();
        box.setSelStart(p + 1);
        const QRect next = box.cursorRect();
        // The caret rectangles at p and p + 1 mark the left and right edges of the character, so a
        // point midway lies on it. This needs both carets on one line, which is why wrapping is
        // off again and no p stands at a line end.
        const QPoint inside((caret.left() + next.left()) / 2 + 1, caret.center().y());
        EXPECT_EQ(box.charFromPos(inside), p);
    }
}

// Sixty lines cannot fit in a height of 120, so there is room to scroll by both line and page.
TEST(RichTextBoxTest, ScrollingByLines)
{
    RichTextBox box;
    box.resize(300, 120);
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QString("line %1").arg(i);
    box.setText(lines.join("\r\n"));
    box.show();
    EXPECT_EQ(box.firstVisibleLine(), 0);
    box.scrollBy(RichTextBox::ScrollStep::LineDown);
    EXPECT_EQ(box.firstVisibleLine(), 1);
    box.scrollBy(RichTextBox::ScrollStep::PageDown);
    // A page's size depends on the font, so the test asks that it moved by more than one line and
    // then counts from where it landed.
    const int afterPage = box.firstVisibleLine();
    EXPECT_GT(afterPage, 2);
    box.scrollBy(RichTextBox::ScrollStep::LineUp);
    EXPECT_EQ(box.firstVisibleLine(), afterPage - 1);
}

TEST(RichTextBoxTest, TagAndSignals)
{
    RichTextBox box;
    int tag = 0;
    int change = 0;
    int sel = 0;
    QObject::connect(&box, &RichTextBox::TagChanged, [&] { ++tag; });
    QObject::connect(&box, &RichTextBox::Change, [&] { ++change; });
    QObject::connect(&box, &RichTextBox::SelChange, [&] { ++sel; });
    // Setting the same value a second time must not signal, so two calls give a count of 1.
    box.setTag("Document Changed");
    box.setTag("Document Changed");
    EXPECT_EQ(box.Tag(), "Document Changed");
    EXPECT_EQ(tag, 1);

    box.setText("hello");
    // One change may be announced more than once, so the lower bound is what is tested; the
    // selection signal below must come exactly once.
    EXPECT_GE(change, 1);
    change = 0;
    box.select(0, 2);
    box.setSelBold(true);
    EXPECT_GE(change, 1) << "a format change is a change";
    sel = 0;
    // Both ends of the selection move here, from 0 and 2 to 1 and 3, yet that makes one signal and
    // not two.
    box.select(1, 2);
    EXPECT_EQ(sel, 1);
    box.select(1, 2);
    EXPECT_EQ(sel, 1) << "no move, no event";
}

TEST(RichTextBoxTest, ClipboardCarriesRtfAndPictures)
{
    Box box;
    box.setTextRTF("{\\rtf1 {\\b bold} plain}");
    box.select(0, 4);
    // The caller owns the returned data, so a unique_ptr holds it; it must outlive the paste into
    // the second control.
    std::unique_ptr<QMimeData> mime(box.createMimeDataFromSelection());
    EXPECT_TRUE(mime->hasFormat("text/rtf"));
    EXPECT_EQ(mime->text(), "bold");

    Box target;
    target.setText("[]");
    target.setSelStart(1);
    ASSERT_TRUE(target.canInsertFromMimeData(mime.get()));
    target.insertFromMimeData(mime.get());
    // The text went in between the brackets, and its bold is still there, so the rich format was
    // used and not the plain text carried beside it.
    EXPECT_EQ(target.Text(), "[bold]");
    target.select(1, 4);
    EXPECT_EQ(target.SelBold(), true);

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QMimeData picture;
    // This data carries an image and no text or RTF, so the control has nothing else to insert.
    picture.setImageData(image);
    target.setSelStart(0);
    target.insertFromMimeData(&picture);
    // A picture counts as one character of the text, the object replacement character, which keeps
    // later positions in step with the document.
    EXPECT_EQ(target.Text().left(1), QString(QChar::ObjectReplacementCharacter));
    target.setSelText("z"); // text typed after a picture is text
    EXPECT_EQ(target.Text(), QString(QChar::ObjectReplacementCharacter) + "z[bold]");
    target.select(1, 1);
    EXPECT_FALSE(target.textCursor().charFormat().isImageFormat());
    target.select(0, 1);
    // The same selection is offered in two forms: as an image for programs that take pictures, and
    // as RTF holding the picture as PNG.
    std::unique_ptr<QMimeData> copied(target.createMimeDataFromSelection());
    EXPECT_TRUE(copied->hasImage()) << "a single picture is offered as a picture";
    EXPECT_TRUE(target.SelRTF().contains("\\pngblip"));

    // An empty clipboard (no format at all) pastes nothing and does not crash.
    const QString before = target.Text();
    // The clipboard takes ownership of the new object, so the test does not delete it.
    QApplication::clipboard()->setMimeData(new QMimeData);
    target.paste();
    EXPECT_EQ(target.Text(), before);
}

TEST(RichTextBoxTest, APipeADeviceOrAFolderIsRefusedAtOnce)
{
    QTemporaryDir dir;
    // Opening a named pipe to read waits until something opens it to write, and here nothing does.
    // A loader that opened the path before checking its kind would hang.
    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("letter.rtf")));
    ASSERT_TRUE(pipe.made());
    for (const QString& path : testenv::notRegularFiles(dir.path(), QStringLiteral("letter.rtf"), pipe)) {
        SCOPED_TRACE(path.toStdString());
        for (const auto type : {RichTextBox::FileType::Rtf, RichTextBox::FileType::RtfOrText, RichTextBox::FileType::Text}) {
            RichTextBox box;
            box.setText(QStringLiteral("kept"));
            QString error;
            // Starts as true, so the check below passes because the load returned false and not
            // because the variable was left alone.
            bool loaded = true;
            EXPECT_TRUE(pipe.endsWithoutAWriter([&] { loaded = box.LoadFile(path, type, &error); }));
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
            EXPECT_EQ(box.Text(), QStringLiteral("kept"));
        }
    }
}

namespace {

// The text unrtf reads from a file; empty when unrtf is not installed or fails.
QString unrtfText(const QString& path)
{
    // An empty result means that there is no second opinion to compare with, and the caller skips
    // that check instead of failing.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        return {};
    QProcess p;
    p.start(unrtf, {QStringLiteral("--text"), path});
    // Allows two minutes. After a timeout the process is killed and waited for, so that it is not
    // still running when the QProcess object is destroyed.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(RichTextBoxTest, TheReaderNamesOnlyThePartsItCannotCarry)
{
    const QString cutOff = QStringLiteral("the end of the document (the file ends early: it is damaged or cut off)");
    // A case passes when the names, their counts and their order all match. Hyperlink and page
    // fields in the running text are not named, while the same page field inside a text frame is.
    // In the row with see \\pict the doubled backslash is an escaped character, so the word after
    // it is text and no picture is counted.
    const struct {
        const char* name;
        QByteArray rtf;
        QStringList unkept;
    } rows[] = {
        {"a document of LibreOffice's", readFile(rtftest::fixture("lo_parts.rtf")), {}},
        {"a hyperlink field and a page field",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt link}} "
         "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}",
         {}},
        {"a comment, an index and a contents entry",
         "{\\rtf1 a{\\*\\atnid x}{\\*\\annotation note}{\\xe entry}{\\tc heading}\\par}", {}},
        {"a header cut off by the end of the file", "{\\rtf1 text\\par{\\header running", {cutOff, "1 header"}},
        {"a field cut off by the end of the file", "{\\rtf1 {\\field{\\*\\fldinst PAGE", {cutOff, "1 field"}},
        {"a text frame holding a picture and a field, and a drawing shape",
         "{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt {\\pict\\pngblip 00}"
         "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}}}}b{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}}\\par}",
         {"1 field", "1 text frame", "1 drawing shape", "1 picture"}},
        {"a frame whose text names a picture", "{\\rtf1 {\\shp{\\*\\shpinst{\\shptxt see \\\\pict}}}\\par}",
         {"1 text frame"}},
        {"a bookmark of a document nested in the document",
         "{\\rtf1 a{\\rtf1 {\\*\\bkmkstart m}b}\\par}", {"1 bookmark"}},
        {"nothing of the kind", "{\\rtf1 {\\b bold} text\\par}", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTextDocument doc;
        const platform::RtfReader::Result r = platform::RtfReader::read(row.rtf, &doc);
        // A file that ends early is still read successfully; the loss shows in the list of names
        // and not in the result flag.
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.unkept, row.unkept);
    }
}

TEST(RichTextBoxTest, ASaveThatWouldDropPartsNamesThemFirst)
{
    // LibreOffice's document with bookmarks, headers, footers, a footnote and
    // fields: one word typed and the first paragraph deleted, then Save, twice.
    QTemporaryDir dir;
    // The fixture is copied first, because the test saves over the file it loaded.
    const QString path = dir.filePath("report.rtf");
    writeFile(path, readFile(rtftest::fixture("lo_parts.rtf")));
    RichTextBox box;
    QString error;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    EXPECT_TRUE(box.unkeptParts().isEmpty());
    QTextCursor c = box.document()->find(QStringLiteral("Last paragraph."));
    ASSERT_FALSE(c.isNull());
    // Dropping the selection leaves the cursor at the end of the match, so the new words go after
    // the sentence instead of replacing it.
    c.clearSelection();
    c.insertText(QStringLiteral(" Appended"));
    // The paragraph of the first bookmark and the footnote deleted.
    QTextCursor first(box.document());
    // Moving to the next block with the anchor kept selects the first paragraph with its line end,
    // so the deletion leaves no empty paragraph behind.
    first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    first.removeSelectedText();
    const QByteArray before = readFile(path);
    {
        // No: nothing is written, and the question named every part.
        testenv::MessageRecorder messages(platform::MsgAnswer::No);
        EXPECT_FALSE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
        ASSERT_EQ(messages.shown.size(), 1);
        for (const char* part : {"1 bookmark", "1 footnote"})
            EXPECT_TRUE(messages.shown[0].text.contains(QLatin1String(part))) << messages.shown[0].text.toStdString();
        EXPECT_EQ(readFile(path), before);
    }
    {
        // Each recorder lives in its own block, so the answer No is out of force before Yes is
        // given and each count of messages starts from zero.
        testenv::MessageRecorder messages(platform::MsgAnswer::Yes);
        EXPECT_TRUE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
        EXPECT_EQ(messages.shown.size(), 1);
        ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    }
    // The second save asks nothing (a message box now would fail the test).
    EXPECT_TRUE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    // What the document shows is all there, read back by another reader too.
    RichTextBox back;
    ASSERT_TRUE(back.LoadFile(path, RichTextBox::FileType::Rtf, &error));
    // The reloaded text must equal the edited document in the control, not the fixture, since the
    // edits are part of what was saved.
    EXPECT_EQ(back.Text(), box.Text());
    EXPECT_TRUE(back.unkeptParts().isEmpty());
    const QString text = unrtfText(path);
    if (!text.isEmpty()) {
        for (const char* line : {"Second paragraph", "Last paragraph. Appended"})
            EXPECT_TRUE(text.contains(QLatin1String(line))) << line << " in\n" << text.toStdString();
    }
    // A text file read afterwards has nothing to drop.
    const QString plain = dir.filePath("plain.txt");
    writeFile(plain, "just text");
    // The same control is used again on purpose: loading another file must also replace what it
    // knew about the parts of the previous one.
    ASSERT_TRUE(box.LoadFile(plain, RichTextBox::FileType::RtfOrText, &error));
    EXPECT_TRUE(box.unkeptParts().isEmpty());
}

// Only the caret's paragraph keeps its shaped text, whatever replaces the document
// under it: a file read whole, a new text, a clear, edits made around the caret. The
// document sets its list of cursors aside while it is replaced and announces its new
// first paragraph meanwhile: a cursor the box made or let go then was left dangling in
// that list (memory written after it was freed; run under the memory checker below).
TEST(RichTextBoxTest, OnlyTheCaretsParagraphStaysShapedWhateverReplacesTheDocument)
{
    QTemporaryDir dir;
    const QString rtfPath = dir.filePath("doc.rtf");
    writeFile(rtfPath, "{\\rtf1 one\\par two\\par {\\b three}\\par four}");
    const QString textPath = dir.filePath("plain.txt");
    writeFile(textPath, "first\r\nsecond\r\nthird");
    RichTextBox box;
    box.resize(400, 300);
    box.show();

    // Checks first that the caret's paragraph is held, then counts the held ones in the whole
    // document. A count of 1 then means that the caret's paragraph is that one. A failed ASSERT in
    // here ends this check and not the test.
    const auto expectOnlyTheCaretsHeld = [&](const char* step) {
        SCOPED_TRACE(step);
        const QTextBlock caret = box.document()->findBlock(box.textCursor().position());
        ASSERT_TRUE(caret.isValid());
        EXPECT_TRUE(caret.layout()->cacheEnabled());
        int held = 0;
        for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
            held += b.layout() && b.layout()->cacheEnabled();
        EXPECT_EQ(held, 1);
    };
    // Counts paragraphs from 0. The test mostly moves the caret off the first paragraph before a
    // replacement, so the paragraph held until then is not the one the new document begins with.
    const auto caretToParagraph = [&](int n) {
        QTextCursor c(box.document()->findBlockByNumber(n));
        box.setTextCursor(c);
    };

    box.setText("a\nb\nc\nd");
    caretToParagraph(2);
    expectOnlyTheCaretsHeld("a new text, the caret moved");
    ASSERT_TRUE(box.LoadFile(rtfPath, RichTextBox::FileType::Rtf));
    expectOnlyTheCaretsHeld("a rich-text file read whole");
    caretToParagraph(3);
    ASSERT_TRUE(box.LoadFile(textPath, RichTextBox::FileType::RtfOrText));
    expectOnlyTheCaretsHeld("a text file read whole");
    caretToParagraph(2);
    ASSERT_TRUE(box.setTextRTF("{\\rtf1 x\\par y\\par z}"));
    expectOnlyTheCaretsHeld("rich text set");
    caretToParagraph(1);
    // Clears the document directly, not through a call on the control, so the control has to learn
    // of it from the document.
    box.document()->clear();
    expectOnlyTheCaretsHeld("the document cleared");
    box.setText("p\nq\nr\ns");
    caretToParagraph(3);
    // Paragraphs put in before the caret by another cursor, and taken away again.
    QTextCursor other(box.document());
    // Two paragraphs go in at position 0, so the caret's paragraph moves from number 3 to number
    // 5. The one held must follow the caret and not the old number.
    other.insertText("new\nlines\n");
    expectOnlyTheCaretsHeld("paragraphs put in before the caret");
    other.setPosition(0);
    // Two lines down from the start selects exactly the two paragraphs put in, since each is short
    // enough to fill one line.
    other.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
    other.removeSelectedText();
    expectOnlyTheCaretsHeld("paragraphs taken away before the caret");
    caretToParagraph(0);
    expectOnlyTheCaretsHeld("the caret moved to the first paragraph");
    // An empty document still has one paragraph with the caret in it, so the count must be 1 here
    // too and not 0.
    box.setText(QString());
    expectOnlyTheCaretsHeld("an empty text");
}
