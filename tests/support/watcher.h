#pragma once

#include "platform/core/filewriter.h"
#include "platform/widgets/overwritequestion.h"
#include "tests/support/otherprogram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <atomic>
#include <cstring>

namespace testenv {

// Another program that appends a line to the user's file `path` during one save of it (a
// file watcher, a sync or build tool): the instant the window's decision to write lets the
// save go (AtTheDecision: nothing was asked, or the user said Yes, and the window has not
// written yet), once the writer has put the new file in place, the
// instant the save is done (AfterTheWrite: such tools act when a file written is closed),
// or while the save is writing, between its new file's taking the name and the writer's
// last look (WhileWriting: the user's file then stands under the new file's own name; a
// save in place, once its bytes are written and before it looks at the file), or as the
// writer begins, after every question of the window (AsTheWriterBegins), or as a save
// put in place later (a download, a page the web engine writes) is begun, a moment after
// the user chose the name (AsTheSaveIsBegun). The
// line is appended by a process of its own, so it is nothing the window wrote. Or, in
// place of the line, the file's end is rewritten to the same length (SameLengthRewrite):
// a change its length does not show, nor its times, stamped in the same tick of the file
// system's clock as the save's own write.
class AppendingWatcher {
public:
    enum class When { AtTheDecision, AfterTheWrite, WhileWriting, AsTheWriterBegins, AsTheSaveIsBegun };
    enum class Change { Append, SameLengthRewrite };
    static constexpr const char* kLine = "a line another program added\n";
    static constexpr const char* kRewrite = "ANOTHER PROGRAM'S END";

    AppendingWatcher(const QString& path, When when, Change change = Change::Append)
        : path_(QFileInfo(path).absoluteFilePath()), change_(change)
    {
        namespace Testing = platform::FileWriter::Testing;
        if (when == When::AtTheDecision) {
            platform::Testing::setAfterDecision([this](const QString& target) {
                if (QFileInfo(target).absoluteFilePath() == path_ && !done_.exchange(true))
                    appended_ = make(path_);
            });
        } else if (when == When::AfterTheWrite) {
            Testing::setAfterSave([this](const QString& saved) {
                if (QFileInfo(saved).absoluteFilePath() == path_ && !done_.exchange(true))
                    appended_ = make(path_);
            });
        } else if (when == When::AsTheSaveIsBegun) {
            Testing::setAsBegun([this](const QString& saved) {
                if (QFileInfo(saved).absoluteFilePath() == path_ && !done_.exchange(true))
                    appended_ = make(path_);
            });
        } else if (when == When::AsTheWriterBegins) {
            Testing::setBeforeLookUp([this](const QString& saved) {
                if (QFileInfo(saved).absoluteFilePath() == path_ && !done_.exchange(true))
                    appended_ = make(path_);
            });
        } else {
            Testing::setAtLastInstant([this](int, const QByteArray& temporary, const QByteArray& name) {
                // Written in place (no new file), the file itself stands under its name.
                const QByteArray users = temporary.isEmpty() ? name : temporary;
                if (QFile::decodeName(name) == QFileInfo(path_).fileName() && !done_.exchange(true))
                    appended_ = make(QFileInfo(path_).dir().filePath(QFile::decodeName(users)));
            });
        }
    }
    ~AppendingWatcher()
    {
        platform::Testing::setAfterDecision({});
        platform::FileWriter::Testing::setAfterSave({});
        platform::FileWriter::Testing::setAtLastInstant({});
        platform::FileWriter::Testing::setBeforeLookUp({});
        platform::FileWriter::Testing::setAsBegun({});
    }
    AppendingWatcher(const AppendingWatcher&) = delete;
    AppendingWatcher& operator=(const AppendingWatcher&) = delete;

    // Whether the change was made (a save of the file came, and the other program ran).
    [[nodiscard]] bool appended() const { return appended_; }
    // The file's bytes once the other program changed the file the save wrote as `ours`.
    [[nodiscard]] QByteArray theirs(const QByteArray& ours) const
    {
        if (change_ == Change::Append)
            return ours + kLine;
        const qsizetype n = qsizetype(std::strlen(kRewrite));
        return QByteArray(ours).replace(ours.size() - n, n, kRewrite);
    }

private:
    bool make(const QString& file) const
    {
        QProcess sh;
        sh.setProcessEnvironment(anotherProgramsEnvironment());
        const QString script = change_ == Change::Append
                                   ? QStringLiteral("printf '%s' \"$2\" >> \"$1\"")
                                   : QStringLiteral("size=$(stat -c %s \"$1\") && printf '%s' \"$2\" | "
                                                    "dd of=\"$1\" bs=1 seek=$((size - ${#2})) conv=notrunc status=none");
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), file,
                                        QString::fromLatin1(change_ == Change::Append ? kLine : kRewrite)});
        return sh.waitForFinished(60000) && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
    }

    QString path_;
    Change change_;
    std::atomic<bool> done_{false};
    std::atomic<bool> appended_{false};
};

} // namespace testenv
