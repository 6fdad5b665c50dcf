#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace platform {

// The digest FileIdentity judges a file's bytes by, taken piece by piece as the writer
// writes them: the same as FileIdentity::digestOfBytes gives of all of them at once.
// The writer records a file it wrote by it whatever the file's size, computed from what
// it wrote, never from a look at the file afterwards.
class BytesDigest {
public:
    BytesDigest();
    ~BytesDigest();
    BytesDigest(const BytesDigest&) = delete;
    BytesDigest& operator=(const BytesDigest&) = delete;
    void add(QByteArrayView bytes);
    [[nodiscard]] QByteArray result() const;

private:
    struct Hash;
    std::unique_ptr<Hash> hash_;
};

} // namespace platform
