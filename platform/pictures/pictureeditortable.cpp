/*
 * Supplies the picture editor's icons for three kinds of slot in one Table: tool bar buttons,
 * drawing tools by key, and menu items by name. Since all share one array, each slot must be
 * unique; find() stops at the first match and a later duplicate would never show.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
// There is no k7 row, so asking for "k7" gives a null icon. "Save" on the tool bar shows the
// save-as picture, while "mnuFileSave" shows the plain save one. Menu spellings such as
// "mnuEditCromp" and "mnupopCopy1" are keys and must equal the string the caller passes.
constexpr Slot rows[] = {
    // The tool bar, by button key; k0 to k12 are the drawing tools.
    {"New", "document-new", "Open a new picture"},
    {"Open", "document-open", "Open a picture"},
    {"Save", "document-save-as", "Save the picture as"},
    {"Copy", "edit-copy", "Copy the picture"},
    {"Paste", "edit-paste", "Paste a picture"},
    {"k0", "select-rectangular", "Select an area to move, copy or crop"},
    {"k1", "draw-freehand", "The pen"},
    {"k2", "draw-eraser", "The eraser"},
    {"k3", "color-fill", "Fill an area"},
    {"k4", "draw-brush", "The brush"},
    {"k5", "tool-spray", "The spray"},
    {"k6", "color-picker", "Pick a colour from the picture"},
    {"k8", "draw-line", "Draw a line"},
    {"k9", "draw-rectangle", "Draw a rectangle"},
    {"k10", "draw-ellipse", "Draw an oval"},
    // The theme's rounded rectangle reads as an oval at tool bar size.
    {"k11", "velmora-rounded-rectangle", "Draw a rectangle with round corners"},
    {"k12", "draw-text", "Write text"},
    {"Font", "font", "The text's font"},
    // Menu items, by name.
    {"mnuFileNew", "document-new", "New"},
    {"mnuFileOpen", "document-open", "Open"},
    {"mnuFileSave", "document-save", "Save"},
    {"mnuFileSaveAs", "document-save-as", "Save As"},
    {"mnuFilePreview", "document-preview", "Preview the picture in a web page"},
    {"mnuFilePrint", "document-print", "Print"},
    {"mnuFileExit", "application-exit", "Exit"},
    {"mnuEditUndo", "edit-undo", "Undo"},
    {"mnuEditCromp", "transform-crop", "Crop"},
    {"mnuEditCut", "edit-cut", "Cut"},
    {"mnuEditCopy", "edit-copy", "Copy"},
    {"mnuEditPaste", "edit-paste", "Paste"},
    {"mnuEditFont", "font", "Font"},
    {"mnupopCut", "edit-cut", "Cut"},
    {"mnupopCopy1", "edit-copy", "Copy"},
    {"mnupopPaste", "edit-paste", "Paste"},
    {"mnupopUndo", "edit-undo", "Undo select"},
};
} // namespace
const Table pictureEditor{rows};
} // namespace pictures::tables
