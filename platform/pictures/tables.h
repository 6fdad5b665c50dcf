#pragma once

#include "platform/pictures/pictures.h"

// One table per program: slot -> icon name -> the command it stands for.
namespace pictures::tables {

extern const Table hexEditor;     // Tamboret's toolbar
extern const Table magnifier;     // Zoom's toolbar and check buttons
extern const Table textArt;       // Glyphora's frame toolbar
extern const Table styleSheet;    // Stylumen's toolbar
extern const Table sourceEditor;  // the source editor's main toolbar
extern const Table orbiskFrame;   // Orbisk's two browser bands
extern const Table orbiskCategories; // Orbisk's search categories
extern const Table orbiskBrowser;  // an Orbisk browser window's buttons
extern const Table notepad;       // Scrivane's toolbar and link pictures
extern const Table lumbrae;       // Lumbrae's tool bands, status buttons and menus
extern const Table pictureEditor; // the picture editor's tool bar and menus
extern const Table capture;       // capture's toolbar and menus

} // namespace pictures::tables
