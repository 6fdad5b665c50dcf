#pragma once

#include <QImage>

namespace calculator {

// Calc's about picture, 195 x 92 pixels, 24 bits per pixel, drawn here.
[[nodiscard]] QImage aboutPicture();

} // namespace calculator
