#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

namespace imaging {

// The 40-byte bitmap info header that describes the section.
struct BitmapInfoHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// A 24-bit device-independent bitmap: bytes blue, green, red; rows stored
// bottom-up (the bottom row first), each BytesPerScanLine bytes long (width × 3
// rounded up to a multiple of 4; the pad bytes are zero). Empty (every value 0)
// until Create or CreateFromPicture succeeds; the memory is released by ClearUp,
// by the next Create and when the instance ends.
class cDIBSection {
public:
    cDIBSection() = default;
    ~cDIBSection() = default;
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    [[nodiscard]] std::int32_t BytesPerScanLine() const;
    [[nodiscard]] std::int32_t Width() const { return BitmapHeader.biWidth; }
    [[nodiscard]] std::int32_t Height() const { return BitmapHeader.biHeight; }

    // Copies the block of `source` that starts at (lSrcLeft, lSrcTop) to the
    // section's origin (a plain copy). A negative lSrcWidth or lSrcHeight stands
    // for the section's whole width or height; what lies outside the source or
    // the section is not copied.
    void LoadPictureBlt(const QImage& source, std::int32_t lSrcLeft, std::int32_t lSrcTop, std::int32_t lSrcWidth,
                        std::int32_t lSrcHeight);

    // First byte of the pixel memory (the bottom row), or null when empty.
    [[nodiscard]] std::uint8_t* DIBSectionBitsPtr() { return bits_.get(); }
    [[nodiscard]] const std::uint8_t* DIBSectionBitsPtr() const { return bits_.get(); }

    void ClearUp();

    // Makes the section the size of the picture and copies the picture into it;
    // a null picture (or one too large to hold) leaves the instance empty.
    void CreateFromPicture(const QImage& picThis);

    // Fills the header and makes the pixel memory; false when the size is not
    // positive or the memory cannot be had.
    bool CreateDIB(std::int32_t lWidth, std::int32_t lHeight);

    // ClearUp, then a new zeroed section of that size.
    bool Create(std::int32_t lWidth, std::int32_t lHeight);

    [[nodiscard]] const BitmapInfoHeader& Header() const { return BitmapHeader; }

    // The section's picture as an image (for checks and previews).
    [[nodiscard]] QImage toImage() const;

private:
    BitmapInfoHeader BitmapHeader;
    std::unique_ptr<std::uint8_t[]> bits_;
};

} // namespace imaging
