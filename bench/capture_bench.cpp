// Capture Screen followed by a BMP save, against ImageMagick's
// `import -window root x.bmp`, on the X server the program runs on. Run it on a
// 1920 × 1080 screen:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/capture_bench
// Each figure is the best of five runs; `import` includes its start-up.
#include "capture/capturecontext.h"
#include "capture/frmscreencapture.h"
#include "capture/mdiform1.h"

#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Stops at the first failing step and returns -1, dropping the times already taken. The start
// value of 1e9 seconds just lets the first run set the minimum.
double bestSeconds(const std::function<bool()>& step)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!step())
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The platform name is known only once the QApplication exists, so this check follows it.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !QFileInfo("/usr/bin/import").isExecutable()) {
        std::fprintf(stderr, "needs an X server (xvfb-run) and /usr/bin/import (imagemagick)\n");
        return 1;
    }
    // Messages go to stderr and are answered at once, so that no run waits for somebody to press a
    // button.
    platform::setMessageHook([](const platform::MessageRequest& request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return platform::MsgAnswer::Ok;
    });
    // Holds the suite root, the settings and both pictures, and is deleted with its content when
    // main returns.
    QTemporaryDir dir;
    CaptureContext context = CaptureContext::standard();
    context.suiteRoot = dir.path();
    context.settings = platform::SettingsStore(dir.filePath("config"));
    const QString ours = dir.filePath("ours.bmp");
    // Gives the same path on every save, so the five runs write to one file. The lambda refers to
    // ours by reference, so that string has to outlive the window.
    context.chooseSaveFile = [&](QWidget*, const QStringList&, const QString&) {
        return std::optional<CaptureContext::FileChoice>(CaptureContext::FileChoice{ours, 3});
    };
    MDIForm1 frame(context);
    frame.show();
    frmScreenCapture* window = frame.pictureWindow();
    frame.Text2->setText("0");

    // Capture and save are timed as one step, since import also does both in a single run.
    const double capture = bestSeconds([&] {
        window->mnuFullScreen_Click();
        window->mnuSave_Click();
        return QFileInfo(ours).size() > 0;
    });
    const double import = bestSeconds([&] {
        QProcess process;
        process.start("/usr/bin/import", {"-window", "root", dir.filePath("import.bmp")});
        // A run that takes over 60 seconds or exits with a non-zero code counts as failed.
        return process.waitForFinished(60000) && process.exitCode() == 0;
    });
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // A ratio below 1 means the program was faster: 0.030 s against 0.120 s prints 0.25 and "ok".
    // The verdict appears only in this line and does not change the exit code.
    std::printf("screen %dx%d: capture + BMP save %.3f s, import -window root %.3f s, ratio %.2f (at most 1.00) %s\n",
                screen.width(), screen.height(), capture, import, capture / import, capture <= import ? "ok" : "SLOWER");
    return 0;
}
