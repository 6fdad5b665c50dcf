#pragma once

#include "hexview/blocktools.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// Select Block: a range of offsets, and what to do with it: copy it to the
// clipboard in one of three text formats, or fill it with one byte.
class frmBlock : public QDialog {
    Q_OBJECT
public:
    frmBlock(QWidget* owner, const QString& selectedOffset, qint64 fileSize);

    [[nodiscard]] QString startText() const;
    [[nodiscard]] QString endText() const;
    [[nodiscard]] bool fill() const;
    [[nodiscard]] QString fillText() const;
    [[nodiscard]] hexview::BlockTools::Format format() const;
    [[nodiscard]] QString Tag() const;

public slots:
    void Command1_Click();
    void Command2_Click();
    void Option1_Click(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    qint64 fileSize_;
    QLabel* Label1_0 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1[2] = {};
    QRadioButton* Option2[3] = {};
};
