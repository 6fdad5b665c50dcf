#pragma once

#include "codeview/editormode.h"
#include "codeview/sourceeditorprofile.h"

#include "platform/core/twips.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace platform {
class CodeMax;
class CodeMaxDialogs;
} // namespace platform

namespace codeview {
class PrinterSetup;
class SourceEditorHost;
} // namespace codeview

// The source editor window: one code editor control `CE1` with menus, a tool
// bar, the status bar `staMain` and the hand-back buttons. A main window opens it
// on the page's source or on code to insert and takes the code back through its
// SourceEditorHost; the source editor program uses it as its main window.
//
// Building the window is its load (placement, memo list, fonts, display options,
// language files, macro files); closing it is its unload and deletes it.
class frmCodeEditor : public QMainWindow {
    Q_OBJECT

public:
    struct Services {
        // Printer setup dialog; default: the platform's print dialog.
        std::unique_ptr<codeview::PrinterSetup> printerSetup;
        // The control's find, replace, go-to, options and print dialogs (not
        // owned); default: the control's own.
        platform::CodeMaxDialogs* editorDialogs = nullptr;
    };

    explicit frmCodeEditor(codeview::SourceEditorHost& host, QWidget* parent = nullptr);
    frmCodeEditor(codeview::SourceEditorHost& host, Services services, QWidget* parent = nullptr);
    ~frmCodeEditor() override;

    // The text as the opener handed it over, or as last opened from a file.
    QString HTMLString;

    platform::CodeMax* CE1 = nullptr;
    QStatusBar* staMain = nullptr;
    QAction* mnuViewFix = nullptr; // "&Debug Code": backup kept from before a cleaning

    // Panel 1 of the status bar: the file the text belongs to ("None" for none).
    [[nodiscard]] QString pathPanel() const;
    void setPathPanel(const QString& text);

    // Text bound for the caret: inserted when CE1 next gains the focus.
    [[nodiscard]] QString pendingInsertion() const;

    [[nodiscard]] const codeview::SourceEditorProfile& profile() const { return profile_; }

public slots:
    // Colouring language by the Language menu's index; stored under "Language".
    void lang_Click(int index);
    // The stored display settings applied to CE1, and CE1's stored.
    void ReadOption();
    void WriteOption();
    // Puts the text in at CE1's caret through the focus hand-over.
    void InsertViaGoButton(const QString& text);

    // Activation by the host's mode word.
    void Form_Activate();

    // Hand-backs.
    void CmdOK_Click();
    void CmdUpdate_Click();
    void CmdCancel_Click();

    void mnuRestoreOld_Click();
    // "&Debug Code": the Tidy dialog over the editor's text (frmcodeeditor_tidy.cpp).
    void mnuViewFix_Click();
    void whitespace_Click();
    void Options_Click();
    void mnuFilePrint_Click(); // Printer Setup
    void mnuSave_Click();      // Save Macro's

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createEditMenu();
    void createLanguageMenu();
    void createMacroMenu();
    void createLentMenus();
    void wireControl();
    void load();
    void layoutControls();
    void placeFromSettings();
    void storePlacement();
    void addLanguageItem(const QString& name);

    void ce1SelChange();
    void ce1KeyPress(int character);
    void ce1MouseDown(int button);
    void ce1GotFocus();
    void ce1RegisteredCommand(int command);

    // Empties the text and hides the window after a hand-back.
    void clearAndHide();
    void focusEditor();

    codeview::SourceEditorHost& host_;
    codeview::SourceEditorProfile profile_;
    Services services_;
    platform::TwipsGeometry placement_;

    QFrame* Picture1 = nullptr;
    QLabel* pathPanel_ = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* CmdUpdate = nullptr;
    QPushButton* CmdCancel = nullptr;
    QToolBar* Toolbar2 = nullptr;
    QComboBox* TagCombo = nullptr;
    QComboBox* FontCombo = nullptr;
    QComboBox* FontSizeCombo = nullptr;
    QPushButton* Command1 = nullptr; // memo "Store"
    QAction* storeAction_ = nullptr; // its place on the tool bar
    QToolButton* Command3 = nullptr; // "GO"; its tool tip holds the pending insertion

    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* nmuBook = nullptr;
    QMenu* mnuInsert = nullptr;
    QMenu* mnuTags = nullptr;
    QMenu* mnuCommands = nullptr;
    QMenu* mnuLanguage = nullptr;
    QMenu* mnuViewMenu = nullptr;
    QMenu* mnuMacros = nullptr;
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* whitespace = nullptr;
    QList<QAction*> lang;
};
