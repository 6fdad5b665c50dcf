#include "htmlcolouring/htmlcolouring.h"


#include <gtest/gtest.h>

namespace {

namespace HC = HtmlColouring;

TEST(HtmlColouring, ReplaceTextUsesDollarGroupsAndLiteralBackslashes)
{
    struct Row {
        const char* pattern;
        const char* replacement;
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"(a)(b)", "[$2$1]", "xabyAB", "x[ba]y[BA]"}, // groups, no regard to case
        {R"(([{}\\]))", R"(\$1)", R"({a}\)", R"(\{a\}\\)"},
        {"(\\r)", R"(\par \r)", "a\r\nb", "a\\par \\r\nb"},
        {"b", "$$", "abc", "a$c"},
        {"b", "<$&>", "abc", "a<b>c"},
        {"b", "$`|$'", "abc", "aa|cc"},
        {"(b)", "$10", "abc", "ab0c"}, // no group 10: group 1, then "0"
        {"(b)", "$2", "abc", "a$2c"},  // a group the pattern lacks stays as written
        {"(b)", "\\1", "abc", "a\\1c"}, // a backslash is no group reference
        {"(", "x", "abc", "abc"},       // a pattern that does not compile
        {"x*", "-", "ab", "-a-b-"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pattern);
        EXPECT_EQ(HC::ReplaceText(QString::fromUtf8(r.pattern), QString::fromUtf8(r.replacement),
                                  QString::fromUtf8(r.text)),
                  QString::fromUtf8(r.expected));
    }
}

TEST(HtmlColouring, ColourTableListsTheFiveTableColours)
{
    EXPECT_EQ(HC::colourTable(), QStringLiteral("{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue192;"
                                                "\\red128\\green0\\blue128;\\red0\\green128\\blue0;"
                                                "\\red192\\green64\\blue0;}"));
}

TEST(HtmlColouring, MarkupEscapesAndColoursTagsAndAttributes)
{
    struct Row {
        const char* plain;
        const char* expected;
    };
    const Row rows[] = {
        {"a { b } c", R"(a \{ b \} c)"},
        {R"(a\b)", R"(a\\b)"},
        {"x\r\ny", "x\\par \\r\ny"},
        {"<p class='x'>hi</p>",
         R"(\plain\f2\fs17\cf1 <p\plain\f2\fs17\cf2  class=\plain\f2\fs17\cf3 'x'\plain\f2\fs17\cf1 >)"
         R"(\plain\f2\fs17\cf0 hi\plain\f2\fs17\cf1 </p>\plain\f2\fs17\cf0 )"},
        {R"(<a b="1" c=2 d=x>)",
         R"(\plain\f2\fs17\cf1 <a\plain\f2\fs17\cf2  b=\plain\f2\fs17\cf3 "1"\plain\f2\fs17\cf1 )"
         R"(\plain\f2\fs17\cf2  c=\plain\f2\fs17\cf3 2\plain\f2\fs17\cf1  d=x>\plain\f2\fs17\cf0 )"},
        // Text right after a tag: the blank that ends "\cf0" is not written back as
        // text, so the text gains no blank.
        {"<p>1 = 2</p>",
         R"(\plain\f2\fs17\cf1 <p>\plain\f2\fs17\cf0 \plain\f2\fs17\cf2 1 = \plain\f2\fs17\cf3 2)"
         R"(\plain\f2\fs17\cf1 \plain\f2\fs17\cf1 </p>\plain\f2\fs17\cf0 )"},
        // A typed backslash starts no control word: the blank after it is text.
        {R"(\cf0 x=1)", R"(\\cf0\plain\f2\fs17\cf2  x=\plain\f2\fs17\cf3 1\plain\f2\fs17\cf1 )"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.plain);
        EXPECT_EQ(HC::markup(QString::fromUtf8(r.plain)), QString::fromUtf8(r.expected));
    }
}

TEST(HtmlColouring, MarkupReadsALongRunOfWordsAndBlanksOnce)
{
    // A listing of numbers in a page: every blank starts a would-be attribute name
    // that runs to the end of the listing, where no "=" follows. Read again from each
    // blank this never ends; its time beside a harmless text is in complexity_bench.
    const QString listing = QStringLiteral("12 ").repeated(100000);
    EXPECT_EQ(HC::markup(listing + QStringLiteral(", x=1")),
              listing + QStringLiteral(R"(,\plain\f2\fs17\cf2  x=\plain\f2\fs17\cf3 1\plain\f2\fs17\cf1 )"));
}

TEST(HtmlColouring, RichTextIsOneDocumentAroundTheMarkup)
{
    EXPECT_EQ(HC::richText(QStringLiteral("{x}")),
              QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}"
                             "{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fswiss MS Sans Serif;}}\r\n")
                  + HC::colourTable()
                  + QStringLiteral("\r\n\\deflang1033\\pard\\plain\\f0\\fs20 \\{x\\}\\plain\\f2\\fs17\\cf0 "
                                   "\\par \\plain\\f2\\fs20\\cf0\r\n\\par }"));
}

TEST(HtmlColouring, ColourRunsBetweenTagsThenCommentsThenBraces)
{
    using Runs = std::vector<HC::ColourRun>;
    struct Row {
        const char* text;
        int searched;
        Runs expected;
    };
    const Row rows[] = {
        {"a { b } c", 9, {{2, 5, HC::kBrace}}},
        {"{a}{b}", 6, {{0, 3, HC::kBrace}, {3, 3, HC::kBrace}}},
        {"<p>1 = 2</p>", 12, {{3, 5, HC::kPlain}}},
        {"<p>1 = 2</p>", 6, {}}, // the text between the tags lies beyond the searched part
        {"<p>no equals</p>", 16, {}},
        {R"(<!-- <a href="x"> -->)", 21, {{0, 21, HC::kComment}}},
        {"<!-- {x} -->", 12, {{0, 12, HC::kComment}, {5, 3, HC::kBrace}}},
        {"<!-- a --> b -->", 16, {{0, 10, HC::kComment}}},
        {"", 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(HC::colourRuns(QString::fromUtf8(r.text), r.searched), r.expected);
    }
}

TEST(HtmlColouring, CaretInside)
{
    struct Row {
        const char* before;
        const char16_t* open;
        const char16_t* close;
        bool expected;
    };
    const Row rows[] = {
        {"", u"<", u">", false},
        {"x", u"<", u">", false},
        {"<a", u"<", u">", true},
        {"<a>", u"<", u">", false},
        {"<a>x", u">", u"<", true},
        {"<A", u"<a", u">", true}, // marks are compared without regard to case
        {"<!-- x", u"<!--", u"-->", true},
        {"<!-- x -->", u"<!--", u"-->", false},
        {"{ x } {", u"{", u"}", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before);
        EXPECT_EQ(HC::CaretInside(QString::fromUtf8(r.before), r.open, r.close), r.expected);
    }
}

TEST(HtmlColouring, CaretInAttributeValue)
{
    struct Row {
        const char* before;
        bool expected;
    };
    const Row rows[] = {
        {"", false},
        {R"(<a href=")", true},
        {R"(<a href="x y)", true},
        {R"(<a href="x")", false},
        {R"(<a href="x" title="y)", true},
        {"<a href=", false},
        {R"(<a "x)", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before);
        EXPECT_EQ(HC::CaretInAttributeValue(QString::fromUtf8(r.before)), r.expected);
    }
}

// The outcome of a typed character: the colour it is typed in, whether it opens
// a comment, whether the window types it itself, and the colour after it.
HC::TypedCharacter T(std::optional<std::int32_t> colour = std::nullopt, bool commentOpener = false,
                     bool insertedByHandler = false, std::optional<std::int32_t> colourAfter = std::nullopt)
{
    HC::TypedCharacter result;
    result.colour = colour;
    result.commentOpener = commentOpener;
    result.insertedByHandler = insertedByHandler;
    result.colourAfter = colourAfter;
    return result;
}

TEST(HtmlColouring, TypedCharacterColours)
{
    struct Row {
        const char* before;
        char typed;
        HC::TypedCharacter expected;
    };
    const Row rows[] = {
        {"", 'a', T()},
        {"<p>", 'a', T(HC::kPlain)},
        {"<p>x", '=', T(HC::kPlain)}, // outside a tag "=" is ordinary text
        {"x {", 'a', T(HC::kBrace)},
        {"x", '<', T(HC::kTag)},
        {"<p>", '{', T(HC::kBrace)},
        {"<a", 'b', T()},
        {"<a", ' ', T(HC::kAttributeName)},
        {R"(<a b="x)", ' ', T(HC::kAttributeValue)},
        {R"(<a b="x")", ' ', T(HC::kAttributeName)},
        {"<a b", '=', T(std::nullopt, false, true, HC::kAttributeValue)},
        {R"(<a b="x")", '>', T(HC::kTag, false, true, HC::kPlain)},
        {"<!", '-', T()},
        {"<!-", '-', T(HC::kComment, true)},
        {"<!-- x --", '>', T()}, // inside a comment nothing changes
        {"<!-- a=", ' ', T()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.before) + " + " + r.typed);
        EXPECT_EQ(HC::typedCharacter(QString::fromUtf8(r.before), QLatin1Char(r.typed)), r.expected);
    }
}

} // namespace
