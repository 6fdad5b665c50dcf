#pragma once

#include <QRect>
#include <QString>

namespace picture {

// The floating selection's state without its widgets: mode flags, placement
// word, lift mark and the lift area.
struct SelectionState {
    enum class Mode { None, Move, Copy, CropArmed };
    Mode mode = Mode::None;
    // "", "Select ON" or "Copy ON".
    QString placement;
    // The window caption when the selection was lifted.
    QString liftMark;
    QRect liftArea;
    bool floating = false;
    QRect box;

    // Whether the lift area is repainted (with white after a lift, or the lifted
    // pixels after Undo select) on a drag, Clear and Undo select.
    [[nodiscard]] bool repaintsLiftArea(const QString& caption) const
    {
        return mode == Mode::Move && liftMark == caption;
    }
    // Whether the selection commit paints the floating selection into the canvas:
    // whatever floats placed is put down, an icon of a few pixels too; only a click
    // that selected nothing paints nothing.
    [[nodiscard]] bool commitPaints() const
    {
        return !box.isEmpty() && placement == QLatin1String("Select ON") &&
               mode != Mode::CropArmed;
    }
};

} // namespace picture
