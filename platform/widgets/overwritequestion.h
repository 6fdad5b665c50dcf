#pragma once

#include "platform/core/fileidentity.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace platform {

// Before a save onto `target`: whether to write it. When `target` is the file
// `identity` recorded at the last read or save and another program has changed or
// deleted it since, the user is asked ("... has been changed by another program."
// and "Do you want to overwrite it?", or for a deleted file "Do you want to save it
// there again?", Yes and No under `title`); any other target asks nothing. A deleted
// file asks nothing when `chosenInDialog`: a name picked in a Save As dialog with no
// file behind it is the user's own choice of a new file.
// The question is asked again while another program changes the file as it is open,
// so that Yes always speaks of the file as it is written over. `agreed`, when given,
// receives the file as the user agreed to write over it (or as it was, when nothing
// was asked): a save that asks more questions before its write compares with it again
// immediately before the write.
[[nodiscard]] bool mayOverwrite(QWidget* parent, const QString& title, const FileIdentity& identity,
                                const QString& target, bool chosenInDialog, FileIdentity* agreed = nullptr);

// The same decision with a program's own question: `ask` is asked about each change
// and says whether to write anyway.
[[nodiscard]] bool confirmOverwrite(const FileIdentity& identity, const QString& target, bool chosenInDialog,
                                    const std::function<bool(FileIdentity::Change)>& ask,
                                    FileIdentity* agreed = nullptr);

// What a save of a window's text onto a file may do.
enum class TextWrite {
    Write,      // write it
    NameAFile,  // the text did not come from that file: ask the user for a name instead
    Refused,    // the user said no
};

// The one decision before a window writes its text onto `target`, taken after every
// other question the save asks, immediately before the write. A save onto the file
// the window names (not `chosenInDialog`) writes over it only a text that came from
// that file (`origin`); a text of another file, or of none, asks for a name of its own. The file
// the text came from is then compared with what the window last read or wrote there:
// a change or deletion by another program since is asked about (see mayOverwrite).
// A name the user picked in a save dialog is the user's own choice: only the change
// question applies to it.
// Whether a save of a text from `origin` onto the file the window names, `target`,
// would write over another file than the text's: the user is asked for a name then.
[[nodiscard]] bool needsNameOfItsOwn(const TextOrigin& origin, const QString& target);

// `agreed`, when given, receives the file as the user agreed to write over it (see
// mayOverwrite): what a save that goes on through more questions or layers compares with
// immediately before its write, never a look at the name after the decision.
[[nodiscard]] TextWrite mayWriteText(QWidget* parent, const QString& title, const TextOrigin& origin,
                                     const QString& target, bool chosenInDialog, FileIdentity* agreed = nullptr);

// What lets a test see a write of a window's text that went around the decision: the
// decision (confirmOverwrite, and so mayOverwrite and mayWriteText) notes the file it
// let the text go to; any question asked after it voids that (another program may
// change the file while it is open); each writer of an editor's text notes its write.
// A write to a file no standing decision names is kept in the list.
void noteTextWrite(const QString& target);
void voidTextWriteDecision();
[[nodiscard]] QStringList textWritesAroundTheDecision();
void forgetTextWritesAroundTheDecision();

namespace Testing {
// Runs `act` on `target` the instant a decision lets a write go (the user agreed, or
// nothing needed asking), before the caller does anything more: another program that
// changes the file right then. Empty: none.
void setAfterDecision(std::function<void(const QString& target)> act);
} // namespace Testing

} // namespace platform
