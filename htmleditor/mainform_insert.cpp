// The main window's HTML, Insert and Setup menus: ready-made HTML at the page
// selection, files picked into the page folder, links to files and shortcuts,
// the date and symbol windows, and the text and page colours.
#include "htmleditor/mainform.h"
#include "htmleditor/menuitems.h"

#include "insertdialogs/form3.h"
#include "insertdialogs/frmsymbols.h"
#include "insertdialogs/inserttarget.h"
#include "editorutils/declares.h"
#include "htmleditor/insertsnippets.h"

#include "platform/core/foldercopy.h"
#include "platform/widgets/foldercopyquestion.h"
#include "platform/core/folders.h"
#include "platform/core/registrystore.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/windowplacement.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// A text refused before it reached the page is reported as the insert's own
// failure, under this number (invalid data).
constexpr std::int32_t kRefusedText = std::int32_t(0x8007000D);

// The ids are passed to the control's ExecCommand, and kHyperlink also to QueryStatus.
constexpr int kHyperlink = 5016;
constexpr int kImage = 5017;
// The colour buttons in mainform_format.cpp send 5042 and 5046 as plain numbers, so a change to
// kBackColor or kForeColor has to be made there too, or a button and its menu item would run
// different commands.
constexpr int kBackColor = 5042;
constexpr int kForeColor = 5046;
constexpr int kUnlink = 5050;

const QString kShortcutFilter = QStringLiteral("URL Files|*.URL|Text Files|*.URL|URL Files|*.URL");

} // namespace

// The page as the date and symbol windows see it: their text goes in at the
// page selection, a symbol in another font than the font box's wrapped in FONT.
class MainForm::PageInsertTarget : public QObject, public InsertTarget {
public:
    // The target is a QObject child of the form, so Qt deletes it with the window and nothing else
    // has to own it. It keeps a plain reference and is of no use without that form.
    explicit PageInsertTarget(MainForm& form) : QObject(&form), form_(form) {}

    // Read from the font box at each call, not remembered, so a window that asks again sees the
    // font chosen meanwhile.
    QString startFont() const override { return form_.FontCombo->currentText(); }
    bool insertText(const QString& text, const QString& font, QString* /*error*/) override
    {
        // The comparison uses the font box as it stands at the moment of the insert. With Arial in
        // the box, text sent with font Arial or with no font goes in bare, while the same text
        // sent with Symbol gets a FONT element whose face is Symbol.
        if (font.isEmpty() || font == form_.FontCombo->currentText())
            form_.insertAtSelection(text);
        else
            form_.insertAtSelection(QStringLiteral("<FONT face=\"") + font + QStringLiteral("\">") + text +
                                    QStringLiteral("</FONT>"));
        // Success is reported unconditionally and the error argument is left untouched, because
        // insertAtSelection's outcome is not looked at here.
        return true;
    }
    // The two arguments change places: showError takes the title first, and the window's context
    // serves as that title.
    void reportError(const QString& message, const QString& context) override { form_.showError(context, message); }

private:
    MainForm& form_;
};

// ---------------------------------------------------------------- wiring

void MainForm::wireInsert()
{
    // Created before any item is connected, because mnuInsDate_Click and mnuInsSymbol_Click
    // dereference insertTarget_ without testing it.
    insertTarget_ = new PageInsertTarget(*this);
    QMenuBar* bar = menuBar();
    auto menu = [bar](const char* name) { return bar->findChild<QMenu*>(QString::fromLatin1(name)); };
    // Finds an item by its caption, gives it the object name by which the rest of the window can
    // look it up, enables it and connects it. The caption has to match the menu's text as
    // menuItemCaptioned compares it, so a reworded menu entry needs the same change here. Without
    // a match nothing is connected and null comes back.
    auto wire = [this](QMenu* in, const QString& caption, const QString& name, auto handler,
                       const QKeySequence& shortcut = {}) -> QAction* {
        QAction* item = htmleditor::menuItemCaptioned(in, caption);
        if (!item)
            return nullptr;
        item->setObjectName(name);
        item->setEnabled(true);
        // An item wired without a key keeps whatever shortcut it already had, since an empty
        // sequence is not written over it.
        if (!shortcut.isEmpty())
            item->setShortcut(shortcut);
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    QMenu* insert = menu("insert");

    // Insert menu: applets, examples, layers, media, scripts.
    wire(insert, QStringLiteral("Java &Applet class"), QStringLiteral("mnuInsApplet"), [this] { mnuInsApplet_Click(); });
    // The order is tied to kFiles in mnuInsAX1_Click: the caption at position i - 1 is wired with
    // index i, which picks the file at the same position. Spreed Example is wired as 2 and so
    // inserts Excel.jsc. Reordering one list alone would insert the wrong example.
    const char* examples[] = {"Mounth Example", "Spreed Example", "Graph Example",
                              "Report Example", "Media Example",  "Movie Example"};
    for (int i = 1; i <= 6; ++i)
        wire(insert, QString::fromLatin1(examples[i - 1]), QStringLiteral("mnuInsAX1(%1)").arg(i),
             [this, i] { mnuInsAX1_Click(i); });
    wire(insert, QStringLiteral("&Top Menu"), QStringLiteral("mnuDropDown"), [this] { mnuDropDown_Click(); });
    wire(insert, QStringLiteral("Script &Calculator"), QStringLiteral("mnuJavaCalculator"), [this] { mnuJavaCalculator_Click(); });
    wire(insert, QStringLiteral("&Bookmark me"), QStringLiteral("mnuJavaBookmark"), [this] { mnuJavaBookmark_Click(); });
    wire(insert, QStringLiteral("E&mail Button"), QStringLiteral("mnuJavaEmail"), [this] { mnuJavaEmail_Click(); });
    wire(insert, QStringLiteral("Search En&gine"), QStringLiteral("mnuJavaSearch"), [this] { mnuJavaSearch_Click(); });
    // The position in this list is the index handed to mnuInsframes_Click: 0 to 7 choose a border
    // style, and 8, Layer, takes a branch of its own there. A new style cannot simply be added at
    // the end.
    const char* borders[] = {"Single", "dotted", "dashed", "solid", "outset", "groove", "double", "ridge", "Layer"};
    for (int i = 0; i <= 8; ++i)
        wire(insert, QString::fromLatin1(borders[i]), QStringLiteral("mnuInsframes(%1)").arg(i),
             [this, i] { mnuInsframes_Click(i); });
    wire(insert, QStringLiteral("&Back Sound"), QStringLiteral("mnuInsSounds(1)"), [this] { mnuInsSounds_Click(1); });
    wire(insert, QStringLiteral("&Embed Sound"), QStringLiteral("mnuInsSounds(2)"), [this] { mnuInsSounds_Click(2); });
    wire(insert, QStringLiteral("&Back Video"), QStringLiteral("mnuInsVideos(1)"), [this] { mnuInsVideos_Click(1); });
    wire(insert, QStringLiteral("&Embed Video"), QStringLiteral("mnuInsVideos(2)"), [this] { mnuInsVideos_Click(2); });

    // Form controls, web models, hyperlinks, the outside picture, date and symbols.
    wire(insert, QStringLiteral("&Text Box"), QStringLiteral("mnuInsButton"), [this] { mnuInsButton_Click(); });
    wire(insert, QStringLiteral("&Check Box"), QStringLiteral("mnuInsCheck"), [this] { mnuInsCheck_Click(); });
    wire(insert, QStringLiteral("&Option Button"), QStringLiteral("mnuInsOption"), [this] { mnuInsOption_Click(); });
    wire(insert, QStringLiteral("Text &Area"), QStringLiteral("mnuInsText"), [this] { mnuInsText_Click(); });
    wire(insert, QStringLiteral("Box"), QStringLiteral("mnuInsList1"), [this] { mnuInsList1_Click(); });
    wire(insert, QStringLiteral("Combo"), QStringLiteral("mnuInsList2"), [this] { mnuInsList2_Click(); });
    wire(insert, QStringLiteral("File Con&trol"), QStringLiteral("mnuInsFile"), [this] { mnuInsFile_Click(); });
    wire(insert, QStringLiteral("&Feadback Form"), QStringLiteral("mnuInsertFeadback"), [this] { mnuInsertFeadback_Click(); });
    wire(insert, QStringLiteral("Insert Web &Models"), QStringLiteral("mnuInsertDatadase"),
         [this] { mnuInsertDatadase_Click(); }, QKeySequence(Qt::Key_F6));
    wire(insert, QStringLiteral("&External Hyperlink"), QStringLiteral("mnuInserAnvor(1)"), [this] { mnuInserAnvor_Click(1); });
    wire(insert, QStringLiteral("&File H&yperlink"), QStringLiteral("mnuInserLink"), [this] { mnuInserLink_Click(); });
    wire(insert, QStringLiteral("My &Links"), QStringLiteral("mnuInsertMy"), [this] { mnuInsertMy_Click(); });
    wire(insert, QStringLiteral("&My Favorite"), QStringLiteral("mnuInsertFavorites"), [this] { mnuInsertFavorites_Click(); });
    wire(insert, QStringLiteral("&Clear HyperLink"), QStringLiteral("mnuInsClear"), [this] { mnuInsClear_Click(); });
    wire(insert, QStringLiteral("&External Picture"), QStringLiteral("mnuInsertPicture"), [this] { mnuInsertPicture_Click(); });
    wire(insert, QStringLiteral("Time and &Date"), QStringLiteral("mnuInsDate"), [this] { mnuInsDate_Click(); });
    wire(insert, QStringLiteral("S&ymbols"), QStringLiteral("mnuInsSymbol"), [this] { mnuInsSymbol_Click(); });
    // "Insert &Source code     " (wired with the source editor's openers) takes its key here.
    if (QAction* source = htmleditor::menuItemCaptioned(insert, QStringLiteral("Insert &Source code     ")))
        source->setShortcut(QKeySequence(Qt::Key_F7));

    // Setup menu.
    QMenu* setup = menu("mnuFormat");
    wire(setup, QStringLiteral("Text &Force Color"), QStringLiteral("mnuFormatColor"), [this] { mnuFormatColor_Click(); });
    wire(setup, QStringLiteral("Text &Back Color"), QStringLiteral("mnuFormatBack"), [this] { mnuFormatBack_Click(); });
    wire(setup, QStringLiteral("Page Back&ground Color"), QStringLiteral("mnuFormatBackground"),
         [this] { mnuFormatBackground_Click(); });
    wire(setup, QStringLiteral("Page &Forground Color"), QStringLiteral("mnuFormatForground"),
         [this] { mnuFormatForground_Click(); });
    wire(setup, QStringLiteral("Page &Links Color"), QStringLiteral("mnuFormatLinks"), [this] { mnuFormatLinks_Click(); });
    wire(setup, QStringLiteral("&Visited Links Color"), QStringLiteral("mnuFormatVLinks"), [this] { mnuFormatVLinks_Click(); });
    wire(setup, QStringLiteral("&Active Links Color"), QStringLiteral("mnuFormatALinks"), [this] { mnuFormatALinks_Click(); });
    // Qt flips a checkable item before it emits triggered, and mnuFormatPictureFix_Click flips it
    // as well, so the lambda first undoes Qt's flip. From unticked: Qt ticks it, the lambda
    // unticks it, the handler ticks it, and one click makes one change. The lambda reads the
    // member rather than a captured pointer because wire has not yet returned the item when the
    // lambda is built.
    mnuFormatPictureFix = wire(setup, QStringLiteral("Background Picture Fi&xed"), QStringLiteral("mnuFormatPictureFix"), [this] {
        // The item keeps its own tick: the handler inverts it.
        mnuFormatPictureFix->setChecked(!mnuFormatPictureFix->isChecked());
        mnuFormatPictureFix_Click();
    });
    // The pointer is null when the caption was not found, and the handler tests for that too.
    if (mnuFormatPictureFix)
        mnuFormatPictureFix->setCheckable(true);
    // "Page Background &Picture" runs the picture editor's opener; it is offered once that exists.
    if (QAction* picture = htmleditor::menuItemCaptioned(setup, QStringLiteral("Page Background &Picture"))) {
        // Named and connected by hand rather than through wire, because wire would enable the item
        // at once, while this one may be enabled only when its opener is.
        picture->setObjectName(QStringLiteral("mnuFormatPicture"));
        connect(picture, &QAction::triggered, this, &MainForm::mnuFormatPicture_Click);
        // The state is worked out each time the menu opens, so it follows an opener that is added,
        // enabled or disabled after this wiring has run.
        connect(setup, &QMenu::aboutToShow, this, [this, picture] {
            const QAction* opener = findChild<QAction*>(QStringLiteral("mnuInsertPictureG"));
            picture->setEnabled(opener && opener->isEnabled());
        });
    }

    // The buttons that forward to these commands.
    const auto button = [this](const char* name, auto handler) {
        // A button that is not in the window is passed over, so the list below may name buttons
        // that a given layout lacks.
        if (auto* b = findChild<QToolButton*>(QString::fromLatin1(name))) {
            b->setEnabled(true);
            connect(b, &QToolButton::clicked, this, handler);
        }
    };
    // Command4 and Command5 open the colour dialog, exactly as the menu items do. They are
    // separate from cmdColor1 and cmdColor2, which apply the colour they already hold.
    button("Command4", [this] { mnuFormatColor_Click(); });
    button("Command5", [this] { mnuFormatBack_Click(); });
    button("cmdCode", [this] { HTMLSource_Click(); });
    button("cmdData", [this] { mnuInsertDatadase_Click(); });
    // Looking up a name that is not in the table gives a null pointer, so a toolbar without this
    // button is simply skipped.
    if (QAction* colour = toolButtons_.value(QStringLiteral("Color")))
        colour->setEnabled(true);
}

void MainForm::refuseInsert(const QString& description)
{
    // The number is shown as a signed value, because kRefusedText is a 32-bit signed integer:
    // 0x8007000D reads as -2147024883 in the message.
    platform::showMessage(this, QStringLiteral("DeActivate UI Objrct error ") + QString::number(kRefusedText),
                          QStringLiteral("DeActivate UI Objrct: ") + description, platform::MsgButtons::Ok,
                          platform::MsgIcon::Critical);
}

// Either window may never have been opened, as both are built on first use, so each pointer is
// tested before the close.
void MainForm::closeInsertWindows()
{
    if (symbols_)
        symbols_->close();
    if (dateTime_)
        dateTime_->close();
}

// ---------------------------------------------------------------- picked files

void MainForm::insertPickedFile(Picked kind)
{
    // The five kinds fall into three groups, applet, sound and, by default, video. The group
    // decides the title and the file filter; the exact kind matters only again in the switch that
    // picks the snippet.
    const bool applet = kind == Picked::Applet;
    const bool sound = kind == Picked::BackSound || kind == Picked::EmbedSound;
    const QString title = kAppName + (applet  ? QStringLiteral(": mnuInsApplet_Click")
                                      : sound ? QStringLiteral(": mnuInsSounds_Click")
                                              : QStringLiteral(": mnuInsVideos_Click"));
    // This has to come before currentPath is read: the folder of the page decides where the picked
    // file is copied, and a false answer ends the command before any dialog is shown.
    if (!AskIf_NOTSave())
        return;
    const QString pageFolder = Declares::FolderOf(currentPath());
    if (applet) {
        CommonDialog1_.initialFolder = QDir(suiteRootPath()).filePath(QStringLiteral("Database")) + u'/';
        CommonDialog1_.filter = QStringLiteral("Java Aplet |*.class;*.cls");
    } else {
        // CommonDialog1_ is shared by several commands, so a name left by an earlier one is
        // cleared and the filter and its index are set afresh before the dialog opens.
        CommonDialog1_.fileName.clear();
        CommonDialog1_.filter = sound ? QStringLiteral("Sounds |*.mid; *.wav; *.mp3; *.wma; *.asf; *.aif; *.snd")
                                      : QStringLiteral("Video Files|*.avi; *.asf; *.asx; *.mpg; *.mpeg; *.wax; *.wvx; *.swf");
    }
    CommonDialog1_.filterIndex = 1;
    const std::optional<platform::FileChoice> choice = options_.dialogs->openFile(this, CommonDialog1_);
    if (!choice || choice->path.isEmpty())
        return;
    CommonDialog1_.fileName = choice->path;
    const QString picked = choice->path;

    QString failure;
    // The page refers to the file by its bare name: a file from elsewhere is copied
    // beside the page. The copy never goes onto the file itself; another file of that
    // name there is replaced only when the user says so, and kept, nothing is inserted.
    if (Declares::FolderOf(picked) != pageFolder) {
        // The question and any error carry the title of the command that was used, so the user can
        // tell which insert is meant.
        const platform::FolderCopyResult copied = platform::copyIntoFolderAsking(this, title, picked, pageFolder);
        // Another file of that name is there and was not replaced, so the snippet would refer to
        // the wrong file. The command ends without a message, since the user has just made that
        // choice.
        if (copied.anotherFileThere && !copied.copied)
            return;
        // Any other copy failure does not stop the insert. The text is kept until the snippet is
        // in the page and is shown last, after the switch.
        if (!copied.ok())
            failure = copied.error;
    }
    const QString name = Declares::FileNameOf(picked);
    switch (kind) {
    case Picked::Applet: insertAtSelection(InsertSnippets::applet(name)); break;
    case Picked::BackSound: insertAtSelection(InsertSnippets::backSound(name)); break;
    case Picked::EmbedSound: insertAtSelection(InsertSnippets::embedSound(name)); break;
    case Picked::BackVideo: insertAtSelection(InsertSnippets::backVideo(name)); break;
    case Picked::EmbedVideo: insertAtSelection(InsertSnippets::embedVideo(name)); break;
    }
    if (!failure.isEmpty())
        showError(title, failure);
}

void MainForm::mnuInsApplet_Click()
{
    insertPickedFile(Picked::Applet);
}

void MainForm::mnuInsSounds_Click(int index)
{
    // Index 1 stands for the background form and 2 for the embedded one, matching the indexes
    // given in wireInsert; other values do nothing.
    if (index == 1 || index == 2)
        insertPickedFile(index == 1 ? Picked::BackSound : Picked::EmbedSound);
}

void MainForm::mnuInsVideos_Click(int index)
{
    if (index == 1 || index == 2)
        insertPickedFile(index == 1 ? Picked::BackVideo : Picked::EmbedVideo);
}

// ---------------------------------------------------------------- examples and web models

void MainForm::insertExample(const QString& file, bool needsTwoCharacters)
{
    // Read into a buffer of its own: the page's text buffer keeps the page file's text.
    const QString path = QDir(suiteRootPath()).filePath(QStringLiteral("Database/Java/") + file);
    QString text;
    QString error;
    // The outcome depends on why the read failed. With no file at the path the command ends
    // silently; with a file that is there but could not be read as text, refuseInsert shows the
    // reader's reason.
    if (!InsertSnippets::readModelFile(path, text, &error)) {
        // A missing example inserts nothing; a file that is not text is refused.
        if (QFileInfo::exists(path))
            refuseInsert(error);
        return;
    }
    // Only the six numbered examples ask for this test: a file of none or one character inserts
    // nothing and says nothing. The menu and calculator examples go in whatever their length.
    if (needsTwoCharacters && text.size() < 2)
        return;
    insertAtSelection(text);
}

void MainForm::mnuInsAX1_Click(int index)
{
    // Kept in step with the captions in wireInsert. The index counts from 1, so 1 gives
    // MSCalendar.jsc and 6 gives MSMovie.jsc.
    static const char* const kFiles[] = {"MSCalendar.jsc", "Excel.jsc",   "MSGraph.jsc",
                                         "MSView.jsc",     "MSMedia.jsc", "MSMovie.jsc"};
    if (index >= 1 && index <= 6)
        insertExample(QString::fromLatin1(kFiles[index - 1]), true);
}

void MainForm::mnuDropDown_Click()
{
    insertExample(QStringLiteral("menu.jsc"), false);
}

void MainForm::mnuJavaCalculator_Click()
{
    insertExample(QStringLiteral("Calculator.jsc"), false);
}

// Reached from the menu, from F6 and from the cmdData button. The user picks the model here, so
// any failure to read it is reported, unlike insertExample, where a missing file passes in
// silence.
void MainForm::mnuInsertDatadase_Click()
{
    const QString title = QStringLiteral("InsertDatadase_Click");
    CommonDialog1_.initialFolder = QDir(suiteRootPath()).filePath(QStringLiteral("Database")) + u'/';
    // Cleared so that a file picked by another command is not proposed here; the initial folder
    // set above it is the suite's Database folder.
    CommonDialog1_.fileName.clear();
    CommonDialog1_.filter = QStringLiteral("Internet Files(*.html,*.htm,*.js)|*.htm*;*.jsc;*.vbc;*.js|(*.jsc)|*.jsc");
    CommonDialog1_.filterIndex = 1;
    const std::optional<platform::FileChoice> choice = options_.dialogs->openFile(this, CommonDialog1_);
    if (!choice || choice->path.isEmpty())
        return;
    CommonDialog1_.fileName = choice->path;
    QString text;
    QString error;
    if (!InsertSnippets::readModelFile(choice->path, text, &error)) {
        showError(title, error);
        return;
    }
    insertAtSelection(text);
}

// ---------------------------------------------------------------- fixed snippets

void MainForm::mnuJavaBookmark_Click()
{
    insertAtSelection(InsertSnippets::bookmark());
}

void MainForm::mnuJavaEmail_Click()
{
    insertAtSelection(InsertSnippets::emailButton());
}

void MainForm::mnuJavaSearch_Click()
{
    insertAtSelection(InsertSnippets::searchForm());
}

void MainForm::mnuInsframes_Click(int index)
{
    // The bounds are checked first because every index other than 8 is passed straight on to the
    // border snippet.
    if (index < 0 || index > 8)
        return;
    if (index == 8) {
        insertAtSelection(InsertSnippets::layer());
        return;
    }
    // The look comes from the second band: the size from the font size box, passed through
    // sizeOrOne, and the two colours from the Tag texts of the colour buttons. After a right click
    // on cmdColor2 its Tag is the word buttonface rather than a colour number, so the snippet has
    // to cope with both.
    insertAtSelection(InsertSnippets::border(index, InsertSnippets::sizeOrOne(FontSizeCombo->currentText()),
                                             cmdColor1->property("Tag").toString(),
                                             cmdColor2->property("Tag").toString()));
}

void MainForm::mnuInsButton_Click()
{
    // Takes the same two Tag texts as the borders, so the text box follows the colours last set on
    // the buttons; the other form controls take no settings.
    insertAtSelection(InsertSnippets::textBox(cmdColor1->property("Tag").toString(), cmdColor2->property("Tag").toString()));
}

void MainForm::mnuInsCheck_Click()
{
    insertAtSelection(InsertSnippets::checkBox());
}

void MainForm::mnuInsOption_Click()
{
    insertAtSelection(InsertSnippets::optionButton());
}

void MainForm::mnuInsText_Click()
{
    insertAtSelection(InsertSnippets::textArea());
}

void MainForm::mnuInsList1_Click()
{
    insertAtSelection(InsertSnippets::listBox());
}

void MainForm::mnuInsList2_Click()
{
    insertAtSelection(InsertSnippets::comboBox());
}

void MainForm::mnuInsFile_Click()
{
    insertAtSelection(InsertSnippets::fileControl());
}

void MainForm::mnuInsertFeadback_Click()
{
    insertAtSelection(InsertSnippets::feedbackForm());
}

// ---------------------------------------------------------------- hyperlinks and pictures

void MainForm::mnuInserAnvor_Click(int /*index*/)
{
    // The control shows its own prompt for the address, so the selection is checked beforehand,
    // while the user can still be told what is lacking.
    if (selectionTakesLink())
        (void)control_->ExecCommand(kHyperlink, EditControl::kPrompt);
}

// A link is made of selected text or a selected picture: without one the command asked
// for an address and then made nothing, without a word.
bool MainForm::selectionTakesLink()
{
    // Only a successful answer below kEnabled counts as a selection that cannot take a link. It
    // leads to the message and a false result, and the caller then leaves the command alone.
    const EditControl::Result<int> status = control_->QueryStatus(kHyperlink);
    if (!status.ok() || status.value >= EditControl::kEnabled)
        return true; // a failing control says why itself when the command runs
    platform::showMessage(this, kAppName + QStringLiteral(": Hyperlink"),
                          QStringLiteral("Select the text or the picture the link is to go on first."),
                          platform::MsgButtons::Ok, platform::MsgIcon::Information);
    return false;
}

void MainForm::mnuInserLink_Click()
{
    if (!AskIf_NOTSave())
        return;
    // Taken after the save question has passed. The same folder opens the dialog and goes to
    // InsertFileHyperlink with the chosen path.
    const QString pageFolder = Declares::FolderOf(currentPath());
    CommonDialog1_.initialFolder = pageFolder;
    CommonDialog1_.fileName.clear();
    CommonDialog1_.filter = QStringLiteral("Internet Files(*.*}");
    CommonDialog1_.filterIndex = 1;
    const std::optional<platform::FileChoice> choice = options_.dialogs->openFile(this, CommonDialog1_);
    if (!choice || choice->path.isEmpty())
        return;
    CommonDialog1_.fileName = choice->path;
    InsertFileHyperlink(choice->path, pageFolder);
}

// Shared by My Links and My Favorite, which differ in folder, title and dialog request. The
// request is taken by reference, so the name, folder and filter set here stay in the caller's
// member after the call.
void MainForm::insertShortcutLink(platform::FileDialogRequest& dialog, const QString& folder, const QString& title)
{
    dialog.fileName = folder + QStringLiteral("/*.URL");
    dialog.initialFolder = dialog.fileName;
    dialog.filter = kShortcutFilter;
    dialog.filterIndex = 1;
    const std::optional<platform::FileChoice> choice = options_.dialogs->openFile(this, dialog);
    if (!choice || choice->path.isEmpty())
        return;
    dialog.fileName = choice->path;
    // What gets linked is the address read from the shortcut, not the shortcut file itself. For
    // that reason no page folder goes with it, unlike the link made by mnuInserLink_Click.
    const QString address = Declares::ReadUrlFromShortcut(choice->path, title, this);
    InsertFileHyperlink(address, QString());
}

void MainForm::mnuInsertMy_Click()
{
    insertShortcutLink(CommonDialog1_, QDir(suiteRootPath()).filePath(QStringLiteral("Links")),
                       kAppName + QStringLiteral(": mnuInsertMy_Click"));
}

void MainForm::mnuInsertFavorites_Click()
{
    // The favourites folder is looked up at each use in the current user's shell folders key, so a
    // folder moved while the program runs is found at its new place.
    const platform::RegistryStore registry(suiteRootPath());
    const QString favorites = Declares::RegReadString(registry, platform::RegRoot::CurrentUser,
                                                      QString::fromLatin1(platform::kShellFoldersKey),
                                                      QStringLiteral("Favorites"), QString());
    insertShortcutLink(CommonDialog2_, favorites, kAppName + QStringLiteral(": mnuInsertFavorites_Click"));
}

void MainForm::mnuInsClear_Click()
{
    (void)control_->ExecCommand(kUnlink, EditControl::kDefault);
}

void MainForm::mnuInsertPicture_Click()
{
    // The page is offered for saving before the picture prompt opens, and a refusal ends the
    // command with the page as it was.
    if (!AskIf_NOTSave())
        return;
    (void)control_->ExecCommand(kImage, EditControl::kPrompt);
}

// ---------------------------------------------------------------- date and symbols

void MainForm::mnuInsDate_Click()
{
    // The window is built at the first use and shown again while the pointer is set, so a second
    // call brings the same window forward instead of opening another.
    if (!dateTime_) {
        Form3::Style style;
        style.customErrorContext = QStringLiteral(" : date & time v1.04");
        // The window gets the page only through insertTarget_, and its time from options_.clock,
        // so the source of the time can be set from outside.
        auto* dialog = new Form3(*insertTarget_, style, this, options_.clock);
        dateTime_ = dialog;
    }
    dateTime_->setProperty("Tag", QStringLiteral("MainForm"));
    platform::showInFront(dateTime_);
}

void MainForm::mnuInsSymbol_Click()
{
    if (!symbols_) {
        auto* window = new frmSymbols(*insertTarget_, frmSymbols::Style{}, this);
        symbols_ = window;
    }
    // Set at every opening, not only when the window is built, so the Tag names this form even if
    // something changed it in between.
    symbols_->setProperty("Tag", QStringLiteral("MainForm"));
    platform::showInFront(symbols_);
}

// ---------------------------------------------------------------- colours

std::optional<std::int32_t> MainForm::pickColour(std::int32_t initial)
{
    // Every use starts from the shared dialog's defaults, then sets its own colour.
    aboutColour_ = platform::ColorDialogRequest{};
    // Set after the reset above, which would otherwise wipe both fields. Nothing carries over from
    // one colour command to the next but what is passed in as the initial colour.
    aboutColour_.fullOpen = true;
    aboutColour_.colour = initial;
    // An empty result means that no colour was chosen; the callers test for it before touching the
    // page or a button.
    return options_.dialogs->chooseColor(this, aboutColour_);
}

void MainForm::setColourButton(QToolButton* button, std::int32_t colour)
{
    const QString text = Declares::ColorToHtml(colour);
    button->setProperty("BackColor", colour);
    // The Tag is what the rest of the window reads: a left click on the button applies it to the
    // selection again, and the border and text box snippets take their colours from it.
    button->setProperty("Tag", text);
    // Replaces the right-click hint that wireFormat put there, so from now on the tip shows the
    // colour held.
    button->setToolTip(text);
    // Red sits in the lowest byte, then green, then blue, the reverse of the HTML order. The value
    // 255 therefore shows as #ff0000, and 16711680, which is 0xFF0000, as #0000ff.
    const QColor shown(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(shown.name()));
}

void MainForm::mnuFormatColor_Click()
{
    const std::optional<std::int32_t> colour = pickColour(0);
    if (!colour)
        return;
    (void)control_->ExecCommand(kForeColor, EditControl::kDontPrompt, Declares::ColorToHtml(*colour));
    // The button takes the colour whatever the command returned, so the choice is ready for a
    // later left click even when there was nothing to colour.
    setColourButton(cmdColor1, *colour);
}

void MainForm::mnuFormatBack_Click()
{
    // The dialog starts from white, all three bytes at 255, where the text colour command starts
    // from black.
    const std::optional<std::int32_t> colour = pickColour(16777215);
    if (!colour)
        return;
    (void)control_->ExecCommand(kBackColor, EditControl::kDontPrompt, Declares::ColorToHtml(*colour));
    setColourButton(cmdColor2, *colour);
}

// Sets one colour of the whole document under the property name given. Unlike the two text colour
// commands it leaves the colour buttons alone, so a page colour does not alter what they apply.
void MainForm::insertPageColour(const char* property, std::int32_t initial)
{
    const std::optional<std::int32_t> colour = pickColour(initial);
    if (!colour)
        return;
    (void)control_->SetDocumentColor(QString::fromLatin1(property), Declares::ColorToHtml(*colour));
}

void MainForm::mnuFormatBackground_Click()
{
    insertPageColour("bgColor", 16777215);
}

void MainForm::mnuFormatForground_Click()
{
    insertPageColour("fgColor", 0);
}

void MainForm::mnuFormatLinks_Click()
{
    // With red in the low byte 16711680 is pure blue, which is only where the dialog starts; the
    // page changes once a colour is chosen.
    insertPageColour("linkColor", 16711680);
}

void MainForm::mnuFormatVLinks_Click()
{
    // The value 255 is pure red in this byte order, and the active links below start from the same
    // colour.
    insertPageColour("vlinkColor", 255);
}

void MainForm::mnuFormatALinks_Click()
{
    insertPageColour("alinkColor", 255);
}

void MainForm::mnuFormatPicture_Click()
{
    // The picture editor's opener, where the window has one.
    if (QAction* opener = findChild<QAction*>(QStringLiteral("mnuInsertPictureG")); opener && opener->isEnabled())
        opener->trigger();
}

// Turns the tick over and writes the page attribute from the new state. The lambda in wireInsert
// counts on exactly one flip happening here.
void MainForm::mnuFormatPictureFix_Click()
{
    if (!mnuFormatPictureFix)
        return;
    // Comes before the attribute is written, because the value is read back from the tick: an
    // unticked item becomes ticked and writes fixed. In Qt setChecked does not emit triggered, so
    // the flip does not start the command again.
    mnuFormatPictureFix->setChecked(!mnuFormatPictureFix->isChecked());
    (void)control_->SetBodyAttribute(QStringLiteral("bgProperties"),
                                     mnuFormatPictureFix->isChecked() ? QStringLiteral("fixed") : QString());
}
