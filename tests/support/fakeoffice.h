#pragma once

// A stand-in for the office suite's program, for every program's tests.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QThread>

namespace fakes {

// A stand-in for the office suite's program: it writes its arguments, one per
// line and a line "--" after each start, to calls.log beside itself; with
// --convert-to it writes a small RTF document named after the source into the
// --outdir folder, unless `behaviour` says otherwise.
enum class FakeOffice { Converts, Fails, Hangs };

inline QString installFakeOffice(const QString& folder, FakeOffice behaviour = FakeOffice::Converts)
{
    QString action;
    switch (behaviour) {
    case FakeOffice::Converts:
        action = QStringLiteral(
            "if [ -n \"$out\" ]; then\n"
            "  name=$(basename \"$last\"); name=${name%.*}\n"
            "  printf '{\\\\rtf1\\\\ansi Converted %s\\\\par}' \"$name\" > \"$out/$name.${format%%:*}\"\n"
            "fi\n");
        break;
    case FakeOffice::Fails:
        action = QStringLiteral("exit 3\n");
        break;
    case FakeOffice::Hangs:
        action = QStringLiteral("sleep 30\n");
        break;
    }
    const QString script = QStringLiteral(
                               "#!/bin/sh\n"
                               "log=\"$(dirname \"$0\")/calls.log\"\n"
                               "out=\"\"; format=\"\"; prev=\"\"; last=\"\"\n"
                               "for a in \"$@\"; do\n"
                               "  printf '%s\\n' \"$a\" >> \"$log\"\n"
                               "  [ \"$prev\" = \"--outdir\" ] && out=\"$a\"\n"
                               "  [ \"$prev\" = \"--convert-to\" ] && format=\"$a\"\n"
                               "  prev=\"$a\"; last=\"$a\"\n"
                               "done\n"
                               "printf -- '--\\n' >> \"$log\"\n")
        + action;
    const QString path = QDir(folder).filePath(QStringLiteral("soffice"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(script.toUtf8());
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The starts the fake office program logged, each as its argument list; waits up
// to `waitMs` for at least `expected` starts (a viewer is not waited for).
inline QList<QStringList> fakeOfficeCalls(const QString& folder, int expected = 0, int waitMs = 60000)
{
    QList<QStringList> calls;
    QDeadlineTimer deadline(waitMs);
    do {
        calls.clear();
        QFile log(QDir(folder).filePath(QStringLiteral("calls.log")));
        if (log.open(QIODevice::ReadOnly)) {
            QStringList current;
            for (const QByteArray& line : log.readAll().split('\n')) {
                if (line == "--") {
                    calls.append(current);
                    current.clear();
                } else if (!line.isEmpty()) {
                    current.append(QString::fromUtf8(line));
                }
            }
        }
        if (calls.size() >= expected)
            break;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return calls;
}

} // namespace fakes
