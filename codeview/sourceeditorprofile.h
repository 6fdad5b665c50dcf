#pragma once

#include "editorutils/declares.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

namespace codeview {

// A command number registered with the code editor control and the key that sends it.
struct RegisteredCommand {
    int number = 0;
    QKeySequence key;
};

// Where the window's Tools and Help menus come from.
enum class MenuSource {
    Lent, // the host's menu of the same role pops up
    Own,  // the program fills the window's own menu
};

// Everything in which one program's source editor window differs from another's:
// captions, shortcuts, message titles and switches. The window reads these and
// holds no program's texts of its own.
struct SourceEditorProfile {
    // Settings application (INI file) of the window's placement and language.
    QString settingsApplication;
    // The first word of the placement keys ("MainLeft", "MainTop", …). A window that
    // shares its settings application with the main window that holds it needs words
    // of its own, or each window reopens where the other closed.
    QString placementKeys = QStringLiteral("Main");
    // The caption until an opener sets another.
    QString caption;

    // Whether a main window drives the window through the mode word: activation
    // by mode and the hand-back buttons "Save Code", "Insert Code", "Update Code",
    // "Set object" and "Cansel". Without it the window is the program's own.
    bool handsBack = true;

    // Texts of the status bar panels after the path panel.
    QStringList extraStatusPanels;

    // Shortcut of "&Goto Line...".
    QKeySequence gotoShortcut;
    // Command numbers the program registers with the control.
    QList<RegisteredCommand> registeredCommands;

    MenuSource toolsMenu = MenuSource::Lent;
    MenuSource helpMenu = MenuSource::Lent;
    // The View menu's "Send to &Pad" and the "&Plugs" menu.
    bool hasSendToPad = true;
    bool hasPlugs = true;
    // The window's own File items (New, Open, Save, Save As, Exit); off for a
    // program that brings its own. The Run item, the snippet menus, the "="
    // attribute help, the tool bar, the memo list, the colour memories and Text
    // Stats are every program's.
    bool sharedCommands = true;
    // The View menu's "Line &Break" (a program may bring its own line breaking).
    bool hasLineBreak = true;

    // Snippet and tool bar items by object name: captions that differ from the
    // shared ones, and items the program lacks.
    QHash<QString, QString> captions;
    QStringList absentItems;
    // "&File Control" stands as the last form object instead of under the
    // wizards and scripts.
    bool fileControlIsFormObject = false;

    // The memo "Store" takes selections of at least this many characters.
    int memoMinimumLength = 3;
    // Choosing a memo item gives the editor the focus (otherwise it stays in the list).
    bool memoChoiceFocusesEditor = true;
    // A selected colour text ("#...") is taken into the text-colour memory.
    bool takesColourFromSelection = true;
    // Tool tips of the back-colour memory at start and of the two palette buttons.
    QString backColourTip = QStringLiteral("#000000");
    QString paletteTip;
    // Title of the message that reports a failure of a command run from the main
    // tool bar; empty: the command reports as it does from its menu.
    QString toolbarErrorTitle;

    // At load: the HTML editor only checks the stored language's item (its
    // "&HTML" item is checked from the start); the source editor program checks
    // the stored item once the language files are in and colours the text with it.
    bool appliesLanguageAtLoad = false;
    // The source editor program takes the font name from its own key "name"
    // ("0" keeps the control's font) instead of the shared display settings.
    bool fontNameFromNameKey = false;

    // Rules of the memo list file.
    Declares::ListRules memoRules = Declares::ListRules::HtmlEditor;

    // Message titles.
    QString printerSetupErrorTitle; // a failed printer setup
    QString handBackErrorTitle;     // a failed Insert / Update Code / Set object
    QString saveCodeErrorTitle;     // a page file that cannot be written by Save Code

    // What the main window shows after Save Code on a page that still has no file.
    QString untitledPageStatus;
    QString untitledPageCaption;
};

// The HTML editor's window (Lumbrae), opened and handed back by its main window.
[[nodiscard]] SourceEditorProfile htmlEditorProfile();
// The source editor program's main window (Corvello).
[[nodiscard]] SourceEditorProfile sourceEditorProgramProfile();

} // namespace codeview
