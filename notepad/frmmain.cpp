#include "notepad/frmmain.h"

#include "notepad/breakends.h"
#include "notepad/clsundo.h"
#include "notepad/commands/notepadcommands.h"
#include "notepad/commands/notepadhost.h"
#include "notepad/commands/tools.h"
#include "notepad/hyperlink.h"
#include "notepad/startup.h"

#include "htmlcolouring/htmlcolouring.h"
#include "platform/core/charsets.h"
#include "platform/core/filewriter.h"
#include "platform/core/pathtext.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "platform/gui/desktopopen.h"
#include "platform/gui/rtfformat.h"
#include "platform/pictures/menus.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"
#include "platform/widgets/richtextbox.h"
#include "platform/widgets/verticalbarstands.h"
#include "platform/widgets/windowplacement.h"
#include "about/frmabout.h"
#include "documentdialogs/documentdialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QDir>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QElapsedTimer>
#include <QToolBar>
#include <QWindow>

#include <cerrno>
#include <cmath>

#include <sys/stat.h>

namespace notepad {

namespace {

// The window as the notepad's commands and dialogs see it.
class frmMainCommandsHost : public scrivane::NotepadHost {
public:
    explicit frmMainCommandsHost(frmMain& window) : w_(window) {}

    QWidget* mainWindow() override { return &w_; }
    // A command reaches the text through here: a text still loading goes in whole first.
    platform::RichTextBox* editor() override
    {
        w_.finishLoad();
        return w_.RTF();
    }
    platform::RichTextBox* scratchBox() override { return w_.RichTextBox1(); }
    void insertText(const QString& text, bool update) override
    {
        if (clsUndo* undo = w_.Undo())
            undo->InsertText(text, update);
        else
            w_.RTF()->setSelText(text);
    }
    void updateStateChange() override
    {
        if (clsUndo* undo = w_.Undo())
            undo->UpdateStateChange();
    }
    void replaceRanges(const std::vector<scrivane::TextRange>& ranges, const QString& text) override
    {
        std::vector<std::pair<int, int>> spans;
        spans.reserve(ranges.size());
        for (const scrivane::TextRange& r : ranges)
            spans.emplace_back(r.start, r.length);
        w_.Undo()->ReplaceRanges(spans, text);
    }
    void ignoreChange(bool ignore) override
    {
        if (clsUndo* undo = w_.Undo())
            undo->IgnoreChange(ignore);
    }
    bool documentChanged() const override { return w_.DocumentChanged; }
    void setDocumentChanged(bool changed) override { w_.DocumentChanged = changed; }
    void setEditorBusy(bool busy) override { w_.BulkUpdate = busy; }
    void EditEnable() override { w_.EditEnable(); }
    void freezeDrawing(bool frozen) override { w_.setUpdatesEnabled(!frozen); }
    bool alwaysOnTop() const override { return w_.mnuViewTop->isChecked(); }
    void setAlwaysOnTopChecked(bool checked) override { w_.mnuViewTop->setChecked(checked); }
    platform::SettingsStore& settings() override { return w_.settings(); }
    QString settingsApp() const override { return frmMain::kApp; }
    QString programTitle() const override { return frmMain::kTitle; }

private:
    frmMain& w_;
};

} // namespace

const QString frmMain::kApp = QStringLiteral("Quarn Pad \\Quarn Pad");
const QString frmMain::kSection = QStringLiteral("Settings");
const QString frmMain::kTitle = QStringLiteral("Quarn Pad");
const QString frmMain::kDesignCaption = QStringLiteral("Quarn Notead 1.04.7");

namespace {

const QString kChangedPrompt = QStringLiteral("The current file has changed. Do you wish to save changes ?");
const QString kOpenError = QStringLiteral("Opening File v1.04.6 Vantix");
const QString kSaveError = QStringLiteral("Saving File v1.04.6 Vantix");
const QString kWordError = QStringLiteral("Error converting Word Document");
const QString kOpenFilter = QStringLiteral(
    "All Documents as text (*.txt)|*.txt;*.rtf;*.doc;*.bat;*.ini;*.nfo;*.htm;*.html;*.xml;*.log;*.sys;*.asp;*.php|"
    "Rich text (*.rtf)|*.rtf|Word Document (*.doc)|*.doc|Web documents (*.html)|*.html;*.htm;*.asp;*.php|"
    "All files (*.*)|*.*");
const QString kSaveFilter =
    QStringLiteral("Plain text (*.txt)|*.txt|Rich text (*.rtf)|*.rtf|Word Document (*.doc)|*.doc|All files (*.*)|*.*");
const QString kPrefix = QStringLiteral("Quarn Notepad: ");

// Drawing frozen while the guard lives, restored as it was.
class UpdatesOff {
public:
    explicit UpdatesOff(QWidget* window) : window_(window), was_(window->updatesEnabled())
    {
        window_->setUpdatesEnabled(false);
    }
    ~UpdatesOff() { window_->setUpdatesEnabled(was_); }
    UpdatesOff(const UpdatesOff&) = delete;
    UpdatesOff& operator=(const UpdatesOff&) = delete;

private:
    QWidget* window_;
    bool was_;
};

// While it lives the editor lays nothing out (its document has no page); at
// its end the text is laid out once, for the width the view keeps. Text that
// goes in and then gets its font and its links would otherwise be laid out
// at every step, and a text taller than the view again when the scroll bar
// comes (twice, inside the toolkit): a long line without a break point is laid
// out in time about the square of its length. So the scroll bar stands while
// the text goes in. Guards may nest: the outermost one lays out.
class LayoutOnce {
public:
    explicit LayoutOnce(QTextEdit* edit) : edit_(edit), bar_(edit)
    {
        page_ = edit_->document()->pageSize();
        edit_->document()->setPageSize(QSizeF(0, 0));
    }
    ~LayoutOnce()
    {
        // A view resized meanwhile has given the document its new page and
        // laid it out; a view never shown has no page yet. The bar's policy
        // comes back after this, once the text is laid out.
        QTextDocument* doc = edit_->document();
        if (doc->pageSize().isNull() && !page_.isNull())
            doc->setPageSize(page_);
    }
    LayoutOnce(const LayoutOnce&) = delete;
    LayoutOnce& operator=(const LayoutOnce&) = delete;

private:
    QTextEdit* edit_;
    platform::VerticalBarStands bar_;
    QSizeF page_;
};

// Whether some text or line end of the document shows another colour than
// `plain`'s or is underlined.
bool carriesOtherThan(const QTextDocument& doc, const QTextCharFormat& plain)
{
    const auto differs = [&plain](const QTextCharFormat& format) {
        return format.foreground() != plain.foreground() || format.fontUnderline();
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // A paragraph's own format is that of the line end before it; the
        // first paragraph's lies before the text.
        if (block != doc.begin() && differs(block.charFormat()))
            return true;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (differs(it.fragment().charFormat()))
                return true;
    }
    return false;
}

// The hourglass while the guard lives.
class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

std::optional<int> defaultPrinterPageWidth()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return std::nullopt;
    QPrinter printer(info);
    const QRectF page = printer.pageLayout().fullRect(QPageLayout::Point);
    if (page.width() <= 0)
        return std::nullopt;
    return int(std::lround(page.width() * 20.0));
}

// While a text loads, a key or input-method text for the editor first puts the
// rest of the text in (the keys that come meanwhile wait), and then goes on as
// usual. Installed after the undo's own filter, it sees them first.
class InputWaitsForLoad : public QObject {
public:
    InputWaitsForLoad(notepad::frmMain& window, QObject* parent) : QObject(parent), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease && e->type() != QEvent::InputMethod)
            return false;
        if (waiting_) {
            // Came while an earlier key waits for the text: it goes after that one.
            QCoreApplication::postEvent(watched, e->clone());
            return true;
        }
        if (e->type() != QEvent::KeyRelease && window_.isLoading()) {
            const QScopedValueRollback<bool> waiting(waiting_, true);
            window_.finishLoad();
        }
        return false;
    }

private:
    notepad::frmMain& window_;
    bool waiting_ = false;
};

// `gate` sees the item's triggering first, before the command connected to it.
QAction* addItem(const std::function<void(QAction*)>& gate, QMenu* menu, const QString& name, const QString& caption,
                 const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    gate(action);
    return action;
}

QAction* addCheck(const std::function<void(QAction*)>& gate, QMenu* menu, const QString& name, const QString& caption)
{
    QAction* action = addItem(gate, menu, name, caption);
    action->setCheckable(true);
    return action;
}

} // namespace

frmMain::frmMain(QString commandLine, Services services, QWidget* parent)
    : QMainWindow(parent),
      settings_(services.settings ? *services.settings : platform::SettingsStore::user()),
      dialogs_(services.dialogs ? std::move(services.dialogs) : std::make_unique<shell::QtDocumentDialogs>()),
      office_(services.office ? *services.office : platform::OfficeSuite()),
      printerPageWidth_(services.printerPageWidth ? services.printerPageWidth : defaultPrinterPageWidth),
      openWithDesktop_(services.openWithDesktop ? services.openWithDesktop : platform::openWithDesktop)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kDesignCaption);
    CommandLine = std::move(commandLine);

    RTF_ = new platform::RichTextBox(this);
    RTF_->setObjectName(QStringLiteral("RTF"));
    RTF_->setAcceptRichText(false);
    RTF_->setContextMenuPolicy(Qt::CustomContextMenu);
    RTF_->document()->setUndoRedoEnabled(false); // the window's own undo records every edit
    RTF_->viewport()->setMouseTracking(true);
    RTF_->viewport()->installEventFilter(this);
    RTF_->installEventFilter(this);
    setCentralWidget(RTF_);

    RichTextBox1_ = new platform::RichTextBox(this);
    RichTextBox1_->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1_->document()->setUndoRedoEnabled(false);
    RichTextBox1_->hide();

    createMenus();
    createToolBar();
    createStatusBar();

    PasteTimer = new QTimer(this);
    PasteTimer->setObjectName(QStringLiteral("PasteTimer"));
    PasteTimer->setInterval(100);
    connect(PasteTimer, &QTimer::timeout, this, &frmMain::PasteTimer_Timer);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &frmMain::PasteTimer_Timer);
    PasteTimer->start();

    sliceTimer_ = new QTimer(this);
    sliceTimer_->setInterval(0);
    connect(sliceTimer_, &QTimer::timeout, this, &frmMain::appendSlice);

    connect(RTF_, &platform::RichTextBox::Change, this, [this] {
        if (BulkUpdate)
            return;
        setPanelText(2, QString::number(RTF_->SelStart()));
        setPanelText(3, QString::number(RTF_->SelLength()));
    });
    connect(RTF_, &platform::RichTextBox::SelChange, this, [this] {
        if (!BulkUpdate)
            EditEnable();
    });
    connect(RTF_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuEditBase->popup(RTF_->viewport()->mapToGlobal(at)); });

    commandsHost_ = std::make_unique<frmMainCommandsHost>(*this);
    commands_ = std::make_unique<scrivane::NotepadCommands>(*commandsHost_);
    if (openWithDesktop_)
        commands_->openUrl = openWithDesktop_;
    commands_->showAbout = []() -> QWidget* { return frmAbout::showFor(AboutProgram::Scrivane, nullptr); };

    Form_Load();
}

frmMain::~frmMain()
{
    if (Undo_)
        Undo_->setRichBox(nullptr);
}

// ---- Building the window ----

void frmMain::createMenus()
{
    const std::function<void(QAction*)> gate = [this](QAction* action) { this->gate(action); };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuFileNew = addItem(gate, file, QStringLiteral("mnuFileNew"), QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileOpen =
        addItem(gate, file, QStringLiteral("mnuFileOpen"), QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSave =
        addItem(gate, file, QStringLiteral("mnuFileSave"), QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs = addItem(gate, file, QStringLiteral("mnuFileSaveAs"), QStringLiteral("Save &As"));
    file->addSeparator();
    mnuFilePageSetup = addItem(gate, file, QStringLiteral("mnuFilePageSetup"), QStringLiteral("Page Setup"));
    mnuFilePrint =
        addItem(gate, file, QStringLiteral("mnuFilePrint"), QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuFileProperties = addItem(gate, file, QStringLiteral("mnuFileProperties"), QStringLiteral("Properties"));
    mnuFileSend = addItem(gate, file, QStringLiteral("mnuFileSend"), QStringLiteral("Send &Mail"));
    file->addSeparator();
    mnuFileExit =
        addItem(gate, file, QStringLiteral("mnuFileExit"), QStringLiteral("&Exit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(mnuFileNew, &QAction::triggered, this, &frmMain::mnuFileNew_Click);
    connect(mnuFileOpen, &QAction::triggered, this, &frmMain::mnuFileOpen_Click);
    connect(mnuFileSave, &QAction::triggered, this, &frmMain::mnuFileSave_Click);
    connect(mnuFileSaveAs, &QAction::triggered, this, &frmMain::mnuFileSaveAs_Click);
    connect(mnuFileExit, &QAction::triggered, this, &frmMain::mnuFileExit_Click);

    mnuEditBase = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEditBase->setObjectName(QStringLiteral("mnuEditBase"));
    struct EditItem {
        const char* caption;
        QKeySequence shortcut;
    };
    const EditItem items[16] = {
        {"&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"&Redo", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"-", {}},
        {"Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"Delete", QKeySequence(Qt::Key_Delete)},
        {"-", {}},
        {"Select &All", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"Select A&bove", QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"Select Be&low", QKeySequence(Qt::CTRL | Qt::Key_B)},
        {"-", {}},
        {"&Navigate as Web Page", {}},
        {"-", {}},
        {"&Date and time", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"&Find and Replace", QKeySequence(Qt::CTRL | Qt::Key_F)},
    };
    for (int i = 0; i < 16; ++i) {
        if (QLatin1String(items[i].caption) == QLatin1String("-")) {
            mnuEditBase->addSeparator();
            continue;
        }
        QAction* item = addItem(gate, mnuEditBase, QStringLiteral("mnuEdit%1").arg(i), QString::fromLatin1(items[i].caption),
                                items[i].shortcut);
        mnuEdit_[std::size_t(i)] = item;
        connect(item, &QAction::triggered, this, [this, i] { mnuEdit_Click(i); });
    }
    for (int i : {0, 1, 3, 4, 5, 6})
        mnuEdit_[std::size_t(i)]->setEnabled(false);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("menu"));
    mode2 = addCheck(gate, view, QStringLiteral("mode2"), QStringLiteral("&No Warp"));
    mode1 = addCheck(gate, view, QStringLiteral("mode1"), QStringLiteral("&Wordwarp"));
    mode3 = addCheck(gate, view, QStringLiteral("mode3"), QStringLiteral("WY&SIWYG"));
    view->addSeparator();
    mode4 = addCheck(gate, view, QStringLiteral("mode4"), QStringLiteral("HTML &Color"));
    mode5 = addCheck(gate, view, QStringLiteral("mode5"), QStringLiteral("HTML &Link"));
    view->addSeparator();
    mnuViewTop = addCheck(gate, view, QStringLiteral("mnuViewTop"), QStringLiteral("Always on &Top"));
    view->addSeparator();
    QMenu* toolbars = view->addMenu(QStringLiteral("&Toolbars"));
    toolbars->setObjectName(QStringLiteral("mnuView"));
    mnuViewToolbar = addCheck(gate, toolbars, QStringLiteral("mnuViewToolbar"), QStringLiteral("Toolbar"));
    mnuViewStatusbar = addCheck(gate, toolbars, QStringLiteral("mnuViewStatusbar"), QStringLiteral("Statusbar"));
    mnuViewToolbar->setChecked(true);
    mnuViewStatusbar->setChecked(true);
    mnuFormatStats = addItem(gate, view, QStringLiteral("mnuFormatStats"), QStringLiteral("Statistics"));
    mnuFormatWordwrap = addCheck(gate, view, QStringLiteral("mnuFormatWordwrap"), QStringLiteral("Wordwrap"));
    mnuFormatWordwrap->setVisible(false);
    mnuFormatWordwrap->setEnabled(false);
    // A click toggles the check before the handler runs; the handlers decide.
    const auto wire = [this](QAction* a, void (frmMain::*handler)()) {
        connect(a, &QAction::triggered, this, [this, a, handler] {
            a->setChecked(!a->isChecked()); // back to the state before the click
            (this->*handler)();
        });
    };
    wire(mode1, &frmMain::mode1_Click);
    wire(mode2, &frmMain::mode2_Click);
    wire(mode3, &frmMain::mode3_Click);
    wire(mode4, &frmMain::mode4_Click);
    wire(mode5, &frmMain::mode5_Click);
    wire(mnuViewTop, &frmMain::mnuViewTop_Click);
    wire(mnuViewToolbar, &frmMain::mnuViewToolbar_Click);
    wire(mnuViewStatusbar, &frmMain::mnuViewStatusbar_Click);

    QMenu* setup = menuBar()->addMenu(QStringLiteral("&Setup"));
    setup->setObjectName(QStringLiteral("mnuFormat"));
    mnuFormatFont = addItem(gate, setup, QStringLiteral("mnuFormatFont"), QStringLiteral("Text &Font"));
    mnuFormatBackcolor = addItem(gate, setup, QStringLiteral("mnuFormatBackcolor"), QStringLiteral("Backcolor"));
    mnuFileAssociations = addItem(gate, setup, QStringLiteral("mnuFileAssociations"), QStringLiteral("Associations"));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTool"));
    for (int i = 1; i <= 6; ++i) {
        mnuTools[std::size_t(i)] = addItem(gate, tools, QStringLiteral("mnuTools%1").arg(i), scrivane::NotepadTools::caption(i));
        connect(mnuTools[std::size_t(i)], &QAction::triggered, this, [this, i] { mnuTools_Click(i); });
    }

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpHome = addItem(gate, help, QStringLiteral("mnuHelpHome"), QStringLiteral("Home Page"));
    help->addSeparator();
    mnuAbout = addItem(gate, help, QStringLiteral("mnuAbout"), QStringLiteral("&About"));
    pictures::applyMenuIcons(menuBar()->actions());

    const std::pair<QAction*, void (frmMain::*)()> commands[] = {
        {mnuFilePageSetup, &frmMain::mnuFilePageSetup_Click},
        {mnuFilePrint, &frmMain::mnuFilePrint_Click},
        {mnuFileProperties, &frmMain::mnuFileProperties_Click},
        {mnuFileSend, &frmMain::mnuFileSend_Click},
        {mnuFormatFont, &frmMain::mnuFormatFont_Click},
        {mnuFormatBackcolor, &frmMain::mnuFormatBackcolor_Click},
        {mnuFormatStats, &frmMain::mnuFormatStats_Click},
        {mnuFileAssociations, &frmMain::mnuFileAssociations_Click},
        {mnuHelpHome, &frmMain::mnuHelpHome_Click},
        {mnuAbout, &frmMain::mnuAbout_Click},
    };
    for (const auto& [item, handler] : commands)
        connect(item, &QAction::triggered, this, handler);
}

void frmMain::createToolBar()
{
    TB = addToolBar(QStringLiteral("Toolbar"));
    TB->setObjectName(QStringLiteral("TB"));
    TB->setMovable(false);
    // The buttons by their tool tips, which are also their slots in the suite's
    // picture table; a gap is a separator.
    const char* const buttons[19] = {
        nullptr, "New", "Open", "Save", "Print", nullptr, "Cut", "Copy", "Paste", "Delete", nullptr,
        "Select All", nullptr, "Undo", "Redo", nullptr, "Find", nullptr, "Mail it",
    };
    for (int i = 1; i <= 18; ++i) {
        if (!buttons[i]) {
            TB->addSeparator();
            continue;
        }
        const QString tip = QString::fromLatin1(buttons[i]);
        QAction* b = TB->addAction(pictures::icon(pictures::tables::notepad, tip), tip);
        b->setObjectName(QStringLiteral("TB%1").arg(i));
        b->setToolTip(tip);
        tbButtons_[std::size_t(i)] = b;
        gate(b);
    }
    connect(tbButtons_[1], &QAction::triggered, this, &frmMain::mnuFileNew_Click);
    connect(tbButtons_[2], &QAction::triggered, this, &frmMain::mnuFileOpen_Click);
    connect(tbButtons_[3], &QAction::triggered, this, &frmMain::mnuFileSave_Click);
    connect(tbButtons_[4], &QAction::triggered, this, &frmMain::mnuFilePrint_Click);
    const std::pair<int, int> editButtons[] = {{6, 3}, {7, 4}, {8, 5}, {9, 6}, {11, 8}, {13, 0}, {14, 1}, {16, 15}};
    for (const auto& [button, item] : editButtons) {
        const int index = item;
        connect(tbButtons_[std::size_t(button)], &QAction::triggered, this, [this, index] { mnuEdit_Click(index); });
    }
    connect(tbButtons_[18], &QAction::triggered, this, &frmMain::mnuFileSend_Click);
    for (int i : {6, 7, 8, 9, 13, 14})
        tbButtons_[std::size_t(i)]->setEnabled(false);
}

void frmMain::createStatusBar()
{
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("SB"));
    const char* texts[5] = {nullptr, "File not saved", "0", "0", "2 bytes"};
    const char* tips[5] = {nullptr, "File path", "Cursor position", "Selection length", "File size"};
    // Panel 1's picture: the link or mail picture, or none.
    const int side = sb->fontMetrics().height();
    linkPicture_ = pictures::icon(pictures::tables::notepad, QStringLiteral("Link")).pixmap(side, side);
    mailPicture_ = pictures::icon(pictures::tables::notepad, QStringLiteral("Mail")).pixmap(side, side);
    panel1PictureLabel_ = new QLabel(sb);
    panel1PictureLabel_->setObjectName(QStringLiteral("SBPanel1Picture"));
    sb->addWidget(panel1PictureLabel_);
    for (int i = 1; i <= 4; ++i) {
        auto* panel = new QLabel(QString::fromLatin1(texts[i]), sb);
        panel->setObjectName(QStringLiteral("SBPanel%1").arg(i));
        panel->setToolTip(QString::fromLatin1(tips[i]));
        panels_[std::size_t(i)] = panel;
        if (i == 1)
            sb->addWidget(panel, 1);
        else
            sb->addPermanentWidget(panel);
    }
}

QString frmMain::panelText(int panel) const
{
    return panels_[std::size_t(panel)]->text();
}

void frmMain::setPanelText(int panel, const QString& text)
{
    panels_[std::size_t(panel)]->setText(text);
}

// ---- Settings ----

QString frmMain::storedFontName() const
{
    return settings_.value(kApp, kSection, QStringLiteral("Fontname"), QStringLiteral("Lucida Console"));
}

double frmMain::storedFontSize() const
{
    bool ok = false;
    const double size = settings_.value(kApp, kSection, QStringLiteral("FontSize"), QStringLiteral("9")).toDouble(&ok);
    return ok && size > 0 ? size : 9.0;
}

std::int32_t frmMain::storedColour() const
{
    return settings_.intValue(kApp, kSection, QStringLiteral("Color"), 0);
}

// ---- Start-up ----

void frmMain::Form_Load()
{
    const auto flag = [this](const char* key, bool fallback) {
        return settings_.boolValue(kApp, kSection, QString::fromLatin1(key), fallback);
    };
    FirstPaint = true;

    const double dpi = platform::logicalDpi(this);
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                            : QRect(0, 0, 1024, 768);
    const int screenWidth = platform::pixelsToTwips(screen.width(), dpi);
    const int screenHeight = platform::pixelsToTwips(screen.height(), dpi);
    int left = settings_.intValue(kApp, kSection, QStringLiteral("MainLeft"), 1000);
    int top = settings_.intValue(kApp, kSection, QStringLiteral("MainTop"), 1000);
    if (left > screenWidth || left < 1)
        left = screenWidth / 3;
    if (top > screenHeight || top < 1)
        top = screenHeight / 3;
    const int width = settings_.intValue(kApp, kSection, QStringLiteral("MainWidth"), 8500);
    const int height = settings_.intValue(kApp, kSection, QStringLiteral("MainHeight"), 6500);
    geometry_ = platform::TwipsGeometry(QRect(left, top, width, height), dpi);
    move(geometry_.pixels().topLeft());
    if (width > 0 && height > 0)
        resize(geometry_.pixels().size());

    mnuViewTop->setChecked(flag("mnuViewTop", true));
    mode2->setChecked(flag("mode2", false));
    mode1->setChecked(flag("mode1", true));
    mode3->setChecked(flag("mode3", false));
    if (mnuViewTop->isChecked())
        setTopmost(true);

    const QString back = settings_.value(kApp, kSection, QStringLiteral("Backcolor"));
    bool ok = false;
    const qint64 colour = back.toLongLong(&ok);
    if (ok && colour >= 0) {
        QPalette palette = RTF_->palette();
        palette.setColor(QPalette::Base, platform::rtf::colorFromNumber(std::int32_t(colour)));
        RTF_->setPalette(palette);
    }

    mnuViewStatusbar->setChecked(flag("Statusbar", true));
    mnuViewToolbar->setChecked(flag("Toolbar", true));
    mnuFormatWordwrap->setChecked(flag("Wordwrap", true));
    statusBar()->setVisible(mnuViewStatusbar->isChecked());
    TB->setVisible(mnuViewToolbar->isChecked());
    applyWrapMargin(mnuFormatWordwrap->isChecked() ? 0 : 200000);

    RTF_->setText(QString());
    RTF_->setSelStart(0);

    Undo_ = std::make_unique<clsUndo>();
    breakEnds_ = new BreakEnds(this);
    breakEnds_->setDocument(RTF_->document());
    Undo_->setBreakEnds(breakEnds_);
    Undo_->setUpdateLock([this](bool locked) { setUpdatesEnabled(!locked); });
    connect(Undo_.get(), &clsUndo::StateChanged, this, &frmMain::Undo_StateChanged);
    Undo_->setKeyPreview([this](QKeyEvent* key) { return RTF_KeyPress(key); });
    Undo_->setRichBox(RTF_);
    RTF_->installEventFilter(new InputWaitsForLoad(*this, this));
    Undo_->Reset();
    breakEnds_->expect(&textRecord_);
    DocumentChanged = false;

    mode5_Click();

    if (mode2->isChecked())
        mode2_Click();
    if (mode1->isChecked())
        mode1_Click();
    if (mode3->isChecked())
        mode3_Click();
}

bool frmMain::event(QEvent* e)
{
    if (e->type() == QEvent::Show && FirstPaint && windowHandle()) {
        // The command line is acted on once, after the window has painted: a load
        // freezes drawing, and a window the X server maps meanwhile would stay black
        // until something else made it paint. The window paints as it is exposed;
        // the load starts on the next turn of the loop.
        windowHandle()->removeEventFilter(this);
        windowHandle()->installEventFilter(this);
        if (windowHandle()->isExposed())
            startFirstPaint();
    }
    if (e->type() == QEvent::WindowActivate)
        SelFont();
    return QMainWindow::event(e);
}

// Whether a path names nothing at all: no entry, or one of its folders is a file.
bool frmMain::namesNoFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

void frmMain::startFirstPaint()
{
    if (windowHandle())
        windowHandle()->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] {
        if (FirstPaint)
            firstPaint();
    });
}

void frmMain::firstPaint()
{
    FirstPaint = false; // a paint that comes while the file loads does not start it again
    SelFont();
    const Startup::Request request = Startup::parse(CommandLine);
    switch (request.kind) {
    case Startup::Kind::Empty:
        break;
    case Startup::Kind::RichText: {
        // The document shows the file with its formatting and stays untitled.
        QString error;
        if (platform::TextFile::isRegularFile(request.path))
            RTF_->LoadFile(request.path, platform::RichTextBox::FileType::Rtf, &error);
        break;
    }
    case Startup::Kind::ClipboardText:
        Undo_->Paste();
        break;
    case Startup::Kind::ClipboardHtml:
        Undo_->Paste();
        QCoreApplication::processEvents();
        SelFont();
        mode5->setChecked(true);
        mode4->setChecked(true);
        HTMLViewMode();
        HTMLLink();
        break;
    case Startup::Kind::File: {
        QCoreApplication::processEvents();
        BulkUpdate = true;
        const QString named = platform::PathText::stripQuotes(request.path);
        QString error;
        // A name that is no file to read (a link leading round in a loop, a
        // pipe, a device) is said, not shown as an empty window.
        // A name through a file ("notes.rtf/rtf") names no file, as a missing one does.
        const bool readable = named.isEmpty() || namesNoFile(named)
            || platform::TextFile::isRegularFileOrMissing(named, &error);
        const QString path = readable ? FileHandler::LongPathName(named) : QString();
        bool loaded = false;
        {
            UpdatesOff frozen(this);
            loaded = !path.isEmpty() && loadText(path, Startup::commandLineKind(path), &error);
        }
        if (loaded || (readable && path.isEmpty()))
            showDocumentName(FileHandler::FileNameOf(path), path);
        else
            showUntitled();
        // A file that could not be read never becomes the document's path, so
        // that Save cannot overwrite it with nothing.
        RTF_->setTag(loaded ? path : QString());
        BulkUpdate = false;
        EditEnable();
        RTF_->setSelStart(0);
        if (!loaded && !error.isEmpty())
            showMessageSafe(kOpenError, error, int(platform::MsgIcon::Information));
        break;
    }
    }
    if (request.kind == Startup::Kind::Empty || request.kind == Startup::Kind::File) {
        Undo_->Reset();
        breakEnds_->expect(&textRecord_);
        DocumentChanged = false;
    }
}

// ---- Loading ----

void frmMain::gate(QAction* action)
{
    connect(action, &QAction::triggered, this, [this, action] {
        // These begin another document (stopping the load) or touch no text.
        static const QStringList kStop = {
            QStringLiteral("mnuFileNew"),     QStringLiteral("mnuFileOpen"),      QStringLiteral("mnuFileExit"),
            QStringLiteral("TB1"),            QStringLiteral("TB2"),              QStringLiteral("mnuViewTop"),
            QStringLiteral("mnuViewToolbar"), QStringLiteral("mnuViewStatusbar"), QStringLiteral("mnuHelpHome"),
            QStringLiteral("mnuAbout")};
        if (loading_ && !kStop.contains(action->objectName()))
            finishLoad();
    });
}

// How long, in ms, slices go into the document in one turn of the event loop.
constexpr qint64 kSliceTurnMs = 25;

void frmMain::appendSlice()
{
    if (!loading_ || !headShown_.isNull()) // the rest is still being read
        return;
    {
        const QScopedValueRollback<bool> bulk(BulkUpdate, true);
        const bool recording = Undo_->recording();
        Undo_->IgnoreChange(true);
        // The document laid out once per turn, not at each slice: its page is taken away
        // while slices go in, as many as fit in a small part of the time a window may
        // wait (at least one), and given back for the view to lay out what it shows.
        QTextDocument* doc = RTF_->document();
        const QSizeF page = doc->pageSize();
        doc->setPageSize(QSizeF(0, 0));
        QElapsedTimer turn;
        turn.start();
        do {
            qsizetype end = FileHandler::SliceEnd(loadText_, loadedUpTo_);
            // The toolkit lays a paragraph out whole each time text is added to it: a
            // line longer than a slice, put in a slice at a time, would be laid out again
            // at every turn (a line of megabytes would take minutes). The rest of such a
            // line goes in at once and is laid out once.
            if (end < loadText_.size() && loadText_[end - 1] != u'\n') {
                const qsizetype lineEnd = loadText_.indexOf(u'\n', end);
                end = lineEnd < 0 ? loadText_.size() : lineEnd + 1;
            }
            // At the end, in the format of the text before it, as one plain-text load would.
            QTextCursor atEnd(doc);
            atEnd.movePosition(QTextCursor::End);
            atEnd.insertText(loadText_.mid(loadedUpTo_, end - loadedUpTo_));
            loadedUpTo_ = end;
        } while (loadedUpTo_ < loadText_.size() && turn.elapsed() < kSliceTurnMs);
        doc->setPageSize(page);
        Undo_->IgnoreChange(!recording);
    }
    if (loadedUpTo_ < loadText_.size())
        return;
    stopLoad();
    setPanelText(4, FileHandler::FormatFileSize(RTF_->textLength()));
    emit textLoaded();
}

bool frmMain::readAside(const QString& path, QString& text, QString* error, bool showHead)
{
    closedWhileReading_ = false;
    // The file's first lines shown while the rest is read: the editor is read-only
    // and the load goes on from them once the whole file is read (if it reads so).
    const auto head = [this](const QString& lines) {
        if (closedWhileReading_ || RTF_->textLength() != 0)
            return;
        headShown_ = lines;
        loading_ = true;
        RTF_->setReadOnly(true);
        setUpdatesEnabled(true);
        RTF_->setPlainText(lines);
    };
    bool read = false;
    {
        const QScopedValueRollback<bool> reading(reading_, true);
        // Only a file of several slices: a smaller one goes in at once, as before.
        const bool large = showHead && QFileInfo(path).size() > 4 * FileHandler::kLoadSlice;
        read = FileHandler::ReadTextFileAside(path, text, textRecord_, error,
                                              large ? std::function<void(const QString&)>(head) : nullptr,
                                              FileHandler::kLoadSlice);
    }
    if (!read || closedWhileReading_) {
        // Nothing of a file that could not be read stays shown.
        if (!std::exchange(headShown_, QString()).isNull()) {
            stopLoad();
            RTF_->setText(QString());
        }
    }
    if (closedWhileReading_) {
        // Closed meanwhile: the text goes nowhere, and nothing is said.
        closedWhileReading_ = false;
        text.clear();
        if (error)
            error->clear();
        return false;
    }
    return read;
}

void frmMain::finishLoad()
{
    // While the file is read (the user's input waiting), only the first lines are there
    // and nothing more can come yet.
    if (!loading_ || !headShown_.isNull())
        return;
    if (finishingLoad_) {
        // Asked again from inside a turn of the loop: the rest goes in now.
        while (loading_)
            appendSlice();
        return;
    }
    const QScopedValueRollback<bool> finishing(finishingLoad_, true);
    BusyPointer busy;
    while (loading_) {
        appendSlice();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (closeAfterLoad_) {
        closeAfterLoad_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void frmMain::stopLoad()
{
    if (!loading_)
        return;
    loading_ = false;
    sliceTimer_->stop();
    loadText_.clear();
    loadedUpTo_ = 0;
    RTF_->setReadOnly(false);
}

void frmMain::insertLoaded(const QString& text, bool sliced)
{
    const QString head = std::exchange(headShown_, QString());
    stopLoad();
    if (!head.isNull()) {
        if (sliced && QStringView(text).startsWith(head)) {
            // The first lines read as the whole file reads: the rest goes on from them.
            if (text.size() == head.size())
                return;
            loadText_ = text;
            loadedUpTo_ = head.size();
            loading_ = true;
            RTF_->setReadOnly(true);
            sliceTimer_->start();
            return;
        }
        RTF_->setText(QString());
    }
    if (sliced && RTF_->textLength() == 0 && text.size() > 4 * FileHandler::kLoadSlice) {
        // The first screen now, the rest at the event loop's turns.
        const qsizetype first = FileHandler::SliceEnd(text, 0);
        {
            const LayoutOnce layout(RTF_);
            RTF_->setPlainText(text.left(first));
        }
        loadText_ = text;
        loadedUpTo_ = first;
        loading_ = true;
        RTF_->setReadOnly(true);
        sliceTimer_->start();
        return;
    }
    // Into an empty editor the text goes as the toolkit's own plain-text load,
    // in the insertion format: the view's cursor is out of the way while it
    // goes in, which makes a large file several times faster to open.
    const LayoutOnce layout(RTF_);
    if (RTF_->textLength() == 0)
        RTF_->setPlainText(platform::TextFile::convertLineEnds(text, platform::LineEnds::Lf));
    else
        RTF_->setSelText(text);
}

bool frmMain::loadRichTextAsPlain(const QString& path, QString* error)
{
    if (!RichTextBox1_->LoadFile(path, platform::RichTextBox::FileType::Rtf, error))
        return false;
    insertLoaded(RichTextBox1_->Text());
    // The file's header, footer and the rest of its head go with the text into a
    // rich-text save; its bookmarks, footnotes and fields have no text to stand at
    // now, so such a save names them before it leaves them out.
    platform::rtf::setKeptParts(*RTF_->document(), platform::rtf::keptParts(*RichTextBox1_->document()));
    return true;
}

bool frmMain::loadText(const QString& path, Startup::LoadKind kind, QString* error)
{
    textRecord_ = FileHandler::NewTextRecord();
    // The file as it is read: a change made while it reads, or after, shows at the next
    // save, whatever the file's size.
    platform::WholeRead reading(path);
    const auto taken = qScopeGuard([&] { fileIdentity_ = reading.identity(); });
    // A pipe, device or socket would be waited on or read for ever.
    if (!platform::TextFile::isRegularFile(path, error))
        return false;
    const qint64 size = QFileInfo(path).size();
    // A text file, or a page too large to be coloured, goes in a slice at a time, laid
    // out as its first lines come, so that they show at once.
    const bool sliced =
        kind == Startup::LoadKind::Text || (kind == Startup::LoadKind::Html && size > Startup::kColourLimit);
    std::optional<LayoutOnce> layout;
    if (!sliced)
        layout.emplace(RTF_);
    const auto readSliced = [&] {
        QString text;
        if (!readAside(path, text, error, true))
            return false;
        layout.emplace(RTF_);
        insertLoaded(text, true);
        return true;
    };
    switch (kind) {
    case Startup::LoadKind::Word:
        return OpenWordDocument(path);
    case Startup::LoadKind::Html: {
        if (sliced) {
            if (!readSliced())
                return false;
        } else {
            QString text;
            if (!FileHandler::ReadTextFile(path, text, &textRecord_, error))
                return false;
            insertLoaded(text);
        }
        SelFont();
        RTF_->setSelStart(0);
        mode5->setChecked(true);
        mode4->setChecked(false);
        if (size <= Startup::kColourLimit) {
            mode4->setChecked(true);
            HTMLViewMode();
            HTMLLink();
        }
        return true;
    }
    case Startup::LoadKind::RichText:
        if (!loadRichTextAsPlain(path, error))
            return false;
        break;
    case Startup::LoadKind::Text:
        if (!readSliced())
            return false;
        break;
    }
    SelFont();
    mode5->setChecked(false);
    if (size <= Startup::kLinkLimit) {
        mode5->setChecked(true);
        HTMLLink();
    }
    return true;
}

void frmMain::showDocumentName(const QString& caption, const QString& path)
{
    setWindowTitle(caption);
    setPanelText(1, path);
    setPanelText(4, FileHandler::FormatFileSize(RTF_->textLength()));
}

void frmMain::showUntitled()
{
    // After a failed open the window holds an empty, untitled document and says
    // so, as after New: it never names the file it could not read.
    showDocumentName(QStringLiteral("Untitled.txt"), QStringLiteral("File not saved"));
}

bool frmMain::OpenWordDocument(const QString& path)
{
    BusyPointer busy;
    const platform::OfficeSuite::Conversion conversion = office_.convert(path, QStringLiteral("txt:Text (encoded):UTF8"));
    QString text;
    if (!conversion.ok || !FileHandler::ReadTextFile(conversion.output, text)) {
        showMessageSafe(kTitle, kWordError, int(platform::MsgIcon::Critical));
        return false;
    }
    SelFont();
    insertLoaded(text);
    return true;
}

bool frmMain::SaveWordDocument(const QString& path)
{
    BusyPointer busy;
    platform::FileWriter::TemporaryFolder folder;
    bool ok = folder.isValid();
    if (ok) {
        // The converted file is named after the text file it comes from.
        const QString source = QDir(folder.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".txt"));
        // The text handed to the word processor is a name of the window's own.
        const std::optional<QByteArray> text = FileHandler::NewTextRecord().bytesFor(RTF_->Text());
        ok = text && platform::FileWriter::save(platform::FileWriter::OwnName(source), *text).ok();
        platform::OfficeSuite::Conversion conversion;
        if (ok)
            conversion = office_.convert(source, QStringLiteral("doc"));
        // Read as every file is read: the document made of a text of the largest
        // size opened holds its text and the document's frame around it.
        QByteArray converted;
        ok = ok && conversion.ok
             && platform::TextFile::readBytes(conversion.output, converted, nullptr, 2 * FileHandler::kMaxTextFileBytes);
        if (ok)
            ok = platform::TextFile::writeBytes(agreedName(path), converted);
    }
    if (!ok)
        showMessageSafe(kTitle, kWordError, int(platform::MsgIcon::Critical));
    return ok;
}

void frmMain::showMessageSafe(const QString& title, const QString& text, int icon)
{
    platform::showMessage(this, title, text, platform::MsgButtons::Ok, platform::MsgIcon(icon));
}

// ---- File commands ----

bool frmMain::promptToSave(bool withIcon)
{
    if (!DocumentChanged)
        return true;
    const platform::MsgAnswer answer =
        platform::showMessage(this, kTitle, kChangedPrompt, platform::MsgButtons::YesNoCancel,
                              withIcon ? platform::MsgIcon::Information : platform::MsgIcon::None);
    if (answer == platform::MsgAnswer::Cancel)
        return false;
    if (answer == platform::MsgAnswer::Yes)
        return SaveAFile();
    return true;
}

void frmMain::mnuFileNew_Click()
{
    if (!promptToSave(true))
        return;
    stopLoad();
    RTF_->setText(QString());
    setWindowTitle(QStringLiteral("Untitled.txt"));
    setPanelText(1, QStringLiteral("File not saved"));
    setPanelText(4, FileHandler::FormatFileSize(2));
    RTF_->setTag(QString());
    textRecord_ = FileHandler::NewTextRecord();
    fileIdentity_ = {};
    SelFont();
    Undo_->Reset();
    breakEnds_->expect(&textRecord_);
    DocumentChanged = false;
}

void frmMain::mnuFileOpen_Click()
{
    mode4->setChecked(false);
    mode5->setChecked(false);
    if (!promptToSave(true))
        return;
    RTF_->setSelColor(storedColour());
    shell::FileDialogRequest request;
    request.filter = kOpenFilter;
    request.filterIndex = openFilterIndex_;
    request.fileName = dialogFileName_;
    const std::optional<shell::FileChoice> choice = dialogs_->openFile(this, request);
    if (!choice || choice->path.isEmpty())
        return;
    openFilterIndex_ = choice->filterIndex;
    dialogFileName_ = choice->path;
    const QString path = choice->path;

    stopLoad();
    setPanelText(1, QStringLiteral("Loading file...."));
    BulkUpdate = true;
    QString error;
    bool loaded = false;
    {
        BusyPointer busy;
        UpdatesOff frozen(this);
        RTF_->setText(QString());
        SelFont();
        if (Startup::isNfo(path)) {
            QString text;
            {
                const platform::WholeRead reading(path);
                loaded = FileHandler::ReadTextFile(path, text, &textRecord_, &error);
                fileIdentity_ = reading.identity();
            }
            if (loaded) {
                const LayoutOnce layout(RTF_);
                insertLoaded(text);
                SelFont();
                mode5->setChecked(false);
                if (QFileInfo(path).size() <= Startup::kLinkLimit) {
                    mode5->setChecked(true);
                    HTMLLink();
                }
                RTF_->select(0, RTF_->textLength());
                RTF_->setSelFontName(QStringLiteral("Terminal"));
                RTF_->setSelStart(0);
            }
        } else {
            loaded = loadText(path, Startup::openKind(path), &error);
        }
    }
    if (loaded)
        showDocumentName(kPrefix + FileHandler::FileNameOf(path), path);
    else
        showUntitled();
    // A file that could not be read or converted never becomes the document's
    // path, so Save cannot overwrite it with nothing.
    RTF_->setTag(loaded ? path : QString());
    Undo_->Reset();
    breakEnds_->expect(&textRecord_);
    DocumentChanged = false;
    RTF_->setSelStart(0);
    BulkUpdate = false;
    EditEnable();
    if (!loaded && !error.isEmpty())
        showMessageSafe(kOpenError, error, int(platform::MsgIcon::Information));
}

void frmMain::mnuFileSave_Click()
{
    SaveAFile();
}

bool frmMain::writePlainText(const QString& path, QString* error)
{
    // The window turns while the text is taken and the file written: a save asked for
    // meanwhile (by a timer or a posted event) writes nothing, a close comes once the
    // file is written, and what is typed meanwhile, which the file may not hold, leaves
    // the document changed.
    if (saving_)
        return false;
    const QScopedValueRollback<bool> saving(saving_, true);
    editedDuringSave_ = false;
    const QMetaObject::Connection edits =
        connect(Undo_.get(), &clsUndo::StateChanged, this, [this] { editedDuringSave_ = true; });
    const auto done = qScopeGuard([&] {
        disconnect(edits);
        if (closeAfterSave_) {
            closeAfterSave_ = false;
            QTimer::singleShot(0, this, &QWidget::close);
        }
    });
    // Paragraphs as lines of LF: read in one pass, and compared with the lines read
    // by the record's fast path.
    std::optional<QString> paragraphs = FileHandler::ParagraphsTextAside(*RTF_);
    QString text = paragraphs ? std::move(*paragraphs) : RTF_->Text();
    // What was typed while the text was taken is in it (the text is taken again
    // after a change): only what comes from here on is not in the file.
    editedDuringSave_ = false;
    // A declaration changed since the last save (its change to UTF-8 undone, or edited)
    // decides the encoding, so that the bytes written agree with it.
    textRecord_.followDeclaration(text);
    // A guessed reading's letters may be wrong: written as typed, or converted to UTF-8,
    // an edit would go into the file in another charset than the one it is in.
    if (textRecord_.readByGuess() && textRecord_.differs(text)) {
        // A declaration the user typed names it, when the file's bytes are its own.
        std::optional<QByteArray> charset = textRecord_.typedAnswer(text);
        // One typed that the bytes do not fit is no answer: the question says so, and the
        // reading in the charset chosen makes the declaration name it.
        const std::optional<QByteArray> misfit = textRecord_.typedMisfit(text);
        if (!charset)
            charset = platform::CharsetQuestion::ask(this, kTitle, path, misfit.value_or(QByteArray()));
        if (!charset)
            return false; // nothing written, nothing to report
        if (*charset == "windows-1252" && !misfit) {
            textRecord_.confirmReading();
        } else {
            QString why;
            // Each line found by its breaks as the file's line it is, however many are alike.
            const std::optional<std::vector<qsizetype>> sources = breakEnds_->sources();
            // Each letter of the file as the letter it is, wherever it was moved.
            const std::optional<std::vector<platform::TextFileRecord::Span>> kept = breakEnds_->kept();
            const std::optional<QString> again =
                textRecord_.rereadIn(*charset, text, &why, sources ? &*sources : nullptr, kept ? &*kept : nullptr);
            if (!again) {
                platform::showMessage(this, kTitle, why, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
                return false;
            }
            // The window shows the text read again, its history starting anew: an undo
            // back into the guessed reading would give the next save that reading's
            // letters to write in the charset named (or as UTF-8).
            const bool typed = editedDuringSave_;
            {
                // The same lines, their letters read again: each break stays the one it was.
                const BreakEnds::Keep breaks(*breakEnds_);
                Undo_->ReplaceRanges({{0, int(RTF_->Text().size())}}, *again);
            }
            Undo_->Reset();
            editedDuringSave_ = typed;
            text = *again;
        }
    }
    if (!textRecord_.canHold(text)) {
        const QString type = FileHandler::FileExtension(path).toLower();
        std::optional<QString> referenced;
        if (type == QLatin1String("htm") || type == QLatin1String("html")) {
            // A page keeps its encoding (and so its declared charset true): in its text
            // and attribute values a reference stands for the character.
            referenced = textRecord_.withReferences(text);
        }
        if (referenced) {
            text = *referenced;
        } else {
            // Bytes the reading could not read go into UTF-8 as U+FFFD: refused, with the reason.
            const QString lost = platform::TextFile::lostInUtf8(textRecord_.text(), text);
            if (!lost.isEmpty()) {
                platform::showMessage(this, kTitle, lost, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
                return false;
            }
            const platform::MsgAnswer answer = platform::showMessage(
                this, kTitle,
                QStringLiteral("The text holds characters that the file's encoding cannot hold.\r\n"
                               "Do you wish to save it as UTF-8 (any charset it declares changed to UTF-8) ?"),
                platform::MsgButtons::YesNo, platform::MsgIcon::Question);
            if (answer != platform::MsgAnswer::Yes)
                return false; // nothing written, nothing to report
            textRecord_.setEncoding(platform::TextEncoding::Utf8);
            // The declarations changed in the window are in the file too.
            const bool typed = editedDuringSave_;
            declareUtf8(text);
            editedDuringSave_ = typed;
        }
    }
    if (!mayWriteNow(path))
        return false; // nothing written, nothing to report
    // Each break as the break it is: unedited, given back by an undo, or typed.
    textRecord_.setBreakEnds(breakEnds_->all().value_or(std::vector<BreakEnds::End>()));
    // The window's document is the user's file: opened, chosen or named on the command line.
    if (!FileHandler::WriteTextFileAside(text, agreedName(path), textRecord_, error))
        return false;
    // Its breaks are the file's now, as written; a text typed into meanwhile keeps them
    // as they were named.
    if (!editedDuringSave_)
        breakEnds_->nameFrom(textRecord_);
    return true;
}

void frmMain::declareUtf8(QString& text)
{
    // The window's text says what the file says: each declaration is changed in it too.
    // Found in the window's own text, whose positions the undo history takes; the change
    // is recorded there like any edit, so that it can be undone and the edits recorded
    // before it still land where they were made.
    const QList<std::pair<qsizetype, qsizetype>> labels = platform::Charsets::declarationLabels(RTF_->Text());
    if (!labels.isEmpty()) {
        std::vector<std::pair<int, int>> spans;
        spans.reserve(labels.size());
        for (const auto& [from, length] : labels)
            spans.emplace_back(int(from), int(length));
        Undo_->ReplaceRanges(spans, QStringLiteral("utf-8"));
        Undo_->UpdateStateChange();
    }
    text = platform::Charsets::declaringUtf8(text);
}

bool frmMain::mayOverwrite(const QString& path, platform::FileIdentity::Change change)
{
    if (change == platform::FileIdentity::Change::None)
        return true;
    const QString question = change == platform::FileIdentity::Change::Deleted
                                 ? QStringLiteral("Do you wish to save it there again ?")
                                 : QStringLiteral("Do you wish to overwrite it ?");
    return platform::showMessage(this, kTitle,
                                 platform::FileIdentity::describe(path, change) + QStringLiteral("\r\n") + question,
                                 platform::MsgButtons::YesNo, platform::MsgIcon::Warning)
           == platform::MsgAnswer::Yes;
}

bool frmMain::mayWriteNow(const QString& path)
{
    // Asked after every other question of the save, immediately before the write; the
    // file as the user agreed to write over it then is what the writer compares with.
    if (!knownBeforeWrite_)
        return true;
    platform::FileIdentity agreed;
    if (!platform::confirmOverwrite(*knownBeforeWrite_, path, false,
                                    [&](platform::FileIdentity::Change change) { return mayOverwrite(path, change); },
                                    &agreed))
        return false;
    knownBeforeWrite_ = std::move(agreed);
    return true;
}

platform::FileWriter::UsersName frmMain::agreedName(const QString& path) const
{
    // The writer replaces only the file the user agreed to write over: another program's
    // change after the decision fails the save, and the next one asks.
    return knownBeforeWrite_ ? platform::FileWriter::UsersName(path, *knownBeforeWrite_)
                             : platform::FileWriter::UsersName(path);
}

bool frmMain::SaveAFile()
{
    finishLoad(); // a file is written whole, whichever way the save was asked for
    editedDuringSave_ = false;
    const QString path = RTF_->Tag();
    // The file the document was read from, changed or deleted by another program
    // since: written only when the user says so (a deleted one where it was).
    const platform::FileIdentity::Change change = fileIdentity_.changeBeforeWriting(path);
    // The file as the user has now agreed to write over it: a change made while a later
    // question of this save is open is asked about again, immediately before the write.
    platform::FileIdentity agreed;
    if (!platform::confirmOverwrite(fileIdentity_, path, false,
                                    [&](platform::FileIdentity::Change c) { return mayOverwrite(path, c); }, &agreed))
        return false;
    knownBeforeWrite_ = agreed;
    const auto forget = qScopeGuard([this] { knownBeforeWrite_.reset(); });
    if (change != platform::FileIdentity::Change::Deleted && !FileHandler::FileExists(path))
        return saveAs();
    const QString type = FileHandler::FileExtension(path).toLower();
    QString error;
    bool ok = true;
    if (type == QLatin1String("rtf") || type == QLatin1String("doc")) {
        const QString what = type == QLatin1String("rtf") ? QStringLiteral("Any rich text formatting")
                                                          : QStringLiteral("Any document formatting");
        const platform::MsgAnswer answer = platform::showMessage(
            this, path,
            what + QStringLiteral(" in this file will be lost.\r\nDo you wish to save this file using a different name ?"),
            platform::MsgButtons::YesNoCancel, platform::MsgIcon::Warning);
        if (answer == platform::MsgAnswer::Cancel)
            return false;
        if (answer == platform::MsgAnswer::Yes)
            return saveAs();
        if (type == QLatin1String("rtf")) {
            if (!RTF_->mayDropUnkeptParts(this, path, path) || !mayWriteNow(path))
                return false;
            ok = RTF_->SaveFile(agreedName(path), platform::RichTextBox::FileType::Rtf, &error);
        }
        else if (!mayWriteNow(path) || !SaveWordDocument(path))
            return false; // its own message has been shown
    } else {
        ok = writePlainText(path, &error);
    }
    if (!ok) {
        if (!error.isEmpty())
            showMessageSafe(kSaveError, error, int(platform::MsgIcon::Information));
        return false;
    }
    // The file as the writer made it: a change another program makes as soon as it is
    // written is not the window's.
    fileIdentity_ = platform::FileWriter::lastSaveOf(platform::FileWriter::UsersName(path));
    DocumentChanged = editedDuringSave_;
    return true;
}

void frmMain::mnuFileSaveAs_Click()
{
    saveAs();
}

bool frmMain::saveAs()
{
    finishLoad();
    editedDuringSave_ = false;
    shell::FileDialogRequest request;
    request.filter = kSaveFilter;
    request.filterIndex = saveFilterIndex_;
    QString proposed = windowTitle();
    proposed.remove(kPrefix);
    request.fileName = FileHandler::ChangeExtension(proposed, QStringLiteral("txt"));
    const std::optional<shell::FileChoice> choice = dialogs_->saveFile(this, request);
    if (!choice || choice->path.isEmpty())
        return false;
    saveFilterIndex_ = choice->filterIndex;
    QString path = choice->path;
    const bool hasExtension = FileHandler::FileNameOf(path).contains(u'.');
    switch (choice->filterIndex) {
    case 2:
        path = FileHandler::ChangeExtension(path, QStringLiteral("rtf"));
        break;
    case 3:
        path = FileHandler::ChangeExtension(path, QStringLiteral("doc"));
        break;
    case 4:
        if (!hasExtension)
            path += QStringLiteral(".txt");
        break;
    default:
        path = FileHandler::ChangeExtension(path, QStringLiteral("txt"));
        break;
    }
    // The dialog asked before replacing the file it was given; the file that
    // name became with its extension is not replaced unasked either.
    if (path != choice->path && QFileInfo::exists(path)) {
        const platform::MsgAnswer answer = platform::showMessage(
            this, kTitle,
            QDir::toNativeSeparators(path) + QStringLiteral(" already exists.\r\nDo you want to replace it ?"),
            platform::MsgButtons::YesNo, platform::MsgIcon::Warning);
        if (answer != platform::MsgAnswer::Yes)
            return false; // as a cancelled dialog: nothing written
    }
    // Onto the document's own file, which another program changed since: the dialog's
    // question was about a name, this one is about the other program's work.
    platform::FileIdentity agreed;
    if (!platform::confirmOverwrite(fileIdentity_, path, true,
                                    [&](platform::FileIdentity::Change c) { return mayOverwrite(path, c); }, &agreed))
        return false;
    const std::optional<platform::FileIdentity> outer = std::exchange(knownBeforeWrite_, agreed);
    const auto restore = qScopeGuard([&] { knownBeforeWrite_ = outer; });
    QString error;
    bool ok = false;
    switch (choice->filterIndex) {
    case 2:
        if (!RTF_->mayDropUnkeptParts(this, kTitle, path) || !mayWriteNow(path))
            return false;
        ok = RTF_->SaveFile(agreedName(path), platform::RichTextBox::FileType::Rtf, &error);
        break;
    case 3:
        if (!mayWriteNow(path) || !SaveWordDocument(path))
            return false;
        ok = true;
        break;
    default:
        ok = writePlainText(path, &error);
        break;
    }
    dialogFileName_ = path;
    if (!ok) {
        // The document keeps its place and stays changed.
        if (!error.isEmpty())
            showMessageSafe(kSaveError, error, int(platform::MsgIcon::Information));
        return false;
    }
    DocumentChanged = editedDuringSave_;
    showDocumentName(FileHandler::FileNameOf(path), path);
    RTF_->setTag(path);
    fileIdentity_ = platform::FileWriter::lastSaveOf(platform::FileWriter::UsersName(path));
    return true;
}

void frmMain::mnuFileExit_Click()
{
    close();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (saving_) {
        closeAfterSave_ = true;
        event->ignore();
        return;
    }
    if (finishingLoad_) {
        // A command waits for the whole text: the window closes once it has run.
        closeAfterLoad_ = true;
        event->ignore();
        return;
    }
    bool keep = false;
    if (DocumentChanged) {
        const platform::MsgAnswer answer =
            platform::showMessage(this, kTitle, kChangedPrompt, platform::MsgButtons::YesNoCancel);
        if (answer == platform::MsgAnswer::Cancel)
            keep = true;
        else if (answer == platform::MsgAnswer::Yes && !SaveAFile())
            keep = true;
    }
    writeSettings();
    if (keep) {
        event->ignore();
        return;
    }
    event->accept();
    stopLoad();
    if (reading_)
        closedWhileReading_ = true;
    // Every other window of the program goes with this one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
}

void frmMain::writeSettings()
{
    const auto setFlag = [this](const char* key, bool value) {
        settings_.setBool(kApp, kSection, QString::fromLatin1(key), value);
    };
    setFlag("Wordwrap", mnuFormatWordwrap->isChecked());
    setFlag("Statusbar", mnuViewStatusbar->isChecked());
    setFlag("Toolbar", mnuViewToolbar->isChecked());
    if (!isMinimized()) {
        // Unchanged edges keep the twips they were read as, so nothing drifts.
        const QRect twips = geometry_.twipsFor(QRect(frameGeometry().topLeft(), size()));
        settings_.setInt(kApp, kSection, QStringLiteral("MainLeft"), twips.x());
        settings_.setInt(kApp, kSection, QStringLiteral("MainTop"), twips.y());
        settings_.setInt(kApp, kSection, QStringLiteral("MainWidth"), twips.width());
        settings_.setInt(kApp, kSection, QStringLiteral("MainHeight"), twips.height());
    }
    setFlag("mnuViewTop", mnuViewTop->isChecked());
    setFlag("mode2", mode2->isChecked());
    setFlag("mode1", mode1->isChecked());
    setFlag("mode3", mode3->isChecked());
}

// ---- Edit ----

void frmMain::mnuEdit_Click(int index)
{
    UpdatesOff frozen(this);
    switch (index) {
    case 0:
        Undo_->Undo();
        break;
    case 1:
        Undo_->Redo();
        break;
    case 3:
        Undo_->Cut();
        break;
    case 4:
        Undo_->Copy();
        break;
    case 5:
        Undo_->Paste();
        break;
    case 6:
        Undo_->Delete();
        break;
    case 8:
        Undo_->SelectAll();
        break;
    case 9:
        Undo_->SelectAbove();
        break;
    case 10:
        Undo_->SelectBelow();
        break;
    case 12:
        openLink(CurrentLink);
        break;
    case 14:
        mnuEditDate_Click();
        break;
    case 15:
        mnuEditFind_Click();
        break;
    default:
        break;
    }
}

void frmMain::EditEnable()
{
    const bool has = RTF_->SelLength() > 0;
    for (int i : {3, 4, 6})
        mnuEdit_[std::size_t(i)]->setEnabled(has);
    for (int i : {6, 7, 9})
        tbButtons_[std::size_t(i)]->setEnabled(has);
    setPanelText(2, QString::number(RTF_->SelStart()));
    setPanelText(3, QString::number(RTF_->SelLength()));
}

void frmMain::Undo_StateChanged()
{
    mnuEdit_[0]->setEnabled(Undo_->canUndo());
    tbButtons_[13]->setEnabled(Undo_->canUndo());
    mnuEdit_[1]->setEnabled(Undo_->canRedo());
    tbButtons_[14]->setEnabled(Undo_->canRedo());
    DocumentChanged = Undo_->canUndo() || Undo_->canRedo();
}

void frmMain::PasteTimer_Timer()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const bool text = data && data->hasText();
    mnuEdit_[5]->setEnabled(text);
    tbButtons_[8]->setEnabled(text);
}

// ---- Fonts ----

void frmMain::SelFont()
{
    const auto flag = [this](const char* key) {
        return settings_.boolValue(kApp, kSection, QString::fromLatin1(key), false);
    };
    const QString name = storedFontName();
    const double size = storedFontSize();
    const bool bold = flag("Bold");
    const bool italic = flag("Italic");
    const bool strike = flag("StrikeThru");
    const bool underline = flag("Underline");
    const std::int32_t colour = storedColour();
    const bool quiet = Undo_ && Undo_->recording();
    if (quiet)
        Undo_->IgnoreChange(true);
    for (platform::RichTextBox* box : {RTF_, RichTextBox1_}) {
        box->setSelFontName(name);
        box->setSelFontSize(size);
        box->setSelBold(bold);
        box->setSelItalic(italic);
        box->setSelStrikeThru(strike);
        box->setSelUnderline(underline);
        if (box == RichTextBox1_ || !mode4->isChecked())
            box->setSelColor(colour);
    }
    if (quiet)
        Undo_->IgnoreChange(false);
}

// ---- View modes ----

void frmMain::applyWrapMargin(int twips)
{
    if (twips <= 0)
        RTF_->setTargetDevice(platform::RichTextBox::WrapMode::WindowWidth);
    else if (twips >= 200000)
        RTF_->setTargetDevice(platform::RichTextBox::WrapMode::NoWrap);
    else
        RTF_->setTargetDevice(platform::RichTextBox::WrapMode::FixedWidth, twips);
}

void frmMain::mode1_Click()
{
    mode1->setChecked(true);
    mode2->setChecked(false);
    mode3->setChecked(false);
    applyWrapMargin(0);
}

void frmMain::mode2_Click()
{
    mode2->setChecked(true);
    mode1->setChecked(false);
    mode3->setChecked(false);
    applyWrapMargin(200000);
}

void frmMain::mode3_Click()
{
    mode3->setChecked(true);
    mode1->setChecked(false);
    mode2->setChecked(false);
    const std::optional<int> page = printerPageWidth_ ? printerPageWidth_() : std::nullopt;
    if (!page)
        return; // no printer: the checks change, width and margin stay
    if (!isMaximized() && !isMinimized() && !isFullScreen()) {
        const double dpi = platform::logicalDpi(this);
        resize(platform::twipsToPixels(*page - 1200, dpi), height());
    }
    applyWrapMargin(*page - 700);
}

void frmMain::removeFormatting(int caret)
{
    UpdatesOff frozen(this);
    const bool quiet = Undo_->recording();
    Undo_->IgnoreChange(true);
    // The plain text in the stored font and colour, nothing else.
    QTextCharFormat format;
    format.setFontFamilies({storedFontName()});
    format.setFontPointSize(storedFontSize());
    format.setForeground(platform::rtf::colorFromNumber(storedColour()));
    const QString text = RTF_->Text();
    RTF_->setCurrentCharFormat(format);
    {
        const BreakEnds::Keep breaks(*breakEnds_);
        RTF_->setText(text);
    }
    RTF_->setSelStart(caret);
    SelFont();
    if (quiet)
        Undo_->IgnoreChange(false);
}

void frmMain::HTMLViewMode()
{
    namespace HC = HtmlColouring;
    const QString plain = RTF_->Text();
    if (plain.size() < 2)
        return;
    const QString caption = windowTitle();
    setWindowTitle(QStringLiteral("Converting Text......"));
    {
        BusyPointer busy;
        QTextCharFormat font;
        font.setFontFamilies({storedFontName()});
        font.setProperty(QTextFormat::FontFamily, storedFontName());
        font.setFontPointSize(storedFontSize());
        const HC::Colouring colouring = HC::colouring(plain, font);
        // The text goes in anew, coloured: each break stays the one it was.
        const BreakEnds::Keep breaks(*breakEnds_);
        if (colouring.valid) {
            UpdatesOff frozen(this);
            QTextDocument* doc = RTF_->document();
            {
                // The caret waits at the start, keeping its place while the
                // coloured text goes in: carried to the end, bringing it back
                // would lay the whole text out at once.
                QTextCursor start(doc);
                start.setKeepPositionOnInsert(true);
                const QSignalBlocker quiet(RTF_);
                RTF_->setTextCursor(start);
            }
            HC::fillDocument(*doc, plain, colouring);
            RTF_->setTextCursor(QTextCursor(doc)); // a caret that moves with typing again
        } else if (RichTextBox1_->setTextRTF(HC::richText(plain))) {
            // The way through the coloured rich text, for a text the engine
            // cannot colour in place.
            std::vector<HC::FormatRun> runs;
            for (const HC::ColourRun& run : HC::colourRuns(RichTextBox1_->Text(), int(plain.size()))) {
                QTextCharFormat format;
                format.setForeground(platform::rtf::colorFromNumber(run.colour));
                runs.push_back({run.start, run.length, format});
            }
            HC::mergeFormats(*RichTextBox1_->document(), runs,
                             [this](int p) { return RichTextBox1_->toDocumentPosition(p); });
            if (RichTextBox1_->Text().startsWith(plain)) {
                RichTextBox1_->select(0, RichTextBox1_->textLength());
                RichTextBox1_->setSelFontName(storedFontName());
                RichTextBox1_->setSelFontSize(storedFontSize());
                RichTextBox1_->select(int(plain.size()), RichTextBox1_->textLength() - int(plain.size()));
                RichTextBox1_->setSelText(QString());
                RTF_->restoreTextRTF(RichTextBox1_->TextRTF());
            }
        }
    }
    setWindowTitle(caption);
    RTF_->setFocus();
    RTF_->setSelStart(0);
}

void frmMain::HTMLLink()
{
    UpdatesOff frozen(this);
    QTextDocument* doc = RTF_->document();
    if (!mode4->isChecked()) {
        // Earlier link marks and colours go: the stored colour, no underline.
        // A text that has none, as a file just opened, is left alone: a change
        // to all of it has the view lay every line out again.
        QTextCharFormat plain;
        plain.setForeground(platform::rtf::colorFromNumber(storedColour()));
        plain.setFontUnderline(false);
        if (carriesOtherThan(*doc, plain)) {
            QTextCursor all(doc);
            all.select(QTextCursor::Document);
            all.mergeCharFormat(plain);
        }
    }
    HtmlColouring::markLinks(*doc, RTF_->Text(), [this](int p) { return RTF_->toDocumentPosition(p); });
    RTF_->setFocus();
    RTF_->setSelStart(0);
}

void frmMain::mode4_Click()
{
    const int caret = RTF_->SelStart();
    mode4->setChecked(!mode4->isChecked());
    if (mode4->isChecked()) {
        HTMLViewMode();
        RTF_->setSelStart(caret);
    } else {
        removeFormatting(caret);
    }
}

void frmMain::mode5_Click()
{
    mode5->setChecked(!mode5->isChecked());
    const int caret = RTF_->SelStart();
    if (mode5->isChecked()) {
        HTMLLink();
    } else {
        removeFormatting(caret);
        mode4->setChecked(false);
    }
}

void frmMain::setTopmost(bool on)
{
    platform::setTopmost(this, on);
}

void frmMain::mnuViewTop_Click()
{
    mnuViewTop->setChecked(!mnuViewTop->isChecked());
    setTopmost(mnuViewTop->isChecked());
}

void frmMain::mnuViewToolbar_Click()
{
    mnuViewToolbar->setChecked(!mnuViewToolbar->isChecked());
    TB->setVisible(mnuViewToolbar->isChecked());
}

void frmMain::mnuViewStatusbar_Click()
{
    mnuViewStatusbar->setChecked(!mnuViewStatusbar->isChecked());
    statusBar()->setVisible(mnuViewStatusbar->isChecked());
}

// ---- Links under the pointer ----

QString frmMain::GetHyperlink(const QPoint& viewportPoint)
{
    const QTextCursor at = RTF_->cursorForPosition(viewportPoint);
    // The first character of the text changes nothing (position 0 is the same
    // in the document and in the text, so no conversion is needed).
    if (at.position() <= 0)
        return {};
    // Only the paragraph under the pointer is read: words never cross a line end.
    const QTextBlock block = at.block();
    const int offset = at.position() - block.position();
    const Hyperlink::Found found = Hyperlink::find(block.text(), offset);
    // Only what changed is set again: a hover runs on every move of the pointer.
    if (found.picture != panel1Picture_) {
        panel1Picture_ = found.picture;
        if (found.picture == QLatin1String("link"))
            panel1PictureLabel_->setPixmap(linkPicture_);
        else if (found.picture == QLatin1String("mail"))
            panel1PictureLabel_->setPixmap(mailPicture_);
        else
            panel1PictureLabel_->clear();
    }
    if (panelText(1) != found.panelText)
        setPanelText(1, found.panelText);
    const Qt::CursorShape shape = found.hand ? Qt::PointingHandCursor : Qt::IBeamCursor;
    if (RTF_->viewport()->cursor().shape() != shape)
        RTF_->viewport()->setCursor(shape);
    return found.word;
}

void frmMain::openLink(const QString& link)
{
    const std::optional<QString> target = Hyperlink::openTarget(link);
    if (!target)
        return;
    setTopmost(false);
    if (openWithDesktop_)
        openWithDesktop_(*target);
}

void frmMain::RTF_MouseMove(const QPoint& point)
{
    if (mode5->isChecked())
        CurrentLink = GetHyperlink(point);
}

void frmMain::RTF_DblClick()
{
    openLink(CurrentLink);
}

// ---- Drops ----

void frmMain::RTF_Drop(QDropEvent* drop)
{
    const QMimeData* data = drop->mimeData();
    QString first;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) {
                first = url.toLocalFile();
                break;
            }
    // A drop reaches the window while it waits for a file to be read or written (its
    // event loop turns meanwhile): another document begun then would run into the one
    // being read, or be written under its name. It is refused, as the user's keys wait.
    if (first.isEmpty() || waitingOnThread()) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return; // dropped text is never inserted
    }
    drop->acceptProposedAction();
    if (DocumentChanged) {
        const platform::MsgAnswer answer =
            platform::showMessage(this, kTitle, kChangedPrompt, platform::MsgButtons::YesNoCancel);
        if (answer == platform::MsgAnswer::Cancel || (answer == platform::MsgAnswer::Yes && !SaveAFile()))
            return;
    }
    const QString path = FileHandler::LongPathName(platform::PathText::stripQuotes(first));
    stopLoad();
    BulkUpdate = true;
    RTF_->setText(QString());
    SelFont();
    QString error;
    bool loaded = false;
    textRecord_ = FileHandler::NewTextRecord();
    const QString type = FileHandler::FileExtension(path).toLower();
    {
        const platform::WholeRead reading(path);
        if (path.isEmpty() || !platform::TextFile::isRegularFile(path, &error))
            loaded = false;
        else if (type == QLatin1String("rtf"))
            loaded = loadRichTextAsPlain(path, &error);
        else if (type == QLatin1String("doc"))
            loaded = OpenWordDocument(path);
        else {
            QString text;
            loaded = readAside(path, text, &error, true);
            if (loaded)
                insertLoaded(text, true);
        }
        fileIdentity_ = reading.identity();
    }
    if (loaded)
        showDocumentName(FileHandler::FileNameOf(path), path);
    else
        showUntitled();
    RTF_->setTag(loaded ? path : QString());
    BulkUpdate = false;
    EditEnable();
    Undo_->Reset();
    breakEnds_->expect(&textRecord_);
    DocumentChanged = false;
    if (!loaded && !error.isEmpty())
        showMessageSafe(kOpenError, error, int(platform::MsgIcon::Information));
}

bool frmMain::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == windowHandle() && e->type() == QEvent::Expose) {
        if (FirstPaint && windowHandle()->isExposed())
            startFirstPaint();
        return false;
    }
    if (watched == RTF_ || watched == RTF_->viewport()) {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(e);
            // Only files are taken; text (also dragged inside the editor) is refused,
            // and so is everything while a file is read or written.
            if (drag->mimeData() && drag->mimeData()->hasUrls() && !waitingOnThread())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop:
            RTF_Drop(static_cast<QDropEvent*>(e));
            return true;
        default:
            break;
        }
    }
    if (watched == RTF_->viewport()) {
        switch (e->type()) {
        case QEvent::MouseMove:
            RTF_MouseMove(static_cast<QMouseEvent*>(e)->position().toPoint());
            break;
        case QEvent::MouseButtonPress:
            setPanelText(2, QString::number(RTF_->SelStart()));
            setPanelText(3, QString::number(RTF_->SelLength()));
            break;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                RTF_DblClick();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == RTF_) {
        if (e->type() == QEvent::FocusIn)
            SelFont();
    }
    return QMainWindow::eventFilter(watched, e);
}

// The text before the caret as far back as the live colouring looks: the
// paragraphs back to where every mark it asks about has been seen (or the
// start), which decides as the whole text before the caret would.
QString frmMain::textBeforeCaret(const QTextCursor& cursor) const
{
    static const QLatin1String kMarks[] = {QLatin1String("<"),    QLatin1String(">"),   QLatin1String("{"),
                                           QLatin1String("}"),    QLatin1String("<!--"), QLatin1String("-->"),
                                           QLatin1String("\""), QLatin1String("=")};
    // No mark holds a line end, so each paragraph is looked at on its own.
    std::array<bool, std::size(kMarks)> seen{};
    const auto look = [&seen](const QString& piece) {
        bool all = true;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            seen[i] = seen[i] || piece.contains(kMarks[i]);
            all = all && seen[i];
        }
        return all;
    };
    QTextBlock block = cursor.block();
    QStringList pieces{block.text().left(cursor.selectionStart() - block.position())};
    bool all = look(pieces.front());
    while (!all && (block = block.previous()).isValid()) {
        pieces.prepend(block.text());
        all = look(pieces.front());
    }
    return pieces.join(QStringLiteral("\r\n"));
}

// The live colouring while a key is typed, before the key is recorded and
// typed. True: the character went in here (recorded) and the key is swallowed.
bool frmMain::RTF_KeyPress(QKeyEvent* key)
{
    namespace HC = HtmlColouring;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // A new line starts black and not underlined, whatever was in force.
        RTF_->setSelColor(0);
        RTF_->setSelUnderline(false);
        return false;
    }
    if (!mode4->isChecked() || key->text().size() != 1 || !key->text().at(0).isPrint()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QChar typed = key->text().at(0);
    const int caret = RTF_->SelStart();
    const QTextCursor cursor = RTF_->textCursor();
    const QString before = textBeforeCaret(cursor);
    const HC::TypedCharacter step = HC::typedCharacter(before, typed);
    if (step.commentOpener && caret >= 3) {
        RTF_->select(caret - 3, 3);
        RTF_->setSelColor(HC::kComment);
        RTF_->setSelStart(caret);
    }
    if (step.colour)
        RTF_->setSelColor(*step.colour);
    if (!step.insertedByHandler)
        return false;
    Undo_->InsertText(QString(typed), true);
    if (step.colourAfter)
        RTF_->setSelColor(*step.colourAfter);
    return true;
}

// ---- Commands wired with the notepad's dialogs ----

void frmMain::mnuEditDate_Click()
{
    commands_->mnuEditDate_Click();
}

void frmMain::mnuEditFind_Click()
{
    commands_->mnuEditFind_Click();
}

void frmMain::mnuFilePageSetup_Click()
{
    commands_->mnuFilePageSetup_Click();
}

void frmMain::mnuFilePrint_Click()
{
    commands_->mnuFilePrint_Click();
}

void frmMain::mnuFileProperties_Click()
{
    commands_->mnuFileProperties_Click();
}

void frmMain::mnuFileSend_Click()
{
    commands_->mnuFileSend_Click();
}

void frmMain::mnuFormatFont_Click()
{
    commands_->mnuFormatFont_Click();
}

void frmMain::mnuFormatBackcolor_Click()
{
    commands_->mnuFormatBackcolor_Click();
}

void frmMain::mnuFormatStats_Click()
{
    commands_->mnuFormatStats_Click();
}

void frmMain::mnuFileAssociations_Click()
{
    commands_->mnuFileAssociations_Click();
}

void frmMain::mnuTools_Click(int index)
{
    commands_->mnuTools_Click(index);
}

void frmMain::mnuHelpHome_Click()
{
    commands_->mnuHelpHome_Click();
}

void frmMain::mnuAbout_Click()
{
    commands_->mnuAbout_Click();
}

} // namespace notepad
