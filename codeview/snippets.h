#pragma once

#include <QString>

#include <span>

// The ready-made HTML pieces of the source editor window's Insert, Tags and
// Keywords menus, as data. Every text stands here byte for byte as the window
// writes it; line breaks are CR LF only where a piece has them.
namespace codeview::snippets {

// How a piece goes into the text.
enum class Placement {
    // Replaces the selection (or goes in at the caret); the selection is not used.
    Replace,
    // before + (selection, or the default when nothing is selected) + after,
    // replacing the selection.
    Wrap,
    // Handed over to the caret when the editor next has the focus.
    HandOver,
};

struct Snippet {
    const char* name;    // the menu item's object name
    const char* caption; // the menu item's caption
    const char16_t* before;
    const char16_t* after = u"";
    const char16_t* fallback = u""; // used for an empty selection (Wrap only)
    Placement placement = Placement::Replace;
};

// The text a piece writes for the selected text `selection`.
[[nodiscard]] QString render(const Snippet& snippet, const QString& selection);

// Insert menu items of the menu itself, before the objects.
[[nodiscard]] std::span<const Snippet> insertItems();
// The form objects (`InsObject` 1 to 8), in index order.
[[nodiscard]] std::span<const Snippet> formObjects();
// "&File Control", "&Javascript" and "HTML &Body" of "&Wizards and Scripts".
[[nodiscard]] std::span<const Snippet> scriptItems();
// The Tags menu, in menu order.
[[nodiscard]] std::span<const Snippet> tagItems();

// A Keywords submenu with its items.
struct KeywordMenu {
    const char* name;
    const char* caption;
    std::span<const Snippet> items;
};
[[nodiscard]] std::span<const KeywordMenu> keywordMenus();

// Finds a piece of any of the tables above by its object name; null when none.
[[nodiscard]] const Snippet* find(const QString& name);

// "Line &Break": CR LF between every two tags that touch ("><").
[[nodiscard]] QString breakTouchingTags(const QString& text);

// A font face for an HTML attribute value: quoted when it holds a blank (a
// bare "Times New Roman" names the font "Times"), as it stands otherwise.
[[nodiscard]] QString faceValue(const QString& face);
// The FONT element of the "GO" button; "INSERT TEXT" stands in for an empty selection.
[[nodiscard]] QString fontTag(const QString& face, const QString& size, const QString& selection);

// "Text &Stats": the message shown under "Count All".
struct TextStats {
    qint64 words = 0;
    qint64 characters = 0;
    qint64 lines = 0;
};
[[nodiscard]] TextStats countText(const QString& text, int lineCount);
[[nodiscard]] QString statsMessage(const TextStats& stats);

// The background-colour memory's attribute start for a colour text.
[[nodiscard]] QString backgroundStyle(const QString& colour);

} // namespace codeview::snippets
