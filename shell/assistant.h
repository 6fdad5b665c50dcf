#pragma once

#include "shell/assistantcharacter.h"

#include <QWidget>

class QTimer;

namespace shell {

// The assistant character: a small window of its own showing the character and,
// while it speaks, a speech balloon with the text. Play and Speak return at once;
// the pose and the balloon go away by themselves after a while.
class Assistant : public QWidget {
    Q_OBJECT

public:
    // The balloon's size-to-text bit.
    static constexpr int BalloonSizeToText = 2;

    explicit Assistant(AssistantCharacter character, QWidget* parent = nullptr);

    [[nodiscard]] const AssistantCharacter& character() const { return character_; }

    // Places the character at a screen position in pixels.
    void MoveTo(int x, int y);
    void Show();
    void Hide();

    // Takes the pose of the animation; a name the character does not know plays
    // nothing and returns false.
    bool Play(const QString& animation);
    // Ends what the character is doing: back to rest, balloon closed.
    void Stop();
    // Shows the text in the speech balloon.
    void Speak(const QString& text);

    [[nodiscard]] int balloonStyle() const { return balloonStyle_; }
    void setBalloonStyle(int style);
    [[nodiscard]] bool soundEffectsOn() const { return soundEffects_; }
    void setSoundEffectsOn(bool on) { soundEffects_ = on; }

    // What the character is doing now: the animation being played (empty at rest)
    // and the text in the balloon (empty when it is closed).
    [[nodiscard]] QString currentAnimation() const { return animation_; }
    [[nodiscard]] QString spokenText() const { return speech_; }

signals:
    // A mouse button went down on the character.
    void Click(Qt::MouseButton button, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void relayout();
    void updateShape();
    [[nodiscard]] QRect characterRect() const;
    [[nodiscard]] QRect balloonRect() const;
    void paintCharacter(QPainter& p, const QRect& area) const;
    void paintBalloon(QPainter& p, const QRect& area) const;

    AssistantCharacter character_;
    AssistantPose pose_;
    QString animation_;
    QString speech_;
    int balloonStyle_ = 0;
    bool soundEffects_ = true;
    QTimer* poseTimer_;
    QTimer* speechTimer_;
};

// Keeps a window above every other window of this program. The window manager
// raises a window that is shown or activated, within the windows of its owner:
// a window the program opens later (the picture editor, a dialog) comes above
// the kept one. Whenever one of the program's windows is shown or activated,
// the kept window is raised again once the events of that have been handled.
// Menus and tooltips, which close by themselves, are left above it. While
// another program has the focus nothing is raised. Lives as long as the kept
// window.
class KeepAboveOwnWindows : public QObject {
public:
    explicit KeepAboveOwnWindows(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool pending_ = false;
};

} // namespace shell
