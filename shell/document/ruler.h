#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace shell {

// The ruler's controls and how they move, in twips of the document window: the
// ruler picture `imgRuler`, the indent markers `imgHindent` (first line),
// `ImgLindent` (hanging: the paragraph's other lines), `ImgLindent2` (left: the
// whole paragraph) and `ImgRindent` (right), and the sizer of the text width
// `imgSize` beside the text.
//
// Markers stand at indent + 105 (the first line at SelIndent, the others at
// SelIndent + SelHangingIndent) and the right marker at TextWidth - SelRightIndent
// - 120. A drag moves a control by the pointer's distance from where it was
// grabbed, with the left button alone.
class RulerGeometry {
public:
    enum class Control { Size, Lindent2, Lindent, Hindent, Rindent };

    static constexpr int kMarkerOffset = 105;
    static constexpr int kRightOffset = 120;
    static constexpr int kSizerOffset = 120; // the text starts 120 right of the window's edge
    static constexpr int kMinSizerLeft = 500;
    static constexpr int kMinLeftMarker = 125;
    // The narrowest text the sizer gives: the width with the sizer at rest at its
    // leftmost place. Below it the lines would not hold a word.
    static constexpr int kMinTextWidth = kMinSizerLeft - kSizerOffset;

    // The design places: the three left markers at 120, the right one at 9120,
    // the sizer at the text width.
    explicit RulerGeometry(int textWidth = 10400);

    // The load set-up: the text width and the sizer at it.
    void load(int textWidth);

    [[nodiscard]] int textWidth() const { return textWidth_; }
    [[nodiscard]] int left(Control control) const;
    [[nodiscard]] int grab(Control control) const;

    // A button went down at `x` twips inside the control (any button): its grab
    // point, rounded to the nearest whole twip (halves to even).
    void mouseDown(Control control, double x);
    // The pointer moved to `x` inside the control. Only with the left button
    // alone; false when nothing moved.
    bool mouseMove(Control control, Qt::MouseButtons buttons, double x);

    // What dropping a marker writes to the selected paragraphs; empty members
    // stay as they are. The sizer writes no indent.
    struct Indents {
        std::optional<int> indent;  // SelIndent
        std::optional<int> hanging; // SelHangingIndent
        std::optional<int> right;   // SelRightIndent
        friend bool operator==(const Indents&, const Indents&) = default;
    };
    [[nodiscard]] Indents drop(Control control) const;

    // The markers for a paragraph's indents; a missing (mixed) indent leaves the
    // markers that depend on it where they are.
    void place(std::optional<int> indent, std::optional<int> hanging, std::optional<int> right);

private:
    int& leftRef(Control control);

    int textWidth_ = 10400;
    int size_ = 10400;
    int lindent2_ = 120;
    int lindent_ = 120;
    int hindent_ = 120;
    int rindent_ = 9120;
    int grabs_[5] = {0, 0, 0, 0, 0};
};

// The ruler of a document window: a band above the text with the ruler picture
// and the four indent markers, and the sizer strip beside the text (a child of
// the window, so that it can run down the text's whole height). It keeps the
// controls where RulerGeometry puts them; the window acts on what the drags say.
class Ruler : public QWidget {
    Q_OBJECT

public:
    // `window` is the document window; the ruler spans its top.
    explicit Ruler(QWidget* window);

    [[nodiscard]] const RulerGeometry& geometry() const { return geometry_; }
    // The load set-up (TextWidth) and the markers for the selection's indents.
    void load(int textWidth);
    void place(std::optional<int> indent, std::optional<int> hanging, std::optional<int> right);

    [[nodiscard]] QWidget* sizer() const { return imgSize_; }

signals:
    // The sizer moved: the text is that wide now (twips).
    void textWidthDragged(int textWidth);
    // The sizer was let go.
    void sizerDropped();
    // A marker was let go: the indents to write.
    void indentsDropped(const shell::RulerGeometry::Indents& indents);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    [[nodiscard]] int toPixels(int twips) const;
    [[nodiscard]] double toTwips(double pixels) const;
    [[nodiscard]] std::optional<RulerGeometry::Control> controlOf(const QObject* watched) const;

    RulerGeometry geometry_;
    QLabel* imgRuler_ = nullptr;
    QLabel* imgHindent_ = nullptr;
    QLabel* ImgLindent_ = nullptr;
    QLabel* ImgLindent2_ = nullptr;
    QLabel* ImgRindent_ = nullptr;
    QWidget* imgSize_ = nullptr;
};

} // namespace shell
