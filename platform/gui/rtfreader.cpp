#include "platform/gui/rtfreader.h"

#include "platform/gui/rtfformat.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QMap>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <atomic>
#include <array>
#include <climits>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace platform {
namespace {

using namespace rtf;

// ---------------------------------------------------------------------------
// Reader state

struct CharState {
    int font = -1; // \fN; -1 until a font is chosen (the default font then)
    int sizeHalfPoints = 24;
    bool rightToLeft = false; // \rtlch: the formats to come are right-to-left text's
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool caps = false;
    bool smallCaps = false;
    bool hidden = false;
    int colour = 0; // \cf index; 0 is "auto" in the usual tables
    int highlight = 0; // \highlight / \cb index; 0 is none
    int offsetTwips = 0; // \up / \dn
    int script = 0; // 1 \super, -1 \sub
    int link = -1; // the hyperlink field whose result this is: an index into the links read
    int field = -1; // the other field whose result this is: the number of its kept instruction
    int charStyle = -1; // \csN: the character style of the style sheet, -1 for none
    // The language words in force (\lang, \langfe, \alang, \noproof...), each
    // once, in the order they were last given (rtf::Language).
    QString language;
    // The fonts and formats given the text of other scripts and the script the
    // text's own font was given in (rtf::AssociatedWords, but the script of the
    // text), and the script the words to come are of: \\loch 1, \\hich 2,
    // \\dbch 3, 0 for none said.
    QString associatedWords;
    int scriptClass = 0;
    bool operator==(const CharState&) const = default;
};

enum class ListKind { None, Bullet, Decimal, UpperAlpha, LowerAlpha, UpperRoman, LowerRoman };

struct TabStop {
    int twips = 0;
    int kind = 0; // 0 left, 1 right, 2 centre, 3 decimal
    bool operator==(const TabStop&) const = default;
};

struct ParaState {
    int align = 0; // 0 left, 1 right, 2 centre, 3 justified
    int li = 0;
    int fi = 0;
    int ri = 0;
    int sb = 0;
    int sa = 0;
    bool inTable = false;
    bool pageBreakBefore = false;
    std::vector<TabStop> tabs;
    ListKind pnKind = ListKind::None; // old-style \pn numbering
    int pnStart = 1;                  // its first number (\pnstart)
    int ls = 0; // list-table override number (\ls)
    int ilvl = 0;
    bool borderSide = false; // a side named: the border words after it describe it
    bool border = false; // a side with a line
    int sl = 0; // \sl: line spacing in twips (negative: exactly), 0 for single
    bool slmult = false; // \slmult1: \sl is a multiple of single spacing (240 for one)
    bool keepNext = false; // \keepn
    bool keepLines = false; // \keep
    int outline = -1; // \outlinelevel, -1 for none
    int style = -1; // \s, -1 for none
    bool shaded = false; // \shading, \cbpat or a pattern: a shading the editor does not show
    bool rightToLeft = false; // \rtlpar
    int itap = 0; // \itap: how deep in tables the paragraph stands (2 inside a table's cell)
};

enum class Dest {
    Text,
    FontTable,
    ColorTable,
    Pict,
    Pn,
    ListTable,
    List,
    ListLevel,
    ListOverrideTable,
    ListOverride,
    Upr, // {\upr ansi-text {\*\ud unicode-text}}: only the \ud part counts
    Discard, // a group whose text is not document text but whose words are read
    FieldInst, // a field's instruction ({\*\fldinst HYPERLINK "..."})
    Info, // the document's information group
    InfoText, // one text entry of it ({\title ...})
    InfoTime, // one time of it ({\creatim\yr2024...})
};

struct PictState {
    enum Kind { None, Png, Jpeg, Dib, Wbitmap, Other } kind = None;
    int picw = 0;
    int pich = 0;
    int goalW = 0;
    int goalH = 0;
    int scaleX = 100;
    int scaleY = 100;
    int bitsPixel = 1;
    int widthBytes = 0;
    QByteArray data;
    int nibble = -1;
    // Words of the picture's group that a drawn picture written anew loses (a
    // cropping): named when it is drawn, kept with the group when it is not.
    std::vector<QByteArray> unread;
};

struct Group {
    CharState chr;
    ParaState para;
    Dest dest = Dest::Text;
    Dest outerDest = Dest::Text; // for Upr
    int uc = 1;
    bool star = false; // the group began with \*
    bool firstWord = true; // no control word seen yet in this group
    bool nestedRtf = false; // a {\rtf ...} group inside the document
    const QChar* start = nullptr; // its opening brace in the input
};

// ---------------------------------------------------------------------------
// Intermediate document: parsing is done before anything touches Qt, so tables
// are built in one piece and a failure never leaves a half-changed document.

struct Run {
    QString text;
    int format = 0;
    int picture = -1;
    std::vector<int> kept; // the parts carried before its first character
};

struct ListRef {
    ListKind kind = ListKind::None;
    int ls = 0; // 0: \pn numbering, joined with the previous paragraph
    int ilvl = 0;
    int start = 1; // the number of the list's first item
    int definition = -1; // the list table's group of the list, a carried part's number
    bool ownLevels = false; // its override has levels of its own (a list numbered again)
};

struct Para {
    std::vector<Run> runs;
    ParaState props;
    ListRef list;
    int endFormat = 0;
    bool complete = false; // ended by \par or \cell
    std::vector<int> keptAtEnd; // the parts carried after its last character
};

// One side of a cell's border as the row definition gives it: its style word
// ("brdrs", "brdrhair", "brdrdb", ...), width in twips and colour number.
struct BorderSide {
    bool given = false;
    QByteArray style;
    int width = -1;
    int colour = -1;
};
using CellBorders = std::array<BorderSide, 4>; // top, left, bottom, right

struct RowDef {
    std::vector<int> cellx;
    int gap = 0;
    int left = 0;
    bool borders = false;
    // The row's own borders (\trbrdrt ...), written only as its cells' borders.
    bool rowBorders = false;
    // Each cell's own borders (\clbrdrt ... before its \cellx), in cell order.
    bool cellBorders = false;
    std::vector<CellBorders> borderOf;
    CellBorders pending;
    int side = -1; // the side the border words now read describe, or -1
    int tableStyle = -1; // \tsN: the table's style in the style sheet, -1 for none
    // Each cell's merging with its neighbours and its vertical alignment, as the
    // words that give them ("\\clvmrg\\clvertalc"), in cell order.
    std::vector<QByteArray> wordsOf;
    QByteArray pendingWords;
    // The row's own words carried with it ("\\trkeep"), before its first cell's.
    QByteArray rowWords;
    // Some of the row's or its cells' words were past what a row carries (named once).
    bool wordsPast = false;
};

struct Table;

struct Cell {
    std::vector<Para> paras;
    // Tables inside the cell, each before the paragraph whose index is beside it
    // (after the last for the number of paragraphs).
    std::vector<Table> nested;
    std::vector<std::size_t> nestedAt;
};

struct Row {
    std::vector<Cell> cells;
    RowDef def;
};

struct Table {
    std::vector<Row> rows;
};

using Item = std::variant<Para, Table>;

struct Picture {
    QImage image;
    QByteArray kind;
    QByteArray bytes;
    double width = 0; // layout units
    double height = 0;
};

// What of a font table entry's words a reader draws the text by: its family and
// its character set and code page ("\\froman\\fcharset238").
QString fontDefinition(const QString& words)
{
    static const QRegularExpression family(QStringLiteral("\\\\f(nil|roman|swiss|modern|script|decor|tech|bidi)(?![a-z0-9])"));
    static const QRegularExpression charset(QStringLiteral("\\\\fcharset(\\d+)"));
    static const QRegularExpression codePage(QStringLiteral("\\\\cpg(\\d+)"));
    const QRegularExpressionMatch f = family.match(words);
    const QRegularExpressionMatch c = charset.match(words);
    const QRegularExpressionMatch p = codePage.match(words);
    return (f.hasMatch() ? f.captured(1) : QStringLiteral("nil")) + u' ' + (c.hasMatch() ? c.captured(1) : QStringLiteral("0"))
           + u' ' + (p.hasMatch() ? p.captured(1) : QString());
}

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's
    bool symbol = false;
    // Its other words (family, pitch, theme font...), which the writer gives back.
    QString words;
    // An earlier font of the table has its name with other words: it stays a font of its own.
    bool ownWords = false;
    // Its name, and for a font of its own its words after it (rtf::FontOwnWords).
    [[nodiscard]] QString ownKey() const
    {
        return ownWords ? name + u'\n' + (words.isEmpty() ? QStringLiteral("\\fnil") : words) : name;
    }
};

constexpr int kMaxColumns = 63;
// A table is laid out as its rows times its widest row, and the cost of laying
// out one table grows faster than its cells (measured in a text control 600
// pixels wide: 4,000 cells 0.5 s, 16,000 cells 1.4 s, 30,000 cells 5 s). The
// grid cells of a whole document are capped at kMaxCellsPerDocument, past which
// the text of further rows follows as plain paragraphs; a table within it is
// set whole, as one table, for a table set in parts is saved in parts. An empty
// row (a bare \row) costs a whole row of the grid like any other.
constexpr qint64 kMaxCellsPerDocument = 10000;
// Tables inside tables' cells, the text's own table counted: as deep as a word
// processor writes them.
constexpr int kDeepestTable = 8;
// The words a row carries of its own and each of its cells of its own (characters):
// writers give a tenth of that or less.
constexpr int kMaxRowWords = 2048;
constexpr int kMaxCellWords = 1024;
// Characters kept of a field's instruction and of an information entry.
constexpr qsizetype kMaxFieldText = 64 * 1024;

// The target of a field instruction "HYPERLINK "url" \l "place" \o "tip"": the
// address, with the place in it after "#"; empty for any other field.
QString hyperlinkTarget(const QString& instruction)
{
    QStringList words;
    const QString text = instruction.trimmed();
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
        } else if (text[i] == u'"') {
            // Inside quotes a backslash escapes a quote or a backslash; before
            // any other character it is itself ("C:\Docs" as well as "C:\\Docs").
            QString word;
            for (++i; i < text.size() && text[i] != u'"'; ++i) {
                if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'"' || text[i + 1] == u'\\'))
                    ++i;
                word.append(text[i]);
            }
            words.append(word);
            ++i;
        } else {
            qsizetype end = i;
            while (end < text.size() && !text[end].isSpace() && text[end] != u'"')
                ++end;
            words.append(text.mid(i, end - i));
            i = end;
        }
    }
    if (words.isEmpty() || words.first().compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return {};
    QString address;
    QString place;
    bool addressSeen = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& w = words[i];
        if (w.size() == 2 && w[0] == u'\\') {
            // Switches: \l takes the place, \o and \t a word that is not the address.
            const QChar s = w[1].toLower();
            if ((s == u'l' || s == u'o' || s == u't') && i + 1 < words.size()) {
                if (s == u'l')
                    place = words[i + 1];
                ++i;
            }
            continue;
        }
        if (!addressSeen) {
            address = w;
            addressSeen = true;
        }
    }
    if (!place.isEmpty())
        return address + QLatin1Char('#') + place;
    return address;
}
constexpr qsizetype kMaxPictureBytes = qsizetype(64) * 1024 * 1024;
// Pixels of one picture, and of all the pictures of a document, that are decoded.
constexpr qint64 kMaxPicturePixels = qint64(40) * 1000 * 1000;
constexpr qint64 kMaxDocumentPixels = qint64(256) * 1000 * 1000;

// ---------------------------------------------------------------------------
// Control words

enum Kw : int {
    KwUnknown = 0,
    // destinations
    KwFonttbl, KwColortbl, KwPict, KwPn, KwListtable, KwList, KwListlevel, KwListoverridetable,
    KwListoverride, KwUpr, KwUd, KwShppict, KwFldrslt, KwResult, KwFldinst, KwInfo, KwInfoText,
    KwInfoTime, KwSkipDest, KwDiscardDest,
    // the parts of an information time
    KwTimePart,
    // document
    KwRtf, KwAnsi, KwMac, KwPc, KwPca, KwAnsicpg, KwDeff, KwDeftab,
    // fonts and colours
    KwF, KwFcharset, KwCpg, KwRed, KwGreen, KwBlue,
    // characters
    KwPlain, KwB, KwI, KwUl, KwUlnone, KwStrike, KwStriked, KwFs, KwCf, KwCb, KwHighlight,
    KwUp, KwDn, KwSuper, KwSub, KwNosupersub, KwCaps, KwScaps, KwV, KwLanguage, KwCharDirection, KwDefLanguage,
    KwAssociated, KwScriptClass,
    // paragraphs
    KwPard, KwParaDirection, KwQl, KwQr, KwQc, KwQj, KwLi, KwRi, KwFi, KwSb, KwSa, KwTx, KwTqr, KwTqc, KwTqdec,
    KwIntbl, KwPagebb, KwLs, KwIlvl, KwSl, KwSlmult, KwKeepn, KwKeep, KwOutlinelevel, KwStyle,
    KwCharStyle, KwSectionStyle, KwTableStyle,
    // numbering
    KwPnlvlblt, KwPnlvlbody, KwPnlvlcont, KwPndec, KwPnucltr, KwPnlcltr, KwPnucrm, KwPnlcrm, KwPnstart,
    KwListid, KwLevelnfc, KwLevelstartat,
    // tables
    KwTrowd, KwCellx, KwCell, KwRow, KwTrgaph, KwTrleft, KwBorder, KwNestcell, KwNestrow, KwNestTableProps, KwItap,
    // special characters
    KwPar, KwLine, KwTab, KwPage, KwSect, KwEmdash, KwEndash, KwBullet, KwLquote, KwRquote,
    KwLdblquote, KwRdblquote, KwEmspace, KwEnspace, KwQmspace, KwZwj, KwZwnj, KwLtrmark,
    KwRtlmark, KwChftn, KwChatn,
    // Unicode
    KwU, KwUc,
    // pictures
    KwPngblip, KwJpegblip, KwDibitmap, KwWbitmap, KwOtherPict, KwPicw, KwPich, KwPicwgoal,
    KwPichgoal, KwPicscalex, KwPicscaley, KwWbmbitspixel, KwWbmwidthbytes, KwBin,
    // border descriptions
    KwBrdrStyle, KwBrdrw, KwBrdrcf,
    // the page: its size, margins, turn, and the first page's own header
    KwPageSetting, KwColumns, KwColumnBreak, KwParaBorder, KwCharBorder,
    // a cell's merging and vertical alignment, carried with the cell
    KwCellWord,
    // a row kept on one page, or with the next: carried with the row's first cell
    KwRowWord,
};

// Destinations that are not carried because a save states them anew (this
// writer's name, list texts, a drawn picture's alternatives), because they name
// nothing of the text (a font's classification and other names outside the font
// table; in it they go with the font's words) or because they only mean something inside a group that is
// carried or named whole (a shape's or an object's parts). Any other
// destination read past is carried or named: see Parser::noteUnkept.
const std::unordered_set<std::string_view>& restated()
{
    static const std::unordered_set<std::string_view> words = {
        "generator", "nonshppict", "shpinst", "do", "objdata", "objclass", "objname", "blipuid",
        "picprop", "panose", "falt", "fname", "leveltext", "levelnumbers", "listname", "pntxta",
        "pntxtb", "pntext", "listtext", "comment", "template", "shptxt", "mmathPr",
    };
    return words;
}

// Control words read past in the text and the tables with nothing lost: what a save states
// anew or leaves to the reader as this writer's files do. Any other word the
// reader has no meaning for is named before a save (Parser::noteWord).
const std::unordered_set<std::string_view>& passedWords()
{
    static const std::unordered_set<std::string_view> words = {
        // The character set a style's font is of (the text's own characters say
        // which script they are), and the grid of East Asian characters.
        "fcs", "cgrid",
        "stshfdbch", "stshfloch", "stshfhich", "stshfbi", "adeff",
        // Revision session marks of a word processor's own.
        "insrsid", "charrsid", "pararsid", "sectrsid", "tblrsid", "delrsid", "rsidroot", "styrsid",
        // Layout a reader decides by itself: widows, hyphenation, Asian spacing,
        // font alignment, snapping to a grid; views and compatibility switches.
        "widctlpar", "nowidctlpar", "widowctrl", "hyphpar", "hyphauto", "hyphcaps", "hyphhotz", "hyphconsec",
        "aspalpha", "aspnum", "faauto", "faroman", "adjustright", "nooverflow", "nosnaplinegrid", "snaptogrid",
        "viewkind", "viewscale", "viewzk", "viewbksp", "htmautsp", "formshade", "noqfpromote", "nolnhtadjtbl",
        "dntblnsbdb", "expshrtn", "noxlattoyen", "lytexcttp", "lytprtmet", "fet", "horzdoc", "dghspace",
        "dgvspace", "dghorigin", "dgvorigin", "dghshow", "dgvshow", "jcompress", "brkfrm", "jexpand",
        "splytwnine", "ftnlytwnine", "useltbaln", "alntblind", "lytcalctblwd", "lyttblrtgr", "lnbrkrule",
        "nobrkwrptbl", "snaptogridincell", "allowfieldendsel", "wrppunct", "asianbrkrule", "newtblstyruls",
        "nogrowautofit", "donotembedsysfont", "donotembedlingdata", "trackmoves", "trackformatting",
        "validatexml", "showplaceholdtext", "ignoremixedcontent", "saveinvalidxml", "showxmlerrors",
        "noxmlnodes", "nojkernpunct", "rempersonalinfo", "relyonvml", "stylesortmethod", "themelang",
        "themelangfe", "themelangcs", "nofeaturethrottle", "ilfomacatclnup", "noline", "updnprop",
        // Kerning of letter pairs from a font size up, which a reader's drawing does as its own.
        "kerning",
        // A column layout's columns (their number, widths and gaps): the layout
        // itself is named (\\cols).
        "colno", "colsr", "colw", "colsx",
        // The words that open a group read by its parts (a field, a shape).
        "field", "fldedit", "flddirty", "fldpriv", "shp", "shpgrp",
        // Defaults this writer writes: left-to-right paragraphs, rows and
        // sections, left tabs, rows at the left, a section's own reset and
        // restarts of it, which page style the one section written uses.
        "ltrrow", "ltrsect", "ltrdoc", "tql", "trql", "sectd", "sectunlocked", "sbknone", "sbkpage",
        "pgndec", "pgdscno", "endnhere", "nestlevel",
        // The numbering and placing of notes and of the list texts, which notes
        // and lists carried or written keep: the reader numbers them anew.
        "ftnbj", "ftnnar", "ftnrstcont", "ftnrstpg", "ftnrestart", "ftnstart", "ftntj", "aenddoc", "aendnotes",
        "aftnnar", "aftnnrlc", "aftnnruc", "aftnrstcont", "aftnrestart", "aftnstart", "aftnbj", "aftntj",
        "saftnnar", "saftnnrlc", "saftnrstcont", "saftnstart", "sftnnar", "sftnrstcont", "sftnstart", "sftnbj",
        "enddoc", "endnotes", "pnrnot",
        // Which of a table style's parts a table takes and a row's place in its
        // table, which a reader works out from the rows written.
        "tbllkhdrrows", "tbllklastrow", "tbllkhdrcols", "tbllklastcol", "tbllknocolband",
        "tbllknorowband", "lastrow", "irow", "irowband",
        // How many levels of its own a list override has: each is named by its words.
        "listoverridecount",
        // A character style's \additive and the like outside the style sheet.
        "additive", "ssemihidden", "sunhideused", "sqformat", "spriority", "slink", "snext", "sbasedon",
    };
    return words;
}

// The document's words for the numbering and placing of its footnotes and
// endnotes.
const std::unordered_set<std::string_view>& noteNumbering()
{
    static const std::unordered_set<std::string_view> words = [] {
        std::unordered_set<std::string_view> w = {"enddoc", "endnotes", "aenddoc", "aendnotes"};
        static const char* const kinds[] = {
            "bj", "tj", "start", "rstpg", "restart", "rstcont", "nar", "nalc", "nauc", "nrlc", "nruc", "nchi",
            "nchosung", "ncnum", "ndbar", "ndbnum", "ndbnumd", "ndbnumk", "ndbnumt", "nganada", "ngbnum",
            "ngbnumd", "ngbnumk", "ngbnuml", "nzodiac", "nzodiacd", "nzodiacl"};
        static std::vector<std::string> names;
        for (const char* kind : kinds) {
            names.push_back(std::string("ftn") + kind);
            names.push_back(std::string("aftn") + kind);
        }
        for (const std::string& name : names)
            w.insert(name);
        return w;
    }();
    return words;
}

const std::unordered_map<std::string_view, Kw>& keywords()
{
    static const std::unordered_map<std::string_view, Kw> map = {
        {"fonttbl", KwFonttbl}, {"colortbl", KwColortbl}, {"pict", KwPict}, {"pn", KwPn},
        {"listtable", KwListtable}, {"list", KwList}, {"listlevel", KwListlevel},
        {"listoverridetable", KwListoverridetable}, {"listoverride", KwListoverride},
        {"upr", KwUpr}, {"ud", KwUd}, {"shppict", KwShppict}, {"fldrslt", KwFldrslt},
        {"result", KwResult}, {"fldinst", KwFldinst}, {"info", KwInfo},
        {"title", KwInfoText}, {"subject", KwInfoText}, {"author", KwInfoText}, {"manager", KwInfoText},
        {"company", KwInfoText}, {"operator", KwInfoText}, {"category", KwInfoText},
        {"keywords", KwInfoText}, {"comment", KwInfoText}, {"doccomm", KwInfoText},
        {"hlinkbase", KwInfoText}, {"creatim", KwInfoTime}, {"revtim", KwInfoTime},
        {"printim", KwInfoTime}, {"buptim", KwInfoTime}, {"yr", KwTimePart}, {"mo", KwTimePart},
        {"dy", KwTimePart}, {"hr", KwTimePart}, {"min", KwTimePart}, {"sec", KwTimePart},
        // Destinations that hold no document text.
        {"stylesheet", KwSkipDest}, {"header", KwSkipDest},
        {"headerl", KwSkipDest}, {"headerr", KwSkipDest}, {"headerf", KwSkipDest},
        {"footer", KwSkipDest}, {"footerl", KwSkipDest}, {"footerr", KwSkipDest},
        {"footerf", KwSkipDest}, {"footnote", KwSkipDest}, {"annotation", KwSkipDest},
        {"atnid", KwSkipDest}, {"atnauthor", KwSkipDest},
        {"nonshppict", KwSkipDest}, {"objdata", KwSkipDest}, {"shpinst", KwSkipDest},
        {"xe", KwSkipDest}, {"tc", KwSkipDest}, {"txe", KwSkipDest}, {"rxe", KwSkipDest},
        {"bkmkstart", KwSkipDest}, {"bkmkend", KwSkipDest}, {"template", KwSkipDest},
        {"pntext", KwSkipDest}, {"listtext", KwSkipDest}, {"pntxta", KwSkipDest},
        {"pntxtb", KwSkipDest}, {"leveltext", KwSkipDest}, {"levelnumbers", KwSkipDest},
        {"listname", KwSkipDest}, {"falt", KwSkipDest}, {"panose", KwSkipDest},
        {"fname", KwSkipDest}, {"blipuid", KwSkipDest}, {"picprop", KwSkipDest},
        {"nesttableprops", KwNestTableProps}, {"itap", KwItap}, {"ftnsep", KwSkipDest}, {"ftnsepc", KwSkipDest},
        {"ftncn", KwSkipDest}, {"aftnsep", KwSkipDest}, {"aftnsepc", KwSkipDest},
        {"aftncn", KwSkipDest}, {"pgdsctbl", KwSkipDest}, {"revtbl", KwSkipDest},
        {"rsidtbl", KwSkipDest}, {"xmlnstbl", KwSkipDest}, {"filetbl", KwSkipDest},
        {"themedata", KwSkipDest}, {"colorschememapping", KwSkipDest},
        {"datastore", KwSkipDest}, {"latentstyles", KwSkipDest}, {"generator", KwSkipDest},
        {"userprops", KwSkipDest}, {"docvar", KwSkipDest}, {"mmathPr", KwSkipDest},
        {"objclass", KwSkipDest}, {"objname", KwSkipDest}, {"sp", KwSkipDest}, {"object", KwSkipDest},
        {"shptxt", KwSkipDest}, {"do", KwSkipDest}, {"comment", KwSkipDest},
        // Groups that stand in the text but show nothing of their own.
        {"shprslt", KwDiscardDest}, {"nonesttables", KwDiscardDest},
        // document
        {"rtf", KwRtf}, {"ansi", KwAnsi}, {"mac", KwMac}, {"pc", KwPc}, {"pca", KwPca},
        {"ansicpg", KwAnsicpg}, {"deff", KwDeff}, {"deftab", KwDeftab},
        // fonts and colours
        {"f", KwF}, {"fcharset", KwFcharset}, {"cpg", KwCpg}, {"red", KwRed},
        {"green", KwGreen}, {"blue", KwBlue},
        // characters
        {"plain", KwPlain}, {"b", KwB}, {"i", KwI}, {"ul", KwUl}, {"ulnone", KwUlnone},
        {"uld", KwUl}, {"uldb", KwUl}, {"ulw", KwUl}, {"ulwave", KwUl}, {"uldash", KwUl},
        {"uldashd", KwUl}, {"uldashdd", KwUl}, {"ulth", KwUl}, {"ulhwave", KwUl},
        {"ululdbwave", KwUl}, {"ulthd", KwUl}, {"ulthdash", KwUl}, {"ulldash", KwUl},
        {"ulthldash", KwUl}, {"ulthdashd", KwUl}, {"ulthdashdd", KwUl}, {"strike", KwStrike},
        {"striked", KwStriked}, {"fs", KwFs}, {"cf", KwCf}, {"cb", KwCb},
        {"chcbpat", KwCb}, {"highlight", KwHighlight}, {"up", KwUp}, {"dn", KwDn},
        {"super", KwSuper}, {"sub", KwSub}, {"nosupersub", KwNosupersub}, {"caps", KwCaps},
        {"scaps", KwScaps}, {"v", KwV},
        {"lang", KwLanguage}, {"langfe", KwLanguage}, {"langnp", KwLanguage}, {"langfenp", KwLanguage},
        {"alang", KwLanguage}, {"noproof", KwLanguage},
        {"rtlch", KwCharDirection}, {"ltrch", KwCharDirection}, {"loch", KwScriptClass},
        {"hich", KwScriptClass}, {"dbch", KwScriptClass},
        // formats of the text of other scripts
        {"af", KwAssociated}, {"afs", KwAssociated}, {"ab", KwAssociated}, {"ai", KwAssociated},
        {"acf", KwAssociated}, {"aexpnd", KwAssociated}, {"aul", KwAssociated}, {"auld", KwAssociated},
        {"auldb", KwAssociated}, {"aulw", KwAssociated}, {"aulnone", KwAssociated}, {"aup", KwAssociated},
        {"adn", KwAssociated}, {"astrike", KwAssociated}, {"acaps", KwAssociated}, {"ascaps", KwAssociated},
        {"aoutl", KwAssociated}, {"ashad", KwAssociated},
        {"deflang", KwDefLanguage}, {"deflangfe", KwDefLanguage}, {"adeflang", KwDefLanguage},
        // paragraphs
        {"pard", KwPard}, {"rtlpar", KwParaDirection}, {"ltrpar", KwParaDirection}, {"ql", KwQl}, {"qr", KwQr}, {"qc", KwQc}, {"qj", KwQj},
        {"qd", KwQj}, {"li", KwLi}, {"lin", KwLi}, {"ri", KwRi}, {"rin", KwRi}, {"fi", KwFi},
        {"sb", KwSb}, {"sa", KwSa}, {"tx", KwTx}, {"tqr", KwTqr}, {"tqc", KwTqc},
        {"tqdec", KwTqdec}, {"intbl", KwIntbl}, {"pagebb", KwPagebb}, {"ls", KwLs},
        {"ilvl", KwIlvl}, {"sl", KwSl}, {"slmult", KwSlmult}, {"keepn", KwKeepn}, {"keep", KwKeep},
        {"outlinelevel", KwOutlinelevel}, {"s", KwStyle}, {"cs", KwCharStyle}, {"ds", KwSectionStyle},
        {"ts", KwTableStyle},
        // numbering
        {"pnlvlblt", KwPnlvlblt}, {"pnlvlbody", KwPnlvlbody}, {"pnlvlcont", KwPnlvlcont},
        {"pndec", KwPndec}, {"pnucltr", KwPnucltr}, {"pnlcltr", KwPnlcltr},
        {"pnucrm", KwPnucrm}, {"pnlcrm", KwPnlcrm}, {"pnstart", KwPnstart}, {"listid", KwListid},
        {"levelnfc", KwLevelnfc}, {"levelnfcn", KwLevelnfc},
        {"levelstartat", KwLevelstartat},
        // tables
        {"trowd", KwTrowd}, {"cellx", KwCellx}, {"cell", KwCell}, {"row", KwRow},
        {"trgaph", KwTrgaph}, {"trleft", KwTrleft}, {"clbrdrt", KwBorder},
        {"clbrdrl", KwBorder}, {"clbrdrb", KwBorder}, {"clbrdrr", KwBorder},
        {"trbrdrt", KwBorder}, {"trbrdrl", KwBorder}, {"trbrdrb", KwBorder},
        {"trbrdrr", KwBorder}, {"trbrdrh", KwBorder}, {"trbrdrv", KwBorder},
        {"brdrs", KwBrdrStyle}, {"brdrth", KwBrdrStyle}, {"brdrsh", KwBrdrStyle}, {"brdrdb", KwBrdrStyle},
        {"brdrdot", KwBrdrStyle}, {"brdrdash", KwBrdrStyle}, {"brdrhair", KwBrdrStyle},
        {"brdrdashsm", KwBrdrStyle}, {"brdrdashd", KwBrdrStyle}, {"brdrdashdd", KwBrdrStyle},
        {"brdrtriple", KwBrdrStyle}, {"brdrwavy", KwBrdrStyle}, {"brdrwavydb", KwBrdrStyle},
        {"brdrinset", KwBrdrStyle}, {"brdroutset", KwBrdrStyle}, {"brdremboss", KwBrdrStyle},
        {"brdrengrave", KwBrdrStyle}, {"brdrnone", KwBrdrStyle}, {"brdrnil", KwBrdrStyle},
        {"brdrtbl", KwBrdrStyle}, {"brdrw", KwBrdrw}, {"brdrcf", KwBrdrcf},
        {"paperw", KwPageSetting}, {"paperh", KwPageSetting}, {"margl", KwPageSetting},
        {"margr", KwPageSetting}, {"margt", KwPageSetting}, {"margb", KwPageSetting},
        {"gutter", KwPageSetting}, {"landscape", KwPageSetting}, {"facingp", KwPageSetting},
        {"margmirror", KwPageSetting}, {"pgwsxn", KwPageSetting}, {"pghsxn", KwPageSetting},
        {"marglsxn", KwPageSetting}, {"margrsxn", KwPageSetting}, {"margtsxn", KwPageSetting},
        {"margbsxn", KwPageSetting}, {"guttersxn", KwPageSetting}, {"lndscpsxn", KwPageSetting},
        {"titlepg", KwPageSetting}, {"headery", KwPageSetting}, {"footery", KwPageSetting},
        {"pgnstarts", KwPageSetting}, {"pgnstart", KwPageSetting}, {"pgnrestart", KwPageSetting}, {"cols", KwColumns},
        {"column", KwColumnBreak}, {"brdrt", KwParaBorder}, {"brdrl", KwParaBorder},
        {"brdrb", KwParaBorder}, {"brdrr", KwParaBorder}, {"box", KwParaBorder}, {"chbrdr", KwCharBorder},
        {"nestcell", KwNestcell}, {"nestrow", KwNestrow},
        {"clmgf", KwCellWord}, {"clmrg", KwCellWord}, {"clvmgf", KwCellWord}, {"clvmrg", KwCellWord},
        {"clvertalt", KwCellWord}, {"clvertalc", KwCellWord}, {"clvertalb", KwCellWord},
        {"clpadl", KwCellWord}, {"clpadr", KwCellWord}, {"clpadt", KwCellWord}, {"clpadb", KwCellWord},
        {"trkeep", KwRowWord}, {"trkeepfollow", KwRowWord}, {"rtlrow", KwRowWord},
        // A row's fitting, preferred widths, spacing and padding between its
        // cells and indent: carried with the row as read, for other readers.
        {"trautofit", KwRowWord}, {"trftsWidth", KwRowWord}, {"trwWidth", KwRowWord},
        {"trftsWidthB", KwRowWord}, {"trwWidthB", KwRowWord}, {"trftsWidthA", KwRowWord},
        {"trwWidthA", KwRowWord}, {"tblind", KwRowWord}, {"tblindtype", KwRowWord},
        {"trspdl", KwRowWord}, {"trspdr", KwRowWord}, {"trspdt", KwRowWord}, {"trspdb", KwRowWord},
        {"trspdfl", KwRowWord}, {"trspdfr", KwRowWord}, {"trspdft", KwRowWord}, {"trspdfb", KwRowWord},
        {"trpaddl", KwRowWord}, {"trpaddr", KwRowWord}, {"trpaddt", KwRowWord}, {"trpaddb", KwRowWord},
        {"trpaddfl", KwRowWord}, {"trpaddfr", KwRowWord}, {"trpaddft", KwRowWord}, {"trpaddfb", KwRowWord},
        {"clftsWidth", KwCellWord}, {"clwWidth", KwCellWord},
        {"clpadfl", KwCellWord}, {"clpadfr", KwCellWord}, {"clpadft", KwCellWord}, {"clpadfb", KwCellWord},
        // special characters
        {"par", KwPar}, {"line", KwLine}, {"tab", KwTab}, {"page", KwPage}, {"sect", KwSect},
        {"emdash", KwEmdash}, {"endash", KwEndash}, {"bullet", KwBullet},
        {"lquote", KwLquote}, {"rquote", KwRquote}, {"ldblquote", KwLdblquote},
        {"rdblquote", KwRdblquote}, {"emspace", KwEmspace}, {"enspace", KwEnspace},
        {"qmspace", KwQmspace}, {"zwj", KwZwj}, {"zwnj", KwZwnj}, {"ltrmark", KwLtrmark},
        {"rtlmark", KwRtlmark}, {"chftn", KwChftn}, {"chatn", KwChatn},
        // Unicode
        {"u", KwU}, {"uc", KwUc},
        // pictures
        {"pngblip", KwPngblip}, {"jpegblip", KwJpegblip}, {"dibitmap", KwDibitmap},
        {"wbitmap", KwWbitmap}, {"wmetafile", KwOtherPict}, {"emfblip", KwOtherPict},
        {"macpict", KwOtherPict}, {"pmmetafile", KwOtherPict}, {"picw", KwPicw},
        {"pich", KwPich}, {"picwgoal", KwPicwgoal}, {"pichgoal", KwPichgoal},
        {"picscalex", KwPicscalex}, {"picscaley", KwPicscaley},
        {"wbmbitspixel", KwWbmbitspixel}, {"wbmwidthbytes", KwWbmwidthbytes}, {"bin", KwBin},
    };
    return map;
}

// ---------------------------------------------------------------------------
// Pictures

void putLe16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void putLe32(QByteArray& b, qint64 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

qint64 le32(const QByteArray& b, int at)
{
    if (at + 4 > b.size())
        return 0;
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return static_cast<qint32>(v);
}

int le16(const QByteArray& b, int at)
{
    if (at + 2 > b.size())
        return 0;
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// A device-independent bitmap (BITMAPINFOHEADER, colours, bits) as a BMP file.
QImage imageFromDib(const QByteArray& dib)
{
    if (dib.size() < 40)
        return {};
    const qint64 headerSize = le32(dib, 0);
    if (headerSize < 40 || headerSize > dib.size())
        return {};
    const qint64 width = le32(dib, 4);
    const qint64 height = le32(dib, 8);
    const int bitCount = le16(dib, 14);
    const qint64 compression = le32(dib, 16);
    qint64 coloursUsed = le32(dib, 32);
    if (width <= 0 || width > 32768 || height == 0 || height > 32768 || height < -32768)
        return {};
    if (width * std::abs(height) > kMaxPicturePixels)
        return {};
    if (coloursUsed < 0 || coloursUsed > 256)
        return {};
    if (coloursUsed == 0 && bitCount <= 8)
        coloursUsed = qint64(1) << bitCount;
    qint64 masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    const qint64 offset = 14 + headerSize + masks + coloursUsed * 4;
    QByteArray file;
    file.reserve(dib.size() + 14);
    file.append("BM");
    putLe32(file, dib.size() + 14);
    putLe32(file, 0);
    putLe32(file, offset);
    file.append(dib);
    QImage image;
    image.loadFromData(file, "BMP");
    return image;
}

// A device-dependent bitmap (\wbitmap): rows top-down, `widthBytes` each.
QByteArray dibFromDdb(const PictState& p)
{
    const int bits = p.bitsPixel;
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || p.picw <= 0
        || p.pich <= 0 || p.picw > 32768 || p.pich > 32768)
        return {};
    const qint64 stride = p.widthBytes > 0 ? p.widthBytes : ((qint64(p.picw) * bits + 15) / 16) * 2;
    if (stride * p.pich > p.data.size() || stride * 8 < qint64(p.picw) * bits)
        return {};
    const qint64 dibStride = ((qint64(p.picw) * bits + 31) / 32) * 4;
    QByteArray dib;
    putLe32(dib, 40);
    putLe32(dib, p.picw);
    putLe32(dib, -p.pich); // top-down
    putLe16(dib, 1);
    putLe16(dib, bits);
    putLe32(dib, 0);
    putLe32(dib, dibStride * p.pich);
    putLe32(dib, 2835);
    putLe32(dib, 2835);
    putLe32(dib, 0);
    putLe32(dib, 0);
    if (bits <= 8) {
        const int n = 1 << bits;
        for (int i = 0; i < n; ++i) {
            const int g = n == 1 ? 0 : i * 255 / (n - 1);
            dib.append(char(g));
            dib.append(char(g));
            dib.append(char(g));
            dib.append(char(0));
        }
    }
    for (int y = 0; y < p.pich; ++y) {
        QByteArray row = p.data.mid(stride * y, std::min(stride, dibStride));
        row.resize(dibStride, '\0');
        dib.append(row);
    }
    return dib;
}

// ---------------------------------------------------------------------------
// The parser

class Parser {
public:
    Parser(const QChar* data, qsizetype size, bool bytes)
        : p_(data), end_(data + size), bytes_(bytes)
    {
    }

    void run();

    std::vector<Item> items;
    std::vector<QTextCharFormat> formats;
    std::vector<Picture> pictures;
    // The colour of the colour table's entry `index`; an invalid colour for auto or none.
    [[nodiscard]] QColor colour(int index) const
    {
        return index > 0 && std::size_t(index) < colours_.size() ? colours_[std::size_t(index)] : QColor();
    }
    // Its words beyond red, green and blue (a theme colour's), "" for none.
    [[nodiscard]] QString colourWordsAt(int index) const
    {
        return index > 0 && std::size_t(index) < colourWords_.size() ? colourWords_[std::size_t(index)] : QString();
    }
    // The information group's entries (see rtf::documentInfo); whether there was one.
    QMap<QString, QString> info;
    bool infoSeen = false;
    bool damaged = false;
    // Parts of the document that are read past and so not kept, counted by kind
    // ("bookmarks", "headers", ...).
    std::map<QString, int> unkept;
    // Parts of the document carried unchanged (rtf::KeptPart), by their number here.
    QList<KeptPart> kept;
    // The style sheet is carried: the paragraphs keep the numbers of their styles.
    bool styleSheetKept = false;
    // The words of the fonts read beyond their names (rtf::fontWords), by name.
    QMap<QString, QString> fontWords;
    // The document's words for its notes' numbering ("\\ftnstart5\\ftnnrlc").
    QString noteNumberingWords;
    // The document's default languages ("\\deflang1031\\deflangfe1041").
    QString defaultLanguages;
    // The document's default font (\\deff) as rtf::documentFont keeps it; "" when the
    // font table has no such font.
    [[nodiscard]] QString defaultFontKey() const
    {
        const auto it = fonts_.find(defaultFont_);
        return it == fonts_.end() || it->second.name.isEmpty() ? QString() : it->second.ownKey();
    }
    // The words of the fonts of the document the text goes into, by name (an
    // insert's): a font read of one of their names with other words is a font of
    // its own, as a second of one name in one file is.
    std::map<QString, QString> documentFontWords;
    // The numbers the styles read here have in the document the text goes into
    // (paragraph styles, character styles); a style not there is dropped.
    std::map<int, int> paragraphStyles;
    std::map<int, int> characterStyles;
    std::map<int, int> tableStyles;
    bool stylesAsRead = false;

private:
    // tokens
    void controlWord();
    void controlSymbol(QChar c);
    void openGroup();
    void closeGroup();
    void text(const QChar* from, const QChar* to);
    void skipRest();
    void skipCurrentGroup();
    // Counts a destination of the document's own that is read past: a bookmark,
    // a header or footer, a footnote, a comment, an index or contents entry.
    void noteUnkept(const QByteArray& destination);
    // Counts what a drawing shape read past held: the shape itself (a text frame
    // when it has text of its own), and the pictures, fields and shapes inside it.
    void noteShapes(QStringView group);
    // Passes over the destination group `word` begins, counting the shapes it held.
    void skipGroupNoting(const QByteArray& word);
    // Carries the destination group being read, whose first word is `word`, with
    // the document when it is one to carry: true when it was taken (and passed over).
    bool carryGroup(const QByteArray& word, bool star);
    // Adds a part to carry, read in font `font` with \uc `uc`; one that stands in
    // the text waits for the next character.
    int addKept(KeptPart part, QStringView rtf, int font, int uc, bool inText);
    // The group's RTF in 7 bits: the bytes of code pages and characters outside
    // ASCII as \uN; the fonts and colours it names are noted in `part`.
    QString portableRtf(QStringView rtf, KeptPart& part, int font, int uc) const;
    bool bodyStarted() const;
    // The group of a carried field has ended. A field that shows no text has
    // nothing for its instruction to stand around: the whole group is carried
    // before the next character instead.
    void fieldEnded(const Group& field);
    void finish();

    // text
    void flushBytes();
    bool awaitsTrailByte() const;
    void addByte(unsigned char b);
    void appendText(QStringView s);
    void appendChar(char16_t c) { appendText(QStringView(&c, 1)); }
    void flushRun();
    int formatIndex(const CharState& s);
    int currentCodePage() const;

    // structure
    void endParagraph(bool cell, int depth = -1);
    void endCell();
    void addCell();
    void endRow();
    // The paragraphs held after an open row join its cell: the row goes on.
    void joinHeld();
    // A row's or a cell's words past what a row carries are left out: named once a row.
    void nameRowWordsPast()
    {
        if (!rowDef_.wordsPast)
            ++unkept[QStringLiteral("table rows' layout settings")];
        rowDef_.wordsPast = true;
    }
    void closeTable();
    // Adds row_ to the open table when the document's grid stays within its
    // limit; otherwise the table so far is closed and the row's content
    // follows as plain paragraphs.
    void addRow();
    Para takePara(bool complete);
    ListRef listFor(const ParaState& p) const;

    // destinations
    void fontText(QStringView s);
    void commitFont();
    // A font's classification ({\\*\\panose ...}) or its other name ({\\*\\falt ...})
    // opening in the font table: carried with the font's words (true), or not such a group.
    bool keepFontGroup();
    void colourText(QStringView s);
    void pictHex(QStringView s);
    void finishPict(const Group& ended);
    // Hidden text (\\v) is not shown: it is carried, at its place, as the group
    // "{\\v ...}" it makes with its formats.
    void flushHidden();
    void groupEnded(const Group& ended);

    void handleKeyword(Kw kw, bool hasParam, int param, bool first);

    Group& top() { return stack_.back(); }
    const Group& top() const { return stack_.back(); }

    const QChar* p_;
    const QChar* end_;
    bool bytes_;
    std::vector<Group> stack_;
    bool started_ = false;
    bool done_ = false;

    // document
    int ansiCodePage_ = 1252;
    int defaultFont_ = 0; // \deff; font 0 when the document names none
    std::map<int, FontEntry> fonts_;
    std::map<QString, QString> firstFontWords_; // the words of the first font read of each name
    std::vector<QColor> colours_; // invalid colour: auto
    // Each colour's other words (its theme, tint and shade), and those of the entry being read.
    std::vector<QString> colourWords_;
    QString colourWordsRead_;
    // A word of the font or colour table as the table gave it ("\\fprq2").
    QString tableWord(bool hasParam, int param) const
    {
        return QLatin1Char('\\') + QString::fromLatin1(word_) + (hasParam ? QString::number(param) : QString());
    }
    bool colourTableSeen_ = false;

    // font table entry being read
    int fontNumber_ = -1;
    FontEntry fontEntry_;
    QString fontName_;
    bool fontPending_ = false;

    // colour table entry being read
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourSet_ = false;

    // list table
    std::map<int, std::vector<int>> listLevels_; // list id -> level number formats
    std::map<int, std::vector<int>> listStarts_; // list id -> levels' first numbers
    std::map<int, int> listOverrides_; // \ls -> list id
    std::map<int, int> listParts_; // list id -> its group, carried (a KeptPart's number)
    std::vector<int> levels_;
    std::vector<int> levelStarts_;
    int levelStart_ = 1;
    int listId_ = 0;
    int overrideList_ = 0;
    int overrideLs_ = 0;
    bool overrideOwn_ = false; // the override read has levels or starts of its own
    std::set<int> ownOverrides_; // the \\ls of those

    // picture being read
    PictState pict_;
    qint64 decodedPixels_ = 0;

    // text
    QByteArray pendingBytes_;
    int pendingCodePage_ = 1252;
    bool leadOpen_ = false; // the last pending byte is a lead byte without its trail
    int ucSkip_ = 0;
    QString runText_;
    CharState runState_;
    bool runOpen_ = false;
    std::vector<Run> runs_;
    QHash<QByteArray, int> formatIndex_;
    // Fields and the information group.
    QByteArray word_; // the control word being handled
    QString fieldInst_;
    std::vector<QString> links_;
    QHash<QString, int> linkIndex_;
    QString infoKey_;
    QString infoValue_;
    // Carried parts waiting for the character they stand before.
    std::vector<int> pendingKept_;
    // Hidden text read since the last shown character, and its formats.
    QString hiddenText_;
    CharState hiddenState_;
    // The formats of the last shown text.
    CharState shownState_;
    // True while a group closed by its brace ends (not one cut off by the file's end).
    bool groupClosed_ = false;
    // The carried fields (their numbers) that some text or picture shows.
    std::set<int> fieldsShown_;
    // A section break was read in the text: what is written in the head from now
    // on (headers, footers) is a later section's.
    bool laterSection_ = false;
    // After a section break: nothing has come yet (`sectionBreak_`), or a section
    // has begun after it (`sectionBegun_`), and whether a paragraph has ended in it.
    bool sectionBreak_ = false;
    bool sectionBegun_ = false;
    bool sectionHasParagraph_ = false;
    // Anything but the document's end after a section break begins a section.
    void beginSection()
    {
        if (sectionBreak_ && !stack_.empty() && top().dest == Dest::Text && !top().nestedRtf) {
            sectionBreak_ = false;
            sectionBegun_ = true;
            sectionHasParagraph_ = false;
        }
    }
    // A section begun after a break that ends with no paragraph of its own holds
    // an empty one (as other word processors read it).
    void endSection()
    {
        if (sectionBegun_ && !sectionHasParagraph_ && runs_.empty() && !(runOpen_ && !runText_.isEmpty())
            && pendingKept_.empty() && !tableOpen_)
            endParagraph(false);
        sectionBegun_ = false;
    }
    // The section styles the text applies, each named once.
    std::set<int> sectionStyles_;
    // The page settings of the document and its first section (page size,
    // margins, a turned or mirrored page, the first page's own header): carried
    // in the head as one part, its number (-1: none read yet), and each of them.
    int pageSettings_ = -1;
    QSet<QString> firstPageSettings_;
    // The later section being read has a setting the first has not, named already.
    bool laterSettingsNamed_ = false;
    // The section being read is laid out in columns, named already.
    bool columnsNamed_ = false;
    // The table inside the cell being read is named already.
    // \chbrdr was read: the border style after it is a character's.
    bool charBorder_ = false;
    // Counts the formatting the editor does not carry, where the word read
    // (word_) switches it on: true when the word is one of that formatting's.
    bool noteFormatting(bool hasParam, int param);
    // A control word the reader has no meaning for (word_) in the text: counted
    // by name unless it is formatting counted by kind or one read past with
    // nothing lost (passedWords).
    void noteWord(bool hasParam, int param);
public:
    // The control words of the text that were read past, by name, with their counts.
    std::map<QByteArray, int> unknownWords_;
private:

    // tables
    RowDef rowDef_;
    int pendingTabKind_ = 0;
    bool tableOpen_ = false;
    // Paragraphs outside the table read after a row began and before its \row.
    std::vector<Para> held_;
    Table table_;
    Row row_;
    Cell cell_;
    // The tables open inside the open cell, the outermost first (at depth 2), and
    // the row definition of the table around the one whose row's words are read
    // ({\\*\\nesttableprops} up to \\nestrow).
    struct Nested {
        Table table;
        Row row;
        Cell cell;
    };
    std::vector<Nested> nest_;
    std::optional<RowDef> outerRowDef_;
    // The row's definition before a \trowd that restated it in the middle of the row.
    std::optional<RowDef> restated_;
    // The farthest last edge of the row's definitions before its last one.
    int restatedRight_ = std::numeric_limits<int>::min();
    int paragraphDepth() const;
    Cell& cellAt(int depth);
    void closeNestedTo(int depth);
    void endNestedCell(int depth = -1);
    void endNestedRow();
    qsizetype tableCells_ = 0;
    std::size_t tableWidest_ = 0;  // cells of the widest row of the open table
    qint64 documentCells_ = 0;     // grid cells of the tables already closed
};

void Parser::run()
{
    while (p_ < end_ && !done_) {
        const QChar c = *p_;
        if (c == u'{') {
            beginSection();
            ++p_;
            openGroup();
        } else if (c == u'}') {
            ++p_;
            closeGroup();
        } else if (c == u'\\') {
            ++p_;
            if (p_ >= end_) {
                damaged = true;
                break;
            }
            const QChar n = *p_;
            beginSection();
            if ((n >= u'a' && n <= u'z') || (n >= u'A' && n <= u'Z'))
                controlWord();
            else {
                ++p_;
                controlSymbol(n);
            }
        } else {
            const QChar* from = p_;
            while (p_ < end_) {
                const char16_t ch = p_->unicode();
                if (ch == u'{' || ch == u'}' || ch == u'\\')
                    break;
                ++p_;
            }
            if (std::any_of(from, p_, [](QChar ch) { return ch != u'\r' && ch != u'\n'; }))
                beginSection();
            text(from, p_);
        }
    }
    if (!done_ && started_) {
        // A truncated document keeps what it had: close what is open.
        damaged = true;
        flushBytes();
        while (stack_.size() > 1) {
            Group ended = std::move(stack_.back());
            stack_.pop_back();
            groupEnded(ended);
        }
        finish();
    }
}

// The end of the document: the open paragraph (and table) become the last ones.
void Parser::finish()
{
    done_ = true;
    flushBytes();
    flushRun();
    if (tableOpen_) {
        if (!runs_.empty() && !stack_.empty() && top().para.inTable)
            endCell();
        closeTable();
    }
    endSection();
    Para last = takePara(false);
    items.emplace_back(std::move(last));
}

void Parser::openGroup()
{
    flushBytes();
    ucSkip_ = 0;
    if (!started_) {
        started_ = true;
        stack_.push_back(Group{});
        top().start = p_ - 1;
        return;
    }
    if (stack_.size() >= std::size_t(RtfReader::kMaxDepth)) {
        // Too deep: the group and everything in it is passed over.
        skipRest();
        return;
    }
    if (stack_.empty()) {
        stack_.push_back(Group{});
        top().start = p_ - 1;
        return;
    }
    Group g = top();
    g.star = false;
    g.firstWord = true;
    g.start = p_ - 1;
    stack_.push_back(std::move(g));
}

void Parser::closeGroup()
{
    flushBytes();
    ucSkip_ = 0;
    if (stack_.empty())
        return;
    if (stack_.size() == 1) {
        finish(); // the document's closing brace: what follows is not read
        stack_.pop_back();
        return;
    }
    Group ended = std::move(stack_.back());
    stack_.pop_back();
    groupClosed_ = true;
    groupEnded(ended);
    groupClosed_ = false;
}

// Passes over the rest of the group p_ stands in, to and with its closing
// brace; \bin data included.
void Parser::skipRest()
{
    int depth = 1;
    while (p_ < end_) {
        const char16_t c = p_->unicode();
        if (c == u'{') {
            ++depth;
            ++p_;
        } else if (c == u'}') {
            ++p_;
            if (--depth == 0)
                return;
        } else if (c == u'\\') {
            ++p_;
            if (p_ >= end_)
                break;
            const char16_t n = p_->unicode();
            if ((n >= u'a' && n <= u'z') || (n >= u'A' && n <= u'Z')) {
                const QChar* w = p_;
                while (p_ < end_ && ((p_->unicode() >= u'a' && p_->unicode() <= u'z')
                                     || (p_->unicode() >= u'A' && p_->unicode() <= u'Z')))
                    ++p_;
                const bool isBin = (p_ - w) == 3 && w[0] == u'b' && w[1] == u'i' && w[2] == u'n';
                qint64 value = 0;
                bool neg = false;
                if (p_ < end_ && *p_ == u'-') {
                    neg = true;
                    ++p_;
                }
                while (p_ < end_ && p_->isDigit() && p_->unicode() < 0x80) {
                    value = std::min<qint64>(value * 10 + (p_->unicode() - u'0'), INT_MAX);
                    ++p_;
                }
                if (p_ < end_ && *p_ == u' ')
                    ++p_;
                if (isBin && !neg)
                    p_ += std::min<qint64>(value, end_ - p_);
            } else {
                ++p_;
            }
        } else {
            ++p_;
        }
    }
    damaged = true;
}

// Drops the group being read: its state goes, the rest of its text is passed over.
void Parser::noteUnkept(const QByteArray& destination)
{
    static const std::unordered_map<std::string_view, const char*> kinds = {
        {"bkmkstart", "bookmarks"}, {"header", "headers"}, {"headerl", "headers"}, {"headerr", "headers"},
        {"headerf", "headers"},     {"footer", "footers"}, {"footerl", "footers"}, {"footerr", "footers"},
        {"footerf", "footers"},     {"footnote", "footnotes"}, {"annotation", "comments"},
        {"xe", "index entries"},    {"tc", "table of contents entries"}, {"object", "objects"},
    };
    const std::string_view name(destination.constData(), size_t(destination.size()));
    const auto kind = kinds.find(name);
    if (kind != kinds.end()) {
        ++unkept[QString::fromLatin1(kind->second)];
        return;
    }
    // Any other destination that was not carried is named, but what a save
    // states anew and what stands inside a group that is named or carried whole
    // (a shape's replacement, a field's instruction, a document inside the document).
    if (restated().count(name) || stack_.empty() || top().nestedRtf)
        return;
    for (const Group& g : stack_)
        if (g.dest == Dest::Discard || g.dest == Dest::FieldInst)
            return;
    ++unkept[QStringLiteral("other parts")];
}

void Parser::noteWord(bool hasParam, int param)
{
    const std::string_view name(word_.constData(), std::size_t(word_.size()));
    // The numbering of the document's footnotes and endnotes (their first
    // number, their kind of numerals, where they stand): carried for the save
    // to give back, as the notes are.
    if (stack_.size() == 1 && !bodyStarted() && noteNumbering().count(name)) {
        if (noteNumberingWords.size() < 512)
            noteNumberingWords += QLatin1Char('\\') + QString::fromLatin1(word_) + (hasParam ? QString::number(param) : QString());
        return;
    }
    if (noteFormatting(hasParam, param) || passedWords().count(name))
        return;
    // A word only counts where its text would: a group of another program's
    // that is named or carried whole holds its own.
    for (const Group& g : stack_)
        if (g.dest == Dest::Discard || g.dest == Dest::FieldInst || g.nestedRtf)
            return;
    ++unknownWords_[word_];
}

void Parser::skipGroupNoting(const QByteArray& word)
{
    const QByteArray destination = word;
    const QChar* from = p_;
    skipCurrentGroup();
    if (destination == "shpinst" || destination == "do")
        noteShapes(QStringView(from, p_));
}

void Parser::noteShapes(QStringView group)
{
    // The control words of the group's text: "\\pict" as a word, not the start of
    // "\\picture" or a letter of text.
    const auto count = [group](QStringView word) {
        int n = 0;
        for (qsizetype at = group.indexOf(word); at >= 0; at = group.indexOf(word, at + 1)) {
            const qsizetype after = at + word.size();
            const bool escaped = at > 0 && group[at - 1] == u'\\';
            if (!escaped && (after >= group.size() || !group[after].isLetter()))
                ++n;
        }
        return n;
    };
    const int frames = count(u"\\shptxt");
    const int shapes = 1 + count(u"\\shpinst") + count(u"\\do");
    if (frames > 0)
        unkept[QStringLiteral("text frames")] += frames;
    if (shapes > frames)
        unkept[QStringLiteral("drawing shapes")] += shapes - frames;
    if (const int pictures = count(u"\\pict"); pictures > 0)
        unkept[QStringLiteral("pictures")] += pictures;
    if (const int fields = count(u"\\field"); fields > 0)
        unkept[QStringLiteral("fields")] += fields;
}

bool Parser::bodyStarted() const
{
    return !items.empty() || !runs_.empty() || runOpen_ || tableOpen_ || !cell_.paras.empty()
           || !row_.cells.empty() || !pendingKept_.empty();
}

bool Parser::carryGroup(const QByteArray& word, bool star)
{
    enum Place { InText, InHead };
    struct Known {
        const char* kind;
        Place place;
    };
    // The destinations carried by name, with what the user is told when one is left out.
    static const std::unordered_map<std::string_view, Known> known = {
        {"bkmkstart", {"bookmark", InText}}, {"bkmkend", {"", InText}},
        {"header", {"header", InHead}},      {"headerl", {"header", InHead}},
        {"headerr", {"header", InHead}},     {"headerf", {"header", InHead}},
        {"footer", {"footer", InHead}},      {"footerl", {"footer", InHead}},
        {"footerr", {"footer", InHead}},     {"footerf", {"footer", InHead}},
        {"footnote", {"footnote", InText}},  {"annotation", {"comment", InText}},
        {"atnid", {"", InText}},             {"atnauthor", {"", InText}},
        {"atndate", {"", InText}},           {"atnref", {"", InText}},
        {"atrfstart", {"", InText}},         {"atrfend", {"", InText}},
        {"atnparent", {"", InText}},         {"atntime", {"", InText}},
        {"xe", {"index entry", InText}},     {"tc", {"table of contents entry", InText}},
        {"tcn", {"table of contents entry", InText}},
        // An embedded object (an equation, a sheet) with the picture of its last look.
        {"object", {"object", InText}},
        {"ftnsep", {"", InHead}},            {"ftnsepc", {"", InHead}},
        {"ftncn", {"", InHead}},             {"aftnsep", {"", InHead}},
        {"aftnsepc", {"", InHead}},          {"aftncn", {"", InHead}},
        {"pgdsctbl", {"", InHead}},
        // The paragraph styles the paragraphs name (\s), their names and formats.
        {"stylesheet", {"", InHead}},
    };
    if (stack_.size() < 2 || stack_[stack_.size() - 2].dest != Dest::Text || top().nestedRtf || !top().start)
        return false;
    const std::string_view name(word.constData(), std::size_t(word.size()));
    const auto it = known.find(name);
    // Every other destination (with \\* or a known one without) is carried as
    // another program's part, but what this writer states anew.
    (void)star;
    if (it == known.end() && restated().count(name))
        return false;
    // The document is written as one section: a later section's header or footer
    // would become the first's. It is named as left out instead.
    if (it != known.end() && it->second.place == InHead && laterSection_)
        return false;
    KeptPart part;
    if (it != known.end()) {
        part.kind = QLatin1String(it->second.kind);
        part.head = it->second.place == InHead;
    } else {
        // Another program's destination: in the head when it stands before the text.
        part.head = stack_.size() == 2 && !bodyStarted();
        part.kind = part.head ? QString() : QStringLiteral("other part");
    }
    const QChar* start = top().start;
    const int font = top().chr.font;
    const int uc = top().uc;
    const bool wasDamaged = damaged;
    skipRest();
    const bool closed = !(damaged && !wasDamaged);
    stack_.pop_back();
    if (!closed) {
        // A group cut off by the end of the file is not written back half.
        noteUnkept(word);
        return true;
    }
    const bool inText = !part.head;
    addKept(std::move(part), QStringView(start, p_), font, uc, inText);
    if (word == "stylesheet")
        styleSheetKept = true;
    return true;
}

void Parser::fieldEnded(const Group& field)
{
    const int number = field.chr.field;
    const bool showing = runOpen_ && !runText_.isEmpty() && fieldChain(kept, runState_.field).contains(number);
    if (showing || fieldsShown_.count(number) || number >= kept.size() || !groupClosed_ || !field.start || stack_.empty()
        || top().dest != Dest::Text)
        return;
    // The parts read inside the field after its instruction (another program's
    // data after the result) are in the field's group now, not parts of their own.
    std::erase_if(pendingKept_, [&](int n) {
        if (n <= number || n >= kept.size())
            return false;
        kept[n].rtf.clear();
        return true;
    });
    KeptPart& part = kept[number];
    part.fonts.clear();
    part.colours.clear();
    part.rtf = portableRtf(QStringView(field.start, p_), part, field.chr.font, field.uc);
    pendingKept_.push_back(number);
}

int Parser::addKept(KeptPart part, QStringView rtf, int font, int uc, bool inText)
{
    // Hidden text read before the part stands before it.
    flushHidden();
    part.rtf = portableRtf(rtf, part, font, uc);
    const int number = int(kept.size());
    kept.append(std::move(part));
    if (inText)
        pendingKept_.push_back(number);
    return number;
}

QString Parser::portableRtf(QStringView rtf, KeptPart& part, int font, int uc) const
{
    // `uc` is the fallback length of the file read; `outUc` the one a reader of the
    // written group goes by (the writer's \uc1 and the group's own \uc words).
    struct Scope {
        int uc;
        int outUc;
        int font;
    };
    std::vector<Scope> scopes{{uc, 1, font}};
    QString out;
    out.reserve(rtf.size());
    int skip = 0; // characters of a \uN fallback still to come
    QByteArray bytes;
    int codePage = ansiCodePage_;
    auto fontCodePage = [this](int f) {
        const auto it = fonts_.find(f >= 0 ? f : defaultFont_);
        return it != fonts_.end() && it->second.codePage != 0 ? it->second.codePage : ansiCodePage_;
    };
    auto unicode = [&](char16_t ch) {
        out += QStringLiteral("\\u%1").arg(ch > 0x7FFF ? int(ch) - 0x10000 : int(ch));
        const int fallback = scopes.back().outUc;
        out += fallback == 0 ? QStringLiteral(" ") : QString(fallback, u'?');
    };
    auto flush = [&] {
        if (bytes.isEmpty())
            return;
        const QString text = decodeCodePage(codePage, bytes);
        bytes.clear();
        for (const QChar ch : text) {
            if (ch.unicode() < 0x80)
                out += QStringLiteral("\\'%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
            else
                unicode(ch.unicode());
        }
    };
    auto addByte = [&](int b) {
        const int cp = fontCodePage(scopes.back().font);
        if (!bytes.isEmpty() && cp != codePage)
            flush();
        codePage = cp;
        bytes.append(char(b));
    };
    auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    auto hexValue = [](QChar c) {
        const char16_t h = c.unicode();
        if (h >= u'0' && h <= u'9')
            return h - u'0';
        if (h >= u'a' && h <= u'f')
            return h - u'a' + 10;
        if (h >= u'A' && h <= u'F')
            return h - u'A' + 10;
        return -1;
    };
    qsizetype i = 0;
    const qsizetype n = rtf.size();
    while (i < n) {
        const QChar c = rtf[i];
        if (c == u'{' || c == u'}') {
            flush();
            if (c == u'{')
                scopes.push_back(scopes.back());
            else if (scopes.size() > 1)
                scopes.pop_back();
            out += c;
            skip = 0;
            ++i;
        } else if (c == u'\\' && i + 1 < n && letter(rtf[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && letter(rtf[j]))
                ++j;
            const QStringView name = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k + 1 < n && rtf[k] == u'-' && digit(rtf[k + 1]))
                ++k;
            while (k < n && digit(rtf[k]))
                ++k;
            const bool hasNumber = k > j && digit(rtf[k - 1]);
            const int number = hasNumber ? int(std::clamp<qint64>(rtf.mid(j, k - j).toLongLong(), INT_MIN, INT_MAX)) : 0;
            qsizetype e = k < n && rtf[k] == u' ' ? k + 1 : k;
            if (name == u"bin") {
                flush();
                e = std::min(n, e + std::max(number, 0));
                out += rtf.mid(i, e - i);
                i = e;
                continue;
            }
            if (skip > 0) {
                // The fallback of a \uN read is left out: the character is written
                // with a fallback of its own.
                --skip;
                i = e;
                continue;
            }
            flush();
            if (name == u"u" && hasNumber) {
                unicode(char16_t(number < 0 ? number + 65536 : number));
                skip = scopes.back().uc;
                i = e;
                continue;
            }
            {
                if (name == u"uc" && hasNumber) {
                    scopes.back().uc = std::clamp(number, 0, 16);
                    scopes.back().outUc = scopes.back().uc;
                } else if (name == u"f" && hasNumber) {
                    scopes.back().font = number;
                }
                if (hasNumber && isFontWord(name)) {
                    const auto f = fonts_.find(number);
                    // A font of its own of a name is that font in the part too.
                    if (f != fonts_.end())
                        part.fonts.insert(number, f->second.ownKey());
                }
                if (hasNumber && isColourWord(name) && number > 0 && std::size_t(number) < colours_.size()) {
                    part.colours.insert(number, colours_[std::size_t(number)]);
                    if (!colourWords_[std::size_t(number)].isEmpty())
                        part.colourWords.insert(number, colourWords_[std::size_t(number)]);
                }
            }
            out += rtf.mid(i, e - i);
            i = e;
        } else if (c == u'\\' && i + 1 < n && rtf[i + 1] == u'\'') {
            qsizetype j = i + 2;
            int v = 0;
            while (j < n && j < i + 4 && hexValue(rtf[j]) >= 0)
                v = v * 16 + hexValue(rtf[j++]);
            if (skip > 0) {
                --skip;
            } else if (j > i + 2) {
                addByte(v);
            }
            i = j;
        } else if (c == u'\\') {
            flush();
            if (skip > 0)
                --skip;
            else
                out += rtf.mid(i, std::min<qsizetype>(2, n - i));
            i += 2;
        } else if (c == u'\r' || c == u'\n') {
            out += c;
            ++i;
        } else {
            if (skip > 0) {
                --skip;
            } else if (c.unicode() >= 0x80 && bytes_) {
                addByte(c.unicode() & 0xFF);
            } else if (c.unicode() >= 0x80) {
                flush();
                unicode(c.unicode());
            } else {
                flush();
                out += c;
            }
            ++i;
        }
    }
    flush();
    return out;
}

void Parser::skipCurrentGroup()
{
    skipRest();
    if (stack_.size() == 1)
        finish(); // the document's own group: nothing of it is read after this
    stack_.pop_back();
}

void Parser::controlWord()
{
    char name[33];
    int len = 0;
    while (p_ < end_) {
        const char16_t c = p_->unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            break;
        if (len < 32)
            name[len++] = char(c);
        ++p_;
    }
    bool hasParam = false;
    bool negative = false;
    qint64 value = 0;
    if (p_ < end_ && *p_ == u'-' && p_ + 1 < end_ && p_[1].unicode() >= u'0'
        && p_[1].unicode() <= u'9') {
        negative = true;
        ++p_;
    }
    while (p_ < end_ && p_->unicode() >= u'0' && p_->unicode() <= u'9') {
        hasParam = true;
        value = std::min<qint64>(value * 10 + (p_->unicode() - u'0'), qint64(INT_MAX) + 1);
        ++p_;
    }
    if (p_ < end_ && *p_ == u' ')
        ++p_;
    if (negative)
        value = -value;
    const int param = int(std::clamp<qint64>(value, INT_MIN, INT_MAX));

    const std::string_view word(name, std::size_t(len));
    word_ = QByteArray(name, len);
    const auto it = keywords().find(word);
    Kw kw = it == keywords().end() ? KwUnknown : it->second;
    // The section's page numbering (its numerals, continuing from the section
    // before, the number's place and the chapter in it) goes with the page's
    // settings, however many kinds of numerals there are.
    if (kw == KwUnknown && word.size() > 3 && word.substr(0, 3) == "pgn" && !passedWords().count(word))
        kw = KwPageSetting;

    if (kw == KwBin) {
        flushBytes();
        const qint64 n = hasParam && param > 0 ? std::min<qint64>(param, end_ - p_) : 0;
        if (stack_.empty()) {
            p_ += n;
            return;
        }
        if (top().dest == Dest::Pict) {
            QByteArray& d = pict_.data;
            if (d.size() + n <= kMaxPictureBytes) {
                for (qint64 i = 0; i < n; ++i)
                    d.append(char(p_[i].unicode() & 0xFF));
            }
        }
        p_ += n;
        if (ucSkip_ > 0)
            --ucSkip_;
        return;
    }

    flushBytes();
    if (stack_.empty())
        return; // a word before the first brace
    Group& g = top();
    const bool first = g.firstWord;
    g.firstWord = false;

    if (ucSkip_ > 0 && kw != KwPar && kw != KwCell && kw != KwRow) {
        // A control word inside the \uN fallback counts as one character.
        --ucSkip_;
        return;
    }

    if (first && kw == KwSkipDest && keepFontGroup())
        return;
    // An unknown destination after \* is passed over whole.
    if (g.star && first && (kw == KwUnknown || kw == KwSkipDest)) {
        if (carryGroup(word_, true))
            return;
        noteUnkept(word_);
        skipGroupNoting(word_);
        return;
    }
    handleKeyword(kw, hasParam, param, first);
}

void Parser::controlSymbol(QChar c)
{
    if (c == u'\'') {
        // \'hh: one byte of the code page
        int v = 0;
        int digits = 0;
        while (digits < 2 && p_ < end_) {
            const char16_t h = p_->unicode();
            int d;
            if (h >= u'0' && h <= u'9')
                d = h - u'0';
            else if (h >= u'a' && h <= u'f')
                d = h - u'a' + 10;
            else if (h >= u'A' && h <= u'F')
                d = h - u'A' + 10;
            else
                break;
            v = v * 16 + d;
            ++digits;
            ++p_;
        }
        if (digits == 0 || stack_.empty())
            return;
        if (ucSkip_ > 0) {
            --ucSkip_;
            return;
        }
        addByte(static_cast<unsigned char>(v));
        return;
    }
    if ((c == u'\\' || c == u'{' || c == u'}') && awaitsTrailByte() && ucSkip_ == 0) {
        // The trail byte of a double-byte character that is "\\", "{" or "}"
        // comes escaped ("\'95\\" is one character of code page 932).
        addByte(static_cast<unsigned char>(c.unicode()));
        return;
    }
    flushBytes();
    if (stack_.empty())
        return;
    Group& g = top();
    if (c == u'*') {
        if (g.firstWord)
            g.star = true;
        return;
    }
    g.firstWord = false;
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    switch (c.unicode()) {
    case u'\\':
    case u'{':
    case u'}':
        appendChar(c.unicode());
        break;
    case u'~': appendChar(0x00A0); break;
    case u'-': appendChar(0x00AD); break;
    case u'_': appendChar(0x2011); break;
    case u'\t': appendChar(u'\t'); break;
    case u'\r':
    case u'\n':
        handleKeyword(KwPar, false, 0, false);
        break;
    default:
        break; // \| \: and the like: nothing to show
    }
}

void Parser::text(const QChar* from, const QChar* to)
{
    if (stack_.empty())
        return; // text before the first brace
    const QChar* run = from;
    auto emitRun = [&](const QChar* a, const QChar* b) {
        if (a < b) {
            flushBytes();
            appendText(QStringView(a, b - a));
        }
    };
    for (const QChar* q = from; q < to; ++q) {
        const char16_t c = q->unicode();
        if (c == u'\r' || c == u'\n' || c == 0) {
            emitRun(run, q);
            run = q + 1;
        } else if (ucSkip_ > 0) {
            // The fallback of a \uN character.
            emitRun(run, q);
            --ucSkip_;
            run = q + 1;
        } else if (bytes_ && c >= 0x80) {
            emitRun(run, q);
            addByte(static_cast<unsigned char>(c));
            run = q + 1;
        } else if (!pendingBytes_.isEmpty() && c >= 0x40 && c < 0x7F && awaitsTrailByte()) {
            // A double-byte character whose trail byte is a plain ASCII character.
            pendingBytes_.append(char(c));
            leadOpen_ = false;
            run = q + 1;
        }
    }
    emitRun(run, to);
}

bool Parser::awaitsTrailByte() const
{
    return leadOpen_;
}

int Parser::currentCodePage() const
{
    if (!stack_.empty()) {
        const int f = top().chr.font >= 0 ? top().chr.font : defaultFont_;
        const auto it = fonts_.find(f);
        if (it != fonts_.end() && it->second.codePage != 0)
            return it->second.codePage;
    }
    return ansiCodePage_;
}

void Parser::addByte(unsigned char b)
{
    if (stack_.empty())
        return;
    if (top().dest == Dest::FontTable) {
        const int cp = fontEntry_.codePage ? fontEntry_.codePage : ansiCodePage_;
        if (!pendingBytes_.isEmpty() && pendingCodePage_ != cp)
            flushBytes();
        pendingCodePage_ = cp;
    } else {
        const int cp = currentCodePage();
        if (!pendingBytes_.isEmpty() && pendingCodePage_ != cp)
            flushBytes();
        pendingCodePage_ = cp;
    }
    pendingBytes_.append(char(b));
    leadOpen_ = leadOpen_ ? false : isLeadByte(pendingCodePage_, b);
}

void Parser::flushBytes()
{
    if (pendingBytes_.isEmpty())
        return;
    QString s = decodeCodePage(pendingCodePage_, pendingBytes_);
    pendingBytes_.clear();
    leadOpen_ = false;
    if (!stack_.empty() && top().dest == Dest::Text) {
        const int f = top().chr.font >= 0 ? top().chr.font : defaultFont_;
        const auto it = fonts_.find(f);
        if (it != fonts_.end() && it->second.symbol) {
            // The bullet of the Symbol font.
            for (QChar& ch : s)
                if (ch == QChar(0x00B7))
                    ch = QChar(0x2022);
        }
    }
    appendText(s);
}

void Parser::appendText(QStringView s)
{
    if (s.isEmpty() || stack_.empty())
        return;
    Group& g = top();
    switch (g.dest) {
    case Dest::Text:
        break;
    case Dest::FontTable:
        fontText(s);
        return;
    case Dest::ColorTable:
        colourText(s);
        return;
    case Dest::Pict:
        pictHex(s);
        return;
    case Dest::FieldInst:
        if (fieldInst_.size() < kMaxFieldText)
            fieldInst_.append(s.left(kMaxFieldText - fieldInst_.size()));
        return;
    case Dest::InfoText:
        if (infoValue_.size() < kMaxFieldText)
            infoValue_.append(s.left(kMaxFieldText - infoValue_.size()));
        return;
    default:
        return;
    }
    if (g.chr.hidden) {
        if (!hiddenText_.isEmpty() && !(hiddenState_ == g.chr))
            flushHidden();
        hiddenState_ = g.chr;
        hiddenText_.append(s);
        return;
    }
    flushHidden();
    shownState_ = g.chr;
    if (!pendingKept_.empty()) {
        // The parts carried here stand before this character: it is a run of its own.
        flushRun();
        const qsizetype first = s.size() >= 2 && s[0].isHighSurrogate() ? 2 : 1;
        Run r;
        r.text = s.left(first).toString();
        r.format = formatIndex(g.chr);
        r.kept = std::move(pendingKept_);
        pendingKept_.clear();
        runs_.push_back(std::move(r));
        s = s.mid(first);
        if (s.isEmpty())
            return;
    }
    if (runOpen_ && !(runState_ == g.chr))
        flushRun();
    if (!runOpen_) {
        runOpen_ = true;
        runState_ = g.chr;
    }
    runText_.append(s);
}

void Parser::flushHidden()
{
    if (hiddenText_.isEmpty())
        return;
    const QString text = std::exchange(hiddenText_, QString());
    // The group is written after the shown text before it, whose formats it
    // takes: it states where it differs from them.
    const CharState& s = hiddenState_;
    const CharState& o = shownState_;
    QString rtf = QStringLiteral("{\\v");
    if (s.font != o.font)
        rtf += QStringLiteral("\\f%1").arg(s.font >= 0 ? s.font : defaultFont_);
    if (s.sizeHalfPoints != o.sizeHalfPoints)
        rtf += QStringLiteral("\\fs%1").arg(s.sizeHalfPoints);
    const auto flag = [&rtf](bool on, bool was, const char* word) {
        if (on != was)
            rtf += QLatin1Char('\\') + QLatin1String(word) + (on ? QString() : QStringLiteral("0"));
    };
    flag(s.bold, o.bold, "b");
    flag(s.italic, o.italic, "i");
    flag(s.strike, o.strike, "strike");
    if (s.underline != o.underline)
        rtf += s.underline ? QStringLiteral("\\ul") : QStringLiteral("\\ulnone");
    if (s.colour != o.colour)
        rtf += QStringLiteral("\\cf%1").arg(s.colour);
    flag(s.caps, o.caps, "caps");
    flag(s.smallCaps, o.smallCaps, "scaps");
    if (s.highlight != o.highlight)
        rtf += QStringLiteral("\\highlight%1").arg(s.highlight);
    // Its language where it has one of its own.
    if (s.language != o.language)
        rtf += s.language;
    // Raised, lowered, superscript or subscript (a note's number) as read.
    if (s.script != o.script || s.offsetTwips != o.offsetTwips) {
        rtf += s.script > 0 ? QStringLiteral("\\super") : s.script < 0 ? QStringLiteral("\\sub") : QStringLiteral("\\nosupersub");
        if (s.offsetTwips > 0)
            rtf += QStringLiteral("\\up%1").arg(s.offsetTwips / 10);
        else if (s.offsetTwips < 0)
            rtf += QStringLiteral("\\dn%1").arg(-s.offsetTwips / 10);
        else if (s.script == 0)
            rtf += QStringLiteral("\\up0");
    }
    rtf += u' ';
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'{' || c == u'}')
            rtf += u'\\';
        if (c == u'\t')
            rtf += QStringLiteral("\\tab ");
        else if (c == QChar::LineSeparator)
            rtf += QStringLiteral("\\line ");
        else if (c == QChar::ParagraphSeparator)
            rtf += QStringLiteral("\\par ");
        else if (c >= 0x20 && c < 0x80)
            rtf += ch;
        else
            rtf += QStringLiteral("\\u%1?").arg(c > 0x7FFF ? int(c) - 0x10000 : int(c));
    }
    rtf += u'}';
    KeptPart part;
    part.kind = QStringLiteral("hidden text");
    addKept(std::move(part), rtf, s.font, 1, true);
}

void Parser::flushRun()
{
    flushHidden();
    if (!runOpen_)
        return;
    runOpen_ = false;
    if (runText_.isEmpty())
        return;
    Run r;
    r.text = std::move(runText_);
    runText_ = QString();
    r.format = formatIndex(runState_);
    for (const int n : fieldChain(kept, runState_.field))
        fieldsShown_.insert(n);
    runs_.push_back(std::move(r));
}

namespace {

const char* const kScriptWords[] = {"", "\\loch", "\\hich", "\\dbch"};

// A run's rtf::AssociatedWords: the words of its state, those given in no
// script first (a writer cannot leave a script once it said one), then the
// script the text is of where the last of them left another in force; none
// where they say no more than the text's own font.
QString associatedOf(const CharState& s)
{
    QString free;
    QString inScripts;
    int inForce = 0;
    for (const AssociatedWord& w : associatedWords(s.associatedWords)) {
        int script = 0;
        for (int k = 1; k <= 3; ++k)
            if (w.given.contains(QLatin1String(kScriptWords[k]) + u'\\'))
                script = k;
        (script ? inScripts : free) += associatedWord(w.given, w.value);
        if (script)
            inForce = script;
    }
    if (inScripts.isEmpty() && s.scriptClass == 0 && (free.isEmpty() || free == QLatin1String("\\f")))
        return {};
    return free + inScripts + (s.scriptClass != inForce ? QLatin1String(kScriptWords[std::clamp(s.scriptClass, 0, 3)]) : QLatin1String());
}

} // namespace

int Parser::formatIndex(const CharState& s)
{
    const int fields[] = {s.font, s.sizeHalfPoints, s.bold, s.italic, s.underline, s.strike,
                          s.caps, s.smallCaps, s.hidden, s.colour, s.highlight, s.offsetTwips,
                          s.script, s.link, s.field, s.charStyle};
    const QString associated = associatedOf(s);
    const QByteArray key = QByteArray(reinterpret_cast<const char*>(fields), sizeof(fields)) + s.language.toLatin1()
                           + '\0' + associated.toUtf8();
    const auto it = formatIndex_.constFind(key);
    if (it != formatIndex_.constEnd())
        return it.value();
    QTextCharFormat f;
    const int fontNumber = s.font >= 0 ? s.font : defaultFont_;
    const auto font = fonts_.find(fontNumber);
    if (font != fonts_.end() && !font->second.name.isEmpty()) {
        f.setFontFamilies({font->second.name});
        f.setProperty(QTextFormat::FontFamily, font->second.name);
        if (font->second.ownWords)
            f.setProperty(FontOwnWords, font->second.ownKey());
    }
    const double points = std::clamp(s.sizeHalfPoints, 2, 3276) / 2.0;
    f.setFontPointSize(points);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline)
        f.setFontUnderline(true);
    if (s.strike)
        f.setFontStrikeOut(true);
    if (s.caps)
        f.setFontCapitalization(QFont::AllUppercase);
    else if (s.smallCaps)
        f.setFontCapitalization(QFont::SmallCaps);
    // A colour of the table's carries the table's words for it (its theme)
    // while it is that colour.
    const auto colourWordsOf = [this](int index) {
        return index >= 0 && std::size_t(index) < colourWords_.size() && !colourWords_[std::size_t(index)].isEmpty()
                   ? colourAndWords(colours_[std::size_t(index)], colourWords_[std::size_t(index)])
                   : QString();
    };
    int foreground = -1;
    if (s.colour > 0 && std::size_t(s.colour) < colours_.size() && colours_[s.colour].isValid())
        foreground = s.colour;
    else if (s.colour == 0 && !colours_.empty() && colours_[0].isValid())
        foreground = 0;
    if (foreground >= 0) {
        f.setForeground(colours_[std::size_t(foreground)]);
        if (const QString words = colourWordsOf(foreground); !words.isEmpty())
            f.setProperty(ForegroundWords, words);
    } else if (const QString words = colourWordsOf(s.colour); !words.isEmpty()) {
        // Auto with a theme's words: no colour, the words kept.
        f.setProperty(ForegroundWords, words);
    }
    if (s.highlight > 0 && std::size_t(s.highlight) < colours_.size()
        && colours_[s.highlight].isValid()) {
        f.setBackground(colours_[s.highlight]);
        if (const QString words = colourWordsOf(s.highlight); !words.isEmpty())
            f.setProperty(BackgroundWords, words);
    } else if (const QString words = colourWordsOf(s.highlight); s.highlight > 0 && !words.isEmpty()) {
        f.setProperty(BackgroundWords, words);
    }
    if (s.offsetTwips != 0)
        setCharOffsetTwips(f, s.offsetTwips, points);
    else if (s.script > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (s.script < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (s.link >= 0 && std::size_t(s.link) < links_.size()) {
        f.setAnchor(true);
        f.setAnchorHref(links_[std::size_t(s.link)]);
    }
    if (s.field >= 0)
        f.setProperty(FieldPart, s.field); // the number read here; the document's when emitted
    if (s.charStyle >= 0)
        f.setProperty(CharacterStyle, s.charStyle); // kept when the style sheet is
    if (!s.language.isEmpty())
        f.setProperty(Language, s.language);
    if (!associated.isEmpty())
        f.setProperty(AssociatedWords, associated);
    const int index = int(formats.size());
    formats.push_back(f);
    formatIndex_.insert(key, index);
    return index;
}

ListRef Parser::listFor(const ParaState& p) const
{
    ListRef ref;
    if (p.ls > 0) {
        const auto o = listOverrides_.find(p.ls);
        int nfc = 23;
        if (o != listOverrides_.end()) {
            const auto l = listLevels_.find(o->second);
            if (l != listLevels_.end() && p.ilvl >= 0 && std::size_t(p.ilvl) < l->second.size())
                nfc = l->second[std::size_t(p.ilvl)];
            else if (l != listLevels_.end() && !l->second.empty())
                nfc = l->second.front();
            if (const auto s = listStarts_.find(o->second); s != listStarts_.end() && !s->second.empty())
                ref.start = s->second[std::min(std::size_t(std::max(p.ilvl, 0)), s->second.size() - 1)];
            if (const auto d = listParts_.find(o->second); d != listParts_.end())
                ref.definition = d->second;
            ref.ownLevels = ownOverrides_.count(p.ls) > 0;
        }
        switch (nfc) {
        case 0: ref.kind = ListKind::Decimal; break;
        case 1: ref.kind = ListKind::UpperRoman; break;
        case 2: ref.kind = ListKind::LowerRoman; break;
        case 3: ref.kind = ListKind::UpperAlpha; break;
        case 4: ref.kind = ListKind::LowerAlpha; break;
        case 255: ref.kind = ListKind::None; break;
        default: ref.kind = ListKind::Bullet; break;
        }
        ref.ls = p.ls;
        ref.ilvl = p.ilvl;
        return ref;
    }
    ref.kind = p.pnKind;
    ref.start = p.pnStart;
    return ref;
}

Para Parser::takePara(bool complete)
{
    flushRun();
    Para para;
    para.runs = std::move(runs_);
    runs_.clear();
    if (!stack_.empty()) {
        para.props = top().para;
        para.endFormat = formatIndex(top().chr);
    } else {
        para.endFormat = formatIndex(CharState{});
    }
    para.list = listFor(para.props);
    // What a paragraph loses in this editor is named. The empty rest after the
    // document's last paragraph mark is no paragraph of the file's.
    const bool named = (complete || !para.runs.empty()) && (stack_.empty() || !top().nestedRtf);
    // A list that shows no number (a heading's outline numbering: the heading's
    // level, and the tab that stands for its number) becomes a plain paragraph.
    if (named && para.props.ls > 0 && para.list.kind == ListKind::None)
        ++unkept[QStringLiteral("headings' outline numbering")];
    // Paragraphs are written without borders (a heading's rule above or below).
    if (named && para.props.border)
        ++unkept[QStringLiteral("paragraph borders")];
    if (named && para.props.shaded)
        ++unkept[QStringLiteral("paragraph shadings")];
    para.complete = complete;
    para.keptAtEnd = std::move(pendingKept_);
    pendingKept_.clear();
    return para;
}

// How deep in tables the paragraph being read stands: 0 outside, 1 in a cell of
// a table of the text, 2 in a cell of a table inside such a cell...
int Parser::paragraphDepth() const
{
    if (stack_.empty())
        return 0;
    const ParaState& p = top().para;
    return p.itap > 0 ? p.itap : p.inTable ? 1 : 0;
}

// The open cell at a depth (1 for the table of the text), the tables inside
// it opened as far as needed.
Cell& Parser::cellAt(int depth)
{
    if (depth <= 1)
        return cell_;
    if (nest_.size() < std::size_t(depth - 1))
        nest_.resize(std::size_t(depth - 1));
    return nest_[std::size_t(depth - 2)].cell;
}

// The tables inside cells deeper than `depth` are complete: each goes into the
// cell around it, before that cell's next paragraph.
void Parser::closeNestedTo(int depth)
{
    while (nest_.size() > std::size_t(std::max(depth, 1) - 1)) {
        Nested inner = std::move(nest_.back());
        nest_.pop_back();
        if (!inner.cell.paras.empty() || !inner.cell.nested.empty())
            inner.row.cells.push_back(std::move(inner.cell));
        if (!inner.row.cells.empty())
            inner.table.rows.push_back(std::move(inner.row));
        if (inner.table.rows.empty())
            continue;
        Cell& around = cellAt(int(nest_.size()) + 1);
        around.nestedAt.push_back(around.paras.size());
        around.nested.push_back(std::move(inner.table));
    }
}

// \nestcell: the paragraph ends the cell of the table inside a cell it stands in.
void Parser::endNestedCell(int depth)
{
    if (depth < 2)
        depth = std::max(paragraphDepth(), 2);
    endParagraph(true, depth);
    Nested& n = nest_[std::size_t(depth - 2)];
    const bool pastLimits = n.row.cells.size() >= std::size_t(kMaxColumns)
                            || documentCells_ + tableCells_ >= kMaxCellsPerDocument;
    if (!pastLimits || n.row.cells.empty()) {
        n.row.cells.push_back(std::move(n.cell));
        ++documentCells_; // the cells of tables inside cells count with the document's
    } else {
        // Past the limit the content joins the last cell of the row.
        Cell& last = n.row.cells.back();
        for (std::size_t k = 0; k < n.cell.nested.size(); ++k) {
            last.nestedAt.push_back(last.paras.size() + n.cell.nestedAt[k]);
            last.nested.push_back(std::move(n.cell.nested[k]));
        }
        for (Para& p : n.cell.paras)
            last.paras.push_back(std::move(p));
    }
    n.cell = Cell{};
}

// \nestrow: the row of the innermost open table inside a cell ends, its words
// read from {\\*\\nesttableprops}; the row words read before are the outer row's again.
void Parser::endNestedRow()
{
    if (nest_.empty())
        return;
    flushRun();
    const int depth = int(nest_.size()) + 1;
    const Nested& n = nest_.back();
    if (!runs_.empty() || !n.cell.paras.empty() || !n.cell.nested.empty())
        endNestedCell(depth);
    Nested& inner = nest_.back();
    inner.row.def = rowDef_;
    if (inner.row.cells.empty())
        inner.row.cells.emplace_back();
    if (documentCells_ + tableCells_ >= kMaxCellsPerDocument && !inner.table.rows.empty()) {
        // Past the limits the row's content joins the last cell of the table.
        Cell& last = inner.table.rows.back().cells.back();
        for (Cell& cell : inner.row.cells) {
            for (std::size_t k = 0; k < cell.nested.size(); ++k) {
                last.nestedAt.push_back(last.paras.size() + cell.nestedAt[k]);
                last.nested.push_back(std::move(cell.nested[k]));
            }
            for (Para& p : cell.paras)
                last.paras.push_back(std::move(p));
        }
    } else {
        inner.table.rows.push_back(std::move(inner.row));
    }
    inner.row = Row{};
    if (outerRowDef_) {
        rowDef_ = std::move(*outerRowDef_);
        outerRowDef_.reset();
    }
}

void Parser::endParagraph(bool inCell, int depth)
{
    sectionHasParagraph_ = true;
    if (depth < 0)
        depth = inCell ? std::max(paragraphDepth(), 1) : paragraphDepth();
    const bool inTable = inCell || depth > 0;
    Para para = takePara(true);
    if (inTable) {
        if (!tableOpen_) {
            tableOpen_ = true;
            table_ = Table{};
            tableCells_ = 0;
            tableWidest_ = 0;
        }
        joinHeld();
        closeNestedTo(std::max(depth, 1));
        cellAt(depth).paras.push_back(std::move(para));
        return;
    }
    if (tableOpen_ && (!row_.cells.empty() || !cell_.paras.empty() || !cell_.nested.empty())) {
        // A row begun (a paragraph of a cell read) goes on to its \row: a
        // paragraph outside the table before it is read into the row's cell, as
        // the word processor reads it, if the row goes on; it follows the table if not.
        closeNestedTo(1);
        held_.push_back(std::move(para));
        return;
    }
    if (tableOpen_)
        closeTable();
    items.emplace_back(std::move(para));
}

void Parser::joinHeld()
{
    if (held_.empty())
        return;
    closeNestedTo(1);
    for (Para& p : held_)
        cell_.paras.push_back(std::move(p));
    held_.clear();
}

void Parser::endCell()
{
    endParagraph(true, 1);
    addCell();
}

// The cell read so far joins the row.
void Parser::addCell()
{
    if (row_.cells.size() >= std::size_t(kMaxColumns) || documentCells_ + tableCells_ >= kMaxCellsPerDocument) {
        // Past the limits the content joins the last cell of the row.
        if (!row_.cells.empty()) {
            Cell& last = row_.cells.back();
            for (std::size_t k = 0; k < cell_.nested.size(); ++k) {
                last.nestedAt.push_back(last.paras.size() + cell_.nestedAt[k]);
                last.nested.push_back(std::move(cell_.nested[k]));
            }
            for (auto& p : cell_.paras)
                last.paras.push_back(std::move(p));
            cell_ = Cell{};
            return;
        }
    }
    row_.cells.push_back(std::move(cell_));
    cell_ = Cell{};
    ++tableCells_;
}

void Parser::endRow()
{
    flushRun();
    closeNestedTo(1);
    joinHeld();
    // A row ended after a paragraph mark (its own or one held outside the
    // table) has no paragraph still open: its cell ends without another.
    const bool paragraphEnded = runs_.empty() && !cell_.paras.empty()
                                && (cell_.nested.empty() || cell_.nestedAt.back() < cell_.paras.size());
    if (paragraphEnded)
        addCell();
    else if (!runs_.empty() || !cell_.paras.empty() || !cell_.nested.empty())
        endCell();
    if (!tableOpen_) {
        tableOpen_ = true;
        table_ = Table{};
        tableCells_ = 0;
        tableWidest_ = 0;
    }
    if (row_.cells.empty())
        row_.cells.emplace_back();
    addRow();
}

void Parser::addRow()
{
    const std::size_t widest = std::max(tableWidest_, row_.cells.size());
    const qint64 grid = qint64(table_.rows.size() + 1) * qint64(widest);
    if (documentCells_ + grid > kMaxCellsPerDocument) {
        // The table so far stays a table; this row's text follows it as plain
        // paragraphs, which cost little to lay out.
        if (!table_.rows.empty()) {
            documentCells_ += qint64(table_.rows.size()) * qint64(tableWidest_);
            items.emplace_back(std::move(table_));
            table_ = Table{};
            tableWidest_ = 0;
        }
        for (Cell& cell : row_.cells) {
            std::size_t nested = 0;
            for (std::size_t k = 0; k <= cell.paras.size(); ++k) {
                for (; nested < cell.nested.size() && cell.nestedAt[nested] <= k; ++nested)
                    items.emplace_back(std::move(cell.nested[nested]));
                if (k < cell.paras.size())
                    items.emplace_back(std::move(cell.paras[k]));
            }
        }
        row_ = Row{};
        restated_.reset();
        restatedRight_ = std::numeric_limits<int>::min();
        return;
    }
    tableWidest_ = widest;
    row_.def = rowDef_;
    if (restated_) {
        // Each cell of a row restated before its \row has an edge, so that a
        // reader of the save keeps the cells the file's reader keeps. Where the
        // last definition has fewer edges than the row has cells, the word
        // processor shares the width out to the farthest edge of any of the
        // row's definitions evenly among the cells: the edges are set so.
        RowDef& def = row_.def;
        const std::size_t cells = std::min(row_.cells.size(), std::size_t(kMaxColumns));
        if (def.cellx.size() < cells) {
            int right = std::max(restatedRight_, def.cellx.empty() ? def.left : def.cellx.back());
            if (right <= def.left) // no edge right of the row's left one: half an inch a cell
                right = def.left + 720 * int(cells);
            for (std::size_t k = def.cellx.size(); k < cells; ++k) {
                def.cellx.push_back(0);
                def.borderOf.push_back(k < restated_->borderOf.size() ? restated_->borderOf[k] : CellBorders{});
                def.wordsOf.push_back(k < restated_->wordsOf.size() ? restated_->wordsOf[k] : def.rowWords);
            }
            for (std::size_t k = 0; k < cells; ++k)
                def.cellx[k] = def.left + int(qint64(right - def.left) * qint64(k + 1) / qint64(cells));
        }
        restated_.reset();
        restatedRight_ = std::numeric_limits<int>::min();
    }
    table_.rows.push_back(std::move(row_));
    row_ = Row{};
}

void Parser::closeTable()
{
    closeNestedTo(1);
    if (!row_.cells.empty() || !cell_.paras.empty() || !cell_.nested.empty()) {
        if (!cell_.paras.empty() || !cell_.nested.empty()) {
            row_.cells.push_back(std::move(cell_));
            cell_ = Cell{};
        }
        addRow();
    }
    tableOpen_ = false;
    documentCells_ += qint64(table_.rows.size()) * qint64(tableWidest_);
    if (!table_.rows.empty())
        items.emplace_back(std::move(table_));
    table_ = Table{};
    tableWidest_ = 0;
    // The paragraphs read after a row that no \row ended follow its table.
    for (Para& p : held_)
        items.emplace_back(std::move(p));
    held_.clear();
}

// ---- destinations ----

void Parser::fontText(QStringView s)
{
    for (const QChar c : s) {
        if (c == u';') {
            commitFont();
        } else {
            fontName_.append(c);
            fontPending_ = true;
        }
    }
}

void Parser::commitFont()
{
    if (fontNumber_ >= 0) {
        FontEntry e = fontEntry_;
        e.name = fontName_.trimmed();
        if (!e.name.isEmpty() && !e.words.isEmpty() && !fontWords.contains(e.name))
            fontWords.insert(e.name, e.words);
        if (const auto known = documentFontWords.find(e.name); known != documentFontWords.end()) {
            // Text pasted in a font of a name the document has keeps its own
            // font where the two differ in what a reader draws by (family,
            // character set, code page); a table's other habits are no font of their own.
            e.ownWords = fontDefinition(known->second) != fontDefinition(e.words);
        } else if (!e.name.isEmpty()) {
            const auto first = firstFontWords_.try_emplace(e.name, e.words).first;
            e.ownWords = first->second != e.words;
        }
        fonts_[fontNumber_] = e;
    }
    fontName_.clear();
    fontPending_ = false;
    fontEntry_ = FontEntry{};
}

bool Parser::keepFontGroup()
{
    if (stack_.size() < 2 || stack_[stack_.size() - 2].dest != Dest::FontTable || !top().start
        || (word_ != "panose" && word_ != "falt"))
        return false;
    const QChar* start = top().start;
    const int uc = top().uc;
    const bool wasDamaged = damaged;
    skipRest();
    stack_.pop_back();
    if (damaged && !wasDamaged)
        return true;
    // Its characters in the font's own code page.
    if (fontNumber_ >= 0)
        fonts_[fontNumber_] = fontEntry_;
    KeptPart names; // the fonts it names: none
    const QString group = portableRtf(QStringView(start, p_), names, fontNumber_, uc);
    if (group.indexOf(u'{', 1) < 0 && fontEntry_.words.size() + group.size() <= 512)
        fontEntry_.words += group;
    return true;
}

void Parser::colourText(QStringView s)
{
    for (const QChar c : s) {
        if (c == u';') {
            // An entry of words alone (a theme's auto) keeps them too.
            colours_.push_back(colourSet_ ? QColor(red_, green_, blue_) : QColor());
            colourWords_.push_back(colourWordsRead_);
            red_ = green_ = blue_ = 0;
            colourSet_ = false;
            colourWordsRead_.clear();
        }
    }
}

void Parser::pictHex(QStringView s)
{
    QByteArray& d = pict_.data;
    if (d.size() >= kMaxPictureBytes)
        return;
    for (const QChar c : s) {
        const char16_t h = c.unicode();
        int v;
        if (h >= u'0' && h <= u'9')
            v = h - u'0';
        else if (h >= u'a' && h <= u'f')
            v = h - u'a' + 10;
        else if (h >= u'A' && h <= u'F')
            v = h - u'A' + 10;
        else
            continue;
        if (pict_.nibble < 0) {
            pict_.nibble = v;
        } else {
            d.append(char((pict_.nibble << 4) | v));
            pict_.nibble = -1;
        }
    }
}

void Parser::finishPict(const Group& ended)
{
    PictState p = std::move(pict_);
    pict_ = PictState{};
    QImage image;
    QByteArray kind;
    QByteArray bytes;
    switch (p.kind) {
    case PictState::Png:
    case PictState::Jpeg: {
        QBuffer buffer(&p.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, p.kind == PictState::Png ? "png" : "jpeg");
        const QSize size = reader.size();
        const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
        if (pixels > 0 && pixels <= kMaxPicturePixels && decodedPixels_ + pixels <= kMaxDocumentPixels)
            image = reader.read();
        kind = p.kind == PictState::Png ? "png" : "jpeg";
        bytes = p.data;
        break;
    }
    case PictState::Dib:
        // (One past the document's limit is not drawn: it is carried as read.)
        if (decodedPixels_ + qint64(std::abs(le32(p.data, 4))) * std::abs(le32(p.data, 8)) > kMaxDocumentPixels)
            break;
        image = imageFromDib(p.data);
        kind = "dib";
        bytes = p.data;
        break;
    case PictState::Wbitmap:
        if (decodedPixels_ + qint64(std::max(p.picw, 0)) * std::max(p.pich, 0) > kMaxDocumentPixels)
            break;
        bytes = dibFromDdb(p);
        image = imageFromDib(bytes);
        kind = "dib";
        break;
    default:
        break; // metafiles cannot be drawn here
    }
    if (image.isNull()) {
        // A picture that is not drawn (a metafile, one past the limits, one that
        // does not decode) is carried as it was read, at its place.
        if (stack_.empty() || top().dest != Dest::Text || top().nestedRtf)
            return;
        if (groupClosed_ && ended.start && !ended.nestedRtf) {
            KeptPart part;
            part.kind = QStringLiteral("picture");
            addKept(std::move(part), QStringView(ended.start, p_), ended.chr.font, ended.uc, true);
        } else {
            ++unkept[QStringLiteral("pictures")];
        }
        return;
    }
    if (!stack_.empty() && top().dest == Dest::Text && !top().nestedRtf)
        for (const QByteArray& word : p.unread)
            ++unknownWords_[word];
    decodedPixels_ += qint64(image.width()) * image.height();
    Picture pic;
    pic.image = image;
    pic.kind = kind;
    pic.bytes = bytes;
    const double goalW = p.goalW > 0 ? p.goalW : image.width() * kTwipsPerUnit;
    const double goalH = p.goalH > 0 ? p.goalH : image.height() * kTwipsPerUnit;
    const int sx = p.scaleX > 0 && p.scaleX <= 10000 ? p.scaleX : 100;
    const int sy = p.scaleY > 0 && p.scaleY <= 10000 ? p.scaleY : 100;
    pic.width = goalW * sx / 100.0 / kTwipsPerUnit;
    pic.height = goalH * sy / 100.0 / kTwipsPerUnit;
    const int index = int(pictures.size());
    pictures.push_back(std::move(pic));

    // The picture is one character of the text.
    if (stack_.empty() || top().dest != Dest::Text)
        return;
    flushRun();
    Run r;
    r.text = QString(QChar::ObjectReplacementCharacter);
    r.format = formatIndex(top().chr);
    r.picture = index;
    for (const int n : fieldChain(kept, top().chr.field))
        fieldsShown_.insert(n);
    r.kept = std::move(pendingKept_);
    pendingKept_.clear();
    runs_.push_back(std::move(r));
}

void Parser::groupEnded(const Group& ended)
{
    if (ended.chr.field >= 0 && (stack_.empty() || top().chr.field != ended.chr.field))
        fieldEnded(ended);
    switch (ended.dest) {
    case Dest::FontTable:
        // An entry ends with its group even without ";".
        if (fontPending_)
            commitFont();
        fontNumber_ = -1;
        fontEntry_ = FontEntry{};
        break;
    case Dest::Pict:
        if (stack_.empty() || top().dest != Dest::Pict)
            finishPict(ended);
        break;
    case Dest::Pn:
        // The numbering words of {\*\pn ...} belong to the paragraph around it.
        if (!stack_.empty() && top().dest != Dest::Pn) {
            top().para.pnKind = ended.para.pnKind;
            top().para.pnStart = ended.para.pnStart;
        }
        break;
    case Dest::ListLevel:
        if (!stack_.empty() && top().dest == Dest::List) {
            levels_.push_back(ended.para.ilvl); // ilvl holds the level's number format here
            levelStarts_.push_back(levelStart_);
        }
        break;
    case Dest::List:
        if (!stack_.empty() && top().dest == Dest::ListTable) {
            listLevels_[listId_] = levels_;
            listStarts_[listId_] = levelStarts_;
            // The list's group is carried whole (its levels' number text, indents,
            // alignment, fonts) for the writer to give back with the list.
            if (groupClosed_ && ended.start && !ended.nestedRtf)
                listParts_[listId_] = addKept(KeptPart{}, QStringView(ended.start, p_), ended.chr.font, ended.uc, false);
            levels_.clear();
            levelStarts_.clear();
            listId_ = 0;
        }
        break;
    case Dest::ListOverride:
        if (!stack_.empty() && top().dest == Dest::ListOverrideTable && overrideLs_ > 0) {
            listOverrides_[overrideLs_] = overrideList_;
            if (overrideOwn_)
                ownOverrides_.insert(overrideLs_);
            overrideLs_ = 0;
            overrideList_ = 0;
            overrideOwn_ = false;
        }
        break;
    case Dest::FieldInst:
        // The instruction is read whole: a hyperlink makes the field's result, in
        // the group around, a link.
        if (!stack_.empty() && top().dest != Dest::FieldInst) {
            const QString target = hyperlinkTarget(fieldInst_);
            // Any other field shows its last result as text the user may edit; its
            // instruction is carried and written back around that text.
            if (target.isEmpty() && !fieldInst_.trimmed().isEmpty()) {
                if (groupClosed_ && ended.start && !top().nestedRtf) {
                    KeptPart part;
                    part.kind = QStringLiteral("field");
                    part.outer = top().chr.field;
                    top().chr.field = addKept(std::move(part), QStringView(ended.start, p_), ended.chr.font,
                                              ended.uc, false);
                } else {
                    ++unkept[QStringLiteral("fields")];
                }
            }
            fieldInst_.clear();
            if (!target.isEmpty()) {
                auto it = linkIndex_.constFind(target);
                if (it == linkIndex_.constEnd()) {
                    it = linkIndex_.insert(target, int(links_.size()));
                    links_.push_back(target);
                }
                top().chr.link = it.value();
            }
        }
        break;
    case Dest::InfoText:
        if (!stack_.empty() && top().dest == Dest::Info && !infoKey_.isEmpty()) {
            // An entry given again (a document's creator and its last author, both
            // \author) is kept as the next one of its name.
            QString key = infoKey_;
            for (int n = 2; info.contains(key); ++n)
                key = infoKey_ + QStringLiteral(" %1").arg(n);
            info.insert(key, infoValue_);
        }
        infoKey_.clear();
        infoValue_.clear();
        break;
    case Dest::InfoTime:
        if (!stack_.empty() && top().dest == Dest::Info && !infoKey_.isEmpty() && !infoValue_.isEmpty())
            info.insert(infoKey_, infoValue_);
        infoKey_.clear();
        infoValue_.clear();
        break;
    default:
        break;
    }
}

// Formatting the editor does not show and a save does not write, by the words
// that switch it on: what the reading names, and the value of the word that
// means "none" (a word without a number switches it on). Every other control
// word is either carried (the keywords above) or shows nothing here.
bool Parser::noteFormatting(bool hasParam, int param)
{
    struct NotCarried {
        const char* kind;
        int none;
    };
    static const std::unordered_map<std::string_view, NotCarried> words = {
        {"shad", {"runs of shadowed text", 0}}, {"outl", {"runs of outlined text", 0}},
        {"embo", {"runs of embossed text", 0}}, {"impr", {"runs of engraved text", 0}},
        {"expnd", {"character spacings", 0}}, {"expndtw", {"character spacings", 0}},
        {"charscalex", {"character scalings", 100}},
        {"uldb", {"double underlines", 0}}, {"ulwave", {"wave underlines", 0}},
        {"ulhwave", {"wave underlines", 0}}, {"ululdbwave", {"wave underlines", 0}},
        {"uld", {"other underline styles", 0}}, {"uldash", {"other underline styles", 0}},
        {"uldashd", {"other underline styles", 0}}, {"uldashdd", {"other underline styles", 0}},
        {"ulth", {"other underline styles", 0}}, {"ulthd", {"other underline styles", 0}},
        {"ulthdash", {"other underline styles", 0}}, {"ulldash", {"other underline styles", 0}},
        {"ulthldash", {"other underline styles", 0}}, {"ulthdashd", {"other underline styles", 0}},
        {"ulthdashdd", {"other underline styles", 0}}, {"ulw", {"other underline styles", 0}},
        {"striked", {"double strike-throughs", 0}},
        {"deleted", {"tracked deletions", 0}}, {"revised", {"tracked insertions", 0}},
        {"chshdng", {"character shadings", 0}},
        {"clcbpat", {"cell shadings", 0}}, {"clshdng", {"cell shadings", 0}},
        {"ulc", {"underline colours", 0}}, {"brsp", {"border spacings", 0}},
        {"tldot", {"tab leaders", -1}}, {"tlhyph", {"tab leaders", -1}}, {"tlul", {"tab leaders", -1}},
        {"tlth", {"tab leaders", -1}}, {"tleq", {"tab leaders", -1}}, {"tlmdot", {"tab leaders", -1}},
    };
    // Paragraph shading: counted once per paragraph (takePara).
    static const std::unordered_map<std::string_view, int> shading = {
        {"shading", 0}, {"cbpat", 0}, {"bghoriz", -1}, {"bgvert", -1}, {"bgfdiag", -1}, {"bgbdiag", -1},
        {"bgcross", -1}, {"bgdcross", -1}, {"bgdkhoriz", -1}, {"bgdkvert", -1}, {"bgdkfdiag", -1},
        {"bgdkbdiag", -1}, {"bgdkcross", -1}, {"bgdkdcross", -1},
    };
    const std::string_view name(word_.constData(), std::size_t(word_.size()));
    if (const auto it = words.find(name); it != words.end()) {
        if (!hasParam || param != it->second.none)
            ++unkept[QString::fromLatin1(it->second.kind)];
        return true;
    }
    if (const auto it = shading.find(name); it != shading.end()) {
        if (!hasParam || param != it->second)
            top().para.shaded = true;
        return true;
    }
    return false;
}

void Parser::handleKeyword(Kw kw, bool hasParam, int param, bool first)
{
    Group& g = top();
    CharState& c = g.chr;
    ParaState& pa = g.para;
    const bool on = !hasParam || param != 0;

    // A destination word opens its group; anywhere else, and in the document's
    // own group, it means nothing.
    if (kw >= KwFonttbl && kw <= KwDiscardDest && (!first || stack_.size() < 2))
        return;

    // Destination words.
    switch (kw) {
    case KwFonttbl:
        if (g.nestedRtf) {
            skipCurrentGroup();
            return;
        }
        g.dest = Dest::FontTable;
        fontNumber_ = -1;
        return;
    case KwColortbl:
        if (g.nestedRtf || colourTableSeen_) {
            g.dest = Dest::Discard;
            return;
        }
        colourTableSeen_ = true;
        g.dest = Dest::ColorTable;
        return;
    case KwPict:
        flushRun();
        g.dest = Dest::Pict;
        pict_ = PictState{};
        return;
    case KwPn:
        if (g.dest == Dest::Text)
            g.dest = Dest::Pn;
        return;
    case KwListtable:
        g.dest = Dest::ListTable;
        return;
    case KwList:
        if (g.dest == Dest::ListTable) {
            g.dest = Dest::List;
            levels_.clear();
            levelStarts_.clear();
            listId_ = 0;
        }
        return;
    case KwListlevel:
        if (g.dest == Dest::List) {
            g.dest = Dest::ListLevel;
            g.para.ilvl = 23;
            levelStart_ = 1;
        }
        return;
    case KwListoverridetable:
        g.dest = Dest::ListOverrideTable;
        return;
    case KwListoverride:
        if (g.dest == Dest::ListOverrideTable)
            g.dest = Dest::ListOverride;
        return;
    case KwUpr:
        g.outerDest = g.dest;
        g.dest = Dest::Upr;
        return;
    case KwUd:
        if (stack_.size() >= 2 && stack_[stack_.size() - 2].dest == Dest::Upr)
            g.dest = stack_[stack_.size() - 2].outerDest;
        return;
    case KwShppict:
    case KwFldrslt:
    case KwResult:
        return; // their content is shown as it stands
    case KwFldinst:
        if (g.dest != Dest::Text) {
            skipCurrentGroup();
            return;
        }
        g.dest = Dest::FieldInst;
        fieldInst_.clear();
        return;
    case KwInfo:
        if (g.nestedRtf || infoSeen || stack_.size() != 2) {
            // A second information group, or one inside the text, is not the document's.
            noteUnkept(word_);
            skipCurrentGroup();
            return;
        }
        infoSeen = true;
        g.dest = Dest::Info;
        return;
    case KwInfoText:
    case KwInfoTime:
        if (stack_.size() < 2 || stack_[stack_.size() - 2].dest != Dest::Info) {
            noteUnkept(word_);
            skipCurrentGroup();
            return;
        }
        g.dest = kw == KwInfoText ? Dest::InfoText : Dest::InfoTime;
        infoKey_ = QString::fromLatin1(word_);
        infoValue_.clear();
        return;
    case KwSkipDest: {
        if (carryGroup(word_, false))
            return;
        noteUnkept(word_);
        skipGroupNoting(word_);
        return;
    }
    case KwDiscardDest:
        g.dest = Dest::Discard;
        return;
    default:
        break;
    }

    // Words read in the tables.
    switch (g.dest) {
    case Dest::Info:
    case Dest::FieldInst:
        // Numbers of the information group (\version, \nofpages...) are not kept;
        // a field instruction's formatting means nothing.
        if (kw == KwU)
            break;
        return;
    case Dest::InfoText:
        if (kw == KwU)
            break;
        return;
    case Dest::InfoTime:
        if (kw == KwTimePart && hasParam && infoValue_.size() < 64)
            infoValue_ += QLatin1Char('\\') + QString::fromLatin1(word_) + QString::number(param);
        return;
    case Dest::FontTable:
        switch (kw) {
        case KwF:
            if (fontPending_)
                commitFont();
            fontNumber_ = param;
            fontName_.clear();
            return;
        case KwFcharset:
        case KwCpg:
            // Its character set and code page go with its words: the writer
            // gives them back, and a font of one name and another character
            // set stays a font of its own.
            if (hasParam && fontEntry_.words.size() < 256)
                fontEntry_.words += tableWord(hasParam, param);
            if (kw == KwFcharset) {
                fontEntry_.codePage = codePageForCharset(param);
                fontEntry_.symbol = param == 2;
            } else if (param > 0 && param != 1252) {
                fontEntry_.codePage = param;
            }
            return;
        case KwU:
            break; // a Unicode character in a font name
        case KwUc:
            return;
        default:
            // Its family and pitch, the theme font it stands for, its bias:
            // carried with the font for the writer to give back.
            if (fontEntry_.words.size() < 256)
                fontEntry_.words += tableWord(hasParam, param);
            return;
        }
        break;
    case Dest::ColorTable:
        switch (kw) {
        case KwRed: red_ = std::clamp(param, 0, 255); colourSet_ = true; return;
        case KwGreen: green_ = std::clamp(param, 0, 255); colourSet_ = true; return;
        case KwBlue: blue_ = std::clamp(param, 0, 255); colourSet_ = true; return;
        default:
            // A theme colour, its tint and shade: carried with the characters
            // of the colour for the writer to give back.
            if (kw != KwUc && colourWordsRead_.size() < 256)
                colourWordsRead_ += tableWord(hasParam, param);
            return;
        }
    case Dest::Pict:
        switch (kw) {
        case KwPngblip: pict_.kind = PictState::Png; return;
        case KwJpegblip: pict_.kind = PictState::Jpeg; return;
        case KwDibitmap: pict_.kind = PictState::Dib; return;
        case KwWbitmap: pict_.kind = PictState::Wbitmap; return;
        case KwOtherPict: pict_.kind = PictState::Other; return;
        case KwPicw: pict_.picw = param; return;
        case KwPich: pict_.pich = param; return;
        case KwPicwgoal: pict_.goalW = std::clamp(param, 0, 31680 * 10); return;
        case KwPichgoal: pict_.goalH = std::clamp(param, 0, 31680 * 10); return;
        case KwPicscalex: pict_.scaleX = param; return;
        case KwPicscaley: pict_.scaleY = param; return;
        case KwWbmbitspixel: pict_.bitsPixel = param; return;
        case KwWbmwidthbytes: pict_.widthBytes = param; return;
        default:
            if (kw == KwUnknown && !g.nestedRtf) {
                // A picture's words that mean nothing for the picture drawn (its
                // bits per pixel, tags of the program that wrote it, no cropping).
                static const std::unordered_set<std::string_view> drawnAsIs = {
                    "picbmp", "picbpp", "bliptag", "blipupi", "picscaled", "defshp", "wbmplanes",
                };
                const std::string_view name(word_.constData(), std::size_t(word_.size()));
                const bool noCrop = word_.startsWith("piccrop") && (!hasParam || param == 0);
                if (!noCrop && !drawnAsIs.count(name) && pict_.unread.size() < 64)
                    pict_.unread.push_back(word_);
            }
            return;
        }
    case Dest::ListLevel:
        if (kw == KwLevelnfc)
            g.para.ilvl = param;
        else if (kw == KwLevelstartat && hasParam)
            levelStart_ = std::max(param, 0);
        return;
    case Dest::List:
        if (kw == KwListid)
            listId_ = param;
        return;
    case Dest::ListOverride:
        if (kw == KwListid)
            overrideList_ = param;
        else if (kw == KwLs)
            overrideLs_ = param;
        else if (!g.nestedRtf) {
            if (word_ != "listoverridecount")
                overrideOwn_ = true;
            noteWord(hasParam, param); // a level of its own, a start of its own: not carried
        }
        return;
    case Dest::ListTable:
    case Dest::ListOverrideTable:
        if (!g.nestedRtf)
            noteWord(hasParam, param);
        return;
    default:
        break;
    }

    if (g.dest == Dest::Text && !g.nestedRtf) {
        if (kw == KwUnknown)
            noteWord(hasParam, param);
        else
            noteFormatting(hasParam, param);
    }

    switch (kw) {
    // document
    case KwRtf:
        if (stack_.size() > 1)
            g.nestedRtf = true;
        return;
    case KwAnsi: ansiCodePage_ = 1252; return;
    case KwMac: ansiCodePage_ = 10000; return;
    case KwPc: ansiCodePage_ = 437; return;
    case KwPca: ansiCodePage_ = 850; return;
    case KwAnsicpg:
        if (hasParam && param > 0 && !g.nestedRtf)
            ansiCodePage_ = param;
        return;
    case KwDeff:
        if (!g.nestedRtf)
            defaultFont_ = param;
        return;
    case KwDeftab: return;

    // characters
    case KwPlain: {
        // The character formats go; the link or field the text is the result
        // of is the group's, not a format.
        CharState fresh;
        fresh.link = c.link;
        fresh.field = c.field;
        c = fresh;
        return;
    }
    case KwF: {
        // Where the text's own font was given among the words of other
        // scripts: a word processor takes it for the script then said, and
        // takes the later of it and an \\af for one script. A \\f said earlier
        // in another script or direction stays in force for its text (a word
        // processor takes one after \\dbch for East Asian text and one after
        // \\rtlch for right-to-left text): it is kept by its font's name.
        const QString given = QLatin1String(kScriptWords[std::clamp(c.scriptClass, 0, 3)])
                              + (c.rightToLeft ? QStringLiteral("\\rtlch") : QString()) + QStringLiteral("\\f");
        QString words;
        for (const AssociatedWord& w : associatedWords(c.associatedWords)) {
            if (w.word != QLatin1String("f")) {
                words += associatedWord(w.given, w.value);
            } else if (w.given != given) {
                const auto font = fonts_.find(c.font);
                if (!w.value.isEmpty())
                    words += associatedWord(w.given, w.value);
                else if (font != fonts_.end() && !font->second.name.isEmpty())
                    words += associatedWord(w.given, font->second.ownKey());
            }
        }
        c.font = param;
        c.associatedWords = words + associatedWord(given, QString());
        return;
    }
    case KwFs: c.sizeHalfPoints = hasParam && param > 0 ? param : 24; return;
    case KwB: c.bold = on; return;
    case KwI: c.italic = on; return;
    case KwUl: c.underline = on; return;
    case KwUlnone: c.underline = false; return;
    case KwStrike:
    case KwStriked: c.strike = on; return;
    case KwCf: c.colour = std::max(param, 0); return;
    case KwCb:
    case KwHighlight: c.highlight = std::max(param, 0); return;
    case KwUp: c.offsetTwips = hasParam ? std::clamp(param, -3276, 3276) * 10 : 60; return;
    case KwDn: c.offsetTwips = -(hasParam ? std::clamp(param, -3276, 3276) * 10 : 60); return;
    case KwSuper: c.script = 1; c.offsetTwips = 0; return;
    case KwSub: c.script = -1; c.offsetTwips = 0; return;
    case KwNosupersub: c.script = 0; return;
    case KwCaps: c.caps = on; return;
    case KwScaps: c.smallCaps = on; return;
    case KwV: c.hidden = on; return;
    case KwLanguage: {
        // Each word once, the last given last (a reader may take a later word
        // for an earlier one's language: the order is kept).
        // An associated language given among right-to-left text's formats
        // (after \\rtlch, as word processors write it) is that text's; given
        // outside them other word processors take it for the text's own: it
        // is kept where it was given.
        const bool associated = word_ == "alang";
        QString words;
        for (const auto& [name, given] : languageWords(c.language))
            if (name != QLatin1String(word_)
                && !(associated && (name == QLatin1String("rtlch") || name == QLatin1String("ltrch"))))
                words += given;
        if (word_ != "noproof" || on) {
            const QString given = tableWord(hasParam && word_ != "noproof", param);
            words += associated && c.rightToLeft ? QStringLiteral("\\rtlch") + given + QStringLiteral("\\ltrch") : given;
        }
        c.language = words.left(256);
        return;
    }
    case KwCharDirection: c.rightToLeft = word_ == "rtlch"; return;
    case KwScriptClass: c.scriptClass = word_ == "loch" ? 1 : word_ == "hich" ? 2 : 3; return;
    case KwAssociated: {
        // A font or format of one script's text, once for each script and
        // direction, the last given last; a font by its name (and words, for
        // one of its own) and a colour by its value, as the numbers of the
        // file's tables mean nothing to the writer.
        QString value;
        if (word_ == "af") {
            const auto font = fonts_.find(param);
            if (!hasParam || font == fonts_.end() || font->second.name.isEmpty())
                return;
            value = font->second.ownKey();
        } else if (word_ == "acf") {
            const std::size_t index = std::size_t(std::max(param, 0));
            value = colourAndWords(index < colours_.size() ? colours_[index] : QColor(),
                                   index < colourWords_.size() ? colourWords_[index] : QString());
        } else if (hasParam) {
            value = QString::number(param);
        }
        // The kinds of underline are one format, as are raising and lowering.
        const auto slotOf = [](const QString& given) {
            const qsizetype at = given.lastIndexOf(u'\\');
            const QString word = given.mid(at + 1);
            return given.left(at + 1)
                   + (word.startsWith(QLatin1String("aul")) ? QStringLiteral("aul")
                      : word == QLatin1String("adn")        ? QStringLiteral("aup")
                                                            : word);
        };
        // The script first, then the direction, as they were given.
        const QString given = QLatin1String(kScriptWords[std::clamp(c.scriptClass, 0, 3)])
                              + (c.rightToLeft ? QStringLiteral("\\rtlch") : QString()) + u'\\'
                              + QLatin1String(word_);
        const QString slot = slotOf(given);
        QString words;
        for (const AssociatedWord& w : associatedWords(c.associatedWords))
            if (slotOf(w.given) != slot)
                words += associatedWord(w.given, w.value);
        words += associatedWord(given, value);
        if (words.size() <= 2048)
            c.associatedWords = words;
        return;
    }
    case KwDefLanguage:
        if (stack_.size() == 1 && !g.nestedRtf && hasParam) {
            QString words;
            for (const auto& [name, given] : languageWords(defaultLanguages))
                if (name != QLatin1String(word_))
                    words += given;
            defaultLanguages = words + tableWord(true, param);
        }
        return;

    // paragraphs
    case KwPard: {
        ParaState fresh;
        pa = fresh;
        pendingTabKind_ = 0;
        return;
    }
    case KwParaDirection: pa.rightToLeft = word_ == "rtlpar"; return;
    case KwQl: pa.align = 0; return;
    case KwQr: pa.align = 1; return;
    case KwQc: pa.align = 2; return;
    case KwQj: pa.align = 3; return;
    case KwLi: pa.li = std::clamp(param, -31680, 31680); return;
    case KwRi: pa.ri = std::clamp(param, -31680, 31680); return;
    case KwFi: pa.fi = std::clamp(param, -31680, 31680); return;
    case KwSb: pa.sb = std::clamp(param, 0, 31680); return;
    case KwSa: pa.sa = std::clamp(param, 0, 31680); return;
    case KwTqr: pendingTabKind_ = 1; return;
    case KwTqc: pendingTabKind_ = 2; return;
    case KwTqdec: pendingTabKind_ = 3; return;
    case KwTx:
        if (pa.tabs.size() < 64 && param >= 0 && param <= 31680)
            pa.tabs.push_back(TabStop{param, pendingTabKind_});
        pendingTabKind_ = 0;
        return;
    case KwIntbl: pa.inTable = on; return;
    case KwPagebb: pa.pageBreakBefore = on; return;
    case KwLs: pa.ls = std::max(param, 0); return;
    case KwIlvl: pa.ilvl = std::clamp(param, 0, 8); return;
    case KwSl: pa.sl = std::clamp(param, -31680, 31680); return;
    case KwSlmult: pa.slmult = hasParam && param == 1; return;
    case KwKeepn: pa.keepNext = on; return;
    case KwKeep: pa.keepLines = on; return;
    case KwOutlinelevel: pa.outline = hasParam && param >= 0 && param <= 8 ? param : -1; return;
    case KwStyle: pa.style = hasParam && param >= 0 ? param : -1; return;
    case KwCharStyle: c.charStyle = hasParam && param >= 0 ? param : -1; return;
    case KwSectionStyle:
        // The document is written as one section: a section's style is named,
        // once per style, before a save drops it.
        if (g.dest == Dest::Text && !g.nestedRtf && hasParam && sectionStyles_.insert(param).second)
            ++unkept[QStringLiteral("section styles")];
        return;
    case KwTableStyle:
        if (g.dest == Dest::Text && !g.nestedRtf)
            rowDef_.tableStyle = hasParam && param >= 0 ? param : -1;
        return;

    // numbering inside {\*\pn ...}
    case KwPnlvlblt: pa.pnKind = ListKind::Bullet; return;
    case KwPnlvlbody:
        if (pa.pnKind == ListKind::None || pa.pnKind == ListKind::Bullet)
            pa.pnKind = ListKind::Decimal;
        return;
    case KwPnlvlcont: return;
    case KwPndec: pa.pnKind = ListKind::Decimal; return;
    case KwPnucltr: pa.pnKind = ListKind::UpperAlpha; return;
    case KwPnlcltr: pa.pnKind = ListKind::LowerAlpha; return;
    case KwPnucrm: pa.pnKind = ListKind::UpperRoman; return;
    case KwPnlcrm: pa.pnKind = ListKind::LowerRoman; return;
    case KwPnstart:
        if (hasParam)
            pa.pnStart = std::max(param, 0);
        return;

    // tables
    case KwTrowd:
        // A row restated before its \row (the word processor writes its rows so,
        // and its cells past a restated row's edges stay in the row): the cells
        // the restatement gives no edge keep the earlier one.
        if (g.dest == Dest::Text && !g.nestedRtf && !outerRowDef_ && !row_.cells.empty()) {
            if (!restated_)
                restated_ = rowDef_;
            if (!rowDef_.cellx.empty())
                restatedRight_ = std::max(restatedRight_, rowDef_.cellx.back());
        }
        rowDef_ = RowDef{};
        return;
    case KwCellx:
        if (rowDef_.cellx.size() < std::size_t(kMaxColumns)) {
            rowDef_.cellx.push_back(std::clamp(param, -31680, 31680 * 4));
            rowDef_.borderOf.push_back(rowDef_.pending);
            // Every cell's words begin with the row's, so that they stay with the
            // row whichever of its cells an edit keeps.
            rowDef_.wordsOf.push_back(rowDef_.rowWords + rowDef_.pendingWords);
        }
        rowDef_.pendingWords.clear();
        rowDef_.pending = CellBorders{};
        rowDef_.side = -1;
        return;
    case KwRowWord: {
        if (g.dest != Dest::Text || g.nestedRtf)
            return;
        const QByteArray given = '\\' + word_ + (hasParam ? QByteArray::number(param) : QByteArray());
        // In the order read, wherever they stand: each cell's words begin with
        // the row's, so a word after the cells joins the row's at their end.
        // Every cell holds the row's words: a row carries as many as real
        // writers give many times over, and names the rest.
        if (rowDef_.rowWords.size() + given.size() > kMaxRowWords) {
            nameRowWordsPast();
            return;
        }
        for (QByteArray& words : rowDef_.wordsOf)
            words.insert(rowDef_.rowWords.size(), given);
        rowDef_.rowWords += given;
        return;
    }
    case KwCellWord: {
        const QByteArray given = '\\' + word_ + (hasParam ? QByteArray::number(param) : QByteArray());
        if (rowDef_.pendingWords.size() + given.size() <= kMaxCellWords)
            rowDef_.pendingWords += given;
        else if (g.dest == Dest::Text && !g.nestedRtf)
            nameRowWordsPast();
        return;
    }
    case KwTrgaph: rowDef_.gap = std::clamp(param, 0, 31680); return;
    case KwTrleft: rowDef_.left = std::clamp(param, -31680, 31680); return;
    case KwBorder: {
        charBorder_ = false;
        // A row's own borders (\trbrdrt ...) draw nothing where its cells have
        // none: they are counted, not shown.
        if (word_.startsWith("trbrdr"))
            rowDef_.rowBorders = true;
        else
            rowDef_.borders = true;
        pa.borderSide = false;
        // A cell's side: the border words after it describe it.
        static const std::string_view sides[] = {"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr"};
        const std::string_view name(word_.constData(), std::size_t(word_.size()));
        rowDef_.side = -1;
        for (int i = 0; i < 4; ++i)
            if (name == sides[i]) {
                rowDef_.side = i;
                rowDef_.cellBorders = true;
                rowDef_.pending[std::size_t(i)] = BorderSide{true, {}, -1, -1};
            }
        return;
    }
    case KwPageSetting: {
        if (g.dest != Dest::Text || g.nestedRtf)
            return;
        const QString setting =
            u'\\' + QString::fromLatin1(word_) + (hasParam ? QString::number(param) : QString());
        if (!laterSection_) {
            if (pageSettings_ < 0) {
                KeptPart part;
                part.head = true;
                pageSettings_ = int(kept.size());
                kept.append(std::move(part));
            }
            kept[pageSettings_].rtf += setting;
            firstPageSettings_.insert(setting);
        } else if (!firstPageSettings_.contains(setting) && !laterSettingsNamed_) {
            // The document is written as one section, on the first section's page.
            ++unkept[QStringLiteral("later sections' page settings")];
            laterSettingsNamed_ = true;
        }
        return;
    }
    case KwColumns:
        // The text is laid out in one column: a section's columns are named,
        // not half kept.
        if (g.dest == Dest::Text && !g.nestedRtf && hasParam && param > 1 && !columnsNamed_) {
            ++unkept[QStringLiteral("column layouts")];
            columnsNamed_ = true;
        }
        return;
    case KwColumnBreak:
        // Text after a column break goes on in the next column; here it goes on
        // below, in a paragraph of its own. The break is named.
        if (g.dest == Dest::Text && !g.nestedRtf) {
            if (!runs_.empty() || (runOpen_ && !runText_.isEmpty()) || !pendingKept_.empty())
                endParagraph(false);
            ++unkept[QStringLiteral("column breaks")];
        }
        return;
    case KwParaBorder:
        rowDef_.side = -1;
        pa.borderSide = true;
        charBorder_ = false;
        return;
    case KwCharBorder:
        rowDef_.side = -1;
        pa.borderSide = false;
        charBorder_ = true;
        return;
    case KwBrdrStyle:
        if (charBorder_ && word_ != "brdrnone" && word_ != "brdrnil" && g.dest == Dest::Text && !g.nestedRtf)
            ++unkept[QStringLiteral("character borders")];
        charBorder_ = false;
        if (rowDef_.side >= 0)
            rowDef_.pending[std::size_t(rowDef_.side)].style = word_;
        else if (pa.borderSide && word_ != "brdrnone" && word_ != "brdrnil")
            pa.border = true;
        return;
    case KwBrdrw:
        if (rowDef_.side >= 0)
            rowDef_.pending[std::size_t(rowDef_.side)].width = std::clamp(param, 0, 255);
        return;
    case KwBrdrcf:
        if (rowDef_.side >= 0)
            rowDef_.pending[std::size_t(rowDef_.side)].colour = std::max(param, 0);
        return;
    case KwCell:
        if (g.dest == Dest::Text)
            endCell();
        return;
    case KwRow:
        if (g.dest == Dest::Text)
            endRow();
        return;
    case KwNestcell:
        if (g.dest == Dest::Text)
            endNestedCell();
        return;
    case KwNestrow:
        if (g.dest == Dest::Text)
            endNestedRow();
        return;
    case KwNestTableProps:
        // The words of a row of a table inside a cell, up to its \nestrow: the
        // row around it keeps its own.
        if (g.dest == Dest::Text && !outerRowDef_)
            outerRowDef_ = rowDef_;
        return;
    case KwItap:
        // Deeper tables are kept at the deepest the window lays out: their text stays,
        // their nesting does not, and the save says so first.
        if (hasParam && param > kDeepestTable && g.dest == Dest::Text)
            ++unkept[QStringLiteral("paragraphs of tables nested over 8 deep")];
        pa.itap = std::clamp(hasParam ? param : 1, 0, kDeepestTable);
        return;

    // special characters
    case KwPar:
    case KwSect:
    case KwPage:
        // A hidden paragraph mark ("{\\v note\\par}") ends no paragraph that shows:
        // the text around it stands in one, and the mark is kept with the hidden
        // text it belongs to, so that a save writes it hidden again.
        if (kw == KwPar && g.dest == Dest::Text && c.hidden && !g.nestedRtf) {
            appendChar(QChar::ParagraphSeparator);
            return;
        }
        // A page break stands where it was, carried (the editor shows no
        // pages): other word processors read a page begun where the file began
        // one, and no paragraph the file did not have (in a table's cell too).
        if (kw == KwPage && g.dest == Dest::Text && !c.hidden && !g.nestedRtf) {
            KeptPart part;
            part.kind = QStringLiteral("page break");
            addKept(std::move(part), u"{\\page}", c.font, g.uc, true);
            return;
        }
        // A section break after a paragraph mark ("\par \sect") ends no
        // paragraph of its own, but in a row's cell before the row ends, where
        // the word processor reads an empty paragraph for it; after text it
        // ends that text's paragraph.
        if (g.dest == Dest::Text
            && (kw != KwSect || !runs_.empty() || (runOpen_ && !runText_.isEmpty()) || !pendingKept_.empty()
                || (tableOpen_ && (!cell_.paras.empty() || !held_.empty()))))
            endParagraph(false);
        if (kw == KwSect && g.dest == Dest::Text && !g.nestedRtf) {
            endSection();
            sectionBreak_ = true;
            laterSection_ = true;
            laterSettingsNamed_ = false;
            columnsNamed_ = false;
        }
        return;
    case KwLine: appendChar(QChar::LineSeparator); return;
    case KwTab: appendChar(u'\t'); return;
    case KwEmdash: appendChar(0x2014); return;
    case KwEndash: appendChar(0x2013); return;
    case KwBullet: appendChar(0x2022); return;
    case KwLquote: appendChar(0x2018); return;
    case KwRquote: appendChar(0x2019); return;
    case KwLdblquote: appendChar(0x201C); return;
    case KwRdblquote: appendChar(0x201D); return;
    case KwEmspace: appendChar(0x2003); return;
    case KwEnspace: appendChar(0x2002); return;
    case KwQmspace: appendChar(0x2005); return;
    case KwZwj: appendChar(0x200D); return;
    case KwZwnj: appendChar(0x200C); return;
    case KwLtrmark: appendChar(0x200E); return;
    case KwRtlmark: appendChar(0x200F); return;
    case KwChftn:
    case KwChatn:
        // The mark of a footnote or comment in the text: carried before the next character.
        if (g.dest == Dest::Text && stack_.size() >= 2 && !g.nestedRtf) {
            const QString mark = kw == KwChftn ? QStringLiteral("\\chftn") : QStringLiteral("\\chatn");
            const bool raised = c.script > 0 || c.offsetTwips > 0;
            addKept(KeptPart{}, raised ? QStringLiteral("{\\super") + mark + u'}' : QStringLiteral("{") + mark + u'}', c.font, g.uc, true);
        }
        return;

    // Unicode
    case KwUc: g.uc = std::clamp(param, 0, 16); return;
    case KwU: {
        flushBytes();
        const int v = param < 0 ? param + 65536 : param;
        if (v > 0 && v <= 0xFFFF)
            appendChar(char16_t(v));
        ucSkip_ = g.uc;
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Writing the intermediate document into a QTextDocument

class Emitter {
public:
    Emitter(Parser& parser, QTextCursor& cursor, bool whole, std::vector<int> keptNumbers)
        : parser_(parser), cursor_(cursor), whole_(whole), doc_(cursor.document()),
          keptNumbers_(std::move(keptNumbers))
    {
        baseBlock_ = cursor.blockFormat();
        baseBlockChar_ = cursor.blockCharFormat();
    }

    void emitAll();

private:
    void emitPara(const Para& para, bool inCell);
    void emitRuns(const Para& para);
    void emitTable(const Table& table);
    void emitCell(const Cell& cell);
    [[nodiscard]] QString bordersText(const CellBorders& borders) const;
    QTextBlockFormat blockFormat(const Para& para) const;
    void applyList(const Para& para);
    QString pictureName(int index);
    // The format of a run: the carried parts' numbers made the document's.
    QTextCharFormat runFormat(const Run& run) const;
    // The number a style read has in the document (-1: none there).
    int styleNumber(const std::map<int, int>& inserted, int read) const;
    int tableStyle_ = -1; // the style of the table being set, -1 for none
    QString keptNumbers(const std::vector<int>& numbers) const;

    Parser& parser_;
    QTextCursor& cursor_;
    bool whole_;
    QTextDocument* doc_;
    std::vector<int> keptNumbers_; // the document's number of each part read
    QTextBlockFormat baseBlock_;
    QTextCharFormat baseBlockChar_;
    std::map<std::pair<int, int>, QTextList*> lists_;
    // This reading's number: the lists of one reading of a file that took one
    // list of its table are written as one list, those of two readings (a
    // list pasted twice) as two.
    const int reading_ = [] {
        static std::atomic<int> readings{0};
        return ++readings;
    }();
    QTextList* pnList_ = nullptr;
    ListKind pnKind_ = ListKind::None;
    std::map<int, QString> pictureNames_;
    bool firstPara_ = true;
};

QTextListFormat::Style listStyle(ListKind k)
{
    switch (k) {
    case ListKind::Decimal: return QTextListFormat::ListDecimal;
    case ListKind::UpperAlpha: return QTextListFormat::ListUpperAlpha;
    case ListKind::LowerAlpha: return QTextListFormat::ListLowerAlpha;
    case ListKind::UpperRoman: return QTextListFormat::ListUpperRoman;
    case ListKind::LowerRoman: return QTextListFormat::ListLowerRoman;
    default: return QTextListFormat::ListDisc;
    }
}

QTextBlockFormat Emitter::blockFormat(const Para& para) const
{
    QTextBlockFormat f;
    const ParaState& p = para.props;
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case 2: f.setAlignment(Qt::AlignHCenter); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    }
    setBlockIndents(f, Indents{p.li, p.fi, p.ri}, para.list.kind != ListKind::None);
    if (p.sb > 0)
        f.setTopMargin(twipsToUnits(p.sb));
    if (p.sa > 0)
        f.setBottomMargin(twipsToUnits(p.sa));
    if (!p.tabs.empty()) {
        QList<QTextOption::Tab> tabs;
        for (const TabStop& t : p.tabs) {
            QTextOption::TabType type = QTextOption::LeftTab;
            if (t.kind == 1)
                type = QTextOption::RightTab;
            else if (t.kind == 2)
                type = QTextOption::CenterTab;
            else if (t.kind == 3)
                type = QTextOption::DelimiterTab;
            tabs.append(QTextOption::Tab(twipsToUnits(t.twips), type,
                                         t.kind == 3 ? QChar(u'.') : QChar()));
        }
        f.setTabPositions(tabs);
    }
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // Line spacing: a multiple of single lines (\slmult1), at least (\sl > 0)
    // or exactly (\sl < 0) so many twips.
    if (p.sl > 0 && p.slmult)
        f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (p.sl > 0)
        f.setLineHeight(twipsToUnits(p.sl), QTextBlockFormat::MinimumHeight);
    else if (p.sl < 0)
        f.setLineHeight(twipsToUnits(-p.sl), QTextBlockFormat::FixedHeight);
    if (p.rightToLeft)
        f.setLayoutDirection(Qt::RightToLeft);
    if (p.keepLines)
        f.setNonBreakableLines(true);
    if (p.keepNext)
        f.setProperty(KeepWithNext, true);
    if (p.outline >= 0)
        f.setProperty(OutlineLevel, p.outline);
    // The style's number means something only with the style sheet read with it,
    // which a document read whole carries.
    if (const int style = styleNumber(parser_.paragraphStyles, p.style); style >= 0)
        f.setProperty(ParagraphStyle, style);
    if (!para.keptAtEnd.empty())
        f.setProperty(KeptAtEnd, keptNumbers(para.keptAtEnd));
    return f;
}

QString Emitter::keptNumbers(const std::vector<int>& numbers) const
{
    QList<int> inDocument;
    for (const int n : numbers)
        inDocument.append(keptNumbers_[std::size_t(n)]);
    return keptValue(inDocument);
}

int Emitter::styleNumber(const std::map<int, int>& inserted, int read) const
{
    if (read < 0 || !parser_.styleSheetKept)
        return -1;
    // A document read whole, or one that takes the style sheet read, keeps its numbers.
    if (whole_ || parser_.stylesAsRead)
        return read;
    const auto it = inserted.find(read);
    return it == inserted.end() ? -1 : it->second;
}

QTextCharFormat Emitter::runFormat(const Run& run) const
{
    QTextCharFormat f = parser_.formats[std::size_t(run.format)];
    if (f.hasProperty(FieldPart))
        f.setProperty(FieldPart, keptNumbers_[std::size_t(f.intProperty(FieldPart))]);
    if (!run.kept.empty())
        f.setProperty(KeptBefore, keptNumbers(run.kept));
    // A character style's number means something only with the style sheet it
    // was read with: the document's number for the same style.
    if (f.hasProperty(CharacterStyle)) {
        if (const int style = styleNumber(parser_.characterStyles, f.intProperty(CharacterStyle)); style >= 0)
            f.setProperty(CharacterStyle, style);
        else
            f.clearProperty(CharacterStyle);
    }
    return f;
}

void Emitter::applyList(const Para& para)
{
    const ListRef& ref = para.list;
    if (ref.kind == ListKind::None) {
        pnList_ = nullptr;
        return;
    }
    QTextListFormat lf;
    lf.setStyle(listStyle(ref.kind));
    lf.setIndent(0);
    if (ref.ls > 0) {
        if (ref.ilvl > 0)
            lf.setProperty(ListLevel, ref.ilvl);
        // Qt numbers every list from 1: the file's first number is carried
        // for the save.
        if (ref.start != 1)
            lf.setProperty(ListStart, ref.start);
        if (ref.definition >= 0) {
            lf.setProperty(ListDefinition, keptNumbers_[std::size_t(ref.definition)]);
            lf.setProperty(ListDefinitionStyle, int(lf.style()));
            lf.setProperty(ListReading, reading_);
            // A list numbered again by levels of its own is a list of its own.
            if (ref.ownLevels)
                lf.setProperty(ListOwnOverride, ref.ls);
        }
        // The file's lists that take one list of the list table are one list,
        // whatever their \\ls (the word processor goes on numbering); each level
        // is a list of its own here that starts again after an item of a level
        // above it.
        const int list = ref.definition >= 0 && !ref.ownLevels ? -1 - ref.definition : ref.ls;
        for (auto deeper = lists_.upper_bound(std::make_pair(list, ref.ilvl));
             deeper != lists_.end() && deeper->first.first == list;)
            deeper = lists_.erase(deeper);
        const auto key = std::make_pair(list, ref.ilvl);
        const auto it = lists_.find(key);
        if (it != lists_.end() && it->second) {
            it->second->add(cursor_.block());
        } else {
            lists_[key] = cursor_.createList(lf);
        }
        pnList_ = nullptr;
        return;
    }
    if (pnList_ && pnKind_ == ref.kind) {
        pnList_->add(cursor_.block());
    } else {
        if (ref.start != 1)
            lf.setProperty(ListStart, ref.start);
        lf.setProperty(ListOwnGroups, int(lf.style()));
        pnList_ = cursor_.createList(lf);
        pnKind_ = ref.kind;
    }
}

QString Emitter::pictureName(int index)
{
    const auto it = pictureNames_.find(index);
    if (it != pictureNames_.end())
        return it->second;
    const Picture& pic = parser_.pictures[std::size_t(index)];
    const QString name = addPicture(doc_, pic.image, pic.kind, pic.bytes);
    pictureNames_[index] = name;
    return name;
}

void Emitter::emitRuns(const Para& para)
{
    for (const Run& r : para.runs) {
        const QTextCharFormat f = runFormat(r);
        if (r.picture >= 0) {
            const Picture& pic = parser_.pictures[std::size_t(r.picture)];
            QTextImageFormat img;
            img.merge(f);
            img.setObjectType(QTextFormat::ImageObject);
            img.setName(pictureName(r.picture));
            img.setWidth(pic.width);
            img.setHeight(pic.height);
            cursor_.insertImage(img);
        } else {
            cursor_.insertText(r.text, f);
        }
    }
}

void Emitter::emitPara(const Para& para, bool inCell)
{
    emitRuns(para);
    const bool applyFormat = para.complete || whole_ || inCell;
    if (applyFormat) {
        cursor_.setBlockFormat(blockFormat(para));
        cursor_.setBlockCharFormat(parser_.formats[std::size_t(para.endFormat)]);
        applyList(para);
    }
    firstPara_ = false;
}

// The right edges of the cells of every row of a table, in order, each once; none
// when a row's edges do not stand left to right past its left edge, or a row has
// more cells than edges.
std::vector<int> cellEdges(const Table& t)
{
    std::vector<int> edges;
    if (t.rows.empty())
        return edges;
    // Each row from its own left edge: the grid begins at the leftmost.
    for (const Row& r : t.rows) {
        if (r.def.cellx.size() < r.cells.size())
            return {};
        int prev = r.def.left;
        for (std::size_t c = 0; c < r.cells.size(); ++c) {
            if (r.def.cellx[c] <= prev)
                return {};
            prev = r.def.cellx[c];
            edges.push_back(prev);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

// A cell's paragraphs and the tables inside it, in their order. A table is
// held between paragraphs of the cell: where the file has none before it, the
// editor's empty one is marked as not the file's.
void Emitter::emitCell(const Cell& cell)
{
    bool blockFree = true; // the cursor's paragraph holds nothing of the file's yet
    std::size_t nested = 0;
    for (std::size_t k = 0; k <= cell.paras.size(); ++k) {
        for (; nested < cell.nested.size() && cell.nestedAt[nested] <= k; ++nested) {
            // Putting the table in gives the paragraph before it the formats anew:
            // it is given back its own, and marked when it is not the file's.
            const int at = cursor_.position();
            QTextBlockFormat format = cursor_.blockFormat();
            const QTextCharFormat mark = cursor_.blockCharFormat();
            if (blockFree)
                format.setProperty(BeforeFirstTable, true);
            emitTable(cell.nested[nested]);
            QTextCursor before(doc_);
            before.setPosition(at);
            before.setBlockFormat(format);
            before.setBlockCharFormat(mark);
            blockFree = true;
        }
        if (k == cell.paras.size())
            break;
        if (!blockFree)
            cursor_.insertBlock();
        emitPara(cell.paras[k], true);
        blockFree = false;
    }
}

// A cell's borders as kept with it: a side each, "t brdrhair 1 #rrggbb" (letter
// t, l, b or r, style, width in twips or -1, colour or "-"), joined by ";". A
// colour of a theme has the colour table's words for it after it ("#000000\\ctextone").
QString Emitter::bordersText(const CellBorders& borders) const
{
    static const char letters[] = {'t', 'l', 'b', 'r'};
    QStringList sides;
    for (std::size_t i = 0; i < borders.size(); ++i) {
        const BorderSide& side = borders[i];
        if (!side.given)
            continue;
        const QColor colour = parser_.colour(side.colour);
        sides.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(QLatin1Char(letters[i]))
                         .arg(QString::fromLatin1(side.style.isEmpty() ? QByteArray("-") : side.style))
                         .arg(side.width)
                         .arg(colour.isValid() || !parser_.colourWordsAt(side.colour).isEmpty()
                                  ? colourAndWords(colour, parser_.colourWordsAt(side.colour)) : QStringLiteral("-")));
    }
    return sides.join(u';');
}

void Emitter::emitTable(const Table& t)
{
    // The table's style, when its rows name one and the same; rows that name
    // different ones lose theirs, which is said.
    tableStyle_ = -1;
    if (!t.rows.empty()) {
        const int first = t.rows.front().def.tableStyle;
        const bool same = std::all_of(t.rows.begin(), t.rows.end(), [first](const Row& r) { return r.def.tableStyle == first; });
        if (same)
            tableStyle_ = styleNumber(parser_.tableStyles, first);
        else
            ++parser_.unkept[QStringLiteral("table styles")];
    }
    int columns = 0;
    const Row* widest = nullptr;
    for (const Row& r : t.rows) {
        if (int(r.cells.size()) > columns) {
            columns = int(r.cells.size());
            widest = &r;
        }
    }
    columns = std::clamp(columns, 1, kMaxColumns);
    const int rows = int(t.rows.size());

    // A table placed at the start of a paragraph would get an empty paragraph of
    // its own before it: the paragraph is joined to the one before and the table
    // then splits them again where they met.
    const QTextBlock block = cursor_.block();
    std::optional<std::pair<QTextBlockFormat, QTextCharFormat>> after;
    // An empty paragraph joined so is split off at its start, and the table's
    // block before takes its place: it is given that paragraph's format.
    std::optional<std::pair<QTextBlockFormat, QTextCharFormat>> emptyBefore;
    if (cursor_.position() == block.position() && block.previous().isValid()
        && !cursor_.currentTable() && !QTextCursor(block.previous()).currentTable()
        && !(block.previous().blockFormat().objectIndex() >= 0
             && QTextCursor(block.previous()).currentFrame() != cursor_.currentFrame())) {
        after.emplace(block.blockFormat(), block.charFormat());
        if (block.previous().length() <= 1)
            emptyBefore.emplace(block.previous().blockFormat(), block.previous().charFormat());
        cursor_.deletePreviousChar();
    }

    QTextTableFormat tf;
    tf.setCellSpacing(0);
    tf.setBorderCollapse(true);
    bool borders = false;
    bool cellBorders = false;
    int gap = 0;
    for (const Row& r : t.rows) {
        borders = borders || r.def.borders;
        if (r.def.rowBorders && !r.def.cellBorders)
            ++parser_.unkept[QStringLiteral("rows' borders")];
        cellBorders = cellBorders || r.def.cellBorders;
        gap = std::max(gap, r.def.gap);
    }
    // Each cell's own borders are kept, to be written as they were read.
    if (cellBorders)
        tf.setProperty(rtf::TableCellBorders, true);
    if (tableStyle_ >= 0)
        tf.setProperty(rtf::TableStyle, tableStyle_);
    tf.setBorder(borders ? 1 : 0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setCellPadding(twipsToUnits(std::max(gap, 0)));
    tf.setAlignment(Qt::AlignLeft);
    // The grid's columns are parted at every cell edge of every row: a row of one
    // cell over a row of three is one cell spanning the three columns, each row
    // keeping its own cells and widths.
    const std::vector<int> edges = cellEdges(t);
    std::vector<std::vector<int>> spans(t.rows.size());
    const bool rowsOwnEdges = !edges.empty() && edges.size() <= std::size_t(kMaxColumns);
    if (rowsOwnEdges) {
        columns = int(edges.size());
        int prev = t.rows.front().def.left;
        for (const Row& r : t.rows)
            prev = std::min(prev, r.def.left);
        const int left = prev;
        QList<QTextLength> widths;
        for (const int x : edges) {
            widths.append(QTextLength(QTextLength::FixedLength, twipsToUnits(x - prev)));
            prev = x;
        }
        tf.setColumnWidthConstraints(widths);
        if (left != 0)
            tf.setProperty(rtf::TableLeftTwips, left);
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            std::size_t at = 0;
            for (std::size_t c = 0; c < t.rows[r].cells.size(); ++c) {
                const int right = t.rows[r].def.cellx[c];
                std::size_t end = at;
                while (edges[end] < right)
                    ++end;
                spans[r].push_back(int(end - at + 1));
                at = end + 1;
            }
        }
    } else if (widest && widest->def.cellx.size() >= std::size_t(columns)) {
        QList<QTextLength> widths;
        int prev = widest->def.left;
        bool valid = true;
        for (int i = 0; i < columns; ++i) {
            const int x = widest->def.cellx[std::size_t(i)];
            if (x <= prev) {
                valid = false;
                break;
            }
            widths.append(QTextLength(QTextLength::FixedLength, twipsToUnits(x - prev)));
            prev = x;
        }
        if (valid) {
            tf.setColumnWidthConstraints(widths);
            if (widest->def.left != 0)
                tf.setProperty(rtf::TableLeftTwips, widest->def.left);
        }
    }
    QTextTable* table = cursor_.insertTable(rows, columns, tf);
    // Cells are merged once filled: filling a cell sets the formats its span is kept in.
    struct Merge {
        int row, column, span;
    };
    std::vector<Merge> merges;
    for (int r = 0; r < rows; ++r) {
        const Row& row = t.rows[std::size_t(r)];
        const std::vector<int>& rowSpans = spans[std::size_t(r)];
        int column = 0;
        for (int c = 0; column < columns && std::size_t(c) < row.cells.size(); ++c) {
            const Cell& cell = row.cells[std::size_t(c)];
            const int span = std::size_t(c) < rowSpans.size() ? rowSpans[std::size_t(c)] : 1;
            if (span > 1)
                merges.push_back({r, column, std::min(span, columns - column)});
            cursor_ = table->cellAt(r, column).firstCursorPosition();
            column += span;
            emitCell(cell);
        }
    }
    // The grid's cells past a row's last cell are no cells of the file's row.
    for (int r = 0; r < rows; ++r) {
        const std::vector<int>& rowSpans = spans[std::size_t(r)];
        const Row& row = t.rows[std::size_t(r)];
        // A row begun right of the table's edge keeps its own (its first cell is
        // shown from the table's edge). Where the rows' cells do not line up, the
        // grid is the widest row's, and each row keeps its own left edge and the
        // cell edges the file gave it, to be written as they were.
        if (rowsOwnEdges && row.def.left != tf.intProperty(rtf::TableLeftTwips)) {
            QTextTableCell cell = table->cellAt(r, 0);
            QTextCharFormat f = cell.format();
            f.setProperty(rtf::RowLeftTwips, row.def.left);
            cell.setFormat(f);
        } else if (!rowsOwnEdges) {
            QTextTableCell cell = table->cellAt(r, 0);
            QTextCharFormat f = cell.format();
            QStringList given{QString::number(row.cells.size()), QString::number(row.def.left)};
            for (const int x : row.def.cellx)
                given.append(QString::number(x));
            f.setProperty(rtf::RowCellEdges, given.join(u' '));
            cell.setFormat(f);
        }
        int end = 0;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            // A cell's merging and alignment go with it.
            if (c < row.def.wordsOf.size() && !row.def.wordsOf[c].isEmpty() && end < columns) {
                QTextTableCell cell = table->cellAt(r, end);
                QTextCharFormat f = cell.format();
                f.setProperty(rtf::CellWords, QString::fromLatin1(row.def.wordsOf[c]));
                cell.setFormat(f);
            }
            end += c < rowSpans.size() ? rowSpans[c] : 1;
        }
        for (int column = end; column < columns; ++column) {
            QTextTableCell cell = table->cellAt(r, column);
            QTextCharFormat f = cell.format();
            f.setProperty(rtf::PastRowEnd, true);
            cell.setFormat(f);
        }
    }
    if (cellBorders) {
        for (int r = 0; r < rows; ++r) {
            const Row& row = t.rows[std::size_t(r)];
            const std::vector<int>& rowSpans = spans[std::size_t(r)];
            int column = 0;
            for (std::size_t c = 0; c < row.cells.size() && column < columns; ++c) {
                if (c < row.def.borderOf.size()) {
                    const QString text = bordersText(row.def.borderOf[c]);
                    if (!text.isEmpty()) {
                        QTextTableCell cell = table->cellAt(r, column);
                        QTextCharFormat f = cell.format();
                        f.setProperty(rtf::CellBorders, text);
                        cell.setFormat(f);
                    }
                }
                column += c < rowSpans.size() ? rowSpans[c] : 1;
            }
        }
    }
    for (const Merge& m : merges) {
        // Merging joins the first cell's last paragraph with the empty cells after
        // it, whose format it then takes: the first cell's paragraphs keep theirs.
        // (A cell's first paragraph mark carries the cell's own format, its span.)
        std::vector<std::pair<QTextBlockFormat, QTextCharFormat>> kept;
        const QTextTableCell first = table->cellAt(m.row, m.column);
        for (QTextBlock b = first.firstCursorPosition().block(); b.isValid() && b.position() <= first.lastPosition();
             b = b.next())
            kept.emplace_back(b.blockFormat(), b.charFormat());
        table->mergeCells(m.row, m.column, 1, m.span);
        const QTextTableCell merged = table->cellAt(m.row, m.column);
        QTextCursor c = merged.firstCursorPosition();
        for (std::size_t n = 0; n < kept.size() && c.position() <= merged.lastPosition(); ++n) {
            c.setBlockFormat(kept[n].first);
            if (n > 0)
                c.setBlockCharFormat(kept[n].second);
            if (!c.movePosition(QTextCursor::NextBlock))
                break;
        }
    }
    if (emptyBefore) {
        QTextCursor before(table->firstCursorPosition());
        before.movePosition(QTextCursor::PreviousBlock);
        if (before.block().length() <= 1 && !before.currentTable()) {
            before.setBlockFormat(emptyBefore->first);
            before.setBlockCharFormat(emptyBefore->second);
        }
    }
    cursor_ = table->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    if (after) {
        cursor_.setBlockFormat(after->first);
        cursor_.setBlockCharFormat(after->second);
    }
    pnList_ = nullptr;
}

void Emitter::emitAll()
{
    auto& items = parser_.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (const Para* para = std::get_if<Para>(&items[i])) {
            emitPara(*para, false);
            if (para->complete) {
                if (whole_)
                    cursor_.insertBlock(QTextBlockFormat(),
                                        parser_.formats[std::size_t(para->endFormat)]);
                else
                    cursor_.insertBlock(baseBlock_, baseBlockChar_);
            }
        } else {
            emitTable(std::get<Table>(items[i]));
            if (i == 0 && whole_) {
                // The editor holds a paragraph before a table that begins the
                // document; the file has none there.
                QTextCursor first(doc_);
                QTextBlockFormat f = first.blockFormat();
                f.setProperty(BeforeFirstTable, true);
                first.setBlockFormat(f);
            }
        }
    }
}

// ---------------------------------------------------------------------------

template <typename Data>
bool startsAsRtf(const Data& d)
{
    qsizetype i = 0;
    while (i < d.size() && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n'))
        ++i;
    static const char head[] = "{\\rtf";
    for (int k = 0; k < 5; ++k) {
        if (i + k >= d.size() || d[i + k] != head[k])
            return false;
    }
    return true;
}

enum class StyleKind { Paragraph, Character, Table };

// The styles of a style sheet group by their names: paragraph styles ({\sN ...
// Name;}), character styles ({\*\csN ... Name;}) or table styles ({\*\tsN ...}).
QMap<QString, int> stylesByName(const QString& sheet, StyleKind kind)
{
    static const QRegularExpression paragraph(QStringLiteral("\\{\\\\s(\\d+)(?![a-z\\d])([^{}]*);\\}"));
    static const QRegularExpression characters(QStringLiteral("\\{\\\\\\*\\\\cs(\\d+)(?![a-z\\d])([^{}]*);\\}"));
    static const QRegularExpression tables(QStringLiteral("\\{\\\\\\*\\\\ts(\\d+)(?![a-z\\d])([^{}]*);\\}"));
    static const QRegularExpression words(QStringLiteral("^.*\\\\[a-z]+-?\\d* ?"));
    QMap<QString, int> out;
    const QRegularExpression& entry = kind == StyleKind::Paragraph ? paragraph
                                      : kind == StyleKind::Character ? characters : tables;
    for (auto it = entry.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString name = m.captured(2).remove(words).trimmed();
        if (!out.contains(name))
            out.insert(name, m.captured(1).toInt());
    }
    return out;
}

bool isStyleSheet(const KeptPart& part)
{
    return part.head && part.rtf.startsWith(QLatin1String("{\\stylesheet"));
}

// Which number each style inserted has in the document the text goes into: the
// number of the style of the same name in the document's style sheet, or the
// number read when the document has no style sheet and takes the one read
// (`adopt`). A document read whole keeps the numbers read.
void mapStyles(Parser& parser, const QList<KeptPart>& documentParts, bool whole, bool& adopt)
{
    adopt = false;
    if (whole || !parser.styleSheetKept)
        return;
    QString read;
    for (const KeptPart& part : parser.kept)
        if (isStyleSheet(part))
            read = part.rtf;
    QString own;
    bool hasOwn = false;
    for (const KeptPart& part : documentParts)
        if (isStyleSheet(part)) {
            own = part.rtf;
            hasOwn = true;
        }
    adopt = !hasOwn;
    parser.stylesAsRead = adopt;
    if (adopt)
        return;
    for (const StyleKind kind : {StyleKind::Paragraph, StyleKind::Character, StyleKind::Table}) {
        std::map<int, int>& map = kind == StyleKind::Paragraph ? parser.paragraphStyles
                                  : kind == StyleKind::Character ? parser.characterStyles : parser.tableStyles;
        const QMap<QString, int> from = stylesByName(read, kind);
        const QMap<QString, int> to = stylesByName(own, kind);
        for (auto it = from.cbegin(); it != from.cend(); ++it)
            if (to.contains(it.key()))
                map[it.value()] = to.value(it.key());
    }
}

RtfReader::Result parseInto(const QString& text, bool bytes, QTextCursor& cursor, bool whole)
{
    RtfReader::Result result;
    if (!RtfReader::looksLikeRtf(text)) {
        result.error = QStringLiteral("The data is not rich text (RTF).");
        return result;
    }
    Parser parser(text.constData(), text.size(), bytes);
    if (!whole) {
        const QMap<QString, QString> words = rtf::fontWords(*cursor.document());
        for (auto it = words.cbegin(); it != words.cend(); ++it)
            parser.documentFontWords.emplace(it.key(), it.value());
    }
    parser.run();
    if (!parser.noteNumberingWords.isEmpty()) {
        KeptPart numbering;
        numbering.head = true;
        numbering.rtf = parser.noteNumberingWords;
        parser.kept.append(numbering);
    }
    // Carried parts are numbered in the document: an insert adds its own after
    // those the document has (what belongs in a head stays with its own document),
    // and one the document has lost from its text (text cut, undone, put back)
    // is that part again.
    QList<KeptPart> kept = whole ? QList<KeptPart>() : keptParts(*cursor.document());
    bool adoptStyles = false;
    mapStyles(parser, kept, whole, adoptStyles);
    std::vector<int> numbers;
    if (!whole && !parser.kept.isEmpty()) {
        const QList<int> placedList = placedKeptParts(*cursor.document());
        std::set<int> taken(placedList.begin(), placedList.end());
        QMultiHash<QString, int> lost;
        QSet<QString> placed;
        for (int n = 0; n < kept.size(); ++n) {
            if (kept[n].head || kept[n].rtf.isEmpty())
                continue;
            if (taken.count(n))
                placed.insert(keptKey(kept[n]));
            else
                lost.insert(keptKey(kept[n]), n);
        }
        // A bookmark's name is the document's once: a copy of one still in the
        // text is not carried twice (a footnote or field copied is one more).
        const auto bookmark = [](const KeptPart& part) {
            return part.rtf.startsWith(QLatin1String("{\\*\\bkmkstart")) || part.rtf.startsWith(QLatin1String("{\\*\\bkmkend"));
        };
        for (KeptPart part : parser.kept) {
            const QString key = keptKey(part);
            const auto again = part.head ? lost.end() : lost.find(key);
            if (part.outer >= 0)
                part.outer = numbers[std::size_t(part.outer)];
            if (again != lost.end()) {
                kept[again.value()].outer = part.outer;
                numbers.push_back(again.value());
                lost.erase(again);
                continue;
            }
            // A document without a style sheet takes the one of the styles its
            // new text names.
            if ((part.head && !(adoptStyles && isStyleSheet(part))) || (bookmark(part) && placed.contains(key)))
                part.rtf.clear();
            numbers.push_back(int(kept.size()));
            kept.append(std::move(part));
        }
    } else {
        for (const KeptPart& part : parser.kept) {
            numbers.push_back(int(kept.size()));
            kept.append(part);
        }
    }
    // Text inserted from a reading whose default language is not the document's
    // keeps its language: a run that had the reading's default states it.
    if (!whole && !parser.defaultLanguages.isEmpty()) {
        QMap<QString, QString> own;
        own.insert(QStringLiteral("deflang"), QStringLiteral("\\deflang1033")); // the writer's default
        for (const auto& [name, given] : languageWords(documentLanguages(*cursor.document())))
            own.insert(name, given);
        QList<std::pair<QString, QString>> stated; // the run's word and its value, where the defaults differ
        for (const auto& [name, given] : languageWords(parser.defaultLanguages)) {
            if (own.value(name) == given)
                continue;
            const QString run = name == QLatin1String("deflang") ? QStringLiteral("lang")
                                : name == QLatin1String("deflangfe") ? QStringLiteral("langfe") : QStringLiteral("alang");
            stated.append({run, QLatin1Char('\\') + run + given.mid(name.size() + 1)});
        }
        for (QTextCharFormat& f : parser.formats) {
            QString words = f.stringProperty(Language);
            const auto has = languageWords(words);
            for (const auto& given : stated)
                if (std::none_of(has.cbegin(), has.cend(), [&given](const auto& w) { return w.first == given.first; }))
                    words.prepend(given.second);
            if (!words.isEmpty())
                f.setProperty(Language, words);
        }
    }
    cursor.beginEditBlock();
    if (whole) {
        // Cleared inside the edit block, the document's replacement is one change
        // from an empty document, which a view lays out a piece at a time.
        QTextDocument* doc = cursor.document();
        doc->clear();
        cursor = QTextCursor(doc);
    }
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    Emitter emitter(parser, cursor, whole, std::move(numbers));
    emitter.emitAll();
    cursor.endEditBlock();
    if (whole || !parser.kept.isEmpty())
        setKeptParts(*cursor.document(), kept);
    // A document read whole takes the information it came with (or none).
    if (whole) {
        rtf::setDocumentInfo(*cursor.document(), parser.info);
        rtf::setDocumentLanguages(*cursor.document(), parser.defaultLanguages);
        rtf::setDocumentFont(*cursor.document(), parser.defaultFontKey());
    }
    // The fonts' families and pitches: a font the document has keeps its own.
    {
        QMap<QString, QString> words = whole ? QMap<QString, QString>() : rtf::fontWords(*cursor.document());
        for (auto it = parser.fontWords.cbegin(); it != parser.fontWords.cend(); ++it)
            if (!words.contains(it.key()))
                words.insert(it.key(), it.value());
        rtf::setFontWords(*cursor.document(), words);
    }
    result.ok = true;
    result.damaged = parser.damaged;
    // A document that ends early (its groups never closed) has lost its end: a save
    // would write the part that was read over the whole file.
    if (parser.damaged)
        result.unkept.append(QStringLiteral("the end of the document (the file ends early: it is damaged or cut off)"));
    static const struct {
        const char* kind;
        const char* one;
    } order[] = {{"bookmarks", "bookmark"}, {"headers", "header"}, {"footers", "footer"},
                 {"footnotes", "footnote"}, {"fields", "field"}, {"comments", "comment"},
                 {"index entries", "index entry"}, {"table of contents entries", "table of contents entry"},
                 {"text frames", "text frame"}, {"drawing shapes", "drawing shape"}, {"pictures", "picture"},
                 {"objects", "object"},
                 {"later sections' page settings", "later section's page settings"},
                 {"column layouts", "column layout"}, {"column breaks", "column break"},
                 {"headings' outline numbering", "heading's outline numbering"},
                 {"paragraph borders", "paragraph border"},
                 {"rows' borders", "row's borders"},
                 {"section styles", "section style"}, {"table styles", "table style"},
                 {"character borders", "character border"}, {"runs of shadowed text", "run of shadowed text"},
                 {"runs of outlined text", "run of outlined text"}, {"runs of embossed text", "run of embossed text"},
                 {"runs of engraved text", "run of engraved text"}, {"character spacings", "character spacing"},
                 {"character scalings", "character scaling"}, {"double underlines", "double underline"},
                 {"wave underlines", "wave underline"}, {"other underline styles", "other underline style"},
                 {"double strike-throughs", "double strike-through"},
                 {"tracked deletions", "tracked deletion"}, {"tracked insertions", "tracked insertion"},
                 {"character shadings", "character shading"},
                 {"paragraph shadings", "paragraph shading"}, {"cell shadings", "cell shading"},
                 {"tab leaders", "tab leader"},
                 {"paragraphs of tables nested over 8 deep", "paragraph of a table nested over 8 deep"}};
    std::map<QString, int> rest = parser.unkept;
    for (const auto& [kind, one] : order)
        if (const auto it = rest.find(QString::fromLatin1(kind)); it != rest.end()) {
            result.unkept.append(QStringLiteral("%1 %2").arg(it->second).arg(
                QLatin1String(it->second == 1 ? one : kind)));
            rest.erase(it);
        }
    // Whatever else was counted is named as counted: nothing counted goes unsaid.
    if (const auto other = rest.find(QStringLiteral("other parts")); other != rest.end()) {
        result.unkept.append(other->second == 1 ? QStringLiteral("1 other part")
                                                : QStringLiteral("%1 other parts").arg(other->second));
        rest.erase(other);
    }
    for (const auto& [kind, count] : rest)
        result.unkept.append(QStringLiteral("%1 %2").arg(count).arg(kind));
    // Control words the reader has no meaning for, by name.
    if (!parser.unknownWords_.empty()) {
        int total = 0;
        QStringList names;
        for (const auto& [word, count] : parser.unknownWords_) {
            total += count;
            if (names.size() < 8)
                names << QLatin1Char('\\') + QString::fromLatin1(word);
        }
        if (names.size() < int(parser.unknownWords_.size()))
            names << QStringLiteral("...");
        result.unkept.append(QStringLiteral("%1 %2 (%3)")
                                 .arg(total)
                                 .arg(total == 1 ? QStringLiteral("control word it does not read")
                                                 : QStringLiteral("control words it does not read"))
                                 .arg(names.join(QStringLiteral(", "))));
    }
    return result;
}

RtfReader::Result tooLarge()
{
    RtfReader::Result r;
    r.error = QStringLiteral("The rich text is too large to be read (more than %1 MB).")
                  .arg(RtfReader::kMaxInputSize / (1024 * 1024));
    return r;
}

} // namespace

bool RtfReader::looksLikeRtf(const QByteArray& data)
{
    return startsAsRtf(data);
}

bool RtfReader::looksLikeRtf(const QString& text)
{
    return startsAsRtf(text);
}

RtfReader::Result RtfReader::read(const QByteArray& rtf, QTextDocument* document)
{
    if (rtf.size() > kMaxInputSize)
        return tooLarge();
    QTextCursor cursor(document);
    return parseInto(QString::fromLatin1(rtf), true, cursor, true);
}

RtfReader::Result RtfReader::insert(const QByteArray& rtf, QTextCursor& cursor)
{
    if (rtf.size() > kMaxInputSize)
        return tooLarge();
    return parseInto(QString::fromLatin1(rtf), true, cursor, false);
}

RtfReader::Result RtfReader::read(const QString& rtf, QTextDocument* document)
{
    if (rtf.size() > kMaxInputSize)
        return tooLarge();
    QTextCursor cursor(document);
    return parseInto(rtf, false, cursor, true);
}

RtfReader::Result RtfReader::insert(const QString& rtf, QTextCursor& cursor)
{
    if (rtf.size() > kMaxInputSize)
        return tooLarge();
    return parseInto(rtf, false, cursor, false);
}

} // namespace platform
