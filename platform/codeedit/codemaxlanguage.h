#pragma once

#include <QString>

namespace platform {

// A language that the code editor colours from word lists of its own. The
// fifteen properties, by number (the language files fill them by number):
//
// | No. | Member            | Type    | Meaning                                                    |
// |-----|-------------------|---------|------------------------------------------------------------|
// |  1  | CaseSensitive     | Boolean | keywords match only in their own letter case               |
// |  2  | Keywords          | text    | words coloured as keywords, separated by blanks            |
// |  3  | Operators         | text    | characters coloured as operators                           |
// |  4  | LineComments      | text    | markers that start a comment running to the line end       |
// |  5  | BlockCommentStart | text    | markers that open a comment (blank-separated, paired with 6)|
// |  6  | BlockCommentEnd   | text    | markers that close it, in the same order                   |
// |  7  | ScopeKeywords1    | text    | words that open a block, coloured as scope keywords        |
// |  8  | ScopeKeywords2    | text    | words that close a block, coloured as scope keywords       |
// |  9  | StringDelimiters  | text    | characters that open and close a string                    |
// | 10  | EscapeChar        | text    | its first character escapes the next one inside a string   |
// | 11  | Terminator        | text    | its first character ends a statement (coloured as operator) |
// | 12  | TagElementNames   | text    | element names known in tags (tagged style)                 |
// | 13  | TagAttributeNames | text    | attribute names known in tags (tagged style)               |
// | 14  | TagEntities       | text    | entity names known after "&" (tagged style)                |
// | 15  | Style             | integer | 0: code; 1: tagged text (<...> tags, &...; entities)       |
//
// In code style, numbers are runs of digits (with letters and dots after the
// first digit). In tagged style, text between tags is tag text; inside a tag
// the first word is the element name and later words are attribute names (all
// names are coloured; known names only make no difference to the colour), and
// strings inside tags use the string delimiters, '"' and '\'' when none are given.
struct CodeMaxLanguage {
    bool CaseSensitive = false;      // 1
    QString Keywords;                // 2
    QString Operators;               // 3
    QString LineComments;            // 4
    QString BlockCommentStart;       // 5
    QString BlockCommentEnd;         // 6
    QString ScopeKeywords1;          // 7
    QString ScopeKeywords2;          // 8
    QString StringDelimiters;        // 9
    QString EscapeChar;              // 10
    QString Terminator;              // 11
    QString TagElementNames;         // 12
    QString TagAttributeNames;       // 13
    QString TagEntities;             // 14
    int Style = 0;                   // 15

    friend bool operator==(const CodeMaxLanguage&, const CodeMaxLanguage&) = default;
};

} // namespace platform
