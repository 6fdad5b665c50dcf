#include "shell/module1status.h"

#include "shell/assistant.h"
#include "shell/frmmain.h"
#include "shell/hints.h"
#include "shell/pictures.h"

#include <QRandomGenerator>

namespace Module1 {

void ShowStatus(BrowserHost& frame, const QString& text)
{
    frame.setStatusPicture(shell::Pictures::statusInformation(), QStringLiteral("Image7"));
    frame.setStatusText(text);
    AgentSpeak(frame, text);
}

void ShowError(BrowserHost& frame, const QString& message, const QString& context)
{
    frame.playAssistant(QStringLiteral("confused"));
    const QString text = message + QStringLiteral("   ") + context;
    frame.setStatusPicture(shell::Pictures::statusError(), QStringLiteral("ImageERR"));
    frame.setStatusText(text);
    AgentSpeak(frame, text);
}

void AgentSpeak(BrowserHost& frame, const QString& text)
{
    if (!frame.wizardOn())
        return;
    if (shell::Assistant* character = frame.AssistantCharacter())
        character->Speak(text);
}

void AgentPleased(BrowserHost& frame, const QString& text)
{
    if (!frame.wizardOn())
        return;
    if (shell::Assistant* character = frame.AssistantCharacter()) {
        character->Stop();
        character->Play(QStringLiteral("Pleased"));
        character->Speak(text);
    }
}

void ShowRandomHint(BrowserHost& frame, int kind)
{
    const int range = shell::Hints::range(kind);
    if (range <= 0)
        return;
    ShowHint(frame, kind, QRandomGenerator::global()->bounded(range));
}

void ShowHint(BrowserHost& frame, int kind, int r)
{
    if (!frame.wizardOn())
        return;
    // The engine hint reads the search bar's GO button; without one it is not spoken.
    const QWidget* go = frame.frameWidget()->findChild<QWidget*>(QStringLiteral("GOButton"));
    const auto hint = shell::Hints::hint(kind, r, go ? go->toolTip() : QString());
    const bool needsGo = kind == 1 && (r == 2 || r == 4 || r == 19);
    if (hint && (!needsGo || go))
        AgentSpeak(frame, *hint);
}

} // namespace Module1
