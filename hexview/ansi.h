#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <array>
#include <cstdint>

// The hex editor shows and types bytes as Windows-1252 characters, the table the
// suite reads legacy text with, so a byte and its character always agree.
namespace hexview::Ansi {

// The character of a byte (the five bytes the code page leaves open keep their
// C1 control value).
[[nodiscard]] QChar charOf(std::uint8_t byte);

// The byte of a character, or -1 when the table has no byte for it.
[[nodiscard]] int byteOf(QChar ch);

// The bytes of a text; characters without a byte are left out (they write
// nothing). `complete` tells whether every character had one.
[[nodiscard]] QByteArray bytesOf(const QString& text, bool* complete = nullptr);

// The text view of bytes, one character per byte.
[[nodiscard]] QString textOf(const QByteArray& bytes);

// Case folding of the text view: each byte maps to the byte of its lower-case
// character, or to itself when that character has no byte in the table.
[[nodiscard]] const std::array<std::uint8_t, 256>& foldTable();

} // namespace hexview::Ansi
