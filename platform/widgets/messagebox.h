#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgIcon { None, Information, Question, Warning, Critical };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    QString title;
    QString text;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
};

// Shows a message box with the fixed title and text the caller gives and returns
// the button pressed (Escape gives Cancel, or the only button).
MsgAnswer showMessage(QWidget* parent, const MessageRequest& request);
MsgAnswer showMessage(QWidget* parent, const QString& title, const QString& text,
                      MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None);

// While a hook is set, it answers in place of the box (tests, and runs without a user).
using MessageHook = std::function<MsgAnswer(const MessageRequest&)>;
void setMessageHook(MessageHook hook);
[[nodiscard]] bool hasMessageHook();

} // namespace platform
