// The Tidy pass in a process of its own, for the dialog that must be able to end a pass
// at once: the library's recursive walk over a deeply nested page calls nothing a pass
// could stop at, but a process can always be ended.
// Usage: TidyPass CONFIG REPORT BREAKS FORM < page (UTF-8); REPORT may be empty, BREAKS
// is "lf" or "asis", FORM "utf8" or "text". Writes the result to its output (see
// TidyPassChild) and exits 0; 2 on a wrong call.
#include "pagewizards/tidypass.h"
#include "pagewizards/tidypasschild.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: TidyPass CONFIG REPORT BREAKS FORM < page\n", stderr);
        return 2;
    }
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 2;
    const QString markup = QString::fromUtf8(in.readAll());
    const auto lineBreaks = QByteArray(argv[3]) == "lf" ? htmleditor::TidyPass::LineBreaks::LineFeed
                                                        : htmleditor::TidyPass::LineBreaks::AsConfigured;
    const auto form = QByteArray(argv[4]) == "utf8" ? htmleditor::TidyPass::Form::Utf8 : htmleditor::TidyPass::Form::Text;
    const htmleditor::TidyPassResult result = htmleditor::TidyPass::run(
        markup, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), lineBreaks, form);
    const QByteArray bytes = htmleditor::TidyPassChild::encode(result);
    return out.write(bytes) == bytes.size() && out.flush() ? 0 : 1;
}
