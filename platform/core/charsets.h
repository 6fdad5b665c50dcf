#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The charsets a page or a style sheet may declare, found where a browser finds the
// declaration and read and written as the toolkit's converters read them: the 8-bit
// ones (Cyrillic, Central European, Greek, KOI8-R and the like) and the multi-byte ones
// (Shift_JIS, EUC-JP, ISO-2022-JP, GBK, GB18030, Big5, EUC-KR). One place for the page
// editor, the source editors, the notepad and the style sheet editor, so that a file
// reads alike in all of them.
namespace platform::Charsets {

// How much of a page's start the prescan reads. A declaration beyond it is still found
// where the parser meets it, in the head (however long) or in the XML declaration.
inline constexpr qsizetype kDeclarationWindow = 64 * 1024;

// The encoding a charset label names, as browsers read labels (surrounding blanks and
// case ignored): its name in lower case ("utf-8", "windows-1252", "shift_jis", "gbk",
// "euc-kr", "iso-8859-2", "replacement", ...); nothing for a label browsers do not know.
// "latin1", "iso-8859-1", "cp819" and "us-ascii" name windows-1252, "gb2312" names gbk,
// "x-sjis" shift_jis, "iso-8859-9" windows-1254.
[[nodiscard]] std::optional<QByteArray> encodingForLabel(QByteArrayView label);

// The declaration a browser reads a page by. First what its prescan of the page's start
// finds: the encoding of the first meta declaration (a charset attribute, or
// http-equiv="content-type" with a content naming a charset) outside comments whose label
// it knows. Failing that, the first such meta the parser meets while reading the head,
// however long the head (a meta in the text of a script, a style or a title is none, and
// the head ends where the body's elements or text begin). Failing that, the encoding an
// XML declaration at the very start names. UTF-16 labels give utf-8 and x-user-defined
// windows-1252, as in a browser. `unknown` is the label of a declaration passed over
// because no encoding goes by it.
struct Prescan {
    QByteArray encoding; // lower case; empty when no declaration names a known encoding
    QByteArray unknown;  // as written; empty when every declaration seen was known
};
[[nodiscard]] Prescan prescan(QByteArrayView bytes);

// What the "@charset" rule at the very start of a style sheet names, as browsers read
// it (a UTF-16 label gives utf-8); `unknown` holds a label no encoding goes by.
[[nodiscard]] Prescan sheetCharset(QByteArrayView bytes);

// True for an encoding (as `encodingForLabel` names it) that the suite reads and writes:
// UTF-8, Windows-1252 and every other one the toolkit's converters know.
[[nodiscard]] bool canConvert(const QByteArray& encoding);

// The charset a page's text declares (found as `prescan` finds it), when the suite can
// read and write it; nothing without such a declaration.
[[nodiscard]] std::optional<QByteArray> declared(QStringView html);

// How bytes declared to be in a charset are read, for a page (`Page`) or a style sheet.
enum class Declares { Page, Sheet };

// The charset a page's or a style sheet's text declares (as `declared`, or its @charset
// rule), when the suite can read and write it.
[[nodiscard]] std::optional<QByteArray> declaredIn(QStringView text, Declares kind);

// How a file of that name declares its charset: a style sheet (".css") by its @charset
// rule, any other file as a page does.
[[nodiscard]] Declares declarationKindOf(QStringView fileName);

// The charset other than UTF-8 and Windows-1252 that a file's bytes are read in: the one
// they declare, when the bytes have no byte-order mark, are ASCII or not UTF-8, and the
// suite can read the charset. Nothing otherwise.
[[nodiscard]] std::optional<QByteArray> charsetOf(QByteArrayView bytes, Declares kind = Declares::Page);

// Why a file cannot be edited in the charset it declares: it declares (and only declares)
// a charset no converter of the suite knows, so that neither its text nor what is typed
// into it could be written back in it. Empty when the file can be read.
[[nodiscard]] QString unreadableCharset(QByteArrayView bytes, Declares kind = Declares::Page);

// True for 7-bit bytes that hold the escape shifting to a double-byte set (ESC "$", as
// ISO-2022-JP and its kin write): ASCII only in appearance, so that reading them as
// ASCII (UTF-8) is a guess as much as reading other bytes as Windows-1252.
[[nodiscard]] bool looksShifted(QByteArrayView bytes);

// The characters of charset `name` (as `encodingForLabel` gives it) for `bytes`; nothing
// when the suite cannot convert the charset, or when the text would not give back these
// very bytes (a byte that is no character of the charset, a character of two spellings).
[[nodiscard]] std::optional<QString> decode(QByteArrayView bytes, const QByteArray& name);

// The characters of charset `name` for `bytes` when every byte of them is part of a
// character of it, as a browser reads them: as `decode`, and also where the text would
// be written back in other bytes than these (a character of two codes, as Shift_JIS's
// NEC and IBM rows hold; a run of ISO-2022-JP in JIS-Roman, "ESC ( J", or in the 1978
// set, "ESC $ @", which the converter writes in ASCII and "ESC $ B"). Such a text is the
// page's, but only a writer that keeps the bytes of what was not edited gives the file
// back. Nothing for a byte that is no character, or a charset the suite cannot convert.
[[nodiscard]] std::optional<QString> read(QByteArrayView bytes, const QByteArray& name);

// As `decode`, but the text as the converter reads it even where it would not give the
// bytes back (U+FFFD for a byte that is no character).
[[nodiscard]] QString decodeAnyway(QByteArrayView bytes, const QByteArray& name);

// Where the bytes of each character of `bytes` read in charset `name` (as `decodeAnyway`
// reads them) end: one place for each UTF-16 unit of the reading, both halves of a pair
// ending where their character does. Nothing for a charset that shifts (the bytes of a
// character there depend on the ones before) or for a reading that cannot be cut so.
[[nodiscard]] std::optional<std::vector<qsizetype>> characterEnds(QByteArrayView bytes, const QByteArray& name);

// The sets ISO-2022-JP reads its bytes in, each named by the escape before them: ASCII
// ("ESC ( B"), JIS-Roman ("ESC ( J", where 0x5C is the yen sign and 0x7E the overline),
// half-width katakana ("ESC ( I") and JIS X 0208 ("ESC $ @", "ESC $ B"). A JIS-Roman run
// goes on across a line end, as browsers and iconv read it; the converters end the others
// there.
enum class Shift : quint8 { Ascii, Roman, Katakana, Double };

// True for a charset whose bytes are read in the set an escape before them named, so that
// a line's bytes read alone may not be the line.
[[nodiscard]] bool shifts(const QByteArray& name);

// The set in force after `bytes` of ISO-2022-JP read from set `from`.
[[nodiscard]] Shift shiftAfter(QByteArrayView bytes, Shift from = Shift::Ascii);

// The escape that names `set`, and the set the escape at the start of `bytes` names.
[[nodiscard]] QByteArray escapeTo(Shift set);
[[nodiscard]] std::optional<Shift> escapeAt(QByteArrayView bytes);

// The text of bytes of ISO-2022-JP read from set `from`, as `decodeAnyway` reads them.
[[nodiscard]] QString decodeFrom(QByteArrayView bytes, Shift from);

// Puts bytes of ISO-2022-JP after others: `piece`, meant to be read from set `from`, goes
// at the end of `out`, after whose bytes set `state` is in force, as bytes that read as
// meant there: the escape to `from` first, but where they read alike without it (the sets
// are one, the piece opens with an escape of its own, or its ASCII before any escape holds
// no byte JIS-Roman reads otherwise). An escape that `out` ends in and the piece's first
// one overrides goes: browsers read two escapes in a row as an error. `state` becomes the
// set in force after it.
void appendShifted(QByteArray& out, Shift& state, QByteArrayView piece, Shift from);

// As `characterEnds`, for bytes of ISO-2022-JP read from set `from`: a character's bytes
// are the escapes before it and its code (escapes at the end go with the last character);
// `sets`, when given, receives the set in force before each character's bytes.
[[nodiscard]] std::optional<std::vector<qsizetype>> shiftedCharacterEnds(QByteArrayView bytes, Shift from,
                                                                         std::vector<Shift>* sets = nullptr);

// `text` in charset `name`; nothing when it lacks one of its characters.
[[nodiscard]] std::optional<QByteArray> encode(QStringView text, const QByteArray& name);

// `text` in charset `name` (ASCII for a charset the suite cannot convert), each character
// the charset lacks as a decimal character reference.
[[nodiscard]] QByteArray encodeWithReferences(QStringView text, const QByteArray& name);

// `html` with each character `holds` refuses written as a decimal character reference,
// which stands for it in text and attribute values; nothing when one of them stands
// inside a script, a style or a comment, where a reference would not stand for it.
[[nodiscard]] std::optional<QString> withReferences(const QString& html,
                                                    const std::function<bool(QStringView)>& holds);

// Where the label of each charset declaration of a page or style sheet that does not
// name UTF-8 already stands (from, length): every meta outside comments however far
// into the page, the XML declaration's encoding and the @charset rule; what
// `declaringUtf8` replaces.
[[nodiscard]] QList<std::pair<qsizetype, qsizetype>> declarationLabels(QStringView text);

// The page (or style sheet) with every charset declaration the prescan reads, the
// http-equiv content's charset, an XML declaration's encoding and a sheet's @charset made
// to name UTF-8: the declaration that goes with a file saved as UTF-8.
[[nodiscard]] QString declaringUtf8(const QString& text);

// The page (or style sheet) with every charset declaration that names `from` (as
// `encodingForLabel` reads its label) made to name `to` instead, but those whose label
// (where it stands in `text`, and its length) `keep` says to leave.
[[nodiscard]] QString declaring(const QString& text, const QByteArray& from, const QByteArray& to,
                                const std::function<bool(qsizetype, qsizetype)>& keep = {});

// Where the tag that opens at `at` of `text` ends (after its ">"), read the lenient way
// browsers read a declaration: quoted values may hold ">", but a quote whose value runs
// into markup ("<" and a letter or "/") was left open, and the tag then ends at the
// first ">" after it.
[[nodiscard]] qsizetype tagEnd(QStringView text, qsizetype at);

} // namespace platform::Charsets
