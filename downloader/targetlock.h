#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Holds a download's target file against other downloads, in this program or another
// run of it, for as long as the download may still write it (paused included): two
// downloads into one file would leave a mix of both. The lock is kept beside the user's
// other run-time files, keyed by the file's path, so nothing appears next to the file.
class TargetLock {
public:
    TargetLock();
    ~TargetLock();
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    // Holds `target` (releasing any other file held); false when another download holds it.
    bool acquire(const QString& target);
    void release();
    [[nodiscard]] QString held() const { return target_; }

private:
    std::unique_ptr<QLockFile> lock_;
    QString target_;
};
