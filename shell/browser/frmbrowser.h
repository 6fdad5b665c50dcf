#pragma once

#include <optional>

#include "platform/core/fileidentity.h"
#include "platform/core/filewriter.h"
#include "platform/core/officesuite.h"
#include "platform/widgets/messagebox.h"
#include "shell/browser/pagereports.h"
#include "shell/childwindow.h"

#include <QColor>
#include <QElapsedTimer>
#include <QIcon>
#include <QStringList>
#include <QUrl>
#include <QWebEngineHistoryItem>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QPrinter;
class BrowserHost;

namespace shell {
class BrowserPage;
}
namespace platform {
class PageOfflineInterceptor;
}

// The shell's web browser window: a child of the frame showing one page, with
// its navigation bar (toolbar, Address button, address box, load light), the
// caption timer, the download hand-off and the popup blocker.
class frmBrowser : public QWidget, public shell::BrowserChild {
    Q_OBJECT
    // The web view's Tag: "NOTE" while it shows a web note.
    Q_PROPERTY(QString brwWebBrowserTag READ brwWebBrowserTag WRITE setBrwWebBrowserTag)

public:
    frmBrowser(BrowserHost& frame, QWebEngineProfile* profile, QWidget* parent = nullptr);
    ~frmBrowser() override;

    // Runs once, after the window has been attached to the frame.
    void Form_Load();

    // ---- ChildWindow ----
    QWidget* form() override { return this; }
    [[nodiscard]] QString Tag() const override { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }
    [[nodiscard]] QList<QAction*> menuBarItems() override;
    [[nodiscard]] QMenu* windowListMenu() override;
    void Form_Activate() override;
    void fitToFrame() override;

    // ---- BrowserChild ----
    [[nodiscard]] QString StartingAddress() const override { return startingAddress_; }
    void setStartingAddress(const QString& address) override { startingAddress_ = address; }
    void Navigate(const QString& address) override;
    void GoHome() override;
    void setAddressTip(const QString& address) override;
    void Form_Resize() override;
    void state(bool normal, bool explorer, bool fullScreen, bool fullScreenMDI) override;
    void setSearchPressed(bool pressed) override;

    // ---- The web view's state ----
    [[nodiscard]] QWebEngineView* brwWebBrowser() const { return view_; }
    [[nodiscard]] QWebEnginePage* page() const;
    [[nodiscard]] QString LocationName() const;
    [[nodiscard]] QString LocationURL() const;
    [[nodiscard]] bool Busy() const { return busy_; }
    [[nodiscard]] bool Silent() const { return silent_; }
    // The home page: the setting "HomePage", else the start page the suite ships.
    [[nodiscard]] QUrl homePage() const;

    // ---- Controls and state the frame and tests look at ----
    [[nodiscard]] QComboBox* cboAddress() const { return cboAddress_; }
    [[nodiscard]] QPushButton* Command1() const { return command1_; }
    [[nodiscard]] QPushButton* Command2() const { return command2_; }
    [[nodiscard]] QColor Command1BackColor() const { return light_; }
    [[nodiscard]] QString Command1Tag() const { return passState_; }
    [[nodiscard]] bool AddressUpdating() const { return addressUpdating_; }
    [[nodiscard]] QAction* mnuUseDownloader() const { return mnuUseDownloader_; }
    [[nodiscard]] QAction* mnuViewProgress() const { return mnuViewProgress_; }

    [[nodiscard]] QString brwWebBrowserTag() const { return webBrowserTag_; }
    void setBrwWebBrowserTag(const QString& tag) { webBrowserTag_ = tag; }
    // The zoom level 0 to 4 of the text-size items; -1 before one was chosen.
    [[nodiscard]] int zoomLevel() const { return zoomLevel_; }
    [[nodiscard]] QIcon statusIcon() const { return statusIcon_; }
    [[nodiscard]] int statusIconNumber() const { return statusIconNumber_; }
    [[nodiscard]] QString Picture1Tag() const { return picture1Tag_; }

    // A page command by its old identifier: 3 save, 4 save as, 7 print preview,
    // 12 copy, 13 paste, 19 zoom (to `input`). False when it cannot run.
    Q_INVOKABLE bool ExecWB(int command, int input = 0);

    // A load started for the page `shown`: its address goes to the status line.
    void showOpening(const QUrl& shown);
    // The status smart scan of a status text of the web view.
    void StatusTextChange(const QString& text);

    // ---- Events of the web view ----
    // Returns whether the navigation is cancelled. `userStarted`: the user asked
    // for it (see takeNavigationAction); only such navigations reach the Downloader.
    bool BeforeNavigate2(const QUrl& url, bool userStarted = true);
    // Whether a navigation the page started comes from a user action in the web
    // view (a click or key press not yet used by another navigation, within five
    // seconds) or from the window's own Back, Forward and Refresh. Uses it up.
    [[nodiscard]] bool takeNavigationAction(bool backForwardOrReload);
    // Whether the main frame may go to `url` now. A note typed in since it was shown
    // or saved is asked about first: the navigation is refused, and made again once
    // the user has said No, or Yes and the note is saved.
    [[nodiscard]] bool mayLeaveNote(const QUrl& url, QWebEnginePage::NavigationType type);
    void NavigateComplete2(const QUrl& url);
    void DocumentComplete(const QUrl& url);
    void DownloadComplete();
    // `aborted`: the load was cut off (the download failure that is not reported).
    void NavigateError(const QUrl& url, int statusCode, bool aborted);
    // A page asks for a new window: the page that is to show it, or null.
    QWebEnginePage* NewWindow2();
    void ProgressChange(qint64 progress, qint64 progressMax);

    // Something was dropped on the address box: a text to go to, or Internet
    // shortcut files of which the first is opened.
    void cboAddress_OLEDragDrop(const QMimeData* data);

    // ---- Page reports, notes, shortcuts, open (frmbrowserpage.cpp) ----
    // Reads the page's title, address and links (in the page's own order) and
    // hands them on; scripts of the page take no part.
    void readPageLinks(std::function<void(const QStringList& links)> done);
    // Writes Temp/Links.htm from the page's links through `build` and opens it in a
    // report window; a failed write is reported under `failureContext` when given.
    void showLinksReport(QString (*build)(const shell::PageReports::PageLinks&), int picture,
                         const QString& failureContext);
    // The markup inside the page's root element.
    void readPageMarkup(std::function<void(const QString& markup)> done);
    // Writes a shortcut to the address box text at `path` (extension made "url").
    void addShortcut(const QString& path);
    // Opens a shortcut file in this window (Address tooltip, tab picture 6).
    void openShortcut(const QString& path);
    // The Open File dispatcher for a chosen file.
    void openFile(const QString& path);
    // Saves the local page in place, written whole or not at all; pageSaved tells the
    // outcome. The file keeps its own bytes and takes the lines the user changed since
    // the page was shown (a web note's typing included), not what the page's scripts
    // built nor the engine's spelling of the rest.
    void saveLocalPage();
    // The favourites of the Favorites folder to a bookmark file, and back.
    // `asChosen`: the file under `path` as it stood when the user chose the name (or no
    // file there); the writer replaces only that.
    bool exportFavorites(const QString& path, const platform::FileIdentity& asChosen);
    bool importFavorites(const QString& path);
    // The office suite of "MS &Word" (the installed one unless a test sets another).
    void setOfficeSuite(platform::OfficeSuite office) { office_ = std::move(office); }
    // The page checked as editable in place.
    [[nodiscard]] bool isEditing() const;
    void setEditing(bool on);
    // A note window asks before closing whether to save what was typed into it
    // since it was opened or last saved.
    void askToSaveNote();
    // The note this window made for itself under a name of its own (a new note, a note
    // kept of a page): its saves write that name as the suite's own, never through a
    // link or into another file put under it since.
    void keepOwnNote(const platform::FileWriter::OwnName& note) { ownNote_ = note; }
    // A file the web view itself is to download (one not handed to the
    // Downloader): the user picks where it goes, or is told why nothing is saved.
    void DownloadRequested(QWebEngineDownloadRequest* download);
    // Where such a download goes: a save dialog, unless a test answers in its place
    // (an empty answer cancels).
    using SavePathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
    void setSavePathChooser(SavePathChooser chooser) { choosePath_ = std::move(chooser); }

public slots:
    void tbToolBar_ButtonClick(const QString& key);
    void mnuUseDownloader_Click();
    void mnuTabsBar_Click();
    void mnuCalc_Click();
    void mnuViewProgress_Click();
    void mnuFileNewEx_Click();
    void ffind_Click();
    void Exit_Click();
    void mnuWindowArrangeIcons_Click();
    void mnuWindowNext_Click();
    void mnuHelp_Click();
    void mnuViewON_Click();
    void mnuViewASK_Click();
    void mnuViewOFF_Click();
    void mnuViewScan_Click();
    void statusBar_Click();
    void workofline_Click();
    void Largest_Click();
    void Larger_Click();
    void Medium_Click();
    void Smaller_Click();
    void Smallest_Click();
    void WebHelp_Click();
    void Webupdat_Click();
    void IEsettings_Click();
    void mnuToolsMy7_Click();
    void mnuToolsMy8_Click();
    void mnuPlugs_Click();
    // Style items: each runs the frame's style handler, which calls back `state`.
    void NormalStyle_Click();
    void MicrosoftStyle_Click();
    void mnuFullScreen_Click();
    void mnuFullScreenMDI_Click();
    void FullScreen_Click();
    // Bar items: they act on the frame's bars.
    void mnuStandartBar_Click();
    void mnuSearchBar_Click();
    void WindowsBar_Click();
    // Page reports and page editing.
    void mnuSrce_Click();
    void PageLinks_Click();
    void mnuViewLinkPage_Click();
    void mnuViewDownloads_Click();
    void mnuEditPic_Click();
    void mnuViewImages_Click();
    void EditPage_Click();
    void rlinks_Click();
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuEditClipboard_Click();
    void SelectAll_Click();
    void mnuEditFind_Click();
    // Favourites and web links.
    void AddSiteToIEList_Click(int index);
    void AddSiteToIEList2_Click();
    void DA2VadoradurEvov_Click();
    void Favorites_Click();
    void IEFavoritesList_Click(int index);
    // Web notes and the HTML editor.
    void mnuToolsLumbrae_Click();
    void mnuFileComplete_Click();
    void mnuFileCreate_Click();
    void mnuFileNewtarget_Click();
    // Shows the web note at `path` in this window, which runs no page script
    // from then on and works offline until the user switches the connection
    // from it (Favorites > Open Web Notes once a note is chosen).
    void openWebNote(const QString& path);
    // Whether this window's page works offline of its own (a web note opened,
    // or a window opened from one).
    [[nodiscard]] bool pageWorksOffline() const;
    // Whether this window works offline, of its own or with the whole suite:
    // what its Work Offline shows.
    [[nodiscard]] bool worksOffline() const;
    void mnuFileSave_Click();
    // Sending the page.
    void mnuFileBrouser_Click();
    void mnuFileOut_Click();
    void mnuFoleNote_Click();
    void mnuFoleCode_Click();
    void mnuFileSendSource_Click();
    void mnuToolCorvello_Click();
    void mnuToolsPad_Click();
    void mnuFileMulti_Click();
    void mnuToolsDownloader_Click();
    void mnuToolsCapture_Click();
    void mnuFTP_Click();
    void mnuEditExplore_Click();
    void SendMail_Click();
    void mnuFileWord_Click();
    void ReadMail_Click();
    void mnuToolsImagedit_Click();
    void mnuImport_Click(int index);
    // Open, save and print.
    void mnuFileOpen_Click();
    void SaveAs_Click();
    void mnuFilePrint_Click();
    void PrintPrev_Click();
    void PgSetup_Click();
    void Props_Click();

signals:
    // A local page was saved in place (or could not be: `ok` false).
    void pageSaved(const QString& path, bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True (with the reason shown) when `path` is no regular file to open.
    bool refusesToOpen(const QString& path);
    void createToolbar();
    // Puts this window's page offline on its own, whatever the rest of the
    // suite does, until the user switches the connection from this window.
    void workOfflineAlone();
    void createMenus();
    // The items of the page commands in the window's menus; returns the Favorites menu.
    QMenu* createPageMenus(QMenu* file, QMenu* edit, QMenu* view, QMenu* tools);
    // The picture editor on a picture file.
    void showPicture(const QString& path);
    void startProgram(const QString& program, const QStringList& arguments, const QString& context);
    void sendMarkupTo(const QString& program, const QString& context);
    void timTimer_Timer();
    void cboAddress_Click();
    void cboAddress_Enter();
    // The user has typed in the address box, which has the keyboard, and not yet gone
    // there: the page's own changes of address leave the box's text alone.
    [[nodiscard]] bool userIsTyping() const;
    void Command2_MouseDown(Qt::MouseButton button);
    void Command1_MouseDown(Qt::MouseButton button);
    void setCaption(const QString& caption);
    void updateTab(int picture);
    // A navigation that failed: the failure picture and the address in the status line.
    void showError(const QString& text);
    void focusThisWindow();
    void setLight(const QColor& colour);
    [[nodiscard]] QString handleText() const;
    // A click or key press reached the web view.
    void userInput();
    [[nodiscard]] bool takeUserAction(bool& pending);

    BrowserHost& frame_;
    QString tag_;
    QString startingAddress_;
    QString passState_; // Command1's Tag: "ZIP", "ZIP2" or normal
    bool addressUpdating_ = false;
    // The address box is losing the keyboard: what the combo box does then is no choice
    // of the user's.
    bool leavingAddress_ = false;
    bool busy_ = false;
    bool silent_ = false;
    QColor light_;
    // User actions in the web view: each allows one navigation and one popup.
    QElapsedTimer lastUserInput_;
    bool inputForNavigation_ = false;
    bool inputForPopup_ = false;
    bool inputForPrint_ = false;
    // Why the page was stopped when its renderer grew past the bound of memory.
    QString stoppedWhy_;
    bool ownHistoryStep_ = false; // Back, Forward or Refresh of the toolbar

    QWidget* tbToolBar_ = nullptr;
    QPushButton* command2_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    QComboBox* cboAddress_ = nullptr;
    QPushButton* command1_ = nullptr;
    QWidget* picture1_ = nullptr;
    QWebEngineView* view_ = nullptr;
    shell::BrowserPage* page_ = nullptr;
    // This page's own offline switch, made when a web note is opened; a child
    // of the page, so that it outlives every request of it.
    platform::PageOfflineInterceptor* pageOffline_ = nullptr;
    QTimer* timTimer_ = nullptr;
    QList<QToolButton*> buttons_;

    QList<QAction*> menuBarItems_;
    QMenu* window_ = nullptr;
    QAction* mnuTabsBar_ = nullptr;
    QAction* mnuStandartBar_ = nullptr;
    QAction* mnuSearchBar_ = nullptr;
    QAction* windowsBar_ = nullptr;
    QAction* fullScreen_ = nullptr;
    // The style items of the View menu and of the Window menu, in style order.
    QList<QAction*> viewStyles_;
    QList<QAction*> windowStyles_;
    QList<QAction*> popupItems_;  // mnuViewON, mnuViewASK, mnuViewOFF
    QList<QAction*> sizeItems_;   // Smallest … Largest, by level
    QAction* statusBarItem_ = nullptr;
    QAction* workofline_ = nullptr;
    QAction* mnuToolsMy7_ = nullptr;
    QAction* mnuToolsMy8_ = nullptr;
    // Starts a Plugs entry's program of this window's own items.
    void startMyTool(QAction* item, const QStringList& arguments);
    QString webBrowserTag_;
    int zoomLevel_ = -1;
    QIcon statusIcon_;
    int statusIconNumber_ = 1;
    QString picture1Tag_ = QStringLiteral("NOERROR");
    void setTextSize(int level, const char* context);
    void setStatusIcon(int number);
    QToolButton* searchButton_ = nullptr;
    QToolButton* upButton_ = nullptr;
    QAction* mnuViewProgress_ = nullptr;
    QAction* mnuUseDownloader_ = nullptr;
    QAction* editPage_ = nullptr;
    std::shared_ptr<QPrinter> printer_;
    platform::OfficeSuite office_;
    // A close waits for the web note's save; then the window closes for good.
    bool closeAfterSave_ = false;
    // The local page shown, as it was when its load started or it was last saved
    // here: a save onto a page another program changed since asks first.
    platform::FileIdentity localPageIdentity_;
    // See keepOwnNote.
    std::optional<platform::FileWriter::OwnName> ownNote_;
    bool frameClosingAfterSave_ = false;
    // A close waits for the page's box to end; then the window (and the frame) closes.
    bool closeWhenBoxesEnd_ = false;
    bool frameClosingWhenBoxesEnd_ = false;
    // The note's markup as last loaded or saved is kept in the page; a close
    // compares with it and asks once.
    void markNoteSaved();
    void closeNote(bool changed, bool frameToo);
    // The question about a note's typing, with the note's path.
    platform::MsgAnswer askAboutNoteChanges();
    void leaveNote(const QUrl& url, QWebEnginePage::NavigationType type, bool changed);
    // The page of the history next to the one shown that a Back or Forward to
    // the address goes to, if there is one.
    [[nodiscard]] std::optional<QWebEngineHistoryItem> historyStepTo(const QUrl& url) const;
    bool leavingNoteAgreed_ = false;
    bool editedSinceNoteShown_ = false;
    bool askToSaveNote_ = false;
    bool noteAnswered_ = false;
    // The last navigation the window let through, and whether the user started it.
    QUrl lastNavigation_;
    bool lastNavigationByUser_ = false;
    SavePathChooser choosePath_;
};
