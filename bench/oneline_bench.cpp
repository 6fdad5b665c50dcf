// A page written on one line of 1.2 MB (a minified page), in UTF-8, Shift_JIS (with NEC's
// and IBM's codes) and ISO-2022-JP (with JIS-Roman runs), and a style sheet written the
// same way, in every editor that opens text: opened (until shown), one key typed into the
// long line (until the text holds it), saved (until the file is written). Each figure is
// the best of the runs asked for (default 2); the saved file is checked to be the original
// with the key added.
//
//   [ONELINE_BYTES=n] [ONELINE_CHARSET=name] oneline_bench [runs] [editor ...]
//   editors: Scrivane Corvello SourceWindow OrbiskDocument LumbraeSaveCode LumbraeDesign Stylumen
#include "codeview/colourpicker.h"
#include "codeview/frmcodeeditor.h"
#include "codeview/printersetup.h"
#include "corvello/frmdocument.h"
#include "corvello/sourcewindow.h"
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"
#include "notepad/frmmain.h"
#include "platform/codeedit/codemax.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/core/registrystore.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/filedialogs.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"
#include "shell/document/frmdocument.h"
#include "stylesheet/frmstylumenor.h"
#include "tests/codeview/fakesourceeditorhost.h"
#include "tests/shell/document/fakes.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The line's length: 1.2 MB, or ONELINE_BYTES.
const qsizetype kLineBytes = qEnvironmentVariableIntValue("ONELINE_BYTES") > 0
                                 ? qEnvironmentVariableIntValue("ONELINE_BYTES")
                                 : 1200 * 1000;
// In milliseconds, so a wait gives up after five minutes. waitFor uses it as the limit for a
// single wait, not for a whole run.
constexpr int kWait = 300000;

// Divides nanoseconds by a million and keeps the fraction, so steps shorter than a millisecond
// still give a figure.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// A file that cannot be opened reads as empty. main then finds bytes that differ from the original
// and reports them as "other bytes" with a new size of 0.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's former content. A failure is printed and the run goes on, so that line in
// the output explains odd results after it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::printf("cannot write %s\n", qPrintable(path));
}

// Converts UTF-8 text to the charset `to` by running the iconv program. The result is nullopt when
// the program does not start within 10 s, does not finish within 60 s, or ends with a non-zero
// code.
std::optional<QByteArray> iconv(const QByteArray& bytes, const QString& to)
{
    QProcess process;
    process.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), to});
    if (!process.waitForStarted(10000))
        return std::nullopt;
    process.write(bytes);
    // iconv reads until its input ends. Without closing the channel it would go on waiting for
    // more, and the wait below would run to its limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// Waits, turning the event loop, until `done` holds; false after kWait.
bool waitFor(const std::function<bool()>& done)
{
    // The condition is tested before the deadline, so one that already holds returns at once
    // without an event being processed. Each turn of the loop hands events out for about 5 ms at
    // most, or returns sooner when none are waiting, which keeps the measured times close to the
    // moment the condition came true.
    const QDeadlineTimer deadline(kWait);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The charsets: the page's text in them (as iconv writes it), with spellings the
// charset's converter would not write put in at every paragraph.
struct Charset {
    const char* name;
    // Kept apart from `name` because the two spellings can differ: the page declares Shift_JIS,
    // while iconv is asked for SHIFT_JIS.
    const char* iconvName;
    QByteArray odd; // bytes put in after every sentence; "" for none
};
const Charset kCharsets[] = {
    {"UTF-8", "UTF-8", {}},
    {"Shift_JIS", "SHIFT_JIS", "\x87\x40\xED\x40"},
    {"ISO-2022-JP", "ISO-2022-JP", "\x1B(J100\\\x1B(B"},
};

// One sentence of the text, in the charset.
QByteArray sentence(const Charset& charset, int n)
{
    const QString text = QStringLiteral("Sentence %1 of the page, \u65E5\u672C\u8A9E\u306E\u6587\u3067\u3059. ").arg(n);
    return *iconv(text.toUtf8(), QString::fromLatin1(charset.iconvName)) + charset.odd;
}

// A page on one line: its head declaring the charset, one paragraph (id "p") of 1.2 MB.
QByteArray onelinePage(const Charset& charset)
{
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"" + QByteArray(charset.name)
                      + "\"><title>One line</title></head><body><p id=\"p\">";
    // Converted once and then repeated, since each call of sentence starts an iconv process. The
    // loop stops at the first length that reaches kLineBytes, so the text passes it by less than
    // one sentence.
    const QByteArray one = sentence(charset, 1);
    for (int n = 0; page.size() < kLineBytes; ++n)
        page += one;
    // No space ends the paragraph: the engine drops a space it does not show when a
    // letter is typed beside it, and the saved page would be other than one key added.
    while (page.endsWith(' '))
        page.chop(1);
    return page + "</p></body></html>";
}

// A style sheet on one line of 1.2 MB: rules p.c1, p.c2, ... each naming a font.
QByteArray onelineSheet(const Charset& charset)
{
    QByteArray sheet = "@charset \"" + QByteArray(charset.name) + "\";";
    // Also converted once, outside the loop, to start a single process for the sheet.
    const QByteArray font = *iconv(QStringLiteral("\u660E\u671D").toUtf8(), QString::fromLatin1(charset.iconvName));
    // The charset's odd bytes stand inside the quoted font name, so the editor has to carry them
    // through a property value. For UTF-8, which has none, the name simply ends in a space before
    // the closing quote.
    for (int n = 1; sheet.size() < kLineBytes; ++n)
        sheet += "p.c" + QByteArray::number(n) + "{font-family:\"" + font + " " + charset.odd + "\";color:#333}";
    return sheet;
}

// One key the user types: an "x" from the keyboard, to the widget with the focus there.
void typeKey(QWidget* target)
{
    // sendEvent delivers the event before it returns and does not take ownership, so both events
    // can live on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(target, &release);
}

// Where a key goes in a code editor: before the paragraph's end.
bool caretInCodeMax(platform::CodeMax* editor)
{
    const QString text = editor->Text();
    const qsizetype at = text.lastIndexOf(QStringLiteral("</p>"));
    if (at < 0)
        return false;
    editor->setFocus();
    // Scintilla counts positions in bytes, while the index found in the QString counts UTF-16
    // units. The text before the place is therefore measured in UTF-8: two kanji before it count
    // as 2 in the QString but as 6 bytes here. Passing the index itself would put the caret too
    // early on a page with Japanese text.
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(text.left(at).toUtf8().size()));
    return true;
}

// The key typed there, until the control holds it and has turned its event loop once.
bool keyInCodeMax(platform::CodeMax* editor)
{
    // The length is in bytes, and "x" is one byte, so the key has arrived when the length is
    // exactly one more.
    const long before = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    typeKey(editor);
    const bool arrived =
        waitFor([&] { return editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) == before + 1; });
    QCoreApplication::processEvents();
    return arrived;
}

// What main needs of an editor under test. The calls come in the order open, caret, key, save, and
// the same object goes through them again for the next run and the next charset, so open has to
// deal with whatever the run before left behind. A false from open, caret or key ends the runs for
// that charset; a false from save is reported as "not saved".
class Editor {
public:
    virtual ~Editor() = default;
    virtual bool open(const QString& path) = 0;
    // Puts the caret where the key goes (not timed).
    virtual bool caret() = 0;
    // One key typed, until the text holds it and the window has turned its event loop.
    virtual bool key() = 0;
    // True does not prove that the file was written: several editors return it after merely
    // triggering the menu action. main reads the file back and compares it.
    virtual bool save() = 0;
    // True makes main write a style sheet with the ending .css in place of a page with .html, and
    // check the saved file by the looser rule for sheets.
    virtual bool sheets() const { return false; }
};

// Opens the file by constructing a new main window with its path, so the open figure includes
// making the window.
class Scrivane : public Editor {
public:
    explicit Scrivane(const QString& folder) : folder_(folder) {}
    bool open(const QString& path) override
    {
        // The former window goes before the new one is made. This happens inside the timed part,
        // so from the second open on the figure includes taking it down.
        window_.reset();
        notepad::frmMain::Services services;
        services.settings = platform::SettingsStore(folder_ + QStringLiteral("/scrivane"));
        services.office = platform::OfficeSuite(QString());
        services.printerPageWidth = [] { return std::optional<int>(); };
        services.openWithDesktop = [](const QString&) { return platform::LaunchResult{true, {}}; };
        window_ = std::make_unique<notepad::frmMain>(path, std::move(services));
        window_->show();
        // Opened means that the first paint is over and loading has ended; only then is the text
        // box's tag compared with the path, to tell that this file is the one in it.
        return waitFor([&] { return !window_->FirstPaint && !window_->isLoading(); }) && window_->RTF()->Tag() == path;
    }
    bool caret() override
    {
        window_->RTF()->setSelStart(int(window_->RTF()->Text().lastIndexOf(QStringLiteral("</p>"))));
        window_->RTF()->setFocus();
        return true;
    }
    bool key() override
    {
        const int before = window_->RTF()->textLength();
        typeKey(window_->RTF());
        const bool arrived = waitFor([&] { return window_->RTF()->textLength() == before + 1; });
        QCoreApplication::processEvents();
        return arrived;
    }
    bool save() override { return window_->SaveAFile(); }

private:
    QString folder_;
    std::unique_ptr<notepad::frmMain> window_;
};

// Drives a document form whose text is in a CodeMax control, so placing the caret and typing are
// left to the shared helpers. Each open makes a new form, while the settings store is kept for the
// life of the object.
class Corvello : public Editor {
public:
    explicit Corvello(const QString& folder) : folder_(folder), settings_(folder + QStringLiteral("/corvello")) {}
    ~Corvello() override { close(); }
    bool open(const QString& path) override
    {
        close();
        platform::EditorGlobals::Reset();
        document_ = std::make_unique<corvello::frmDocument>(settings_);
        // The path is handed over as the form's list of arguments, as if the program had been
        // started with it. The check below compares the path panel, so a form that came up without
        // this file counts as not opened.
        document_->Form_Load({path}, folder_);
        QCoreApplication::processEvents();
        return document_->editor() && document_->editor()->pathPanel() == path;
    }
    bool caret() override { return caretInCodeMax(document_->editor()->CE1); }
    bool key() override { return keyInCodeMax(document_->editor()->CE1); }
    bool save() override
    {
        // trigger runs the connected slots before it returns, so work done directly in them falls
        // within the timed save.
        document_->editor()->findChild<QAction*>(QStringLiteral("mnuFileSave"))->trigger();
        return true;
    }

private:
    // Used before each open and by the destructor. Setting HTMLString equal to the control's
    // present text leaves no difference between the two, even when a run ended after the key but
    // before a save.
    void close()
    {
        if (document_ && document_->editor())
            document_->editor()->HTMLString = document_->editor()->CE1->Text(); // closes unasked
        document_.reset();
    }
    QString folder_;
    // Declared before document_, which is made from it, so that it is destroyed after the
    // document.
    platform::SettingsStore settings_;
    std::unique_ptr<corvello::frmDocument> document_;
};

// Answers an open request with the path set beforehand, so that no dialog waits for a user. A save
// request is answered as cancelled, which means a save has to go to the file already open.
class OpenDialog : public platform::FileDialogs {
public:
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override
    {
        return platform::FileChoice{path, 1};
    }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override
    {
        return std::nullopt;
    }
    QString path;
};

// Drives the code editor window on its own, with a fake host in place of the program that normally
// owns it. The file is opened through the window's own File > Open, with OpenDialog giving the
// answer.
class SourceWindow : public Editor {
public:
    explicit SourceWindow(const QString& folder) : registry_(folder) { folder_ = folder; }
    ~SourceWindow() override { close(); }
    bool open(const QString& path) override
    {
        close();
        platform::EditorGlobals::Reset();
        frmCodeEditor::Services services;
        // The window gets pointers to members of this object here and for the registry. The
        // destructor therefore closes the window itself, before those members are destroyed.
        services.fileDialogs = &dialogs_;
        services.openDocument = [](const QString&) { return platform::LaunchResult{true, {}}; };
        services.installFolder = folder_;
        services.registry = &registry_;
        window_ = new frmCodeEditor(host_, std::move(services));
        // Has to be set before the action is triggered, because the dialog hands this path out
        // during the trigger.
        dialogs_.path = path;
        window_->show();
        window_->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
        QCoreApplication::processEvents();
        return window_->pathPanel() == path;
    }
    bool caret() override { return caretInCodeMax(window_->CE1); }
    bool key() override { return keyInCodeMax(window_->CE1); }
    bool save() override
    {
        window_->findChild<QAction*>(QStringLiteral("mnuFileSave"))->trigger();
        return true;
    }

private:
    void close()
    {
        if (window_)
            window_->HTMLString = window_->CE1->Text();
        // Deleting a null pointer does nothing, and the pointer is cleared afterwards, so close
        // can be called before the first open and twice in a row.
        delete window_;
        window_ = nullptr;
    }
    QString folder_;
    FakeSourceEditorHost host_;
    OpenDialog dialogs_;
    platform::RegistryStore registry_;
    frmCodeEditor* window_ = nullptr;
};

// Drives the document window through its click handlers, with fake dialogs and a fake host. A new
// window is made for each open; the host and the dialog state stay, and being declared before
// window_ they also outlive it.
class OrbiskDocument : public Editor {
public:
    bool open(const QString& path) override
    {
        window_.reset();
        frmDocument::Services services;
        services.dialogs = std::make_unique<fakes::FakeDialogs>(dialogs_);
        services.office = platform::OfficeSuite(QString());
        services.printerPageWidth = [] { return std::optional<int>(); };
        window_ = std::make_unique<frmDocument>(host_, std::move(services));
        window_->resize(800, 600);
        window_->show();
        // The answer must be queued before the click, which asks the fake dialogs for a file. One
        // answer is added for each open.
        dialogs_.openAnswers.append(shell::FileChoice{path, 1});
        window_->mnuFileOpen_Click();
        QCoreApplication::processEvents();
        // The window's title serves as the sign that the file was opened: it has to be exactly the
        // path.
        return window_->windowTitle() == path;
    }
    bool caret() override
    {
        platform::RichTextBox* box = window_->rtfText();
        box->setSelStart(int(box->Text().lastIndexOf(QStringLiteral("</p>"))));
        box->setFocus();
        return true;
    }
    bool key() override
    {
        platform::RichTextBox* box = window_->rtfText();
        const int before = box->textLength();
        typeKey(box);
        const bool arrived = waitFor([&] { return box->textLength() == before + 1; });
        QCoreApplication::processEvents();
        return arrived;
    }
    bool save() override
    {
        // The host collects errors over the runs, so the count before the click is compared with
        // the count after it. An error from an earlier run does not make this save fail.
        const qsizetype errors = host_.errors.size();
        window_->mnuFileSave_Click();
        return host_.errors.size() == errors;
    }

private:
    fakes::FakeHost host_;
    fakes::FakeDialogs::State dialogs_;
    std::unique_ptr<frmDocument> window_;
};

// Answers both requests as cancelled. Files reach the form through DHTMLLoad2 instead, so no
// dialog is needed to open one.
class NoDialogs : public platform::FileDialogs {
public:
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override
    {
        return std::nullopt;
    }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override
    {
        return std::nullopt;
    }
};

// Lumbrae: the design view (typed into the page, File > Save) or its source window
// (typed into the code, the window's File > Save, which writes the page as Save Code does).
class Lumbrae : public Editor {
public:
    // The form is made once here and used again for each file, unlike the editors above, which
    // make a window in open. The open figures for Lumbrae therefore leave out the window's
    // construction, and the wait for it to be exposed keeps its first showing out of them too.
    Lumbrae(const QString& folder, bool saveCode) : saveCode_(saveCode)
    {
        MainForm::Options options;
        options.settings = platform::SettingsStore(folder + QStringLiteral("/lumbrae"));
        options.suiteRoot = folder + QStringLiteral("/root");
        options.workingDirectory = folder;
        options.dialogs = std::make_unique<NoDialogs>();
        control_ = new DhtmlEditControl;
        form_ = std::make_unique<MainForm>(control_, std::move(options));
        form_->resize(800, 600);
        form_->show();
        form_->activateWindow();
        (void)QTest::qWaitForWindowExposed(form_.get());
    }
    bool open(const QString& path) override
    {
        // Hides the source window of an earlier run, so that finding it visible at the end of open
        // shows that HTMLSource_Click brought it up this time.
        if (frmCodeEditor* editor = form_->codeEditor())
            editor->hide();
        // Connected before the load starts, so that a completion cannot slip by unseen. The wait
        // also compares the path, because a completion alone does not tell which document it
        // belongs to.
        int complete = 0;
        const QMetaObject::Connection counted =
            QObject::connect(control_, &EditControl::DocumentComplete, [&complete] { ++complete; });
        QString file = path;
        form_->DHTMLLoad2(file);
        const bool shown = waitFor([&] { return complete > 0 && control_->CurrentDocumentPath().value == path; });
        // The slot refers to the local counter, so the connection has to end before open returns.
        QObject::disconnect(counted);
        if (!shown || !saveCode_)
            return shown;
        form_->HTMLSource_Click();
        return form_->codeEditor() && form_->codeEditor()->isVisible();
    }
    bool caret() override
    {
        if (saveCode_)
            return caretInCodeMax(form_->codeEditor()->CE1);
        // The page takes the keyboard as a user's page does: from a click into it. A page
        // only just shown may not take the first clicks.
        const QVariantList box = evaluate(QStringLiteral("(function(){var r=document.getElementById('p')"
                                                         ".getBoundingClientRect();return [r.left+3,r.top+8];})()"))
                                     .toList();
        // The script answers with a list of two numbers. If it fails, for instance because the
        // page has no element "p", the list is empty and there is no place for the key.
        if (box.size() != 2)
            return false;
        // The script's numbers are CSS pixels and the click needs the widget's, so they are
        // multiplied by the zoom. With a zoom of 1.25, an x of 11 becomes 13.75 and is rounded to
        // 14.
        const qreal zoom = control_->edit()->view()->page()->zoomFactor();
        const QPoint at(qRound(box[0].toDouble() * zoom), qRound(box[1].toDouble() * zoom));
        bool clicked = false;
        const QMetaObject::Connection taken =
            QObject::connect(control_, &EditControl::onclick, [&clicked] { clicked = true; });
        // At most 50 clicks, each given half a second to be reported through onclick, so this
        // gives up after about 25 s. The clicks go to the view's focus proxy, the widget in which
        // the web engine takes its input.
        for (int attempt = 0; attempt < 50 && !clicked; ++attempt) {
            QTest::mouseClick(control_->edit()->view()->focusProxy(), Qt::LeftButton, Qt::NoModifier, at);
            const QDeadlineTimer deadline(500);
            while (!clicked && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // As in open, the slot refers to a local variable and must not outlive it.
        QObject::disconnect(taken);
        if (!clicked)
            return false;
        const auto length = [this] {
            return evaluate(QStringLiteral("document.getElementById('p').textContent.length")).toInt();
        };
        // Selects the paragraph's content and collapses the range to its end, which leaves a caret
        // after the last character.
        const auto atEnd = [this] {
            evaluate(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents("
                                    "document.getElementById('p'));r.collapse(false);var s=getSelection();"
                                    "s.removeAllRanges();s.addRange(r);})()"));
        };
        // Taken before the trial key and kept for key(), which then does not have to ask the page
        // for the length within the timed part.
        before_ = length();
        atEnd();
        // The first key a view gets after it was made may go nowhere: one is typed and
        // taken away again, untimed, before the key that is timed.
        QTest::keyClick(control_->edit()->view()->focusProxy(), Qt::Key_X);
        // Three seconds for the trial key. If the length has not changed by then, the key is taken
        // as lost and there is nothing to remove.
        const QDeadlineTimer typed(3000);
        while (length() == before_ && !typed.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The trial key arrived, so it is deleted again, and the text must be back at its old
        // length before going on. Otherwise the saved page would hold two added letters, and
        // holdsTheKey would refuse it.
        if (length() != before_) {
            QTest::keyClick(control_->edit()->view()->focusProxy(), Qt::Key_Backspace);
            if (!waitFor([&] { return length() == before_; }))
                return false;
        }
        atEnd();
        return true;
    }
    bool key() override
    {
        if (saveCode_)
            return keyInCodeMax(form_->codeEditor()->CE1);
        // The length comes from caret(), so key() relies on caret() having run just before. Each
        // look at the page is a script call answered through the event loop, so the design view's
        // key figure includes at least one such round trip.
        const int before = before_;
        QTest::keyClick(control_->edit()->view()->focusProxy(), Qt::Key_X);
        return waitFor([&] {
            return evaluate(QStringLiteral("document.getElementById('p').textContent.length")).toInt() == before + 1;
        });
    }
    bool save() override
    {
        // The two views save through different actions: mnuFileSave belongs to the source window,
        // FileSave to the main form.
        if (saveCode_)
            form_->codeEditor()->findChild<QAction*>(QStringLiteral("mnuFileSave"))->trigger();
        else
            form_->findChild<QAction*>(QStringLiteral("FileSave"))->trigger();
        return true;
    }

private:
    QVariant evaluate(const QString& script)
    {
        // runJavaScript answers later, through a callback. Waiting here with the event loop
        // turning makes the answer a plain return value; `done` is set after `result`, and is
        // needed because a script may well answer with an empty value.
        QVariant result;
        bool done = false;
        // In the world of the control's own script: the page's own scripts are off, and a
        // script of the page's world gets no answer.
        control_->edit()->view()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                                        [&](const QVariant& value) {
            result = value;
            done = true;
        });
        waitFor([&] { return done; });
        return result;
    }
    bool saveCode_;
    // The paragraph's length before the timed key, set by caret() and read by key() in the design
    // view only.
    int before_ = 0;
    DhtmlEditControl* control_ = nullptr;
    std::unique_ptr<MainForm> form_;
};

// Drives the style sheet editor. The key is typed into the font family field rather than into the
// sheet's text, so saving has to carry it from the field into the sheet.
class Stylumen : public Editor {
public:
    explicit Stylumen(const QString& folder) : folder_(folder) {}
    ~Stylumen() override { close(); }
    bool sheets() const override { return true; }
    bool open(const QString& path) override
    {
        close();
        window_ = std::make_unique<frmStylumenor>(folder_);
        // The path is captured by value, so the function stays usable for as long as the window
        // keeps it, after open has returned.
        window_->openDialog = [path](QWidget*) { return path; };
        window_->saveDialog = [](QWidget*) { return QString(); };
        window_->show();
        window_->findChild<QAction*>(QStringLiteral("mnuOpen"))->trigger();
        QCoreApplication::processEvents();
        return window_->model().Mfilename == path;
    }
    bool caret() override
    {
        auto* field = window_->findChild<QLineEdit*>(QStringLiteral("cFontFamily"));
        // The last quote in the field closes the font name, and the caret goes just before it, so
        // the "x" becomes part of the name and the value stays well formed.
        const qsizetype quote = field->text().lastIndexOf(QLatin1Char('"'));
        if (quote < 0)
            return false;
        field->setFocus();
        field->setCursorPosition(int(quote));
        return true;
    }
    bool key() override
    {
        auto* field = window_->findChild<QLineEdit*>(QStringLiteral("cFontFamily"));
        const qsizetype before = field->text().size();
        typeKey(field);
        QCoreApplication::processEvents();
        // The field is looked at once, after a single turn of the event loop, with no waiting:
        // sendEvent has already delivered the key by then.
        return field->text().size() == before + 1;
    }
    bool save() override { return window_->mnuSave_Click(); }

private:
    void close()
    {
        // Clears both marks of a change before the window goes, so that a run that ended without a
        // save is closed like one that was saved.
        if (window_)
            window_->model().ruleChanged = window_->model().fileChanged = false;
        window_.reset();
    }
    QString folder_;
    std::unique_ptr<frmStylumenor> window_;
};

// Names must match exactly, including case. Two of them give the same class: LumbraeSaveCode and
// LumbraeDesign differ in the flag that chooses the source window or the page. An unknown name
// gives null, which main reports before going on to the next name.
std::unique_ptr<Editor> make(const QString& name, const QString& folder)
{
    if (name == QLatin1String("Scrivane"))
        return std::make_unique<Scrivane>(folder);
    if (name == QLatin1String("Corvello"))
        return std::make_unique<Corvello>(folder);
    if (name == QLatin1String("SourceWindow"))
        return std::make_unique<SourceWindow>(folder);
    if (name == QLatin1String("OrbiskDocument"))
        return std::make_unique<OrbiskDocument>();
    if (name == QLatin1String("LumbraeSaveCode"))
        return std::make_unique<Lumbrae>(folder, true);
    if (name == QLatin1String("LumbraeDesign"))
        return std::make_unique<Lumbrae>(folder, false);
    if (name == QLatin1String("Stylumen"))
        return std::make_unique<Stylumen>(folder);
    return nullptr;
}

// True when `saved` is `original` with one "x" added (and, for a sheet Stylumen lays out
// anew, at least as long).
bool holdsTheKey(const QByteArray& original, const QByteArray& saved, bool sheet)
{
    // The layout may change, so the bytes cannot be compared in order. Counting the letter is
    // enough to see the key: a sheet with no "x" before must have exactly one after, and it must
    // have grown.
    if (sheet)
        return saved.size() > original.size() && saved.count('x') == original.count('x') + 1;
    if (saved.size() != original.size() + 1)
        return false;
    qsizetype at = 0;
    // Finds the first difference, which is where the key was put in. For "ab</p>" saved as
    // "abx</p>" it stops at 2: saved[2] is the "x", and the rest from 3 equals the original from
    // 2. If it runs to the end of the original, saved[at] is still valid, since saved is one byte
    // longer.
    while (at < original.size() && original[at] == saved[at])
        ++at;
    return saved[at] == 'x' && saved.mid(at + 1) == original.mid(at);
}

// How many installed fonts fontconfig finds for Japanese. Without one the engine looks
// for a font for every Japanese run it lays out, and takes tens of times longer.
int japaneseFonts()
{
    QProcess p;
    p.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=ja"), QStringLiteral("family")});
    // -1 says that fc-list could not be run to its end, which is different from 0, no font found.
    // The output has one line for each entry, so the line breaks are counted.
    if (!p.waitForFinished(30000))
        return -1;
    return int(p.readAllStandardOutput().count('\n'));
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 leaves a value already set in the environment alone, so a run can choose
    // another platform or other flags. These have to be set before the application object is made,
    // which reads the platform from them.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // Qt asks for this attribute to be set before the application object exists, and the web
    // engine needs it to share its graphics contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::DhtmlEdit::registerUrlScheme();
    QApplication app(argc, argv);
    // Each message box is printed, cut to 200 characters, and answered with No, so the benchmark
    // never waits for a user.
    platform::setMessageHook([](const platform::MessageRequest& request) {
        std::printf("    said: %s\n", qPrintable(request.text.left(200)));
        return platform::MsgAnswer::No;
    });
    // Questions about the charset are printed in the same way and left without an answer.
    platform::CharsetQuestion::setHook([](const QString& question) -> std::optional<QByteArray> {
        std::printf("    asked: %s\n", qPrintable(question.left(200)));
        return std::nullopt;
    });
    QStringList names = app.arguments().mid(1);
    int runs = 2;
    // The first argument is taken as the number of runs if it is a positive number: "5 Scrivane"
    // gives five runs of one editor. Anything else, "0" included, stays in the list and is treated
    // as an editor's name.
    if (!names.isEmpty() && names.first().toInt() > 0)
        runs = names.takeFirst().toInt();
    if (names.isEmpty())
        names = {QStringLiteral("Scrivane"),        QStringLiteral("Corvello"),     QStringLiteral("SourceWindow"),
                 QStringLiteral("OrbiskDocument"),  QStringLiteral("LumbraeSaveCode"), QStringLiteral("LumbraeDesign"),
                 QStringLiteral("Stylumen")};
    // ONELINE_CHARSET=name: that charset only.
    const QString onlyCharset = qEnvironmentVariable("ONELINE_CHARSET");
    std::printf("fonts for Japanese (fc-list :lang=ja): %d\n", japaneseFonts());
    // Holds the test files and the editors' settings, and is removed with its content at the end.
    // The editors are made inside the loop, so they are gone before it.
    QTemporaryDir dir;
    std::printf("%-16s %-12s %9s %12s %12s %12s  %s\n", "editor", "charset", "bytes", "open ms", "key ms", "save ms",
                "saved");
    for (const QString& name : names) {
        // One object for each name, used for all its charsets and runs, so an editor may be warmer
        // in later rows than in its first.
        std::unique_ptr<Editor> editor = make(name, dir.path());
        if (!editor) {
            std::printf("%s: no such editor\n", qPrintable(name));
            continue;
        }
        for (const Charset& charset : kCharsets) {
            if (!onlyCharset.isEmpty() && onlyCharset != QLatin1String(charset.name))
                continue;
            const QByteArray original = editor->sheets() ? onelineSheet(charset) : onelinePage(charset);
            const QString path = dir.filePath(QStringLiteral("%1-%2.%3")
                                                  .arg(name, QString::fromLatin1(charset.name),
                                                       editor->sheets() ? QStringLiteral("css") : QStringLiteral("html")));
            // -1 stands for "no run got this far" and is printed as it is when the first run
            // already fails.
            double open = -1, key = -1, save = -1;
            QString outcome = QStringLiteral("ok");
            for (int run = 0; run < runs; ++run) {
                // Written anew before each run, untimed, because the run before saved its key into
                // the same file.
                writeFile(path, original);
                QElapsedTimer t;
                t.start();
                if (!editor->open(path)) {
                    outcome = QStringLiteral("not opened");
                    // Ends the runs for this charset, not for the editor. Figures from earlier
                    // complete runs are kept and printed beside the outcome.
                    break;
                }
                const double opened = msSince(t);
                if (!editor->caret()) {
                    outcome = QStringLiteral("no place for the key");
                    break;
                }
                t.restart();
                if (!editor->key()) {
                    outcome = QStringLiteral("the key did not arrive");
                    break;
                }
                const double keyed = msSince(t);
                t.restart();
                const bool saved = editor->save();
                // Taken before the file is read back, so the check is not part of the save figure.
                const double wrote = msSince(t);
                const QByteArray bytes = readFile(path);
                // An outcome set here is not put back to "ok" by a later good run, so one bad run
                // shows in the row. The run's times are counted all the same.
                if (!saved || bytes == original)
                    outcome = QStringLiteral("not saved");
                else if (!holdsTheKey(original, bytes, editor->sheets())) {
                    // The first byte at which the two files part, to show 16 bytes of each from
                    // there.
                    qsizetype at = 0;
                    while (at < original.size() && at < bytes.size() && original[at] == bytes[at])
                        ++at;
                    // The two excerpts are percent-encoded so that bytes outside ASCII can be
                    // printed. They go in through a single call of arg, which fills both places in
                    // one pass; with two calls, a percent sign and digits in the first excerpt
                    // could be taken for a place to fill.
                    outcome = QStringLiteral("saved, other bytes (%1 -> %2; from byte %3: \"%4\" for \"%5\")")
                                  .arg(original.size())
                                  .arg(bytes.size())
                                  .arg(at)
                                  .arg(QString::fromLatin1(bytes.mid(at, 16).toPercentEncoding(" <>=\"/")),
                                       QString::fromLatin1(original.mid(at, 16).toPercentEncoding(" <>=\"/")));
                }
                // Keeps the smallest time, with a negative value meaning none yet: runs of 412.0
                // and 398.5 ms leave 398.5.
                open = open < 0 ? opened : std::min(open, opened);
                key = key < 0 ? keyed : std::min(key, keyed);
                save = save < 0 ? wrote : std::min(save, wrote);
            }
            std::printf("%-16s %-12s %9lld %12.1f %12.1f %12.1f  %s\n", qPrintable(name), charset.name,
                        static_cast<long long>(original.size()), open, key, save, qPrintable(outcome));
            // Shows each row as soon as it is ready even when the output goes to a file or a pipe,
            // as the whole table can take long.
            std::fflush(stdout);
        }
    }
    return 0;
}
