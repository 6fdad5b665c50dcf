/*
 * Declares a dialog that keeps one PaperSize between its inputs and the editor: slots feed it
 * options, percents and typed sides, and show its answers in the two size boxes.
 */
#pragma once

#include "picture/papersize.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace picture {

class Form1;

// The "Paper Size" dialog: changes the canvas's paper, or stretches its picture,
// to a chosen, proportional or typed size.
class frmResize : public QDialog {
    Q_OBJECT
public:
    explicit frmResize(Form1& editor);

    void optResize_Click(int index);
    void Check1_Click();
    void Text2_Change();
    void txtWidth_Change();
    void txtHeight_Change();
    void Command1_Click();
    void Command2_Click();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Activate();
    QSize canvasSize() const;

    Form1& editor_;
    PaperSize size_{QSize()};
    // True while a box's slot is writing; the textChanged signals raised by those writes then
    // return at once.
    bool updating_ = false;
    void fitToFonts(QWidget* frame, QWidget* ok, QWidget* cancel);

    // Set in the constructor and owned by their Qt parents, so nothing here deletes them.
    QLabel* label1_ = nullptr;
    QLineEdit* txtWidth_ = nullptr;
    QLineEdit* txtHeight_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QRadioButton* opt_[7] = {};
    QLineEdit* text2_ = nullptr;
    QSpinBox* upDown1_ = nullptr;
    QLabel* constrain_ = nullptr;
};

} // namespace picture
