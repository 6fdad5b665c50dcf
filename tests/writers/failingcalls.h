#pragma once

#include <QString>

#include <functional>

namespace testenv {

// Makes the next calls of `call` ("fsync", "fdatasync" or "close") on a regular file
// below `folder` fail with an input/output error, as a disk that fails or a network
// file system that reports a lost write at close does. A close still closes the
// descriptor. `Armed` disarms when it goes.
class FailingCalls {
public:
    FailingCalls(const QString& folder, const char* call);
    ~FailingCalls();
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;
    // How many calls were made to fail.
    [[nodiscard]] int failed() const;
};

// Runs `probe` with the file's name at the first write (write, pwrite, ftruncate,
// copy_file_range) to each regular file below `folder`: while a save writes a new file,
// before it has given it the rights it ends with. The probe goes when this goes.
class WhileWriting {
public:
    WhileWriting(const QString& folder, std::function<void(const QString& file)> probe);
    ~WhileWriting();
    WhileWriting(const WhileWriting&) = delete;
    WhileWriting& operator=(const WhileWriting&) = delete;
};

} // namespace testenv
