/*
 * Pairs the command keys of a hex editor with icon names and descriptions, exported as one table.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// FindHEX names a picture that drawn() paints itself, so the name must match the string tested
// there; an unmatched name gives a null icon from drawn(). FindTXT uses the ordinary edit-find.
constexpr Slot rows[] = {
    {"Open", "document-open", "Open a file"},
    {"Save", "document-save", "Save the file"},
    {"SaveAs", "document-save-as", "Save the file under another name"},
    {"Copy", "edit-copy", "Copy the character under the cursor"},
    {"Paste", "edit-paste", "Paste a character"},
    {"Undo", "edit-undo", "Undo the last change"},
    {"Select", "edit-select", "Select a block"},
    {"FindHEX", "velmora-find-bytes", "Find bytes given in hex"},
    {"FindTXT", "edit-find", "Find text"},
    {"Properties", "document-properties", "The file's properties"},
    {"Preview", "document-preview", "Preview the file"},
};
} // namespace
const Table hexEditor{rows};
} // namespace pictures::tables
