#pragma once

#include "notepad/filehandler.h"
#include "notepad/startup.h"
#include "platform/core/filewriter.h"
#include "platform/core/fileidentity.h"
#include "platform/core/officesuite.h"
#include "platform/core/settingsstore.h"
#include "platform/core/twips.h"
#include "documentdialogs/documentdialogs.h"

#include <QMainWindow>
#include <QPixmap>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QTextCursor;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace platform {
class RichTextBox;
}
class clsUndo;
class BreakEnds;
namespace scrivane {
class NotepadCommands;
class NotepadHost;
} // namespace scrivane

namespace notepad {

// Scrivane's one window: the document in the rich text box `RTF`, the File,
// Edit, View, Setup, Tools and Help menus, the toolbar `TB` and the status bar
// `SB` with its four panels. The document is plain text; colours and link marks
// are only a view of it.
//
// The window's state, shared by its commands: `DocumentChanged` (follows the
// undo stacks), `BulkUpdate` (quiets the per-change status updates while a file
// loads), the current path in `RTF`'s Tag ("" while untitled) and the scratch
// box `RichTextBox1` in which rich text is read.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    // The settings' application name and section.
    static const QString kApp;
    static const QString kSection;
    static const QString kTitle;         // "Quarn Pad": message boxes
    static const QString kDesignCaption; // the caption until a file is opened

    // What the window uses from outside; each part has a working default.
    struct Services {
        std::optional<platform::SettingsStore> settings;  // default: the user's store
        std::unique_ptr<shell::DocumentDialogs> dialogs;  // default: the toolkit's dialogs
        std::optional<platform::OfficeSuite> office;      // default: soffice on the PATH
        // The default printer's page width in twips, or nothing without a printer.
        std::function<std::optional<int>()> printerPageWidth;
        // The desktop's open verb for links.
        std::function<platform::LaunchResult(const QString&)> openWithDesktop;
    };

    explicit frmMain(QString commandLine, Services services = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    // ---- Shared state ----
    bool FirstPaint = true;
    QString CommandLine;
    bool DocumentChanged = false;
    bool BulkUpdate = false;
    QString CurrentLink;

    [[nodiscard]] platform::RichTextBox* RTF() const { return RTF_; }
    [[nodiscard]] platform::RichTextBox* RichTextBox1() const { return RichTextBox1_; }
    [[nodiscard]] clsUndo* Undo() const { return Undo_.get(); }
    [[nodiscard]] platform::SettingsStore& settings() { return settings_; }
    [[nodiscard]] shell::DocumentDialogs& dialogs() { return *dialogs_; }
    // The commands that hand their work to the notepad's dialogs, the desktop
    // and the suite's other programs.
    [[nodiscard]] scrivane::NotepadCommands& commands() { return *commands_; }
    // How the current file was read, so that Save writes it back the same way.
    [[nodiscard]] const platform::TextFileRecord& textRecord() const { return textRecord_; }

    // Status panels 1 to 4.
    [[nodiscard]] QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    // The picture shown in panel 1: "link", "mail" or "" (none).
    [[nodiscard]] QString panel1Picture() const { return panel1Picture_; }

    // Edit item `index` (0 to 15; separators are null).
    [[nodiscard]] QAction* mnuEdit(int index) const { return mnuEdit_[std::size_t(index)]; }
    // Toolbar button 1 to 18 (separators are null).
    [[nodiscard]] QAction* tbButton(int index) const { return tbButtons_[std::size_t(index)]; }

    // ---- Public methods of the window ----
    // Saves the document where it came from, or asks for a place. False: the
    // caller stops (the user cancelled, or the save failed).
    bool SaveAFile();
    void SelFont();
    void EditEnable();
    void HTMLViewMode();
    void HTMLLink();
    // The word under a point of `RTF`'s viewport (pixels); sets panel 1 and the pointer.
    QString GetHyperlink(const QPoint& viewportPoint);
    // Opens a link as the double click does.
    void openLink(const QString& link);

    // A large file's text goes into the editor a slice at a time, the event loop
    // turning between slices; meanwhile the editor is read-only, a key or a command
    // that needs the whole text first finishes the load, and New, Open, a drop or
    // a close stop it.
    [[nodiscard]] bool isLoading() const { return loading_; }
    // Puts the rest of the text in now, the event loop turning between slices
    // (the user's input waiting). Nothing when no text is loading.
    void finishLoad();

signals:
    // The whole text of a file loaded in slices is in the editor.
    void textLoaded();

public slots:
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFileExit_Click();
    void mnuEdit_Click(int index);
    void mode1_Click();
    void mode2_Click();
    void mode3_Click();
    void mode4_Click();
    void mode5_Click();
    void mnuViewTop_Click();
    void mnuViewToolbar_Click();
    void mnuViewStatusbar_Click();
    void Undo_StateChanged();
    void PasteTimer_Timer();

    // Commands whose dialogs and work live with the notepad's commands.
    void mnuEditDate_Click();
    void mnuEditFind_Click();
    void mnuFilePageSetup_Click();
    void mnuFilePrint_Click();
    void mnuFileProperties_Click();
    void mnuFileSend_Click();
    void mnuFormatFont_Click();
    void mnuFormatBackcolor_Click();
    void mnuFormatStats_Click();
    void mnuFileAssociations_Click();
    void mnuTools_Click(int index);
    void mnuHelpHome_Click();
    void mnuAbout_Click();

public:
    // Menu items (objectName as the control names).
    QAction* mode1 = nullptr;
    QAction* mode2 = nullptr;
    QAction* mode3 = nullptr;
    QAction* mode4 = nullptr;
    QAction* mode5 = nullptr;
    QAction* mnuViewTop = nullptr;
    QAction* mnuViewToolbar = nullptr;
    QAction* mnuViewStatusbar = nullptr;
    QAction* mnuFormatWordwrap = nullptr;
    QAction* mnuFormatStats = nullptr;
    QAction* mnuFormatFont = nullptr;
    QAction* mnuFormatBackcolor = nullptr;
    QAction* mnuFileAssociations = nullptr;
    QAction* mnuFileNew = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileSave = nullptr;
    QAction* mnuFileSaveAs = nullptr;
    QAction* mnuFilePageSetup = nullptr;
    QAction* mnuFilePrint = nullptr;
    QAction* mnuFileProperties = nullptr;
    QAction* mnuFileSend = nullptr;
    QAction* mnuFileExit = nullptr;
    std::array<QAction*, 7> mnuTools{}; // 1 to 6
    QAction* mnuHelpHome = nullptr;
    QAction* mnuAbout = nullptr;
    QMenu* mnuEditBase = nullptr;
    QToolBar* TB = nullptr;
    QTimer* PasteTimer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startFirstPaint();
    static bool namesNoFile(const QString& path);
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void Form_Load();
    void firstPaint();
    // Asks to save changes when there are any; false: the caller stops.
    bool promptToSave(bool withIcon);
    // Reads the file by its type into `RTF` (at the caret); false with `error`
    // when it could not be read or converted.
    bool loadText(const QString& path, Startup::LoadKind kind, QString* error);
    // Into an empty editor, a text with LF line ends of more than a few slices goes
    // in slices when `sliced` (the first one now, the rest at the loop's turns).
    void insertLoaded(const QString& text, bool sliced = false);
    void appendSlice();
    // FileHandler::ReadTextFileAside into the window's record; false, with no error,
    // when the window was closed meanwhile.
    // With `showHead`, the file's first lines are shown while the rest is read.
    bool readAside(const QString& path, QString& text, QString* error, bool showHead = false);
    void stopLoad();
    // A file is being read or written on a thread, the window's event loop turning.
    [[nodiscard]] bool waitingOnThread() const { return reading_ || saving_; }
    // Before the action's command runs: the rest of a loading text goes in, for
    // every command but those that begin another document or stop the window.
    void gate(QAction* action);
    // The caption and the first two status panels: the document's name and path.
    void showDocumentName(const QString& caption, const QString& path);
    void showUntitled();
    bool loadRichTextAsPlain(const QString& path, QString* error);
    bool OpenWordDocument(const QString& path);
    bool SaveWordDocument(const QString& path);
    // Every charset declaration of the window's text and of `text` made to name UTF-8.
    void declareUtf8(QString& text);
    bool writePlainText(const QString& path, QString* error);
    // The user's name `path` with the file the user agreed to write over (see SaveAFile).
    [[nodiscard]] platform::FileWriter::UsersName agreedName(const QString& path) const;
    bool saveAs();
    // Before the document's own file is written: when another program changed or
    // deleted it since it was read or last saved here, asks whether to write it
    // anyway. False: nothing is written.
    bool mayOverwrite(const QString& path, platform::FileIdentity::Change change);
    // During a save, before its write: the file is as the user agreed to write over it, or
    // the user says to write over the change.
    bool mayWriteNow(const QString& path);
    void removeFormatting(int caret);
    void applyWrapMargin(int twips);
    void setTopmost(bool on);
    void writeSettings();
    bool RTF_KeyPress(QKeyEvent* key);
    [[nodiscard]] QString textBeforeCaret(const QTextCursor& cursor) const;
    void RTF_MouseMove(const QPoint& point);
    void RTF_DblClick();
    void RTF_Drop(QDropEvent* drop);
    void showMessageSafe(const QString& title, const QString& text, int icon);
    [[nodiscard]] QString storedFontName() const;
    [[nodiscard]] double storedFontSize() const;
    [[nodiscard]] std::int32_t storedColour() const;

    platform::SettingsStore settings_;
    std::unique_ptr<shell::DocumentDialogs> dialogs_;
    platform::OfficeSuite office_;
    std::function<std::optional<int>()> printerPageWidth_;
    std::function<platform::LaunchResult(const QString&)> openWithDesktop_;

    platform::RichTextBox* RTF_ = nullptr;
    platform::RichTextBox* RichTextBox1_ = nullptr;
    std::unique_ptr<clsUndo> Undo_;
    // Each line break of the text with the end the file has there (see BreakEnds).
    BreakEnds* breakEnds_ = nullptr;
    std::unique_ptr<scrivane::NotepadHost> commandsHost_;
    std::unique_ptr<scrivane::NotepadCommands> commands_;
    std::array<QAction*, 16> mnuEdit_{};
    std::array<QAction*, 19> tbButtons_{};
    std::array<QLabel*, 5> panels_{};
    QString panel1Picture_;
    QLabel* panel1PictureLabel_ = nullptr;
    QPixmap linkPicture_;
    QPixmap mailPicture_;
    platform::TextFileRecord textRecord_ = FileHandler::NewTextRecord();
    // The document's file as it was read or last saved here.
    platform::FileIdentity fileIdentity_;
    // During a Save: the file as the user agreed to write over it (see SaveAFile).
    std::optional<platform::FileIdentity> knownBeforeWrite_;
    bool saving_ = false; // a save is writing the file (the window turns meanwhile)
    bool closeAfterSave_ = false;
    bool editedDuringSave_ = false; // typed while the last save wrote the file
    // The text being loaded in slices, and how much of it is in the editor.
    bool loading_ = false;
    bool finishingLoad_ = false;
    bool reading_ = false;           // a file is read aside (the window turns meanwhile)
    bool closedWhileReading_ = false; // and the window was closed meanwhile: nothing goes in
    bool closeAfterLoad_ = false;     // closed while a command waited for the whole text
    QString loadText_;
    QString headShown_; // the file's first lines, shown while the rest is read
    qsizetype loadedUpTo_ = 0;
    QTimer* sliceTimer_ = nullptr;
    int openFilterIndex_ = 1;
    int saveFilterIndex_ = 1;
    QString dialogFileName_;
    platform::TwipsGeometry geometry_;
};

} // namespace notepad
