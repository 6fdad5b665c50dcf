// Generated sequences of what a user does with a local page in a browser window
// (open it, Stop, edit mode on and off, type, Save, Refresh, a new window), while
// the page's own script changes the page at moments of its own: after each Save
// the file holds its bytes as read plus what the user typed in edit mode, byte
// for byte, and nothing the script built.
#include "tests/shell/browser/loopbackserver.h"
#include "tests/shell/waitfor.h"
#include "tests/support/pagescript.h"
#include "tests/support/pagetyping.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"

#include "platform/core/launcher.h"
#include "platform/core/settingsstore.h"
#include "platform/webview/localframes.h"
#include "shell/browser/browserfactory.h"
#include "shell/browser/frmbrowser.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Step {
    enum Kind { Open, Stop, Script, EditItem, Type, Save, Refresh, NewWindow } kind = Open;
    int change = 0;   // Script: which change the page's script makes
    std::string word; // Type: the letters typed
};

std::ostream& operator<<(std::ostream& out, const Step& step)
{
    static const char* const names[] = {"Open", "Stop", "Script", "EditItem", "Type", "Save", "Refresh", "NewWindow"};
    out << names[step.kind];
    if (step.kind == Step::Script)
        out << "(" << step.change << ")";
    if (step.kind == Step::Type)
        out << "(\"" << step.word << "\")";
    return out;
}

// The page as its file holds it, with `typed` after the paragraph's word: the
// line typed into is written as the engine spells it, which is how the file
// spells it too.
QByteArray pageBytes(const std::string& typed)
{
    return QByteArray("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Saved</title>\r\n"
                      "<script src=\"page.js\"></script>\r\n</head>\r\n<body>\r\n"
                      "<div id=\"menu\"></div>\r\n<p id=\"gone\">Gone soon</p>\r\n<p id=\"t\">Words") +
           QByteArray::fromStdString(typed) +
           QByteArray("</p>\r\n<p id=\"other\">Other</p>\r\n<div id=\"pictures\"></div>\r\n<p>Tail</p>\r\n"
                      "</body>\r\n</html>\r\n");
}

// The page's script: a menu built as the page is read (as generated
// documentation builds its search menu), pictures added one by one that keep
// the load going for a while, and changes made later at the script's own moment
// (here: when the test tells it), beside the paragraph typed into.
const char kPageScript[] =
    "addEventListener('DOMContentLoaded', () => {\n"
    "  document.getElementById('menu').innerHTML = '<a href=\"#a\">Search</a><a href=\"#b\">Index</a>';\n"
    "  let n = 0;\n"
    "  const more = () => { if (window.halt || n >= 40) return; const i = document.createElement('img');\n"
    "    i.onload = more; i.onerror = more; i.src = 'big.png?' + ++n;\n"
    "    document.getElementById('pictures').appendChild(i); };\n"
    "  more();\n"
    "});\n"
    "window.change = (k) => {\n"
    "  if (k === 0) { const g = document.getElementById('gone'); if (g) g.remove(); }\n"
    "  else if (k === 1) document.getElementById('menu').insertAdjacentHTML('beforeend', '<a href=\"#c\">More</a>');\n"
    "  else if (k === 2) document.getElementById('other').textContent += '!';\n"
    "  else document.title = 'Changed';\n"
    "};\n";

class SavePageProperty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        if (!profile)
            profile = new QWebEngineProfile(qApp); // off the record
        factory_ = std::make_unique<shell::BrowserFactory>(profile);
        frame_ = std::make_unique<frmMain>(platform::SettingsStore(settingsDir_.path()),
                                           platform::Launcher(installDir_.path()), factory_.get());
        frame_->show();
    }

    void TearDown() override
    {
        frame_.reset();
        factory_.reset();
    }

    LoopbackServer server;

    class Run {
    public:
        explicit Run(frmMain& frame) : frame_(frame)
        {
            RC_ASSERT(dir_.isValid());
            write(QStringLiteral("page.html"), pageBytes(std::string()));
            write(QStringLiteral("page.js"), kPageScript);
            RC_ASSERT(QImage(400, 400, QImage::Format_RGB32).save(dir_.filePath(QStringLiteral("big.png"))));
            newWindow();
        }

        ~Run()
        {
            if (browser_)
                browser_->Exit_Click();
        }

        void perform(const Step& step)
        {
            switch (step.kind) {
            case Step::Open:
                show([this] { browser_->openFile(path()); });
                break;
            case Step::Stop:
                browser_->tbToolBar_ButtonClick(QStringLiteral("Stop"));
                break;
            case Step::Script:
                inPage(QStringLiteral("window.change(%1); true").arg(step.change), QWebEngineScript::MainWorld);
                break;
            case Step::EditItem:
                editItem();
                break;
            case Step::Type:
                type(step.word);
                break;
            case Step::Save:
                save();
                break;
            case Step::Refresh:
                show([this] { browser_->tbToolBar_ButtonClick(QStringLiteral("Refresh")); });
                break;
            case Step::NewWindow:
                browser_->Exit_Click();
                newWindow();
                break;
            }
        }

        // The file holds its bytes as read plus what was typed and saved.
        void check() const
        {
            const QByteArray bytes = read();
            if (bytes != pageBytes(saved_))
                RC_FAIL("the file is not as read plus the typing saved:\n" + bytes.toStdString());
        }

    private:
        QString path() const { return dir_.filePath(QStringLiteral("page.html")); }

        void write(const QString& name, const QByteArray& bytes)
        {
            QFile file(dir_.filePath(name));
            RC_ASSERT(file.open(QIODevice::WriteOnly));
            RC_ASSERT(file.write(bytes) == bytes.size());
        }

        QByteArray read() const
        {
            QFile file(path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }

        QVariant inPage(const QString& code, quint32 world = QWebEngineScript::ApplicationWorld)
        {
            const std::optional<QVariant> answer = testenv::runPageScript(browser_->page(), code, world, 30000);
            RC_ASSERT(answer.has_value());
            return *answer;
        }

        void newWindow()
        {
            QPointer<frmBrowser> before = browser_;
            Module1::OpenBrowserWindow(frame_, QUrl::fromLocalFile(path()).toString(), 2);
            browser_ = dynamic_cast<frmBrowser*>(frame_.activeChild());
            RC_ASSERT(browser_ != nullptr);
            RC_ASSERT(browser_ != before.data());
            editItem_ = nullptr;
            for (QAction* action : browser_->actions())
                if (action->objectName() == QLatin1String("EditPage"))
                    editItem_ = action;
            RC_ASSERT(editItem_ != nullptr);
            waitForNewDocument();
        }

        // Shows the file anew (what the window showed before is gone with what
        // was typed in it and not saved).
        template <typename Command>
        void show(Command command)
        {
            inPage(QStringLiteral("window.shownBefore = true"), QWebEngineScript::MainWorld);
            command();
            waitForNewDocument();
        }

        void waitForNewDocument()
        {
            const QUrl file = QUrl::fromLocalFile(path());
            const bool shown = waitFor([&] {
                if (platform::LocalFrames::shownUrl(*browser_->page()) != file)
                    return false;
                const std::optional<QVariant> fresh = testenv::runPageScript(
                    browser_->page(),
                    QStringLiteral("typeof window.change === 'function' && window.shownBefore === undefined"),
                    QWebEngineScript::MainWorld, 5000);
                return fresh && fresh->toBool();
            });
            RC_ASSERT(shown);
            typed_.clear();
            pageEditing_ = false;
        }

        // File > Lumbrae Edit (Ctrl+E): the item's mark flips, and the page follows it.
        void editItem()
        {
            editItem_->trigger();
            pageEditing_ = editItem_->isChecked();
            const QString wanted = pageEditing_ ? QStringLiteral("on") : QStringLiteral("off");
            RC_ASSERT(waitFor([&] { return inPage(QStringLiteral("document.designMode")).toString() == wanted; }));
        }

        QString paragraph() { return inPage(QStringLiteral("document.getElementById('t').textContent")).toString(); }

        // A click on the paragraph, the caret at its end, and the keys.
        void type(const std::string& word)
        {
            testenv::PageTyping typing(browser_->brwWebBrowser());
            if (pageEditing_) {
                if (!typing.typeAt(testenv::CaretPlace::atEndOf(QStringLiteral("#t")), QString::fromStdString(word)))
                    RC_FAIL("the typing did not reach the page: " + typing.why().toStdString());
            } else {
                if (!typing.clickInto(QStringLiteral("#t")))
                    RC_FAIL(typing.why().toStdString());
                QWidget* target = browser_->brwWebBrowser()->focusProxy();
                RC_ASSERT(target != nullptr);
                QTest::keyClicks(target, QString::fromStdString(word));
                // Every key taken before the paragraph is read.
                if (!typing.settle())
                    RC_FAIL(typing.why().toStdString());
            }
            if (pageEditing_) {
                typed_ += word;
                const QString wanted = QStringLiteral("Words") + QString::fromStdString(saved_ + typed_);
                if (!waitFor([&] { return paragraph() == wanted; }, 30000))
                    RC_FAIL("the typing did not reach the page: " + paragraph().toStdString());
            } else {
                // Keys go to a page that is not being edited: they change nothing.
                RC_ASSERT(paragraph() == QStringLiteral("Words") + QString::fromStdString(saved_ + typed_));
            }
        }

        void save()
        {
            // Any question is answered Yes: the file must come out right either way.
            testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
            std::optional<bool> saved;
            const auto connection = QObject::connect(browser_, &frmBrowser::pageSaved,
                                                     [&saved](const QString&, bool ok) { saved = ok; });
            browser_->mnuFileSave_Click();
            const bool answered = waitFor([&] { return saved.has_value(); });
            QObject::disconnect(connection);
            RC_ASSERT(answered);
            RC_ASSERT(*saved);
            saved_ += typed_;
            typed_.clear();
            check();
        }

        frmMain& frame_;
        QTemporaryDir dir_;
        QPointer<frmBrowser> browser_;
        QAction* editItem_ = nullptr;
        std::string saved_; // typed in edit mode and saved
        std::string typed_; // typed in edit mode since the page was shown or saved
        bool pageEditing_ = false;
    };

private:
    QTemporaryDir settingsDir_;
    QTemporaryDir installDir_;
    static inline QWebEngineProfile* profile = nullptr;
    std::unique_ptr<shell::BrowserFactory> factory_;

protected:
    std::unique_ptr<frmMain> frame_;
};

rc::Gen<Step> steps()
{
    const auto word = rc::gen::resize(
        4, rc::gen::nonEmpty(rc::gen::container<std::string>(rc::gen::inRange<char>('a', 'g'))));
    return rc::gen::oneOf(
        rc::gen::just(Step{Step::Open, 0, {}}), rc::gen::just(Step{Step::Stop, 0, {}}),
        rc::gen::map(rc::gen::inRange(0, 4), [](int k) { return Step{Step::Script, k, {}}; }),
        rc::gen::just(Step{Step::EditItem, 0, {}}), rc::gen::just(Step{Step::EditItem, 0, {}}),
        rc::gen::map(word, [](std::string w) { return Step{Step::Type, 0, std::move(w)}; }),
        rc::gen::map(word, [](std::string w) { return Step{Step::Type, 0, std::move(w)}; }),
        rc::gen::just(Step{Step::Save, 0, {}}), rc::gen::just(Step{Step::Save, 0, {}}),
        rc::gen::just(Step{Step::Refresh, 0, {}}), rc::gen::just(Step{Step::NewWindow, 0, {}}));
}

TEST_F(SavePageProperty, SaveWritesTheFileAsReadPlusOnlyWhatTheUserTyped)
{
    testenv::checkSequences(6, [this] {
        const std::vector<Step> sequence = *rc::gen::resize(12, rc::gen::container<std::vector<Step>>(steps()));
        Run run(*frame_);
        for (const Step& step : sequence)
            run.perform(step);
        run.check();
    });
}

} // namespace
