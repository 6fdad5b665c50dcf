#pragma once

#include <QString>
#include <QStringList>

// Tamboret's command line: one path, maybe split over several arguments.
namespace hexview::CommandLine {

// Blanks at both ends removed; then one pair of surrounding double quotes.
[[nodiscard]] QString StripQuotes(const QString& text);

// The full form of a path, relative ones taken from `workingFolder`; "" when the
// path does not exist (the open then reports it).
[[nodiscard]] QString GetLongPath(const QString& path, const QString& workingFolder);

// The arguments joined with blanks (empty arguments, as some callers send, add nothing).
[[nodiscard]] QString join(const QStringList& arguments);

} // namespace hexview::CommandLine
