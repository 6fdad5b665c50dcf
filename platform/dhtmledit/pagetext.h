#pragma once

#include "platform/core/textfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The encoding a page is read and written in: one of the suite's text encodings, or a
// charset the page declares, by the name browsers give it (Cyrillic, Central European,
// Greek, KOI8-R and the like, Shift_JIS, EUC-JP, GBK, Big5, EUC-KR). A page in
// Windows-1252 is `kind` Windows1252 without a charset name.
struct PageEncoding {
    TextEncoding kind = TextEncoding::Utf8;
    QByteArray charset; // lower case; empty unless a charset other than UTF-8 and Windows-1252

    PageEncoding() = default;
    PageEncoding(TextEncoding encoding) : kind(encoding) {} // NOLINT: an encoding of its own kind
    static PageEncoding singleByte(const QByteArray& name)
    {
        PageEncoding e(TextEncoding::Windows1252);
        e.charset = name;
        return e;
    }
    friend bool operator==(const PageEncoding&, const PageEncoding&) = default;
};

} // namespace platform

namespace platform::PageText {

// Pages larger than this are not read at all.
inline constexpr qint64 kMaxPageBytes = 16 * 1024 * 1024;

enum class Verdict { Text, NotText, ServerScript };

// Whether a page file's bytes can be edited in design view: a NUL byte in the first 8 KiB
// marks a file that is not text; server script (see `holdsServerScript`) that is left
// once every closed run of server script and template code is a placeholder
// (`maskTemplates`), that is a run never closed, marks a page the engine would change.
[[nodiscard]] Verdict check(const QByteArray& bytes, const QString& fileName = {});

// Whether HTML put into the engine as it stands holds server script ("<%", or "<?" that
// does not open "<?xml") where a server would run it: anywhere in a file whose name
// (`fileName`, its last component's extension) is a server page's (".asp", ".php",
// ".jsp", …); in any other page only in its markup (a tag's own text, or "<?" where a
// tag could start) and as a closed "<% … %>" in the text the page shows, not in a quoted
// attribute value, a comment, or a script's or style's text. The two-byte runs of an
// ISO-2022 charset are no markup.
[[nodiscard]] bool holdsServerScript(const QByteArray& html, const QString& fileName = {});

// The text of a page file and the encoding to write it back in, so that writing the text
// unchanged gives the same bytes. A byte-order mark decides; otherwise bytes that are
// UTF-8 (and more than ASCII) are UTF-8; a page in ASCII, or not in UTF-8, that declares
// a charset (found as a browser's prescan finds it) is read in it when its text gives
// the bytes back (else, and without a declaration, a page not in UTF-8 is Windows-1252:
// `charsetProblem` tells such a page, which is not for editing). UTF-8 with a stray byte
// or two is read as UTF-8, each stray shown as U+FFFD: the one reading whose text does
// not give the bytes back, which `charsetProblem` names too. A
// file whose byte-order mark promises more than its bytes keep (broken UTF-8 or UTF-16)
// is read as Windows-1252.
[[nodiscard]] QString decode(const QByteArray& bytes, PageEncoding* encoding);

// Why a page cannot be edited in design view: it declares a charset the suite cannot
// read and write, or one that does not give its bytes back (a byte that is no character
// of the charset). Its text would not be the page's, and a save would write other bytes.
// Empty for every other page.
[[nodiscard]] QString charsetProblem(const QByteArray& bytes);

// `html` as the engine wrote it (every no-break space as "&nbsp;") for a page whose file
// read as `read`: where the file holds no "&nbsp;" of its own, each is the character
// U+00A0 again, as the file has it (in a page read one byte a character, the byte 0xA0,
// which may be part of another charset's character). Unchanged otherwise: which of them
// the file wrote out cannot be told.
[[nodiscard]] QString noBreakSpacesAsRead(const QString& html, const QString& read);

// The same for a page written in `encoding`, where it changes nothing that a reader sees:
// only where the encoding writes U+00A0 as the byte 0xA0 (Windows-1252, the ISO-8859 and
// other 8-bit charsets that hold it there). A page read one byte a character, some of
// whose bytes 0xA0 were part of another charset's characters, so keeps them unedited.
[[nodiscard]] QString noBreakSpacesAsRead(const QString& html, const QString& read, const PageEncoding& encoding);

// The line end a text uses ("\r\n", "\r" or "\n"): the first one found; "\n" without any.
[[nodiscard]] QString lineEndOf(const QString& text);
// Every line end of `text` (which may be any mix) made `end`.
[[nodiscard]] QString withLineEnds(const QString& text, const QString& end);

// The page's HTML in `encoding` (its byte-order mark included); a character the encoding
// cannot hold becomes a decimal character reference.
[[nodiscard]] QByteArray encode(const QString& html, const PageEncoding& encoding);

// False when a character of `html` that `encoding` lacks stands inside a script, a style
// or a comment, where the reference `encode` writes for it would be other text: such a
// page keeps its text only in another encoding.
[[nodiscard]] bool referencesStandFor(const QString& html, const PageEncoding& encoding);

// The encoding a page's charset declaration names, found as a browser's prescan finds
// it: UTF-8; Windows-1252 for the names browsers read as it; another charset the suite
// reads and writes, under the name browsers read it by (ISO-8859-9 is read as
// Windows-1254, gb2312 as GBK); nothing without a declaration or for a charset the suite
// does not know.
[[nodiscard]] std::optional<PageEncoding> declaredEncoding(const QString& html);

// The encoding to write `html` in: the one its file was read in (`readIn`), unless the
// page now declares another one than it did when read (`declaredWhenRead`), as a page
// cleaned by a tool that rewrites the declaration does; then the declared one, so that
// the declaration stays true.
[[nodiscard]] PageEncoding encodingToWrite(const QString& html, const PageEncoding& readIn,
                                           const std::optional<PageEncoding>& declaredWhenRead);

// How many ASCII letters and digits of a page's text a reader sees, read the lenient
// way: a tag ends at its first ">" unless a quoted value holds it, and a quote that runs
// into further markup was never closed. Scripts, styles, comments and character
// references do not count. Compared with what the engine kept of the page, it tells
// text the engine's parser took away.
[[nodiscard]] qsizetype textLetters(const QString& html);


// A page's server script and template code ("<% … %>", "<? … ?>", "{{ … }}", "{% … %}",
// "{# … #}", Razor's "@…", and by the page's extension Smarty's "{…}" and a JSP's
// "${…}"), each run replaced by a placeholder the editing engine keeps as it stands,
// wherever the run is: in the text (a comment there, which no parser moves, also before
// the doctype or inside a table), in a tag (an attribute's name or value, quoted either
// way or not), in a comment, a script, a style, a title or a text area (a word of
// letters and digits there). A page whose file name is a template's (".twig", ".hbs",
// ".cshtml" …) or whose text holds "{{", "{%" or "@{" is taken for a template.
struct TemplateRuns {
    QString masked;    // the page as the engine gets it
    QString prefix;    // how each placeholder starts; found nowhere in the page itself
    QStringList runs;  // the code each placeholder stands for, by its number
    QList<bool> bare;  // stood as an attribute without a value: the engine adds ="" after it
    QList<bool> comment; // stands as a comment of its own ("<!--" placeholder "-->") in the text
};
[[nodiscard]] TemplateRuns maskTemplates(const QString& html, const QString& fileName = {});
// `html` as the engine wrote it with every placeholder put back as the code it stands for.
[[nodiscard]] QString unmaskTemplates(const QString& html, const TemplateRuns& runs);
// `html` to be put into a page whose code `runs` holds (pasted into it), its own code
// masked as `maskTemplates` would: each run added to `runs` under their prefix, made
// one found neither in `page` (the page as the engine got it) nor in `html` when the
// page had no code of its own. Code in the text is a placeholder word there, not a
// comment: the engine drops the comments of what is pasted; the page makes the word a
// comment once it is in, as the page's own code in its text stands (`comment` is set).
[[nodiscard]] QString maskFurther(const QString& html, TemplateRuns* runs, const QString& page,
                                  const QString& fileName = {});

// Plain text to be put into a page whose code `runs` holds (pasted or dropped into it as
// text): each run of server script or template code in it, as `maskTemplates` finds one
// in a page's text, made a placeholder word (`runs->prefix`, its number, "z") added to
// `runs`, to be made a comment once in the page; the rest as it stands. `text` itself when it holds no code, or holds the page's
// placeholder prefix already.
[[nodiscard]] QString maskFurtherInText(const QString& text, TemplateRuns* runs, const QString& page,
                                        const QString& fileName = {});

// The text of a page file `read` with the user's edit put in: `base` is the page as the
// engine wrote it before the edit, `edited` after (both with line feeds). Only the span
// where they differ is taken from `edited` (its line ends made `lineEnd`), placed in
// `read` between the nearest text around it that stands once in both `base` and `read`;
// everything else is `read` as it stands, however the engine would spell it. Where no
// such text is found the span grows toward the page's ends, up to all of `edited`.
[[nodiscard]] QString withEdit(const QString& read, const QString& base, const QString& edited,
                               const QString& lineEnd);

} // namespace platform::PageText
