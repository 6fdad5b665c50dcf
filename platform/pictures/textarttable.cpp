/*
 * Pairs the six toolbar slots of the text art program with icon names and command texts.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// "Save" shows the save-as picture, matching its command.
constexpr Slot rows[] = {
    {"Undo", "edit-undo", "Undo the last change to the text art"},
    {"Save", "document-save-as", "Save the picture as a file"},
    {"Print", "document-print", "Print the picture"},
    {"Preview", "document-print-preview", "Preview the printout"},
    {"Copy", "edit-copy", "Copy the picture"},
    {"Paste", "edit-paste", "Paste text"},
};
} // namespace
const Table textArt{rows};
} // namespace pictures::tables
