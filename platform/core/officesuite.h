#pragma once

#include "platform/core/launcher.h"

#include <QString>

namespace platform {

// The office suite that stands in for the word processor: LibreOffice's
// `soffice`, run with an argument list (never through a shell). Conversions run
// headless with their own profile and a time limit; viewing starts the suite's own
// window and does not wait for it.
class OfficeSuite {
public:
    static constexpr int kConversionTimeoutMs = 60'000;

    // The suite found on the PATH.
    OfficeSuite();
    // `program`: the suite's executable; empty when it is not installed.
    explicit OfficeSuite(QString program);

    // `soffice` on the PATH, or empty.
    [[nodiscard]] static QString findInstalled();

    [[nodiscard]] bool available() const { return !program_.isEmpty(); }
    [[nodiscard]] QString program() const { return program_; }

    struct Conversion {
        bool ok = false;
        QString output; // the converted file
        QString error;  // why not, in words a user can read
    };

    // Converts `source` into `format` (an extension such as "rtf") in
    // `outputFolder`, which must exist; the result is named after the source.
    [[nodiscard]] Conversion convert(const QString& source, const QString& format, const QString& outputFolder,
                                     int timeoutMs = kConversionTimeoutMs) const;

    // Opens the file read-only in the suite's window.
    [[nodiscard]] platform::LaunchResult view(const QString& path) const;

    // Opens the file for editing in the suite's window.
    [[nodiscard]] platform::LaunchResult open(const QString& path) const;

    // The failure text when the suite is missing.
    [[nodiscard]] static QString notInstalledMessage();

private:
    QString program_;
};

} // namespace platform
