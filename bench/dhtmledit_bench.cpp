// The editing control against the engine alone and against a stock HTML serialiser, on a
// page of about 1 MB: opening it (until the control reports the document complete) and
// saving it (the page's HTML written to a file).
#include "platform/dhtmledit/dhtmledit.h"

#include "editorutils/medialinks.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QProcess>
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

// Adds numbered sections until the page has passed 1 MiB. The size is checked between sections, so
// the page ends a little over the limit but with whole elements, and its content is the same on
// every run.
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
        // Tables come with every tenth section and lists with every seventh, so section 70 is the
        // first to have both.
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

// A page as authors write them, of about 1 MB: nested tables, scripts (one with CDATA
// marks), a form, preformatted text and references, in UTF-8 (with characters beyond
// Latin-1) or in Windows-1252 with CR LF line ends.
QByteArray makeRealisticPage(bool western)
{
    // The strings below hold the bytes as they stand in the file, so each character needs one form
    // per encoding: é is E9 in Windows-1252 and C3 A9 in UTF-8. The charset named in the meta
    // element must agree with them, or the engine would read the text wrongly.
    const QByteArray eol = western ? "\r\n" : "\n";
    const QByteArray e = western ? "\xE9" : "\xC3\xA9";               // é
    const QByteArray dash = western ? "\x96" : "\xE2\x80\x93";        // en dash
    const QByteArray euro = western ? "\x80" : "\xE2\x82\xAC";        // euro sign
    // Windows-1252 has no byte for Omega or the CJK sign. The western page has a numeric reference
    // in this place instead, here the euro sign, which the page also holds as the plain byte 80.
    const QByteArray extra = western ? "&#8364;" : "\xCE\xA9 \xE6\x97\xA5"; // Omega and a CJK sign
    // This document type has no system identifier, which puts browsers into quirks mode, unlike
    // the page from makePage.
    QByteArray html = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">" + eol +
                      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
                      (western ? "windows-1252" : "utf-8") + "\">" + eol + "<title>Caf" + e + " " + dash +
                      " price list</title>" + eol + "<link rel=\"stylesheet\" href=\"site.css\">" + eol +
                      "<script type=\"text/javascript\">//<![CDATA[" + eol +
                      "function show(id) { var el = document.getElementById(id); if (el && el.style) "
                      "el.style.display = (el.style.display == 'none') ? '' : 'none'; return false; }" + eol +
                      "//]]></script>" + eol + "</head>" + eol + "<body bgcolor=\"#FFFFFF\" onload=\"show('menu')\">" +
                      eol;
    int n = 0;
    while (html.size() < 1024 * 1024) {
        ++n;
        const QByteArray k = QByteArray::number(n);
        // The id "part" plus the number is what saveAfterEdits looks up to make its edits, so the
        // two must change together.
        html += "<div id=\"part" + k + "\" class=\"part\"><h3><a name=\"p" + k + "\">Part " + k + "</a> " + dash +
                " caf" + e + "</h3>" + eol;
        // The paragraph has to start with plain text, ahead of the link: saveAfterEdits appends to
        // the first child of this element and expects a text node there.
        html += "<p align=\"justify\">Prices from " + euro + " " + k + ",50 &amp; up &nbsp;&middot; see <a href=\"item" +
                k + ".html?x=1&amp;y=2\" onclick=\"return show('d" + k + "')\" title=\"Item &quot;" + k +
                "&quot;\">item " + k + "</a>, " + extra + " &lt;new&gt;.<br>" + eol + "Second line of text.</p>" + eol;
        html += "<table border=\"0\" cellpadding=\"2\" cellspacing=\"1\" width=\"100%\">" + eol;
        for (int row = 0; row < 4; ++row) {
            html += "<tr bgcolor=\"#EEEEEE\"><td width=\"30%\"><font face=\"Verdana\" size=\"2\">Row " +
                    QByteArray::number(row) + "</font></td><td align=\"right\">" + QByteArray::number(n * row) +
                    "</td><td><table><tr><td><img src=\"img/p" + QByteArray::number(row) +
                    ".gif\" width=\"12\" height=\"12\" alt=\"\"></td></tr></table></td></tr>" + eol;
        }
        html += "</table>" + eol;
        // The script body stands between HTML comment marks, the old way of hiding it from
        // browsers without scripts.
        if (n % 5 == 0) {
            html += "<script language=\"JavaScript\">" + eol + "<!--" + eol + "if (document.images) { var pic" + k +
                    " = new Image(); pic" + k + ".src = 'img/on" + k + ".gif'; }" + eol + "// -->" + eol + "</script>" +
                    eol;
            // HTML parsers drop one line break directly after the textarea tag. With two in the
            // source, one belongs to the text and has to survive a save. The pre element below is
            // built the same way.
            html += "<form action=\"order.cgi\" method=\"post\"><input type=\"text\" name=\"q" + k +
                    "\" value=\"\" size=\"20\"><select name=\"s\"><option value=\"1\" selected>One</option>"
                    "<option value=\"2\">Two</option></select><textarea name=\"t\" rows=\"2\">" + eol + eol +
                    "Note " + k + "</textarea><input type=\"submit\" value=\"Send\"></form>" + eol;
        }
        if (n % 9 == 0)
            html += "<pre>" + eol + eol + "  code " + k + "  &lt;kept&gt;" + eol + "</pre>" + eol;
        html += "<!-- end of part " + k + " --></div>" + eol;
    }
    html += "</body></html>" + eol;
    return html;
}

// The pages on disk that all benchmarks share, along with the directory their saved files go to.
// Everything is written once, in the constructor.
struct Fixture {
    // Declared first so that it exists before the constructor body calls write. The directory and
    // all that was saved into it are removed with the fixture.
    QTemporaryDir dir;
    QString page;
    QStringList realistic; // UTF-8, Windows-1252
    Fixture()
    {
        page = write(QStringLiteral("bench.html"), makePage());
        // The order matters: benchmarks use their first argument, 0 or 1, as the index into this
        // list.
        realistic = {write(QStringLiteral("utf8.html"), makeRealisticPage(false)),
                     write(QStringLiteral("western.html"), makeRealisticPage(true))};
    }
    // Ends the program when a page cannot be written in full, since times taken on a missing or
    // shortened page would mean nothing.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
        return path;
    }
};

// The fixture is made on the first call and lives until the program exits, so the paths stay valid
// across benchmarks.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Runs events until `signal` of `sender` fires (or a minute passes).
template <typename Sender, typename Signal>
bool waitFor(Sender* sender, Signal signal)
{
    // Only signals sent from here on are seen, so the caller must start the work just before, and
    // the signal must come through the event loop. One sent earlier is missed, and the call then
    // returns false after the full minute.
    QEventLoop loop;
    bool fired = false;
    // The loop is the context object of both the connection and the timer below. When it goes out
    // of scope both end with it, so neither can touch `fired` or the loop after the return.
    QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

// Waits for one DocumentComplete before asking for any page, so that a signal from the control's
// own start is not taken for the end of the first load. That wait is outside the timed loop.
void BM_OpenInControl(benchmark::State& state)
{
    platform::DhtmlEdit edit;
    waitFor(&edit, &platform::DhtmlEdit::DocumentComplete);
    for (auto _ : state) {
        // The order of the two tests matters: when LoadDocument fails at once, the wait for a
        // signal that may not come is left out. The iteration ends when the control reports the
        // document complete, not when the call returns.
        if (!edit.LoadDocument(fixture().page).ok() || !waitFor(&edit, &platform::DhtmlEdit::DocumentComplete))
            state.SkipWithError("the control did not open the page");
    }
}
// Real time is used because much of the work runs in the web engine's own processes, while this
// thread waits; its processor time would leave that out. The count is fixed at six, as for the
// bare page below.
BENCHMARK(BM_OpenInControl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

void BM_OpenInBarePage(benchmark::State& state)
{
    // The profile is declared before the page so that it is destroyed after it; Qt requires a
    // profile to outlive its pages.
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

// The page is loaded once, before the timing. Every iteration then saves the same unedited
// document over the same file, in contrast to the benchmarks that edit between saves.
void BM_SaveFromControl(benchmark::State& state)
{
    platform::DhtmlEdit edit;
    waitFor(&edit, &platform::DhtmlEdit::DocumentComplete);
    // An error reported before the loop keeps the loop from running at all, so no save of a wrong
    // document is timed.
    if (!edit.LoadDocument(fixture().page).ok() || !waitFor(&edit, &platform::DhtmlEdit::DocumentComplete))
        state.SkipWithError("the control did not open the page");
    const QString out = fixture().dir.filePath(QStringLiteral("saved.html"));
    for (auto _ : state) {
        if (!edit.SaveDocument(platform::FileWriter::UsersName(out)).ok())
            state.SkipWithError("the control did not save");
    }
}
BENCHMARK(BM_SaveFromControl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Each iteration starts a new process that parses the page from disk and writes it out again. The
// figure therefore includes process start and parsing, while the control saves a document it
// already holds.
void saveWithXmllint(benchmark::State& state, const QString& page)
{
    const QString out = fixture().dir.filePath(QStringLiteral("xmllint.html"));
    for (auto _ : state) {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--output"), out, page});
        // waitForFinished also returns false when the program could not be started, so a missing
        // xmllint ends up here as well. The exit code is read only after the process has ended.
        if (!xmllint.waitForFinished(60000) || xmllint.exitCode() != 0)
            state.SkipWithError("xmllint failed (libxml2-utils installed?)");
    }
}

void BM_SaveWithXmllint(benchmark::State& state)
{
    saveWithXmllint(state, fixture().page);
}
BENCHMARK(BM_SaveWithXmllint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The realistic pages (0 UTF-8, 1 Windows-1252): the control's Save against xmllint's,
// five runs of each, the median compared.
void BM_SaveRealisticFromControl(benchmark::State& state)
{
    const QString page = fixture().realistic.at(state.range(0));
    platform::DhtmlEdit edit;
    waitFor(&edit, &platform::DhtmlEdit::DocumentComplete);
    if (!edit.LoadDocument(page).ok() || !waitFor(&edit, &platform::DhtmlEdit::DocumentComplete))
        state.SkipWithError("the control did not open the page");
    const QString out = fixture().dir.filePath(QStringLiteral("saved-realistic.html"));
    for (auto _ : state) {
        if (!edit.SaveDocument(platform::FileWriter::UsersName(out)).ok())
            state.SkipWithError("the control did not save");
    }
}
// Only the summary over the five repetitions is printed, the median among it. The xmllint
// benchmark on the same pages uses the same settings, so the two medians can be set side by side.
BENCHMARK(BM_SaveRealisticFromControl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

// Saves of a realistic page (0 UTF-8, 1 Windows-1252), each after an edit (a word changed
// in one part of the page) that is not timed.
template <typename Save>
void saveAfterEdits(benchmark::State& state, const QString& name, Save save)
{
    // Loads the page once and keeps editing that one document, so the changes add up over the
    // iterations. `save` gets the control and the target path and returns whether it worked.
    const QString page = fixture().realistic.at(state.range(0));
    platform::DhtmlEdit edit;
    waitFor(&edit, &platform::DhtmlEdit::DocumentComplete);
    if (!edit.LoadDocument(page).ok() || !waitFor(&edit, &platform::DhtmlEdit::DocumentComplete))
        state.SkipWithError("the control did not open the page");
    const QString out = fixture().dir.filePath(name);
    int part = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Runs through 1 to 500 and starts over: 0 gives 1, 499 gives 500, and 500 gives 1 again.
        // The pages must have at least 500 parts, which they do because a part takes well under 2
        // KB of the 1 MiB.
        part = part % 500 + 1;
        QEventLoop loop;
        // runJavaScript returns before the script has run. The callback ends the loop, so the edit
        // is in the document before the timing resumes. The script runs in a world of its own,
        // apart from the page's scripts but on the same document.
        edit.view()->page()->runJavaScript(
            QStringLiteral("document.querySelector('#part%1 p').firstChild.data += ' edited';").arg(part),
            QWebEngineScript::ApplicationWorld, [&loop](const QVariant&) { loop.quit(); });
        loop.exec();
        state.ResumeTiming();
        if (!save(edit, out))
            state.SkipWithError("the control did not save");
    }
}

void BM_SaveRealisticAfterAnEdit(benchmark::State& state)
{
    saveAfterEdits(state, QStringLiteral("saved-edited.html"),
                   [](platform::DhtmlEdit& edit, const QString& out) { return edit.SaveDocument(platform::FileWriter::UsersName(out)).ok(); });
}
BENCHMARK(BM_SaveRealisticAfterAnEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

// The window's Save: the page saved with the media marker taken out; and, for comparison
// (second argument 1), the same after a whole read of the page, as a code view makes.
void BM_SaveRealisticAsTheWindowDoes(benchmark::State& state)
{
    const bool read = state.range(1) != 0;
    saveAfterEdits(state, QStringLiteral("saved-window.html"), [read](platform::DhtmlEdit& edit, const QString& out) {
        platform::DhtmlResult r;
        // Without the second argument the test stops at `read` and the page is not read. With it,
        // the read falls into the timed part, so the gap between the two variants is its cost. `r`
        // must be checked after DocumentHTML, which fills it; an empty page counts as a failure
        // too.
        if (read && (edit.DocumentHTML(&r).isEmpty() || !r.ok()))
            return false;
        return edit.SaveDocument(platform::FileWriter::UsersName(out), &Declares::UnmaskMediaLinks).ok();
    });
}
// Gives four variants: either page, as first argument, without and with the read.
BENCHMARK(BM_SaveRealisticAsTheWindowDoes)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SaveRealisticWithXmllint(benchmark::State& state)
{
    saveWithXmllint(state, fixture().realistic.at(state.range(0)));
}
BENCHMARK(BM_SaveRealisticWithXmllint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // Set only when the caller has not chosen a value, so the benchmarks can also be run on a real
    // display. The same holds for the engine flags below; both must be in place before the
    // application and the engine start.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // Comes before QApplication because Qt WebEngine accepts custom URL schemes only until the
    // application object is made.
    platform::DhtmlEdit::registerUrlScheme();
    QApplication app(argc, argv);
    // Takes the --benchmark options out of argc and argv. The application object made above has to
    // exist by the time the benchmarks run, since they create web engine objects and run event
    // loops.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
