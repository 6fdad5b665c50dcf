#pragma once

#include "htmleditor/codepanelayout.h"
#include "htmleditor/dialogs/inserttabledlg.h"
#include "htmleditor/editcontrol.h"
#include "htmleditor/previewbrowser.h"
#include "htmleditor/restorepoints.h"

#include "calculator/scientific.h"

#include "platform/core/fileidentity.h"
#include "platform/core/launcher.h"
#include "platform/core/officesuite.h"
#include "platform/core/placeclaim.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/widgets/filedialogs.h"

#include <QIcon>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QPrinter>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class QWidget;
class frmCodeEditor;

namespace htmleditor {
class frmMap;
class PressButton;
class SplitterBar;
}

namespace platform {
class CodeMax;
}

namespace htmleditor {
class LumbraePictureHost;
}

// The hidden text buffer of the main window: a page file's text as read (its
// bytes and encoding kept, so restore points hold the bytes as read), and the
// path of the page the loader read last.
struct RichTxtBox {
    QString Text;
    QString Tag;
    QByteArray bytes;
    platform::PageEncoding encoding;
};

// Lumbrae's start-up window: the page in its editing control, the menus,
// toolbars and status bar around it, the page file commands, the page loader
// and the restore points.
class MainForm : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        platform::SettingsStore settings = platform::SettingsStore::user();
        platform::Launcher launcher{QString()};
        std::unique_ptr<platform::FileDialogs> dialogs; // default: the toolkit's dialogs
        QString suiteRoot;                              // default: the suite's own root
        std::function<QDateTime()> clock;               // default: the current time
        QString workingDirectory;                       // default: the process's own
        htmleditor::PreviewBrowserFactory browsers;     // default: Lumbrae's own browser window
        // The window claims its place while open, and opens further down and to the
        // right of another Lumbrae window holding the stored place (the claims lie
        // in `placeClaims`, by default the user's runtime folder). Off: the stored
        // place as it is.
        bool claimPlace = false;
        QString placeClaims;
    };

    static inline const QString kAppName = QStringLiteral("Quarn Web Edit");

    // Takes the control (the window becomes its parent).
    MainForm(EditControl* control, Options options, QWidget* parent = nullptr);
    ~MainForm() override;

    // Settings, menus and lists, then the command line (the program's whole argument text).
    void Form_Load(const QString& commandLine);

    // Page loader, template and the save question.
    void DHTMLLoad2(QString& sfile);
    void NewHTML();
    [[nodiscard]] bool AskIf_NOTSave();
    // Whether the page shown may be replaced: asked when it was edited, or when its file
    // is no longer as this window last read or saved it (unless `askAboutChangedFile` is
    // false: the command asks about that itself). 0 unchanged, 1 saved, 7 not saved, 2
    // cancelled (also when a chosen save did not write).
    int QuerySaveChanges(bool askAboutChangedFile = true);
    // True when the "~" copy was written.
    bool SaveTempCopy();

    // File menu.
    void FileNew_Click();
    void FileNewWindow_Click();
    void FileOpen_Click();
    void FileSave_Click();
    void FileSaveAs_Click();
    void FileExit_Click();
    void File_Click();
    void edit_Click();
    void Insert_Click();

    // Edit and View menus.
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void undoSub_Click(int index);
    void Preview_Click();
    void ViewSub_Click(int index);
    void mnuViewDIV_Click();

    // Command tables and the main toolbar.
    void InitCommandTables();
    void SetMenuItemState(QAction* item, qint32 id);
    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar1_ButtonMenuClick(const QString& key);
    void TableSub_Open();
    void TableSub_Click(int index);
    void D2D_Click();
    void D2DSub_Click(int index);
    // Surrounds the selection with the tag pair of "STRIKE", "SUPSCRIPT" or "SUBSCRIPT" (any
    // letter case) and returns the HTML put in its place; another word changes nothing.
    QString WrapSelection(const QString& kind);
    [[nodiscard]] const std::array<qint32, 15>& tableCmdIds() const { return TableCmdIds; }
    [[nodiscard]] const std::array<qint32, 10>& d2dCmdIds() const { return D2DCmdIds; }
    // The insert table dialog last opened (from the toolbar or the Table menu).
    [[nodiscard]] htmleditor::InsertTableDlg* insertTableDialog() const { return insertTable_; }

    // Status display.
    void UpdateTitleAndStatus();
    void UpdateFontCombos();
    void UpdateSelectionStatus();

    // The source editor window, the wizards and the dialogs over the page
    // (mainform_dialogs.cpp).
    void HTMLSource_Click();          // "&View HTNL Source"
    void HTMLInsert_Click();          // "&Inser HTML Source"
    void InsertHTML_Click();          // "Insert &Source code     "
    void HTMLInsertCLIP_Click();      // "Insert from Clipboard"
    void HTMLTable_Click();           // "Wizard HTML Ta&ble"
    void HTMLMarque_Click();          // "Wizard  Mar&quee"
    void mnuDrop_Click();             // "Wizard &Menu Build"
    void mnInsForm_Click();           // "Wizard Form &Action"
    void HTMLTags_Click();            // "Wizard &Page Setup"
    void mnuHyperEmbed_Click(int index); // 1 internal, 2 external
    void InsertEmail_Click();         // line break
    void InsertLine_Click();
    void InsertButton_Click();
    void Command6_Click();            // the page objects map button
    void CommandProperties_Click();
    void CommanSet_Click();
    void EditObject();                // the selected element's HTML into the code pane
    void showInspector();             // "Insert2", the element into the code pane, the inspector
    void EditTable_Click();           // Table "Edit Table"
    // The source editor window, created on first use.
    [[nodiscard]] frmCodeEditor* codeEditor();
    // The source window is about to be filled anew or closed: false when the user keeps
    // code typed in it and not yet saved or handed to the page.
    [[nodiscard]] bool sourceWindowMayBeFilledAnew(bool closing = false);
    [[nodiscard]] htmleditor::frmMap* pageMap() const { return map_; }
    void closePageMap();
    void closeVisiblePageMap();
    // The close sequence: the source editor window and every open dialog.
    void closeDialogs();
    [[nodiscard]] QString codePaneText() const;
    void setCodePaneText(const QString& text);

    [[nodiscard]] EditControl* DHTMLEdit1() const { return control_; }
    [[nodiscard]] const RestorePoints& restorePoints() const { return restore_; }
    [[nodiscard]] QAction* toolbarButton(const QString& key) const { return toolButtons_.value(key); }

    // Window state other windows use.
    QString Tag;                 // the mode word
    bool DocumentReady = false;
    QString TempCopyPath;        // the last "~" copy written
    QString DHTMLEdit1Tag;       // the start-up page path
    RichTxtBox richTxtBox;       // the hidden text buffer
    bool mnuViewFixChecked = false; // the fix mark: the page was cleaned since it was loaded

public:
    // -- selection operations over the scratch page (mainform_selection.cpp)
    // HTML at the page's selection. Inserting puts the HTML in front of the selected content,
    // which stays; replacing puts it in place of that content. Either way the clipboard ends
    // holding the selected content (its earlier content is lost) and the page changes in one
    // undoable step; empty HTML does nothing. A failure is shown once, at the end.
    void InsertHTMLAtSelection(const QString& html);
    void ReplaceSelectionHTML(const QString& html);
    // The selection's HTML as the scratch page takes it from the clipboard (which keeps the
    // copied selection); empty for a caret.
    [[nodiscard]] QString GetSelectionHTML();
    // Makes the selection a link to the file's bare name (or the whole web address) and copies
    // a local file into `destination` (the page's folder) unless it lies there already;
    // refuses, with a message, the elements a link cannot take.
    void InsertFileHyperlink(const QString& path, const QString& destination);
    // The hidden scratch page, made on first use by the factory (default: the program's own
    // editing control).
    [[nodiscard]] EditControl* DHTMLEdit2();
    void setScratchFactory(std::function<EditControl*()> factory) { scratchFactory_ = std::move(factory); }
    // The page's display-change and context-menu handlers, and the context menu's picks.
    void DHTMLEdit1_DisplayChanged();
    void DHTMLEdit1_ShowContextMenu();
    void mnuPopup_Click(int index);
    [[nodiscard]] QMenu* popupMenu() const { return POP; }
    // Shows the context menu in place of popping it up (tests).
    void setPopupHook(std::function<void(QMenu*, const QPoint&)> hook) { popupHook_ = std::move(hook); }

    // -- the code pane (mainform_codepane.cpp)
    // The two layouts: normal (the design area over the code pane) and code pane shown.
    void Form_Resize();
    void form_resize2();
    // The bar between design area and code pane: button 1 left, 2 right, 4 middle;
    // x, y in twips relative to the bar.
    void Picture2_MouseDown(int button, int shift, float x, float y);
    void Picture2_MouseMove(int button, int shift, float x, float y);
    void Picture2_MouseUp(int button, int shift, float x, float y);
    void mnuEditObj_Click();                 // "Edit &Source"
    void nmuEditObj2_Click();                // "Edit &Object"
    void cmdHtmlCopy_MouseDown(int button);  // copy all / copy the line
    void cmdHtmlPaste_MouseDown(int button); // paste / clear and paste
    void CommanZoom_MouseDown(int button);   // source editor window / break source
    void CmdUpdate_Click();                  // the code pane's text into the page
    void DHTMLEdit1_onclick();               // places the properties button
    void CopyHTML_Click();                   // "To &Clopboard"
    void AboutLumbrae_Click();
    // `text` with a CR LF put between every two tags that meet directly or across
    // one blank ("><" and "> <"), in one pass.
    [[nodiscard]] static QString breakSource(const QString& text);
    [[nodiscard]] platform::CodeMax* codePane() const { return RichTxtBox2; }
    [[nodiscard]] const htmleditor::CodePaneLayout& codePaneLayout() const { return split_; }
    [[nodiscard]] bool codePaneShown() const { return codePaneShown_; }
    // Where the properties button was put, in twips within the design area.
    [[nodiscard]] QPointF commandPropertiesTwips() const { return commandPropertiesTwips_; }

    // -- formatting; the Edit, View, Table, 2D and Format menus (mainform_format.cpp)
    // Edit menu.
    void mnuditUndo_Click();
    void mnuditRedo_Click();
    void mnuEditSelctall_Click();
    void mnuEditFind_Click();
    void mnuEditSnapToGrid_Click();
    // The second band: colour buttons (by the button pressed), lists and their "GO" buttons,
    // and the quick-source button.
    void cmdColor1_MouseDown(Qt::MouseButton button);
    void cmdColor2_MouseDown(Qt::MouseButton button);
    void FontCombo_Click();
    void FontSizeCombo_Click();
    void Command1_Click();
    void List1_Click();
    void Command2_Click();
    void Command3_Click();
    // Format menu: its opening and its nine items (8 is the separator).
    void mnuForma_Click();
    void mnuTXTFormat_Click(int index);
    // Starts the style sheet editor; a start that fails is reported.
    void mnutoolCSS_Click();
    // Puts `text` and a line end before the page's "</head>", writes the page to its
    // file and loads it again; a page without one "</head>" is refused with a message.
    void setupMYPage(const QString& text);

    // -- the HTML, Insert and Setup menus (mainform_insert.cpp)
    // Insert menu: applets, examples, borders, media and script snippets.
    void mnuInsApplet_Click();
    void mnuInsAX1_Click(int index);          // 1 .. 6
    void mnuDropDown_Click();
    void mnuJavaCalculator_Click();
    void mnuJavaBookmark_Click();
    void mnuJavaEmail_Click();
    void mnuJavaSearch_Click();
    void mnuInsframes_Click(int index);       // 0 .. 7 borders, 8 the layer
    void mnuInsSounds_Click(int index);       // 1 back, 2 embedded
    void mnuInsVideos_Click(int index);       // 1 back, 2 embedded
    // Form controls, web models, hyperlinks, pictures, date and symbols.
    void mnuInsButton_Click();
    void mnuInsCheck_Click();
    void mnuInsOption_Click();
    void mnuInsText_Click();
    void mnuInsList1_Click();
    void mnuInsList2_Click();
    void mnuInsFile_Click();
    void mnuInsertFeadback_Click();
    void mnuInsertDatadase_Click();
    void mnuInserAnvor_Click(int index);
    void mnuInserLink_Click();
    void mnuInsertMy_Click();
    void mnuInsertFavorites_Click();
    void mnuInsClear_Click();
    void mnuInsertPicture_Click();
    void mnuInsDate_Click();
    void mnuInsSymbol_Click();
    // Setup menu: text and page colours, the background picture.
    void mnuFormatColor_Click();
    void mnuFormatBack_Click();
    void mnuFormatBackground_Click();
    void mnuFormatForground_Click();
    void mnuFormatLinks_Click();
    void mnuFormatVLinks_Click();
    void mnuFormatALinks_Click();
    void mnuFormatPicture_Click();
    void mnuFormatPictureFix_Click();
    // The main window's open dialog as its commands left it.
    [[nodiscard]] const platform::FileDialogRequest& commonDialog1() const { return CommonDialog1_; }
    // Closes the date and symbol windows opened for the page.
    void closeInsertWindows();

    // -- previews, printing, project files and the programs started (mainform_preview.cpp)
    // Previews (View menu, File menu's print commands, the toolbar's Print and Preview).
    void mnuViewBrowser_Click();          // " Pre&view in Default Browser"
    void mnuViewQuarn_Click();            // " Preview in Q&uarn Browser"
    void mnuViewWord_Click();             // " Preview in Microsoft  &Word"
    void mnuViewOutlook_Click();          // " Preview in &Outlook express"
    void mnuViewPrint_Click();            // " Preview in &Printer", "P&rint Preview"
    void nnuFileWebPage_Click();          // "Sav&e As Web Page"
    void nmuHelpOnline_Click();           // "Home Page"
    void mnuFileDocs_Click();             // "&View Project Objects"
    void mnuFilePrint_Click();            // "&Print"
    void mnuFilePrintPreview_Click();
    void mnuFileSetup_Click();            // "Printer Set&up"
    void mnuFileSetupPage_Click();        // "Pa&ge Setup"
    // Help pages in the preview browser.
    void mnuHelpLumbrae_Click();
    void mnuHelpSDK_Click();
    void mnuHelpWDG_Click();
    void mnuHelpCSS_Click();
    // Programs started.
    void mnutoolHEX_Click();
    void mnutoolOCX_Click();
    void mnutoolDATA_Click();
    void mnuHTMPad_Click();               // "To &Notepad"
    void mnuHTMScrivane_Click();          // "To Quarn &Pad"
    void mnuPlug_Click(int index);        // 1 to 20
    void mnuHelpLive_Click();             // "Updates"
    void mnuTools_Click(int index);       // 1 capture, 3 notepad, 4 calculator (2 is the picture editor's)
    void mnutoolFTP_Click();

    // The one shared preview browser, made on first use; null when the program has none.
    [[nodiscard]] htmleditor::PreviewBrowser* frmBrowser();
    [[nodiscard]] htmleditor::PreviewBrowser* loadedBrowser() const { return browser_.get(); }
    // Closes the shared preview browser ("unloads" it).
    void unloadBrowser();
    // The printer setting of this run: Printer Setup's, used by Print and handed to
    // the preview browser's page setup and print preview.
    [[nodiscard]] QPrinter& printerSetting();
    // The calculator panel while it is open.
    [[nodiscard]] scientific* calculatorPanel() const { return calc_; }

    // What the commands hand to others; tests put recorders here.
    // The desktop's "open" verb (default: platform::openWithDesktop).
    std::function<platform::LaunchResult(const QString& path)> desktopOpen;
    // The print dialogs over the printer setting: false when cancelled (default: the
    // toolkit's print dialog with `title`).
    std::function<bool(QPrinter& printer, const QString& title)> printDialog;
    // Opens a picture of the page folder for View Project Objects in place of the
    // picture editor (empty: the window's own picture editor).
    std::function<void(const QString& path)> pictureOpener;
    // The word processor of the Word preview.
    platform::OfficeSuite wordProcessor;
    // The page asked for printing has been handed to the printer (or failed).
    Q_SIGNAL void printFinished(bool ok);


    // -- the picture editor bound to the page (mainform_pictures.cpp)
    // Shows the picture editor (made on first use) with the picture file loaded
    // and focused: View Project Objects' entry for .GIF and .JPG files. Returns
    // the error text when the file cannot be read (the window then is unchanged).
    QString openPictureEditor(const QString& path);
    // "&Internal Picture": once the page has a file, shows the picture editor with
    // what it holds; also the toolbar's Picture, Tools "Quarn &Paint" and Setup
    // "Page Background &Picture".
    void mnuInsertPictureG_Click();
    // The inspector's "View/Replace image" (an animated GIF gets the editor's
    // refusal) and page setup's "Back Image" (the action button set for the
    // page background, the Close button disabled).
    QString inspectPicture(const QString& path, bool animated);
    void backImagePicture();
    // The picture editor window while it is open (a picture::Form1), else none.
    [[nodiscard]] QMainWindow* pictureEditor() const;
    // Lumbrae's host of the picture editor (made on first use).
    [[nodiscard]] htmleditor::LumbraePictureHost& pictureHost();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // -- selection operations over the scratch page (mainform_selection.cpp)
    void wireSelection();
    // `report`: show a failure here; else the caller reports what is returned.
    EditControl::Error putAtSelection(const QString& html, bool keepSelected, bool report);
    QString selectionThroughScratch(EditControl::Error* failure);
    void displayChangedOnce();
    bool displayChanging_ = false;
    bool displayChangePending_ = false;
    EditControl* scratch_ = nullptr;
    std::function<EditControl*()> scratchFactory_;
    QMenu* POP = nullptr;
    QAction* mnuPopup[25] = {};
    std::function<void(QMenu*, const QPoint&)> popupHook_;

    // -- the code pane (mainform_codepane.cpp)
    void wireCodePane();
    void measureWindow();
    void applyCodePaneLayout();
    void resizeEvent(QResizeEvent* event) override;
    htmleditor::CodePaneLayout split_;
    QWidget* Picture1 = nullptr;
    htmleditor::SplitterBar* Picture2 = nullptr;
    htmleditor::PressButton* cmdHtmlCopy = nullptr;
    htmleditor::PressButton* cmdHtmlPaste = nullptr;
    htmleditor::PressButton* CommanZoom = nullptr;
    QToolButton* CmdUpdate = nullptr;
    bool codePaneShown_ = false;
    bool paneHoldsElement_ = false; // Edit Object filled it: Update replaces the element
    QPointF commandPropertiesTwips_;

    // -- formatting; the Edit, View, Table, 2D and Format menus (mainform_format.cpp)
    void wireFormat();
    void focusPage();
    void showResetColour(QToolButton* button, int colour, const QString& tag);
    void linkStyleSheet();
    QToolButton* Command1 = nullptr;
    QToolButton* Command2 = nullptr;
    QAction* mnuEditSnapToGrid = nullptr;
    QAction* mnuTXTFormat[10] = {};
    platform::FileDialogRequest cssRequest_; // keeps the last name chosen

    // -- the HTML, Insert and Setup menus (mainform_insert.cpp)
    class PageInsertTarget;
    enum class Picked { Applet, BackSound, EmbedSound, BackVideo, EmbedVideo };
    void wireInsert();
    void insertPickedFile(Picked kind);
    void insertExample(const QString& file, bool needsTwoCharacters);
    void insertPageColour(const char* property, std::int32_t initial);
    std::optional<std::int32_t> pickColour(std::int32_t initial);
    void setColourButton(QToolButton* button, std::int32_t colour);
    void insertShortcutLink(platform::FileDialogRequest& dialog, const QString& folder, const QString& title);
    void refuseInsert(const QString& description);
    // Whether the selection can take a link (text or a picture); says why not when not.
    bool selectionTakesLink();
    platform::FileDialogRequest CommonDialog1_;
    platform::FileDialogRequest CommonDialog2_;
    platform::ColorDialogRequest aboutColour_; // the about box's shared dialog
    PageInsertTarget* insertTarget_ = nullptr; // a child of the window
    QPointer<QWidget> symbols_;
    QPointer<QWidget> dateTime_;
    QAction* mnuFormatPictureFix = nullptr;

    // -- previews, printing, project files and the programs started (mainform_preview.cpp)
    class PanelHost;
    void wirePreview();
    // Writes the "~" copy of this page; false when none was written for it.
    bool writePreviewCopy();
    // Shows the shared browser at `page` the way the help items and previews do.
    void showInBrowser(const QString& page, bool offline, bool captionFromPage);
    void showHelpPage(const QString& relativePath, bool sdk);
    // Starts a program of the install folder; the tool message on failure.
    void startTool(const QString& program, const QStringList& arguments = {});
    // Writes `text` as the plain-text hand-over file `path`, UTF-8 declaring UTF-8; the error
    // text or empty.
    QString writeHandOver(const QString& path, const QString& text);
    [[nodiscard]] QString suiteRootPath() const;
    platform::LaunchResult openOnDesktop(const QString& path);
    std::unique_ptr<htmleditor::PreviewBrowser> browser_;
    QPointer<QWidget> browserWindow_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<scientific> calc_;
    platform::FileDialogRequest docsRequest_; // the shared file dialog keeps its settings

    // -- the picture editor bound to the page (mainform_pictures.cpp)
    void wirePictures();
    void closePictureEditor();
    htmleditor::LumbraePictureHost* pictureHost_ = nullptr; // a child of the window

    class TableTarget;
    void buildToolBar1();
    void showInsertTable(bool modal);
    void reportToolbarError(const EditControl::Error& error);

    class SourceHost;
    class PageHost;
    void clearFixMark();
    void wireDialogs();
    void destroyDialogs();
    void insertAtSelection(const QString& html);
    // False when the user keeps code typed in the source window: nothing is emptied.
    [[nodiscard]] bool prepareEmptySourceEditor();
    // Another page (`nextPath`; empty for a new page without file) is coming into the
    // main window: code the source window holds belongs to the page going, so its Save
    // Code asks for a file of its own rather than writing over the page coming.
    void sourceWindowLosesItsPage(const QString& nextPath);
    // A text page larger than the design view holds, but not than the source window:
    // opened there as a file of its own, with a word saying why, and the page shown
    // stays. False for any other file (the design view's load goes on).
    bool opensInSourceWindow(const QString& path);
    void buildMenus();
    void buildToolbars();
    void buildStatusBar();
    void readSettings();
    void writeSettings();
    void refreshRestoreMenu();
    void onDocumentComplete();
    // Loads the page the program was started with, once; a no-op after that.
    void loadStartPage();
    void onDisplayChanged();
    void OpenInBrowseMode(const QString& sfile);
    void setPicture(QWidget* widget, const QString& key);
    void showLoaderWord(const QString& word);
    // The back colour the text back-colour button shows.
    [[nodiscard]] QColor textBackColour() const;
    // The picture a tool or status button shows for an image-list key (none when the
    // key names no picture).
    [[nodiscard]] static QIcon statusPicture(const QString& key);
    void setPreviewIndicators(bool browse);
    void showError(const QString& title, const QString& description);

    // Before the first Save over a page's file: when the design view lost part of the
    // file's text, the user chooses Save As (the original kept), Save, or Cancel.
    enum class LossAnswer { Save, SaveAs, Cancel };
    LossAnswer askBeforeLosingText();
    bool lossAsked_ = false;
    // Save HTML and Save As HTML; true when a file was written.
    bool saveHtml();
    bool saveAsHtml();
    // Writes the page (without the media marker) to the user's file `page` once; `title`
    // names the box that reports a failure. `agreed` is the file as the user agreed to
    // write over it (mayWritePage): a change since, made while a question of the save is
    // open or at the very instant of the decision, is asked about before the write.
    bool writePage(const platform::FileWriter::UsersName& page, const QString& title,
                   const platform::FileIdentity& agreed);
    // The name of the page file `path` as a writer takes it: the swap page this editor
    // made for the page it shows is its own; any other is the user's.
    // `agreed`, for a write: the file as the user agreed to write over it.
    [[nodiscard]] PageFile::PageName pageName(const QString& path, const platform::FileIdentity* agreed = nullptr) const;
    // Writes a copy the editor names itself beside the page (its preview copy, its swap
    // page). A file of the user's under that name is replaced only when the user says so:
    // nullopt when they said No.
    [[nodiscard]] std::optional<platform::WriteResult> writeSideCopy(const QString& path, const QByteArray& bytes);
    // The page's file as it was read or last written here (by the source window too).
    platform::FileIdentity pageIdentity_;
    // A page with media is edited as its swap page: the page's own file as it was read,
    // which a save writes under its own name. Unknown for any other page.
    platform::FileIdentity swappedPageIdentity_;
    // Before the page's file (or, for a page with media, its own file) is written as
    // `path`: false when another program changed or deleted it since it was read or
    // saved here and the user says not to write over it (a deleted one not asked
    // about when `chosenInDialog`). Any other file asks nothing. `agreed`, when given,
    // receives the file as the user agreed to write over it (the record of it, when
    // unchanged): what the save compares with again immediately before its write.
    bool mayWritePage(const QString& path, const QString& title, bool chosenInDialog,
                      platform::FileIdentity* agreed = nullptr);
    // Before restore point `point` is written over the file that holds the page's typing
    // (the page's own file, or the file that typing was `savedThere` just now): whether
    // the user lets that typing go. Nothing is asked of a page with no typing left unsaved.
    bool mayRestoreOverTyping(const RestorePoints::Item& point, bool savedThere);
    // When a character `page`'s encoding lacks stands inside a script, a style or a
    // comment, asks whether to save the page as UTF-8, its declaration changed with it:
    // true in `asUtf8` then. False when the user says no: nothing is to be written.
    bool askForUtf8(const QString& page, const QString& title, bool& asUtf8);
    // The bytes for `text`, an edit of the source of a page shown as Windows-1252 whose
    // letters may be another charset's (its bytes are not all the charset's it declares,
    // or it declares none): the page read again in the charset it is in (asked when it
    // declares none), what was typed written in it (a letter it lacks as a reference),
    // every byte not edited as it was. `handled` false for any other page (and for a
    // guess the user confirms); true with nothing and `error` set when nothing is to be
    // written.
    std::optional<QByteArray> bytesReadAgain(const QString& path, const QString& text, bool& handled, QString* error);
    // The design view's save of a page read by a guess (`guessedReading_`): unedited, the
    // file's bytes; edited, asked which charset the page is in first, and for another one
    // than Windows-1252 the page read again in it, the edits kept, and written in it.
    // `handled` false when the page is to be written as any other (the guess confirmed).
    // `agreed`: the file as the user agreed to write over it, before the charset question.
    bool writeGuessedPage(const platform::FileWriter::UsersName& file, const QString& page, const QString& title,
                          const platform::FileIdentity& agreed, bool& handled);
    // True when `page` is the page as the engine holds it and nothing was edited since it
    // was read or saved: the engine writes a page otherwise than the file (its tags, its
    // line ends), which is no edit of the user's.
    bool pageUnedited(const QString& page);
    // A page in a charset named for it whose file holds bytes that are none of that
    // charset's (shown as U+FFFD): the bytes for `page`, each line that holds such bytes
    // written as its bytes while unedited, never U+FFFD or its reference for them.
    // `handled` false for any other page; true with nothing and `error` set (why) when an
    // edited line holds such a mark, which is then not written.
    std::optional<QByteArray> bytesKeepingStrays(const QString& page, bool& handled, QString* error);
    // The page written as `bytes` in `charset` (named for a page read by a guess) shown as
    // read in it, later saves writing in it; the text it reads as.
    QString showReadAgain(const QByteArray& bytes, const QByteArray& charset);
    // The page just read is read by a guess unless the user named its charset for this
    // file before: then it is read again in that one. Called with the page read.
    void takeGuessedReading(const QString& path);
    // The refusals of the save commands; true when the command must stop.
    bool refuseLinkError();
    bool refuseSourceOnlyPage(const QString& title);
    [[nodiscard]] QString currentPath();
    [[nodiscard]] QString panel2Text() const;

    EditControl* control_;
    Options options_;
    RestorePoints restore_;

    // The current page is one the design view refuses (not text, server script).
    bool sourceOnlyPage_ = false;
    // The page declares no charset and is not UTF-8: it was read as Windows-1252, a
    // guess no one has confirmed yet, so no edit of it is written unasked.
    bool guessedReading_ = false;
    // The charset the user named for the file `path` read by a guess: the page is read
    // in it again whenever that file is read (it still declares none).
    // The charset holds for the file as this window last wrote it, not for another
    // file put under its name since.
    struct ChosenReading {
        QString path;
        QByteArray charset;
        platform::FileIdentity file;
    } chosenReading_;
    // After a write of `path`: the charset named for it holds for the bytes written.
    void keepChosenReading(const QString& path);
    platform::FileDialogRequest openRequest_;
    QRect placedTwips_;
    std::unique_ptr<platform::PlaceClaim> placeClaim_;

    std::array<qint32, 15> TableCmdIds{};
    std::array<qint32, 10> D2DCmdIds{};
    QAction* TableSub[16] = {};
    QAction* D2DSub[10] = {};
    TableTarget* tableTarget_ = nullptr; // a child of the window
    QPointer<htmleditor::InsertTableDlg> insertTable_;

    QHash<QString, QAction*> toolButtons_;
    QToolBar* ToolBar1 = nullptr;
    QToolBar* Toolbar2 = nullptr;
    QComboBox* List1 = nullptr;
    QComboBox* FontCombo = nullptr;
    QComboBox* FontSizeCombo = nullptr;
    QToolButton* cmdColor1 = nullptr;
    QToolButton* cmdColor2 = nullptr;
    QToolButton* Command3 = nullptr;
    QToolButton* CommandProperties = nullptr;
    QToolButton* cmdPreview = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;
    // The panels' pictures, shown beside their text.
    QLabel* panel1Picture_ = nullptr;
    QLabel* panel2Picture_ = nullptr;
    // The loader's word in panel 2, kept there until a status of the user's own doing.
    QString loaderWord_;
    platform::CodeMax* RichTxtBox2 = nullptr;

    QMenu* undoStuck = nullptr;
    QAction* undoSub[RestorePoints::kItems + 1] = {};
    QAction* FileSave = nullptr;
    QAction* mnuEditCut = nullptr;
    QAction* mnuEditCopy = nullptr;
    QAction* mnuEditObj = nullptr;
    QAction* nmuEditObj2 = nullptr;
    QAction* Preview = nullptr;
    QAction* ViewSub[2] = {};
    QAction* mnuViewDIV = nullptr;
    QAction* mnuPlug[21] = {};

    SourceHost* sourceHost_ = nullptr; // both deleted by destroyDialogs
    PageHost* pageHost_ = nullptr;
    frmCodeEditor* codeEditor_ = nullptr;
    htmleditor::frmMap* map_ = nullptr;
    QToolButton* CommanSet = nullptr;
};
