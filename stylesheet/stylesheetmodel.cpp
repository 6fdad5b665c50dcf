#include "stylesheet/stylesheetmodel.h"

#include "stylesheet/cssshorthands.h"
#include "stylesheet/shorthandparts.h"
#include "platform/widgets/overwritequestion.h"

#include "platform/core/charsets.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    if (start == 0 && end == text.size())
        return text; // shared, not copied: bodies of large sheets run to megabytes
    return text.mid(start, end - start);
}

namespace {

// `text` with every white-space character of CSS in the open text and in
// comments a blank: CR LF, a lone CR or LF, a form feed and a TAB each become one
// blank. So a sheet reads the same whatever its line ends, no name or property
// keeps a line break, and what the editor writes (its own CR LF and TABs) reads
// back as it was read. A quoted string is kept as written but for a line end no
// backslash escapes (which leaves the string unclosed), and so is the character
// a backslash escapes (a CR LF pair counts as one): there a TAB or a line end is
// part of the value ("a\<TAB>b" is one name, "ab\<line end>cd" in a string is
// "abcd"), and a blank in its place would change what the sheet says.
QString blanked(const QString& text, QList<qsizetype>* collapsed = nullptr)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    QChar quote;
    bool comment = false;
    const auto isLineEnd = [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\f');
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (comment) {
            if (c == QLatin1Char('*') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
                comment = false;
                out += QStringView(text).mid(i, 2);
                ++i;
                continue;
            }
        } else if (c == QLatin1Char('\\') && i + 1 < n) {
            // The escaped character, a CR LF pair whole, goes as it is.
            qsizetype escaped = 1;
            if (text[i + 1] == QLatin1Char('\r') && i + 2 < n && text[i + 2] == QLatin1Char('\n'))
                escaped = 2;
            out += QStringView(text).mid(i, 1 + escaped);
            i += escaped;
            continue;
        } else if (!quote.isNull()) {
            // A line end no backslash escapes leaves the string unclosed (CSS
            // drops such a string): it becomes a blank, and the string reads on
            // to its quote, as everything after the reading looks at it.
            if (c == quote)
                quote = QChar();
            if (!isLineEnd(c)) {
                out += c;
                continue;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            comment = true;
            out += QStringView(text).mid(i, 2);
            ++i;
            continue;
        }
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
            if (collapsed)
                collapsed->append(out.size());
            ++i;
        }
        if (isLineEnd(c) || c == QLatin1Char('\t'))
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

// A selector as a class name: on one line and without a TAB even where a string
// or a backslash holds one, since the class list shows names a line each and the
// keys of repeated names are told apart by a TAB. CR LF, a lone CR or LF, a form
// feed and a TAB each become one blank.
QString oneLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\f') || c == QLatin1Char('\t'))
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

// Where the reading of a sheet stands: inside a comment, inside a quoted string,
// or in the open text where braces, semicolons and commas count; `escaped` after
// a backslash, whose next character stands for itself (".w-1\/2", "\"").
struct ScanState {
    QChar quote;
    bool comment = false;
    bool escaped = false;
    [[nodiscard]] bool open() const { return quote.isNull() && !comment; }
};

// Calls `visit(i)` for each character of `text` that stands in the open text
// (the quote that opens a string and a backslash included; the string's other
// characters, comments and escaped characters not); `visit` returns false to
// stop there. Returns where the text leaves off.
template <typename Visit>
ScanState scanOpenText(const QString& text, Visit visit)
{
    ScanState s;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (s.escaped) {
            s.escaped = false;
        } else if (s.comment) {
            if (c == QLatin1Char('*') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
                s.comment = false;
                ++i;
            }
        } else if (!s.quote.isNull()) {
            if (c == QLatin1Char('\\'))
                s.escaped = true;
            else if (c == s.quote)
                s.quote = QChar();
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            s.comment = true;
            ++i;
        } else {
            if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                s.quote = c;
            else if (c == QLatin1Char('\\'))
                s.escaped = true;
            if (!visit(i))
                break;
        }
    }
    return s;
}

// The position of the first brace of `text` that counts (outside comments and
// strings), or -1.
qsizetype firstOpenBrace(const QString& text)
{
    qsizetype found = -1;
    scanOpenText(text, [&](qsizetype i) {
        if (text[i] == QLatin1Char('{') || text[i] == QLatin1Char('}')) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

// `body` without the blanks that end it, where a declaration given or moved leaves one:
// the line end or "}" after a body is the file's own, and no blank stands before it. A
// blank a backslash escapes is part of the value and stays.
QString withoutTrailingBlanks(const QString& body)
{
    qsizetype end = body.size();
    while (end > 0 && body[end - 1] == QLatin1Char(' '))
        --end;
    if (end == body.size())
        return body;
    qsizetype backslashes = 0;
    while (backslashes < end && body[end - 1 - backslashes] == QLatin1Char('\\'))
        ++backslashes;
    return body.left(backslashes % 2 == 1 ? end + 1 : end);
}

// The rule texts of a sheet, each without its closing "}": a rule ends at the
// "}" that closes every brace opened since the last rule ended, braces inside
// comments and strings not counting. So a block such as @media keeps the rules
// inside it, and "/* { */" or content: "}" leaves its rule whole. Where the
// text leaves a brace, a comment or a string open, the rest from the last rule
// on is cut at every "}"; those pieces are `loose` and are closed when read.
struct Chunks {
    QStringList rules;
    QList<qsizetype> starts; // where each rule text starts in the text
    qsizetype firstLoose = 0;
};

Chunks ruleChunks(const QString& text)
{
    Chunks out;
    qsizetype start = 0;
    int depth = 0;
    const ScanState end = scanOpenText(text, [&](qsizetype i) {
        if (text[i] == QLatin1Char('{')) {
            ++depth;
        } else if (text[i] == QLatin1Char('}')) {
            if (depth > 0)
                --depth;
            if (depth == 0) {
                out.rules.append(text.mid(start, i - start));
                out.starts.append(start);
                start = i + 1;
            }
        }
        return true;
    });
    out.firstLoose = out.rules.size();
    const QString rest = text.mid(start);
    if (depth > 0 || !end.open())
        out.rules.append(rest.split(QLatin1Char('}')));
    else
        out.rules.append(rest);
    for (qsizetype r = out.starts.size(); r < out.rules.size(); ++r) {
        out.starts.append(start);
        start += out.rules[r].size() + 1;
    }
    return out;
}

// Whether `text` holds a comment and nothing else but white space.
bool onlyComments(const QString& text)
{
    bool other = false;
    scanOpenText(text, [&](qsizetype i) {
        other = !text[i].isSpace();
        return !other;
    });
    return !other && text.contains(QStringLiteral("/*"));
}

// Whether `text` ends, in its open text, with the ";" of a statement such as
// "@import url(a.css);" or "@charset "utf-8";": text that has no block to
// become a rule's.
bool endsInStatement(const QString& text)
{
    QChar last;
    scanOpenText(text, [&](qsizetype i) {
        if (text[i] != QLatin1Char(' '))
            last = text[i];
        return true;
    });
    return last == QLatin1Char(';');
}

// A piece of text that leaves a string, a comment or braces open would swallow
// the rules written after it when the sheet is read again; it is closed here,
// so that everything the editor writes reads back the same.
QString closeOpenEnds(const QString& text)
{
    int depth = 0;
    const ScanState end = scanOpenText(text, [&](qsizetype i) {
        if (text[i] == QLatin1Char('{'))
            ++depth;
        return true;
    });
    QString out = text;
    if (end.quote.isNull() && !end.comment && depth == 0)
        return out;
    if (end.escaped)
        out += QLatin1Char(' ');
    if (!end.quote.isNull())
        out += end.quote;
    else if (end.comment)
        out += QStringLiteral(" */");
    if (depth > 0)
        out += QLatin1Char(' ') + QString(depth, QLatin1Char('}'));
    return out;
}

// The ";" that closes a declaration so that what follows is a declaration of its
// own: a backslash at its end is kept from taking it. A declaration that leaves a
// parenthesis open ("url(x") can only be the last one and gets none, which would
// read back as part of its value.
QString semicolonAfter(const QString& text)
{
    int depth = 0;
    const ScanState end = scanOpenText(text, [&](qsizetype i) {
        if (text[i] == QLatin1Char('('))
            ++depth;
        else if (text[i] == QLatin1Char(')') && depth > 0)
            --depth;
        return true;
    });
    if (depth > 0)
        return {};
    return end.escaped ? QStringLiteral(" ;") : QStringLiteral(";");
}

// Where the colon that parts a declaration's name from its value stands: the
// first one in the open text, so that a colon inside a comment before the name
// ("/* top: 0 would be better */ position: absolute") or inside a string is not
// taken for it; -1 when there is none.
qsizetype declarationColon(const QString& declaration)
{
    qsizetype found = -1;
    scanOpenText(declaration, [&](qsizetype i) {
        if (declaration[i] == QLatin1Char(':')) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

// `text` with its comments left out: the property name a declaration's text
// before its colon holds, whatever comment stands before or after it.
QString withoutComments(const QString& text)
{
    if (!text.contains(QStringLiteral("/*")))
        return text;
    QString out;
    qsizetype copied = 0;
    for (qsizetype open = text.indexOf(QStringLiteral("/*")); open >= 0;
         open = text.indexOf(QStringLiteral("/*"), copied)) {
        out += QStringView(text).mid(copied, open - copied);
        const qsizetype close = text.indexOf(QStringLiteral("*/"), open + 2);
        copied = close < 0 ? text.size() : close + 2;
        out += QLatin1Char(' ');
    }
    out += QStringView(text).mid(copied);
    return out;
}

// The property name of a declaration's text before its colon, comments left
// out and trimmed of blanks.
QString propertyNameOf(const QString& beforeColon)
{
    return trimBlanks(withoutComments(beforeColon));
}

// Whether `text`, its comments aside, starts with an at-keyword: a statement
// such as "@import "a.css" screen" that the end of the sheet closes without ";".
bool startsAtRule(const QString& text)
{
    bool at = false;
    scanOpenText(text, [&](qsizetype i) {
        if (text[i] == QLatin1Char(' '))
            return true;
        at = text[i] == QLatin1Char('@');
        return false;
    });
    return at;
}

// Where the statements that stand before a sheet's first rule end in its chunk
// ("@charset "utf-8"; @import url(a.css); @layer base, theme;"): just after the
// last ";" of the open text outside parentheses, or 0 when there is none. What
// follows is the first rule's own selector.
qsizetype statementsEnd(const QString& selector)
{
    qsizetype end = 0;
    int depth = 0;
    scanOpenText(selector, [&](qsizetype i) {
        const QChar c = selector[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && depth > 0)
            --depth;
        else if (c == QLatin1Char(';') && depth == 0)
            end = i + 1;
        return true;
    });
    return end;
}

// How many blanks lead `text`.
qsizetype leadingBlanksCount(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] == QLatin1Char(' '))
        ++n;
    return n;
}

// Where the comments that stand before a selector end: the position of the first
// character of the open text that is no blank, or the text's end when it holds
// nothing else; 0 when no comment leads it.
qsizetype leadingCommentsEnd(const QString& selector)
{
    qsizetype first = selector.size();
    scanOpenText(selector, [&](qsizetype i) {
        if (selector[i] == QLatin1Char(' '))
            return true;
        first = i;
        return false;
    });
    return selector.left(first).contains(QStringLiteral("/*")) ? first : 0;
}

} // namespace

// `text` cut at each `separator` outside parentheses, brackets, braces, quoted
// strings and comments. A ";" inside url(data:...;base64,...), a string, a comment
// or a custom property's block ("--mixin: { color: red; }", "--areas: [ a; b ]")
// belongs to its declaration, so that storing a rule neither cuts such a value in
// two nor leaves a comment open; a "," inside :not(a, b) or [title="a,b"] belongs
// to its selector, so that reading a sheet does not break such a rule in two.
QStringList splitOutside(const QString& text, QChar separator)
{
    QStringList out;
    qsizetype start = 0;
    int depth = 0;
    scanOpenText(text, [&](qsizetype i) {
        const QChar c = text[i];
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (depth > 0)
                --depth;
        } else if (c == separator && depth == 0) {
            out.append(text.mid(start, i - start));
            start = i + 1;
        }
        return true;
    });
    out.append(text.mid(start));
    return out;
}

const QStringList& StyleSheetModel::propertyNames()
{
    static const QStringList names = {
        "font-family", "color", "font-style", "font-weight", "font-variant", "font-size", "text-decoration",
        "text-transform", "text-align", "vertical-align", "background-color", "background-image",
        "background-repeat", "background-attachment", "background-position", "background", "margin-top",
        "margin-right", "margin-bottom", "margin-left", "margin", "padding-top", "padding-right", "padding-bottom",
        "padding-left", "padding", "border-top-color", "border-right-color", "border-bottom-color",
        "border-left-color", "border-color", "border-top-width", "border-right-width", "border-bottom-width",
        "border-left-width", "border-width", "border-top-style", "border-right-style", "border-bottom-style",
        "border-left-style", "border-style", "border-top", "border-right", "border-bottom", "border-left", "border",
        "clip", "height", "left", "overflow", "position", "top", "visibility", "width", "z-index", "float", "clear",
        "display", "line-style-type", "line-style-image", "line-style-position", "line-style",
    };
    return names;
}

QString StyleSheetModel::fieldKey(const QString& property)
{
    QString key = property;
    key.remove(QLatin1Char('-'));
    return key.toLower();
}

int StyleSheetModel::propertyIndex(const QString& property)
{
    // A custom property ("--width") is the author's own name: taking its dashes
    // away must not make it a field's property.
    if (property.startsWith(QStringLiteral("--")))
        return -1;
    static const QHash<QString, int> byKey = [] {
        QHash<QString, int> map;
        const QStringList& names = propertyNames();
        for (int i = 0; i < names.size(); ++i)
            map.insert(fieldKey(names[i]), i);
        return map;
    }();
    return byKey.value(fieldKey(property), -1);
}

QString StyleSheetModel::fieldName(int index)
{
    QString name = QStringLiteral("c");
    for (const QString& part : propertyNames().value(index).split(QLatin1Char('-'), Qt::SkipEmptyParts))
        name += part.left(1).toUpper() + part.mid(1);
    return name;
}

const ClassEntry* StyleSheetModel::entry(const QString& key) const
{
    const int i = indexOf(key);
    return i < 0 ? nullptr : &entries_[i];
}

bool StyleSheetModel::addEntry(const QString& key, const QString& name, const QString& body, int group)
{
    if (index_.contains(key))
        return false;
    index_.insert(key, static_cast<int>(entries_.size()));
    entries_.append(ClassEntry{key, name, body, group});
    return true;
}

bool StyleSheetModel::removeEntry(const QString& key)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    // The statements before the rule stay where they stood.
    if (const QString statements = entries_[i].statements; !statements.isEmpty()) {
        if (i + 1 < entries_.size()) {
            QString& next = entries_[i + 1].statements;
            next = next.isEmpty() ? statements : statements + QLatin1Char(' ') + next;
        } else {
            trailer = trailer.isEmpty() ? statements : statements + QLatin1Char(' ') + trailer;
        }
    }
    entries_.removeAt(i);
    reindex();
    return true;
}

bool StyleSheetModel::renameEntry(const QString& key, const QString& name, const QString& comments)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    const bool sameName = entries_[i].name == name;
    if (!sameName && name != key && index_.contains(name))
        return false;
    if (!comments.isEmpty()) {
        QString& statements = entries_[i].statements;
        statements = statements.isEmpty() ? comments : statements + QLatin1Char(' ') + comments;
        QString& added = entries_[i].addedComments;
        added = added.isEmpty() ? comments : added + QLatin1Char(' ') + comments;
    }
    if (sameName)
        return true;
    index_.remove(key);
    entries_[i].key = name;
    entries_[i].name = name;
    index_.insert(name, i);
    return true;
}

std::optional<StyleSheetModel::NameAsRead> StyleSheetModel::nameAsRead(const QString& typed)
{
    // A brace, or a string or comment left open, would take the rules after it.
    if (typed.contains(QLatin1Char('{')) || typed.contains(QLatin1Char('}')) || standingAlone(typed) != typed)
        return std::nullopt;
    // Read back from what Save writes of a rule of that name.
    const ReadResult read = parse(textOf({}, {ClassEntry{typed, typed, {}}}, {}));
    if (read.entries.size() != 1 || !read.header.isEmpty() || !read.trailer.isEmpty())
        return std::nullopt;
    const ClassEntry& entry = read.entries.first();
    if (entry.name.isEmpty() || !entry.body.isEmpty())
        return std::nullopt;
    return NameAsRead{entry.name, entry.statements};
}

void StyleSheetModel::clearEntries()
{
    entries_.clear();
    index_.clear();
    header.clear();
    trailer.clear();
    fromFile_ = false;
    spelled_.reset();
    base_.clear();
    collapsed_.clear();
    rules_.clear();
    looseStart_ = -1;
    looseRead_.clear();
    headerAsRead_.clear();
    lineEnd_ = QStringLiteral("\r\n");
    // The edits of the sheet that was here went with it (New, Open): the sheet that
    // follows is unedited, and nothing asks to save it.
    currentKey.clear();
    ruleChanged = false;
    fileChanged = false;
}

void StyleSheetModel::reindex()
{
    index_.clear();
    for (int i = 0; i < entries_.size(); ++i)
        index_.insert(entries_[i].key, i);
}

StyleSheetModel::ReadResult StyleSheetModel::parse(const QString& text)
{
    ReadResult result;
    QHash<QString, int> seen; // how many rules of each name were read
    const QString joined = blanked(text, &result.collapsed);
    int groups = 0;
    // The rule of the file the classes being read come from (-1: the open end).
    int rule = -1;
    int member = 0;
    // A name read again is a rule of its own (a second @media block of the same
    // condition, a class in two selector lists), kept in its place.
    const auto add = [&](QString selector, const QString& body, int group, QString statements) {
        // A comment before the selector (a banner over a group of rules, a note on
        // the rule, one before a name of a selector list) is no part of its name: it
        // is kept just before the rule, as the statements are, and stays there when
        // the rule is renamed or removed. So no name starts with a comment, and a
        // name written alone reads back the same. A selector of comments alone
        // stays the name, as nothing else could be.
        QString comments;
        if (const qsizetype lead = leadingCommentsEnd(selector); lead > 0 && lead < selector.size()) {
            comments = trimBlanks(selector.left(lead));
            statements = statements.isEmpty() ? comments : statements + QLatin1Char(' ') + comments;
            selector = selector.mid(lead);
        }
        const QString name = trimBlanks(oneLine(selector));
        const int count = ++seen[name];
        const QString key = count == 1 ? name : name + QLatin1Char('\t') + QString::number(count);
        ClassEntry entry{key, name, body, group, statements};
        entry.rule = rule;
        entry.member = member++;
        entry.loose = rule < 0;
        if (rule >= 0) {
            result.rules[rule].names.append(name);
            result.rules[rule].comments.append(entry.member > 0 ? comments : QString());
        }
        result.entries.append(entry);
    };
    const Chunks chunks = ruleChunks(joined);
    if (chunks.firstLoose < chunks.rules.size())
        result.looseStart = chunks.starts[chunks.firstLoose];
    // Comments that stand where no rule follows them in the same chunk go with
    // the next rule, as a comment before a rule does, or end the sheet.
    QString carried;
    for (qsizetype c = 0; c < chunks.rules.size(); ++c) {
        // The text past the last rule that closes is cut at every brace, inside
        // strings too: what was a string's TAB or escaped line end may stand in
        // the open text there, so it is all made blanks.
        const bool loose = c >= chunks.firstLoose;
        QString chunk = trimBlanks(loose ? oneLine(chunks.rules[c]) : chunks.rules[c]);
        if (chunk.isEmpty())
            continue;
        // Statements past the last rule, with no brace of their own, stay as
        // they stand after the rules rather than become a class with a block.
        const bool lastAndWhole = c == chunks.rules.size() - 1 && c == chunks.firstLoose;
        if (onlyComments(chunk)
            || (lastAndWhole && firstOpenBrace(chunk) < 0 && (endsInStatement(chunk) || startsAtRule(chunk)))) {
            const bool statements = !onlyComments(chunk);
            if (loose)
                chunk = closeOpenEnds(chunk);
            carried += carried.isEmpty() ? chunk : QLatin1Char(' ') + chunk;
            // A sheet of statements and no rule: they are its head, which classes
            // added later follow, as an @import must precede every rule.
            if (statements && result.entries.isEmpty()) {
                result.header += result.header.isEmpty() ? carried : QLatin1Char(' ') + carried;
                carried.clear();
            }
            continue;
        }
        // Where the chunk's character k stands in the text read (blanked): the comments
        // carried to it stand before it there.
        qsizetype origin = chunks.starts[c] + leadingBlanksCount(chunks.rules[c]);
        if (!carried.isEmpty()) {
            chunk = carried + QLatin1Char(' ') + chunk;
            origin -= carried.size() + 1;
            carried.clear();
        }
        QString selector = chunk;
        QString body;
        SheetRule place;
        if (const qsizetype brace = firstOpenBrace(chunk); brace >= 0 && chunk[brace] == QLatin1Char('{')) {
            selector = chunk.left(brace);
            body = chunk.mid(brace + 1);
            place.bodyStart = origin + brace + 1 + leadingBlanksCount(body);
        }
        body = trimBlanks(body);
        place.bodyEnd = place.bodyStart < 0 ? -1 : place.bodyStart + body.size();
        place.close = chunks.starts[c] + chunks.rules[c].size();
        qsizetype selectorAt = origin;
        // Statements before the first rule (@charset, @import, @namespace, a @layer
        // list) are the sheet's own, not part of the first selector: they stay at
        // its head whatever becomes of that class.
        // Statements between two rules ("@layer base;") are kept apart the same way,
        // with the rule after them.
        QString statements;
        if (const qsizetype end = statementsEnd(selector); end > 0) {
            if (result.entries.isEmpty() && result.header.isEmpty())
                result.header = trimBlanks(selector.left(end));
            else
                statements = trimBlanks(selector.left(end));
            selector = selector.mid(end);
            selectorAt += end;
        }
        if (loose) {
            selector = closeOpenEnds(trimBlanks(selector));
            body = closeOpenEnds(body);
            rule = -1;
        } else {
            // The selector (list) as the file spells it: past the comments that lead it.
            qsizetype from = 0;
            if (const qsizetype lead = leadingCommentsEnd(selector); lead > 0 && lead < selector.size())
                from = lead;
            const QString spelled = trimBlanks(selector.mid(from));
            place.selectorStart = selectorAt + from + leadingBlanksCount(selector.mid(from));
            place.selectorEnd = place.selectorStart + spelled.size();
            place.body = body;
            rule = int(result.rules.size());
            result.rules.append(place);
        }
        member = 0;
        // An at-rule's commas ("@media screen, print") are part of its one condition.
        if (!selector.contains(QLatin1Char(',')) || trimBlanks(selector).startsWith(QLatin1Char('@'))) {
            add(selector, body, 0, statements);
        } else {
            ++groups;
            for (const QString& piece : splitOutside(selector, QLatin1Char(','))) {
                add(piece, body, groups, statements);
                statements.clear();
            }
        }
    }
    result.trailer = carried;
    return result;
}

StyleSheetModel::ReadResult StyleSheetModel::LoadStylesheet(const QString& path, PropertyFields& fields)
{
    QString text;
    QString error;
    platform::TextEncoding read = platform::TextEncoding::Utf8;
    ReadResult result;
    if (!platform::TextFile::read(path, text, &error, ReadLimit, &read)) {
        result.read = false;
        result.error = error;
        return result;
    }
    // No style sheet holds a NUL: a picture or a program read as text would
    // show its bytes as garbled classes, and a save would write them as text.
    if (text.contains(QChar(u'\0'))) {
        result.read = false;
        result.error = QStringLiteral("%1 is not opened: it holds NUL bytes, which no style sheet has, so it is "
                                      "not a text file.")
                           .arg(QDir::toNativeSeparators(path));
        return result;
    }
    // Without a byte-order mark the @charset rule names the charset, as browsers read a
    // sheet (bytes that are UTF-8 beyond ASCII stay UTF-8 whatever it says). Read as UTF-8
    // or Windows-1252, the text gives its bytes back as they were.
    QByteArray charset;
    std::optional<platform::TextFileRecord> spelled;
    bool guessed = false;
    QByteArray asRead;
    if (read == platform::TextEncoding::Utf8 || read == platform::TextEncoding::Windows1252) {
        const QByteArray bytes = *platform::TextFile::encodeAs(text, read);
        asRead = bytes;
        const auto refuse = [&](const QString& why) {
            ReadResult refused;
            refused.read = false;
            refused.error = QStringLiteral("%1 is not opened. %2").arg(QDir::toNativeSeparators(path), why);
            return refused;
        };
        const QString unreadable = platform::Charsets::unreadableCharset(bytes, platform::Charsets::Declares::Sheet);
        if (!unreadable.isEmpty())
            return refuse(unreadable);
        const bool utf8Text = read == platform::TextEncoding::Utf8 && text.size() != bytes.size();
        if (const std::optional<QByteArray> declared =
                platform::Charsets::charsetOf(bytes, platform::Charsets::Declares::Sheet)) {
            // Read as a browser reads it: a character of two codes, or a run of ISO-2022-JP
            // in JIS-Roman, half-width katakana or the 1978 set, is the sheet's text though
            // the charset's converter would write it otherwise. Then the record of the
            // bytes read gives each line the edits leave alone back as it came.
            std::optional<QString> exact = platform::Charsets::decode(bytes, *declared);
            if (!exact) {
                exact = platform::Charsets::read(bytes, *declared);
                if (exact)
                    spelled = platform::TextFileRecord::fromBytes(bytes, platform::TextFileRecord::LineBreaks::CrLf,
                                                                  QStringLiteral("\r\n"),
                                                                  platform::Charsets::Declares::Sheet);
                if (spelled && spelled->charset() != *declared)
                    spelled.reset();
            }
            if (!exact)
                return refuse(QStringLiteral("Its bytes are not all characters of the charset it declares (%1), so "
                                             "a save could not give them back.")
                                  .arg(QString::fromLatin1(*declared)));
            text = *exact;
            charset = *declared;
            read = platform::TextEncoding::Windows1252;
        } else if (!utf8Text && platform::Charsets::sheetCharset(bytes).encoding == "windows-1252") {
            text = platform::TextFile::fromWindows1252(bytes);
            read = platform::TextEncoding::Windows1252;
        } else {
            guessed = read == platform::TextEncoding::Windows1252 || platform::Charsets::looksShifted(bytes);
        }
    }
    result = parse(text);
    clearEntries();
    encoding = read;
    this->charset = charset;
    spelled_ = std::move(spelled);
    readByGuess = guessed;
    guessedText_ = guessed ? text : QString();
    guessedBytes_ = guessed ? asRead : QByteArray();
    takeBase(text, result);
    entries_ = result.entries;
    trailer = result.trailer;
    header = result.header;
    reindex();
    if (!entries_.isEmpty())
        currentKey = entries_.first().key;
    Mfilename = path;
    if (!entries_.isEmpty())
        ShowRule(entries_.first().body, fields);
    return result;
}

QString StyleSheetModel::sheetText() const
{
    return fromFile_ ? spliced(nullptr) : textOf(header, entries_, trailer);
}

QString StyleSheetModel::unkeptParts() const
{
    QString unkept;
    if (fromFile_)
        (void)spliced(&unkept);
    return unkept;
}

void StyleSheetModel::takeBase(const QString& text, const ReadResult& read)
{
    fromFile_ = true;
    base_ = text;
    collapsed_ = read.collapsed;
    rules_ = read.rules;
    looseStart_ = read.looseStart;
    looseRead_.clear();
    for (const ClassEntry& e : read.entries)
        if (e.loose)
            looseRead_.append({e.name, e.body});
    headerAsRead_ = read.header;
    // New lines end as the file's first line does.
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    if (cr >= 0 && (lf < 0 || cr < lf))
        lineEnd_ = cr + 1 == lf ? QStringLiteral("\r\n") : QStringLiteral("\r");
    else if (lf >= 0)
        lineEnd_ = QStringLiteral("\n");
    else
        lineEnd_ = QStringLiteral("\r\n");
}

namespace {

// Whether the rule of a selector list a class of it was read from still holds that
// class: the same name, body and place in it.
bool asRead(const ClassEntry& e, const SheetRule& rule, qsizetype place)
{
    return e.member == place && place < rule.names.size() && e.name == rule.names[place] && e.body == rule.body
           && e.addedComments.isEmpty();
}

// A stretch [from, to) of a body as read that a body written in its place changes: the
// body written has [with, with + withSize) there.
struct Stretch {
    qsizetype from = 0;
    qsizetype to = 0;
    qsizetype with = 0;
    qsizetype withSize = 0;
};

// The stretches where `now` differs from `was`, both cut after each ";" of their open
// text: declarations alike on both sides stay out of them, so the text between two
// declarations changed in their places (its line ends, read as blanks) is not taken
// along; within a declaration changed, only the characters that differ.
QList<Stretch> changedStretches(const QString& was, const QString& now)
{
    // Where each declaration starts, with its ";": the starts, then the text's end.
    const auto starts = [](const QString& text) {
        QList<qsizetype> out{0};
        for (const QString& piece : splitOutside(text, QLatin1Char(';'))) {
            const qsizetype next = out.last() + piece.size() + 1;
            out.append(std::min(next, text.size()));
        }
        return out;
    };
    const QList<qsizetype> a = starts(was);
    const QList<qsizetype> b = starts(now);
    const qsizetype n = a.size() - 1;
    const qsizetype m = b.size() - 1;
    const auto piece = [](const QString& text, const QList<qsizetype>& at, qsizetype k) {
        return QStringView(text).mid(at[k], at[k + 1] - at[k]);
    };
    QList<Stretch> out;
    // Characters alike at either end of the two stretches left out.
    const auto differ = [&](qsizetype from, qsizetype to, qsizetype with, qsizetype withEnd) {
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(to - from, withEnd - with);
        while (prefix < shorter && was[from + prefix] == now[with + prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && was[to - 1 - suffix] == now[withEnd - 1 - suffix])
            ++suffix;
        if (to - from - prefix - suffix > 0 || withEnd - with - prefix - suffix > 0)
            out.append(Stretch{from + prefix, to - suffix, with + prefix, withEnd - with - prefix - suffix});
    };
    // The declarations alike at both ends; then, where as many stand on both sides (values
    // changed in their places, a declaration moved), each against the one in its place;
    // else the longest run of alike ones in the middle matched, where it is small enough
    // to work out.
    qsizetype head = 0;
    while (head < n && head < m && piece(was, a, head) == piece(now, b, head))
        ++head;
    qsizetype tail = 0;
    while (tail < n - head && tail < m - head && piece(was, a, n - 1 - tail) == piece(now, b, m - 1 - tail))
        ++tail;
    const qsizetype rows = n - head - tail;
    const qsizetype cols = m - head - tail;
    QList<std::pair<qsizetype, qsizetype>> alike; // matched declarations, in order
    if (rows > 0 && cols > 0 && rows != cols && rows * cols <= 250000) {
        QList<int> length((rows + 1) * (cols + 1), 0);
        const auto cell = [&](qsizetype i, qsizetype j) -> int& { return length[i * (cols + 1) + j]; };
        for (qsizetype i = rows - 1; i >= 0; --i)
            for (qsizetype j = cols - 1; j >= 0; --j)
                cell(i, j) = piece(was, a, head + i) == piece(now, b, head + j)
                                 ? cell(i + 1, j + 1) + 1
                                 : std::max(cell(i + 1, j), cell(i, j + 1));
        for (qsizetype i = 0, j = 0; i < rows && j < cols;) {
            if (piece(was, a, head + i) == piece(now, b, head + j)) {
                alike.append({head + i, head + j});
                ++i;
                ++j;
            } else if (cell(i + 1, j) >= cell(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    alike.append({n - tail, m - tail});
    qsizetype i = head;
    qsizetype j = head;
    for (const auto& [ai, bj] : alike) {
        // Between two matches: declaration by declaration where as many stand on both
        // sides, else as one stretch.
        if (ai - i == bj - j) {
            for (qsizetype k = 0; k < ai - i; ++k)
                differ(a[i + k], a[i + k + 1], b[j + k], b[j + k + 1]);
        } else {
            differ(a[i], a[ai], b[j], b[bj]);
        }
        i = ai + 1;
        j = bj + 1;
    }
    return out;
}

} // namespace

QString StyleSheetModel::spliced(QString* unkept) const
{
    // A position of the text read, counting a CR LF pair as one character, in the text.
    const auto at = [this](qsizetype j) {
        return j + (std::lower_bound(collapsed_.cbegin(), collapsed_.cend(), j) - collapsed_.cbegin());
    };
    QList<QList<qsizetype>> present(rules_.size());
    QList<ClassEntry> added;
    QList<ClassEntry> loose;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const ClassEntry& e = entries_[i];
        if (e.rule >= 0 && e.rule < rules_.size())
            present[e.rule].append(i);
        else if (e.loose)
            loose.append(e);
        else
            added.append(e);
    }
    // Classes in the editor's form, each line ended as the file's are, without an end
    // after the last "}".
    const auto form = [this](QList<ClassEntry> list) {
        for (ClassEntry& e : list)
            e.statements = e.addedComments;
        QString text = textOf({}, list, {});
        text.chop(4);
        if (lineEnd_ != QLatin1String("\r\n"))
            text.replace(QLatin1String("\r\n"), lineEnd_);
        return text;
    };
    QString out;
    out.reserve(base_.size() + 256);
    // An @charset rule put before the header read.
    if (header != headerAsRead_ && header.endsWith(headerAsRead_)) {
        QString put = header.left(header.size() - headerAsRead_.size());
        put.replace(QLatin1String("\r\n"), lineEnd_);
        out += put;
        if (headerAsRead_.isEmpty())
            out += lineEnd_;
    }
    qsizetype cursor = 0;
    const auto copyTo = [&](qsizetype to) {
        if (to > cursor)
            out += QStringView(base_).mid(cursor, to - cursor);
        cursor = std::max(cursor, to);
    };
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    const auto isEnd = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    for (qsizetype r = 0; r < rules_.size(); ++r) {
        const SheetRule& rule = rules_[r];
        const QList<qsizetype>& members = present[r];
        bool same = members.size() == rule.names.size();
        for (qsizetype k = 0; same && k < members.size(); ++k)
            same = asRead(entries_[members[k]], rule, k);
        if (same)
            continue; // copied as it stands
        qsizetype from = at(rule.selectorStart);
        qsizetype to = at(rule.close) + 1;
        if (members.isEmpty()) {
            // Removed: its text goes, and the line it stood on when it had one of its own.
            qsizetype lineStart = from;
            while (lineStart > 0 && isBlank(base_[lineStart - 1]))
                --lineStart;
            qsizetype lineEnd = to;
            while (lineEnd < base_.size() && isBlank(base_[lineEnd]))
                ++lineEnd;
            if ((lineStart == 0 || isEnd(base_[lineStart - 1])) && (lineEnd == base_.size() || isEnd(base_[lineEnd]))) {
                from = lineStart;
                to = lineEnd;
                if (to < base_.size() && base_[to] == QLatin1Char('\r'))
                    ++to;
                if (to < base_.size() && base_[to] == QLatin1Char('\n'))
                    ++to;
                // The last line of a sheet without a final line end: the line end before it
                // goes with it, so the sheet still ends without one and a class added after
                // the last rule follows it without a blank line.
                if (lineEnd == base_.size() && from > 0) {
                    if (base_[from - 1] == QLatin1Char('\n'))
                        --from;
                    if (from > 0 && base_[from - 1] == QLatin1Char('\r'))
                        --from;
                }
            }
            copyTo(from);
            cursor = to;
            continue;
        }
        // The classes in runs that share a body, as they are written.
        QList<QList<ClassEntry>> runs;
        for (const qsizetype i : members) {
            const ClassEntry& e = entries_[i];
            if (!runs.isEmpty() && runs.last().last().body == e.body && e.addedComments.isEmpty())
                runs.last().append(e);
            else
                runs.append({e});
        }
        if (rule.bodyStart < 0) {
            // Read without a block: written as a rule.
            copyTo(from);
            for (qsizetype k = 0; k < runs.size(); ++k)
                out += (k == 0 ? QString() : lineEnd_) + form(runs[k]);
            cursor = to;
            continue;
        }
        // The run that keeps the rule's own text: the first with the body read.
        qsizetype kept = 0;
        for (qsizetype k = 0; k < runs.size(); ++k)
            if (runs[k].first().body == rule.body) {
                kept = k;
                break;
            }
        QStringList names;
        for (const ClassEntry& e : runs[kept])
            names.append(e.name);
        // Names joined that would not read back as these classes stand as rules of their own.
        if (names.size() > 1) {
            const ReadResult back = parse(names.join(QStringLiteral(", ")) + QStringLiteral("{}"));
            bool readsBack = back.entries.size() == names.size();
            for (qsizetype k = 0; readsBack && k < names.size(); ++k)
                readsBack = back.entries[k].name == names[k] && back.entries[k].statements.isEmpty();
            if (!readsBack) {
                QList<ClassEntry> rest = runs[kept].mid(1);
                runs[kept] = runs[kept].mid(0, 1);
                for (qsizetype k = rest.size() - 1; k >= 0; --k)
                    runs.insert(kept + 1, {rest[k]});
                names = names.mid(0, 1);
            }
        }
        // A comment that stood before a name of the list, inside its selector, goes before
        // that name wherever the name is written; one of a name gone, before the rule's names.
        const auto commentOf = [&rule](const ClassEntry& e) {
            return e.member > 0 && e.member < rule.comments.size() ? rule.comments[e.member] : QString();
        };
        for (qsizetype k = 0; k < runs.size(); ++k)
            if (k != kept)
                for (ClassEntry& e : runs[k])
                    if (const QString c = commentOf(e); !c.isEmpty())
                        e.addedComments = e.addedComments.isEmpty() ? c : c + QLatin1Char(' ') + e.addedComments;
        copyTo(from);
        for (qsizetype k = 0; k < kept; ++k)
            out += form(runs[k]) + lineEnd_;
        const ClassEntry& first = runs[kept].first();
        if (names != rule.names || !first.addedComments.isEmpty()) {
            if (!first.addedComments.isEmpty())
                out += first.addedComments + QLatin1Char(' ');
            QSet<int> stillHere;
            for (const qsizetype i : members)
                stillHere.insert(entries_[i].member);
            for (int m = 1; m < rule.comments.size(); ++m)
                if (!stillHere.contains(m) && !rule.comments[m].isEmpty())
                    out += rule.comments[m] + QLatin1Char(' ');
            QStringList spelled;
            for (const ClassEntry& e : runs[kept]) {
                const QString c = commentOf(e);
                spelled.append(c.isEmpty() ? e.name : c + QLatin1Char(' ') + e.name);
            }
            out += spelled.join(QStringLiteral(", "));
            cursor = at(rule.selectorEnd);
        }
        const QString body = withoutTrailingBlanks(first.body);
        if (body != rule.body) {
            // Only the stretches that differ from the body read: what lies between them,
            // the line ends and indents between two changed declarations included, is the
            // file's own text.
            // A declaration written anew (a value given, a shorthand moved) is led by as many
            // blanks as lead the declarations read next to it: they are written as the file
            // spells such blanks (a line end and an indent), so that it stands on a line of
            // its own where they do, and so does the declaration after it.
            const auto starts = [](const QString& text) {
                QList<qsizetype> out;
                qsizetype start = 0;
                for (const QString& piece : splitOutside(text, QLatin1Char(';'))) {
                    out.append(start);
                    start += piece.size() + 1;
                }
                return out;
            };
            QHash<qsizetype, QString> spellings; // by the number of blanks
            for (const qsizetype start : starts(rule.body)) {
                const qsizetype blanks = leadingBlanksCount(rule.body.mid(start));
                if (start == 0 || blanks == 0)
                    continue;
                const qsizetype from = at(rule.bodyStart + start);
                const QString spelled = base_.mid(from, at(rule.bodyStart + start + blanks) - from);
                const auto endsLine = [](const QString& t) {
                    return t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'));
                };
                if (!spellings.contains(blanks) || (!endsLine(spellings[blanks]) && endsLine(spelled)))
                    spellings.insert(blanks, spelled);
            }
            const QList<qsizetype> leads = starts(body);
            for (const Stretch& s : changedStretches(rule.body, body)) {
                copyTo(at(rule.bodyStart + s.from));
                const qsizetype end = s.with + s.withSize;
                qsizetype written = s.with;
                for (const qsizetype lead : leads) {
                    if (lead < s.with || lead >= end)
                        continue;
                    const qsizetype blanks = leadingBlanksCount(body.mid(lead, end - lead));
                    if (blanks == 0 || lead + blanks == end || !spellings.contains(blanks))
                        continue;
                    out += QStringView(body).mid(written, lead - written);
                    out += spellings[blanks];
                    written = lead + blanks;
                }
                out += QStringView(body).mid(written, end - written);
                cursor = at(rule.bodyStart + s.to);
            }
        }
        copyTo(to);
        for (qsizetype k = kept + 1; k < runs.size(); ++k)
            out += lineEnd_ + form(runs[k]);
    }
    // Past the last rule that closes: as it stands while its classes are, laid out anew
    // with them otherwise (an added class after them would fall inside what it leaves open).
    bool looseSame = loose.size() == looseRead_.size();
    for (qsizetype k = 0; looseSame && k < loose.size(); ++k)
        looseSame = loose[k].name == looseRead_[k].first && loose[k].body == looseRead_[k].second
                    && loose[k].addedComments.isEmpty();
    if (!looseSame || (!looseRead_.isEmpty() && !added.isEmpty())) {
        // From its first character, the line end after the last rule that closes kept.
        qsizetype from = at(looseStart_);
        while (from < base_.size() && base_[from].isSpace())
            ++from;
        copyTo(from);
        QList<ClassEntry> end = loose + added;
        for (ClassEntry& e : end)
            e.addedComments = e.statements;
        out += form(end) + lineEnd_;
        cursor = base_.size();
        if (!trailer.isEmpty())
            out += trailer + lineEnd_;
        if (unkept) {
            const QChar ends = lineEnd_ == QLatin1String("\r") ? QLatin1Char('\r') : QLatin1Char('\n');
            const qsizetype line = QStringView(base_).left(from).count(ends) + 1;
            *unkept = QStringLiteral("The end of the style sheet, from line %1 on, leaves a brace, a comment or a "
                                     "string open. Saving writes its rules laid out anew and closed, not as they "
                                     "were written.")
                          .arg(line);
        }
        added.clear();
    }
    if (!added.isEmpty()) {
        if (!rules_.isEmpty()) {
            copyTo(at(rules_.last().close) + 1);
            out += lineEnd_ + form(added);
        } else {
            copyTo(base_.size());
            if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')) && !out.endsWith(QLatin1Char('\r')))
                out += lineEnd_;
            out += form(added) + lineEnd_;
        }
    }
    copyTo(base_.size());
    return out;
}

QString StyleSheetModel::textOf(const QString& head, const QList<ClassEntry>& list, const QString& tail)
{
    // Whether "a, b" reads back as the classes a and b: not when a name starts an
    // at-rule or holds a comma of its own, or a backslash would take the comma.
    const auto readsBackAs = [](const QString& joined, const QStringList& names) {
        if (trimBlanks(joined).startsWith(QLatin1Char('@')))
            return false;
        const QStringList pieces = splitOutside(joined, QLatin1Char(','));
        if (pieces.size() != names.size())
            return false;
        for (qsizetype k = 0; k < names.size(); ++k)
            if (trimBlanks(pieces[k]) != names[k])
                return false;
        return true;
    };
    QString out;
    const qsizetype n = list.size();
    qsizetype length = head.size() + tail.size() + 6;
    for (const ClassEntry& e : list)
        length += e.statements.size() + e.name.size() + e.body.size() + 15;
    out.reserve(length);
    if (!head.isEmpty())
        out += head + QLatin1String("\r\n");
    for (qsizetype i = 0; i < n;) {
        const ClassEntry& e = list[i];
        QString selector = e.name;
        qsizetype next = i + 1;
        if (e.group != 0) {
            QStringList names{e.name};
            qsizetype j = i + 1;
            while (j < n && list[j].group == e.group && list[j].body == e.body && list[j].statements.isEmpty())
                names.append(list[j++].name);
            const QString joined = names.join(QStringLiteral(", "));
            if (names.size() > 1 && readsBackAs(joined, names)) {
                selector = joined;
                next = j;
            }
        }
        if (!e.statements.isEmpty())
            out += e.statements + QLatin1String("\r\n");
        out += selector;
        out += QLatin1String("\r\n\t{\r\n\t\t");
        const QString body = withoutTrailingBlanks(e.body);
        out += body;
        // A backslash that ends a body would take the line end after it: a
        // blank, which the reader trims again, stands between them.
        qsizetype backslashes = 0;
        while (backslashes < body.size() && body[body.size() - 1 - backslashes] == QLatin1Char('\\'))
            ++backslashes;
        if (backslashes % 2 == 1)
            out += QLatin1Char(' ');
        out += QLatin1String("\r\n\t}\r\n");
        i = next;
    }
    if (!tail.isEmpty())
        out += tail + QLatin1String("\r\n");
    out += QStringLiteral("\r\n");
    return out;
}

std::optional<QByteArray> StyleSheetModel::fileBytes() const
{
    // Read by a guess and not edited: its classes are those of a reading that may be
    // wrong (a quote of a kanji's bytes taken for a string's end), so laid out anew they
    // could be another sheet. It goes back as its bytes were.
    if (readByGuess && !editedSinceGuess())
        return guessedBytes_;
    const bool utf8 = charset.isEmpty()
                      && (encoding == platform::TextEncoding::Utf8 || encoding == platform::TextEncoding::Utf8Bom);
    const QString text = utf8 ? platform::Charsets::declaringUtf8(sheetText()) : sheetText();
    // The record of the file's bytes gives each line the edits left alone its bytes and
    // line end back.
    if (spelled_)
        return spelled_->bytesFor(text);
    if (!charset.isEmpty())
        return platform::Charsets::encode(text, charset);
    return platform::TextFile::encodeAs(text, encoding);
}

bool StyleSheetModel::encodingHoldsText() const
{
    return fileBytes().has_value();
}

void StyleSheetModel::switchToUtf8(bool declare)
{
    // Without a rule a browser reads the sheet in the charset of the page that links it.
    if (declare && !header.trimmed().startsWith(QLatin1String("@charset"), Qt::CaseInsensitive))
        header = header.isEmpty() ? QStringLiteral("@charset \"utf-8\";")
                                  : QStringLiteral("@charset \"utf-8\";\r\n") + header;
    encoding = platform::TextEncoding::Utf8;
    charset.clear();
    if (spelled_)
        spelled_->setEncoding(platform::TextEncoding::Utf8);
    readByGuess = false;
}

namespace {

// True when two readings of a sheet have the same rules, white space aside.
bool sameRules(const StyleSheetModel::ReadResult& a, const StyleSheetModel::ReadResult& b)
{
    if (a.entries.size() != b.entries.size() || a.header.simplified() != b.header.simplified()
        || a.trailer.simplified() != b.trailer.simplified())
        return false;
    for (qsizetype i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].name.simplified() != b.entries[i].name.simplified()
            || a.entries[i].statements.simplified() != b.entries[i].statements.simplified()
            || a.entries[i].body.simplified() != b.entries[i].body.simplified())
            return false;
    return true;
}

} // namespace

std::optional<QByteArray> StyleSheetModel::typedAnswer() const
{
    if (!editedSinceGuess())
        return std::nullopt;
    const platform::TextFileRecord asRead = platform::TextFileRecord::asWindows1252(
        guessedBytes_, platform::TextFileRecord::LineBreaks::CrLf, QStringLiteral("\r\n"),
        platform::Charsets::Declares::Sheet);
    return asRead.typedAnswer(sheetText());
}

QByteArray StyleSheetModel::typedMisfit() const
{
    if (!editedSinceGuess())
        return {};
    const platform::TextFileRecord asRead = platform::TextFileRecord::asWindows1252(
        guessedBytes_, platform::TextFileRecord::LineBreaks::CrLf, QStringLiteral("\r\n"),
        platform::Charsets::Declares::Sheet);
    return asRead.typedMisfit(sheetText()).value_or(QByteArray());
}

bool StyleSheetModel::rereadIn(const QByteArray& name, QString* why)
{
    const std::optional<QByteArray> asRead = platform::TextFile::toWindows1252(guessedText_);
    if (!readByGuess || !asRead)
        return false;
    platform::TextFileRecord record = platform::TextFileRecord::fromBytes(
        *asRead, platform::TextFileRecord::LineBreaks::CrLf, QStringLiteral("\r\n"), platform::Charsets::Declares::Sheet);
    // The guessed reading gave the sheet its classes. Where its letters were read wrongly
    // (a kanji's bytes holding a quote or a brace), those are not the sheet's own, and an
    // edit of them cannot be put back into the sheet read in `name`. The classes of the
    // guessed reading, each on lines of its own, read in `name`, are then other classes
    // than the sheet's.
    if (const std::optional<QString> own = platform::Charsets::decode(guessedBytes_, name)) {
        const ReadResult reading = parse(guessedText_);
        const QString laidOut = textOf(reading.header, reading.entries, reading.trailer);
        const std::optional<QByteArray> laidOutBytes = platform::TextFile::toWindows1252(laidOut);
        platform::TextFileRecord unedited = platform::TextFileRecord::fromBytes(
            laidOutBytes.value_or(*asRead), platform::TextFileRecord::LineBreaks::CrLf, QStringLiteral("\r\n"),
            platform::Charsets::Declares::Sheet);
        const std::optional<QString> guessed = laidOutBytes ? unedited.rereadIn(name, laidOut) : std::nullopt;
        if (guessed && !sameRules(parse(*own), parse(*guessed))) {
            if (why)
                *why = QStringLiteral("Read as Windows-1252, the style sheet's rules are not the ones it has in %1 "
                                      "(the bytes of a letter were read as a quote, a brace or a semicolon), so the "
                                      "edits made to them cannot be put into it. Nothing was saved; to edit it, give "
                                      "it an @charset rule naming %1 in a text editor.")
                           .arg(QString::fromLatin1(name));
            return false;
        }
    }
    const std::optional<QString> again = record.rereadIn(name, sheetText(), why);
    if (!again)
        return false;
    // The text read again, the edits in it, is the base of later saves; the record of the
    // file's bytes in `name` gives each line they left alone its bytes and line end back.
    const ReadResult result = parse(*again);
    takeBase(*again, result);
    lineEnd_ = record.dominantLineEnd();
    const QString key = currentKey;
    const qsizetype current = std::find_if(entries_.cbegin(), entries_.cend(),
                                           [&key](const ClassEntry& e) { return e.key == key; })
                              - entries_.cbegin();
    entries_ = result.entries;
    header = result.header;
    trailer = result.trailer;
    reindex();
    currentKey = current < entries_.size() ? entries_[current].key : QString();
    spelled_ = std::move(record);
    if (name == "windows-1252") {
        encoding = platform::TextEncoding::Windows1252;
        charset.clear();
    } else {
        encoding = platform::TextEncoding::Windows1252;
        charset = name;
    }
    readByGuess = false;
    guessedText_.clear();
    return true;
}

QString StyleSheetModel::encodingName() const
{
    if (!charset.isEmpty())
        return QString::fromLatin1(charset);
    switch (encoding) {
    case platform::TextEncoding::Windows1252: return QStringLiteral("Windows-1252");
    case platform::TextEncoding::Utf16Le: return QStringLiteral("UTF-16LE");
    case platform::TextEncoding::Utf16Be: return QStringLiteral("UTF-16BE");
    case platform::TextEncoding::Utf8:
    case platform::TextEncoding::Utf8Bom: break;
    }
    return QStringLiteral("UTF-8");
}

bool StyleSheetModel::writeTo(const platform::FileWriter::UsersName& path, QString* error)
{
    return writeTo(path, fileBytes(), error);
}

bool StyleSheetModel::writeTo(const platform::FileWriter::UsersName& path, const std::optional<QByteArray>& bytes,
                              QString* error)
{
    platform::noteTextWrite(path.path());
    if (!bytes) {
        if (error)
            *error = QStringLiteral("The style sheet holds characters that its file's encoding cannot hold.");
        return false;
    }
    if (bytes->size() > ReadLimit) {
        if (error)
            *error = QStringLiteral("The style sheet would take %1 bytes, more than the %2 MiB a style sheet may have "
                                    "to be opened again.")
                         .arg(bytes->size())
                         .arg(ReadLimit / (1024 * 1024));
        return false;
    }
    // The style sheet is the user's file: opened, or chosen to save it as.
    if (!platform::TextFile::writeBytes(path, *bytes, error))
        return false;
    ruleChanged = false;
    fileChanged = false;
    return true;
}

namespace {

// The field keys in table order, made once: every rule shown or stored looks
// its fields up by them.
const QStringList& fieldKeys()
{
    static const QStringList keys = [] {
        QStringList out;
        for (const QString& name : StyleSheetModel::propertyNames())
            out.append(StyleSheetModel::fieldKey(name));
        return out;
    }();
    return keys;
}

} // namespace

void StyleSheetModel::ClearProperties(PropertyFields& fields)
{
    static const PropertyFields empty = [] {
        PropertyFields out;
        for (const QString& key : fieldKeys())
            out.insert(key, QString());
        return out;
    }();
    if (fields.isEmpty())
        fields = empty;
    else
        for (const QString& key : fieldKeys())
            fields.insert(key, QString());
}

QString StyleSheetModel::standingAlone(const QString& typed)
{
    // Seen as the reader will see it, its line breaks and TABs blanks.
    const QString text = blanked(typed);
    QString out;
    qsizetype copied = 0;
    // The closers of the parentheses and brackets left open, innermost last: a "[" left
    // open would take the declarations after it as its own, as a "(" would.
    QString closers;
    const ScanState end = scanOpenText(text, [&](qsizetype i) {
        const QChar c = text[i];
        if (c == QLatin1Char('(')) {
            closers += QLatin1Char(')');
        } else if (c == QLatin1Char('[')) {
            closers += QLatin1Char(']');
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            if (!closers.isEmpty())
                closers.chop(1);
        } else if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QStringView(text).mid(copied, i - copied);
            out += QLatin1Char('\\');
            copied = i;
        }
        return true;
    });
    out += QStringView(text).mid(copied);
    if (end.escaped && (!end.quote.isNull() || !closers.isEmpty()))
        out += QLatin1Char(' ');
    if (!end.quote.isNull())
        out += end.quote;
    else if (end.comment)
        out += QStringLiteral(" */");
    std::reverse(closers.begin(), closers.end());
    out += closers;
    return out;
}

QList<StyleSheetModel::Declaration> StyleSheetModel::declarations(const QString& body)
{
    QList<Declaration> out;
    for (const QString& declaration : splitOutside(body, QLatin1Char(';'))) {
        const qsizetype colon = declarationColon(declaration);
        if (colon >= 0)
            out.append({withoutComments(declaration.left(colon)).trimmed().toLower(),
                        declaration.mid(colon + 1).trimmed()});
    }
    return out;
}

bool StyleSheetModel::holdsRules(const QString& body)
{
    // A brace belongs to a rule or at-rule inside the body (CSS nesting, @media), unless
    // it is in the value of a custom property, which may hold any block: "--x:" takes
    // everything up to the ";" that ends it, braces included, as its value.
    for (const QString& piece : splitOutside(body, QLatin1Char(';'))) {
        if (firstOpenBrace(piece) < 0)
            continue;
        const qsizetype colon = declarationColon(piece);
        const QString name = colon < 0 ? QString() : propertyNameOf(piece.left(colon));
        const bool custom = name.startsWith(QStringLiteral("--")) && !name.contains(QLatin1Char(' '))
            && firstOpenBrace(name) < 0;
        if (!custom)
            return true;
    }
    return false;
}

namespace {

// Whether a declaration (or its value) ends in "!important", comments after it
// ("!important /* old browsers */") left aside as a browser leaves them.
bool isImportant(const QString& declaration)
{
    static const QRegularExpression important(QStringLiteral("!\\s*important\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return important.match(withoutComments(declaration)).hasMatch();
}

// The value a declaration of `shorthand` gives its part `part` (see css::partGiven),
// its comments and "!important" aside.
std::optional<QString> partGiven(const QString& shorthand, const QString& declared, const QString& part)
{
    static const QRegularExpression importantEnd(QStringLiteral("\\s*!\\s*important\\s*$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    return css::partGiven(shorthand, trimBlanks(withoutComments(declared)).remove(importantEnd), part);
}

} // namespace

void StyleSheetModel::ShowRule(const QString& body, PropertyFields& fields)
{
    ClearProperties(fields);
    if (holdsRules(body))
        return;
    // The declaration that applies: the last one, but that one marked important wins over
    // every later one that is not.
    QSet<int> important;
    // By field not declared yet: the part an important shorthand gave its property,
    // which the field's own declaration, when one follows unmarked, does not change.
    QHash<int, QString> importantParts;
    for (const QString& declaration : splitOutside(body, QLatin1Char(';'))) {
        const qsizetype colon = declarationColon(declaration);
        if (colon < 0)
            continue;
        const QString property = propertyNameOf(declaration.left(colon)).toLower();
        const QString value = trimBlanks(declaration.mid(colon + 1));
        if (value.isEmpty())
            continue;
        const bool marked = isImportant(value);
        // A shorthand (or a logical twin, or "all") after a field's own declaration gives
        // that field's property the value the rule applies, which the field shows, so that
        // what it shows is what the browser applies and Save writes. A field the rule does
        // not declare itself stays empty: the shorthand's own field shows it.
        for (int f = 0; f < PropertyCount; ++f) {
            const QString& key = fieldKeys()[f];
            if ((!marked && important.contains(f)) || !css::alsoSetBy(propertyNames()[f]).contains(property))
                continue;
            if (fields.value(key).isEmpty()) {
                if (marked)
                    if (const std::optional<QString> part = partGiven(property, value, propertyNames()[f]))
                        importantParts.insert(f, *part + QStringLiteral(" !important"));
                continue;
            }
            if (const std::optional<QString> part = partGiven(property, value, propertyNames()[f])) {
                fields.insert(key, marked ? *part + QStringLiteral(" !important") : *part);
                if (marked)
                    important.insert(f);
            }
        }
        const int index = propertyIndex(property);
        if (index < 0)
            continue;
        if (!marked && important.contains(index))
            continue;
        if (!marked && importantParts.contains(index)) {
            fields.insert(fieldKeys()[index], importantParts.value(index));
            important.insert(index);
            continue;
        }
        if (marked)
            important.insert(index);
        fields.insert(fieldKeys()[index], value);
    }
}

namespace {

using css::alsoSetBy;
using css::setsPartOf;


// One piece of a rule's body: a declaration, a comment, or whatever else stood
// between two ";" of the body as read.
struct BodyPiece {
    QString property; // the property name in lower case; empty for a comment
    int field = -1;   // the table index whose field the property reaches, or -1
    // Written in the editor's form ("name: value", without its ";"), for a declaration
    // the user gave or one moved; for a piece left alone, the text as read; for one
    // changed in its place, the text as read with the new value in place of the old.
    QString text;
    // A piece in its place goes back with the ";" after it when it had one, and the
    // blanks and comments around it as read.
    bool asRead = false;
    bool semicolon = false; // it stood before a ";" of the body as read
};

// Whether a piece of a body declares nothing that a ";" must part from what follows:
// blanks or comments only.
bool declaresNothing(const QString& text)
{
    return trimBlanks(text).isEmpty() || onlyComments(text);
}

// The leading blanks of `text`.
QString leadingBlanks(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] == QLatin1Char(' '))
        ++n;
    return text.left(n);
}

// `declaration` with `value` in place of its value: the name as spelled, the colon and
// the blanks around the value as read (a comment after the old value goes with it).
QString withValue(const QString& declaration, const QString& value)
{
    const qsizetype colon = declarationColon(declaration);
    const QString old = declaration.mid(colon + 1);
    const QString lead = leadingBlanks(old);
    return declaration.left(colon + 1) + lead + value + old.mid(lead.size() + trimBlanks(old).size());
}

// The body the pieces make. A piece in its place is written as it was read: its
// text (for a declaration changed there, the text as read with the new value), the
// ";" after it, the blanks before the next piece. A declaration the user gave, or one
// moved, is written "name: value; " (the blank left out where what follows brings its
// own), led by the blanks that lead the declarations in their places around it, so
// that in a rule written a declaration a line it stands on a line of its own, indented
// as they are. A ";" is put after a piece in its place that had none only where a
// declaration now follows it.
QString bodyOf(const QList<BodyPiece>& pieces)
{
    // The blanks that lead the declarations as read next to piece p: the next one's,
    // else the one's before it, else one.
    const auto leadAt = [&pieces](qsizetype p) {
        const auto lead = [&pieces](qsizetype q) {
            return pieces[q].asRead && !pieces[q].property.isEmpty() ? leadingBlanks(pieces[q].text) : QString();
        };
        for (qsizetype q = p + 1; q < pieces.size(); ++q)
            if (const QString blanks = lead(q); !blanks.isEmpty())
                return blanks;
        for (qsizetype q = p - 1; q >= 0; --q)
            if (const QString blanks = lead(q); !blanks.isEmpty())
                return blanks;
        return QStringLiteral(" ");
    };
    QString body;
    QString pending; // the last piece written, when no ";" closes it yet
    bool blankPut = false; // the body ends in a blank put after a piece given or moved
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const BodyPiece& piece = pieces[p];
        if (!pending.isEmpty()) {
            body += semicolonAfter(pending);
            pending.clear();
        }
        if (piece.asRead) {
            blankPut = false;
            body += piece.text;
            if (piece.semicolon)
                body += QLatin1Char(';');
            else if (!declaresNothing(piece.text))
                pending = piece.text;
            continue;
        }
        if (blankPut)
            body.chop(1);
        if (!body.isEmpty() && !body.endsWith(QLatin1Char(' ')))
            body += leadAt(p);
        blankPut = false;
        body += piece.text + semicolonAfter(piece.text);
        if (p + 1 == pieces.size() || !pieces[p + 1].asRead || !pieces[p + 1].text.startsWith(QLatin1Char(' '))) {
            body += QLatin1Char(' ');
            blankPut = true;
        }
    }
    return body;
}

} // namespace

void StyleSheetModel::StoreRule(const QString& key, const PropertyFields& fields)
{
    if (!ruleChanged)
        return;
    const int i = indexOf(key);
    // The rules inside a block (@media, @supports, ...) are never spread over the
    // fields, so the fields hold nothing of them to store.
    if (i >= 0 && !holdsRules(entries_[i].body)) {
        ClassEntry& entry = entries_[i];
        if (!entry.bodyAsRead)
            entry.bodyAsRead = entry.body;
        // Every field back at the value the rule was read with: the user undid what they
        // changed, though a store wrote it in between (a click on another rule, a Save), and
        // the rule goes back as it was read, not in the editor's form nor with a declaration
        // moved after its shorthand.
        PropertyFields asRead;
        ShowRule(*entry.bodyAsRead, asRead);
        if (std::all_of(fieldKeys().cbegin(), fieldKeys().cend(),
                        [&](const QString& k) { return fields.value(k) == asRead.value(k); })) {
            entry.body = *entry.bodyAsRead;
            fileChanged = true;
            ruleChanged = false;
            return;
        }
        const QStringList declarations = splitOutside(entries_[i].body, QLatin1Char(';'));
        // The rule's declarations as read, by field: a value typed back to one of them, while
        // another field stays changed, is written as that declaration was.
        QHash<int, QStringList> asReadDeclarations;
        for (const QString& declaration : splitOutside(*entry.bodyAsRead, QLatin1Char(';')))
            if (const qsizetype colon = declarationColon(declaration); colon >= 0)
                if (const int index = propertyIndex(propertyNameOf(declaration.left(colon))); index >= 0)
                    asReadDeclarations[index].append(declaration);
        // What the fields were given: a field that still holds it leaves its
        // property's declarations as written, so that a fallback such as
        // "display: -webkit-box; display: flex" keeps both values and a value typed
        // and typed back leaves the sheet's text as it was; a field the user changed
        // gives every declaration of its property the new value.
        PropertyFields shown;
        ShowRule(entries_[i].body, shown);
        const auto field = [&fields](int index) { return fields.value(fieldKeys()[index]); };
        QList<BodyPiece> pieces;
        QSet<int> declared;
        QList<int> edited; // fields changed or new to the rule, in table order
        QSet<int> editedSet;
        for (qsizetype d = 0; d < declarations.size(); ++d) {
            const QString& declaration = declarations[d];
            BodyPiece piece;
            piece.semicolon = d + 1 < declarations.size();
            piece.text = declaration;
            piece.asRead = true;
            const qsizetype colon = declarationColon(declaration);
            if (colon < 0) {
                // A comment, or anything else without a name, stays among the declarations.
                pieces.append(piece);
                continue;
            }
            piece.property = propertyNameOf(declaration.left(colon)).toLower();
            const int index = propertyIndex(piece.property);
            if (index < 0) {
                // A property without a field keeps its declaration as it was.
                pieces.append(piece);
                continue;
            }
            piece.field = index;
            declared.insert(index);
            const QString now = field(index);
            if (now == shown.value(fieldKeys()[index])) {
                pieces.append(piece);
                continue;
            }
            if (!editedSet.contains(index)) {
                editedSet.insert(index);
                edited.append(index);
            }
            // Changed: only the value is the user's, so the name as spelled, its colon and
            // the blanks around the value stay as the sheet has them; emptied: gone, with its ";".
            if (trimBlanks(now).isEmpty())
                continue;
            piece.text = withValue(declaration, standingAlone(now));
            for (const QString& read : asReadDeclarations.value(index))
                if (trimBlanks(read.mid(declarationColon(read) + 1)) == now) {
                    piece.text = read;
                    break;
                }
            pieces.append(piece);
        }
        for (int index = 0; index < PropertyCount; ++index)
            if (!declared.contains(index) && !trimBlanks(field(index)).isEmpty())
                edited.append(index);
        // The broader shorthands first, so that a longhand the user gave a value
        // too is placed after them and keeps it ("border" before "border-top").
        std::stable_sort(edited.begin(), edited.end(), [](int a, int b) {
            const qsizetype sa = alsoSetBy(propertyNames()[a]).size();
            const qsizetype sb = alsoSetBy(propertyNames()[b]).size();
            return sa != sb ? sa < sb : a < b;
        });
        // A value the user gave goes where it wins: after every declaration in the
        // rule that also sets its property (its shorthand, a logical property),
        // so that "padding-top: 9px; padding: 0" with 20px typed for the top
        // applies 20px; a shorthand goes after every declaration that sets a part
        // of it too ("padding-top: 9px" or "padding-block: 0" for "padding"), so that
        // its value reaches all of it. A property new to the rule that nothing else
        // sets goes first.
        qsizetype front = 0;
        for (const int index : edited) {
            const QString& name = propertyNames()[index];
            const QSet<QString>& setters = alsoSetBy(name);
            qsizetype lastSetter = -1;
            qsizetype lastOwn = -1;
            bool importantSetter = false;
            for (qsizetype p = 0; p < pieces.size(); ++p) {
                if (setters.contains(pieces[p].property) || setsPartOf(pieces[p].property, name)) {
                    lastSetter = p;
                    importantSetter = importantSetter || isImportant(pieces[p].text);
                } else if (pieces[p].field == index) {
                    lastOwn = p;
                }
            }
            const QString value = field(index);
            if (trimBlanks(value).isEmpty())
                continue; // emptied: its declarations are gone
            // A shorthand marked !important in the rule gives the property its value
            // whatever comes after it, unless the typed value is as important.
            QString written = standingAlone(value);
            if (importantSetter && !isImportant(written))
                written += QStringLiteral(" !important");
            if (lastOwn >= 0 && lastOwn > lastSetter) {
                // Already after everything that sets it.
                if (importantSetter)
                    for (BodyPiece& piece : pieces)
                        if (piece.field == index)
                            piece.text = withValue(piece.text, written);
                continue;
            }
            BodyPiece piece;
            piece.property = name;
            piece.field = index;
            piece.text = name + QStringLiteral(": ") + written;
            if (lastSetter >= 0) {
                for (qsizetype p = pieces.size() - 1; p >= 0; --p) {
                    if (pieces[p].field == index) {
                        pieces.removeAt(p);
                        if (p < lastSetter)
                            --lastSetter;
                        if (p < front)
                            --front;
                    }
                }
                pieces.insert(lastSetter + 1, piece);
                if (lastSetter < front)
                    ++front;
            } else {
                // Among the other new ones in table order.
                qsizetype at = front;
                for (qsizetype p = 0; p < front; ++p)
                    if (pieces[p].field > index) {
                        at = p;
                        break;
                    }
                pieces.insert(at, piece);
                ++front;
            }
        }
        QString body = bodyOf(pieces);
        // The body as read starts at its first character: a piece moved from the front
        // leaves no blank there.
        if (!entries_[i].body.startsWith(QLatin1Char(' ')))
            body = body.mid(leadingBlanks(body).size());
        entries_[i].body = body;
    }
    fileChanged = true;
    ruleChanged = false;
}
