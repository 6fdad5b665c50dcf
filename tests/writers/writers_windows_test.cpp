// The writers' table, carried on through the windows: the ways a write is decided in
// a window rather than in the writer it calls, and the writers that are steps of a
// window. Each cell opens the real window on folders of its own, stands something
// under the name the window writes, runs the menu command, and compares the bytes of
// every file of the folders afterwards (folderbytes.h, shared with the writers' own
// table in writers_table_test.cpp).
//
// A name changed after the dialog (the dialog asked about the name it showed, the
// window then gave it the chosen type): asked about again; "No" leaves every file as
// it was, "Yes" writes that one file.
//
// Writers that are steps of a window × ways ("x" a cell, "-" not applicable):
//                                     link to  link to  folder  pipe  full  hand-over
//                                     a file   nothing                disk  folder a link
//   capture › Send Image › Filters,      x        x       x      x     x      x
//     My Viewer, PowerPoint, Excel
//   capture › Send Image › Paint         x        x       x      x     x      -
//   picture › Tools › Filters, 3D Text   x        x       x      x     x      x
//   picture › Send › Background          x        x       x      x     x      x
//   picture › Send › Paint               x        x       x      x     x      -
//   Lumbrae swap page NAME~.html         x        x       x      x     x      -
//   Lumbrae preview copy ~NAME.html      x        x       x      x     x      -
//   Lumbrae sound copied beside page     x        x       x      x     x      -
// Send › Picture and Send › Object are no rows: they hand over through a file in the
// window's own folder, which it makes owner-only when it opens, where nothing stands.
// "-": the Paint hand-over is Temp.bmp of the suite root, not a file of the hand-over
// folder; the side copies are made in the page's own folder, which the user chose (a
// link there is the user's), not in the suite's hand-over folder.
// Each cell checks: nothing written through, the failure said with the name and its
// reason, and nothing that would follow the write (a started program, a closed window,
// the swap page opened in the page's place, the preview copy called saved). A cell
// with nothing planted shows, per row, that what would follow does follow a write
// that succeeded. Nothing waits on the sound's copy: the element is inserted whether or
// not the copy was made, and the failure said after it. capture's Send Image › Word
// is not a row: a step of it that fails ends it without a message, as when no office
// suite is there.
//
// Orbisk's browser window, on a page served from 127.0.0.1, says a failure in the
// frame's status line:
//                                     link to  link to  folder  pipe  full  hand-over
//                                     a file   nothing                disk  folder a link
//   Add Today Notes, New web notes,      -        -       x      x     x      -
//     Tools › Lumbrae's "Yes" note
//   Send Page Temp/Send.html             x        x       x      x     x      x
// A note takes a free name in Links, never one that anything stands under (a link
// there is passed over: OrbiskWriters.ANoteIsWrittenUnderANameNothingStandsUnder);
// "folder" (a file) and "pipe" there stand in the place of Links itself. Links is the
// user's notes folder, not a hand-over folder: a link there is the user's own
// arrangement.

#include "capture/capturecontext.h"
#include "capture/frmscreencapture.h"
#include "capture/mdiform1.h"
#include "htmleditor/mainform.h"
#include "picture/editorcanvas.h"
#include "picture/form1.h"
#include "picture/picturehost.h"
#include "platform/core/launcher.h"
#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/filedialogs.h"
#include "platform/widgets/richtextbox.h"
#include "platform/webview/localframes.h"
#include "platform/webview/pagecommands.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/browser/pagereports.h"
#include "shell/document/documentfactory.h"
#include "shell/document/frmdocument.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"
#include "tests/shell/browser/loopbackserver.h"
#include "tests/shell/waitfor.h"
#include "tests/htmleditor/fakeeditcontrol.h"
#include "tests/support/fakeoffice.h"
#include "tests/support/recording.h"
#include "tests/support/smalldisk.h"
#include "tests/support/testenv.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/writers/folderbytes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QApplication>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <csignal>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using writerstest::Contents;
using writerstest::contentsOf;
using writerstest::put;

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 7 + y * 53) % 256, (x * y) % 256));
    return image;
}

// The picture editor's host and dialogs: what it hands over is recorded, the save
// dialog answers with a queued name and filter.
class PictureHostRecord : public picture::PictureHost {
public:
    QString programTitle() const override { return QStringLiteral("Velmora"); }
    ActiveChild activeChild() const override { return ActiveChild::Document; }
    void pasteIntoDocument(const QImage& picture) override { pasted.append(picture); }
    void embedIntoDocument(const QString& path, const QImage&) override { embedded.append(path); }
    void setBackground(const QImage& picture) override { background = picture; }
    void openBrowserWindow(const QString& address, const QString&) override { browsers.append(address); }
    void popupPlugs(const QPoint&) override {}
    void popupHelp(const QPoint&) override {}
    void editorClosed() override {}

    QList<QImage> pasted;
    QStringList embedded;
    QImage background;
    QStringList browsers;
};

class PictureDialogsQueue : public picture::PictureDialogs {
public:
    bool openFile(QWidget*, picture::FileDialogSettings& settings) override { return answer(settings); }
    bool saveFile(QWidget*, picture::FileDialogSettings& settings) override { return answer(settings); }
    bool chooseColour(QWidget*, QColor&) override { return false; }
    bool chooseFont(QWidget*, QFont&, QColor&) override { return false; }

    QList<QPair<QString, int>> answers;

private:
    bool answer(picture::FileDialogSettings& settings)
    {
        if (answers.isEmpty())
            return false;
        const auto a = answers.takeFirst();
        settings.fileName = a.first;
        settings.filterIndex = a.second;
        return true;
    }
};

// Lumbrae's file dialogs: each answers the next queued choice.
class EditorDialogsQueue : public platform::FileDialogs {
public:
    explicit EditorDialogsQueue(QList<platform::FileChoice>& answers) : answers_(answers) {}
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override { return next(); }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override { return next(); }

private:
    std::optional<platform::FileChoice> next()
    {
        if (answers_.isEmpty())
            return std::nullopt;
        return answers_.takeFirst();
    }
    QList<platform::FileChoice>& answers_;
};

// One cell's folders: the suite root, a page's folder, the user's own files, and the
// programs the windows start (recording stand-ins).
struct Cell {
    QString root;
    QString site;
    QString user;
    QString config;
    QString programs;

    [[nodiscard]] QString temp(const QString& name) const { return QDir(root).filePath(QStringLiteral("Temp/") + name); }
    [[nodiscard]] QString thesis() const { return QDir(user).filePath(QStringLiteral("thesis.txt")); }
};

enum class Way { Nothing, LinkToAFile, LinkToNothing, Folder, Pipe, FullDisk, HandOverFolderALink };

struct WayRow {
    Way way;
    const char* name;
    const char* reason; // a word of the reason the failure must give
};

const WayRow kWays[] = {
    {Way::LinkToAFile, "a link to the user's thesis", "link"},
    {Way::LinkToNothing, "a link to a file that is not there", "link"},
    {Way::Folder, "a folder", "not a regular file"},
    {Way::Pipe, "a pipe", "not a regular file"},
    {Way::FullDisk, "a full disk", "No space left on device"},
    {Way::HandOverFolderALink, "the hand-over folder a link", "link"},
};

// A window opened on a cell, ready to run the row's command.
class Opened {
public:
    virtual ~Opened() = default;
    // Runs the command that writes the row's file.
    virtual void run() = 0;
    // What followed the write, said in words; empty when nothing did.
    [[nodiscard]] virtual QString followed() = 0;
    // Waits (bounded) for what follows a write that succeeded, where it comes later.
    virtual void settle() {}
};

struct StepRow {
    const char* name;
    enum class Place { HandOverFolder, SuiteRoot, PageFolder } place;
    QString fileName;
    // Message boxes the command shows before it writes (an information, say).
    int notices;
    std::function<std::unique_ptr<Opened>(const Cell&)> open;
    // Why nothing waits on this write, for a row whose command goes on whatever the
    // write's outcome; empty for the others.
    const char* nothingWaits = "";
};

// ---- the picture editor

class PictureWindow : public Opened {
public:
    PictureWindow(const Cell& cell, std::function<void(picture::Form1&)> command,
                  std::function<QString(PictureWindow&)> followed)
        : command_(std::move(command)), followed_(std::move(followed))
    {
        ok = picture::EditorCanvas::writeBitmap(pattern(40, 30), platform::FileWriter::UsersName(cell.temp(QStringLiteral("default.bmp"))));
        form = std::make_unique<picture::Form1>(host, dialogs);
        form->setProgramFolder(cell.programs);
        form->show();
    }
    ~PictureWindow() override
    {
        form->hide();
        form.reset();
    }
    void run() override { command_(*form); }
    QString followed() override { return followed_(*this); }
    void settle() override
    {
        if (settle_)
            settle_();
    }

    bool ok = false;
    std::function<void()> settle_;
    PictureHostRecord host;
    PictureDialogsQueue dialogs;
    std::unique_ptr<picture::Form1> form;

private:
    std::function<void(picture::Form1&)> command_;
    std::function<QString(PictureWindow&)> followed_;
};

void trigger(QWidget& window, const char* name)
{
    QAction* action = window.findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
}

StepRow pictureTool(const char* name, const char* action)
{
    return {name, StepRow::Place::HandOverFolder, QStringLiteral("default.bmp"), 0, [action](const Cell& cell) -> std::unique_ptr<Opened> {
                return std::make_unique<PictureWindow>(
                    cell, [action](picture::Form1& f) { trigger(f, action); },
                    [](PictureWindow& w) {
                        auto* crop = w.form->findChild<QToolButton*>(QStringLiteral("Command4"));
                        return crop && !crop->isHidden() ? QStringLiteral("the tool was started") : QString();
                    });
            }};
}

StepRow pictureSend(const char* name, const char* action, const char* file)
{
    return {name, StepRow::Place::HandOverFolder, QString::fromLatin1(file), 0, [action](const Cell& cell) -> std::unique_ptr<Opened> {
                return std::make_unique<PictureWindow>(
                    cell, [action](picture::Form1& f) { trigger(f, action); },
                    [](PictureWindow& w) {
                        if (!w.host.embedded.isEmpty())
                            return QStringLiteral("a file was embedded: ") + w.host.embedded.join(u' ');
                        if (!w.host.background.isNull())
                            return QStringLiteral("a background was set");
                        return QString();
                    });
            }};
}

// ---- capture

class CaptureShot : public Opened {
public:
    explicit CaptureShot(const Cell& cell)
    {
        ok = pattern(6, 4).save(cell.temp(QStringLiteral("default.bmp")), "BMP");
        CaptureContext c;
        c.installFolder = cell.programs;
        c.suiteRoot = cell.root;
        c.settings = platform::SettingsStore(cell.config);
        c.clock = [] { return QDateTime(QDate(2026, 1, 2), QTime(12, 0)); };
        c.grabScreen = [] { return QImage(); };
        c.chooseOpenFile = [](QWidget*, const QStringList&, const QString&) {
            return std::optional<CaptureContext::FileChoice>();
        };
        c.chooseSaveFile = [this](QWidget*, const QStringList&, const QString&) {
            std::optional<CaptureContext::FileChoice> choice = nextSave;
            nextSave.reset();
            return choice;
        };
        c.printPicture = [](const QImage&) { return QString(); };
        frame = std::make_unique<MDIForm1>(c);
        frame->show();
        frame->pictureWindow();
    }
    void run() override { frame->pictureWindow()->mnuSendFilter_Click(); }
    QString followed() override
    {
        return frame->isVisible() ? QString() : QStringLiteral("capture closed");
    }

    bool ok = false;
    std::optional<CaptureContext::FileChoice> nextSave;
    std::unique_ptr<MDIForm1> frame;
};

// Capture's Send Image › PowerPoint or Excel: the shot handed to the office suite (a
// stand-in that logs its starts) in a flat document of Temp.
class CaptureToOffice : public CaptureShot {
public:
    CaptureToOffice(const Cell& cell, void (frmScreenCapture::*click)(), QString office)
        : CaptureShot(cell), click_(click), office_(std::move(office))
    {
    }
    void run() override
    {
        calls_ = int(fakes::fakeOfficeCalls(office_, 0, 0).size());
        (frame->pictureWindow()->*click_)();
    }
    void settle() override { (void)fakes::fakeOfficeCalls(office_, calls_ + 1); }
    QString followed() override
    {
        return fakes::fakeOfficeCalls(office_, 0, 0).size() > calls_ ? QStringLiteral("the office suite was started")
                                                                     : QString();
    }

private:
    void (frmScreenCapture::*click_)();
    QString office_;
    int calls_ = 0;
};

// Capture's Send Image › My Viewer and Paint: the shot handed to a program (a
// recording stand-in) that opens it.
class CaptureToProgram : public CaptureShot {
public:
    CaptureToProgram(const Cell& cell, void (frmScreenCapture::*click)(), QString record)
        : CaptureShot(cell), click_(click), record_(std::move(record))
    {
    }
    void run() override
    {
        starts_ = int(testenv::recordedStarts(record_).size());
        (frame->pictureWindow()->*click_)();
    }
    void settle() override { (void)testenv::waitForStarts(record_, starts_ + 1); }
    QString followed() override
    {
        return testenv::recordedStarts(record_).size() > starts_ ? QStringLiteral("a program was started on it")
                                                                 : QString();
    }

private:
    void (frmScreenCapture::*click_)();
    QString record_;
    int starts_ = 0;
};

// ---- Lumbrae

const QByteArray kPlainPage = "<html>\r\n<head><title>T</title></head>\r\n<body><p>Hi</p></body>\r\n</html>\r\n";
const QByteArray kMediaPage = "<html><body><embed src=tune.mid></body></html>";

class PageEditor : public Opened {
public:
    PageEditor(const Cell& cell, std::function<void(PageEditor&)> command, std::function<QString(PageEditor&)> followed)
        : cell_(cell), command_(std::move(command)), followed_(std::move(followed))
    {
        MainForm::Options options;
        options.settings = platform::SettingsStore(cell.config);
        options.dialogs = std::make_unique<EditorDialogsQueue>(answers);
        options.suiteRoot = cell.root;
        options.workingDirectory = cell.site;
        options.clock = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4)); };
        control = new FakeEditControl;
        form = std::make_unique<MainForm>(control, std::move(options));
        form->Form_Load(QString());
        control->drain();
    }
    void run() override { command_(*this); }
    QString followed() override { return followed_(*this); }

    QString page(const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir(cell_.site).filePath(name);
        EXPECT_TRUE(put(path, bytes));
        return path;
    }
    void load(QString path)
    {
        form->DHTMLLoad2(path);
        control->drain();
    }

    QList<platform::FileChoice> answers;
    FakeEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    bool saved = false;

private:
    Cell cell_;
    std::function<void(PageEditor&)> command_;
    std::function<QString(PageEditor&)> followed_;
};

std::vector<StepRow> stepRows(const QString& office, const QString& record)
{
    const auto toProgram = [record](void (frmScreenCapture::*click)()) {
        return [record, click](const Cell& cell) -> std::unique_ptr<Opened> {
            return std::make_unique<CaptureToProgram>(cell, click, record);
        };
    };
    return {
        {"capture › Send Image › My Viewer", StepRow::Place::HandOverFolder, QStringLiteral("default.bmp"), 0,
         toProgram(&frmScreenCapture::mnuSendView_Click)},
        {"capture › Send Image › Paint", StepRow::Place::SuiteRoot, QStringLiteral("Temp.bmp"), 0,
         toProgram(&frmScreenCapture::mnuSendPaint_Click)},
        {"capture › Send Image › Filters", StepRow::Place::HandOverFolder, QStringLiteral("default.bmp"), 0,
         [](const Cell& cell) -> std::unique_ptr<Opened> { return std::make_unique<CaptureShot>(cell); }},
        {"capture › Send Image › PowerPoint", StepRow::Place::HandOverFolder, QStringLiteral("capture.fodp"), 0,
         [office](const Cell& cell) -> std::unique_ptr<Opened> {
             return std::make_unique<CaptureToOffice>(cell, &frmScreenCapture::mnuSendToPP_Click, office);
         }},
        {"capture › Send Image › Excel", StepRow::Place::HandOverFolder, QStringLiteral("capture.fods"), 0,
         [office](const Cell& cell) -> std::unique_ptr<Opened> {
             return std::make_unique<CaptureToOffice>(cell, &frmScreenCapture::mnuSendExcel_Click, office);
         }},
        pictureTool("the picture editor's Tools › Filters", "mnuToolsFilters"),
        pictureTool("the picture editor's Tools › 3D Text", "mnuTools3D"),
        pictureSend("the picture editor's Send › Background", "mnuSend_BKG", "Background.bmp"),
        {"the picture editor's Send › Paint", StepRow::Place::SuiteRoot, QStringLiteral("Temp.bmp"), 0,
         [record](const Cell& cell) -> std::unique_ptr<Opened> {
             auto starts = std::make_shared<int>(0);
             auto w = std::make_unique<PictureWindow>(
                 cell,
                 [record, starts](picture::Form1& f) {
                     *starts = int(testenv::recordedStarts(record).size());
                     trigger(f, "mnuSendPaint");
                 },
                 [record, starts](PictureWindow&) {
                     return testenv::recordedStarts(record).size() > *starts ? QStringLiteral("a program was started on it")
                                                                             : QString();
                 });
             w->settle_ = [record, starts] { (void)testenv::waitForStarts(record, *starts + 1); };
             return w;
         }},
        {"Lumbrae's swap page of a page with media", StepRow::Place::PageFolder, QStringLiteral("index~.html"), 1,
         [](const Cell& cell) -> std::unique_ptr<Opened> {
             return std::make_unique<PageEditor>(
                 cell,
                 [cell](PageEditor& e) {
                     // The page is put there before the plant; loading it writes the swap page.
                     e.load(QDir(cell.site).filePath(QStringLiteral("index.html")));
                 },
                 [cell](PageEditor& e) {
                     return e.control->path == QDir(cell.site).filePath(QStringLiteral("index~.html"))
                                ? QStringLiteral("the swap page was opened")
                                : QString();
                 });
         }},
        {"Lumbrae's preview copy (SaveTempCopy)", StepRow::Place::PageFolder, QStringLiteral("~plain.html"), 0,
         [](const Cell& cell) -> std::unique_ptr<Opened> {
             auto editor = std::make_unique<PageEditor>(
                 cell,
                 [](PageEditor& e) {
                     e.control->html = QStringLiteral("<p>edited</p>");
                     e.control->dirty = true;
                     e.saved = e.form->SaveTempCopy();
                 },
                 [](PageEditor& e) { return e.saved ? QStringLiteral("the copy was called saved") : QString(); });
             editor->load(editor->page(QStringLiteral("plain.html"), kPlainPage));
             return editor;
         }},
        {"Lumbrae's Insert › Sound, the sound copied beside the page", StepRow::Place::PageFolder, QStringLiteral("tune.mid"), 0,
         [](const Cell& cell) -> std::unique_ptr<Opened> {
             auto editor = std::make_unique<PageEditor>(
                 cell,
                 [cell](PageEditor& e) {
                     e.answers.append({QDir(cell.user).filePath(QStringLiteral("tune.mid")), 1});
                     e.form->mnuInsSounds_Click(2);
                 },
                 [](PageEditor&) { return QString(); });
             EXPECT_TRUE(put(QDir(cell.user).filePath(QStringLiteral("tune.mid")), "MThd a tune of the user's"));
             editor->load(editor->page(QStringLiteral("plain.html"), kPlainPage));
             return editor;
         },
         "the element is inserted whether or not the copy was made, the failure said after it"},
    };
}

QString targetOf(const StepRow& row, const Cell& c)
{
    switch (row.place) {
    case StepRow::Place::HandOverFolder: return c.temp(row.fileName);
    case StepRow::Place::SuiteRoot: return QDir(c.root).filePath(row.fileName);
    case StepRow::Place::PageFolder: break;
    }
    return QDir(c.site).filePath(row.fileName);
}

class WindowWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        record = dir.filePath(QStringLiteral("record.txt"));
        qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    }
    void TearDown() override { qunsetenv("VELMORA_RECORD_FILE"); }

    // Folders of its own for one cell, under `base` (a small disk's, say).
    Cell cell(const QString& base)
    {
        const QDir d(base);
        Cell c{d.filePath(QStringLiteral("root")), d.filePath(QStringLiteral("site")), d.filePath(QStringLiteral("user")),
               d.filePath(QStringLiteral("config")), d.filePath(QStringLiteral("programs"))};
        for (const QString& path : {c.root + QStringLiteral("/Temp"), c.site, c.user, c.config, c.programs})
            EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_TRUE(put(c.thesis(), "my thesis\n"));
        EXPECT_TRUE(put(QDir(c.site).filePath(QStringLiteral("index.html")), kMediaPage));
        for (const char* program : {"Siftane", "Glyphora"})
            EXPECT_TRUE(testenv::installRecorder(c.programs, QString::fromLatin1(program)));
        qputenv("VELMORA_HOME", c.root.toUtf8());
        qputenv("XDG_CONFIG_HOME", c.config.toUtf8());
        return c;
    }
    QString cellFolder()
    {
        const QString path = dir.filePath(QStringLiteral("cell%1").arg(++cells));
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    QTemporaryDir dir;
    QString record;
    int cells = 0;
};

// Every folder of a cell the user or the suite keeps files in, by name.
Contents everything(const Cell& c)
{
    Contents all;
    for (const auto& [label, folder] :
         {std::pair<const char*, QString>{"root/", c.root}, {"site/", c.site}, {"user/", c.user}}) {
        for (const auto& [name, bytes] : contentsOf(folder)) {
            // The windows' undo steps and restore points are their own working files,
            // made as they open a picture or a page, and the mark of a suite root
            // seeded with the shipped files is the suite's: neither is the row's.
            if (QString::fromStdString(name).startsWith(QStringLiteral("Temp/Undo")) || name == ".seeded")
                continue;
            all[label + name] = bytes;
        }
    }
    return all;
}

TEST_F(WindowWriters, EveryStepOfAWindowEveryWayWritesNothingThroughAndStopsWhatFollows)
{
    // The office suite is a stand-in found first on the path.
    const QString office = dir.filePath(QStringLiteral("office"));
    ASSERT_TRUE(QDir().mkpath(office));
    ASSERT_FALSE(fakes::installFakeOffice(office).isEmpty());
    // So are the desktop's opener and the paint program.
    for (const char* program : {"xdg-open", "kolourpaint"})
        ASSERT_TRUE(testenv::installRecorder(office, QString::fromLatin1(program)));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", office.toUtf8() + ":/usr/bin:/bin");
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    int started = 0; // programs the cells with nothing planted started
    int offices = 0; // and office documents they handed over
    for (const StepRow& row : stepRows(office, record)) {
        SCOPED_TRACE(row.name);

        // Nothing under the name: written, and what follows the write follows it.
        {
            const Cell c = cell(cellFolder());
            const std::unique_ptr<Opened> window = row.open(c);
            testenv::MessageRecorder boxes;
            window->run();
            EXPECT_EQ(boxes.shown.size(), row.notices) << boxes.shown.value(row.notices).text.toStdString();
            const QString target = targetOf(row, c);
            EXPECT_TRUE(QFileInfo(target).isFile());
            EXPECT_GT(QFileInfo(target).size(), 0);
            window->settle();
            if (*row.nothingWaits == '\0')
                EXPECT_FALSE(window->followed().isEmpty()) << "a write that succeeded is followed by its next step";
            if (window->followed().contains(QStringLiteral("office")))
                ++offices;
            else if (window->followed().contains(QStringLiteral("started")) || window->followed().contains(QStringLiteral("closed")))
                ++started;
        }

        for (const WayRow& way : kWays) {
            if (way.way == Way::HandOverFolderALink && row.place != StepRow::Place::HandOverFolder)
                continue; // the page's own folder is the user's choice; the suite root is no hand-over folder
            SCOPED_TRACE(way.name);
            const QString base = cellFolder();
            std::unique_ptr<testenv::SmallDisk> disk;
            if (way.way == Way::FullDisk) {
                disk = std::make_unique<testenv::SmallDisk>(base, 512);
                if (!disk->mounted()) {
                    ADD_FAILURE() << "no small disk could be mounted for the full-disk cell";
                    continue;
                }
            }
            const Cell c = cell(disk ? disk->filePath(QStringLiteral("cell")) : base);
            const std::unique_ptr<Opened> window = row.open(c);
            const QString target = targetOf(row, c);
            QFile::remove(target);

            std::unique_ptr<testenv::UnwrittenPipe> pipe;
            switch (way.way) {
            case Way::Nothing: break;
            case Way::LinkToAFile: ASSERT_TRUE(QFile::link(c.thesis(), target)); break;
            case Way::LinkToNothing:
                ASSERT_TRUE(QFile::link(QDir(c.user).filePath(QStringLiteral("gone.txt")), target));
                break;
            case Way::Folder: ASSERT_TRUE(QDir().mkpath(target)); break;
            case Way::Pipe:
                pipe = std::make_unique<testenv::UnwrittenPipe>(target);
                ASSERT_TRUE(pipe->made());
                break;
            case Way::FullDisk: disk->fill(); break;
            case Way::HandOverFolderALink: {
                const QString temp = QDir(c.root).filePath(QStringLiteral("Temp"));
                ASSERT_TRUE(QDir(temp).removeRecursively());
                ASSERT_TRUE(QDir(c.root).mkdir(QStringLiteral("elsewhere")));
                ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere"), temp));
                break;
            }
            }
            const Contents before = everything(c);
            testenv::MessageRecorder boxes;
            if (pipe)
                EXPECT_TRUE(pipe->endsWithoutHelp([&] { window->run(); })) << "the pipe was opened and waited on";
            else
                window->run();

            // A page loaded onto a full disk also cannot keep its restore point, and says
            // so in a box of its own before the row's failure.
            QList<platform::MessageRequest> shown = boxes.shown;
            if (way.way == Way::FullDisk)
                shown.removeIf([](const platform::MessageRequest& r) { return r.title.endsWith(QStringLiteral(": AddRestorePoint")); });
            ASSERT_EQ(shown.size(), row.notices + 1) << "the failure is said, once";
            const QString said = shown.last().text;
            EXPECT_TRUE(said.contains(target)) << said.toStdString();
            EXPECT_TRUE(said.contains(QString::fromLatin1(way.reason))) << said.toStdString();
            EXPECT_EQ(window->followed(), QString()) << "nothing follows a write that failed";
            EXPECT_EQ(everything(c), before);
            if (way.way == Way::FullDisk)
                EXPECT_FALSE(QFileInfo::exists(target)) << "no part of the file is left";
        }
    }
    // The programs started by the cells that wrote, and no more.
    EXPECT_EQ(testenv::waitForStarts(record, started).size(), started);
    EXPECT_EQ(testenv::recordedStarts(record).size(), started);
    EXPECT_EQ(fakes::fakeOfficeCalls(office, offices).size(), offices);
}

// A name the window changed after the dialog asked about the one it showed (the chosen
// type's extension given to it): asked about again; "No" leaves every file of the
// folder as it was, "Yes" replaces that one file and nothing else.
TEST_F(WindowWriters, ANameChangedAfterTheDialogIsAskedAboutAgain)
{
    struct Row {
        const char* name;
        const char* typed;
        int filter;
        const char* written;
        // Answers for "Yes" after the question (a colour warning's OK, say).
        QList<platform::MsgAnswer> yes;
        std::function<std::unique_ptr<Opened>(const Cell&, const QString& typed, int filter)> open;
    };
    const auto pictureSaveAs = [](const Cell& cell, const QString& typed, int filter) -> std::unique_ptr<Opened> {
        auto w = std::make_unique<PictureWindow>(
            cell, [](picture::Form1& f) { f.mnuFileSaveAs_Click(); },
            [](PictureWindow& w) { return QStringLiteral("titled ") + w.form->windowTitle(); });
        w->dialogs.answers.append({typed, filter});
        return w;
    };
    const auto pictureWebPage = [](const Cell& cell, const QString& typed, int filter) -> std::unique_ptr<Opened> {
        auto w = std::make_unique<PictureWindow>(
            cell, [](picture::Form1& f) { trigger(f, "mnuSend_HTM"); },
            [](PictureWindow& w) {
                return w.host.browsers.isEmpty() ? QString() : QStringLiteral("opened ") + w.host.browsers.join(u' ');
            });
        w->dialogs.answers.append({typed, filter});
        return w;
    };
    const auto captureSave = [](const Cell& cell, const QString& typed, int filter) -> std::unique_ptr<Opened> {
        class Saving : public CaptureShot {
        public:
            using CaptureShot::CaptureShot;
            void run() override { frame->pictureWindow()->mnuSave_Click(); }
            QString followed() override { return QString(); }
        };
        auto w = std::make_unique<Saving>(cell);
        w->nextSave = CaptureContext::FileChoice{typed, filter};
        return w;
    };
    const Row rows[] = {
        {"the picture editor's Save As, JPEG", "pic", 1, "pic.jpg", {platform::MsgAnswer::Yes}, pictureSaveAs},
        {"the picture editor's Save As, GIF", "holiday.png", 2, "holiday.gif", {platform::MsgAnswer::Yes}, pictureSaveAs},
        {"the picture editor's Save As, BMP", "scan", 3, "scan.bmp", {platform::MsgAnswer::Yes}, pictureSaveAs},
        {"the picture editor's Send › Web Page", "pic", 1, "pic.html", {platform::MsgAnswer::Yes}, pictureWebPage},
        {"capture's Save, GIF", "shot.png", 2, "shot.gif", {platform::MsgAnswer::Yes, platform::MsgAnswer::Ok},
         captureSave},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Cell c = cell(cellFolder());
        const QString typed = QDir(c.user).filePath(QString::fromLatin1(row.typed));
        const QString written = QDir(c.user).filePath(QString::fromLatin1(row.written));
        const QByteArray photo = QByteArray("a photo of the user's: ") + row.written;
        ASSERT_TRUE(put(written, photo));
        std::unique_ptr<Opened> window = row.open(c, typed, row.filter);
        const Contents before = everything(c);
        const QString followedBefore = window->followed();
        {
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            window->run();
            ASSERT_EQ(no.shown.size(), 1);
            EXPECT_EQ(no.shown[0].text, written + " already exists.\nDo you want to replace it?");
            EXPECT_EQ(no.shown[0].buttons, platform::MsgButtons::YesNo);
        }
        Contents after = everything(c);
        EXPECT_EQ(after, before);
        EXPECT_EQ(window->followed(), followedBefore) << "nothing follows the answer No";

        window = row.open(c, typed, row.filter);
        {
            testenv::MessageRecorder yes(row.yes);
            window->run();
            EXPECT_EQ(yes.shown.size(), row.yes.size());
        }
        after = everything(c);
        const std::string key = "user/" + std::string(row.written);
        ASSERT_EQ(after.count(key), 1u);
        EXPECT_NE(after[key], photo.toStdString()) << "Yes replaces the file";
        after[key] = photo.toStdString();
        EXPECT_EQ(after, before) << "no other file is written";
    }
}

// Orbisk's notes and the page it sends, each written by a step of its browser window
// on the page it shows: a failure is said in the status line with the name and its
// reason, and no note window opens, no program starts, no mail is composed.
class OrbiskWriters : public WindowWriters {
protected:
    static void SetUpTestSuite()
    {
        if (!profile)
            profile = new QWebEngineProfile(qApp); // off the record
    }
    void SetUp() override
    {
        WindowWriters::SetUp();
        ASSERT_TRUE(server.listening());
        server.page(QStringLiteral("/n.html"), "<html><head><title>N</title></head><body>note me</body></html>");
    }
    void TearDown() override
    {
        // Nothing asks to be saved when the frame goes.
        if (frame)
            for (shell::ChildWindow* child : frame->children())
                if (auto* doc = dynamic_cast<frmDocument*>(child))
                    doc->rtfText()->setTag(QStringLiteral("Documnt not changed"));
        frame.reset();
        documents.reset();
        factory.reset();
        WindowWriters::TearDown();
    }

    // A frame on the cell's folders with the page shown in a browser window of its own.
    frmBrowser* open(const Cell& c)
    {
        frame.reset();
        documents.reset();
        factory = std::make_unique<shell::BrowserFactory>(profile);
        if (withDocuments)
            documents = std::make_unique<shell::DocumentFactory>(*factory);
        frame = std::make_unique<frmMain>(platform::SettingsStore(c.config), platform::Launcher(c.programs),
                                          withDocuments ? static_cast<shell::ChildFactory*>(documents.get())
                                                        : factory.get());
        frame->show();
        Module1::OpenBrowserWindow(*frame, server.url(QStringLiteral("/n.html")), 2);
        auto* browser = dynamic_cast<frmBrowser*>(frame->activeChild());
        const QUrl url(server.url(QStringLiteral("/n.html")));
        if (!browser || !waitFor([&] { return platform::LocalFrames::shownUrl(*browser->page()) == url && !browser->Busy(); }))
            return nullptr;
        return browser;
    }

    static inline QWebEngineProfile* profile = nullptr;
    LoopbackServer server;
    std::unique_ptr<shell::BrowserFactory> factory;
    // Orbisk's own document windows, where a row opens one; else the frame makes none.
    bool withDocuments = false;
    std::unique_ptr<shell::DocumentFactory> documents;
    std::unique_ptr<frmMain> frame;
};

// The browser window's hand-over and report files in Temp are names of the suite's
// own: a link planted at one, to the user's thesis, is never written through. The
// failure is said with the name, and no window or program is opened on it.
TEST_F(OrbiskWriters, AHandOverOrReportFileNeverWritesThroughALinkAtItsName)
{
    const struct {
        const char* name;
        const char* file;
        std::function<void(frmBrowser&)> command;
    } rows[] = {
        {"View › E-mail addresses", "Links.htm", [](frmBrowser& b) { b.mnuEditPic_Click(); }},
        {"Page Links", "Page_Links.txt", [](frmBrowser& b) { b.PageLinks_Click(); }},
        {"the page's code to Scrivane", "Temp.htm", [](frmBrowser& b) { b.mnuFoleCode_Click(); }},
        {"the page's text to a note", "default.bak", [](frmBrowser& b) { b.mnuFoleNote_Click(); }},
        {"Send › MS Word", "SEND.URL", [](frmBrowser& b) { b.mnuFileWord_Click(); }},
        {"View › Page Source", "Source.htm", [](frmBrowser& b) { b.mnuSrce_Click(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Cell c = cell(cellFolder());
        frmBrowser* browser = open(c);
        ASSERT_NE(browser, nullptr);
        const QString own = c.temp(QString::fromLatin1(row.file));
        QFile::remove(own);
        ASSERT_TRUE(QFile::link(c.thesis(), own));
        const qsizetype windows = frame->children().size();
        frame->setStatusText(QString());
        row.command(*browser);
        const auto thesisNow = [&] { return contentsOf(c.user)["thesis.txt"]; };
        EXPECT_TRUE(waitFor([&] { return frame->statusText().contains(own) || thesisNow() != "my thesis\n"; }))
            << frame->statusText().toStdString();
        EXPECT_EQ(thesisNow(), "my thesis\n");
        EXPECT_EQ(QFile::symLinkTarget(own), c.thesis());
        EXPECT_TRUE(frame->statusText().contains(own)) << frame->statusText().toStdString();
        EXPECT_EQ(frame->children().size(), windows);
    }
}

// A document window that View › Page Source or Page Links opened on its file in Temp
// keeps that name as the suite's own: a link planted there after the window opened
// is never written through by a later Save, which says why it wrote nothing.
TEST_F(OrbiskWriters, ADocumentWindowOnAHandOverFileNeverSavesThroughALinkPlantedSince)
{
    withDocuments = true;
    const struct {
        const char* name;
        const char* file;
        std::function<void(frmBrowser&)> command;
    } rows[] = {
        {"View › Page Source", "Source.htm", [](frmBrowser& b) { b.mnuSrce_Click(); }},
        {"Page Links", "Page_Links.txt", [](frmBrowser& b) { b.PageLinks_Click(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Cell c = cell(cellFolder());
        frmBrowser* browser = open(c);
        ASSERT_NE(browser, nullptr);
        const QString own = c.temp(QString::fromLatin1(row.file));
        row.command(*browser);
        frmDocument* document = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (shell::ChildWindow* child : frame->children())
                if (auto* d = dynamic_cast<frmDocument*>(child); d && d->windowTitle() == own)
                    document = d;
            return document != nullptr;
        })) << frame->statusText().toStdString();
        const QByteArray written = bytesOf(own);
        EXPECT_FALSE(QFileInfo(own).isSymLink());

        // Another program puts a link to the user's thesis in the file's place; the user
        // edits the window's text and saves it, agreeing to write over the change.
        ASSERT_TRUE(QFile::remove(own));
        ASSERT_TRUE(QFile::link(c.thesis(), own));
        document->rtfText()->setText(QStringLiteral("edited in the window"));
        frame->setStatusText(QString());
        bool saved = true;
        {
            testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
            saved = document->mnuFileSave_Click();
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(contentsOf(c.user)["thesis.txt"], "my thesis\n");
        EXPECT_EQ(QFile::symLinkTarget(own), c.thesis());
        EXPECT_TRUE(frame->statusText().contains(own) && frame->statusText().contains(QStringLiteral("link")))
            << frame->statusText().toStdString();

        // The link gone, the window's next Save writes its file again.
        ASSERT_TRUE(QFile::remove(own));
        {
            testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
            EXPECT_TRUE(document->mnuFileSave_Click()) << frame->statusText().toStdString();
        }
        EXPECT_FALSE(QFileInfo(own).isSymLink());
        EXPECT_NE(bytesOf(own), written);
        EXPECT_TRUE(bytesOf(own).contains("edited in the window"));
    }
}

// Page Source of a page nobody edited asked on close whether to save its changes. A
// document window opened on its file in Temp holds what the file holds: closed unedited,
// it asks nothing (Page Links as well); an edit still asks.
TEST_F(OrbiskWriters, AnUneditedPageSourceWindowClosesWithoutAQuestion)
{
    withDocuments = true;
    const struct {
        const char* name;
        const char* file;
        std::function<void(frmBrowser&)> command;
        bool edited;
    } rows[] = {
        {"View › Page Source", "Source.htm", [](frmBrowser& b) { b.mnuSrce_Click(); }, false},
        {"Page Links", "Page_Links.txt", [](frmBrowser& b) { b.PageLinks_Click(); }, false},
        {"View › Page Source, then typed into", "Source.htm", [](frmBrowser& b) { b.mnuSrce_Click(); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Cell c = cell(cellFolder());
        frmBrowser* browser = open(c);
        ASSERT_NE(browser, nullptr);
        const QString own = c.temp(QString::fromLatin1(row.file));
        row.command(*browser);
        frmDocument* document = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (shell::ChildWindow* child : frame->children())
                if (auto* d = dynamic_cast<frmDocument*>(child); d && d->windowTitle() == own)
                    document = d;
            return document != nullptr;
        })) << frame->statusText().toStdString();
        QMdiSubWindow* window = frame->subWindow(document);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
        if (row.edited) {
            document->rtfText()->setFocus();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        }
        testenv::MessageRecorder cancel(platform::MsgAnswer::Cancel);
        QPointer<QMdiSubWindow> closing(window);
        window->close();
        QStringList asked;
        for (const platform::MessageRequest& shown : cancel.shown)
            asked << shown.text;
        if (row.edited) {
            EXPECT_EQ(asked.size(), 1);
            EXPECT_TRUE(closing && closing->isVisible()) << "Cancel keeps the edited window";
            document->rtfText()->setTag(QStringLiteral("Documnt not changed"));
        } else {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
            EXPECT_TRUE(waitFor([&] { return closing.isNull() || !closing->isVisible(); }));
        }
    }
}

TEST_F(OrbiskWriters, ANoteOrPageThatWasNotWrittenIsSaidAndNothingFollows)
{
    struct Row {
        const char* name;
        bool inLinks; // else Temp/Send.html
        std::function<void(frmBrowser&)> command;
        bool keepsPage = true; // else a new note's empty form
    };
    const Row rows[] = {
        {"Add Today Notes", true, [](frmBrowser& b) { b.AddSiteToIEList_Click(3); }},
        {"New web notes", true, [](frmBrowser& b) { b.mnuFileCreate_Click(); }, false},
        {"Tools › Lumbrae, Yes to a today note", true,
         [](frmBrowser& b) {
             testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
             b.mnuToolsLumbrae_Click();
             EXPECT_EQ(yes.shown.size(), 1);
         }},
        {"Send Page", false, [](frmBrowser& b) { b.mnuFileOut_Click(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);

        // Nothing in the way: the note or page is written and a note window opens on it.
        {
            const Cell c = cell(cellFolder());
            ASSERT_TRUE(QDir().mkpath(QDir(c.root).filePath(QStringLiteral("Links"))));
            frmBrowser* browser = open(c);
            ASSERT_NE(browser, nullptr);
            const qsizetype windows = frame->children().size();
            frame->setStatusText(QString());
            row.command(*browser);
            ASSERT_TRUE(waitFor([&] { return frame->children().size() > windows; })) << frame->statusText().toStdString();
            EXPECT_FALSE(frame->statusText().contains(QStringLiteral("Cannot write"))) << frame->statusText().toStdString();
            const QString folder = row.inLinks ? QDir(c.root).filePath(QStringLiteral("Links")) : c.temp(QString());
            const Contents written = contentsOf(folder);
            const auto note = std::find_if(written.begin(), written.end(), [&](const auto& entry) {
                return row.inLinks ? entry.first.find(".htm") != std::string::npos : entry.first == "Send.html";
            });
            ASSERT_NE(note, written.end());
            EXPECT_EQ(note->second.find("note me") != std::string::npos, row.keepsPage) << note->second;
            EXPECT_NE(note->second.find("</BODY></HTML>"), std::string::npos) << note->second;
        }

        for (const WayRow& way : kWays) {
            if (row.inLinks && (way.way == Way::LinkToAFile || way.way == Way::LinkToNothing))
                continue; // a note takes a free name: nothing stands under it
            if (row.inLinks && way.way == Way::HandOverFolderALink)
                continue; // Links is the user's notes folder, which may live elsewhere by a link of theirs
            SCOPED_TRACE(way.name);
            const QString base = cellFolder();
            std::unique_ptr<testenv::SmallDisk> disk;
            if (way.way == Way::FullDisk) {
                disk = std::make_unique<testenv::SmallDisk>(base, 1024);
                if (!disk->mounted()) {
                    ADD_FAILURE() << "no small disk could be mounted for the full-disk cell";
                    continue;
                }
            }
            const Cell c = cell(disk ? disk->filePath(QStringLiteral("cell")) : base);
            const QString links = QDir(c.root).filePath(QStringLiteral("Links"));
            ASSERT_TRUE(QDir().mkpath(links));
            frmBrowser* browser = open(c);
            ASSERT_NE(browser, nullptr);
            // Where the failure must point: Links itself for a note, the page's name for Send Page.
            const QString target = row.inLinks ? links : c.temp(QStringLiteral("Send.html"));
            const QString handOverFolder = row.inLinks ? links : QDir(c.root).filePath(QStringLiteral("Temp"));
            if (row.inLinks && (way.way == Way::Folder || way.way == Way::Pipe))
                ASSERT_TRUE(QDir(links).removeRecursively());
            std::unique_ptr<testenv::UnwrittenPipe> pipe;
            switch (way.way) {
            case Way::Nothing: break;
            case Way::LinkToAFile: ASSERT_TRUE(QFile::link(c.thesis(), target)); break;
            case Way::LinkToNothing:
                ASSERT_TRUE(QFile::link(QDir(c.user).filePath(QStringLiteral("gone.txt")), target));
                break;
            case Way::Folder:
                // Links taken by a file, or a folder under the page's name.
                ASSERT_TRUE(row.inLinks ? put(links, "") : QDir().mkpath(target));
                break;
            case Way::Pipe:
                pipe = std::make_unique<testenv::UnwrittenPipe>(target);
                ASSERT_TRUE(pipe->made());
                break;
            case Way::FullDisk: disk->fill(); break;
            case Way::HandOverFolderALink:
                ASSERT_TRUE(QDir(handOverFolder).removeRecursively());
                ASSERT_TRUE(QDir(c.root).mkdir(QStringLiteral("elsewhere")));
                ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere"), handOverFolder));
                break;
            }
            const Contents before = everything(c);
            const qsizetype windows = frame->children().size();
            frame->setStatusText(QString());
            const auto said = [&] { return frame->statusText().contains(QStringLiteral("Cannot write")); };
            const auto run = [&] {
                row.command(*browser);
                EXPECT_TRUE(waitFor(said)) << frame->statusText().toStdString();
            };
            if (pipe)
                EXPECT_TRUE(pipe->endsWithoutHelp(run)) << "the pipe was opened and waited on";
            else
                run();
            const QString status = frame->statusText();
            EXPECT_TRUE(status.contains(target) || status.contains(handOverFolder)) << status.toStdString();
            if (way.way != Way::Folder && way.way != Way::Pipe)
                EXPECT_TRUE(status.contains(QString::fromLatin1(way.reason))) << status.toStdString();
            EXPECT_FALSE(status.contains(QStringLiteral("Quarn Edit Page"))) << "no program started: " << status.toStdString();
            EXPECT_EQ(frame->children().size(), windows) << "no note window opens on a file that was not written";
            EXPECT_EQ(everything(c), before);
        }
    }
}

// A note takes a name nothing stands under: a link there, to a file of the user's or to
// none, is passed over for the next free name, as a file there is; the note is
// written, its window opens, and the links and the file they name stay as they were.
TEST_F(OrbiskWriters, ANoteIsWrittenUnderANameNothingStandsUnder)
{
    struct Row {
        const char* name;
        std::function<QString(const QDateTime&, const QString& caption)> noteName;
        std::function<void(frmBrowser&)> command;
    };
    const Row rows[] = {
        {"Add Today Notes",
         [](const QDateTime& when, const QString& caption) { return shell::PageReports::keptNoteName(when, caption); },
         [](frmBrowser& b) { b.AddSiteToIEList_Click(3); }},
        {"New web notes", [](const QDateTime& when, const QString&) { return shell::PageReports::newNoteName(when); },
         [](frmBrowser& b) { b.mnuFileCreate_Click(); }},
    };
    for (const Row& row : rows) {
        for (const bool toAFile : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (toAFile ? ", a link to the user's thesis" : ", a link to no file"));
            const Cell c = cell(cellFolder());
            const QString links = QDir(c.root).filePath(QStringLiteral("Links"));
            ASSERT_TRUE(QDir().mkpath(links));
            frmBrowser* browser = open(c);
            ASSERT_NE(browser, nullptr);
            // The name the note takes is of the minute: links under this minute's names
            // and the next few, should the minute turn meanwhile.
            const QDateTime now = QDateTime::currentDateTime();
            for (int minute = 0; minute < 3; ++minute) {
                const QString name = row.noteName(now.addSecs(60 * minute), browser->windowTitle());
                ASSERT_TRUE(QFile::link(toAFile ? c.thesis() : QDir(c.user).filePath(QStringLiteral("gone.txt")),
                                        QDir(links).filePath(name)));
            }
            const Contents before = contentsOf(links);
            const qsizetype windows = frame->children().size();
            frame->setStatusText(QString());
            row.command(*browser);
            ASSERT_TRUE(waitFor([&] { return frame->children().size() > windows; })) << frame->statusText().toStdString();
            EXPECT_FALSE(frame->statusText().contains(QStringLiteral("Cannot write"))) << frame->statusText().toStdString();
            EXPECT_EQ(bytesOf(c.thesis()), "my thesis\n");
            Contents after = contentsOf(links);
            ASSERT_EQ(after.size(), before.size() + 1) << "one new note";
            for (const auto& [name, target] : before)
                EXPECT_EQ(after[name], target);
        }
    }
}

// A web page saved by the engine (Save Page and Images Scan in the Downloader,
// Lumbrae's browser): the page is whole under the name, or the earlier file is as it
// was and the failure is said; a link to the user's file is followed, and stays a link.
TEST_F(OrbiskWriters, AWebPageSavedIsWholeOrTheEarlierFileStays)
{
    QByteArray html = "<html><head><title>Big</title></head><body>";
    for (int i = 0; i < 2000; ++i)
        html += "<p>paragraph " + QByteArray::number(i) + " of the saved page</p>\n";
    html += "<p>the end</p></body></html>";
    server.page(QStringLiteral("/big.html"), html);
    QWebEnginePage page(profile);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl(server.url(QStringLiteral("/big.html"))));
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    ASSERT_TRUE(loaded.first().first().toBool());

    // Saves the page under `target`: whether the engine's save ended.
    const auto save = [&](const QString& target) {
        bool ended = false;
        const QMetaObject::Connection watch =
            QObject::connect(profile, &QWebEngineProfile::downloadRequested, &page, [&ended, &page](QWebEngineDownloadRequest* r) {
                if (!r->isSavePageDownload())
                    return;
                QObject::connect(r, &QWebEngineDownloadRequest::isFinishedChanged, &page,
                                 [&ended, r] { ended = ended || r->isFinished(); });
                ended = ended || r->isFinished();
            });
        const bool started = platform::WebPageCommands::savePageInto(page, nullptr, target);
        const bool done = started && waitFor([&] { return ended; });
        QObject::disconnect(watch);
        return done;
    };
    const auto whole = [&](const std::string& saved) {
        return saved.find("paragraph 1999 of the saved page") != std::string::npos
               && saved.find("the end") != std::string::npos;
    };

    {
        SCOPED_TRACE("a new name");
        const QDir d(cellFolder());
        testenv::MessageRecorder boxes;
        ASSERT_TRUE(save(d.filePath("page.html")));
        const Contents after = contentsOf(d.path());
        EXPECT_TRUE(whole(after.count("page.html") ? after.at("page.html") : std::string()));
        for (const auto& [name, bytes] : after)
            EXPECT_EQ(name.rfind("page", 0), 0u) << "left beside the page: " << name;
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
    {
        SCOPED_TRACE("a link to the user's file");
        const QDir d(cellFolder());
        ASSERT_TRUE(put(d.filePath("thesis.html"), "my thesis\n"));
        ASSERT_TRUE(QFile::link("thesis.html", d.filePath("page.html")));
        testenv::MessageRecorder boxes;
        ASSERT_TRUE(save(d.filePath("page.html")));
        const Contents after = contentsOf(d.path());
        EXPECT_EQ(after.at("page.html"), "-> thesis.html");
        EXPECT_TRUE(whole(after.at("thesis.html")));
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
    {
        SCOPED_TRACE("over an earlier page on a full disk");
        testenv::SmallDisk disk(cellFolder(), 256);
        ASSERT_TRUE(disk.mounted());
        const std::string old = "<html><body>the earlier page, whole</body></html>\n";
        ASSERT_TRUE(put(disk.filePath("page.html"), QByteArray::fromStdString(old)));
        disk.fill();
        testenv::MessageRecorder boxes;
        ASSERT_TRUE(save(disk.filePath("page.html")));
        const Contents after = contentsOf(QFileInfo(disk.filePath("page.html")).absolutePath());
        EXPECT_EQ(after.at("page.html"), old);
        EXPECT_EQ(after.size(), 2u) << "the earlier page and the filler: nothing else is left";
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown.first().text.contains(disk.filePath("page.html"))) << boxes.shown.first().text.toStdString();
    }
    {
        // The folder of the page's parts is a name the save makes for itself beside the
        // user's: a link planted there is never written through.
        SCOPED_TRACE("a link planted where the page's parts go");
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        server.page(QStringLiteral("/pic.png"), png, "image/png");
        server.page(QStringLiteral("/pictured.html"), "<html><body><p>a picture</p><img src=\"pic.png\"></body></html>");
        QSignalSpy pictured(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(server.url(QStringLiteral("/pictured.html"))));
        ASSERT_TRUE(waitFor([&] { return !pictured.isEmpty(); }));
        const QDir d(cellFolder());
        ASSERT_TRUE(d.mkpath(QStringLiteral("mine")));
        ASSERT_TRUE(put(d.filePath("mine/pic.png"), "my own picture\n"));
        ASSERT_TRUE(QFile::link(QStringLiteral("mine"), d.filePath("page_files")));
        const Contents mine = contentsOf(d.filePath("mine"));
        testenv::MessageRecorder boxes;
        ASSERT_TRUE(save(d.filePath("page.html")));
        QCoreApplication::processEvents();
        EXPECT_EQ(contentsOf(d.filePath("mine")), mine) << "nothing written through the link";
        EXPECT_EQ(QFile::symLinkTarget(d.filePath("page_files")), d.filePath("mine"));
        ASSERT_EQ(boxes.shown.size(), 1) << "the save says why the page was not saved whole";
        EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("page_files"))) << boxes.shown.first().text.toStdString();
    }
    {
        // An earlier page's parts' folder with a link where one of the new parts goes:
        // the part is not written through it, nor is the earlier page replaced.
        SCOPED_TRACE("a link planted in the earlier page's parts");
        const QDir d(cellFolder());
        ASSERT_TRUE(d.mkpath(QStringLiteral("mine")) && d.mkpath(QStringLiteral("page_files")));
        ASSERT_TRUE(put(d.filePath("mine/pic.png"), "my own picture\n"));
        ASSERT_TRUE(put(d.filePath("page.html"), "<html><body>the earlier page</body></html>\n"));
        ASSERT_TRUE(QFile::link(d.filePath("mine/pic.png"), d.filePath("page_files/pic.png")));
        const Contents before = contentsOf(d.path());
        // The folder is not one the suite made: the user is asked first, and agrees.
        testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
        ASSERT_TRUE(save(d.filePath("page.html")));
        QCoreApplication::processEvents();
        EXPECT_EQ(contentsOf(d.path()), before) << "nothing written, through the link or beside it";
        EXPECT_EQ(QFile::symLinkTarget(d.filePath("page_files/pic.png")), d.filePath("mine/pic.png"));
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown.first().icon, platform::MsgIcon::Question);
        EXPECT_TRUE(boxes.shown.last().text.contains(QStringLiteral("pic.png"))) << boxes.shown.last().text.toStdString();
    }
    {
        // A page saved under a new name beside a folder of the parts' name that holds the
        // user's own files: nothing goes into it unasked; No saves nothing, Yes replaces
        // their file of a part's name; the folder is then the suite's, and a later save
        // of the page writes into it unasked.
        SCOPED_TRACE("the user's own folder of the parts' name");
        const QDir d(cellFolder());
        ASSERT_TRUE(d.mkpath(QStringLiteral("page_files")));
        ASSERT_TRUE(put(d.filePath("page_files/pic.png"), "my own picture\n"));
        ASSERT_TRUE(put(d.filePath("page_files/notes.txt"), "my notes\n"));
        const Contents before = contentsOf(d.path());
        {
            testenv::MessageRecorder boxes(platform::MsgAnswer::No);
            ASSERT_TRUE(save(d.filePath("page.html")));
            QCoreApplication::processEvents();
            EXPECT_EQ(contentsOf(d.path()), before) << "nothing written unasked";
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown.first().icon, platform::MsgIcon::Question);
            EXPECT_TRUE(boxes.shown.first().text.contains(d.filePath("page_files"))) << boxes.shown.first().text.toStdString();
        }
        {
            testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
            ASSERT_TRUE(save(d.filePath("page.html")));
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes.shown.size(), 1) << "asked once, nothing failed";
            const Contents after = contentsOf(d.path());
            EXPECT_NE((after.count("page.html") ? after.at("page.html") : std::string()).find("a picture"),
                      std::string::npos);
            EXPECT_NE(after.at("page_files/pic.png"), "my own picture\n");
            EXPECT_EQ(after.at("page_files/notes.txt"), "my notes\n");
        }
        {
            testenv::MessageRecorder boxes;
            ASSERT_TRUE(save(d.filePath("page.html")));
            QCoreApplication::processEvents();
            EXPECT_TRUE(boxes.shown.isEmpty());
        }
    }
    {
        // A write of the engine's that fails on a disk with room (its folder made
        // read-only under it, as a quota or a disk error would fail it) leaves no page
        // or a page cut short: the earlier page stays and it is said.
        // Immutable (as root no mode keeps a folder from being written) while the engine
        // writes, and writable again as soon as it says it finished, before the suite's
        // writer looks at what it wrote.
        const auto setImmutable = [](const QString& folder, bool on) {
            const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int flags = 0;
            bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            if (fd >= 0)
                ::close(fd);
            return done;
        };
        {
            SCOPED_TRACE("the engine's folder made read-only");
            const QDir d(cellFolder());
            const std::string old = "<html><body>the earlier page, whole</body></html>\n";
            ASSERT_TRUE(put(d.filePath("page.html"), QByteArray::fromStdString(old)));
            bool inTheWay = false;
            const QMetaObject::Connection spoil = QObject::connect(
                profile, &QWebEngineProfile::downloadRequested, &page, [&](QWebEngineDownloadRequest* r) {
                    const QString folder = r->downloadDirectory();
                    inTheWay = setImmutable(folder, true);
                    QObject::connect(r, &QWebEngineDownloadRequest::isFinishedChanged, r,
                                     [folder, setImmutable] { (void)setImmutable(folder, false); });
                });
            testenv::MessageRecorder boxes;
            const bool ended = save(d.filePath("page.html"));
            QObject::disconnect(spoil);
            ASSERT_TRUE(inTheWay);
            ASSERT_TRUE(ended);
            QCoreApplication::processEvents();
            const Contents after = contentsOf(d.path());
            EXPECT_EQ(after.at("page.html"), old);
            EXPECT_EQ(after.size(), 1u) << "nothing is left beside the page";
            ASSERT_EQ(boxes.shown.size(), 1) << "the failed save is said";
            EXPECT_TRUE(boxes.shown.first().text.contains(d.filePath("page.html"))) << boxes.shown.first().text.toStdString();
        }
    }
    {
        // A write of the engine's that fails midway on a disk with room: the process may
        // make no file past 20,000 bytes while the engine writes (as a quota would stop
        // it), so the page's file is cut short mid-page. The earlier page stays and the
        // failure is said.
        SCOPED_TRACE("the engine's write cut short midway");
        server.page(QStringLiteral("/big.html"), html);
        QSignalSpy again(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(server.url(QStringLiteral("/big.html"))));
        ASSERT_TRUE(waitFor([&] { return !again.isEmpty(); }));
        const QDir d(cellFolder());
        const std::string old = "<html><body>the earlier page, whole</body></html>\n";
        ASSERT_TRUE(put(d.filePath("page.html"), QByteArray::fromStdString(old)));
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        bool limited = false;
        const QMetaObject::Connection spoil = QObject::connect(
            profile, &QWebEngineProfile::downloadRequested, &page, [&](QWebEngineDownloadRequest* r) {
                struct rlimit small = before;
                small.rlim_cur = 20000;
                limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
                QObject::connect(r, &QWebEngineDownloadRequest::isFinishedChanged, r,
                                 [before] { (void)::setrlimit(RLIMIT_FSIZE, &before); });
            });
        testenv::MessageRecorder boxes;
        const bool ended = save(d.filePath("page.html"));
        QObject::disconnect(spoil);
        (void)::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);
        ASSERT_TRUE(limited);
        ASSERT_TRUE(ended);
        QCoreApplication::processEvents();
        const Contents after = contentsOf(d.path());
        EXPECT_EQ(after.at("page.html"), old);
        EXPECT_EQ(after.size(), 1u) << "nothing is left beside the page";
        ASSERT_EQ(boxes.shown.size(), 1) << "the failed save is said";
        EXPECT_TRUE(boxes.shown.first().text.contains(d.filePath("page.html"))) << boxes.shown.first().text.toStdString();
    }
    {
        // A name near the longest a folder takes leaves no room for the name of the
        // folder of the page's parts: the page is not saved without its pictures unsaid.
        SCOPED_TRACE("a 255-byte name for a page with a picture");
        QSignalSpy pictured(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(server.url(QStringLiteral("/pictured.html"))));
        ASSERT_TRUE(waitFor([&] { return !pictured.isEmpty(); }));
        const QDir d(cellFolder());
        const QString name = QString(250, QLatin1Char(u'p')) + QStringLiteral(".html");
        ASSERT_EQ(QFile::encodeName(name).size(), 255);
        testenv::MessageRecorder boxes;
        ASSERT_TRUE(save(d.filePath(name)));
        QCoreApplication::processEvents();
        const Contents after = contentsOf(d.path());
        ASSERT_TRUE(after.count(name.toStdString())) << "the page is under the name chosen";
        const std::string saved = after.at(name.toStdString());
        // The page names its picture in a folder beside it, and the picture is there.
        const std::string::size_type at = saved.find("_files/");
        ASSERT_NE(at, std::string::npos) << saved;
        const std::string::size_type from = saved.rfind('"', at) + 1;
        const std::string::size_type to = saved.find('"', at);
        std::string named = saved.substr(from, to - from);
        if (named.rfind("./", 0) == 0)
            named.erase(0, 2);
        EXPECT_EQ(after.count(named), 1u) << "the page's picture is beside it: " << named;
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
}

} // namespace

namespace {

// A page saved by the engine on a disk that fills up as it is written: the disk has
// room for part of the page (the engine's copy stops there and is called finished), or
// none at all where the name is a link to a file on a disk with room. Room may come
// free again before the save is looked at (another program removes a file). The user's
// earlier page stays byte for byte, no name is left with part of a page, and the
// failure is said once, naming the file; a page the user's file's disk has room for is
// saved whole.
TEST_F(OrbiskWriters, AWebPageCutShortByAFillingDiskLeavesTheEarlierPage)
{
    QByteArray html = "<html><head><title>Big</title></head><body>";
    for (int i = 0; i < 2000; ++i)
        html += "<p>paragraph " + QByteArray::number(i) + " of the saved page</p>\n";
    html += "<p>the end</p></body></html>";
    server.page(QStringLiteral("/big.html"), html);
    // A picture that does not shrink when packed, for a page whose part is cut short.
    QImage noise(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y * 31 + 17) % 253, (x * 13 ^ y * 101) % 255));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && noise.save(&buffer, "PNG"));
    server.page(QStringLiteral("/noise.png"), png, "image/png");
    server.page(QStringLiteral("/noisy.html"), "<html><body><p>a picture</p><img src=\"noise.png\"><p>the end</p></body></html>");
    ASSERT_GT(html.size(), 64 * 1024);
    ASSERT_GT(png.size(), 64 * 1024);

    QWebEnginePage page(profile);
    const std::string old = "<html><body>the earlier page, whole</body></html>\n";
    struct Row {
        const char* name;
        const char* shown;
        qint64 leave; // room left on the small disk
        bool earlier; // an earlier page under the name
        bool linked;  // the name a link to the earlier page on a disk with room
        bool saved;   // the new page fits where it goes
    };
    const Row rows[] = {
        {"over an earlier page, room for a tenth of it", "/big.html", 8 * 1024, true, false, false},
        {"over an earlier page, room for half of it", "/big.html", 36 * 1024, true, false, false},
        {"to a new name, room for half of it", "/big.html", 36 * 1024, false, false, false},
        {"the name a link to a page on a disk with room", "/big.html", 0, true, true, true},
        {"over an earlier page, room for half of its picture", "/noisy.html", 36 * 1024, true, false, false},
    };
    for (const Row& row : rows) {
        for (const bool freed : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (freed ? ", room freed as the engine finishes" : ""));
            QSignalSpy shown(&page, &QWebEnginePage::loadFinished);
            page.load(QUrl(server.url(QString::fromLatin1(row.shown))));
            ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
            ASSERT_TRUE(shown.first().first().toBool());
            const QString base = cellFolder();
            testenv::SmallDisk disk(base, 256);
            if (!disk.mounted())
                GTEST_SKIP() << "no small disk: only root may mount one";
            const QString roomy = QDir(base).filePath(QStringLiteral("roomy"));
            ASSERT_TRUE(QDir().mkpath(roomy));
            const QString target = disk.filePath(QStringLiteral("page.html"));
            const QString earlier = row.linked ? QDir(roomy).filePath(QStringLiteral("page.html")) : target;
            if (row.earlier)
                ASSERT_TRUE(put(earlier, QByteArray::fromStdString(old)));
            if (row.linked)
                ASSERT_TRUE(QFile::link(earlier, target));
            disk.fill(row.leave);
            const QString filler = disk.filePath(QStringLiteral("filler"));
            const Contents diskBefore = contentsOf(QFileInfo(target).absolutePath());
            const Contents roomyBefore = contentsOf(roomy);

            bool ended = false;
            bool finished = false;
            const QMetaObject::Connection watch = QObject::connect(
                profile, &QWebEngineProfile::downloadRequested, &page, [&](QWebEngineDownloadRequest* r) {
                    if (!r->isSavePageDownload())
                        return;
                    // Connected before the save's own watch: runs first.
                    QObject::connect(r, &QWebEngineDownloadRequest::isFinishedChanged, &page, [&, r] {
                        if (!r->isFinished() || ended)
                            return;
                        ended = true;
                        finished = r->state() == QWebEngineDownloadRequest::DownloadCompleted;
                        if (freed)
                            EXPECT_TRUE(QFile::remove(filler));
                    });
                });
            testenv::MessageRecorder boxes;
            const bool started = platform::WebPageCommands::savePageInto(page, nullptr, target);
            const bool done = started && waitFor([&] { return ended; });
            QObject::disconnect(watch);
            ASSERT_TRUE(done);
            // The save looks at what the engine wrote as the engine says it finished (the
            // same signal): by now it is put in place or given up.
            EXPECT_TRUE(finished) << "the engine says its save finished well";
            if (row.saved || freed) {
                // Where the page goes has room for it when it is written: it is saved whole.
                const Contents after = contentsOf(QFileInfo(earlier).absolutePath());
                const std::string saved = after.count("page.html") ? after.at("page.html") : std::string();
                EXPECT_NE(saved.find("<p>the end</p></body></html>"), std::string::npos);
                if (QByteArray(row.shown) == "/noisy.html")
                    EXPECT_EQ(after.count("page_files/noise.png") ? after.at("page_files/noise.png") : std::string(),
                              png.toStdString());
                else
                    EXPECT_NE(saved.find("paragraph 1999 of the saved page"), std::string::npos);
                if (row.linked)
                    EXPECT_EQ(QFile::symLinkTarget(target), earlier) << "the link stays a link";
                EXPECT_TRUE(boxes.shown.isEmpty());
                continue;
            }
            EXPECT_EQ(contentsOf(QFileInfo(target).absolutePath()), diskBefore) << "the disk holds what it held";
            EXPECT_EQ(contentsOf(roomy), roomyBefore) << "the linked page is as it was";
            EXPECT_EQ(boxes.shown.size(), 1) << "the failure said once";
            for (const auto& box : boxes.shown)
                EXPECT_TRUE(box.text.contains(target)) << box.text.toStdString();
        }
    }
}

} // namespace

namespace {

// A page with pictures saved over an earlier page whose parts' folder also holds a file
// of the user's, on a disk with room for only some of what the new page brings: the
// earlier page and every file of its parts' folder stay byte for byte (a picture of
// the new page never takes an earlier picture's place under a page that stays the
// earlier one), no folder is left behind, and the failure is said once. With room for
// all, the new page and its pictures are saved and the user's own file stays. The
// system's temporary folder on the page's own disk too, where what the engine wrote
// is moved rather than copied, and where the engine itself runs out of room.
TEST_F(OrbiskWriters, AWebPageWithPartsCutShortLeavesTheEarlierPartsAsTheyWere)
{
    const auto noise = [](int seed) {
        QImage picture(120, 120, QImage::Format_RGB32);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                picture.setPixel(x, y, qRgb((x * 7919 + y * 104729 + seed) % 251, (x * y * 31 + 17 + seed) % 253,
                                            (x * 13 ^ y * (101 + seed)) % 255));
        QByteArray png;
        QBuffer buffer(&png);
        EXPECT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        return png;
    };
    const QByteArray a = noise(1);
    const QByteArray b = noise(2);
    ASSERT_GT(a.size(), 24 * 1024);
    server.page(QStringLiteral("/a.png"), a, "image/png");
    server.page(QStringLiteral("/b.png"), b, "image/png");
    QByteArray html = "<html><body><img src=\"a.png\"><img src=\"b.png\">";
    for (int i = 0; i < 2000; ++i)
        html += "<p>paragraph " + QByteArray::number(i) + " of the saved page</p>\n";
    html += "<p>the end</p></body></html>";
    ASSERT_GT(html.size(), 64 * 1024);
    server.page(QStringLiteral("/two.html"), html);
    QWebEnginePage page(profile);
    QSignalSpy shown(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl(server.url(QStringLiteral("/two.html"))));
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    ASSERT_TRUE(shown.first().first().toBool());

    struct Row {
        const char* name;
        qint64 leave;    // room left on the page's disk
        bool earlierParts; // the earlier page's parts' folder there
        bool sameDisk;   // the system's temporary folder on the page's disk
        bool saved;
    };
    const qint64 picture = a.size() + 8 * 1024;
    const Row rows[] = {
        {"room for one of its pictures", picture, true, false, false},
        {"room for its pictures, not the page", 2 * picture + 4096, true, false, false},
        {"room for its pictures, not the page, no earlier parts", 2 * picture + 4096, false, false, false},
        {"the temporary folder on the same disk, room for half the page", html.size() / 2, true, true, false},
        {"room for all", 2 * picture + 2 * html.size(), true, false, true},
        {"room for all, the temporary folder on the same disk", 4 * picture + 4 * html.size(), true, true, true},
    };
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", tmpdir); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString base = cellFolder();
        testenv::SmallDisk disk(base, 768);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk: only root may mount one";
        const QString target = disk.filePath(QStringLiteral("page.html"));
        const QString parts = disk.filePath(QStringLiteral("page_files"));
        const QString folder = QFileInfo(target).absolutePath();
        ASSERT_TRUE(put(target, "<html><body>the earlier page, whole</body></html>\n"));
        if (row.earlierParts) {
            ASSERT_TRUE(QDir().mkpath(parts));
            ASSERT_TRUE(put(parts + QStringLiteral("/mine.txt"), "the user's own notes\n"));
            ASSERT_TRUE(put(parts + QStringLiteral("/a.png"), "the earlier page's picture a\n"));
            ASSERT_TRUE(put(parts + QStringLiteral("/b.png"), "the earlier page's picture b\n"));
        }
        if (row.sameDisk) {
            const QString temporary = disk.filePath(QStringLiteral("tmp"));
            ASSERT_TRUE(QDir().mkpath(temporary));
            qputenv("TMPDIR", QFile::encodeName(temporary));
        } else {
            qputenv("TMPDIR", tmpdir);
        }
        disk.fill(row.leave);
        const Contents before = contentsOf(folder);

        bool ended = false;
        const QMetaObject::Connection watch = QObject::connect(
            profile, &QWebEngineProfile::downloadRequested, &page, [&](QWebEngineDownloadRequest* r) {
                if (r->isSavePageDownload())
                    QObject::connect(r, &QWebEngineDownloadRequest::isFinishedChanged, &page,
                                     [&, r] { ended = ended || r->isFinished(); });
            });
        // The earlier parts' folder holds a file of the user's: the user is asked, and agrees.
        testenv::MessageRecorder recorded(platform::MsgAnswer::Yes);
        const bool started = platform::WebPageCommands::savePageInto(page, nullptr, target);
        const bool done = started && waitFor([&] { return ended; });
        QObject::disconnect(watch);
        ASSERT_TRUE(done);
        QList<platform::MessageRequest> questions;
        QList<platform::MessageRequest> failures;
        for (const platform::MessageRequest& box : recorded.shown)
            (box.icon == platform::MsgIcon::Question ? questions : failures).append(box);
        // Asked once where the engine finished its save (a save it cut short asks nothing).
        if (row.saved)
            EXPECT_EQ(questions.size(), row.earlierParts ? 1 : 0);
        else
            EXPECT_LE(questions.size(), row.earlierParts ? 1 : 0);
        struct {
            QList<platform::MessageRequest> shown;
        } boxes {failures};
        const Contents after = contentsOf(folder);
        if (row.saved) {
            EXPECT_TRUE(boxes.shown.isEmpty());
            const std::string saved = after.count("page.html") ? after.at("page.html") : std::string();
            EXPECT_NE(saved.find("paragraph 1999 of the saved page"), std::string::npos);
            EXPECT_EQ(after.count("page_files/a.png") ? after.at("page_files/a.png") : std::string(), a.toStdString());
            EXPECT_EQ(after.count("page_files/b.png") ? after.at("page_files/b.png") : std::string(), b.toStdString());
            EXPECT_EQ(after.count("page_files/mine.txt") ? after.at("page_files/mine.txt") : std::string(),
                      "the user's own notes\n");
            // Nothing of the save's own is left beside the page.
            for (const auto& [name, bytes] : after)
                EXPECT_TRUE(name == "filler" || name == "page.html" || name.rfind("page_files", 0) == 0
                            || name.rfind("tmp", 0) == 0)
                    << name;
            continue;
        }
        EXPECT_EQ(after, before) << "the disk holds what it held";
        EXPECT_EQ(boxes.shown.size(), 1) << "the failure said once";
        for (const auto& box : boxes.shown)
            EXPECT_TRUE(box.text.contains(target)) << box.text.toStdString();
    }
}

} // namespace

namespace {

// A file downloaded from a page as the browser window downloads it: the engine told to
// write where the writer stages it, and the user's file put in place once it finished.
TEST_F(OrbiskWriters, ADownloadLargerThanTheTemporaryDiskArrivesWhole)
{
    QByteArray served;
    served.reserve(600 * 1024);
    for (int i = 0; served.size() < 600 * 1024; ++i)
        served += "line " + QByteArray::number(i * 2654435761u) + " of the served file\n";
    server.page(QStringLiteral("/big.bin"), served, "application/octet-stream");
    const QString base = cellFolder();
    testenv::SmallDisk disk(base, 256);
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk: only root may mount one";
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", tmpdir); });
    qputenv("TMPDIR", QFile::encodeName(disk.filePath(QString())));
    ASSERT_EQ(QDir::cleanPath(QDir::tempPath()), QDir::cleanPath(disk.filePath(QString())));
    const QString roomy = QDir(base).filePath(QStringLiteral("roomy"));
    ASSERT_TRUE(QDir().mkpath(roomy));
    const QString target = QDir(roomy).filePath(QStringLiteral("big.bin"));
    const QString expected = QDir(base).filePath(QStringLiteral("served.bin"));
    ASSERT_TRUE(put(expected, served));

    QWebEnginePage page(profile);
    bool ended = false;
    platform::WriteResult written = platform::WriteResult::failed(target, QStringLiteral("not finished"));
    const QMetaObject::Connection watch = QObject::connect(
        profile, &QWebEngineProfile::downloadRequested, &page, [&](QWebEngineDownloadRequest* r) {
            if (r->isSavePageDownload())
                return;
            auto saving = std::make_shared<platform::FileWriter::EngineSave>(
                platform::FileWriter::UsersName(target), platform::FileWriter::EngineSave::Staging::BesideUsersFile);
            if (!saving->started()) {
                written = saving->started();
                ended = true;
                r->cancel();
                return;
            }
            const QFileInfo engine(saving->enginePath());
            r->setDownloadDirectory(engine.absolutePath());
            r->setDownloadFileName(engine.fileName());
            QObject::connect(r, &QWebEngineDownloadRequest::isFinishedChanged, &page, [&, r, saving] {
                if (!r->isFinished() || ended)
                    return;
                written = r->state() == QWebEngineDownloadRequest::DownloadCompleted
                              ? saving->commit()
                              : platform::WriteResult::failed(target, r->interruptReasonString());
                ended = true;
            });
            r->accept();
        });
    page.load(QUrl(server.url(QStringLiteral("/big.bin"))));
    const bool done = waitFor([&] { return ended; });
    QObject::disconnect(watch);
    ASSERT_TRUE(done);
    EXPECT_TRUE(written) << written.message().toStdString();
    QProcess cmp;
    cmp.start(QStringLiteral("cmp"), {expected, target});
    ASSERT_TRUE(cmp.waitForFinished(-1));
    EXPECT_EQ(cmp.exitCode(), 0) << cmp.readAllStandardOutput().toStdString() << cmp.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(roomy).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("big.bin")})
        << "nothing of the download's own is left beside it";
}

} // namespace
