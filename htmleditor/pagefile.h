#pragma once

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "platform/dhtmledit/pagetext.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <variant>

// What the HTML editor decides about page files as text: whether a file can be
// edited at all, how its text is read and written back, how its swap, preview
// and Save As names are made, and the loader's tests and messages. Nothing here
// touches a window or the editing control.
namespace PageFile {

// Failure numbers of a page load (the editing control's result codes).
inline constexpr std::uint32_t kUnexpectedFailure = 0x8000FFFFu;
inline constexpr std::uint32_t kNotSupported = 0x80040100u;
inline constexpr std::uint32_t kServerScript = 0x80100002u;
inline constexpr std::uint32_t kFileNotFound = 0x80070002u;
inline constexpr std::uint32_t kAccessDenied = 70u;

// Pages above this size are not read at all.
inline constexpr qint64 kMaxPageBytes = 16 * 1024 * 1024;
// A NUL byte this near the start marks a file that is not a text page.
inline constexpr qsizetype kBinaryWindow = 8 * 1024;

struct Failure {
    std::uint32_t number = 0;
    QString description;
    [[nodiscard]] bool failed() const { return number != 0; }
};

// A page file as read: its bytes, their text, the encoding they were read in,
// and why the page cannot be edited in design view (number 0 when it can).
struct Page {
    QByteArray bytes;
    QString text;
    platform::PageEncoding encoding;
    Failure refusal;
};

// Reads a page: a byte-order mark decides the encoding, else valid UTF-8 is
// UTF-8 and anything else Windows-1252. False with `failure` set when nothing
// was read (missing, unreadable, or larger than kMaxPageBytes).
bool read(const QString& path, Page& page, Failure& failure);

// Why bytes cannot be edited as a page: a NUL in the first kBinaryWindow bytes
// (kNotSupported, not text), server script where a server would run it, by the
// name of the page's file `fileName` (kServerScript; see PageText::check); number 0
// otherwise.
[[nodiscard]] Failure checkText(const QByteArray& bytes, const QString& text = {}, const QString& fileName = {});

// The page text in `encoding` (with its byte-order mark); a character the
// encoding cannot hold becomes a character reference "&#N;".
[[nodiscard]] QByteArray encode(const QString& text, const platform::PageEncoding& encoding);

// The swap page beside `path`: "~" goes into the file name only, before every
// ".htm" of it, or before its last extension when it has no ".htm"
// ("PAGE.HTM" -> "PAGE~.HTM"), or at its end without one. Never `path` itself.
[[nodiscard]] QString swapPath(const QString& path);
// The page a swap page stands for (the swap marks taken out of the file name);
// `path` itself for a page that is no swap page.
[[nodiscard]] QString unswapPath(const QString& path);
[[nodiscard]] bool isSwapPage(const QString& path);
// The name of a page's file: the user's page, or a name this program made for itself (a
// swap page beside the user's page, a restore file in Temp). Which one is known where
// the name was made, never guessed from how it is spelt: a page the user named
// "NAME~.html" is theirs.
using PageName = std::variant<platform::FileWriter::UsersName, platform::FileWriter::OwnName>;
[[nodiscard]] const QString& pathOf(const PageName& name);
// Writes the user's page as TextFile::writeBytes writes it.
[[nodiscard]] bool writeBytes(const platform::FileWriter::UsersName& path, const QByteArray& bytes, QString* error);
// Writes a page under a name of this program's own, never through a link or into a
// folder or pipe planted under its name (another program may plant one after the page
// was opened). The swap page shown (a name beside the user's files) is written over
// whatever the suite's record says of it: the callers asked about other programs' changes.
[[nodiscard]] bool writeBytes(const platform::FileWriter::OwnName& path, const QByteArray& bytes, QString* error);
[[nodiscard]] bool writeBytes(const PageName& name, const QByteArray& bytes, QString* error);
// The page as the last save of it wrote it (see FileWriter::lastSaveOf): what a window
// keeps after its write, never a look at the name, where another program may already
// have changed the file.
[[nodiscard]] platform::FileIdentity lastSaveOf(const PageName& name);
// The preview copy beside `path`: folder, "~", file name.
[[nodiscard]] QString tempCopyPath(const QString& path);
// ".html" appended when the file name holds no dot.
[[nodiscard]] QString withHtmlExtension(const QString& path);

// The new-page template, twelve lines each ended by CR LF, stamped with `now`
// in `locale`'s short date and time formats.
[[nodiscard]] QString newPageTemplate(const QDateTime& now, const QLocale& locale = QLocale());

// The loader's page tests (case-sensitive, as the text is written).
[[nodiscard]] bool isFrameset(const QString& text);
[[nodiscard]] bool embedsMedia(const QString& text);
// 1-based positions of the first and second "<HEAD>" (0 when missing).
struct HeadScan {
    qsizetype first = 0;
    qsizetype second = 0;
};
[[nodiscard]] HeadScan scanHead(const QString& text);
// Whether the editing control kept so little of a long page that the load is
// doubted: more than 600 characters read, fewer than 300 kept.
[[nodiscard]] bool lostMostOfPage(qsizetype textLength, qsizetype documentLength);

// The name of a load failure in the loader's messages.
[[nodiscard]] QString loadErrorName(std::uint32_t number);

// Message texts and titles of the loader.
[[nodiscard]] QString framesetMessage();
[[nodiscard]] QString mediaMessage();
[[nodiscard]] QString loadErrorMessage(const Failure& failure);
[[nodiscard]] QString headErrorMessage(const HeadScan& scan);
[[nodiscard]] QString unexpectedMessage(qsizetype textLength, qsizetype documentLength);

} // namespace PageFile
