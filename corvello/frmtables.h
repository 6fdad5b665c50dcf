#pragma once

#include "corvello/tablewizard.h"

#include <QColor>
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace corvello {

// "Insert HTML Table": Corvello's own table wizard. It builds the table text and
// hands it to the editor through `insertText`; it never touches the editor itself.
class frmTables : public QDialog {
    Q_OBJECT
public:
    // Asks for a colour starting at white; an invalid colour means the user cancelled.
    using ColourChooser = std::function<QColor(QWidget* parent, const QColor& start)>;

    explicit frmTables(QWidget* owner = nullptr);

    void setColourChooser(ColourChooser chooser) { chooseColour_ = std::move(chooser); }

    // The text "Insert" built last (empty before).
    [[nodiscard]] QString TableText() const { return tableText_; }
    [[nodiscard]] TableSpec spec() const;

    void Command1_Click(); // Insert
    void Command2_Click(); // Cancel
    void colourButton_Click(QPushButton* button);

signals:
    // The table text, to replace the editor's selection at the caret.
    void insertText(const QString& text);
    // The editor window should take the focus back.
    void focusEditor();

private:
    QPushButton* addColourButton(const QString& name, const QString& caption);
    static void paintButton(QPushButton* button, const QString& colourText);

    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QCheckBox* Check1 = nullptr;
    QLineEdit* Text6 = nullptr;
    QRadioButton* pixels_ = nullptr;
    QRadioButton* percent_ = nullptr;
    QCheckBox* Check2 = nullptr;
    QPushButton* cmdBackColor = nullptr;
    QPushButton* cmdBorderColor = nullptr;
    QPushButton* cmdBorderColorLight = nullptr;
    QPushButton* cmdBorferColorDark = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QString tableText_;
    ColourChooser chooseColour_;
};

} // namespace corvello
