// The code editor control at scale: a 10 MB HTML page with scripts and styles,
// loaded as "html" and coloured to its end, against a bare QsciScintilla with
// QsciLexerHTML doing the same and against pygmentize reading the page; and
// Replace All with its Undo on 1 MB and 20 MB pages in Corvello's window against
// sed doing the same replacement. Prints one line per yardstick with both figures
// and their ratio.
#include "platform/codeedit/codemax.h"
#include "platform/codeedit/codemaxdialogs.h"

#ifdef VELMORA_HAVE_CORVELLO
#include "corvello/frmdocument.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/messagebox.h"
#endif

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QAction>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <utility>
#include <cstdio>
#include <cstdlib>

namespace {

// A page of about `bytes` bytes: a style sheet and a script in the head, then
// sections of nested tags with attributes, entities, comments, inline styles
// and script blocks.
QByteArray htmlPage(qsizetype bytes)
{
    QByteArray page = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Sample &amp; test</title>\r\n"
                      "<style type=\"text/css\">\r\nbody { color: #333; margin: 0 auto; }\r\n"
                      ".box { border: 1px solid red; padding: 4px; }\r\n</style>\r\n"
                      "<script type=\"text/javascript\">\r\nfunction add(a, b) { return a + b; } // sum\r\n"
                      "</script>\r\n</head>\r\n<body bgcolor=\"#ffffff\">\r\n";
    int n = 0;
    while (page.size() < bytes) {
        ++n;
        const QByteArray k = QByteArray::number(n);
        page += "<!-- section " + k + " -->\r\n<div class=\"box\" id='d" + k + "' style=\"width: 300px\">\r\n"
                "<p align=\"left\">Text of " + k + " with <b>bold</b>, <i>italic</i> &lt;words&gt; &#169; and "
                "<a href=\"http://example.com/page" + k + ".html\" title='link'>a link</a>.</p>\r\n"
                "<table border=\"1\"><tr><td>a</td><td style=\"color: red\">" + k + "</td></tr></table>\r\n"
                "<script>\r\nvar x" + k + " = add(" + k + ", 2.5); /* note */\r\n"
                "if (x" + k + " > 10) { document.write(\"<b>big</b>\"); } else { x" + k + " = 'small'; }\r\n"
                "</script>\r\n</div>\r\n";
    }
    return page + "</body>\r\n</html>\r\n";
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char* yardstick, double oursMs, double theirsMs, const char* goal)
{
    std::printf("%-58s CodeMax %9.1f ms   %-28s %9.1f ms   ratio %6.2f   (%s)\n",
                "10 MB HTML page loaded and coloured to the end", oursMs, yardstick, theirsMs,
                theirsMs > 0 ? oursMs / theirsMs : 0.0, goal);
    std::fflush(stdout);
}

// Answers the replace dialog once with Replace All, then as cancelled.
class ReplaceAllOnce : public platform::CodeMaxStandardDialogs {
public:
    ReplaceAllOnce(QString find, QString with) : find_(std::move(find)), with_(std::move(with)) {}
    std::optional<platform::CodeMaxReplace> askReplace(QWidget*, const platform::CodeMaxReplace&) override
    {
        if (std::exchange(asked_, true))
            return std::nullopt;
        return platform::CodeMaxReplace{{find_, true, false, false}, with_, platform::CodeMaxReplace::Action::ReplaceAll};
    }

private:
    QString find_;
    QString with_;
    bool asked_ = false;
};

// sed's time for the same replacement over the file, written to a file; -1 without sed.
double sedMs(const QString& path, const QString& script, const QString& out)
{
    QProcess p;
    p.setStandardOutputFile(out);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sed"), {script, path});
    if (!p.waitForStarted(10000) || !p.waitForFinished(600000) || p.exitCode() != 0)
        return -1.0;
    return msSince(t);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
#ifdef VELMORA_HAVE_CORVELLO
    // The program's start-up reads settings and the suite root: keep them apart.
    qputenv("VELMORA_HOME", dir.filePath(QStringLiteral("root")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
#endif
    QApplication app(argc, argv);
    const QString path = dir.filePath(QStringLiteral("page.html"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(htmlPage(10 * 1000 * 1000)) < 0)
            return EXIT_FAILURE;
    }

    const auto oursOnce = [&] {
        platform::CodeMax editor;
        QElapsedTimer t;
        t.start();
        editor.SetLanguageName(QStringLiteral("html"));
        if (!editor.LoadFromFile(path))
            return -1.0;
        editor.ColouriseAll();
        return msSince(t);
    };
    const auto bareOnce = [&] {
        QsciScintilla editor;
        QsciLexerHTML lexer;
        QElapsedTimer t;
        t.start();
        editor.setUtf8(true);
        editor.setLexer(&lexer);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return -1.0;
        editor.setText(QString::fromUtf8(f.readAll()));
        editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
        const double ms = msSince(t);
        editor.setLexer(nullptr);
        return ms;
    };
    // Taken in turns, so that both see the same machine (memory handed back by
    // the one before, other work on the machine); the best of five each.
    double ours = -1;
    double bare = -1;
    for (int round = 0; round < 5; ++round) {
        const double a = oursOnce();
        const double b = bareOnce();
        if (a < 0 || b < 0)
            return EXIT_FAILURE;
        ours = ours < 0 ? a : std::min(ours, a);
        bare = bare < 0 ? b : std::min(bare, b);
    }
    if (ours < 0 || bare < 0)
        return EXIT_FAILURE;
    report("bare QsciScintilla+HTML lexer", ours, bare, "goal: ratio <= 1.3");

#ifdef VELMORA_HAVE_CORVELLO
    {
        // Corvello started on the page: the start-up window reads it, the editor
        // window is built and shown with the text coloured to its end.
        platform::setMessageHook([](const platform::MessageRequest&) { return platform::MsgAnswer::Ok; });
        platform::SettingsStore settings = platform::SettingsStore::user();
        const auto corvelloOnce = [&] {
            QElapsedTimer t;
            t.start();
            corvello::frmDocument document(settings);
            document.Form_Load({path}, dir.path());
            corvello::SourceWindow* editor = document.editor();
            if (!editor || !editor->isVisible())
                return -1.0;
            editor->CE1->ColouriseAll();
            const double ms = msSince(t);
            if (editor->CE1->Text().size() < 10 * 1000 * 1000)
                return -1.0;
            editor->HTMLString = editor->CE1->Text(); // no question on the way out
            return ms;
        };
        double corvelloMs = -1;
        double bareAgain = -1;
        for (int round = 0; round < 5; ++round) {
            const double a = corvelloOnce();
            const double b = bareOnce();
            if (a < 0 || b < 0)
                return EXIT_FAILURE;
            corvelloMs = corvelloMs < 0 ? a : std::min(corvelloMs, a);
            bareAgain = bareAgain < 0 ? b : std::min(bareAgain, b);
        }
        std::printf("%-58s Corvello %8.1f ms   %-28s %9.1f ms   ratio %6.2f   (%s)\n",
                    "Corvello start-up on the 10 MB page, shown and coloured", corvelloMs,
                    "bare QsciScintilla+HTML lexer", bareAgain, corvelloMs / bareAgain, "goal: ratio <= 1.5");
        std::fflush(stdout);
    }
#endif

#ifdef VELMORA_HAVE_CORVELLO
    {
        // Replace All through Corvello's window (Edit, Replace, Replace All) and its
        // Undo, on pages of 1 MB and 20 MB, against sed replacing the same text.
        for (const qsizetype size : {qsizetype(1000 * 1000), qsizetype(20 * 1000 * 1000)}) {
            const QString page = dir.filePath(QStringLiteral("replace%1.html").arg(size));
            {
                QFile f(page);
                if (!f.open(QIODevice::WriteOnly) || f.write(htmlPage(size)) < 0)
                    return EXIT_FAILURE;
            }
            const QString find = QStringLiteral("<b>");
            const QString with = QStringLiteral("<strong>");
            double replaceMs = -1;
            double undoMs = -1;
            double sed = -1;
            qsizetype matches = 0;
            for (int round = 0; round < 3; ++round) {
                platform::SettingsStore settings = platform::SettingsStore::user();
                corvello::frmDocument document(settings);
                document.Form_Load({page}, dir.path());
                corvello::SourceWindow* editor = document.editor();
                if (!editor)
                    return EXIT_FAILURE;
                const QString before = editor->CE1->Text();
                matches = before.count(find);
                ReplaceAllOnce dialogs(find, with);
                editor->CE1->setDialogs(&dialogs);
                QAction* replace = editor->findChild<QAction*>(QStringLiteral("mnuReplace"));
                if (!replace)
                    return EXIT_FAILURE;
                QElapsedTimer t;
                t.start();
                replace->trigger();
                const double r = msSince(t);
                if (editor->CE1->Text().count(with) != matches)
                    return EXIT_FAILURE;
                t.restart();
                editor->CE1->Undo();
                const double u = msSince(t);
                if (editor->CE1->Text() != before)
                    return EXIT_FAILURE;
                editor->CE1->setDialogs(nullptr);
                editor->HTMLString = editor->CE1->Text(); // no question on the way out
                const double s = sedMs(page, QStringLiteral("s/<b>/<strong>/g"), dir.filePath(QStringLiteral("sed.out")));
                replaceMs = replaceMs < 0 ? r : std::min(replaceMs, r);
                undoMs = undoMs < 0 ? u : std::min(undoMs, u);
                if (s >= 0)
                    sed = sed < 0 ? s : std::min(sed, s);
            }
            const QByteArray label = QStringLiteral("Replace All, %1 MB page, %2 matches, in Corvello")
                                         .arg(size / (1000 * 1000))
                                         .arg(matches)
                                         .toUtf8();
            std::printf("%-58s Replace %9.1f ms   Undo %9.1f ms   sed %9.1f ms   ratio %6.2f   (goal: ratio <= 20)\n",
                        label.constData(), replaceMs, undoMs, sed, sed > 0 ? replaceMs / sed : 0.0);
            std::fflush(stdout);
        }
    }
#endif

    const QString pygmentize = QStringLiteral("/usr/bin/pygmentize");
    if (!QFileInfo(pygmentize).isExecutable()) {
        std::printf("pygmentize: skipped (python3-pygments is not installed)\n");
        return EXIT_SUCCESS;
    }
    const double pygments = [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(pygmentize, {QStringLiteral("-l"), QStringLiteral("html"), QStringLiteral("-f"), QStringLiteral("null"), path});
        if (!p.waitForStarted(10000) || !p.waitForFinished(600000) || p.exitCode() != 0)
            return -1.0;
        return msSince(t);
    }();
    if (pygments < 0)
        std::printf("pygmentize: skipped (it did not run)\n");
    else
        report("pygmentize -l html -f null", ours, pygments, "goal: ratio <= 0.125, 8x faster");
    return EXIT_SUCCESS;
}
