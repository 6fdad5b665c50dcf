/*
 * Turns a QImage into palette indexes plus a colour table, has GifEncoder make the GIF bytes and
 * writes them to a file. An Indexed8 picture is passed on in place with its own table; other
 * formats go through cubeRows, which looks up each channel in a table built once. The whole file
 * exists in memory before the disk is touched. Events are processed while encoding runs, so busy_
 * guards SaveGIF against being entered again from a handler.
 */
#include "imaging/gif.h"

#include "imaging/wholefile.h"

#include <QCoreApplication>

#include <vector>

namespace imaging {

namespace {

// Both lookup tables of the colour cube: the nearest level for each channel value, and the
// palette. Palette entries 125 to 255 keep the zeros of their initialiser, which makes them black.
struct CubeTables {
    std::array<std::uint8_t, 256> level{};
    GifPalette palette{};

    CubeTables()
    {
        for (int v = 0; v < 256; ++v) {
            int best = 0;
            for (int l = 1; l < 5; ++l) {
                // Ties go to the upper level: <= keeps moving up on equal distance.
                if (std::abs(v - GIF::kCubeLevels[l]) <= std::abs(v - GIF::kCubeLevels[best]))
                    best = l;
            }
            level[v] = static_cast<std::uint8_t>(best);
        }
        for (int b = 0; b < 5; ++b)
            for (int g = 0; g < 5; ++g)
                for (int r = 0; r < 5; ++r) {
                    // Must match the formula in cubeRows and cubeIndex, or pixels would point at
                    // the wrong colours. Pure blue is 25 * 4 = 100, so bytes 300 to 302 hold 0, 0,
                    // 255.
                    const int i = 25 * b + 5 * g + r;
                    palette[3 * i] = static_cast<std::uint8_t>(GIF::kCubeLevels[r]);
                    palette[3 * i + 1] = static_cast<std::uint8_t>(GIF::kCubeLevels[g]);
                    palette[3 * i + 2] = static_cast<std::uint8_t>(GIF::kCubeLevels[b]);
                }
    }
};

// Built on the first call and only read afterwards; the language makes that first initialisation
// thread-safe.
const CubeTables& cube()
{
    static const CubeTables tables;
    return tables;
}

// The picture as rows of cube indexes, top row first.
std::vector<std::uint8_t> cubeRows(const QImage& pic)
{
    // Both accepted formats hold one QRgb per pixel, which the cast of the scan line below relies
    // on.
    const QImage rgb = pic.format() == QImage::Format_RGB32 || pic.format() == QImage::Format_ARGB32
                           ? pic
                           : pic.convertToFormat(QImage::Format_RGB32);
    const auto& level = cube().level;
    const int width = rgb.width();
    const int height = rgb.height();
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const QRgb p = in[x];
            // Red 200, green 100, blue 30 have the levels 3, 2 and 0, so the index is 0 + 10 + 3 =
            // 13. Alpha plays no part.
            out[x] = static_cast<std::uint8_t>(25 * level[qBlue(p)] + 5 * level[qGreen(p)] + level[qRed(p)]);
        }
    }
    return rows;
}

} // namespace

GIF::GIF(QObject* parent) : QObject(parent) {}

const GifPalette& GIF::cubePalette()
{
    return cube().palette;
}

int GIF::cubeLevel(int channel)
{
    // The cast keeps the lookup inside the 256 entries: only the low 8 bits of the channel count.
    return cube().level[static_cast<std::uint8_t>(channel)];
}

int GIF::cubeIndex(QRgb colour)
{
    return 25 * cubeLevel(qBlue(colour)) + 5 * cubeLevel(qGreen(colour)) + cubeLevel(qRed(colour));
}

GifPalette GIF::paletteFor(const QImage& pic)
{
    if (pic.format() != QImage::Format_Indexed8)
        return cubePalette();
    GifPalette palette{};
    const QList<QRgb> table = pic.colorTable();
    for (int i = 0; i < 256 && i < table.size(); ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(qRed(table[i]));
        palette[3 * i + 1] = static_cast<std::uint8_t>(qGreen(table[i]));
        palette[3 * i + 2] = static_cast<std::uint8_t>(qBlue(table[i]));
    }
    return palette;
}

int GIF::transparentIndex(const QImage& pic, const GifPalette& palette, QRgb colour)
{
    const int r = qRed(colour);
    const int g = qGreen(colour);
    const int b = qBlue(colour);
    for (int i = 0; i < 256; ++i) {
        if (palette[3 * i] == r && palette[3 * i + 1] == g && palette[3 * i + 2] == b)
            return i;
    }
    // Same mapping as cubeRows, so the index marked is the one that pixels of this colour
    // received.
    if (pic.format() != QImage::Format_Indexed8)
        return cubeIndex(colour);
    // The picture's own entries only: the black padding is not one of its colours.
    const int entries = std::max<int>(1, std::min<qsizetype>(256, pic.colorCount()));
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < entries; ++i) {
        const long dr = palette[3 * i] - r;
        const long dg = palette[3 * i + 1] - g;
        const long db = palette[3 * i + 2] - b;
        const long distance = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest index wins a tie; -1 means that no entry has been measured
        // yet. The largest distance, 3 * 255 * 255 = 195075, fits a 32-bit long.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

bool GIF::SaveGIF(const QImage& pic, const platform::FileWriter::UsersName& sFileName, bool UseTrans, QRgb TransColor)
{
    // Tested before error_ is cleared, so a refused call leaves the running save's state alone.
    if (busy_)
        return false;
    busy_ = true;
    // Busy is cleared however the save ends.
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clearBusy{busy_};
    error_.clear();

    // A 0 x 0 file is valid to the letter of the format, yet no reader opens it.
    if (pic.isNull() || pic.width() <= 0 || pic.height() <= 0) {
        error_ = tr("The picture is empty.");
        return false;
    }
    if (pic.width() > GifEncoder::kMaxSide || pic.height() > GifEncoder::kMaxSide) {
        error_ = tr("The picture is larger than 32767 pixels on a side.");
        return false;
    }

    const GifPalette palette = paletteFor(pic);
    GifIndexRows rows;
    rows.width = pic.width();
    rows.height = pic.height();
    std::vector<std::uint8_t> mapped;
    if (pic.format() == QImage::Format_Indexed8) {
        // Points into the picture's own memory, so the picture must stay alive and unchanged until
        // encode returns. The stride takes in the padding QImage puts after a row.
        rows.data = pic.constBits();
        rows.stride = pic.bytesPerLine();
    } else if (!pic.isNull()) {
        mapped = cubeRows(pic);
        rows.data = mapped.data();
        rows.stride = rows.width;
    }

    const int trans = UseTrans ? transparentIndex(pic, palette, TransColor) : -1;
    // Slots connected to Progress and handlers of pending events run inside the save, on this
    // thread.
    auto progress = [this](int percents) {
        emit Progress(percents);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    };
    const QByteArray bytes = GifEncoder::encode(rows, palette, trans, progress);
    if (bytes.isEmpty()) {
        error_ = tr("The picture cannot be written as GIF.");
        return false;
    }
    return writeWholeFile(sFileName, bytes, &error_);
}

} // namespace imaging
