#pragma once

#include <QString>

#include <optional>

// The word under the pointer and what it is: a web link, a mail link or
// address, or nothing to open.
namespace Hyperlink {

struct Found {
    QString word;      // the word after the prefix and quote cuts
    QString panelText; // what status panel 1 shows
    QString picture;   // "link", "mail" or "" (the blank picture)
    bool hand = false; // the hand pointer
    friend bool operator==(const Found&, const Found&) = default;
};

// The word of `paragraph` around the pointer standing before the character at
// `offset` (offset == paragraph length: past the end of the line, which gives
// an empty word, an empty panel and no picture). The word runs back from the
// character before the pointer to a blank, and forward from that character to a
// blank. Only the paragraph is read, so a hover costs the same at any size.
[[nodiscard]] Found find(const QString& paragraph, int offset);

// The word after the prefix cut (from the first "http", "www.", "mailto:" or
// "news:", any case) and the quote cut (up to the first double quote).
[[nodiscard]] QString cut(const QString& word);

// What a double click opens for the word found last: a word beginning "http:",
// "mailto:" or "www." (exact case; "www." with "http://" put in front), or
// "mailto:" and a word holding "@"; nothing for anything else.
[[nodiscard]] std::optional<QString> openTarget(const QString& link);

} // namespace Hyperlink
