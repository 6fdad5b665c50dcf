#pragma once

#include <Qsci/qsciscintillabase.h>

#include <QByteArray>
#include <QString>

namespace platform {

// A multi-line box of plain text that holds a page of tens of megabytes lightly:
// the text stays in one buffer of UTF-8 (no colouring byte beside each character)
// and only the lines in view are laid out, so filling it costs one copy of the
// text, however many lines it has. No colouring, no margins, no wrapping; it
// takes the font and colours of the window it is in.
class PlainTextBox : public QsciScintillaBase {
    Q_OBJECT
public:
    explicit PlainTextBox(QWidget* parent = nullptr);

    // Replaces the whole text, caret at its start. Not a step the user can undo:
    // the undo history starts again from the new text.
    void setPlainText(const QString& text);
    // The same from text already in UTF-8, as the box holds it: nothing converted.
    void setUtf8(const QByteArray& bytes);
    // The text exactly as held, line ends as they came or were typed.
    [[nodiscard]] QString toPlainText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
};

} // namespace platform
