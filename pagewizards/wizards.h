/*
 * Declares five dialogs that each gather settings for one piece of HTML: a table, a marquee, a
 * form, a drop-down menu or an inline frame. Four keep a reference to a CodeEditorTarget, while
 * FrmEmbed works on a PageTarget. Four of them offer values(), whose struct is the input type of
 * the matching text builder in wizardtext.cpp; frmMenu works by numbered rows instead. Colour
 * choice, file picking and folder copying come in as callables through setters, and the click
 * handlers are public, so code can drive a dialog without a mouse.
 */
#pragma once

#include "platform/core/foldercopy.h"

#include "pagewizards/wizardhost.h"
#include "pagewizards/wizardtext.h"

#include <QDialog>

#include <array>

// The widgets appear here only as pointers, so forward declarations are enough. Code that calls
// into a widget has to include its Qt header itself.
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace htmleditor {

// "Wizard HTML Table": an empty table as HTML, handed to the source editor.
class frmTables : public QDialog {
    Q_OBJECT
public:
    frmTables(wizards::CodeEditorTarget& editor, QWidget* owner = nullptr);
    void setColourChooser(wizards::ColourChooser chooser) { chooseColour_ = std::move(chooser); }

    // In tableWizardText the argument of this name is finished tag text, not a number. It must be
    // empty or bring its own leading space, as " width=50%" from tableWizardWidth does.
    void AddTable(int columns, int rows, const QString& widthAttribute);
    [[nodiscard]] QString TableHTML() const { return tableHtml_; }
    // The row and column counts travel separately: the text builders take them as their own
    // arguments beside this struct.
    [[nodiscard]] wizards::TableWizardValues values() const;

    void Command1_Click(); // Insert
    void Command2_Click(); // Cancel
    void colourButton_Click(QPushButton* button);

private:
    QPushButton* colourButton(const char* name, const QString& caption);

    // Held by reference, so the editor must outlive the dialog. The same goes for the target of
    // each dialog below.
    wizards::CodeEditorTarget& editor_;
    wizards::ColourChooser chooseColour_;
    QString tableHtml_;
    // These widget pointers have no default value, so the constructor must set each one before
    // anything reads it.
    QLineEdit* Text1;
    QLineEdit* Text2;
    QComboBox* Combo1;
    QComboBox* Combo2;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QLineEdit* Text5;
    QCheckBox* Check1;
    QLineEdit* Text6;
    QRadioButton* inPercent_;
    QPushButton* cmdBackColor;
    QPushButton* cmdBorderColor;
    QPushButton* cmdBorderColorLight;
    QPushButton* cmdBorferColorDark;
    QPushButton* Command3;
    QPushButton* Command4;
};

// "Wizard Marquee" ("Marquee" in Corvello): one Marquee tag for the source editor.
class frmwizMarquee : public QDialog {
    Q_OBJECT
public:
    frmwizMarquee(wizards::CodeEditorTarget& editor, const QColor& mainBackColour,
                  wizards::Build build = wizards::Build::Lumbrae, QWidget* owner = nullptr);
    void setColourChooser(wizards::ColourChooser chooser) { chooseColour_ = std::move(chooser); }

    [[nodiscard]] wizards::MarqueeValues values() const;
    void Command1_Click(); // colour
    void Command2_Click(); // Insert
    void Command3_Click(); // Cancel

private:
    wizards::CodeEditorTarget& editor_;
    // The build changes the generated text: marqueeText writes the width and height style only for
    // Lumbrae.
    wizards::Build build_;
    wizards::ColourChooser chooseColour_;
    QColor swatch_;
    QLineEdit* Text1;
    // The braces start the array as null pointers, unlike the plain widget pointers around it.
    std::array<QRadioButton*, 4> Option1{};
    QLineEdit* Text2;
    QLineEdit* Text3;
    std::array<QRadioButton*, 3> Option2{};
    std::array<QRadioButton*, 3> Option3{};
    QCheckBox* Check1;
    QLineEdit* Text4;
    QCheckBox* Check2;
    QLineEdit* Text5;
    QWidget* backgroundcolor;
};

// "Wizard Form Action" ("Form Action" in Corvello): a form with sample fields.
class frmAction : public QDialog {
    Q_OBJECT
public:
    frmAction(wizards::CodeEditorTarget& editor, wizards::Build build = wizards::Build::Lumbrae,
              QWidget* owner = nullptr);

    [[nodiscard]] wizards::FormActionValues values() const;
    void ComboType_Click(const QString& prefix);
    void CommandInsert_Click();
    void CommandCansel_Click();

private:
    wizards::CodeEditorTarget& editor_;
    // In formActionText the build decides whether the list gets size=3.
    wizards::Build build_;
    QLineEdit* TextName;
    QComboBox* ComboType;
    QLineEdit* TextURL;
    QRadioButton* OptionGET;
    QRadioButton* OptionPOST;
    QRadioButton* OptionType0;
    QRadioButton* OptionTypeMIME;
    QRadioButton* OptionTypeTEXT;
    QComboBox* ComboTarget;
    QCheckBox* CheckText;
    QLineEdit* TextText;
    QCheckBox* CheckPasword;
    QLineEdit* TextPasword;
    QCheckBox* CheckCombo;
    QComboBox* ComboCombo;
    QCheckBox* CheckList;
    QListWidget* ListList;
    QCheckBox* CheckArea;
    QPlainTextEdit* TextArea;
    QCheckBox* CheckCheck;
    QCheckBox* Check1;
    QCheckBox* CheckOption;
    QRadioButton* OptionOption;
    QCheckBox* CheckSublit;
    QCheckBox* CheckReset;
    QCheckBox* CheckHidden;
};

// "Wizard Menu Build": a drop-down navigation menu for the source editor.
class frmMenu : public QDialog {
    Q_OBJECT
public:
    frmMenu(wizards::CodeEditorTarget& editor, const QString& documentPath, QWidget* owner = nullptr);
    void setFilePicker(wizards::FilePicker picker) { pickFile_ = std::move(picker); }

    void setRow(int row, const QString& caption, const QString& target); // row 1 to 10
    [[nodiscard]] QString rowTarget(int row) const;
    void browse_Click(int row); // Command1 … Command10
    void CommandGenerate_Click();
    void Command11_Click();

private:
    wizards::CodeEditorTarget& editor_;
    wizards::FilePicker pickFile_;
    // The constructor receives the document's path, but this holds a folder. menuTargetFor makes
    // targets relative to such a folder and falls back to the full path when it is empty.
    QString documentFolder_;
    // Rows count from 1 in the public methods and array slots from 0, so row 10 has to land on
    // index 9.
    std::array<QLineEdit*, 10> captions_{};
    std::array<QLineEdit*, 10> targets_{};
};

// "EMBED": one inline frame into the page, from a picked file (internal) or an
// address (external).
class FrmEmbed : public QDialog {
    Q_OBJECT
public:
    // Copies a picked file into the page's folder (platform::copyIntoFolder's contract).
    using FolderCopy =
        std::function<platform::FolderCopyResult(const QString& source, const QString& folder, platform::ExistingFile existing)>;

    FrmEmbed(wizards::PageTarget& page, bool internal, QWidget* owner = nullptr);
    void setFilePicker(wizards::FilePicker picker) { pickFile_ = std::move(picker); }
    void setFolderCopy(FolderCopy copy) { copy_ = std::move(copy); }

    // Sizes and margins can stay as typed, because iframeText does the conversion to numbers.
    [[nodiscard]] wizards::IframeValues values() const;
    void ComboType_Click(const QString& prefix);
    void CommandGenerate_Click();
    void Command11_Click();

private:
    wizards::PageTarget& page_;
    bool internal_;
    wizards::FilePicker pickFile_;
    // Calling an empty std::function throws, so this needs a target before it is used.
    FolderCopy copy_;
    QComboBox* ComboType;
    QLineEdit* TextURL;
    QLineEdit* TextName;
    QLineEdit* TextW;
    QLineEdit* TextH;
    QComboBox* ComboAlignment;
    QComboBox* ComboFrameborder;
    QLineEdit* TextMarginW;
    QLineEdit* TextMarginH;
    QComboBox* ComboScrol;
};

} // namespace htmleditor
