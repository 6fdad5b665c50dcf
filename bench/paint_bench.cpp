// One pen stroke committed on a 3000 × 2000 canvas (Temp/Temp.bmp written and
// read back, one undo picture written), against `/usr/bin/convert in.ppm out.bmp`
// on a picture of the same size. Run it offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/paint_bench
// Each figure is the best of five runs; `convert` includes its start-up.
#include "picture/editorcanvas.h"
#include "picture/form1.h"
#include "picture/picturehost.h"

#include "platform/core/folders.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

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

class QuietHost : public picture::PictureHost {
public:
    QString programTitle() const override { return QStringLiteral("Velmora"); }
    ActiveChild activeChild() const override { return ActiveChild::None; }
    void pasteIntoDocument(const QImage&) override {}
    void embedIntoDocument(const QString&) override {}
    void setBackground(const QImage&) override {}
    void openBrowserWindow(const QString&, const QString&) override {}
    void popupPlugs(const QPoint&) override {}
    void popupHelp(const QPoint&) override {}
    void editorClosed() override {}
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    qputenv("VELMORA_HOME", dir.filePath("root").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    QApplication app(argc, argv);
    if (!QFileInfo("/usr/bin/convert").isExecutable()) {
        std::fprintf(stderr, "needs /usr/bin/convert (imagemagick)\n");
        return 1;
    }
    platform::setMessageHook([](const platform::MessageRequest& request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return platform::MsgAnswer::Ok;
    });
    QDir().mkpath(platform::Folders::suitePath("Temp"));
    QImage picture(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 255, y & 255, (x + y) & 255));
    picture::EditorCanvas::writeBitmap(picture, platform::Folders::suitePath("Temp/default.bmp"));
    const QString ppm = dir.filePath("in.ppm");
    picture.save(ppm, "PPM");

    QuietHost host;
    picture::StandardPictureDialogs dialogs;
    picture::Form1 form(host, dialogs);
    form.Toolbar1_ButtonClick(QStringLiteral("k1"));
    int x = 10;
    const double stroke = bestSeconds([&] {
        const int before = form.undo().counter();
        form.Picture1_MouseDown(1, Qt::NoModifier, {x, 10});
        form.Picture1_MouseMove(Qt::LeftButton, Qt::NoModifier, {x + 500, 1500});
        form.Picture1_MouseUp(1, Qt::NoModifier, {x + 500, 1500});
        x += 20;
        return form.undo().counter() == before + 1 && form.canvas().size() == QSize(3000, 2000);
    });
    const double convert = bestSeconds([&] {
        QProcess process;
        process.start("/usr/bin/convert", {ppm, dir.filePath("out.bmp")});
        return process.waitForFinished(60000) && process.exitCode() == 0;
    });
    std::printf("3000x2000: stroke commit %.3f s, convert in.ppm out.bmp %.3f s, ratio %.2f (at most 0.50) %s\n",
                stroke, convert, stroke / convert, stroke <= convert / 2 ? "ok" : "SLOWER");
    return 0;
}
