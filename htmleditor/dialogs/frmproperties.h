#pragma once

#include "htmleditor/dialogs/inspectorlogic.h"
#include "pagewizards/wizardhost.h"

#include <QDialog>
#include <QIcon>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace htmleditor {

// What the inspector reaches of the main window and its page.
class InspectorHost {
public:
    virtual ~InspectorHost() = default;
    // The outer HTML of the selected element (the code pane's text).
    [[nodiscard]] virtual QString elementHtml() const = 0;
    // The selected element's tag word in upper case; empty when nothing is selected.
    [[nodiscard]] virtual QString tagWord() const = 0;
    [[nodiscard]] virtual QIcon tagIcon() const { return {}; }
    [[nodiscard]] virtual QString currentDocumentPath() const = 0;
    // Replaces the selected element by the text (one undo step); for a text
    // selection, the element holding its start is selected first.
    virtual void replaceSelectionHtml(const QString& html) = 0;
    // The page's hyperlink dialog on its selection.
    virtual void hyperlinkCommand() = 0;
    // Opens a picture file in the picture editor; the error when it cannot be read.
    virtual QString openPicture(const QString& path, bool animated) = 0;
    virtual void focusPage() = 0;
};

// "<TAG> Properties": the attributes of the page's selected element, an editor
// fitted to the chosen one, and Set or Update to write the element back.
class frmProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmProperties(InspectorHost& host, QWidget* owner = nullptr);
    void setColourChooser(wizards::ColourChooser chooser) { chooseColour_ = std::move(chooser); }

    // Rebuilds the lists from the page's selection (done on every activation).
    void Form_Activate();
    void List1_Click(int index);
    void Text1_Changed(const QString& text); // typing in the value box
    void Combo_Click(bool vertical, const QString& entry);
    void UpDown1_Change(int value);
    void Command3_Click();      // Select Color
    void CommandStyle_Click();  // Remove Format
    void Command4_Click();      // View/Replace image
    void CommanZoom_Click();    // Edit/Add Hyperlink
    void Command1_Click();      // Set
    void Command5_Click();      // Update
    void Command2_Click();      // Close
    void setLocal(bool local);

    [[nodiscard]] QStringList items() const;
    [[nodiscard]] QString workingCopy() const { return copy_; }
    [[nodiscard]] QString valueText() const;
    [[nodiscard]] bool setVisible() const;
    [[nodiscard]] bool updateEnabled() const;
    [[nodiscard]] bool numberEditorVisible() const;

protected:
    bool event(QEvent* event) override;

private:
    void storePending();
    void showSet();
    void applyFocus();
    void writeBack();

    InspectorHost& host_;
    wizards::ColourChooser chooseColour_;
    QString copy_;
    QStringList found_; // the items as first found
    QString colourPrefix_;
    int pendingIndex_ = -1;
    QString pendingText_;
    bool loading_ = false;
    // The window last lost the activation to a dialog of its own (colour, message).
    bool inOwnDialog_ = false;
    QListWidget* List1;
    QLineEdit* Text1;
    QPushButton* Command1;
    QComboBox* Combo1;
    QComboBox* Combo2;
    QSpinBox* Text2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* CommanZoom;
    QPushButton* CommandStyle;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QPushButton* Command5;
};

} // namespace htmleditor
