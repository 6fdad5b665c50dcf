#pragma once

#include <QDialog>

class QLineEdit;

// Convert Values: one whole number in decimal, hexadecimal, base 2 and octal;
// typing in one field rewrites the other three.
class frmConvert : public QDialog {
    Q_OBJECT
public:
    explicit frmConvert(QWidget* owner);
    [[nodiscard]] int ActiveField() const { return ActiveField_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fieldChanged(int field);
    int ActiveField_ = 0;
    QLineEdit* Text[5] = {};
};
