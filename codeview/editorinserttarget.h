#pragma once

#include "insertdialogs/inserttarget.h"

class QWidget;

namespace platform {
class CodeMax;
}

namespace codeview {

// The symbol and date dialogs opened from the source editor window write into
// its code editor control: the text replaces the selection. Plain source text
// carries no font, so the symbol dialog starts with its own.
class EditorInsertTarget : public InsertTarget {
public:
    EditorInsertTarget(platform::CodeMax& editor, QWidget* window, QString errorTitle);

    [[nodiscard]] QString startFont() const override;
    bool insertText(const QString& text, const QString& font, QString* error) override;
    void reportError(const QString& message, const QString& context) override;

private:
    platform::CodeMax& editor_;
    QWidget* window_;
    QString errorTitle_;
};

} // namespace codeview
