// The source editor window's file commands, snippet menus, tool bars and Text
// Stats: what the window does with its text besides handing it back.
#include "codeview/charsetsave.h"
#include "codeview/bandrows.h"
#include "codeview/frmcodeeditor.h"

#include "codeview/colourpicker.h"
#include "codeview/editorinserttarget.h"
#include "codeview/editormode.h"
#include "codeview/snippets.h"
#include "codeview/sourceeditorhost.h"

#include "insertdialogs/form3.h"
#include "insertdialogs/frmsymbols.h"
#include "editorutils/declares.h"
#include "editorutils/medialinks.h"
#include "platform/codeedit/codemax.h"
#include "platform/core/folders.h"
#include "platform/core/registrystore.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/gui/desktopopen.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"
#include "platform/widgets/windowplacement.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace sn = codeview::snippets;

namespace {

const QString kNoFile = QStringLiteral("None");
const QString kMemoStart = QStringLiteral("SCRIPT language=javascript><!--");
const QString kShortcutFilter = QStringLiteral("URL Files|*.URL|Text Files|*.URL|URL Files|*.URL");
constexpr int kDefaultLanguage = 6;

QAction* item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        action->setShortcut(key);
    return action;
}

bool hasNoFile(const QString& panel)
{
    return panel == QLatin1String("None") || panel.isEmpty() || panel == QLatin1String("Object");
}

void info(QWidget* parent, const QString& title, const QString& text)
{
    platform::showMessage(parent, title, text, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

} // namespace

void frmCodeEditor::createSourceCommands()
{
    if (!services_.fileDialogs) {
        ownFileDialogs_ = std::make_unique<platform::QtFileDialogs>();
        services_.fileDialogs = ownFileDialogs_.get();
    }
    if (!services_.colourPicker) {
        ownColourPicker_ = std::make_unique<codeview::StandardColourPicker>();
        services_.colourPicker = ownColourPicker_.get();
    }
    if (!services_.openDocument)
        services_.openDocument = [](const QString& path) { return platform::openWithDesktop(path); };
    if (services_.installFolder.isEmpty())
        services_.installFolder = platform::Folders::installFolder();

    insertTarget_ = std::make_unique<codeview::EditorInsertTarget>(*CE1, this, QGuiApplication::applicationDisplayName());
    createFileItems();
    createSnippetMenus();
    createMainToolbar();
    createMemoControls();
}

// ---- File ----

void frmCodeEditor::createFileItems()
{
    if (profile_.sharedCommands) {
        QAction* first = mnuFile->actions().value(0);
        auto insert = [this, first](const char* name, const QString& caption, const QKeySequence& key = {}) {
            auto* action = new QAction(caption, mnuFile);
            action->setObjectName(QString::fromLatin1(name));
            if (!key.isEmpty())
                action->setShortcut(key);
            mnuFile->insertAction(first, action);
            return action;
        };
        connect(insert("mnuFileNew", QStringLiteral("&New")), &QAction::triggered, this, &frmCodeEditor::mnuFileNew_Click);
        connect(insert("mnuFileOpen", QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered,
                this, &frmCodeEditor::mnuFileOpen_Click);
        mnuFile->insertSeparator(first);
        connect(insert("mnuFileSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered,
                this, [this] { mnuFileSave_Click(); });
        connect(insert("nnuFileSaveAs", QStringLiteral("Save &As")), &QAction::triggered, this,
                [this] { nnuFileSaveAs_Click(); });
        mnuFile->insertSeparator(first);
        // "E&xit" does nothing in this window; closing it is the window's own.
        item(mnuFile, "mnuFileExit", QStringLiteral("E&xit"));
    }

    QAction* viewFirst = mnuViewMenu->actions().value(0);
    auto viewItem = [this, viewFirst](const char* name, const QString& caption, const QKeySequence& key = {}) {
        auto* action = new QAction(caption, mnuViewMenu);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        mnuViewMenu->insertAction(viewFirst, action);
        return action;
    };
    connect(viewItem("mnuView", QStringLiteral("&Run"), QKeySequence(Qt::Key_F5)), &QAction::triggered, this,
            &frmCodeEditor::mnuView_Click);
    if (profile_.hasSendToPad)
        connect(viewItem("SendToPad", QStringLiteral("Send to &Pad")), &QAction::triggered, this,
                &frmCodeEditor::SendToPad_Click);
    if (profile_.hasLineBreak)
        connect(viewItem("mnuLineBreak", QStringLiteral("Line &Break")), &QAction::triggered, this,
                &frmCodeEditor::mnuLineBreak_Click);
    connect(viewItem("countall", QStringLiteral("Text &Stats"), QKeySequence(Qt::CTRL | Qt::Key_F5)),
            &QAction::triggered, this, &frmCodeEditor::countall_Click);
    mnuViewMenu->insertSeparator(viewFirst);
}

void frmCodeEditor::mnuFileNew_Click()
{
    if (profile_.handsBack && codeview::modeFromWord(host_.modeWord()) == codeview::EditorMode::Edit &&
        HTMLString != CE1->Text()) {
        // The question goes under the program's title, which is its settings' name.
        const platform::MsgAnswer answer = platform::showMessage(
            this, profile_.settingsApplication,
            QStringLiteral("Do you want to apply the changes on this Document?"), platform::MsgButtons::YesNoCancel,
            platform::MsgIcon::Question);
        if (answer == platform::MsgAnswer::Cancel)
            return;
        // A Save that was cancelled or failed keeps the text, so nothing is lost.
        if (answer == platform::MsgAnswer::Yes && !mnuFileSave_Click())
            return;
    }
    HTMLString = QStringLiteral("0");
    CE1->SetText(QString());
    CE1->SetNoFile();
    origin_ = {};
    ownFileText_ = false;
    ownReading_ = false;
    beginNewText();
    mnuViewFix->setChecked(false);
    // New text has no file: the next Save asks for one instead of writing over the old.
    setPathPanel(kNoFile);
}

void frmCodeEditor::mnuFileOpen_Click()
{
    // The file's text replaces the window's: code typed in it goes when the user says so.
    if (!mayDropText(false))
        return;
    const std::optional<platform::FileChoice> choice = services_.fileDialogs->openFile(this, CommonDialog1);
    if (!choice || choice->path.isEmpty())
        return;
    CommonDialog1.fileName = choice->path;
    CommonDialog1.filterIndex = choice->filterIndex;
    (void)openFile(choice->path);
}

bool frmCodeEditor::openFile(const QString& path)
{
    // The file is read before anything else changes: a file that cannot be read
    // leaves the text as it was. Its identity is the file as it was read: a change made
    // while it reads, or after, shows at the next save, whatever the file's size.
    const platform::WholeRead reading(path);
    QString error;
    const bool loaded = CE1->LoadFromFile(path, &error);
    const platform::FileIdentity identity = reading.identity();
    if (!loaded) {
        reportError(QGuiApplication::applicationDisplayName(), error);
        return false;
    }
    // The text is that file's now, and no longer the page's.
    holdsOtherPage_ = false;
    pageCopy_.reset();
    origin_ = platform::TextOrigin(path, identity);
    ownFileText_ = true;
    ownFile_ = identity;
    ownReading_ = true;
    keepRecord(identity);
    beginNewText();
    mnuViewFix->setChecked(false);
    CE1->ResetEditState();
    lang_Click(host_.settings().intValue(profile_.settingsApplication, QStringLiteral("Settings"),
                                         QStringLiteral("Language"), kDefaultLanguage));
    setPathPanel(path);
    HTMLString = CE1->Text();
    ReadOption();
    return true;
}

bool frmCodeEditor::writeTextFile(const QString& path, const QString& errorTitle, bool chosenInDialog)
{
    // The file, changed or deleted by another program since it was read or saved here
    // (the page's file by the main window): written only when the user says so.
    const bool pageFile = host_.keepsFileItself(path);
    // The page's file takes the window's text only as Save Code gives it: the page may
    // have been typed in since the window took its copy, and that typing is not
    // written over unasked.
    // A save onto the file the window names writes there only a text that came from it;
    // any other asks for a name of its own.
    if (!chosenInDialog && platform::needsNameOfItsOwn(origin_, path))
        return nnuFileSaveAs_Click();
    // Code of another page than the one the main window shows now (a page it has left
    // since, a browser's page) never goes into the page's file: it asks for a file of its own.
    if (pageFile && holdsOtherPage_) {
        if (!chosenInDialog)
            return nnuFileSaveAs_Click();
        info(this, QGuiApplication::applicationDisplayName(),
             QStringLiteral("%1 holds other code than this: choose a file of its own.")
                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // A text the window read from this very file itself (File > Open, or its own save
    // there since) is in the window's own reading of it, which the page's writer does not
    // know (the main window may show the page in another charset, or read it otherwise):
    // it is written by the window's record of the file, an unedited text as its bytes.
    const bool byPageWriter = pageFile && !(ownReading_ && origin_.cameFrom(path));
    std::optional<PageWrite> chosen;
    if (byPageWriter) {
        chosen = textForPage(CE1->Text());
        if (!chosen)
            return false;
    }
    QString error;
    if (byPageWriter) {
        // Asked after every other question, immediately before the write.
        platform::FileIdentity agreed;
        if (platform::mayWriteText(this, QGuiApplication::applicationDisplayName(), pageOrigin(path), path,
                                   chosenInDialog, &agreed)
            != platform::TextWrite::Write)
            return false;
        if (!host_.writePage(path, Declares::UnmaskMediaLinks(chosen->text), agreed, &error)) {
            if (!error.isEmpty()) // empty: the user said no, and knows
                reportError(errorTitle, error);
            return false;
        }
        if (chosen->pageSeen)
            pageCopy_ = chosen->pageSeen;
        // This window's write: the main window, which shows the page as it was, asks
        // about it before its own next write there.
        const platform::FileIdentity written = host_.pageWritten(path);
        keepRecord(written);
        origin_ = platform::TextOrigin(path, written);
        // The main window is not read again: the file alone holds the window's text.
        ownFileText_ = chosen->windowText;
        ownFile_ = written;
        if (std::optional<QString> readAgain = host_.takePageReadAgain(); readAgain && chosen->windowText) {
            // The page is now in the charset the user named, and later saves write in it:
            // the window shows it so read. Its history starts anew, as an undo back into
            // the guessed reading would put that reading's letters into the named charset.
            // The page's copy is taken anew once the page has been read again.
            int line = 0;
            int column = 0;
            CE1->getCursorPosition(&line, &column);
            CE1->SetText(*readAgain);
            CE1->ResetEditState();
            CE1->setCursorPosition(line, column);
            pageCopy_.reset();
            return true;
        }
        // The window's code is in its file: closing the window loses nothing. The page's
        // text written instead leaves the window's changes unsaved.
        if (chosen->windowText)
            CE1->setModified(false);
        return true;
    }
    const QString text = Declares::UnmaskMediaLinks(CE1->Text());
    // The file's encoding has no byte for a character of the text (an arrow typed into
    // a Windows-1252 file): asked, the file keeps every character as UTF-8, and declares
    // UTF-8 wherever it declared its charset.
    QString written = text;
    if (!CharsetSave::prepare(this, profile_.settingsApplication, *CE1, written, path,
                              [](const QString& t) { return Declares::UnmaskMediaLinks(t); }))
        return false;
    // Asked after the charset's questions, immediately before the write: another
    // program's change made while they were open is not written over unasked.
    platform::FileIdentity agreed;
    if (platform::mayWriteText(this, QGuiApplication::applicationDisplayName(), origin_, path, chosenInDialog, &agreed)
        != platform::TextWrite::Write)
        return false;
    if (CE1->WriteTextFile(platform::FileWriter::UsersName(path, agreed), written, &error)) {
        holdsOtherPage_ = false;
        pageCopy_.reset();
        // The file as the writer made it: a change another program makes as soon as it
        // is written is not the window's.
        origin_ = platform::TextOrigin(path, platform::FileWriter::lastSaveOf(platform::FileWriter::UsersName(path)));
        ownFileText_ = true;
        ownReading_ = true;
        ownFile_ = origin_.identity();
        keepRecord(origin_.identity());
        CE1->setModified(false);
        return true;
    }
    reportError(errorTitle, error);
    return false;
}

bool frmCodeEditor::mnuFileSave_Click()
{
    const QString path = pathPanel();
    if (hasNoFile(path))
        return nnuFileSaveAs_Click();
    return writeTextFile(path, QStringLiteral(" : File Save v1.04"), false);
}

bool frmCodeEditor::nnuFileSaveAs_Click()
{
    const std::optional<platform::FileChoice> choice = services_.fileDialogs->saveFile(this, CommonDialog1);
    if (!choice || choice->path.isEmpty())
        return false;
    CommonDialog1.fileName = choice->path;
    CommonDialog1.filterIndex = choice->filterIndex;
    if (!writeTextFile(choice->path, QStringLiteral(" : Save As.."), true))
        return false;
    setPathPanel(choice->path);
    activateWindow();
    return true;
}

bool frmCodeEditor::saveTextAsFile(const QString& text)
{
    platform::FileDialogRequest request = CommonDialog1;
    const std::optional<platform::FileChoice> choice = services_.fileDialogs->saveFile(this, request);
    if (!choice || choice->path.isEmpty())
        return false;
    // A file of its own: never the file of the page the main window holds now.
    if (host_.keepsFileItself(choice->path)) {
        info(this, QGuiApplication::applicationDisplayName(),
             QStringLiteral("%1 holds other code than this: choose a file of its own.")
                 .arg(QDir::toNativeSeparators(choice->path)));
        return false;
    }
    // The file under the name as it stands when the user chose it (this window keeps no
    // record of it): the writer replaces only that file.
    platform::FileIdentity agreed;
    if (!platform::mayOverwrite(this, QGuiApplication::applicationDisplayName(), platform::FileIdentity(), choice->path,
                                true, &agreed))
        return false;
    QString error;
    if (!platform::TextFile::write(platform::FileWriter::UsersName(choice->path, agreed), text,
                                   platform::LineEnds::AsIs, &error)) {
        reportError(QStringLiteral(" : Save As.."), error);
        return false;
    }
    return true;
}

void frmCodeEditor::mnuView_Click()
{
    if (!mnuFileSave_Click())
        return;
    // The desktop's own failure to open the file is not reported.
    (void)services_.openDocument(pathPanel());
}

void frmCodeEditor::SendToPad_Click()
{
    // The hand-over file takes the text as it stands, media markers included.
    const QString path = platform::Folders::suitePath(QStringLiteral("Temp/Temp.htm"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString title = QStringLiteral("Velmora : Snding to Pad v1.04 Vantix");
    QString error;
    if (!CE1->SaveCopyToFile(platform::FileWriter::OwnName(path), &error)) {
        reportError(title, error);
        return;
    }
    const platform::LaunchResult started =
        platform::Launcher(services_.installFolder).start(QStringLiteral("Scrivane"), {path});
    if (!started)
        reportError(title, started.error);
}

// ---- Snippets ----

void frmCodeEditor::createSnippetMenus()
{
    // Captions and presence follow the program's differences.
    auto caption = [this](const char* name, const QString& shared) {
        return profile_.captions.value(QString::fromLatin1(name), shared);
    };
    auto present = [this](const char* name) { return !profile_.absentItems.contains(QString::fromLatin1(name)); };
    auto add = [&](QMenu* menu, const char* name, const QString& shared) {
        return item(menu, name, caption(name, shared));
    };
    auto addSnippet = [&](QMenu* menu, const sn::Snippet& snippet) {
        if (!present(snippet.name))
            return;
        QAction* action = add(menu, snippet.name, QString::fromLatin1(snippet.caption));
        const QString name = QString::fromLatin1(snippet.name);
        connect(action, &QAction::triggered, this, [this, name] { insertSnippet(name); });
    };
    auto wizardItem = [&](QMenu* menu, const char* name, const QString& shared, codeview::SourceWizard which) {
        QAction* action = add(menu, name, shared);
        action->setEnabled(host_.hasWizard(which));
        connect(action, &QAction::triggered, this, [this, which] { openWizard(which); });
    };
    for (QMenu* menu : {mnuInsert, mnuTags, mnuCommands})
        menu->setTitle(caption(menu->objectName().toLatin1().constData(), menu->title()));

    const auto insertPieces = sn::insertItems();
    addSnippet(mnuInsert, insertPieces[0]); // Picture
    addSnippet(mnuInsert, insertPieces[1]); // Video
    connect(add(mnuInsert, "Addbgmusic", QString::fromLatin1(insertPieces[2].caption)), &QAction::triggered, this,
            &frmCodeEditor::Addbgmusic_Click);
    connect(add(mnuInsert, "mnuInsTime", QStringLiteral("&Time and Date")), &QAction::triggered, this,
            &frmCodeEditor::mnuInsTime_Click);
    connect(add(mnuInsert, "mnuInsSymbol", QStringLiteral("&Symbol")), &QAction::triggered, this,
            &frmCodeEditor::mnuInsSymbol_Click);
    addSnippet(mnuInsert, insertPieces[3]); // Hyperlink
    addSnippet(mnuInsert, insertPieces[4]); // Email Link

    QMenu* scripts = new QMenu(caption("mnuInsObject", QStringLiteral("&Wizards and Scripts")), mnuInsert);
    scripts->setObjectName(QStringLiteral("mnuInsObject"));
    wizardItem(scripts, "mnuFormAction", QStringLiteral("Wizard Form &Action"), codeview::SourceWizard::FormAction);
    wizardItem(scripts, "AddTable", QStringLiteral("Wizard HTML Ta&ble"), codeview::SourceWizard::Table);
    wizardItem(scripts, "Addmarquee", QStringLiteral("Wizard &Marquee"), codeview::SourceWizard::Marquee);
    const auto scriptPieces = sn::scriptItems();
    if (!profile_.fileControlIsFormObject)
        addSnippet(scripts, scriptPieces[0]); // File Control
    addSnippet(scripts, scriptPieces[1]);     // Javascript
    connect(add(scripts, "mnuInsertColor", QStringLiteral("HTML &Color")), &QAction::triggered, this,
            &frmCodeEditor::mnuInsertColor_Click);
    addSnippet(scripts, scriptPieces[2]); // HTML Body

    // The form objects stand after the wizards where File Control is one of them.
    auto addObjects = [&] {
        for (const sn::Snippet& object : sn::formObjects())
            addSnippet(mnuInsert, object);
        if (profile_.fileControlIsFormObject)
            addSnippet(mnuInsert, scriptPieces[0]);
    };
    mnuInsert->addSeparator();
    if (profile_.fileControlIsFormObject) {
        mnuInsert->addMenu(scripts);
        mnuInsert->addSeparator();
        addObjects();
    } else {
        addObjects();
        mnuInsert->addSeparator();
        mnuInsert->addMenu(scripts);
    }

    for (const sn::Snippet& tag : sn::tagItems())
        addSnippet(mnuTags, tag);

    for (const sn::KeywordMenu& keywords : sn::keywordMenus()) {
        QMenu* sub = mnuCommands->addMenu(caption(keywords.name, QString::fromLatin1(keywords.caption)));
        sub->setObjectName(QString::fromLatin1(keywords.name));
        for (const sn::Snippet& word : keywords.items)
            addSnippet(sub, word);
        if (QLatin1String(keywords.name) == QLatin1String("mnuHraf")) {
            mnuHraf = sub;
            connect(add(sub, "mnuHrafLinks", QStringLiteral("My &Links")), &QAction::triggered, this,
                    &frmCodeEditor::mnuHrafLinks_Click);
            connect(add(sub, "mnuHrafFavorites", QStringLiteral("&My Favorites")), &QAction::triggered, this,
                    &frmCodeEditor::mnuHrafFavorites_Click);
        } else if (QLatin1String(keywords.name) == QLatin1String("align")) {
            align = sub;
        } else if (QLatin1String(keywords.name) == QLatin1String("mnuValign")) {
            mnuValign = sub;
        } else {
            mnuType = sub;
        }
    }
    connect(add(mnuCommands, "mnuInsertColor2", QStringLiteral("&Color")), &QAction::triggered, this,
            &frmCodeEditor::mnuInsertColor2_Click);

    for (QMenu* menu : {mnuInsert, mnuTags, mnuCommands})
        menu->menuAction()->setVisible(true);
}

void frmCodeEditor::Addbgmusic_Click()
{
    insertSnippet(QStringLiteral("Addbgmusic"));
}

void frmCodeEditor::openWizard(codeview::SourceWizard which)
{
    if (host_.hasWizard(which))
        host_.openWizard(which, this);
}

void frmCodeEditor::reportError(const QString& title, const QString& text)
{
    if (pendingError_) {
        if (pendingError_->isEmpty())
            *pendingError_ = text;
        return;
    }
    info(this, title, text);
}

void frmCodeEditor::insertSnippet(const QString& name)
{
    const sn::Snippet* snippet = sn::find(name);
    if (!snippet)
        return;
    if (snippet->placement == sn::Placement::HandOver) {
        InsertViaGoButton(sn::render(*snippet, QString()));
        return;
    }
    const QString selection = snippet->placement == sn::Placement::Wrap ? CE1->SelectedText() : QString();
    CE1->SetSelectedText(sn::render(*snippet, selection));
}

void frmCodeEditor::WrapSelection(const QString& opening, const QString& closing)
{
    CE1->SetSelectedText(opening + CE1->SelectedText() + closing);
    focusEditor();
}

QColor frmCodeEditor::pickColour(const QColor& preset)
{
    return services_.colourPicker->pick(this, preset).value_or(preset);
}

void frmCodeEditor::mnuInsertColor_Click()
{
    const QColor colour = pickColour(Qt::white);
    InsertViaGoButton(QStringLiteral("color=") + Declares::ColorToHtml(codeview::colourNumber(colour)) +
                      QLatin1Char(' '));
}

void frmCodeEditor::mnuInsertColor2_Click()
{
    const QColor colour = pickColour(Qt::white);
    InsertViaGoButton(Declares::ColorToHtml(codeview::colourNumber(colour)) + QLatin1Char(' '));
}

QString frmCodeEditor::pickShortcut(platform::FileDialogRequest& dialog, const QString& folder)
{
    dialog.filter = kShortcutFilter;
    if (dialog.fileName.isEmpty() || !QFileInfo(dialog.fileName).absolutePath().startsWith(folder))
        dialog.fileName = folder;
    const std::optional<platform::FileChoice> choice = services_.fileDialogs->openFile(this, dialog);
    if (!choice || choice->path.isEmpty())
        return {};
    dialog.fileName = choice->path;
    return choice->path;
}

void frmCodeEditor::mnuHrafLinks_Click()
{
    const QString file = pickShortcut(CommonDialog1, platform::Folders::suitePath(QStringLiteral("Links")) + u'/');
    if (file.isEmpty())
        return;
    InsertViaGoButton(QLatin1Char('"') + Declares::ReadUrlFromShortcut(file, QString(), this) + QLatin1Char('"'));
}

void frmCodeEditor::mnuHrafFavorites_Click()
{
    const platform::RegistryStore defaults(platform::Folders::suiteRoot());
    const platform::RegistryStore& store = services_.registry ? *services_.registry : defaults;
    const QString folder = Declares::RegReadString(store, platform::RegRoot::CurrentUser,
                                                   QString::fromLatin1(platform::kShellFoldersKey),
                                                   QStringLiteral("Favorites"), QStringLiteral("C:\\WINDOWS\\Favorites"));
    const QString file = pickShortcut(CommonDialog2, folder + u'/');
    if (file.isEmpty())
        return;
    InsertViaGoButton(QLatin1Char('"') + Declares::ReadUrlFromShortcut(file, QString(), this) + QLatin1Char('"'));
}

void frmCodeEditor::mnuInsTime_Click()
{
    auto* dialog = new Form3(*insertTarget_, Form3::Style{}, this);
    platform::showInFront(dialog);
}

void frmCodeEditor::mnuInsSymbol_Click()
{
    auto* symbols = new frmSymbols(*insertTarget_, frmSymbols::Style{}, this);
    platform::showInFront(symbols);
}

void frmCodeEditor::mnuLineBreak_Click()
{
    const QString text = CE1->Text();
    const QString broken = sn::breakTouchingTags(text);
    if (broken != text)
        CE1->SetText(broken);
}

void frmCodeEditor::attributeHelp()
{
    const QString word = CE1->CurrentWord().toLower();
    QMenu* menu = nullptr;
    if (word == QLatin1String("href") || word == QLatin1String("src"))
        menu = mnuHraf;
    else if (word == QLatin1String("align"))
        menu = align;
    else if (word == QLatin1String("valign"))
        menu = mnuValign;
    else if (word == QLatin1String("type"))
        menu = mnuType;
    else if (word == QLatin1String("color") || word == QLatin1String("bgcolor"))
        mnuInsertColor2_Click();
    else if (word == QLatin1String("face"))
        InsertViaGoButton(sn::faceValue(FontCombo->currentText()) + QStringLiteral(" size=") +
                          FontSizeCombo->currentText());
    if (menu)
        menu->popup(QCursor::pos());
}

void frmCodeEditor::ce1MouseUp(int /*button*/)
{
    if (!profile_.takesColourFromSelection)
        return;
    const QString selection = CE1->SelectedText();
    if (!selection.startsWith(QLatin1Char('#')))
        return;
    setColourMemory(cmdColor1, Declares::HtmlToColor(selection.left(8)));
}

// ---- Tool bars ----

void frmCodeEditor::createMainToolbar()
{
    MainToolbar = new codeview::BandRows(coolBands_, CoolBar1);
    MainToolbar->setObjectName(QStringLiteral("MainToolbar"));
    coolBands_->insertWidget(0, MainToolbar); // the first band
    // Small pictures, as the buttons had before: more of the band fits the narrow window.
    MainToolbar->setIconSize(QSize(16, 16));

    struct Button {
        const char* key;
        const char* tip;
    };
    // Tool tips as the buttons carry them, also where they name another command.
    constexpr Button buttons[] = {
        {"New", "Open a new HTML Document "}, {"Open", "Open  Files "}, {"Save", "Save File as.."},
        {"Print", "Print Document"}, {"Preview", ""}, {"Cut", "Cut "}, {"Copy", "Copy"}, {"Paste", "Paste"},
        {"Bold", ""}, {"Italic", ""}, {"Underline", ""}, {"Left", ""}, {"Center", ""}, {"Right", ""},
        {"Bulet", ""}, {"Number", ""}, {"Block", ""}, {"Color", "Insrt Picture"}, {"Font", ""},
        {"Picture", "Insert Table"}, {"Hyperlink", "Insert Hyperlink"}, {"Table", "Font"}, {"Find", ""},
    };
    for (const Button& button : buttons) {
        const QString key = QString::fromLatin1(button.key);
        QAction* action = MainToolbar->addAction(key);
        action->setObjectName(QStringLiteral("MainToolbar.") + key);
        action->setData(key);
        action->setToolTip(QString::fromLatin1(button.tip));
        action->setIcon(pictures::icon(pictures::tables::sourceEditor, key));
        if (key == QLatin1String("Table"))
            action->setEnabled(host_.hasWizard(codeview::SourceWizard::Table));
        connect(action, &QAction::triggered, this, [this, key] { MainToolbar_ButtonClick(key); });
    }
    toolCut_ = MainToolbar->findChild<QAction*>(QStringLiteral("MainToolbar.Cut"));
    toolCopy_ = MainToolbar->findChild<QAction*>(QStringLiteral("MainToolbar.Copy"));
    toolCut_->setEnabled(false);
    toolCopy_->setEnabled(false);
}

void frmCodeEditor::MainToolbar_ButtonClick(const QString& key)
{
    if (profile_.toolbarErrorTitle.isEmpty() || pendingError_) {
        runToolbarCommand(key);
        return;
    }
    // The command's failure is kept and shown once, under the tool bar's title.
    QString error;
    pendingError_ = &error;
    runToolbarCommand(key);
    pendingError_ = nullptr;
    if (!error.isEmpty())
        info(this, profile_.toolbarErrorTitle, error);
}

void frmCodeEditor::runToolbarCommand(const QString& key)
{
    auto trigger = [this](const char* name) {
        if (auto* action = findChild<QAction*>(QString::fromLatin1(name)))
            action->trigger();
    };
    if (key == QLatin1String("New"))
        mnuFileNew_Click();
    else if (key == QLatin1String("Open"))
        mnuFileOpen_Click();
    else if (key == QLatin1String("Save"))
        mnuFileSave_Click();
    else if (key == QLatin1String("Print"))
        mnuFilePrint_Click();
    else if (key == QLatin1String("Preview"))
        mnuView_Click();
    else if (key == QLatin1String("Cut"))
        trigger("cut");
    else if (key == QLatin1String("Copy"))
        trigger("copy");
    else if (key == QLatin1String("Paste"))
        trigger("paste");
    else if (key == QLatin1String("Bold"))
        insertSnippet(QStringLiteral("mnuTagsBold"));
    else if (key == QLatin1String("Italic"))
        insertSnippet(QStringLiteral("mnuTagsItalic"));
    else if (key == QLatin1String("Underline"))
        insertSnippet(QStringLiteral("mnuTagsUnderline"));
    else if (key == QLatin1String("Left"))
        WrapSelection(QStringLiteral("<P align=left>"), QStringLiteral("</P>"));
    else if (key == QLatin1String("Center"))
        WrapSelection(QStringLiteral("<P align=center>"), QStringLiteral("</P>"));
    else if (key == QLatin1String("Right"))
        WrapSelection(QStringLiteral("<P align=right>"), QStringLiteral("</P>"));
    else if (key == QLatin1String("Bulet"))
        insertSnippet(QStringLiteral("mnuTagsBulet"));
    else if (key == QLatin1String("Number"))
        insertSnippet(QStringLiteral("mnuTagsNumber"));
    else if (key == QLatin1String("Block"))
        insertSnippet(QStringLiteral("mnuTagsBLOCKQUOTE"));
    else if (key == QLatin1String("Color"))
        mnuInsertColor_Click();
    else if (key == QLatin1String("Font"))
        Command3_Click();
    else if (key == QLatin1String("Picture"))
        insertSnippet(QStringLiteral("AddPicture"));
    else if (key == QLatin1String("Hyperlink"))
        insertSnippet(QStringLiteral("Hyperlink"));
    else if (key == QLatin1String("Table"))
        openWizard(codeview::SourceWizard::Table);
    else if (key == QLatin1String("Find"))
        trigger("find");
}

void frmCodeEditor::createMemoControls()
{
    // The font list would otherwise be as wide as its longest family name.
    FontCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FontCombo->setMinimumContentsLength(12);
    TagCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    TagCombo->setMinimumContentsLength(20);
    TagCombo->setEditText(kMemoStart);
    // Shown from its start: the end of a memo says little of what it holds.
    TagCombo->lineEdit()->setCursorPosition(0);
    TagCombo->setToolTip(QStringLiteral("Personal Memo combo Box"));
    connect(TagCombo, &QComboBox::activated, this, &frmCodeEditor::TagCombo_Click);
    connect(Command1, &QPushButton::clicked, this, &frmCodeEditor::Command1_Click);

    // "Go" stands where "Store" stands; the selection decides which one shows.
    Command2 = new QPushButton(QStringLiteral("Go"), Toolbar2);
    Command2->setObjectName(QStringLiteral("Command2"));
    goAction_ = Toolbar2->insertWidget(Toolbar2->actions().value(Toolbar2->actions().indexOf(storeAction_) + 1),
                                       Command2);
    goAction_->setVisible(!storeAction_->isVisible());
    connect(Command2, &QPushButton::clicked, this, &frmCodeEditor::Command2_Click);
    connect(Command3, &QToolButton::clicked, this, &frmCodeEditor::Command3_Click);

    auto colourButton = [this](const char* name, const QString& text) {
        auto* button = new QToolButton(Toolbar2);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        Toolbar2->addWidget(button);
        return button;
    };
    // A memory's colour text is its Tag; the tool tip shows it once a colour is picked.
    const QString black = QStringLiteral("#000000");
    cmdColor1 = colourButton("cmdColor1", QString());
    cmdColor1->setToolTip(black);
    cmdColor1->setProperty("Tag", black);
    Command4 = colourButton("Command4", QStringLiteral("\u25BE"));
    cmdColor2 = colourButton("cmdColor2", QString());
    cmdColor2->setToolTip(profile_.backColourTip);
    cmdColor2->setProperty("Tag", black);
    Command5 = colourButton("Command5", QStringLiteral("\u25BE"));
    if (!profile_.paletteTip.isEmpty()) {
        Command4->setToolTip(profile_.paletteTip);
        Command5->setToolTip(profile_.paletteTip);
    }
    connect(cmdColor1, &QToolButton::clicked, this, &frmCodeEditor::cmdColor1_Click);
    connect(cmdColor2, &QToolButton::clicked, this, &frmCodeEditor::cmdColor2_Click);
    connect(Command4, &QToolButton::clicked, this, &frmCodeEditor::Command4_Click);
    connect(Command5, &QToolButton::clicked, this, &frmCodeEditor::Command5_Click);
}

void frmCodeEditor::Command1_Click()
{
    const QString selection = CE1->SelectedText();
    if (!selection.isEmpty() && selection.size() >= profile_.memoMinimumLength)
        TagCombo->addItem(selection);
}

void frmCodeEditor::Command2_Click()
{
    CE1->SetSelectedText(TagCombo->currentText());
}

void frmCodeEditor::TagCombo_Click()
{
    if (profile_.memoChoiceFocusesEditor)
        focusEditor();
}

void frmCodeEditor::Command3_Click()
{
    CE1->SetSelectedText(sn::fontTag(FontCombo->currentText(), FontSizeCombo->currentText(), CE1->SelectedText()));
}

void frmCodeEditor::setColourMemory(QToolButton* button, int colour)
{
    const QString text = Declares::ColorToHtml(colour);
    button->setToolTip(text);
    button->setProperty("Tag", text);
    const QColor shown(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(shown.name()));
}

QString frmCodeEditor::colourMemory(int which) const
{
    const QToolButton* button = which == 2 ? cmdColor2 : cmdColor1;
    return button ? button->property("Tag").toString() : QString();
}

QString frmCodeEditor::memoText() const
{
    return TagCombo->currentText();
}

void frmCodeEditor::cmdColor1_Click()
{
    CE1->SetSelectedText(colourMemory(1));
    focusEditor();
}

void frmCodeEditor::cmdColor2_Click()
{
    WrapSelection(sn::backgroundStyle(colourMemory(2)), QString());
    focusEditor();
}

void frmCodeEditor::Command4_Click()
{
    setColourMemory(cmdColor1, codeview::colourNumber(pickColour(Qt::black)));
    focusEditor();
}

void frmCodeEditor::Command5_Click()
{
    setColourMemory(cmdColor2, codeview::colourNumber(pickColour(Qt::black)));
    focusEditor();
}

void frmCodeEditor::countall_Click()
{
    const QString text = CE1->Text();
    info(this, QStringLiteral("Count All"), sn::statsMessage(sn::countText(text, CE1->LineCount())));
}
