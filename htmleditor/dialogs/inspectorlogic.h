#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The attribute inspector works on a text copy of the selected element's HTML:
// it finds attributes by text search from a fixed lookup list per tag and changes
// them by replacing text. These are its searches and rules, without widgets.
namespace htmleditor::inspector {

// The lookups for a tag word ("TABLE", "IMG"; exact case), the common "Id=",
// "style=", "class=" included where they apply.
[[nodiscard]] QStringList lookupsFor(const QString& tagWord);

// The item one lookup finds in the copy: the attribute as the page writes it,
// "=" and its value (with its quotes), or the bare word of a valueless
// attribute. Nothing when not found, or when the item would be 4 characters or
// fewer (a quoted value without its closing quote before a stop character).
[[nodiscard]] std::optional<QString> ScanAttribute(const QString& copy, const QString& lookup);

// Every item of a tag word's lookups, in lookup order.
[[nodiscard]] QStringList scanElement(const QString& copy, const QString& tagWord);

// Replaces `oldText`, matched without regard to case as a whole word (no letter
// or digit on either side), by `newText`: the first match, or every match
// present when `local` (a match inside an inserted text is never taken again).
// Returns how many were replaced.
int ReplaceAttributeText(QString& copy, const QString& oldText, const QString& newText, bool local);

// The working copy in the form the editors read: a quoted value made only of
// letters, digits, "#", "-" and "_" loses its quotes (width="500" → width=500;
// src="a.gif" and width="50%" keep them). Only inside start tags.
[[nodiscard]] QString bareValueForm(const QString& outerHtml);

// The editor an item gets when it is loaded.
struct ItemEditor {
    enum class Kind { None, Colour, Align, VAlign, Style };
    Kind kind = Kind::None;
    bool picture = false;   // the picture and hyperlink buttons
    bool local = false;     // the scope switches to "Local"
    QString colourValue;    // the colour button's face, as colour text
    QString colourPrefix;   // what a picked colour is written after
    QString listText;       // the alignment list's edit text
    int selectionStart = 0; // the value box selection the alignment lists set
    int selectionLength = 0;
    bool actionCaret = false; // "action=": caret after "=", no number editor
};

[[nodiscard]] ItemEditor editorFor(const QString& item);

// Where the caret goes after an item is loaded and whether the number editor shows.
struct NumberFocus {
    int caret = 0;          // caret position (characters before it)
    int selectionLength = 0;
    bool numberEditor = false;
    QString number;         // the number box's text
};

[[nodiscard]] NumberFocus focusNumbers(const QString& valueText);

} // namespace htmleditor::inspector
