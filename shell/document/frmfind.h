#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class frmDocument;

namespace shell {

// What the find dialog acts on: the frame's active child (whichever window it is
// at each search, not the one that opened the dialog) and the frame's reports.
class FindTarget {
public:
    virtual ~FindTarget() = default;
    // The frame's active child when it is a document window; null otherwise.
    [[nodiscard]] virtual frmDocument* activeDocument() = 0;
    // The frame's error line (Module1::ShowError).
    virtual void showError(const QString& message, const QString& context) = 0;
    // The assistant character, only while it is switched on.
    virtual void playAssistant(const QString& animation) = 0;
    virtual void stopAssistant() = 0;
};

} // namespace shell

// The find and replace dialog " Word Find": one modeless window owned by the
// frame, searching the text of the frame's active document with its whole-word
// and match-case options. It starts collapsed (no replace row); "&Replace..."
// expands it. Closing it unloads it (the window deletes itself), so every opening
// starts afresh.
//
// `cmdFind` is "&Find" for a first search, which starts at the start of the
// document, and "&Find Next" afterwards, which goes on from the end of the
// selection. Replace and Replace All take one undo snapshot of the document
// first. Reports go to the frame's error line.
class frmFind : public QDialog {
    Q_OBJECT

public:
    // Loads the dialog (hidden): the active document's selected text becomes the
    // text to find.
    frmFind(shell::FindTarget& target, QWidget* owner);
    ~frmFind() override;

    // Shows the loaded dialog modeless, centred on its owner.
    void showModeless();

    // The text to find and the options value (whole word 2, match case 4) as the
    // controls hold them now.
    [[nodiscard]] QString findText() const;
    [[nodiscard]] int options() const;
    [[nodiscard]] bool expanded() const;

    // A search outside the dialog (the document's Find Next) found nothing: back
    // to a first search, and no replacing until something is found again.
    void searchFailed();

public slots:
    void cmdFind_Click();
    void cmdReplace_Click();
    void cmdReplaceAll_Click();
    void cmdCancel_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void setFindNextEnabled(frmDocument* document, bool enabled);
    [[nodiscard]] int toPixels(int twips) const;

    shell::FindTarget& target_;
    bool unloaded_ = false;
    QLabel* lblFind_ = nullptr;
    QComboBox* cboFind_ = nullptr;
    QLabel* lblReplace_ = nullptr;
    QComboBox* cboReplace_ = nullptr;
    QPushButton* cmdFind_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QWidget* picBar_ = nullptr;
    QCheckBox* chkWholeWord_ = nullptr;
    QCheckBox* chkMatchCase_ = nullptr;
    QPushButton* cmdReplace_ = nullptr;
    QPushButton* cmdReplaceAll_ = nullptr;
};
