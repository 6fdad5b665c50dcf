/*
 * Pairs the style sheet editor's toolbar slots with icon names and command texts.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// "Preview" shows the source code picture, as its command says, not the print preview used in
// other tables.
constexpr Slot rows[] = {
    {"New", "document-new", "A new style sheet"},
    {"Open", "document-open", "Open a style sheet"},
    {"Save", "document-save", "Save the style sheet"},
    {"SaveAs", "document-save-as", "Save the style sheet under another name"},
    {"Preview", "format-text-code", "View the source code"},
    {"Add", "list-add", "Add a class"},
    {"Rename", "edit-rename", "Rename the class"},
    {"Del", "list-remove", "Delete the class"},
};
} // namespace
const Table styleSheet{rows};
} // namespace pictures::tables
