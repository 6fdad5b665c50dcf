#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

// The question every editor asks before it writes an edit of a file it read as
// Windows-1252 only because the file declares no charset and is not UTF-8: which charset
// the file is really in. One dialog for all of them, so that they ask alike.
namespace CharsetQuestion {

// The charsets offered, by the names browsers give them (lower case), Windows-1252 (the
// guess) first; only those the suite reads and writes. UTF-8 is among them: a file of UTF-8
// with more stray bytes than a few is no UTF-8 to the reading, but may be UTF-8 all the
// same, its stray bytes then kept as the bytes they are.
[[nodiscard]] QList<QByteArray> offered();

// Asks which charset `fileName` is in. The charset chosen (Windows-1252 confirms the
// guess), or nothing when the user cancels: nothing is then to be written. `misfit`: the
// charset a declaration the user typed names, which the file's bytes are not
// (TextFileRecord::typedMisfit); the question says so, and that the declaration is saved
// naming the charset chosen.
[[nodiscard]] std::optional<QByteArray> ask(QWidget* parent, const QString& title, const QString& fileName,
                                            const QByteArray& misfit = {});

// While a hook is set, it answers in place of the dialog (tests, and runs without a
// user); it is given the question's text.
using Hook = std::function<std::optional<QByteArray>(const QString& question)>;
void setHook(Hook hook);

} // namespace CharsetQuestion
} // namespace platform
