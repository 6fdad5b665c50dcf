/*
 * Turns a recorded list of editor messages into a compact byte string and back, accepting on the
 * way in only what the editor may replay. Writing appends each step field by field in
 * little-endian order. Reading walks the same layout with a bounds-checked cursor and gives up on
 * the whole recording at the first field that breaks a rule, so callers never get a partial list.
 * Both directions ask the same predicate whether a step has a text part, which keeps their layouts
 * in step.
 */
#include "platform/codeedit/macrodata.h"

#include <Qsci/qsciscintillabase.h>

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace platform::MacroData {
namespace {

using B = QsciScintillaBase;

// The messages the editor reports while it records (everything a user can do
// from the keyboard or the edit commands); nothing else is ever played.
constexpr std::array kRecordable = {
    B::SCI_CUT, B::SCI_COPY, B::SCI_PASTE, B::SCI_CLEAR, B::SCI_REPLACESEL, B::SCI_ADDTEXT,
    B::SCI_INSERTTEXT, B::SCI_APPENDTEXT, B::SCI_CLEARALL, B::SCI_SELECTALL, B::SCI_GOTOLINE,
    B::SCI_GOTOPOS, B::SCI_SEARCHANCHOR, B::SCI_SEARCHNEXT, B::SCI_SEARCHPREV, B::SCI_LINEDOWN,
    B::SCI_LINEDOWNEXTEND, B::SCI_PARADOWN, B::SCI_PARADOWNEXTEND, B::SCI_LINEUP, B::SCI_LINEUPEXTEND,
    B::SCI_PARAUP, B::SCI_PARAUPEXTEND, B::SCI_CHARLEFT, B::SCI_CHARLEFTEXTEND, B::SCI_CHARRIGHT,
    B::SCI_CHARRIGHTEXTEND, B::SCI_WORDLEFT, B::SCI_WORDLEFTEXTEND, B::SCI_WORDRIGHT,
    B::SCI_WORDRIGHTEXTEND, B::SCI_WORDPARTLEFT, B::SCI_WORDPARTLEFTEXTEND, B::SCI_WORDPARTRIGHT,
    B::SCI_WORDPARTRIGHTEXTEND, B::SCI_WORDLEFTEND, B::SCI_WORDLEFTENDEXTEND, B::SCI_WORDRIGHTEND,
    B::SCI_WORDRIGHTENDEXTEND, B::SCI_HOME, B::SCI_HOMEEXTEND, B::SCI_LINEEND, B::SCI_LINEENDEXTEND,
    B::SCI_HOMEWRAP, B::SCI_HOMEWRAPEXTEND, B::SCI_LINEENDWRAP, B::SCI_LINEENDWRAPEXTEND,
    B::SCI_DOCUMENTSTART, B::SCI_DOCUMENTSTARTEXTEND, B::SCI_DOCUMENTEND, B::SCI_DOCUMENTENDEXTEND,
    B::SCI_STUTTEREDPAGEUP, B::SCI_STUTTEREDPAGEUPEXTEND, B::SCI_STUTTEREDPAGEDOWN,
    B::SCI_STUTTEREDPAGEDOWNEXTEND, B::SCI_PAGEUP, B::SCI_PAGEUPEXTEND, B::SCI_PAGEDOWN,
    B::SCI_PAGEDOWNEXTEND, B::SCI_EDITTOGGLEOVERTYPE, B::SCI_CANCEL, B::SCI_DELETEBACK, B::SCI_TAB,
    B::SCI_BACKTAB, B::SCI_FORMFEED, B::SCI_VCHOME, B::SCI_VCHOMEEXTEND, B::SCI_VCHOMEWRAP,
    B::SCI_VCHOMEWRAPEXTEND, B::SCI_VCHOMEDISPLAY, B::SCI_VCHOMEDISPLAYEXTEND, B::SCI_DELWORDLEFT,
    B::SCI_DELWORDRIGHT, B::SCI_DELWORDRIGHTEND, B::SCI_DELLINELEFT, B::SCI_DELLINERIGHT,
    B::SCI_LINECOPY, B::SCI_LINECUT, B::SCI_LINEDELETE, B::SCI_LINETRANSPOSE, B::SCI_LINEREVERSE,
    B::SCI_LINEDUPLICATE, B::SCI_LOWERCASE, B::SCI_UPPERCASE, B::SCI_LINESCROLLDOWN,
    B::SCI_LINESCROLLUP, B::SCI_DELETEBACKNOTLINE, B::SCI_HOMEDISPLAY, B::SCI_HOMEDISPLAYEXTEND,
    B::SCI_LINEENDDISPLAY, B::SCI_LINEENDDISPLAYEXTEND, B::SCI_SETSELECTIONMODE,
    B::SCI_LINEDOWNRECTEXTEND, B::SCI_LINEUPRECTEXTEND, B::SCI_CHARLEFTRECTEXTEND,
    B::SCI_CHARRIGHTRECTEXTEND, B::SCI_HOMERECTEXTEND, B::SCI_VCHOMERECTEXTEND,
    B::SCI_LINEENDRECTEXTEND, B::SCI_PAGEUPRECTEXTEND, B::SCI_PAGEDOWNRECTEXTEND,
    B::SCI_SELECTIONDUPLICATE, B::SCI_COPYALLOWLINE, B::SCI_VERTICALCENTRECARET,
    B::SCI_MOVESELECTEDLINESUP, B::SCI_MOVESELECTEDLINESDOWN, B::SCI_SCROLLTOSTART,
    B::SCI_SCROLLTOEND,
};

// Plain searches only: no regular expression dialect that could run for ever.
constexpr std::int32_t kSearchFlags = B::SCFIND_MATCHCASE | B::SCFIND_WHOLEWORD | B::SCFIND_WORDSTART;

void putU16(QByteArray& out, std::uint32_t v)
{
    // Low byte first: 0x0102 goes out as 02 01. Bits above the sixteenth are dropped.
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void putU32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Keeps a reference, so the byte array must outlive the cursor, and `end` must not exceed its
// size. A read that finds too few bytes returns false and leaves both the position and the output
// untouched.
class Cursor {
public:
    explicit Cursor(const QByteArray& bytes, qsizetype end) : bytes_(bytes), end_(end) {}
    [[nodiscard]] qsizetype left() const { return end_ - pos_; }
    [[nodiscard]] bool atEnd() const { return pos_ >= end_; }
    bool u16(std::uint32_t& v)
    {
        if (left() < 2)
            return false;
        v = byte(0) | (byte(1) << 8);
        pos_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        if (left() < 4)
            return false;
        v = byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
        pos_ += 4;
        return true;
    }
    bool take(qsizetype n, QByteArray& out)
    {
        if (n < 0 || n > left())
            return false;
        out = bytes_.mid(pos_, n);
        pos_ += n;
        return true;
    }

private:
    // The cast to unsigned char stops a byte such as 0xFF from being sign-extended and flooding
    // the higher bits when the bytes are combined. It checks no bounds itself; callers compare
    // with left() first.
    [[nodiscard]] std::uint32_t byte(int i) const { return static_cast<unsigned char>(bytes_[pos_ + i]); }
    const QByteArray& bytes_;
    qsizetype end_;
    qsizetype pos_ = 0;
};

bool isUtf8(const QByteArray& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so it must come before hasError(). Being
    // stateless, the decoder counts a sequence cut off at the end as an error instead of waiting
    // for more bytes.
    const QString decoded = decoder(text);
    return !decoder.hasError();
}

const char kSignature[] = "VMAC";

} // namespace

bool isRecordable(std::uint32_t message)
{
    return std::find(kRecordable.begin(), kRecordable.end(), static_cast<int>(message)) != kRecordable.end();
}

// Decides whether a length and text follow the number, so changing this list changes the byte
// layout and how existing recordings are read.
bool carriesText(std::uint32_t message)
{
    switch (message) {
    case B::SCI_REPLACESEL:
    case B::SCI_ADDTEXT:
    case B::SCI_INSERTTEXT:
    case B::SCI_APPENDTEXT:
    case B::SCI_SEARCHNEXT:
    case B::SCI_SEARCHPREV:
        return true;
    default:
        return false;
    }
}

std::optional<QList<MacroStep>> read(const QByteArray& bytes)
{
    if (bytes.size() > kMaxBytes || !bytes.startsWith(kSignature))
        return std::nullopt;
    // Steps are read from the front; at a step boundary, a rest of zero bytes only
    // is the padding a reader added and ends the recording. (Cutting zeros off the
    // end first would cut into a last step whose number is 0.)
    qsizetype zerosFrom = bytes.size();
    // Finds where the trailing run of zeros begins, never going back into the signature.
    while (zerosFrom > 4 && bytes[zerosFrom - 1] == '\0')
        --zerosFrom;
    Cursor in(bytes, bytes.size());
    QByteArray skip;
    in.take(4, skip);
    QList<MacroStep> steps;
    // The size minus what is left is the current position. Take one six-byte step whose message
    // ends in a nonzero byte and whose wParam is 0, plus one padding zero: 11 bytes, zerosFrom 6.
    // The step starts at 4 and is read whole; the next position, 10, is past 6, so the loop ends.
    while (!in.atEnd() && bytes.size() - in.left() < zerosFrom) {
        if (steps.size() >= kMaxSteps)
            return std::nullopt;
        MacroStep step;
        std::uint32_t message = 0;
        std::uint32_t w = 0;
        if (!in.u16(message) || !in.u32(w) || !isRecordable(message))
            return std::nullopt;
        step.message = message;
        // Keeps the bit pattern, so FF FF FF FF comes back as -1.
        step.wParam = static_cast<std::int32_t>(w);
        if (carriesText(message)) {
            std::uint32_t length = 0;
            // The length is compared unsigned before take() sees it, so a huge value cannot turn
            // negative where qsizetype is 32 bits wide. The size limit checked at the top keeps
            // left() well within 32 bits.
            if (!in.u32(length) || length > static_cast<std::uint32_t>(in.left()) || !in.take(length, step.text))
                return std::nullopt;
            // The editor takes several of these texts as zero-terminated strings, so an embedded
            // zero would cut them short.
            if (!isUtf8(step.text) || step.text.contains('\0'))
                return std::nullopt;
            // For these two messages wParam is the byte count the editor copies; a larger one
            // would make it read past the text.
            if ((message == B::SCI_ADDTEXT || message == B::SCI_APPENDTEXT) && static_cast<std::uint32_t>(step.wParam) != length)
                return std::nullopt;
            // A negative number fails here too, as its sign bit lies outside the mask.
            if ((message == B::SCI_SEARCHNEXT || message == B::SCI_SEARCHPREV) && (step.wParam & ~kSearchFlags) != 0)
                return std::nullopt;
            if (message == B::SCI_INSERTTEXT && step.wParam < -1)
                return std::nullopt;
        } else if (message == B::SCI_SETSELECTIONMODE && (step.wParam < 0 || step.wParam > 3)) {
            return std::nullopt;
        }
        steps.append(step);
    }
    if (steps.isEmpty()) // a recording of nothing is no recording
        return std::nullopt;
    return steps;
}

// Does not validate the steps: only those that meet the rules of read() come back equal. A step
// takes 6 bytes, or 10 plus its text, so three bytes of text make 13.
QByteArray write(const QList<MacroStep>& steps)
{
    if (steps.isEmpty())
        return {};
    QByteArray out(kSignature);
    for (const MacroStep& step : steps) {
        putU16(out, step.message);
        putU32(out, static_cast<std::uint32_t>(step.wParam));
        if (carriesText(step.message)) {
            putU32(out, static_cast<std::uint32_t>(step.text.size()));
            out += step.text;
        }
    }
    return out;
}

} // namespace platform::MacroData
