/*
 * Turns key presses into calculator state: an entry held as text, a running accumulator and one
 * pending operator, worked strictly left to right without precedence. Keys come in through press
 * or Form_KeyPress and end in a Command handler. A handler that changes the shown texts opens a
 * KeyScope and alters the entry through setEntry, whose refresh derives the display, message, rate
 * and tax lines from the entry and the accumulator. Arithmetic failures travel as exceptions and
 * are caught inside the handler. Form_Load puts the state and the angle unit at their starting
 * values.
 */
#include "calculator/calcengine.h"

#include "calculator/numbertext.h"

#include <QStringList>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace calculator {

namespace {

// The panel's own value of pi, used by the angle factors and the "pi" key.
constexpr double kPi = 3.141592654;
const QString kSection = QStringLiteral("Settings");

const QString kOverflow = QStringLiteral("Overflow");
const QString kDivisionByZero = QStringLiteral("Division by zero");
const QString kInvalidArgument = QStringLiteral("Invalid procedure call or argument");

// Writes a point whatever decimal point the panel shows, for text that goes into the entry and is
// read back as a number.
QString dotPlain(double v)
{
    return NumberText::plainForm(v, QLatin1Char('.'));
}

} // namespace

// Runs around every key: a message the key showed is written again after the
// key's last refresh, and the window hears once that the texts changed.
class CalcEngine::KeyScope {
public:
    // Only the outermost scope forgets the previous key's message, so a handler entered from
    // within another one does not lose the text already shown.
    explicit KeyScope(CalcEngine& engine) : e_(engine)
    {
        if (e_.keyDepth_++ == 0)
            e_.keyMessage_.reset();
    }
    ~KeyScope()
    {
        if (--e_.keyDepth_ != 0)
            return;
        // refresh rewrites message_ at each change of the entry, and failureReset shows its text
        // before it restores the entry. Without this copy that text would be lost. A handler that
        // assigns message_ directly gets no such help and must do it after its last setEntry.
        if (e_.keyMessage_)
            e_.message_ = *e_.keyMessage_;
        e_.keyMessage_.reset();
        // The depth is already zero here, so a slot that presses a key opens a new outermost scope
        // with its own signal.
        emit e_.changed();
    }
    // A copy would count the depth down a second time.
    KeyScope(const KeyScope&) = delete;
    KeyScope& operator=(const KeyScope&) = delete;

private:
    CalcEngine& e_;
};

namespace {

// Passes a finite value through and turns an infinity or a NaN into overflow_error. Each result
// that could leave the range goes through here before it is stored, so the accumulator and the
// memory keep their old value when the call throws.
double finite(double v)
{
    if (!std::isfinite(v))
        throw std::overflow_error("overflow");
    return v;
}

} // namespace

CalcEngine::CalcEngine(CalcHost& host, DataList& list, platform::SettingsStore settings, QChar decimalPoint)
    : host_(host), list_(list), settings_(std::move(settings)), decimalPoint_(decimalPoint)
{
}

// Built on the first call and shared afterwards. The array name and index select the handler and
// its argument; -1 marks a handler that takes no index. Captions must stay unique, because press
// takes the first match.
const std::vector<KeyDefinition>& CalcEngine::keys()
{
    static const std::vector<KeyDefinition> table = [] {
        std::vector<KeyDefinition> k;
        const auto add = [&k](const char* array, int index, const QString& caption) {
            k.push_back(KeyDefinition{QString::fromLatin1(array), index, caption});
        };
        for (int d = 0; d <= 9; ++d)
            add("Command1", d, QString::number(d));
        add("Command1", 10, QStringLiteral("."));
        add("Command1", 11, QStringLiteral("00"));
        add("Command2", 0, QStringLiteral("+"));
        add("Command2", 1, QStringLiteral("-"));
        add("Command2", 2, QStringLiteral("/"));
        add("Command2", 3, QStringLiteral("*"));
        add("Command2", 4, QStringLiteral("="));
        add("Command2", 5, QStringLiteral("ncr"));
        add("Command2", 7, QStringLiteral("npr"));
        add("Command2", 8, QStringLiteral("x^y"));
        add("Command3", -1, QStringLiteral("C"));
        add("Command4", 0, QStringLiteral("AC"));
        add("Command5", 0, QStringLiteral("sin"));
        add("Command5", 1, QStringLiteral("cos"));
        add("Command5", 2, QStringLiteral("tan"));
        add("Command5", 3, QStringLiteral("asin"));
        add("Command5", 4, QStringLiteral("acos"));
        add("Command5", 5, QStringLiteral("atan"));
        add("Command6", 0, QStringLiteral("1/ X"));
        add("Command6", 1, QStringLiteral("X \u00B2"));
        add("Command6", 2, QStringLiteral("Sq[x]"));
        add("Command6", 4, QStringLiteral("n !"));
        add("Command6", 8, QStringLiteral("X \u00B3"));
        add("Command7", 0, QStringLiteral("M +"));
        add("Command7", 1, QStringLiteral("M -"));
        add("Command7", 2, QStringLiteral("M *"));
        add("Command7", 3, QStringLiteral("M /"));
        add("Command7", 4, QStringLiteral("MR"));
        add("Command7", 5, QStringLiteral("MC"));
        add("Command8", -1, QStringLiteral("Rate"));
        add("Command9", 0, QStringLiteral("Rnd"));
        add("Command9", 1, QStringLiteral("pi"));
        add("Command9", 2, QStringLiteral("e"));
        add("Command9", 3, QStringLiteral("g"));
        add("Command9", 4, QStringLiteral("h"));
        add("Command10", 0, QStringLiteral("ln"));
        add("Command10", 1, QStringLiteral("log"));
        add("Command10", 2, QStringLiteral("e(x]"));
        add("Command11", -1, QStringLiteral("<--"));
        add("Command12", 0, QStringLiteral("AND"));
        add("Command12", 1, QStringLiteral("OR"));
        add("Command12", 2, QStringLiteral("NOT"));
        add("Command13", -1, QStringLiteral("OFF"));
        add("Command14", -1, QStringLiteral("+/-"));
        add("Command15", -1, QStringLiteral("<Send Value>"));
        add("Command16", -1, QStringLiteral("Mode"));
        add("Command17", -1, QStringLiteral("%"));
        add("Command18", -1, QStringLiteral("Back"));
        add("Command19", -1, QStringLiteral("Paste"));
        add("Command20", -1, QStringLiteral("<Rate>"));
        add("Command21", -1, QStringLiteral("Tax"));
        add("Command22", -1, QStringLiteral("Data"));
        add("Command23", -1, QStringLiteral("Stat Report"));
        add("Command24", -1, QStringLiteral("<Tax.>"));
        return k;
    }();
    return table;
}

// The match is exact, blanks included: "M +" finds a key and "M+" does not. An unknown caption
// returns false and changes nothing.
bool CalcEngine::press(const QString& caption)
{
    // "Rate" and "Tax" keep their array name while their caption reads "Set".
    for (const KeyDefinition& key : keys())
        if (key.caption == caption)
            return press(key.array, key.index);
    return false;
}

// Takes the number after the seven letters of "Command", so "Command10" goes to case 10; a tail
// that is not a number becomes 0 and returns false. True means that a handler was called, not that
// it acted: Command2 with index 6 returns true and does nothing.
bool CalcEngine::press(const QString& array, int index)
{
    if (!array.startsWith(QLatin1String("Command")))
        return false;
    const int number = array.mid(7).toInt();
    switch (number) {
    case 1: Command1_Click(index); return true;
    case 2: Command2_Click(index); return true;
    case 3: Command3_Click(); return true;
    case 4: Command4_Click(index); return true;
    case 5: Command5_Click(index); return true;
    case 6: Command6_Click(index); return true;
    case 7: Command7_Click(index); return true;
    case 8: Command8_Click(); return true;
    case 9: Command9_Click(index); return true;
    case 10: Command10_Click(index); return true;
    case 11: Command11_Click(); return true;
    case 12: Command12_Click(index); return true;
    case 13: Command13_Click(); return true;
    case 14: Command14_Click(); return true;
    case 15: Command15_Click(); return true;
    case 16: Command16_Click(); return true;
    case 17: Command17_Click(); return true;
    case 18: Command18_Click(); return true;
    case 19: Command19_Click(); return true;
    case 20: Command20_Click(); return true;
    case 21: Command21_Click(); return true;
    case 22: Command22_Click(); return true;
    case 23: Command23_Click(); return true;
    case 24: Command24_Click(); return true;
    default: return false;
    }
}

// ---- Building blocks ----

QString CalcEngine::plain(double v) const
{
    return NumberText::plainForm(v, decimalPoint_);
}

// Reads the entry's text anew at each call, so the value follows every setEntry at once. It throws
// Failure on overflow, and each caller has to catch that.
double CalcEngine::x() const
{
    const NumberText::Reading r = NumberText::read(entry_);
    if (r.overflow)
        throw Failure{kOverflow};
    return r.value;
}

QString CalcEngine::enteredNumber() const
{
    // The entry's text as it stands, the blank before a number (the place of its
    // sign) included: the setting is stored as the entry shows, and reads back as
    // the same number.
    return entry_;
}

QString CalcEngine::storedSetting(const QString& key, const QString& fallback) const
{
    return settings_.value(host_.settingsApplication(), kSection, key, fallback);
}

// Looks the setting up at each call, so a newly stored rate counts from the next refresh on.
double CalcEngine::readSetting(const QString& key, const QString& fallback) const
{
    const NumberText::Reading r = NumberText::read(storedSetting(key, fallback));
    if (r.overflow)
        throw Failure{kOverflow};
    return r.value;
}

// Every change of the entry passes through here, which keeps the derived lines in step with it. An
// unchanged text returns early without a refresh, so callers that need the message line blank must
// set it themselves.
void CalcEngine::setEntry(const QString& text)
{
    if (text == entry_)
        return;
    entry_ = text;
    refresh();
}

void CalcEngine::refresh()
{
    display_ = entry_;
    // Each step that fails (a value out of range) is skipped.
    message_ = accumulator_ == 0.0 ? QStringLiteral(" ") : plain(accumulator_);
    try {
        // The accumulator is compared through the same text form the entry uses. After an operator
        // the entry holds just that text, so 1/3 reads equal despite any rounding and is not shown
        // twice.
        if (NumberText::read(NumberText::signedForm(accumulator_)).value == x())
            message_ = QStringLiteral(" ");
    } catch (const Failure&) {
    }
    list_.setText(entry_);
    // With a stored rate of 1.18 an entry of 100 shows 118. If the reading or the product fails,
    // the line keeps its earlier text and the tax line is still tried.
    try {
        rateLine_ = plain(finite(x() * readSetting(QStringLiteral("Rate"), QStringLiteral("1.18"))));
    } catch (...) {
    }
    try {
        taxLine_ = plain(finite(x() * readSetting(QStringLiteral("Tax"), QStringLiteral("0.18"))));
    } catch (...) {
    }
}

// Call it inside a KeyScope: the next outermost scope drops the kept copy when it opens, so
// without one the text lasts only until the next refresh. The status goes to the host at once.
void CalcEngine::showMessage(const QString& line, const QString& status)
{
    message_ = line;
    keyMessage_ = line;
    host_.showStatus(status);
}

// The scope is here for its changed signal. If a key is running and has called showMessage, that
// message still wins when the key ends.
void CalcEngine::setMessageLine(const QString& text)
{
    KeyScope scope(*this);
    message_ = text;
}

// Gives up the whole calculation but leaves the number that failed on display. With entryStarted_
// false the next digit replaces that number, and the memory and the data list are not touched.
void CalcEngine::failureReset(const Failure& failure, const QString& savedEntry)
{
    showMessage(failure.description, failure.description);
    setEntry(savedEntry);
    pointEntered_ = false;
    accumulator_ = 0.0;
    entryStarted_ = false;
    pendingOp_ = 0;
    opJustPressed_ = false;
}

float CalcEngine::nextRandom()
{
    // A 24-bit sequence, unseeded: every panel starts with the same numbers.
    random_ = (random_ * 1140671485u + 12820163u) & 0xFFFFFFu;
    // The mask leaves 24 bits, which a float holds exactly. Dividing by 2 to the 24th therefore
    // gives a value from 0 up to but never reaching 1.
    return static_cast<float>(random_) / 16777216.0f;
}

namespace {

// A value cut toward zero into a 32-bit integer; beyond its range: Overflow.
std::int32_t truncated(double v)
{
    const double t = std::trunc(v);
    // The test is written as a negation so that a NaN, which fails both comparisons, is refused
    // too. It has to come before the cast, which is undefined outside the range. 2.9 gives 2, -2.9
    // gives -2 and 2147483648 throws.
    if (!(t >= double(std::numeric_limits<std::int32_t>::min()) && t <= double(std::numeric_limits<std::int32_t>::max())))
        throw std::overflow_error("overflow");
    return static_cast<std::int32_t>(t);
}

// To the nearest whole number, a half to the even neighbour.
std::int32_t roundedEven(double v)
{
    // Relies on the default rounding mode of the floating-point environment: 2.5 becomes 2 and 3.5
    // becomes 4.
    const double t = std::nearbyint(v);
    if (!(t >= double(std::numeric_limits<std::int32_t>::min()) && t <= double(std::numeric_limits<std::int32_t>::max())))
        throw std::overflow_error("overflow");
    return static_cast<std::int32_t>(t);
}

} // namespace

// The exponent is already whole, since evaluate cuts it first: 2 to the 3.9 gives 8. A negative
// exponent shows a message and yields 0.
double CalcEngine::power(double x, std::int32_t y)
{
    if (y < 0) {
        showMessage(QStringLiteral("ILLEGAL. OWER LESTHAN 0."), QStringLiteral("ILLEGAL OWER LESTHAN 0."));
        return 0.0;
    }
    // One multiplication per unit of the exponent, as far as that stays quick;
    // beyond it the library's power of an integer exponent gives the same value
    // without freezing the window.
    constexpr std::int32_t kStepLimit = 100000;
    if (y > kStepLimit)
        return finite(std::pow(x, double(y)));
    // An exponent of 0 skips the loop and gives 1.
    double result = 1.0;
    for (; y > 0; --y) {
        result = finite(result * x);
        // A product that has shrunk to zero stays zero, so the remaining steps are left out.
        if (result == 0.0)
            break;
    }
    return result;
}

// Works for 1 to 12 only. Outside that range it shows a message and hands n back unchanged, so a
// caller cannot tell a refusal from the result and must check the range first if the difference
// matters, as combinations does.
std::int32_t CalcEngine::fact(std::int32_t n)
{
    if (n >= 13) {
        showMessage(QStringLiteral("VALUE TOO LARGE"), QStringLiteral("VALUE TOO LARGE"));
        return n;
    }
    if (n <= 0) {
        showMessage(QStringLiteral("ILLEGAL NEAGETIVE FACTORIAL"), QStringLiteral("ILLEGAL NEAGETIVE FACTORIAL"));
        return n;
    }
    std::int32_t result = 1;
    for (; n > 0; --n)
        result *= n;
    return result;
}

// ---- Load and keyboard ----

void CalcEngine::Form_Load()
{
    KeyScope scope(*this);
    memory_ = 0.0;
    pointEntered_ = false;
    accumulator_ = 0.0;
    entryStarted_ = false;
    pendingOp_ = 0;
    opJustPressed_ = false;
    if (host_.clearsClipboardOnLoad())
        host_.clearClipboard();
    // The factor is radians per unit of the current angle mode: sine, cosine and tangent multiply
    // by it and the arctangent divides by it. 90 degrees become about 1.5708.
    angleFactor_ = kPi / 180.0;
    angleMode_ = QStringLiteral("DEG");
    list_.clear();
    const NumberText::Reading start = NumberText::read(host_.startValueText());
    // Only a positive start value is taken over; zero, a negative number or one too large leaves
    // the entry as it was.
    if (!start.overflow && start.value > 0.0) {
        // "." in every locale, so the entry reads back as the same value.
        display_ = dotPlain(start.value);
        setEntry(display_);
    }
}

// Typed characters run the same handlers as the keys of the panel. False means the character was
// not used and nothing changed.
bool CalcEngine::Form_KeyPress(QChar c)
{
    const char16_t u = c.unicode();
    if (u == '.') {
        Command1_Click(10);
    } else if (u >= '0' && u <= '9') {
        Command1_Click(u - '0');
    } else if (u == '+') {
        Command2_Click(Plus);
    } else if (u == '-') {
        Command2_Click(Minus);
    } else if (u == '/') {
        Command2_Click(Divide);
    } else if (u == '*') {
        Command2_Click(Times);
    } else if (u == '=') {
        Command2_Click(Equals);
    } else if (u == 'c' || u == 'C') {
        KeyScope scope(*this);
        pointEntered_ = false;
        accumulator_ = 0.0;
        entryStarted_ = false;
        pendingOp_ = 0;
        setEntry(QStringLiteral(" 0"));
    } else if (u == 'd' || u == 'D') {
        // Drops only the number being typed. The accumulator and the pending operator stay, so 5 +
        // 7 d 3 = gives 8.
        KeyScope scope(*this);
        setEntry(QStringLiteral(" 0"));
    } else {
        return false;
    }
    return true;
}

// ---- Entry and operators ----

void CalcEngine::Command1_Click(int index)
{
    if (index < 0 || index > 11)
        return;
    KeyScope scope(*this);
    const QString c = index == 10 ? QStringLiteral(".") : index == 11 ? QStringLiteral("00") : QString::number(index);
    // A number typed after equals starts a new calculation. Operator 0 is plus, so the new number
    // will simply be added to an accumulator of 0; the same holds wherever pendingOp_ is set to 0.
    if (pendingOp_ == Equals) {
        accumulator_ = 0.0;
        setEntry(QStringLiteral(" "));
        pendingOp_ = 0;
    }
    opJustPressed_ = false;
    // The first digit after an operator replaces the result on display. The entry restarts with
    // the blank that holds the place of the sign.
    if (!entryStarted_)
        setEntry(QStringLiteral(" "));
    entryStarted_ = true;
    if (index == 10) {
        // A second point is refused and the entry stays: 1.5 followed by a point is still 1.5.
        if (pointEntered_) {
            showMessage(QStringLiteral("ILLEGAL PEXARD"), QStringLiteral("ILLEGAL PEXARD"));
            return;
        }
        setEntry(entry_ + c);
        pointEntered_ = true;
        return;
    }
    // A lone zero is replaced rather than extended, so 0 then 7 reads 7 and not 07.
    if (entry_ == QLatin1String(" 0"))
        setEntry(QStringLiteral(" ") + c);
    else
        setEntry(entry_ + c);
}

// Applies the pending operator, with the accumulator as left operand and xv as right one. When
// equals is pending nothing is computed, so the result stands until an operator follows: 5 + 3 = *
// 2 = gives 16.
void CalcEngine::evaluate(double xv)
{
    switch (pendingOp_) {
    case Plus:
        accumulator_ = finite(xv + accumulator_);
        break;
    case Minus:
        accumulator_ = finite(accumulator_ - xv);
        break;
    case Divide:
        // After a zero divisor the accumulator keeps its value, and Command2_Click writes that to
        // the entry: 8 / 0 = shows the message and leaves 8.
        if (xv != 0.0)
            accumulator_ = finite(accumulator_ / xv);
        else
            showMessage(QStringLiteral("ILLEGAL DIVIDE 0"), QStringLiteral("ILLEGAL DIVIDE 0"));
        break;
    case Times:
        accumulator_ = finite(xv * accumulator_);
        break;
    case Ncr:
    case Npr:
        combinations(pendingOp_ == Npr, xv);
        break;
    case Power:
        if (accumulator_ != 0.0 && !entry_.isEmpty())
            accumulator_ = power(accumulator_, truncated(xv));
        else
            showMessage(QStringLiteral("ILLEGAL. INVALIED ENTRIES"), QStringLiteral("ILLEGAL. INVALIED ENTRIES"));
        break;
    default:
        break;
    }
}

// The accumulator supplies n and the entry r, both cut toward zero. For n = 5 and r = 2 the
// factorials are 120, 6 and 2, which gives 10 combinations or 20 permutations.
void CalcEngine::combinations(bool permutations, double xv)
{
    const std::int32_t n = truncated(accumulator_);
    const std::int32_t r = truncated(xv);
    if (!(n >= 1 && r >= 0 && r <= n)) {
        const QString text = permutations ? QStringLiteral("ILLEGAL ENTRIES of N,R")
                                          : QStringLiteral("ILLEGAL ENTRIES of N,R ");
        showMessage(text, text);
        return;
    }
    // Factorials stop at 12 (13! leaves 32 bits): larger counts are refused
    // rather than divided into a meaningless quotient.
    if (n >= 13) {
        showMessage(QStringLiteral("VALUE TOO LARGE"), QStringLiteral("VALUE TOO LARGE"));
        return;
    }
    const std::int32_t whole = fact(n);
    // fact refuses 0, so the value 1 for 0! is supplied here and again for r below.
    const std::int32_t rest = n - r == 0 ? 1 : fact(n - r);
    if (permutations) {
        accumulator_ = double(whole) / double(rest);
    } else {
        const std::int32_t chosen = r == 0 ? 1 : fact(r);
        // The product cannot leave 32 bits: it divides n!, and n is at most 12 here.
        accumulator_ = double(whole) / double(rest * chosen);
    }
}

// The entry is worked into the accumulator with the operator pressed before; the new one only
// becomes pending. That gives the left-to-right order: 2 + 3 * 4 = is 20.
void CalcEngine::Command2_Click(int index)
{
    static const QString indicators[] = {QStringLiteral("+ "), QStringLiteral("- "), QStringLiteral("/ "),
                                         QStringLiteral("* "), QStringLiteral("  "), QStringLiteral("nc"),
                                         QString(),            QStringLiteral("np"), QStringLiteral("^ ")};
    if (index < 0 || index > 8 || index == 6)
        return;
    KeyScope scope(*this);
    operator_ = indicators[index];
    const QString saved = entry_;
    try {
        try {
            // A second operator in a row only replaces the first: 5 + * 3 = gives 15. Equals
            // evaluates in any case and uses the entry on display, so 5 + = gives 10.
            if (index == Equals || !opJustPressed_) {
                evaluate(x());
                setEntry(NumberText::signedForm(accumulator_));
                entryStarted_ = false;
            }
            opJustPressed_ = true;
            // Must come after evaluate, which still needs the previous operator.
            pendingOp_ = index;
            pointEntered_ = false;
        } catch (const std::overflow_error&) {
            // Turned into a Failure so that the outer handler covers both an entry too large to
            // read and a result out of range.
            throw Failure{kOverflow};
        }
    } catch (const Failure& failure) {
        failureReset(failure, saved);
    }
}

// ---- Clearing and editing ----

void CalcEngine::clearKey()
{
    setEntry(QStringLiteral(" 0"));
    operator_ = QStringLiteral("  ");
    accumulator_ = 0.0;
    pointEntered_ = false;
    // The refresh inside setEntry ran before the accumulator was zeroed and may have put the old
    // running result here, so the line is blanked afterwards.
    message_ = QStringLiteral("  ");
    if (memory_ != 0.0)
        memoryLine_ = plain(memory_);
}

void CalcEngine::Command3_Click()
{
    KeyScope scope(*this);
    clearKey();
}

// Clears the memory and the data list as well, which the C key leaves alone. The angle mode and
// the stored rate and tax stay.
void CalcEngine::Command4_Click(int index)
{
    if (index != 0)
        return;
    KeyScope scope(*this);
    memory_ = 0.0;
    pointEntered_ = false;
    accumulator_ = 0.0;
    entryStarted_ = false;
    pendingOp_ = 0;
    opJustPressed_ = false;
    list_.clear();
    sum_.clear();
    count_ = QStringLiteral("  ");
    setEntry(QStringLiteral(" 0"));
    operator_ = QStringLiteral("  ");
    // Set by hand because setEntry does not refresh when the entry already reads " 0".
    message_ = QStringLiteral(" ");
    memoryLine_ = QStringLiteral(" ");
    memoryMark_ = QStringLiteral(" ");
}

void CalcEngine::Command11_Click()
{
    KeyScope scope(*this);
    emit focusToEquals();
    if (entry_.isEmpty())
        return;
    setEntry(entry_.left(entry_.size() - 1));
}

// Only asks for the window to be closed. No text changes, so there is no KeyScope.
void CalcEngine::Command13_Click()
{
    emit closeRequested();
}

void CalcEngine::Command14_Click()
{
    KeyScope scope(*this);
    try {
        setEntry(NumberText::signedForm(-1.0 * x()));
    } catch (const Failure&) {
    }
}

void CalcEngine::Command18_Click()
{
    // Only while the message line shows the running result.
    if (!NumberText::isPlainNumber(message_, decimalPoint_))
        return;
    KeyScope scope(*this);
    pointEntered_ = false;
    accumulator_ = 0.0;
    entryStarted_ = false;
    pendingOp_ = 0;
    opJustPressed_ = false;
    // Copied first, because the refresh inside setEntry overwrites message_.
    QString running = message_;
    // The message line uses the panel's decimal point but the entry needs a point: "12,5" becomes
    // "12.5".
    running.replace(decimalPoint_, QLatin1Char('.'));
    setEntry(running);
    message_ = QStringLiteral(" ");
    operator_ = QStringLiteral(" ");
    emit focusToEquals();
}

// ---- Scientific keys ----

void CalcEngine::Command16_Click()
{
    KeyScope scope(*this);
    // Each press moves one step through DEG, RAD and GRAD. The name and the factor must change
    // together, and the entry is not converted.
    if (angleMode_ == QLatin1String("DEG")) {
        angleMode_ = QStringLiteral("RAD");
        angleFactor_ = 1.0;
    } else if (angleMode_ == QLatin1String("RAD")) {
        angleMode_ = QStringLiteral("GRAD");
        angleFactor_ = kPi / 200.0;
    } else if (angleMode_ == QLatin1String("GRAD")) {
        angleMode_ = QStringLiteral("DEG");
        angleFactor_ = kPi / 180.0;
    }
}

void CalcEngine::Command5_Click(int index)
{
    if (index < 0 || index > 5)
        return;
    KeyScope scope(*this);
    const QString saved = entry_;
    try {
        try {
            switch (index) {
            case 0:
                setEntry(NumberText::signedForm(finite(std::sin(x() * angleFactor_))));
                break;
            case 1:
                setEntry(NumberText::signedForm(finite(std::cos(x() * angleFactor_))));
                break;
            case 2: {
                // One angle serves the test and the quotient, so the cosine checked is the one
                // divided by.
                const double a = x() * angleFactor_;
                if (std::cos(a) == 0.0)
                    showMessage(QStringLiteral("ILLEGAL. DIVIDE BY ZERO "), QStringLiteral("ILLEGAL DIVIDE BY ZERO "));
                else
                    setEntry(NumberText::signedForm(finite(std::sin(a) / std::cos(a))));
                break;
            }
            case 5:
                // The arctangent comes in radians and is divided by the factor: 1 gives about 45
                // in DEG.
                setEntry(NumberText::signedForm(finite(std::atan(x()) / angleFactor_)));
                break;
            default: // "asin" and "acos" have no action
                break;
            }
        } catch (const std::overflow_error&) {
            throw Failure{kOverflow};
        }
    } catch (const Failure& failure) {
        // A failure here ends the whole calculation, not just this key, unlike the logarithm keys,
        // which leave the accumulator and operator alone.
        failureReset(failure, saved);
    }
}

void CalcEngine::Command10_Click(int index)
{
    if (index < 0 || index > 2)
        return;
    KeyScope scope(*this);
    try {
        const double v = x();
        if (index == 2) {
            // The limit lies below the point near 709.8 where the exponential leaves the range of
            // a double, so the result needs no finite check.
            if (v >= 700.0)
                showMessage(QStringLiteral("OVERFLOW. VALUE TOO BIG"), QStringLiteral("OVERFLOW VALUE TOO BIG"));
            else
                setEntry(NumberText::signedForm(std::exp(v)));
        } else if (v <= 0.0) {
            showMessage(index == 0 ? QStringLiteral("ILLEGAL. LOG NON POSITIVE") : QStringLiteral("ILLEGAL.LOG NON POSITIVE"),
                        QStringLiteral("ILLEGAL LOG NON POSITIVE"));
        } else {
            setEntry(NumberText::signedForm(index == 0 ? std::log(v) : std::log(v) / std::log(10.0)));
        }
    } catch (const Failure&) {
        // A value that does not read leaves the entry as it is.
    }
}

void CalcEngine::Command6_Click(int index)
{
    if (!(index == 0 || index == 1 || index == 2 || index == 4 || index == 8))
        return;
    KeyScope scope(*this);
    const QString saved = entry_;
    // The failure is held back because the reset below depends on it, and its message must come
    // after that reset.
    std::optional<Failure> failed;
    emit focusToEquals();
    try {
        try {
            const double v = x();
            switch (index) {
            case 0:
                if (v == 0.0)
                    throw Failure{kDivisionByZero};
                setEntry(NumberText::signedForm(finite(1.0 / v)));
                break;
            case 1:
                setEntry(NumberText::signedForm(finite(v * v)));
                break;
            case 2:
                if (v < 0.0)
                    throw Failure{kInvalidArgument};
                setEntry(NumberText::signedForm(std::sqrt(v)));
                break;
            case 4:
                // A half goes to the even neighbour, so 4.5 counts as 4 and gives 24. When fact
                // refuses, the rounded number itself is written to the entry beside the message.
                setEntry(NumberText::signedForm(fact(roundedEven(v))));
                break;
            case 8:
                setEntry(NumberText::signedForm(finite(v * finite(v * v))));
                break;
            default:
                break;
            }
        } catch (const std::overflow_error&) {
            throw Failure{kOverflow};
        }
    } catch (const Failure& failure) {
        failed = failure;
    }
    // In 5 + 4 X² = a number was typed after the operator, so the calculation goes on and gives
    // 21. In 9 + Sq[x] none was, so the 3 stands alone and the 9 is dropped. The host may ask for
    // the state to be kept when the function failed.
    if (opJustPressed_ && !(failed && host_.functionFailureKeepsState())) {
        // Right after an operator the result starts a new calculation.
        pointEntered_ = false;
        accumulator_ = 0.0;
        entryStarted_ = false;
        pendingOp_ = 0;
        opJustPressed_ = false;
        message_ = QStringLiteral(" ");
    }
    if (failed) {
        showMessage(failed->description, failed->description);
        setEntry(saved);
    }
}

void CalcEngine::Command17_Click()
{
    KeyScope scope(*this);
    try {
        // Takes the entry as a percentage of the accumulator: in 200 + 15 % the entry becomes 30,
        // and equals then gives 230. On a failure the entry stays.
        setEntry(NumberText::signedForm(finite(x() * accumulator_ / 100.0)));
    } catch (...) {
    }
    entryStarted_ = false;
    opJustPressed_ = true;
    pointEntered_ = false;
}

void CalcEngine::Command9_Click(int index)
{
    if (index < 0 || index > 4)
        return;
    KeyScope scope(*this);
    switch (index) {
    case 0:
        setEntry(NumberText::signedFormSingle(nextRandom()));
        break;
    case 1:
        setEntry(dotPlain(kPi));
        break;
    case 2:
        setEntry(dotPlain(2.718281828));
        break;
    case 3:
        setEntry(dotPlain(9.86));
        break;
    case 4:
        setEntry(QStringLiteral("6.625"));
        break;
    default:
        break;
    }
    // The constant counts as a typed number, so the next operator evaluates with it instead of
    // merely replacing the pending one.
    opJustPressed_ = false;
    entryStarted_ = true;
}

void CalcEngine::Command12_Click(int)
{
    // "AND", "OR" and "NOT" are keys without an action.
}

// ---- Memory, tax and rate ----

void CalcEngine::Command7_Click(int index)
{
    if (index < 0 || index > 5)
        return;
    KeyScope scope(*this);
    // Green belongs to the "Sum=" text that the Data key puts on this line; any memory key ends
    // that.
    memoryLineGreen_ = false;
    try {
        try {
            switch (index) {
            case 0:
                memory_ = finite(memory_ + x());
                break;
            case 1:
                memory_ = finite(memory_ - x());
                break;
            case 2:
                memory_ = finite(memory_ * x());
                break;
            case 3:
                if (x() == 0.0)
                    showMessage(QStringLiteral("ILLEGAL. DIVIDE 0 ERROR "), QStringLiteral("ILLEGAL. DIVIDE 0 ERROR "));
                else
                    memory_ = finite(memory_ / x());
                break;
            case 4:
                setEntry(NumberText::signedForm(memory_));
                accumulator_ = x();
                break;
            case 5:
                // Blanked here because the update after the switch runs only for a memory other
                // than zero.
                memoryMark_ = QStringLiteral(" ");
                memoryLine_ = QStringLiteral(" ");
                memory_ = 0.0;
                break;
            default:
                break;
            }
        } catch (const std::overflow_error&) {
            // The memory keeps its value; the message says the key did not act,
            // rather than leave a value that looks like its result.
            showMessage(kOverflow, kOverflow);
        }
    } catch (const Failure& failure) {
        showMessage(failure.description, failure.description);
    }
    if (memory_ != 0.0) {
        memoryLine_ = plain(memory_);
        memoryMark_ = QStringLiteral("M");
    }
}

// Works in two presses. With a number other than zero entered, the first asks and turns the
// caption to "Set"; the second stores the entry as it reads then, even if it was edited in
// between. With a zero entry the stored value is shown instead.
void CalcEngine::Command21_Click()
{
    KeyScope scope(*this);
    if (taxCaption_ == QLatin1String("Set")) {
        taxCaption_ = QStringLiteral("Tax");
        settings_.setValue(host_.settingsApplication(), kSection, QStringLiteral("Tax"), enteredNumber());
        // No refresh follows, so this text stays until the entry next changes.
        taxLine_ = QStringLiteral("    Ok.    ");
        return;
    }
    try {
        if (x() != 0.0) {
            taxCaption_ = QStringLiteral("Set");
            taxLine_ = QStringLiteral("Set Tax: ") + entry_ + QStringLiteral(" ?");
            return;
        }
    } catch (const Failure&) {
        return;
    }
    taxLine_ = QStringLiteral("Tax: ") + storedSetting(QStringLiteral("Tax"), QStringLiteral("1.20"));
}

// The same two presses as for the tax, for the factor behind the rate line: once 1.2 is stored, an
// entry of 50 shows 60 there.
void CalcEngine::Command8_Click()
{
    KeyScope scope(*this);
    if (rateCaption_ == QLatin1String("Set")) {
        rateCaption_ = QStringLiteral("Rate");
        settings_.setValue(host_.settingsApplication(), kSection, QStringLiteral("Rate"), enteredNumber());
        rateLine_ = QStringLiteral("    Ok.    ");
        return;
    }
    try {
        if (x() != 0.0) {
            rateCaption_ = QStringLiteral("Set");
            rateLine_ = QStringLiteral("Set Rate: ") + entry_ + QStringLiteral(" ?");
            return;
        }
    } catch (const Failure&) {
        return;
    }
    rateLine_ = QStringLiteral("Rate= ") + storedSetting(QStringLiteral("Rate"), QStringLiteral("1.20"));
}

// ---- Output to the host, data list ----

void CalcEngine::Command15_Click()
{
    KeyScope scope(*this);
    host_.setClipboardText(entry_);
    // Nothing after this touches the entry, so a direct assignment is enough to keep the text
    // until the key ends.
    message_ = QStringLiteral("Clipboard Get Data");
    host_.sendToHost(display_);
}

// Hands over the line as it is shown, without computing it again.
void CalcEngine::Command20_Click()
{
    KeyScope scope(*this);
    host_.sendToHost(rateLine_);
    host_.setClipboardText(rateLine_);
    message_ = QStringLiteral("Clipboard Get Data");
    emit focusToEquals();
}

void CalcEngine::Command24_Click()
{
    KeyScope scope(*this);
    host_.sendToHost(taxLine_);
    host_.setClipboardText(taxLine_);
    message_ = QStringLiteral("Clipboard Get Data");
    emit focusToEquals();
}

void CalcEngine::Command19_Click()
{
    if (!host_.clipboardHasText())
        return;
    const NumberText::Reading r = NumberText::read(host_.clipboardText());
    // A clipboard text that reads as zero counts as no number. Leaving before the scope opens
    // means that no change is signalled.
    if (r.overflow || r.value == 0.0)
        return;
    KeyScope scope(*this);
    // Writes the value that was read, not the raw clipboard text, so the entry holds a plain
    // number.
    setEntry(dotPlain(r.value));
    message_ = QStringLiteral("Clipboard Send Data.");
}

namespace {

// Sums are kept in the plain form, whose separator may be a comma.
NumberText::Reading readTag(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return NumberText::read(text);
}

} // namespace

// Lists the shown number and brings count, sum and average up to date: with 10 listed, adding 20
// gives n=2, a sum of 30 and an average of 15.
void CalcEngine::Command22_Click()
{
    KeyScope scope(*this);
    const NumberText::Reading old = readTag(sum_);
    const NumberText::Reading shown = readTag(display_);
    // Checked before the item is added, so the list and the sum cannot drift apart.
    if (old.overflow || shown.overflow || !std::isfinite(old.value + shown.value)) {
        // A number the sum cannot take is not added: a list whose sum and average
        // leave it out would give wrong results with no word.
        showMessage(kOverflow, kOverflow);
        return;
    }
    list_.addItem(display_);
    const int items = list_.count();
    countVisible_ = true;
    count_ = QStringLiteral("n=") + QString::number(items);
    sum_ = plain(old.value + shown.value);
    // The sum borrows the memory's line, so it is shown there only while the memory is empty.
    if (memory_ == 0.0) {
        memoryLineGreen_ = true;
        memoryLine_ = QStringLiteral("Sum=") + sum_;
    }
    const NumberText::Reading total = readTag(sum_);
    if (!total.overflow && items > 0)
        average_ = plain(total.value / items);
    // Comes last because it resets the entry, and with it display_, which the steps above still
    // read.
    clearKey();
}

// Does nothing for an empty list. Otherwise the average goes to the list's text first, even when
// the host allows no report.
void CalcEngine::Command23_Click()
{
    const int items = list_.count();
    if (items == 0)
        return;
    KeyScope scope(*this);
    list_.setText(QStringLiteral("Ave=") + average_);
    if (!host_.reportAllowed())
        return;
    const ReportShape shape = host_.reportShape();
    QStringList lines;
    for (int i = 0; i < items; ++i)
        lines.append(shape.indent + list_.item(i) + shape.lineEnd);
    lines.append(shape.rule + shape.lineEnd);
    lines.append(QStringLiteral(" SUM=") + sum_ + shape.lineEnd);
    lines.append(QStringLiteral(" AVE=") + average_ + shape.lineEnd);
    // The clipboard gets the report as one text, since each new text would replace the one before;
    // the host gets it line by line.
    if (shape.toClipboard) {
        host_.setClipboardText(lines.join(QString()));
        message_ = QStringLiteral("Clipboard Get Data");
    } else {
        for (const QString& line : lines)
            host_.sendToHost(line);
    }
    if (shape.emptiesList) {
        // The next average covers the values listed after this report only.
        list_.clear();
        // The sum must go with the items, because the average divides it by the list's count: with
        // 30 left over, a first new item of 10 would average 40.
        sum_.clear();
    }
}

} // namespace calculator
