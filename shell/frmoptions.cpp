/*
 * Lets the user edit the numbered plug entries, each a caption and a command line, in one modeless
 * window. The constructor builds a row per entry and then fills the rows from the frame's
 * settings. From then on the line edits hold the changes, and Apply is the step that writes them
 * back, reloads the frame's plugs menu and closes. Remove Plug works on the stored entries instead
 * and closes without writing the rows, so edits typed there are dropped, as they are on Cancel.
 */
#include "shell/frmoptions.h"

#include "platform/core/twips.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"
#include "shell/frmmain.h"
#include "shell/plugs.h"
#include "platform/widgets/filedialogs.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// A window of the frame: the window manager keeps it above the frame.
frmOptions::frmOptions(frmMain& frame, Browse browse) : QWidget(&frame, Qt::Dialog), frame_(frame), browse_(std::move(browse))
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    // Closing destroys the window, so it has to be created with new. The deletion is deferred to
    // the event loop, which lets a slot that calls close() return normally.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);
    const double dpi = platform::logicalDpi(this);
    // Sizes are in twips, 1440 to the inch: at 96 dpi this gives 390 by 399 pixels.
    resize(platform::twipsToPixels(5850, dpi), platform::twipsToPixels(5985, dpi));
    // Calling an empty std::function throws, so a missing browse function is replaced by the real
    // file dialog here.
    if (!browse_)
        browse_ = [](QWidget* parent) { return platform::DialogStart::openFileName(parent); };

    auto* layout = new QVBoxLayout(this);
    // Builds the controls of entry n in grid row `line`. Entry numbers start at 1 and the arrays
    // at 0, so entry 8 is kept at index 7.
    const auto row = [this](QGridLayout* grid, int line, int n) {
        auto* text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("Text%1").arg(n));
        auto* path = new QLineEdit(this);
        path->setObjectName(QStringLiteral("Path%1").arg(n));
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("Command%1").arg(n));
        button->setIcon(pictures::icon(pictures::tables::orbiskSearch, QStringLiteral("Browse")));
        button->setFixedWidth(28);
        // n is captured by value because the click comes long after this call has returned.
        connect(button, &QPushButton::clicked, this, [this, n] { Command_Click(n); });
        grid->addWidget(text, line, 0);
        grid->addWidget(path, line, 1);
        grid->addWidget(button, line, 2);
        texts_[std::size_t(n - 1)] = text;
        paths_[std::size_t(n - 1)] = path;
    };

    auto* plugs = new QGroupBox(QStringLiteral("Adding aplications to Plugs menu"), this);
    QFont bigger = tahoma;
    bigger.setPointSizeF(9.75);
    // Rows added to this group's grid become children of the group and take on the larger font;
    // the groups below keep 8.25 points.
    plugs->setFont(bigger);
    auto* grid = new QGridLayout(plugs);
    auto* appName = new QPushButton(QStringLiteral("Aplication Name"), plugs);
    appName->setObjectName(QStringLiteral("CmdAppName"));
    auto* appPath = new QPushButton(QStringLiteral("Driver Path."), plugs);
    appPath->setObjectName(QStringLiteral("cmdAppPath"));
    // These two buttons serve as column headings with no click handler, so they are kept out of
    // the tab order.
    appName->setFocusPolicy(Qt::NoFocus);
    appPath->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(appName, 0, 0);
    grid->addWidget(appPath, 0, 1);
    // Grid row 0 holds the headings, which lets the entry number double as the row number. Entries
    // 7 and 8 sit in row 0 of their own grids.
    for (int n = 1; n <= 6; ++n)
        row(grid, n, n);
    layout->addWidget(plugs);

    auto* editor = new QGroupBox(QStringLiteral("Adding My Web Editor to File menu"), this);
    auto* editorGrid = new QGridLayout(editor);
    row(editorGrid, 0, 7);
    layout->addWidget(editor);
    auto* chat = new QGroupBox(QStringLiteral("Adding My Web ChatTool"), this);
    auto* chatGrid = new QGridLayout(chat);
    row(chatGrid, 0, 8);
    layout->addWidget(chat);

    auto* remove = new QGroupBox(QStringLiteral("Remove Plug link"), this);
    auto* removeRow = new QHBoxLayout(remove);
    textPlug_ = new QLineEdit(remove);
    textPlug_->setObjectName(QStringLiteral("TextPlug"));
    textPlug_->setToolTip(QStringLiteral("Give the plug name"));
    auto* command9 = new QPushButton(QStringLiteral("Remove Plug"), remove);
    command9->setObjectName(QStringLiteral("Command9"));
    command9->setToolTip(QStringLiteral("Only the Link (you must uninstall plug to completely remove)"));
    connect(command9, &QPushButton::clicked, this, &frmOptions::Command9_Click);
    removeRow->addWidget(textPlug_, 1);
    removeRow->addWidget(command9);
    layout->addWidget(remove);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    auto* apply = new QPushButton(QStringLiteral("&Apply"), this);
    apply->setObjectName(QStringLiteral("cmdApply"));
    connect(apply, &QPushButton::clicked, this, &frmOptions::cmdApply_Click);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);

    // Has to come after all eight rows exist, since Text(n) and Path(n) return null pointers until
    // then.
    Form_Load();
}

frmOptions* frmOptions::showFor(frmMain& frame)
{
    // The QPointer turns null when the closed window is deleted, so the next call builds a new one
    // that reads the settings again.
    static QPointer<frmOptions> shown;
    if (!shown)
        shown = new frmOptions(frame);
    platform::centreOnOwner(shown, &frame);
    shown->show();
    // The window may already be open behind another one, where show() alone would change nothing.
    shown->raise();
    return shown;
}

void frmOptions::Form_Load()
{
    // kEditable must not exceed the 8 rows built, or at() in Text and Path throws.
    for (int n = 1; n <= shell::Plugs::kEditable; ++n) {
        const shell::Plugs::Entry entry = shell::Plugs::read(frame_.settings(), n);
        Text(n)->setText(entry.caption);
        Path(n)->setText(entry.commandLine);
    }
}

// Fills in the path field alone; the caption stays, and nothing is stored until Apply.
void frmOptions::Command_Click(int n)
{
    // Cancelling the dialog leaves what the user typed.
    const QString chosen = browse_(this);
    if (!chosen.isEmpty())
        Path(n)->setText(chosen);
}

void frmOptions::cmdApply_Click()
{
    // Writes every editable entry, changed or blank, before the menu is reloaded below.
    for (int n = 1; n <= shell::Plugs::kEditable; ++n)
        shell::Plugs::write(frame_.settings(), n, shell::Plugs::Entry{Text(n)->text(), Path(n)->text()});
    frame_.LoadPlugsMenu();
    close();
}

void frmOptions::cmdCancel_Click()
{
    close();
}

void frmOptions::Command9_Click()
{
    const QString name = textPlug_->text();
    // The removal runs once, before the first message appears. No returned numbers means no
    // message, yet the menu is still reloaded and the window closes.
    for (int n : shell::Plugs::removeByName(frame_.settings(), name)) {
        // The name is inserted last, so a "%1" inside it is not taken for a placeholder. Number 3
        // and name Notes give "Removing Plug Link 3: Notes".
        platform::showMessage(this, QStringLiteral("Velmora"),
                              QStringLiteral("Removing Plug Link %1: %2").arg(n).arg(name), platform::MsgButtons::Ok,
                              platform::MsgIcon::None);
    }
    frame_.LoadPlugsMenu();
    close();
}

void frmOptions::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget does not close on Escape as a QDialog does, even with the Qt::Dialog flag.
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}
