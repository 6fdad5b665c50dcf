/*
 * Lists the notepad's button slots and two link pictures, each with its icon name and command
 * text, as one Table.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// Slots are matched whole and case-sensitively by find(), so "Mail it", the send button, and
// "Mail", the link picture, stay apart although one begins with the other.
constexpr Slot rows[] = {
    {"New", "document-new", "A new empty document"},
    {"Open", "document-open", "Open a file"},
    {"Save", "document-save", "Save the file"},
    {"Print", "document-print", "Print the document"},
    {"Cut", "edit-cut", "Cut the selection"},
    {"Copy", "edit-copy", "Copy the selection"},
    {"Paste", "edit-paste", "Paste"},
    {"Delete", "edit-delete", "Delete the selection"},
    {"Select All", "edit-select-all", "Select the whole text"},
    {"Undo", "edit-undo", "Undo the last change"},
    {"Redo", "edit-redo", "Redo the change undone"},
    {"Find", "edit-find", "Find and replace"},
    {"Mail it", "mail-send", "Send the document by mail"},
    // Status panel 1 while the pointer rests on a link.
    {"Link", "globe", "The word under the pointer is a web link"},
    {"Mail", "mail-message", "The word under the pointer is a mail address"},
};
} // namespace
const Table notepad{rows};
} // namespace pictures::tables
