#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starts `program` with `arguments` as a process of its own that outlives this one
// (its parent becomes the system's, as with QProcess::startDetached). Unlike that, the
// child keeps none of this process's open descriptors but 0, 1 and 2: a program or
// keeper started here must not hold this program's files, sockets and pipes open,
// among them the pipes whose closing tells a web engine's helper processes that
// their program has ended. With `quiet`, 0, 1 and 2 are /dev/null too (the child
// must not hold a terminal or pipe that this program's end closes).
// False when the program could not be run (`error` then says why); `pid` is the
// child's process id.
bool startDetachedClean(const QString& program, const QStringList& arguments, bool quiet = false,
                        qint64* pid = nullptr, QString* error = nullptr);

} // namespace platform
