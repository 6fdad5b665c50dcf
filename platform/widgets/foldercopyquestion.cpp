/*
 * Tries the copy without replacing first, so the user is asked only when that attempt reports
 * another file in the way.
 */
#include "platform/widgets/foldercopyquestion.h"

#include "platform/widgets/messagebox.h"

#include <QFileInfo>

namespace platform {

FolderCopyResult copyIntoFolderAsking(QWidget* parent, const QString& title, const QString& source, const QString& folder)
{
    const FolderCopyResult kept = copyIntoFolder(source, folder, ExistingFile::Keep);
    // Success and failure for other reasons both return here, unasked; the caller tells them apart
    // from the result.
    if (!kept.anotherFileThere)
        return kept;
    if (showMessage(parent, title,
                    QStringLiteral("A file named ") + QFileInfo(source).fileName()
                        + QStringLiteral(" is in the page's folder already.\r\n\r\nReplace it?"),
                    MsgButtons::YesNo, MsgIcon::Question)
        != MsgAnswer::Yes)
        return kept;
    return copyIntoFolder(source, folder, ExistingFile::Replace);
}

} // namespace platform
