/*
 * Checks how editor settings travel between a CodeMax control and a SettingsStore kept in a
 * temporary folder. The tests seed one side, run ReadCodeMaxSettings or WriteCodeMaxSettings, and
 * then look at the other. Reading applies a default when a key is absent but keeps the control's
 * own value when the stored text cannot be converted, so the tests start from values that differ
 * from the defaults wherever the two outcomes must be told apart.
 */
#include "platform/codeedit/codemax.h"
#include "platform/codeedit/codemaxsettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

const QString kApp = QStringLiteral("Quarn Web Edit");
const QString kSection = QStringLiteral("Settings");

class CodeMaxSettingsTest : public ::testing::Test {
protected:
    // Declared before `store`, which is built from its path and is destroyed first, while the
    // folder still exists.
    QTemporaryDir dir;
    SettingsStore store{dir.path()};
};

} // namespace

TEST_F(CodeMaxSettingsTest, NothingStoredGivesTheDefaults)
{
    CodeMax control;
    // Start the control away from every default, so each one is seen applied.
    CodeMaxOptions away = control.Options();
    // No default in the table below is 12345, so a slot that was skipped would show.
    away.colors.fill(12345);
    away.NumberLines = away.SelectionBounds = away.ShowLineTips = false;
    away.ShowLeftMargin = true;
    away.NumberStyle = away.FirstLineNumber = 3;
    away.Font = {"Other", 20, true, true, true, true};
    control.SetOptions(away);

    CodeMaxSettings::ReadCodeMaxSettings(control, store, kApp);
    EXPECT_TRUE(control.NumberLines());
    EXPECT_TRUE(control.SelectionBounds());
    EXPECT_FALSE(control.ShowLeftMargin());
    EXPECT_TRUE(control.ShowLineTips());
    EXPECT_EQ(control.NumberStyle(), 1);
    EXPECT_EQ(control.FirstLineNumber(), 1);
    EXPECT_EQ(control.Font(), (CodeMaxFont{"Lucia Console", 8, false, false, false, false}));
    const int expected[31] = {-1, 8421504, -1, 65535, 8388736, -1, 32768, -1, 8388608, -1, 255, -1, 16711680, -1,
                              8421504, -1, 32768, -1, 32768, -1, 255, -1, 8388608, -1, 8388736, -1, 16777215,
                              8421504, 65535, -1, 65535};
    for (int slot = 0; slot < 31; ++slot)
        EXPECT_EQ(control.GetColor(slot), expected[slot]) << "slot " << slot;
}

TEST_F(CodeMaxSettingsTest, WrittenValuesComeBackIntoAnotherControl)
{
    CodeMax first;
    CodeMaxOptions o = first.Options();
    // Every third slot gets -1 and the others a number of their own, such as 1007 for slot 1 and
    // 29007 for slot 29, so colours written under each other's keys come back wrong.
    for (int slot = 0; slot < 31; ++slot)
        o.colors[slot] = slot % 3 == 0 ? -1 : slot * 1000 + 7;
    o.NumberLines = false;
    o.FirstLineNumber = 10;
    o.NumberStyle = 2;
    o.ShowLeftMargin = true;
    o.SelectionBounds = false;
    o.ShowLineTips = false;
    // The fractional size and the alternating flags catch a rounded size and neighbouring flags
    // that change places.
    o.Font = {"No Such Font Anywhere", 9.75, true, false, true, false};
    first.SetOptions(o);
    CodeMaxSettings::WriteCodeMaxSettings(first, store, kApp);

    EXPECT_EQ(store.value(kApp, kSection, "name"), "No Such Font Anywhere") << "the stored name, not a substitute";
    EXPECT_EQ(store.value(kApp, kSection, "size"), "9.75");
    EXPECT_EQ(store.value(kApp, kSection, "numbering"), "False");
    EXPECT_EQ(store.value(kApp, kSection, "cmClrWindow"), "-1");
    EXPECT_TRUE(store.contains(kApp, kSection, "left"));

    CodeMax second;
    CodeMaxSettings::ReadCodeMaxSettings(second, store, kApp);
    EXPECT_EQ(second.Options(), o);
}

TEST_F(CodeMaxSettingsTest, StoredTextsConvertOrLeaveTheirPropertyAlone)
{
    store.setValue(kApp, kSection, "cmClrText", "abc");
    store.setValue(kApp, kSection, "cmClrNumber", "-1");
    // The key ends in Bk here and in bk where it is read, so the lookup has to ignore case.
    store.setValue(kApp, kSection, "cmClrScopeKeywordBk", "4242");
    store.setValue(kApp, kSection, "numbering", "0");
    store.setValue(kApp, kSection, "lttips", "maybe");
    store.setValue(kApp, kSection, "bold", "-1");
    store.setValue(kApp, kSection, "size", "big");
    store.setValue(kApp, kSection, "numberingstart", "10");

    CodeMax control;
    // Neither 77 nor false nor 14 is the default, so a value left alone cannot be mistaken for a
    // default being applied.
    control.SetColor(CodeMaxColor::Text, 77);
    control.SetShowLineTips(false);
    CodeMaxFont font = control.Font();
    font.Size = 14;
    control.SetFont(font);
    CodeMaxSettings::ReadCodeMaxSettings(control, store, kApp);

    EXPECT_EQ(control.GetColor(CodeMaxColor::Text), 77) << "'abc' leaves the colour";
    EXPECT_EQ(control.GetColor(CodeMaxColor::Number), -1);
    EXPECT_EQ(control.GetColor(CodeMaxColor::ScopeKeyword + 1), 4242) << "read under cmClrScopeKeywordbk";
    EXPECT_FALSE(control.NumberLines()) << "a stored 0 is false";
    EXPECT_FALSE(control.ShowLineTips()) << "'maybe' leaves the switch";
    EXPECT_TRUE(control.Font().Bold);
    EXPECT_EQ(control.Font().Size, 14);
    EXPECT_EQ(control.FirstLineNumber(), 10);
}

TEST_F(CodeMaxSettingsTest, TheSourceEditorsCopyLeavesTheFontName)
{
    store.setValue(kApp, kSection, "name", "Stored Name");
    CodeMax control;
    CodeMaxFont font = control.Font();
    font.Name = "Own Name";
    control.SetFont(font);
    // Read first without the name and then with it: the second call proves that the name was in
    // the store all along.
    CodeMaxSettings::ReadCodeMaxSettings(control, store, kApp, {.applyFontName = false});
    EXPECT_EQ(control.Font().Name, "Own Name");
    CodeMaxSettings::ReadCodeMaxSettings(control, store, kApp);
    EXPECT_EQ(control.Font().Name, "Stored Name");
}
