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
    // Shown once the window of its owner (the parent's window) is on the screen:
    // the window manager then stacks it right above that window.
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
    // Where the character stands on the screen (its top left): where MoveTo put it,
    // whichever side its balloon opens on.
    [[nodiscard]] QPoint characterPosition() const;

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
    [[nodiscard]] bool balloonFitsOnlyOnTheLeft(int balloonWidth) const;
    void paintCharacter(QPainter& p, const QRect& area) const;
    void paintBalloon(QPainter& p, const QRect& area) const;

    AssistantCharacter character_;
    AssistantPose pose_;
    QString animation_;
    QString speech_;
    QPoint anchor_;
    bool balloonOnLeft_ = false;
    int balloonStyle_ = 0;
    bool soundEffects_ = true;
    // Show was asked for and Hide has not been since.
    bool showWanted_ = false;
    QTimer* poseTimer_;
    QTimer* speechTimer_;
};

} // namespace shell
