// Runs one Tidy pass over a page file in a process of its own, so that a test can
// give the pass the limits of a smaller machine (ulimit -v) without touching its own.
// Usage: tidypasschild PAGE CONFIG
// Prints what came out; exits 0 when the pass gave the cleaned page, 1 when not.
// Or: tidypasschild PAGE CONFIG PROGRAM: the pass run by the pass program PROGRAM, as
// the dialog runs it, so that a test can end this process while that program works.
#include "pagewizards/tidypass.h"
#include "pagewizards/tidypasschild.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fputs("usage: tidypasschild PAGE CONFIG\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv); // the pass program is waited on in an event loop
    QFile page(QString::fromLocal8Bit(argv[1]));
    if (!page.open(QIODevice::ReadOnly)) {
        std::fputs("the page cannot be read\n", stderr);
        return 2;
    }
    const QString markup = QString::fromUtf8(page.readAll());
    page.close();
    htmleditor::TidyPassResult result;
    if (argc == 4) {
        htmleditor::TidyPassControl control;
        std::optional<htmleditor::TidyPassResult> inProgram = htmleditor::TidyPassChild::run(
            QString::fromLocal8Bit(argv[3]), markup, QString::fromLocal8Bit(argv[2]), QString(), control,
            htmleditor::TidyPass::LineBreaks::LineFeed, htmleditor::TidyPass::Form::Utf8);
        if (!inProgram) {
            std::fputs("the pass program cannot be started\n", stderr);
            return 2;
        }
        result = std::move(*inProgram);
    } else {
        result = htmleditor::TidyPass::run(markup, QString::fromLocal8Bit(argv[2]), QString(),
                                           htmleditor::TidyPass::LineBreaks::LineFeed,
                                           htmleditor::TidyPass::Form::Utf8);
    }
    std::printf("status %d output %lld bytes\n", result.status, static_cast<long long>(result.utf8Output.size()));
    std::fflush(stdout);
    // The last cell of the page tells that the output is whole.
    if (result.hasOutput && result.utf8Output.contains("last-cell"))
        return 0;
    for (qsizetype row = 0; row < result.messages.size() && row < 5; ++row)
        std::printf("%s\n", result.messages.lineText(row).toLocal8Bit().constData());
    return 1;
}
