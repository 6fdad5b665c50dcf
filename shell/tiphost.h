#pragma once

class QString;

// What the tip window needs of the frame that opens it: the assistant character,
// which suggests each tip while it is switched on. The frame implements it and
// includes the tip window; the tip window includes only this.
class TipHost {
public:
    virtual ~TipHost() = default;

    // Whether the assistant character is switched on.
    [[nodiscard]] virtual bool wizardOn() const = 0;
    virtual void playAssistant(const QString& animation) = 0;
    // The assistant speaks the text (Module1::AgentSpeak).
    virtual void assistantSpeak(const QString& text) = 0;
};
