#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

enum class LineEnds { AsIs, CrLf, Lf };

// Text files of the suite. Reading: a byte-order mark decides (UTF-8, UTF-16 LE/BE);
// otherwise valid UTF-8 is UTF-8 and anything else is Windows-1252, so no byte is lost.
// Writing: UTF-8 without BOM, whole or not at all.
namespace TextFile {

[[nodiscard]] QString decode(const QByteArray& bytes);
[[nodiscard]] QString fromWindows1252(const QByteArray& bytes);
[[nodiscard]] QByteArray encode(const QString& text, LineEnds ends = LineEnds::AsIs);

// Turns every CR LF, lone CR and lone LF into `ends` (AsIs returns the text unchanged).
[[nodiscard]] QString convertLineEnds(const QString& text, LineEnds ends);

// false with `error` set (a readable sentence) when the file cannot be read.
bool read(const QString& path, QString& text, QString* error = nullptr);
// The lines of the file without their line ends; a last line end makes no extra empty line.
bool readLines(const QString& path, QStringList& lines, QString* error = nullptr);

// Writes through a temporary file and renames it over `path`, so a failed write
// leaves the old file as it was. Missing parent folders are created.
bool write(const QString& path, const QString& text, LineEnds ends = LineEnds::AsIs,
           QString* error = nullptr);
// Each line followed by the line end (CR LF unless told otherwise).
bool writeLines(const QString& path, const QStringList& lines, LineEnds ends = LineEnds::CrLf,
                QString* error = nullptr);
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace TextFile
} // namespace platform
