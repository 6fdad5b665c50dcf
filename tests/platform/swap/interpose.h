#pragma once

// Runs "another program's" action exactly between two steps of the code under test: the
// test program defines the system's file calls itself (open, rename, unlink and their
// relatives), and each one, before it is passed on to the system, runs an action armed for
// it. The action runs once, on the first call of its kind on a name that matches.

#include <functional>
#include <string>

namespace swaptest {

enum class Call {
    Create,   // a file opened to be made (O_CREAT)
    OpenWrite, // an existing file opened for writing
    Rename,   // a rename, matched on the name it renames to
    Remove,   // an unlink or rmdir
};

class Between {
public:
    // `name` is matched against the last part of the name the call is given: whole, or
    // its start where `prefix` is set. The first `skip` calls that match are let be.
    Between(Call call, std::string name, std::function<void()> act, bool prefix = false, int skip = 0);
    ~Between();
    Between(const Between&) = delete;
    Between& operator=(const Between&) = delete;
    // Whether the action ran.
    [[nodiscard]] bool fired() const;

private:
    int slot_;
};

// A disk whose flushes fail: while the object lives, each of the program's fsync and
// fdatasync calls fails with `error` (after being passed on, as a disk that took the
// bytes into its cache and then failed to keep them), the first `count` of them only.
class FailingFlush {
public:
    FailingFlush(int error, int count);
    ~FailingFlush();
    FailingFlush(const FailingFlush&) = delete;
    FailingFlush& operator=(const FailingFlush&) = delete;
    // How many flushes were made to fail.
    [[nodiscard]] int failed() const;
};

} // namespace swaptest
