#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

enum class LineEnds { AsIs, CrLf, Lf };

// How the bytes of a text file were read, so that it can be written back the same way.
enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Windows1252 };

// Text files of the suite. Reading: a byte-order mark decides (UTF-8, UTF-16 LE/BE);
// otherwise valid UTF-8 is UTF-8 and anything else is Windows-1252, so no byte is lost.
// Writing: UTF-8 without BOM, whole or not at all.
namespace TextFile {

// Files that are read whole into memory (settings, shortcuts, lists) are refused
// above this size rather than read, whatever they hold.
inline constexpr qint64 kSmallFileLimit = 16 * 1024 * 1024;

[[nodiscard]] QString decode(const QByteArray& bytes, TextEncoding* detected = nullptr);
[[nodiscard]] QString fromWindows1252(const QByteArray& bytes);
// As decode, for text that is written back: a byte-order mark that promises more
// than the bytes keep (broken UTF-8 or UTF-16) would lose those bytes, so such
// bytes are read as Windows-1252, which gives every byte back on writing.
[[nodiscard]] QString decodeKeepingBytes(const QByteArray& bytes, TextEncoding* detected = nullptr);
// Empty optional when a character has no Windows-1252 byte.
[[nodiscard]] std::optional<QByteArray> toWindows1252(const QString& text);
// The text in `encoding`, with its byte-order mark where it has one; empty
// optional when the encoding cannot hold every character.
[[nodiscard]] std::optional<QByteArray> encodeAs(const QString& text, TextEncoding encoding);
[[nodiscard]] QByteArray encode(const QString& text, LineEnds ends = LineEnds::AsIs);

// Turns every CR LF, lone CR and lone LF into `ends` (AsIs returns the text unchanged).
[[nodiscard]] QString convertLineEnds(const QString& text, LineEnds ends);

// false with `error` set (a readable sentence) when the file cannot be read or is
// larger than `maxBytes`.
bool read(const QString& path, QString& text, QString* error = nullptr, qint64 maxBytes = kSmallFileLimit,
          TextEncoding* encoding = nullptr);
// The lines of the file without their line ends; a last line end makes no extra empty line.
bool readLines(const QString& path, QStringList& lines, QString* error = nullptr,
               qint64 maxBytes = kSmallFileLimit);

// Writes through a temporary file and renames it over `path`, so a failed write
// leaves the old file as it was. Missing parent folders are created.
bool write(const QString& path, const QString& text, LineEnds ends = LineEnds::AsIs,
           QString* error = nullptr);
// Each line followed by the line end (CR LF unless told otherwise).
bool writeLines(const QString& path, const QStringList& lines, LineEnds ends = LineEnds::CrLf,
                QString* error = nullptr);
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Makes `path` a file only its owner may read and write: created empty with
// those rights when missing, its rights narrowed when present. A later write
// through `write`/`writeBytes` keeps them, so the contents are never readable
// by others, not even for a moment. False when that cannot be done.
bool makeOwnerOnly(const QString& path);

} // namespace TextFile
} // namespace platform
