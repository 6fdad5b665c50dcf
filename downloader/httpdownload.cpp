#include "downloader/httpdownload.h"

#include "downloader/filewrite.h"
#include "platform/core/textfile.h"

#include <QFileInfo>
#include <QSslSocket>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr qsizetype kReadSize = 512 * 1024;      // one read from the socket
constexpr qint64 kReadsPerWakeUp = 8 * 1024 * 1024; // then other events get their turn
} // namespace

HttpDownload::HttpDownload(QObject* parent) : QObject(parent)
{
    idle_.setSingleShot(true);
    connect(&writeWatch_, &QTimer::timeout, this, &HttpDownload::lookAtPendingWrite);
    connect(&idle_, &QTimer::timeout, this, [this] {
        finish(writing_ ? Outcome::Dropped : Outcome::Aborted,
               QStringLiteral("No data arrived for %1 seconds.").arg(job_.idleSeconds));
    });
}

HttpDownload::~HttpDownload()
{
    close();
}

bool HttpDownload::start(const Job& job, QString* why)
{
    close();
    job_ = job;
    reply_ = HttpReplyReader();
    request_.clear();
    writing_ = false;
    finished_ = false;
    total_ = -1;
    totalFromRecord_ = false;
    validator_.clear();
    weakTag_.clear();
    modified_.clear();
    position_ = job.resume ? job.resumeOffset : 0;
    if (!job.resume)
        localSize_ = -1;
    else if (job.part)
        localSize_ = job.part->size();
    else
        localSize_ = QFileInfo::exists(job.targetFile) ? QFileInfo(job.targetFile).size() : -1;
    auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (const QString bad = DownloadAddress::refusal(job.url); !bad.isEmpty())
        return refuse(bad);
    const auto address = DownloadAddress::splitHttp(job.url);
    if (!address)
        return refuse(QStringLiteral("The address cannot be read: %1").arg(job.url.left(512)));
    address_ = *address;
    QString host = address_.host;
    quint16 port = address_.port;
    const bool secure = address_.scheme == QLatin1String("https");
    if (job.useProxy && !secure) {
        bool ok = false;
        const uint p = job.proxyPort.trimmed().toUInt(&ok);
        if (job.proxyHost.trimmed().isEmpty() || !ok || p == 0 || p > 65535)
            return refuse(QStringLiteral("The proxy address or port is not set."));
        host = job.proxyHost.trimmed();
        port = static_cast<quint16>(p);
    } else if (address_.scheme == QLatin1String("ftp")) {
        return refuse(QStringLiteral("ftp:// addresses go over HTTP only through the proxy."));
    }
    // The file is opened when the reply allows writing, so a refused reply leaves no trace;
    // a target that exists but cannot be written is refused before anything is sent.
    // A pipe, device, folder or socket under the name is refused too: written into,
    // a pipe would take the bytes until it is full and then stop the download for good.
    if (QString bad; !platform::TextFile::isRegularFileOrMissing(job.targetFile, &bad))
        return refuse(bad);
    // Refused with the system's reason, as a failed open later would be.
    if (QFileInfo::exists(job.targetFile) && ::access(QFile::encodeName(job.targetFile).constData(), W_OK) != 0)
        return refuse(QStringLiteral("The file %1 cannot be written: %2")
                          .arg(job.targetFile, QString::fromLocal8Bit(std::strerror(errno))));
    request_ = DownloadAddress::buildRequest(address_, {job.useProxy && !secure, job.resume, job.resumeOffset,
                                                        job.resume ? job.ifRange : QString()});
    if (secure) {
        auto* ssl = new QSslSocket(this);
        socket_ = ssl;
        connect(ssl, &QSslSocket::encrypted, this, &HttpDownload::onConnected);
        connect(ssl, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            QStringList texts;
            for (const QSslError& e : errors)
                texts << e.errorString();
            finish(Outcome::ConnectFailed, texts.join(QStringLiteral("\r\n")));
        });
    } else {
        socket_ = new QTcpSocket(this);
        connect(socket_, &QTcpSocket::connected, this, &HttpDownload::onConnected);
    }
    connect(socket_, &QTcpSocket::readyRead, this, &HttpDownload::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpDownload::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &HttpDownload::onError);
    toNote_ = job.seen;
    idle_.start(qMax(1, job.idleSeconds) * 1000);
    if (secure)
        static_cast<QSslSocket*>(socket_.data())->connectToHostEncrypted(host, port);
    else
        socket_->connectToHost(host, port);
    return true;
}

bool HttpDownload::close()
{
    // Given up while its last step puts the whole download in the earlier file's place: the
    // step is not undone half way. Begun already, it is waited for (up to the bound) and its
    // verdict told as ever; otherwise it puts nothing in place, now or later.
    if (writer_.waiting() && writer_.giveUp() == PartWriter::GiveUp::Done) {
        lookAtPendingWrite();
        if (finished_ && !writer_.waiting() && !afterFile_)
            return false;
    }
    idle_.stop();
    if (socket_) {
        QTcpSocket* s = socket_;
        socket_ = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    unsent_.clear();
    std::function<void()> note;
    if (auto seen = std::exchange(toNote_, nullptr))
        note = [seen, target = job_.targetFile] { seen->leave(target); };
    const bool letGo = closeFile(std::move(note));
    // The part is the window's from here on: it keeps it for a resume or gives it up.
    job_.part.reset();
    return letGo;
}

void HttpDownload::onConnected()
{
    if (!socket_)
        return;
    if (!qobject_cast<QSslSocket*>(socket_.data())) {
        takeOver();
        return;
    }
    socket_->write(request_);
    emit requestWritten(request_);
}

void HttpDownload::takeOver()
{
    // The connection is carried on by a descriptor of its own; the socket object closes
    // only its copy, so the connection itself stays open.
    const int fd = ::fcntl(static_cast<int>(socket_->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        socket_->write(request_);
        emit requestWritten(request_);
        return;
    }
    QTcpSocket* s = socket_;
    socket_ = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    fd_ = fd;
    buffer_.resize(kReadSize);
    readNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &HttpDownload::onReadable);
    writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &HttpDownload::sendPending);
    unsent_ = request_;
    sendPending();
    if (fd_ >= 0)
        emit requestWritten(request_);
}

void HttpDownload::sendPending()
{
    while (fd_ >= 0 && !unsent_.isEmpty()) {
        const ssize_t n = ::send(fd_, unsent_.constData(), static_cast<size_t>(unsent_.size()), MSG_NOSIGNAL);
        if (n > 0) {
            unsent_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier_->setEnabled(true);
            return;
        }
        connectionFailed(n < 0 ? errno : EPIPE);
        return;
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
}

void HttpDownload::onReadable()
{
    if (fd_ < 0)
        return;
    idle_.start();
    qint64 budget = kReadsPerWakeUp;
    while (fd_ >= 0 && !finished_ && budget > 0) {
        const ssize_t n = ::recv(fd_, buffer_.data(), static_cast<size_t>(buffer_.size()), 0);
        if (n > 0) {
            handleBytes(QByteArray::fromRawData(buffer_.constData(), n));
            budget -= n;
            continue;
        }
        if (n == 0) {
            endOfStream();
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            connectionFailed(errno);
        return;
    }
}

void HttpDownload::connectionFailed(int error)
{
    if (finished_)
        return;
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    if (!writing_) {
        finish(Outcome::BadReply, QStringLiteral("The connection broke before the server's reply header ended: %1").arg(why));
        return;
    }
    const QString count = total_ >= 0 ? QStringLiteral("%1 of %2").arg(position_).arg(total_) : QString::number(position_);
    if (error == ECONNRESET)
        finish(Outcome::Dropped, QStringLiteral("The server reset the connection after %1 bytes.").arg(count));
    else
        finish(Outcome::Dropped, QStringLiteral("The connection broke after %1 bytes: %2").arg(count, why));
}

void HttpDownload::onReadyRead()
{
    if (!socket_)
        return;
    idle_.start();
    handleBytes(socket_->readAll());
}

void HttpDownload::handleBytes(const QByteArray& bytes)
{
    // While the file is worked on (opened, compared, written), what comes waits for it.
    if (writer_.waiting()) {
        waiting_.append(bytes);
        return;
    }
    if (writing_) {
        writeBody(bytes);
        return;
    }
    if (reply_.feed(bytes) == HttpReplyReader::State::Reading)
        return;
    const HttpVerdict verdict =
        judgeReply(reply_, {job_.resume, job_.resumeOffset, localSize_, job_.resume ? job_.ifRange : QString(),
                            job_.resume ? job_.expectedTotal : -1, job_.resume ? job_.weakTag : QString(),
                            job_.resume ? job_.modified : QString()});
    switch (verdict.kind) {
    case HttpVerdict::Write:
        break;
    case HttpVerdict::NotFound:
        finish(Outcome::NotFound, {});
        return;
    case HttpVerdict::ResumeRefused:
        finish(Outcome::ResumeRefused, {});
        return;
    case HttpVerdict::Changed:
        finish(Outcome::Changed, verdict.message);
        return;
    case HttpVerdict::OtherStatus:
        finish(Outcome::OtherStatus, verdict.message);
        return;
    case HttpVerdict::BadReply:
        finish(Outcome::BadReply, verdict.message);
        return;
    }
    total_ = verdict.totalSize;
    totalFromRecord_ = verdict.lengthFromRecord;
    validator_ = job_.resume && !job_.ifRange.isEmpty() ? job_.ifRange : replyValidator(reply_);
    weakTag_ = job_.resume && !job_.weakTag.isEmpty() ? job_.weakTag : replyWeakTag(reply_);
    modified_ = job_.resume && !job_.modified.isEmpty() ? job_.modified : replyModified(reply_);
    // A whole file replaces what was there; a part continues the file from its offset. A
    // part kept across a pause or a retry beside an earlier file is continued where it is.
    // The file is opened (and a new file beside an earlier one made) on the writer's thread.
    auto opened = std::make_shared<std::shared_ptr<platform::FileWriter::Replacement>>(job_.part);
    afterFile_ = [this, opened](PartWriter::Step step) {
        replacement_ = std::move(*opened);
        if (step == PartWriter::Step::Failed) {
            finish(Outcome::Refused, writer_.failure());
            return;
        }
        writing_ = true;
        emit headReceived(QString::fromLatin1(reply_.headText()), total_);
        if (total_ >= 0 && position_ >= total_ && !totalFromRecord_) {
            finish(Outcome::Completed, {});
            return;
        }
        writeBody(reply_.body());
    };
    onWriter(writer_.run([opened, target = job_.targetFile, fromStart = !job_.resume, position = position_,
                          seen = job_.seen](QFile& file) {
        QString why = DownloadFiles::openPart(file, target, *opened, fromStart, position);
        if (why.isEmpty() && seen)
            seen->see(target);
        return why;
    }));
}

void HttpDownload::writeBody(const QByteArray& bytes)
{
    if (bytes.isEmpty() || finished_)
        return;
    const char* data = bytes.constData();
    qsizetype count = bytes.size();
    bool pastTheLength = false;
    if (total_ >= 0 && count > total_ - position_) {
        count = static_cast<qsizetype>(qMax<qint64>(0, total_ - position_));
        // A part that stated no length runs past the one first announced: another file.
        pastTheLength = totalFromRecord_;
    }
    // A resume fetches again the last bytes kept: they are compared (on the writer's
    // thread, where the file is read), not written, and a difference means the server's
    // file is not the one begun here.
    if (count > 0 && position_ < localSize_) {
        const qsizetype n = static_cast<qsizetype>(qMin<qint64>(count, localSize_ - position_));
        afterFile_ = [this, n, rest = QByteArray(data + n, bytes.size() - n)](PartWriter::Step step) {
            if (step == PartWriter::Step::Failed) {
                finish(Outcome::Changed, QStringLiteral("The file on the server has changed: its bytes from %1 on differ "
                                                        "from the bytes kept here.")
                                             .arg(position_));
                return;
            }
            position_ += n;
            emit progress(position_);
            if (rest.isEmpty())
                wrote(0, false);
            else
                writeBody(rest);
        };
        onWriter(writer_.run([fetched = QByteArray(data, n)](QFile& file) -> QString {
            const QByteArray kept = file.read(fetched.size());
            return kept == fetched ? QString() : QStringLiteral("other bytes");
        }));
        return;
    }
    if (count > 0) {
        afterFile_ = [this, pastTheLength](PartWriter::Step step) {
            if (step == PartWriter::Step::Failed) {
                finish(Outcome::Aborted, QStringLiteral("Writing %1 failed: %2").arg(job_.targetFile, writer_.failure()));
                return;
            }
            wrote(writer_.written(), pastTheLength);
        };
        onWriter(writer_.write(QByteArray(data, count)));
        return;
    }
    wrote(0, pastTheLength);
}

void HttpDownload::wrote(qint64 count, bool pastTheLength)
{
    if (count > 0) {
        position_ += count;
        emit progress(position_);
    }
    if (pastTheLength) {
        finish(Outcome::Changed, QStringLiteral("The file on the server has changed: it holds more than the %1 bytes it "
                                                "held when this download began.")
                                     .arg(total_));
        return;
    }
    if (total_ >= 0 && position_ >= total_ && !totalFromRecord_)
        finish(Outcome::Completed, {});
}

void HttpDownload::onWriter(PartWriter::Step step)
{
    // Most jobs are done at once; one that is not is looked at again while this thread goes
    // on, and nothing more is read until it is done: the server waits meanwhile.
    if (step == PartWriter::Step::Waiting) {
        if (readNotifier_)
            readNotifier_->setEnabled(false);
        writeWatch_.start(20);
        return;
    }
    std::exchange(afterFile_, nullptr)(step);
}

void HttpDownload::lookAtPendingWrite()
{
    if (!writer_.waiting()) {
        writeWatch_.stop();
        return;
    }
    const PartWriter::Step step = writer_.look();
    if (step == PartWriter::Step::Waiting)
        return;
    writeWatch_.stop();
    if (step == PartWriter::Step::NoAnswer) {
        // The file system gave no answer: the file is let go as it is, and nothing more is
        // asked of it from here.
        afterFile_ = nullptr;
        finishUnanswered();
        return;
    }
    std::exchange(afterFile_, nullptr)(step);
    if (finished_ || writer_.waiting())
        return;
    if (readNotifier_)
        readNotifier_->setEnabled(true);
    if (const QByteArray more = std::exchange(waiting_, QByteArray()); !more.isEmpty()) {
        handleBytes(more);
        if (writer_.waiting() || finished_)
            return;
    }
    if (std::exchange(endWaiting_, false)) {
        endOfStream();
        return;
    }
    if (const auto verdict = std::exchange(finishWaiting_, std::nullopt))
        finish(verdict->first, verdict->second);
}

void HttpDownload::finishUnanswered()
{
    finished_ = true;
    close();
    emit finished(Outcome::NoAnswer, platform::FileAnswer::noAnswerText(job_.targetFile));
}

bool HttpDownload::closeFile(std::function<void()> after)
{
    const bool letGo = writer_.close(replacement_, std::move(after));
    afterFile_ = nullptr;
    waiting_.clear();
    endWaiting_ = false;
    finishWaiting_.reset();
    writeWatch_.stop();
    return letGo;
}

void HttpDownload::onDisconnected()
{
    if (finished_ || !socket_)
        return;
    if (socket_->bytesAvailable() > 0)
        onReadyRead();
    endOfStream();
}

void HttpDownload::endOfStream()
{
    if (finished_)
        return;
    if (writer_.waiting()) {
        endWaiting_ = true;
        return;
    }
    if (!writing_) {
        reply_.finishWithoutHead();
        finish(Outcome::BadReply, reply_.error());
        return;
    }
    // Ended inside the bytes fetched again, of a file whose length says it goes on: the
    // connection dropped, the server's file did not change.
    if (position_ < localSize_ && total_ >= localSize_) {
        finish(Outcome::Dropped, QStringLiteral("The connection closed after %1 of %2 bytes, before the bytes kept "
                                                "here were fetched again.")
                                     .arg(position_)
                                     .arg(total_));
        return;
    }
    if (position_ < localSize_) {
        finish(Outcome::Changed, QStringLiteral("The file on the server has changed: it ended after %1 bytes, the file "
                                                "begun here already holds %2 bytes.")
                                     .arg(position_)
                                     .arg(localSize_));
        return;
    }
    if (total_ < 0 || (totalFromRecord_ && position_ == total_)) {
        finish(Outcome::Completed, {});
        return;
    }
    finish(Outcome::Dropped, QStringLiteral("The connection closed after %1 of %2 bytes.").arg(position_).arg(total_));
}

void HttpDownload::onError()
{
    if (finished_ || !socket_)
        return;
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    // Refused, unknown host, a failed handshake: the socket's own text.
    const QString text = socket_->errorString();
    finish(writing_ ? Outcome::Dropped : Outcome::ConnectFailed, text);
}

void HttpDownload::finish(Outcome outcome, const QString& message)
{
    if (finished_)
        return;
    if (writer_.waiting()) {
        finishWaiting_ = {outcome, message};
        return;
    }
    finished_ = true;
    // A file never opened (a refused reply) asks nothing of its file system.
    if (!writer_.file().isOpen() && !replacement_) {
        close();
        emit finished(outcome, message);
        return;
    }
    // The checks as the download ends are asked on the writer's thread, as its writes are.
    struct End {
        Outcome outcome;
        QString text;
    };
    auto end = std::make_shared<End>(End{outcome, message});
    toNote_.reset(); // the last step notes what the download leaves
    afterFile_ = [this, end](PartWriter::Step) {
        close();
        emit finished(end->outcome, end->text);
    };
    onWriter(writer_.run([end, total = total_, target = job_.targetFile, claim = writer_.claim(), seen = job_.seen,
                          replacement = std::exchange(replacement_, nullptr)](QFile& file) mutable -> QString {
        // The last bytes reach the disk only with this flush: when it fails (a full disk),
        // the file is short and the download has not completed.
        if (file.isOpen() && !file.flush() && end->outcome == Outcome::Completed) {
            end->outcome = Outcome::Aborted;
            end->text = QStringLiteral("Writing %1 failed: %2").arg(target, file.errorString());
        }
        // A file of another length than the server's is never called complete.
        if (end->outcome == Outcome::Completed && total >= 0 && file.isOpen() && file.size() != total) {
            end->outcome = Outcome::Aborted;
            end->text = QStringLiteral("The file %1 holds %2 bytes, the server's file %3.").arg(target).arg(file.size()).arg(total);
        }
        // A whole download takes the earlier file's place now, and only now.
        if (replacement) {
            file.close();
            if (end->outcome == Outcome::Completed && claim->begin()) {
                if (const platform::WriteResult replaced = replacement->commit(); !replaced) {
                    end->outcome = Outcome::Aborted;
                    end->text = QStringLiteral("Writing %1 failed: %2").arg(target, replaced.reason());
                }
            }
            replacement.reset();
        }
        // Nor is a file that its name no longer holds: removed or replaced meanwhile, the bytes
        // went where nobody finds them.
        if (end->outcome == Outcome::Completed && file.isOpen()) {
            if (const QString lost = DownloadFiles::lostName(file, target); !lost.isEmpty()) {
                end->outcome = Outcome::Aborted;
                end->text = lost;
            }
        }
        if (file.isOpen())
            file.close();
        // What the download leaves under the name, for the window to tell and note.
        if (seen)
            seen->leave(target);
        return {};
    }));
}
