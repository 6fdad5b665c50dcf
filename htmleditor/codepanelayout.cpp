/*
 * Computes positions and sizes for the editor, the code pane and the bar between them, without
 * touching any widget. One layout method fits the panes to the window without the code pane's
 * share taken off, the other takes it off. The mouse methods drag the bar between mouseDown and
 * mouseUp.
 */
#include "htmleditor/codepanelayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace htmleditor {
namespace {

// A size a step cannot take (below zero) leaves the old one.
void setSize(float& field, float value)
{
    if (value >= 0)
        field = value;
}

} // namespace

CodePaneLayout::CodePaneLayout()
{
    codePane.height = kCodePaneHeight;
}

void CodePaneLayout::normalLayout()
{
    const float w = window.clientWidth;
    const float h = window.clientHeight;
    picture1.left = 0;
    picture1.top = window.coolBarHeight;
    setSize(picture1.width, w - 20);
    // In a lower window the picture keeps its old height, though its width still follows the
    // window.
    if (h > 3800)
        setSize(picture1.height, h - window.statusBarHeight - window.coolBarHeight - 50);

    dhtmlEdit.left = 0;
    dhtmlEdit.top = 0;
    setSize(dhtmlEdit.width, picture1.width - 15);
    setSize(dhtmlEdit.height, picture1.height - 15);

    barTop = h - 2700;

    codePane.top = picture1.top + 3;
    codePane.left = picture1.left + 3;
    setSize(codePane.width, picture1.width - 6);

    buttons.top = h - 1090;
    buttons.zoomLeft = w - 800;
    buttons.updateLeft = w - 1200;
    buttons.copyLeft = w - 2100;
    buttons.pasteLeft = w - 1700;
}

void CodePaneLayout::codePaneLayout()
{
    setSize(picture1.height,
            window.outerHeight - window.coolBarHeight - window.statusBarHeight - codePane.height - 840);
    barTop = window.coolBarHeight + picture1.height;
    dhtmlEdit.left = 0;
    dhtmlEdit.top = 0;
    // Copied without setSize, because picture1 has already refused negative sizes.
    dhtmlEdit.width = picture1.width;
    dhtmlEdit.height = picture1.height;
    codePane.width = picture1.width;
    codePane.top = window.coolBarHeight + picture1.height + 30;
}

void CodePaneLayout::mouseDown(int /*button*/, float /*x*/, float y)
{
    // Clamped before the cast, since converting an out-of-range value to qint16 is undefined.
    const double rounded = std::nearbyint(y);
    splitterStartY = static_cast<qint16>(std::clamp<double>(rounded, std::numeric_limits<qint16>::min(),
                                                            std::numeric_limits<qint16>::max()));
}

void CodePaneLayout::mouseMove(int button, float /*x*/, float y)
{
    if (button != kLeft)
        return;
    // Positive when dragging up: start 100 and y 40 give 60, so the editor loses 60 and the code
    // pane gains 60.
    const float delta = splitterStartY - y;
    barTop -= delta;
    if (barTop < 1900 || barTop > window.outerHeight - 1090)
        return; // the bar moved; the panes keep their sizes
    setSize(picture1.height, picture1.height - delta);
    setSize(dhtmlEdit.height, dhtmlEdit.height - delta);
    codePane.top -= delta;
    setSize(codePane.height, codePane.height + delta);
}

void CodePaneLayout::mouseUp(int /*button*/, float /*x*/, float /*y*/)
{
    // Brings the bar back to the picture's lower edge if it was dragged past the limits.
    barTop = window.coolBarHeight + picture1.height;
}

} // namespace htmleditor
