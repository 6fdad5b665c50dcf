#include "platform/gui/rtfwriter.h"

#include "platform/gui/rtfformat.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace platform {
namespace {

using namespace rtf;

struct Written {
    int font = 0;
    int sizeHalfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool caps = false;
    bool smallCaps = false;
    int colour = 0;
    int highlight = 0;
    int up = 0; // half points
    int script = 0;
    QString language; // the language words in force (rtf::Language)
    QString associatedWords; // the other scripts' fonts and formats in force (rtf::AssociatedWords)
};

class Writer {
public:
    explicit Writer(const QTextDocument& doc) : doc_(doc) {}
    QByteArray run();

private:
    void collect();
    // A font of the table: its family, and its own words where it is not the
    // first font of that name read (FontOwnWords).
    int fontIndex(const QString& family, const QString& ownWords = QString());
    [[nodiscard]] static QString fontKey(const QString& name, const QString& ownWords)
    {
        return ownWords.isEmpty() ? name : name + u'\n' + ownWords;
    }
    // The colour table's entry of a colour with the table's words for it (a
    // theme colour's), added when new.
    int colourIndex(const QColor& c, const QString& words = QString());
    // The entry there is of it, or 0 ("auto").
    [[nodiscard]] int foundColour(const QColor& c, const QString& words) const;
    struct BorderWords {
        char side = 't';
        QByteArray style;
        int width = -1;
        QColor colour;
        QString colourWords; // a theme colour's words in the colour table
    };
    [[nodiscard]] static std::vector<BorderWords> bordersOf(const QString& kept);
    void cellBorders(const QString& kept);
    Written stateOf(const QTextCharFormat& f) const;

    void header();
    void info();
    void openLink(const QString& href);
    void closeLink();
    // The carried fields a character's text is the result of, outermost first.
    QList<int> fieldsOf(const QTextCharFormat& format) const;
    // Closes the open fields that are not the first of `chain`.
    void leaveFields(const QList<int>& chain);
    // Opens the fields of `chain` not open yet (the open ones are its first).
    void enterFields(const QList<int>& chain);
    void closeField();
    // How many of the fields open at the end of this block go on in the next one.
    qsizetype fieldsContinuing(const QTextBlock& block, bool inTable) const;
    // Writes the carried parts of a KeptBefore / KeptAtEnd value, each once.
    void keptParts(const QVariant& numbers);
    // A carried part with the font and colour numbers of this writer's tables.
    QString placed(const KeptPart& part) const;
    void frame(QTextFrame* frame);
    void table(QTextTable* table);
    void block(const QTextBlock& block, bool inTable, bool last, bool endsCell);
    void paragraphProps(const QTextBlock& block, bool inTable);
    void listPrefix(const QTextBlock& block);
    void charFormat(const QTextCharFormat& f);
    // A language word, or fonts of other scripts, in force that the text to come
    // has not: no word takes one back, so the character formats start again from \\plain.
    void dropLanguage(const Written& w);
    // Text in the font of the table's entry `font` (-1: the font in force):
    // characters of a font of another code page as \\uN, those of the others
    // as bytes of their code page, ANSI's or a symbol font's.
    void text(QStringView s, int font = -1);
    void picture(const QTextImageFormat& f);

    void word(const char* w) { out_ += '\\'; out_ += w; delim_ = true; }
    void word(const char* w, int n)
    {
        out_ += '\\';
        out_ += w;
        out_ += QByteArray::number(n);
        delim_ = true;
    }
    void raw(const char* s) { out_ += s; delim_ = false; }
    void rawBytes(const QByteArray& s) { out_ += s; delim_ = false; }
    void newline() { out_ += "\r\n"; delim_ = false; }

    const QTextDocument& doc_;
    QByteArray out_;
    // The hyperlink field whose result is being written, and the state before it.
    QString link_;
    bool linkOpen_ = false;
    Written beforeLink_;
    // The carried fields whose results are being written, outermost first.
    struct OpenField {
        int number;
        Written before; // the state before it
        bool spans; // its result began in an earlier paragraph: it ends with a paragraph mark
    };
    std::vector<OpenField> fields_;
    QList<KeptPart> kept_;
    std::set<int> keptWritten_;
    // For each part kept at a paragraph's end, the block it is written after:
    // the last of the first run of paragraphs holding it, as a paragraph split
    // inside a bookmark (Enter) gives both halves its end.
    std::map<int, int> atEndBlock_;
    bool delim_ = false;
    // How deep in tables the text being written stands (2 inside a table's cell).
    int depth_ = 0;
    Written cur_;
    QString defaultFamily_;
    int defaultHalfPoints_ = 24;
    std::vector<QString> fonts_;
    // Each font's code page as written (0: ANSI's, as the document's) and
    // whether it is a symbol font, by its character set.
    std::vector<int> fontCodePages_;
    std::vector<char> symbolFonts_;
    std::map<QString, int> fontIndex_;
    std::vector<QColor> colours_; // index 0 is "auto"
    std::vector<QString> colourWords_; // each colour's words beyond red, green and blue
    std::map<std::pair<QRgb, QString>, int> colourIndex_;
    // The fonts' families and pitches as read (rtf::fontWords).
    QMap<QString, QString> fontWords_;
    int symbolFont_ = -1;
    std::map<const QTextList*, int> listItems_; // items of each numbered list written so far
    // Each list's number in the list table (\\ls), in the order the lists begin, and
    // its style: a list is one list in other word processors, whatever stands
    // between its items, and two lists stay two.
    std::map<const QTextList*, int> listNumbers_;
    std::vector<QTextListFormat::Style> listStyles_;
    std::vector<int> listLevels_; // each list's level (\\ilvl)
    std::map<const QTextList*, int> listLevelOf_; // each list's level of its list in the table (\\ilvl)
    std::vector<int> listStarts_; // each list's first number
    // Each list's group as read, the carried part's number, while the list has
    // the style it was read with (-1: the list's levels are written anew).
    std::vector<int> listDefinitions_;
    std::vector<int> listReadings_; // the reading each list's items came from (ListReading)
    std::vector<int> listOwnOverrides_; // ListOwnOverride of each
    void listTable();
};

// The number of a list's first item: the file's where it was not 1.
int firstNumber(const QTextList& list)
{
    const QTextListFormat f = list.format();
    return f.hasProperty(ListStart) ? std::clamp(f.intProperty(ListStart), 0, 32767) : 1;
}

// The number of a list item as the \pntext fallback shows it ("3.", "C.", "iii.").
QString itemText(QTextListFormat::Style style, int n)
{
    auto letters = [](int v, char16_t a) {
        QString s;
        for (; v > 0; v = (v - 1) / 26)
            s.prepend(QChar(char16_t(a + (v - 1) % 26)));
        return s;
    };
    auto roman = [](int v) {
        static const std::pair<int, const char*> parts[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
            {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
        QString s;
        for (const auto& [value, digits] : parts)
            for (; v >= value && s.size() < 64; v -= value)
                s += QLatin1String(digits);
        return s;
    };
    QString t;
    switch (style) {
    case QTextListFormat::ListLowerAlpha: t = letters(n, u'a'); break;
    case QTextListFormat::ListUpperAlpha: t = letters(n, u'A'); break;
    case QTextListFormat::ListLowerRoman: t = roman(n); break;
    case QTextListFormat::ListUpperRoman: t = roman(n).toUpper(); break;
    default: t = QString::number(n); break;
    }
    return t + u'.';
}

// A brush that paints: a transparent one (pasted HTML's "transparent") has no
// RTF colour and is left out rather than written as black.
bool paints(const QTextCharFormat& f, QTextFormat::Property property)
{
    if (!f.hasProperty(property))
        return false;
    const QBrush brush = f.brushProperty(property);
    return brush.style() != Qt::NoBrush && brush.color().alpha() > 0;
}

void appendHex(QByteArray& out, unsigned char b)
{
    static const char digits[] = "0123456789abcdef";
    out += digits[b >> 4];
    out += digits[b & 0xF];
}

int Writer::fontIndex(const QString& family, const QString& ownWords)
{
    const QString name = fontKey(family.isEmpty() ? defaultFamily_ : family, ownWords);
    const auto it = fontIndex_.find(name);
    if (it != fontIndex_.end())
        return it->second;
    const int index = int(fonts_.size());
    fonts_.push_back(name);
    fontIndex_.emplace(name, index);
    return index;
}

// The key of a colour table's entry of no red, green and blue: "auto" with words.
constexpr QRgb kAutoKey = 0xFF000000u;

int Writer::colourIndex(const QColor& c, const QString& words)
{
    if (!c.isValid() && words.isEmpty())
        return 0;
    const QRgb rgb = c.isValid() ? c.rgb() & 0xFFFFFF : kAutoKey;
    const auto it = colourIndex_.find({rgb, words});
    if (it != colourIndex_.end())
        return it->second;
    const int index = int(colours_.size());
    colours_.push_back(c.isValid() ? QColor::fromRgb(rgb) : QColor());
    colourWords_.push_back(words);
    colourIndex_.emplace(std::make_pair(rgb, words), index);
    return index;
}

int Writer::foundColour(const QColor& c, const QString& words) const
{
    if (!c.isValid() && words.isEmpty())
        return 0;
    const auto it = colourIndex_.find({c.isValid() ? c.rgb() & 0xFFFFFF : kAutoKey, words});
    return it == colourIndex_.end() ? 0 : it->second;
}

Written Writer::stateOf(const QTextCharFormat& f) const
{
    Written w;
    const auto fi = fontIndex_.find(fontKey(fontFamily(f).isEmpty() ? defaultFamily_ : fontFamily(f),
                                            ownFontWords(f)));
    w.font = fi == fontIndex_.end() ? 0 : fi->second;
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0) {
        w.sizeHalfPoints = int(std::lround(f.fontPointSize() * 2));
    } else if (f.hasProperty(QTextFormat::FontPixelSize)
               || f.hasProperty(QTextFormat::FontSizeAdjustment)) {
        // Sizes of pasted HTML: pixels (the layout unit, 96 per inch) or a step
        // from the document's size (headings); the format's font is the size shown.
        const QFont font = f.font();
        if (font.pointSizeF() > 0)
            w.sizeHalfPoints = int(std::lround(font.pointSizeF() * 2));
        else if (font.pixelSize() > 0)
            w.sizeHalfPoints = int(std::lround(font.pixelSize() * 1.5));
        else
            w.sizeHalfPoints = defaultHalfPoints_;
    } else {
        w.sizeHalfPoints = defaultHalfPoints_;
    }
    w.bold = f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold;
    w.italic = f.fontItalic();
    w.underline = f.fontUnderline();
    w.strike = f.fontStrikeOut();
    w.caps = f.fontCapitalization() == QFont::AllUppercase;
    w.smallCaps = f.fontCapitalization() == QFont::SmallCaps;
    // A colour of none with a theme's words is the table's entry of those words.
    w.colour = foundColour(paints(f, QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(),
                           colourWords(f, ForegroundWords));
    w.highlight = foundColour(paints(f, QTextFormat::BackgroundBrush) ? f.background().color() : QColor(),
                              colourWords(f, BackgroundWords));
    const int offset = charOffsetTwips(f);
    w.up = int(std::lround(offset / 10.0));
    if (w.up == 0 && offset != 0)
        w.up = offset > 0 ? 1 : -1;
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        w.script = 1;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        w.script = -1;
    w.language = f.stringProperty(Language);
    w.associatedWords = f.stringProperty(AssociatedWords);
    return w;
}

void Writer::collect()
{
    const QFont font = doc_.defaultFont();
    defaultFamily_ = font.family();
    if (font.pointSizeF() > 0)
        defaultHalfPoints_ = int(std::lround(font.pointSizeF() * 2));
    // The first font is the default (\\deff0): the one the file was read with,
    // else the one text without a font of its own is shown in.
    if (const QString read = documentFont(doc_); !read.isEmpty()) {
        const qsizetype own = read.indexOf(u'\n');
        fontIndex(read.left(own), own < 0 ? QString() : read.mid(own + 1));
    } else {
        fontIndex(defaultFamily_);
    }
    colours_.push_back(QColor());
    colourWords_.push_back(QString());
    fontWords_ = fontWords(doc_);
    // The mark of an empty paragraph or cell in no font of its own (one the
    // editor made, as after a table) shows no letter: it is written in the
    // default font, and the editor's own font joins the table only for text.
    const bool fontRead = !documentFont(doc_).isEmpty();
    auto take = [this, fontRead](const QTextCharFormat& f, bool mark = false) {
        if (!(mark && fontRead && fontFamily(f).isEmpty()))
            fontIndex(fontFamily(f), ownFontWords(f));
        for (const AssociatedWord& w : associatedWords(f.stringProperty(AssociatedWords))) {
            if (w.word == QLatin1String("af") || (w.word == QLatin1String("f") && !w.value.isEmpty())) {
                const qsizetype own = w.value.indexOf(u'\n');
                fontIndex(w.value.left(own), own < 0 ? QString() : w.value.mid(own + 1));
            } else if (w.word == QLatin1String("acf")) {
                const auto [colour, words] = colourOfWords(w.value);
                colourIndex(colour, words);
            }
        }
        colourIndex(paints(f, QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(),
                    colourWords(f, ForegroundWords));
        colourIndex(paints(f, QTextFormat::BackgroundBrush) ? f.background().color() : QColor(),
                    colourWords(f, BackgroundWords));
    };
    kept_ = rtf::keptParts(doc_);
    for (const KeptPart& part : kept_) {
        if (part.rtf.isEmpty())
            continue;
        for (const QString& family : part.fonts)
            fontIndex(family);
        for (auto it = part.colours.cbegin(); it != part.colours.cend(); ++it)
            colourIndex(*it, part.colourWords.value(it.key()));
    }
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
        // A cell's border colours go into the colour table too.
        if (const QTextTable* t = QTextCursor(b).currentTable()) {
            const QTextTableCell cell = t->cellAt(b.position());
            if (cell.isValid() && cell.firstPosition() == b.position())
                for (const BorderWords& w : bordersOf(cell.format().stringProperty(CellBorders)))
                    colourIndex(w.colour, w.colourWords);
        }
        // The paragraph mark's format is written for an empty paragraph only:
        // the tables list what is written, in the order it is, so that the file
        // saved again from this save is this save.
        if (b.length() <= 1)
            take(b.charFormat(), true);
        for (auto it = b.begin(); !it.atEnd(); ++it)
            take(it.fragment().charFormat());
        if (QTextList* list = b.textList()) {
            const auto style = list->format().style();
            // A list read from numbered paragraphs' own groups is written as
            // it was read, with no list of the list table: one would number it
            // apart from the document's other such paragraphs.
            const bool ownGroups = list->format().hasProperty(ListOwnGroups)
                                   && list->format().intProperty(ListOwnGroups) == int(style);
            if (!ownGroups && !listNumbers_.count(list)) {
                const int level = std::clamp(list->format().intProperty(ListLevel), 0, 8);
                listLevelOf_[list] = level;
                // A list keeps the levels it was read with (their number text,
                // indents, alignment) while the user has not changed its style.
                const QTextListFormat lf = list->format();
                const int definition = lf.hasProperty(ListDefinition) ? lf.intProperty(ListDefinition) : -1;
                const bool asRead = definition >= 0 && definition < kept_.size() && !kept_[definition].rtf.isEmpty()
                                    && lf.intProperty(ListDefinitionStyle) == int(style);
                // The levels of one list of the file are one list again, and so
                // are the file's lists that took one list: the word processor
                // numbers them as it numbered the file (a level starts again
                // after an item of the level above; a list goes on from another).
                // Those of one reading of a file: a list pasted twice is two.
                const int reading = lf.intProperty(ListReading);
                const int own = lf.intProperty(ListOwnOverride);
                std::size_t same = 0;
                while (asRead && same < listDefinitions_.size()
                       && (listDefinitions_[same] != definition || listReadings_[same] != reading
                           || listOwnOverrides_[same] != own))
                    ++same;
                if (asRead && same < listDefinitions_.size()) {
                    listNumbers_.emplace(list, int(same) + 1);
                } else {
                    listNumbers_.emplace(list, int(listStyles_.size()) + 1);
                    listStyles_.push_back(style);
                    listLevels_.push_back(level);
                    listStarts_.push_back(firstNumber(*list));
                    listDefinitions_.push_back(asRead ? definition : -1);
                    listReadings_.push_back(reading);
                    listOwnOverrides_.push_back(own);
                }
            }
            if ((style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
                 || style == QTextListFormat::ListSquare)
                && symbolFont_ < 0) {
                symbolFont_ = -2; // added after the text fonts
            }
        }
    }
    if (symbolFont_ == -2) {
        symbolFont_ = int(fonts_.size());
        fonts_.push_back(QStringLiteral("Symbol"));
    }
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        const qsizetype own = fonts_[i].indexOf(u'\n');
        const QString words = int(i) == symbolFont_ ? QStringLiteral("\\fcharset2")
                              : own < 0 ? fontWords_.value(fonts_[i]) : fonts_[i].mid(own + 1);
        fontCodePages_.push_back(fontCodePage(words));
        static const QRegularExpression symbol(QStringLiteral("\\\\fcharset2(?![0-9])"));
        symbolFonts_.push_back(symbol.match(words).hasMatch());
    }
}

void Writer::header()
{
    raw("{\\rtf1\\ansi\\ansicpg1252\\deff0");
    // The default languages the document was read with; English where it named none.
    const auto languages = languageWords(documentLanguages(doc_));
    if (std::none_of(languages.cbegin(), languages.cend(), [](const auto& w) { return w.first == QLatin1String("deflang"); }))
        word("deflang", 1033);
    for (const auto& [name, given] : languages)
        if (name == QLatin1String("deflang") || name == QLatin1String("deflangfe") || name == QLatin1String("adeflang"))
            rawBytes(given.toLatin1());
    raw("{\\fonttbl");
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        raw("{");
        word("f", int(i));
        if (int(i) == symbolFont_) {
            word("ftech");
            word("fcharset", 2);
            text(fonts_[i], int(i));
        } else {
            // Its family and pitch as the file it was read from gave them, its
            // character set and code page, its classification after them and
            // its other name after its name (in its own code page).
            const qsizetype own = fonts_[i].indexOf(u'\n');
            const QString name = fonts_[i].left(own);
            QString words = own < 0 ? fontWords_.value(name) : fonts_[i].mid(own + 1);
            QString panose;
            QString alternative;
            for (qsizetype at = words.indexOf(u'{'); at >= 0; at = words.indexOf(u'{')) {
                const qsizetype end = words.indexOf(u'}', at);
                const QString group = words.mid(at, end < 0 ? -1 : end - at + 1);
                (group.startsWith(QLatin1String("{\\*\\falt")) ? alternative : panose) += group;
                words.remove(at, group.size());
            }
            static const QRegularExpression charsetWords(QStringLiteral("\\\\(fcharset|cpg)(-?\\d+)"));
            QString charset = QStringLiteral("\\fcharset0");
            QString codePage;
            for (auto it = charsetWords.globalMatch(words); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                (m.capturedView(1) == u"cpg" ? codePage : charset) = m.captured();
            }
            words.remove(charsetWords);
            if (words.isEmpty()) {
                word("fnil");
            } else {
                rawBytes(words.toLatin1());
                delim_ = true;
            }
            rawBytes((charset + codePage).toLatin1());
            delim_ = true;
            if (!panose.isEmpty())
                rawBytes(panose.toLatin1());
            text(name, int(i));
            if (!alternative.isEmpty())
                rawBytes(alternative.toLatin1());
        }
        raw(";}");
    }
    raw("}");
    newline();
    if (colours_.size() > 1) {
        raw("{\\colortbl ;");
        for (std::size_t i = 1; i < colours_.size(); ++i) {
            if (!colourWords_[i].isEmpty()) {
                rawBytes(colourWords_[i].toLatin1());
                delim_ = true;
            }
            // An entry of a theme's words alone stays auto.
            if (colours_[i].isValid()) {
                word("red", colours_[i].red());
                word("green", colours_[i].green());
                word("blue", colours_[i].blue());
            }
            raw(";");
        }
        raw("}");
        newline();
    }
    // The writer's name: the reader of a file that names none takes it for an
    // old program's (a word processor reads every second space of a run of
    // spaces as a narrow one); the name of the file's own writer is not kept.
    raw("{\\*\\generator Velmora;}");
    newline();
    info();
    // Headers, footers and the other parts of the head the document came with.
    for (const KeptPart& part : kept_) {
        if (part.head && !part.rtf.isEmpty()) {
            rawBytes(placed(part).toLatin1());
            newline();
        }
    }
    listTable();
    word("viewkind", 4);
    word("uc", 1);
    cur_ = Written{};
}

void Writer::listTable()
{
    if (listStyles_.empty())
        return;
    raw("{\\*\\listtable");
    for (std::size_t i = 0; i < listStyles_.size(); ++i) {
        const int id = int(i) + 1;
        int format = 0;
        switch (listStyles_[i]) {
        case QTextListFormat::ListUpperRoman: format = 1; break;
        case QTextListFormat::ListLowerRoman: format = 2; break;
        case QTextListFormat::ListUpperAlpha: format = 3; break;
        case QTextListFormat::ListLowerAlpha: format = 4; break;
        case QTextListFormat::ListDecimal: format = 0; break;
        default: format = 23; break; // a bullet
        }
        if (listDefinitions_[i] >= 0) {
            // The list's group as read, under this list's number.
            const QString group = mapWordNumbers(placed(kept_[listDefinitions_[i]]), [id](QStringView w, int n) {
                return w == u"listid" || w == u"listtemplateid" ? id : n;
            });
            rawBytes(group.toLatin1());
            continue;
        }
        raw("{\\list");
        word("listtemplateid", id);
        // A list read at a deeper level of its file's list stays at that level
        // (other word processors indent and mark it by its level): its items
        // take the last of the levels written.
        const int levels = listLevels_[i] + 1;
        if (levels == 1)
            word("listsimple");
        for (int level = 0; level < levels; ++level) {
            raw("{\\listlevel");
            word("levelnfc", format);
            word("levelnfcn", format);
            word("leveljc", 0);
            word("levelfollow", 0);
            word("levelstartat", level == levels - 1 ? listStarts_[i] : 1);
            if (format == 23)
                raw("{\\leveltext\\'01\\u8226?;}{\\levelnumbers;}");
            else
                raw("{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}");
            raw("}");
        }
        word("listid", id);
        raw("}");
    }
    raw("}{\\*\\listoverridetable");
    for (std::size_t i = 0; i < listStyles_.size(); ++i) {
        raw("{\\listoverride");
        word("listid", int(i) + 1);
        word("listoverridecount", 0);
        word("ls", int(i) + 1);
        raw("}");
    }
    raw("}");
    newline();
}

// The information the document came with: its text entries, and its times as the
// words that give them (only such words are written).
void Writer::info()
{
    const QMap<QString, QString> entries = documentInfo(doc_);
    if (entries.isEmpty())
        return;
    static const QRegularExpression timeWords(QStringLiteral("^(\\\\(yr|mo|dy|hr|min|sec)\\d{1,5})+$"));
    raw("{\\info");
    for (const QString& name : infoTextNames()) {
        // "author", then "author 2" and on: each entry of the name in its order.
        for (int n = 1;; ++n) {
            const auto it = entries.constFind(n == 1 ? name : name + QStringLiteral(" %1").arg(n));
            if (it == entries.constEnd())
                break;
            raw("{\\");
            raw(name.toLatin1().constData());
            delim_ = true;
            text(*it);
            raw("}");
        }
    }
    for (const QString& name : infoTimeNames()) {
        const auto it = entries.constFind(name);
        if (it == entries.constEnd() || !timeWords.match(*it).hasMatch())
            continue;
        raw("{\\");
        raw(name.toLatin1().constData());
        raw(it->toLatin1().constData());
        raw("}");
    }
    raw("}");
    newline();
}

void Writer::dropLanguage(const Written& w)
{
    // Fonts of other scripts are given, never taken back: other fonts than those
    // in force begin from none.
    if (w.associatedWords != cur_.associatedWords && !cur_.associatedWords.isEmpty()) {
        word("plain");
        cur_ = Written{};
        return;
    }
    if (w.language == cur_.language)
        return;
    const auto has = languageWords(w.language);
    for (const auto& inForce : languageWords(cur_.language)) {
        if (std::none_of(has.cbegin(), has.cend(), [&inForce](const auto& w) { return w.first == inForce.first; })) {
            word("plain");
            cur_ = Written{};
            return;
        }
    }
}

void Writer::charFormat(const QTextCharFormat& f)
{
    const Written w = stateOf(f);
    dropLanguage(w);
    // Where the text's own font was said among the words of other scripts, and
    // the script that was then in force: a word processor takes it for that
    // script's, and takes the later of it and a script's \\af.
    const QList<AssociatedWord> associated = associatedWords(w.associatedWords);
    const auto ownFont = std::find_if(associated.cbegin(), associated.cend(),
                                      [](const AssociatedWord& a) { return a.word == QLatin1String("f") && a.value.isEmpty(); });
    if (w.associatedWords != cur_.associatedWords) {
        // A font said in no script was said before them all.
        if (ownFont == associated.cend() && w.font != cur_.font)
            word("f", w.font);
        rawBytes(associatedWordsRtf(
                     w.associatedWords,
                     [this](const QString& font) {
                         const auto it = fontIndex_.find(font);
                         return it == fontIndex_.end() ? 0 : it->second;
                     },
                     [this](const QString& colour) {
                         const auto [c, words] = colourOfWords(colour);
                         return foundColour(c, words);
                     },
                     w.font)
                     .toLatin1());
        delim_ = true;
        cur_.font = w.font;
    } else if (w.font != cur_.font && ownFont != associated.cend()) {
        // Another font in the same words: said in the script it was, then the
        // text's script again.
        static const QRegularExpression script(QStringLiteral("\\\\(?:loch|hich|dbch)(?=\\\\)"));
        const auto scriptOf = [](const QString& given) {
            const QRegularExpressionMatch m = script.match(given + u'\\');
            return m.hasMatch() ? m.captured() : QString();
        };
        QString inForce;
        for (const AssociatedWord& a : associated)
            if (const QString said = scriptOf(a.given); !said.isEmpty())
                inForce = said;
        const QString fontScript = scriptOf(ownFont->given);
        const bool rightToLeft = ownFont->given.contains(QLatin1String("\\rtlch"));
        rawBytes(fontScript.toLatin1());
        if (rightToLeft)
            word("rtlch");
        word("f", w.font);
        if (rightToLeft)
            word("ltrch");
        if (inForce != fontScript) {
            rawBytes(inForce.toLatin1());
            delim_ = true;
        }
        cur_.font = w.font;
    }
    if (w.language != cur_.language && !w.language.isEmpty()) {
        // Every word of the text's, in its order: a reader may take a later word for an earlier one's language.
        rawBytes(w.language.toLatin1());
        delim_ = true;
    }
    if (w.font != cur_.font)
        word("f", w.font);
    if (w.sizeHalfPoints != cur_.sizeHalfPoints)
        word("fs", w.sizeHalfPoints);
    if (w.bold != cur_.bold)
        w.bold ? word("b") : word("b", 0);
    if (w.italic != cur_.italic)
        w.italic ? word("i") : word("i", 0);
    if (w.underline != cur_.underline)
        w.underline ? word("ul") : word("ulnone");
    if (w.strike != cur_.strike)
        w.strike ? word("strike") : word("strike", 0);
    if (w.caps != cur_.caps)
        w.caps ? word("caps") : word("caps", 0);
    if (w.smallCaps != cur_.smallCaps)
        w.smallCaps ? word("scaps") : word("scaps", 0);
    if (w.colour != cur_.colour)
        word("cf", w.colour);
    if (w.highlight != cur_.highlight)
        word("highlight", w.highlight);
    if (w.script != cur_.script)
        w.script > 0 ? word("super") : w.script < 0 ? word("sub") : word("nosupersub");
    if (w.up != cur_.up)
        w.up >= 0 ? word("up", w.up) : word("dn", -w.up);
    cur_ = w;
}

void Writer::text(QStringView s, int font)
{
    const std::size_t in = std::size_t(font >= 0 ? font : cur_.font);
    // The reader takes a font's bytes in its code page: a font of a code page
    // other than ANSI's has its characters past ASCII as Unicode.
    const bool unicode = in < fontCodePages_.size() && fontCodePages_[in] != 0 && fontCodePages_[in] != 1252;
    const bool symbol = in < symbolFonts_.size() && symbolFonts_[in];
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\': raw("\\\\"); continue;
        case u'{': raw("\\{"); continue;
        case u'}': raw("\\}"); continue;
        case u'\t': word("tab"); continue;
        case 0x2028: word("line"); continue;
        case 0x2029: word("par"); continue;
        case 0x00A0: raw("\\~"); continue;
        case 0x00AD: raw("\\-"); continue;
        case 0x2011: raw("\\_"); continue;
        case QChar::ObjectReplacementCharacter:
        case 0xFDD0:
        case 0xFDD1:
            continue;
        default:
            break;
        }
        if (c == u'\r' || c == u'\n')
            continue;
        if (c < 0x20) {
            // A control character of the text (the escape that shifts an ISO-2022-JP
            // page's bytes, a form feed) stays in it, as the byte of the same value.
            out_ += "\\'";
            appendHex(out_, static_cast<unsigned char>(c));
            delim_ = false;
            continue;
        }
        if (c < 0x80) {
            if (delim_) {
                out_ += ' ';
                delim_ = false;
            }
            out_ += char(c);
            continue;
        }
        // A symbol font's bullet is the byte the reader read it from.
        const int b = unicode ? -1 : symbol && c == 0x2022 ? 0xB7 : toWindows1252(c);
        if (b >= 0) {
            out_ += "\\'";
            appendHex(out_, static_cast<unsigned char>(b));
            delim_ = false;
        } else {
            word("u", c > 0x7FFF ? int(c) - 0x10000 : int(c));
            raw("?");
        }
    }
}

void Writer::openLink(const QString& href)
{
    // A backslash and a quote are escaped as a field's instruction escapes them.
    QString target = href;
    target.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    target.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    raw("{\\field{\\*\\fldinst HYPERLINK \"");
    text(target);
    raw("\"}{\\fldrslt ");
    link_ = href;
    linkOpen_ = true;
    beforeLink_ = cur_;
}

void Writer::closeLink()
{
    if (!linkOpen_)
        return;
    raw("}}");
    // The formats set in the result end with its group.
    cur_ = beforeLink_;
    link_.clear();
    linkOpen_ = false;
}

QList<int> Writer::fieldsOf(const QTextCharFormat& f) const
{
    if (!f.hasProperty(FieldPart))
        return {};
    QList<int> chain = fieldChain(kept_, f.intProperty(FieldPart));
    chain.removeIf([this](int n) { return kept_[n].rtf.isEmpty() || kept_[n].head; });
    return chain;
}

void Writer::leaveFields(const QList<int>& chain)
{
    std::size_t same = 0;
    while (same < fields_.size() && same < std::size_t(chain.size()) && fields_[same].number == chain[qsizetype(same)])
        ++same;
    while (fields_.size() > same)
        closeField();
}

void Writer::enterFields(const QList<int>& chain)
{
    if (fields_.size() >= std::size_t(chain.size()))
        return;
    // A link is the innermost: a field begins outside it.
    closeLink();
    for (qsizetype i = qsizetype(fields_.size()); i < chain.size(); ++i) {
        raw("{\\field");
        rawBytes(placed(kept_[chain[i]]).toLatin1());
        raw("{\\fldrslt ");
        fields_.push_back(OpenField{chain[i], cur_, false});
    }
}

void Writer::closeField()
{
    if (fields_.empty())
        return;
    closeLink();
    raw("}}");
    cur_ = fields_.back().before;
    fields_.pop_back();
}

void Writer::keptParts(const QVariant& numbers)
{
    for (const int n : keptNumbers(numbers)) {
        if (n >= kept_.size() || kept_[n].rtf.isEmpty() || kept_[n].head || !keptWritten_.insert(n).second)
            continue;
        rawBytes(placed(kept_[n]).toLatin1());
    }
}

QString Writer::placed(const KeptPart& part) const
{
    return mapWordNumbers(part.rtf, [&](QStringView w, int n) {
        if (isFontWord(w)) {
            const auto it = part.fonts.constFind(n);
            const QString name = it == part.fonts.constEnd() || it->isEmpty() ? defaultFamily_ : *it;
            const auto index = fontIndex_.find(name);
            return index == fontIndex_.end() ? 0 : index->second;
        }
        if (isColourWord(w)) {
            const auto it = part.colours.constFind(n);
            if (it == part.colours.constEnd())
                return 0;
            return foundColour(*it, part.colourWords.value(n));
        }
        return n;
    });
}

void Writer::picture(const QTextImageFormat& f)
{
    const QUrl url(f.name());
    QByteArray kind;
    QByteArray bytes;
    const QVariant kept = doc_.resource(kPictureBytesResource, pictureBytesUrl(f.name()));
    if (kept.typeId() == QMetaType::QByteArray) {
        const QByteArray v = kept.toByteArray();
        const qsizetype colon = v.indexOf(':');
        if (colon > 0) {
            kind = v.left(colon);
            bytes = v.mid(colon + 1);
        }
    }
    QImage image;
    const QVariant res = doc_.resource(QTextDocument::ImageResource, url);
    if (res.typeId() == QMetaType::QImage)
        image = res.value<QImage>();
    else if (res.typeId() == QMetaType::QPixmap)
        image = res.value<QPixmap>().toImage();
    else if (res.typeId() == QMetaType::QByteArray)
        image.loadFromData(res.toByteArray());
    if (bytes.isEmpty() || (kind != "png" && kind != "jpeg" && kind != "dib")) {
        if (image.isNull())
            return;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        kind = "png";
    }
    const int pixelsW = image.isNull() ? 0 : image.width();
    const int pixelsH = image.isNull() ? 0 : image.height();
    const int goalW = f.width() > 0 ? unitsToTwips(f.width()) : unitsToTwips(pixelsW);
    const int goalH = f.height() > 0 ? unitsToTwips(f.height()) : unitsToTwips(pixelsH);
    raw("{\\pict");
    if (kind == "png")
        word("pngblip");
    else if (kind == "jpeg")
        word("jpegblip");
    else
        word("dibitmap", 0);
    word("picw", pixelsW);
    word("pich", pixelsH);
    word("picwgoal", goalW);
    word("pichgoal", goalH);
    newline();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        appendHex(out_, static_cast<unsigned char>(bytes[i]));
        if (i % 64 == 63)
            out_ += "\r\n";
    }
    raw("}");
}

void Writer::listPrefix(const QTextBlock& b)
{
    QTextList* list = b.textList();
    if (!list)
        return;
    const auto style = list->format().style();
    const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
                        || style == QTextListFormat::ListSquare;
    const Written saved = cur_;
    if (bullet) {
        raw("{\\pntext");
        word("f", symbolFont_ < 0 ? 0 : symbolFont_);
        raw("\\'b7\\tab}{\\*\\pn\\pnlvlblt");
        word("pnf", symbolFont_ < 0 ? 0 : symbolFont_);
        word("pnindent", 0);
        raw("{\\pntxtb\\'b7}}");
    } else {
        raw("{\\pntext");
        word("f", 0);
        text(itemText(list->format().style(), firstNumber(*list) - 1 + ++listItems_[list]));
        word("tab");
        raw("}{\\*\\pn\\pnlvlbody");
        word("pnf", 0);
        word("pnindent", 0);
        word("pnstart", firstNumber(*list));
        switch (style) {
        case QTextListFormat::ListUpperAlpha: word("pnucltr"); break;
        case QTextListFormat::ListLowerAlpha: word("pnlcltr"); break;
        case QTextListFormat::ListUpperRoman: word("pnucrm"); break;
        case QTextListFormat::ListLowerRoman: word("pnlcrm"); break;
        default: word("pndec"); break;
        }
        raw("{\\pntxta .}}");
    }
    // The list the paragraph is an item of: older readers go by the \\pn group.
    if (const auto it = listNumbers_.find(list); it != listNumbers_.end()) {
        word("ls", it->second);
        if (const int level = listLevelOf_[list]; level > 0)
            word("ilvl", level);
    }
    cur_ = saved;
}

void Writer::paragraphProps(const QTextBlock& b, bool inTable)
{
    const QTextBlockFormat f = b.blockFormat();
    word("pard");
    // The paragraph's style in the style sheet written in the head. What the
    // paragraph has of its own is written out where the style may have another
    // value, as other word processors take the style's for what is not written.
    const bool styled = f.hasProperty(ParagraphStyle) && f.intProperty(ParagraphStyle) >= 0;
    if (styled)
        word("s", f.intProperty(ParagraphStyle));
    if (inTable)
        word("intbl");
    if (inTable && depth_ > 1)
        word("itap", depth_);
    if (f.layoutDirection() == Qt::RightToLeft)
        word("rtlpar");
    listPrefix(b);
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify)
        word("qj");
    else if (a & Qt::AlignHCenter)
        word("qc");
    else if (a & (Qt::AlignRight | Qt::AlignTrailing))
        word("qr");
    else if (styled)
        word("ql"); // a style's own alignment would apply in other word processors
    // A styled paragraph states its indents and spacing also where they are
    // none: its style's would apply in other word processors.
    const Indents in = blockIndents(f);
    if (in.first != 0 || styled)
        word("fi", in.first);
    if (in.left != 0 || styled)
        word("li", in.left);
    if (in.right != 0 || styled)
        word("ri", in.right);
    if (f.topMargin() > 0 || styled)
        word("sb", f.topMargin() > 0 ? unitsToTwips(f.topMargin()) : 0);
    if (f.bottomMargin() > 0 || styled)
        word("sa", f.bottomMargin() > 0 ? unitsToTwips(f.bottomMargin()) : 0);
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        word("pagebb");
    if (f.nonBreakableLines())
        word("keep");
    if (f.boolProperty(KeepWithNext))
        word("keepn");
    if (f.hasProperty(OutlineLevel) && f.intProperty(OutlineLevel) >= 0)
        word("outlinelevel", f.intProperty(OutlineLevel));
    // Line spacing: a multiple of single lines, at least or exactly so many twips.
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (f.lineHeight() > 0) {
            word("sl", int(std::lround(f.lineHeight() * 240.0 / 100.0)));
            word("slmult", 1);
        }
        break;
    case QTextBlockFormat::MinimumHeight:
        if (f.lineHeight() > 0) {
            word("sl", unitsToTwips(f.lineHeight()));
            word("slmult", 0);
        }
        break;
    case QTextBlockFormat::FixedHeight:
        if (f.lineHeight() > 0) {
            word("sl", -unitsToTwips(f.lineHeight()));
            word("slmult", 0);
        }
        break;
    default:
        if (styled) {
            word("sl", 0);
            word("slmult", 0);
        }
        break;
    }
    for (const QTextOption::Tab& t : f.tabPositions()) {
        if (t.type == QTextOption::RightTab)
            word("tqr");
        else if (t.type == QTextOption::CenterTab)
            word("tqc");
        else if (t.type == QTextOption::DelimiterTab)
            word("tqdec");
        word("tx", unitsToTwips(t.position));
    }
}

void Writer::block(const QTextBlock& b, bool inTable, bool last, bool endsCell)
{
    paragraphProps(b, inTable);
    bool empty = true;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat f = frag.charFormat();
        // A link is written as a hyperlink field, its text the field's result.
        const QString href = f.isAnchor() ? f.anchorHref() : QString();
        // Other fields keep their instructions around the text they show.
        const QList<int> fields = fieldsOf(f);
        if (linkOpen_ && href != link_)
            closeLink();
        leaveFields(fields);
        if (f.hasProperty(KeptBefore))
            keptParts(f.property(KeptBefore));
        enterFields(fields);
        if (!href.isEmpty() && !linkOpen_)
            openLink(href);
        const QString t = frag.text();
        if (f.isImageFormat()) {
            charFormat(f);
            for (const QChar c : t) {
                if (c == QChar::ObjectReplacementCharacter)
                    picture(f.toImageFormat());
            }
        } else if (f.hasProperty(CharacterStyle) && f.intProperty(CharacterStyle) >= 0) {
            // A character style holds for its group only (there is no word that
            // ends it): the styled text has a group of its own.
            dropLanguage(stateOf(f));
            const Written outside = cur_;
            raw("{");
            word("cs", f.intProperty(CharacterStyle));
            charFormat(f);
            text(t);
            raw("}");
            cur_ = outside;
        } else {
            charFormat(f);
            text(t);
        }
        empty = empty && t.isEmpty();
    }
    closeLink();
    // A field whose result runs over paragraphs (a table of contents) is written
    // once, the paragraph marks inside its result.
    const std::size_t continuing = endsCell || last ? 0 : std::size_t(fieldsContinuing(b, inTable));
    while (fields_.size() > continuing && !fields_.back().spans)
        closeField();
    if (b.blockFormat().hasProperty(KeptAtEnd)) {
        QList<int> here;
        for (const int n : keptNumbers(b.blockFormat().property(KeptAtEnd))) {
            const auto it = atEndBlock_.find(n);
            if (it == atEndBlock_.end() || it->second == b.blockNumber())
                here.append(n);
        }
        keptParts(keptValue(here));
    }
    if (empty)
        charFormat(b.charFormat());
    if (endsCell)
        word(depth_ > 1 ? "nestcell" : "cell");
    else if (!last)
        word("par");
    while (fields_.size() > continuing)
        closeField();
    for (OpenField& open : fields_)
        open.spans = true;
    newline();
}

qsizetype Writer::fieldsContinuing(const QTextBlock& b, bool inTable) const
{
    if (fields_.empty() || inTable)
        return 0;
    // An empty paragraph in a result goes on with it when the next text does.
    const QTextCursor here(b);
    QTextBlock next = b.next();
    for (;; next = next.next()) {
        if (!next.isValid())
            return 0;
        const QTextCursor there(next);
        if (there.currentTable() || here.currentFrame() != there.currentFrame())
            return 0;
        if (!next.begin().atEnd())
            break;
    }
    const QList<int> chain = fieldsOf(next.begin().fragment().charFormat());
    qsizetype same = 0;
    while (same < qsizetype(fields_.size()) && same < chain.size() && fields_[std::size_t(same)].number == chain[same])
        ++same;
    return same;
}

// The sides of a cell's borders as they were read (the CellBorders property).
std::vector<Writer::BorderWords> Writer::bordersOf(const QString& kept)
{
    std::vector<BorderWords> out;
    for (const QString& side : kept.split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = side.split(u' ');
        if (parts.size() != 4 || parts[0].size() != 1 || !QStringLiteral("tlbr").contains(parts[0]))
            continue;
        BorderWords w;
        w.side = parts[0].at(0).toLatin1();
        if (parts[1] != QLatin1String("-") && parts[1].startsWith(QLatin1String("brdr"))
            && std::all_of(parts[1].cbegin(), parts[1].cend(), [](QChar ch) { return ch >= u'a' && ch <= u'z'; }))
            w.style = parts[1].toLatin1();
        w.width = parts[2].toInt();
        if (parts[3] != QLatin1String("-")) {
            // "#rrggbb", and the colour table's words of a theme colour after it.
            const qsizetype words = parts[3].indexOf(u'\\');
            w.colour = QColor(parts[3].left(words));
            if (words > 0)
                w.colourWords = parts[3].mid(words);
        }
        out.push_back(w);
    }
    return out;
}

void Writer::cellBorders(const QString& kept)
{
    for (const BorderWords& w : bordersOf(kept)) {
        raw("\\clbrdr");
        raw(QByteArray(1, w.side).constData());
        if (!w.style.isEmpty())
            raw(("\\" + w.style).constData());
        if (w.width >= 0)
            word("brdrw", w.width);
        if (w.colour.isValid() || !w.colourWords.isEmpty())
            word("brdrcf", colourIndex(w.colour, w.colourWords));
    }
}

void Writer::table(QTextTable* t)
{
    ++depth_;
    const int rows = t->rows();
    const int cols = t->columns();
    const QTextTableFormat tf = t->format();
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    std::vector<int> widths(std::size_t(cols), 0);
    int known = 0;
    int knownCount = 0;
    for (int c = 0; c < cols && c < constraints.size(); ++c) {
        const QTextLength& l = constraints[c];
        if (l.type() == QTextLength::FixedLength)
            widths[std::size_t(c)] = unitsToTwips(l.rawValue());
        else if (l.type() == QTextLength::PercentageLength)
            widths[std::size_t(c)] = int(std::lround(l.rawValue() * 86.4));
        if (widths[std::size_t(c)] > 0) {
            known += widths[std::size_t(c)];
            ++knownCount;
        }
    }
    const int rest = cols - knownCount;
    const int fill = rest > 0 ? std::max(360, (8640 - known) / rest) : 0;
    for (int& w : widths)
        if (w <= 0)
            w = fill;
    const bool borders = tf.border() > 0;
    // Borders read with the cells are written as they were read, each cell its own
    // (a hairline on two sides stays a hairline on two sides).
    const bool ownBorders = tf.boolProperty(TableCellBorders);
    const int gap = unitsToTwips(std::max<qreal>(tf.cellPadding(), 0));

    // A cell merged across columns is one cell of the row, as wide as the columns
    // it spans; the columns of a cell merged down from a row above stay cells of
    // their own, empty.
    const auto spanAt = [t](int r, int c) {
        const QTextTableCell cell = t->cellAt(r, c);
        return cell.isValid() && cell.row() == r && cell.column() == c ? std::max(1, cell.columnSpan()) : 1;
    };
    const int style = tf.hasProperty(TableStyle) ? tf.intProperty(TableStyle) : -1;
    for (int r = 0; r < rows; ++r) {
        // The empty cells past the last cell the row had in the file are not
        // written: a shorter row stays as short.
        int end = cols;
        while (end > 1) {
            const QTextTableCell cell = t->cellAt(r, end - 1);
            if (!cell.isValid() || cell.row() != r || cell.column() != end - 1
                || !cell.format().boolProperty(PastRowEnd) || cell.firstPosition() != cell.lastPosition())
                break;
            --end;
        }
        // A row of a table inside a cell has its words after its cells.
        const qsizetype definitionStart = out_.size();
        word("trowd");
        if (style >= 0)
            word("ts", style);
        word("trgaph", gap);
        // The row begins where the file's began; the cells' edges are from the
        // table's, the leftmost row's, or the row's own as the file gave them
        // while it has the cells it had.
        const QTextTableCell first = t->cellAt(r, 0);
        const bool firstOfRow = first.isValid() && first.row() == r && first.column() == 0;
        int left = firstOfRow && first.format().hasProperty(RowLeftTwips)
                       ? first.format().intProperty(RowLeftTwips) : tf.intProperty(TableLeftTwips);
        std::optional<QList<int>> ownEdges;
        if (firstOfRow && first.format().hasProperty(RowCellEdges)) {
            QList<int> given;
            for (const QString& n : first.format().stringProperty(RowCellEdges).split(u' ', Qt::SkipEmptyParts))
                given.append(n.toInt());
            int cells = 0;
            for (int c = 0; c < end; c += std::min(spanAt(r, c), end - c))
                ++cells;
            if (given.size() >= 2 && given[0] == cells) {
                left = given[1];
                ownEdges = given.mid(2);
            }
        }
        word("trleft", left);
        // Each cell's words carried begin with its row's: the row's are written
        // once, from the first of its cells that has them (any a row keeps after
        // a column is removed or added), each cell's own with the cell.
        std::vector<QByteArray> ownWords(static_cast<std::size_t>(end));
        {
            static const QRegularExpression carried(QStringLiteral(
                "^(\\\\(cl[a-zA-Z]+|trkeep|trkeepfollow|rtlrow|trautofit|trftsWidth[AB]?|trwWidth[AB]?"
                "|trspdf?[lrtb]|trpaddf?[lrtb]|tblind|tblindtype)-?[0-9]*)*$"));
            static const QRegularExpression one(QStringLiteral("\\\\([a-zA-Z]+)-?[0-9]*"));
            QByteArray rowWords;
            bool rowGiven = false;
            for (int c = 0; c < end; c += std::min(spanAt(r, c), end - c)) {
                const QTextTableCell cell = t->cellAt(r, c);
                const QString words = cell.isValid() && cell.row() == r && cell.column() == c
                                          ? cell.format().stringProperty(CellWords) : QString();
                if (words.isEmpty() || !carried.match(words).hasMatch())
                    continue;
                QByteArray ofRow;
                for (auto it = one.globalMatch(words); it.hasNext();) {
                    const auto m = it.next();
                    (m.captured(1).startsWith(u"cl") ? ownWords[std::size_t(c)] : ofRow) += m.captured().toLatin1();
                }
                if (!rowGiven && !ofRow.isEmpty()) {
                    rowWords = ofRow;
                    rowGiven = true;
                }
            }
            if (!rowWords.isEmpty())
                rawBytes(rowWords);
        }
        int x = tf.intProperty(TableLeftTwips);
        for (int c = 0, cell = 0; c < end; ++cell) {
            const int span = std::min(spanAt(r, c), end - c);
            if (!ownWords[std::size_t(c)].isEmpty())
                rawBytes(ownWords[std::size_t(c)]);
            if (ownBorders) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.isValid() && cell.row() == r && cell.column() == c)
                    cellBorders(cell.format().stringProperty(CellBorders));
            } else if (borders) {
                // Style before width, as a border read back is written.
                raw("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                    "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10");
            }
            for (int k = 0; k < span; ++k)
                x += widths[std::size_t(c + k)];
            if (!ownEdges)
                word("cellx", x);
            else if (cell < int(ownEdges->size()))
                word("cellx", ownEdges->at(cell));
            c += span;
        }
        QByteArray definition;
        if (depth_ > 1) {
            definition = out_.mid(definitionStart);
            out_.truncate(definitionStart);
        }
        newline();
        for (int c = 0; c < end; c += std::min(spanAt(r, c), end - c)) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c) {
                // A cell covered by a merged one.
                word("pard");
                word("intbl");
                if (depth_ > 1)
                    word("itap", depth_);
                word(depth_ > 1 ? "nestcell" : "cell");
                newline();
                continue;
            }
            // The cell's paragraphs and the tables inside it.
            for (auto it = cell.begin(); !it.atEnd();) {
                QTextFrame* child = it.currentFrame();
                const QTextBlock b = it.currentBlock();
                ++it;
                if (auto* inner = qobject_cast<QTextTable*>(child)) {
                    table(inner);
                    continue;
                }
                if (child || !b.isValid())
                    continue;
                // The paragraph the editor holds before a table that begins the
                // cell is not the file's while nothing is in it.
                if (b.blockFormat().boolProperty(BeforeFirstTable) && b.length() <= 1 && !it.atEnd()
                    && qobject_cast<QTextTable*>(it.currentFrame()))
                    continue;
                block(b, true, false, it.atEnd());
            }
        }
        if (depth_ > 1) {
            raw("{\\*\\nesttableprops");
            rawBytes(definition);
            word("nestrow");
            raw("}{\\nonesttables\\par}");
        } else {
            word("row");
        }
        newline();
    }
    --depth_;
}

void Writer::frame(QTextFrame* f)
{
    const QTextBlock lastBlock = doc_.lastBlock();
    for (auto it = f->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(child))
                table(t);
            else
                frame(child);
        } else {
            const QTextBlock b = it.currentBlock();
            // The paragraph the editor holds before a table that begins the
            // document is not the file's while nothing is in it.
            auto next = it;
            ++next;
            if (b == doc_.begin() && b.blockFormat().boolProperty(BeforeFirstTable) && b.length() <= 1
                && !b.blockFormat().hasProperty(KeptAtEnd) && !next.atEnd()
                && qobject_cast<QTextTable*>(next.currentFrame()))
                continue;
            block(b, false, b == lastBlock, false);
        }
    }
}

QByteArray Writer::run()
{
    collect();
    std::set<int> runEnded;
    QList<int> previous;
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
        const QList<int> numbers = b.blockFormat().hasProperty(KeptAtEnd)
            ? keptNumbers(b.blockFormat().property(KeptAtEnd)) : QList<int>();
        for (const int n : previous) {
            if (!numbers.contains(n))
                runEnded.insert(n);
        }
        for (const int n : numbers) {
            if (!runEnded.count(n))
                atEndBlock_[n] = b.blockNumber();
        }
        previous = numbers;
    }
    out_.reserve(qsizetype(doc_.characterCount()) + 1024);
    header();
    frame(doc_.rootFrame());
    raw("}");
    newline();
    return out_;
}

// The numbers of the carried parts a write leaves out.
QList<int> partsLeftOut(const QTextDocument& document, const QList<KeptPart>& parts)
{
    const QList<int> placedList = placedKeptParts(document);
    const std::set<int> placed(placedList.begin(), placedList.end());
    QList<int> left;
    for (int n = 0; n < parts.size(); ++n)
        if (!parts[n].head && !parts[n].rtf.isEmpty() && !placed.count(n))
            left.append(n);
    return left;
}

} // namespace

QStringList RtfWriter::partsLeftOut(const QTextDocument& document)
{
    const QList<KeptPart> parts = keptParts(document);
    std::map<QString, int> counts;
    for (const int n : ::platform::partsLeftOut(document, parts))
        if (!parts[n].kind.isEmpty() && !parts[n].forgotten)
            ++counts[parts[n].kind];
    static const struct {
        const char* kind;
        const char* one;
        const char* many;
    } order[] = {{"bookmark", "bookmark", "bookmarks"},
                 {"footnote", "footnote", "footnotes"},
                 {"comment", "comment", "comments"},
                 {"field", "field", "fields"},
                 {"index entry", "index entry", "index entries"},
                 {"table of contents entry", "table of contents entry", "table of contents entries"},
                 {"hidden text", "piece of hidden text", "pieces of hidden text"},
                 {"picture", "picture", "pictures"},
                 {"object", "object", "objects"},
                 {"page break", "page break", "page breaks"},
                 {"other part", "other part", "other parts"}};
    QStringList named;
    for (const auto& [kind, one, many] : order) {
        const auto it = counts.find(QLatin1String(kind));
        if (it != counts.end())
            named.append(QStringLiteral("%1 %2").arg(it->second).arg(QLatin1String(it->second == 1 ? one : many)));
    }
    return named;
}

void RtfWriter::forgetPartsLeftOut(QTextDocument& document)
{
    QList<KeptPart> parts = keptParts(document);
    const QList<int> left = ::platform::partsLeftOut(document, parts);
    if (left.isEmpty())
        return;
    for (const int n : left)
        parts[n].forgotten = true;
    setKeptParts(document, parts);
}

QByteArray RtfWriter::write(const QTextDocument& document)
{
    Writer w(document);
    return w.run();
}

QByteArray RtfWriter::write(const QTextDocument& document, int from, int to)
{
    QTextDocument part;
    part.setDefaultFont(document.defaultFont());
    QTextCursor source(const_cast<QTextDocument*>(&document));
    const int end = document.characterCount() - 1;
    source.setPosition(std::clamp(from, 0, end));
    source.setPosition(std::clamp(to, 0, end), QTextCursor::KeepAnchor);
    if (source.hasSelection()) {
        QTextCursor target(&part);
        target.insertFragment(source.selection());
        // Pictures are resources of the document they stand in: bring them along.
        std::set<QString> names;
        for (QTextBlock b = part.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isImageFormat())
                    names.insert(f.toImageFormat().name());
            }
        }
        for (const QString& name : names) {
            const QUrl url(name);
            const QVariant image = document.resource(QTextDocument::ImageResource, url);
            if (image.isValid())
                part.addResource(QTextDocument::ImageResource, url, image);
            const QUrl bytesUrl = pictureBytesUrl(name);
            const QVariant bytes = document.resource(kPictureBytesResource, bytesUrl);
            if (bytes.isValid())
                part.addResource(kPictureBytesResource, bytesUrl, bytes);
        }
        // The carried parts of the range go with it; the head is the whole
        // document's, but for the style sheet that names the range's styles.
        QList<KeptPart> kept = keptParts(document);
        for (KeptPart& p : kept)
            if (p.head && !p.rtf.startsWith(QLatin1String("{\\stylesheet")))
                p.rtf.clear();
        setKeptParts(part, kept);
        setFontWords(part, fontWords(document));
        setDocumentLanguages(part, documentLanguages(document));
        setDocumentFont(part, documentFont(document));
    }
    return write(part);
}

} // namespace platform
