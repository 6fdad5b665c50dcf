#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// The suite's HTML colouring into rich text, shared by the document window and
// the notepad: the colours, the rich-text document built from a plain text, the
// colour runs laid over it afterwards, and the colour decisions of live colouring
// while markup is typed. No widget here: the windows apply the results to their
// rich-text controls.
//
// Positions and lengths count in the characters of the plain text as the
// suite's rich-text control gives it (a paragraph end is CR LF).
namespace shell::HtmlColouring {

// Colour numbers, red in the low byte (0x00BBGGRR).
constexpr std::int32_t kPlain = 0x000000;
constexpr std::int32_t kTag = 0xC00000;
constexpr std::int32_t kAttributeName = 0x800080;
constexpr std::int32_t kAttributeValue = 0x008000;
constexpr std::int32_t kBrace = 0x0040C0;
constexpr std::int32_t kComment = 0x808080;

// Every match of the regular expression `patrn` in `textStr` (ECMAScript-style
// syntax, matched without regard to case) replaced by `replStr`. In the
// replacement "$1" to "$99" stand for the groups, "$&" for the match, "$`" and
// "$'" for the text before and after it, "$$" for a "$"; every other character,
// the backslash included, stands for itself. A pattern that does not compile
// leaves the text as it is.
[[nodiscard]] QString ReplaceText(const QString& patrn, const QString& replStr, const QString& textStr);

// The colour table of the coloured rich text: plain, tag, attribute name,
// attribute value, brace block, in that order (colour indexes 0 to 4).
[[nodiscard]] QString colourTable();

// The plain text made into the body of the coloured rich text: "{", "}" and "\"
// escaped, each CR a paragraph mark, each tag in the tag colour, each attribute
// (name and quoted or numeric value) in the attribute colours inside it.
[[nodiscard]] QString markup(const QString& plain);

// The whole coloured rich-text document of a plain text.
[[nodiscard]] QString richText(const QString& plain);

// A colour laid over a range of the coloured text.
struct ColourRun {
    int start = 0;
    int length = 0;
    std::int32_t colour = kPlain;
    friend bool operator==(const ColourRun&, const ColourRun&) = default;
};

// The colours laid over the coloured text once it is loaded, to be applied in
// order (a later run wins): text between two tags that holds an "=" back to plain
// (looked for only in the first `searchedLength` characters), then comments, then
// brace blocks.
[[nodiscard]] std::vector<ColourRun> colourRuns(const QString& text, int searchedLength);

// True when, in the text before the caret, the last `open` mark begins after the
// last `close` mark (marks compared without regard to case; a missing `close`
// counts as lying before everything). False at the start of the text and when
// `open` does not occur.
[[nodiscard]] bool CaretInside(QStringView before, QStringView open, QStringView close);

// True when the caret follows an opening double quote that follows an "=", with
// no "=" since: it stands inside an attribute value that is still open.
[[nodiscard]] bool CaretInAttributeValue(QStringView before);

// What live colouring does for one typed character, given the text before the
// caret.
struct TypedCharacter {
    // The insertion colour the character is typed in; nothing: the one that holds.
    std::optional<std::int32_t> colour;
    // The three characters before the caret are "<!-": they turn comment-coloured.
    bool commentOpener = false;
    // The window puts the character in itself (in `colour`) and swallows the key.
    bool insertedByHandler = false;
    // The insertion colour after the character; nothing: it stays.
    std::optional<std::int32_t> colourAfter;
    friend bool operator==(const TypedCharacter&, const TypedCharacter&) = default;
};
[[nodiscard]] TypedCharacter typedCharacter(QStringView before, QChar typed);

} // namespace shell::HtmlColouring
