/*
 * Supplies the pictures of an HTML page editor from one table that serves its tool bars, status
 * bar, status panels and menus. Each row joins a key to an icon name and a description. Some keys
 * stand for commands, while others stand for a state, such as the current mode or the kind of
 * object selected, so the picture shown for these depends on which key the caller asks for. Menu
 * rows are keyed by item name, which is what pictureActions compares with an action's object name.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// Keys are matched as data, so irregular spellings such as mnuditUndo and mnuEditSelctall must
// equal the names used in the interface; correcting one here alone would leave that item without
// its picture. Table and TABLE differ only in case and serve different places, a tool bar command
// and a selection indicator, though both use insert-table. ON and OFF are two pictures for one
// button: ON gives document-preview and OFF gives document-edit. Commands offered in both bar and
// menu repeat the icon name, as Save and FileSave do with document-save.
constexpr Slot rows[] = {
    // The main tool bar, by button key.
    {"New", "document-new", "Open a new HTML document"},
    {"Open", "document-open", "Open a page"},
    {"Save", "document-save", "Save the page"},
    {"Print", "document-print", "Print the page"},
    {"Preview", "document-print-preview", "Preview the page as printed"},
    {"Cut", "edit-cut", "Cut the selection"},
    {"Copy", "edit-copy", "Copy the selection"},
    {"Paste", "edit-paste", "Paste"},
    {"Bold", "format-text-bold", "Bold"},
    {"Italic", "format-text-italic", "Italic"},
    {"Underline", "format-text-underline", "Underline"},
    {"Left", "format-justify-left", "Align left"},
    {"Center", "format-justify-center", "Centre"},
    {"Right", "format-justify-right", "Align right"},
    {"Bullets", "format-list-unordered", "A bulleted list"},
    {"Numbers", "format-list-ordered", "A numbered list"},
    {"Outdent", "format-indent-less", "Indent less"},
    {"Indent", "format-indent-more", "Indent more"},
    {"Color", "format-text-color", "The text colour (its menu: back and link colours)"},
    {"Font", "font", "Choose the font"},
    {"Picture", "insert-image", "Insert a picture"},
    {"Hyperlink", "insert-link", "Make a link"},
    {"Table", "insert-table", "Insert a table"},
    // The second band's picture buttons ("GO" keeps its caption).
    {"Command4", "format-text-color", "Text Force Color"},
    {"Command5", "format-fill-color", "Text Back Color"},
    {"Command3", "code-context", "Quick view of the selected object's source"},
    {"Command6", "view-web-browser-dom-tree", "The page objects map"},
    // The status bar's buttons, by picture key: the preview button shows the mode
    // the page is in.
    {"DATA", "document-new-from-template", "Insert a web model"},
    {"ON", "document-preview", "Preview mode: the page is shown as browsed"},
    {"OFF", "document-edit", "Edit mode: the page is edited"},
    {"CODE", "format-text-code", "Edit the source code"},
    // The status panels' pictures beside their text, and the properties button
    // over the page, by what is selected.
    {"IE", "text-html", "Panel 1: the page being edited"},
    {"ERR", "dialog-error", "Panel 2: the page reported a failure"},
    {"A", "insert-link", "A link is selected"},
    {"IMG", "image-x-generic", "A picture is selected"},
    {"TABLE", "insert-table", "A table is selected"},
    {"T", "edit-select-text", "Text or a form is selected"},
    {"CTRL", "view-form-action", "A form control is selected"},
    // Menu items, by name.
    {"FileNew", "document-new", "New Project"},
    {"FileNewWindow", "window-new", "New Window"},
    {"FileOpen", "document-open", "Open Page"},
    {"FileSave", "document-save", "Save HTML"},
    {"FileSaveAs", "document-save-as", "Save As HTML"},
    {"mnuFilePrintPreview", "document-print-preview", "Print Preview"},
    {"mnuFilePrint", "document-print", "Print"},
    {"FileExit", "application-exit", "Exit"},
    {"mnuditUndo", "edit-undo", "Undo"},
    {"mnuditRedo", "edit-redo", "Redo"},
    {"mnuEditCut", "edit-cut", "Cut"},
    {"mnuEditCopy", "edit-copy", "Copy"},
    {"mnuEditPaste", "edit-paste", "Paste"},
    {"mnuEditSelctall", "edit-select-all", "Select All"},
    {"mnuEditFind", "edit-find", "Find Text"},
};
} // namespace
// The rows have static storage, so they last as long as the program and the table can be used
// without anyone owning or freeing them.
const Table lumbrae{rows};
} // namespace pictures::tables
