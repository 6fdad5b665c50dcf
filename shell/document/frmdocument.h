#pragma once

#include "shell/childwindow.h"
#include "shell/document/backgroundcolouring.h"
#include "documentdialogs/documentdialogs.h"
#include "shell/document/documenthistory.h"
#include "shell/document/documentlayout.h"
#include "platform/core/launcher.h"
#include "platform/core/fileidentity.h"
#include "platform/core/officesuite.h"
#include "platform/core/textfile.h"
#include "platform/widgets/documentletters.h"
#include "platform/widgets/richtextbox.h"

#include <QByteArray>
#include <QStringList>
#include <QTextCursor>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

class QAction;
class QMenu;
class QPrinter;
class QPushButton;

namespace platform {
class SpellChecker;
class SpellDialog;
} // namespace platform

namespace shell {
class DocumentDialogs;
class DocumentHost;
class Ruler;
} // namespace shell

// The shell's rich-text document window: one document in its text control
// `rtfText`, opened from and saved to rich-text, plain-text and HTML files,
// printed, and stepped back and forth through a whole-text history of 500
// snapshots. The frame drives it through DocumentChild and the public slots below;
// what the window needs of the frame it asks of its DocumentHost.
//
// The window's caption is the document's name: "Document" for a new one, the file
// path after Open or Save As. The Tag of `rtfText` is the change mark (see
// DocumentFiles::kChanged). Lengths of the window's own layout are in twips.
class frmDocument : public QWidget, public shell::DocumentChild {
    Q_OBJECT

public:
    // What the window uses besides its host; each part has a working default.
    struct Services {
        std::unique_ptr<shell::DocumentDialogs> dialogs; // default: the toolkit's dialogs
        platform::OfficeSuite office;                       // default: soffice on the PATH
        // The printer's page width in twips, or nothing without a printer; default:
        // the default printer's page as the window's printer is set up.
        std::function<std::optional<int>()> printerPageWidth;
        // Starts the suite's programs; default: the install folder's.
        std::optional<platform::Launcher> launcher;
        // The desktop's open verb (the mail message, the system's text editors,
        // addresses); default: platform::openWithDesktop.
        std::function<platform::LaunchResult(const QString&)> openWithDesktop;
        // The folders of the spelling dictionaries (empty: the system's), and how
        // the spelling dialog is run: answers whether the user finished the check
        // (default: the dialog shown modal).
        QStringList dictionaryFolders;
        std::function<bool(platform::SpellDialog&)> runSpellDialog;
    };

    explicit frmDocument(shell::DocumentHost& host, Services services = {}, QWidget* parent = nullptr);
    ~frmDocument() override;

    // ---- ChildWindow ----
    [[nodiscard]] QWidget* form() override { return this; }
    [[nodiscard]] QString Tag() const override { return tag_; }
    [[nodiscard]] QList<QAction*> menuBarItems() override;
    [[nodiscard]] QMenu* windowListMenu() override { return nullptr; }
    void Form_Activate() override;

    // ---- DocumentChild ----
    [[nodiscard]] platform::RichTextBox* rtfText() override { return rtfText_; }
    // The HTML view: ticks "HTML &Code" and rebuilds the document from its plain
    // text as coloured HTML source (tags, attributes, comments, brace blocks), in
    // the font of the document's selection, caret kept. An empty document, and one
    // whose rich text is longer than its coloured form (pictures, richer
    // formatting), stay as they are.
    void HTMLViewMode() override;
    // Link marking: ticks "HTML &Link" and makes every address that begins with
    // "http:" as a whole word (any case) blue and underlined, up to the first
    // double quote, "<", blank or line end. The caret goes to the start.
    void HTMLLink() override;
    // The plain layout: the whole text not bold, not italic, not underlined, black,
    // left aligned, with a left indent of 200 and a right indent of 1000 twips
    // (fonts, sizes and pictures stay); clears the frame's status panel.
    void mode4_Click() override;
    void mnuEditPaste_Click() override;
    void ReserUndoCounter() override;
    void keepFileIdentity(const platform::FileIdentity& identity) override { fileIdentity_ = identity; }
    void keepOwnName(const platform::FileWriter::OwnName& file) override { ownName_ = file; }
    // Takes a snapshot of the current text for Undo; the find dialog takes one
    // before it replaces.
    void PushUndoSnapshot();

    // The HTML view of a large page lays its colours in slices after HTMLViewMode
    // returns (the visible start first); true until all are laid or an edit
    // ended it. htmlViewColoured tells the end.
    [[nodiscard]] bool htmlViewColouring() const;

    // ---- State the frame and tests read ----
    [[nodiscard]] int PageWidth() const { return page_.pageWidth; }
    [[nodiscard]] int TextWidth() const { return page_.textWidth; }
    [[nodiscard]] shell::DocumentLayout::WrapMode wrapMode() const { return wrapMode_; }
    [[nodiscard]] const shell::DocumentHistory& history() const { return history_; }
    // The word the last hit test in link mode returned (possibly a plain word or
    // empty); "&Navigate as Webpage" and a double click act on it.
    [[nodiscard]] QString LinkUnderPointer() const { return LinkUnderPointer_; }

    // `textStr` with every match of `patrn` (no regard to case) replaced by
    // `replStr`, "$1" standing for a group (HtmlColouring::ReplaceText).
    [[nodiscard]] static QString ReplaceText(const QString& patrn, const QString& replStr, const QString& textStr);

public slots:
    // File menu. Save and Save As answer whether the document was written; a
    // failed save and a cancelled dialog leave the change mark and caption alone.
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    bool mnuFileSave_Click();
    bool mnuFileSaveAs_Click();
    void mnuFilePrint_Click();
    void mnuFilePrintPreview_Click();
    void mnuFilePageSetup_Click();
    void mnuFileExit_Click();

    // Edit menu.
    void mnuEditUndo_Click();
    void Redo_Click();
    // Cut, Copy, Paste and Select All. Cut and Paste take an undo snapshot first.
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void SelectAll_Click();
    // The spelling check of the whole text in the suite's spelling dialog, after
    // an undo snapshot; the corrections go into the text in place (formatting
    // kept). A cancelled check changes nothing; a missing dictionary is reported
    // with the package to install.
    void SpellCheck99_Click();
    // The font and colour dialogs applied to the selection; a cancelled dialog
    // changes nothing.
    void mnuEditFont_Click();
    void mnuEditColor_Click();
    // "Find Text" shows the frame's find dialog; "Find &Next" searches on from the
    // end of the selection with the dialog's text and options.
    void mnuEditFind_Click();
    void mnuEditFindNext_Click();

    // Format menu: case conversions of the selection, in place (every
    // character keeps its format; the clipboard is not used), and the script offsets.
    void LowerCase_Click();
    void UpperCase_Click();
    void SentenceCase_Click();
    void SubScript_Click();
    void SuperScript_Click();
    void NOScript_Click();

    // The selection moved: the frame's band shows its format, the ruler its
    // paragraph's indents; Cut and Copy follow whether anything is selected, and
    // a single selected picture offers "&Edit Picture" in place of the text font
    // and colour items.
    void rtfText_SelChange();

    // View menu: the line layouts and the frame's bars.
    void mode1_Click();
    void mode2_Click();
    void mode3_Click();
    // "HTML &Code": flips its check; on runs the HTML view, off rebuilds the
    // document from its plain text, dropping all formatting and pictures.
    void HTMLCode_Click();
    // "HTML &Link": flips its check; on marks the links; off gives the text
    // control its text pointer back and, unless the caption ends in "DOC" or "RTF"
    // (any case), rebuilds the document from its plain text like "HTML &Code" off.
    void mode5_Click();
    void mnuViewToolbar_Click();
    void mnuViewStatusBar_Click();
    void WindowsBar_Click();

    // Lays the text control out for the window's size and line layout.
    void Form_Resize();

    // File menu, "Se&nd": the document goes to a hand-over file and another program.
    // "MS &Word": rich text into the word processor.
    void mnuFileSend1_Click();
    // "Outlook Express": an unsent mail with the selection as subject, the plain
    // text as body and the document attached as rich text.
    void mnuFileSend2_Click();

    // "&Navigate as Webpage": the link under the pointer in a browser window, or
    // a mail message to an address; nothing while link mode is off.
    void NavigatAsWebpage_Click();
    // The "Send e-mail" button: an unsent mail to the address it serves.
    void cmdContact_Click();

    // Edit menu, inserting: "Insert Table X &1" to "&6" (Index 0 to 5 gives 1 to
    // 6 columns), "Insert Text or &Object" (text and rich text with their
    // formats, Word documents converted, pictures, other files as a named file
    // object), "&Edit Picture" and "&Insert Picture" (the picture editor).
    void mnuTab_Click(int Index);
    void InsertExcelObject_Click();
    void mnuEditObject_Click();
    void mnuEditPasteSpecial_Click();

signals:
    // The slices of a large page's HTML view are all laid (`complete`), or an
    // edit or a new view ended them.
    void htmlViewColoured(bool complete);
    // A picture read for inserting is in the document, or could not be read.
    void pictureInserted(const QString& path, bool inserted);

protected:
    // Enter and Esc that no control of the window took: the buttons of the window.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // "MS &Notepad", "MS &Wordpad", "&Quarn Notead", "Quarn Source Edit".
    void mnuFileSend3_Click();
    void mnuFileSend4_Click();
    void mnuFileSendQuarn_Click();
    void mnuFileSendSource_Click();
    // "&Tools".
    void mnuToolsCapture_Click();
    void mnuToolsPad_Click();
    void mnuToolsWebedit_Click();
    void mnuToolsSource_Click();
    // The top-level items that pop up the frame's menus.
    void mnuPlugs_Click();
    void mnuWindow_Click();
    void mnuHelp_Click();

    // The hit test of link mode at a point of the text (viewport pixels): shows
    // what it found (pointer, status line, menu item, button, assistant) and
    // returns the word.
    QString LinkAtPoint(const QPoint& viewportPoint);
    void resetLinkHover();
    void showLinkEffects();
    void placeContact();
    // Saves the document for a text program: the text hand-over file Temp/default.bak
    // and Temp.txt in the suite's folder; the failures, if any.
    QString saveTextHandOver(QString* textCopy);
    // Starts a program of the install folder with the hand-over file.
    void sendToSuiteProgram(const QString& program, const QString& context);
    // Writes the unsent mail and opens it; a failure is reported.
    void composeMail(const QString& to, const QString& copies, const QString& subject);
    [[nodiscard]] platform::LaunchResult openWithDesktop(const QString& target) const;

    void createControls();
    void createRuler();
    void createMenus();
    // Converts the selected characters one by one with `convert` (same length),
    // each keeping its own format; the selection stays.
    void convertSelection(const std::function<QString(const QString&)>& convert);
    void applyIndents(const std::optional<int>& indent, const std::optional<int>& hanging,
                      const std::optional<int>& right);
    void sizerDropped();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                     const std::function<void()>& handler);

    // The load set-up; Page Setup runs it again.
    void Form_Load();
    // The close: Temp/default.bak, the save question, the bar and the tab. False
    // keeps the window open.
    bool Form_Unload();

    void rtfText_Change();
    // Live colouring of a character typed while "HTML &Code" is ticked; true when
    // the window put the character in itself and the key is swallowed.
    bool rtfText_KeyPress(QChar typed);
    void htmlCodeToggled();
    void linkModeToggled();
    // Replaces the document by its plain text without any formatting, the caret
    // kept where it was in the text.
    void replaceWithPlainText(int caret);
    // Empties the scratch control and gives it `text` in the plain insertion
    // format (not underlined, black).
    // The HTML view the way the coloured rich text goes: written, read by the
    // scratch control, handed to the document.
    void colourThroughRichText(const QString& plain, int caret);
    void colourInBackground(const QString& plain, int caret, const QTextCharFormat& font);
    void setScratchPlainText(const QString& text);
    void restoreSnapshot(const shell::DocumentHistory::Snapshot& snapshot);

    // The save question; true when the caller may go on (see settleUnsavedChanges).
    bool settleChanges();
    void openFile(const QString& path);
    bool loadWordDocument(const QString& path, QString* error);
    bool insertFileObject(const QString& path, QString* error);
    void createInsertItems();
    bool insertFile(const QString& path, QString* error);
    // Puts the scratch control's text at the selection.
    bool insertScratchText(QString* error);
    // A PNG, JPEG, BMP or GIF file as a picture at the selection. The picture is
    // read on a worker thread (a large one takes seconds) and put in when it is
    // ready, where the selection was; a failure is reported then.
    bool insertPicture(const QString& path, QString* error);
    std::map<quint64, QTextCursor> picturesReading_;
    quint64 nextPicture_ = 0;
    bool confirmReplace(const QString& chosen, const QString& target);
    // Writes the plain text to `path` in the encoding its file was read in; when
    // that encoding cannot hold the text of a file other than a page, asks before
    // writing it as UTF-8. False (with `error`) when nothing was written.
    // A page read as UTF-8 or Windows-1252 that declares another charset is read again in
    // it, when its text gives back its bytes.
    void readInDeclaredCharset(const QString& path);
    // False when the file changed while a question of the save was open and the user
    // would not have it written over (asked here).
    bool mayStillWrite(const QString& path);
    // The window's file: a name the suite made for itself (ownName_) while the window is
    // captioned with it, else the user's file the caption names.
    using FileName = std::variant<platform::FileWriter::UsersName, platform::FileWriter::OwnName>;
    [[nodiscard]] FileName windowFile() const;
    bool writePlainText(const FileName& file, QString* error);
    // Writes the document as `type` to `file`, each kind as its writer takes it.
    bool writeFile(const FileName& file, platform::RichTextBox::FileType type, QString* error);
    // `file` as the writer takes it: a user's name with the file as the user agreed to
    // write over it during a save.
    [[nodiscard]] FileName agreedName(const FileName& file) const;
    std::optional<platform::FileWriter::OwnName> ownName_;
    // The charset the text declared when it was read or last written here: a text that
    // declares another one since (the change to UTF-8 undone, a declaration edited) is
    // written in the one it declares, so that its bytes never contradict it.
    std::optional<QByteArray> declaredWhenWritten_;
    // A page shown as Windows-1252 whose letters may be another charset's (it declares
    // none, or its bytes are not all the charset's it declares), as read: before an edit
    // is written the page is read again in the charset it is in, so that what was typed
    // goes into the file in that charset and every other byte stays.
    std::optional<platform::TextFileRecord> pageRecord_;
    // For a page read by a guess: where each letter came from, so that reading it again in
    // the charset named takes each of the page's letters as its own bytes wherever it moved.
    platform::DocumentLetters* letters_ = nullptr;
    // A page read by a guess, read again in the charset the user names before `text`, an
    // edit of it, is written; false with `error` set when nothing is to be written.
    bool readPageAgain(const QString& path, QString& text, QString* error);
    // The document's file as it was read or last saved here.
    platform::FileIdentity fileIdentity_;
    // During a save: the file as the user agreed to write over it (see mayStillWrite).
    struct WriteAgreement {
        platform::FileIdentity file;
        bool chosenInDialog = false;
    };
    std::optional<WriteAgreement> agreedToWrite_;

    void setWrapChecks(shell::DocumentLayout::WrapMode mode);
    void applyPrinterLineWidth();
    [[nodiscard]] std::optional<int> printerPageWidth();
    [[nodiscard]] QPrinter& printer();
    // The window the frame shows: the sub-window around this form, or the form.
    [[nodiscard]] QWidget* outerWindow();
    [[nodiscard]] int toPixels(int twips) const;
    [[nodiscard]] int toTwips(int pixels) const;

    // The one route of this window's failure reports to the frame's error line.
    void reportError(const QString& message, const QString& context);

    shell::DocumentHost& host_;
    std::unique_ptr<shell::DocumentDialogs> dialogs_;
    platform::OfficeSuite office_;
    std::function<std::optional<int>()> printerPageWidth_;
    std::unique_ptr<QPrinter> printer_;

    QString tag_;
    shell::DocumentLayout::PageGeometry page_;
    bool printerAvailable_ = false;
    shell::DocumentLayout::WrapMode wrapMode_ = shell::DocumentLayout::WrapMode::Wysiwyg;
    shell::DocumentHistory history_;
    // The file name the window's file dialogs start with (their last choice).
    QString dialogFileName_;
    QString insertFileName_; // the insert dialog's last choice

    platform::RichTextBox* rtfText_ = nullptr;
    platform::RichTextBox* RichTextBox1_ = nullptr; // hidden scratch buffer
    QPushButton* cmdContact_ = nullptr;             // "Send e-mail", shown over an address
    shell::Ruler* ruler_ = nullptr;
    // The spelling dictionary, loaded on first use.
    std::unique_ptr<platform::SpellChecker> spelling_;
    QStringList dictionaryFolders_;
    std::function<bool(platform::SpellDialog&)> runSpellDialog_;
    // The font and colour dialogs show the last choice.
    std::optional<shell::FontChoice> lastFont_;
    std::int32_t lastColour_ = 0;

    platform::Launcher launcher_;
    std::function<platform::LaunchResult(const QString&)> openWithDesktop_;
    QString LinkUnderPointer_;
    // The kind of link the assistant announced last ("1" download, "2" media, "0"
    // after a web link), so that it does not repeat itself.
    QString announcedLink_;
    // A press inside the selection that may start a drag, and whether that drag
    // has put the selection on the clipboard yet.
    std::optional<QPoint> dragFrom_;
    bool dragCopied_ = false;

    QMenu* mnuFile_ = nullptr;
    QMenu* mnuEdit_ = nullptr;
    QMenu* mnuMode_ = nullptr;
    QAction* mnuEditUndo_ = nullptr;
    QAction* mnuEditCut_ = nullptr;
    QAction* mnuEditCopy_ = nullptr;
    QAction* mnuEditFindNext_ = nullptr;
    QAction* mnuEditFont_ = nullptr;
    QAction* mnuEditColor_ = nullptr;
    QAction* mnuEditObject_ = nullptr;
    QMenu* mnuFormat_ = nullptr;
    QAction* line95_ = nullptr;           // separator above "&Navigate as Webpage"
    QAction* NavigatAsWebpage_ = nullptr;
    QMenu* mnuFileSend_ = nullptr;
    QMenu* mnuTools_ = nullptr;
    QAction* mnuPlugs_ = nullptr;
    QAction* mnuWindow_ = nullptr;
    QAction* mnuHelp_ = nullptr;
    QAction* Redo_ = nullptr;
    QAction* mode1_ = nullptr;
    QAction* mode2_ = nullptr;
    QAction* mode3_ = nullptr;
    QAction* mode4_ = nullptr;    // "My Format", hidden
    shell::BackgroundColouring* backgroundColouring_ = nullptr;
    qsizetype backgroundShown_ = 0; // characters of the text coloured before the slices
    QAction* HTMLCode_ = nullptr; // the HTML view is on (and with it live colouring)
    QAction* mode5_ = nullptr;    // link mode: on from the load set-up
    QAction* mnuViewToolbar_ = nullptr;
    QAction* mnuViewStatusBar_ = nullptr;
    QAction* WindowsBar_ = nullptr;
    QList<QAction*> shortcutActions_;
};
