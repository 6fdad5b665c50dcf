#pragma once

#include <QSpinBox>

namespace platform {

// An up-down control: the two arrows alone, beside the text box (its buddy)
// that shows and takes the number. A spin box as narrow as the arrows would
// show a sliver of its own copy of the number.
class UpDown : public QSpinBox {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
};

} // namespace platform
