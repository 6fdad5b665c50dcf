/*
 * Connects the calculator panel to the main frame. Text goes to and comes from the active document
 * window, which is looked up anew on each call, so the target follows the user from window to
 * window. With no such window, sending does nothing and the start value is empty.
 */
#include "shell/framecalchost.h"

#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/richtextbox.h"
#include "shell/childwindow.h"
#include "shell/frmmain.h"
#include "shell/module1status.h"

namespace shell {

void FrameCalcHost::showStatus(const QString& text)
{
    Module1::ShowStatus(frame_, text);
}

bool FrameCalcHost::IsDocumentWindow() const
{
    const ChildWindow* child = frame_.activeChild();
    if (!child)
        return false;
    const QString tag = child->Tag();
    // Decided by exclusion: a child with some other tag counts as a document window.
    return tag != QLatin1String("Browser") && tag != QLatin1String("Popup");
}

DocumentChild* FrameCalcHost::activeDocument() const
{
    if (!IsDocumentWindow())
        return nullptr;
    // The tag test doesn't prove the type, so the cast can still give null and callers have to
    // check.
    return dynamic_cast<DocumentChild*>(frame_.activeChild());
}

void FrameCalcHost::sendToHost(const QString& text)
{
    // A window without a text control takes nothing.
    if (DocumentChild* document = activeDocument())
        if (platform::RichTextBox* box = document->rtfText())
            box->setSelText(text);
}

calculator::ReportShape FrameCalcHost::reportShape() const
{
    // The rule is one space and 32 dashes, 33 characters in all.
    return calculator::ReportShape{QString(8, QLatin1Char(' ')), QStringLiteral(" ") + QString(32, QLatin1Char('-')),
                                   QStringLiteral("\r\n"), false, false};
}

QString FrameCalcHost::startValueText()
{
    if (DocumentChild* document = activeDocument())
        if (platform::RichTextBox* box = document->rtfText())
            return box->SelText();
    return QString();
}

calculator::DataList* FrameCalcHost::dataList()
{
    return frame_.combo2List();
}

std::optional<QPoint> FrameCalcHost::mainWindowTwips() const
{
    const double dpi = platform::logicalDpi(&frame_);
    const QPoint at = frame_.pos();
    // Widget positions are pixels, while the panel expects twips; at 96 dpi, 100 pixels are 1500
    // twips.
    return QPoint(platform::pixelsToTwips(at.x(), dpi), platform::pixelsToTwips(at.y(), dpi));
}

} // namespace shell
