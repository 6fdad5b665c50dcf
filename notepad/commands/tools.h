#pragma once

#include "platform/core/launcher.h"

#include <QString>
#include <QStringList>

namespace scrivane {

// The notepad's Tools menu: the suite's other programs, started from the
// install folder, some with the current file.
namespace NotepadTools {

constexpr int kFirst = 1;
constexpr int kLast = 6;

struct Command {
    QString program;          // the executable's name in the install folder
    QStringList arguments;    // the file path as one argument, or nothing
};

// The menu caption of item `index` (1 to 6).
[[nodiscard]] QString caption(int index);
// What item `index` starts for the document at `path` (empty while untitled).
// The web editor takes the file only when it ends in ".htm" or "html" (any case).
[[nodiscard]] Command command(int index, const QString& path);

// The failure box's text.
inline const QString kNotConnected = QStringLiteral("Module Not Connected !!! ");

// Starts item `index`; a failed start is returned for the caller's message box.
[[nodiscard]] platform::LaunchResult start(const platform::Launcher& launcher, int index, const QString& path);

} // namespace NotepadTools

} // namespace scrivane
