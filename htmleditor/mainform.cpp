#include "htmleditor/mainform.h"

#include "codeview/frmcodeeditor.h"
#include "htmleditor/mainformbrowsers.h"

#include "editorutils/declares.h"
#include "editorutils/medialinks.h"
#include "htmleditor/pagefile.h"

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "platform/core/charsets.h"
#include "platform/dhtmledit/pagetext.h"
#include "platform/codeedit/codemax.h"
#include "platform/core/folders.h"
#include "platform/core/twips.h"
#include "platform/pictures/actionpictures.h"
#include "platform/pictures/menus.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSettings = QStringLiteral("Settings");
// How far a window opened over another moves down and to the right: about a title bar.
constexpr int kCascadeTwips = 375;
const QString kShared = QStringLiteral("Velmora");

// Where the charset named for a page is kept between runs: by its file's name, with the
// digest of the bytes it was named for (or written as), so that it holds for those bytes
// only and a file changed since is a guess again.
const QString kNamedCharsets = QStringLiteral("Named Charsets");

QString namedCharsetKey(const QString& path)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QFileInfo(path).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString bytesDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

const QString kNoPathPanel = QStringLiteral("Quarn Web Edit v1.04 Vantix");
const QString kNoPathCaption = QStringLiteral("Quarn Web Edit v1.04.6");
const QString kHtmlFilter = QStringLiteral("HTML File (*.html,*.htm)|*.htm*");
const QString kOpenFilter =
    QStringLiteral("Internet Files(*.html)|*.htm*;*.html|(*.xml)|*.xml|Picture Preview |*.jpg;*.bmp;*.bmp");
const QString kSourceOnly = QStringLiteral("This page can only be edited in the HTML source code mode.");
const QString kLinkError = QStringLiteral("Link Error");

// Lets pending window messages run `passes` times, without waiting in between.
void processPending(int passes = 1)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}

QAction* addItem(QMenu* menu, const QString& name, const QString& caption, bool enabled = false,
                 const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    if (!name.isEmpty())
        action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setEnabled(enabled);
    return action;
}

QMenu* addMenu(QMenu* parent, const QString& caption, const QStringList& items)
{
    QMenu* menu = parent->addMenu(caption);
    for (const QString& item : items) {
        if (item == QLatin1String("-"))
            menu->addSeparator();
        else
            addItem(menu, QString(), item);
    }
    return menu;
}

QMenu* topMenu(QMenuBar* bar, const QString& name, const QString& caption)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    return menu;
}

} // namespace

MainForm::MainForm(EditControl* control, Options options, QWidget* parent)
    : QMainWindow(parent),
      control_(control),
      options_(std::move(options)),
      restore_(platform::Folders::suitePathIn(
          options_.suiteRoot.isEmpty() ? platform::Folders::suiteRoot() : options_.suiteRoot, QStringLiteral("Temp")))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kNoPathPanel);
    if (!options_.dialogs)
        options_.dialogs = std::make_unique<platform::QtFileDialogs>();
    if (!options_.clock)
        options_.clock = [] { return QDateTime::currentDateTime(); };
    if (options_.workingDirectory.isEmpty())
        options_.workingDirectory = QDir::currentPath();
    if (!options_.browsers) options_.browsers = htmleditor::mainFormBrowsers(*this, options_.settings, options_.suiteRoot);
    openRequest_.title = QStringLiteral("Open Page");
    openRequest_.filter = kOpenFilter;

    control_->setParent(this);
    buildMenus();
    buildToolbars();

    // The design area holds the page and the floating properties button; the
    // code pane, its buttons and the bar lie under it, placed by the two layouts;
    // the hidden frame holds the text buffer's stand-in.
    auto* central = new QWidget(this);
    Picture1 = new QWidget(central);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    QWidget* page = control_->widget();
    page->setObjectName(QStringLiteral("DHTMLEdit1"));
    page->setParent(Picture1);
    CommandProperties = new QToolButton(Picture1);
    CommandProperties->setObjectName(QStringLiteral("CommandProperties"));
    CommandProperties->setToolTip(QStringLiteral("Scan Object Properties"));
    CommandProperties->setEnabled(false);
    CommandProperties->hide();
    RichTxtBox2 = new platform::CodeMax(central);
    RichTxtBox2->setObjectName(QStringLiteral("RichTxtBox2"));
    auto* Frame1 = new QFrame(central);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->hide();
    setCentralWidget(central);
    buildStatusBar();

    // Handled after the control has finished reporting: the handlers ask the
    // control again, and a query from inside its report would wait on itself.
    connect(control_, &EditControl::DocumentComplete, this, &MainForm::onDocumentComplete, Qt::QueuedConnection);
    connect(control_, &EditControl::DisplayChanged, this, &MainForm::onDisplayChanged, Qt::QueuedConnection);
    // The page read again from its file by the window's own loader, as Open reads it.
    connect(control_, &EditControl::ReloadAsked, this, [this] {
        QString path = currentPath();
        if (!path.isEmpty()) {
            DHTMLLoad2(path);
            return;
        }
        // A page without a file is put again as it was (nothing typed was lost), or
        // starts empty.
        const EditControl::Result<QString> text = control_->DocumentHTML();
        if (text.ok())
            (void)control_->SetDocumentHTML(text.value);
        else
            (void)control_->NewDocument();
    });
    wireDialogs();

    // selection operations over the scratch page
    wireSelection();

    // the code pane
    wireCodePane();

    // formatting; the Edit, View, Table, 2D and Format menus
    wireFormat();

    // the HTML, Insert and Setup menus
    wireInsert();

    // previews, printing, project files and the programs started
    wirePreview();

    // the picture editor bound to the page
    wirePictures();

    // Every standard command of the menus and the page's context menu shows its
    // picture, as the other programs' menus do.
    pictures::applyMenuIcons(menuBar()->actions());
    pictures::applyMenuIcons(POP);

    // The window opens with the keyboard in the page: left to the toolkit, the first
    // box of the tool band (the block formats) would take it, and the first letter the
    // user types would pick a format there instead of going into the page.
    page->setFocus(Qt::OtherFocusReason);
}

MainForm::~MainForm()
{
    // The control may still report while the window's children go.
    control_->disconnect(this);
    destroyDialogs();
}

void MainForm::buildMenus()
{
    QMenuBar* bar = menuBar();

    QMenu* file = topMenu(bar, QStringLiteral("File"), QStringLiteral("&File"));
    connect(file, &QMenu::aboutToShow, this, &MainForm::File_Click);
    connect(addItem(file, QStringLiteral("FileNew"), QStringLiteral("&New Project"), true, QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, &MainForm::FileNew_Click);
    connect(addItem(file, QStringLiteral("FileNewWindow"), QStringLiteral("New &Window"), true), &QAction::triggered,
            this, &MainForm::FileNewWindow_Click);
    file->addSeparator();
    connect(addItem(file, QStringLiteral("FileOpen"), QStringLiteral("&Open Page ..."), true,
                    QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, &MainForm::FileOpen_Click);
    addItem(file, QStringLiteral("mnuViewObjects"), QStringLiteral("&View Project Objects"));
    file->addSeparator();
    FileSave = addItem(file, QStringLiteral("FileSave"), QStringLiteral("&Save HTML"), true, QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(FileSave, &QAction::triggered, this, &MainForm::FileSave_Click);
    connect(addItem(file, QStringLiteral("FileSaveAs"), QStringLiteral("Sa&ve As HTML"), true), &QAction::triggered,
            this, &MainForm::FileSaveAs_Click);
    addItem(file, QStringLiteral("nnuFileWebPage"), QStringLiteral("Sav&e As Web Page"));
    file->addSeparator();
    addItem(file, QStringLiteral("mnuFilePrintPreview"), QStringLiteral("P&rint Preview"));
    addItem(file, QStringLiteral("mnuFilePrint"), QStringLiteral("&Print"), false, QKeySequence(Qt::CTRL | Qt::Key_P));
    addItem(file, QStringLiteral("mnuFilePrinterSetup"), QStringLiteral("Printer Set&up"));
    addItem(file, QStringLiteral("mnuFilePageSetup"), QStringLiteral("Pa&ge Setup"));
    file->addSeparator();
    connect(addItem(file, QStringLiteral("FileExit"), QStringLiteral("E&xit"), true), &QAction::triggered, this,
            &MainForm::FileExit_Click);

    QMenu* edit = topMenu(bar, QStringLiteral("edit"), QStringLiteral("&Edit"));
    connect(edit, &QMenu::aboutToShow, this, &MainForm::edit_Click);
    addItem(edit, QStringLiteral("mnuditUndo"), QStringLiteral("&Undo"), false, QKeySequence(Qt::CTRL | Qt::Key_Z));
    addItem(edit, QStringLiteral("mnuditRedo"), QStringLiteral("&Redo"), false, QKeySequence(Qt::CTRL | Qt::Key_Y));
    undoStuck = edit->addMenu(QStringLiteral("Restore"));
    undoStuck->setObjectName(QStringLiteral("undoStuck"));
    for (int i = 0; i <= RestorePoints::kItems; ++i) {
        undoSub[i] = addItem(undoStuck, QStringLiteral("undoSub(%1)").arg(i), i == 0 ? QStringLiteral("Ghost") : QString(), true);
        undoSub[i]->setVisible(i == 0);
        connect(undoSub[i], &QAction::triggered, this, [this, i] { undoSub_Click(i); });
    }
    edit->addSeparator();
    mnuEditCut = addItem(edit, QStringLiteral("mnuEditCut"), QStringLiteral("Cu&t"), true, QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(mnuEditCut, &QAction::triggered, this, &MainForm::mnuEditCut_Click);
    mnuEditCopy = addItem(edit, QStringLiteral("mnuEditCopy"), QStringLiteral("&Copy"), true, QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(mnuEditCopy, &QAction::triggered, this, &MainForm::mnuEditCopy_Click);
    connect(addItem(edit, QStringLiteral("mnuEditPaste"), QStringLiteral("&Paste"), true, QKeySequence(Qt::CTRL | Qt::Key_V)),
            &QAction::triggered, this, &MainForm::mnuEditPaste_Click);
    // The page's own shortcuts reach the page; the menu's would take them away from it.
    for (QAction* action : {mnuEditCut, mnuEditCopy, findChild<QAction*>(QStringLiteral("mnuEditPaste"))})
        action->setShortcutContext(Qt::WidgetShortcut);
    addItem(edit, QStringLiteral("mnuEditSelctall"), QStringLiteral("Select &All"), false, QKeySequence(Qt::CTRL | Qt::Key_A));
    edit->addSeparator();
    addItem(edit, QStringLiteral("mnuEditFind"), QStringLiteral("&Find Text"), false, QKeySequence(Qt::CTRL | Qt::Key_F));
    edit->addSeparator();
    mnuEditObj = addItem(edit, QStringLiteral("mnuEditObj"), QStringLiteral("Edit &Source"));
    nmuEditObj2 = addItem(edit, QStringLiteral("nmuEditObj2"), QStringLiteral("Edit &Object"));

    QMenu* view = topMenu(bar, QStringLiteral("View"), QStringLiteral("&View"));
    ViewSub[0] = addItem(view, QStringLiteral("ViewSub(0)"), QStringLiteral("&Borders"), true);
    ViewSub[1] = addItem(view, QStringLiteral("ViewSub(1)"), QStringLiteral("Document &Details"), true);
    for (int i = 0; i < 2; ++i) {
        ViewSub[i]->setCheckable(true);
        connect(ViewSub[i], &QAction::triggered, this, [this, i] { ViewSub_Click(i); });
    }
    mnuViewDIV = addItem(view, QStringLiteral("mnuViewDIV"), QStringLiteral("Use DIV on &Return"), true);
    mnuViewDIV->setCheckable(true);
    connect(mnuViewDIV, &QAction::triggered, this, &MainForm::mnuViewDIV_Click);
    addItem(view, QStringLiteral("mnuEditSnapToGrid"), QStringLiteral("Snap To &Grid"));
    view->addSeparator();
    Preview = addItem(view, QStringLiteral("Preview"), QStringLiteral("Pre&view mode"), true, QKeySequence(Qt::Key_F2));
    Preview->setCheckable(true);
    connect(Preview, &QAction::triggered, this, &MainForm::Preview_Click);
    view->addSeparator();
    addItem(view, QStringLiteral("mnuViewBrowser"), QStringLiteral(" Pre&view in Default Browser"), false, QKeySequence(Qt::Key_F3));
    addItem(view, QStringLiteral("mnuViewQuarn"), QStringLiteral(" Preview in Q&uarn Browser"), false, QKeySequence(Qt::Key_F4));
    addItem(view, QStringLiteral("mnuViewWord"), QStringLiteral(" Preview in Microsoft  &Word"));
    addItem(view, QStringLiteral("mnuViewOutlook"), QStringLiteral(" Preview in &Outlook express"));
    addItem(view, QStringLiteral("mnuViewPrint"), QStringLiteral(" Preview in &Printer"));

    // The menus whose commands other work builds: shown, their items not yet available.
    QMenu* insert = topMenu(bar, QStringLiteral("insert"), QStringLiteral("&Insert"));
    connect(insert, &QMenu::aboutToShow, this, &MainForm::Insert_Click);
    addItem(insert, QString(), QStringLiteral("&Line break  Shift+ENTER"));
    insert->addSeparator();
    addMenu(insert, QStringLiteral("&Picture"), {QStringLiteral("&Internal Picture"), QStringLiteral("&External Picture")});
    addMenu(insert, QStringLiteral("&Video"), {QStringLiteral("&Back Video"), QStringLiteral("&Embed Video")});
    addMenu(insert, QStringLiteral("&Sound"), {QStringLiteral("&Back Sound"), QStringLiteral("&Embed Sound")});
    addItem(insert, QString(), QStringLiteral("S&ymbols"));
    addItem(insert, QString(), QStringLiteral("Time and &Date"));
    insert->addSeparator();
    addMenu(insert, QStringLiteral("&Hyperlink"),
            {QStringLiteral("&External Hyperlink"), QStringLiteral("&File H&yperlink"), QStringLiteral("My &Links"),
             QStringLiteral("&My Favorite"), QStringLiteral("-"), QStringLiteral("&Clear HyperLink")});
    addMenu(insert, QStringLiteral("&Embed Frame Link"), {QStringLiteral("&Internal Embed"), QStringLiteral("&External Embed")});
    insert->addSeparator();
    QMenu* models = addMenu(insert, QStringLiteral("&Web Models"),
                            {QStringLiteral("Insert Web &Models"), QStringLiteral("Insert &Source code     "),
                             QStringLiteral("Java &Applet class")});
    addMenu(models, QStringLiteral("Active &X Control"),
            {QStringLiteral("Mounth Example"), QStringLiteral("Spreed Example"), QStringLiteral("Graph Example"),
             QStringLiteral("Report Example"), QStringLiteral("Media Example"), QStringLiteral("Movie Example")});
    for (const char* item : {"-", "&Top Menu", "Script &Calculator", "&Feadback Form", "File Con&trol", "&Bookmark me",
                             "E&mail Button", "Search En&gine"}) {
        if (QLatin1String(item) == QLatin1String("-"))
            models->addSeparator();
        else
            addItem(models, QString(), QString::fromLatin1(item));
    }
    insert->addSeparator();
    addMenu(insert, QStringLiteral("Wi&zards"),
            {QStringLiteral("Wizard &Page Setup"), QStringLiteral("Wizard Form &Action"), QStringLiteral("Wizard HTML Ta&ble"),
             QStringLiteral("Wizard &Menu Build"), QStringLiteral("Wizard  Mar&quee"), QStringLiteral("Wizard ActiveX Build"),
             QStringLiteral("Wizard Database Build")});
    addItem(insert, QString(), QStringLiteral("&Line"));
    addItem(insert, QString(), QStringLiteral("&Button"));
    addItem(insert, QString(), QStringLiteral("&Text Box"));
    addMenu(insert, QStringLiteral("&Border"),
            {QStringLiteral("Single"), QStringLiteral("dotted"), QStringLiteral("dashed"), QStringLiteral("solid"),
             QStringLiteral("outset"), QStringLiteral("groove"), QStringLiteral("double"), QStringLiteral("ridge"),
             QStringLiteral("Layer")});
    addItem(insert, QString(), QStringLiteral("Text &Area"));
    addItem(insert, QString(), QStringLiteral("&Option Button"));
    addItem(insert, QString(), QStringLiteral("&Check Box"));
    addMenu(insert, QStringLiteral("List"), {QStringLiteral("Box"), QStringLiteral("Combo")});

    QMenu* table = topMenu(bar, QStringLiteral("mnuTable"), QStringLiteral("Ta&ble"));
    int index = 0;
    for (const char* item : {"Insert T&able ", "Insert HTMLTa&ble ", "-", "Insert &Row", "Insert &Column", "Insert C&ell", "-",
                             "&Delete Row", "Dele&te Column", "De&lete Cell", "-", "&Merge Cells", "&Split Cell", "-",
                             "Edit Table", "P&roperties"}) {
        TableSub[index] = QLatin1String(item) == QLatin1String("-")
                              ? table->addSeparator()
                              : addItem(table, QStringLiteral("TableSub(%1)").arg(index), QString::fromLatin1(item));
        ++index;
    }
    connect(table, &QMenu::aboutToShow, this, &MainForm::TableSub_Open);
    for (int i = 0; i < 15; ++i)
        connect(TableSub[i], &QAction::triggered, this, [this, i] { TableSub_Click(i); });
    QMenu* d2d = topMenu(bar, QStringLiteral("D2D"), QStringLiteral("&2D"));
    // The menu has no item 7: its indexes run 0 to 6, then the separator (8) and Lock (9).
    const std::pair<int, const char*> d2dItems[] = {{0, "Set Position to 2D"}, {1, "Bring To Front"}, {2, "Send To Back"},
                                                    {3, "Bring Forward"},      {4, "Send Backward"},  {5, "Bring Above Text"},
                                                    {6, "Send Below Text"},    {8, "-"},              {9, "Lock Element"}};
    for (const auto& [i, item] : d2dItems) {
        D2DSub[i] = QLatin1String(item) == QLatin1String("-")
                        ? d2d->addSeparator()
                        : addItem(d2d, QStringLiteral("D2DSub(%1)").arg(i), QString::fromLatin1(item));
        if (i != 8)
            connect(D2DSub[i], &QAction::triggered, this, [this, i = i] { D2DSub_Click(i); });
    }
    D2DSub[9]->setCheckable(true);
    connect(d2d, &QMenu::aboutToShow, this, &MainForm::D2D_Click);
    QMenu* forma = topMenu(bar, QStringLiteral("mnuForma"), QStringLiteral("F&ormat"));
    int format = 1;
    for (const char* item : {"&Text Strike", "&Uper Case", "&Low Case", "&Page Break", "&Line Break", "External style (CSS)",
                             "CSS style Editor", "-", "&Remove Format"}) {
        if (QLatin1String(item) == QLatin1String("-"))
            forma->addSeparator();
        else
            addItem(forma, QStringLiteral("mnuTXTFormat(%1)").arg(format), QString::fromLatin1(item));
        ++format;
    }
    QMenu* html = topMenu(bar, QStringLiteral("ViewWindows"), QStringLiteral("HT&ML"));
    addItem(html, QString(), QStringLiteral("&View HTNL Source"), false, QKeySequence(Qt::Key_F9));
    addItem(html, QString(), QStringLiteral("&Inser HTML Source"), false, QKeySequence(Qt::Key_F8));
    addItem(html, QString(), QStringLiteral("Insert from Clipboard"), false, QKeySequence(Qt::Key_F5));
    addItem(html, QString(), QStringLiteral("Page objects map"));
    addMenu(html, QStringLiteral("&Send Source"),
            {QStringLiteral("To &Clopboard"), QStringLiteral("To &Notepad"), QStringLiteral("To Quarn &Pad")});
    QMenu* tools = topMenu(bar, QStringLiteral("mnutool"), QStringLiteral("&Tools"));
    int n = 1;
    for (const char* item : {"Quarn &Capture", "Quarn &Paint", "Quarn &Notepad", "Quarn Ca&lculator"})
        addItem(tools, QStringLiteral("mnuTools(%1)").arg(n++), QString::fromLatin1(item));
    addItem(tools, QStringLiteral("mnutoolFTP"), QStringLiteral("Quarn Web &FTP"));
    addItem(tools, QStringLiteral("mnutoolCSS"), QStringLiteral("Quarn Style Editor"));
    addItem(tools, QString(), QStringLiteral("Quarn HEX Editor"));
    QMenu* plugs = topMenu(bar, QStringLiteral("mnuPlugs"), QStringLiteral("&Plugs"));
    for (int i = 1; i <= 20; ++i) {
        mnuPlug[i] = addItem(plugs, QStringLiteral("mnuPlug(%1)").arg(i), QString());
        mnuPlug[i]->setVisible(false);
    }
    plugs->addSeparator();
    QMenu* setup = topMenu(bar, QStringLiteral("mnuFormat"), QStringLiteral("&Setup"));
    for (const char* item : {"Setup Wizard", "-", "Text &Force Color", "Text &Back Color", "-", "Page Back&ground Color",
                             "Page &Forground Color", "Page &Links Color", "&Visited Links Color", "&Active Links Color", "-",
                             "Page Background &Picture", "Background Picture Fi&xed"}) {
        if (QLatin1String(item) == QLatin1String("-"))
            setup->addSeparator();
        else
            addItem(setup, QString(), QString::fromLatin1(item));
    }
    QMenu* help = topMenu(bar, QStringLiteral("Help"), QStringLiteral("&Help"));
    for (const char* item : {"&Lumbrae Help and Tips", "Home Page", "DHTML &SDK", "&WDG HTML Help", "WDG &CSS Help", "Updates",
                             "-", "&About "}) {
        if (QLatin1String(item) == QLatin1String("-"))
            help->addSeparator();
        else
            addItem(help, QString(), QString::fromLatin1(item));
    }
    // The standard commands show the same pictures as their tool bar buttons.
    pictures::pictureActions(*this, pictures::tables::lumbrae);
}

void MainForm::buildToolbars()
{
    auto* CoolBar1 = new QWidget(this);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    auto* rows = new QVBoxLayout(CoolBar1);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    ToolBar1 = new QToolBar(CoolBar1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Compact pictures: every button fits the window's first width.
    ToolBar1->setIconSize(QSize(16, 16));
    buildToolBar1();
    rows->addWidget(ToolBar1);

    Toolbar2 = new QToolBar(CoolBar1);
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    Toolbar2->setIconSize(ToolBar1->iconSize());
    List1 = new QComboBox(Toolbar2);
    List1->setObjectName(QStringLiteral("List1"));
    // Its names come with the first page, after the band is laid out: the box grows to
    // the longest of them.
    List1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Toolbar2->addWidget(List1);
    auto addButton = [this](const QString& name, const QString& text, const QString& tip = QString()) {
        auto* button = new QToolButton(Toolbar2);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(tip);
        button->setEnabled(false);
        Toolbar2->addWidget(button);
        return button;
    };
    addButton(QStringLiteral("Command2"), QStringLiteral("GO"));
    FontCombo = new QComboBox(Toolbar2);
    FontCombo->setObjectName(QStringLiteral("FontCombo"));
    FontCombo->setEditable(true);
    Toolbar2->addWidget(FontCombo);
    FontSizeCombo = new QComboBox(Toolbar2);
    FontSizeCombo->setObjectName(QStringLiteral("FontSizeCombo"));
    FontSizeCombo->setEditable(true);
    Toolbar2->addWidget(FontSizeCombo);
    addButton(QStringLiteral("Command1"), QStringLiteral("GO"));
    cmdColor1 = addButton(QStringLiteral("cmdColor1"), QString());
    addButton(QStringLiteral("Command4"), QStringLiteral("..."));
    cmdColor2 = addButton(QStringLiteral("cmdColor2"), QString());
    addButton(QStringLiteral("Command5"), QStringLiteral("..."));
    Command3 = addButton(QStringLiteral("Command3"), QString(), QStringLiteral("Quick view Object Source"));
    addButton(QStringLiteral("Command6"), QString());
    // The band's picture buttons show the suite's pictures at the tool bar's size;
    // the "GO" buttons keep their caption.
    for (const char* name : {"Command4", "Command5", "Command3", "Command6"}) {
        auto* button = Toolbar2->findChild<QToolButton*>(QLatin1String(name));
        button->setIcon(pictures::icon(pictures::tables::lumbrae, QLatin1String(name)));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    rows->addWidget(Toolbar2);
    auto* top = new QToolBar(this);
    top->setObjectName(QStringLiteral("CoolBar1Holder"));
    top->setMovable(false);
    top->addWidget(CoolBar1);
    addToolBar(Qt::TopToolBarArea, top);
}

void MainForm::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    panel1_ = new QLabel(kNoPathPanel, bar);
    panel1_->setObjectName(QStringLiteral("StatusBar1_Panel1"));
    panel2_ = new QLabel(bar);
    panel2_->setObjectName(QStringLiteral("StatusBar1_Panel2"));
    // Its words hold tag names in angle brackets: they are shown as written.
    panel2_->setTextFormat(Qt::PlainText);
    const auto pictureHolder = [bar](const QLabel* panel) {
        auto* holder = new QLabel(bar);
        holder->setObjectName(panel->objectName() + QStringLiteral("Picture"));
        holder->setFixedSize(16, 16);
        return holder;
    };
    panel1Picture_ = pictureHolder(panel1_);
    panel2Picture_ = pictureHolder(panel2_);
    bar->addWidget(panel1Picture_);
    bar->addWidget(panel1_, 1);
    bar->addWidget(panel2Picture_);
    bar->addWidget(panel2_);
    auto addButton = [bar](const QString& name, const QString& tip) {
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setToolTip(tip);
        // The picture speaks; the picture's key stays the button's text for its readers.
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->addPermanentWidget(button);
        return button;
    };
    QToolButton* data = addButton(QStringLiteral("cmdData"), QStringLiteral("Insert a Web Model : Hotkey F7"));
    data->setEnabled(false);
    data->setIcon(statusPicture(QStringLiteral("DATA")));
    cmdPreview = addButton(QStringLiteral("cmdPreview"), QStringLiteral("Preview mode / Edit Mode: Hotkey F2"));
    connect(cmdPreview, &QToolButton::clicked, this, &MainForm::Preview_Click);
    QToolButton* code = addButton(QStringLiteral("cmdCode"), QStringLiteral("Source Code Edit: Hotkey F9"));
    code->setEnabled(false);
    code->setIcon(statusPicture(QStringLiteral("CODE")));
    setPicture(cmdPreview, QStringLiteral("OFF"));
}

void MainForm::setPicture(QWidget* widget, const QString& key)
{
    // The picture is named by its image-list key; the key is what the window
    // and its tests go by, the drawing is free.
    widget->setProperty("picture", key);
    const QIcon picture = statusPicture(key);
    if (widget == panel1_ || widget == panel2_) {
        QLabel* holder = widget == panel1_ ? panel1Picture_ : panel2Picture_;
        holder->setPixmap(picture.isNull() ? QPixmap() : picture.pixmap(holder->size()));
    } else if (widget == CommandProperties) {
        CommandProperties->setIcon(picture);
    } else if (auto* button = qobject_cast<QToolButton*>(widget); button && button != Command3) {
        button->setText(key);
        button->setIcon(picture);
    }
}

void MainForm::setPreviewIndicators(bool browse)
{
    setPicture(cmdPreview, browse ? QStringLiteral("ON") : QStringLiteral("OFF"));
    Preview->setChecked(browse);
}

// A command's failure: the error box.
void MainForm::showError(const QString& title, const QString& description)
{
    platform::showMessage(this, title, description, platform::MsgButtons::Ok, platform::MsgIcon::Critical);
}

QString MainForm::currentPath()
{
    return control_->CurrentDocumentPath().value;
}

void MainForm::showLoaderWord(const QString& word)
{
    setPicture(panel2_, QStringLiteral("ERR"));
    panel2_->setText(word);
    loaderWord_ = word;
}

QString MainForm::panel2Text() const
{
    return panel2_->text();
}

// ---------------------------------------------------------------- load and close

void MainForm::readSettings()
{
    platform::SettingsStore& s = options_.settings;
    // Plugs menu: captions and commands from the shared settings; an item shows
    // only with a command of four characters or more.
    for (int n = 1; n <= 20; ++n) {
        mnuPlug[n]->setText(s.value(kShared, kSettings, QStringLiteral("SetText%1").arg(n)));
        const QString command = s.value(kShared, kSettings, QStringLiteral("SetPath%1").arg(n));
        mnuPlug[n]->setData(command);
        mnuPlug[n]->setVisible(command.size() >= 4);
    }

    // Placement in twips, pulled back 2000 twips from a right or bottom edge it lies beyond.
    QRect twips(s.intValue(kAppName, kSettings, QStringLiteral("MainLeft"), 300),
                s.intValue(kAppName, kSettings, QStringLiteral("MainTop"), 1000),
                s.intValue(kAppName, kSettings, QStringLiteral("MainWidth"), 11520),
                s.intValue(kAppName, kSettings, QStringLiteral("MainHeight"), 6000));
    const double dpi = platform::logicalDpi(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        const int screenWidth = platform::pixelsToTwips(size.width(), dpi);
        const int screenHeight = platform::pixelsToTwips(size.height(), dpi);
        if (twips.left() > screenWidth)
            twips.moveLeft(screenWidth - 2000);
        if (twips.top() > screenHeight)
            twips.moveTop(screenHeight - 2000);
    }
    if (options_.claimPlace) {
        // Another Lumbrae window at the stored place: this one opens a title bar's
        // height further down and to the right, as windows cascade.
        placeClaim_ = std::make_unique<platform::PlaceClaim>(options_.placeClaims);
        twips.moveTopLeft(placeClaim_->claim(QStringLiteral("Lumbrae"), twips.topLeft(), QPoint(kCascadeTwips, kCascadeTwips)));
    }
    placedTwips_ = twips;
    const QRect pixels = platform::twipsToPixels(twips, dpi);
    resize(pixels.size());
    move(pixels.topLeft());

    const auto colour = [&](QToolButton* button, const QString& name, int fallback) {
        const int value = s.intValue(kAppName, kSettings, name + QStringLiteral("_Color"), fallback);
        button->setProperty("BackColor", value);
        button->setProperty("Tag", s.value(kAppName, kSettings, name + QStringLiteral("_Tag"), QStringLiteral("0")));
        const QColor shown(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
        button->setStyleSheet(QStringLiteral("background-color: %1").arg(shown.name()));
    };
    colour(cmdColor1, QStringLiteral("cmdColor1"), 0);
    colour(cmdColor2, QStringLiteral("cmdColor2"), 16777215);

    ViewSub[0]->setChecked(s.boolValue(kAppName, kSettings, QStringLiteral("ViewSub(0)"), false));
    ViewSub[1]->setChecked(s.boolValue(kAppName, kSettings, QStringLiteral("ViewSub(1)"), false));
    mnuViewDIV->setChecked(s.boolValue(kAppName, kSettings, QStringLiteral("DIV"), false));
    control_->SetUseDivOnCarriageReturn(mnuViewDIV->isChecked());
    control_->SetShowBorders(ViewSub[0]->isChecked());
    control_->SetShowDetails(ViewSub[1]->isChecked());
}

void MainForm::writeSettings()
{
    platform::SettingsStore& s = options_.settings;
    if (!isMinimized()) {
        const QRect pixels(pos(), size());
        const QRect twips = platform::TwipsGeometry(placedTwips_, platform::logicalDpi(this)).twipsFor(pixels);
        s.setInt(kAppName, kSettings, QStringLiteral("MainLeft"), twips.left());
        s.setInt(kAppName, kSettings, QStringLiteral("MainTop"), twips.top());
        s.setInt(kAppName, kSettings, QStringLiteral("MainWidth"), twips.width());
        s.setInt(kAppName, kSettings, QStringLiteral("MainHeight"), twips.height());
    }
    for (QToolButton* button : {cmdColor1, cmdColor2}) {
        const QString name = button->objectName();
        s.setInt(kAppName, kSettings, name + QStringLiteral("_Color"), button->property("BackColor").toInt());
        s.setValue(kAppName, kSettings, name + QStringLiteral("_Tag"), button->property("Tag").toString());
    }
    s.setBool(kAppName, kSettings, QStringLiteral("ViewSub(0)"), ViewSub[0]->isChecked());
    s.setBool(kAppName, kSettings, QStringLiteral("ViewSub(1)"), ViewSub[1]->isChecked());
    s.setBool(kAppName, kSettings, QStringLiteral("DIV"), mnuViewDIV->isChecked());
}

void MainForm::Form_Load(const QString& commandLine)
{
    readSettings();
    DocumentReady = false;
    FontCombo->clear();
    FontCombo->addItems(QFontDatabase::families());
    FontSizeCombo->clear();
    for (int i = 1; i <= 7; ++i)
        FontSizeCombo->addItem(QString::number(i));
    // Empty until the page says its font: never the first name of the lists.
    FontCombo->setCurrentIndex(-1);
    FontSizeCombo->setCurrentIndex(-1);
    InitCommandTables();

    if (commandLine == QLatin1String("CLIPPASTE_WEB_OBJECT") || commandLine == QLatin1String("CLIPPASTE_HTM_OBJECT")) {
        Tag = commandLine;
        NewHTML();
        return;
    }
    if (commandLine.isEmpty()) {
        NewHTML();
        return;
    }
    // A page path: one pair of quotes off, a relative path taken from the working
    // folder; only an existing regular file is loaded, anything else leaves the
    // control's own empty page. A name that is there but is no file to read (a
    // folder, a pipe, a device, a socket) says so rather than leave the user guessing.
    QString path = Declares::StripQuotes(commandLine);
    if (!path.isEmpty() && QFileInfo(path).isRelative())
        path = QDir(options_.workingDirectory).absoluteFilePath(path);
    const QFileInfo info(path);
    if (QString why; (info.exists() || info.isSymLink()) && !platform::TextFile::isRegularFile(path, &why)) {
        showError(kAppName, why);
        return;
    }
    if (!path.isEmpty() && info.isFile()) {
        Tag = QStringLiteral("LOAD_WEB_OBJECT");
        DHTMLEdit1Tag = info.absoluteFilePath();
        // The control's first empty page may complete before this, or not at all:
        // the page is loaded from the event loop as well, whichever comes first.
        QMetaObject::invokeMethod(this, &MainForm::loadStartPage, Qt::QueuedConnection);
    }
}

void MainForm::loadStartPage()
{
    if (Tag != QLatin1String("LOAD_WEB_OBJECT"))
        return;
    Tag.clear();
    QString path = DHTMLEdit1Tag;
    DHTMLLoad2(path);
}

void MainForm::onDocumentComplete()
{
    // The title and status bar need nothing from the page: they name it before the
    // questions below wait on the page's answers.
    UpdateTitleAndStatus();
    if (!DocumentReady) {
        List1->clear();
        const EditControl::Result<QVariant> names = control_->ExecCommand(5012, EditControl::kDontPrompt);
        if (names.ok())
            List1->addItems(names.value.toStringList());
        UpdateFontCombos();
        FontSizeCombo->setCurrentIndex(-1);
    }
    DocumentReady = true;
    {
        if (Tag == QLatin1String("CLIPPASTE_WEB_OBJECT")) {
            Tag.clear();
            control_->widget()->setFocus();
            (void)control_->ExecCommand(5032, EditControl::kDefault);
        } else if (Tag == QLatin1String("CLIPPASTE_HTM_OBJECT")) {
            // The clipboard's text goes in as HTML; without text, nothing.
            Tag.clear();
            control_->widget()->setFocus();
            const QString text = QApplication::clipboard()->text();
            if (!text.isEmpty())
                InsertHTMLAtSelection(text);
        } else if (Tag == QLatin1String("LOAD_WEB_OBJECT")) {
            loadStartPage();
        }
    }
    UpdateTitleAndStatus();
}

void MainForm::onDisplayChanged()
{
    DHTMLEdit1_DisplayChanged();
}

void MainForm::closeEvent(QCloseEvent* event)
{
    if (!sourceWindowMayBeFilledAnew(true) || QuerySaveChanges() == 2) {
        event->ignore();
        return;
    }
    writeSettings();
    closeDialogs();
    if (calc_)
        calc_->close();
    event->accept();
}

void MainForm::FileExit_Click()
{
    close();
}

void MainForm::FileNewWindow_Click()
{
    const platform::LaunchResult started = options_.launcher.start(QStringLiteral("Lumbrae"));
    if (!started)
        showError(kAppName + QStringLiteral(": FileNewWindow_Click"), started.error);
}

// ---------------------------------------------------------------- page loader

void MainForm::NewHTML()
{
    sourceWindowLosesItsPage(QString());
    control_->SetBrowseMode(false);
    (void)control_->NewDocument();
    const QString page = PageFile::newPageTemplate(options_.clock());
    richTxtBox.Text = page;
    richTxtBox.bytes = page.toUtf8();
    richTxtBox.encoding = platform::TextEncoding::Utf8;
    sourceOnlyPage_ = false;
    (void)control_->SetDocumentHTML(page);
}

void MainForm::OpenInBrowseMode(const QString& sfile)
{
    control_->SetBrowseMode(true);
    (void)control_->LoadDocument(sfile);
    Tag = QStringLiteral("Edit");
    Preview->setChecked(true);
}

void MainForm::DHTMLLoad2(QString& sfile)
{
    if (sfile.isEmpty() || opensInSourceWindow(sfile))
        return;
    sourceWindowLosesItsPage(sfile);
    mnuViewFixChecked = false;
    clearFixMark();
    lossAsked_ = false;
    control_->SetBrowseMode(false);
    (void)control_->NewDocument();
    setPicture(panel1_, QStringLiteral("CTRL"));
    setPicture(cmdPreview, QStringLiteral("OFF"));
    Preview->setChecked(false);
    sourceOnlyPage_ = false;
    loaderWord_.clear();
    // The code pane's code is a piece of the page going: Update Code would write it
    // over whatever the new page has selected.
    RichTxtBox2->SetText(QString());
    RichTxtBox2->ResetEditState();
    paneHoldsElement_ = false;

    PageFile::Page page;
    PageFile::Failure failure;
    // The swap page of the page shown, read again after the source window saved into
    // it: its media names are marked already, and it is still the page whose own file
    // was read before, so that file's record stays.
    const auto absolute = [](const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); };
    const bool ownSwapPage = swappedPageIdentity_.isKnown()
                             && absolute(sfile) == absolute(PageFile::swapPath(swappedPageIdentity_.path()));
    std::optional<platform::WholeRead> reading(std::in_place, sfile);
    if (!ownSwapPage)
        swappedPageIdentity_ = {};
    guessedReading_ = false;
    const bool read = PageFile::read(sfile, page, failure);
    // The file as it was read: a change made while it read, or after, shows at the next
    // save, whatever the page's size.
    pageIdentity_ = reading->identity();
    reading.reset();
    if (read) {
        richTxtBox.Text = page.text;
        richTxtBox.bytes = page.bytes;
        richTxtBox.encoding = page.encoding;
        richTxtBox.Tag = sfile;
        // A page that could not be read makes no restore point: the buffer still
        // holds another page's text.
        // The swap page the editor made, read again, is its own name: restoring it never
        // writes through a link planted there since.
        const PageFile::PageName shown = ownSwapPage ? PageFile::PageName(platform::FileWriter::OwnName::besideUsersFiles(sfile))
                                                     : PageFile::PageName(platform::FileWriter::UsersName(sfile));
        platform::WriteResult made = restore_.add(richTxtBox.bytes, shown);
        if (!currentPath().isEmpty()) {
            const platform::WriteResult again = restore_.add(richTxtBox.bytes, shown);
            if (made)
                made = again;
        }
        refreshRestoreMenu();
        // The page still loads; the user learns that Restore will not offer it.
        if (!made)
            showError(kAppName + QStringLiteral(": AddRestorePoint"),
                      QStringLiteral("No restore point was made of this page.\r\n\r\n") + made.message());
    }
    QString text = read ? page.text : QString();

    if (read && PageFile::isFrameset(text)) {
        showLoaderWord(QStringLiteral("FRAMESET"));
        platform::showMessage(this, QStringLiteral(" Frameset Page scan v1.04 Vantix"), PageFile::framesetMessage(),
                              platform::MsgButtons::Ok, platform::MsgIcon::Information);
        OpenInBrowseMode(sfile);
        return;
    }
    if (read && !page.refusal.failed() && !ownSwapPage && PageFile::embedsMedia(text)) {
        showLoaderWord(QStringLiteral("   EMBED"));
        platform::showMessage(this, QStringLiteral("Swap Embed Media files v1.04 Vantix!!!"), PageFile::mediaMessage(),
                              platform::MsgButtons::Ok, platform::MsgIcon::Information);
        swappedPageIdentity_ = pageIdentity_;
        sfile = PageFile::swapPath(sfile);
        Declares::MaskMediaLinks(text);
        richTxtBox.Text = text;
        // The swap page is a name of the editor's own beside the page: never written
        // through a link or into another file there. One that cannot be written is
        // said, and nothing is opened in its place.
        const std::optional<platform::WriteResult> written = writeSideCopy(sfile, PageFile::encode(text, page.encoding));
        if (!written) {
            // The user kept their own file of that name: the page is not opened.
            showLoaderWord(QStringLiteral("   EMBED"));
            pageIdentity_ = {};
            swappedPageIdentity_ = {};
            return;
        }
        if (!*written) {
            showLoaderWord(QStringLiteral("   EMBED"));
            pageIdentity_ = {};
            swappedPageIdentity_ = {};
            showError(QStringLiteral("Swap Embed Media files v1.04 Vantix!!!"), written->message());
            return;
        }
        // The swap page as the writer made it, never looked at again by name.
        pageIdentity_ = written->written();
    }

    if (read)
        failure = page.refusal;
    if (!failure.failed()) {
            const EditControl::Error loaded = control_->LoadDocument(sfile);
        failure = {loaded.number, loaded.description};
    }
    processPending(10);
    if (failure.number == PageFile::kUnexpectedFailure)
        failure = {};
    if (failure.failed()) {
        sourceOnlyPage_ = failure.number == PageFile::kNotSupported || failure.number == PageFile::kServerScript;
        // Its source may still be edited and saved: a guessed reading asks there too.
        if (sourceOnlyPage_)
            takeGuessedReading(sfile);
        showLoaderWord(QString::number(static_cast<qint32>(failure.number)));
        platform::showMessage(this, QStringLiteral(" Quarn : Open v1.04 Vantix"), PageFile::loadErrorMessage(failure),
                              platform::MsgButtons::Ok, platform::MsgIcon::Information);
        OpenInBrowseMode(sfile);
        return;
    }
    takeGuessedReading(sfile);

    // What the engine made of the page, not the file's text that an unedited page gives.
    const EditControl::Result<QString> kept = control_->EngineHTML();
    if (kept.error.number == PageFile::kUnexpectedFailure)
        return;
    if (kept.ok() && !PageFile::lostMostOfPage(richTxtBox.Text.size(), kept.value.size()))
        return;
    const PageFile::HeadScan scan = PageFile::scanHead(text);
    if (scan.second > 0) {
        showLoaderWord(QStringLiteral(" HEAD"));
        platform::showMessage(this, QStringLiteral("<HEAD> error scan v1.04 Vantix"), PageFile::headErrorMessage(scan),
                              platform::MsgButtons::Ok, platform::MsgIcon::Information);
    } else {
        showLoaderWord(QStringLiteral("UNEXPECTED"));
        platform::showMessage(this, QStringLiteral("Unexpected Error scan v1.04 Vantix"),
                              PageFile::unexpectedMessage(richTxtBox.Text.size(), kept.value.size()),
                              platform::MsgButtons::Ok, platform::MsgIcon::Information);
    }
    OpenInBrowseMode(sfile);
}

// ---------------------------------------------------------------- restore points

void MainForm::refreshRestoreMenu()
{
    undoStuck->menuAction()->setVisible(true);
    undoSub[0]->setVisible(restore_.ghostVisible());
    for (int i = 1; i <= RestorePoints::kItems; ++i) {
        const RestorePoints::Item& item = restore_.item(i);
        undoSub[i]->setText(item.caption);
        undoSub[i]->setData(item.tag);
        undoSub[i]->setVisible(item.visible);
    }
}

void MainForm::undoSub_Click(int index)
{
    if (index == 0) {
        restore_.listGhost();
        refreshRestoreMenu();
        undoStuck->popup(QCursor::pos());
        return;
    }
    // Taken now: a save the question below leads to may load a page, and the restore
    // points it makes move the items along.
    const RestorePoints::Item chosen = restore_.item(index);
    // The restore point replaces the page shown: typing in it goes only when the user
    // says so. Another page's point offers to save it first, as File > Open does. The
    // page's own point is put into the very file a save writes, so saving first would
    // keep nothing: the user is asked whether the typing may go (below). A point of the
    // page's own file also asks about another program's change to it as it writes it.
    const auto absolute = [](const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); };
    const QString target = absolute(chosen.tag);
    const bool ownFile = !currentPath().isEmpty() && absolute(currentPath()) == target;
    bool typingInTarget = ownFile && !PageFile::isSwapPage(currentPath());
    bool savedThere = false;
    if (!typingInTarget) {
        const int answer = QuerySaveChanges(!ownFile);
        if (answer == 2)
            return;
        // Saved as the file the point is put into (a Save As onto its name; the page is
        // shown from that file or its swap page then): the typing is there alone.
        savedThere = answer == 1 && !currentPath().isEmpty()
                     && absolute(PageFile::unswapPath(currentPath())) == target;
        typingInTarget = savedThere;
    }
    // A swap page put back of a page whose own file this window holds no record of: that
    // file as it stands before anything is written, so that a change another program
    // makes from here on (as the swap page is written, say) is asked about at the Save.
    const bool ownSwapPage = std::holds_alternative<platform::FileWriter::OwnName>(chosen.page)
                             && PageFile::isSwapPage(chosen.tag);
    const platform::FileIdentity swappedBefore =
        ownSwapPage
                && (!swappedPageIdentity_.isKnown()
                    || absolute(chosen.tag) != absolute(PageFile::swapPath(swappedPageIdentity_.path())))
            ? platform::FileIdentity::of(PageFile::unswapPath(chosen.tag))
            : swappedPageIdentity_;
    // Putting a restore point back writes its page's file: over a change another
    // program made to the page shown, or over typing held there alone, only when the
    // user says so, once the point is known to be sound.
    const RestorePoints::Restored restored = restore_.restore(chosen, [&](const QString& page) {
        return mayWritePage(page, kAppName + QStringLiteral(": undoSub_Click"), false)
               && (!typingInTarget || mayRestoreOverTyping(chosen, savedThere));
    });
    if (restored.declined)
        return;
    if (!restored.ok) {
        showError(kAppName + QStringLiteral(": undoSub_Click"), restored.error);
        return;
    }
    // Shown again as it now stands on disk, in the view it was in.
    std::optional<platform::WholeRead> reading(std::in_place, restored.pagePath);
    // A swap page put back is still the swap page of its page, a name of the editor's
    // own: the page's own file stays the one a save writes, and later writes of the page
    // shown never go through a link put under the swap page's name.
    swappedPageIdentity_ = ownSwapPage ? swappedBefore : platform::FileIdentity();
    PageFile::Page page;
    PageFile::Failure failure;
    const bool read = PageFile::read(restored.pagePath, page, failure);
    pageIdentity_ = reading->identity();
    reading.reset();
    // A view that refuses the page keeps the one it shows, and what is known of it.
    sourceWindowLosesItsPage(restored.pagePath);
    if (control_->LoadDocument(restored.pagePath).failed())
        return;
    lossAsked_ = false;
    // The text buffer holds the restored text: the source view of a page the
    // design view refuses shows it.
    sourceOnlyPage_ = read && page.refusal.failed();
    if (read) {
        richTxtBox.Text = page.text;
        richTxtBox.bytes = page.bytes;
        richTxtBox.encoding = page.encoding;
    }
    guessedReading_ = false;
    if (read && !sourceOnlyPage_)
        takeGuessedReading(restored.pagePath);
}

bool MainForm::mayRestoreOverTyping(const RestorePoints::Item& point, bool savedThere)
{
    if (!savedThere) {
        const EditControl::Result<bool> dirty = control_->IsDirty();
        if (dirty.ok() && !dirty.value)
            return true;
    }
    const platform::MsgAnswer answer = platform::showMessage(
        this, kAppName,
        QStringLiteral("%1 writes %2 back as it was read, and the page is shown from it again: what you typed in "
                       "this page%3 is lost.\r\n\r\nRestore it all the same?")
            .arg(point.caption, QDir::toNativeSeparators(point.tag),
                 savedThere ? QStringLiteral(", saved there just now,") : QString()),
        platform::MsgButtons::YesNo, platform::MsgIcon::Warning);
    return answer == platform::MsgAnswer::Yes;
}

// ---------------------------------------------------------------- page file commands

int MainForm::QuerySaveChanges(bool askAboutChangedFile)
{
    const EditControl::Result<bool> dirty = control_->IsDirty();
    // A page saved into a file that another program has since deleted, moved away,
    // replaced or written to is held as shown by this window alone: it is asked about
    // as an edited page is.
    const platform::FileIdentity& file = swappedPageIdentity_.isKnown() ? swappedPageIdentity_ : pageIdentity_;
    const platform::FileIdentity::Change change =
        askAboutChangedFile ? file.changeNow() : platform::FileIdentity::Change::None;
    if (dirty.ok() && !dirty.value && change == platform::FileIdentity::Change::None)
        return 0;
    // What was typed went with the page's process: there is nothing to save, only
    // the loss to confirm.
    if (control_->PageProcessEnded()) {
        const platform::MsgAnswer lost = platform::showMessage(
            this, kAppName,
            QStringLiteral("The process that drew the page ended, and what you typed since the page was last saved "
                           "went with it: it cannot be saved.\r\n\r\nGo on without it?"),
            platform::MsgButtons::YesNo, platform::MsgIcon::Warning);
        return lost == platform::MsgAnswer::Yes ? 7 : 2;
    }
    const QString question =
        dirty.ok() && !dirty.value
            ? QStringLiteral("%1 is no longer as this window last read or saved it (%3 %2 it): the "
                             "current document as shown is kept nowhere else.\r\n\r\nDo you want to save changes?")
                  .arg(QDir::toNativeSeparators(file.path()),
                       change == platform::FileIdentity::Change::Deleted ? QStringLiteral("deleted or moved")
                                                                         : QStringLiteral("replaced or changed"),
                       platform::FileIdentity::changer(file.path()))
            : QStringLiteral("The current document has changed.\r\n\r\nDo you want to save changes?");
    const platform::MsgAnswer answer = platform::showMessage(this, kAppName, question,
                                                             platform::MsgButtons::YesNoCancel,
                                                             platform::MsgIcon::Warning);
    if (answer == platform::MsgAnswer::Yes)
        return saveHtml() ? 1 : 2;
    if (answer == platform::MsgAnswer::No)
        return 7;
    return 2;
}

bool MainForm::AskIf_NOTSave()
{
    if (!currentPath().isEmpty())
        return true;
    platform::showMessage(this, QStringLiteral("Saving this Document v1.04"),
                          QStringLiteral("Document is not saved to do that must save this document first:\r\n\r\n"
                                         "Important Tips:\r\n"
                                         "1. Create a new folder for this document if you starting a new Project.\r\n"
                                         "2. Save this document to your project folder to make it project object"),
                          platform::MsgButtons::Ok, platform::MsgIcon::Information);
    FileSave_Click();
    processPending();
    return !currentPath().isEmpty();
}

bool MainForm::refuseLinkError()
{
    if (panel2Text() != kLinkError)
        return false;
    platform::showMessage(this, QStringLiteral("Connection Error !!!"),
                          QStringLiteral("Link Error !!! you can edit and save in HTML source code mode only !!!"),
                          platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    // The page can still be edited and saved as source: open its source view.
    if (!currentPath().isEmpty())
        HTMLSource_Click();
    return true;
}

bool MainForm::refuseSourceOnlyPage(const QString& title)
{
    if (!sourceOnlyPage_)
        return false;
    showError(title, kSourceOnly);
    return true;
}

PageFile::PageName MainForm::pageName(const QString& path, const platform::FileIdentity* agreed) const
{
    const auto absolute = [](const QString& name) { return QDir::cleanPath(QFileInfo(name).absoluteFilePath()); };
    if (swappedPageIdentity_.isKnown() && absolute(path) == absolute(PageFile::swapPath(swappedPageIdentity_.path())))
        return platform::FileWriter::OwnName::besideUsersFiles(path);
    return agreed ? platform::FileWriter::UsersName(path, *agreed) : platform::FileWriter::UsersName(path);
}

std::optional<platform::WriteResult> MainForm::writeSideCopy(const QString& path, const QByteArray& bytes)
{
    // A name of the editor's own beside the page: never written through a link there,
    // nor over a file of the user's unasked.
    const platform::FileWriter::OwnName name = platform::FileWriter::OwnName::besideUsersFiles(path);
    const platform::WriteResult written = platform::FileWriter::save(name, bytes);
    if (!written.usersFileStandsThere())
        return written;
    const platform::MsgAnswer answer =
        platform::showMessage(this, kAppName,
                              QStringLiteral("%1 already exists.\r\n\r\nReplace it?").arg(QDir::toNativeSeparators(path)),
                              platform::MsgButtons::YesNo, platform::MsgIcon::Warning);
    if (answer != platform::MsgAnswer::Yes)
        return std::nullopt;
    return platform::FileWriter::replaceUsersFile(name, bytes);
}

bool MainForm::writePage(const platform::FileWriter::UsersName& page, const QString& title,
                         const platform::FileIdentity& agreed)
{
    const QString& path = page.path();
    // A character the page's charset lacks becomes a reference, which stands for it in
    // text and attribute values; inside a script, a style or a comment it would be other
    // text, so the page is saved as UTF-8, declaring UTF-8, or not at all.
    bool asUtf8 = false;
    // `agreed` is the file as the user agreed to write over it (the callers ask first): a
    // change made since, while the question below is open too, is asked about again,
    // immediately before the write.
    const EditControl::Result<QString> html = control_->DocumentHTML();
    if (html.ok()) {
        bool handled = false;
        const bool written = writeGuessedPage(page, Declares::UnmaskMediaLinks(html.value), title, agreed, handled);
        if (handled || !written)
            return written;
    }
    if (html.ok()) {
        bool handled = false;
        QString error;
        const std::optional<QByteArray> kept = bytesKeepingStrays(Declares::UnmaskMediaLinks(html.value), handled, &error);
        if (handled) {
            platform::FileIdentity now;
            if (kept && !platform::mayOverwrite(this, title, agreed, path, false, &now))
                return false;
            if (!kept || !PageFile::writeBytes(platform::FileWriter::UsersName(path, now), *kept, &error)) {
                showError(title, error);
                return false;
            }
            richTxtBox.bytes = *kept;
            (void)control_->MarkClean();
            pageIdentity_ = PageFile::lastSaveOf(page);
            keepChosenReading(path);
            return true;
        }
    }
    if (html.ok() && !askForUtf8(Declares::UnmaskMediaLinks(html.value), title, asUtf8))
        return false;
    // Asked about only when the file changed since (the charset question may have been open).
    platform::FileIdentity now;
    if (!platform::mayOverwrite(this, title, agreed, path, false, &now))
        return false;
    // The control writes its own page, once, in the page's encoding, with the media
    // marker taken out.
    // The engine writes every no-break space as "&nbsp;": in a page read one byte a
    // character whose file wrote none, each is the file's byte 0xA0 again (which may be
    // part of another charset's character).
    const platform::PageEncoding encoding = html.ok() ? control_->EncodingFor(html.value) : platform::PageEncoding();
    const EditControl::TextFilter filter =
        asUtf8 ? EditControl::TextFilter([](const QString& text) {
            return platform::Charsets::declaringUtf8(Declares::UnmaskMediaLinks(text));
        })
               : EditControl::TextFilter([encoding, read = richTxtBox.Text](const QString& text) {
                     return platform::PageText::noBreakSpacesAsRead(Declares::UnmaskMediaLinks(text), read, encoding);
                 });
    // The writer replaces only the file as the user agreed to write over it.
    const EditControl::Error saved = control_->SaveDocument(platform::FileWriter::UsersName(path, now), filter);
    if (saved.failed()) {
        showError(title, saved.description);
        return false;
    }
    pageIdentity_ = PageFile::lastSaveOf(page);
    keepChosenReading(path);
    // The page shown declares what the file does, so that the next save agrees with it.
    if (asUtf8)
        (void)control_->SetDocumentHTML(platform::Charsets::declaringUtf8(html.value));
    return true;
}

bool MainForm::mayWritePage(const QString& path, const QString& title, bool chosenInDialog,
                            platform::FileIdentity* agreed)
{
    // Each record asks only about its own file, so one write asks at most once; the file
    // agreed to is that record's (the other one gives the name's file as it stood).
    platform::FileIdentity page;
    platform::FileIdentity swapped;
    if (!platform::mayOverwrite(this, title, pageIdentity_, path, chosenInDialog, &page)
        || !platform::mayOverwrite(this, title, swappedPageIdentity_, path, chosenInDialog, &swapped))
        return false;
    if (agreed)
        *agreed = swappedPageIdentity_.names(path) && !pageIdentity_.names(path) ? swapped : page;
    return true;
}

bool MainForm::askForUtf8(const QString& page, const QString& title, bool& asUtf8)
{
    asUtf8 = false;
    const platform::PageEncoding encoding = control_->EncodingFor(page);
    if (platform::PageText::referencesStandFor(page, encoding))
        return true;
    // Bytes the reading could not read go into UTF-8 as U+FFFD: refused, with the reason.
    const QString lost = platform::TextFile::lostInUtf8(richTxtBox.Text, page);
    if (!lost.isEmpty()) {
        platform::showMessage(this, title, lost, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return false;
    }
    const QString name =
        encoding.charset.isEmpty() ? QStringLiteral("Windows-1252") : QString::fromLatin1(encoding.charset);
    if (platform::showMessage(this, title,
                              QStringLiteral("A script, a style or a comment of the page holds characters that its "
                                             "charset (%1) cannot hold. Save it as UTF-8, its charset declaration "
                                             "changed to UTF-8?")
                                  .arg(name),
                              platform::MsgButtons::YesNo, platform::MsgIcon::Question)
        != platform::MsgAnswer::Yes)
        return false;
    asUtf8 = true;
    return true;
}

std::optional<QByteArray> MainForm::bytesReadAgain(const QString& path, const QString& source, bool& handled,
                                                   QString* error)
{
    handled = false;
    if (richTxtBox.encoding != platform::PageEncoding(platform::TextEncoding::Windows1252) || richTxtBox.bytes.isEmpty())
        return std::nullopt;
    platform::TextFileRecord record = platform::TextFileRecord::asWindows1252(richTxtBox.bytes);
    // The source comes from the engine, which writes each byte 0xA0 of the reading (maybe
    // part of another charset's character) as "&nbsp;".
    const QString text = platform::PageText::noBreakSpacesAsRead(source, record.text());
    std::optional<QByteArray> charset = platform::Charsets::charsetOf(richTxtBox.bytes);
    // A guess the user confirmed or replaced is not asked about again.
    const bool guessed = guessedReading_ && record.readByGuess();
    if ((!guessed && !charset) || !record.differs(text))
        return std::nullopt;
    handled = true;
    if (guessed && pageUnedited(source))
        return richTxtBox.bytes; // the file's own bytes, whatever charset they are in
    if (guessed) {
        // A declaration the user typed names it, when the page's bytes are its own.
        charset = record.typedAnswer(text);
        // One typed that the bytes do not fit is no answer: the question says so, and the
        // bytes written make the declaration name the charset chosen.
        const std::optional<QByteArray> misfit = record.typedMisfit(text);
        if (!charset)
            charset = platform::CharsetQuestion::ask(this, kAppName, path, misfit.value_or(QByteArray()));
        if (!charset) {
            if (error)
                *error = QStringLiteral("The page was not saved.");
            return std::nullopt;
        }
        if (*charset == "windows-1252" && !misfit) {
            guessedReading_ = false;
            chosenReading_ = {QFileInfo(path).absoluteFilePath(), *charset, {}}; // its file once written
            handled = false; // written as read
            return std::nullopt;
        }
    }
    std::optional<QByteArray> bytes = record.bytesWithEdit(*charset, text, error);
    if (bytes && guessed) {
        guessedReading_ = false;
        chosenReading_ = {QFileInfo(path).absoluteFilePath(), *charset, {}}; // its file once written
    }
    return bytes;
}

void MainForm::takeGuessedReading(const QString& path)
{
    guessedReading_ = richTxtBox.encoding == platform::PageEncoding(platform::TextEncoding::Windows1252)
                      && !richTxtBox.bytes.isEmpty() && !swappedPageIdentity_.isKnown()
                      && platform::TextFileRecord::asWindows1252(richTxtBox.bytes).readByGuess();
    // Named in an earlier run for these very bytes: named still.
    if (guessedReading_ && chosenReading_.path != QFileInfo(path).absoluteFilePath()) {
        const QStringList named = options_.settings.value(kShared, kNamedCharsets, namedCharsetKey(path)).split(u' ');
        if (named.size() == 2 && named[1] == bytesDigest(richTxtBox.bytes))
            chosenReading_ = {QFileInfo(path).absoluteFilePath(), named[0].toLatin1(), platform::FileIdentity::of(path)};
    }
    if (!guessedReading_ || chosenReading_.path != QFileInfo(path).absoluteFilePath() || !chosenReading_.file.isKnown()
        || chosenReading_.file.changeNow() != platform::FileIdentity::Change::None)
        return;
    // Named for this file before: read in that charset, unless its bytes are no longer
    // that charset's (then it is a guess again).
    if (chosenReading_.charset == "windows-1252") {
        guessedReading_ = false;
        return;
    }
    const std::optional<QString> text = platform::Charsets::decode(richTxtBox.bytes, chosenReading_.charset);
    if (!text)
        return;
    const platform::PageEncoding encoding = platform::PageEncoding::singleByte(chosenReading_.charset);
    if (control_->ReadAgainIn(encoding, *text).failed())
        return;
    richTxtBox.Text = *text;
    richTxtBox.encoding = encoding;
    guessedReading_ = false;
}

bool MainForm::writeGuessedPage(const platform::FileWriter::UsersName& file, const QString& page, const QString& title,
                                const platform::FileIdentity& agreed, bool& handled)
{
    const QString& path = file.path();
    handled = false;
    if (!guessedReading_ || richTxtBox.bytes.isEmpty())
        return true;
    const platform::TextFileRecord record = platform::TextFileRecord::asWindows1252(richTxtBox.bytes);
    // Each byte of the guessed reading is one character: a byte 0xA0 may be the second
    // byte of another charset's character, which the engine writes as "&nbsp;".
    const QString asRead = platform::PageText::noBreakSpacesAsRead(page, record.text());
    handled = true;
    QString error;
    if (!record.differs(asRead) || pageUnedited(page)) {
        // Unedited: the file's own bytes, whatever charset they are in.
        platform::FileIdentity now;
        if (!platform::mayOverwrite(this, title, agreed, path, false, &now))
            return false;
        if (!PageFile::writeBytes(platform::FileWriter::UsersName(path, now), richTxtBox.bytes, &error)) {
            showError(title, error);
            return false;
        }
        (void)control_->MarkClean();
        pageIdentity_ = PageFile::lastSaveOf(file);
        return true;
    }
    // A declaration the user typed names it, when the page's bytes are its own.
    std::optional<QByteArray> charset = record.typedAnswer(asRead);
    const std::optional<QByteArray> misfit = record.typedMisfit(asRead);
    if (!charset)
        charset = platform::CharsetQuestion::ask(this, title, path, misfit.value_or(QByteArray()));
    if (!charset)
        return false;
    if (*charset == "windows-1252" && !misfit) {
        guessedReading_ = false;
        chosenReading_ = {QFileInfo(path).absoluteFilePath(), *charset, {}}; // its file once written
        handled = false; // written as read
        return true;
    }
    // Every byte not edited as it was, what was typed in the charset named (a letter it
    // lacks as a reference); the page is then shown as read in it.
    const std::optional<QByteArray> bytes = record.bytesWithEdit(*charset, asRead, &error);
    if (!bytes) {
        showError(title, error);
        return false;
    }
    // A change another program made while the question was open is asked about first.
    platform::FileIdentity now;
    if (!platform::mayOverwrite(this, title, agreed, path, false, &now))
        return false;
    if (!PageFile::writeBytes(platform::FileWriter::UsersName(path, now), *bytes, &error)) {
        showError(title, error);
        return false;
    }
    pageIdentity_ = PageFile::lastSaveOf(file);
    showReadAgain(*bytes, *charset);
    guessedReading_ = false;
    chosenReading_ = {QFileInfo(path).absoluteFilePath(), *charset, {}};
    keepChosenReading(path);
    return true;
}

bool MainForm::pageUnedited(const QString& page)
{
    const EditControl::Result<bool> dirty = control_->IsDirty();
    if (!dirty.ok() || dirty.value)
        return false;
    const EditControl::Result<QString> html = control_->DocumentHTML();
    return html.ok() && Declares::UnmaskMediaLinks(html.value) == page;
}

std::optional<QByteArray> MainForm::bytesKeepingStrays(const QString& page, bool& handled, QString* error)
{
    handled = false;
    const QByteArray charset = richTxtBox.encoding.charset;
    if (charset.isEmpty() || richTxtBox.bytes.isEmpty() || platform::Charsets::decode(richTxtBox.bytes, charset))
        return std::nullopt;
    platform::TextFileRecord record = platform::TextFileRecord::asWindows1252(richTxtBox.bytes);
    if (!record.rereadIn(charset, record.text()))
        return std::nullopt;
    handled = true;
    const auto refuse = [&]() -> std::optional<QByteArray> {
        if (error)
            *error = QStringLiteral("A line edited holds bytes that are no characters of %1 (shown as \u00AB\uFFFD\u00BB); "
                                    "written, they would be lost. Undo the edit of that line, or name the page's own "
                                    "charset, and save again.")
                         .arg(QString::fromLatin1(charset));
        return std::nullopt;
    };
    const std::optional<QString> referenced = record.withReferences(page);
    if (!referenced)
        return refuse();
    const std::optional<QByteArray> bytes = record.bytesFor(*referenced);
    if (!bytes || bytes->contains("&#65533;"))
        return refuse();
    return bytes;
}

QString MainForm::showReadAgain(const QByteArray& bytes, const QByteArray& charset)
{
    // UTF-8 named for bytes not all of it: its letters, each stray byte shown as U+FFFD.
    const bool utf8 = charset == "utf-8";
    const platform::PageEncoding encoding = utf8 ? platform::PageEncoding(platform::TextEncoding::Utf8)
                                                 : platform::PageEncoding::singleByte(charset);
    const QString shown =
        utf8 ? platform::TextFile::decodeMarkingStrays(bytes) : platform::Charsets::decodeAnyway(bytes, charset);
    (void)control_->ReadAgainIn(encoding, shown);
    richTxtBox.Text = shown;
    richTxtBox.bytes = bytes;
    richTxtBox.encoding = encoding;
    return shown;
}

void MainForm::keepChosenReading(const QString& path)
{
    if (chosenReading_.path.isEmpty() || chosenReading_.path != QFileInfo(path).absoluteFilePath())
        return;
    // The file as this window's write made it (see PageFile::lastSaveOf).
    chosenReading_.file = PageFile::lastSaveOf(pageName(path));
    QByteArray bytes;
    if (platform::TextFile::readBytes(path, bytes))
        options_.settings.setValue(kShared, kNamedCharsets, namedCharsetKey(path),
                                   QString::fromLatin1(chosenReading_.charset) + u' ' + bytesDigest(bytes));
}

void MainForm::FileSave_Click()
{
    (void)saveHtml();
}

bool MainForm::saveHtml()
{
    const QString title = kAppName + QStringLiteral(": Saving !!!");
    if (refuseLinkError() || refuseSourceOnlyPage(title))
        return false;
    QString path = currentPath();
    if (path.isEmpty())
        return saveAsHtml();
    // A swap page is saved under the page's own name, or not at all: writing the swap
    // page instead would mark the edit saved where the user never looks for it.
    if (PageFile::isSwapPage(path))
        return saveAsHtml();
    switch (askBeforeLosingText()) {
    case LossAnswer::SaveAs: return saveAsHtml();
    case LossAnswer::Cancel: return false;
    case LossAnswer::Save: break;
    }
    // The page's file, changed or deleted by another program since it was read or
    // saved here: written only when the user says so.
    platform::FileIdentity agreed;
    if (!mayWritePage(path, title, false, &agreed))
        return false;
    return writePage(platform::FileWriter::UsersName(path, agreed), title, agreed);
}

MainForm::LossAnswer MainForm::askBeforeLosingText()
{
    // Asked once a load, before the first Save writes over the file the page came from.
    if (lossAsked_)
        return LossAnswer::Save;
    lossAsked_ = true;
    const EditControl::Result<qsizetype> lost = control_->LostTextLetters();
    if (!lost.ok() || lost.value <= 0)
        return LossAnswer::Save;
    const platform::MsgAnswer answer = platform::showMessage(
        this, kAppName + QStringLiteral(": Saving !!!"),
        QStringLiteral("The design view could not read all of this page's text: %1 letters and digits of it "
                       "(for example after a quote that is never closed) are not in the page as it is edited, "
                       "and saving over the file would lose them.\r\n\r\n"
                       "Yes: save the page under a new name and keep the original file.\r\n"
                       "No: save over the original file all the same.")
            .arg(lost.value),
        platform::MsgButtons::YesNoCancel, platform::MsgIcon::Warning);
    if (answer == platform::MsgAnswer::Yes)
        return LossAnswer::SaveAs;
    if (answer == platform::MsgAnswer::No)
        return LossAnswer::Save;
    lossAsked_ = false;
    return LossAnswer::Cancel;
}

void MainForm::FileSaveAs_Click()
{
    (void)saveAsHtml();
}

bool MainForm::saveAsHtml()
{
    const QString title = kAppName + QStringLiteral(": Saving as..");
    if (refuseLinkError() || refuseSourceOnlyPage(title))
        return false;
    platform::FileDialogRequest request;
    request.title = QStringLiteral("Save As HTML");
    request.filter = kHtmlFilter;
    request.fileName = PageFile::unswapPath(currentPath());
    // The dialog starts in the page's folder; a page without a file in the user's documents.
    request.initialFolder = request.fileName.isEmpty()
                                ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                : QFileInfo(request.fileName).absolutePath();
    const std::optional<platform::FileChoice> choice = options_.dialogs->saveFile(this, request);
    if (!choice || choice->path.isEmpty())
        return false;
    QString path = PageFile::withHtmlExtension(choice->path);
    // The dialog asked before replacing the name as given; the name completed with
    // ".html" may be another file that is there already.
    if (path != choice->path && QFileInfo::exists(path)) {
        const platform::MsgAnswer answer = platform::showMessage(
            this, request.title, Declares::FileNameOf(path) + QStringLiteral(" already exists.\r\nDo you want to replace it?"),
            platform::MsgButtons::YesNo, platform::MsgIcon::Warning);
        if (answer != platform::MsgAnswer::Yes)
            return false;
    }
    platform::FileIdentity agreed;
    if (!mayWritePage(path, title, true, &agreed))
        return false;
    const QString before = currentPath();
    if (!writePage(platform::FileWriter::UsersName(path, agreed), title, agreed))
        return false;
    // The source window's copy of the page is the page's under its new name.
    if (codeEditor_)
        codeEditor_->pageSavedAs(before, path);
    DHTMLLoad2(path);
    return true;
}

void MainForm::FileNew_Click()
{
    if (QuerySaveChanges() == 2)
        return;
    platform::FileDialogRequest request;
    request.title = QStringLiteral("New Project");
    request.filter = kHtmlFilter;
    request.fileName = Declares::FolderOf(currentPath()) + QStringLiteral("index.html");
    const std::optional<platform::FileChoice> choice = options_.dialogs->saveFile(this, request);
    if (!choice || choice->path.isEmpty())
        return;
    const QString path = choice->path;
    platform::FileIdentity agreed;
    if (!mayWritePage(path, kAppName + QStringLiteral(": FileNew_Click"), true, &agreed))
        return;
    setPreviewIndicators(false);
    NewHTML();
    QString error;
    // The template is written once; the page becomes that file only when it was written.
    if (!PageFile::writeBytes(platform::FileWriter::UsersName(path, agreed), richTxtBox.bytes, &error)) {
        showError(kAppName + QStringLiteral(": FileNew_Click"), error);
        return;
    }
    pageIdentity_ = platform::FileWriter::lastSaveOf(platform::FileWriter::UsersName(path));
    swappedPageIdentity_ = {};
    const EditControl::Error loaded = control_->LoadDocument(path);
    if (loaded.failed()) {
        showError(kAppName + QStringLiteral(": FileNew_Click"), loaded.description);
        return;
    }
    options_.settings.setValue(kShared, kSettings, QStringLiteral("LastOpenedPage"), path);
    control_->widget()->setFocus();
}

void MainForm::FileOpen_Click()
{
    if (QuerySaveChanges() == 2)
        return;
    const std::optional<platform::FileChoice> choice = options_.dialogs->openFile(this, openRequest_);
    if (!choice || choice->path.isEmpty())
        return;
    // The dialog keeps its last name and filter for the next use.
    openRequest_.fileName = choice->path;
    openRequest_.filterIndex = choice->filterIndex;
    QString path = choice->path;
    DHTMLLoad2(path);
}

bool MainForm::SaveTempCopy()
{
    if (!AskIf_NOTSave())
        return false;
    const QString title = kAppName + QStringLiteral(": FileSave_Temp");
    if (refuseSourceOnlyPage(title))
        return false;
    TempCopyPath = PageFile::tempCopyPath(currentPath());
    const EditControl::Result<QString> html = control_->DocumentHTML();
    if (!html.ok()) {
        showError(title, html.error.description);
        return false;
    }
    const QString page = Declares::UnmaskMediaLinks(html.value);
    const platform::PageEncoding encoding = control_->EncodingFor(page);
    const QByteArray bytes = PageFile::encode(platform::PageText::noBreakSpacesAsRead(page, richTxtBox.Text, encoding), encoding);
    const std::optional<platform::WriteResult> written = writeSideCopy(TempCopyPath, bytes);
    if (!written)
        return false;
    if (!*written) {
        showError(title, written->message());
        return false;
    }
    return true;
}

void MainForm::File_Click()
{
    closeVisiblePageMap();
    FileSave->setEnabled(!currentPath().isEmpty());
}

void MainForm::edit_Click()
{
    closeVisiblePageMap();
}

void MainForm::Insert_Click()
{
    closeVisiblePageMap();
}

// ---------------------------------------------------------------- edit and view

void MainForm::mnuEditCut_Click()
{
    (void)control_->ExecCommand(5003, EditControl::kDefault);
}

void MainForm::mnuEditCopy_Click()
{
    (void)control_->ExecCommand(5002, EditControl::kDefault);
}

void MainForm::mnuEditPaste_Click()
{
    (void)control_->ExecCommand(5032, EditControl::kDefault);
}

void MainForm::mnuViewDIV_Click()
{
    control_->SetUseDivOnCarriageReturn(mnuViewDIV->isChecked());
    // Switched on: the caret goes into a fresh DIV, and its properties are offered.
    if (mnuViewDIV->isChecked()) {
        insertAtSelection(QStringLiteral("<DIV> </DIV>"));
        (void)control_->ExecCommand(5052, EditControl::kDefault);
    }
}

// ---------------------------------------------------------------- status display

void MainForm::UpdateTitleAndStatus()
{
    const QString path = currentPath();
    if (!path.isEmpty()) {
        panel1_->setText(path);
        setWindowTitle(kAppName + QStringLiteral(": ") + Declares::FileNameOf(path));
    } else {
        panel1_->setText(kNoPathPanel);
        setWindowTitle(kNoPathCaption);
    }
    setPreviewIndicators(control_->BrowseMode());
    setPicture(panel1_, QStringLiteral("IE"));
}

void MainForm::UpdateFontCombos()
{
    const auto fill = [this](QComboBox* box, int command, bool size) {
        const EditControl::Result<int> state = control_->QueryStatus(command);
        const int status = state.ok() ? state.value : EditControl::kNotSupported;
        if (status == EditControl::kEnabled || status == EditControl::kLatched) {
            const EditControl::Result<QVariant> value = control_->ExecCommand(command, EditControl::kDontPrompt);
            QString text = value.value.toString();
            if (size) {
                const int n = value.value.toInt();
                text = n < 1 ? QString() : QString::number(n);
            }
            box->setEditText(text);
            box->setEnabled(true);
        } else {
            box->setEditText(QString());
            box->setEnabled(status == EditControl::kNinched);
        }
    };
    const QSignalBlocker nameBlocker(FontCombo);
    const QSignalBlocker sizeBlocker(FontSizeCombo);
    fill(FontCombo, 5013, false);
    fill(FontSizeCombo, 5014, true);
}

void MainForm::UpdateSelectionStatus()
{
    EditControl::Error failure;
    const auto keep = [&failure](const EditControl::Error& error) {
        if (error.failed())
            failure = error;
    };
    const EditControl::Result<QString> type = control_->SelectionType();
    keep(type.error);
    QString picture;
    if (type.ok() && type.value == QLatin1String("None")) {
        panel1_->setText(currentPath());
        // The view's own report after a load leaves the loader's word where it is.
        if (loaderWord_.isEmpty() || panel2_->text() != loaderWord_) {
            setPicture(panel2_, QString());
            panel2_->clear();
        }
        statusBar()->setToolTip(QString());
        mnuEditCut->setEnabled(false);
        mnuEditCopy->setEnabled(false);
        mnuEditObj->setVisible(false);
        nmuEditObj2->setVisible(false);
        setPicture(Command3, QStringLiteral("UP"));
        CommandProperties->hide();
    } else if (type.ok()) {
        const EditControl::Result<QString> tagResult = control_->ActiveElementTag();
        keep(tagResult.error);
        const QString tag = tagResult.value;
        mnuEditCut->setEnabled(true);
        mnuEditCopy->setEnabled(true);
        mnuEditObj->setVisible(true);
        loaderWord_.clear();
        panel2_->setText(QStringLiteral("{") + type.value + QStringLiteral("} <") + tag + QStringLiteral(">"));
        statusBar()->setToolTip(tag);
        CommandProperties->setToolTip(tag);
        struct Row {
            const char* panel;
            const char* command3;
            bool properties;
            bool editObject;
        };
        Row row{"CTRL", "OBJ2", true, true};
        if (tag == QLatin1String("A"))
            row = {"A", "OBJ", true, false};
        else if (tag == QLatin1String("IMG"))
            row = {"IMG", "OBJ2", true, true};
        else if (tag == QLatin1String("TABLE"))
            row = {"TABLE", "OBJ2", true, true};
        else if (tag == QLatin1String("FORM"))
            row = {"T", "OBJ", true, true};
        else {
            const EditControl::Result<QString> again = control_->SelectionType();
            keep(again.error);
            if (again.value == QLatin1String("Text"))
                row = {"T", "OBJ", false, false};
        }
        picture = QString::fromLatin1(row.panel);
        setPicture(panel2_, picture);
        setPicture(Command3, QString::fromLatin1(row.command3));
        CommandProperties->setVisible(row.properties);
        nmuEditObj2->setVisible(row.editObject);
        if (tag == QLatin1String("A")) {
            const EditControl::Result<QString> href = control_->ActiveElementHref();
            keep(href.error);
            CommandProperties->setToolTip(href.value);
            panel1_->setText(href.value);
        }
    }
    setPicture(CommandProperties, picture);
    if (failure.failed()) {
        panel2_->setText(failure.number == PageFile::kUnexpectedFailure
                             ? kLinkError
                             : QStringLiteral("Err.") + QString::number(static_cast<qint32>(failure.number)));
        setPicture(panel2_, QStringLiteral("ERR"));
        statusBar()->setToolTip(failure.description);
        CommandProperties->setToolTip(failure.description);
    }
    toolButtons_.value(QStringLiteral("Cut"))->setEnabled(true);
    toolButtons_.value(QStringLiteral("Copy"))->setEnabled(true);
}
