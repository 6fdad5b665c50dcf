#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace codeview {

// The macro slots kept between runs as files "0.dem" to "9.dem" in one folder.
// A file holds exactly the bytes the control gave for its slot; the window never
// looks inside them.
namespace MacroFiles {

inline constexpr int kSlotCount = 10;
// A macro file larger than this is not a recording of ours and is passed over.
inline constexpr qint64 kMaxFileBytes = 1024 * 1024;

// The slot a file name stands for: names ending in "dem" (exact case) whose part
// before the first "." is a decimal number from 0 to 9 ("03.dem" is slot 3).
// Empty for any other name ("readme.dem", "5.DEM", "12.dem").
[[nodiscard]] std::optional<int> slotFromFileName(const QString& name);

// <folder>/<slot>.dem
[[nodiscard]] QString pathFor(const QString& folder, int slot);

// The file's bytes followed by one zero byte (an empty file gives one zero
// byte); empty when the file cannot be read or is larger than kMaxFileBytes.
[[nodiscard]] std::optional<QByteArray> readMacroFile(const QString& path);

// Writes the bytes whole (a longer old file is replaced, not overwritten in
// part); no bytes leave the file untouched and give false, as does a failed write.
bool writeMacroFile(const QString& path, const QByteArray& bytes);

// Hands every macro file of `folder` to `setSlot`, in name order, so that of
// "3.dem" and "03.dem" the later name wins.
void loadMacros(const QString& folder, const std::function<void(int slot, const QByteArray& data)>& setSlot);

// Writes each slot that holds a recording to its file; empty slots leave their files.
void saveMacros(const QString& folder, const std::function<QByteArray(int slot)>& slotData);

} // namespace MacroFiles
} // namespace codeview
