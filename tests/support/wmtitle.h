#pragma once

// Reads a window's title as the window manager drew it, from the screen's pixels.
// A title that does not fit its bar is shortened by the manager (letters left out
// and an ellipsis put in), so a title is whole when the exact pixels of the same
// title, drawn by the same manager in a bar wide enough, show up in the window's
// own bar. Works for windows of other programs too: the bar is read from the
// screen, where the window's frame is.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <functional>
#include <optional>

namespace wmtitle {

inline QImage grab(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The strip above a window's client area that the window manager decorates.
inline QRect titleBar(const QRect& frame, const QRect& client)
{
    return QRect(frame.left(), frame.top(), frame.width(), client.top() - frame.top());
}

inline bool sameColumn(const QImage& a, int ax, const QImage& b, int bx)
{
    for (int y = 0; y < a.height(); ++y)
        if (a.pixel(ax, y) != b.pixel(bx, y))
            return false;
    return true;
}

// The drawn title (its columns of ink, from first to last) in a bar where the
// title lies well inside the label, clear of the manager's buttons: the columns
// between `from` and `to` that differ from the plain background at `from`.
inline QImage inkOf(const QImage& bar, int from, int to)
{
    int first = -1;
    int last = -1;
    for (int x = from + 1; x < to; ++x)
        if (!sameColumn(bar, from, bar, x)) {
            if (first < 0)
                first = x;
            last = x;
        }
    return first < 0 ? QImage() : bar.copy(first, 0, last - first + 1, bar.height());
}

// An active window's title is drawn white in the manager's default theme (an
// inactive one grey): a bar grabbed before the manager redrew it active shows no white.
inline bool drawnActive(const QImage& ink)
{
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (ink.pixel(x, y) == qRgb(255, 255, 255))
                return true;
    return false;
}

// Where `ink` appears column for column in `bar`, if it does.
inline std::optional<int> find(const QImage& bar, const QImage& ink)
{
    if (ink.isNull() || ink.height() != bar.height())
        return std::nullopt;
    for (int x = 0; x + ink.width() <= bar.width(); ++x) {
        bool all = true;
        for (int c = 0; c < ink.width() && all; ++c)
            all = sameColumn(bar, x + c, ink, c);
        if (all)
            return x;
    }
    return std::nullopt;
}

// The pixels of `title` as the window manager draws it in a bar, from a window of
// its own as wide as the screen allows, active or (for a window that never takes
// the focus) inactive; null when no window manager decorates windows.
inline QImage referenceTitle(const QString& title, bool active = true)
{
    // Kept above other windows: a program's own topmost windows (capture keeps
    // itself and its dialogs on top) would otherwise stand over the reference's bar.
    QWidget reference(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    reference.setWindowTitle(title);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    reference.setGeometry(screen.left() + 10, screen.top() + 40, screen.width() - 20, 60);
    reference.show();
    if (!QTest::qWaitFor([&] { return reference.frameGeometry() != reference.geometry(); }, 30000))
        return {};
    // Activated as a pager asks for it: the manager may keep the focus from a
    // window that asks for it itself while another program's dialog has it. An
    // inactive one gives the focus to a window of its own, out of its way.
    QWidget other(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    other.setWindowTitle(QStringLiteral("-"));
    if (!active) {
        other.setGeometry(screen.left() + 10, screen.bottom() - 100, 60, 40);
        other.show();
        if (!QTest::qWaitFor([&] { return other.frameGeometry() != other.geometry(); }, 30000))
            return {};
    }
    QWidget& focused = active ? reference : other;
    QProcess::execute(QStringLiteral("/usr/bin/wmctrl"),
                      {QStringLiteral("-i"), QStringLiteral("-a"), QString::number(focused.winId())});
    if (!QTest::qWaitFor([&] { return focused.isActiveWindow(); }, 30000))
        return {};
    // The manager draws the bar after it has (de)activated the window: wait until
    // two grabs agree and show the ink of the state asked for.
    // An inactive title's colours differ between themes: it is taken once the bar
    // stays the same over two looks a moment apart.
    QImage ink;
    QImage before;
    const bool drawn = QTest::qWaitFor(
        [&] {
            const QRect bar = titleBar(reference.frameGeometry(), reference.geometry());
            const QImage once = grab(bar);
            if (once.height() <= 0 || once != grab(bar))
                return false;
            ink = inkOf(once, 120, once.width() - 120);
            if (ink.isNull())
                return false;
            if (active)
                return drawnActive(ink);
            const bool steady = once == before;
            before = once;
            return steady;
        },
        30000);
    return drawn ? ink : QImage();
}

// True when the bar (as `bar()` says where it is now) shows `reference` (the
// pixels of a title drawn whole in an active window), waiting up to a generous
// bound for the manager to draw the window active. `lastBar` gets the bar as last
// grabbed.
inline bool showsWhole(const std::function<QRect()>& bar, const QImage& reference, QImage* lastBar = nullptr)
{
    if (reference.isNull())
        return false;
    return QTest::qWaitFor(
        [&] {
            const QRect area = bar();
            if (area.height() <= 0)
                return false;
            const QImage drawn = grab(area);
            if (lastBar)
                *lastBar = drawn;
            return find(drawn, reference).has_value();
        },
        20000);
}

inline bool showsWhole(const QWidget* window, const QImage& reference, QImage* lastBar = nullptr)
{
    return showsWhole([window] { return titleBar(window->frameGeometry(), window->geometry()); }, reference, lastBar);
}

} // namespace wmtitle
