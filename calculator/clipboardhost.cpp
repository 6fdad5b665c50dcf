/*
 * Gives the calculator the system clipboard as plain text and builds on it the report layout and
 * start value of the stand-alone program; the start value is empty when the clipboard holds no
 * text.
 */
#include "calculator/clipboardhost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace calculator {

bool ClipboardHost::clipboardHasText() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString ClipboardHost::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

void ClipboardHost::setClipboardText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void ClipboardHost::clearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

ReportShape ProgramHost::reportShape() const
{
    // The rule under the values is one blank and 16 dashes.
    return ReportShape{QStringLiteral("    "), QStringLiteral(" ") + QString(16, QLatin1Char('-')), QStringLiteral("\r\n"),
                       true, true};
}

QString ProgramHost::startValueText()
{
    return clipboardHasText() ? clipboardText() : QString();
}

} // namespace calculator
