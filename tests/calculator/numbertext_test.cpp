// The three number texts: the entry's signed form, the plain form of the
// labels, and the reading rule every key applies to a text.
#include "calculator/numbertext.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using calculator::NumberText::isPlainNumber;
using calculator::NumberText::plainForm;
using calculator::NumberText::read;
using calculator::NumberText::signedForm;
using calculator::NumberText::signedFormSingle;

TEST(NumberText, SignedForm)
{
    struct Row {
        double value;
        const char* text;
    };
    // A blank stands where a minus sign would, also for negative zero, and the zero before the
    // point is dropped. The rows fix both ends of the plain notation: 999999999999999 and .0001
    // are still written out, while 1e15 and 1e-5 take an exponent of at least two digits.
    const Row rows[] = {
        {0.0, " 0"},
        {-0.0, " 0"},
        {16.0, " 16"},
        {42.0, " 42"},
        {0.5, " .5"},
        {-0.25, "-.25"},
        {1e16, " 1E+16"},
        {1e15, " 1E+15"},
        {999999999999999.0, " 999999999999999"},
        {1e-5, " 1E-05"},
        {0.0001, " .0001"},
        {1.0 / 3.0, " .333333333333333"},
        {-1.5e-10, "-1.5E-10"},
        {-1234.5, "-1234.5"},
        {1e300, " 1E+300"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(signedForm(row.value), QString::fromLatin1(row.text));
    }
    EXPECT_EQ(signedFormSingle(0.5f), QStringLiteral(" .5"));
    EXPECT_EQ(signedFormSingle(0.1234567f), QStringLiteral(" .1234567"));
    // The eighth digit is rounded into the seventh, so 0.12345678 ends in 568 and not in 567.
    EXPECT_EQ(signedFormSingle(0.12345678f), QStringLiteral(" .1234568")) << "seven digits for a single";
}

TEST(NumberText, PlainFormKeepsTheZeroAndTakesTheSeparatorWithoutGrouping)
{
    struct Row {
        double value;
        char point;
        const char* text;
    };
    // Unlike the signed form, this one has no leading blank. In 1E+16 there is no decimal point,
    // so the comma asked for does not appear.
    const Row rows[] = {
        {0.5, '.', "0.5"},   {0.5, ',', "0,5"},         {-0.25, '.', "-0.25"},  {1234567.5, ',', "1234567,5"},
        {-0.0, '.', "0"},    {1e16, ',', "1E+16"},      {118.0, '.', "118"},    {1.77, ',', "1,77"},
        {1e-5, '.', "1E-05"}, {3.141592654, ',', "3,141592654"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(plainForm(row.value, QLatin1Char(row.point)), QString::fromLatin1(row.text));
    }
}

TEST(NumberText, ReadingRule)
{
    struct Row {
        const char* text;
        double value;
    };
    // Reading takes the longest number at the start of the text and ignores the rest. Blanks, tabs
    // and line feeds are skipped even between digits, so " 1 2 . 5" gives 12.5. D works as an
    // exponent letter like E, an exponent without digits is dropped, and &H and &O introduce
    // hexadecimal and octal digits. The comma ends the number here: "2,5" gives 2.
    const Row rows[] = {
        {"", 0.0},
        {"abc", 0.0},
        {"12.5 kg", 12.5},
        {"7abc", 7.0},
        {"-5", -5.0},
        {"+7", 7.0},
        {" 1 2 . 5", 12.5},
        {"\t-\n3", -3.0},
        {"-.5", -0.5},
        {" .5", 0.5},
        {"0.", 0.0},
        {"1.2.3", 1.2},
        {"2,5", 2.0},
        {"1D3", 1000.0},
        {"1e3", 1000.0},
        {"2.5E-2", 0.025},
        {"1E", 1.0},
        {"1E+", 1.0},
        {"E5", 0.0},
        {".", 0.0},
        {"&HFF", 255.0},
        {"&h 1f", 31.0},
        {"&O17", 15.0},
        {"&o", 0.0},
        {"&Z1", 0.0},
        {"1E-999", 0.0},
        {"3.141592654", 3.141592654},
        {"3,141592654", 3.0},
        {"\r5", 0.0}, // a carriage return is not a blank
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto r = read(QString::fromLatin1(row.text));
        // None of the rows may report an overflow, not even 1E-999, which is too small for a
        // double and simply becomes 0.
        EXPECT_FALSE(r.overflow);
        EXPECT_DOUBLE_EQ(r.value, row.value);
    }
}

TEST(NumberText, ReadingBeyondTheDoubleRangeIsAnOverflowNotInfinity)
{
    // The cases reach the limit by different ways: an exponent, 400 zeros written out, 300
    // hexadecimal digits, and an exponent that would not itself fit a 64-bit integer.
    for (const QString& text : {QStringLiteral("1E999"), QStringLiteral("-1E309"), QStringLiteral("1") + QString(400, QLatin1Char('0')),
                                QStringLiteral("&H") + QString(300, QLatin1Char('F')),
                                QStringLiteral("1E99999999999999999999999")}) {
        SCOPED_TRACE(text.left(30).toStdString());
        EXPECT_TRUE(read(text).overflow);
    }
    // Long texts read exactly, also when their digits outnumber what a double holds.
    const auto big = read(QStringLiteral("1") + QString(300, QLatin1Char('0')));
    EXPECT_FALSE(big.overflow);
    EXPECT_DOUBLE_EQ(big.value, 1e300);
    EXPECT_DOUBLE_EQ(read(QStringLiteral("0.") + QString(2000, QLatin1Char('3'))).value, 1.0 / 3.0);
    // The 2000 digits alone are far beyond the range, but the exponent brings them back to
    // 0.333..., so overflow may be judged only after both are combined.
    EXPECT_DOUBLE_EQ(read(QString(2000, QLatin1Char('3')) + QStringLiteral("E-2000")).value, 1.0 / 3.0);
    EXPECT_EQ(read(QStringLiteral(".") + QString(500, QLatin1Char('0')) + QStringLiteral("1")).value, 0.0);
    EXPECT_EQ(read(QStringLiteral("-0")).value, 0.0);
    // Negative zero compares equal to zero, so the check above cannot see the sign; signbit can.
    EXPECT_FALSE(std::signbit(read(QStringLiteral("-0")).value));
}

TEST(NumberText, EveryShortestSignedFormReadsBackToItsValue)
{
    // Rounded to fifteen digits, the largest double becomes 1.79769313486232E+308, which lies just
    // above the range. It must still read back without an overflow.
    for (double v : {0.1, -2.5, 1e-7, 123456789012345.0, 6.02e23, -1e-300, 1e308, std::numeric_limits<double>::max(),
                     -std::numeric_limits<double>::max()}) {
        const QString text = signedForm(v);
        SCOPED_TRACE(text.toStdString());
        const auto r = read(text);
        ASSERT_FALSE(r.overflow);
        // The tolerance grows with the value, because the text carries fewer digits than a double
        // can need and an exact match cannot be expected.
        EXPECT_NEAR(r.value, v, std::abs(v) * 1e-14);
        const auto plain = read(plainForm(v, QLatin1Char('.')));
        ASSERT_FALSE(plain.overflow);
        EXPECT_NEAR(plain.value, v, std::abs(v) * 1e-14);
    }
}

TEST(NumberText, PlainNumberRecognisesTheRunningResultOnly)
{
    EXPECT_TRUE(isPlainNumber(QStringLiteral("5"), QLatin1Char('.')));
    EXPECT_TRUE(isPlainNumber(QStringLiteral("-0.25"), QLatin1Char('.')));
    EXPECT_TRUE(isPlainNumber(QStringLiteral("2,5"), QLatin1Char(',')));
    EXPECT_TRUE(isPlainNumber(QStringLiteral("1E+16"), QLatin1Char('.')));
    EXPECT_FALSE(isPlainNumber(QStringLiteral(" "), QLatin1Char('.')));
    EXPECT_FALSE(isPlainNumber(QStringLiteral(""), QLatin1Char('.')));
    EXPECT_FALSE(isPlainNumber(QStringLiteral("ILLEGAL DIVIDE 0"), QLatin1Char('.')));
    // The separator decides: the same text passes above with a comma. read() would take 2 from it,
    // whereas this check refuses a text that is not a number as a whole.
    EXPECT_FALSE(isPlainNumber(QStringLiteral("2,5"), QLatin1Char('.')));
}
