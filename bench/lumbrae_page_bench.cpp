// Lumbrae's Open, unedited Save and edited Save of large pages, in the main window's page
// and in the source window, against `xmllint --html` reading each page (Open) and reading
// and writing it (Save). Four pages: about 1 MB and 5 MB of ordinary markup, 20,000 lines
// of Japanese in Shift_JIS that declare no charset (read by a guess, the charset named when
// the edit is saved), and 5 MB with a comment on every line. Each figure is the best of
// three runs (BENCH_RUNS=n asks for n); "stall" is the longest time the window's event
// loop stood still meanwhile. Prints one line per page and command with both figures and
// their ratio, and the engine's own time to load the page in a bare view.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"

#include "codeview/frmcodeeditor.h"
#include "platform/codeedit/codemax.h"
#include "platform/core/charsets.h"
#include "platform/core/settingsstore.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/filedialogs.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

const int kRuns = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;
constexpr int kWaitMs = 300000;

// Ordinary markup of about `bytes` bytes; `comments`: a comment at the start of every line.
QByteArray markupPage(qsizetype bytes, bool comments)
{
    QByteArray page = "<html><head><title>Bench page</title></head><body>\n<p id=\"t\">first</p>\n";
    int n = 0;
    while (page.size() < bytes) {
        ++n;
        const QByteArray k = QByteArray::number(n);
        const QByteArray mark = comments ? "<!--l. " + k + "-->" : QByteArray();
        page += mark + "<h2>Section " + k + "</h2>\n" + mark + "<p class=\"text\">Paragraph with <b>bold</b>, "
                "<i>italic</i>, <a href=\"page" + k + ".html\">a link</a> and plain text.</p>\n";
        if (n % 10 == 0) {
            page += mark + "<table border=\"1\">";
            for (int row = 0; row < 5; ++row)
                page += "<tr><td>cell " + QByteArray::number(row) + "</td><td>" + QByteArray::number(n * row) + "</td></tr>";
            page += "</table>\n";
        }
    }
    return page + "</body></html>\n";
}

// 20,000 lines of Japanese in Shift_JIS, declaring no charset.
QByteArray shiftJisPage()
{
    QString page = QStringLiteral("<html><head><title>\u65E5\u672C\u8A9E</title></head><body>\n<p id=\"t\">\u306F\u3058\u3081</p>\n");
    for (int line = 3; line <= 19998; ++line)
        page += QStringLiteral("<p>\u7B2C%1\u7BC0 \u3053\u308C\u306F\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059\u3002"
                               "\u6F22\u5B57\u3068\u304B\u306A</p>\n")
                    .arg(line);
    page += QStringLiteral("</body></html>\n");
    return platform::Charsets::encode(page, "shift_jis").value_or(QByteArray());
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The longest the event loop stood still while it runs, read by a timer's ticks.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        longest_ = 0;
        last_.start();
        timer_.start();
    }
    double stop()
    {
        tick();
        timer_.stop();
        return longest_;
    }

private:
    void tick()
    {
        longest_ = std::max(longest_, msSince(last_));
        last_.start();
    }
    QTimer timer_;
    QElapsedTimer last_;
    double longest_ = 0;
};

// The dialogs answer the queued name.
class Dialogs : public platform::FileDialogs {
public:
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override
    {
        if (next.isEmpty())
            return std::nullopt;
        platform::FileChoice choice;
        choice.path = std::exchange(next, QString());
        return choice;
    }
    std::optional<platform::FileChoice> saveFile(QWidget* parent, const platform::FileDialogRequest& request) override
    {
        return openFile(parent, request);
    }
    QString next;
};

template <typename Sender, typename Signal>
bool waitFor(Sender* sender, Signal signal, const std::function<bool()>& done, int timeoutMs = kWaitMs)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// The answer is held by the callback itself: one that comes after the wait gave up (or
// that the page calls as it goes, at exit) finds no stack of ours gone.
QVariant evaluate(DhtmlEditControl* control, const QString& code)
{
    struct Answer {
        QVariant result;
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    const auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->loop = &loop;
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    control->edit()->view()->page()->runJavaScript(code, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) {
        answer->result = v;
        answer->done = true;
        if (answer->loop)
            answer->loop->quit();
    });
    if (!answer->done)
        loop.exec();
    return answer->result;
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// xmllint's time to read the page (`output` empty) or to read and write it; -1 without it.
double xmllintMs(const QString& path, const QString& output)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QStringList args{QStringLiteral("--html")};
    if (output.isEmpty())
        args << QStringLiteral("--noout");
    else
        args << QStringLiteral("--output") << output;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("xmllint"), args << path);
    if (!p.waitForStarted(10000) || !p.waitForFinished(kWaitMs))
        return -1.0;
    return msSince(t);
}

struct Figure {
    double ms = -1;
    double stall = 0;
};

void report(const char* page, const char* command, const Figure& ours, double theirs, const char* note)
{
    std::printf("%-22s %-34s Lumbrae %9.1f ms (stall %8.1f ms)   xmllint --html %7.1f ms   ratio %7.2f  %s\n", page,
                command, ours.ms, ours.stall, theirs, theirs > 0 && ours.ms >= 0 ? ours.ms / theirs : 0.0, note);
    std::fflush(stdout);
}

// Runs `step` kRuns times (`prepare` before each, untimed); the best time and its stall.
Figure best(const std::function<void()>& prepare, const std::function<bool()>& step)
{
    Figure figure;
    StallWatch watch;
    for (int run = 0; run < kRuns; ++run) {
        prepare();
        QElapsedTimer t;
        watch.start();
        t.start();
        const bool ok = step();
        const double ms = msSince(t);
        const double stall = watch.stop();
        if (!ok)
            return {};
        if (figure.ms < 0 || ms < figure.ms)
            figure = {ms, stall};
    }
    return figure;
}

struct Page {
    const char* name;
    QByteArray bytes;
    QByteArray typed; // the word typed, as the saved file holds it
};

// How many installed fonts fontconfig finds for Japanese. Without one the engine looks
// for a font for every Japanese run it lays out, and takes tens of times longer.
int japaneseFonts()
{
    QProcess p;
    p.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=ja"), QStringLiteral("family")});
    if (!p.waitForFinished(30000))
        return -1;
    return int(p.readAllStandardOutput().count('\n'));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    QStringList said;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        // Each run puts the page's bytes back, over what the source window read or saved
        // in the run before: that text may go.
        if (r.text.contains(QStringLiteral("the text in this window is kept nowhere else")))
            return platform::MsgAnswer::Yes;
        said << r.text;
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return platform::MsgAnswer::Cancel;
    });
    // The guessed page's charset, named when its edit is saved.
    platform::CharsetQuestion::setHook([](const QString&) -> std::optional<QByteArray> { return QByteArray("shift_jis"); });

    MainForm::Options options;
    options.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    options.suiteRoot = dir.filePath(QStringLiteral("root"));
    options.workingDirectory = dir.path();
    auto owned = std::make_unique<Dialogs>();
    Dialogs* dialogs = owned.get();
    options.dialogs = std::move(owned);
    auto* control = new DhtmlEditControl;
    MainForm form(control, std::move(options));
    form.resize(1200, 900);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return EXIT_FAILURE;

    std::printf("fonts for Japanese (fc-list :lang=ja): %d\n", japaneseFonts());
    const std::vector<Page> pages = {
        {"1 MB page", markupPage(1000 * 1000, false), "benchword"},
        {"5 MB page", markupPage(5 * 1000 * 1000, false), "benchword"},
        {"20,000 lines Shift_JIS", shiftJisPage(), "benchword"},
        {"5 MB of comments", markupPage(5 * 1000 * 1000, true), "benchword"},
    };
    int failures = 0;
    // A word of the command line picks the pages whose names hold it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Page& page : pages) {
        if (!QString::fromLatin1(page.name).contains(only))
            continue;
        const QString path = dir.filePath(QString::fromLatin1(page.name).replace(u' ', u'_').remove(u',') + QStringLiteral(".html"));
        const QString out = path + QStringLiteral(".xmllint");
        const auto restoreFile = [&] {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(page.bytes) != page.bytes.size())
                std::abort();
        };
        restoreFile();
        double lintRead = -1, lintWrite = -1;
        for (int run = 0; run < kRuns; ++run) {
            const double r = xmllintMs(path, QString()), w = xmllintMs(path, out);
            lintRead = lintRead < 0 ? r : std::min(lintRead, r);
            lintWrite = lintWrite < 0 ? w : std::min(lintWrite, w);
        }
        std::printf("%-22s %lld bytes, %lld lines\n", page.name, qlonglong(page.bytes.size()), qlonglong(page.bytes.count('\n')));

        // The main window's page.
        // When the page said it was built (its script's first answer), of the last Open.
        double readyMs = -1;
        const auto openPage = [&] {
            bool complete = false;
            QElapsedTimer since;
            since.start();
            const QMetaObject::Connection c = QObject::connect(control, &EditControl::DocumentComplete, [&] {
                if (!complete)
                    readyMs = msSince(since);
                complete = true;
            });
            QString name = path;
            form.DHTMLLoad2(name);
            const bool shown = waitFor(control, &EditControl::DocumentComplete, [&] {
                return complete && control->CurrentDocumentPath().value == QFileInfo(path).absoluteFilePath();
            });
            QObject::disconnect(c);
            // The page answers: the window is the user's again.
            return shown && evaluate(control, QStringLiteral("document.getElementById('t') !== null")).toBool();
        };
        // The engine alone: the same file in a bare view, until it has loaded and answers.
        const Figure bare = best([] {}, [&] {
            QWebEngineView view;
            view.resize(1200, 900);
            view.show();
            bool finished = false;
            QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&] { finished = true; });
            view.load(QUrl::fromLocalFile(path));
            return waitFor(view.page(), &QWebEnginePage::loadFinished, [&] { return finished; });
        });
        std::printf("%-22s %-34s engine  %9.1f ms (stall %8.1f ms)\n", page.name, "bare view: load", bare.ms, bare.stall);
        const Figure open = best(restoreFile, openPage);
        report(page.name, "page: Open", open, lintRead, open.ms < 0 ? "FAILED" : "");
        std::printf("%-22s %-34s Lumbrae %9.1f ms (the last Open's)\n", page.name, "page: Open, until the page is built",
                    readyMs);
        failures += open.ms < 0;

        const Figure save = best([] {}, [&] {
            form.findChild<QAction*>(QStringLiteral("FileSave"))->trigger();
            return true;
        });
        const bool same = read(path) == page.bytes;
        report(page.name, "page: unedited Save", save, lintWrite, same ? "(same bytes)" : "(bytes differ)");

        QByteArray typed;
        const Figure edited = best(
            [&] {
                restoreFile();
                if (!openPage()) {
                    std::fprintf(stderr, "%s: the page did not open\n", page.name);
                    std::abort();
                }
                // A click first, so that the page holds the keyboard; then the caret at
                // the start of the first paragraph, and the word typed.
                const QVariantList box = evaluate(control, QStringLiteral(
                    "(function(){var r=document.getElementById('t').getBoundingClientRect();"
                    "return [r.left+3,r.top+r.height/2];})()")).toList();
                QWidget* keys = control->edit()->view()->focusProxy();
                const qreal zoom = control->edit()->view()->page()->zoomFactor();
                bool clicked = false;
                const QMetaObject::Connection c = QObject::connect(control, &EditControl::onclick, [&] { clicked = true; });
                for (int attempt = 0; attempt < 50 && !clicked && box.size() == 2; ++attempt) {
                    QTest::mouseClick(keys, Qt::LeftButton, Qt::NoModifier,
                                      QPoint(qRound(box[0].toDouble() * zoom), qRound(box[1].toDouble() * zoom)));
                    waitFor(control, &EditControl::onclick, [&] { return clicked; }, 500);
                }
                QObject::disconnect(c);
                evaluate(control, QStringLiteral("(function(){var t=document.getElementById('t'),r=document.createRange();"
                                                 "r.setStart(t.firstChild,0);r.collapse(true);var s=getSelection();"
                                                 "s.removeAllRanges();s.addRange(r);})()"));
                QTest::keyClicks(keys, QString::fromLatin1(page.typed + ' '));
                // Asked one at a time: a question per display change would nest.
                if (!QTest::qWaitFor(
                        [&] {
                            return evaluate(control, QStringLiteral("document.getElementById('t').textContent"))
                                .toString()
                                .contains(QString::fromLatin1(page.typed));
                        },
                        kWaitMs)) {
                    std::fprintf(stderr, "%s: the typing did not reach the page\n", page.name);
                    std::abort();
                }
            },
            [&] {
                bool complete = false;
                const QMetaObject::Connection c =
                    QObject::connect(control, &EditControl::DocumentComplete, [&] { complete = true; });
                form.findChild<QAction*>(QStringLiteral("FileSave"))->trigger();
                // A page read again in the charset named is the user's once it is shown.
                const bool readAgain = QByteArray(page.name).contains("Shift_JIS");
                const bool shown = !readAgain || waitFor(control, &EditControl::DocumentComplete, [&] { return complete; });
                QObject::disconnect(c);
                typed = read(path);
                return shown && evaluate(control, QStringLiteral("document.getElementById('t') !== null")).toBool();
            });
        const bool holds = typed.contains(page.typed);
        report(page.name, "page: edited Save", edited, lintWrite, holds ? "(holds the edit)" : "(EDIT MISSING)");
        failures += edited.ms < 0 || !holds;

        // The source window.
        form.HTMLSource_Click();
        frmCodeEditor* editor = form.codeEditor();
        const Figure sourceOpen = best(restoreFile, [&] {
            dialogs->next = path;
            editor->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
            return editor->textOrigin().path() == path;
        });
        report(page.name, "source window: Open", sourceOpen, lintRead, sourceOpen.ms < 0 ? "FAILED" : "");
        failures += sourceOpen.ms < 0;
        const Figure sourceSave = best([] {}, [&] { return editor->mnuFileSave_Click(); });
        report(page.name, "source window: unedited Save", sourceSave, lintWrite,
               read(path) == page.bytes ? "(same bytes)" : "(bytes differ)");
        const Figure sourceEdited = best(
            [&] {
                editor->CE1->setFocus();
                editor->CE1->setCursorPosition(1, 9);
                QTest::keyClicks(editor->CE1, QString::fromLatin1(page.typed + ' '));
            },
            [&] { return editor->mnuFileSave_Click(); });
        const bool sourceHolds = read(path).contains(page.typed);
        report(page.name, "source window: edited Save", sourceEdited, lintWrite,
               sourceHolds ? "(holds the edit)" : "(EDIT MISSING)");
        failures += sourceEdited.ms < 0 || !sourceHolds;
        editor->closeDroppingText();
        std::printf("\n");
    }
    for (const QString& text : said)
        std::printf("said: %s\n", qPrintable(text.left(200)));
    return failures ? EXIT_FAILURE : EXIT_SUCCESS;
}
