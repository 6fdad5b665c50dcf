// One magnifier refresh of a 1280 x 720 view: grab the screen area, stretch it
// nearest-pixel, draw the grid. Run on a display (xvfb-run -a -s "-screen 0 1920x1080x24");
// each refresh must stay well inside the 50 ms tick.
#include "magnifier/zoommath.h"
#include "magnifier/zoomrender.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <benchmark/benchmark.h>

namespace {

void BM_ZoomRefresh(benchmark::State& state)
{
    const double zoom = state.range(0) / 100.0;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint cursor = screen->geometry().center();
    QImage view(1280, 720, QImage::Format_RGB32);
    for (auto _ : state) {
        const ZoomMath::ViewGeometry g = ZoomMath::ZoomAt(view.size(), cursor, zoom);
        const ZoomRender::Grab grab = ZoomRender::grabScreen(screen, g.source);
        ZoomRender::drawView(view, grab, g, zoom, true);
        benchmark::DoNotOptimize(view.constBits());
    }
}
BENCHMARK(BM_ZoomRefresh)->Arg(25)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
