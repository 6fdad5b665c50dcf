#pragma once

#include <QString>

#include <optional>

namespace platform {
class RichTextBox;
}

namespace shell {

// The format at a document's selection as the frame's document band shows it:
// the pressed state of the style and alignment buttons, the font boxes and
// whether Cut and Copy are offered. Read from the text control itself.
struct SelectionFormat {
    // Pressed when the whole selection has the property; a mixed selection
    // releases the button.
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool alignLeft = false;
    bool center = false;
    bool alignRight = false;
    bool bullet = false;
    // The font boxes' texts; nothing (mixed fonts or sizes) leaves a box as it is.
    std::optional<QString> fontName;
    std::optional<QString> fontSize;
    // Cut and Copy (menu items and buttons) are enabled.
    bool hasSelection = false;

    friend bool operator==(const SelectionFormat&, const SelectionFormat&) = default;
};

[[nodiscard]] SelectionFormat selectionFormat(const platform::RichTextBox& text);

// The selection is exactly one picture of the document.
[[nodiscard]] bool selectionIsPicture(const platform::RichTextBox& text);

} // namespace shell
