#pragma once

#include "platform/core/textfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace shell::DocumentFiles {

// The change marks kept in the Tag of a document's text control. Only the exact
// text of kChanged counts as changed; a new window's mark is empty.
inline const QString kChanged = QStringLiteral("Document Changed");
inline const QString kNotChanged = QStringLiteral("Documnt not changed");

// The caption of a new, untitled document.
inline const QString kUntitledCaption = QStringLiteral("Document");

// The filters of the Open and Save As dialogs, "description|patterns|..." pairs.
extern const QString kOpenFilter;
extern const QString kSaveAsFilter;

// Text files below this size (in bytes) get the plain layout and link marking
// when they are opened.
constexpr qint64 kPlainViewLimit = 300'000;

// Text files above this size are not opened: a text control takes about half a
// second per megabyte to take in and lay out plain text, and a window must not
// hang much longer than that. Rich-text files have the control's own limit
// (RichTextBox::kRichTextLoadLimit).
constexpr qint64 kTextOpenLimit = qint64(8) * 1024 * 1024;

// Why the file at `path` is not opened as text (its size and the limit), or an
// empty text when it may be: only files above kTextOpenLimit that are not rich
// text are refused.
[[nodiscard]] QString refuseLargeText(const QString& path);

// The kind of a file: the last three characters of its name, upper-cased
// ("notes.html" is "TML", "photo.jpeg" is "PEG").
[[nodiscard]] QString kindOf(const QString& path);

// What Open does with a file, by its kind; the first matching row wins.
enum class OpenAction {
    WordDocument, // DOC: converted by the office suite into the document
    Picture,      // JPG, BMP, GIF, ICO: to the picture editor, the document untouched
    OfficeFile,   // XLS, PPT, MDB: put into the text as a named file object
    Mail,         // EML: loaded, and also shown in a browser window
    RichText,     // RTF: loaded at the printer's line width
    Html,         // HTM, TML, XML: loaded and coloured as HTML
    Nfo,          // NFO: loaded in black "Terminal" 10
    Other,        // anything else: loaded with the plain layout
};
[[nodiscard]] OpenAction openActionFor(const QString& path);

// A document is untitled when its caption is "Document", holds no "." at all, or
// is not an absolute path (a caption such as "Source of www.example.com" names no
// file to write to). Save of an untitled document goes through Save As.
[[nodiscard]] bool isUntitled(const QString& caption);

// Save writes rich text when the caption ends in "RTF" or "DOC" (any case), plain
// text otherwise.
[[nodiscard]] bool savesAsRichText(const QString& caption);

// The Save As filter that the dialog starts with, from the caption's ending
// (upper-cased): RTF 1, DOC 2, TXT 3, HTM 4, HTML 5, XML 6, BAT 7, INI 8; 1 otherwise.
[[nodiscard]] int saveAsFilterIndex(const QString& caption);

// Where Save As writes and in which format, from the chosen name and the filter
// the user left in the dialog. Filters 1 to 6 put their extension on the file name
// ("rtf", "doc", "txt", "HTM", "HTML", "XML"), replacing the one it had; filters 7
// to 9 (and any other index) keep the name as typed. Filters 1 and 2 write rich
// text, the others plain text. Only the file name's own extension is replaced: a
// dot in a folder name is not an extension.
struct SaveTarget {
    QString path;
    bool richText = false;
};
[[nodiscard]] SaveTarget saveAsTarget(const QString& chosen, int filterIndex);

// The plain text of a document as the bytes of `encoding` (the encoding its file
// was read in), its byte-order mark included. In a page (a name of the HTML kinds)
// a character the encoding cannot hold becomes a decimal character reference;
// in any other file such a character leaves nothing to write (empty optional).
[[nodiscard]] std::optional<QByteArray> encodeText(const QString& text, platform::TextEncoding encoding,
                                                   const QString& path);

// "Description|patterns|..." made into the dialog's filters "Description (patterns)",
// patterns separated by blanks.
[[nodiscard]] QStringList dialogFilters(const QString& filter);

// The question asked before changed text would be lost.
[[nodiscard]] QString saveQuestion(const QString& caption);

// The save question's decision, shared by Close and by Open over changed text.
// Returns true when the caller may go on: the mark is not exactly "Document
// Changed", or the answer is No, or it is Yes and `save` succeeded. Cancel, and
// Yes with a save that failed or a Save As the user cancelled, return false: the
// window and its text stay as they were. `ask` runs only for changed text, `save`
// only after Yes.
enum class Answer { Yes, No, Cancel };
[[nodiscard]] bool settleUnsavedChanges(const QString& changeMark, const std::function<Answer()>& ask,
                                        const std::function<bool()>& save);

} // namespace shell::DocumentFiles
