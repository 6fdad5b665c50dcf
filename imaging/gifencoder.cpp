#include "imaging/gifencoder.h"

#include <vector>

namespace imaging {

namespace {

// Packs 9-bit codes least significant bit first into data sub-blocks of at most
// 255 bytes. A new block starts only when a byte is needed, so the last block
// always holds at least one byte.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray& out) : out_(out) {}

    void write(unsigned code)
    {
        bits_ |= code << count_;
        count_ += 9;
        while (count_ >= 8) {
            push(static_cast<std::uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }

    void finish()
    {
        if (count_ > 0)
            push(static_cast<std::uint8_t>(bits_ & 0xFF));
        bits_ = 0;
        count_ = 0;
        out_.append(static_cast<char>(used_));
        out_.append(reinterpret_cast<const char*>(block_.data()), used_);
        used_ = 0;
    }

private:
    void push(std::uint8_t byte)
    {
        if (used_ == 255) {
            out_.append(static_cast<char>(255));
            out_.append(reinterpret_cast<const char*>(block_.data()), 255);
            used_ = 0;
        }
        block_[used_++] = byte;
    }

    QByteArray& out_;
    std::array<std::uint8_t, 255> block_{};
    int used_ = 0;
    unsigned bits_ = 0;
    int count_ = 0;
};

// The string table keyed by (code of the string so far, next pixel). A stamp per
// slot makes a restart one increment instead of a clear of the whole table.
class StringTable {
public:
    StringTable() : stamps_(512 * 256, 0), codes_(512 * 256, 0) {}

    void reset()
    {
        if (++generation_ == 0) {
            std::fill(stamps_.begin(), stamps_.end(), 0);
            generation_ = 1;
        }
        size_ = 0;
    }

    [[nodiscard]] int size() const { return size_; }

    // The code of (prefix, pixel), or -1.
    [[nodiscard]] int find(unsigned prefix, unsigned pixel) const
    {
        const std::size_t slot = prefix * 256 + pixel;
        return stamps_[slot] == generation_ ? codes_[slot] : -1;
    }

    void add(unsigned prefix, unsigned pixel)
    {
        const std::size_t slot = prefix * 256 + pixel;
        stamps_[slot] = generation_;
        codes_[slot] = static_cast<std::uint16_t>(GifEncoder::kFirstStringCode + size_);
        ++size_;
    }

    // A string that takes a code but can never be matched: the row's second pixel.
    void addUnmatchable() { ++size_; }

private:
    std::vector<std::uint32_t> stamps_;
    std::vector<std::uint16_t> codes_;
    std::uint32_t generation_ = 0;
    int size_ = 0;
};

void appendWord(QByteArray& out, int value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

} // namespace

int GifEncoder::progressPercent(int row, int height)
{
    if (height <= 0)
        return 0;
    const long long num = static_cast<long long>(row) * 100;
    long long q = num / height;
    const long long twice = (num % height) * 2;
    if (twice > height || (twice == height && (q & 1)))
        ++q;
    return static_cast<int>(q);
}

QByteArray GifEncoder::encode(const GifIndexRows& rows, const GifPalette& palette, int transparentIndex,
                              const ProgressFn& progress)
{
    const int width = rows.width;
    const int height = rows.height;
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return {};
    if (width > 0 && height > 0 && rows.data == nullptr)
        return {};

    QByteArray out;
    // About 9 bits per pixel at worst, plus a Clear per row and block counts.
    out.reserve(800 + static_cast<qsizetype>(width) * height * 9 / 8 * 256 / 255 + height * 4 + 16);
    const bool useTrans = transparentIndex >= 0;
    out.append(useTrans ? "GIF89a" : "GIF87a");
    appendWord(out, width);
    appendWord(out, height);
    out.append(static_cast<char>(0xF7));
    out.append('\0');
    out.append('\0');
    out.append(reinterpret_cast<const char*>(palette.data()), static_cast<qsizetype>(palette.size()));
    if (useTrans) {
        const char extension[] = {'\x21', '\xF9', '\x04', '\x09', '\x00', '\x00',
                                  static_cast<char>(transparentIndex & 0xFF), '\x00'};
        out.append(extension, sizeof extension);
    }
    out.append(static_cast<char>(0x2C));
    appendWord(out, 0);
    appendWord(out, 0);
    appendWord(out, width);
    appendWord(out, height);
    out.append(static_cast<char>(0x07));
    out.append(static_cast<char>(8));

    CodeWriter writer(out);
    StringTable table;
    auto clearTable = [&] {
        table.reset();
        writer.write(kClearCode);
    };

    for (int y = 0; y < height; ++y) {
        clearTable();
        if (width > 0) {
            const std::uint8_t* row = rows.data + y * rows.stride;
            unsigned c = row[0];
            if (width > 1) {
                // The first miss of a row: the string is the second pixel alone.
                writer.write(c);
                table.addUnmatchable();
                c = row[1];
            }
            for (int x = 2; x < width; ++x) {
                const unsigned k = row[x];
                const int code = table.find(c, k);
                if (code >= 0) {
                    c = static_cast<unsigned>(code);
                    continue;
                }
                writer.write(c);
                if (table.size() == kMaxStrings)
                    clearTable();
                else
                    table.add(c, k);
                c = k;
            }
            writer.write(c);
        }
        const int rowNumber = y + 1;
        if (rowNumber % 10 == 0 && progress)
            progress(progressPercent(rowNumber, height));
    }
    writer.write(kEndCode);
    writer.finish();
    out.append('\0');
    out.append(static_cast<char>(0x3B));
    return out;
}

} // namespace imaging
