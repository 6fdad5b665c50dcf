#pragma once

#include <QString>

// Where the insert dialogs put their text: the window that opened them. The
// opener gives the dialog a target; the dialog never looks for its window itself.
class InsertTarget {
public:
    virtual ~InsertTarget() = default;

    // The font the symbol dialog starts with (empty: the target has none).
    [[nodiscard]] virtual QString startFont() const = 0;

    // Puts `text` in place of the target's selection; with a `font`, the inserted
    // text takes that font. False with `error` set when there is nothing to
    // insert into.
    virtual bool insertText(const QString& text, const QString& font, QString* error) = 0;

    // The opener's error report (message and context).
    virtual void reportError(const QString& message, const QString& context) = 0;

    // The opener's assistant character, when it has one that is switched on.
    virtual void playAssistant(const QString& animation) { (void)animation; }
    virtual void stopAssistant() {}
};
