#pragma once

#include <QString>

class BrowserHost;
class frmMain;

// The frame's operations that open child windows and keep their tabs.
namespace Module1 {

// The word that stands for "no file", "no text" or "no save-as path".
inline const QString kEmpty = QStringLiteral("EMPTY");

// Opens a browser window on the address with a tab of the picture number; the
// address "Home Page" opens the browser's home page. The tab shows `caption`
// when one is given, else the address.
void OpenBrowserWindow(BrowserHost& frame, const QString& address, int picture, const QString& caption = QString());

// Opens a document window, optionally loading a file ("EMPTY" for none) and
// saving its text as plain text to `saveAs` (a name the suite made in its Temp folder,
// written as its own: never through a link); `mode` 1 HTML view, 2 link mode.
void NewDocumentWindow(frmMain& frame, const QString& path, const QString& caption, int mode, const QString& saveAs);

// Opens a document window holding a text; mode 3 makes, saves and closes it again.
void NewDocumentFromText(frmMain& frame, const QString& text, const QString& caption, int mode,
                         const QString& saveAs);

// Appends and selects the tab of a child: key "hWnd " + handle text.
void AddChildTab(BrowserHost& frame, const QString& source, const QString& handleText, int picture);

// Refreshes the caption, picture (0 keeps it unless the source's ending gives one)
// and tooltip of a child's tab. Nothing happens while only the "Paint" tab exists.
void UpdateChildTab(BrowserHost& frame, const QString& source, const QString& handleText, int picture);

// Removes a child's tab (a window being closed removes its own).
void RemoveChildTab(BrowserHost& frame, const QString& handleText);

// Line wrapping of the active document window: 0 none, 1 at the window's width.
void SetDocumentWordWrap(frmMain& frame, int mode);

// The start-up clipboard tokens: a new document window (without a tab) holding
// the clipboard; "CLIPPASTE_HTM_OBJECT" also turns on HTML colouring. A failure is
// shown in a message box.
void PasteClipboardAsDocument(frmMain& frame, const QString& token);

} // namespace Module1
