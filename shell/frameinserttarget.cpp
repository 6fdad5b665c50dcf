/*
 * Carries out the insert dialogs' requests on the main frame. Font and text go to the active
 * child's text control, found afresh for each request; messages and the assistant's animations are
 * passed on to the frame.
 */
#include "shell/frameinserttarget.h"

#include "platform/widgets/richtextbox.h"
#include "shell/assistant.h"
#include "shell/childwindow.h"
#include "shell/frmmain.h"
#include "shell/module1status.h"

namespace shell {
namespace {

platform::RichTextBox* activeText(frmMain& frame)
{
    auto* document = dynamic_cast<DocumentChild*>(frame.activeChild());
    // Null in three cases: no active child, a child of another type, or a document without a text
    // control.
    return document ? document->rtfText() : nullptr;
}

} // namespace

QString FrameInsertTarget::startFont() const
{
    platform::RichTextBox* text = activeText(frame_);
    return text ? text->SelFontName().value_or(QString()) : QString();
}

bool FrameInsertTarget::insertText(const QString& text, const QString& font, QString* error)
{
    platform::RichTextBox* box = activeText(frame_);
    // The caller's error text is written only on this path, so the pointer has to be valid.
    if (!box) {
        *error = QStringLiteral("No document window is active.");
        return false;
    }
    if (text.isEmpty() && font.isEmpty())
        return true;
    if (!font.isEmpty())
        box->setSelFontName(font);
    // Comes after the font, which is set on the selection while the old text is still there.
    box->setSelText(text);
    return true;
}

void FrameInsertTarget::reportError(const QString& message, const QString& context)
{
    Module1::ShowError(frame_, message, context);
}

void FrameInsertTarget::playAssistant(const QString& animation)
{
    frame_.playAssistant(animation);
}

void FrameInsertTarget::stopAssistant()
{
    // The character may be absent even with the wizard on, so both are tested before the call.
    if (frame_.wizardOn() && frame_.AssistantCharacter())
        frame_.AssistantCharacter()->Stop();
}

} // namespace shell
