#pragma once

#include <QByteArray>
#include <QString>

// Text forms of an Internet message: header values that cannot break out of
// their header, encoded words for non-ASCII text, parameters of any length and
// characters, base64 in lines, and a part boundary that the data does not hold.
namespace MimeText {

// `value` without CR, LF or other control characters (a tab is kept), so a value
// can never start a header of its own.
[[nodiscard]] QString headerSafe(const QString& value);

// One header line (or a folded run of lines) "Name: value", without the final
// CR LF. Non-ASCII text, text that looks like an encoded word, and text too long
// for one line become UTF-8 encoded words.
[[nodiscard]] QByteArray textHeader(const QByteArray& name, const QString& value);

// The same for a list of addresses separated by commas: display names that are
// not ASCII become encoded words; the addresses themselves stay as written.
[[nodiscard]] QByteArray addressHeader(const QByteArray& name, const QString& value);

// The parameter `name` with `value`, as the lines that follow a header ending
// in ";": a tab, name="value" when the value is short printable ASCII, else the
// value in UTF-8 percent form split over continued sections. Lines are joined
// with CR LF, the last one without it.
[[nodiscard]] QByteArray parameterLines(const QByteArray& name, const QString& value);

// `data` in base64, 76 characters a line, each line ended by CR LF.
[[nodiscard]] QByteArray base64Lines(const QByteArray& data);

// `text` in UTF-8 with every line end (CR LF, CR or LF) written as CR LF.
[[nodiscard]] QByteArray crlfText(const QString& text);

// Whether every line of `data` (split at CR LF) is at most 998 bytes and no byte is NUL.
[[nodiscard]] bool fitsMailLines(const QByteArray& data);
[[nodiscard]] bool isAscii(const QByteArray& data);

// The part boundary "_NextPart_001_" when `data` does not hold it, else the first
// of "_NextPart_002_", "_NextPart_003_", ... that it does not hold.
[[nodiscard]] QByteArray partBoundary(const QByteArray& data);

} // namespace MimeText
