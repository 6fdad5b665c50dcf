#pragma once

#include "platform/core/spellchecker.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace platform {

// The spelling dialog: shows each misspelt word of a text with suggestions and
// lets the user change or ignore it.
class SpellDialog : public QDialog {
    Q_OBJECT

public:
    SpellDialog(const SpellChecker& checker, const QString& text, QWidget* parent = nullptr);

    // The text as the user left it; nullopt when the check was cancelled. A text
    // without misspelt words comes back unchanged without showing the dialog.
    [[nodiscard]] static std::optional<QString> check(const SpellChecker& checker, const QString& text,
                                                      QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const { return session_.text(); }
    // The changes the user made so far, in order (see SpellSession::Edit).
    [[nodiscard]] const std::vector<SpellSession::Edit>& edits() const { return session_.edits(); }
    // Whether a misspelt word is shown (false once the walk has ended).
    [[nodiscard]] bool atWord() const { return atWord_; }

public slots:
    void changeWord();
    void changeAll();
    void ignoreWord();
    void ignoreAll();

private:
    void advance();

    SpellSession session_;
    bool atWord_ = false;
    QLabel* context_ = nullptr;
    QLineEdit* changeTo_ = nullptr;
    QListWidget* suggestions_ = nullptr;
    const SpellChecker& checker_;
};

} // namespace platform
