#pragma once

#include "hexview/forms/findhost.h"
#include "hexview/forms/hexpane.h"
#include "hexview/forms/longwork.h"
#include "hexview/hexfile.h"
#include "hexview/hexsession.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QPushButton;

// Tamboret's main window: one file's working copy shown a page at a time in a hex
// pane and a text pane beside the offset column, edited byte by byte with undo,
// searched, jumped through, and saved back safely. The window owns the state every
// command reads and writes.
class frmEditor : public QMainWindow, public FindHost {
    Q_OBJECT
public:
    // `commandLine` is the program's joined arguments, opened at the first activation.
    explicit frmEditor(const QString& commandLine = QString(), QWidget* parent = nullptr);
    ~frmEditor() override;

    // Answers the Open and Save As dialogs in place of the user (tests): given
    // whether it is Save As and the proposed name, it returns the chosen path or "".
    using FileDialogHook = std::function<QString(bool saveAs, const QString& proposed)>;
    static void setFileDialogHook(FileDialogHook hook);

    // Where the Tools menu looks for the suite's other programs (the install folder).
    void setInstallFolder(const QString& folder) { installFolder_ = folder; }

    // State (the names every command uses).
    [[nodiscard]] QString SourcePath() const { return SourcePath_; }
    [[nodiscard]] qint64 FileSize() const { return file_.size(); }
    [[nodiscard]] qint64 PageStart() const { return PageStart_; }
    [[nodiscard]] bool FileLoaded() const { return FileLoaded_; }
    [[nodiscard]] bool Modified() const { return Modified_; }
    [[nodiscard]] int ActivePane() const { return ActivePane_; }
    [[nodiscard]] bool OffsetInHex() const { return OffsetInHex_; }
    [[nodiscard]] bool isCopying() const { return busy(); }
    [[nodiscard]] hexview::HexFile& workingCopy() override { return file_; }
    [[nodiscard]] hexview::GridCursor& grid1() { return HexPane_->grid(); }
    [[nodiscard]] hexview::GridCursor& grid2() { return TextPane_->grid(); }
    [[nodiscard]] SearchMemory& search() override { return search_; }
    [[nodiscard]] QWidget* dialogParent() override { return this; }
    [[nodiscard]] QString infoText(int index) const;

    // Operations other windows and the dialogs use.
    // Opens a file into the working copy; false when it did not (declined, cancelled, busy).
    bool OpenSequence(const QString& path);
    void FillGrid() override;
    // Writes the hex cell's byte; a write the working copy refuses is reported and the
    // cell shows the byte the copy holds again (false).
    bool SaveData(int row, int col);
    void DoUndos();
    qint64 FindDown(const QString& pattern, int kind) override;
    qint64 FindUp(const QString& pattern, int kind) override;
    void ReplaceBytes(const QString& replacement, qint64 position) override;
    qint64 ReplaceAll(const QString& pattern, const QString& replacement, int kind) override;
    void MoveFirstPage();
    void MovePreviousPage();
    void MovePreviousLine();
    void MoveNextLine();
    void MoveNextPage();
    void MoveLastPage();
    void SetOffsetPosition();
    void SetScrollPosition();

public slots:
    void OpenDialog();
    void SaveToSource();
    void SaveFileAs();
    void PreviewFile();
    void ShowProperties();
    void ShowFindHex();
    void ShowFindText();
    void ShowReplaceHex();
    void ShowReplaceText();
    void EditUndo();
    void CopyBlock();
    void GoToLine();
    void GoToPage();
    void AddBookmark();
    void PreviousBookmark();
    void NextBookmark();
    void ClearBookmarks();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void cmdPaspeTXT_Click();
    void cmdPasteSpecial_Click();
    void lblSelect_Click();
    void lblInfo_Click();
    void Sm4_Click(int index);
    void Sm5_Click();
    void mnuHelpTable_Click();
    void Form_Activate();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    class PaneEvents;
    void buildControls();
    void buildMenus();
    void buildToolbar();
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key,
                     bool enabled, void (frmEditor::*slot)());
    void EnableControls();
    void DisableControls();
    // False when nothing was opened: cancelled (the file before stays) or failed (the
    // window then holds no file).
    bool OpenFile(const QString& path);
    // The no-file state, after an open that failed: nothing shown, nothing to save.
    void showNoFile();
    // `saveAs`: the target is the user's choice in the save dialog, where a name of
    // no file is a new file, however it came to be gone.
    bool saveInto(const QString& target, bool saveAs);
    bool askToSaveBeforeLeaving();
    // Save after its question: true when the file now holds the working copy (saved,
    // or nothing to save), false when declined, refused or failed.
    bool saveAsked();
    void showHit(qint64 position);
    void DrawOffsets();
    void refreshInfo(int row, int col);
    void placeMarks(int row, int col, int paneTop);
    void showIndicators(bool hexActive);
    bool writeCell(int row, int col, int byte);
    void reportWriteFailure(int number);
    void ScrollRows(int rows);
    void Form_KeyUp(int key);
    void grid1_EnterCell(int row, int col);
    void grid2_EnterCell(int row, int col);
    void grid1_LeaveCell(int& row, int& col);
    void HexPane_KeyPress(const QString& text);
    void TextPane_KeyPress(const QString& text);
    void completeHalfByte(int row, int col);
    void startTool(const QString& program, bool withPath);
    bool busy() const { return file_.isCopying() || longWork_; }
    // Runs long work off the window's thread with progress and Cancel (a close cancels
    // it too, then closes); false when it was stopped before its end.
    bool runLong(const QString& label, const std::function<void(const LongWork::Report&)>& work);
    void setWaitCursor(bool on);

    hexview::HexFile file_;
    hexview::UndoList UndoList_;
    hexview::Bookmarks Bookmarks_;
    SearchMemory search_;
    QString commandLine_;
    QString installFolder_;
    QString SourcePath_;
    QString Tag_;
    qint64 PageStart_ = 0;
    bool FileLoaded_ = false;
    bool Modified_ = false;
    int ActivePane_ = 0;
    bool CtrlDown_ = false;
    bool OffsetInHex_ = false;
    int RowHeight_ = 19;
    bool activatedOnce_ = false;
    bool cancelCopy_ = false;
    bool closeAfterCopy_ = false;
    bool longWork_ = false;

    HexPane* HexPane_ = nullptr;
    HexPane* TextPane_ = nullptr;
    PaneEvents* events1_ = nullptr;
    PaneEvents* events2_ = nullptr;
    QWidget* PicOffSet_ = nullptr;
    QWidget* PicScroll_ = nullptr;
    QWidget* Image1_ = nullptr;
    QWidget* Picture1_ = nullptr;
    QLabel* Label7_ = nullptr;
    QLabel* Label8_ = nullptr;
    QLabel* lblSelect_ = nullptr;
    QList<QLabel*> lblInfo_;
    QList<QLabel*> Label2_;
    QList<QLabel*> Sign_;
    QLineEdit* Clipboard1_ = nullptr;
    QLineEdit* Clipboard2_ = nullptr;
    QLabel* Clipboard3_ = nullptr;
    QLineEdit* txtPasteSpecial_ = nullptr;
    QToolBar* TB_ = nullptr;
    QMap<QString, QAction*> buttons_;
    QList<QAction*> menuItems_;
    QMap<QString, QMenu*> menus_;
    QStringList offsets_; // the offset column's texts, one per row
    bool ThumbDragging_ = false;
    double ThumbGrab_ = 0;
};
