// A 10,000 × 10,000 bitmap opened in the picture editor and saved in place, in a
// process of its own, against `convert in.bmp out.bmp` on the same file: the time
// from start to end and the peak memory (resident set) of each. The editor should
// take at most twice convert's time and memory.
// Run it offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/paint_large_bench
// Each figure is the best of three runs.
#include "picture/editorcanvas.h"
#include "picture/form1.h"
#include "picture/picturehost.h"

#include "platform/core/folders.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// The program plays two roles. Started plainly, it writes the test bitmap, then starts itself with
// --editor, and after that convert, as child processes and compares their figures. Started with
// --editor, it opens and saves the picture once and reports success only through its exit code.
// The children get this process's environment through environ, so the folders set in main reach
// them too.
extern char** environ;

namespace {

class QuietHost : public picture::PictureHost {
public:
    QString programTitle() const override { return QStringLiteral("Velmora"); }
    ActiveChild activeChild() const override { return ActiveChild::None; }
    void pasteIntoDocument(const QImage&) override {}
    void embedIntoDocument(const QString&, const QImage&) override {}
    void setBackground(const QImage&) override {}
    void openBrowserWindow(const QString&, const QString&) override {}
    void popupPlugs(const QPoint&) override {}
    void popupHelp(const QPoint&) override {}
    void editorClosed() override {}
};

// The editor's side: opens the picture, saves it in place, waits for its writes.
int editorRun(int argc, char** argv, const QString& path)
{
    QApplication app(argc, argv);
    QDir().mkpath(platform::Folders::suitePath("Temp"));
    bool said = false;
    // A message during the run turns the exit code into 1, which measured() takes as a failed run
    // rather than a time.
    platform::setMessageHook([&said](const platform::MessageRequest& request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        said = true;
        return platform::MsgAnswer::Ok;
    });
    QuietHost host;
    picture::StandardPictureDialogs dialogs;
    picture::Form1 form(host, dialogs);
    if (!form.openPicture(path))
        return 1;
    form.mnuFileSave_Click();
    // Without this wait the process could end, and the clock stop, before the file is written.
    form.waitForWrites();
    return said ? 1 : 0;
}

// Negative values mark a failed run; callers test only the seconds.
struct Measure {
    double seconds = -1;
    double megabytes = -1;
};

// Runs the program and waits for it: its time, and its peak resident memory.
Measure measured(const QString& program, const QStringList& arguments)
{
    // args holds pointers into these byte arrays, so they must outlive the spawn call.
    std::vector<QByteArray> owned{program.toLocal8Bit()};
    for (const QString& a : arguments)
        owned.push_back(a.toLocal8Bit());
    std::vector<char*> args;
    for (QByteArray& a : owned)
        args.push_back(a.data());
    args.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the program must be given as a path.
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage {};
    // wait4 reaps the child and fills in its resource usage in one call; a signal or a nonzero
    // exit code counts as failure.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    // Linux gives ru_maxrss in kilobytes: 204800 becomes 200 MB.
    return {timer.nsecsElapsed() / 1e9, usage.ru_maxrss / 1024.0};
}

Measure best(const QString& program, const QStringList& arguments)
{
    // Time and memory are minimised separately, so the two figures may come from different runs.
    Measure out{1e9, 1e9};
    for (int i = 0; i < 3; ++i) {
        const Measure m = measured(program, arguments);
        // One failed run discards the whole measurement.
        if (m.seconds < 0)
            return {};
        out.seconds = std::min(out.seconds, m.seconds);
        out.megabytes = std::min(out.megabytes, m.megabytes);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--editor")
        return editorRun(argc, argv, QString::fromLocal8Bit(argv[2]));
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        std::fprintf(stderr, "needs convert (imagemagick)\n");
        return 1;
    }
    QTemporaryDir dir;
    qputenv("VELMORA_HOME", dir.filePath("root").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    const QString bmp = dir.filePath("large.bmp");
    {
        // At four bytes a pixel this takes about 400 MB, which the enclosing block frees before
        // any child is started.
        QImage picture(10000, 10000, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            // The masks wrap each channel into 0 to 255: x = 100, y = 2 gives red 702 & 255 = 190,
            // green 6 and blue 102.
            for (int x = 0; x < picture.width(); ++x)
                row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255);
        }
        if (!picture::EditorCanvas::writeBitmap(picture, platform::FileWriter::UsersName(bmp))) {
            std::fprintf(stderr, "the bitmap could not be written\n");
            return 1;
        }
    }
    // The editor saves over its input, so convert afterwards reads the file as the editor left it.
    const Measure editor = best(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--editor"), bmp});
    const Measure reference = best(convert, {bmp, dir.filePath("out.bmp")});
    if (editor.seconds < 0 || reference.seconds < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double time = editor.seconds / reference.seconds;
    const double memory = editor.megabytes / reference.megabytes;
    std::printf("10000x10000 bitmap open and save: editor %.2f s, %.0f MB; convert %.2f s, %.0f MB; "
                "time %.2fx (at most 2) %s, memory %.2fx (at most 2) %s\n",
                editor.seconds, editor.megabytes, reference.seconds, reference.megabytes, time,
                time <= 2 ? "ok" : "SLOWER", memory, memory <= 2 ? "ok" : "LARGER");
    // Exceeding a limit changes only the printed word, not the exit code.
    return 0;
}
