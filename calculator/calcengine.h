#pragma once

#include "calculator/calchost.h"

#include "platform/core/settingsstore.h"

#include <QChar>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace calculator {

// One key of the panel: its control array (or single control), index and caption.
struct KeyDefinition {
    QString array; // "Command1" ... "Command25"
    int index;     // -1 for a single key
    QString caption;
};

// The calculator without its window: the running result, the entry being typed,
// the texts of the display's labels, the tags of "Data" and "Stat Report", and
// every key's action. The window shows these texts and forwards its clicks and
// typed characters here; the host carries what differs between programs.
//
// Operators work strictly left to right without precedence (5 + 3 * 2 = is 16).
// Every change of the entry runs the refresh (display, message line, list text,
// rate and tax lines). A key's message stays on the message line even when the
// key also rewrites the entry. Results and readings beyond the double range are
// the "Overflow" failure; nothing shows infinity.
class CalcEngine : public QObject {
    Q_OBJECT

public:
    // The operators, as their index in the operator keys (`Command2`).
    enum Op : std::int16_t { Plus = 0, Minus = 1, Divide = 2, Times = 3, Equals = 4, Ncr = 5, Npr = 7, Power = 8 };

    // `decimalPoint`: the separator of the plain form (the user's locale).
    CalcEngine(CalcHost& host, DataList& list, platform::SettingsStore settings, QChar decimalPoint);

    // Every key of the panel, in the order the window lays them out.
    [[nodiscard]] static const std::vector<KeyDefinition>& keys();
    // Presses the key with this caption (tests and the window's table); false for
    // an unknown caption. "?" is the window's own.
    bool press(const QString& caption);
    bool press(const QString& array, int index);

    // The load: state to zero, degrees, the list emptied, the start value.
    void Form_Load();

    // A typed character; true when the keyboard table knows it.
    bool Form_KeyPress(QChar c);

    void Command1_Click(int index); // "0" to "9", "." (10), "00" (11)
    void Command2_Click(int index); // operators
    void Command3_Click();          // "C"
    void Command4_Click(int index); // "AC"
    void Command5_Click(int index); // trigonometry
    void Command6_Click(int index); // one-operand functions
    void Command7_Click(int index); // memory
    void Command8_Click();          // "Rate"
    void Command9_Click(int index); // constants
    void Command10_Click(int index); // ln, log, e(x]
    void Command11_Click();          // "<--"
    void Command12_Click(int index); // "AND", "OR", "NOT": no action
    void Command13_Click();          // "OFF"
    void Command14_Click();          // "+/-"
    void Command15_Click();          // "<Send Value>"
    void Command16_Click();          // "Mode"
    void Command17_Click();          // "%"
    void Command18_Click();          // "Back"
    void Command19_Click();          // "Paste"
    void Command20_Click();          // "<Rate>"
    void Command21_Click();          // "Tax"
    void Command22_Click();          // "Data"
    void Command23_Click();          // "Stat Report"
    void Command24_Click();          // "<Tax.>"

    // The window writes its own notes on the message line ("?" in Calc).
    void setMessageLine(const QString& text);

    // `power` and `fact` as the panel's public members.
    [[nodiscard]] double power(double x, std::int32_t y);
    [[nodiscard]] std::int32_t fact(std::int32_t n);

    // ---- State ----
    [[nodiscard]] double Accumulator() const { return accumulator_; }
    [[nodiscard]] int PendingOp() const { return pendingOp_; }
    [[nodiscard]] bool OpJustPressed() const { return opJustPressed_; }
    [[nodiscard]] bool EntryStarted() const { return entryStarted_; }
    [[nodiscard]] bool PointEntered() const { return pointEntered_; }
    [[nodiscard]] double Memory() const { return memory_; }
    [[nodiscard]] double AngleFactor() const { return angleFactor_; }

    // ---- Texts of the window ----
    [[nodiscard]] const QString& Text1() const { return entry_; }     // the entry
    [[nodiscard]] const QString& Label2() const { return display_; }  // display
    [[nodiscard]] const QString& Label3() const { return operator_; } // operator indicator
    [[nodiscard]] const QString& Label4() const { return angleMode_; }
    [[nodiscard]] const QString& Label5() const { return memoryMark_; }
    [[nodiscard]] const QString& Label6() const { return message_; } // message line
    [[nodiscard]] const QString& Label7() const { return memoryLine_; }
    [[nodiscard]] bool Label7Green() const { return memoryLineGreen_; }
    [[nodiscard]] const QString& Label9() const { return rateLine_; }
    [[nodiscard]] const QString& Label11() const { return taxLine_; }
    [[nodiscard]] const QString& Label13() const { return count_; }
    [[nodiscard]] bool Label13Visible() const { return countVisible_; }
    [[nodiscard]] const QString& rateCaption() const { return rateCaption_; } // `Command8`
    [[nodiscard]] const QString& taxCaption() const { return taxCaption_; }   // `Command21`
    [[nodiscard]] const QString& sumTag() const { return sum_; }              // `Command22`.Tag
    [[nodiscard]] const QString& averageTag() const { return average_; }      // `Command23`.Tag

    [[nodiscard]] CalcHost& host() const { return host_; }

signals:
    // After every key: the window copies the texts.
    void changed();
    // The key wants the keyboard focus on "=".
    void focusToEquals();
    // "OFF": the window unloads.
    void closeRequested();

private:
    struct Failure {
        QString description;
    };
    class KeyScope;
    friend class KeyScope;

    void setEntry(const QString& text);
    void refresh();
    void showMessage(const QString& line, const QString& status);
    void failureReset(const Failure& failure, const QString& savedEntry);
    void clearKey(); // the "C" key's action
    void evaluate(double x);
    void combinations(bool permutations, double x);

    // The entry's number as the user entered it, without the blank of its sign.
    [[nodiscard]] QString enteredNumber() const;
    [[nodiscard]] double x() const; // the entry's value; throws Failure on overflow
    [[nodiscard]] double readSetting(const QString& key, const QString& fallback) const;
    [[nodiscard]] QString storedSetting(const QString& key, const QString& fallback) const;
    [[nodiscard]] QString plain(double v) const;
    [[nodiscard]] float nextRandom();

    CalcHost& host_;
    DataList& list_;
    platform::SettingsStore settings_;
    QChar decimalPoint_;

    double accumulator_ = 0.0;
    int pendingOp_ = 0;
    bool opJustPressed_ = false;
    bool entryStarted_ = false;
    bool pointEntered_ = false;
    double memory_ = 0.0;
    double angleFactor_ = 0.0;
    std::uint32_t random_ = 0x50000;

    QString entry_ = QStringLiteral("0.");
    QString display_ = QStringLiteral("0.");
    QString operator_;
    QString angleMode_ = QStringLiteral("DEG");
    QString memoryMark_;
    QString message_;
    QString memoryLine_;
    bool memoryLineGreen_ = false;
    QString rateLine_;
    QString taxLine_;
    QString count_ = QStringLiteral("n=0");
    bool countVisible_ = false;
    QString rateCaption_ = QStringLiteral("Rate");
    QString taxCaption_ = QStringLiteral("Tax");
    QString sum_;
    QString average_;

    int keyDepth_ = 0;
    std::optional<QString> keyMessage_;
};

} // namespace calculator
