#include "downloader/ftpdownload.h"

#include "downloader/ftpconnection.h"
#include "downloader/resumerecord.h"

#include <QFileInfo>

// The prompt after a failed transfer: the server's refusal where it refused (4xx, 5xx),
// otherwise what went wrong here (a lost connection, a full disk, a short file). A reply
// that announced success or a transfer under way is never given as the reason.
QString FtpDownloadJob::failureText(const QString& lastReply, const QString& localReason)
{
    const QString reply = lastReply.trimmed();
    if (FtpReply::code(reply).value_or(0) >= 400)
        return QStringLiteral("Server returned the following error:\r\n") + reply + QStringLiteral("\r\n");
    if (!localReason.isEmpty())
        return QStringLiteral("The download failed:\r\n") + localReason + QStringLiteral("\r\n");
    return QStringLiteral("The download failed; the server's last reply was:\r\n") + reply + QStringLiteral("\r\n");
}

FtpDownloadJob::FtpDownloadJob(Setup setup, QObject* parent) : QThread(parent), setup_(std::move(setup)) {}

FtpDownloadJob::~FtpDownloadJob()
{
    stop();
    wait();
}

void FtpDownloadJob::pause()
{
    paused_ = true;
    if (CFTPConnection* c = connection_.load())
        c->requestCancel();
    answerPrompt(false);
}

void FtpDownloadJob::stop()
{
    stopped_ = true;
    if (CFTPConnection* c = connection_.load())
        c->requestBreak();
    answerPrompt(false);
}

void FtpDownloadJob::answerPrompt(bool retry)
{
    QMutexLocker lock(&mutex_);
    hasAnswer_ = true;
    retry_ = retry;
    answered_.wakeAll();
}

bool FtpDownloadJob::ask(PromptKind kind, const QString& text)
{
    QMutexLocker lock(&mutex_);
    hasAnswer_ = false;
    if (halted())
        return false;
    emit promptRequested(kind, text);
    if (kind == PromptKind::NoResume)
        return true;
    while (!hasAnswer_ && !halted())
        answered_.wait(&mutex_);
    return hasAnswer_ && retry_ && !halted();
}

void FtpDownloadJob::run()
{
    CFTPConnection connection;
    connect(&connection, &CFTPConnection::StateChanged, this, &FtpDownloadJob::stateChanged, Qt::DirectConnection);
    connect(&connection, &CFTPConnection::ReplyMessage, this, &FtpDownloadJob::replyMessage, Qt::DirectConnection);
    connect(&connection, &CFTPConnection::DownloadProgress, this, &FtpDownloadJob::downloadProgress, Qt::DirectConnection);
    connect(&connection, &CFTPConnection::SizeKnown, this, &FtpDownloadJob::totalSizeKnown, Qt::DirectConnection);
    connection_ = &connection;
    if (stopped_)
        connection.requestBreak();
    else if (paused_)
        connection.requestCancel();

    const auto& a = setup_.address;
    connection.setTimeout(setup_.timeoutSeconds);
    connection.setPassiveMode(setup_.passive);
    connection.setPart(setup_.part);
    connection.setSeen(setup_.seen);
    connection.setUserName(a.user);
    connection.setPassword(a.password);
    qint64 start = setup_.startPoint;
    QString stamp = setup_.expectedStamp;
    qint64 size = setup_.expectedSize;
    // What the server tells of a file begun here from its first byte holds for this job's
    // own retries and for later runs; so does what it tells when a part with nothing kept of
    // how it began is continued: a later restart onto another time or length then asks.
    // A file begun from its first byte is told of once the transfer writes it (or, for a new
    // file beside an earlier one that is not the window's, once it took the earlier file's
    // place): a file the transfer never reached still holds what it held, which this version
    // of the server's file does not describe. A part the user chose to continue is taken for
    // the version the server names when first asked, whether or not a byte comes: a later
    // restart onto another version then asks instead of continuing it.
    bool untold = false;
    connect(&connection, &CFTPConnection::FileKnown, this, [this, &start, &stamp, &size, &untold](qint64 n, const QString& s) {
        if (start != 0 && (!stamp.isEmpty() || size >= 0))
            return;
        stamp = s;
        size = n;
        untold = start == 0;
        if (start != 0)
            emit fileKnown(size, stamp);
    }, Qt::DirectConnection);
    bool completed = false;
    bool gaveUp = false;
    QString unanswered; // why the file was let go when its file system gave no answer
    // Whether the target holds bytes a retry may continue: the part the job began from, or
    // bytes a transfer of this job wrote. A file to be fetched afresh that no transfer has
    // written into yet is still the old file, and is fetched afresh again.
    bool ours = start > 0;
    // Whether the bytes of this attempt stay: a transfer from the first byte over an earlier
    // file, with no part of the window's to write, writes a new file beside it, which goes
    // when the transfer fails. The earlier file is then still not this download's, and what
    // the server told is not of it.
    bool attemptKept = true;
    bool told = false; // writingKept was emitted
    connect(&connection, &CFTPConnection::DownloadProgress, this, [this, &ours, &untold, &stamp, &size, &attemptKept, &told] {
        if (!attemptKept)
            return;
        ours = true;
        if (untold)
            emit fileKnown(size, stamp);
        untold = false;
        if (!told)
            emit writingKept();
        told = true;
    }, Qt::DirectConnection);

    // A failure the class raises counts as a failure of its step.
    auto attempt = [](auto&& step) {
        try {
            return step();
        } catch (const FtpError&) {
            return false;
        }
    };

    while (!completed && !gaveUp && !halted()) {
        if (!attempt([&] { return connection.Connect(a.host, QString::number(a.port)); })) {
            if (!ask(PromptKind::Connect, QStringLiteral("Error occured while conencting to server: \r\n") + a.host))
                gaveUp = true;
            continue;
        }
        while (!completed && !gaveUp && !halted()) {
            if (!attempt([&] { return connection.SetCurrentDirectory(a.folder); })) {
                if (!ask(PromptKind::Folder, QStringLiteral("Error occured while changing server directory to: \r\n") + a.folder))
                    gaveUp = true;
                continue;
            }
            while (!completed && !gaveUp && !halted()) {
                connection.setExpectedStamp(stamp);
                connection.setExpectedSize(size);
                // Asked on the writer's thread, as every question about the file.
                if (start > 0 || setup_.part) {
                    attemptKept = true;
                } else if (const auto there = connection.keptOf(setup_.targetFile)) {
                    attemptKept = !there->there;
                } else {
                    if (connection.noAnswer())
                        unanswered = connection.GetFtpErrorDescription();
                    gaveUp = true;
                    break;
                }
                const bool ok = attempt([&] { return connection.DownloadFile(a.file, setup_.targetFile, 1, start); });
                if (ok) {
                    completed = true;
                    break;
                }
                // Nothing more is asked of a file system that gave no answer: no retry.
                if (connection.noAnswer()) {
                    unanswered = connection.GetFtpErrorDescription();
                    gaveUp = true;
                    break;
                }
                const QString reply = connection.GetLastServerResponse();
                // 504 refuses the restart only where one was asked for: from byte 0 the same
                // answer would come back at once, and the download would start over without end.
                if (start > 0 && (reply.startsWith(QLatin1String("504")) || connection.restartRefused())) {
                    ask(PromptKind::NoResume, QStringLiteral("Server did not accept resuming."));
                    // The transfer from the first byte empties the file as it begins.
                    start = 0;
                    ours = false;
                    continue;
                }
                if (halted())
                    break;
                if (connection.fileChanged()) {
                    // Nothing was written over the kept bytes; only a fresh download can end well.
                    if (!ask(PromptKind::Changed, connection.GetFtpErrorDescription()
                                                      + QStringLiteral("\r\n\r\nDownload the whole file again?"))) {
                        gaveUp = true;
                        break;
                    }
                    start = 0;
                    ours = false;
                    break; // a fresh connection for the fresh download
                }
                if (!ask(PromptKind::Download, failureText(reply, connection.GetFtpErrorDescription())))
                    gaveUp = true;
                // The retry goes on from the bytes that arrived, checking the last of them again
                // (their length asked on the writer's thread: Stop answers while it waits).
                if (gaveUp)
                    break;
                const auto kept = connection.keptOf(setup_.targetFile);
                if (!kept) {
                    if (connection.noAnswer())
                        unanswered = connection.GetFtpErrorDescription();
                    gaveUp = true;
                    break;
                }
                start = ours ? ResumePoint::startOf(kept->length, setup_.rollbackOn, setup_.rollbackAmount) : 0;
                // A connection the server closed cannot take the retry: reconnect.
                if (!gaveUp)
                    break;
            }
            if (!completed && !gaveUp && !halted())
                break; // back to the connection loop
        }
    }
    // The new file took the earlier file's place: what the server said is of the file now.
    if (completed && untold)
        emit fileKnown(size, stamp);
    connection_ = nullptr;
    connection.BreakeConnection();
    // The part is the window's from here on: it keeps it for a resume or gives it up.
    connection.setPart(nullptr);
    setup_.part.reset();
    fileLetGo_ = connection.fileLetGo();
    completed_ = completed;
    Outcome outcome = Outcome::GaveUp;
    if (!unanswered.isEmpty()) {
        emit finishedWith(Outcome::NoAnswer, unanswered);
        return;
    }
    if (completed)
        outcome = Outcome::Completed;
    else if (stopped_)
        outcome = Outcome::Stopped;
    else if (paused_)
        outcome = Outcome::Paused;
    emit finishedWith(outcome, connection.GetLastServerResponse());
}
