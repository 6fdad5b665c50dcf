/*
 * Holds two lookup tables, one for the document band's buttons and one for the search row and the
 * options dialog. icon() and find() take either as a Table and compare a button's slot with the
 * rows from the top; the first equal row gives the icon name.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// Slots are compared case-sensitively: "Preview" gives the print preview picture and "preview" the
// symbols table. A slot's spelling, "Bulet" included, is the key itself, so changing it here alone
// makes the lookup return a null icon.
constexpr Slot rows[] = {
    // The document band's toolbar, in its order.
    {"New", "document-new", "A new text document"},
    {"Ie", "internet-web-browser", "A new browser window"},
    {"Open", "document-open", "Open a text file"},
    {"Save", "document-save-as", "Save the document as"},
    {"Print", "document-print", "Print the document"},
    {"Preview", "document-print-preview", "Print preview"},
    {"Cut", "edit-cut", "Cut the selected text or object"},
    {"Copy", "edit-copy", "Copy the selected text or object"},
    {"Paste", "edit-paste", "Paste text or an object"},
    {"Bold", "format-text-bold", "Bold"},
    {"Italic", "format-text-italic", "Italic"},
    {"Underline", "format-text-underline", "Underline"},
    {"Bulet", "format-list-unordered", "A bullet"},
    {"Align Left", "format-justify-left", "Align left"},
    {"Center", "format-justify-center", "Centre"},
    {"Align Right", "format-justify-right", "Align right"},
    {"Find", "edit-find-replace", "Find and replace text"},
    {"Color", "format-text-color", "The text colour"},
    {"Font", "preferences-desktop-font", "The text font"},
    {"clock", "clock", "Insert the time and date"},
    {"preview", "character-set", "Insert a symbol from the symbols table"},
    {"Camera", "insert-image", "Insert a picture"},
    {"Excel", "x-office-spreadsheet", "Insert an office or other program's object"},
    {"Drawing", "document-send", "Send the document to the word processor"},
    {"SendMail", "mail-send", "Send the document by mail as text"},
};
} // namespace
const Table orbiskDocument{rows};
} // namespace pictures::tables

namespace pictures::tables {
namespace {
// Needs a name other than rows, since both unnamed namespaces in one source file are the same
// namespace.
constexpr Slot searchRows[] = {
    // The search row's buttons beside the query box.
    {"Command3", "tools-check-spelling", "Check the query's spelling"},
    {"Command4", "edit-paste", "Paste the clipboard as the query"},
    {"Command2", "edit-copy", "Copy the query to the clipboard and empty the box"},
    // The options dialog's button beside each program path.
    {"Browse", "document-open", "Choose the program's file"},
};
} // namespace
const Table orbiskSearch{searchRows};
} // namespace pictures::tables
