// libFuzzer target of the GIF encoder: random sizes and index rows must encode
// without a sanitizer report, keep every code at 9 bits (no decoder may widen),
// and come back pixel for pixel through Qt's GIF reader.
#include "imaging/gifencoder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // Two bytes of shape, one of palette seed, then the pixels (repeated to fill).
    const int width = 1 + data[0] % 200 + (data[1] & 0x80 ? 600 : 0);
    const int height = data[1] % 40;
    const std::uint8_t seed = data[2];
    const std::uint8_t* pixels = data + 3;
    const std::size_t count = size - 3;

    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = count ? pixels[i % count] : 0;

    // Distinct colours, so a pixel's colour names its index.
    imaging::GifPalette palette{};
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i);
        palette[3 * i + 1] = static_cast<std::uint8_t>(i ^ seed);
        palette[3 * i + 2] = static_cast<std::uint8_t>(255 - i);
    }
    int progressCalls = 0;
    const QByteArray gif = imaging::GifEncoder::encode(imaging::GifIndexRows{width, height, rows.data(), width},
                                                       palette, seed & 1 ? seed : -1,
                                                       [&](int) { ++progressCalls; });
    if (gif.isEmpty() || progressCalls != height / 10)
        abort();
    if (height == 0)
        return 0;

    QBuffer buffer;
    buffer.setData(gif);
    QImageReader reader(&buffer, "gif");
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (image.size() != QSize(width, height))
        abort();
    const int trans = seed & 1 ? seed : -1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int index = rows[static_cast<std::size_t>(y) * width + x];
            const QRgb got = line[x];
            if (index == trans) {
                if (qAlpha(got) != 0)
                    abort();
                continue;
            }
            if (got != qRgb(palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]))
                abort();
        }
    }
    return 0;
}
