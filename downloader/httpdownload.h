#pragma once

#include "downloader/targetlock.h"

#include "downloader/downloadtext.h"
#include "downloader/httpreply.h"
#include "downloader/partwriter.h"
#include "platform/core/filewriter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QSocketNotifier>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// One HTTP/1.0 (or HTTPS) download into a local file: the request, the reply
// head read once, the body written at the resume offset, and an honest end.
// Lives on the thread that created it and never blocks it.
class HttpDownload : public QObject {
    Q_OBJECT
public:
    struct Job {
        Job() = default;
        Job(QString url_, QString target, bool resume_ = false, qint64 offset = 0)
            : url(std::move(url_)), targetFile(std::move(target)), resume(resume_), resumeOffset(offset)
        {
        }
        QString url;
        QString targetFile;
        bool resume = false;
        qint64 resumeOffset = 0;
        bool useProxy = false;
        QString proxyHost;
        QString proxyPort;
        int idleSeconds = 60; // silence after which the transfer counts as dropped
        QString ifRange;      // validator of the reply that began the file (resume only)
        qint64 expectedTotal = -1; // the whole length that reply announced (resume only); -1 = none
        QString weakTag;      // that reply's weak ETag (resume only): never sent, compared with the reply's
        QString modified;     // that reply's Last-Modified (resume only): compared with the reply's
        // The new file beside an earlier one that a whole download replaces once it is whole,
        // kept by the window across pauses and retries: written from its start, or continued
        // from the offset on a resume. None: an earlier file gets a new file of the download's own.
        std::shared_ptr<platform::FileWriter::Replacement> part;
        // Given what the file under the target's name is once it is open (on the writer's thread).
        std::shared_ptr<TargetLock::SeenFile> seen;
    };

    enum class Outcome {
        Completed,     // the file holds the announced length, or the server closed cleanly without one
        Aborted,       // not written (a full disk, a short file): the partial file stays
        Dropped,       // the connection ended or went silent before the file did: a retry goes on from the part kept
        ConnectFailed, // the socket's own text
        NotFound,
        ResumeRefused,
        Changed,       // the server's file is not the one begun: nothing written
        OtherStatus,   // redirects, 403, 500 ...: nothing written
        BadReply,      // unreadable or oversized head: nothing written
        Refused,       // nothing was sent (bad address, file not writable)
        NoAnswer,      // a write into the file gave no answer within FileAnswer's bound: the file is let go untouched
    };
    Q_ENUM(Outcome)

    explicit HttpDownload(QObject* parent = nullptr);
    ~HttpDownload() override;

    // Opens the target and connects; false (with the reason) when nothing could start.
    bool start(const Job& job, QString* why = nullptr);
    // Closes the connection and the file without a verdict (Pause, Stop, closing). True when
    // the file was let go with a write under way that its file system had not answered:
    // nothing more is to be asked of that file system.
    bool close();

    [[nodiscard]] bool active() const { return socket_ != nullptr || fd_ >= 0; }
    // Bytes in the file up to the end of the written data.
    [[nodiscard]] qint64 position() const { return position_; }
    [[nodiscard]] qint64 totalSize() const { return total_; }
    [[nodiscard]] QByteArray requestSent() const { return request_; }
    [[nodiscard]] QString headText() const { return QString::fromLatin1(reply_.headText()); }
    // The reply's strong ETag or Last-Modified, for If-Range when the file is resumed later.
    [[nodiscard]] QString validator() const { return validator_; }
    // The reply's weak ETag, to tell another version when the file is resumed later.
    [[nodiscard]] QString weakTag() const { return weakTag_; }
    // The reply's Last-Modified date, kept beside its tag.
    [[nodiscard]] QString modified() const { return modified_; }

signals:
    void requestWritten(const QByteArray& request);
    void headReceived(const QString& head, qint64 totalSize);
    void progress(qint64 position);
    void finished(HttpDownload::Outcome outcome, const QString& message);

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError();
    void takeOver();
    void sendPending();
    void onReadable();
    void handleBytes(const QByteArray& bytes);
    void endOfStream();
    void connectionFailed(int error);
    void writeBody(const QByteArray& bytes);
    void wrote(qint64 count, bool pastTheLength);
    // Goes on after a job given to the writer (afterFile_ at once, or once it is done).
    void onWriter(PartWriter::Step step);
    void lookAtPendingWrite();
    // The file system gave no answer within the bound: the file is let go as it is.
    void finishUnanswered();
    // `after`: what the file left, noted on the writer's thread once it is closed.
    bool closeFile(std::function<void()> after = {});
    void finish(Outcome outcome, const QString& message);

    Job job_;
    HttpAddress address_;
    QPointer<QTcpSocket> socket_; // the connect (and the whole of a TLS transfer)
    // A plain connection is read from its descriptor: only there a reset can be told from
    // a clean close, and large reads keep the event loop free at full speed.
    int fd_ = -1;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray unsent_;
    QByteArray buffer_;
    QString validator_;
    QString weakTag_;
    QString modified_;
    qint64 localSize_ = -1;
    // The file, opened, compared, written and completed on a thread of its own (see
    // PartWriter). While a job is under way nothing more is read: the bytes that came
    // meanwhile, the end of the stream and the verdict wait for it, and afterFile_ goes on
    // once it is done.
    PartWriter writer_;
    std::function<void(PartWriter::Step)> afterFile_;
    QByteArray waiting_;
    bool endWaiting_ = false;
    std::optional<std::pair<Outcome, QString>> finishWaiting_;
    QTimer writeWatch_;
    // Told what the transfer leaves under the target's name when it is closed without a
    // verdict (Pause, Stop, closing); a verdict's last step tells it itself.
    std::shared_ptr<TargetLock::SeenFile> toNote_;
    // The new file that replaces an earlier one only once the download is whole.
    std::shared_ptr<platform::FileWriter::Replacement> replacement_;
    QTimer idle_;
    HttpReplyReader reply_;
    QByteArray request_;
    bool writing_ = false;
    bool finished_ = false;
    qint64 position_ = 0;
    qint64 total_ = -1;
    bool totalFromRecord_ = false; // total_ is the length first announced: the close ends the part
};
