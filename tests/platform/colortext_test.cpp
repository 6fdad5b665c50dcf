#include "platform/core/colortext.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace platform::ColorText;

TEST(ColorText, ColorToHtmlSwapsThePairsOfTheHexNumber)
{
    struct Row {
        std::int32_t colour;
        const char* expected;
    };
    const Row rows[] = {
        {255, "#FF0000"},
        {0, "#000000"},
        {16777215, "#FFFFFF"},
        {-1, "#FFFFFF"},
        {kButtonFace, "#0F0080"},
        {0x00C08040, "#4080C0"},
        {0x0A, "#0A0000"},
        {0x01000000, "#000010"}, // seven digits: the same rule on the unpadded text
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.colour);
        EXPECT_EQ(colorToHtml(row.colour), QString(row.expected));
    }
}

TEST(ColorText, HexToLong)
{
    struct Row {
        QString text;
        std::int32_t expected;
    };
    const Row rows[] = {
        {"ff", 255},
        {"FF", 255},
        {"1g", 0},
        {"g1", 0}, // a bad digit anywhere gives 0, whatever was summed
        {"", 0},
        {"7FFFFFFF", 2147483647},
        {"80000000", 0},                 // the one digit that would overflow is skipped
        {"FFFFFFFF", 0x0FFFFFFF},        // ... and the digits below it still count
        {"100000000", 0},
        {"00000000000000ff", 255},       // leading zeros add nothing
        {QString(255, QChar(u'0')) , 0},
        {QString(255, QChar(u'0')).replace(254, 1, u'1'), 1},
        {QString(256, QChar(u'0')).replace(255, 1, u'1'), 0}, // 256 characters or more: 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(hexToLong(row.text), row.expected);
    }
}

TEST(ColorText, HtmlToColorReadsPairsFromTheLeft)
{
    struct Row {
        const char* text;
        std::int32_t expected;
    };
    const Row rows[] = {
        {"#FF0000", 255},
        {"ff0000", 255},
        {"#0000ff", 16711680},
        {"#4080C0", 0x00C08040},
        {"#FFF", 4095},
        {"red", 3328},          // "RE" counts 0, the single "D" counts 13 x 256
        {"#FFFFFFFF", kButtonFace},
        {"#FFFFFF7F", 0x7FFFFFFF},
        {"#FFFFFF80", kButtonFace},
        {"#FFFFFF0000", 0x00FFFFFF}, // a fifth pair of 00 adds nothing
        {"#FFFFFF0001", kButtonFace},
        {"", 0},
        {"#", 0},
        {"##FF", 15 * 256}, // only one "#" goes; "#F" is not hexadecimal
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(htmlToColor(row.text), row.expected);
    }
}

TEST(ColorText, PlainColoursSurviveTheRoundTrip)
{
    for (std::int32_t colour : {0, 1, 255, 256, 65536, 0x123456, 0xFFFFFF}) {
        SCOPED_TRACE(colour);
        EXPECT_EQ(htmlToColor(colorToHtml(colour)), colour);
    }
}
