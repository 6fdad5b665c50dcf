/*
 * Works out the document window's sizes and states as plain values; it touches no widget and keeps
 * nothing between calls. frmDocument stores the widths from pageGeometry, hands the text width to
 * layoutText on a size change and applies the members that come back filled. activationState is
 * asked separately, on activation.
 */
#include "shell/document/documentlayout.h"

namespace shell::DocumentLayout {

PageGeometry pageGeometry(std::optional<int> printerPageWidth)
{
    PageGeometry geometry;
    if (!printerPageWidth)
        return geometry;
    // A page of 12240 twips gives 11699 and 10799; a width below its minimum keeps its own
    // default, whatever the other does.
    const int page = *printerPageWidth - kPageLeftMargin;
    const int text = *printerPageWidth - kPageLeftMargin - kPageRightMargin;
    if (page >= 2000)
        geometry.pageWidth = page;
    if (text >= 1700)
        geometry.textWidth = text;
    return geometry;
}

TextLayout layoutText(WrapMode mode, QSize window, QSize client, int textWidth, bool normalState)
{
    TextLayout layout;
    if (mode == WrapMode::Wysiwyg) {
        // Starts invalid (-1, -1), so a narrow window that is not in normal state gets an empty
        // layout.
        QSize size;
        if (window.width() >= textWidth)
            size = QSize(textWidth, window.height() - 860);
        else if (normalState)
            size = QSize(window.width() - 240, window.height() - 850);
        if (size.isValid())
            layout.size = size;
        return layout;
    }
    const QSize size(client.width() - 160, client.height() - 340);
    if (size.isValid()) {
        layout.position = QPoint(120, 340);
        layout.size = size;
        layout.rightMargin = size.width() - 400;
    }
    return layout;
}

ActivationState activationState(const WindowStyleChecks& checks)
{
    if (checks.fullScreenMdi)
        return ActivationState::Maximized;
    if (checks.normalMdi)
        return ActivationState::Normal;
    if (checks.explorer)
        return ActivationState::Maximized;
    if (checks.fullScreen)
        return ActivationState::MaximizedShown;
    return ActivationState::Shown;
}

} // namespace shell::DocumentLayout
