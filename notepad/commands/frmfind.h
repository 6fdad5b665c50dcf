#pragma once

#include "notepad/commands/findreplace.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace scrivane {

class NotepadHost;

// The notepad's "Find and Replace" dialog: searches the editor forward from a
// remembered position, replaces one match or all of them (each its own undo
// element) and keeps ten find and ten replacement texts between runs.
class frmFind : public QDialog {
    Q_OBJECT
public:
    explicit frmFind(NotepadHost& host, QWidget* owner = nullptr);
    ~frmFind() override;

    [[nodiscard]] FindReplace& search() { return *search_; }
    [[nodiscard]] const FindHistory& findHistory() const { return findHistory_; }
    [[nodiscard]] const FindHistory& replaceHistory() const { return replaceHistory_; }

    void cboFind_Change();
    void cmdSelection_Click(int index);
    void cmdFindNext_Click();
    void cmdReplace_Click();
    void cmdReplaceAll_Click();
    void cmdCancel_Click();

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cboFind = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cboReplace = nullptr;
    QPushButton* cmdSelection[2] = {nullptr, nullptr};
    QCheckBox* ChCase = nullptr;
    QCheckBox* ChWord = nullptr;
    QPushButton* cmdFindNext = nullptr;
    QPushButton* cmdReplace = nullptr;
    QPushButton* cmdReplaceAll = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Escape closes the dialog the same way as its close box.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_QueryUnload();
    void Form_Unload();
    void addToHistory(QComboBox* box, FindHistory& history);
    void takeOptions();

    class Editor;
    NotepadHost& host_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<FindReplace> search_;
    FindHistory findHistory_;
    FindHistory replaceHistory_;
    bool unloaded_ = false;
    bool deleteWhenIdle_ = false;
};

} // namespace scrivane
