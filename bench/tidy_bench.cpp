// A Tidy pass of the source editor's dialog on a 1 MB messy page (tens of thousands
// of messages) against the tidy command writing its report to a file, and the time
// until the dialog has run its first pass. Run: build/bench/tidy_bench
#include "pagewizards/tidyinputform.h"
#include "pagewizards/tidypass.h"

#include "platform/core/launcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double best(int runs, const std::function<void()>& work)
{
    double b = 1e30;
    for (int i = 0; i < runs; ++i)
        b = std::min(b, seconds(work));
    return b;
}

struct Host : htmleditor::TidyHost {
    QString text;
    QString sourceText() const override { return text; }
    void setSourceText(const QString& t) override { text = t; }
    bool fixMark() const override { return true; }
    void setFixMark(bool) override {}
    void saveText(const QString&) override {}
    void showAddress(const QString&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = QStringLiteral(VELMORA_SOURCE_DIR) + QStringLiteral("/data/bin/Debug/Config.cfg");
    const QString config = dir.filePath(QStringLiteral("Config.cfg"));
    QFile::copy(source, config);

    QString page = QStringLiteral("<html><head><title>messy</title></head><body>\n");
    while (page.size() < 1024 * 1024)
        page += QStringLiteral("<p>x &bogus; <img src=a.gif></zz><font size=3>y</font>\n");
    const QString pagePath = dir.filePath(QStringLiteral("page.html"));
    {
        QFile f(pagePath);
        f.open(QIODevice::WriteOnly);
        f.write(page.toUtf8());
    }

    htmleditor::TidyPassResult last;
    const double pass = best(3, [&] { last = htmleditor::TidyPass::run(page, config, dir.filePath("Report.txt")); });
    std::printf("Tidy pass, 1 MB page: %.3f s, %lld messages\n", pass, static_cast<long long>(last.messages.size()));

    const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    if (tidy.isEmpty()) {
        std::printf("tidy command: not installed\n");
    } else {
        const double command = best(3, [&] {
            QProcess p;
            p.start(tidy, {QStringLiteral("-q"), QStringLiteral("-config"), config, QStringLiteral("--force-output"),
                           QStringLiteral("yes"), QStringLiteral("-f"), dir.filePath(QStringLiteral("report.txt")),
                           QStringLiteral("-o"), dir.filePath(QStringLiteral("out.html")), pagePath});
            p.waitForFinished(-1);
        });
        std::printf("tidy command: %.3f s; ratio %.2f\n", command, pass / command);
    }

    Host host;
    host.text = page;
    platform::Launcher launcher(dir.path());
    const double dialog = best(3, [&] {
        QDir(dir.path()).mkpath(QStringLiteral("Debug"));
        htmleditor::TidyInputForm form(host, launcher, dir.path());
        form.show();
        QCoreApplication::processEvents();
    });
    std::printf("Dialog opened with its first pass shown: %.3f s\n", dialog);
    return 0;
}
