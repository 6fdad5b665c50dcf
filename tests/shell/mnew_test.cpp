/*
 * Compares the whole RTF colour entry that each overload of mNew::RtfColorEntry returns, for a
 * colour number and for hex text, with tables of ordinary and malformed input.
 */
#include "shell/mnew.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(mNew, RtfColorEntryOfAColourNumber)
{
    struct Row {
        std::int32_t colour;
        const char* entry;
    };
    // Red is the remainder by 256, green the remainder of the next quotient, blue the quotient by
    // 65536, not reduced: 16576 = 64 * 256 + 192. Division rounds towards zero, so negative
    // numbers give negative parts.
    const Row rows[] = {
        {0, "\\red0\\green0\\blue0;"},
        {255, "\\red255\\green0\\blue0;"},
        {32768, "\\red0\\green128\\blue0;"},
        {16576, "\\red192\\green64\\blue0;"},
        {8388736, "\\red128\\green0\\blue128;"},
        {12582912, "\\red0\\green0\\blue192;"},
        {16777215, "\\red255\\green255\\blue255;"},
        {-2147483643, "\\red-251\\green-255\\blue-32767;"}, // a system colour code
        {16777216 + 65536 * 2, "\\red0\\green0\\blue258;"},   // above 0xFFFFFF: blue above 255
        {-1, "\\red-1\\green0\\blue0;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.colour);
        EXPECT_EQ(mNew::RtfColorEntry(row.colour), QString(row.entry));
    }
}

TEST(mNew, RtfColorEntryOfAColourText)
{
    struct Row {
        const char* text;
        const char* entry;
    };
    // A pair is 16 * first + second, with -1 for a non-digit and 0 for a missing character. "GG"
    // gives -16 - 1 = -17; "F F" gives 240 - 1 = 239, then 240.
    const Row rows[] = {
        {"#FF8000", "\\red255\\green128\\blue0;"},
        {"ff8000", "\\red255\\green128\\blue0;"},
        {"color=#0a0B0c", "\\red10\\green11\\blue12;"}, // only the last six characters count
        {"FF", "\\red255\\green0\\blue0;"},              // short: read from the first character as red
        {"", "\\red0\\green0\\blue0;"},
        {"#FFFFF", "\\red-1\\green255\\blue255;"},       // "#" is not a digit
        {"FFGGFF", "\\red255\\green-17\\blue255;"},
        {"F F", "\\red239\\green240\\blue0;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(mNew::RtfColorEntry(QString(row.text)), QString(row.entry));
    }
}
