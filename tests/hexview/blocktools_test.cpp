/*
 * Pins down the exact text that byte blocks turn into as hex, C++ and Pascal, along with the
 * offset arithmetic for choosing a block. The helpers build the input bytes and the long runs of
 * expected entries, so the row tests spell out only the parts around a row break. The last test
 * feeds the generated arrays to real compilers and compares what the built programs print with the
 * original bytes.
 */
#include "hexview/blocktools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hexview::BlockTools;

namespace {

// Takes ints and casts each one, so a value above 0x7F such as 0xFF can be listed without a
// narrowing error where char is signed.
QByteArray seq(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Bytes 00 to 0F, then 41 0A FF: one full row of sixteen and a short row of three.
QByteArray nineteen()
{
    QByteArray b;
    for (int i = 0; i < 16; ++i)
        b.append(char(i));
    return b + seq({0x41, 0x0A, 0xFF});
}

// Both ends are included and the separator also follows the last entry: ("0x", ", ", 0, 1) gives
// "0x00, 0x01, ". Only the digits are upper-cased, so the x of the prefix stays small.
QString entries(const char* prefix, const char* separator, int from, int to)
{
    QString s;
    for (int i = from; i <= to; ++i)
        s += QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper()
             + QString::fromLatin1(separator);
    return s;
}

// Runs a compiler and the program it built; the program's standard output.
QByteArray buildAndRun(const QString& compiler, const QStringList& args, const QString& program)
{
    QProcess c;
    // Merged, so the failure message holds the compiler's errors whichever stream they went to.
    c.setProcessChannelMode(QProcess::MergedChannels);
    c.start(compiler, args);
    if (!c.waitForFinished(120000) || c.exitCode() != 0) {
        ADD_FAILURE() << compiler.toStdString() << " failed: " << c.readAll().toStdString();
        return {};
    }
    QProcess run;
    run.start(program, {});
    run.waitForFinished(30000);
    return run.readAllStandardOutput();
}

} // namespace

TEST(BlockTools, TextsOfThreeBytes)
{
    const QByteArray b = seq({0x41, 0x0A, 0xFF});
    EXPECT_EQ(blockText(b, Format::Hex), QStringLiteral("41 0A FF "));
    EXPECT_EQ(blockText(b, Format::Cpp), QStringLiteral("unsigned char data[3] = {\r\n\t0x41, 0x0A, 0xFF\r\n};"));
    EXPECT_EQ(blockText(b, Format::Pascal), QStringLiteral("data: array[0..2] of byte = (\r\n\t$41, $0A, $FF\r\n);"));
}

TEST(BlockTools, TextsOfSixteenAndNineteenBytes)
{
    const QByteArray b19 = nineteen();
    EXPECT_EQ(blockText(b19, Format::Hex), entries("", " ", 0, 15) + QStringLiteral("\r\n41 0A FF "));
    EXPECT_EQ(blockText(b19, Format::Cpp), QStringLiteral("unsigned char data[19] = {\r\n\t") + entries("0x", ", ", 0, 15)
                                               + QStringLiteral("\r\n\t0x41, 0x0A, 0xFF\r\n};"));
    EXPECT_EQ(blockText(b19, Format::Pascal), QStringLiteral("data: array[0..18] of byte = (\r\n\t")
                                                  + entries("$", ", ", 0, 15) + QStringLiteral("\r\n\t$41, $0A, $FF\r\n);"));
    const QByteArray b16 = b19.left(16);
    // In hex a full last row still gets its line break; the arrays below close without a second
    // one.
    EXPECT_EQ(blockText(b16, Format::Hex), entries("", " ", 0, 15) + QStringLiteral("\r\n"));
    // The last array element has no separator, hence entries up to 14 and a bare 0x0F.
    EXPECT_EQ(blockText(b16, Format::Cpp), QStringLiteral("unsigned char data[16] = {\r\n\t") + entries("0x", ", ", 0, 14)
                                               + QStringLiteral("0x0F\r\n};"));
    EXPECT_TRUE(blockText(b19 + b19.left(13), Format::Hex).endsWith(QLatin1String("\r\n"))); // 32 bytes
}

TEST(BlockTools, RangesAndOffsetFields)
{
    struct Row {
        qint64 start, end, size, first, last;
    };
    // Offsets count from 0 and may come in either order; the range counts from 1 with both ends
    // included, so 20 and 10 give 11 to 21. Offsets past the end are held to the size: 500 and 900
    // of 100 give 100 to 100. The last row lies beyond 32 bits.
    const Row rows[] = {
        {20, 10, 100, 11, 21}, {10, 20, 100, 11, 21}, {5, 5, 100, 6, 6}, {500, 900, 100, 100, 100},
        {qint64(3) << 30, (qint64(3) << 30) + 9, qint64(4) << 30, (qint64(3) << 30) + 1, (qint64(3) << 30) + 10},
    };
    for (const Row& r : rows) {
        const Range got = rangeOf(r.start, r.end, r.size);
        EXPECT_EQ(got.first, r.first);
        EXPECT_EQ(got.last, r.last);
    }
    EXPECT_EQ(offsetValue(QStringLiteral(" 6")), 6);
    EXPECT_EQ(offsetValue(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(offsetValue(QString()), std::nullopt);
    EXPECT_EQ(stepUp(QStringLiteral("5"), 100), QStringLiteral(" 6"));
    EXPECT_EQ(stepUp(QStringLiteral("98"), 100), QStringLiteral(" 98")); // at most size − 2
    // Zero is the floor for stepping down.
    EXPECT_EQ(stepDown(QStringLiteral(" 0")), QStringLiteral(" 0"));
    EXPECT_EQ(stepDown(QStringLiteral("7")), QStringLiteral(" 6"));
}

// The array texts are real source: both compilers accept them and the bytes survive.
TEST(BlockTools, ArrayTextsCompile)
{
    // 41 bytes make two full rows and one of nine, with the edge values 00, 7F, 80 and FF among
    // them.
    QByteArray bytes = nineteen() + nineteen() + seq({0x00, 0x80, 0x7F});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One unsigned decimal per line, as both programs print; without the cast, FF would become -1
    // where char is signed.
    QByteArray expected;
    for (const char b : bytes)
        expected += QByteArray::number(static_cast<unsigned char>(b)) + '\n';

    const QString gxx = QStandardPaths::findExecutable(QStringLiteral("g++"));
    ASSERT_FALSE(gxx.isEmpty());
    QFile cpp(dir.filePath(QStringLiteral("block.cpp")));
    ASSERT_TRUE(cpp.open(QIODevice::WriteOnly));
    cpp.write(blockText(bytes, Format::Cpp).toLatin1());
    cpp.write("\r\n#include <cstdio>\r\nint main() { for (unsigned char b : data) std::printf(\"%u\\n\", b); }\r\n");
    // Closing flushes the buffered source before the compiler reads it.
    cpp.close();
    EXPECT_EQ(buildAndRun(gxx, {cpp.fileName(), QStringLiteral("-o"), dir.filePath(QStringLiteral("block_cpp"))},
                          dir.filePath(QStringLiteral("block_cpp"))),
              expected);

    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    // The g++ half has already run by here, so a missing fpc skips only the Pascal half.
    if (fpc.isEmpty())
        GTEST_SKIP() << "fpc (fp-compiler) is not installed";
    QFile pas(dir.filePath(QStringLiteral("block.pas")));
    ASSERT_TRUE(pas.open(QIODevice::WriteOnly));
    // The Pascal text begins at the name "data", so the program around it must supply the const
    // heading.
    pas.write("program block;\r\nconst\r\n");
    pas.write(blockText(bytes, Format::Pascal).toLatin1());
    pas.write("\r\nvar i: integer;\r\nbegin\r\n  for i := 0 to high(data) do writeln(data[i]);\r\nend.\r\n");
    pas.close();
    EXPECT_EQ(buildAndRun(fpc, {QStringLiteral("-v0"), QStringLiteral("-o") + dir.filePath(QStringLiteral("block_pas")),
                                pas.fileName()},
                          dir.filePath(QStringLiteral("block_pas"))),
              expected);
}
