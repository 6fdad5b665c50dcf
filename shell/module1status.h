#pragma once

#include <QString>

class BrowserHost;

// The frame's reports: panel 1 of its status line, and the assistant character
// that speaks them while the "&Wizard" switch is on.
namespace Module1 {

// What a click on the status line opens in a new browser window: the status text
// when it is a web, FTP or file address, or names a file that exists; empty for
// anything else (a report, a hint, a greeting), which opens nothing.
[[nodiscard]] QString StatusAddress(const QString& text);

// A notice: the information picture and the text in the status line; the
// assistant speaks the text.
void ShowStatus(BrowserHost& frame, const QString& text);

// A failure: the assistant plays "confused"; the error picture and the message,
// three blanks and the context in the status line; the assistant speaks that text.
void ShowError(BrowserHost& frame, const QString& message, const QString& context);

// The assistant speaks the text when the switch is on.
void AgentSpeak(BrowserHost& frame, const QString& text);

// When the switch is on: the assistant stops, plays "Pleased" and speaks the text.
void AgentPleased(BrowserHost& frame, const QString& text);

// The assistant may speak one random hint of `kind` (1 search box, 2 documents
// and web notes); nothing for other kinds. A hint never goes to the status line.
void ShowRandomHint(BrowserHost& frame, int kind);
// The same with the number already drawn.
void ShowHint(BrowserHost& frame, int kind, int r);

} // namespace Module1
