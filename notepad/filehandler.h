#pragma once

#include "platform/core/textfile.h"

#include <QString>

#include <functional>

namespace platform {
class RichTextBox;
}

// The notepad's file and path operations, over the platform's text files and
// path text. Paths are native ("/"); an extension is looked for only in the last
// path component.
namespace FileHandler {

// Text files larger than this are refused with their size rather than read.
inline constexpr qint64 kMaxTextFileBytes = 64LL * 1024 * 1024;

// How a file was read, with its lines broken where the rich text box breaks
// them (CR LF, CR, LF, U+2028 and U+2029), so that each keeps its own end.
[[nodiscard]] platform::TextFileRecord NewTextRecord();

// True when a file or folder of exactly that name exists; "" never exists.
[[nodiscard]] bool FileExists(const QString& path);
// Everything after the last "/" (the whole text without one).
[[nodiscard]] QString FileNameOf(const QString& path);
// The text after the last dot of the last path component (the whole name when
// it has no dot), with a leading dot when `withDot`.
[[nodiscard]] QString FileExtension(const QString& path, bool withDot = false);
// The name's extension (of its last component) replaced; none: appended.
[[nodiscard]] QString ChangeExtension(const QString& name, const QString& extension);
// " 512 bytes ", " 1.50 KB ", " 2.00 GB " (a blank on each side).
[[nodiscard]] QString FormatFileSize(qint64 bytes);
// The absolute form of an existing path (relative ones against the working
// folder); "" when nothing of that name exists.
[[nodiscard]] QString LongPathName(const QString& path);

// The whole file as text (every line end LF), decoded by its byte-order mark
// or as UTF-8 or Windows-1252 (no byte lost, NULs kept); `record` remembers how,
// for WriteTextFile. False with `error` (a sentence that names the size for a
// file that is too large) when it cannot be read.
bool ReadTextFile(const QString& path, QString& text, platform::TextFileRecord* record = nullptr,
                  QString* error = nullptr);
// As ReadTextFile, the file read, decoded and its record built on a thread of its
// own while this thread's event loop turns (the user's input waiting, as in
// WriteTextFileAside), and every line end made LF, as the editor takes them.
// `head`, when given, is called on this thread while the file is read with the whole
// lines of its first `headBytes` bytes as they read alone (LF line ends), so that they
// can be shown at once: only a guess, as the whole file may read otherwise (a stray
// byte further on can make it Windows-1252). Not called for a file of no more bytes.
bool ReadTextFileAside(const QString& path, QString& text, platform::TextFileRecord& record,
                       QString* error = nullptr, const std::function<void(const QString&)>& head = {},
                       qint64 headBytes = 0);

// About how many characters of a large text go into the editor at each turn of the
// event loop while it loads.
inline constexpr qsizetype kLoadSlice = 256 * 1024;
// Where the slice of `text` that starts at `from` ends: just after the last LF
// within `size` characters, so that a slice holds whole lines; on a line longer
// than that, `size` characters on (never between the halves of a surrogate pair);
// at most the text's end.
[[nodiscard]] qsizetype SliceEnd(QStringView text, qsizetype from, qsizetype size = kLoadSlice);

// Writes the text (line ends as the editor gives them) to the user's file whole or not at all, as
// `record` says: a text as it was read gives back the bytes read; otherwise only
// the edited lines change, each line keeping its end. Without a record: UTF-8,
// CR LF. A character that the encoding cannot hold makes it fail with `error`,
// the file untouched. On success the record describes the file written.
bool WriteTextFile(const QString& text, const platform::FileWriter::UsersName& path, platform::TextFileRecord* record = nullptr,
                   QString* error = nullptr);
// The box's text as RichTextBox::paragraphsText gives it, read `slice` characters at
// a time with this thread's event loop turning between slices (the user's input
// waiting, as in WriteTextFileAside), so that a large document's text is taken
// without holding the window. Read again from its start when the document changes
// meanwhile. Empty optional for a document with a table or frame.
[[nodiscard]] std::optional<QString> ParagraphsTextAside(const platform::RichTextBox& box,
                                                         int slice = 1 << 21);
// As WriteTextFile with a record, the lines compared, encoded and written on a
// thread of their own while this thread's event loop turns, so that a large file's
// save holds no window. The user's input waits meanwhile (it is handled once the file
// is written, so no command runs in the middle of a save); timers, painting and posted
// events go on. `record` is changed only when the file was written.
bool WriteTextFileAside(const QString& text, const platform::FileWriter::UsersName& path, platform::TextFileRecord& record,
                        QString* error = nullptr);

// True when the encoding holds every character of the text.
[[nodiscard]] bool CanHold(const QString& text, platform::TextEncoding encoding);

// Brings the display line `line` back to the top of the box, a page at a time
// and then a line at a time, as close as the box allows.
void ScrollToLine(int line, platform::RichTextBox& box);

} // namespace FileHandler
