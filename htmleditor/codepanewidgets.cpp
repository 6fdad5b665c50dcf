/*
 * Turns Qt mouse events into signals carrying plain numbers, so receivers need no Qt event types.
 * The bar scales the pointer position from pixels to twips on the way out, while the button
 * reports the press and then lets Qt handle it as usual.
 */
#include "htmleditor/codepanewidgets.h"

#include "platform/widgets/dpi.h"

#include <QMouseEvent>

namespace htmleditor {
namespace {

// Qt's left, right and middle buttons have the values 1, 2 and 4 as well.
int buttonValue(Qt::MouseButtons buttons)
{
    return static_cast<int>(buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton));
}

// Shift counts 1, Ctrl 2 and Alt 4, so Ctrl+Alt gives 6; other modifiers are dropped.
int shiftValue(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace

SplitterBar::SplitterBar(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SizeVerCursor);
    setAutoFillBackground(true);
}

void SplitterBar::mousePressEvent(QMouseEvent* event)
{
    // At 96 DPI one pixel is 15 twips. The DPI is read at each event, so a changed value takes
    // effect at once.
    const float tpp = 1440.0f / static_cast<float>(platform::logicalDpi(this));
    const QPointF at = event->position();
    emit MouseDown(buttonValue(event->button()), shiftValue(event->modifiers()), float(at.x()) * tpp,
                   float(at.y()) * tpp);
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event)
{
    const float tpp = 1440.0f / static_cast<float>(platform::logicalDpi(this));
    const QPointF at = event->position();
    // During a move Qt's button() is NoButton, so the held set from buttons() is needed here.
    emit MouseMove(buttonValue(event->buttons()), shiftValue(event->modifiers()), float(at.x()) * tpp,
                   float(at.y()) * tpp);
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event)
{
    const float tpp = 1440.0f / static_cast<float>(platform::logicalDpi(this));
    const QPointF at = event->position();
    emit MouseUp(buttonValue(event->button()), shiftValue(event->modifiers()), float(at.x()) * tpp,
                 float(at.y()) * tpp);
}

PressButton::PressButton(QWidget* parent) : QToolButton(parent) {}

void PressButton::mousePressEvent(QMouseEvent* event)
{
    // Directly connected slots run before Qt shows the button as pressed.
    emit MouseDown(buttonValue(event->button()));
    QToolButton::mousePressEvent(event);
}

} // namespace htmleditor
