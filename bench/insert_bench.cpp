// Insert Web Models of a 1 MB file at a caret in a 1 MB page, against a bare
// insertHTML of the same text in a contentEditable page of the engine alone.
// Each round starts from the page freshly loaded with the caret in its middle;
// only the insertion is timed.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "platform/core/settingsstore.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "platform/widgets/filedialogs.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Adds whole numbered paragraphs until the size is reached, so the result overshoots by less than
// one paragraph. With the word "model" the first one reads "model 1 with", the text that
// BM_InsertWebModel looks for at the end.
QByteArray paragraphs(const QByteArray& word, qsizetype size)
{
    QByteArray html;
    int n = 0;
    while (html.size() < size) {
        ++n;
        html += "<p class=\"" + word + "\">" + word + " " + QByteArray::number(n) + " with <b>bold</b>, <i>italic</i> and "
                "<a href=\"page" + QByteArray::number(n) + ".html\">a link</a> in a line of ordinary text.</p>\n";
    }
    return html;
}

// Both texts are 1 MB; VELMORA_INSERT_KB sets another size (for a quick look).
qsizetype benchSize()
{
    // Gives 0 when the variable is unset or not a number, and then 1024 KB is used.
    const int kb = qEnvironmentVariableIntValue("VELMORA_INSERT_KB");
    return qsizetype(kb > 0 ? kb : 1024) * 1024;
}

struct Fixture {
    QTemporaryDir dir;
    QString page;
    QString model;
    QByteArray modelBytes;
    Fixture()
    {
        page = dir.filePath(QStringLiteral("page.html"));
        model = dir.filePath(QStringLiteral("model.htm"));
        modelBytes = paragraphs("model", benchSize());
        QFile p(page);
        QFile m(model);
        // Without both files no figure would mean anything, so a failure stops the program. The
        // files are flushed and closed when p and m leave scope.
        if (!p.open(QIODevice::WriteOnly) || p.write("<html><head><title>Bench</title></head><body>\n" +
                                                     paragraphs("page", benchSize()) + "</body></html>") < 0 ||
            !m.open(QIODevice::WriteOnly) || m.write(modelBytes) < 0)
            std::abort();
    }
};

Fixture& fixture()
{
    // Built on the first call and shared by both benchmarks; the temporary directory goes at
    // program exit.
    static Fixture f;
    return f;
}

// Sees only signals that arrive while it waits, so call it right after starting work that finishes
// asynchronously. Returns false after 120 seconds without the signal.
template <typename Sender, typename Signal>
bool waitFor(Sender* sender, Signal signal)
{
    QEventLoop loop;
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

// Turns the asynchronous script call into a blocking one by spinning an event loop until the
// callback delivers the result. There is no time limit here.
QVariant run(QWebEnginePage* page, const QString& code)
{
    QVariant result;
    QEventLoop loop;
    page->runJavaScript(code, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        result = v;
        loop.quit();
    });
    loop.exec();
    return result;
}

// Puts a collapsed caret before the first character of the middle paragraph, index 4 of 9 for
// example. It returns the paragraph count, which callers use to check that the page is really
// there.
const QString kCaretInMiddle = QStringLiteral(
    "(function(){var ps=document.querySelectorAll('p');var p=ps[Math.floor(ps.length/2)];"
    "var r=document.createRange();r.setStart(p.firstChild,0);r.collapse(true);"
    "var s=getSelection();s.removeAllRanges();s.addRange(r);return ps.length;})()");

// Answers the open request with the model file at once, so the insertion runs without a user.
class ModelDialog : public platform::FileDialogs {
public:
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override
    {
        return platform::FileChoice{fixture().model, 1};
    }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override
    {
        return std::nullopt;
    }
};

void BM_InsertWebModel(benchmark::State& state)
{
    QTemporaryDir config;
    MainForm::Options options;
    options.settings = platform::SettingsStore(config.filePath(QStringLiteral("config")));
    options.dialogs = std::make_unique<ModelDialog>();
    options.suiteRoot = config.filePath(QStringLiteral("root"));
    auto* control = new DhtmlEditControl;
    MainForm form(control, std::move(options));
    form.Form_Load(QString());
    // Lets the start-up document finish, so that its signal is not taken for that of the first
    // page loaded below.
    waitFor(control, &EditControl::DocumentComplete);
    form.resize(800, 600);
    int boxes = 0;
    // Counts message boxes and answers them, so none can hold up the run; a single one marks the
    // benchmark as failed afterwards.
    platform::setMessageHook([&](const platform::MessageRequest&) {
        ++boxes;
        return platform::MsgAnswer::Ok;
    });
    for (auto _ : state) {
        state.PauseTiming();
        const QString pagePath = fixture().page;
        const bool asked = !control->LoadDocument(pagePath).failed();
        const bool complete = asked && waitFor(control, &EditControl::DocumentComplete);
        const int placed = complete ? run(control->edit()->view()->page(), kCaretInMiddle).toInt() : 0;
        // A failed load leaves 0 here. Paragraphs take about 125 bytes each, so a
        // VELMORA_INSERT_KB of 12 gives only 99 and is refused too.
        if (placed < 100)
            state.SkipWithError("the control did not open the page");
        state.ResumeTiming();
        form.mnuInsertDatadase_Click();
    }
    // Checked once after the loop: each round reloads the page, so this shows the result of the
    // last insertion.
    if (boxes != 0 || !control->DocumentHTML().value.contains(QStringLiteral("model 1 with")))
        state.SkipWithError("the model was not inserted");
}
// Wall-clock time is used because the web engine does much of its work in other processes, which
// this process's CPU time would not include.
BENCHMARK(BM_InsertWebModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_BareInsertHtml(benchmark::State& state)
{
    QWebEngineProfile profile;
    QWebEngineView view;
    // The page is a child of the view, and the view is declared after the profile, so the page is
    // destroyed before the profile it uses, as Qt requires.
    auto* page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    view.resize(800, 600);
    const QString text = QString::fromUtf8(fixture().modelBytes);
    // The text travels as a script string, as the control's own insert sends it.
    QString literal = text;
    // Backslashes go first, or those added for quotes and line ends would be doubled. A raw line
    // end would break the quoted script string, and every paragraph ends in one.
    literal.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'")).replace(u'\n', QStringLiteral("\\n"));
    const QString insert = QStringLiteral("document.execCommand('insertHTML', false, '") + literal + QStringLiteral("')");
    for (auto _ : state) {
        state.PauseTiming();
        page->load(QUrl::fromLocalFile(fixture().page));
        if (!waitFor(page, &QWebEnginePage::loadFinished))
            state.SkipWithError("the page did not load");
        // insertHTML works only on editable content, and each load brings back a plain page.
        run(page, QStringLiteral("document.body.contentEditable='true'"));
        if (run(page, kCaretInMiddle).toInt() < 100)
            state.SkipWithError("no caret");
        state.ResumeTiming();
        // Waiting for the script's answer keeps the whole insertion inside the timed part;
        // execCommand returns false when it does nothing.
        if (!run(page, insert).toBool())
            state.SkipWithError("insertHTML refused the text");
    }
}
BENCHMARK(BM_BareInsertHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // Qt WebEngine needs shared OpenGL contexts, and the attribute counts only if set before the
    // application object exists. Custom URL schemes have to be registered that early as well.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::DhtmlEdit::registerUrlScheme();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
