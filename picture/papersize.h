#pragma once

#include <QSize>
#include <QString>

namespace picture {

// The arithmetic of the "Paper Size" dialog: the proposed size from the fixed
// choices, the percentage and the typed boxes, optionally kept to the canvas's
// shape. Every computed size rounds to the nearest, halves to even.
class PaperSize {
public:
    explicit PaperSize(QSize canvas) : canvas_(canvas), proposed_(canvas) {}

    [[nodiscard]] QSize canvas() const { return canvas_; }
    [[nodiscard]] QSize proposed() const { return proposed_; }
    void setKeepAspect(bool keep);
    [[nodiscard]] bool keepAspect() const { return keepAspect_; }

    // Option 0..5 (640×480, 800×600, 1024×768, the screen, half, double).
    void choose(int option, QSize screen);
    // The percentage box.
    void percent(const QString& text);
    // A size box was edited: its text (an emptied box reads "1") and the other
    // box's new text when the aspect is kept (empty otherwise).
    struct Edit {
        QString ownText;
        QString otherText;
    };
    Edit widthEdited(const QString& text);
    Edit heightEdited(const QString& text);

    // Shrinks the proposal to the largest box of the canvas's shape inside it.
    void fitToAspect();

    // OK leaves the canvas alone when the typed size equals it.
    [[nodiscard]] static bool unchanged(QSize canvas, QSize typed) { return canvas == typed; }

    [[nodiscard]] static int roundEven(double value);

private:
    QSize canvas_;
    QSize proposed_;
    bool keepAspect_ = false;
};

} // namespace picture
