#pragma once

#include "platform/core/settingsstore.h"

#include <QString>

// What a resume needs beyond the bytes kept: where it starts, so that it fetches
// again a part of what is kept and that part can be compared, and what the server
// said of its file when the download began, kept across restarts of the program.
namespace ResumePoint {
// Bytes fetched again when no rollback amount is set: enough to tell another
// file from the one begun, small enough to cost nothing.
inline constexpr qint64 kCheckedBytes = 1024;
// The byte a resume of a file of `keptLength` bytes starts at: the rollback amount
// (when on and above 0) before the end, otherwise kCheckedBytes before it; never
// below 0. The bytes from there to the end are compared, not written.
[[nodiscard]] qint64 startOf(qint64 keptLength, bool rollbackOn, qint64 amount);
} // namespace ResumePoint

// The validator (a strong ETag or the Last-Modified date) that the reply which
// began a file gave, per target file, in the user's settings: a resume in a later
// run of the program asks with it, so a file the server replaced comes back whole.
class ResumeRecords {
public:
    explicit ResumeRecords(platform::SettingsStore store) : store_(std::move(store)) {}

    // Kept for `target` as begun from `url`; an empty validator forgets the record.
    void remember(const QString& target, const QString& url, const QString& validator);
    // The validator kept for `target` when it was begun from `url`, or empty text.
    [[nodiscard]] QString validatorFor(const QString& target, const QString& url) const;
    void forget(const QString& target);

private:
    [[nodiscard]] static QString keyOf(const QString& target);
    platform::SettingsStore store_;
};
