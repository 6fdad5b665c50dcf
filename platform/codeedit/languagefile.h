#pragma once

#include "platform/codeedit/codemaxlanguage.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// User language files (*.lng in <suite root>/Debug). One record at the start of
// the file, little-endian, no padding; anything after it is ignored.
//   text:    u16 count n (unsigned), then n bytes (UTF-8 when valid, else Windows-1252)
//   integer: i16
// | Field | Type    | Feeds                              |
// |-------|---------|------------------------------------|
// |  1    | text    | the name (registration and menu)   |
// |  2-8  | text    | properties 2-8                     |
// |  9    | text    | property 10                        |
// | 10    | text    | property 9                         |
// | 11    | integer | property 15, sign-extended         |
// | 12    | text    | property 13                        |
// | 13    | text    | property 12                        |
// | 14    | text    | property 14                        |
// | 15    | text    | property 11                        |
// | 16    | text    | file extensions (read, not used)   |
// | 17    | integer | property 1: true when not 0        |
// Property numbers and meanings: codemaxlanguage.h.
struct LanguageFileRecord {
    QString name;
    CodeMaxLanguage language;
    QString extensions;
};

namespace LanguageFile {

// The longest record there can be (every text at its longest count).
inline constexpr qsizetype kMaxRecordBytes = 15 * (2 + 65535) + 2 * 2;

// Empty optional when the bytes end before the record does.
[[nodiscard]] std::optional<LanguageFileRecord> read(const QByteArray& bytes);
[[nodiscard]] QByteArray write(const LanguageFileRecord& record);

// Reads the file `name` of `folder` and registers its language with
// EditorGlobals; on success calls `addMenuItem` with the name. A file cut short,
// an empty name or a built-in name registers nothing and adds no item, and says
// why in `problem` (a sentence naming the file). True when the language was registered.
bool LoadLanguageFile(const QString& folder, const QString& name,
                      const std::function<void(const QString&)>& addMenuItem = {}, QString* problem = nullptr);

// Every ordinary, not hidden file of `folder` whose name ends in "lng" in any
// case (no dot needed), in name order; returns how many registered. Each file
// that registers nothing is passed to `refused` with its reason.
int LoadLanguages(const QString& folder, const std::function<void(const QString&)>& addMenuItem = {},
                  const std::function<void(const QString& problem)>& refused = {});

// <suite root>/Debug
[[nodiscard]] QString languageFolder();

} // namespace LanguageFile
} // namespace platform
