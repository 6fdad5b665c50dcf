// Glyphora's canvas: rendering a depth-10, 40-character, 72-point layer over a
// 1920 x 1080 picture, and one compose step of a drag (every mouse move).
#include "textart/textcanvas.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

TextSettings layerSettings()
{
    TextSettings s;
    s.text = QStringLiteral("Velmora renders extruded lettering fast!");
    s.fontName = QStringLiteral("DejaVu Sans");
    s.points = 72;
    // Both halves name the same colour: 64 is hex 40 and 128 is hex 80, so change them together.
    s.colourText = QStringLiteral("RGB(0, 64, 128)  Hex: #004080");
    s.depth = 10;
    return s;
}

QImage picture()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(qRgb(230, 240, 250));
    return image;
}

void BM_RenderLayer(benchmark::State& state)
{
    // Canvas and picture are set up before the loop, so only the repeated render is timed.
    TextCanvas canvas(96.0);
    canvas.load(picture());
    const TextSettings s = layerSettings();
    for (auto _ : state) {
        canvas.cmd1Color3D(s);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}
BENCHMARK(BM_RenderLayer)->Unit(benchmark::kMillisecond);

void BM_ComposeDragStep(benchmark::State& state)
{
    TextCanvas canvas(96.0);
    canvas.load(picture());
    canvas.cmd1Color3D(layerSettings());
    // Pressed once and not released inside the loop, so each timed move continues the same drag.
    canvas.mouseDown(QPointF(5, 5), true);
    int step = 0;
    for (auto _ : state) {
        // x runs from 5 to 304 and y from 5 to 204; at step 200 y jumps back to 5 while x reaches
        // 205, and the path repeats after 600 steps.
        canvas.mouseMove(QPointF(5 + (step % 300), 5 + (step % 200)));
        ++step;
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}
BENCHMARK(BM_ComposeDragStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed; the 0 keeps a
    // value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
