/*
 * Holds one 24-bit picture in memory in the layout of a Windows bitmap and moves pixels between it
 * and QImage. Create empties the instance and lets CreateDIB make zeroed memory with a matching
 * header; LoadPictureBlt then copies pixels in and toImage copies them out. Header and memory
 * change together, so non-null memory means the header's sizes describe it. Both copies turn the
 * rows over, since QImage keeps the top row first.
 */
#include "imaging/cdibsection.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace imaging {

namespace {

// 64-bit, so width * 3 cannot overflow for a 32-bit width. Width 5: 15 + 3 = 18, cut down to 16,
// which leaves one pad byte.
std::int64_t scanLineBytes(std::int64_t width)
{
    return (width * 3 + 3) & ~std::int64_t(3);
}

} // namespace

std::int32_t cDIBSection::BytesPerScanLine() const
{
    return static_cast<std::int32_t>(scanLineBytes(BitmapHeader.biWidth));
}

void cDIBSection::ClearUp()
{
    bits_.reset();
    BitmapHeader = BitmapInfoHeader{};
}

bool cDIBSection::CreateDIB(std::int32_t lWidth, std::int32_t lHeight)
{
    if (lWidth <= 0 || lHeight <= 0)
        return false;
    const std::int64_t size = scanLineBytes(lWidth) * lHeight;
    // The header's image size is a 32-bit count.
    if (size > std::numeric_limits<std::int32_t>::max())
        return false;
    std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!bits)
        return false;
    std::memset(bits.get(), 0, static_cast<std::size_t>(size));
    // The instance is untouched up to here, so a failed call leaves an earlier section as it was.
    BitmapHeader = BitmapInfoHeader{};
    BitmapHeader.biSize = 40;
    BitmapHeader.biWidth = lWidth;
    BitmapHeader.biHeight = lHeight;
    BitmapHeader.biPlanes = 1;
    BitmapHeader.biBitCount = 24;
    BitmapHeader.biSizeImage = static_cast<std::uint32_t>(size);
    bits_ = std::move(bits);
    return true;
}

bool cDIBSection::Create(std::int32_t lWidth, std::int32_t lHeight)
{
    // Clearing first gives the old memory back before new memory is asked for, and leaves the
    // instance empty when CreateDIB fails.
    ClearUp();
    return CreateDIB(lWidth, lHeight);
}

void cDIBSection::LoadPictureBlt(const QImage& source, std::int32_t lSrcLeft, std::int32_t lSrcTop,
                                 std::int32_t lSrcWidth, std::int32_t lSrcHeight)
{
    if (!bits_ || source.isNull())
        return;
    const std::int64_t width = lSrcWidth < 0 ? Width() : lSrcWidth;
    const std::int64_t height = lSrcHeight < 0 ? Height() : lSrcHeight;
    // The part of the block that lies inside both the source and the section.
    const std::int64_t x0 = std::max<std::int64_t>(0, -std::int64_t(lSrcLeft));
    const std::int64_t y0 = std::max<std::int64_t>(0, -std::int64_t(lSrcTop));
    // x and y count from the section's origin; the source column is x + lSrcLeft. With lSrcLeft
    // -2, a source 10 wide and a section 8 wide, x runs from 2 to 7 and reads source columns 0 to
    // 5.
    const std::int64_t x1 = std::min<std::int64_t>({width, Width(), std::int64_t(source.width()) - lSrcLeft});
    const std::int64_t y1 = std::min<std::int64_t>({height, Height(), std::int64_t(source.height()) - lSrcTop});
    if (x1 <= x0 || y1 <= y0)
        return;
    const QImage bgr = source.format() == QImage::Format_BGR888 ? source : source.convertToFormat(QImage::Format_BGR888);
    const std::int64_t stride = BytesPerScanLine();
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* from = bgr.constScanLine(static_cast<int>(y + lSrcTop)) + (x0 + lSrcLeft) * 3;
        std::uint8_t* to = bits_.get() + (Height() - 1 - y) * stride + x0 * 3;
        std::memcpy(to, from, static_cast<std::size_t>((x1 - x0) * 3));
    }
}

void cDIBSection::CreateFromPicture(const QImage& picThis)
{
    if (!Create(picThis.width(), picThis.height()))
        return;
    LoadPictureBlt(picThis, 0, 0, -1, -1);
}

QImage cDIBSection::toImage() const
{
    if (!bits_)
        return {};
    QImage image(Width(), Height(), QImage::Format_BGR888);
    if (image.isNull())
        return {};
    const std::int64_t stride = BytesPerScanLine();
    for (int y = 0; y < Height(); ++y)
        std::memcpy(image.scanLine(y), bits_.get() + (Height() - 1 - y) * stride, static_cast<std::size_t>(Width()) * 3);
    return image;
}

} // namespace imaging
