/*
 * Works out which text a shorthand declaration gives one narrower property, such as the left
 * margin out of a margin with two values. partGiven is the entry: it cuts the value into words,
 * settles the keywords that suit any property, and passes the words to sidePart for boxes and
 * borders, fontOf for font, or backgroundPart for background. Those readers check the value as a
 * whole, so a single word that does not fit yields nullopt instead of a partial answer. The
 * functions share only constant tables and patterns, built on first use, and can be called in any
 * order.
 */
#include "stylesheet/shorthandparts.h"

#include "stylesheet/cssshorthands.h"
#include "stylesheet/stylesheetmodel.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <array>

namespace css {

namespace {

using Words = QStringList;

QSet<QString> wordSet(const char* words)
{
    // The texts are cut at blanks alone, so a list that runs over several string literals needs a
    // blank at each seam, or two names melt into one. Entries are in lower case because the
    // lookups lower the word first.
    QSet<QString> out;
    for (const QString& w : QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.insert(w);
    return out;
}

// The words of a value: cut at blanks, and at every "," and "/" that stand in the
// open text, each of those a word of its own.
Words wordsOf(const QString& value)
{
    // A font value "10px/1.5 Arial,serif" is first cut at the blank, then each piece at its commas
    // and slashes, giving 10px, /, 1.5, Arial, the comma and serif. The readers below rely on
    // finding the separators as words of their own.
    Words out;
    for (const QString& blankCut : splitOutside(value, QLatin1Char(' '))) {
        const QStringList listed = splitOutside(blankCut, QLatin1Char(','));
        for (qsizetype c = 0; c < listed.size(); ++c) {
            if (c > 0)
                out.append(QStringLiteral(","));
            const QStringList slashed = splitOutside(listed[c], QLatin1Char('/'));
            for (qsizetype s = 0; s < slashed.size(); ++s) {
                if (s > 0)
                    out.append(QStringLiteral("/"));
                // With "red, blue" nothing follows the comma inside the first piece. Such empty
                // pieces are dropped while the separator stays, so no word in the result is ever
                // empty.
                if (!slashed[s].isEmpty())
                    out.append(slashed[s]);
            }
        }
    }
    return out;
}

// The name of the function a word calls ("rgb" for "RGB(0 0 0)"), empty for any other word.
QString functionName(const QString& word)
{
    // An index of -1 means no parenthesis and 0 means one with no name before it; both count as no
    // function. The quote tests keep a string that happens to contain parentheses from being taken
    // for a call.
    const qsizetype open = word.indexOf(QLatin1Char('('));
    if (open <= 0 || !word.endsWith(QLatin1Char(')')) || word.startsWith(QLatin1Char('"'))
        || word.startsWith(QLatin1Char('\'')))
        return {};
    return word.left(open).toLower();
}

bool isMath(const QString& word)
{
    // Only the function's name decides: "calc(1px + 2%)" counts whatever stands between its
    // parentheses. functionName gives an empty text for other words, and that is not in the set.
    static const QSet<QString> math = wordSet("calc min max clamp round mod rem abs sign sin cos tan asin acos atan "
                                              "atan2 pow sqrt hypot log exp");
    return math.contains(functionName(word));
}

// A number and its unit ("%" or letters, lower case); nothing for a word that is no number.
struct Number {
    double value = 0;
    QString unit;
};

std::optional<Number> numberOf(const QString& word)
{
    // The exponent needs digits after its "e", which keeps it apart from units starting with that
    // letter: "1e3" is 1000 without a unit, while "1em" is 1 with the unit "em". The anchors make
    // the whole word count, so "12px," or "a1" is no number.
    static const QRegularExpression number(
        QStringLiteral("^([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?)([a-zA-Z]*|%)$"));
    const auto m = number.match(word);
    if (!m.hasMatch())
        return std::nullopt;
    return Number{m.captured(1).toDouble(), m.captured(2).toLower()};
}

bool isLengthUnit(const QString& unit)
{
    static const QSet<QString> units = wordSet(
        "px em rem ex rex cap rcap ch rch ic ric lh rlh vw vh vi vb vmin vmax svw svh svi svb svmin svmax lvw lvh "
        "lvi lvb lvmin lvmax dvw dvh dvi dvb dvmin dvmax cqw cqh cqi cqb cqmin cqmax cm mm q in pt pc");
    return units.contains(unit);
}

// A length, or a percentage where `percent`; not below zero where `nonNegative`. A
// calculation passes (its type is the browser's to check).
bool isLength(const QString& word, bool percent, bool nonNegative)
{
    // This has to come before numberOf, which accepts no parentheses and would turn every
    // calculation away. It also means that a calculation passes even where `nonNegative` is set.
    if (isMath(word))
        return true;
    const std::optional<Number> n = numberOf(word);
    if (!n || (nonNegative && n->value < 0))
        return false;
    // A number without a unit is a length only when it is zero: "0" passes and "5" does not, while
    // "5px" does. "0%" still depends on `percent`, because its unit is not empty.
    return n->unit.isEmpty() ? n->value == 0 : (n->unit == QLatin1String("%") ? percent : isLengthUnit(n->unit));
}

bool isPlainNumber(const QString& word, double least)
{
    // Unlike isLength this takes no calculations and no units: with a `least` of 0, "1.5" passes,
    // while "1.5em", "-1" and "calc(1)" fail.
    const std::optional<Number> n = numberOf(word);
    return n && n->unit.isEmpty() && n->value >= least;
}

bool isColour(const QString& word)
{
    // A colour is accepted by name, by the function it calls or by its hex digits. The arguments
    // of a function are not examined, so "rgb(...)" fits by its name alone.
    static const QSet<QString> names = wordSet(
        "aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown "
        "burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan "
        "darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid darkred "
        "darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink "
        "deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold "
        "goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki lavender lavenderblush "
        "lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow lightgray lightgreen lightgrey "
        "lightpink lightsalmon lightseagreen lightskyblue lightslategray lightslategrey lightsteelblue lightyellow "
        "lime limegreen linen magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen "
        "mediumslateblue mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin "
        "navajowhite navy oldlace olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise "
        "palevioletred papayawhip peachpuff peru pink plum powderblue purple rebeccapurple red rosybrown royalblue "
        "saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey snow "
        "springgreen steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen "
        "transparent currentcolor "
        // The system colours, those kept for old pages included.
        "canvas canvastext linktext visitedtext activetext buttonface buttontext buttonborder field fieldtext "
        "highlight highlighttext selecteditem selecteditemtext mark marktext graytext accentcolor accentcolortext "
        "activeborder activecaption appworkspace background buttonhighlight buttonshadow captiontext inactiveborder "
        "inactivecaption inactivecaptiontext infobackground infotext menu menutext scrollbar threeddarkshadow "
        "threedface threedhighlight threedlightshadow threedshadow window windowframe windowtext");
    static const QSet<QString> functions =
        wordSet("rgb rgba hsl hsla hwb lab lch oklab oklch color color-mix light-dark");
    // Three or four digits are the short forms and six or eight the long ones, the fourth or the
    // last two being the alpha. "#abcd" therefore passes and "#abcde" does not.
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
    return names.contains(word.toLower()) || functions.contains(functionName(word)) || hex.match(word).hasMatch();
}

// ---- Boxes and borders ----

const QStringList& sideNames()
{
    // The order is that in which CSS hands out the values of a box. sidePart uses a side's
    // position in this list as a column of its table, so moving an entry would give sides each
    // other's values.
    static const QStringList sides = {QStringLiteral("top"), QStringLiteral("right"), QStringLiteral("bottom"),
                                      QStringLiteral("left")};
    return sides;
}

// Whether a word is a value of one side of `kind` (margin, padding, inset,
// border-width, border-style, border-color).
bool fitsSide(const QString& kind, const QString& word)
{
    // The limits differ by kind: "-1px" fits a margin or an inset but neither a padding nor a
    // border width, and "5%" fits the first three but not a border width.
    static const QSet<QString> styles =
        wordSet("none hidden dotted dashed solid double groove ridge inset outset");
    const QString lower = word.toLower();
    if (kind == QLatin1String("margin") || kind == QLatin1String("inset"))
        return lower == QLatin1String("auto") || isLength(word, true, false);
    if (kind == QLatin1String("padding"))
        return isLength(word, true, true);
    if (kind == QLatin1String("border-width"))
        return lower == QLatin1String("thin") || lower == QLatin1String("medium") || lower == QLatin1String("thick")
               || isLength(word, false, true);
    if (kind == QLatin1String("border-style"))
        return styles.contains(lower);
    // What remains is border-color. Any kind without a branch above would end here and be judged
    // as a colour, so a new kind needs its own test first.
    return isColour(word);
}

// A property by the box it sets and the sides: "margin" top, right, bottom and left;
// "border-block-color" the top and bottom colours ("border-color"); "border-left"
// the whole left border ("border"); "left" the left of "inset".
struct Sides {
    QString kind;
    QStringList sides;
    // A property of one side, such as margin-left, has 1 here. partGiven does not treat such a
    // property as a shorthand to take apart, so sidePart sees only 0, 2 or 4 in its source.
    int count = 0; // how many values it takes: 4 for a box, 2 for a logical pair, 0 for a border
};

std::optional<Sides> sidesOf(const QString& property)
{
    static const QRegularExpression box(QStringLiteral("^(margin|padding|inset|border-width|border-style|border-color)$"));
    static const QRegularExpression side(QStringLiteral("^(margin|padding)-(top|right|bottom|left)$"));
    static const QRegularExpression borderSide(QStringLiteral("^border-(top|right|bottom|left)-(width|style|color)$"));
    static const QRegularExpression pair(
        QStringLiteral("^(margin|padding|inset|border)-(block|inline)(-width|-style|-color)?$"));
    static const QRegularExpression whole(QStringLiteral("^border(?:-(top|right|bottom|left))?$"));
    static const QRegularExpression flow(QStringLiteral("^border-(block|inline)-(start|end)$"));
    // Logical names are read as for horizontal text running left to right: block is top then
    // bottom, inline is left then right. The order within a pair matters, since start takes the
    // first and end the second: border-inline-end becomes the right border.
    const auto axis = [](const QString& name) {
        return name == QLatin1String("block") ? QStringList{QStringLiteral("top"), QStringLiteral("bottom")}
                                              : QStringList{QStringLiteral("left"), QStringLiteral("right")};
    };
    if (sideNames().contains(property))
        return Sides{QStringLiteral("inset"), {property}, 1};
    if (const auto m = box.match(property); m.hasMatch())
        return Sides{property, sideNames(), 4};
    if (const auto m = side.match(property); m.hasMatch())
        return Sides{m.captured(1), {m.captured(2)}, 1};
    if (const auto m = borderSide.match(property); m.hasMatch())
        return Sides{QStringLiteral("border-") + m.captured(2), {m.captured(1)}, 1};
    if (const auto m = pair.match(property); m.hasMatch()) {
        // Without an aspect, border-block means width, style and colour of both sides, and so gets
        // the count 0 of a whole border. With one it goes on to the pair below.
        if (m.captured(1) == QLatin1String("border") && m.captured(3).isEmpty())
            return Sides{QStringLiteral("border"), axis(m.captured(2)), 0};
        // The pattern would also let through names such as "margin-block-color", which are no
        // properties; an aspect belongs to borders only.
        if (m.captured(1) != QLatin1String("border") && !m.captured(3).isEmpty())
            return std::nullopt;
        // The third group keeps its hyphen, so the two captures join directly into a kind:
        // border-inline-color gives "border-color" for left and right with two values, and
        // margin-block gives "margin" for top and bottom.
        return Sides{m.captured(1) + m.captured(3), axis(m.captured(2)), 2};
    }
    // For plain "border" the side group did not take part in the match and reads as empty, which
    // stands for all four sides.
    if (const auto m = whole.match(property); m.hasMatch())
        return Sides{QStringLiteral("border"), m.captured(1).isEmpty() ? sideNames() : QStringList{m.captured(1)}, 0};
    if (const auto m = flow.match(property); m.hasMatch()) {
        const QStringList both = axis(m.captured(1));
        return Sides{QStringLiteral("border"), {both[m.captured(2) == QLatin1String("start") ? 0 : 1]}, 0};
    }
    return std::nullopt;
}

// A border's width, style and colour in any order, each at most once; an aspect left
// out is its initial value.
std::optional<std::array<QString, 3>> borderOf(const Words& words)
{
    if (words.isEmpty() || words.size() > 3)
        return std::nullopt;
    std::array<QString, 3> found;
    static const char* const kinds[] = {"border-width", "border-style", "border-color"};
    for (const QString& w : words) {
        // Each word goes to the first aspect it fits. It fails the whole border when it fits none
        // or when that aspect is already filled, as the second width in "1px 2px" does.
        int k = 0;
        while (k < 3 && !fitsSide(QLatin1String(kinds[k]), w))
            ++k;
        if (k == 3 || !found[size_t(k)].isEmpty())
            return std::nullopt;
        found[size_t(k)] = w;
    }
    // Leaving an aspect out of a border resets it, so these values are real answers: "solid 1px"
    // gives the width 1px, the style solid and the colour currentcolor.
    static const char* const initial[] = {"medium", "none", "currentcolor"};
    for (size_t k = 0; k < 3; ++k)
        if (found[k].isEmpty())
            found[k] = QLatin1String(initial[k]);
    return found;
}

std::optional<QString> sidePart(const Sides& from, const Words& words, const QString& value, const Sides& part)
{
    // The part's sides must all be among those the shorthand sets; a whole border or
    // one aspect of all four ("border-color" under "border") takes them all.
    for (const QString& side : part.sides)
        if (!from.sides.contains(side))
            return std::nullopt;
    if (from.kind == QLatin1String("border")) {
        // The words are read even when the value is handed back whole just below, so that a border
        // with a word that does not fit gives nothing for its sides either.
        const std::optional<std::array<QString, 3>> aspects = borderOf(words);
        if (!aspects)
            return std::nullopt;
        // One side of a border takes the same words as all four, so "border: 1px solid red" gives
        // border-left the unchanged text "1px solid red".
        if (part.kind == QLatin1String("border"))
            return value;
        static const QStringList kinds = {QStringLiteral("border-width"), QStringLiteral("border-style"),
                                          QStringLiteral("border-color")};
        const qsizetype k = kinds.indexOf(part.kind);
        // The index is -1 for a part that is no aspect of a border, such as margin-left under
        // border. The sides match there, but the border says nothing about it.
        return k < 0 ? std::nullopt : std::optional<QString>((*aspects)[size_t(k)]);
    }
    // From here on the answer is a single word, so the part must be one side of the same kind. The
    // limits on the number of words also keep the indexes below in range: one to four for a box,
    // one or two for a pair.
    if (from.kind != part.kind || part.sides.size() != 1 || words.isEmpty() || words.size() > from.count)
        return std::nullopt;
    for (const QString& w : words)
        if (!fitsSide(from.kind, w))
            return std::nullopt;
    const qsizetype at = from.sides.indexOf(part.sides.first());
    // A single value serves both sides of a pair: with "margin-inline: 4px" the right side has
    // index 1, which is lowered to 0.
    if (from.count == 2)
        return words[std::min<qsizetype>(at, words.size() - 1)];
    // The row is the number of words less one, the column the side in the order top, right,
    // bottom, left. For the left of "margin: 1px 2px 3px" that is row 2, column 3, which holds 1,
    // so the answer is "2px".
    static const int pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    return words[pick[words.size() - 1][at]];
}

// ---- font ----

struct FontParts {
    // The first three start at their initial values because a font shorthand resets what it leaves
    // out. Size and family have no default: fontOf fails without them, so both are filled in
    // whatever it returns.
    QString style = QStringLiteral("normal");
    QString variant = QStringLiteral("normal");
    QString weight = QStringLiteral("normal");
    QString size;
    QString family;
};

bool isIdentifier(const QString& word)
{
    // One leading hyphen may stand before a letter, an underscore, a character beyond ASCII or a
    // backslash escape. A word starting with a digit, such as "3d", is no identifier and can be a
    // family name only in quotes.
    static const QRegularExpression ident(QStringLiteral("^-?([a-zA-Z_]|[^\\x00-\\x7f]|\\\\.)([-\\w]|[^\\x00-\\x7f]|\\\\.)*$"));
    return ident.match(word).hasMatch();
}

// The family list from `from` on, each family written as one ("Times New Roman", a
// quoted name, a generic name), joined by ", ".
std::optional<QString> familiesOf(const Words& words, qsizetype from)
{
    static const QSet<QString> reserved = wordSet("initial inherit unset revert revert-layer default");
    static const QSet<QString> generic = wordSet("serif sans-serif cursive fantasy monospace system-ui emoji math "
                                                 "fangsong ui-serif ui-sans-serif ui-monospace ui-rounded");
    QStringList families;
    QStringList family;
    // Ends the family gathered so far and clears it for the next. It fails on an empty one, which
    // is how doubled and trailing commas are caught, on a quoted name with words after it, and on
    // a reserved word. A generic name is accepted only alone: "serif" passes, "My serif" does not.
    const auto close = [&] {
        if (family.isEmpty())
            return false;
        const bool quoted = family.first().startsWith(QLatin1Char('"')) || family.first().startsWith(QLatin1Char('\''));
        if (quoted ? family.size() > 1 : false)
            return false;
        if (!quoted)
            for (const QString& w : family)
                if (!isIdentifier(w) || reserved.contains(w.toLower())
                    || (family.size() > 1 && generic.contains(w.toLower())))
                    return false;
        families.append(family.join(QLatin1Char(' ')));
        family.clear();
        return true;
    };
    for (qsizetype i = from; i < words.size(); ++i) {
        if (words[i] == QLatin1String(",")) {
            if (!close())
                return std::nullopt;
        } else if (words[i] == QLatin1String("/")) {
            return std::nullopt;
        } else {
            family.append(words[i]);
        }
    }
    // No comma follows the last family, so it is closed here. When `from` is already past the last
    // word, this is also what rejects a font without a family.
    if (!close())
        return std::nullopt;
    return families.join(QStringLiteral(", "));
}

// `font`: [ style || variant || weight || width ]? size [ / line-height ]? family#.
std::optional<FontParts> fontOf(const Words& words)
{
    static const QSet<QString> widths = wordSet("ultra-condensed extra-condensed condensed semi-condensed "
                                                "semi-expanded expanded extra-expanded ultra-expanded");
    static const QSet<QString> sizes = wordSet("xx-small x-small small medium large x-large xx-large xxx-large "
                                               "larger smaller math");
    static const QRegularExpression angle(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)(deg|grad|rad|turn)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // A parenthesis in any word, as in "calc(1em + 2px)", leaves the whole font unanswered, so the
    // tests for weight, size and line height below meet no calculations.
    for (const QString& w : words)
        if (w.contains(QLatin1Char('(')))
            return std::nullopt;
    FontParts parts;
    QSet<int> taken; // 0 style, 1 variant, 2 weight, 3 width
    // "normal" does not say which of the four optional slots it stands for, so it is only counted.
    // Filled slots and normals together may not pass four: "italic" followed by four normals is
    // refused.
    int normals = 0;
    qsizetype i = 0;
    for (; i < words.size(); ++i) {
        const QString w = words[i].toLower();
        int slot = -1;
        if (w == QLatin1String("normal")) {
            ++normals;
        } else if (w == QLatin1String("italic") || w == QLatin1String("oblique")) {
            slot = 0;
            parts.style = words[i];
            if (w == QLatin1String("oblique") && i + 1 < words.size() && angle.match(words[i + 1]).hasMatch()) {
                // Whatever the angle pattern accepts, numberOf reads too, so the result needs no
                // test before its use. The angle is taken along with its keyword, making the style
                // "oblique 10deg"; only angles in deg are held to the range of -90 to 90.
                const std::optional<Number> n = numberOf(words[i + 1]);
                if (n->unit == QLatin1String("deg") && (n->value < -90 || n->value > 90))
                    return std::nullopt;
                parts.style += u' ' + words[++i];
            }
        } else if (w == QLatin1String("small-caps")) {
            slot = 1;
            parts.variant = words[i];
        } else if (w == QLatin1String("bold") || w == QLatin1String("bolder") || w == QLatin1String("lighter")
                   || (isPlainNumber(w, 1) && numberOf(w)->value <= 1000)) {
            // A bare number from 1 to 1000 is a weight. "0" is below that, so it ends the loop and
            // is then read as a size, zero being a length without a unit.
            slot = 2;
            parts.weight = words[i];
        } else if (widths.contains(w)) {
            // The width takes up its slot, so that a second one is refused, but its text is not
            // kept: FontParts has no place for it.
            slot = 3;
        } else {
            break;
        }
        if (slot >= 0 && taken.contains(slot))
            return std::nullopt;
        if (slot >= 0)
            taken.insert(slot);
        if (taken.size() + normals > 4)
            return std::nullopt;
    }
    // The first word that fits no slot must be the size. In "italic bold 12px/1.5 Arial" the loop
    // stops at 12px, the slash brings in the line height, and the family starts at Arial.
    if (i >= words.size() || !(sizes.contains(words[i].toLower()) || isLength(words[i], true, true)))
        return std::nullopt;
    parts.size = words[i++];
    if (i < words.size() && words[i] == QLatin1String("/")) {
        if (++i >= words.size())
            return std::nullopt;
        const QString& height = words[i++];
        // The line height is checked but not kept. The plain number needs its own test because
        // isLength refuses "1.5", a number other than zero without a unit.
        if (height.toLower() != QLatin1String("normal") && !isPlainNumber(height, 0) && !isLength(height, true, true))
            return std::nullopt;
    }
    const std::optional<QString> families = familiesOf(words, i);
    if (!families)
        return std::nullopt;
    parts.family = *families;
    return parts;
}

// ---- background ----

struct Layer {
    // An empty text means that the layer did not name this part; backgroundPart then puts in the
    // initial value. The size and the boxes are checked by layerOf but have no field here.
    QString image, position, repeat, attachment, colour;
};

bool isImage(const QString& word)
{
    static const QSet<QString> images = wordSet(
        "url src linear-gradient radial-gradient conic-gradient repeating-linear-gradient "
        "repeating-radial-gradient repeating-conic-gradient image image-set cross-fade element paint");
    return word.toLower() == QLatin1String("none") || images.contains(functionName(word));
}

enum PositionWord { NotPosition, Horizontal, Vertical, Centre, Offset };

PositionWord positionWord(const QString& word)
{
    const QString w = word.toLower();
    if (w == QLatin1String("left") || w == QLatin1String("right"))
        return Horizontal;
    if (w == QLatin1String("top") || w == QLatin1String("bottom"))
        return Vertical;
    if (w == QLatin1String("center"))
        return Centre;
    // Negative offsets are allowed in a position, and a percentage counts as an offset like any
    // length.
    return isLength(word, true, false) ? Offset : NotPosition;
}

// One to four words of a background's position, as its grammar takes them.
bool isPosition(const QList<PositionWord>& p)
{
    const auto across = [](PositionWord w) { return w == Horizontal || w == Centre || w == Offset; };
    const auto down = [](PositionWord w) { return w == Vertical || w == Centre || w == Offset; };
    const auto keyword = [](PositionWord w) { return w != Offset; };
    if (p.size() == 1)
        return true;
    // The order is free only between keywords: "top left" passes by the second half, whereas "10px
    // left" fails, because a bare offset in first place is the horizontal one.
    if (p.size() == 2)
        return (across(p[0]) && down(p[1])) || ((p[0] == Vertical || p[0] == Centre) && (p[1] == Horizontal || p[1] == Centre));
    // Three or four: a keyword and its offset, twice (one offset may be left out, and a
    // centre takes none), one of them across and the other down.
    qsizetype i = 0;
    QList<PositionWord> keys;
    while (i < p.size()) {
        if (!keyword(p[i]))
            return false;
        keys.append(p[i]);
        if (i + 1 < p.size() && p[i + 1] == Offset) {
            if (p[i] == Centre)
                return false;
            ++i;
        }
        ++i;
    }
    // "right 10px bottom 20px" leaves the keys Horizontal and Vertical and passes. "left 10px
    // right" names the same axis twice, and "left top center" leaves three keys; both fail. A
    // centre may pair with either axis, but not with another centre.
    return keys.size() == 2 && !(keys[0] == keys[1] && keys[0] != Centre) && !(keys[0] == Centre && keys[1] == Centre);
}

std::optional<Layer> layerOf(const Words& words, bool last)
{
    static const QSet<QString> repeats = wordSet("repeat space round no-repeat");
    static const QSet<QString> attachments = wordSet("scroll fixed local");
    static const QSet<QString> boxes = wordSet("border-box padding-box content-box");
    // A layer without words comes from a leading, doubled or trailing comma, or from an empty
    // value, and spoils the whole background.
    if (words.isEmpty())
        return std::nullopt;
    Layer layer;
    int boxCount = 0;
    for (qsizetype i = 0; i < words.size();) {
        const QString& w = words[i];
        const QString lower = w.toLower();
        if (isImage(w)) {
            if (!layer.image.isEmpty())
                return std::nullopt;
            layer.image = w;
            ++i;
        } else if (positionWord(w) != NotPosition) {
            if (!layer.position.isEmpty())
                return std::nullopt;
            QList<PositionWord> kinds;
            QStringList written;
            // Takes the longest run of position words, at most four. A fifth, or one further on in
            // the layer, comes back to this branch and fails because the position is already
            // filled.
            while (i < words.size() && kinds.size() < 4 && positionWord(words[i]) != NotPosition) {
                kinds.append(positionWord(words[i]));
                written.append(words[i++]);
            }
            if (!isPosition(kinds))
                return std::nullopt;
            layer.position = written.join(QLatin1Char(' '));
            // A size can only follow a position. A slash anywhere else reaches the outer loop,
            // fits no branch and rejects the layer.
            if (i < words.size() && words[i] == QLatin1String("/")) {
                ++i;
                const auto fits = [&](qsizetype k) {
                    return k < words.size()
                           && (words[k].toLower() == QLatin1String("auto") || isLength(words[k], true, true));
                };
                if (i < words.size()
                    && (words[i].toLower() == QLatin1String("cover") || words[i].toLower() == QLatin1String("contain")))
                    ++i;
                else if (fits(i))
                    i += fits(i + 1) ? 2 : 1;
                else
                    return std::nullopt;
            }
        } else if (lower == QLatin1String("repeat-x") || lower == QLatin1String("repeat-y") || repeats.contains(lower)) {
            if (!layer.repeat.isEmpty())
                return std::nullopt;
            layer.repeat = w;
            ++i;
            // Only the words in `repeats` may come in pairs, one for each axis. repeat-x and
            // repeat-y already speak for both axes, so a second word after them finds the field
            // filled and is refused.
            if (repeats.contains(lower) && i < words.size() && repeats.contains(words[i].toLower()))
                layer.repeat += u' ' + words[i++];
        } else if (attachments.contains(lower)) {
            if (!layer.attachment.isEmpty())
                return std::nullopt;
            layer.attachment = w;
            ++i;
        } else if (boxes.contains(lower)) {
            if (++boxCount > 2)
                return std::nullopt;
            ++i;
        } else if (last && isColour(w)) {
            // Only the last layer may carry a colour, so "red, url(a.png)" fails at its first word
            // while "url(a.png), red" passes.
            if (!layer.colour.isEmpty())
                return std::nullopt;
            layer.colour = w;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return layer;
}

std::optional<QString> backgroundPart(const Words& words, const QString& part)
{
    QList<Layer> layers;
    Words layer;
    // The loop runs one step past the last word so that the final layer is closed by the same code
    // as those before a comma. It also ensures that `layers` holds at least one entry afterwards.
    for (qsizetype i = 0; i <= words.size(); ++i) {
        if (i == words.size() || words[i] == QLatin1String(",")) {
            const std::optional<Layer> read = layerOf(layer, i == words.size());
            if (!read)
                return std::nullopt;
            layers.append(*read);
            layer.clear();
        } else {
            layer.append(words[i]);
        }
    }
    if (part == QLatin1String("background-color"))
        return layers.last().colour.isEmpty() ? QStringLiteral("transparent") : layers.last().colour;
    // Points to the one field of Layer that is asked for, so a single loop serves all four lists.
    // For "url(a.png) no-repeat, red" the background-repeat is "no-repeat, repeat", the second
    // layer adding its initial value.
    QString Layer::*field = nullptr;
    QString initial;
    if (part == QLatin1String("background-image")) {
        field = &Layer::image;
        initial = QStringLiteral("none");
    } else if (part == QLatin1String("background-position")) {
        field = &Layer::position;
        initial = QStringLiteral("0% 0%");
    } else if (part == QLatin1String("background-repeat")) {
        field = &Layer::repeat;
        initial = QStringLiteral("repeat");
    } else if (part == QLatin1String("background-attachment")) {
        field = &Layer::attachment;
        initial = QStringLiteral("scroll");
    } else {
        return std::nullopt;
    }
    QStringList out;
    for (const Layer& l : layers)
        out.append((l.*field).isEmpty() ? initial : l.*field);
    return out.join(QStringLiteral(", "));
}

} // namespace

std::optional<QString> partGiven(const QString& given, const QString& value, const QString& part)
{
    const QString shorthand = css::standardName(given);
    const Words words = wordsOf(value);
    if (words.isEmpty())
        return std::nullopt;
    static const QSet<QString> everyProperty = wordSet("inherit initial unset revert revert-layer");
    // These keywords act on every property that a shorthand covers, so the part gets the word as
    // it was written. The test stands before the one for "all", which therefore answers "inherit"
    // but no other kind of value.
    if (words.size() == 1 && everyProperty.contains(words[0].toLower()))
        return words[0];
    if (shorthand == QLatin1String("all"))
        return std::nullopt;
    // A variable's value is known only where the page is shown: it may stand for any
    // number of the shorthand's words.
    static const QRegularExpression variable(QStringLiteral("\\b(var|env|attr)\\s*\\("),
                                             QRegularExpression::CaseInsensitiveOption);
    const bool varies = variable.match(value).hasMatch();
    const std::optional<Sides> from = sidesOf(shorthand);
    const std::optional<Sides> to = sidesOf(part);
    // A property of one side is left to the comparison below, since there is nothing to take
    // apart. A box or border with a variable stays unanswered: "margin: var(--m)" may hold one to
    // four values.
    if (from && to && from->count != 1)
        return varies ? std::nullopt : sidePart(*from, words, value, *to);
    // This comes before the check for variables because the value is carried over whole, and var()
    // means the same in both properties.
    if (css::longhandsOf(shorthand) == css::longhandsOf(part))
        return value; // a logical property and its physical twin
    if (varies)
        return std::nullopt;
    if (shorthand == QLatin1String("font")) {
        const std::optional<FontParts> font = fontOf(words);
        if (!font)
            return std::nullopt;
        const QHash<QString, QString> parts = {{QStringLiteral("font-style"), font->style},
                                               {QStringLiteral("font-variant"), font->variant},
                                               {QStringLiteral("font-weight"), font->weight},
                                               {QStringLiteral("font-size"), font->size},
                                               {QStringLiteral("font-family"), font->family}};
        const auto found = parts.constFind(part);
        // A part that is not in the table, such as line-height, gets no answer although fontOf has
        // read past it.
        return found == parts.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    if (shorthand == QLatin1String("background"))
        return backgroundPart(words, part);
    return std::nullopt;
}

} // namespace css
