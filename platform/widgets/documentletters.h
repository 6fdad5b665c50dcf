#pragma once

#include "platform/core/letterorigins.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QTextDocument;

namespace platform {

class RichTextBox;

// The `length` characters of `doc` at `from`, each paragraph end an LF; nothing where the
// document does not hold them there (a change it reports over more than it holds).
[[nodiscard]] std::optional<QString> documentTextAt(QTextDocument& doc, int from, int length);

// Where each letter of a text box's document came from (LetterOrigins), followed through
// the document's own reports of its changes and what the clipboard takes: for a window whose undo
// and clipboard pass through the document unseen. The toolkit may report a change over
// more than changed (a paragraph whose format changed): what reads the same at both ends
// of the change stayed.
class DocumentLetters : public QObject {
public:
    explicit DocumentLetters(RichTextBox* box, QObject* parent = nullptr);

    // Every letter of the document is the letter of `text` (LF line ends) where it stands,
    // when the document holds that text; otherwise where letters came from is not known.
    void name(const QString& text);
    void forget() { origins_.forget(); }
    // The document's text `text` (its lines ending in CR LF, CR or LF) as stretches for
    // TextFileRecord::rereadIn; nothing when not known.
    [[nodiscard]] std::optional<std::vector<TextFileRecord::Span>> spans(const QString& text) const;

private:
    void changed(int position, int removed, int added);
    // The clipboard changed: what it holds is the letters of the box's selection when it
    // is their text.
    void clipboardChanged();
    [[nodiscard]] QString documentText() const;

    QTextDocument* doc_;
    RichTextBox* box_;
    LetterOrigins origins_;
    QString shadow_; // the document's text as the origins follow it, LF for each paragraph end
};

} // namespace platform
