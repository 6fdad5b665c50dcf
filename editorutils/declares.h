#pragma once

#include "platform/core/registrystore.h"

#include <QString>

#include <cstdint>

class QComboBox;
class QWidget;

// The HTML editor's utility module: path, text, colour, registry, window and
// list helpers that every window of the editor (and the source editor program) calls.
namespace Declares {

// Which program's rules a memo list file follows. The source editor program
// writes every non-empty item and keeps its list when the write fails, and
// reads silently; the HTML editor skips items under three characters, always
// empties the list after saving, and reports a list file it cannot read.
enum class ListRules { HtmlEditor, SourceEditor };

// The part after the last "/"; empty for a path ending in "/".
[[nodiscard]] QString FileNameOf(const QString& path);
// The part up to and including the last "/"; empty when there is none.
[[nodiscard]] QString FolderOf(const QString& path);
// The path with the extension of its file name replaced (empty removes it).
[[nodiscard]] QString ChangeExtension(const QString& path, const QString& extension);
// The path ending in one separator "/" (empty text gives "/").
[[nodiscard]] QString AddBackslash(const QString& path);
// The trimmed text without one pair of surrounding double quotes.
[[nodiscard]] QString StripQuotes(const QString& text);
// The absolute path of an existing file or folder, or empty text.
[[nodiscard]] QString LongPathName(const QString& path);
// A URL or page title made usable as a file name: "\", ":", "." and "%" become
// blanks; "/", ",", "http", "www" and "=" go (case-sensitive; blanks kept as they fall).
[[nodiscard]] QString UrlToTitle(const QString& text);

// Colour number (red in the lowest byte) to "#RRGGBB".
[[nodiscard]] QString ColorToHtml(std::int32_t colour);
// Hexadecimal text to a number; 0 for a text that is not hexadecimal.
[[nodiscard]] std::int32_t HexToLong(const QString& hex);
// "#RRGGBB" (the "#" optional, digits in either case) to a colour number; the
// button-face colour 0x8000000F for a text that does not fit 32 bits.
[[nodiscard]] std::int32_t HtmlToColor(const QString& text);

// A text value of the registry store (type Sz only, cut at the first NUL), or `fallback`.
[[nodiscard]] QString RegReadString(const platform::RegistryStore& store, platform::RegRoot root,
                                    const QString& subKey, const QString& valueName,
                                    const QString& fallback = QString());

// Keeps the window above all windows that are not topmost, without moving or resizing it.
void MakeTopmost(QWidget* window);

// Writes the items with index 0 to 20 of the list, one per line with CR LF, then
// empties the list (see ListRules for which items are written and when the list
// is kept). The file is one of the program's own (FileWriter::save of an OwnName: never
// written through a link); a file that cannot be written is not reported.
void SaveComboToFile(QComboBox* combo, const QString& path, ListRules rules = ListRules::HtmlEditor);

// Adds each line of the file as an item at the end of the list, whole (a comma
// in an item stays). A missing file is an empty list. A file that exists but
// cannot be read shows its failure in a message box titled `title` (the
// application's name when empty), except under the source editor's rules.
void LoadComboFromFile(QComboBox* combo, const QString& path, ListRules rules = ListRules::HtmlEditor,
                       const QString& title = QString(), QWidget* parent = nullptr);

// The address of an Internet shortcut file as it stands in it (the first
// "BASEURL=" or "URL=" line, whole), or empty text. A file that cannot be read
// shows its failure in a message box titled `title` (the application's name when
// empty) and gives empty text.
[[nodiscard]] QString ReadUrlFromShortcut(const QString& path, const QString& title = QString(),
                                          QWidget* parent = nullptr);
// The same address read from a shortcut file's bytes.
[[nodiscard]] QString ReadUrlFromShortcutBytes(const QByteArray& bytes);

} // namespace Declares
