#pragma once

#include "imaging/gifencoder.h"

#include "platform/core/filewriter.h"

#include <QImage>
#include <QObject>
#include <QString>

namespace imaging {

// Writes a picture as a GIF file. An Indexed8 picture keeps its own colour table
// (padded with black to 256 entries); every other picture is mapped onto the
// 125-colour cube, each channel to its nearest level. One writer runs one save at
// a time: Busy makes a second call during a save (window messages are handled
// every tenth row) return false at once.
class GIF : public QObject {
    Q_OBJECT
public:
    // The cube's levels; index = 25 × blue level + 5 × green level + red level.
    static constexpr int kCubeLevels[5] = {0, 64, 128, 192, 255};
    static constexpr int kCubeColours = 125;

    explicit GIF(QObject* parent = nullptr);

    // Writes `pic` to the user's file `sFileName`, whole or not at all; false when busy, when the
    // picture is empty or a side is over 32767 pixels (no file is touched) or when the file cannot be written
    // (the old file stays; errorString() says why). With `UseTrans` the file is
    // GIF89a and marks as transparent the first table entry equal to `TransColor`
    // (alpha ignored) or, when none is, the entry that colour maps to.
    bool SaveGIF(const QImage& pic, const platform::FileWriter::UsersName& sFileName, bool UseTrans, QRgb TransColor);

    [[nodiscard]] bool Busy() const { return busy_; }
    [[nodiscard]] QString errorString() const { return error_; }

    // The colour table written for `pic`, as the file holds it.
    [[nodiscard]] static GifPalette paletteFor(const QImage& pic);
    // The cube table: 125 colours, then black.
    [[nodiscard]] static const GifPalette& cubePalette();
    // Nearest cube level number (0..4) of one channel; a value halfway between two
    // levels (32, 96, 160) goes to the upper one.
    [[nodiscard]] static int cubeLevel(int channel);
    [[nodiscard]] static int cubeIndex(QRgb colour);
    // The index marked transparent for `colour` in `palette`: the first exact
    // match, else the index the colour maps to (the cube's own rule for cube
    // pictures, the nearest table entry for Indexed8 pictures).
    [[nodiscard]] static int transparentIndex(const QImage& pic, const GifPalette& palette, QRgb colour);

signals:
    void Progress(int Percents);

private:
    bool busy_ = false;
    QString error_;
};

} // namespace imaging
