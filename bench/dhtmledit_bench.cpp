// The editing control against the engine alone and against a stock HTML serialiser, on a
// page of about 1 MB: opening it (until the control reports the document complete) and
// saving it (the page's HTML written to a file).
#include "platform/dhtmledit/dhtmledit.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QByteArray makePage()
{
    QByteArray html = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Bench page</title>"
                      "<style>td { padding: 2px; }</style></head>\n<body>\n";
    int n = 0;
    while (html.size() < 1024 * 1024) {
        ++n;
        html += "<h2 id=\"s" + QByteArray::number(n) + "\">Section " + QByteArray::number(n) + "</h2>\n";
        html += "<p class=\"text\">Paragraph with <b>bold</b>, <i>italic</i>, <a href=\"page" + QByteArray::number(n) +
                ".html\">a link</a>, caf\xC3\xA9 and &lt;escaped&gt; text. <!-- note " + QByteArray::number(n) +
                " --></p>\n";
        if (n % 10 == 0) {
            html += "<table border=\"1\" width=\"100%\">\n";
            for (int row = 0; row < 5; ++row)
                html += "<tr><td>cell " + QByteArray::number(row) + "</td><td align=\"right\">" + QByteArray::number(n * row) +
                        "</td><td><img src=\"pic.png\" alt=\"p\" width=\"16\" height=\"16\"></td></tr>\n";
            html += "</table>\n";
        }
        if (n % 7 == 0)
            html += "<ul><li>one</li><li>two</li><li>three</li></ul>\n";
    }
    html += "</body></html>";
    return html;
}

struct Fixture {
    QTemporaryDir dir;
    QString page;
    Fixture()
    {
        page = dir.filePath(QStringLiteral("bench.html"));
        QFile file(page);
        if (!file.open(QIODevice::WriteOnly) || file.write(makePage()) < 0)
            std::abort();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Runs events until `signal` of `sender` fires (or a minute passes).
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

void BM_OpenInControl(benchmark::State& state)
{
    platform::DhtmlEdit edit;
    waitFor(&edit, &platform::DhtmlEdit::DocumentComplete);
    for (auto _ : state) {
        if (!edit.LoadDocument(fixture().page).ok() || !waitFor(&edit, &platform::DhtmlEdit::DocumentComplete))
            state.SkipWithError("the control did not open the page");
    }
}
BENCHMARK(BM_OpenInControl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

void BM_OpenInBarePage(benchmark::State& state)
{
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    const QUrl url = QUrl::fromLocalFile(fixture().page);
    for (auto _ : state) {
        page.load(url);
        if (!waitFor(&page, &QWebEnginePage::loadFinished))
            state.SkipWithError("the page did not load");
    }
}
BENCHMARK(BM_OpenInBarePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

void BM_SaveFromControl(benchmark::State& state)
{
    platform::DhtmlEdit edit;
    waitFor(&edit, &platform::DhtmlEdit::DocumentComplete);
    if (!edit.LoadDocument(fixture().page).ok() || !waitFor(&edit, &platform::DhtmlEdit::DocumentComplete))
        state.SkipWithError("the control did not open the page");
    const QString out = fixture().dir.filePath(QStringLiteral("saved.html"));
    for (auto _ : state) {
        if (!edit.SaveDocument(out).ok())
            state.SkipWithError("the control did not save");
    }
}
BENCHMARK(BM_SaveFromControl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_SaveWithXmllint(benchmark::State& state)
{
    const QString out = fixture().dir.filePath(QStringLiteral("xmllint.html"));
    for (auto _ : state) {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--output"), out, fixture().page});
        if (!xmllint.waitForFinished(60000) || xmllint.exitCode() != 0)
            state.SkipWithError("xmllint failed (libxml2-utils installed?)");
    }
}
BENCHMARK(BM_SaveWithXmllint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    platform::DhtmlEdit::registerUrlScheme();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
