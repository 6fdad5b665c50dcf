#include "corvello/sourcewindow.h"

#include "corvello/editorcommands.h"
#include "corvello/frmdocument.h"
#include "corvello/frmtables.h"

#include "insertdialogs/form3.h"
#include "insertdialogs/frmsymbols.h"
#include "insertdialogs/inserttarget.h"
#include "pagewizards/tidyinputform.h"
#include "pagewizards/wizardhost.h"
#include "editorutils/declares.h"
#include "pagewizards/wizards.h"
#include "platform/codeedit/codemax.h"
#include "platform/core/fileidentity.h"
#include "platform/widgets/overwritequestion.h"
#include "platform/core/folders.h"
#include "platform/core/launcher.h"
#include "platform/core/registrystore.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/pictures/menus.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"
#include "about/frmabout.h"

#include "codeview/colourpicker.h"
#include "codeview/printersetup.h"
#include "platform/widgets/filedialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>

namespace corvello {

namespace {

WindowDialogs& dialogs()
{
    static WindowDialogs d;
    return d;
}

QString& toolFolder()
{
    static QString folder;
    return folder;
}

QString openFileName(QWidget* parent, const QString& startFolder, const QString& filter, const QString& fileName)
{
    if (dialogs().openFile)
        return dialogs().openFile(parent, startFolder, filter, fileName);
    const QString start = startFolder.isEmpty() ? fileName : startFolder;
    return platform::DialogStart::openFileName(parent, QString(), start, filter);
}

QString saveFileName(QWidget* parent, const QString& fileName)
{
    if (dialogs().saveFile)
        return dialogs().saveFile(parent, fileName);
    // The dialog asks before replacing an existing file.
    return platform::DialogStart::saveFileName(parent, QString(), fileName);
}

QColor chooseColour(QWidget* parent, const QColor& start)
{
    if (dialogs().chooseColour)
        return dialogs().chooseColour(parent, start);
    return QColorDialog::getColor(start, parent);
}

void information(QWidget* parent, const QString& title, const QString& text)
{
    platform::showMessage(parent, title, text, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

QAction* item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {})
{
    QAction* action = new QAction(caption, menu);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        action->setShortcut(key);
    menu->addAction(action);
    return action;
}

// The wizards' and dialogs' way into CE1.
class EditorTarget : public htmleditor::wizards::CodeEditorTarget, public InsertTarget {
public:
    explicit EditorTarget(SourceWindow& window) : window_(window) {}

    void showCodeEditor() override { window_.show(); }
    void setSelectedText(const QString& text) override { window_.CE1->SetSelectedText(text); }
    void focusCodeEditor() override { window_.CE1->SetFocus(); }
    void focusMainWindow() override { window_.activateWindow(); }

    [[nodiscard]] QString startFont() const override
    {
        auto* fonts = window_.findChild<QComboBox*>(QStringLiteral("FontCombo"));
        return fonts ? fonts->currentText() : QString();
    }
    // The plain string goes in: no font tags in this program.
    bool insertText(const QString& text, const QString& /*font*/, QString* /*error*/) override
    {
        window_.CE1->SetSelectedText(text);
        return true;
    }
    void reportError(const QString& message, const QString& context) override
    {
        information(&window_, kErrorTitlePrefix + context, message);
    }

private:
    SourceWindow& window_;
};

// The colour dialog of the window's dialogs as the shared colour memories and
// colour items ask it.
class DialogColourPicker : public codeview::ColourPicker {
public:
    std::optional<QColor> pick(QWidget* parent, const QColor& preset) override
    {
        const QColor colour = chooseColour(parent, preset);
        if (!colour.isValid())
            return std::nullopt;
        return colour;
    }
};

frmCodeEditor::Services windowServices()
{
    static DialogColourPicker picker;
    frmCodeEditor::Services services;
    services.colourPicker = &picker;
    return services;
}

// The image list of the control: picture n marks the lines whose flag bit n is
// set; bit 1 (value 2) is the breakpoint the F9 command toggles.
QList<QPixmap> markerPictures()
{
    constexpr int side = 12;
    auto picture = [](const std::function<void(QPainter&)>& paint) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        return pixmap;
    };
    const QPixmap step = picture([](QPainter& p) {
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
        p.setBrush(QColor(0xFF, 0xE0, 0x30));
        p.drawPolygon(QPolygonF({{1, 3.5}, {6, 3.5}, {6, 0.5}, {11, 6}, {6, 11.5}, {6, 8.5}, {1, 8.5}}));
    });
    const QPixmap breakpoint = picture([](QPainter& p) {
        p.setPen(QPen(QColor(0x80, 0x00, 0x00), 1));
        p.setBrush(QColor(0xD0, 0x10, 0x10));
        p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    });
    return {step, breakpoint};
}

} // namespace

// The Tidy dialog's way into the window.
class TidyTarget : public htmleditor::TidyHost {
public:
    explicit TidyTarget(SourceWindow& window) : window_(window) {}
    [[nodiscard]] QString sourceText() const override { return window_.CE1->Text(); }
    void setSourceText(const QString& text) override { window_.CE1->SetText(text); }
    [[nodiscard]] bool fixMark() const override { return window_.mnuViewFix->isChecked(); }
    void setFixMark(bool on) override { window_.mnuViewFix->setChecked(on); }
    void saveBackup() override
    {
        const QString path = window_.backupPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        window_.CE1->SaveCopyToFile(platform::FileWriter::OwnName(path));
    }
    void showAddress(const QString&) override {}
    [[nodiscard]] QRect editorGeometry() const override
    {
        return window_.isMinimized() ? QRect() : window_.frameGeometry();
    }
    [[nodiscard]] quint64 textGeneration() const override { return window_.textGeneration(); }
    bool saveTextAs(const QString& text) override { return window_.saveTextAsFile(text); }

private:
    SourceWindow& window_;
};

// ---- Host ----

codeview::SourceEditorProfile CorvelloHost::profile() const
{
    return codeview::sourceEditorProgramProfile();
}

bool CorvelloHost::writePage(const QString&, const QString&, const platform::FileIdentity&, QString* error)
{
    if (error)
        *error = QStringLiteral("This program has no page window.");
    return false;
}

bool CorvelloHost::writePlainText(const platform::FileWriter::UsersName& path, const QString& text, QString* error)
{
    return platform::TextFile::write(path, text, platform::LineEnds::CrLf, error);
}

// ---- Window ----

void SourceWindow::setDialogs(WindowDialogs d)
{
    dialogs() = std::move(d);
}

void SourceWindow::setToolFolder(const QString& folder)
{
    toolFolder() = folder;
}

SourceWindow::SourceWindow(frmDocument& document, CorvelloHost& host, QWidget* parent)
    : frmCodeEditor(host, windowServices(), parent), document_(document), corvelloHost_(host)
{
    addFileItems();
    addToolsAndHelp();
    addViewItems();
    CE1->SetImageList(markerPictures());
    // The items added here get their pictures like the editor's own.
    pictures::applyMenuIcons(menuBar()->actions());
}

SourceWindow::~SourceWindow()
{
    tidy_.reset();
    for (const QPointer<QWidget>& window : std::as_const(windows_)) {
        if (window)
            delete window.data();
    }
}

void SourceWindow::addFileItems()
{
    auto* file = findChild<QMenu*>(QStringLiteral("mnuFile"));
    if (!file)
        return;
    QAction* first = file->actions().value(0);
    auto add = [&](const char* name, const QString& caption, const QKeySequence& key, auto slot) {
        QAction* action = new QAction(caption, file);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        file->insertAction(first, action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("mnuFileNew", QStringLiteral("&New"), {}, [this] { mnuFileNew_Click(); });
    add("mnuFileOpen", QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { mnuFileOpen_Click(); });
    add("mnuFileSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { mnuFileSave_Click(); });
    add("nnuFileSaveAs", QStringLiteral("Save &As"), {}, [this] { nnuFileSaveAs_Click(); });
    file->insertSeparator(first);
    // "Exit" runs the close, with its question.
    QAction* exit = item(file, "mnuFileExit", QStringLiteral("Exit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

void SourceWindow::addToolsAndHelp()
{
    if (auto* tools = findChild<QMenu*>(QStringLiteral("mnuTools"))) {
        const struct {
            const char* caption;
            QKeySequence key;
        } programs[] = {
            {"Quarn Capture", QKeySequence(Qt::CTRL | Qt::Key_G)},
            {"Quarn Notepad", {}},
            {"Quarn Web Edit", {}},
            {"Quarn Calculator", {}},
            {"Quarn CSS Edit", {}},
            {"Quarn HEX Edit", {}},
        };
        int index = 1;
        for (const auto& program : programs) {
            QAction* action = new QAction(QString::fromLatin1(program.caption), tools);
            action->setObjectName(QStringLiteral("mnuTools(%1)").arg(index));
            if (!program.key.isEmpty())
                action->setShortcut(program.key);
            tools->addAction(action);
            connect(action, &QAction::triggered, this, [this, index] { mnuTools_Click(index); });
            ++index;
        }
    }
    if (auto* help = findChild<QMenu*>(QStringLiteral("mnuHelp"))) {
        QAction* about = item(help, "mnuHelpAbout", QStringLiteral("About"));
        connect(about, &QAction::triggered, this, &SourceWindow::mnuHelpAbout_Click);
    }
}

void SourceWindow::addViewItems()
{
    auto* view = findChild<QMenu*>(QStringLiteral("view"));
    if (!view)
        return;
    QAction* options = view->findChild<QAction*>(QStringLiteral("Options"));
    QAction* braker = new QAction(QStringLiteral("&Line Braker"), view);
    braker->setObjectName(QStringLiteral("mnnLineBraker"));
    view->insertAction(options, braker);
    connect(braker, &QAction::triggered, this, &SourceWindow::mnnLineBraker_Click);
    // This program's order: Text Stats last in View, My Favorites before My Links.
    if (QAction* stats = view->findChild<QAction*>(QStringLiteral("countall"))) {
        view->removeAction(stats);
        view->addAction(stats);
    }
    if (auto* href = findChild<QMenu*>(QStringLiteral("mnuHraf"))) {
        QAction* favorites = href->findChild<QAction*>(QStringLiteral("mnuHrafFavorites"));
        QAction* links = href->findChild<QAction*>(QStringLiteral("mnuHrafLinks"));
        if (favorites && links) {
            href->removeAction(favorites);
            href->insertAction(links, favorites);
        }
    }
}

void SourceWindow::keep(QWidget* window)
{
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const QPointer<QWidget>& w) { return !w; }),
                   windows_.end());
    windows_.append(window);
}

QList<QWidget*> SourceWindow::ownWindows() const
{
    QList<QWidget*> list;
    for (const QPointer<QWidget>& window : windows_) {
        if (window)
            list.append(window.data());
    }
    if (tidy_)
        list.append(tidy_.get());
    return list;
}

// ---- Files ----

bool SourceWindow::documentChanged() const
{
    // Exact: a change of letter case or of blanks is a change the user would lose.
    return CE1->Text() != HTMLString;
}

bool SourceWindow::askToKeepChanges()
{
    if (!documentChanged())
        return true;
    const platform::MsgAnswer answer =
        platform::showMessage(this, kProgramTitle, QStringLiteral("Do you want to apply the changes on this Document?"),
                              platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question);
    if (answer == platform::MsgAnswer::Cancel)
        return false;
    if (answer == platform::MsgAnswer::Yes)
        return mnuFileSave_Click(); // a cancelled or failed save keeps the text
    return true;
}

void SourceWindow::mnuFileNew_Click()
{
    if (!askToKeepChanges())
        return;
    HTMLString = QStringLiteral("0");
    CE1->SetText(QString());
    CE1->ResetEditState();
    CE1->SetNoFile();
    setTextOrigin({});
    beginNewText();
    mnuViewFix->setChecked(false);
}

void SourceWindow::mnuFileOpen_Click()
{
    // The file's text replaces the window's: changes not saved go only when the user says so.
    if (!askToKeepChanges())
        return;
    const QString chosen = openFileName(this, QString(), QString(), lastFileName_);
    if (!chosen.isEmpty()) {
        lastFileName_ = chosen;
        QString error;
        // The file as it is read: a change made while it reads, or after, shows at the
        // next save, whatever the file's size.
        const platform::WholeRead reading(chosen);
        // A file the control refuses leaves the text and its path as they were, so a
        // later Save cannot write an emptied text over the document's file.
        const bool loaded = CE1->LoadFromFile(chosen, &error);
        const platform::FileIdentity identity = reading.identity();
        if (!loaded) {
            reportError(kProgramTitle, error);
        } else {
            plainTextOf_.clear();
            setTextOrigin(platform::TextOrigin(chosen, identity));
            beginNewText();
            mnuViewFix->setChecked(false);
            CE1->ResetEditState();
            lang_Click(corvelloHost_.settings().intValue(kProgramTitle, QStringLiteral("Settings"),
                                                         QStringLiteral("Language"), 6));
            setPathPanel(chosen);
            HTMLString = CE1->Text();
            ReadOption();
        }
    }
    CE1->SetFocus();
    setWindowTitle(QStringLiteral("Quarn Web Edit: ") + QFileInfo(lastFileName_).fileName());
}

bool SourceWindow::mnuFileSave_Click()
{
    const QString path = pathPanel();
    if (path.isEmpty() || path == QLatin1String("None"))
        return nnuFileSaveAs_Click();
    // Plain text read out of a rich-text file would turn that file into plain text: the
    // user names the file it goes to (the rich file itself, if that is what is meant).
    if (!plainTextOf_.isEmpty() && path == plainTextOf_ && QFileInfo::exists(path))
        return nnuFileSaveAs_Click();
    // A text that did not come from the file the window names (a new text, one a backup
    // or another file filled the window with) asks for a name of its own. The file's
    // change by another program since it was read or saved here is asked about by the
    // write itself.
    if (platform::needsNameOfItsOwn(textOrigin(), path))
        return nnuFileSaveAs_Click();
    QString error;
    if (!document_.writeText(path, CE1->Text(), false, &error)) {
        if (!error.isEmpty())
            reportError(kProgramTitle, error);
        return false;
    }
    // The file as the writer made it: a change another program makes as soon as it is
    // written is not the window's.
    setTextOrigin(platform::TextOrigin(path, platform::FileWriter::lastSaveOf(platform::FileWriter::UsersName(path))));
    return true;
}

bool SourceWindow::nnuFileSaveAs_Click()
{
    // The dialog starts at the name last saved as, else at the file itself; a text without
    // a file starts in the user's documents.
    QString start = lastFileName_;
    if (start.isEmpty()) {
        const QString path = pathPanel();
        start = path.isEmpty() || path == QLatin1String("None")
                    ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                    : path;
    }
    const QString chosen = saveFileName(this, start);
    if (chosen.isEmpty())
        return false;
    lastFileName_ = chosen;
    QString error;
    if (!document_.writeText(chosen, CE1->Text(), true, &error)) {
        if (!error.isEmpty())
            reportError(QStringLiteral("Velmora: Saving as.."), error);
        return false;
    }
    setTextOrigin(
        platform::TextOrigin(chosen, platform::FileWriter::lastSaveOf(platform::FileWriter::UsersName(chosen))));
    plainTextOf_.clear();
    setPathPanel(chosen);
    activateWindow();
    return true;
}

bool SourceWindow::saveTextAsFile(const QString& text)
{
    const QString chosen = saveFileName(this, QString());
    if (chosen.isEmpty())
        return false;
    // A file of its own: not the one whose text the window holds.
    const QString held = pathPanel();
    if (held != QLatin1String("None") && !held.isEmpty() &&
        QFileInfo(chosen).absoluteFilePath() == QFileInfo(held).absoluteFilePath()) {
        platform::showMessage(this, kProgramTitle,
                              QStringLiteral("%1 holds other code than this: choose a file of its own.")
                                  .arg(QDir::toNativeSeparators(chosen)),
                              platform::MsgButtons::Ok, platform::MsgIcon::Information);
        return false;
    }
    // The file under the name as it stands when the user chose it (this window keeps no
    // record of it): the writer replaces only that file.
    platform::FileIdentity agreed;
    if (!platform::mayOverwrite(this, kProgramTitle, platform::FileIdentity(), chosen, true, &agreed))
        return false;
    QString error;
    if (!platform::TextFile::write(platform::FileWriter::UsersName(chosen, agreed), text, platform::LineEnds::AsIs,
                                   &error)) {
        reportError(QStringLiteral("Velmora: Saving as.."), error);
        return false;
    }
    return true;
}

void SourceWindow::closeEvent(QCloseEvent* event)
{
    WriteOption();
    if (!askToKeepChanges()) {
        event->ignore();
        return;
    }
    frmCodeEditor::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The dialogs without an owner (the date dialog) would keep the program alive.
    for (QWidget* window : ownWindows())
        window->close();
}

// ---- Commands ----

void SourceWindow::mnuTools_Click(int index)
{
    const ToolCommand command = toolCommand(index, pathPanel());
    if (command.program.isEmpty())
        return;
    const QString folder = toolFolder().isEmpty() ? platform::Folders::installFolder() : toolFolder();
    const platform::LaunchResult result = platform::Launcher(folder).start(command.program, command.arguments);
    if (!result)
        information(this, result.error, QStringLiteral("Module Not Connected !!! "));
}

void SourceWindow::insertLink(const QString& startFolder)
{
    const QString chosen = openFileName(this, startFolder,
                                        QStringLiteral("URL Files (*.URL *.url);;Text Files (*.URL *.url)"),
                                        lastFileName_);
    if (chosen.isEmpty())
        return;
    lastFileName_ = chosen;
    const ShortcutRead read = getSortcut(chosen);
    if (!read.readable)
        return; // ends without a message
    InsertViaGoButton(QLatin1Char('"') + read.address + QLatin1Char('"'));
}

void SourceWindow::mnuHrafFavorites_Click()
{
    const platform::RegistryStore registry(platform::Folders::suiteRoot());
    insertLink(Declares::RegReadString(registry, platform::RegRoot::CurrentUser,
                                       QString::fromLatin1(platform::kShellFoldersKey), QStringLiteral("Favorites"),
                                       QStringLiteral("C:\\WINDOWS\\Favorites")));
}

void SourceWindow::mnuHrafLinks_Click()
{
    insertLink(platform::Folders::suitePath(QStringLiteral("Links")));
}

void SourceWindow::Addbgmusic_Click()
{
    CE1->SetSelectedText(backgroundMusicText());
}

void SourceWindow::cmdColor1_Click()
{
    CE1->SetSelectedText(colourMemoryText(colourMemory(1), CE1->SelectedText()));
    CE1->SetFocus();
}

void SourceWindow::mnnLineBraker_Click()
{
    // A failed backup does not stop the breaking.
    const QString backup = backupPath();
    QDir().mkpath(QFileInfo(backup).absolutePath());
    CE1->SaveCopyToFile(platform::FileWriter::OwnName(backup));
    CE1->SetText(breakLines(CE1->Text()));
}

void SourceWindow::mnuHelpAbout_Click()
{
    if (frmAbout* about = frmAbout::showFor(AboutProgram::Corvello, this))
        keep(about);
}

void SourceWindow::mnuViewFix_Click()
{
    if (!tidyTarget_) {
        tidyTarget_ = std::make_unique<TidyTarget>(*this);
        tidyLauncher_ = std::make_unique<platform::Launcher>(platform::Folders::installFolder());
    }
    // Each opening works on the editor's text as it is now (and backs that up): a
    // dialog kept from an earlier opening holds the text of then, and its Set would
    // put that back over whatever was typed since.
    tidy_.reset();
    tidy_ = std::make_unique<htmleditor::TidyInputForm>(*tidyTarget_, *tidyLauncher_,
                                                        platform::Folders::suitePath(QStringLiteral("Debug")),
                                                        htmleditor::wizards::Build::Corvello);
    if (tidy_->closedDuringFirstPass()) {
        tidy_.reset();
        return;
    }
    tidy_->show();
    tidy_->raise();
}

void SourceWindow::openWizard(codeview::SourceWizard which)
{
    switch (which) {
    case codeview::SourceWizard::FormAction:
        formActionWizard_Click();
        break;
    case codeview::SourceWizard::Table:
        tableWizard_Click();
        break;
    case codeview::SourceWizard::Marquee:
        marqueeWizard_Click();
        break;
    }
}

void SourceWindow::tableWizard_Click()
{
    auto* wizard = new frmTables(this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    if (dialogs().chooseColour)
        wizard->setColourChooser(dialogs().chooseColour);
    connect(wizard, &frmTables::insertText, this, [this](const QString& text) { CE1->SetSelectedText(text); });
    connect(wizard, &frmTables::focusEditor, this, [this] {
        activateWindow();
        CE1->SetFocus();
    });
    keep(wizard);
    wizard->show();
}

void SourceWindow::marqueeWizard_Click()
{
    auto* target = new EditorTarget(*this);
    auto* wizard = new htmleditor::frmwizMarquee(*target, Qt::white, htmleditor::wizards::Build::Corvello, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    if (dialogs().chooseColour)
        wizard->setColourChooser(dialogs().chooseColour);
    connect(wizard, &QObject::destroyed, [target] { delete target; });
    keep(wizard);
    wizard->show();
}

void SourceWindow::formActionWizard_Click()
{
    auto* target = new EditorTarget(*this);
    auto* wizard = new htmleditor::frmAction(*target, htmleditor::wizards::Build::Corvello, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    connect(wizard, &QObject::destroyed, [target] { delete target; });
    keep(wizard);
    wizard->show();
}

void SourceWindow::mnuInsSymbol_Click()
{
    auto* target = new EditorTarget(*this);
    auto* dialog = new frmSymbols(*target, frmSymbols::Style{}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QObject::destroyed, [target] { delete target; });
    keep(dialog);
    platform::showInFront(dialog);
}

void SourceWindow::mnuInsTime_Click()
{
    auto* target = new EditorTarget(*this);
    Form3::Style style;
    style.topmost = false;
    style.customErrorContext = QStringLiteral("date & time v1.03.1");
    // The date dialog has no owner; the window closes it when it closes.
    auto* dialog = new Form3(*target, style, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QObject::destroyed, [target] { delete target; });
    keep(dialog);
    platform::showInFront(dialog);
}

} // namespace corvello
