#pragma once

#include "platform/core/textfile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::PageText {

// Pages larger than this are not read at all.
inline constexpr qint64 kMaxPageBytes = 16 * 1024 * 1024;

enum class Verdict { Text, NotText, ServerScript };

// Whether a page file's bytes can be edited in design view: a NUL byte in the first 8 KiB
// marks a file that is not text; "<%", or "<?" that does not open "<?xml", marks a page
// holding server-side script.
[[nodiscard]] Verdict check(const QByteArray& bytes);

// The text of a page file and the encoding to write it back in, so that writing the text
// unchanged gives the same bytes: a file whose byte-order mark promises more than its
// bytes keep (broken UTF-8 or UTF-16) is read as Windows-1252, like any other non-UTF-8.
[[nodiscard]] QString decode(const QByteArray& bytes, TextEncoding* encoding);

// The line end a text uses ("\r\n", "\r" or "\n"): the first one found; "\n" without any.
[[nodiscard]] QString lineEndOf(const QString& text);
// Every line end of `text` (which may be any mix) made `end`.
[[nodiscard]] QString withLineEnds(const QString& text, const QString& end);

// The page's HTML in `encoding` (its byte-order mark included); a character the encoding
// cannot hold becomes a decimal character reference.
[[nodiscard]] QByteArray encode(const QString& html, TextEncoding encoding);

// The encoding a page's charset declaration names (the first "charset=" of a meta tag):
// UTF-8, or Windows-1252 for the names browsers read as it; nothing without a
// declaration or for another encoding.
[[nodiscard]] std::optional<TextEncoding> declaredEncoding(const QString& html);

// The encoding to write `html` in: the one its file was read in (`readIn`), unless the
// page now declares another one than it did when read (`declaredWhenRead`), as a page
// cleaned by a tool that rewrites the declaration does; then the declared one, so that
// the declaration stays true.
[[nodiscard]] TextEncoding encodingToWrite(const QString& html, TextEncoding readIn,
                                           std::optional<TextEncoding> declaredWhenRead);

// How many ASCII letters and digits of a page's text a reader sees, read the lenient
// way: a tag ends at its first ">" unless a quoted value holds it, and a quote that runs
// into further markup was never closed. Scripts, styles, comments and character
// references do not count. Compared with what the engine kept of the page, it tells
// text the engine's parser took away.
[[nodiscard]] qsizetype textLetters(const QString& html);

} // namespace platform::PageText
