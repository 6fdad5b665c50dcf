#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

namespace platform {

// One recorded editor message. Text-carrying messages (replace selection, add,
// insert, append text, search next/previous) hold their UTF-8 text in `text`.
// Every recorded message has at most one numeric argument, `wParam` (a line, a
// position, -1 for the caret, search flags, a selection mode, or unused).
struct MacroStep {
    std::uint32_t message = 0;
    std::int32_t wParam = 0;
    QByteArray text;

    friend bool operator==(const MacroStep&, const MacroStep&) = default;
};

// The macro byte format (all numbers little-endian):
//   "VMAC"                                  4 bytes, the signature
//   then each step:
//     message  u16                          one of the messages the editor records
//     wParam   i32
//     then for a text-carrying message only:
//       length u32, then `length` bytes of UTF-8 text
// Zero bytes after the last step are ignored (a message number is never 0, so a
// run of zeros cannot start a step): a file read back with a zero byte added
// gives the same recording, and saving it again writes what it wrote before.
namespace MacroData {

// Largest recording accepted, so a file cannot make the editor play for ever.
inline constexpr int kMaxSteps = 100000;
inline constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;

[[nodiscard]] bool isRecordable(std::uint32_t message);
[[nodiscard]] bool carriesText(std::uint32_t message);

// Empty optional for anything else than the format above: an unknown or
// unrecorded message, a length running past the end, text that is not UTF-8, a
// step cut short, a text message whose numbers make no sense (add and append
// text: wParam equal to the text's length; search: only the plain search flags),
// a selection mode out of range, no step at all, or more than kMaxSteps steps.
[[nodiscard]] std::optional<QList<MacroStep>> read(const QByteArray& bytes);
// Empty bytes for an empty recording.
[[nodiscard]] QByteArray write(const QList<MacroStep>& steps);

} // namespace MacroData
} // namespace platform
