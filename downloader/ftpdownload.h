#pragma once

#include "downloader/targetlock.h"

#include "downloader/downloadtext.h"
#include "platform/core/filewriter.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class CFTPConnection;

// One FTP download run on a thread of its own: connect, change folder, fetch,
// with the window's retry prompts after each failure. Progress, log lines and
// prompts reach the owner through queued signals; the owner answers prompts
// with answerPrompt(). pause() and stop() act within a fraction of a second.
class FtpDownloadJob : public QThread {
    Q_OBJECT
public:
    struct Setup {
        DownloadAddress::FtpAddress address;
        QString targetFile;
        qint64 startPoint = 0;
        int timeoutSeconds = 30;
        bool passive = true;
        // Where a retry after a broken transfer starts (ResumePoint::startOf).
        bool rollbackOn = true;
        qint64 rollbackAmount = 1024;
        // What the server told of the file when it was begun: its time (MDTM) and its length
        // (-1: not told); a restart onto another time or length asks.
        QString expectedStamp{};
        qint64 expectedSize = -1;
        // The new file beside an earlier one that the download replaces once whole, kept by
        // the window across pauses and retries (CFTPConnection::setPart); none: no earlier file.
        std::shared_ptr<platform::FileWriter::Replacement> part{};
        // Given what the file under the target's name is once it is open (on the writer's thread).
        std::shared_ptr<TargetLock::SeenFile> seen{};
    };
    // NoAnswer: a write into the file gave no answer within FileAnswer's bound; the file was
    // let go as it is (finishedWith's text says so).
    enum class Outcome { Completed, Paused, Stopped, GaveUp, NoAnswer };
    Q_ENUM(Outcome)
    // Changed: the server's file is not the one begun; the answer is whether to fetch it whole.
    enum class PromptKind { Connect, Folder, Download, NoResume, Changed };
    Q_ENUM(PromptKind)

    explicit FtpDownloadJob(Setup setup, QObject* parent = nullptr);
    ~FtpDownloadJob() override;

    // From the owner's thread.
    void pause();
    void stop();
    void answerPrompt(bool retry);
    // The text of the prompt after a failed transfer.
    // Once the job ended: it let the file go with a write under way that its file system
    // had not answered, so nothing more is to be asked of that file system.
    [[nodiscard]] bool fileLetGo() const { return fileLetGo_; }
    // Once ended: the download completed (also when told to stop as its last step put the
    // file in place).
    [[nodiscard]] bool completed() const { return completed_; }
    [[nodiscard]] static QString failureText(const QString& lastReply, const QString& localReason);

signals:
    void stateChanged(int state);
    void replyMessage(const QString& message);
    void downloadProgress(qint64 bytes);
    void totalSizeKnown(qint64 size);
    // What the server told of a file fetched from its first byte (its length, -1 when
    // not told, and its time, empty when not told), to be kept for a later restart.
    void fileKnown(qint64 size, const QString& stamp);
    // A transfer writes bytes that stay in the target (or the window's part) for a resume.
    void writingKept();
    // The owner shows the prompt and calls answerPrompt(); NoResume takes no answer.
    void promptRequested(FtpDownloadJob::PromptKind kind, const QString& text);
    void finishedWith(FtpDownloadJob::Outcome outcome, const QString& lastReply);

protected:
    void run() override;

private:
    bool ask(PromptKind kind, const QString& text);
    [[nodiscard]] bool halted() const { return paused_ || stopped_; }

    Setup setup_;
    std::atomic<bool> paused_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> fileLetGo_{false};
    std::atomic<bool> completed_{false};
    std::atomic<CFTPConnection*> connection_{nullptr};
    QMutex mutex_;
    QWaitCondition answered_;
    bool hasAnswer_ = false;
    bool retry_ = false;
};
