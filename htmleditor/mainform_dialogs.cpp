// The main window's openers of the source editor window, the code wizards and
// the dialogs over the page, and the adapters those windows reach the page through.
#include "htmleditor/mainform.h"
#include "htmleditor/menuitems.h"

#include "editorutils/declares.h"
#include "htmleditor/insertsnippets.h"
#include "htmleditor/dialogs/frmmap.h"
#include "htmleditor/dialogs/frmproperties.h"
#include "htmleditor/dialogs/frmwizmeta.h"
#include "htmleditor/dialogs/inserttabledlg.h"
#include "pagewizards/wizardhost.h"
#include "pagewizards/wizards.h"
#include "editorutils/medialinks.h"
#include "htmleditor/pagefile.h"

#include "codeview/frmcodeeditor.h"
#include "codeview/printersetup.h"
#include "codeview/sourceeditorhost.h"

#include "platform/core/charsets.h"
#include "platform/codeedit/codemax.h"
#include "platform/core/textfile.h"
#include "platform/dhtmledit/pagetext.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>

#include <memory>
#include <utility>

namespace {

const QString kSettingsSection = QStringLiteral("Settings");

} // namespace

// ------------------------------------------------------------ source editor host

class MainForm::SourceHost : public codeview::SourceEditorHost, public htmleditor::wizards::CodeEditorTarget {
public:
    explicit SourceHost(MainForm& form) : form_(form) {}

    codeview::SourceEditorProfile profile() const override { return codeview::htmlEditorProfile(); }
    platform::SettingsStore& settings() override { return form_.options_.settings; }
    QString modeWord() const override { return form_.Tag; }
    QString pageHtml() const override { return form_.control_->DocumentHTML().value; }
    QString pagePath() const override { return form_.currentPath(); }
    void leaveBrowseMode() override
    {
        form_.control_->SetBrowseMode(false);
        form_.Preview->setEnabled(true);
        form_.setPreviewIndicators(false);
    }
    bool writePage(const QString& path, const QString& text, const platform::FileIdentity& agreed,
                   QString* error) override
    {
        readAgain_.reset();
        // `agreed` is the file as the window agreed to write over it (asked just before): a
        // change another program makes since, while a question below is open too, is asked
        // about before the write goes over it; No writes nothing and reports nothing.
        // The file as agreed then is what the writer compares with at its last instant.
        platform::FileIdentity now = agreed;
        const auto stillAgreed = [&] {
            if (platform::mayOverwrite(form_.codeEditor(), MainForm::kAppName, agreed, path, false, &now))
                return true;
            if (error)
                error->clear();
            return false;
        };
        // A page whose letters may be another charset's is read again in it first.
        bool readAgain = false;
        const bool guessed = form_.guessedReading_;
        if (const std::optional<QByteArray> bytes = form_.bytesReadAgain(path, text, readAgain, error); readAgain) {
            if (!bytes || !stillAgreed() || !PageFile::writeBytes(form_.pageName(path, &now), *bytes, error))
                return false;
            if (guessed && !form_.guessedReading_) {
                // The charset named for a guessed page: the page is shown as read in it,
                // and so is the source window's text; later saves write in it. The page
                // shows the file as written: the main window's record is of that file.
                readAgain_ = form_.showReadAgain(*bytes, form_.chosenReading_.charset);
                takeCopyWhenShown();
                (isSwappedPageFile(path) ? form_.swappedPageIdentity_ : form_.pageIdentity_) =
                    PageFile::lastSaveOf(form_.pageName(path));
            } else
                form_.richTxtBox.bytes = *bytes;
            form_.keepChosenReading(path);
            return true;
        }
        // A page in a charset named for it whose file holds bytes none of its: each line
        // holding such bytes written as its bytes while unedited.
        bool stray = false;
        if (const std::optional<QByteArray> kept = form_.bytesKeepingStrays(text, stray, error); stray) {
            if (!kept || !stillAgreed() || !PageFile::writeBytes(form_.pageName(path, &now), *kept, error))
                return false;
            form_.richTxtBox.bytes = *kept;
            form_.keepChosenReading(path);
            return true;
        }
        // As the design view's save: a reference where it would be other text is not
        // written; the page goes over to UTF-8, declaring it, when the user agrees.
        bool asUtf8 = false;
        if (!form_.askForUtf8(text, MainForm::kAppName, asUtf8)) {
            if (error)
                *error = QStringLiteral("The page was not saved.");
            return false;
        }
        // A page of UTF-8 with a stray byte or two: each line that holds one keeps its bytes
        // while unedited (the window shows each as U+FFFD), never U+FFFD written for it.
        if (!asUtf8 && form_.richTxtBox.encoding == platform::PageEncoding(platform::TextEncoding::Utf8)) {
            bool stray = false;
            (void)platform::TextFile::decodeMarkingStrays(form_.richTxtBox.bytes, &stray);
            const platform::TextFileRecord record = platform::TextFileRecord::fromBytes(form_.richTxtBox.bytes);
            if (stray && record.encoding() == platform::TextEncoding::Utf8) {
                const std::optional<QByteArray> kept = record.bytesFor(text);
                if (!kept || !stillAgreed() || !PageFile::writeBytes(form_.pageName(path, &now), *kept, error))
                    return false;
                form_.richTxtBox.bytes = *kept;
                return true;
            }
        }
        // The engine's "&nbsp;" in the window's text is the file's byte 0xA0 where the file
        // wrote none of its own, as the design view's save has it.
        const platform::PageEncoding encoding = form_.control_->EncodingFor(text);
        const QByteArray bytes =
            asUtf8 ? PageFile::encode(platform::Charsets::declaringUtf8(text), platform::TextEncoding::Utf8)
                   : PageFile::encode(platform::PageText::noBreakSpacesAsRead(text, form_.richTxtBox.Text, encoding),
                                      encoding);
        if (!stillAgreed() || !PageFile::writeBytes(form_.pageName(path, &now), bytes, error))
            return false;
        // The main window's record stays of the file as it last read or wrote it: the page
        // it shows is not this text, and its next save asks before it writes over this one.
        form_.keepChosenReading(path);
        return true;
    }
    platform::FileIdentity pageWritten(const QString& path) const override
    {
        return PageFile::lastSaveOf(form_.pageName(path));
    }
    std::optional<QString> takePageReadAgain() override { return std::exchange(readAgain_, std::nullopt); }
    platform::FileIdentity pageFileIdentity(const QString& path) const override
    {
        return isSwappedPageFile(path) ? form_.swappedPageIdentity_ : form_.pageIdentity_;
    }
    QList<platform::FileIdentity> pageFileRecords() const override
    {
        QList<platform::FileIdentity> records;
        for (const platform::FileIdentity& file : {form_.pageIdentity_, form_.swappedPageIdentity_})
            if (file.isKnown())
                records.append(file);
        return records;
    }
    void loadPage(const QString& path) override
    {
        QString page = path;
        form_.DHTMLLoad2(page);
    }
    void setPageHtml(const QString& text) override
    {
        form_.richTxtBox.Text = text;
        (void)form_.control_->SetDocumentHTML(text);
        pageLoading_ = true;
    }
    void setMainStatusText(const QString& text) override { form_.panel1_->setText(text); }
    void setMainCaption(const QString& caption) override
    {
        const QString title =
            form_.currentPath().isEmpty() ? caption : MainForm::kAppName + QStringLiteral(": ") + caption;
        form_.setWindowTitle(title);
        if (!std::exchange(pageLoading_, false))
            return;
        // The page just put in reports its completion later, and the main window then
        // titles a page without a file its own way: the hand-back's title is put back
        // after that, once.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(
            form_.control_, &EditControl::DocumentComplete, &form_,
            [this, title, once] {
                QObject::disconnect(*once);
                form_.setWindowTitle(title);
            },
            Qt::QueuedConnection);
    }
    QString insertHtmlAtSelection(const QString& text) override
    {
        return form_.putAtSelection(text, true, false).description;
    }
    // What Edit Object put in the code pane is an element's whole markup: it replaces that
    // element. Anything else came from the selected range and replaces exactly that range.
    QString replaceSelectionHtml(const QString& text) override
    {
        const EditControl::Error error = form_.paneHoldsElement_ ? form_.control_->ReplaceActiveElement(text)
                                                                 : form_.control_->ReplaceSelectionRange(text);
        // The code pane showed the code this replaced: it shows what the page now holds
        // there, so that its own Update Code does not put the old code back.
        if (!error.failed() && !form_.RichTxtBox2->Text().isEmpty()) {
            form_.RichTxtBox2->SetText(text);
            form_.RichTxtBox2->ResetEditState();
        }
        return error.description;
    }
    QString setMapObject(const QString& text) override
    {
        form_.setCodePaneText(text);
        if (!form_.map_)
            return QStringLiteral("The page objects map is closed.");
        form_.map_->CommanSet_Click();
        return {};
    }
    void focusMainWindow() override { form_.activateWindow(); }
    void focusPage() override
    {
        form_.activateWindow();
        form_.control_->widget()->setFocus(Qt::OtherFocusReason);
    }
    bool writePlainText(const platform::FileWriter::UsersName& path, const QString& text, QString* error) override
    {
        return platform::TextFile::write(path, text, platform::LineEnds::AsIs, error);
    }
    // The window's own Save of the page's file writes it back in the encoding the page
    // was read in, so its declared charset stays true; a character that encoding
    // cannot hold becomes a character reference.
    bool keepsFileItself(const QString& path) const override
    {
        return sameFile(path, form_.currentPath()) || isSwappedPageFile(path);
    }
    // The own file of a page with media, shown from its swap page.
    bool isSwappedPageFile(const QString& path) const
    {
        return form_.swappedPageIdentity_.isKnown() && sameFile(path, form_.swappedPageIdentity_.path());
    }
    // The same file under another spelling (a linked folder, a link to it) is the
    // page's file too: written, and asked about, as the page.
    static bool sameFile(const QString& path, const QString& page)
    {
        if (page.isEmpty() || path.isEmpty())
            return false;
        const QFileInfo asked(path);
        const QFileInfo shown(page);
        if (asked.absoluteFilePath() == shown.absoluteFilePath())
            return true;
        const QString canonical = asked.canonicalFilePath();
        return !canonical.isEmpty() && canonical == shown.canonicalFilePath();
    }
    // The shared browser window shows the addresses of the source editor's dialogs.
    bool showAddress(const QString& url) override
    {
        htmleditor::PreviewBrowser* browser = form_.frmBrowser();
        if (!browser)
            return false;
        browser->Navigate(url);
        browser->window()->show();
        browser->window()->raise();
        return true;
    }
    QMenu* lentMenu(codeview::LentMenu which) override
    {
        const char* name = which == codeview::LentMenu::Tools ? "mnutool"
                           : which == codeview::LentMenu::Plugs ? "mnuPlugs"
                                                                : "Help";
        return form_.menuBar()->findChild<QMenu*>(QString::fromLatin1(name));
    }

    // The source editor window's own wizard items and its tool bar's "Table":
    // the wizards stand owned by that window and write at its caret.
    bool hasWizard(codeview::SourceWizard) const override { return true; }
    void openWizard(codeview::SourceWizard which, QWidget* window) override
    {
        QDialog* wizard = nullptr;
        switch (which) {
        case codeview::SourceWizard::FormAction:
            form_.Tag = QStringLiteral("Insert");
            wizard = new htmleditor::frmAction(*this, htmleditor::wizards::Build::Lumbrae, window);
            break;
        case codeview::SourceWizard::Table:
            wizard = new htmleditor::frmTables(*this, window);
            break;
        case codeview::SourceWizard::Marquee:
            wizard = new htmleditor::frmwizMarquee(*this, form_.textBackColour(),
                                                   htmleditor::wizards::Build::Lumbrae, window);
            break;
        }
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        wizard->show();
    }

    // The code wizards' target: the source editor window.
    void showCodeEditor() override
    {
        frmCodeEditor* editor = form_.codeEditor();
        editor->show();
        editor->raise();
    }
    void setSelectedText(const QString& text) override { form_.codeEditor()->CE1->SetSelectedText(text); }
    void focusCodeEditor() override
    {
        frmCodeEditor* editor = form_.codeEditor();
        editor->activateWindow();
        editor->CE1->SetFocus();
    }

private:
    // The page read again reports its completion later: the source window's copy of the
    // page (against which it tells whether the page was changed since) is taken then.
    void takeCopyWhenShown()
    {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(
            form_.control_, &EditControl::DocumentComplete, &form_,
            [this, once] {
                QObject::disconnect(*once);
                frmCodeEditor* editor = form_.codeEditor();
                const EditControl::Result<QString> page = form_.control_->DocumentHTML();
                if (editor->isVisible() && !editor->holdsOtherPage() && page.ok())
                    editor->setPageCopy(page.value);
            },
            Qt::QueuedConnection);
    }

    MainForm& form_;
    bool pageLoading_ = false; // Save Code put text into a page without file
    std::optional<QString> readAgain_; // the page's text as the last write read it again
};

// ------------------------------------------------------------------ page host

class MainForm::PageHost : public htmleditor::wizards::PageTarget,
                           public htmleditor::InspectorHost,
                           public htmleditor::MapHost,
                           public htmleditor::PageSetupHost {
public:
    explicit PageHost(MainForm& form) : form_(form) {}

    // The inline-frame wizard.
    QString currentDocumentPath() const override { return form_.currentPath(); }
    void insertHtmlAtSelection(const QString& html) override { form_.InsertHTMLAtSelection(html); }
    void focusMainWindow() override { form_.activateWindow(); }

    // The inspector.
    QString elementHtml() const override { return form_.codePaneText(); }
    QString tagWord() const override { return form_.statusBar()->toolTip(); }
    void replaceSelectionHtml(const QString& html) override { (void)form_.control_->ReplaceActiveElement(html); }
    void hyperlinkCommand() override
    {
        if (form_.selectionTakesLink())
            (void)form_.control_->ExecCommand(5016, EditControl::kPrompt);
    }
    QString openPicture(const QString& path, bool animated) override { return form_.inspectPicture(path, animated); }
    void focusPage() override { form_.control_->widget()->setFocus(Qt::OtherFocusReason); }

    // The page map.
    QList<htmleditor::MapElement> elements() const override
    {
        QList<htmleditor::MapElement> list;
        const EditControl::Result<QList<EditControl::PageNode>> nodes = form_.control_->PageNodes();
        for (const EditControl::PageNode& node : nodes.value)
            list.append({node.tagName, node.parentIndex, node.outerHtml});
        return list;
    }
    bool setOuterHtml(int index, const QString& html) override
    {
        return !form_.control_->SetNodeOuterHtml(index, html).failed();
    }
    void selectElement(int index) override { (void)form_.control_->SelectNode(index); }
    QString pageText() const override
    {
        return Declares::UnmaskMediaLinks(form_.control_->DocumentHTML().value);
    }
    QString writePageAndReload(const QString& text) override
    {
        QString path = form_.currentPath();
        if (path.isEmpty())
            return QStringLiteral("The page has no file.");
        // The view of a page the design view refuses is the browser's reading of
        // it, not its source: it is never written over the file.
        if (form_.sourceOnlyPage_)
            return QStringLiteral("This page can only be edited in the HTML source code mode.");
        // Over a change another program made to the page's file only when the user says so.
        if (!form_.mayWritePage(path, MainForm::kAppName, false))
            return QStringLiteral("The page was not saved.");
        QString error;
        const platform::PageEncoding encoding = form_.control_->EncodingFor(text);
        const QByteArray bytes =
            PageFile::encode(platform::PageText::noBreakSpacesAsRead(text, form_.richTxtBox.Text, encoding), encoding);
        if (!PageFile::writeBytes(form_.pageName(path), bytes, &error))
            return error.isEmpty() ? QStringLiteral("The page file cannot be written.") : error;
        form_.DHTMLLoad2(path);
        return {};
    }
    QString codePaneText() const override { return form_.codePaneText(); }
    void setCodePaneText(const QString& text) override { form_.setCodePaneText(text); }
    void showSetButton(const QIcon& icon, const QString& tooltip) override
    {
        form_.CommanSet->setIcon(icon);
        form_.CommanSet->setToolTip(tooltip);
        form_.CommanSet->show();
    }
    void hideSetButton() override { form_.CommanSet->hide(); }

    // The page setup wizard.
    QString documentTitle() const override { return form_.control_->DocumentTitle().value; }
    QString documentColour(const QString& property) const override
    {
        return form_.control_->DocumentColor(property).value;
    }
    void setDocumentColour(const QString& property, const QString& colourText) override
    {
        (void)form_.control_->SetDocumentColor(property, colourText);
    }
    QString bodyProperty(const QString& name) const override { return form_.control_->BodyAttribute(name).value; }
    // Written as the wizard gives it: an emptied box writes the attribute empty.
    void setBodyProperty(const QString& name, const QString& value) override
    {
        (void)form_.control_->WriteBodyAttribute(name, value);
    }
    // The head text goes before the page's one closing head tag, as the window's
    // own operation puts it (a page without one, or with two, is refused).
    void setupMYPage(const QString& headText) override { form_.setupMYPage(headText); }
    void showElementMap(int left) override
    {
        form_.Command6_Click();
        // The map stands where the wizard asks, beside it, at its own height.
        if (form_.map_)
            form_.map_->move(left, form_.map_->y());
    }
    void startBackgroundPicture() override
    {
        form_.backImagePicture();
    }

private:
    MainForm& form_;
};

// ---------------------------------------------------------------- wiring

void MainForm::wireDialogs()
{
    sourceHost_ = new SourceHost(*this);
    pageHost_ = new PageHost(*this);

    CommanSet = new QToolButton(RichTxtBox2->parentWidget());
    CommanSet->setObjectName(QStringLiteral("CommanSet"));
    CommanSet->setToolTip(QStringLiteral("Copy all / Copy Line"));
    CommanSet->hide();
    connect(CommanSet, &QToolButton::clicked, this, &MainForm::CommanSet_Click);
    // A click in the page closes the map and ends its hold on the code pane.
    connect(control_, &EditControl::onclick, this, [this] {
        closeVisiblePageMap();
        CommanSet->hide();
    });

    QMenuBar* bar = menuBar();
    auto menu = [bar](const char* name) { return bar->findChild<QMenu*>(QString::fromLatin1(name)); };
    auto wire = [this](QMenu* in, const QString& caption, const QString& name, auto handler) {
        QAction* item = htmleditor::menuItemCaptioned(in, caption);
        if (!item)
            return;
        item->setObjectName(name);
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, handler);
    };
    QMenu* insert = menu("insert");
    QMenu* html = menu("ViewWindows");
    wire(html, QStringLiteral("&View HTNL Source"), QStringLiteral("HTMLSource"), [this] { HTMLSource_Click(); });
    wire(html, QStringLiteral("&Inser HTML Source"), QStringLiteral("HTMLInsert"), [this] { HTMLInsert_Click(); });
    wire(html, QStringLiteral("Insert from Clipboard"), QStringLiteral("HTMLInsertCLIP"), [this] { HTMLInsertCLIP_Click(); });
    wire(html, QStringLiteral("Page objects map"), QStringLiteral("HTMLobjectsMap"), [this] { Command6_Click(); });
    wire(insert, QStringLiteral("Insert &Source code     "), QStringLiteral("InsertHTML"), [this] { InsertHTML_Click(); });
    wire(insert, QStringLiteral("Wizard HTML Ta&ble"), QStringLiteral("HTMLTable"), [this] { HTMLTable_Click(); });
    wire(insert, QStringLiteral("Wizard  Mar&quee"), QStringLiteral("HTMLMarque"), [this] { HTMLMarque_Click(); });
    wire(insert, QStringLiteral("Wizard &Menu Build"), QStringLiteral("mnuDrop"), [this] { mnuDrop_Click(); });
    wire(insert, QStringLiteral("Wizard Form &Action"), QStringLiteral("mnInsForm"), [this] { mnInsForm_Click(); });
    wire(insert, QStringLiteral("Wizard &Page Setup"), QStringLiteral("HTMLTags"), [this] { HTMLTags_Click(); });
    wire(insert, QStringLiteral("&Internal Embed"), QStringLiteral("mnuHyperEmbed(1)"), [this] { mnuHyperEmbed_Click(1); });
    wire(insert, QStringLiteral("&External Embed"), QStringLiteral("mnuHyperEmbed(2)"), [this] { mnuHyperEmbed_Click(2); });
    wire(insert, QStringLiteral("&Line break  Shift+ENTER"), QStringLiteral("InsertEmail"), [this] { InsertEmail_Click(); });
    wire(insert, QStringLiteral("&Line"), QStringLiteral("InsertLine"), [this] { InsertLine_Click(); });
    wire(insert, QStringLiteral("&Button"), QStringLiteral("InsertButton"), [this] { InsertButton_Click(); });
    // "Insert T&able " is the Table menu's own first item (the insert table dialog).
    wire(menu("mnuTable"), QStringLiteral("Insert HTMLTa&ble "), QStringLiteral("TableSub(1)"), [this] {
        closeVisiblePageMap();
        HTMLTable_Click();
    });
    wire(menu("mnuTable"), QStringLiteral("Edit Table"), QStringLiteral("TableSub(14)"), [this] { EditTable_Click(); });
    wire(menu("mnuTable"), QStringLiteral("P&roperties"), QStringLiteral("TableSub(15)"), [this] {
        closeVisiblePageMap();
        showInspector();
    });
    wire(menu("mnuFormat"), QStringLiteral("Setup Wizard"), QStringLiteral("mnuSetupWizard"), [this] { HTMLTags_Click(); });

    if (auto* map = Toolbar2->findChild<QToolButton*>(QStringLiteral("Command6"))) {
        map->setEnabled(true);
        map->setToolTip(QStringLiteral("Page objects map"));
        connect(map, &QToolButton::clicked, this, &MainForm::Command6_Click);
    }
    CommandProperties->setEnabled(true);
    connect(CommandProperties, &QToolButton::clicked, this, &MainForm::CommandProperties_Click);
}

void MainForm::destroyDialogs()
{
    // The source editor window has no owner: it goes with the main window.
    delete codeEditor_;
    codeEditor_ = nullptr;
    // The dialogs over the hosts go before the hosts.
    for (QDialog* dialog : findChildren<QDialog*>())
        delete dialog;
    map_ = nullptr;
    delete sourceHost_;
    delete pageHost_;
    sourceHost_ = nullptr;
    pageHost_ = nullptr;
}

void MainForm::clearFixMark()
{
    if (codeEditor_)
        codeEditor_->mnuViewFix->setChecked(false);
}

frmCodeEditor* MainForm::codeEditor()
{
    if (!codeEditor_) {
        frmCodeEditor::Services services;
        // Its Save As and Open ask through the same dialogs as the main window's.
        services.fileDialogs = options_.dialogs.get();
        // Its Run shows the saved page the way the main window shows a file.
        services.openDocument = [this](const QString& path) { return openOnDesktop(path); };
        // Its Send to Pad starts the notepad the main window's Send Source starts.
        services.installFolder = options_.launcher.installFolder();
        codeEditor_ = new frmCodeEditor(*sourceHost_, std::move(services));
        // Closing the window unloads it; the next use builds it again.
        connect(codeEditor_, &QObject::destroyed, this, [this] { codeEditor_ = nullptr; });
    }
    return codeEditor_;
}

QString MainForm::codePaneText() const
{
    return RichTxtBox2->Text();
}

void MainForm::setCodePaneText(const QString& text)
{
    RichTxtBox2->SetText(text);
    RichTxtBox2->ResetEditState();
    paneHoldsElement_ = false;
    form_resize2();
}

void MainForm::closePageMap()
{
    if (map_) {
        map_->close();
        delete map_;
        map_ = nullptr;
    }
}

void MainForm::closeVisiblePageMap()
{
    if (map_ && map_->isVisible())
        closePageMap();
}

void MainForm::closeDialogs()
{
    // The main window's close has asked about the source window's text already.
    if (codeEditor_)
        codeEditor_->closeDroppingText();
    for (QDialog* dialog : findChildren<QDialog*>())
        dialog->close();
    closeInsertWindows();
    closePageMap();
    closePictureEditor();
}

void MainForm::insertAtSelection(const QString& html)
{
    InsertHTMLAtSelection(html);
}

// The source editor window loaded and empty, then hidden again: the wizards
// put their text at its caret and show it.
bool MainForm::prepareEmptySourceEditor()
{
    if (!sourceWindowMayBeFilledAnew())
        return false;
    frmCodeEditor* editor = codeEditor();
    editor->show();
    editor->fillAnew(QString());
    editor->hide();
    return true;
}

// ---------------------------------------------------------------- source views

// The source window is about to be filled anew or closed: code typed in it and not
// yet saved or handed to the page goes only when the user says so. False keeps it, shown.
bool MainForm::sourceWindowMayBeFilledAnew(bool closing)
{
    return !codeEditor_ || codeEditor_->mayDropText(closing);
}

void MainForm::sourceWindowLosesItsPage(const QString& nextPath)
{
    if (!codeEditor_ || (!codeEditor_->isVisible() && codeEditor_->CE1->Text().isEmpty()))
        return;
    const QString now = currentPath();
    if (!nextPath.isEmpty() && !now.isEmpty() && QFileInfo(nextPath).absoluteFilePath() == QFileInfo(now).absoluteFilePath())
        return;
    codeEditor_->setHoldsOtherPage(true);
}

bool MainForm::opensInSourceWindow(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= PageFile::kMaxPageBytes || info.size() >= platform::CodeMax::kMaxFileBytes)
        return false;
    // A file that is not text keeps the design view's refusal.
    QFile file;
    if (!platform::TextFile::openRegularFile(path, file) || file.read(PageFile::kBinaryWindow).contains('\0'))
        return false;
    file.close();
    if (!sourceWindowMayBeFilledAnew())
        return true;
    frmCodeEditor* editor = codeEditor();
    if (editor->isMinimized())
        editor->showNormal();
    Tag = QStringLiteral("Edit");
    editor->fillAnew(QString());
    editor->show();
    editor->raise();
    if (!editor->openFile(path))
        return true;
    // Not the page of the main window: Save Code asks for a file of its own.
    editor->setHoldsOtherPage(true);
    editor->setWindowTitle(kAppName + QStringLiteral(": ") + Declares::FileNameOf(path));
    platform::showMessage(editor, kAppName,
                          QStringLiteral("%1 is larger than the design view can edit (16 MiB): it is opened in the "
                                         "source window, where it can be edited and saved.")
                              .arg(QDir::toNativeSeparators(path)),
                          platform::MsgButtons::Ok, platform::MsgIcon::Information);
    return true;
}

void MainForm::HTMLSource_Click()
{
    if (!AskIf_NOTSave())
        return;
    if (!sourceWindowMayBeFilledAnew())
        return;
    // The source of a page the design view refuses is its file's text as read: the
    // view holds the browser's reading of it (server script in comments, a picture
    // in a page of its own), which Save Code would write over the file.
    const QString fileText = sourceOnlyPage_ ? platform::PageText::decode(richTxtBox.bytes, nullptr) : QString();
    // A file that is not text has no source to edit: the editor would end its text
    // at the first NUL.
    if (fileText.contains(QChar(0))) {
        showError(kAppName + QStringLiteral(": View HTML Source"),
                  QStringLiteral("This file is not a text page: it has no HTML source to edit."));
        return;
    }
    frmCodeEditor* editor = codeEditor();
    if (editor->isMinimized())
        editor->showNormal();
    Tag = QStringLiteral("Edit");
    editor->fillAnew(QString());
    editor->lang_Click(options_.settings.intValue(codeview::htmlEditorProfile().settingsApplication, kSettingsSection,
                                                  QStringLiteral("Language"), 1));
    const QString path = currentPath();
    editor->setPathPanel(path);
    editor->takePageOf(path);
    const EditControl::Result<QString> page = control_->DocumentHTML();
    // A page the control cannot give is shown from the text of its file.
    const QString text = sourceOnlyPage_ ? fileText : page.ok() ? page.value : richTxtBox.Text;
    editor->HTMLString = text;
    if (page.ok())
        editor->setPageCopy(page.value);
    editor->CE1->SetText(text);
    editor->CE1->ResetEditState();
    QCoreApplication::processEvents();
    editor->show();
    editor->setWindowTitle(kAppName + QStringLiteral(": ") + Declares::FileNameOf(path));
}

void MainForm::HTMLInsert_Click()
{
    if (!AskIf_NOTSave())
        return;
    if (!sourceWindowMayBeFilledAnew())
        return;
    frmCodeEditor* editor = codeEditor();
    if (editor->isMinimized())
        editor->showNormal();
    Tag = QStringLiteral("Insert");
    editor->fillAnew(QString());
    editor->show();
}

void MainForm::InsertHTML_Click()
{
    if (!AskIf_NOTSave())
        return;
    Tag = QStringLiteral("Insert");
    codeEditor()->show();
}

void MainForm::HTMLInsertCLIP_Click()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // A clipboard that holds no text, or too much of it, never reaches the page.
    if (const QString refusal = InsertSnippets::refusalOf(text); !refusal.isEmpty()) {
        refuseInsert(refusal);
        return;
    }
    insertAtSelection(text);
}

// ---------------------------------------------------------------- wizards

void MainForm::HTMLTable_Click()
{
    Tag = QStringLiteral("Insert");
    if (!prepareEmptySourceEditor())
        return;
    auto* wizard = new htmleditor::frmTables(*sourceHost_, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->show();
}

void MainForm::HTMLMarque_Click()
{
    Tag = QStringLiteral("Insert");
    if (!prepareEmptySourceEditor())
        return;
    auto* wizard = new htmleditor::frmwizMarquee(*sourceHost_, textBackColour(),
                                                 htmleditor::wizards::Build::Lumbrae, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->show();
}

void MainForm::mnuDrop_Click()
{
    if (!AskIf_NOTSave())
        return;
    Tag = QStringLiteral("Insert");
    if (!prepareEmptySourceEditor())
        return;
    auto* wizard = new htmleditor::frmMenu(*sourceHost_, currentPath(), this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->show();
}

void MainForm::mnInsForm_Click()
{
    Tag = QStringLiteral("Insert");
    // The form goes in at the caret of whatever the source editor holds.
    codeEditor();
    auto* wizard = new htmleditor::frmAction(*sourceHost_, htmleditor::wizards::Build::Lumbrae, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->show();
}

void MainForm::HTMLTags_Click()
{
    if (!AskIf_NOTSave())
        return;
    auto* wizard = new htmleditor::frmWizMeta(*pageHost_, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->show();
}

void MainForm::mnuHyperEmbed_Click(int index)
{
    if (!AskIf_NOTSave())
        return;
    auto* dialog = new htmleditor::FrmEmbed(*pageHost_, index == 1, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// ---------------------------------------------------------------- one-line inserts

void MainForm::InsertEmail_Click()
{
    insertAtSelection(QStringLiteral("<BR>"));
}

void MainForm::InsertLine_Click()
{
    const QString size = InsertSnippets::sizeOrOne(FontSizeCombo->currentText());
    insertAtSelection(QStringLiteral("<HR color=") + cmdColor1->property("Tag").toString() +
                      QStringLiteral(" style=\"WIDTH: 688px; HEIGHT: 2px\" SIZE=") + size + QStringLiteral(">"));
}

void MainForm::InsertButton_Click()
{
    insertAtSelection(QStringLiteral("<INPUT class=button style=\"LEFT: 317px; TOP: 158px; HEIGHT: 22px; "
                                     "BACKGROUND-COLOR: ") +
                      cmdColor2->property("Tag").toString() + QStringLiteral("\" type=submit value=search>"));
}

// ---------------------------------------------------------------- map and inspector

void MainForm::Command6_Click()
{
    closeVisiblePageMap();
    if (!AskIf_NOTSave())
        return;
    closePageMap();
    map_ = new htmleditor::frmMap(*pageHost_, this);
    connect(map_, &QObject::destroyed, this, [this, map = map_] {
        if (map_ == map)
            map_ = nullptr;
    });
    map_->show();
}

void MainForm::CommanSet_Click()
{
    if (map_)
        map_->CommanSet_Click();
}

void MainForm::EditObject()
{
    nmuEditObj2_Click();
}

void MainForm::CommandProperties_Click()
{
    closeVisiblePageMap();
    if (CommandProperties->property("picture").toString() == QLatin1String("A")) {
        // A link gets the control's own link dialog.
        (void)control_->ExecCommand(5016, EditControl::kPrompt);
        return;
    }
    showInspector();
}

void MainForm::showInspector()
{
    Tag = QStringLiteral("Insert2");
    EditObject();
    QCoreApplication::processEvents();
    auto* dialog = findChild<htmleditor::frmProperties*>();
    if (!dialog) {
        dialog = new htmleditor::frmProperties(*pageHost_, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->show();
    dialog->Form_Activate();
}

// ---------------------------------------------------------------- table menu

void MainForm::EditTable_Click()
{
    closeVisiblePageMap();
    if (!sourceWindowMayBeFilledAnew())
        return;
    Tag = QStringLiteral("Insert2");
    // The selected object's source goes into the code pane first, so the source
    // editor window gets the table and "Update Code" writes the table back, not
    // whatever the pane held before.
    Command3_Click();
    frmCodeEditor* editor = codeEditor();
    editor->show();
    editor->fillAnew(codePaneText());
    editor->showNormal();
    editor->CE1->SetFocus();
}
