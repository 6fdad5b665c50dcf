/*
 * Gives menu items their standard pictures. applyMenuIcons walks a menu and its submenus, hands
 * each plain item's text to menuIcon, and sets whatever icon comes back. menuIcon reduces the text
 * to the bare caption, looks for it in the menuCommands rows and asks named() for the icon of the
 * matching row. Adding a command therefore takes one row, written without accelerator, dots or
 * shortcut.
 */
#include "platform/pictures/menus.h"
#include "platform/pictures/tables.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>

namespace pictures::tables {
namespace {
// Slot: the caption as the user reads it. Only commands a standard picture means
// are here; the rest of a menu stays words.
constexpr Slot rows[] = {
    // Files and windows.
    {"New", "document-new", "A new document or window"},
    {"New Document", "document-new", "A new document"},
    {"New Explorer", "internet-web-browser", "A new browser window"},
    {"Open", "document-open", "Open a file"},
    {"Open File", "document-open", "Open a file"},
    {"Save", "document-save", "Save the file"},
    {"Save As", "document-save-as", "Save under another name"},
    {"Print", "document-print", "Print"},
    {"Print to", "document-print", "Print through the printer dialog"},
    {"Print Content", "document-print", "Print the text"},
    {"Print Preview", "document-print-preview", "Print preview"},
    {"Preview", "document-preview", "Preview the file"},
    {"Properties", "document-properties", "The file's properties"},
    {"Send Mail", "mail-send", "Send by mail"},
    {"Close", "document-close", "Close the document or window"},
    {"Exit", "application-exit", "Leave the program"},
    // Editing.
    {"Undo", "edit-undo", "Undo the last change"},
    {"Redo", "edit-redo", "Redo the change undone"},
    {"Cut", "edit-cut", "Cut the selection"},
    {"Copy", "edit-copy", "Copy the selection"},
    {"Paste", "edit-paste", "Paste"},
    {"Delete", "edit-delete", "Delete the selection"},
    {"Select All", "edit-select-all", "Select everything"},
    {"Find", "edit-find", "Find"},
    {"Find Text", "edit-find", "Find text"},
    {"Find Hex", "velmora-find-bytes", "Find bytes"},
    {"Find Next", "go-down-search", "Find the next match"},
    {"Find Previous", "go-up-search", "Find the previous match"},
    {"Replace", "edit-find-replace", "Find and replace"},
    {"Replace Text", "edit-find-replace", "Find and replace text"},
    {"Replace Hex", "edit-find-replace", "Find and replace bytes"},
    {"Find and Replace", "edit-find-replace", "Find and replace"},
    {"Spell Check text", "tools-check-spelling", "Check the spelling"},
    {"Text Font", "preferences-desktop-font", "The text's font"},
    {"Insert Picture", "insert-image", "Insert a picture"},
    // Pages.
    {"Back", "go-previous", "Go back"},
    {"Backward", "go-previous", "Go back"},
    {"Forward", "go-next", "Go forward"},
    {"Home", "go-home", "Go to the home page"},
    {"Home Page", "go-home", "Go to the home page"},
    {"Stop", "process-stop", "Stop loading"},
    {"Refresh", "view-refresh", "Load the page again"},
    {"Favorites", "bookmarks", "The favourites"},
    // Settings and help.
    {"Options", "configure", "The program's options"},
    {"Editor Options", "configure", "The editor's options"},
    {"Downloader Options", "configure", "The downloader's options"},
    {"Internet Options", "preferences-system-network", "The system's internet options"},
    {"Help", "help-contents", "The program's help"},
    {"Fast Help", "help-contents", "The program's help"},
    {"About", "help-about", "About the program"},
};
} // namespace
// menuIcon walks this table itself instead of calling find(), because find() compares
// case-sensitively.
const Table menuCommands{rows};
} // namespace pictures::tables

namespace pictures {

QIcon menuIcon(const QString& caption)
{
    // "Print Pre&view...\tCtrl+F2" is read "Print Preview".
    QString plain = caption.section(QLatin1Char('\t'), 0, 0);
    // "&&" stands for a real ampersand, so it is parked as \x01 while the single accelerator marks
    // go: "Cut && Pa&ste" becomes "Cut & Paste".
    plain.replace(QLatin1String("&&"), QLatin1String("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // Static, so the pattern is compiled once. It takes three dots or the single ellipsis
    // character, only at the end of the caption.
    static const QRegularExpression ellipsis(QStringLiteral("(\\.\\.\\.|\u2026)\\s*$"));
    plain.remove(ellipsis);
    // Trims the ends and folds inner runs of spaces, so "Save  As " still meets the row "Save As".
    plain = plain.simplified();
    // The whole caption must match: "Save All" finds no row, although "Save" has one.
    for (const Slot& row : tables::menuCommands)
        if (plain.compare(QLatin1String(row.slot), Qt::CaseInsensitive) == 0)
            return named(QString::fromLatin1(row.iconName));
    return QIcon();
}

// The menu must not be null. Only items present at the call are covered; those added later need
// another call.
void applyMenuIcons(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        if (QMenu* sub = item->menu()) {
            // The item that opens a submenu gets no picture itself; only the entries inside are
            // handled.
            applyMenuIcons(sub);
            continue;
        }
        // Because items with an icon are passed over, a repeated call leaves earlier pictures
        // alone.
        if (item->isSeparator() || item->isCheckable() || !item->icon().isNull())
            continue;
        const QIcon icon = menuIcon(item->text());
        if (!icon.isNull())
            item->setIcon(icon);
    }
}

void applyMenuIcons(const QList<QAction*>& menuBarItems)
{
    for (QAction* item : menuBarItems)
        if (QMenu* menu = item->menu())
            applyMenuIcons(menu);
}

} // namespace pictures
