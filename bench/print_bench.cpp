// Printing a page of about 1 MB into a PDF file: through Lumbrae's Print command
// (the print dialog answered at once, the editing control's print) against a bare
// web view printing the same file.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "platform/dhtmledit/dhtmledit.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <type_traits>

namespace {

QByteArray makePage()
{
    QByteArray html = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Print bench</title>"
                      "<style>td { padding: 2px; }</style></head>\n<body>\n";
    int n = 0;
    while (html.size() < 1024 * 1024) {
        ++n;
        html += "<h2>Section " + QByteArray::number(n) + "</h2>\n";
        html += "<p>Paragraph with <b>bold</b>, <i>italic</i>, <a href=\"page" + QByteArray::number(n) +
                ".html\">a link</a>, caf\xC3\xA9 and &lt;escaped&gt; text, long enough to wrap over the width of a "
                "printed page at the default margins.</p>\n";
        if (n % 10 == 0) {
            html += "<table border=\"1\" width=\"100%\">\n";
            for (int row = 0; row < 5; ++row)
                html += "<tr><td>cell " + QByteArray::number(row) + "</td><td align=\"right\">" +
                        QByteArray::number(n * row) + "</td></tr>\n";
            html += "</table>\n";
        }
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

template <typename T>
bool succeeded(const T& argument)
{
    if constexpr (std::is_same_v<T, bool>)
        return argument;
    else
        return true;
}

// Runs events until `signal` of `sender` fires (or 15 minutes pass); the
// signal's first argument, when it is a bool, must be true.
template <typename Sender, typename Signal>
bool waitFor(Sender* sender, Signal signal)
{
    QEventLoop loop;
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&](const auto&... arguments) {
        fired = (true && ... && succeeded(arguments));
        loop.quit();
    });
    QTimer::singleShot(900000, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

void toPdf(QPrinter& printer, const QString& name)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fixture().dir.filePath(name));
}

void BM_PrintFromLumbrae(benchmark::State& state)
{
    MainForm::Options options;
    options.settings = platform::SettingsStore(fixture().dir.filePath(QStringLiteral("config")));
    options.suiteRoot = fixture().dir.filePath(QStringLiteral("root"));
    auto* control = new DhtmlEditControl;
    MainForm form(control, std::move(options));
    QString path = fixture().page;
    form.DHTMLLoad2(path);
    if (control->CurrentDocumentPath().value != path && !waitFor(control, &EditControl::DocumentComplete))
        state.SkipWithError("the control did not open the page");
    form.printDialog = [](QPrinter& printer, const QString&) {
        toPdf(printer, QStringLiteral("lumbrae.pdf"));
        return true;
    };
    for (auto _ : state) {
        QTimer::singleShot(0, &form, [&form] { form.mnuFilePrint_Click(); });
        if (!waitFor(&form, &MainForm::printFinished))
            state.SkipWithError("the page was not printed");
    }
}
BENCHMARK(BM_PrintFromLumbrae)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_PrintBareView(benchmark::State& state)
{
    QWebEngineView view;
    view.load(QUrl::fromLocalFile(fixture().page));
    if (!waitFor(&view, &QWebEngineView::loadFinished))
        state.SkipWithError("the page did not load");
    // The printer's default resolution; it goes only once the view is done with it
    // (a print still running when the wait gives up keeps its printer).
    auto* printer = new QPrinter;
    toPdf(*printer, QStringLiteral("bare.pdf"));
    bool printing = false;
    QObject::connect(&view, &QWebEngineView::printFinished, &view, [&printing] { printing = false; });
    for (auto _ : state) {
        printing = true;
        QTimer::singleShot(0, &view, [&] { view.print(printer); });
        if (!waitFor(&view, &QWebEngineView::printFinished))
            state.SkipWithError("the page was not printed");
    }
    if (!printing)
        delete printer;
}
// The view's print draws every page as a picture: minutes for a page this size.
BENCHMARK(BM_PrintBareView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The engine's own PDF writer on the same file, for what the control adds to it.
void BM_PrintBarePdf(benchmark::State& state)
{
    QWebEngineView view;
    view.load(QUrl::fromLocalFile(fixture().page));
    if (!waitFor(&view, &QWebEngineView::loadFinished))
        state.SkipWithError("the page did not load");
    const QString file = fixture().dir.filePath(QStringLiteral("engine.pdf"));
    for (auto _ : state) {
        QTimer::singleShot(0, &view, [&] { view.page()->printToPdf(file); });
        if (!waitFor(view.page(), &QWebEnginePage::pdfPrintingFinished))
            state.SkipWithError("the page was not printed");
    }
}
BENCHMARK(BM_PrintBarePdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::DhtmlEdit::registerUrlScheme();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
