#pragma once

#include "notepad/commands/modcmndlg.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QPushButton;

namespace scrivane {

// A small font dialog with what the notepad's font choice holds: face, weight,
// size, italic, underline, strike-through and colour. Only installed faces can
// be chosen.
class FontDialog : public QDialog {
    Q_OBJECT
public:
    explicit FontDialog(const FontChoice& start, QWidget* parent = nullptr);

    // The choice as the controls show it; the size in points as entered.
    [[nodiscard]] FontChoice choice() const;
    [[nodiscard]] double pointSize() const;

    void setWeight(int weight);
    void setColour(std::int32_t colour);

    QFontComboBox* cboFont = nullptr;
    QComboBox* cboWeight = nullptr;
    QDoubleSpinBox* txtSize = nullptr;
    QCheckBox* chkItalic = nullptr;
    QCheckBox* chkUnderline = nullptr;
    QCheckBox* chkStrikeThru = nullptr;
    QPushButton* cmdColor = nullptr;
    QLabel* lblSample = nullptr;

private:
    void updateSample();

    std::int32_t colour_ = 0;
};

} // namespace scrivane
