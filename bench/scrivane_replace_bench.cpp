// Scrivane's Replace All against sed on the same megabyte: "gamma" becomes
// "GAMMA!" about 15,000 times, each replacement recorded as its own undo
// element by the window's keystroke undo, with the event loop given its turn
// before every search so that Cancel is answered.
#include "notepad/clsundo.h"
#include "notepad/commands/findreplace.h"
#include "platform/widgets/richtextbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString megabyteOfText()
{
    const QString line = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu\r\n");
    QString text;
    while (text.size() < 1024 * 1024)
        text += line;
    return text;
}

class UndoEditor : public scrivane::FindEditor {
public:
    UndoEditor(platform::RichTextBox& box, clsUndo& undo) : box_(box), undo_(undo) {}
    int find(const QString& text, int start, int options) override
    {
        if (start < 0 || start > box_.textLength())
            return -1;
        return box_.Find(text, start, -1, options);
    }
    QString selectedText() const override { return box_.SelText(); }
    void insertText(const QString& text, bool update) override { undo_.InsertText(text, update); }
    void updateStateChange() override { undo_.UpdateStateChange(); }
    void setCaret(int position) override { box_.setSelStart(position); }

private:
    platform::RichTextBox& box_;
    clsUndo& undo_;
};

void BM_ReplaceAllAgainstSed(benchmark::State& state)
{
    const QString text = megabyteOfText();
    QTemporaryDir dir;
    const QString file = dir.filePath("input.txt");
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
    const bool haveSed = !QStandardPaths::findExecutable(QStringLiteral("sed")).isEmpty();
    for (auto _ : state) {
        state.PauseTiming();
        platform::RichTextBox box;
        box.setText(text);
        clsUndo undo;
        undo.setRichBox(&box);
        undo.Reset();
        UndoEditor editor(box, undo);
        scrivane::FindHooks hooks;
        hooks.processEvents = [] { QCoreApplication::processEvents(); };
        scrivane::FindReplace search(editor, hooks);
        state.ResumeTiming();

        QElapsedTimer ours;
        ours.start();
        const int count = search.replaceAll(QStringLiteral("gamma"), QStringLiteral("GAMMA!"));
        const double oursMs = double(ours.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        double sedMs = 0;
        if (haveSed) {
            QProcess sed;
            sed.setStandardOutputFile(dir.filePath("sed.txt"));
            QElapsedTimer t;
            t.start();
            sed.start(QStringLiteral("sed"), {QStringLiteral("s/gamma/GAMMA!/g"), file});
            sed.waitForFinished(-1);
            sedMs = double(t.nsecsElapsed()) / 1e6;
        }
        int undoElements = 0;
        while (undo.canUndo() && undoElements < 3) {
            undo.Undo();
            ++undoElements;
        }
        state.counters["matches"] = count;
        state.counters["ours_ms"] = oursMs;
        state.counters["sed_ms"] = sedMs;
        state.counters["ratio"] = sedMs > 0 ? oursMs / sedMs : 0;
        state.counters["undone_one_by_one"] = box.Text().count(QStringLiteral("GAMMA!")) == count - undoElements;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplaceAllAgainstSed)->Unit(benchmark::kMillisecond)->Iterations(1);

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
