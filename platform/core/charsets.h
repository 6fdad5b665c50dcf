#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The 8-bit charsets a page may declare (Cyrillic, Central European, Greek, KOI8-R and
// the like), as the toolkit's decoder reads them, and the declaration itself: one place
// for the page editor and the source editors, so that a page reads alike in both.
namespace platform::Charsets {

// A declaration belongs in the page's head: the start of the page is enough, and a save
// of a large page does not read it all over.
inline constexpr qsizetype kDeclarationWindow = 64 * 1024;

// The charset the first "charset=" of a meta tag of `html` names: "utf-8"; "windows-1252"
// for the names browsers read as it; a single-byte charset the toolkit knows, under the
// name browsers read it by (ISO-8859-9 is read as Windows-1254); nothing without a
// declaration or for another charset (multi-byte ones included).
[[nodiscard]] std::optional<QByteArray> declared(QStringView html);

// The single-byte charset other than Windows-1252 that a file's bytes are read in: the
// one the file declares, when the bytes have no byte-order mark, are ASCII or not UTF-8,
// and each has a character of its own in that charset. Nothing otherwise.
[[nodiscard]] std::optional<QByteArray> singleByteOf(QByteArrayView bytes);

// The characters of single-byte charset `name` (as `declared` gives it) for `bytes`;
// nothing when the toolkit does not know the charset as one of single bytes that reads
// ASCII as ASCII, or when a byte has no character of its own in it.
[[nodiscard]] std::optional<QString> decode(QByteArrayView bytes, const QByteArray& name);

// `text` in single-byte charset `name`; nothing when it lacks one of its characters.
[[nodiscard]] std::optional<QByteArray> encode(QStringView text, const QByteArray& name);

// `text` in single-byte charset `name` (ASCII for an unknown name), each character the
// charset lacks as a decimal character reference.
[[nodiscard]] QByteArray encodeWithReferences(QStringView text, const QByteArray& name);

// Where the tag that opens at `at` of `text` ends (after its ">"), read the lenient way
// browsers read a declaration: quoted values may hold ">", but a quote whose value runs
// into markup ("<" and a letter or "/") was left open, and the tag then ends at the
// first ">" after it.
[[nodiscard]] qsizetype tagEnd(QStringView text, qsizetype at);

} // namespace platform::Charsets
