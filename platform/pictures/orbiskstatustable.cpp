#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
constexpr Slot tabRows[] = {
    // A tab's picture tells what its window shows, by the picture numbers windows give.
    {"1", "image-x-generic", "A picture file; the paint program's tab"},
    {"2", "globe", "A page in a new browser window"},
    {"3", "x-office-document", "A document window"},
    {"4", "window-new", "A popup window"},
    {"5", "go-home", "The first browser window, at the home page"},
    {"8", "download", "A download; the page's downloads"},
    {"9", "applications-multimedia", "A sound or video"},
    {"10", "application-rtf", "A rich text or word processor file"},
    {"11", "mail-message", "Mail; the page's mail addresses"},
    {"12", "application-pdf", "A PDF file"},
    {"13", "application-xml", "An XML file"},
    {"14", "application-x-php", "A server page"},
    {"15", "x-office-spreadsheet", "A spreadsheet"},
    {"16", "process-stop", "A page whose loading was stopped"},
    {"17", "system-search", "Search results"},
    {"18", "link", "The page's links; help and update pages"},
};
} // namespace
const Table orbiskTabs{tabRows};
} // namespace pictures::tables

namespace pictures::tables {
namespace {
constexpr Slot statusRows[] = {
    // A browser window's status pictures (also its window icon), by number.
    {"1", "text-html", "Ordinary status text; a plain page"},
    {"2", "globe", "A web address"},
    {"3", "download", "A file to download"},
    {"4", "applications-multimedia", "A sound or video"},
    {"5", "x-office-document", "A text or office document"},
    {"6", "image-x-generic", "A picture"},
    {"7", "mail-message", "A mail address"},
    {"8", "dialog-warning", "A failed navigation"},
    // The frame's own status pictures.
    {"Image7", "dialog-information", "A message"},
    {"ImageERR", "dialog-error", "An error"},
    // The link under the pointer in a document.
    {"Image4", "mail-message", "A mail address"},
    {"Image5", "download", "A file to download"},
    {"Image6", "globe", "A web link"},
    {"Image8", "applications-multimedia", "A sound or video"},
    // A document window in HTML view.
    {"HtmlDocument", "text-html", "A document shown as HTML"},
};
} // namespace
const Table orbiskStatus{statusRows};
} // namespace pictures::tables
