#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Reads the address out of an Internet shortcut file (.URL). The suite writes
// " [Default]" / "BASEURL=<address>" / "" / "[InternetShortcut]" / "URL=<address>";
// other programs write only the "[InternetShortcut]" part.
namespace InternetShortcut {

struct ReadResult {
    bool readable = false; // false: the file could not be read, `error` says why
    QString error;
    QString address;       // empty when the file holds no address
};

// The address is the value of the first line that begins with "BASEURL=" or
// "URL=" (keys matched without regard to case, blanks around the line and the
// value trimmed), taken whole: commas and "URL=" inside the address stay.
// No such line, or an empty value there, gives no address.
[[nodiscard]] ReadResult read(const QString& path);

// The same rule applied to the lines of a file already in memory.
[[nodiscard]] QString addressFromLines(const QStringList& lines);

// The suite's one writer of shortcut files: " [Default]", "BASEURL=", "",
// "[InternetShortcut]", "URL=", every line ended by CR LF. Line breaks in the
// address are dropped so it cannot add keys of its own.
[[nodiscard]] QByteArray bytes(const QString& address);

// The same rule applied to a file's bytes, decoded and split into lines as
// `read` does with a file.
[[nodiscard]] QString addressFromBytes(const QByteArray& bytes);

} // namespace InternetShortcut
} // namespace platform
