// The colouring laid straight on a document gives every character what the way
// through rich text gives it: the coloured RTF read into a control, its closing
// paragraphs taken off and the colour runs merged over it.
#include "htmlcolouring/htmlcolouring.h"

#include "platform/gui/rtfformat.h"
#include "platform/gui/rtfwriter.h"
#include "platform/widgets/richtextbox.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <random>

namespace {

namespace HC = HtmlColouring;
using platform::RichTextBox;

// The document window's former way: write the coloured rich text, read it.
// Without `braceBlocks` the brace runs are left out, as the Downloader's
// Source tab leaves them.
void colourThroughRichText(RichTextBox& box, const QString& plain, bool braceBlocks = true)
{
    // The ASSERT macros return from the enclosing function, so this helper must be void, and a
    // failure here ends the helper but not its caller.
    ASSERT_TRUE(box.setTextRTF(HC::richText(plain)));
    const QString coloured = box.Text();
    const qsizetype added = coloured.size() - plain.size();
    // The surplus is cut only when everything before it is exactly the plain text; otherwise the
    // text stays as read, and the comparison in the caller shows the difference.
    if (added > 0 && coloured.startsWith(plain)) {
        box.select(int(plain.size()), int(added));
        box.setSelText(QString());
    }
    std::vector<HC::FormatRun> runs;
    for (const HC::ColourRun& run : HC::colourRuns(box.Text(), int(plain.size()))) {
        if (run.colour == HC::kBrace && !braceBlocks)
            continue;
        // Only the foreground is set, so merging the run changes the colour and leaves the font
        // and size that the rich text gave.
        QTextCharFormat f;
        f.setForeground(platform::rtf::colorFromNumber(run.colour));
        runs.push_back({run.start, run.length, f});
    }
    // Runs count characters of Text(), while a QTextDocument gives a paragraph end a single
    // position, so each run position has to be mapped before it is used.
    HC::mergeFormats(*box.document(), runs, [&box](int p) { return box.toDocumentPosition(p); });
}

// Colour, font and size of every character of the document, one line each.
QStringList describe(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A block's length includes its paragraph separator, which is left out here.
        for (int i = 0; i < b.length() - 1; ++i) {
            QTextCursor c(b);
            // A cursor's charFormat() describes the character before it, so the cursor must stand
            // one past character i.
            c.setPosition(b.position() + i + 1);
            const QTextCharFormat f = c.charFormat();
            // Without this test an unset foreground would be reported as the colour of a default
            // brush, and could not be told from a colour set on purpose.
            const QString colour = f.hasProperty(QTextFormat::ForegroundBrush)
                ? QString::number(platform::rtf::colorToNumber(f.foreground().color()), 16)
                : QStringLiteral("none");
            out << QStringLiteral("%1 '%2' %3 %4 %5")
                       .arg(b.position() + i)
                       .arg(b.text().at(i))
                       .arg(colour, platform::rtf::fontFamily(f))
                       .arg(f.fontPointSize());
        }
    }
    return out;
}

void expectSameColours(const QString& plain)
{
    SCOPED_TRACE(plain.left(80).toStdString());
    RichTextBox viaRtf;
    colourThroughRichText(viaRtf, plain);
    RichTextBox direct;
    direct.setText(plain);
    // The text must be one that colourDocument accepts, so callers with arbitrary text check that
    // its colouring is valid first.
    ASSERT_TRUE(HC::colourDocument(*direct.document(), plain));
    EXPECT_EQ(direct.Text(), viaRtf.Text());
    const QStringList a = describe(*viaRtf.document());
    const QStringList b = describe(*direct.document());
    // The loop below indexes both lists by the size of the first, so the sizes have to match
    // before it runs.
    ASSERT_EQ(a.size(), b.size());
    // Compared entry by entry so that a failure names the first differing character instead of
    // printing both lists.
    for (qsizetype i = 0; i < a.size(); ++i)
        ASSERT_EQ(b[i], a[i]);
    // Written afresh in the colouring's formats: the same again.
    RichTextBox filled;
    HC::fillDocument(*filled.document(), plain, HC::colouring(plain));
    EXPECT_EQ(filled.Text(), viaRtf.Text());
    EXPECT_EQ(describe(*filled.document()), a);
    // The least size the window trusts instead of writing the coloured text.
    EXPECT_LE(HC::richTextSizeAtLeast(HC::colouring(plain)), platform::RtfWriter::write(*direct.document()).size());

    // Without brace blocks, and written a few positions at a time after a start
    // written on its own: what the rich-text way gives without them.
    RichTextBox bare;
    colourThroughRichText(bare, plain, false);
    const HC::Colouring colouring = HC::colouring(plain, QTextCharFormat(), false);
    RichTextBox sliced;
    QTextCursor end(sliced.document());
    // About a third of the text, but at least one position, so that a very short text also goes
    // through the separate first write.
    const int start = std::max(1, int(plain.size() / 3));
    HC::ColouredWriter(plain, colouring).write(end, start);
    // The cursor moves with the writing. characterCount() includes the closing separator, hence
    // the -1, and the minimum covers a text that runs out before `start`, such as an empty one.
    EXPECT_EQ(end.position(), std::min(start, sliced.document()->characterCount() - 1));
    // A second writer takes over at the cursor's position, so nothing may depend on state kept by
    // the first.
    HC::ColouredWriter rest(plain, colouring, end.position());
    int writes = 0;
    // write() returns true once the text is finished, so this counts the calls that left something
    // to do.
    while (!rest.write(end, 3))
        ++writes;
    // Shows that the limit of 3 is kept and the rest is not written in one go. For 30 characters
    // without line ends, the start takes 10, 20 remain, and at least 20 / 3 - 1 = 5 calls must be
    // unfinished.
    EXPECT_GE(writes, (sliced.document()->characterCount() - 1 - start) / 3 - 1);
    EXPECT_EQ(sliced.Text(), bare.Text());
    EXPECT_EQ(describe(*sliced.document()), describe(*bare.document()));
}

// The markup made by the four ReplaceText passes as they are written: the
// engine's scans must give the same text.
QString markupByExpressions(const QString& plain)
{
    // Escaping must come first: the later passes add backslashes of their own, which this one
    // would double.
    QString text = HC::ReplaceText(QStringLiteral("([{}\\\\])"), QStringLiteral("\\$1"), plain);
    text = HC::ReplaceText(QStringLiteral("(\\r)"), QStringLiteral("\\par \\r"), text);
    // The expression wants at least one character between the marks, so <> is not treated as a
    // tag.
    text = HC::ReplaceText(QStringLiteral("(<[^>]+>)"),
                           QStringLiteral("\\plain\\f2\\fs17\\cf1 $1\\plain\\f2\\fs17\\cf0 "), text);
    // A blank that ends a control word before an attribute stays where it is.
    const auto endsWithControlWord = [](QStringView before) {
        // An odd run of backslashes means that the last one starts a control word; an even run is
        // escaped backslashes followed by plain letters. So \cf0 qualifies and \\b does not.
        static const QRegularExpression word(QStringLiteral("(\\\\+)[a-zA-Z]+(-?[0-9]+)?\\z"));
        const QRegularExpressionMatch m = word.match(before.toString());
        return m.hasMatch() && m.capturedLength(1) % 2 == 1;
    };
    // Runs over text that already holds control words, so the blank that must come before a name
    // can be the one ending such a word.
    static const QRegularExpression attribute(
        QStringLiteral("( \\w[\\w\\d\\s:_\\-\\.]* *= *)(\"[^\"]+\"|'[^']+'|\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype copied = 0;
    for (auto it = attribute.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        QString name = m.captured(1);
        // With <b>a=1 the tag pass leaves \cf0 followed by a blank and a=1. That blank only ends
        // the control word; moved behind the inserted codes, which bring their own blank, it would
        // show up as an extra character. So it is written first and taken off the name.
        if (endsWithControlWord(QStringView(text).left(m.capturedStart()))) {
            out += QLatin1Char(' ');
            name.remove(0, 1);
        }
        // The name gets colour 2 and the value colour 3; then colour 1, the one used inside tags,
        // is restored.
        out += QStringLiteral("\\plain\\f2\\fs17\\cf2 ") + name + QStringLiteral("\\plain\\f2\\fs17\\cf3 ")
            + m.captured(2) + QStringLiteral("\\plain\\f2\\fs17\\cf1 ");
        copied = m.capturedEnd();
    }
    // Whatever follows the last match, or the whole text if there was none.
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

TEST(ColouringPaths, MarkupScansGiveWhatTheExpressionsGive)
{
    const QString pieces[] = {"<", ">", "<>", "=", " = ", "\"", "'", "{", "}", "\\", " ", "  ", "a", "B_1", "-",
                              ".", ":", "7", "42", "\r\n", "\t", "\v", "\f", "\xe9", "<!--", "-->", "<p ",
                              " x=\"", "\" ", " href = '", "\\cf0 ", "\\\\b "};
    // A fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        QString plain;
        const int n = 1 + int(random() % 40);
        for (int i = 0; i < n; ++i)
            plain += pieces[random() % std::size(pieces)];
        // Stops at the first mismatch and prints the text that caused it.
        ASSERT_EQ(HC::markup(plain), markupByExpressions(plain)) << plain.toStdString();
    }
}

TEST(ColouringPaths, PagesGetTheSameColoursEitherWay)
{
    const char* const pages[] = {
        "<html><body><p class=\"x\">Page</p></body></html>",
        "a { b } c",
        "<p class='x'>",
        "<!-- <a href=\"x\"> -->",
        "<p>1 = 2</p>",
        " a=1 at the very start",
        "<b>\r\n{x}\r\n",
        "a\\b \\par {\\b x}",
        "<p>caf\xc3\xa9 \xce\xb1\xce\xb2 \xf0\x9f\x98\x80</p>",
        "<a href=\"x <b> y\">quoted across a tag</a>",
        "<td\r\n  width=\"50%\"\r\n  align='left'>two lines</td>",
        "<p title=\"open value\r\nnext line\">x</p>",
        "\t<p>\ttabs\t</p>",
        "\r\n\r\n<p>\r\n\r\n</p>\r\n",
        "<script>\r\nfunction f(a) { if (a) { return a = 2; } }\r\n</script>",
        "<!-- one --> text <!-- two {x} -->",
        "<img src=http://e.com/x.png width=20 height = 30 alt='a \"b\"'>",
        "x = \"not in a tag\" and y = 'neither'",
        "<p>a</p>\r\n<p a=\"1\" b='2' c=3>> stray > and < marks <</p>",
    };
    for (const char* page : pages)
        expectSameColours(QString::fromUtf8(page));

    // 300 numbered parts put comments, attributes, links and braces far into a long document,
    // where an error in carrying positions forward would add up.
    QString large;
    for (int i = 0; i < 300; ++i)
        large += QStringLiteral("<!-- part %1 -->\r\n<div class=\"box\" id='d%1' width=300>\r\n"
                                "<p align=\"left\">Text %1 with <b>bold</b>, <a href=\"http://e.com/%1\">a link</a>; "
                                "x = %1 holds { and a brace }.</p>\r\n</div>\r\n")
                     .arg(i);
    expectSameColours(large);
}

TEST(ColouringPaths, RandomMarkupGetsTheSameColoursEitherWay)
{
    const QString pieces[] = {"<", ">", "=", "\"", "'", "{", "}", "\\", " ", "a", "b1", "-", "!", "\r\n",
                              "\xe9", "\t", ":", "_", ".", "<!--", "-->", "<p ", " x=\"", "\" ", "42"};
    std::mt19937 random(11);
    int taken = 0;
    for (int round = 0; round < 300; ++round) {
        QString plain;
        const int n = 1 + int(random() % 60);
        for (int i = 0; i < n; ++i)
            plain += pieces[random() % std::size(pieces)];
        // Texts without a valid colouring are passed over, since expectSameColours demands that
        // the direct way succeeds.
        if (!HC::colouring(plain).valid)
            continue;
        ++taken;
        expectSameColours(plain);
        // A fatal failure inside the helper returns only from the helper; without this check the
        // remaining rounds would run on after it.
        if (HasFatalFailure())
            return;
    }
    // Keeps the skip above from emptying the test: more than 250 of the 300 texts must really have
    // been compared.
    EXPECT_GT(taken, 250) << "the direct way covers nearly every text";
}

TEST(ColouringPaths, LinksRunFromHttpToTheirEnd)
{
    struct Row {
        const char* text;
        std::vector<HC::ColourRun> links;
    };
    // Each run is a start counted from 0, a length and the colour. A letter directly before http
    // prevents a link, a quote ends one, case does not matter and http: needs no slashes. An
    // address inside another gets its own run as well: 0 to 17 for the whole, and 8 characters
    // from 9 for the inner one.
    const Row rows[] = {
        {"see http://a.b/c next", {{4, 12, HC::kLinkColour}}},
        {"xhttp://a", {}},
        {"HTTP://A.B", {{0, 10, HC::kLinkColour}}},
        {"a http://x\r\nb", {{2, 8, HC::kLinkColour}}},
        {"<a href=\"http://x.y/\">", {{9, 11, HC::kLinkColour}}},
        {"http://a/http://b", {{0, 17, HC::kLinkColour}, {9, 8, HC::kLinkColour}}},
        {"xhttp: http:", {{7, 5, HC::kLinkColour}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(HC::linkRuns(QString::fromUtf8(r.text)), r.links);
    }
}
