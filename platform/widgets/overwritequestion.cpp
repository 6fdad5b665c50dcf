#include "platform/widgets/overwritequestion.h"

#include "platform/widgets/messagebox.h"

#include <QChar>
#include <QFileInfo>

namespace platform {

bool mayOverwrite(QWidget* parent, const QString& title, const FileIdentity& identity, const QString& target,
                  bool chosenInDialog)
{
    using Change = FileIdentity::Change;
    const Change change = identity.changeBeforeWriting(target);
    if (change == Change::None || (chosenInDialog && change == Change::Deleted))
        return true;
    const QString question = change == Change::Deleted ? QStringLiteral("Do you want to save it there again?")
                                                       : QStringLiteral("Do you want to overwrite it?");
    return showMessage(parent, title, FileIdentity::describe(target, change) + QChar(10) + question,
                       MsgButtons::YesNo, MsgIcon::Warning)
           == MsgAnswer::Yes;
}

bool needsNameOfItsOwn(const TextOrigin& origin, const QString& target)
{
    if (origin.cameFrom(target))
        return false;
    // A name with no file behind it loses nothing: the text makes the file.
    const QFileInfo there(target);
    return there.exists() && !there.isDir();
}

TextWrite mayWriteText(QWidget* parent, const QString& title, const TextOrigin& origin, const QString& target,
                       bool chosenInDialog)
{
    if (!chosenInDialog && needsNameOfItsOwn(origin, target))
        return TextWrite::NameAFile;
    const bool ownFile = origin.cameFrom(target);
    return mayOverwrite(parent, title, ownFile ? origin.identity() : FileIdentity(), target, chosenInDialog)
               ? TextWrite::Write
               : TextWrite::Refused;
}

} // namespace platform
