#pragma once

#include "htmleditor/auxiliary/browser/browserhost.h"
#include "htmleditor/previewbrowser.h"

#include "platform/core/twips.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class QWebEnginePage;
class QWebEngineView;

namespace platform {
class OfflineInterceptor;
}

namespace htmleditor {

class PreviewPage;

// Lumbrae's own preview and help browser: a top-level window around one web
// view with its address box and history, the load light, the status bar and
// the page, favourites, mail and host commands. Any number of them live at once.
class frmBrowser : public QMainWindow, public PreviewBrowser {
    Q_OBJECT

public:
    explicit frmBrowser(BrowserEnvironment environment, QWidget* owner = nullptr);
    ~frmBrowser() override;

    // Address opened when the window loads; empty means none.
    QString StartingAddress;
    // The text size last chosen in the Font menu (0 to 4); empty before.
    std::optional<int> TextSizeLevel;
    // True while the window itself rewrites the address list.
    bool AddressListUpdating = false;
    // The window's word for callers: "Browser" once it is loaded.
    QString Tag;

    // Placement, caption, shown, offline test, then the starting address.
    void Form_Load();
    void Form_Resize();
    // Whether the window is loaded (Form_Load ran).
    [[nodiscard]] bool loaded() const { return loaded_; }

    // ---- PreviewBrowser ----
    QWidget* window() override { return this; }
    void Navigate(const QString& address) override;
    void whenLoaded(std::function<void(bool complete)> then) override;
    void PgSetup_Click(QPrinter& printer) override;
    void PrintPrev_Click(QPrinter& printer) override;
    void Saveas_Click() override;
    void setOffline(bool on) override;

    // ---- Controls ----
    [[nodiscard]] QWebEngineView* brwWebBrowser() const { return view_; }
    [[nodiscard]] QComboBox* cboAddress() const { return cboAddress_; }
    [[nodiscard]] QPushButton* Command1() const { return command1_; }
    [[nodiscard]] QPushButton* Command2() const { return command2_; }
    [[nodiscard]] QProgressBar* ProgressBar1() const { return progressBar1_; }
    [[nodiscard]] QToolBar* tbToolBar() const { return tbToolBar_; }
    [[nodiscard]] QColor lightColour() const { return light_; }
    // Status panel 1: its text, its picture's number (0: none) and the status
    // bar's tooltip.
    [[nodiscard]] QString statusPanelText() const;
    [[nodiscard]] int statusPanelPicture() const { return statusPicture_; }
    [[nodiscard]] int windowIconPicture() const { return iconPicture_; }
    [[nodiscard]] QString LocationName() const;
    [[nodiscard]] QString LocationURL() const;
    [[nodiscard]] bool offline() const;
    [[nodiscard]] bool Silent() const { return silent_; }

    // ---- Notifications of the web view ----
    void StatusTextChange(const QString& text);
    void ProgressChange(qint64 received, qint64 total);
    void NavigateComplete2(const QUrl& url);
    void DocumentComplete(const QUrl& url);
    void NavigateError(const QUrl& url);
    // A page asks for a window: the new window's page, or null.
    QWebEnginePage* NewWindow2();

    // ---- Commands ----
    void cboAddress_KeyPress(int keyAscii);
    void cboAddress_Click();
    void Command1_Click();
    void Command2_MouseDown();
    void tbToolBar_ButtonClick(const QString& key);
    void back_Click();
    void forward_Click();
    void stop_Click();
    void refresh_Click();
    void homepage_Click();
    void fullscreen_Click();
    void Largest_Click();
    void Larger_Click();
    void Medium_Click();
    void Smaller_Click();
    void Smallest_Click();
    void workofline_Click();

    void New_Click();
    void Open_Click();
    void EditPage_Click();
    void print_Click();
    void Props_Click();
    void Exit_Click();
    void cut_Click();
    void copy_Click();
    void paste_Click();
    void selectall_Click();
    void find_Click();
    void mnuSrce_Click();
    void PageLinks_Click();
    void AddSiteIE_Click(int index);
    void DA2VadoradurEvov_Click(int index);
    void OrganizeFavorites_Click();
    void IEhistory_Click();
    void ReadMail_Click();
    void SendMail_Click();
    void AdreseBook_Click();
    void IEsettings_Click();
    void mnuPlugs_Click();
    void help_Click();

    // The windows this one opened (New, pop-ups, page links) that are still open.
    [[nodiscard]] QList<frmBrowser*> openedWindows() const;

signals:
    // The page's links were written to the page-links file and a window opened on it.
    void pageLinksShown(const QString& path, frmBrowser* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildToolbar();
    void buildMenus();
    void buildStatusBar();
    void wireView();
    [[nodiscard]] frmBrowser* openWindow(const QString& startingAddress, bool scripts);
    void navigateTo(const QUrl& url);
    void setTextSize(int level);
    void setStatusPicture(int number);
    void setWindowIconPicture(int number);
    void setLight(const QColor& colour);
    void finishLoadWaits(bool complete);
    [[nodiscard]] int twips(int pixels) const;
    [[nodiscard]] int pixels(int twips) const;
    [[nodiscard]] QString folder(const QString& value) const;
    [[nodiscard]] QString suitePath(const QString& relative) const;
    void startOutside(const QString& program, const QStringList& arguments, const QString& title);
    void startMailProgram(const QString& title);
    void report(const QString& title, const QString& text);
    void storePlacement();

    BrowserEnvironment env_;
    bool loaded_ = false;
    bool silent_ = false;
    QColor light_;
    int statusPicture_ = 0;
    int iconPicture_ = 1;
    platform::TwipsGeometry placement_;
    std::vector<std::function<void(bool)>> loadWaits_;
    QTimer* loadTimeout_ = nullptr;
    bool loading_ = false;
    bool lastComplete_ = true; // how the last navigation ended
    std::shared_ptr<QPrinter> printer_;
    std::unique_ptr<platform::OfflineInterceptor> interceptor_;
    QList<QPointer<frmBrowser>> opened_;

    PreviewPage* page_ = nullptr;
    // The window is going: the page answers its scripts still waiting with nothing, as
    // it goes, and those answers are no page's.
    bool going_ = false;
    QWebEngineView* view_ = nullptr;
    QWidget* picture1_ = nullptr;
    QToolBar* tbToolBar_ = nullptr;
    QList<QToolButton*> buttons_; // left to right
    QComboBox* cboAddress_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    QWidget* panel1_ = nullptr; // status panel 1: its picture and its text
    QLabel* panel1Picture_ = nullptr;
    QLabel* panel1Text_ = nullptr;
    QLabel* panelDate_ = nullptr;
    QLabel* panelTime_ = nullptr;
    QAction* upButton_ = nullptr;
    QAction* fullScreen_ = nullptr;
    QAction* workOffline_ = nullptr;
    QAction* editPage_ = nullptr;
    QList<QAction*> sizeItems_; // by level, 0 smallest
};

// Lumbrae's browser windows as the editor makes them: each new window loads
// (and so shows) at once, like the first use of a window; the caller owns it.
[[nodiscard]] PreviewBrowserFactory browserFactory(BrowserEnvironment environment);

} // namespace htmleditor
