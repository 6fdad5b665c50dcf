// Typing into Lumbrae's page with the display-change handler wired, against the same keys
// typed into a bare contentEditable web page: 200 keys into a page of about 1 MB, timed
// until the last key stands in the page's document.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "platform/core/settingsstore.h"
#include "platform/dhtmledit/dhtmledit.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

namespace {

// One timed iteration types this many keys, so a reported time covers the whole batch: 100 ms
// means 0.5 ms a key.
constexpr int kKeys = 200;

QString makePage()
{
    QString html = QStringLiteral("<html><head><title>Bench page</title></head><body>\n<p id=\"t\">x</p>\n");
    int n = 0;
    // The size is counted in UTF-16 units and checked before each section is added, so the page
    // ends slightly above 1,048,576.
    while (html.size() < 1024 * 1024) {
        ++n;
        html += QStringLiteral("<h2>Section %1</h2>\n<p class=\"text\">Paragraph with <b>bold</b>, <i>italic</i>, "
                               "<a href=\"page%1.html\">a link</a> and plain text.</p>\n")
                    .arg(n);
        if (n % 10 == 0) {
            html += QStringLiteral("<table border=\"1\">");
            for (int row = 0; row < 5; ++row)
                html += QStringLiteral("<tr><td>cell %1</td><td>%2</td></tr>").arg(row).arg(n * row);
            html += QStringLiteral("</table>\n");
        }
    }
    return html + QStringLiteral("</body></html>");
}

// Built once, on the first call, and then shared, so both benchmarks load identical text and
// building it stays outside the timed loops.
const QString& page()
{
    static const QString text = makePage();
    return text;
}

// Turns the asynchronous runJavaScript into a blocking call by spinning a local event loop until
// the callback stores the result. With no answer in 60 seconds the QVariant stays invalid, which
// toInt() reads as 0.
QVariant evaluate(QWebEnginePage* target, const QString& code, quint32 world)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    target->runJavaScript(code, world, [&](const QVariant& v) {
        result = v;
        done = true;
        loop.quit();
    });
    // A quit() that comes before exec() has no effect, so an answer already in must skip the loop
    // or it would wait for the timer.
    if (!done)
        loop.exec();
    return result;
}

// The connection is made only here, so the signal must arrive later through the event loop; one
// emitted before the call is missed and ends in false after 60 seconds.
template <typename Sender, typename Signal>
bool waitFor(Sender* sender, Signal signal)
{
    QEventLoop loop;
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

// Puts a collapsed caret after the "x", inside the paragraph's own text node, so that typed keys
// lengthen the text the probe measures.
const QString kCaret = QStringLiteral(
    "(function(){var t=document.getElementById('t'),r=document.createRange();r.setStart(t.firstChild,1);r.collapse(true);"
    "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()");

// Types the keys into `keys` and runs events until the paragraph holds them all.
bool typeAndWait(QWidget* keys, QWebEnginePage* target, quint32 world, int* expected)
{
    static const QString text = QString(kKeys, u'k');
    QTest::keyClicks(keys, text);
    *expected += kKeys;
    const QString probe = QStringLiteral("document.getElementById('t').textContent.length");
    for (int tries = 0; tries < 100000; ++tries) {
        // The total runs on across iterations: from 1 for the "x" to 201, then 401, up to 1001
        // after five. Each probe also runs the event loop, so its round trips are part of the
        // time.
        if (evaluate(target, probe, world).toInt() >= *expected)
            return true;
    }
    return false;
}

void BM_TypeIntoLumbrae(benchmark::State& state)
{
    // Declared first and so destroyed last, after the form whose settings and folders lie in it.
    QTemporaryDir dir;
    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    options.workingDirectory = dir.path();
    auto* control = new DhtmlEditControl;
    MainForm form(control, std::move(options));
    form.resize(1000, 700);
    form.show();
    if (control->SetDocumentHTML(page()).failed() || !waitFor(control, &EditControl::DocumentComplete)) {
        state.SkipWithError("the page did not open");
        return;
    }
    QWebEnginePage* target = control->edit()->view()->page();
    control->edit()->view()->setFocus();
    evaluate(target, kCaret, QWebEngineScript::ApplicationWorld);
    int expected = 1;
    for (auto _ : state) {
        // QWebEngineView takes its input through an inner widget, its focus proxy, so the keys go
        // there.
        if (!typeAndWait(control->edit()->view()->focusProxy(), target, QWebEngineScript::ApplicationWorld, &expected))
            state.SkipWithError("the keys did not arrive");
    }
}
// Wall time is needed because the page works in another process, which this thread's CPU time
// would leave out.
BENCHMARK(BM_TypeIntoLumbrae)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_TypeIntoBarePage(benchmark::State& state)
{
    QWebEngineProfile profile;
    auto* target = new QWebEnginePage(&profile);
    QWebEngineView view;
    view.setPage(target);
    view.resize(1000, 700);
    view.show();
    target->setHtml(page());
    if (!waitFor(target, &QWebEnginePage::loadFinished)) {
        state.SkipWithError("the page did not open");
        return;
    }
    // The body can take focus only once it is editable, so the order matters.
    evaluate(target, QStringLiteral("document.body.contentEditable='true';document.body.focus();true"),
             QWebEngineScript::MainWorld);
    view.setFocus();
    evaluate(target, kCaret, QWebEngineScript::MainWorld);
    int expected = 1;
    for (auto _ : state) {
        if (!typeAndWait(view.focusProxy(), target, QWebEngineScript::MainWorld, &expected))
            state.SkipWithError("the keys did not arrive");
    }
    // The page has no parent and must go before its profile, so it is detached and deleted before
    // the locals are destroyed.
    view.setPage(nullptr);
    delete target;
}
BENCHMARK(BM_TypeIntoBarePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::DhtmlEdit::registerUrlScheme();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
