// The code editor control at scale: a 10 MB HTML page with scripts and styles,
// loaded as "html" and coloured to its end, against a bare QsciScintilla with
// QsciLexerHTML doing the same and against pygmentize reading the page. Prints
// one line per yardstick with both figures and their ratio.
#include "platform/codeedit/codemax.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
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
