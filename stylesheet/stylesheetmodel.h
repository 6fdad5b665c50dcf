#pragma once

#include "platform/core/textfile.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One rule of the sheet: the selector as shown and written, and its body (the
// declarations without the braces).
struct ClassEntry {
    // Unique: the name when read ("name TAB n" for the n-th rule of a name read
    // again: a name never holds a TAB), "class N" for an added class until renamed.
    QString key;
    QString name;
    QString body;
    // Classes read from one rule with a selector list ("h1, h2") share a number
    // (0: none); while they stay next to each other with the same body they are
    // written back as that one rule.
    int group = 0;
    // Statements and comments that stood between the rule before and this one
    // ("@layer base;", "@import url(a.css);", a banner "/* -- layout -- */"):
    // written just before the rule, never part of its name; when the rule is
    // removed they stay where they stood, before the rule that follows.
    QString statements = {};
    // The body as the sheet was read, kept from the first time the user changes the
    // rule: a rule whose fields all come back to the values it was read with is that
    // text again, whatever was stored in between.
    std::optional<QString> bodyAsRead = std::nullopt;
    // The rule of the file as read the class comes from (an index of the sheet's
    // `SheetRule`s; -1 for a class added, or one read past the last rule that closes)
    // and its place in that rule's selector list.
    int rule = -1;
    int member = 0;
    // Read past the last rule that closes, where the sheet leaves a brace, a string or a
    // comment open.
    bool loose = false;
    // Comments typed with a new name: written just before it.
    QString addedComments = {};
};

// Where a rule stands in the text of the file as read, its line ends each one
// character (a CR LF pair counts as one): its selector or selector list (without the
// statements and comments before it, trimmed), its body (trimmed; -1 for a rule read
// without a block), its closing "}"; and the names and body it was read with.
struct SheetRule {
    qsizetype selectorStart = 0;
    qsizetype selectorEnd = 0;
    qsizetype bodyStart = -1;
    qsizetype bodyEnd = -1;
    qsizetype close = 0;
    QStringList names;
    // For each name, the comments that stood before it inside the selector list (none for
    // the first: those before it stand before the rule).
    QStringList comments;
    QString body;
};

// The property fields' texts by field key (a property name without its dashes,
// compared without regard to case): "fontfamily", "color", ...
using PropertyFields = QMap<QString, QString>;

// Stylumen's style-sheet model: the ordered class list that stores the rules,
// the current rule key, the two changed flags and the file path, the property
// table, the reader and writer of .css files and the moves between a rule body
// and the property fields. Keys compare case-sensitively, as class selectors do.
class StyleSheetModel {
public:
    static constexpr int PropertyCount = 62;
    // The largest file Open reads, and so the largest file Save writes: a sheet
    // the editor saved always opens again.
    static constexpr qint64 ReadLimit = platform::TextFile::kSmallFileLimit;

    // The property table in its order (the list properties keep their
    // "line-style-*" names: files rely on them).
    [[nodiscard]] static const QStringList& propertyNames();
    // The field key of a property name: dashes removed, lower case.
    [[nodiscard]] static QString fieldKey(const QString& property);
    // The table index whose field a property name reaches, or -1.
    [[nodiscard]] static int propertyIndex(const QString& property);
    // "cFontFamily" for "font-family".
    [[nodiscard]] static QString fieldName(int index);

    // The class list.
    [[nodiscard]] const QList<ClassEntry>& entries() const { return entries_; }
    [[nodiscard]] int indexOf(const QString& key) const { return index_.value(key, -1); }
    [[nodiscard]] bool contains(const QString& key) const { return index_.contains(key); }
    [[nodiscard]] const ClassEntry* entry(const QString& key) const;
    // False, adding nothing, when the key is taken.
    bool addEntry(const QString& key, const QString& name, const QString& body, int group = 0);
    bool removeEntry(const QString& key);
    // The entry's key and name become `name` (both kept when it is the entry's name
    // already); false when another entry has that key. `comments` go just before
    // the rule, after the statements already there.
    bool renameEntry(const QString& key, const QString& name, const QString& comments = {});
    // A name typed for a rule as Save writes it and Open reads it back: the name
    // the list then shows and the comments that lead it, which the reader keeps
    // just before the rule. Nothing when it reads back as no one rule of that name:
    // blank, several rules (a selector list), a statement and a rule, or a text
    // that is not already as a rule can hold it (see standingAlone).
    struct NameAsRead {
        QString name;
        QString comments;
    };
    [[nodiscard]] static std::optional<NameAsRead> nameAsRead(const QString& typed);
    // No class, header nor trailer; no rule shown and nothing changed.
    void clearEntries();

    QString currentKey;   // the rule the fields show
    bool ruleChanged = false;
    bool fileChanged = false;
    QString Mfilename;    // the path Save writes to
    // How the sheet's file was read; a save writes it back the same way (a new sheet: UTF-8).
    platform::TextEncoding encoding = platform::TextEncoding::Utf8;
    // The charset other than UTF-8 and Windows-1252 its @charset rule names, which it is
    // read and written in (`encoding` then says Windows1252); empty for any other sheet.
    QByteArray charset;
    // True when the file declared no charset and was not UTF-8, so that Windows-1252 is
    // only a guess at what its letters are.
    bool readByGuess = false;
    // The encoding a save writes, by the name browsers give it ("UTF-8", "Windows-1252",
    // "shift_jis").
    [[nodiscard]] QString encodingName() const;

    // The statements before the first rule (@charset, @import, @namespace, a @layer
    // list, with the comments among them): written first, before every class, so
    // that removing or renaming the first class leaves them where they were.
    QString header;
    // Comments and statements after the last rule: kept and written after the last
    // entry, so that they neither become a class nor are lost ("/*# sourceMappingURL=
    // ... */", an "@import "a.css" screen" the end of the sheet closes).
    QString trailer;

    // Reading: what a text gives. Every rule is kept in its place, a selector
    // read again included (with a key of its own).
    struct ReadResult {
        QList<ClassEntry> entries;
        QString header;
        QString trailer;
        bool read = true; // false: the file could not be read and nothing changed
        QString error;    // why it could not be read
        // Where each rule that closes stands in the text.
        QList<SheetRule> rules;
        // Where the text past the last rule that closes starts, in the same count.
        qsizetype looseStart = -1;
        // Where a CR LF pair of the text counts as one character: the positions, in that
        // count, of the pairs.
        QList<qsizetype> collapsed;
    };
    [[nodiscard]] static ReadResult parse(const QString& text);

    // Replaces the class list with the classes of the file (any bytes read),
    // notes its encoding and sets Mfilename. The first entry becomes the current
    // rule and its body is spread over `fields`. A file that cannot be read (missing,
    // unreadable, too large, or one whose classes written back would be too large
    // to be opened again) changes nothing, so that a later Save cannot write an
    // empty sheet over it; the result says why.
    ReadResult LoadStylesheet(const QString& path, PropertyFields& fields);

    // The whole file as written. A sheet read from a file is its text as read, with only
    // what the user changed put in: a changed body in place of the one read (the stretch
    // that differs), a new name in place of the selector, a removed rule's text taken out
    // (with its line when it stood on lines of its own), a class of a selector list that
    // took its own body written as a rule of its own beside it, and added classes after
    // the last rule in the editor's form below, in the file's line ends. A new sheet is
    // in the editor's form: the header and its CR LF when there is one, each entry's name,
    // TAB "{", TAB TAB body, TAB "}", each line ending in CR LF, then the trailer and its
    // CR LF when there is one, then one more CR LF. Neighbours of one group with the same
    // body share one rule, their names joined by ", ".
    [[nodiscard]] QString sheetText() const;
    // What a save would write anew though the user did not change it: empty when nothing;
    // else a sentence that says what, for the user to say whether to save.
    [[nodiscard]] QString unkeptParts() const;
    // Whether `encoding` can hold every character of the sheet.
    [[nodiscard]] bool encodingHoldsText() const;
    // The bytes a save writes now (see fileBytes): nothing when the encoding lacks a
    // character of the sheet. A save takes them once and hands them to writeTo.
    [[nodiscard]] std::optional<QByteArray> bytesToWrite() const { return fileBytes(); }
    // Later saves write UTF-8, and a @charset rule says so: the one the sheet has, or
    // (`declare`: the user turned the sheet over to UTF-8) one put at its start.
    void switchToUtf8(bool declare = false);
    // True when the sheet, read by a guess, was edited since it was read.
    [[nodiscard]] bool editedSinceGuess() const { return readByGuess && sheetText() != guessedText_; }
    // The guessed reading confirmed: later saves write Windows-1252 without asking (a
    // 7-bit sheet read as ASCII too, which reads alike in it).
    void confirmReading()
    {
        readByGuess = false;
        encoding = platform::TextEncoding::Windows1252;
    }
    // For a sheet read by a guess and edited: the charset of an @charset rule the user put
    // at its very start, when every byte of the file is a character of it
    // (TextFileRecord::typedAnswer), as the answer to which charset the sheet is in.
    // Nothing otherwise: the user is then asked.
    [[nodiscard]] std::optional<QByteArray> typedAnswer() const;
    // The charset of such a rule when some byte of the file is no character of it
    // (TextFileRecord::typedMisfit): no answer, and read again (`rereadIn`) the rule
    // names the charset the sheet is read in. Empty otherwise.
    [[nodiscard]] QByteArray typedMisfit() const;
    // A sheet read by a guess, read again in charset `name`, the edits made to the
    // guessed reading kept (TextFileRecord::rereadIn): its classes become the ones read
    // again, later saves write `name`. False with `why` set, nothing changed, when an
    // edit cuts a character of it in two.
    bool rereadIn(const QByteArray& name, QString* why = nullptr);
    // Writes the sheet in `encoding` to the user's file `path`, whole or not at all; on success both flags
    // are cleared, on failure (a character the encoding cannot hold, or a file
    // larger than ReadLimit, included) they stay and `error` says why.
    bool writeTo(const platform::FileWriter::UsersName& path, QString* error = nullptr);
    // The same with the bytes a save took from bytesToWrite, the sheet unchanged since.
    bool writeTo(const platform::FileWriter::UsersName& path, const std::optional<QByteArray>& bytes,
                 QString* error = nullptr);

    // `text` as it can stand in a rule without taking the rules after it when
    // read again: white space made blanks as the reader does, a
    // string, comment, parenthesis or bracket it leaves open closed, and a brace outside
    // strings and comments given a backslash. Typed values are stored so; a name
    // that is not already so is refused.
    [[nodiscard]] static QString standingAlone(const QString& text);
    // A body's declarations in order: cut at each ";" outside parentheses,
    // brackets, braces, strings and comments, the name before the first ":" outside comments and
    // strings, its comments left out, in lower case, and the value after it, both
    // trimmed of white space; pieces without such a ":" left out.
    using Declaration = std::pair<QString, QString>;
    [[nodiscard]] static QList<Declaration> declarations(const QString& body);

    // Empties all 62 fields.
    static void ClearProperties(PropertyFields& fields);
    // Whether a body holds rules of its own (an at-rule block such as @media or
    // @supports, a rule nested in the rule) rather than declarations: such a body is
    // kept as written, never spread over the fields nor rebuilt from them. A custom
    // property whose value is a block ("--mixin: { color: red; }") is a declaration.
    [[nodiscard]] static bool holdsRules(const QString& body);
    // Empties the fields and spreads `body` over them; later declarations win. A
    // comment before a name, or between it and its ":", does not hide the name.
    // A field whose own declaration a later shorthand (a logical twin, "all") overrides
    // shows the part that shorthand gives, where it can be told (see css::partGiven).
    // A custom property ("--width") reaches no field; a body that holds rules
    // leaves every field empty.
    static void ShowRule(const QString& body, PropertyFields& fields);
    // When the rule changed: rebuilds the body of the entry with `key` from the
    // fields (the old declarations in their order: a field still as shown keeps
    // each of its declarations as written, a changed one gives them all its value
    // made to stand alone; a changed or new value goes after every declaration of
    // the rule that also sets its property (a shorthand, a logical property,
    // "all") or a part of it (a shorthand's longhands), marked important when
    // such a one is; a new property nothing else sets goes first; a blank field drops its property; properties outside the
    // table and comments keep their old text), sets file-changed and clears
    // rule-changed. A body that holds rules is never rebuilt.
    void StoreRule(const QString& key, const PropertyFields& fields);

private:
    // For a sheet in the charset its @charset rule names: the file's bytes as read (or
    // last written), so that a save writes each line the edits left as it was, in the
    // spelling the file has (JIS-Roman, a character of two codes), and only edited lines
    // through the charset's encoder.
    std::optional<platform::TextFileRecord> spelled_;
    QString guessedText_; // the sheet as laid out when it was read by a guess
    QByteArray guessedBytes_; // the bytes of the sheet read by a guess, as read
    // The sheet's bytes as a save writes them: in its charset, or in its encoding, a
    // @charset rule of a sheet written in UTF-8 naming UTF-8. Nothing when the charset or
    // encoding lacks a character of it.
    [[nodiscard]] std::optional<QByteArray> fileBytes() const;

    // The text of the file as read, which every save writes with the edits put in, and
    // where its rules stand in it (`fromFile_` false: a new sheet, written in the
    // editor's form).
    bool fromFile_ = false;
    QString base_;
    QList<qsizetype> collapsed_;
    QList<SheetRule> rules_;
    qsizetype looseStart_ = -1;
    // The names and bodies of the classes read past the last rule that closes.
    QList<std::pair<QString, QString>> looseRead_;
    QString headerAsRead_;
    QString lineEnd_ = QStringLiteral("\r\n"); // the line end of the file as read
    // The text and its reading become the base of later saves.
    void takeBase(const QString& text, const ReadResult& read);
    // sheetText of a sheet read from a file; `unkept`, when given, gets unkeptParts.
    [[nodiscard]] QString spliced(QString* unkept) const;

    void reindex();
    [[nodiscard]] static QString textOf(const QString& head, const QList<ClassEntry>& list, const QString& tail);

    QList<ClassEntry> entries_;
    QHash<QString, int> index_;
};

// Blanks are the space character only (the reader makes every other white-space
// character of CSS a blank first).
[[nodiscard]] QString trimBlanks(const QString& text);

// `text` cut at each `separator` that stands in the open text: not inside a
// string, a comment, parentheses, brackets or braces, nor escaped by a backslash.
[[nodiscard]] QStringList splitOutside(const QString& text, QChar separator);
