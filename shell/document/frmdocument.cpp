#include "shell/document/frmdocument.h"

#include "mail/sendmail.h"
#include "platform/widgets/dpi.h"
#include "htmlcolouring/htmlcolouring.h"
#include "platform/core/charsets.h"
#include "platform/core/filewriter.h"
#include "platform/core/folders.h"
#include "platform/pictures/menus.h"
#include "platform/core/settingsstore.h"
#include "platform/gui/desktopopen.h"
#include "platform/core/spellchecker.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"
#include "platform/widgets/richtextbox.h"
#include "platform/widgets/spelldialog.h"
#include "platform/widgets/printpages.h"
#include "platform/gui/rtfformat.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "shell/childtabtext.h"
#include "documentdialogs/documentdialogs.h"
#include "shell/document/documentfiles.h"
#include "shell/document/documenthost.h"
#include "shell/document/editcommands.h"
#include "shell/document/frmfind.h"
#include "shell/document/linkhittest.h"
#include "shell/document/linkpictures.h"
#include "shell/document/ruler.h"
#include "shell/document/selectionformat.h"
#include "shell/pictures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QScopeGuard>
#include <QFileIconProvider>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QCursor>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStyle>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

using shell::DocumentFiles::OpenAction;
using shell::DocumentLayout::WrapMode;

namespace {

// The window's file as its save wrote it, from the writer: a change another program makes
// as soon as the file is written is not the window's.
platform::FileIdentity lastSaveOf(const std::variant<platform::FileWriter::UsersName, platform::FileWriter::OwnName>& file)
{
    return std::visit([](const auto& name) { return platform::FileWriter::lastSaveOf(name); }, file);
}

} // namespace

namespace {

// `text` (a window's text, every line end CR LF) with the ends the file's lines have: each
// line before and after the edited ones ends as its line of the file does, and so does
// an edited line where no line was added or removed; other lines as most lines of the
// file end.
QString withFileLineEnds(const platform::TextFileRecord& file, const QString& text)
{
    const QStringList was = file.text().split(QLatin1Char('\n'));
    const QStringList now = platform::TextFile::convertLineEnds(text, platform::LineEnds::Lf).split(QLatin1Char('\n'));
    qsizetype before = 0;
    while (before < was.size() && before < now.size() && was[before] == now[before])
        ++before;
    qsizetype after = 0;
    while (after < was.size() - before && after < now.size() - before
           && was[was.size() - 1 - after] == now[now.size() - 1 - after])
        ++after;
    QString out;
    for (qsizetype k = 0; k + 1 < now.size(); ++k) {
        out += now[k];
        if (k < before)
            out += file.lineEnd(k);
        else if (k >= now.size() - after)
            out += file.lineEnd(was.size() - (now.size() - k));
        else if (now.size() == was.size())
            out += file.lineEnd(k); // lines edited in place
        else
            out += file.dominantLineEnd();
    }
    return out + now.constLast();
}

const QString kOpenContext = QStringLiteral(" Opening a new file !!!");
const QString kSaveContext = QStringLiteral(" Saving.. File problem !!!");
const QString kSaveAsContext = QStringLiteral(" Saving as.. File problem !!!");
const QString kPrintContext = QStringLiteral(" Form Print v1.04 Vantix");
const QString kPreviewContext = QStringLiteral(" Preview action use Microsoft Word 9.0 or newest !!!");
const QString kLinkContext = QStringLiteral(" Link scan error !!!");
const QString kWordContext = QStringLiteral(" This option Need Microsoft Word 9.0 or newest !!!");
const QString kNotepadContext = QStringLiteral("Velmora : Snding to Pad v1.04 Vantix");
const QString kPadContext = QStringLiteral("Velmora : Sending to Pad v1.04 Vantix");
const QString kCaptureContext = QStringLiteral(" Screen Capture file found error !!!");
const QString kNavigateContext = QStringLiteral("  You must select a address ");
const QString kMailContext = QStringLiteral(" Sending e-mail !!!");
const QString kSpellContext = QStringLiteral(" Spelling check ");
const QString kFindNextContext = QStringLiteral(" Finding file !!!");

// Lays formats over a range of a rich-text control's text (its positions).
void mergeFormats(platform::RichTextBox& box, const std::vector<HtmlColouring::FormatRun>& runs)
{
    HtmlColouring::mergeFormats(*box.document(), runs, [&box](int p) { return box.toDocumentPosition(p); });
}

// The document's plain text with its pictures (U+FFFC in the control's plain
// text) left out, and the caret moved back over the pictures before it.
struct PlainText {
    QString text;
    int caret = 0;
};

PlainText withoutPictures(const QString& text, int caret)
{
    PlainText plain;
    plain.text.reserve(text.size());
    plain.caret = caret;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QChar::ObjectReplacementCharacter) {
            if (i < caret)
                --plain.caret;
        } else {
            plain.text += text.at(i);
        }
    }
    return plain;
}

// Key codes of the old key events that take a snapshot before they go down.
int oldKeyCode(int key)
{
    switch (key) {
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    default:
        return key;
    }
}

// Print previews go to the office suite from a folder of their own, never beside
// the user's document. The folder lives as long as the program, since the suite
// reads the file after it has been started.
// Writes the document under a name of the suite's own (a copy handed to another
// program): never through a link or into another file planted there. The failure's
// message, or empty.
QString saveOwnCopy(const platform::RichTextBox& text, const QString& path, platform::RichTextBox::FileType type)
{
    return platform::FileWriter::save(platform::FileWriter::OwnName(path), text.fileBytes(type)).message();
}

QString previewPath(const QString& caption)
{
    // A folder the suite's writer made for the previews, removed at exit.
    static platform::FileWriter::TemporaryFolder root;
    static int serial = 0;
    if (!root.isValid())
        return QString();
    const QString folder = root.filePath(QString::number(++serial));
    if (!QDir().mkpath(folder))
        return QString();
    QString name = QFileInfo(caption).completeBaseName();
    if (name.isEmpty())
        name = shell::DocumentFiles::kUntitledCaption;
    return QDir(folder).filePath(name + QLatin1String(".rtf"));
}

} // namespace

frmDocument::frmDocument(shell::DocumentHost& host, Services services, QWidget* parent)
    : QWidget(parent),
      host_(host),
      dialogs_(std::move(services.dialogs)),
      office_(std::move(services.office)),
      printerPageWidth_(std::move(services.printerPageWidth)),
      launcher_(services.launcher ? *services.launcher : platform::Launcher(platform::Folders::installFolder())),
      openWithDesktop_(std::move(services.openWithDesktop)),
      dictionaryFolders_(std::move(services.dictionaryFolders)),
      runSpellDialog_(std::move(services.runSpellDialog))
{
    if (!dialogs_)
        dialogs_ = std::make_unique<shell::QtDocumentDialogs>();
    setObjectName(QStringLiteral("frmDocument"));
    setWindowTitle(shell::DocumentFiles::kUntitledCaption);
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    setAutoFillBackground(true);
    QPalette workspace = palette();
    workspace.setColor(QPalette::Window, workspace.color(QPalette::Dark));
    setPalette(workspace);
    move(toPixels(60), toPixels(750));
    resize(toPixels(10140), toPixels(3900));

    createControls();
    createMenus();
    createRuler();
    Form_Load();
    // The control's selection events reach the window only now that the menus and
    // the ruler they update exist.
    connect(rtfText_, &platform::RichTextBox::SelChange, this, [this] { rtfText_SelChange(); });
}

frmDocument::~frmDocument()
{
    // A colouring still under way ends quietly: its end is no news to a window
    // that is going.
    backgroundColouring_->disconnect(this);
    backgroundColouring_->cancel();
}

// ---- Building the form ----

void frmDocument::createControls()
{
    rtfText_ = new platform::RichTextBox(this);
    rtfText_->setObjectName(QStringLiteral("rtfText"));
    letters_ = new platform::DocumentLetters(rtfText_, this);
    rtfText_->setFont(QFont(QStringLiteral("Tahoma"), 12));
    rtfText_->setGeometry(toPixels(shell::DocumentLayout::kTextOrigin.x()),
                          toPixels(shell::DocumentLayout::kTextOrigin.y()), toPixels(825), toPixels(555));
    // The window's snapshot history is the document's undo; the control keeps no
    // history of its own (Ctrl+Z and Ctrl+Y reach the window's items, see eventFilter).
    rtfText_->setUndoRedoEnabled(false);
    rtfText_->installEventFilter(this);
    rtfText_->viewport()->installEventFilter(this);
    // Giving the window the focus gives it to the document.
    setFocusProxy(rtfText_);
    connect(rtfText_, &platform::RichTextBox::Change, this, [this] { rtfText_Change(); });
    backgroundColouring_ = new shell::BackgroundColouring(*rtfText_->document(), rtfText_, this);
    connect(backgroundColouring_, &shell::BackgroundColouring::finished, this, &frmDocument::htmlViewColoured);

    RichTextBox1_ = new platform::RichTextBox(this);
    RichTextBox1_->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1_->setFont(QFont(QStringLiteral("Tahoma"), 10));
    RichTextBox1_->hide();

    // The pointer handling of link mode (see eventFilter): moves are tracked, and
    // a right click pops up the window's Edit menu instead of the control's own.
    rtfText_->viewport()->setMouseTracking(true);
    rtfText_->setContextMenuPolicy(Qt::PreventContextMenu);

    cmdContact_ = new QPushButton(QStringLiteral("Send e-mail"), this);
    cmdContact_->setObjectName(QStringLiteral("cmdContact"));
    QFont contactFont(QStringLiteral("Tahoma"));
    contactFont.setPointSizeF(8.25);
    cmdContact_->setFont(contactFont);
    cmdContact_->resize(toPixels(1395), toPixels(330));
    cmdContact_->hide();
    connect(cmdContact_, &QPushButton::clicked, this, [this] { cmdContact_Click(); });
}

QAction* frmDocument::addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                              const std::function<void()>& handler)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) {
        // Shown in the menu; the text control hands these keys to the item (see
        // eventFilter), so several document windows never compete for them.
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        shortcutActions_.append(action);
    }
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void frmDocument::createMenus()
{
    mnuFile_ = new QMenu(QStringLiteral("&File"), this);
    mnuFile_->setObjectName(QStringLiteral("mnuFile"));
    addItem(mnuFile_, "mnuFileNew", QStringLiteral("&New Document"), QKeySequence(Qt::CTRL | Qt::Key_N),
            [this] { mnuFileNew_Click(); });
    addItem(mnuFile_, "mnuFileOpen", QStringLiteral("&Open File"), QKeySequence(Qt::CTRL | Qt::Key_O),
            [this] { mnuFileOpen_Click(); });
    mnuFile_->addSeparator();
    addItem(mnuFile_, "mnuFileSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
            [this] { mnuFileSave_Click(); });
    addItem(mnuFile_, "mnuFileSaveAs", QStringLiteral("Save &As"), {}, [this] { mnuFileSaveAs_Click(); });
    mnuFile_->addSeparator();
    addItem(mnuFile_, "mnuFilePrint", QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
            [this] { mnuFilePrint_Click(); });
    addItem(mnuFile_, "mnuFilePrintPreview", QStringLiteral("Print Pre&view"), {},
            [this] { mnuFilePrintPreview_Click(); });
    addItem(mnuFile_, "mnuFilePageSetup", QStringLiteral("Pade Set&up"), {}, [this] { mnuFilePageSetup_Click(); });
    mnuFile_->addSeparator();
    mnuFileSend_ = mnuFile_->addMenu(QStringLiteral("Se&nd"));
    mnuFileSend_->setObjectName(QStringLiteral("mnuFileSend"));
    addItem(mnuFileSend_, "mnuFileSend1", QStringLiteral("MS &Word"), {}, [this] { mnuFileSend1_Click(); });
    addItem(mnuFileSend_, "mnuFileSend2", QStringLiteral("Outlook Express"), {}, [this] { mnuFileSend2_Click(); });
    addItem(mnuFileSend_, "mnuFileSend3", QStringLiteral("MS &Notepad"), {}, [this] { mnuFileSend3_Click(); });
    addItem(mnuFileSend_, "mnuFileSend4", QStringLiteral("MS &Wordpad"), {}, [this] { mnuFileSend4_Click(); });
    addItem(mnuFileSend_, "mnuFileSendQuarn", QStringLiteral("&Quarn Notead"), {},
            [this] { mnuFileSendQuarn_Click(); });
    addItem(mnuFileSend_, "mnuFileSendSource", QStringLiteral("Quarn Source Edit"), {},
            [this] { mnuFileSendSource_Click(); });
    mnuFile_->addSeparator();
    addItem(mnuFile_, "mnuFileExit", QStringLiteral("C&lose"), {}, [this] { mnuFileExit_Click(); });

    mnuEdit_ = new QMenu(QStringLiteral("&Edit"), this);
    mnuEdit_->setObjectName(QStringLiteral("mnuEdit"));
    mnuEditUndo_ = addItem(mnuEdit_, "mnuEditUndo", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                           [this] { mnuEditUndo_Click(); });
    Redo_ = addItem(mnuEdit_, "Redo", QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y),
                    [this] { Redo_Click(); });
    mnuEdit_->addSeparator();
    mnuEditCut_ = addItem(mnuEdit_, "mnuEditCut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
                          [this] { mnuEditCut_Click(); });
    mnuEditCopy_ = addItem(mnuEdit_, "mnuEditCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                           [this] { mnuEditCopy_Click(); });
    addItem(mnuEdit_, "mnuEditPaste", QStringLiteral("&Paste"), {}, [this] { mnuEditPaste_Click(); });
    mnuEdit_->addSeparator();
    addItem(mnuEdit_, "SelectAll", QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A),
            [this] { SelectAll_Click(); });
    mnuEdit_->addSeparator();
    addItem(mnuEdit_, "mnuEditFind", QStringLiteral("Find Text"), QKeySequence(Qt::CTRL | Qt::Key_F),
            [this] { mnuEditFind_Click(); });
    mnuEditFindNext_ = addItem(mnuEdit_, "mnuEditFindNext", QStringLiteral("Find &Next"),
                               QKeySequence(Qt::CTRL | Qt::Key_H), [this] { mnuEditFindNext_Click(); });
    line95_ = mnuEdit_->addSeparator();
    line95_->setObjectName(QStringLiteral("line95"));
    NavigatAsWebpage_ = addItem(mnuEdit_, "NavigatAsWebpage", QStringLiteral("&Navigate as Webpage"), {},
                                [this] { NavigatAsWebpage_Click(); });
    mnuEdit_->addSeparator();
    addItem(mnuEdit_, "SpellCheck99", QStringLiteral("&Spell Check text"), QKeySequence(Qt::Key_F7),
            [this] { SpellCheck99_Click(); });
    mnuEdit_->addSeparator();
    mnuEditFont_ = addItem(mnuEdit_, "mnuEditFont", QStringLiteral("Text &Font"), {}, [this] { mnuEditFont_Click(); });
    mnuEditColor_ =
        addItem(mnuEdit_, "mnuEditColor", QStringLiteral("Text C&olor"), {}, [this] { mnuEditColor_Click(); });
    // Shown in place of the two above while a picture is selected; what it does
    // with the picture belongs to the picture commands.
    mnuEditObject_ = mnuEdit_->addAction(QStringLiteral("&Edit Picture"));
    mnuEditObject_->setObjectName(QStringLiteral("mnuEditObject"));
    mnuEditObject_->setVisible(false);

    mnuMode_ = new QMenu(QStringLiteral("&View"), this);
    mnuMode_->setObjectName(QStringLiteral("mnuMode"));
    mode2_ = addItem(mnuMode_, "mode2", QStringLiteral("&Word Warp"), {}, [this] { mode2_Click(); });
    mode1_ = addItem(mnuMode_, "mode1", QStringLiteral("&No Warp"), {}, [this] { mode1_Click(); });
    mode3_ = addItem(mnuMode_, "mode3", QStringLiteral("&WYSIWYG"), {}, [this] { mode3_Click(); });
    for (QAction* mode : {mode1_, mode2_, mode3_})
        mode->setCheckable(true);
    mode4_ = addItem(mnuMode_, "mode4", QStringLiteral("My Format"), {}, [this] { mode4_Click(); });
    mode4_->setVisible(false);
    mnuMode_->addSeparator();
    // Both flip their own check as they are chosen; the handlers read it.
    HTMLCode_ = addItem(mnuMode_, "HTMLCode", QStringLiteral("HTML &Code"), {}, [this] { htmlCodeToggled(); });
    mode5_ = addItem(mnuMode_, "mode5", QStringLiteral("HTML &Link"), {}, [this] { linkModeToggled(); });
    HTMLCode_->setCheckable(true);
    mode5_->setCheckable(true);
    mnuMode_->addSeparator();
    QMenu* mnuView = mnuMode_->addMenu(QStringLiteral("&Toolbars"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    // Each item flips its own check as it is chosen; the bars are the frame's. The
    // document bar and the category bar are flipped, not set from the check, so a
    // check can disagree with a bar another window flipped.
    mnuViewToolbar_ = addItem(mnuView, "mnuViewToolbar", QStringLiteral("View &Toolbar"), {},
                              [this] { host_.toggleDocumentBar(); });
    mnuViewStatusBar_ = addItem(mnuView, "mnuViewStatusBar", QStringLiteral("View &Statusbar"), {},
                                [this] { host_.setStatusBarVisible(mnuViewStatusBar_->isChecked()); });
    WindowsBar_ = addItem(mnuView, "WindowsBar", QStringLiteral("&Category Bar"), {},
                          [this] { host_.toggleCategoryBar(); });
    for (QAction* bar : {mnuViewToolbar_, mnuViewStatusBar_, WindowsBar_})
        bar->setCheckable(true);
    mnuViewToolbar_->setChecked(true);
    mnuViewToolbar_->setVisible(host_.hasBars());
    WindowsBar_->setVisible(host_.hasBars());
    mnuViewStatusBar_->setChecked(true);

    mnuFormat_ = new QMenu(QStringLiteral("F&ormat"), this);
    mnuFormat_->setObjectName(QStringLiteral("mnuFormat"));
    addItem(mnuFormat_, "LowerCase", QStringLiteral("&Lower Case"), {}, [this] { LowerCase_Click(); });
    addItem(mnuFormat_, "UpperCase", QStringLiteral("&Upper Case"), {}, [this] { UpperCase_Click(); });
    addItem(mnuFormat_, "SentenceCase", QStringLiteral("&Sentence Case"), {}, [this] { SentenceCase_Click(); });
    mnuFormat_->addSeparator();
    addItem(mnuFormat_, "SubScript", QStringLiteral("Su&b Script"), {}, [this] { SubScript_Click(); });
    addItem(mnuFormat_, "SuperScript", QStringLiteral("Sup&er Script"), {}, [this] { SuperScript_Click(); });
    addItem(mnuFormat_, "NOScript", QStringLiteral("&NO Script"), {}, [this] { NOScript_Click(); });

    mnuTools_ = new QMenu(QStringLiteral("&Tools"), this);
    mnuTools_->setObjectName(QStringLiteral("mnuTools"));
    addItem(mnuTools_, "mnuToolsCapture", QStringLiteral("Quarn &Capture"), QKeySequence(Qt::CTRL | Qt::Key_G),
            [this] { mnuToolsCapture_Click(); });
    // The picture editor opens afresh on its hand-over picture, as Insert Picture does.
    addItem(mnuTools_, "mnuToolsPaint", QStringLiteral("Quarn &Paint"), {}, [this] { mnuEditPasteSpecial_Click(); });
    addItem(mnuTools_, "mnuToolsPad", QStringLiteral("Quarn &Notepad"), {}, [this] { mnuToolsPad_Click(); });
    addItem(mnuTools_, "mnuToolsWebedit", QStringLiteral("Quarn &Web Edit"), {},
            [this] { mnuToolsWebedit_Click(); });
    addItem(mnuTools_, "mnuToolsSource", QStringLiteral("Quarn Source Edit"), {},
            [this] { mnuToolsSource_Click(); });

    // Top-level items without a menu of their own: they pop up the frame's.
    const auto topLevel = [this](const char* name, const QString& caption, void (frmDocument::*handler)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mnuPlugs_ = topLevel("mnuPlugs", QStringLiteral("Plugs"), &frmDocument::mnuPlugs_Click);
    mnuWindow_ = topLevel("mnuWindow", QStringLiteral("&Windows"), &frmDocument::mnuWindow_Click);
    mnuHelp_ = topLevel("mnuHelp", QStringLiteral("&Help"), &frmDocument::mnuHelp_Click);
    createInsertItems();
    pictures::applyMenuIcons(menuBarItems());

    // The shortcuts work while the keyboard is in the document, also when the frame
    // does not show these menus.
    addActions(shortcutActions_);
}

QList<QAction*> frmDocument::menuBarItems()
{
    return {mnuFile_->menuAction(), mnuEdit_->menuAction(), mnuMode_->menuAction(), mnuFormat_->menuAction(),
            mnuTools_->menuAction(), mnuPlugs_, mnuWindow_, mnuHelp_};
}

// ---- Load, activation, layout and close ----

void frmDocument::Form_Load()
{
    // A new form stays hidden until its maker shows it; it is not hidden here, or
    // it would stay hidden inside the frame's sub-window.

    // The frame's font boxes; a size of 13 or more leaves the control's own size.
    QFont font = rtfText_->font();
    const QString family = host_.fontNameText();
    if (!family.isEmpty())
        font.setFamily(family);
    bool isNumber = false;
    const double size = host_.fontSizeText().trimmed().toDouble(&isNumber);
    if (isNumber && size > 0 && size < 13)
        font.setPointSizeF(size);
    rtfText_->setFont(font);

    tag_ = QStringLiteral("Document");

    const std::optional<int> pageWidth = printerPageWidth();
    printerAvailable_ = pageWidth.has_value();
    page_ = shell::DocumentLayout::pageGeometry(pageWidth);

    wrapMode_ = WrapMode::Wysiwyg;
    setWrapChecks(wrapMode_);
    mode5_->setChecked(true);

    QWidget* outer = outerWindow();
    if (!(outer->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // The form is the window until the frame puts it into a sub-window.
        outer->resize(toPixels(page_.pageWidth - 1000), toPixels(5000));
    }

    rtfText_->resize(toPixels(page_.textWidth), rtfText_->height());
    ruler_->load(page_.textWidth);
    rtfText_->setRightMargin(page_.textWidth);
    applyPrinterLineWidth();
}

void frmDocument::Form_Activate()
{
    host_.showDocumentBar();
    host_.selectTab(*this);
    QWidget* outer = outerWindow();
    using shell::DocumentLayout::ActivationState;
    switch (shell::DocumentLayout::activationState(host_.windowStyle())) {
    case ActivationState::Maximized:
        if (!outer->isMaximized())
            outer->setWindowState((outer->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    case ActivationState::Normal:
        if (outer->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            outer->setWindowState(Qt::WindowNoState);
        break;
    case ActivationState::MaximizedShown:
        if (!outer->isMaximized())
            outer->setWindowState((outer->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        outer->show();
        break;
    case ActivationState::Shown:
        outer->show();
        break;
    }
}

void frmDocument::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmDocument::Form_Resize()
{
    QWidget* outer = outerWindow();
    if (!rtfText_ || outer->isMinimized())
        return;
    const QSize window(toTwips(outer->width()), toTwips(outer->height()));
    const QSize client(toTwips(width()), toTwips(height()));
    const bool normal = !(outer->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const shell::DocumentLayout::TextLayout layout =
        shell::DocumentLayout::layoutText(wrapMode_, window, client, page_.textWidth, normal);

    if (wrapMode_ == WrapMode::Wysiwyg && window.width() < page_.textWidth)
        applyPrinterLineWidth();
    if (layout.position)
        rtfText_->move(toPixels(layout.position->x()), toPixels(layout.position->y()));
    if (layout.size)
        rtfText_->resize(toPixels(layout.size->width()), toPixels(layout.size->height()));
    if (layout.rightMargin)
        rtfText_->setRightMargin(*layout.rightMargin);
    if (wrapMode_ == WrapMode::NoWrap)
        rtfText_->setTargetDevice(platform::RichTextBox::WrapMode::NoWrap);
    else if (wrapMode_ == WrapMode::WordWrap)
        rtfText_->setTargetDevice(platform::RichTextBox::WrapMode::WindowWidth);
    placeContact();
}

void frmDocument::closeEvent(QCloseEvent* event)
{
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}

bool frmDocument::Form_Unload()
{
    // The hand-over file for the other programs, written on every close. A copy
    // that cannot be written is said before the window goes, and the user may keep
    // the window; it is no reason to keep every window open for good, so Yes closes.
    // It holds text the user may have chosen not to save: only its owner reads it.
    // A name of the suite's own: never written through a link planted there.
    const QString handOver = platform::Folders::suitePath(QStringLiteral("Temp/default.bak"));
    QString text = rtfText_->Text();
    text.remove(QChar::ObjectReplacementCharacter);
    const platform::WriteResult copied = platform::FileWriter::save(
        platform::FileWriter::OwnName(handOver), platform::TextFile::encode(text), platform::FileWriter::Rights::OwnerOnly);
    if (!copied &&
        platform::showMessage(this, host_.frameCaption(),
                              QStringLiteral("%1\nThe other programs will not find this text there. Close the window anyway?")
                                  .arg(copied.message()),
                              platform::MsgButtons::YesNo, platform::MsgIcon::Warning) != platform::MsgAnswer::Yes)
        return false;

    if (!settleChanges())
        return false;
    host_.hideDocumentBar();
    host_.removeTab(*this);
    return true;
}

void frmDocument::mnuFileExit_Click()
{
    outerWindow()->close();
}

// ---- Line layouts and bars ----

void frmDocument::setWrapChecks(WrapMode mode)
{
    mode1_->setChecked(mode == WrapMode::NoWrap);
    mode2_->setChecked(mode == WrapMode::WordWrap);
    mode3_->setChecked(mode == WrapMode::Wysiwyg);
}

void frmDocument::applyPrinterLineWidth()
{
    // Without a printer the lines are not tied to a printer's line.
    if (printerAvailable_)
        rtfText_->setTargetDevice(platform::RichTextBox::WrapMode::FixedWidth, page_.textWidth);
}

void frmDocument::mode1_Click()
{
    wrapMode_ = WrapMode::NoWrap;
    setWrapChecks(wrapMode_);
    rtfText_->setTargetDevice(platform::RichTextBox::WrapMode::NoWrap);
    Form_Resize();
}

void frmDocument::mode2_Click()
{
    wrapMode_ = WrapMode::WordWrap;
    setWrapChecks(wrapMode_);
    rtfText_->setTargetDevice(platform::RichTextBox::WrapMode::WindowWidth);
    Form_Resize();
}

void frmDocument::mode3_Click()
{
    applyPrinterLineWidth();
    wrapMode_ = WrapMode::Wysiwyg;
    setWrapChecks(wrapMode_);
    Form_Resize();
}

void frmDocument::mnuViewToolbar_Click()
{
    mnuViewToolbar_->trigger();
}

void frmDocument::mnuViewStatusBar_Click()
{
    mnuViewStatusBar_->trigger();
}

void frmDocument::WindowsBar_Click()
{
    WindowsBar_->trigger();
}

// ---- Change mark and history ----

void frmDocument::rtfText_Change()
{
    rtfText_->setTag(shell::DocumentFiles::kChanged);
    mnuEditUndo_->setEnabled(history_.pos() > 0);
}

void frmDocument::PushUndoSnapshot()
{
    history_.push(rtfText_->TextRTF(), rtfText_->SelStart());
}

void frmDocument::ReserUndoCounter()
{
    history_.reset(rtfText_->TextRTF(), rtfText_->SelStart());
    mnuEditUndo_->setEnabled(false);
}

void frmDocument::restoreSnapshot(const shell::DocumentHistory::Snapshot& snapshot)
{
    rtfText_->restoreTextRTF(snapshot.text);
    rtfText_->setSelStart(snapshot.caret);
}

void frmDocument::mnuEditUndo_Click()
{
    if (history_.pos() == 0)
        return;
    Redo_->setEnabled(true);
    const auto snapshot = history_.undo([this] {
        return shell::DocumentHistory::Snapshot{rtfText_->TextRTF(), rtfText_->SelStart()};
    });
    if (snapshot)
        restoreSnapshot(*snapshot);
}

void frmDocument::Redo_Click()
{
    const shell::DocumentHistory::RedoStep step = history_.redo();
    if (step.restore)
        restoreSnapshot(*step.restore);
    if (step.disableRedo)
        Redo_->setEnabled(false);
}

bool frmDocument::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == rtfText_) {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QKeySequence pressed(key->keyCombination());
            for (QAction* action : std::as_const(shortcutActions_)) {
                if (action->shortcut() != pressed)
                    continue;
                // The window's own items win over the control's keys of the same
                // name (its own undo, cut and copy).
                if (event->type() == QEvent::ShortcutOverride) {
                    event->accept();
                } else if (action->isEnabled()) {
                    action->trigger();
                }
                return true;
            }
            // While "Send e-mail" shows it is the window's cancel button: Esc,
            // which the text has no use for, presses it. Enter stays the text's
            // paragraph key; it presses the button only from outside the text.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && cmdContact_->isVisible()) {
                if (event->type() == QEvent::ShortcutOverride)
                    event->accept();
                else
                    cmdContact_Click();
                return true;
            }
            if (event->type() == QEvent::KeyPress) {
                if (history_.keyDown(oldKeyCode(key->key()), rtfText_->textLength() == 0))
                    PushUndoSnapshot();
                // A character the control is about to type: not a control key, and
                // not with Ctrl (which the control does not type either).
                const QString typed = key->text();
                const Qt::KeyboardModifiers control = key->modifiers() & ~Qt::ShiftModifier;
                if (typed.size() == 1 && control != Qt::ControlModifier
                    && (typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\r') || typed.at(0) == QLatin1Char('\t'))
                    && rtfText_KeyPress(typed.at(0)))
                    return true;
            }
        }
    } else if (watched == rtfText_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool right = mouse->button() == Qt::RightButton;
            if (history_.mouseDown(right))
                PushUndoSnapshot();
            cmdContact_->hide();
            if (right) {
                // The press is the window's: it goes neither to the control nor on
                // to the frame's client area.
                mnuEdit_->popup(mouse->globalPosition().toPoint());
                return true;
            }
            const int at = rtfText_->charFromPos(mouse->position().toPoint());
            const int from = rtfText_->SelStart();
            const bool inSelection = rtfText_->SelLength() > 0 && at >= from && at < from + rtfText_->SelLength();
            dragFrom_ = inSelection && mouse->button() == Qt::LeftButton
                ? std::optional<QPoint>(mouse->position().toPoint())
                : std::nullopt;
            dragCopied_ = false;
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (dragFrom_ && !dragCopied_ && (mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - *dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
                // The selection that starts to be dragged is also on the clipboard.
                QGuiApplication::clipboard()->clear();
                rtfText_->copy();
                dragCopied_ = true;
            }
            if (mode5_->isChecked())
                LinkUnderPointer_ = LinkAtPoint(mouse->position().toPoint());
            break;
        }
        case QEvent::MouseButtonRelease:
            dragFrom_.reset();
            break;
        case QEvent::MouseButtonDblClick:
            NavigatAsWebpage_Click();
            break;
        case QEvent::Drop:
            QGuiApplication::clipboard()->clear();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Clipboard ----

void frmDocument::mnuEditCut_Click()
{
    QGuiApplication::clipboard()->clear();
    PushUndoSnapshot();
    rtfText_->cut();
}

void frmDocument::mnuEditCopy_Click()
{
    QGuiApplication::clipboard()->clear();
    rtfText_->copy();
}

void frmDocument::mnuEditPaste_Click()
{
    PushUndoSnapshot();
    rtfText_->paste();
}

void frmDocument::SelectAll_Click()
{
    rtfText_->setFocus();
    rtfText_->select(0, rtfText_->textLength());
}

// ---- Spelling, font and colour ----

void frmDocument::SpellCheck99_Click()
{
    PushUndoSnapshot();
    if (!spelling_)
        spelling_ = std::make_unique<platform::SpellChecker>();
    QString error;
    if (!spelling_->loaded() && !spelling_->load(QStringLiteral("en_US"), dictionaryFolders_, &error))
        return reportError(error, kSpellContext);
    platform::SpellDialog dialog(*spelling_, rtfText_->Text(), this);
    if (dialog.atWord()) {
        const bool finished = runSpellDialog_ ? runSpellDialog_(dialog) : dialog.exec() == QDialog::Accepted;
        if (!finished)
            return;
    }
    // Each correction replaces its word where it stands, so the words keep their
    // formats and the rest of the document is not touched.
    for (const platform::SpellSession::Edit& edit : dialog.edits()) {
        rtfText_->select(int(edit.start), int(edit.length));
        rtfText_->setSelText(edit.replacement);
    }
}

void frmDocument::mnuEditFont_Click()
{
    const std::optional<shell::FontChoice> choice = dialogs_->chooseFont(this, lastFont_);
    if (!choice)
        return;
    lastFont_ = choice;
    if (!choice->family.isEmpty())
        rtfText_->setSelFontName(choice->family);
    rtfText_->setSelBold(choice->bold);
    rtfText_->setSelItalic(choice->italic);
    if (choice->size > 0)
        rtfText_->setSelFontSize(choice->size);
    rtfText_->setSelStrikeThru(choice->strikeOut);
    if (choice->colour)
        rtfText_->setSelColor(*choice->colour);
}

void frmDocument::mnuEditColor_Click()
{
    const std::optional<std::int32_t> colour = dialogs_->chooseColour(this, lastColour_);
    if (!colour)
        return;
    lastColour_ = *colour;
    rtfText_->setSelColor(*colour);
    host_.setTextColourButton(*colour);
}

// ---- Find ----

void frmDocument::mnuEditFind_Click()
{
    if (frmFind* find = host_.findDialog())
        find->showModeless();
}

void frmDocument::mnuEditFindNext_Click()
{
    frmFind* find = host_.findDialog();
    if (!find)
        return reportError(QStringLiteral("There is no find dialog."), kFindNextContext);
    const int from = rtfText_->SelStart() + rtfText_->SelLength();
    if (rtfText_->Find(find->findText(), from, -1, find->options()) < 0) {
        reportError(QStringLiteral("Text not found "), QStringLiteral(" !!!"));
        find->searchFailed();
        mnuEditFindNext_->setEnabled(false);
        return;
    }
    rtfText_->setFocus();
}

// ---- Format menu ----

void frmDocument::convertSelection(const std::function<QString(const QString&)>& convert)
{
    const QTextCursor selection = rtfText_->textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    // Plain numbers: a cursor would move with the edits below.
    const int anchor = selection.anchor();
    const int position = selection.position();
    if (start == end)
        return;
    QTextDocument* doc = rtfText_->document();
    QString original;
    original.reserve(end - start);
    for (int i = start; i < end; ++i)
        original += doc->characterAt(i);
    const QString converted = convert(original);
    if (converted.size() != original.size() || converted == original)
        return;
    const auto formatAt = [doc, start](qsizetype i) {
        QTextCursor at(doc);
        at.setPosition(start + int(i) + 1);
        return at.charFormat();
    };
    // Runs of changed characters that share one format are written in one step,
    // each in its own format.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    for (qsizetype i = 0; i < original.size();) {
        if (converted[i] == original[i]) {
            ++i;
            continue;
        }
        const QTextCharFormat format = formatAt(i);
        qsizetype j = i + 1;
        while (j < original.size() && converted[j] != original[j] && formatAt(j) == format)
            ++j;
        edit.setPosition(start + int(i));
        edit.setPosition(start + int(j), QTextCursor::KeepAnchor);
        edit.insertText(converted.mid(i, j - i), format);
        i = j;
    }
    edit.endEditBlock();
    QTextCursor keep(doc);
    keep.setPosition(anchor);
    keep.setPosition(position, QTextCursor::KeepAnchor);
    rtfText_->setTextCursor(keep);
}

void frmDocument::LowerCase_Click()
{
    convertSelection(shell::EditCommands::lowerCase);
}

void frmDocument::UpperCase_Click()
{
    convertSelection(shell::EditCommands::upperCase);
}

void frmDocument::SentenceCase_Click()
{
    convertSelection(shell::EditCommands::sentenceCase);
}

void frmDocument::SubScript_Click()
{
    rtfText_->setSelCharOffset(shell::EditCommands::kSubScriptOffset);
}

void frmDocument::SuperScript_Click()
{
    rtfText_->setSelCharOffset(shell::EditCommands::kSuperScriptOffset);
}

void frmDocument::NOScript_Click()
{
    rtfText_->setSelCharOffset(0);
}

// ---- Ruler and format mirroring ----

void frmDocument::createRuler()
{
    ruler_ = new shell::Ruler(this);
    // The text lies over the sizer strip where they meet, and over the band.
    rtfText_->raise();
    connect(ruler_, &shell::Ruler::textWidthDragged, this, [this](int width) {
        page_.textWidth = width;
        rtfText_->resize(toPixels(width), rtfText_->height());
    });
    connect(ruler_, &shell::Ruler::sizerDropped, this, [this] { sizerDropped(); });
    connect(ruler_, &shell::Ruler::indentsDropped, this,
            [this](const shell::RulerGeometry::Indents& indents) {
                applyIndents(indents.indent, indents.hanging, indents.right);
            });
}

void frmDocument::applyIndents(const std::optional<int>& indent, const std::optional<int>& hanging,
                               const std::optional<int>& right)
{
    if (indent)
        rtfText_->setSelIndent(*indent);
    if (hanging)
        rtfText_->setSelHangingIndent(*hanging);
    if (right)
        rtfText_->setSelRightIndent(*right);
}

void frmDocument::sizerDropped()
{
    // The lines now break at the width the user chose.
    rtfText_->setTargetDevice(platform::RichTextBox::WrapMode::FixedWidth, page_.textWidth);
    rtfText_->setFocus();
    rtfText_SelChange();
}

void frmDocument::rtfText_SelChange()
{
    const shell::SelectionFormat format = shell::selectionFormat(*rtfText_);
    host_.showSelectionFormat(format);
    ruler_->place(rtfText_->SelIndent(), rtfText_->SelHangingIndent(), rtfText_->SelRightIndent());
    mnuEditCut_->setEnabled(format.hasSelection);
    mnuEditCopy_->setEnabled(format.hasSelection);
    mnuEditObject_->setVisible(false);
    mnuEditFont_->setVisible(true);
    mnuEditColor_->setVisible(true);
    if (!format.hasSelection || rtfText_->SelLength() > 1)
        return;
    if (rtfText_->SelText().isEmpty())
        return reportError(QStringLiteral("it is"), QStringLiteral(" "));
    // The picture test asks the document, not the clipboard.
    const bool picture = shell::selectionIsPicture(*rtfText_);
    mnuEditObject_->setVisible(picture);
    mnuEditFont_->setVisible(!picture);
    mnuEditColor_->setVisible(!picture);
}

// ---- Views ----

QString frmDocument::ReplaceText(const QString& patrn, const QString& replStr, const QString& textStr)
{
    return HtmlColouring::ReplaceText(patrn, replStr, textStr);
}

void frmDocument::setScratchPlainText(const QString& text)
{
    RichTextBox1_->setText(QString());
    // Nothing of the scratch control's earlier content carries over to the text.
    RichTextBox1_->setCurrentCharFormat(QTextCharFormat());
    RichTextBox1_->setSelUnderline(false);
    RichTextBox1_->setSelColor(HtmlColouring::kPlain);
    RichTextBox1_->setText(text);
}

bool frmDocument::htmlViewColouring() const
{
    return backgroundColouring_->running();
}

namespace {

// Pages from this size on are coloured in slices after the view shows them.
constexpr qsizetype kBackgroundFrom = 64 * 1024;
// What the synchronous step colours of such a page: about a screenful and more.
constexpr qsizetype kVisibleCharacters = 16 * 1024;

// True when every character and paragraph of the document has one format and
// it holds no table or other frame: its rich text says nothing its coloured
// form would lose.
bool uniformDocument(const QTextDocument& document)
{
    if (!document.rootFrame()->childFrames().isEmpty())
        return false;
    int charFormat = -1;
    int blockFormat = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (blockFormat >= 0 && block.blockFormatIndex() != blockFormat)
            return false;
        blockFormat = block.blockFormatIndex();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const int index = it.fragment().charFormatIndex();
            if (charFormat >= 0 && index != charFormat)
                return false;
            charFormat = index;
        }
    }
    return true;
}

} // namespace

void frmDocument::HTMLViewMode()
{
    namespace HC = HtmlColouring;
    backgroundColouring_->cancel();
    HTMLCode_->setChecked(true);
    const PlainText plain = withoutPictures(rtfText_->Text(), rtfText_->SelStart());
    // The scratch control takes the plain text only where it is worked on.
    if (plain.text.isEmpty())
        return setScratchPlainText(plain.text);

    // The font of the document's selection goes over the whole coloured text,
    // merged as the control's font setters merge it; a selection of mixed fonts
    // or sizes keeps the colouring's.
    const std::optional<double> size = rtfText_->SelFontSize();
    const std::optional<QString> family = rtfText_->SelFontName();
    QTextCharFormat font;
    if (size && *size > 0)
        font.setFontPointSize(*size);
    if (family) {
        font.setFontFamilies({*family});
        font.setProperty(QTextFormat::FontFamily, *family);
    }

    if (plain.text.size() >= kBackgroundFrom && uniformDocument(*rtfText_->document()))
        return colourInBackground(plain.text, plain.caret, font);

    // The colours are laid straight on the document; a text the engine cannot
    // follow takes the way through the coloured rich text.
    const HC::Colouring colouring = HC::colouring(plain.text, font);
    if (!colouring.valid) {
        setScratchPlainText(plain.text);
        return colourThroughRichText(plain.text, plain.caret);
    }

    // A document whose rich text says more than its coloured form (pictures,
    // formatting the colouring drops) stays as it is. The coloured rich text
    // (without the font) is written only when its least possible size does not
    // settle the question.
    const qsizetype documentRtf = rtfText_->TextRTF().size();
    if (HC::richTextSizeAtLeast(colouring) < documentRtf) {
        setScratchPlainText(plain.text);
        HC::applyColouring(*RichTextBox1_->document(), HC::colouring(plain.text));
        if (RichTextBox1_->TextRTF().size() < documentRtf)
            return;
    }

    QTextDocument* doc = rtfText_->document();
    {
        // The caret waits at the start, keeping its place while the coloured text
        // goes in there: carried to the end, it would have to be repainted there
        // when it comes back, which lays the whole new text out at once instead
        // of a piece at a time.
        QTextCursor start(doc);
        start.setKeepPositionOnInsert(true);
        const QSignalBlocker quiet(rtfText_);
        rtfText_->setTextCursor(start);
    }
    doc->setUndoRedoEnabled(false);
    HC::fillDocument(*doc, plain.text, colouring);
    doc->setUndoRedoEnabled(true);
    rtfText_->setTextCursor(QTextCursor(doc));
    rtfText_->setSelStart(plain.caret);
}

// A large page whose document carries no formatting of its own: the text goes
// in with its start coloured at once, the rest plain, and the whole colouring
// follows in slices between events.
void frmDocument::colourInBackground(const QString& plain, int caret, const QTextCharFormat& font)
{
    namespace HC = HtmlColouring;
    qsizetype cut = std::min(plain.size(), kVisibleCharacters);
    if (cut < plain.size()) {
        const qsizetype lineEnd = plain.indexOf(QStringLiteral("\r\n"), cut);
        cut = lineEnd < 0 ? plain.size() : lineEnd + 2;
    }
    backgroundShown_ = cut;
    HC::Colouring shown = HC::colouring(plain.left(cut), font);
    if (!shown.valid)
        shown = HC::Colouring{};
    QTextDocument* doc = rtfText_->document();
    const int documentLength = int(plain.size() - plain.count(QStringLiteral("\r\n")));
    doc->setUndoRedoEnabled(false);
    if (doc->characterCount() - 1 == documentLength) {
        // The document already holds the text, one paragraph per line: only the
        // formats of its start change now, the rest follows with the slices
        // (so the layout of the rest is not thrown away and redone at once).
        int covered = 0;
        for (const HC::FormatRun& run : shown.runs)
            covered += run.length;
        QTextCursor start(doc);
        start.beginEditBlock();
        start.setPosition(covered, QTextCursor::KeepAnchor);
        start.setBlockFormat(QTextBlockFormat());
        start.endEditBlock();
        HC::applyColouring(*doc, shown);
    } else {
        // The text goes in afresh: its start coloured, the rest plain.
        const QTextCharFormat plainFormat = HC::colouring(QStringLiteral("x"), font).runs.front().format;
        int covered = 0;
        for (const HC::FormatRun& run : shown.runs)
            covered += run.length;
        if (covered < documentLength)
            shown.runs.push_back({covered, documentLength - covered, plainFormat});
        QTextCursor start(doc);
        start.setKeepPositionOnInsert(true);
        {
            // As in the view of a small page: the caret waits at the start.
            const QSignalBlocker quiet(rtfText_);
            rtfText_->setTextCursor(start);
        }
        HC::fillDocument(*doc, plain, shown);
        rtfText_->setTextCursor(QTextCursor(doc));
    }
    doc->setUndoRedoEnabled(true);
    rtfText_->setSelStart(caret);
    backgroundColouring_->start(plain, font, rtfText_->toDocumentPosition(caret),
                                [this] { return mode5_->isChecked(); });
}

// The HTML view by writing the coloured rich text and reading it back.
void frmDocument::colourThroughRichText(const QString& plain, int caret)
{
    namespace HC = HtmlColouring;
    if (!RichTextBox1_->setTextRTF(HC::richText(plain)))
        return;
    // The closing paragraph marks of the coloured rich text would add empty lines
    // at the end of the document each time: the document keeps its own text.
    const QString coloured = RichTextBox1_->Text();
    const qsizetype added = coloured.size() - plain.size();
    if (added > 0 && added % 2 == 0 && coloured.startsWith(plain)
        && QStringView(coloured).mid(plain.size()) == QStringLiteral("\r\n").repeated(added / 2)) {
        RichTextBox1_->select(int(plain.size()), int(added));
        RichTextBox1_->setSelText(QString());
    }
    std::vector<HC::FormatRun> runs;
    for (const HC::ColourRun& run : HC::colourRuns(RichTextBox1_->Text(), int(plain.size()))) {
        QTextCharFormat format;
        format.setForeground(platform::rtf::colorFromNumber(run.colour));
        runs.push_back({run.start, run.length, format});
    }
    mergeFormats(*RichTextBox1_, runs);

    if (RichTextBox1_->TextRTF().size() < rtfText_->TextRTF().size())
        return;
    RichTextBox1_->select(0, RichTextBox1_->textLength());
    const std::optional<double> size = rtfText_->SelFontSize();
    const std::optional<QString> family = rtfText_->SelFontName();
    if (size)
        RichTextBox1_->setSelFontSize(*size);
    if (family)
        RichTextBox1_->setSelFontName(*family);
    if (size)
        RichTextBox1_->setSelFontSize(*size);
    rtfText_->restoreTextRTF(RichTextBox1_->TextRTF());
    rtfText_->setSelStart(caret);
}

void frmDocument::HTMLCode_Click()
{
    HTMLCode_->trigger();
}

void frmDocument::htmlCodeToggled()
{
    const int caret = rtfText_->SelStart();
    if (HTMLCode_->isChecked())
        HTMLViewMode();
    else
        replaceWithPlainText(caret);
}

void frmDocument::replaceWithPlainText(int caret)
{
    backgroundColouring_->cancel();
    const PlainText plain = withoutPictures(rtfText_->Text(), caret);
    setScratchPlainText(plain.text);
    rtfText_->restoreTextRTF(RichTextBox1_->TextRTF());
    rtfText_->setSelStart(plain.caret);
}

bool frmDocument::rtfText_KeyPress(QChar typed)
{
    namespace HC = HtmlColouring;
    if (!HTMLCode_->isChecked())
        return false;
    const int caret = rtfText_->SelStart();
    const HC::TypedCharacter step = HC::typedCharacter(QStringView(rtfText_->Text()).left(caret), typed);
    if (step.commentOpener) {
        rtfText_->select(caret - 3, 3);
        rtfText_->setSelColor(HC::kComment);
        // The dash goes where it was typed.
        rtfText_->setSelStart(caret);
    }
    if (step.colour)
        rtfText_->setSelColor(*step.colour);
    if (!step.insertedByHandler)
        return false;
    rtfText_->setSelText(QString(typed));
    if (step.colourAfter)
        rtfText_->setSelColor(*step.colourAfter);
    return true;
}

void frmDocument::HTMLLink()
{
    mode5_->setChecked(true);
    // The links are found first and marked afterwards, straight in the document:
    // nothing else of it changes, so it needs no trip through rich text.
    QTextDocument* doc = rtfText_->document();
    // While a large page's colouring is still being laid, the links are marked
    // at once only in the start it has shown; its slices mark them everywhere
    // (so the whole page is not laid out anew at once).
    const shell::BackgroundColouring::Own own(*backgroundColouring_);
    const QString text = rtfText_->Text();
    const QStringView marked = backgroundColouring_->running() ? QStringView(text).left(backgroundShown_)
                                                               : QStringView(text);
    doc->setUndoRedoEnabled(false);
    HtmlColouring::markLinks(*doc, marked, [this](int p) { return rtfText_->toDocumentPosition(p); });
    doc->setUndoRedoEnabled(true);
    rtfText_->setFocus();
    rtfText_->setSelStart(0);
    rtfText_->ensureCursorVisible();
}

void frmDocument::mode5_Click()
{
    mode5_->trigger();
}

void frmDocument::linkModeToggled()
{
    const int caret = rtfText_->SelStart();
    if (mode5_->isChecked())
        return HTMLLink();
    // The hand shown over links goes.
    rtfText_->viewport()->setCursor(Qt::IBeamCursor);
    const QString caption = windowTitle().toUpper();
    if (caption.endsWith(QLatin1String("DOC")) || caption.endsWith(QLatin1String("RTF")))
        return; // a Word or rich-text document keeps its formatting and links
    replaceWithPlainText(caret);
}

void frmDocument::mode4_Click()
{
    // A document the scratch control cannot take stays as it is.
    if (!RichTextBox1_->setTextRTF(rtfText_->TextRTF()))
        return;
    RichTextBox1_->select(0, RichTextBox1_->textLength());
    RichTextBox1_->setSelBold(false);
    RichTextBox1_->setSelAlignment(platform::RichTextBox::AlignLeft);
    RichTextBox1_->setSelUnderline(false);
    RichTextBox1_->setSelColor(0);
    RichTextBox1_->setSelItalic(false);
    RichTextBox1_->setSelRightIndent(1000);
    RichTextBox1_->setSelIndent(200);
    RichTextBox1_->setSelStart(0);
    rtfText_->restoreTextRTF(RichTextBox1_->TextRTF());
    host_.clearStatusPanel();
}

// ---- File commands ----

bool frmDocument::settleChanges()
{
    const auto ask = [this] {
        host_.playAssistant(QStringLiteral("Suggest"));
        const platform::MsgAnswer answer =
            platform::showMessage(this, host_.frameCaption(), shell::DocumentFiles::saveQuestion(windowTitle()),
                                  platform::MsgButtons::YesNoCancel, platform::MsgIcon::Warning);
        switch (answer) {
        case platform::MsgAnswer::Yes:
            return shell::DocumentFiles::Answer::Yes;
        case platform::MsgAnswer::No:
            return shell::DocumentFiles::Answer::No;
        default:
            return shell::DocumentFiles::Answer::Cancel;
        }
    };
    return shell::DocumentFiles::settleUnsavedChanges(rtfText_->Tag(), ask, [this] { return mnuFileSave_Click(); });
}

void frmDocument::mnuFileNew_Click()
{
    // The new window starts with nothing to save; this window keeps its own mark.
    host_.newDocument();
}

void frmDocument::mnuFileOpen_Click()
{
    if (!settleChanges())
        return;
    host_.playAssistant(QStringLiteral("Read"));
    shell::FileDialogRequest request;
    request.title = QStringLiteral("Open File Resource ");
    request.filter = shell::DocumentFiles::kOpenFilter;
    request.filterIndex = 1;
    request.fileName = dialogFileName_;
    const std::optional<shell::FileChoice> choice = dialogs_->openFile(this, request);
    if (!choice || choice->path.isEmpty())
        return;
    dialogFileName_ = choice->path;
    HTMLCode_->setChecked(false);
    openFile(choice->path);
}

void frmDocument::openFile(const QString& path)
{
    // The file as it is read: a change made while it reads, or after, shows at the next
    // save, whatever the file's size.
    const platform::WholeRead reading(path);
    const bool small = QFileInfo(path).size() < shell::DocumentFiles::kPlainViewLimit;
    QString error;
    const auto load = [this, &path, &error] {
        error = shell::DocumentFiles::refuseLargeText(path);
        if (!error.isEmpty())
            return false;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const bool loaded = rtfText_->LoadFile(path, platform::RichTextBox::FileType::RtfOrText, &error);
        QGuiApplication::restoreOverrideCursor();
        if (loaded) {
            declaredWhenWritten_ = platform::Charsets::declared(rtfText_->Text());
            pageRecord_.reset(); // the record of the page shown before, if any
            letters_->forget();
        }
        return loaded;
    };

    // A file that cannot be read leaves the window as it was: its text, name,
    // mark and history.
    switch (shell::DocumentFiles::openActionFor(path)) {
    case OpenAction::WordDocument:
        if (!loadWordDocument(path, &error))
            return reportError(error, kOpenContext);
        pageRecord_.reset();
        letters_->forget();
        break;
    case OpenAction::Picture: {
        const platform::LaunchResult shown = host_.openPicture(path);
        if (!shown)
            reportError(shown.error, kOpenContext);
        return;
    }
    case OpenAction::OfficeFile:
        if (!insertFileObject(path, &error))
            reportError(error, kOpenContext);
        return;
    case OpenAction::Mail:
        if (!load())
            return reportError(error, kOpenContext);
        if (small)
            mode4_Click();
        if (mode5_->isChecked() && small)
            HTMLLink();
        host_.openBrowserWindow(path, shell::ChildTabText::PictureMail);
        break;
    case OpenAction::RichText:
        if (!load())
            return reportError(error, kOpenContext);
        rtfText_->resize(toPixels(page_.textWidth), rtfText_->height());
        break;
    case OpenAction::Html:
        if (!load())
            return reportError(error, kOpenContext);
        readInDeclaredCharset(path);
        setWindowIcon(shell::Pictures::htmlDocument());
        outerWindow()->setWindowIcon(shell::Pictures::htmlDocument());
        HTMLViewMode();
        HTMLLink();
        break;
    case OpenAction::Nfo:
        if (!load())
            return reportError(error, kOpenContext);
        rtfText_->select(0, rtfText_->textLength());
        rtfText_->setSelColor(0);
        rtfText_->setSelFontName(QStringLiteral("Terminal"));
        rtfText_->setSelFontSize(10);
        rtfText_->setSelStart(0);
        break;
    case OpenAction::Other:
        if (!load())
            return reportError(error, kOpenContext);
        if (small)
            mode4_Click();
        if (mode5_->isChecked() && small)
            HTMLLink();
        break;
    }

    rtfText_->setSelStart(0);
    setWindowTitle(path);
    fileIdentity_ = reading.identity();
    rtfText_->setTag(shell::DocumentFiles::kNotChanged);
    Form_Resize();
    ReserUndoCounter();
    host_.updateTab(*this, windowTitle(), shell::ChildTabText::PictureDocument);
}

bool frmDocument::loadWordDocument(const QString& path, QString* error)
{
    // A "Word document" that holds rich text (this window's own Save As writes
    // them) needs no word processor.
    QFile file;
    QString reason;
    if (!platform::TextFile::openRegularFile(path, file, &reason)) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    }
    if (file.read(5) == "{\\rtf")
        return rtfText_->LoadFile(path, platform::RichTextBox::FileType::Rtf, error);
    file.close();

    const platform::OfficeSuite::Conversion converted = office_.convert(path, QStringLiteral("rtf"));
    if (!converted.ok) {
        *error = converted.error;
        return false;
    }
    return rtfText_->LoadFile(converted.output, platform::RichTextBox::FileType::Rtf, error);
}

bool frmDocument::insertFileObject(const QString& path, QString* error)
{
    // Office files cannot be embedded as live objects here: the text gets a named
    // file object, the file's icon followed by its name.
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QIcon icon = QFileIconProvider().icon(info);
    QPixmap picture = icon.pixmap(32, 32);
    if (picture.isNull())
        picture = style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32);
    QTextCursor cursor = rtfText_->textCursor();
    cursor.setPosition(cursor.selectionStart());
    cursor.beginEditBlock();
    if (!picture.isNull())
        cursor.insertImage(picture.toImage());
    cursor.insertText(QLatin1Char(' ') + info.fileName());
    cursor.endEditBlock();
    rtfText_->setTextCursor(cursor);
    return true;
}

bool frmDocument::mnuFileSave_Click()
{
    const QString caption = windowTitle();
    if (shell::DocumentFiles::isUntitled(caption))
        return mnuFileSaveAs_Click();
    host_.playAssistant(QStringLiteral("Write"));
    // The document's file, changed or deleted by another program since it was read or
    // saved here: written only when the user says so.
    platform::FileIdentity agreed;
    if (!platform::mayOverwrite(this, host_.frameCaption(), fileIdentity_, caption, false, &agreed))
        return false;
    agreedToWrite_ = WriteAgreement{agreed, false};
    const auto forget = qScopeGuard([this] { agreedToWrite_.reset(); });
    const auto type = shell::DocumentFiles::savesAsRichText(caption) ? platform::RichTextBox::FileType::Rtf
                                                                     : platform::RichTextBox::FileType::Text;
    if (type == platform::RichTextBox::FileType::Rtf
        && (!rtfText_->mayDropUnkeptParts(this, host_.frameCaption(), caption) || !mayStillWrite(caption)))
        return false;
    QString error;
    const FileName file = windowFile();
    const bool saved = type == platform::RichTextBox::FileType::Text ? writePlainText(file, &error)
                                                                     : writeFile(file, type, &error);
    if (!saved) {
        if (!error.isEmpty()) // empty: the user said no, and knows
            reportError(error, kSaveContext);
        return false;
    }
    fileIdentity_ = lastSaveOf(file);
    rtfText_->setTag(shell::DocumentFiles::kNotChanged);
    return true;
}

bool frmDocument::mnuFileSaveAs_Click()
{
    host_.playAssistant(QStringLiteral("Write"));
    const QString caption = windowTitle();
    shell::FileDialogRequest request;
    request.title = QStringLiteral("Save As");
    request.filter = shell::DocumentFiles::kSaveAsFilter;
    request.filterIndex = shell::DocumentFiles::saveAsFilterIndex(caption);
    request.fileName = caption;
    const std::optional<shell::FileChoice> choice = dialogs_->saveFile(this, request);
    if (!choice || choice->path.isEmpty())
        return false;
    dialogFileName_ = choice->path;

    const shell::DocumentFiles::SaveTarget target =
        shell::DocumentFiles::saveAsTarget(choice->path, choice->filterIndex);
    if (!confirmReplace(choice->path, target.path))
        return false;
    platform::FileIdentity agreed;
    if (!platform::mayOverwrite(this, host_.frameCaption(), fileIdentity_, target.path, true, &agreed))
        return false;
    agreedToWrite_ = WriteAgreement{agreed, true};
    const auto forget = qScopeGuard([this] { agreedToWrite_.reset(); });
    if (target.richText
        && (!rtfText_->mayDropUnkeptParts(this, host_.frameCaption(), target.path) || !mayStillWrite(target.path)))
        return false;
    QString error;
    const auto type = target.richText ? platform::RichTextBox::FileType::Rtf : platform::RichTextBox::FileType::Text;
    // The name chosen in the dialog is the user's.
    const platform::FileWriter::UsersName chosen(target.path, agreed);
    const bool saved = target.richText ? writeFile(chosen, type, &error) : writePlainText(chosen, &error);
    if (!saved) {
        if (!error.isEmpty()) // empty: the user said no, and knows
            reportError(error, kSaveAsContext);
        return false;
    }
    setWindowTitle(target.path);
    ownName_.reset();
    fileIdentity_ = platform::FileWriter::lastSaveOf(chosen);
    rtfText_->setTag(shell::DocumentFiles::kNotChanged);
    return true;
}

void frmDocument::readInDeclaredCharset(const QString& path)
{
    // A page in a charset it declares (Cyrillic, Shift_JIS, GBK, ...) shows its letters and
    // is written back in it, when its text gives back its very bytes; any other page stays
    // as it was read, every byte kept.
    pageRecord_.reset();
    letters_->forget();
    const platform::TextEncoding read = rtfText_->loadedEncoding();
    QByteArray bytes;
    if (!platform::TextFile::readBytes(path, bytes, nullptr, shell::DocumentFiles::kTextOpenLimit))
        return;
    // A file in Unicode (UTF-8, with or without its mark, or UTF-16) is kept too, so that
    // each line the user did not edit goes back as it was read: its own end (the window
    // ends every line in CR LF), the file's tail, every character as its bytes were.
    const auto keepUnicode = [&] {
        platform::TextFileRecord record = platform::TextFileRecord::fromBytes(bytes);
        if (record.encoding() == read && record.charset().isEmpty() && record.unreadableCharset().isEmpty())
            pageRecord_ = std::move(record);
    };
    if (read != platform::TextEncoding::Utf8 && read != platform::TextEncoding::Windows1252) {
        keepUnicode();
        return;
    }
    const std::optional<QByteArray> charset = platform::Charsets::charsetOf(bytes);
    if (charset) {
        if (const std::optional<QString> text = platform::Charsets::decode(bytes, *charset)) {
            rtfText_->loadText(*text, platform::TextEncoding::Windows1252, *charset);
            // Kept so that a save writes each line the user did not edit as its bytes
            // were, its own line end included.
            platform::TextFileRecord record = platform::TextFileRecord::fromBytes(bytes);
            if (record.charset() == *charset)
                pageRecord_ = std::move(record);
            return;
        }
        // Every byte a character of it, though its text alone would be written in other
        // bytes (a character of two codes, ISO-2022-JP's JIS-Roman run): shown as read in
        // it, and written only through the record, which keeps each line not edited as its
        // bytes were.
        if (platform::Charsets::read(bytes, *charset)) {
            platform::TextFileRecord record = platform::TextFileRecord::fromBytes(bytes);
            if (record.charset() == *charset) {
                rtfText_->loadText(record.text(), platform::TextEncoding::Windows1252, *charset);
                pageRecord_ = std::move(record);
                return;
            }
        }
    }
    // A page of UTF-8 with a stray byte or two is UTF-8 still, declared or not, as every
    // editor reads it: its letters shown as such, and each line that holds a stray byte
    // written back as its bytes while it is not edited (never the whole page as
    // Windows-1252, which would write a letter typed as one byte into the UTF-8 around it).
    if (!charset && read == platform::TextEncoding::Windows1252 && platform::TextFileRecord::readsAsUtf8WithStrays(bytes)) {
        platform::TextFileRecord record = platform::TextFileRecord::fromBytes(bytes);
        if (record.encoding() == platform::TextEncoding::Utf8) {
            rtfText_->loadText(platform::TextFile::decodeMarkingStrays(bytes), platform::TextEncoding::Utf8);
            pageRecord_ = std::move(record);
            return;
        }
    }
    // Shown as Windows-1252, every byte kept: a guess when the page declares nothing.
    if ((read == platform::TextEncoding::Windows1252 || platform::Charsets::looksShifted(bytes))
        && rtfText_->loadedCharset().isEmpty() && (charset || platform::Charsets::prescan(bytes).encoding.isEmpty())) {
        pageRecord_ = platform::TextFileRecord::asWindows1252(bytes);
        // Every letter shown is the page's own, where it stands.
        if (pageRecord_->readByGuess())
            letters_->name(pageRecord_->text());
    } else if (read == platform::TextEncoding::Utf8 && rtfText_->loadedCharset().isEmpty())
        keepUnicode();
}

bool frmDocument::readPageAgain(const QString& path, QString& text, QString* error)
{
    if (!pageRecord_ || !pageRecord_->readByGuess() || !pageRecord_->differs(text))
        return true;
    // A declaration the user typed names it, when the page's bytes are its own.
    std::optional<QByteArray> charset = pageRecord_->typedAnswer(text);
    // One typed that the bytes do not fit is no answer: the question says so, and the
    // reading in the charset chosen makes the declaration name it.
    const std::optional<QByteArray> misfit = pageRecord_->typedMisfit(text);
    if (!charset)
        charset = platform::CharsetQuestion::ask(this, host_.frameCaption(), path, misfit.value_or(QByteArray()));
    if (!charset) {
        *error = QStringLiteral("%1 was not saved.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (*charset == "windows-1252" && !misfit) {
        pageRecord_->confirmReading(); // its reading is known: Windows-1252 (or what it declares now)
        return true;
    }
    // Each letter of the page read again as the letter it is, wherever it was moved.
    const std::optional<std::vector<platform::TextFileRecord::Span>> kept = letters_->spans(text);
    const std::optional<QString> again = pageRecord_->rereadIn(*charset, text, error, nullptr, kept ? &*kept : nullptr);
    if (!again)
        return false;
    letters_->forget();
    // The window shows the page read again. Its history starts anew there: the snapshots
    // before hold the letters of the guess, which written in the charset now known would
    // be other letters.
    const int caret = rtfText_->SelStart();
    rtfText_->select(0, int(rtfText_->Text().size()));
    rtfText_->setSelText(*again);
    rtfText_->setSelStart(std::min(caret, int(again->size())));
    if (*charset == "utf-8") // UTF-8 with its stray bytes, each line holding one kept
        rtfText_->setLoadedEncoding(platform::TextEncoding::Utf8);
    else
        rtfText_->setLoadedEncoding(platform::TextEncoding::Windows1252,
                                    *charset == "windows-1252" ? QByteArray() : *charset);
    ReserUndoCounter();
    text = *again;
    return true;
}

frmDocument::FileName frmDocument::windowFile() const
{
    const QString caption = windowTitle();
    if (ownName_ && ownName_->path() == caption)
        return *ownName_;
    return platform::FileWriter::UsersName(caption);
}

frmDocument::FileName frmDocument::agreedName(const FileName& file) const
{
    // The writer replaces only the file as the user last agreed to write over it (see
    // mayStillWrite): another program's change since fails the save, and the next asks.
    const auto* users = std::get_if<platform::FileWriter::UsersName>(&file);
    if (!users || !agreedToWrite_)
        return file;
    return platform::FileWriter::UsersName(users->path(), agreedToWrite_->file);
}

bool frmDocument::writeFile(const FileName& file, platform::RichTextBox::FileType type, QString* error)
{
    if (const auto* users = std::get_if<platform::FileWriter::UsersName>(&file))
        return rtfText_->SaveFile(std::get<platform::FileWriter::UsersName>(agreedName(*users)), type, error);
    const QString failed = saveOwnCopy(*rtfText_, std::get<platform::FileWriter::OwnName>(file).path(), type);
    if (error)
        *error = failed;
    return failed.isEmpty();
}

bool frmDocument::writePlainText(const FileName& file, QString* error)
{
    const QString& path = std::visit([](const auto& name) -> const QString& { return name.path(); }, file);
    // The bytes and the record's text go to the file as its kind of name is written.
    const auto writeRecord = [this, &file](const QString& written, QString* why) {
        return std::visit([&](const auto& name) { return pageRecord_->write(name, written, why); }, agreedName(file));
    };
    const auto writeBytes = [this, &file](const QByteArray& bytes, QString* why) {
        return std::visit([&](const auto& name) { return platform::TextFile::writeBytes(name, bytes, why); },
                          agreedName(file));
    };
    QString text = rtfText_->Text();
    text.remove(QChar::ObjectReplacementCharacter);
    // Unedited since it was read or last written: the page goes back as its bytes were,
    // each line with its own end.
    if (pageRecord_ && !pageRecord_->differs(text)) {
        if (!writeRecord(text, error))
            return false;
        declaredWhenWritten_ = platform::Charsets::declared(text);
        return true;
    }
    if (!readPageAgain(path, text, error))
        return false;
    if (!mayStillWrite(path)) {
        error->clear();
        return false;
    }
    // Read as Windows-1252 and confirmed so: written through the bytes read, each line
    // not edited as it was, a character Windows-1252 lacks as a reference.
    if (pageRecord_ && !pageRecord_->readByGuess() && pageRecord_->charset().isEmpty()
        && pageRecord_->encoding() == platform::TextEncoding::Windows1252 && !platform::Charsets::declared(text)) {
        const std::optional<QString> referenced = platform::Charsets::withReferences(
            text, [this](QStringView piece) { return pageRecord_->canHold(piece.toString()); });
        if (referenced && pageRecord_->canHold(*referenced)) {
            if (!writeRecord(*referenced, error))
                return false;
            declaredWhenWritten_.reset();
            return true;
        }
    }
    // A page whose bytes are not all the charset's it declares: what was typed is written
    // in that charset, every byte not edited as it was.
    if (pageRecord_ && !pageRecord_->readByGuess() && pageRecord_->charset().isEmpty()
        && pageRecord_->encoding() == platform::TextEncoding::Windows1252 && pageRecord_->differs(text)) {
        if (const std::optional<QByteArray> declared = platform::Charsets::declared(text)) {
            const std::optional<QByteArray> bytes =
                pageRecord_->bytesWithEdit(*declared, withFileLineEnds(*pageRecord_, text), error);
            if (!bytes || !writeBytes(*bytes, error))
                return false;
            pageRecord_ = platform::TextFileRecord::asWindows1252(*bytes);
            declaredWhenWritten_ = declared;
            return true;
        }
    }
    const std::optional<QByteArray> declaredNow = platform::Charsets::declared(text);
    const platform::TextEncoding read = rtfText_->loadedEncoding();
    const bool marked = read != platform::TextEncoding::Utf8 && read != platform::TextEncoding::Windows1252;
    if (declaredNow && declaredNow != declaredWhenWritten_ && !marked) {
        if (*declaredNow == "utf-8")
            rtfText_->setLoadedEncoding(platform::TextEncoding::Utf8);
        else if (*declaredNow == "windows-1252")
            rtfText_->setLoadedEncoding(platform::TextEncoding::Windows1252);
        else
            rtfText_->setLoadedEncoding(platform::TextEncoding::Windows1252, *declaredNow);
        // A record of the page in its charset (or of it saved as UTF-8) follows too; one of
        // a page shown as Windows-1252 keeps the bytes it was read from.
        if (pageRecord_
            && (!pageRecord_->charset().isEmpty() || pageRecord_->encoding() != platform::TextEncoding::Windows1252))
            pageRecord_->followDeclaration(text);
    }
    const QByteArray charset = rtfText_->loadedCharset();
    std::optional<QByteArray> bytes;
    if (!charset.isEmpty()) {
        // In the page's text and attribute values a reference stands for a character its
        // charset lacks; inside a script, a style or a comment the page goes as UTF-8.
        const auto holds = [&charset](QStringView piece) {
            return platform::Charsets::encode(piece, charset).has_value();
        };
        const bool kept = pageRecord_ && pageRecord_->charset() == charset;
        // A line of bytes that are no character of the charset keeps them while unedited.
        if (const std::optional<QString> referenced =
                kept ? pageRecord_->withReferences(text) : platform::Charsets::withReferences(text, holds)) {
            if (kept) {
                if (pageRecord_->canHold(*referenced)) {
                    if (!writeRecord(*referenced, error))
                        return false;
                    declaredWhenWritten_ = platform::Charsets::declared(text);
                    return true;
                }
            } else {
                bytes = platform::Charsets::encode(*referenced, charset);
            }
        }
    } else if (pageRecord_ && pageRecord_->charset().isEmpty()
               && pageRecord_->encoding() != platform::TextEncoding::Windows1252
               && rtfText_->loadedEncoding() == pageRecord_->encoding()) {
        // Unicode (UTF-8 with stray bytes too): each line not edited keeps its bytes and
        // its own end.
        if (!writeRecord(text, error))
            return false;
        declaredWhenWritten_ = platform::Charsets::declared(text);
        return true;
    } else {
        bytes = shell::DocumentFiles::encodeText(text, rtfText_->loadedEncoding(), path);
    }
    if (!bytes) {
        // Bytes the reading could not read go into UTF-8 as U+FFFD: refused, with the reason.
        const QString lost = pageRecord_ ? platform::TextFile::lostInUtf8(pageRecord_->text(), text) : QString();
        if (!lost.isEmpty()) {
            *error = lost;
            return false;
        }
        const platform::MsgAnswer answer = platform::showMessage(
            this, host_.frameCaption(),
            QStringLiteral("The text holds characters that the file's encoding cannot hold. Save it as UTF-8?"),
            platform::MsgButtons::YesNo, platform::MsgIcon::Question);
        if (answer != platform::MsgAnswer::Yes) {
            *error = QStringLiteral("%1 was not saved.").arg(QDir::toNativeSeparators(path));
            return false;
        }
        if (!mayStillWrite(path)) {
            error->clear();
            return false;
        }
        rtfText_->setLoadedEncoding(platform::TextEncoding::Utf8);
        // A page read in its declared charset keeps its record: written as UTF-8 each line
        // not edited keeps its end, and once the change of its declaration is undone it
        // goes back to the charset's bytes.
        if (pageRecord_ && !pageRecord_->charset().isEmpty())
            pageRecord_->setEncoding(platform::TextEncoding::Utf8);
        else {
            pageRecord_.reset();
            letters_->forget();
        }
        // The page's declarations say UTF-8 with it, in the file and in the window.
        const QList<std::pair<qsizetype, qsizetype>> labels = platform::Charsets::declarationLabels(text);
        if (!labels.isEmpty()) {
            const int caret = rtfText_->SelStart();
            for (auto it = labels.crbegin(); it != labels.crend(); ++it) {
                rtfText_->select(int(it->first), int(it->second));
                rtfText_->setSelText(QStringLiteral("utf-8"));
            }
            rtfText_->setSelStart(caret);
        }
        text = platform::Charsets::declaringUtf8(text);
        if (pageRecord_) {
            if (!writeRecord(text, error))
                return false;
            declaredWhenWritten_ = platform::Charsets::declared(text);
            return true;
        }
        bytes = text.toUtf8();
    }
    if (!writeBytes(*bytes, error))
        return false;
    declaredWhenWritten_ = platform::Charsets::declared(text);
    return true;
}

bool frmDocument::mayStillWrite(const QString& path)
{
    // The file as the user agreed to write over it at the start of the save: a change
    // another program made while a later question of the save was open is asked about
    // now, immediately before the write.
    if (!agreedToWrite_)
        return true;
    // Asked once for each change.
    return platform::mayOverwrite(this, host_.frameCaption(), agreedToWrite_->file, path,
                                  agreedToWrite_->chosenInDialog, &agreedToWrite_->file);
}

bool frmDocument::confirmReplace(const QString& chosen, const QString& target)
{
    // The dialog asked about the name it was given; a file that the filter's
    // extension leads to is asked about here.
    if (target == chosen || !QFileInfo::exists(target))
        return true;
    const platform::MsgAnswer answer = platform::showMessage(
        this, QStringLiteral("Save As"),
        QStringLiteral("%1 already exists.\r\nDo you want to replace it?").arg(QDir::toNativeSeparators(target)),
        platform::MsgButtons::YesNo, platform::MsgIcon::Warning);
    return answer == platform::MsgAnswer::Yes;
}

void frmDocument::mnuFilePrint_Click()
{
    const int start = rtfText_->SelStart();
    const int length = rtfText_->SelLength();
    QPrinter& device = printer();
    if (!dialogs_->print(this, device, length != 0))
        return;
    const bool whole = length != 0 && device.printRange() != QPrinter::Selection;
    const platform::WriteResult printed = platform::printPages(device, [&](QPagedPaintDevice& pages) {
        if (whole) {
            // The user asked for the whole text although some is selected.
            rtfText_->setSelStart(start);
            rtfText_->SelPrint(&pages);
            rtfText_->select(start, length);
        } else {
            rtfText_->SelPrint(&pages);
        }
        return true;
    });
    if (!printed)
        reportError(platform::printsToFile(device) ? printed.message()
                                                   : QStringLiteral("The printer could not print the document."),
                    kPrintContext);
}

void frmDocument::mnuFilePrintPreview_Click()
{
    if (!office_.available())
        return reportError(platform::OfficeSuite::notInstalledMessage(), kPreviewContext);
    const QString path = previewPath(windowTitle());
    if (path.isEmpty())
        return reportError(QStringLiteral("No temporary folder for the preview."), kPreviewContext);
    // A name of the window's own: never written through a link planted there.
    if (const platform::WriteResult saved = platform::FileWriter::save(
            platform::FileWriter::OwnName(path), rtfText_->fileBytes(platform::RichTextBox::FileType::Rtf));
        !saved)
        return reportError(saved.message(), kPreviewContext);
    const platform::LaunchResult viewed = office_.view(path);
    if (!viewed)
        reportError(viewed.error, kPreviewContext);
}

void frmDocument::mnuFilePageSetup_Click()
{
    // A cancelled dialog still takes the printer as it is now.
    dialogs_->pageSetup(this, printer());
    Form_Load();
}

// ---- Printer and geometry ----

std::optional<int> frmDocument::printerPageWidth()
{
    if (printerPageWidth_)
        return printerPageWidth_();
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        return std::nullopt;
    const QRectF page = printer().pageLayout().fullRect(QPageLayout::Point);
    if (page.width() <= 0)
        return std::nullopt;
    return static_cast<int>(std::lround(page.width() * 20.0));
}

QPrinter& frmDocument::printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

QWidget* frmDocument::outerWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

int frmDocument::toPixels(int twips) const
{
    return platform::twipsToPixels(twips, platform::logicalDpi(this));
}

int frmDocument::toTwips(int pixels) const
{
    return platform::pixelsToTwips(pixels, platform::logicalDpi(this));
}

void frmDocument::reportError(const QString& message, const QString& context)
{
    host_.showError(message, context);
}

// ---- Links under the pointer ----

QString frmDocument::LinkAtPoint(const QPoint& viewportPoint)
{
    namespace LH = shell::LinkHitTest;
    const LH::Hit hit = LH::hitTest(rtfText_->Text(), rtfText_->charFromPos(viewportPoint));
    switch (hit.outcome) {
    case LH::Word::Outcome::Nothing:
        return QString();
    case LH::Word::Outcome::LineEnd:
        resetLinkHover();
        return QString();
    case LH::Word::Outcome::Found:
        break;
    }
    if (!LH::isLink(hit.kind)) {
        resetLinkHover();
        return hit.link;
    }
    showLinkEffects();
    switch (hit.kind) {
    case LH::Kind::Download:
        if (announcedLink_ != QLatin1String("1")) {
            host_.assistantPleased(QStringLiteral("Found a download Here ! ") + hit.link);
            announcedLink_ = QStringLiteral("1");
        }
        break;
    case LH::Kind::Media:
        if (announcedLink_ != QLatin1String("2")) {
            host_.assistantPleased(QStringLiteral("Found a Media ") + hit.link);
            announcedLink_ = QStringLiteral("2");
        }
        break;
    case LH::Kind::WebLink:
        announcedLink_ = QStringLiteral("0");
        break;
    case LH::Kind::EmailAddress:
        cmdContact_->setToolTip(hit.link);
        placeContact();
        cmdContact_->show();
        cmdContact_->raise();
        break;
    case LH::Kind::MailLink:
    case LH::Kind::Other:
        break;
    }
    host_.setStatusPanel(LH::statusPicture(hit.kind), LH::statusText(hit.kind, hit.link));
    return hit.link;
}

void frmDocument::resetLinkHover()
{
    host_.setStatusPanel(shell::LinkHitTest::statusPicture(shell::LinkHitTest::Kind::Other), QString());
    rtfText_->viewport()->setCursor(Qt::IBeamCursor);
    NavigatAsWebpage_->setVisible(false);
    line95_->setVisible(false);
}

void frmDocument::showLinkEffects()
{
    static const QCursor hand = shell::LinkPictures::hand();
    rtfText_->viewport()->setCursor(hand);
    NavigatAsWebpage_->setVisible(true);
    line95_->setVisible(true);
}

void frmDocument::placeContact()
{
    if (!cmdContact_)
        return;
    const int top = toTwips(outerWindow()->height()) - 1300;
    const int left = toTwips(rtfText_->width()) - 1800;
    cmdContact_->move(toPixels(left), toPixels(top));
}

void frmDocument::NavigatAsWebpage_Click()
{
    if (!mode5_->isChecked())
        return;
    using shell::LinkHitTest::Navigation;
    switch (shell::LinkHitTest::navigationFor(LinkUnderPointer_)) {
    case Navigation::BrowserWindow:
        host_.openBrowserWindow(LinkUnderPointer_, shell::ChildTabText::PictureNewBrowser);
        break;
    case Navigation::MailTo: {
        // The address travels inside one URL, never as text of a command line.
        const platform::LaunchResult opened = openWithDesktop(QStringLiteral("mailto:") + LinkUnderPointer_);
        if (!opened)
            reportError(opened.error, kNavigateContext);
        break;
    }
    case Navigation::Nothing:
        break;
    }
}

void frmDocument::keyPressEvent(QKeyEvent* event)
{
    // "Send e-mail" is the default and the cancel button while it shows.
    const int key = event->key();
    const bool buttonKey = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (buttonKey && plain && cmdContact_->isVisible()) {
        event->accept();
        cmdContact_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmDocument::cmdContact_Click()
{
    composeMail(cmdContact_->toolTip(), QString(), windowTitle());
    cmdContact_->hide();
}

// ---- Sending and launching ----

platform::LaunchResult frmDocument::openWithDesktop(const QString& target) const
{
    return openWithDesktop_ ? openWithDesktop_(target) : platform::openWithDesktop(target);
}

void frmDocument::composeMail(const QString& to, const QString& copies, const QString& subject)
{
    const QString folder = SendMail::AppFolder();
    const QString richText = folder + QStringLiteral("default.rtf");
    QString error;
    QDir().mkpath(folder);
    // The plain copy is for nobody in particular; the rich one is the attachment
    // and the body, so a message is never made from an older copy of it.
    (void)saveOwnCopy(*rtfText_, folder + QStringLiteral("default.txt"), platform::RichTextBox::FileType::Text);
    if (const QString failed = saveOwnCopy(*rtfText_, richText, platform::RichTextBox::FileType::Rtf); !failed.isEmpty())
        return reportError(failed, kMailContext);
    if (!RichTextBox1_->LoadFile(richText, platform::RichTextBox::FileType::Rtf, &error))
        return reportError(error, kMailContext);

    SendMail::Mail mail;
    mail.BodyFormat = QStringLiteral("TEXT");
    mail.MailTo = to;
    mail.Cc = copies;
    mail.Bcc = copies;
    mail.Subject = subject;
    mail.Body = RichTextBox1_->Text();
    mail.AttachmentPath = richText;
    const SendMail::Result result = SendMail::ComposeMail(
        mail, folder, [this](const QString& path) { return openWithDesktop(path); });
    if (!result)
        reportError(result.error, kMailContext);
}

void frmDocument::mnuFileSend1_Click()
{
    // The word processor gets the document as rich text. A rich-text file is saved
    // in place as it stands; any other document (a new one, plain text, HTML, a
    // converted Word file) goes to a copy in Temp, so no file of the user's is
    // turned into rich text behind their back.
    const QString caption = windowTitle();
    QString target = caption;
    if (shell::DocumentFiles::isUntitled(caption) || !caption.endsWith(QLatin1String("RTF"), Qt::CaseInsensitive)) {
        QString name = QFileInfo(caption).completeBaseName();
        if (name.isEmpty())
            name = shell::DocumentFiles::kUntitledCaption;
        target = platform::Folders::suitePath(QStringLiteral("Temp/") + name + QStringLiteral(".rtf"));
        QDir().mkpath(QFileInfo(target).path());
    } else if (!rtfText_->mayDropUnkeptParts(this, host_.frameCaption(), target)
               || !platform::mayOverwrite(this, host_.frameCaption(), fileIdentity_, target, false)) {
        // Saved in place as Save saves it: the parts the save would leave out are named
        // first, and the file's change by another program is asked about last, just
        // before the write.
        return;
    }
    QString error;
    if (target != caption)
        error = saveOwnCopy(*rtfText_, target, platform::RichTextBox::FileType::Rtf);
    else if (!writeFile(windowFile(), platform::RichTextBox::FileType::Rtf, &error) && error.isEmpty())
        error = QStringLiteral("The document cannot be written to %1.").arg(target);
    if (!error.isEmpty())
        return reportError(error, kWordContext);
    if (target == caption)
        fileIdentity_ = lastSaveOf(windowFile());
    const platform::LaunchResult opened = office_.open(target);
    if (!opened)
        reportError(opened.error, kWordContext);
}

void frmDocument::mnuFileSend2_Click()
{
    composeMail(QStringLiteral(" "), QStringLiteral(" "), rtfText_->SelText());
}

QString frmDocument::saveTextHandOver(QString* textCopy)
{
    const QString handOver = platform::Folders::suitePath(QStringLiteral("Temp/default.bak"));
    *textCopy = platform::Folders::suitePath(QStringLiteral("Temp.txt"));
    QDir().mkpath(QFileInfo(handOver).path());
    if (QString error = saveOwnCopy(*rtfText_, handOver, platform::RichTextBox::FileType::Text); !error.isEmpty())
        return error;
    return saveOwnCopy(*rtfText_, *textCopy, platform::RichTextBox::FileType::Text);
}

void frmDocument::mnuFileSend3_Click()
{
    QString textCopy;
    const QString error = saveTextHandOver(&textCopy);
    if (!error.isEmpty())
        return reportError(error, kNotepadContext);
    const platform::LaunchResult opened = openWithDesktop(textCopy);
    if (!opened)
        reportError(opened.error, kNotepadContext);
}

void frmDocument::mnuFileSend4_Click()
{
    // The word pad shows the formatting: rich text under a name the desktop gives
    // to a rich-text editor. A failed start is not reported.
    const QString path = platform::Folders::suitePath(QStringLiteral("temp.rtf"));
    QDir().mkpath(QFileInfo(path).path());
    if (const QString error = saveOwnCopy(*rtfText_, path, platform::RichTextBox::FileType::Rtf); !error.isEmpty())
        return reportError(error, kNotepadContext);
    (void)openWithDesktop(path);
}

void frmDocument::sendToSuiteProgram(const QString& program, const QString& context)
{
    QString textCopy;
    const QString error = saveTextHandOver(&textCopy);
    if (!error.isEmpty())
        return reportError(error, context);
    const platform::LaunchResult started =
        launcher_.start(program, {platform::Folders::suitePath(QStringLiteral("Temp/default.bak"))});
    if (!started)
        reportError(started.error, context);
}

void frmDocument::mnuFileSendQuarn_Click()
{
    sendToSuiteProgram(QStringLiteral("Scrivane"), kPadContext);
}

void frmDocument::mnuFileSendSource_Click()
{
    sendToSuiteProgram(QStringLiteral("Corvello"), kPadContext);
}

void frmDocument::mnuToolsCapture_Click()
{
    const platform::LaunchResult started = launcher_.start(QStringLiteral("capture"));
    if (!started)
        reportError(started.error, kCaptureContext);
}

void frmDocument::mnuToolsPad_Click()
{
    mnuFileSendQuarn_Click();
}

void frmDocument::mnuToolsWebedit_Click()
{
    // A failed start is not reported.
    (void)launcher_.start(QStringLiteral("Lumbrae"));
}

void frmDocument::mnuToolsSource_Click()
{
    mnuFileSendSource_Click();
}

void frmDocument::mnuPlugs_Click()
{
    // The plug-in programs read which document the menu was opened for.
    platform::SettingsStore settings = platform::SettingsStore::user();
    settings.setValue(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("LocationText"),
                      windowTitle());
    host_.popupFrameMenu(shell::DocumentHost::FrameMenu::Plugs, QCursor::pos());
}

void frmDocument::mnuWindow_Click()
{
    host_.popupFrameMenu(shell::DocumentHost::FrameMenu::Windows, QCursor::pos());
}

void frmDocument::mnuHelp_Click()
{
    host_.popupFrameMenu(shell::DocumentHost::FrameMenu::Help, QCursor::pos());
}
