#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace testenv {

// The environment of another program a test starts to stand for someone else's (an
// editor drawing at the same time): the suite's file audit does not follow it, as it
// is not the suite's.
inline QProcessEnvironment anotherProgramsEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_PRELOAD"));
    env.remove(QStringLiteral("VELMORA_FILE_AUDIT"));
    env.remove(QStringLiteral("VELMORA_FILE_AUDIT_ROOT"));
    return env;
}

// Another program at work on a file the window has open: `sh -c script` with the
// file's path as $1, waited for to its end. True when it ran and ended with 0.
inline bool changeByAnotherProgram(const QString& path, const QString& script)
{
    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path});
    return sh.waitForFinished(60000) && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
}

// Dates a file's last change an hour back, as a file written before the session
// began: a change another program makes now shows in its times, whatever the
// granularity of the file system's clock.
inline bool writtenAnHourAgo(const QString& path)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec -= 3600;
    const timespec times[2] = {now, now};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The ways another program changes a file, each with a row name.
struct OtherProgramChange {
    const char* name;
    const char* script;
    bool deletes;
};
inline constexpr OtherProgramChange kOtherProgramChanges[] = {
    {"a line appended", "printf 'added elsewhere\\n' >> \"$1\"", false},
    {"three bytes changed in place", "printf 'XYZ' | dd of=\"$1\" bs=1 seek=2 conv=notrunc 2>/dev/null", false},
    {"deleted", "rm -- \"$1\"", true},
    {"written through a temporary file renamed over it",
     "{ cat -- \"$1\"; printf 'added elsewhere\\n'; } > \"$1.new\" && mv -- \"$1.new\" \"$1\"", false},
    {"emptied, then written again other bytes of the same length",
     "cp -- \"$1\" \"$1.kept\" && : > \"$1\" && printf 'XYZ' >> \"$1\" && tail -c +4 -- \"$1.kept\" >> \"$1\""
     " && rm -- \"$1.kept\"",
     false},
};

// The ways another program touches a file and leaves every byte as it was: nothing
// of its work for a save to write over.
inline constexpr OtherProgramChange kBytesKeptChanges[] = {
    {"touched", "touch -- \"$1\"", false},
    {"its permissions changed", "chmod 640 -- \"$1\"", false},
    {"emptied, then written again the same bytes",
     "cp -- \"$1\" \"$1.kept\" && : > \"$1\" && cat -- \"$1.kept\" >> \"$1\" && rm -- \"$1.kept\"", false},
    {"replaced by a copy of itself renamed over it", "cp -p -- \"$1\" \"$1.copy\" && mv -- \"$1.copy\" \"$1\"", false},
};

} // namespace testenv
