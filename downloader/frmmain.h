#pragma once

#include "downloader/cregister.h"
#include "downloader/ftpdownload.h"
#include "downloader/httpdownload.h"
#include "downloader/imagescanhost.h"
#include "downloader/resumerecord.h"
#include "downloader/targetlock.h"

#include "platform/core/fileidentity.h"
#include "platform/core/settingsstore.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QUrl>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QGroupBox;
class QPrinter;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabBar;
class QToolBar;
class QWebEngineView;
namespace platform {
class OfflineInterceptor;
class RichTextBox;
}

namespace downloader {

class frmExist;
class frmImageScan;
class ProgressPicture;
class SourceView;

// Downloader's main window: the URL box, the download controls with their
// progress frame, and the page view. Each window owns its own transfer.
class frmMain : public QMainWindow, public ImageScanHost {
    Q_OBJECT
public:
    struct Setup {
        CRegister machine;                    // the downloader's own settings
        platform::SettingsStore user;         // the suite's shared settings ("Velmora")
        QStringList arguments;                // the command line, joined by blanks
    };
    explicit frmMain(Setup setup, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up steps; the program calls it once after construction.
    void Form_Load();

    // Idle state: no transfer, counters back to 0, Download enabled.
    void Reset();
    // Closes the HTTP connection and the target file.
    void CloseSocket();
    void loadOrdersSub();
    void StartUpdate(const QString& url);
    void StartDownload(const QString& target);
    void Form_Resize();
    void tbBrowser_on();
    void tbBrowser_off();
    void setIdleButtons();
    // The page analyzer's handlers of the page view.
    bool BeforeNavigate2(const QUrl& url); // true: cancelled (caught into the URL box)
    void DocumentComplete(bool ok);
    void ProgressChange(qint64 progress, qint64 progressMax);
    void StatusTextChange(const QString& text);
    // The link, mail address or word under `pos` of the text view; sets the status panel and pointer.
    QString GetHyperlink(const QPoint& pos);
    [[nodiscard]] QString statusPanelText() const;
    [[nodiscard]] int statusPanelKind() const;
    void setAlwaysOnTopTick(bool on);
    // The images scan's result: the text view shows `list` and the Images tab is selected.
    void showImageList(const QString& list) override;
    [[nodiscard]] QWidget& hostWindow() override { return *this; }
    // The Images Scan window while it is open.
    [[nodiscard]] frmImageScan* imagesWindow() const;
    [[nodiscard]] QPrinter& printer();

    [[nodiscard]] QString TargetFile() const { return targetFile_; }
    [[nodiscard]] QString DownloadUrl() const { return downloadUrl_; }
    [[nodiscard]] qint64 BytesReceived() const { return bytesReceived_; }
    [[nodiscard]] qint64 TotalSize() const { return totalSize_; }
    [[nodiscard]] bool FtpMode() const { return ftpMode_; }
    [[nodiscard]] bool transferRunning() const;

    // The save dialog of the Download button: the chosen path, or nothing when cancelled.
    std::function<std::optional<QString>(const QString& folder, const QString& name)> chooseTarget;
    // The page's own save dialog of the "SAVEPAGE" mode: the chosen path, or nothing.
    std::function<std::optional<QString>(const QString& proposed)> choosePageFile;
    // The file-exists question: 0 overwrite, -1 resume, -2 cancel (shows frmExist by default).
    std::function<int(const QString& target)> askExisting;
    // The open dialog of Open and the favourites: the chosen file, or empty text.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseOpenFile;
    // The Save As dialog of the text view: the chosen file (empty when cancelled) and the filter index.
    std::function<std::pair<QString, int>(const QString& name, int filterIndex, const QString& filter)> chooseSaveFile;
    // Whether an overwrite of `path` (a name the extension rule changed) is confirmed.
    std::function<bool(const QString& path)> confirmOverwrite;
    // Runs a modal dialog of the commands (print, preview, page setup, properties); true when accepted.
    std::function<bool(QDialog& dialog)> execDialog;
    // The browser view's own Save As of the page: the chosen path, or nothing.
    std::function<std::optional<QString>(const QString& proposed)> choosePageSaveFile;

public slots:
    void cmdDownload_Click();
    void cmdPause_Click();
    void cmdStop_Click();
    void cmdRun_Click();
    void Command2_Click();
    void mnuViewMin_Click();
    void mnuViewTop_Click();
    void mnuDownloadOptions_Click();
    void mnuSettingsProxy_Click();
    void mnuAbout_Click();
    void TabStrip1_Click(int index);
    void mnuFileDownloads_Click();
    void mnuFileSource_Click();
    void mnuViewCode_Click();
    // The toolbar's button at `position` (1-based, separators included).
    void MainToolbar_ButtonClick(int position);
    void mnuNewInstanceFile_Click();
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileEdit_Click();
    void mnuEditPrint_Click();
    void mnuEtitPreview_Click();
    void mnuEtitSetup_Click();
    void mnuEditOffline_Click();
    void mnuEditPropert_Click();
    void mnuExit_Click();
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuEditSelectall_Click();
    void mnuEditFind_Click();
    void mnuViewBack_Click();
    void mnuViewFor_Click();
    void mnuViewHome_Click();
    void mnuViewStop_Click();
    void mnuViewRefresh_Click();
    void mnuViewFavorites_Click();
    void mnuSetOptions_Click();
    // A text or shortcut files dropped on the URL box.
    void txtURL_Drop(const QMimeData* data);
    // Colours the HTML in the text view in place.
    void HTMLViewMode();
    [[nodiscard]] static QString ReplaceText(const QString& patrn, const QString& replStr, const QString& textStr);

signals:
    // A transfer reached an end the window shows (tests wait on it).
    void transferEnded(const QString& status);
    // A links or downloads list is in the text view.
    void listBuilt();
    // A further main window was opened by New.
    void newWindowOpened(frmMain* window);
    // The text view's Save As finished (`ok`: the file was written).
    void reportSaved(bool ok);
    // The HTML in the text view is coloured to its end (or left plain where it cannot be).
    void sourceColoured();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void buildToolbar();
    void setDesignMode(bool on);
    bool textView() const;
    // The name Save As offers for the page shown: the last part of its address, one file name.
    QString pageFileName() const;
    void commandFailed(const QString& title, const QString& text);
    void navigate(const std::function<void()>& go);
    QUrl homePage() const;
    void setTwipsSize(int widthTwips, int heightTwips);
    void appendLog(const QString& text);
    // False (the reason shown, the window idle) when the transfer could not start.
    bool startHttp();
    // A resume of what the target holds: from the rollback point, or afresh when it holds nothing.
    // Whether the file system of `target` answered, asked off this window's thread; when it
    // did not, the user has been told (or the window is closing).
    // `more`, when given, runs where the file system was asked, once it answered: further
    // questions about the file, whose results it leaves where the caller finds them.
    bool targetAnswers(const QString& target, std::function<void()> more = {});
    // Ends the download whose file system gave no answer, asking it nothing more.
    void endUnanswered();
    // A transfer let its file go with a write under way that its file system had not
    // answered: nothing more is asked of that file system from here (no note of what is
    // left, no removal of the new file beside an earlier one on this thread).
    void leaveUnanswered();
    void continueFromKept();
    // False (the reason shown, the window idle) when the transfer could not start.
    bool StartFtpDownload();
    // Before a part is continued: true when the target is still as this download left it
    // (or nothing was noted of it); otherwise the user is asked to fetch the whole file
    // again (true, a fresh download set up) or not (false, the download aborted).
    bool keptPartAsLeft();
    // After a transfer into the target stopped writing: what it left there, for the check
    // above in this run or a later one.
    void noteWhatIsLeft();
    void updateSpeed();
    void completeDownload();
    void showAborted(const QString& why);
    // A connection that ended before the file did: the reason, with Retry and Cancel.
    void offerRetry(const QString& why);
    // A list or the report in the text view, in the view's own colour.
    void showPlainText(const QString& text);
    void showEnd(const QString& title);
    // Where a resume of a file of `keptLength` bytes starts, by the rollback settings.
    [[nodiscard]] qint64 resumeStart(qint64 keptLength) const;
    // The bytes the download kept so far: its new file beside an earlier one, or the target.
    [[nodiscard]] qint64 keptLength() const;
    // The new file a download from the first byte writes where an earlier file stands.
    void makePartBesideAnEarlierFile();
    // What the server said of the version whose bytes a resume continues: the record of the
    // file that holds them (the new file beside an earlier one, or the target), never another's.
    [[nodiscard]] ResumeRecord keptRecord();
    // What the server said of the version a transfer writes, kept for the file it writes into:
    // the new file beside an earlier one (the earlier file's record still names the earlier
    // bytes), or the target (in the user's settings, across runs, and once whole too).
    void keepWhatTheServerSaid(const ResumeRecord& record);
    [[nodiscard]] std::pair<bool, int> rollbackSetting() const;
    void message(const QString& title, const QString& text, int icon);
    // True (the reason shown) when `address` is a local pipe, device or socket the view would wait on.
    bool refusesToShow(const QString& address);
    bool refusesToShow(const QUrl& url);
    void tmrUpdateProgress_Timer();
    void tmrTimeLeft_Timer();
    void timTimer_Timer();
    void onHttpFinished(HttpDownload::Outcome outcome, const QString& text);
    void onFtpFinished(FtpDownloadJob::Outcome outcome, const QString& text);
    // True when the job completed all the same.
    bool stopFtpJob();
    void ClassifyUrl();
    void readPageLinks(const std::function<void(const QStringList&)>& done);
    void setPanel(int kind, const QString& text);
    QIcon kindPicture(int kind) const;
    void showSource(const QString& html);

    Setup setup_;

    // Download state of this window.
    QString downloadHost_, downloadPort_, downloadUrl_, targetFile_, remoteFileName_, headerText_;
    bool useProxy_ = false, resumeMode_ = false, proxyFtp_ = false;
    // What the target holds may be continued: this download wrote it, or the user chose to
    // resume the part that was there. After Overwrite the old bytes are never continued,
    // only fetched again, until this download has begun writing the file.
    bool partIsOurs_ = false;
    // A transfer into the target ran since its part was last checked or noted.
    bool leaveToNote_ = false;
    bool ftpMode_ = false, ftpPaused_ = false, ftpCompleted_ = false;
    // A file system is being asked, on a thread of its own, whether it answers.
    bool askingFileSystem_ = false;
    bool closeAsked_ = false; // closing was asked for meanwhile
    bool windowClosing_ = false; // the user closes the window
    quint64 completions_ = 0; // downloads completed
    qint64 resumeOffset_ = 0, bytesReceived_ = 0, totalSize_ = 0;
    int elapsedSeconds_ = 0, elapsedMinutes_ = 0, elapsedHours_ = 0;
    int progressPercent_ = 0;
    double transferSpeed_ = 0;
    QElapsedTimer startTime_;
    ResumeRecords resumeRecords_; // what the server said of each file begun, kept across runs
    // What the transfer under way saw of the file it opened, for the lock (see holdFile).
    std::shared_ptr<TargetLock::SeenFile> seenFile_;
    TargetLock targetLock_;       // the target, held against other downloads from start to end
    // A download that replaces an earlier file writes a new file beside it until it is whole:
    // kept across pauses and retries (a resume continues it), given up when the download ends
    // any other way, so that the earlier file stays as it was. What the server said of the
    // bytes it holds is its own, and goes with it.
    struct NewFile {
        std::shared_ptr<platform::FileWriter::Replacement> file;
        ResumeRecord record;
    };
    std::optional<NewFile> part_;
    // The earlier file under the target as it stood when the user chose it, what a new file
    // beside it may replace: a change another program makes after the choice is kept, and
    // the download says so. Unset once this download writes the target itself.
    std::optional<platform::FileIdentity> asChosen_;
    bool pageLoading_ = false;
    bool navigationCaught_ = false; // a navigation was cancelled on purpose and has not ended yet
    bool closing_ = false;
    SourceView* sourceView_ = nullptr; // the Source tab's colouring
    QString sourceCaption_;             // the title while the source is coloured

    HttpDownload sckDownload_;
    QPointer<FtpDownloadJob> CFtpConnection_;
    quint64 ftpJobs_ = 0; // FTP jobs started, the last one's number being the running one's
    QPointer<frmExist> frmExist_;

    QToolBar* MainToolbar = nullptr;
    QPushButton* Command1 = nullptr;
    QLineEdit* txtURL = nullptr;
    QPushButton* Command2 = nullptr;
    QGroupBox* fraDownloadProgress = nullptr;
    ProgressPicture* picDownloadProgress = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel *lblSize = nullptr, *lblRecieve = nullptr, *lblRemaining = nullptr, *lblSpeed = nullptr, *lblElapsed = nullptr;
    QPushButton *cmdDownload = nullptr, *cmdRun = nullptr, *cmdPause = nullptr, *cmdStop = nullptr;
    QTabBar* TabStrip1 = nullptr;
    QWidget* Picture1 = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;
    platform::RichTextBox* RichTextBox1 = nullptr;
    platform::RichTextBox* TxtHeader = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QAction* mnuViewMin = nullptr;
    QAction* mnuFileEdit = nullptr;
    QAction* mnuEditOffline = nullptr;
    QPointer<frmImageScan> Form1_;
    QPointer<QDialog> findBox_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<platform::OfflineInterceptor> offline_;
    QAction* mnuViewTop = nullptr;
    QMenu* mnuSettings = nullptr;
    QAction* mnuSettingsProxy = nullptr;
    QTimer timTimer, tmrUpdateProgress, tmrTimeLeft;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* panel1Picture_ = nullptr;
    QLabel* panel1Text_ = nullptr;
    int panel1Kind_ = 0;
    QString sLinkUnderMouse;
};

} // namespace downloader
