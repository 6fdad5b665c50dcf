#pragma once

#include "platform/core/charsets.h"
#include "platform/core/filewriter.h"

#include <QByteArray>
#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace platform {

enum class LineEnds { AsIs, CrLf, Lf };

// How the bytes of a text file were read, so that it can be written back the same way.
enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Windows1252 };

// Text files of the suite. Reading: a byte-order mark decides (UTF-8, UTF-16 LE/BE);
// otherwise valid UTF-8 is UTF-8 and anything else is Windows-1252, so no byte is lost.
// Writing: UTF-8 without BOM, whole or not at all.
namespace TextFile {

// Files that are read whole into memory (settings, shortcuts, lists) are refused
// above this size rather than read, whatever they hold.
inline constexpr qint64 kSmallFileLimit = 16 * 1024 * 1024;

// The most bytes a web view of the suite is given of a local file it shows. The
// engine holds a page, a frame, a script, a style sheet or a font whole in
// memory, and a picture whole until it is drawn: a larger file (a sparse file of
// gigabytes takes no room on the disk) would grow the program without end while
// the page stays blank. Sounds and films are read piece by piece as they play.
inline constexpr qint64 kShownTextLimit = 64 * 1024 * 1024;
inline constexpr qint64 kShownPictureLimit = 256 * 1024 * 1024;
// The bound above for a file shown as the kind of file `mimeName` names
// ("text/css", "image/png", …); -1 for sounds and films, which have none.
[[nodiscard]] qint64 shownFileLimit(const QString& mimeName);

[[nodiscard]] QString decode(const QByteArray& bytes, TextEncoding* detected = nullptr);
[[nodiscard]] QString fromWindows1252(const QByteArray& bytes);
// UTF-8 bytes as text. Unlike QString::fromUtf8, which drops a leading EF BB BF,
// the bytes' own U+FEFF is kept: behind a file's mark (or anywhere else) it is
// text that goes back to the file.
[[nodiscard]] QString fromUtf8(QByteArrayView bytes);
// UTF-8 as the standard has it: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut short. Such bytes come back byte for byte through
// any UTF-8 decoder and encoder.
[[nodiscard]] bool isStrictUtf8(QByteArrayView bytes);
// UTF-8 bytes as text, each byte that starts no such sequence shown as one U+FFFD;
// true in `stray` when there was such a byte.
[[nodiscard]] QString decodeMarkingStrays(QByteArrayView bytes, bool* stray = nullptr);
// Why `text` must not be converted to UTF-8: its reading (`reading`, the text as the file
// was read) shows bytes that are no characters of the file's charset as U+FFFD, and the
// text still holds such marks, which UTF-8 would write in place of those bytes. Empty
// when nothing of the file would be lost.
[[nodiscard]] QString lostInUtf8(const QString& reading, const QString& text);
// As decode, for text that is written back: a byte-order mark that promises more
// than the bytes keep (broken UTF-8 or UTF-16) would lose those bytes, so such
// bytes are read as Windows-1252, which gives every byte back on writing.
[[nodiscard]] QString decodeKeepingBytes(const QByteArray& bytes, TextEncoding* detected = nullptr);
// Empty optional when a character has no Windows-1252 byte.
[[nodiscard]] std::optional<QByteArray> toWindows1252(const QString& text);
// The text in `encoding`, with its byte-order mark where it has one; empty
// optional when the encoding cannot hold every character.
[[nodiscard]] std::optional<QByteArray> encodeAs(const QString& text, TextEncoding encoding);
[[nodiscard]] QByteArray encode(const QString& text, LineEnds ends = LineEnds::AsIs);

// Turns every CR LF, lone CR and lone LF into `ends` (AsIs returns the text unchanged).
[[nodiscard]] QString convertLineEnds(const QString& text, LineEnds ends);

// True for a regular file (or a link to one). A folder, device, pipe or socket
// gives false with `error` set (a readable sentence): reading one would wait for
// a writer or never end. The readers below refuse them the same way.
bool isRegularFile(const QString& path, QString* error = nullptr);

// Opens `path` for reading into `file` when it is a regular file (or a link to
// one), without ever waiting: it is opened without blocking and looked at once
// open, so a pipe, device, folder or socket, even one put in the file's place
// meanwhile, is refused at once. `reason` then says why, without the file's name
// (the system's reason, or that it is not a regular file).
bool openRegularFile(const QString& path, QFile& file, QString* reason = nullptr);
// The same check for a reader that works on the descriptor itself: the descriptor
// (reads on it block as usual, but for a file the kernel makes up as it is read:
// isMadeAsRead; close-on-exec), or -1 with `error` set to the
// system's error number, EISDIR for a folder or 0 for a pipe, device or socket.
// With `followLink` false a link at `path` is refused (ELOOP) rather than followed:
// for a file of the suite's own making, which no link of anyone else's may stand for.
[[nodiscard]] int openRegularDescriptor(const QString& path, int* error = nullptr, bool followLink = true);
// Whether the file open at `fd` (or named `path`) lies on a file system whose files
// the kernel makes up as they are read (/proc, /sys and their like). A read of such a
// file may wait until something happens, which may be never (the kernel's log waits
// for its next line): openRegularDescriptor leaves reads of it not waiting, so it
// gives what it holds now or fails at once (EAGAIN), and readOpenFile then says so
// (madeAsReadReason). A web view of the suite shows no such file: the engine would
// wait on it as it waits on a pipe.
[[nodiscard]] bool isMadeAsRead(int fd);
[[nodiscard]] bool isMadeAsRead(const QString& path);
// Why such a file gave nothing: a readable sentence, without the file's name.
[[nodiscard]] QString madeAsReadReason();
// Why a read of `file` (opened by openRegularFile) failed, without the file's name:
// madeAsReadReason for such a file, the system's reason otherwise.
[[nodiscard]] QString readFailure(const QFile& file);
// The kind of file `path` is, as the MIME database tells it. When its name does
// not settle that, what it holds is read from the file opened once as above,
// never by the name again: a pipe put in the file's place between a look and an
// open by name would hold the caller for ever. A folder, pipe, device or socket
// is told by what it is (inode/...), never opened. `mode` as the database's.
[[nodiscard]] QMimeType typeOf(const QString& path, QMimeDatabase::MatchMode mode = QMimeDatabase::MatchDefault);

// True when nothing is at `path` yet (a link to nothing included) or it is a regular
// file (or a link to one): a file may be made or written there. A pipe, device,
// folder or socket there, a link loop or a parent that is no folder gives false
// with `error` set (a readable sentence naming the path).
bool isRegularFileOrMissing(const QString& path, QString* error = nullptr);

// Removes the name `path` when it is a regular file (or a link to one), so that a
// file can be made anew there; a pipe, device, folder or socket is left as it is.
// True when nothing is there afterwards.
bool removeRegularFile(const QString& path);

// Opens `path` for reading and writing into `file` (unbuffered), making it when
// missing, when it is a regular file (or a link to one). What is there is looked
// at before it is opened and again once it is open, so a pipe, device, folder or
// socket is never opened for writing nor written into, and never waited on;
// `truncate` empties the file only after that. A link to no file is refused too
// (FileWriter::linkToNoFile). `reason` then says why, without the file's name.
bool openRegularForWriting(const QString& path, QFile& file, bool truncate, QString* reason = nullptr);
// The same check for a writer that works on the descriptor itself: the descriptor
// (for reading and writing, or for writing alone where the file may only be
// written; writes block as usual; close-on-exec), or -1 with `error` set to the
// system's error number, or 0 for a pipe, device, folder or socket.
[[nodiscard]] int openRegularDescriptorForWriting(const QString& path, bool truncate, int* error = nullptr);

// The bytes of a regular file (or a link to one), opened as openRegularFile opens
// it; false with `error` set (a readable sentence naming the file) when it is not
// one, cannot be read or is larger than `maxBytes`.
bool readBytes(const QString& path, QByteArray& bytes, QString* error = nullptr, qint64 maxBytes = kSmallFileLimit);
// The bytes of a file that openRegularFile opened, from its start, copied into
// memory by reads of the open file: never mapped, so another program that cuts the
// file short or rewrites it meanwhile gives a shorter or mixed read, never a fault.
// Its size is asked of the open file, so no more than `maxBytes` is ever read.
// False with `reason` set (without the file's name) when it cannot be read or holds
// more than `maxBytes`; `tooLarge`, when given, tells the second case.
bool readOpenFile(QFile& file, QByteArray& bytes, QString* reason = nullptr, qint64 maxBytes = kSmallFileLimit,
                  bool* tooLarge = nullptr);

// false with `error` set (a readable sentence) when the file cannot be read or is
// larger than `maxBytes`.
bool read(const QString& path, QString& text, QString* error = nullptr, qint64 maxBytes = kSmallFileLimit,
          TextEncoding* encoding = nullptr);
// The lines of the file without their line ends; a last line end makes no extra empty line.
bool readLines(const QString& path, QStringList& lines, QString* error = nullptr,
               qint64 maxBytes = kSmallFileLimit);

// The suite's one safe save, for a file in a folder that exists. An existing name
// that is not a regular file (a pipe, a device, a folder, a socket) is refused and
// nothing is written; a symlink to a regular file is followed. The bytes go to a
// temporary file beside the file, which is then renamed over it, so a failed write
// leaves the old file as it was; the new file keeps the old one's owner and group
// where the saver may give them, and the folder is synced after the rename. Where the
// folder refuses a new file, the file has other names (hard links) or it is another
// user's that a new file could not be given back to, but the file itself may be
// written, it is written in place: the new length is reserved first, so that a disk
// too full for it refuses the save and leaves the file whole, and the bytes are
// flushed to the disk.
// `reason` receives why a save failed, without the file's name.
bool saveBytes(const FileWriter::UsersName& path, const QByteArray& bytes, QString* reason = nullptr);

// Writes the user's file through the safe save above; missing parent folders are created.
bool write(const FileWriter::UsersName& path, const QString& text, LineEnds ends = LineEnds::AsIs,
           QString* error = nullptr);
// Each line followed by the line end (CR LF unless told otherwise).
bool writeLines(const FileWriter::UsersName& path, const QStringList& lines, LineEnds ends = LineEnds::CrLf,
                QString* error = nullptr);
bool writeBytes(const FileWriter::UsersName& path, const QByteArray& bytes, QString* error = nullptr);
// As write, under a name the program makes itself (a hand-over or report file in the
// suite's Temp, a settings or history file): written as FileWriter::save writes an
// OwnName, never through a link or into another file planted under the name.
bool writeOwnName(const FileWriter::OwnName& path, const QString& text, LineEnds ends = LineEnds::AsIs,
                  QString* error = nullptr);
bool writeLines(const FileWriter::OwnName& path, const QStringList& lines, LineEnds ends = LineEnds::CrLf,
                QString* error = nullptr);
bool writeBytes(const FileWriter::OwnName& path, const QByteArray& bytes, QString* error = nullptr);

// Makes `path` a file only its owner may read and write: created empty with
// those rights when missing, its rights narrowed when present. A later write
// through `write`/`writeBytes` keeps them, so the contents are never readable
// by others, not even for a moment. False when that cannot be done. The name is the
// suite's own: a link there (to any file) is left as it is, and false comes back.
bool makeOwnerOnly(const FileWriter::OwnName& path);

} // namespace TextFile

// A text file as it was read, so that it goes back to disk as it came. It keeps
// the encoding and byte-order mark, each line's own end, the bytes that the
// encoding could not decode (a file that is UTF-8 but for a few stray bytes is
// read as UTF-8, each stray byte shown as U+FFFD and the bytes of its line kept
// aside; any other file that is not UTF-8 is read as Windows-1252, which maps
// every byte to a character; a UTF-16 file of odd length keeps its last byte
// aside; a file without a mark, in ASCII or not UTF-8, that declares a charset other
// than UTF-8 and Windows-1252 in a meta tag, as a browser finds it, is read in it as the
// page editor reads it, each line whose bytes its text would not give back keeping its
// bytes as a line with stray bytes does) and writes:
//  - a text equal to the one read as exactly the bytes read;
//  - an edited text with only the edited lines changed: a line found unchanged,
//    where it stayed or moved to, keeps its own end (and, when it held stray bytes,
//    its own bytes), a new or changed line ends as most lines of the file do
//    (`newLineEnd` when the file had no line end at all), and the last line of
//    the text ends the file as the text does;
//  - bytes that read back as the text's lines: where a lone CR would come before an
//    empty line ended by LF (and be read with it as one CR LF), one of the two ends
//    is changed, that of a line not found unchanged if there is one; an empty line
//    the text gives as CR LF after a lone CR, which may be a line of LF the CR came to
//    join, is written after that lone CR where it is written with CR LF.
// Lines are compared as a whole: a line's content always comes from the text
// given, only its end from the file. A text whose lines end in more than one way,
// and whose lines shared with the file mostly end as they do there, carries the ends
// its editor kept: of lines alike each is then found as the line of the same content
// and end.
class TextFileRecord {
public:
    // Which characters end a line. CR, LF and CR LF always; a rich-text view also
    // breaks lines at U+2028 (line separator), U+2029 (paragraph separator) and the
    // two characters it reserves for a frame's start and end (U+FDD0, U+FDD1), and
    // hands them back as line ends, so for it they are line ends too.
    enum class LineBreaks { CrLf, CrLfAndUnicodeSeparators };

    // A text that has no file yet: UTF-8 without a mark.
    explicit TextFileRecord(LineBreaks breaks = LineBreaks::CrLf, const QString& newLineEnd = QStringLiteral("\r\n"));

    // Reads `bytes` as TextFile::decode would and remembers how. `kind` tells where the
    // file declares its charset: a page's meta, or a style sheet's @charset rule.
    [[nodiscard]] static TextFileRecord fromBytes(const QByteArray& bytes, LineBreaks breaks = LineBreaks::CrLf,
                                                  const QString& newLineEnd = QStringLiteral("\r\n"),
                                                  Charsets::Declares kind = Charsets::Declares::Page);
    // Whether a page's bytes, not UTF-8 throughout, are read as UTF-8 still, each stray byte
    // shown as U+FFFD: they have no byte-order mark, declare no charset or UTF-8, and are
    // UTF-8 but for a few stray bytes as `fromBytes` reads them. The one rule every editor
    // of pages reads by, so that one stray byte never makes a page read in another charset
    // in one editor and as UTF-8 in the next.
    [[nodiscard]] static bool readsAsUtf8WithStrays(const QByteArray& bytes);
    // `bytes` (without a byte-order mark) read as Windows-1252 whatever they declare, as
    // an editor shows a page whose bytes are not all the charset's it declares: each byte
    // one character, to be read again in the charset the page is in (`rereadIn`) before
    // an edit is written. Read by a guess when it declares no charset.
    [[nodiscard]] static TextFileRecord asWindows1252(const QByteArray& bytes, LineBreaks breaks = LineBreaks::CrLf,
                                                      const QString& newLineEnd = QStringLiteral("\r\n"),
                                                      Charsets::Declares kind = Charsets::Declares::Page);
    // Empty optional with `error` set (a readable sentence) when the file cannot be
    // read or is larger than `maxBytes`. A ".css" file declares its charset by @charset.
    [[nodiscard]] static std::optional<TextFileRecord> read(const QString& path, QString* error = nullptr,
                                                            qint64 maxBytes = TextFile::kSmallFileLimit,
                                                            LineBreaks breaks = LineBreaks::CrLf,
                                                            const QString& newLineEnd = QStringLiteral("\r\n"));
    // The same for a file that TextFile::openRegularFile opened, read from its start;
    // `path` is its name, in `error` and for its kind.
    [[nodiscard]] static std::optional<TextFileRecord> read(QFile& file, const QString& path, QString* error = nullptr,
                                                            qint64 maxBytes = TextFile::kSmallFileLimit,
                                                            LineBreaks breaks = LineBreaks::CrLf,
                                                            const QString& newLineEnd = QStringLiteral("\r\n"));

    // The text read (or last written), every line end written as LF.
    [[nodiscard]] const QString& text() const { return text_; }
    // UTF-8 with or without mark, UTF-16 LE/BE (with their mark) or Windows-1252; a
    // file in another charset it declares is Windows1252 too, and `charset` names it.
    [[nodiscard]] TextEncoding encoding() const;
    // The charset other than UTF-8 and Windows-1252 the file is in (as a browser names
    // it, lower case: "windows-1251", "shift_jis", "gbk"); empty for any other encoding.
    [[nodiscard]] const QByteArray& charset() const { return charset_; }
    // Why the file should not be edited: it declares a charset the suite cannot read or
    // write (what it holds was read keeping its bytes, but its text is not the page's).
    // Empty for every other file.
    [[nodiscard]] const QString& unreadableCharset() const { return unreadable_; }
    [[nodiscard]] bool hasByteOrderMark() const { return !mark_.isEmpty(); }
    // The end that new lines take.
    [[nodiscard]] QString dominantLineEnd() const;
    [[nodiscard]] qsizetype lineCount() const { return qsizetype(lines_.size()); }
    // Line `index`'s own end ("" for the last line).
    [[nodiscard]] QString lineEnd(qsizetype index) const;

    // True when the encoding holds every character of `text`.
    [[nodiscard]] bool canHold(const QString& text) const;
    // Page text `html` with each character the encoding lacks written as a character
    // reference (as `Charsets::withReferences`), but for the U+FFFD marks of a line
    // kept as its own bytes: they stand for those bytes, which go back as they came.
    [[nodiscard]] std::optional<QString> withReferences(const QString& html) const;
    // Later writes use `encoding` (with its own mark, and without the 8-bit charset the
    // file was in), each line keeping its end.
    void setEncoding(TextEncoding encoding);
    // Later writes use charset `name` (as `Charsets::encodingForLabel` gives it; UTF-8 and
    // Windows-1252 as `setEncoding` sets them), each line keeping its end.
    void setCharset(const QByteArray& name);
    // True when the file was read as Windows-1252 only because it declares no charset,
    // has no byte-order mark and is not UTF-8: its letters may be another charset's.
    // Until the user confirms the reading (`confirmReading`) or chooses another
    // (`rereadIn`), an edited text of it is not to be written.
    [[nodiscard]] bool readByGuess() const { return guessed_; }
    void confirmReading() { guessed_ = false; }
    // True when `text` differs from the text read (or last written), line ends aside.
    [[nodiscard]] bool differs(const QString& text) const;
    // A file read by a guess, read again in charset `name` (as `Charsets::encodingForLabel`
    // gives it; UTF-8 too, the bytes then read as a page of UTF-8 with stray bytes is): the
    // record then describes the bytes read as that charset's (its reading is known, lines
    // whose bytes are no text of it keep their bytes), and
    // the text returned is `edited` (the text typed into the guessed reading) as it reads
    // in it: every character left from the file read again in `name`, every character
    // typed kept as typed (but a declaration typed that the file's bytes do not fit, which
    // names `name` instead: `typedMisfit`), its lines ending in LF. Nothing, with `why` set and the record
    // unchanged, when an edit cuts a character of `name` in two (no way to tell what the
    // remaining bytes were) or the file cannot be read in `name` line for line.
    // `sources`, from an editor that follows each of its line breaks as the break it is: for
    // each LF of `edited`, the index of the break of the text read (or last written) it is,
    // or -1 for one typed. The lines of `edited` are then found as the file's lines by their
    // breaks, where their letters are still the line's, not by their content (lines alike
    // are no guess).
    // `kept`, from an editor that follows each character through its edits (cut and pasted,
    // undone, lines joined): `edited` in order as stretches of `length` characters, each
    // either the characters of the text read (or last written) from offset `from` on (in its
    // text of LF ends), or typed (`from` -1). A character is then read again as the file's
    // letter it is wherever it was moved, and a letter typed is never taken for one of the
    // file's; a character the stretch names that is not the one at that place counts as typed.
    // With `kept`, nothing (with `why` set) also when the text returned would not be written
    // as the file's own bytes of each of its characters and each one typed in `name` (bytes
    // that are no character of `name` moved beside letters they would be read with, a piece
    // moved that cuts one of its characters in two): what the user did not touch never goes
    // out otherwise.
    struct Span {
        qsizetype length = 0;
        qsizetype from = -1;
        friend bool operator==(const Span&, const Span&) = default;
    };
    [[nodiscard]] std::optional<QString> rereadIn(const QByteArray& name, const QString& edited,
                                                  QString* why = nullptr,
                                                  const std::vector<qsizetype>* sources = nullptr,
                                                  const std::vector<Span>* kept = nullptr);
    // For a file read as Windows-1252 (each byte one character) that is in charset `name`
    // but for some bytes that are none of its characters: the bytes read with the edits
    // `edited` (the text typed into that reading, with any line ends) makes, every byte
    // not edited as it was and each run typed written in `name`, a character it lacks as
    // a decimal character reference (a declaration typed that the bytes do not fit names
    // `name`, as in `rereadIn`). Nothing, with `why` set, when an edit cuts a
    // character of `name` in two.
    [[nodiscard]] std::optional<QByteArray> bytesWithEdit(const QByteArray& name, const QString& edited,
                                                          QString* why = nullptr) const;
    // When `text` declares another charset than the text read (or last written) did (the
    // change of its declaration to UTF-8 undone, a declaration edited), later writes use
    // the charset declared, so that the bytes agree with the declaration. A file with a
    // byte-order mark keeps its encoding: the mark wins. A file read by a guess keeps it:
    // a declaration typed into the guessed reading answers the question of its charset
    // (`typedAnswer`), it does not make the misread letters that charset's.
    void followDeclaration(const QString& text);
    // For a file read by a guess: the charset `text` declares where the text read declared
    // none (as `Charsets::encodingForLabel` names it), when every byte of the file is a
    // character of it, as the answer to which charset the file is in. Nothing otherwise
    // (no such declaration, or bytes it does not read): the user is then asked.
    [[nodiscard]] std::optional<QByteArray> typedAnswer(const QString& text) const;
    // For a file read by a guess: the charset `text` declares where the text read declared
    // none (as `Charsets::encodingForLabel` names it), when some byte of the file is no
    // character of it: the declaration the user typed cannot be the answer, and the question
    // is asked saying so. `rereadIn` and `bytesWithEdit` then make such a declaration name the
    // charset the file is written in, so that no save writes bytes its declaration belies.
    [[nodiscard]] std::optional<QByteArray> typedMisfit(const QString& text) const;

    // The bytes for `text` (whose lines may end in CR LF, CR or LF); empty optional
    // when the encoding cannot hold one of its characters.
    [[nodiscard]] std::optional<QByteArray> bytesFor(const QString& text) const;
    // Writes the bytes of `text` whole or not at all; on success the record
    // describes the file as written, so the next save compares with it. The user's
    // file as TextFile::writeBytes writes it, a name of the suite's own as
    // FileWriter::save writes one (never through a link there).
    bool write(const FileWriter::UsersName& path, const QString& text, QString* error = nullptr);
    bool write(const FileWriter::OwnName& path, const QString& text, QString* error = nullptr);

    // How a line ends in the file.
    enum class End : quint8 { None, Lf, Cr, CrLf, LineSeparator, ParagraphSeparator, FrameStart, FrameEnd };
    // The end of each line of the text read (or last written) but the last, in order:
    // what each LF of `text()` stands for in the file.
    [[nodiscard]] std::vector<End> ends() const;
    // For an editor that follows each of its line breaks through its edits as the break
    // it is (lines alike are no guess then): the end each LF of the next text written
    // gets, in order; End::None for a break typed since, which takes the end new lines
    // take. Taken by the next write (and by bytesFor until then), and only for a text of
    // as many LFs and no other line end; any other text's ends are found as without it.
    void setBreakEnds(std::vector<End> ends) { breakEnds_ = std::move(ends); }

private:
    struct Line {
        size_t hash = 0;
        qsizetype length = 0;
        End end = End::None;
        friend bool operator==(const Line& a, const Line& b) { return a.hash == b.hash && a.length == b.length; }
    };
    enum class Codec : quint8 { Utf8, Utf16Le, Utf16Be, Windows1252, Declared };
    // An unchanged line that held stray bytes: the `length` characters of the
    // text as written from `at` are written as `bytes`; it is line `line` of the text.
    struct RawLine {
        qsizetype at = 0;
        qsizetype length = 0;
        qsizetype line = 0;
        QByteArray bytes;
    };
    // A text as it would be written: its lines with the ends they get, and the lines
    // that keep their own bytes.
    struct Written {
        std::vector<Line> lines;
        std::vector<RawLine> raw;
        bool lfEnds = false; // every end of the text given is LF
        // Lines whose marks stand for bytes of the file that are no character: written
        // from the text, those marks would be a character where the file held none.
        std::vector<qsizetype> marksOfBytes;
    };

    // Splits `text` into lines (their content hashed) and, when `lf` is given,
    // writes the text with LF line ends into it.
    [[nodiscard]] std::vector<Line> split(QStringView text, QString* lf) const;
    // As split, for a text given to be written: where it starts and ends as the text
    // read (or last written) does, with LF ends, its lines there are that text's lines.
    [[nodiscard]] std::vector<Line> splitGiven(const QString& text, bool lfEnds) const;
    // True when every end of `text` is LF.
    [[nodiscard]] bool hasLfEndsOnly(const QString& text) const;
    [[nodiscard]] std::optional<QByteArray> encodeBody(const QString& text) const;
    // The bytes of the text read (or last written) as they are in the file, each line with
    // its own end; for a record read as Windows-1252 only (nothing otherwise).
    [[nodiscard]] std::optional<QByteArray> ownWindows1252Bytes() const;
    // The bytes a reading of one byte a character was read from, kept while `text_` is
    // still that reading (`ownBytesOf_` shares its text): reading them again in a charset
    // needs no pass over the text to give them back.
    void keepOwnBytes(const QByteArray& bytes);
    QByteArray ownBytes_;
    QString ownBytesOf_;
    // For each new line, the old line it is unchanged from (or was edited from), or -1.
    // `endsKept`: the new lines' ends are those an editor kept (not all made LF).
    // `paired` (one per new line) is set for the lines taken as edited from an old line
    // (alike as they may be) rather than found as it; `endsTold` says whether the new
    // lines' ends were taken as the editor's own (lines alike told apart by them).
    [[nodiscard]] std::vector<qsizetype> match(const std::vector<Line>& now, bool endsKept,
                                               std::vector<char>* paired = nullptr, bool* endsTold = nullptr) const;
    [[nodiscard]] Written plan(const QString& text) const;
    // As write, the bytes going to the file through `writeBytes`.
    bool writeWith(const QString& text, QString* error,
                   const std::function<bool(const QByteArray& bytes, QString* error)>& writeBytes);
    // Decodes UTF-8 with stray bytes, keeping the bytes of each line that holds one.
    [[nodiscard]] QString decodeKeepingStrays(QByteArrayView body);
    // Decodes bytes in the charset they declare, keeping the bytes of each line whose
    // text would not give them back.
    [[nodiscard]] QString decodeDeclared(QByteArrayView body);
    // The text of bytes kept for a line of the declared charset.
    [[nodiscard]] QString keptText(const QByteArray& bytes) const;
    // Whether `text` (LF ends) is written as `expected` (LF ends), line ends aside; a line
    // otherwise written whose `expected` bytes read as it is then remembered as those bytes.
    bool keepsLinesOf(const QString& text, const QByteArray& expected);
    // Marks the unchanged lines of `out` whose bytes were kept aside, and the edited
    // lines that keep stray bytes the edit did not touch (`text`: the text given).
    void keepStrays(Written& out, const std::vector<qsizetype>& source, const QString& text) const;
    void keepStraysOfEdit(Written& out, size_t first, size_t end, const std::vector<qsizetype>& source,
                          const QString& text, const std::vector<qsizetype>& given, const std::vector<qsizetype>& at,
                          const std::vector<qsizetype>& oldStarts) const;
    void keepOwnBytesOfEdit(Written& out, size_t first, size_t end, const std::vector<qsizetype>& source,
                            const QString& text, const std::vector<qsizetype>& given, const std::vector<qsizetype>& at,
                            const std::vector<qsizetype>& oldStarts) const;
    void keepStraysOfLines(Written& out, const std::vector<qsizetype>& was, const std::vector<size_t>& now,
                           const QString& text, const std::vector<qsizetype>& given, const std::vector<qsizetype>& at,
                           const std::vector<qsizetype>& oldStarts) const;
    void keepRemembered(Written& out, size_t first, size_t end, size_t before, const QString& text,
                        const std::vector<qsizetype>& given, const std::vector<qsizetype>& at) const;
    // The bytes of `text` (the text `written` was planned for) as planned.
    [[nodiscard]] std::optional<QByteArray> encodeWritten(const Written& written, const QString& text) const;
    [[nodiscard]] static End dominantOf(const std::vector<Line>& lines);
    // CR LF unless "\n" or "\r".
    [[nodiscard]] static End endOf(const QString& end);

    LineBreaks breaks_ = LineBreaks::CrLf;
    QString fallbackEnd_;
    Codec codec_ = Codec::Utf8;
    QByteArray charset_; // the charset of Codec::Declared
    Charsets::Declares declares_ = Charsets::Declares::Page;
    QString unreadable_;
    bool guessed_ = false;
    // After `rereadIn`: the record as the file was read by the guess. A text that is again
    // that reading (every edit undone, the reread too) is the file as it was, and is
    // written as its bytes then were, the record going back to the guess.
    std::shared_ptr<const TextFileRecord> guessedBefore_;
    [[nodiscard]] bool isGuessedReading(const QString& text) const;
    QByteArray mark_;
    QByteArray trailing_;
    // Lines (by index) that held stray UTF-8 bytes, with their bytes as read.
    std::map<qsizetype, QByteArray> strayLines_;
    // Every line with stray bytes (in a declared charset: any bytes its text would not
    // give back) read or written through this record, by its content (hash and length),
    // with its bytes: a line an edit took away and a later edit
    // brings back as it was (an undo after a save) gets its own bytes back.
    std::map<std::pair<size_t, qsizetype>, QByteArray> remembered_;
    qsizetype rememberedBytes_ = 0;
    void remember(const Line& line, const QByteArray& bytes);
    // Every line end a write took away (two lines joined, a line removed), by the
    // content of the line it ended and of the line after it: a break that a later edit
    // brings back between the same two lines (an undo after a save) gets the end the
    // file had there, not the end new lines take. Bounded by kMaxFormerEnds.
    using LinePair = std::tuple<size_t, qsizetype, size_t, qsizetype>;
    std::map<LinePair, End> formerEnds_;
    // See setBreakEnds.
    std::vector<End> breakEnds_;
    static constexpr size_t kMaxFormerEnds = 1 << 20;
    [[nodiscard]] static LinePair pairOf(const Line& line, const Line& next);
    // Notes the ends of the lines of `lines_` whose break with the next line `now` no
    // longer holds.
    void rememberEndsGone(const std::vector<Line>& now);
    std::vector<Line> lines_;
    End dominant_ = End::None;
    QString text_;
};

} // namespace platform
