/*
 * Turns stored text into editor settings and back, key by key. Reading sends the stored text, or
 * the default written as text, through the same converters and calls a setter only when conversion
 * succeeds, so one bad value does not stop the rest. Colours go by slot number, which ties the two
 * tables here to the control's SetColor and GetColor. Font values are gathered in a copy and
 * applied together at the end.
 */
#include "platform/codeedit/codemaxsettings.h"

#include "platform/codeedit/codemax.h"

#include <optional>

namespace platform::CodeMaxSettings {
namespace {

const QString kSection = QStringLiteral("Settings");

// Accepts True and False in either letter case, then numbers, where nonzero means true: "-1" and
// "0.5" give true, "0" gives false. Empty or other text gives no value, which the caller takes as
// leaving the property alone.
std::optional<bool> toBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = t.toDouble(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

// Takes whole decimal numbers that fit an int: " 12 " gives 12, while "8.5", empty text and
// "4294967295" give no value instead of a rounded or wrapped one.
std::optional<int> toInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The stored text, or the default's text when the key is missing.
QString stored(const SettingsStore& store, const QString& app, const QString& key, const QString& fallback)
{
    // Presence is tested apart from the value because a key stored with empty text is not missing:
    // it yields that empty text, not the fallback.
    return store.contains(app, kSection, key) ? store.value(app, kSection, key) : fallback;
}

} // namespace

// A key's position is its colour slot, so the order must stay in step with defaultColors and the
// control's slot numbers. Moving an entry would give a saved colour to another element.
const std::array<const char*, 31>& colorKeys()
{
    static const std::array<const char*, 31> keys = {
        "cmClrWindow", "cmClrLeftMargin", "cmClrBookmark", "cmClrBookmarkBk", "cmClrText", "cmClrTextBk",
        "cmClrNumber", "cmClrNumberBk", "cmClrKeyword", "cmClrKeywordBk", "cmClrOperator", "cmClrOperatorBk",
        "cmClrScopeKeyword", "cmClrScopeKeywordBk", "cmClrComment", "cmClrCommentBk", "cmClrString",
        "cmClrStringBk", "cmClrTagText", "cmClrTagTextBk", "cmClrTagEntity", "cmClrTagEntityBk",
        "cmClrTagElementName", "cmClrTagElementNameBk", "cmClrTagAttributeName", "cmClrTagAttributeNameBk",
        "cmClrLineNumber", "cmClrLineNumberBk", "cmClrHDividerLines", "cmClrVDividerLines",
        "cmClrHighlightedLine"};
    return keys;
}

// Runs parallel to colorKeys: slot 4, "cmClrText", falls back to 8388736 and slot 5,
// "cmClrTextBk", to -1.
const std::array<int, 31>& defaultColors()
{
    static const std::array<int, 31> colors = {
        -1,       8421504, -1,      65535, 8388736, -1, 32768, -1, 8388608, -1, 255, -1, 16711680, -1, 8421504, -1,
        32768,    -1,      32768,   -1,    255,     -1, 8388608, -1, 8388736, -1, 16777215, 8421504, 65535, -1,
        65535};
    return colors;
}

void ReadCodeMaxSettings(CodeMax& control, const SettingsStore& store, const QString& app, ReadOptions options)
{
    for (int slot = 0; slot < 31; ++slot) {
        QString key = QString::fromLatin1(colorKeys()[slot]);
        // WriteCodeMaxSettings uses the table's spelling for this slot, so reading back what it
        // stored relies on the store ignoring letter case.
        if (slot == CodeMaxColor::ScopeKeyword + 1)
            key = QStringLiteral("cmClrScopeKeywordbk");
        if (const auto value = toInt(stored(store, app, key, QString::number(defaultColors()[slot]))))
            control.SetColor(slot, *value);
    }

    const auto readBool = [&](const char* key, bool fallback, auto apply) {
        if (const auto value = toBool(stored(store, app, QString::fromLatin1(key), boolText(fallback))))
            apply(*value);
    };
    readBool("selbounds", true, [&](bool v) { control.SetSelectionBounds(v); });
    readBool("leftmargin", false, [&](bool v) { control.SetShowLeftMargin(v); });
    readBool("numbering", true, [&](bool v) { control.SetNumberLines(v); });
    readBool("lttips", true, [&](bool v) { control.SetShowLineTips(v); });
    if (const auto v = toInt(stored(store, app, QStringLiteral("numberingstyle"), QStringLiteral("1"))))
        control.SetNumberStyle(*v);
    if (const auto v = toInt(stored(store, app, QStringLiteral("numberingstart"), QStringLiteral("1"))))
        control.SetFirstLineNumber(*v);

    // Starting from the control's present font lets a value that does not convert keep its current
    // setting when SetFont applies the whole font.
    CodeMaxFont font = control.Font();
    readBool("bold", false, [&](bool v) { font.Bold = v; });
    readBool("italic", false, [&](bool v) { font.Italic = v; });
    readBool("strike", false, [&](bool v) { font.Strikethrough = v; });
    readBool("under", false, [&](bool v) { font.Underline = v; });
    bool ok = false;
    const double size = stored(store, app, QStringLiteral("size"), QStringLiteral("8")).trimmed().toDouble(&ok);
    // Zero, negative and NaN sizes, and those from 1000 up, leave the present size; fractions such
    // as 8.25 are accepted.
    if (ok && size > 0 && size < 1000)
        font.Size = size;
    if (options.applyFontName) {
        const QString name = stored(store, app, QStringLiteral("name"), QStringLiteral("Lucia Console"));
        if (!name.isEmpty())
            font.Name = name;
    }
    control.SetFont(font);
}

void WriteCodeMaxSettings(const CodeMax& control, SettingsStore& store, const QString& app)
{
    for (int slot = 0; slot < 31; ++slot)
        store.setValue(app, kSection, QString::fromLatin1(colorKeys()[slot]), QString::number(control.GetColor(slot)));
    store.setBool(app, kSection, QStringLiteral("selbounds"), control.SelectionBounds());
    store.setBool(app, kSection, QStringLiteral("leftmargin"), control.ShowLeftMargin());
    store.setBool(app, kSection, QStringLiteral("numbering"), control.NumberLines());
    store.setBool(app, kSection, QStringLiteral("lttips"), control.ShowLineTips());
    store.setValue(app, kSection, QStringLiteral("numberingstyle"), QString::number(control.NumberStyle()));
    store.setValue(app, kSection, QStringLiteral("numberingstart"), QString::number(control.FirstLineNumber()));
    const CodeMaxFont font = control.Font();
    store.setBool(app, kSection, QStringLiteral("bold"), font.Bold);
    store.setBool(app, kSection, QStringLiteral("italic"), font.Italic);
    store.setValue(app, kSection, QStringLiteral("size"), QString::number(font.Size));
    store.setBool(app, kSection, QStringLiteral("strike"), font.Strikethrough);
    store.setBool(app, kSection, QStringLiteral("under"), font.Underline);
    store.setValue(app, kSection, QStringLiteral("name"), font.Name);
    // ReadCodeMaxSettings does not apply this key. The number is written with at most six
    // significant digits, so 1234.5 is stored as "1234.5".
    store.setValue(app, kSection, QStringLiteral("left"), QString::number(static_cast<float>(control.Left())));
}

} // namespace platform::CodeMaxSettings
