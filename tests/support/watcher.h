#pragma once

#include "platform/core/filewriter.h"
#include "tests/support/otherprogram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <atomic>

namespace testenv {

// Another program that appends a line to the user's file `path` during one save of it (a
// file watcher, a sync or build tool): once the writer has put the new file in place, the
// instant the save is done (AfterTheWrite: such tools act when a file written is closed),
// or while the save is writing, between its new file's taking the name and the writer's
// last look (WhileWriting: the user's file then stands under the new file's own name; a
// save in place, once its bytes are written and before it looks at the file). The
// line is appended by a process of its own, so it is nothing the window wrote.
class AppendingWatcher {
public:
    enum class When { AfterTheWrite, WhileWriting };
    static constexpr const char* kLine = "a line another program added\n";

    AppendingWatcher(const QString& path, When when) : path_(QFileInfo(path).absoluteFilePath())
    {
        namespace Testing = platform::FileWriter::Testing;
        if (when == When::AfterTheWrite) {
            Testing::setAfterSave([this](const QString& saved) {
                if (QFileInfo(saved).absoluteFilePath() == path_ && !done_.exchange(true))
                    appended_ = append(path_);
            });
        } else {
            Testing::setAtLastInstant([this](int, const QByteArray& temporary, const QByteArray& name) {
                // Written in place (no new file), the file itself stands under its name.
                const QByteArray users = temporary.isEmpty() ? name : temporary;
                if (QFile::decodeName(name) == QFileInfo(path_).fileName() && !done_.exchange(true))
                    appended_ = append(QFileInfo(path_).dir().filePath(QFile::decodeName(users)));
            });
        }
    }
    ~AppendingWatcher()
    {
        platform::FileWriter::Testing::setAfterSave({});
        platform::FileWriter::Testing::setAtLastInstant({});
    }
    AppendingWatcher(const AppendingWatcher&) = delete;
    AppendingWatcher& operator=(const AppendingWatcher&) = delete;

    // Whether the line was appended (a save of the file came, and the append ran).
    [[nodiscard]] bool appended() const { return appended_; }

private:
    static bool append(const QString& file)
    {
        QProcess sh;
        sh.setProcessEnvironment(anotherProgramsEnvironment());
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$2\" >> \"$1\""),
                                        QStringLiteral("sh"), file, QString::fromLatin1(kLine)});
        return sh.waitForFinished(60000) && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
    }

    QString path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> appended_{false};
};

} // namespace testenv
