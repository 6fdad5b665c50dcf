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
extern const Table downloader;    // the Downloader's toolbar, address kinds and dialogs
extern const Table orbiskDocument; // Orbisk's document band
extern const Table orbiskSearch;  // Orbisk's search row and options dialog buttons
extern const Table orbiskTabs;    // Orbisk's tab pictures, by number
extern const Table orbiskStatus;  // Orbisk's status, link and window pictures
extern const Table menuCommands;  // every program's menu commands, by caption

} // namespace pictures::tables
