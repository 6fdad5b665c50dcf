#pragma once

#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

#include <functional>

// The dialogs' typed-character filters. A filter sees each typed character (key
// presses with text, Backspace and Enter; not navigation keys or Ctrl shortcuts)
// and answers what becomes of it.
enum class KeyVerdict { Pass, Drop };

class KeyFilter : public QObject {
public:
    // Return Drop to discard the key; to change it, insert the new text into the
    // line edit yourself and return Drop.
    using Filter = std::function<KeyVerdict(QLineEdit* edit, QChar typed, QKeyEvent* event)>;

    static void install(QLineEdit* edit, Filter filter)
    {
        edit->installEventFilter(new KeyFilter(edit, std::move(filter)));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QChar typed;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            typed = QChar(13);
        else if (key->key() == Qt::Key_Backspace)
            typed = QChar(8);
        else if (key->key() == Qt::Key_Escape)
            return false;
        else if ((key->modifiers() & Qt::ControlModifier) || key->text().isEmpty() || key->text().at(0).unicode() < 32
                 || key->key() == Qt::Key_Delete)
            return false;
        else
            typed = key->text().at(0);
        return filter_(static_cast<QLineEdit*>(watched), typed, key) == KeyVerdict::Drop;
    }

private:
    KeyFilter(QLineEdit* edit, Filter filter) : QObject(edit), filter_(std::move(filter)) {}
    Filter filter_;
};

// Hexadecimal digits only, a to f raised to capitals; Backspace passes.
inline KeyVerdict hexDigitsOnly(QLineEdit* edit, QChar typed)
{
    if (typed == QChar(8))
        return KeyVerdict::Pass;
    const QChar up = typed.toUpper();
    if (up.isDigit() || (up >= QLatin1Char('A') && up <= QLatin1Char('F'))) {
        if (up != typed) {
            edit->insert(QString(up));
            return KeyVerdict::Drop;
        }
        return KeyVerdict::Pass;
    }
    return KeyVerdict::Drop;
}
