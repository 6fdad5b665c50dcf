#pragma once

#include <QString>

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

} // namespace testenv
