#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"

#include "platform/widgets/captionfit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>

namespace platform {
namespace {

MessageHook& hook()
{
    static MessageHook instance;
    return instance;
}

QMessageBox::StandardButtons standardButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

MsgAnswer answerFor(int button, MsgButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    case QMessageBox::Abort: return MsgAnswer::Abort;
    case QMessageBox::Ignore: return MsgAnswer::Ignore;
    default: return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

// The widest the toolkit lets a message box grow on its screen: the whole of a
// screen up to 1024 pixels wide, else the screen less 480 pixels, and never over
// 1000; and never so wide that the frame around it leaves the screen.
int widestBox(const QMessageBox& box, const QScreen& screen)
{
    const int screenWidth = screen.availableGeometry().width();
    const int toolkit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    return std::min(toolkit, widestOnScreen(&box));
}

// A box sized by its text alone is narrower than its title in the title bar when the
// text is short ("5 items replaced" under the program's name), and the window
// manager cuts the title. The box leaves room for the title as the manager draws
// it, up to the widest it may be: room for more would squeeze its text and
// buttons into a box that does not grow.
void makeRoomForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid || box.windowTitle().isEmpty())
        return;
    int width = titleBarWidth(&box, box.windowTitle());
    if (const QScreen* screen = box.screen())
        width = std::min(width, widestBox(box, *screen));
    const QMargins margins = grid->contentsMargins();
    width -= margins.left() + margins.right();
    if (width > 0)
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// A long name (a path, an address, a file name of 255 bytes) has no space to wrap at:
// the box would be as wide as the name, and the screen would cut it. A run of more than
// 40 characters without a space is given places to wrap, invisible (zero-width spaces),
// after each slash and every 32 characters.
QString wrappable(const QString& text)
{
    constexpr int kLongRun = 40;
    constexpr int kPiece = 32;
    QString out;
    out.reserve(text.size() + text.size() / kPiece);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QStringView run = QStringView(text).mid(start, end - start);
        if (run.size() <= kLongRun) {
            out += run;
        } else {
            int piece = 0;
            for (qsizetype i = 0; i < run.size(); ++i) {
                const QChar c = run.at(i);
                out += c;
                ++piece;
                const bool last = i + 1 == run.size();
                if (!last && !c.isHighSurrogate() && (piece >= kPiece || c == u'/' || c == u'\\')) {
                    out += QChar(0x200B);
                    piece = 0;
                }
            }
        }
        while (end < text.size() && text.at(end).isSpace())
            out += text.at(end++);
        start = end;
    }
    return out;
}

// The toolkit sizes a box anew as it shows it and whenever its layout changes,
// and lets a long title widen it to the whole of a small screen: the frame
// around it would then leave the screen. The box is held inside it after each.
class OnScreenBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::LayoutRequest:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            if (const int widest = widestOnScreen(this); width() > widest)
                setFixedSize(widest, height());
            break;
        default:
            break;
        }
        return handled;
    }
};

} // namespace

MsgAnswer showMessage(QWidget* parent, const MessageRequest& given)
{
    // A question voids the decision to write a text taken before it.
    voidTextWriteDecision();
    MessageRequest request = given;
    request.title = wholeTitle(request.title);
    if (hook())
        return hook()(request);
    OnScreenBox box(boxIcon(request.icon), request.title, wrappable(request.text), standardButtons(request.buttons),
                    parent);
    // Messages often carry outside text (page titles, addresses, file names):
    // it is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (request.buttons == MsgButtons::YesNoCancel || request.buttons == MsgButtons::OkCancel
        || request.buttons == MsgButtons::RetryCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    makeRoomForTitle(box);
    return answerFor(box.exec(), request.buttons);
}

MsgAnswer showMessage(QWidget* parent, const QString& title, const QString& text, MsgButtons buttons, MsgIcon icon)
{
    return showMessage(parent, MessageRequest{title, text, buttons, icon});
}

void setMessageHook(MessageHook newHook)
{
    hook() = std::move(newHook);
}

bool hasMessageHook()
{
    return static_cast<bool>(hook());
}

} // namespace platform
