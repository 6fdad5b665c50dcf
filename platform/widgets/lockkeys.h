#pragma once

#include <QLabel>

#include <functional>
#include <optional>

namespace platform {

// Whether Caps Lock, Num Lock and Scroll Lock are on.
struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    friend bool operator==(const LockKeys&, const LockKeys&) = default;
};

// The lock keys as the display has them; none where they cannot be read (no X
// display: offscreen, or another windowing system).
[[nodiscard]] std::optional<LockKeys> lockKeys();

// Where lockKeys() reads from, for tests; an empty source puts the display back.
void setLockKeysSource(std::function<std::optional<LockKeys>()> source);

// A status bar panel that names a lock key ("CAPS", "NUM", "SCRL") and shows it in
// the text's own colour while the key is on, greyed while it is off or cannot be
// told. It looks again whenever a key is pressed or let go in its window, and when
// that window becomes active.
class LockKeyPanel : public QLabel {
    Q_OBJECT
public:
    enum class Key { Caps, Num, Scroll };
    LockKeyPanel(Key key, const QString& text, QWidget* parent);
    ~LockKeyPanel() override;

    [[nodiscard]] bool keyOn() const { return on_; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Key key_;
    bool on_ = false;
};

} // namespace platform
