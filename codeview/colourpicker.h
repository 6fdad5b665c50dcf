#pragma once

#include <QColor>

#include <optional>

class QWidget;

namespace codeview {

// The suite's shared colour dialog as the source editor window uses it: opened
// with a preset, full with custom colours. Empty when the user cancels.
class ColourPicker {
public:
    virtual ~ColourPicker() = default;
    [[nodiscard]] virtual std::optional<QColor> pick(QWidget* parent, const QColor& preset) = 0;
};

// The toolkit's colour dialog.
class StandardColourPicker : public ColourPicker {
public:
    [[nodiscard]] std::optional<QColor> pick(QWidget* parent, const QColor& preset) override;
};

// The colour as a colour number (red in the lowest byte).
[[nodiscard]] int colourNumber(const QColor& colour);

} // namespace codeview
