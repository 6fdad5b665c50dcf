/*
 * Checks the text conversions between decimal and hexadecimal, octal and binary. A negative
 * decimal is written as its 32-bit two's complement pattern, which hex and octal read back as
 * signed, while binary is read as unsigned. Text that cannot be converted gives an empty string on
 * the way from decimal but "0" on the way to it.
 */
#include "hexview/numconvert.h"

#include <gtest/gtest.h>

using namespace hexview::NumConvert;

TEST(NumConvert, FromDecimal)
{
    struct Row {
        const char* dec;
        const char* hex;
        const char* oct;
        QString bin;
    };
    // Binary is padded to whole bytes, so 256, which needs nine digits, gets sixteen; hex and
    // octal carry no leading zeros.
    const Row rows[] = {
        {"255", "FF", "377", QString(8, QLatin1Char('1'))},
        {"256", "100", "400", QStringLiteral("0000000100000000")},
        {"5", "5", "5", QStringLiteral("00000101")},
        {"0", "0", "0", QStringLiteral("00000000")},
        {"-1", "FFFFFFFF", "37777777777", QString(32, QLatin1Char('1'))},
        {"-2147483648", "80000000", "20000000000", QStringLiteral("1") + QString(31, QLatin1Char('0'))},
        {"2147483648", "", "", QString()}, // outside the signed 32-bit range
        {"-", "", "", QString()},
        {"", "", "", QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dec);
        const QString dec = QString::fromLatin1(r.dec);
        EXPECT_EQ(cvDecToHex(dec), QString::fromLatin1(r.hex));
        EXPECT_EQ(cvDecToOct(dec), QString::fromLatin1(r.oct));
        // A null QString equals an empty one, so the rows for refused input need not tell them
        // apart.
        EXPECT_EQ(cvDecToBin(dec), r.bin);
    }
}

TEST(NumConvert, ToDecimal)
{
    EXPECT_EQ(cvHexToDec(QStringLiteral("80000000")), QStringLiteral("-2147483648"));
    EXPECT_EQ(cvHexToDec(QStringLiteral("FFFFFFFF")), QStringLiteral("-1"));
    EXPECT_EQ(cvHexToDec(QString()), QStringLiteral("0"));
    EXPECT_EQ(cvHexToDec(QStringLiteral("1G")), QStringLiteral("0"));
    EXPECT_EQ(cvOctToDec(QStringLiteral("777")), QStringLiteral("511"));
    // Eleven octal digits hold 33 bits; with a leading 3 the value is exactly 32 ones, hence -1.
    EXPECT_EQ(cvOctToDec(QStringLiteral("37777777777")), QStringLiteral("-1"));
    EXPECT_EQ(cvOctToDec(QStringLiteral("77777777777")), QStringLiteral("0")); // needs more than 32 bits
    EXPECT_EQ(cvOctToDec(QStringLiteral("8")), QStringLiteral("0"));
    EXPECT_EQ(cvBinToDec(QStringLiteral("101")), QStringLiteral("5"));
    EXPECT_EQ(cvBinToDec(QString()), QStringLiteral("0"));
    EXPECT_EQ(cvBinToDec(QString(32, QLatin1Char('1'))), QStringLiteral("4294967295"));
    // The unsigned value has no signed 32-bit form: HEX and OCT stay empty.
    EXPECT_EQ(cvDecToHex(cvBinToDec(QString(32, QLatin1Char('1')))), QString());
    // 777 octal is 511, nine ones, padded to sixteen digits.
    EXPECT_EQ(cvDecToBin(cvOctToDec(QStringLiteral("777"))), QStringLiteral("0000000111111111"));
    EXPECT_EQ(GetVal(QStringLiteral("  ")), 0);
    EXPECT_EQ(GetVal(QStringLiteral("FF")), 255);
}
