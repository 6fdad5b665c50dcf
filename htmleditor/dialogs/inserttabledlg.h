#pragma once

#include "pagewizards/wizardhost.h"
#include "pagewizards/wizardtext.h"

#include <QColor>
#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace htmleditor {

// The editing control's insert-table parameters.
struct InsertTableParam {
    int NumRows = 0;
    int NumCols = 0;
    QString TableAttrs;
    QString CellAttrs;
    QString Caption;
};

// What the insert table dialog reaches of the main window and its page.
class InsertTableTarget {
public:
    virtual ~InsertTableTarget() = default;
    // The page document's bgColor text.
    [[nodiscard]] virtual QString pageBackground() const = 0;
    // The main window's back-colour button: its Tag and the colour it shows.
    [[nodiscard]] virtual QString backColourTag() const = 0;
    [[nodiscard]] virtual QColor backColour() const = 0;
    virtual void setModeWord(const QString& word) = 0;
    virtual void clearClipboard() = 0;
    // 5003 cut, 5022 insert table (with the parameters), 5032 paste.
    virtual void execCommand(int command, int option, InsertTableParam* param = nullptr) = 0;
    virtual void focusMainWindow() = 0;
};

// "Insert Simble Table": a grid to pick the size, the layout, four colours, and
// Insert, which cuts the selection, inserts the table and pastes the selection back.
class InsertTableDlg : public QDialog {
    Q_OBJECT
public:
    explicit InsertTableDlg(InsertTableTarget& target, QWidget* owner = nullptr);
    void setColourChooser(wizards::ColourChooser chooser) { chooseColour_ = std::move(chooser); }

    void gridPick(int row, int column); // Command1 … Command25
    void ClearGridSelection();
    [[nodiscard]] bool isLit(int row, int column) const;
    [[nodiscard]] QColor cellColour(int row, int column) const;
    [[nodiscard]] wizards::TwipsSize cellTwips() const { return cellSize_; }
    [[nodiscard]] int outlineWidth() const { return outlineWidth_; }

    void cmdBackColor_MouseDown(Qt::MouseButton button);
    void cmdBorderColor_Click();
    void cmdBorderColorLight_Click();
    void cmdBorferColorDark_Click();
    void OkCmd_Click();
    void CancelCmd_Click();

    [[nodiscard]] wizards::InsertTableValues values() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintCell(int index, const QColor& colour);
    void applyCellSize();
    [[nodiscard]] QColor pageColour() const;

    InsertTableTarget& target_;
    wizards::ColourChooser chooseColour_;
    QColor windowBackground_;
    std::array<QPushButton*, 25> grid_{};
    std::array<QColor, 25> gridColours_{};
    QFrame* Command26 = nullptr;
    QFrame* Command27 = nullptr;
    QColor lightOutline_;
    QColor darkOutline_;
    int outlineWidth_ = 2;
    wizards::TwipsSize cellSize_;
    QColor backColour_;
    QPushButton* cmdBackColor;
    QPushButton* cmdBorderColor;
    QPushButton* cmdBorderColorLight;
    QPushButton* cmdBorferColorDark;
    QLineEdit* Cols;
    QLineEdit* Rows;
    QComboBox* Combo1;
    QComboBox* Combo2;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QLineEdit* Text5;
    QCheckBox* Check1;
    QLineEdit* Text6;
    QRadioButton* inPercent_;
};

} // namespace htmleditor
