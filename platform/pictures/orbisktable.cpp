/*
 * Defines three tables of slot, icon name and command text: the frame's two bands, the search
 * categories and the browser window's buttons. Each is a view over a constant array in this file,
 * so a lookup copies no rows and the pointers find() returns stay valid for the life of the
 * program.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// "Save" carries the save-as picture, in keeping with its command. The three Popup slots give each
// popup setting a picture of its own: window-new, dialog-question and window-close.
constexpr Slot rows[] = {
    // The first band: documents, pages, popups and the suite's other programs.
    {"New", "document-new", "A new text document"},
    {"Ie", "internet-web-browser", "A new browser window"},
    {"Open", "document-open", "Open a web page"},
    {"Save", "document-save-as", "Save the active page as"},
    {"Print", "document-print", "Print the active page"},
    {"Preview", "document-print-preview", "Print preview of the page"},
    {"Copy", "edit-copy", "Copy the selected objects"},
    {"Paste", "edit-paste", "Paste (in edit mode)"},
    {"PopupON", "window-new", "Let every popup window open"},
    {"PopupASK", "dialog-question", "Ask before a popup window opens"},
    {"PopupOFF", "window-close", "Close every popup window"},
    {"Offline", "network-offline", "Work offline from the disk cache"},
    {"capture", "spectacle", "Start the screen capture"},
    {"Gallery", "draw-brush", "Start the paint program"},
    {"Pad", "accessories-text-editor", "Start the text editor"},
    {"Lumbrae", "text-html", "Start the web page editor"},
    // The second band: what the page holds.
    {"Source", "view-web-browser-dom-tree", "The page's source"},
    {"Code", "format-text-code", "Edit the page's source code"},
    {"Links2", "view-list-text", "The page's links as text"},
    {"Links", "link", "The page's links as a page"},
    {"Mails", "mail-message", "The page's mail addresses"},
    {"Downloads", "download", "The page's downloads"},
    {"Style", "window", "How the windows are arranged"},
};
} // namespace
// const alone would keep this name private to the file; the extern declaration in tables.h is what
// lets other sources link to it.
const Table orbiskFrame{rows};
} // namespace pictures::tables

namespace pictures::tables {
namespace {
// The match takes the whole slot, so "Category1" does not catch "Category10" and the order of the
// rows is free.
constexpr Slot categoryRows[] = {
    {"Category1", "globe", "Search the web"},
    {"Category2", "applications-multimedia", "Search media"},
    {"Category3", "folder-documents", "Search files"},
    {"Category4", "application-rss+xml", "Search news"},
    {"Category5", "format-text-code", "Search source code"},
    {"Category6", "x-office-address-book", "Search the yellow pages"},
    {"Category7", "documentation", "Search encyclopedias"},
    {"Category8", "mail-message", "Search mail addresses"},
    {"Category9", "image-x-generic", "Search images"},
    {"Category10", "view-financial-list", "Search shops and auctions"},
};
} // namespace
const Table orbiskCategories{categoryRows};
} // namespace pictures::tables

namespace pictures::tables {
namespace {
// Kept apart from the frame's rows, so a browser window's slot is found only when orbiskBrowser is
// the table passed.
constexpr Slot browserRows[] = {
    {"Back", "go-previous", "Go back"},
    {"Forward", "go-next", "Go forward"},
    {"Stop", "process-stop", "Stop loading"},
    {"Refresh", "view-refresh", "Load the page again"},
    {"Home", "go-home", "Go to the home page"},
    {"Search", "system-search", "Show the frame's search bar"},
    {"UP", "view-fullscreen", "The full screen style"},
};
} // namespace
const Table orbiskBrowser{browserRows};
} // namespace pictures::tables
