#pragma once

// The table's drivers, for sequences of the charsets' tests that go beyond the table's
// one sequence: the same user's ways into each editor.
#include "tests/charsets/guessedtable.h"

#include <memory>

namespace guessedtable {

[[nodiscard]] std::unique_ptr<EditorDriver> makeScrivaneDriver(const QString& folder);
[[nodiscard]] std::unique_ptr<EditorDriver> makeCorvelloDriver(const QString& folder);
[[nodiscard]] std::unique_ptr<EditorDriver> makeSourceWindowDriver(const QString& folder);
// Orbisk's document window.
[[nodiscard]] std::unique_ptr<EditorDriver> makeDocumentDriver(const QString& folder);
// Lumbrae: its design view, or (`saveCode`) its source window's Save Code.
[[nodiscard]] std::unique_ptr<EditorDriver> makeLumbraeDriver(const QString& folder, bool saveCode);

} // namespace guessedtable
