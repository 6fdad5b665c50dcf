// The author's page through the main window's commands on the web-engine control: what the
// commands insert is the author's markup as written, a save never loses text unasked, the
// saved bytes are in the charset the page declares, and the selection kinds (caret, text,
// control, table) are the ones the page really has.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/insertsnippets.h"
#include "htmleditor/mainform.h"
#include "htmleditor/pagefile.h"
#include "editorutils/medialinks.h"

#include "codeview/frmcodeeditor.h"
#include "htmleditor/dialogs/frmmap.h"
#include "htmleditor/dialogs/inserttabledlg.h"
#include "pagewizards/tidyinputform.h"
#include "pagewizards/tidypass.h"
#include "pagewizards/wizardtext.h"
#include "platform/core/charsets.h"
#include "platform/core/folders.h"
#include "tests/support/clicktaken.h"
#include "tests/support/pagetyping.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/charsetpages.h"
#include "tests/support/pagescript.h"
#include "tests/support/testenv.h"
#include "tests/support/otherprogram.h"
#include "platform/core/fileidentity.h"
#include "tests/htmleditor/realpage.h"

#include "platform/codeedit/codemax.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "platform/dhtmledit/pagetext.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWait = 30000 * testenv::kSlowdown;

// Save dialogs answered in turn by the test.
class SaveDialogs : public platform::FileDialogs {
public:
    SaveDialogs(QStringList& answers, QList<std::int32_t>& colours) : answers_(answers), colours_(colours) {}
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override { return next(); }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override { return next(); }
    std::optional<std::int32_t> chooseColor(QWidget*, const platform::ColorDialogRequest&) override
    {
        if (colours_.isEmpty()) {
            ADD_FAILURE() << "unexpected colour dialog";
            return std::nullopt;
        }
        return colours_.takeFirst();
    }

private:
    std::optional<platform::FileChoice> next()
    {
        if (answers_.isEmpty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        platform::FileChoice choice;
        choice.path = answers_.takeFirst();
        return choice;
    }
    QStringList& answers_;
    QList<std::int32_t>& colours_;
};

class PageKeepingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        MainForm::Options options;
        options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
        options.suiteRoot = dir.filePath(QStringLiteral("root"));
        options.workingDirectory = dir.path();
        options.dialogs = std::make_unique<SaveDialogs>(saveAnswers, colourAnswers);
        if (!programsFolder.isEmpty())
            options.launcher = platform::Launcher(programsFolder);
        control = new DhtmlEditControl;
        form = std::make_unique<MainForm>(control, std::move(options));
        form->resize(700, 520);
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            messages.append(r);
            return answer;
        });
    }

    void TearDown() override
    {
        // Back to the test program's own answer: any other box is a failure.
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.title.toStdString() << ": " << r.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
        QApplication::clipboard()->clear();
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes));
        return path;
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Opens the page file through the window's loader and waits until it is in the control.
    void open(const QString& file)
    {
        QSignalSpy complete(control, &EditControl::DocumentComplete);
        QString path = file;
        form->DHTMLLoad2(path);
        while (control->CurrentDocumentPath().value != QFileInfo(file).absoluteFilePath() || !complete.count())
            ASSERT_TRUE(complete.wait(kWait));
    }

    void load(const QString& body) { realpage::load(control, body); }
    QVariant evaluate(const QString& code) { return realpage::evaluate(control, code); }
    void select(const QString& selector, int from, int to) { realpage::select(control, selector, from, to); }
    QString body() { return realpage::body(control); }

    // Clicks the page at `at` (the view's pixels) until the page has taken the click: a page
    // that has only just been shown may not take input yet.
    void clickAt(const QPoint& at)
    {
        QSignalSpy clicked(control, &EditControl::onclick);
        ASSERT_TRUE(testenv::clickUntilTaken(clicked, [&] {
            // Taken anew each time: a page put in meanwhile may come with a widget of its own.
            QWidget* target = control->edit()->view()->focusProxy();
            if (target)
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
            return target != nullptr;
        })) << "the page took no click";
        // A click sent again while the page was taking the first is taken too before a
        // caret is put anywhere.
        testenv::PageTyping typing(control->edit()->view());
        ASSERT_TRUE(typing.settle()) << typing.why().toStdString();
    }

    // Clicks near the left end of the element `selector`, half way down, so that the page
    // has the keyboard.
    void clickInto(const QString& selector)
    {
        const QVariantList box = evaluate(QStringLiteral("(function(){var r=document.querySelector('%1')"
                                                         ".getBoundingClientRect();return [r.left+3,r.top+r.height/2];})()")
                                              .arg(selector))
                                     .toList();
        ASSERT_EQ(box.size(), 2);
        const qreal zoom = control->edit()->view()->page()->zoomFactor();
        clickAt(QPoint(qRound(box[0].toDouble() * zoom), qRound(box[1].toDouble() * zoom)));
    }

    // Clicks retried until the page took one may still be on their way: the state is
    // waited for.
    void waitForTag(const QString& tag)
    {
        QSignalSpy changed(control, &EditControl::DisplayChanged);
        while (control->ActiveElementTag().value != tag)
            ASSERT_TRUE(changed.wait(kWait)) << "the active element stays " << control->ActiveElementTag().value.toStdString();
    }

    QAction* item(const QString& name) { return form->findChild<QAction*>(name); }
    // Opens the source window on the page and types `text` at its start.
    frmCodeEditor* typeInSourceWindow(const QString& text)
    {
        form->HTMLSource_Click();
        frmCodeEditor* editor = form->codeEditor();
        editor->CE1->setFocus();
        editor->CE1->setCursorPosition(0, 0);
        QTest::keyClicks(editor->CE1, text);
        EXPECT_TRUE(editor->CE1->Text().contains(text));
        return editor;
    }
    // The page map's node shown as `caption` ("<TABLE>"), or null.
    static QTreeWidgetItem* mapNode(htmleditor::frmMap* map, const QString& caption)
    {
        for (QTreeWidgetItemIterator it(map->tree()); *it; ++it)
            if ((*it)->text(0) == caption)
                return *it;
        return nullptr;
    }

    QTemporaryDir dir;
    QString programsFolder; // where the window's programs are started from; default: none
    QStringList saveAnswers;
    QList<std::int32_t> colourAnswers; // the colour dialog's answers, in turn
    DhtmlEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    QList<platform::MessageRequest> messages;
    platform::MsgAnswer answer = platform::MsgAnswer::Ok;
};

// Text the engine's parser took away (after a quote never closed) is no loss to a save:
// unedited, the page is written as its file; an edit elsewhere writes its own place only,
// the closing words kept, and nothing asks.
TEST_F(PageKeepingTest, SavingAPageWhoseTextTheEditorLostKeepsThatText)
{
    QByteArray page = "<html><head><title>Open quote</title></head><body>\n";
    for (int i = 0; i < 8; ++i)
        page += "<p>Paragraph " + QByteArray::number(i) + " of the page, kept by every reader.</p>\n";
    page += "<p><img src=\"a.png\" title=\"ok></p>\n<p>These closing words are lost by the parser.</p>\n</body></html>\n";
    const QString original = write(QStringLiteral("page.html"), page);
    open(original);
    ASSERT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    EXPECT_EQ(read(original), page);

    realpage::evaluate(control, QStringLiteral("document.querySelector('p').firstChild.data = 'Paragraph NEW'"));
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    QByteArray edited = page;
    edited.replace("<p>Paragraph 0 of the page, kept by every reader.</p>", "<p>Paragraph NEW</p>");
    EXPECT_EQ(read(original), edited);
}

// An unedited page gives the file's own text, so the check after a load must ask the
// engine what it made of the page: every browser's parser drops an attribute given twice,
// and editing what is left would save a page the window never showed.
TEST_F(PageKeepingTest, APageTheEngineLostMostOfOpensInTheViewMode)
{
    const QByteArray page = "<html><body><p title=\"a\" title=\"" + QByteArray(700, 'x') + "\">b</p>\n</body></html>\n";
    const QString original = write(QStringLiteral("lost.html"), page);
    answer = platform::MsgAnswer::Ok;
    open(original);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().title, QStringLiteral("Unexpected Error scan v1.04 Vantix"));
    EXPECT_TRUE(control->BrowseMode());
    EXPECT_EQ(read(original), page);
}

// Pages nobody here wrote, as Debian installs them (Jinja templates named ".html", a
// documentation page): the design view's Save, the source window's text and its Save
// Code each write the file byte for byte when nothing was edited.
TEST_F(PageKeepingTest, RealPagesAreWrittenAsReadByEverySaveOfTheWindow)
{
    const QStringList sources = {QStringLiteral("/usr/share/sphinx/themes/basic/defindex.html"),
                                 QStringLiteral("/usr/share/sphinx/themes/basic/genindex.html"),
                                 QStringLiteral("/usr/share/sphinx/themes/basic/search.html"),
                                 QStringLiteral("/usr/share/doc/valgrind/html/dist.readme.html")};
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "the packages of scripts/packages.txt are not installed";
        const QByteArray bytes = in.readAll();
        const QString path = write(QFileInfo(source).fileName(), bytes);
        open(path);
        ASSERT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(path), bytes);
        form->HTMLSource_Click();
        frmCodeEditor* editor = form->codeEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->CE1->Text().toUtf8(), bytes);
        editor->CmdOK_Click();
        EXPECT_EQ(read(path), bytes);
        EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    }
}

TEST_F(PageKeepingTest, SaveCodeAfterTidyWritesTheEncodingThePageDeclares)
{
    const QString config = QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/Config.cfg");
    const QByteArray page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                            "<title>Caf\xE9</title></head><body><p>caf\xE9 \x80 5</p></body></html>";
    const QString path = write(QStringLiteral("western.html"), page);
    open(path);
    ASSERT_EQ(control->DocumentEncoding(), platform::TextEncoding::Windows1252);

    // The pass reads and writes UTF-8, but the cleaned page still names its own charset.
    const htmleditor::TidyPassResult tidied = htmleditor::TidyPass::run(control->DocumentHTML().value, config, {});
    ASSERT_TRUE(tidied.hasOutput);
    const std::optional<platform::PageEncoding> declared = platform::PageText::declaredEncoding(tidied.output);
    ASSERT_TRUE(declared.has_value()) << tidied.output.toStdString();
    ASSERT_EQ(*declared, platform::TextEncoding::Windows1252) << tidied.output.toStdString();

    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    editor->CE1->SetText(tidied.output);
    editor->CmdOK_Click();
    const QByteArray saved = read(path);
    EXPECT_TRUE(saved.contains("caf\xE9 \x80 5")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("charset=windows-1252")) << saved.toStdString();

    // A page whose declaration the cleaning kept goes on in the encoding it was read in.
    const QString kept = write(QStringLiteral("kept.html"), page);
    open(kept);
    form->HTMLSource_Click();
    editor->CE1->SetText(control->DocumentHTML().value.replace(QStringLiteral("5"), QStringLiteral("6")));
    editor->CmdOK_Click();
    EXPECT_TRUE(read(kept).contains("caf\xE9 \x80 6")) << read(kept).toStdString();
}

// The page as the engine serialises it whole, none of it kept from an earlier save.
QString plainPage(DhtmlEditControl* control)
{
    return realpage::evaluate(control, QStringLiteral("window.__dhtml.serializePlain()")).toString();
}

// Empty when `text`, read by the engine's parser, makes the page the control now holds
// (what a save writes keeps the file's own spelling where it was not edited); both
// pages otherwise.
QString documentOf(DhtmlEditControl* control)
{
    return realpage::evaluate(control, QStringLiteral("document.documentElement.outerHTML")).toString();
}

QString readsAsPage(DhtmlEditControl* control, const QString& text, const QString& page = {})
{
    const QString json =
        QString::fromUtf8(QJsonDocument(QJsonArray{text, page.isNull() ? documentOf(control) : page})
                              .toJson(QJsonDocument::Compact));
    return realpage::evaluate(control,
                              QStringLiteral("(function(t,b){var d=new DOMParser().parseFromString(t,'text/html');"
                                             "var a=d.documentElement.outerHTML;"
                                             "return a===b?'':a+'\\n---- the page ----\\n'+b;})(%1)")
                                  .arg(json.mid(1).chopped(1)))
        .toString();
}

// Types `word` on the keyboard at the page's selection and waits until the page holds it
// (and so every key sent before it).
void typeIntoPage(DhtmlEditControl* control, const QString& word)
{
    QTest::keyClicks(control->edit()->view()->focusProxy(), word);
    QSignalSpy changed(control, &EditControl::DisplayChanged);
    while (!plainPage(control).contains(word))
        ASSERT_TRUE(changed.wait(kWait)) << "the typing did not reach the page: " << word.toStdString();
}

// The author's sequence: type, save, type again, save; Bold, a link, the source editor's
// Update Code and Save As between. Every file holds every edit made before its save, with
// the page read whole (the code views) between edits and saves.
TEST_F(PageKeepingTest, EverySaveWritesTheEditsMadeSinceTheLastOne)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString blog = write(QStringLiteral("blog.html"),
                               "<html><head><title>Blog</title></head><body>\n<h1 id=\"h\">My blog</h1>\n"
                               "<p id=\"p\">First post here.</p>\n</body></html>\n");
    open(blog);
    const auto clickTitle = [this] { clickInto(QStringLiteral("#h")); };
    const auto caretAtEndOf = [this](const QString& selector) {
        evaluate(QStringLiteral("(function(){var e=document.querySelector('%1'),r=document.createRange();"
                                "r.selectNodeContents(e);r.collapse(false);var s=getSelection();s.removeAllRanges();"
                                "s.addRange(r);})()")
                     .arg(selector));
    };
    const auto saved = [this](const QString& path) { return QString::fromUtf8(read(path)); };
    clickTitle();
    caretAtEndOf(QStringLiteral("#h"));

    typeIntoPage(control, QStringLiteral(" EDITED"));
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_TRUE(saved(blog).contains(QStringLiteral("My blog EDITED</h1>"))) << saved(blog).toStdString();

    // The code views read the page whole before the next Save.
    form->CopyHTML_Click();
    typeIntoPage(control, QStringLiteral(" AGAIN"));
    form->HTMLSource_Click();
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_TRUE(saved(blog).contains(QStringLiteral("My blog EDITED AGAIN</h1>"))) << saved(blog).toStdString();
    EXPECT_EQ(readsAsPage(control, saved(blog)), QString());
    EXPECT_FALSE(control->IsDirty().value);

    // Bold and a link, each saved after a read.
    select(QStringLiteral("#p"), 0, 5);
    form->Toolbar1_ButtonClick(QStringLiteral("Bold"));
    form->CopyHTML_Click();
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_TRUE(saved(blog).contains(QStringLiteral("<b>First</b> post here.")));
    evaluate(QStringLiteral("(function(){var t=document.getElementById('p').lastChild,at=t.data.indexOf('post'),"
                            "r=document.createRange();r.setStart(t,at);r.setEnd(t,at+4);var s=getSelection();"
                            "s.removeAllRanges();s.addRange(r);})()"));
    ASSERT_FALSE(control->ExecCommand(5016, EditControl::kDontPrompt, QStringLiteral("http://127.0.0.1/a.html"))
                     .error.failed());
    form->CopyHTML_Click();
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_TRUE(saved(blog).contains(QStringLiteral("<a href=\"http://127.0.0.1/a.html\">post</a>")))
        << saved(blog).toStdString();
    EXPECT_EQ(readsAsPage(control, saved(blog)), QString());

    // The source editor's Update Code writes the page and opens it again; what is typed
    // after it is in the next save.
    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    {
        QSignalSpy complete(control, &EditControl::DocumentComplete);
        editor->CE1->SetText(control->DocumentHTML().value.replace(QStringLiteral("here."), QStringLiteral("there.")));
        editor->CmdOK_Click();
        while (!plainPage(control).contains(QStringLiteral("there.")))
            ASSERT_TRUE(complete.wait(kWait));
    }
    EXPECT_TRUE(saved(blog).contains(QStringLiteral("there.")));
    clickTitle();
    caretAtEndOf(QStringLiteral("#h"));
    typeIntoPage(control, QStringLiteral(" THIRD"));
    form->HTMLSource_Click();
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_TRUE(saved(blog).contains(QStringLiteral("EDITED AGAIN THIRD</h1>"))) << saved(blog).toStdString();

    // Save As gets the page as it is now, and later saves go on there.
    typeIntoPage(control, QStringLiteral(" FOURTH"));
    form->CopyHTML_Click();
    const QString copy = dir.filePath(QStringLiteral("copy.html"));
    saveAnswers = {copy};
    {
        QSignalSpy complete(control, &EditControl::DocumentComplete);
        item(QStringLiteral("FileSaveAs"))->trigger();
        ASSERT_TRUE(saveAnswers.isEmpty());
        EXPECT_EQ(readsAsPage(control, saved(copy)), QString());
        while (control->CurrentDocumentPath().value != QFileInfo(copy).absoluteFilePath() || !complete.count())
            ASSERT_TRUE(complete.wait(kWait));
    }
    clickTitle();
    caretAtEndOf(QStringLiteral("#h"));
    typeIntoPage(control, QStringLiteral(" FIFTH"));
    form->CopyHTML_Click();
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_TRUE(saved(copy).contains(QStringLiteral("THIRD FOURTH FIFTH</h1>"))) << saved(copy).toStdString();
    EXPECT_EQ(readsAsPage(control, saved(copy)), QString());
    EXPECT_FALSE(control->IsDirty().value);
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();

    // A page with media is edited as a swap page with its media names marked: Save asks
    // for the page's own name and writes the page as it is, without the marker.
    const QString media = write(QStringLiteral("media.html"),
                                "<html><head><title>M</title></head><body>\n<h1 id=\"h\">Clip</h1>\n"
                                "<p><EMBED src=\"tune.mid\"></p>\n</body></html>\n");
    QString path = media;
    form->DHTMLLoad2(path);
    ASSERT_EQ(control->CurrentDocumentPath().value, QFileInfo(PageFile::swapPath(media)).absoluteFilePath());
    ASSERT_TRUE(plainPage(control).contains(QStringLiteral("Clip")));
    clickTitle();
    caretAtEndOf(QStringLiteral("#h"));
    typeIntoPage(control, QStringLiteral(" TYPED"));
    ASSERT_TRUE(plainPage(control).contains(QString::fromUtf16(Declares::kMediaMarker)));
    saveAnswers = {media};
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_TRUE(saveAnswers.isEmpty());
    // The media link written as the file has it, the edit beside it.
    EXPECT_TRUE(saved(media).contains(QStringLiteral("Clip TYPED</h1>\n<p><EMBED src=\"tune.mid\"></p>")))
        << saved(media).toStdString();
}

// Each page colour of the Setup menu is a command of its own: Undo after it takes back the
// colour and leaves the typing before it, the next Undo the typing, Redo each again; the
// file saved after the colour's Undo is the page as read plus the typing alone.
TEST_F(PageKeepingTest, UndoAfterAPageColourTakesBackTheColourAlone)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray original = "<html><head><title>Colours</title></head><body>\n"
                                "<p id=\"p\">Some text.</p>\n<p><a href=\"b.html\">a link</a></p>\n</body></html>\n";
    struct Row {
        const char* item;
        const char* attribute; // the body attribute the colour is written as
    };
    const Row rows[] = {{"mnuFormatBackground", "bgcolor"}, {"mnuFormatForground", "text"}, {"mnuFormatLinks", "link"},
                        {"mnuFormatVLinks", "vlink"},         {"mnuFormatALinks", "alink"}};
    const auto colour = [this](const char* attribute) {
        return evaluate(QStringLiteral("document.body.getAttribute('%1')").arg(QString::fromLatin1(attribute)));
    };
    const auto text = [this] { return evaluate(QStringLiteral("document.getElementById('p').textContent")).toString(); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        const QString page = write(QStringLiteral("colours.html"), original);
        open(page);
        clickInto(QStringLiteral("#p"));
        evaluate(QStringLiteral("(function(){var e=document.getElementById('p'),r=document.createRange();"
                                "r.selectNodeContents(e);r.collapse(false);var s=getSelection();s.removeAllRanges();"
                                "s.addRange(r);})()"));
        typeIntoPage(control, QStringLiteral("TYPED"));
        colourAnswers = {0x0000FF}; // red, as the dialog gives it
        item(QString::fromLatin1(row.item))->trigger();
        ASSERT_TRUE(colourAnswers.isEmpty());
        ASSERT_EQ(colour(row.attribute).toString().toLower(), QStringLiteral("#ff0000"));

        item(QStringLiteral("mnuditUndo"))->trigger();
        EXPECT_TRUE(colour(row.attribute).isNull()) << colour(row.attribute).toString().toStdString();
        EXPECT_EQ(text(), QStringLiteral("Some text.TYPED"));
        item(QStringLiteral("mnuditUndo"))->trigger();
        EXPECT_EQ(text(), QStringLiteral("Some text."));
        item(QStringLiteral("mnuditRedo"))->trigger();
        EXPECT_EQ(text(), QStringLiteral("Some text.TYPED"));
        EXPECT_TRUE(colour(row.attribute).isNull());
        item(QStringLiteral("mnuditRedo"))->trigger();
        EXPECT_EQ(colour(row.attribute).toString().toLower(), QStringLiteral("#ff0000"));
        item(QStringLiteral("mnuditUndo"))->trigger();

        item(QStringLiteral("FileSave"))->trigger();
        QByteArray expected = original;
        expected.replace("Some text.", "Some text.TYPED");
        EXPECT_EQ(read(page), expected);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Bullets and Numbers on a paragraph of a real page (TeX Live's Russian readme) make the
// paragraph a list the page's markup can hold: the file saved reads as the page shows
// (no list inside a paragraph, which a reader splits into two empty paragraphs around
// it), only the paragraph's place changes, and a Save with no edit after it writes the
// file again byte for byte.
TEST_F(PageKeepingTest, ListCommandsOnAParagraphWriteMarkupThatReadsBackAsTheList)
{
    const QString readme = QStringLiteral("/usr/share/doc/texlive-base/readme-html.dir/readme.ru.html");
    QFile source(readme);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << "texlive-base is installed";
    const QByteArray original = source.readAll();
    const QByteArray paragraph = "<p>\xD0\x94\xD0\xB8\xD1\x81\xD1\x82\xD1\x80\xD0\xB8\xD0\xB1"; // "<p>Дистриб"
    const qsizetype from = original.indexOf(paragraph);
    ASSERT_GE(from, 0);
    // The paragraph has no end tag: the next one ends it.
    const qsizetype to = original.indexOf("<p>", from + 3);
    ASSERT_GT(to, from);
    for (const char* button : {"Bullets", "Numbers"}) {
        SCOPED_TRACE(button);
        const QString page = write(QStringLiteral("readme.ru.html"), original);
        open(page);
        const auto items = [this] { return evaluate(QStringLiteral("document.querySelectorAll('li').length")).toInt(); };
        const int before = items();
        select(QStringLiteral("p"), 3, 3);
        form->Toolbar1_ButtonClick(QString::fromLatin1(button));
        ASSERT_EQ(items(), before + 1) << body().toStdString();
        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(page);
        EXPECT_EQ(readsAsPage(control, QString::fromUtf8(saved)), QString());
        EXPECT_FALSE(saved.contains("<p><ul>") || saved.contains("<p><ol>")) << saved.toStdString();
        EXPECT_TRUE(saved.startsWith(original.left(from))) << saved.toStdString();
        EXPECT_TRUE(saved.endsWith(original.mid(to))) << saved.toStdString();

        // An unedited Save changes nothing further.
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(page), saved) << "cmp";

        // Undo takes the command back whole, Redo gives it again.
        item(QStringLiteral("mnuditUndo"))->trigger();
        EXPECT_EQ(items(), before) << body().toStdString();
        EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('p ul, p ol').length")).toInt(), 0);
        item(QStringLiteral("mnuditRedo"))->trigger();
        EXPECT_EQ(items(), before + 1) << body().toStdString();
        EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('p ul, p ol').length")).toInt(), 0)
            << body().toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// The source window holds code typed in it and not yet saved or handed to the page;
// View HTML Source (F9) or Insert HTML Source is pressed again: the window was emptied
// and filled anew without a word, and the typing was gone. It now asks; No keeps the
// window's text, which Save Code then writes; Yes shows the page's source as asked.
TEST_F(PageKeepingTest, ReopeningTheSourceWindowAsksBeforeDroppingItsTyping)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const struct {
        const char* name;
        std::function<void()> reopen;
        platform::MsgAnswer answer;
        bool typingKept;
    } rows[] = {
        {"F9, No", [this] { form->HTMLSource_Click(); }, platform::MsgAnswer::No, true},
        {"Insert HTML Source, No", [this] { form->HTMLInsert_Click(); }, platform::MsgAnswer::No, true},
        {"F9, Yes", [this] { form->HTMLSource_Click(); }, platform::MsgAnswer::Yes, false},
        {"Table wizard, No", [this] { form->HTMLTable_Click(); }, platform::MsgAnswer::No, true},
        {"Marquee wizard, No", [this] { form->HTMLMarque_Click(); }, platform::MsgAnswer::No, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString page = write(QStringLiteral("typed.html"),
                                   "<html><head><title>T</title></head><body><p id=\"p\">Quiet</p></body></html>");
        open(page);
        form->HTMLSource_Click();
        frmCodeEditor* editor = form->codeEditor();
        ASSERT_TRUE(editor->CE1->Text().contains(QStringLiteral("Quiet")));
        editor->CE1->setFocus();
        editor->CE1->setCursorPosition(0, 0);
        QTest::keyClicks(editor->CE1, QStringLiteral("<!-- TYPED -->"));
        ASSERT_TRUE(editor->CE1->Text().contains(QStringLiteral("TYPED")));

        messages.clear();
        answer = row.answer;
        row.reopen();
        ASSERT_EQ(messages.size(), 1) << "the window's typing goes only when the user says so";
        EXPECT_EQ(messages[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(editor->CE1->Text().contains(QStringLiteral("TYPED")), row.typingKept);
        if (row.typingKept) {
            messages.clear();
            editor->CmdOK_Click(); // Save Code
            EXPECT_TRUE(read(page).contains("TYPED")) << read(page).toStdString();
        } else {
            EXPECT_TRUE(editor->CE1->Text().contains(QStringLiteral("Quiet")));
            editor->CmdCancel_Click();
        }
    }
}

// F9, typing in the source window, then the main window is closed: the page had not
// changed, so nothing was asked, and the window's typing went with the program.
TEST_F(PageKeepingTest, ClosingTheProgramAsksBeforeDroppingTheSourceWindowsTyping)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString page = write(QStringLiteral("closing.html"),
                               "<html><head><title>C</title></head><body><p id=\"p\">Quiet</p></body></html>");
    open(page);
    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    editor->CE1->setFocus();
    editor->CE1->setCursorPosition(0, 0);
    QTest::keyClicks(editor->CE1, QStringLiteral("<!-- TYPED -->"));

    messages.clear();
    answer = platform::MsgAnswer::No;
    EXPECT_FALSE(form->close()) << "No keeps the program open";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->CE1->Text().contains(QStringLiteral("TYPED")));
    messages.clear();
    editor->CmdOK_Click(); // Save Code
    EXPECT_TRUE(read(page).contains("TYPED")) << read(page).toStdString();

    // Nothing typed since: the close asks nothing about the window.
    messages.clear();
    answer = platform::MsgAnswer::No;
    form->HTMLSource_Click();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// F9, then typing in the page, then Save Code: the window's copy is older than the
// page. Save Code wrote it over the page without a word; now it says so and asks which
// text to keep before anything is written. Yes keeps the window's text, No the page's,
// Cancel writes nothing and leaves both as they are.
TEST_F(PageKeepingTest, SaveCodeAsksWhichTextToKeepWhenThePageChangedAfterTheWindowTookItsCopy)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const auto caretAtEndOf = [this](const QString& selector) {
        evaluate(QStringLiteral("(function(){var e=document.querySelector('%1'),r=document.createRange();"
                                "r.selectNodeContents(e);r.collapse(false);var s=getSelection();s.removeAllRanges();"
                                "s.addRange(r);})()")
                     .arg(selector));
    };
    const struct {
        const char* name;
        platform::MsgAnswer answer;
        bool written;      // the file was written and the page loaded again
        bool windowText;   // ... with the window's text (else the page's)
    } rows[] = {
        {"Yes: the window's text", platform::MsgAnswer::Yes, true, true},
        {"No: the page's text", platform::MsgAnswer::No, true, false},
        {"Cancel: nothing written", platform::MsgAnswer::Cancel, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray original = "<html><head><title>Blog</title></head><body>\n<h1 id=\"h\">My blog</h1>\n"
                                    "<p id=\"p\">First post here.</p>\n</body></html>\n";
        const QString blog = write(QStringLiteral("blog.html"), original);
        open(blog);
        clickInto(QStringLiteral("#h"));
        caretAtEndOf(QStringLiteral("#h"));
        typeIntoPage(control, QStringLiteral(" FIRST"));
        form->HTMLSource_Click();
        frmCodeEditor* editor = form->codeEditor();
        ASSERT_TRUE(editor->CE1->Text().contains(QStringLiteral("My blog FIRST")));
        editor->CE1->SetText(editor->CE1->Text().replace(QStringLiteral("First post"), QStringLiteral("WINDOW post")));

        form->activateWindow();
        clickInto(QStringLiteral("#h"));
        caretAtEndOf(QStringLiteral("#h"));
        typeIntoPage(control, QStringLiteral(" SECOND"));
        const QString pageNow = plainPage(control);

        messages.clear();
        answer = row.answer;
        QSignalSpy complete(control, &EditControl::DocumentComplete);
        auto* saveCode = editor->findChild<QPushButton*>(QStringLiteral("CmdOK"));
        ASSERT_NE(saveCode, nullptr);
        QTest::mouseClick(saveCode, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1) << "Save Code asks first";
        EXPECT_EQ(messages[0].buttons, platform::MsgButtons::YesNoCancel);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("changed"))) << messages[0].text.toStdString();
        const QString saved = QString::fromUtf8(read(blog));
        if (!row.written) {
            EXPECT_EQ(read(blog), original);
            EXPECT_TRUE(editor->isVisible()) << "the window stays with its text";
            EXPECT_TRUE(editor->CE1->Text().contains(QStringLiteral("WINDOW post")));
            EXPECT_EQ(plainPage(control), pageNow);
            editor->CmdCancel_Click();
            continue;
        }
        EXPECT_FALSE(editor->isVisible());
        EXPECT_TRUE(saved.contains(QStringLiteral("My blog FIRST"))) << saved.toStdString();
        EXPECT_EQ(saved.contains(QStringLiteral("WINDOW post")), row.windowText) << saved.toStdString();
        EXPECT_EQ(saved.contains(QStringLiteral("FIRST SECOND")), !row.windowText) << saved.toStdString();
        // The page is loaded again from what was written.
        while (!plainPage(control).contains(row.windowText ? QStringLiteral("WINDOW post") : QStringLiteral("FIRST SECOND")))
            ASSERT_TRUE(complete.wait(kWait));
        EXPECT_EQ(plainPage(control).contains(QStringLiteral("SECOND")), !row.windowText);
    }
    // With no edit in the page after the window took its copy, Save Code asks nothing.
    const QString quiet = write(QStringLiteral("quiet.html"), "<html><head><title>Q</title></head><body><p id=\"p\">Quiet</p></body></html>");
    open(quiet);
    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    editor->CE1->SetText(editor->CE1->Text().replace(QStringLiteral("Quiet"), QStringLiteral("Loud")));
    messages.clear();
    editor->CmdOK_Click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(read(quiet).contains("Loud"));
}

// F9 on one page, typing in the source window, then another page into the main window:
// the window's code belongs to the page that went. Save Code (answering Yes to "the page
// was changed") wrote it over the other page's file; now it asks for a file of its own,
// and the page in the main window keeps its bytes. Each way another page comes in.
TEST_F(PageKeepingTest, SaveCodeNeverWritesAnotherPagesCodeOverThePageOpenedSince)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray aBytes = "<html><head><title>A</title></head><body><p id=\"p\">Page A text.</p></body></html>\n";
    const QByteArray bBytes = "<html><head><title>B</title></head><body><p id=\"p\">Page B text.</p></body></html>\n";
    const struct {
        const char* name;
        bool newPage; // File > New (a template written to a new file); else File > Open
    } rows[] = {
        {"File > Open of another file", false},
        {"File > New", true},
    };
    int round = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++round;
        const QString a = write(QStringLiteral("a%1.html").arg(round), aBytes);
        const QString b = row.newPage ? dir.filePath(QStringLiteral("new%1.html").arg(round))
                                      : write(QStringLiteral("b%1.html").arg(round), bBytes);
        const QString kept = dir.filePath(QStringLiteral("kept%1.html").arg(round));
        open(a);
        form->HTMLSource_Click();
        frmCodeEditor* editor = form->codeEditor();
        ASSERT_TRUE(editor->isVisible());
        ASSERT_TRUE(editor->CE1->Text().contains(QStringLiteral("Page A text.")));
        editor->CE1->SetText(editor->CE1->Text().replace(QStringLiteral("Page A text."), QStringLiteral("A TYPED in the window.")));

        messages.clear();
        answer = platform::MsgAnswer::Yes;
        QSignalSpy complete(control, &EditControl::DocumentComplete);
        saveAnswers = {b};
        if (row.newPage)
            form->FileNew_Click();
        else
            form->FileOpen_Click();
        while (control->CurrentDocumentPath().value != QFileInfo(b).absoluteFilePath() || !complete.count())
            ASSERT_TRUE(complete.wait(kWait));
        ASSERT_TRUE(saveAnswers.isEmpty());
        const QByteArray bOnDisk = read(b);
        ASSERT_TRUE(editor->CE1->Text().contains(QStringLiteral("A TYPED")));

        saveAnswers = {kept};
        auto* saveCode = editor->findChild<QPushButton*>(QStringLiteral("CmdOK"));
        ASSERT_NE(saveCode, nullptr);
        QTest::mouseClick(saveCode, Qt::LeftButton);
        EXPECT_TRUE(saveAnswers.isEmpty()) << "Save Code asks for a file of its own";
        EXPECT_EQ(read(b), bOnDisk) << "the page opened since keeps its bytes";
        EXPECT_EQ(read(a), aBytes);
        EXPECT_TRUE(read(kept).contains("A TYPED in the window.")) << read(kept).toStdString();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(control->CurrentDocumentPath().value, QFileInfo(b).absoluteFilePath());
        EXPECT_FALSE(plainPage(control).contains(QStringLiteral("A TYPED")));
    }
    // The same page saved under a new name is no other page: Save Code writes the
    // window's code into the file the page now is, asking for no name.
    const QString a = write(QStringLiteral("same.html"), aBytes);
    const QString renamed = dir.filePath(QStringLiteral("renamed.html"));
    open(a);
    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    editor->CE1->SetText(editor->CE1->Text().replace(QStringLiteral("Page A text."), QStringLiteral("A TYPED in the window.")));
    QSignalSpy complete(control, &EditControl::DocumentComplete);
    saveAnswers = {renamed};
    form->FileSaveAs_Click();
    while (control->CurrentDocumentPath().value != QFileInfo(renamed).absoluteFilePath() || !complete.count())
        ASSERT_TRUE(complete.wait(kWait));
    ASSERT_TRUE(saveAnswers.isEmpty());
    messages.clear();
    answer = platform::MsgAnswer::Yes;
    editor->CmdOK_Click();
    EXPECT_TRUE(saveAnswers.isEmpty());
    EXPECT_TRUE(read(renamed).contains("A TYPED in the window.")) << read(renamed).toStdString();
    EXPECT_EQ(read(a), aBytes);
    EXPECT_FALSE(editor->isVisible());
}

// A long run of edits (typing, Enter, Backspace, the toolbar's formats, the code pane's
// Update Code, a word typed over a selection that crosses a tag), reads (Send Source, View
// HTML Source, the page map, the code pane's Edit Object) and saves (Save, Save As), drawn
// at random over a page with no-break spaces and line ends beside its tags and references
// standing for letters: every file written reads as the page at that moment, and keeps the
// last paragraph, which no edit reaches, as read. A word typed keeps every no-break space
// and line end it did not take away, and one Undo takes it back, one Redo brings it back.
TEST_F(PageKeepingTest, EverySaveInARandomRunThroughTheWindowWritesThePageAsItIs)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QByteArray page = "<html><head><title>Run</title></head><body>\n<h1 id=\"h\">Heading caf\xC3\xA9</h1>\n";
    for (int i = 0; i < 10; ++i) {
        if (i % 2)
            page += "<p>Paragraph " + QByteArray::number(i) + " with <b>bold</b> and <i>some</i> words.</p>\n";
        else
            page += "<p>Paragraph " + QByteArray::number(i) + " with&nbsp;<b>bold</b>&nbsp;and&#160;<i>some&nbsp;more</i>\n"
                    "words &fjlig;ord&nbsp;\n<span>at</span>&nbsp; end.</p>\n";
    }
    const QByteArray kept = "<address>kept&nbsp;<b>as</b>&nbsp;read &fjlig;\nin &#102;ull</address>\n";
    page += "<ul><li>one</li><li>two</li></ul>\n" + kept + "</body></html>\n";
    QString current = write(QStringLiteral("run.html"), page);
    open(current);
    const auto focusPage = [this] { clickInto(QStringLiteral("body > *")); };
    const auto selectSomewhere = [this](quint32 which, quint32 at, quint32 length) {
        evaluate(QStringLiteral("(function(a,b,c){var w=document.createTreeWalker(document.body,4),ts=[];"
                                "for(var n=w.nextNode();n;n=w.nextNode())"
                                "if(/\\S/.test(n.data)&&n.parentNode.closest('h1,h2,p,li,div'))ts.push(n);"
                                "if(!ts.length)return;var t=ts[a%ts.length],x=b%(t.data.length+1),"
                                "y=Math.min(t.data.length,x+c);var r=document.createRange();r.setStart(t,x);r.setEnd(t,y);"
                                "var s=getSelection();s.removeAllRanges();s.addRange(r);})(%1,%2,%3)")
                     .arg(which)
                     .arg(at)
                     .arg(length));
        // A command's answer carries the state the selection left.
        ASSERT_FALSE(control->ExecCommand(5012, EditControl::kDontPrompt).error.failed());
    };
    const QStringList formats = {QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underline"),
                                 QStringLiteral("Center"), QStringLiteral("Indent")};
    // The no-break spaces and line ends of the page's text, less those of the selection.
    const auto blanksLeft = [this] {
        return evaluate(QStringLiteral("(function(){var s=getSelection(),c=function(t){return (t.match(/[\\u00a0\\n]/g)"
                                       "||[]).length;};var n=c(document.body.textContent);"
                                       "if(s.rangeCount)n-=c(s.getRangeAt(0).cloneContents().textContent);return n;})()"))
            .toInt();
    };
    // A word typed at the selection (or pasted, or committed by an input method): it keeps
    // the blanks it does not take away, one Undo takes it back and one Redo brings it back.
    QSignalSpy changed(control, &EditControl::DisplayChanged);
    const auto reach = [&](const QString& wanted, const char* what) {
        for (;;) {
            const qsizetype seen = changed.count();
            if (documentOf(control) == wanted)
                return;
            if (changed.count() == seen)
                ASSERT_TRUE(changed.wait(kWait)) << what << ": " << body().toStdString();
        }
    };
    const auto history = [this](Qt::Key key) {
        QTest::keyClick(control->edit()->view()->focusProxy(), key, Qt::ControlModifier);
    };
    // The page before the word and after it.
    const auto typeOver = [&](const QString& word, quint32 way = 0) {
        const QString before = documentOf(control);
        const int blanks = blanksLeft();
        QWidget* target = control->edit()->view()->focusProxy();
        if (way == 1) {
            auto* data = new QMimeData;
            data->setText(word);
            QApplication::clipboard()->setMimeData(data);
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        } else if (way == 2) {
            QInputMethodEvent composing(word.left(2), {});
            QCoreApplication::sendEvent(target, &composing);
            QInputMethodEvent commit;
            commit.setCommitString(word);
            QCoreApplication::sendEvent(target, &commit);
        }
        if (way == 0)
            typeIntoPage(control, word);
        while (way != 0 && !plainPage(control).contains(word)) {
            if (!changed.wait(kWait)) {
                ADD_FAILURE() << "the word did not reach the page: " << word.toStdString();
                break;
            }
        }
        EXPECT_EQ(blanksLeft(), blanks) << "the typing respelled a blank: " << body().toStdString();
        return std::pair{before, documentOf(control)};
    };
    focusPage();
    std::mt19937 random(61u);
    int saves = 0;
    for (int step = 0; step < 80; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const quint32 kind = random() % 11;
        if (kind <= 1) {
            selectSomewhere(random(), random(), 0);
            const quint32 extra = random() % 4;
            if (extra == 0)
                QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Return);
            else if (extra == 1)
                QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Backspace);
            if (extra <= 1) {
                typeIntoPage(control, QStringLiteral("t%1x").arg(step));
            } else {
                const auto [before, after] = typeOver(QStringLiteral("t%1x").arg(step));
                history(Qt::Key_Z);
                reach(before, "one Undo did not take the word back");
                history(Qt::Key_Y);
                reach(after, "one Redo did not bring the word back");
            }
        } else if (kind >= 9) {
            // A word typed at a caret, then one over a selection from a place in one text to
            // a place in the next one of its paragraph, past the tag between them, or at a
            // caret in a text holding a no-break space: each Undo takes one back, each Redo
            // brings one back.
            selectSomewhere(random(), random(), 0);
            const auto [first, typed] = typeOver(QStringLiteral("t%1x").arg(step));
            const bool crossed =
                evaluate(QStringLiteral("(function(a,b,c,d){var w=document.createTreeWalker(document.body,4),ts=[];"
                                        "for(var n=w.nextNode();n;n=w.nextNode())"
                                        "if(n.parentNode.closest('h1,p,li'))ts.push(n);"
                                        "var pairs=[];for(var i=0;i+1<ts.length;i++)if(d?ts[i].data.indexOf('\\u00a0')>=0:"
                                        "ts[i].parentNode.closest('h1,p,li')===ts[i+1].parentNode.closest('h1,p,li')"
                                        "&&ts[i+1].length)pairs.push(i);"
                                        "if(!pairs.length)return false;var i=pairs[a%pairs.length],t=ts[i],u=d?t:ts[i+1];"
                                        "var r=document.createRange(),at=[];for(var k=0;d&&k<t.length;k++)"
                                        "if(t.data[k]==='\\u00a0')at.push(k+(c&1));"
                                        "r.setStart(t,d?at[b%at.length]:b%(t.length+1));"
                                        "if(d)r.collapse(true);else r.setEnd(u,1+c%u.length);"
                                        "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})(%1,%2,%3,%4)")
                             .arg(random())
                             .arg(random())
                             .arg(random())
                             .arg(random() % 2))
                    .toBool();
            if (crossed) {
                ASSERT_FALSE(control->ExecCommand(5012, EditControl::kDontPrompt).error.failed());
                // Typed, pasted with the keyboard or committed by an input method.
                const auto [before, after] = typeOver(QStringLiteral("c%1x").arg(step), random() % 3);
                history(Qt::Key_Z);
                reach(before, "one Undo did not take the word back");
                history(Qt::Key_Z);
                reach(first, "the second Undo did not take the word before it back");
                history(Qt::Key_Y);
                reach(typed, "one Redo did not bring the word before back alone");
                history(Qt::Key_Y);
                reach(after, "the second Redo did not bring the word back");
            }
        } else if (kind == 2) {
            selectSomewhere(random(), random(), 1 + random() % 6);
            form->Toolbar1_ButtonClick(formats.at(int(random() % formats.size())));
        } else if (kind == 3) {
            // The code pane: Edit Object reads the element at the selection; Update Code
            // puts the pane's text in its place.
            selectSomewhere(random(), random(), 1 + random() % 4);
            form->nmuEditObj2_Click();
            if (random() % 2) {
                form->setCodePaneText(QStringLiteral("<span>pane %1</span>").arg(step));
                form->CmdUpdate_Click();
            }
        } else if (kind == 4) {
            switch (random() % 3) {
            case 0: form->CopyHTML_Click(); break;
            case 1: form->HTMLSource_Click(); break;
            default:
                form->Command6_Click();
                form->closePageMap();
                break;
            }
        } else if (kind <= 7) {
            item(QStringLiteral("FileSave"))->trigger();
            ++saves;
            ASSERT_EQ(readsAsPage(control, QString::fromUtf8(read(current))), QString()) << "save " << saves;
            EXPECT_TRUE(read(current).contains(kept)) << "save " << saves << ": " << read(current).toStdString();
        } else {
            const QString next = dir.filePath(QStringLiteral("run%1.html").arg(step));
            saveAnswers = {next};
            const QString now = documentOf(control);
            QSignalSpy complete(control, &EditControl::DocumentComplete);
            item(QStringLiteral("FileSaveAs"))->trigger();
            ++saves;
            ASSERT_EQ(readsAsPage(control, QString::fromUtf8(read(next)), now), QString()) << "save as " << saves;
            EXPECT_TRUE(read(next).contains(kept)) << "save as " << saves << ": " << read(next).toStdString();
            current = next;
            while (control->CurrentDocumentPath().value != QFileInfo(next).absoluteFilePath() || !complete.count())
                ASSERT_TRUE(complete.wait(kWait));
            focusPage();
        }
    }
    EXPECT_GT(saves, 15);
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// A blank beside a line break (<br>) shows only as a no-break space: a plain one there is
// dropped from view. Blanks typed at a line's end before the break, and the blank left
// first on a line when what stood before it is deleted, stay seen as the engine spells
// them: the window shows them, Save writes them, and Undo and Redo bring back each state.
TEST_F(PageKeepingTest, BlanksBesideALineBreakStaySeenAfterAKey)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* name;
        const char* file;
        QByteArray paragraph;  // the page's one edited paragraph, id "p"
        const char* place;     // script placing the selection, `p` the paragraph
        std::function<void(QWidget*)> keys;
        QString shown;         // the paragraph's text as the window shows it after the keys
    };
    const std::vector<Row> rows = {
        {"two blanks and a letter typed at a line's end", "typed.html",
         "<p id=\"p\">a<br>next</p>",
         "r.setStart(p.firstChild,1);r.collapse(true);",
         [](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Space);
             QTest::keyClick(w, Qt::Key_Space);
             QTest::keyClicks(w, QStringLiteral("b"));
         },
         QStringLiteral("a  b\nnext")},
        {"a word deleted first on a line, the blank after it kept", "deleted.html",
         "<p id=\"p\">one<br><b>x</b> three</p>",
         "r.selectNodeContents(p.querySelector('b'));",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Backspace); },
         QStringLiteral("one\n three")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray head = "<html><head><title>Blanks</title></head><body>\n<h1>Kept&nbsp;as read</h1>\n";
        const QByteArray tail = "\n<p>after&nbsp;<i>it</i>\n</p>\n</body>\n</html>\n";
        const QString path = write(QString::fromLatin1(row.file), head + row.paragraph + tail);
        open(path);
        clickInto(QStringLiteral("#p"));
        evaluate(QStringLiteral("(function(){var p=document.getElementById('p'),r=document.createRange();%1"
                                "var s=getSelection();s.removeAllRanges();s.addRange(r);})()")
                     .arg(QString::fromLatin1(row.place)));
        ASSERT_FALSE(control->ExecCommand(5012, EditControl::kDontPrompt).error.failed());
        const QString before = documentOf(control);
        // What the window shows of the paragraph, its no-break spaces as blanks.
        const auto shown = [this] {
            return evaluate(QStringLiteral("document.getElementById('p').innerText.replace(/\\u00a0/g,' ')")).toString();
        };
        QSignalSpy changed(control, &EditControl::DisplayChanged);
        const auto reach = [&](const std::function<bool()>& done, const char* what) {
            for (;;) {
                const qsizetype seen = changed.count();
                if (done())
                    return;
                if (changed.count() == seen)
                    ASSERT_TRUE(changed.wait(kWait)) << what << ": " << body().toStdString();
            }
        };
        row.keys(control->edit()->view()->focusProxy());
        reach([&] { return shown() == row.shown; }, "the window does not show the blanks");
        const QString after = documentOf(control);

        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(path);
        EXPECT_EQ(readsAsPage(control, QString::fromUtf8(saved)), QString()) << "Save wrote another page than shown";
        EXPECT_TRUE(saved.startsWith(head) && saved.endsWith(tail)) << "cmp: " << saved.toStdString();

        const auto history = [this](Qt::Key key) {
            QTest::keyClick(control->edit()->view()->focusProxy(), key, Qt::ControlModifier);
        };
        history(Qt::Key_Z);
        reach([&] { return documentOf(control) == before; }, "one Undo did not take the keys back");
        history(Qt::Key_Y);
        reach([&] { return documentOf(control) == after; }, "one Redo did not bring the keys back");
        EXPECT_EQ(shown(), row.shown);
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(path), saved) << "cmp: Save after Undo and Redo wrote other bytes";
    }
}

// Numeric character references made the characters they stand for.
QString resolved(const QString& text)
{
    static const QRegularExpression reference(QStringLiteral("&#([0-9]+);"));
    QString out;
    qsizetype at = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const char32_t code = m.captured(1).toUInt();
        out += QString::fromUcs4(&code, 1);
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

struct CharsetRow {
    const char* charset; // as the page declares it, and as iconv reads it
    const char* native;  // letters of the charset (UTF-8), in the page and typed
    const char* typed;   // how " café £5 Ž" is written: the charset's own letters or references
};

// Pages declaring an 8-bit charset: the design view shows their letters, and what is typed
// is saved in that charset (a character it lacks as a reference), as iconv reads it back.
TEST_F(PageKeepingTest, PagesInAnEightBitCharsetAreShownAndSavedInIt)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const CharsetRow rows[] = {
        {"windows-1251", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", " caf&#233; &#163;5 &#381;"},
        {"ISO-8859-2", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85", " caf\xC3\xA9 &#163;5 \xC5\xBD"},
        {"KOI8-R", "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C", " caf&#233; &#163;5 &#381;"},
        {"KOI8-U", "\xD0\x87\xD0\xB6\xD0\xB0\xD0\xBA", " caf&#233; &#163;5 &#381;"},
        {"windows-1250", "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", " caf\xC3\xA9 &#163;5 \xC5\xBD"},
        {"ISO-8859-5", "\xD0\xA9\xD1\x83\xD0\xBA\xD0\xB0", " caf&#233; &#163;5 &#381;"},
        {"ISO-8859-7", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1", " caf&#233; \xC2\xA3" "5 &#381;"},
        {"ISO-8859-15", "\xC5\x92uvre \xE2\x82\xAC", " caf\xC3\xA9 \xC2\xA3" "5 \xC5\xBD"},
        {"windows-1257", "\xC4\x84\xC5\xBEuolas", " caf\xC3\xA9 \xC2\xA3" "5 \xC5\xBD"},
        {"IBM866", "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB1\xD0\xB0", " caf&#233; &#163;5 &#381;"},
    };
    for (const CharsetRow& row : rows) {
        SCOPED_TRACE(row.charset);
        const QString charset = QString::fromLatin1(row.charset);
        const QString native = QString::fromUtf8(row.native);
        const QByteArray utf8 = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
                                QByteArray(row.charset) + "\"><title>T</title></head><body>\n<p id=\"p\">" +
                                QByteArray(row.native) + "</p>\n</body></html>\n";
        const std::optional<QByteArray> bytes = testenv::iconv(utf8, QStringLiteral("UTF-8"), charset);
        ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
        const QString path = write(QStringLiteral("charset.html"), *bytes);
        open(path);
        EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('p').textContent")).toString(), native);

        clickInto(QStringLiteral("#p"));
        evaluate(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents("
                                "document.getElementById('p'));r.collapse(false);var s=getSelection();"
                                "s.removeAllRanges();s.addRange(r);})()"));
        // Typed as a keyboard of the page's language types: through the input method.
        const QString typed = QStringLiteral(" caf\u00E9 \u00A35 \u017D ") + native;
        QInputMethodEvent input;
        input.setCommitString(typed);
        QCoreApplication::sendEvent(control->edit()->view()->focusProxy(), &input);
        QSignalSpy changed(control, &EditControl::DisplayChanged);
        while (!plainPage(control).contains(typed))
            ASSERT_TRUE(changed.wait(kWait)) << "the typing did not reach the page";

        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(path);
        const std::optional<QByteArray> back = testenv::iconv(saved, charset, QStringLiteral("UTF-8"));
        ASSERT_TRUE(back.has_value()) << "the saved file is not " << row.charset << ": " << saved.toStdString();
        const QString text = QString::fromUtf8(*back);
        EXPECT_TRUE(text.contains(QStringLiteral("<p id=\"p\">") + native + QString::fromUtf8(row.typed) +
                                  QStringLiteral(" ") + native + QStringLiteral("</p>")))
            << text.toStdString();
        EXPECT_EQ(readsAsPage(control, resolved(text)), QString());
        EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    }
}

struct GuessedRow {
    const char* charset; // as iconv names it
    const char* native;  // letters of the charset (UTF-8) in the page
    const char* typed;   // letters the author types: the charset's own and one it lacks
};

// "あ" is 82 A0 in Shift_JIS: the byte 0xA0 inside a character.
constexpr GuessedRow kGuessedRows[] = {
    {"Shift_JIS", "第1章 あいう", "漢字 é"},      {"EUC-JP", "第1章 あいう", "漢字 ب"},
    {"ISO-2022-JP", "第1章 あいう", "漢字 é"},    {"GBK", "第一章 中文页面", "汉字 ب"},
    {"Big5", "第一章 中文頁面", "漢字 é"},         {"EUC-KR", "제1장 한국어", "한글 ب"},
    {"KOI8-R", "Съешь же ещё", "Щиюъ 中"},        {"windows-1251", "Привет, мир", "Жук é"},
};

// The page (UTF-8, in the engine's own form, so that only the charset can change the
// bytes of an unedited save), its declaration where `declared` says.
QByteArray guessedPageUtf8(const GuessedRow& row, testenv::Declared declared, const QByteArray& typed = {})
{
    const QByteArray body = "<body>\n<p id=\"p\">" + QByteArray(row.native) + typed + "</p>\n</body></html>";
    switch (declared) {
    case testenv::Declared::Late:
        return "<html><head><title>T</title><style>\n" +
               QByteArray("p.note { margin: 0 0 1em 0; color: #333 }\n").repeated(1600) + "</style><meta charset=\"" +
               row.charset + "\"></head>" + body;
    case testenv::Declared::XmlOnly:
        return "<?xml version=\"1.0\" encoding=\"" + QByteArray(row.charset) + "\"?><html><head><title>T</title></head>" +
               body;
    case testenv::Declared::None: break;
    }
    return "<html><head><title>T</title></head>" + body;
}

class GuessedPageTable : public PageKeepingTest,
                         public ::testing::WithParamInterface<std::tuple<testenv::Declared, GuessedRow>> {};

// A page whose declaration the prescan misses (late after a long head, only in the XML
// declaration) or that has none, in each charset, through the design view: Open, Save
// unedited (its very bytes, unasked), type a letter of the charset and one it lacks,
// Save (a page without a declaration asks which charset: Cancel writes nothing, the
// charset named writes the edit in it, every other byte as it was; a byte 0xA0 inside a
// character is never "&nbsp;"), type again and Save (not asked again), reopen (shown in
// its charset). Every file is read back by iconv and compared with the page plus exactly
// the edits, a letter the charset lacks as a reference.
TEST_P(GuessedPageTable, DesignViewKeepsThePageInItsCharset)
{
    const auto [declared, row] = GetParam();
    if (declared == testenv::Declared::None && QByteArray(row.charset) == "ISO-2022-JP")
        GTEST_SKIP() << "not applicable: without a declaration ISO-2022-JP's 7-bit runs are read as markup by the "
                        "engine before anything is asked";
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString charset = QString::fromLatin1(row.charset);
    const QString native = QString::fromUtf8(row.native);
    const std::optional<QByteArray> bytes = testenv::iconv(guessedPageUtf8(row, declared), QStringLiteral("UTF-8"), charset);
    ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
    const QString path = write(QStringLiteral("guessed.html"), *bytes);
    open(path);
    ASSERT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();

    item(QStringLiteral("FileSave"))->trigger(); // unedited: never asked
    EXPECT_EQ(read(path).toHex(' '), bytes->toHex(' ')) << "an unedited page comes back as it was";

    const auto typeAtEnd = [&](const QString& typed) {
        clickInto(QStringLiteral("#p"));
        evaluate(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents("
                                "document.getElementById('p'));r.collapse(false);var s=getSelection();"
                                "s.removeAllRanges();s.addRange(r);})()"));
        testenv::typeThroughInputMethod(control->edit()->view()->focusProxy(), typed);
        QSignalSpy changed(control, &EditControl::DisplayChanged);
        while (!plainPage(control).contains(typed))
            ASSERT_TRUE(changed.wait(kWait)) << "the typing did not reach the page";
    };
    const auto readBack = [&]() -> QString {
        const QByteArray saved = read(path);
        const std::optional<QByteArray> back = testenv::iconv(saved, charset, QStringLiteral("UTF-8"));
        if (!back)
            return QStringLiteral("<not %1: %2>").arg(charset, QString::fromLatin1(saved.toHex(' ')));
        return resolved(QString::fromUtf8(*back));
    };
    const bool guessed = declared == testenv::Declared::None;
    const QByteArray typed = " " + QByteArray(row.typed);
    typeAtEnd(QString::fromUtf8(typed));
    if (guessed) {
        testenv::CharsetAnswers cancel({std::nullopt});
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(cancel.asked.size(), 1);
        EXPECT_EQ(read(path), *bytes) << "a cancelled question writes nothing";
    }
    QSignalSpy complete(control, &EditControl::DocumentComplete);
    {
        // Asked only about a page without a declaration (anything else fails the test).
        testenv::CharsetAnswers answers({guessed ? platform::Charsets::encodingForLabel(row.charset)
                                                 : std::optional<QByteArray>()});
        if (!guessed)
            testenv::failOnCharsetQuestion();
        item(QStringLiteral("FileSave"))->trigger();
        if (guessed)
            EXPECT_EQ(answers.asked.size(), 1);
    }
    EXPECT_EQ(readBack(), QString::fromUtf8(guessedPageUtf8(row, declared, typed)));
    // The page read again may have come in already: waited for only while it has not.
    for (qsizetype seen = -1; evaluate(QStringLiteral("document.getElementById('p').textContent")).toString() !=
                              native + QString::fromUtf8(typed);
         seen = complete.count()) {
        if (complete.count() == seen)
            ASSERT_TRUE(complete.wait(kWait)) << "the page is not shown as read in " << row.charset;
    }

    typeAtEnd(QStringLiteral("!"));
    item(QStringLiteral("FileSave"))->trigger(); // the answer holds
    EXPECT_EQ(readBack(), QString::fromUtf8(guessedPageUtf8(row, declared, typed + "!")));

    open(path);
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('p').textContent")).toString(),
              native + QString::fromUtf8(typed) + QStringLiteral("!"))
        << "reopened, the page is read in the charset named for it";
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// The same pages through the source window (F9) and Save Code: the text typed there is
// written in the page's charset, every other byte as it was; a page without a declaration
// asks once which charset it is in (the engine's "&nbsp;" for a byte 0xA0 inside a
// character is no edit), and the answer holds for the next Save Code.
TEST_P(GuessedPageTable, SaveCodeKeepsThePageInItsCharset)
{
    const auto [declared, row] = GetParam();
    if (declared == testenv::Declared::None && QByteArray(row.charset) == "ISO-2022-JP")
        GTEST_SKIP() << "not applicable: without a declaration ISO-2022-JP's 7-bit runs are read as markup by the "
                        "engine before anything is asked";
    const QString charset = QString::fromLatin1(row.charset);
    const std::optional<QByteArray> bytes = testenv::iconv(guessedPageUtf8(row, declared), QStringLiteral("UTF-8"), charset);
    ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
    const QString path = write(QStringLiteral("guessed.html"), *bytes);
    open(path);
    const auto saveCode = [&](const QString& typed) {
        form->HTMLSource_Click();
        frmCodeEditor* editor = form->codeEditor();
        QString text = editor->CE1->Text();
        text.replace(QStringLiteral("</p>"), typed + QStringLiteral("</p>"));
        editor->CE1->SetText(text);
        editor->CmdOK_Click();
    };
    const auto readBack = [&]() -> QString {
        const QByteArray saved = read(path);
        const std::optional<QByteArray> back = testenv::iconv(saved, charset, QStringLiteral("UTF-8"));
        if (!back)
            return QStringLiteral("<not %1: %2>").arg(charset, QString::fromLatin1(saved.toHex(' ')));
        return resolved(QString::fromUtf8(*back));
    };
    const bool guessed = declared == testenv::Declared::None;
    const QByteArray typed = " " + QByteArray(row.typed);
    {
        testenv::CharsetAnswers answers({platform::Charsets::encodingForLabel(row.charset)});
        saveCode(QString::fromUtf8(typed));
        EXPECT_EQ(answers.asked.size(), guessed ? 1 : 0);
    }
    EXPECT_EQ(readBack(), QString::fromUtf8(guessedPageUtf8(row, declared, typed)));
    saveCode(QStringLiteral("!")); // not asked again: a question fails the test
    EXPECT_EQ(readBack(), QString::fromUtf8(guessedPageUtf8(row, declared, typed + "!")));
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

std::string guessedCellName(const ::testing::TestParamInfo<GuessedPageTable::ParamType>& info)
{
    static const char* const kDeclared[] = {"Late", "XmlOnly", "None"};
    std::string name = std::string(kDeclared[int(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).charset;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(DeclarationsAndCharsets, GuessedPageTable,
                         ::testing::Combine(::testing::Values(testenv::Declared::Late, testenv::Declared::XmlOnly,
                                                              testenv::Declared::None),
                                            ::testing::ValuesIn(kGuessedRows)),
                         guessedCellName);

struct MultiByteRow {
    const char* charset; // as the page declares it, and as iconv reads it
    const char* native;  // letters of the charset (UTF-8), in the page and typed again
};

// Pages declaring a multi-byte charset, written by iconv: the design view shows their
// letters, an unedited save gives the very bytes back, and typed letters (the charset's
// own, and "é" and "€" where it lacks them) are saved in it, as iconv reads it back; a
// character the charset lacks is a reference. A page declaring a charset no converter
// knows is not edited: it opens in the read-only view with the reason.
TEST_F(PageKeepingTest, PagesInAMultiByteCharsetAreShownAndSavedInIt)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const MultiByteRow rows[] = {
        {"Shift_JIS", "第1章 あいう"},
        {"EUC-JP", "第1章 あいう"},
        {"GB18030", "第一章 中文"},
        {"Big5", "第一章 中文"},
        {"EUC-KR", "제1장 한국어"},
    };
    for (const MultiByteRow& row : rows) {
        SCOPED_TRACE(row.charset);
        const QString charset = QString::fromLatin1(row.charset);
        const QString native = QString::fromUtf8(row.native);
        const QByteArray utf8 = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
                                QByteArray(row.charset) + "\"><title>T</title></head><body>\n<p id=\"p\">" +
                                QByteArray(row.native) + "</p>\n</body></html>";
        // In the engine's own form (nothing after </html>), so that only the charset can
        // change the bytes of an unedited save.
        const std::optional<QByteArray> bytes = testenv::iconv(utf8, QStringLiteral("UTF-8"), charset);
        ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
        const QString path = write(QStringLiteral("multibyte.html"), *bytes);
        open(path);
        EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('p').textContent")).toString(), native);

        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(path).toHex(' '), bytes->toHex(' ')) << "an unedited page comes back as it was";

        clickInto(QStringLiteral("#p"));
        evaluate(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents("
                                "document.getElementById('p'));r.collapse(false);var s=getSelection();"
                                "s.removeAllRanges();s.addRange(r);})()"));
        const QString typed = QStringLiteral(" caf\u00E9 \u20AC ") + native;
        QInputMethodEvent input;
        input.setCommitString(typed);
        QCoreApplication::sendEvent(control->edit()->view()->focusProxy(), &input);
        QSignalSpy changed(control, &EditControl::DisplayChanged);
        while (!plainPage(control).contains(typed))
            ASSERT_TRUE(changed.wait(kWait)) << "the typing did not reach the page";

        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(path);
        const std::optional<QByteArray> back = testenv::iconv(saved, charset, QStringLiteral("UTF-8"));
        ASSERT_TRUE(back.has_value()) << "the saved file is not " << row.charset << ": " << saved.toHex(' ').toStdString();
        const QString text = QString::fromUtf8(*back);
        EXPECT_TRUE(resolved(text).contains(QStringLiteral("<p id=\"p\">") + native + typed + QStringLiteral("</p>")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("&nbsp;"))) << text.toStdString();
        EXPECT_EQ(readsAsPage(control, resolved(text)), QString());
        EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    }

    // A charset no converter knows: the page is shown read-only, and the reason said.
    const QByteArray unknown = "<html><head><meta charset=\"x-unknown-charset\"><title>T</title></head><body>\n"
                               "<p id=\"p\">\x82\xA0\xE9</p>\n</body></html>\n";
    const QString path = write(QStringLiteral("unknown.html"), unknown);
    QString file = path;
    form->DHTMLLoad2(file);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("x-unknown-charset"))) << messages.last().text.toStdString();
    messages.clear();
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_EQ(read(path), unknown) << "nothing is written over it";
    messages.clear();
}

// A page whose bytes are not all the charset's it declares opens read-only, shown as
// Windows-1252 with every byte kept. Typed into its source (F9) and written by Save Code,
// a letter goes in in the declared charset, a reference for one it lacks, never as a
// Windows-1252 byte that joins the next byte; the line of stray bytes keeps them.
TEST_F(PageKeepingTest, SaveCodeWritesALetterTypedIntoAPageWithStrayBytesInItsDeclaredCharset)
{
    const QByteArray head = "<html><head><meta charset=\"shift_jis\"><title>T</title></head><body>\n"
                            "<p id=\"p\">\x82\xA0\x82\xFF</p>\n";
    const struct {
        const char* typed;
        QByteArray line; // the last paragraph as written
    } rows[] = {
        {"\u00E9", "<p>&#233;end</p>"},
        {"\u6F22", "<p>\x8A\xBF" "end</p>"},
        {"x", "<p>xend</p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const QString path = write(QStringLiteral("stray.html"), head + "<p>end</p>\n</body></html>\n");
        QString file = path;
        form->DHTMLLoad2(file);
        messages.clear(); // the page opens read-only, and says why
        form->HTMLSource_Click();
        frmCodeEditor* editor = form->codeEditor();
        editor->CE1->setFocus();
        editor->CE1->setCursorPosition(2, 3);
        testenv::typeThroughInputMethod(editor->CE1, QString::fromUtf8(row.typed));
        editor->CmdOK_Click();
        EXPECT_EQ(read(path).toHex(' '), QByteArray(head + row.line + "\n</body></html>\n").toHex(' '));
        // The page, read again, is read-only again, and says why; nothing else is said.
        for (const platform::MessageRequest& message : messages)
            EXPECT_TRUE(message.text.contains(QStringLiteral("not all characters of the charset"))) << message.text.toStdString();
        messages.clear();
    }
}

// A character a Shift_JIS page lacks inside a script: a reference there would be other
// text, so the save asks. No writes nothing; Yes writes UTF-8 declaring UTF-8 (read back
// by iconv), and the page shown then declares UTF-8 too, so that the next save agrees.
// Another program appends to the page's file while Save asks whether to write UTF-8: the
// write, after the question, asks before going over that change; No keeps it.
TEST_F(PageKeepingTest, AChangeMadeWhileTheSaveAsksIsNotWrittenOverUnasked)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray mine = "<html><head><meta charset=\"windows-1252\"><title>T</title>"
                            "<script>var s = 'x';</script></head><body>\n<p id=\"p\">caf\xe9</p>\n</body></html>";
    const QString path = write(QStringLiteral("western.html"), mine);
    open(path);
    evaluate(QStringLiteral("document.querySelector('script').text = \"var s = '\u0416';\"; 0"));
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        messages.append(r);
        if (r.text.contains(QStringLiteral("UTF-8"))) {
            QFile other(path);
            EXPECT_TRUE(other.open(QIODevice::Append));
            other.write("added elsewhere\n");
            return platform::MsgAnswer::Yes;
        }
        return platform::MsgAnswer::No;
    });
    item(QStringLiteral("FileSave"))->trigger();
    ASSERT_EQ(messages.size(), 2) << messages.value(0).text.toStdString();
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("changed by another program"))) << messages[1].text.toStdString();
    EXPECT_EQ(read(path), mine + "added elsewhere\n") << "cmp";
}

TEST_F(PageKeepingTest, ACharacterTheCharsetLacksInAScriptAsksToSaveAsUtf8)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray utf8 = "<html><head><meta charset=\"Shift_JIS\"><title>T</title>"
                            "<script>var s = 'x';</script></head><body>\n<p id=\"p\">第1章 あいう</p>\n</body></html>";
    const std::optional<QByteArray> bytes = testenv::iconv(utf8, QStringLiteral("UTF-8"), QStringLiteral("Shift_JIS"));
    ASSERT_TRUE(bytes.has_value());
    const QString path = write(QStringLiteral("script.html"), *bytes);
    open(path);
    evaluate(QStringLiteral("document.querySelector('script').text = \"var s = '\u00E9';\"; 0"));

    answer = platform::MsgAnswer::No;
    item(QStringLiteral("FileSave"))->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(read(path), *bytes) << "No writes nothing";

    messages.clear();
    answer = platform::MsgAnswer::Yes;
    QSignalSpy complete(control, &EditControl::DocumentComplete);
    item(QStringLiteral("FileSave"))->trigger();
    ASSERT_EQ(messages.size(), 1);
    messages.clear();
    const QByteArray saved = read(path);
    const std::optional<QByteArray> back = testenv::iconv(saved, QStringLiteral("UTF-8"), QStringLiteral("UTF-8"));
    ASSERT_TRUE(back.has_value()) << saved.toHex(' ').toStdString();
    EXPECT_EQ(platform::Charsets::prescan(saved).encoding, QByteArray("utf-8"));
    EXPECT_TRUE(back->contains("var s = '\xC3\xA9';")) << back->toStdString();
    EXPECT_TRUE(back->contains("<p id=\"p\">第1章 あいう</p>")) << back->toStdString();

    while (complete.isEmpty())
        ASSERT_TRUE(complete.wait(kWait));
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
    EXPECT_EQ(read(path), saved) << "the page shown declares UTF-8 as its file does";

    // The same through the source editor's Update Code, which writes the page itself.
    const QString second = write(QStringLiteral("source.html"), *bytes);
    open(second);
    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    const QString source = control->DocumentHTML().value.replace(QStringLiteral("var s = 'x';"),
                                                                 QStringLiteral("var s = '\u00E9';"));
    editor->CE1->SetText(source);
    answer = platform::MsgAnswer::No;
    editor->CmdOK_Click();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(read(second), *bytes) << "No writes nothing";
    messages.clear();
    answer = platform::MsgAnswer::Yes;
    {
        QSignalSpy reloaded(control, &EditControl::DocumentComplete);
        editor->CmdOK_Click();
        ASSERT_EQ(messages.size(), 1);
        messages.clear();
        const QByteArray written = read(second);
        EXPECT_EQ(platform::Charsets::prescan(written).encoding, QByteArray("utf-8"));
        const std::optional<QByteArray> text = testenv::iconv(written, QStringLiteral("UTF-8"), QStringLiteral("UTF-8"));
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->contains("var s = '\xC3\xA9';")) << text->toStdString();
        EXPECT_TRUE(text->contains("第1章 あいう")) << text->toStdString();
        while (reloaded.isEmpty())
            ASSERT_TRUE(reloaded.wait(kWait));
    }
    messages.clear();
}

struct InsertRow {
    const char* name;
    const char* page;
    const char* selector;
    int from, to;
    std::function<void(MainForm&)> command;
    const char* expected;
};

TEST_F(PageKeepingTest, CommandsInsertTheAuthorsMarkupAndChangeOnlyTheSelection)
{
    const QList<InsertRow> rows = {
        {"strike on a word", "<p id=\"p\">one two three</p>", "#p", 4, 7,
         [](MainForm& f) { f.mnuTXTFormat_Click(1); }, "<p id=\"p\">one <strike>two</strike> three</p>"},
        {"superscript on a selected element", "<p id=\"p\">one <b id=\"b\">two</b> three</p>", "#b", -1, -1,
         [](MainForm& f) { f.mnuTXTFormat_Click(2); }, "<p id=\"p\">one <sup><b id=\"b\">two</b></sup> three</p>"},
        {"subscript at the start of a paragraph", "<p id=\"p\">one two</p>", "#p", 0, 3,
         [](MainForm& f) { f.mnuTXTFormat_Click(3); }, "<p id=\"p\"><sub>one</sub> two</p>"},
        {"bookmark link keeps its address", "<p id=\"p\">one two</p>", "#p", 4, 4,
         [](MainForm& f) { f.mnuJavaBookmark_Click(); },
         "<p id=\"p\">one <a href=\"javascript:window.external.AddFavorite('http://INSERT YOUR SIDE HERE')\" <=\"\">"
         "Click here to ADD this site to bookmarks</a>two</p>"},
        {"page break inside a paragraph", "<p id=\"p\">first second</p>", "#p", 6, 6,
         [](MainForm& f) { f.mnuTXTFormat_Click(4); },
         "<p id=\"p\">first </p><p style=\"page-break-before:always;\">&nbsp;</p><p>second</p>"},
        {"layer inside a paragraph", "<p id=\"p\">first second</p>", "#p", 6, 6,
         [](MainForm& f) { f.mnuInsframes_Click(8); },
         "<p id=\"p\">first </p><div id=\"layer1\" style=\"width:200px; height:200px; position:absolute; left:0px; "
         "top:40px; z-index:1;\"><p>&nbsp;</p></div><p>second</p>"},
        {"page break at a paragraph's end", "<p id=\"p\">first</p>", "#p", 5, 5,
         [](MainForm& f) { f.mnuTXTFormat_Click(4); },
         "<p id=\"p\">first</p><p style=\"page-break-before:always;\">&nbsp;</p>"},
    };
    for (const InsertRow& row : rows) {
        SCOPED_TRACE(row.name);
        load(QString::fromLatin1(row.page));
        select(QString::fromLatin1(row.selector), row.from, row.to);
        row.command(*form);
        EXPECT_EQ(body(), QString::fromLatin1(row.expected));
        // One step of the page's undo gives the page back, and redo the change.
        ASSERT_FALSE(control->ExecCommand(5049, EditControl::kDefault).error.failed());
        EXPECT_EQ(body(), QString::fromLatin1(row.page));
        ASSERT_FALSE(control->ExecCommand(5033, EditControl::kDefault).error.failed());
        EXPECT_EQ(body(), QString::fromLatin1(row.expected));
    }
}

// The embedded sound's markup says hidden="false"; inserted as markup the engine would
// take that as hidden and drop the element without a word.
TEST_F(PageKeepingTest, AnEmbeddedSoundReachesThePage)
{
    load(QStringLiteral("<p id=\"p\">one two</p>"));
    select(QStringLiteral("#p"), 4, 4);
    form->InsertHTMLAtSelection(InsertSnippets::embedSound(QStringLiteral("tune.wav")));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('embed').length")).toInt(), 1) << body().toStdString();
    EXPECT_TRUE(evaluate(QStringLiteral("(document.querySelector('embed')||{}).getAttribute ? "
                                        "document.querySelector('embed').getAttribute('src') : ''"))
                    .toString()
                    .startsWith(QStringLiteral("tune.wav")))
        << body().toStdString();
}

// Inserts whose markup ends in a line break, with the caret inside a paragraph of a page
// read from a file, go in without an error box: a box only ever reports a refusal.
TEST_F(PageKeepingTest, InsertsEndingInALineBreakInsideAParagraphShowNoBox)
{
    const QString page = write(QStringLiteral("page.htm"),
                               "<html>\r\n<body>\r\n<p id=\"p\">one two</p>\r\n</body>\r\n</html>\r\n");
    const QString tune = write(QStringLiteral("tune.wav"), "RIFF");
    const struct {
        const char* name;
        std::function<void()> insert;
        const char* inserted;
    } cases[] = {
        {"Border > Single", [this] { item(QStringLiteral("mnuInsframes(0)"))->trigger(); }, "div#Frame1"},
        {"Embed Sound",
         [this, tune] {
             saveAnswers = {tune};
             item(QStringLiteral("mnuInsSounds(2)"))->trigger();
         },
         "embed"},
        {"External Embed",
         [this] {
             htmleditor::wizards::IframeValues v;
             v.source = QStringLiteral("http://example.com/");
             v.name = QStringLiteral("frame");
             v.width = v.height = QStringLiteral("100");
             v.align = QStringLiteral("left");
             v.frameBorder = QStringLiteral("1");
             form->InsertHTMLAtSelection(htmleditor::wizards::iframeText(v));
         },
         "iframe"},
    };
    for (const auto& c : cases) {
        for (const int caret : {0, 4, 7}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(caret));
            open(page);
            select(QStringLiteral("#p"), caret, caret);
            messages.clear();
            c.insert();
            for (const platform::MessageRequest& m : messages)
                ADD_FAILURE() << "box: " << m.title.toStdString() << ": " << m.text.toStdString();
            const QString count = QStringLiteral("document.querySelectorAll('%1').length").arg(QLatin1String(c.inserted));
            EXPECT_EQ(evaluate(count).toInt(), 1) << body().toStdString();
            EXPECT_TRUE(saveAnswers.isEmpty());
        }
    }
}

TEST_F(PageKeepingTest, FileLinksFollowTheRealSelection)
{
    const QString folder = dir.filePath(QStringLiteral("site/"));
    QDir().mkpath(folder);
    const QString file = write(QStringLiteral("f.png"), "png");

    // A caret: the link command is not available, and a paragraph with the link comes in.
    load(QStringLiteral("<p id=\"p\">word here</p>"));
    select(QStringLiteral("#p"), 5, 5);
    EXPECT_LT(control->QueryStatus(5016).value, EditControl::kEnabled);
    form->InsertFileHyperlink(file, folder);
    EXPECT_EQ(body(), QStringLiteral("<p id=\"p\">word </p><p><a href=\"f.png\"> f.png</a></p><p>here</p>"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("f.png")));

    // Selected text becomes the link.
    load(QStringLiteral("<p id=\"p\">word here</p>"));
    select(QStringLiteral("#p"), 0, 4);
    EXPECT_EQ(control->QueryStatus(5016).value, EditControl::kEnabled);
    form->InsertFileHyperlink(file, folder);
    EXPECT_EQ(body(), QStringLiteral("<p id=\"p\"><a href=\"f.png\">word</a> here</p>"));

    // A selected form control is refused, the page unchanged.
    const QString input = QStringLiteral("<p id=\"p\">a <input id=\"i\" type=\"text\"> b</p>");
    load(input);
    select(QStringLiteral("#i"), -1, -1);
    EXPECT_EQ(control->SelectionType().value, QStringLiteral("Control"));
    EXPECT_LT(control->QueryStatus(5016).value, EditControl::kEnabled);
    // The window's status follows the change it was told of (a queued call).
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->statusBar()->toolTip() == QLatin1String("INPUT"); }, kWait));
    messages.clear();
    form->InsertFileHyperlink(file, folder);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().text, QStringLiteral("You cant Put Hyperlink on this <INPUT> Object Unmark object. "));
    EXPECT_EQ(body(), input);
}

TEST_F(PageKeepingTest, AClickOnATablesBorderSelectsTheTable)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    load(QStringLiteral("<table id=\"t\" border=\"12\" cellspacing=\"12\" style=\"margin: 20px\">"
                        "<tr><td id=\"c\">cell text</td><td>more</td></tr></table>"));
    const QVariantList box = evaluate(QStringLiteral("(function(){var r=document.getElementById('t')"
                                                     ".getBoundingClientRect();return [r.left,r.top,r.height];})()"))
                                 .toList();
    ASSERT_EQ(box.size(), 3);
    const qreal zoom = control->edit()->view()->page()->zoomFactor();
    QAction* editTable = item(QStringLiteral("TableSub(14)"));
    QAction* properties = item(QStringLiteral("TableSub(15)"));

    // The table's left border, half way down.
    clickAt(QPoint(qRound((box[0].toDouble() + 5) * zoom), qRound((box[1].toDouble() + box[2].toDouble() / 2) * zoom)));
    waitForTag(QStringLiteral("TABLE"));
    EXPECT_EQ(control->SelectionType().value, QStringLiteral("Control"));
    form->TableSub_Open();
    EXPECT_TRUE(editTable->isEnabled());
    EXPECT_TRUE(properties->isEnabled());
    // The window's status follows the change it was told of (a queued call).
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->statusBar()->toolTip() == QLatin1String("TABLE"); }, kWait));

    // Inside a cell the table's items are off.
    const QVariantList cell = evaluate(QStringLiteral("(function(){var r=document.getElementById('c')"
                                                      ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()"))
                                  .toList();
    ASSERT_EQ(cell.size(), 2);
    clickAt(QPoint(qRound(cell[0].toDouble() * zoom), qRound(cell[1].toDouble() * zoom)));
    waitForTag(QStringLiteral("TD"));
    form->TableSub_Open();
    EXPECT_FALSE(editTable->isEnabled());
    EXPECT_FALSE(properties->isEnabled());
}

// A table from the Insert Table dialog, and the cells the table commands add: each empty
// cell is a line high, so a click meant for a cell lands in it (an empty cell without
// height put the click into the row above); the page reads back as the same table.
TEST_F(PageKeepingTest, EmptyTableCellsTakeTheClicksMeantForThem)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    load(QStringLiteral("<p id=\"p\">before</p>"));
    clickInto(QStringLiteral("#p"));
    testenv::MessageRecorder boxes;
    form->TableSub_Click(0); // Table > Insert Table
    htmleditor::InsertTableDlg* dialog = form->insertTableDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("Rows"))->setText(QStringLiteral("2"));
    dialog->findChild<QLineEdit*>(QStringLiteral("Cols"))->setText(QStringLiteral("2"));
    dialog->findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
    ASSERT_EQ(evaluate(QStringLiteral("document.querySelectorAll('td').length")).toInt(), 4) << body().toStdString();
    // A row and a column more, from inside the first cell.
    evaluate(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents(document.querySelector('td'));"
                            "r.collapse(true);var s=getSelection();s.removeAllRanges();s.addRange(r);})()"));
    for (int command : {5021, 5020})
        ASSERT_FALSE(control->ExecCommand(command, EditControl::kDontPrompt).error.failed()) << command;
    ASSERT_EQ(evaluate(QStringLiteral("document.querySelectorAll('td').length")).toInt(), 9) << body().toStdString();
    const int lineHeight = evaluate(QStringLiteral("parseFloat(getComputedStyle(document.body).fontSize)")).toInt();
    const qreal zoom = control->edit()->view()->page()->zoomFactor();
    for (int n = 0; n < 9; ++n) {
        SCOPED_TRACE(n);
        const QVariantList cell =
            evaluate(QStringLiteral("(function(){var r=document.querySelectorAll('td')[%1].getBoundingClientRect();"
                                    "return [r.left+r.width/2,r.top+r.height/2,r.height];})()")
                         .arg(n))
                .toList();
        ASSERT_EQ(cell.size(), 3);
        EXPECT_GE(cell[2].toDouble(), lineHeight) << body().toStdString();
        clickAt(QPoint(qRound(cell[0].toDouble() * zoom), qRound(cell[1].toDouble() * zoom)));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return evaluate(QStringLiteral("(function(){var n=getSelection().anchorNode;"
                                               "while(n&&n.nodeName!=='TD')n=n.parentNode;"
                                               "return Array.prototype.indexOf.call(document.querySelectorAll('td'),n);})()"))
                           .toInt()
                       == n;
            },
            kWait));
    }
    // The markup reads back as the same table.
    const QString table = evaluate(QStringLiteral("document.querySelector('table').outerHTML")).toString();
    EXPECT_EQ(evaluate(QStringLiteral("(function(){var t=document.createElement('template');t.innerHTML=%1;"
                                      "return t.content.firstChild.outerHTML;})()")
                           .arg(QString::fromUtf8(QJsonDocument(QJsonArray{table}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)))
                  .toString(),
              table);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Enter inside preformatted text, also inside bold in it, breaks the line within the same
// block: the engine split the block into two, a gap between them.
TEST_F(PageKeepingTest, EnterInPreformattedTextBreaksTheLineInTheSameBlock)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const struct {
        const char* name;
        const char* body;
        const char* at; // the element whose first text the caret goes into, after "one"
    } rows[] = {
        {"in the pre's own text", "<pre id=\"p\">one two</pre>", "#p"},
        {"in bold in the pre", "<pre id=\"p\"><b>one two</b></pre>", "#p b"},
        {"in a link in bold in the pre", "<pre id=\"p\"><b><a href=\"x.html\">one two</a></b></pre>", "#p a"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        load(QString::fromLatin1(row.body));
        clickInto(QStringLiteral("#p"));
        select(QString::fromLatin1(row.at), 3, 3);
        QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Return);
        typeIntoPage(control, QStringLiteral("NEXT"));
        EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('pre').length")).toInt(), 1) << body().toStdString();
        EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('p').innerText")).toString(),
                  QStringLiteral("one\nNEXT two"))
            << body().toStdString();
    }
}

TEST_F(PageKeepingTest, ATableChosenInThePageMapIsSelectedInThePage)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    open(write(QStringLiteral("map.htm"),
               "<html><head><title>t</title></head><body><p>before</p>"
               "<table id=\"t\" border=\"1\"><tr><td>cell text</td></tr></table></body></html>"));
    // The caret in the paragraph: nothing is selected as a control yet.
    select(QStringLiteral("p"), 1, 1);
    ASSERT_EQ(control->SelectionType().value, QStringLiteral("None"));
    QAction* editTable = item(QStringLiteral("TableSub(14)"));
    QAction* properties = item(QStringLiteral("TableSub(15)"));
    ASSERT_NE(editTable, nullptr);
    ASSERT_NE(properties, nullptr);

    form->Command6_Click();
    htmleditor::frmMap* map = form->pageMap();
    ASSERT_NE(map, nullptr);
    QTreeWidgetItem* table = mapNode(map, QStringLiteral("<TABLE>"));
    ASSERT_NE(table, nullptr);
    emit map->tree()->itemDoubleClicked(table, 0);

    waitForTag(QStringLiteral("TABLE"));
    EXPECT_EQ(control->SelectionType().value, QStringLiteral("Control"));
    EXPECT_TRUE(form->codePaneText().startsWith(QLatin1String("<table id=\"t\"")));
    form->TableSub_Open();
    EXPECT_TRUE(editTable->isEnabled());
    EXPECT_TRUE(properties->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->statusBar()->toolTip() == QLatin1String("TABLE"); }, kWait));
}

// ---- A file another program changed ----

const QByteArray kSharedPage = "<html><head><title>S</title></head><body>\n<p id=\"p\">Quiet words</p>\n</body></html>\n";

QString changeQuestion(const QString& file, bool deleted)
{
    return platform::FileIdentity::describe(file, deleted ? platform::FileIdentity::Change::Deleted
                                                          : platform::FileIdentity::Change::Changed)
           + (deleted ? QStringLiteral("\nDo you want to save it there again?")
                      : QStringLiteral("\nDo you want to overwrite it?"));
}

// Another program changes or deletes the page's file between the open and the Save:
// the Save asks first. No leaves the other program's bytes whole and the page
// changed; Yes writes; the next Save asks only about a change made after it; a change
// that left every byte as it was asks nothing.
TEST_F(PageKeepingTest, SaveAsksBeforeOverwritingAFileAnotherProgramChangedAndOnlyThen)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString page = dir.filePath(QStringLiteral("shared.html"));
    const auto openTyped = [&] {
        write(QStringLiteral("shared.html"), kSharedPage);
        ASSERT_TRUE(testenv::writtenAnHourAgo(page));
        open(page);
        clickInto(QStringLiteral("#p"));
        typeIntoPage(control, QStringLiteral("TYPED"));
    };
    for (const testenv::OtherProgramChange& change : testenv::kOtherProgramChanges) {
        SCOPED_TRACE(change.name);
        openTyped();
        ASSERT_TRUE(testenv::changeByAnotherProgram(page, change.script));
        const QByteArray theirs = read(page);
        ASSERT_NE(theirs, kSharedPage);
        {
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(no.shown.size(), 1);
            EXPECT_EQ(no.shown.value(0).text, changeQuestion(page, change.deletes));
            EXPECT_EQ(no.shown.value(0).buttons, platform::MsgButtons::YesNo);
        }
        EXPECT_EQ(read(page), theirs);
        EXPECT_EQ(QFile::exists(page), !change.deletes);
        EXPECT_TRUE(control->IsDirty().value);
        {
            testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(yes.shown.size(), 1);
        }
        EXPECT_TRUE(read(page).contains("TYPED")) << read(page).toStdString();
        EXPECT_FALSE(control->IsDirty().value);
        // Nothing changed it since our own save: no question (an unexpected box fails).
        typeIntoPage(control, QStringLiteral("AGAIN"));
        {
            testenv::MessageRecorder none(platform::MsgAnswer::No);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_TRUE(none.shown.isEmpty()) << none.shown.value(0).text.toStdString();
        }
        EXPECT_TRUE(read(page).contains("AGAIN")) << read(page).toStdString();
        // Changed again after our save: asked again.
        typeIntoPage(control, QStringLiteral("THIRD"));
        ASSERT_TRUE(testenv::changeByAnotherProgram(page, change.script));
        const QByteArray theirsAgain = read(page);
        {
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(no.shown.size(), 1);
        }
        EXPECT_EQ(read(page), theirsAgain);
    }
    for (const testenv::OtherProgramChange& change : testenv::kBytesKeptChanges) {
        SCOPED_TRACE(change.name);
        openTyped();
        ASSERT_TRUE(testenv::changeByAnotherProgram(page, change.script));
        ASSERT_EQ(read(page), kSharedPage);
        {
            testenv::MessageRecorder none(platform::MsgAnswer::No);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_TRUE(none.shown.isEmpty()) << none.shown.value(0).text.toStdString();
        }
        EXPECT_TRUE(read(page).contains("TYPED")) << read(page).toStdString();
    }
}

// Every other way the page's file or a file of the source window is written asks the
// same: Save As onto the file, the Save of the New and close questions, the source
// window's Save and Save Code of the page, and its Save of a file it opened itself. No
// keeps the other program's bytes. Save As onto the name of a deleted file, chosen in
// the dialog, asks nothing.
TEST_F(PageKeepingTest, EverySaveOntoAFileAnotherProgramChangedAsks)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString page = dir.filePath(QStringLiteral("shared.html"));
    const QString own = dir.filePath(QStringLiteral("own.css"));
    struct Row {
        const char* name;
        QString file;                 // the file another program changes
        std::function<void()> edit;   // after the open, before the change
        std::function<void()> save;
        bool deleted;
        bool asks;
        bool savePrompt;              // a "save the changes?" question comes first
    };
    const auto typeInPage = [this] {
        clickInto(QStringLiteral("#p"));
        typeIntoPage(control, QStringLiteral("TYPED"));
    };
    const auto typeInSource = [this] {
        form->HTMLSource_Click();
        frmCodeEditor* editor = form->codeEditor();
        editor->CE1->setFocus();
        editor->CE1->setCursorPosition(0, 0);
        QTest::keyClicks(editor->CE1, QStringLiteral("<!-- TYPED -->"));
        ASSERT_TRUE(editor->CE1->Text().contains(QStringLiteral("TYPED")));
    };
    const auto openOwnInSource = [this, own] {
        form->HTMLSource_Click();
        frmCodeEditor* editor = form->codeEditor();
        saveAnswers = {own};
        editor->mnuFileOpen_Click();
        ASSERT_EQ(editor->pathPanel(), own);
        editor->CE1->setCursorPosition(0, 0);
        QTest::keyClicks(editor->CE1, QStringLiteral("/* TYPED */"));
    };
    const Row rows[] = {
        {"Save As onto the file", page, typeInPage,
         [this, page] {
             saveAnswers = {page};
             item(QStringLiteral("FileSaveAs"))->trigger();
         },
         false, true, false},
        {"Save As onto the deleted file's name", page, typeInPage,
         [this, page] {
             saveAnswers = {page};
             item(QStringLiteral("FileSaveAs"))->trigger();
         },
         true, false, false},
        {"the New question's Save", page, typeInPage, [this] { form->FileNew_Click(); }, false, true, true},
        {"the close question's Save, file deleted", page, typeInPage, [this] { EXPECT_FALSE(form->close()); }, true,
         true, true},
        {"the source window's Save of the page", page, typeInSource,
         [this] { EXPECT_FALSE(form->codeEditor()->mnuFileSave_Click()); }, false, true, false},
        {"the source window's Save Code", page, typeInSource, [this] { form->codeEditor()->CmdOK_Click(); }, true,
         true, false},
        {"the source window's Save of a file it opened", own, openOwnInSource,
         [this] { EXPECT_FALSE(form->codeEditor()->mnuFileSave_Click()); }, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write(QStringLiteral("shared.html"), kSharedPage);
        write(QStringLiteral("own.css"), "p { color: blue }\n");
        ASSERT_TRUE(testenv::writtenAnHourAgo(page));
        ASSERT_TRUE(testenv::writtenAnHourAgo(own));
        open(page);
        row.edit();
        ASSERT_TRUE(testenv::changeByAnotherProgram(
            row.file, row.deleted ? "rm -- \"$1\"" : "printf 'added elsewhere\\n' >> \"$1\""));
        const QByteArray theirs = read(row.file);
        if (row.asks) {
            testenv::MessageRecorder boxes(row.savePrompt
                                               ? QList<platform::MsgAnswer>{platform::MsgAnswer::Yes,
                                                                            platform::MsgAnswer::No}
                                               : QList<platform::MsgAnswer>{platform::MsgAnswer::No});
            row.save();
            EXPECT_EQ(boxes.shown.size(), row.savePrompt ? 2 : 1);
            EXPECT_EQ(boxes.shown.value(boxes.shown.size() - 1).text, changeQuestion(row.file, row.deleted));
            EXPECT_EQ(boxes.shown.value(boxes.shown.size() - 1).buttons, platform::MsgButtons::YesNo);
            EXPECT_EQ(read(row.file), theirs);
            EXPECT_EQ(QFile::exists(row.file), !row.deleted);
            EXPECT_EQ(control->CurrentDocumentPath().value, QFileInfo(page).absoluteFilePath());
        } else {
            testenv::MessageRecorder boxes(platform::MsgAnswer::Yes);
            row.save();
            for (const platform::MessageRequest& shown : boxes.shown)
                EXPECT_FALSE(shown.text.contains("another program")) << shown.text.toStdString();
            EXPECT_TRUE(read(row.file).contains("TYPED")) << read(row.file).toStdString();
        }
        EXPECT_TRUE(saveAnswers.isEmpty());
        // The source window is left empty and hidden: the next open asks nothing about it.
        form->codeEditor()->CmdCancel_Click();
    }
}

} // namespace

namespace {

qsizetype changeQuestions(const QList<platform::MessageRequest>& shown)
{
    return std::count_if(shown.begin(), shown.end(), [](const platform::MessageRequest& r) {
        return r.text.contains(QLatin1String(" since it was opened or last saved here."));
    });
}

// The page's file is written by more than Save: the head text of the meta wizard and
// of a linked style sheet, the page map's Set of a head element, a restore point put
// back, and the Save of a page with media, which is edited as a swap page and written
// under the page's own name. Each of them asks before writing over a change another
// program made since the page was read; No writes nothing and keeps the page's edit
// unsaved; Yes writes. Where nothing changed the file nobody is asked.
TEST_F(PageKeepingTest, EveryOtherWriteOfThePageFileAsksBeforeOverwritingAnotherProgramsChange)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray mediaPage = "<html><head><title>S</title></head><body>\n<p id=\"p\">Quiet words</p>\n"
                                 "<p><EMBED src=\"tune.mid\"></p>\n</body></html>\n";
    const auto setTitleInMap = [this] {
        form->Command6_Click();
        htmleditor::frmMap* map = form->pageMap();
        ASSERT_NE(map, nullptr);
        QTreeWidgetItem* title = mapNode(map, QStringLiteral("<TITLE>"));
        ASSERT_NE(title, nullptr);
        emit map->tree()->itemDoubleClicked(title, 0);
        form->setCodePaneText(QStringLiteral("<title>Mapped</title>"));
        map->CommanSet_Click();
        form->closePageMap();
    };
    struct Row {
        const char* name;
        QByteArray page;
        std::function<void()> write;
        QByteArray written; // what the file holds once written
        // The page is still changed after a No (Save Code saved it to its swap page).
        bool pageKeepsEdit = true;
    };
    const auto saveCodeThenSave = [this] {
        typeInSourceWindow(QStringLiteral("<!-- SOURCE -->"))->CmdOK_Click();
        saveAnswers = {dir.filePath(QStringLiteral("shared.html"))};
        item(QStringLiteral("FileSave"))->trigger();
    };
    const Row rows[] = {
        {"the meta wizard's head text", kSharedPage, [this] { form->setupMYPage(QStringLiteral("<meta name=\"w\">")); },
         "<meta name=\"w\">"},
        {"the page map's Set of the title", kSharedPage, setTitleInMap, "Mapped"},
        {"a restore point put back", kSharedPage, [this] { form->undoSub_Click(1); }, "Quiet words"},
        {"Save of a page with media, under its own name", mediaPage,
         [this] {
             saveAnswers = {dir.filePath(QStringLiteral("shared.html"))};
             item(QStringLiteral("FileSave"))->trigger();
         },
         "TYPED"},
        {"Save of a page with media under its own name, after the source window's Save Code", mediaPage,
         saveCodeThenSave, "SOURCE", false},
    };
    const QString page = dir.filePath(QStringLiteral("shared.html"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool changed : {true, false}) {
            SCOPED_TRACE(changed ? "changed by another program" : "unchanged");
            write(QStringLiteral("shared.html"), row.page);
            ASSERT_TRUE(testenv::writtenAnHourAgo(page));
            {
                // A page with media is shown from its swap page, and says so in a box.
                testenv::MessageRecorder opening;
                const QString shown = QFileInfo(row.page == mediaPage ? PageFile::swapPath(page) : page)
                                          .absoluteFilePath();
                QSignalSpy complete(control, &EditControl::DocumentComplete);
                QString path = page;
                form->DHTMLLoad2(path);
                while (control->CurrentDocumentPath().value != shown || !complete.count())
                    ASSERT_TRUE(complete.wait(kWait));
            }
            clickInto(QStringLiteral("#p"));
            typeIntoPage(control, QStringLiteral("TYPED"));
            if (changed) {
                ASSERT_TRUE(testenv::changeByAnotherProgram(page, "printf 'added elsewhere\\n' >> \"$1\""));
                const QByteArray theirs = read(page);
                {
                    testenv::MessageRecorder no(platform::MsgAnswer::No);
                    row.write();
                    const QStringList texts = [&] {
                        QStringList out;
                        for (const platform::MessageRequest& shown : no.shown)
                            out << shown.text;
                        return out;
                    }();
                    // One question, and the reload of a page with media says so in a box of its own.
                    EXPECT_EQ(changeQuestions(no.shown), 1);
                    EXPECT_TRUE(texts.contains(changeQuestion(page, false))) << texts.join('|').toStdString();
                }
                EXPECT_EQ(read(page), theirs);
                if (row.pageKeepsEdit) {
                    EXPECT_TRUE(control->IsDirty().value) << "the edit is still unsaved";
                    EXPECT_TRUE(plainPage(control).contains(QStringLiteral("TYPED")));
                }
                {
                    // (A page with media, read again after its save, says so in a box of its own.)
                    testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
                    row.write();
                    EXPECT_EQ(changeQuestions(yes.shown), 1);
                }
                EXPECT_NE(read(page), theirs);
            } else {
                testenv::MessageRecorder none(platform::MsgAnswer::No);
                row.write();
                EXPECT_EQ(changeQuestions(none.shown), 0);
            }
            EXPECT_TRUE(read(page).contains(row.written)) << read(page).toStdString();
            EXPECT_TRUE(saveAnswers.isEmpty());
            saveAnswers.clear();
        }
    }
}

} // namespace

namespace {

// The source window saves the page's file under another spelling of its name (through
// a linked folder): it is still the page's file. A change another program made to it
// is asked about before it is written over. Once the window wrote it, the main window,
// which still shows the page as it was, asks before its next Save goes over that write.
TEST_F(PageKeepingTest, TheSourceWindowKnowsThePageFileUnderAnotherSpelling)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("linked"))));
    const QString page = dir.filePath(QStringLiteral("real/shared.html"));
    const QString otherSpelling = dir.filePath(QStringLiteral("linked/shared.html"));
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed ? "changed by another program" : "unchanged");
        write(QStringLiteral("real/shared.html"), kSharedPage);
        ASSERT_TRUE(testenv::writtenAnHourAgo(page));
        open(page);
        typeInSourceWindow(QStringLiteral("<!-- TYPED -->"));
        if (changed) {
            ASSERT_TRUE(testenv::changeByAnotherProgram(page, "printf 'added elsewhere\\n' >> \"$1\""));
            const QByteArray theirs = read(page);
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            saveAnswers = {otherSpelling};
            EXPECT_FALSE(form->codeEditor()->nnuFileSaveAs_Click());
            EXPECT_EQ(changeQuestions(no.shown), 1);
            EXPECT_EQ(read(page), theirs);
            EXPECT_TRUE(form->codeEditor()->CE1->Text().contains(QStringLiteral("TYPED")));
        } else {
            {
                testenv::MessageRecorder none(platform::MsgAnswer::No);
                saveAnswers = {otherSpelling};
                EXPECT_TRUE(form->codeEditor()->nnuFileSaveAs_Click());
                EXPECT_EQ(changeQuestions(none.shown), 0);
            }
            EXPECT_TRUE(read(page).contains("TYPED")) << read(page).toStdString();
            // The main window's Save after it: No keeps the source window's write.
            clickInto(QStringLiteral("#p"));
            typeIntoPage(control, QStringLiteral("AGAIN"));
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(changeQuestions(no.shown), 1);
            EXPECT_TRUE(read(page).contains("TYPED")) << read(page).toStdString();
            EXPECT_FALSE(read(page).contains("AGAIN"));
        }
        EXPECT_TRUE(saveAnswers.isEmpty());
        form->codeEditor()->CmdCancel_Click();
    }
}

} // namespace

namespace {

// The source window opened a file of its own; the main window then opens that same file,
// types into it and saves. The source window's Save never writes its older text over that
// save: its code is not the page's now, and it asks for a file of its own.
TEST_F(PageKeepingTest, TheSourceWindowsOwnCopyOfAFileNeverGoesOverTheMainWindowsSaveOfIt)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString first = write(QStringLiteral("first.html"), kSharedPage);
    const QString shared = write(QStringLiteral("c.html"), kSharedPage);
    const QString copy = dir.filePath(QStringLiteral("copy.html"));
    open(first);
    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    saveAnswers = {shared};
    editor->mnuFileOpen_Click();
    editor->CE1->setFocus();
    editor->CE1->setCursorPosition(0, 0);
    QTest::keyClicks(editor->CE1, QStringLiteral("<!-- SOURCE -->"));

    open(shared);
    clickInto(QStringLiteral("#p"));
    typeIntoPage(control, QStringLiteral("PAGE"));
    item(QStringLiteral("FileSave"))->trigger();
    ASSERT_TRUE(read(shared).contains("PAGE")) << read(shared).toStdString();

    saveAnswers = {copy};
    (void)editor->mnuFileSave_Click();
    EXPECT_TRUE(saveAnswers.isEmpty()) << "no file of its own was asked for";
    EXPECT_TRUE(read(shared).contains("PAGE")) << read(shared).toStdString();
    EXPECT_FALSE(read(shared).contains("SOURCE"));
    EXPECT_TRUE(read(copy).contains("SOURCE"));
    saveAnswers.clear();
    editor->closeDroppingText();
}

// The page typed in both windows: one window's save of the page is a change the other
// asks about before it writes, naming who made it: the other window of this program, not
// another program; a change by another program is named as such. No writes nothing.
TEST_F(PageKeepingTest, EachWindowsQuestionAboutTheOthersSaveNamesThatWindow)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const auto mainSave = [this] {
        clickInto(QStringLiteral("#p"));
        typeIntoPage(control, QStringLiteral("PAGE"));
        item(QStringLiteral("FileSave"))->trigger();
    };
    const auto sourceSave = [this] { (void)form->codeEditor()->mnuFileSave_Click(); };
    const auto otherProgram = [](const QString& page) {
        ASSERT_TRUE(testenv::changeByAnotherProgram(page, QStringLiteral("printf '<!-- THEIRS -->' >> \"$1\"")));
    };
    const struct {
        const char* name;
        std::function<void(const QString&)> first;
        std::function<void()> second;
        const char* named;
        const char* notNamed;
    } rows[] = {
        {"the main window's save, then the source window's", [&](const QString&) { mainSave(); }, sourceSave,
         "changed by another window of this program", "another program"},
        {"the source window's save, then the main window's", [&](const QString&) { sourceSave(); }, mainSave,
         "changed by another window of this program", "another program"},
        {"another program, then the source window's save", otherProgram, sourceSave, "changed by another program",
         "window of this program"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString page = write(QStringLiteral("both%1.html").arg(++n), kSharedPage);
        open(page);
        frmCodeEditor* editor = typeInSourceWindow(QStringLiteral("<!-- SOURCE -->"));
        messages.clear();
        answer = platform::MsgAnswer::No;
        row.first(page);
        ASSERT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
        const QByteArray before = read(page);
        row.second();
        QStringList texts;
        for (const platform::MessageRequest& shown : messages)
            texts << shown.text;
        EXPECT_TRUE(texts.filter(QDir::toNativeSeparators(page)).filter(QLatin1String(row.named)).size() == 1)
            << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.filter(QLatin1String(row.notNamed)).isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(read(page), before);
        messages.clear();
        editor->closeDroppingText();
    }
}

// F9, typing in the source window and its Save: the window's text is in the page's file
// and nowhere else (the page is not read again). Another program then deletes, moves or
// replaces that file: the text is the window's alone, and F9, the window's File > Open
// and its close each ask before they let it go, naming the file, as the main window asks
// about a page whose file went. No keeps the text; Yes goes on. A file as the window
// saved it asks nothing.
TEST_F(PageKeepingTest, TheSourceWindowAsksBeforeDroppingTextItSavedIntoAFileAnotherProgramTookAway)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString other = write(QStringLiteral("other.html"), kSharedPage);
    const auto f9 = [this] { form->HTMLSource_Click(); };
    const auto openOther = [this, &other] {
        saveAnswers = {other};
        form->codeEditor()->mnuFileOpen_Click();
        saveAnswers.clear();
    };
    const auto closeWindow = [this] { (void)form->codeEditor()->close(); };
    const struct {
        const char* name;
        const char* script; // another program's work on the page's file; null: none
        std::function<void()> replace;
        platform::MsgAnswer answer;
    } rows[] = {
        {"deleted, F9, No", "rm -- \"$1\"", f9, platform::MsgAnswer::No},
        {"deleted, File > Open, No", "rm -- \"$1\"", openOther, platform::MsgAnswer::No},
        {"deleted, close, No", "rm -- \"$1\"", closeWindow, platform::MsgAnswer::No},
        {"moved away, F9, Yes", "mv -- \"$1\" \"$1.moved\"", f9, platform::MsgAnswer::Yes},
        {"replaced, File > Open, Yes", "printf '<p>theirs</p>\\n' > \"$1.new\" && mv -- \"$1.new\" \"$1\"", openOther,
         platform::MsgAnswer::Yes},
        {"deleted, close, Yes", "rm -- \"$1\"", closeWindow, platform::MsgAnswer::Yes},
        {"as saved, F9", nullptr, f9, platform::MsgAnswer::No},
        {"as saved, File > Open", nullptr, openOther, platform::MsgAnswer::No},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString page = write(QStringLiteral("saved%1.html").arg(++n), kSharedPage);
        open(page);
        messages.clear();
        frmCodeEditor* editor = typeInSourceWindow(QStringLiteral("<!-- SAVED -->"));
        ASSERT_TRUE(editor->mnuFileSave_Click());
        ASSERT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
        ASSERT_TRUE(read(page).contains("SAVED")) << read(page).toStdString();
        ASSERT_FALSE(plainPage(control).contains(QStringLiteral("SAVED")));
        if (row.script) {
            ASSERT_TRUE(testenv::changeByAnotherProgram(page, QString::fromLatin1(row.script)));
        }

        answer = row.answer;
        row.replace();
        if (!row.script) {
            EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
            EXPECT_FALSE(editor->isVisible() && editor->CE1->Text().contains(QStringLiteral("SAVED")));
        } else {
            ASSERT_EQ(messages.size(), 1) << "the text the window saved went unasked";
            EXPECT_EQ(messages[0].buttons, platform::MsgButtons::YesNo);
            EXPECT_TRUE(messages[0].text.contains(QDir::toNativeSeparators(page))) << messages[0].text.toStdString();
            const bool kept = row.answer == platform::MsgAnswer::No;
            EXPECT_EQ(editor->isVisible() && editor->CE1->Text().contains(QStringLiteral("SAVED")), kept);
        }
        messages.clear();
        editor->closeDroppingText();
        EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    }
}

// Japanese in Shift_JIS declaring no charset, of `lines` lines.
QByteArray undeclaredShiftJis(int lines)
{
    QString page = QStringLiteral("<html><head><title>\u65E5\u672C\u8A9E</title></head><body>\n<p id=\"p\">\u306F\u3058\u3081</p>\n");
    for (int line = 3; line < lines; ++line)
        page += QStringLiteral("<p>\u7B2C%1\u7BC0 \u3053\u308C\u306F\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059\u3002"
                               "\u6F22\u5B57\u3068\u304B\u306A</p>\n")
                    .arg(line);
    page += QStringLiteral("</body></html>\n");
    return platform::Charsets::encode(page, "shift_jis").value_or(QByteArray());
}

// A page the source window opens itself (File > Open) is in the window's own reading of
// it: Shift_JIS declaring no charset is read by a guess, as Windows-1252. Its unedited
// Ctrl+S writes the bytes it was read from, and an edit goes in as the charset the user
// names, every other byte kept: also when the main window shows that page, read in
// Shift_JIS after its own edited save named the charset, and another program has put
// the page's first bytes back since (the page's writer wrote the window's Windows-1252
// letters in Shift_JIS, as references for the ones Shift_JIS lacks).
TEST_F(PageKeepingTest, TheSourceWindowWritesAPageItOpenedItselfInItsOwnReading)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray bytes = undeclaredShiftJis(200);
    ASSERT_FALSE(bytes.isEmpty());
    const QString original = write(QStringLiteral("original.bin"), bytes);
    const QString other = write(QStringLiteral("other.html"), kSharedPage);
    const QByteArray tag = "<p id=\"p\">";
    QByteArray edited = bytes;
    edited.insert(edited.indexOf(tag) + tag.size(), "WORD ");
    const struct {
        const char* name;
        bool pageShown;   // the main window shows the page, else another
        bool pageEdited;  // the main window's edited save named Shift_JIS first
    } rows[] = {
        {"the main window shows another page", false, false},
        {"the main window shows the page as read", true, false},
        {"the main window shows the page read in Shift_JIS after its save", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testenv::CharsetAnswers named({QByteArray("shift_jis")});
        const QString page = write(QStringLiteral("japanese.html"), bytes);
        open(row.pageShown ? page : other);
        if (row.pageEdited) {
            clickInto(QStringLiteral("#p"));
            select(QStringLiteral("#p"), 0, 0);
            typeIntoPage(control, QStringLiteral("PAGE "));
            item(QStringLiteral("FileSave"))->trigger();
            ASSERT_EQ(named.asked.size(), 1);
            ASSERT_TRUE(QTest::qWaitFor([this] { return plainPage(control).contains(QStringLiteral("PAGE \u306F\u3058\u3081")); },
                                        kWait))
                << "the page was not shown read in Shift_JIS";
            ASSERT_TRUE(testenv::changeByAnotherProgram(page, QStringLiteral("cat -- \"%1\" > \"$1\"").arg(original)));
            named.asked.clear();
        }
        form->HTMLSource_Click();
        frmCodeEditor* editor = form->codeEditor();
        saveAnswers = {page};
        editor->mnuFileOpen_Click();
        ASSERT_TRUE(saveAnswers.isEmpty());
        messages.clear();
        EXPECT_TRUE(editor->mnuFileSave_Click());
        EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
        EXPECT_TRUE(named.asked.isEmpty());
        EXPECT_TRUE(read(page) == bytes) << "an unedited save wrote other bytes: cmp " << page.toStdString() << " "
                                         << original.toStdString();

        editor->CE1->setFocus();
        editor->CE1->setCursorPosition(1, tag.size());
        QTest::keyClicks(editor->CE1, QStringLiteral("WORD "));
        EXPECT_TRUE(editor->mnuFileSave_Click());
        EXPECT_EQ(named.asked.size(), 1) << "the edit of a guessed reading names its charset";
        EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
        EXPECT_TRUE(read(page) == edited) << "the edit was not written into the bytes as read";
        editor->closeDroppingText();
    }
}

// A page with media is edited as its swap page, which the editor wrote. Its record of
// the names it made beside the user's files lost (removed with the suite's root, say),
// or the swap page's rights changed by another program, the page it shows is still the
// one Save Code writes: the edit is saved there, not refused as someone else's file.
TEST_F(PageKeepingTest, SaveCodeWritesTheSwapPageShownWhateverBecameOfTheRecordOfIt)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray mediaPage = "<html><head><title>S</title></head><body>\n<p id=\"p\">Quiet words</p>\n"
                                 "<p><EMBED src=\"tune.mid\"></p>\n</body></html>\n";
    const QString record = QDir(platform::Folders::suiteRoot()).filePath(QStringLiteral("Names made beside files.txt"));
    const struct {
        const char* what;
        std::function<bool(const QString& swap)> change;
    } rows[] = {
        {"the record removed", [&](const QString&) { return QFile::remove(record); }},
        {"the rights changed by another program",
         [](const QString& swap) { return testenv::changeByAnotherProgram(swap, "chmod 0640 \"$1\""); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString page = write(QStringLiteral("media.html"), mediaPage);
        const QString swap = PageFile::swapPath(page);
        (void)QFile::remove(swap);
        {
            testenv::MessageRecorder opening;
            QString path = page;
            form->DHTMLLoad2(path);
            ASSERT_EQ(control->CurrentDocumentPath().value, QFileInfo(swap).absoluteFilePath());
        }
        ASSERT_TRUE(QFileInfo::exists(record));
        ASSERT_TRUE(row.change(swap));
        frmCodeEditor* editor = typeInSourceWindow(QStringLiteral("<!-- SOURCE -->"));
        testenv::MessageRecorder saving(platform::MsgAnswer::Yes);
        EXPECT_TRUE(editor->mnuFileSave_Click());
        for (const platform::MessageRequest& shown : saving.shown)
            ADD_FAILURE() << "message: " << shown.text.toStdString();
        EXPECT_TRUE(read(swap).contains("<!-- SOURCE -->")) << read(swap).toStdString();
        editor->CmdCancel_Click();
    }
}

// A page with media is edited as its swap page; the source window's Save As under the
// page's own name writes the page's file. It asks before writing over a change another
// program made to that file since it was read; once the window wrote it, the main
// window's Save under that name asks before it goes over that write.
TEST_F(PageKeepingTest, TheSourceWindowSavingAPageWithMediaUnderItsOwnNameAsks)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray mediaPage = "<html><head><title>S</title></head><body>\n<p id=\"p\">Quiet words</p>\n"
                                 "<p><EMBED src=\"tune.mid\"></p>\n</body></html>\n";
    const QString page = dir.filePath(QStringLiteral("media.html"));
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed ? "changed by another program" : "unchanged");
        write(QStringLiteral("media.html"), mediaPage);
        ASSERT_TRUE(testenv::writtenAnHourAgo(page));
        {
            testenv::MessageRecorder opening;
            QString path = page;
            form->DHTMLLoad2(path);
            ASSERT_EQ(control->CurrentDocumentPath().value, QFileInfo(PageFile::swapPath(page)).absoluteFilePath());
        }
        frmCodeEditor* editor = typeInSourceWindow(QStringLiteral("<!-- SOURCE -->"));
        if (changed) {
            ASSERT_TRUE(testenv::changeByAnotherProgram(page, "printf 'added elsewhere\\n' >> \"$1\""));
            const QByteArray theirs = read(page);
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            saveAnswers = {page};
            EXPECT_FALSE(editor->nnuFileSaveAs_Click());
            EXPECT_EQ(changeQuestions(no.shown), 1);
            EXPECT_EQ(read(page), theirs);
            EXPECT_TRUE(editor->CE1->Text().contains(QStringLiteral("SOURCE")));
        } else {
            {
                testenv::MessageRecorder none(platform::MsgAnswer::No);
                saveAnswers = {page};
                EXPECT_TRUE(editor->nnuFileSaveAs_Click());
                EXPECT_EQ(changeQuestions(none.shown), 0);
            }
            EXPECT_TRUE(read(page).contains("SOURCE")) << read(page).toStdString();
            EXPECT_FALSE(read(page).contains(QString::fromUtf16(Declares::kMediaMarker).toUtf8())) << "written without the marker";
            // The main window's Save under the page's own name after it: No keeps the
            // source window's write.
            clickInto(QStringLiteral("#p"));
            typeIntoPage(control, QStringLiteral("AGAIN"));
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            saveAnswers = {page};
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(changeQuestions(no.shown), 1);
            EXPECT_TRUE(read(page).contains("SOURCE")) << read(page).toStdString();
            EXPECT_FALSE(read(page).contains("AGAIN"));
        }
        EXPECT_TRUE(saveAnswers.isEmpty());
        saveAnswers.clear();
        editor->CmdCancel_Click();
    }
}

} // namespace

namespace {

// A page with media is closed with its edit unsaved: the close question's Save writes it
// under the page's own name. No to overwriting another program's change to that file
// keeps the program open with the edit, and writes neither the file nor the swap page.
TEST_F(PageKeepingTest, ClosingAPageWithMediaKeepsTheEditWhenItsFileMayNotBeOverwritten)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString page = write(QStringLiteral("media.html"),
                               "<html><head><title>S</title></head><body>\n<p id=\"p\">Quiet words</p>\n"
                               "<p><EMBED src=\"tune.mid\"></p>\n</body></html>\n");
    ASSERT_TRUE(testenv::writtenAnHourAgo(page));
    {
        testenv::MessageRecorder opening;
        QString path = page;
        form->DHTMLLoad2(path);
        ASSERT_EQ(control->CurrentDocumentPath().value, QFileInfo(PageFile::swapPath(page)).absoluteFilePath());
    }
    const QByteArray swapBefore = read(PageFile::swapPath(page));
    clickInto(QStringLiteral("#p"));
    typeIntoPage(control, QStringLiteral("TYPED"));
    ASSERT_TRUE(testenv::changeByAnotherProgram(page, "printf 'added elsewhere\\n' >> \"$1\""));
    const QByteArray theirs = read(page);
    {
        // Yes to saving the changes, No to overwriting the other program's change.
        testenv::MessageRecorder boxes(QList<platform::MsgAnswer>{platform::MsgAnswer::Yes, platform::MsgAnswer::No});
        saveAnswers = {page};
        EXPECT_FALSE(form->close());
        EXPECT_EQ(changeQuestions(boxes.shown), 1);
    }
    EXPECT_TRUE(saveAnswers.isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(read(page), theirs);
    EXPECT_EQ(read(PageFile::swapPath(page)), swapBefore);
    EXPECT_TRUE(control->IsDirty().value);
    EXPECT_TRUE(plainPage(control).contains(QStringLiteral("TYPED")));
    control->MarkClean();
}

} // namespace

namespace {

// How the source window's code leaves it: written over the page's file or elsewhere, or
// dropped.
enum class Way {
    SaveCode,         // the window's Save Code button
    WindowSave,       // its File > Save (Ctrl+S)
    SaveAsOntoPage,   // its File > Save As, the page's own file chosen
    Run,              // its View > Run: saved, then shown on the desktop
    CloseBox,         // its title bar's close
    SourceAgain,      // the main window's F9
    InsertSource,     // the main window's Insert HTML Source (F8)
    TableWizard,      // the main window's table wizard
    MarqueeWizard,    // the main window's marquee wizard
    EditTable,        // the main window's Edit Table on a selected table
    SendSource,       // the main window's Send Source > To Quarn Pad
    WindowSendSource, // the window's Send to Pad
    TidySet,          // View > Debug Code, then the dialog's Set
    TidyClosed,       // View > Debug Code, then the dialog closed by its title bar
};
// What happened between the window taking the page's code (and, for the Tidy dialog,
// the dialog taking the window's) and that way.
enum class Meanwhile { Nothing, PageTyped, OtherPageOpened };

// Where the code typed in the window (WINEDIT) is once the way is done.
enum class Kept {
    InPageFile,     // written into the page's file (a.html)
    InOwnFile,      // written into a file of its own the user named
    InWindow,       // in the window only, unsaved: nothing was written from it
    InWindowHanded, // in the window, unsaved, and a copy handed to the notepad
};

using Buttons = std::optional<platform::MsgButtons>;
const Buttons kNone;
const Buttons kKeepOrDrop = platform::MsgButtons::YesNo;
const Buttons kWhichText = platform::MsgButtons::YesNoCancel;

struct WayOutcome {
    Way way;
    Meanwhile meanwhile;
    Buttons asked;             // the one question, or none
    Kept kept;
    const char* cannot = nullptr; // why the combination cannot happen
};

// Every way by everything that can happen meanwhile. Each question is answered so that
// nothing goes: Cancel where it is offered, else No.
const WayOutcome kWayOutcomes[] = {
    {Way::SaveCode, Meanwhile::Nothing, kNone, Kept::InPageFile},
    {Way::SaveCode, Meanwhile::PageTyped, kWhichText, Kept::InWindow},
    {Way::SaveCode, Meanwhile::OtherPageOpened, kNone, Kept::InOwnFile},
    {Way::WindowSave, Meanwhile::Nothing, kNone, Kept::InPageFile},
    {Way::WindowSave, Meanwhile::PageTyped, kWhichText, Kept::InWindow},
    // a.html is no longer the page: the window writes its own code into its own file.
    {Way::WindowSave, Meanwhile::OtherPageOpened, kNone, Kept::InPageFile},
    {Way::SaveAsOntoPage, Meanwhile::Nothing, kNone, Kept::InPageFile},
    {Way::SaveAsOntoPage, Meanwhile::PageTyped, kWhichText, Kept::InWindow},
    {Way::SaveAsOntoPage, Meanwhile::OtherPageOpened, kNone, Kept::InPageFile},
    {Way::Run, Meanwhile::Nothing, kNone, Kept::InPageFile},
    {Way::Run, Meanwhile::PageTyped, kWhichText, Kept::InWindow},
    {Way::Run, Meanwhile::OtherPageOpened, kNone, Kept::InPageFile},
    {Way::CloseBox, Meanwhile::Nothing, kKeepOrDrop, Kept::InWindow},
    {Way::CloseBox, Meanwhile::PageTyped, kKeepOrDrop, Kept::InWindow},
    {Way::CloseBox, Meanwhile::OtherPageOpened, kKeepOrDrop, Kept::InWindow},
    {Way::SourceAgain, Meanwhile::Nothing, kKeepOrDrop, Kept::InWindow},
    {Way::SourceAgain, Meanwhile::PageTyped, kKeepOrDrop, Kept::InWindow},
    {Way::SourceAgain, Meanwhile::OtherPageOpened, kKeepOrDrop, Kept::InWindow},
    {Way::InsertSource, Meanwhile::Nothing, kKeepOrDrop, Kept::InWindow},
    {Way::InsertSource, Meanwhile::PageTyped, kKeepOrDrop, Kept::InWindow},
    {Way::InsertSource, Meanwhile::OtherPageOpened, kKeepOrDrop, Kept::InWindow},
    {Way::TableWizard, Meanwhile::Nothing, kKeepOrDrop, Kept::InWindow},
    {Way::TableWizard, Meanwhile::PageTyped, kKeepOrDrop, Kept::InWindow},
    {Way::TableWizard, Meanwhile::OtherPageOpened, kKeepOrDrop, Kept::InWindow},
    {Way::MarqueeWizard, Meanwhile::Nothing, kKeepOrDrop, Kept::InWindow},
    {Way::MarqueeWizard, Meanwhile::PageTyped, kKeepOrDrop, Kept::InWindow},
    {Way::MarqueeWizard, Meanwhile::OtherPageOpened, kKeepOrDrop, Kept::InWindow},
    {Way::EditTable, Meanwhile::Nothing, kKeepOrDrop, Kept::InWindow},
    {Way::EditTable, Meanwhile::PageTyped, kKeepOrDrop, Kept::InWindow},
    {Way::EditTable, Meanwhile::OtherPageOpened, kNone, Kept::InWindow, "the other page holds no table to edit"},
    {Way::SendSource, Meanwhile::Nothing, kNone, Kept::InWindow},
    {Way::SendSource, Meanwhile::PageTyped, kNone, Kept::InWindow},
    {Way::SendSource, Meanwhile::OtherPageOpened, kNone, Kept::InWindow},
    {Way::WindowSendSource, Meanwhile::Nothing, kNone, Kept::InWindowHanded},
    {Way::WindowSendSource, Meanwhile::PageTyped, kNone, Kept::InWindowHanded},
    {Way::WindowSendSource, Meanwhile::OtherPageOpened, kNone, Kept::InWindowHanded},
    // The window was not typed in after the dialog took its code: Set puts the cleaned
    // code in without a question, still unsaved. Set refusing another page's window is
    // TheTidyDialogNeverSetsOnePagesCodeIntoAnother.
    {Way::TidySet, Meanwhile::Nothing, kNone, Kept::InWindow},
    {Way::TidySet, Meanwhile::PageTyped, kNone, Kept::InWindow},
    {Way::TidySet, Meanwhile::OtherPageOpened, kNone, Kept::InWindow},
    {Way::TidyClosed, Meanwhile::Nothing, kNone, Kept::InWindow},
    {Way::TidyClosed, Meanwhile::PageTyped, kNone, Kept::InWindow},
    {Way::TidyClosed, Meanwhile::OtherPageOpened, kNone, Kept::InWindow},
};

const char* wayName(Way way)
{
    switch (way) {
    case Way::SaveCode: return "SaveCode";
    case Way::WindowSave: return "WindowSave";
    case Way::SaveAsOntoPage: return "SaveAsOntoPage";
    case Way::Run: return "Run";
    case Way::CloseBox: return "CloseBox";
    case Way::SourceAgain: return "F9";
    case Way::InsertSource: return "InsertHtmlSource";
    case Way::TableWizard: return "TableWizard";
    case Way::MarqueeWizard: return "MarqueeWizard";
    case Way::EditTable: return "EditTable";
    case Way::SendSource: return "SendSource";
    case Way::WindowSendSource: return "WindowSendToPad";
    case Way::TidySet: return "TidySet";
    case Way::TidyClosed: return "TidyClosed";
    }
    return "?";
}

const char* meanwhileName(Meanwhile meanwhile)
{
    switch (meanwhile) {
    case Meanwhile::Nothing: return "Nothing";
    case Meanwhile::PageTyped: return "PageTyped";
    case Meanwhile::OtherPageOpened: return "OtherPageOpened";
    }
    return "?";
}

// Names in a failing case's parameters, not bytes.
void PrintTo(Way way, std::ostream* os)
{
    *os << wayName(way);
}

void PrintTo(Meanwhile meanwhile, std::ostream* os)
{
    *os << meanwhileName(meanwhile);
}

class SourceWindowWayTest : public PageKeepingTest, public ::testing::WithParamInterface<std::tuple<Way, Meanwhile>> {
protected:
    void SetUp() override
    {
        // A stand-in notepad that starts and ends, so that a hand-over reports no failure.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
        QFile pad(dir.filePath(QStringLiteral("bin/Scrivane")));
        ASSERT_TRUE(pad.open(QIODevice::WriteOnly));
        pad.write("#!/bin/sh\nexit 0\n");
        pad.close();
        pad.setPermissions(pad.permissions() | QFileDevice::ExeOwner);
        programsFolder = dir.filePath(QStringLiteral("bin"));
        PageKeepingTest::SetUp();
        form->desktopOpen = [this](const QString& path) {
            shownOnDesktop.append(path);
            return platform::LaunchResult{true, QString()};
        };
    }

    void caretAtEndOf(const QString& selector)
    {
        evaluate(QStringLiteral("(function(){var e=document.querySelector('%1'),r=document.createRange();"
                                "r.selectNodeContents(e);r.collapse(false);var s=getSelection();s.removeAllRanges();"
                                "s.addRange(r);})()")
                     .arg(selector));
    }

    QStringList shownOnDesktop;
};

} // namespace

// Every way the source window's code is written over the page's file, written elsewhere
// or dropped, after each thing that can happen meanwhile, through the real windows: type
// FIRST in the page, F9, type WINEDIT in the window, then nothing, typing SECOND in the
// page, or another page opened, then the way. A write over later page typing asks as
// Save Code does, a drop of the window's typing asks, the other page's file is never
// written, and a copy handed elsewhere (Send to Pad, the Tidy dialog's backup) leaves the
// window's typing unsaved, so that closing it still asks. Files are compared byte for
// byte.
TEST_P(SourceWindowWayTest, NoWayOfWritingOrDroppingThePagesCodeLosesTyping)
{
    const auto [way, meanwhile] = GetParam();
    const WayOutcome* outcome = nullptr;
    for (const WayOutcome& row : kWayOutcomes) {
        if (row.way == way && row.meanwhile == meanwhile)
            outcome = &row;
    }
    ASSERT_NE(outcome, nullptr) << "every combination has its outcome in the table";
    if (outcome->cannot)
        GTEST_SKIP() << outcome->cannot;

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const bool tidy = way == Way::TidySet || way == Way::TidyClosed;
    const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
    if (tidy) {
        ASSERT_TRUE(QDir().mkpath(debug));
        QFile::remove(debug + QStringLiteral("/Config.cfg"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/Config.cfg"),
                                debug + QStringLiteral("/Config.cfg")));
    }
    platform::setMessageHook([this](const platform::MessageRequest& r) {
        messages.append(r);
        return r.buttons == platform::MsgButtons::YesNoCancel ? platform::MsgAnswer::Cancel : platform::MsgAnswer::No;
    });
    const QByteArray aBytes = "<html><head><title>A</title></head><body>\n<h1 id=\"h\">My blog</h1>\n"
                              "<table id=\"t\"><tr><td id=\"c\">cell</td></tr></table>\n</body></html>\n";
    const QByteArray bBytes = "<html><head><title>B</title></head><body><p id=\"p\">Page B text.</p></body></html>\n";
    const QString a = write(QStringLiteral("a.html"), aBytes);
    const QString b = write(QStringLiteral("b.html"), bBytes);
    const QString own = dir.filePath(QStringLiteral("own.html"));
    const QString mainHandOver = dir.filePath(QStringLiteral("root/Temp/Temp.htm"));
    const QString windowHandOver = platform::Folders::suitePath(QStringLiteral("Temp/Temp.htm"));
    QFile::remove(windowHandOver);

    open(a);
    form->activateWindow();
    clickInto(QStringLiteral("#h"));
    caretAtEndOf(QStringLiteral("#h"));
    typeIntoPage(control, QStringLiteral(" FIRST"));
    messages.clear();
    frmCodeEditor* editor = typeInSourceWindow(QStringLiteral("<!-- WINEDIT -->"));
    ASSERT_TRUE(messages.isEmpty());
    QPointer<htmleditor::TidyInputForm> dialog;
    // The backup the dialog keeps is the page's own.
    const QString backupFile = editor->backupPath();
    if (tidy) {
        editor->findChild<QAction*>(QStringLiteral("mnuViewFix"))->trigger();
        dialog = editor->findChild<htmleditor::TidyInputForm*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->output().contains(QStringLiteral("WINEDIT"))) << dialog->output().toStdString();
        ASSERT_TRUE(messages.isEmpty());
    }
    // The page's file as it stands before the way, FIRST saved in it or not.
    const QByteArray aBefore = read(a);

    switch (meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::PageTyped:
        form->activateWindow();
        clickInto(QStringLiteral("#h"));
        caretAtEndOf(QStringLiteral("#h"));
        typeIntoPage(control, QStringLiteral(" SECOND"));
        break;
    case Meanwhile::OtherPageOpened:
        open(b);
        break;
    }
    const QString pageNow = plainPage(control);
    const QString windowNow = editor->CE1->Text();
    ASSERT_TRUE(windowNow.contains(QStringLiteral("WINEDIT")));

    messages.clear();
    switch (way) {
    case Way::SaveCode:
        saveAnswers = {own};
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("CmdOK")), Qt::LeftButton);
        break;
    case Way::WindowSave:
        editor->findChild<QAction*>(QStringLiteral("mnuFileSave"))->trigger();
        break;
    case Way::SaveAsOntoPage:
        saveAnswers = {a};
        editor->findChild<QAction*>(QStringLiteral("nnuFileSaveAs"))->trigger();
        break;
    case Way::Run:
        editor->findChild<QAction*>(QStringLiteral("mnuView"))->trigger();
        break;
    case Way::CloseBox:
        EXPECT_FALSE(editor->close());
        break;
    case Way::SourceAgain:
        form->HTMLSource_Click();
        break;
    case Way::InsertSource:
        form->HTMLInsert_Click();
        break;
    case Way::TableWizard:
        form->HTMLTable_Click();
        break;
    case Way::MarqueeWizard:
        form->HTMLMarque_Click();
        break;
    case Way::EditTable:
        form->activateWindow();
        select(QStringLiteral("#t"), 0, -1);
        form->EditTable_Click();
        break;
    case Way::SendSource:
        form->findChild<QAction*>(QStringLiteral("mnuHTMScrivane"))->trigger();
        break;
    case Way::WindowSendSource:
        editor->findChild<QAction*>(QStringLiteral("SendToPad"))->trigger();
        break;
    case Way::TidySet:
        ASSERT_TRUE(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        break;
    case Way::TidyClosed:
        ASSERT_TRUE(dialog);
        dialog->close();
        break;
    }
    saveAnswers.clear();
    ASSERT_EQ(messages.size(), outcome->asked ? 1 : 0)
        << (messages.isEmpty() ? std::string() : messages[0].text.toStdString());
    if (outcome->asked) {
        EXPECT_EQ(messages[0].buttons, *outcome->asked) << messages[0].text.toStdString();
    }

    // The files, byte for byte.
    const QByteArray windowBytes = windowNow.toUtf8();
    if (outcome->kept == Kept::InPageFile) {
        EXPECT_EQ(read(a), windowBytes) << "cmp: the page's file holds the window's code";
        EXPECT_TRUE(read(a).contains("FIRST"));
    } else {
        EXPECT_EQ(read(a), aBefore) << "cmp: the page's file is as it was";
    }
    EXPECT_EQ(read(b), bBytes) << "cmp: the other page's file is as it was";
    EXPECT_EQ(QFile::exists(own), outcome->kept == Kept::InOwnFile);
    if (outcome->kept == Kept::InOwnFile) {
        EXPECT_EQ(read(own), windowBytes) << "cmp: the file of its own holds the window's code";
    }
    EXPECT_EQ(shownOnDesktop, way == Way::Run && outcome->kept == Kept::InPageFile ? QStringList{QFileInfo(a).absoluteFilePath()}
                                                                                  : QStringList())
        << "Run shows the page only once it is saved";
    if (way == Way::WindowSendSource) {
        EXPECT_EQ(read(windowHandOver), windowBytes) << "cmp: the notepad gets the window's code";
    }
    if (way == Way::SendSource) {
        // The page as it is now, not as the window took it, nor the window's code.
        const QString handed = QString::fromUtf8(read(mainHandOver));
        EXPECT_FALSE(handed.contains(QStringLiteral("WINEDIT"))) << handed.toStdString();
        EXPECT_EQ(handed.contains(QStringLiteral("SECOND")), meanwhile == Meanwhile::PageTyped) << handed.toStdString();
        EXPECT_EQ(handed.contains(QStringLiteral("Page B text.")), meanwhile == Meanwhile::OtherPageOpened)
            << handed.toStdString();
    }
    if (tidy) {
        EXPECT_EQ(read(backupFile), windowBytes)
            << "cmp: the backup holds the window's code as the dialog took it";
    }

    if (outcome->kept == Kept::InWindow || outcome->kept == Kept::InWindowHanded) {
        // Nothing was written from the window: the page keeps what was typed in it, and
        // the window its typing, shown and still unsaved, so that its close asks.
        EXPECT_EQ(plainPage(control), pageNow);
        ASSERT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->CE1->Text().contains(QStringLiteral("WINEDIT")));
        messages.clear();
        EXPECT_FALSE(editor->close()) << "the window's typing is still unsaved";
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].buttons, kKeepOrDrop);
        EXPECT_TRUE(editor->isVisible());
    } else if (editor->isVisible()) {
        // Written, the window's code is saved: closing it asks nothing.
        messages.clear();
        EXPECT_TRUE(editor->close());
        EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    }
    if (form->codeEditor()->isVisible())
        form->codeEditor()->CmdCancel_Click();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("frmTables") || qobject_cast<htmleditor::TidyInputForm*>(window))
            window->close();
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayAfterEveryChange, SourceWindowWayTest,
    ::testing::Combine(::testing::Values(Way::SaveCode, Way::WindowSave, Way::SaveAsOntoPage, Way::Run, Way::CloseBox,
                                         Way::SourceAgain, Way::InsertSource, Way::TableWizard, Way::MarqueeWizard,
                                         Way::EditTable, Way::SendSource, Way::WindowSendSource, Way::TidySet,
                                         Way::TidyClosed),
                       ::testing::Values(Meanwhile::Nothing, Meanwhile::PageTyped, Meanwhile::OtherPageOpened)),
    [](const ::testing::TestParamInfo<std::tuple<Way, Meanwhile>>& info) {
        return std::string(wayName(std::get<0>(info.param))) + "_" + meanwhileName(std::get<1>(info.param));
    });

// Page A, F9, Debug Code (the dialog stays open), Save Code, File › Open of page B, F9,
// then Set in the old dialog: a question about typing, and Yes put A's cleaned code
// into B's source window, which Save Code wrote over b.html. The dialog now says the
// window holds other code and offers a file of its own: B's code, the fix mark and
// b.html stay as they were, and Save Code then writes B's code into b.html.
TEST_F(PageKeepingTest, TheTidyDialogNeverSetsOnePagesCodeIntoAnother)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
    ASSERT_TRUE(QDir().mkpath(debug));
    for (const char* name : {"Config.cfg", "Config2.cfg"})
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/") + QLatin1String(name),
                    debug + QLatin1Char('/') + QLatin1String(name));
    const QByteArray aBytes = "<html><head><title>A</title></head><body><p id=\"p\">Page A text.<b>open</p></body></html>\n";
    const QByteArray bBytes = "<html><head><title>B</title></head><body><p id=\"p\">Page B text.</p></body></html>\n";
    const QString a = write(QStringLiteral("a.html"), aBytes);
    const QString b = write(QStringLiteral("b.html"), bBytes);
    const QString own = dir.filePath(QStringLiteral("cleaned.html"));
    open(a);
    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    editor->findChild<QAction*>(QStringLiteral("mnuViewFix"))->trigger();
    QPointer<htmleditor::TidyInputForm> tidy = editor->findChild<htmleditor::TidyInputForm*>();
    ASSERT_NE(tidy, nullptr);
    ASSERT_TRUE(tidy->output().contains(QStringLiteral("Page A text."))) << tidy->output().toStdString();
    messages.clear();
    editor->CmdOK_Click(); // Save Code: the window is emptied and hidden, the dialog stays
    ASSERT_TRUE(messages.isEmpty());
    ASSERT_FALSE(editor->isVisible());
    ASSERT_TRUE(tidy && tidy->isVisible());
    const QByteArray aSaved = read(a);
    open(b);
    form->HTMLSource_Click();
    ASSERT_TRUE(editor->CE1->Text().contains(QStringLiteral("Page B text.")));
    const QString bCode = editor->CE1->Text();
    // Each page has its own backup: B's never takes A's code.
    const QString bBackup = editor->backupPath();
    const QByteArray backup = read(bBackup);

    // No: nothing is saved, and the dialog stays with its code.
    answer = platform::MsgAnswer::No;
    QTest::mouseClick(tidy->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton); // Set
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("no longer holds"))) << messages[0].text.toStdString();
    EXPECT_TRUE(tidy && tidy->isVisible());
    // Yes: the cleaned code goes into a file of its own the user names.
    messages.clear();
    answer = platform::MsgAnswer::Yes;
    saveAnswers = {own};
    QTest::mouseClick(tidy->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_TRUE(saveAnswers.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(read(own).contains("Page A text.")) << read(own).toStdString();
    EXPECT_FALSE(tidy && tidy->isVisible()) << "the dialog closes once its code is kept";

    EXPECT_EQ(editor->CE1->Text(), bCode);
    EXPECT_FALSE(editor->mnuViewFix->isChecked());
    EXPECT_EQ(read(b), bBytes) << "cmp";
    EXPECT_EQ(read(a), aSaved) << "cmp";
    EXPECT_EQ(read(bBackup), backup);
    messages.clear();
    editor->CmdOK_Click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(read(b).contains("Page B text.")) << read(b).toStdString();
    EXPECT_FALSE(read(b).contains("Page A")) << read(b).toStdString();
    EXPECT_TRUE(read(bBackup).contains("Page B text."))
        << "Save Code keeps B's backup as ever";
}

// Tidy's xhtml and Set on libxslt's news page (XHTML whose XML declaration and meta both
// name ISO-8859-1, with Latin-1 letters), then Save Code: every charset declaration of
// the file written names one encoding, and the file's bytes are the page's letters in it.
TEST_F(PageKeepingTest, TidysSetKeepsEveryCharsetDeclarationTrueToTheBytesWritten)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
    ASSERT_TRUE(QDir().mkpath(debug));
    for (const char* name : {"Config.cfg", "Config2.cfg"}) {
        QFile::remove(debug + QLatin1Char('/') + QLatin1String(name));
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/") + QLatin1String(name),
                    debug + QLatin1Char('/') + QLatin1String(name));
    }
    QFile news(QStringLiteral("/usr/share/doc/libxslt1-dev/html/news.html"));
    ASSERT_TRUE(news.open(QIODevice::ReadOnly)) << "libxslt1-dev is installed";
    const QByteArray original = news.readAll();
    ASSERT_TRUE(original.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    const QString page = write(QStringLiteral("news.html"), original);
    open(page);
    form->HTMLSource_Click();
    frmCodeEditor* editor = form->codeEditor();
    editor->findChild<QAction*>(QStringLiteral("mnuViewFix"))->trigger();
    QPointer<htmleditor::TidyInputForm> tidy = editor->findChild<htmleditor::TidyInputForm*>();
    ASSERT_NE(tidy, nullptr);
    QTest::mouseClick(tidy->findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton); // xhtml
    ASSERT_TRUE(tidy->output().contains(QStringLiteral("J\u00e9r\u00f4me"))) << tidy->output().left(2000).toStdString();
    QTest::mouseClick(tidy->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton); // Set
    editor->CmdOK_Click(); // Save Code
    const QByteArray saved = read(page);
    for (const platform::MessageRequest& m : std::as_const(messages))
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    messages.clear();

    const QRegularExpressionMatch xml =
        QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\bencoding\\s*=\\s*[\"']([^\"']+)")).match(QString::fromLatin1(saved.left(200)));
    ASSERT_TRUE(xml.hasMatch()) << saved.left(200).toStdString();
    const QByteArray xmlEncoding = platform::Charsets::encodingForLabel(xml.captured(1).toLatin1()).value_or("?");
    const QByteArray metaEncoding = platform::Charsets::prescan(saved.mid(xml.capturedEnd())).encoding;
    EXPECT_EQ(xmlEncoding, metaEncoding) << saved.left(600).toStdString();
    const std::optional<QString> text = platform::Charsets::decode(saved, xmlEncoding);
    ASSERT_TRUE(text.has_value()) << "the bytes are " << xmlEncoding.toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("Carretero"))) << text->left(600).toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("J\u00e9r\u00f4me"))) << text->left(600).toStdString();
}

// A page holding server script or template code in every place it can stand: the title,
// a style, a script, between the head and the body, an attribute's value quoted either
// way (holding quotes of its own) or not, an attribute's name, a comment, the text, and
// statements around an element, in the text and between a table's tags.
QByteArray serverPage(const QByteArray& e, const QByteArray& q, const QByteArray& open, const QByteArray& close)
{
    return "<!DOCTYPE html>\n<html>\n<head>\n<title>Page " + e + "</title>\n<style>\np { color: " + e
           + "; }\n</style>\n<script>\nvar a = \"" + e + "\", b = a && 2 < 3;\n</script>\n</head>\n" + e
           + "\n<body class=\"" + q + "\" data-q='" + q + "' data-n=" + e + " " + e + ">\n<!-- " + e + " -->\n"
           + "<p>Text " + e + " and " + q + " & more.</p>\n" + open + "<p>Inside</p>" + close + "\n<table>\n<tr>"
           + open + "<td>" + e + "</td>" + close + "</tr>\n</table>\n<p id=\"e\">Edit here.</p>\n</body>\n</html>\n";
}

// Server pages by their extension, templates, and pages named ".html" holding "<%" or
// "<?" open for editing in the design view: Save with no edit writes the file byte for
// byte, and a word typed writes only its own place, every run of code put back as it was.
// A run never closed, which no placeholder can stand for, still opens the page in the
// view mode with the reason.
TEST_F(PageKeepingTest, ServerPagesAndTemplatesOpenForEditingAndKeepTheirCode)
{
    const struct {
        const char* file;
        QByteArray bytes;
    } pages[] = {
        {"page.asp", serverPage("<%= n %>", "<%= Url.Action(\"Index\", \"Orders\") %>", "<% If a < b And c Then %>",
                                "<% End If %>")},
        {"page.aspx", serverPage("<%: Model.Name %>", "<%# Eval(\"Name\") %>", "<% if (a < b && c) { %>", "<% } %>")},
        {"page.php", serverPage("<?= $n ?>", "<?php echo htmlspecialchars($_GET[\"q\"]) && $a ? \"x\" : 'y'; ?>",
                                "<?php if ($a < $b && $c): ?>", "<?php endif; ?>")},
        {"page.jsp", serverPage("${user.name}", "<%= request.getParameter(\"q\") %>", "<% if (a < b && c) { %>",
                                "<% } %>")},
        {"page.cshtml", serverPage("@Model.Title", "@Url.Action(\"Index\", \"Orders\")", "\n@if (a < b && c) {\n",
                                   "\n}\n")},
        {"page.twig", serverPage("{{ page.title }}", "{{ path(\"contents\", {\"a\": 1}) }}", "{% if a < b and c %}",
                                 "{% endif %}")},
        {"page.j2", serverPage("{{ pathto(\"contents\") }}", "{{ \"a\" ~ b }}", "{% if a < b %}{# note #}",
                               "{% endif %}")},
        {"page.hbs", serverPage("{{name}}", "{{link \"Index\" \"Orders\"}}", "{{#if ok}}", "{{/if}}")},
        {"page.tpl", serverPage("{$title}", "{url name=\"Index\"}", "{if $a < $b && $c}", "{/if}")},
        {"asp.html", serverPage("<%= n %>", "<%= Url.Action(\"Index\", \"Orders\") %>", "<% If a < b Then %>",
                                "<% End If %>")},
        {"php.html", serverPage("<?= $n ?>", "<?php echo $_GET[\"q\"] && 1; ?>", "<?php if ($a < $b): ?>",
                                "<?php endif; ?>")},
    };
    for (const auto& row : pages) {
        SCOPED_TRACE(row.file);
        const QString path = write(QString::fromLatin1(row.file), row.bytes);
        messages.clear();
        open(path);
        ASSERT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
        EXPECT_FALSE(control->BrowseMode());
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(path), row.bytes) << "cmp";

        select(QStringLiteral("#e"), 5, 5);
        evaluate(QStringLiteral("document.execCommand('insertText', false, 'Typed')"));
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
        QByteArray edited = row.bytes;
        edited.replace("Edit here.", "Edit Typedhere.");
        EXPECT_EQ(read(path), edited) << "cmp";
    }

    const QByteArray unclosed = "<html><body><p>a</p>\n<% If x Then\n<p>b</p>\n</body></html>\n";
    const QString path = write(QStringLiteral("unclosed.asp"), unclosed);
    messages.clear();
    open(path);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("FILTER SERVERSCRIPT (the page holds server-side script)")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(control->BrowseMode());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel2"))->text(),
              QString::number(qint32(PageFile::kServerScript)));
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_EQ(read(path), unclosed);
}

// A page read by a guess (no charset declared) and edited; another program appends to its
// file while Save asks which charset the page is in: the write, after that question,
// asks before going over the change, whichever charset is named; No keeps it.
TEST_F(PageKeepingTest, AChangeMadeWhileTheCharsetQuestionIsOpenIsNotWrittenOverUnasked)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (const char* named : {"windows-1252", "iso-8859-2"}) {
        SCOPED_TRACE(named);
        const QByteArray mine = "<html><head><title>T</title></head><body>\n<p id=\"p\">caf\xe9</p>\n</body></html>";
        const QString path = write(QStringLiteral("guessed.html"), mine);
        open(path);
        evaluate(QStringLiteral("document.getElementById('p').textContent += ' typed'; 0"));
        QStringList charsetAsked;
        platform::CharsetQuestion::setHook([&](const QString& question) -> std::optional<QByteArray> {
            charsetAsked << question;
            QFile other(path);
            EXPECT_TRUE(other.open(QIODevice::Append));
            other.write("added elsewhere\n");
            return QByteArray(named);
        });
        messages.clear();
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            messages.append(r);
            return platform::MsgAnswer::No;
        });
        item(QStringLiteral("FileSave"))->trigger();
        testenv::failOnCharsetQuestion();
        EXPECT_EQ(charsetAsked.size(), 1);
        ASSERT_FALSE(messages.isEmpty()) << "nothing asked before the write";
        EXPECT_TRUE(messages.last().text.contains(QStringLiteral("changed by another program")))
            << messages.last().text.toStdString();
        EXPECT_EQ(read(path), mine + "added elsewhere\n") << "cmp";
        messages.clear();
    }
}

// The same through the source window: a page read by a guess, code typed there, Save
// Code; another program appends to the page's file while the charset question is open,
// and the write after it asks before going over the change; No keeps it.
TEST_F(PageKeepingTest, AChangeMadeWhileTheSourceWindowsCharsetQuestionIsOpenIsNotWrittenOverUnasked)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    {
        const char* named = "iso-8859-2";
        const QByteArray mine = "<html><head><title>T</title></head><body>\n<p id=\"p\">caf\xe9</p>\n</body></html>";
        const QString path = write(QStringLiteral("guessed.html"), mine);
        open(path);
        frmCodeEditor* editor = typeInSourceWindow(QStringLiteral("<!-- typed -->"));
        QStringList charsetAsked;
        platform::CharsetQuestion::setHook([&](const QString& question) -> std::optional<QByteArray> {
            charsetAsked << question;
            QFile other(path);
            EXPECT_TRUE(other.open(QIODevice::Append));
            other.write("added elsewhere\n");
            return QByteArray(named);
        });
        messages.clear();
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            messages.append(r);
            return platform::MsgAnswer::No;
        });
        editor->CmdOK_Click();
        testenv::failOnCharsetQuestion();
        EXPECT_EQ(charsetAsked.size(), 1);
        const bool asked = !messages.isEmpty()
                           && messages.last().text.contains(QStringLiteral("changed by another program"));
        EXPECT_TRUE(asked) << (messages.isEmpty() ? std::string("nothing asked") : messages.last().text.toStdString());
        EXPECT_EQ(read(path), mine + "added elsewhere\n") << "cmp";
        messages.clear();
    }
}

// The process that draws the design view ends (here killed, as the system ends a
// process that takes all the memory). The window keeps the page's name, says what
// happened and that nothing typed was lost, saves the page as read, closes without
// a question; Reload reads the page's file again. Typed into and ended again, the
// window says the typing was lost, and only then does closing ask.
TEST_F(PageKeepingTest, APageWhoseProcessEndsKeepsItsNameAndAsksOnlyAboutLostTyping)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray original = "<html><head><title>Ends</title></head>\r\n<body><p id=\"p\">Quiet words</p></body></html>\r\n";
    const QString page = write(QStringLiteral("ends.html"), original);
    open(page);
    const QString title = form->windowTitle();
    ASSERT_TRUE(title.contains(QLatin1String("ends.html"))) << title.toStdString();
    QWebEngineView* view = control->edit()->view();
    const auto endProcess = [&] {
        const qint64 pid = view->page()->renderProcessPid();
        ASSERT_GT(pid, 0);
        QSignalSpy ended(view->page(), &QWebEnginePage::renderProcessTerminated);
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        ASSERT_TRUE(ended.wait(kWait));
    };
    const auto notice = [&]() -> QString {
        auto* reason = view->findChild<QLabel*>(QStringLiteral("RendererEndedReason"));
        auto* reload = view->findChild<QPushButton*>(QStringLiteral("RendererEndedReload"));
        if (!reason || !reload || !QTest::qWaitFor([&] { return reload->isVisibleTo(view); }, kWait))
            return QString();
        return reason->text();
    };

    messages.clear();
    endProcess();
    const QString said = notice();
    EXPECT_TRUE(said.contains(QLatin1String("process that draws it"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("Nothing you typed was lost"))) << said.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_EQ(control->CurrentDocumentPath().value, QFileInfo(page).absoluteFilePath());
    // The page's code is the page as read.
    form->CopyHTML_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(original));
    // Save writes the page as read.
    form->FileSave_Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
    EXPECT_EQ(read(page), original) << "cmp";
    EXPECT_EQ(form->windowTitle(), title);

    // Reload reads the page's file again, changed meanwhile by another program.
    const QByteArray changed = "<html><head><title>Ends</title></head><body><p id=\"p\">Read again</p></body></html>";
    write(QStringLiteral("ends.html"), changed);
    QSignalSpy complete(control, &EditControl::DocumentComplete);
    auto* reload = view->findChild<QPushButton*>(QStringLiteral("RendererEndedReload"));
    ASSERT_NE(reload, nullptr);
    reload->click();
    // The window's loader may wait for the page itself.
    ASSERT_TRUE(!complete.isEmpty() || complete.wait(kWait));
    EXPECT_FALSE(reload->isVisibleTo(view));
    EXPECT_TRUE(body().contains(QLatin1String("Read again"))) << body().toStdString();
    EXPECT_EQ(form->windowTitle(), title);

    // Typed into, then ended: the typing is said lost, Save writes nothing and says
    // why, and closing asks.
    clickInto(QStringLiteral("#p"));
    typeIntoPage(control, QStringLiteral("Typed"));
    endProcess();
    const QString lost = notice();
    EXPECT_TRUE(lost.contains(QLatin1String("typed since the page was last saved is lost"))) << lost.toStdString();
    messages.clear();
    form->FileSave_Click();
    EXPECT_EQ(read(page), changed) << "cmp";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(QLatin1String("typed"))) << messages[0].text.toStdString();
    messages.clear();
    answer = platform::MsgAnswer::No;
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(QLatin1String("cannot be saved"))) << messages[0].text.toStdString();
    messages.clear();
    answer = platform::MsgAnswer::Yes;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(read(page), changed) << "cmp";
}

// Ended with nothing typed, the window closes without a question.
TEST_F(PageKeepingTest, AnUntypedPageWhoseProcessEndedClosesWithoutAQuestion)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString page = write(QStringLiteral("quiet.html"), "<html><body><p>Quiet</p></body></html>");
    open(page);
    const qint64 pid = control->edit()->view()->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    QSignalSpy ended(control->edit()->view()->page(), &QWebEnginePage::renderProcessTerminated);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(ended.wait(kWait));
    messages.clear();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Old hand-written pages hold text and paragraphs between a table's rows; the parser
// shows them before the table. Typing into such a paragraph wrote the file's text from
// the line before the table up to the typed letter again: the table between went lost
// from the file, though the page shown still had it. A save now writes the table, the
// typing and the file's own spelling before and after them.
TEST_F(PageKeepingTest, TypingIntoTextTheParserMovedOutOfATableKeepsTheTable)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray top = "<HTML><HEAD><TITLE>Prices</TITLE></HEAD>\n<BODY BGCOLOR=white>\n"
                           "<P ALIGN=center>Caf&eacute; list&#160;2024</P>\n<p>Our prices this week:</p>\n";
    const QByteArray table = "<TABLE BORDER=1>\n<TR><TD>Coffee</TD><TD>2.10</TD></TR>\n"
                             "<P ID=n>Note prices vary\n<TR><TD>Tea</TD><TD>1.90</TD></TR>\n</TABLE>\n";
    const QByteArray bottom = "<p>Ask us for more.</p>\n<P>Bottom&#160;line &copy; shop</P>\n</BODY>\n</HTML>\n";
    for (const QByteArray& lineEnd : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        SCOPED_TRACE(lineEnd.toHex().toStdString());
        QByteArray original = top + table + bottom;
        original.replace("\n", lineEnd);
        const QString page = write(QStringLiteral("prices.html"), original);
        open(page);
        // The parser put the paragraph before the table.
        ASSERT_EQ(evaluate(QStringLiteral("document.querySelector('#n').nextElementSibling.tagName")).toString(),
                  QStringLiteral("TABLE"));
        clickInto(QStringLiteral("#n"));
        select(QStringLiteral("#n"), 4, 4);
        typeIntoPage(control, QStringLiteral("XY"));
        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(page);
        EXPECT_EQ(readsAsPage(control, QString::fromUtf8(saved)), QString()) << saved.toStdString();
        for (const char* kept : {"Coffee", "2.10", "Tea", "1.90", "NoteXY prices"})
            EXPECT_TRUE(saved.contains(kept)) << kept << "\n" << saved.toStdString();
        QByteArray head = top, tail = bottom;
        head.replace("\n", lineEnd);
        tail.replace("\n", lineEnd);
        EXPECT_TRUE(saved.startsWith(head)) << saved.toStdString();
        EXPECT_TRUE(saved.endsWith(tail)) << saved.toStdString();
        // Unedited since, the next Save changes nothing.
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(page), saved) << "cmp";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// A template's link copied (Edit > Copy or the keyboard's Ctrl+C) and pasted into another
// template: the clipboard held the placeholder the engine was given for the link's code,
// and the other page's Save wrote its own code of that number into the link. The
// clipboard holds the page's code, and the pasted link keeps it through the other
// page's saves.
TEST_F(PageKeepingTest, ALinkCopiedFromATemplateKeepsItsCodeWhenPastedIntoAnother)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString from = write(QStringLiteral("from.html.j2"),
                               "<html><body>\n<p id=\"g\">{{ greeting }} <a href=\"{{ url_for('home') }}\">home</a></p>\n"
                               "</body></html>\n");
    const QByteArray other = "<html><body>\n<p>{{ first }} and {{ second }}</p>\n<p id=\"t\">Paste here</p>\n"
                             "</body></html>\n";
    for (const bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "Ctrl+C" : "Edit > Copy");
        const QString into = write(QStringLiteral("into.html.j2"), other);
        open(from);
        clickInto(QStringLiteral("#g"));
        select(QStringLiteral("#g a"), 0, -1);
        QApplication::clipboard()->clear();
        if (keyboard) {
            QSignalSpy changed(QApplication::clipboard(), &QClipboard::dataChanged);
            QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_C, Qt::ControlModifier);
            const auto copiedCode = [] {
                const QMimeData* data = QApplication::clipboard()->mimeData();
                return data && data->html().contains(QLatin1String("url_for"));
            };
            while (!copiedCode())
                ASSERT_TRUE(changed.wait(kWait)) << "the clipboard holds no code: "
                                                 << QApplication::clipboard()->mimeData()->html().toStdString();
        } else {
            form->mnuEditCopy_Click();
        }
        const QString copied = QApplication::clipboard()->mimeData()->html();
        EXPECT_TRUE(copied.contains(QLatin1String("url_for"))) << copied.toStdString();
        open(into);
        select(QStringLiteral("#t"), 5, 5);
        form->mnuEditPaste_Click();
        ASSERT_EQ(evaluate(QStringLiteral("document.querySelectorAll('#t a').length")).toInt(), 1) << body().toStdString();
        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(into);
        EXPECT_TRUE(saved.contains("href=\"{{ url_for('home') }}\">home</a>")) << saved.toStdString();
        EXPECT_EQ(saved.count("{{ second }}"), 1) << saved.toStdString();
        EXPECT_TRUE(saved.startsWith(other.left(other.indexOf("Paste") + 5))) << saved.toStdString();
        EXPECT_TRUE(saved.endsWith(other.mid(other.indexOf("here</p>") + 4))) << saved.toStdString();
        // Unedited since, the next Save changes nothing.
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(into), saved) << "cmp";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Ctrl+C and Ctrl+V of a link whose address is server script, in the same page: the
// keyboard's Paste put the code the clipboard holds into the engine as markup, which
// broke it at its quotes; it goes in as the page's own code does, and Save writes it.
TEST_F(PageKeepingTest, ServerCodeCopiedAndPastedWithTheKeyboardIsWrittenAsCopied)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString page = write(QStringLiteral("orders.aspx"),
                               "<html><body>\n<p id=\"g\">Go <a href=\"<%= Url.Action(\"Index\", \"Orders\") %>\">orders</a></p>\n"
                               "<p id=\"t\">Paste here</p>\n</body></html>\n");
    open(page);
    clickInto(QStringLiteral("#g"));
    select(QStringLiteral("#g a"), 0, -1);
    QApplication::clipboard()->clear();
    QSignalSpy changed(QApplication::clipboard(), &QClipboard::dataChanged);
    QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_C, Qt::ControlModifier);
    while (!QApplication::clipboard()->mimeData() || !QApplication::clipboard()->mimeData()->html().contains(QLatin1String("Url")))
        ASSERT_TRUE(changed.wait(kWait)) << "no copy";
    clickInto(QStringLiteral("#t"));
    select(QStringLiteral("#t"), 5, 5);
    QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_V, Qt::ControlModifier);
    QSignalSpy shown(control, &EditControl::DisplayChanged);
    while (evaluate(QStringLiteral("document.querySelectorAll('#t a').length")).toInt() != 1)
        ASSERT_TRUE(shown.wait(kWait));
    item(QStringLiteral("FileSave"))->trigger();
    const QByteArray saved = read(page);
    EXPECT_EQ(saved.count("<a href=\"<%= Url.Action(\"Index\", \"Orders\") %>\">orders</a>"), 2) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith("here</p>\n</body></html>\n")) << saved.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Old pages write the Latin-1 names without their ";" ("&nbsp", "&copy", "&eacute"), and
// the engine writes each its own way ("&nbsp;", the character itself). Typing beside them
// wrote the paragraph, or the page, in the engine's spelling; only the typing changes now.
TEST_F(PageKeepingTest, TypingBesideReferencesWithoutTheirSemicolonChangesOnlyTheTyping)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray head = "<html><head><title>Old page</title></head>\n<body>\n<p id=\"a\">Tom";
    const QByteArray tail = " Cat&nbspand&nbspJerry &copy 1999 caf&eacute au lait &amp bar &#150; 5&#37;\n"
                            "tea&nbsp;&amp;&nbspcake&reg; &lt and more</p>\n<p>Next &copy line &AMP; &quot here</p>\n"
                            "</body>\n</html>\n";
    for (const QByteArray& lineEnd : {QByteArray("\n"), QByteArray("\r\n")}) {
        SCOPED_TRACE(lineEnd.toHex().toStdString());
        QByteArray original = head + tail;
        original.replace("\n", lineEnd);
        const QString page = write(QStringLiteral("old.html"), original);
        open(page);
        clickInto(QStringLiteral("#a"));
        select(QStringLiteral("#a"), 3, 3);
        typeIntoPage(control, QStringLiteral("XY"));
        item(QStringLiteral("FileSave"))->trigger();
        QByteArray expected = head + "XY" + tail;
        expected.replace("\n", lineEnd);
        EXPECT_EQ(read(page), expected) << "cmp";
        // Unedited since, the next Save changes nothing.
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(page), expected) << "cmp";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// A picture between a table's rows is shown before the table, with no letters to tell
// where it went: typing into the paragraph before the table wrote it there as the engine
// has it and kept the file's own between the rows, two pictures on the page after the
// save. Pictures, line breaks and form fields count with the letters now.
TEST_F(PageKeepingTest, APictureTheParserMovedOutOfATableIsWrittenOnceAfterAnEdit)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray head = "<html><head><title>Menu</title></head>\n<body>\n<p id=\"m\">Menu</p>\n";
    struct Row {
        const char* name;
        const char* moved;
        const char* count; // how the moved element is counted in the saved page
    };
    const Row rows[] = {{"picture", "<img src=\"cup.png\" alt=\"\">", "<img"},
                        {"line break", "<br>", "<br"},
                        {"field", "<input type=\"text\" name=\"q\">", "<input"}};
    const QByteArray bottom = "<p>Ask us for more.</p>\n</body>\n</html>\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray table = QByteArray("<table border=\"1\">\n<tr><td>Coffee</td><td>2.10</td></tr>\n") + row.moved
                                 + "<tr><td>Tea</td><td>1.90</td></tr>\n</table>\n";
        const QByteArray original = head + table + bottom;
        const QString page = write(QStringLiteral("menu.html"), original);
        open(page);
        ASSERT_EQ(evaluate(QStringLiteral("document.querySelector('table').previousSibling.nodeName")).toString(),
                  QString::fromLatin1(row.count + 1).toUpper())
            << body().toStdString();
        clickInto(QStringLiteral("#m"));
        select(QStringLiteral("#m"), 4, 4);
        typeIntoPage(control, QStringLiteral("XY"));
        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(page);
        EXPECT_EQ(saved.count(row.count), 1) << saved.toStdString();
        EXPECT_EQ(readsAsPage(control, QString::fromUtf8(saved)), QString()) << saved.toStdString();
        EXPECT_TRUE(saved.startsWith("<html><head><title>Menu</title></head>\n<body>\n<p id=\"m\">MenuXY</p>"))
            << saved.toStdString();
        EXPECT_TRUE(saved.endsWith(bottom)) << saved.toStdString();
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(page), saved) << "cmp";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Code copied as plain text (from a text editor or a terminal) and pasted into a server
// page or template, by Edit > Paste and by Ctrl+V: the engine took it as text and Save
// wrote its "<" and "&" escaped ("&lt;%= a &amp;&amp; b %&gt;"), code the server no
// longer runs; code in the text of pasted markup was lost. It goes in as the page's own
// code does, and Save writes it as copied.
TEST_F(PageKeepingTest, CodePastedAsPlainTextOrInTheTextOfMarkupIsWrittenAsCopied)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* file;
        const char* code; // the clipboard's text
        const char* written; // how the page's file holds the pasted text
    };
    const Row rows[] = {
        {"orders.aspx", "<%= a && b %>", "<%= a && b %>"},
        {"list.php", "<?php echo $a < $b ? \"x\" : 'y'; ?>", "<?php echo $a < $b ? \"x\" : 'y'; ?>"},
        {"page.html.j2", "Total: {{ a < b }} & more", "Total: {{ a < b }} &amp; more"},
        {"page.html.j2", "{% if a < b %}\nless\n{% endif %}", "{% if a < b %}</p><p id=\"t\">less</p><p id=\"t\">{% endif %}"},
        // Markup holding code in its text: the engine dropped the comment the code stood as.
        {"page.html.j2", "html:<b>{{ a < b }}</b> bold", "<b>{{ a < b }}</b> bold"},
        // Markup whose text shows nothing, right before the blank of " here".
        {"page.html.j2", "html:<b>{{ v }}</b>", "<b>{{ v }}</b>"},
        {"orders.aspx", "html:<i><%= a %></i>", "<i><%= a %></i>"},
        {"page.html", "html:<img src=\"dot.gif\">", "<img src=\"dot.gif\">"},
    };
    const QByteArray head = "<html><body>\n<p>Old &nbsp;text {{ x }}</p>\n<p id=\"t\">Paste";
    const QByteArray tail = " here</p>\n<p>Bottom&#160;line</p>\n</body></html>\n";
    for (const Row& row : rows) {
        for (const bool keyboard : {false, true}) {
            SCOPED_TRACE(std::string(row.file) + " " + row.code + (keyboard ? " Ctrl+V" : " Edit > Paste"));
            const QString page = write(QString::fromLatin1(row.file), head + tail);
            open(page);
            auto* data = new QMimeData;
            const QString code = QString::fromUtf8(row.code);
            if (code.startsWith(QLatin1String("html:")))
                data->setHtml(code.mid(5));
            else
                data->setText(code);
            QApplication::clipboard()->setMimeData(data);
            clickInto(QStringLiteral("#t"));
            select(QStringLiteral("#t"), 5, 5);
            QSignalSpy shown(control, &EditControl::DisplayChanged);
            const qsizetype before = plainPage(control).size();
            if (keyboard)
                QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_V, Qt::ControlModifier);
            else
                form->mnuEditPaste_Click();
            while (plainPage(control).size() == before)
                ASSERT_TRUE(shown.wait(kWait)) << "nothing was pasted";
            item(QStringLiteral("FileSave"))->trigger();
            const QByteArray saved = read(page);
            EXPECT_EQ(saved, head + row.written + tail) << "cmp";
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(read(page), saved) << "cmp";
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Code pasted into a page's text as plain text showed as a placeholder word, drawn in the
// paragraph though Save never writes it. It shows as the page's own code in its text
// does, as nothing: the paragraph reads and measures as the same page opened with that
// code in its file. Save writes the code; one Undo takes the paste back whole; after
// Redo, Backspace just after the code takes the letter before it and the code stays.
TEST_F(PageKeepingTest, CodePastedIntoTheTextShowsAsThePagesOwnCodeDoes)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* file;
        const char* code; // the clipboard's text
    };
    const Row rows[] = {
        {"page.html.j2", "{{ v }}"},
        {"list.php", "<?php echo $a < $b ? \"x\" : 'y'; ?>"},
        {"orders.aspx", "<%= a && b %>"},
    };
    const QByteArray head = "<html><body>\n<p id=\"t\">Paste";
    const QByteArray tail = " here</p>\n</body></html>\n";
    // The paragraph's text as it shows, and how wide it is drawn.
    const auto shown = [&] {
        return evaluate(QStringLiteral("(function(){var p=document.getElementById('t'),r=document.createRange();"
                                       "r.selectNodeContents(p);return p.innerText+'|'+r.getBoundingClientRect().width;})()"))
            .toString();
    };
    const auto waitChanged = [&](const QString& before) {
        QSignalSpy changed(control, &EditControl::DisplayChanged);
        while (plainPage(control) == before)
            ASSERT_TRUE(changed.wait(kWait)) << "the page did not change";
    };
    for (const Row& row : rows) {
        for (const bool keyboard : {false, true}) {
            SCOPED_TRACE(std::string(row.file) + " " + row.code + (keyboard ? " Ctrl+V" : " Edit > Paste"));
            open(write(QStringLiteral("read-") + QString::fromLatin1(row.file), head + row.code + tail));
            const QString asRead = shown();
            const QString page = write(QString::fromLatin1(row.file), head + tail);
            open(page);
            const QString plain = shown();
            auto* data = new QMimeData;
            data->setText(QString::fromUtf8(row.code));
            QApplication::clipboard()->setMimeData(data);
            clickInto(QStringLiteral("#t"));
            select(QStringLiteral("#t"), 5, 5);
            const QString before = plainPage(control);
            if (keyboard)
                QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_V, Qt::ControlModifier);
            else
                form->mnuEditPaste_Click();
            waitChanged(before);
            EXPECT_EQ(shown(), asRead);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(read(page), head + row.code + tail) << "cmp";
            // One Undo: the page as it was, and so is its file once saved.
            const QString pasted = plainPage(control);
            QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
            waitChanged(pasted);
            EXPECT_EQ(shown(), plain);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(read(page), head + tail) << "cmp";
            // Redo, then Backspace just after the code takes the letter before it.
            const QString undone = plainPage(control);
            QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Y, Qt::ControlModifier);
            waitChanged(undone);
            const QString redone = plainPage(control);
            QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Backspace);
            waitChanged(redone);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(read(page), head.chopped(1) + row.code + tail) << "cmp";
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Pages that start with a byte-order mark, in UTF-8 and UTF-16 either way: an unedited
// Save writes the file's bytes, a typed word changes only its place (the mark and the
// line ends kept), and the page opened again saves unedited as it was written.
TEST_F(PageKeepingTest, PagesWithAByteOrderMarkAreWrittenAsReadAroundAnEdit)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString head = QStringLiteral("<html><head><title>Caf\u00e9</title></head>\n<body>\n<p id=\"a\">Stra\u00dfe");
    const QString tail = QStringLiteral(" street &nbsp;\u4e2d\u6587 &copy 2024</p>\n<p>\u00bfQu\u00e9?</p>\n</body>\n</html>\n");
    const auto encoded = [](const QString& text, const char* kind) {
        QByteArray bytes;
        if (qstrcmp(kind, "utf-8") == 0)
            return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        const bool big = qstrcmp(kind, "utf-16be") == 0;
        bytes = big ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            bytes.append(big ? hi : lo);
            bytes.append(big ? lo : hi);
        }
        return bytes;
    };
    for (const char* kind : {"utf-8", "utf-16le", "utf-16be"}) {
        for (const QString lineEnd : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
            SCOPED_TRACE(std::string(kind) + (lineEnd.size() == 2 ? " CR LF" : " LF"));
            const auto withEnds = [&](QString text) { return text.replace(QStringLiteral("\n"), lineEnd); };
            const QByteArray original = encoded(withEnds(head + tail), kind);
            const QString page = write(QStringLiteral("bom.html"), original);
            open(page);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(read(page), original) << "cmp, unedited";
            clickInto(QStringLiteral("#a"));
            select(QStringLiteral("#a"), 6, 6);
            typeIntoPage(control, QStringLiteral("XY"));
            item(QStringLiteral("FileSave"))->trigger();
            const QByteArray expected = encoded(withEnds(head + QStringLiteral("XY") + tail), kind);
            EXPECT_EQ(read(page), expected) << "cmp, one edit";
            open(page);
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(read(page), expected) << "cmp, opened again";
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Pages of megabytes from Debian's documentation (LibreOffice's Basic library reference,
// Node.js's whole API in one page): an unedited Save writes the file's bytes, and a word
// typed into a paragraph half way down changes the file only there.
TEST_F(PageKeepingTest, MegabytePagesAreWrittenAsReadAroundAnEdit)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // (The first shows its text by its own scripts, which do not run here: nothing to type into.)
    for (const char* source : {"/usr/share/doc/libreoffice-common/access2base.html", "/usr/share/doc/nodejs/api/all.html"}) {
        SCOPED_TRACE(source);
        const bool typed = QByteArray(source).endsWith("all.html");
        const QByteArray original = read(QString::fromLatin1(source));
        ASSERT_GT(original.size(), 1000000) << "the package holding the page is not installed";
        const QString page = write(QStringLiteral("big.html"), original);
        open(page);
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_TRUE(read(page) == original) << "cmp, unedited";
        if (!typed)
            continue;
        clickAt(QPoint(20, 20));
        // The caret after the fifth letter of the paragraph half way down the page.
        ASSERT_TRUE(evaluate(QStringLiteral(
                                 "(function(){var ps=[].filter.call(document.querySelectorAll('p,li,dd,td,pre,div'),function(p){"
                                 "var t=p.firstChild;return t&&t.nodeType===3&&p.getClientRects().length&&/^[A-Za-z]{6}/.test(t.data);});"
                                 "if(!ps.length)return false;var p=ps[Math.floor(ps.length/2)];p.scrollIntoView();"
                                 "var r=document.createRange();r.setStart(p.firstChild,5);r.collapse(true);"
                                 "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()"))
                        .toBool());
        typeIntoPage(control, QStringLiteral("XY"));
        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(page);
        qsizetype head = 0;
        while (head < saved.size() && head < original.size() && saved[head] == original[head])
            ++head;
        qsizetype tail = 0;
        while (tail < saved.size() - head && tail < original.size() - head
               && saved[saved.size() - 1 - tail] == original[original.size() - 1 - tail])
            ++tail;
        EXPECT_EQ(saved.size(), original.size() + 2);
        EXPECT_EQ(saved.mid(head, saved.size() - head - tail), QByteArray("XY"))
            << "the file changed from byte " << head << ": " << saved.mid(head, 200).toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

namespace {

// Presses `keys` on the page's keyboard: "\b" is Backspace, anything else is typed.
void pressKeys(DhtmlEditControl* control, const QString& keys)
{
    QWidget* target = control->edit()->view()->focusProxy();
    for (const QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(target, Qt::Key_Backspace);

        else
            QTest::keyClicks(target, QString(c));
    }
}

// The text of the element `selector` as it shows, every no-break space a blank.
QString shownText(DhtmlEditControl* control, const QString& selector)
{
    return realpage::evaluate(control, QStringLiteral("document.querySelector('%1').innerText").arg(selector))
        .toString()
        .replace(QChar(0xA0), u' ');
}

// Waits until the element `selector` shows `shown`.
void waitShown(DhtmlEditControl* control, const QString& selector, const QString& shown)
{
    QSignalSpy changed(control, &EditControl::DisplayChanged);
    for (;;) {
        // A change told while the page was being read counts: it is not waited for again.
        const qsizetype seen = changed.count();
        if (shownText(control, selector) == shown)
            return;
        if (changed.count() == seen)
            ASSERT_TRUE(changed.wait(kWait)) << "the page shows " << shownText(control, selector).toStdString();
    }
}

} // namespace

// Typing or deleting beside a no-break space had the engine respell the blanks around the
// place (a no-break space made a plain one, which shows the same), and Save wrote that.
// What the author did not touch keeps its spelling, "&nbsp;", "&#160;" or the character
// itself; where the engine needs a no-break space to show the blanks the author left,
// Save writes it as the window shows it. One Undo takes the edit back whole.
TEST_F(PageKeepingTest, TypingBesideANoBreakSpaceWritesOnlyTheTyping)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* name;
        const char* charset;
        QByteArray text; // the paragraph as the file holds it
        int caret;       // where the keys go, in its letters as the page holds them
        const char* keys;
        QByteArray written; // the paragraph as Save writes it; empty: as the engine spells it
        const char* shown;  // what the paragraph shows after the keys
    };
    const Row rows[] = {
        {"typed after &nbsp;", "utf-8", "Tom&nbsp;Cat", 4, "X", "Tom&nbsp;XCat", "Tom XCat"},
        {"typed before &nbsp;", "utf-8", "Tom&nbsp;Cat", 3, "X", "TomX&nbsp;Cat", "TomX Cat"},
        {"typed after &#160;", "utf-8", "Tom&#160;Cat", 4, "XY", "Tom&#160;XYCat", "Tom XYCat"},
        {"typed after the character", "utf-8", "Tom\xC2\xA0" "Cat", 4, "X", "Tom\xC2\xA0XCat", "Tom XCat"},
        {"typed after byte A0", "windows-1252", "Tom\xA0" "Cat", 4, "X", "Tom\xA0XCat", "Tom XCat"},
        {"typed beside a no-break space and a blank", "utf-8", "one&nbsp; two", 3, "X", "oneX&nbsp; two",
         "oneX  two"},
        {"a blank typed after &nbsp;", "utf-8", "Tom&nbsp;Cat", 4, " ", "Tom&nbsp; Cat", "Tom  Cat"},
        // The blank typed at the end is the engine's no-break space until the letter
        // follows; then it is the blank typed.
        {"a blank and a letter typed at the end", "utf-8", "Tom&nbsp;Cat", 7, " X", "Tom&nbsp;Cat X",
         "Tom Cat X"},
        {"typed before a line end", "utf-8", "Tom\nCat", 3, "XYZ", "TomXYZ\nCat", "TomXYZ Cat"},
        {"a letter deleted after &nbsp;", "utf-8", "Tom&nbsp;XCat", 5, "\b", "Tom&nbsp;Cat", "Tom Cat"},
        {"a letter deleted between &nbsp; and a blank", "utf-8", "Tom&nbsp;X Cat", 5, "\b", "Tom&nbsp; Cat",
         "Tom  Cat"},
        // Two blanks left by the delete show only through a no-break space.
        {"a letter deleted between blanks", "utf-8", "Tom X Cat", 5, "\b", "", "Tom  Cat"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray head = QByteArray("<html><head><meta charset=\"") + row.charset
                                + "\"><title>Blanks</title></head>\n<body>\n<p id=\"p\">";
        const QByteArray tail = "</p>\n<p>Next line</p>\n</body>\n</html>\n";
        const QByteArray original = head + row.text + tail;
        const QString page = write(QStringLiteral("blanks.html"), original);
        open(page);
        const QString before = shownText(control, QStringLiteral("#p"));
        clickInto(QStringLiteral("#p"));
        select(QStringLiteral("#p"), row.caret, row.caret);
        pressKeys(control, QString::fromLatin1(row.keys));
        waitShown(control, QStringLiteral("#p"), QString::fromLatin1(row.shown));
        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(page);
        if (!row.written.isEmpty())
            EXPECT_EQ(saved, head + row.written + tail) << "cmp";
        EXPECT_TRUE(saved.startsWith(head) && saved.endsWith(tail)) << saved.toStdString();
        // What the window shows is what Save wrote.
        const QString text = platform::PageText::decode(saved, nullptr);
        EXPECT_EQ(readsAsPage(control, text), QString()) << saved.toStdString();
        // One Undo takes the keys back, and Save writes the page as read; one Redo
        // brings them back.
        QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
        waitShown(control, QStringLiteral("#p"), before);
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(page), original) << "cmp";
        QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Y, Qt::ControlModifier);
        waitShown(control, QStringLiteral("#p"), QString::fromLatin1(row.shown));
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(page), saved) << "cmp";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// A blank typed at the end of a text is the engine's no-break space while nothing follows
// it there; a word that then went on in another element (Bold or Italic chosen first)
// left it so, and Save wrote "&nbsp;" between two words the user parted with a plain
// blank. The blank typed is written plain, and the window shows the same.
TEST_F(PageKeepingTest, ABlankTypedBeforeAWordInAnotherFormatIsWrittenPlain)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* format;  // the toolbar's button pressed after the blank
        QByteArray written;  // the paragraph as Save writes it
    };
    const Row rows[] = {
        {"Bold", "Tom <b>Cat</b>"},
        {"Italic", "Tom <i>Cat</i>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        const QByteArray head = "<html><head><meta charset=\"utf-8\"><title>Blanks</title></head>\n<body>\n<p id=\"p\">";
        const QByteArray tail = "</p>\n<p>Next line</p>\n</body>\n</html>\n";
        const QString page = write(QStringLiteral("blank.html"), head + "Tom" + tail);
        open(page);
        clickInto(QStringLiteral("#p"));
        select(QStringLiteral("#p"), 3, 3);
        pressKeys(control, QStringLiteral(" "));
        waitShown(control, QStringLiteral("#p"), QStringLiteral("Tom "));
        form->Toolbar1_ButtonClick(QString::fromLatin1(row.format));
        pressKeys(control, QStringLiteral("Cat"));
        waitShown(control, QStringLiteral("#p"), QStringLiteral("Tom Cat"));
        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(page);
        EXPECT_EQ(saved, head + row.written + tail) << "cmp";
        EXPECT_EQ(readsAsPage(control, QString::fromUtf8(saved)), QString()) << saved.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Names the HTML standard gives characters outside Latin-1 ("&hellip;", "&rarr;", "&Afr;",
// two characters for "&NotEqualTilde;") beside the typing: the file keeps them as
// written, and only the typing is new.
TEST_F(PageKeepingTest, TypingBesideNamedReferencesOutsideLatin1ChangesOnlyTheTyping)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray head = "<html><head><title>Signs</title></head>\n<body>\n<p id=\"a\">Wait";
    const QByteArray tail = "&hellip; then&mdash;go &rarr; on&ensp;&Afr;&fjlig;x&NotEqualTilde; &CounterClockwiseContourIntegral;"
                            " &bigstar;&lozenge;&check;</p>\n<p>Next &copy; &Tab;line</p>\n</body>\n</html>\n";
    const QByteArray original = head + tail;
    const QString page = write(QStringLiteral("signs.html"), original);
    open(page);
    clickInto(QStringLiteral("#a"));
    select(QStringLiteral("#a"), 4, 4);
    typeIntoPage(control, QStringLiteral("XY"));
    item(QStringLiteral("FileSave"))->trigger();
    EXPECT_EQ(read(page), head + "XY" + tail) << "cmp";
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// A key over a selection that crosses a tag had the engine respell the blanks of the
// texts it left (`a&nbsp;&nbsp;<b>bold</b>`, the second no-break space and the "b"
// typed over: the first became a plain space), though the key's place was in more than
// one text, and Save wrote them respelled. Every text the engine changed in the key's
// step keeps the file's spelling where the key did not reach, and only the keys are new;
// the keys typed on after such a repair are one step with it: one Undo takes them back,
// whatever their number, and one Redo brings them back. Keys at a tag's edge with the
// caret alone go into the text before it, which keeps its spelling too.
TEST_F(PageKeepingTest, KeysOverATagBesideABlankWriteOnlyTheKeys)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* name;
        QByteArray text; // the paragraph as the file holds it
        // The selection the keys go over: from letter `from` of the paragraph's text
        // number `fromText` to letter `to` of its text number `toText`.
        int fromText, from, toText, to;
        const char* keys;
        QByteArray written; // the paragraph as Save writes it
        const char* shown;  // what the paragraph shows after the keys
    };
    const Row rows[] = {
        {"typed over a no-break space and a bold's first letter", "a&nbsp;&nbsp;<b>bold</b> end", 0, 2, 1, 1, "X",
         "a&nbsp;X<b>old</b> end", "a Xold end"},
        {"more typed there", "a&nbsp;&nbsp;<b>bold</b> end", 0, 2, 1, 1, "XYZ", "a&nbsp;XYZ<b>old</b> end",
         "a XYZold end"},
        {"typed over the end of a bold and the letter after it", "<b>bold&nbsp;x</b>y&nbsp;z", 0, 5, 1, 1, "QR",
         "<b>bold&nbsp;QR</b>&nbsp;z", "bold QR z"},
        {"typed over a line end's neighbours", "one\nx<b>y</b> end", 0, 4, 1, 1, "QR", "one\nQR end", "one QR end"},
        {"typed over two elements after &#160;", "a&#160;<b>x</b><i>y</i>z", 1, 0, 2, 1, "QR",
         "a&#160;<b>QR</b>z", "a QRz"},
        {"deleted over a no-break space and a bold's first letter", "a&nbsp;&nbsp;<b>bold</b> end", 0, 2, 1, 1, "\b",
         "a&nbsp;<b>old</b> end", "a old end"},
        // The caret alone at a tag's edge: the keys go into the text before the tag.
        {"typed at the start of a bold after &nbsp;", "a&nbsp;<b>bold</b> end", 1, 0, 1, 0, "XY",
         "a&nbsp;XY<b>bold</b> end", "a XYbold end"},
        {"typed at the start of an italic after </b>&nbsp;", "<b>bold</b>&nbsp;<i>it</i> end", 2, 0, 2, 0, "XY",
         "<b>bold</b>&nbsp;XY<i>it</i> end", "bold XYit end"},
        {"typed at the end of a bold before &nbsp;", "<b>bold</b>&nbsp;next", 0, 4, 0, 4, "XYZ",
         "<b>boldXYZ</b>&nbsp;next", "boldXYZ next"},
        {"typed after a line end before a bold", "one\n<b>two</b>", 1, 0, 1, 0, "XY", "one\nXY<b>two</b>", "one XYtwo"},
        {"a letter deleted at the start of a bold after &nbsp;", "a&nbsp;<b>Xbold</b> end", 1, 1, 1, 1, "\b",
         "a&nbsp;<b>bold</b> end", "a bold end"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray head = "<html><head><meta charset=\"utf-8\"><title>Edges</title></head>\n<body>\n<p id=\"p\">";
        const QByteArray tail = "</p>\n<p>Next&nbsp;line</p>\n</body>\n</html>\n";
        const QByteArray original = head + row.text + tail;
        const QString page = write(QStringLiteral("edges.html"), original);
        open(page);
        const QString before = shownText(control, QStringLiteral("#p"));
        clickInto(QStringLiteral("#p"));
        evaluate(QStringLiteral("(function(){var w=document.createTreeWalker(document.getElementById('p'),4),ts=[];"
                                "for(var n=w.nextNode();n;n=w.nextNode())ts.push(n);var r=document.createRange();"
                                "r.setStart(ts[%1],%2);r.setEnd(ts[%3],%4);var s=getSelection();"
                                "s.removeAllRanges();s.addRange(r);})()")
                     .arg(row.fromText)
                     .arg(row.from)
                     .arg(row.toText)
                     .arg(row.to));
        ASSERT_FALSE(control->ExecCommand(5012, EditControl::kDontPrompt).error.failed());
        pressKeys(control, QString::fromLatin1(row.keys));
        waitShown(control, QStringLiteral("#p"), QString::fromLatin1(row.shown));
        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(page);
        EXPECT_EQ(saved, head + row.written + tail) << "cmp";
        // What the window shows is what Save wrote.
        EXPECT_EQ(readsAsPage(control, QString::fromUtf8(saved)), QString()) << saved.toStdString();
        // One Undo takes the keys back, and Save writes the page as read; one Redo
        // brings them back.
        QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
        waitShown(control, QStringLiteral("#p"), before);
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(page), original) << "cmp";
        QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Y, Qt::ControlModifier);
        waitShown(control, QStringLiteral("#p"), QString::fromLatin1(row.shown));
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(page), saved) << "cmp";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Keys whose blanks the window put back after the engine respelled them, typed on after
// an edit elsewhere: each Undo takes back one change the user sees (the keys, then the
// edit before them), and each Redo brings one back. Redo brought the edit before the
// keys back together with the first key, and the next Redo changed nothing the user saw.
TEST_F(PageKeepingTest, EachUndoAndRedoAroundRepairedKeysIsOneChangeTheUserSees)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* name;
        QByteArray text;         // the first paragraph as the file holds it
        int fromText, from, to;  // the selection the keys go over: letters of the text number `fromText`, or
                                 // from there to the first letter of the next text when `to` is -1
        const char* keys;
        QByteArray written; // the first paragraph as Save writes it
        const char* shown;  // what it shows after the keys
    };
    const Row rows[] = {
        {"typed after &nbsp;", "Tom&nbsp;Cat", 0, 4, 4, "XYZ", "Tom&nbsp;XYZCat", "Tom XYZCat"},
        {"typed over a no-break space and a bold's first letter", "a&nbsp;&nbsp;<b>bold</b>", 0, 2, -1, "XYZ",
         "a&nbsp;XYZ<b>old</b>", "a XYZold"},
        {"a letter and a blank typed after &nbsp;", "Tom&nbsp;Cat", 0, 4, 4, "X Y", "Tom&nbsp;X YCat", "Tom X YCat"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray head = "<html><head><meta charset=\"utf-8\"><title>Steps</title></head>\n<body>\n<p id=\"p\">";
        const QByteArray middle = "</p>\n<p id=\"q\">Next";
        const QByteArray tail = " line</p>\n</body>\n</html>\n";
        const QByteArray original = head + row.text + middle + tail;
        const QByteArray edited = head + row.text + middle + "W" + tail;
        const QString page = write(QStringLiteral("steps.html"), original);
        open(page);
        const QString before = shownText(control, QStringLiteral("#p"));
        const auto shows = [&](const QString& first, const QString& second) {
            waitShown(control, QStringLiteral("#p"), first);
            waitShown(control, QStringLiteral("#q"), second);
        };
        const auto saves = [&](const QByteArray& bytes) {
            item(QStringLiteral("FileSave"))->trigger();
            EXPECT_EQ(read(page), bytes) << "cmp";
        };
        const auto press = [&](Qt::Key key) {
            QTest::keyClick(control->edit()->view()->focusProxy(), key, Qt::ControlModifier);
        };
        clickInto(QStringLiteral("#q"));
        select(QStringLiteral("#q"), 4, 4);
        pressKeys(control, QStringLiteral("W"));
        waitShown(control, QStringLiteral("#q"), QStringLiteral("NextW line"));
        evaluate(QStringLiteral("(function(){var w=document.createTreeWalker(document.getElementById('p'),4),ts=[];"
                                "for(var n=w.nextNode();n;n=w.nextNode())ts.push(n);var r=document.createRange();"
                                "r.setStart(ts[%1],%2);if(%3<0)r.setEnd(ts[%1+1],1);else r.setEnd(ts[%1],%3);"
                                "var s=getSelection();s.removeAllRanges();s.addRange(r);})()")
                     .arg(row.fromText)
                     .arg(row.from)
                     .arg(row.to));
        ASSERT_FALSE(control->ExecCommand(5012, EditControl::kDontPrompt).error.failed());
        pressKeys(control, QString::fromLatin1(row.keys));
        const QString shown = QString::fromLatin1(row.shown);
        shows(shown, QStringLiteral("NextW line"));
        const QByteArray all = head + row.written + middle + "W" + tail;
        saves(all);
        press(Qt::Key_Z);
        shows(before, QStringLiteral("NextW line"));
        saves(edited);
        press(Qt::Key_Z);
        shows(before, QStringLiteral("Next line"));
        saves(original);
        press(Qt::Key_Y);
        shows(before, QStringLiteral("NextW line"));
        saves(edited);
        press(Qt::Key_Y);
        shows(shown, QStringLiteral("NextW line"));
        saves(all);
        // Back once more: the keys go, the edit before them stays.
        press(Qt::Key_Z);
        shows(before, QStringLiteral("NextW line"));
        saves(edited);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// A reference standing for letters ("&fjlig;" for "fj", "&#102;" for "f") inside the
// part of the page an edit writes: the edit's part grew past it to the whole page, and
// Save wrote every reference, line end and blank of the file in the engine's spelling.
// The bytes around the edit's part stay as read.
TEST_F(PageKeepingTest, AnEditOverAReferenceStandingForLettersWritesOnlyItsOwnPart)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* name;
        QByteArray text; // the paragraph as the file holds it
        QList<std::pair<int, int>> selections; // each selection in turn, in the paragraph's letters, and "X" typed
        QByteArray written;
    };
    const Row rows[] = {
        {"typed over &fjlig;", "one &fjlig; two", {{2, 8}}, "onXwo"},
        {"typed over &#102;", "one &#102;&#x6A; two", {{2, 8}}, "onXwo"},
        {"typed before and after &fjlig;", "one &fjlig; two", {{4, 4}, {8, 8}}, "one X&fjlig; Xtwo"},
        {"typed over a letter after &fjlig;", "one&nbsp;&fjlig;x two", {{6, 7}}, "one&nbsp;&fjlig;X two"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray head = "<html><head><title>Ligature</title></head>\r\n<body>\r\n<p>first&nbsp;&fjlig;ord\r\n"
                                "line</p>\r\n<p id=\"a\">";
        const QByteArray tail = "</p>\r\n<p>then &#102;&fjlig;&nbsp; <b>last</b>&nbsp;\r\nline</p>\r\n</body>\r\n</html>\r\n";
        const QByteArray original = head + row.text + tail;
        const QString page = write(QStringLiteral("ligature.html"), original);
        open(page);
        clickInto(QStringLiteral("#a"));
        for (const auto& [from, to] : row.selections) {
            select(QStringLiteral("#a"), from, to);
            typeIntoPage(control, QStringLiteral("X"));
        }
        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(page);
        EXPECT_EQ(saved, head + row.written + tail) << "cmp";
        EXPECT_EQ(readsAsPage(control, QString::fromUtf8(saved)), QString()) << saved.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

namespace {

// How an edit reaches the page: as the user makes it.
enum class EditWay { Keys, EditPaste, KeyboardPaste, InputMethod, Drop };

void PrintTo(EditWay way, std::ostream* os)
{
    static const char* const names[] = {"keys", "Edit > Paste", "Ctrl+V", "input method", "drop"};
    *os << names[int(way)];
}

} // namespace

// An edit whose selection crosses a tag, or two edits with text between them, had the
// engine's spelling written for all the text between the tags around them: "&amp;" a
// bare "&" read as one, "&eacute;" and "&#233;" the letter, "&nbsp;" the character, and
// for a blank typed over the tag the no-break spaces beside it made plain. However the
// edit comes (keys, either Paste, the input method, a drop), Save writes the file's
// bytes but for what the edit changed, and that reads back as the page shows.
TEST_F(PageKeepingTest, EditsAcrossTagsOrAroundReferencesWriteOnlyWhatTheyChange)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Selection {
        int fromText, from, toText, to; // letters of the paragraph's text nodes, in turn
    };
    struct Row {
        const char* name;
        EditWay way;
        QList<Selection> selections; // each gets `content` in turn
        const char* content;
        QByteArray written; // the paragraph as Save writes it
    };
    // The paragraph's texts (a drop's own text joins the text it went into):
    // "one&nbsp;& " | "x&y&nbsp;z" | " café été A & B&nbsp; end".
    const QByteArray text = "one&nbsp;&amp; <b>x&amp;y&nbsp;z</b> caf&eacute; &#233;t&eacute; A & B&nbsp; end";
    const Row rows[] = {
        // The blank typed is the engine's to spell, a no-break space at a tag's edge.
        {"a blank typed from the bold into the text after it", EditWay::Keys, {{1, 2, 2, 3}}, " ",
         "one&nbsp;&amp; <b>x&amp;&nbsp;</b>f&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"a blank typed from the text before the bold into it", EditWay::Keys, {{0, 4, 1, 1}}, " ",
         "one&nbsp;&nbsp;<b>&amp;y&nbsp;z</b> caf&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"a blank typed after a no-break space from the bold on", EditWay::Keys, {{1, 4, 2, 1}}, " ",
         "one&nbsp;&amp; <b>x&amp;y&nbsp; </b>caf&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"a blank typed from the bold to before the blank after it", EditWay::Keys, {{1, 2, 2, 0}}, " ",
         "one&nbsp;&amp; <b>x&amp;&nbsp;</b> caf&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"a blank typed from the bold to the reference after it", EditWay::Keys, {{1, 1, 2, 4}}, " ",
         "one&nbsp;&amp; <b>x&nbsp;</b>&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"a letter typed from the bold into the text after it", EditWay::Keys, {{1, 2, 2, 3}}, "Q",
         "one&nbsp;&amp; <b>x&amp;Q</b>f&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"typed before and after references", EditWay::Keys, {{2, 4, 2, 4}, {2, 10, 2, 10}}, "Q",
         "one&nbsp;&amp; <b>x&amp;y&nbsp;z</b> cafQ&eacute; &#233;t&eacute;Q A & B&nbsp; end"},
        {"typed in two texts with a bold between", EditWay::Keys, {{0, 1, 0, 1}, {2, 12, 2, 12}}, "Q",
         "oQne&nbsp;&amp; <b>x&amp;y&nbsp;z</b> caf&eacute; &#233;t&eacute; A Q& B&nbsp; end"},
        {"a blank pasted from the bold into the text after it", EditWay::EditPaste, {{1, 2, 2, 3}}, " ",
         "one&nbsp;&amp; <b>x&amp;&nbsp;</b>f&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"a blank pasted from the bold to before the blank after it", EditWay::KeyboardPaste, {{1, 2, 2, 0}}, " ",
         "one&nbsp;&amp; <b>x&amp;&nbsp;</b> caf&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"words pasted from the bold into the text after it", EditWay::KeyboardPaste, {{1, 2, 2, 3}}, "new words",
         "one&nbsp;&amp; <b>x&amp;new words</b>f&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"pasted before and after references", EditWay::EditPaste, {{2, 4, 2, 4}, {2, 10, 2, 10}}, "Q",
         "one&nbsp;&amp; <b>x&amp;y&nbsp;z</b> cafQ&eacute; &#233;t&eacute;Q A & B&nbsp; end"},
        {"a blank composed from the bold into the text after it", EditWay::InputMethod, {{1, 2, 2, 3}}, " ",
         "one&nbsp;&amp; <b>x&amp;&nbsp;</b>f&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"a blank composed from the bold to before the blank after it", EditWay::InputMethod, {{1, 2, 2, 0}}, " ",
         "one&nbsp;&amp; <b>x&amp;&nbsp;</b> caf&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"a word composed from the bold into the text after it", EditWay::InputMethod, {{1, 2, 2, 3}}, "\u00e9t\u00e9",
         "one&nbsp;&amp; <b>x&amp;\xc3\xa9t\xc3\xa9</b>f&eacute; &#233;t&eacute; A & B&nbsp; end"},
        {"composed before and after references", EditWay::InputMethod, {{2, 4, 2, 4}, {2, 10, 2, 10}}, "Q",
         "one&nbsp;&amp; <b>x&amp;y&nbsp;z</b> cafQ&eacute; &#233;t&eacute;Q A & B&nbsp; end"},
        {"code dropped before and after references", EditWay::Drop, {{2, 9, 2, 9}, {2, 4, 2, 4}}, "{{ v }}",
         "one&nbsp;&amp; <b>x&amp;y&nbsp;z</b> caf{{ v }}&eacute; &#233;t&eacute;{{ v }} A & B&nbsp; end"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.way) + ": " + row.name);
        // A template takes a drop of code through the window.
        const QByteArray head = QByteArray("<html><head><meta charset=\"utf-8\"><title>Spelling</title></head>\n<body>\n") +
                                (row.way == EditWay::Drop ? "<p>Dear {{ name }},</p>\n" : "") + "<p id=\"p\">";
        const QByteArray tail = "</p>\n<p>Next&nbsp;line &amp; &eacute;nd</p>\n</body>\n</html>\n";
        const QString page = write(row.way == EditWay::Drop ? QStringLiteral("spelling.html.j2") : QStringLiteral("spelling.html"),
                                   head + text + tail);
        open(page);
        clickInto(QStringLiteral("#p"));
        for (const Selection& s : row.selections) {
            const QVariantList box = evaluate(QStringLiteral(
                "(function(){var p=document.getElementById('p');p.normalize();var w=document.createTreeWalker(p,4),ts=[];"
                "for(var n=w.nextNode();n;n=w.nextNode())ts.push(n);var r=document.createRange();"
                "r.setStart(ts[%1],%2);r.setEnd(ts[%3],%4);var s=getSelection();"
                "s.removeAllRanges();s.addRange(r);var c=r.cloneRange();c.collapse(true);"
                "var b=c.getClientRects()[0]||c.getBoundingClientRect();return [b.left,b.top+b.height/2];})()")
                                                  .arg(s.fromText)
                                                  .arg(s.from)
                                                  .arg(s.toText)
                                                  .arg(s.to))
                                         .toList();
            ASSERT_EQ(box.size(), 2);
            const QString before = plainPage(control);
            const QString content = QString::fromUtf8(row.content);
            QWidget* target = control->edit()->view()->focusProxy();
            switch (row.way) {
            case EditWay::Keys:
                pressKeys(control, content);
                break;
            case EditWay::EditPaste:
            case EditWay::KeyboardPaste: {
                auto* data = new QMimeData;
                data->setText(content);
                QApplication::clipboard()->setMimeData(data);
                if (row.way == EditWay::KeyboardPaste)
                    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
                else
                    form->mnuEditPaste_Click();
                break;
            }
            case EditWay::InputMethod: {
                // Composed first, then committed, as an input method sends it.
                QInputMethodEvent composing(content.left(1), {});
                QCoreApplication::sendEvent(target, &composing);
                QInputMethodEvent commit;
                commit.setCommitString(content);
                QCoreApplication::sendEvent(target, &commit);
                break;
            }
            case EditWay::Drop: {
                QMimeData data;
                data.setText(content);
                const qreal zoom = control->edit()->view()->page()->zoomFactor();
                const QPointF at(box[0].toDouble() * zoom, box[1].toDouble() * zoom);
                // Dragged in from another program: in, over the place, and let go.
                QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &enter);
                QDragMoveEvent over(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &over);
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &drop);
                break;
            }
            }
            QSignalSpy changed(control, &EditControl::DisplayChanged);
            while (plainPage(control) == before)
                ASSERT_TRUE(changed.wait(kWait)) << "the edit did not reach the page";
        }
        item(QStringLiteral("FileSave"))->trigger();
        const QByteArray saved = read(page);
        EXPECT_EQ(saved, head + row.written + tail) << "cmp";
        // (A template's page holds placeholders for its code, not the code the file has.)
        if (row.way != EditWay::Drop)
            EXPECT_EQ(readsAsPage(control, QString::fromUtf8(saved)), QString()) << saved.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// A real page whose tables the engine writes with a tbody of their own and whose
// references it writes as letters: two words typed far apart, near its start and its end,
// change the file at those two places alone, the pages between as the file spells them.
TEST_F(PageKeepingTest, TwoEditsFarApartInARealPageWriteOnlyThoseTwoPlaces)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray original = read(QStringLiteral("/usr/share/doc/ccache/manual.html"));
    ASSERT_GT(original.size(), 100000) << "the package holding the page is not installed";
    const QString page = write(QStringLiteral("manual.html"), original);
    open(page);
    clickAt(QPoint(20, 20));
    // The caret after the third letter of the second paragraph, then of the last but one.
    for (const char* which : {"1", "ps.length-2"}) {
        ASSERT_TRUE(evaluate(QStringLiteral(
                                 "(function(){var ps=[].filter.call(document.querySelectorAll('p'),function(p){"
                                 "var t=p.firstChild;return t&&t.nodeType===3&&/^[A-Za-z]{4}/.test(t.data);});"
                                 "var p=ps[%1];p.scrollIntoView();"
                                 "var r=document.createRange();r.setStart(p.firstChild,3);r.collapse(true);"
                                 "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()")
                                 .arg(QString::fromLatin1(which)))
                        .toBool());
        typeIntoPage(control, QStringLiteral("Q"));
    }
    item(QStringLiteral("FileSave"))->trigger();
    const QByteArray saved = read(page);
    qsizetype head = 0;
    while (head < saved.size() && head < original.size() && saved[head] == original[head])
        ++head;
    qsizetype tail = 0;
    while (tail < saved.size() - head && tail < original.size() - head
           && saved[saved.size() - 1 - tail] == original[original.size() - 1 - tail])
        ++tail;
    ASSERT_EQ(saved.size(), original.size() + 2) << "cmp";
    const QByteArray between = saved.mid(head, saved.size() - head - tail);
    ASSERT_GT(between.size(), 2);
    EXPECT_TRUE(between.startsWith('Q') && between.endsWith('Q')
                && between.mid(1, between.size() - 2) == original.mid(head, original.size() - head - tail))
        << "the file changed between the two places from byte " << head;
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// A selection from the start of an old page to far down it, typed or pasted over, in a
// page whose every tag the engine spells otherwise (capitals, paragraphs it closes):
// with over a thousand such places the part the edit spans was written the engine's way.
// Save writes the file's bytes with the selection alone replaced by what was put in (and
// the blanks that ended the paragraph it joined, which the engine takes away and which
// show as nothing).
TEST_F(PageKeepingTest, ASelectionTypedOverAcrossThousandsOfRespelledTagsWritesOnlyTheEdit)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* from; // the selection starts after these words
        const char* to;   // and ends before these, in a paragraph ended by
        const char* next; // this tag after its blanks
        EditWay way;
        const char* content;
    };
    const Row rows[] = {
        {"Derived", "new features are listed", "<H2>3.1", EditWay::Keys, "Q"},
        {"Derived", "new features are listed", "<H2>3.1", EditWay::KeyboardPaste, "new words"},
        {"The group were", "initial meetings", "<P>The group took", EditWay::Keys, "Q"},
    };
    const QByteArray original = read(QStringLiteral("/usr/share/doc/texlive-doc/etex/base/etex_ref.html"));
    ASSERT_GT(original.size(), 30000) << "the package holding the page is not installed";
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.way) + " " + row.from);
        const qsizetype from = original.indexOf(row.from), to = original.indexOf(row.to), next = original.indexOf(row.next);
        ASSERT_TRUE(from > 0 && to > from && next > to && original.indexOf(row.from, from + 1) < 0
                    && original.indexOf(row.to, to + 1) < 0);
        const QString page = write(QStringLiteral("selection.html"), original);
        open(page);
        clickAt(QPoint(20, 20));
        ASSERT_TRUE(evaluate(QStringLiteral(
                                 "(function(a,b){function find(w){var t=document.createTreeWalker(document.body,4);"
                                 "for(var n=t.nextNode();n;n=t.nextNode()){var i=n.data.indexOf(w);if(i>=0)return [n,i];}"
                                 "return null;}var s=find(a),e=find(b);if(!s||!e)return false;"
                                 "var r=document.createRange();r.setStart(s[0],s[1]+a.length);r.setEnd(e[0],e[1]);"
                                 "var g=getSelection();g.removeAllRanges();g.addRange(r);return true;})(%1)")
                                 .arg(QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromLatin1(row.from),
                                                                                 QString::fromLatin1(row.to)})
                                                           .toJson(QJsonDocument::Compact)
                                                           .mid(1)
                                                           .chopped(1))))
                        .toBool())
            << "the words are not in the page's text";
        const QString before = plainPage(control);
        const QString content = QString::fromLatin1(row.content);
        if (row.way == EditWay::Keys) {
            pressKeys(control, content);
        } else {
            auto* data = new QMimeData;
            data->setText(content);
            QApplication::clipboard()->setMimeData(data);
            QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_V, Qt::ControlModifier);
        }
        {
            QSignalSpy changed(control, &EditControl::DisplayChanged);
            while (plainPage(control) == before)
                ASSERT_TRUE(changed.wait(kWait)) << "the edit did not reach the page";
        }
        item(QStringLiteral("FileSave"))->trigger();
        qsizetype kept = next;
        while (kept > to && QByteArray(" \t\r\n").contains(original[kept - 1]))
            --kept;
        const QByteArray saved = read(page),
                         expected = original.left(from + qstrlen(row.from)) + row.content + original.mid(to, kept - to)
                                    + original.mid(next);
        qsizetype head = 0;
        while (head < saved.size() && head < expected.size() && saved[head] == expected[head])
            ++head;
        qsizetype tail = 0;
        while (tail < saved.size() - head && tail < expected.size() - head
               && saved[saved.size() - 1 - tail] == expected[expected.size() - 1 - tail])
            ++tail;
        EXPECT_TRUE(saved == expected) << "cmp: from byte " << head << " written\n"
                                       << saved.mid(head, saved.size() - head - tail).left(600).toStdString()
                                       << "\nfor\n" << expected.mid(head, expected.size() - head - tail).left(600).toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// A paragraph of over a thousand pictures side by side, every one written with bare
// attribute values the engine quotes, and no text between them: no piece of the stretch
// reads alike in the file and in the engine's spelling. A selection from the words before
// it into its middle, typed over: the pictures after the selection were written the
// engine's way. Save writes the file's bytes with the selection alone replaced.
TEST_F(PageKeepingTest, ASelectionTypedIntoALongStretchNoPieceTiesWritesOnlyTheEdit)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QByteArray pictures;
    for (int i = 0; i < 1200; ++i)
        pictures += "<IMG SRC=dot.gif WIDTH=1 HEIGHT=" + QByteArray::number(i % 7 + 1) + " ALT=dot>";
    ASSERT_GT(pictures.size(), 30000);
    const QByteArray original = "<HTML><HEAD><TITLE>Long</TITLE></HEAD>\n<BODY>\n<P ID=p>Start here&nbsp;now " + pictures
                                + " end of&nbsp;it\n<P>After <B>bold</B>\n</BODY>\n</HTML>\n";
    const QString page = write(QStringLiteral("long.html"), original);
    open(page);
    clickAt(QPoint(20, 20));
    // From after "Start " to before the 601st picture.
    ASSERT_TRUE(evaluate(QStringLiteral("(function(){var p=document.getElementById('p');var r=document.createRange();"
                                        "r.setStart(p.firstChild,6);r.setEnd(p,601);"
                                        "var g=getSelection();g.removeAllRanges();g.addRange(r);"
                                        "return p.childNodes[601].tagName==='IMG';})()"))
                    .toBool());
    const QString before = plainPage(control);
    pressKeys(control, QStringLiteral("Q"));
    {
        QSignalSpy changed(control, &EditControl::DisplayChanged);
        while (plainPage(control) == before)
            ASSERT_TRUE(changed.wait(kWait)) << "the edit did not reach the page";
    }
    item(QStringLiteral("FileSave"))->trigger();
    qsizetype cut = -1;
    for (int i = 0; i <= 600; ++i)
        cut = original.indexOf("<IMG", cut + 1);
    const QByteArray expected = original.left(original.indexOf("Start ") + 6) + "Q" + original.mid(cut);
    const QByteArray saved = read(page);
    qsizetype head = 0;
    while (head < saved.size() && head < expected.size() && saved[head] == expected[head])
        ++head;
    EXPECT_TRUE(saved == expected) << "cmp: from byte " << head << " written\n"
                                   << saved.mid(head, 300).toStdString() << "\nfor\n"
                                   << expected.mid(head, 300).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}
