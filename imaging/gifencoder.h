#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>

namespace imaging {

// The 256-entry global colour table as written: entry i at bytes 3i, 3i+1, 3i+2
// = red, green, blue.
using GifPalette = std::array<std::uint8_t, 768>;

// Rows of 8-bit palette indexes, top row first; row y starts at data + y * stride.
struct GifIndexRows {
    int width = 0;
    int height = 0;
    const std::uint8_t* data = nullptr;
    std::ptrdiff_t stride = 0;
};

// Turns index rows and a colour table into the bytes of a GIF file: one image, a
// 256-entry global table, and one LZW stream whose codes are always 9 bits wide.
// The string table restarts at every row and whenever it holds 253 strings, so a
// decoder's next free code never reaches 512; a row's second pixel is entered
// alone (code 258, never matched), which keeps our later codes in step with the
// decoder's. The output is larger than a widening encoder's, by design.
class GifEncoder {
public:
    static constexpr int kMaxSide = 32767;
    static constexpr int kClearCode = 256;
    static constexpr int kEndCode = 257;
    static constexpr int kFirstStringCode = 258;
    static constexpr int kMaxStrings = 253;

    // Raised after every tenth row with row × 100 / height.
    using ProgressFn = std::function<void(int percents)>;

    // The whole file. transparentIndex < 0 writes "GIF87a" without the graphic
    // control extension; 0..255 writes "GIF89a" marking that index transparent.
    // Empty when a side is negative or over kMaxSide, or rows are missing.
    [[nodiscard]] static QByteArray encode(const GifIndexRows& rows, const GifPalette& palette,
                                           int transparentIndex = -1, const ProgressFn& progress = {});

    // row × 100 / height, rounded to the nearest, halves to the even neighbour.
    [[nodiscard]] static int progressPercent(int row, int height);
};

} // namespace imaging
