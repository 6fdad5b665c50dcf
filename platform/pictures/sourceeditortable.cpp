/*
 * Pairs the source editor's toolbar slots with icon names and command texts. A caller passes the
 * Table and a slot to icon(), which finds the row and loads the picture its icon name stands for.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// "Left", "Center" and "Right" are the alignment buttons; "Bulet" is matched letter for letter, so
// the row and the caller must keep the same spelling.
constexpr Slot rows[] = {
    {"New", "document-new", "A new HTML document"},
    {"Open", "document-open", "Open files"},
    {"Save", "document-save", "Save the file"},
    {"Print", "document-print", "Print the document"},
    {"Preview", "document-print-preview", "Preview the page"},
    {"Cut", "edit-cut", "Cut"},
    {"Copy", "edit-copy", "Copy"},
    {"Paste", "edit-paste", "Paste"},
    {"Bold", "format-text-bold", "Bold tags around the selection"},
    {"Italic", "format-text-italic", "Italic tags around the selection"},
    {"Underline", "format-text-underline", "Underline tags around the selection"},
    {"Left", "format-justify-left", "Paragraph aligned left"},
    {"Center", "format-justify-center", "Paragraph centred"},
    {"Right", "format-justify-right", "Paragraph aligned right"},
    {"Bulet", "format-list-unordered", "A bulleted list"},
    {"Number", "format-list-ordered", "A numbered list"},
    {"Block", "format-text-blockquote", "A block quotation"},
    {"Color", "format-text-color", "Insert a colour"},
    {"Font", "font", "Choose a font"},
    {"Picture", "insert-image", "Insert a picture"},
    {"Hyperlink", "insert-link", "Insert a hyperlink"},
    {"Table", "insert-table", "Insert a table"},
    {"Find", "edit-find", "Find"},
};
} // namespace
const Table sourceEditor{rows};
} // namespace pictures::tables
