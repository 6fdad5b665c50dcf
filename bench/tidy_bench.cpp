// A Tidy pass of the source editor's dialog on a messy page (tens of thousands of
// messages per megabyte) against the tidy command writing its report to a file,
// and the time until the dialog has run its first pass; that time, less what a
// window on a one-line page costs, is held against the pass alone (at most 1.2
// times it) and against the command (TIDY_DIALOG=only, at most 1.2 times it).
// Run: build/bench/tidy_bench
//   TIDY_MB=20    page size in megabytes (default 1)
//   TIDY_PAGE=paragraphs  paragraphs with one message each (an unknown entity)
//   TIDY_PARAGRAPHS=24000  with paragraphs: that many of them instead of TIDY_MB's worth
//   TIDY_PAGE=flat  a shallow table page, every tag closed (about 4 million tags in
//                 20 MB) instead of the messy one
//   TIDY_RUNS=3   runs of each, interleaved: ours, then the command; the best of each is
//                 shown (default 3, 1 from 10 MB)
//   TIDY_TOGETHER=1 run the command side by side with ours, each run, so that both
//                 meet the same load on a busy machine
//   TIDY_KEEP=1   keep the page and the configuration (their folder is printed) to run
//                 the tidy command by hand
//   TIDY_QUIET=1  run the command quiet (-q), writing only the warnings and errors
//   TIDY_CANCEL=1 instead: the dialog on 50,000 nested list items (TIDY_LEVELS), Cancel
//                 pressed TIDY_CANCEL_AFTER seconds (default 5) into the pass, and the time
//                 until the pass has ended, with the pass in a process of its own (the
//                 programs' folder) and on a thread of this one (a folder without it)
//   TIDY_REPORT=none  no report file on either side: the pass and the command write their
//                 report to the error output (both sent to /dev/null), as the dialog's
//                 pass does with its report file box emptied
//   TIDY_DIALOG=0 leave the dialog out (default: shown up to 2 MB, after the passes);
//                 "only": the dialog instead of the bare pass, against the command
// Peak memory: ours is the process's high-water mark after the passes (the page and
// Qt included), started again for the dialog; the command's is its own maximum
// resident set as /usr/bin/time reads it (a child forked from here would count this
// process's pages as its own).
#include "pagewizards/tidyinputform.h"
#include "pagewizards/tidypass.h"

#include "platform/core/launcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

namespace {

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of this process: on a loaded machine it says more than the clock.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int envInt(const char* name, int fallback)
{
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? n : fallback;
}

// The process's peak resident set so far, in megabytes.
double ownPeakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}


// Starts the high-water mark again from what is resident now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

struct Host : htmleditor::TidyHost {
    QString text;
    QString sourceText() const override { return text; }
    void setSourceText(const QString& t) override { text = t; }
    bool fixMark() const override { return true; }
    void setFixMark(bool) override {}
    void saveBackup() override {}
    void showAddress(const QString&) override {}
    quint64 textGeneration() const override { return 0; }
    bool saveTextAs(const QString&) override { return false; }
};

} // namespace

// 50,000 nested list items and the time from Cancel to the pass's end, for the pass in
// a process of its own and in this one.
int measureCancel()
{
    const int levels = std::max(1, envInt("TIDY_LEVELS", 50000));
    const double after = std::max(0.1, qEnvironmentVariable("TIDY_CANCEL_AFTER", QStringLiteral("5")).toDouble());
    QString page = QStringLiteral("<html><head><title>deep</title></head><body>\n");
    for (int i = 0; i < levels; ++i)
        page += QStringLiteral("<ul><li>item\n");
    page += QStringLiteral("</body></html>\n");
    QTemporaryDir dir;
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/Config.cfg"), dir.filePath(QStringLiteral("Config.cfg")));
    std::printf("Load average before: %s\n", loadAverage().constData());
    for (const bool own : {true, false}) {
        QTemporaryDir noProgram;
        const platform::Launcher launcher(own ? QStringLiteral(VELMORA_BIN_DIR) : noProgram.path());
        Host host;
        host.text = page;
        std::chrono::steady_clock::time_point pressed;
        bool cancelled = false;
        QTimer timer;
        timer.setInterval(10);
        const auto started = std::chrono::steady_clock::now();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const double running = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<htmleditor::TidyInputForm*>(window);
                if (cancelled || !form || !form->passRunning() || running < after)
                    continue;
                cancelled = true;
                pressed = std::chrono::steady_clock::now();
                form->CancelPass_Click();
            }
        });
        timer.start();
        htmleditor::TidyInputForm form(host, launcher, dir.path());
        const auto ended = std::chrono::steady_clock::now();
        timer.stop();
        if (cancelled)
            std::printf("%s: Cancel %.1f s into the pass of %d nested items ended it %.3f s later\n",
                        own ? "Pass in its own process" : "Pass in this process", after, levels,
                        std::chrono::duration<double>(ended - pressed).count());
        else
            std::printf("%s: the pass of %d nested items ended before Cancel (%.3f s)\n",
                        own ? "Pass in its own process" : "Pass in this process", levels,
                        std::chrono::duration<double>(ended - started).count());
    }
    std::printf("Load average after: %s\n", loadAverage().constData());
    return 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (envInt("TIDY_CANCEL", 0) != 0)
        return measureCancel();
    const int megabytes = std::max(1, envInt("TIDY_MB", 1));
    const int runs = std::max(1, envInt("TIDY_RUNS", megabytes >= 10 ? 1 : 3));
    // "only": the dialog takes the pass's place against the command, in a process of its own.
    const bool dialogOnly = qgetenv("TIDY_DIALOG") == "only";
    const bool together = envInt("TIDY_TOGETHER", 0) != 0;
    const bool dialogToo = !dialogOnly && envInt("TIDY_DIALOG", megabytes <= 2 ? 1 : 0) != 0;
    QTemporaryDir dir;
    dir.setAutoRemove(envInt("TIDY_KEEP", 0) == 0);
    const QString source = QStringLiteral(VELMORA_SOURCE_DIR) + QStringLiteral("/data/bin/Debug/Config.cfg");
    const QString config = dir.filePath(QStringLiteral("Config.cfg"));
    QFile::copy(source, config);

    const bool flat = qgetenv("TIDY_PAGE") == "flat";
    QString page = flat ? QStringLiteral("<html><head><title>flat</title></head><body><table>\n")
                        : QStringLiteral("<html><head><title>messy</title></head><body>\n");
    const qsizetype size = qsizetype(megabytes) * 1024 * 1024;
    page.reserve(size + 128);
    const bool paragraphs = qgetenv("TIDY_PAGE") == "paragraphs";
    const QString line = flat         ? QStringLiteral("<tr><td>a</td><td>b</td></tr>\n")
                         : paragraphs ? QStringLiteral("<p>Some text &bogus; and more text after it.</p>\n")
                                      : QStringLiteral("<p>x &bogus; <img src=a.gif></zz><font size=3>y</font>\n");
    // TIDY_PARAGRAPHS: that many paragraphs, whatever the size.
    const int paragraphCount = paragraphs ? envInt("TIDY_PARAGRAPHS", 0) : 0;
    for (int i = 0; paragraphCount > 0 ? i < paragraphCount : page.size() < size; ++i)
        page += line;
    if (flat)
        page += QStringLiteral("</table></body></html>\n");
    const QString pagePath = dir.filePath(QStringLiteral("page.html"));
    {
        QFile f(pagePath);
        f.open(QIODevice::WriteOnly);
        f.write(page.toUtf8());
    }
    if (!dir.autoRemove())
        std::printf("Page and configuration kept in %s\n", qPrintable(dir.path()));
    std::printf("Load average before: %s\n", loadAverage().constData());

    const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    // Quiet, the command leaves out the Info messages (on this page nearly half of them),
    // which the pass reports and the dialog lists: without it both do the same work.
    const bool quiet = envInt("TIDY_QUIET", 0) != 0;
    const bool noReport = qgetenv("TIDY_REPORT") == "none";
    if (noReport && !std::freopen("/dev/null", "w", stderr))
        std::printf("The error output cannot be sent to /dev/null\n");
    const QString timer = QStandardPaths::findExecutable(QStringLiteral("time"), {QStringLiteral("/usr/bin")});
    const QString timing = dir.filePath(QStringLiteral("time.txt"));
    double command = 1e30;
    double commandCpu = 1e30;
    double commandPeak = 0;
    double lastCommand = 0;
    double lastCommandCpu = 0;
    auto startCommand = [&]() -> std::unique_ptr<QProcess> {
        if (tidy.isEmpty() || timer.isEmpty())
            return {};
        auto p = std::make_unique<QProcess>();
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("%e %M %U %S"), QStringLiteral("-o"), timing, tidy};
        if (quiet)
            arguments << QStringLiteral("-q");
        arguments << QStringLiteral("-config") << config << QStringLiteral("--force-output") << QStringLiteral("yes");
        if (!noReport)
            arguments << QStringLiteral("-f") << dir.filePath(QStringLiteral("report.txt"));
        arguments << QStringLiteral("-o") << dir.filePath(QStringLiteral("out.html")) << pagePath;
        if (noReport)
            p->setStandardErrorFile(QProcess::nullDevice());
        p->start(timer, arguments);
        p->waitForStarted(-1);
        return p;
    };
    auto finishCommand = [&](std::unique_ptr<QProcess> p) {
        if (!p)
            return;
        p->waitForFinished(-1);
        QFile measured(timing);
        if (!measured.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> figures = measured.readAll().trimmed().split('\n').last().split(' ');
        lastCommand = figures.value(0).toDouble();
        lastCommandCpu = figures.value(2).toDouble() + figures.value(3).toDouble();
        command = std::min(command, lastCommand);
        commandCpu = std::min(commandCpu, lastCommandCpu);
        commandPeak = std::max(commandPeak, figures.value(1).toDouble() / 1024.0);
    };

    qsizetype messages = 0;
    auto runPass = [&] {
        const htmleditor::TidyPassResult last =
            htmleditor::TidyPass::run(page, config, noReport ? QString() : dir.filePath(QStringLiteral("Report.txt")));
        messages = last.messages.size();
    };
    Host host;
    host.text = page;
    platform::Launcher launcher(dir.path());
    // Until the dialog is shown with its first pass; closing it is not timed.
    std::unique_ptr<htmleditor::TidyInputForm> opened;
    auto runDialog = [&] {
        opened = std::make_unique<htmleditor::TidyInputForm>(host, launcher, dir.path());
        opened->show();
        QCoreApplication::processEvents();
    };
    // Ours and the command by turns, or side by side; the best of each.
    auto measure = [&](const std::function<void()>& ours, bool withCommand, double& time, double& cpu) {
        time = cpu = 1e30;
        for (int i = 0; i < runs; ++i) {
            std::unique_ptr<QProcess> running;
            if (withCommand && together)
                running = startCommand();
            const double cpuBefore = cpuSeconds();
            const double took = seconds(ours);
            const double used = cpuSeconds() - cpuBefore;
            time = std::min(time, took);
            cpu = std::min(cpu, used);
            opened.reset();
            if (withCommand)
                finishCommand(running ? std::move(running) : startCommand());
            std::printf("  run %d: ours %.3f s (processor %.3f s)", i + 1, took, used);
            if (withCommand)
                std::printf(", command %.3f s (processor %.3f s)", lastCommand, lastCommandCpu);
            std::printf("\n");
        }
    };
    auto report = [&](const char* what, double time, double cpu, double peak) {
        std::printf("%s, %d MB page: %.3f s (processor %.3f s), peak %.0f MB", what, megabytes, time, cpu, peak);
        if (commandPeak > 0)
            std::printf("; ratio %.2f time (%.2f processor), %.2f memory", time / command, cpu / commandCpu,
                        peak / commandPeak);
        std::printf("\n");
    };

    double time = 0;
    double cpu = 0;
    if (dialogOnly)
        measure(runDialog, true, time, cpu);
    else
        measure(runPass, true, time, cpu);
    const double peak = ownPeakMb();
    if (commandPeak > 0)
        std::printf("tidy command, %d MB page: %.3f s (processor %.3f s), peak %.0f MB\n", megabytes, command,
                    commandCpu, commandPeak);
    else
        std::printf("tidy command or /usr/bin/time: not installed\n");
    report(dialogOnly ? "Dialog opened with its first pass" : "Tidy pass", time, cpu, peak);
    if (!dialogOnly)
        std::printf("Messages: %lld\n", static_cast<long long>(messages));
    // Both reports, to see that both did the same work.
    auto messageLines = [&](const QString& name) {
        QFile file(dir.filePath(name));
        qsizetype count = 0;
        if (file.open(QIODevice::ReadOnly)) {
            while (!file.atEnd())
                count += file.readLine().startsWith("line ") ? 1 : 0;
        }
        return static_cast<long long>(count);
    };
    std::printf("Message lines in the reports: ours %lld, the command's %lld%s\n",
                messageLines(QStringLiteral("Report.txt")), messageLines(QStringLiteral("report.txt")),
                quiet ? " (quiet)" : "");
    if (dialogToo) {
        const double passCpu = cpu;
        resetPeak();
        measure(runDialog, false, time, cpu);
        report("Dialog opened with its first pass (after the passes)", time, cpu, ownPeakMb());
        // What any window costs, whatever its page: the dialog's own share of a big
        // page is what is left.
        const double dialogCpu = cpu;
        host.text = QStringLiteral("<p>one");
        measure(runDialog, false, time, cpu);
        host.text = page;
        std::printf("Dialog on a one-line page: %.3f s (processor %.3f s)\n", time, cpu);
        std::printf("Dialog less the window against the pass (processor): %.3f s against %.3f s, ratio %.2f "
                    "(bound 1.2)\n",
                    dialogCpu - cpu, passCpu, (dialogCpu - cpu) / passCpu);
    }
    std::printf("Load average after: %s\n", loadAverage().constData());
    return 0;
}
