#include "platform/widgets/messagebox.h"

#include <QMessageBox>

namespace platform {
namespace {

MessageHook& hook()
{
    static MessageHook instance;
    return instance;
}

QMessageBox::StandardButtons standardButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

MsgAnswer answerFor(int button, MsgButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    case QMessageBox::Abort: return MsgAnswer::Abort;
    case QMessageBox::Ignore: return MsgAnswer::Ignore;
    default: return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

} // namespace

MsgAnswer showMessage(QWidget* parent, const MessageRequest& request)
{
    if (hook())
        return hook()(request);
    QMessageBox box(boxIcon(request.icon), request.title, request.text, standardButtons(request.buttons), parent);
    // Messages often carry outside text (page titles, addresses, file names):
    // it is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (request.buttons == MsgButtons::YesNoCancel || request.buttons == MsgButtons::OkCancel
        || request.buttons == MsgButtons::RetryCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    return answerFor(box.exec(), request.buttons);
}

MsgAnswer showMessage(QWidget* parent, const QString& title, const QString& text, MsgButtons buttons, MsgIcon icon)
{
    return showMessage(parent, MessageRequest{title, text, buttons, icon});
}

void setMessageHook(MessageHook newHook)
{
    hook() = std::move(newHook);
}

bool hasMessageHook()
{
    return static_cast<bool>(hook());
}

} // namespace platform
