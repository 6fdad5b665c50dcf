/*
 * Works out the picture editor's geometry as plain numbers, moving no widget. The viewport size is
 * settled first, then which scroll bars show, then the bar rectangles and scroll ranges that
 * depend on both.
 */
#include "picture/editorlayout.h"

namespace picture {

int scrollMaximum(int canvas, int viewport)
{
    const int difference = canvas - viewport;
    // A canvas 10 short of the viewport gives 10, one 30 short gives -10: the result can be
    // negative.
    return difference < 0 ? difference + 20 : difference;
}

EditorLayoutResult layoutEditor(const EditorLayoutInput& in)
{
    EditorLayoutResult r;
    r.bandWidth = in.inner.width() - 3;
    r.viewport = in.viewport;
    // An inner width under 75 keeps the viewport width passed in.
    if (in.inner.width() - 75 >= 0)
        r.viewport.setWidth(in.inner.width() - 75);
    if (in.inner.height() > 51)
        r.viewport.setHeight(in.inner.height() - 54);
    const int vw = r.viewport.width();
    const int vh = r.viewport.height();
    const int cw = in.canvas.width();
    const int ch = in.canvas.height();

    // Uses the incoming horizontal bar state, as the new one depends on this result: with vh 500
    // and ch 485, the bar shows only if the horizontal one was already shown.
    r.vBarShown = in.hBarShown ? ch + 20 >= vh : ch >= vh;
    r.hBarShown = r.vBarShown ? cw + 20 >= vw : cw >= vw;

    const int t = in.barThickness;
    const int hWidth = r.vBarShown ? vw - 20 : vw - 4;
    const int vHeight = r.hBarShown ? vh - 20 : vh - 4;
    r.hBar = QRect(0, vh - t - 4, qMax(0, hWidth), t);
    r.vBar = QRect(vw - t - 4, 0, t, qMax(0, vHeight));
    r.corner = QPoint(r.vBar.left(), r.hBar.top());
    r.cornerShown = r.vBarShown && r.hBarShown;
    r.panelLeft = vw + 3;
    const int bottom = in.viewportTop + vh;
    r.rowTop = bottom + 5;
    r.listTop = bottom + 3;
    r.hMax = scrollMaximum(cw, vw);
    r.vMax = scrollMaximum(ch, vh);
    return r;
}

} // namespace picture
