#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextCursor>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QTextDocument;

// The suite's HTML colouring into rich text, shared by every program that shows
// markup in a rich-text control: the colours, the rich-text document built from
// a plain text, the colour runs laid over it afterwards, the colour decisions of
// live colouring while markup is typed, the marking of "http:" links, and the
// application of all of it to a document as character formats. No widget here:
// the windows hand their controls' documents in.
//
// Positions and lengths count in the characters of the plain text as the
// suite's rich-text control gives it (a paragraph end is CR LF).
namespace HtmlColouring {

// Colour numbers, red in the low byte (0x00BBGGRR).
constexpr std::int32_t kPlain = 0x000000;
constexpr std::int32_t kTag = 0xC00000;
constexpr std::int32_t kAttributeName = 0x800080;
constexpr std::int32_t kAttributeValue = 0x008000;
constexpr std::int32_t kBrace = 0x0040C0;
constexpr std::int32_t kComment = 0x808080;

// Every match of the regular expression `patrn` in `textStr` (ECMAScript-style
// syntax, matched without regard to case) replaced by `replStr`. In the
// replacement "$1" to "$99" stand for the groups, "$&" for the match, "$`" and
// "$'" for the text before and after it, "$$" for a "$"; every other character,
// the backslash included, stands for itself. A pattern that does not compile
// leaves the text as it is.
[[nodiscard]] QString ReplaceText(const QString& patrn, const QString& replStr, const QString& textStr);

// The colour table of the coloured rich text: plain, tag, attribute name,
// attribute value, brace block, in that order (colour indexes 0 to 4).
[[nodiscard]] QString colourTable();

// The plain text made into the body of the coloured rich text: "{", "}" and "\"
// escaped, each CR a paragraph mark, each tag in the tag colour, each attribute
// (name and quoted or numeric value) in the attribute colours inside it.
[[nodiscard]] QString markup(const QString& plain);

// The whole coloured rich-text document of a plain text.
[[nodiscard]] QString richText(const QString& plain);

// A colour laid over a range of the coloured text.
struct ColourRun {
    int start = 0;
    int length = 0;
    std::int32_t colour = kPlain;
    friend bool operator==(const ColourRun&, const ColourRun&) = default;
};

// The colours laid over the coloured text once it is loaded, to be applied in
// order (a later run wins): text between two tags that holds an "=" back to plain
// (looked for only in the first `searchedLength` characters), then comments, then
// brace blocks.
[[nodiscard]] std::vector<ColourRun> colourRuns(const QString& text, int searchedLength);

// True when, in the text before the caret, the last `open` mark begins after the
// last `close` mark (marks compared without regard to case; a missing `close`
// counts as lying before everything). False at the start of the text and when
// `open` does not occur.
[[nodiscard]] bool CaretInside(QStringView before, QStringView open, QStringView close);

// True when the caret follows an opening double quote that follows an "=", with
// no "=" since: it stands inside an attribute value that is still open.
[[nodiscard]] bool CaretInAttributeValue(QStringView before);

// What live colouring does for one typed character, given the text before the
// caret.
struct TypedCharacter {
    // The insertion colour the character is typed in; nothing: the one that holds.
    std::optional<std::int32_t> colour;
    // The three characters before the caret are "<!-": they turn comment-coloured.
    bool commentOpener = false;
    // The window puts the character in itself (in `colour`) and swallows the key.
    bool insertedByHandler = false;
    // The insertion colour after the character; nothing: it stays.
    std::optional<std::int32_t> colourAfter;
    friend bool operator==(const TypedCharacter&, const TypedCharacter&) = default;
};
[[nodiscard]] TypedCharacter typedCharacter(QStringView before, QChar typed);

// ---- Links ----

// Link look: blue (colour number, red in the low byte) and underlined.
constexpr std::int32_t kLinkColour = 0xFF0000;

// The links of a text: every "http:" (without regard to case) that does not
// continue a word, running up to the first double quote, "<", blank, CR or LF
// after it (or the end of the text). The search for the next one resumes five
// characters after the start of the last, so links may overlap.
[[nodiscard]] std::vector<ColourRun> linkRuns(QStringView text);

// The format of a link: the link colour, underlined.
[[nodiscard]] QTextCharFormat linkFormat();

// ---- Applying formats to a document ----

// A character format laid over a range of the text.
struct FormatRun {
    int start = 0;
    int length = 0;
    QTextCharFormat format;
};

// Turns a position of the text into a position of the document.
using ToDocument = std::function<int(int)>;

// The positions of a document that holds exactly `text` as paragraphs (as the
// rich-text control's setText leaves it): a CR LF is one paragraph end, a
// position between CR and LF is the CR's.
[[nodiscard]] ToDocument paragraphPositions(QStringView text);

// Merges the formats into the document's characters in order (a later run
// wins), in one edit block. All positions are converted before the first format
// is laid, since formats do not move text.
void mergeFormats(QTextDocument& document, const std::vector<FormatRun>& runs, const ToDocument& toDocument);

// Marks the links of the document's text (linkRuns) in the link format.
void markLinks(QTextDocument& document, QStringView text, const ToDocument& toDocument);

// ---- The coloured document without rich text in between ----

// What reading richText(plain) and laying colourRuns over it gives the text:
// the character format of every document position of a document that holds
// `plain` as paragraphs, paragraph ends included, as runs of equal formats.
// The formats are those the suite's RTF reader gives the coloured rich text.
// Empty (not valid) when the text holds something the rich text would not
// carry through as it stands; the caller then takes the rich-text way.
struct Colouring {
    bool valid = false;
    // Runs in document positions, covering the document from its start.
    std::vector<FormatRun> runs;
    int paragraphEnds = 0;
};
// `over` is merged into every format at the end (a font over the whole text).
// Without `braceBlocks` the brace blocks are not laid: they keep the colours of
// their tags and text.
[[nodiscard]] Colouring colouring(const QString& plain, const QTextCharFormat& over = QTextCharFormat(),
                                  bool braceBlocks = true);

// A size in bytes that the RTF the suite's writer makes of a document coloured
// this way cannot fall below: a byte per character, a paragraph mark and line
// end per paragraph end, a colour word per change of colour. It answers, without
// writing the coloured document, most questions of the kind "is the coloured
// rich text at least as long as ...".
[[nodiscard]] qsizetype richTextSizeAtLeast(const Colouring& colouring);

// Sets the formats of the colouring on the document, in one edit block.
void applyColouring(QTextDocument& document, const Colouring& colouring);

// Replaces the document's content by `plain` (CR LF a paragraph end) written in
// the colouring's formats, in one edit block: the same characters and formats
// as `plain` put into it and coloured, in one step.
void fillDocument(QTextDocument& document, const QString& plain, const Colouring& colouring);

// Writes `plain` in the colouring's formats at a cursor, a part at a time, so
// that a large text can go into a shown document between events. Both `plain`
// and `colouring` must outlive the writer. The first writer fixes the size over
// which the process's allocator maps blocks on their own (1 MB), so that the
// document's stores grow without being copied whole.
class ColouredWriter {
public:
    // Starts at the document position `from` of the colouring.
    ColouredWriter(const QString& plain, const Colouring& colouring, int from = 0);
    // Inserts the text that follows at `cursor`, run by run, until about
    // `positions` document positions are written (at least one run, or the part
    // of one that remains). True once the whole text is written.
    bool write(QTextCursor& cursor, int positions);
    [[nodiscard]] bool done() const;
    // The document position of the colouring reached.
    [[nodiscard]] int position() const { return position_; }

private:
    const QString& plain_;
    const Colouring& colouring_;
    std::size_t run_ = 0;
    int inRun_ = 0;        // positions of the current run already written
    qsizetype at_ = 0;     // index into plain_
    int position_ = 0;
    QString piece_;
};

// colouring() and applyColouring() for a document that holds `plain` as
// paragraphs. False, and the document as it was, when colouring() is not valid.
bool colourDocument(QTextDocument& document, const QString& plain);

} // namespace HtmlColouring
