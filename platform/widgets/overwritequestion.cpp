#include "platform/widgets/overwritequestion.h"

#include "platform/widgets/messagebox.h"

#include <QChar>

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

} // namespace platform
