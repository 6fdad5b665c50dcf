#pragma once

#include <QString>

#include <vector>

// The text rules behind the document window's Format and find commands: case
// conversions of a selection's plain text, the find options of the find dialog,
// and where a Replace All replaces. Plain functions, so they are tested without
// a window.
namespace shell::EditCommands {

// The conversions map character by character, so the result is as long as the
// text and each character can keep its format.
// Every letter small / every letter a capital.
[[nodiscard]] QString lowerCase(const QString& text);
[[nodiscard]] QString upperCase(const QString& text);
// The first letter of every word a capital and every other letter small; words
// are separated by the characters 0, 9, 10, 11, 12, 13 and 32 (and the line and
// paragraph separators of a rich-text document), so "the QUICK
// brown fox" becomes "The Quick Brown Fox".
[[nodiscard]] QString sentenceCase(const QString& text);

// Vertical offsets of Sub Script, Super Script and NO Script, in twips.
constexpr int kSubScriptOffset = -55;
constexpr int kSuperScriptOffset = 55;

// The find options value of the two check boxes: whole word 2, match case 4
// (the rich-text control's own values).
[[nodiscard]] int findOptions(bool wholeWord, bool matchCase);

// The first match of `what` in `text` at or after `start` with the rich-text
// control's find rules (case ignored unless match case; with whole word, a
// match's first and last characters must not continue a word of letters, digits
// and "_"); -1 when there is none or `what` is empty.
[[nodiscard]] int find(const QString& text, const QString& what, int start, int options);

// Replace All as the dialog runs it: search from the start, replace the match,
// go on searching after the inserted replacement, until nothing is found. The
// answer is the start of every replaced match in the ORIGINAL text, in order:
// each match that stood in the text before the command is replaced once, a
// replacement that contains the search text is never searched again, and the
// whole-word test at a match right after a replacement sees the replacement's
// last character, as the sequential search does.
[[nodiscard]] std::vector<int> replaceAllMatches(const QString& text, const QString& what,
                                                 const QString& replacement, int options);

// The summary of a Replace All that replaced `count` matches.
[[nodiscard]] QString replaceAllSummary(long long count);

} // namespace shell::EditCommands
