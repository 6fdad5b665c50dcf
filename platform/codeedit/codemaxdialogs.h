#pragma once

#include "platform/codeedit/codemax.h"

#include <QString>

#include <optional>

class QPrinter;
class QWidget;

namespace platform {

struct CodeMaxFind {
    QString text;
    bool matchCase = false;
    bool wholeWord = false;
    bool backwards = false;
};

struct CodeMaxReplace {
    enum class Action { ReplaceNext, ReplaceAll };
    CodeMaxFind find;
    QString replaceWith;
    Action action = Action::ReplaceNext;
};

// The small dialogs of the code editor control. The control asks through this
// interface, so a window or a test can put its own in.
class CodeMaxDialogs {
public:
    virtual ~CodeMaxDialogs() = default;
    // What to look for, starting from the last search; nothing when cancelled.
    virtual std::optional<CodeMaxFind> askFind(QWidget* parent, const CodeMaxFind& last) = 0;
    // One replace step; the control asks again after each ReplaceNext until cancelled.
    virtual std::optional<CodeMaxReplace> askReplace(QWidget* parent, const CodeMaxReplace& last) = 0;
    // A line number from 1 to lineCount; nothing when cancelled.
    virtual std::optional<int> askLine(QWidget* parent, int currentLine, int lineCount) = 0;
    // Edits `options` in place; false when cancelled.
    virtual bool editOptions(QWidget* parent, CodeMaxOptions& options) = 0;
    // Readies `printer`: asks the user when `ask`, else sets up the default printer.
    // False when cancelled or when there is no printer.
    virtual bool preparePrinter(QWidget* parent, QPrinter& printer, bool ask) = 0;
};

// The control's own dialogs.
class CodeMaxStandardDialogs : public CodeMaxDialogs {
public:
    std::optional<CodeMaxFind> askFind(QWidget* parent, const CodeMaxFind& last) override;
    std::optional<CodeMaxReplace> askReplace(QWidget* parent, const CodeMaxReplace& last) override;
    std::optional<int> askLine(QWidget* parent, int currentLine, int lineCount) override;
    bool editOptions(QWidget* parent, CodeMaxOptions& options) override;
    bool preparePrinter(QWidget* parent, QPrinter& printer, bool ask) override;
};

} // namespace platform
