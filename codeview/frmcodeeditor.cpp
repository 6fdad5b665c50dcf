#include "codeview/frmcodeeditor.h"

#include "codeview/bandrows.h"
#include "codeview/colourpicker.h"
#include "codeview/editorinserttarget.h"
#include "codeview/macrofiles.h"
#include "codeview/printersetup.h"
#include "codeview/sourceeditorhost.h"

#include "editorutils/declares.h"
#include "platform/codeedit/codemax.h"
#include "platform/codeedit/codemaxsettings.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/codeedit/languagefile.h"
#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/pictures/menus.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/lockkeys.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"
#include "platform/widgets/windowplacement.h"

#include <QAction>
#include <QCryptographicHash>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using codeview::EditorMode;

namespace {

const QString kSettings = QStringLiteral("Settings");

struct LanguageItem {
    const char* caption;
    const char* name;
};

// Items 0 to 7 of the Language menu and the names the control colours by.
constexpr LanguageItem kLanguages[] = {
    {"&Text", ""},         {"&C/C++", "c/c++"}, {"&Basic", "basic"}, {"&Java", "java"},
    {"&Pascal", "pascal"}, {"&SQL", "sql"},     {"&HTML", "html"},   {"&XML", "xml"},
};
constexpr int kBuiltInLanguages = 8;
constexpr int kDefaultLanguage = 6;
constexpr int kMaxMemoItems = 1000;
// The list is written with at most 21 items, so its head holds every memo a
// user stored; a line running past it is left out.
constexpr qint64 kMemoHeadBytes = 4 * 1024 * 1024;

// Fixed parts of the layout, in twips.
constexpr int kPictureWidthLess = 140;
constexpr int kPictureHeightLess = 1970;
constexpr int kEditorLeft = 110;
constexpr int kEditorWidthLess = 170;
constexpr int kEditorHeightLess = 60;
constexpr int kPathPanelWidthLess = 2600;
constexpr int kCancelFromRight = 1700;
constexpr int kHandBackFromRight = 2970;
constexpr int kButtonsFromBottom = 330;

QString debugFolder()
{
    return platform::Folders::suitePath(QStringLiteral("Debug"));
}

QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        action->setShortcut(key);
    return action;
}

QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

frmCodeEditor::frmCodeEditor(codeview::SourceEditorHost& host, QWidget* parent)
    : frmCodeEditor(host, Services{}, parent)
{
}

frmCodeEditor::frmCodeEditor(codeview::SourceEditorHost& host, Services services, QWidget* parent)
    : QMainWindow(parent), host_(host), profile_(host.profile()), services_(std::move(services))
{
    setObjectName(QStringLiteral("frmCodeEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(profile_.caption);
    if (!services_.printerSetup)
        services_.printerSetup = std::make_unique<codeview::StandardPrinterSetup>();

    createControls();
    createMenus();
    wireControl();
    load();
    createSourceCommands();
    menuOrder_ = menuBar()->actions();
    pictures::applyMenuIcons(menuOrder_);
}

frmCodeEditor::~frmCodeEditor() = default;

void frmCodeEditor::createControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The cool bar: one strip above the editor whose bands are the tool bars.
    CoolBar1 = new QFrame(client);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setFrameShape(QFrame::StyledPanel);
    coolBands_ = new QVBoxLayout(CoolBar1);
    coolBands_->setContentsMargins(0, 0, 0, 0);
    coolBands_->setSpacing(0);
    column->addWidget(CoolBar1);
    // The editor's strip is placed by the window's own twips arithmetic.
    auto* editorArea = new QWidget(client);
    editorArea->setObjectName(QStringLiteral("editorArea"));
    column->addWidget(editorArea, 1);

    Picture1 = new QFrame(editorArea);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->installEventFilter(this);
    CE1 = new platform::CodeMax(Picture1);
    CE1->setObjectName(QStringLiteral("CE1"));
    if (services_.editorDialogs)
        CE1->setDialogs(services_.editorDialogs);

    staMain = new QStatusBar(this);
    staMain->setObjectName(QStringLiteral("staMain"));
    staMain->setSizeGripEnabled(false);
    setStatusBar(staMain);
    pathPanel_ = new QLabel(QStringLiteral("None"), staMain);
    pathPanel_->setObjectName(QStringLiteral("staMainPanel1"));
    staMain->addWidget(pathPanel_);
    // The lock keys' panels show whether their key is on, as the names promise.
    int panelNumber = 1;
    for (const QString& text : profile_.extraStatusPanels) {
        QLabel* panel = nullptr;
        if (text == QLatin1String("CAPS"))
            panel = new platform::LockKeyPanel(platform::LockKeyPanel::Key::Caps, text, staMain);
        else if (text == QLatin1String("NUM"))
            panel = new platform::LockKeyPanel(platform::LockKeyPanel::Key::Num, text, staMain);
        else if (text == QLatin1String("SCRL"))
            panel = new platform::LockKeyPanel(platform::LockKeyPanel::Key::Scroll, text, staMain);
        else
            panel = new QLabel(text, staMain);
        panel->setObjectName(QStringLiteral("staMainPanel%1").arg(++panelNumber));
        staMain->addWidget(panel);
    }

    const QString handBackTip = QStringLiteral("Insert this code to your web document");
    CmdOK = new QPushButton(QStringLiteral("Save Code"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setToolTip(handBackTip);
    CmdUpdate = new QPushButton(this);
    CmdUpdate->setObjectName(QStringLiteral("CmdUpdate"));
    CmdUpdate->setToolTip(handBackTip);
    CmdUpdate->hide();
    CmdCancel = new QPushButton(QStringLiteral("Cansel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    for (QPushButton* button : {CmdOK, CmdUpdate, CmdCancel})
        button->setAutoDefault(false);
    if (profile_.handsBack) {
        connect(CmdOK, &QPushButton::clicked, this, &frmCodeEditor::CmdOK_Click);
        connect(CmdUpdate, &QPushButton::clicked, this, &frmCodeEditor::CmdUpdate_Click);
        connect(CmdCancel, &QPushButton::clicked, this, &frmCodeEditor::CmdCancel_Click);
        // Esc presses the cancel button.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, CmdCancel, &QPushButton::click);
        // The control would take Esc for itself; it goes to the window instead.
        CE1->installEventFilter(this);
    } else {
        CmdOK->hide();
        CmdCancel->hide();
    }

    Toolbar2 = new codeview::BandRows(coolBands_, CoolBar1);
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    coolBands_->addWidget(Toolbar2);
    TagCombo = new QComboBox(Toolbar2);
    TagCombo->setObjectName(QStringLiteral("TagCombo"));
    TagCombo->setEditable(true);
    Toolbar2->addWidget(TagCombo);
    Command1 = new QPushButton(QStringLiteral("Store"), Toolbar2);
    Command1->setObjectName(QStringLiteral("Command1"));
    storeAction_ = Toolbar2->addWidget(Command1);
    storeAction_->setVisible(false);
    FontCombo = new QComboBox(Toolbar2);
    FontCombo->setObjectName(QStringLiteral("FontCombo"));
    FontCombo->setEditable(true);
    Toolbar2->addWidget(FontCombo);
    FontSizeCombo = new QComboBox(Toolbar2);
    FontSizeCombo->setObjectName(QStringLiteral("FontSizeCombo"));
    FontSizeCombo->setEditable(true);
    Toolbar2->addWidget(FontSizeCombo);
    Command3 = new QToolButton(Toolbar2);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setText(QStringLiteral("GO"));
    Command3->setFocusPolicy(Qt::StrongFocus);
    Toolbar2->addWidget(Command3);
}

void frmCodeEditor::createMenus()
{
    QMenuBar* bar = menuBar();

    mnuFile = addMenu(bar, "mnuFile", QStringLiteral("&File"));
    QAction* printTo = addItem(mnuFile, "printersetup", QStringLiteral("&Print to..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(printTo, &QAction::triggered, this, [this] { CE1->PrintText(0, 12); });
    QAction* printContent = addItem(mnuFile, "print", QStringLiteral("Print Content"));
    connect(printContent, &QAction::triggered, this, [this] { CE1->PrintText(0, 13); });
    QAction* printerSetup = addItem(mnuFile, "mnuFilePrint", QStringLiteral("Printer &Setup"));
    connect(printerSetup, &QAction::triggered, this, &frmCodeEditor::mnuFilePrint_Click);
    mnuFile->addSeparator();

    createEditMenu();

    // The snippet menus are filled by the program's commands.
    mnuInsert = addMenu(bar, "Insert", QStringLiteral("&Insert"));
    mnuTags = addMenu(bar, "mnuTags", QStringLiteral("&Tags"));
    mnuCommands = addMenu(bar, "mnuCommands", QStringLiteral("&Keywords"));
    for (QMenu* menu : {mnuInsert, mnuTags, mnuCommands})
        menu->menuAction()->setVisible(false);

    createLanguageMenu();

    mnuViewMenu = addMenu(bar, "view", QStringLiteral("&View"));
    mnuViewFix = addItem(mnuViewMenu, "mnuViewFix", QStringLiteral("&Debug Code"));
    mnuViewFix->setCheckable(true);
    // The tick is the fix mark, which only the Tidy dialog's Set puts on: a
    // click opens the dialog and leaves the tick as it was.
    connect(mnuViewFix, &QAction::triggered, this, [this](bool checked) {
        mnuViewFix->setChecked(!checked);
        mnuViewFix_Click();
    });
    QAction* restore = addItem(mnuViewMenu, "mnuRestoreOld", QStringLiteral("&Restore Old"));
    connect(restore, &QAction::triggered, this, &frmCodeEditor::mnuRestoreOld_Click);
    QAction* options = addItem(mnuViewMenu, "Options", QStringLiteral("Editor &Options"));
    connect(options, &QAction::triggered, this, &frmCodeEditor::Options_Click);
    whitespace = addItem(mnuViewMenu, "whitespace", QStringLiteral("&White Spaces"));
    whitespace->setCheckable(true);
    connect(whitespace, &QAction::triggered, this, &frmCodeEditor::whitespace_Click);

    createLentMenus();
}

void frmCodeEditor::createEditMenu()
{
    mnuEdit = addMenu(menuBar(), "mnuEdit", QStringLiteral("&Edit"));
    QAction* undo = addItem(mnuEdit, "undo", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(undo, &QAction::triggered, this, [this] { CE1->Undo(); });
    QAction* redo = addItem(mnuEdit, "redo", QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    connect(redo, &QAction::triggered, this, [this] { CE1->Redo(); });
    mnuEdit->addSeparator();
    cut = addItem(mnuEdit, "cut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(cut, &QAction::triggered, this, [this] {
        CE1->Cut();
        focusEditor();
    });
    copy = addItem(mnuEdit, "copy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(copy, &QAction::triggered, this, [this] {
        focusEditor();
        CE1->Copy();
    });
    QAction* paste = addItem(mnuEdit, "paste", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(paste, &QAction::triggered, this, [this] {
        CE1->Paste();
        focusEditor();
    });
    cut->setEnabled(false);
    copy->setEnabled(false);

    // Items that give the control the focus, then run one of its commands.
    struct CommandItem {
        const char* name;
        const char* caption;
        QKeySequence key;
        int command;
        int data;
        bool separatorAfter;
    };
    const CommandItem items[] = {
        {"delete", "&Delete", {}, platform::CodeMaxCommand::Delete, 0, true},
        {"find", "&Find", QKeySequence(Qt::CTRL | Qt::Key_F), platform::CodeMaxCommand::Find, 0, false},
        {"findnext", "Find &Next", QKeySequence(Qt::Key_F3), platform::CodeMaxCommand::FindNext, 0, false},
        {"findprev", "Find &Previous", QKeySequence(Qt::CTRL | Qt::Key_F3), platform::CodeMaxCommand::FindPrev, 0,
         false},
        {"mnuReplace", "&Replace", QKeySequence(Qt::CTRL | Qt::Key_H), platform::CodeMaxCommand::Replace, 0, true},
        {"selectall", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), platform::CodeMaxCommand::SelectAll, 0,
         false},
        {"selectline", "Select &Line", {}, platform::CodeMaxCommand::SelectLine, 0, false},
        {"goto", "&Goto Line...", profile_.gotoShortcut, platform::CodeMaxCommand::GotoLine, -1, true},
    };
    for (const CommandItem& item : items) {
        QAction* action = addItem(mnuEdit, item.name, QString::fromLatin1(item.caption), item.key);
        const int command = item.command;
        const int data = item.data;
        connect(action, &QAction::triggered, this, [this, command, data] {
            focusEditor();
            CE1->RunCommand(command, data);
        });
        if (item.separatorAfter)
            mnuEdit->addSeparator();
    }

    nmuBook = mnuEdit->addMenu(QStringLiteral("&Bookmark"));
    nmuBook->setObjectName(QStringLiteral("nmuBook"));
    const struct {
        const char* name;
        const char* caption;
        int command;
    } bookmarks[] = {
        {"mnuToggle", "&Toggle Bookmark", platform::CodeMaxCommand::ToggleBookmark},
        {"mnuNext", "&Next Bookmark", platform::CodeMaxCommand::NextBookmark},
        {"mnuPrev", "&Previous Bookmark", platform::CodeMaxCommand::PrevBookmark},
        {"mnuClear", "&Clear Bookmarks", platform::CodeMaxCommand::ClearBookmarks},
    };
    for (const auto& item : bookmarks) {
        QAction* action = addItem(nmuBook, item.name, QString::fromLatin1(item.caption));
        const int command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { CE1->RunCommand(command); });
    }
}

void frmCodeEditor::createLanguageMenu()
{
    mnuLanguage = addMenu(menuBar(), "mnuLanguage", QStringLiteral("&Language"));
    for (int index = 0; index < kBuiltInLanguages; ++index) {
        QAction* item = mnuLanguage->addAction(QString::fromLatin1(kLanguages[index].caption));
        item->setObjectName(QStringLiteral("lang(%1)").arg(index));
        item->setCheckable(true);
        item->setData(QString::fromLatin1(kLanguages[index].name));
        connect(item, &QAction::triggered, this, [this, index] { lang_Click(index); });
        lang.append(item);
    }
    if (!profile_.appliesLanguageAtLoad)
        lang[kDefaultLanguage]->setChecked(true);
}

void frmCodeEditor::addLanguageItem(const QString& name)
{
    const int index = int(lang.size());
    QString caption = name;
    QAction* item = mnuLanguage->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
    item->setObjectName(QStringLiteral("lang(%1)").arg(index));
    item->setCheckable(true);
    item->setData(name); // the registered name, which the control colours by
    connect(item, &QAction::triggered, this, [this, index] { lang_Click(index); });
    lang.append(item);
}

void frmCodeEditor::createMacroMenu()
{
    mnuMacros = addMenu(menuBar(), "mnuMacros", QStringLiteral("&Macros"));
    for (int n = 1; n <= codeview::MacroFiles::kSlotCount; ++n) {
        QAction* item = mnuMacros->addAction(QStringLiteral("Macro &%1").arg(n));
        item->setObjectName(QStringLiteral("mac(%1)").arg(n));
        const int command = platform::CodeMaxCommand::PlayMacro0 + n - 1;
        connect(item, &QAction::triggered, this, [this, command] { CE1->RunCommand(command); });
    }
    mnuMacros->addSeparator();
    QAction* save = addItem(mnuMacros, "mnuSave", QStringLiteral("&Save Macro's"));
    connect(save, &QAction::triggered, this, &frmCodeEditor::mnuSave_Click);
    mnuMacros->addSeparator();
    QAction* create = addItem(mnuMacros, "mnuCreate", QStringLiteral("&Create Macro"));
    connect(create, &QAction::triggered, this,
            [this] { CE1->RunCommand(platform::CodeMaxCommand::RecordMacro); });
}

void frmCodeEditor::createLentMenus()
{
    QMenuBar* bar = menuBar();
    // A lent menu is a bar item of its own that pops up the host's menu of that role.
    auto lent = [this, bar](const char* name, const QString& caption, codeview::LentMenu which) {
        QAction* item = bar->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, [this, which] {
            if (which == codeview::LentMenu::Plugs) {
                // A plug-in started from the menu finds the page here.
                host_.settings().setValue(QStringLiteral("Velmora"), kSettings,
                                          QStringLiteral("DHTMLDocumentPath"), host_.pagePath());
            }
            if (QMenu* menu = host_.lentMenu(which))
                menu->popup(QCursor::pos());
        });
    };

    if (profile_.toolsMenu == codeview::MenuSource::Lent)
        lent("mnuTools", QStringLiteral("&Tools"), codeview::LentMenu::Tools);
    else
        addMenu(bar, "mnuTools", QStringLiteral("&Tools"));
    createMacroMenu();
    if (profile_.hasPlugs)
        lent("mnuPlugs", QStringLiteral("&Plugs"), codeview::LentMenu::Plugs);
    if (profile_.helpMenu == codeview::MenuSource::Lent)
        lent("mnuHelp", QStringLiteral("&Help "), codeview::LentMenu::Help);
    else
        addMenu(bar, "mnuHelp", QStringLiteral("&Help "));
}

void frmCodeEditor::wireControl()
{
    connect(CE1, &platform::CodeMax::SelChange, this, &frmCodeEditor::ce1SelChange);
    connect(CE1, &platform::CodeMax::KeyPress, this, &frmCodeEditor::ce1KeyPress);
    connect(CE1, &platform::CodeMax::MouseDown, this, &frmCodeEditor::ce1MouseDown);
    connect(CE1, &platform::CodeMax::MouseUp, this, &frmCodeEditor::ce1MouseUp);
    connect(CE1, &platform::CodeMax::GotFocus, this, &frmCodeEditor::ce1GotFocus);
    connect(CE1, &platform::CodeMax::RegisteredCommand, this, &frmCodeEditor::ce1RegisteredCommand);

    platform::EditorGlobals globals;
    for (const codeview::RegisteredCommand& command : profile_.registeredCommands)
        globals.RegisterCommand(command.number, command.key);
}

void frmCodeEditor::load()
{
    placeFromSettings();

    platform::SettingsStore& settings = host_.settings();
    const int stored = settings.intValue(profile_.settingsApplication, kSettings, QStringLiteral("Language"),
                                         kDefaultLanguage);
    if (!profile_.appliesLanguageAtLoad && stored >= 0 && stored < lang.size())
        lang[stored]->setChecked(true);

    loadMemoList();
    FontCombo->addItems(QFontDatabase::families());
    FontCombo->setEditText(QStringLiteral("Tahoma"));
    for (int size = 1; size <= 7; ++size)
        FontSizeCombo->addItem(QString::number(size));
    FontSizeCombo->setEditText(QStringLiteral("3"));

    if (profile_.handsBack && codeview::modeFromWord(host_.modeWord()) == EditorMode::Edit) {
        CE1->SetText(host_.pageHtml());
        takePageOf(host_.pagePath());
        CmdOK->hide();
        CmdUpdate->show();
    }
    CE1->ResetEditState();

    ReadOption();
    QStringList refusedLanguages;
    platform::LanguageFile::LoadLanguages(
        platform::LanguageFile::languageFolder(), [this](const QString& name) { addLanguageItem(name); },
        [&refusedLanguages](const QString& problem) { refusedLanguages << problem; });
    if (!refusedLanguages.isEmpty())
        startupMessages_.append({profile_.settingsApplication,
                                 QStringLiteral("These language files were not loaded:\n") +
                                     refusedLanguages.join(QLatin1Char('\n'))});

    platform::EditorGlobals globals;
    codeview::MacroFiles::loadMacros(debugFolder(), [&globals](int slot, const QByteArray& data) {
        globals.SetMacroData(slot, data);
    });

    if (profile_.appliesLanguageAtLoad && stored >= 0 && stored < lang.size()) {
        lang[stored]->setChecked(true);
        CE1->SetLanguageName(lang[stored]->data().toString());
    }
    layoutControls();
}

void frmCodeEditor::loadMemoList()
{
    const QString path = platform::Folders::suitePath(QStringLiteral("Temp/TagCombo.tmp"));
    if (!QFileInfo::exists(path))
        return;
    // Only the head of the file is read: a list of millions of lines would take
    // the combo box minutes to fill, and a file over the reader's limit would
    // otherwise give no memo at all.
    QFile file;
    if (QString reason; !platform::TextFile::openRegularFile(path, file, &reason)) {
        if (profile_.memoRules == Declares::ListRules::HtmlEditor)
            startupMessages_.append({QGuiApplication::applicationDisplayName(),
                                     QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason)});
        return;
    }
    QByteArray head = file.read(kMemoHeadBytes);
    const bool cutShort = !file.atEnd();
    // The head may end inside a character, which would make the whole head read
    // as Windows-1252 (and every accented memo saved back garbled); the line
    // running past it is left out anyway, so it goes before the head is decoded.
    if (cutShort && !head.startsWith("\xFF\xFE") && !head.startsWith("\xFE\xFF"))
        head.truncate(std::max(head.lastIndexOf('\n'), head.lastIndexOf('\r')) + 1);
    const QString text = platform::TextFile::decode(head);
    QStringList lines;
    qsizetype start = 0;
    while (lines.size() < kMaxMemoItems && start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (end == text.size() && cutShort)
            break; // the line goes on past what was read
        lines << text.mid(start, end - start);
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    TagCombo->addItems(lines);
}

void frmCodeEditor::placeFromSettings()
{
    const platform::SettingsStore& settings = host_.settings();
    const QString& app = profile_.settingsApplication;
    const QRect twips(settings.intValue(app, kSettings, profile_.placementKeys + QStringLiteral("Left"), 1000),
                      settings.intValue(app, kSettings, profile_.placementKeys + QStringLiteral("Top"), 1000),
                      settings.intValue(app, kSettings, profile_.placementKeys + QStringLiteral("Width"), 6500),
                      settings.intValue(app, kSettings, profile_.placementKeys + QStringLiteral("Height"), 6500));
    placement_ = platform::TwipsGeometry(twips, platform::logicalDpi(this));
    setGeometry(platform::keepOnAScreen(placement_.pixels()));
}

void frmCodeEditor::storePlacement()
{
    const QRect twips = placement_.twipsFor(geometry());
    platform::SettingsStore& settings = host_.settings();
    const QString& app = profile_.settingsApplication;
    settings.setInt(app, kSettings, profile_.placementKeys + QStringLiteral("Left"), twips.left());
    settings.setInt(app, kSettings, profile_.placementKeys + QStringLiteral("Top"), twips.top());
    settings.setInt(app, kSettings, profile_.placementKeys + QStringLiteral("Width"), twips.width());
    settings.setInt(app, kSettings, profile_.placementKeys + QStringLiteral("Height"), twips.height());
}

QString frmCodeEditor::pathPanel() const
{
    return pathPanel_->text();
}

void frmCodeEditor::setPathPanel(const QString& text)
{
    pathPanel_->setText(text);
}

QString frmCodeEditor::pendingInsertion() const
{
    return Command3->toolTip();
}

void frmCodeEditor::lang_Click(int index)
{
    if (index >= 0 && index < lang.size())
        CE1->SetLanguageName(lang[index]->data().toString());
    for (QAction* item : std::as_const(lang))
        item->setChecked(false);
    if (index >= 0 && index < lang.size())
        lang[index]->setChecked(true);
    host_.settings().setInt(profile_.settingsApplication, kSettings, QStringLiteral("Language"), index);
}

void frmCodeEditor::ReadOption()
{
    platform::CodeMaxSettings::ReadOptions options;
    options.applyFontName = !profile_.fontNameFromNameKey;
    platform::CodeMaxSettings::ReadCodeMaxSettings(*CE1, host_.settings(), profile_.settingsApplication, options);
    if (profile_.fontNameFromNameKey) {
        const QString name =
            host_.settings().value(profile_.settingsApplication, kSettings, QStringLiteral("name"), QStringLiteral("0"));
        if (name != QLatin1String("0")) {
            platform::CodeMaxFont font = CE1->Font();
            font.Name = name;
            CE1->SetFont(font);
        }
    }
}

void frmCodeEditor::WriteOption()
{
    platform::CodeMaxSettings::WriteCodeMaxSettings(*CE1, host_.settings(), profile_.settingsApplication);
}

void frmCodeEditor::InsertViaGoButton(const QString& text)
{
    Command3->setToolTip(text);
    Command3->setFocus(Qt::OtherFocusReason);
    // The button may be out of sight on a narrow tool bar; the editor still has
    // to lose the focus to gain it again.
    if (!Command3->hasFocus() && CE1->hasFocus())
        CE1->clearFocus();
    CE1->SetFocus();
}

void frmCodeEditor::ce1GotFocus()
{
    const QString pending = Command3->toolTip();
    if (pending.isEmpty())
        return;
    // Inserted once: a later focus gain (a memo choice, a return from another
    // window) must not put the same text in again.
    Command3->setToolTip(QString());
    CE1->SetSelectedText(pending);
}

void frmCodeEditor::ce1SelChange()
{
    const bool selected = !CE1->SelectedText().isEmpty();
    cut->setEnabled(selected);
    copy->setEnabled(selected);
    storeAction_->setVisible(selected);
    if (goAction_)
        goAction_->setVisible(!selected);
    if (toolCut_)
        toolCut_->setEnabled(selected);
    if (toolCopy_)
        toolCopy_->setEnabled(selected);
}

void frmCodeEditor::ce1KeyPress(int character)
{
    Command3->setToolTip(QString());
    if (character == '=')
        attributeHelp();
}

void frmCodeEditor::ce1MouseDown(int button)
{
    Command3->setToolTip(QString());
    if (button == 2)
        mnuEdit->popup(QCursor::pos());
    focusEditor();
}

void frmCodeEditor::ce1RegisteredCommand(int command)
{
    const int line = CE1->GetSelectionRange().CaretLine;
    if (command == 1000 || command == 1001)
        CE1->SetLineHighlight(line);
    else if (command == 1002)
        CE1->SetLineFlags(line, CE1->GetLineFlags(line) ^ 2);
}

void frmCodeEditor::focusEditor()
{
    CE1->SetFocus();
}

bool frmCodeEditor::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    if (event->type() == QEvent::Show && !startupMessages_.isEmpty()) {
        // What the load found wrong is said once the window stands on the screen,
        // over it, rather than from a window that does not exist yet.
        QTimer::singleShot(0, this, [this] {
            const QList<std::pair<QString, QString>> messages = std::exchange(startupMessages_, {});
            for (const auto& [title, text] : messages)
                platform::showMessage(this, title, text, platform::MsgButtons::Ok, platform::MsgIcon::Information);
        });
    }
    return QMainWindow::event(event);
}

void frmCodeEditor::Form_Activate()
{
    if (!profile_.handsBack)
        return;
    const codeview::Activation a = codeview::activationFor(codeview::modeFromWord(host_.modeWord()));
    if (a.updateCaption)
        CmdUpdate->setText(*a.updateCaption);
    if (a.updateVisible)
        CmdUpdate->setVisible(*a.updateVisible);
    if (a.okVisible)
        CmdOK->setVisible(*a.okVisible);
    if (a.pathPanel)
        setPathPanel(*a.pathPanel);
}

void frmCodeEditor::CmdOK_Click()
{
    const QString page = host_.pagePath();
    // A text that is not this page's (another page, a page opened since, a file of the
    // window's own) never replaces it: it is saved as a file of its own.
    // So is a text of no file or of another file when the page's file is gone: the page
    // itself, with its typing, would be replaced by it.
    if (holdsOtherPage_ || (!page.isEmpty() && !origin_.cameFrom(page))) {
        // Another page's text never replaces the edited page: it is saved as a
        // file of its own, and the window stays open when no file was written.
        if (nnuFileSaveAs_Click()) {
            clearAndHide();
            host_.focusMainWindow();
        }
        return;
    }
    const std::optional<PageWrite> chosen = textForPage(CE1->Text());
    if (!chosen)
        return;
    const QString text = chosen->text;
    if (!mnuViewFix->isChecked())
        saveBackup();
    const QString path = host_.pagePath();
    host_.leaveBrowseMode();
    if (path.isEmpty()) {
        // A page without a file takes the text into itself and stays unsaved,
        // rather than the edited text going with the window.
        host_.setPageHtml(text);
    } else {
        // The page's file, changed or deleted by another program since the main window
        // read or saved it: written only when the user says so.
        platform::FileIdentity agreed;
        if (platform::mayWriteText(this, QGuiApplication::applicationDisplayName(), pageOrigin(path), path, false,
                                   &agreed)
            != platform::TextWrite::Write)
            return;
        QString error;
        if (!host_.writePage(path, text, agreed, &error)) {
            if (!error.isEmpty()) // empty: the user said no, and knows
                platform::showMessage(this, profile_.saveCodeErrorTitle, error, platform::MsgButtons::Ok,
                                      platform::MsgIcon::Information);
            return;
        }
        host_.loadPage(path);
    }
    const QString now = host_.pagePath();
    if (!now.isEmpty()) {
        host_.setMainStatusText(now);
        host_.setMainCaption(Declares::FileNameOf(now));
    } else {
        host_.setMainStatusText(profile_.untitledPageStatus);
        host_.setMainCaption(profile_.untitledPageCaption);
    }
    clearAndHide();
    host_.focusMainWindow();
}

std::optional<frmCodeEditor::PageWrite> frmCodeEditor::textForPage(const QString& windowText)
{
    if (!pageCopy_)
        return PageWrite{windowText, true, std::nullopt};
    const QString pageNow = host_.pageHtml();
    if (pageNow == *pageCopy_)
        return PageWrite{windowText, true, std::nullopt};
    const platform::MsgAnswer keep = platform::showMessage(
        this, windowTitle(),
        QStringLiteral("The page was changed after this window took its copy of it.\n\n"
                       "Yes: save this window's text (the later changes in the page are lost).\n"
                       "No: save the page as it is now (the changes made in this window are lost).\n"
                       "Cancel: save nothing."),
        platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question);
    if (keep == platform::MsgAnswer::No)
        return PageWrite{pageNow, false, pageNow};
    if (keep == platform::MsgAnswer::Yes)
        return PageWrite{windowText, true, pageNow};
    return std::nullopt;
}

void frmCodeEditor::fillAnew(const QString& text)
{
    holdsOtherPage_ = false;
    pageCopy_.reset();
    origin_ = {};
    ownFileText_ = false;
    ownReading_ = false;
    records_.clear();
    CE1->SetText(text);
    CE1->ResetEditState();
    beginNewText();
}

bool frmCodeEditor::mayDropText(bool closing)
{
    if (!profile_.handsBack || !isVisible())
        return true;
    const QString going = closing ? QStringLiteral("close it") : QStringLiteral("fill it anew");
    QString question;
    if (CE1->isModified()) {
        question = QStringLiteral("The source window holds changes that were neither saved nor put into the page.\n\n"
                                  "Yes: %1 (those changes are lost).\n"
                                  "No: keep them in the window.")
                       .arg(going);
    } else {
        // Saved into a file that is no longer as the window wrote it, the text is as
        // unsaved as typing is: the main window asks the same of its page.
        const platform::FileIdentity::Change change =
            ownFileText_ ? ownFile_.changeNow() : platform::FileIdentity::Change::None;
        if (change == platform::FileIdentity::Change::None)
            return true;
        question = QStringLiteral("%1 is no longer as this window last read or saved it (%4 %2 it): the "
                                  "text in this window is kept nowhere else.\n\n"
                                  "Yes: %3 (the text is lost).\n"
                                  "No: keep it in the window.")
                       .arg(QDir::toNativeSeparators(ownFile_.path()),
                            change == platform::FileIdentity::Change::Deleted ? QStringLiteral("deleted or moved")
                                                                              : QStringLiteral("replaced or changed"),
                            going, platform::FileIdentity::changer(ownFile_.path()));
    }
    const platform::MsgAnswer answer =
        platform::showMessage(this, windowTitle(), question, platform::MsgButtons::YesNo, platform::MsgIcon::Question);
    if (answer == platform::MsgAnswer::Yes)
        return true;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    return false;
}

void frmCodeEditor::closeDroppingText()
{
    dropAgreed_ = true;
    if (!close())
        dropAgreed_ = false;
}

void frmCodeEditor::CmdUpdate_Click()
{
    const QString text = CE1->Text();
    QString error;
    switch (codeview::modeFromWord(host_.modeWord())) {
    case EditorMode::Insert:
        // Nothing to insert leaves the page untouched.
        if (!text.isEmpty())
            error = host_.insertHtmlAtSelection(text);
        break;
    case EditorMode::Insert2:
        error = host_.replaceSelectionHtml(text);
        break;
    case EditorMode::Map:
        error = host_.setMapObject(text);
        break;
    case EditorMode::Edit:
    case EditorMode::None:
        break;
    }
    clearAndHide();
    host_.focusMainWindow();
    // The page refused the code: an error.
    if (!error.isEmpty())
        platform::showMessage(this, profile_.handBackErrorTitle, error, platform::MsgButtons::Ok,
                              platform::MsgIcon::Critical);
}

void frmCodeEditor::CmdCancel_Click()
{
    clearAndHide();
    host_.focusPage();
}

void frmCodeEditor::clearAndHide()
{
    fillAnew(QString());
    hide();
}

void frmCodeEditor::mnuRestoreOld_Click()
{
    // The backup is of this text's own file; it replaces the text only as any other
    // filling does: code typed since goes when the user says so.
    const QString backup = backupPath();
    if (!QFileInfo::exists(backup) || !mayReplaceText())
        return;
    // A missing or unreadable backup leaves the text as it is.
    CE1->LoadFromFile(backup);
    mnuViewFix->setChecked(false);
}

platform::TextOrigin frmCodeEditor::pageOrigin(const QString& path) const
{
    // A page with media is shown from a copy of its own: its text is of both files.
    const bool ofThePage = origin_.cameFrom(path)
                           || (origin_.isFile() && host_.keepsFileItself(origin_.path()) && host_.keepsFileItself(path));
    return ofThePage ? platform::TextOrigin(path, recordOf(path)) : origin_;
}

void frmCodeEditor::keepRecord(const platform::FileIdentity& file)
{
    if (!file.isKnown())
        return;
    records_.removeIf([&](const platform::FileIdentity& kept) { return kept.path() == file.path(); });
    records_.append(file);
}

platform::FileIdentity frmCodeEditor::recordOf(const QString& path) const
{
    if (origin_.identity().names(path))
        return origin_.identity();
    for (const platform::FileIdentity& kept : records_)
        if (kept.names(path))
            return kept;
    // Nothing was recorded of it (the host keeps no record of its page): nothing to compare with.
    return {};
}

void frmCodeEditor::takePageOf(const QString& path)
{
    records_ = host_.pageFileRecords();
    origin_ = path.isEmpty() ? platform::TextOrigin() : platform::TextOrigin(path, host_.pageFileIdentity(path));
    ownFileText_ = false; // the main window's page, in its reading
    ownReading_ = false;
    keepRecord(origin_.identity());
}

void frmCodeEditor::pageSavedAs(const QString& before, const QString& path)
{
    if (!before.isEmpty() && origin_.cameFrom(before)) {
        origin_ = platform::TextOrigin(path, platform::FileIdentity::absentAt(path));
        // The main window's page is in that file now, not the window's text: a text the
        // window saved itself is kept in the old file still (ownFile_), and asked about
        // once another program changes or deletes that.
    }
}

QString frmCodeEditor::backupPath() const
{
    // Named by the file (its name to read, a digest of its whole path to tell apart
    // files of one name in several folders).
    const QString key = origin_.isFile()
                            ? QFileInfo(origin_.path()).fileName() + QLatin1Char('-')
                                  + QString::fromLatin1(QCryptographicHash::hash(origin_.path().toUtf8(),
                                                                                 QCryptographicHash::Sha1)
                                                            .toHex()
                                                            .left(16))
                            : QStringLiteral("text-%1-%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(quintptr(this), 0, 16);
    return platform::Folders::suitePath(QStringLiteral("Debug/Backups/") + key + QStringLiteral(".html"));
}

namespace {

// Backups of earlier runs kept: the newest, up to a count and a total size (a big
// page leaves a copy as big as itself each, and nothing else ever removes one).
constexpr int kKeptBackups = 10;
constexpr qint64 kKeptBackupBytes = qint64(64) * 1024 * 1024;

// The backups this program wrote while it runs: Restore Old may still read any of
// them (a window goes back to a page it left), so none of them is removed.
QSet<QString>& backupsOfThisRun()
{
    static QSet<QString> written;
    return written;
}

void keepBackupsBounded(const QString& folder)
{
    const QFileInfoList backups =
        QDir(folder).entryInfoList({QStringLiteral("*.html")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time);
    int kept = 0;
    qint64 bytes = 0;
    for (const QFileInfo& backup : backups) {
        if (backupsOfThisRun().contains(backup.absoluteFilePath()))
            continue;
        if (kept < kKeptBackups && bytes + backup.size() <= kKeptBackupBytes) {
            ++kept;
            bytes += backup.size();
            continue;
        }
        (void)platform::FileWriter::removeOwnFile(platform::FileWriter::OwnName(backup.absoluteFilePath()));
    }
}

} // namespace

void frmCodeEditor::saveBackup()
{
    const QString path = QFileInfo(backupPath()).absoluteFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    if (!CE1->SaveCopyToFile(platform::FileWriter::OwnName(path)))
        return;
    backupsOfThisRun().insert(path);
    keepBackupsBounded(folder);
}

void frmCodeEditor::whitespace_Click()
{
    // The item is checkable, so the trigger has already flipped it.
    CE1->RunCommand(whitespace->isChecked() ? platform::CodeMaxCommand::ShowWhiteSpace
                                            : platform::CodeMaxCommand::HideWhiteSpace);
}

void frmCodeEditor::Options_Click()
{
    CE1->RunCommand(platform::CodeMaxCommand::Properties);
    WriteOption();
}

void frmCodeEditor::mnuFilePrint_Click()
{
    const codeview::PrinterSetup::Result result = services_.printerSetup->show(this);
    if (result.outcome == codeview::PrinterSetup::Outcome::Failed)
        platform::showMessage(this, profile_.printerSetupErrorTitle, result.error, platform::MsgButtons::Ok,
                              platform::MsgIcon::Information);
}

void frmCodeEditor::mnuSave_Click()
{
    platform::EditorGlobals globals;
    codeview::MacroFiles::saveMacros(debugFolder(), [&globals](int slot) { return globals.GetMacroData(slot); });
}

void frmCodeEditor::closeEvent(QCloseEvent* event)
{
    // Closed by its title bar, the window would take the code typed in it along.
    if (!std::exchange(dropAgreed_, false) && !mayDropText(true)) {
        event->ignore();
        return;
    }
    WriteOption();
    if (!isMinimized())
        storePlacement();
    Declares::SaveComboToFile(TagCombo, platform::Folders::suitePath(QStringLiteral("Temp/TagCombo.tmp")),
                              profile_.memoRules);
    event->accept();
}

void frmCodeEditor::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutMenuRows();
    // The bands go on over further rows rather than hide buttons; the cool bar is
    // as wide as the window, less its frame.
    for (QToolBar* band : {MainToolbar, Toolbar2}) {
        if (auto* rows = dynamic_cast<codeview::BandRows*>(band))
            rows->flow(width() - 2 * CoolBar1->frameWidth());
    }
    layoutControls();
}

namespace {

// A menu bar that tells how wide one of its items is, as it lays them out.
class MenuRow : public QMenuBar {
public:
    using QMenuBar::QMenuBar;
    [[nodiscard]] int itemWidth(QAction* item) const
    {
        QStyleOptionMenuItem option;
        initStyleOption(&option, item);
        const QSize text = fontMetrics().size(Qt::TextShowMnemonic, item->text());
        return style()->sizeFromContents(QStyle::CT_MenuBarItem, &option, text, this).width()
            + style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this);
    }
    [[nodiscard]] int room(int width) const
    {
        const int margin = style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, this)
            + style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this);
        return width - 2 * margin - style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this);
    }
};

} // namespace

void frmCodeEditor::layoutMenuRows()
{
    if (menuOrder_.isEmpty())
        return;
    QMenuBar* bar = menuBar();
    MenuRow measure;
    measure.setFont(bar->font());
    const int room = measure.room(width());
    // The items in order, row after row, each row as full as it goes.
    QList<QList<QAction*>> rows(1);
    int used = 0;
    for (QAction* item : std::as_const(menuOrder_)) {
        const int wide = item->isVisible() ? measure.itemWidth(item) : 0;
        if (used > 0 && used + wide > room) {
            rows.append(QList<QAction*>());
            used = 0;
        }
        rows.last().append(item);
        used += wide;
    }
    while (menuRows_.size() < rows.size() - 1) {
        auto* row = new QMenuBar(CoolBar1);
        row->setObjectName(QStringLiteral("menuRow%1").arg(menuRows_.size() + 2));
        coolBands_->insertWidget(menuRows_.size(), row);
        menuRows_.append(row);
    }
    QList<QMenuBar*> bars{bar};
    bars.append(menuRows_);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const QList<QAction*> wanted = rows.value(i);
        if (bars[i]->actions() != wanted) {
            // Taken off one by one: clearing a bar would delete the items it made.
            for (QAction* item : bars[i]->actions())
                bars[i]->removeAction(item);
            bars[i]->addActions(wanted);
        }
        if (i > 0)
            bars[i]->setVisible(!wanted.isEmpty());
    }
}

void frmCodeEditor::layoutControls()
{
    const double dpi = platform::logicalDpi(this);
    auto px = [dpi](int twips) { return platform::twipsToPixels(std::max(0, twips), dpi); };
    const QSize window = platform::pixelsToTwips(QRect(QPoint(), frameGeometry().size()), dpi).size();
    const QSize inner = platform::pixelsToTwips(QRect(QPoint(), size()), dpi).size();

    const int pictureWidth = window.width() - kPictureWidthLess;
    const int pictureHeight = window.height() - kPictureHeightLess;
    Picture1->setGeometry(0, 0, px(pictureWidth), px(pictureHeight));
    CE1->setGeometry(px(kEditorLeft), 0, px(pictureWidth - kEditorWidthLess), px(pictureHeight - kEditorHeightLess));
    pathPanel_->setFixedWidth(px(window.width() - kPathPanelWidthLess));

    const int buttonTop = px(inner.height() - kButtonsFromBottom);
    CmdCancel->move(px(inner.width() - kCancelFromRight), buttonTop);
    CmdOK->move(px(inner.width() - kHandBackFromRight), buttonTop);
    CmdUpdate->move(px(inner.width() - kHandBackFromRight), buttonTop);
    for (QPushButton* button : {CmdOK, CmdUpdate, CmdCancel}) {
        button->resize(px(kHandBackFromRight - kCancelFromRight - 60), px(kButtonsFromBottom - 15));
        button->raise();
    }
    focusEditor();
}

bool frmCodeEditor::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the strip around the control: the right button opens the
    // Bookmark menu, any other toggles the caret line's bookmark.
    if (watched == Picture1 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton)
            nmuBook->popup(mouse->globalPosition().toPoint());
        else
            CE1->RunCommand(platform::CodeMaxCommand::ToggleBookmark);
        return true;
    }
    if (watched == CE1 && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
