/*
 * Checks the layout arithmetic of a document window as plain functions: page and text width from
 * the printer's width, place and size of the text box for each wrap mode, and the window state on
 * activation. The tests are tables of inputs and expected results, run row by row with a trace
 * that names the failing row.
 */
#include "shell/document/documentlayout.h"

#include <gtest/gtest.h>

namespace {

namespace L = shell::DocumentLayout;

TEST(DocumentLayout, PageGeometryFromThePrinter)
{
    struct Row {
        std::optional<int> printer;
        int page;
        int text;
    };
    // The page is the printer width less 541 and the text is the page less 900: 12240 gives 11699
    // and 10799. Each falls back on its own: 2541 keeps its page of 2000 but takes the default
    // text width, while 2540 would give 1999 and takes both defaults.
    const Row rows[] = {
        {std::nullopt, 11800, 10400},
        {12240, 11699, 10799}, // a Letter page
        {11906, 11365, 10465}, // an A4 page
        {2541, 2000, 10400},   // page width just kept, line too short
        {3141, 2600, 1700},
        {2540, 11800, 10400},
        {0, 11800, 10400},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "printer " << r.printer.value_or(-1));
        const L::PageGeometry g = L::pageGeometry(r.printer);
        EXPECT_EQ(g.pageWidth, r.page);
        EXPECT_EQ(g.textWidth, r.text);
    }
}

TEST(DocumentLayout, TextLayoutPerMode)
{
    using L::TextLayout;
    using L::WrapMode;
    struct Row {
        const char* name;
        WrapMode mode;
        QSize window;
        QSize client;
        bool normal;
        TextLayout expected;
    };
    const std::optional<QPoint> keep;
    // For the client of 7800 by 4500 this is 160 less in width and 340 less in height, with the
    // right margin 400 inside the box width.
    const TextLayout filled{QPoint(120, 340), QSize(7640, 4160), 7240};
    // A window exactly as wide as the line, 10400, still gets the full line; at 8000 the box
    // shrinks to 7760. An empty position means the box stays where it is, and an empty layout
    // means nothing is to be changed, as when the client of 150 is narrower than the 160 taken
    // off.
    const Row rows[] = {
        {"wysiwyg wide", WrapMode::Wysiwyg, {12000, 6000}, {11800, 5500}, true, {keep, QSize(10400, 5140), {}}},
        {"wysiwyg a line", WrapMode::Wysiwyg, {10400, 6000}, {10200, 5500}, true, {keep, QSize(10400, 5140), {}}},
        {"wysiwyg narrow", WrapMode::Wysiwyg, {8000, 5000}, {7800, 4500}, true, {keep, QSize(7760, 4150), {}}},
        {"wysiwyg narrow maximized", WrapMode::Wysiwyg, {8000, 5000}, {7800, 4500}, false, {}},
        {"word wrap", WrapMode::WordWrap, {8000, 5000}, {7800, 4500}, true, filled},
        {"no wrap", WrapMode::NoWrap, {8000, 5000}, {7800, 4500}, false, filled},
        {"no wrap, client too small", WrapMode::NoWrap, {300, 300}, {150, 200}, true, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const TextLayout got = L::layoutText(r.mode, r.window, r.client, 10400, r.normal);
        EXPECT_EQ(got.position, r.expected.position);
        EXPECT_EQ(got.size, r.expected.size);
        EXPECT_EQ(got.rightMargin, r.expected.rightMargin);
    }
}

TEST(DocumentLayout, ActivationStateFollowsTheFirstCheckedStyle)
{
    using L::ActivationState;
    struct Row {
        L::WindowStyleChecks checks;
        ActivationState state;
    };
    // Each row clears one more leading check, so the first one still set decides. The first and
    // third lead to the same state.
    const Row rows[] = {
        {{true, true, true, true}, ActivationState::Maximized},
        {{false, true, true, true}, ActivationState::Normal},
        {{false, false, true, true}, ActivationState::Maximized},
        {{false, false, false, true}, ActivationState::MaximizedShown},
        {{false, false, false, false}, ActivationState::Shown},
    };
    int row = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(row++);
        EXPECT_EQ(L::activationState(r.checks), r.state);
    }
}

} // namespace
