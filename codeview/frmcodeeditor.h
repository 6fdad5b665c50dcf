#pragma once

#include "codeview/editormode.h"
#include "codeview/sourceeditorhost.h"
#include "codeview/sourceeditorprofile.h"
#include "platform/core/fileidentity.h"

#include "platform/core/twips.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

#include "platform/core/launcher.h"
#include "platform/widgets/filedialogs.h"

namespace platform {
class CodeMax;
class CodeMaxDialogs;
class RegistryStore;
} // namespace platform

namespace codeview {
class ColourPicker;
class EditorInsertTarget;
class PrinterSetup;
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
        // Open and save dialogs (not owned); default: the toolkit's.
        platform::FileDialogs* fileDialogs = nullptr;
        // The colour dialog (not owned); default: the toolkit's.
        codeview::ColourPicker* colourPicker = nullptr;
        // Opens a saved file in its registered program; default: the desktop's.
        std::function<platform::LaunchResult(const QString&)> openDocument;
        // Where Scrivane is started from; default: the install folder.
        QString installFolder;
        // The registry store the Favorites folder is read from (not owned);
        // default: the store with the suite's defaults.
        const platform::RegistryStore* registry = nullptr;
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
    virtual void mnuViewFix_Click();
    void whitespace_Click();
    void Options_Click();
    void mnuFilePrint_Click(); // Printer Setup
    void mnuSave_Click();      // Save Macro's

    // File commands; a program with its own file handling overrides them, and
    // the tool bar and Run then run the program's.
    virtual void mnuFileNew_Click();
    virtual void mnuFileOpen_Click();
    virtual bool mnuFileSave_Click(); // false when nothing was written
    virtual bool nnuFileSaveAs_Click();
    // The file `path` becomes the window's text, a file of its own, as File > Open
    // makes the file chosen (the caller asks first about typing the window holds).
    // False, said, when it cannot be read: the text stays as it was.
    bool openFile(const QString& path);
    // The text shown is another page's source (a browser's page): Save Code then
    // asks for a file of its own instead of writing it over the edited page.
    // Cleared when the window is emptied and hidden.
    void setHoldsOtherPage(bool on) { holdsOtherPage_ = on; }
    // The page's HTML when the window took its copy of it. Save Code asks which text
    // to keep when the page has changed since, rather than writing the window's older
    // copy over later edits in the page. Cleared when the window is emptied and hidden.
    void setPageCopy(const QString& pageHtml) { pageCopy_ = pageHtml; }
    [[nodiscard]] bool holdsOtherPage() const { return holdsOtherPage_; }
    // The window takes new text from its opener: `text` replaces what it held, with no
    // history, and begins a new text (see textGeneration).
    void fillAnew(const QString& text);
    // The window's text is the page of the file `path` (empty for a page without a
    // file) as the main window shows it: a save writes it there, and asks when the
    // file has changed since the main window last read or wrote it. From then on the
    // window keeps its own record of the page's files: a later write of the main
    // window's is a change by another program for this window.
    void takePageOf(const QString& path);
    // The page the window's text came from was saved by the main window under the new
    // name `path`: the text is that file's now, and the file the main window wrote
    // there is a change this window asks about before it writes over it.
    void pageSavedAs(const QString& before, const QString& path);
    [[nodiscard]] const platform::TextOrigin& textOrigin() const { return origin_; }
    // The backup of the window's text (kept by Save Code and Debug Code, read by
    // Restore Old): one for each file, so that no page gets another's older code; a
    // text of no file has one of its own window's.
    [[nodiscard]] QString backupPath() const;
    // Keeps the window's text as the backup of its file, which Restore Old reads. The
    // backups folder is kept bounded: past the newest few of earlier runs, what this
    // program has not written while it runs goes.
    void saveBackup();
    // The origin a save onto the page's file `path` is judged by: the window's text came
    // from it (or from the copy a page with media is shown from), as this window last
    // read or wrote it; a write of the main window's since is a change it asks about.
    [[nodiscard]] platform::TextOrigin pageOrigin(const QString& path) const;
    // Which text the window holds: a new number each time it takes another (an opener
    // fills it, it is emptied after a hand-back or Cancel, New, Open). A dialog that took
    // the window's text tells by it that the window has since taken another page's.
    [[nodiscard]] quint64 textGeneration() const { return textGeneration_; }
    // Whether the window's text may go (the window closed, or filled anew): code typed in
    // it and neither saved nor handed to the page goes only when the user says so, and so
    // does a text the window saved into (or read from) a file another program has since
    // deleted, moved, replaced or changed, which is kept nowhere else. False keeps it,
    // shown. A window that hands nothing back asks in its own close.
    [[nodiscard]] bool mayDropText(bool closing);
    // Before a command fills the window anew with another text (Restore Old): whether
    // the text in it may go. A program whose window has a file of its own asks as its
    // other fillings do.
    [[nodiscard]] virtual bool mayReplaceText() { return mayDropText(false); }
    // Closes the window without asking about its text: the user has already answered
    // (the main window closing).
    void closeDroppingText();
    // Writes `text` as a file the user names in the save dialog (the Tidy dialog's code
    // that belongs to no text the window now holds). False when nothing was written.
    virtual bool saveTextAsFile(const QString& text);
    void mnuView_Click(); // Run
    void SendToPad_Click();

    // Snippets: the piece of that object name, the colour commands, the pickers.
    void insertSnippet(const QString& name);
    void WrapSelection(const QString& opening, const QString& closing);
    void mnuInsertColor_Click();  // "HTML &Color"
    void mnuInsertColor2_Click(); // Keywords "&Color"
    virtual void mnuHrafLinks_Click();
    virtual void mnuHrafFavorites_Click();
    void mnuLineBreak_Click();
    virtual void mnuInsTime_Click();   // the date and time dialog, writing into CE1
    virtual void mnuInsSymbol_Click(); // the symbol dialog, writing into CE1
    virtual void Addbgmusic_Click();   // "&Music"
    // The wizards of "&Wizards and Scripts" and the tool bar's "Table".
    virtual void openWizard(codeview::SourceWizard which);

    // Tool bars and Text Stats.
    void MainToolbar_ButtonClick(const QString& key);
    virtual void Command1_Click(); // memo "Store"
    void Command2_Click(); // memo "Go"
    void TagCombo_Click();
    void Command3_Click(); // FONT tag
    virtual void cmdColor1_Click();
    void cmdColor2_Click();
    void Command4_Click();
    void Command5_Click();
    void countall_Click();

protected:
    // Where the text now comes from, for a window that opens and saves files its own way.
    void setTextOrigin(const platform::TextOrigin& origin) { origin_ = origin; }
    // The window holds another text from now on (see textGeneration).
    void beginNewText() { ++textGeneration_; }
    // A command's failure: shown under `title`, or, while a tool bar command of a
    // program with a tool bar error title runs, kept for that title.
    void reportError(const QString& title, const QString& text);
    // The colour text a memory button holds (1 text, 2 back colour).
    [[nodiscard]] QString colourMemory(int which) const;
    [[nodiscard]] QString memoText() const;

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a write of the page's file writes: the window's text, or, when the page was
    // changed after the window took its copy of it, the text the user keeps (the page's
    // as it is now, or the window's); nothing when the user cancels.
    struct PageWrite {
        QString text;
        bool windowText = true;
        // The page as the user saw it changed; once written, the copy compared with next,
        // so that the same changes are not asked about again.
        std::optional<QString> pageSeen;
    };
    [[nodiscard]] std::optional<PageWrite> textForPage(const QString& windowText);

    std::optional<QString> pageCopy_;
    quint64 textGeneration_ = 0;
    bool dropAgreed_ = false; // closeDroppingText: the close asks nothing
    bool holdsOtherPage_ = false;
    // What this window last read from or wrote to each file of its text (the page's
    // files as it took them, a file it opened or saved), never the main window's later
    // writes: a save onto one of them asks when the file changed since.
    QList<platform::FileIdentity> records_;
    void keepRecord(const platform::FileIdentity& file);
    [[nodiscard]] platform::FileIdentity recordOf(const QString& path) const;
    // Messages of the load (title, text), shown once the window is on the screen.
    QList<std::pair<QString, QString>> startupMessages_;
    void createControls();
    void createMenus();
    void createEditMenu();
    void createLanguageMenu();
    void createMacroMenu();
    void createLentMenus();
    void wireControl();
    void load();
    void layoutControls();
    // Puts the menu bar's items on as many rows as the window's width needs, so that
    // none hides behind an overflow button.
    void layoutMenuRows();
    void placeFromSettings();
    // The memo list from its file: the first 1,000 lines.
    void loadMemoList();
    void storePlacement();
    void addLanguageItem(const QString& name);

    void ce1SelChange();
    void ce1KeyPress(int character);
    void ce1MouseDown(int button);
    void ce1GotFocus();
    void ce1RegisteredCommand(int command);
    void ce1MouseUp(int button);
    // The "=" help after an attribute name.
    void attributeHelp();

    void createSourceCommands();
    void createFileItems();
    void createSnippetMenus();
    void createMainToolbar();
    void runToolbarCommand(const QString& key);
    void createMemoControls();
    // The colour of the shared colour dialog for the preset; the preset when cancelled.
    QColor pickColour(const QColor& preset);
    void setColourMemory(QToolButton* button, int colour);
    // Writes the text to `path`, asking first when another program changed or deleted
    // the file since it was read or saved here (a deleted one not when the name was
    // `chosenInDialog`). False when nothing was written.
    bool writeTextFile(const QString& path, const QString& errorTitle, bool chosenInDialog);
    QString pickShortcut(platform::FileDialogRequest& dialog, const QString& folder);

    // Empties the text and hides the window after a hand-back.
    void clearAndHide();
    void focusEditor();

    codeview::SourceEditorHost& host_;
    codeview::SourceEditorProfile profile_;
    Services services_;
    // Where the window's text came from: the page's file (F9), a file of its own
    // (Open, its last save), or none (new text, one element, another page).
    platform::TextOrigin origin_;
    // The text is what the window itself last read from or wrote to ownFile_: kept in
    // that file only (the main window shows its own page, which is not read again), so
    // that a change by another program since leaves it nowhere else. That file stays the
    // text's keeper when the main window saves its page under another name, which the
    // window's text then goes with.
    bool ownFileText_ = false;
    platform::FileIdentity ownFile_;
    // The text is the window's own reading of a file (File > Open, or a write by the
    // window's own record since), not the main window's: the charset it is in, and the
    // bytes of its unedited lines, are in CE1's record of that file.
    bool ownReading_ = false;
    platform::TwipsGeometry placement_;

    QFrame* CoolBar1 = nullptr; // holds the tool bars as its bands
    QList<QMenuBar*> menuRows_;  // rows of the menu bar's items below the window's own bar
    QList<QAction*> menuOrder_;  // the menu bar's items in their order
    QVBoxLayout* coolBands_ = nullptr;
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

    QToolBar* MainToolbar = nullptr;
    QAction* toolCut_ = nullptr;
    QAction* toolCopy_ = nullptr;
    QPushButton* Command2 = nullptr; // memo "Go"
    QAction* goAction_ = nullptr;
    QToolButton* cmdColor1 = nullptr;
    QToolButton* cmdColor2 = nullptr;
    QToolButton* Command4 = nullptr;
    QToolButton* Command5 = nullptr;
    QMenu* mnuHraf = nullptr;
    QMenu* align = nullptr;
    QMenu* mnuValign = nullptr;
    QMenu* mnuType = nullptr;
    QString* pendingError_ = nullptr;
    // The common dialogs keep what a command set on them for the next.
    platform::FileDialogRequest CommonDialog1;
    platform::FileDialogRequest CommonDialog2;
    std::unique_ptr<platform::FileDialogs> ownFileDialogs_;
    std::unique_ptr<codeview::ColourPicker> ownColourPicker_;
    std::unique_ptr<codeview::EditorInsertTarget> insertTarget_;
};
