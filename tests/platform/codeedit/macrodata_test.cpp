/*
 * Checks the byte form of recorded editor macros and the numbered slots that hold them.
 * MacroData::write turns a list of steps into the VMAC signature followed by one entry per step,
 * and read turns it back or gives an empty optional. The helpers build the same bytes
 * independently, low byte first. Input is refused whole: one bad step loses the macro, not just
 * that step. EditorGlobals refuses bad data likewise, and its slots are shared by all its objects.
 */
#include "platform/codeedit/editorglobals.h"
#include "platform/codeedit/macrodata.h"

#include <Qsci/qsciscintillabase.h>

#include <gtest/gtest.h>

using namespace platform;
using B = QsciScintillaBase;

namespace {

QByteArray u16(unsigned v)
{
    QByteArray out;
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
    return out;
}

QByteArray u32(quint32 v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// The length counts bytes, not characters: the first sample text has five letters but is written
// with length 6. A `w` of -1 becomes FF FF FF FF.
QByteArray textStep(unsigned message, qint32 w, const QByteArray& text)
{
    return u16(message) + u32(static_cast<quint32>(w)) + u32(static_cast<quint32>(text.size())) + text;
}

QByteArray plainStep(unsigned message, qint32 w = 0)
{
    return u16(message) + u32(static_cast<quint32>(w));
}

const QList<MacroStep> kSample = {
    {B::SCI_REPLACESEL, 0, "h\xC3\xA9llo"},
    {B::SCI_CHARLEFT, 0, {}},
    {B::SCI_INSERTTEXT, -1, "x"},
    {B::SCI_GOTOLINE, 0, {}}, // last step ends in zero bytes of its own
};

} // namespace

TEST(MacroData, WritesTheDocumentedLayoutAndReadsItBack)
{
    const QByteArray bytes = MacroData::write(kSample);
    const QByteArray expected = QByteArray("VMAC") + textStep(B::SCI_REPLACESEL, 0, "h\xC3\xA9llo")
        + plainStep(B::SCI_CHARLEFT) + textStep(B::SCI_INSERTTEXT, -1, "x") + plainStep(B::SCI_GOTOLINE, 0);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(MacroData::read(bytes), kSample);
    // No steps means no bytes, not even the signature, which read would refuse on its own.
    EXPECT_TRUE(MacroData::write({}).isEmpty());
}

TEST(MacroData, TrailingZeroBytesAreIgnoredButNotCutFromTheLastStep)
{
    const QByteArray bytes = MacroData::write(kSample);
    // Seven zeros are longer than a plain step of six bytes, so padding could pass for a step with
    // message 0, while cutting off all zeros first would eat the operand of the final
    // SCI_GOTOLINE.
    for (int zeros : {1, 2, 7}) {
        SCOPED_TRACE(zeros);
        EXPECT_EQ(MacroData::read(bytes + QByteArray(zeros, '\0')), kSample);
    }
}

TEST(MacroData, RefusesAnythingElse)
{
    const QByteArray sig("VMAC");
    // Some rows sit right beside accepted input: SCI_INSERTTEXT is fine at -1 in kSample but not
    // at -5, and zero bytes that are ignored at the end are refused in front of another step.
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"empty", QByteArray()},
        {"no signature", plainStep(B::SCI_CUT)},
        {"signature only", sig},
        {"signature and padding", sig + QByteArray(3, '\0')},
        {"message never recorded", sig + textStep(B::SCI_SETTEXT, 0, "boom")},
        {"style change", sig + plainStep(B::SCI_STYLESETFORE, 0)},
        {"zero message before more", sig + plainStep(0) + plainStep(B::SCI_CUT)},
        {"length past the end", sig + u16(B::SCI_REPLACESEL) + u32(0) + u32(100) + "abc"},
        {"huge length", sig + u16(B::SCI_REPLACESEL) + u32(0) + u32(0xFFFFFFFF) + "abc"},
        {"step cut short", sig + u16(B::SCI_CUT) + "\x01"},
        {"length cut short", sig + u16(B::SCI_REPLACESEL) + u32(0) + "\x01\x00"},
        {"text not UTF-8", sig + textStep(B::SCI_REPLACESEL, 0, "\xFF\xFE")},
        {"add text with a wrong length", sig + textStep(B::SCI_ADDTEXT, 10, "abc")},
        {"regular-expression search", sig + textStep(B::SCI_SEARCHNEXT, B::SCFIND_REGEXP, "(a*)*b")},
        {"insert before the start", sig + textStep(B::SCI_INSERTTEXT, -5, "abc")},
        {"selection mode out of range", sig + plainStep(B::SCI_SETSELECTIONMODE, 9)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(MacroData::read(row.bytes).has_value());
    }
}

TEST(EditorGlobals, MacroSlotsAreSharedCheckedAndDoNotGrowWhenReadBackPadded)
{
    EditorGlobals::Reset();
    const QByteArray bytes = MacroData::write(kSample);
    // The padding does not come back, so repeated saving and loading cannot lengthen the data.
    EXPECT_TRUE(EditorGlobals().SetMacroData(4, bytes + QByteArray(1, '\0')));
    EXPECT_EQ(EditorGlobals().GetMacroData(4), bytes); // another object, the same slots
    EXPECT_FALSE(EditorGlobals().SetMacroData(5, "junk"));
    EXPECT_TRUE(EditorGlobals().GetMacroData(5).isEmpty());
    // A file holding just the zero byte a reader adds leaves the slot empty.
    EXPECT_FALSE(EditorGlobals().SetMacroData(3, QByteArray(1, '\0')));
    EXPECT_TRUE(EditorGlobals().GetMacroData(3).isEmpty());
    // Slots run from 0 to 9, so 10 and -1 lie just outside.
    EXPECT_FALSE(EditorGlobals().SetMacroData(10, bytes));
    EXPECT_TRUE(EditorGlobals().GetMacroData(-1).isEmpty());

    EXPECT_EQ(EditorGlobals().NextRecordingSlot(), 0);
    for (int slot = 0; slot < 10; ++slot)
        EditorGlobals().SetMacroData(slot, bytes);
    EXPECT_EQ(EditorGlobals().NextRecordingSlot(), 0) << "all full: slot 0";
    // Empty data clears a slot. With 6 the only free one, the answer 6 shows a real search and not
    // a constant 0.
    EditorGlobals().SetMacroData(6, {});
    EXPECT_EQ(EditorGlobals().NextRecordingSlot(), 6);
    EditorGlobals::Reset();
}
