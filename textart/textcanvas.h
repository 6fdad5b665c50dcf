#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <functional>

// A picture surface: an image that all drawing goes into, and a background
// picture. Clearing puts the background back (or the background colour when
// there is none); persisting makes the image the background.
struct PictureSurface {
    QImage image;
    QImage background;
    QRgb backColour = 0xFFFFFFFF;

    void clear();
    void persist() { background = image; }
    // A new size; the image is cleared at that size.
    void resize(QSize size);
    [[nodiscard]] QSize size() const { return image.size(); }
};

// What a render reads from the frame at the moment it runs.
struct TextSettings {
    QString text;
    QString fontName;       // empty or unknown: the layer keeps its previous font
    int points = 24;
    bool bold = false;
    bool italic = false;
    QString colourText;     // its last six characters are read as RRGGBB
    int depth = 5;          // extrusion depth in screen pixels, 1 to 10
    int direction = 1;      // 1 UpperLeft, 2 UpperRight, 3 LowerLeft, 4 LowerRight
};

// Glyphora's canvas: the picture being edited (`picX`), the background under a
// floating text layer (`picCopy`), the layer (`picRegion`), its mask (`picMask`)
// and the picture as loaded (`picUndo`). Drawing happens here; the window only
// shows `image()` and passes the mouse on.
class TextCanvas {
public:
    // `dpi` is the screen's logical DPI: 1440 / dpi twips per pixel.
    explicit TextCanvas(double dpi = 96.0);

    // The picture handed over: it becomes the canvas picture and the Undo picture.
    void load(const QImage& picture);
    // A new canvas picture (Undo, Paste): the canvas takes its size; a floating layer stays floating.
    void setPicture(const QImage& picture);
    void undo();

    // Renders a new layer from `settings` and floats it at the top-left corner.
    void cmd1Color3D(const TextSettings& settings);
    // Merges the floating layer into the canvas and ends floating.
    void NewTextDone();
    void PrepareNewText(double x, double y);
    void ComposeTextLayer();

    // Every pixel that is not pure white takes `colour`.
    static void CreateMask(QImage& surface, QRgb colour);
    // Copies the source's area into the destination at (0, 0) and persists it.
    bool BitbltPic(const PictureSurface& source, PictureSurface& destination);

    // The mouse on the canvas, in canvas pixels.
    void mouseDown(QPointF point, bool leftButton);
    void mouseMove(QPointF point);
    void mouseUp() { dragging_ = false; }
    // A mouse-up on the window's margin outside the canvas.
    void marginMouseUp();
    // Whether the move pointer shows at `point` (strictly inside a floating layer).
    [[nodiscard]] bool showsMovePointer(QPointF point) const;

    [[nodiscard]] const QImage& image() const { return picX_.image; }     // as shown, with the frame
    [[nodiscard]] const QImage& picture() const { return picX_.background; } // without the frame
    [[nodiscard]] const QImage& undoPicture() const { return picUndo_.background; }
    [[nodiscard]] const QImage& layer() const { return picRegion_.image; }
    [[nodiscard]] const QImage& mask() const { return picMask_.image; }
    [[nodiscard]] const QImage& background() const { return picCopy_.image; }
    [[nodiscard]] QSize canvasSize() const { return picX_.size(); }
    [[nodiscard]] bool floating() const { return floating_; }
    [[nodiscard]] bool dragging() const { return dragging_; }
    [[nodiscard]] QPointF position() const { return position_; }
    [[nodiscard]] QRectF limits() const { return QRectF(minimum_, maximum_); }
    [[nodiscard]] double twipsPerPixel() const { return 1440.0 / dpi_; }
    // The depth in twips for a depth in pixels.
    [[nodiscard]] int depthTwips(int pixels) const;

    // The colour of print `index` (0 to d) for the colour text's colour at depth d twips.
    [[nodiscard]] static QRgb printColour(QRgb chosen, int depthTwips, int index);
    // The colour named by the last six characters of a colour text (0 for bad digits).
    [[nodiscard]] static QRgb colourFromText(const QString& colourText);

    // Called when a block copy fails: the place and the error's number and description.
    std::function<void(const QString& place, int number, const QString& description)> onError;

private:
    void DrawLayerFrame();
    [[nodiscard]] QSize layerSize() const { return picRegion_.size(); }

    double dpi_;
    PictureSurface picX_;
    PictureSurface picCopy_;
    PictureSurface picRegion_;
    PictureSurface picMask_;
    PictureSurface picUndo_;
    QFont regionFont_;

    bool floating_ = false;
    bool dragging_ = false;
    QPointF position_;
    QPointF previous_;
    QPointF grab_;
    QPointF minimum_;
    QPointF maximum_;
};
