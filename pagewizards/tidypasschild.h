#pragma once

#include "pagewizards/tidypass.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A Tidy pass run by the program TidyPass of the install folder, which the caller can
// end at once; and the form its result comes back in.
namespace htmleditor::TidyPassChild {

// The program's file name in the install folder.
inline constexpr const char* kProgram = "TidyPass";

// The result as the program writes it, and read back; nothing when the bytes are not
// such a result (the program ended half way).
[[nodiscard]] QByteArray encode(const TidyPassResult& result);
[[nodiscard]] std::optional<TidyPassResult> decode(const QByteArray& bytes);

// Runs the pass in the program `program` while the calling thread handles its events;
// `control` ends the program at once (the result is then cancelled, nothing out, as a
// pass stopped by its control). Nothing when the program cannot be started: the caller
// runs the pass itself.
[[nodiscard]] std::optional<TidyPassResult> run(const QString& program, const QString& markup,
                                                const QString& configFile, const QString& errorFile,
                                                TidyPassControl& control, TidyPass::LineBreaks lineBreaks,
                                                TidyPass::Form form);

} // namespace htmleditor::TidyPassChild
