/*
 * Checks how the document window colours HTML and marks links, both when a command runs over the
 * whole text and while characters are typed. Each test builds a window on fake services through
 * the fixture, puts text in its rich text control, runs a menu action or handler, and compares
 * text, caret, ticks and colours with expected values. Colours are read back one character at a
 * time as a string of letters, so a table row can pair a text with its colouring. That reading
 * moves the selection, so the caret has to be checked before it or set again after it.
 */
#include "shell/document/frmdocument.h"

#include "platform/widgets/richtextbox.h"
#include "shell/document/documentfiles.h"
#include "htmlcolouring/htmlcolouring.h"
#include "tests/shell/document/fakes.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace HC = HtmlColouring;
using shell::FileChoice;

// One letter per character of the text, for its colour: P plain, T tag, N
// attribute name, V attribute value, B brace block, C comment, L link (blue and
// underlined), ? anything else; "|" for the characters of a line end.
QString colours(platform::RichTextBox* box, int from = 0)
{
    // The text is read once, and its indexes serve as selection positions, so a line end of two
    // characters gives two bars and the result stays aligned with the text.
    const QString text = box->Text();
    QString out;
    for (int i = from; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')) {
            out += QLatin1Char('|');
            continue;
        }
        // The selection is moved here and not put back; after the call it rests on the last
        // character that is not part of a line end.
        box->select(i, 1);
        // A colour the control cannot give becomes -1, and an unknown underline counts as none.
        const std::int32_t colour = box->SelColor().value_or(-1);
        const bool underlined = box->SelUnderline().value_or(false);
        // The value holds blue in its high byte and red in its low byte, so 0xFF0000 is blue.
        // Underline is tested before the other colours, so an underlined character of another
        // colour gives ? and cannot pass for a tag or plain text.
        if (colour == 0xFF0000 && underlined)
            out += QLatin1Char('L');
        else if (underlined)
            out += QLatin1Char('?');
        else if (colour == HC::kPlain)
            out += QLatin1Char('P');
        else if (colour == HC::kTag)
            out += QLatin1Char('T');
        else if (colour == HC::kAttributeName)
            out += QLatin1Char('N');
        else if (colour == HC::kAttributeValue)
            out += QLatin1Char('V');
        else if (colour == HC::kBrace)
            out += QLatin1Char('B');
        else if (colour == HC::kComment)
            out += QLatin1Char('C');
        else
            out += QLatin1Char('?');
    }
    return out;
}

// Types characters into the control as the keyboard does.
void typeText(QWidget* target, const QString& text)
{
    // The key code is the upper-case character, which matches Qt's codes for ASCII: a gives 0x41,
    // Qt::Key_A. The event's text keeps the character as written, so case and shifted signs arrive
    // right although no modifier is set.
    for (const QChar c : text) {
        const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the control has dealt with one character before the next,
        // and an event on the stack is still alive when it is handled.
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &release);
    }
}

// A small document: red bold text and a picture after it.
QString formattedRtfWithPicture()
{
    // Pixels that do not compress, so that the picture outweighs the text.
    QImage image(32, 32, QImage::Format_RGB32);
    // Each channel mixes x and y differently and wraps at 256: at x 1, y 2 red is 97 + 62 = 159,
    // green 26 and blue 309 - 256 = 53.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, qRgb((x * 97 + y * 31) % 256, (x * y * 13) % 256, (x * 7 + y * 151) % 256));
    QByteArray png;
    // The buffer writes straight into png, so the array holds the finished file once save returns.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // \cf1 picks the first colour after the table's empty default entry, here red. The picture
    // goes in as hex digits, which is how RTF carries binary data in text.
    return QStringLiteral("{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\b <p>bold</p>\\b0\\cf0 "
                          "{\\pict\\pngblip\\picw32\\pich32 %1}}")
        .arg(QString::fromLatin1(png.toHex()));
}

// Windows made here refer to the fixture's host and dialog state, which outlive them because the
// windows are locals of a test body. Tests set fonts or queue dialog answers on those members and
// read the recorded errors from them.
class HtmlView : public ::testing::Test {
protected:
    std::unique_ptr<frmDocument> make()
    {
        frmDocument::Services services;
        services.dialogs = std::make_unique<fakes::FakeDialogs>(dialogs);
        // An empty value stands for no page width, so no test depends on a printer of the machine
        // it runs on.
        services.printerPageWidth = [] { return std::optional<int>(); };
        auto window = std::make_unique<frmDocument>(host, std::move(services));
        window->ReserUndoCounter();
        return window;
    }

    // A window holding the text, in the HTML view, the caret at the end.
    std::unique_ptr<frmDocument> htmlWindow(const QString& text)
    {
        // The caret is set last, so that what a test types next is added after the existing
        // markup.
        auto w = make();
        w->rtfText()->setText(text);
        w->HTMLViewMode();
        w->rtfText()->setSelStart(w->rtfText()->textLength());
        return w;
    }

    // Searches the window's children by object name and gives null for an unknown name; the tests
    // use the result directly, so a renamed action ends in a crash rather than a failed check.
    QAction* item(frmDocument& w, const char* name) { return w.findChild<QAction*>(QLatin1String(name)); }

    fakes::FakeHost host;
    fakes::FakeDialogs::State dialogs;
};

// Link mode starts ticked and the HTML view unticked; later tests build on this, for instance when
// opening a file marks links without a command.
TEST_F(HtmlView, ViewMenuItemsAndTheirChecksAtLoad)
{
    auto w = make();
    const auto* menu = w->findChild<QMenu*>(QStringLiteral("mnuMode"));
    ASSERT_NE(menu, nullptr);
    QStringList items;
    // A separator is listed as a dash and an action without an object name starts with the colon,
    // as the last entry does, so order, names and captions are compared in one go.
    for (const QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char(':') + a->text());
    EXPECT_EQ(items, (QStringList{"mode2:&Word Warp", "mode1:&No Warp", "mode3:&WYSIWYG", "mode4:My Format", "-",
                                  "HTMLCode:HTML &Code", "mode5:HTML &Link", "-", ":&Toolbars"}));
    EXPECT_FALSE(item(*w, "mode4")->isVisible());
    EXPECT_FALSE(item(*w, "HTMLCode")->isChecked());
    EXPECT_TRUE(item(*w, "mode5")->isChecked());
}

// Comparing the RTF before and after shows that an empty document is left alone, and the empty tag
// shows that it was not marked as changed.
TEST_F(HtmlView, EmptyDocumentOnlyTicksTheItem)
{
    auto w = make();
    const QString before = w->rtfText()->TextRTF();
    w->HTMLViewMode();
    EXPECT_TRUE(item(*w, "HTMLCode")->isChecked());
    EXPECT_EQ(w->rtfText()->TextRTF(), before);
    EXPECT_TRUE(w->rtfText()->Tag().isEmpty()) << "the document was not replaced";
}

// Every row uses a new window, so no colouring or tag is left over from the row before.
TEST_F(HtmlView, ColoursTheTextAndKeepsItExactly)
{
    struct Row {
        const char* text;
        const char* colours;
    };
    // In the second row < and p are tag, the seven characters from the blank to the equals sign
    // are name, the quoted x is value and > is tag again. Braces and backslashes have a meaning of
    // their own in RTF, and é is two bytes in UTF-8 but one character here, so these rows also
    // show that such text comes through whole.
    const Row rows[] = {
        {"a { b } c", "PPBBBBBPP"},
        {"<p class='x'>", "TTNNNNNNNVVVT"},
        {R"(<p class="x">)", "TTNNNNNNNVVVT"},
        {R"(<!-- <a href="x"> -->)", "CCCCCCCCCCCCCCCCCCCCC"},
        {"<p>1 = 2</p>", "TTTPPPPPTTTT"},
        {"<b>\r\n{x}\r\n", "TTT||BBB||"},
        {R"(a\b)", "PPP"},
        {"<p>é</p>", "TTTPTTTT"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        auto w = make();
        const QString text = QString::fromUtf8(r.text);
        w->rtfText()->setText(text);
        w->HTMLViewMode();
        EXPECT_TRUE(item(*w, "HTMLCode")->isChecked());
        EXPECT_EQ(w->rtfText()->Text(), text) << "the view changes colours, not the text";
        EXPECT_EQ(colours(w->rtfText()), QString::fromUtf8(r.colours));
        EXPECT_EQ(w->rtfText()->Tag(), shell::DocumentFiles::kChanged);
    }
}

TEST_F(HtmlView, TakesTheFontOfTheSelectionAndKeepsCaretAndCaption)
{
    // The font is set on the host before the window is made, so the window has it from the start.
    host.fontName = QStringLiteral("Courier New");
    host.fontSize = QStringLiteral("10");
    auto w = make();
    w->setWindowTitle(QStringLiteral("/d/page.htm"));
    platform::RichTextBox* text = w->rtfText();
    text->setText(QStringLiteral("<p>one</p>\r\n<p>two</p>"));
    // The first line with its line end takes 12 characters, so 14 lies inside the second <p>, past
    // a line end that the colouring must not count differently.
    text->setSelStart(14);
    w->HTMLViewMode();
    EXPECT_EQ(text->SelStart(), 14);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("/d/page.htm"));
    // Selecting everything makes the font check cover both lines, not just the place of the caret.
    text->select(0, text->textLength());
    EXPECT_EQ(text->SelFontName(), std::optional<QString>(QStringLiteral("Courier New")));
    EXPECT_EQ(text->SelFontSize(), std::optional<double>(10));
}

// The picture would be lost in a coloured copy of the text, so the item is ticked while the RTF
// has to stay identical.
TEST_F(HtmlView, ADocumentRicherThanItsColouredFormStaysAsItIs)
{
    auto w = make();
    ASSERT_TRUE(w->rtfText()->setTextRTF(formattedRtfWithPicture()));
    const QString before = w->rtfText()->TextRTF();
    w->HTMLViewMode();
    EXPECT_TRUE(item(*w, "HTMLCode")->isChecked());
    EXPECT_EQ(w->rtfText()->TextRTF(), before);
}

TEST_F(HtmlView, TurningTheViewOffDropsAllFormattingAndKeepsTheCaret)
{
    auto w = make();
    platform::RichTextBox* text = w->rtfText();
    ASSERT_TRUE(text->setTextRTF(formattedRtfWithPicture()));
    text->setSelStart(0);
    // Adds nine characters before the eleven of the bold text, which gives the length of 20 used
    // below.
    text->setSelText(QStringLiteral("<i>x</i> "));
    item(*w, "HTMLCode")->trigger(); // on: the picture keeps the document as it is
    ASSERT_TRUE(item(*w, "HTMLCode")->isChecked());
    text->setSelStart(5);

    w->HTMLCode_Click();
    EXPECT_FALSE(item(*w, "HTMLCode")->isChecked());
    EXPECT_EQ(text->Text(), QStringLiteral("<i>x</i> <p>bold</p>")) << "the picture is gone";
    EXPECT_EQ(text->SelStart(), 5);
    EXPECT_EQ(colours(text), QString(20, QLatin1Char('P')));
    text->select(0, text->textLength());
    EXPECT_EQ(text->SelBold(), std::optional<bool>(false));
    EXPECT_FALSE(text->TextRTF().contains(QLatin1String("\\pict")));

    // Reading the colours and selecting the whole text moved the caret, so it is put back before
    // the next command is checked for keeping it.
    text->setSelStart(5);
    // With the picture gone nothing holds the colouring back, so the same command that left the
    // document alone before now colours it.
    w->HTMLCode_Click(); // on again: now the document is coloured
    EXPECT_EQ(text->SelStart(), 5);
    EXPECT_EQ(colours(text), QStringLiteral("TTTPTTTTPTTTPPPPTTTT"));
}

// Live colouring: what typing at the end of an HTML-view document gives.
TEST_F(HtmlView, TypingMarkupColoursItAsItIsWritten)
{
    struct Row {
        const char* typed;
        const char* colours;
    };
    const Row rows[] = {
        {R"(<a href="x">t)", "TTNNNNNNVVVTP"},
        {R"(<a b="x" c)", "TTNNNVVVNN"}, // a blank after a closed value starts a name
        {R"(<a b="x y)", "TTNNNVVVV"},   // a blank inside an open value stays a value
        {"<!-- x -->t", "CCCCCCCCCCP"},
        {"{ a }b", "BBBBBP"},
        {"<p>{ a }b", "TTTBBBBBP"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        // The starting text is eight characters long, so the colours are read from 8 and cover
        // just what was typed.
        auto w = htmlWindow(QStringLiteral("<p>x</p>"));
        typeText(w->rtfText(), QString::fromUtf8(r.typed));
        EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("<p>x</p>") + QString::fromUtf8(r.typed));
        EXPECT_EQ(colours(w->rtfText(), 8), QString::fromUtf8(r.colours));
    }
}

TEST_F(HtmlView, TypingWithoutTheViewColoursNothing)
{
    auto w = htmlWindow(QStringLiteral("<p>x</p>"));
    w->HTMLCode_Click(); // off
    w->rtfText()->setSelStart(w->rtfText()->textLength());
    typeText(w->rtfText(), QStringLiteral("<a b=\"c\">"));
    // 17 is the eight characters of the first text and the nine typed. The first eight are plain
    // too, since turning the view off removed their colours.
    EXPECT_EQ(colours(w->rtfText()), QString(17, QLatin1Char('P')));
}

// The dash completes the comment opening in the middle of the text. The three characters before it
// must turn to the comment colour with it, while the y after the caret keeps the tag colour it got
// when typed inside an open <.
TEST_F(HtmlView, TheCommentDashIsTypedWhereTheCaretIs)
{
    auto w = htmlWindow(QStringLiteral("<p>x</p>"));
    platform::RichTextBox* text = w->rtfText();
    typeText(text, QStringLiteral("<!-"));
    typeText(text, QStringLiteral("y"));
    text->setSelStart(11); // between "<!-" and "y"
    typeText(text, QStringLiteral("-"));
    EXPECT_EQ(text->Text(), QStringLiteral("<p>x</p><!--y"));
    EXPECT_EQ(text->SelStart(), 12);
    EXPECT_EQ(colours(text, 8), QStringLiteral("CCCCT")) << "the y keeps its colour";
}

// ---- Link mode ----

TEST_F(HtmlView, LinkScanMarksAddressesFromHttp)
{
    struct Row {
        const char* text;
        const char* links; // L marked, . not
    };
    // A mark starts at http: in either case, but not inside a longer word and not for https, and
    // it runs to a blank, a quote, a <, a line end or the end of the text. The row ending in a
    // bare http: shows that the slashes are not needed.
    const Row rows[] = {
        {"see http://a.b/c next", "....LLLLLLLLLLLL....."},
        {R"(<a href="http://x.y/">)", ".........LLLLLLLLLLL.."},
        {"xhttp://a", "........."},
        {"https://a", "........."},
        {"HTTP://A.B", "LLLLLLLLLL"},
        {"go http://end", "...LLLLLLLLLL"},
        {"a http://x\r\nb", "..LLLLLLLL||."},
        {"<b>http://x</b>x", "...LLLLLLLL....."},
        {"http://a http:", "LLLLLLLL.LLLLL"},
        {"no address", ".........."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        auto w = make();
        const QString text = QString::fromUtf8(r.text);
        w->rtfText()->setText(text);
        // The caret starts away from 0, so finding it at 0 afterwards proves that the scan moved
        // it.
        w->rtfText()->setSelStart(4);
        // Link mode is ticked at load, so it is unticked first; setChecked does not emit
        // triggered, so the tick found below comes from the scan itself.
        item(*w, "mode5")->setChecked(false);
        w->HTMLLink();
        EXPECT_TRUE(item(*w, "mode5")->isChecked());
        EXPECT_EQ(w->rtfText()->SelStart(), 0);
        EXPECT_EQ(w->rtfText()->Text(), text);
        QString marks = colours(w->rtfText());
        // Anything that is not a link or a line end becomes a dot, so HTML or default colours do
        // not matter to this table.
        for (QChar& c : marks) {
            if (c != QLatin1Char('L') && c != QLatin1Char('|'))
                c = QLatin1Char('.');
        }
        EXPECT_EQ(marks, QString::fromUtf8(r.links));
        EXPECT_TRUE(host.errors.isEmpty());
    }
}

TEST_F(HtmlView, LinkScanKeepsTheHtmlColoursAndPutsTheCaretAtTheStart)
{
    auto w = htmlWindow(QStringLiteral("<a href=\"http://e.com/\">e</a>"));
    w->HTMLLink();
    EXPECT_EQ(w->rtfText()->SelStart(), 0);
    // The quotes around the address stay in the value colour; the 13 characters between them turn
    // from value to link.
    EXPECT_EQ(colours(w->rtfText()),
              QStringLiteral("TTNNNNNNV") + QString(13, QLatin1Char('L')) + QStringLiteral("VTPTTTT"));
}

TEST_F(HtmlView, LinkModeOffDropsFormattingUnlessTheDocumentIsRichText)
{
    struct Row {
        const char* caption;
        bool keeps;
    };
    // The window's caption decides: .RTF and .doc keep their formatting whatever the case of the
    // ending, while .txt and a caption without an ending lose it.
    const Row rows[] = {{"/d/links.txt", false}, {"/d/Letter.RTF", true}, {"/d/report.doc", true},
                        {"Document", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caption);
        auto w = htmlWindow(QStringLiteral("<p>http://a.b</p>"));
        w->setWindowTitle(QString::fromLatin1(r.caption));
        w->HTMLLink();
        // Taken before the caret is placed, because reading the colours moves the selection.
        const QString marked = colours(w->rtfText());
        w->rtfText()->setSelStart(6);
        w->mode5_Click();
        EXPECT_FALSE(item(*w, "mode5")->isChecked());
        EXPECT_TRUE(item(*w, "HTMLCode")->isChecked()) << "the HTML view's check stays";
        EXPECT_EQ(w->rtfText()->SelStart(), 6);
        // Without the rich text ending the HTML colours go together with the link marks, although
        // the HTML view stays ticked; the text is 3 + 10 + 4 = 17 characters.
        EXPECT_EQ(colours(w->rtfText()), r.keeps ? marked : QString(17, QLatin1Char('P')));

        item(*w, "mode5")->trigger(); // on again from the menu: the links are marked
        EXPECT_TRUE(item(*w, "mode5")->isChecked());
        EXPECT_EQ(colours(w->rtfText()).mid(3, 10), QString(10, QLatin1Char('L')));
    }
}

// ---- Open ----

TEST_F(HtmlView, OpenColoursWebPagesAndMarksLinksWhileLinkModeIsOn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // EXPECT is used because ASSERT returns without a value and cannot stand in a lambda that
    // returns the path.
    const auto write = [&folder](const char* name, const QByteArray& bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString page = write("page.html", "<p class=\"x\"><a href=\"http://e.com/\">e</a></p>");
    const QString notes = write("notes.txt", "<b> see http://e.com/ </b>");
    const QString mail = write("message.eml", "Subject: x\r\n\r\nhttp://e.com/");

    auto w = make();
    const auto open = [&](const QString& file) {
        // The answer is queued before the command, which takes it from the fake dialog instead of
        // asking.
        dialogs.openAnswers.append(FileChoice{file, 1});
        w->mnuFileOpen_Click();
    };
    open(page);
    EXPECT_TRUE(item(*w, "HTMLCode")->isChecked());
    EXPECT_EQ(colours(w->rtfText()).left(13), QStringLiteral("TTNNNNNNNVVVT"));
    // The address starts at 22: 13 characters for the first tag, two for <a, six for the name part
    // and one quote.
    EXPECT_EQ(colours(w->rtfText()).mid(22, 13), QString(13, QLatin1Char('L')));
    // Colouring and marking done while opening must not count as a change to the document.
    EXPECT_EQ(w->rtfText()->Tag(), shell::DocumentFiles::kNotChanged);

    open(notes); // plain text: Open unticks the HTML view; the links are marked
    EXPECT_FALSE(item(*w, "HTMLCode")->isChecked());
    EXPECT_EQ(colours(w->rtfText()),
              QString(8, QLatin1Char('P')) + QString(13, QLatin1Char('L')) + QString(5, QLatin1Char('P')));

    w->mode5_Click(); // link mode off, which changes the document
    // Answers No to the question about the changed document, so the mail is opened without saving;
    // it has to exist before the open that asks.
    testenv::MessageRecorder question(platform::MsgAnswer::No);
    open(mail);
    EXPECT_EQ(question.shown.size(), 1);
    // Link mode was turned off in this window, and opening another file must not turn it on again.
    EXPECT_EQ(colours(w->rtfText()).right(13), QString(13, QLatin1Char('P')));
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace
