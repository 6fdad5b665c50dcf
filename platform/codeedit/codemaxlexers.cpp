/*
 * Works out which style each stretch of editor text gets, and which colour slot of the control a
 * style falls into. makeLexer picks a lexer by name; some leave styling to Scintilla, while custom
 * languages and markup are styled by the code here. Both of those stylers work line by line: they
 * start from the state stored for the line before, move a cursor forward through the bytes, and
 * store the state the line ends in. CustomLanguageLexer does this in styleText, and HtmlLexer and
 * XmlLexer hand it to a MarkupStyler hooked to SCN_STYLENEEDED. colorSlotForStyle reads the
 * lexers' description texts, so their wording affects the colours.
 */
#include "platform/codeedit/codemaxlexers.h"

#include "platform/codeedit/codemax.h"
#include "platform/codeedit/editorglobals.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QColor>

namespace platform {
namespace {

// Style numbers of the bundled Visual Basic lexer.
enum BasicStyle {
    // The values follow from the order, from BDefault = 0 to BDocKeyword = 22, and must equal the
    // numbers the lexer writes. An entry put in the middle would shift all later ones.
    BDefault = 0, BComment, BNumber, BKeyword, BString, BPreprocessor, BOperator, BIdentifier, BDate,
    BStringEol, BKeyword2, BKeyword3, BKeyword4, BConstant, BAsm, BLabel, BError, BHexNumber, BBinNumber,
    BCommentBlock, BDocLine, BDocBlock, BDocKeyword
};

// Folds the words to lower case unless case matters, so a caller that passes false must fold the
// word it looks up as well. Repeated words collapse into one, and blank text gives an empty set.
QSet<QByteArray> wordSet(const QString& words, bool caseSensitive)
{
    QSet<QByteArray> set;
    const QString source = caseSensitive ? words : words.toLower();
    for (const QString& w : source.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        set.insert(w.toUtf8());
    return set;
}

// Keeps order and repeats, unlike wordSet, because block comment openers and closers are paired by
// their index.
QList<QByteArray> tokens(const QString& text)
{
    QList<QByteArray> list;
    for (const QString& w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list.append(w.toUtf8());
    return list;
}

// Bytes from 0x80 up count as word bytes, so a UTF-8 letter of several bytes stays whole inside
// one word.
bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

// Line ends count as blanks, which is how the stylers get past the "\r\n" at the end of a line.
bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// An empty token never matches; a match of no length would leave the cursor where it is. The size
// test comes before the comparison so that it can't read past the end of `text`.
bool startsAt(const QByteArray& text, qsizetype i, const QByteArray& token)
{
    return !token.isEmpty() && text.size() - i >= token.size()
        && std::equal(token.begin(), token.end(), text.begin() + i);
}

// Line state: which block comment is open at the line's end (index + 1) and
// whether a tag is open, and if so whether its name was read.
constexpr int kInTag = 0x100;
// Both tag flags lie above the low eight bits, which hold the comment number. 0x302 thus means:
// second block comment open, inside a tag whose name was read.
constexpr int kTagNamed = 0x200;

} // namespace

BasicLexer::BasicLexer(QObject* parent) : QsciLexer(parent) {}

const char* BasicLexer::language() const
{
    return "Basic";
}

// Scintilla finds its own lexer by this name and lets it do the styling, so this class supplies
// just the words, descriptions and colours.
const char* BasicLexer::lexer() const
{
    return "vb";
}

// colorSlotForStyle searches these texts, so rewording one can change its colour: "Keyword set 2"
// leads to the scope keyword slot, plain "Keyword" to the keyword slot. A number without a case
// gives an empty string.
QString BasicLexer::description(int style) const
{
    switch (style) {
    case BDefault: return QStringLiteral("Default");
    case BComment: return QStringLiteral("Comment");
    case BNumber: return QStringLiteral("Number");
    case BKeyword: return QStringLiteral("Keyword");
    case BString: return QStringLiteral("String");
    case BPreprocessor: return QStringLiteral("Preprocessor");
    case BOperator: return QStringLiteral("Operator");
    case BIdentifier: return QStringLiteral("Identifier");
    case BDate: return QStringLiteral("Date");
    case BStringEol: return QStringLiteral("Unclosed string");
    case BKeyword2: return QStringLiteral("Keyword set 2");
    case BKeyword3: return QStringLiteral("Keyword set 3");
    case BKeyword4: return QStringLiteral("Keyword set 4");
    case BConstant: return QStringLiteral("Constant");
    case BAsm: return QStringLiteral("Inline assembler");
    case BLabel: return QStringLiteral("Label");
    case BError: return QStringLiteral("Error");
    case BHexNumber: return QStringLiteral("Hexadecimal number");
    case BBinNumber: return QStringLiteral("Binary number");
    case BCommentBlock: return QStringLiteral("Block comment");
    case BDocLine: return QStringLiteral("Documentation comment");
    case BDocBlock: return QStringLiteral("Documentation block comment");
    case BDocKeyword: return QStringLiteral("Documentation comment keyword");
    default: return {};
    }
}

// Sets count from 1, and null means there is no such set. The words are in lower case because the
// lexer folds the source text before it compares.
const char* BasicLexer::keywords(int set) const
{
    if (set == 1)
        return "and as boolean byref byte byval call case const currency date declare dim do double each else "
               "elseif end enum eqv erase error exit explicit false for friend function get global gosub goto if "
               "imp in integer is let lib like long loop me mod new next not nothing object on option optional or "
               "preserve private property public redim rem resume return select set single static step stop string "
               "sub then to true type until variant wend while with xor";
    // Words of this set get the style BKeyword2, whose description puts them in the scope keyword
    // colour.
    if (set == 2)
        return "begin class module";
    return nullptr;
}

// Styles without a case here, such as operators and labels, take the base class's colour.
QColor BasicLexer::defaultColor(int style) const
{
    switch (style) {
    case BComment:
    case BCommentBlock:
    case BDocLine:
    case BDocBlock: return QColor(0x00, 0x7f, 0x00);
    case BNumber:
    case BHexNumber:
    case BBinNumber:
    case BDate: return QColor(0x00, 0x7f, 0x7f);
    case BKeyword:
    case BKeyword2:
    case BKeyword3:
    case BKeyword4: return QColor(0x00, 0x00, 0x7f);
    case BString:
    case BStringEol: return QColor(0x7f, 0x00, 0x7f);
    case BPreprocessor: return QColor(0x7f, 0x7f, 0x00);
    default: return QsciLexer::defaultColor(style);
    }
}

// Splits the language's texts once, into UTF-8 sets and lists, so that styleText can compare them
// directly with the bytes it reads from the editor.
CustomLanguageLexer::CustomLanguageLexer(const QString& name, const CodeMaxLanguage& language, QObject* parent)
    : QsciLexerCustom(parent), name_(name.toUtf8()), language_(language)
{
    keywords_ = wordSet(language.Keywords, language.CaseSensitive);
    // The blank between the two texts keeps the last word of one from running into the first word
    // of the other.
    scopeKeywords_ = wordSet(language.ScopeKeywords1 + QLatin1Char(' ') + language.ScopeKeywords2, language.CaseSensitive);
    lineComments_ = tokens(language.LineComments);
    blockStarts_ = tokens(language.BlockCommentStart);
    blockEnds_ = tokens(language.BlockCommentEnd);
    while (blockEnds_.size() < blockStarts_.size())
        blockEnds_.append(blockEnds_.isEmpty() ? QByteArray() : blockEnds_.last());
    // The line state keeps index + 1 in eight bits, so 255 is the highest number that fits. A
    // 256th opener would store 0x100, which is kInTag.
    if (blockStarts_.size() > 255)
        blockStarts_.resize(255);
    operators_ = language.Operators.toUtf8();
    delimiters_ = language.StringDelimiters.toUtf8();
    // The fallback is for tagged style alone; in code style an empty list means the language has
    // no strings.
    if (delimiters_.isEmpty() && language.Style == 1)
        delimiters_ = "\"'";
    const QByteArray esc = language.EscapeChar.toUtf8();
    // One byte is kept, and 0 stands for no escape character; styleText tests for 0 before it
    // compares. The terminator below works the same way.
    escape_ = esc.isEmpty() ? 0 : esc[0];
    const QByteArray term = language.Terminator.toUtf8();
    terminator_ = term.isEmpty() ? 0 : term[0];
}

const char* CustomLanguageLexer::language() const
{
    return name_.constData();
}

QString CustomLanguageLexer::description(int style) const
{
    // The order must match the lexer's style numbers, as must the table in colorSlotForStyle.
    static const char* const names[StyleCount] = {
        "Text", "Number", "Keyword", "Operator", "Scope keyword", "Comment", "Block comment", "String",
        "Tag text", "Tag entity", "Tag element name", "Tag attribute name", "Tag punctuation"};
    return style >= 0 && style < StyleCount ? QString::fromLatin1(names[style]) : QString();
}

// Widens the requested range to whole lines, because what is open is known just at line borders.
// Nothing is kept in the lexer between calls; the editor's line states carry it.
void CustomLanguageLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed || end <= start)
        return;
    const int firstLine = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
    // `end` is exclusive. Without the - 1, a range that stops right at the start of a line would
    // pull that line in too.
    const int lastLine = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end - 1));
    start = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, firstLine));
    end = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, lastLine));
    const int docEnd = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    const int lineCount = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    // The first line of the document has no line before it and starts with nothing open.
    int state = firstLine > 0
        ? static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, firstLine - 1)) : 0;
    const bool tagged = language_.Style == 1;
    const bool caseSensitive = language_.CaseSensitive;

    // Sets the position from which setStyling counts on, so the pieces below must follow one
    // another without gaps.
    startStyling(start);
    for (int line = firstLine; line <= lastLine; ++line) {
        const int ls = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
        const int next = line + 1 < lineCount
            ? static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1)) : docEnd;
        // The text runs to the start of the next line and so includes the line end bytes, which
        // need a style too. SCI_GETTEXTRANGE also writes a closing zero, which lands in the extra
        // byte QByteArray keeps after its data.
        QByteArray text(next - ls, '\0');
        if (!text.isEmpty())
            ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, ls, next, text.data());
        qsizetype i = 0;
        const qsizetype n = text.size();
        // The one place where `i` moves, which keeps the cursor and the styled length in step. A
        // branch that neither moves `i` nor changes `state` would make the loop run forever.
        auto styleTo = [&](qsizetype upTo, int style) {
            if (upTo > i) {
                setStyling(static_cast<int>(upTo - i), style);
                i = upTo;
            }
        };
        while (i < n) {
            // An open comment is dealt with before anything else, since quotes, tags and other
            // markers mean nothing inside it.
            const int open = state & 0xFF;
            if (open > 0) {
                const QByteArray& closer = blockEnds_.value(open - 1);
                const qsizetype at = closer.isEmpty() ? -1 : text.indexOf(closer, i);
                if (at < 0) {
                    styleTo(n, BlockComment);
                } else {
                    styleTo(at + closer.size(), BlockComment);
                    state &= ~0xFF;
                }
                continue;
            }
            const auto c = static_cast<unsigned char>(text[i]);
            if (isBlank(c)) {
                qsizetype j = i;
                while (j < n && isBlank(static_cast<unsigned char>(text[j])))
                    ++j;
                styleTo(j, tagged && !(state & kInTag) ? TagText : Text);
                continue;
            }
            bool matched = false;
            // Line comments are tried before block comments, so with "--" as a line marker an
            // opener "--[[" can't be reached. They count in tagged style as well, inside and
            // outside tags.
            for (const QByteArray& marker : lineComments_) {
                if (startsAt(text, i, marker)) {
                    // Leaves the line end bytes out of the comment; the blank branch styles them
                    // on the next rounds.
                    qsizetype j = n;
                    while (j > i && (text[j - 1] == '\r' || text[j - 1] == '\n'))
                        --j;
                    styleTo(j, Comment);
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            // The first opener in the list that fits wins, so a longer one has to stand before a
            // shorter one it begins with.
            for (qsizetype k = 0; k < blockStarts_.size(); ++k) {
                if (startsAt(text, i, blockStarts_[k])) {
                    styleTo(i + blockStarts_[k].size(), BlockComment);
                    // Stores index + 1, as 0 means no comment: the second opener gives 2. The tag
                    // flags are kept, so a tag interrupted by a comment goes on after it.
                    state = (state & ~0xFF) | static_cast<int>(k + 1);
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            // In tagged style quotes count inside tags alone, so an apostrophe in running text
            // doesn't start a string. The closing byte must be the one that opened the string.
            if (delimiters_.contains(static_cast<char>(c)) && (!tagged || (state & kInTag))) {
                qsizetype j = i + 1;
                while (j < n && text[j] != static_cast<char>(c) && text[j] != '\r' && text[j] != '\n') {
                    // Steps over the escape and the byte after it, so with a backslash as escape
                    // "a\"b" ends at its last quote. An unclosed string stops at the line end and
                    // isn't carried into the next line.
                    if (escape_ && text[j] == escape_ && j + 1 < n)
                        ++j;
                    ++j;
                }
                if (j < n && text[j] == static_cast<char>(c))
                    ++j;
                styleTo(j, String);
                continue;
            }
            if (tagged) {
                if (!(state & kInTag)) {
                    if (c == '<') {
                        // Takes "</", "<!" or "<?" as one piece. Clearing kTagNamed makes the next
                        // word the element name.
                        qsizetype j = i + 1;
                        while (j < n && (text[j] == '/' || text[j] == '!' || text[j] == '?'))
                            ++j;
                        styleTo(j, TagPunctuation);
                        state |= kInTag;
                        state &= ~kTagNamed;
                    } else if (c == '&') {
                        // Covers "&amp;" and "&#160;" alike. The semicolon is optional, and a lone
                        // "&" is styled as an entity too; the language's list of entities isn't
                        // consulted.
                        qsizetype j = i + 1;
                        while (j < n && (isWordByte(static_cast<unsigned char>(text[j])) || text[j] == '#'))
                            ++j;
                        if (j < n && text[j] == ';')
                            ++j;
                        styleTo(j, TagEntity);
                    } else {
                        // Stops at a blank so that comment markers are tried again at the start of
                        // the next word. A marker in the middle of a word, as in "a//b", is passed
                        // over.
                        qsizetype j = i + 1;
                        while (j < n && text[j] != '<' && text[j] != '&' && !isBlank(static_cast<unsigned char>(text[j])))
                            ++j;
                        styleTo(j, TagText);
                    }
                    continue;
                }
                if (c == '>') {
                    styleTo(i + 1, TagPunctuation);
                    state &= ~(kInTag | kTagNamed);
                    continue;
                }
                // The first word in a tag is the element name and sets the flag; later words are
                // attributes, also on following lines. "-" and ":" may stand inside a name, so
                // "xml:lang" is one word.
                if (isWordByte(c)) {
                    qsizetype j = i;
                    while (j < n && (isWordByte(static_cast<unsigned char>(text[j])) || text[j] == '-' || text[j] == ':'))
                        ++j;
                    styleTo(j, (state & kTagNamed) ? TagAttributeName : TagElementName);
                    state |= kTagNamed;
                    continue;
                }
                styleTo(i + 1, c == '/' ? TagPunctuation : Operator);
                continue;
            }
            // Must come before the word test, because digits are word bytes too. "0x1F" and "3.14"
            // each become one number, while "x1" starts with a letter and is read as a word.
            if (c >= '0' && c <= '9') {
                qsizetype j = i;
                while (j < n && (isWordByte(static_cast<unsigned char>(text[j])) || text[j] == '.'))
                    ++j;
                styleTo(j, Number);
                continue;
            }
            if (isWordByte(c)) {
                qsizetype j = i;
                while (j < n && isWordByte(static_cast<unsigned char>(text[j])))
                    ++j;
                QByteArray word = text.mid(i, j - i);
                if (!caseSensitive)
                    word = word.toLower();
                // A word in both sets is coloured as a keyword, since that set is asked first.
                styleTo(j, keywords_.contains(word) ? Keyword : scopeKeywords_.contains(word) ? ScopeKeyword : Text);
                continue;
            }
            if (operators_.contains(static_cast<char>(c)) || (terminator_ && c == static_cast<unsigned char>(terminator_))) {
                styleTo(i + 1, Operator);
                continue;
            }
            styleTo(i + 1, Text);
        }
        // Stored for each line, not just the last, because a later call may start at any line and
        // reads the state of the one before.
        ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line, state);
    }
}

namespace {

// Line state of the markup styler: what is open at the line's end, and whether the tag
// open there starts a script or a style element.
enum MarkupMode {
    // MText must stay 0: it is the state before the first line and the one the switch in
    // MarkupStyler::style leaves to its default. Stored states hold these numbers, which must fit
    // in kModeMask.
    MText = 0, MInTag, MDoubleQuoted, MSingleQuoted, MComment, MCData, MDeclaration, MInstruction, MServer,
    MScript, MScriptComment, MStyleSheet
};
// Four bits hold modes up to 15, and the flags lie above them. 0x12 is a double-quoted value
// inside the opening tag of a script.
constexpr int kModeMask = 0x0F;
constexpr int kOpensScript = 0x10;
constexpr int kOpensStyle = 0x20;

bool isNameByte(unsigned char c)
{
    return isWordByte(c) || c == '-' || c == ':' || c == '.';
}

// Where `token` (lower case) next starts in `lower` from `from`, or `n` when it does not.
qsizetype findFrom(const QByteArray& lower, const char* token, qsizetype from)
{
    // Giving the length instead of -1 lets callers pass the result straight on as the place to
    // style up to.
    const qsizetype at = lower.indexOf(token, from);
    return at < 0 ? lower.size() : at;
}

// Drops the earlier connection first, so a lexer moved to another editor no longer styles the old
// one; a null editor just disconnects. The lambda keeps a reference to `styler`, which must
// therefore live as long as the connection. Having `lexer` as context ends the connection when the
// lexer is destroyed.
void connectStyling(QsciLexer& lexer, QsciScintilla* editor, QMetaObject::Connection& connection,
                    const MarkupStyler& styler)
{
    QObject::disconnect(connection);
    if (!editor)
        return;
    connection = QObject::connect(editor, &QsciScintillaBase::SCN_STYLENEEDED, &lexer, [editor, &styler](int pos) {
        // From the start of the line the styled text ends in: each line starts in the
        // state the line before it ended in.
        const long endStyled = editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
        const long line = editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, endStyled);
        const int start = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
        if (pos > start)
            styler.style(*editor, start, pos);
    });
}

} // namespace

// Markup names are folded to lower case, but script words keep theirs, as JavaScript is
// case-sensitive. A null list becomes an empty set.
MarkupStyler::MarkupStyler(bool xml, const char* words, const char* scriptWords)
    : xml_(xml), words_(wordSet(QString::fromLatin1(words ? words : ""), false)),
      scriptWords_(wordSet(QString::fromLatin1(scriptWords ? scriptWords : ""), true))
{
}

// Styles whole lines from the one holding `start` to the one holding the last byte before `end`.
// The object itself isn't changed; what is open between lines is stored in the editor.
void MarkupStyler::style(QsciScintilla& ed, int start, int end) const
{
    using B = QsciScintillaBase;
    using H = QsciLexerHTML;
    if (end <= start)
        return;
    const int firstLine = static_cast<int>(ed.SendScintilla(B::SCI_LINEFROMPOSITION, start));
    const int lastLine = static_cast<int>(ed.SendScintilla(B::SCI_LINEFROMPOSITION, end - 1));
    const int lineCount = static_cast<int>(ed.SendScintilla(B::SCI_GETLINECOUNT));
    const int docEnd = static_cast<int>(ed.SendScintilla(B::SCI_GETLENGTH));
    int state = firstLine > 0 ? static_cast<int>(ed.SendScintilla(B::SCI_GETLINESTATE, firstLine - 1)) : 0;

    ed.SendScintilla(B::SCI_STARTSTYLING, static_cast<long>(ed.SendScintilla(B::SCI_POSITIONFROMLINE, firstLine)));
    for (int line = firstLine; line <= lastLine; ++line) {
        const int ls = static_cast<int>(ed.SendScintilla(B::SCI_POSITIONFROMLINE, line));
        const int next = line + 1 < lineCount ? static_cast<int>(ed.SendScintilla(B::SCI_POSITIONFROMLINE, line + 1)) : docEnd;
        QByteArray text(next - ls, '\0');
        if (!text.isEmpty())
            ed.SendScintilla(B::SCI_GETTEXTRANGE, ls, next, text.data());
        // Folding keeps the length, so a position found in `lower` holds for `text` too. Searches
        // for end tags and markers use this copy and thereby also find "</SCRIPT".
        const QByteArray lower = text.toLower();
        const qsizetype n = text.size();
        qsizetype i = 0;
        // Styles always go forward: each piece from where the last one ended.
        const auto styleTo = [&](qsizetype upTo, int style) {
            upTo = std::min(upTo, n);
            if (upTo > i) {
                ed.SendScintilla(B::SCI_SETSTYLING, static_cast<unsigned long>(upTo - i), static_cast<long>(style));
                i = upTo;
            }
        };
        const auto nameEnd = [&](qsizetype from) {
            while (from < n && isNameByte(static_cast<unsigned char>(text[from])))
                ++from;
            return from;
        };
        // Gives 0 past the end, so a look at the next byte needs no length check; 0 is neither a
        // blank nor a name byte.
        const auto at = [&](qsizetype k) { return k < n ? static_cast<unsigned char>(text[k]) : 0; };
        // Up to and with `closer` in `style`, then `after`; to the line's end when it is not on it.
        const auto closeWith = [&](const char* closer, int style, int after) {
            // Starts at the cursor, which already stands behind the opener, so the ">" in "<!-->"
            // doesn't end that comment. When nothing is found the mode stays, and the next line
            // goes on in it.
            const qsizetype found = findFrom(lower, closer, i);
            if (found < n) {
                styleTo(found + qsizetype(qstrlen(closer)), style);
                state = (state & ~kModeMask) | after;
            } else {
                styleTo(n, style);
            }
        };
        // Set by "=" and cleared by the value or the end of the tag; it tells an unquoted value
        // from an attribute name.
        bool afterEquals = false;
        // -1 lies before any cursor position, which forces the first search. A second script on
        // the same line starts behind the old result and so searches again.
        qsizetype scriptEndAt = -1;
        while (i < n) {
            const int mode = state & kModeMask;
            const unsigned char c = at(i);
            switch (mode) {
            case MComment: closeWith("-->", H::HTMLComment, MText); continue;
            case MCData: closeWith("]]>", H::CDATA, MText); continue;
            case MInstruction: {
                // Not done with closeWith, because the closing "?>" has a style of its own.
                const qsizetype found = findFrom(lower, "?>", i);
                styleTo(found, H::XMLStart);
                if (found < n) {
                    styleTo(found + 2, H::XMLEnd);
                    state = (state & ~kModeMask) | MText;
                }
                continue;
            }
            case MServer: closeWith("%>", H::Script, MText); continue;
            case MDeclaration: closeWith(">", H::SGMLDefault, MText); continue;
            case MStyleSheet: {
                // Leaves the end tag unstyled: the mode falls back to MText, and the next round
                // reads "</style" as an ordinary tag. If the line ends first, the mode stays.
                styleTo(findFrom(lower, "</style", i), H::Default);
                if (i < n)
                    state = (state & ~kModeMask) | MText;
                continue;
            }
            case MDoubleQuoted:
            case MSingleQuoted: {
                // Going back to MInTag keeps the flags above the mode, so after the value in
                // <script src="a.js"> the ">" still starts a script.
                const char quote = mode == MDoubleQuoted ? '"' : '\'';
                const qsizetype found = text.indexOf(quote, i);
                const int style = mode == MDoubleQuoted ? H::HTMLDoubleQuotedString : H::HTMLSingleQuotedString;
                if (found < 0) {
                    styleTo(n, style);
                } else {
                    styleTo(found + 1, style);
                    state = (state & ~kModeMask) | MInTag;
                }
                continue;
            }
            case MScript:
            case MScriptComment: {
                // A script ends at its end tag wherever that stands, even in a string or
                // comment. Looked for once per stretch, not per token: a page on one line
                // would otherwise be read again for every token of its script.
                if (scriptEndAt < i)
                    scriptEndAt = findFrom(lower, "</script", i);
                const qsizetype scriptEnd = scriptEndAt;
                // Nothing is styled in this round; only the mode changes, so that the next round
                // reads "</script" as a closing tag.
                if (i == scriptEnd) {
                    state = (state & ~kModeMask) | MText;
                    continue;
                }
                if (mode == MScriptComment) {
                    const qsizetype close = findFrom(lower, "*/", i);
                    if (close < scriptEnd) {
                        styleTo(close + 2, H::JavaScriptComment);
                        state = (state & ~kModeMask) | MScript;
                    } else {
                        styleTo(scriptEnd, H::JavaScriptComment);
                    }
                    continue;
                }
                if (c == '/' && at(i + 1) == '*') {
                    styleTo(i + 2, H::JavaScriptComment);
                    state = (state & ~kModeMask) | MScriptComment;
                } else if (c == '/' && at(i + 1) == '/') {
                    qsizetype j = std::min(scriptEnd, n);
                    while (j > i && (text[j - 1] == '\r' || text[j - 1] == '\n'))
                        --j;
                    styleTo(j, H::JavaScriptCommentLine);
                } else if (c == '"' || c == '\'') {
                    qsizetype j = i + 1;
                    // A backslash takes the next byte with it, so 'a\'b' is one string. The bound
                    // `scriptEnd` keeps an unclosed quote from swallowing the end tag.
                    while (j < scriptEnd && text[j] != char(c) && text[j] != '\r' && text[j] != '\n')
                        j += text[j] == '\\' && j + 1 < scriptEnd ? 2 : 1;
                    if (j < scriptEnd && text[j] == char(c))
                        ++j;
                    styleTo(std::min(j, scriptEnd), c == '"' ? H::JavaScriptDoubleQuotedString : H::JavaScriptSingleQuotedString);
                } else if (isBlank(c)) {
                    qsizetype j = i;
                    while (j < scriptEnd && isBlank(at(j)))
                        ++j;
                    styleTo(j, H::JavaScriptDefault);
                } else if (c >= '0' && c <= '9') {
                    qsizetype j = i;
                    while (j < scriptEnd && (isWordByte(at(j)) || at(j) == '.'))
                        ++j;
                    styleTo(j, H::JavaScriptNumber);
                } else if (isWordByte(c)) {
                    qsizetype j = i;
                    while (j < scriptEnd && isWordByte(at(j)))
                        ++j;
                    // Looks the word up in `text`, not in `lower`: "if" is a keyword, "If" is a
                    // plain word.
                    styleTo(j, scriptWords_.contains(text.mid(i, j - i)) ? H::JavaScriptKeyword : H::JavaScriptWord);
                } else {
                    styleTo(i + 1, H::JavaScriptSymbol);
                }
                continue;
            }
            case MInTag: {
                if (c == '>') {
                    styleTo(i + 1, H::Tag);
                    // The flags set at the tag's name decide what follows its ">". Assigning the
                    // whole state also clears them.
                    state = (state & kOpensScript) ? MScript : (state & kOpensStyle) ? MStyleSheet : MText;
                    afterEquals = false;
                } else if (c == '/' && at(i + 1) == '>') {
                    styleTo(i + 2, H::XMLTagEnd);
                    state = MText;
                    afterEquals = false;
                } else if (c == '"' || c == '\'') { // the opening quote, then the value up to its closing one
                    styleTo(i + 1, c == '"' ? H::HTMLDoubleQuotedString : H::HTMLSingleQuotedString);
                    state = (state & ~kModeMask) | (c == '"' ? MDoubleQuoted : MSingleQuoted);
                    afterEquals = false;
                } else if (c == '=') {
                    styleTo(i + 1, H::OtherInTag);
                    afterEquals = true;
                } else if (isBlank(c)) {
                    // Blanks leave `afterEquals` alone, so in "width = 10" the 10 is still read as
                    // a value.
                    qsizetype j = i;
                    while (j < n && isBlank(at(j)))
                        ++j;
                    styleTo(j, H::OtherInTag);
                } else if (afterEquals) { // a value without quotes
                    // "10", "1.5" and "50%" count as numbers; "10px" is a plain value because of
                    // its letters. Blanks, quotes and ">" were handled above, so at least one byte
                    // is taken.
                    qsizetype j = i;
                    bool digits = true;
                    while (j < n && !isBlank(at(j)) && at(j) != '>') {
                        digits = digits && ((at(j) >= '0' && at(j) <= '9') || at(j) == '.' || at(j) == '%');
                        ++j;
                    }
                    styleTo(j, digits ? H::HTMLNumber : H::HTMLValue);
                    afterEquals = false;
                } else if (isNameByte(c)) {
                    const qsizetype j = nameEnd(i);
                    // In XML any name counts as known. In HTML the same word list serves
                    // attributes here and elements below.
                    styleTo(j, xml_ || words_.contains(lower.mid(i, j - i)) ? H::Attribute : H::UnknownAttribute);
                } else {
                    styleTo(i + 1, H::OtherInTag);
                }
                continue;
            }
            default: break; // MText
            }
            if (c == '<') {
                // The longer openers must be tested before "<!", since both begin with it. The
                // comparison uses the folded text, hence "cdata" in lower case.
                if (lower.mid(i, 4) == "<!--") {
                    styleTo(i + 4, H::HTMLComment);
                    state = MComment;
                } else if (lower.mid(i, 9) == "<![cdata[") {
                    styleTo(i + 9, H::CDATA);
                    state = MCData;
                } else if (at(i + 1) == '!') {
                    styleTo(i + 2, H::SGMLDefault);
                    // The first call has moved `i` behind "<!", so this one takes the word that
                    // follows, such as DOCTYPE; without a word it styles nothing.
                    styleTo(nameEnd(i), H::SGMLCommand);
                    state = MDeclaration;
                } else if (at(i + 1) == '?') {
                    styleTo(i + 2, H::XMLStart);
                    state = MInstruction;
                } else if (at(i + 1) == '%') {
                    styleTo(i + 2, H::Script);
                    state = MServer;
                } else {
                    const bool closing = at(i + 1) == '/';
                    const qsizetype nameStart = i + (closing ? 2 : 1);
                    const qsizetype j = nameEnd(nameStart);
                    // In "a < b" no name follows directly, so just the "<" is styled as text and
                    // the mode stays MText.
                    if (j == nameStart || !isWordByte(at(nameStart))) { // a "<" that opens no tag
                        styleTo(i + 1, H::Default);
                        continue;
                    }
                    const QByteArray name = lower.mid(nameStart, j - nameStart);
                    styleTo(j, xml_ || words_.contains(name) ? H::Tag : H::UnknownTag);
                    state = MInTag;
                    // Limited to opening tags, because the ">" of "</script>" must lead back to
                    // text. In XML an element called script or style holds ordinary markup.
                    if (!xml_ && !closing && name == "script")
                        state |= kOpensScript;
                    else if (!xml_ && !closing && name == "style")
                        state |= kOpensStyle;
                    afterEquals = false;
                }
            } else if (c == '&') {
                // "&amp;" and "&#160;" are entities, also without the semicolon. In "a & b" no
                // name follows, so the "&" alone is styled as text. Names are kept to ASCII by the
                // 0x80 test, since isWordByte would let higher bytes in.
                qsizetype j = i + 1;
                if (at(j) == '#')
                    ++j;
                const qsizetype nameStart = j;
                while (j < n && at(j) < 0x80 && isWordByte(at(j)))
                    ++j;
                if (j > nameStart) {
                    if (at(j) == ';')
                        ++j;
                    styleTo(j, H::Entity);
                } else {
                    styleTo(i + 1, H::Default);
                }
            } else {
                qsizetype j = i + 1;
                while (j < n && text[j] != '<' && text[j] != '&')
                    ++j;
                styleTo(j, H::Default);
            }
        }
        // The next line, in this call or a later one, starts from this value.
        ed.SendScintilla(B::SCI_SETLINESTATE, line, state);
    }
}

// The base class's first keyword set holds the HTML names and its second the JavaScript words.
HtmlLexer::HtmlLexer(QObject* parent) : QsciLexerHTML(parent), styler_(false, QsciLexerHTML::keywords(1), QsciLexerHTML::keywords(2)) {}

// SCLEX_CONTAINER tells Scintilla that the application does the styling. It then sends
// SCN_STYLENEEDED, which connectStyling listens for.
int HtmlLexer::lexerId() const
{
    return QsciScintillaBase::SCLEX_CONTAINER;
}

// Runs the base class first, then moves the styling connection to the new editor; null removes it.
void HtmlLexer::setEditor(QsciScintilla* editor)
{
    QsciLexerHTML::setEditor(editor);
    connectStyling(*this, editor, styleNeeded_, styler_);
}

// Needs no word lists, as the styler takes every name in XML as known.
XmlLexer::XmlLexer(QObject* parent) : QsciLexerXML(parent), styler_(true, nullptr, nullptr) {}

int XmlLexer::lexerId() const
{
    return QsciScintillaBase::SCLEX_CONTAINER;
}

void XmlLexer::setEditor(QsciScintilla* editor)
{
    QsciLexerXML::setEditor(editor);
    connectStyling(*this, editor, styleNeeded_, styler_);
}

// The caller owns the result, which is null for an empty or unknown name. Names match in any
// letter case, and the built-in ones are tried first, so a registered language called "SQL" isn't
// reached.
std::unique_ptr<QsciLexer> makeLexer(const QString& name)
{
    const QString key = name.toLower();
    if (key == QLatin1String("c/c++"))
        return std::make_unique<QsciLexerCPP>();
    if (key == QLatin1String("basic"))
        return std::make_unique<BasicLexer>();
    if (key == QLatin1String("java"))
        return std::make_unique<QsciLexerJava>();
    if (key == QLatin1String("pascal"))
        return std::make_unique<QsciLexerPascal>();
    if (key == QLatin1String("sql"))
        return std::make_unique<QsciLexerSQL>();
    if (key == QLatin1String("html"))
        return std::make_unique<HtmlLexer>();
    if (key == QLatin1String("xml"))
        return std::make_unique<XmlLexer>();
    if (key.isEmpty())
        return nullptr;
    // Passes the name on as it was given, not folded.
    if (const auto language = EditorGlobals().FindLanguage(name))
        return std::make_unique<CustomLanguageLexer>(name, *language);
    return nullptr;
}

// Custom languages go through a fixed table. For the others the slot comes from words in the
// style's description, and the first test that fits wins, so the order of the tests matters.
int colorSlotForStyle(const QsciLexer& lexer, int style)
{
    using namespace CodeMaxColor;
    if (dynamic_cast<const CustomLanguageLexer*>(&lexer)) {
        // In the order of the style numbers. Both kinds of comment share a slot, and tag
        // punctuation takes the colour of element names.
        static const int table[CustomLanguageLexer::StyleCount] = {
            Text, Number, Keyword, Operator, ScopeKeyword, Comment, Comment, String,
            TagText, TagEntity, TagElementName, TagAttributeName, TagElementName};
        return style >= 0 && style < CustomLanguageLexer::StyleCount ? table[style] : Text;
    }
    // Also true for XmlLexer, since QsciLexerXML derives from QsciLexerHTML.
    const bool markup = dynamic_cast<const QsciLexerHTML*>(&lexer) != nullptr;
    const QString d = lexer.description(style).toLower();
    const auto has = [&](const char* word) { return d.contains(QLatin1String(word)); };
    // Comes first so that "Documentation comment keyword" is coloured as a comment and not as a
    // keyword.
    if (has("comment"))
        return Comment;
    if (has("entity"))
        return TagEntity;
    if (has("attribute"))
        return TagAttributeName;
    if (has("tag") || has("sgml") || has("xml start") || has("xml end") || (has("start") && markup))
        return TagElementName;
    if (has("string") || has("cdata") || has("regular expression") || has("regex") || has("character")
        || has("value") || has("verbatim"))
        return String;
    if (has("number") || has("uuid") || has("date"))
        return Number;
    if (has("operator") || has("symbol"))
        return Operator;
    // Must stand before the plain "keyword" test, which would also match "Keyword set 2".
    if (has("keyword set") || has("secondary") || has("global class"))
        return ScopeKeyword;
    if (has("keyword") || has("preprocessor") || has("pre-processor"))
        return Keyword;
    // Style 0 is a markup lexer's default, the text between tags; in the other lexers it ends up
    // as plain text.
    if (markup && style == 0)
        return TagText;
    return Text;
}

} // namespace platform
