// Runs one Tidy pass over a page file in a process of its own, so that a test can
// give the pass the limits of a smaller machine (ulimit -v) without touching its own.
// Usage: tidypasschild PAGE CONFIG
// Prints what came out; exits 0 when the pass gave the cleaned page, 1 when not.
#include "pagewizards/tidypass.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: tidypasschild PAGE CONFIG\n", stderr);
        return 2;
    }
    QFile page(QString::fromLocal8Bit(argv[1]));
    if (!page.open(QIODevice::ReadOnly)) {
        std::fputs("the page cannot be read\n", stderr);
        return 2;
    }
    const QString markup = QString::fromUtf8(page.readAll());
    page.close();
    const htmleditor::TidyPassResult result =
        htmleditor::TidyPass::run(markup, QString::fromLocal8Bit(argv[2]), QString(),
                                  htmleditor::TidyPass::LineBreaks::LineFeed, htmleditor::TidyPass::Form::Utf8);
    std::printf("status %d output %lld bytes\n", result.status, static_cast<long long>(result.utf8Output.size()));
    std::fflush(stdout);
    // The last cell of the page tells that the output is whole.
    if (result.hasOutput && result.utf8Output.contains("last-cell"))
        return 0;
    for (qsizetype row = 0; row < result.messages.size() && row < 5; ++row)
        std::printf("%s\n", result.messages.lineText(row).toLocal8Bit().constData());
    return 1;
}
