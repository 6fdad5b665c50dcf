// One pen stroke committed on a 3000 × 2000 canvas (one undo picture made),
// against `/usr/bin/convert in.ppm out.bmp` on a picture of the same size; then
// strokes on a photo-sized 8000 × 8000 canvas, whose commit should take at most
// 0.3 s, with the time the writer then needs to put the undo picture and the
// stroke file on the disk behind the user's back, and strokes that follow one
// another before the writer is done, and moves of the JPEG quality slider (the
// part on screen at once, the whole picture behind; at most 0.3 s to show).
// Run it offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/paint_bench
// The first figures are the best of five runs; `convert` includes its start-up.
#include "imaging/cdibsection.h"
#include "picture/editorcanvas.h"
#include "picture/form1.h"
#include "imaging/minteljpeglibrary.h"
#include "picture/picturehost.h"

#include "platform/core/folders.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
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
    void embedIntoDocument(const QString&, const QImage&) override {}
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
    picture::EditorCanvas::writeBitmap(picture, platform::FileWriter::UsersName(platform::Folders::suitePath("Temp/default.bmp")));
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
    form.waitForWrites();

    // A photo of 64 megapixels. Strokes follow one another at once, so each may
    // find the writer still busy with the one before (the slow case).
    QImage photo(8000, 8000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255);
    }
    picture::EditorCanvas::writeBitmap(photo, platform::FileWriter::UsersName(platform::Folders::suitePath("Temp/default.bmp")));
    photo = QImage();
    picture::Form1 big(host, dialogs);
    if (big.canvas().size() != QSize(8000, 8000)) {
        std::fprintf(stderr, "the 8000x8000 picture did not load\n");
        return 1;
    }
    big.Toolbar1_ButtonClick(QStringLiteral("k1"));
    int strokes = 0;
    // One long pen stroke, top to bottom; its commit time in seconds, or -1.
    const auto stroke8000 = [&]() {
        const int before = big.undo().counter();
        const int x0 = 300 + 250 * (strokes++ % 30);
        QElapsedTimer timer;
        timer.start();
        big.Picture1_MouseDown(1, Qt::NoModifier, {x0, 300});
        big.Picture1_MouseMove(Qt::LeftButton, Qt::NoModifier, {x0 + 600, 4000});
        big.Picture1_MouseMove(Qt::LeftButton, Qt::NoModifier, {x0 + 100, 7600});
        big.Picture1_MouseUp(1, Qt::NoModifier, {x0 + 100, 7600});
        const double seconds = timer.nsecsElapsed() / 1e9;
        return big.undo().counter() == before + 1 ? seconds : -1.0;
    };
    // A user who pauses between strokes: the writer is done before each one.
    QList<double> paused;
    QList<double> behind;
    for (int i = 0; i < 5; ++i) {
        big.waitForWrites();
        paused.append(stroke8000());
        QElapsedTimer writing;
        writing.start();
        big.waitForWrites();
        behind.append(writing.nsecsElapsed() / 1e9);
    }
    // Strokes that follow one another at once, each finding the writer busy.
    QList<double> rushed;
    for (int i = 0; i < 5; ++i)
        rushed.append(stroke8000());
    big.waitForWrites();
    for (const QList<double>* list : {&paused, &behind, &rushed}) {
        if (std::any_of(list->begin(), list->end(), [](double s) { return s < 0; })) {
            std::fprintf(stderr, "a stroke made no undo picture\n");
            return 1;
        }
    }
    std::sort(paused.begin(), paused.end());
    std::sort(behind.begin(), behind.end());
    std::sort(rushed.begin(), rushed.end());
    std::printf("8000x8000: stroke commit median %.3f s, worst %.3f s (at most 0.300) %s; "
                "undo picture and stroke file written behind in %.3f s (median)\n",
                paused[2], paused.last(), paused.last() <= 0.3 ? "ok" : "SLOWER", behind[2]);
    std::printf("8000x8000, strokes back to back: commit median %.3f s, worst %.3f s\n", rushed[2], rushed.last());

    // The JPEG quality preview on the window as the user has it (shown, a
    // viewport of 1000 x 700): each move shows the part on screen at once (the
    // grab paints it) and makes the whole picture behind. Against one pass over
    // the whole picture as the move used to make it (section, JPEG file, read
    // back), measured in turns with the moves.
    auto* slider = big.findChild<QSlider*>(QStringLiteral("Slider1"));
    if (!slider) {
        std::fprintf(stderr, "no quality slider\n");
        return 1;
    }
    big.resize(1000, 700);
    big.show();
    QElapsedTimer showing;
    showing.start();
    while (!(big.windowHandle() && big.windowHandle()->isExposed()) && showing.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!big.windowHandle() || !big.windowHandle()->isExposed()) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }
    big.make_default_Image(); // as a press on the slider does
    const QImage clean = big.canvas().working();
    const QString direct = dir.filePath("direct.jpg");
    QList<double> shown;
    QList<double> whole;
    QList<double> holds;
    QList<double> passes;
    const int qualities[] = {60, 35, 80, 20, 50};
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer passing;
        passing.start();
        imaging::cDIBSection section;
        section.CreateFromPicture(clean);
        if (!mIntelJPEGLibrary::WriteJpegFile(section, platform::FileWriter::UsersName(direct), qualities[i])
            || picture::EditorCanvas::readPicture(direct).isNull()) {
            std::fprintf(stderr, "the direct pass failed\n");
            return 1;
        }
        passes.append(passing.nsecsElapsed() / 1e9);

        QElapsedTimer moving;
        moving.start();
        slider->setValue(qualities[i]);
        big.viewport()->grab();
        shown.append(moving.nsecsElapsed() / 1e9);
        // The event loop runs on while the rest is made: its longest hold.
        qint64 hold = 0;
        QElapsedTimer beat;
        beat.start();
        while (big.jpegPreviewPending()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            hold = std::max(hold, beat.restart());
        }
        whole.append(moving.nsecsElapsed() / 1e9);
        holds.append(hold / 1e3);
        big.waitForWrites();
    }
    // Moves back to back (a user dragging and letting go several times): only
    // the newest is made whole.
    QElapsedTimer rushing;
    rushing.start();
    double rushedShown = 0;
    for (int quality : {70, 45, 25}) {
        QElapsedTimer moving;
        moving.start();
        slider->setValue(quality);
        big.viewport()->grab();
        rushedShown = std::max(rushedShown, moving.nsecsElapsed() / 1e9);
    }
    while (big.jpegPreviewPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double rushedWhole = rushing.nsecsElapsed() / 1e9;
    const double firstShown = shown.first();
    for (QList<double>* list : {&shown, &whole, &holds, &passes})
        std::sort(list->begin(), list->end());
    std::printf("8000x8000 quality slider, 5 moves: part on screen shown median %.3f s, worst %.3f s "
                "(first move %.3f s; at most 0.300) %s; whole picture done behind "
                "median %.3f s, worst %.3f s; longest event-loop hold meanwhile %.3f s\n",
                shown[2], shown.last(), firstShown, shown.last() <= 0.3 ? "ok" : "SLOWER", whole[2], whole.last(),
                holds.last());
    std::printf("8000x8000 one whole-picture pass as a move used to make it (section, file, read back): "
                "median %.3f s\n",
                passes[2]);
    std::printf("8000x8000 three moves back to back: each shown within %.3f s, the newest whole after %.3f s\n",
                rushedShown, rushedWhole);
    return 0;
}
