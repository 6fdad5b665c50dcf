#pragma once

#include "platform/core/filewriter.h"
#include "platform/core/launcher.h"

#include <QString>

#include <memory>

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
        QString output; // the converted file, in `folder`
        QString error;  // why not, in words a user can read
        // The folder the word processor wrote in: made by the suite's writer for this
        // conversion alone, and removed with everything in it when the last copy of
        // the conversion goes.
        std::shared_ptr<FileWriter::TemporaryFolder> folder;
    };

    // Converts `source` into `format` (an extension such as "rtf"); the result is
    // named after the source, in a folder of its own. The word processor works on a
    // copy of the source in a folder of the suite's own, with its profile, temporary
    // and lock files there too: nothing of it is written beside the user's files.
    [[nodiscard]] Conversion convert(const QString& source, const QString& format,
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
