// Every switched program's main window, shown offscreen at its default size: each
// toolbar button and check button shows a picture from the suite's icon set (the
// theme's or the library's own drawing, never a caption or a letter), and no
// toolbar hides buttons behind its extension arrow.
#include "capture/mdiform1.h"
#include "corvello/frmdocument.h"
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
#include "platform/pictures/pictures.h"
#include "shell/browser/browserfactory.h"
#include "shell/frmmain.h"
#include "stylesheet/frmstylumenor.h"
#include "textart/mdiform1.h"
#include "textart/module1.h"

#include <QDir>
#include <QImage>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineProfile>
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
};

// Orbisk's frame with its start page in a real browser window.
struct OrbiskFrame : QObject {
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    QWebEngineProfile* profile = new QWebEngineProfile(this); // off the record
    shell::BrowserFactory factory{profile};
    std::unique_ptr<frmMain> frame;
};

// The picture editor with a host that stands for no document program.
struct PictureEditor : QObject, picture::PictureHost {
    QString programTitle() const override { return QStringLiteral("Velmora"); }
    ActiveChild activeChild() const override { return ActiveChild::None; }
    void pasteIntoDocument(const QImage&) override {}
    void embedIntoDocument(const QString&) override {}
    void setBackground(const QImage&) override {}
    void openBrowserWindow(const QString&, const QString&) override {}
    void popupPlugs(const QPoint&) override {}
    void popupHelp(const QPoint&) override {}
    void editorClosed() override {}

    picture::StandardPictureDialogs dialogs;
    std::unique_ptr<picture::Form1> window;
};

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
        {"Tamboret", [](const QString&, Owner& owner) { return keep<frmEditor>(owner); }, {}},
        {"Zoom", [](const QString&, Owner& owner) { return keep<magnifier::frmMain>(owner); }, {"chkOnTop", "chkGrid"}},
        {"Glyphora",
         [](const QString& install, Owner& owner) {
             // The frame opens on the picture it left in Temp last time.
             QDir(platform::Folders::suiteRoot()).mkpath(QStringLiteral("Temp"));
             QImage blank(200, 100, QImage::Format_RGB32);
             blank.fill(Qt::white);
             EXPECT_TRUE(textart::Module1::writeBmp(blank, platform::Folders::suitePath(QStringLiteral("Temp/default.bmp")), nullptr));
             return keep<textart::MDIForm1>(owner, install);
         },
         {}},
        {"Stylumen", [](const QString& install, Owner& owner) { return keep<frmStylumenor>(owner, install); }, {}},
        {"Orbisk",
         [](const QString&, Owner& owner) -> QWidget* {
             auto* orbisk = new OrbiskFrame;
             owner.reset(orbisk);
             orbisk->frame = std::make_unique<frmMain>(platform::SettingsStore(orbisk->settingsDir.path()),
                                                       platform::Launcher(orbisk->installDir.path()), &orbisk->factory);
             orbisk->frame->MDIForm_Load(QString());
             return orbisk->frame.get();
         },
         // The browser window's own buttons.
         {"Back", "Forward", "Stop", "Refresh", "Home", "Search", "UP"}},
        {"Scrivane",
         [](const QString& install, Owner& owner) -> QWidget* {
             notepad::frmMain::Services services;
             services.settings = platform::SettingsStore(install);
             services.printerPageWidth = [] { return std::optional<int>(); };
             return keep<notepad::frmMain>(owner, QString(), std::move(services));
         },
         {}},
        {"Corvello",
         [](const QString&, Owner& owner) -> QWidget* {
             // The start-up window stays hidden; the source editor window is the one a user meets.
             static platform::SettingsStore settings = platform::SettingsStore::user();
             auto* document = keep<corvello::frmDocument>(owner, settings);
             document->Form_Load({}, QDir::currentPath());
             return document->editor();
         },
         {}},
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
         {"Command4", "Command5", "Command3", "Command6", "cmdData", "cmdPreview", "cmdCode"}},
        {"PictureEditor",
         [](const QString&, Owner& owner) -> QWidget* {
             auto* editor = new PictureEditor;
             owner.reset(editor);
             editor->window = std::make_unique<picture::Form1>(*editor, editor->dialogs);
             return editor->window.get();
         },
         {}},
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
         {}},
    };
    return list;
}

// Menu items of standard commands, by name, and the theme's picture each must show:
// the one a user knows from other programs (a printer for Print, scissors for Cut).
struct MenuPicture {
    const char* item;
    const char* iconName;
};
std::vector<MenuPicture> menuPictures(const std::string& program)
{
    if (program == "Lumbrae")
        return {{"FileNew", "document-new"},    {"FileOpen", "document-open"},      {"FileSave", "document-save"},
                {"FileSaveAs", "document-save-as"}, {"mnuFilePrint", "document-print"}, {"mnuditUndo", "edit-undo"},
                {"mnuditRedo", "edit-redo"},    {"mnuEditCut", "edit-cut"},         {"mnuEditCopy", "edit-copy"},
                {"mnuEditPaste", "edit-paste"}, {"mnuEditFind", "edit-find"},       {"FileExit", "application-exit"}};
    if (program == "PictureEditor")
        return {{"mnuFileNew", "document-new"},   {"mnuFileOpen", "document-open"}, {"mnuFileSave", "document-save"},
                {"mnuFileSaveAs", "document-save-as"}, {"mnuFilePrint", "document-print"}, {"mnuEditUndo", "edit-undo"},
                {"mnuEditCut", "edit-cut"},       {"mnuEditCopy", "edit-copy"},     {"mnuEditPaste", "edit-paste"},
                {"mnuEditCromp", "transform-crop"}, {"mnuFilePreview", "document-preview"}};
    if (program == "Capture")
        return {{"mnuOpen", "document-open"}, {"mnuSave", "document-save-as"}, {"mnuPrint", "document-print"},
                {"mnuCopy", "edit-copy"},     {"mnuPaste", "edit-paste"},      {"mnuCrop", "transform-crop"},
                {"mnuExit", "application-exit"}};
    return {};
}

QString describe(const QAction* action)
{
    return action->objectName() + QLatin1String(" \"") + action->text() + QLatin1Char('"');
}

class MainWindowPictures : public ::testing::TestWithParam<size_t> {};

TEST_P(MainWindowPictures, EveryToolbarButtonShowsASuitePictureAndNothingOverflows)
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
    for (const MenuPicture& row : menuPictures(program.name)) {
        const auto* item = window->findChild<QAction*>(QLatin1String(row.item));
        ASSERT_NE(item, nullptr) << program.name << ": " << row.item;
        EXPECT_EQ(item->icon().cacheKey(), pictures::named(QLatin1String(row.iconName)).cacheKey())
            << program.name << ": " << row.item << " should show " << row.iconName;
    }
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
