#include "platform/gui/picturebytes.h"

#include "platform/core/textfile.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

quint32 le16(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8;
}

quint32 le32(const uchar* p)
{
    return le16(p) | le16(p + 2) << 16;
}

quint32 be16(const uchar* p)
{
    return quint32(p[0]) << 8 | quint32(p[1]);
}

quint32 be32(const uchar* p)
{
    return be16(p) << 16 | be16(p + 2);
}

// libjpeg meets the end of a cut file with a warning only and decodes the rest as
// grey; a whole file reaches its end-of-image marker. The marker segments are
// stepped over by their lengths and the entropy-coded data scanned for the next
// marker, so an end-of-image inside a thumbnail does not count.
// A file may also stop its coded data early and still end with the marker: a
// few hundred bytes stating a frame of 16384 x 16384 pixels had the decoder fill
// a gigabyte for many seconds from nothing. Huffman coding spends at least one
// bit on every block it codes, and each MCU holds a block of every component, so
// a frame needs at least a bit of coded data per MCU; one with less is cut
// short. Arithmetic coding may spend less than a bit on a block and is not held
// to that.
bool jpegCutShort(const uchar* d, qint64 n)
{
    qint64 pos = 2;
    qint64 mcus = 0; // of a Huffman-coded frame; 0 when unknown or not bounded
    qint64 codedBytes = 0;
    for (;;) {
        // Bytes that are not a marker before the next one: libjpeg skips them too.
        while (pos < n && d[pos] != 0xFF)
            ++pos;
        while (pos < n && d[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            return true;
        const uchar marker = d[pos++];
        if (marker == 0xD9)
            return codedBytes < (mcus + 7) / 8;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (pos + 2 > n)
            return true;
        const qint64 length = be16(d + pos);
        if (length < 2)
            return false; // damaged, not cut: the reader refuses it
        if (pos + length > n)
            return true;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 8) {
            const qint64 height = be16(d + pos + 3);
            const qint64 width = be16(d + pos + 5);
            const int components = d[pos + 7];
            int hMax = 1;
            int vMax = 1;
            for (int c = 0; c < components && 8 + 3 * c + 2 <= length; ++c) {
                const uchar factors = d[pos + 8 + 3 * c + 1];
                hMax = qMax(hMax, factors >> 4);
                vMax = qMax(vMax, factors & 0x0F);
            }
            const bool arithmetic = marker >= 0xC9;
            mcus = arithmetic ? 0 : ((width + 8 * hMax - 1) / (8 * hMax)) * ((height + 8 * vMax - 1) / (8 * vMax));
        }
        pos += length;
        if (marker != 0xDA)
            continue;
        const qint64 scanStart = pos;
        // Entropy-coded data: 0xFF 0x00 is a data byte, 0xFF 0xD0..D7 a restart.
        for (;;) {
            const void* found = std::memchr(d + pos, 0xFF, size_t(n - pos));
            if (!found)
                return true;
            qint64 at = static_cast<const uchar*>(found) - d;
            qint64 next = at + 1;
            while (next < n && d[next] == 0xFF)
                ++next;
            if (next >= n)
                return true;
            if (d[next] == 0x00 || (d[next] >= 0xD0 && d[next] <= 0xD7)) {
                pos = next + 1;
                continue;
            }
            pos = at;
            codedBytes += at - scanStart;
            break;
        }
    }
}

// Run-length rows end with an end-of-line code and the picture with an
// end-of-bitmap code (some writers stop after the last row's end-of-line
// instead). Rows are reached by those codes and by a move down (a delta), so a
// frame of many rows needs codes for every one of them: a file that stops before
// its last row, or ends the picture there early, cannot fill the frame it claims
// (a thousand bytes stating 16384 x 16384 pixels had the decoder fill a gigabyte
// for nearly a minute from nothing) and is cut short. Row ends and moves set no
// pixel at all, however many of them a file holds, so what bounds the frame is
// what the runs set: a run sets its count of pixels, an absolute run its count,
// none past the row's end. Codes that set fewer than one pixel in sixteen of the
// frame they claim state a frame from nothing, and the file is cut short too.
// (A file of 67 KB holding nothing but row ends once passed as a picture of
// 16384 x 16384 pixels for being long enough.)
bool rleCutShort(const uchar* d, qint64 n, qint64 offset, qint64 width, qint64 height, bool fourBit)
{
    constexpr qint64 kMostFramePerSetPixel = 16;
    qint64 pos = offset;
    qint64 rows = 0;
    qint64 x = 0;
    qint64 set = 0;
    const auto run = [&](qint64 count) {
        set += qBound<qint64>(0, width - x, count);
        x += count;
    };
    const auto hollow = [&] { return width > 0 && width * height / kMostFramePerSetPixel > set; };
    while (pos + 2 <= n) {
        const uchar count = d[pos];
        const uchar code = d[pos + 1];
        pos += 2;
        if (count != 0) {
            if (rows < height)
                run(count); // a run of one colour
            continue;
        }
        if (code == 0) {
            ++rows;
            x = 0;
        } else if (code == 1) {
            // The last row may end with the picture's own end code.
            return rows < height - 1 || hollow();
        } else if (code == 2) {
            if (pos + 2 > n)
                return true;
            x += d[pos];
            rows += d[pos + 1];
            pos += 2;
        } else {
            if (rows < height)
                run(code);
            const qint64 bytes = fourBit ? (code + 1) / 2 : code;
            pos += bytes + (bytes & 1);
        }
    }
    return rows < height || hollow();
}

// Uncompressed rows (and bit-field rows) have a known length; the rows the file
// lacks would come back black. Run-length files are walked to their end code.
bool bmpCutShort(const uchar* d, qint64 n)
{
    if (n < 26)
        return true;
    const qint64 offset = le32(d + 10);
    const quint32 headerSize = le32(d + 14);
    qint64 width = 0;
    qint64 height = 0;
    quint32 bits = 0;
    if (headerSize == 12) {
        width = le16(d + 18);
        height = le16(d + 20);
        bits = le16(d + 24);
    } else if (headerSize >= 40 && n >= 34) {
        width = qint32(le32(d + 18));
        height = std::llabs(qint64(qint32(le32(d + 22))));
        bits = le16(d + 28);
        const quint32 compression = le32(d + 30);
        if (compression == 1 || compression == 2)
            return height > 0 && rleCutShort(d, n, offset, width, height, compression == 2);
        if (compression != 0 && compression != 3 && compression != 6)
            return false;
    } else {
        return n < 14 + qint64(headerSize);
    }
    if (width <= 0 || height <= 0 || bits == 0 || bits > 32)
        return false;
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    // offset + stride × height > n, without the product overflowing for a
    // header's absurd sizes.
    return offset > n || height > (n - offset) / stride;
}

// Each sub-block chain must reach its zero terminator; the first picture must be
// whole (the reader shows that one).
bool gifCutShort(const uchar* d, qint64 n)
{
    if (n < 13)
        return true;
    qint64 pos = 13;
    if (d[10] & 0x80)
        pos += 3LL << ((d[10] & 7) + 1);
    const auto skipBlocks = [&]() {
        while (pos < n) {
            const uchar count = d[pos++];
            if (count == 0)
                return true;
            pos += count;
        }
        return false;
    };
    for (;;) {
        if (pos >= n)
            return true;
        const uchar block = d[pos++];
        if (block == 0x3B)
            return false; // no picture at all: the reader refuses it
        if (block == 0x21) {
            if (pos + 1 > n)
                return true;
            ++pos; // the label
            if (!skipBlocks())
                return true;
            continue;
        }
        if (block != 0x2C)
            return false; // damaged: the reader decides
        if (pos + 9 > n)
            return true;
        const uchar flags = d[pos + 8];
        const qint64 pixels = qint64(le16(d + pos + 4)) * le16(d + pos + 6);
        pos += 9;
        if (flags & 0x80)
            pos += 3LL << ((flags & 7) + 1);
        pos += 1; // the code size
        if (pos > n)
            return true;
        const qint64 start = pos;
        if (!skipBlocks())
            return true;
        // The coded data must be able to fill the picture: a code takes at least
        // two bits and gives at most as many pixels as the code table holds
        // (4096), so a picture needs a byte of data for every 16384 pixels.
        const qint64 dataBytes = pos - start;
        return pixels > dataBytes * 4 * 4096;
    }
}

// The chunks must reach IEND whole, and the compressed data must be able to
// fill the frame the header states: deflate gives at most 1032 bytes for each
// byte it reads, and every row of the frame is a filter byte and its pixels.
bool pngCutShort(const uchar* d, qint64 n)
{
    qint64 pos = 8;
    qint64 width = 0;
    qint64 height = 0;
    qint64 bitsPerPixel = 0;
    qint64 compressed = 0;
    for (;;) {
        if (pos + 8 > n)
            return true;
        const qint64 length = be32(d + pos);
        const uchar* type = d + pos + 4;
        const bool end = std::memcmp(type, "IEND", 4) == 0;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13 && pos + 8 + 13 <= n) {
            width = be32(d + pos + 8);
            height = be32(d + pos + 12);
            static const int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
            const uchar colour = d[pos + 17];
            bitsPerPixel = colour < 7 ? qint64(kChannels[colour]) * d[pos + 16] : 0;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed += length;
        }
        pos += 12 + length;
        if (pos > n)
            return true;
        if (!end)
            continue;
        if (width <= 0 || height <= 0 || bitsPerPixel <= 0)
            return false; // damaged, not cut: the reader refuses it
        constexpr qint64 kMostPerByte = 1032;
        constexpr qint64 kSlack = 1024; // the stream's header, first bytes and check
        const qint64 row = 1 + (width * bitsPerPixel + 7) / 8;
        return height > (compressed * kMostPerByte + kSlack) / row;
    }
}

} // namespace

bool pictureCutShort(const uchar* data, qint64 size)
{
    if (!data || size < 2)
        return false;
    if (data[0] == 0xFF && data[1] == 0xD8)
        return jpegCutShort(data, size);
    if (data[0] == 'B' && data[1] == 'M')
        return bmpCutShort(data, size);
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return gifCutShort(data, size);
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return pngCutShort(data, size);
    return false;
}


namespace {

constexpr int kBytesPerPixel = 4;

QString megabytes(const QSize& size)
{
    const qint64 bytes = qint64(size.width()) * size.height() * kBytesPerPixel;
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

} // namespace

bool pictureSizeAllowed(const QSize& size, qint64 mostPixels)
{
    return size.width() >= 0 && size.height() >= 0
           && qint64(size.width()) * size.height() <= qMin(mostPixels, kMaxPicturePixels);
}

QString megapixels(qint64 pixels)
{
    return QString::number(double(pixels) / 1e6, 'f', pixels < 10'000'000 ? 1 : 0);
}

QByteArray pictureFormatOf(QByteArrayView bytes)
{
    const auto starts = [&](QByteArrayView signature) { return bytes.startsWith(signature); };
    const auto at = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0u; };
    if (starts("\xFF\xD8\xFF"))
        return "jpeg";
    if (starts("\x89PNG\r\n\x1a\n"))
        return "png";
    if (starts("GIF87a") || starts("GIF89a"))
        return "gif";
    if (starts("BM"))
        return "bmp";
    // A directory of icons or cursors: reserved 0, type 1 or 2, at least one entry.
    if (bytes.size() >= 6 && at(0) == 0 && at(1) == 0 && at(3) == 0 && (at(2) == 1 || at(2) == 2)
        && (at(4) != 0 || at(5) != 0))
        return at(2) == 1 ? "ico" : "cur";
    // Netpbm: "P1".."P6" and a blank.
    if (bytes.size() >= 3 && at(0) == 'P' && at(1) >= '1' && at(1) <= '6' && QChar::isSpace(at(2))) {
        static const char* const kinds[] = {"pbm", "pgm", "ppm"};
        return kinds[(at(1) - '1') % 3];
    }
    if (starts("/* XPM */"))
        return "xpm";
    return {};
}

QByteArray shownOnlyPictureFormatOf(QByteArrayView bytes)
{
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == "WEBP")
        return "webp";
    // An ISO media file ("ftyp") whose major brand is a still or a sequence of AV1 pictures.
    if (bytes.size() >= 12 && bytes.sliced(4, 4) == "ftyp" && (bytes.sliced(8, 4) == "avif" || bytes.sliced(8, 4) == "avis"))
        return "avif";
    return {};
}

namespace {

QSize webpSize(QByteArrayView bytes)
{
    const auto* d = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n < 30)
        return {};
    const auto le24 = [&](qsizetype at) { return le16(d + at) | quint32(d[at + 2]) << 16; };
    const QByteArrayView chunk = bytes.sliced(12, 4);
    // The extended header: the canvas every frame is drawn on, 24 bits a side.
    if (chunk == "VP8X")
        return QSize(int(le24(24)) + 1, int(le24(27)) + 1);
    // Lossless: a signature byte, then 14 bits a side.
    if (chunk == "VP8L" && d[20] == 0x2F) {
        const quint32 bits = le32(d + 21);
        return QSize(int(bits & 0x3FFF) + 1, int((bits >> 14) & 0x3FFF) + 1);
    }
    // Lossy: a key frame's tag and start code, then 14 bits a side.
    if (chunk == "VP8 " && d[23] == 0x9D && d[24] == 0x01 && d[25] == 0x2A)
        return QSize(int(le16(d + 26) & 0x3FFF), int(le16(d + 28) & 0x3FFF));
    return {};
}

// The boxes of an ISO media file from `at` to `end`, each handed to `visit` with its
// type and the span of its contents; false when one runs past the end.
template <typename Visit>
bool eachBox(QByteArrayView bytes, qsizetype at, qsizetype end, Visit&& visit)
{
    const auto* d = reinterpret_cast<const uchar*>(bytes.data());
    while (at + 8 <= end) {
        quint64 size = be32(d + at);
        qsizetype header = 8;
        if (size == 1) {
            if (at + 16 > end)
                return false;
            size = quint64(be32(d + at + 8)) << 32 | be32(d + at + 12);
            header = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        if (size < quint64(header) || size > quint64(end - at))
            return false;
        visit(bytes.sliced(at + 4, 4), at + header, at + qsizetype(size));
        at += qsizetype(size);
    }
    return true;
}

// The largest image spatial extents ("ispe") among the item properties of the file's
// metadata; nothing else there states a size.
QSize avifSize(QByteArrayView bytes)
{
    const auto* d = reinterpret_cast<const uchar*>(bytes.data());
    QSize largest;
    const auto larger = [&largest](const QSize& size) {
        if (!largest.isValid() || qint64(size.width()) * size.height() > qint64(largest.width()) * largest.height())
            largest = size;
    };
    eachBox(bytes, 0, bytes.size(), [&](QByteArrayView type, qsizetype from, qsizetype to) {
        if (type != "meta")
            return;
        // A full box: a version and flags before its boxes.
        eachBox(bytes, from + 4, to, [&](QByteArrayView type, qsizetype from, qsizetype to) {
            if (type != "iprp")
                return;
            eachBox(bytes, from, to, [&](QByteArrayView type, qsizetype from, qsizetype to) {
                if (type != "ipco")
                    return;
                eachBox(bytes, from, to, [&](QByteArrayView type, qsizetype from, qsizetype to) {
                    if (type == "ispe" && to - from >= 12) {
                        const quint32 width = be32(d + from + 4);
                        const quint32 height = be32(d + from + 8);
                        // A side past what a size holds is told as the largest it holds.
                        larger(QSize(int(qMin<quint32>(width, INT_MAX)), int(qMin<quint32>(height, INT_MAX))));
                    }
                });
            });
        });
    });
    return largest;
}

// What a picture only the engine decodes needs of data for each pixel it
// states, when its coding can spend nothing on a plain area.
constexpr qint64 kMostPixelsPerByte = 65536;

// Whether the bitstream of one WebP frame (the data of a "VP8 " or "VP8L"
// chunk) cannot fill the frame of `width` x `height` pixels it is drawn at.
bool webpFrameCutShort(QByteArrayView type, QByteArrayView data, qint64 width, qint64 height)
{
    const auto* d = reinterpret_cast<const uchar*>(data.data());
    const qint64 n = data.size();
    if (type == "VP8L")
        return n < 5 || width * height > n * kMostPixelsPerByte;
    // A key frame's tag holds the size of its first partition, where every
    // macroblock's modes are coded: a key frame's mode probabilities are fixed,
    // so a macroblock takes more than a bit and a half of it, whatever its data.
    if (n < 10)
        return true;
    const quint32 tag = le16(d) | quint32(d[2]) << 16;
    const qint64 firstPartition = (tag >> 5) & 0x7FFFF;
    const qint64 macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    return 10 + firstPartition > n || firstPartition * 8 < macroblocks;
}

bool webpCutShort(QByteArrayView bytes)
{
    const auto* d = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n < 20)
        return true;
    const qint64 end = 8 + qint64(le32(d + 4));
    if (end > n)
        return true;
    const auto le24 = [&](qsizetype at) { return qint64(le16(d + at) | quint32(d[at + 2]) << 16); };
    // Each chunk of a span, with its type and data; false when one runs past it.
    const auto chunks = [&](qint64 at, qint64 to, auto&& visit) {
        while (at + 8 <= to) {
            const qint64 size = le32(d + at + 4);
            if (at + 8 + size > to)
                return false;
            visit(bytes.sliced(at, 4), bytes.sliced(at + 8, size));
            at += 8 + size + (size & 1);
        }
        return true;
    };
    const QSize canvas = webpSize(bytes);
    if (!canvas.isValid())
        return true;
    const QByteArrayView first = bytes.sliced(12, 4);
    if (first != "VP8X") {
        bool cut = true;
        const bool whole = chunks(12, end, [&](QByteArrayView type, QByteArrayView data) {
            if (type == first)
                cut = webpFrameCutShort(type, data, canvas.width(), canvas.height());
        });
        return !whole || cut;
    }
    // An extended picture: a still frame, or the frames of an animation, each
    // judged at its own size, which together must cover the canvas.
    const qint64 area = qint64(canvas.width()) * canvas.height();
    qint64 covered = 0;
    bool cut = false;
    const auto frame = [&](QByteArrayView type, QByteArrayView data, qint64 width, qint64 height) {
        if (type != "VP8 " && type != "VP8L")
            return;
        cut = cut || webpFrameCutShort(type, data, width, height);
        covered += qMin(width * height, area);
    };
    const bool whole = chunks(12, end, [&](QByteArrayView type, QByteArrayView data) {
        if (type == "ANMF") {
            if (data.size() < 16) {
                cut = true;
                return;
            }
            const qint64 width = le24(data.data() - bytes.data() + 6) + 1;
            const qint64 height = le24(data.data() - bytes.data() + 9) + 1;
            const qint64 from = data.data() - bytes.data() + 16;
            if (!chunks(from, from + data.size() - 16,
                        [&](QByteArrayView type, QByteArrayView data) { frame(type, data, width, height); }))
                cut = true;
            return;
        }
        frame(type, data, canvas.width(), canvas.height());
    });
    return !whole || cut || covered * 16 < area;
}

bool avifCutShort(QByteArrayView bytes)
{
    const QSize size = avifSize(bytes);
    if (!size.isValid())
        return true;
    qint64 coded = 0;
    const bool whole = eachBox(bytes, 0, bytes.size(), [&](QByteArrayView type, qsizetype from, qsizetype to) {
        if (type == "mdat")
            coded += to - from;
    });
    return !whole || qint64(size.width()) * size.height() > coded * kMostPixelsPerByte;
}

} // namespace

bool shownOnlyPictureCutShort(QByteArrayView bytes)
{
    const QByteArray format = shownOnlyPictureFormatOf(bytes);
    if (format == "webp")
        return webpCutShort(bytes);
    if (format == "avif")
        return avifCutShort(bytes);
    return false;
}

QSize shownOnlyPictureSize(QByteArrayView bytes)
{
    const QByteArray format = shownOnlyPictureFormatOf(bytes);
    if (format == "webp")
        return webpSize(bytes);
    if (format == "avif")
        return avifSize(bytes);
    return {};
}

QString notAPictureReason()
{
    return QStringLiteral("it is not a picture (the suite reads GIF, JPEG, PNG, BMP, ICO and CUR, "
                          "PBM, PGM and PPM, and XPM pictures).");
}

QString tooLargePictureReason(const QSize& size, qint64 mostPixels)
{
    const qint64 most = qMin(mostPixels, kMaxPicturePixels);
    return QStringLiteral("at %1 x %2 pixels (%3 megapixels) it needs %4 MB of memory, more than the %5 megapixels "
                          "(%6 MB) a picture may take here.")
        .arg(size.width())
        .arg(size.height())
        .arg(megapixels(qint64(size.width()) * size.height()))
        .arg(megabytes(size))
        .arg(megapixels(most))
        .arg(most * kBytesPerPixel / (1024 * 1024));
}

namespace {

// The first bytes of a file, for the image reader to find a picture's size in
// without the rest of the file being read: the reader reads its header from
// here, a buffer at a time, and meets the end where the head ends.
class FileHead : public QIODevice {
public:
    FileHead(QFile& file, qint64 bytes) : file_(file), bytes_(qMin(bytes, file.size())) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_; }
    bool seek(qint64 pos) override { return pos <= bytes_ && file_.seek(pos) && QIODevice::seek(pos); }

protected:
    qint64 readData(char* data, qint64 most) override
    {
        if (!file_.seek(pos()))
            return -1;
        return file_.read(data, qBound<qint64>(0, bytes_ - pos(), most));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& file_;
    qint64 bytes_;
};

} // namespace

bool refusesPictureHeader(QFile& file, const QByteArray& format, qint64 mostPixels, QString* why)
{
    const qint64 at = file.pos();
    FileHead head(file, kPictureHeaderBytes);
    head.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QImageReader reader(&head, format);
    reader.setDecideFormatFromContent(false);
    bool refused = false;
    if (reader.supportsOption(QImageIOHandler::Size)) {
        const QSize size = reader.size();
        if (!size.isValid()) {
            refused = true;
            if (why) {
                // A file that ends inside its header is cut short, not damaged: the
                // whole of a file that small was read here.
                file.seek(at);
                const QByteArray whole =
                    file.size() - at <= kPictureHeaderBytes ? file.read(kPictureHeaderBytes) : QByteArray();
                *why = !whole.isEmpty() && pictureCutShort(reinterpret_cast<const uchar*>(whole.constData()), whole.size())
                           ? cutShortReason()
                           : damagedHeaderReason();
            }
        } else if (!pictureSizeAllowed(size, mostPixels)) {
            refused = true;
            if (why)
                *why = tooLargePictureReason(size, mostPixels);
        }
    }
    file.seek(at);
    return refused;
}

QString damagedHeaderReason()
{
    return QStringLiteral("its header is damaged: it gives no size.");
}

QString cutShortReason()
{
    return QStringLiteral("the file is cut short.");
}

QByteArray checkPictureBytes(const QByteArray& bytes, QString* why, qint64 mostPixels)
{
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return QByteArray();
    };
    const QByteArray format = pictureFormatOf(bytes);
    if (format.isEmpty())
        return fail(notAPictureReason());
    // A header that states more than the limit is told as such, whatever data
    // follows it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    if (const QSize size = reader.size(); size.isValid() && !pictureSizeAllowed(size, mostPixels))
        return fail(tooLargePictureReason(size, mostPixels));
    if (pictureCutShort(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()))
        return fail(cutShortReason());
    return format;
}

bool refusesShownFile(QFile& file, QByteArray& bytes, QString* why)
{
    bytes.clear();
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(kPictureSignatureBytes);
    const bool picture = !pictureFormatOf(head).isEmpty();
    const bool shownOnly = !picture && !shownOnlyPictureFormatOf(head).isEmpty();
    file.seek(0);
    if (!picture && !shownOnly)
        return false;
    QString reason;
    if (!TextFile::readOpenFile(file, bytes, &reason, kMaxPictureFileBytes)) {
        bytes.clear();
        if (why)
            *why = reason;
        return true;
    }
    if (shownOnly) {
        const QSize size = shownOnlyPictureSize(bytes);
        const bool cut = size.isValid() && pictureSizeAllowed(size) && shownOnlyPictureCutShort(bytes);
        if (size.isValid() && pictureSizeAllowed(size) && !cut)
            return false;
        if (why)
            *why = cut ? cutShortReason() : size.isValid() ? tooLargePictureReason(size) : damagedHeaderReason();
        bytes.clear();
        return true;
    }
    if (checkPictureBytes(bytes, why).isEmpty()) {
        bytes.clear();
        return true;
    }
    return false;
}

} // namespace platform
