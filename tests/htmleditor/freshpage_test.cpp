// A page just opened in the window, never clicked into, on the web-engine control: every
// insert command puts its HTML into the page at once (at the page's end), a refused one
// says so with the error icon; the preview switch's tick, the title and the status bar
// follow the page; the band's boxes show their words whole.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "codeview/frmcodeeditor.h"
#include "pagewizards/wizards.h"
#include "tests/htmleditor/realpage.h"
#include "tests/support/captions.h"
#include "tests/support/testenv.h"

#include "platform/codeedit/codemax.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kWait = realpage::kWait;

using realpage::optionsIn;

class FreshPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        page = dir.filePath(QStringLiteral("page.html"));
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(
            page), "<html><head><title>Page</title></head><body><h1 id=\"h\">Heading</h1><p id=\"p\">Text of the page.</p>"
                  "</body></html>"));
        control = new DhtmlEditControl;
        form = std::make_unique<MainForm>(control, optionsIn(dir));
        form->resize(760, 520);
    }

    void TearDown() override { QApplication::clipboard()->clear(); }

    // The page opened as the window opens a file: nothing in it selected, and no caret
    // unless the page holds the keyboard (the engine's caret, as when the user typed).
    void open()
    {
        QString path = page;
        QSignalSpy complete(control, &EditControl::DocumentComplete);
        form->DHTMLLoad2(path);
        while (control->CurrentDocumentPath().value != page || complete.isEmpty())
            ASSERT_TRUE(complete.wait(kWait));
        QCoreApplication::sendPostedEvents();
        if (!control->widget()->hasFocus())
            ASSERT_EQ(evaluate(QStringLiteral("getSelection().rangeCount")).toInt(), 0);
    }

    QVariant evaluate(const QString& code) { return realpage::evaluate(control, code); }
    QString body() { return realpage::body(control); }
    QAction* item(const char* name) { return form->findChild<QAction*>(QString::fromLatin1(name)); }
    template <typename T>
    T* shown()
    {
        for (T* window : form->findChildren<T*>())
            if (window->isVisible())
                return window;
        return nullptr;
    }

    QTemporaryDir dir;
    QString page;
    DhtmlEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
};

} // namespace

// Insert › Line, a border, an embedded frame, the clipboard (F5), the source editor's
// Insert Code (F8) and a wizard, each on a page never clicked into: the HTML lands at
// the page's end and no box is shown.
TEST_F(FreshPageTest, EveryInsertWorksOnAPageNeverClickedInto)
{
    struct Row {
        const char* name;
        std::function<void()> run;
        const char* inserted; // what the body ends with (tag and attribute names as the engine writes them)
    };
    const Row rows[] = {
        {"Insert > Line", [this] { item("InsertLine")->trigger(); }, "<hr"},
        {"Insert > Border > Single", [this] { item("mnuInsframes(0)")->trigger(); }, "<div"},
        {"Insert > External Embed",
         [this] {
             item("mnuHyperEmbed(2)")->trigger();
             auto* embed = shown<htmleditor::FrmEmbed>();
             ASSERT_NE(embed, nullptr);
             embed->findChild<QLineEdit*>(QStringLiteral("TextURL"))->setText(QStringLiteral("http://www.example.org/"));
             embed->CommandGenerate_Click();
         },
         "<iframe"},
        {"Insert from Clipboard (F5)",
         [this] {
             QApplication::clipboard()->setText(QStringLiteral("<b id=\"clip\">from the clipboard</b>"));
             item("HTMLInsertCLIP")->trigger();
         },
         "<b id=\"clip\">from the clipboard</b>"},
        {"Inser HTML Source (F8), Insert Code",
         [this] {
             item("HTMLInsert")->trigger();
             frmCodeEditor* editor = form->codeEditor();
             editor->CE1->SetText(QStringLiteral("<i id=\"code\">typed code</i>"));
             editor->CmdUpdate_Click();
         },
         "<i id=\"code\">typed code</i>"},
        {"Wizard Marquee, Insert Code",
         [this] {
             item("HTMLMarque")->trigger();
             auto* marquee = shown<htmleditor::frmwizMarquee>();
             ASSERT_NE(marquee, nullptr);
             marquee->Command2_Click();
             form->codeEditor()->CmdUpdate_Click();
         },
         "</marquee>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        testenv::MessageRecorder boxes;
        row.run();
        QCoreApplication::sendPostedEvents();
        for (const platform::MessageRequest& box : boxes.shown)
            ADD_FAILURE() << "box: " << box.title.toStdString() << ": " << box.text.toStdString();
        const QString now = body();
        EXPECT_TRUE(now.startsWith(QStringLiteral("<h1 id=\"h\">Heading</h1><p id=\"p\">Text of the page.</p>")))
            << now.toStdString();
        EXPECT_TRUE(now.contains(QString::fromLatin1(row.inserted), Qt::CaseInsensitive)) << now.toStdString();
        form->codeEditor()->hide();
    }
}

// A page in the browse view takes no HTML: the insert says so once, in an error box; a
// clipboard that holds no text is refused the same way.
TEST_F(FreshPageTest, AnInsertThatFailsSaysSoWithTheErrorIcon)
{
    open();
    testenv::MessageRecorder boxes;
    control->SetBrowseMode(true);
    item("InsertLine")->trigger();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].title.startsWith(QStringLiteral("DeActivate UI Objrct error "))) << boxes.shown[0].title.toStdString();
    EXPECT_EQ(boxes.shown[0].icon, platform::MsgIcon::Critical);
    EXPECT_FALSE(body().contains(QStringLiteral("<hr"), Qt::CaseInsensitive));

    // The source editor window's Insert Code into the same page.
    item("HTMLInsert")->trigger();
    form->codeEditor()->CE1->SetText(QStringLiteral("<i>code</i>"));
    form->codeEditor()->CmdUpdate_Click();
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].icon, platform::MsgIcon::Critical) << boxes.shown[1].title.toStdString();
    form->codeEditor()->hide();

    control->SetBrowseMode(false);
    QApplication::clipboard()->setText(QStringLiteral("not\u0000text"));
    item("HTMLInsertCLIP")->trigger();
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_TRUE(boxes.shown[2].title.startsWith(QStringLiteral("DeActivate UI Objrct error "))) << boxes.shown[2].title.toStdString();
    EXPECT_EQ(boxes.shown[2].icon, platform::MsgIcon::Critical);
}

// F2 on a page that embeds media shows it in the program's own browser window and stays
// in editing: the menu's tick and the status bar's button say editing too.
TEST_F(FreshPageTest, PreviewOfAPageWithEmbeddedMediaLeavesEditingTicked)
{
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(
        page), "<html><head><title>Media</title></head><body><p>Film</p><EMBED src=\"anim.swf\"></body></html>"));
    open();
    QAction* preview = item("Preview");
    ASSERT_NE(preview, nullptr);
    testenv::MessageRecorder boxes;
    preview->trigger();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(control->BrowseMode());
    EXPECT_FALSE(preview->isChecked()) << "Pre&view mode is ticked while the page is edited";
    EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("cmdPreview"))->property("picture").toString(), QStringLiteral("OFF"));
    // A second F2 does the same again.
    preview->trigger();
    EXPECT_FALSE(control->BrowseMode());
    EXPECT_FALSE(preview->isChecked());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The band's boxes as the author reads them: the block format box shows every format's
// name whole, and the font box a font's name, a picture selected or text.
TEST_F(FreshPageTest, TheBandsBoxesShowWholeNames)
{
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(
        page), "<html><head><title>Boxes</title></head><body><p id=\"p\">Some text</p>"
              "<p><img id=\"i\" src=\"none.png\" width=\"40\" height=\"30\"></p></body></html>"));
    form->show();
    open();
    auto* list = form->findChild<QComboBox*>(QStringLiteral("List1"));
    auto* font = form->findChild<QComboBox*>(QStringLiteral("FontCombo"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(font, nullptr);
    ASSERT_GT(list->count(), 0);

    // The caret in the paragraph: the box says so, and has room for every name it offers.
    QSignalSpy changed(control, &EditControl::DisplayChanged);
    realpage::select(control, QStringLiteral("#p"), 2, 2);
    for (int i = 0; i < 20 && list->currentText() != QStringLiteral("Paragraph"); ++i)
        changed.wait(kWait / 20);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(list->currentText(), QStringLiteral("Paragraph"));
    EXPECT_EQ(testenv::cutComboText(list), QString());
    for (int i = 0; i < list->count(); ++i) {
        list->setCurrentIndex(i);
        EXPECT_EQ(testenv::cutComboText(list), QString());
    }
    const QString textFont = font->currentText();
    EXPECT_FALSE(textFont.isEmpty());
    EXPECT_FALSE(textFont.contains(u'"') || textFont.contains(u',')) << textFont.toStdString();

    // The picture selected: a font's name, not the style's list of them.
    evaluate(QStringLiteral("window.__dhtml.selectControl(document.getElementById('i'))"));
    ASSERT_FALSE(control->ExecCommand(5012, EditControl::kDontPrompt).error.failed());
    for (int i = 0; i < 20 && control->SelectionType().value != QStringLiteral("Control"); ++i)
        changed.wait(kWait / 20);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(control->ActiveElementTag().value, QStringLiteral("IMG"));
    const QString pictureFont = font->currentText();
    EXPECT_FALSE(pictureFont.contains(u'"') || pictureFont.contains(u',')) << pictureFont.toStdString();
    EXPECT_EQ(pictureFont, textFont);
}

// Save As starts in the folder of the page; for a page that has no file yet, in the
// user's documents folder, never in the folder the program was started from.
TEST_F(FreshPageTest, SaveAsStartsInThePagesFolder)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    // The toolkit's own dialog, as the program shows it.
    MainForm::Options options = optionsIn(dir);
    options.dialogs.reset();
    auto* real = new DhtmlEditControl;
    MainForm window(real, std::move(options));
    QString shownFolder;
    const auto answerDialog = [&] {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                        dialog = d;
            }
            ASSERT_NE(dialog, nullptr);
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
    };

    QSignalSpy complete(real, &EditControl::DocumentComplete);
    window.Form_Load(QString());
    ASSERT_TRUE(complete.wait(kWait));
    answerDialog();
    window.FileSaveAs_Click();
    EXPECT_EQ(shownFolder, QDir(documents).absolutePath());

    const QString site = dir.filePath(QStringLiteral("site"));
    ASSERT_TRUE(QDir().mkpath(site));
    QString path = site + QStringLiteral("/index.html");
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), "<html><body><p>x</p></body></html>"));
    window.DHTMLLoad2(path);
    while (real->CurrentDocumentPath().value != path)
        ASSERT_TRUE(complete.wait(kWait));
    shownFolder.clear();
    answerDialog();
    window.FileSaveAs_Click();
    EXPECT_EQ(shownFolder, QDir(site).absolutePath());

    // The page's source in the source editor window (F9): its Save As starts there too.
    window.HTMLSource_Click();
    frmCodeEditor* editor = window.codeEditor();
    ASSERT_TRUE(editor->isVisible());
    shownFolder.clear();
    answerDialog();
    editor->nnuFileSaveAs_Click();
    EXPECT_EQ(shownFolder, QDir(site).absolutePath());
    editor->hide();
}

// The program started with a page whose answers are slow to come (the page is busy as it
// shows): the title and the status bar name the page as soon as it is complete, not once
// the page has answered the window's questions; the font boxes show no font until the page
// says which.
TEST(FreshStart, TheWindowNamesThePageAsSoonAsItShows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start page.html"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), "<html><head><title>S</title></head><body><p>start</p></body></html>"));
    auto* control = new DhtmlEditControl;
    MainForm form(control, optionsIn(dir));
    QStringList order;
    // The page turns busy the moment it is complete, before the window hears of it.
    QObject::connect(control, &EditControl::DocumentComplete, control, [&] {
        if (control->CurrentDocumentPath().value != path || order.contains(QStringLiteral("busy")))
            return;
        order << QStringLiteral("busy");
        control->edit()->view()->page()->runJavaScript(
            QStringLiteral("(function(){var t=Date.now();while(Date.now()-t<3000){}})()"), QWebEngineScript::ApplicationWorld,
            [&order](const QVariant&) { order << QStringLiteral("page answers"); });
    });
    QObject::connect(&form, &QWidget::windowTitleChanged, &form, [&](const QString& title) {
        if (title == QStringLiteral("Quarn Web Edit: start page.html") && !order.contains(QStringLiteral("titled")))
            order << QStringLiteral("titled");
    });
    auto* font = form.findChild<QComboBox*>(QStringLiteral("FontCombo"));
    auto* size = form.findChild<QComboBox*>(QStringLiteral("FontSizeCombo"));
    form.Form_Load(path);
    EXPECT_EQ(font->currentText(), QString());
    EXPECT_EQ(size->currentText(), QString());
    form.show();
    QSignalSpy complete(control, &EditControl::DocumentComplete);
    while (!order.contains(QStringLiteral("page answers")))
        ASSERT_TRUE(complete.wait(kWait)) << order.join(QStringLiteral(", ")).toStdString();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, (QStringList{QStringLiteral("busy"), QStringLiteral("titled"), QStringLiteral("page answers")}));
    EXPECT_EQ(form.statusBar()->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel1"))->text(), path);
}

// A page never clicked into: the Table menu offers Insert Table and the table wizard
// (they insert at the page's end) and Insert Picture's command stands ready, while the
// commands on a cell stay grey; the link commands, which need a selection, say so
// rather than asking for an address and then doing nothing.
TEST_F(FreshPageTest, AFreshPageOffersWhatWorksOnItAndALinkAsksForASelection)
{
    form->InitCommandTables(); // as the window's loading does
    open();
    auto* table = form->findChild<QMenu*>(QStringLiteral("mnuTable"));
    ASSERT_NE(table, nullptr);
    emit table->aboutToShow();
    EXPECT_TRUE(item("TableSub(0)")->isEnabled()) << "Insert Table";
    EXPECT_TRUE(item("TableSub(1)")->isEnabled()) << "Insert HTMLTable";
    for (const char* cell : {"TableSub(3)", "TableSub(7)", "TableSub(11)"})
        EXPECT_FALSE(item(cell)->isEnabled()) << cell;
    EXPECT_GE(control->QueryStatus(5017).value, EditControl::kEnabled) << "Insert Picture's command";
    // What the items offer works there: a table lands at the page's end.
    ASSERT_EQ(evaluate(QStringLiteral("getSelection().rangeCount")).toInt(), 0);
    ASSERT_FALSE(control->ExecCommand(5022, EditControl::kDontPrompt,
                                      QVariantMap{{QStringLiteral("NumRows"), 2}, {QStringLiteral("NumCols"), 2}})
                     .error.failed());
    EXPECT_TRUE(body().contains(QStringLiteral("<table"))) << body().toStdString();

    int prompts = 0;
    control->edit()->setPrompt([&](int, QVariant* answer) {
        ++prompts;
        *answer = QStringLiteral("http://127.0.0.1/x.html");
        return true;
    });
    const std::pair<const char*, std::function<void()>> links[] = {
        {"Insert > Hyperlink > External Hyperlink", [this] { item("mnuInserAnvor(1)")->trigger(); }},
        {"the Hyperlink button", [this] { form->Toolbar1_ButtonClick(QStringLiteral("Hyperlink")); }},
    };
    for (const auto& [name, run] : links) {
        SCOPED_TRACE(name);
        open();
        const QString before = body();
        testenv::MessageRecorder boxes;
        run();
        ASSERT_EQ(boxes.shown.size(), 1) << "nothing said";
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Select"))) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(prompts, 0) << "an address was asked for a link that cannot be made";
        EXPECT_EQ(body(), before);
    }
    // With text selected the link is made, without a word.
    open();
    realpage::select(control, QStringLiteral("#p"), 0, 4);
    testenv::MessageRecorder boxes;
    item("mnuInserAnvor(1)")->trigger();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(body().contains(QStringLiteral("<a href=\"http://127.0.0.1/x.html\">Text</a>"))) << body().toStdString();
}
