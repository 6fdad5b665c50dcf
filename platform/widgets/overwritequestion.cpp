#include "platform/widgets/overwritequestion.h"

#include "platform/widgets/messagebox.h"

#include <QChar>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace platform {

namespace {

std::optional<QString>& decidedTarget()
{
    static std::optional<QString> target;
    return target;
}

QStringList& writesAround()
{
    static QStringList writes;
    return writes;
}

std::function<void(const QString&)>& afterDecision()
{
    static std::function<void(const QString&)> act;
    return act;
}

} // namespace

void Testing::setAfterDecision(std::function<void(const QString&)> act)
{
    afterDecision() = std::move(act);
}

void noteTextWrite(const QString& target)
{
    const QString absolute = QFileInfo(target).absoluteFilePath();
    if (decidedTarget() != absolute)
        writesAround().append(absolute);
    decidedTarget().reset();
}

void voidTextWriteDecision()
{
    decidedTarget().reset();
}

QStringList textWritesAroundTheDecision()
{
    return writesAround();
}

void forgetTextWritesAroundTheDecision()
{
    writesAround().clear();
}

bool confirmOverwrite(const FileIdentity& identity, const QString& target, bool chosenInDialog,
                      const std::function<bool(FileIdentity::Change)>& ask, FileIdentity* agreed)
{
    using Change = FileIdentity::Change;
    FileIdentity known = identity;
    for (;;) {
        const Change change = known.changeBeforeWriting(target);
        if (change == Change::None || (chosenInDialog && change == Change::Deleted)) {
            decidedTarget() = QFileInfo(target).absoluteFilePath();
            // The file as the user agreed to write over it, or no file there: a file
            // another program puts there before the write is asked about too.
            if (agreed)
                *agreed = change == Change::None && known.names(target) ? known : FileIdentity::ofOrAbsent(target);
            if (const auto act = afterDecision())
                act(target);
            return true;
        }
        // The file as the question tells of it (or no file, for "deleted"): a change
        // made while it is open, a file put there included, is asked about in turn.
        const FileIdentity told = FileIdentity::ofOrAbsent(target);
        if (!ask(change))
            return false;
        known = told;
    }
}

bool mayOverwrite(QWidget* parent, const QString& title, const FileIdentity& identity, const QString& target,
                  bool chosenInDialog, FileIdentity* agreed)
{
    return confirmOverwrite(
        identity, target, chosenInDialog,
        [&](FileIdentity::Change change) {
            const QString question = change == FileIdentity::Change::Deleted
                                         ? QStringLiteral("Do you want to save it there again?")
                                         : QStringLiteral("Do you want to overwrite it?");
            return showMessage(parent, title, FileIdentity::describe(target, change) + QChar(10) + question,
                               MsgButtons::YesNo, MsgIcon::Warning)
                   == MsgAnswer::Yes;
        },
        agreed);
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
                       bool chosenInDialog, FileIdentity* agreed)
{
    if (!chosenInDialog && needsNameOfItsOwn(origin, target))
        return TextWrite::NameAFile;
    const bool ownFile = origin.cameFrom(target);
    return mayOverwrite(parent, title, ownFile ? origin.identity() : FileIdentity(), target, chosenInDialog, agreed)
               ? TextWrite::Write
               : TextWrite::Refused;
}

} // namespace platform
