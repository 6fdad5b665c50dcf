/*
 * Replaces the process-wide message box hook for the length of a test scope, so that code under
 * test gets scripted answers at once and the test can then check the requests it made.
 */
#pragma once

#include "platform/widgets/messagebox.h"
#include "tests/support/isolate.h"
#include "tests/support/slowdown.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

#include <functional>

#include <gtest/gtest.h>

namespace testenv {

// Answers message boxes during one test and records them; restores the failing
// hook when it goes out of scope.
class MessageRecorder {
public:
    explicit MessageRecorder(platform::MsgAnswer answer = platform::MsgAnswer::Ok)
    {
        answers_.append(answer);
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            shown.append(r);
            return answers_.size() > 1 ? answers_.takeFirst() : answers_.first();
        });
    }
    // Answers in turn; the last answer repeats.
    explicit MessageRecorder(QList<platform::MsgAnswer> answers) : answers_(std::move(answers))
    {
        // The list must not be empty, as first() needs an element. With {Ok, Cancel} the first box
        // takes Ok off the list, and every later one reads Cancel, which stays.
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            shown.append(r);
            return answers_.size() > 1 ? answers_.takeFirst() : answers_.first();
        });
    }
    ~MessageRecorder()
    {
        // Captures nothing, so it may outlive the recorder. It does not bring back an outer
        // recorder's hook, so recorders must not be nested.
        platform::setMessageHook([](const platform::MessageRequest& request) {
            ADD_FAILURE() << "unexpected message box: " << request.title.toStdString() << ": "
                          << request.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
    }
    // The installed hook holds this object's address, which a copy would not take over.
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QList<platform::MessageRequest> shown;

private:
    QList<platform::MsgAnswer> answers_;
};

} // namespace testenv
