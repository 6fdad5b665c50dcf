#pragma once

#include "calculator/calchost.h"

namespace calculator {

// A host that uses the system clipboard as plain text.
class ClipboardHost : public CalcHost {
public:
    [[nodiscard]] bool clipboardHasText() const override;
    [[nodiscard]] QString clipboardText() const override;
    void setClipboardText(const QString& text) override;
    void clearClipboard() override;
};

// Calc: the panel as a program of its own. No document and no status bar;
// results, the report and the start value go through the clipboard; "Tax" and
// "Rate" are kept under "Numbrel".
class ProgramHost : public ClipboardHost {
public:
    [[nodiscard]] PanelKind kind() const override { return PanelKind::Program; }
    [[nodiscard]] QString settingsApplication() const override { return QStringLiteral("Numbrel"); }
    [[nodiscard]] ReportShape reportShape() const override;
    [[nodiscard]] QString startValueText() override;
    [[nodiscard]] bool functionFailureKeepsState() const override { return true; }
};

} // namespace calculator
