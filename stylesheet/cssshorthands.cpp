/*
 * Relates CSS property names by the sets of longhands they set, and answers from those sets
 * whether one declaration overrides all or part of another. The first query builds the tables:
 * shorthands are expanded down to longhands, logical longhands are replaced by their physical
 * twins, and "-webkit-" names borrow the set of their standard name. Containment of one set in
 * another then gives alsoSetBy, and a shared member gives setsPartOf. The property "all" is in no
 * table, so both functions treat it by a rule of its own. Names are compared exactly, so they must
 * arrive in lower case.
 */
#include "stylesheet/cssshorthands.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <mutex>

namespace css {

namespace {

// One row of the shorthand table. The parts list only refers to its strings' array and does not
// own it: the rows written out in the static table keep theirs for the whole run, but a copy of a
// local row would be left dangling once that row is gone.
struct Shorthand {
    const char* name;
    std::initializer_list<const char*> parts;
};

// Each shorthand and the properties it sets (a part may be a shorthand itself),
// as the standards define them, the properties a shorthand only resets included
// ("border" resets "border-image", "font" the font features).
const Shorthand kShorthands[] = {
    // Backgrounds and borders
    {"background", {"background-color", "background-image", "background-repeat", "background-attachment",
                    "background-position", "background-size", "background-origin", "background-clip"}},
    {"background-position", {"background-position-x", "background-position-y"}},
    {"border", {"border-top", "border-right", "border-bottom", "border-left", "border-image"}},
    {"border-top", {"border-top-width", "border-top-style", "border-top-color"}},
    {"border-right", {"border-right-width", "border-right-style", "border-right-color"}},
    {"border-bottom", {"border-bottom-width", "border-bottom-style", "border-bottom-color"}},
    {"border-left", {"border-left-width", "border-left-style", "border-left-color"}},
    {"border-width", {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"}},
    {"border-style", {"border-top-style", "border-right-style", "border-bottom-style", "border-left-style"}},
    {"border-color", {"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"}},
    {"border-block", {"border-block-start", "border-block-end"}},
    {"border-inline", {"border-inline-start", "border-inline-end"}},
    {"border-block-start", {"border-block-start-width", "border-block-start-style", "border-block-start-color"}},
    {"border-block-end", {"border-block-end-width", "border-block-end-style", "border-block-end-color"}},
    {"border-inline-start",
     {"border-inline-start-width", "border-inline-start-style", "border-inline-start-color"}},
    {"border-inline-end", {"border-inline-end-width", "border-inline-end-style", "border-inline-end-color"}},
    {"border-block-width", {"border-block-start-width", "border-block-end-width"}},
    {"border-block-style", {"border-block-start-style", "border-block-end-style"}},
    {"border-block-color", {"border-block-start-color", "border-block-end-color"}},
    {"border-inline-width", {"border-inline-start-width", "border-inline-end-width"}},
    {"border-inline-style", {"border-inline-start-style", "border-inline-end-style"}},
    {"border-inline-color", {"border-inline-start-color", "border-inline-end-color"}},
    {"border-radius",
     {"border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius", "border-bottom-left-radius"}},
    {"border-image",
     {"border-image-source", "border-image-slice", "border-image-width", "border-image-outset",
      "border-image-repeat"}},
    {"outline", {"outline-color", "outline-style", "outline-width"}},
    // Box model, positioning, overflow
    {"margin", {"margin-top", "margin-right", "margin-bottom", "margin-left"}},
    {"margin-block", {"margin-block-start", "margin-block-end"}},
    {"margin-inline", {"margin-inline-start", "margin-inline-end"}},
    {"padding", {"padding-top", "padding-right", "padding-bottom", "padding-left"}},
    {"padding-block", {"padding-block-start", "padding-block-end"}},
    {"padding-inline", {"padding-inline-start", "padding-inline-end"}},
    {"inset", {"top", "right", "bottom", "left"}},
    {"inset-block", {"inset-block-start", "inset-block-end"}},
    {"inset-inline", {"inset-inline-start", "inset-inline-end"}},
    {"overflow", {"overflow-x", "overflow-y"}},
    {"overscroll-behavior", {"overscroll-behavior-x", "overscroll-behavior-y"}},
    {"scroll-margin", {"scroll-margin-top", "scroll-margin-right", "scroll-margin-bottom", "scroll-margin-left"}},
    {"scroll-margin-block", {"scroll-margin-block-start", "scroll-margin-block-end"}},
    {"scroll-margin-inline", {"scroll-margin-inline-start", "scroll-margin-inline-end"}},
    {"scroll-padding",
     {"scroll-padding-top", "scroll-padding-right", "scroll-padding-bottom", "scroll-padding-left"}},
    {"scroll-padding-block", {"scroll-padding-block-start", "scroll-padding-block-end"}},
    {"scroll-padding-inline", {"scroll-padding-inline-start", "scroll-padding-inline-end"}},
    {"contain-intrinsic-size", {"contain-intrinsic-width", "contain-intrinsic-height"}},
    {"line-clamp", {"max-lines", "block-ellipsis", "continue"}},
    // Fonts and text
    {"font",
     {"font-style", "font-variant", "font-weight", "font-stretch", "font-size", "line-height", "font-family",
      "font-size-adjust", "font-kerning", "font-language-override", "font-feature-settings",
      "font-optical-sizing", "font-variation-settings", "font-palette"}},
    {"font-variant",
     {"font-variant-ligatures", "font-variant-caps", "font-variant-alternates", "font-variant-numeric",
      "font-variant-east-asian", "font-variant-position", "font-variant-emoji"}},
    {"font-synthesis",
     {"font-synthesis-weight", "font-synthesis-style", "font-synthesis-small-caps", "font-synthesis-position"}},
    {"text-decoration", {"text-decoration-line", "text-decoration-style", "text-decoration-color",
                         "text-decoration-thickness"}},
    {"text-emphasis", {"text-emphasis-style", "text-emphasis-color"}},
    {"text-align", {"text-align-all", "text-align-last"}},
    {"white-space", {"white-space-collapse", "text-wrap-mode"}},
    {"text-wrap", {"text-wrap-mode", "text-wrap-style"}},
    {"text-box", {"text-box-trim", "text-box-edge"}},
    {"vertical-align", {"alignment-baseline", "baseline-shift", "baseline-source"}},
    {"list-style", {"list-style-type", "list-style-position", "list-style-image"}},
    // Multi-column, flexible box, grid and alignment
    {"columns", {"column-width", "column-count"}},
    {"column-rule", {"column-rule-width", "column-rule-style", "column-rule-color"}},
    {"flex", {"flex-grow", "flex-shrink", "flex-basis"}},
    {"flex-flow", {"flex-direction", "flex-wrap"}},
    {"gap", {"row-gap", "column-gap"}},
    {"grid-gap", {"row-gap", "column-gap"}},
    {"grid", {"grid-template-rows", "grid-template-columns", "grid-template-areas", "grid-auto-rows",
              "grid-auto-columns", "grid-auto-flow"}},
    {"grid-template", {"grid-template-rows", "grid-template-columns", "grid-template-areas"}},
    {"grid-area", {"grid-row-start", "grid-column-start", "grid-row-end", "grid-column-end"}},
    {"grid-row", {"grid-row-start", "grid-row-end"}},
    {"grid-column", {"grid-column-start", "grid-column-end"}},
    {"place-content", {"align-content", "justify-content"}},
    {"place-items", {"align-items", "justify-items"}},
    {"place-self", {"align-self", "justify-self"}},
    // Animation, transitions, masking, motion, containment, SVG
    {"transition", {"transition-property", "transition-duration", "transition-timing-function",
                    "transition-delay", "transition-behavior"}},
    {"animation", {"animation-name", "animation-duration", "animation-timing-function", "animation-delay",
                   "animation-iteration-count", "animation-direction", "animation-fill-mode",
                   "animation-play-state", "animation-timeline"}},
    {"scroll-timeline", {"scroll-timeline-name", "scroll-timeline-axis"}},
    {"view-timeline", {"view-timeline-name", "view-timeline-axis", "view-timeline-inset"}},
    {"mask", {"mask-image", "mask-mode", "mask-repeat", "mask-position", "mask-clip", "mask-origin", "mask-size",
              "mask-composite", "mask-border"}},
    {"mask-border", {"mask-border-source", "mask-border-slice", "mask-border-width", "mask-border-outset",
                     "mask-border-repeat", "mask-border-mode"}},
    {"offset", {"offset-position", "offset-path", "offset-distance", "offset-rotate", "offset-anchor"}},
    {"container", {"container-name", "container-type"}},
    {"marker", {"marker-start", "marker-mid", "marker-end"}},
    {"position-try", {"position-try-order", "position-try-fallbacks"}},
};

// The logical longhands and the physical ones they are on a left-to-right,
// horizontal page.
QHash<QString, QString> physicalTwins()
{
    QHash<QString, QString> out;
    const std::pair<const char*, const char*> sides[] = {
        {"block-start", "top"}, {"block-end", "bottom"}, {"inline-start", "left"}, {"inline-end", "right"}};
    // Only longhands are entered as twins. A logical shorthand such as "border-block-start" needs
    // no entry, because its parts are translated one by one when it is expanded.
    for (const auto& [flowName, sideName] : sides) {
        const QString flow = QLatin1String(flowName);
        const QString side = QLatin1String(sideName);
        // For the flow "inline-start" and the side "left" this pairs "margin-inline-start" with
        // "margin-left", and likewise for the other three boxes.
        for (const char* box : {"margin", "padding", "scroll-margin", "scroll-padding"})
            out.insert(QLatin1String(box) + u'-' + flow, QLatin1String(box) + u'-' + side);
        // The physical side of an inset is the bare side name: "inset-block-start" is "top", with
        // no prefix.
        out.insert(QStringLiteral("inset-") + flow, side);
        for (const char* part : {"width", "style", "color"})
            out.insert(QStringLiteral("border-") + flow + u'-' + QLatin1String(part),
                       QStringLiteral("border-") + side + u'-' + QLatin1String(part));
    }
    // The first word of a logical corner is the block side and the second the inline side, so
    // "end-start" is bottom and left. Swapping them would exchange the top right and bottom left
    // corners.
    const std::pair<const char*, const char*> corners[] = {{"start-start", "top-left"},
                                                           {"start-end", "top-right"},
                                                           {"end-start", "bottom-left"},
                                                           {"end-end", "bottom-right"}};
    for (const auto& [logical, physical] : corners)
        out.insert(QStringLiteral("border-%1-radius").arg(QLatin1String(logical)),
                   QStringLiteral("border-%1-radius").arg(QLatin1String(physical)));
    // The empty prefix gives the plain sizes, "inline-size" as "width"; "min-" gives
    // "min-inline-size" as "min-width".
    for (const char* prefix : {"", "min-", "max-"}) {
        out.insert(QLatin1String(prefix) + QStringLiteral("inline-size"), QLatin1String(prefix) + QStringLiteral("width"));
        out.insert(QLatin1String(prefix) + QStringLiteral("block-size"), QLatin1String(prefix) + QStringLiteral("height"));
    }
    // On a horizontal page the inline axis runs along x and the block axis along y, which decides
    // the pairs from here on.
    out.insert(QStringLiteral("overflow-inline"), QStringLiteral("overflow-x"));
    out.insert(QStringLiteral("overflow-block"), QStringLiteral("overflow-y"));
    out.insert(QStringLiteral("overscroll-behavior-inline"), QStringLiteral("overscroll-behavior-x"));
    out.insert(QStringLiteral("overscroll-behavior-block"), QStringLiteral("overscroll-behavior-y"));
    out.insert(QStringLiteral("contain-intrinsic-inline-size"), QStringLiteral("contain-intrinsic-width"));
    out.insert(QStringLiteral("contain-intrinsic-block-size"), QStringLiteral("contain-intrinsic-height"));
    return out;
}

// The "-webkit-" names the web engine takes as a standard property, which sheets
// still write after the standard one as a fallback: the flow-relative sides
// ("-webkit-padding-start" is "padding-inline-start"), the logical sizes and the
// background's box and size. Other "-webkit-" names ("-webkit-margin-top",
// "-webkit-text-decoration") the engine does not apply, so they set nothing here.
QHash<QString, QString> prefixedNames()
{
    QHash<QString, QString> out;
    const std::pair<const char*, const char*> flows[] = {
        {"start", "inline-start"}, {"end", "inline-end"}, {"before", "block-start"}, {"after", "block-end"}};
    // The old names "before" and "after" lie on the block axis and "start" and "end" on the inline
    // axis, so "-webkit-margin-before" is "margin-block-start". The targets are still logical
    // names; their physical twins come in when the sets of longhands are built.
    for (const auto& [oldFlow, flow] : flows) {
        for (const char* box : {"margin", "padding"})
            out.insert(QStringLiteral("-webkit-%1-%2").arg(QLatin1String(box), QLatin1String(oldFlow)),
                       QStringLiteral("%1-%2").arg(QLatin1String(box), QLatin1String(flow)));
        // The empty part maps "-webkit-border-start" to "border-inline-start", which is itself a
        // shorthand, so the prefixed name ends up setting a width, a style and a colour.
        for (const char* part : {"", "-width", "-style", "-color"})
            out.insert(QStringLiteral("-webkit-border-%1%2").arg(QLatin1String(oldFlow), QLatin1String(part)),
                       QStringLiteral("border-%1%2").arg(QLatin1String(flow), QLatin1String(part)));
    }
    // "-webkit-min-logical-width" becomes "min-inline-size", and through that name's twin it sets
    // "min-width".
    for (const char* bound : {"", "min-", "max-"}) {
        out.insert(QStringLiteral("-webkit-%1logical-width").arg(QLatin1String(bound)),
                   QLatin1String(bound) + QStringLiteral("inline-size"));
        out.insert(QStringLiteral("-webkit-%1logical-height").arg(QLatin1String(bound)),
                   QLatin1String(bound) + QStringLiteral("block-size"));
    }
    for (const char* part : {"background-clip", "background-origin", "background-size"})
        out.insert(QStringLiteral("-webkit-") + QLatin1String(part), QLatin1String(part));
    return out;
}

// The lookup data behind the public functions. The fields depend on each other: leaves is computed
// from parts and twins, the prefixed names copy their leaves from their standard names, and
// setters compares the finished leaves.
struct Tables {
    QHash<QString, QStringList> parts;  // shorthand: its parts
    QHash<QString, QString> twins;      // logical longhand: physical longhand
    QHash<QString, QString> prefixed;   // "-webkit-" name: the standard name it stands for
    QHash<QString, QSet<QString>> leaves; // every name known: the longhands it sets
    // Every name known: the other names whose longhands include all of its own. "all" is not among
    // them; alsoSetBy adds it.
    QHash<QString, QSet<QString>> setters;
};

// Builds the tables once, on the first call. Initialising a local static makes other threads that
// arrive meanwhile wait, and the result is const, so later reads need no lock.
const Tables& tables()
{
    static const Tables t = [] {
        Tables out;
        for (const Shorthand& s : kShorthands) {
            // The reference into the hash is used for this row only, since adding the next
            // shorthand may move the entries.
            QStringList& parts = out.parts[QLatin1String(s.name)];
            for (const char* part : s.parts)
                parts.append(QLatin1String(part));
        }
        out.twins = physicalTwins();
        // Collects every name that needs its own set of longhands. Parts count as well as
        // shorthands, because a longhand such as "font-size" appears only as a part.
        QSet<QString> names;
        for (auto it = out.parts.cbegin(); it != out.parts.cend(); ++it) {
            names.insert(it.key());
            for (const QString& part : it.value())
                names.insert(part);
        }
        // Both names of a pair are added, as some, such as "inline-size" and "width", occur in no
        // shorthand row.
        for (auto it = out.twins.cbegin(); it != out.twins.cend(); ++it) {
            names.insert(it.key());
            names.insert(it.value());
        }
        // Expands a name to its longhands by recursion, which is why it is a std::function that
        // can call itself. "border" goes through its four sides, with three longhands each, and
        // "border-image" with five, giving 17. The recursion ends only because no shorthand
        // contains itself, directly or through its parts; a new row must keep it so.
        const std::function<QSet<QString>(const QString&)> leavesOf = [&](const QString& name) {
            const auto found = out.parts.constFind(name);
            // A name without parts is a longhand and stands for its physical twin if it has one.
            // Thus "margin-inline" yields "margin-left" and "margin-right" and can be compared
            // with "margin".
            if (found == out.parts.cend())
                return QSet<QString>{out.twins.value(name, name)};
            QSet<QString> set;
            for (const QString& part : *found)
                set.unite(leavesOf(part));
            return set;
        };
        // This runs before the prefixed names join the list: they have neither parts nor twins, so
        // the expansion would take each for a longhand of its own.
        for (const QString& name : names)
            out.leaves.insert(name, leavesOf(name));
        out.prefixed = prefixedNames();
        // A prefixed name takes over the finished set of its standard name:
        // "-webkit-padding-start" gets the set of "padding-inline-start", which is "padding-left".
        // Adding it to the names gives it setters too, and lets it count as a setter of others.
        for (auto it = out.prefixed.cbegin(); it != out.prefixed.cend(); ++it) {
            names.insert(it.key());
            out.leaves.insert(it.key(), out.leaves.value(it.value(), QSet<QString>{it.value()}));
        }
        // Compares every name with every other, which is affordable because it happens once. For
        // "margin-top" it finds "margin", "margin-block", "margin-block-start" and
        // "-webkit-margin-before".
        for (const QString& name : names) {
            QSet<QString> setters;
            const QSet<QString>& own = out.leaves.value(name);
            // The size test cheaply rules out sets too small to contain this one. It must let
            // equal sizes through: twins such as "margin-left" and "margin-inline-start" have the
            // same set and are setters of each other.
            for (auto it = out.leaves.cbegin(); it != out.leaves.cend(); ++it)
                if (it.key() != name && own.size() <= it.value().size() && it.value().contains(own))
                    setters.insert(it.key());
            out.setters.insert(name, setters);
        }
        return out;
    }();
    return t;
}

// "all" sets every property but the custom ones and the text's direction.
bool reachedByAll(const QString& property)
{
    // "all" is excluded as well, so that it is not listed as its own setter. A property in no
    // table, such as "color", is reached.
    return !property.startsWith(QLatin1String("--")) && property != QLatin1String("direction")
           && property != QLatin1String("unicode-bidi") && property != QLatin1String("all");
}

} // namespace

QString standardName(const QString& property)
{
    // This is a single step and not a translation to the physical side: "-webkit-padding-start"
    // gives "padding-inline-start", not "padding-left".
    return tables().prefixed.value(property, property);
}

const QSet<QString>& longhandsOf(const QString& property)
{
    static std::mutex lock;
    static QHash<QString, QSet<QString>> unknown;
    const Tables& t = tables();
    // Names from the tables, prefixed ones included, are answered here without taking the lock.
    const auto found = t.leaves.constFind(property);
    if (found != t.leaves.cend())
        return *found;
    const std::lock_guard<std::mutex> guard(lock);
    auto it = unknown.find(property);
    // A name in no table, such as "color" or a custom property, counts as a longhand that sets
    // only itself.
    if (it == unknown.end())
        it = unknown.insert(property, QSet<QString>{property});
    return *it;
}

const QSet<QString>& alsoSetBy(const QString& property)
{
    static std::mutex lock;
    // Holds finished answers, with "all" already added where it applies. Empty answers are kept
    // too, so a custom property is worked out only once.
    static QHash<QString, QSet<QString>> cache;
    const std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(property);
    if (it != cache.end())
        return *it;
    // This is a copy, so adding "all" leaves the shared tables as they are. For a name they do not
    // hold it starts empty: "color" ends up with "all" alone, "direction" with nothing.
    QSet<QString> setters = tables().setters.value(property);
    if (reachedByAll(property))
        setters.insert(QStringLiteral("all"));
    return *cache.insert(property, setters);
}

bool setsPartOf(const QString& other, const QString& property)
{
    // Without this test a name would always match itself, since its set meets itself.
    if (other == property)
        return false;
    // "all" has to be handled before the sets are compared: being in no table, it would count as a
    // longhand that only sets itself and meet no other property.
    if (other == QLatin1String("all"))
        return reachedByAll(property);
    // One shared longhand is enough, and neither set need contain the other: "border-left" and
    // "border-width" meet in "border-left-width", though neither is in the other's alsoSetBy.
    return longhandsOf(other).intersects(longhandsOf(property));
}

} // namespace css
