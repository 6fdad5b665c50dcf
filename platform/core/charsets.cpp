#include "platform/core/charsets.h"
#include "platform/core/pagecharset.h"

#include "platform/core/textfile.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::Charsets {

namespace {

// A single-byte charset as the toolkit reads it: the character of each byte (U+FFFD for a
// byte without one of its own), and the byte of each character.
struct ByteTable {
    std::array<char16_t, 256> unit{};
    std::array<qint16, 128> low{}; // the byte of each character below 0x80; -1 for none
    QHash<char16_t, char> bytes;   // the byte of every other character
};

std::shared_ptr<const ByteTable> makeTable(const QByteArray& name)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QStringDecoder whole(name.constData(), QStringDecoder::Flag::Stateless);
    if (!whole.isValid())
        return nullptr;
    const QString text = whole.decode(all);
    // One character for every byte, read alone as in a run: no byte starts a sequence.
    if (text.size() != 256)
        return nullptr;
    auto table = std::make_shared<ByteTable>();
    table->low.fill(-1);
    int high = 0;
    for (int i = 0; i < 256; ++i) {
        QStringDecoder alone(name.constData(), QStringDecoder::Flag::Stateless);
        const QString one = alone.decode(QByteArrayView(all).sliced(i, 1));
        const char16_t unit = text.at(i).unicode();
        if (one.size() != 1 || one.at(0).unicode() != unit)
            return nullptr;
        // Markup is ASCII and is looked for in the bytes: the charset must read it as such
        // (some code pages swap control characters around, which markup never holds).
        const bool markup = (i >= 0x20 && i < 0x7F) || i == '\t' || i == '\n' || i == '\r';
        if (markup && unit != char16_t(i))
            return nullptr;
        // A byte without a character, or with one another byte has already, could not be
        // written back as it was read.
        if (unit == 0xFFFD || QChar::isSurrogate(unit) || table->bytes.contains(unit)
            || (unit < 0x80 && table->low[unit] >= 0)) {
            table->unit[i] = 0xFFFD;
            continue;
        }
        table->unit[i] = unit;
        if (unit < 0x80)
            table->low[unit] = qint16(i);
        else
            table->bytes.insert(unit, char(i));
        if (i >= 0x80)
            ++high;
    }
    // A charset that gives the upper half no characters (UTF-8 read a byte at a time,
    // ASCII-only encodings) is no 8-bit charset.
    if (high < 64)
        return nullptr;
    return table;
}

// The table of charset `name`, made once; null for a name the toolkit does not know as a
// single-byte charset.
const ByteTable* tableFor(const QByteArray& name)
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const ByteTable>> tables;
    const QMutexLocker lock(&mutex);
    auto it = tables.find(name);
    if (it == tables.end())
        it = tables.insert(name, makeTable(name));
    return it->get();
}

// Every label browsers know, with the encoding it names.
const QHash<QByteArray, QByteArray>& labelTable()
{
    static const QHash<QByteArray, QByteArray> table = [] {
        struct Entry {
            const char* encoding;
            std::initializer_list<const char*> labels;
        };
        const Entry entries[] = {
            {"utf-8", {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
            {"ibm866", {"866", "cp866", "csibm866", "ibm866"}},
            {"iso-8859-2", {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
                            "iso_8859-2:1987", "l2", "latin2"}},
            {"iso-8859-3", {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3",
                            "iso_8859-3:1988", "l3", "latin3"}},
            {"iso-8859-4", {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
                            "iso_8859-4:1988", "l4", "latin4"}},
            {"iso-8859-5", {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595",
                            "iso_8859-5", "iso_8859-5:1988"}},
            {"iso-8859-6", {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114",
                            "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
                            "iso_8859-6", "iso_8859-6:1987"}},
            {"iso-8859-7", {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
                            "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
            {"iso-8859-8", {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
                            "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"}},
            {"iso-8859-8-i", {"csiso88598i", "iso-8859-8-i", "logical"}},
            {"iso-8859-10", {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
            {"iso-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
            {"iso-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
            {"iso-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
            {"iso-8859-16", {"iso-8859-16"}},
            {"koi8-r", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
            {"koi8-u", {"koi8-ru", "koi8-u"}},
            {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
            {"windows-874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
            {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
            {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
            {"windows-1252", {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
                              "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
                              "us-ascii", "windows-1252", "x-cp1252"}},
            {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}},
            {"windows-1254", {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599",
                              "iso_8859-9", "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
            {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}},
            {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}},
            {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}},
            {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}},
            {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
            {"gbk", {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58",
                     "x-gbk"}},
            {"gb18030", {"gb18030"}},
            {"big5", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
            {"euc-jp", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
            {"iso-2022-jp", {"csiso2022jp", "iso-2022-jp"}},
            {"shift_jis", {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j",
                           "x-sjis"}},
            {"euc-kr", {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
                        "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"}},
            {"replacement", {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr",
                             "replacement"}},
            {"utf-16be", {"unicodefffe", "utf-16be"}},
            {"utf-16le", {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
            {"x-user-defined", {"x-user-defined"}},
        };
        QHash<QByteArray, QByteArray> map;
        for (const Entry& entry : entries) {
            for (const char* label : entry.labels)
                map.insert(label, entry.encoding);
        }
        return map;
    }();
    return table;
}

// The name the toolkit's converters know an encoding by, where it differs from the
// encoding's own: browsers read EUC-KR as its Windows superset, and ISO-8859-8-I differs
// from ISO-8859-8 only in the direction of its text.
QByteArray converterName(const QByteArray& encoding)
{
    if (encoding == "euc-kr")
        return "windows-949";
    if (encoding == "iso-8859-8-i")
        return "iso-8859-8";
    return encoding;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

bool startsWithMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The prescan reads bytes, or the characters of a text (whose markup is ASCII all the
// same): one scanner for both.
template<typename View>
char16_t unitAt(const View& view, qsizetype i)
{
    if constexpr (std::is_same_v<View, QStringView>)
        return view.at(i).unicode();
    else
        return char16_t(uchar(view.at(i)));
}

constexpr bool isBlank(char16_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

constexpr char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
}

// An attribute as the prescan reads it: the name and value lower-cased, and where the
// value stands in the text.
struct Attribute {
    QByteArray name;
    QByteArray value;
    qsizetype valueFrom = 0;
    qsizetype valueTo = 0;
};

template<typename View>
bool startsWithNoCase(const View& text, qsizetype at, const char* what)
{
    for (qsizetype k = 0; what[k]; ++k) {
        if (at + k >= text.size() || lower(unitAt(text, at + k)) != char16_t(uchar(what[k])))
            return false;
    }
    return true;
}

QByteArray& appendUnit(QByteArray& out, char16_t c)
{
    // Only ASCII matters to a declaration; anything else stays something no label holds.
    out += c < 0x80 ? char(lower(c)) : char(0x80);
    return out;
}

// "Get an attribute" of the prescan, from `pos`; nothing at the tag's end.
template<typename View>
std::optional<Attribute> nextAttribute(const View& text, qsizetype& pos)
{
    const qsizetype n = text.size();
    while (pos < n && (isBlank(unitAt(text, pos)) || unitAt(text, pos) == u'/'))
        ++pos;
    if (pos >= n || unitAt(text, pos) == u'>')
        return std::nullopt;
    Attribute attribute;
    for (;; ++pos) {
        if (pos >= n)
            return std::nullopt;
        const char16_t c = unitAt(text, pos);
        if (c == u'=' && !attribute.name.isEmpty())
            break;
        if (isBlank(c)) {
            while (pos < n && isBlank(unitAt(text, pos)))
                ++pos;
            if (pos >= n || unitAt(text, pos) != u'=')
                return attribute;
            break;
        }
        if (c == u'/' || c == u'>')
            return attribute;
        appendUnit(attribute.name, c);
    }
    ++pos; // past "="
    while (pos < n && isBlank(unitAt(text, pos)))
        ++pos;
    if (pos >= n)
        return std::nullopt;
    const char16_t first = unitAt(text, pos);
    if (first == u'"' || first == u'\'') {
        attribute.valueFrom = ++pos;
        for (; pos < n; ++pos) {
            const char16_t c = unitAt(text, pos);
            if (c == first) {
                attribute.valueTo = pos++;
                return attribute;
            }
            appendUnit(attribute.value, c);
        }
        return std::nullopt;
    }
    if (first == u'>') {
        attribute.valueFrom = attribute.valueTo = pos;
        return attribute;
    }
    attribute.valueFrom = pos;
    for (; pos < n; ++pos) {
        const char16_t c = unitAt(text, pos);
        if (isBlank(c) || c == u'>')
            break;
        appendUnit(attribute.value, c);
    }
    // A value that runs to the end of what is scanned may go on beyond it.
    if (pos >= n)
        return std::nullopt;
    attribute.valueTo = pos;
    return attribute;
}

// Where the label of the "charset=" a content attribute holds stands in `value`
// (from, length); nothing without one.
std::optional<std::pair<qsizetype, qsizetype>> contentCharset(const QByteArray& value)
{
    qsizetype pos = 0;
    const qsizetype n = value.size();
    while (true) {
        const qsizetype found = value.indexOf("charset", pos);
        if (found < 0)
            return std::nullopt;
        pos = found + 7;
        while (pos < n && isBlank(char16_t(uchar(value.at(pos)))))
            ++pos;
        if (pos >= n || value.at(pos) != '=')
            continue;
        ++pos;
        while (pos < n && isBlank(char16_t(uchar(value.at(pos)))))
            ++pos;
        if (pos >= n)
            return std::nullopt;
        const char quote = value.at(pos);
        if (quote == '"' || quote == '\'') {
            const qsizetype close = value.indexOf(quote, pos + 1);
            if (close < 0)
                return std::nullopt;
            return std::make_pair(pos + 1, close - pos - 1);
        }
        qsizetype end = pos;
        while (end < n && !isBlank(char16_t(uchar(value.at(end)))) && value.at(end) != ';')
            ++end;
        return std::make_pair(pos, end - pos);
    }
}

// A meta tag the prescan reads: its attributes (the first of each name) and where it
// ends.
struct MetaTag {
    std::vector<Attribute> attributes;
    const Attribute* find(const char* name) const
    {
        for (const Attribute& attribute : attributes) {
            if (attribute.name == name)
                return &attribute;
        }
        return nullptr;
    }
};

// How far a walk goes: the prescan's, over all it is given (a meta anywhere outside
// comments counts); or the parser's reading of the head, which meets a meta among the
// head's elements however far down a long head it stands, passes over the text of
// scripts, styles and titles, and ends where the body's content begins.
enum class Reach { Prescan, Head };

template<typename View>
QByteArray tagNameAt(const View& text, qsizetype pos)
{
    QByteArray name;
    for (const qsizetype n = text.size(); pos < n; ++pos) {
        const char16_t c = unitAt(text, pos);
        if (isBlank(c) || c == u'>' || c == u'/')
            break;
        appendUnit(name, c);
    }
    return name;
}

// Where the text of a script, style or title that opens before `pos` ends: at its end
// tag, or at the end of the text.
template<typename View>
qsizetype rawTextEnd(const View& text, qsizetype pos, const QByteArray& name)
{
    const qsizetype n = text.size();
    const QByteArray close = "</" + name;
    for (; pos < n; ++pos) {
        if (unitAt(text, pos) == u'<' && startsWithNoCase(text, pos, close.constData())) {
            const qsizetype after = pos + close.size();
            if (after >= n || isBlank(unitAt(text, after)) || unitAt(text, after) == u'>' || unitAt(text, after) == u'/')
                return pos;
        }
    }
    return n;
}

bool belongsToHead(const QByteArray& name)
{
    static const QByteArray kHead[] = {"html", "head", "meta", "link", "title", "style", "script", "base",
                                       "basefont", "bgsound", "noscript", "noframes", "template"};
    return std::find(std::begin(kHead), std::end(kHead), name) != std::end(kHead);
}

bool holdsRawText(const QByteArray& name)
{
    return name == "script" || name == "style" || name == "title" || name == "noscript" || name == "noframes";
}

// The prescan's walk over `text` (or the head's, as `reach` says): each meta tag outside
// comments is handed to `meta`, which returns true to stop the walk.
template<typename View, typename OnMeta>
void walk(const View& text, OnMeta meta, Reach reach = Reach::Prescan)
{
    const bool head = reach == Reach::Head;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        if (unitAt(text, pos) != u'<') {
            // Text other than blanks starts the body.
            if (head && !isBlank(unitAt(text, pos)))
                return;
            ++pos;
            continue;
        }
        if (startsWithNoCase(text, pos, "<!--")) {
            // Ends at the first "-->" after the "<", even one that shares its dashes.
            qsizetype end = pos + 2;
            while (end + 2 < n
                   && !(unitAt(text, end) == u'-' && unitAt(text, end + 1) == u'-' && unitAt(text, end + 2) == u'>'))
                ++end;
            if (end + 2 >= n)
                return;
            pos = end + 3;
            continue;
        }
        if (startsWithNoCase(text, pos, "<meta") && pos + 5 < n
            && (isBlank(unitAt(text, pos + 5)) || unitAt(text, pos + 5) == u'/')) {
            pos += 6;
            MetaTag tag;
            while (const std::optional<Attribute> attribute = nextAttribute(text, pos)) {
                if (!tag.find(attribute->name.constData()))
                    tag.attributes.push_back(*attribute);
            }
            // A tag cut off by the end of what is scanned declares nothing.
            if (pos >= n || meta(tag, text))
                return;
            ++pos;
            continue;
        }
        const char16_t next = pos + 1 < n ? unitAt(text, pos + 1) : 0;
        const auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
        if (isLetter(next) || (next == u'/' && pos + 2 < n && isLetter(unitAt(text, pos + 2)))) {
            const bool endTag = next == u'/';
            const QByteArray name = head ? tagNameAt(text, pos + (endTag ? 2 : 1)) : QByteArray();
            if (head) {
                // The body's elements, and the end tags that close the head into a body.
                if (!endTag && !belongsToHead(name))
                    return;
                if (endTag && (name == "body" || name == "html" || name == "br"))
                    return;
            }
            ++pos;
            while (pos < n && !isBlank(unitAt(text, pos)) && unitAt(text, pos) != u'>')
                ++pos;
            while (nextAttribute(text, pos)) {
            }
            ++pos;
            if (head && !endTag && holdsRawText(name))
                pos = rawTextEnd(text, pos, name);
            continue;
        }
        if (next == u'!' || next == u'/' || next == u'?') {
            while (pos < n && unitAt(text, pos) != u'>')
                ++pos;
            ++pos;
            continue;
        }
        // A "<" that opens no markup is text.
        if (head)
            return;
        ++pos;
    }
}

// A label as a declaration names it, read the browsers' way; UTF-16 gives UTF-8 (a page
// that says UTF-16 in its bytes cannot be UTF-16) and x-user-defined Windows-1252.
std::optional<QByteArray> declaredEncoding(QByteArrayView label)
{
    std::optional<QByteArray> encoding = encodingForLabel(label);
    if (encoding && (*encoding == "utf-16be" || *encoding == "utf-16le"))
        return QByteArray("utf-8");
    if (encoding && *encoding == "x-user-defined")
        return QByteArray("windows-1252");
    return encoding;
}

template<typename View>
Prescan prescanOf(const View& text, Reach reach = Reach::Prescan)
{
    Prescan found;
    walk(text, [&](const MetaTag& tag, const View&) {
        // The attributes in their order: the first of a charset attribute and a content
        // naming an encoding sets the charset; a charset attribute's label sets it even
        // when no encoding goes by it, a content's only when one does.
        bool gotPragma = false;
        bool needPragma = false;
        bool set = false;
        std::optional<QByteArray> charset;
        QByteArray label;
        for (const Attribute& attribute : tag.attributes) {
            if (attribute.name == "http-equiv") {
                gotPragma = gotPragma || attribute.value == "content-type";
            } else if (attribute.name == "content" && !set) {
                if (const auto span = contentCharset(attribute.value)) {
                    const QByteArray named = attribute.value.mid(span->first, span->second);
                    if (std::optional<QByteArray> encoding = declaredEncoding(named)) {
                        charset = std::move(encoding);
                        set = true;
                        needPragma = true;
                    } else if (label.isEmpty()) {
                        label = named;
                    }
                }
            } else if (attribute.name == "charset" && !set) {
                charset = declaredEncoding(attribute.value);
                label = attribute.value;
                set = true;
                needPragma = false;
            }
        }
        // A content-type pragma naming a label no encoding goes by is passed over too.
        if (!set && gotPragma && !label.isEmpty() && found.unknown.isEmpty())
            found.unknown = label.trimmed();
        if (!set || (needPragma && !gotPragma))
            return false;
        if (charset) {
            found.encoding = *charset;
            return true;
        }
        if (found.unknown.isEmpty())
            found.unknown = label.trimmed();
        return false;
    }, reach);
    return found;
}

// Where the label of the encoding an XML declaration at the very start of `text` names
// stands (from, length); nothing without one.
template<typename View>
std::optional<std::pair<qsizetype, qsizetype>> xmlEncoding(const View& text)
{
    if (!startsWithNoCase(text, 0, "<?xml") || text.size() < 6 || !isBlank(unitAt(text, 5)))
        return std::nullopt;
    const qsizetype n = std::min<qsizetype>(text.size(), 1024);
    qsizetype end = 6;
    while (end + 1 < n && !(unitAt(text, end) == u'?' && unitAt(text, end + 1) == u'>'))
        ++end;
    if (end + 1 >= n)
        return std::nullopt;
    for (qsizetype pos = 6; pos + 8 <= end; ++pos) {
        if (!isBlank(unitAt(text, pos - 1)) || !startsWithNoCase(text, pos, "encoding"))
            continue;
        qsizetype i = pos + 8;
        while (i < end && isBlank(unitAt(text, i)))
            ++i;
        if (i >= end || unitAt(text, i) != u'=')
            continue;
        ++i;
        while (i < end && isBlank(unitAt(text, i)))
            ++i;
        if (i >= end || (unitAt(text, i) != u'"' && unitAt(text, i) != u'\''))
            return std::nullopt;
        const char16_t quote = unitAt(text, i);
        qsizetype close = i + 1;
        while (close < end && unitAt(text, close) != quote)
            ++close;
        if (close >= end)
            return std::nullopt;
        return std::make_pair(i + 1, close - i - 1);
    }
    return std::nullopt;
}

// The declaration a browser reads: the prescan of the page's start; failing that, a
// meta met while reading the head, however long the head; failing that, the encoding
// of an XML declaration at the very start.
template<typename View>
Prescan declarationIn(const View& text)
{
    Prescan found = prescanOf(text.first(std::min(text.size(), kDeclarationWindow)));
    if (!found.encoding.isEmpty())
        return found;
    const Prescan inHead = prescanOf(text, Reach::Head);
    found.encoding = inHead.encoding;
    if (found.unknown.isEmpty())
        found.unknown = inHead.unknown;
    if (!found.encoding.isEmpty())
        return found;
    if (const auto span = xmlEncoding(text)) {
        QByteArray label;
        for (qsizetype i = span->first; i < span->first + span->second; ++i)
            label += char(unitAt(text, i) < 0x80 ? unitAt(text, i) : 0x80);
        if (std::optional<QByteArray> encoding = declaredEncoding(label))
            found.encoding = *encoding;
        else if (found.unknown.isEmpty())
            found.unknown = label.trimmed();
    }
    return found;
}

QStringDecoder decoderFor(const QByteArray& name)
{
    return QStringDecoder(converterName(name).constData(), QStringDecoder::Flag::Stateless);
}

// The text in charset `name` by the toolkit's encoder, and whether it went without a
// character the charset lacks. The converters of ISO-2022-JP hold their way back to ASCII
// until more text comes: a line end given after the text brings it out.
bool isHalfWidthKatakana(char16_t unit)
{
    return unit >= 0xFF61 && unit <= 0xFF9F;
}

QByteArray encodeAnyway(QStringView text, const QByteArray& name, bool* failed);

// ISO-2022-JP holding half-width katakana, which browsers and iconv (as CP50221 and
// ISO-2022-JP-3) read in the set "ESC ( I" names and the toolkit's converter cannot
// write: each run of them in that set, one byte a letter (0x21 for U+FF61 on), the text
// between by the converter, every run then read from ASCII again.
QByteArray encodeWithKatakana(QStringView text, const QByteArray& name, bool* failed)
{
    *failed = false;
    QByteArray out;
    Shift state = Shift::Ascii;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        const bool kana = isHalfWidthKatakana(text.at(i).unicode());
        while (end < text.size() && isHalfWidthKatakana(text.at(end).unicode()) == kana)
            ++end;
        QByteArray piece;
        if (kana) {
            for (qsizetype k = i; k < end; ++k)
                piece += char(text.at(k).unicode() - 0xFF61 + 0x21);
        } else {
            bool pieceFailed = false;
            piece = encodeAnyway(text.sliced(i, end - i), name, &pieceFailed);
            *failed = *failed || pieceFailed;
        }
        appendShifted(out, state, piece, kana ? Shift::Katakana : Shift::Ascii);
        i = end;
    }
    if (state != Shift::Ascii && state != Shift::Roman)
        out += escapeTo(Shift::Ascii);
    return out;
}

QByteArray encodeAnyway(QStringView text, const QByteArray& name, bool* failed)
{
    if (shifts(name) && std::any_of(text.begin(), text.end(), [](QChar c) { return isHalfWidthKatakana(c.unicode()); }))
        return encodeWithKatakana(text, name, failed);
    QStringEncoder encoder(converterName(name).constData(), QStringEncoder::Flag::Stateless);
    if (!name.contains("2022")) { // no state to bring out: the text as it is
        QByteArray out = encoder.encode(text);
        *failed = encoder.hasError();
        return out;
    }
    QByteArray out = encoder.encode(text.toString() + u'\n');
    *failed = encoder.hasError() || !out.endsWith('\n');
    out.chop(1);
    return out;
}

// A numeric character reference for the character at `i` (both halves of a pair taken).
QByteArray reference(QStringView text, qsizetype& i)
{
    const char16_t unit = text.at(i).unicode();
    char32_t code = unit;
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(unit, text.at(++i).unicode());
    return "&#" + QByteArray::number(quint32(code)) + ';';
}

} // namespace

std::optional<QByteArray> encodingForLabel(QByteArrayView label)
{
    QByteArray key = label.toByteArray();
    while (!key.isEmpty() && isBlank(char16_t(uchar(key.back()))))
        key.chop(1);
    qsizetype from = 0;
    while (from < key.size() && isBlank(char16_t(uchar(key.at(from)))))
        ++from;
    key = key.mid(from).toLower();
    const auto found = labelTable().constFind(key);
    if (found == labelTable().cend())
        return std::nullopt;
    return *found;
}

Prescan prescan(QByteArrayView bytes)
{
    return declarationIn(bytes);
}

Prescan sheetCharset(QByteArrayView bytes)
{
    // Only the rule exactly as written counts: `@charset "label";` at the very start.
    Prescan found;
    constexpr QByteArrayView kStart("@charset \"");
    if (!bytes.startsWith(kStart))
        return found;
    const qsizetype end = bytes.indexOf(QByteArrayView("\";"), kStart.size());
    const qsizetype quote = bytes.indexOf('"', kStart.size());
    if (end < 0 || quote != end || end - kStart.size() > 256)
        return found;
    const QByteArrayView label = bytes.sliced(kStart.size(), end - kStart.size());
    if (const std::optional<QByteArray> encoding = declaredEncoding(label))
        found.encoding = *encoding;
    else
        found.unknown = label.toByteArray();
    return found;
}

bool canConvert(const QByteArray& encoding)
{
    if (encoding == "utf-8" || encoding == "windows-1252")
        return true;
    if (encoding == "replacement" || encoding.isEmpty())
        return false;
    static QMutex mutex;
    static QHash<QByteArray, bool> known;
    const QMutexLocker lock(&mutex);
    auto it = known.find(encoding);
    if (it == known.end()) {
        const QByteArray name = converterName(encoding);
        it = known.insert(encoding, QStringDecoder(name.constData()).isValid()
                                        && QStringEncoder(name.constData()).isValid());
    }
    return *it;
}

std::optional<QByteArray> declared(QStringView html)
{
    const Prescan found = declarationIn(html);
    if (found.encoding.isEmpty() || !canConvert(found.encoding))
        return std::nullopt;
    return found.encoding;
}

namespace {

// The declaration of `bytes` when they are to be read by it: no byte-order mark, and not
// UTF-8 beyond ASCII (such bytes are UTF-8 whatever the file says).
std::optional<Prescan> declarationOf(QByteArrayView bytes, Declares kind)
{
    if (startsWithMark(bytes))
        return std::nullopt;
    // The declaration is looked for first: most files have none, and then the whole of
    // a large file need not be read for UTF-8.
    Prescan found = kind == Declares::Sheet ? sheetCharset(bytes) : prescan(bytes);
    if (found.encoding.isEmpty() && found.unknown.isEmpty())
        return std::nullopt;
    if (!isAscii(bytes) && TextFile::isStrictUtf8(bytes))
        return std::nullopt;
    return found;
}

} // namespace

std::optional<QByteArray> declaredIn(QStringView text, Declares kind)
{
    if (kind == Declares::Page)
        return declared(text);
    const QByteArray found = sheetCharset(text.left(1024).toUtf8()).encoding;
    if (found.isEmpty() || !canConvert(found))
        return std::nullopt;
    return found;
}

Declares declarationKindOf(QStringView fileName)
{
    return fileName.endsWith(u".css", Qt::CaseInsensitive) ? Declares::Sheet : Declares::Page;
}

std::optional<QByteArray> charsetOf(QByteArrayView bytes, Declares kind)
{
    const std::optional<Prescan> found = declarationOf(bytes, kind);
    if (!found || found->encoding.isEmpty() || found->encoding == "utf-8" || found->encoding == "windows-1252"
        || !canConvert(found->encoding))
        return std::nullopt;
    return found->encoding;
}

QString unreadableCharset(QByteArrayView bytes, Declares kind)
{
    const std::optional<Prescan> found = declarationOf(bytes, kind);
    if (!found)
        return {};
    QByteArray label;
    if (!found->encoding.isEmpty()) {
        if (canConvert(found->encoding))
            return {};
        label = found->encoding;
    } else {
        label = found->unknown;
    }
    if (label.isEmpty())
        return {};
    return QStringLiteral("It declares the charset \"%1\", which Velmora cannot read or write, so what it holds "
                          "and what is typed into it could not be saved in it.")
        .arg(QString::fromLatin1(label));
}

bool looksShifted(QByteArrayView bytes)
{
    return bytes.contains(QByteArrayView("\x1B$"))
           && std::none_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
}

std::optional<QString> decode(QByteArrayView bytes, const QByteArray& name)
{
    if (const ByteTable* table = tableFor(converterName(name))) {
        QString text(bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char16_t unit = table->unit[uchar(bytes.at(i))];
            if (unit == 0xFFFD)
                return std::nullopt;
            out[i] = QChar(unit);
        }
        return text;
    }
    if (!canConvert(name) || name == "utf-8" || name == "windows-1252")
        return std::nullopt;
    const auto exactly = [&name](QByteArrayView piece) -> std::optional<QString> {
        QStringDecoder decoder = decoderFor(name);
        QString text = decoder.decode(piece);
        if (decoder.hasError())
            return std::nullopt;
        bool failed = false;
        if (encodeAnyway(text, name, &failed) != piece || failed)
            return std::nullopt;
        return text;
    };
    // A long text in a charset without shifts, none of whose characters holds a byte LF,
    // is read in pieces cut after an LF, side by side: each piece read and checked to give
    // its bytes back, which is what the whole read at once would give.
    static const QByteArrayList kLineCut = {"shift_jis", "euc-jp", "gbk", "gb18030", "big5", "euc-kr"};
    constexpr qsizetype kPiece = 1 << 20;
    if (bytes.size() < 2 * kPiece || !kLineCut.contains(name))
        return exactly(bytes);
    const qsizetype cores = qsizetype(std::max(1u, std::thread::hardware_concurrency()));
    const qsizetype parts = std::min({bytes.size() / kPiece, cores, qsizetype(4)});
    if (parts < 2)
        return exactly(bytes);
    std::vector<qsizetype> cuts{0};
    for (qsizetype k = 1; k < parts; ++k) {
        const qsizetype lf = bytes.indexOf('\n', k * (bytes.size() / parts));
        if (lf < 0)
            break;
        if (lf + 1 > cuts.back() && lf + 1 < bytes.size())
            cuts.push_back(lf + 1);
    }
    cuts.push_back(bytes.size());
    std::vector<std::optional<QString>> texts(cuts.size() - 1);
    const auto read = [&](size_t k) { texts[k] = exactly(bytes.sliced(cuts[k], cuts[k + 1] - cuts[k])); };
    std::vector<std::thread> workers;
    try {
        for (size_t k = 1; k < texts.size(); ++k)
            workers.emplace_back(read, k);
    } catch (const std::system_error&) { // no thread to be had: the rest read here
    }
    for (size_t k = workers.size() + 1; k < texts.size(); ++k)
        read(k);
    read(0);
    for (std::thread& worker : workers)
        worker.join();
    QString text;
    text.reserve(bytes.size());
    for (const std::optional<QString>& piece : texts) {
        if (!piece)
            return std::nullopt;
        text += *piece;
    }
    return text;
}

namespace {

// Whether bytes are ISO-2022-JP as browsers read it: the escapes to ASCII ("ESC ( B"),
// JIS-Roman ("ESC ( J"), half-width katakana ("ESC ( I") and the 1978 and 1983 sets of
// JIS X 0208 ("ESC $ @", "ESC $ B") only; in a double-byte run, pairs of 0x21..0x7E and no
// line end; no byte of the upper half and no shift in or out anywhere. The converter
// reads some escapes browsers refuse (those of Chinese and Korean sets): a page holding
// one is no page of the charset it declares.
bool isIso2022Jp(QByteArrayView bytes)
{
    enum class Run { Single, Katakana, Double } run = Run::Single;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = uchar(bytes.at(i));
        if (c == 0x1B) {
            if (i + 2 >= n)
                return false;
            const QByteArrayView escape = bytes.sliced(i + 1, 2);
            if (escape == "(B" || escape == "(J")
                run = Run::Single;
            else if (escape == "(I")
                run = Run::Katakana;
            else if (escape == "$@" || escape == "$B")
                run = Run::Double;
            else
                return false;
            i += 3;
            continue;
        }
        if (c >= 0x80 || c == 0x0E || c == 0x0F)
            return false;
        if (run == Run::Katakana && (c < 0x21 || c > 0x5F))
            return false;
        if (run == Run::Double) {
            if (c < 0x21 || c > 0x7E || i + 1 >= n || uchar(bytes.at(i + 1)) < 0x21 || uchar(bytes.at(i + 1)) > 0x7E)
                return false;
            i += 2;
            continue;
        }
        ++i;
    }
    return true;
}

} // namespace

std::optional<QString> read(QByteArrayView bytes, const QByteArray& name)
{
    if (std::optional<QString> exact = decode(bytes, name))
        return exact;
    // An 8-bit charset's bytes give their characters back, or are none.
    if (!canConvert(name) || name == "utf-8" || name == "windows-1252" || tableFor(converterName(name)))
        return std::nullopt;
    if (name == "iso-2022-jp" && !isIso2022Jp(bytes))
        return std::nullopt;
    // A sequence cut short by the end of the bytes is held for more: a line end brings it out.
    QStringDecoder decoder = decoderFor(name);
    QString text = decoder.decode(bytes.toByteArray() + '\n');
    if (decoder.hasError() || !text.endsWith(u'\n'))
        return std::nullopt;
    text.chop(1);
    // Every character read has a code of its own in the charset, which reads as it again.
    bool failed = false;
    const QByteArray again = encodeAnyway(text, name, &failed);
    QStringDecoder back = decoderFor(name);
    if (failed || QString(back.decode(again)) != text || back.hasError())
        return std::nullopt;
    return text;
}

QString decodeAnyway(QByteArrayView bytes, const QByteArray& name)
{
    // The converter reads bytes of a charset without shifts as the exact reading does:
    // that reading, which also writes the text back to compare, is wanted only where a
    // table reads or the charset shifts.
    if (tableFor(converterName(name)) || !canConvert(name) || name == "utf-8" || name == "windows-1252"
        || name.contains("2022")) {
        if (std::optional<QString> exact = decode(bytes, name))
            return *exact;
    }
    if (!canConvert(name))
        return TextFile::fromWindows1252(bytes.toByteArray());
    // The converters keep a sequence cut short by the end of the bytes for more to come:
    // a line end after them brings it out.
    QStringDecoder decoder = decoderFor(name);
    QString text = decoder.decode(bytes.toByteArray() + '\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    // They put U+001A (a control character) for a byte that is no character: shown as
    // the replacement character, it is seen for what it is.
    if (decoder.hasError() && !bytes.contains('\x1A'))
        text.replace(QChar(0x1A), QChar::ReplacementCharacter);
    // Bytes never read as nothing: the line would vanish from the text.
    if (text.isEmpty() && !bytes.isEmpty())
        text = QChar(QChar::ReplacementCharacter);
    return text;
}

namespace {

// `text` in the charset of `table` (ASCII without one); a character without a byte is
// written as a reference when `references`, else the whole fails.
std::optional<QByteArray> encodeWith(QStringView text, const ByteTable* table, bool references)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80 && (!table || table->low[unit] >= 0)) {
            out += table ? char(table->low[unit]) : char(unit);
            continue;
        }
        if (table && unit >= 0x80) {
            const auto byte = table->bytes.constFind(unit);
            if (byte != table->bytes.cend()) {
                out += *byte;
                continue;
            }
        }
        if (!references)
            return std::nullopt;
        out += reference(text, i);
    }
    return out;
}

// Whether the character at `i` (and its pair) is written in charset `name` so that it
// reads back as itself; `width` receives the units it takes.
bool holds(QStringView text, qsizetype i, const QByteArray& name, qsizetype* width)
{
    *width = QChar::isHighSurrogate(text.at(i).unicode()) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                 ? 2
                 : 1;
    const QStringView piece = text.mid(i, *width);
    if (piece.size() == 1 && piece.at(0).unicode() < 0x80)
        return true;
    bool failed = false;
    const QByteArray bytes = encodeAnyway(piece, name, &failed);
    if (failed)
        return false;
    QStringDecoder decoder = decoderFor(name);
    return QString(decoder.decode(bytes)) == piece && !decoder.hasError();
}

} // namespace

std::optional<std::vector<qsizetype>> characterEnds(QByteArrayView bytes, const QByteArray& name)
{
    if (name.contains("2022") || !canConvert(name))
        return std::nullopt;
    const QString text = decodeAnyway(bytes, name);
    std::vector<qsizetype> ends(size_t(text.size()));
    if (tableFor(converterName(name))) { // one byte, one character
        if (text.size() != bytes.size())
            return std::nullopt;
        std::iota(ends.begin(), ends.end(), qsizetype(1));
        return ends;
    }
    // Each character is taken at its own code where the bytes hold that; otherwise (a
    // character of two codes, bytes that are no character) by the bytes that read as it.
    // One encoder for the whole walk: opening one costs more than a character.
    QStringEncoder encoder(converterName(name).constData(), QStringEncoder::Flag::Stateless);
    char own[64];
    // Where the charset writes each ASCII character as its own byte, an ASCII character
    // standing as that byte is taken without the encoder, which, asked a character at a
    // time, costs more than the rest of the walk.
    QString ascii(0x80, Qt::Uninitialized);
    QByteArray asciiBytes(0x80, Qt::Uninitialized);
    for (int c = 0; c < 0x80; ++c) {
        ascii[c] = QChar(char16_t(c));
        asciiBytes[c] = char(c);
    }
    const bool asciiAsItself = encoder.encode(ascii) == asciiBytes && !encoder.hasError();
    encoder = QStringEncoder(converterName(name).constData(), QStringEncoder::Flag::Stateless);
    // A page repeats its characters: each one's code, and the bytes that read as it where
    // they are not its code, are asked of the converter once.
    QHash<char32_t, QByteArray> codes;
    QHash<std::pair<char32_t, QByteArray>, qsizetype> readAs;
    qsizetype at = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QStringView character = QStringView(text).sliced(i, units);
        const QByteArrayView rest = bytes.sliced(at);
        qsizetype length = 0;
        const char32_t code = units == 2 ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
        if (asciiAsItself && code < 0x80 && !rest.isEmpty() && rest.front() == char(code)) {
            length = 1;
        } else {
            auto known = codes.constFind(code);
            if (known == codes.cend()) {
                const qsizetype ownSize = encoder.appendToBuffer(own, character) - own;
                QByteArray written;
                if (encoder.hasError()) // a new one: the error outlives resetState(), failing every later character
                    encoder = QStringEncoder(converterName(name).constData(), QStringEncoder::Flag::Stateless);
                else
                    written = QByteArray(own, ownSize);
                known = codes.insert(code, written);
            }
            if (!known->isEmpty() && rest.startsWith(*known))
                length = known->size();
        }
        // A mark for bytes that are no character stands for as many as read as one mark (a
        // pair the table leaves empty is one, a lead byte before ASCII another); any other
        // character for the fewest bytes that read as it.
        const bool mark = character == QStringView(u"\uFFFD");
        if (length == 0) {
            const QByteArray next = rest.first(std::min<qsizetype>(4, rest.size())).toByteArray();
            const auto found = readAs.constFind({code, next});
            if (found != readAs.cend()) {
                length = *found;
            } else {
                for (qsizetype tried = 1; tried <= next.size(); ++tried)
                    if (decodeAnyway(QByteArrayView(next).first(tried), name) == character) {
                        length = tried;
                        if (!mark)
                            break;
                    }
                readAs.insert({code, next}, length);
            }
        }
        if (length == 0)
            return std::nullopt;
        at += length;
        for (qsizetype k = 0; k < units; ++k)
            ends[size_t(i + k)] = at;
        i += units;
    }
    if (at != bytes.size())
        return std::nullopt;
    return ends;
}

bool shifts(const QByteArray& name)
{
    return name == "iso-2022-jp";
}

QByteArray escapeTo(Shift set)
{
    switch (set) {
    case Shift::Ascii: return QByteArrayLiteral("\x1B(B");
    case Shift::Roman: return QByteArrayLiteral("\x1B(J");
    case Shift::Katakana: return QByteArrayLiteral("\x1B(I");
    case Shift::Double: return QByteArrayLiteral("\x1B$B");
    }
    return {};
}

std::optional<Shift> escapeAt(QByteArrayView bytes)
{
    if (bytes.size() < 3 || bytes.at(0) != '\x1B')
        return std::nullopt;
    const QByteArrayView escape = bytes.sliced(1, 2);
    if (escape == "(B")
        return Shift::Ascii;
    if (escape == "(J")
        return Shift::Roman;
    if (escape == "(I")
        return Shift::Katakana;
    if (escape == "$@" || escape == "$B")
        return Shift::Double;
    return std::nullopt;
}

Shift shiftAfter(QByteArrayView bytes, Shift from)
{
    Shift set = from;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\x1B') {
            if (const std::optional<Shift> named = escapeAt(bytes.sliced(i))) {
                set = *named;
                i += 2;
            }
        } else if ((c == '\n' || c == '\r') && set != Shift::Roman) {
            set = Shift::Ascii; // as the converters read a line end in a run of another set
        }
    }
    return set;
}

QString decodeFrom(QByteArrayView bytes, Shift from)
{
    // An escape before another is an error to browsers and the converter alike.
    if (from == Shift::Ascii || escapeAt(bytes))
        return decodeAnyway(bytes, "iso-2022-jp");
    return decodeAnyway(escapeTo(from) + bytes.toByteArray(), "iso-2022-jp");
}

void appendShifted(QByteArray& out, Shift& state, QByteArrayView piece, Shift from)
{
    // Nothing appended needs no escape: a run left open at the end of the bytes stays so.
    if (piece.isEmpty())
        return;
    // A line end ends a run of katakana or of double-byte letters (only a JIS-Roman run
    // goes on into the next line): bytes from ASCII that start with one read alike
    // after such a run, and need no escape before them.
    if (from == Shift::Ascii && (state == Shift::Katakana || state == Shift::Double) && !piece.isEmpty()
        && (piece.front() == '\n' || piece.front() == '\r'))
        state = Shift::Ascii;
    const auto startEscape = [&out] {
        if (out.size() >= 3 && escapeAt(QByteArrayView(out).last(3)))
            out.chop(3);
    };
    const auto readsAlike = [&] {
        if (state == from || escapeAt(piece))
            return true;
        if (!(state == Shift::Roman && from == Shift::Ascii))
            return false;
        const qsizetype escape = piece.indexOf('\x1B');
        const QByteArrayView ascii = escape < 0 ? piece : piece.first(escape);
        return !ascii.contains('\\') && !ascii.contains('~');
    };
    if (readsAlike()) {
        if (escapeAt(piece))
            startEscape();
        out += piece;
        state = shiftAfter(piece, state);
        return;
    }
    startEscape();
    out += escapeTo(from);
    out += piece;
    state = shiftAfter(piece, from);
}

std::optional<std::vector<qsizetype>> shiftedCharacterEnds(QByteArrayView bytes, Shift from, std::vector<Shift>* sets)
{
    const QString text = decodeFrom(bytes, from);
    std::vector<qsizetype> ends;
    ends.reserve(size_t(text.size()));
    if (sets) {
        sets->clear();
        sets->reserve(size_t(text.size()));
    }
    Shift set = from;
    Shift before = from; // the set before the escapes that go with the next character
    for (qsizetype i = 0; i < bytes.size();) {
        const char c = bytes.at(i);
        if (c == '\x1B') {
            const std::optional<Shift> named = escapeAt(bytes.sliced(i));
            if (!named)
                return std::nullopt;
            set = *named;
            i += 3;
            continue;
        }
        if ((c == '\n' || c == '\r') && set != Shift::Roman)
            set = Shift::Ascii;
        if (sets)
            sets->push_back(before);
        i += set == Shift::Double ? 2 : 1;
        ends.push_back(std::min(i, bytes.size()));
        before = set;
    }
    if (qsizetype(ends.size()) != text.size() || (text.isEmpty() && !bytes.isEmpty()))
        return std::nullopt;
    if (!ends.empty())
        ends.back() = bytes.size();
    return ends;
}

std::optional<QByteArray> encode(QStringView text, const QByteArray& name)
{
    if (const ByteTable* table = tableFor(converterName(name)))
        return encodeWith(text, table, false);
    if (!canConvert(name) || name == "utf-8" || name == "windows-1252")
        return std::nullopt;
    bool failed = false;
    QByteArray bytes = encodeAnyway(text, name, &failed);
    if (failed)
        return std::nullopt;
    // A character the encoder put a stand-in for reads back as another one.
    QStringDecoder decoder = decoderFor(name);
    if (QString(decoder.decode(bytes)) != text || decoder.hasError())
        return std::nullopt;
    return bytes;
}

QByteArray encodeWithReferences(QStringView text, const QByteArray& name)
{
    if (const ByteTable* table = tableFor(converterName(name)))
        return *encodeWith(text, table, true);
    if (!canConvert(name))
        return *encodeWith(text, nullptr, true);
    if (std::optional<QByteArray> whole = encode(text, name))
        return *whole;
    // The runs the charset holds are written whole (a shift state runs across their
    // characters), each character between them as a reference. A page repeats its
    // characters: each is tried once.
    QHash<char32_t, bool> known;
    const auto held = [&](qsizetype i, qsizetype* width) {
        const char16_t unit = text.at(i).unicode();
        const char32_t code = QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                                  ? QChar::surrogateToUcs4(unit, text.at(i + 1).unicode())
                                  : char32_t(unit);
        const auto found = known.constFind(code);
        if (found != known.cend()) {
            *width = code > 0xFFFF ? 2 : 1;
            return *found;
        }
        const bool holdsIt = holds(text, i, name, width);
        known.insert(code, holdsIt);
        return holdsIt;
    };
    QByteArray out;
    qsizetype run = 0;
    const auto flush = [&](qsizetype to) {
        if (to > run) {
            bool failed = false;
            out += encodeAnyway(text.mid(run, to - run), name, &failed);
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype width = 1;
        if (held(i, &width)) {
            i += width - 1;
            continue;
        }
        flush(i);
        out += reference(text, i);
        run = i + 1;
    }
    flush(text.size());
    return out;
}

namespace {

// The stretches of a page (from, to) where a reference would not stand for its
// character: comments, and the content of scripts and styles.
std::vector<std::pair<qsizetype, qsizetype>> rawStretches(QStringView html)
{
    std::vector<std::pair<qsizetype, qsizetype>> stretches;
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = html.indexOf(u'<', i);
        if (open < 0)
            break;
        if (html.mid(open, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), open + 4);
            stretches.emplace_back(open, end < 0 ? n : end + 3);
            i = end < 0 ? n : end + 3;
            continue;
        }
        i = open + 1;
        for (const char* element : {"script", "style"}) {
            const QLatin1StringView name(element);
            const qsizetype after = open + 1 + name.size();
            if (html.mid(open + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0 && after < n
                && !isAsciiLetterOrDigit(html.at(after))) {
                const qsizetype start = tagEnd(html, open);
                const qsizetype close = html.indexOf(QLatin1String("</") + name, start, Qt::CaseInsensitive);
                stretches.emplace_back(start, close < 0 ? n : close);
                i = close < 0 ? n : close + 2;
                break;
            }
        }
    }
    return stretches;
}

bool inStretches(const std::vector<std::pair<qsizetype, qsizetype>>& stretches, qsizetype at)
{
    const auto after = std::upper_bound(stretches.begin(), stretches.end(), at,
                                        [](qsizetype value, const auto& stretch) { return value < stretch.first; });
    return after != stretches.begin() && at < std::prev(after)->second;
}

} // namespace

std::optional<QString> withReferences(const QString& html, const std::function<bool(QStringView)>& holds)
{
    std::optional<std::vector<std::pair<qsizetype, qsizetype>>> stretches;
    // A page repeats its characters: each is tried once.
    QHash<QString, bool> known;
    QString out;
    out.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const qsizetype width = QChar::isHighSurrogate(html.at(i).unicode()) && i + 1 < html.size()
                                        && html.at(i + 1).isLowSurrogate()
                                    ? 2
                                    : 1;
        const QStringView piece = QStringView(html).mid(i, width);
        const auto held = [&] {
            const QString key = piece.toString();
            const auto found = known.constFind(key);
            return found != known.cend() ? *found : *known.insert(key, holds(piece));
        };
        if (html.at(i).unicode() < 0x80 || held()) {
            out += piece;
        } else {
            if (!stretches)
                stretches = rawStretches(html);
            if (inStretches(*stretches, i))
                return std::nullopt;
            qsizetype at = i;
            out += QString::fromLatin1(reference(html, at));
        }
        i += width - 1;
    }
    return out;
}

namespace {

// Where the label of every charset declaration of the text stands (from, length), in order.
std::vector<std::pair<qsizetype, qsizetype>> allDeclarationLabels(QStringView text)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    // Every declaration of the file, not only those of its start: one left naming the
    // old charset would contradict the bytes, in this program or in one that reads on.
    const QStringView head(text);
    walk(head, [&](const MetaTag& tag, const QStringView&) {
        if (const Attribute* charset = tag.find("charset")) {
            spans.emplace_back(charset->valueFrom, charset->valueTo - charset->valueFrom);
        } else if (const Attribute* content = tag.find("content")) {
            // The value's units are one for one with the text's between its bounds.
            if (const auto span = contentCharset(content->value)) {
                const QStringView value = head.mid(content->valueFrom, content->valueTo - content->valueFrom);
                qsizetype from = span->first;
                qsizetype length = span->second;
                if (from + length <= value.size())
                    spans.emplace_back(content->valueFrom + from, length);
            }
        }
        return false;
    });
    // An XML declaration at the very start, and a style sheet's @charset rule.
    qsizetype start = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    if (const auto span = xmlEncoding(QStringView(text).mid(start)))
        spans.emplace_back(start + span->first, span->second);
    if (QStringView(text).mid(start, 10) == QLatin1String("@charset \"")) {
        const qsizetype close = text.indexOf(QLatin1String("\";"), start + 10);
        if (close > 0 && text.indexOf(u'"', start + 10) == close)
            spans.emplace_back(start + 10, close - start - 10);
    }
    std::sort(spans.begin(), spans.end());
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    return spans;
}

} // namespace

QList<std::pair<qsizetype, qsizetype>> declarationLabels(QStringView text)
{
    QList<std::pair<qsizetype, qsizetype>> labels;
    for (const auto& span : allDeclarationLabels(text)) {
        if (encodingForLabel(text.mid(span.first, span.second).toLatin1()) != QByteArray("utf-8"))
            labels.append(span);
    }
    return labels;
}

QString declaringUtf8(const QString& text)
{
    const QList<std::pair<qsizetype, qsizetype>> spans = declarationLabels(text);
    QString out = text;
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        out.replace(it->first, it->second, QStringLiteral("utf-8"));
    return out;
}

QString declaring(const QString& text, const QByteArray& from, const QByteArray& to,
                  const std::function<bool(qsizetype, qsizetype)>& keep)
{
    const std::vector<std::pair<qsizetype, qsizetype>> spans = allDeclarationLabels(text);
    QString out = text;
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        if (encodingForLabel(QStringView(text).mid(it->first, it->second).toLatin1()) == from
            && !(keep && keep(it->first, it->second)))
            out.replace(it->first, it->second, QString::fromLatin1(to));
    return out;
}

QString declaringAsPage(const QString& page, const QString& rewritten)
{
    const std::optional<QByteArray> own = declared(page);
    if (!own || *own == "utf-8")
        return rewritten;
    // The page's own spelling of its label ("ISO-8859-1", not the encoding's name), which
    // an XML declaration beside it also holds.
    for (const auto& span : allDeclarationLabels(page)) {
        const QByteArray label = QStringView(page).mid(span.first, span.second).toLatin1();
        if (encodingForLabel(label) == *own)
            return declaring(rewritten, "utf-8", label.trimmed());
    }
    return declaring(rewritten, "utf-8", *own);
}

qsizetype tagEnd(QStringView text, qsizetype at)
{
    const qsizetype n = text.size();
    for (qsizetype i = at + 1; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'>')
            return i + 1;
        if (c != u'"' && c != u'\'')
            continue;
        qsizetype j = i + 1;
        for (; j < n && text.at(j) != c; ++j) {
            if (text.at(j) == u'<' && j + 1 < n && (text.at(j + 1).isLetter() || text.at(j + 1) == u'/'))
                break;
        }
        if (j < n && text.at(j) == c) {
            i = j;
            continue;
        }
        const qsizetype close = text.indexOf(u'>', i + 1);
        return close < 0 ? n : close + 1;
    }
    return n;
}

} // namespace platform::Charsets
