#pragma once

// Helpers for the imaging tests: the 9-bit codes of a GIF file, files and outside
// readers.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace picturetest {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Offset of the image separator 0x2C in a file of the writer's layout.
inline int imageSeparatorOffset(const QByteArray& gif)
{
    return gif.startsWith("GIF89a") ? 13 + 768 + 8 : 13 + 768;
}

// The LZW data of the file's one image, sub-blocks joined; nullopt when the block
// structure is broken (a count runs past the end, no terminator or trailer).
inline std::optional<QByteArray> imageData(const QByteArray& gif)
{
    int pos = imageSeparatorOffset(gif) + 10 + 1;
    QByteArray data;
    while (pos < gif.size()) {
        const int count = static_cast<unsigned char>(gif[pos++]);
        if (count == 0)
            return pos == gif.size() - 1 && gif[pos] == '\x3B' ? std::optional<QByteArray>(data) : std::nullopt;
        if (pos + count > gif.size())
            return std::nullopt;
        data += gif.mid(pos, count);
        pos += count;
    }
    return std::nullopt;
}

// The 9-bit codes of the image up to and including End.
inline QList<int> codes(const QByteArray& gif)
{
    QList<int> result;
    const auto data = imageData(gif);
    if (!data)
        return result;
    const qsizetype bits = data->size() * 8;
    for (qsizetype at = 0; at + 9 <= bits; at += 9) {
        int code = 0;
        for (int i = 0; i < 9; ++i) {
            const qsizetype bit = at + i;
            if (static_cast<unsigned char>((*data)[bit / 8]) & (1 << (bit % 8)))
                code |= 1 << i;
        }
        result.append(code);
        if (code == 257)
            break;
    }
    return result;
}

inline bool installed(const QString& program)
{
    return QFileInfo(program).isExecutable();
}

struct Run {
    int exitCode = -1;
    QByteArray out;
};

inline Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    return result;
}

// The picture as ImageMagick reads it, as RGB32 (alpha dropped).
inline QImage readWithConvert(const QString& path)
{
    const Run r = run("/usr/bin/convert", {path + "[0]", "-depth", "8", "ppm:-"});
    if (r.exitCode != 0)
        return {};
    return QImage::fromData(r.out, "PPM").convertToFormat(QImage::Format_RGB32);
}

// Same pixels, alpha ignored.
inline bool sameColours(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if ((x.pixel(col, row) & 0xFFFFFF) != (y.pixel(col, row) & 0xFFFFFF))
                return false;
    return true;
}

} // namespace picturetest
