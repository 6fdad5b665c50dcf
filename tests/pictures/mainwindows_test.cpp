// Every switched program's main window, shown offscreen at its default size: each
// toolbar button, check button, status picture and tab shows a picture from the
// suite's icon set (the theme's or the library's own drawing, never a caption or a
// letter), no toolbar hides buttons behind its extension arrow, and the menus'
// standard commands carry their pictures.
#include "capture/mdiform1.h"
#include "corvello/frmdocument.h"
#include "downloader/frmexist.h"
#include "downloader/frmimagescan.h"
#include "downloader/frmmain.h"
#include "hexview/forms/frmeditor.h"
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"
#include "magnifier/frmmain.h"
#include "notepad/frmmain.h"
#include "picture/form1.h"
#include "picture/picturedialogs.h"
#include "picture/picturehost.h"
#include "platform/core/folders.h"
#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "platform/pictures/menus.h"
#include "platform/pictures/pictures.h"
#include "shell/browser/browserfactory.h"
#include "shell/document/documentfactory.h"
#include "shell/frmmain.h"
#include "shell/frmoptions.h"
#include "shell/module1status.h"
#include "shell/searchbar.h"
#include "shell/tabstrip.h"
#include "stylesheet/frmstylumenor.h"
#include "textart/mdiform1.h"
#include "textart/module1.h"

#include <QDir>
#include <QImage>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidgetAction>

#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// What a program leaves behind while its window is walked: the window itself, or
// the start-up object that made it.
using Owner = std::unique_ptr<QObject>;

struct Program {
    const char* name;
    // Starts the program and returns the main window it shows.
    std::function<QWidget*(const QString& install, Owner& owner)> open;
    // Buttons outside the toolbars that carry a picture (check and status buttons).
    std::vector<const char*> buttons;
    // Menu items (by name) and the picture their command shows.
    std::vector<std::pair<const char*, const char*>> menuItems;
    // The program's own further pictures: tabs, pickers, status panels, dialogs.
    std::function<void(QWidget* window)> more;
};

// Orbisk's frame with its start page in a real browser window and a document
// window, so the document band shows too.
struct OrbiskFrame : QObject {
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    QWebEngineProfile* profile = new QWebEngineProfile(this); // off the record
    shell::BrowserFactory browsers{profile};
    shell::DocumentFactory factory{browsers};
    std::unique_ptr<frmMain> frame;
};

// The picture editor with a host that stands for no document program.
struct PictureEditor : QObject, picture::PictureHost {
    QString programTitle() const override { return QStringLiteral("Velmora"); }
    ActiveChild activeChild() const override { return ActiveChild::None; }
    void pasteIntoDocument(const QImage&) override {}
    void embedIntoDocument(const QString&, const QImage&) override {}
    void setBackground(const QImage&) override {}
    void openBrowserWindow(const QString&, const QString&) override {}
    void popupPlugs(const QPoint&) override {}
    void popupHelp(const QPoint&) override {}
    void editorClosed() override {}

    picture::StandardPictureDialogs dialogs;
    std::unique_ptr<picture::Form1> window;
};

// The Downloader with its settings kept in a scratch folder.
struct DownloaderWindow : QObject {
    QTemporaryDir machine;
    QTemporaryDir settings;
    QPointer<downloader::frmMain> window;
    ~DownloaderWindow() override { delete window; }
};

std::string describe(const QString& what, const QString& name)
{
    return (what + QLatin1String(" ") + name).toStdString();
}

void expectSuitePixmap(const QPixmap& pixmap, const std::string& what)
{
    EXPECT_FALSE(pixmap.isNull()) << what;
    EXPECT_NE(pictures::sourceOf(pixmap), pictures::Source::None) << what << " is not from the suite's icon set";
}

void expectSuiteIcon(const QIcon& icon, const std::string& what)
{
    EXPECT_FALSE(icon.isNull()) << what;
    EXPECT_NE(pictures::sourceOf(icon), pictures::Source::None) << what << " is not from the suite's icon set";
}

// Orbisk beyond its toolbars: every tab, every category, the search row's buttons,
// every search engine of the pickers, the status pictures of a message and of an
// error, and the options dialog's file buttons.
void orbiskMore(QWidget* window)
{
    auto* frame = static_cast<frmMain*>(window);
    auto* tabs = frame->tabMain();
    ASSERT_GE(tabs->count(), 3) << "the Paint tab, the start page and the document";
    for (int i = 0; i < tabs->count(); ++i)
        expectSuiteIcon(tabs->tabIcon(i), describe(QStringLiteral("tab"), tabs->tabText(i)));
    // The category bar, shorter beside a document, shows all ten categories in
    // further columns.
    for (int n = 1; n <= 10; ++n) {
        const QToolButton* category = frame->cbrCategory()->button(n);
        ASSERT_NE(category, nullptr) << n;
        EXPECT_TRUE(category->isVisible()) << "category " << n;
    }
    // The search row's buttons beside the query box (the copy button shows once a query is typed).
    auto* search = window->findChild<QWidget*>(QStringLiteral("tbrSearch"));
    ASSERT_NE(search, nullptr);
    for (const char* name : {"Command3", "Command4", "Command2"}) {
        const auto* button = search->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        expectSuiteIcon(button->icon(), describe(QStringLiteral("search row"), button->objectName()));
    }
    for (int n = 1; n <= 10; ++n) {
        const auto* picker = window->findChild<QComboBox*>(QStringLiteral("ImageCombo%1").arg(n));
        ASSERT_NE(picker, nullptr) << n;
        ASSERT_GT(picker->count(), 0) << n;
        for (int i = 0; i < picker->count(); ++i)
            expectSuiteIcon(picker->itemIcon(i), describe(picker->objectName(), picker->itemText(i)));
    }
    auto* status = window->findChild<QLabel*>(QStringLiteral("Panel1Picture"));
    ASSERT_NE(status, nullptr);
    Module1::ShowStatus(*frame, QStringLiteral("a message"));
    expectSuitePixmap(status->pixmap(), "the status line's message picture");
    Module1::ShowError(*frame, QStringLiteral("an error"), QString());
    expectSuitePixmap(status->pixmap(), "the status line's error picture");
    frmOptions options(*frame);
    for (int n = 1; n <= 8; ++n) {
        const auto* browse = options.findChild<QPushButton*>(QStringLiteral("Command%1").arg(n));
        ASSERT_NE(browse, nullptr) << n;
        expectSuiteIcon(browse->icon(), describe(QStringLiteral("options"), browse->objectName()));
    }
}

// The Downloader's address kinds: the indicator beside the URL box and the status
// panel show the kind's picture.
void downloaderMore(QWidget* window)
{
    auto* main = static_cast<downloader::frmMain*>(window);
    auto* address = window->findChild<QLineEdit*>(QStringLiteral("txtURL"));
    auto* indicator = window->findChild<QPushButton*>(QStringLiteral("Command1"));
    auto* status = window->findChild<QLabel*>(QStringLiteral("Panel1Picture"));
    ASSERT_TRUE(address && indicator && status);
    for (const char* url : {"http://h.test/setup.zip", "http://h.test/song.mp3", "http://h.test/page.html"}) {
        address->setText(QString::fromLatin1(url));
        expectSuiteIcon(indicator->icon(), describe(QStringLiteral("indicator for"), address->text()));
    }
    for (const char* text : {"http://h.test/setup.zip", "http://h.test/song.mp3", "mailto:a@h.test", "http://h.test/"}) {
        main->StatusTextChange(QString::fromLatin1(text));
        expectSuitePixmap(status->pixmap(), describe(QStringLiteral("status picture for"), QString::fromLatin1(text)));
    }
    // The file-exists question and the Images Scan window's button.
    downloader::frmExist exists(main);
    const auto* question = exists.findChild<QLabel*>(QStringLiteral("Picture1"));
    ASSERT_NE(question, nullptr);
    expectSuitePixmap(question->pixmap(), "the file-exists question");
    auto* view = window->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    ASSERT_NE(view, nullptr);
    auto* scan = new downloader::frmImageScan(*main, *view);
    const auto* saveNotes = scan->findChild<QPushButton*>(QStringLiteral("Command1"));
    ASSERT_NE(saveNotes, nullptr);
    expectSuiteIcon(saveNotes->icon(), "the Images Scan window's Save Notes");
    delete scan;
}

template <typename Window, typename... Args>
Window* keep(Owner& owner, Args&&... args)
{
    auto* window = new Window(std::forward<Args>(args)...);
    owner.reset(window);
    return window;
}

const std::vector<Program>& programs()
{
    static const std::vector<Program> list = {
        {"Tamboret", [](const QString&, Owner& owner) { return keep<frmEditor>(owner); }, {},
         {{"sm1(0)", "document-open"}, {"sm1(7)", "application-exit"}, {"mnuEditCopy", "edit-copy"},
          {"Sm2(6)", "edit-find-replace"}, {"Sm5", "help-about"}}},
        {"Zoom", [](const QString&, Owner& owner) { return keep<magnifier::frmMain>(owner); }, {"chkOnTop", "chkGrid"}},
        {"Glyphora",
         [](const QString& install, Owner& owner) {
             // The frame opens on the picture it left in Temp last time.
             QDir(platform::Folders::suiteRoot()).mkpath(QStringLiteral("Temp"));
             QImage blank(200, 100, QImage::Format_RGB32);
             blank.fill(Qt::white);
             EXPECT_TRUE(textart::Module1::writeBmp(blank, platform::FileWriter::OwnName(platform::Folders::suitePath(QStringLiteral("Temp/default.bmp"))), nullptr));
             return keep<textart::MDIForm1>(owner, install);
         },
         {}},
        {"Stylumen", [](const QString& install, Owner& owner) { return keep<frmStylumenor>(owner, install); }, {},
         {{"mnuNew", "document-new"}, {"mnuSave", "document-save"}, {"mnuExit", "application-exit"}}},
        {"Orbisk",
         [](const QString&, Owner& owner) -> QWidget* {
             auto* orbisk = new OrbiskFrame;
             owner.reset(orbisk);
             orbisk->frame = std::make_unique<frmMain>(platform::SettingsStore(orbisk->settingsDir.path()),
                                                       platform::Launcher(orbisk->installDir.path()), &orbisk->factory);
             orbisk->frame->MDIForm_Load(QString());
             orbisk->frame->NewDocument();
             return orbisk->frame.get();
         },
         // The browser window's own buttons.
         {"Back", "Forward", "Stop", "Refresh", "Home", "Search", "UP"},
         // The browser window's, the document window's and the frame's own menus.
         {{"mnuFilePrint", "document-print"}, {"refresh", "view-refresh"}, {"back", "go-previous"},
          {"mnuEditUndo", "edit-undo"}, {"mnuHelpAbout", "help-about"}, {"mnuStatus1_2", "edit-copy"}},
         orbiskMore},
        {"Downloader",
         [](const QString&, Owner& owner) -> QWidget* {
             auto* downloader = new DownloaderWindow;
             owner.reset(downloader);
             downloader->window = new downloader::frmMain(
                 {CRegister(downloader->machine.path()), platform::SettingsStore(downloader->settings.path()), {}});
             downloader->window->Form_Load();
             return downloader->window.data();
         },
         {},
         {{"mnuFileOpen", "document-open"}, {"mnuExit", "application-exit"}, {"mnuViewBack", "go-previous"},
          {"mnuViewStop", "process-stop"}, {"mnuDownloadOptions", "configure"}},
         downloaderMore},
        {"Scrivane",
         [](const QString& install, Owner& owner) -> QWidget* {
             notepad::frmMain::Services services;
             services.settings = platform::SettingsStore(install);
             services.printerPageWidth = [] { return std::optional<int>(); };
             return keep<notepad::frmMain>(owner, QString(), std::move(services));
         },
         {},
         {{"mnuFileSave", "document-save"}, {"mnuEdit3", "edit-cut"}, {"mnuEdit15", "edit-find-replace"},
          {"mnuFileExit", "application-exit"}}},
        {"Corvello",
         [](const QString&, Owner& owner) -> QWidget* {
             // The start-up window stays hidden; the source editor window is the one a user meets.
             static platform::SettingsStore settings = platform::SettingsStore::user();
             auto* document = keep<corvello::frmDocument>(owner, settings);
             document->Form_Load({}, QDir::currentPath());
             return document->editor();
         },
         {},
         {{"mnuFileNew", "document-new"}, {"undo", "edit-undo"}, {"mnuReplace", "edit-find-replace"},
          {"mnuHelpAbout", "help-about"}}},
        {"Lumbrae",
         [](const QString& install, Owner& owner) -> QWidget* {
             // The real page editing control, as the program starts it.
             MainForm::Options options;
             options.settings = platform::SettingsStore(QDir(install).filePath(QStringLiteral("config")));
             options.suiteRoot = QDir(install).filePath(QStringLiteral("root"));
             options.workingDirectory = install;
             auto* form = keep<MainForm>(owner, new DhtmlEditControl, std::move(options));
             form->Form_Load(QString());
             return form;
         },
         // The second band's picture buttons and the status bar's buttons.
         {"Command4", "Command5", "Command3", "Command6", "cmdData", "cmdPreview", "cmdCode"},
         {{"FileNew", "document-new"}, {"FileOpen", "document-open"}, {"FileSave", "document-save"},
          {"FileSaveAs", "document-save-as"}, {"mnuFilePrint", "document-print"}, {"mnuditUndo", "edit-undo"},
          {"mnuditRedo", "edit-redo"}, {"mnuEditCut", "edit-cut"}, {"mnuEditCopy", "edit-copy"},
          {"mnuEditPaste", "edit-paste"}, {"mnuEditFind", "edit-find"}, {"FileExit", "application-exit"}}},
        {"PictureEditor",
         [](const QString&, Owner& owner) -> QWidget* {
             auto* editor = new PictureEditor;
             owner.reset(editor);
             editor->window = std::make_unique<picture::Form1>(*editor, editor->dialogs);
             return editor->window.get();
         },
         {},
         {{"mnuFileNew", "document-new"}, {"mnuFileOpen", "document-open"}, {"mnuFileSave", "document-save"},
          {"mnuFileSaveAs", "document-save-as"}, {"mnuFilePrint", "document-print"}, {"mnuEditUndo", "edit-undo"},
          {"mnuEditCut", "edit-cut"}, {"mnuEditCopy", "edit-copy"}, {"mnuEditPaste", "edit-paste"},
          {"mnuEditCromp", "transform-crop"}, {"mnuFilePreview", "document-preview"}}},
        {"Capture",
         [](const QString& install, Owner& owner) -> QWidget* {
             QDir(install).mkpath(QStringLiteral("root/Temp"));
             CaptureContext context;
             context.installFolder = install;
             context.suiteRoot = QDir(install).filePath(QStringLiteral("root"));
             context.settings = platform::SettingsStore(QDir(install).filePath(QStringLiteral("config")));
             context.clock = [] { return QDateTime::currentDateTime(); };
             context.grabScreen = [] { return QImage(); };
             auto* frame = keep<MDIForm1>(owner, std::move(context));
             // The program opens its picture window (and with it the menus) at start.
             frame->pictureWindow();
             return frame;
         },
         {},
         {{"mnuOpen", "document-open"}, {"mnuSave", "document-save-as"}, {"mnuPrint", "document-print"},
          {"mnuCopy", "edit-copy"}, {"mnuPaste", "edit-paste"}, {"mnuCrop", "transform-crop"},
          {"mnuExit", "application-exit"}}},
    };
    return list;
}

QString describe(const QAction* action)
{
    return action->objectName() + QLatin1String(" \"") + action->text() + QLatin1Char('"');
}

// The menus of the window and of its child windows, without empty ones, the
// toolkit's own window menus and a menu bar's overflow list of its items.
QList<QMenu*> programMenus(QWidget* window)
{
    QList<QMenu*> menus;
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        if (menu->actions().isEmpty() || qobject_cast<QMdiSubWindow*>(menu->parent()))
            continue;
        // The overflow list holds the bar's own items.
        if (auto* bar = qobject_cast<QMenuBar*>(menu->parent())) {
            const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
            if (more && more->menu() == menu)
                continue;
        }
        menus << menu;
    }
    return menus;
}

// Every menu command a standard picture means shows that picture from the suite's
// set (the main ones are named in the program's row with the picture they must
// show); items with a check mark keep the mark alone.
void expectMenuPictures(const Program& program, QWidget* window)
{
    const QList<QMenu*> menus = programMenus(window);
    if (program.menuItems.empty()) {
        EXPECT_TRUE(menus.isEmpty()) << program.name << " has menus: name their main commands in its row";
        return;
    }
    for (const QMenu* menu : menus) {
        for (QAction* item : menu->actions()) {
            if (item->isSeparator() || item->menu())
                continue;
            const std::string what = std::string(program.name) + ": " + describe(item).toStdString();
            if (item->isCheckable())
                EXPECT_TRUE(item->icon().isNull()) << what << " shows a picture over its check mark";
            else if (!pictures::menuIcon(item->text()).isNull())
                EXPECT_NE(pictures::sourceOf(item->icon()), pictures::Source::None) << what;
        }
    }
    for (const auto& [name, iconName] : program.menuItems) {
        QAction* item = nullptr;
        for (const QMenu* menu : menus)
            for (QAction* a : menu->actions())
                if (a->objectName() == QLatin1String(name))
                    item = a;
        ASSERT_NE(item, nullptr) << program.name << ": " << name;
        EXPECT_EQ(item->icon().name().toStdString(), iconName) << program.name << ": " << describe(item).toStdString();
    }
}

class MainWindowPictures : public ::testing::TestWithParam<size_t> {};

TEST_P(MainWindowPictures, PicturesComeFromTheSuiteAndNoToolbarOverflows)
{
    const Program& program = programs().at(GetParam());
    QTemporaryDir install;
    Owner owner;
    QWidget* window = program.open(install.path(), owner);
    ASSERT_NE(window, nullptr) << program.name;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const QList<QToolBar*> bars = window->findChildren<QToolBar*>();
    ASSERT_FALSE(bars.isEmpty()) << program.name;
    for (QToolBar* bar : bars) {
        if (!bar->isVisibleTo(window))
            continue;
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || qobject_cast<QWidgetAction*>(action) || !action->isVisible())
                continue;
            EXPECT_FALSE(action->icon().isNull()) << program.name << ": " << describe(action).toStdString();
            EXPECT_NE(pictures::sourceOf(action->icon()), pictures::Source::None)
                << program.name << ": " << describe(action).toStdString() << " is not from the suite's icon set";
            // A button that shows its caption instead of (or beside) its picture is a text glyph.
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
                EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly)
                    << program.name << ": " << describe(action).toStdString();
            }
        }
        // The extension arrow appears only when buttons do not fit.
        const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(more, nullptr);
        EXPECT_FALSE(more->isVisible()) << program.name << ": " << bar->objectName().toStdString()
                                    << " hides buttons at the default size";
    }
    for (const char* name : program.buttons) {
        const auto* button = window->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << program.name << ": " << name;
        EXPECT_NE(pictures::sourceOf(button->icon()), pictures::Source::None) << program.name << ": " << name;
    }
    if (program.more) {
        SCOPED_TRACE(program.name);
        program.more(window);
    }
    expectMenuPictures(program, window);
}

INSTANTIATE_TEST_SUITE_P(Programs, MainWindowPictures, ::testing::Range<size_t>(0, programs().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(programs().at(info.param).name);
                         });

// The source editor's bands, laid out narrower and wider than the default: the
// buttons go on over as many rows as the width needs, in their order, and no
// row ever hides one; a wide window needs no further rows.
TEST(SourceEditorBands, EveryButtonStaysShownInOrderAtAnyWidth)
{
    static platform::SettingsStore settings = platform::SettingsStore::user();
    corvello::frmDocument document(settings);
    document.Form_Load({}, QDir::currentPath());
    QWidget* window = document.editor();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* cool = window->findChild<QWidget*>(QStringLiteral("CoolBar1"));
    auto* band = window->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    ASSERT_TRUE(cool && band);

    for (const int width : {300, 433, 1400}) {
        window->resize(width, window->height());
        QApplication::sendPostedEvents();
        cool->layout()->activate();
        QApplication::sendPostedEvents();

        // The rows from top to bottom, as the user reads them.
        QList<QToolBar*> rows;
        for (QToolBar* bar : cool->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
            if (bar->isVisible())
                rows.append(bar);
        }
        std::sort(rows.begin(), rows.end(), [](QToolBar* a, QToolBar* b) { return a->y() < b->y(); });
        QStringList shown;
        for (QToolBar* row : rows) {
            const auto* more = row->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            ASSERT_NE(more, nullptr);
            EXPECT_FALSE(more->isVisible()) << width << " px: " << row->objectName().toStdString() << " hides buttons";
            for (QAction* action : row->actions()) {
                auto* button = qobject_cast<QToolButton*>(row->widgetForAction(action));
                if (button && button->isVisible() && action->parent() == band)
                    shown << action->data().toString();
            }
        }
        QStringList commands;
        for (QAction* action : band->actions())
            commands << action->data().toString();
        EXPECT_EQ(shown, commands) << width << " px";
        if (width == 1400)
            EXPECT_EQ(rows.size(), 2) << "a wide window shows the two bands on one row each";
        else
            EXPECT_GT(rows.size(), 2) << width << " px";
    }
}

} // namespace
