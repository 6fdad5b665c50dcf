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

MainForm::Options optionsIn(const QTemporaryDir& dir)
{
    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    options.workingDirectory = dir.path();
    return options;
}

class FreshPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        page = dir.filePath(QStringLiteral("page.html"));
        ASSERT_TRUE(platform::TextFile::writeBytes(
            page, "<html><head><title>Page</title></head><body><h1 id=\"h\">Heading</h1><p id=\"p\">Text of the page.</p>"
                  "</body></html>"));
        control = new DhtmlEditControl;
        form = std::make_unique<MainForm>(control, optionsIn(dir));
        form->resize(760, 520);
    }

    void TearDown() override { QApplication::clipboard()->clear(); }

    // The page opened as the window opens a file: nothing in it selected, no caret.
    void open()
    {
        QString path = page;
        QSignalSpy complete(control, &EditControl::DocumentComplete);
        form->DHTMLLoad2(path);
        while (control->CurrentDocumentPath().value != page || complete.isEmpty())
            ASSERT_TRUE(complete.wait(kWait));
        QCoreApplication::sendPostedEvents();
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

    control->SetBrowseMode(false);
    QApplication::clipboard()->setText(QStringLiteral("not\u0000text"));
    item("HTMLInsertCLIP")->trigger();
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(boxes.shown[1].title.startsWith(QStringLiteral("DeActivate UI Objrct error "))) << boxes.shown[1].title.toStdString();
    EXPECT_EQ(boxes.shown[1].icon, platform::MsgIcon::Critical);
}

// F2 on a page that embeds media shows it in the program's own browser window and stays
// in editing: the menu's tick and the status bar's button say editing too.
TEST_F(FreshPageTest, PreviewOfAPageWithEmbeddedMediaLeavesEditingTicked)
{
    ASSERT_TRUE(platform::TextFile::writeBytes(
        page, "<html><head><title>Media</title></head><body><p>Film</p><EMBED src=\"anim.swf\"></body></html>"));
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

// The program started with a page whose answers are slow to come (the page is busy as it
// shows): the title and the status bar name the page as soon as it is complete, not once
// the page has answered the window's questions; the font boxes show no font until the page
// says which.
TEST(FreshStart, TheWindowNamesThePageAsSoonAsItShows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start page.html"));
    ASSERT_TRUE(platform::TextFile::writeBytes(path, "<html><head><title>S</title></head><body><p>start</p></body></html>"));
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
