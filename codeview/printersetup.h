#pragma once

#include <QString>

class QWidget;

namespace codeview {

// The printer setup dialog of the source editor window: the platform's print
// dialog titled "Page Setup". The window uses nothing that it returns.
class PrinterSetup {
public:
    enum class Outcome { Accepted, Cancelled, Failed };
    struct Result {
        Outcome outcome = Outcome::Cancelled;
        QString error; // why it failed
    };

    virtual ~PrinterSetup() = default;
    virtual Result show(QWidget* parent) = 0;
};

class StandardPrinterSetup : public PrinterSetup {
public:
    Result show(QWidget* parent) override;
};

} // namespace codeview
