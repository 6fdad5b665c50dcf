// The main window's formatting commands: the Edit menu, the second band (block format,
// font, size, colours, quick source), snapping to the grid, the View toggles and the
// preview switch, and the Format menu with the style sheet link and editor.
#include "htmleditor/mainform.h"

#include "editorutils/declares.h"
#include "htmleditor/pagefile.h"

#include "platform/core/colortext.h"
#include "platform/core/folders.h"
#include "platform/core/foldercopy.h"
#include "platform/widgets/foldercopyquestion.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr std::uint32_t kUnexpected = 0x8000FFFFu; // a dead page: passed over in silence
constexpr std::uint32_t kCancelled = 32755;        // a cancelled dialog: passed over in silence

const QString kButtonFaceWord = QStringLiteral("buttonface");

// The engine writes tags in lower case; a page written by hand may use any case.
bool holdsEmbed(const QString& html)
{
    static const QRegularExpression embed(QStringLiteral("<embed[\\s/>]"), QRegularExpression::CaseInsensitiveOption);
    return embed.match(html).hasMatch();
}

// Reports the button a colour button was pressed with, before the button acts on it.
class MouseDownFilter : public QObject {
public:
    MouseDownFilter(QObject* parent, std::function<void(Qt::MouseButton)> handler)
        : QObject(parent), handler_(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            handler_(static_cast<QMouseEvent*>(event)->button());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(Qt::MouseButton)> handler_;
};

QString escapedAttribute(QString text)
{
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'"', QStringLiteral("&quot;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

} // namespace

void MainForm::wireFormat()
{
    QMenuBar* bar = menuBar();
    const auto item = [bar](const char* name) { return bar->findChild<QAction*>(QString::fromLatin1(name)); };
    const auto wire = [this](QAction* action, auto handler) {
        if (!action)
            return;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, handler);
    };

    // Edit menu. The page answers its own editing keys; only Find is the window's.
    wire(item("mnuditUndo"), [this] { mnuditUndo_Click(); });
    wire(item("mnuditRedo"), [this] { mnuditRedo_Click(); });
    wire(item("mnuEditSelctall"), [this] { mnuEditSelctall_Click(); });
    wire(item("mnuEditFind"), [this] { mnuEditFind_Click(); });
    for (const char* name : {"mnuditUndo", "mnuditRedo", "mnuEditSelctall"})
        item(name)->setShortcutContext(Qt::WidgetShortcut);

    mnuEditSnapToGrid = item("mnuEditSnapToGrid");
    mnuEditSnapToGrid->setCheckable(true);
    mnuEditSnapToGrid->setChecked(control_->SnapToGrid());
    wire(mnuEditSnapToGrid, [this] { mnuEditSnapToGrid_Click(); });

    // The second band.
    Command1 = Toolbar2->findChild<QToolButton*>(QStringLiteral("Command1"));
    Command2 = Toolbar2->findChild<QToolButton*>(QStringLiteral("Command2"));
    for (QToolButton* button : {Command1, Command2, cmdColor1, cmdColor2, Command3})
        button->setEnabled(true);
    cmdColor1->setToolTip(QStringLiteral("Right Click me to get Black color"));
    cmdColor2->setToolTip(QStringLiteral("Right Click me to get Butonfader default color"));
    cmdColor1->installEventFilter(new MouseDownFilter(cmdColor1, [this](Qt::MouseButton b) { cmdColor1_MouseDown(b); }));
    cmdColor2->installEventFilter(new MouseDownFilter(cmdColor2, [this](Qt::MouseButton b) { cmdColor2_MouseDown(b); }));
    connect(FontCombo, &QComboBox::activated, this, [this] { FontCombo_Click(); });
    connect(FontSizeCombo, &QComboBox::activated, this, [this] { FontSizeCombo_Click(); });
    connect(List1, &QComboBox::activated, this, [this] { List1_Click(); });
    connect(Command1, &QToolButton::clicked, this, &MainForm::Command1_Click);
    connect(Command2, &QToolButton::clicked, this, &MainForm::Command2_Click);
    connect(Command3, &QToolButton::clicked, this, &MainForm::Command3_Click);

    // Format menu: the first three items follow the selection when the menu opens.
    QMenu* forma = bar->findChild<QMenu*>(QStringLiteral("mnuForma"));
    connect(forma, &QMenu::aboutToShow, this, &MainForm::mnuForma_Click);
    for (int i = 1; i <= 9; ++i) {
        if (i == 8)
            continue;
        mnuTXTFormat[i] = forma->findChild<QAction*>(QStringLiteral("mnuTXTFormat(%1)").arg(i));
        wire(mnuTXTFormat[i], [this, i] { mnuTXTFormat_Click(i); });
    }
    wire(item("mnutoolCSS"), [this] { mnutoolCSS_Click(); });
}

void MainForm::focusPage()
{
    if (QWidget* page = control_->widget())
        page->setFocus();
}

// ---------------------------------------------------------------- Edit menu

void MainForm::mnuditUndo_Click()
{
    (void)control_->ExecCommand(5049, EditControl::kDefault);
}

void MainForm::mnuditRedo_Click()
{
    (void)control_->ExecCommand(5033, EditControl::kDefault);
}

void MainForm::mnuEditSelctall_Click()
{
    (void)control_->ExecCommand(5035, EditControl::kDefault);
}

void MainForm::mnuEditFind_Click()
{
    (void)control_->ExecCommand(5008, EditControl::kDefault);
}

void MainForm::mnuEditSnapToGrid_Click()
{
    // Not kept between runs: each run starts with the control's own setting.
    const bool on = !control_->SnapToGrid();
    control_->SetSnapToGrid(on);
    mnuEditSnapToGrid->setChecked(on);
}

// ---------------------------------------------------------------- second band

void MainForm::showResetColour(QToolButton* button, int colour, const QString& tag)
{
    button->setProperty("BackColor", colour);
    button->setProperty("Tag", tag);
    const QColor shown(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(shown.name()));
}

void MainForm::cmdColor1_MouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        showResetColour(cmdColor1, 0, platform::ColorText::colorToHtml(0));
    else if (button == Qt::LeftButton)
        (void)control_->ExecCommand(5046, EditControl::kDontPrompt, cmdColor1->property("Tag").toString());
    focusPage();
}

void MainForm::cmdColor2_MouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        // The button shows the face colour it stands for; the page gets the word.
        const QColor face = cmdColor2->palette().color(QPalette::Button);
        showResetColour(cmdColor2, face.red() | (face.green() << 8) | (face.blue() << 16), kButtonFaceWord);
        cmdColor2->setToolTip(kButtonFaceWord);
    } else if (button == Qt::LeftButton) {
        (void)control_->ExecCommand(5042, EditControl::kDontPrompt, cmdColor2->property("Tag").toString());
    }
    focusPage();
}

namespace {

QString lastSelect(const QString& font, const QString& size)
{
    return QStringLiteral("Last Select: ") + font + QStringLiteral("  Size: ") + size;
}

bool available(EditControl* control, int command)
{
    const EditControl::Result<int> status = control->QueryStatus(command);
    return status.ok() && status.value > 2;
}

} // namespace

void MainForm::FontCombo_Click()
{
    const QString font = FontCombo->currentText();
    if (DocumentReady && available(control_, 5044))
        (void)control_->ExecCommand(5044, EditControl::kDontPrompt, font);
    Command1->setProperty("Tag", font);
    Command1->setToolTip(lastSelect(font, FontSizeCombo->property("Tag").toString()));
    focusPage();
}

void MainForm::FontSizeCombo_Click()
{
    const QString size = FontSizeCombo->currentText();
    if (DocumentReady)
        (void)control_->ExecCommand(5045, EditControl::kDontPrompt, size);
    FontSizeCombo->setProperty("Tag", size);
    Command1->setToolTip(lastSelect(Command1->property("Tag").toString(), size));
    focusPage();
}

void MainForm::Command1_Click()
{
    if (FontSizeCombo->property("Tag").toString().isEmpty())
        FontSizeCombo->setProperty("Tag", FontSizeCombo->currentText());
    if (Command1->property("Tag").toString().isEmpty())
        Command1->setProperty("Tag", FontCombo->currentText());
    const QString font = Command1->property("Tag").toString();
    const QString size = FontSizeCombo->property("Tag").toString();
    if (DocumentReady && available(control_, 5044)) {
        (void)control_->ExecCommand(5044, EditControl::kDontPrompt, font);
        (void)control_->ExecCommand(5045, EditControl::kDontPrompt, size);
    }
    Command1->setToolTip(lastSelect(font, size));
    focusPage();
}

void MainForm::List1_Click()
{
    const QString format = List1->currentText();
    if (available(control_, 5043))
        (void)control_->ExecCommand(5043, EditControl::kDontPrompt, format);
    Command2->setProperty("Tag", format);
    Command2->setToolTip(QStringLiteral("Last Select: ") + format);
    focusPage();
}

void MainForm::Command2_Click()
{
    if (Command2->property("Tag").toString().isEmpty())
        Command2->setProperty("Tag", List1->currentText());
    const QString format = Command2->property("Tag").toString();
    if (available(control_, 5043))
        (void)control_->ExecCommand(5043, EditControl::kDontPrompt, format);
    Command2->setToolTip(QStringLiteral("Last Select: ") + format);
    focusPage();
}

void MainForm::Command3_Click()
{
    closeVisiblePageMap();
    const EditControl::Result<QString> type = control_->SelectionType();
    if (type.ok() && type.value == QLatin1String("None")) {
        // The ordinary layout: the design area over the code pane.
        Form_Resize();
        return;
    }
    // Edit Object where the Edit menu offers it, else Edit Source: the menu item's own
    // handler runs, whether or not the item is enabled.
    QAction* item = nmuEditObj2->isVisible() ? nmuEditObj2 : mnuEditObj;
    emit item->triggered(false);
}

// ---------------------------------------------------------------- View menu

void MainForm::ViewSub_Click(int index)
{
    if (index == 0) {
        const bool on = !control_->ShowBorders();
        control_->SetShowBorders(on);
        ViewSub[0]->setChecked(on);
    } else if (index == 1) {
        const bool on = !control_->ShowDetails();
        control_->SetShowDetails(on);
        ViewSub[1]->setChecked(on);
    }
}

void MainForm::Preview_Click()
{
    EditControl::Error error;
    const auto keep = [&error](const EditControl::Error& e) {
        if (e.failed() && !error.failed())
            error = e;
    };
    const EditControl::Result<QString> before = control_->DocumentHTML();
    keep(before.error);
    richTxtBox.Text = before.value;
    setPicture(panel2_, QString());
    panel2_->clear();

    if (!control_->BrowseMode()) {
        if (before.ok() && holdsEmbed(before.value)) {
            // Pages with embedded media preview in Lumbrae's own browser window.
            if (QAction* own = menuBar()->findChild<QAction*>(QStringLiteral("mnuViewQuarn")))
                own->trigger();
            // The page stays in editing: the item's own tick, which its trigger turned, and
            // the button say so.
            setPreviewIndicators(control_->BrowseMode());
            return;
        }
        FileSave_Click();
        control_->SetBrowseMode(true);
        setPreviewIndicators(true);
    } else {
        control_->SetBrowseMode(false);
        setPreviewIndicators(false);
    }
    focusPage();
    control_->widget()->update();
    QCoreApplication::processEvents();

    if (error.failed() && error.number != kUnexpected && error.number != kCancelled) {
        platform::showMessage(this, kAppName + QStringLiteral(": Preview/Edit") + QString::number(static_cast<qint32>(error.number)),
                              error.description, platform::MsgButtons::Ok, platform::MsgIcon::Critical);
    }
    if (control_->BrowseMode())
        return;
    // Back in editing: a page the preview lost most of comes back from its file.
    if (before.value.size() > 600) {
        const EditControl::Result<QString> now = control_->DocumentHTML();
        if (now.ok() && now.value.size() < 300) {
            QString path = currentPath();
            DHTMLLoad2(path);
        }
    }
}

// ---------------------------------------------------------------- Format menu

void MainForm::mnuForma_Click()
{
    const EditControl::Result<QString> type = control_->SelectionType();
    const bool text = type.ok() && type.value == QLatin1String("Text");
    for (int i = 1; i <= 3; ++i)
        mnuTXTFormat[i]->setEnabled(text);
}

void MainForm::mnuTXTFormat_Click(int index)
{
    closeVisiblePageMap();
    switch (index) {
    case 1: (void)WrapSelection(QStringLiteral("STRIKE")); break;
    case 2: (void)WrapSelection(QStringLiteral("SUPSCRIPT")); break;
    case 3: (void)WrapSelection(QStringLiteral("SUBSCRIPT")); break;
    case 4: insertAtSelection(QStringLiteral("<p style=\"page-break-before:always;\">&nbsp;</p>")); break;
    case 5: insertAtSelection(QStringLiteral("<BR>")); break;
    case 6: linkStyleSheet(); break;
    case 7: mnutoolCSS_Click(); break;
    case 9: (void)control_->ExecCommand(5034, EditControl::kDefault); break;
    default: break;
    }
}

void MainForm::linkStyleSheet()
{
    if (!AskIf_NOTSave())
        return;
    const QString pageFolder = Declares::FolderOf(currentPath());
    cssRequest_.filter = QStringLiteral("Java Aplet |*.css");
    if (cssRequest_.fileName.isEmpty()) {
        const QString root = options_.suiteRoot.isEmpty() ? platform::Folders::suiteRoot() : options_.suiteRoot;
        cssRequest_.fileName = QDir(root).filePath(QStringLiteral("Database")) + u'/';
    }
    const std::optional<platform::FileChoice> choice = options_.dialogs->openFile(this, cssRequest_);
    if (!choice || choice->path.isEmpty())
        return;
    cssRequest_.fileName = choice->path;
    // Only a style sheet that is there is copied and linked.
    if (!QFileInfo(choice->path).isFile())
        return;
    // Never onto itself, however the two paths are spelt; another sheet of that name
    // there is replaced only when the user says so. A copy that could not be made is
    // said, and the page does not link a sheet its folder lacks nor one it kept.
    if (const platform::FolderCopyResult copy = platform::copyIntoFolderAsking(this, kAppName, choice->path, pageFolder);
        !copy.ok()) {
        if (!copy.anotherFileThere)
            showError(kAppName, copy.error);
        return;
    }
    setupMYPage(QStringLiteral("<link rel=\"stylesheet\" href=\"") + escapedAttribute(Declares::FileNameOf(choice->path)) +
                QStringLiteral("\">"));
}

void MainForm::mnutoolCSS_Click()
{
    const platform::LaunchResult started = options_.launcher.start(QStringLiteral("Stylumen"));
    if (!started)
        platform::showMessage(this, started.error, QStringLiteral("Module Not Connected !!! "), platform::MsgButtons::Ok,
                              platform::MsgIcon::Information);
}

void MainForm::setupMYPage(const QString& text)
{
    // The view of a page the design view refuses is the browser's reading of it,
    // not its source: it is never written over the file.
    if (refuseSourceOnlyPage(kAppName))
        return;
    control_->SetBrowseMode(false);
    QString page = control_->DocumentHTML().value;
    const QString head = QStringLiteral("</head>");
    page.replace(QStringLiteral("</HEAD>"), head);
    page.replace(QStringLiteral("</Head>"), head);
    const qsizetype at = page.indexOf(head);
    if (at < 0) {
        showError(kAppName, QStringLiteral("Scan No </head> error you must debug this error."));
        return;
    }
    if (page.indexOf(head, at + head.size()) >= 0) {
        showError(kAppName, QStringLiteral("Scan Bouble </head> error you must debug this error."));
        return;
    }
    page.insert(at, text + QStringLiteral("\r\n"));
    QString path = currentPath();
    // The file is written once, in the page's encoding, whole or not at all; a page
    // without a file changes in the editor only. A file that cannot be written is
    // reported and the page stays as it is, unsaved: reloading the old file would
    // drop the changes not yet saved.
    if (!path.isEmpty() && !mayWritePage(path, kAppName, false))
        return;
    QString error;
    if (!path.isEmpty() && !PageFile::writeBytes(pageName(path), PageFile::encode(page, control_->DocumentEncoding()), &error)) {
        showError(kAppName, error.isEmpty() ? QStringLiteral("The page file cannot be written.") : error);
        return;
    }
    (void)control_->SetDocumentHTML(page);
    richTxtBox.Text = page;
    QCoreApplication::processEvents();
    DHTMLLoad2(path);
}
