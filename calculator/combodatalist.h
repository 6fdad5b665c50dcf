#pragma once

#include "calculator/calchost.h"

#include <QPointer>

class QComboBox;

namespace calculator {

// The data list kept in a combo box: its items and its (editable) text. Adding
// an item leaves the text alone.
class ComboDataList : public DataList {
public:
    explicit ComboDataList(QComboBox* box) : box_(box) {}

    void clear() override;
    void addItem(const QString& text) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QString item(int index) const override;
    void setText(const QString& text) override;
    [[nodiscard]] QString text() const override;

private:
    QPointer<QComboBox> box_;
};

} // namespace calculator
