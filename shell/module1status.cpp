/*
 * Decides which status texts can be opened as an address, and reports notices, failures and hints
 * through the frame. ShowStatus and ShowError fill the status line first and then hand the same
 * text to AgentSpeak, so the line changes even while the wizard switch is off and nothing is
 * spoken. ShowRandomHint only draws a number; ShowHint does the work and also ends in AgentSpeak.
 */
#include "shell/module1status.h"

#include "shell/assistant.h"
#include "shell/frmmain.h"
#include "shell/hints.h"
#include "shell/pictures.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

namespace Module1 {

QString StatusAddress(const QString& text)
{
    const QString address = text.trimmed();
    if (address.isEmpty() || address.contains(QLatin1Char('\n')))
        return {};
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A web or FTP scheme also needs a host: "http:" alone gives empty text.
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
                          || scheme == QLatin1String("ftp")))
        return url.host().isEmpty() ? QString() : address;
    if (url.isValid() && scheme == QLatin1String("file"))
        return address;
    // A drive-less path that names a file.
    if (address.startsWith(QLatin1Char('/')) && QFileInfo(address).isFile())
        return address;
    return {};
}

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
    // The character can be missing although the switch is on; the text is then dropped silently.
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
    // The upper bound is exclusive: a range of 20 draws 0 to 19.
    ShowHint(frame, kind, QRandomGenerator::global()->bounded(range));
}

void ShowHint(BrowserHost& frame, int kind, int r)
{
    if (!frame.wizardOn())
        return;
    // The engine hint reads the search bar's GO button; without one it is not spoken.
    const QWidget* go = frame.frameWidget()->findChild<QWidget*>(QStringLiteral("GOButton"));
    const auto hint = shell::Hints::hint(kind, r, go ? go->toolTip() : QString());
    // Other hints are spoken even without the button, with an empty text in place of its tooltip.
    const bool needsGo = kind == 1 && (r == 2 || r == 4 || r == 19);
    if (hint && (!needsGo || go))
        AgentSpeak(frame, *hint);
}

} // namespace Module1
