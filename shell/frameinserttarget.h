#pragma once

#include "insertdialogs/inserttarget.h"

class frmMain;

namespace shell {

// The insert dialogs' target in Orbisk: whichever document window is the
// frame's active child when the text is inserted.
class FrameInsertTarget : public InsertTarget {
public:
    explicit FrameInsertTarget(frmMain& frame) : frame_(frame) {}

    [[nodiscard]] QString startFont() const override;
    // The selection takes the font (when one is given) and is replaced by the
    // text; an empty text without a font inserts nothing.
    bool insertText(const QString& text, const QString& font, QString* error) override;
    void reportError(const QString& message, const QString& context) override;
    void playAssistant(const QString& animation) override;
    void stopAssistant() override;

private:
    frmMain& frame_;
};

} // namespace shell
