// The calculator's keys, run on the engine with a fake host: one row per key
// sequence, read as the keys' captions separated by blanks. A number token types
// its characters; "#c" types the character c on the keyboard; captions with
// blanks are written without them ("M+", "1/X", "n!", "X2", "X3", "<SendValue>",
// "StatReport").
#include "tests/calculator/fakehost.h"

#include "calculator/calcengine.h"
#include "calculator/numbertext.h"

#include <QFile>
#include <QHash>

#include <cmath>
#include <limits>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// One blank is what the cleared labels hold. It is not the same as the two blanks that "C" leaves
// on the message line or "AC" leaves in Label13, and the comparisons are exact.
const QString kBlank = QStringLiteral(" ");

// Turns a token into the caption that press() looks for. Sequences are split at blanks, so a
// caption containing one needs an alias here. A token without an alias comes back unchanged, so a
// new key needs an entry only if its caption has a blank.
QString captionOf(const QString& token)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("M+"), QStringLiteral("M +")},       {QStringLiteral("M-"), QStringLiteral("M -")},
        {QStringLiteral("M*"), QStringLiteral("M *")},       {QStringLiteral("M/"), QStringLiteral("M /")},
        {QStringLiteral("1/X"), QStringLiteral("1/ X")},     {QStringLiteral("X2"), QStringLiteral("X \u00B2")},
        {QStringLiteral("X3"), QStringLiteral("X \u00B3")},  {QStringLiteral("n!"), QStringLiteral("n !")},
        {QStringLiteral("<SendValue>"), QStringLiteral("<Send Value>")},
        {QStringLiteral("StatReport"), QStringLiteral("Stat Report")},
    };
    return aliases.value(token, token);
}

// Plays a sequence on the engine. The function must return void, because the ASSERT macros leave
// it with a bare return. Such a failure ends only this sequence: the calling test goes on with the
// engine as it then stands.
void run(calculator::CalcEngine& engine, const QString& sequence)
{
    for (const QString& token : sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Only a token of exactly two characters is a keyboard key, so it is sorted out before
        // press() sees it.
        if (token.size() == 2 && token[0] == QLatin1Char('#')) {
            ASSERT_TRUE(engine.Form_KeyPress(token[1])) << token.toStdString();
            continue;
        }
        // The whole token is tried as a key first and split into characters only if no key takes
        // it. So "00" counts as one key: "00 1" shows " 001", while "0 0 7" shows " 7". The token
        // "1000000000" becomes ten key presses.
        if (engine.press(captionOf(token)))
            continue;
        // A number: its characters typed as keys.
        for (QChar c : token)
            ASSERT_TRUE(engine.press(QString(c))) << "no key " << token.toStdString();
    }
}

// One key sequence and what the panel must show after it. A null message or status is not checked
// at all, while an empty string would be compared like any other text.
struct Row {
    const char* keys;
    const char* display;
    const char* message = nullptr; // the message line, when the row looks at it
    const char* status = nullptr;  // the last status text, when the row looks at it
};

// Runs each row on a rig of its own, so no entry, memory or pending operator carries over and rows
// can be added or reordered freely.
void checkRows(const std::vector<Row>& rows, bool keepStateOnFailure = false)
{
    for (const Row& row : rows) {
        // Adds the key sequence to each failure report, since all rows share the same check lines.
        SCOPED_TRACE(row.keys);
        EngineRig rig;
        rig.host.keepStateOnFailure = keepStateOnFailure;
        rig.engine.Form_Load();
        run(rig.engine, QString::fromUtf8(row.keys));
        EXPECT_EQ(rig.engine.Label2(), QString::fromUtf8(row.display));
        EXPECT_EQ(rig.engine.Text1(), rig.engine.Label2()) << "display follows the entry";
        if (row.message) {
            EXPECT_EQ(rig.engine.Label6(), QString::fromUtf8(row.message));
        }
        if (row.status) {
            // Calling last() on an empty list is not allowed, so this check is fatal. It also ends
            // checkRows, leaving the later rows unrun.
            ASSERT_FALSE(rig.host.status.isEmpty());
            EXPECT_EQ(rig.host.status.last(), QString::fromUtf8(row.status));
        }
    }
}

} // namespace

// Operators have no precedence: 5 + 3 * 2 works out 8 at the "*" and 16 at the "=". An "=" right
// after an operator takes the shown number as second operand, so "5 + =" gives 10. A second
// operator replaces the first, so "2 + * 3 =" gives 6.
TEST(CalcEngine, EntryAndOperatorsWorkLeftToRight)
{
    // A number that is not negative carries a blank where the minus would stand, and this blank is
    // part of the expected text. The start value "0." has none. "<--" removes characters, the
    // blank included: " 1" becomes " " and then the empty text. "Back" brings back the first
    // operand, so "5 + 3 Back + 2 =" is 5 + 2. The key "C" and a typed "c" differ: after "5 *" one
    // leads to 0, the other to 3.
    checkRows({
        {"", "0."},
        {"5 + 3 * 2 =", " 16", " "},
        {"5 + =", " 10"},
        {"2 + * 3 =", " 6"},
        {"5 + 3 = =", " 8"},
        {"5 + 3 = 2", " 2"},
        {"5 + 3 = + 1 =", " 9"},
        {"5 + 3", " 3", "5"},
        {"1 . 5 .", " 1.5", "ILLEGAL PEXARD", "ILLEGAL PEXARD"},
        {". 5", " .5"},
        {"0 0 7", " 7"},
        {"00 1", " 001"},
        {"1 0 0 - 2 5 0 =", "-150"},
        {"1 / 4 =", " .25"},
        {"5 +/-", "-5"},
        {"5 +/- +/-", " 5"},
        {"1 2 <--", " 1"},
        {"1 <--", " "},
        {"1 <-- <-- <--", ""},
        {"1 . <-- .", " 1", "ILLEGAL PEXARD"},
        {"5 + 3 Back + 2 =", " 7"},
        {"Back", "0."},
        {"5 * C 3 =", " 0"},
        {"5 * #c 3 =", " 3"},
        {"1 2 #d 3", " 3"},
        {"5 #+ 3 #=", " 8"},
        {"9 #/ 2 #* 4 #- 1 #=", " 17"},
    });
}

// A refused operation leaves the first operand as the result: "5 / 0 =" shows 5 again. The texts
// are compared character by character. The ncr message ends in a blank and the npr one does not,
// and the message line and the status may differ by a full stop.
TEST(CalcEngine, RefusedOperationsKeepTheRunningResultAndTheirMessage)
{
    // ncr is n! / (r! * (n-r)!) and npr is n! / (n-r)!: for 5 and 2 that is 120 / (2 * 6) = 10 and
    // 120 / 6 = 20. The exponent of x^y loses its fraction, so 2 to the power 2.9 gives 4.
    checkRows({
        // The message stays on the line although the key rewrites the entry.
        {"5 / 0 =", " 5", "ILLEGAL DIVIDE 0", "ILLEGAL DIVIDE 0"},
        {"5 ncr 2 =", " 10"},
        {"5 npr 2 =", " 20"},
        {"5 ncr 5 =", " 1"},
        {"5 ncr 0 =", " 1"},
        {"5 npr 0 =", " 1"},
        {"5 npr 5 =", " 120"},
        {"1 2 ncr 6 =", " 924"},
        {"5 ncr 6 =", " 5", "ILLEGAL ENTRIES of N,R ", "ILLEGAL ENTRIES of N,R "},
        {"5 npr 1 +/- =", " 5", "ILLEGAL ENTRIES of N,R", "ILLEGAL ENTRIES of N,R"},
        {"0 ncr 0 =", " 0", "ILLEGAL ENTRIES of N,R "},
        // 13! does not fit: refused, not divided into a meaningless quotient.
        {"1 3 ncr 2 =", " 13", "VALUE TOO LARGE", "VALUE TOO LARGE"},
        {"2 x^y 1 0 =", " 1024"},
        {"2 x^y 2 . 9 =", " 4"},
        {"2 x^y 0 =", " 1"},
        {"0 x^y 3 =", " 0", "ILLEGAL. INVALIED ENTRIES", "ILLEGAL. INVALIED ENTRIES"},
        {"2 x^y 1 +/- =", " 0", "ILLEGAL. OWER LESTHAN 0.", "ILLEGAL OWER LESTHAN 0."},
        {"2 x^y 2 <-- <-- =", " 2", "ILLEGAL. INVALIED ENTRIES"},
    });
}

// The trailing digits come from the panel's own pi, 3.141592654, which is slightly too large: the
// sine of 30 degrees gives .500000000059208 and not .5. A more exact constant in the engine would
// break these rows.
TEST(CalcEngine, ScientificKeys)
{
    // The factorial rounds its operand, a half going to the even neighbour: 4.5 gives 4! = 24, 5.5
    // gives 6! = 720, and 12.6 becomes 13 and is refused. The percent key takes its share of the
    // first operand: 10 % of 200 is 20, so "+" gives 220 and "*" gives 4000. The constants appear
    // without the leading blank, and digits typed after them are appended.
    checkRows({
        {"3 0 sin", " .500000000059208"},
        {"Mode Mode 1 0 0 sin", " 1"},
        {"Mode Mode Mode 3 0 sin", " .500000000059208"},
        {"1 atan", " 44.9999999941242"},
        {"Mode 1 atan", " .785398163397448"},
        {"6 0 cos", " .499999999881584"},
        {"asin acos AND OR NOT", "0."},
        {"5 asin acos AND OR NOT", " 5"},
        {"0 ln", " 0", "ILLEGAL. LOG NON POSITIVE", "ILLEGAL LOG NON POSITIVE"},
        {"0 log", " 0", "ILLEGAL.LOG NON POSITIVE", "ILLEGAL LOG NON POSITIVE"},
        {"1 0 0 0 log", " 3"},
        {"1 e(x]", " 2.71828182845905"},
        {"7 0 0 e(x]", " 700", "OVERFLOW. VALUE TOO BIG", "OVERFLOW VALUE TOO BIG"},
        {"0 1/X", " 0", "Division by zero", "Division by zero"},
        {"2 +/- Sq[x]", "-2", "Invalid procedure call or argument"},
        {"4 1/X", " .25"},
        {"9 Sq[x]", " 3"},
        {"3 X3", " 27"},
        {"5 + 3 X2 =", " 14"},
        {"5 + X2 =", " 25"},
        {"4 . 5 n!", " 24"},
        {"5 . 5 n!", " 720"},
        {"1 2 n!", " 479001600"},
        {"0 n!", " 0", "ILLEGAL NEAGETIVE FACTORIAL", "ILLEGAL NEAGETIVE FACTORIAL"},
        {"1 3 n!", " 13", "VALUE TOO LARGE", "VALUE TOO LARGE"},
        {"1 2 . 6 n!", " 13", "VALUE TOO LARGE"},
        {"2 0 0 + 1 0 % =", " 220"},
        {"2 0 0 * 1 0 % =", " 4000"},
        {"pi", "3.141592654"},
        {"pi 2", "3.1415926542"},
        {"e", "2.718281828"},
        {"g", "9.86"},
        {"h", "6.625"},
        {"5 + pi =", " 8.141592654"},
    });
}

// Half of 3.141592654 lies about 2.05E-10 above the true right angle. The cosine there is about
// -2.05E-10, which makes the tangent about -4.88E9, negative and finite.
TEST(CalcEngine, TanNearNinetyDegreesGivesAHugeNumberWithoutMessage)
{
    EngineRig rig;
    rig.engine.Form_Load();
    run(rig.engine, QStringLiteral("9 0 tan"));
    // The cosine of the panel's pi / 2 is tiny but not 0.
    EXPECT_EQ(rig.engine.Label2(), QStringLiteral("-4875588902.82154"));
    EXPECT_EQ(rig.engine.Label6(), QStringLiteral(" "));
    // An empty status list shows that the key was not treated as a failure, which the blank
    // message line alone would not prove.
    EXPECT_TRUE(rig.host.status.isEmpty());
}

// The key still accepts 699 and refuses 700, as the row in ScientificKeys shows. The exponent of
// the result follows from 699 * 0.4343 = 303.57, hence E+303.
TEST(CalcEngine, ExponentialNearItsLimitAndRandomNumbers)
{
    EngineRig rig;
    rig.engine.Form_Load();
    run(rig.engine, QStringLiteral("6 9 9 e(x]"));
    EXPECT_TRUE(rig.engine.Label2().endsWith(QStringLiteral("E+303"))) << rig.engine.Label2().toStdString();

    // Single precision in [0, 1), typed digits appended, flags as for a constant.
    for (int i = 0; i < 50; ++i) {
        // Each press must replace the number before it. If the digits were appended instead, the
        // length check below would fail on a later round.
        run(rig.engine, QStringLiteral("Rnd"));
        const QString shown = rig.engine.Label2();
        ASSERT_TRUE(shown.startsWith(QStringLiteral(" ."))) << shown.toStdString();
        QString digits = shown.mid(2);
        // Zeros right after the point are not significant digits. A shown " .0123456" is cut to
        // "123456" before counting, and single precision gives no more than seven.
        while (digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        EXPECT_LE(digits.size(), 7) << shown.toStdString();
    }
    // After a random number the engine is in the middle of an entry, with no operator waiting for
    // its second operand.
    EXPECT_TRUE(rig.engine.EntryStarted());
    EXPECT_FALSE(rig.engine.OpJustPressed());
}

// The factor is the number of radians in one unit of the chosen mode: pi / 180 for degrees, 1 for
// radians and pi / 200 for grads, with pi as 3.141592654. The last step of the cycle returns to
// DEG and so checks that the modes wrap around.
TEST(CalcEngine, ModeCyclesTheAngleFactor)
{
    EngineRig rig;
    rig.engine.Form_Load();
    EXPECT_EQ(rig.engine.Label4(), QStringLiteral("DEG"));
    EXPECT_DOUBLE_EQ(rig.engine.AngleFactor(), 3.141592654 / 180);
    const std::pair<const char*, double> cycle[] = {{"RAD", 1.0}, {"GRAD", 3.141592654 / 200}, {"DEG", 3.141592654 / 180}};
    for (const auto& [caption, factor] : cycle) {
        rig.engine.press(QStringLiteral("Mode"));
        EXPECT_EQ(rig.engine.Label4(), QString::fromLatin1(caption));
        EXPECT_DOUBLE_EQ(rig.engine.AngleFactor(), factor);
    }
}

// An overflow resets the calculation but keeps the entry. The x^y rows at the end use exponents in
// the thousands of millions, where one multiplication per unit would take far too long. A base of
// 2 overflows, .5 sinks to 0, and -1 with an odd exponent stays -1. The exponent 3000000000 is
// also beyond a signed 32-bit integer.
TEST(CalcEngine, FailuresResetTheCalculationAndShowTheirDescription)
{
    EngineRig rig;
    rig.engine.Form_Load();
    rig.host.clipboard = QStringLiteral("1E300");
    // No second number is typed, so "=" multiplies the entry by itself.
    run(rig.engine, QStringLiteral("Paste * ="));
    // 1E300 squared leaves the double range: Overflow, never infinity.
    EXPECT_EQ(rig.engine.Label6(), QStringLiteral("Overflow"));
    EXPECT_EQ(rig.host.status.last(), QStringLiteral("Overflow"));
    EXPECT_EQ(rig.engine.Text1(), QStringLiteral(" 1E+300")) << "the entry the key started with";
    // The running result, the pending operator and the operator flag must all be reset together.
    // If one stayed behind, the next number would join a calculation that has already failed.
    EXPECT_EQ(rig.engine.Accumulator(), 0.0);
    EXPECT_EQ(rig.engine.PendingOp(), 0);
    EXPECT_FALSE(rig.engine.OpJustPressed());

    // A 400-digit entry reads beyond the range: the same failure, no hang.
    EngineRig big;
    big.engine.Form_Load();
    run(big.engine, QStringLiteral("1"));
    // With the 1 typed before, this makes 400 digits, about 1E399, while a double ends near
    // 1.8E308. The entry itself has no length limit: the failure comes only when "+" reads it as a
    // number.
    for (int i = 0; i < 399; ++i)
        big.engine.press(QStringLiteral("0"));
    run(big.engine, QStringLiteral("+"));
    EXPECT_EQ(big.engine.Label6(), QStringLiteral("Overflow"));
    // The 400 digits and the blank in the sign's place. The entry survives the failure, so the X2
    // key reads the same text and fails again.
    EXPECT_EQ(big.engine.Text1().size(), 401);
    run(big.engine, QStringLiteral("X2"));
    EXPECT_EQ(big.engine.Label6(), QStringLiteral("Overflow"));

    // x^y with huge exponents ends at once.
    checkRows({
        {"2 x^y 2 0 0 0 0 0 0 0 0 0 =", " 2000000000", "Overflow"},
        {". 5 x^y 2 0 0 0 0 0 0 0 0 0 =", " 0"},
        {"1 +/- x^y 2 0 0 0 0 0 0 0 0 1 =", "-1"},
        {"2 x^y 3 0 0 0 0 0 0 0 0 0 =", " 3000000000", "Overflow"},
    });
}

// The key 1/X pressed straight after "*" works on the 0 still shown, and so fails while an
// operator is pending. The host's keepStateOnFailure decides what happens to that operator.
TEST(CalcEngine, OneOperandFailureRightAfterAnOperator)
{
    // The panel starts afresh; Calc keeps its pending operation.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        EngineRig rig;
        rig.host.keepStateOnFailure = keep;
        rig.engine.Form_Load();
        run(rig.engine, QStringLiteral("0 * 1/X"));
        EXPECT_EQ(rig.engine.Label6(), QStringLiteral("Division by zero"));
        EXPECT_EQ(rig.engine.Text1(), QStringLiteral(" 0"));
        // When the state is kept, both the operator and the flag survive, so the next number typed
        // still becomes the second operand of "*". Otherwise both are cleared.
        EXPECT_EQ(rig.engine.PendingOp(), keep ? calculator::CalcEngine::Times : 0);
        EXPECT_EQ(rig.engine.OpJustPressed(), keep);
    }
}

TEST(CalcEngine, MemoryKeys)
{
    EngineRig rig;
    rig.engine.Form_Load();
    // "C" clears the entry but not the memory, so the two M+ add up to 8. Label7 shows the value
    // without the leading blank that the display has.
    run(rig.engine, QStringLiteral("5 M+ C 3 M+ MR"));
    EXPECT_EQ(rig.engine.Label2(), QStringLiteral(" 8"));
    EXPECT_EQ(rig.engine.Label7(), QStringLiteral("8"));
    EXPECT_EQ(rig.engine.Label5(), QStringLiteral("M"));
    run(rig.engine, QStringLiteral("MC"));
    EXPECT_EQ(rig.engine.Label7(), kBlank);
    EXPECT_EQ(rig.engine.Label5(), kBlank);
    EXPECT_EQ(rig.engine.Memory(), 0.0);

    EngineRig back;
    back.engine.Form_Load();
    // Reaching 0 through M- differs from pressing MC: the memory is 0, yet its line still shows 5
    // and the mark stays.
    run(back.engine, QStringLiteral("5 M+ M-"));
    EXPECT_EQ(back.engine.Memory(), 0.0);
    EXPECT_EQ(back.engine.Label7(), QStringLiteral("5"));
    EXPECT_EQ(back.engine.Label5(), QStringLiteral("M"));

    // For M/ and M* the memory is the left operand and the entry the right one: with 6 in memory
    // and 3 entered they leave 2 and 18.
    checkRows({
        {"0 M/", " 0", "ILLEGAL. DIVIDE 0 ERROR ", "ILLEGAL. DIVIDE 0 ERROR "},
        {"3 M+ C 5 + MR =", " 6"},
        {"3 M+ C MR + 2 =", " 8"},
        {"6 M+ C 3 M/ MR", " 2"},
        {"6 M+ C 3 M* MR", " 18"},
    });
    EngineRig div;
    div.engine.Form_Load();
    // A refused division must leave the memory as it was, not set it to 0.
    run(div.engine, QStringLiteral("7 M+ C 0 M/"));
    EXPECT_EQ(div.engine.Memory(), 7.0);

}

// Each step that would leave the double range is refused as a whole: the old value stays in
// memory, on the memory line and under MR.
TEST(CalcEngine, AMemoryKeyPastTheNumberRangeSaysOverflowAndKeepsTheMemory)
{
    struct OverRow {
        const char* name;
        const char* clipboard; // pasted first, when set
        const char* keys;
        double memory;         // the memory afterwards
    };
    // Thirty-three M* take 1E9 to 1E306; the thirty-fourth would give 1E315,
    // past the range.
    QString thirtyFive;
    // One press more than is needed to reach the limit: the last one finds the memory unchanged by
    // the refusal and is refused as well.
    for (int i = 0; i < 35; ++i)
        thirtyFive += QStringLiteral(" M*");
    // The rows hold only pointers to their texts, so this array needs a name and must outlive the
    // loop that reads them.
    const QByteArray tower = "1000000000 M+" + thirtyFive.toLatin1();
    // Each row passes the limit by its last step: 1E300 * 1E300, 1E308 + 1E308, and 1E308 / 0.1 =
    // 1E309. In the M- row the first press turns 0 - (-1E308) into +1E308, and the second would
    // make it 2E308.
    const OverRow rows[] = {
        {"M * past the range", "1E300", "Paste M+ M*", 1e300},
        {"M + past the range", "1E308", "Paste M+ M+", 1e308},
        {"M - past the range", "-1E308", "Paste M- M-", 1e308},
        {"M / by a small number", "1E308", "Paste M+ C 0 . 1 M/", 1e308},
        {"a tower of M *", nullptr, tower.constData(), 1e306},
    };
    for (const OverRow& row : rows) {
        SCOPED_TRACE(row.name);
        EngineRig over;
        over.engine.Form_Load();
        if (row.clipboard)
            over.host.clipboard = QString::fromLatin1(row.clipboard);
        run(over.engine, QString::fromLatin1(row.keys));
        // The ratio is compared because a fixed tolerance means nothing at 1E300, and the repeated
        // multiplications may round in the last digits.
        EXPECT_NEAR(over.engine.Memory() / row.memory, 1.0, 1e-12);
        EXPECT_EQ(over.engine.Label6(), QStringLiteral("Overflow"));
        ASSERT_FALSE(over.host.status.isEmpty());
        EXPECT_EQ(over.host.status.last(), QStringLiteral("Overflow"));
        // The memory line still shows the value the memory holds, and MR gives it.
        EXPECT_NEAR(calculator::NumberText::read(over.engine.Label7()).value / over.engine.Memory(), 1.0, 1e-12);
        run(over.engine, QStringLiteral("MR"));
        EXPECT_NEAR(calculator::NumberText::read(over.engine.Label2()).value / over.engine.Memory(), 1.0, 1e-12);
    }
    // A step in range gives no such message.
    EngineRig fine;
    fine.engine.Form_Load();
    run(fine.engine, QStringLiteral("2 M+ M*"));
    EXPECT_EQ(fine.engine.Memory(), 4.0);
    EXPECT_NE(fine.engine.Label6(), QStringLiteral("Overflow"));
}

// The first press after a new entry only asks for confirmation, and the second one stores the
// value. With the entry cleared, the key shows the stored value instead of asking.
TEST(CalcEngine, TaxAndRateAreStoredAsEntered)
{
    EngineRig rig;
    rig.engine.Form_Load();
    run(rig.engine, QStringLiteral("Tax"));
    EXPECT_EQ(rig.engine.Label11(), QStringLiteral("Tax: 1.20"));
    run(rig.engine, QStringLiteral("Rate"));
    EXPECT_EQ(rig.engine.Label9(), QStringLiteral("Rate= 1.20"));
    run(rig.engine, QStringLiteral("1 0 0"));
    EXPECT_EQ(rig.engine.Label9(), QStringLiteral("118"));
    EXPECT_EQ(rig.engine.Label11(), QStringLiteral("18"));

    run(rig.engine, QStringLiteral("C 0 . 1 5 Tax"));
    EXPECT_EQ(rig.engine.Label11(), QStringLiteral("Set Tax:  0.15 ?"));
    EXPECT_EQ(rig.engine.taxCaption(), QStringLiteral("Set"));
    // This press names the control rather than its caption, which reads "Set" while the question
    // is open.
    rig.engine.press(QStringLiteral("Command21"), -1);
    EXPECT_EQ(rig.engine.Label11(), QStringLiteral("    Ok.    "));
    EXPECT_EQ(rig.engine.taxCaption(), QStringLiteral("Tax"));
    // The entry's text as it stands, with the blank before the number where its
    // sign goes: the settings file keeps the blank, on the plain line "Tax= 0.15",
    // and it shows back after "Tax: ".
    EXPECT_EQ(rig.settings.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("Tax")),
              QStringLiteral(" 0.15"));
    {
        QFile ini(rig.settings.filePath(QStringLiteral("Velmora")));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        // Carriage returns are dropped so that the comparison holds with either line ending.
        const QList<QByteArray> lines = ini.readAll().replace('\r', "").split('\n');
        EXPECT_TRUE(lines.contains("Tax= 0.15")) << lines.join('|').toStdString();
    }
    run(rig.engine, QStringLiteral("C 1 0 0"));
    // The new factor is in use at once: 100 * 0.15 = 15.
    EXPECT_EQ(rig.engine.Label11(), QStringLiteral("15"));
    run(rig.engine, QStringLiteral("C Tax"));
    EXPECT_EQ(rig.engine.Label11(), QStringLiteral("Tax:  0.15"));

    // Twice without changing the entry stores it; the entry changing between the
    // presses stores what it holds then, 0 included.
    run(rig.engine, QStringLiteral("1 . 1 Rate Rate"));
    EXPECT_EQ(rig.settings.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("Rate")),
              QStringLiteral(" 1.1"));
    run(rig.engine, QStringLiteral("5 Rate C"));
    EXPECT_EQ(rig.engine.Label9(), QStringLiteral("0"));
    // The first press asked about 5, but "C" has since made the entry 0. This press must store the
    // 0, not the number the question was about.
    rig.engine.press(QStringLiteral("Command8"), -1);
    EXPECT_EQ(rig.settings.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("Rate")),
              QStringLiteral(" 0"));
}

// A stored text that is no number counts as 0, so the tax on 4 is 0. One beyond the range leaves
// its line empty, and the entry still works.
TEST(CalcEngine, GarbageOrHugeStoredFactorsGiveNoHang)
{
    EngineRig rig;
    rig.settings.setValue(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("Tax"),
                          QStringLiteral("garbage"));
    rig.settings.setValue(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("Rate"),
                          QStringLiteral("1E999"));
    rig.engine.Form_Load();
    run(rig.engine, QStringLiteral("4"));
    EXPECT_EQ(rig.engine.Label11(), QStringLiteral("0"));
    EXPECT_EQ(rig.engine.Label9(), QString()) << "an overflowing rate line is skipped";
    EXPECT_EQ(rig.engine.Label2(), QStringLiteral(" 4"));
}

TEST(CalcEngine, DataSumsAndReportsIntoTheDocument)
{
    EngineRig rig;
    rig.engine.Form_Load();
    run(rig.engine, QStringLiteral("StatReport"));
    EXPECT_TRUE(rig.host.sent.isEmpty()) << "an empty list reports nothing";
    EXPECT_EQ(rig.list.boxText, QString());

    run(rig.engine, QStringLiteral("5 Data"));
    EXPECT_EQ(rig.engine.Label2(), QStringLiteral(" 0"));
    run(rig.engine, QStringLiteral("7 Data"));
    // The list holds the entry texts with their leading blank, while the sum and average tags hold
    // the number without it.
    EXPECT_EQ(rig.list.items, (QStringList{QStringLiteral(" 5"), QStringLiteral(" 7")}));
    EXPECT_TRUE(rig.engine.Label13Visible());
    EXPECT_EQ(rig.engine.Label13(), QStringLiteral("n=2"));
    EXPECT_EQ(rig.engine.Label7(), QStringLiteral("Sum=12"));
    EXPECT_TRUE(rig.engine.Label7Green());
    EXPECT_EQ(rig.engine.sumTag(), QStringLiteral("12"));
    EXPECT_EQ(rig.engine.averageTag(), QStringLiteral("6"));
    EXPECT_EQ(rig.engine.Label2(), QStringLiteral(" 0"));

    run(rig.engine, QStringLiteral("StatReport"));
    const QString dashes = QStringLiteral(" ") + QString(32, QLatin1Char('-'));
    // The lines are sent one by one, each with its own line ending. An item is padded with eight
    // blanks before its own text " 5", which makes nine blanks before the digit.
    EXPECT_EQ(rig.host.sent, (QStringList{QStringLiteral("         5\r\n"), QStringLiteral("         7\r\n"),
                                          dashes + QStringLiteral("\r\n"), QStringLiteral(" SUM=12\r\n"),
                                          QStringLiteral(" AVE=6\r\n")}));
    EXPECT_EQ(rig.list.boxText, QStringLiteral("Ave=6"));
    EXPECT_EQ(rig.list.count(), 2) << "Orbisk keeps its list";

    // "AC" empties list, sum and count, keeps the average.
    run(rig.engine, QStringLiteral("AC"));
    EXPECT_EQ(rig.list.count(), 0);
    EXPECT_EQ(rig.engine.sumTag(), QString());
    EXPECT_EQ(rig.engine.Label13(), QStringLiteral("  "));
    EXPECT_EQ(rig.engine.averageTag(), QStringLiteral("6"));
    EXPECT_EQ(rig.engine.Label7(), kBlank);
}

// Without a document the report sends nothing, but the average, (5 + 7) / 2 = 6, still reaches the
// list box.
TEST(CalcEngine, ReportWhereNoDocumentIsActiveOnlySetsTheAverage)
{
    EngineRig rig;
    rig.host.allowReport = false;
    rig.engine.Form_Load();
    run(rig.engine, QStringLiteral("5 Data 7 Data StatReport"));
    EXPECT_TRUE(rig.host.sent.isEmpty());
    EXPECT_EQ(rig.list.boxText, QStringLiteral("Ave=6"));
}

TEST(CalcEngine, AReportThatEmptiesTheListStartsAFreshSum)
{
    EngineRig rig;
    // The values are given by position: the padding before each item, the dashed line, the line
    // ending, whether the report goes to the clipboard, and whether the list is emptied
    // afterwards.
    rig.host.shape = calculator::ReportShape{QStringLiteral("        "), QStringLiteral(" ") + QString(32, QLatin1Char('-')),
                                             QStringLiteral("<BR>"), false, true};
    rig.engine.Form_Load();
    run(rig.engine, QStringLiteral("5 Data 7 Data StatReport"));
    EXPECT_EQ(rig.host.sent.last(), QStringLiteral(" AVE=6<BR>"));
    EXPECT_EQ(rig.list.count(), 0);
    run(rig.engine, QStringLiteral("4 Data"));
    // Emptying the list must also reset the sum and the count. If they stayed, this 4 would give
    // n=3 and Sum=16.
    EXPECT_EQ(rig.engine.Label13(), QStringLiteral("n=1"));
    EXPECT_EQ(rig.engine.Label7(), QStringLiteral("Sum=4"));
    EXPECT_EQ(rig.engine.averageTag(), QStringLiteral("4"));
}

TEST(CalcEngine, ReportOntoTheClipboard)
{
    EngineRig rig;
    rig.host.shape = calculator::ReportShape{QStringLiteral("    "), QStringLiteral(" ") + QString(16, QLatin1Char('-')),
                                             QStringLiteral("\r\n"), true, true};
    rig.engine.Form_Load();
    rig.host.clipboard = QStringLiteral("kept");
    run(rig.engine, QStringLiteral("StatReport"));
    // With an empty list the key must not touch the clipboard, or the user's own content would be
    // lost for nothing.
    EXPECT_EQ(rig.host.clipboard, QStringLiteral("kept"));
    run(rig.engine, QStringLiteral("5 Data 7 Data StatReport"));
    // The clipboard gets the whole report as one text, since separate writes would each replace
    // the one before.
    EXPECT_EQ(rig.host.clipboard, QStringLiteral("     5\r\n     7\r\n ----------------\r\n SUM=12\r\n AVE=6\r\n"));
    EXPECT_EQ(rig.engine.Label6(), QStringLiteral("Clipboard Get Data"));
    EXPECT_TRUE(rig.host.sent.isEmpty());
}

// The memory value and the running sum share Label7, and the memory comes first. The sum is still
// kept in its tag, so nothing is lost while the line shows 3.
TEST(CalcEngine, DataLeavesTheMemoryLineAloneWhileMemoryHoldsAValue)
{
    EngineRig rig;
    rig.engine.Form_Load();
    run(rig.engine, QStringLiteral("3 M+ C 5 Data"));
    EXPECT_EQ(rig.engine.Label7(), QStringLiteral("3"));
    EXPECT_FALSE(rig.engine.Label7Green());
    EXPECT_EQ(rig.engine.sumTag(), QStringLiteral("5"));
}

TEST(CalcEngine, CommaLocale)
{
    EngineRig rig(QLatin1Char(','));
    rig.engine.Form_Load();
    // Sums in the tag carry the comma and are read back whole.
    run(rig.engine, QStringLiteral("2 . 5 Data 1 Data"));
    EXPECT_EQ(rig.engine.sumTag(), QStringLiteral("3,5"));
    EXPECT_EQ(rig.engine.averageTag(), QStringLiteral("1,75"));
    EXPECT_EQ(rig.engine.Label7(), QStringLiteral("Sum=3,5"));
    // Labels take the comma; the entry keeps the point, so pi stays pi.
    run(rig.engine, QStringLiteral("1 . 5"));
    // The rate line is the entry times 1.18: 1.5 gives 1.77, shown with the comma.
    EXPECT_EQ(rig.engine.Label9(), QStringLiteral("1,77"));
    run(rig.engine, QStringLiteral("C pi"));
    EXPECT_EQ(rig.engine.Text1(), QStringLiteral("3.141592654"));
    run(rig.engine, QStringLiteral("* 2 ="));
    EXPECT_EQ(rig.engine.Label2(), QStringLiteral(" 6.283185308"));
    // "Back" takes the running result shown with a comma.
    run(rig.engine, QStringLiteral("C 2 . 5 + 1 Back + 1 ="));
    // If the comma were not understood when the result is read back, 2,5 would become 2 and the
    // sum 3.
    EXPECT_EQ(rig.engine.Label2(), QStringLiteral(" 3.5"));
}

// While 3 is being typed the line shows the waiting 12.5. After "=" the entry and the result are
// both 15.5, so the line goes blank.
TEST(CalcEngine, MessageLineShowsTheRunningResultOnlyWhileItDiffers)
{
    EngineRig rig;
    rig.engine.Form_Load();
    run(rig.engine, QStringLiteral("1 2 . 5 + 3"));
    EXPECT_EQ(rig.engine.Label6(), QStringLiteral("12.5"));
    run(rig.engine, QStringLiteral("="));
    EXPECT_EQ(rig.engine.Label6(), kBlank);
    EXPECT_EQ(rig.list.boxText, QStringLiteral(" 15.5")) << "the list box's text follows the entry";
    run(rig.engine, QStringLiteral("C"));
    EXPECT_EQ(rig.engine.Label6(), QStringLiteral("  "));
    EXPECT_EQ(rig.engine.Label3(), QStringLiteral("  "));
}

TEST(CalcEngine, OutputKeys)
{
    EngineRig rig;
    rig.engine.Form_Load();
    // The spy records only signals sent after it is made, so it has to exist before the first key.
    QSignalSpy focus(&rig.engine, &calculator::CalcEngine::focusToEquals);
    run(rig.engine, QStringLiteral("4 2 <SendValue>"));
    EXPECT_EQ(rig.host.sent, QStringList{QStringLiteral(" 42")});
    EXPECT_EQ(rig.host.clipboard, QStringLiteral(" 42"));
    EXPECT_EQ(rig.engine.Label6(), QStringLiteral("Clipboard Get Data"));
    EXPECT_EQ(focus.count(), 0);

    run(rig.engine, QStringLiteral("C 1 0 0 <Rate>"));
    EXPECT_EQ(rig.host.sent.last(), QStringLiteral("118"));
    EXPECT_EQ(rig.host.clipboard, QStringLiteral("118"));
    // The rate key moves the focus to the equals key, while the send key above did not.
    EXPECT_EQ(focus.count(), 1);
    run(rig.engine, QStringLiteral("<Tax.>"));
    EXPECT_EQ(rig.host.clipboard, QStringLiteral("18"));
    // The lines go out as shown, also when they show a confirmation.
    run(rig.engine, QStringLiteral("Tax Tax <Tax.>"));
    EXPECT_EQ(rig.host.clipboard, QStringLiteral("    Ok.    "));
}

TEST(CalcEngine, PasteTakesANumberOtherThanZero)
{
    // This type hides the Row of the whole file inside the test. The optional tells a clipboard
    // without text from one holding an empty text, and here the message is compared for each row.
    struct Row {
        std::optional<QString> clipboard;
        const char* display;
        const char* message;
    };
    // Reading stops at the first character that cannot belong to a number, so "12.5 kg" gives 12.5
    // and "kg" gives nothing. The two texts of a million characters check long input: the nines
    // overflow and are refused, while the long fraction rounds to 1.
    const Row rows[] = {
        {std::nullopt, "0.", ""},
        {QStringLiteral("0"), "0.", ""},
        {QStringLiteral("kg"), "0.", ""},
        {QStringLiteral("1E999"), "0.", ""},
        {QStringLiteral("12.5 kg"), "12.5", "Clipboard Send Data."},
        {QStringLiteral("-3"), "-3", "Clipboard Send Data."},
        {QString(1000000, QLatin1Char('9')), "0.", ""},
        {QStringLiteral("1.") + QString(1000000, QLatin1Char('0')) + QStringLiteral("1"), "1", "Clipboard Send Data."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.display);
        EngineRig rig;
        rig.engine.Form_Load();
        rig.host.clipboard = row.clipboard;
        run(rig.engine, QStringLiteral("Paste"));
        EXPECT_EQ(rig.engine.Label2(), QString::fromLatin1(row.display));
        EXPECT_EQ(rig.engine.Label6(), QString::fromLatin1(row.message));
    }
}

// The number has to be written with enough digits to read back exactly. Cut to fifteen digits it
// would round up to 1.79769313486232E308, which is past the range and would read as an overflow.
TEST(CalcEngine, TheLargestNumberPastedStaysANumberAtTheNextOperator)
{
    for (const char* pasted : {"1.7976931348623157E308", "-1.7976931348623157E308"}) {
        SCOPED_TRACE(pasted);
        EngineRig rig;
        rig.engine.Form_Load();
        rig.host.clipboard = QString::fromLatin1(pasted);
        run(rig.engine, QStringLiteral("Paste"));
        const auto entry = calculator::NumberText::read(rig.engine.Text1());
        EXPECT_FALSE(entry.overflow) << rig.engine.Text1().toStdString();
        EXPECT_EQ(std::abs(entry.value), std::numeric_limits<double>::max());
        // The "+" makes the engine read its own entry text again, and adding 0 must give back the
        // same number.
        run(rig.engine, QStringLiteral("+ 0 ="));
        EXPECT_NE(rig.engine.Label6(), QStringLiteral("Overflow"));
        EXPECT_EQ(std::abs(calculator::NumberText::read(rig.engine.Label2()).value), std::numeric_limits<double>::max());
    }
}

// Only a number above zero replaces the "0." at loading. The rig uses the comma locale, yet "12.5"
// is still read with a point. An unusable text such as "1E999" is ignored.
TEST(CalcEngine, LoadTakesAStartValueAboveZero)
{
    struct Row {
        const char* text;
        const char* display;
    };
    const Row rows[] = {{"12.5", "12.5"}, {"0", "0."}, {"-5", "0."}, {"", "0."}, {"7abc", "7"}, {"1E999", "0."}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EngineRig rig(QLatin1Char(','));
        rig.host.start = QString::fromLatin1(row.text);
        rig.engine.Form_Load();
        EXPECT_EQ(rig.engine.Label2(), QString::fromLatin1(row.display));
        EXPECT_EQ(rig.engine.Text1(), QString::fromLatin1(row.display));
    }
    EngineRig rig;
    rig.host.clearOnLoad = true;
    rig.host.clipboard = QStringLiteral("x");
    rig.list.items = {QStringLiteral("old")};
    rig.engine.Form_Load();
    // The clipboard must have no content at all, which is not the same as holding an empty text.
    EXPECT_FALSE(rig.host.clipboard.has_value());
    EXPECT_EQ(rig.list.count(), 0);
}

TEST(CalcEngine, OffAsksTheWindowToClose)
{
    EngineRig rig;
    rig.engine.Form_Load();
    // The engine does not close anything itself: it sends one signal and leaves the closing to the
    // window.
    QSignalSpy close(&rig.engine, &calculator::CalcEngine::closeRequested);
    run(rig.engine, QStringLiteral("OFF"));
    EXPECT_EQ(close.count(), 1);
}

TEST(CalcEngine, PowerAndFactAsPublicMembers)
{
    // Form_Load is not called here: both functions work from their arguments alone.
    EngineRig rig;
    EXPECT_EQ(rig.engine.power(3, 4), 81.0);
    EXPECT_EQ(rig.engine.power(-2, 3), -8.0);
    EXPECT_EQ(rig.engine.power(5, 0), 1.0);
    // 12! is the largest factorial that fits a signed 32-bit integer, since 13! is already
    // 6227020800.
    EXPECT_EQ(rig.engine.fact(12), 479001600);
    EXPECT_EQ(rig.engine.fact(1), 1);
    // For a negative argument the function reports the message and returns the argument unchanged,
    // so the caller keeps its number.
    EXPECT_EQ(rig.engine.fact(-3), -3);
    EXPECT_EQ(rig.host.status.last(), QStringLiteral("ILLEGAL NEAGETIVE FACTORIAL"));
}

// A number whose sum with the list's would leave the number range is not added:
// the key says Overflow, and the list, its count, sum and average stay as they were.
TEST(CalcEngine, DataPastTheNumberRangeSaysOverflowAndAddsNothing)
{
    EngineRig rig;
    rig.engine.Form_Load();
    rig.host.clipboard = QStringLiteral("1E308");
    run(rig.engine, QStringLiteral("Paste Data"));
    ASSERT_EQ(rig.list.items.size(), 1);
    // The texts are saved before the refused key and compared afterwards, so the test does not
    // depend on how 1E308 is written.
    const QString sum = rig.engine.sumTag();
    const QString average = rig.engine.averageTag();
    const QString line = rig.engine.Label7();
    // The clipboard still holds 1E308, so the sum would be 2E308, past the limit of about 1.8E308.
    run(rig.engine, QStringLiteral("Paste Data"));
    EXPECT_EQ(rig.engine.Label6(), QStringLiteral("Overflow"));
    ASSERT_FALSE(rig.host.status.isEmpty());
    EXPECT_EQ(rig.host.status.last(), QStringLiteral("Overflow"));
    EXPECT_EQ(rig.list.items.size(), 1);
    EXPECT_EQ(rig.engine.Label13(), QStringLiteral("n=1"));
    EXPECT_EQ(rig.engine.sumTag(), sum);
    EXPECT_EQ(rig.engine.averageTag(), average);
    EXPECT_EQ(rig.engine.Label7(), line);

    // A number in range is added as before.
    run(rig.engine, QStringLiteral("C 1 Data"));
    // A refused number must not block the list: 1E308 + 1 stays in range and is accepted as the
    // second item.
    EXPECT_EQ(rig.list.items.size(), 2);
    EXPECT_EQ(rig.engine.Label13(), QStringLiteral("n=2"));
}
