/*
 * Turns text into literal tool tips.
 */
#include "platform/widgets/plaintext.h"

#include <QTextDocument>

namespace platform {

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // The tag makes Qt decode the escapes; pre keeps spaces and line breaks.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace platform
