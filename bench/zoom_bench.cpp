// One magnifier refresh: grab the screen area, stretch it nearest-pixel, draw the
// grid. Run on a full-HD display (xvfb-run -a -s "-screen 0 1920x1080x24"); each
// refresh must stay well inside the 50 ms tick, and at 25 % (the whole screen
// grabbed for a large view) within 10 ms.
#include "magnifier/frmmain.h"
#include "magnifier/zoommath.h"
#include "magnifier/zoomrender.h"
#include "platform/screengrab/screengrabber.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The drawing alone, for a 1280 x 720 view: at 25 % it shows 5120 x 2880 screen
// pixels, more than a full-HD screen has.
void BM_ZoomRefresh(benchmark::State& state)
{
    const double zoom = state.range(0) / 100.0;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint cursor = screen->geometry().center();
    QImage view(1280, 720, QImage::Format_RGB32);
    platform::ScreenGrabber grabber;
    for (auto _ : state) {
        const ZoomMath::ViewGeometry g = ZoomMath::ZoomAt(view.size(), cursor, zoom);
        const ZoomRender::Grab grab = ZoomRender::grabScreen(grabber, screen, g.source);
        ZoomRender::drawView(view, grab, g, zoom, true);
        benchmark::DoNotOptimize(view.constBits());
    }
    state.SetLabel(grabber.sharedMemory() ? "shared memory" : "toolkit grab");
}
BENCHMARK(BM_ZoomRefresh)->Arg(25)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// The window's own refresh with the pointer moving each time (no refresh skipped):
// a 1280 x 720 window at 25 %, its view drawn and painted.
void BM_ZoomWindowRefresh(benchmark::State& state)
{
    magnifier::frmMain window;
    window.resize(1280, 720);
    window.show();
    window.findChild<QScrollBar*>(QStringLiteral("hsbZoom"))->setValue(int(state.range(0)));
    QCoreApplication::processEvents();
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    int step = 0;
    for (auto _ : state) {
        window.ZoomAt(centre + QPoint(step++ % 2, 0));
        window.repaint();
    }
    window.hide();
}
BENCHMARK(BM_ZoomWindowRefresh)->Arg(25)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QSize size = QGuiApplication::primaryScreen()->size();
    std::printf("screen %dx%d\n", size.width(), size.height());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
