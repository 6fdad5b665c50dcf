// Scrivane's Replace All against sed on the same megabyte, through the window a
// user meets: the file opened in frmMain from its command line, Edit > Find and
// Replace, the find and replacement texts typed into the dialog and its Replace
// All button clicked. "gamma" becomes "GAMMA!" about 15,000 times (with and
// without Match Case), each replacement its own undo element; the window is
// shown, as a user has it.
//
//   QT_QPA_PLATFORM=offscreen build/bench/scrivane_replace_bench
#include "notepad/clsundo.h"
#include "notepad/commands/frmfind.h"
#include "notepad/frmmain.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QByteArray megabytesOfText(int megabytes)
{
    const QByteArray line = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu\r\n";
    QByteArray text;
    while (text.size() < megabytes * 1024 * 1024)
        text += line;
    return text;
}

double sedMilliseconds(const QString& file, const QString& output)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sed")).isEmpty())
        return 0;
    QProcess sed;
    sed.setStandardOutputFile(output);
    QElapsedTimer t;
    t.start();
    sed.start(QStringLiteral("sed"), {QStringLiteral("s/gamma/GAMMA!/g"), file});
    sed.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_ReplaceAllThroughTheWindow(benchmark::State& state)
{
    const bool matchCase = state.range(0) != 0;
    const QByteArray bytes = megabytesOfText(int(state.range(1)));
    QTemporaryDir dir;
    const QString file = dir.filePath("input.txt");
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    platform::SettingsStore store(dir.filePath("config"));
    store.setBool(notepad::frmMain::kApp, notepad::frmMain::kSection, QStringLiteral("mnuViewTop"), false);
    QStringList messages;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        messages.append(r.text);
        return platform::MsgAnswer::Ok;
    });
    for (auto _ : state) {
        state.PauseTiming();
        notepad::frmMain::Services services;
        services.settings = store;
        notepad::frmMain window(file, std::move(services));
        window.show();
        while (window.FirstPaint)
            QCoreApplication::processEvents();
        // The view lays a large file out a piece at a time while the window is
        // idle; by the time a user has typed into the dialog it is done.
        QTextDocument* doc = window.RTF()->document();
        doc->documentLayout()->blockBoundingRect(doc->lastBlock());
        QCoreApplication::processEvents();
        window.mnuEdit_Click(15);
        auto* find = window.findChild<scrivane::frmFind*>(QStringLiteral("frmFind"));
        find->cboFind->setEditText(QStringLiteral("gamma"));
        find->cboReplace->setEditText(QStringLiteral("GAMMA!"));
        find->ChCase->setChecked(matchCase);
        messages.clear();
        state.ResumeTiming();

        QElapsedTimer ours;
        ours.start();
        find->cmdReplaceAll->click();
        const double oursMs = double(ours.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        const double sedMs = sedMilliseconds(file, dir.filePath("sed.txt"));
        const int count = messages.isEmpty() ? 0 : messages.last().section(u' ', 0, 0).toInt();
        int undone = 0;
        while (window.Undo()->canUndo() && undone < 3) {
            window.Undo()->Undo();
            ++undone;
        }
        state.counters["matches"] = count;
        state.counters["undo_elements"] = window.Undo()->UndoCount() + undone;
        state.counters["ours_ms"] = oursMs;
        state.counters["sed_ms"] = sedMs;
        state.counters["ratio"] = sedMs > 0 ? oursMs / sedMs : 0;
        state.counters["undone_one_by_one"] = window.RTF()->Text().count(QStringLiteral("GAMMA!")) == count - undone;
        window.DocumentChanged = false;
        window.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplaceAllThroughTheWindow)->ArgNames({"match_case", "megabytes"})->ArgsProduct({{0, 1}, {1, 3}})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
