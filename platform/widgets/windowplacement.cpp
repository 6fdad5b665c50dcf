#include "platform/widgets/windowplacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMargins>
#include <QRegion>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {
namespace {

// The frame the window manager draws around a window: the window's own once it
// has one, else about what most managers draw (a thin border and a title bar a
// little taller than a bold line of the window's text).
QMargins frameAround(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins own(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                       frame.bottom() - inner.bottom());
    if (!own.isNull())
        return own;
    constexpr int kBorder = 4;
    QFont bold = window->font();
    bold.setBold(true);
    return QMargins(kBorder, kBorder + QFontMetrics(bold).height() + 8, kBorder, kBorder);
}

// The frame the window manager has drawn around a window, or none while it has not.
QMargins ownFrame(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// Looks again at a window its program placed once the window manager has framed it:
// only its own frame tells whether it lies whole. A guess at the frame made before
// would move a window that fits (one the user left against an edge, or filling the
// screen) or leave a pixel of one past the edge. A window that is never framed (no
// window manager) has no frame to keep on the screen.
class WhenFramed : public QObject {
public:
    explicit WhenFramed(QWidget* window) : QObject(window), window_(window)
    {
        clock_.start();
        connect(&timer_, &QTimer::timeout, this, &WhenFramed::look);
        timer_.start(25);
    }

private:
    void look()
    {
        if (!window_ || !window_->isVisible() || clock_.hasExpired(kPatienceMs)) {
            finish();
            return;
        }
        const QMargins margins = ownFrame(window_);
        if (margins.isNull())
            return;
        const QRect frame = window_->frameGeometry();
        // Under a scale of the desktop that is not whole, the screen's pixels the
        // frame covers may reach one past what the window's own measures tell (its
        // place and size are each rounded): a pixel is kept free at the right and
        // bottom edges.
        const qreal ratio = window_->devicePixelRatioF();
        const int slack = qFuzzyCompare(ratio, qreal(qRound(ratio))) ? 0 : 1;
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry().adjusted(0, 0, -slack, -slack));
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary) {
            finish();
            return;
        }
        const QRect kept =
            keepOnAScreen(frame, screens, primary->availableGeometry().adjusted(0, 0, -slack, -slack));
        if (kept != frame) {
            QRect inner = kept.marginsRemoved(margins);
            inner.setSize(inner.size().expandedTo(window_->minimumSize()));
            window_->setGeometry(inner);
        }
        finish();
    }
    void finish()
    {
        timer_.stop();
        deleteLater();
    }

    static constexpr qint64 kPatienceMs = 5000;
    QPointer<QWidget> window_;
    QTimer timer_;
    QElapsedTimer clock_;
};

class WholeOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            // Only at the first showing: where the user moves a window later is theirs.
            if (window->isWindow() && !window->property(kKept).toBool()) {
                window->setProperty(kKept, true);
                keepWholeOnScreen(window);
            }
        }
        return false;
    }

private:
    static constexpr const char* kKept = "platformKeptOnScreen";
};

} // namespace

void setTopmost(QWidget* window, bool topmost)
{
    if (!window)
        return;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost)
        return;
    const Qt::WindowFlags flags = window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, topmost);
    if (QWindow* native = window->windowHandle()) {
        // The native window takes the flag where it stands. Setting the widget's
        // flags would destroy it and show a new one under another id: the window
        // manager would drop its place, its focus, and show its title anew.
        window->overrideWindowFlags(flags);
        native->setFlags(flags);
        return;
    }
    // Not made yet: the flag is read when it is.
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible) {
        window->setGeometry(geometry);
        window->show();
    }
}

bool isTopmost(const QWidget* window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void showInFront(QWidget* window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

void centreOnScreen(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(pullInside(frame, screen->availableGeometry()).topLeft());
}

void centreOnOwner(QWidget* window, const QWidget* owner)
{
    if (!window)
        return;
    if (!owner || !owner->isVisible()) {
        centreOnScreen(window);
        return;
    }
    QRect frame = window->frameGeometry();
    frame.moveCenter(owner->frameGeometry().center());
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    window->move(screen ? pullInside(frame, screen->availableGeometry()).topLeft() : frame.topLeft());
}

QRect pullInside(const QRect& rect, const QRect& available)
{
    if (!available.isValid())
        return rect;
    QRect r = rect;
    if (r.width() > available.width())
        r.setWidth(available.width());
    if (r.height() > available.height())
        r.setHeight(available.height());
    if (r.right() > available.right())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom())
        r.moveBottom(available.bottom());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    return r;
}

void pullOntoScreen(QWidget* window)
{
    if (!window)
        return;
    const QRect frame = window->frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect pulled = pullInside(frame, screen->availableGeometry());
    if (pulled.topLeft() != frame.topLeft())
        window->move(pulled.topLeft());
}

QRect keepOnAScreen(const QRect& rect, const QList<QRect>& screens, const QRect& primary)
{
    // A window partly off the screens hides an edge, and with it its own bars and
    // whatever opens against that edge (a frame's new child windows): it comes
    // inside the screen that shows most of it.
    QRegion hidden(rect);
    const QRect* most = nullptr;
    qint64 mostArea = 0;
    for (const QRect& screen : screens) {
        hidden -= QRegion(screen);
        const QRect shown = screen.intersected(rect);
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > mostArea) {
            mostArea = area;
            most = &screen;
        }
    }
    if (hidden.isEmpty())
        return rect;
    return pullInside(rect, most ? *most : primary);
}

QRect keepOnAScreen(const QRect& rect)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return rect;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    return keepOnAScreen(rect, screens, primary->availableGeometry());
}

void keepWholeOnScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
        return;
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QMargins frame = frameAround(window);
    if (!window->testAttribute(Qt::WA_Moved)) {
        // The window manager places it: only its size must let it fit.
        const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QSize room = screen->availableGeometry().marginsRemoved(frame).size();
        const QSize size = window->size();
        if (size.width() > room.width() || size.height() > room.height())
            window->resize(size.boundedTo(room).expandedTo(window->minimumSize()));
        return;
    }
    if (ownFrame(window).isNull()) {
        // Not framed yet: its frame is known once it is, and looked at then. Only a
        // window that does not fit even without a frame is brought in now, so that
        // it does not first show past the edge.
        new WhenFramed(window);
        if (keepOnAScreen(window->geometry()) == window->geometry())
            return;
    }
    // Until the manager has framed it, a window moved by its frame's corner
    // (move) and one placed by its own (setGeometry) tell the same position: the
    // frame may start there or a border and title bar above and left of it.
    const QRect byClient = window->geometry().marginsAdded(frame);
    const QRect byFrame(window->geometry().topLeft(), byClient.size());
    if (keepOnAScreen(byClient) == byClient && keepOnAScreen(byFrame) == byFrame)
        return;
    QRect inner = keepOnAScreen(byFrame).marginsRemoved(frame);
    // A window never becomes smaller than its controls need; one that cannot fit
    // shows its top left corner, where its title and first controls are.
    inner.setSize(inner.size().expandedTo(window->minimumSize()));
    window->setGeometry(inner);
}

QObject* keepWindowsWholeOnScreen()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto* watcher = new WholeOnScreen(app);
    app->installEventFilter(watcher);
    return watcher;
}

} // namespace platform
