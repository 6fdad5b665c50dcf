/*
 * Maps the tool bar button keys and menu item names of a screen capture program to icon names,
 * each with a short description. The rows are constant data, and the exported table at the end is
 * built from them. A key is the link to the user interface: pictureActions, given this table,
 * looks up an action's object name here and sets the icon named in the row it finds.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// Each button has a menu row with the same icon name, so a change to one belongs in both: Capture1
// and mnuRectangle both use select-rectangular. Only mnuPrint and mnuExit have no button.
constexpr Slot rows[] = {
    // The tool bar, by button key.
    {"Open", "document-open", "Open a picture"},
    {"SaveIt", "document-save-as", "Save the picture as"},
    {"Capture1", "select-rectangular", "Capture a rectangular area"},
    {"Capture2", "view-fullscreen", "Capture the full screen"},
    {"Copy", "edit-copy", "Copy the picture"},
    {"Paste", "edit-paste", "Paste a picture"},
    {"Crop", "transform-crop", "Select an area to crop"},
    {"ppoint", "x-office-presentation", "Send the picture to the presentation program"},
    {"word", "x-office-document", "Send the picture to the word processor"},
    {"excel", "x-office-spreadsheet", "Send the picture to the spreadsheet"},
    {"mypicture", "edit-image", "Send the picture to the suite's picture editor"},
    {"mspaint", "draw-brush", "Send the picture to Paint"},
    // Menu items, by name.
    {"mnuOpen", "document-open", "Open"},
    {"mnuSave", "document-save-as", "Save As"},
    {"mnuPrint", "document-print", "Print"},
    {"mnuExit", "application-exit", "Exit"},
    {"mnuCopy", "edit-copy", "Copy"},
    {"mnuPaste", "edit-paste", "Paste"},
    {"mnuCrop", "transform-crop", "Crop"},
    {"mnuRectangle", "select-rectangular", "Capture Area"},
    {"mnuFullScreen", "view-fullscreen", "Capture Screen"},
    {"mnuSendMy", "edit-image", "The suite's picture editor"},
    {"mnuSendPaint", "draw-brush", "Paint"},
    {"mnuSendToPP", "x-office-presentation", "The presentation program"},
    {"mnuSendWord", "x-office-document", "The word processor"},
    {"mnuSendExcel", "x-office-spreadsheet", "The spreadsheet"},
};
} // namespace
// A namespace-scope const is local to its file unless an extern declaration precedes it, so the
// include above matters for linking.
const Table capture{rows};
} // namespace pictures::tables
