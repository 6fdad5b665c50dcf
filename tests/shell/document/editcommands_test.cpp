#include "shell/document/editcommands.h"
#include "shell/document/ruler.h"

#include <gtest/gtest.h>

namespace {

namespace E = shell::EditCommands;
using C = shell::RulerGeometry::Control;

TEST(EditCommands, CaseConversions)
{
    struct Row {
        const char* text;
        const char* lower;
        const char* upper;
        const char* sentence;
    };
    const Row rows[] = {
        {"the QUICK brown fox", "the quick brown fox", "THE QUICK BROWN FOX", "The Quick Brown Fox"},
        {"", "", "", ""},
        // Only blanks and control characters separate words; punctuation does not.
        {"one,TWO\tthree\r\nfOUR", "one,two\tthree\r\nfour", "ONE,TWO\tTHREE\r\nFOUR", "One,two\tThree\r\nFour"},
        {"  x", "  x", "  X", "  X"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const QString text = QString::fromLatin1(r.text);
        EXPECT_EQ(E::lowerCase(text), QString::fromLatin1(r.lower));
        EXPECT_EQ(E::upperCase(text), QString::fromLatin1(r.upper));
        EXPECT_EQ(E::sentenceCase(text), QString::fromLatin1(r.sentence));
    }
    // Character by character: the result is as long as the text.
    EXPECT_EQ(E::upperCase(QStringLiteral("stra\u00DFe")).size(), 6);
    // A rich-text document's paragraph separator ends a word too.
    EXPECT_EQ(E::sentenceCase(QStringLiteral("a\u2029b")), QStringLiteral("A\u2029B"));
}

TEST(EditCommands, FindRules)
{
    const QString text = QStringLiteral("Cat cat concat cat_x");
    struct Row {
        const char* what;
        int start;
        int options;
        int expected;
    };
    const Row rows[] = {
        {"cat", 0, 0, 0},   {"cat", 0, 4, 4},   {"cat", 5, 0, 11}, {"cat", 5, 2, -1},
        {"cat", 1, 6, 4},   {"CAT", 0, 4, -1},  {"", 0, 0, -1},    {"x", 0, 2, -1},
        {"cat", 99, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.what << " from " << r.start << " options " << r.options);
        EXPECT_EQ(E::find(text, QString::fromLatin1(r.what), r.start, r.options), r.expected);
    }
    EXPECT_EQ(E::findOptions(false, false), 0);
    EXPECT_EQ(E::findOptions(true, false), 2);
    EXPECT_EQ(E::findOptions(false, true), 4);
    EXPECT_EQ(E::findOptions(true, true), 6);
}

TEST(EditCommands, ReplaceAllReplacesEachOriginalMatchOnce)
{
    struct Row {
        const char* name;
        const char* text;
        const char* what;
        const char* replacement;
        int options;
        std::vector<int> expected;
    };
    const Row rows[] = {
        {"longer replacement holding the text", "banana", "a", "aa", 0, {1, 3, 5}},
        {"empty replacement skips nothing", "aaa", "a", "", 0, {0, 1, 2}},
        {"shorter replacement", "abab", "ab", "a", 0, {0, 2}},
        {"match case", "Aa", "a", "b", 4, {1}},
        {"no match", "xyz", "a", "b", 0, {}},
        {"empty text to find", "abc", "", "b", 0, {}},
        {"whole word", "cat concat cat", "cat", "dog", 2, {0, 11}},
        // After "a-" became "a-b" the next "a-" follows a letter, so it is no
        // longer a whole word for the search that goes on.
        {"whole word after a replacement", "a-a-", "a-", "a-b", 2, {0}},
        // And a replacement ending in a blank frees the word that follows.
        {"whole word freed by a replacement", "xaa", "xa", "x ", 2, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(E::replaceAllMatches(QString::fromLatin1(r.text), QString::fromLatin1(r.what),
                                       QString::fromLatin1(r.replacement), r.options),
                  r.expected);
    }
    EXPECT_EQ(E::replaceAllSummary(3), QStringLiteral("The specified region has been searched.3 replacements have been made."));
    EXPECT_EQ(E::replaceAllSummary(40000),
              QStringLiteral("The specified region has been searched.40000 replacements have been made."));
}

// ---- Ruler geometry ----

TEST(RulerGeometry, SizerStopsAtItsLeftmostPlaceAndPushesTheRightMarker)
{
    shell::RulerGeometry ruler(10400);
    EXPECT_EQ(ruler.left(C::Size), 10400);
    EXPECT_EQ(ruler.left(C::Rindent), 9120);

    // Grab at 100 and pull 10000 twips to the left: the sizer stops at 500.
    ruler.mouseDown(C::Size, 100);
    ASSERT_TRUE(ruler.mouseMove(C::Size, Qt::LeftButton, -9900));
    EXPECT_EQ(ruler.left(C::Size), 500);
    EXPECT_EQ(ruler.textWidth(), shell::RulerGeometry::kMinTextWidth) << "never narrower than usable";
    EXPECT_EQ(ruler.left(C::Rindent), 380) << "the right marker is pushed along";
    // Resting on the grabbed point: the width is the sizer's place less 120.
    ruler.mouseMove(C::Size, Qt::LeftButton, 100);
    EXPECT_EQ(ruler.textWidth(), 380);

    // Back to the right: the marker stays where it was pushed.
    ruler.mouseDown(C::Size, 100);
    ruler.mouseMove(C::Size, Qt::LeftButton, 3100);
    EXPECT_EQ(ruler.left(C::Size), 3500);
    EXPECT_EQ(ruler.textWidth(), 500 + 3000 + 3000 - 120) << "during a move the width leads the sizer";
    ruler.mouseMove(C::Size, Qt::LeftButton, 100);
    EXPECT_EQ(ruler.textWidth(), 3380);
    EXPECT_EQ(ruler.left(C::Rindent), 380);
}

TEST(RulerGeometry, MarkerDragsAndDrops)
{
    shell::RulerGeometry ruler(10400);
    ruler.place(600, -300, 0);
    EXPECT_EQ(ruler.left(C::Hindent), 705);
    EXPECT_EQ(ruler.left(C::Lindent), 405);
    EXPECT_EQ(ruler.left(C::Lindent2), 405);
    EXPECT_EQ(ruler.left(C::Rindent), 10280) << "right indent 0 at text width 10400";

    // The left marker: each of the three stops at 125 on its own.
    ruler.mouseDown(C::Lindent2, 60);
    ruler.mouseMove(C::Lindent2, Qt::LeftButton, -5000);
    EXPECT_EQ(ruler.left(C::Lindent2), 125);
    EXPECT_EQ(ruler.left(C::Hindent), 125);
    EXPECT_EQ(ruler.drop(C::Lindent2), (shell::RulerGeometry::Indents{20, std::nullopt, std::nullopt}));

    // The first-line marker left of 105: a negative indent, and the hanging
    // indent grows by the same amount.
    ruler.place(600, 0, 0);
    ruler.mouseDown(C::Hindent, 60);
    ruler.mouseMove(C::Hindent, Qt::LeftButton, 60 - 800);
    EXPECT_EQ(ruler.drop(C::Hindent), (shell::RulerGeometry::Indents{-200, 800, std::nullopt}));

    // The right marker is held at the text width.
    ruler.mouseDown(C::Rindent, 0);
    ruler.mouseMove(C::Rindent, Qt::LeftButton, 5000);
    EXPECT_EQ(ruler.left(C::Rindent), 10400);
    EXPECT_EQ(ruler.drop(C::Rindent), (shell::RulerGeometry::Indents{std::nullopt, std::nullopt, -120}));

    // Other buttons record the grab but move nothing.
    ruler.mouseDown(C::Hindent, 33);
    EXPECT_EQ(ruler.grab(C::Hindent), 33);
    EXPECT_FALSE(ruler.mouseMove(C::Hindent, Qt::RightButton, 500));
    EXPECT_FALSE(ruler.mouseMove(C::Hindent, Qt::LeftButton | Qt::RightButton, 500));
    EXPECT_EQ(ruler.left(C::Hindent), -95);

    // Grab points round halves to even.
    ruler.mouseDown(C::Lindent, 2.5);
    EXPECT_EQ(ruler.grab(C::Lindent), 2);
    ruler.mouseDown(C::Lindent, 3.5);
    EXPECT_EQ(ruler.grab(C::Lindent), 4);

    // Mixed indents leave the markers that depend on them.
    ruler.place(std::nullopt, 100, std::nullopt);
    EXPECT_EQ(ruler.left(C::Hindent), -95);
    EXPECT_EQ(ruler.left(C::Rindent), 10400);
}

} // namespace
