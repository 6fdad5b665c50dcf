/*
 * Looks up browser icons by key in shared picture tables; status numbers become text keys.
 */
#include "shell/browser/browserpictures.h"

#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"

namespace shell::BrowserPictures {

QIcon statusIcon(int number)
{
    // Zero and negative numbers give a null icon without a lookup.
    return number > 0 ? pictures::icon(pictures::tables::orbiskStatus, QString::number(number)) : QIcon();
}

QPixmap status(int number)
{
    const QIcon icon = statusIcon(number);
    return icon.isNull() ? QPixmap() : pictures::pixmap(icon, 16);
}

QIcon toolbar(const QString& key)
{
    return pictures::icon(pictures::tables::orbiskBrowser, key);
}

} // namespace shell::BrowserPictures
