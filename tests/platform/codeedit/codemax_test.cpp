/*
 * Drives the CodeMax editor control through its own calls, raw Scintilla messages and simulated
 * keys, and checks the text, styles, signals and file bytes that come out. Most tests share a
 * fixture holding a temporary folder, a set of scripted dialogs and one editor wired to them; a
 * test queues the dialogs' answers first and then runs the command that asks for them. Languages,
 * registered commands and macros live in EditorGlobals, which outlasts a single control, so the
 * fixture resets it around each test. The file tests write bytes to disk, load them, edit, save
 * and compare the result byte for byte.
 */
#include "fakedialogs.h"
#include "tests/support/unwrittenpipe.h"

#include "platform/codeedit/codemax.h"
#include "platform/codeedit/codemaxlexers.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/codeedit/macrodata.h"
#include "platform/core/filewriter.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTest>

#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"

#include <gtest/gtest.h>

using namespace platform;
namespace C = CodeMaxCommand;

namespace {

// Whose name the editor writes under is part of the name's type: its file takes the
// user's name, a copy it keeps (a backup, a hand-over file) only one of its own, and a
// bare path neither.
template <typename Name>
concept SavedFile = requires(CodeMax& e, const Name& n) { e.SaveToFile(n); };
// Passes when WriteTextFile accepts a name of this type, so a wrong kind of name is turned away
// while compiling and not when a file is written.
template <typename Name>
concept WrittenText = requires(CodeMax& e, const Name& n) { e.WriteTextFile(n, QString()); };
// The mirror image of the two concepts above: SaveCopyToFile has to refuse the type that
// SaveToFile accepts.
template <typename Name>
concept SavedCopy = requires(CodeMax& e, const Name& n) { e.SaveCopyToFile(n); };
// These checks run in the compiler. An overload or implicit conversion that let a bare QString or
// the wrong name type through would stop this file from building, before a test is run.
static_assert(SavedFile<FileWriter::UsersName> && !SavedFile<FileWriter::OwnName> && !SavedFile<QString>);
static_assert(WrittenText<FileWriter::UsersName> && !WrittenText<FileWriter::OwnName> && !WrittenText<QString>);
static_assert(!SavedCopy<FileWriter::UsersName> && SavedCopy<FileWriter::OwnName> && !SavedCopy<QString>);

// gtest builds a new fixture object for each test, so text, undo history and queued answers do not
// carry over; only what EditorGlobals holds could, and that is reset below.
class CodeMaxTest : public ::testing::Test {
protected:
    // The members are already constructed when this runs. The dialogs are set before a test can
    // run a command, since commands such as Find and GotoLine put their questions to them.
    void SetUp() override
    {
        EditorGlobals::Reset();
        editor.setDialogs(&dialogs);
        editor.resize(400, 300);
    }
    void TearDown() override { EditorGlobals::Reset(); }

    // For tests that need a real window with keyboard focus. A failed ASSERT_TRUE here returns
    // from this helper only; the test that called it is marked as failed but carries on.
    void show()
    {
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.activateWindow();
        editor.SetFocus();
    }
    long caret() { return editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS); }
    // Scintilla positions count bytes from the start of the text, not characters, so a letter such
    // as é moves what follows by two in UTF-8. Going to a position also drops the selection.
    void caretTo(long pos) { editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, pos); }
    // A file that can't be opened gives a marker text instead of an empty array, so that a test
    // expecting an empty file does not pass when the file is missing.
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Opening with WriteOnly empties an existing file first, which lets table tests use the same
    // name for each row. The bytes are flushed and the file closed when f goes out of scope,
    // before the caller loads it.
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The order of these three members matters: they are destroyed in reverse, so the editor goes
    // first, while the dialogs it was given by pointer still exist, and the folder is removed
    // last.
    QTemporaryDir dir;
    // The lists of answers are used up one per question. Once a list is empty the next question
    // counts as cancelled, which is how the tests below end a dialog loop or check a cancelled
    // command.
    FakeCodeMaxDialogs dialogs;
    CodeMax editor;
};

} // namespace

TEST_F(CodeMaxTest, NamedAsTheControl)
{
    EXPECT_EQ(editor.objectName(), "CodeMax");
}

TEST_F(CodeMaxTest, TextSelectionAndLines)
{
    editor.SetText("one two\r\nthree");
    EXPECT_EQ(editor.Text(), "one two\r\nthree");
    EXPECT_EQ(editor.LineCount(), 2);
    EXPECT_TRUE(editor.SelectedText().isEmpty());

    // Position 4 is just after "one ", so the inserted "big " lands in front of "two".
    caretTo(4);
    editor.SetSelectedText("big ");
    EXPECT_EQ(editor.Text(), "one big two\r\nthree") << "no selection: inserted at the caret";

    editor.setSelection(0, 0, 0, 3);
    EXPECT_EQ(editor.SelectedText(), "one");
    editor.SetSelectedText("1");
    EXPECT_EQ(editor.Text(), "1 big two\r\nthree");

    // Replacing a selection takes out "one" and puts in "1", yet a single Undo brings back the
    // earlier text: both halves belong to one undo step.
    editor.Undo();
    EXPECT_EQ(editor.Text(), "one big two\r\nthree");
    editor.Redo();
    EXPECT_EQ(editor.Text(), "1 big two\r\nthree");
    editor.SetText("all new");
    editor.Undo();
    EXPECT_EQ(editor.Text(), "1 big two\r\nthree") << "putting the text is one undo step";
    editor.Redo();
    // With the history gone, the Undo that follows has nothing to take back and the text stays.
    // The state after the reset also counts as unmodified.
    editor.ResetEditState();
    editor.Undo();
    EXPECT_EQ(editor.Text(), "all new") << "history dropped";
    EXPECT_FALSE(editor.isModified());

    // Scintilla refuses changes to a read-only document, so putting text has to get past the flag
    // and leave it set afterwards; the last check would catch a flag that was lifted and not
    // restored.
    editor.setReadOnly(true);
    editor.SetText("put while read-only");
    EXPECT_EQ(editor.Text(), "put while read-only");
    EXPECT_TRUE(editor.isReadOnly());
}

TEST_F(CodeMaxTest, SelectionRangeCaretLineIsTheMovingEnd)
{
    editor.SetText("a\nb\nc\nd");
    editor.setSelection(3, 1, 1, 0); // dragged upwards: the caret is on line 1
    // Start and end come back in document order whichever way the selection was made, here 1 and 3
    // although it was set from 3 to 1. Only CaretLine tells the direction.
    const CodeMaxRange r = editor.GetSelectionRange();
    EXPECT_EQ(r.StartLineNo, 1);
    EXPECT_EQ(r.EndLineNo, 3);
    EXPECT_EQ(r.CaretLine, 1);
    editor.setSelection(1, 0, 3, 1);
    EXPECT_EQ(editor.GetSelectionRange().CaretLine, 3);
}

TEST_F(CodeMaxTest, CurrentWordAfterTypedEqualsIsTheWordBeforeIt)
{
    show();
    QStringList words;
    // CurrentWord is asked inside the signal handler, where the caret already stands behind the
    // typed "=", so it must look back past that character to find HREF.
    QObject::connect(&editor, &CodeMax::KeyPress, &editor, [&](int ch) {
        if (ch == '=')
            words << editor.CurrentWord();
    });
    QTest::keyClicks(&editor, "<a HREF=");
    EXPECT_EQ(editor.Text(), "<a HREF=") << "the character is in when the key press is raised";
    EXPECT_EQ(words, QStringList{"HREF"});

    // The caret may be inside a word, at its end or at the end of the text. An "=" directly before
    // the caret is stepped over, giving "src", but a space is not: "alpha " with the caret at 6
    // gives an empty word.
    const struct {
        const char* text;
        long caret;
        const char* word;
    } rows[] = {
        {"alpha beta", 2, "alpha"}, {"alpha beta", 5, "alpha"}, {"alpha beta", 10, "beta"},
        {"alpha ", 6, ""},          {"src=", 4, "src"},          {"", 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        editor.SetText(row.text);
        caretTo(row.caret);
        EXPECT_EQ(editor.CurrentWord(), row.word);
    }
}

TEST_F(CodeMaxTest, LanguageNamesChooseTheirColouring)
{
    // Registered as "Perl" and asked for below as "perl", so names are matched without regard to
    // case. The language must be registered before a control chooses it, or the row would find no
    // lexer.
    EditorGlobals().AddLanguage("Perl", CodeMaxLanguage{});
    const struct {
        const char* name;
        const char* expectedLexer; // class name, or null for none
    } rows[] = {
        {"", nullptr},
        {"c/c++", "QsciLexerCPP"},
        {"C/C++", "QsciLexerCPP"},
        {"basic", "platform::BasicLexer"},
        {"java", "QsciLexerJava"},
        {"pascal", "QsciLexerPascal"},
        {"SQL", "QsciLexerSQL"},
        {"HTML", "platform::HtmlLexer"},
        {"xml", "platform::XmlLexer"},
        {"perl", "platform::CustomLanguageLexer"},
        {"Text", nullptr},
        {"nobody registered this", nullptr},
    };
    // One editor goes through the rows in turn, so each change of language must also clear away
    // the lexer before it; the last two rows follow a coloured language and expect none.
    // LanguageName gives back the spelling it was given, even for a name nobody knows.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor.SetLanguageName(row.name);
        EXPECT_EQ(editor.LanguageName(), row.name);
        if (row.expectedLexer) {
            ASSERT_NE(editor.lexer(), nullptr);
            EXPECT_STREQ(editor.lexer()->metaObject()->className(), row.expectedLexer);
        } else {
            EXPECT_EQ(editor.lexer(), nullptr);
        }
    }
}

TEST_F(CodeMaxTest, BasicIsColouredByTheBundledLexer)
{
    editor.SetLanguageName("basic");
    editor.SetText("Dim x As Integer ' note\n");
    // Scintilla styles text lazily, as it is painted. This editor is not shown, so without the
    // call the style bytes read below would not be set yet.
    editor.ColouriseAll();
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0L), 3) << "keyword";
    // The apostrophe is at byte 17, so 18 is the blank after it, which shows that the comment
    // style runs on past its marker.
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 18L), 1) << "comment";
}

TEST_F(CodeMaxTest, ColourSlotsColourTheLexersStylesAndMinusOneKeepsTheLexersOwn)
{
    editor.SetLanguageName("c/c++");
    QsciLexer* lexer = editor.lexer();
    ASSERT_NE(lexer, nullptr);
    // Colours are numbers with red in the lowest byte and blue in the third: 255 is pure red and
    // 0xFF0000 is pure blue, the reverse of the usual web order.
    editor.SetColor(CodeMaxColor::Keyword, 255);            // red
    // The slot after a foreground slot is its background. One slot can serve several lexer styles:
    // the paper of both Comment and CommentLine turns blue from this one call.
    editor.SetColor(CodeMaxColor::Comment + 1, 0xFF0000);  // blue background
    EXPECT_EQ(lexer->color(QsciLexerCPP::Keyword), QColor(255, 0, 0));
    EXPECT_EQ(lexer->paper(QsciLexerCPP::Comment), QColor(0, 0, 255));
    EXPECT_EQ(lexer->paper(QsciLexerCPP::CommentLine), QColor(0, 0, 255));
    editor.SetColor(CodeMaxColor::Keyword, -1);
    // -1 stands for no colour of one's own, so the lexer's default returns. A slot that was not
    // set, such as 31 below, reads as -1 too.
    EXPECT_EQ(lexer->color(QsciLexerCPP::Keyword), lexer->defaultColor(QsciLexerCPP::Keyword));
    EXPECT_EQ(editor.GetColor(CodeMaxColor::Keyword), -1);
    EXPECT_EQ(editor.GetColor(31), -1);

    // The colours survive a change of language.
    editor.SetColor(CodeMaxColor::TagElementName, 0x00FF00);
    // The tag colour was set while the C++ lexer was in use, which has no tags. The editor keeps
    // the slots itself and gives them to each new lexer, so the HTML lexer starts out with green
    // tags.
    editor.SetLanguageName("html");
    EXPECT_EQ(editor.lexer()->color(QsciLexerHTML::Tag), QColor(0, 255, 0));
}

// The slot depends on the lexer as well as the style number, because the numbers overlap: 1 is Tag
// in the HTML lexer and Comment in the C++ lexer. Styles of script embedded in a page use the same
// general slots as ordinary code.
TEST_F(CodeMaxTest, MarkupStylesMapOntoTheTagSlots)
{
    QsciLexerHTML html;
    const struct {
        int style;
        int slot;
    } rows[] = {
        {QsciLexerHTML::Default, CodeMaxColor::TagText},
        {QsciLexerHTML::Tag, CodeMaxColor::TagElementName},
        {QsciLexerHTML::Attribute, CodeMaxColor::TagAttributeName},
        {QsciLexerHTML::Entity, CodeMaxColor::TagEntity},
        {QsciLexerHTML::HTMLComment, CodeMaxColor::Comment},
        {QsciLexerHTML::HTMLDoubleQuotedString, CodeMaxColor::String},
        {QsciLexerHTML::HTMLNumber, CodeMaxColor::Number},
        {QsciLexerHTML::JavaScriptKeyword, CodeMaxColor::Keyword},
        {QsciLexerHTML::JavaScriptComment, CodeMaxColor::Comment},
        {QsciLexerHTML::JavaScriptSymbol, CodeMaxColor::Operator},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        EXPECT_EQ(colorSlotForStyle(html, row.style), row.slot);
    }
    QsciLexerCPP cpp;
    EXPECT_EQ(colorSlotForStyle(cpp, QsciLexerCPP::KeywordSet2), CodeMaxColor::ScopeKeyword);
    EXPECT_EQ(colorSlotForStyle(cpp, QsciLexerCPP::Identifier), CodeMaxColor::Text);
    EXPECT_EQ(colorSlotForStyle(cpp, QsciLexerCPP::Operator), CodeMaxColor::Operator);
}

TEST_F(CodeMaxTest, MarkupIsColouredToTheEndOfAnyTextWithoutEndingTheProgram)
{
    // An entity running into "<!" made the library's markup lexer colour backwards, and
    // its checks end the program: lines of ISO-2022-JP pages read as ASCII hold it.
    const QString iso2022 = QString::fromLatin1("price \x1b$B&<!%F\x1b(B 100\nfirst \x1b$B$3&amp<!-$s\x1b(B\n");
    // Each text brings "&" and "<!" together in another setting: alone, after an entity's name,
    // after "&#", behind a quoted value left open over a line end, and behind a script that holds
    // the same characters in a string.
    const QString texts[] = {"&<!", "a &amp<!-- note --> b", "&#<!DOCTYPE html>", iso2022,
                             "<p title=\"open\nstill\">&x<!", "<script>var a = '&<!';</script>&<!"};
    for (const char* language : {"html", "xml"}) {
        for (const QString& text : texts) {
            SCOPED_TRACE(std::string(language) + ": " + text.toStdString());
            editor.SetLanguageName(language);
            editor.SetText(text);
            editor.ColouriseAll();
            const long end = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            // The end of the styled part must equal the length of the text. A lexer that stopped
            // early or went backwards would leave it short.
            EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), end);
            // The language chosen over a text already in, and typing in its middle.
            editor.SetLanguageName(QString());
            // Setting the language to none and back makes the lexer start on text that is already
            // there, a different route from putting text under a lexer already chosen.
            editor.SetLanguageName(language);
            // Nothing is selected, so the text goes in after its own first character: "&<!"
            // becomes "&&<!<!", which gives the lexer a fresh mix to restyle from the middle.
            editor.setCursorPosition(0, 1);
            editor.SetSelectedText(text);
            editor.ColouriseAll();
            EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED),
                      editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        }
    }

    // The other half of the matter: ordinary markup must still get its usual styles. The rows
    // probe the edges of each part, such as 20 and 24 for the "&" and ";" of the entity, and 27
    // and 36 for the first and last character of the comment.
    editor.SetLanguageName("html");
    //              0         1         2         3         4         5         6
    //              0123456789012345678901234567890123456789012345678901234567890123456789
    editor.SetText("<p class=\"x\" zz=1>a &amp; b<!-- c --></p><script>var x; // y\n"
                   "/* z */</script><zork>");
    editor.ColouriseAll();
    const struct {
        long pos;
        int style;
    } rows[] = {
        {0, QsciLexerHTML::Tag}, {1, QsciLexerHTML::Tag}, {3, QsciLexerHTML::Attribute},
        {9, QsciLexerHTML::HTMLDoubleQuotedString}, {11, QsciLexerHTML::HTMLDoubleQuotedString},
        {13, QsciLexerHTML::UnknownAttribute}, {16, QsciLexerHTML::HTMLNumber}, {18, QsciLexerHTML::Default},
        {20, QsciLexerHTML::Entity}, {24, QsciLexerHTML::Entity}, {27, QsciLexerHTML::HTMLComment},
        {36, QsciLexerHTML::HTMLComment}, {38, QsciLexerHTML::Tag}, {42, QsciLexerHTML::Tag},
        {50, QsciLexerHTML::JavaScriptKeyword}, {53, QsciLexerHTML::JavaScriptWord},
        {57, QsciLexerHTML::JavaScriptCommentLine}, {62, QsciLexerHTML::JavaScriptComment},
        {69, QsciLexerHTML::Tag}, {79, QsciLexerHTML::UnknownTag},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pos);
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, row.pos), row.style);
    }
}

TEST_F(CodeMaxTest, ARegisteredLanguageColoursFromItsWordLists)
{
    // Word and marker lists are single strings with entries separated by blanks. No flag for case
    // is set here, and the text's "IF" is still expected to match the keyword "if".
    CodeMaxLanguage code;
    code.Keywords = "if else";
    code.ScopeKeywords1 = "begin";
    code.ScopeKeywords2 = "end";
    code.Operators = "+=";
    code.LineComments = "#";
    code.BlockCommentStart = "/*";
    code.BlockCommentEnd = "*/";
    code.StringDelimiters = "\"";
    code.EscapeChar = "\\";
    ASSERT_TRUE(EditorGlobals().AddLanguage("Mini", code));
    editor.SetLanguageName("MINI");
    //                     0         1         2         3          4
    //                     0123456789012345678901234567890123 4 567890123456
    editor.SetText(QString("IF x begin \"a\\\"b\" 12 /* long\nstill */ end # c"));
    editor.ColouriseAll();
    using S = CustomLanguageLexer;
    // Byte 14 is the escaped quote and 15 the letter after it, so both must still be in the
    // string. Bytes 21 to 36 are one comment over two lines; 30 lies on the second line, which
    // shows that the state is carried across the line end. Words of either scope list get the same
    // style.
    const struct {
        long pos;
        int style;
    } rows[] = {
        {0, S::Keyword}, {3, S::Text}, {5, S::ScopeKeyword}, {11, S::String}, {14, S::String}, {15, S::String},
        {18, S::Number}, {21, S::BlockComment}, {30, S::BlockComment}, {36, S::BlockComment}, {37, S::Text}, {38, S::ScopeKeyword},
        {43, S::Comment},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pos);
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, row.pos), row.style);
    }

    // Style 1 makes the same lexer colour tags and not words. No string delimiters or keywords are
    // given, yet attribute values, entities and element names are still told apart.
    CodeMaxLanguage tags;
    tags.Style = 1;
    tags.BlockCommentStart = "<!--";
    tags.BlockCommentEnd = "-->";
    ASSERT_TRUE(EditorGlobals().AddLanguage("Tags", tags));
    editor.SetLanguageName("Tags");
    //              0         1         2         3
    //              0123456789012345678901234567890123456
    editor.SetText("<p class=\"x\">a &amp; b<!-- c --></p>");
    editor.ColouriseAll();
    // Byte 33 is the slash of the closing tag and counts as punctuation, while 34, the "p" after
    // it, is an element name again.
    const struct {
        long pos;
        int style;
    } tagRows[] = {
        {0, S::TagPunctuation}, {1, S::TagElementName}, {3, S::TagAttributeName}, {9, S::String},
        {13, S::TagText}, {15, S::TagEntity}, {22, S::BlockComment}, {31, S::BlockComment}, {33, S::TagPunctuation}, {34, S::TagElementName},
    };
    for (const auto& row : tagRows) {
        SCOPED_TRACE(row.pos);
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, row.pos), row.style);
    }
}

TEST_F(CodeMaxTest, ALanguageOfOddMarkersStillColoursToTheEnd)
{
    // Markers made of line-end characters, an empty closer, an escape at a line's end.
    CodeMaxLanguage odd;
    // Two line-comment markers, a line feed and a carriage return, in a list split by a blank.
    // Splitting the list must not treat them as blanks that vanish in a way that leaves the lexer
    // stuck.
    odd.LineComments = "\n \r";
    odd.BlockCommentStart = "{ (";
    odd.BlockCommentEnd = "";
    odd.StringDelimiters = "'";
    odd.EscapeChar = "\\";
    ASSERT_TRUE(EditorGlobals().AddLanguage("Odd", odd));
    editor.SetLanguageName("Odd");
    // The text is 14 bytes long. The escape at byte 7 stands before the line feed at 8, and the
    // "{" at 9 must still open a comment, which then covers the last byte, 13, as the empty closer
    // is not taken as a match.
    editor.SetText("a\r\nb 'x\\\n{ c\nd");
    editor.ColouriseAll();
    const long end = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), end);
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, end - 1), CustomLanguageLexer::BlockComment)
        << "a comment without a closer runs to the end";
}

TEST_F(CodeMaxTest, SelectDeleteAndGotoCommands)
{
    editor.SetText("first\nsecond\nthird");
    editor.setCursorPosition(1, 2);
    // SelectLine takes the line end along with the line, so that the Delete after it removes the
    // whole line and leaves no empty one behind.
    EXPECT_TRUE(editor.RunCommand(C::SelectLine));
    EXPECT_EQ(editor.SelectedText(), "second\n");
    EXPECT_TRUE(editor.RunCommand(C::Delete));
    EXPECT_EQ(editor.Text(), "first\nthird");
    editor.setCursorPosition(1, 0);
    EXPECT_TRUE(editor.RunCommand(C::SelectLine));
    EXPECT_EQ(editor.SelectedText(), "third") << "the last line has no line end";
    EXPECT_TRUE(editor.RunCommand(C::SelectAll));
    EXPECT_EQ(editor.SelectedText(), editor.Text());

    dialogs.lines = {2};
    EXPECT_TRUE(editor.RunCommand(C::GotoLine, -1));
    EXPECT_EQ(dialogs.askedLineCount, 2);
    EXPECT_EQ(editor.GetSelectionRange().CaretLine, 1) << "the dialog counts from 1";
    EXPECT_TRUE(editor.RunCommand(C::GotoLine, 0));
    EXPECT_EQ(editor.GetSelectionRange().CaretLine, 0);
    // The single queued answer was used up by the first question, so this one is cancelled. A line
    // past the end and an unknown command number also return false.
    EXPECT_FALSE(editor.RunCommand(C::GotoLine, -1)) << "cancelled";
    EXPECT_FALSE(editor.RunCommand(C::GotoLine, 9));
    EXPECT_FALSE(editor.RunCommand(12345));
}

TEST_F(CodeMaxTest, FindNextAndPreviousWrapRound)
{
    editor.SetText("cat dog Cat dog cat");
    caretTo(0);
    // The members are the text, match case, whole word and one further flag. The words in the text
    // start at 0, 4, 8, 12 and 16.
    dialogs.finds = {CodeMaxFind{"cat", true, false, false}};
    EXPECT_TRUE(editor.RunCommand(C::Find));
    // A match right at the caret counts: the first search finds the word at 0 and does not skip on
    // to the next one.
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 0);
    EXPECT_TRUE(editor.RunCommand(C::FindNext));
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 16) << "match case skips 'Cat'";
    EXPECT_TRUE(editor.RunCommand(C::FindNext));
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 0) << "wrapped";
    EXPECT_TRUE(editor.RunCommand(C::FindPrev));
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 16) << "wrapped backwards";

    // No "dog" follows the selection at 16, so this new search has to come round from the top to
    // find one, and with match case off "DOG" finds the lower-case word.
    dialogs.finds = {CodeMaxFind{"DOG", false, true, false}};
    EXPECT_TRUE(editor.RunCommand(C::Find));
    EXPECT_EQ(editor.SelectedText(), "dog");
    dialogs.finds = {CodeMaxFind{"bird", false, false, false}};
    // Text that isn't found and a dialog that is cancelled look the same to the caller: both
    // return false.
    EXPECT_FALSE(editor.RunCommand(C::Find));
    EXPECT_FALSE(editor.RunCommand(C::Find)) << "cancelled";
}

TEST_F(CodeMaxTest, FindNextWithNothingSearchedYetAsks)
{
    editor.SetText("abc abc");
    dialogs.finds = {CodeMaxFind{"abc", false, false, false}};
    EXPECT_TRUE(editor.RunCommand(C::FindNext));
    // An empty list proves that the dialog was really opened, since FindNext had no earlier search
    // to repeat.
    EXPECT_TRUE(dialogs.finds.isEmpty());
    EXPECT_EQ(editor.SelectedText(), "abc");
}

TEST_F(CodeMaxTest, ReplaceStepByStepAndAll)
{
    editor.SetText("a-a-a");
    caretTo(0);
    CodeMaxReplace step{{"a", false, false, false}, "bb", CodeMaxReplace::Action::ReplaceNext};
    // First step finds the first "a"; each later step replaces the selected match.
    dialogs.replaces = {step, step, step};
    // One Replace command keeps asking until the answers run out. The first step only selects the
    // "a" at 0; the second replaces it and selects the next; the third replaces that one, which
    // leaves the last "a" alone. Ending by a cancelled dialog still returns true.
    EXPECT_TRUE(editor.RunCommand(C::Replace));
    EXPECT_EQ(editor.Text(), "bb-bb-a");

    // Each replacement made step by step is an undo step of its own, so two of them take two Undo
    // calls, unlike Replace All below.
    editor.Undo();
    editor.Undo();
    EXPECT_EQ(editor.Text(), "a-a-a");
    CodeMaxReplace all{{"a", false, false, false}, "aa", CodeMaxReplace::Action::ReplaceAll};
    dialogs.replaces = {all};
    EXPECT_TRUE(editor.RunCommand(C::Replace));
    EXPECT_EQ(editor.Text(), "aa-aa-aa") << "a replacement holding the text is not replaced again";
    editor.Undo();
    EXPECT_EQ(editor.Text(), "a-a-a") << "one undo step";
}

// Replace All builds the replaced text once and puts it in with one edit, however many
// matches; the marks of the lines stay on their lines.
TEST_F(CodeMaxTest, ReplaceAllIsOneEditAndTheMarksStayOnTheirLines)
{
    struct Row {
        const char* name;
        CodeMaxFind find;
        QString replaceWith;
        int linesPerMatch; // line ends the replacement adds per match
    };
    const Row rows[] = {
        {"same line count", {"two", true, false, false}, QStringLiteral("2"), 0},
        {"a line end added", {"two", true, false, false}, QStringLiteral("t\nwo"), 1},
        {"a line end taken", {"two\n", true, false, false}, QStringLiteral("2 "), -1},
        {"case beyond ASCII", {"ÄRGER", false, false, false}, QStringLiteral("x"), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("one %1 ärger two\n").arg(i);
        // The new text is itself an undo step, so the history is cleared after it; the Undo at the
        // end of the row then has only the replacement to take back.
        editor.SetText(text);
        editor.ResetEditState();
        for (int line : {0, 1, 1500, 2999})
            editor.SetLineFlags(line, 2);
        // Counts insertions and deletions only, because the same notification also reports changes
        // of styles and markers, which are no edits to the text.
        int edits = 0;
        const auto counter = QObject::connect(&editor, &QsciScintillaBase::SCN_MODIFIED, &editor,
                                              [&edits](int, int type, const char*, int, int, int, int, int, int, int) {
                                                  if (type & (QsciScintillaBase::SC_MOD_INSERTTEXT |
                                                              QsciScintillaBase::SC_MOD_DELETETEXT))
                                                      ++edits;
                                              });
        dialogs.replaces = {CodeMaxReplace{row.find, row.replaceWith, CodeMaxReplace::Action::ReplaceAll}};
        EXPECT_TRUE(editor.RunCommand(C::Replace));
        // The handler holds a reference to edits, a variable of this loop round. It must be
        // disconnected before the round ends, or changes in a later row would write to a variable
        // that no longer exists.
        QObject::disconnect(counter);
        // At most one deletion and one insertion for 3000 matches; replacing match by match would
        // give thousands.
        EXPECT_LE(edits, 2) << "the text is taken out and put in once";
        // The expected text comes from QString's own replace, which ignores case beyond ASCII as
        // well, so the editor is held against an independent result.
        QString expected = text;
        expected.replace(row.find.text, row.replaceWith, row.find.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
        EXPECT_EQ(editor.Text(), expected);
        // Line n moves by n times the lines each match above it adds.
        for (int line : {0, 1, 1500, 2999}) {
            const int moved = line * (1 + row.linesPerMatch);
            EXPECT_EQ(editor.GetLineFlags(moved), 2) << line;
        }
        EXPECT_EQ(editor.GetLineFlags(1 + row.linesPerMatch + 1), 0);
        editor.Undo();
        EXPECT_EQ(editor.Text(), text) << "one undo step";
    }
}

TEST_F(CodeMaxTest, IgnoringCaseFindsAndReplacesLettersBeyondAscii)
{
    const auto selStart = [&] { return editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART); };
    editor.SetText("Ärger ärgern ÄRGER");
    caretTo(0);
    dialogs.finds = {CodeMaxFind{"ärger", false, true, false}};
    EXPECT_TRUE(editor.RunCommand(C::Find));
    EXPECT_EQ(editor.SelectedText(), "Ärger");
    EXPECT_TRUE(editor.RunCommand(C::FindNext));
    EXPECT_EQ(editor.SelectedText(), "ÄRGER") << "whole word skips ärgern";
    EXPECT_TRUE(editor.RunCommand(C::FindPrev));
    EXPECT_EQ(selStart(), 0);

    // Replace step by step, then all; the replacement holds the text it replaces.
    dialogs.replaces = {CodeMaxReplace{{"ärger", false, false, false}, "x", CodeMaxReplace::Action::ReplaceNext}};
    // Unlike in the test where nothing was selected, the first step replaces at once, because the
    // FindPrev above left a match selected.
    EXPECT_TRUE(editor.RunCommand(C::Replace)) << "the selected Ärger is a match";
    EXPECT_EQ(editor.Text(), "x ärgern ÄRGER");
    dialogs.replaces = {CodeMaxReplace{{"ÄRGER", false, false, false}, "[ärger]", CodeMaxReplace::Action::ReplaceAll}};
    EXPECT_TRUE(editor.RunCommand(C::Replace));
    // Replace All has whole word off, so "ärgern" is changed too and keeps its "n" behind the
    // bracket. The "ärger" inside each replacement is left as it is.
    EXPECT_EQ(editor.Text(), "x [ärger]n [ärger]");
    editor.Undo();
    EXPECT_EQ(editor.Text(), "x ärgern ÄRGER") << "one undo step";
    dialogs.replaces = {CodeMaxReplace{{"ärger", true, false, false}, "y", CodeMaxReplace::Action::ReplaceAll}};
    EXPECT_TRUE(editor.RunCommand(C::Replace));
    EXPECT_EQ(editor.Text(), "x yn ÄRGER") << "match case still holds";
}

TEST_F(CodeMaxTest, BookmarksToggleMoveAndClear)
{
    editor.SetText("0\n1\n2\n3\n4");
    for (int line : {1, 3}) {
        editor.setCursorPosition(line, 0);
        editor.RunCommand(C::ToggleBookmark);
    }
    EXPECT_TRUE(editor.HasBookmark(1));
    EXPECT_TRUE(editor.HasBookmark(3));
    editor.setCursorPosition(0, 0);
    const int expectedNext[] = {1, 3, 1};
    for (int line : expectedNext) {
        EXPECT_TRUE(editor.RunCommand(C::NextBookmark));
        EXPECT_EQ(editor.GetSelectionRange().CaretLine, line);
    }
    EXPECT_TRUE(editor.RunCommand(C::PrevBookmark));
    EXPECT_EQ(editor.GetSelectionRange().CaretLine, 3) << "wrapped backwards";
    editor.RunCommand(C::ToggleBookmark);
    EXPECT_FALSE(editor.HasBookmark(3));
    editor.RunCommand(C::ClearBookmarks);
    EXPECT_FALSE(editor.HasBookmark(1));
    EXPECT_FALSE(editor.RunCommand(C::NextBookmark));
}

TEST_F(CodeMaxTest, LineFlagsAndHighlightFollowTheirLine)
{
    editor.SetText("a\nb\nc");
    editor.SetLineFlags(1, 2);
    EXPECT_EQ(editor.GetLineFlags(1), 2);
    EXPECT_EQ(editor.GetLineFlags(0), 0);
    editor.SetLineFlags(1, editor.GetLineFlags(1) ^ 2);
    EXPECT_EQ(editor.GetLineFlags(1), 0);
    // 0x82 sets two flag bits at once, bit 1 and bit 7, so the check after the insertion shows
    // that the whole set moves and not just one mark.
    editor.SetLineFlags(2, 0x82);
    editor.SetLineHighlight(2);
    editor.setCursorPosition(0, 0);
    editor.SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, "new\n");
    EXPECT_EQ(editor.GetLineFlags(3), 0x82);
    // The highlight is drawn with marker number 2, apart from the markers used for the flag bits,
    // so a line can hold both.
    EXPECT_EQ(editor.markersAtLine(3) & (1 << 2), 1 << 2) << "the highlight moved too";
    editor.SetLineHighlight(-1);
    EXPECT_EQ(editor.LineHighlight(), -1);
    EXPECT_EQ(editor.GetLineFlags(99), 0);
}

TEST_F(CodeMaxTest, TheImageListPicturesTheFlagMarksAndCanBeTakenBack)
{
    // Flag bit n is shown by Scintilla marker 16 + n, and picture n of the image list belongs to
    // the same bit. The red picture at index 1 therefore replaces the circle of marker 17.
    constexpr long breakpointMarker = 16 + 1; // flag bit 1 (value 2)
    auto symbol = [this](long marker) {
        return editor.SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, marker);
    };
    EXPECT_EQ(symbol(breakpointMarker), QsciScintillaBase::SC_MARK_CIRCLE);
    editor.SetText("a\nb");
    editor.SetLineFlags(1, 2);

    QPixmap step(12, 12);
    step.fill(Qt::yellow);
    QPixmap breakpoint(12, 12);
    breakpoint.fill(Qt::red);
    editor.SetImageList({step, breakpoint});
    EXPECT_EQ(editor.ImageCount(), 2);
    const long pictured = symbol(breakpointMarker);
    // Either symbol means that a picture is in use; which of the two is set depends on how the
    // pixmap is handed to Scintilla, and the test does not care.
    EXPECT_TRUE(pictured == QsciScintillaBase::SC_MARK_PIXMAP || pictured == QsciScintillaBase::SC_MARK_RGBAIMAGE)
        << pictured;
    // While a list is set, a bit without a picture of its own shows nothing; it does not fall back
    // to the built-in shape. Only an empty list brings the shapes back.
    EXPECT_EQ(symbol(breakpointMarker + 1), QsciScintillaBase::SC_MARK_EMPTY) << "no picture for bit 2";
    EXPECT_EQ(editor.GetLineFlags(1), 2) << "the mark stays on its line";

    editor.SetImageList({});
    EXPECT_EQ(editor.ImageCount(), 0);
    EXPECT_EQ(symbol(breakpointMarker), QsciScintillaBase::SC_MARK_CIRCLE);
}

TEST_F(CodeMaxTest, WhiteSpaceShownAndHidden)
{
    EXPECT_FALSE(editor.IsWhiteSpaceShown());
    EXPECT_TRUE(editor.RunCommand(C::ShowWhiteSpace));
    EXPECT_TRUE(editor.IsWhiteSpaceShown());
    EXPECT_TRUE(editor.RunCommand(C::HideWhiteSpace));
    EXPECT_FALSE(editor.IsWhiteSpaceShown());
}

TEST_F(CodeMaxTest, OptionsDialogAppliesWhatItReturns)
{
    // The callback stands for the user changing values in the dialog; its return value is OK or
    // Cancel. Values written before returning false must not reach the editor, which the second
    // half checks.
    dialogs.options = [](CodeMaxOptions& o) {
        o.NumberLines = false;
        o.FirstLineNumber = 100;
        o.colors[CodeMaxColor::Text] = 0x123456;
        return true;
    };
    EXPECT_TRUE(editor.RunCommand(C::Properties));
    EXPECT_FALSE(editor.NumberLines());
    EXPECT_EQ(editor.FirstLineNumber(), 100);
    EXPECT_EQ(editor.GetColor(CodeMaxColor::Text), 0x123456);
    // Margin 0 is the line-number column, so turning the numbers off must also give its space
    // back.
    EXPECT_EQ(editor.marginWidth(0), 0);

    dialogs.options = [](CodeMaxOptions& o) {
        o.NumberLines = true;
        return false;
    };
    EXPECT_FALSE(editor.RunCommand(C::Properties));
    EXPECT_FALSE(editor.NumberLines()) << "cancelled: nothing applied";
}

TEST_F(CodeMaxTest, NumberingStylesWriteTheirNumbers)
{
    editor.SetText("a\nb\nc");
    const struct {
        int style;
        int start;
        const char* secondLine;
    } rows[] = {{0, 8, "11"}, {2, 15, "10"}, {3, 1, "10"}, {1, 10, "11"}};
    // Each row reads the number on the second line, start + 1: style 0 writes 9 as "11" in octal,
    // 2 writes 16 as "10" in hexadecimal, 3 writes 2 as "10" in binary and 1 writes 11 in decimal.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        editor.SetNumberStyle(row.style);
        editor.SetFirstLineNumber(row.start);
        // Scintilla's own number margin can only count in decimal from 1, so any other style or
        // start has to be written as text, line by line.
        EXPECT_EQ(editor.marginType(0), QsciScintilla::TextMarginRightJustified);
        QByteArray text(16, '\0');
        const long n = editor.SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, 1UL, text.data());
        EXPECT_EQ(text.left(n), row.secondLine);
    }
    editor.SetNumberStyle(1);
    editor.SetFirstLineNumber(1);
    // Decimal numbers from 1 are what the built-in margin does by itself, so the editor goes back
    // to it and needs no text per line.
    EXPECT_EQ(editor.marginType(0), QsciScintilla::NumberMargin);

    // The column widens as the numbers get longer, and narrows again.
    const int narrow = editor.marginWidth(0);
    // 20000 line ends make 20001 lines, so the column needs five digits where one was enough.
    editor.SetText(QString(20000, QLatin1Char('\n')));
    const int wide = editor.marginWidth(0);
    EXPECT_GT(wide, narrow);
    editor.SetText("a");
    EXPECT_EQ(editor.marginWidth(0), narrow);
}

TEST_F(CodeMaxTest, RegisteredCommandsByHotKeyAndNumber)
{
    // The first command can be reached by its key or its number, the second by its number only.
    // Both are registered for the whole program and not on this editor.
    EditorGlobals().RegisterCommand(1002, QKeySequence(Qt::Key_F9));
    EditorGlobals().RegisterCommand(1000);
    show();
    QSignalSpy spy(&editor, &CodeMax::RegisteredCommand);
    // A handler that flips the breakpoint mark of the caret's line, as a window does.
    QObject::connect(&editor, &CodeMax::RegisteredCommand, &editor, [&](int command) {
        if (command == 1002) {
            // The exclusive or with 2 flips that one flag bit and leaves the others, so the first
            // F9 sets the mark and the second removes it.
            const int line = editor.GetSelectionRange().CaretLine;
            editor.SetLineFlags(line, editor.GetLineFlags(line) ^ 2);
        }
    });
    editor.SetText("x\ny");
    editor.setCursorPosition(1, 0);
    QTest::keyClick(&editor, Qt::Key_F9);
    EXPECT_EQ(editor.GetLineFlags(1), 2);
    QTest::keyClick(&editor, Qt::Key_F9);
    EXPECT_EQ(editor.GetLineFlags(1), 0) << "twice: the mark is gone";
    EXPECT_EQ(editor.Text(), "x\ny") << "the hot key typed nothing";
    EXPECT_TRUE(editor.RunCommand(1000));
    // Two presses of F9 and one RunCommand make three signals: hot key and number end in the same
    // signal, which carries the command's number.
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 1000);
    EXPECT_FALSE(editor.RunCommand(1001)) << "not registered";
}

TEST_F(CodeMaxTest, SignalsForSelectionMouseAndFocus)
{
    show();
    editor.SetText("hello world");
    QSignalSpy selection(&editor, &CodeMax::SelChange);
    QSignalSpy down(&editor, &CodeMax::MouseDown);
    QSignalSpy up(&editor, &CodeMax::MouseUp);
    QSignalSpy focus(&editor, &CodeMax::GotFocus);
    editor.setSelection(0, 0, 0, 5);
    EXPECT_GE(selection.size(), 1);

    // A scrolling widget gets its mouse events through its viewport, so they are sent there and
    // not to the editor itself. The right button is reported as 2.
    QWidget* view = editor.viewport();
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(40, 5));
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(40, 5));
    ASSERT_EQ(down.size(), 1);
    EXPECT_EQ(down.at(0).at(0).toInt(), 2);
    ASSERT_EQ(up.size(), 1);
    EXPECT_EQ(up.at(0).at(0).toInt(), 2);

    // The editor already had the focus from show(), so it must lose it to another window before it
    // can gain it again. Focus changes arrive through the event loop, hence the waiting.
    QLineEdit other;
    other.show();
    other.activateWindow();
    other.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.hasFocus(); }));
    editor.activateWindow();
    editor.SetFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return focus.size() >= 1; }));
}

TEST_F(CodeMaxTest, PrintsThroughThePrinterTheDialogsReady)
{
    editor.SetText("print me");
    // Called before printTo is set, so the dialogs have no printer to offer and the print returns
    // false. The question is still recorded, which gives printAsked its first entry.
    EXPECT_FALSE(editor.PrintText(0, 13)) << "no printer";
    dialogs.printTo = dir.filePath("out.pdf");
    EXPECT_TRUE(editor.PrintText(0, 12));
    EXPECT_GT(QFileInfo(dialogs.printTo).size(), 0);
    EXPECT_EQ(dialogs.printAsked, (QList<bool>{false, true})) << "13 uses the default printer, 12 asks";
}

// A PDF printed to a file replaces the file only once it is whole: an earlier file is
// kept by a print that draws nothing, and a long text's pages all reach the new one.
TEST_F(CodeMaxTest, PrintToAFileReplacesItOnlyWithAWholePdf)
{
    const QString target = dir.filePath("kept.pdf");
    const QByteArray earlier = "the earlier file, not a PDF at all\n";
    ASSERT_TRUE(platform::FileWriter::save(FileWriter::UsersName(target), earlier).ok());
    dialogs.printTo = target;
    editor.SetText("");
    // A text without a page to print returns false, and the target must not have been opened for
    // writing by then, or the earlier bytes would be gone.
    EXPECT_FALSE(editor.PrintText(0, 12)) << "nothing to print";
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), earlier) << "an empty print left the earlier file as it was";
    kept.close();

    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("line %1 of a listing long enough for several pages\r\n").arg(i);
    editor.SetText(text);
    ASSERT_TRUE(editor.PrintText(0, 12));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray pdf = kept.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF")) << "the PDF is whole";
    // The character after "/Page" is part of each pattern so that the "/Type /Pages" entry of the
    // PDF's page tree is not counted as a page.
    EXPECT_GE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 5)
        << "every page of the text is in the file";

    // Pages past the text's end print nothing: said, and the PDF just made is kept.
    kept.close();
    // The range lies beyond the last page of the 400 lines, so nothing would be drawn. The result
    // must be false and the finished PDF the same byte for byte.
    dialogs.printFrom = 50;
    dialogs.printUpTo = 60;
    EXPECT_FALSE(editor.PrintText(0, 12)) << "no page of the text was chosen";
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), pdf);
    kept.close();
    dialogs.printFrom = dialogs.printUpTo = 2;
    ASSERT_TRUE(editor.PrintText(0, 12));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray second = kept.readAll();
    EXPECT_EQ(second.count("/Type /Page\n") + second.count("/Type /Page\r") + second.count("/Type /Page "), 1)
        << "the one page chosen";
}

TEST_F(CodeMaxTest, FilesComeBackByteForByte)
{
    const struct {
        // The encoding and line end are what loading must detect; the bytes must come back
        // whatever was detected. One invalid byte among valid UTF-8 characters still counts as
        // UTF-8, while text whose only high bytes are invalid counts as Windows-1252. Byte 0x81
        // has no character there and must survive too. Arrays holding zero bytes give their
        // length, as a plain literal would end at the first one.
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
        const char* lineEnd;
    } rows[] = {
        {"UTF-8 with CR LF", "caf\xC3\xA9\r\nline\r\n", TextEncoding::Utf8, "\r\n"},
        {"UTF-8 with LF", "a\nb\n", TextEncoding::Utf8, "\n"},
        {"CR only", "a\rb", TextEncoding::Utf8, "\r"},
        {"UTF-8 BOM", "\xEF\xBB\xBFx\r\n", TextEncoding::Utf8Bom, "\r\n"},
        {"Windows-1252", "caf\xE9 \x80\x81\r\n", TextEncoding::Windows1252, "\r\n"},
        {"UTF-16 LE BOM", QByteArray("\xFF\xFEh\0i\0\r\0\n\0", 10), TextEncoding::Utf16Le, "\r\n"},
        {"UTF-16 BE BOM", QByteArray("\xFE\xFF\0h\0\n", 6), TextEncoding::Utf16Be, "\n"},
        {"BOM before bytes that are not UTF-8", "\xEF\xBB\xBF\xFF", TextEncoding::Windows1252, "\r\n"},
        // The text's own leading U+FEFF after the mark is content, not a second mark.
        {"UTF-8 BOM, then U+FEFF", "\xEF\xBB\xBF\xEF\xBB\xBF" "mixed\r\nend\nshere\r", TextEncoding::Utf8Bom, "\r\n"},
        {"UTF-16 LE BOM, then U+FEFF", QByteArray("\xFF\xFE\xFF\xFEh\0", 6), TextEncoding::Utf16Le, "\r\n"},
        {"UTF-8 but for a stray byte", "caf\xC3\xA9\r\nbad \xFF\r\n\xE2\x82\xAC\r\n", TextEncoding::Utf8, "\r\n"},
        {"mixed line ends", "a\r\nb\nc\rd", TextEncoding::Utf8, "\r\n"},
        {"empty", "", TextEncoding::Utf8, "\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString in = dir.filePath("in.txt");
        const QString out = dir.filePath("out.txt");
        writeFile(in, row.bytes);
        QString error;
        ASSERT_TRUE(editor.LoadFromFile(in, &error)) << error.toStdString();
        EXPECT_EQ(editor.FileFormat().encoding, row.encoding);
        // An empty file, or one without a line end, reports CR LF as the end to use for new lines.
        EXPECT_EQ(editor.FileFormat().lineEnd, row.lineEnd);
        // Saved under another name than it was loaded from, so the bytes compared can only come
        // from the editor and not from a file left as it was.
        ASSERT_TRUE(editor.SaveToFile(FileWriter::UsersName(out), &error)) << error.toStdString();
        EXPECT_EQ(readFile(out), row.bytes);
    }
}

TEST_F(CodeMaxTest, AStrayByteIsMarkedAndItsLineKeepsItsBytesUntilEdited)
{
    const QString path = dir.filePath("stray.txt");
    writeFile(path, "caf\xC3\xA9\r\nbad \xFF\r\n\xE2\x82\xAC\r\n");
    ASSERT_TRUE(editor.LoadFromFile(path));
    // The invalid byte is shown as U+FFFD, and the lines are held with plain LF although the file
    // has CR LF. The save below has to bring back both the 0xFF and the file's own line ends.
    EXPECT_EQ(editor.Text(), QString::fromUtf16(u"caf\u00E9\nbad \uFFFD\n\u20AC\n"));
    show();
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0);
    QTest::keyClicks(&editor, "x");
    ASSERT_TRUE(editor.SaveToFile(FileWriter::UsersName(path)));
    // Only the first line was typed in. The second was left alone, so its original 0xFF is written
    // and not the UTF-8 bytes of the replacement character.
    EXPECT_EQ(readFile(path), "xcaf\xC3\xA9\r\nbad \xFF\r\n\xE2\x82\xAC\r\n");
}

// A copy of the text written elsewhere (a backup, a file handed to a notepad) is no
// save: the typing stays unsaved, so the window still asks before it goes, and the
// file's own save afterwards writes the file as ever.
TEST_F(CodeMaxTest, ACopyWrittenElsewhereLeavesTheTypingUnsaved)
{
    const QString path = dir.filePath("page.html");
    const QString copy = dir.filePath("copy.html");
    writeFile(path, "<p>one</p>\r\n<p>caf\xE9</p>\r\n");
    ASSERT_TRUE(editor.LoadFromFile(path));
    show();
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0);
    QTest::keyClicks(&editor, "x");
    ASSERT_TRUE(editor.isModified());
    ASSERT_TRUE(editor.SaveCopyToFile(FileWriter::OwnName(copy)));
    // The copy has the typed "x" as well as the file's encoding and line ends: é is still the
    // single byte 0xE9.
    EXPECT_EQ(readFile(copy), "x<p>one</p>\r\n<p>caf\xE9</p>\r\n");
    EXPECT_TRUE(editor.isModified());
    EXPECT_EQ(readFile(path), "<p>one</p>\r\n<p>caf\xE9</p>\r\n");
    ASSERT_TRUE(editor.SaveToFile(FileWriter::UsersName(path)));
    EXPECT_FALSE(editor.isModified());
    EXPECT_EQ(readFile(path), "x<p>one</p>\r\n<p>caf\xE9</p>\r\n");
}

// A UTF-8 file goes into the control as it is, each line with its own end. Of two
// braces of different ends, the one deleted is the one gone; a line cut and pasted
// below its neighbour keeps its end; Enter after a lone CR line gives a file that
// reads back as the lines the control holds. Saved after each step.
TEST_F(CodeMaxTest, LinesAlikeMovedOrAfterALoneCrSaveExactlyTheEdits)
{
    const QString path = dir.filePath("ends.txt");
    writeFile(path, "}\n}\r\ncaf\xC3\xA9 1\nmove me\r\nPrudhommeaux\n\xC3\xA9t\xC3\xA9\nq = \"\r\" && b\n");
    ASSERT_TRUE(editor.LoadFromFile(path));
    show();
    // Finds where a line starts by asking Scintilla, since the lines hold é and ends of one or two
    // bytes, so fixed offsets would be easy to get wrong.
    const auto lineStart = [&](int line) {
        caretTo(long(editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line)));
    };
    // The first brace deleted.
    lineStart(0);
    // Shift+Down from the start of a line selects the line together with its end. Deleting it must
    // leave the second brace with its CR LF; an editor that matched lines by their text could keep
    // the wrong end.
    QTest::keyClick(&editor, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_Delete);
    ASSERT_TRUE(editor.SaveToFile(FileWriter::UsersName(path)));
    EXPECT_EQ(readFile(path), "}\r\ncaf\xC3\xA9 1\nmove me\r\nPrudhommeaux\n\xC3\xA9t\xC3\xA9\nq = \"\r\" && b\n");
    // "move me" cut, Down, paste.
    lineStart(2);
    QTest::keyClick(&editor, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_X, Qt::ControlModifier);
    // After the cut the caret stands at the start of the next line, so one Down followed by the
    // paste puts the line below its old neighbour.
    QTest::keyClick(&editor, Qt::Key_Down);
    QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(editor.SaveToFile(FileWriter::UsersName(path)));
    EXPECT_EQ(readFile(path), "}\r\ncaf\xC3\xA9 1\nPrudhommeaux\nmove me\r\n\xC3\xA9t\xC3\xA9\nq = \"\r\" && b\n");
    // End, Enter on the line ended by a lone CR: the new line's LF would join the CR.
    lineStart(5);
    QTest::keyClick(&editor, Qt::Key_End);
    QTest::keyClick(&editor, Qt::Key_Return);
    ASSERT_TRUE(editor.SaveToFile(FileWriter::UsersName(path)));
    const QByteArray saved = readFile(path);
    // The CR stays with the line that had it, and the new empty line is ended by CR LF. A CR
    // followed directly by a lone LF would read back as a single line end, and the empty line
    // would be lost.
    EXPECT_EQ(saved, "}\r\ncaf\xC3\xA9 1\nPrudhommeaux\nmove me\r\n\xC3\xA9t\xC3\xA9\nq = \"\r\r\n\" && b\n");
    QString held = editor.Text();
    // CR LF must be replaced before the lone CR; the other way round each pair would turn into two
    // line ends.
    held.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    EXPECT_EQ(platform::TextFileRecord::fromBytes(saved).text(), held);
}

TEST_F(CodeMaxTest, EnterTypesTheFilesLineEnd)
{
    show();
    QTest::keyClick(&editor, Qt::Key_Return);
    // With no file loaded, Enter types CR LF; after loading a file with LF, it types that file's
    // end.
    EXPECT_EQ(editor.Text(), "\r\n") << "new text";
    const QString path = dir.filePath("lf.txt");
    writeFile(path, "a\nb");
    ASSERT_TRUE(editor.LoadFromFile(path));
    editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.Text(), "a\nb\n");
}

TEST_F(CodeMaxTest, TextFromNoFileIsWrittenUtf8WithoutBom)
{
    editor.SetText(QString::fromUtf8("\xE2\x82\xAC x\ny"));
    const QString path = dir.filePath("new.txt");
    ASSERT_TRUE(editor.SaveToFile(FileWriter::UsersName(path)));
    // The text keeps the LF it was given: the default end is for lines typed anew and does not
    // convert what is already there.
    EXPECT_EQ(readFile(path), "\xE2\x82\xAC x\ny");
}

TEST_F(CodeMaxTest, RefusedFilesLeaveTheTextAndSay)
{
    editor.SetText("keep me");
    const QString nul = dir.filePath("nul.txt");
    writeFile(nul, QByteArray("abc\0def", 7));
    const QString big = dir.filePath("big.txt");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is exactly as large as the limit and is still refused, so the limit itself is
        // already too much.
        ASSERT_TRUE(f.resize(CodeMax::kMaxFileBytes)); // sparse: nothing is written
    }
    const QString utf16Nul = dir.filePath("utf16nul.txt");
    // After the mark come "a" and a whole character U+0000. The zero byte inside "a" is normal in
    // UTF-16; only the second character makes this a text with a NUL.
    writeFile(utf16Nul, QByteArray("\xFF\xFE" "a\0\0\0", 6));
    for (const QString& path : {nul, big, utf16Nul, dir.filePath("missing.txt")}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(editor.LoadFromFile(path, &error));
        EXPECT_FALSE(error.isEmpty());
        // A refused load must fail before it changes the control, or the user would lose the text
        // that was in it.
        EXPECT_EQ(editor.Text(), "keep me");
    }
    // UTF-16 cut short by a byte, or holding half of a character pair, is said to be
    // broken UTF-16, not a file holding NULs; the editor could not give it back whole.
    for (const QByteArray& broken : {QByteArray("\xFF\xFE" "a\0b", 5), QByteArray("\xFF\xFEhi!"),
                                     QByteArray("\xFF\xFE\x41\xD8")}) {
        // The first two are five bytes long, so the last character is half there; the third ends
        // in 0xD841, the first half of a surrogate pair with no second half.
        SCOPED_TRACE(broken.toHex().toStdString());
        const QString odd = dir.filePath("odd16.txt");
        writeFile(odd, broken);
        QString error;
        EXPECT_FALSE(editor.LoadFromFile(odd, &error));
        EXPECT_TRUE(error.contains("broken UTF-16")) << error.toStdString();
        EXPECT_FALSE(error.contains("NUL")) << error.toStdString();
        EXPECT_EQ(editor.Text(), "keep me");
    }
}

TEST_F(CodeMaxTest, ACharacterTheFileEncodingCannotHoldRefusesTheSave)
{
    const QString path = dir.filePath("ansi.txt");
    writeFile(path, "caf\xE9");
    ASSERT_TRUE(editor.LoadFromFile(path));
    editor.SetText(QString::fromUtf8("\xE2\x98\x83")); // a snowman
    QString error;
    // The text was replaced, but the control still remembers that the file is Windows-1252, which
    // has no snowman. The save is refused rather than writing a question mark in its place.
    EXPECT_FALSE(editor.SaveToFile(FileWriter::UsersName(path), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path), "caf\xE9") << "the file is untouched";
    // Changing the format is the way out: the same text then saves as three bytes of UTF-8.
    editor.SetFileFormat({TextEncoding::Utf8, QStringLiteral("\r\n")});
    EXPECT_TRUE(editor.SaveToFile(FileWriter::UsersName(path)));
    EXPECT_EQ(readFile(path), "\xE2\x98\x83");
}

TEST_F(CodeMaxTest, MacroRecordedSavedReloadedAndPlayedInAnotherControl)
{
    show();
    // The same command starts and stops a recording, so what is typed between the two calls
    // becomes the macro.
    editor.RunCommand(C::RecordMacro);
    EXPECT_TRUE(editor.IsRecordingMacro());
    QTest::keyClicks(&editor, "ab");
    QTest::keyClick(&editor, Qt::Key_Left);
    QTest::keyClicks(&editor, "X");
    editor.RunCommand(C::RecordMacro);
    EXPECT_FALSE(editor.IsRecordingMacro());
    EXPECT_EQ(editor.Text(), "aXb");

    const QByteArray saved = EditorGlobals().GetMacroData(0);
    ASSERT_FALSE(saved.isEmpty()) << "the first recording takes slot 0";
    // The stored bytes are decoded to show that each step is a message allowed in a macro, which
    // is what reading them from a file relies on.
    const auto steps = MacroData::read(saved);
    ASSERT_TRUE(steps);
    for (const MacroStep& step : *steps)
        EXPECT_TRUE(MacroData::isRecordable(step.message));

    // What a window reads back from its file: the bytes and one zero byte.
    EditorGlobals::Reset();
    // The extra zero byte at the end is accepted and dropped, so a macro does not grow by a byte
    // each time it is saved and loaded.
    ASSERT_TRUE(EditorGlobals().SetMacroData(0, saved + QByteArray(1, '\0')));
    EXPECT_EQ(EditorGlobals().GetMacroData(0), saved) << "saving again writes the same bytes";

    CodeMax other;
    other.SetText("12");
    other.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 2L);
    EXPECT_TRUE(other.RunCommand(C::PlayMacro0));
    // The macro replays actions, not a finished text: "ab" is typed after "12", the caret goes one
    // to the left and "X" goes in between. The macro comes from the shared globals, so a control
    // that did not record it can play it.
    EXPECT_EQ(other.Text(), "12aXb");
    other.Undo();
    EXPECT_EQ(other.Text(), "12") << "one play, one undo step";
    EXPECT_FALSE(other.RunCommand(C::PlayMacro0 + 1)) << "empty slot";

    // A second recording goes to the lowest empty slot.
    editor.RunCommand(C::RecordMacro);
    QTest::keyClicks(&editor, "z");
    editor.RunCommand(C::RecordMacro);
    // Slot 0 is taken by the macro put back above, so the new recording goes to slot 1 and leaves
    // the first unchanged.
    EXPECT_FALSE(EditorGlobals().GetMacroData(1).isEmpty());
    EXPECT_EQ(EditorGlobals().GetMacroData(0), saved);
}

TEST_F(CodeMaxTest, GeometryInTwips)
{
    editor.move(20, 0);
    editor.resize(200, 100);
    // A twip is 1/1440 of an inch, so the expected values depend on the screen. At 96 dots per
    // inch a pixel is 15 twips: 200 pixels give 3000, and a height of 1440 twips gives 96 pixels.
    const double dpi = logicalDpi(&editor);
    EXPECT_EQ(editor.Left(), pixelsToTwips(20, dpi));
    EXPECT_EQ(editor.Width(), pixelsToTwips(200, dpi));
    editor.SetHeight(1440);
    EXPECT_EQ(editor.height(), twipsToPixels(1440, dpi));
}

TEST(CodeMaxFiles, APipeADeviceOrAFolderIsRefusedAtOnce)
{
    QTemporaryDir dir;
    // Opening a pipe for reading normally waits until somebody writes to it. Nobody does here, so
    // an editor that opened the path before checking what it is would hang.
    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(pipe.made());
    for (const QString& path : testenv::notRegularFiles(dir.path(), QStringLiteral("page.html"), pipe)) {
        SCOPED_TRACE(path.toStdString());
        CodeMax editor;
        editor.SetText(QStringLiteral("kept"));
        QString error;
        // Starts as true so that the check below can't pass when the load was never carried out.
        bool loaded = true;
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] { loaded = editor.LoadFromFile(path, &error); }));
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
        EXPECT_EQ(editor.Text(), QStringLiteral("kept"));
    }
}

// Real files of installed packages with CR LF, lone CR and mixed ends, through the
// control's keys: a line cut and pasted below its neighbour, Enter at the end of each
// line ended by a lone CR, saved, opened again, a line deleted, saved again. Each file
// written opens again as the lines the control held; the second save, of a file the
// control holds as it is, writes exactly what the control holds.
TEST_F(CodeMaxTest, PackagedFilesOfMixedEndsSaveAsTheControlHoldsThemOverTwoSaves)
{
    const QStringList sources = {
        QStringLiteral("/usr/share/vim/vim90/macros/life/life.vim"),
        QStringLiteral("/usr/share/vim/vim90/macros/hanoi/hanoi.vim"),
        QStringLiteral("/usr/share/vim/vim90/macros/maze/maze_mac"),
        QStringLiteral("/usr/share/clang/scan-build-14/bin/scan-build.bat"),
    };
    // Counts the files found, since which of them are installed differs between machines and a
    // missing one is simply passed over.
    int tried = 0;
    show();
    const auto lineStart = [&](long line) {
        caretTo(long(editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line)));
    };
    const auto held = [&] { return editor.Text().toUtf8(); };
    // Where two byte strings first differ, with the bytes around it ("" when equal).
    const auto difference = [](const QByteArray& a, const QByteArray& b) -> std::string {
        if (a == b)
            return {};
        qsizetype at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        const qsizetype from = std::max<qsizetype>(0, at - 12);
        return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size())
               + ": " + a.mid(from, 28).toHex(' ').toStdString() + " | " + b.mid(from, 28).toHex(' ').toStdString();
    };
    for (const QString& source : sources) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        ++tried;
        SCOPED_TRACE(source.toStdString());
        const QString path = dir.filePath(QFileInfo(source).fileName());
        // The work is done on a copy in the temporary folder, so the installed file is only read.
        writeFile(path, in.readAll());
        ASSERT_TRUE(editor.LoadFromFile(path));
        // Line 3 cut (with its end) and pasted below its neighbour.
        lineStart(3);
        QTest::keyClick(&editor, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&editor, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Down);
        QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
        // End, Enter on every line ended by a lone CR.
        for (long line = 0; line < long(editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)); ++line) {
            const long end = long(editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
            // The character at a line's end position is the first of its line end: a CR with no LF
            // behind it is a lone CR. Lines ended by LF or CR LF, and a last line without an end,
            // are passed over.
            if (editor.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, end) != '\r'
                || editor.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, end + 1) == '\n')
                continue;
            caretTo(end);
            QTest::keyClick(&editor, Qt::Key_Return);
            // The Enter went in before the CR, so the new empty line now ends with it. Without
            // this extra step the next round would find the same CR again and the loop would never
            // finish.
            ++line;
        }
        // The control keeps the lone CR with the empty line it typed, the file with the
        // line that had it (the empty line takes another end, so that the two never join):
        // the same lines.
        const auto lines = [](QString text) {
            return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        };
        // The line ends are made alike for this first comparison only, as the control and the file
        // may hold different ends here. After the reload the two are compared byte for byte.
        const QString first = lines(editor.Text());
        ASSERT_TRUE(editor.SaveToFile(FileWriter::UsersName(path)));
        EXPECT_EQ(platform::TextFileRecord::fromBytes(readFile(path)).text(), first);
        ASSERT_TRUE(editor.LoadFromFile(path));
        EXPECT_EQ(lines(editor.Text()), first);
        EXPECT_EQ(difference(held(), readFile(path)), "");
        // Line 5 deleted.
        lineStart(5);
        QTest::keyClick(&editor, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&editor, Qt::Key_Delete);
        // Taken before the save, so that it is the control's own text that the file and the later
        // reload are measured against.
        const QByteArray second = held();
        ASSERT_TRUE(editor.SaveToFile(FileWriter::UsersName(path)));
        EXPECT_EQ(difference(readFile(path), second), "");
        ASSERT_TRUE(editor.LoadFromFile(path));
        EXPECT_EQ(difference(held(), second), "");
    }
    // When no file was there nothing has been checked, so the test reports itself as skipped
    // instead of passed.
    if (tried == 0)
        GTEST_SKIP() << "none of the packaged files is installed";
}

namespace {

// Typing on after a save, at the same place, is an undo step of its own: Ctrl+Z takes back
// what came after the write, not what the file already holds. Each way the text is written
// (its own file, and a text of no file) closes the step.
TEST_F(CodeMaxTest, UndoAfterAWriteTakesBackOnlyWhatWasTypedSince)
{
    const QString path = dir.filePath(QStringLiteral("typed.txt"));
    writeFile(path, "start\r\n");
    for (const bool ownFile : {true, false}) {
        SCOPED_TRACE(ownFile ? "its own file" : "a text of no file");
        if (ownFile) {
            ASSERT_TRUE(editor.LoadFromFile(path));
        } else {
            // The second round drops the file loaded in the first, so the write takes the path for
            // a text that came from no file.
            editor.SetNoFile();
            editor.SetText(QStringLiteral("start\r\n"));
        }
        editor.ResetEditState();
        // Position 5 is behind "start" and before its line end, so the typed letters join the
        // first line.
        caretTo(5);
        QTest::keyClicks(&editor, QStringLiteral("ab"));
        ASSERT_TRUE(editor.WriteTextFile(FileWriter::UsersName(path), editor.Text()));
        // Scintilla joins letters typed one after another at adjoining places into one undo step.
        // The "cd" follows directly on "ab", so without a break made by the write, Ctrl+Z would
        // take back all four letters.
        QTest::keyClicks(&editor, QStringLiteral("cd"));
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor.Text(), QStringLiteral("startab\r\n"));
        EXPECT_EQ(readFile(path), QByteArray("startab\r\n"));
    }
}

} // namespace
