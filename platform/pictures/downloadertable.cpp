/*
 * Holds the picture table of a downloader window: main toolbar commands, indicators for the kind
 * of address, and two dialog pictures. Each row ties a key to an icon name and a description, and
 * the one exported table is built from all of them. The groups share a single set of keys, so a
 * new key must differ from those in every group, not just its own.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// Keys must stay unique, but icon names may repeat: Downloads and Image5 both use download. Save
// takes document-save-as, while SaveNotes takes document-save.
constexpr Slot rows[] = {
    // The main toolbar.
    {"New", "document-new", "A new downloader window"},
    {"Open", "document-open", "Open a file in the page view"},
    {"Save", "document-save-as", "Save the view as a file"},
    {"Print", "document-print", "Print the view"},
    {"Preview", "document-print-preview", "Print preview of the page"},
    {"Cut", "edit-cut", "Cut the selection"},
    {"Copy", "edit-copy", "Copy the selection"},
    {"Paste", "edit-paste", "Paste"},
    {"Source", "view-web-browser-dom-tree", "The page's source"},
    {"Links", "link", "The page's links"},
    {"Downloads", "download", "The page's downloads"},
    {"Back", "go-previous", "Go back"},
    {"For", "go-next", "Go forward"},
    {"Stop", "process-stop", "Stop loading"},
    {"Refresh", "view-refresh", "Load the page again"},
    {"Home", "go-home", "Go to the home page"},
    {"Favorites", "bookmarks", "Open a favourite"},
    {"Minimized", "view-restore", "The compact window"},
    // The kind of an address: the indicator left of the URL box and the status panel.
    {"Image5", "download", "A file to download"},
    {"Image8", "applications-multimedia", "A sound or video"},
    {"Image4", "mail-message", "A mail address"},
    {"Image6", "globe", "A web page"},
    // The dialogs.
    {"Exists", "dialog-question", "The target file exists: overwrite, resume or cancel"},
    {"SaveNotes", "document-save", "Save the scanned pictures as a page"},
};
} // namespace
// Built from the whole array, so a row added above joins the table without a count to update.
const Table downloader{rows};
} // namespace pictures::tables
